/*
 * Deletes processed mails on the POP3 server. It uses their numbers in the read session while that
 * session still answers, and otherwise finds them again in a new session. FindMailsAgain matches
 * by UIDL first, then by Message-ID and size with a count for each pair. DeleteAppliedMails probes
 * the read session with NOOP, chooses a path, deletes and ends with Disconnect(true). Any
 * exception becomes the outcome's error, and the session then gets Disconnect(false).
 */
#include "mailbox/AppliedMails.h"

#include "mailbox/MailMessage.h"
#include "mailbox/Pop3Error.h"

#include <map>
#include <set>
#include <utility>

namespace corvane::mailbox {

std::vector<int> FindMailsAgain(MailboxSession& session, const std::vector<MailIdentity>& mails) {
    const MailboxStat stat = session.Stat();
    std::vector<int> numbers;
    std::set<std::string> uids;
    std::map<std::pair<std::string, std::int64_t>, int> byMessageId; // how many of each are wanted
    std::set<std::int64_t> sizes;
    for (const auto& m : mails) {
        // A mail with a uid is matched by uid only. A mail with neither a uid nor a Message-ID is
        // never found, and so counts as missing.
        if (!m.uid.empty())
            uids.insert(m.uid);
        else if (!m.messageId.empty()) {
            ++byMessageId[{m.messageId, m.size}];
            sizes.insert(m.size);
        }
    }
    if (!uids.empty()) {
        const std::vector<std::string> now = session.UniqueIds();
        for (size_t i = 0; i < now.size() && static_cast<int>(i) < stat.count; ++i) {
            // Each uid is taken out once it matches, so it gives one number at most.
            if (uids.erase(now[i]) > 0)
                numbers.push_back(static_cast<int>(i) + 1);
        }
    }
    // The scan stops once every wanted Message-ID/size pair is used up.
    for (int n = 1; n <= stat.count && !byMessageId.empty(); ++n) {
        const std::int64_t size = session.GetMessageSize(n);
        // Sizes are checked first, so headers are fetched only for mails whose size some wanted
        // mail has.
        if (!sizes.count(size))
            continue;
        const std::string id = MailMessage(session.GetMessageHeader(n)).Header("Message-ID");
        const auto it = byMessageId.find({id, size});
        if (id.empty() || it == byMessageId.end())
            continue;
        numbers.push_back(n);
        // With two wanted mails of the same id and size, the first two matches are taken and a
        // third is skipped.
        if (--it->second == 0)
            byMessageId.erase(it);
    }
    return numbers;
}

DeletionOutcome DeleteAppliedMails(const std::vector<MailIdentity>& mails, MailboxSession* readSession,
                                   const SessionOpener& open) {
    DeletionOutcome outcome;
    std::unique_ptr<MailboxSession> fresh;
    MailboxSession* session = readSession;
    try {
        bool sameSession = false;
        if (session) {
            try {
                session->Noop();
                sameSession = true;
            } catch (const Pop3Error&) { // the session is gone: the mails are looked for anew
            }
        }
        std::vector<int> numbers;
        if (sameSession) {
            for (const auto& m : mails)
                numbers.push_back(m.number);
        } else {
            fresh = open();
            session = fresh.get();
            numbers = FindMailsAgain(*session, mails);
        }
        for (int n : numbers)
            session->Delete(n);
        session->Disconnect(true);
        // `deleted` is set only after Disconnect returns, so a failure there leaves it at 0.
        outcome.deleted = static_cast<int>(numbers.size());
        // Fewer numbers than mails means some could not be found, and they stay on the server.
        if (outcome.deleted < static_cast<int>(mails.size()))
            outcome.error = "some mails could not be found again on the server";
    } catch (const std::exception& e) {
        outcome.error = e.what();
        if (session) {
            try {
                session->Disconnect(false);
            } catch (const std::exception&) {
            }
        }
    }
    return outcome;
}

} // namespace corvane::mailbox
