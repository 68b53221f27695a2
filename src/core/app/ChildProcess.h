#pragma once
// Runs one of our helper programs as a separate process with a time limit, so that work which may crash
// or hang (the database engine on a damaged file) can only take that process down.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::app {

/// How a child run ended.
struct ChildOutcome {
    enum class End {
        Exited,    ///< returned from main or called exit; `exitCode` holds the status
        Signalled, ///< ended by a signal of its own (a crash: SIGSEGV, SIGABRT, ...); `signal` holds it
        TimedOut,  ///< still running at the limit; it was killed with SIGKILL
        Stopped,   ///< still running when the caller's stop flag was set; it was killed with SIGKILL
        NotStarted ///< the program could not be started; `output` says why
    };
    End end = End::NotStarted;
    int exitCode = -1;
    int signal = 0;
    std::string output; ///< what it wrote to standard output and standard error (at most MaxChildOutput)
};

/// Output beyond this many bytes is read and dropped.
constexpr std::size_t MaxChildOutput = 64 * 1024;

/// Starts `program` with `arguments` (posix_spawn: default signal handlers and an empty signal mask in the
/// child, no descriptors inherited but its standard input, output and error), writes `input` to its
/// standard input and closes it, collects its output and waits until it ends or `limit` has passed; then
/// it is killed. The child inherits our environment. Never throws for a failing child; the outcome says
/// what happened. Blocks the calling thread for at most about `limit`. When `stop` is given and another
/// thread sets it, the child is killed within a few hundredths of a second.
[[nodiscard]] ChildOutcome RunChild(const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments, const std::string& input,
                                    std::chrono::milliseconds limit, const std::atomic<bool>* stop = nullptr);

} // namespace corvane::app
