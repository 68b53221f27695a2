// The preferences' rules: the date format list of string 421, the string field lengths, the editor font in
// points and twips, the bold and italic refusal, the radio choices, typed numbers, the default recipient
// field, the log location check, and the page of the settings this program added.
#include "settings/PreferencesForm.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "settings/CIniFile.h"
#include "transmit/SendingSigningForm.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace corvane;
using settings::DateFormatChoice;
using settings::PreferencesForm;
using settings::Settings;

namespace {

// Builds the sixteen choices once from the default overload of DateFormatChoices. Every test then
// compares against this same static vector.
const std::vector<DateFormatChoice>& Dates() {
    static const std::vector<DateFormatChoice> dates = settings::DateFormatChoices();
    return dates;
}

} // namespace

// A stored index selects a format by its position, so the default list must hold these exact pairs
// in this exact order.
TEST(PreferencesFormTest, DateFormatListHasTheSixteenPairsOfString421InOrder) {
    const std::vector<DateFormatChoice> expected = {
        {"%d/%m/%Y", "dd/MM/yyyy"},  {"%d/%m/%y", "dd/MM/yy"},     {"%#d/%#m/%Y", "d/M/yyyy"},
        {"%#d/%#m/%y", "d/M/YY"},    {"%d-%m-%Y", "dd-MM-yy"},     {"%d-%m-%y", "dd-MM-yyyy"},
        {"%#d-%#m-%Y", "d-M-yy"},    {"%#d-%#m-%y", "dd-MM-yyyy"}, {"%#d-%#m-%Y", "d-M-yy"},
        {"%#d-%#m-%y", "d-M-yyyy"},  {"%d.%m.%Y", "dd.MM.yy"},     {"%d.%m.%Y", "dd.MM.yyyy"},
        {"%d.%b.%Y", "dd.MMM.yyyy"}, {"%#d.%#m.%y", "d.M.yy"},     {"%#d.%#m.%Y", "d.M.yyyy"},
        {"%Y-%m-%d", "yyyy-MM-dd"},
    };
    EXPECT_EQ(Dates(), expected);
    // The string overload reads '|'-separated values two at a time. In "a|A|b" the trailing "b"
    // has no label, so one pair results. An empty string gives no pairs.
    EXPECT_EQ(settings::DateFormatChoices("a|A|b"), (std::vector<DateFormatChoice>{{"a", "A"}}));
    EXPECT_TRUE(settings::DateFormatChoices("").empty());
}

