#pragma once
// The texts the main window shows about the mail it holds: its title, the first pane of its status bar,
// and the recipient line a new mail starts with.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::mail {

/// "<name> - Corvane": the project file's name, or "Untitled" for a mail not saved yet (empty path).
[[nodiscard]] std::string MainWindowTitle(const std::filesystem::path& projectPath);

/// What the status bar says about the mail: the text column length of the database, the number of
/// records (or that there are none yet), then, each only when not zero, the number of attachments and
/// of HTML files ("1 attachment", "2 attachments"); one blank between two sentences.
struct MainStatus {
    int stringSize = 0;
    std::int64_t records = 0;
    std::size_t attachments = 0;
    std::size_t htmlFiles = 0;
};
[[nodiscard]] std::string MainStatusText(const MainStatus& status);

/// The recipient line of a new mail: the merge tag "[[caption]]" of field `field` (0 is the mail address
/// field) among `captions`, or empty when `field` is negative or names no caption.
[[nodiscard]] std::string NewMailRecipient(int field, const std::vector<std::string>& captions);

} // namespace corvane::mail
