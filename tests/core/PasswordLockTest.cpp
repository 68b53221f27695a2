// The start-up password lock: what the lock file holds, how a password is checked, what a damaged file
// means, and the rules of the preferences' password group over it.
#include "settings/PasswordLock.h"
#include "app/TextId.h"
#include "settings/PasswordGroup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace corvane::settings;

namespace {

// Few iterations keep the tests quick; the count is stored beside the hash, so checking uses it too.
constexpr int kTestIterations = 1000;
// The password mixes case, non-ASCII letters and blanks, so the near misses below can differ from
// it by one letter's case, a trailing blank or a dropped word.
constexpr char kPassword[] = "Kirsch-Blüte 桜 7";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Returns only the permission bits, such as 0600. It returns 0 when stat fails, and no expected
// mode equals 0.
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

class PasswordLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random folder per test keeps runs from sharing a lock file, and TearDown removes the
        // whole folder. The file sits two folders down, so the lock itself must create the folders
        // whose mode is checked later.
        m_folder = fs::temp_directory_path() / ("corvane-lock-" + std::to_string(std::random_device{}()));
        m_file = m_folder / "Ombrix" / "Corvane.conf";
    }
    void TearDown() override { fs::remove_all(m_folder); }
    // Writes raw text, creating the folders first, so damaged contents can be placed where a new
    // PasswordLock reads.
    void writeFile(const std::string& text) {
        fs::create_directories(m_file.parent_path());
        std::ofstream(m_file, std::ios::binary) << text;
    }
    // A lock with kPassword stored and switched on.
    PasswordLock lockedWithPassword() {
        // The setters' results are expected false, which these tests take as success throughout.
        PasswordLock lock(m_file, kTestIterations);
        EXPECT_FALSE(lock.setPassword(kPassword));
        EXPECT_FALSE(lock.setUsePassword(true));
        return lock;
    }
    fs::path m_folder, m_file;
};

} // namespace

TEST_F(PasswordLockTest, OnlyTheExactPasswordOpensAndTheFileHoldsASaltedHashOnly) {
    PasswordLock written = lockedWithPassword();
    PasswordLock lock(m_file); // read back by a new object, as at the next start
    ASSERT_EQ(lock.state(), LockState::On);
    EXPECT_TRUE(lock.verify(kPassword));
    EXPECT_FALSE(lock.verify("kirsch-blüte 桜 7")) << "letter case counts";
    EXPECT_FALSE(lock.verify("Kirsch-Blüte 桜 7 "));
    EXPECT_FALSE(lock.verify("Kirsch-Blüte 桜"));
    EXPECT_FALSE(lock.verify(""));

    // The file must hold no piece of the password. It must hold the use flag, a hash text starting
    // with the scheme and the iteration count, and owner-only permissions on both file and folder.
    const std::string text = ReadAll(m_file);
    EXPECT_EQ(text.find("Kirsch"), std::string::npos) << text;
    EXPECT_EQ(text.find("桜"), std::string::npos) << text;
    EXPECT_NE(text.find("Use Password=1"), std::string::npos) << text;
    EXPECT_NE(text.find("Password=pbkdf2-sha256$1000$"), std::string::npos) << text;
    EXPECT_EQ(ModeOf(m_file), 0600u);
    EXPECT_EQ(ModeOf(m_file.parent_path()), 0700u);

    // The same password stored again gets a new salt, so the stored text differs.
    ASSERT_FALSE(written.setPassword(kPassword));
    EXPECT_NE(ReadAll(m_file), text);
    EXPECT_TRUE(PasswordLock(m_file).verify(kPassword));
}

TEST_F(PasswordLockTest, NewHashesUseTheFullIterationCount) {
    // No iteration count is given here, so the stored hash must carry kPasswordHashIterations, and
    // verify must still accept the password with that count.
    PasswordLock lock(m_file);
    ASSERT_FALSE(lock.setPassword("x"));
    EXPECT_NE(ReadAll(m_file).find("pbkdf2-sha256$" + std::to_string(kPasswordHashIterations) + "$"),
              std::string::npos);
    EXPECT_TRUE(lock.verify("x"));
}

// The state is On only when the use flag and a stored hash are both present. Each step below
// changes one of the two and checks the result.
TEST_F(PasswordLockTest, LockIsOnOnlyWithUsePasswordAndAStoredHash) {
    PasswordLock lock(m_file, kTestIterations);
    EXPECT_EQ(lock.state(), LockState::Off) << "no file";
    ASSERT_FALSE(lock.setUsePassword(true));
    EXPECT_EQ(lock.state(), LockState::Off) << "Use Password without a password does not ask";
    ASSERT_FALSE(lock.setPassword(kPassword));
    EXPECT_EQ(lock.state(), LockState::On);
    ASSERT_FALSE(lock.setUsePassword(false));
    EXPECT_EQ(lock.state(), LockState::Off);
    EXPECT_TRUE(lock.hasPassword());
    ASSERT_FALSE(lock.setUsePassword(true));
    // Clearing the password while the flag stays 1 leaves the lock Off, as a fresh object reading
    // the file shows.
    ASSERT_FALSE(lock.setPassword(""));
    EXPECT_EQ(PasswordLock(m_file).state(), LockState::Off) << "an empty password removes the hash";
    EXPECT_FALSE(lock.hasPassword());
}