// DateFormatIndex looks for the setting among the formats by exact string comparison. It returns
// the last matching position, or -1 when nothing matches.
TEST(PreferencesFormTest, TheSelectedDateIsTheLastWhoseFormatIsEqualAndNoneKeepsTheSetting) {
    struct Row {
        const char* name;
        const char* format;
        int index;
    };
    // Worked cases: "%#d-%#m-%Y" sits at positions 6 and 8, so the result is 8. "%d.%m.%Y" sits at
    // 10 and 11, so the result is 11. "%y-%m-%d" differs only in letter case and "%Y-%m-%d " only
    // by a trailing space, and both give -1.
    const Row rows[] = {
        {"the default, last entry", "%Y-%m-%d", 15},
        {"first entry", "%d/%m/%Y", 0},
        {"twice in the list: the later", "%#d-%#m-%Y", 8},
        {"three times equal pairs: the later", "%d.%m.%Y", 11},
        {"exact comparison: letter case counts", "%y-%m-%d", -1},
        {"exact comparison: no trimming", "%Y-%m-%d ", -1},
        {"none of the sixteen", "%A %d", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The free function and the form built from Settings must agree on the index shown.
        EXPECT_EQ(settings::DateFormatIndex(Dates(), row.format), row.index);
        Settings s;
        s.dateFormat = row.format;
        PreferencesForm form = settings::PreferencesFormFromSettings(s, Dates());
        EXPECT_EQ(form.dateFormatIndex, row.index);
        // With index -1 nothing is selected, yet OK still accepts. It leaves dateFormat as it was,
        // so an unknown format survives a round trip.
        ASSERT_TRUE(settings::ApplyPreferences(form, Dates(), s).accepted);
        EXPECT_EQ(s.dateFormat, row.format) << "OK keeps what it shows, and an unknown format unchanged";
        // Picking entry 2 afterwards must write that entry's format, whatever was stored before.
        form.dateFormatIndex = 2;
        ASSERT_TRUE(settings::ApplyPreferences(form, Dates(), s).accepted);
        EXPECT_EQ(s.dateFormat, "%#d/%#m/%Y");
    }
}

TEST(PreferencesFormTest, StringFieldLengthIsFiftyTimesTheEntryAndAnOddSettingShowsOneHundred) {
    // The string-field combo offers five lengths, each a multiple of 50.
    EXPECT_EQ(settings::StrFieldSizeEntries(), (std::vector<int>{50, 100, 150, 200, 250}));
    struct Row {
        int setting;
        int index;
    };
    // Any value that is not one of the five entries maps to index 1 (100). This covers 0,
    // negatives, 49 just below the first entry, and 120 and 300 between or beyond them.
    for (const Row& row : {Row{50, 0}, Row{100, 1}, Row{150, 2}, Row{200, 3}, Row{250, 4}, Row{120, 1},
                           Row{300, 1}, Row{0, 1}, Row{-50, 1}, Row{49, 1}}) {
        SCOPED_TRACE(row.setting);
        EXPECT_EQ(settings::StrFieldSizeIndex(row.setting), row.index);
    }
    // StrFieldSizeOfIndex inverts the list: index i gives 50*(i+1), so index 3 gives 200.
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(settings::StrFieldSizeOfIndex(index), 50 * (index + 1));
    // An odd setting of 120 shows index 1, and OK then stores 100. The odd value is therefore
    // replaced as soon as the dialog is confirmed.
    Settings s;
    s.strFieldSize = 120;
    PreferencesForm form = settings::PreferencesFormFromSettings(s, Dates());
    ASSERT_TRUE(settings::ApplyPreferences(form, Dates(), s).accepted);
    EXPECT_EQ(s.strFieldSize, 100) << "what the combo showed is what OK takes";
}

// FontPointsFromHeight drops the sign of the pixel height, scales by 72/dpi and rounds half up.
// For example, -15 at 96 dpi gives 15*72/96 = 11.25, which rounds to 11. A dpi of 0 is taken as
// 96.
TEST(PreferencesFormTest, FontSizeIsThePixelHeightInPointsRoundedWithoutSignAndTwentyTwipsAPoint) {
    struct Row {
        const char* name;
        int height;
        int dpi;
        int points;
    };
    const Row rows[] = {
        {"negative height, 96 dpi", -16, 96, 12},
        {"positive height", 16, 96, 12},
        {"rounds up", -15, 96, 11},      // 11.25
        {"rounds half up", -14, 96, 11}, // 10.5
        {"rounds down", -13, 96, 10},    // 9.75
        {"120 dpi", -20, 120, 12},
        {"72 dpi: pixels are points", 9, 72, 9},
        {"no dpi counts as 96", -16, 0, 12},
        {"zero height", 0, 96, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(settings::FontPointsFromHeight(row.height, row.dpi), row.points);
    }
    // The reverse goes from points back to pixels: 12 pt at 96 dpi is 16 px, and 10.5 pt is 14 px.
    // FontTwips counts 20 twips per point, so 12 pt is 240.
    EXPECT_EQ(settings::FontHeightFromPoints(12, 96), 16);
    EXPECT_EQ(settings::FontHeightFromPoints(10.5, 96), 14);
    EXPECT_EQ(settings::FontTwips(12), 240);
    EXPECT_EQ(settings::FontTwips(9), 180);
}

// Any weight other than 0 or 400 counts as bold, and italic is refused at any weight. Refusal does
// not reject the dialog: the face and size are still stored, and fontStylesCancelled reports that
// the styles were dropped.
TEST(PreferencesFormTest, BoldOrItalicFontsAreRefusedAndTakenAsRegularFaceAndSize) {
    struct Row {
        const char* name;
        int weight;
        bool italic;
        bool refused;
    };
    const Row rows[] = {
        {"normal", 400, false, false},    {"any weight", 0, false, false},
        {"bold", 700, false, true},       {"light counts as not normal", 300, false, true},
        {"medium", 500, false, true},     {"italic at normal weight", 400, true, true},
        {"bold italic", 700, true, true}, {"italic at any weight", 0, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(settings::IsBoldWeight(row.weight), row.weight != 0 && row.weight != 400);
        Settings s;
        PreferencesForm form = settings::PreferencesFormFromSettings(s, Dates());
        // A default Settings shows Courier at 12 points, weight 400, not italic.
        EXPECT_EQ(form.font, (settings::EditorFont{"Courier", 12, 400, false}));
        form.font = {"DejaVu Sans Mono", 14, row.weight, row.italic};
        const settings::PreferencesOutcome outcome = settings::ApplyPreferences(form, Dates(), s);
        EXPECT_TRUE(outcome.accepted);
        EXPECT_EQ(outcome.fontStylesCancelled, row.refused);
        EXPECT_EQ(s.font, "DejaVu Sans Mono") << "the face is taken all the same";
        EXPECT_EQ(s.fontSize, 14);
    }
    EXPECT_EQ(app::LoadResString(app::text::FontStylesCancelled),
              "Bold and Italic font styles cannot be used. These settings have been cancelled.");
    EXPECT_EQ(app::LoadResString(app::text::PreferencesCaption), "Preferences");
}

// The three radio buttons map to sendContinue values 1, 3 and 4, and to addrSetType values 0, 1
// and 2. Both mappings are checked in each direction.
TEST(PreferencesFormTest, RadioChoicesMapToTheirSettingValues) {
    struct Row {
        int choice;
        int sendContinue;
        int addrSetType;
    };
    for (const Row& row : {Row{0, 1, 0}, Row{1, 3, 1}, Row{2, 4, 2}}) {
        SCOPED_TRACE(row.choice);
        EXPECT_EQ(settings::SendContinueOfChoice(row.choice), row.sendContinue);
        EXPECT_EQ(settings::SendContinueChoice(row.sendContinue), row.choice);
        EXPECT_EQ(settings::AddrSetTypeOfChoice(row.choice), row.addrSetType);
        EXPECT_EQ(settings::AddrSetTypeChoice(row.addrSetType), row.choice);
    }
    // The reverse mapping has no error case: any sendContinue or addrSetType outside the table
    // selects the third button. As a result, OK on an untouched dialog rewrites such a value as 4
    // or 2.
    EXPECT_EQ(settings::SendContinueChoice(2), 2) << "any other value shows the third choice";
    EXPECT_EQ(settings::SendContinueChoice(0), 2);
    EXPECT_EQ(settings::AddrSetTypeChoice(7), 2);
}

// DecimalOfText skips leading spaces, accepts a sign and stops at the first non-digit. Text with
// no digits gives 0. Values out of range clamp to INT_MAX or INT_MIN instead of wrapping.
TEST(PreferencesFormTest, TypedNumbersAreTakenAsTypedAndTextThatIsNoNumberGivesZero) {
    struct Row {
        const char* text;
        int number;
    };
    const Row rows[] = {{"5", 5},
                        {"500", 500},
                        {" 42", 42},
                        {"-3", -3},
                        {"+7", 7},
                        {"12abc", 12},
                        {"abc", 0},
                        {"", 0},
                        {"99999999999", INT_MAX},
                        {"-99999999999", INT_MIN}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(settings::DecimalOfText(row.text), row.number);
    }
    Settings s;
    PreferencesForm form = settings::PreferencesFormFromSettings(s, Dates());
    // The number boxes hold text, and their defaults are "1", "0", "0" and "200".
    EXPECT_EQ(std::tie(form.oneTimeSend, form.sendWait, form.connectWait, form.lastMails),
              std::make_tuple("1", "0", "0", "200"));
    form.oneTimeSend = "500"; // beyond the up-down's 100
    form.sendWait = "x";
    form.connectWait = "61";
    form.lastMails = "ten";
    // OK stores the parsed numbers with no range check. So 500 stays 500, and "x" and "ten" both
    // become 0.
    ASSERT_TRUE(settings::ApplyPreferences(form, Dates(), s).accepted);
    EXPECT_EQ(std::tie(s.oneTimeSend, s.sendWait, s.connectWait, s.lastMails),
              std::make_tuple(500, 0, 61, 0));
}

// The combo shows the setting plus one, because entry 0 is "None" and stands for -1.
TEST(PreferencesFormTest, DefaultRecipientFieldIsTheEntryLessOne) {
    struct Row {
        const char* name;
        int setting;
        int entry;   // shown
        int afterOk; // the setting OK takes from that entry
    };
    // Settings of 20 or above, or below -1, select nothing (-1). OK then stores -1 rather than the
    // entry less one.
    const Row rows[] = {
        {"the default: the first field", 0, 1, 0},
        {"none", -1, 0, -1},
        {"the twentieth field", 19, 20, 19},
        {"beyond the twenty fields: nothing selected", 20, -1, -1},
        {"below none: nothing selected", -2, -1, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings s;
        s.defaultRecipientField = row.setting;
        PreferencesForm form = settings::PreferencesFormFromSettings(s, Dates());
        EXPECT_EQ(form.recipientFieldIndex, row.entry);
        ASSERT_TRUE(settings::ApplyPreferences(form, Dates(), s).accepted);
        EXPECT_EQ(s.defaultRecipientField, row.afterOk);
    }
    EXPECT_EQ(app::LoadResString(app::text::NoRecipientField), "None");
}

// With a separate log checked but no location, OK is refused as a whole. Every field stays as it
// was, including the toolbar, wrap, date and test address changed on other pages.
TEST(PreferencesFormTest, SeparateLogsWithoutALocationAreRefusedAndNothingIsTakenOver) {
    Settings s;
    s.separateSaveLocation = "";
    PreferencesForm form = settings::PreferencesFormFromSettings(s, Dates());
    form.saveSeparateLog = true;
    form.toolbar = false;
    form.wrapMenu = true;
    form.dateFormatIndex = 0;
    form.testEmailAddress = "t@example.com";
    const Settings before = s;
    EXPECT_FALSE(settings::ApplyPreferences(form, Dates(), s).accepted);
    EXPECT_EQ(s, before);
    EXPECT_EQ(app::LoadResString(app::text::NoLogLocation),
              "Please specify log file save location in Mail tab.");

    // The same form with a location filled in is accepted. All of its fields are then taken at
    // once, and booleans are stored as 0 or 1.
    form.saveLocation = "/var/tmp/logs";
    EXPECT_TRUE(settings::ApplyPreferences(form, Dates(), s).accepted);
    EXPECT_EQ(s.saveSeparateLog, 1);
    EXPECT_EQ(s.separateSaveLocation, "/var/tmp/logs");
    EXPECT_EQ(std::tie(s.toolbar, s.wrap, s.dateFormat, s.testEmailAddress),
              std::make_tuple(0, 1, "%d/%m/%Y", "t@example.com"));

    // Unchecking the box stores 0 but ignores the location box, so a new path typed there is not
    // saved.
    form.saveSeparateLog = false; // unchecked: the location stays as it was
    form.saveLocation = "/elsewhere";
    EXPECT_TRUE(settings::ApplyPreferences(form, Dates(), s).accepted);
    EXPECT_EQ(s.saveSeparateLog, 0);
    EXPECT_EQ(s.separateSaveLocation, "/var/tmp/logs");
}

// Nearly every setting is changed from its default, so the round trip shows that each control both
// reads and writes its own field.
TEST(PreferencesFormTest, EveryControlShowsItsSettingAndOkTakesItBack) {
    Settings s;
    s.startShortcut = false;
    s.toolbar = 0;
    s.ui = 0;
    s.wrap = 1;
    s.logView = 1;
    s.dbExportItem = false;
    s.sendContinue = 3;
    s.addrSetType = 2;
    s.length = true;
    s.testEmailAddress = "test@example.com";
    s.useAllMail = 1;
    s.unsubscribeEmailSubjectIncluding = "REMOVE";
    s.deleteAfterCheck = 1;
    s.checkAllMail = 1;
    s.moveBouncedRecipient = 0;
    s.delBouncedEmail = 1;
    s.saveSeparateLog = 1;
    s.separateSaveLocation = "/logs";
    const PreferencesForm form = settings::PreferencesFormFromSettings(s, Dates());
    EXPECT_FALSE(form.startShortcut || form.toolbar || form.buttonsUi || form.dbExportItem);
    EXPECT_TRUE(form.wrapMenu && form.logView && form.lineLengthToWindow && form.useAllMail &&
                form.deleteAfterCheck && form.checkAllMail && form.delBouncedEmail && form.saveSeparateLog);
    EXPECT_FALSE(form.moveBouncedRecipient) << "the hidden rows show their values too";
    // sendContinue 3 shows as the second radio button (choice 1).
    EXPECT_EQ(form.sendContinueChoice, 1);
    EXPECT_EQ(form.addrSetTypeChoice, 2);
    EXPECT_EQ(form.saveLocation, "/logs");
    // The target starts from defaults except for the font. Equality then shows that the pages
    // alone restore every other field.
    Settings back;
    back.font = s.font;
    ASSERT_TRUE(settings::ApplyPreferences(form, Dates(), back).accepted);
    EXPECT_EQ(back, s) << "a round trip through the pages changes nothing";

    // Wrap: "Yes when 1"; the Tools menu holds "Auto-Wrap..." while it is not 0.
    for (const auto& [wrap, shown] : {std::pair{0, false}, std::pair{1, true}, std::pair{2, true}}) {
        s.wrap = wrap;
        EXPECT_EQ(settings::AutoWrapCommandShown(s), shown) << wrap;
    }
    EXPECT_EQ(app::LoadResString(app::text::AutoWrapMenuText), "Auto-Wrap...");
}

// The page "Sending and signing".
namespace {

// Each test gets its own temporary folder from mkdtemp, and TearDown deletes it with everything
// inside. ini() names the settings file in that folder.
class SendingSigningFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvane-sending-XXXXXX";
        // mkdtemp rewrites the XXXXXX of pattern in place, so after the call pattern holds the
        // folder it created.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    [[nodiscard]] std::filesystem::path ini() const { return m_folder / "Corvane.ini"; }
    [[nodiscard]] std::string iniText() const {
        std::ostringstream text;
        text << std::ifstream(ini()).rdbuf();
        return text.str();
    }
    std::filesystem::path m_folder;
};

} // namespace

// CheckSendingSigningForm returns the first problem it finds, with the field to focus and a
// message. Each row only requires the message to contain a fragment.
TEST_F(SendingSigningFormTest, TheCheckRefusesWhatASendWouldRefuseAndNamesTheField) {
    using enum transmit::SendingSigningField;
    struct Row {
        const char* name;
        transmit::SendingSigningForm form;
        std::optional<transmit::SendingSigningField> field;
        const char* message;
    };
    // with starts from a default form and applies one change, so each row differs from the
    // defaults in just the fields it names.
    const auto with = [](auto change) {
        transmit::SendingSigningForm form;
        change(form);
        return form;
    };
    // Rules shown by the rows: the unsubscribe link needs an https scheme (any letter case) and a
    // host. A recipient tag must appear after the host, not inside it or joined to it. The DKIM
    // fields must be all filled or all empty. The wait must be a non-negative number, and the
    // count must not be empty, though 0 is allowed.
    const Row rows[] = {
        {"the defaults", {}, std::nullopt, ""},
        {"an https link", with([](auto& f) { f.listUnsubscribeUrl = "https://example.com/u?id=[[Name]]"; }),
         std::nullopt, ""},
        {"HTTPS in capitals",
         with([](auto& f) { f.listUnsubscribeUrl = "HTTPS://example.com/[[Mail Address]]"; }), std::nullopt,
         ""},
        {"one link for everybody", with([](auto& f) { f.listUnsubscribeUrl = "https://example.com/u?id=1"; }),
         ListUnsubscribeUrl, "must name the recipient"},
        {"a tag in the host",
         with([](auto& f) { f.listUnsubscribeUrl = "https://[[Field 3]]/u?a=[[Name]]"; }), ListUnsubscribeUrl,
         "must name the recipient"},
        {"a tag joined to the host",
         with([](auto& f) { f.listUnsubscribeUrl = "https://example.com[[Name]]/u"; }), ListUnsubscribeUrl,
         "must name the recipient"},
        {"an http link", with([](auto& f) { f.listUnsubscribeUrl = "http://example.com/u"; }),
         ListUnsubscribeUrl, "must be an https address"},
        {"a mail address", with([](auto& f) { f.listUnsubscribeUrl = "mailto:stop@example.com"; }),
         ListUnsubscribeUrl, "must be an https address"},
        {"https without a host", with([](auto& f) { f.listUnsubscribeUrl = "https:///u"; }),
         ListUnsubscribeUrl, "must be an https address"},
        {"all of DKIM", with([](auto& f) {
             f.dkimDomain = "example.com";
             f.dkimSelector = "s1";
             f.dkimKeyFile = "/k.pem";
         }),
         std::nullopt, ""},
        {"DKIM without a selector", with([](auto& f) {
             f.dkimDomain = "example.com";
             f.dkimKeyFile = "/k.pem";
         }),
         DkimSelector, "needs a signing domain, a selector and a private key file"},
        {"DKIM key file alone", with([](auto& f) { f.dkimKeyFile = "/k.pem"; }), DkimDomain,
         "Leave all three empty"},
        {"DKIM without a key file", with([](auto& f) {
             f.dkimDomain = "example.com";
             f.dkimSelector = "s1";
         }),
         DkimKeyFile, "private key file"},
        {"a wait that is no number", with([](auto& f) { f.deferRetryWait = "soon"; }), DeferRetryWait,
         "number of seconds"},
        {"a negative wait", with([](auto& f) { f.deferRetryWait = "-5"; }), DeferRetryWait, "0 or more"},
        {"no deferral", with([](auto& f) { f.deferRetryCount = "0"; }), std::nullopt, ""},
        {"an empty count", with([](auto& f) { f.deferRetryCount = ""; }), DeferRetryCount,
         "0 turns deferral off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto problem = transmit::CheckSendingSigningForm(row.form);
        // Both must agree on whether there is a problem; on a mismatch the message is printed to
        // explain it.
        ASSERT_EQ(problem.has_value(), row.field.has_value()) << (problem ? problem->message : "");
        if (problem) {
            EXPECT_EQ(problem->field, *row.field);
            EXPECT_NE(problem->message.find(row.message), std::string::npos) << problem->message;
        }
    }
}

// StoreSendingSigningForm writes its list-unsubscribe and DKIM keys to the file at once and
// returns "" on success. Confirmation and deferral values only go into Settings, reaching the file
// with the next SaveSettings.
TEST_F(SendingSigningFormTest, OkWritesTheKeysSaveSettingsNeverWritesAndKeepsTheRestForTheClose) {
    { std::ofstream(ini()) << "[SETUP]\nFrom=me@example.com\n"; }
    Settings s = settings::LoadSettings(ini());
    transmit::SendingSigningForm form = transmit::SendingSigningFormFromSettings(s);
    // A file holding only From gives exactly the default form.
    EXPECT_EQ(form, transmit::SendingSigningForm{});
    form.listUnsubscribe = false;
    // The surrounding spaces are trimmed before storing, as the expected values below show.
    form.listUnsubscribeUrl = " https://example.com/u?a=[[Mail Address]] ";
    form.dkimDomain = "example.com";
    form.dkimSelector = "s2026";
    form.dkimKeyFile = "/keys/dkim.pem";
    form.confirmSend = false;
    form.deferRetryWait = "60";
    form.deferRetryCount = "0";
    // The empty string returned here means the store succeeded.
    ASSERT_EQ(transmit::StoreSendingSigningForm(form, s, ini()), "");
    EXPECT_EQ(
        std::tie(s.listUnsubscribe, s.listUnsubscribeUrl, s.dkimDomain, s.dkimSelector, s.dkimPrivateKeyFile),
        std::make_tuple(false, "https://example.com/u?a=[[Mail Address]]", "example.com", "s2026",
                        "/keys/dkim.pem"));
    EXPECT_EQ(std::tie(s.confirmSend, s.deferRetryWait, s.deferRetryCount), std::make_tuple(false, 60, 0));

    const Settings inFile = settings::LoadSettings(ini());
    EXPECT_EQ(std::tie(inFile.listUnsubscribe, inFile.listUnsubscribeUrl, inFile.dkimDomain,
                       inFile.dkimSelector, inFile.dkimPrivateKeyFile),
              std::make_tuple(false, "https://example.com/u?a=[[Mail Address]]", "example.com", "s2026",
                              "/keys/dkim.pem"));
    // The store changes only its own keys; other keys of the file stay untouched.
    EXPECT_EQ(inFile.from, "me@example.com") << "every other key of the file stays";
    // Before the close, the file still holds the default of true for confirmSend.
    EXPECT_TRUE(inFile.confirmSend) << "written with the others when the main window closes";
    // A false result is expected here. The reload then shows the pending values written, along
    // with the DKIM keys stored earlier.
    ASSERT_FALSE(settings::SaveSettings(ini(), s));
    const Settings closed = settings::LoadSettings(ini());
    EXPECT_EQ(
        std::tie(closed.confirmSend, closed.deferRetryWait, closed.deferRetryCount, closed.dkimSelector),
        std::make_tuple(false, 60, 0, "s2026"));
    // The stored wait of 60 comes back into the form as the text "60".
    EXPECT_EQ(transmit::SendingSigningFormFromSettings(closed).deferRetryWait, "60");

    // A value with a line break is refused and changes nothing.
    form.dkimKeyFile = "/keys/a\nb.pem";
    const Settings before = s;
    // A line break in any value makes the store fail with a message naming it, and s is left as it
    // was.
    EXPECT_NE(transmit::StoreSendingSigningForm(form, s, ini()).find("line break"), std::string::npos);
    EXPECT_EQ(s, before);
}
