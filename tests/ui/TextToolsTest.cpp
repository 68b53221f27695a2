// The Tools menu's text tools on the main window's body, and the body as it goes out: Auto-Wrap and
// "Set line length to text window width" shape what the server receives.
#include "main/CCorvaneDlg.h"

#include "../core/SmtpTestServer.h"
#include "WindowTestSupport.h"

#include "charset/CharsetTable.h"
#include "common/MessageBox.h"
#include "send/SendCommands.h"
#include "tools/TextToolCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using corvane::test::SmtpTestServer;
using corvane::test::WhenShown;
using corvane::ui::MessageBox;

class TextToolsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    static QPlainTextEdit* body(CCorvaneDlg& window) {
        return window.findChild<QPlainTextEdit*>("textBodyEdit");
    }
    static QAction* action(CCorvaneDlg& window, const char* name) { return window.findChild<QAction*>(name); }
    static void press(QWidget* dialog, const char* button) {
        auto* b = dialog->findChild<QPushButton*>(button);
        QVERIFY2(b, button);
        b->click();
    }
    /// The body has the keyboard again once the window is active (the offscreen screen does not give the
    /// activation back by itself when a dialog closes).
    static void focusBody(CCorvaneDlg& window) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        body(window)->setFocus();
        QTRY_VERIFY(window.findChild<QAction*>("actionAutoFrame")->isEnabled());
    }
    /// Sends the mail with Test to test@example.com through `server`; the body the server received.
    static QString sendTest(CCorvaneDlg& window, SmtpTestServer& server) {
        QSignalSpy ended(&window.sendCommands(), &corvane::ui::SendCommands::runEnded);
        const std::size_t before = server.events("mail").size();
        QTest::mouseClick(window.findChild<QPushButton*>("testButton"), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return ended.count() == 1; }, 60000))
            return "(no run ended)";
        const auto mails = server.events("mail");
        if (mails.size() != before + 1)
            return "(no mail arrived)";
        const std::string& data = mails.back().data;
        return QString::fromStdString(data.substr(data.find("\r\n\r\n") + 4));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        corvane::test::UseFoldersIn(m_home);
        MessageBox::setAnswerAllWithDefault(true);
    }

    void everyToolWorksOnAJapaneseBody() {
        CCorvaneDlg window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const int shiftJis = corvane::charset::CharsetRowByName("shift_jis");
        QVERIFY(shiftJis >= 0);
        action(window, ("actionCharset" + QByteArray::number(shiftJis)).constData())->trigger();
        QPlainTextEdit* text = body(window);
        text->setFocus();
        text->setPlainText(QStringLiteral("こんにちは\nab"));

        // Count Characters: the line break is the CR LF that goes out; two bytes a kana in Shift_JIS.
        QString characters, bytes;
        WhenShown("d_countChar", [&](QWidget* dialog) {
            characters = dialog->findChild<QLineEdit*>("characters")->text();
            bytes = dialog->findChild<QLineEdit*>("bytes")->text();
            press(dialog, "okButton");
        });
        action(window, "actionCountCharacters")->trigger();
        QCOMPARE(characters, QString("9"));
        QCOMPARE(bytes, QString("14"));

        // Auto Frame around both lines, squared by columns; the frame text is kept for the next time.
        QTextCursor all(text->document());
        all.select(QTextCursor::Document);
        text->setTextCursor(all);
        WhenShown("d_AutoFrame", [](QWidget* dialog) {
            auto* frame = dialog->findChild<QLineEdit*>("frameText");
            frame->selectAll();
            QTest::keyClicks(frame, "*");
            QTest::keyClick(frame, Qt::Key_Return);
        });
        focusBody(window);
        action(window, "actionAutoFrame")->trigger();
        QCOMPARE(text->toPlainText(),
                 QStringLiteral("************\n*こんにちは*\n*ab        *\n************"));
        QFile settings(QString::fromStdString(window.session().folders().settingsFile().string()));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("AutoBoxText=*"));
        QCOMPARE(window.focusWidget(), text); // the keyboard goes back to the body

        // Auto Line at the cursor, by characters; the dialog remembers what was typed.
        QTextCursor start(text->document());
        text->setTextCursor(start);
        focusBody(window);
        WhenShown("d_AutoLine", [](QWidget* dialog) {
            auto* line = dialog->findChild<QLineEdit*>("lineText");
            line->setText("-=");
            dialog->findChild<QLineEdit*>("lineLength")->setText("5");
            dialog->findChild<QRadioButton*>("characterMode")->click();
            press(dialog, "okButton");
        });
        action(window, "actionAutoLine")->trigger();
        QVERIFY(text->toPlainText().startsWith("-=-=-****"));
        QString remembered;
        WhenShown("d_AutoLine", [&remembered](QWidget* dialog) {
            remembered = dialog->findChild<QLineEdit*>("lineText")->text() + "/" +
                         dialog->findChild<QLineEdit*>("lineLength")->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        focusBody(window);
        action(window, "actionAutoLine")->trigger();
        QCOMPARE(remembered, QString("-=/5"));

        // Check Katakana: nothing to do says so; half-width katakana and full-width letters fold on Yes.
        (void)MessageBox::takeShownTexts();
        action(window, "actionCheckKatakana")->trigger();
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"No single byte katakana found."});
        text->setPlainText(QStringLiteral("ｶﾞｲﾄﾞ ＡＢＣ１"));
        MessageBox::setNextAnswer(QMessageBox::No);
        action(window, "actionCheckKatakana")->trigger();
        QCOMPARE(text->toPlainText(), QStringLiteral("ｶﾞｲﾄﾞ ＡＢＣ１"));
        MessageBox::setNextAnswer(QMessageBox::Yes);
        action(window, "actionCheckKatakana")->trigger();
        QCOMPARE(text->toPlainText(), QStringLiteral("ガイド ABC1"));
        QVERIFY(window.windowTitle().startsWith("*") || window.session().modified());

        // Auto-Wrap: one byte is refused and the dialog stays; ten are taken, and the menu shows it.
        (void)MessageBox::takeShownTexts();
        WhenShown("d_AutoWrap", [](QWidget* dialog) {
            dialog->findChild<QCheckBox*>("wrapOn")->setChecked(true);
            auto* bytes = dialog->findChild<QLineEdit*>("wrapBytes");
            bytes->setText("1");
            press(dialog, "okButton");
            QVERIFY(dialog->isVisible());
            bytes->setText("10");
            press(dialog, "okButton");
        });
        action(window, "actionAutoWrap")->trigger();
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"The length you specified is not valid."});
        QVERIFY(action(window, "actionAutoWrap")->isChecked());
        QCOMPARE(window.session().autoWrap().bytes, 10);
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(window.close());
    }

    void theBodyGoesOutWrappedOrAsDisplayed() {
        SmtpTestServer server({});
        QVERIFY(server.port() > 0);
        for (const auto& [key, value] : std::initializer_list<std::pair<const char*, QString>>{
                 {"SMTPServer", "127.0.0.1"},
                 {"SMTPPort", QString::number(server.port())},
                 {"SMTPConnectionType", "0"},
                 {"SMTPAuthType", "0"}})
            QVERIFY2(corvane::test::RunCli({"settings", "set", "SETUP", key, value}), key);
        CCorvaneDlg window;
        window.settings().testEmailAddress = "test@example.com";
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.findChild<QLineEdit*>("senderAddressEdit")->setText("me@example.com");
        window.findChild<QLineEdit*>("subjectEdit")->setText("Lines");
        const QString words = "one two three four five six seven eight nine ten eleven twelve thirteen";
        body(window)->setPlainText(words + "\nshort");

        // As stored.
        QCOMPARE(sendTest(window, server), words + "\r\nshort\r\n");

        // Auto-Wrap at 20 bytes breaks inside words; a short line stays whole.
        WhenShown("d_AutoWrap", [](QWidget* dialog) {
            dialog->findChild<QCheckBox*>("wrapOn")->setChecked(true);
            dialog->findChild<QLineEdit*>("wrapBytes")->setText("20");
            dialog->findChild<QPushButton*>("okButton")->click();
        });
        action(window, "actionAutoWrap")->trigger();
        QCOMPARE(sendTest(window, server), "one two three four f\r\nive six seven eight \r\nnine ten eleven "
                                           "twel\r\nve thirteen\r\nshort\r\n");

        // Wrapping off, line length to the window's width: the lines the narrowed editor shows.
        WhenShown("d_AutoWrap", [](QWidget* dialog) {
            dialog->findChild<QCheckBox*>("wrapOn")->setChecked(false);
            dialog->findChild<QPushButton*>("okButton")->click();
        });
        action(window, "actionAutoWrap")->trigger();
        window.settings().length = true;
        window.resize(320, window.height());
        QTRY_VERIFY(corvane::ui::TextToolCommands::DisplayedLines(body(window)).size() > 2);
        const auto shown = corvane::ui::TextToolCommands::DisplayedLines(body(window));
        QStringList expected;
        for (const std::string& line : shown)
            expected << QString::fromStdString(line);
        QCOMPARE(sendTest(window, server), expected.join("\r\n") + "\r\n");
        window.settings().length = false;
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TextToolsTest)
#include "TextToolsTest.moc"
