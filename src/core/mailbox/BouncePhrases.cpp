/*
 * Loads the user-editable list of subject phrases that mark returned mail, and falls back to a
 * built-in list. LoadBouncePhrases reads the file with ReadAll, turns its bytes into UTF-8 with
 * AsUtf8 according to its byte-order mark, and trims every line. When no phrase is left, it writes
 * the built-in list back to the same path with a leading UTF-8 mark, so the user gets a file to
 * edit.
 */
#include "mailbox/BouncePhrases.h"

#include "app/AtomicFile.h"
#include "app/TextHelpers.h"
#include "charset/Conversion.h"

#include <fstream>
#include <sstream>

namespace corvane::mailbox {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::string ReadAll(const std::filesystem::path& path) {
    // Binary mode hands the byte-order mark and UTF-16 bytes over unchanged.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The file's text as UTF-8, after its byte-order mark.
std::string AsUtf8(const std::string& bytes) {
    const std::string_view b = bytes;
    if (b.substr(0, 3) == Utf8Bom)
        return std::string(b.substr(3));
    if (b.substr(0, 2) == "\xFF\xFE")
        return charset::DecodeText(b.substr(2), "UTF-16LE").value_or(std::string());
    if (b.substr(0, 2) == "\xFE\xFF")
        return charset::DecodeText(b.substr(2), "UTF-16BE").value_or(std::string());
    // Without a known mark the bytes are taken as UTF-8 as they stand.
    return bytes;
}

} // namespace

const std::vector<std::string>& DefaultBouncePhrases() {
    static const std::vector<std::string> phrases = {
        "failure notice",
        "DELIVERY FAILURE",
        "Delivery Status Notification(Failure)",
        "Message Delivery Failure",
        "FAILURE NOTICE",
        "メール送信エラー",
        "メールエラー通知",
        "Undelivered mail returned to sender",
        "Returned mail",
        "Mail System Error - Returned Mail",
        "Mail Delivery Failure",
        "Mail delivery failed",
        "Delivery Notification: Delivery has failed",
        "Undeliverable",
        "配信不能",
        "Delivery Status",
        "メールが届きませんでした",
        "Automatically rejected mail",
        "Delivery has failed",
        "Delivery Notification: Delivery has timed out and failed",
    };
    return phrases;
}

std::filesystem::path BouncePhraseFilePath(const std::filesystem::path& settingsFile) {
    std::filesystem::path p = settingsFile;
    // replace_filename keeps the directory, so "dir/settings.cfg" gives
    // "dir/settings-BouncedMail.txt".
    p.replace_filename(settingsFile.stem().string() + "-BouncedMail.txt");
    return p;
}

std::vector<std::string> LoadBouncePhrases(const std::filesystem::path& path) {
    std::vector<std::string> phrases;
    if (std::filesystem::is_regular_file(path)) {
        const std::string text = AsUtf8(ReadAll(path));
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const std::string_view phrase = app::Trim(line);
            // Lines that are empty after trimming add no phrase.
            if (!phrase.empty())
                phrases.emplace_back(phrase);
        }
    }
    if (!phrases.empty())
        return phrases;
    std::string file(Utf8Bom);
    for (const auto& p : DefaultBouncePhrases())
        file += p + "\n";
    (void)app::writeFileAtomically(path, file);
    return DefaultBouncePhrases();
}

} // namespace corvane::mailbox
