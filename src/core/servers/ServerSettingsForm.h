#pragma once
// The rules of the Server Settings dialog: its standard and project groups, the working advanced values and
// the commands on the server list. The window copies its fields in before a command and shows them after.

#include "mail/ProjectServerSettings.h"
#include "servers/ServerEntry.h"
#include "servers/ServerList.h"

#include <string>

namespace corvane::servers {

/// Caption of the dialog and of its messages (string-table text).
inline constexpr int kServerSettingsCaptionId = 579;
inline constexpr const char* kNothingEnteredText = "No information has been entered.";
inline constexpr const char* kTooManyServersText =
    "You have exceeded the maximum number of servers that can be registered.";
inline constexpr const char* kStandardUsedText =
    "Standard Settings are used when no Project Settings are set.";

/// The fields of the standard group.
struct StandardFields {
    std::string from;
    std::string name;
    std::string smtpServer;
    std::string replyTo;
    std::string smtpUserName;
    std::string smtpPassword;
    bool operator==(const StandardFields&) const = default;
};

/// The fields of the project group.
struct ProjectFields {
    std::string smtpServer;
    std::string popServer;
    std::string userId;
    std::string password;
    bool operator==(const ProjectFields&) const = default;
};

/// The four values the advanced dialog edits; the dialog keeps them apart from the standard entry until OK.
struct AdvancedValues {
    int port = 25;
    int verifMethod = -1;
    int authType = 0;
    int connectionType = 0;
    bool operator==(const AdvancedValues&) const = default;
};

/// What an add command did.
enum class AddOutcome { Added, NothingEntered, ListFull };

/// The dialog's working state. Owns copies of the standard entry, the project record and the server list;
/// the caller takes them back through acceptedStandard()/acceptedProject() on OK.
class ServerSettingsForm {
public:
    ServerSettingsForm(const ServerEntry& standard, const mail::ProjectServerSettings& project,
                       const ServerList& list);

    StandardFields standard;
    ProjectFields project;
    AdvancedValues advanced;

    [[nodiscard]] const ServerList& list() const { return m_list; }
    /// The entry being edited (POP3 values and fields the dialog does not show live here).
    [[nodiscard]] ServerEntry& standardEntry() { return m_standard; }

    /// "Add To List" of the standard group: needs name, address and SMTP server.
    AddOutcome addStandard();
    /// "Add To List" of the project group: needs SMTP server, POP3 server and user ID.
    AddOutcome addProject();
    /// "Use As Standard Settings" with entry `index`; false without a valid entry.
    bool useAsStandard(int index);
    /// "Use As Project Settings" with entry `index`; false without a valid entry.
    bool useAsProject(int index);
    /// "Delete": removes entry `index` at once; false without a valid entry.
    bool remove(int index);
    /// "Copy Up": the project SMTP server becomes the standard one.
    void copyUp();
    /// "Copy Down": the standard SMTP server goes to the project group, whose other fields are cleared.
    void copyDown();
    /// "Clear": empties the project group.
    void clearProject();
    /// "Automatic" answered Yes: the standard entry and the working values take the port, connection type
    /// and mode (5 with authentication, else 0). With authentication the method becomes 0 and the entry's
    /// SMTP user and password take the fields' texts; without, both are emptied and the working method takes
    /// the entry's. The SMTP user and password fields then show the entry's.
    void applyDetected(int port, int connectionType, bool authenticated);

    /// The standard entry as OK hands it back: the standard fields and the working advanced values.
    [[nodiscard]] ServerEntry acceptedStandard() const;
    /// The project record as OK hands it back: the project fields, the SMTP user and password of the
    /// standard group and the working advanced values; the carried integer stays.
    [[nodiscard]] mail::ProjectServerSettings acceptedProject() const;

    /// The list's message for an outcome (empty for Added).
    [[nodiscard]] static std::string OutcomeText(AddOutcome outcome);

private:
    /// `entry` with the standard group's fields and the advanced values of the form written over it.
    [[nodiscard]] ServerEntry withStandardFields(ServerEntry entry) const;

    ServerEntry m_standard;
    mail::ProjectServerSettings m_project;
    ServerList m_list;
};

} // namespace corvane::servers
