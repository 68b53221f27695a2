#pragma once
// "Check key": signs a sample mail with the DKIM key the settings name and verifies the signature with
// the key's own public half, before a run relies on it.

#include "compose/DkimSigner.h"

#include <ctime>
#include <string>
#include <string_view>

namespace corvane::compose {

/// What the check found.
struct DkimKeyCheckResult {
    bool ok = false;
    /// For the user: what is wrong (an unreadable file, no private key in it, a signature that does not
    /// verify, ...) or, when ok, that the key works and which DNS record receivers need.
    std::string message;
    /// The DNS TXT record of the key's public half ("v=DKIM1; k=...; p=..."); empty when the key could
    /// not be read.
    std::string record;
    /// Where the record belongs: selector._domainkey.domain.
    std::string recordName;
};

/// The sample mail the check signs: a short plain-text mail from and to "check@" the domain, dated `now`,
/// lines ended by CR LF.
[[nodiscard]] std::string DkimSampleMessage(std::string_view domain, std::time_t now);

/// Loads the key of `setup` as a run would (DkimSigner::load), signs DkimSampleMessage with it and
/// verifies the signature with the key's public half (DkimSigner::publicKeyRecord). Never names anything
/// of the key file's content but its public half.
[[nodiscard]] DkimKeyCheckResult CheckDkimKey(const DkimSigner::Setup& setup, std::time_t now);

/// The second half of the check: signs the sample with `signer` and verifies it with `record` (a test can
/// give the record of another key). `recordName` is put into the result as it is.
[[nodiscard]] DkimKeyCheckResult CheckDkimSignature(const DkimSigner& signer, std::string_view domain,
                                                    std::string record, std::string recordName,
                                                    std::time_t now);

} // namespace corvane::compose
