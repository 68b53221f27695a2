#pragma once
// The run journal of one `corvane-cli send` on a project: taken before the run, kept during it, retired or
// left at its end; and the project's uncertain records, which the run lists and leaves out.

#include "CliContext.h"
#include "db/TDbData.h"
#include "transmit/SendJournal.h"

#include <filesystem>
#include <set>
#include <string>

namespace corvane::cli {

/// Owned by the send command for the length of the run; the journal stays locked while it lives.
class CliSendJournal {
public:
    CliSendJournal(CliContext& ctx, const std::filesystem::path& file);

    /// Takes the journal of the project open in `data` and writes into `data` what an earlier run left
    /// there that could not be saved then. False with `error` set when another run holds the journal or it
    /// cannot be made: nothing may be sent then.
    bool open(db::TDbData& data, std::string& error);
    /// The records whose mail may have been delivered and that the user has not decided on.
    [[nodiscard]] const std::set<int>& uncertain() const { return m_journal.uncertain(); }
    /// Lists them on the error stream, saying whether this run sends them (`included`) or leaves them out.
    void listUncertain(db::TDbData& data, bool included) const;
    /// Starts the run's part of the journal on `workingCopy`. Raises transmit::RunJournalError.
    [[nodiscard]] transmit::RunJournal& begin(const std::filesystem::path& workingCopy);
    /// The run has ended. `keepResults`: --save was given, and `saved` says whether the project was written;
    /// the journal is retired once the results are in the file, left for the next open when the save
    /// failed, and removed after a run whose results the user chose not to keep (unless it also holds an
    /// earlier run's results). `workingCopy` is the one still in use.
    void finish(bool keepResults, bool saved, const std::filesystem::path& workingCopy);

private:
    CliContext& m_ctx;
    transmit::SendJournal m_journal;
};

} // namespace corvane::cli
