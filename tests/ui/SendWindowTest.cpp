// Sending from the main window as a user does it: the Send button, the Transmission dialog, the progress
// window, a policy box answered while the send thread waits, Cancel, and the summary box, against a real
// SMTP server (aiosmtpd) started by the test and a project made with corvane-cli.
#include "main/CCorvaneDlg.h"

#include "../core/SmtpTestServer.h"
#include "WindowTestSupport.h"

#include "app/Folders.h"
#include "charset/CharsetTable.h"
#include "common/MessageBox.h"
#include "common/d_SendProgressForm.h"
#include "common/d_log.h"
#include "db/TDbData.h"
#include "send/SendCommands.h"
#include "send/d_Transmission.h"
#include "transmit/RunJournal.h"
#include "transmit/Timer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>

using corvane::test::Click;
using corvane::test::SmtpServerEvent;
using corvane::test::SmtpTestServer;
using corvane::test::WhenShown;
using corvane::ui::MessageBox;

namespace {

constexpr int RunTimeoutMs = 120000;

} // namespace

class SendWindowTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    QString path(const QString& name) const { return m_home.filePath(name); }
    /// A project `name` whose database holds `count` records user<n>@example.com / Name <n>.
    bool makeProject(const QString& name, int count) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << QString("Name %1").arg(i);
        return makeProject(name, names);
    }
    /// A project `name` with one record user<n>@example.com per name of `names`, in that order.
    bool makeProject(const QString& name, const QStringList& names) {
        QFile csv(path(name + ".csv"));
        if (!csv.open(QIODevice::WriteOnly))
            return false;
        csv.write("Mail Address,Name\n");
        for (int i = 1; i <= names.size(); ++i)
            csv.write(QString("user%1@example.com,%2\n").arg(i).arg(names[i - 1]).toUtf8());
        csv.close();
        return corvane::test::RunCli({"db", "create", path(name + ".klb")}) &&
               corvane::test::RunCli({"import", path(name + ".klb"), csv.fileName(), "--header"}) &&
               corvane::test::RunCli({"project", "create", path(name + ".kly"), "--sender-address",
                                      "me@example.com", "--sender-name", "Sender", "--recipient",
                                      "[[Mail Address]]", "--subject", "Hello [[Name]]", "--db",
                                      path(name + ".klb")});
    }
    static bool setting(const QString& key, const QString& value) {
        return corvane::test::RunCli({"settings", "set", "SETUP", key, value});
    }
    /// The server at `port` on 127.0.0.1 without TLS or login, `batch` mails per connection (0: all), no
    /// pause.
    static bool usePlainServer(int port, int batch = 0) {
        const std::pair<const char*, QString> values[] = {
            {"SMTPServer", "127.0.0.1"}, {"SMTPPort", QString::number(port)},     {"SMTPConnectionType", "0"},
            {"SMTPAuthType", "0"},       {"OneTimeSend", QString::number(batch)}, {"SendWait", "0"},
        };
        for (const auto& [key, value] : values)
            if (!setting(key, value))
                return false;
        return true;
    }
    /// Presses OK in the Transmission dialog as soon as it is open.
    static void acceptTransmissionDialog() {
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<corvane::ui::d_Transmission*>(QApplication::activeModalWidget());
            if (!dialog)
                return acceptTransmissionDialog();
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    }
    /// Shows `window` with `project` open and presses Send, with OK in the Transmission dialog, Yes to the
    /// confirmation and the boxes of the run answered by `answers` in turn.
    void clickSend(CCorvaneDlg& window, const QString& project,
                   const QList<QMessageBox::StandardButton>& answers) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openProjectFile(path(project)));
        (void)MessageBox::takeShownTexts();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        for (const QMessageBox::StandardButton answer : answers)
            MessageBox::setNextAnswer(answer);
        acceptTransmissionDialog();
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QVERIFY(window.sendCommands().running());
    }
    /// The send result of every record, by address.
    static std::map<QString, int> results(CCorvaneDlg& window) {
        std::map<QString, int> sent;
        auto& data = window.session().database();
        for (int id = 1; id <= static_cast<int>(data.CountRecords()); ++id)
            if (const auto record = data.LoadRecord(id))
                sent[QString::fromStdString(record->fields[0])] = record->sent;
        return sent;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        corvane::test::UseFoldersIn(m_home);
        MessageBox::setAnswerAllWithDefault(true);
    }

    void transmissionDialogFollowsTheContainsTextAndOffersTheGroups() {
        corvane::ui::d_Transmission dialog({"Customers", "Press"});
        auto* all = dialog.findChild<QRadioButton*>("sendToAll");
        auto* containing = dialog.findChild<QRadioButton*>("sendToContaining");
        auto* text = dialog.findChild<QLineEdit*>("containsText");
        QVERIFY(all->isChecked());
        QVERIFY(!containing->isEnabled());
        QVERIFY(dialog.findChild<QCheckBox*>("sendUsingTimer")->isHidden());
        QTest::keyClicks(text, "ex'a");
        QVERIFY(containing->isEnabled() && containing->isChecked());
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Backspace);
        QVERIFY(all->isChecked());
        QVERIFY(!containing->isEnabled());
        dialog.findChild<QRadioButton*>("sendToGroup")->click();
        auto* groups = dialog.findChild<QComboBox*>("groupList");
        QCOMPARE(groups->count(), 2);
        groups->setCurrentIndex(1);
        dialog.accept();
        QCOMPARE(dialog.choice().mode, corvane::transmit::SelectionMode::Group);
        QCOMPARE(dialog.choice().groupName, std::string("Press"));
        QVERIFY(!dialog.choice().useTimer);
    }

    void theConfirmationNamesTheChoiceAndNoSendsNothing() {
        SmtpTestServer server({});
        QVERIFY(server.port() > 0);
        QVERIFY(makeProject("asked", 12));
        QVERIFY(usePlainServer(server.port()));
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openProjectFile(path("asked.kly")));

        // Each choice shows how many it sends to; "containing user1" is chosen and the confirmation
        // refused (Enter there means No).
        (void)MessageBox::takeShownTexts();
        WhenShown("d_Transmission", [](QWidget* dialog) {
            QTRY_COMPARE(dialog->findChild<QLabel*>("sendToAllCount")->text(), QString("12 records"));
            QTRY_COMPARE(dialog->findChild<QLabel*>("sendToUnsentCount")->text(), QString("12 records"));
            QTest::keyClicks(dialog->findChild<QLineEdit*>("containsText"), "user1");
            QTRY_COMPARE(dialog->findChild<QLabel*>("sendToContainingCount")->text(), QString("4 records"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QVERIFY(!window.sendCommands().running());
        QCOMPARE(
            MessageBox::takeShownTexts(),
            QStringList{QString("Send 4 mails to the addresses containing \"user1\" through 127.0.0.1:%1?")
                            .arg(server.port())});
        QTest::qWait(100);
        QVERIFY(server.events("mail").empty());

        // The next Send of the same mail offers the same choice; another mail starts from "all".
        bool offered = false;
        WhenShown("d_Transmission", [&offered](QWidget* dialog) {
            offered = dialog->findChild<QRadioButton*>("sendToContaining")->isChecked() &&
                      dialog->findChild<QLineEdit*>("containsText")->text() == "user1";
            qobject_cast<QDialog*>(dialog)->reject();
        });
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QVERIFY(offered);
        window.newMail();
        QVERIFY(window.openProjectFile(path("asked.kly")));
        WhenShown("d_Transmission", [&offered](QWidget* dialog) {
            offered = dialog->findChild<QRadioButton*>("sendToAll")->isChecked();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QVERIFY(offered);

        // Those who turned the question off send at once.
        window.settings().confirmSend = false;
        QSignalSpy ended(&window.sendCommands(), &corvane::ui::SendCommands::runEnded);
        (void)MessageBox::takeShownTexts();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        acceptTransmissionDialog();
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, RunTimeoutMs);
        QCOMPARE(MessageBox::takeShownTexts().size(), 1); // the summary alone
        QCOMPARE(server.events("mail").size(), std::size_t{12});
        window.settings().confirmSend = true; // the settings are written back at the close
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(window.close());
    }

    void fiftyRecordsOverStartTlsWithARefusedRecipientSkipped() {
        const corvane::test::TestCertificate& certificate = corvane::test::SelfSignedCertificate();
        QVERIFY(!certificate.cert.empty());
        SmtpTestServer server({"--tls", "starttls", "--cert", certificate.cert.string(), "--key",
                               certificate.key.string(), "--auth", "LOGIN", "--auth-required",
                               "--refuse-rcpt", "user7@example.com"});
        QVERIFY(server.port() > 0);
        QVERIFY(makeProject("fifty", 50));
        const std::pair<const char*, QString> values[] = {
            {"SMTPServer", "127.0.0.1"}, {"SMTPPort", QString::number(server.port())},
            {"SMTPConnectionType", "2"}, {"SMTPAuthType", "5"},
            {"SMTPUserName", "user"},    {"SMTPAllowUntrustedCert", "1"},
            {"SendContinue", "3"},       {"OneTimeSend", "20"},
            {"SendWait", "1"},           {"LogView", "1"},
        };
        for (const auto& [key, value] : values)
            QVERIFY2(setting(key, value), key);
        QVERIFY(corvane::test::RunCli({"settings", "set-password", "SETUP", "SMTPPassword"}, "secret\n"));

        CCorvaneDlg window;
        QSignalSpy ended(&window.sendCommands(), &corvane::ui::SendCommands::runEnded);
        // Mail 7 fails twice: "No" in the policy box skips it; then OK in the summary box.
        clickSend(window, "fifty.kly", {QMessageBox::No, QMessageBox::Ok});
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, RunTimeoutMs);

        const QStringList texts = MessageBox::takeShownTexts();
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts[0], QString("Send 50 mails to all addresses in the database through 127.0.0.1:%1?")
                               .arg(server.port()));
        QVERIFY2(texts[1].startsWith("Was unable to send mail number 7. \n[550]"), qPrintable(texts[1]));
        QVERIFY2(texts[2].startsWith("Was unable to send one or more mails."), qPrintable(texts[2]));
        QVERIFY(!window.sendCommands().running());
        QVERIFY(window.sendCommands().progressForm() == nullptr);

        // Every record's result, and every delivered mail once, to its own record's address.
        const std::map<QString, int> sent = results(window);
        QCOMPARE(static_cast<int>(sent.size()), 50);
        for (const auto& [address, result] : sent)
            QCOMPARE(result, address == "user7@example.com" ? 2 : 1);
        std::map<QString, int> delivered;
        for (const SmtpServerEvent& mail : server.events("mail")) {
            QCOMPARE(mail.rcpt.size(), std::size_t{1});
            const QString address = QString::fromStdString(mail.rcpt[0]);
            ++delivered[address];
            const QByteArray data = QByteArray::fromStdString(mail.data);
            const QString name = "Name " + address.mid(4, address.indexOf('@') - 4);
            QVERIFY2(data.contains("Subject: Hello " + name.toUtf8()), data.left(400).constData());
        }
        QCOMPARE(static_cast<int>(delivered.size()), 49);
        QVERIFY(!delivered.count("user7@example.com"));
        for (const auto& [address, count] : delivered)
            QCOMPARE(count, 1);
        // Batches of 20 with a pause between: a new authenticated connection for each, at least.
        QVERIFY(server.events("auth").size() >= 3);
        // The log window showed the run while "LogView" was on.
        auto* log = window.findChild<QWidget*>("d_log");
        QVERIFY(log && log->isVisible());
        QVERIFY(
            log->findChild<QPlainTextEdit*>("logText")->toPlainText().contains("Mail transmission ended."));
        log->close();
        QCOMPARE(window.settings().logView, 0);
    }

    void cancelWhileTheServerIsSilentMarksNoRecordWrongly() {
        SmtpTestServer server({"--stall", "mail"});
        QVERIFY(server.port() > 0);
        QVERIFY(makeProject("silent", 3));
        QVERIFY(usePlainServer(server.port(), 1));

        CCorvaneDlg window;
        QSignalSpy ended(&window.sendCommands(), &corvane::ui::SendCommands::runEnded);
        clickSend(window, "silent.kly", {QMessageBox::Open}); // "View Log" in the summary box
        if (QTest::currentTestFailed())
            return;
        // The server has taken the connection and says nothing to MAIL FROM.
        QTRY_VERIFY_WITH_TIMEOUT(!server.events("stall").empty(), RunTimeoutMs);
        auto* progress = window.sendCommands().progressForm();
        QVERIFY(progress && progress->isVisible());
        QTest::mouseClick(progress->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        QVERIFY(!progress->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, RunTimeoutMs);

        const QStringList texts = MessageBox::takeShownTexts();
        QVERIFY(!texts.isEmpty());
        QVERIFY2(texts.last().startsWith("Mail transmission has been cancelled."), qPrintable(texts.last()));
        QVERIFY(server.events("mail").empty());
        // "View Log" opened the log window with the run's log, whether or not it was shown while sending.
        auto* log = window.findChild<corvane::ui::d_log*>("d_log");
        QVERIFY(log && log->isVisible());
        QVERIFY2(log->text().contains("Transmission terminated by user."),
                 qPrintable(log->text().right(500)));
        // The mail in hand never reached the server: it was not sent, and neither were the others.
        QVERIFY(log->text().contains("it was not sent"));
        const std::map<QString, int> sent = results(window);
        QCOMPARE(sent.at("user1@example.com"), 0);
        QCOMPARE(sent.at("user2@example.com"), 0);
        QCOMPARE(sent.at("user3@example.com"), 0);
    }

    void sendUsingTimerWaitsForTheCountdownAndItsCancelSendsNothing() {
        SmtpTestServer server({});
        QVERIFY(server.port() > 0);
        QVERIFY(makeProject("timed", 2));
        QVERIFY(usePlainServer(server.port()));

        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openProjectFile(path("timed.kly")));
        corvane::mail::TimerSettings timer;
        timer.isSet = timer.dateSet = true;
        timer.scheduled = corvane::mail::LocalDateTime{2030, 1, 1, 9, 0, 0};
        window.session().setTimer(timer);
        const std::time_t moment = corvane::transmit::LocalTimeValue(*timer.scheduled);
        std::time_t now = moment - 60;
        window.sendCommands().setTimerClock([&now] { return now; });
        QSignalSpy ended(&window.sendCommands(), &corvane::ui::SendCommands::runEnded);
        const auto chooseTimer = [](QWidget* dialog) {
            auto* option = dialog->findChild<QCheckBox*>("sendUsingTimer");
            QVERIFY(option && option->isVisible() && !option->isChecked());
            Click(dialog, "sendUsingTimer");
            QVERIFY(option->isChecked());
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        };

        // The countdown's Cancel, confirmed: no run, no mail.
        (void)MessageBox::takeShownTexts();
        MessageBox::setNextAnswer(QMessageBox::Yes); // the confirmation
        MessageBox::setNextAnswer(QMessageBox::Yes); // the countdown's Cancel
        WhenShown("d_Transmission", chooseTimer);
        bool countedDown = false;
        WhenShown("d_TimerOn", [&](QWidget* countdown) {
            countedDown = true;
            Click(countdown, "cancelButton");
        });
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QVERIFY(countedDown);
        QVERIFY(!window.sendCommands().running());
        QTest::qWait(200);
        QVERIFY(server.events("mail").empty());
        QCOMPARE(results(window).at("user1@example.com"), 0);

        // Nothing goes out before the scheduled moment; once the clock passes it the run starts.
        (void)MessageBox::takeShownTexts();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        WhenShown("d_Transmission", chooseTimer);
        bool waited = false;
        WhenShown("d_TimerOn", [&](QWidget*) {
            QTest::qWait(600); // two periods of the countdown before the moment
            waited = server.events("mail").empty();
            now = moment + 1;
        });
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QVERIFY(waited);
        QVERIFY(window.sendCommands().running());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, RunTimeoutMs);
        QCOMPARE(server.events("mail").size(), std::size_t{2});
        QCOMPARE(results(window).at("user2@example.com"), 1);
    }

    void resultsOfARunOutliveClosingWithoutSavingAndASaveRetiresThem() {
        SmtpTestServer server({});
        QVERIFY(server.port() > 0);
        QVERIFY(makeProject("unsaved", 2));
        QVERIFY(usePlainServer(server.port()));
        const std::filesystem::path project = path("unsaved.kly").toStdString();
        const std::filesystem::path state = corvane::app::folders().state;
        {
            CCorvaneDlg window;
            QSignalSpy ended(&window.sendCommands(), &corvane::ui::SendCommands::runEnded);
            clickSend(window, "unsaved.kly", {QMessageBox::Ok});
            if (QTest::currentTestFailed())
                return;
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, RunTimeoutMs);
            QCOMPARE(server.events("mail").size(), std::size_t{2});
            // The results are only in the working database: the mail counts as changed and closing asks.
            QVERIFY(window.session().modified());
            QVERIFY(window.isWindowModified()); // the title shows it too
            MessageBox::setNextAnswer(QMessageBox::No);
            QVERIFY(window.close());
            QVERIFY(corvane::transmit::RunJournal::exists(state, project));
        }
        // Opening the project again writes the results in: nothing is sent twice.
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openProjectFile(path("unsaved.kly")));
        QCOMPARE(results(window).at("user1@example.com"), 1);
        QCOMPARE(results(window).at("user2@example.com"), 1);
        QVERIFY(!corvane::transmit::RunJournal::exists(state, project));

        // A run whose results are saved with the mail leaves no journal behind.
        QSignalSpy ended(&window.sendCommands(), &corvane::ui::SendCommands::runEnded);
        (void)MessageBox::takeShownTexts();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        acceptTransmissionDialog();
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, RunTimeoutMs);
        QVERIFY(corvane::transmit::RunJournal::exists(state, project));
        QVERIFY(window.session().save());
        QVERIFY(!corvane::transmit::RunJournal::exists(state, project));
        QVERIFY(!window.session().modified());
    }

    void charactersTheCharsetCannotHoldAreToldAndUtf8CarriesThem() {
        SmtpTestServer server({});
        QVERIFY(server.port() > 0);
        const QStringList names{"José Núñez", "山田 花子", "Ann"};
        QVERIFY(makeProject("lossy", names));
        QVERIFY(usePlainServer(server.port()));
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.openProjectFile(path("lossy.kly")));
        // Shift_JIS, the default, holds the Japanese name and not the Spanish one.
        QCOMPARE(window.session().settings().encode, corvane::charset::CharsetRowByName("Shift_JIS"));
        QSignalSpy ended(&window.sendCommands(), &corvane::ui::SendCommands::runEnded);

        // Cancel in the box, Escape there, and No to the confirmation after going on: nothing goes out.
        const QList<QList<QMessageBox::StandardButton>> refusals{
            {QMessageBox::Cancel}, {QMessageBox::Escape}, {QMessageBox::No, QMessageBox::No}};
        for (const auto& answers : refusals) {
            (void)MessageBox::takeShownTexts();
            for (const QMessageBox::StandardButton answer : answers)
                MessageBox::setNextAnswer(answer);
            acceptTransmissionDialog();
            QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
            QVERIFY(!window.sendCommands().running());
            QCOMPARE(MessageBox::pendingAnswers(), 0);
            QStringList texts = MessageBox::takeShownTexts();
            QCOMPARE(texts.size(), answers.size());
            QVERIFY2(texts[0].startsWith("1 of 3 mail(s) would lose characters") &&
                         texts[0].contains("é ú ñ"),
                     qPrintable(texts[0]));
            QTest::qWait(100);
            QVERIFY(server.events("mail").empty());
            QCOMPARE(window.session().settings().encode, corvane::charset::CharsetRowByName("Shift_JIS"));
        }

        // Yes: the mail switches to UTF-8 and every name arrives whole; the menu and the status bar show
        // the charset the mail now goes out in.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        MessageBox::setNextAnswer(QMessageBox::Ok);
        acceptTransmissionDialog();
        QTest::mouseClick(window.findChild<QPushButton*>("sendButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, RunTimeoutMs);
        QCOMPARE(window.session().settings().encode, corvane::charset::Utf8Row);
        auto* utf8 = window.findChild<QAction*>(QString("actionCharset%1").arg(corvane::charset::Utf8Row));
        QVERIFY(utf8 && utf8->isChecked());
        QVERIFY2(window.findChild<QLabel*>("charsetStatus")->text().contains("UTF-8"),
                 qPrintable(window.findChild<QLabel*>("charsetStatus")->text()));
        QStringList subjects;
        const QRegularExpression word(R"(=\?UTF-8\?B\?([^?]*)\?=)",
                                      QRegularExpression::CaseInsensitiveOption);
        for (const SmtpServerEvent& mail : server.events("mail")) {
            const QByteArray data = QByteArray::fromStdString(mail.data);
            QByteArray header = data.left(data.indexOf("\r\n\r\n"));
            header.replace("\r\n ", " ").replace("\r\n\t", " ");
            const qsizetype at = header.indexOf("\r\nSubject: ") + 11;
            const QString raw = QString::fromUtf8(header.mid(at, header.indexOf("\r\n", at) - at));
            QByteArray subject = raw.toUtf8(); // ASCII stays as it is
            if (raw.contains("=?")) {
                subject.clear();
                for (auto match = word.globalMatch(raw); match.hasNext();)
                    subject += QByteArray::fromBase64(match.next().captured(1).toLatin1());
            }
            subjects << QString::fromUtf8(subject);
        }
        subjects.sort();
        QStringList expected;
        for (const QString& name : names)
            expected << "Hello " + name;
        expected.sort();
        QCOMPARE(subjects, expected);
    }
};

QTEST_MAIN(SendWindowTest)
#include "SendWindowTest.moc"
