#pragma once
// Everything BuildMessage needs to know about one mail: the merged texts of the record, the files of the
// HTML body, the attachments and the settings that shape the message.

#include "compose/DkimSigner.h"
#include "compose/ListUnsubscribe.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::compose {

/// The inputs of one mail. Texts are UTF-8, already merged for the record (or as typed when the
/// recipient line holds no merge tag). The send loop and the preview fill it; BuildMessage only reads it.
struct MessageInput {
    std::string senderName;
    std::string senderAddress;
    std::string recipientLine; ///< addresses separated by blanks, commas or semicolons
    std::string subject;
    std::string replyTo; ///< "Name <addr>", "addr (Name)", a bare address, or empty for none
    std::string plainBody;

    int charsetRow = 0; ///< row of the charset table (setting "Encode")

    std::string htmlTemplateName;        ///< empty when the mail has no HTML part
    std::vector<std::string> htmlFiles;  ///< files of the HTML mail: bare names in previewFolder, or paths
    std::filesystem::path previewFolder; ///< the main preview folder holding "index.html" and its files
    /// Merges the HTML document for the record (MergeHtml); called only in database mode. None: no merge.
    std::function<std::string(std::string_view)> mergeHtml;
    bool databaseMode = false;

    std::vector<std::string> attachments; ///< full paths from the mail's attachment list
    std::string allocatedAttachments; ///< AllocatedAttachmentList of the record: paths each followed by ";"

    std::string smtpHost; ///< the effective SMTP server: the Message-ID's host when the sender has no domain
    int addrSetType = 0;  ///< "AddrSetType": 0 all To, 1 first To and the rest Cc, 2 the rest Bcc
    bool sendIfAttachmentNotFound = true; ///< "AttachmentAllocationSendIfAttachmentNotFound" != 0
    bool useFileExtensions = false;       ///< "AttachmentAllocationUseFileExtensions" != 0

    ListUnsubscribe listUnsubscribe;          ///< the List-Unsubscribe links; none when empty
    std::shared_ptr<const DkimSigner> signer; ///< signs the mail when it is written; null: not signed
};

} // namespace corvane::compose
