/*
 * Sets up, for each test, a fresh temporary folder and removes it afterwards. The folder holds a
 * preview folder with a page and two pictures, and a files folder with one attachment. Tests start
 * from fullInput, which points a complete message at those files, change some of its fields, and
 * pass it to compose, which builds and serializes it with one cache. At the end of SetUp the files
 * and both folders are dated a minute back, and subclasses that write more files backdate them the
 * same way. The other helpers make byte patterns, hash and read files, and even out line ends
 * before texts are compared.
 */
#pragma once
// A temporary folder with an HTML mail (index.html and two pictures) and attachment files, and the
// helpers the message-assembly tests share.

#include "MailInspector.h"
#include "compose/BuildMessage.h"
#include "compose/ComposeCache.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace corvane::test {

class ComposeFixture : public ::testing::Test {
protected:
    // Temporary folder made by mkdtemp; TearDown removes it with everything below it.
    std::filesystem::path root;
    std::filesystem::path preview;
    std::filesystem::path files;

    // Holds a merge placeholder, one relative img source, one absolute uppercase IMG source and a
    // relative td background, so tests can see which references become cid: links and which stay
    // as written.
    static constexpr char IndexHtml[] =
        "<html><body>\r\n<p>Hello [[Name]]</p>\r\n<img src=\"logo.png\"><IMG "
        "SRC=\"http://example.com/x.png\">\r\n"
        "<table><tr><td background=\"bg.gif\">x</td></tr></table>\r\n</body></html>\r\n";

    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX of this buffer in place, so the array must be
        // writable and root is read from it afterwards; if the call fails, the assertion ends
        // SetUp.
        char pattern[] = "/tmp/corvane-compose-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        preview = root / "CorvaneMainPreview";
        files = root / "files";
        std::filesystem::create_directories(preview);
        std::filesystem::create_directories(files);
        write(preview / "index.html", IndexHtml);
        write(preview / "logo.png", binary(3000, 7));
        write(preview / "bg.gif", binary(700, 11));
        write(files / "price list.pdf", binary(5000, 3));
        // Prepared well before the mail is sent: recently changed files are never kept by a run's cache.
        for (const auto& file : {preview / "index.html", preview / "logo.png", preview / "bg.gif",
                                 files / "price list.pdf", preview, files})
            backdate(file);
    }
    static void backdate(const std::filesystem::path& file) {
        // Both the access and modification times are set 60 seconds back; with flags 0 a symbolic
        // link is followed.
        const timespec earlier[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), earlier, 0), 0) << file;
    }
    void TearDown() override {
        std::error_code ec;
        // Errors go into ec and are ignored, so a failed removal does not fail the test.
        std::filesystem::remove_all(root, ec);
    }

    static void write(const std::filesystem::path& file, const std::string& bytes) {
        // The stream is a temporary, so the bytes are flushed and the file closed at the end of
        // this statement.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    /// Bytes of every value (NUL, CR, LF, 0xFF included) in a pattern set by `seed`.
    static std::string binary(size_t size, unsigned seed) {
        std::string bytes(size, '\0');
        // Example: seed 7 and i = 8 give 56 + 1 = 57; the mask keeps every byte within 0 to 255.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * seed + i / 7) & 0xFF);
        return bytes;
    }
    static std::string sha256(const std::string& bytes) {
        unsigned char digest[32];
        unsigned length = 0;
        // SHA-256 fills 32 bytes and sets length, so the text has 64 lowercase hex digits.
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
        static constexpr char Hex[] = "0123456789abcdef";
        std::string text;
        for (unsigned i = 0; i < length; ++i)
            text += std::string{Hex[digest[i] >> 4], Hex[digest[i] & 15]};
        return text;
    }
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /// A mail with every element: plain body, HTML with two pictures, one attachment.
    compose::MessageInput fullInput() const {
        compose::MessageInput input;
        input.senderName = "Sales Team";
        input.senderAddress = "sales@example.com";
        input.recipientLine = "alice@example.com";
        input.subject = "Offer";
        input.plainBody = "Dear customer,\r\nsee below.";
        input.charsetRow = 12; // iso-8859-2
        input.htmlTemplateName = "Simple";
        // Thumbs.db and the absolute address are in the list as well, but the layout test expects
        // only the png and the gif among the parts.
        input.htmlFiles = {"index.html", "logo.png", "bg.gif", "Thumbs.db", "http://example.com/x.png"};
        input.previewFolder = preview;
        input.attachments = {(files / "price list.pdf").string()};
        input.smtpHost = "smtp.example.com";
        return input;
    }

    /// Builds and writes `input` with `cache`, or with a fresh cache.
    static std::string compose(const compose::MessageInput& input, compose::ComposeCache* cache = nullptr) {
        // Building and serializing use the same cache; without a caller's cache each call gets a
        // new one, so nothing carries over from one call to the next.
        compose::ComposeCache fresh;
        compose::ComposeCache& used = cache != nullptr ? *cache : fresh;
        compose::ComposedMessage message = compose::BuildMessage(input, used);
        return message.serialize(used);
    }

    static std::string withoutCarriageReturns(std::string text) {
        // Every CR goes first, then any trailing LFs, so text read back with CR LF and a final
        // newline compares equal to a body written with bare LF.
        std::erase(text, '\r');
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
};

} // namespace corvane::test