TEST_F(PasswordLockTest, DamagedFileNeitherOpensNorPassesUnnoticed) {
    struct Row {
        const char* name;
        std::string text;
    };
    // Builds one valid file through the real setters; each row then damages one part of that text.
    const std::string valid = [this] {
        (void)lockedWithPassword();
        return ReadAll(m_file);
    }();
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        // Every from text used below must occur in the valid text; otherwise find returns npos and
        // replace throws.
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::vector<Row> rows = {
        {"password in clear", "[Settings]\r\nUse Password=1\r\nPassword=secret\r\n"},
        {"unknown scheme", replaced("pbkdf2-sha256", "pbkdf2-md5")},
        {"hash cut short", valid.substr(0, valid.size() - 12) + "\r\n"},
        {"iteration count beyond reason", replaced("$1000$", "$999999999$")},
        {"no iteration count", replaced("$1000$", "$$")},
        {"use flag not 0 or 1", replaced("Use Password=1", "Use Password=yes")},
        {"binary garbage", std::string("[Settings]\r\nUse Password=1\r\n\x01\x02\x03\r\nPassword=x\r\n")},
    };
    // Damaged is a third state, not a fall-back to Off. The lock must accept no password, not even
    // the one written in clear, and its problem text must name the file.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(row.text);
        PasswordLock lock(m_file);
        EXPECT_EQ(lock.state(), LockState::Damaged);
        EXPECT_FALSE(lock.isOn());
        EXPECT_NE(lock.problem().find(m_file.string()), std::string::npos) << lock.problem();
        EXPECT_FALSE(lock.verify("secret"));
        EXPECT_FALSE(lock.verify(kPassword));
    }
}

TEST_F(PasswordLockTest, PasswordGroupRules) {
    PasswordLock lock(m_file, kTestIterations);
    int asked = 0;
    // answer(c) makes a prompt that counts its calls and returns c, so asked shows how often the
    // current password was asked for.
    const auto answer = [&asked](bool confirmed) {
        return [&asked, confirmed] {
            ++asked;
            return confirmed;
        };
    };

    // Checking without a password asks for one first and writes nothing.
    UsePasswordChange change = CheckUsePassword(lock);
    EXPECT_FALSE(change.checked);
    EXPECT_EQ(change.messageId, corvane::app::text::SetPasswordFirst);
    EXPECT_FALSE(fs::exists(m_file));
    // Without a stored password, editing is allowed without calling the prompt, which is why asked
    // stays 0.
    EXPECT_TRUE(MayEditPassword(lock, answer(false))) << "no lock: no current password to ask for";
    EXPECT_EQ(asked, 0);

    ASSERT_FALSE(lock.setPassword(kPassword));
    change = CheckUsePassword(lock);
    EXPECT_TRUE(change.checked);
    EXPECT_EQ(change.messageId, 0);
    EXPECT_TRUE(UsePasswordShown(PasswordLock(m_file)));

    // With the lock on, editing and clearing need the current password.
    EXPECT_FALSE(MayEditPassword(lock, answer(false)));
    EXPECT_TRUE(MayEditPassword(lock, answer(true)));
    change = ClearUsePassword(lock, answer(false));
    EXPECT_TRUE(change.checked) << "cancelled: the box is checked again";
    EXPECT_TRUE(PasswordLock(m_file).isOn());
    change = ClearUsePassword(lock, answer(true));
    EXPECT_FALSE(change.checked);
    // The count is four: the two MayEditPassword calls and the two ClearUsePassword calls, all
    // made with the lock on.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(PasswordLock(m_file).state(), LockState::Off);
    EXPECT_FALSE(PasswordLock(m_file).hasPassword());
    // UsePasswordAfterEdit turns a wish to keep the box checked into false when the lock holds no
    // password.
    EXPECT_FALSE(UsePasswordAfterEdit(lock, true)) << "no password left: the box is cleared";

    // CheckNewPassword returns 0 when the two entries match byte for byte. Otherwise it returns
    // the mismatch text's id, which it also does for an empty confirmation.
    EXPECT_EQ(CheckNewPassword("Abc", "Abc"), 0);
    EXPECT_EQ(CheckNewPassword("Abc", "abc"), corvane::app::text::PasswordsDontMatch);
    EXPECT_EQ(CheckNewPassword("Abc", ""), corvane::app::text::PasswordsDontMatch);
}
