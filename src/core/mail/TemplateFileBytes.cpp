// The bytes of a template: writing them from a mail and reading a mail back from them, without files or
// the database.
#include "mail/TemplateFile.h"

#include "mail/AutomaticTextBlock.h"
#include "mail/ByteWriter.h"
#include "mail/MailFileTexts.h"

namespace corvane::mail {

namespace {

// The fixed width each server-settings field takes in the file.
constexpr size_t FieldSize = 256;
// The whole server block. Its four fields (SMTP, POP3, the empty password, user ID) use 4 × 256 =
// 1024 bytes, so 5716 zero bytes follow them.
constexpr size_t ServerBlockSize = 6740;

} // namespace

bool EncodeTemplateFile(const MailDocument& d, const FieldCaptions& captions, int codePage,
                        std::string& bytes, std::string& error) {
    try {
        // The lengths are written as 16-bit values, so each header text is limited to 0xFFFF
        // bytes.
        HeaderTexts texts = EncodeHeaderTexts(d, codePage, 0xFFFF);
        const ProjectServerSettings& server = d.projectServer;
        // Every check runs before anything is written, and `bytes` is assigned only on success, so
        // a failure leaves it unchanged.
        CheckFieldText("The project's SMTP server", server.smtpServer, FieldSize);
        CheckFieldText("The project's POP3 server", server.popServer, FieldSize);
        CheckFieldText("The project's user ID", server.userId, FieldSize);
        for (const std::string& caption : captions) {
            // A caption longer than 0xFFFF would wrap in its 16-bit length and break the layout.
            if (caption.size() > 0xFFFF)
                throw MailFileTooLongError("The field caption " + caption.substr(0, 40) + "... is too long.");
        }

        ByteWriter out;
        out.bytes("mlDE");
        for (const std::string* t :
             {&texts.senderAddress, &texts.senderName, &texts.subject, &texts.recipient, &texts.body})
            out.u16be(static_cast<std::uint16_t>(t->size()));
        WriteHeaderTexts(out, texts);
        // The password field stays empty: templates keep no secrets.
        out.field(server.smtpServer, FieldSize);
        out.field(server.popServer, FieldSize);
        out.zeros(FieldSize);
        out.field(server.userId, FieldSize);
        out.zeros(ServerBlockSize - 4 * FieldSize);
        // All caption lengths come first and then all caption bytes, so a reader splits the bytes
        // by the lengths in order.
        for (const std::string& caption : captions)
            out.u16be(static_cast<std::uint16_t>(caption.size()));
        for (const std::string& caption : captions)
            out.bytes(caption);
        WriteAutomaticTextBlock(out, d.automaticTexts);
        bytes = out.take();
        return true;
    } catch (const MailFileTooLongError& e) {
        error = e.what();
    }
    return false;
}

LoadedTemplate ParseTemplate(std::string_view bytes, int codePage) {
    LoadedTemplate result;
    auto parsed = ParseMailFile(bytes, codePage, &result.detail);
    if (!parsed)
        return result;
    const MailDocument& read = parsed->document;
    // Only the header texts, the body and the automatic texts are copied, so server settings read
    // from the file never reach the template's document.
    result.document.senderAddress = read.senderAddress;
    result.document.senderName = read.senderName;
    result.document.subject = read.subject;
    result.document.recipient = read.recipient;
    result.document.textBody = read.textBody;
    result.document.automaticTexts = read.automaticTexts;
    result.captions = std::move(parsed->captions);
    result.ok = true;
    return result;
}

} // namespace corvane::mail
