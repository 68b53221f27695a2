// The start-up windows as a user meets them: the password box, "Edit Password", the start screen, and the
// first show of the real main window with its start screen.
#include "WindowTestSupport.h"

#include "app/Folders.h"
#include "app/InstanceClaim.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "main/CCorvaneDlg.h"
#include "main/InstanceChannel.h"
#include "main/StartupSequence.h"
#include "main/d_EditPassword.h"
#include "main/d_Password.h"
#include "main/d_StartForm.h"
#include "settings/PasswordLock.h"
#include "settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

using corvane::ui::MessageBox;
namespace fs = std::filesystem;

namespace {

// Passed as the second constructor argument to each lock this test builds to set a password. The
// locks handed to unlockAtStartup use the one-argument constructor instead.
constexpr int kTestIterations = 1000;

// Runs `step` on the modal dialog once it is open (for exec() called right after).
void whenModalOpens(const std::function<void(QDialog*)>& step) {
    // The zero-delay timer runs only once an event loop spins. That happens inside the exec() the
    // caller starts next, so this must be called before the blocking call, not after it.
    QTimer::singleShot(0, [step] {
        // Polls until the dialog has become the active modal widget. If none appears in time, the
        // failure returns from this lambda only, and step is never called.
        QTRY_VERIFY(qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr);
        step(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
    });
}

// Looks up a button by object name anywhere below parent. A missing one fails the test with the
// name as message, but returns from this helper only, so the caller goes on.
void click(QWidget* parent, const char* name) {
    auto* button = parent->findChild<QAbstractButton*>(name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The field is cleared first so the typed text replaces rather than appends. keyClicks sends one
// key event per character, as a user's typing would.
void typeInto(QWidget* parent, const char* name, const QString& text) {
    auto* field = parent->findChild<QLineEdit*>(name);
    QVERIFY2(field, name);
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

// Qt Test runs the private slots in order, with init before and cleanup after each test function,
// all sharing one temporary folder.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests; every folder the program uses is pointed into m_folder.
    // data/Corvane is created here because init writes the settings file into it.
    void initTestCase() {
        // The main window's folders: all inside the test's folder, never the user's.
        QVERIFY(m_folder.isValid());
        corvane::test::UseFoldersIn(m_folder);
        fs::create_directories(m_folder.filePath("data/Corvane").toStdString());
    }
    // Before each test: no lock file exists, and the settings file holds StartShortcut=1, so the
    // start screen is due and its "display next time" box starts checked.
    void init() {
        m_lockFile = fs::path(m_folder.filePath("Ombrix/Corvane.conf").toStdString());
        // The settings file the main window reads and writes back.
        m_settingsFile = fs::path(m_folder.filePath("data/Corvane/Corvane.ini").toStdString());
        // Removes the whole folder holding the lock file; this does nothing when it is already
        // gone.
        fs::remove_all(m_lockFile.parent_path());
        // The temporary ofstream is flushed and closed at the end of this statement, before
        // anything reads the file.
        std::ofstream(m_settingsFile) << "[SETUP]\r\nStartShortcut=1\r\n";
        (void)MessageBox::takeShownTexts();
    }
    // Every answer queued with setNextAnswer must have been used by a message box. One left over
    // means an expected message never appeared.
    void cleanup() { QCOMPARE(MessageBox::pendingAnswers(), 0); }

    // The first try differs from the password only in the case of one letter and must be refused,
    // so the comparison is case-sensitive. Return in the field submits like OK.
    void passwordBoxRefusesAWrongPasswordAndOpensOnTheRightOne() {
        corvane::settings::PasswordLock lock(m_lockFile, kTestIterations);
        // Both setters are expected to return a false value when they succeed, hence the negation.
        QVERIFY(!lock.setPassword("Geheim 7"));
        QVERIFY(!lock.setUsePassword(true));
        d_Password box(lock, d_Password::Purpose::Startup);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.findChild<QLineEdit*>("passwordEdit")->echoMode(), QLineEdit::Password);

        typeInto(&box, "passwordEdit", "geheim 7");
        // Queued for the "incorrect" message that the wrong password brings up, so the modal box
        // is answered without blocking.
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QTest::keyClick(box.findChild<QLineEdit*>("passwordEdit"), Qt::Key_Return);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"The password is incorrect."});
        QVERIFY(box.isVisible());

        typeInto(&box, "passwordEdit", "Geheim 7");
        click(&box, "okButton");
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
        QVERIFY(MessageBox::takeShownTexts().isEmpty());
    }

    // unlockAtStartup returns true without asking when no lock file exists. It returns false both
    // when the box is cancelled and when the file is rejected.
    void startUpLockEndsTheProgramOnCancelAndOnADamagedFile() {
        corvane::settings::PasswordLock off(m_lockFile, kTestIterations);
        QVERIFY(d_Password::unlockAtStartup(off)); // no file: nothing asked

        QVERIFY(!off.setPassword("x"));
        QVERIFY(!off.setUsePassword(true));
        // Queued before the call because unlockAtStartup runs the password box modally and only
        // returns after the box is closed.
        whenModalOpens([](QDialog* box) {
            QCOMPARE(box->objectName(), QString("d_Password"));
            click(box, "cancelButton");
        });
        QVERIFY(!d_Password::unlockAtStartup(corvane::settings::PasswordLock(m_lockFile)));

        // Overwrites the file setPassword wrote with hand-made contents. The test then expects a
        // single message that names this path and contains "delete".
        std::ofstream(m_lockFile) << "[Settings]\r\nUse Password=1\r\nPassword=x\r\n";
        MessageBox::setNextAnswer(QMessageBox::Ok);
        QVERIFY(!d_Password::unlockAtStartup(corvane::settings::PasswordLock(m_lockFile)));
        const QStringList shown = MessageBox::takeShownTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(QString::fromStdString(m_lockFile.string())) &&
                     shown[0].contains("delete"),
                 qPrintable(shown[0]));
    }

