#include "transmit/JournalIntents.h"

#include <algorithm>
#include <vector>

namespace corvane::transmit {

namespace {

/// Mails whose intents go into the journal with one flush to disk.
constexpr std::size_t kBatch = 64;

} // namespace

JournalIntents::JournalIntents(RunJournal& journal, const merge::MergeRecordSet& records)
    : m_journal(journal), m_records(records) {}

JournalIntents::~JournalIntents() {
    if (m_next.valid())
        m_next.wait();
}

void JournalIntents::declare(std::size_t from, std::size_t to) {
    std::vector<int> ids;
    for (std::size_t record = from; record < to; ++record)
        ids.push_back(m_records.Id(record));
    m_journal.intents(ids);
}

void JournalIntents::beforeDot(std::size_t record) {
    // Records before m_declaredEnd (a deferred one tried again) have their intent on disk already.
    if (record >= m_declaredEnd && m_next.valid()) {
        m_next.get();
        m_declaredEnd = m_nextEnd;
    }
    if (record >= m_declaredEnd) {
        m_declaredEnd = std::min(m_records.Count(), record + kBatch);
        declare(record, m_declaredEnd);
    }
    // Half way through a batch the next one is flushed beside the sending.
    if (!m_next.valid() && m_declaredEnd < m_records.Count() && record + kBatch / 2 >= m_declaredEnd) {
        m_nextEnd = std::min(m_records.Count(), m_declaredEnd + kBatch);
        m_next = std::async(std::launch::async,
                            [this, from = m_declaredEnd, to = m_nextEnd] { declare(from, to); });
    }
    m_journal.dot(m_records.Id(record));
}

} // namespace corvane::transmit
