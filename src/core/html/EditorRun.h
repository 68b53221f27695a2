#pragma once
// The end of a form-editor run: the finished page becomes the mail's HTML body.

#include <filesystem>
#include <string>
#include <vector>

namespace corvane::html {

/// The page the form editor shows for one item, in the working folder while the editor is open.
inline constexpr const char* kItemPageName = "Temp.html";

/// What "Done" left: the files of the HTML body, or why it could not be finished.
struct FinishedRun {
    bool done = false;
    std::string problem;            ///< when not done: what failed (the earlier HTML body is unchanged)
    std::vector<std::string> files; ///< the body's files now in the main preview folder
};

/// "Done": writes `page` as "index.html" of `workingFolder`, replaces the files of `mainPreviewFolder`
/// with those of the working folder (the editor's item page left out) and empties the working folder.
/// The new files are copied beside the main preview folder first, so that a failed write or copy (a full
/// disk) leaves the mail's earlier HTML body whole and the working folder as it was.
[[nodiscard]] FinishedRun FinishEditorRun(const std::string& page, const std::filesystem::path& workingFolder,
                                          const std::filesystem::path& mainPreviewFolder);

} // namespace corvane::html
