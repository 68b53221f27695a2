/*
 * Turns a mail document and the settings into a SendRequest, then turns that request into
 * compose::MessageInput values. SingleMessageInput serves a mail without records, and
 * RecordMessageInput merges every header and body text for one record. Both start from
 * commonInput, which copies the fields that do not depend on a record. CodePageOfRow links the
 * chosen charset row to the code page used by NarrowHeaderTexts and by the merge's date setting.
 */
#include "transmit/MessageInputs.h"

#include "charset/CharsetTable.h"
#include "charset/Conversion.h"
#include "merge/MergeFieldTable.h"
#include "servers/EffectiveServerSettings.h"

namespace corvane::transmit {

int CodePageOfRow(int row) {
    // A row outside the charset table, such as -1 or CharsetCount, gets a fixed fallback code page
    // instead of indexing past the table.
    if (row < 0 || row >= charset::CharsetCount)
        return 932;
    return charset::CharsetTable()[static_cast<std::size_t>(row)].windowsCodePage;
}

SendRequest MakeSendRequest(const mail::MailDocument& document, const settings::Settings& settings,
                            const merge::Captions& captions, int charsetRow,
                            const std::filesystem::path& previewFolder,
                            const std::filesystem::path& logPath) {
    SendRequest r;
    // The project's server entry is combined with the standard entry from the settings. The server
    // fields below come from this combined entry, except the untrusted-certificate flag, which is
    // read from the settings.
    const servers::ServerEntry server =
        servers::EffectiveServerSettings(servers::StandardServerEntry(settings), document.projectServer);
    r.senderAddress = document.senderAddress;
    r.senderName = document.senderName;
    r.recipientLine = document.recipient;
    r.replyTo = server.replyTo;
    r.subject = document.subject;
    r.plainBody = document.textBody;
    r.htmlTemplateName = document.htmlTemplate;
    r.htmlFiles = document.htmlFileList;
    r.previewFolder = previewFolder;
    r.attachments = document.attachments;

    r.server.smtpServer = server.smtpServer;
    r.server.userId = server.userId;
    r.server.password = server.password;
    r.server.smtpPort = server.smtpPort;
    r.server.smtpVerifMethod = server.smtpVerifMethod;
    r.server.smtpAuthType = server.smtpAuthType;
    r.server.smtpUserName = server.smtpUserName;
    r.server.smtpPassword = server.smtpPassword;
    r.server.smtpConnectionType = server.smtpConnectionType;
    r.server.smtpAllowUntrustedCert = settings.smtpAllowUntrustedCert;

    // Database mode is chosen by whether the recipient line holds a merge tag known to these
    // captions.
    r.databaseMode = merge::MergeFieldTable(captions).HasMergeTag(document.recipient);
    r.logPath = logPath;
    r.charsetRow = charsetRow;
    // Only sendContinue values 3 and 4 pick Ask and Terminate; any other value, 0 included, gives
    // Ignore.
    r.errorPolicy = settings.sendContinue == 3   ? ErrorPolicy::Ask
                    : settings.sendContinue == 4 ? ErrorPolicy::Terminate
                                                 : ErrorPolicy::Ignore;
    r.oneTimeSend = settings.oneTimeSend;
    r.sendWait = settings.sendWait;
    r.connectWait = settings.connectWait;
    // DeferralSchedule clamps these values. A negative wait or count becomes 0, a count above 16
    // is held at 16, and a count of 0 turns deferral off.
    r.deferral = DeferralSchedule(std::chrono::seconds(settings.deferRetryWait), settings.deferRetryCount);
    r.addrSetType = settings.addrSetType;
    r.allocation.enabled = settings.attachmentAllocationEnabled != 0;
    r.allocation.field = settings.attachmentAllocationField;
    r.allocation.folder = settings.attachmentAllocationFolder;
    r.allocation.sendIfNotFound = settings.attachmentAllocationSendIfAttachmentNotFound != 0;
    r.allocation.useFileExtensions = settings.attachmentAllocationUseFileExtensions != 0;
    r.sendIfAttachmentNotSpecified = settings.attachmentAllocationSendIfAttachmentNotSpecified != 0;
    r.saveSeparateLog = settings.saveSeparateLog != 0;
    r.separateSaveLocation = settings.separateSaveLocation;
    r.captions = captions;
    r.automaticTexts = document.automaticTexts;
    // An empty date format setting falls back to year-month-day.
    r.dateFormat = settings.dateFormat.empty() ? "%Y-%m-%d" : settings.dateFormat;
    // When the setting is off, listUnsubscribe keeps its default value.
    if (settings.listUnsubscribe)
        r.listUnsubscribe = {settings.unsubscribeStopMail, settings.unsubscribeEmailSubjectIncluding,
                             settings.listUnsubscribeUrl};
    r.dkim = {settings.dkimDomain, settings.dkimSelector, settings.dkimPrivateKeyFile};
    return r;
}

void NarrowHeaderTexts(SendRequest& request) {
    const int codePage = CodePageOfRow(request.charsetRow);
    // Only the sender name and the subject pass through the code page; the other request texts are
    // left as they are.
    request.senderName = charset::ThroughCodePage(request.senderName, codePage);
    request.subject = charset::ThroughCodePage(request.subject, codePage);
}

std::unique_ptr<merge::MailMerge> MakeMerge(const SendRequest& request, const merge::MergeRecordSet& records,
                                            merge::LocalTimeSource clock) {
    // The date setting uses the same code page as the header texts, taken from CodePageOfRow.
    return std::make_unique<merge::MailMerge>(
        merge::MergeFieldTable(request.captions), records, request.automaticTexts,
        merge::DateSetting{request.dateFormat, CodePageOfRow(request.charsetRow)}, std::move(clock));
}

namespace {

compose::MessageInput commonInput(const SendRequest& request) {
    compose::MessageInput input;
    input.charsetRow = request.charsetRow;
    input.htmlTemplateName = request.htmlTemplateName;
    input.htmlFiles = request.htmlFiles;
    input.previewFolder = request.previewFolder;
    input.attachments = request.attachments;
    input.smtpHost = request.server.smtpServer;
    input.addrSetType = request.addrSetType;
    input.sendIfAttachmentNotFound = request.allocation.sendIfNotFound;
    input.useFileExtensions = request.allocation.useFileExtensions;
    input.listUnsubscribe = request.listUnsubscribe;
    return input;
}

} // namespace

compose::MessageInput SingleMessageInput(const SendRequest& request) {
    // A fixed one-click URL is kept, while one containing "[[" anywhere is cleared before the
    // record-free fields are filled.
    compose::MessageInput input = commonInput(request);
    // Without a record the one-click link cannot name its recipient: only the unsubscribe mail is offered.
    if (input.listUnsubscribe.url.find("[[") != std::string::npos)
        input.listUnsubscribe.url.clear();
    input.senderName = request.senderName;
    input.senderAddress = request.senderAddress;
    input.recipientLine = request.recipientLine;
    input.subject = request.subject;
    input.replyTo = request.replyTo;
    input.plainBody = request.plainBody;
    return input;
}

compose::MessageInput RecordMessageInput(const SendRequest& request, const merge::MailMerge& merge,
                                         const merge::MergeRecordSet& records, std::size_t record,
                                         compose::FolderIndex& folders) {
    compose::MessageInput input = commonInput(request);
    input.senderName = merge.MergeText(request.senderName, record);
    input.senderAddress = merge.MergeText(request.senderAddress, record);
    input.recipientLine = merge.MergeText(request.recipientLine, record);
    input.subject = merge.MergeText(request.subject, record);
    input.plainBody = merge.MergeText(request.plainBody, record);
    input.replyTo = merge.MergeText(request.replyTo, record);
    // Set here whatever the request's own databaseMode flag says.
    input.databaseMode = true;
    // The lambda holds a reference to merge, so merge must outlive every use of input.mergeHtml.
    input.mergeHtml = [&merge, record](std::string_view html) { return merge.MergeHtml(html, record); };
    // The one-click link names its recipient (RFC 8058): one link for all would unsubscribe nobody or
    // everybody.
    input.listUnsubscribe.url = merge.MergeUrl(request.listUnsubscribe.url, record);
    const auto& allocation = request.allocation;
    std::string_view field;
    // A field index outside 0..RecordFieldCount-1 leaves field empty. Otherwise the record field
    // read is one past it: allocation.field 0 reads field 1.
    if (allocation.field >= 0 && allocation.field < merge::RecordFieldCount)
        field = records.Field(record, allocation.field + 1);
    // The list is built from the allocation settings, that field's text and the folder index
    // passed in.
    input.allocatedAttachments = compose::AllocatedAttachmentList(allocation, field, folders);
    return input;
}

} // namespace corvane::transmit
