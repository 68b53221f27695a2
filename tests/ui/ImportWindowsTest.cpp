// The recipient list in and out through the main window's windows, as a user does it: a CSV with a header
// row, Japanese names and a quoted cell holding a line break, and an .xlsx workbook go into a new database
// through the import windows (the mapping rearranged on the way); the list goes out to a CSV that reads
// back the same; a file of addresses deletes their records; "Edit Field Name..." renames a field.
#include "WindowTestSupport.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "database/RecordTableModel.h"
#include "database/d_EditDialog.h"
#include "db/TDbData.h"
#include "db/import/ImportTable.h"
#include "main/CCorvaneDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using corvane::test::Click;
using corvane::test::WhenShown;
using corvane::ui::FileDialog;
using corvane::ui::MessageBox;

class ImportWindowsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    QString writeFile(const QString& name, const QByteArray& bytes) {
        return corvane::test::WriteFile(m_home, name, bytes);
    }
    template <typename T> static T* child(QWidget* window, const char* name) {
        T* found = window->findChild<T*>(name);
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    static void trigger(QWidget& window, const char* action) { child<QAction>(&window, action)->trigger(); }
    /// Every record of the window's database: its 20 fields.
    static std::vector<std::vector<std::string>> records(CCorvaneDlg& window) {
        std::vector<std::vector<std::string>> rows;
        auto& data = window.session().database();
        for (int id = 1; id <= static_cast<int>(data.CountRecords()); ++id)
            if (const auto record = data.LoadRecord(id))
                rows.emplace_back(record->fields.begin(), record->fields.end());
        return rows;
    }
    /// Answers "Select Data to Import" with every column and the preview with OK, the editor not opened
    /// afterwards; `afterPreview` runs once the preview is answered.
    static void takeEveryColumn(std::function<void()> afterPreview = {}) {
        WhenShown("d_DatabaseImport", [](QWidget* dialog) {
            Click(dialog, "selectAllButton");
            Click(dialog, "okButton");
        });
        WhenShown("d_DataBaseImportContents", [afterPreview](QWidget* dialog) {
            child<QCheckBox>(dialog, "openAfterImport")->setChecked(false);
            Click(dialog, "okButton");
            if (afterPreview)
                afterPreview();
        });
    }
    static std::string caption(CCorvaneDlg& window, int field) {
        return window.session().database().Captions()[static_cast<size_t>(field - 1)];
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        corvane::test::UseFoldersIn(m_home);
        MessageBox::setAnswerAllWithDefault(true);
    }

    void aCsvAndAWorkbookComeInAsMappedAndTheListGoesOutAndBack() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.newMail();
        const QString csv =
            writeFile("people.csv", "Mail Address,氏名,Note\r\n"
                                    "yamada@example.jp,山田 太郎,\"first line\nsecond line\"\r\n"
                                    "\r\n"
                                    "doe@example.com,\"Doe, Jane\",plain\r\n");
        // The columns: all ticked, the first row names them.
        WhenShown("d_DatabaseImport", [](QWidget* dialog) {
            auto* list = child<QListWidget>(dialog, "columnList");
            QCOMPARE(list->count(), 3);
            QCOMPARE(list->item(1)->text(), QString("氏名"));
            Click(dialog, "selectAllButton");
            Click(dialog, "firstRowIsHeader");
            Click(dialog, "okButton");
        });
        // The preview: the name column moves right past the note, and the editor opens afterwards.
        WhenShown("d_DataBaseImportContents", [](QWidget* dialog) {
            auto* table = child<QTableWidget>(dialog, "importPreview");
            QCOMPARE(table->rowCount(), 2);
            QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("氏名"));
            QCOMPARE(table->item(0, 2)->text(), QString("first line\nsecond line"));
            table->setCurrentCell(0, 1);
            Click(dialog, "moveRightButton");
            QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Note"));
            QCOMPARE(table->horizontalHeaderItem(2)->text(), QString("氏名"));
            child<QCheckBox>(dialog, "openAfterImport")->setChecked(true);
            Click(dialog, "okButton");
        });
        int editorRows = -1;
        WhenShown("d_EditDialog", [&](QWidget* dialog) {
            editorRows = static_cast<corvane::ui::d_EditDialog*>(dialog)->records().rowCount();
            QTest::mouseClick(child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        });
        FileDialog::setNextFileName(csv);
        trigger(window, "actionImportDatabase");
        QCOMPARE(editorRows, 2);
        auto rows = records(window);
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0][0], std::string("yamada@example.jp"));
        QCOMPARE(rows[0][1], std::string("first line\nsecond line"));
        QCOMPARE(rows[0][2], std::string("山田 太郎"));
        QCOMPARE(rows[1][2], std::string("Doe, Jane"));
        QCOMPARE(caption(window, 2), std::string("Note"));
        QCOMPARE(caption(window, 3), std::string("氏名"));
        QVERIFY(window.windowTitle().contains('*'));

        // A workbook: the second worksheet is chosen, its two columns land in fields 1 and 2.
        const QString book = m_home.filePath("book.xlsx");
        const QString script =
            writeFile("make.py", "import openpyxl, sys\n"
                                 "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Old'\n"
                                 "ws.append(['x@x.jp', 'X'])\n"
                                 "ws2 = wb.create_sheet('New'); ws2.append(['kato@example.jp', 12])\n"
                                 "wb.save(sys.argv[1])\n");
        QCOMPARE(QProcess::execute("/usr/bin/python3", {script, book}), 0);
        WhenShown("d_SelectWorksheet", [](QWidget* dialog) {
            auto* sheets = child<QComboBox>(dialog, "worksheetList");
            QCOMPARE(sheets->currentText(), QString("Old")); // the active one
            sheets->setCurrentIndex(1);
            Click(dialog, "okButton");
        });
        takeEveryColumn();
        FileDialog::setNextFileName(book);
        trigger(window, "actionImportDatabase");
        rows = records(window);
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows[2][0], std::string("kato@example.jp"));
        QCOMPARE(rows[2][1], std::string("12"));
        QCOMPARE(window.session().settings().openDatabaseAfterImport, 0);

        // Out to a .dat name: a comma-separated .csv file that the import reads back the same.
        FileDialog::setNextFileName(m_home.filePath("out.dat"));
        trigger(window, "actionExportDatabase");
        const auto back = corvane::db::ReadDelimitedFile(m_home.filePath("out.csv").toStdString(),
                                                         corvane::db::Delimiter::Comma, 1252);
        QCOMPARE(back.size(), size_t(4)); // the captions, then the three records
        QCOMPARE(back[0][2], std::string("氏名"));
        QCOMPARE(back[1][1], std::string("first line\nsecond line"));
        QCOMPARE(back[2][2], std::string("Doe, Jane"));
        QCOMPARE(back[3][0], std::string("kato@example.jp"));
    }

    void cancelOrEscapeOnTheWayAddsNothing() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.newMail();
        QByteArray rows;
        for (int i = 0; i < 300000; ++i)
            rows += "user" + QByteArray::number(i) + "@example.jp\tName " + QByteArray::number(i) + "\n";
        const QString list = writeFile("large.txt", rows);

        // Escape on "Data Format" ends the command: nothing is read, no further window opens.
        WhenShown("d_SelectDelimitForm", [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        FileDialog::setNextFileName(list);
        trigger(window, "actionImportDatabase");
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // Cancel while the rows go in: none of them is added, and nothing claims otherwise.
        WhenShown("d_SelectDelimitForm", [](QWidget* dialog) {
            Click(dialog, "tabButton");
            Click(dialog, "okButton");
        });
        takeEveryColumn([] {
            WhenShown("d_ImportProgress",
                      [](QWidget* progress) { QTest::keyClick(progress, Qt::Key_Escape); });
        });
        (void)MessageBox::takeShownTexts();
        FileDialog::setNextFileName(list);
        trigger(window, "actionImportDatabase");
        QCOMPARE(window.session().database().CountRecords(), std::int64_t(0));
        QCOMPARE(MessageBox::takeShownTexts(), QStringList());
        QVERIFY(!window.windowTitle().contains('*'));
    }

    void aFileOfAddressesDeletesTheirRecordsAndAFieldIsRenamed() {
        CCorvaneDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.newMail();
        auto& data = window.session().database();
        for (const char* address : {"a@example.jp", "b@example.jp", "c@example.jp"})
            data.InsertRecord(corvane::db::RecordFields{address, "Someone"});
        const QString list = writeFile("gone.txt", "Remove\tWhy\nb@example.jp\tmoved\nc@example.jp\tasked\n");

        WhenShown("d_SelectField", [](QWidget* dialog) {
            child<QComboBox>(dialog, "fieldList")->setCurrentIndex(0); // "Mail Address"
            Click(dialog, "okButton");
        });
        WhenShown("d_SelectDelimitForm", [](QWidget* dialog) {
            Click(dialog, "tabButton");
            Click(dialog, "okButton");
        });
        WhenShown("d_DatabaseCompare", [](QWidget* dialog) {
            auto* list = child<QListWidget>(dialog, "columnList");
            QCOMPARE(list->count(), 2);
            list->setCurrentRow(0);
            Click(dialog, "okButton");
        });
        int shownRows = -1;
        WhenShown("d_EditDialog", [&](QWidget* dialog) {
            // The deletion ran as the editor opened, and its message was answered.
            QStringList shown;
            QTRY_VERIFY2((shown += MessageBox::takeShownTexts()).contains("Duplicate data deleted."),
                         qPrintable(shown.join(" | ")));
            shownRows = static_cast<corvane::ui::d_EditDialog*>(dialog)->records().rowCount();
            QTest::mouseClick(child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        });
        FileDialog::setNextFileName(list);
        trigger(window, "actionDeleteDataUsingFile");
        QCOMPARE(shownRows, 1);
        QCOMPARE(records(window).size(), size_t(1));
        QCOMPARE(records(window)[0][0], std::string("a@example.jp"));

        WhenShown("d_EditFieldNames", [](QWidget* dialog) {
            auto* box = child<QLineEdit>(dialog, "caption2");
            box->selectAll();
            QTest::keyClicks(box, "Full name");
            Click(dialog, "okButton");
        });
        trigger(window, "actionEditFieldName");
        QCOMPARE(caption(window, 2), std::string("Full name"));
        QVERIFY(window.windowTitle().contains('*'));
    }
};

QTEST_MAIN(ImportWindowsTest)
#include "ImportWindowsTest.moc"
