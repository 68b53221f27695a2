/*
 * Keeps the start-up password lock in an INI file. reload parses the file into a state, a stored
 * hash and a problem text, and verify recomputes PBKDF2 over the typed text with the stored salt
 * and count. setPassword, setUsePassword and clear all go through write. It saves a file holding
 * the two keys and then calls reload, so after a successful change the object reflects the file as
 * read back.
 */
#include "settings/PasswordLock.h"

#include "app/Base64.h"
#include "app/Folders.h"
#include "settings/CIniFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <limits>
#include <optional>

namespace corvane::settings {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSection = "Settings";
constexpr std::string_view kUseKey = "Use Password";
constexpr std::string_view kPasswordKey = "Password";
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr char kFieldSeparator = '$';
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kMinSaltBytes = 8;
constexpr std::size_t kHashBytes = 32; // SHA-256
// A stored count above this is not ours: checking it would keep the program busy for minutes.
constexpr long kMaxIterations = 10'000'000;
constexpr mode_t kFolderMode = 0700;

// One stored hash taken apart.
struct StoredHash {
    int iterations = 0;
    std::string salt;
    std::string hash;
};

// The base64 text decoded, or nothing when it is not exactly the base64 of some bytes.
std::optional<std::string> strictBase64(std::string_view text) {
    std::string bytes = app::DecodeBase64(text);
    // Decoding and then re-encoding must give the same text, so only the form EncodeBase64 itself
    // produces is accepted. An empty decoding is refused too.
    if (bytes.empty() || app::EncodeBase64(bytes) != text)
        return std::nullopt;
    return bytes;
}

std::optional<StoredHash> parseHash(std::string_view text) {
    std::array<std::string_view, 4> parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::size_t end = text.find(kFieldSeparator);
        // The text must have exactly four '$'-separated fields. The first three must end at a
        // separator and the fourth must not, so "a$b$c" and "a$b$c$d$e" both fail.
        if ((end == std::string_view::npos) != (i + 1 == parts.size()))
            return std::nullopt;
        parts[i] = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    // Allowing at most digits10 digits (9 with a 32-bit int) keeps the decimal loop below from
    // overflowing before the range check.
    if (parts[0] != kScheme || parts[1].empty() || parts[1].size() > std::numeric_limits<int>::digits10)
        return std::nullopt;
    long iterations = 0;
    for (char c : parts[1]) {
        if (c < '0' || c > '9')
            return std::nullopt;
        iterations = iterations * 10 + (c - '0');
    }
    StoredHash stored;
    auto salt = strictBase64(parts[2]);
    auto hash = strictBase64(parts[3]);
    // Refused: counts of 0 or above kMaxIterations, salts shorter than 8 bytes, and hashes that
    // are not exactly 32 bytes.
    if (iterations < 1 || iterations > kMaxIterations || !salt || salt->size() < kMinSaltBytes || !hash ||
        hash->size() != kHashBytes)
        return std::nullopt;
    stored.iterations = static_cast<int>(iterations);
    stored.salt = std::move(*salt);
    stored.hash = std::move(*hash);
    return stored;
}

// PBKDF2-HMAC-SHA256 of `password`; empty when OpenSSL fails.
std::string deriveKey(std::string_view password, std::string_view salt, int iterations) {
    std::string key(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        return {};
    return key;
}

} // namespace

PasswordLock::PasswordLock(fs::path file, int iterations)
    : m_file(std::move(file)), m_iterations(iterations) {
    reload();
}

fs::path PasswordLock::defaultFile() {
    return app::configFolder() / "Ombrix" / "Corvane.conf";
}

void PasswordLock::reload() {
    m_state = LockState::Off;
    m_usePassword = false;
    m_hash.clear();
    m_problem.clear();
    std::error_code ec;
    // No file, with no error finding out, is the plain Off state. An error from exists counts as
    // damage below.
    if (!fs::exists(m_file, ec) && !ec)
        return;
    const std::string damaged = "The password lock file " + m_file.string();
    if (ec || !std::ifstream(m_file).is_open()) {
        m_state = LockState::Damaged;
        m_problem = damaged + " cannot be read.";
        return;
    }
    CIniFile ini(m_file);
    ini.SetDiagnosticOutput(nullptr);
    (void)ini.Load();
    // A missing "Use Password" reads as "0". Any value other than "0" or "1", or a read that
    // stopped early, makes the file Damaged.
    const std::string use = ini.GetText(kSection, kUseKey, "0");
    const std::string hash = ini.GetText(kSection, kPasswordKey);
    if (ini.StoppedEarly() || (use != "0" && use != "1")) {
        m_state = LockState::Damaged;
        m_problem = damaged + " is damaged.";
        return;
    }
    m_usePassword = use == "1";
    // "Use Password" 1 with no hash stays Off, because the lock needs both.
    if (hash.empty())
        return;
    // An unreadable hash matters only while the lock is wanted. With "Use Password" 0 it is
    // ignored and hasPassword() is false.
    if (!parseHash(hash)) {
        if (m_usePassword) {
            m_state = LockState::Damaged;
            m_problem = damaged + " holds a password entry this program cannot check.";
        }
        return;
    }
    // m_hash only ever holds text that parseHash accepted, so the parse in verify fails only for
    // an empty hash.
    m_hash = hash;
    if (m_usePassword)
        m_state = LockState::On;
}

bool PasswordLock::verify(std::string_view typed) const {
    if (m_state == LockState::Damaged)
        return false;
    auto stored = parseHash(m_hash);
    if (!stored)
        return false;
    std::string key = deriveKey(typed, stored->salt, stored->iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ. The size check also rejects the
    // empty key of a failed derivation.
    return key.size() == stored->hash.size() &&
           CRYPTO_memcmp(key.data(), stored->hash.data(), key.size()) == 0;
}

std::error_code PasswordLock::setPassword(std::string_view password) {
    // For an empty password the hash is removed and "Use Password" is kept, which reload reads as
    // Off.
    if (password.empty())
        return write(m_usePassword, {});
    std::string salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        return std::make_error_code(std::errc::operation_not_permitted);
    std::string key = deriveKey(password, salt, m_iterations);
    if (key.empty())
        return std::make_error_code(std::errc::invalid_argument);
    // With the default count this gives "pbkdf2-sha256$600000$", then the base64 salt, "$" and the
    // base64 key, the form parseHash reads back.
    std::string hash = std::string(kScheme) + kFieldSeparator + std::to_string(m_iterations) +
                       kFieldSeparator + app::EncodeBase64(salt) + kFieldSeparator + app::EncodeBase64(key);
    return write(m_usePassword, hash);
}

std::error_code PasswordLock::setUsePassword(bool on) {
    return write(on, m_hash);
}

std::error_code PasswordLock::clear() {
    return write(false, {});
}

std::error_code PasswordLock::write(bool usePassword, const std::string& hash) {
    std::error_code ec;
    fs::path folder = m_file.parent_path();
    // create_directories builds only the parents. The last folder is made by mkdir so that it gets
    // mode 0700, narrowed by the umask; an existing folder keeps its mode.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder.parent_path(), ec);
        if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return {errno, std::generic_category()};
    }
    // The file is not loaded first, so the saved file holds just the Settings section with these
    // two keys.
    CIniFile ini(m_file);
    ini.SetDiagnosticOutput(nullptr);
    ini.SetInt(kSection, kUseKey, usePassword ? 1 : 0);
    ini.SetText(kSection, kPasswordKey, hash);
    if (!ini.Save()) // atomically, mode 0600
        return ini.LastError() ? ini.LastError() : std::make_error_code(std::errc::io_error);
    reload();
    return {};
}

} // namespace corvane::settings
