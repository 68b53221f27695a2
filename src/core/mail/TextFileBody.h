#pragma once
// "Open Text file...": a text file read into the mail's plain-text body.

#include <cstdint>
#include <filesystem>
#include <string>

namespace corvane::mail {

/// The body read from a text file, or why it could not be read (the mail then stays as it was).
struct TextFileBody {
    bool ok = false;
    std::string body;    ///< UTF-8
    std::string message; ///< when !ok: what went wrong, naming the file
};

/// Files larger than this are refused: the body is an editor's text, not a store for anything.
inline constexpr std::uintmax_t kMaxTextFileBody = 64u * 1024 * 1024;

/// Reads `path` for the text body. A file that starts with the byte-order mark FF FE is UTF-16 little
/// endian, read after the mark as it stands; any other file is text in the system's encoding (UTF-8), read
/// line by line with each line ended by CR LF (a line's own CR LF or LF is replaced, a last line without
/// one gets one too). Never raises.
[[nodiscard]] TextFileBody ReadTextFileBody(const std::filesystem::path& path);

} // namespace corvane::mail
