// The rules of the template, automatic-text and attachment-allocation dialogs: the template list and its
// Delete, the Save As Template questions, the automatic-text form and the allocation form.
#include "mail/TemplateFile.h"
#include "mail/TemplateSaveFlow.h"
#include "mail/TemplateSelection.h"
#include "merge/AutomaticTextForm.h"
#include "settings/AttachmentAllocationForm.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace corvane;
using mail::OverwriteAnswer;

namespace {

// Each test gets its own folder, named with a random number, which TearDown removes.
class TemplateFolderTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() / ("corvane-templates-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // Every file gets the same short content; these tests look only at names.
    void makeFile(const std::string& name) const { std::ofstream(folder / name) << "mlDE"; }
};

// Builds 24 captions in dialog order: indices 0 to 19 are the 20 record fields (0 is Mail Address,
// 1 is Name, then field3 to field20), 20 is Date and 21 to 23 are Text 1 to Text 3. For example,
// field5 sits at index 4 and Text 2 at index 22.
std::vector<std::string> captions24() {
    std::vector<std::string> c = {"Mail Address", "Name"};
    for (int p = 3; p <= 20; ++p)
        c.push_back("field" + std::to_string(p));
    for (const char* rest : {"Date", "Text 1", "Text 2", "Text 3"})
        c.emplace_back(rest);
    return c;
}

} // namespace

TEST_F(TemplateFolderTest, ListsOnlyTemplatesAndStartsWithoutSelection) {
    makeFile("Offer.klt");
    makeFile("x.klt.bak");
    fs::create_directory(folder / "folder.klt");
    mail::TemplateSelection list(folder);
    EXPECT_EQ(list.names(), std::vector<std::string>{"Offer"});
    EXPECT_FALSE(list.canDelete());
    EXPECT_EQ(list.chosen(), std::nullopt);
    list.select(5);
    EXPECT_FALSE(list.canDelete()) << "a line past the end selects nothing";
    list.select(0);
    EXPECT_EQ(list.chosen(), "Offer");
}

// After deleting line k, the selection stays at index k when a line is still there, so deleting
// the middle of three selects what used to be the third. Deleting the last or the only line leaves
// nothing selected and Delete disabled.
TEST_F(TemplateFolderTest, DeleteSelectsTheLineNowAtTheSamePosition) {
    struct Row {
        const char* name;
        int lines;
        std::size_t deleted;
        std::optional<std::size_t> selectedAfter;
    };
    const Row rows[] = {
        {"first of three", 3, 0, 0},
        {"middle of three", 3, 1, 1},
        {"last of three", 3, 2, std::nullopt},
        {"the only line", 1, 0, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The folder is rebuilt for each row, so no row sees another's files.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < row.lines; ++i)
            makeFile("t" + std::to_string(i) + ".klt");
        mail::TemplateSelection list(folder);
        const std::vector<std::string> before = list.names();
        // The name is copied before the delete because names() changes afterwards.
        const std::string victim = before[row.deleted];
        list.select(row.deleted);
        ASSERT_TRUE(list.deleteSelected());
        EXPECT_FALSE(fs::exists(folder / (victim + ".klt")));
        EXPECT_EQ(list.names().size(), before.size() - 1);
        EXPECT_EQ(std::count(list.names().begin(), list.names().end(), victim), 0);
        EXPECT_EQ(list.selected(), row.selectedAfter);
        EXPECT_EQ(list.canDelete(), row.selectedAfter.has_value());
    }
}

TEST_F(TemplateFolderTest, AnEndingInOtherLettersIsFoundAndDeletedAndAFailedDeleteChangesNothing) {
    makeFile("Upper.KLT");
    makeFile("Gone.klt");
    mail::TemplateSelection list(folder);
    const auto line = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(list.names().begin(), list.names().end(), name) -
                                        list.names().begin());
    };
    // A template found with an upper-case ending resolves to its real file, while an unknown name
    // gets a lower-case .klt.
    EXPECT_EQ(mail::TemplatePath(folder, "Upper"), folder / "Upper.KLT") << "a listed template can be loaded";
    EXPECT_EQ(mail::TemplatePath(folder, "New"), folder / "New.klt");
    list.select(line("Upper"));
    ASSERT_TRUE(list.deleteSelected());
    EXPECT_FALSE(fs::exists(folder / "Upper.KLT"));

    fs::remove(folder / "Gone.klt"); // deleted behind the dialog's back: the delete fails
    list.select(line("Gone"));
    // The failed delete must keep Gone in the list and selected at index 0, the only line left.
    EXPECT_FALSE(list.deleteSelected());
    EXPECT_EQ(list.names(), std::vector<std::string>{"Gone"});
    EXPECT_EQ(list.selected(), 0u);
}

