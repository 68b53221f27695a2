#pragma once
// The process's own handling of the signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP): they are
// taken away from every thread and handed to the program on a thread of its own, so that no library's
// handler runs (the database engine installs handlers that shut the engine down) and no thread is broken
// off in the middle of a call. The command line program turns them into the Cancel of its run; the window
// program can turn them into a queued call to its Cancel.

#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <thread>

namespace corvane::app {

/// Blocks SIGINT, SIGTERM and SIGHUP in the constructing thread and waits for them on a thread of its
/// own; every signal that comes is handed to the handler there, in order, with how many have come so far.
/// Construct it first thing in main(), before any library starts a thread: a thread inherits the signal
/// mask of the thread that starts it, and a thread that does not block the signals would run the
/// libraries' handlers. One per process. A signal the program was started to ignore stays ignored.
class SignalWatcher {
public:
    /// Called on the watcher's thread with the signal number and the count (1 for the first signal).
    /// It must return promptly: the next signal is handed over only after it returned.
    using Handler = std::function<void(int signal, int count)>;

    /// Blocks the signals and starts the watcher's thread. Throws std::system_error when the thread or
    /// its descriptors cannot be made (the signals are unblocked again then).
    explicit SignalWatcher(Handler handler);
    /// Stops the watcher's thread. The signals stay blocked: one that comes afterwards stays pending until
    /// the process ends, as the program is ending anyway.
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    /// The signals a watcher takes.
    [[nodiscard]] static sigset_t watchedSignals();
    /// "SIGINT", "SIGTERM", "SIGHUP", or "signal N" for another one, for messages.
    [[nodiscard]] static std::string signalName(int signal);
    /// Prepares the attributes of a posix_spawn so that the child starts with the watched signals
    /// unblocked (a program started from a watched process would otherwise never hear them). Returns 0 or
    /// the error number of the failed attribute call.
    [[nodiscard]] static int prepareSpawn(posix_spawnattr_t& attributes) noexcept;
    /// The same for a child made with fork: call it in the child before exec. Async-signal-safe.
    static void unblockInChild() noexcept;
    /// Writes `message` and a line end to standard error and ends the process at once with `exitCode`:
    /// no destructor and no exit handler runs (the database engine's teardown is skipped). Safe on any
    /// thread, the watcher's included.
    [[noreturn]] static void endProcessNow(int exitCode, std::string_view message) noexcept;

private:
    void watch();

    Handler m_handler;
    sigset_t m_ignored{}; ///< the watched signals whose action was "ignore" when the watcher started
    int m_signalFd = -1;
    int m_stopFd = -1;
    int m_count = 0;
    std::thread m_thread;
};

} // namespace corvane::app
