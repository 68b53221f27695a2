#include "CliSendJournal.h"

#include "app/Folders.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "transmit/RunRecovery.h"

#include <chrono>
#include <ctime>
#include <ostream>

namespace corvane::cli {

namespace fs = std::filesystem;

CliSendJournal::CliSendJournal(CliContext& ctx, fs::path file) : m_ctx(ctx), m_file(std::move(file)) {}

bool CliSendJournal::open(db::TDbData& data, std::string& error) {
    const fs::path state = app::folders().state;
    try {
        m_journal = std::make_unique<transmit::RunJournal>(state, m_file);
        const transmit::RunJournalContents earlier = m_journal->contents();
        m_holdsEarlierResults = !earlier.outcomes.empty();
        // Results the last open could not save: this run starts from them and keeps them in its journal.
        transmit::ApplyRunJournal(data, earlier);
        m_uncertain = transmit::UncertainRecords(state, m_file).ids();
        for (int id : earlier.ids(transmit::JournalOutcome::Uncertain))
            m_uncertain.insert(id);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        m_journal.reset();
        return false;
    }
}

void CliSendJournal::listUncertain(db::TDbData& data, bool included) const {
    if (m_uncertain.empty())
        return;
    m_ctx.err << transmit::UncertainRecordsText(static_cast<int>(m_uncertain.size())) << "\n"
              << (included ? "They are sent again in this run (--resend-uncertain):"
                           : "They are left out of this run (--resend-uncertain sends them again):")
              << "\n";
    for (int id : m_uncertain) {
        const auto record = data.LoadRecord(id);
        m_ctx.err << "  record " << id << (record ? "  " + record->fields[0] : std::string()) << "\n";
    }
}

transmit::RunJournal& CliSendJournal::begin(const fs::path& workingCopy) {
    m_journal->beginRun(workingCopy, std::chrono::system_clock::now());
    return *m_journal;
}

void CliSendJournal::finish(bool keepResults, bool saved, const fs::path& workingCopy) {
    if (!m_journal)
        return;
    try {
        if (!keepResults) {
            if (!m_holdsEarlierResults)
                m_journal->remove();
            return;
        }
        if (!saved) {
            m_ctx.err << "corvane-cli: " << app::LoadResString(app::text::RecoveredResultsKept) << "\n";
            return;
        }
        std::string error;
        if (!transmit::RetireRunJournal(*m_journal, app::folders().state, workingCopy, error))
            m_ctx.err << "corvane-cli: " << error << "\n";
    } catch (const std::exception& e) {
        m_ctx.err << "corvane-cli: " << e.what() << "\n";
    }
}

} // namespace corvane::cli
