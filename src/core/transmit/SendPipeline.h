#pragma once
// The second thread of a transmission: while one mail travels to the server, it records the result of the
// mail before and makes the next one.

#include "transmit/BackgroundJob.h"
#include "transmit/MailResult.h"
#include "transmit/PreparedMail.h"
#include "transmit/SendRequest.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace corvane::transmit {

/// Records results behind the sending thread and makes mails ahead of it, one job at a time on a thread of
/// its own. Results are recorded in the order they are handed in. A mail in transit cannot be taken by the
/// server before the result of the one before it is recorded (the gate of startSending), so a result is
/// never further behind than one mail. The owner (the sending thread) calls every method; the functions
/// given run on the pipeline's thread, or on the owner's in settle().
class SendPipeline {
public:
    /// Writes one record's result; raises (ResultNotRecorded) when it cannot be written.
    using RecordFn = std::function<void(std::size_t record, MailResult result)>;
    /// Merges, builds and writes the mail of a record ahead of its turn.
    using MakeFn = std::function<PreparedMail(std::size_t record)>;

    /// `clock` tells how old a mail made ahead is when its turn comes; the functions must outlive the
    /// pipeline.
    SendPipeline(RecordFn record, MakeFn makeAhead, SendClock& clock);
    /// Waits for the job in progress. Results still open are not recorded: the owner settles first.
    ~SendPipeline() = default;
    SendPipeline(const SendPipeline&) = delete;
    SendPipeline& operator=(const SendPipeline&) = delete;

    /// The mail made ahead for `record`, when one was; written anew when its turn comes more than a moment
    /// after it was made (a wait or a question came between). A mail made for another record is dropped.
    /// Raises what making it, or recording the result before it, raised.
    [[nodiscard]] std::optional<PreparedMail> takeAhead(std::size_t record);

    /// The current mail is about to go: the result still open is recorded and, when `makeNext` is given,
    /// that record's mail is made ahead. Returns the gate the session runs before the server can take the
    /// mail (empty when nothing is to wait for): it waits for that result and raises what recording it
    /// raised, which stops the mail.
    [[nodiscard]] std::function<void()> startSending(std::optional<std::size_t> makeNext);

    /// The current mail has been handed over with `result`; the mail is taken apart on the second thread.
    void sent(std::size_t record, MailResult result, PreparedMail mail);

    /// A record without a mail: its result is recorded after every result before it.
    void notSent(std::size_t record, MailResult result);

    /// Waits for the second thread and records the result still open: before a pause and at the end.
    /// Raises what the second thread or the recording raised.
    void settle();

    /// settle() for a run that is already failing: what it raises is dropped, the first failure is the one
    /// to report.
    void settleAfterFailure() noexcept;

private:
    struct Result {
        std::size_t record;
        MailResult result;
    };

    RecordFn m_record;
    MakeFn m_makeAhead;
    SendClock& m_clock;
    std::optional<Result> m_unrecorded;   ///< known here, not yet handed to the second thread
    std::shared_ptr<PreparedMail> m_sent; ///< the mail before, taken apart on the second thread
    PreparedMail m_ahead;                 ///< written by the second thread
    std::optional<std::size_t> m_aheadRecord;
    std::chrono::system_clock::time_point m_aheadSince;
    BackgroundJob m_job; ///< after m_ahead: it ends (waiting for its job) before the mail goes
};

} // namespace corvane::transmit
