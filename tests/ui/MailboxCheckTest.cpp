// The returned-mail check as a user starts it from the main window, against a real POP3 server (dovecot)
// and the window's real recipient database: the bounced recipients land in the Bounced group, the progress
// moves message by message, the project is saved before returned mails are deleted on the server, and
// "Cancel" during a run stops it after the message in hand.
#include "../core/MailboxTestSupport.h"
#include "../core/StallingPop3Proxy.h"
#include "../servers/DovecotServer.h"
#include "WindowTestSupport.h"

#include "app/PasswordEncoding.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "db/TDbData.h"
#include "mail/ProjectFile.h"
#include "main/CCorvaneDlg.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using test::WhenShown;
using ui::MessageBox;

constexpr int MailCount = 10;

/// Returned mails 1, 3, 5, 7, 9, 10 with the ordinary ones between.
void FillMailbox(test::DovecotServer& server) {
    for (size_t i = 0; i < test::BounceSamples().size(); ++i) {
        server.AddMessage(test::ReadMailSample(test::BounceSamples()[i].file));
        if (i < test::OrdinarySamples().size())
            server.AddMessage(test::ReadMailSample(test::OrdinarySamples()[i]));
    }
}

template <typename T> T* Child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

class MailboxCheckTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    [[nodiscard]] fs::path home() const { return m_home.path().toStdString(); }
    [[nodiscard]] fs::path dataFolder() const { return home() / "data" / "Corvane"; }

    db::DbConfig dbConfig() const {
        db::DbConfig config;
        config.stateFolder = home() / "teststate";
        config.dbLogFile = home() / "db_log.txt";
        config.lockFolder = home() / "firebird-locks";
        fs::create_directories(config.stateFolder);
        return config;
    }

    /// A recipient database file holding the six failed recipients and one other address.
    fs::path writeDatabase() const {
        const fs::path file = home() / "recipients.klb";
        db::TDbData data(dbConfig());
        if (!data.DbCreate(data.DbMakeWorkingPath()) || !data.DbConnect())
            qFatal("no database");
        for (const auto& bounce : test::BounceSamples())
            data.InsertRecord(db::RecordFields{bounce.failedRecipient});
        data.InsertRecord(db::RecordFields{"gina.hart@example.com"});
        data.DbSaveAs(file);
        data.DbDisconnect(true);
        return file;
    }

    /// The settings of the returned-mail mailbox on `port`; the database file opens with "New".
    void writeSettings(int port, bool deleteReturnedMail, const std::string& password) const {
        fs::create_directories(dataFolder());
        std::ofstream(dataFolder() / "Corvane.ini", std::ios::binary)
            << "[SETUP]\r\nPOPServer=127.0.0.1\r\nPOPPort=" << port
            << "\r\nPOPSSL=0\r\nUserID=" << test::DovecotServer::User
            << "\r\nPassword=" << app::EncodePassword(password)
            << "\r\nDefaultDBPath=" << writeDatabase().string()
            << "\r\n[BOUNCED]\r\nMoveBouncedRecipient=1\r\nDelBouncedEmail=" << (deleteReturnedMail ? 1 : 0)
            << "\r\n";
    }

    /// The addresses in the Bounced group of the database the project file `project` holds.
    std::set<std::string> bouncedInProject(const fs::path& project) const {
        db::TDbData data(dbConfig());
        const mail::MailFileOpenResult opened = mail::OpenMailFile(project, 0, home() / "html", data);
        if (!opened.ok)
            qFatal("project not readable: %s", opened.message.c_str());
        data.SetCurrentGroup(db::BouncedGroupId);
        data.SetDisplayMode(db::DisplayMode::All);
        std::set<std::string> members;
        for (int p = 0; p < data.View().count(); ++p)
            members.insert(data.View().row(p).fields[0]);
        data.DbDisconnect(true);
        return members;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        test::UseFoldersIn(m_home);
        MessageBox::setAnswerAllWithDefault(true);
    }

    void missingSettingsOpenNoWindow() {
        writeSettings(110, false, ""); // no password
        CCorvaneDlg window;
        window.newMail();
        (void)MessageBox::takeShownTexts();
        Child<QAction>(&window, "actionCheckReturnedEmails")->trigger();
        Child<QAction>(&window, "actionCheckUnsubscribeEmails")->trigger();
        QCOMPARE(MessageBox::takeShownTexts(),
                 (QStringList{"Please enter your POP/IMAP server settings in the Server Settings dialog.",
                              "Please input the information required to use the Unsubscribe function in the "
                              "Preferences dialog."}));
        QVERIFY(!window.isWindowModified());
    }

    void returnedMailCheckSavesProjectThenDeletesOnServer() {
        test::DovecotServer server;
        FillMailbox(server);
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        writeSettings(server.Account().port, true, test::DovecotServer::Password);
        const QString project = m_home.filePath("mail.kly");

        CCorvaneDlg window;
        window.show();
        window.newMail();
        ui::FileDialog::setNextFileName(project);
        Child<QAction>(&window, "actionSave")->trigger();
        QVERIFY(!window.isWindowModified());
        (void)MessageBox::takeShownTexts();

        QList<int> positions;
        int range = -1;
        WhenShown("d_CheckBounced", [&](QWidget* dialog) {
            QCOMPARE(Child<QLabel>(dialog, "statusText")->text(),
                     QString("Click \"Start\" button to check returned emails"));
            auto* progress = Child<QProgressBar>(dialog, "progressBar");
            connect(progress, &QProgressBar::valueChanged, dialog, [&positions, &range, progress](int value) {
                positions << value;
                range = progress->maximum();
            });
            QTest::keyClick(dialog, Qt::Key_Return); // "Check" is the default button
        });
        Child<QAction>(&window, "actionCheckReturnedEmails")->trigger();

        std::stringstream log;
        log << std::ifstream(dataFolder() / "log.txt").rdbuf();
        QVERIFY2(MessageBox::takeShownTexts() ==
                     QStringList{"Completed (6 addresses were moved to Bounced Emails group)"},
                 log.str().c_str());
        QCOMPARE(range, MailCount);
        QCOMPARE(positions, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // The project was saved with the moved records before the returned mails left the server.
        QVERIFY(!window.isWindowModified());
        std::set<std::string> failed;
        for (const auto& bounce : test::BounceSamples())
            failed.insert(bounce.failedRecipient);
        QCOMPARE(bouncedInProject(project.toStdString()), failed);
        QCOMPARE(server.Messages().size(), size_t(4));
    }

    void cancelDuringCheckStopsAfterTheMessageInHand() {
        test::DovecotServer server;
        FillMailbox(server);
        std::string error;
        QVERIFY2(server.Start(error), error.c_str());
        // The third header request (message 3, the second returned mail) waits until the test lets it go.
        test::StallingPop3Proxy proxy(server.Account().port, "TOP", 3,
                                      test::StallingPop3Proxy::Hold::Command);
        writeSettings(proxy.Port(), true, test::DovecotServer::Password);

        CCorvaneDlg window;
        window.show();
        window.newMail(); // no project file: nothing may be deleted on the server
        (void)MessageBox::takeShownTexts();

        WhenShown("d_CheckBounced", [&](QWidget* dialog) {
            auto* check = Child<QPushButton>(dialog, "checkButton");
            auto* cancel = Child<QPushButton>(dialog, "cancelButton");
            QTest::mouseClick(check, Qt::LeftButton);
            QVERIFY(!check->isEnabled() && cancel->isEnabled());
            QVERIFY(proxy.WaitUntilHeld([] { return false; }));
            QTest::mouseClick(cancel, Qt::LeftButton);
            QVERIFY(!check->isEnabled() && !cancel->isEnabled());
            proxy.Release();
            auto* status = Child<QLabel>(dialog, "statusText");
            QTRY_COMPARE(status->text(), QString("Stopped (2 addresses were moved to Bounced Emails group)"));
            QVERIFY(dialog->isVisible()); // a stopped check stays open
            QVERIFY(check->isEnabled() && cancel->isEnabled());
            QCOMPARE(Child<QProgressBar>(dialog, "progressBar")->maximum(), MailCount);
            QTest::mouseClick(cancel, Qt::LeftButton); // now it closes the window
        });
        Child<QAction>(&window, "actionCheckReturnedEmails")->trigger();

        QCOMPARE(MessageBox::takeShownTexts(), QStringList{}); // no result box after Cancel
        QVERIFY(window.isWindowModified());                    // the user saves the moved records
        int headers = 0;
        for (const std::string& command : proxy.Commands())
            headers += command.rfind("TOP", 0) == 0 ? 1 : 0;
        QCOMPARE(headers, 3);
        QCOMPARE(server.Messages().size(), size_t(MailCount)); // nothing saved, so nothing deleted
    }
};

QTEST_MAIN(MailboxCheckTest)
#include "MailboxCheckTest.moc"
