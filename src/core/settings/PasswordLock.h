#pragma once
// The start-up password lock: a per-user file that says whether the program asks for a password before
// its window opens, and holds a salted PBKDF2-HMAC-SHA256 hash of that password (never the password).

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace corvane::settings {

/// Iterations of PBKDF2-HMAC-SHA256 for a new password hash.
inline constexpr int kPasswordHashIterations = 600000;

/// What the lock file says.
enum class LockState {
    Off,     ///< no file, "Use Password" not 1, or no hash stored: the program starts without asking
    On,      ///< "Use Password" is 1 and a hash is stored: the program asks for the password first
    Damaged, ///< the file cannot be read or its hash is not one this program writes; see problem()
};

/// The lock file `<config>/Ombrix/Corvane.conf`: section "Settings" with "Use Password" (1 or 0) and
/// "Password" ("pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"). Every change rewrites the file
/// atomically with mode 0600 in a folder of mode 0700. The object holds what it last read or wrote.
class PasswordLock {
public:
    /// The lock stored at `file`; reads it at once. `iterations` applies to hashes this object makes.
    explicit PasswordLock(std::filesystem::path file, int iterations = kPasswordHashIterations);

    /// The lock file of this user: configFolder()/Ombrix/Corvane.conf.
    [[nodiscard]] static std::filesystem::path defaultFile();

    /// Reads the file again.
    void reload();

    [[nodiscard]] LockState state() const { return m_state; }
    /// The lock is on: the password must be given before anything is shown.
    [[nodiscard]] bool isOn() const { return m_state == LockState::On; }
    /// A hash is stored (whatever "Use Password" says).
    [[nodiscard]] bool hasPassword() const { return !m_hash.empty(); }
    /// Why the file counts as damaged (empty otherwise), naming the file.
    [[nodiscard]] const std::string& problem() const { return m_problem; }
    [[nodiscard]] const std::filesystem::path& file() const { return m_file; }

    /// True when `typed` is the stored password (letter case counts; compared in constant time). False
    /// when no hash is stored or the file is damaged.
    [[nodiscard]] bool verify(std::string_view typed) const;

    /// Stores a new salted hash of `password` ("Use Password" unchanged); an empty password removes the
    /// hash, which turns the lock off. Returns an empty error code on success; on failure nothing changed.
    [[nodiscard]] std::error_code setPassword(std::string_view password);
    /// Writes "Use Password" (1 or 0). The lock is on only while a hash is stored too.
    [[nodiscard]] std::error_code setUsePassword(bool on);
    /// Removes the hash and writes "Use Password" = 0.
    [[nodiscard]] std::error_code clear();

private:
    [[nodiscard]] std::error_code write(bool usePassword, const std::string& hash);

    std::filesystem::path m_file;
    int m_iterations;
    LockState m_state = LockState::Off;
    bool m_usePassword = false;
    std::string m_hash; ///< the stored "Password" value, empty when none
    std::string m_problem;
};

} // namespace corvane::settings
