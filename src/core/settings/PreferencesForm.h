#pragma once
// The "User Preferences" dialog's rules: what its three pages (General, Text, Mail) show for the settings
// in memory, the check of "OK", and what "OK" takes over.

#include "settings/Settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::settings {

/// One entry of the date format list: the C library's time format and the label shown for it.
struct DateFormatChoice {
    std::string format;
    std::string label;

    bool operator==(const DateFormatChoice&) const = default;
};

/// The entries of a list of pairs "format|label|format|label|..." (string 421 by default), in order. A
/// last format without a label is dropped.
[[nodiscard]] std::vector<DateFormatChoice> DateFormatChoices(std::string_view pairs);
/// The entries of string 421 (sixteen).
[[nodiscard]] std::vector<DateFormatChoice> DateFormatChoices();
/// The entry whose format equals `format` exactly (the last of several), or -1 when none does.
[[nodiscard]] int DateFormatIndex(const std::vector<DateFormatChoice>& choices, const std::string& format);

/// The entries of "Length for string fields in new db": 50, 100, 150, 200, 250.
[[nodiscard]] std::vector<int> StrFieldSizeEntries();
/// The entry shown for "StrFieldSize" `size`: the one equal to it, else the one of 100.
[[nodiscard]] int StrFieldSizeIndex(int size);
/// "StrFieldSize" of entry `index`: 50 x (index + 1).
[[nodiscard]] int StrFieldSizeOfIndex(int index);

/// The point size of a font whose height is `height` pixels (either sign, as a font's logical height
/// comes) on a screen of `dpi` vertical pixels per inch: height x 72 / dpi, rounded, sign removed. A dpi
/// of 0 or less counts as 96.
[[nodiscard]] int FontPointsFromHeight(int height, int dpi);
/// The pixel height of a font of `points` on a screen of `dpi` (rounded; the inverse of the above).
[[nodiscard]] int FontHeightFromPoints(double points, int dpi);
/// The size of a font of `points` in twips, the unit of the text body's character format (x 20).
[[nodiscard]] int FontTwips(int points);
/// True when a font of `weight` (100 thin to 900 black, 400 normal, 0 "any") counts as bold: neither 0
/// nor 400.
[[nodiscard]] bool IsBoldWeight(int weight);

/// "SendContinue" of the Mail page's three choices (0 "Ignore error and continue sending", 1 "Display
/// dialog", 2 "Terminate transmission") and back: 1, 3, 4 (a value other than 1 or 3 shows the third).
[[nodiscard]] int SendContinueOfChoice(int choice);
[[nodiscard]] int SendContinueChoice(int sendContinue);
/// "AddrSetType" of the choices "To", "Cc", "Bcc" and back: 0, 1, 2 (a value other than 0 or 1 shows
/// "Bcc").
[[nodiscard]] int AddrSetTypeOfChoice(int choice);
[[nodiscard]] int AddrSetTypeChoice(int addrSetType);

/// A number typed into an edit field: optional blanks and sign, then the decimal digits up to the first
/// other character; text that does not begin with a number gives 0. Values beyond the range of int are
/// clamped.
[[nodiscard]] int DecimalOfText(std::string_view text);

/// The database field entries of "Default recipient field": the captions of the first 20 fields.
inline constexpr int kRecipientFieldCount = 20;

/// The font of the text editor as the Text page holds it.
struct EditorFont {
    std::string face;
    int points = 0;   ///< rounded point size
    int weight = 400; ///< 100 to 900; 400 normal; 0 "any"
    bool italic = false;

    bool operator==(const EditorFont&) const = default;
};

/// What the pages General, Text and Mail hold: every control's value, as the dialog opens and as "OK"
/// finds it. Numbers the user types stay text until "OK" reads them (DecimalOfText).
struct PreferencesForm {
    // General
    bool startShortcut = true; ///< "Show "Getting Started" dialog when starting up": Yes
    bool toolbar = true;       ///< "Display Toolbar": Yes
    bool buttonsUi = true;     ///< "Database Interface": " Buttons"
    int strFieldSizeIndex = 1; ///< entry of "Length for string fields in new db"
    bool wrapMenu = false;     ///< "Display Auto-Wrap option in menu": Yes
    bool logView = false;      ///< "Display Log when sending mail": Yes
    bool dbExportItem = true;  ///< "Database Export": "Include field names"

    // Text
    EditorFont font;          ///< the font shown in the sample field
    int dateFormatIndex = -1; ///< entry of "Date Format"; -1 none

    // Mail
    int sendContinueChoice = 0;      ///< 0 ignore and continue, 1 display dialog, 2 terminate
    int addrSetTypeChoice = 0;       ///< 0 To, 1 Cc, 2 Bcc
    bool lineLengthToWindow = false; ///< "Set line length to text window width": Yes
    /// entry of "Default recipient field": 0 "None", 1 to 20 the fields; -1 none
    int recipientFieldIndex = 1;
    std::string oneTimeSend = "1"; ///< "Number of mails per batch" as typed
    std::string sendWait = "0";    ///< "Interval to wait after each batch" (seconds) as typed
    std::string connectWait = "0"; ///< "Waiting Period before resending after error" (minutes) as typed
    std::string testEmailAddress;
    bool useAllMail = false;        ///< "Use all emails" (else "Emails with subject lines including")
    std::string unsubscribeSubject; ///< the subject text; enabled only while useAllMail is false
    bool deleteAfterCheck = false;  ///< "Delete Unsubscribe Emails from Server": Yes
    bool checkAllMail = false;      ///< "Check All Mails"
    /// "Check last ... emails" as typed; enabled only while checkAllMail is false
    std::string lastMails = "200";
    bool saveSeparateLog = false;     ///< "Save separate log files"
    std::string saveLocation;         ///< the folder chosen with "Choose save location"
    bool moveBouncedRecipient = true; ///< hidden: "Move recipients to Bounced Emails group"
    bool delBouncedEmail = false;     ///< hidden: "Delete Bounced Emails from Server": Yes

    bool operator==(const PreferencesForm&) const = default;
};

/// The pages as the dialog opens with `settings` and the date entries `dates` (DateFormatChoices()).
[[nodiscard]] PreferencesForm PreferencesFormFromSettings(const Settings& settings,
                                                          const std::vector<DateFormatChoice>& dates);

/// What "OK" did.
struct PreferencesOutcome {
    /// False: "Save separate log files" is checked without a location; nothing was taken over and the
    /// dialog says string 706 ("Notification", warning) and stays open.
    bool accepted = false;
    /// The chosen font was bold or italic: say string 476 (caption 475, information); the font was taken
    /// with normal weight and without italic all the same.
    bool fontStylesCancelled = false;
};

/// "OK": the check, then every page's values into `settings` in the order the dialog shows them. A date
/// entry of -1 (none) keeps "DateFormat"; the font is taken as face and point size only.
[[nodiscard]] PreferencesOutcome
ApplyPreferences(const PreferencesForm& form, const std::vector<DateFormatChoice>& dates, Settings& settings);

/// True while the Tools menu holds "Auto-Wrap...": "Wrap" is not 0 (at start-up and after "OK").
[[nodiscard]] bool AutoWrapCommandShown(const Settings& settings);

} // namespace corvane::settings
