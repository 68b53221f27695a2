// The template, automatic-text and attachment-allocation dialogs and the field window, driven as a user
// drives them: typing, clicking, boxes answered in advance; results checked in the folder, the texts and
// the settings they land in.
#include "DialogDriver.h"
#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "db/TDbData.h"
#include "files/FileCommands.h"
#include "main/d_FieldShow.h"
#include "settings/AttachmentAllocationForm.h"
#include "settings/Settings.h"

#include <QtTest>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include <fstream>
#include <functional>
#include <unistd.h>

using namespace corvane;
using corvane::test::WhenShown;
using corvane::ui::MessageBox;
namespace fs = std::filesystem;

namespace {

// Looks up the button by object name. A missing one records a failure and returns from this helper
// only, and WhenShown then rejects the dialog. The click lands at x = min(width/2, 8): a
// 200-pixel-wide check box is clicked at x = 8, and a 12-pixel button at x = 6.
void Click(QWidget* dialog, const char* button) {
    auto* b = dialog->findChild<QAbstractButton*>(button);
    QVERIFY2(b != nullptr, button);
    // near the left edge: a check box or radio button reacts only on its box and label
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(b->width() / 2, 8), b->height() / 2));
}

// Exactly one line must match the text exactly. The click goes to the centre of that line's
// rectangle in the viewport, so the selection changes through the list's own mouse handling, as a
// user's click would.
void ClickLine(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

// Builds 2 named captions, field3 to field20 (18), then Date and Text 1 to 3, for 24 in all. The
// resize keeps the first `count`: with 20 the list ends at field20, and with more than 24 it is
// padded with empty strings.
std::vector<std::string> Captions(int count) {
    std::vector<std::string> c = {"Mail Address", "Name"};
    for (int p = 3; p <= 20; ++p)
        c.push_back("field" + std::to_string(p));
    for (const char* rest : {"Date", "Text 1", "Text 2", "Text 3"})
        c.emplace_back(rest);
    c.resize(static_cast<std::size_t>(count));
    return c;
}

} // namespace

// Each slot works in its own subfolder of m_dir, which lives as long as the test object.
class FileDialogsTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    fs::path folder() const { return ui::PathFromQ(m_dir.path()); }
    void makeFile(const fs::path& path) const { std::ofstream(path) << "mlDE"; }

