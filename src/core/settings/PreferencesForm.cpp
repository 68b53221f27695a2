/*
 * Moves the preferences between Settings and the dialog's PreferencesForm.
 * PreferencesFormFromSettings turns stored numbers into control states (list indexes, choices and
 * text fields). ApplyPreferences writes them back once the Mail page's check passes, using the
 * paired converters in both directions. Date formats come from the string table as "|"-separated
 * pairs.
 */
#include "settings/PreferencesForm.h"

#include "app/StringTable.h"
#include "app/TextId.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace corvane::settings {

namespace {

constexpr int kStrFieldSizeStep = 50;
constexpr int kStrFieldSizeEntries = 5;
constexpr int kStrFieldSizeFallback = 100;
constexpr int kPointsPerInch = 72;
constexpr int kScreenDpiFallback = 96;
constexpr int kTwipsPerPoint = 20;
constexpr int kNormalWeight = 400;

constexpr int kSendContinueIgnore = 1;
constexpr int kSendContinueDialog = 3;
constexpr int kSendContinueStop = 4;

} // namespace

std::vector<DateFormatChoice> DateFormatChoices(std::string_view pairs) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t bar = pairs.find('|', start);
        parts.emplace_back(pairs.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    std::vector<DateFormatChoice> choices;
    // Parts are paired two at a time and a last odd part is dropped. "a|b|c" makes one choice, and
    // an empty text, which is a single empty part, makes none.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        choices.push_back({parts[i], parts[i + 1]});
    return choices;
}

std::vector<DateFormatChoice> DateFormatChoices() {
    return DateFormatChoices(app::LoadResString(app::text::DateFormatPairs));
}

int DateFormatIndex(const std::vector<DateFormatChoice>& choices, const std::string& format) {
    int found = -1;
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].format == format)
            found = static_cast<int>(i); // the last of equal formats wins
    return found;
}

// Five entries: 50, 100, 150, 200 and 250.
std::vector<int> StrFieldSizeEntries() {
    std::vector<int> entries;
    for (int index = 0; index < kStrFieldSizeEntries; ++index)
        entries.push_back(StrFieldSizeOfIndex(index));
    return entries;
}

int StrFieldSizeIndex(int size) {
    // Only multiples of 50 from 50 to 250 have an entry, so 150 gives 2. Values such as 120, 0 or
    // 300 fall back to the entry of 100, index 1.
    const int index = size % kStrFieldSizeStep == 0 ? size / kStrFieldSizeStep - 1 : -1;
    if (index >= 0 && index < kStrFieldSizeEntries)
        return index;
    return kStrFieldSizeFallback / kStrFieldSizeStep - 1;
}

int StrFieldSizeOfIndex(int index) {
    return kStrFieldSizeStep * (index + 1);
}

int FontPointsFromHeight(int height, int dpi) {
    if (dpi <= 0)
        dpi = kScreenDpiFallback;
    // Heights may be negative, so the magnitude is used: -16 at 96 dpi gives 16 × 72 / 96 = 12
    // points. A dpi of 0 or below counts as 96.
    return static_cast<int>(std::lround(std::fabs(static_cast<double>(height) * kPointsPerInch / dpi)));
}

int FontHeightFromPoints(double points, int dpi) {
    if (dpi <= 0)
        dpi = kScreenDpiFallback;
    // 12 points at 96 dpi gives 12 × 96 / 72 = 16, rounded to the nearest integer.
    return static_cast<int>(std::lround(points * dpi / kPointsPerInch));
}

int FontTwips(int points) {
    return points * kTwipsPerPoint;
}

bool IsBoldWeight(int weight) {
    // 0 and 400 count as normal. Any other weight, including lighter ones, counts as bold.
    return weight != 0 && weight != kNormalWeight;
}

int SendContinueOfChoice(int choice) {
    // Choices 0 and 1 map to 1 and 3; every other choice stores 4.
    return choice == 0 ? kSendContinueIgnore : choice == 1 ? kSendContinueDialog : kSendContinueStop;
}

int SendContinueChoice(int sendContinue) {
    // This is the inverse of SendContinueOfChoice. Any stored value other than 1 or 3 shows as the
    // third choice.
    return sendContinue == kSendContinueIgnore ? 0 : sendContinue == kSendContinueDialog ? 1 : 2;
}

int AddrSetTypeOfChoice(int choice) {
    return choice == 0 ? 0 : choice == 1 ? 1 : 2;
}

int AddrSetTypeChoice(int addrSetType) {
    return addrSetType == 0 ? 0 : addrSetType == 1 ? 1 : 2;
}

int DecimalOfText(std::string_view text) {
    size_t i = 0;
    // Leading spaces and tabs are skipped, then one optional sign is read. "  -12abc" gives -12,
    // and text without digits gives 0.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        // Capping the magnitude at INT_MAX + 1 lets the most negative int come out exactly. A
        // positive value that large is cut to INT_MAX below.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1; // clamp; keeps the loop from overflowing
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        number = INT_MAX;
    return static_cast<int>(number);
}