    // Both fields start empty and hidden. One Space on the check box shows both at once, and
    // passwords that differ only in letter case count as a mismatch.
    void editPasswordStartsEmptyAndRefusesAMismatch() {
        d_EditPassword box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto* first = box.findChild<QLineEdit*>("passwordEdit");
        auto* second = box.findChild<QLineEdit*>("confirmEdit");
        auto* hide = box.findChild<QCheckBox*>("hidePasswordCheck");
        QVERIFY(first && second && hide);
        QVERIFY(first->text().isEmpty() && second->text().isEmpty());
        QVERIFY(hide->isChecked());
        QCOMPARE(second->echoMode(), QLineEdit::Password);
        // Space toggles only a focused check box, so the focus is set first.
        hide->setFocus();
        QTest::keyClick(hide, Qt::Key_Space);
        QCOMPARE(first->echoMode(), QLineEdit::Normal);
        QCOMPARE(second->echoMode(), QLineEdit::Normal);

        typeInto(&box, "passwordEdit", "Neu-7");
        typeInto(&box, "confirmEdit", "neu-7");
        MessageBox::setNextAnswer(QMessageBox::Ok);
        click(&box, "okButton");
        QCOMPARE(MessageBox::takeShownTexts(),
                 QStringList{"Passwords don't match. Please reenter password."});
        QVERIFY(box.isVisible());

        typeInto(&box, "confirmEdit", "Neu-7");
        QTest::keyClick(second, Qt::Key_Return);
        QCOMPARE(box.result(), int(QDialog::Accepted));
        QCOMPARE(box.password(), QString("Neu-7"));
    }

