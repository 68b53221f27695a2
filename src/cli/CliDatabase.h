#pragma once
// A recipient database as the commands of corvane-cli use it: a private working copy of the user's file,
// written back only when a changing command succeeded, removed when the command ends.

#include "CliContext.h"
#include "app/OwnedFolder.h"
#include "db/TDbData.h"
#include "mail/MailDocument.h"
#include "settings/Settings.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace corvane::cli {

/// Questions are answered No (nothing is replaced); messages go to standard error.
class CliDbObserver : public db::DbObserver {
public:
    explicit CliDbObserver(std::ostream& err) : m_err(err) {}
    Answer ask(int, bool) override { return Answer::No; }
    void info(int textId) override;
    void infoText(const std::string& text) override;

private:
    std::ostream& m_err;
};

/// Where a command's working databases go, with the settings' database password and string size.
[[nodiscard]] db::DbConfig CliDbConfig(const CliContext& ctx, const settings::Settings& settings);

/// Clears up after earlier runs that were killed (db::SweepLeftovers) and says on the error stream where
/// each working database they left was kept. Called before every command.
void ReportLeftovers(CliContext& ctx);

/// Owns the database object of one command and its working copy (deleted in the destructor).
class CliDatabase {
public:
    /// Loads the settings of the data folder for the database password and the string size. With
    /// `recoverFirst`, each open applies what an interrupted send run left for the file
    /// (RecoverInterruptedRun).
    explicit CliDatabase(CliContext& ctx, bool recoverFirst = true);
    ~CliDatabase();
    CliDatabase(const CliDatabase&) = delete;
    CliDatabase& operator=(const CliDatabase&) = delete;

    /// A mail project file (.kly) stands for the database it embeds: reading takes that database, a change
    /// writes the whole project back with the changed database.
    /// A working copy of `file` that is never written back. False with `error` set when the file is
    /// missing or no recipient database.
    bool openForReading(const std::filesystem::path& file, std::string& error);
    /// Opens `file` as the program does (a working copy, every record selected) for a changing command.
    bool openForChange(const std::filesystem::path& file, std::string& error);
    /// Opens `file` for change without touching the records' selection (a database is not opened "as the
    /// program does"): for writing results back.
    bool openKeepingSelection(const std::filesystem::path& file, std::string& error);
    /// Commits and writes the working copy back over the file opened for change (atomically).
    bool saveBack(std::string& error);

    [[nodiscard]] db::TDbData& data() { return *m_data; }
    [[nodiscard]] const settings::Settings& settings() const { return m_settings; }

private:
    /// Removes the working copy of a file that could not be attached (none when attached).
    void discardRefusedCopy();

    CliContext& m_ctx;
    bool m_recoverFirst;
    settings::Settings m_settings;
    CliDbObserver m_observer;
    std::unique_ptr<db::TDbData> m_data;
    std::filesystem::path m_file;
    std::optional<mail::MailDocument> m_project; ///< the project opened for change, when it is one
    app::OwnedFolder m_htmlFolder;               ///< its HTML files meanwhile
    int m_codePage = 932;                        ///< the code page its texts are read and written in
};

} // namespace corvane::cli
