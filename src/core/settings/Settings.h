#pragma once
// The values of the settings file that the program keeps in memory while it runs, with their defaults,
// and the load and save of the whole set.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace corvane::settings {

/// Every key of the settings table except the server list and the window placements. Members start with
/// the defaults of a missing file. Passwords are held decoded.
struct Settings {
    // SETUP: the standard server entry
    std::string from;
    std::string name;
    std::string replyTo;
    std::string smtpServer;
    std::string popServer;
    int popPort = 110;
    int popSsl = 0;
    bool popAllowUntrustedCert = false;
    std::string userId;
    std::string password; ///< POP3 password, decoded
    int authType = 1;
    int smtpPort = 25;
    int smtpVerifMethod = 0;
    int smtpAuthType = 0;
    std::string smtpUserName;
    std::string smtpPassword; ///< decoded
    int smtpConnectionType = 0;
    bool smtpAllowUntrustedCert = false;

    // SETUP: recipients, attachments, logs
    int autoGroupEnabled = 0;
    int autoGroupField = -1;
    int automatic = 0;
    int attachmentAllocationEnabled = 0; ///< written by SaveSettings, never read: LoadSettings gives 0
    int attachmentAllocationSendIfAttachmentNotSpecified = 0;
    int attachmentAllocationSendIfAttachmentNotFound = 1;
    int attachmentAllocationUseFileExtensions = 0;
    int attachmentAllocationField = -1;
    std::string attachmentAllocationFolder;
    std::string testEmailAddress;
    int defaultRecipientField = 0;
    int openDatabaseAfterImport = 1;
    int saveSeparateLog = 0;
    std::string separateSaveLocation;

    // SETUP: editing and sending
    std::string dateFormat = "%Y-%m-%d"; ///< an empty stored value keeps this
    int encode = 0;
    int sendContinue = 1;
    int logView = 0;
    int wrap = 0;
    int toolbar = 1;
    int ui = 1;
    std::string font = "Courier"; ///< string 473
    int fontSize = 12;            ///< string 474
    int oneTimeSend = 1;
    int sendWait = 0;
    int connectWait = 0;
    int deferRetryWait = 300; ///< seconds before a deferred mail is first tried again (then doubled)
    /// Tries again of a deferred mail; 0 turns deferral off: a temporary refusal is then a failure like any
    /// other (tried once more at once after a reconnect, then the error policy decides).
    int deferRetryCount = 2;
    bool startShortcut = true;
    bool confirmSend = true; ///< the window asks once before a real run, naming its count, choice and server
    int addrSetType = 0;
    bool dbExportItem = true;
    int strFieldSize = 100;
    std::string databaseFind;
    std::string databaseReplace;
    bool length = false;
    std::string defaultDbPath;                  ///< written only by "Set Current Database as default"
    std::string databasePassword = "rivetlamp"; ///< password of the embedded database engine

    // UNSUBSCRIBE: request detection
    int useAllMail = 0;
    std::string unsubscribeEmailSubjectIncluding;
    int checkAllMail = 0;
    int lastMails = 200;
    int deleteAfterCheck = 0;
    // UNSUBSCRIBE: the mailbox; written only by its dialog, never by SaveSettings
    std::string unsubscribeAddr;
    int unsubscribePort = 110;
    int unsubscribeSsl = 0;
    std::string unsubscribeId;
    std::string unsubscribePw; ///< stored as typed, not encoded
    std::string unsubscribeStopMail;
    bool unsubscribeAllowUntrustedCert = false;
    // UNSUBSCRIBE: the List-Unsubscribe header of sent mails; written by the preferences' page "Sending
    // and signing" when it ends with OK (and by corvane-cli), never by SaveSettings
    bool listUnsubscribe = true;    ///< offer a mailto: link to "StopMail" with the keyword as subject
    std::string listUnsubscribeUrl; ///< an https address that unsubscribes with one click; empty: none

    // DKIM: signing of sent mails (any set: signed, and then all three are needed); written by the
    // preferences' page "Sending and signing" on OK (and by corvane-cli), never by SaveSettings
    std::string dkimDomain;
    std::string dkimSelector;
    std::string dkimPrivateKeyFile; ///< read when a run starts sending; never copied

    // BOUNCED
    int moveBouncedRecipient = 1;
    int delBouncedEmail = 0;

    // WINDOW
    bool showFieldWnd = true;

    // HISTORY
    std::string autoBoxText; ///< written only by "Auto Frame"

    bool operator==(const Settings&) const = default;
};

/// Reads every member from the settings file at `path`; a missing or unreadable file gives the defaults.
/// "AttachmentAllocationEnabled" is not read (always 0).
[[nodiscard]] Settings LoadSettings(const std::filesystem::path& path);

/// Loads the file at `path`, sets the keys that the program writes when its main window closes and saves
/// the file (created mode 0600). Keys written only by their own dialog or command ("DefaultDBPath",
/// "AutoBoxText", the unsubscribe mailbox) and every other key of the file keep their stored values.
/// Returns an empty error code on success. A text holding a line break cannot be stored: that key keeps
/// its stored value, the rest is saved and std::errc::invalid_argument is returned.
[[nodiscard]] std::error_code SaveSettings(const std::filesystem::path& path, const Settings& settings);

/// How a key's value is kept in the file.
enum class ValueKind {
    Text,
    Integer,
    Boolean,         ///< 0 or 1
    EncodedPassword, ///< a password stored with EncodePassword
    PlainPassword,   ///< a secret stored as typed
};

/// Description of one key of the settings table.
struct KeyInfo {
    std::string_view section;
    std::string_view key;
    ValueKind kind;
};

/// The table entry of `section`/`key` (names in any letter case), or nullptr for keys outside the table
/// (the server list, window placements, unknown keys).
[[nodiscard]] const KeyInfo* FindKeyInfo(std::string_view section, std::string_view key);

/// The default of a key of the settings table as stored text ("110" for SETUP/POPPort), or nothing for
/// keys outside the table.
[[nodiscard]] std::optional<std::string> DefaultValue(std::string_view section, std::string_view key);

} // namespace corvane::settings
