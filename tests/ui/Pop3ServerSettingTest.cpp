// The POP3 server settings dialog as a user fills it: what it shows for stored values, what OK refuses
// and where the focus goes, what OK of the unsubscribe form writes, and the connection test against a
// real POP3 server (dovecot).
#include "../servers/DovecotServer.h"
#include "WindowTestSupport.h"

#include "common/MessageBox.h"
#include "servers/d_Pop3ServerSetting.h"
#include "settings/CIniFile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using mailbox::Pop3FormKind;
using test::WhenShown;
using ui::MessageBox;

// Looks a line edit up by object name and ends the whole run with qFatal when none is found, so a
// renamed field fails at once with its name rather than through a null pointer later.
QLineEdit* Edit(QWidget* dialog, const char* name) {
    auto* edit = dialog->findChild<QLineEdit*>(name);
    if (!edit)
        qFatal("no field %s", name);
    return edit;
}

// Clears the field and then types the text key by key, so the field ends holding exactly `text`
// and the dialog sees the same key events a user's typing makes.
void Replace(QWidget* dialog, const char* name, const QString& text) {
    QLineEdit* edit = Edit(dialog, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// A real left click on the button named okButton, so the dialog's own OK handling runs with its
// checks and focus moves.
void ClickOk(QWidget* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
}

} // namespace

class Pop3ServerSettingTest : public QObject {
    Q_OBJECT
private:
    // Removed with the test object; initTestCase hands it to UseFoldersIn, so each run works on
    // its own empty folders.
    QTemporaryDir m_home;
    [[nodiscard]] fs::path home() const { return m_home.path().toStdString(); }

private slots:
    // With every message box answered by its default, no box waits for a user, and the texts shown
    // are collected for takeShownTexts to return and clear.
    void initTestCase() {
        QVERIFY(m_home.isValid());
        test::UseFoldersIn(m_home);
        MessageBox::setAnswerAllWithDefault(true);
    }

    // The stored section has an empty ID and a port of 70000, above 65535. CRLF line ends and
    // binary mode write the file exactly as given.
    void unsubscribeFormRefusesInFieldOrderThenWrites() {
        const fs::path ini = home() / "Corvane.ini";
        std::ofstream(ini, std::ios::binary)
            << "[UNSUBSCRIBE]\r\nAddr=pop.example.com\r\nID=\r\nPW=stored pw\r\n"
               "Port=70000\r\nUseAllMail=1\r\n";
        // The texts taken right after this are dropped, so each comparison below sees only what
        // one OK press showed.
        settings::Settings s = settings::LoadSettings(ini);
        (void)MessageBox::takeShownTexts();

        // Registered before editUnsubscribeMailbox opens the dialog; the callback does all the
        // typing and the final OK while that call is running.
        WhenShown("d_Pop3ServerSetting", [](QWidget* dialog) {
            // The key clicks below only reach the dialog once it has the focus, so the wait has to
            // succeed first.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            QLineEdit* password = Edit(dialog, "passwordEdit");
            QCOMPARE(password->echoMode(), QLineEdit::Password); // never shown in clear
            QVERIFY(password->displayText() != "stored pw");
            QCOMPARE(password->accessibleName(), QString("Password"));
            // The stored port 70000 is out of range, so the field starts as 0 and the first step's
            // OK refuses it.
            QCOMPARE(Edit(dialog, "portEdit")->text(), QString("0")); // out of range is shown as 0

            struct Step {
                const char* field; ///< the field typed into before OK
                const char* text;
                const char* refusedField;
                const char* message;
            };
            // Each row types into one field, presses OK, and expects the dialog to stay open with
            // one message and the focus on the refused field. The order shows the checks run field
            // by field: 0 fails the range, "99x" fails as not an integer, 995 passes and the empty
            // user is refused next, then after "bob" the empty stop address.
            const Step steps[] = {
                {"portEdit", "0", "portEdit", "Enter an integer between 1 and 65535."},
                {"portEdit", "99x", "portEdit", "Enter an integer."},
                {"portEdit", "995", "userEdit", "The value must not be empty"},
                {"userEdit", "bob", "stopMailEdit", "The value must not be empty"},
            };
            for (const Step& step : steps) {
                Replace(dialog, step.field, step.text);
                ClickOk(dialog);
                QVERIFY(dialog->isVisible());
                // takeShownTexts also empties the list, so every step sees only its own message.
                QCOMPARE(MessageBox::takeShownTexts(), QStringList{step.message});
                QVERIFY2(Edit(dialog, step.refusedField)->hasFocus(), step.refusedField);
            }
            // Fills the last required field and ticks SSL, so this OK passes and SSL=1 must appear
            // in the file.
            Replace(dialog, "stopMailEdit", "stop@example.com");
            dialog->findChild<QCheckBox*>("useSslCheck")->setChecked(true);
            ClickOk(dialog);
        });
        // True once OK has been accepted; by then the section is written to `ini` and `s` is
        // updated in place.
        QVERIFY(ui::d_Pop3ServerSetting::editUnsubscribeMailbox(nullptr, s, ini, home() / "log.txt"));

        // Read back from disk. PW still holds "stored pw", although the field never showed it in
        // clear and was never retyped, and UseAllMail, which nothing touched, is kept.
        settings::CIniFile stored(ini);
        QVERIFY(stored.Load());
        const std::pair<const char*, const char*> expected[] = {{"Addr", "pop.example.com"},
                                                                {"ID", "bob"},
                                                                {"PW", "stored pw"},
                                                                {"Port", "995"},
                                                                {"SSL", "1"},
                                                                {"StopMail", "stop@example.com"},
                                                                {"UseAllMail", "1"}};
        for (const auto& [key, value] : expected)
            QCOMPARE(stored.GetText("UNSUBSCRIBE", key), std::string(value));
        // The Settings passed in are updated as well as the file.
        QCOMPARE(s.unsubscribePort, 995);
        QCOMPARE(s.unsubscribeStopMail, std::string("stop@example.com"));
    }

    // Builds the dialog directly, without exec, and clicks its buttons. The server form has no
    // stop address field but does have the untrusted certificate check box.
    void serverFormConnectionTest() {
        test::DovecotServer server;
        std::string error;
        // Start fills `error` when the server cannot be started, and QVERIFY2 shows that text.
        QVERIFY2(server.Start(error), error.c_str());
        const fs::path log = home() / "log.txt";

        mailbox::Pop3Account stored = server.Account();
        // A wrong password makes the first connection test fail against the real server.
        stored.password = "wrong password";
        mailbox::Pop3ServerForm form = mailbox::Pop3FormOf(Pop3FormKind::ServerSettings, stored);
        ui::d_Pop3ServerSetting dialog(Pop3FormKind::ServerSettings, form, log);
        QVERIFY(dialog.findChild<QLineEdit*>("stopMailEdit") == nullptr);
        QVERIFY(dialog.findChild<QCheckBox*>("allowUntrustedCertCheck") != nullptr);
        auto* test = dialog.findChild<QPushButton*>("connectionTestButton");
        // QTRY_COMPARE below polls the event loop until the count is reached, so the check holds
        // whether connectionTestEnded comes during the click or later.
        QSignalSpy ended(&dialog, &ui::d_Pop3ServerSetting::connectionTestEnded);
        (void)MessageBox::takeShownTexts();

        test->click();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"Could not connect to POP3 server."});
        // The whole log file is read. The failure line must name host, port and user, while the
        // password must never appear in it.
        std::stringstream logged;
        logged << std::ifstream(log).rdbuf();
        QVERIFY2(logged.str().find("Unable to connect to POP3 server. ( 127.0.0.1:" +
                                   std::to_string(stored.port) + " / alice )") != std::string::npos,
                 logged.str().c_str());
        QVERIFY(logged.str().find("wrong password") == std::string::npos);

        // The correct password is typed, so the second test succeeds. Afterwards form() holds the
        // password that was typed.
        dialog.findChild<QLineEdit*>("passwordEdit")->setText(test::DovecotServer::Password);
        test->click();
        QTRY_COMPARE(ended.count(), 2);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"Successfully connected to POP3 Server"});
        QCOMPARE(dialog.form().password, std::string(test::DovecotServer::Password));
    }
};

QTEST_MAIN(Pop3ServerSettingTest)
#include "Pop3ServerSettingTest.moc"
