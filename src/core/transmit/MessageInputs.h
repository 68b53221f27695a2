#pragma once
// From a mail and the settings to the inputs of each message: the transmission and the preview build the
// very same messages through these functions.

#include "compose/FolderIndex.h"
#include "compose/MessageInput.h"
#include "mail/MailDocument.h"
#include "merge/MailMerge.h"
#include "merge/MergeRecordSet.h"
#include "settings/Settings.h"
#include "transmit/SendRequest.h"

#include <filesystem>
#include <memory>

namespace corvane::transmit {

/// The Windows code page of charset row `row` (932 for a row outside the table).
[[nodiscard]] int CodePageOfRow(int row);

/// The request for sending `document` with `settings`: the effective server (standard settings with the
/// project's values where set), the run's settings, captions and automatic texts, the mail's files in
/// `previewFolder`, the log at `logPath`, the List-Unsubscribe links (while "ListUnsubscribe" is on: a
/// mail to "StopMail" with the unsubscribe keyword, "ListUnsubscribeUrl") and the DKIM key's settings.
/// Database mode follows the recipient line's merge tags.
[[nodiscard]] SendRequest MakeSendRequest(const mail::MailDocument& document,
                                          const settings::Settings& settings, const merge::Captions& captions,
                                          int charsetRow, const std::filesystem::path& previewFolder,
                                          const std::filesystem::path& logPath);

/// Sender name and subject as they survive the mail's code page (what it cannot hold becomes "?").
void NarrowHeaderTexts(SendRequest& request);

/// The merge of a run over `records`; `clock` gives the date tag's local time.
[[nodiscard]] std::unique_ptr<merge::MailMerge>
MakeMerge(const SendRequest& request, const merge::MergeRecordSet& records,
          merge::LocalTimeSource clock = merge::CurrentLocalTime);

/// The message of single-address mode: the texts as typed.
[[nodiscard]] compose::MessageInput SingleMessageInput(const SendRequest& request);

/// The message of record `record`: every text merged, the HTML merged when written, the record's
/// allocated attachments, looked up through the run's `folders`. `merge` must outlive the returned input.
[[nodiscard]] compose::MessageInput RecordMessageInput(const SendRequest& request,
                                                       const merge::MailMerge& merge,
                                                       const merge::MergeRecordSet& records,
                                                       std::size_t record, compose::FolderIndex& folders);

} // namespace corvane::transmit
