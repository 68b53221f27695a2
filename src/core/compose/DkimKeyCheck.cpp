/*
 * Builds a fixed sample mail, signs it with the configured DKIM key and verifies the result
 * against the key's own public record, turning each failure into a message for the user.
 * CheckDkimKey loads the signer and derives its TXT record. It then hands both to
 * CheckDkimSignature, which signs the sample, puts the header in front of it and calls
 * VerifyDkimSignature. One `now` feeds the Date header, the Message-ID and the signature's t= tag,
 * so all three agree.
 */
#include "compose/DkimKeyCheck.h"

#include "compose/ComposeError.h"
#include "compose/DkimVerifier.h"

#include <array>
#include <cstdio>

namespace corvane::compose {

namespace {

/// `now` as a mail's Date in UTC, with English names whatever the locale.
std::string MailDate(std::time_t now) {
    // Indexed by tm_wday (0 is Sunday) and tm_mon (0 is January), so the names stay English under
    // any locale.
    static constexpr std::array<const char*, 7> Days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    // With now = 0 the text becomes "Thu, 01 Jan 1970 00:00:00 +0000", 31 characters, well inside
    // the 64-byte buffer.
    gmtime_r(&now, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d +0000",
                  Days[static_cast<size_t>(utc.tm_wday)], utc.tm_mday,
                  Months[static_cast<size_t>(utc.tm_mon)], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

} // namespace

std::string DkimSampleMessage(std::string_view domain, std::time_t now) {
    const std::string address = "check@" + std::string(domain);
    // The Message-ID embeds `now` as whole seconds: with now = 42 and domain d it is
    // <keycheck.42@d>.
    return "From: Corvane key check <" + address + ">\r\n" + "To: " + address + "\r\n" +
           "Subject: DKIM key check\r\n" + "Date: " + MailDate(now) + "\r\n" + "Message-ID: <keycheck." +
           std::to_string(static_cast<long long>(now)) + "@" + std::string(domain) + ">\r\n" +
           "MIME-Version: 1.0\r\n" + "Content-Type: text/plain; charset=UTF-8\r\n" + "\r\n" +
           "This mail was signed to check the DKIM key of " + std::string(domain) + ".\r\n";
}

DkimKeyCheckResult CheckDkimSignature(const DkimSigner& signer, std::string_view domain, std::string record,
                                      std::string recordName, std::time_t now) {
    DkimKeyCheckResult result;
    result.record = std::move(record);
    result.recordName = std::move(recordName);
    const std::string sample = DkimSampleMessage(domain, now);
    std::string header;
    try {
        // Only ComposeError is caught; signatureHeader throws it when the key refuses to sign.
        header = signer.signatureHeader(sample, now);
    } catch (const ComposeError&) {
        result.message = "The key refused to sign a sample mail.";
        return result;
    }
    // The header goes in front of the sample, as a sent mail would carry it. VerifyDkimSignature
    // then finds it among the header fields and hashes the same body.
    const DkimVerdict verdict = VerifyDkimSignature(header + sample, result.record);
    if (!verdict.verified) {
        result.message = "A sample mail signed with this key does not verify: " + verdict.why;
        return result;
    }
    result.ok = true;
    // The success message repeats the record and its name so the user can publish it as shown.
    result.message = "The key works: a sample mail signed with it (" + std::string(signer.algorithm()) +
                     ") verifies with its public key. Receivers can check the signatures once this TXT "
                     "record is published in DNS under " +
                     result.recordName + ":\n\n" + result.record;
    return result;
}

DkimKeyCheckResult CheckDkimKey(const DkimSigner::Setup& setup, std::time_t now) {
    std::string why;
    // On failure, load fills `why` with the reason shown to the user.
    const std::shared_ptr<const DkimSigner> signer = DkimSigner::load(setup, why);
    if (!signer) {
        DkimKeyCheckResult result;
        result.message = why;
        return result;
    }
    std::string record = signer->publicKeyRecord();
    // publicKeyRecord gives an empty string when the key will not yield its public half.
    if (record.empty()) {
        DkimKeyCheckResult result;
        result.message = "The public half of the key in " + setup.keyFile.string() + " cannot be derived.";
        return result;
    }
    // For selector s1 and domain d, the record name is s1._domainkey.d.
    return CheckDkimSignature(*signer, setup.domain, std::move(record),
                              setup.selector + "._domainkey." + setup.domain, now);
}

} // namespace corvane::compose
