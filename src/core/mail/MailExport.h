#pragma once
// "Export Mail...": the mail as composed, merge tags and all, written out for use elsewhere: the text body
// as a text file, or the HTML body with its files as a folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace corvane::mail {

/// The file a text export writes for the chosen name: its extension replaced by ".txt", or ".txt" added
/// to a name without one ("mail.doc" -> "mail.txt").
[[nodiscard]] std::filesystem::path TextExportPath(const std::filesystem::path& chosen);

/// Writes `textBody` (UTF-8, as the editor holds it) to `file`, replacing a file of that name. The file is
/// written whole or not at all, and nothing is written anywhere else. Returns the failure (empty: written).
[[nodiscard]] std::error_code ExportMailText(const std::filesystem::path& file, std::string_view textBody);

/// How an HTML export ended.
struct HtmlExportResult {
    enum class Outcome {
        Completed,          ///< every file copied
        CannotCreateFolder, ///< the target folder could not be made (or the name is no folder name)
        NotAllCopied,       ///< the files of `notCopied` are missing in the target (the others are there)
    };
    Outcome outcome = Outcome::Completed;
    std::filesystem::path folder;       ///< the target folder
    std::vector<std::string> notCopied; ///< names of files that could not be copied
};

/// Copies every plain file of `previewFolder` (the HTML body's files) into the folder `templateName` inside
/// `chosenFolder`, made when missing. Files of the same name are replaced, other files stay. The name is
/// taken as a bare folder name: a name that would lead elsewhere ("..", "a/b") is not used.
[[nodiscard]] HtmlExportResult ExportHtmlMail(const std::filesystem::path& previewFolder,
                                              const std::filesystem::path& chosenFolder,
                                              const std::string& templateName);

} // namespace corvane::mail
