#include "html/EditorRun.h"

#include "app/AtomicFile.h"
#include "app/FolderHelpers.h"

#include <system_error>

namespace corvane::html {

namespace fs = std::filesystem;

namespace {

/// Removes the plain files of `folder` (sub-folders stay); errors are ignored.
void RemoveFiles(const fs::path& folder) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        std::error_code ignored;
        if (!entry.is_directory(ignored))
            fs::remove(entry.path(), ignored);
    }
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
    const fs::path staging = mainPreviewFolder.string() + ".new";
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec || !app::CopyFolderFiles(workingFolder, staging)) {
        fs::remove_all(staging, ec);
        run.problem = "The files of the HTML mail could not be copied to " + staging.string() +
                      " (is the disk full?). The HTML mail is as it was before.";
        return run;
    }
    RemoveFiles(mainPreviewFolder);
    fs::create_directories(mainPreviewFolder, ec);
    const bool moved = app::CopyFolderFiles(staging, mainPreviewFolder);
    fs::remove_all(staging, ec);
    if (!moved) {
        run.problem = "The files of the HTML mail could not all be copied to " + mainPreviewFolder.string() +
                      ". The edited page stays in " + workingFolder.string() + ".";
        return run;
    }
    RemoveFiles(workingFolder);
    for (std::string& name : app::ListFolderFiles(mainPreviewFolder))
        if (!app::IsReservedFileName(name))
            run.files.push_back(std::move(name));
    run.done = true;
    return run;
}

} // namespace corvane::html