private slots:
    // Runs before every slot, so each slot's takeShownTexts sees only the message boxes that slot
    // caused.
    void init() { (void)MessageBox::takeShownTexts(); }

    // Only the .klt files show up, listed without their extension, so x.klt.bak is left out. The
    // names are sorted before comparing because the list's order is not checked.
    void selectTemplateListsDeletesAndChooses() {
        const fs::path templates = folder() / "select";
        fs::create_directories(templates);
        for (const char* name : {"Offer.klt", "Spring.klt", "x.klt.bak"})
            makeFile(templates / name);

        WhenShown("SelTemp", [&](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>("templateList");
            auto* del = dialog->findChild<QPushButton*>("deleteButton");
            QStringList names;
            for (int i = 0; i < list->count(); ++i)
                names << list->item(i)->text();
            names.sort();
            QCOMPARE(names, (QStringList{"Offer", "Spring"}));
            QVERIFY(!del->isEnabled());

            ClickLine(list, "Spring");
            QVERIFY(del->isEnabled());
            // The row is read before deleting so the expected selection can be derived. If Spring
            // was row 0, Offer moves up into row 0 and is selected. If Spring was row 1, nothing
            // remains at that place and the Delete button turns off.
            const int row = list->currentRow();
            // The confirmation box takes this answer without showing a window.
            MessageBox::setNextAnswer(QMessageBox::Yes);
            Click(dialog, "deleteButton");
            QVERIFY(!fs::exists(templates / "Spring.klt"));
            QCOMPARE(list->count(), 1);
            // the line now at the deleted line's place is selected, or none when it was the last
            QCOMPARE(list->selectedItems().size(), row == 0 ? 1 : 0);
            QCOMPARE(del->isEnabled(), row == 0);

            ClickLine(list, "Offer");
            Click(dialog, "okButton");
        });
        // ChooseTemplate runs the dialog modally, and the WhenShown callback runs inside its event
        // loop. The chosen line comes back as its name without the extension.
        QCOMPARE(ui::ChooseTemplate(nullptr, templates), std::optional<std::string>("Offer"));
        QCOMPARE(MessageBox::takeShownTexts(), QStringList{ui::UiText(app::text::DeleteTemplateQuestion)});

        WhenShown("SelTemp", [](QWidget* dialog) { Click(dialog, "okButton"); });
        // The dialog opens again with no line selected, so OK has nothing to return.
        QCOMPARE(ui::ChooseTemplate(nullptr, templates), std::nullopt); // OK without a line acts as Cancel
    }

    void saveAsTemplateAsksAgainKeepingTheTypedName() {
        const fs::path templates = folder() / "save";
        fs::create_directories(templates);
        makeFile(templates / "Offer.klt");

        // Each nested WhenShown is queued before the save click that brings the dialog back, and
        // it polls every 10 ms until the dialog is visible again. The flow runs as follows:
        // "Offer" exists, so the overwrite box is answered No and the dialog returns. "a/b" is
        // then refused with a box answered Ok, and the dialog returns with the typed text. Finally
        // "Summer" and Return give the path Summer.klt.
        WhenShown("d_SSTemplate", [&](QWidget* first) {
            QTest::keyClicks(first->findChild<QLineEdit*>("templateName"), "Offer");
            MessageBox::setNextAnswer(QMessageBox::No); // do not overwrite Offer
            WhenShown("d_SSTemplate", [&](QWidget* second) {
                auto* name = second->findChild<QLineEdit*>("templateName");
                QCOMPARE(name->text(), QString("Offer"));
                name->selectAll();
                QTest::keyClicks(name, "a/b");
                MessageBox::setNextAnswer(QMessageBox::Ok); // the name is refused
                WhenShown("d_SSTemplate", [](QWidget* third) {
                    auto* name = third->findChild<QLineEdit*>("templateName");
                    QCOMPARE(name->text(), QString("a/b"));
                    name->selectAll();
                    QTest::keyClicks(name, "Summer");
                    QTest::keyClick(name, Qt::Key_Return);
                });
                Click(second, "saveButton");
            });
            Click(first, "saveButton");
        });
        QCOMPARE(ui::AskTemplatePath(nullptr, templates), std::optional<fs::path>(templates / "Summer.klt"));
        // Two boxes are expected in all: the overwrite question first, then the refusal.
        const QStringList shown = MessageBox::takeShownTexts();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.front(), ui::UiText(app::text::OverwriteTemplate));

        // Escape rejects the dialog, so no path comes back.
        WhenShown("d_SSTemplate", [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        QCOMPARE(ui::AskTemplatePath(nullptr, templates), std::nullopt);
    }

    void automaticTextOpensOnTheFirstCaptionAndStoresTheForm() {
        db::DbConfig config;
        config.stateFolder = folder() / "state";
        config.dbLogFile = folder() / "db_log.txt";
        config.lockFolder = fs::temp_directory_path() / ("corvane-test-lock-" + std::to_string(::getuid()));
        fs::create_directories(config.stateFolder);
        db::TDbData db(config);
        QVERIFY(db.DbCreate(db.DbMakeWorkingPath()));
        QVERIFY(db.DbConnect());
        // Smith is inserted twice so the comparison list can show that each value appears once.
        for (const char* name : {"Smith", "Jones", "Smith"})
            db.InsertRecord(db::RecordFields{"a@example.com", name});

        mail::AutomaticTexts texts = mail::NewAutomaticTexts();
        // The stored field name is not among the captions, so the dialog is expected to open on
        // the first caption, with the field list off until a condition is set.
        texts[1].fieldName = "Surname"; // no longer among the captions
        const mail::AutomaticTexts before = texts;
        const std::vector<std::string> captions = Captions(24);

        WhenShown("d_AutomaticText", [](QWidget* dialog) {
            auto* field = dialog->findChild<QComboBox*>("field");
            auto* compare = dialog->findChild<QComboBox*>("compareText");
            QCOMPARE(dialog->windowTitle(), QString("Data Filtering"));
            QCOMPARE(field->count(), 24);
            QCOMPARE(field->currentText(), QString("Mail Address"));
            QVERIFY(!field->isEnabled());
            QTest::keyClicks(dialog->findChild<QPlainTextEdit*>("text"), "Dear friend");
            Click(dialog, "setCondition");
            QVERIFY(field->isEnabled() && compare->isEnabled());
            // Index 1 is "Name". The comparison list then holds that column's distinct values from
            // the database, Jones and Smith.
            field->setCurrentIndex(1);
            QStringList values;
            for (int i = 0; i < compare->count(); ++i)
                values << compare->itemText(i);
            values.sort();
            QCOMPARE(values, (QStringList{"Jones", "Smith"}));
            // The typed "Smi" is stored as it stands, not completed to Smith, as the expected
            // value below shows.
            QTest::keyClicks(compare->lineEdit(), "Smi");
            Click(dialog, "include");
            Click(dialog, "okButton");
        });
        QVERIFY(ui::EditAutomaticText(nullptr, texts, 1, captions, db));
        // The whole entry is compared at once, and the entries on each side of index 1 must equal
        // their earlier copies.
        const mail::AutomaticText expected{
            mail::AutomaticText::Include, 1, "Dear friend", true, "Name", "Smi"};
        QVERIFY(texts[1] == expected);
        QVERIFY(texts[0] == before[0] && texts[2] == before[2]);

        const mail::AutomaticTexts stored = texts;
        WhenShown("d_AutomaticText", [](QWidget* dialog) {
            QCOMPARE(dialog->findChild<QComboBox*>("field")->currentText(), QString("Name"));
            QVERIFY(dialog->findChild<QRadioButton*>("include")->isChecked());
            QTest::keyClicks(dialog->findChild<QPlainTextEdit*>("text"), " changed");
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Escape makes the call return false and leaves every entry as it was, even though text
        // was typed.
        QVERIFY(!ui::EditAutomaticText(nullptr, texts, 1, captions, db));
        QVERIFY(texts == stored); // Cancel changes nothing
    }

    void attachmentAllocationNeedsFieldAndFolder() {
        settings::Settings s;
        const QString attachments = m_dir.path() + "/attachments";
        WhenShown("d_AttachmentAllocation", [&](QWidget* dialog) {
            auto* field = dialog->findChild<QComboBox*>("attachmentField");
            // 20 captions give 20 fields. None is selected at first, and the list stays off until
            // allotAttachments is ticked.
            QCOMPARE(field->count(), 20);
            QCOMPARE(field->currentIndex(), -1);
            QVERIFY(!field->isEnabled());
            Click(dialog, "allotAttachments");
            QVERIFY(field->isEnabled());

            // OK with neither a field nor a folder shows the incomplete-allocation text. The
            // dialog stays open and puts focus on the field list.
            MessageBox::setNextAnswer(QMessageBox::Ok);
            Click(dialog, "okButton"); // neither field nor folder
            QCOMPARE(MessageBox::takeShownTexts(),
                     QStringList{ui::ToQ(std::string(settings::kAllocationIncomplete))});
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->focusWidget(), field);

            field->setCurrentIndex(2);
            // The file dialog's answer is set in advance. The chosen folder reaches the settings
            // at once, before OK is pressed.
            ui::FileDialog::setNextFileName(attachments);
            Click(dialog, "specifyFolder");
            QCOMPARE(ui::ToQ(s.attachmentAllocationFolder), attachments); // stored at once
            QCOMPARE(dialog->findChild<QLabel*>("attachmentFolder")->text(), attachments);
            // After this click both send options are expected to end at 0. The second one is never
            // touched here.
            Click(dialog, "sendIfNotFound");
            Click(dialog, "okButton");
        });
        QVERIFY(ui::EditAttachmentAllocation(nullptr, s, Captions(20)));
        // The enabled flag is stored as 1, and the field as the combo index 2.
        QCOMPARE(s.attachmentAllocationEnabled, 1);
        QCOMPARE(s.attachmentAllocationField, 2);
        QCOMPARE(s.attachmentAllocationSendIfAttachmentNotFound, 0);
        QCOMPARE(s.attachmentAllocationSendIfAttachmentNotSpecified, 0);
    }

    void fieldWindowCopiesTheTagAndScrolls() {
        ui::d_FieldShow window;
        std::vector<std::string> captions = Captions(24);
        // The ampersand checks that the copied tag keeps the caption's text as written: the
        // expected tag is "[[R&D]]".
        captions[2] = "R&D";
        window.setCaptions(captions);
        QSignalSpy chosen(&window, &ui::d_FieldShow::tagChosen);
        QSignalSpy closed(&window, &ui::d_FieldShow::closed);
        // At 200×120 the buttons stack in one column, so the scroll area must be able to scroll.
        window.resize(200, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* first = window.findChild<QPushButton*>("field1");
        auto* second = window.findChild<QPushButton*>("field2");
        QCOMPARE(first->text(), QString("Mail Address"));
        QCOMPARE(second->x(), first->x());
        QVERIFY(second->y() > first->y());
        QVERIFY(window.findChild<QScrollArea*>("fieldScroll")->verticalScrollBar()->maximum() > 0);

        // The clipboard is set to "old" first, so a match proves the click wrote the tag.
        // ensureWidgetVisible scrolls the button into view before it is clicked, and tagChosen
        // must carry the same text.
        for (const auto& [button, tag] : {std::pair{"field2", "[[Name]]"}, std::pair{"field3", "[[R&D]]"}}) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->setText("old");
            auto* b = window.findChild<QPushButton*>(button);
            window.findChild<QScrollArea*>("fieldScroll")->ensureWidgetVisible(b);
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(clipboard->text(), QString(tag));
            QCOMPARE(chosen.takeFirst().at(0).toString(), QString(tag));
        }
        // Closing the window must emit closed exactly once.
        window.close();
        QCOMPARE(closed.size(), 1);
    }
};

// QTEST_MAIN creates the application the dialogs need and runs the private slots in order, with
// init before each one.
QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"
