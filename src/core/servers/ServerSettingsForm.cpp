/*
 * Runs the Server Settings dialog's commands on copies of the standard server entry, the project's
 * server record and the server list. The constructor fills the public standard, project and
 * advanced groups from those copies. Commands either read the groups to add entries to m_list or
 * copy a list entry back into the groups, and applyDetected is the one command that also writes
 * m_standard. On OK, acceptedStandard and acceptedProject write the groups over the stored copies,
 * so fields the dialog does not show keep their values.
 */
#include "servers/ServerSettingsForm.h"

namespace corvane::servers {

namespace {

constexpr int kAuthWithPassword = 5; ///< SMTP authentication with user name and password

// The bound is Count(), not Capacity: ServerList::At would still reach slots past the used
// entries, but this check refuses them.
bool validIndex(const ServerList& list, int index) {
    return index >= 0 && index < list.Count();
}

} // namespace

ServerSettingsForm::ServerSettingsForm(const ServerEntry& standardEntry,
                                       const mail::ProjectServerSettings& projectRecord,
                                       const ServerList& list)
    : m_standard(standardEntry), m_project(projectRecord), m_list(list) {
    // Brace order must follow the members of StandardFields (from, name, ...). The advanced values
    // come from the standard entry, never from the project record.
    standard = {standardEntry.from,    standardEntry.name,         standardEntry.smtpServer,
                standardEntry.replyTo, standardEntry.smtpUserName, standardEntry.smtpPassword};
    project = {projectRecord.smtpServer, projectRecord.popServer, projectRecord.userId,
               projectRecord.password};
    advanced = {standardEntry.smtpPort, standardEntry.smtpVerifMethod, standardEntry.smtpAuthType,
                standardEntry.smtpConnectionType};
}

AddOutcome ServerSettingsForm::addStandard() {
    // All three required fields are checked before anything is added. The entry starts as a
    // default ServerEntry, so its POP3 server, user ID and password stay empty while the advanced
    // values go in.
    if (standard.name.empty() || standard.from.empty() || standard.smtpServer.empty())
        return AddOutcome::NothingEntered;
    return m_list.Add(withStandardFields(ServerEntry{})) ? AddOutcome::Added : AddOutcome::ListFull;
}

AddOutcome ServerSettingsForm::addProject() {
    if (project.smtpServer.empty() || project.popServer.empty() || project.userId.empty())
        return AddOutcome::NothingEntered;
    // Only the four project fields are set; every other field keeps the value of a default
    // ServerEntry.
    ServerEntry entry;
    entry.smtpServer = project.smtpServer;
    entry.popServer = project.popServer;
    entry.userId = project.userId;
    entry.password = project.password;
    return m_list.Add(entry) ? AddOutcome::Added : AddOutcome::ListFull;
}

bool ServerSettingsForm::useAsStandard(int index) {
    if (!validIndex(m_list, index))
        return false;
    const ServerEntry& entry = m_list.At(index);
    // Only the groups change here; m_standard takes these values when acceptedStandard writes the
    // groups over it.
    standard = {entry.from,    entry.name,         entry.smtpServer,
                entry.replyTo, entry.smtpUserName, entry.smtpPassword};
    advanced = {entry.smtpPort, entry.smtpVerifMethod, entry.smtpAuthType, entry.smtpConnectionType};
    return true;
}

bool ServerSettingsForm::useAsProject(int index) {
    if (!validIndex(m_list, index))
        return false;
    const ServerEntry& entry = m_list.At(index);
    project = {entry.smtpServer, entry.popServer, entry.userId, entry.password};
    return true;
}

bool ServerSettingsForm::remove(int index) {
    // No confirmation is asked here, and ServerList::Remove refuses an index outside the list.
    return m_list.Remove(index);
}

void ServerSettingsForm::copyUp() {
    standard.smtpServer = project.smtpServer;
}

void ServerSettingsForm::copyDown() {
    // In ProjectFields order, smtpServer takes the standard one while popServer, userId and
    // password become empty.
    project = {standard.smtpServer, {}, {}, {}};
}

void ServerSettingsForm::clearProject() {
    project = {};
}

void ServerSettingsForm::applyDetected(int port, int connectionType, bool authenticated) {
    // Each chained assignment sets the stored entry and the working value together.
    m_standard.smtpPort = advanced.port = port;
    m_standard.smtpConnectionType = advanced.connectionType = connectionType;
    // Only the mode depends on authentication (5 or 0); port and connection type are taken as
    // given.
    m_standard.smtpAuthType = advanced.authType = authenticated ? kAuthWithPassword : 0;
    if (authenticated) {
        m_standard.smtpVerifMethod = advanced.verifMethod = 0;
        m_standard.smtpUserName = standard.smtpUserName;
        m_standard.smtpPassword = standard.smtpPassword;
    } else {
        m_standard.smtpUserName.clear();
        m_standard.smtpPassword.clear();
        // Without authentication the working method falls back to the method the stored entry
        // holds, from construction or an earlier call.
        advanced.verifMethod = m_standard.smtpVerifMethod;
    }
    // The fields mirror the entry last, so an unauthenticated result also empties the SMTP user
    // and password fields.
    standard.smtpUserName = m_standard.smtpUserName;
    standard.smtpPassword = m_standard.smtpPassword;
}

ServerEntry ServerSettingsForm::acceptedStandard() const {
    // Starting from m_standard keeps the stored entry's POP3 server, user ID and password, which
    // the standard group does not hold.
    return withStandardFields(m_standard);
}

ServerEntry ServerSettingsForm::withStandardFields(ServerEntry entry) const {
    entry.name = standard.name;
    entry.from = standard.from;
    entry.smtpServer = standard.smtpServer;
    entry.replyTo = standard.replyTo;
    entry.smtpUserName = standard.smtpUserName;
    entry.smtpPassword = standard.smtpPassword;
    entry.smtpPort = advanced.port;
    entry.smtpVerifMethod = advanced.verifMethod;
    entry.smtpAuthType = advanced.authType;
    entry.smtpConnectionType = advanced.connectionType;
    return entry;
}

mail::ProjectServerSettings ServerSettingsForm::acceptedProject() const {
    // Starting from m_project keeps every field the dialog does not set. The SMTP user and
    // password come from the standard group because the project group has none.
    mail::ProjectServerSettings record = m_project;
    record.smtpServer = project.smtpServer;
    record.popServer = project.popServer;
    record.userId = project.userId;
    record.password = project.password;
    record.smtpUserName = standard.smtpUserName;
    record.smtpPassword = standard.smtpPassword;
    record.smtpPort = advanced.port;
    record.smtpVerifMethod = advanced.verifMethod;
    record.smtpAuthType = advanced.authType;
    record.smtpConnectionType = advanced.connectionType;
    return record;
}

// Added leaves the switch and gives an empty string, as does any value outside the enum.
std::string ServerSettingsForm::OutcomeText(AddOutcome outcome) {
    switch (outcome) {
    case AddOutcome::NothingEntered:
        return kNothingEnteredText;
    case AddOutcome::ListFull:
        return kTooManyServersText;
    case AddOutcome::Added:
        break;
    }
    return {};
}

} // namespace corvane::servers
