/*
 * Checks the app-level helpers, mostly through tables of inputs and expected results: text
 * classification, hex formatting, a 64-bit hash, system error messages, numbered placeholders,
 * trimming, Base64, reserved file names and the work-folder routines. Base64 is checked three
 * ways: by encoding, by the size predicted without encoding and by decoding back. Its line-broken
 * form is also compared with GMime's own encoder. The folder tests run in a fresh temporary root
 * made by the fixture, and within one test each step relies on the files the earlier steps left.
 */
#include "app/Base64.h"
#include "app/FolderHelpers.h"
#include "app/TextHelpers.h"

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corvane::app;

// Plain ASCII, DEL included, and the empty string count as single-byte text. Any other valid UTF-8
// character does not, except the half-width katakana range, whose bounds the four neighbouring
// rows pin from both sides. Malformed UTF-8 is never single-byte, whether truncated, a stray
// continuation byte, an overlong form or an encoded surrogate.
TEST(AppHelpersTest, IsSingleByteText) {
    struct Row {
        const char* name;
        std::string text;
        bool expected;
    };
    const Row rows[] = {
        {"empty", "", true},
        {"ASCII", "Hello, world! ~\x7f", true},
        {"e acute", "caf\xc3\xa9", false},
        {"kanji", "\xe6\x97\xa5", false},
        {"U+FF60 just below half-width katakana", "\xef\xbd\xa0", false},
        {"U+FF61 first half-width katakana", "\xef\xbd\xa1", true},
        {"U+FF9F last half-width katakana", "A\xef\xbe\x9f", true},
        {"U+FFA0 just above", "\xef\xbe\xa0", false},
        {"truncated sequence", "\xef\xbd", false},
        {"stray continuation byte", "a\x80", false},
        {"overlong encoding of 'A'", "\xc1\x81", false},
        {"encoded surrogate", "\xed\xa0\x80", false},
    };
    // Streaming the row name labels the failing row, since every failure in the loop is reported
    // at the same source line.
    for (const Row& row : rows)
        EXPECT_EQ(IsSingleByteText(row.text), row.expected) << row.name;
}

// The width is a minimum: shorter values get leading zeros, so 0xAB at width 4 gives 00AB. Longer
// values are never cut, and a zero or negative width gives just the uppercase digits, so zero
// still prints as one digit.
TEST(AppHelpersTest, FormatHexPadded) {
    EXPECT_EQ(FormatHexPadded(0xAB, 4), "00AB");
    EXPECT_EQ(FormatHexPadded(0xDEADBEEF, 2), "DEADBEEF") << "never cut";
    EXPECT_EQ(FormatHexPadded(0, 0), "0");
    EXPECT_EQ(FormatHexPadded(10, -3), "A");
}

TEST(AppHelpersTest, Fnv1a64GivesThePublishedValues) {
    // Journal and socket names are made from it: they must not change between builds.
    EXPECT_EQ(corvane::app::Fnv1a64(""), 0xCBF29CE484222325ULL);
    // The empty input leaves FNV-1a at its starting value, so the first row checks that value
    // alone and the second a single xor-and-multiply round.
    EXPECT_EQ(corvane::app::Fnv1a64("a"), 0xAF63DC4C8601EC8CULL);
}

// Known codes take the C library message. Unknown ones show the code as eight lowercase hex digits
// and in decimal: 123456 is 0x1e240, padded to 0001e240, and -2 shows its 32-bit two's-complement
// pattern fffffffe.
TEST(AppHelpersTest, SystemErrorText) {
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(123456), "Unknown error code 0001e240 (123456)");
    EXPECT_EQ(SystemErrorText(-2), "Unknown error code fffffffe (-2)");
}

// Placeholders are numbered from 1, and each value goes in wherever its number appears, in a
// single pass. Inserted text is not scanned again, and %0, a lone % or a % before a blank stays
// literal.
TEST(AppHelpersTest, FillInReplacesNumberedPlaceholdersOnce) {
    EXPECT_EQ(FillIn("Waiting for %1, %2 left", {"3", "4:59"}), "Waiting for 3, 4:59 left");
    EXPECT_EQ(FillIn("%2 before %1", {"a", "b"}), "b before a");
    EXPECT_EQ(FillIn("%1%1", {"x"}), "xx");
    EXPECT_EQ(FillIn("%1 and %2", {"%2"}), "%2 and %2") << "a value is not searched again";
    EXPECT_EQ(FillIn("100% sure, %0, %", {"x"}), "100% sure, %0, %") << "no placeholder";
}

