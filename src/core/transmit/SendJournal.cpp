/*
 * Holds one RunJournal for a single send on a user file. open() takes the journal, applies results
 * an earlier run left in it, and gathers uncertain ids from both the file's list and the journal.
 * begin() starts this run's part, and finish() removes the journal, leaves it or retires it.
 * begin() dereferences m_journal, so it needs a successful open() first.
 */
#include "transmit/SendJournal.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "transmit/RunRecovery.h"
#include "transmit/UncertainRecords.h"

#include <chrono>

namespace corvane::transmit {

namespace fs = std::filesystem;

SendJournal::SendJournal(fs::path stateFolder, fs::path userFile)
    : m_state(std::move(stateFolder)), m_file(std::move(userFile)) {}

bool SendJournal::open(db::TDbData& data, std::string& error) {
    try {
        m_journal = std::make_unique<RunJournal>(m_state, m_file);
        const RunJournalContents earlier = m_journal->contents();
        // Remembered so finish() does not delete a journal that still holds an earlier run's
        // results.
        m_holdsEarlierResults = !earlier.outcomes.empty();
        // Results the last open could not save: this run starts from them and keeps them in its journal.
        ApplyRunJournal(data, earlier);
        m_uncertain = UncertainRecords(m_state, m_file).ids();
        for (int id : earlier.ids(JournalOutcome::Uncertain))
            m_uncertain.insert(id);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        // With no journal, finish() returns at once with nothing to report.
        m_journal.reset();
        return false;
    }
}

RunJournal& SendJournal::begin(const fs::path& workingCopy) {
    m_journal->beginRun(workingCopy, std::chrono::system_clock::now());
    return *m_journal;
}

std::string SendJournal::finish(bool keepResults, bool saved, const fs::path& workingCopy) {
    if (!m_journal)
        return {};
    try {
        if (!keepResults) {
            // A journal that also holds earlier results is kept, even though this run's results
            // are dropped.
            if (!m_holdsEarlierResults)
                m_journal->remove();
            return {};
        }
        if (!saved)
            return app::LoadResString(app::text::RecoveredResultsKept);
        std::string error;
        if (!RetireRunJournal(*m_journal, m_state, workingCopy, error))
            return error;
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace corvane::transmit