    // Each row gives the way the screen is left ("how"), the action expected from chosenAction()
    // ("" means none), and whether the unchecked box is written to the settings.
    void startScreenStoresDisplayNextTimeExceptOnExit_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("stored");
        QTest::newRow("click on the template area") << "selectHtmlTemplateArea"
                                                    << "actionSelectHtmlTemplate" << true;
        QTest::newRow("click on the picture elsewhere") << "picture"
                                                        << "" << true;
        QTest::newRow("close area") << "closeArea"
                                    << "" << true;
        QTest::newRow("keyboard: Tab, Space imports") << "Tab"
                                                      << "actionImportDatabase" << true;
        QTest::newRow("keyboard: Tab, Enter imports") << "Tab Enter"
                                                      << "actionImportDatabase" << true;
        QTest::newRow("keyboard: Escape") << "Escape"
                                          << "" << true;
        QTest::newRow("Exit") << "exitButton"
                              << "" << false;
    }
    // The box starts checked from the StartShortcut=1 that init wrote, and is unchecked before the
    // screen is left. A stored row therefore leaves StartShortcut false. The Exit row leaves the
    // file as init wrote it, so it reads true.
    void startScreenStoresDisplayNextTimeExceptOnExit() {
        QFETCH(QString, how);
        QFETCH(QString, action);
        QFETCH(bool, stored);
        d_StartForm screen(m_settingsFile);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto* check = screen.findChild<QCheckBox*>("displayNextTimeCheck");
        QVERIFY(check && check->isChecked());
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(!check->isChecked());

        // A point on the start picture that the "picture" row expects to close the screen without
        // choosing an action.
        if (how == "picture")
            QTest::mouseClick(screen.findChild<QWidget*>("startPicture"), Qt::LeftButton, {},
                              QPoint(10, 300));
        else if (how.startsWith("Tab")) { // tab order from the check box: Exit, then the three areas
            // Each Tab must land on the next name in turn, ending on importDatabaseArea. The final
            // Space or Return then triggers it, which is why those rows expect
            // actionImportDatabase.
            for (const char* expected : {"exitButton", "selectHtmlTemplateArea", "importDatabaseArea"}) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget()->objectName(), QString(expected));
            }
            QTest::keyClick(QApplication::focusWidget(), how == "Tab" ? Qt::Key_Space : Qt::Key_Return);
        } else if (how == "Escape")
            QTest::keyClick(&screen, Qt::Key_Escape);
        else
            click(&screen, qPrintable(how));

        // Every row closes the screen, Exit included; only what is stored and reported differs.
        QVERIFY(!screen.isVisible());
        QCOMPARE(screen.chosenAction(), action);
        QCOMPARE(screen.exitChosen(), !stored);
        // Reads the settings back from disk, so this checks what was written rather than what the
        // dialog holds in memory.
        QCOMPARE(corvane::settings::LoadSettings(m_settingsFile).startShortcut, !stored);
    }

    // firstShow shows the start screen modally because StartShortcut=1. The open area there
    // triggers the window's actionOpen, whose file dialog takes the queued empty name, and the
    // setup callback runs once. A second run with Exit makes firstShow return false without
    // triggering Open.
    void firstShowRunsTheStartScreensChoiceOnTheMainWindow() {
        CCorvaneDlg window;
        auto* open = window.findChild<QAction*>("actionOpen");
        QVERIFY(open);
        QSignalSpy opened(open, &QAction::triggered);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int setUps = 0;
        // The queued name is used by the next file dialog; pendingFileNames() being 0 afterwards
        // proves the dialog was reached.
        corvane::ui::FileDialog::setNextFileName(
            QString()); // "Open..." chosen, then its file dialog cancelled
        whenModalOpens([](QDialog* screen) {
            QCOMPARE(screen->objectName(), QString("d_StartForm"));
            // Set directly, without a mouse click, so the stored value can be checked after the
            // window closes.
            screen->findChild<QCheckBox*>("displayNextTimeCheck")->setChecked(false);
            click(screen, "openArea");
        });
        QVERIFY(
            StartupSequence::firstShow(window, {}, m_settingsFile, [&setUps](CCorvaneDlg&) { ++setUps; }));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(corvane::ui::FileDialog::pendingFileNames(), 0);
        QCOMPARE(setUps, 1); // no server settings yet
        // The window writes its settings back at its close: the choice made on the start screen stays.
        QVERIFY(window.close());
        QCOMPARE(corvane::settings::LoadSettings(m_settingsFile).startShortcut, false);
        // Restores StartShortcut=1 so the second firstShow shows the start screen again.
        std::ofstream(m_settingsFile) << "[SETUP]\r\nStartShortcut=1\r\n";

        whenModalOpens([](QDialog* screen) { click(screen, "exitButton"); });
        // No setup callback is passed to this call, and "-reverse" is given as the argument list.
        QVERIFY(!StartupSequence::firstShow(window, {"-reverse"}, m_settingsFile));
        QCOMPARE(opened.count(), 1);
    }

    // Passes a project path that the test never creates. The expectation is that no start screen
    // is shown and the setup callback is not called.
    void projectOnTheCommandLineOpensNothingElse() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Any message box gets its default answer here instead of a queued one. It is switched
        // back off after firstShow so later tests are not affected.
        MessageBox::setAnswerAllWithDefault(true); // what opening the project may have to say
        bool startScreenShown = false; // closed again so that a fault ends the test instead of hanging it
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [&startScreenShown] {
            // Fires once, on the first pass of the event loop. If a start screen is the active
            // modal dialog at that moment, it is recorded and closed as accepted.
            if (auto* screen = qobject_cast<d_StartForm*>(QApplication::activeModalWidget())) {
                startScreenShown = true;
                screen->done(QDialog::Accepted);
            }
        });
        guard.start(0);
        int setUps = 0;
        QVERIFY(StartupSequence::firstShow(window, {m_folder.filePath("Mail.kmp")}, m_settingsFile,
                                           [&setUps](CCorvaneDlg&) { ++setUps; }));
        MessageBox::setAnswerAllWithDefault(false);
        QCOMPARE(setUps, 0);
        QVERIFY(!startScreenShown);
    }

    // The window listens on a channel path; a blocked asker on another thread asks it to come
    // forward. A path nobody listens on must fail within 500 ms.
    void runningCopyComesForwardWhenAsked() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const fs::path channel = m_folder.filePath("channel").toStdString();
        QVERIFY(corvane::ui::InstanceChannel::listen(channel, &window));
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        bool answered = false;
        {
            // The asking copy blocks while it waits: it stands for another process on a thread of its own.
            std::jthread asker(
                [&answered, channel] { answered = corvane::ui::InstanceChannel::askToComeForward(channel); });
            // QTRY spins the main event loop, which lets the listening window answer while the
            // asker blocks. The block's end joins the jthread before answered is read.
            QTRY_VERIFY(!window.isMinimized() && window.isActiveWindow());
        }
        QVERIFY(answered);
        QVERIFY(
            !corvane::ui::InstanceChannel::askToComeForward(m_folder.filePath("nobody").toStdString(), 500));
        QVERIFY(window.close());
    }

    // Two real processes share one home. The first opens straight into its window because
    // StartShortcut=0 and a server is set. The second must report the data folder on stderr, wait,
    // and on SIGTERM exit non-zero without touching the settings file.
    void secondCopyOnTheSameSettingsLeavesThemToTheFirst() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = corvane::test::ProgramEnvironment(home);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        corvane::app::Folders folders;
        folders.data = home.filePath("data/Corvane").toStdString();
        // The temporary folder name carries the user id, as the program's own Folders is expected
        // to build it.
        folders.temp = home.filePath(QString("corvane-%1").arg(::getuid())).toStdString();
        fs::create_directories(folders.data);
        const QString settingsFile = QString::fromStdString(folders.settingsFile().string());
        // Set up and without the start screen: the first copy opens its window and waits.
        std::ofstream(folders.settingsFile())
            << "[SETUP]\r\nStartShortcut=0\r\nFrom=a@example.org\r\nSMTPServer=127.0.0.1\r\n";
        const QString channel = QString::fromStdString(corvane::app::InstanceChannel(folders).string());

        QProcess first;
        first.setProcessEnvironment(environment);
        // The first copy's output goes to the test's output. The second keeps its own channels,
        // because its stderr is read below.
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(CORVANE_WINDOW_PROGRAM, {});
        QVERIFY(first.waitForStarted());
        // The channel file appearing is taken as the sign that the first copy is up and listening.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(channel), 30000);

        // File contents plus modification time in milliseconds, so rewriting identical bytes would
        // still differ. An unreadable file gives an empty array.
        auto snapshot = [&settingsFile] {
            QFile file(settingsFile);
            return file.open(QIODevice::ReadOnly)
                       ? file.readAll() +
                             QFileInfo(settingsFile).lastModified().toString(Qt::ISODateWithMs).toUtf8()
                       : QByteArray();
        };
        const QByteArray before = snapshot();
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(CORVANE_WINDOW_PROGRAM, {});
        QVERIFY(second.waitForStarted());
        QByteArray told;
        // readAllStandardError returns only bytes not read before, so each poll appends to told.
        QTRY_VERIFY_WITH_TIMEOUT((told += second.readAllStandardError()).contains("another copy is running"),
                                 30000);
        QVERIFY2(told.contains(folders.data.string().c_str()), told.constData());
        QTest::qWait(500); // the second copy asks and waits: nothing else may happen meanwhile
        QCOMPARE(second.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(second.processId()), SIGTERM), 0); // its question closed as "No"
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // NormalExit with a non-zero code shows the process handled SIGTERM and ended by itself;
        // death by the signal would be reported as CrashExit.
        QVERIFY(second.exitCode() != 0);
        QCOMPARE(snapshot(), before);

        // The first copy runs on and comes forward when asked, as the second one does on "Yes".
        QCOMPARE(first.state(), QProcess::Running);
        // Answering within 10 s shows the first copy still serves its channel after the second
        // copy gave up.
        QVERIFY(corvane::ui::InstanceChannel::askToComeForward(channel.toStdString(), 10000));
        QCOMPARE(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
        // The first copy's normal exit must remove the lock file from its data folder.
        QVERIFY(!QFileInfo::exists(QString::fromStdString((folders.data / "Corvane.lock").string())));
    }

private:
    // Created once per run and shared by all tests; it is removed with its contents when the test
    // object is destroyed.
    QTemporaryDir m_folder;
    fs::path m_lockFile;
    fs::path m_settingsFile;
};

// Creates the application object and runs every private slot of StartupTest in declaration order.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
