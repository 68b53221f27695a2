#include "transmit/SendFailure.h"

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
        return {5011, true, false};
    case kReplyNoMail:
        return {5017, true, false};
    case kReplyMailboxUnavailable:
        return {5015, true, false};
    case kReplyMailboxNameRefused:
        return {5012, true, false};
    case kFailureTimeout:
        return {5013, false, false};
    case kFailureCannotConnect:
        return {5019, false, false};
    case kFailureDisconnected:
        return {5018, false, false};
    case kFailureAttachmentNotFound:
        return {5016, false, true};
    case kFailureStoppedByUser:
        return {5014, false, true};
    default:
        return {0, true, false};
    }
}

} // namespace corvane::transmit
