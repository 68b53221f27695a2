#pragma once
// Small builders for the GMime parts of a mail.

#include "compose/CharsetText.h"
#include "compose/GObjectPtr.h"

#include <mutex>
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

/// An application/octet-stream part named after the file (disposition "inline" or "attachment", with
/// Content-ID `contentId` unless empty), base64; its content is set when the message is written.
[[nodiscard]] GObjectPtr<GMimePart> NewFilePart(std::string_view path, bool inlinePart,
                                                std::string_view contentId = {});

/// A file part as NewFilePart makes it, shared by every
/// message that attaches the same file in the same way: a bulk mail attaches the same pictures and files
/// to every record, and building their parts anew for each mail costs more than the rest of its tree.
/// A shared part is filled and written only while SharedPartsMutex is held.
[[nodiscard]] GObjectPtr<GMimePart> SharedFilePart(std::string_view path, bool inlinePart,
                                                   std::string_view contentId);

/// Held while a message that contains shared parts gives them their content and writes them.
[[nodiscard]] std::mutex& SharedPartsMutex();

/// The part of `path` after the last "/" or "\".
[[nodiscard]] std::string_view FileNameOf(std::string_view path);

} // namespace corvane::compose
