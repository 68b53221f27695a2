/*
 * Runs the owner's jobs one at a time on a thread created by the first post. m_running, guarded by
 * m_mutex and signalled on m_changed, hands each job from post to loop and back to wait or the
 * destructor.
 */
#include "transmit/BackgroundJob.h"

#include <utility>

namespace corvane::transmit {

BackgroundJob::~BackgroundJob() {
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        // Waiting first lets a posted job finish instead of being dropped. An error it threw is
        // discarded here, because only wait rethrows.
        m_changed.wait(lock, [this] { return !m_running; });
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void BackgroundJob::post(std::function<void()> job) {
    wait();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { loop(); });
    {
        std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_running = true;
    }
    m_posted = true;
    m_changed.notify_all();
}

void BackgroundJob::wait() {
    if (!m_posted)
        return;
    std::exception_ptr error;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_running; });
        // Exchanging clears the stored error, so each error is rethrown only once.
        error = std::exchange(m_error, nullptr);
    }
    m_posted = false;
    if (error)
        std::rethrow_exception(error);
}

void BackgroundJob::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_running || m_stop; });
        if (m_stop)
            return;
        std::function<void()> job = std::move(m_job);
        // The lock is released only while the job runs; loop holds it everywhere else.
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        job = nullptr; // what the job captured goes before the owner hears of its end
        lock.lock();
        m_error = error;
        m_running = false;
        m_changed.notify_all();
    }
}

} // namespace corvane::transmit