PreferencesForm PreferencesFormFromSettings(const Settings& s, const std::vector<DateFormatChoice>& dates) {
    PreferencesForm form;
    form.startShortcut = s.startShortcut;
    form.toolbar = s.toolbar == 1;
    form.buttonsUi = s.ui == 1;
    form.strFieldSizeIndex = StrFieldSizeIndex(s.strFieldSize);
    form.wrapMenu = s.wrap == 1;
    form.logView = s.logView == 1;
    form.dbExportItem = s.dbExportItem;

    // Settings hold only the face and size, so the form always starts at normal weight and not
    // italic.
    form.font = {s.font, s.fontSize, kNormalWeight, false};
    form.dateFormatIndex = DateFormatIndex(dates, s.dateFormat);

    form.sendContinueChoice = SendContinueChoice(s.sendContinue);
    form.addrSetTypeChoice = AddrSetTypeChoice(s.addrSetType);
    form.lineLengthToWindow = s.length;
    const int entry = s.defaultRecipientField + 1;
    // Stored values from -1 to kRecipientFieldCount - 1 map to entries 0 to kRecipientFieldCount.
    // Any other value selects nothing (-1).
    form.recipientFieldIndex = entry >= 0 && entry <= kRecipientFieldCount ? entry : -1;
    form.oneTimeSend = std::to_string(s.oneTimeSend);
    form.sendWait = std::to_string(s.sendWait);
    form.connectWait = std::to_string(s.connectWait);
    form.testEmailAddress = s.testEmailAddress;
    form.useAllMail = s.useAllMail == 1;
    form.unsubscribeSubject = s.unsubscribeEmailSubjectIncluding;
    form.deleteAfterCheck = s.deleteAfterCheck == 1;
    form.checkAllMail = s.checkAllMail == 1;
    form.lastMails = std::to_string(s.lastMails);
    form.saveSeparateLog = s.saveSeparateLog == 1;
    form.saveLocation = s.separateSaveLocation;
    form.moveBouncedRecipient = s.moveBouncedRecipient == 1;
    form.delBouncedEmail = s.delBouncedEmail == 1;
    return form;
}

PreferencesOutcome ApplyPreferences(const PreferencesForm& form, const std::vector<DateFormatChoice>& dates,
                                    Settings& s) {
    PreferencesOutcome outcome;
    // 1. The Mail page's check: separate logs need a place.
    if (form.saveSeparateLog && form.saveLocation.empty())
        return outcome;
    outcome.accepted = true;

    // 2. The separate logs.
    s.saveSeparateLog = form.saveSeparateLog ? 1 : 0;
    // Turning separate logs off keeps the old location in the settings.
    if (form.saveSeparateLog)
        s.separateSaveLocation = form.saveLocation;

    // 3. General page.
    s.startShortcut = form.startShortcut;
    s.toolbar = form.toolbar ? 1 : 0;
    s.ui = form.buttonsUi ? 1 : 0;
    s.logView = form.logView ? 1 : 0;
    s.wrap = form.wrapMenu ? 1 : 0;
    s.dbExportItem = form.dbExportItem;
    s.strFieldSize = StrFieldSizeOfIndex(form.strFieldSizeIndex);

    // 4. Mail page.
    s.sendContinue = SendContinueOfChoice(form.sendContinueChoice);
    // Text fields go through DecimalOfText, so "abc" stores 0 and numbers too large clamp.
    s.oneTimeSend = DecimalOfText(form.oneTimeSend);
    s.sendWait = DecimalOfText(form.sendWait);
    s.connectWait = DecimalOfText(form.connectWait);
    s.length = form.lineLengthToWindow;
    s.addrSetType = AddrSetTypeOfChoice(form.addrSetTypeChoice);
    s.testEmailAddress = form.testEmailAddress;
    // Undoes the +1 of PreferencesFormFromSettings; no selection stores -1.
    s.defaultRecipientField = form.recipientFieldIndex < 0 ? -1 : form.recipientFieldIndex - 1;
    s.checkAllMail = form.checkAllMail ? 1 : 0;
    s.useAllMail = form.useAllMail ? 1 : 0;
    s.deleteAfterCheck = form.deleteAfterCheck ? 1 : 0;
    s.moveBouncedRecipient = form.moveBouncedRecipient ? 1 : 0;
    s.delBouncedEmail = form.delBouncedEmail ? 1 : 0;
    s.lastMails = DecimalOfText(form.lastMails);
    s.unsubscribeEmailSubjectIncluding = form.unsubscribeSubject;

    // 5. Text page.
    if (form.dateFormatIndex >= 0 && form.dateFormatIndex < static_cast<int>(dates.size()))
        s.dateFormat = dates[static_cast<size_t>(form.dateFormatIndex)].format;
    // Bold and italic cannot be stored, so the outcome reports that they were dropped.
    outcome.fontStylesCancelled = IsBoldWeight(form.font.weight) || form.font.italic;
    s.font = form.font.face;
    s.fontSize = form.font.points;
    return outcome;
}

bool AutoWrapCommandShown(const Settings& settings) {
    // Any nonzero wrap value shows the command, though the form treats only 1 as on.
    return settings.wrap != 0;
}

} // namespace corvane::settings
