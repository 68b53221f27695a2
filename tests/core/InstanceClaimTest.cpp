// One copy of the program per data folder: the first claim holds it, a later one is told, and the channel
// to the first copy is named after the folder.
#include "app/InstanceClaim.h"

#include <gtest/gtest.h>

#include <random>

using corvane::app::Folders;
using corvane::app::InstanceClaim;
namespace fs = std::filesystem;

namespace {

class InstanceClaimTest : public ::testing::Test {
protected:
    fs::path root;
    Folders folders;
    void SetUp() override {
        root = fs::temp_directory_path() / ("corvane-instance-" + std::to_string(std::random_device{}()));
        folders.data = root / "data" / "Corvane";
        folders.temp = root / "tmp";
        fs::create_directories(folders.data);
        fs::create_directories(folders.temp);
    }
    void TearDown() override { fs::remove_all(root); }
};

} // namespace

TEST_F(InstanceClaimTest, ASecondClaimOnTheSameFolderFindsTheFirstRunning) {
    {
        const InstanceClaim first = InstanceClaim::claim(folders);
        EXPECT_EQ(first.state(), InstanceClaim::State::First);
        // Spelled another way, the folder is still the same one.
        Folders sameFolder = folders;
        sameFolder.data = root / "data" / "." / ".." / "data" / "Corvane";
        const InstanceClaim second = InstanceClaim::claim(sameFolder);
        EXPECT_EQ(second.state(), InstanceClaim::State::Running);
        EXPECT_EQ(second.channel(), first.channel());

        Folders otherFolder = folders;
        otherFolder.data = root / "other";
        fs::create_directories(otherFolder.data);
        const InstanceClaim other = InstanceClaim::claim(otherFolder);
        EXPECT_EQ(other.state(), InstanceClaim::State::First);
        EXPECT_NE(other.channel(), first.channel());
        EXPECT_EQ(first.channel().parent_path(), folders.temp);
    }
    // The first copy has ended: the folder is free again.
    EXPECT_EQ(InstanceClaim::claim(folders).state(), InstanceClaim::State::First);

    Folders missing = folders;
    missing.data = root / "missing";
    EXPECT_EQ(InstanceClaim::claim(missing).state(), InstanceClaim::State::NoLock);
}
