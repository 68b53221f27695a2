/*
 * Builds one outgoing mail from a MessageInput as a GMime tree, together with its envelope,
 * recipient log and headers. BuildMessage sorts the recipients, writes the headers (From and
 * Reply-To are reused through ComposeCache), and then chooses the body. An HTML document becomes
 * multipart/related with its inline files, and holds a multipart/alternative when there is also
 * plain text; plain text alone becomes one part. Attachments go into a multipart/mixed root, which
 * is created around the body unless the root already is one.
 */
#include "compose/BuildMessage.h"

#include "app/FolderHelpers.h"
#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "compose/AttachmentFiles.h"
#include "compose/HeaderEncoder.h"
#include "compose/InlineReferences.h"
#include "compose/ListText.h"
#include "compose/MetaCharset.h"
#include "compose/MimeParts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <set>

namespace corvane::compose {

namespace {

// The resource string that opens the recipient log.
constexpr int StringRecipient = 505;
constexpr char Preamble[] = "This is a multi-part message in MIME format";

/// A character a host name in a Message-ID may hold.
bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

/// An entry of a file list that names a web address rather than a file.
bool IsWebAddress(std::string_view entry) {
    // "http:" or "https:" anywhere in the entry counts; such entries are neither attached nor
    // shown inline.
    return Contains(entry, "http:") || Contains(entry, "https:");
}

/// A bare file name lies in the preview folder; an entry with a path is taken as it stands.
std::string ResolveHtmlFile(const MessageInput& input, const std::string& entry) {
    if (entry.find_first_of("/\\") != std::string::npos)
        return entry;
    // An empty previewFolder leaves the bare name; otherwise "prev" and "a.png" give "prev/a.png".
    std::string path = input.previewFolder.string();
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + entry;
}

/// The recipients by "AddrSetType" and the log text that names them.
struct Recipients {
    std::vector<MailAddress> to, cc, bcc;
    std::string log;
};

// Type 0 keeps every address in To. Types 1 and 2 keep the first address in To and move the rest
// to Cc or Bcc. Any other type keeps To whole and logs only the label. Example: "a, b, c" with
// type 2 gives To a, Bcc b and c, and the log "(To:)a / (Bcc:)b / (Bcc:)c".
Recipients SortRecipients(const std::string& line, int addrSetType) {
    Recipients result;
    result.to = ParseRecipientLine(line);
    result.log = app::LoadResString(StringRecipient) + " ";
    std::vector<std::string> entries;
    if (addrSetType == 0) {
        for (const MailAddress& address : result.to)
            entries.push_back("(To:)" + address.address);
    } else if ((addrSetType == 1 || addrSetType == 2) && !result.to.empty()) {
        std::vector<MailAddress>& moved = addrSetType == 1 ? result.cc : result.bcc;
        const std::string label = addrSetType == 1 ? "(Cc:)" : "(Bcc:)";
        entries.push_back("(To:)" + result.to.front().address);
        for (size_t i = 1; i < result.to.size(); ++i) {
            entries.push_back(label + result.to[i].address);
            moved.push_back(result.to[i]);
        }
        result.to.resize(1);
    }
    for (size_t i = 0; i < entries.size(); ++i)
        result.log += (i == 0 ? "" : " / ") + entries[i];
    return result;
}

/// The From and Reply-To lines, the same in every mail of a run: made once per sender and kept in `cache`.
std::string SenderLines(const MessageInput& input, const HeaderEncoder& encoder, ComposeCache& cache) {
    // The key holds every input the lines are built from: the charset row, the name, the address
    // and Reply-To.
    ComposeCache::Sender sender{input.charsetRow, input.senderName, input.senderAddress, input.replyTo};
    if (std::optional<std::string> kept = cache.senderLines(sender))
        return *std::move(kept);
    MailAddress from = ParseMailAddress(input.senderAddress);
    from.address = WithAsciiDomain(from.address);
    if (!input.senderName.empty())
        from.name = input.senderName;
    std::string lines = encoder.addresses("From", {from});
    // A Reply-To made only of blanks is left out.
    if (!app::Trim(input.replyTo, app::kBlanks).empty()) {
        MailAddress replyTo = ParseMailAddress(input.replyTo);
        replyTo.address = WithAsciiDomain(replyTo.address);
        lines += encoder.addresses("Reply-To", {replyTo});
    }
    cache.keepSenderLines(std::move(sender), lines);
    return lines;
}

std::string Headers(const MessageInput& input, const Recipients& recipients, ComposeCache& cache) {
    const HeaderEncoder encoder(input.charsetRow);
    // No Bcc header is written; Bcc addresses reach only the envelope.
    std::string headers = SenderLines(input, encoder, cache);
    headers += encoder.addresses("To", recipients.to);
    headers += encoder.addresses("Cc", recipients.cc);
    headers += encoder.text("Subject", input.subject);
    headers +=
        HeaderEncoder::plain("Message-ID", MakeMessageId(MessageIdHost(input.senderAddress, input.smtpHost)));
    headers += HeaderEncoder::plain("X-Mailer", MailerName);
    headers += ListUnsubscribeLines(input.listUnsubscribe);
    headers += "MIME-Version: 1.0\r\n";
    return headers;
}

/// Adds one part per file of each entry to `parent` and registers it with the message.
void AddFiles(ComposedMessage& message, ComposeCache& cache, GMimeMultipart* parent,
              const std::vector<std::string>& entries, bool exactName, bool allocated, bool inlineParts,
              const std::set<std::string>* contentIds) {
    for (const std::string& entry : entries) {
        // An entry may expand to several files; only files listed in contentIds get a content ID,
        // made from the file name.
        for (const std::string& file : ExpandAttachmentEntry(entry, exactName, cache.folders())) {
            const std::string contentId = contentIds != nullptr && contentIds->count(file) != 0
                                              ? InlineReferences::contentIdOf(FileNameOf(file))
                                              : std::string();
            // The record's own files differ from mail to mail; the others are the same in every mail.
            GObjectPtr<GMimePart> part = allocated ? NewFilePart(file, inlineParts, contentId)
                                                   : cache.sharedFilePart(file, inlineParts, contentId);
            g_mime_multipart_add(parent, part.object());
            message.addFilePart(part.get(), file, allocated, parent, cache);
        }
    }
}

} // namespace

// With a template the page comes from htmlFiles, otherwise from the attachments; in both cases the
// file name must be "index.html". nullopt means the mail has no HTML body.
std::optional<std::string> HtmlDocumentPath(const MessageInput& input) {
    std::optional<std::string> path;
    if (!input.htmlTemplateName.empty()) {
        for (const std::string& entry : input.htmlFiles) { // the last entry of that name counts
            if (FileNameOf(entry) == "index.html")
                path = ResolveHtmlFile(input, entry);
        }
        return path;
    }
    for (const std::string& entry : input.attachments) { // the first attachment of that name counts
        if (FileNameOf(entry) == "index.html")
            return ResolveHtmlFile(input, entry);
    }
    return path;
}

std::string RewriteInlineReferences(std::string html) {
    return InlineReferences({}).rewrite(std::move(html));
}

std::string MessageIdHost(std::string_view senderAddress, std::string_view smtpHost) {
    const std::string address = WithAsciiDomain(ParseMailAddress(senderAddress).address);
    const size_t at = address.rfind('@');
    const std::string_view domain =
        at == std::string::npos ? std::string_view() : std::string_view(address).substr(at + 1);
    if (!domain.empty() && std::all_of(domain.begin(), domain.end(), IsHostCharacter))
        return std::string(domain);
    return std::string(smtpHost);
}

std::string MakeMessageId(std::string_view smtpHost) {
    // Seeded once per process. Each call adds the next count times an odd constant, then applies
    // SplitMix64's xor-shift-multiply mix, which is a bijection. So distinct counts give distinct
    // values within a process.
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    }();
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t unique = seed + 0x9E3779B97F4A7C15ULL * (counter.fetch_add(1) + 1);
    unique = (unique ^ (unique >> 30)) * 0xBF58476D1CE4E5B9ULL;
    unique = (unique ^ (unique >> 27)) * 0x94D049BB133111EBULL;
    unique ^= unique >> 31;

    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the current second, printed as four digits.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    std::string host;
    // Characters a host cannot hold are dropped; if nothing is left, "localhost" is used.
    for (const char c : smtpHost) {
        if (IsHostCharacter(c))
            host += c;
    }
    if (host.empty())
        host = "localhost";
    // The format is "<", date and time as 14 digits, milliseconds as 4 digits, ".", 16 hex digits
    // and "@", about 37 characters before the host, well inside 96.
    char text[96];
    std::snprintf(text, sizeof text, "<%04d%02d%02d%02d%02d%02d%04d.%016llx@", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis), static_cast<unsigned long long>(unique));
    return text + host + ">";
}

