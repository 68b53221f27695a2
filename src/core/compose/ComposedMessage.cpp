/*
 * Writes a built message as SMTP text. serialize takes the cache's shared-parts lock when the
 * message holds any part that is not allocated. It then fills every registered file part with its
 * content and writes Date, the stored header lines and the MIME tree into the string. Afterwards
 * it empties the parts again, so between writes the tree holds no file data and can be written
 * again. Encoded contents stay pinned in m_pinned while the write runs, and a signer's header is
 * put in front of the finished text.
 */
#include "compose/ComposedMessage.h"

#include "app/TextHelpers.h"
#include "compose/AttachmentFiles.h"
#include "compose/ComposeError.h"
#include "compose/MimeParts.h"
#include "compose/StringStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace corvane::compose {

namespace {

/// Format options for SMTP: CR LF line ends.
class SmtpFormat {
public:
    SmtpFormat() { g_mime_format_options_set_newline_format(m_options, GMIME_NEWLINE_FORMAT_DOS); }
    ~SmtpFormat() { g_mime_format_options_free(m_options); }
    SmtpFormat(const SmtpFormat&) = delete;
    SmtpFormat& operator=(const SmtpFormat&) = delete;
    [[nodiscard]] GMimeFormatOptions* get() const { return m_options; }

private:
    // Initialised before the constructor body runs, so the newline format is set on a valid
    // options object.
    GMimeFormatOptions* m_options = g_mime_format_options_new();
};

/// "Date: Sun, 13 Dec 2026 09:07:54 +0900" in local time (English names whatever the locale).
std::string DateHeader() {
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds: -18000 gives -300 minutes, written as "-0500" (300 / 60 = 5, 300 %
    // 60 = 0).
    const long offset = local.tm_gmtoff / 60;
    const long minutes = offset < 0 ? -offset : offset;
    char line[64];
    std::snprintf(line, sizeof line, "Date: %s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld\r\n",
                  Days[local.tm_wday % 7], local.tm_mday, Months[local.tm_mon % 12], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return line;
}

} // namespace

ComposedMessage::ComposedMessage() {
    EnsureGMimeStarted();
}

ComposedMessage::~ComposedMessage() = default;
ComposedMessage::ComposedMessage(ComposedMessage&&) noexcept = default;
ComposedMessage& ComposedMessage::operator=(ComposedMessage&&) noexcept = default;

void ComposedMessage::setEnvelope(std::string from, std::vector<std::string> recipients) {
    m_envelopeFrom = std::move(from);
    m_envelopeRecipients = std::move(recipients);
}

void ComposedMessage::addFilePart(GMimePart* part, std::string path, bool allocated, GMimeMultipart* parent,
                                  const ComposeCache& builtWith) {
    // Each call overwrites the cache, so all file parts of one message must come from the same
    // cache.
    m_builtWith = &builtWith;
    m_files.push_back(FilePart{GObjectPtr<GMimePart>::share(part), std::move(path), allocated,
                               GObjectPtr<GMimeMultipart>::share(parent)});
}

void ComposedMessage::attachContents(FileContentCache& cache) {
    // Allocated parts come back in their order, each only when its file is there (or must be there).
    for (const FilePart& file : m_files) {
        // Every allocated part is taken out first and re-added below in m_files order, only once
        // its file opened. Since allocated parts were the last children, this restores their
        // order, and a skipped file stays out.
        if (file.allocated && g_mime_multipart_contains(file.parent.get(), GMIME_OBJECT(file.part.get())))
            g_mime_multipart_remove(file.parent.get(), GMIME_OBJECT(file.part.get()));
    }
    for (const FilePart& file : m_files) {
        FileContentCache::Content content;
        try {
            // Names from a record never reach outside the allocation folder.
            if (file.allocated && LeavesFolder(file.path))
                throw ComposeError(ComposeError::Kind::FileNotFound, ENOENT, app::SystemErrorText(ENOENT),
                                   file.path);
            content = cache.open(file.path);
        } catch (const ComposeError& error) {
            // Only an allocated, missing file is skipped. Any other failure empties the parts
            // filled so far before rethrowing, so the message can be written again.
            if (file.allocated && m_sendEvenIfNotFound && error.isFileNotFound())
                continue;
            detachContents();
            throw;
        }
        GObjectPtr<GMimeDataWrapper> wrapper;
        if (content.encoded) {
            // The stream does not own the byte array; m_pinned keeps the EncodedFile alive until
            // detachContents, and BASE64 marks the bytes as already encoded.
            GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(content.encoded->bytes()));
            g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
            wrapper = GObjectPtr<GMimeDataWrapper>(
                g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_BASE64));
            m_pinned.push_back(std::move(content.encoded));
        } else {
            wrapper = GObjectPtr<GMimeDataWrapper>(
                g_mime_data_wrapper_new_with_stream(content.raw.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        }
        g_mime_part_set_content(file.part.get(), wrapper.get());
        if (file.allocated)
            g_mime_multipart_add(file.parent.get(), GMIME_OBJECT(file.part.get()));
    }
}

void ComposedMessage::detachContents() {
    for (const FilePart& file : m_files) {
        // Each part gets an empty content, which drops its hold on the file data until the next
        // write.
        GObjectPtr<GMimeStream> empty(g_mime_stream_mem_new());
        GObjectPtr<GMimeDataWrapper> wrapper(
            g_mime_data_wrapper_new_with_stream(empty.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        g_mime_part_set_content(file.part.get(), wrapper.get());
    }
    m_pinned.clear();
}

std::string ComposedMessage::serialize(ComposeCache& cache) {
    std::string message;
    serialize(cache, message);
    return message;
}

void ComposedMessage::serialize(ComposeCache& cache, std::string& out) {
    std::unique_lock sharedParts(cache.sharedPartsMutex(), std::defer_lock);
    // Only parts that are not allocated come from the cache's shared table, so only they need the
    // lock.
    if (std::any_of(m_files.begin(), m_files.end(), [](const FilePart& file) { return !file.allocated; })) {
        // The shared parts belong to the cache that built the message, and so does the lock that keeps
        // two threads from filling them at once.
        if (m_builtWith != &cache)
            throw std::logic_error(
                "a message with shared file parts is written with the cache that built it");
        sharedParts.lock();
    }
    // Filled only after the lock is taken, so two threads never fill a shared part at once.
    attachContents(cache.files());
    out.clear();
    const SmtpFormat format;
    GObjectPtr<GMimeStream> stream = NewStringStream(out);
    // Written at each call, so the Date is the time of this write, not of the build.
    out += DateHeader();
    out += m_headers;
    if (m_root) {
        // Reset so that a failure which sets no errno is still reported, as EIO.
        errno = 0;
        if (g_mime_object_write_to_stream(m_root.get(), format.get(), stream.get()) < 0) {
            const int error = errno != 0 ? errno : EIO;
            detachContents();
            out.clear();
            throw ComposeError(ComposeError::Kind::FileUnreadable, error, app::SystemErrorText(error), {});
        }
    }
    // The parts are emptied before signing; the shared-parts lock is held until the function
    // returns.
    detachContents();
    if (m_signer) {
        try {
            // The signature covers the whole written text, Date included, and goes in front of it.
            out.insert(0, m_signer->signatureHeader(out, std::time(nullptr)));
        } catch (const ComposeError&) {
            out.clear(); // an unsigned mail never goes out in place of a signed one
            throw;
        }
    }
}

} // namespace corvane::compose
