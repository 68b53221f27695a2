/*
 * Wraps a transmit::SendJournal kept in the state folder for one project file and adds
 * command-line reporting. open, begin and finish pass through to the journal, while the uncertain
 * records and any message from finish go to the error stream. The header's contract orders the
 * calls: open first, then listUncertain and begin during the run, and finish at its end.
 */
#include "CliSendJournal.h"

#include "app/Folders.h"
#include "transmit/RunRecovery.h"

#include <ostream>

namespace corvane::cli {

namespace fs = std::filesystem;

CliSendJournal::CliSendJournal(CliContext& ctx, const fs::path& file)
    : m_ctx(ctx), m_journal(app::folders().state, file) {}

bool CliSendJournal::open(db::TDbData& data, std::string& error) {
    return m_journal.open(data, error);
}

void CliSendJournal::listUncertain(db::TDbData& data, bool included) const {
    const std::set<int>& uncertain = m_journal.uncertain();
    if (uncertain.empty())
        return;
    m_ctx.err << transmit::UncertainRecordsText(static_cast<int>(uncertain.size())) << "\n"
              << (included ? "They are sent again in this run (--resend-uncertain):"
                           : "They are left out of this run (--resend-uncertain sends them again):")
              << "\n";
    for (int id : uncertain) {
        const auto record = data.LoadRecord(id);
        // fields[0] is the record's first field; a record that does not load is listed by its id
        // alone.
        m_ctx.err << "  record " << id << (record ? "  " + record->fields[0] : std::string()) << "\n";
    }
}

transmit::RunJournal& CliSendJournal::begin(const fs::path& workingCopy) {
    return m_journal.begin(workingCopy);
}

void CliSendJournal::finish(bool keepResults, bool saved, const fs::path& workingCopy) {
    const std::string message = m_journal.finish(keepResults, saved, workingCopy);
    // An empty message means finish had nothing to tell the user.
    if (!message.empty())
        m_ctx.err << "corvane-cli: " << message << "\n";
}

} // namespace corvane::cli
