#pragma once
// The intents of a run's mails, flushed to the run journal ahead of their final dots in batches: one flush
// to disk serves many mails, and the next batch is flushed on a thread of its own while the mails of the
// current one go out.

#include "merge/MergeRecordSet.h"
#include "transmit/RunJournal.h"

#include <cstddef>
#include <future>

namespace corvane::transmit {

/// Owned by the sending thread of one run, which alone calls it; `journal` and `records` outlive it.
class JournalIntents {
public:
    JournalIntents(RunJournal& journal, const merge::MergeRecordSet& records);
    /// Waits for a batch still being flushed.
    ~JournalIntents();
    JournalIntents(const JournalIntents&) = delete;
    JournalIntents& operator=(const JournalIntents&) = delete;

    /// Before the final "." of the mail of `record` (an index into the records): its intent is on disk when
    /// this returns, and its dot line is written. Raises RunJournalError.
    void beforeDot(std::size_t record);

private:
    void declare(std::size_t from, std::size_t to);

    RunJournal& m_journal;
    const merge::MergeRecordSet& m_records;
    std::size_t m_declaredEnd = 0; ///< records before this index have their intent on disk
    std::future<void> m_next;      ///< the batch after m_declaredEnd, being flushed
    std::size_t m_nextEnd = 0;     ///< where that batch ends
};

} // namespace corvane::transmit
