#include "compose/MimeParts.h"

#include "app/TextHelpers.h"
#include "charset/Utf8Text.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <utility>

namespace corvane::compose {

std::string WithLineFeeds(std::string text) {
    const size_t first = text.find('\r');
    if (first == std::string::npos)
        return text;
    size_t kept = first;
    for (size_t i = first; i < text.size(); ++i) {
        if (text[i] != '\r')
            text[kept++] = text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n')
            text[kept++] = '\n';
    }
    text.resize(kept);
    return text;
}

GMimeContentEncoding BestTextEncoding(std::string_view bytes) {
    // Eight bytes at a time: the high bits are counted, CR and NUL only looked for.
    size_t eightBit = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        // The high bits moved to the low bit of each byte, then all bytes summed in the top byte.
        eightBit +=
            static_cast<size_t>((((word & 0x8080808080808080ULL) >> 7) * 0x0101010101010101ULL) >> 56);
    }
    for (; i < bytes.size(); ++i)
        eightBit += static_cast<unsigned char>(bytes[i]) >> 7;
    const bool controls = std::memchr(bytes.data(), '\r', bytes.size()) != nullptr ||
                          std::memchr(bytes.data(), '\0', bytes.size()) != nullptr;
    bool longLine = false;
    for (size_t start = 0; start < bytes.size() && !longLine;) {
        const void* found = std::memchr(bytes.data() + start, '\n', bytes.size() - start);
        const size_t end =
            found ? static_cast<size_t>(static_cast<const char*>(found) - bytes.data()) : bytes.size();
        longLine = end - start > 998;
        start = end + 1;
    }
    if (eightBit == 0 && !controls && !longLine)
        return GMIME_CONTENT_ENCODING_7BIT;
    return eightBit * 6 > bytes.size() ? GMIME_CONTENT_ENCODING_BASE64
                                       : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
}

GObjectPtr<GMimePart> NewTextPart(const char* subtype, const CharsetText& text,
                                  GMimeContentEncoding encoding) {
    EnsureGMimeStarted();
    // The type is complete before the part gets it: each change of a part's type re-writes its header.
    GObjectPtr<GMimePart> part(static_cast<GMimePart*>(g_object_new(GMIME_TYPE_PART, nullptr)));
    GObjectPtr<GMimeContentType> type(g_mime_content_type_new("text", subtype));
    g_mime_content_type_set_parameter(type.get(), "charset", text.charset.c_str());
    g_mime_object_set_content_type(part.object(), type.get());
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.bytes.data(), text.bytes.size()));
    GObjectPtr<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), content.get());
    g_mime_part_set_content_encoding(part.get(), encoding);
    return part;
}

GObjectPtr<GMimeMultipart> NewMultipart(const char* subtype) {
    EnsureGMimeStarted();
    // Not g_mime_multipart_new_with_subtype: it reads /dev/urandom for a boundary we replace anyway.
    GObjectPtr<GMimeMultipart> multipart(
        static_cast<GMimeMultipart*>(g_object_new(GMIME_TYPE_MULTIPART, nullptr)));
    GObjectPtr<GMimeContentType> type(g_mime_content_type_new("multipart", subtype));
    g_mime_content_type_set_parameter(type.get(), "boundary", NewBoundary().c_str());
    g_mime_object_set_content_type(multipart.object(), type.get());
    return multipart;
}

std::string NewBoundary() {
    // Random enough that no text of the mail holds it; GMime's own draws from /dev/urandom each time.
    thread_local std::mt19937_64 generator{(std::uint64_t{std::random_device{}()} << 32) ^
                                           std::random_device{}()};
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string boundary = "=_Corvane_";
    for (int block = 0; block < 3; ++block) {
        std::uint64_t bits = generator();
        for (int i = 0; i < 8; ++i, bits >>= 6)
            boundary += Alphabet[bits % 62];
    }
    return boundary;
}

std::string_view ImageSubtypeOf(std::string_view fileName) {
    static constexpr std::pair<std::string_view, std::string_view> Types[] = {
        {"png", "png"}, {"jpg", "jpeg"},  {"jpeg", "jpeg"},   {"jpe", "jpeg"},
        {"gif", "gif"}, {"webp", "webp"}, {"svg", "svg+xml"}, {"bmp", "bmp"},
    };
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string extension = app::AsciiLower(fileName.substr(dot + 1));
    for (const auto& [known, subtype] : Types) {
        if (extension == known)
            return subtype;
    }
    return {};
}

std::string SafeParameterValue(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    return safe;
}

