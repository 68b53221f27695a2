#pragma once
// Small builders for the GMime parts of a mail.

#include "compose/CharsetText.h"
#include "compose/GObjectPtr.h"

#include <string>
#include <string_view>

namespace corvane::compose {

/// `text` with every CR LF and every lone CR turned into LF (the writer ends lines with CR LF).
[[nodiscard]] std::string WithLineFeeds(std::string text);

/// The transfer encoding the bytes allow: 7bit for 7-bit text with lines of at most 998 bytes (ISO-2022-JP,
/// ASCII), otherwise quoted-printable, or base64 when more than a sixth of the bytes are 8-bit.
[[nodiscard]] GMimeContentEncoding BestTextEncoding(std::string_view bytes);

/// A text/`subtype` part holding `text.bytes` (LF line ends) with charset `text.charset`, written with
/// `encoding`.
[[nodiscard]] GObjectPtr<GMimePart> NewTextPart(const char* subtype, const CharsetText& text,
                                                GMimeContentEncoding encoding);

/// A boundary that starts with "=_" (which neither quoted-printable nor base64 text can hold) and
/// carries 144 random bits.
[[nodiscard]] std::string NewBoundary();

/// An empty multipart/`subtype` with a boundary of NewBoundary.
[[nodiscard]] GObjectPtr<GMimeMultipart> NewMultipart(const char* subtype);

/// A part for the file at `path` named after the file (RFC 2231 and UTF-8 for a name beyond ASCII; control
/// characters of the name written as "_"), disposition "inline" or "attachment", with Content-ID
/// `contentId` unless empty, base64. An inline picture has its image type (ImageSubtypeOf), anything else
/// the type of ContentTypeOf. Its content is set when the message is written.
[[nodiscard]] GObjectPtr<GMimePart> NewFilePart(std::string_view path, bool inlinePart,
                                                std::string_view contentId = {});

/// The content type of an attachment: the type that the shared MIME database gives for the file's name and
/// first bytes ("text/csv", "application/pdf", ...), "application/octet-stream" when it knows none; a text
/// type of a file in UTF-8 beyond ASCII gets "; charset=UTF-8" (a text in any other charset is left for
/// the reader to guess). A file that cannot be read is typed by its name alone.
[[nodiscard]] std::string ContentTypeOf(const std::string& path);

/// The image/ subtype of a picture by the extension of `fileName` in any letter case: "png", "jpeg" (jpg,
/// jpeg, jpe), "gif", "webp", "svg+xml" (svg), "bmp"; empty for any other.
[[nodiscard]] std::string_view ImageSubtypeOf(std::string_view fileName);

/// `name` with each control character (below 0x20, and 0x7F) replaced by "_": it can then start no header
/// line of its own.
[[nodiscard]] std::string SafeParameterValue(std::string_view name);

/// The part of `path` after the last "/" or "\".
[[nodiscard]] std::string_view FileNameOf(std::string_view path);

} // namespace corvane::compose
