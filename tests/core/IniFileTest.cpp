/*
 * Tests the rules CIniFile keeps for reading, writing and saving, each test working in a fresh
 * temporary folder. SetUp makes a unique folder with mkdtemp and TearDown removes it, so no test
 * sees another's files. The helpers write and read raw bytes and report permission bits. `load`
 * writes the bytes, opens them, silences diagnostics and ignores the Load result. Table-driven
 * tests cover key lookup, integer parsing and refused text. The others cover CRLF output, round
 * trips through Save with mode 0600, error reporting, and the backup copy made when a read stops
 * early.
 */
#include "settings/CIniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using corvane::settings::CIniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array.
        // On success the buffer holds the created path, which is what m_root takes.
        char pattern[] = "/tmp/corvane-ini-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_file = m_root / "Corvane.ini";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        fs::remove_all(m_root, ec);
    }
    static void write(const fs::path& file, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before Load opens it.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Returns only the permission bits, so a regular file stored as 0100600 compares equal to
    // 0600.
    static unsigned mode(const fs::path& file) {
        struct stat info {};
        // EXPECT rather than ASSERT because this helper returns a value. On failure `info` stays
        // zeroed and the result is 0.
        EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
        return info.st_mode & 0777;
    }
    // Loads `bytes` from the test file, swallowing the "Failing on char" line of a stopped read.
    CIniFile load(const std::string& bytes) {
        // Overwrites the same m_file each call, so every table row starts from its own bytes.
        write(m_file, bytes);
        CIniFile ini(m_file);
        ini.SetDiagnosticOutput(nullptr);
        (void)ini.Load();
        return ini;
    }

    // Unique per test; m_file is always Corvane.ini inside it, and the backup name Corvane.ini.bak
    // is derived from it.
    fs::path m_root;
    fs::path m_file;
};

} // namespace

// Each row loads a file and looks up one key. A nullopt row expects FindKey to give -1. Any other
// row reads the value through GetText, whose "<missing>" default makes an absent key fail visibly.
// For example, "Name = Alice" stores key "Name " with value " Alice", so "Name" is not found.
TEST_F(IniFileTest, ReadingRules) {
    struct Row {
        const char* name;
        std::string file;
        std::string section;
        std::string key;
        std::optional<std::string> expected; // nullopt: the key is missing
    };
    const Row rows[] = {
        {"names match in any case", "[setup]\r\nfrom=x\r\n", "SETUP", "From", "x"},
        {"blank before = belongs to the key", "[S]\nName = Alice\n", "S", "Name", std::nullopt},
        {"...and the value keeps its blank", "[S]\nName = Alice\n", "S", "Name ", " Alice"},
        {"; before = makes a comment", "[S]\na;b=c\n", "S", "a", std::nullopt},
        {"value may hold ;#[=", "[S]\nkey=a;b#c[d=e\n", "S", "key", "a;b#c[d=e"},
        {"trailing CR dropped, blanks kept", "[S]\r\nk= v \r\n", "S", "k", " v "},
        {"last ] closes the name", "[a]b]\nk=v\n", "a]b", "k", "v"},
        {"[ without ] is skipped", "[S]\n[broken\nk=v\n", "S", "k", "v"},
        {"line without marks is skipped", "[S]\njunk\nk=v\n", "S", "k", "v"},
        {"key before any section", "k=v\n[S]\n", "", "k", "v"},
        {"later value replaces earlier", "[S]\nk=1\nK=2\n", "S", "k", "2"},
        {"repeated section feeds the first", "[S]\na=1\n[T]\n[s]\nb=2\n", "S", "b", "2"},
        {"empty value", "[S]\nk=\n", "S", "k", ""},
        {"UTF-8 first character is printable", "[S]\n\xc3\xa9t\xc3\xa9=1\n", "S", "\xc3\xa9t\xc3\xa9", "1"},
        {"control character stops reading", "[S]\na=1\n\tb=2\nc=3\n", "S", "c", std::nullopt},
        {"...what came before stays", "[S]\na=1\n\x01x\nc=3\n", "S", "a", "1"},
        {"C1 control stops reading", "[S]\n\xc2\x85x=1\nc=3\n", "S", "c", std::nullopt},
    };
    for (const Row& row : rows) {
        CIniFile ini = load(row.file);
        // k is checked only for rows that expect the key to be absent.
        int k = ini.FindKey(ini.FindSection(row.section), row.key);
        if (row.expected)
            EXPECT_EQ(ini.GetText(row.section, row.key, "<missing>"), *row.expected) << row.name;
        else
            EXPECT_EQ(k, -1) << row.name;
    }
}

