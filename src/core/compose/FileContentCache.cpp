/*
 * Serves a file's base64 text from a map keyed by path, or a raw GMime stream for files above the
 * size limit. open stats the descriptor it opened and checks the map under the mutex. On a miss or
 * a changed stamp it reads and encodes without the lock, then hands the entry to insert. insert
 * takes the lock again, replaces any older entry for the path and drops least recently used
 * entries until the new one fits. Callers share each EncodedFile through shared_ptr, so an entry
 * dropped from the map stays valid for messages still holding it.
 */
#include "compose/FileContentCache.h"

#include "app/Base64.h"
#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "compose/ComposeError.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvane::compose {

namespace {

// Sizes from 1 << 32 bytes up are refused before anything is read.
constexpr off_t FourGiB = off_t{1} << 32;
constexpr int StringFileTooLarge = 256;

/// Closes a descriptor unless it was handed on.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// ENOENT and ENOTDIR mean the path leads to no file and report FileNotFound; every other error,
// including the EISDIR and EINVAL that open passes itself, reports FileUnreadable.
[[noreturn]] void ThrowSystem(int error, const std::string& path) {
    const auto kind = (error == ENOENT || error == ENOTDIR) ? ComposeError::Kind::FileNotFound
                                                            : ComposeError::Kind::FileUnreadable;
    throw ComposeError(kind, error, app::SystemErrorText(error), path);
}

/// The whole file, read from `fd`, base64 encoded.
GByteArray* ReadEncoded(int fd, off_t size, const std::string& path) {
    // The buffer is sized from fstat. A read may return fewer bytes than asked, so pread at offset
    // `done` continues where the last call stopped, and EINTR just retries.
    std::string raw(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < raw.size()) {
        const ssize_t got = ::pread(fd, raw.data() + done, raw.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ThrowSystem(errno, path);
        if (got == 0)
            break; // the file shrank while we read it: send what is there
        done += static_cast<size_t>(got);
    }
    // The size comes from the bytes actually read, and the array is then cut to what
    // EncodeBase64To reports writing.
    const size_t encodedSize = app::EncodedBase64Size(done, app::kMimeBase64LineLength);
    GByteArray* out = g_byte_array_sized_new(static_cast<guint>(encodedSize));
    g_byte_array_set_size(out, static_cast<guint>(encodedSize));
    const size_t written = app::EncodeBase64To(
        std::string_view(raw.data(), done), reinterpret_cast<char*>(out->data), app::kMimeBase64LineLength);
    g_byte_array_set_size(out, static_cast<guint>(written));
    return out;
}

} // namespace

FileContentCache::FileContentCache(std::size_t budgetBytes, std::size_t largestCached)
    : m_budget(budgetBytes), m_largestCached(std::min(largestCached, std::size_t{1} << 30)) {
    // open creates GMime streams, so the library is started here first.
    EnsureGMimeStarted();
}

FileContentCache::Content FileContentCache::open(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        ThrowSystem(errno, path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        ThrowSystem(errno, path);
    // A folder is checked before the plain-file test, so it reports EISDIR rather than EINVAL.
    if (S_ISDIR(info.st_mode))
        ThrowSystem(EISDIR, path);
    if (!S_ISREG(info.st_mode))
        ThrowSystem(EINVAL, path); // a pipe or device has no end we could wait for
    if (info.st_size >= FourGiB)
        throw ComposeError(ComposeError::Kind::FileTooLarge, 0, app::LoadResString(StringFileTooLarge), path);

    Content content;
    // Large files are streamed: release hands the descriptor to the stream, so the FileDescriptor
    // does not close it on return.
    if (static_cast<std::size_t>(info.st_size) > m_largestCached) {
        content.raw = GObjectPtr<GMimeStream>(g_mime_stream_fs_new(fd.release()));
        return content;
    }
    {
        // A hit needs an unchanged stamp; a stale entry is left here and replaced by insert once
        // the file has been read again.
        std::lock_guard lock(m_mutex);
        if (auto it = m_entries.find(path); it != m_entries.end()) {
            Entry& entry = it->second;
            if (entry.stamp == FileStamp::Of(info)) {
                entry.lastUse = ++m_clock;
                content.encoded = entry.encoded;
                return content;
            }
        }
    }
    // Reading happens without the lock, so two threads missing on the same path may both encode
    // it; the later insert replaces the earlier entry, and both reads are counted.
    Entry entry;
    entry.stamp = FileStamp::Of(info);
    entry.encoded = std::make_shared<const EncodedFile>(ReadEncoded(fd.get(), info.st_size, path));
    content.encoded = entry.encoded;
    insert(path, std::move(entry));
    return content;
}

void FileContentCache::insert(const std::string& path, Entry entry) {
    std::lock_guard lock(m_mutex);
    // Counted before any check, so files that are read but not kept (unsettled or over budget)
    // still count.
    ++m_encodeCount;
    const std::size_t size = entry.encoded->bytes()->len;
    // The old entry for the path goes first, so m_cachedBytes never counts a path twice and an
    // unsettled file leaves no stale entry behind.
    if (auto it = m_entries.find(path); it != m_entries.end()) {
        m_cachedBytes -= it->second.encoded->bytes()->len;
        m_entries.erase(it);
    }
    if (!entry.stamp.settled())
        return;
    // Evicts by a linear scan for the smallest lastUse. Example: with a budget of 256 MiB, 250 MiB
    // cached and a 10 MiB file, the oldest entries go until at most 246 MiB remain. A file larger
    // than the whole budget empties the map before it is turned away below.
    while (m_cachedBytes + size > m_budget && !m_entries.empty()) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        m_cachedBytes -= oldest->second.encoded->bytes()->len;
        m_entries.erase(oldest);
    }
    if (size > m_budget)
        return; // used by the message that asked, never kept
    entry.lastUse = ++m_clock;
    m_cachedBytes += size;
    m_entries.emplace(path, std::move(entry));
}

std::size_t FileContentCache::encodeCount() const {
    std::lock_guard lock(m_mutex);
    return m_encodeCount;
}

} // namespace corvane::compose
