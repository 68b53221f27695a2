/*
 * RunChild starts a program with posix_spawn, feeds it `input` through a socket pair and collects
 * its standard output and standard error merged through one pipe, keeping at most MaxChildOutput
 * bytes. It then waits in steps of at most PollStepMs, reading output and calling a non-blocking
 * waitpid in each step. The loop ends when the child ends, the time limit passes or `*stop`
 * becomes true; in the last two cases the child is killed with SIGKILL and reaped. Fd and
 * SpawnSetup release descriptors and spawn objects on every return path.
 */
#include "app/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::app {

namespace {

// In the child, every descriptor from 3 upward is closed, so it keeps only the three standard
// streams.
constexpr int FirstUninheritedFd = 3;
constexpr int PollStepMs = 20;

/// Closes a descriptor at the end of its scope.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() noexcept {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

/// The spawn attributes and file actions, released however the start ends.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t files;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&files);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// A result with only a message in `output`; every other field stays as ChildOutcome constructs it.
ChildOutcome notStarted(const std::string& why) {
    ChildOutcome outcome;
    outcome.output = why;
    return outcome;
}

} // namespace

ChildOutcome RunChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::string& input, std::chrono::milliseconds limit,
                      const std::atomic<bool>* stop) {
    // Standard input is one end of a socket pair: a send to a child that is already gone fails with
    // EPIPE (MSG_NOSIGNAL) instead of raising SIGPIPE in our process.
    int inPair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inPair) != 0)
        return notStarted(std::string("socketpair: ") + std::strerror(errno));
    Fd inOurs{inPair[0]}, inTheirs{inPair[1]};
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return notStarted(std::string("pipe: ") + std::strerror(errno));
    Fd outOurs{outPipe[0]}, outTheirs{outPipe[1]};
    // The child's end blocks as usual; only our reading end is non-blocking.
    ::fcntl(outTheirs.fd, F_SETFL, 0);

    SpawnSetup setup;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // The child gets default handling for every signal and an empty mask. Otherwise it would
    // inherit the mask that this program's signal watcher sets up.
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_adddup2(&setup.files, inTheirs.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.files, outTheirs.fd, STDOUT_FILENO);
    // Standard output and standard error share the pipe, so their lines arrive interleaved in
    // `output`.
    posix_spawn_file_actions_adddup2(&setup.files, outTheirs.fd, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&setup.files, FirstUninheritedFd);

    // The program's path becomes argv[0], ahead of `arguments`. The strings in `words` must stay
    // alive until posix_spawn returns.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns its error number rather than setting errno.
    if (int error =
            ::posix_spawn(&pid, program.c_str(), &setup.files, &setup.attributes, argv.data(), environ))
        return notStarted("cannot start " + program.string() + ": " + std::strerror(error));
    // Our copies of the child's ends are closed here. Without this, the child would never see the
    // end of its input and we would never see the end of its output.
    inTheirs.reset();
    outTheirs.reset();

    // The deadline starts before the input is sent, so the time spent sending counts against
    // `limit`.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (std::size_t sent = 0; sent < input.size();) {
        ssize_t n = ::send(inOurs.fd, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the child is gone or closed its input; its end tells the rest
        sent += static_cast<std::size_t>(n);
    }
    // Closing our end after the last byte gives the child the end of its input.
    inOurs.reset();

    ChildOutcome outcome;
    int status = 0;
    bool ended = false;
    bool reaped = false;
    bool outputOpen = true;
    char buffer[4096];
    bool stopped = false;
    while (!ended) {
        const auto now = std::chrono::steady_clock::now();
        stopped = stop && stop->load();
        if (now >= deadline || stopped)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Each step waits at most 20 ms, or less when the deadline is closer, so `stop` and the
        // deadline are checked at least that often.
        const int wait = static_cast<int>(std::min<long long>(left, PollStepMs));
        if (outputOpen) {
            pollfd readable{outOurs.fd, POLLIN, 0};
            if (::poll(&readable, 1, wait) > 0) {
                ssize_t n = ::read(outOurs.fd, buffer, sizeof buffer);
                // Output beyond MaxChildOutput is still read and thrown away, so the child does
                // not block on a full pipe.
                if (n > 0 && outcome.output.size() < MaxChildOutput)
                    outcome.output.append(buffer, std::min(static_cast<std::size_t>(n),
                                                           MaxChildOutput - outcome.output.size()));
                else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                    outputOpen = false;
            }
        } else {
            ::usleep(static_cast<useconds_t>(wait) * 1000);
        }
        pid_t waited = ::waitpid(pid, &status, WNOHANG);
        reaped = waited == pid;
        ended = reaped || (waited < 0 && errno == ECHILD); // ECHILD: someone else reaped it
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        outcome.end = stopped ? ChildOutcome::End::Stopped : ChildOutcome::End::TimedOut;
        return outcome;
    }
    // The loop ended through ECHILD, so no exit status is known.
    if (!reaped) {
        outcome.output = "the end of " + program.string() + " could not be observed";
        return outcome;
    }
    if (WIFSIGNALED(status)) {
        outcome.end = ChildOutcome::End::Signalled;
        outcome.signal = WTERMSIG(status);
    } else {
        outcome.end = ChildOutcome::End::Exited;
        outcome.exitCode = WEXITSTATUS(status);
    }
    // What is still in the pipe after the end.
    ssize_t n;
    // The output still in the pipe is drained. The read end is non-blocking, so an empty pipe ends
    // the loop with EAGAIN instead of waiting.
    while (outputOpen && (n = ::read(outOurs.fd, buffer, sizeof buffer)) > 0)
        if (outcome.output.size() < MaxChildOutput)
            outcome.output.append(
                buffer, std::min(static_cast<std::size_t>(n), MaxChildOutput - outcome.output.size()));
    return outcome;
}

} // namespace corvane::app
