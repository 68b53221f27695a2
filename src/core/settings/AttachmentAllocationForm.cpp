/*
 * Converts between the settings' integer flags and the dialog's form. Loading maps any nonzero
 * value to true and any field outside 0..19 to -1. The OK check passes unless allocation is on
 * without both a field and a folder. Storing writes the flags back as 0 or 1.
 */
#include "settings/AttachmentAllocationForm.h"

namespace corvane::settings {

namespace {
constexpr int kFieldLines = 20; ///< the database fields offered in the field list
} // namespace

AttachmentAllocationForm AllocationFormFromSettings(const Settings& settings) {
    AttachmentAllocationForm form;
    form.enabled = settings.attachmentAllocationEnabled != 0;
    const int field = settings.attachmentAllocationField;
    // For example, a stored field of 20 or -5 becomes -1, so the list opens with no line selected.
    form.field = field >= 0 && field < kFieldLines ? field : -1;
    form.sendIfNotSpecified = settings.attachmentAllocationSendIfAttachmentNotSpecified != 0;
    form.sendIfNotFound = settings.attachmentAllocationSendIfAttachmentNotFound != 0;
    form.useFileExtensions = settings.attachmentAllocationUseFileExtensions != 0;
    return form;
}

bool AllocationFormAcceptable(const AttachmentAllocationForm& form, const std::string& folder) {
    return !form.enabled || (form.field >= 0 && !folder.empty());
}

void StoreAllocationForm(const AttachmentAllocationForm& form, Settings& settings) {
    settings.attachmentAllocationEnabled = form.enabled ? 1 : 0;
    settings.attachmentAllocationField = form.field;
    settings.attachmentAllocationSendIfAttachmentNotSpecified = form.sendIfNotSpecified ? 1 : 0;
    settings.attachmentAllocationSendIfAttachmentNotFound = form.sendIfNotFound ? 1 : 0;
    settings.attachmentAllocationUseFileExtensions = form.useFileExtensions ? 1 : 0;
}

} // namespace corvane::settings
