#include "transmit/SendPipeline.h"

#include <future>
#include <utility>

namespace corvane::transmit {

namespace {

/// A mail made ahead longer ago than this is written again when its turn comes: its files may have changed.
constexpr std::chrono::seconds kAheadStaysFresh{2};

} // namespace

SendPipeline::SendPipeline(RecordFn record, MakeFn makeAhead, SendClock& clock)
    : m_record(std::move(record)), m_makeAhead(std::move(makeAhead)), m_clock(clock) {}

std::optional<PreparedMail> SendPipeline::takeAhead(std::size_t record) {
    m_job.wait();
    std::optional<PreparedMail> mail;
    if (m_aheadRecord == record) {
        mail = std::move(m_ahead);
        if (m_clock.now() - m_aheadSince > kAheadStaysFresh) {
            mail->written = false;
            mail->writeError = nullptr;
        }
    }
    m_aheadRecord.reset();
    return mail;
}

std::function<void()> SendPipeline::startSending(std::optional<std::size_t> makeNext) {
    if (!m_unrecorded && !makeNext)
        return {};
    auto recorded = std::make_shared<std::promise<void>>();
    std::function<void()> gate = [done = recorded->get_future().share()] { done.get(); };
    m_aheadRecord = makeNext;
    m_aheadSince = m_clock.now();
    m_job.post([this, recorded, makeNext, before = std::exchange(m_unrecorded, std::nullopt),
                done = std::move(m_sent)]() mutable {
        try {
            if (before)
                m_record(before->record, before->result);
        } catch (...) {
            recorded->set_exception(std::current_exception());
            throw; // nothing more is made: the run stops here
        }
        recorded->set_value();
        if (makeNext)
            m_ahead = m_makeAhead(*makeNext);
        done.reset(); // the mail sent before goes here, off the sending thread
    });
    return gate;
}

void SendPipeline::sent(std::size_t record, MailResult result, PreparedMail mail) {
    m_unrecorded = Result{record, result};
    m_sent = std::make_shared<PreparedMail>(std::move(mail));
}

void SendPipeline::notSent(std::size_t record, MailResult result) {
    settle();
    m_unrecorded = Result{record, result};
}

void SendPipeline::settle() {
    m_job.wait();
    if (m_unrecorded) {
        const Result open = *std::exchange(m_unrecorded, std::nullopt);
        m_record(open.record, open.result);
    }
}

void SendPipeline::settleAfterFailure() noexcept {
    try {
        settle();
    } catch (...) { // the first failure is the one to report
    }
}

} // namespace corvane::transmit
