// The message-box and file-dialog wrappers: pre-answered boxes and choices, and the string table's filters
// as Qt reads them.
#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"

#include <QtTest>

using corvane::ui::FileDialog;
using corvane::ui::MessageBox;

class CommonDialogsTest : public QObject {
    Q_OBJECT
private slots:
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
        QCOMPARE(MessageBox::takeShownTexts(), (QStringList{"first", "Untitled"}));

        FileDialog::setNextFileNames({"/a", "/b"});
        FileDialog::setNextFileName(QString());
        QCOMPARE(FileDialog::getOpenFileNames(nullptr, "c", "All Files(*.*)|*.*||"),
                 (QStringList{"/a", "/b"}));
        QVERIFY(FileDialog::getSaveFileName(nullptr, "c", "All Files(*.*)|*.*||", "kly").isEmpty());
        QCOMPARE(FileDialog::pendingFileNames(), 0);
    }
};

QTEST_MAIN(CommonDialogsTest)
#include "CommonDialogsTest.moc"
