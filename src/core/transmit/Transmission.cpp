/*
 * Checks a send or test request before it runs, and wraps one run of CMailSendThread on a thread
 * of its own. A process-wide atomic flag lets only one Transmission run at a time: start() claims
 * it, and only the destructor of the object that claimed it releases it, after cancelling and
 * joining the worker. Between those, cancel, giveUpDeferred, finished, result and summary forward
 * to the send thread and return neutral values before start().
 */
#include "transmit/Transmission.h"

#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"
#include "compose/ListUnsubscribe.h"
#include "compose/MailAddress.h"
#include "merge/MergeFieldTable.h"
#include "transmit/CMailSendThread.h"
#include "transmit/MessageInputs.h"
#include "transmit/RunRecovery.h"

#include <atomic>

namespace corvane::transmit {

namespace {
/// Set while a transmission of the process runs (from its start to the end of its object).
std::atomic<bool> g_inProgress{false};
} // namespace

std::string ReplyToProblem(std::string_view replyTo) {
    for (const char ch : replyTo) {
        // The cast makes UTF-8 bytes above 0x7F large values rather than negative ones, so they
        // are not taken for control characters here.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r' || c == '\n')
            return "it holds a line break";
        // Below 0x20 catches tab and the other C0 controls besides CR and LF; 0x7F is DEL.
        if (c < 0x20 || c == 0x7F)
            return "it holds a control character";
    }
    // A domain beyond ASCII goes out as IDNA: only what is left beyond ASCII counts.
    const std::string address = compose::WithAsciiDomain(compose::ParseMailAddress(replyTo).address);
    // The byte checks above ran over the whole text, display name included; this one and the next
    // run over the address only, looking for the UTF-8 forms of NEL and the two Unicode
    // separators.
    for (const std::string_view separator : {"\u0085", "\u2028", "\u2029"})
        if (address.find(separator) != std::string::npos)
            return "it holds a line break";
    // This comes after the separator search so that a Unicode line break is reported as a line
    // break rather than as double-byte text.
    if (!app::IsSingleByteText(address))
        return "it holds double-byte characters";
    // An empty string means no problem; callers only test for empty.
    return {};
}

// The first failing check decides: an empty recipient line with a bad Reply-To reports only
// NoMailAddress. The notice comes last, so it is given only when nothing stops the send.
Preflight SendPreflight(const SendRequest& request, std::int64_t recordCount) {
    if (request.recipientLine.empty())
        return {false, app::text::NoMailAddress};
    if (!ReplyToProblem(request.replyTo).empty())
        return {false, app::text::ReplyToNotSendable};
    if (request.databaseMode && recordCount == 0)
        return {false, app::text::NoDataInDatabase};
    // In database mode an unsubscribe URL (blank after trimming counts as none) needs both a merge
    // tag of the captions and the recipient named in its path; if either is missing, the send
    // stops.
    if (request.databaseMode && !app::Trim(request.listUnsubscribe.url).empty() &&
        (!merge::MergeFieldTable(request.captions).HasMergeTag(request.listUnsubscribe.url) ||
         !compose::NamesRecipientInPath(request.listUnsubscribe.url)))
        return {false, app::text::UnsubscribeUrlWithoutTag};
    if (!request.databaseMode && recordCount > 0)
        return {true, app::text::DatabaseAddressesUnused};
    return {};
}

Preflight TestPreflight(const std::string& testAddress, std::string_view replyTo) {
    if (testAddress.empty())
        return {false, app::text::NoTestAddress};
    if (!ReplyToProblem(replyTo).empty())
        return {false, app::text::ReplyToNotSendable};
    return {};
}

// With databaseMode off, start() attaches no journal, so nothing of a test run is recorded.
void UseTestAddress(SendRequest& request, const std::string& testAddress) {
    request.recipientLine = testAddress;
    request.databaseMode = false;
}

int EndOfRunTextId(RunResult result) {
    switch (result) {
    case RunResult::Complete:
        return app::text::TransmissionComplete;
    case RunResult::Cancelled:
        return app::text::TransmissionCancelled;
    // Any other result, None included, reads as some mails not sent.
    default:
        return app::text::SomeMailsNotSent;
    }
}

Transmission::Transmission(SendRequest request, db::TDbData* database, SendClock& clock)
    : m_request(std::move(request)), m_database(database), m_clock(clock) {}

// Cancel first so that a running worker ends soon. Join before resetting m_thread, because the
// worker is still calling m_thread->run(). Clear the flag last, and only if this object set it.
Transmission::~Transmission() {
    if (m_thread)
        m_thread->cancel();
    wait();
    m_thread.reset();
    if (m_holdsMark)
        g_inProgress.store(false);
}

std::size_t Transmission::loadRecords(SelectionMode mode, const std::string& group,
                                      const std::string& contains, const std::set<int>& leaveOut) {
    // m_records is filled in place.
    return LoadSendRecords(*m_database, mode, group, contains, m_records, leaveOut);
}

LossReport Transmission::checkCharacters(std::size_t maxExamples) const {
    // A fresh merge over the request and the loaded records is built on each call.
    return RepresentabilityCheck(m_request, *MakeMerge(m_request, m_records), m_records, maxExamples);
}

bool Transmission::start(SendObserver& observer, RunJournal* journal, std::function<void()> finished) {
    bool idle = false;
    // A second start on the same object fails on m_thread. compare_exchange turns the flag from
    // false to true in one step, so of two objects starting at once only one wins.
    if (m_thread || !g_inProgress.compare_exchange_strong(idle, true))
        return false;
    m_holdsMark = true;
    m_thread = std::make_unique<CMailSendThread>(m_request, m_records, m_database, observer, m_clock);
    if (m_request.databaseMode && journal)
        m_thread->setJournal(journal);
    // The lambda captures this, so the object must outlive the worker; the destructor's wait()
    // ensures it. finished runs on the worker thread, not the caller's.
    m_worker = std::thread([this, finished = std::move(finished)] {
        m_thread->run();
        if (finished)
            finished();
    });
    return true;
}

void Transmission::cancel() {
    if (m_thread)
        m_thread->cancel();
}

void Transmission::giveUpDeferred() {
    if (m_thread)
        m_thread->giveUpDeferred();
}

void Transmission::wait() {
    if (m_worker.joinable())
        m_worker.join();
}

bool Transmission::finished() const {
    // False before start().
    return m_thread && m_thread->finished();
}

RunResult Transmission::result() const {
    return m_thread ? m_thread->result() : RunResult::None;
}

RunSummary Transmission::summary() const {
    return m_thread ? m_thread->summary() : RunSummary{};
}

std::vector<std::string> Transmission::summaryLines() const {
    const RunSummary counts = summary();
    // The end text, then the counts; a third line is added only when some mails are uncertain.
    std::vector<std::string> lines{app::LoadResString(EndOfRunTextId(result())), RunSummaryText(counts)};
    if (counts.uncertain > 0)
        lines.push_back(UncertainRecordsText(counts.uncertain));
    return lines;
}

bool Transmission::inProgress() {
    return g_inProgress.load();
}

} // namespace corvane::transmit
