#include "mail/TemplateFile.h"

#include "app/AtomicFile.h"
#include "db/Record.h"
#include "db/TDbData.h"
#include "mail/AutomaticTextBlock.h"
#include "mail/ByteWriter.h"
#include "mail/MailFileTexts.h"

#include <cctype>

namespace corvane::mail {

namespace fs = std::filesystem;

namespace {

constexpr size_t FieldSize = 256;
constexpr size_t ServerBlockSize = 6740;

} // namespace

bool EncodeTemplateFile(const MailDocument& d, const FieldCaptions& captions, int codePage,
                        std::string& bytes, std::string& error) {
    try {
        HeaderTexts texts = EncodeHeaderTexts(d, codePage, 0xFFFF);
        const ProjectServerSettings& server = d.projectServer;
        CheckFieldText("The project's SMTP server", server.smtpServer, FieldSize);
        CheckFieldText("The project's POP3 server", server.popServer, FieldSize);
        CheckFieldText("The project's user ID", server.userId, FieldSize);
        for (const std::string& caption : captions) {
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

MailFileResult WriteTemplateFile(const fs::path& path, const MailDocument& document,
                                 const FieldCaptions& captions, int codePage) {
    MailFileResult result;
    std::string bytes;
    if (!EncodeTemplateFile(document, captions, codePage, bytes, result.message))
        return result;
    if (auto ec = app::writeFileAtomically(path, bytes, 0600)) {
        result.message = "Cannot write " + path.string() + ": " + ec.message();
        return result;
    }
    result.ok = true;
    return result;
}

void ApplyTemplateCaptions(db::TDbData& db, const FieldCaptions& captions) {
    if (db.Ready()) {
        db.EditCaptions(captions);
        return;
    }
    for (int p = 1; p <= db::CaptionCount; ++p)
        db.SetCaption(p, captions[static_cast<size_t>(p - 1)]);
}

LoadedTemplate LoadTemplate(const fs::path& path, int codePage, db::TDbData& db) {
    LoadedTemplate result;
    auto bytes = ReadWholeFile(path, &result.detail);
    if (!bytes)
        return result;
    auto parsed = ParseMailFile(*bytes, codePage, &result.detail);
    if (!parsed)
        return result;
    try {
        if (parsed->captions)
            ApplyTemplateCaptions(db, *parsed->captions);
    } catch (const std::exception& e) {
        result.detail = std::string("The field captions cannot be stored: ") + e.what();
        return result;
    }
    const MailDocument& read = parsed->document;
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

fs::path TemplateFolder(const fs::path& dataFolder) {
    return dataFolder / "Template";
}

std::vector<std::string> ListTemplates(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        std::string name = it->path().filename().string();
        if (name.size() <= 4)
            continue;
        std::string ending = name.substr(name.size() - 4);
        for (char& c : ending)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ending == ".klt")
            names.push_back(name.substr(0, name.size() - 4));
    }
    return names;
}

std::optional<fs::path> TemplatePath(const fs::path& folder, std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    return folder / (std::string(name) + ".klt");
}

} // namespace corvane::mail
