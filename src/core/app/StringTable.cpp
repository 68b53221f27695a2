/*
 * Keeps the program's English texts as number and text pairs and answers LoadResString lookups by
 * number. The pairs are written in feature groups, not in numeric order. A lambda that runs while
 * the program is compiled copies them into an array sorted by number, and a static_assert stops
 * the build if any number appears twice. Each lookup is a binary search of that array, so the
 * written order never matters and nothing is sorted or set up at run time; only the returned
 * std::string is made per call. The texts carry placeholders in several styles (%d, %1, %1!d!,
 * %1%!), which this file returns untouched for the calling code to fill in.
 */
#include "app/StringTable.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>

namespace corvane::app {

namespace {

// A plain aggregate, so that whole arrays of it can be built, copied and sorted in a constant
// expression. Each entry pairs one number with one text, and the text is a string literal that
// lives for the whole program, so the pointer is still valid whenever a lookup copies it out.
struct Entry {
    // The lookup key, and the only field that must be unique. Numbers need not be contiguous: 130
    // is followed by 132, and 2001 to 2024 jump to 5001. The same text may sit under several
    // numbers, as "Corvane" does under 128, 229 and 466, and "Save" does under 136, 280 and 568.
    int id;
    // Returned exactly as written, including leading or trailing blanks, embedded "\n" and "\t"
    // ("Add Record\tCtrl+Ins"), and a text of a single blank (5010). Such a text still comes back
    // non-empty, so it differs from an unknown number, which gives an empty string.
    const char* text;
};

// The English string table. Texts are kept exactly as the program shows them: odd spellings, double
// blanks, leading and trailing blanks and the placeholders of the code that fills them in. Entries are
// grouped by the feature that shows them and ascend within a group; the lookup table below is sorted.
// clang-format off
constexpr Entry kEntries[] = {
    // application name and start-up
    {128, "Corvane"},
    {229, "Corvane"},
    {288, "Unknown error code %08x (%d)"},
    {422, "Please click the button below to set your password."},
    {423, "Passwords don't match. Please reenter password."},
    {424, "The password is incorrect."},
    {466, "Corvane"},
    {518, "No *.klb file has been opened. Select  \"Edit Database\" and open a database from the File menu or save the current data using \"Save database file...\"."},
    {519, "Do not load default database on startup."},
    {520, "The database \"%1%!\" has been set as the default!"},

    // main window
    {134, "This document has not been saved. Do you wish to save it?"},
    {135, "Confirm Save"},
    {249, "Clear Database"},
    {250, "Do you want to clear the database?"},
    {461, "Delete Attachment"},
    {462, "Delete attachment file?"},
    {464, "Delete HTML Mail"},
    {465, "Do you wish to delete the HTML mail?"},
    {468, "Untitled"},
    {469, "The field's set length is %d symbols. "},
    {470, "There are %d items in the database."},
    {471, "There are %d attachments."},
    {472, "There are %d HTML files."},
    {594, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {612, "Text"},
    {613, "HTML"},
    {648, "No test address has been specified. Select the Mail tab in the Options dialog to specify."},

    // main window toolbar tooltips
    {566, "New"},
    {567, "Open"},
    {568, "Save"},
    {569, "Select HTML Template"},
    {570, "Send"},
    {571, "Preview"},
    {572, "Edit Database"},
    {573, "Import Data File"},
    {574, "Export Database"},
    {575, "Auto Line Insert"},
    {576, "Auto Frame Insert"},
    {577, "Character Count"},
    {578, "Edit Field Name"},
    {579, "Server Settings"},
    {580, "Preferences"},

    // mail project files and mail templates
    {136, "Save"},
    {137, "A file with this name already exists. Do wish to overwrite it?"},
    {140, "Load"},
    {146, "This file cannot be opened."},
    {481, "Corvane File(*.kly)|*.kly|All Files(*.*)|*.*||"},
    {655, "Delete Template"},
    {656, "Are you sure you want to delete this template?"},

    // preferences
    {421, "%d/%m/%Y|dd/MM/yyyy|%d/%m/%y|dd/MM/yy|%#d/%#m/%Y|d/M/yyyy|%#d/%#m/%y|d/M/YY|%d-%m-%Y|dd-MM-yy|%d-%m-%y|dd-MM-yyyy|%#d-%#m-%Y|d-M-yy|%#d-%#m-%y|dd-MM-yyyy|%#d-%#m-%Y|d-M-yy|%#d-%#m-%y|d-M-yyyy|%d.%m.%Y|dd.MM.yy|%d.%m.%Y|dd.MM.yyyy|%d.%b.%Y|dd.MMM.yyyy|%#d.%#m.%y|d.M.yy|%#d.%#m.%Y|d.M.yyyy|%Y-%m-%d|yyyy-MM-dd"},
    {473, "Courier"},
    {474, "12"},
    {475, "Preferences"},
    {476, "Bold and Italic font styles cannot be used. These settings have been cancelled."},
    {585, "General"},
    {586, "Text"},
    {587, "Mail"},
    {588, "Auto-Wrap..."},
    {608, "None"},
    {706, "Please specify log file save location in Mail tab."},

    // text tools
    {522, "Automatic Word-Wrap"},
    {523, "The length you specified is not valid."},
    {619, "Single byte katakana check"},
    {620, "Single byte katakana are found!\nDo you want to change them to double-byte katakana?"},
    {621, "No single byte katakana found."},

    // database file
    {129, "This file already exists. Do you want to replace it?"},
    {130, "The default database file could not be found."},
    {132, "Do you want to replace the current project database?"},
    {156, "Do you want to save your changes to the project database?"},
    {647, "Could not create database. Please contact Support at support@corvane.example"},

    // records
    {521, "The length of the field text exceeds the set field length!"},

    // default field captions: 20 record fields, the date and the three automatic texts
    {2001, "Mail Address"},
    {2002, "Name"},
    {2003, "field3"},
    {2004, "field4"},
    {2005, "field5"},
    {2006, "field6"},
    {2007, "field7"},
    {2008, "field8"},
    {2009, "field9"},
    {2010, "field10"},
    {2011, "field11"},
    {2012, "field12"},
    {2013, "field13"},
    {2014, "field14"},
    {2015, "field15"},
    {2016, "field16"},
    {2017, "field17"},
    {2018, "field18"},
    {2019, "field19"},
    {2020, "field20"},
    {2021, "Date"},
    {2022, "Text 1"},
    {2023, "Text 2"},
    {2024, "Text 3"},

    // database editor
    {147, "All Records"},
    {150, "Sent"},
    {151, "Select"},
    {152, "Open Database File."},
    {153, "Save Database File..."},
    {155, "KLV database(*.klb)|*.klb||"},
    {201, "The root group cannot be modified!"},
    {202, "Add Group"},
    {204, "Do you want to delete this group?"},
    {233, "Field Input"},
    {234, "\"\""},
    {235, "Edit Database"},
    {237, "Add Data"},
    {238, "Next Record"},
    {239, "Add Another"},
    {241, "Delete Record"},
    {242, "Do you want to delete the selected record(s) permanently from the database?"},
    {430, "Please enter your POP/IMAP server settings in the Server Settings dialog."},
    {548, "No group name has been set!"},
    {635, "Number of records currently displayed= %d"},
    {636, "Group already exists."},
    {658, "Delete Record from Group"},
    {659, "Do you want to delete the selected records from current group?"},
    {661, "Unsubscribed"},
    {663, "Cannot remove group item of 'Unsubscribe'"},
    {697, "Please input the information required to use the Unsubscribe function in the Preferences dialog."},
    {714, "Bounced Emails"},
    {715, "Cannot remove group item of 'Bounced Emails'"},

    // data import
    {480, "CSV File(*.csv)|*.csv|DAT File(*.dat)|*.dat|Text File(*.txt)|*.txt|Excel File (*.xls;*.xlsx)|*.xls; *.xlsx|All Files(*.*)|*.*||"},
    {509, "Load data"},
    {510, " Reading data"},
    {511, "The excess text will be trimmed from the field data:\n"},
    {512, "Import Data File"},
    {513, "Unable to load any more data. Data import has been cancelled."},
    {549, "Select Data"},
    {550, "You can only import 20 fields or less. Please deselect some fields."},
    {583, "Select the data fields you wish to import. The imported data will be attached to the current database."},
    {681, "Please select the item you want to import."},

    // database export and delete-by-file
    {245, "Export Database"},
    {426, "No duplicate data found."},
    {427, "Duplicate data deleted."},
    {482, "CSV Format(*.csv)|*.csv|Tab-delimited Text(*.txt)|*.txt||"},
    {713, "Select the data field you wish to compare. The imported data will be removed from current database."},

    // duplicates, address checks, automatic groups, search and replace
    {417, "Please select a record.\n(You can only select an input field)"},
    {419, "Duplicate data has been deleted."},
    {460, "Delete Duplicates"},
    {595, "Check Mail Addresses"},
    {596, "Mail address doesn not contain the @ mark."},
    {597, "Mail address contains double-byte characters."},
    {598, "No invalid mail addresses found."},
    {599, "Mail address contains a comma."},
    {610, "Text not found. Search again for begining of database?"},
    {611, "All replacements were implemented."},
    {622, "Delete All Invalid Addresses"},
    {624, "All Invalid Addresses deleted."},
    {633, "Auto Group"},
    {634, "Allocating data to groups, please wait."},
    {682, "Do you want to assign the current data to groups?"},

    // mail character sets
    {525, "Japanese (SHIFT-JIS)"},
    {526, "Japanese (ISO)"},
    {527, "Japanese (EUC-JP)"},
    {528, "English (US-ASCII)"},
    {529, "Korean (EUC-KR)"},
    {530, "Chinese (BIG5)"},
    {531, "Chinese (BIG5-HKSCS)"},
    {532, "Chinese (EUC-TW)"},
    {533, "Chinese (GBK/GB2312)"},
    {534, "Chinese (GB18030)"},
    {535, "Chinese (HZ-GB2312)"},
    {536, "Chinese (ISO)"},
    {537, "Central European (ISO-8859-2)"},
    {538, "Central European (ISO-8859-16)"},
    {539, "Central European (WINDOWS)"},
    {540, "Southern European (ISO)"},
    {541, "Nordic (ISO)"},
    {542, "Nordic (Windows)"},
    {543, "Celtic (ISO)"},
    {544, "Greek (ISO)"},
    {545, "Greek (WINDOWS)"},
    {546, "Arabic (ISO)"},
    {547, "Arabic (WINDOWS)"},
    {7301, "Unicode (UTF-8)"},
    {7302, "%1 of %2 mail(s) would lose characters that the character set \"%3\" cannot hold: %4"},
    {7303, "Record %1, %2: %3"},
    {7304, "%1: %2"},
    {7305, "Sender name"},
    {7306, "Reply-To"},
    {7307, "Text body"},
    {7308, "HTML body"},

    // message assembly
    {505, "Recipient"},

    // SMTP session errors; "%1" stands for the server's last reply
    {252, "Failed to base64 encode data"},
    {253, "Failed to base64 decode data"},
    {254, "Failed to QP encode data"},
    {255, "Failed to Q encode data"},
    {256, "File too large to send."},
    {257, "Unexpected SMTP Login response, Last Response: %1"},
    {258, "Unexpected EHLO response, Last Response: %1"},
    {259, "Unexpected HELO response, Last Response: %1"},
    {261, "Unexpected MAIL FROM response, Last Response: %1"},
    {262, "Unexpected DATA response, Last Response: %1"},
    {266, "Unexpected End of Message response, Last Response: %1"},
    {270, "Unexpected RCPT TO response, Last Response: %1"},
    {271, "A graceful disconnect had occurred, Last Response: %1"},
    {272, "Unexpected AUTH LOGIN response, Last Response: %1"},
    {273, "Unexpected AUTH LOGIN username request, Last Response: %1"},
    {274, "Unexpected AUTH LOGIN username response, Last Response: %1"},
    {275, "Unexpected AUTH LOGIN password request, Last Response: %1"},
    {276, "Unexpected AUTH LOGIN password response, Last Response: %1"},
    {277, "Unexpected AUTH PLAIN response, Last Response: %1"},
    {278, "Unexpected CRAM-MD5 response, Last Response: %1"},
    {279, "Unexpected CRAM-MD5 digest response, Last Response: %1"},
    {516, "Unexpected AUTH NTLM response, Last Response: %1"},
    {625, "IDS_KETRASMTP_FAIL_CREATE_SSL_SOCKET"},
    {629, "IDS_KETRASMTP_FAIL_RECEIVE_VIASSL"},
    {630, "IDS_KETRASMTP_UNEXPECTED_STARTTLS_RESPONSE"},
    {631, "IDS_KETRASMTP_FAIL_CONNECT_VIASSL"},
    {632, "IDS_KETRASMTP_FAIL_SEND_VIASSL"},

    // SMTP connection
    {488, "Connected to SMTP server."},
    {489, "Unable to connect to SMTP server."},
    {506, "No Auth"},
    {508, "SMTP"},

    // sending
    {280, "Send"},
    {282, "No mail address has been specified."},
    {283, "Mail addresses in the database will not be used.\nMails will be sent to the address specified in the Mail Address field."},
    {286, "Mail cannot be sent as there is no data in the database."},
    {291, "Mail transmission complete."},
    {292, "Was unable to send one or more mails. Please check log file for details."},
    {293, "Mail transmission has been cancelled. Please check log file for details."},
    {295, "View Log"},
    {296, "Transmission Error"},
    {297, "Was unable to send mail number %1!d!. \n[%2!d!]%3%\n\nWould you like to try and send this mail again? \n(Clicking [No] will skip this mail. Clicking [Cancel] will stop any further mails from being sent.)"},
    {298, "Was unable to send mail number %1!d!. \n%2%\n\nThis mail was skipped.\n(Clicking [Cancel] will stop any further mails from being sent.)"},
    {490, "Connection to SMTP server has been broken."},
    {491, "Mail transmission ended."},
    {492, "Merging mail data."},
    {493, "Mail cannot be sent as the mail address contains double-byte characters."},
    {497, "Subject"},
    {498, "A problem occurred during transmission."},
    {499, "Retransmission was unsuccessful."},
    {500, "Mail transmission terminated."},
    {501, "Mail transmission completed."},
    {502, "Reconnected to SMTP server."},
    {503, "Mail transmission resumed by  user."},
    {504, "Mail transmission cancelled by user."},
    {614, "Error creating Dialog"},
    {615, "Error Creating Dialog Object"},
    {616, "Init socket error"},
    {651, "e-mail wasn’t sent because an allocated attachment wasn’t found."},

    // transmission log
    {411, "Log error"},
    {412, "Can't write to log file."},

    // progress window status texts
    {5001, "Connecting to SMTP server"},
    {5004, "Compiling mail."},
    {5006, "Transmitting mail. "},
    {5007, "Disconnecting from server."},
    {5008, "Standing by"},
    {5009, "Standing by"},
    {5010, " "},

    // explanations of failed transmissions
    {5011, "Invalid command sent to SMTP server."},
    {5012, "SMTP server verification unsuccessful."},
    {5013, "Timeout has occurred while trying to access SMTP server."},
    {5014, "Transmission terminated by user."},
    {5015, "Access refused by SMTP server."},
    {5016, "Attachment files were not sent as they could not be found. "},
    {5017, "SMPT server did not accept mail."},
    {5018, "Disconnected from SMTP server."},
    {5019, "Cannot connect to SMTP server."},

    // mails the server deferred, tried again at the end of the run
    {5060, "The server asked to send this mail later. It is sent again at the end of the transmission."},
    {5061, "Trying the deferred mails again."},
    {5062, "Waiting for %1 deferred recipients, %2 left"},
    {5063, "Deferred mail not sent: the wait for it was ended."},
    {5064, "Sent: %1 (after a deferral: %2), failed: %3, uncertain: %4"},
    // the run journal
    {7101, "The results of an interrupted run on %1 were recovered: %2 sent, %3 failed."},
    {7102, "%1 mail(s) may have been delivered: the connection broke after the mail was handed over and before the server answered. These records are not sent again until you decide."},
    {7103, "The connection broke after the mail was handed over and before the server answered: the mail may have been delivered. It is not sent again automatically."},
    {7104, "The results of the interrupted run could not be written into the file; they are kept and applied at the next open."},
    {7105, "The run was stopped before this mail was handed over to the server: it was not sent, and its record "
           "keeps the status it had."},
    {7106, "Mail cannot be sent as the Reply-To address contains double-byte characters, a line break or a "
           "control character, which a mail header cannot carry. Correct the Reply-To address in the server "
           "settings."},
    {7107, "Mail cannot be sent as the one-click unsubscribe address does not name each recipient in its path "
           "or query. Put a merge tag there, such as https://example.com/unsubscribe?address=[[Mail Address]], "
           "so that each recipient's link names that recipient (User Preferences, Sending and signing)."},

    // timed sending
    {581, "Timer Setting"},
    {582, "You  have selected a time in the past."},
    {683, "Do you want to cancel the timer?"},

    // mail export
    {243, "Export Mail Text"},
    {246, "Export HTML Mail"},
    {247, "Cannot create folder."},
    {248, "Export completed."},
    {483, "Text file(*.txt)|*.txt||"},

    // main window menu commands
    {32771, "New"},
    {32772, "Open..."},
    {32774, "Save..."},
    {32775, "Export Mail..."},
    {32776, "Send..."},
    {32777, "Preview..."},
    {32780, "Save As Template..."},
    {32781, "Select HTML Template..."},
    {32782, "Edit HTML Template..."},
    {32788, "Undo"},
    {32789, "Cut"},
    {32790, "Copy"},
    {32791, "Paste"},
    {32792, "Delete"},
    {32794, "Auto Line..."},
    {32796, "Count Characters..."},
    {32797, "Edit Field Name..."},
    {32798, "Set Timer..."},
    {32802, "Server Settings..."},
    {32804, "Manual"},
    {32807, "About Corvane..."},
    {32808, "Edit DataBase..."},
    {32809, "Import DataBase..."},
    {32810, "Export DataBase..."},
    {32811, "Clear DataBase"},
    {32812, "Save As..."},
    {32829, "Select All"},
    {32830, "Page Setting..."},
    {32831, "Print..."},
    {32832, "Set Current Database as default"},
    {32833, "Display Field Window"},
    {32834, "Select Template..."},
    {32835, "Auto Frame..."},
    {32845, "Auto-Wrap..."},
    {32846, "Exit"},
    {32848, "Delete HTML Template..."},
    {32859, "User Preferences..."},
    {32865, "Delete File ..."},
    {32867, "Check Katakana"},
    {32886, "Add attachment..."},
    {32887, "Open Text file..."},
    {32889, "Character Encoding"},
    {32890, "Open Log File"},
    {32922, "Delete data using file..."},
    {33001, "Text 1"},
    {33002, "Text 2"},
    {33003, "Text 3"},

    // database editor menu commands
    {32813, "Move To Left"},
    {32814, "Move To Right"},
    {32815, "Add Record\tCtrl+Ins"},
    {32816, "Delete Record\tCtrl+Del"},
    {32818, "Select All"},
    {32819, "Select None"},
    {32820, "Select Unsent Items"},
    {32821, "Clear Transmission Result"},
    {32822, "Sort in Ascending Order"},
    {32823, "Sort in Descending Order"},
    {32824, "Find Duplicate Data"},
    {32825, "Delete All Duplicate Data"},
    {32826, "Check Mail Addresses"},
    {32827, "Filtering On"},
    {32828, "Filtering Off"},
    {32836, "Open DataBase File"},
    {32837, "Save Project Data"},
    {32838, "Save DataBase File"},
    {32839, "Page Setting..."},
    {32840, "Print..."},
    {32841, "Exit"},
    {32842, "Add Group\tShift+Ins"},
    {32843, "Delete Group\tShift+Del"},
    {32858, "Search and Replace"},
    {32888, "Select All Records"},
    {32891, "Delete All Invalid Addresses Automatically"},
    {32895, "Auto Group..."},
    {32896, "Delete Record from Group\tDel"},
    {32901, "Display Selected"},
    {32902, "Display Sent"},
    {32903, "Display Unsent"},
    {32904, "Display Errors"},
    {32911, "Display All"},
    {32912, "Check for Unsubscribe Emails"},
    {32925, "Check for Returned Emails"},
};
// clang-format on

// The entries ordered by number for the binary search, sorted when the program is compiled.
constexpr auto kTable = [] {
    // Sized by std::size(kEntries), so the array always holds exactly as many entries as are
    // written above, and value-initialised with {} so that every element has a defined value in
    // the constant evaluation before the copy overwrites it. Because kTable is constexpr, this
    // whole lambda runs at compile time, and any step that cannot run there stops the build
    // instead of failing at start-up.
    std::array<Entry, std::size(kEntries)> table{};
    // Copies the entries in their written, grouped order; the sort below reorders only this copy,
    // so kEntries keeps its grouping.
    std::ranges::copy(kEntries, table.begin());
    // Compares entries by number alone through the &Entry::id projection, so texts are never
    // compared. Traced on the first group and the next: the written order 128, 229, 288, 422, …,
    // 520, 134, 135 becomes 128, 129, 130, 132, 134, 135, 136, …, 229, …, 288. Entries with equal
    // numbers would land next to each other in an unspecified order, which the static_assert below
    // rules out.
    std::ranges::sort(table, std::ranges::less{}, &Entry::id);
    return table;
}();

// After sorting, any two entries with the same number are neighbours, so a search for the first
// pair of adjacent equal numbers reaching end() proves that all numbers are distinct. For example,
// a second {136, …} added in another group would sit next to the first 136 and stop the build.
// Without this check, lower_bound would return whichever duplicate came first, and the other text
// could never be reached.
static_assert(std::ranges::adjacent_find(kTable, std::ranges::equal_to{}, &Entry::id) == kTable.end(),
              "a string number appears twice in the table");

} // namespace

// Returns a fresh copy of the text for `id`, or an empty string when no entry has that number.
// Zero, negative numbers and any number between or beyond the table's numbers all take the empty
// path, so the caller cannot tell a missing number from an entry whose text is empty.
std::string LoadResString(int id) {
    // Binary search over the sorted table: yields the first entry whose number is not less than
    // `id`, in about log2 of the entry count comparisons. For id 131 it stops on the entry for
    // 132; for id 134 it stops on 134 itself; for any id above the largest number (33003) it
    // yields end().
    auto it = std::ranges::lower_bound(kTable, id, std::ranges::less{}, &Entry::id);
    // Both tests are needed. end() covers ids above every number, and the number comparison covers
    // ids that fall into a gap, such as 131, where lower_bound stops on the next larger entry
    // (132) whose text must not be returned.
    if (it == kTable.end() || it->id != id)
        return {};
    // The const char* becomes a std::string, copying the text up to its terminating zero, so the
    // caller owns and may change its copy while the table stays constant.
    return it->text;
}

} // namespace corvane::app
