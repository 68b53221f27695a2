// The window program closes on SIGTERM, SIGINT and SIGHUP as on the user's close, with exit code 0.
#include "WindowTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class SignalCloseTest : public QObject {
    Q_OBJECT
private slots:
    void stopSignalClosesTheWindow_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void stopSignalClosesTheWindow() {
        QFETCH(int, signal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        program.setProcessEnvironment(corvane::test::ProgramEnvironment(home));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(CORVANE_WINDOW_PROGRAM, {});
        QVERIFY(program.waitForStarted());
        // The state folder is made once the application object exists: from then on a signal is the
        // window's close.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(home.filePath("state/Corvane")).exists(), 30000);
        QTest::qWait(200);
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY2(program.waitForFinished(10000), "the program did not end within 10 s");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_MAIN(SignalCloseTest)
#include "SignalCloseTest.moc"
