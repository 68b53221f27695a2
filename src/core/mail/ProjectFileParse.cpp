// The reader of mail files: project files (kind 4), templates (kind 7) and older mail files (kind 1).
#include "app/PasswordEncoding.h"
#include "app/TextHelpers.h"
#include "mail/AutomaticTextBlock.h"
#include "mail/ByteCursor.h"
#include "mail/MailFileTexts.h"
#include "mail/ProjectFile.h"

#include <algorithm>
#include <zlib.h>

namespace corvane::mail {

namespace {

// The block holds four 256-byte fields from offset 256, the code page record at 1280 and the
// timer, whose last value sits at 1636, so 1636 + 2 = 1638 bytes in all.
constexpr size_t ServerBlockSize = 1638;
constexpr size_t OldServerBlockSize = 6740;
constexpr size_t TextCodePageOffset = 1280; ///< in the server block: the code page of the texts
// The head of one HTML file record: tag 4 + name 256 + flag 1 + stored length 4 + original length
// 4 = 269 bytes.
constexpr size_t FileHeadSize = 269;
constexpr size_t FieldSize = 256;
// Deflate cannot shrink data by more than about 1032 to 1: a larger claimed size is a forged length.
constexpr std::uint64_t MaxInflateRatio = 1040;

// A 256-byte field at `offset`; a field that starts inside the block but runs past its end is
// shortened by substr rather than read beyond it.
std::string field(std::string_view block, size_t offset) {
    return FieldText(block.substr(offset, FieldSize));
}

// Refuses an empty name, "." and "..", and any name holding a forward or back slash, so a stored
// name has no folder part.
bool isBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

// The size check runs before `original` bytes are allocated: with 10 stored bytes at most 10 *
// 1040 + 1024 = 11424 bytes may be claimed. The output must then fill exactly `original` bytes; a
// shorter result is refused like a zlib error.
std::string inflate(std::string_view stored, std::uint32_t original) {
    if (original > stored.size() * MaxInflateRatio + 1024)
        throw MailFileFormatError("An HTML file claims more data than its compressed form can hold.");
    std::string out(original, '\0');
    uLongf length = original;
    int rc = ::uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                          reinterpret_cast<const Bytef*>(stored.data()), static_cast<uLong>(stored.size()));
    if (rc != Z_OK || length != original)
        throw MailFileFormatError("An HTML file of the project does not decompress.");
    return out;
}

// The timer lies at 1620 to 1637 as nine 16-bit big-endian values: two flags, year, month, day,
// hour, minute, second and the header time. The flags and header time are always taken; the
// moment, hour and minute only when IsValidScheduledTime accepts the moment, else they keep their
// previous values.
void readTimer(std::string_view block, TimerSettings& timer) {
    timer.isSet = U16beAt(block, 1620) != 0;
    timer.dateSet = U16beAt(block, 1622) != 0;
    LocalDateTime moment{U16beAt(block, 1624), U16beAt(block, 1626), U16beAt(block, 1628),
                         U16beAt(block, 1630), U16beAt(block, 1632), U16beAt(block, 1634)};
    timer.headerTime = U16beAt(block, 1636);
    if (IsValidScheduledTime(moment)) {
        timer.scheduled = moment;
        timer.hour = moment.hour;
        timer.minute = moment.minute;
    }
}

/// The magic and the lengths of the five texts that follow the header.
void readLengths(ByteCursor& in, bool longBody, std::uint64_t (&lengths)[5]) {
    // The four magic bytes are only skipped; ParseMailFile has already told the kind by the fourth
    // of them.
    in.skip(4, "the header");
    for (int i = 0; i < 4; ++i)
        lengths[i] = in.u16be("the header");
    // Only a project stores the body length in 32 bits; old mail files and templates use 16 bits,
    // so their body holds at most 65535 bytes.
    lengths[4] = longBody ? in.u32be("the header") : in.u16be("the header");
}

void readHeader(ByteCursor& in, bool longBody, int codePage, MailDocument& document) {
    std::uint64_t lengths[5];
    readLengths(in, longBody, lengths);
    ReadHeaderTexts(in, lengths, codePage, document);
}

void readHtmlBlock(ByteCursor& in, ParsedMailFile& out) {
    MailDocument& d = out.document;
    d.htmlTemplate = FieldText(in.bytes(FieldSize, "the HTML block"));
    std::uint32_t count = in.u32be("the HTML block");
    // Each record needs at least 269 bytes, so a count the rest of the file cannot hold is refused
    // before the loop: 1000 bytes left allow at most 3 records.
    if (count > in.remaining() / FileHeadSize)
        throw MailFileFormatError("The HTML block counts more files than the file holds.");
    for (std::uint32_t i = 0; i < count; ++i) {
        ByteCursor head(in.bytes(FileHeadSize, "an HTML file record"));
        std::string_view tag = head.bytes(4, "an HTML file record");
        std::string name = FieldText(head.bytes(FieldSize, "an HTML file record"));
        // A flag of 0 means zlib data; any other value means the bytes are stored as they are.
        bool compressed = head.u8("an HTML file record") == 0;
        std::uint32_t storedLength = head.u32be("an HTML file record");
        std::uint32_t originalLength = head.u32be("an HTML file record");
        // The data is consumed before the tag is checked, so a record with another tag is skipped
        // whole and reading stays aligned with the next record.
        std::string_view stored = in.bytes(storedLength, "an HTML file");
        if (tag != "FILE")
            continue;
        if (app::HasControlCharacter(name))
            throw MailFileFormatError(
                "An HTML file name holds a control character (a line break, a tab, ...).");
        if (!isBareFileName(name))
            throw MailFileFormatError("An HTML file record names \"" + name +
                                      "\", which is not a bare file name.");
        // A duplicate name adds a second entry to htmlFiles, but enters htmlFileList only once.
        out.htmlFiles.push_back({name, compressed ? inflate(stored, originalLength) : std::string(stored)});
        if (std::find(d.htmlFileList.begin(), d.htmlFileList.end(), name) == d.htmlFileList.end())
            d.htmlFileList.push_back(name);
    }
}

/// The code page a project records for its texts in the server block, which lies after them.
std::optional<int> RecordedProjectCodePage(ByteCursor ahead, const std::uint64_t (&lengths)[5]) {
    // `ahead` is a copy, so skipping over the texts to the server block leaves the caller's cursor
    // still before the texts.
    try {
        for (const std::uint64_t length : lengths)
            ahead.skip(length, "the texts");
        const std::string_view block = ahead.bytes(ServerBlockSize, "the server and timer block");
        return RecordedTextCodePage(block.substr(TextCodePageOffset));
    } catch (const std::exception&) {
        return std::nullopt; // the reading proper says what is wrong
    }
}

void parseProject(ByteCursor& in, int codePage, ParsedMailFile& out) {
    MailDocument& d = out.document;
    std::uint64_t lengths[5];
    readLengths(in, true, lengths);
    // The texts can be decoded only once their code page is known, which is why the server block
    // behind them is read ahead first; a file without the record falls back to `codePage`.
    out.textCodePage = RecordedProjectCodePage(in, lengths).value_or(codePage);
    ReadHeaderTexts(in, lengths, out.textCodePage, d);

    std::string_view block = in.bytes(ServerBlockSize, "the server and timer block");
    d.projectServer.smtpServer = field(block, 256);
    d.projectServer.popServer = field(block, 512);
    // Only here is the password stored encoded; a kind 1 file keeps it as typed.
    d.projectServer.password = app::DecodePassword(field(block, 768));
    d.projectServer.userId = field(block, 1024);
    readTimer(block, d.timer);

    std::string_view tag = in.bytes(3, "the attachment block");
    std::uint32_t count = in.u32be("the attachment block");
    // The list size is computed in 64 bits, so a forged count fails as a file that ends too early
    // instead of wrapping around.
    std::string_view list = in.bytes(std::uint64_t(count) * FieldSize, "the attachment block");
    // Another tag still consumes the list of paths but yields no attachments.
    if (tag == "win") {
        for (std::uint32_t i = 0; i < count; ++i) {
            d.attachments.push_back(field(list, i * FieldSize));
            if (app::HasControlCharacter(d.attachments.back()))
                throw MailFileFormatError(
                    "An attachment path holds a control character (a line break, a tab, ...).");
        }
    }

    readHtmlBlock(in, out);

    // The offset is kept only for a DBYF or DBYH block, so that the block can later be read from
    // the same bytes.
    const size_t at = in.position();
    std::string_view dbTag = in.peek(4);
    if (dbTag.size() < 4)
        throw MailFileFormatError("The file ends before the database block.");
    if (dbTag == "DBYF") { // the database runs to the end of the file; nothing follows it
        out.databaseOffset = at;
        // A DBYF project returns without reading automatic texts, so they keep the document's
        // defaults.
        return;
    }
    if (dbTag == "DBYH") {
        in.skip(4, "the database block");
        // Unlike every other length in the file, this one is little-endian; the database is only
        // skipped here, not read.
        in.skip(in.u32le("the database block"), "the embedded database");
        out.databaseOffset = at;
    }
    // Also reached with no database block: then the automatic texts follow the HTML block
    // directly.
    d.automaticTexts = ReadAutomaticTextBlock(in);
}

void parseTemplateLayout(ByteCursor& in, int codePage, ParsedMailFile& out) {
    // Kinds 1 and 7 record no code page, so their texts always use the one the caller gives.
    out.textCodePage = codePage;
    MailDocument& d = out.document;
    readHeader(in, false, codePage, d);
    std::string_view block = in.bytes(OldServerBlockSize, "the server block");
    if (out.kind == MailFileKind::OldMail) {
        // Old mail files keep the four server texts at 5376, 5632, 5888 and 6144 and read no
        // automatic texts, so those stay as a fresh document has them.
        d.projectServer.smtpServer = field(block, 5376);
        d.projectServer.popServer = field(block, 5632);
        d.projectServer.password = field(block, 5888); // stored as typed
        d.projectServer.userId = field(block, 6144);
        return;
    }
    // A template's own server texts are never read back: it stores no password.
    std::uint64_t lengths[24];
    // All 24 lengths come first in 16 bits each, then the captions' bytes one after another; a
    // caption is taken as raw bytes, not converted with the code page.
    for (auto& length : lengths)
        length = in.u16be("the caption block");
    std::array<std::string, 24> captions;
    for (size_t i = 0; i < captions.size(); ++i)
        captions[i] = std::string(in.bytes(lengths[i], "the caption block"));
    out.captions = std::move(captions);
    d.automaticTexts = ReadAutomaticTextBlock(in);
}

} // namespace

