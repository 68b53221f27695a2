/*
 * Empties the mail's HTML fields and both preview folders, then removes the page file the main
 * window showed.
 */
#include "mail/HtmlBody.h"

#include "app/FolderHelpers.h"

#include <system_error>

namespace corvane::mail {

void DeleteHtmlBody(MailDocument& mail, const app::Folders& folders, std::filesystem::path& htmlPagePath) {
    mail.htmlTemplate.clear();
    app::ClearMainPreviewFolder(folders);
    app::ClearWizardPreviewFolder(folders);
    mail.htmlFileList.clear();
    if (!htmlPagePath.empty()) {
        std::error_code ec;
        // symlink_status does not follow a link, so only a regular file at that path is removed.
        // Errors stay in ec.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(htmlPagePath, ec)))
            std::filesystem::remove(htmlPagePath, ec);
        htmlPagePath.clear();
    }
}

} // namespace corvane::mail