TEST_F(IniFileTest, LoadResult) {
    // A file that does not exist makes Load return false.
    EXPECT_FALSE(CIniFile(m_root / "missing.ini").Load());
    EXPECT_TRUE(load("k=v\n").SectionCount() == 1) << "keys alone make a section";

    // A file holding only comments has no section, so Load returns false, yet its comment is still
    // kept as a header comment.
    write(m_file, "; only a comment\n");
    CIniFile commentsOnly(m_file);
    EXPECT_FALSE(commentsOnly.Load()) << "no section";
    EXPECT_EQ(commentsOnly.HeaderComments().size(), 1u);
}

TEST_F(IniFileTest, WritesCommentsSectionsAndCrLf) {
    // The expected text shows that '#' comments are written with ';', a blank line follows the
    // header comments and each section, section comments come before keys, and keys under the
    // repeated [SETUP] land in the first section.
    CIniFile ini = load("# head\n[setup]\nfrom=x\n;note\n[SETUP]\nName=y\n[Other]\n");
    EXPECT_EQ(ini.ToText(), "; head\r\n"
                            "\r\n"
                            "[setup]\r\n"
                            ";note\r\n"
                            "from=x\r\n"
                            "Name=y\r\n"
                            "\r\n"
                            "[SETUP]\r\n"
                            "\r\n"
                            "[Other]\r\n"
                            "\r\n");
    // An object that has not loaded yet serialises to nothing.
    EXPECT_EQ(CIniFile(m_file).ToText(), "") << "a new object is empty";
}

TEST_F(IniFileTest, SetGetAndDelete) {
    // Names match in any case. SetText creates missing sections and keys by default, and a new
    // section is appended after the existing ones.
    CIniFile ini = load("[setup]\nfrom=x\nPort=1\n");
    EXPECT_TRUE(ini.SetText("SETUP", "FROM", "y"));
    EXPECT_TRUE(ini.SetInt("Setup", "Count", -3));
    EXPECT_TRUE(ini.SetBool("NEW", "Flag", true));
    // With the create flag false, SetText refuses both a missing key and a missing section and
    // changes nothing.
    EXPECT_FALSE(ini.SetText("SETUP", "Absent", "1", false)) << "no create flag";
    EXPECT_FALSE(ini.SetText("Absent", "k", "1", false));
    EXPECT_EQ(ini.ToText(), "[setup]\r\nfrom=y\r\nPort=1\r\nCount=-3\r\n\r\n[NEW]\r\nFlag=1\r\n\r\n")
        << "existing keys keep their place and first-added name";

    // DeleteKey reports true only when a key was actually removed, so a second call returns false.
    EXPECT_TRUE(ini.DeleteKey("setup", "port"));
    EXPECT_FALSE(ini.DeleteKey("setup", "port"));
    EXPECT_EQ(ini.GetText("SETUP", "Port", "gone"), "gone");
    // SetBool stored "1", which GetBool reads as true. A missing key returns the default.
    EXPECT_TRUE(ini.GetBool("new", "flag", false));
    EXPECT_TRUE(ini.GetBool("new", "missing", true));
}

// GetInt reads a leading decimal number after blanks and clamps to the int range. It returns 0
// when there are no digits, and the default (7) only when the key is missing.
TEST_F(IniFileTest, GetIntTakesTheDecimalPrefix) {
    struct Row {
        const char* name;
        std::string stored;
        int expected;
    };
    const Row rows[] = {
        {"plain", "110", 110},
        {"digits then text", "12abc", 12},
        {"no digits", "abc", 0},
        {"empty", "", 0},
        {"negative", "-1", -1},
        {"leading blank", " 42", 42},
        {"sign alone", "-", 0},
        {"too big", "99999999999", INT_MAX},
        {"too small", "-99999999999", INT_MIN},
        {"hex is not read", "0x1F", 0},
    };
    // Never loaded: the first SetText creates section S, and later rows overwrite the same key.
    CIniFile ini(m_file);
    for (const Row& row : rows) {
        ASSERT_TRUE(ini.SetText("S", "k", row.stored)) << row.name;
        EXPECT_EQ(ini.GetInt("S", "k", 7), row.expected) << row.name;
    }
    EXPECT_EQ(ini.GetInt("S", "missing", 7), 7);
}

