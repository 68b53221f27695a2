// The main window's size and position across starts, on a laptop screen at 150 %: what is saved comes
// back exactly, and a placement that does not fit the screen any more is brought inside it.
#include "WindowTestSupport.h"

#include "app/Folders.h"
#include "common/MessageBox.h"
#include "main/CCorvaneDlg.h"
#include "settings/CIniFile.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

namespace {

/// The main window's placement as the settings file keeps it.
std::string storedPlacement() {
    corvane::settings::CIniFile ini(corvane::app::folders().settingsFile());
    ini.Load();
    return ini.GetText("WINDOW", "MainForm", "");
}

void storePlacement(const char* value) {
    std::ofstream(corvane::app::folders().settingsFile())
        << "[SETUP]\r\nStartShortcut=0\r\n[WINDOW]\r\nMainForm=" << value << "\r\n";
}

QString text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class MainWindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        corvane::test::UseFoldersIn(m_home);
        corvane::app::setFolders(corvane::app::resolveFolders(corvane::app::currentExecutablePath()));
        corvane::ui::MessageBox::setAnswerAllWithDefault(true);
        QCOMPARE(QApplication::primaryScreen()->devicePixelRatio(), 1.5);
    }

    void savedPlacementComesBackExactly() {
        // Inside the 911 x 512 of the screen and above the window's least height (about 506).
        const char* saved = "50,3,760,508,1";
        storePlacement(saved);
        for (int round = 1; round <= 3; ++round) {
            CCorvaneDlg window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_COMPARE(window.frameGeometry(), QRect(50, 3, 760, 508));
            QVERIFY2(window.frameGeometry() != window.geometry(), "no window border: nothing tested");
            QVERIFY(window.close());
            QCOMPARE(storedPlacement(), std::string(saved));
        }
    }

    void placementThatDoesNotFitLandsInsideTheScreen_data() {
        QTest::addColumn<QString>("saved");
        QTest::newRow("nothing saved: the default is higher than the screen") << "";
        QTest::newRow("larger than the screen") << "-40,-30,2400,1600,1";
        QTest::newRow("saved on a larger screen, low and right") << "600,300,800,600,1";
        QTest::newRow("partly off to the left") << "-500,100,700,450,1";
    }
    void placementThatDoesNotFitLandsInsideTheScreen() {
        QFETCH(QString, saved);
        storePlacement(qPrintable(saved));
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = window.screen()->availableGeometry();
        QTRY_VERIFY2(screen.contains(window.frameGeometry()),
                     qPrintable(text(window.frameGeometry()) + " outside " + text(screen)));
        auto* send = window.findChild<QPushButton*>("sendButton");
        QVERIFY(send);
        const QRect sendOnScreen(send->mapToGlobal(QPoint(0, 0)), send->size());
        QVERIFY2(screen.contains(sendOnScreen), qPrintable(text(sendOnScreen)));
        QVERIFY(window.close());
    }

private:
    QTemporaryDir m_home;
};

int main(int argc, char** argv) {
    // A 1366 x 768 laptop screen at a scale factor of 1.5: 910 x 512 to lay windows out in, less than the
    // 800 x 600 of the default placement.
    QTemporaryDir config;
    const QString configFile = config.filePath("screen.json");
    std::ofstream(configFile.toStdString())
        << R"({"windowFrameMargins": true, "screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366,)"
        << R"( "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + configFile).toUtf8());
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication application(argc, argv);
    MainWindowPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowPlacementTest.moc"
