#pragma once
// A thread that runs one job at a time for its owner: the transmission makes the next mail on it while
// the current one travels to the server.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane::transmit {

/// One job at a time on a thread of its own, started with the first job. The owner posts a job, goes on
/// with its own work and waits for the job before it uses what the job made. Not for several owners.
class BackgroundJob {
public:
    BackgroundJob() = default;
    /// Waits for a job still running, then ends the thread.
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    /// Starts `job`; waits first for one posted before (and rethrows what that one threw).
    void post(std::function<void()> job);
    /// Waits until the posted job has run; rethrows what it threw. Returns at once when none is posted.
    void wait();

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    std::exception_ptr m_error;
    bool m_running = false; ///< a job is set and not yet done
    bool m_stop = false;
    bool m_posted = false; ///< owner's side only
    std::thread m_thread;
};

} // namespace corvane::transmit
