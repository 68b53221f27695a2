#pragma once
// The start of a transmission, shared by the main window and corvane-cli: the checks before the records
// are chosen, the records of the chosen selection, the check of the character set, one run at a time in
// the process, and the texts that end the run.

#include "merge/MergeRecordSet.h"
#include "transmit/LoadSendRecords.h"
#include "transmit/RepresentabilityCheck.h"
#include "transmit/RunSummary.h"
#include "transmit/SendRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace corvane::db {
class TDbData;
}

namespace corvane::transmit {

class CMailSendThread;
class RunJournal;

/// What the checks before a run found: whether to go on, and a message for the user (a string-table id,
/// 0 for none). A message with `go` set is a notice; without it, the reason nothing is sent.
struct Preflight {
    bool go = true;
    int textId = 0;
    bool operator==(const Preflight&) const = default;
};

/// Why a Reply-To text cannot go into a header (empty when it can): it holds a line break or another
/// control character, or its address (not the display name, which is encoded) holds a Unicode line
/// break (U+0085, U+2028, U+2029) or double-byte characters (the rule of the recipients' addresses: 7-bit
/// ASCII and half-width katakana only).
[[nodiscard]] std::string ReplyToProblem(std::string_view replyTo);

/// The Send command's checks, before the records are chosen: an empty recipient line (282), a Reply-To
/// address ReplyToProblem refuses (7106), a merge tag and no records (286) stop; a typed address while
/// the database has records goes on with notice 283.
[[nodiscard]] Preflight SendPreflight(const SendRequest& request, std::int64_t recordCount);
/// The Test command's checks: no test address (648) or a Reply-To address ReplyToProblem refuses (7106)
/// stops.
[[nodiscard]] Preflight TestPreflight(const std::string& testAddress, std::string_view replyTo);
/// Test mode: one mail to `testAddress`, no merging, nothing recorded.
void UseTestAddress(SendRequest& request, const std::string& testAddress);
/// The text that ends a run with `result` (291, 292 or 293).
[[nodiscard]] int EndOfRunTextId(RunResult result);

/// One run from the chosen records to its summary. Owned by the window or command that starts it; the
/// request, records and database stay with it for the whole run. At most one transmission of the process
/// runs at a time: start() refuses a second while the first one's object lives.
class Transmission {
public:
    /// `clock` times the run's pauses (tests give one that does not really wait).
    Transmission(SendRequest request, db::TDbData* database, SendClock& clock = SystemSendClock());
    /// Cancels a run still going, waits for it and lets the next run start.
    ~Transmission();
    Transmission(const Transmission&) = delete;
    Transmission& operator=(const Transmission&) = delete;

    [[nodiscard]] const SendRequest& request() const { return m_request; }
    [[nodiscard]] const merge::MergeRecordSet& records() const { return m_records; }
    /// Reads the records of the selection, leaving out `leaveOut` (the undecided uncertain records), and
    /// returns their count. Raises db::DbError when the database cannot be read (nothing is loaded then).
    std::size_t loadRecords(SelectionMode mode, const std::string& group, const std::string& contains,
                            const std::set<int>& leaveOut);
    /// Which characters the mail's character set cannot hold, over the loaded records.
    [[nodiscard]] LossReport checkCharacters(std::size_t maxExamples = DefaultLossExamples) const;
    /// Starts the run on its own thread, reporting to `observer` (which must outlive the run) and keeping
    /// `journal` (may be null) when it sends to records; `finished`, when given, is called on that thread
    /// once the run has ended. False, nothing started, while another transmission of the process is in
    /// progress.
    bool start(SendObserver& observer, RunJournal* journal, std::function<void()> finished = {});
    /// Stops the run: the command in progress fails at once; safe from any thread.
    void cancel();
    /// Ends the wait for deferred mails (they are recorded as failed).
    void giveUpDeferred();
    /// Waits for the run's thread.
    void wait();
    [[nodiscard]] bool started() const { return m_thread != nullptr; }
    [[nodiscard]] bool finished() const;
    [[nodiscard]] RunResult result() const;
    [[nodiscard]] RunSummary summary() const;
    /// The end of the run for the user: the text of EndOfRunTextId, the counts, and the uncertain mails
    /// when there are any.
    [[nodiscard]] std::vector<std::string> summaryLines() const;
    /// True while a transmission of the process has started and its object still lives.
    [[nodiscard]] static bool inProgress();

private:
    SendRequest m_request;
    db::TDbData* m_database;
    SendClock& m_clock;
    merge::MergeRecordSet m_records;
    std::unique_ptr<CMailSendThread> m_thread;
    std::thread m_worker;
    bool m_holdsMark = false;
};

} // namespace corvane::transmit
