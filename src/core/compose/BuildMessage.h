#pragma once
// Turns the merged texts of one record into the MIME message that is sent to it.

#include "compose/ComposedMessage.h"
#include "compose/MessageInput.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvane::compose {

/// The X-Mailer text of every mail.
inline constexpr std::string_view MailerName = "Corvane Version 11.2";

/// Builds the message for `input`: From, Reply-To, To/Cc (by "AddrSetType"; Bcc recipients only in the
/// envelope), Subject, Message-ID, X-Mailer, List-Unsubscribe (when offered); the HTML document with its
/// inline files (InlineReferences gives their Content-IDs), the plain body and the attachments in the
/// layout of the mail:
///   plain only                 text/plain
///   plain + attachments        multipart/mixed (text/plain, attachments)
///   HTML only                  multipart/related; type="text/html" (text/html, inline files)
///   HTML + plain               multipart/related; type="multipart/alternative"
///                                (multipart/alternative (text/plain, text/html), inline files)
///   HTML (+ plain) + attachments  multipart/mixed (the tree above, attachments)
/// Writes nothing to the log: the caller logs recipientLog() where the mail's turn comes. Reads only the
/// HTML document now (an unreadable one gives an empty HTML part); attachments and inline files are read
/// when the message is written (ComposedMessage::serialize, with the same `cache`). What stays the same
/// from mail to mail is kept in `cache`, the run's cache, which must outlive the message. Does not throw
/// for missing files.
[[nodiscard]] ComposedMessage BuildMessage(const MessageInput& input, ComposeCache& cache);

/// The file of the mail's HTML document: the entry "index.html" of the HTML files when the mail has an
/// HTML template, otherwise the first attachment of that name (which is then not attached); none when
/// the mail has no HTML part.
[[nodiscard]] std::optional<std::string> HtmlDocumentPath(const MessageInput& input);

/// Points the document's picture references at their parts: the values opened by `<img src="`,
/// `<IMG SRC="`, `background="` and `BACKGROUND="` (exactly so written) gain "cid:" in front, except
/// those that already are absolute addresses (http:, https:, data:, cid:), which stay as they were.
/// (InlineReferences::rewrite without files.)
[[nodiscard]] std::string RewriteInlineReferences(std::string html);

/// The host part of the Message-ID of a mail from `senderAddress` ("Name <addr>" or a bare address): the
/// address's domain, a name beyond ASCII written as IDNA; `smtpHost` when it has none, or one with
/// characters a host name cannot hold (an address literal, a name that is no valid domain).
[[nodiscard]] std::string MessageIdHost(std::string_view senderAddress, std::string_view smtpHost);

/// The Message-ID value for a mail sent now through `smtpHost`: "<" + local time as
/// "%04d%02d%02d%02d%02d%02d%04d" (milliseconds last) + "." + a number unique to this mail + "@" + host
/// + ">". Characters a host name cannot hold are dropped; an empty host gives "localhost".
[[nodiscard]] std::string MakeMessageId(std::string_view smtpHost);

} // namespace corvane::compose