// The name dialog opens empty at first, then reopens with whatever was last typed after a refused
// name or a No to overwriting. A nullopt from the name dialog, or Cancel at the overwrite
// question, ends the flow with no file.
TEST_F(TemplateFolderTest, SaveAsTemplateAsksUntilTheUserSettles) {
    makeFile("Offer.klt");
    struct Row {
        const char* name;
        std::vector<std::optional<std::string>> names; ///< what the name dialog gives, in turn
        std::vector<OverwriteAnswer> overwrite;        ///< the answers to the overwrite question
        std::optional<std::string> result;             ///< the file name chosen
        std::vector<std::string> shownWith;            ///< the text the name dialog opened with, each time
        // The number of times a name was refused with a message.
        int refusals;
    };
    const Row rows[] = {
        {"new name", {"Spring"}, {}, "Spring.klt", {""}, 0},
        {"cancel", {std::nullopt}, {}, std::nullopt, {""}, 0},
        {"overwrite yes", {"Offer"}, {OverwriteAnswer::Yes}, "Offer.klt", {""}, 0},
        {"overwrite cancel", {"Offer"}, {OverwriteAnswer::Cancel}, std::nullopt, {""}, 0},
        {"no keeps the typed name",
         {"Offer", "Offer 2"},
         {OverwriteAnswer::No},
         "Offer 2.klt",
         {"", "Offer"},
         0},
        {"slash refused", {"a/b", "ab"}, {}, "ab.klt", {"", "a/b"}, 1},
        {"empty refused", {"", std::nullopt}, {}, std::nullopt, {"", ""}, 1},
        {"too long for the file system",
         {std::string(300, 'x'), "short"},
         {},
         "short.klt",
         {"", std::string(300, 'x')},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The counters step through the row's scripted replies; at() throws if the flow asks more
        // often than the row expects.
        std::size_t nextName = 0, nextAnswer = 0;
        std::vector<std::string> shownWith;
        int refusals = 0;
        mail::TemplateSaveQuestions questions;
        questions.askName = [&](const std::string& typed) {
            shownWith.push_back(typed);
            return row.names.at(nextName++);
        };
        questions.askOverwrite = [&](const fs::path& path) {
            // Only Offer.klt exists, so that is the only file the overwrite question may name.
            EXPECT_EQ(path, folder / "Offer.klt");
            return row.overwrite.at(nextAnswer++);
        };
        questions.refuseName = [&](const std::string& message) {
            EXPECT_FALSE(message.empty());
            ++refusals;
        };
        const std::optional<fs::path> path = mail::ChooseTemplateFile(folder, questions);
        EXPECT_EQ(path, row.result ? std::optional(folder / *row.result) : std::nullopt);
        EXPECT_EQ(shownWith, row.shownWith);
        // Every scripted overwrite answer must have been used, so the flow cannot skip a question
        // it should have asked.
        EXPECT_EQ(nextAnswer, row.overwrite.size());
        EXPECT_EQ(refusals, row.refusals);
    }
}

// The caption is found regardless of letter case, including Date and the texts, and an unknown
// caption falls back to index 0. Condition 1 gives Include, 2 gives DontInclude, and 0 or any
// unknown value such as 7 gives Match.
TEST(AutomaticTextFormTest, OpensOnTheEntryWithItsCaptionAndButton) {
    struct Row {
        const char* name;
        std::string fieldName;
        std::int32_t condition;
        int fieldIndex;
        mail::AutomaticText::Condition button;
    };
    const Row rows[] = {
        {"exact caption", "field5", 1, 4, mail::AutomaticText::Include},
        {"other letter case", "mail ADDRESS", 2, 0, mail::AutomaticText::DontInclude},
        {"date and texts are offered too", "text 2", 0, 22, mail::AutomaticText::Match},
        {"unknown caption gives the first", "Surname", 0, 0, mail::AutomaticText::Match},
        {"unknown condition gives match", "Name", 7, 1, mail::AutomaticText::Match},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        mail::AutomaticText entry;
        entry.text = "Hello";
        entry.conditional = true;
        entry.compareText = "Tokyo";
        entry.fieldName = row.fieldName;
        entry.condition = row.condition;
        const merge::AutomaticTextForm form = merge::AutomaticTextToForm(entry, captions24());
        EXPECT_EQ(form.fieldIndex, row.fieldIndex);
        EXPECT_EQ(form.condition, row.button);
        EXPECT_EQ(form.text, "Hello");
        EXPECT_TRUE(form.conditional);
        EXPECT_EQ(form.compareText, "Tokyo");
    }
    // With no captions there is nothing to select, so the field index is -1.
    EXPECT_EQ(merge::AutomaticTextToForm({}, {}).fieldIndex, -1);
}

TEST(AutomaticTextFormTest, OkStoresTheFormIntoItsEntryOnly) {
    mail::AutomaticTexts texts = mail::NewAutomaticTexts();
    const mail::AutomaticTexts before = texts;
    // Field index 1, which captions24 names Name.
    const merge::AutomaticTextForm form{"Dear customer", true, 1, "Smith", mail::AutomaticText::DontInclude};
    // Entry 3 is rejected and the list must stay exactly as it was.
    EXPECT_FALSE(merge::StoreAutomaticText(texts, 3, form, captions24()));
    EXPECT_EQ(texts, before);

    ASSERT_TRUE(merge::StoreAutomaticText(texts, 1, form, captions24()));
    const mail::AutomaticText expected{
        mail::AutomaticText::DontInclude, 1, "Dear customer", true, "Name", "Smith"};
    // The stored entry carries the caption text Name, taken from the chosen index, rather than the
    // index itself.
    EXPECT_EQ(texts[1], expected);
    EXPECT_EQ(texts[0], before[0]);
    EXPECT_EQ(texts[2], before[2]);
    EXPECT_EQ(merge::AutomaticTextToForm(texts[1], captions24()), form) << "reopening shows what was stored";
}

// Caption indices 0 to 19 map to record fields 1 to 20; Date, the three texts and -1 all give 0.
TEST(AutomaticTextFormTest, ComparisonValuesComeFromRecordFieldsOnly) {
    EXPECT_EQ(merge::ComparisonField(0), 1);
    EXPECT_EQ(merge::ComparisonField(19), 20);
    EXPECT_EQ(merge::ComparisonField(20), 0) << "the date";
    EXPECT_EQ(merge::ComparisonField(23), 0) << "Text 3";
    EXPECT_EQ(merge::ComparisonField(-1), 0);
}

// The integer settings become booleans in the form and are stored back as 1 and 0, so one load and
// store round-trips unchanged.
TEST(AttachmentAllocationFormTest, OpensWithTheSettingsAndStoresThemBack) {
    settings::Settings s;
    s.attachmentAllocationEnabled = 1;
    s.attachmentAllocationField = 4;
    s.attachmentAllocationSendIfAttachmentNotSpecified = 1;
    s.attachmentAllocationSendIfAttachmentNotFound = 0;
    s.attachmentAllocationUseFileExtensions = 1;
    const settings::AttachmentAllocationForm form = settings::AllocationFormFromSettings(s);
    EXPECT_EQ(form, (settings::AttachmentAllocationForm{true, 4, true, false, true}));

    settings::Settings stored;
    settings::StoreAllocationForm(form, stored);
    EXPECT_EQ(settings::AllocationFormFromSettings(stored), form);
    EXPECT_EQ(stored.attachmentAllocationEnabled, 1);
    EXPECT_EQ(stored.attachmentAllocationSendIfAttachmentNotFound, 0);

    s.attachmentAllocationField = 20; // past the 20 database fields: nothing is selected
    EXPECT_EQ(settings::AllocationFormFromSettings(s).field, -1);
}

// While switched off, the form is acceptable with neither a field nor a folder. Switched on, it
// needs both, and field 0 counts as chosen.
TEST(AttachmentAllocationFormTest, OkNeedsFieldAndFolderWhileSwitchedOn) {
    struct Row {
        const char* name;
        bool enabled;
        int field;
        std::string folder;
        bool acceptable;
    };
    const Row rows[] = {
        {"switched off, nothing chosen", false, -1, "", true},
        {"no field", true, -1, "/data/files", false},
        {"no folder", true, 3, "", false},
        {"field and folder", true, 0, "/data/files", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings::AttachmentAllocationForm form;
        form.enabled = row.enabled;
        form.field = row.field;
        EXPECT_EQ(settings::AllocationFormAcceptable(form, row.folder), row.acceptable);
    }
}