std::optional<ParsedMailFile> ParseMailFile(std::string_view bytes, int codePage, std::string* why) {
    try {
        if (bytes.size() < 4)
            throw MailFileFormatError("The file is too short to be a mail file.");
        ParsedMailFile out;
        // The fourth byte tells the kind: a project written by EncodeMailFile begins "mlDD", so
        // bytes[3] is 'D'. 'B', 'C' and 'F' get a different message from an unknown byte.
        switch (bytes[3]) {
        case 'A':
            out.kind = MailFileKind::OldMail;
            break;
        case 'D':
            out.kind = MailFileKind::Project;
            break;
        case 'E':
            out.kind = MailFileKind::Template;
            break;
        case 'B':
        case 'C':
        case 'F':
            throw MailFileFormatError("This kind of mail file cannot be read.");
        default:
            throw MailFileFormatError("The file is not a mail file.");
        }
        ByteCursor in(bytes);
        if (out.kind == MailFileKind::Project)
            parseProject(in, codePage, out);
        else
            parseTemplateLayout(in, codePage, out);
        return out;
    } catch (const MailFileFormatError& e) {
        if (why)
            *why = e.what();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        if (why)
            *why = "The file is too large to be read.";
        return std::nullopt;
    }
}

} // namespace corvane::mail