// Trim strips the given set from both ends and TrimEnd only from the end; nothing inside is
// touched. The rows fix the sets: kBlanks holds space and tab but no line ends, kBlanksAndLineEnds
// lacks the form feed, and NUL is in none of them, so it stops the trimming.
TEST(AppHelpersTest, TrimTakesOnlyTheGivenCharactersFromBothEnds) {
    struct Row {
        const char* name;
        std::string text;
        std::string_view characters;
        std::string trimmed;
        std::string trimmedEnd;
    };
    const Row rows[] = {
        {"empty", "", kWhiteSpace, "", ""},
        {"only white space", " \t\r\n\v\f", kWhiteSpace, "", ""},
        {"inner blanks stay", "\t a  b \r\n", kWhiteSpace, "a  b", "\t a  b"},
        {"blanks leave line ends", "\r\n a b \n", kBlanks, "\r\n a b \n", "\r\n a b \n"},
        {"blanks and tabs", " \t a b\t ", kBlanks, "a b", " \t a b"},
        {"line ends leave the form feed", "\f x \r\n\f", kBlanksAndLineEnds, "\f x \r\n\f", "\f x \r\n\f"},
        {"a NUL is no blank", std::string(" \0 ", 3), kWhiteSpace, std::string("\0", 1),
         std::string(" \0", 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Trim(row.text, row.characters), row.trimmed);
        EXPECT_EQ(TrimEnd(row.text, row.characters), row.trimmedEnd);
    }
}

// Padding follows the length modulo 3: one leftover byte gives two '=', two leftover bytes give
// one, and none gives none, so 6 bytes take 8 characters. The '+/+/' row reaches the last two
// letters of the alphabet.
TEST(AppHelpersTest, Base64EdgeCases) {
    struct Row {
        const char* name;
        std::string bytes;
        std::string encoded;
    };
    const Row rows[] = {
        {"nothing", "", ""},
        {"one byte, two pads", "f", "Zg=="},
        {"two bytes, one pad", "fo", "Zm8="},
        {"three bytes, no pad", "foo", "Zm9v"},
        {"RFC 4648 sample", "foobar", "Zm9vYmFy"},
        {"the last two letters of the alphabet", "\xfb\xff\xbf", "+/+/"},
        {"NUL and high bytes", std::string("\0\x80\xff", 3), "AID/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EncodeBase64(row.bytes), row.encoded);
        EXPECT_EQ(EncodedBase64Size(row.bytes.size()), row.encoded.size());
        EXPECT_EQ(DecodeBase64(row.encoded), row.bytes);
    }
    // The decoder is lenient: characters outside the alphabet, blanks and line breaks included,
    // are skipped, and the first '=' ends the input. A single leftover character, too few to make
    // a byte, is dropped.
    struct Decoded {
        const char* name;
        std::string text;
        std::string bytes;
    };
    const Decoded decoded[] = {
        {"line breaks and blanks passed over", "Zm9v\r\nYm\tFy ", "foobar"},
        {"stops at the first pad", "Zg==Zm9v", "f"},
        {"incomplete last group dropped", "Zm9vY", "foo"},
        {"bytes outside the alphabet passed over", "Z*m-9.v", "foo"},
    };
    for (const Decoded& row : decoded)
        EXPECT_EQ(DecodeBase64(row.text), row.bytes) << row.name;
}

TEST(AppHelpersTest, Base64InMimeLinesIsLaidOutAsGMimeLaysItOut) {
    // The cached file parts and the parts GMime encodes itself must not differ in layout.
    std::mt19937 random(7);
    std::string bytes;
    // Every length from 0 to 3*57+2 = 173 bytes is tried in turn. The input grows by one random
    // byte after each round's checks, so the first round tests empty input.
    for (size_t size = 0; size <= 3 * 57 + 2; ++size) {
        SCOPED_TRACE(size);
        // The buffer is generous and is cut to the length the call returns. Zeroed state and save
        // start a fresh encoder, and the close call encodes, pads and ends the output in one step.
        std::string expected(size * 2 + 8, '\0');
        int state = 0;
        guint32 save = 0;
        expected.resize(g_mime_encoding_base64_encode_close(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
            reinterpret_cast<unsigned char*>(expected.data()), &state, &save));
        EXPECT_EQ(EncodeBase64(bytes, kMimeBase64LineLength), expected);
        EXPECT_EQ(EncodedBase64Size(size, kMimeBase64LineLength), expected.size());
        EXPECT_EQ(DecodeBase64(expected), bytes);
        bytes += static_cast<char>(random());
    }
}

// Names must match whole: a reserved name with a suffix added, an ordinary page name or the empty
// string is not reserved.
TEST(AppHelpersTest, IsReservedFileName) {
    for (const char* name : {"buffile.html", "Thumbs.db", "tegbuf.html", "log.txt"})
        EXPECT_TRUE(IsReservedFileName(name)) << name;
    for (const char* name : {"index.html", "log.txt.bak", ""})
        EXPECT_FALSE(IsReservedFileName(name)) << name;
}

namespace {

// Each test gets its own root, so folder state never carries over between tests. Only the temp and
// data members of m_folders are set here, both under that root.
class FolderHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp creates the folder and writes the unique name over the XXXXXX in place, so
        // pattern then holds the real path. The ASSERT ends the test before any path is derived
        // from a failed call.
        char pattern[] = "/tmp/corvane-helpers-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_folders.temp = m_root / "temp";
        m_folders.data = m_root / "data";
        fs::create_directories(m_folders.temp);
        fs::create_directories(m_folders.data);
    }
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
    // Reads the whole file; a missing file reads as an empty string.
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sorting makes the comparisons independent of the order in which a folder is listed.
    static std::vector<std::string> sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_root;
    Folders m_folders;
};

} // namespace

