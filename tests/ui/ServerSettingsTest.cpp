// The server windows as a user drives them: a server set up by hand from the main window, the automatic
// set-up and the connection test against a real SMTP server (aiosmtpd) that offers STARTTLS only, and the
// Initial Setup of a first start.
#include "main/CCorvaneDlg.h"

#include "../core/SmtpTestServer.h"
#include "WindowTestSupport.h"
#include "main/StartupSequence.h"
#include "servers/SecretField.h"
#include "servers/ServerTrials.h"
#include "servers/d_ServerSettings.h"

#include "app/Folders.h"
#include "common/MessageBox.h"
#include "servers/ServerList.h"
#include "settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using corvane::ui::MessageBox;

namespace {

// The account the StartTlsServer accepts for AUTH LOGIN; the tests type these same values into the
// dialogs, so a connection test passes only while both sides use them.
constexpr const char* kUser = "user";
constexpr const char* kPassword = "secret";

/// tests/servers/smtp_server.py with STARTTLS and AUTH LOGIN on a free port of 127.0.0.1.
struct StartTlsServer : corvane::test::SmtpTestServer {
    // The certificate is self-signed, which is why each test that connects to this server ticks
    // allowUntrustedCert or writes SMTPAllowUntrustedCert=1 first.
    StartTlsServer()
        : SmtpTestServer({"--tls", "starttls", "--cert", corvane::test::SelfSignedCertificate().cert.string(),
                          "--key", corvane::test::SelfSignedCertificate().key.string(), "--auth", "LOGIN",
                          "--user", kUser, "--password", kPassword}) {}
};

/// A port of 127.0.0.1 that was free a moment ago and has nothing listening on it.
int closedPort() {
    // Binding to port 0 of the loopback address lets the system pick a free port, and getsockname
    // reads back which one; the socket is closed without listen, so a connect there is refused. If
    // socket, bind or getsockname fails, port stays 0, which callers reject with port > 0.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname both reads and overwrites this length.
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

// Looks up a descendant by objectName; a missing control stops the whole test run with qFatal
// instead of handing a null pointer to the test.
template <typename T> T* child(QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

/// The open dialog of that objectName, or null.
QDialog* openDialog(const char* name) {
    // The visibility check skips a same-named dialog that is still alive but already closed;
    // qobject_cast yields null if the matching widget is not a QDialog.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    return nullptr;
}

// Focus and select-all come first so the typed keys replace the old content rather than append to
// it; keyClicks goes through the field's own key handling, unlike setText.
void type(QObject* dialog, const char* field, const QString& text) {
    auto* edit = child<QLineEdit>(dialog, field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// A real left click, so the button reacts as it would to the user.
void click(QObject* dialog, const char* button) {
    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
}

// Same replace-by-typing as type() for the spin box, so its text is entered as the user would
// enter it.
void typePort(QObject* dialog, int port) {
    auto* field = child<QSpinBox>(dialog, "port");
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::number(port));
}

/// A settings file that starts the program without the start screen.
void writeFirstStartSettings(const std::filesystem::path& file) {
    // Removing the file first drops whatever earlier tests stored, so the program sees a settings
    // file with only StartShortcut=0.
    std::filesystem::remove(file);
    QFile ini(QString::fromStdString(file.string()));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[SETUP]\nStartShortcut=0\n");
}

/// The first show of a new main window as the program runs it; the number of times it offered Initial
/// Setup (0 or 1) after `drive` ran on the dialog.
int startOnce(const std::filesystem::path& settingsFile, const std::function<void(QDialog*)>& drive) {
    // Returns -1 when the window is never exposed or firstShow reports failure, so callers
    // comparing with 0 or 1 fail.
    CCorvaneDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return -1;
    int offered = 0;
    // A zero timer queued before firstShow; it runs once an event loop turns, which for the
    // Initial Setup dialog is the dialog's own modal loop, so drive acts on the open dialog.
    QTimer::singleShot(0, &window, [&] { // dropped with the window when no dialog came
        if (QDialog* setup = openDialog("d_InitialSetup")) {
            drive(setup);
            // A QVERIFY inside drive returns from drive only; ending the dialog here lets the
            // modal loop, and with it firstShow, return.
            if (setup->isVisible()) // a failed check must not leave it waiting
                setup->done(QDialog::Rejected);
        }
    });
    // The callback counts each offer and opens Initial Setup on the window it is given, as the
    // program would.
    if (!StartupSequence::firstShow(window, {}, settingsFile, [&offered](CCorvaneDlg& shownWindow) {
            ++offered;
            shownWindow.initialSetup();
        }))
        return -1;
    window.close();
    return offered;
}

} // namespace

// All test slots share one temporary home and so one settings file, and QtTest runs them in
// declaration order; tests that need a known start remove or rewrite that file.
class ServerSettingsTest : public QObject {
    Q_OBJECT
private:
    // Holds the program's folders for the whole run; it is deleted with the test object.
    QTemporaryDir m_home;

    // Asked from folders() on each call, so it follows the setFolders call in initTestCase.
    [[nodiscard]] std::filesystem::path settingsFile() const {
        return corvane::app::folders().settingsFile();
    }
    [[nodiscard]] std::filesystem::path logFile() const { return corvane::app::folders().logFile(); }

private slots:
    // A failed QVERIFY here aborts the whole run, which is wanted since every test writes into
    // this folder.
    void initTestCase() {
        QVERIFY(m_home.isValid());
        corvane::test::UseFoldersIn(m_home);
        // The settings file is named before the first window would set the folders.
        corvane::app::setFolders(corvane::app::resolveFolders(corvane::app::currentExecutablePath()));
        // From here on message boxes are answered without waiting for a user, unless setNextAnswer
        // queued a different answer; takeShownTexts collects the texts they showed.
        MessageBox::setAnswerAllWithDefault(true);
    }
    // Drops texts left by the previous test, so each test compares only the messages it caused.
    void init() { (void)MessageBox::takeShownTexts(); }

    // Nested zero timers follow the modal loops: the outer one runs inside the Server Settings
    // dialog opened by the action, the inner one is queued just before advancedSettings is
    // clicked, so it runs inside the advanced dialog.
    void serverSetUpByHandLandsInTheSettingsFile() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        child<QLineEdit>(&window, "senderAddressEdit")->setText("ann@example.org");
        bool advancedDone = false, dialogDone = false;
        // A QVERIFY inside this lambda only leaves the lambda, so advancedDone and dialogDone
        // carry the outcome back to the test body.
        QTimer::singleShot(0, [&] {
            QDialog* dialog = openDialog("d_ServerSettings");
            QVERIFY(dialog);
            QCOMPARE(child<QLineEdit>(dialog, "from")->text(), QString("ann@example.org"));
            type(dialog, "name", "Ann");
            type(dialog, "smtpServer", "smtp.example.org");
            QTimer::singleShot(0, [&] {
                QDialog* advanced = openDialog("d_AdvSettings");
                QVERIFY(advanced);
                // Port 0 is refused: OK shows "The SMTP Port is incorrect" and leaves the dialog
                // open, which the message check further down confirms.
                type(advanced, "smtpPort", "0");
                click(advanced, "okButton"); // refused: the port
                type(advanced, "smtpPort", "2587");
                child<QComboBox>(advanced, "connectionType")->setCurrentIndex(2);
                child<QCheckBox>(advanced, "authRequired")->setChecked(true);
                type(advanced, "userName", "ann");
                // The comma checks that the password comes back whole from the settings file and
                // the server list.
                type(advanced, "password", "pa,ss");
                click(advanced, "okButton");
                // True only if OK closed the dialog, that is, the second set of values was
                // accepted.
                advancedDone = !advanced->isVisible();
            });
            click(dialog, "advancedSettings");
            // The password typed in the advanced dialog is held, never shown.
            QVERIFY(child<QLineEdit>(dialog, "smtpPassword")->text().isEmpty());
            // Adds the entered server to the dialog's list, which later holds exactly one entry in
            // the stored server list.
            click(dialog, "addStandard");
            QCOMPARE(child<QTreeWidget>(dialog, "serverList")->topLevelItemCount(), 1);
            child<QCheckBox>(dialog, "allowUntrustedCert")->setChecked(true);
            click(dialog, "okButton");
            dialogDone = !dialog->isVisible();
        });
        // Opens the dialog modally and returns only after the timers above have closed it, so the
        // checks below see the finished state.
        child<QAction>(&window, "actionServerSettings")->trigger();
        QVERIFY(advancedDone);
        QVERIFY(dialogDone);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"The SMTP Port is incorrect"});
        // The name typed in the dialog is copied back to the main window once OK is pressed.
        QCOMPARE(child<QLineEdit>(&window, "senderNameEdit")->text(), QString("Ann"));

        const corvane::settings::Settings stored = corvane::settings::LoadSettings(settingsFile());
        QCOMPARE(stored.smtpServer, std::string("smtp.example.org"));
        QCOMPARE(stored.smtpPort, 2587);
        QCOMPARE(stored.smtpConnectionType, 2);
        QCOMPARE(stored.smtpAuthType, 5);
        QCOMPARE(stored.smtpUserName, std::string("ann"));
        QCOMPARE(stored.smtpPassword, std::string("pa,ss"));
        QVERIFY(stored.smtpAllowUntrustedCert);
        corvane::servers::ServerList list;
        list.LoadFile(settingsFile());
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.At(0).smtpPassword, std::string("pa,ss"));
        QFile file(QString::fromStdString(settingsFile().string()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The password is found through LoadSettings and ServerList but not as plain bytes in the
        // file.
        QVERIFY(!file.readAll().contains("pa,ss")); // stored encoded only
        QVERIFY(window.close());
    }

    // The first round ends Server Settings with Cancel and expects the POP3 values unchanged; the
    // second ends it with OK and expects them stored.
    void popServerSettingsAreKeptOnlyByTheServerDialogsOk() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken before either round, so the Cancel round compares with whatever earlier tests left
        // in the file.
        const corvane::settings::Settings before = corvane::settings::LoadSettings(settingsFile());
        // Each round: the POP3 dialog filled and accepted, then the Server Settings dialog ended by `button`.
        for (const char* button : {"cancelButton", "okButton"}) {
            bool popDone = false;
            QTimer::singleShot(0, [&] {
                QDialog* dialog = openDialog("d_ServerSettings");
                QVERIFY(dialog);
                QTimer::singleShot(0, [&] {
                    // The POP3 dialog is found as the active modal widget, since it may not be a
                    // top-level dialog with that name.
                    QWidget* pop = QApplication::activeModalWidget();
                    QVERIFY(pop && pop->objectName() == "d_Pop3ServerSetting");
                    type(pop, "serverEdit", "pop.example.org");
                    type(pop, "userEdit", "ann");
                    type(pop, "passwordEdit", "pop,secret");
                    type(pop, "portEdit", "995");
                    child<QCheckBox>(pop, "useSslCheck")->setChecked(true);
                    click(pop, "okButton");
                    popDone = !pop->isVisible();
                });
                click(dialog, "popServerSettings");
                // Runs after the POP3 dialog's modal loop has returned, ending the outer dialog
                // with the round's button.
                click(dialog, button);
            });
            child<QAction>(&window, "actionServerSettings")->trigger();
            QVERIFY(popDone);
            const corvane::settings::Settings stored = corvane::settings::LoadSettings(settingsFile());
            if (std::string(button) == "cancelButton") {
                QCOMPARE(stored.popServer, before.popServer);
                QCOMPARE(stored.popPort, before.popPort);
                // After Cancel only the server and port are compared; the OK round checks every
                // POP3 field.
                continue;
            }
            QCOMPARE(stored.popServer, std::string("pop.example.org"));
            QCOMPARE(stored.userId, std::string("ann"));
            QCOMPARE(stored.password, std::string("pop,secret"));
            QCOMPARE(stored.popPort, 995);
            QCOMPARE(stored.popSsl, 1);
        }
        QVERIFY(window.close());
    }

