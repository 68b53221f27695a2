// The dialogs of the database editor driven as a user drives them (typing, clicking, boxes answered in
// advance) over a real recipient database: records added and edited through the record form, the names
// "Add Group" refuses, a filter, renamed field names, duplicates, automatic grouping with Cancel, find and
// replace, and the address check. Results are checked where they land: in the database.
#include "WindowTestSupport.h"

#include "common/MessageBox.h"
#include "common/UiText.h"
#include "database/AddR.h"
#include "database/AddressCheckCommand.h"
#include "database/CleanupCommands.h"
#include "database/d_AddGroup.h"
#include "database/d_AutoGroup.h"
#include "database/d_DataFiltering.h"
#include "database/d_EditFieldNames.h"
#include "database/d_FindAndReplace.h"
#include "database/d_FindDuplicates.h"
#include "db/TDbData.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

using namespace corvane;
using corvane::test::Click;
using corvane::test::WhenShown;
using corvane::ui::MessageBox;
using corvane::ui::ToQ;
namespace fs = std::filesystem;

namespace {

// Looks a control up by object name among all descendants and aborts the whole run with qFatal
// when none of type T has that name, so a renamed control or a wrong type stops the tests at once.
template <typename T> T* Child(QWidget* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

/// Types `text` into `widget` one character at a time, as a keyboard (or an input method) does; unlike
/// QTest::keyClicks it keeps characters outside Latin-1.
void Type(QWidget* widget, const QString& text) {
    // Each character goes out as a press and release with Qt::Key_unknown and the character as the
    // event text, so the widget inserts the text itself rather than mapping a key code.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// Empties a box and types `text` into it.
void Retype(QLineEdit* box, const QString& text) {
    // Selecting all and pressing Delete clears the box through key events, as a user would, so the
    // box reacts as it does to editing; afterwards it holds exactly `text`.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    Type(box, text);
}

/// The texts of field `field` (1-based) of the records the view shows, in view order.
QStringList Column(db::TDbData& data, int field) {
    // Refreshes first so the view shows what a dialog has just written. `field` is 1-based and
    // must name an existing field, e.g. Column(data, 2) reads fields[1], the names in these tests.
    data.Refresh();
    QStringList values;
    for (int p = 0; p < data.View().count(); ++p)
        values << QString::fromStdString(data.View().row(p).fields[static_cast<size_t>(field - 1)]);
    return values;
}

// The first field is at editor column 2, so field n is at editor column n + 1; NameColumn 3 is the
// second field, the name.
constexpr int AddressColumn = 2; // editor columns: 0 sent, 1 selected, 2.. the fields
constexpr int NameColumn = 3;
// CityField is a 1-based field number (the third field, the city), not an editor column; the
// auto-group setting stores it 0-based as CityField - 1.
constexpr int CityField = 3;

} // namespace

class DatabaseFormsTest : public QObject {
    Q_OBJECT
private:
    // Holds the state, log and lock folders of every database made here, plus the folders
    // test::UseFoldersIn points the program at.
    QTemporaryDir m_home;
    // Owns the database in use; each test that calls freshDatabase replaces it, so a test never
    // sees another's records.
    std::unique_ptr<db::TDbData> m_data;

    /// A new empty database (the previous one goes), the root view shown.
    db::TDbData& freshDatabase() {
        // The old database is destroyed before the new one is built, so two connections to the
        // same folders never overlap.
        m_data.reset();
        db::DbConfig config;
        config.stateFolder = fs::path(m_home.path().toStdString()) / "state";
        config.dbLogFile = fs::path(m_home.path().toStdString()) / "db_log.txt";
        config.lockFolder = fs::path(m_home.path().toStdString()) / "firebird-locks";
        fs::create_directories(config.stateFolder);
        m_data = std::make_unique<db::TDbData>(config);
        // Create must succeed before Connect is tried; either failure ends the whole run, since no
        // test can go on without a database.
        if (!m_data->DbCreate(m_data->DbMakeWorkingPath()) || !m_data->DbConnect())
            qFatal("no database");
        // Refreshes so View() reflects the new, empty database before a test reads it.
        m_data->Refresh();
        return *m_data;
    }

    /// Records of (address, name, city), shown in the root view.
    db::TDbData& databaseWith(std::initializer_list<std::array<const char*, 3>> records) {
        // Each call starts from a new database; the three strings fill fields 1, 2 and 3 in that
        // order.
        db::TDbData& data = freshDatabase();
        for (const auto& r : records)
            data.InsertRecord(db::RecordFields{r[0], r[1], r[2]});
        // Refreshes so the tests can compare columns against the records in the order they were
        // inserted.
        data.Refresh();
        return data;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        test::UseFoldersIn(m_home);
        // Message boxes raised by the dialogs then answer on their own instead of waiting; their
        // texts are collected and read back with takeShownTexts.
        MessageBox::setAnswerAllWithDefault(true);
    }
    void cleanup() {
        // Every answer queued with setNextAnswer must have been used by a box during the test;
        // leftover shown texts are dropped so the next test starts empty.
        QCOMPARE(MessageBox::pendingAnswers(), 0);
        (void)MessageBox::takeShownTexts();
    }
    // Closes the database while the temporary folder still exists.
    void cleanupTestCase() { m_data.reset(); }

    // Drives one record form twice: first in add mode, where Add Another saves and clears, then in
    // edit mode, where the same button becomes Next Record.
    void recordFormAddsAnotherThenEditsWithNextRecord() {
        db::TDbData& data = freshDatabase();
        // The group is made before any record so that the automatic grouping by CityField during
        // AddRecords can place the Tokyo record in it.
        const int tokyo = data.AddGroup("東京");
        // The callback drives the form once it is shown; the modal call below returns only after
        // the callback has closed the form.
        WhenShown("AddR", [](QWidget* form) {
            QCOMPARE(form->windowTitle(), QString("Add Data"));
            auto* another = Child<QPushButton>(form, "anotherButton");
            QCOMPARE(another->text(), QString("Add Another"));
            Type(Child<QLineEdit>(form, "field1"), "taro@example.jp");
            Type(Child<QLineEdit>(form, "field2"), "山田 太郎");
            Type(Child<QLineEdit>(form, "field3"), "東京");
            // Return triggers Add Another: the first record is saved, the boxes empty and focus
            // goes back to field1, as the next two checks show.
            QTest::keyClick(Child<QLineEdit>(form, "field3"), Qt::Key_Return); // the default button
            QVERIFY(Child<QLineEdit>(form, "field1")->text().isEmpty());
            QCOMPARE(form->focusWidget(), Child<QLineEdit>(form, "field1"));
            Type(Child<QLineEdit>(form, "field1"), "hanako@example.jp");
            Type(Child<QLineEdit>(form, "field2"), "佐藤 花子");
            QLineEdit* tooLong = Child<QLineEdit>(form, "field4");
            // 101 characters, more than this field accepts, so Done must refuse to save the second
            // record.
            Type(tooLong, QString(101, QChar(u'長')));
            Click(form, "doneButton");
            QVERIFY(form->isVisible()); // refused: nothing written, the long field chosen
            QCOMPARE(MessageBox::takeShownTexts(),
                     QStringList{"The length of the field text exceeds the set field length!"});
            QCOMPARE(form->focusWidget(), tooLong);
            // The long text is selected, so the next typing replaces it and field4 ends up holding
            // only the new text.
            QCOMPARE(tooLong->selectedText(), tooLong->text());
            Type(tooLong, "大阪");
            Click(form, "doneButton");
        });
        // Two records: one saved by Add Another, one by Done after the refused attempt.
        QCOMPARE(ui::AddRecords(nullptr, data, CityField).size(), size_t(2));
        QCOMPARE(Column(data, 2), (QStringList{"山田 太郎", "佐藤 花子"}));
        // The first record never had field4 typed into, so it stays empty.
        QCOMPARE(Column(data, 4), (QStringList{"", "大阪"}));
        const db::Record first = data.View().row(0);
        // A record added through the form starts selected and not sent.
        QCOMPARE(first.selected, 1);
        QCOMPARE(first.sent, 0);
        data.SetCurrentGroup(tokyo);
        QCOMPARE(Column(data, 1), QStringList{"taro@example.jp"}); // automatic grouping by its city

        // Back to the root view (group -1) and refreshed, so the edit form can step through both
        // records.
        data.SetCurrentGroup(-1);
        data.Refresh();
        WhenShown("AddR", [](QWidget* form) {
            QCOMPARE(form->windowTitle(), QString("Edit Database"));
            auto* next = Child<QPushButton>(form, "anotherButton");
            QCOMPARE(next->text(), QString("Next Record"));
            QCOMPARE(Child<QLineEdit>(form, "field2")->text(), QString("山田 太郎"));
            Retype(Child<QLineEdit>(form, "field2"), "山田 次郎");
            QTest::keyClick(Child<QLineEdit>(form, "field2"), Qt::Key_Return); // "Next Record" is default
            QCOMPARE(Child<QLineEdit>(form, "field2")->text(), QString("佐藤 花子"));
            QVERIFY(!next->isEnabled()); // the last row
            Retype(Child<QLineEdit>(form, "field1"), "hanako@example.com");
            QTest::keyClick(Child<QLineEdit>(form, "field1"), Qt::Key_Return); // now "Done"
        });
        // Editing starts at view position 0; the result reports the position shown when the form
        // closed, 1 here after one Next Record, and saved since Done stored the change.
        const ui::EditedRecords edited = ui::EditRecords(nullptr, data, 0, CityField);
        QVERIFY(edited.saved);
        QCOMPARE(edited.position, 1);
        QCOMPARE(Column(data, 2), (QStringList{"山田 次郎", "佐藤 花子"}));
        QCOMPARE(Column(data, 1), (QStringList{"taro@example.jp", "hanako@example.com"}));
    }

    // Add Another with nothing typed and Done with only spaces both add no record and leave the
    // form closed.
    void anEmptyRecordFormAddsNothing() {
        db::TDbData& data = freshDatabase();
        WhenShown("AddR", [](QWidget* form) {
            Click(form, "anotherButton"); // nothing typed yet
            Type(Child<QLineEdit>(form, "field2"), "   ");
            Click(form, "doneButton");
            QVERIFY(!form->isVisible());
        });
        QVERIFY(ui::AddRecords(nullptr, data, CityField).empty());
        data.Refresh();
        QCOMPARE(data.CountRecords(), std::int64_t{0});
    }

    void addGroupRefusals() {
        struct Case {
            const char* name;
            QString typed;
            bool added;
            QStringList messages;
        };
        // A special group's stored name counts as existing even though the list shows it under
        // another text; a quote inside a new name is accepted and stored as typed.
        const Case cases[] = {
            {"empty name", "", false, {"No group name has been set!"}},
            {"existing group", "Tokyo", false, {"Group already exists."}},
            {"special group's stored name", "Unsubscribe", false, {"Group already exists."}},
            {"new name with a quote", "大阪 'west'", true, {}},
        };
        db::TDbData& data = freshDatabase();
        data.AddGroup("Tokyo");
        for (const Case& c : cases) {
            WhenShown("d_AddGroup", [&c](QWidget* dialog) {
                Type(Child<QLineEdit>(dialog, "groupName"), c.typed);
                // Return on the dialog presses its default button, the same path as clicking it.
                QTest::keyClick(dialog, Qt::Key_Return);
            });
            const std::optional<db::GroupInfo> group = ui::AddGroup(nullptr, data);
            QVERIFY2(group.has_value() == c.added, c.name);
            QVERIFY2(MessageBox::takeShownTexts() == c.messages, c.name);
            // Looking the group up by the exact typed text proves the name was stored unchanged,
            // quote included.
            if (group)
                QVERIFY2(data.GroupIdByName(c.typed.toStdString()) == group->id, c.name);
        }
        // The names of the list's own entries empty the box and keep the dialog open.
        WhenShown("d_AddGroup", [](QWidget* dialog) {
            auto* name = Child<QLineEdit>(dialog, "groupName");
            for (const char* entry : {"all records", "UNSUBSCRIBED", "Bounced Emails"}) {
                Type(name, entry);
                QTest::keyClick(dialog, Qt::Key_Return);
                // After each refused entry the box is empty again, so the next name is typed into
                // a blank box.
                QVERIFY(dialog->isVisible() && name->text().isEmpty());
            }
            // Escape cancels, so AddGroup returns no group and the count below is unchanged.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY(!ui::AddGroup(nullptr, data));
        QCOMPARE(data.ListGroups().size(), size_t(4)); // the special groups, Tokyo, 大阪 'west'
    }

    // Each case drives the filter dialog on the same three records; EditFilter only returns the
    // chosen conditions, and the test applies them itself before reading the names.
    void filterFindsWhatItShould() {
        struct Case {
            const char* name;
            std::function<void(QWidget*)> drive;
            QStringList names;
        };
        const Case cases[] = {
            {"first address from the value list",
             [](QWidget* dialog) { QCOMPARE(Child<QComboBox>(dialog, "text1")->currentText(), "a@x.jp"); },
             {"Tanaka Taro"}},
            {"name includes a lower-case fragment",
             [](QWidget* dialog) {
                 QTest::keyClick(Child<QComboBox>(dialog, "item1"), Qt::Key_Down); // "Name"
                 // The spaces around the text and the lower case still match both Tanaka records,
                 // so the expected result depends on trimming and case-insensitive matching.
                 Retype(Child<QComboBox>(dialog, "text1")->lineEdit(), "  tanaka ");
                 Click(dialog, "includeRule");
             },
             {"Tanaka Taro", "TANAKA Hanako"}},
            {"two conditions joined by OR",
             [](QWidget* dialog) {
                 QTest::keyClick(Child<QComboBox>(dialog, "item1"), Qt::Key_Down);
                 Retype(Child<QComboBox>(dialog, "text1")->lineEdit(), "Sato Ken");
                 // The third condition row gets the city field and Osaka; with OR the second
                 // record matches by city and the third by name.
                 auto* item3 = Child<QComboBox>(dialog, "item3");
                 item3->setFocus();
                 // CityField Down presses move item3 from where it starts to the city field.
                 for (int i = 0; i < CityField; ++i)
                     QTest::keyClick(item3, Qt::Key_Down);
                 Retype(Child<QComboBox>(dialog, "text3")->lineEdit(), "Osaka");
                 Click(dialog, "orButton");
             },
             {"TANAKA Hanako", "Sato Ken"}},
            {"doesn't include",
             [](QWidget* dialog) {
                 QTest::keyClick(Child<QComboBox>(dialog, "item1"), Qt::Key_Down);
                 Retype(Child<QComboBox>(dialog, "text1")->lineEdit(), "TANAKA");
                 // Both spellings of TANAKA are left out, so this rule also ignores case.
                 Click(dialog, "excludeRule");
             },
             {"Sato Ken"}},
        };
        for (const Case& c : cases) {
            db::TDbData& data = databaseWith({{"a@x.jp", "Tanaka Taro", "Tokyo"},
                                              {"b@x.jp", "TANAKA Hanako", "Osaka"},
                                              {"c@x.jp", "Sato Ken", "Nagoya"}});
            WhenShown("d_DataFiltering", [&c](QWidget* dialog) {
                QCOMPARE(Child<QComboBox>(dialog, "item1")->currentText(), QString("Mail Address"));
                QCOMPARE(Child<QComboBox>(dialog, "item2")->currentIndex(), -1);
                c.drive(dialog);
                Click(dialog, "okButton");
            });
            const std::optional<ui::FilterChoice> choice = ui::EditFilter(nullptr, data);
            QVERIFY2(choice.has_value(), c.name);
            // Every condition is added with the same AND or OR choice the dialog returned.
            for (const std::string& condition : choice->conditions)
                data.AddFilterCondition(choice->joinWithOr, condition);
            // On failure the message shows the names found and the filter condition that produced
            // them.
            QVERIFY2(Column(data, 2) == c.names,
                     qPrintable(Column(data, 2).join("|") + " for " + ToQ(data.FilterCondition())));
        }
        // With no record the first item list has no field: OK closes as cancelled.
        db::TDbData& empty = freshDatabase();
        WhenShown("d_DataFiltering", [](QWidget* dialog) { Click(dialog, "okButton"); });
        QVERIFY(!ui::EditFilter(nullptr, empty));
    }

    void fieldNamesLandInTheDatabase() {
        db::TDbData& data = freshDatabase();
        WhenShown("d_EditFieldNames", [](QWidget* dialog) {
            // caption2 maps to Captions()[1] and caption22 to Captions()[21]: the box number is
            // 1-based, the vector 0-based.
            QCOMPARE(Child<QLineEdit>(dialog, "caption2")->text(), QString("Name"));
            Retype(Child<QLineEdit>(dialog, "caption2"), "氏名");
            Retype(Child<QLineEdit>(dialog, "caption22"), "挨拶");
            Click(dialog, "okButton");
        });
        QVERIFY(ui::EditFieldNames(nullptr, data));
        QCOMPARE(data.Captions()[1], std::string("氏名"));
        // Committed at once: a new attachment of the working file, the main transaction undone, has them.
        data.DbDisconnect(false);
        QVERIFY(data.DbConnect());
        QCOMPARE(data.Captions()[1], std::string("氏名"));
        QCOMPARE(data.Captions()[21], std::string("挨拶"));

        WhenShown("d_EditFieldNames", [](QWidget* dialog) {
            Retype(Child<QLineEdit>(dialog, "caption1"), "Mail");
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Escape closes without saving, so caption1 keeps its default text.
        QVERIFY(!ui::EditFieldNames(nullptr, data));
        QCOMPARE(data.Captions()[0], std::string("Mail Address"));
    }

    void duplicatesListedAndDeleted() {
        db::TDbData& data = databaseWith({{"a@x.jp", "Sato", ""},
                                          {"b@x.jp", "Ito", ""},
                                          {"c@x.jp", "Sato", ""},
                                          {"d@x.jp", "SATO", ""},
                                          {"e@x.jp", "Ito", ""}});
        // Column 1 is the selection column, so the call refuses with a message and deletes
        // nothing.
        QCOMPARE(ui::FindDuplicates(nullptr, data, 1), 0); // the selection column holds no field
        QCOMPARE(MessageBox::takeShownTexts(),
                 QStringList{"Please select a record.\n(You can only select an input field)"});

        WhenShown("d_FindDuplicates", [](QWidget* dialog) {
            auto* list = Child<QTableView>(dialog, "recordsList");
            const auto names = [list] {
                QStringList shown;
                for (int r = 0; r < list->model()->rowCount(); ++r)
                    shown << list->model()->index(r, 2).data().toString();
                return shown;
            };
            QCOMPARE(names(), (QStringList{"Ito", "Ito", "Sato", "Sato"}));
            Click(dialog, "deleteButton"); // nothing chosen: nothing happens
            QCOMPARE(list->model()->rowCount(), 4);
            // Clicking a cell of row 0 chooses the first Ito record; deleting it leaves Ito once,
            // so both Ito rows drop out of the list.
            const QRect cell = list->visualRect(list->model()->index(0, 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            Click(dialog, "deleteButton");
            QCOMPARE(names(), (QStringList{"Sato", "Sato"})); // Ito is no longer repeated
            Click(dialog, "cancelButton");
        });
        // Returns how many records were deleted: one here, as Cancel only closes the dialog.
        QCOMPARE(ui::FindDuplicates(nullptr, data, NameColumn), 1);
        const QStringList names = Column(data, 2); // which of the equal records went is not defined
        QCOMPARE(names.size(), 4);
        QCOMPARE(names.count("Ito"), 1);
        // The deletion marks the database as modified.
        QVERIFY(data.DbModified());
    }

    void cleanupCommandsTellTheirResult() {
        struct Case {
            const char* name;
            std::function<std::int64_t(db::TDbData&)> run;
            std::int64_t deleted;
            QString message;
            QStringList addressesLeft;
        };
        // Sato appears twice (SATO counts apart), so one record goes; the invalid-address case
        // removes the address without a dot after @ and the one with a comma, keeping the
        // half-width katakana one.
        const Case cases[] = {
            {"duplicates of the name",
             [](db::TDbData& data) { return ui::DeleteAllDuplicates(nullptr, data, NameColumn); },
             1,
             "Duplicate data has been deleted.",
             {}},
            {"duplicates of the selection column",
             [](db::TDbData& data) { return ui::DeleteAllDuplicates(nullptr, data, 1); },
             0,
             "Please select a record.\n(You can only select an input field)",
             {}},
            {"invalid addresses",
             [](db::TDbData& data) { return ui::DeleteAllInvalidAddresses(nullptr, data, AddressColumn); }, 2,
             "All Invalid Addresses deleted.", QStringList{"a@x.jp", "ｶﾅ@x.jp"}},
        };
        for (const Case& c : cases) {
            db::TDbData& data = databaseWith({{"a@x.jp", "Sato", ""},
                                              {"nodot@x", "SATO", ""},
                                              {"b,c@x.jp", "Ito", ""},
                                              {"ｶﾅ@x.jp", "Sato", ""}});
            QVERIFY2(c.run(data) == c.deleted, c.name);
            QVERIFY2(MessageBox::takeShownTexts() == QStringList{c.message}, c.name);
            // The view is counted without calling Refresh, so the commands must have refreshed it
            // themselves.
            QVERIFY2(data.View().count() == 4 - c.deleted, c.name); // the view was shown anew
            if (!c.addressesLeft.isEmpty())
                QVERIFY2(Column(data, 1) == c.addressesLeft, c.name);
        }
    }

    void autoGroupRunsOnAWorkerAndCancelTakesItBack() {
        db::TDbData& data = databaseWith({{"a@x.jp", "A", "Tokyo"},
                                          {"b@x.jp", "B", "Osaka"},
                                          {"c@x.jp", "C", "Tokyo"},
                                          {"d@x.jp", "D", "Kyoto"}});
        // Groups exist for Tokyo and Osaka only; the Kyoto record has no group to join.
        const int tokyo = data.AddGroup("Tokyo");
        const int osaka = data.AddGroup("Osaka");
        // Receives the on/off choice and the 0-based field the dialog saves.
        settings::Settings settings;
        const auto chooseCityField = [](QWidget* dialog) {
            auto* field = Child<QComboBox>(dialog, "autoGroupField");
            QVERIFY(!field->isEnabled());
            Click(dialog, "autoGroupOn");
            QVERIFY(field->isEnabled());
            field->setFocus();
            // From the first entry, CityField - 1 Down presses (two) reach field3.
            for (int i = 1; i < CityField; ++i)
                QTest::keyClick(field, Qt::Key_Down);
            QCOMPARE(field->currentText(), QString("field3"));
            Click(dialog, "okButton");
        };
        // Switches to the group's view, reads its addresses, then returns to the root view so
        // later calls see every record.
        const auto members = [&data](int group) {
            data.SetCurrentGroup(group);
            const QStringList addresses = Column(data, 1);
            data.SetCurrentGroup(-1);
            return addresses;
        };

        // The worker waits for the database while this test holds it: Cancel works meanwhile, and the
        // stopped run takes back what it did.
        std::optional<db::DbAccess> held(data.access());
        WhenShown("d_AutoGroup", chooseCityField);
        // The queued Yes answers the question about the current data; without it the box would
        // take its default answer.
        MessageBox::setNextAnswer(QMessageBox::Yes); // assign the current data
        WhenShown("d_AutoGroupProgress", [&held](QWidget* progress) {
            auto* cancel = Child<QPushButton>(progress, "cancelButton");
            QTest::mouseClick(cancel, Qt::LeftButton);
            QVERIFY(progress->isVisible() && !cancel->isEnabled());
            QTest::keyClick(progress, Qt::Key_Escape); // still waiting for the worker to stop
            QVERIFY(progress->isVisible());
            // Releasing the held access lets the worker get the database, notice the cancel and
            // undo its work.
            held.reset(); // the window closes once the worker has stopped
        });
        // A cancelled run returns false, yet the settings from the dialog are kept, as the next
        // checks show, while both groups stay empty.
        QVERIFY(!ui::AutoGroup(nullptr, data, settings));
        QCOMPARE(MessageBox::takeShownTexts(),
                 QStringList{"Do you want to assign the current data to groups?"});
        QVERIFY(members(tokyo).isEmpty() && members(osaka).isEmpty());
        QCOMPARE(settings.autoGroupEnabled, 1);
        QCOMPARE(settings.autoGroupField, CityField - 1);

        WhenShown("d_AutoGroup", [](QWidget* dialog) {
            auto* field = Child<QComboBox>(dialog, "autoGroupField");
            QVERIFY(Child<QCheckBox>(dialog, "autoGroupOn")->isChecked() && field->isEnabled());
            QCOMPARE(field->currentText(), QString("field3")); // the setting shown again
            Click(dialog, "okButton");
        });
        MessageBox::setNextAnswer(QMessageBox::Yes);
        // The second run has no held access, so the worker finishes and the groups keep their
        // members.
        QVERIFY(ui::AutoGroup(nullptr, data, settings));
        QCOMPARE(members(tokyo), (QStringList{"a@x.jp", "c@x.jp"}));
        QCOMPARE(members(osaka), QStringList{"b@x.jp"});
        QCOMPARE(data.ListGroups().size(), size_t(4)); // Kyoto names no group: none is made

        // Unchecking the box and pressing OK turns grouping off: false is returned and the setting
        // goes back to 0 and -1.
        WhenShown("d_AutoGroup", [](QWidget* dialog) {
            Click(dialog, "autoGroupOn");
            Click(dialog, "okButton");
        });
        QVERIFY(!ui::AutoGroup(nullptr, data, settings));
        QCOMPARE(settings.autoGroupEnabled, 0);
        QCOMPARE(settings.autoGroupField, -1);
    }

    void findAndReplace() {
        db::TDbData& data = databaseWith(
            {{"a@x.jp", "Sato", "Sato-cho"}, {"b@x.jp", "Ito", "Tokyo"}, {"c@x.jp", "Sato Ken", "Osaka"}});
        settings::Settings settings;
        // `current` is updated by the dialog to the cell last found; `shown` records every cell
        // the dialog asks the caller to show.
        std::optional<db::CellPosition> current;
        QList<db::CellPosition> shown;
        WhenShown("d_FindAndReplace", [&](QWidget* dialog) {
            auto* replace = Child<QPushButton>(dialog, "replaceButton");
            QVERIFY(!replace->isEnabled());
            Type(Child<QLineEdit>(dialog, "findText"), "Sato");
            Type(Child<QLineEdit>(dialog, "replaceText"), "佐藤");
            // The first find is the name of row 0, the first cell reported to `shown`.
            Click(dialog, "findNextButton");
            QVERIFY(replace->isEnabled());
            Click(dialog, "findNextButton");
            QVERIFY(current == (db::CellPosition{0, 4})); // after the name, the city of the same row
            // Replace changes only the current cell (the city of row 0); Replace All then changes
            // the Sato left in the names.
            Click(dialog, "replaceButton");
            Click(dialog, "replaceAllButton");
            QCOMPARE(MessageBox::takeShownTexts(), QStringList{"All replacements were implemented."});
            MessageBox::setNextAnswer(QMessageBox::No);
            Click(dialog, "findNextButton"); // nothing left: asks whether to start again
            QCOMPARE(MessageBox::takeShownTexts(),
                     QStringList{"Text not found. Search again for begining of database?"});
            QVERIFY(!replace->isEnabled());
            Click(dialog, "doneButton");
        });
        // Done returns true, and the last find and replace texts are kept in the settings.
        QVERIFY(ui::FindAndReplace(nullptr, data, settings, current,
                                   [&shown](const db::CellPosition& cell) { shown << cell; }));
        QVERIFY(!shown.isEmpty() && shown.first() == (db::CellPosition{0, NameColumn}));
        QCOMPARE(Column(data, 2), (QStringList{"佐藤", "Ito", "佐藤 Ken"}));
        QCOMPARE(Column(data, 3), (QStringList{"佐藤-cho", "Tokyo", "Osaka"}));
        QCOMPARE(settings.databaseFind, std::string("Sato"));
        QCOMPARE(settings.databaseReplace, std::string("佐藤"));
    }

    void addressCheckResult() {
        struct Case {
            const char* name;
            const char* address;
            int column;
            QString message;
            std::optional<int> invalidRow;
        };
        const Case cases[] = {
            {"every address valid", "ｶﾀｶﾅ@example.jp", AddressColumn, "No invalid mail addresses found.", {}},
            {"no at sign", "nobody.example.jp", AddressColumn, "Mail address doesn not contain the @ mark.",
             1},
            {"comma", "a,b@example.jp", AddressColumn, "Mail address contains a comma.", 1},
            {"full-width letter", "ａ@example.jp", AddressColumn,
             "Mail address contains double-byte characters.", 1},
            {"status column",
             "a@example.jp",
             0,
             "Please select a record.\n(You can only select an input field)",
             {}},
        };
        for (const Case& c : cases) {
            // Row 0 holds a valid address, so a bad address under test is reported at row 1.
            db::TDbData& data = databaseWith({{"first@example.jp", "", ""}, {c.address, "", ""}});
            std::optional<db::CellPosition> shown;
            const auto invalid = ui::CheckAddresses(nullptr, data, c.column,
                                                    [&shown](const db::CellPosition& cell) { shown = cell; });
            QVERIFY2(MessageBox::takeShownTexts() == QStringList{c.message}, c.name);
            // The callback receives exactly the cell that is returned, and is not called when
            // nothing is found.
            QVERIFY2(shown == invalid, c.name);
            QVERIFY2(invalid.has_value() == c.invalidRow.has_value(), c.name);
            if (invalid)
                QVERIFY2(invalid->row == *c.invalidRow && invalid->column == c.column, c.name);
        }
        db::TDbData& empty = freshDatabase();
        (void)ui::CheckAddresses(nullptr, empty, AddressColumn);
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{"No invalid mail addresses found."});
    }
};

// QTEST_MAIN builds the application and runs every private slot; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(DatabaseFormsTest)
#include "DatabaseFormsTest.moc"