ComposedMessage BuildMessage(const MessageInput& input, ComposeCache& cache) {
    ComposedMessage message;
    const Recipients recipients = SortRecipients(input.recipientLine, input.addrSetType);
    std::vector<std::string> envelope;
    // To, then Cc, then Bcc, so Bcc recipients get the mail although no header names them.
    for (const auto* list : {&recipients.to, &recipients.cc, &recipients.bcc}) {
        for (const MailAddress& address : *list)
            envelope.push_back(address.address);
    }
    message.setEnvelope(WithAsciiDomain(ParseMailAddress(input.senderAddress).address), std::move(envelope));
    message.setRecipientLog(recipients.log);
    message.setHeaders(Headers(input, recipients, cache));

    // The HTML document and the files it shows.
    const std::optional<std::string> documentPath = HtmlDocumentPath(input);
    const bool hasDocument = documentPath.has_value();
    std::vector<std::string> inlineFiles;
    // Inline files come only with a template: every htmlFiles entry except index.html, empty
    // entries, web addresses and reserved names.
    if (!input.htmlTemplateName.empty()) {
        for (const std::string& entry : input.htmlFiles) {
            if (FileNameOf(entry) != "index.html" && !entry.empty() && !IsWebAddress(entry) &&
                !app::IsReservedFileName(FileNameOf(entry))) {
                inlineFiles.push_back(ResolveHtmlFile(input, entry));
            }
        }
    }
    std::vector<std::string> attachments;
    for (const std::string& entry : input.attachments) {
        const std::string_view name = FileNameOf(entry);
        // Without a template, index.html is the HTML body and is not attached as well; with a
        // template, an attachment of that name is attached like any other.
        if (input.htmlTemplateName.empty() && name == "index.html")
            continue;
        if (app::Trim(entry, app::kBlanks).empty() || IsWebAddress(entry) || app::IsReservedFileName(name))
            continue;
        attachments.emplace_back(app::Trim(entry, app::kBlanks));
    }
    const std::vector<std::string> allocated = SplitListText(input.allocatedAttachments);
    // This follows the raw allocated list text, not the names it splits into.
    const bool hasAttachments =
        !attachments.empty() || !app::Trim(input.allocatedAttachments, app::kBlanks).empty();
    const std::string plain = WithLineFeeds(input.plainBody);

    GObjectPtr<GMimeObject> root;
    if (hasDocument) {
        const std::shared_ptr<const std::string> page = cache.document(*documentPath);
        // The merge callback runs only in database mode and only when one is set; otherwise the
        // cached page is copied.
        std::string document =
            input.databaseMode && input.mergeHtml ? input.mergeHtml(*page) : std::string(*page);
        // The page's own charset declaration names the charset the part is really sent in.
        document = RewriteMetaCharset(std::move(document), EncodeMailText({}, input.charsetRow).charset);
        const CharsetText html =
            EncodeMailText(WithLineFeeds(InlineReferences(inlineFiles).rewrite(std::move(document))),
                           input.charsetRow, &cache.pieces());
        GObjectPtr<GMimePart> htmlPart = NewTextPart("html", html, BestTextEncoding(html.bytes));
        GObjectPtr<GMimeMultipart> related = NewMultipart("related");
        g_mime_multipart_add(related.get(), htmlPart.object());
        const std::set<std::string> contentIds(inlineFiles.begin(), inlineFiles.end());
        // Inline files go into the related part with their content IDs and are never treated as
        // allocated.
        AddFiles(message, cache, related.get(), inlineFiles, false, false, true, &contentIds);
        // The type of the related root part (RFC 2387) is always given.
        g_mime_object_set_content_type_parameter(related.object(), "type", "text/html");
        if (!plain.empty()) {
            // The first child becomes the alternative, so the type is changed to match it.
            g_mime_object_set_content_type_parameter(related.object(), "type", "multipart/alternative");
            GObjectPtr<GMimeMultipart> alternative = NewMultipart("alternative");
            g_mime_multipart_add(alternative.get(),
                                 NewTextPart("plain",
                                             EncodeMailText(plain, input.charsetRow, &cache.pieces()),
                                             GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE)
                                     .object());
            // Plain text first and HTML last; htmlPart now has the alternative as a second holder.
            g_mime_multipart_add(alternative.get(), htmlPart.object());
            // The replaced child (the HTML part) is handed back in `replaced`, which drops that
            // reference at scope end; the part lives on inside the alternative.
            GObjectPtr<GMimeObject> replaced(
                g_mime_multipart_replace(related.get(), 0, alternative.object()));
        }
        root = GObjectPtr<GMimeObject>::share(related.object());
    } else if (!plain.empty()) {
        const CharsetText text = EncodeMailText(plain, input.charsetRow, &cache.pieces());
        GObjectPtr<GMimePart> part = NewTextPart("plain", text, BestTextEncoding(text.bytes));
        // The mixed part made here is found by the check below and reused rather than wrapped
        // again.
        if (hasAttachments) {
            GObjectPtr<GMimeMultipart> mixed = NewMultipart("mixed");
            g_mime_multipart_add(mixed.get(), part.object());
            root = GObjectPtr<GMimeObject>::share(mixed.object());
        } else {
            root = GObjectPtr<GMimeObject>::share(part.object());
        }
    }

    if (hasAttachments) {
        // A related root or a single text part is wrapped in a new mixed part with the preamble; a
        // mixed part made above is kept as it is.
        GMimeContentType* type = root ? g_mime_object_get_content_type(root.get()) : nullptr;
        if (type == nullptr || !g_mime_content_type_is_type(type, "multipart", "mixed")) {
            GObjectPtr<GMimeMultipart> mixed = NewMultipart("mixed");
            g_mime_multipart_set_prologue(mixed.get(), Preamble);
            if (root)
                g_mime_multipart_add(mixed.get(), root.get());
            root = GObjectPtr<GMimeObject>::share(mixed.object());
        }
        // At this point root is multipart/mixed in every case.
        GMimeMultipart* mixed = GMIME_MULTIPART(root.get());
        AddFiles(message, cache, mixed, attachments, false, false, false, nullptr);
        message.setSendEvenIfNotFound(input.sendIfAttachmentNotFound);
        // Allocated files use useFileExtensions as exactName: with it the name is taken as it
        // stands, without it the name is expanded to name.*. They are built fresh for each mail,
        // not taken from the cache.
        AddFiles(message, cache, mixed, allocated, input.useFileExtensions, true, false, nullptr);
    }
    if (!root) // no text and nothing attached: an empty text part keeps the message well-formed
        root = GObjectPtr<GMimeObject>::share(
            NewTextPart("plain", EncodeMailText({}, input.charsetRow), GMIME_CONTENT_ENCODING_7BIT).object());
    message.setRoot(std::move(root));
    message.setSigner(input.signer);
    return message;
}

} // namespace corvane::compose