    // The automatic set-up probes the rows given to SetDetectionRows in order; both rows point at
    // the test server, first with connection type 1, then 2.
    void automaticFindsStartTlsAndTheTestPasses() {
        StartTlsServer server;
        QVERIFY(server.port() > 0);
        // Implicit TLS first: the server offers only STARTTLS, so the set-up must go on to the second row.
        corvane::ui::SetDetectionRows({{server.port(), 1, true}, {server.port(), 2, true}});
        corvane::settings::Settings settings;
        corvane::mail::ProjectServerSettings project;
        corvane::ui::d_ServerSettings dialog(settings, project, settingsFile(), logFile());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // With no address entered the set-up stops at the first message, before any connection is
        // tried.
        click(&dialog, "automatic"); // nothing entered: the address is asked for first
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"Please input Mail address."});
        type(&dialog, "from", "ann@example.org");
        type(&dialog, "smtpServer", "127.0.0.1");
        type(&dialog, "smtpUserName", kUser);
        type(&dialog, "smtpPassword", kPassword);
        child<QCheckBox>(&dialog, "allowUntrustedCert")->setChecked(true);
        // Queued to answer the "Save settings?" question with Yes.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        click(&dialog, "automatic");
        // The queued answer is used only when the question appears, so waiting for zero pending
        // answers waits for the set-up to finish, up to 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::pendingAnswers(), 0, 30000);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"Connection successful. Save settings?"});

        click(&dialog, "testConnection");
        QStringList shown;
        // takeShownTexts empties the list on each call, so the comma expression keeps what every
        // poll took and waits until anything has been shown.
        QTRY_VERIFY_WITH_TIMEOUT((shown += MessageBox::takeShownTexts(), !shown.isEmpty()), 30000);
        QCOMPARE(shown, QStringList{"Connection successful."});

        // Accepting copies the dialog's values into settings, which the comparisons below read.
        dialog.accept();
        QCOMPARE(settings.smtpPort, server.port());
        QCOMPARE(settings.smtpConnectionType, 2);
        QCOMPARE(settings.smtpAuthType, 5);
        QCOMPARE(settings.smtpVerifMethod, 0);
        QCOMPARE(settings.smtpPassword, std::string(kPassword));
        // Clears the rows so later tests are not bound to this server's port.
        corvane::ui::SetDetectionRows({});
    }

    // The port is closed, so each try is refused and the test ends with a failure message and a
    // log entry.
    void failedTestOffersTheLog() {
        const int port = closedPort();
        QVERIFY(port > 0);
        corvane::settings::Settings settings;
        settings.smtpServer = "127.0.0.1";
        settings.smtpPort = port;
        settings.smtpConnectionType = 1; // after the configured port only 465 is tried
        corvane::mail::ProjectServerSettings project;
        corvane::ui::d_ServerSettings dialog(settings, project, settingsFile(), logFile());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        MessageBox::setNextAnswer(QMessageBox::Ok); // "OK", not "View Log"
        click(&dialog, "testConnection");
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::pendingAnswers(), 0, 30000);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"Could not connect to SMTP server."});
        // The log is read from the file the dialog was given, and must name the host and the
        // refused port.
        QFile log(QString::fromStdString(logFile().string()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains(
            QString("Unable to connect to SMTP server. ( 127.0.0.1:%1").arg(port).toUtf8()));
        dialog.reject();
    }

    // The written settings pre-tick allowUntrustedCert, which the self-signed certificate of the
    // server needs.
    void initialSetupOnAFirstStart() {
        StartTlsServer server;
        QVERIFY(server.port() > 0);
        // A single row with type 2, so set-up goes straight to STARTTLS on the server's port,
        // which is why the stored port matches it though no port is typed.
        corvane::ui::SetDetectionRows({{server.port(), 2, true}});
        std::filesystem::remove(settingsFile());
        {
            QFile ini(QString::fromStdString(settingsFile().string()));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[SETUP]\nStartShortcut=0\nSMTPAllowUntrustedCert=1\n");
        }
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool shown = false;
        // Runs inside the modal loop of the Initial Setup dialog that firstShow opens through the
        // callback.
        QTimer::singleShot(0, [&] {
            QDialog* setup = openDialog("d_InitialSetup");
            QVERIFY(setup);
            shown = true;
            QVERIFY(child<QCheckBox>(setup, "allowUntrustedCert")->isChecked());
            type(setup, "from", "bo@example.org");
            // Address but no name: the dialog asks for the name and stays open.
            click(setup, "connectButton"); // the name is missing
            QCOMPARE(MessageBox::takeShownTexts(), QStringList{"Please input Name."});
            type(setup, "name", "Bo");
            type(setup, "smtpServer", "127.0.0.1");
            type(setup, "userId", kUser);
            type(setup, "password", kPassword);
            MessageBox::setNextAnswer(QMessageBox::Yes);
            click(setup, "connectButton");
        });
        // Returns after the Initial Setup dialog has closed, so the stored settings can be checked
        // right after.
        QVERIFY(StartupSequence::firstShow(window, {}, settingsFile(),
                                           [](CCorvaneDlg& shownWindow) { shownWindow.initialSetup(); }));
        QVERIFY(shown);
        QCOMPARE(child<QLineEdit>(&window, "senderAddressEdit")->text(), QString("bo@example.org"));
        const corvane::settings::Settings stored = corvane::settings::LoadSettings(settingsFile());
        QCOMPARE(stored.smtpServer, std::string("127.0.0.1"));
        QCOMPARE(stored.smtpPort, server.port());
        QCOMPARE(stored.smtpUserName, std::string(kUser));
        QCOMPARE(stored.name, std::string("Bo"));
        corvane::ui::SetDetectionRows({});
        QVERIFY(window.close());
    }

    void initialSetupWithoutLoginOnALocalServerAndNoSecondTime() {
        corvane::test::SmtpTestServer server(std::vector<std::string>{}); // plain, no login
        QVERIFY(server.port() > 0);
        // Taken before startOnce, so the refused port is known when the message is checked after
        // the dialog closes.
        const int closed = closedPort();
        writeFirstStartSettings(settingsFile());
        QStringList failure;
        const int offered = startOnce(settingsFile(), [&](QDialog* setup) {
            QCOMPARE(setup->windowTitle(), QString("Initial Setup"));
            type(setup, "from", "bo@example.org");
            type(setup, "name", "Bo");
            type(setup, "smtpServer", "127.0.0.1");
            auto* login = child<QCheckBox>(setup, "needsLogin");
            // Login starts ticked; unticking it must disable the user and password fields.
            QVERIFY(login->isChecked());
            corvane::test::Click(setup, "needsLogin");
            QVERIFY(!login->isChecked());
            QVERIFY(!child<QLineEdit>(setup, "userId")->isEnabled());
            QVERIFY(!child<QLineEdit>(setup, "password")->isEnabled());

            typePort(setup, closed); // nothing listens there: says what failed and what to check
            MessageBox::setNextAnswer(QMessageBox::Ok);
            click(setup, "connectButton");
            QTRY_COMPARE_WITH_TIMEOUT(MessageBox::pendingAnswers(), 0, 30000);
            // Kept for checks after startOnce, which the dialog does not outlive.
            failure = MessageBox::takeShownTexts();
            // A failed connect leaves the dialog open for another try.
            QVERIFY(setup->isVisible());

            typePort(setup, server.port());
            MessageBox::setNextAnswer(QMessageBox::Yes);
            click(setup, "connectButton");
            QTRY_VERIFY_WITH_TIMEOUT(!setup->isVisible(), 30000);
            QCOMPARE(setup->result(), int(QDialog::Accepted));
        });
        QCOMPARE(offered, 1);
        QCOMPARE(failure.size(), 1);
        // Only the start, with the refused port, and the closing hint are compared; the text
        // between them is not checked.
        QVERIFY2(
            failure[0].startsWith(QString("Could not connect to 127.0.0.1 on port %1: ").arg(closed)) &&
                failure[0].endsWith("Check the server name and port, or whether the server needs a login."),
            qPrintable(failure[0]));
        const corvane::settings::Settings stored = corvane::settings::LoadSettings(settingsFile());
        QCOMPARE(stored.smtpServer, std::string("127.0.0.1"));
        QCOMPARE(stored.smtpPort, server.port());
        QCOMPARE(stored.smtpConnectionType, 0);
        QCOMPARE(stored.smtpAuthType, 0);
        QCOMPARE(stored.from, std::string("bo@example.org"));

        // The next start finds the program set up.
        QCOMPARE(startOnce(settingsFile(), [](QDialog*) {}), 0);
    }

    // Escape ends the first start without setting up; the second start must show the typed values
    // again, yet the password must not be in the file in clear.
    void initialSetupCancelKeepsWhatWasTypedForTheNextStart() {
        writeFirstStartSettings(settingsFile());
        QCOMPARE(startOnce(settingsFile(),
                           [](QDialog* setup) {
                               type(setup, "from", "cy@example.org");
                               type(setup, "name", "Cy");
                               type(setup, "smtpServer", "smtp.example.org");
                               typePort(setup, 2525);
                               type(setup, "userId", "cy");
                               type(setup, "password", "kept secret");
                               // Escape closes the dialog as a rejection.
                               QTest::keyClick(setup, Qt::Key_Escape);
                               QVERIFY(!setup->isVisible());
                           }),
                 1);
        QFile ini(QString::fromStdString(settingsFile().string()));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY2(!ini.readAll().contains("kept secret"), "the password in the clear");
        // The typed server is not stored as the SMTP server, so the program still counts as not
        // set up and the next start offers Initial Setup again.
        QVERIFY(corvane::settings::LoadSettings(settingsFile()).smtpServer.empty());

        // The next start offers the set-up again, with what was typed.
        QCOMPARE(startOnce(settingsFile(),
                           [](QDialog* setup) {
                               QCOMPARE(child<QLineEdit>(setup, "from")->text(), QString("cy@example.org"));
                               QCOMPARE(child<QLineEdit>(setup, "name")->text(), QString("Cy"));
                               QCOMPARE(child<QLineEdit>(setup, "smtpServer")->text(),
                                        QString("smtp.example.org"));
                               QCOMPARE(child<QSpinBox>(setup, "port")->value(), 2525);
                               QVERIFY(child<QCheckBox>(setup, "needsLogin")->isChecked());
                               QCOMPARE(child<QLineEdit>(setup, "userId")->text(), QString("cy"));
                               // The password field holds its value as a secret, read with
                               // secret() rather than as visible text.
                               QCOMPARE(child<corvane::ui::SecretField>(setup, "password")->secret(),
                                        std::string("kept secret"));
                               // Cancel ends the second start too; startOnce still counts one
                               // offer.
                               click(setup, "cancelButton");
                           }),
                 1);
    }
};

// Creates the application object and runs the private slots in declaration order, initTestCase
// first and init before each test.
QTEST_MAIN(ServerSettingsTest)
#include "ServerSettingsTest.moc"
