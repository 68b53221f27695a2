#include "CliDatabase.h"

#include "app/Folders.h"
#include "app/StringTable.h"

#include <ostream>

namespace corvane::cli {

namespace fs = std::filesystem;

void CliDbObserver::info(int textId) {
    m_err << app::LoadResString(textId) << "\n";
}

void CliDbObserver::infoText(const std::string& text) {
    m_err << text << "\n";
}

CliDatabase::CliDatabase(CliContext& ctx)
    : m_settings(settings::LoadSettings(ctx.settingsPath())), m_observer(ctx.err) {
    db::DbConfig config;
    config.stateFolder = app::folders().state;
    config.dbLogFile = ctx.dataDir / "db_log.txt";
    config.lockFolder = app::folders().temp / "firebird";
    config.password = m_settings.databasePassword;
    config.strFieldSize = m_settings.strFieldSize;
    m_data = std::make_unique<db::TDbData>(config, &m_observer);
}

CliDatabase::~CliDatabase() {
    m_data->DbDisconnect(true);
}

bool CliDatabase::openForReading(const fs::path& file, std::string& error) {
    if (!fs::is_regular_file(file)) {
        error = file.string() + " does not exist or is not a file.";
        return false;
    }
    try {
        m_data->DbOpenCopy(file);
        if (m_data->DbConnect())
            return true;
        error = file.string() + " could not be opened.";
    } catch (const std::exception& e) {
        error = file.string() + " cannot be read as a recipient database: " + e.what();
    }
    return false;
}

bool CliDatabase::openForChange(const fs::path& file, std::string& error) {
    if (!fs::is_regular_file(file)) {
        error = file.string() + " does not exist or is not a file.";
        return false;
    }
    try {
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

bool CliDatabase::saveBack(std::string& error) {
    if (m_file.empty()) {
        error = "no database was opened for change";
        return false;
    }
    if (m_data->DbSaveAs(m_file))
        return true;
    error = "cannot write " + m_file.string() + ": " + m_data->lastError();
    return false;
}

} // namespace corvane::cli
