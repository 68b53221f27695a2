// The signal watcher: the signals reach its handler on its own thread, counted and in order; one the
// program was started to ignore stays ignored even after a library installed a handler for it; a child
// started through prepareSpawn hears the signals again. Each case runs in a fresh process, since the
// watcher changes the whole process.
#include "app/SignalWatcher.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using corvane::app::SignalWatcher;

constexpr unsigned HangBound = 10; ///< seconds; a hang ends the child with SIGALRM

enum Outcome : int { Passed = 0, WrongSignals = 1, ChildNotEnded = 2, SpawnFailed = 3 };

// Runs in the fresh process: the handler's record, then a child that must end by SIGTERM.
[[noreturn]] void WatchAndSpawn() {
    ::alarm(HangBound);
    std::signal(SIGHUP, SIG_IGN); // as under nohup
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<int, int>> seen;
    SignalWatcher watcher([&](int signal, int count) {
        std::lock_guard lock(mutex);
        seen.emplace_back(signal, count);
        arrived.notify_all();
    });
    struct sigaction library {}; // a library's handler for SIGHUP, installed after the start
    library.sa_handler = [](int) {};
    ::sigaction(SIGHUP, &library, nullptr);

    auto waitFor = [&](size_t n) {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return seen.size() >= n; });
    };
    ::kill(::getpid(), SIGHUP);
    ::kill(::getpid(), SIGTERM);
    waitFor(1);
    ::kill(::getpid(), SIGINT);
    waitFor(2);
    if (seen != std::vector<std::pair<int, int>>{{SIGTERM, 1}, {SIGINT, 2}})
        std::_Exit(WrongSignals);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    char sleep[] = "/bin/sleep", seconds[] = "20";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t child = -1;
    if (SignalWatcher::prepareSpawn(attributes) != 0 ||
        ::posix_spawn(&child, sleep, nullptr, &attributes, argv, environ) != 0)
        std::_Exit(SpawnFailed);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::_Exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? Passed : ChildNotEnded);
}

TEST(SignalWatcherTest, SignalsAreCountedInOrderIgnoredOnesStayIgnoredAndChildrenHearThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WatchAndSpawn(), ::testing::ExitedWithCode(Passed), "");
}

} // namespace
