/*
 * Sets up a thread that takes SIGINT, SIGTERM and SIGHUP and hands them to the handler. The
 * constructor notes which of these signals were already ignored, blocks all three in the calling
 * thread, opens a signalfd for them and an eventfd for stopping, then starts the thread in
 * watch(). That thread waits on both descriptors, reads one signal at a time and calls the handler
 * with a running count. The destructor wakes the thread through the eventfd and joins it before
 * closing either descriptor. The static helpers serve child processes and an immediate exit.
 */
#include "app/SignalWatcher.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace corvane::app {

namespace {

// The one list behind watchedSignals, the constructor and prepareSpawn; a signal added here gets
// "signal N" from signalName.
constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void closeIfOpen(int& fd) noexcept {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

sigset_t SignalWatcher::watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : Watched)
        sigaddset(&set, s);
    return set;
}

std::string SignalWatcher::signalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

SignalWatcher::SignalWatcher(Handler handler) : m_handler(std::move(handler)) {
    sigemptyset(&m_ignored);
    for (int s : Watched) {
        struct sigaction action {};
        if (::sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            sigaddset(&m_ignored, s);
    }
    const sigset_t set = watchedSignals();
    // Blocked before the signalfd is made and the thread is started, so the new thread inherits
    // the mask and no watched signal meets its default action in between.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    try {
        m_signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
        if (m_signalFd < 0)
            throwErrno("signalfd");
        m_stopFd = ::eventfd(0, EFD_CLOEXEC);
        if (m_stopFd < 0)
            throwErrno("eventfd");
        m_thread = std::thread([this] { watch(); });
    } catch (...) {
        closeIfOpen(m_signalFd);
        closeIfOpen(m_stopFd);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        throw;
    }
}

SignalWatcher::~SignalWatcher() {
    // An eventfd takes only 8-byte writes; any such value makes poll() in watch() return.
    const std::uint64_t one = 1;
    while (::write(m_stopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
    closeIfOpen(m_signalFd);
    closeIfOpen(m_stopFd);
}

void SignalWatcher::watch() {
    pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before reading, so a stop request ends the thread even with a signal still
        // pending.
        if (fds[1].revents != 0)
            return;
        signalfd_siginfo info{};
        const ssize_t n = ::read(m_signalFd, &info, sizeof info);
        if (n != static_cast<ssize_t>(sizeof info))
            continue;
        const int signal = static_cast<int>(info.ssi_signo);
        // Ignored signals are skipped before counting: with SIGHUP ignored, SIGHUP then SIGINT
        // hands over (SIGINT, 1).
        if (sigismember(&m_ignored, signal) == 1)
            continue;
        m_handler(signal, ++m_count);
    }
}

int SignalWatcher::prepareSpawn(posix_spawnattr_t& attributes) noexcept {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int s : Watched)
        sigdelset(&mask, s);
    short flags = 0;
    // The flags already set are read and kept, so only POSIX_SPAWN_SETSIGMASK is added to them.
    if (int error = posix_spawnattr_getflags(&attributes, &flags))
        return error;
    if (int error = posix_spawnattr_setsigmask(&attributes, &mask))
        return error;
    return posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK));
}

void SignalWatcher::unblockInChild() noexcept {
    const sigset_t set = watchedSignals();
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void SignalWatcher::endProcessNow(int exitCode, std::string_view message) noexcept {
    const char* p = message.data();
    size_t left = message.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    while (::write(STDERR_FILENO, "\n", 1) < 0 && errno == EINTR) {
    }
    ::_exit(exitCode);
}

} // namespace corvane::app
