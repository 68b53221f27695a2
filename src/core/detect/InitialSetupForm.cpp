/*
 * Holds the rules behind the Initial Setup dialog: checking its fields, building the trial
 * connections for "Connect", copying a found connection and the fields into a server entry,
 * deciding whether the dialog is offered, and keeping or dropping a cancelled dialog's fields in
 * the settings file. The fields come from InitialSetupStart, either from the kept section or from
 * the standard server. They pass CheckInitialSetup and InitialSetupRows, and once detection finds
 * a row they reach ApplyInitialSetup. KeepInitialSetupFields writes the Kept flag with the rest,
 * and DropInitialSetupFields removes every key again.
 */
#include "detect/InitialSetupForm.h"

#include "app/PasswordEncoding.h"
#include "servers/EffectiveServerSettings.h"
#include "settings/CIniFile.h"

namespace corvane::detect {

namespace {

/// Where a Cancel keeps the fields; "Kept" tells a kept set from an empty section.
constexpr const char* Section = "INITIALSETUP";
constexpr const char* KeptKey = "Kept";
// Keys lists every key that KeepInitialSetupFields writes, the Kept flag included, so dropping
// them makes InitialSetupStart fall back to the standard server.
constexpr const char* Keys[] = {KeptKey,      "From",   "Name",     "SMTPServer",        "SMTPPort",
                                "NeedsLogin", "UserID", "Password", "AllowUntrustedCert"};

/// The connection types tried on a port of the user's choice, the safest first.
constexpr int TypesOnAPort[] = {2, 1, 0};

} // namespace

// The checks run in a fixed order and only the first empty field is reported; with both the
// address and the name empty, the problem is Field::From.
std::optional<SetupFieldProblem> CheckInitialSetup(const InitialSetupFields& fields) {
    using Field = SetupFieldProblem::Field;
    if (fields.from.empty())
        return SetupFieldProblem{Field::From, "Please input Mail address."};
    if (fields.name.empty())
        return SetupFieldProblem{Field::Name, "Please input Name."};
    if (fields.smtpServer.empty())
        return SetupFieldProblem{Field::SmtpServer, "Please input SMTP server address."};
    // Without a login, the user ID and password may stay empty.
    if (!fields.needsLogin)
        return std::nullopt;
    if (fields.userId.empty())
        return SetupFieldProblem{Field::UserId, "Please input ID."};
    if (fields.password.empty())
        return SetupFieldProblem{Field::Password, "Please input Password."};
    return std::nullopt;
}

std::vector<DetectionRow> InitialSetupRows(const InitialSetupFields& fields) {
    std::vector<DetectionRow> rows;
    // A chosen port gives three rows in the order of TypesOnAPort; port 2525 with a login yields
    // {2525,2,true}, {2525,1,true}, {2525,0,true}.
    if (fields.port > 0) {
        for (const int type : TypesOnAPort)
            rows.push_back({fields.port, type, fields.needsLogin});
        return rows;
    }
    // With a login, all five table rows are copied unchanged. Without one, the four authenticating
    // rows are copied with authenticate set to false (587/2, 587/1, 465/1, 25/0), and the table's
    // own last row is skipped.
    for (const DetectionRow& row : kDetectionRows) {
        if (fields.needsLogin)
            rows.push_back(row);
        else if (row.authenticate) // the table's own row without authentication would repeat port 25
            rows.push_back({row.port, row.connectionType, false});
    }
    return rows;
}

void ApplyInitialSetup(ServerEntry& entry, const DetectionResult& found, const InitialSetupFields& fields) {
    const bool login = fields.needsLogin;
    // ApplyDetectedSettings stores the credentials only when the found row authenticated, so
    // without a login empty strings are passed and the SMTP user name and password end up cleared.
    ApplyDetectedSettings(entry, found, login ? fields.userId : "", login ? fields.password : "");
    entry.from = fields.from;
    entry.name = fields.name;
    entry.smtpServer = fields.smtpServer;
    // With a login the same user ID and password also fill entry.userId and entry.password;
    // without one those two keep their earlier values.
    if (login) {
        entry.userId = fields.userId;
        entry.password = fields.password;
    }
}

bool NeedsInitialSetup(const ServerEntry& entry) {
    return entry.smtpServer.empty() || entry.from.empty();
}

InitialSetupFields InitialSetupStart(const std::filesystem::path& settingsFile,
                                     const settings::Settings& settings) {
    settings::CIniFile ini(settingsFile);
    ini.SetDiagnosticOutput(nullptr);
    (void)ini.Load();
    if (ini.GetBool(Section, KeptKey, false)) {
        InitialSetupFields kept;
        kept.from = ini.GetText(Section, "From", "");
        kept.name = ini.GetText(Section, "Name", "");
        kept.smtpServer = ini.GetText(Section, "SMTPServer", "");
        kept.port = ini.GetInt(Section, "SMTPPort", 0);
        kept.needsLogin = ini.GetBool(Section, "NeedsLogin", true);
        kept.userId = ini.GetText(Section, "UserID", "");
        kept.password = app::DecodePassword(ini.GetText(Section, "Password", ""));
        kept.allowUntrustedCert = ini.GetBool(Section, "AllowUntrustedCert", false);
        // A port outside 0 to 65535, such as a hand-edited 70000, becomes 0, which means
        // "Automatic".
        if (kept.port < 0 || kept.port > 65535)
            kept.port = 0;
        return kept;
    }
    const ServerEntry entry = servers::StandardServerEntry(settings);
    // The brace list fills the first five members in order, so userId takes smtpUserName and
    // password takes smtpPassword.
    InitialSetupFields fields{entry.from, entry.name, entry.smtpServer, entry.smtpUserName,
                              entry.smtpPassword};
    // Nothing stored yet: most providers want a login on one of the usual ports.
    const bool stored = !entry.smtpServer.empty();
    fields.port = stored ? entry.smtpPort : 0;
    // For example, a stored server with authentication type 0 and no user name gives needsLogin
    // false; no stored server gives true with port 0.
    fields.needsLogin = !stored || entry.smtpAuthType != 0 || !entry.smtpUserName.empty();
    fields.allowUntrustedCert = settings.smtpAllowUntrustedCert;
    return fields;
}

std::error_code KeepInitialSetupFields(const std::filesystem::path& settingsFile,
                                       const InitialSetupFields& fields) {
    settings::CIniFile ini(settingsFile);
    ini.SetDiagnosticOutput(nullptr);
    (void)ini.Load();
    // A file that was not read whole is not saved over, so none of its other keys can be lost.
    if (ini.StoppedEarly())
        return std::make_error_code(std::errc::io_error);
    // Each Set call stands before "&& stored", so every key is still attempted after a failure,
    // while stored turns false if any call refused.
    bool stored = ini.SetBool(Section, KeptKey, true);
    stored = ini.SetText(Section, "From", fields.from) && stored;
    stored = ini.SetText(Section, "Name", fields.name) && stored;
    stored = ini.SetText(Section, "SMTPServer", fields.smtpServer) && stored;
    stored = ini.SetInt(Section, "SMTPPort", fields.port) && stored;
    stored = ini.SetBool(Section, "NeedsLogin", fields.needsLogin) && stored;
    stored = ini.SetText(Section, "UserID", fields.userId) && stored;
    stored = ini.SetText(Section, "Password", app::EncodePassword(fields.password)) && stored;
    stored = ini.SetBool(Section, "AllowUntrustedCert", fields.allowUntrustedCert) && stored;
    // An empty LastError still reports a failed save, as io_error.
    if (!ini.Save())
        return ini.LastError() ? ini.LastError() : std::make_error_code(std::errc::io_error);
    // A text with a line break cannot be kept; the rest is.
    return stored ? std::error_code() : std::make_error_code(std::errc::invalid_argument);
}

std::error_code DropInitialSetupFields(const std::filesystem::path& settingsFile) {
    settings::CIniFile ini(settingsFile);
    ini.SetDiagnosticOutput(nullptr);
    (void)ini.Load();
    if (ini.StoppedEarly())
        return std::make_error_code(std::errc::io_error);
    // Without the section there is nothing to delete, so the file is not rewritten.
    if (ini.FindSection(Section) < 0)
        return {};
    for (const char* key : Keys)
        (void)ini.DeleteKey(Section, key);
    if (!ini.Save())
        return ini.LastError() ? ini.LastError() : std::make_error_code(std::errc::io_error);
    return {};
}

} // namespace corvane::detect
