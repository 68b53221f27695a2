/*
 * Brings the results of a send run that was interrupted into its file before a command uses that
 * file. When a run journal for the file exists in the state folder, it is opened, its contents are
 * applied to a database opened on the file, the file is saved back, and the journal is retired. A
 * journal held by a running send is left alone without a word. Any later failure leaves the
 * journal unretired and prints the kept-results message with the reason.
 */
#include "CliRecovery.h"

#include "CliDatabase.h"
#include "app/Folders.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "transmit/RunJournalError.h"
#include "transmit/RunRecovery.h"

#include <memory>
#include <ostream>

namespace corvane::cli {

void RecoverInterruptedRun(CliContext& ctx, const std::filesystem::path& file) {
    const std::filesystem::path state = app::folders().state;
    // Without a journal nothing is opened or printed.
    if (!transmit::RunJournal::exists(state, file))
        return;
    std::unique_ptr<transmit::RunJournal> journal;
    try {
        journal = std::make_unique<transmit::RunJournal>(state, file);
    } catch (const transmit::RunJournalError& e) {
        // A run still going records its own results.
        if (e.kind() != transmit::RunJournalError::Kind::Busy)
            ctx.err << "corvane-cli: " << e.what() << "\n";
        return;
    }
    std::string error;
    try {
        const transmit::RunJournalContents contents = journal->contents();
        CliDatabase database(ctx, false);
        // When the open fails, `error` holds the reason and control falls through to the
        // kept-results message.
        if (database.openKeepingSelection(file, error)) {
            const transmit::RecoveredRun run = transmit::ApplyRunJournal(database.data(), contents);
            if (database.saveBack(error) &&
                transmit::RetireRunJournal(*journal, state, database.data().WorkingPath(), error)) {
                // Only a journal that recorded outcomes is announced; an empty one is retired
                // quietly.
                if (!contents.outcomes.empty())
                    ctx.err << "corvane-cli: " << transmit::RecoveredRunText(run) << "\n";
                return;
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Reached after the journal was taken and the open, save, retire or a thrown exception failed;
    // the journal is not retired, so the next open tries again.
    ctx.err << "corvane-cli: " << app::LoadResString(app::text::RecoveredResultsKept) << " (" << error
            << ")\n";
}

} // namespace corvane::cli
