#pragma once
// An attachment to one database file through the embedded engine (no server process).

#include <filesystem>
#include <string>

namespace Firebird {
class IAttachment;
}

namespace corvane::db::fb {

/// What an attach or a creation passes to the engine.
struct ConnectParams {
    std::string user = "SYSDBA";
    std::string password;
    std::string charset = "UTF8"; ///< connection character set; texts cross the API in it
    bool forcedWrites = true;     ///< false for private scratch copies (faster; no fsync per page)
};

/// Owns an `IAttachment`. Detaches in the destructor (errors ignored there); moveable, not copyable.
class Database {
public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Creates a new database file in SQL dialect 3 with the given page size and default character set,
    /// and leaves it attached. Throws FbError.
    static Database create(const std::filesystem::path& path, const ConnectParams& params, int pageSize,
                           const std::string& defaultCharset);
    /// Attaches to an existing file. Throws FbError.
    static Database attach(const std::filesystem::path& path, const ConnectParams& params);

    /// Detaches; throws FbError when the engine refuses (for example with open transactions).
    void detach();
    [[nodiscard]] bool attached() const noexcept { return m_attachment != nullptr; }
    [[nodiscard]] Firebird::IAttachment* handle() const noexcept { return m_attachment; }

private:
    explicit Database(Firebird::IAttachment* attachment) : m_attachment(attachment) {}
    void release() noexcept;
    Firebird::IAttachment* m_attachment = nullptr;
};

} // namespace corvane::db::fb
