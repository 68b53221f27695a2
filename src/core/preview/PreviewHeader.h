#pragma once
// The header block the preview shows above the plain body: a reading aid that looks like the header of
// the mail sent to the record. It is never sent.

#include <ctime>
#include <string>
#include <string_view>

namespace corvane::preview {

/// The values of one record's header block, already merged for that record.
struct PreviewHeaderValues {
    std::string senderName;
    std::string senderAddress;
    std::string subject;
    std::string recipientLine; ///< every address of it gets a line of its own
    std::string replyTo;       ///< no line when it holds nothing but blanks
    int addrSetType = 0;       ///< the further addresses: 0 "To: ", 1 "Cc: ", 2 "Bcc: "
    int charsetRow = 0;        ///< names the charset and the transfer encoding
    std::string smtpServer;    ///< the Message-ID's host when the sender address has no domain
    std::tm now{};             ///< the local date and time of the Message-ID and the date line
};

/// The lines From, Subject, To/Cc/Bcc, Reply-To, MIME-Version, X-Mailer, Content-Type,
/// Content-Transfer-Encoding, Message-ID and the date line, each ended by CR LF, then an empty line. The
/// Message-ID names the host the sent mail's does (compose::MessageIdHost).
[[nodiscard]] std::string PreviewHeaderBlock(const PreviewHeaderValues& values);

/// The Message-ID value without brackets: the local time as "yyyymmddhhmmss0000.", the MD5 digest of
/// `senderName` as 32 upper-case hexadecimal digits, "@" and `smtpServer`.
[[nodiscard]] std::string PreviewMessageId(const std::tm& now, std::string_view senderName,
                                           std::string_view smtpServer);

} // namespace corvane::preview