namespace {

/// Texts larger than this are not read through for their charset.
constexpr std::uintmax_t LargestTextChecked = 8u << 20;
/// The types kept; a window may send many runs with ever other files.
constexpr std::size_t TypesKept = 4096;

/// True when the file at `path` (at most LargestTextChecked bytes) is UTF-8 with a byte beyond ASCII.
bool IsUtf8BeyondAscii(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return !std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    }) && charset::IsValidUtf8(text);
}

} // namespace

std::string ContentTypeOf(const std::string& path) {
    // One run types the same attachment for every message: the answer is kept while the file is unchanged.
    struct Known {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        std::string type;
    };
    static std::mutex mutex;
    static std::map<std::string, Known> known;
    std::error_code ec;
    // Only a plain file is read: a pipe or a device named like a text would never end.
    const bool plainFile = std::filesystem::is_regular_file(path, ec);
    const auto time =
        plainFile ? std::filesystem::last_write_time(path, ec) : std::filesystem::file_time_type{};
    const std::uintmax_t size = plainFile && !ec ? std::filesystem::file_size(path, ec) : 0;
    const bool keep = plainFile && !ec;
    if (keep) {
        const std::lock_guard lock(mutex);
        if (const auto found = known.find(path);
            found != known.end() && found->second.time == time && found->second.size == size)
            return found->second.type;
    }
    std::string head;
    if (plainFile) {
        std::ifstream in(path, std::ios::binary);
        head.resize(4096);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    const std::string name(FileNameOf(path));
    gboolean uncertain = FALSE;
    gchar* guessed = g_content_type_guess(
        name.c_str(), head.empty() ? nullptr : reinterpret_cast<const guchar*>(head.data()), head.size(),
        &uncertain);
    gchar* mime = guessed != nullptr ? g_content_type_get_mime_type(guessed) : nullptr;
    std::string type = mime != nullptr && std::string_view(mime).find('/') != std::string_view::npos
                           ? mime
                           : "application/octet-stream";
    g_free(mime);
    g_free(guessed);
    // A message or multipart type must not be base64 (RFC 2046), and an empty file says nothing: such
    // attachments go as plain bytes.
    if (type.rfind("message/", 0) == 0 || type.rfind("multipart/", 0) == 0 ||
        type == "application/x-zerosize")
        type = "application/octet-stream";
    if (type.rfind("text/", 0) == 0 && plainFile && size <= LargestTextChecked && IsUtf8BeyondAscii(path))
        type += "; charset=UTF-8"; // the charset only a whole text shows
    if (keep) {
        const std::lock_guard lock(mutex);
        if (known.size() >= TypesKept)
            known.clear();
        known[path] = Known{time, size, type};
    }
    return type;
}

GObjectPtr<GMimePart> NewFilePart(std::string_view path, bool inlinePart, std::string_view contentId) {
    EnsureGMimeStarted();
    const std::string_view imageType = inlinePart ? ImageSubtypeOf(FileNameOf(path)) : std::string_view();
    GObjectPtr<GMimePart> part;
    if (imageType.empty()) {
        const std::string type = ContentTypeOf(std::string(path));
        const std::size_t slash = type.find('/');
        const std::size_t parameters = type.find(';');
        part = GObjectPtr<GMimePart>(g_mime_part_new_with_type(
            type.substr(0, slash).c_str(),
            type.substr(slash + 1, parameters - std::min(parameters, slash + 1)).c_str()));
        if (parameters != std::string::npos)
            g_mime_object_set_content_type_parameter(part.object(), "charset", "UTF-8");
    } else {
        part = GObjectPtr<GMimePart>(g_mime_part_new_with_type("image", std::string(imageType).c_str()));
    }
    g_mime_object_set_disposition(part.object(), inlinePart ? "inline" : "attachment");
    if (!contentId.empty())
        g_mime_object_set_content_id(part.object(), std::string(contentId).c_str());
    const std::string name = SafeParameterValue(FileNameOf(path));
    g_mime_part_set_filename(part.get(), name.c_str());
    // A name beyond ASCII travels RFC 2231-encoded; in UTF-8, which every reader knows.
    if (!std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        GMimeParamList* disposition =
            g_mime_content_disposition_get_parameters(g_mime_object_get_content_disposition(part.object()));
        GMimeParamList* type =
            g_mime_content_type_get_parameters(g_mime_object_get_content_type(part.object()));
        for (GMimeParam* param : {g_mime_param_list_get_parameter(disposition, "filename"),
                                  g_mime_param_list_get_parameter(type, "name")}) {
            if (param != nullptr) {
                g_mime_param_set_encoding_method(param, GMIME_PARAM_ENCODING_METHOD_RFC2231);
                g_mime_param_set_charset(param, "UTF-8");
            }
        }
    }
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

std::string_view FileNameOf(std::string_view path) {
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

} // namespace corvane::compose
