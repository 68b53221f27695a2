/*
 * Reads a file whole into memory for the mail's text body and turns it into UTF-8 text. The size
 * is checked against kMaxTextFileBody before anything is allocated. A file that starts with FF FE
 * is converted from UTF-16 LE; any other file has its line ends made CR LF. Failures go into the
 * result's message instead of being raised.
 */
#include "mail/TextFileBody.h"

#include "app/TextHelpers.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace corvane::mail {

namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

// Each line of `text` ended by CR LF: a line's LF or CR LF is replaced, a last line without one gets one.
std::string WithCrLfLines(std::string_view text) {
    std::string out;
    // Leaves room for about one extra CR per 32 bytes: 3200 bytes reserve 3300.
    out.reserve(text.size() + text.size() / 32);
    while (!text.empty()) {
        // For "a\r\nb" the first line "a\r" loses its CR and gets CR LF, then "b" gets one too,
        // giving "a\r\nb\r\n". A trailing "\n" leaves the text empty, so no extra empty line is
        // added.
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.append(line);
        out += "\r\n";
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

} // namespace

TextFileBody ReadTextFileBody(const std::filesystem::path& path) {
    TextFileBody result;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        result.message = path.string() + ": " + ec.message();
        return result;
    }
    if (size > kMaxTextFileBody) {
        result.message = path.string() + ": the file is too large for the text body (" +
                         std::to_string(size) + " bytes; at most " + std::to_string(kMaxTextFileBody) + ").";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        // The error text comes from errno as the failed open or read left it.
        result.message = path.string() + ": " + app::SystemErrorText(errno);
        return result;
    }
    const std::string_view view(bytes);
    result.body = view.substr(0, kUtf16LeMark.size()) == kUtf16LeMark
                      ? app::Utf16LeToUtf8(view.substr(kUtf16LeMark.size()))
                      : WithCrLfLines(view);
    result.ok = true;
    return result;
}

} // namespace corvane::mail
