// Saving project files, and opening any mail file with everything checked before anything changes.
#include "mail/ProjectFile.h"
#include "app/TextId.h"

#include "app/AtomicFile.h"
#include "app/FolderHelpers.h"
#include "app/StringTable.h"
#include "db/TDbData.h"
#include "mail/TemplateFile.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <random>
#include <sstream>
#include <streambuf>

namespace corvane::mail {

namespace fs = std::filesystem;

namespace {

// Read access to bytes held elsewhere, with the seeking that tellg/seekg need.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const char* data, size_t size) {
        // setg takes char*, which is why the const_cast is needed. Only a get area is set, so the
        // bytes are read and never written.
        char* p = const_cast<char*>(data);
        setg(p, p, p + size);
    }

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        // Only a read position exists; any other request fails with -1, the stream's failure
        // value.
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        off_type size = egptr() - eback();
        // Example: size 100, current position 40, cur with off -10 gives target 30.
        off_type target = dir == std::ios_base::beg   ? off
                          : dir == std::ios_base::cur ? (gptr() - eback()) + off
                                                      : size + off;
        // A target outside 0..size fails and the position stays where it was; size itself is
        // allowed and means the end.
        if (target < 0 || target > size)
            return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        // Absolute positions go through seekoff from beg so the same range check applies.
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }
};

// The HTML files of a project written into a hidden folder inside the target folder first, so that a
// failure leaves the target as it was; commit() then moves them into place.
class HtmlStage {
public:
    ~HtmlStage() {
        // Runs on every exit from OpenMailFile, so the staging folder and anything left in it are
        // removed after a commit or a failure.
        if (!m_stage.empty()) {
            std::error_code ec;
            fs::remove_all(m_stage, ec);
        }
    }

    bool create(const fs::path& folder, const std::vector<HtmlFileData>& files, std::string& why) {
        std::error_code ec;
        // Errors are ignored here; creating the stage below reports them.
        fs::create_directories(folder, ec);
        // A random suffix makes a clash with an existing entry unlikely. create_directory returns
        // false for an existing entry, and that counts as failure.
        m_stage = folder / (".open-" + std::to_string(std::random_device{}()));
        if (!fs::create_directory(m_stage, ec) || ec) {
            why = "Cannot write into the folder " + folder.string() + ".";
            // Cleared so the destructor never removes a folder this call did not make.
            m_stage.clear();
            return false;
        }
        for (const HtmlFileData& file : files) {
            std::ofstream out(m_stage / file.name, std::ios::binary | std::ios::trunc);
            out.write(file.data.data(), static_cast<std::streamsize>(file.data.size()));
            out.close();
            // The stream state is checked after close, so a failure while flushing also counts.
            if (!out) {
                why = "Cannot write the HTML file " + file.name + " into " + folder.string() + ".";
                return false;
            }
            // A name that appears twice in `files` is written twice, and the last data wins, but
            // it is moved only once.
            if (std::find(m_names.begin(), m_names.end(), file.name) == m_names.end())
                m_names.push_back(file.name);
        }
        return true;
    }

    // Removes every plain file of `folder` (links too, never followed) and moves the staged files in.
    bool commit(const fs::path& folder, std::string& why) {
        std::error_code ec;
        // Listing stops at the first listing error, and removal errors are ignored. Entries whose
        // own type is directory, the stage among them, are kept. A link to a folder is removed as
        // a link.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code entryError;
            if (it->symlink_status(entryError).type() != fs::file_type::directory)
                fs::remove(it->path(), entryError);
        }
        bool ok = true;
        // The loop continues after a failed move so that as many files as possible arrive; why
        // keeps the last failure.
        for (const std::string& name : m_names) {
            fs::rename(m_stage / name, folder / name, ec);
            if (ec) {
                why = "Cannot move the HTML file " + name + " into " + folder.string() + ": " + ec.message();
                ok = false;
            }
        }
        return ok;
    }

private:
    fs::path m_stage;
    std::vector<std::string> m_names;
};

} // namespace

