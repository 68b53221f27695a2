#pragma once
// Which files a mail attaches: the expansion of an attachment entry to the files named like it, and the
// per-record attachments named by a field of the recipient record.

#include "compose/FolderIndex.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane::compose {

/// The files attached for one attachment entry. With `exactName` the entry itself. Otherwise every file
/// whose name is the entry's name followed by "." and anything (the pattern entry + ".*"), in name order;
/// when there is none, the entry itself. Whether the files exist is found out when the mail is written.
/// Folders are listed through the run's `folders`.
[[nodiscard]] std::vector<std::string> ExpandAttachmentEntry(std::string_view entry, bool exactName,
                                                             FolderIndex& folders);

/// True when some file's path starts with `pathPrefix` (the pattern pathPrefix + "*"), looked up through
/// the run's `folders`.
[[nodiscard]] bool AnyFileStartsWith(std::string_view pathPrefix, FolderIndex& folders);

/// True when `name` has a ".." component (separated by "/" or "\"): such a name would leave its folder.
[[nodiscard]] bool LeavesFolder(std::string_view name);

/// The "AttachmentAllocation..." settings.
struct AllocationSettings {
    bool enabled = false;           ///< "AttachmentAllocationEnabled"
    int field = -1;                 ///< "AttachmentAllocationField": position counted from 0, -1 none
    std::string folder;             ///< "AttachmentAllocationFolder"
    bool sendIfNotFound = true;     ///< "AttachmentAllocationSendIfAttachmentNotFound"
    bool useFileExtensions = false; ///< "AttachmentAllocationUseFileExtensions"
};

/// The allocated attachments of a record whose allocation field (position settings.field + 1) holds
/// `fieldText`: empty when allocation is off; otherwise the names of the field (split at commas and
/// semicolons, trimmed, empty ones skipped) as paths in the folder, each followed by ";". With
/// sendIfNotFound a path is kept only when some file starts with it. A name with a ".." component is
/// never looked up outside the folder: it counts as not found (and fails the mail when it is kept). The
/// folder is listed through the run's `folders`.
[[nodiscard]] std::string AllocatedAttachmentList(const AllocationSettings& settings,
                                                  std::string_view fieldText, FolderIndex& folders);

} // namespace corvane::compose
