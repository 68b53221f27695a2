/*
 * Blocks SIGPIPE on the calling thread for the guard's lifetime, then drains any SIGPIPE raised
 * meanwhile with a zero-timeout wait before restoring the saved mask, so that signal is not
 * delivered.
 */
#include "net/SigpipeGuard.h"

#include <ctime>
#include <pthread.h>

namespace corvane::net {

namespace {

sigset_t PipeSignalOnly() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
}

} // namespace

SigpipeGuard::SigpipeGuard() {
    const sigset_t pipe = PipeSignalOnly();
    sigset_t pending;
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &m_old);
}

SigpipeGuard::~SigpipeGuard() {
    // A SIGPIPE already pending at construction is left alone for the restored mask to deal with.
    if (!m_wasPending) {
        const sigset_t pipe = PipeSignalOnly();
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

} // namespace corvane::net
