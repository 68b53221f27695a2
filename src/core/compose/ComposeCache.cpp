/*
 * Keeps what one composing run reuses from mail to mail, each table under its own mutex: HTML
 * pages read from disk, file parts shared between messages, and the last sender's From and
 * Reply-To lines. A kept page is served only while a fresh stat of its path gives the stamp stored
 * with it. A page is kept only when it is a regular file of at most 4 MiB, was read in full and
 * its stamp is settled. A table that is full is emptied whole rather than losing single entries.
 */
#include "compose/ComposeCache.h"

#include "compose/MimeParts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::compose {

namespace {

/// Pages kept at most, and the largest page kept.
constexpr std::size_t MaxDocuments = 8;
// 4 << 20 = 4,194,304 bytes, so 4 MiB.
constexpr off_t LargestDocument = off_t{4} << 20;
/// Shared parts kept at most: paths come from mails, so the table stays bounded (parts in use live on).
constexpr std::size_t MaxSharedParts = 256;

/// The file's bytes; empty when it cannot be read. `info` receives what the open file was.
std::string ReadFile(const std::string& path, struct stat& info) {
    // Cleared first so that a failed open leaves st_mode zero, which S_ISREG rejects in
    // document().
    info = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Sized from fstat; a file that shrinks while it is read ends the loop early, the resize
        // below trims the text, and document() then refuses to keep it because the size no longer
        // matches.
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

} // namespace

ComposeCache::ComposeCache(std::size_t budgetBytes, std::size_t largestCached)
    : m_files(budgetBytes, largestCached) {}

std::shared_ptr<const std::string> ComposeCache::document(const std::string& path) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return std::make_shared<const std::string>();
    {
        std::lock_guard lock(m_documentsMutex);
        if (auto it = m_documents.find(path);
            it != m_documents.end() && it->second.stamp == FileStamp::Of(now))
            return it->second.bytes;
    }
    struct stat info {};
    // The stamp comes from fstat of the file actually read, not from the earlier stat, so it
    // describes exactly these bytes.
    KeptDocument read{{}, std::make_shared<const std::string>(ReadFile(path, info))};
    read.stamp = FileStamp::Of(info);
    if (S_ISREG(info.st_mode) && info.st_size <= LargestDocument &&
        static_cast<off_t>(read.bytes->size()) == info.st_size && read.stamp.settled()) {
        std::lock_guard lock(m_documentsMutex);
        // The ninth distinct page clears all eight; callers still holding a shared_ptr keep their
        // bytes.
        if (m_documents.size() >= MaxDocuments)
            m_documents.clear();
        m_documents[path] = read;
    }
    return read.bytes;
}

GObjectPtr<GMimePart> ComposeCache::sharedFilePart(std::string_view path, bool inlinePart,
                                                   std::string_view contentId) {
    PartKey key{std::string(path), inlinePart, std::string(contentId)};
    std::lock_guard lock(m_partsMutex);
    if (auto it = m_parts.find(key); it != m_parts.end())
        return it->second;
    GObjectPtr<GMimePart> part = NewFilePart(path, inlinePart, contentId);
    // Parts already handed out stay alive through their own GObjectPtr after the table is cleared.
    if (m_parts.size() >= MaxSharedParts)
        m_parts.clear();
    m_parts.emplace(std::move(key), part);
    return part;
}

std::optional<std::string> ComposeCache::senderLines(const Sender& sender) const {
    std::lock_guard lock(m_senderMutex);
    // Only the sender kept last matches; any other sender gives nullopt until keepSenderLines
    // replaces it.
    if (m_sender && *m_sender == sender)
        return m_senderLines;
    return std::nullopt;
}

void ComposeCache::keepSenderLines(Sender sender, std::string lines) {
    std::lock_guard lock(m_senderMutex);
    m_sender = std::move(sender);
    m_senderLines = std::move(lines);
}

} // namespace corvane::compose
