/*
 * Builds the preview's header block line by line from values already merged for the record. The
 * recipient parser splits the address lines, and the charset row picks the content type and
 * encoding. The Message-ID joins a time stamp, an MD5 of the sender name and the host the send
 * would use.
 */
#include "preview/PreviewHeader.h"

#include "app/TextHelpers.h"
#include "charset/CharsetTable.h"
#include "compose/BuildMessage.h"
#include "compose/MailAddress.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>

namespace corvane::preview {

namespace {

constexpr const char* LineEnd = "\r\n";

/// What the preview names the mailer.
constexpr const char* MailerLine = "X-Mailer: Corvane Version 11";

std::string Md5Hex(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // A failed digest yields an empty string, so the Message-ID then has no digest part.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1)
        return {};
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * length);
    // Each of the 16 digest bytes gives two upper-case digits, high nibble first: 0x3C becomes
    // "3C".
    for (unsigned int i = 0; i < length; ++i) {
        text += Hex[digest[i] >> 4];
        text += Hex[digest[i] & 0x0F];
    }
    return text;
}

std::string FormatTime(const char* format, const std::tm& time) {
    std::array<char, 256> buffer{};
    // strftime returns 0 when the text would not fit in 256 bytes, which gives an empty line.
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format, &time);
    return std::string(buffer.data(), length);
}

/// "Name <address>" for an entry with a display name, else the bare address.
std::string AddressText(const compose::MailAddress& entry) {
    return entry.name.empty() ? entry.address : entry.name + " <" + entry.address + ">";
}

} // namespace

std::string PreviewMessageId(const std::tm& now, std::string_view senderName, std::string_view smtpServer) {
    std::array<char, 80> stamp{}; // room for any int the fields may hold
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the four digits after the
    // seconds are always 0000.
    std::snprintf(stamp.data(), stamp.size(), "%04d%02d%02d%02d%02d%02d%04d.", now.tm_year + 1900,
                  now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec, 0);
    return std::string(stamp.data()) + Md5Hex(senderName) + "@" + std::string(smtpServer);
}

std::string PreviewHeaderBlock(const PreviewHeaderValues& values) {
    std::string block;
    auto line = [&block](std::string_view text) {
        block += text;
        block += LineEnd;
    };
    // No space goes between the name and the bracket, unlike AddressText.
    line("From: " + values.senderName + "<" + values.senderAddress + ">");
    line("Subject: " + values.subject);
    // The same split as the send's: the first address is the recipient, the others go as "AddrSetType" says.
    const std::vector<compose::MailAddress> addresses = compose::ParseRecipientLine(values.recipientLine);
    // Any addrSetType other than 1 or 2 puts the further addresses under "To: " as well; three
    // addresses with type 1 give one To line and two Cc lines.
    const char* further = values.addrSetType == 1 ? "Cc: " : values.addrSetType == 2 ? "Bcc: " : "To: ";
    for (std::size_t i = 0; i < addresses.size(); ++i)
        line((i == 0 ? "To: " : further) + AddressText(addresses[i]));
    if (!app::Trim(values.replyTo, app::kBlanks).empty())
        line("Reply-To: " + values.replyTo);
    line("MIME-Version: 1.0");
    line(MailerLine);
    const auto& table = charset::CharsetTable();
    const auto& row =
        table[values.charsetRow >= 0 && values.charsetRow < charset::CharsetCount ? values.charsetRow : 0];
    line("Content-Type: text/plain;charset=\"" + std::string(row.mimeName) + "\"");
    line("Content-Transfer-Encoding: " + std::string(row.transferEncoding));
    // The host the sent mail's Message-ID names: the sender's domain, else the SMTP server.
    line("Message-ID:<" +
         PreviewMessageId(values.now, values.senderName,
                          compose::MessageIdHost(values.senderAddress, values.smtpServer)) +
         ">");
    line(FormatTime("%A, %B %d, %Y at %Hh%M.", values.now));
    // The extra CR LF adds the empty line that ends the block before the body.
    block += LineEnd;
    return block;
}

} // namespace corvane::preview
