// The bytes of a project file, built in memory from the mail, its HTML files and its database block.
#include "mail/ProjectFile.h"

#include "app/FolderHelpers.h"
#include "app/PasswordEncoding.h"
#include "app/TextHelpers.h"
#include "mail/AutomaticTextBlock.h"
#include "mail/ByteWriter.h"
#include "mail/MailFileTexts.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <zlib.h>

namespace corvane::mail {

namespace fs = std::filesystem;

namespace {

constexpr size_t FieldSize = 256;
// Written for the hour, minute and second of an unset timer, after a zero year, month and day.
constexpr std::uint16_t NoTime = 65535;

// One HTML file record: head and data, compressed when zlib can shrink it within the file's own size.
void writeHtmlFile(ByteWriter& out, const std::string& name, const std::string& data) {
    // The output buffer is only as large as the input, so compress fails when its result would not
    // fit the file's own size, and the data is then stored raw; empty data gives a zero buffer and
    // is stored raw with both lengths 0.
    std::string packed(data.size(), '\0');
    uLongf packedLength = static_cast<uLongf>(data.size());
    int rc = ::compress(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                        reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
    out.bytes("FILE");
    out.field(name, FieldSize);
    if (rc == Z_OK) {
        out.u8(0);
        out.u32be(static_cast<std::uint32_t>(packedLength));
        out.u32be(static_cast<std::uint32_t>(data.size()));
        out.bytes(std::string_view(packed).substr(0, packedLength));
    } else {
        // The flag byte then holds zlib's nonzero return code, for example Z_BUF_ERROR (-5) is
        // written as 0xFB; the reader takes any nonzero flag as raw data, and both lengths equal
        // the data size.
        out.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(rc)));
        out.u32be(static_cast<std::uint32_t>(data.size()));
        out.u32be(static_cast<std::uint32_t>(data.size()));
        out.bytes(data);
    }
}

// Nine 16-bit values, 18 bytes, which complete the 1638-byte server block the reader takes.
void writeTimer(ByteWriter& out, const TimerSettings& timer) {
    out.u16be(timer.isSet ? 1 : 0);
    out.u16be(timer.dateSet ? 1 : 0);
    if (timer.scheduled) {
        const LocalDateTime& t = *timer.scheduled;
        // Each value is cut to 16 bits; EncodeMailFile has already checked the scheduled time with
        // IsValidScheduledTime.
        for (int v : {t.year, t.month, t.day, t.hour, t.minute, t.second})
            out.u16be(static_cast<std::uint16_t>(v));
    } else {
        for (std::uint16_t v : {std::uint16_t(0), std::uint16_t(0), std::uint16_t(0), NoTime, NoTime, NoTime})
            out.u16be(v);
    }
    out.u16be(static_cast<std::uint16_t>(timer.headerTime));
}

} // namespace

// A missing path or one that is not a regular file is refused before opening; otherwise the whole
// stream is copied through rdbuf into a string.
std::optional<std::string> ReadWholeFile(const fs::path& path, std::string* why) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        if (why)
            *why = path.string() + " does not exist or is not a file.";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in) {
        if (why)
            *why = "Cannot read " + path.string() + ".";
        return std::nullopt;
    }
    return std::move(content).str();
}

namespace {

/// `name` with its control characters written out ("a\\nb"), for a message that names it.
std::string Visible(std::string_view name) {
    std::string shown;
    // Line feed, carriage return and tab get their C escapes, other bytes below 0x20 and DEL a
    // two-digit hex escape, so byte 1 is shown as \x01.
    for (const char c : name) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '\t')
            shown += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            shown += "\\x" + app::FormatHexPadded(static_cast<unsigned char>(c), 2);
        else
            shown += c;
    }
    return shown;
}

} // namespace