// One sequence: each step works on the files the earlier steps left, so the order of steps
// matters.
TEST_F(FolderHelpersTest, WorkFoldersAreCreatedClearedAndCopied) {
    EnsureWorkFolders(m_folders);
    EnsureWorkFolders(m_folders); // existing folders are no failure
    fs::path main = MainPreviewFolder(m_folders);
    fs::path wizard = WizardPreviewFolder(m_folders);
    ASSERT_TRUE(fs::is_directory(main));
    ASSERT_TRUE(fs::is_directory(wizard));
    // Making the work folders also makes a Template folder in the data folder.
    EXPECT_TRUE(fs::is_directory(m_folders.data / "Template"));

    // The main folder gets two files and a sub-folder. The wizard folder gets a stale a.html and a
    // link to a file outside it, which the clear below must remove without touching its target.
    write(main / "a.html", "new");
    write(main / "b.png", "png");
    fs::create_directory(main / "sub");
    write(main / "sub" / "inner.txt", "keep");
    write(wizard / "a.html", "old");
    write(m_root / "outside.txt", "outside");
    fs::create_symlink(m_root / "outside.txt", wizard / "link.txt");

    // Only the top-level files are copied, and they overwrite files of the same name.
    EXPECT_TRUE(CopyMainPreviewToWizard(m_folders));
    EXPECT_EQ(read(wizard / "a.html"), "new") << "overwritten";
    EXPECT_EQ(read(wizard / "b.png"), "png");
    EXPECT_FALSE(fs::exists(wizard / "sub")) << "sub-folders are not copied";
    // ListFolderFiles names files only, so the sub-folder is not listed.
    EXPECT_EQ(sorted(ListFolderFiles(main)), (std::vector<std::string>{"a.html", "b.png"}));

    ClearWizardPreviewFolder(m_folders);
    EXPECT_TRUE(ListFolderFiles(wizard).empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(wizard / "link.txt")));
    EXPECT_EQ(read(m_root / "outside.txt"), "outside") << "a link is removed, not its target";

    ClearMainPreviewFolder(m_folders);
    EXPECT_TRUE(ListFolderFiles(main).empty());
    EXPECT_EQ(read(main / "sub" / "inner.txt"), "keep") << "sub-folders stay";

    // A missing source makes the copy fail, while listing a missing folder just gives nothing.
    EXPECT_FALSE(CopyFolderFiles(m_root / "missing", wizard));
    EXPECT_TRUE(ListFolderFiles(m_root / "missing").empty());

    // A link to a file of the folder is copied; one leading out of it is not, and that is said.
    write(main / "b.png", "png");
    // A relative link resolves inside the main folder, so its copy holds the content of b.png.
    fs::create_symlink("b.png", main / "same.png");
    EXPECT_TRUE(CopyMainPreviewToWizard(m_folders));
    EXPECT_EQ(read(wizard / "same.png"), "png");
    // Once a link leads outside the folder, the whole copy reports failure and that file is left
    // out.
    fs::create_symlink(m_root / "outside.txt", main / "logo.gif");
    EXPECT_FALSE(CopyMainPreviewToWizard(m_folders));
    EXPECT_FALSE(fs::exists(wizard / "logo.gif"));
}

// Only regular files whose extension is .klb, in any letter case, are deleted. A longer extension,
// the settings file and a folder named like a database all stay.
TEST_F(FolderHelpersTest, DeleteDataFolderDatabasesTouchesOnlyKlbFiles) {
    for (const char* name : {"KLV_data_1.klb", "upper.KLB", "keep.klbx", "Corvane.ini"})
        write(m_folders.data / name, "x");
    fs::create_directory(m_folders.data / "folder.klb");
    DeleteDataFolderDatabases(m_folders);
    EXPECT_EQ(sorted(ListFolderFiles(m_folders.data)),
              (std::vector<std::string>{"Corvane.ini", "keep.klbx"}));
    EXPECT_TRUE(fs::is_directory(m_folders.data / "folder.klb"));
}

TEST_F(FolderHelpersTest, DeleteFolderTree) {
    fs::path tree = m_root / "tree";
    fs::create_directories(tree / "a" / "b");
    write(tree / "a" / "b" / "file.txt", "x");
    fs::path outside = m_root / "outside";
    fs::create_directory(outside);
    write(outside / "keep.txt", "x");
    // A folder link inside the tree points outside it, so deleting the tree must remove the link,
    // not what it leads to.
    fs::create_directory_symlink(outside, tree / "link");

    EXPECT_TRUE(DeleteFolderTree(tree.string() + "//")) << "trailing separators dropped";
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "links inside are not followed";

    // Each call is refused with false: the tree is already gone, the path is empty, or the path
    // reduces to the root once trailing separators are dropped.
    EXPECT_FALSE(DeleteFolderTree(tree)) << "missing folder";
    EXPECT_FALSE(DeleteFolderTree("")) << "empty path refused";
    EXPECT_FALSE(DeleteFolderTree("///")) << "root refused";
}
