// The database editor's grid printout as a user makes it from the main window: "Print...", the columns
// accepted, the preview paged and zoomed, then printed to a PDF file through the desktop's print dialog;
// the file has the pages the layout counted and the last record on its last page.
#include "WindowTestSupport.h"

#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "database/RecordTable.h"
#include "database/d_EditDialog.h"
#include "db/TDbData.h"
#include "main/CCorvaneDlg.h"
#include "print/CPrintDBGridPVw.h"
#include "print/GridPrintCommands.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using test::WhenShown;

constexpr int RecordCount = 300;
const QString LastName = "Zebulon";

template <typename T> T* Child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

/// The text of a PDF file, pages ended by form feeds, as pdftotext reads it.
QString PdfText(const QString& file) {
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", file, "-"});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        qFatal("pdftotext failed: %s", pdftotext.readAllStandardError().constData());
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

/// Accepts the desktop's print dialog as it comes up, with the printer as set (a PDF file).
void AcceptPrintDialog() {
    QTimer::singleShot(10, [] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return AcceptPrintDialog();
        dialog->accept();
    });
}

} // namespace

class GridPrintTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    [[nodiscard]] fs::path home() const { return m_home.path().toStdString(); }

    /// A database file of RecordCount people; the last one is LastName.
    fs::path writeDatabase() const {
        db::DbConfig config;
        config.stateFolder = home() / "teststate";
        config.dbLogFile = home() / "db_log.txt";
        config.lockFolder = home() / "firebird-locks";
        fs::create_directories(config.stateFolder);
        const fs::path file = home() / "people.klb";
        db::TDbData data(config);
        if (!data.DbCreate(data.DbMakeWorkingPath()) || !data.DbConnect())
            qFatal("no database");
        for (int i = 1; i < RecordCount; ++i)
            data.InsertRecord(db::RecordFields{"person" + std::to_string(i) + "@example.com",
                                               "Person " + std::to_string(i)});
        data.InsertRecord(db::RecordFields{"last@example.com", LastName.toStdString()});
        data.DbSaveAs(file);
        data.DbDisconnect(true);
        return file;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        test::UseFoldersIn(m_home);
        ui::MessageBox::setAnswerAllWithDefault(true);
    }

    void printsTheListToAPdfFileThroughThePreview() {
        const fs::path file = writeDatabase();
        const QString pdf = m_home.filePath("list.pdf");
        CCorvaneDlg window;
        window.show();
        window.newMail();
        bool driven = false;
        WhenShown("d_EditDialog", [&](QWidget* dialog) {
            auto* editor = qobject_cast<ui::d_EditDialog*>(dialog);
            ui::FileDialog::setNextFileName(QString::fromStdString(file.string()));
            Child<QAction>(editor, "actionOpenDatabaseFile")->trigger();
            auto* table = Child<ui::RecordTable>(editor, "recordList");
            QCOMPARE(table->model()->rowCount(), RecordCount);

            // the page settings start with their defaults; Cancel keeps them
            WhenShown("d_PrinterSetup", [](QWidget* setup) {
                QCOMPARE(Child<QSpinBox>(setup, "topMargin")->value(), 1);
                QVERIFY(test::AccessibilityProblems(setup).isEmpty());
                Child<QSpinBox>(setup, "topMargin")->setValue(5);
                QTest::keyClick(setup, Qt::Key_Escape);
            });
            Child<QAction>(editor, "actionPageSetting")->trigger();
            QCOMPARE(editor->printing().settings(), db::GridPrintSettings{});

            // "Print...": every column ticked, accepted as it is
            WhenShown("d_DBPrintSelectForm", [](QWidget* choice) {
                auto* list = Child<QListWidget>(choice, "columnList");
                QCOMPARE(list->count(), 22);
                for (int row = 0; row < list->count(); ++row)
                    QCOMPARE(list->item(row)->checkState(), Qt::Checked);
                QTest::keyClick(choice, Qt::Key_Return);
            });
            Child<QAction>(editor, "actionPrint")->trigger();
            ui::CPrintDBGridPVw* preview = editor->printing().preview();
            QVERIFY(preview);
            QCOMPARE(preview->windowTitle(), QString("Preview - Tabular information"));
            QCOMPARE(Child<QComboBox>(preview, "zoomBox")->currentText(), QString("Whole Page"));
            QCOMPARE(Child<QComboBox>(preview, "zoomBox")->count(), 10);
            QTRY_VERIFY(preview->layoutFinished());
            const int pages = preview->layout().pageCount();
            QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
            QCOMPARE(preview->layout().columnPageCount(), 1); // the width fits on one page

            // a second "Print..." only brings the preview to the front
            Child<QAction>(editor, "actionPrint")->trigger();
            QCOMPARE(editor->printing().preview(), preview);
            QCOMPARE(editor->findChildren<ui::CPrintDBGridPVw*>().size(), 1);

            // paged with the keyboard, zoomed
            QVERIFY(!Child<QAction>(preview, "actionPreviousPage")->isEnabled());
            Child<QAction>(preview, "actionNextPage")->trigger();
            QCOMPARE(preview->currentPage(), 1);
            Child<QComboBox>(preview, "zoomBox")->setCurrentText("100%");
            QVERIFY(test::AccessibilityProblems(preview).isEmpty());

            // printed to a PDF file as the print dialog offers it
            QPrinter& printer = editor->printing().printer();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QSignalSpy printed(preview, &ui::CPrintDBGridPVw::printed);
            AcceptPrintDialog();
            Child<QAction>(preview, "actionPreviewPrint")->trigger();
            QVERIFY(printed.wait(60000) || printed.count() == 1);
            QVERIFY(preview->layoutFinished());
            const QString text = PdfText(pdf);
            const QStringList pageTexts = text.split(QChar('\f'), Qt::SkipEmptyParts);
            QCOMPARE(pageTexts.size(), preview->layout().pageCount());
            QVERIFY2(pageTexts.last().contains(LastName), qPrintable(pageTexts.last().right(400)));
            QVERIFY(!pageTexts.first().contains(LastName));
            QVERIFY2(pageTexts.first().contains("Person"), qPrintable(pageTexts.first().left(600)));
            QVERIFY(pageTexts.first().contains("ADDRESS") || pageTexts.first().contains("Address"));

            Child<QAction>(preview, "actionClosePreview")->trigger();
            QTRY_VERIFY(!editor->printing().preview());
            driven = true;
            QTest::mouseClick(Child<QPushButton>(editor, "closeButton"), Qt::LeftButton);
        });
        Child<QAction>(&window, "actionEditDatabase")->trigger();
        QVERIFY(driven);
    }
};

QTEST_MAIN(GridPrintTest)
#include "GridPrintTest.moc"