bool EncodeMailFile(const MailDocument& d, int codePage, const fs::path& htmlFolder,
                    const DatabaseBlockWriter& writeDatabase, std::string& bytes, std::string& error) {
    // Every check runs before a byte is built, and each failure, not only a length, is thrown as
    // MailFileTooLongError and turned into `error`, so `bytes` keeps its old content on failure.
    try {
        // The same code page number is recorded in the server block, so the reader decodes the
        // texts with the one they were encoded in.
        const int textCodePage = TextCodePageFor(d, codePage);
        HeaderTexts texts = EncodeHeaderTexts(d, textCodePage, 0xFFFFFFFFu);
        const ProjectServerSettings& server = d.projectServer;
        CheckFieldText("The project's SMTP server", server.smtpServer, FieldSize);
        CheckFieldText("The project's POP3 server", server.popServer, FieldSize);
        // The limit is (256 - 1) / 2 = 127 bytes of decoded password, as the message states.
        if (server.password.size() > (FieldSize - 1) / 2)
            throw MailFileTooLongError("The project's POP3 password is too long to be saved: " +
                                       std::to_string(server.password.size()) +
                                       " bytes, the file holds at most 127.");
        CheckFieldText("The project's user ID", server.userId, FieldSize);
        // The reader refuses such names (a line break could end a header line of the mail): never write a
        // file that cannot be opened again.
        for (const std::string& path : d.attachments) {
            CheckFieldText("The path of the attachment " + path, path, FieldSize);
            if (app::HasControlCharacter(path))
                throw MailFileTooLongError("The path of an attachment holds a control character (a line "
                                           "break, a tab, ...): " +
                                           Visible(path));
        }
        CheckFieldText("The HTML template name", d.htmlTemplate, FieldSize);
        if (d.timer.scheduled && !IsValidScheduledTime(*d.timer.scheduled))
            throw MailFileTooLongError("The scheduled time is not a valid date and time.");

        std::vector<std::pair<std::string, std::string>> htmlFiles;
        // HTML files are gathered only for a mail with an HTML body, and each is read completely
        // here, before writeDatabase runs.
        if (d.HasHtmlBody()) {
            std::vector<std::string> names = app::ListFolderFiles(htmlFolder);
            // Sorted so that the same folder gives the same record order, whatever order the
            // listing returns.
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                CheckFieldText("The HTML file name " + name, name, FieldSize);
                if (app::HasControlCharacter(name))
                    throw MailFileTooLongError("The HTML file name holds a control character (a line "
                                               "break, a tab, ...): " +
                                               Visible(name));
                std::string why;
                auto data = ReadWholeFile(htmlFolder / name, &why);
                if (!data)
                    throw MailFileTooLongError(why);
                // Record lengths are 32-bit, so a file over 4294967295 bytes cannot be described.
                if (data->size() > 0xFFFFFFFFu)
                    throw MailFileTooLongError("The HTML file " + name + " is too large to be saved.");
                htmlFiles.emplace_back(name, std::move(*data));
            }
        }

        ByteWriter out;
        // The fourth byte 'D' marks kind 4 for ParseMailFile; the four 16-bit lengths and the
        // 32-bit body length follow in the order readLengths reads them.
        out.bytes("mlDD");
        out.u16be(static_cast<std::uint16_t>(texts.senderAddress.size()));
        out.u16be(static_cast<std::uint16_t>(texts.senderName.size()));
        out.u16be(static_cast<std::uint16_t>(texts.subject.size()));
        out.u16be(static_cast<std::uint16_t>(texts.recipient.size()));
        out.u32be(static_cast<std::uint32_t>(texts.body.size()));
        WriteHeaderTexts(out, texts);

        // The server block: 256 zero bytes, four 256-byte fields (SMTP at 256, POP3 at 512,
        // encoded password at 768, user ID at 1024), 340 bytes from 1280 holding the code page
        // record, then the 18-byte timer from 1620, 1638 bytes in all.
        out.zeros(FieldSize);
        out.field(server.smtpServer, FieldSize);
        out.field(server.popServer, FieldSize);
        out.field(app::EncodePassword(server.password), FieldSize);
        out.field(server.userId, FieldSize);
        WriteTextCodePage(out, textCodePage, 340);
        writeTimer(out, d.timer);

        // The tag "win" makes the reader take the paths; each path fills one 256-byte field.
        out.bytes("win");
        out.u32be(static_cast<std::uint32_t>(d.attachments.size()));
        for (const std::string& path : d.attachments)
            out.field(path, FieldSize);

        out.field(d.htmlTemplate, FieldSize);
        out.u32be(static_cast<std::uint32_t>(htmlFiles.size()));
        for (const auto& [name, data] : htmlFiles)
            writeHtmlFile(out, name, data);

        // The reader finds the database by its DBYH or DBYF tag and stops after a DBYF block, so
        // the automatic texts written next are read back only after a DBYH block or when no block
        // is written.
        std::ostringstream database;
        if (!writeDatabase(database))
            throw MailFileTooLongError("The recipient database could not be stored in the project file.");
        out.bytes(database.view());
        WriteAutomaticTextBlock(out, d.automaticTexts);
        // `bytes` is assigned only here, after every step succeeded.
        bytes = out.take();
        return true;
    } catch (const MailFileTooLongError& e) {
        error = e.what();
    } catch (const std::bad_alloc&) {
        error = "There is not enough memory to build the project file.";
    }
    return false;
}

} // namespace corvane::mail
