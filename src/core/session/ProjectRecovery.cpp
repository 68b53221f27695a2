/*
 * Brings a project file up to date with the journal that an interrupted send run left for it.
 * RecoverProjectRun checks for a journal and opens it, giving up quietly when a live run holds it,
 * then hands it to applyJournal. applyJournal opens the project on its own database and HTML
 * folder, writes the journal's results into them and saves the file back; only after that does it
 * retire the journal. Any failure sets result.failed and gives a text, and the journal stays for a
 * later attempt.
 */
#include "session/ProjectRecovery.h"

#include "app/OwnedFolder.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "db/TDbData.h"
#include "mail/ProjectFile.h"
#include "transmit/RunJournalError.h"
#include "transmit/RunRecovery.h"

#include <memory>

namespace corvane::session {

namespace {

// Writes the journal's results into the project; empty on success, else why not.
std::string applyJournal(transmit::RunJournal& journal, const app::Folders& folders,
                         const db::DbConfig& config, const std::filesystem::path& project, int codePage,
                         std::string& recovered) {
    const transmit::RunJournalContents contents = journal.contents();
    db::TDbData data(config);
    // This guard calls DbDisconnect(true) on every way out of the function, including the early
    // returns and exceptions.
    struct Detach {
        db::TDbData& data;
        ~Detach() { data.DbDisconnect(true); }
    } detach{data};
    app::OwnedFolder html = app::OwnedFolder::create(folders.temp, "window-recovery");
    mail::MailFileOpenResult opened = mail::OpenMailFile(project, codePage, html.path(), data);
    // A failed open stops here before the journal is applied, so the journal is left untouched.
    if (!opened.ok || !data.Ready())
        return opened.message + " " + opened.detail;
    const transmit::RecoveredRun run = transmit::ApplyRunJournal(data, contents);
    // The file is saved with the text code page it was opened with, not with the `codePage`
    // argument.
    mail::MailFileResult saved =
        mail::SaveMailFile(project, opened.document, opened.textCodePage, html.path(), data);
    if (!saved.ok)
        return saved.message + " " + saved.detail;
    std::string error;
    // The journal is retired only after the save has succeeded, so its results always exist in one
    // of the two places.
    if (!transmit::RetireRunJournal(journal, folders.state, data.WorkingPath(), error))
        return error;
    // A journal with no outcomes is still retired, but leaves `recovered` empty.
    if (!contents.outcomes.empty())
        recovered = transmit::RecoveredRunText(run);
    return {};
}

} // namespace

ProjectRecovery RecoverProjectRun(const app::Folders& folders, const db::DbConfig& config,
                                  const std::filesystem::path& project, int codePage) {
    ProjectRecovery result;
    try {
        if (!transmit::RunJournal::exists(folders.state, project))
            return result;
        std::unique_ptr<transmit::RunJournal> journal;
        try {
            journal = std::make_unique<transmit::RunJournal>(folders.state, project);
        } catch (const transmit::RunJournalError& e) {
            // Any other journal error is rethrown to the outer catch below, which turns it into a
            // failure text.
            if (e.kind() == transmit::RunJournalError::Kind::Busy) // a run still going records its own
                return result;
            throw;
        }
        const std::string error = applyJournal(*journal, folders, config, project, codePage, result.text);
        if (error.empty())
            return result;
        result.text = app::LoadResString(app::text::RecoveredResultsKept) + " (" + error + ")";
    } catch (const std::exception& e) {
        result.text = app::LoadResString(app::text::RecoveredResultsKept) + " (" + e.what() + ")";
    }
    result.failed = true;
    return result;
}

} // namespace corvane::session