TEST_F(IniFileTest, RefusesTextThatWouldNotReadBack) {
    // Every refused call must leave the text as it was. Each case is text that would parse
    // differently on reload; a value with CRLF, for instance, would add a [SERVERS] section.
    CIniFile ini = load("[S]\nk=v\n");
    const std::string before = ini.ToText();
    EXPECT_FALSE(ini.SetText("S", "k", "a\r\n[SERVERS]\r\nNo=5")) << "line break in a value";
    EXPECT_FALSE(ini.SetText("S", "a=b", "v"));
    EXPECT_FALSE(ini.SetText("S", "a;b", "v"));
    EXPECT_FALSE(ini.SetText("S", "", "v"));
    EXPECT_FALSE(ini.SetText("S", "\tk", "v"));
    EXPECT_FALSE(ini.SetText("S\nT", "k", "v"));
    EXPECT_EQ(ini.ToText(), before);
}

TEST_F(IniFileTest, SaveAndLoadRoundTrip) {
    CIniFile ini(m_file);
    ini.AddHeaderComment(" written by a test");
    int s = ini.AddSection("SETUP");
    ASSERT_TRUE(ini.AddSectionComment(s, "servers"));
    ASSERT_TRUE(ini.SetText("SETUP", "From", "x@example.com"));
    ASSERT_TRUE(ini.SetText("SETUP", "Odd", ";#[= value with marks "));
    // An empty section name holds keys written before any header.
    ASSERT_TRUE(ini.SetText("", "loose", "1"));
    ASSERT_TRUE(ini.SetText("HISTORY", "AutoBoxText", "\xe6\x97\xa5\xe6\x9c\xac"));
    // LastError carries the reason when Save fails.
    ASSERT_TRUE(ini.Save()) << ini.LastError().message();

    // A new file is created readable by its owner only.
    EXPECT_EQ(mode(m_file), 0600u);
    CIniFile again(m_file);
    EXPECT_TRUE(again.Load());
    // Reloading gives the same text, and the file's bytes equal ToText.
    EXPECT_EQ(again.ToText(), ini.ToText());
    EXPECT_EQ(read(m_file), ini.ToText());

    // An existing file with wider permissions is replaced by one with mode 0600; no temporary file stays.
    ::chmod(m_file.c_str(), 0644);
    // After chmod to 0644, saving again must restore mode 0600.
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(mode(m_file), 0600u);
    // Exactly one entry means neither a temporary file nor a backup remains, since `again` read
    // the file completely.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, SaveFailureIsReported) {
    // The parent folder does not exist, so Save cannot write.
    CIniFile ini(m_root / "no-such-folder" / "Corvane.ini");
    ASSERT_TRUE(ini.SetText("S", "k", "v"));
    EXPECT_FALSE(ini.Save());
    EXPECT_TRUE(ini.LastError());
}

TEST_F(IniFileTest, StoppedReadKeepsBackupBeforeSave) {
    // Load stops at the control character: keys before it are kept, and b after it is lost.
    const std::string original = "[S]\r\na=1\r\n\x01hidden\r\nb=2\r\n";
    write(m_file, original);
    CIniFile ini(m_file);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ini.Load());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failing on char 1\n");
    EXPECT_TRUE(ini.StoppedEarly());
    EXPECT_EQ(ini.GetText("S", "a"), "1");
    // Index 0 is section S here, because the file has no keys before its first header.
    EXPECT_EQ(ini.FindKey(0, "b"), -1);

    const fs::path backup = m_root / "Corvane.ini.bak";
    ASSERT_TRUE(ini.SetText("S", "c", "3"));
    // Before overwriting, Save copies the stopped file to Corvane.ini.bak with mode 0600, so the
    // lines after the stop survive there.
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(read(backup), original) << "the lines after the stop survive in the copy";
    EXPECT_EQ(mode(backup), 0600u);
    EXPECT_EQ(read(m_file), "[S]\r\na=1\r\nc=3\r\n\r\n");

    // The copy is taken once: a second save by the same object does not replace it with the new file.
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(read(backup), original);

    // A file that reads completely gets no copy.
    fs::remove(backup);
    // A complete read sets no early stop, so its save makes no backup.
    CIniFile clean(m_file);
    EXPECT_TRUE(clean.Load());
    ASSERT_TRUE(clean.Save());
    EXPECT_FALSE(fs::exists(backup));
}
