// The database editor "DataBase Contents" as a user works in it from the main window's "Edit DataBase...",
// on real database files: Japanese names shown, records dragged into a group, filtered, sorted, selected
// in bulk, edited in the edit bar, added through the record form, cleaned of repeated names, searched and
// replaced, saved as a new file and found there again; a file opened with its progress window, or that
// opening cancelled; and closing without saving leaves the user's file as it was, byte for byte.
#include "WindowTestSupport.h"

#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "database/GroupList.h"
#include "database/RecordTable.h"
#include "database/RecordTableModel.h"
#include "database/d_EditDialog.h"
#include "database/d_OpenDatabaseProgress.h"
#include "db/DbError.h"
#include "db/FilterBuilder.h"
#include "db/TDbData.h"
#include "main/CCorvaneDlg.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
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

template <typename T> T* Child(QWidget* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

std::string Bytes(const fs::path& file) {
    std::stringstream bytes;
    bytes << std::ifstream(file, std::ios::binary).rdbuf();
    return bytes.str();
}

const std::vector<std::pair<std::string, std::string>> People = {
    {"taro@example.jp", "山田 太郎"}, {"hanako@example.jp", "佐藤 花子"}, {"ichiro@example.jp", "鈴木 一郎"},
    {"yuki@example.jp", "高橋 ゆき"}, {"ken@example.com", "Ken Smith"},
};

/// Types `text` into `widget` key by key, as a keyboard (or an input method's commit) gives characters.
void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// The row of the records list showing `text` in column `column`, -1 when none does.
int RowOf(const QAbstractItemModel& model, int column, const QString& text) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, column).data().toString() == text)
            return row;
    return -1;
}

} // namespace

class DatabaseEditorTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    [[nodiscard]] fs::path home() const { return m_home.path().toStdString(); }

    db::DbConfig dbConfig() const {
        db::DbConfig config;
        config.stateFolder = home() / "teststate";
        config.dbLogFile = home() / "db_log.txt";
        config.lockFolder = home() / "firebird-locks";
        fs::create_directories(config.stateFolder);
        return config;
    }

    /// A database file with the five people and the empty group "Tokyo".
    fs::path writeDatabase(const std::string& name) const {
        const fs::path file = home() / name;
        db::TDbData data(dbConfig());
        if (!data.DbCreate(data.DbMakeWorkingPath()) || !data.DbConnect())
            qFatal("no database");
        for (const auto& [address, person] : People)
            data.InsertRecord(db::RecordFields{address, person});
        data.AddGroup("Tokyo");
        data.DbSaveAs(file);
        data.DbDisconnect(true);
        return file;
    }

    /// Opens the editor from the main window, opens `file` in it and runs `drive` on it.
    void inEditor(CCorvaneDlg& window, const fs::path& file, std::function<void(ui::d_EditDialog*)> drive) {
        bool driven = false;
        WhenShown("d_EditDialog", [&](QWidget* dialog) {
            auto* editor = qobject_cast<ui::d_EditDialog*>(dialog);
            ui::FileDialog::setNextFileName(QString::fromStdString(file.string()));
            Child<QAction>(editor, "actionOpenDatabaseFile")->trigger();
            drive(editor);
            driven = true;
            if (editor->isVisible())
                QTest::mouseClick(Child<QPushButton>(editor, "closeButton"), Qt::LeftButton);
        });
        Child<QAction>(&window, "actionEditDatabase")->trigger();
        QVERIFY(driven);
    }

    /// Clicks the cell (row, column) of the records list.
    static void clickCell(ui::RecordTable* table, int row, int column,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        table->scrollTo(table->model()->index(row, column));
        const QRect cell = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    /// Drops the selected records on the group entry named `group` as the mouse does at the end of a drag.
    static void dropSelectionOn(ui::d_EditDialog* editor, const QString& group) {
        auto* table = Child<ui::RecordTable>(editor, "recordList");
        auto* groups = Child<ui::GroupList>(editor, "groupList");
        const QList<QListWidgetItem*> found = groups->findItems(group, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        const QPoint at = groups->visualItemRect(found.front()).center();
        std::unique_ptr<QMimeData> mime(table->model()->mimeData(table->selectionModel()->selectedIndexes()));
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(groups->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(groups->viewport(), &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(groups->viewport(), &drop);
        QVERIFY(drop.isAccepted());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        test::UseFoldersIn(m_home);
        MessageBox::setAnswerAllWithDefault(true);
    }
    void init() { (void)MessageBox::takeShownTexts(); } // each test sees only its own boxes

    void editsSavedAsANewFileAreAllThere() {
        const fs::path original = writeDatabase("people.klb");
        const fs::path saved = home() / "people-edited"; // the editor adds ".klb"
        const std::string before = Bytes(original);
        CCorvaneDlg window;
        window.show();
        window.newMail();
        inEditor(window, original, [&](ui::d_EditDialog* editor) {
            auto* table = Child<ui::RecordTable>(editor, "recordList");
            auto* groups = Child<ui::GroupList>(editor, "groupList");
            QAbstractItemModelTester tester(table->model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            QAbstractItemModel& model = *table->model();
            QCOMPARE(model.rowCount(), 5);
            QCOMPARE(model.columnCount(), 22);
            QCOMPARE(model.index(0, 3).data().toString(), QString("山田 太郎"));
            QCOMPARE(Child<QLabel>(editor, "statusText")->text(),
                     QString("Number of records currently displayed= 5"));
            QCOMPARE(groups->item(0)->text(), QString("All Records"));
            QCOMPARE(groups->item(1)->text(), QString("Tokyo"));
            QCOMPARE(groups->item(2)->text(), QString("Unsubscribed"));
            QCOMPARE(groups->item(3)->text(), QString("Bounced Emails"));

            // Taro and Ichiro dragged into Tokyo: the group is then chosen and shows them
            clickCell(table, 0, 2);
            clickCell(table, 2, 2, Qt::ControlModifier);
            dropSelectionOn(editor, "Tokyo");
            QCOMPARE(groups->currentItem()->text(), QString("Tokyo"));
            QCOMPARE(model.rowCount(), 2);
            QVERIFY(!Child<QAction>(editor, "actionAddRecord")->isEnabled());
            QVERIFY(RowOf(model, 3, "鈴木 一郎") >= 0);

            // back in All Records: a filter on the address, then off again
            groups->setCurrentRow(0);
            QVERIFY(Child<QAction>(editor, "actionAddRecord")->isEnabled());
            editor->applyFilter({db::BuildFilterCondition(db::FilterRule::Include, "ADDRESS", ".jp")});
            QCOMPARE(model.rowCount(), 4);
            QVERIFY(!Child<QAction>(editor, "actionFilteringOn")->isEnabled());
            Child<QAction>(editor, "actionFilteringOff")->trigger();
            QCOMPARE(model.rowCount(), 5);

            // sorted by the name column: a click on its header, a second click turns the order round
            auto* header = table->horizontalHeader();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
            QCOMPARE(model.index(0, 3).data().toString(), QString("Ken Smith"));
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
            QCOMPARE(model.index(0, 3).data().toString(), QString("高橋 ゆき"));

            // nobody selected for sending, then Hanako ticked in the list's check box
            Child<QAction>(editor, "actionSelectNone")->trigger();
            for (int row = 0; row < model.rowCount(); ++row)
                QCOMPARE(model.index(row, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            const int hanako = RowOf(model, 3, "佐藤 花子");
            model.setData(model.index(hanako, 1), Qt::Checked, Qt::CheckStateRole);
            Child<QAction>(editor, "actionDisplaySelected")->trigger();
            QCOMPARE(model.rowCount(), 1);
            QCOMPARE(model.index(0, 3).data().toString(), QString("佐藤 花子"));
            Child<QAction>(editor, "actionDisplayAll")->trigger();
            QCOMPARE(model.rowCount(), 5);

            // every record marked in the list; the question whether to delete them all for good warns, and
            // Escape there (No) keeps them
            Child<QAction>(editor, "actionSelectAllRecords")->trigger();
            QCOMPARE(table->selectedRowCount(), 5);
            QVERIFY(Child<QAction>(editor, "actionDeleteRecord")->isEnabled());
            MessageBox::setAnswerAllWithDefault(false);
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            WhenShown("messageBox", [&icon](QWidget* box) {
                icon = qobject_cast<QMessageBox*>(box)->icon();
                QTest::keyClick(box, Qt::Key_Escape);
            });
            Child<QAction>(editor, "actionDeleteRecord")->trigger();
            MessageBox::setAnswerAllWithDefault(true);
            QCOMPARE(icon, QMessageBox::Warning);
            QCOMPARE(model.rowCount(), 5);

            // Ken's name typed anew in the edit bar
            const int ken = RowOf(model, 3, "Ken Smith");
            clickCell(table, ken, 3);
            auto* editBar = Child<QLineEdit>(editor, "editBar");
            QCOMPARE(editBar->text(), QString("Ken Smith"));
            editBar->setFocus();
            editBar->selectAll();
            Type(editBar, "ケン");
            QCOMPARE(model.index(ken, 3).data().toString(), QString("ケン"));

            // Yuki's city through the record form, opened by a double click on her name
            const int yuki = RowOf(model, 3, "高橋 ゆき");
            bool formShown = false;
            WhenShown("AddR", [&formShown](QWidget* form) {
                formShown = true;
                Child<QLineEdit>(form, "field3")->setText("名古屋");
                test::Click(form, "doneButton");
            });
            clickCell(table, yuki, 3); // a double click follows a first click, as a mouse gives it
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                               table->visualRect(model.index(yuki, 3)).center());
            QVERIFY(formShown);
            QCOMPARE(model.index(yuki, 4).data().toString(), QString("名古屋"));

            ui::FileDialog::setNextFileName(QString::fromStdString(saved.string()));
            Child<QAction>(editor, "actionSaveDatabaseFile")->trigger();
        });
        QVERIFY(window.isWindowModified());
        QCOMPARE(window.session().databasePath(), fs::path(saved.string() + ".klb"));

        db::TDbData data(dbConfig());
        QVERIFY(data.OpenDatabaseFile(saved.string() + ".klb"));
        const int tokyo = data.GroupIdByName("Tokyo");
        data.SetCurrentGroup(tokyo);
        data.Refresh();
        QCOMPARE(data.View().count(), 2);
        data.SetCurrentGroup(-1);
        data.Refresh();
        std::map<std::string, db::Record> byAddress;
        for (int p = 0; p < data.View().count(); ++p)
            byAddress[data.View().row(p).fields[0]] = data.View().row(p);
        QCOMPARE(byAddress.size(), size_t(5));
        QCOMPARE(byAddress["ken@example.com"].fields[1], std::string("ケン"));
        QCOMPARE(byAddress["yuki@example.jp"].fields[2], std::string("名古屋"));
        data.DbDisconnect(true);
        QVERIFY(Bytes(original) == before); // saving to a new file leaves the one opened as it was
    }

    // Without a mouse: two records marked with Shift+Down, the list's menu opened with Shift+F10, and
    // "Add to Group" > "Tokyo" chosen with the arrow keys do what a drag onto the group does.
    void recordsGoIntoAGroupByKeyboard() {
        const fs::path file = writeDatabase("keyboard.klb");
        CCorvaneDlg window;
        window.show();
        window.newMail();
        inEditor(window, file, [&](ui::d_EditDialog* editor) {
            auto* table = Child<ui::RecordTable>(editor, "recordList");
            auto* groups = Child<ui::GroupList>(editor, "groupList");
            table->setFocus();
            table->setCurrentIndex(table->model()->index(0, 3));
            QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
            QCOMPARE(table->selectedRowCount(), 2);
            // keys for each menu as it opens: the list's menu, then its "Add to Group" submenu
            QStringList opened;
            int polls = 0;
            std::function<void(int)> drive = [&](int step) {
                QTimer::singleShot(20, editor, [&, step] {
                    QWidget* popup = QApplication::activePopupWidget();
                    if (!popup || (step == 1 && popup->objectName() != "addToGroupMenu"))
                        return ++polls < 200 ? drive(step) : void();
                    opened << popup->objectName();
                    if (step == 0) {
                        QTest::keyClick(popup, Qt::Key_Down); // "Add to Group"
                        QTest::keyClick(popup, Qt::Key_Right);
                        drive(1);
                    } else {
                        QTest::keyClick(popup, Qt::Key_Return); // its first entry
                    }
                });
            };
            drive(0);
            QTest::keyClick(table, Qt::Key_F10, Qt::ShiftModifier);
            QCOMPARE(opened, (QStringList{"recordMenu", "addToGroupMenu"}));
            QCOMPARE(groups->currentItem()->text(), QString("Tokyo"));
            QCOMPARE(table->model()->rowCount(), 2);
            QVERIFY(RowOf(*table->model(), 3, "山田 太郎") >= 0);
            QVERIFY(RowOf(*table->model(), 3, "佐藤 花子") >= 0);
        });
    }

    void groupCommandsRefuseTheFixedEntries() {
        const fs::path file = writeDatabase("groups.klb");
        CCorvaneDlg window;
        window.show();
        window.newMail();
        inEditor(window, file, [&](ui::d_EditDialog* editor) {
            auto* groups = Child<ui::GroupList>(editor, "groupList");
            QAction* addRecord = Child<QAction>(editor, "actionAddRecord");
            QAction* deleteGroup = Child<QAction>(editor, "actionDeleteGroup");
            (void)MessageBox::takeShownTexts();
            const struct {
                const char* entry;
                QString refusal;
            } fixed[] = {
                {"All Records", "The root group cannot be modified!"},
                {"Unsubscribed", "Cannot remove group item of 'Unsubscribe'"},
                {"Bounced Emails", "Cannot remove group item of 'Bounced Emails'"},
            };
            for (const auto& c : fixed) {
                groups->setCurrentItem(groups->findItems(c.entry, Qt::MatchExactly).front());
                QCOMPARE(addRecord->isEnabled(), QString(c.entry) == "All Records");
                deleteGroup->trigger();
                QTest::keyClick(groups, Qt::Key_Delete);
                QCOMPARE(MessageBox::takeShownTexts(), QStringList({c.refusal, c.refusal}));
            }
            QCOMPARE(groups->count(), 4);

            // "Add Group" through its dialog: a name in use is refused, a new one listed and chosen
            auto addGroup = [&](const QString& name) {
                WhenShown("d_AddGroup", [name](QWidget* dialog) {
                    Child<QLineEdit>(dialog, "groupName")->setText(name);
                    test::Click(dialog, "okButton");
                });
                Child<QAction>(editor, "actionAddGroup")->trigger();
            };
            addGroup("Tokyo");
            QCOMPARE(MessageBox::takeShownTexts(), QStringList{"Group already exists."});
            QCOMPARE(groups->count(), 4);
            addGroup("大阪");
            QCOMPARE(groups->currentItem()->text(), QString("大阪"));
            QCOMPARE(groups->item(2)->text(), QString("大阪")); // before the special entries

            // an emptied label is refused and the name stays
            groups->editItem(groups->currentItem());
            auto* label = groups->findChild<QLineEdit*>();
            QVERIFY(label);
            label->clear();
            QTest::keyClick(label, Qt::Key_Return);
            QStringList shown;
            QTRY_VERIFY((shown << MessageBox::takeShownTexts()).size() == 1); // the refusal comes queued
            QCOMPARE(shown, QStringList{"No group name has been set!"});
            QCOMPARE(groups->item(2)->text(), QString("大阪"));

            groups->setCurrentRow(2);
            MessageBox::setNextAnswer(QMessageBox::Yes);
            deleteGroup->trigger();
            QCOMPARE(groups->count(), 4);
            QCOMPARE(groups->currentItem()->text(), QString("Tokyo"));
            QCOMPARE(window.session().database().GroupIdByName("大阪"), -1);
        });
    }

    // Enter on the editor's close question keeps what was typed; Escape there keeps the editor open.
    void enterOnTheCloseQuestionKeepsTheRecordsTyped() {
        CCorvaneDlg window;
        window.show();
        window.newMail();
        bool driven = false;
        WhenShown("d_EditDialog", [&](QWidget* dialog) {
            auto* editor = qobject_cast<ui::d_EditDialog*>(dialog);
            WhenShown("AddR", [](QWidget* form) {
                Type(Child<QLineEdit>(form, "field1"), "kept@example.jp");
                test::Click(form, "doneButton");
            });
            Child<QAction>(editor, "actionAddRecord")->trigger();
            MessageBox::setAnswerAllWithDefault(false); // the real box, answered by keys
            const auto press = [](Qt::Key key) {
                test::WhenBoxUp([key](QMessageBox* box) { QTest::keyClick(box, key); });
            };
            press(Qt::Key_Escape);
            QTest::mouseClick(Child<QPushButton>(editor, "closeButton"), Qt::LeftButton);
            QVERIFY(editor->isVisible());
            press(Qt::Key_Return);
            QTest::mouseClick(Child<QPushButton>(editor, "closeButton"), Qt::LeftButton);
            MessageBox::setAnswerAllWithDefault(true);
            QVERIFY(!editor->isVisible());
            driven = true;
        });
        Child<QAction>(&window, "actionEditDatabase")->trigger();
        QVERIFY(driven);
        QCOMPARE(window.session().database().CountRecords(), std::int64_t{1});
        MessageBox::setNextAnswer(QMessageBox::No);
        QVERIFY(window.close());
    }

    // Added through the record form, filtered through its dialog, cleaned of a repeated name and of a
    // spelling through the menus' dialogs, saved: the new file holds exactly that.
    void cleaningThroughTheMenusReachesTheSavedFile() {
        const fs::path original = writeDatabase("members.klb");
        const fs::path saved = home() / "members-clean.klb";
        CCorvaneDlg window;
        window.show();
        window.newMail();
        inEditor(window, original, [&](ui::d_EditDialog* editor) {
            auto* table = Child<ui::RecordTable>(editor, "recordList");
            QAbstractItemModel& model = *table->model();

            // two people through the form: "Add Another" (the default button), then "Done"
            WhenShown("AddR", [](QWidget* form) {
                Type(Child<QLineEdit>(form, "field1"), "jiro@example.jp");
                Type(Child<QLineEdit>(form, "field2"), "山田 次郎");
                QTest::keyClick(Child<QLineEdit>(form, "field2"), Qt::Key_Return);
                Type(Child<QLineEdit>(form, "field1"), "hanako2@example.jp");
                Type(Child<QLineEdit>(form, "field2"), "佐藤 花子");
                test::Click(form, "doneButton");
            });
            Child<QAction>(editor, "actionAddRecord")->trigger();
            QCOMPARE(model.rowCount(), 7);

            // the names that contain 山田, through the filter dialog
            WhenShown("d_DataFiltering", [](QWidget* dialog) {
                QTest::keyClick(Child<QComboBox>(dialog, "item1"), Qt::Key_Down); // "Name"
                auto* text = Child<QComboBox>(dialog, "text1")->lineEdit();
                text->setFocus();
                text->selectAll();
                Type(text, "山田");
                test::Click(dialog, "includeRule");
                test::Click(dialog, "okButton");
            });
            Child<QAction>(editor, "actionFilteringOn")->trigger();
            QCOMPARE(model.rowCount(), 2);
            QCOMPARE(RowOf(model, 3, "鈴木 一郎"), -1);
            Child<QAction>(editor, "actionFilteringOff")->trigger();
            QCOMPARE(model.rowCount(), 7);

            // 佐藤 花子 twice: found from the name column, one of them deleted
            clickCell(table, 0, 3);
            WhenShown("d_FindDuplicates", [](QWidget* dialog) {
                auto* list = Child<QTableView>(dialog, "recordsList");
                QCOMPARE(list->model()->rowCount(), 2);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->model()->index(1, 1)).center());
                test::Click(dialog, "deleteButton");
                QCOMPARE(list->model()->rowCount(), 0);
                test::Click(dialog, "cancelButton");
            });
            Child<QAction>(editor, "actionFindDuplicates")->trigger();
            QCOMPARE(model.rowCount(), 6);

            // 山田 written 山本 everywhere through Search and Replace
            WhenShown("d_FindAndReplace", [](QWidget* dialog) {
                Type(Child<QLineEdit>(dialog, "findText"), "山田");
                Type(Child<QLineEdit>(dialog, "replaceText"), "山本");
                test::Click(dialog, "replaceAllButton");
                QCOMPARE(MessageBox::takeShownTexts(), QStringList{"All replacements were implemented."});
                test::Click(dialog, "doneButton");
            });
            Child<QAction>(editor, "actionSearchReplace")->trigger();
            QVERIFY(RowOf(model, 3, "山本 太郎") >= 0);

            ui::FileDialog::setNextFileName(QString::fromStdString(saved.string()));
            Child<QAction>(editor, "actionSaveDatabaseFile")->trigger();
        });

        db::TDbData data(dbConfig());
        QVERIFY(data.OpenDatabaseFile(saved));
        data.Refresh();
        std::multiset<std::string> names;
        for (int p = 0; p < data.View().count(); ++p)
            names.insert(data.View().row(p).fields[1]);
        QCOMPARE(names, (std::multiset<std::string>{"山本 太郎", "佐藤 花子", "鈴木 一郎", "高橋 ゆき",
                                                    "Ken Smith", "山本 次郎"}));
        data.DbDisconnect(true);
    }

    void closingWithoutSavingLeavesTheFileAsItWas() {
        const fs::path file = writeDatabase("untouched.klb");
        const std::string before = Bytes(file);
        CCorvaneDlg window;
        window.show();
        window.newMail();
        inEditor(window, file, [&](ui::d_EditDialog* editor) {
            auto* table = Child<ui::RecordTable>(editor, "recordList");
            clickCell(table, 0, 2);
            Child<QAction>(editor, "actionMoveToRight")->trigger(); // addresses and names exchanged
            QCOMPARE(table->model()->index(0, 2).data().toString(), QString("山田 太郎"));
            clickCell(table, 1, 3);
            auto* editBar = Child<QLineEdit>(editor, "editBar");
            editBar->setFocus();
            QTest::keyClicks(editBar, "x");
            MessageBox::setNextAnswer(QMessageBox::Yes);
            Child<QAction>(editor, "actionDeleteRecord")->trigger();
            QCOMPARE(table->model()->rowCount(), 4);
            MessageBox::setNextAnswer(QMessageBox::No); // the database's save question
        });
        QVERIFY(window.isWindowModified());
        QVERIFY(Bytes(file) == before);
        QCOMPARE(MessageBox::pendingAnswers(), 0);
    }

    // Opening a file shows its progress while the database open before stays usable; Cancel during the
    // check closes the window within moments and keeps that database; without Cancel the file opens.
    void openingShowsProgressAndCancelKeepsTheOpenDatabase() {
        const fs::path file = writeDatabase("large.klb");
        // The real checker, or a check that hangs while the file "slow" exists.
        const fs::path checker = home() / "checker.sh";
        std::ofstream(checker) << "#!/bin/sh\n[ -e '" << (home() / "slow").string()
                               << "' ] && exec sleep 60\nexec '" CORVANE_BIN_DIR "/corvane-dbcheck' \"$@\"\n";
        fs::permissions(checker, fs::perms::owner_all);
        db::DbConfig config = dbConfig();
        config.stateFolder = home() / "opening-state";
        config.check.checker = checker;
        db::TDbData data(config);
        QVERIFY(data.DbCreate(data.DbMakeWorkingPath()) && data.DbConnect());
        data.InsertRecord(db::RecordFields{"before@example.com", "Before"});
        const fs::path working = data.WorkingPath();

        std::ofstream(home() / "slow") << "";
        {
            ui::d_OpenDatabaseProgress progress(data, file);
            progress.open();
            auto* status = Child<QLabel>(&progress, "statusText");
            QTRY_COMPARE(status->text(), QString("Checking the database file..."));
            QVERIFY(data.AddressExists("before@example.com")); // not held by the check
            const auto cancelled = std::chrono::steady_clock::now();
            QTest::mouseClick(Child<QPushButton>(&progress, "cancelButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!progress.isVisible(), 3000);
            QVERIFY(std::chrono::steady_clock::now() - cancelled < std::chrono::seconds(2));
            QCOMPARE(progress.result(), int(QDialog::Rejected));
            QVERIFY(!progress.prepared());
            try {
                std::rethrow_exception(progress.failure());
            } catch (const db::DbError& e) {
                QCOMPARE(e.kind(), db::DbErrorKind::Stopped);
            }
        }
        QVERIFY(data.Ready());
        QCOMPARE(data.WorkingPath(), working);
        QVERIFY(data.AddressExists("before@example.com"));
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(config.stateFolder))
            if (entry.path().extension() == ".klb")
                copies.push_back(entry.path());
        QCOMPARE(copies, std::vector<fs::path>{working});

        fs::remove(home() / "slow");
        {
            ui::d_OpenDatabaseProgress progress(data, file);
            progress.open();
            QTRY_VERIFY_WITH_TIMEOUT(!progress.isVisible(), 30000);
            QCOMPARE(progress.result(), int(QDialog::Accepted));
            QVERIFY(progress.prepared());
            data.OpenPreparedDatabaseFile(*progress.prepared());
        }
        QCOMPARE(data.CountRecords(), std::int64_t(People.size()));
        QVERIFY(!data.AddressExists("before@example.com"));
        QVERIFY(!fs::exists(working));
    }
};

QTEST_MAIN(DatabaseEditorTest)
#include "DatabaseEditorTest.moc"
