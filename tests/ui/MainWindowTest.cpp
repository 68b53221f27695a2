// The main window opens with its title and closes.
#include "main/CCorvaneDlg.h"

#include <QtTest>

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensUntitledAndCloses() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QString("Untitled - Corvane"));
        QVERIFY(window.findChild<QWidget*>("htmlView") != nullptr);
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
