// corvane-cli project create | show
#include "CliCommand.h"
#include "CliDatabase.h"
#include "Json.h"
#include "app/Folders.h"
#include "app/StringTable.h"
#include "app/TextId.h"
#include "charset/CharsetTable.h"
#include "db/TDbData.h"
#include "mail/ProjectFile.h"
#include "settings/CIniFile.h"
#include "settings/Settings.h"
#include "transmit/Transmission.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>

namespace corvane::cli {

namespace {

namespace fs = std::filesystem;

// This is the help text for both project subcommands. It is given to the "project" CliCommand, so
// help and usage errors show the whole text.
constexpr const char* ProjectUsage =
    R"(usage: corvane-cli project create OUT.kly --sender-address A --sender-name N --recipient R --subject S
           [--body-file F] [--html-dir DIR] [--attach FILE]... [--db DB.klb] [--charset NAME] [--reply-to A]
       corvane-cli project show P.kly [--json] [--charset NAME]

create  writes a mail project file as the desktop program saves it. --body-file is UTF-8 text;
        --html-dir is a folder holding index.html and its pictures (the folder's name becomes the HTML
        template name); --attach may be repeated; --db embeds that database (.klb, or the database of a
        .kly project), otherwise an empty one. --charset (a MIME name of the charset table or a row
        number; default: the setting "Encode") is the character set the sender name, subject and body are
        written in (UTF-8 instead where it lacks one of their characters); the file records it. --reply-to is a standard setting, not part of a project: it is stored in the settings
        file. An existing OUT.kly is not replaced. Server passwords are never taken from the command line.
show    prints the header fields, body, attachments, HTML template and files, project server settings
        (passwords are never shown), timer, automatic texts and the number of records. The file is only
        read; its texts are read in the character set the file records, and --charset (default: the
        setting "Encode") only for a file written before files recorded it.
)";

// These names are indexed by AutomaticText::condition. printText uses the first entry for any
// value outside 0 to 2.
const char* const ConditionNames[] = {"match above text", "include above text", "don't include above text"};

// The lead byte decides how many continuation bytes must follow, and each of those must match
// 10xxxxxx. Bytes 80–BF, C0, C1 and F5–FF as lead bytes are rejected. For example, "C3 A9" passes,
// while a lone "C3" at the end fails because i + extra reaches the size.
bool isUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra = c < 0x80                 ? 0
                       : c >= 0xC2 && c <= 0xDF ? 1
                       : (c & 0xF0) == 0xE0     ? 2
                       : c >= 0xF0 && c <= 0xF4 ? 3
                                                : 99;
        if (extra == 99 || (extra > 0 && i + extra >= s.size()))
            return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The Windows code page of the charset chosen by --charset, or of the setting "Encode"; -1 when unknown.
int codePageFor(const ParsedOptions& options, const settings::Settings& s) {
    // A stored "Encode" outside the table falls back to row 0. A given --charset replaces the row,
    // and CharsetRowByName yields a negative row when the name is unknown.
    int row = s.encode >= 0 && s.encode < charset::CharsetCount ? s.encode : 0;
    if (auto name = options.value("--charset"))
        row = charset::CharsetRowByName(*name);
    // A negative row becomes -1, which both callers turn into a usage error before reading or
    // writing anything.
    return row < 0 ? -1 : charset::CharsetTable()[static_cast<size_t>(row)].windowsCodePage;
}

// Fills `data` with the database to embed: the one of `source` (.klb, or a project's), else an empty one.
// Returns why that failed; empty on success.
std::string prepareDatabase(db::TDbData& data, const std::string& source) {
    // Every exception, including one from the nested create path, is turned into a returned
    // message, so callers only need to check for an empty string.
    try {
        // Without --db, a new database is created at a fresh working path and connected. DbError
        // gets its own catch so that the message names the empty database rather than a source
        // file.
        if (source.empty()) {
            data.DbMakeWorkingPath();
            try {
                if (data.DbCreate(data.WorkingPath()) && data.DbConnect())
                    return {};
                return "an empty database could not be made.";
            } catch (const db::DbError& e) {
                return std::string("an empty database could not be made: ") + e.what();
            }
        }
        std::string why;
        auto bytes = mail::ReadWholeFile(source, &why);
        if (!bytes)
            return why;
        // A file whose content begins with "mlD" is treated as a mail file. Only its database
        // offset is used here, and the embedded database replaces data. Any other file is opened
        // as a recipient database.
        if (bytes->rfind("mlD", 0) == 0) {
            auto parsed = mail::ParseMailFile(*bytes, 1252, &why);
            if (!parsed || !parsed->databaseOffset)
                return source + " holds no readable database. " + why;
            if (!mail::ReplaceWithEmbeddedDatabase(data, *bytes, *parsed->databaseOffset, &why))
                return why;
            return {};
        }
        // Opening alone is not enough; Ready() must also hold before the database is accepted.
        if (!data.OpenDatabaseFile(source) || !data.Ready())
            return source + " cannot be opened as a recipient database.";
        return {};
    } catch (const std::exception& e) {
        return source + " cannot be read as a recipient database: " + e.what();
    }
}

// All checks come before anything is written: the target must not exist, the options and texts
// must be valid, and the database must be prepared. Only then is the project saved, and the
// Reply-To setting is stored last.
int projectCreate(const CliCommand& command, const ParsedOptions& options) {
    CliContext& ctx = command.ctx();
    const CliCommand create = command.sub("create");
    const std::vector<std::string>& positional = options.positional;
    if (positional.size() != 1)
        return command.usageError("create takes one project file");
    const fs::path target = positional[0];
    // An existing target is refused first, so no work is done and no file is replaced.
    if (fs::exists(target))
        return create.fail(target.string() + " already exists; nothing was changed.", ExitUsage);
    for (const char* required : {"--sender-address", "--sender-name", "--recipient", "--subject"})
        if (!options.value(required))
            return command.usageError(std::string(required) + " is required");
    const settings::Settings s = settings::LoadSettings(ctx.settingsPath());
    const int codePage = codePageFor(options, s);
    if (codePage < 0)
        return command.usageError(
            "--charset must be a MIME name of the charset table or a row number 0 to 23");

    mail::MailDocument doc;
    doc.senderAddress = options.text("--sender-address");
    doc.senderName = options.text("--sender-name");
    doc.recipient = options.text("--recipient");
    doc.subject = options.text("--subject");
    // The four header texts are validated as UTF-8 because the charset conversion for the saved
    // file starts from UTF-8.
    for (const std::string* text : {&doc.senderAddress, &doc.senderName, &doc.recipient, &doc.subject})
        if (!isUtf8(*text))
            return create.fail("the header texts must be UTF-8.", ExitUsage);
    // An absent --body-file gives an empty text, so the project simply has no text body.
    if (std::string body = options.text("--body-file"); !body.empty()) {
        std::string why;
        auto text = mail::ReadWholeFile(body, &why);
        if (!text)
            return create.fail(why, ExitUsage);
        if (!isUtf8(*text))
            return create.fail(body + " is not UTF-8 text.", ExitUsage);
        doc.textBody = std::move(*text);
    }
    fs::path htmlDir = options.text("--html-dir");
    // The folder must contain index.html. The template name is the last component of the resolved
    // path, so "." or "site/." give the real folder name. A path like "/" has an empty last
    // component and falls back to "HTML".
    if (!htmlDir.empty()) {
        std::error_code ec;
        if (!fs::is_regular_file(htmlDir / "index.html", ec))
            return create.fail(htmlDir.string() + " holds no index.html.", ExitUsage);
        doc.htmlTemplate = fs::weakly_canonical(fs::absolute(htmlDir), ec).filename().string();
        if (doc.htmlTemplate.empty())
            doc.htmlTemplate = "HTML";
    }
    // Each attachment must exist now and is stored as an absolute, normalized path. For example,
    // "./a/../b.pdf" becomes the current folder joined with "b.pdf".
    if (auto it = options.values.find("--attach"); it != options.values.end()) {
        for (const std::string& file : it->second) {
            std::error_code ec;
            if (!fs::is_regular_file(file, ec))
                return create.fail("the attachment " + file + " does not exist or is not a file.", ExitUsage);
            doc.attachments.push_back(fs::absolute(file).lexically_normal().string());
        }
    }

    // The Reply-To value is checked before the database is prepared or the project is written, so
    // a bad address leaves both files untouched.
    if (const std::string why = transmit::ReplyToProblem(options.text("--reply-to")); !why.empty())
        return create.fail("the Reply-To address cannot go into a mail header: " + why +
                               ". Nothing was written.",
                           ExitUsage);

    CliDbObserver observer(ctx.err);
    db::TDbData data(CliDbConfig(ctx, s), &observer);
    if (std::string why = prepareDatabase(data, options.text("--db")); !why.empty()) {
        // The database is disconnected on the failure path too, before returning.
        data.DbDisconnect(true);
        return create.fail(why, ExitUsage);
    }
    // Records are counted before saving, because the database is disconnected right after
    // SaveMailFile.
    std::int64_t records = data.CountRecords();
    mail::MailFileResult saved = mail::SaveMailFile(target, doc, codePage, htmlDir, data);
    data.DbDisconnect(true);
    if (!saved.ok)
        return create.fail(saved.message + (saved.detail.empty() ? "" : " " + saved.detail) +
                               " Nothing was written.",
                           ExitUsage);

    // Reply-To is written into the settings file only after the project exists. A failure here
    // returns ExitSomeFailed even though the project file stays in place.
    if (options.value("--reply-to")) {
        settings::CIniFile ini(ctx.settingsPath());
        // Diagnostics from the settings file go to standard error, so JSON output stays clean.
        ini.SetDiagnosticOutput(stderr);
        ini.Load();
        if (!ini.SetText("SETUP", "ReplyTo", options.text("--reply-to")) || !ini.Save())
            return create.fail("the project was written, but the Reply-To address could not be stored in the "
                               "settings file.",
                               ExitSomeFailed);
        ctx.err << "Reply-To is a standard setting: stored in " << ctx.settingsPath().string() << ".\n";
    }
    if (ctx.json)
        ctx.out << "{\"path\":" << JsonString(target.string()) << ",\"records\":" << records << "}\n";
    else
        ctx.out << "Created " << target.string() << " (" << records << " records).\n";
    return ExitDone;
}

// Each field is zero-padded to a fixed width, giving the form YYYY-MM-DD hh:mm:ss.
std::string momentText(const mail::LocalDateTime& t) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buffer;
}

