#pragma once
// The header texts shared by project files and templates (sender address, sender name, subject,
// recipient, body) and the checks that keep every text inside its field.

#include "mail/ByteCursor.h"
#include "mail/ByteWriter.h"
#include "mail/MailDocument.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::mail {

/// A text that does not fit its field of the file; the message names the field and both sizes.
class MailFileTooLongError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The five header texts as the file holds them: address and recipient as they are (UTF-8 is the system
/// code page), name, subject and body in `codePage`.
struct HeaderTexts {
    std::string senderAddress;
    std::string senderName;
    std::string subject;
    std::string recipient;
    std::string body;
};

/// Converts the texts of `document`. Throws MailFileTooLongError when a header text exceeds 65535 bytes or
/// the body exceeds `maxBody` bytes.
[[nodiscard]] HeaderTexts EncodeHeaderTexts(const MailDocument& document, int codePage,
                                            std::uint64_t maxBody);

/// Throws MailFileTooLongError unless `text` fits a NUL-terminated field of `fieldSize` bytes (and holds no
/// NUL itself, which would end it early).
void CheckFieldText(std::string_view what, std::string_view text, size_t fieldSize);

/// Writes the five texts back to back (their lengths are in the header, written by the caller).
void WriteHeaderTexts(ByteWriter& out, const HeaderTexts& texts);

/// The code page the mail code page texts (sender name, subject, body) of `document` are stored in:
/// `codePage` unless a character of them would become "?" in it, else UTF-8 (65001). A character the code
/// page writes as a look-alike (the wave dash of Japanese input in 932) keeps the code page.
[[nodiscard]] int TextCodePageFor(const MailDocument& document, int codePage);

/// Writes `size` bytes that record `textCodePage` ("CPG1", the code page 32-bit big-endian, zeros).
void WriteTextCodePage(ByteWriter& out, int textCodePage, size_t size);

/// The code page recorded at the start of `bytes` by WriteTextCodePage; nothing when none (an older file)
/// or when it names no code page the converter knows.
[[nodiscard]] std::optional<int> RecordedTextCodePage(std::string_view bytes);

/// Reads the five texts of the given lengths into `document`, converting name, subject and body from
/// `codePage`; the body ends at its first NUL byte. Throws MailFileFormatError.
void ReadHeaderTexts(ByteCursor& in, const std::uint64_t (&lengths)[5], int codePage, MailDocument& document);

} // namespace corvane::mail
