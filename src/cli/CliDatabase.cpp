/*
 * Wraps the database object of one corvane-cli command. The constructor loads the settings and
 * builds the database with the CLI's folders and a console observer. An open call attaches a
 * working copy of a recipient database, or of the database a project embeds. saveBack writes a
 * changed copy over the file that openForChange or openKeepingSelection recorded. The project
 * document, its code page and its HTML folder are kept between those calls so the whole project
 * can be rewritten.
 */
#include "CliDatabase.h"

#include "CliRecovery.h"
#include "app/Folders.h"
#include "app/StringTable.h"
#include "db/WorkingCopies.h"
#include "mail/ProjectFile.h"
#include "transmit/MessageInputs.h"

#include <fstream>

#include <ostream>

namespace corvane::cli {

namespace fs = std::filesystem;

void CliDbObserver::info(int textId) {
    m_err << app::LoadResString(textId) << "\n";
}

void CliDbObserver::infoText(const std::string& text) {
    m_err << text << "\n";
}

db::DbConfig CliDbConfig(const CliContext& ctx, const settings::Settings& settings) {
    db::DbConfig config;
    config.stateFolder = app::folders().state;
    config.dbLogFile = ctx.dataDir / "db_log.txt";
    config.lockFolder = app::folders().temp / "firebird";
    config.password = settings.databasePassword;
    config.strFieldSize = settings.strFieldSize;
    return config;
}

void ReportLeftovers(CliContext& ctx) {
    // Only the working copies that the sweep kept are reported; whatever else it cleared goes
    // unmentioned.
    const auto report = db::SweepLeftovers(app::folders(), std::chrono::system_clock::now());
    for (const auto& kept : report.keptCopies)
        ctx.err << "corvane-cli: a working database of a run that did not end normally was kept as "
                << kept.string() << "\n";
}

CliDatabase::CliDatabase(CliContext& ctx, bool recoverFirst)
    : m_ctx(ctx), m_recoverFirst(recoverFirst), m_settings(settings::LoadSettings(ctx.settingsPath())),
      m_observer(ctx.err) {
    // Built in the body once m_settings is loaded; m_observer is declared before m_data, so the
    // observer it points to outlives the database object.
    m_data = std::make_unique<db::TDbData>(CliDbConfig(ctx, m_settings), &m_observer);
}

CliDatabase::~CliDatabase() {
    m_data->DbDisconnect(true);
}

namespace {

// Project files start with their kind tag; a database file never does.
bool isProjectFile(const fs::path& file) {
    // A missing or shorter file yields fewer than three bytes and counts as a database, so the
    // caller's existence check still reports it.
    std::ifstream in(file, std::ios::binary);
    char head[3] = {};
    in.read(head, 3);
    return in.gcount() == 3 && std::string_view(head, 3) == "mlD";
}

} // namespace

bool CliDatabase::openForReading(const fs::path& file, std::string& error) {
    // Recovery runs before the open so the copy includes what an interrupted send left; a missing
    // file skips it and fails just below.
    if (m_recoverFirst && fs::is_regular_file(file))
        RecoverInterruptedRun(m_ctx, file);
    if (!fs::is_regular_file(file)) {
        error = file.string() + " does not exist or is not a file.";
        return false;
    }
    try {
        if (isProjectFile(file)) {
            std::string why;
            auto bytes = mail::ReadWholeFile(file, &why);
            // The embedded database is taken from the project bytes in memory; a parse that finds
            // no database offset turns into an error naming that reason.
            auto parsed = bytes ? mail::ParseMailFile(*bytes, 1252, &why) : std::nullopt;
            if (parsed && !parsed->databaseOffset)
                why = "the project holds no database";
            if (parsed && parsed->databaseOffset &&
                mail::ReplaceWithEmbeddedDatabase(*m_data, *bytes, *parsed->databaseOffset, &why))
                return true;
            error = file.string() + " cannot be read: " + why;
            return false;
        }
        m_data->DbOpenCopy(file);
        if (m_data->DbConnect())
            return true;
        error = file.string() + " could not be opened.";
    } catch (const std::exception& e) {
        error = file.string() + " cannot be read as a recipient database: " + e.what();
    }
    discardRefusedCopy();
    return false;
}

void CliDatabase::discardRefusedCopy() {
    // The private copy of a file the engine would not attach holds nothing of the user's that the file
    // does not: it goes now, instead of being kept aside as the leftover of a broken run.
    if (!m_data->IsConnected() && !m_data->WorkingPath().empty())
        m_data->DbRemoveWorkingFile(m_data->WorkingPath());
}

bool CliDatabase::openForChange(const fs::path& file, std::string& error) {
    if (m_recoverFirst && fs::is_regular_file(file))
        RecoverInterruptedRun(m_ctx, file);
    if (!fs::is_regular_file(file)) {
        error = file.string() + " does not exist or is not a file.";
        return false;
    }
    try {
        if (isProjectFile(file)) {
            // The settings' encoding row gives the code page only for reading; on success it is
            // replaced by the one the file was written in, so saveBack keeps it.
            m_codePage = transmit::CodePageOfRow(m_settings.encode);
            m_htmlFolder = app::OwnedFolder::create(app::folders().temp, "cli-project");
            auto opened = mail::OpenMailFile(file, m_codePage, m_htmlFolder.path(), *m_data);
            if (opened.ok && m_data->Ready()) {
                m_project = std::move(opened.document);
                m_codePage = opened.textCodePage; // saved back as it was written
                m_file = file;
                return true;
            }
            error = file.string() + ": " + opened.message +
                    (opened.detail.empty() ? "" : " (" + opened.detail + ")");
            return false;
        }
        if (m_data->OpenDatabaseFile(file) && m_data->Ready()) {
            m_file = file;
            return true;
        }
        error = file.string() + " could not be opened.";
    } catch (const std::exception& e) {
        error = file.string() + " cannot be read as a recipient database: " + e.what();
    }
    return false;
}

bool CliDatabase::openKeepingSelection(const fs::path& file, std::string& error) {
    // A project always goes through openForChange, since only that keeps the document needed to
    // rewrite it.
    if (isProjectFile(file))
        return openForChange(file, error);
    if (!openForReading(file, error))
        return false;
    // Recording the file is what lets saveBack write this copy back; openForReading alone leaves
    // m_file empty.
    m_file = file;
    return true;
}

bool CliDatabase::saveBack(std::string& error) {
    // Empty only when neither openForChange nor openKeepingSelection succeeded.
    if (m_file.empty()) {
        error = "no database was opened for change";
        return false;
    }
    if (m_project) {
        auto saved = mail::SaveMailFile(m_file, *m_project, m_codePage, m_htmlFolder.path(), *m_data);
        if (saved.ok)
            return true;
        error = "cannot write " + m_file.string() + ": " + saved.message;
        return false;
    }
    try {
        m_data->DbSaveAs(m_file);
        return true;
    } catch (const db::DbError& e) {
        error = "cannot write " + m_file.string() + ": " + e.what();
        return false;
    }
}

} // namespace corvane::cli