// The JSON mirrors printText. The password appears only as the password_set flag, "captions" is
// present only when the file has captions, and "records" is null when the file embeds no database.
void printJson(CliContext& ctx, const mail::ParsedMailFile& p, std::optional<std::int64_t> records) {
    const mail::MailDocument& d = p.document;
    std::ostream& o = ctx.out;
    o << "{\"kind\":" << static_cast<int>(p.kind) << ",\"sender_address\":" << JsonString(d.senderAddress)
      << ",\"sender_name\":" << JsonString(d.senderName) << ",\"recipient\":" << JsonString(d.recipient)
      << ",\"subject\":" << JsonString(d.subject) << ",\"body\":" << JsonString(d.textBody)
      << ",\"attachments\":[";
    for (size_t i = 0; i < d.attachments.size(); ++i)
        o << (i ? "," : "") << JsonString(d.attachments[i]);
    o << "],\"html_template\":" << JsonString(d.htmlTemplate) << ",\"html_files\":[";
    for (size_t i = 0; i < p.htmlFiles.size(); ++i)
        o << (i ? "," : "") << "{\"name\":" << JsonString(p.htmlFiles[i].name)
          << ",\"size\":" << p.htmlFiles[i].data.size() << "}";
    const mail::ProjectServerSettings& server = d.projectServer;
    o << "],\"server\":{\"smtp_server\":" << JsonString(server.smtpServer)
      << ",\"pop_server\":" << JsonString(server.popServer) << ",\"user_id\":" << JsonString(server.userId)
      << ",\"password_set\":" << (server.password.empty() ? "false" : "true") << "}";
    const mail::TimerSettings& t = d.timer;
    o << ",\"timer\":{\"is_set\":" << (t.isSet ? "true" : "false")
      << ",\"date_set\":" << (t.dateSet ? "true" : "false")
      << ",\"scheduled\":" << (t.scheduled ? JsonString(momentText(*t.scheduled)) : "null")
      << ",\"header_time\":" << t.headerTime << "},\"automatic_texts\":[";
    for (size_t i = 0; i < d.automaticTexts.size(); ++i) {
        const mail::AutomaticText& a = d.automaticTexts[i];
        o << (i ? "," : "") << "{\"index\":" << a.index << ",\"text\":" << JsonString(a.text)
          << ",\"conditional\":" << (a.conditional ? "true" : "false") << ",\"condition\":" << a.condition
          << ",\"field_name\":" << JsonString(a.fieldName)
          << ",\"compare_text\":" << JsonString(a.compareText) << "}";
    }
    o << "]";
    if (p.captions) {
        o << ",\"captions\":[";
        for (size_t i = 0; i < p.captions->size(); ++i)
            o << (i ? "," : "") << JsonString((*p.captions)[i]);
        o << "]";
    }
    o << ",\"records\":";
    if (records)
        o << *records;
    else
        o << "null";
    o << "}\n";
}

