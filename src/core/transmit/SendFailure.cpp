/*
 * Maps a session failure code to what the log shows: the four listed SMTP reply codes get an
 * explanation of their own plus the error's description, and the kFailure codes get only their
 * explanation. A missing attachment and the user's stop also end the run. Any other code gets
 * explanation id 0 and only the description.
 */
#include "transmit/SendFailure.h"

#include "app/TextId.h"
#include "transmit/SmtpError.h"

namespace corvane::transmit {

namespace {

// Server replies that get an explanation of their own.
constexpr int kReplyBadSequence = 503;
constexpr int kReplyNoMail = 521;
constexpr int kReplyMailboxUnavailable = 550;
constexpr int kReplyMailboxNameRefused = 553;

} // namespace

SendFailureReport ClassifySendFailure(int failureCode) {
    switch (failureCode) {
    case kReplyBadSequence:
        return {app::text::InvalidSmtpCommand, true, false};
    case kReplyNoMail:
        return {app::text::SmtpRefusedMail, true, false};
    case kReplyMailboxUnavailable:
        return {app::text::SmtpAccessRefused, true, false};
    case kReplyMailboxNameRefused:
        return {app::text::SmtpVerificationFailed, true, false};
    case kFailureTimeout:
        return {app::text::SmtpTimeout, false, false};
    case kFailureCannotConnect:
        return {app::text::CannotConnectSmtpServer, false, false};
    case kFailureDisconnected:
        return {app::text::DisconnectedFromSmtp, false, false};
    case kFailureAttachmentNotFound:
        return {app::text::AttachmentsNotFound, false, true};
    case kFailureStoppedByUser:
        return {app::text::TerminatedByUser, false, true};
    // Any other reply code, or any unknown failure code, lands here.
    default:
        return {0, true, false};
    }
}

} // namespace corvane::transmit
