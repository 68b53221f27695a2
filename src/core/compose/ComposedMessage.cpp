#include "compose/ComposedMessage.h"

#include "app/TextHelpers.h"
#include "compose/AttachmentFiles.h"
#include "compose/ComposeError.h"
#include "compose/MimeParts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace corvane::compose {

namespace {

/// Format options for SMTP: CR LF line ends. Made once per thread (GMime's options are not shared).
GMimeFormatOptions* SmtpFormat() {
    struct Options {
        GMimeFormatOptions* options = g_mime_format_options_new();
        ~Options() { g_mime_format_options_free(options); }
    };
    thread_local Options format;
    g_mime_format_options_set_newline_format(format.options, GMIME_NEWLINE_FORMAT_DOS);
    return format.options;
}

/// "Date: Sun, 13 Dec 2026 09:07:54 +0900" in local time (English names whatever the locale).
std::string DateHeader() {
    static constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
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

void ComposedMessage::addFilePart(GMimePart* part, std::string path, bool allocated, GMimeMultipart* parent) {
    m_files.push_back(FilePart{GObjectPtr<GMimePart>::share(part), std::move(path), allocated,
                               GObjectPtr<GMimeMultipart>::share(parent)});
}

void ComposedMessage::attachContents(FileContentCache& cache) {
    // Allocated parts come back in their order, each only when its file is there (or must be there).
    for (const FilePart& file : m_files) {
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
            if (file.allocated && m_sendEvenIfNotFound && error.isFileNotFound())
                continue;
            detachContents();
            throw;
        }
        GObjectPtr<GMimeDataWrapper> wrapper;
        if (content.encoded) {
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
        GObjectPtr<GMimeStream> empty(g_mime_stream_mem_new());
        GObjectPtr<GMimeDataWrapper> wrapper(
            g_mime_data_wrapper_new_with_stream(empty.get(), GMIME_CONTENT_ENCODING_DEFAULT));
        g_mime_part_set_content(file.part.get(), wrapper.get());
    }
    m_pinned.clear();
}

std::string ComposedMessage::serialize(FileContentCache& cache) {
    std::string message;
    serialize(cache, message);
    return message;
}

void ComposedMessage::serialize(FileContentCache& cache, std::string& out) {
    // One output buffer per thread: a bulk run writes message after message of the same size.
    struct Buffer {
        GByteArray* bytes = g_byte_array_new();
        ~Buffer() { g_byte_array_unref(bytes); }
    };
    thread_local Buffer buffer;
    g_byte_array_set_size(buffer.bytes, 0);

    std::unique_lock sharedParts(SharedPartsMutex(), std::defer_lock);
    if (std::any_of(m_files.begin(), m_files.end(), [](const FilePart& file) { return !file.allocated; }))
        sharedParts.lock();
    attachContents(cache);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(buffer.bytes));
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
    const std::string date = DateHeader();
    g_mime_stream_write(stream.get(), date.data(), date.size());
    g_mime_stream_write(stream.get(), m_headers.data(), m_headers.size());
    if (m_root) {
        errno = 0;
        if (g_mime_object_write_to_stream(m_root.get(), SmtpFormat(), stream.get()) < 0) {
            const int error = errno != 0 ? errno : EIO;
            detachContents();
            throw ComposeError(ComposeError::Kind::FileUnreadable, error, app::SystemErrorText(error), {});
        }
    }
    detachContents();
    out.assign(reinterpret_cast<const char*>(buffer.bytes->data), buffer.bytes->len);
    if (buffer.bytes->len > (std::size_t{8} << 20)) { // keep no giant buffer once a huge mail has gone
        g_byte_array_unref(buffer.bytes);
        buffer.bytes = g_byte_array_new();
    }
}

} // namespace corvane::compose