// HTML files are listed with their sizes only. The body comes last, since it can span many lines.
void printText(CliContext& ctx, const mail::ParsedMailFile& p, std::optional<std::int64_t> records) {
    const mail::MailDocument& d = p.document;
    std::ostream& o = ctx.out;
    o << "Kind: "
      << (p.kind == mail::MailFileKind::Project    ? "mail project"
          : p.kind == mail::MailFileKind::Template ? "mail template"
                                                   : "older mail file")
      << "\nSender's address: " << d.senderAddress << "\nSender's name: " << d.senderName
      << "\nRecipient: " << d.recipient << "\nSubject: " << d.subject << "\nAttachments ("
      << d.attachments.size() << "):\n";
    for (const std::string& a : d.attachments)
        o << "  " << a << "\n";
    o << "HTML template: " << (d.htmlTemplate.empty() ? "(none)" : d.htmlTemplate) << "\nHTML files ("
      << p.htmlFiles.size() << "):\n";
    for (const auto& f : p.htmlFiles)
        o << "  " << f.name << "\t" << f.data.size() << " bytes\n";
    const mail::ProjectServerSettings& s = d.projectServer;
    o << "Project server: SMTP server " << s.smtpServer << ", POP3 server " << s.popServer << ", user ID "
      << s.userId << ", password " << (s.password.empty() ? "not set" : "set") << "\n";
    const mail::TimerSettings& t = d.timer;
    // A headerTime of 0 means the timer settings supply the header time; any other value means the
    // actual transmission time.
    o << "Timer: " << (t.isSet ? "accepted" : "never set") << ", date " << (t.dateSet ? "on" : "off")
      << ", scheduled " << (t.scheduled ? momentText(*t.scheduled) : "none") << ", header time "
      << (t.headerTime == 0 ? "timer settings" : "actual transmission time") << "\n";
    o << "Automatic texts:\n";
    for (const mail::AutomaticText& a : d.automaticTexts) {
        // The stored index is 0-based and is shown 1-based. Texts are quoted with JsonString so
        // that line breaks inside them stay on one line.
        o << "  Text " << a.index + 1 << ": " << JsonString(a.text);
        if (a.conditional)
            o << " when " << a.fieldName << " "
              << (a.condition >= 0 && a.condition <= 2 ? ConditionNames[a.condition] : "match above text")
              << " " << JsonString(a.compareText);
        o << "\n";
    }
    if (p.captions) {
        o << "Captions:";
        for (const std::string& c : *p.captions)
            o << " " << JsonString(c);
        o << "\n";
    }
    o << "Records: " << (records ? std::to_string(*records) : "no database") << "\n\nBody:\n" << d.textBody;
    // A newline is added only when the body lacks a trailing one, so output always ends with
    // exactly one line end.
    if (!d.textBody.empty() && d.textBody.back() != '\n')
        o << "\n";
}

