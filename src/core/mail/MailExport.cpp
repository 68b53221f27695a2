/*
 * Writes the mail out for use elsewhere. The text body goes through an atomic file write. The HTML
 * body is exported by copying the preview folder's plain files into a folder named after the
 * template. All filesystem calls take an error_code, so failures come back in the result and
 * nothing is thrown.
 */
#include "mail/MailExport.h"

#include "app/AtomicFile.h"

#include <algorithm>

namespace corvane::mail {

namespace fs = std::filesystem;

fs::path TextExportPath(const fs::path& chosen) {
    fs::path file = chosen;
    // replace_extension replaces an extension or adds one: "mail" becomes "mail.txt".
    file.replace_extension(".txt");
    return file;
}

std::error_code ExportMailText(const fs::path& file, std::string_view textBody) {
    return app::writeFileAtomically(file, textBody);
}

namespace {

/// A template name usable as one folder inside the chosen folder.
bool IsBareFolderName(const std::string& name) {
    // Rejects an empty name, ".", "..", and any name holding a separator or NUL, so chosenFolder /
    // name stays directly inside chosenFolder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

HtmlExportResult ExportHtmlMail(const fs::path& previewFolder, const fs::path& chosenFolder,
                                const std::string& templateName) {
    HtmlExportResult result;
    if (!IsBareFolderName(templateName)) {
        result.outcome = HtmlExportResult::Outcome::CannotCreateFolder;
        return result;
    }
    result.folder = chosenFolder / templateName;
    std::error_code ec;
    // An existing folder is reused. The is_directory check confirms the path really is a folder
    // before any copying.
    fs::create_directory(result.folder, ec);
    if (ec || !fs::is_directory(result.folder, ec)) {
        result.outcome = HtmlExportResult::Outcome::CannotCreateFolder;
        return result;
    }
    fs::directory_iterator it(previewFolder, ec);
    if (ec) {
        result.outcome = HtmlExportResult::Outcome::NotAllCopied;
        result.notCopied.push_back(previewFolder.string());
        return result;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code fileError;
        // Subfolders and other entries that are not regular files are skipped and not reported.
        if (!it->is_regular_file(fileError))
            continue;
        const fs::path name = it->path().filename();
        // Each file gets its own error code, so one failed copy does not stop the others.
        fs::copy_file(it->path(), result.folder / name, fs::copy_options::overwrite_existing, fileError);
        if (fileError)
            result.notCopied.push_back(name.string());
    }
    if (ec) // the listing broke off: files after that point were not seen
        result.notCopied.push_back(previewFolder.string());
    // Sorted so the list is in name order whatever order the listing gave.
    std::sort(result.notCopied.begin(), result.notCopied.end());
    if (!result.notCopied.empty())
        result.outcome = HtmlExportResult::Outcome::NotAllCopied;
    return result;
}

} // namespace corvane::mail
