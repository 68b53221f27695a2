#pragma once
// Mail templates (".klt" in the data folder's "Template" folder): the reusable part of a mail — header
// texts, body, the 24 field captions and the automatic texts. Templates keep no server password.

#include "mail/MailDocument.h"
#include "mail/ProjectFile.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {
class TDbData;
}

namespace corvane::mail {

/// The 24 field captions: the 20 database fields, "Date", "Text 1" to "Text 3".
using FieldCaptions = std::array<std::string, 24>;

/// The bytes of a template (kind 7) for `document` with `captions`; name, subject and body in `codePage`.
/// The server block holds the project's SMTP server, POP3 server and user ID but never a password. False
/// with `error` set when a text does not fit its field (the body holds at most 65535 bytes here).
bool EncodeTemplateFile(const MailDocument& document, const FieldCaptions& captions, int codePage,
                        std::string& bytes, std::string& error);

/// Writes a template to `path` (replaced atomically, mode 0600). On failure the old file is untouched.
[[nodiscard]] MailFileResult WriteTemplateFile(const std::filesystem::path& path,
                                               const MailDocument& document, const FieldCaptions& captions,
                                               int codePage);

/// What loading a template produced.
struct LoadedTemplate : MailFileResult {
    MailDocument document; ///< header texts, body and automatic texts; nothing else of the current mail
    std::optional<FieldCaptions> captions; ///< when the file is a template: applied to the database
};

/// Reads the bytes of a template (any kind the mail file reader knows) as LoadTemplate does, without
/// touching anything: `captions` is set for a file that holds them. Not ok, with `detail` set, when the
/// bytes are not a mail file.
[[nodiscard]] LoadedTemplate ParseTemplate(std::string_view bytes, int codePage);

/// Reads the template at `path` (any kind the mail file reader knows) and, when it holds captions, applies
/// them to `db`. Takes over only the header texts, the body and (kinds 4 and 7) the automatic texts: the
/// caller starts a new mail with them, without attachments or HTML body. A failure changes nothing.
[[nodiscard]] LoadedTemplate LoadTemplate(const std::filesystem::path& path, int codePage, db::TDbData& db);

/// Makes `captions` the field captions of `db`: stored in its caption table and committed at once in a
/// transaction of their own, as every caption edit is (only in memory while no database is attached).
/// Throws the engine's error when the table cannot be written.
void ApplyTemplateCaptions(db::TDbData& db, const FieldCaptions& captions);

/// The user's template folder: "Template" in the data folder.
[[nodiscard]] std::filesystem::path TemplateFolder(const std::filesystem::path& dataFolder);

/// The template files of `folder`: every plain file whose name ends in ".klt" (any letter case), in the
/// order the file system returns them.
[[nodiscard]] std::vector<std::filesystem::path> ListTemplateFiles(const std::filesystem::path& folder);

/// The names of the templates in `folder`: the files of ListTemplateFiles without their ending.
[[nodiscard]] std::vector<std::string> ListTemplates(const std::filesystem::path& folder);

/// The file of template `name` in `folder`: the name with ".klt", or the listed file of that name whose
/// ending is written in other letters ("Offer.KLT") when only that one exists, so that every listed
/// template can be loaded and is replaced rather than doubled. Nullopt for an empty name or one holding
/// "/" or a NUL, which could otherwise reach outside the folder.
[[nodiscard]] std::optional<std::filesystem::path> TemplatePath(const std::filesystem::path& folder,
                                                                std::string_view name);

} // namespace corvane::mail
