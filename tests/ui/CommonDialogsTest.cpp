// The message-box and file-dialog wrappers: pre-answered boxes and choices, and the string table's filters
// as Qt reads them.
#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"

#include "WindowTestSupport.h"

#include <QKeyEvent>
#include <QtTest>

#include <functional>

using corvane::ui::FileDialog;
using corvane::ui::MessageBox;

namespace {

/// Leaves the next message box, by Escape or by its close box.
void LeaveNextBox(bool byEscape) {
    // The handler is registered before the box it answers exists; the captured flag picks Escape
    // or a plain close(), which reaches the box as a window manager's close box would.
    corvane::test::WhenBoxUp([byEscape](QMessageBox* box) {
        if (byEscape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close(); // what the window manager's close box does
    });
}

} // namespace

class CommonDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the buttons shown, the default and the answer expected when the box is left
    // without a choice. With Yes and No and Yes as default, leaving gives No, never the default
    // Yes; with Ok alone, Ok is the only answer left.
    void escapeAndTheCloseBoxNeverChooseTheActingAnswer_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("expected");
        using B = QMessageBox;
        QTest::newRow("yes/no/cancel, yes default")
            << int(B::Yes | B::No | B::Cancel) << int(B::Yes) << int(B::Cancel);
        QTest::newRow("yes/no, yes default") << int(B::Yes | B::No) << int(B::Yes) << int(B::No);
        QTest::newRow("ok/cancel, ok default") << int(B::Ok | B::Cancel) << int(B::Ok) << int(B::Cancel);
        QTest::newRow("ok/view log, view log default") << int(B::Ok | B::Open) << int(B::Open) << int(B::Ok);
        QTest::newRow("ok only") << int(B::Ok) << int(B::Ok) << int(B::Ok);
    }
    // Each row is checked three ways: the waiting ask(), askLater() with its callback, and a
    // pre-set Escape answer that takes no box at all.
    void escapeAndTheCloseBoxNeverChooseTheActingAnswer() {
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, expected);
        const auto shown = QMessageBox::StandardButtons(buttons);
        const auto preferred = QMessageBox::StandardButton(defaultButton);
        QWidget parent;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        for (const bool byEscape : {true, false}) {
            // Registered anew before each call, because each handler answers just one box.
            LeaveNextBox(byEscape);
            QCOMPARE(int(MessageBox::ask(&parent, "c", "t", shown, preferred)), expected);
            // The same on a box that does not wait, and on a box a test leaves by Escape.
            LeaveNextBox(byEscape);
            // Starts at -1, which no StandardButton equals, so QTRY_COMPARE keeps waiting until
            // the callback has run.
            int later = -1;
            MessageBox::askLater(&parent, "c", "t", shown, preferred, QMessageBox::Question,
                                 [&later](QMessageBox::StandardButton answer) { later = answer; });
            QTRY_COMPARE(later, expected);
        }
        MessageBox::setNextAnswer(QMessageBox::Escape);
        QCOMPARE(int(MessageBox::ask(&parent, "c", "t", shown, preferred)), expected);
    }

    void enterChoosesTheDefaultButton() {
        QWidget parent;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Return on the box chooses Yes, the default button given, not the first or the last one.
        corvane::test::WhenBoxUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        QCOMPARE(MessageBox::ask(&parent, "c", "t", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::Yes),
                 QMessageBox::Yes);
    }

    // Table filters are "description|patterns" pairs ended by "||"; in the Qt form, "*.*" becomes
    // "*" and pairs are joined by ";;". In the two-pattern row, "*.xls;*.xlsx" comes out as "*.xls
    // *.xlsx".
    void filtersOfTheStringTable_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("qt");
        QTest::newRow("project") << "Corvane File(*.kly)|*.kly|All Files(*.*)|*.*||"
                                 << "Corvane File (*.kly);;All Files (*)";
        QTest::newRow("blank before paren") << "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"
                                            << "Text Files (*.txt);;All Files (*)";
        QTest::newRow("two patterns") << "Excel File (*.xls;*.xlsx)|*.xls; *.xlsx||"
                                      << "Excel File (*.xls *.xlsx)";
    }
    void filtersOfTheStringTable() {
        QFETCH(QString, table);
        QFETCH(QString, qt);
        QCOMPARE(FileDialog::qtFilter(table.toStdString()), qt);
    }

    // Pre-set answers are used first in, first out: the first ask() takes Cancel and askYesNo()
    // takes Yes.
    void answersAreTakenInOrderAndTextsRecorded() {
        (void)MessageBox::takeShownTexts();
        MessageBox::setNextAnswer(QMessageBox::Cancel);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        QCOMPARE(
            MessageBox::ask(nullptr, "c", "first", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
            QMessageBox::Cancel);
        QVERIFY(
            MessageBox::askYesNo(nullptr, corvane::app::text::ProgramName, corvane::app::text::UntitledMail));
        QCOMPARE(MessageBox::pendingAnswers(), 0);
        // Recorded texts are the resolved strings, so the UntitledMail id appears as "Untitled".
        // The earlier take clears texts left by other tests.
        QCOMPARE(MessageBox::takeShownTexts(), (QStringList{"first", "Untitled"}));

        // An empty next name makes the save dialog return empty, as a cancelled dialog does, and
        // both queued entries are consumed.
        FileDialog::setNextFileNames({"/a", "/b"});
        FileDialog::setNextFileName(QString());
        QCOMPARE(FileDialog::getOpenFileNames(nullptr, "c", "All Files(*.*)|*.*||"),
                 (QStringList{"/a", "/b"}));
        QVERIFY(FileDialog::getSaveFileName(nullptr, "c", "All Files(*.*)|*.*||", "kly").isEmpty());
        QCOMPARE(FileDialog::pendingFileNames(), 0);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CommonDialogsTest)
#include "CommonDialogsTest.moc"
