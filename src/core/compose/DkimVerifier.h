#pragma once
// Verification of a DKIM signature (RFC 6376) against the selector's DNS record given as text, as a
// receiver does it once it has looked the record up: the check of a signing key before mails go out.

#include <string>
#include <string_view>

namespace corvane::compose {

/// The outcome of a verification: verified, or why not (a sentence for the user).
struct DkimVerdict {
    bool verified = false;
    std::string why;
};

/// Verifies the first DKIM-Signature header of `message` (headers, an empty line, the body; lines ended
/// by CR LF) with the public key of `record` ("v=DKIM1; k=rsa; p=..." or k=ed25519). Covers what this
/// program signs: relaxed/relaxed canonicalization, rsa-sha256 and ed25519-sha256, no l= tag. Does not
/// look anything up and does not compare d= with the sender: it answers whether the key of `record` made
/// this signature over this message.
[[nodiscard]] DkimVerdict VerifyDkimSignature(std::string_view message, std::string_view record);

} // namespace corvane::compose
