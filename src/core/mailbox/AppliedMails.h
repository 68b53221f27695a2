#pragma once
// The mails a check has acted on and their deletion on the server. A mail is deleted only after the
// database changes it caused are durable; until then it stays, so that a check cut short at any moment
// leaves every mail it had not finished with for the next check.

#include "mailbox/MailboxSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::mailbox {

/// One mail as it can be found again: by its number in the session that read it, and in a later session
/// by the server's unique id, or by Message-ID and size when the server gives no unique ids.
struct MailIdentity {
    int number = 0;
    std::string uid;       ///< UIDL; empty when the server gives none
    std::string messageId; ///< the Message-ID header; empty when the mail has none
    std::int64_t size = 0; ///< as LIST gives it
};

/// How the deletion went.
struct DeletionOutcome {
    int deleted = 0;   ///< mails deleted (the server answered QUIT)
    std::string error; ///< why mails stayed, empty when every one was deleted
};

/// Opens a new logged-in session on the same mailbox; raises Pop3Error when it cannot.
using SessionOpener = std::function<std::unique_ptr<MailboxSession>()>;

/// Deletes `mails` and ends the session with QUIT. In `readSession` when it still answers (the numbers
/// are that session's), otherwise in a session from `open`, where the mails are found again by unique id
/// or by Message-ID and size; never by number, as numbers change between sessions. A mail that cannot be
/// found again safely stays. `readSession` (not owned) may be null. Never raises: a POP3 failure leaves
/// the mails not yet confirmed on the server and is named in the outcome.
[[nodiscard]] DeletionOutcome DeleteAppliedMails(const std::vector<MailIdentity>& mails,
                                                 MailboxSession* readSession, const SessionOpener& open);

/// The numbers in `session` (opened anew, STAT done or not) of those of `mails` it still holds, in mailbox
/// order. Raises Pop3Error.
[[nodiscard]] std::vector<int> FindMailsAgain(MailboxSession& session,
                                              const std::vector<MailIdentity>& mails);

} // namespace corvane::mailbox
