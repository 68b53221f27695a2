#pragma once
// The error a composed mail raises when it is written and one of its files cannot be used (or it cannot be
// signed).

#include <stdexcept>
#include <string>

namespace corvane::compose {

/// A file of the mail (attachment, inline picture) could not be read when the message was written.
/// `what()` is the description that goes to the log: the system's text for `systemError`, or string 256
/// "File too large to send." for a file of 4 GiB or more.
class ComposeError : public std::runtime_error {
public:
    enum class Kind {
        FileNotFound,   ///< the file (or a folder on its path) does not exist; systemError is ENOENT (2)
        FileUnreadable, ///< it exists but cannot be opened or read (permissions, a folder, I/O error)
        FileTooLarge,   ///< 4 GiB or more
        SigningFailed,  ///< the DKIM signature could not be made; path and systemError are empty
    };

    ComposeError(Kind kind, int systemError, const std::string& description, std::string path)
        : std::runtime_error(description), m_kind(kind), m_systemError(systemError), m_path(std::move(path)) {
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The errno value behind the failure (ENOENT = 2 for a missing file); 0 for FileTooLarge.
    [[nodiscard]] int systemError() const { return m_systemError; }
    [[nodiscard]] bool isFileNotFound() const { return m_kind == Kind::FileNotFound; }
    /// The file that failed.
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    Kind m_kind;
    int m_systemError;
    std::string m_path;
};

} // namespace corvane::compose
