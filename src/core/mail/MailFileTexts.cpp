#include "mail/MailFileTexts.h"

#include "charset/Conversion.h"

namespace corvane::mail {

namespace {

void checkLength(std::string_view what, size_t size, std::uint64_t max) {
    if (size > max)
        throw MailFileTooLongError(std::string(what) + " is too long to be saved: " + std::to_string(size) +
                                   " bytes, the file holds at most " + std::to_string(max) + ".");
}

} // namespace

HeaderTexts EncodeHeaderTexts(const MailDocument& document, int codePage, std::uint64_t maxBody) {
    HeaderTexts t;
    t.senderAddress = document.senderAddress;
    t.senderName = charset::ToCodePage(document.senderName, codePage);
    t.subject = charset::ToCodePage(document.subject, codePage);
    t.recipient = document.recipient;
    t.body = charset::ToCodePage(document.textBody, codePage);
    checkLength("The sender's mail address", t.senderAddress.size(), 0xFFFF);
    checkLength("The sender's name", t.senderName.size(), 0xFFFF);
    checkLength("The subject", t.subject.size(), 0xFFFF);
    checkLength("The recipient", t.recipient.size(), 0xFFFF);
    checkLength("The text body", t.body.size(), maxBody);
    return t;
}

void CheckFieldText(std::string_view what, std::string_view text, size_t fieldSize) {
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
    d.senderAddress = std::string(in.bytes(lengths[0], "the sender's mail address"));
    d.senderName = charset::FromCodePage(in.bytes(lengths[1], "the sender's name"), codePage);
    d.subject = charset::FromCodePage(in.bytes(lengths[2], "the subject"), codePage);
    d.recipient = std::string(in.bytes(lengths[3], "the recipient"));
    std::string_view body = in.bytes(lengths[4], "the text body");
    d.textBody = charset::FromCodePage(body.substr(0, body.find('\0')), codePage);
}

} // namespace corvane::mail
