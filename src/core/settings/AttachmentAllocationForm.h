#pragma once
// The "Attachment allocation" dialog: what its controls show, the check of "OK", and what it stores.

#include "settings/Settings.h"

#include <string_view>

namespace corvane::settings {

/// The message of "OK" while allocation is on without a field or a folder (two blanks as the program has
/// always written it).
inline constexpr std::string_view kAllocationIncomplete =
    "You must select  the database field and the attachment folder.";

/// The check boxes and the field list of the dialog. The folder is not here: the folder button stores
/// the chosen folder in the settings at once.
struct AttachmentAllocationForm {
    bool enabled = false; ///< "Automatically Allot Attachments"
    int field = -1;       ///< line of the field list (database field 1 to 20 at line 0 to 19); -1 none
    bool sendIfNotSpecified = false; ///< "Send email if attachment not specified."
    bool sendIfNotFound = false;     ///< "Send email if attachment not found"
    bool useFileExtensions = false;  ///< "Use file extensions"

    bool operator==(const AttachmentAllocationForm&) const = default;
};

/// The form as the dialog opens with `settings`; a stored field outside the 20 lines selects none.
[[nodiscard]] AttachmentAllocationForm AllocationFormFromSettings(const Settings& settings);

/// The check of "OK": false while allocation is on and either no field is selected or `folder` is empty
/// (the window then shows kAllocationIncomplete and stays open).
[[nodiscard]] bool AllocationFormAcceptable(const AttachmentAllocationForm& form, const std::string& folder);

/// "OK" after the check: stores the enabled state, the field and the three options in `settings`.
void StoreAllocationForm(const AttachmentAllocationForm& form, Settings& settings);

} // namespace corvane::settings
