// Timed sending as a user drives it: the timer settings dialog and the countdown on a clock the test sets
// (nothing waits for real time), and "Set Timer..." of the main window into the saved project and back.
#include "WindowTestSupport.h"

#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "mail/ProjectFile.h"
#include "main/CCorvaneDlg.h"
#include "send/d_Settings.h"
#include "send/d_TimerOn.h"
#include "transmit/Timer.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <functional>

using namespace corvane;
using corvane::test::Click;
using corvane::test::WhenShown;
using corvane::ui::FileDialog;
using corvane::ui::MessageBox;

namespace {

// Turns local calendar fields into a time_t through LocalTimeValue, so each test can pin the clock
// it hands to the dialogs.
std::time_t At(int year, int month, int day, int hour, int minute, int second) {
    return transmit::LocalTimeValue({year, month, day, hour, minute, second});
}

// Aborts the whole test program through qFatal when the control is missing. It works in helpers
// that return a value, where QVERIFY cannot be used.
template <typename T> T* Child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Focus and select-all make the typed digits replace the value: a minute box showing 30 given "45"
// ends at 45, not 3045.
void Type(QSpinBox* box, const QString& number) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, number);
}

/// Timer settings as OK in the dialog leaves them.
mail::TimerSettings Timer(bool dateSet, int hour, int minute, int headerTime,
                          std::optional<mail::LocalDateTime> scheduled = std::nullopt) {
    // isSet is always true. scheduled stays empty for a daily timer, which has no date.
    mail::TimerSettings timer;
    timer.isSet = true;
    timer.dateSet = dateSet;
    timer.hour = hour;
    timer.minute = minute;
    timer.headerTime = headerTime;
    timer.scheduled = scheduled;
    return timer;
}

// Compared in initTestCase with the program's own text for this id, so the expectations below
// match what the dialog really shows.
const QString PastText = "You  have selected a time in the past.";
/// The code page the project's texts are read with (the timer does not depend on it).
constexpr int WesternCodePage = 1252;

} // namespace

class TimerTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    // Message boxes without a queued answer take their default, and the expected past-time text is
    // checked once here.
    void initTestCase() {
        QVERIFY(m_home.isValid());
        test::UseFoldersIn(m_home);
        MessageBox::setAnswerAllWithDefault(true);
        QCOMPARE(ui::UiText(app::text::TimeInThePast), PastText);
    }
    // Drops message texts left from earlier tests, so each test sees only its own.
    void init() { (void)MessageBox::takeShownTexts(); }

    // The stored 2020 moment is ignored and the dialog opens on the clock's 2025-07-25 09:30:05.
    // The stored headerTime 1 shows as "actual time" checked.
    void settingsOpenOnTheClockAndRefuseThePast() {
        const std::time_t now = At(2025, 7, 25, 9, 30, 5);
        const mail::TimerSettings stored = Timer(true, 6, 0, 1, mail::LocalDateTime{2020, 2, 3, 6, 0, 0});

        WhenShown("d_Settings", [&](QWidget* dialog) {
            auto* calendar = Child<QCalendarWidget>(dialog, "calendar");
            auto* hour = Child<QSpinBox>(dialog, "hour");
            auto* minute = Child<QSpinBox>(dialog, "minute");
            // The stored moment is not shown: the clock's day and time are.
            QCOMPARE(calendar->selectedDate(), QDate(2025, 7, 25));
            QVERIFY(calendar->isEnabled());
            QVERIFY(Child<QCheckBox>(dialog, "setDate")->isChecked());
            QCOMPARE(hour->value(), 9);
            QCOMPARE(minute->value(), 30);
            QCOMPARE(hour->maximum(), 23);
            QCOMPARE(minute->maximum(), 59);
            QVERIFY(Child<QRadioButton>(dialog, "headerActualTime")->isChecked());
            QCOMPARE(hour->accessibleName(), QString("Hour"));

            Click(dialog, "setDate");
            QVERIFY(!calendar->isEnabled());
            Click(dialog, "setDate");
            QVERIFY(calendar->isEnabled());

            // Yesterday, picked with the keyboard: refused, and today selected again.
            auto* days = calendar->findChild<QTableView*>();
            QVERIFY(days);
            days->setFocus();
            QTest::keyClick(days, Qt::Key_Left);
            QCOMPARE(MessageBox::takeShownTexts(), QStringList{PastText});
            QCOMPARE(calendar->selectedDate(), QDate(2025, 7, 25));
            QTest::keyClick(days, Qt::Key_Right); // tomorrow is fine
            QCOMPARE(calendar->selectedDate(), QDate(2025, 7, 26));
            QVERIFY(MessageBox::takeShownTexts().isEmpty());
            QTest::keyClick(days, Qt::Key_Left);

            // Today at 09:30 lies at second 0, five seconds ago: OK stays in the dialog with the input.
            Click(dialog, "okButton");
            QCOMPARE(MessageBox::takeShownTexts(), QStringList{PastText});
            QVERIFY(dialog->isVisible());
            QCOMPARE(minute->value(), 30);

            Type(minute, "45");
            Click(dialog, "headerTimerSettings");
            QTest::keyClick(minute, Qt::Key_Return); // Enter confirms
        });
        // The clock is passed as a callback, and the result is empty when the dialog is cancelled,
        // as the Escape run below shows.
        const auto accepted = ui::EditTimerSettings(nullptr, stored, [&] { return now; });
        QVERIFY(accepted.has_value());
        QVERIFY(*accepted == Timer(true, 9, 45, 0, mail::LocalDateTime{2025, 7, 25, 9, 45, 0}));

        WhenShown("d_Settings", [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        QVERIFY(!ui::EditTimerSettings(nullptr, stored, [&] { return now; }).has_value());
    }

    // The test calls tick() itself instead of waiting 250 ms. At exactly 09:30:00 the window stays
    // open; one second later it closes and stops its timer, so the countdown ends once the clock
    // is past the scheduled time.
    void countdownFiresWhenTheClockReachesTheTime() {
        std::time_t now = At(2025, 7, 25, 9, 29, 0);
        const mail::TimerSettings dated = Timer(true, 9, 30, 0, mail::LocalDateTime{2025, 7, 25, 9, 30, 0});

        WhenShown("d_TimerOn", [&](QWidget* window) {
            auto* countdown = qobject_cast<ui::d_TimerOn*>(window);
            QVERIFY(countdown);
            auto* timer = Child<QTimer>(window, "countdownTimer");
            QVERIFY(timer->isActive());
            QCOMPARE(timer->interval(), 250);
            QCOMPARE(Child<QLabel>(window, "scheduledTime")->text(), QString("25/07/2025 09:30:00"));
            auto* current = Child<QLabel>(window, "currentTime");
            QCOMPARE(current->text(), QString("25/07/2025 09:29:00"));
            QVERIFY(Child<QPushButton>(window, "sendNowButton")->isDefault());
            // close() returning false shows the countdown refuses to be closed from its title bar.
            QVERIFY(!window->close()); // not from the caption
            now = At(2025, 7, 25, 9, 30, 0);
            countdown->tick();
            QCOMPARE(current->text(), QString("25/07/2025 09:30:00"));
            QVERIFY(window->isVisible());
            now += 1;
            countdown->tick();
            QVERIFY(!window->isVisible());
            QVERIFY(!timer->isActive());
        });
        // RunCountdown returns true when the countdown ends by reaching its time.
        QVERIFY(ui::RunCountdown(nullptr, dated, [&] { return now; }));
        QVERIFY(MessageBox::takeShownTexts().isEmpty());
    }

    // A timer without a date shows only the time. "Send Now" emits timeToSend and returns true.
    // Escape asks whether to cancel: No keeps counting, while Yes through the cancel button makes
    // RunCountdown return false.
    void countdownSendNowAndCancel() {
        const std::time_t now = At(2025, 7, 25, 8, 0, 0);
        const mail::TimerSettings daily = Timer(false, 9, 30, 0);
        auto clock = [&] { return now; };

        WhenShown("d_TimerOn", [](QWidget* window) {
            QCOMPARE(Child<QLabel>(window, "scheduledTime")->text(), QString("09:30:00"));
            QSignalSpy timeToSend(qobject_cast<ui::d_TimerOn*>(window), &ui::d_TimerOn::timeToSend);
            QTest::keyClick(window, Qt::Key_Return); // "Send Now" is the default
            QCOMPARE(timeToSend.count(), 1);
        });
        QVERIFY(ui::RunCountdown(nullptr, daily, clock));

        const QString question = "Do you want to cancel the timer?";
        WhenShown("d_TimerOn", [&](QWidget* window) {
            MessageBox::setNextAnswer(QMessageBox::No);
            QTest::keyClick(window, Qt::Key_Escape);
            QCOMPARE(MessageBox::takeShownTexts(), QStringList{question});
            QVERIFY(window->isVisible()); // No: the countdown goes on
            QVERIFY(Child<QTimer>(window, "countdownTimer")->isActive());
            MessageBox::setNextAnswer(QMessageBox::Yes);
            Click(window, "cancelButton");
        });
        QVERIFY(!ui::RunCountdown(nullptr, daily, clock));
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{question});
    }

    // Sets a dated timer a year ahead at 07:00 through the main window. Cancel must leave the mail
    // unmodified, OK modifies it, and Save writes it. The file is then parsed directly, and the
    // dialog is reopened on the loaded project.
    void mainWindowKeepsTheTimerInTheProject() {
        const QString project = m_home.filePath("timed.kly");
        const QDate day = QDate::currentDate().addYears(1); // ahead of any clock the test runs on
        auto setDateAndTime = [day](QWidget* dialog) {
            Click(dialog, "setDate");
            Child<QCalendarWidget>(dialog, "calendar")->setSelectedDate(day);
            Type(Child<QSpinBox>(dialog, "hour"), "7");
            auto* minute = Child<QSpinBox>(dialog, "minute");
            minute->setFocus();
            minute->selectAll();
            QTest::keyClick(minute, Qt::Key_Backspace); // an emptied box counts as 0
        };
        {
            CCorvaneDlg window;
            window.show();
            window.newMail();
            QVERIFY(!window.isWindowModified());
            WhenShown("d_Settings", [&](QWidget* dialog) {
                setDateAndTime(dialog);
                Click(dialog, "cancelButton");
            });
            Child<QAction>(&window, "actionSetTimer")->trigger();
            QVERIFY(!window.isWindowModified());             // Cancel changes nothing
            QVERIFY(MessageBox::takeShownTexts().isEmpty()); // the command is there, not "not available"

            WhenShown("d_Settings", [&](QWidget* dialog) {
                setDateAndTime(dialog);
                Click(dialog, "okButton");
            });
            Child<QAction>(&window, "actionSetTimer")->trigger();
            QVERIFY(window.isWindowModified());
            // The queued name answers the save dialog that actionSave opens for a new mail.
            FileDialog::setNextFileName(project);
            Child<QAction>(&window, "actionSave")->trigger();
            QVERIFY(!window.isWindowModified());
            QVERIFY(window.close());
        }

        std::string why;
        // why receives the reason when reading or parsing fails; it is shown as the failure
        // message.
        const auto bytes = mail::ReadWholeFile(ui::PathFromQ(project), &why);
        QVERIFY2(bytes.has_value(), why.c_str());
        const auto parsed = mail::ParseMailFile(*bytes, WesternCodePage, &why);
        QVERIFY2(parsed.has_value(), why.c_str());
        const mail::TimerSettings& saved = parsed->document.timer;
        QVERIFY(saved.isSet && saved.dateSet);
        QCOMPARE(saved.hour, 7);
        QCOMPARE(saved.minute, 0);
        // The scheduled moment combines the chosen day with 07:00:00, the minute from the emptied
        // box counting as 0.
        QVERIFY(saved.scheduled == (mail::LocalDateTime{day.year(), day.month(), day.day(), 7, 0, 0}));

        // Opened again, the dialog shows the stored "Set Date" and header choice on today's time.
        CCorvaneDlg window;
        window.show();
        QVERIFY(window.openProjectFile(project));
        WhenShown("d_Settings", [](QWidget* dialog) {
            QVERIFY(Child<QCheckBox>(dialog, "setDate")->isChecked());
            QVERIFY(Child<QRadioButton>(dialog, "headerTimerSettings")->isChecked());
            // The saved day a year ahead is not shown. The calendar opens on today, as the first
            // test found with its fixed clock.
            QCOMPARE(Child<QCalendarWidget>(dialog, "calendar")->selectedDate(), QDate::currentDate());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        Child<QAction>(&window, "actionSetTimer")->trigger();
        QVERIFY(!window.isWindowModified());
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TimerTest)
#include "TimerTest.moc"
