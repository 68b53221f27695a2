// How long the returned-mail check spends matching and applying one returned mail against a large
// recipient database: the in-memory address lookup the check uses beside the per-address queries it used
// before (kept here as the reference: `ADDRESS = ?` has no index, so each is a scan of MAILS).
//
//   build/bin/mailbox_match_bench [--records N] [--mails M]
//
// Prints, for N records (default 50,000) and M returned mails (default 200, half naming the failed
// recipient in X-Failed-Recipients, half only in a delivery report that must be searched): milliseconds per
// mail and in all for both ways, the lookup's build time included, and checks that both found and moved
// the same records.
#include "BenchSupport.h"
#include "db/TDbData.h"
#include "mailbox/BounceDetector.h"
#include "mailbox/BouncePhrases.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::bench;

namespace {

std::string Address(int i) {
    return "user" + std::to_string(i) + "@example.com";
}

/// Returned mail number `n` for the record `recipient`: its header and its whole text.
struct Returned {
    std::string header;
    std::string whole;
};
Returned MakeReturned(int n, int recipient) {
    Returned r;
    if (n % 2 == 0) {
        r.header =
            "From: MAILER-DAEMON@mx.example.net\r\nSubject: Mail delivery failed\r\nX-Failed-Recipients: " +
            Address(recipient) + "\r\n\r\n";
        r.whole = r.header + "This message was created automatically.\r\n";
        return r;
    }
    r.header = "From: postmaster@mx.example.net\r\nSubject: Undelivered Mail Returned to Sender\r\n"
               "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b" +
               std::to_string(n) + "\"\r\n\r\n";
    r.whole = r.header + "--b" + std::to_string(n) +
              "\r\nContent-Type: text/plain\r\n\r\nI'm sorry to have to inform you that your message could "
              "not be delivered.\r\n\r\nReporting-MTA: dns; mx.example.net\r\nFinal-Recipient: rfc822; " +
              Address(recipient) + "\r\nAction: failed\r\nStatus: 5.1.1\r\n<" + Address(recipient) +
              ">: host mx.example.com said: 550 5.1.1 user unknown\r\n--b" + std::to_string(n) + "--\r\n";
    return r;
}

struct Figures {
    int moved = 0;
    std::set<std::string> addresses;
};

/// The whole matching and applying of `mails`, with `exists` and `apply` as the check calls them.
template <class Exists, class Apply>
Figures Run(const std::vector<Returned>& mails, Exists exists, Apply apply) {
    const mailbox::BounceDetector detector(mailbox::DefaultBouncePhrases());
    Figures f;
    std::vector<std::string> found;
    for (const auto& m : mails) {
        const auto findings = detector.Examine(
            mailbox::MailMessage(m.header), [&] { return m.whole; }, exists);
        for (const auto& c : findings.candidates)
            if (f.addresses.insert(c).second)
                found.push_back(c);
    }
    for (const auto& a : found)
        f.moved += apply(a) ? 1 : 0;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int records = 50000;
    int mails = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records"))
            records = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--mails"))
            mails = std::atoi(argv[i + 1]);
    }
    const fs::path scratch =
        fs::temp_directory_path() / ("corvane-mailbox-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    Quiet quiet;
    db::DbConfig config;
    config.stateFolder = scratch / "state";
    config.lockFolder = scratch / "lock";
    db::TDbData data(config, &quiet);
    data.DbMakeWorkingPath();
    if (!data.DbCreate(data.WorkingPath()) || !data.DbConnect()) {
        std::fprintf(stderr, "cannot create the database\n");
        return 1;
    }
    {
        db::DbAccess access = data.access();
        db::DbStatement insert =
            access.prepare("insert into MAILS (ID, SENDED, SENDING, ADDRESS, NAME) values (?, 0, 1, ?, ?)");
        for (int i = 1; i <= records; ++i)
            insert.bind(1, i).bind(2, Address(i)).bind(3, "Name " + std::to_string(i)).execute();
    }
    data.EnsureBouncedGroup();
    std::vector<Returned> returned;
    for (int n = 0; n < mails; ++n)
        returned.push_back(MakeReturned(n, 1 + (n * 7919) % records));

    // The reference: one query per address, as the check asked before.
    auto start = Clock::now();
    const Figures scan = Run(
        returned, [&](const std::string& a) { return data.AddressExists(a); },
        [&](const std::string& a) { return data.MoveAddressToBounced(a, true); });
    const double scanSeconds = Seconds(start);
    data.access().execute("delete from GROUP_MAIL");

    // The check's way: every address read once, then lookups in memory.
    const long rssBefore = CurrentRssKiB();
    start = Clock::now();
    const db::AddressLookup lookup = data.LoadAddressLookup();
    const long lookupKiB = CurrentRssKiB() - rssBefore;
    const double buildSeconds = Seconds(start);
    const Figures mapped = Run(
        returned, [&](const std::string& a) { return lookup.contains(a); },
        [&](const std::string& a) { return data.MoveRecordsToBounced(lookup.find(a), true); });
    const double lookupSeconds = Seconds(start);

    std::printf("records %d, returned mails %d\n", records, mails);
    std::printf("per-address queries (before): %8.3f ms per mail, %8.1f ms in all, %d addresses moved\n",
                scanSeconds * 1000 / mails, scanSeconds * 1000, scan.moved);
    std::printf(
        "address lookup (the check):   %8.3f ms per mail, %8.1f ms in all (%.1f ms and %ld KiB to build "
        "it), %d addresses moved\n",
        lookupSeconds * 1000 / mails, lookupSeconds * 1000, buildSeconds * 1000, lookupKiB, mapped.moved);
    std::printf("same addresses and moves: %s\n",
                scan.addresses == mapped.addresses && scan.moved == mapped.moved ? "yes" : "NO");
    data.DbDisconnect(true);
    fs::remove_all(scratch);
    return scan.addresses == mapped.addresses && scan.moved == mapped.moved ? 0 : 1;
}
