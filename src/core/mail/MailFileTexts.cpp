/*
 * Converts the five header texts between the UTF-8 document and the file's bytes, and records
 * which code page the converted texts use. On writing, EncodeHeaderTexts converts every text and
 * checks every length before WriteHeaderTexts appends anything. On reading, the caller passes the
 * five lengths from its header and ReadHeaderTexts slices each text from the cursor in the same
 * order. TextCodePageFor chooses the stored code page, WriteTextCodePage records it, and
 * RecordedTextCodePage reads it back, so reader and writer agree on the code page.
 */
#include "mail/MailFileTexts.h"

#include "charset/Conversion.h"

namespace corvane::mail {

namespace {

constexpr std::string_view TextCodePageMark = "CPG1";
constexpr int Utf8CodePage = 65001;

// Called with the converted byte size, since that is what the file's length fields hold.
void checkLength(std::string_view what, size_t size, std::uint64_t max) {
    if (size > max)
        throw MailFileTooLongError(std::string(what) + " is too long to be saved: " + std::to_string(size) +
                                   " bytes, the file holds at most " + std::to_string(max) + ".");
}

} // namespace

HeaderTexts EncodeHeaderTexts(const MailDocument& document, int codePage, std::uint64_t maxBody) {
    HeaderTexts t;
    // Address and recipient are copied as they are; only name, subject and body are converted.
    t.senderAddress = document.senderAddress;
    t.senderName = charset::ToCodePage(document.senderName, codePage);
    t.subject = charset::ToCodePage(document.subject, codePage);
    t.recipient = document.recipient;
    t.body = charset::ToCodePage(document.textBody, codePage);
    // Each header text is limited to 65535 bytes; the body limit comes from the caller.
    checkLength("The sender's mail address", t.senderAddress.size(), 0xFFFF);
    checkLength("The sender's name", t.senderName.size(), 0xFFFF);
    checkLength("The subject", t.subject.size(), 0xFFFF);
    checkLength("The recipient", t.recipient.size(), 0xFFFF);
    checkLength("The text body", t.body.size(), maxBody);
    return t;
}

int TextCodePageFor(const MailDocument& document, int codePage) {
    const std::string converter = charset::IconvNameOfCodePage(codePage);
    // A code page with no converter name stores the texts as UTF-8.
    if (converter.empty())
        return Utf8CodePage;
    for (const std::string* text : {&document.senderName, &document.subject, &document.textBody})
        if (charset::EncodeText(*text, converter, codePage).replaced > 0)
            return Utf8CodePage;
    return codePage;
}

void WriteTextCodePage(ByteWriter& out, int textCodePage, size_t size) {
    out.bytes(TextCodePageMark);
    out.u32be(static_cast<std::uint32_t>(textCodePage));
    // size must be at least 8 (the mark plus the 4-byte number), or the subtraction wraps.
    out.zeros(size - TextCodePageMark.size() - 4);
}

std::optional<int> RecordedTextCodePage(std::string_view bytes) {
    // A block that is too short or lacks the "CPG1" mark yields nothing.
    if (bytes.size() < TextCodePageMark.size() + 4 ||
        bytes.substr(0, TextCodePageMark.size()) != TextCodePageMark)
        return std::nullopt;
    ByteCursor in(bytes.substr(TextCodePageMark.size()));
    const std::uint32_t codePage = in.u32be("the text code page");
    // Zero, values above 0xFFFF, and code pages without a converter name yield nothing.
    if (codePage == 0 || codePage > 0xFFFF ||
        charset::IconvNameOfCodePage(static_cast<int>(codePage)).empty())
        return std::nullopt;
    return static_cast<int>(codePage);
}

void CheckFieldText(std::string_view what, std::string_view text, size_t fieldSize) {
    // fieldSize - 1 leaves the last byte for the terminating NUL, so a 32-byte field takes at most
    // 31 bytes.
    checkLength(what, text.size(), fieldSize - 1);
    if (text.find('\0') != std::string_view::npos)
        throw MailFileTooLongError(std::string(what) + " holds a NUL character and cannot be saved.");
}

void WriteHeaderTexts(ByteWriter& out, const HeaderTexts& t) {
    out.bytes(t.senderAddress);
    out.bytes(t.senderName);
    out.bytes(t.subject);
    out.bytes(t.recipient);
    out.bytes(t.body);
}

void ReadHeaderTexts(ByteCursor& in, const std::uint64_t (&lengths)[5], int codePage, MailDocument& d) {
    // The order matches WriteHeaderTexts. Each bytes() call throws MailFileFormatError when a
    // length runs past the end.
    d.senderAddress = std::string(in.bytes(lengths[0], "the sender's mail address"));
    d.senderName = charset::FromCodePage(in.bytes(lengths[1], "the sender's name"), codePage);
    d.subject = charset::FromCodePage(in.bytes(lengths[2], "the subject"), codePage);
    d.recipient = std::string(in.bytes(lengths[3], "the recipient"));
    std::string_view body = in.bytes(lengths[4], "the text body");
    // The body is cut at its first NUL before conversion, so any zero padding after it is dropped.
    d.textBody = charset::FromCodePage(body.substr(0, body.find('\0')), codePage);
}

} // namespace corvane::mail