MailFileResult SaveMailFile(const fs::path& path, const MailDocument& document, int codePage,
                            const fs::path& htmlFolder, db::TDbData& db) {
    MailFileResult result;
    std::string bytes;
    std::string dbError;
    // Database errors are caught into dbError so EncodeMailFile sees only false; the text becomes
    // the result's detail.
    auto writeDatabase = [&](std::ostream& out) {
        try {
            db.DbWriteEmbedded(out);
            return true;
        } catch (const std::exception& e) {
            dbError = e.what();
        }
        return false;
    };
    if (!EncodeMailFile(document, codePage, htmlFolder, writeDatabase, bytes, result.message)) {
        if (!dbError.empty())
            result.detail = dbError;
        return result;
    }
    // 0600 gives the owner read and write only.
    if (auto ec = app::writeFileAtomically(path, bytes, 0600)) {
        result.message = "Cannot write " + path.string() + ": " + ec.message();
        return result;
    }
    result.ok = true;
    return result;
}

bool ReplaceWithEmbeddedDatabase(db::TDbData& db, std::string_view bytes, size_t offset, std::string* why) {
    // The previous path and connection state are kept so restore can put the database back as it
    // was.
    const fs::path previous = db.WorkingPath();
    const bool wasAttached = db.IsConnected();
    db.DbDisconnect(false); // the previous working file stays until the new one is attached
    auto restore = [&](const std::string& reason) {
        db.DbDisconnect(false);
        // A working file made by the failed read is removed; the previous one never is.
        if (db.WorkingPath() != previous)
            db.DbRemoveWorkingFile(db.WorkingPath());
        db.SetWorkingPath(previous);
        // A failed reconnect is ignored, so restore always returns false with the original reason.
        try {
            if (wasAttached)
                db.DbConnect();
        } catch (const std::exception&) {
        }
        if (why)
            *why = reason;
        return false;
    };
    MemoryBuffer buffer(bytes.data(), bytes.size());
    std::istream in(&buffer);
    // The embedded database starts at `offset` within the whole file; DbReadEmbedded is given the
    // total size.
    in.seekg(static_cast<std::streamoff>(offset));
    try {
        db.DbReadEmbedded(in, bytes.size());
    } catch (const db::DbError& e) {
        return restore(std::string("The embedded database cannot be read. ") + e.what());
    }
    try {
        if (!db.DbConnect())
            return restore("The embedded database cannot be attached.");
    } catch (const std::exception& e) {
        return restore(std::string("The embedded database cannot be attached: ") + e.what());
    }
    // The previous working file is removed only once the new one is attached, so a failure at any
    // earlier step leaves it in place.
    if (!previous.empty() && previous != db.WorkingPath())
        db.DbRemoveWorkingFile(previous);
    return true;
}

MailFileOpenResult OpenMailFile(const fs::path& path, int codePage, const fs::path& htmlFolder,
                                db::TDbData& db) {
    MailFileOpenResult result;
    // Set first so every early return carries it; detail holds the specific reason.
    result.message = app::LoadResString(app::text::FileCannotBeOpened);
    auto bytes = ReadWholeFile(path, &result.detail);
    if (!bytes)
        return result;
    auto parsed = ParseMailFile(*bytes, codePage, &result.detail);
    if (!parsed)
        return result;
    // Declared before the database step, so a later failure removes the staged files through the
    // destructor.
    HtmlStage stage;
    // Steps run in order: parse, stage the HTML files, replace the database, apply captions, then
    // commit. The target HTML folder changes only after all the earlier steps succeeded.
    if (!htmlFolder.empty() && !stage.create(htmlFolder, parsed->htmlFiles, result.detail))
        return result;
    if (parsed->databaseOffset &&
        !ReplaceWithEmbeddedDatabase(db, *bytes, *parsed->databaseOffset, &result.detail))
        return result;
    try {
        if (parsed->captions)
            ApplyTemplateCaptions(db, *parsed->captions);
    } catch (const std::exception& e) {
        result.detail = std::string("The field captions cannot be stored: ") + e.what();
        return result;
    }
    if (!htmlFolder.empty()) {
        if (!stage.commit(htmlFolder, result.detail))
            return result;
        // The file list is read from the folder after commit, not taken from the parsed data.
        parsed->document.htmlFileList = app::ListFolderFiles(htmlFolder);
    }
    result.kind = parsed->kind;
    result.textCodePage = parsed->textCodePage;
    result.document = std::move(parsed->document);
    result.captions = std::move(parsed->captions);
    result.ok = true;
    // The message is cleared only on success.
    result.message.clear();
    return result;
}

} // namespace corvane::mail
