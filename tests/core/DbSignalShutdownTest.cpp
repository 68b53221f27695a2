// The database engine's own answer to SIGINT and SIGTERM is to shut itself down under the work in hand.
// A process that does not take the signals itself (these tests, a program that starts no watcher) keeps
// a usable engine: the shutdown a signal asks for is refused, and the work goes on and is saved.
#include "DbFixture.h"

#include <csignal>
#include <cstdlib>
#include <ibase.h>
#include <unistd.h>

namespace {

using corvane::test::DbFixture;

constexpr unsigned HangBound = 10;      ///< seconds; a hang ends the child with SIGALRM
constexpr unsigned ShutdownTimeout = 0; ///< milliseconds the engine may take to shut down
constexpr int Sent = 1;

class DbSignalShutdownTest : public DbFixture {};

TEST_F(DbSignalShutdownTest, ASignalLeavesTheEngineWorkingAndTheSaveEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process with an engine of its own
    EXPECT_EXIT(
        {
            ::alarm(HangBound);
            const int first = insert("first@example.com");
            const int second = insert("second@example.com");
            data->DbCommit(false);
            ::raise(SIGTERM); // the engine's handler runs: nothing else in this process takes the signal
            if (fb_shutdown(ShutdownTimeout, fb_shutrsn_signal) == 0)
                std::_Exit(2); // the engine agreed to shut down
            const bool written = data->SetSendStatus(first, Sent) != corvane::db::SendStatusWrite::Failed &&
                                 data->SetSendStatus(second, Sent) != corvane::db::SendStatusWrite::Failed;
            data->DbSaveAs(root / "saved.klb");
            data->DbDisconnect(true);
            auto copy = makeData(100);
            copy->DbOpenCopy(root / "saved.klb");
            const bool saved = copy->DbConnect() && copy->LoadRecord(first)->sent == Sent &&
                               copy->LoadRecord(second)->sent == Sent;
            copy->DbDisconnect(true);
            std::_Exit(written && saved ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
