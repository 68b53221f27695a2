#include "html/EditorRun.h"

#include "app/AtomicFile.h"
#include "app/FolderHelpers.h"

#include <system_error>
#include <vector>

namespace corvane::html {

namespace fs = std::filesystem;

namespace {

/// The plain files of `folder` (links and files; sub-folders stay out).
std::vector<fs::path> PlainFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::error_code ignored;
        if (!entry.is_directory(ignored) || entry.is_symlink(ignored))
            files.push_back(entry.path());
    }
    return files;
}

/// Moves `files` into `target` by renaming, which needs no room on the disk. On a failure the files moved
/// so far go back where they were and the failure is returned.
std::error_code MoveFiles(const std::vector<fs::path>& files, const fs::path& target) {
    std::vector<fs::path> moved;
    for (const fs::path& file : files) {
        std::error_code ec;
        fs::rename(file, target / file.filename(), ec);
        if (ec) {
            for (const fs::path& back : moved) {
                std::error_code ignored;
                fs::rename(target / back.filename(), back, ignored);
            }
            return ec;
        }
        moved.push_back(file);
    }
    return {};
}

} // namespace

FinishedRun FinishEditorRun(const std::string& page, const fs::path& workingFolder,
                            const fs::path& mainPreviewFolder) {
    FinishedRun run;
    std::error_code ec;
    fs::remove(workingFolder / kItemPageName, ec);
    if (const std::error_code written = app::writeFileAtomically(workingFolder / "index.html", page)) {
        run.problem = "The page could not be written to " + (workingFolder / "index.html").string() + ": " +
                      written.message();
        return run;
    }
    // The new body is copied beside the main preview folder first (the only step that needs room), then
    // the old body is moved aside and the new one moved in: a failure at any point leaves the earlier body.
    const fs::path staging = mainPreviewFolder.string() + ".new";
    const fs::path retired = mainPreviewFolder.string() + ".old";
    fs::remove_all(staging, ec);
    fs::remove_all(retired, ec);
    fs::create_directories(staging, ec);
    if (!ec)
        fs::create_directories(retired, ec);
    if (!ec)
        fs::create_directories(mainPreviewFolder, ec);
    if (ec || !app::CopyFolderFiles(workingFolder, staging)) {
        fs::remove_all(staging, ec);
        fs::remove_all(retired, ec);
        run.problem = "The files of the HTML mail could not be copied to " + staging.string() +
                      " (is the disk full?). The HTML mail is as it was before.";
        return run;
    }
    const std::vector<fs::path> oldFiles = PlainFiles(mainPreviewFolder);
    std::error_code moveFailure = MoveFiles(oldFiles, retired);
    if (!moveFailure) {
        moveFailure = MoveFiles(PlainFiles(staging), mainPreviewFolder);
        if (moveFailure) {
            std::vector<fs::path> retiredFiles;
            for (const fs::path& file : oldFiles)
                retiredFiles.push_back(retired / file.filename());
            (void)MoveFiles(retiredFiles, mainPreviewFolder);
        }
    }
    fs::remove_all(staging, ec);
    fs::remove_all(retired, ec);
    if (moveFailure) {
        run.problem = "The HTML mail could not be replaced in " + mainPreviewFolder.string() + ": " +
                      moveFailure.message() + ". The HTML mail is as it was before.";
        return run;
    }
    for (const fs::path& file : PlainFiles(workingFolder)) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    for (std::string& name : app::ListFolderFiles(mainPreviewFolder))
        if (!app::IsReservedFileName(name))
            run.files.push_back(std::move(name));
    run.done = true;
    return run;
}

} // namespace corvane::html