// The file is only read. The chosen code page goes to ParseMailFile, and an invalid --charset is
// refused even for files that record their own charset.
int projectShow(const CliCommand& command, const ParsedOptions& options) {
    CliContext& ctx = command.ctx();
    const CliCommand show = command.sub("show");
    const std::vector<std::string>& positional = options.positional;
    if (positional.size() != 1)
        return command.usageError("show takes one project file");
    const settings::Settings s = settings::LoadSettings(ctx.settingsPath());
    const int codePage = codePageFor(options, s);
    if (codePage < 0)
        return command.usageError(
            "--charset must be a MIME name of the charset table or a row number 0 to 23");
    std::string why;
    auto bytes = mail::ReadWholeFile(positional[0], &why);
    if (!bytes)
        return show.fail(why, ExitUsage);
    auto parsed = mail::ParseMailFile(*bytes, codePage, &why);
    if (!parsed)
        return show.fail(positional[0] + ": " + app::LoadResString(app::text::FileCannotBeOpened) + " " + why,
                         ExitUsage);
    std::optional<std::int64_t> records;
    // Records are counted only when the file embeds a database. The temporary TDbData is
    // disconnected whether or not reading succeeded.
    if (parsed->databaseOffset) {
        CliDbObserver observer(ctx.err);
        db::TDbData data(CliDbConfig(ctx, s), &observer);
        bool read = mail::ReplaceWithEmbeddedDatabase(data, *bytes, *parsed->databaseOffset, &why);
        // An exception from CountRecords is turned into the same failure path as an unreadable
        // embedded database.
        try {
            if (read)
                records = data.CountRecords();
        } catch (const std::exception& e) {
            why = e.what();
            read = false;
        }
        data.DbDisconnect(true);
        if (!read)
            return show.fail(positional[0] + ": " + why, ExitUsage);
    }
    if (ctx.json)
        printJson(ctx, *parsed, records);
    else
        printText(ctx, *parsed, records);
    return ExitDone;
}

} // namespace

// The allowed map lists the options each subcommand accepts. A first argument that is not in it is
// first offered to help, and only then reported as an unknown command.
int runProjectCommand(CliContext& ctx, const std::vector<std::string>& args) {
    const CliCommand command(ctx, "project", ProjectUsage);
    if (args.empty())
        return command.usageError("which project command?");
    const std::map<std::string, std::vector<std::string>> allowed = {
        {"create",
         {"--sender-address", "--sender-name", "--recipient", "--subject", "--body-file", "--html-dir",
          "--attach", "--db", "--charset", "--reply-to"}},
        {"show", {"--charset"}},
    };
    auto a = allowed.find(args[0]);
    if (a == allowed.end()) {
        if (auto shown = command.help(args))
            return *shown;
        return command.usageError("unknown project command \"" + args[0] + "\"");
    }
    ParsedOptions options;
    // Only the arguments after the subcommand are parsed. The label "project create" or "project
    // show" names the command in parse's messages, and no switches are accepted.
    if (auto done =
            command.parse({args.begin() + 1, args.end()}, {}, a->second, options, "project " + args[0]))
        return *done;
    return args[0] == "create" ? projectCreate(command, options) : projectShow(command, options);
}

} // namespace corvane::cli
