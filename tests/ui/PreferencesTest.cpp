// User Preferences as a user drives it from the main window: a date format, a font, the default recipient
// field, the Auto-Wrap entry and the toolbar set by keyboard and clicks take effect at once and again after
// a restart; the refusal without a log location, Cancel and Escape keep everything; the page of the
// program's own settings writes its keys and checks a DKIM key; the unsubscribe mailbox behind "Server".
#include "WindowTestSupport.h"

#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "main/CCorvaneDlg.h"
#include "settings/CIniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <cstdlib>

namespace test = corvane::test;
using corvane::test::Click;
using corvane::test::WhenShown;
using corvane::ui::FileDialog;
using corvane::ui::MessageBox;

namespace {

// Object name of the preferences dialog that WhenShown waits for.
constexpr const char* Dialog = "d_UserPreferences";
// Compared in full with the text of the message that is shown.
constexpr const char* BoldItalicRefused =
    "Bold and Italic font styles cannot be used. These settings have been cancelled.";
constexpr const char* NoLogLocation = "Please specify log file save location in Mail tab.";

// Finds a child of type T by object name; a missing child ends the run with its name.
template <typename T> T* Child(QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

/// Gives `dialog` the keyboard as a user's click on it does. (The offscreen platform now and then leaves
/// the focus with the main window behind a modal dialog that has just opened, where a user's keys would
/// go to the dialog in front; QWidget::isActiveWindow cannot tell, as a dialog counts as active while its
/// main window has the focus.)
void Activate(QWidget* dialog) {
    // Already focused: another activation request is not needed.
    if (QGuiApplication::focusWindow() == dialog->windowHandle())
        return;
    dialog->activateWindow();
    // Polls until the window system reports the dialog as the focus window, because activateWindow
    // only makes the request.
    QTRY_VERIFY(QGuiApplication::focusWindow() == dialog->windowHandle());
}

/// Turns the dialog's pages with Ctrl+Tab, pressed where the dialog's keyboard focus is, until `page`
/// shows.
void TurnTo(QWidget* dialog, const char* page) {
    auto* tabs = Child<QTabWidget>(dialog, "preferenceTabs");
    // Bounded by the page count, so a page that never shows ends the loop after one full round and
    // the QCOMPARE below fails, instead of the loop running forever.
    for (int i = 0; i < tabs->count() && tabs->currentWidget()->objectName() != page; ++i) {
        // The focus can slip back to the main window between key presses, so the dialog is
        // activated again before every press.
        Activate(dialog);
        QWidget* focus = dialog->focusWidget();
        // Ctrl+Tab goes where a user's key would go; the tab widget itself takes it when nothing
        // in the dialog has the focus.
        QTest::keyClick(focus ? focus : tabs, Qt::Key_Tab, Qt::ControlModifier);
    }
    QCOMPARE(tabs->currentWidget()->objectName(), QString(page));
}

/// Chooses the entry `text` of the combo box `name` with the arrow keys, as a keyboard user does.
void ChooseByKeys(QWidget* dialog, const char* name, const QString& text) {
    auto* combo = Child<QComboBox>(dialog, name);
    combo->setFocus();
    // Home selects the first entry, and then Down moves one entry at a time. A third entry is
    // reached with Home, Down, Down; the loop is bounded by count, so a missing entry ends in the
    // QCOMPARE failing.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), text);
}

// Select all and Delete empty the field through the keyboard before the new text is typed, so
// every change goes through key events.
void Retype(QWidget* dialog, const char* name, const QString& text) {
    auto* edit = Child<QLineEdit>(dialog, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Works for radio buttons and check boxes alike through QAbstractButton.
bool Checked(QWidget* dialog, const char* name) {
    return Child<QAbstractButton>(dialog, name)->isChecked();
}

} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    // The settings file the program writes in the temporary home, read back by stored.
    [[nodiscard]] std::string settingsFile() const {
        return m_home.filePath("data/Corvane/Corvane.ini").toStdString();
    }
    // A fresh CIniFile on each call reads what is on disk right now. When the file or key is
    // missing, the default "(none)" comes back, and the tests use it to show that nothing has been
    // written yet.
    [[nodiscard]] std::string stored(const char* section, const char* key) const {
        corvane::settings::CIniFile ini(settingsFile());
        (void)ini.Load();
        return ini.GetText(section, key, "(none)");
    }
    // Waits until the window is active and opens a new mail, so the recipient field and the body
    // editor hold the current settings.
    static void showNewMail(CCorvaneDlg& window) {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.newMail();
    }
    static QString recipient(CCorvaneDlg& window) {
        return Child<QLineEdit>(&window, "recipientEdit")->text();
    }
    static QFont bodyFont(CCorvaneDlg& window) {
        return Child<QPlainTextEdit>(&window, "textBodyEdit")->font();
    }
    static QAction* action(CCorvaneDlg& window, const char* name) { return Child<QAction>(&window, name); }
    /// Opens the preferences from the toolbar's button as a user does, `drive` acting on the dialog.
    static void openPreferences(CCorvaneDlg& window, std::function<void(QWidget*)> drive) {
        bool driven = false;
        WhenShown(Dialog, [&driven, drive](QWidget* dialog) {
            driven = true;
            Activate(dialog);
            drive(dialog);
        });
        action(window, "actionUserPreferences")->trigger();
        QVERIFY(driven);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        test::UseFoldersIn(m_home);
        MessageBox::setAnswerAllWithDefault(true);
    }

    // Everything is changed in one window, checked live, then checked again from the file and from
    // a second window on the same folder.
    void preferencesTakeEffectAtOnceAndAfterARestart() {
        {
            CCorvaneDlg window;
            showNewMail(window);
            QVERIFY(!action(window, "actionUserPreferences")->text().isEmpty());
            // Defaults before any change: the Mail Address placeholder, no Auto-Wrap entry, the
            // toolbar shown, and Courier at 12 points.
            QCOMPARE(recipient(window), QString("[[Mail Address]]"));
            QVERIFY(!action(window, "actionAutoWrap")->isVisible());
            QVERIFY(Child<QToolBar>(&window, "toolBar")->isVisible());
            QCOMPARE(bodyFont(window).pointSize(), 12);
            QCOMPARE(bodyFont(window).family(), QString("Courier"));
            (void)MessageBox::takeShownTexts();

            openPreferences(window, [](QWidget* dialog) {
                QCOMPARE(dialog->windowTitle(), QString("User Preferences"));
                auto* tabs = Child<QTabWidget>(dialog, "preferenceTabs");
                QCOMPARE(tabs->count(), 4);
                QCOMPARE(tabs->tabText(0), QString("General"));
                QCOMPARE(tabs->tabText(1), QString("Text"));
                QCOMPARE(tabs->tabText(2), QString("Mail"));
                QCOMPARE(tabs->currentWidget()->objectName(), QString("d_UPGeneral")); // General first
                QVERIFY(Checked(dialog, "wrapNo"));
                QVERIFY(Checked(dialog, "toolbarYes"));
                QCOMPARE(Child<QComboBox>(dialog, "strFieldSizeCombo")->currentText(), QString("100"));
                Click(dialog, "wrapYes");
                Click(dialog, "toolbarNo");
                QVERIFY(Checked(dialog, "wrapYes") && Checked(dialog, "toolbarNo"));

                // Puts the focus inside the dialog, so TurnTo's Ctrl+Tab is pressed where a user's
                // key would land.
                Child<QRadioButton>(dialog, "wrapYes")->setFocus();
                TurnTo(dialog, "d_UPFont");
                // The shown format "yyyy-MM-dd" is the default. Choosing "dd.MMM.yyyy" is later
                // kept as "%d.%b.%Y" in the settings and the file.
                QCOMPARE(Child<QComboBox>(dialog, "dateFormatCombo")->currentText(), QString("yyyy-MM-dd"));
                ChooseByKeys(dialog, "dateFormatCombo", "dd.MMM.yyyy");
                // Picks DejaVu Sans 15 in bold italic. The sample keeps both styles, but OK
                // refuses them with BoldItalicRefused and keeps only the family and size.
                WhenShown("fontDialog", [](QWidget* fonts) {
                    auto* chooser = qobject_cast<QFontDialog*>(fonts);
                    QVERIFY(chooser);
                    QCOMPARE(chooser->currentFont().pointSize(), 12); // preset with the editor's font
                    QFont bold("DejaVu Sans", 15);
                    bold.setBold(true);
                    bold.setItalic(true);
                    chooser->setCurrentFont(bold);
                    chooser->accept();
                });
                Click(dialog, "fontButton");
                const QFont sample = Child<QPlainTextEdit>(dialog, "fontSample")->font();
                QCOMPARE(sample.family(), QString("DejaVu Sans"));
                QVERIFY(sample.bold() && sample.italic()); // the sample shows what was chosen

                TurnTo(dialog, "d_UMail");
                // "None" is the first entry. Choosing "Name" ends as DefaultRecipientField 1 in
                // the file, and choosing "None" ends as -1 in the later test.
                QCOMPARE(Child<QComboBox>(dialog, "recipientFieldCombo")->itemText(0), QString("None"));
                QCOMPARE(Child<QComboBox>(dialog, "recipientFieldCombo")->currentText(),
                         QString("Mail Address"));
                ChooseByKeys(dialog, "recipientFieldCombo", "Name");
                Retype(dialog, "testAddressEdit", "test@example.com");
                QVERIFY(!Child<QWidget>(dialog, "returnedGroup")->isVisible()); // hidden as it always was
                // Return in a line edit presses the dialog's default button, so this is OK pressed
                // from the keyboard.
                QTest::keyClick(Child<QLineEdit>(dialog, "testAddressEdit"), Qt::Key_Return); // OK
            });
            // The only message is the style refusal; the other changes were accepted with it.
            QCOMPARE(MessageBox::takeShownTexts(), QStringList{BoldItalicRefused});

            QVERIFY(action(window, "actionAutoWrap")->isVisible());
            QVERIFY(action(window, "actionAutoWrap")->isEnabled());
            QVERIFY(!Child<QToolBar>(&window, "toolBar")->isVisible());
            const QFont font = bodyFont(window);
            QCOMPARE(font.family(), QString("DejaVu Sans"));
            QCOMPARE(font.pointSize(), 15);
            QVERIFY(!font.bold() && !font.italic()); // regular weight, upright
            QCOMPARE(window.settings().dateFormat, std::string("%d.%b.%Y"));
            QCOMPARE(window.settings().testEmailAddress, std::string("test@example.com"));
            window.newMail();
            QCOMPARE(recipient(window), QString("[[Name]]"));
            // The file has no date format yet; the settings are written only when the window
            // closes.
            QCOMPARE(stored("SETUP", "DateFormat"), std::string("(none)")); // not before the close
            QVERIFY(window.close());
        }
        // The first window is gone, so the file now holds what its close wrote.
        QCOMPARE(stored("SETUP", "DateFormat"), std::string("%d.%b.%Y"));
        QCOMPARE(stored("SETUP", "Font"), std::string("DejaVu Sans"));
        QCOMPARE(stored("SETUP", "FontSize"), std::string("15"));
        QCOMPARE(stored("SETUP", "DefaultRecipientField"), std::string("1"));
        QCOMPARE(stored("SETUP", "Wrap"), std::string("1"));

        // Started again on the same data folder.
        CCorvaneDlg window;
        showNewMail(window);
        QCOMPARE(recipient(window), QString("[[Name]]"));
        QVERIFY(action(window, "actionAutoWrap")->isVisible());
        QVERIFY(!Child<QToolBar>(&window, "toolBar")->isVisible());
        QCOMPARE(bodyFont(window).family(), QString("DejaVu Sans"));
        QCOMPARE(bodyFont(window).pointSize(), 15);
        // The reopened dialog shows the stored choices. Returning them to the defaults then shows
        // at once in the main window and in the file after the close.
        openPreferences(window, [](QWidget* dialog) {
            QVERIFY(Checked(dialog, "wrapYes") && Checked(dialog, "toolbarNo"));
            QCOMPARE(Child<QComboBox>(dialog, "dateFormatCombo")->currentText(), QString("dd.MMM.yyyy"));
            QCOMPARE(Child<QComboBox>(dialog, "recipientFieldCombo")->currentText(), QString("Name"));
            // Back to the defaults: Auto-Wrap leaves the menu at once, the toolbar comes back.
            Click(dialog, "wrapNo");
            Click(dialog, "toolbarYes");
            Click(dialog, "okButton");
        });
        QVERIFY(!action(window, "actionAutoWrap")->isVisible());
        QVERIFY(Child<QToolBar>(&window, "toolBar")->isVisible());
        QVERIFY(window.close());
        QCOMPARE(stored("SETUP", "Wrap"), std::string("0"));
    }

    // `before` is a copy of the settings, compared whole with == after Cancel and after Escape.
    void refusalWithoutLogLocationCancelAndEscapeKeepEverything() {
        CCorvaneDlg window;
        showNewMail(window);
        const corvane::settings::Settings before = window.settings();
        // Changes controls on three pages, so both discarding and taking the changes cover every
        // page.
        const auto changeEverything = [](QWidget* dialog) {
            Click(dialog, "wrapYes");
            Click(dialog, "logViewYes");
            Click(dialog, "startShortcutNo");
            TurnTo(dialog, "d_UPFont");
            ChooseByKeys(dialog, "dateFormatCombo", "d.M.yy");
            TurnTo(dialog, "d_UMail");
            ChooseByKeys(dialog, "recipientFieldCombo", "None");
            Click(dialog, "sendContinueStop");
            Retype(dialog, "lastMailsEdit", "50");
        };
        (void)MessageBox::takeShownTexts();

        openPreferences(window, [&](QWidget* dialog) {
            changeEverything(dialog);
            // The location button stays disabled until separate logs are ticked; OK then refuses
            // because no location has been chosen.
            QVERIFY(!Child<QPushButton>(dialog, "saveLocationButton")->isEnabled());
            Click(dialog, "saveSeparateLogCheck");
            QVERIFY(Child<QPushButton>(dialog, "saveLocationButton")->isEnabled());
            Click(dialog, "okButton");
            QVERIFY(dialog->isVisible()); // refused
            QCOMPARE(MessageBox::takeShownTexts(), QStringList{NoLogLocation});
            // The refusal turns to the Mail page and puts the focus on the button that would
            // choose the location.
            QCOMPARE(Child<QTabWidget>(dialog, "preferenceTabs")->currentWidget()->objectName(),
                     QString("d_UMail"));
            QCOMPARE(dialog->focusWidget(), Child<QWidget>(dialog, "saveLocationButton"));
            Click(dialog, "cancelButton");
        });
        QVERIFY(window.settings() == before);
        QVERIFY(!action(window, "actionAutoWrap")->isVisible());
        QVERIFY(!Child<QWidget>(&window, "d_log")->isVisible());

        openPreferences(window, [&](QWidget* dialog) {
            changeEverything(dialog);
            // Escape, pressed where the focus is, closes the dialog and discards the changes just
            // as Cancel does.
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        });
        QVERIFY(window.settings() == before);
        QVERIFY(!action(window, "actionAutoWrap")->isVisible());

        // With a location chosen, the same changes are taken: the log window shows at once.
        const QString logs = m_home.filePath("separate logs");
        // This opening starts again from the unchanged settings, so separate logs must be ticked
        // once more.
        openPreferences(window, [&](QWidget* dialog) {
            changeEverything(dialog);
            Click(dialog, "saveSeparateLogCheck");
            // A number beyond the up-down's range is taken as typed; the arrows keep to 1 to 100.
            auto* batch = Child<QSpinBox>(dialog, "oneTimeSendEdit");
            batch->setFocus();
            batch->selectAll();
            QTest::keyClicks(batch, "500");
            // Up from a typed 500 gives 100, the top of the arrows' range. 500 is then typed
            // again, and OK stores it as typed.
            QTest::keyClick(batch, Qt::Key_Up);
            QCOMPARE(batch->cleanText(), QString("100"));
            batch->selectAll();
            QTest::keyClicks(batch, "500");
            // The next file dialog returns this folder without a user, and the label shows it
            // before OK.
            FileDialog::setNextFileName(logs);
            Click(dialog, "saveLocationButton");
            QCOMPARE(Child<QLabel>(dialog, "saveLocationLabel")->text(), logs);
            Click(dialog, "okButton");
        });
        QCOMPARE(window.settings().separateSaveLocation, logs.toStdString());
        // "None" becomes -1, the stop choice becomes 4, and "d.M.yy" becomes "%#d.%#m.%y".
        QCOMPARE(window.settings().defaultRecipientField, -1);
        QCOMPARE(window.settings().sendContinue, 4);
        QCOMPARE(window.settings().lastMails, 50);
        QCOMPARE(window.settings().oneTimeSend, 500);
        QCOMPARE(window.settings().dateFormat, std::string("%#d.%#m.%y"));
        QVERIFY(!window.settings().startShortcut);
        // The log window shows as soon as OK is taken, not only after a restart.
        QVERIFY(Child<QWidget>(&window, "d_log")->isVisible());
        window.newMail();
        // With "None", a new mail gets no recipient placeholder.
        QCOMPARE(recipient(window), QString());
        QVERIFY(window.close());
    }

    void sendingAndSigningPageWritesItsKeysAndChecksTheKey() {
        const QString key = m_home.filePath("dkim.pem");
        // Makes a real ed25519 private key with the openssl command line. A nonzero exit status,
        // such as openssl not being found, fails the test here.
        QCOMPARE(
            std::system(
                ("openssl genpkey -algorithm ed25519 -out '" + key.toStdString() + "' 2>/dev/null").c_str()),
            0);
        // A readable file that holds no key, for the refused check.
        const QString notAKey = test::WriteFile(m_home, "not-a-key.pem", "no key here\n");
        CCorvaneDlg window;
        showNewMail(window);
        (void)MessageBox::takeShownTexts();
        openPreferences(window, [&](QWidget* dialog) {
            TurnTo(dialog, "d_UPSending");
            // Defaults of the sending page: list unsubscribe and send confirmation ticked, a wait
            // of 300, and 2 tries.
            QVERIFY(Checked(dialog, "listUnsubscribeCheck"));
            QVERIFY(Checked(dialog, "confirmSendCheck"));
            QCOMPARE(Child<QSpinBox>(dialog, "deferRetryWaitEdit")->cleanText(), QString("300"));
            QCOMPARE(Child<QSpinBox>(dialog, "deferRetryCountEdit")->cleanText(), QString("2"));
            Retype(dialog, "listUnsubscribeUrlEdit", "http://example.com/u");
            Retype(dialog, "dkimDomainEdit", "example.com");
            Retype(dialog, "dkimSelectorEdit", "s2026");
            FileDialog::setNextFileName(notAKey);
            Click(dialog, "dkimKeyFileButton");
            QCOMPARE(Child<QLineEdit>(dialog, "dkimKeyFileEdit")->text(), notAKey);
            // Checking the file that is not a key shows exactly one message, which names the
            // problem.
            Click(dialog, "dkimCheckKeyButton");
            const QStringList refused = MessageBox::takeShownTexts();
            QCOMPARE(refused.size(), 1);
            QVERIFY2(refused[0].contains("holds no private key that can be read"), qPrintable(refused[0]));
            Retype(dialog, "dkimKeyFileEdit", key);
            Click(dialog, "dkimCheckKeyButton");
            const QStringList works = MessageBox::takeShownTexts();
            QCOMPARE(works.size(), 1);
            // Success names the DNS record as selector._domainkey.domain and gives the record's
            // text with the key type.
            QVERIFY2(works[0].startsWith("The key works") &&
                         works[0].contains("s2026._domainkey.example.com") &&
                         works[0].contains("v=DKIM1; k=ed25519; p="),
                     qPrintable(works[0]));

            // OK refuses the http address and puts the focus on its field. Only the first 60
            // characters of the message are compared.
            Click(dialog, "okButton");
            QVERIFY(dialog->isVisible()); // an http link is refused
            QCOMPARE(MessageBox::takeShownTexts().value(0).left(60),
                     QString("The one-click unsubscribe address must be an https address, "));
            QCOMPARE(dialog->focusWidget(), Child<QWidget>(dialog, "listUnsubscribeUrlEdit"));
            // An https address with a placeholder in its query is taken.
            Retype(dialog, "listUnsubscribeUrlEdit", "https://example.com/u?a=[[Mail Address]]");
            // Unticks confirmation, which was ticked, and sets 0 tries, the lowest value; both
            // appear in the file only after the close.
            Click(dialog, "confirmSendCheck");
            auto* tries = Child<QSpinBox>(dialog, "deferRetryCountEdit");
            tries->setFocus();
            tries->selectAll();
            QTest::keyClicks(tries, "0");
            Click(dialog, "okButton");
        });
        // Written at once, as the command line writes them; the others at the close.
        QCOMPARE(stored("UNSUBSCRIBE", "ListUnsubscribeUrl"),
                 std::string("https://example.com/u?a=[[Mail Address]]"));
        QCOMPARE(stored("DKIM", "Selector"), std::string("s2026"));
        QCOMPARE(stored("DKIM", "PrivateKeyFile"), key.toStdString());
        // The window's settings already hold both values before the close writes them.
        QVERIFY(!window.settings().confirmSend);
        QCOMPARE(window.settings().deferRetryCount, 0);
        QVERIFY(window.close());
        QCOMPARE(stored("SETUP", "ConfirmSend"), std::string("0"));
        QCOMPARE(stored("SETUP", "DeferRetryCount"), std::string("0"));
    }

    void serverButtonEditsTheUnsubscribeMailboxAndEveryPageIsNamedForScreenReaders() {
        CCorvaneDlg window;
        showNewMail(window);
        openPreferences(window, [](QWidget* dialog) {
            auto* tabs = Child<QTabWidget>(dialog, "preferenceTabs");
            // AccessibilityProblems lists each problem it finds on the current page. The page's
            // tab text is put in front, so a failure names the page.
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                const QStringList problems = test::AccessibilityProblems(dialog);
                QVERIFY2(problems.isEmpty(), qPrintable(tabs->tabText(page) + ": " + problems.join("; ")));
            }
            TurnTo(dialog, "d_UMail");
            // The mailbox dialog opened by the Server button saves with its own OK. Cancelling the
            // preferences afterwards does not undo that save.
            WhenShown("d_Pop3ServerSetting", [](QWidget* mailbox) {
                Retype(mailbox, "serverEdit", "pop.example.com");
                Retype(mailbox, "userEdit", "bob");
                Retype(mailbox, "passwordEdit", "secret");
                Retype(mailbox, "portEdit", "110");
                Retype(mailbox, "stopMailEdit", "stop@example.com");
                Click(mailbox, "okButton");
            });
            Click(dialog, "serverButton");
            Click(dialog, "cancelButton"); // the mailbox dialog has stored its own OK
        });
        // The stop address is in the file and the server address is in the window's settings,
        // although the preferences were cancelled.
        QCOMPARE(stored("UNSUBSCRIBE", "StopMail"), std::string("stop@example.com"));
        QCOMPARE(window.settings().unsubscribeAddr, std::string("pop.example.com"));
        QVERIFY(window.close());
    }
};

QTEST_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
