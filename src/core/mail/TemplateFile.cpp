/*
 * Writes templates from EncodeTemplateFile's bytes with an atomic replace, and loads them by
 * reading the whole file, parsing it with ParseTemplate and only then applying any captions to the
 * database. The folder helpers find template files by a ".klt" ending in any letter case, and
 * TemplatePath maps a template name back to such a file, preferring the exact spelling.
 */
#include "mail/TemplateFile.h"

#include "app/AtomicFile.h"
#include "db/Record.h"
#include "db/TDbData.h"

#include <cctype>

namespace corvane::mail {

namespace fs = std::filesystem;

MailFileResult WriteTemplateFile(const fs::path& path, const MailDocument& document,
                                 const FieldCaptions& captions, int codePage) {
    MailFileResult result;
    std::string bytes;
    // An encoding failure returns before the file is touched, with EncodeTemplateFile's text in
    // `message`.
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
    // With a ready database the captions go through EditCaptions; otherwise each position p,
    // counted from 1, takes captions[p - 1].
    if (db.Ready()) {
        db.EditCaptions(captions);
        return;
    }
    for (int p = 1; p <= db::CaptionCount; ++p)
        db.SetCaption(p, captions[static_cast<size_t>(p - 1)]);
}

LoadedTemplate LoadTemplate(const fs::path& path, int codePage, db::TDbData& db) {
    LoadedTemplate failed;
    auto bytes = ReadWholeFile(path, &failed.detail);
    if (!bytes)
        return failed;
    LoadedTemplate result = ParseTemplate(*bytes, codePage);
    if (!result.ok)
        return result;
    // Captions are applied only after the file parsed; when that throws, the parsed mail is
    // dropped and the failure returned instead.
    try {
        if (result.captions)
            ApplyTemplateCaptions(db, *result.captions);
    } catch (const std::exception& e) {
        failed.detail = std::string("The field captions cannot be stored: ") + e.what();
        return failed;
    }
    return result;
}

fs::path TemplateFolder(const fs::path& dataFolder) {
    return dataFolder / "Template";
}

std::vector<fs::path> ListTemplateFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Listing stops at the first iteration error and returns the files found so far; a folder that
    // cannot be opened gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        std::string name = it->path().filename().string();
        // A name of four characters or fewer, such as ".klt" alone, is skipped, so no listed
        // template has an empty name.
        if (name.size() <= 4)
            continue;
        std::string ending = name.substr(name.size() - 4);
        for (char& c : ending)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ending == ".klt")
            files.push_back(it->path());
    }
    return files;
}

std::vector<std::string> ListTemplates(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::path& file : ListTemplateFiles(folder)) {
        const std::string name = file.filename().string();
        names.push_back(name.substr(0, name.size() - 4));
    }
    return names;
}

std::optional<fs::path> TemplatePath(const fs::path& folder, std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    fs::path exact = folder / (std::string(name) + ".klt");
    std::error_code ec;
    if (fs::exists(exact, ec))
        return exact;
    // Without the exact spelling, a listed file whose name begins with `name` followed only by its
    // four-character ending is taken, such as "Offer.KLT" for "Offer"; the name part compares with
    // letter case.
    for (const fs::path& file : ListTemplateFiles(folder)) {
        const std::string fileName = file.filename().string();
        if (fileName.size() == name.size() + 4 && fileName.compare(0, name.size(), name) == 0)
            return file;
    }
    // Neither exists: the exact path, where a new template is created.
    return exact;
}

} // namespace corvane::mail
