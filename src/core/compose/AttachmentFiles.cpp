/*
 * Turns attachment entries into file paths through a FolderIndex that lists the names in a folder
 * by prefix. SplitPath splits each path into folder and name for that lookup.
 * AllocatedAttachmentList joins the field's names onto the allocation folder and filters them with
 * LeavesFolder and AnyFileStartsWith.
 */
#include "compose/AttachmentFiles.h"

#include "compose/ListText.h"

namespace corvane::compose {

namespace {

/// Splits a path into its folder ("." for a bare name) and its file name.
std::pair<std::string, std::string> SplitPath(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {".", std::string(path)};
    // "/a" gives "/" and "a", "docs/a" gives "docs" and "a", "a/" gives "a" and an empty name.
    return {slash == 0 ? "/" : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

} // namespace

std::vector<std::string> ExpandAttachmentEntry(std::string_view entry, bool exactName, FolderIndex& folders) {
    if (exactName)
        return {std::string(entry)};
    const auto [folder, name] = SplitPath(entry);
    // An entry ending in "/" has no name to match, so it is kept as it is.
    if (name.empty())
        return {std::string(entry)};
    std::vector<std::string> files;
    // A bare entry gets bare matches back, without the "." folder; an entry with a path gets the
    // path back, e.g. "docs/report" with "report.pdf" gives "docs/report.pdf".
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    for (const std::string& match : folders.namesStartingWith(folder, name + "."))
        files.push_back(entry.find('/') == std::string_view::npos ? match : prefix + match);
    if (files.empty())
        files.emplace_back(entry);
    return files;
}

bool AnyFileStartsWith(std::string_view pathPrefix, FolderIndex& folders) {
    const auto [folder, name] = SplitPath(pathPrefix);
    return !folders.namesStartingWith(folder, name).empty();
}

bool LeavesFolder(std::string_view name) {
    size_t start = 0;
    // start may equal the size, so a trailing empty component is still visited. Only a whole ".."
    // component counts, so "a..b" does not.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

std::string AllocatedAttachmentList(const AllocationSettings& settings, std::string_view fieldText,
                                    FolderIndex& folders) {
    if (!settings.enabled)
        return {};
    std::string list;
    for (const std::string& name : SplitListText(fieldText)) {
        const std::string path = settings.folder + "/" + name;
        // Without sendIfNotFound every name is kept, including one with "..". Example: folder
        // "att" with field "a; b", both found, gives "att/a;att/b;".
        if (settings.sendIfNotFound && (LeavesFolder(name) || !AnyFileStartsWith(path, folders)))
            continue;
        list += path + ";";
    }
    return list;
}

} // namespace corvane::compose
