#pragma once
// The mail project file (".kly"): header texts, body, server and timer values, attachments, the HTML
// body's files, the embedded recipient database and the automatic texts, in consecutive binary blocks.
// The same reader recognises the older mail files and templates by the fourth byte of the file.

#include "mail/MailDocument.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {
class TDbData;
}

namespace corvane::mail {

/// The kinds the reader can read (the kind numbers of the file format).
enum class MailFileKind { OldMail = 1, Project = 4, Template = 7 };

/// One file of the HTML body as stored in a project.
struct HtmlFileData {
    std::string name; ///< a bare file name
    std::string data; ///< the file's bytes, decompressed
    bool operator==(const HtmlFileData&) const = default;
};

/// Everything a mail file holds, read into memory without changing anything else.
struct ParsedMailFile {
    MailFileKind kind = MailFileKind::Project;
    /// Texts in UTF-8; `htmlFileList` holds the names of `htmlFiles`. Kinds 1 and 7 have no attachments,
    /// HTML body or timer; kind 1 has fresh automatic texts.
    MailDocument document;
    std::vector<HtmlFileData> htmlFiles;                 ///< kind 4, in file order
    std::optional<std::array<std::string, 24>> captions; ///< kind 7: the 24 field captions
    std::optional<size_t> databaseOffset; ///< kind 4 with a database: where its block ("DBYH"/"DBYF") starts
    /// The code page the texts were read with: the one the file records, else the one the reader gave.
    int textCodePage = 0;
};

/// The outcome of a read or write.
struct MailFileResult {
    bool ok = false;
    std::string message; ///< for the user: the failure text (string 146 for a file that cannot be opened)
    std::string detail;  ///< what exactly was wrong (for the log and the command line)
};

/// What OpenMailFile produced.
struct MailFileOpenResult : MailFileResult {
    MailFileKind kind = MailFileKind::Project;
    MailDocument document;                               ///< the mail read; take it over on success
    std::optional<std::array<std::string, 24>> captions; ///< kind 7: already applied to the database
    int textCodePage = 0; ///< the code page the texts were read with (ParsedMailFile::textCodePage)
};

/// Parses `bytes` as a mail file of kind 1, 4 or 7. Texts of the mail code page (sender name, subject,
/// body) are read with the code page a project file records for them (EncodeMailFile), else with
/// `codePage`. Touches nothing outside; nullopt with `why` set for anything the
/// format does not allow (unknown kind, a length past the end, an HTML file name with a folder part, an
/// HTML file name or attachment path with a control character, data that does not decompress, ...).
[[nodiscard]] std::optional<ParsedMailFile> ParseMailFile(std::string_view bytes, int codePage,
                                                          std::string* why = nullptr);

/// Writes the embedded database block to the stream; false on failure.
using DatabaseBlockWriter = std::function<bool(std::ostream&)>;

/// The bytes of a project file (kind 4) for `document`: texts converted to `codePage` where the format
/// says so, or to UTF-8 (code page 65001) when `codePage` lacks a character of them, so that no character
/// is lost; the code page used is recorded in the server block's unused bytes (offset 1280: "CPG1" and the
/// code page, 32-bit big-endian), where an older reader sees only bytes it skips. The HTML files from
/// `htmlFolder` (only when the mail has an HTML body), the database block from `writeDatabase`. False with
/// `error` set when a text does not fit its field (nothing is cut), an HTML file cannot be read or the
/// database block fails; `writeDatabase` is called only after every other check passed.
bool EncodeMailFile(const MailDocument& document, int codePage, const std::filesystem::path& htmlFolder,
                    const DatabaseBlockWriter& writeDatabase, std::string& bytes, std::string& error);

/// Saves `document` as a project file at `path` with the database of `db` (committed for the copy and
/// attached again). The file is replaced atomically and gets mode 0600 (it holds a password); on any
/// failure the old file is untouched and `message` says why.
[[nodiscard]] MailFileResult SaveMailFile(const std::filesystem::path& path, const MailDocument& document,
                                          int codePage, const std::filesystem::path& htmlFolder,
                                          db::TDbData& db);

/// Opens a file of kind 1, 4 or 7. Everything is read and checked first; only a file that reads completely
/// changes anything: then `htmlFolder` holds exactly the project's HTML files (its other plain files are
/// removed), the embedded database replaces the working database of `db` and is attached, and the
/// captions of a template are applied to `db`. A failure changes nothing and gives string 146 "This file
/// cannot be opened." with the reason in `detail`. Clearing the other preview folder and showing the mail
/// is the caller's part.
[[nodiscard]] MailFileOpenResult OpenMailFile(const std::filesystem::path& path, int codePage,
                                              const std::filesystem::path& htmlFolder, db::TDbData& db);

/// Replaces the working database of `db` with the block at `offset` of `bytes` (a project file's bytes)
/// and attaches it. When the block cannot be read or the engine refuses it, the new working file is
/// deleted and the previous working database is attached again (its unsaved changes are rolled back);
/// false with `why` set. On success the previous working file is deleted.
bool ReplaceWithEmbeddedDatabase(db::TDbData& db, std::string_view bytes, size_t offset,
                                 std::string* why = nullptr);

/// Reads a whole file into memory; nullopt with `why` when it cannot be read.
[[nodiscard]] std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                                       std::string* why = nullptr);

} // namespace corvane::mail
