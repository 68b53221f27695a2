#pragma once
// The encoded contents of a run's attachment and picture files. A bulk mail attaches the same files to
// every message: each is read and base64-encoded once per run and then shared by every message that
// is written, as long as the file stays unchanged.

#include "compose/FileStamp.h"
#include "compose/GObjectPtr.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace corvane::compose {

/// Base64 text (lines of 76 characters ended by LF) of one file, owned here and shared read-only.
class EncodedFile {
public:
    explicit EncodedFile(GByteArray* adopted) : m_bytes(adopted) {}
    ~EncodedFile() { g_byte_array_unref(m_bytes); }
    EncodedFile(const EncodedFile&) = delete;
    EncodedFile& operator=(const EncodedFile&) = delete;

    /// The encoded bytes; valid while this object lives.
    [[nodiscard]] GByteArray* bytes() const { return m_bytes; }

private:
    GByteArray* m_bytes;
};

/// One run's cache of encoded files, held by the run's ComposeCache. Thread-safe. Entries are checked against
/// the file (size, time, inode) at every use, so a changed file is read again; a file changed in the last two
/// seconds is not kept at all (its time stamp could miss a further change). The least recently used entries
/// are dropped when the cache would grow beyond its budget.
class FileContentCache {
public:
    /// `budgetBytes`: most encoded bytes kept; `largestCached`: files bigger than this are not cached but
    /// streamed from disk (encoded while the message is written).
    explicit FileContentCache(std::size_t budgetBytes = std::size_t{256} << 20,
                              std::size_t largestCached = std::size_t{32} << 20);

    /// The content of one file: shared encoded bytes, or (for a large file) a stream over the raw file
    /// that the caller encodes and owns.
    struct Content {
        std::shared_ptr<const EncodedFile> encoded;
        GObjectPtr<GMimeStream> raw;
    };

    /// Opens `path` now and returns its content. Throws ComposeError: FileNotFound when it does not
    /// exist, FileUnreadable when it cannot be opened or read or is not a plain file, FileTooLarge at
    /// 4 GiB or more.
    [[nodiscard]] Content open(const std::string& path);

    /// How many times a file was read and encoded (not served from the cache).
    [[nodiscard]] std::size_t encodeCount() const;

private:
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const EncodedFile> encoded;
        std::uint64_t lastUse = 0;
    };

    void insert(const std::string& path, Entry entry);

    const std::size_t m_budget;
    const std::size_t m_largestCached;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_entries;
    std::size_t m_cachedBytes = 0;
    std::uint64_t m_clock = 0;
    std::size_t m_encodeCount = 0;
};

} // namespace corvane::compose
