/*
 * Checks a DKIM-Signature against a TXT record given as text, with no DNS lookup, for
 * relaxed/relaxed rsa-sha256 and ed25519-sha256 only. VerifyDkimSignature takes the first
 * DKIM-Signature field and parses its tags, then refuses unknown or missing ones. It builds the
 * public key from the record's p= and compares the body hash. It then rebuilds the signed header
 * data in h= order, followed by the signature's own header with b= emptied, and verifies. It
 * canonicalizes through the same DkimCanonical functions the signer uses, so both sides hash
 * identical bytes.
 */
#include "compose/DkimVerifier.h"

#include "app/Base64.h"
#include "app/TextHelpers.h"
#include "compose/DkimCanonical.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace corvane::compose {

namespace {

// Includes CR and LF because tag values come from a folded header line.
constexpr std::string_view Blanks = " \t\r\n";
// A p= value of any other length is not taken as an Ed25519 key.
constexpr size_t Ed25519PublicKeySize = 32;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

/// One "name=value" of a tag list, with where its value lies in the list.
struct Tag {
    std::string name;
    std::string value; ///< trimmed
    // valueStart and valueEnd span the untrimmed value, so the verifier can cut out b='s value
    // exactly.
    size_t valueStart; ///< offset of the value (after "=") in the list
    size_t valueEnd;   ///< offset of the ";" after it, or the list's end
};

/// The tags of a DKIM tag list ("v=1; a=rsa-sha256; ..."); a part without "=" is passed over.
std::vector<Tag> ParseTags(std::string_view list) {
    std::vector<Tag> tags;
    // The <= lets the last part after the final ';' be seen. In " v=1; b=ab", tag v has valueStart
    // 3 and valueEnd 4, and tag b has valueStart 8 and valueEnd 10.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(';', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view part = list.substr(start, end - start);
        if (const size_t equals = part.find('='); equals != std::string_view::npos)
            tags.push_back({std::string(app::Trim(part.substr(0, equals), Blanks)),
                            std::string(app::Trim(part.substr(equals + 1), Blanks)), start + equals + 1,
                            end});
        start = end + 1;
    }
    return tags;
}

// The first tag with the name wins; later duplicates are never seen.
std::optional<std::string> TagValue(const std::vector<Tag>& tags, std::string_view name) {
    for (const Tag& tag : tags)
        if (tag.name == name)
            return tag.value;
    return std::nullopt;
}

/// `text` without blanks, tabs and line breaks (the folding of b=, bh=, h= and p=).
std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text)
        if (Blanks.find(c) == std::string_view::npos)
            out += c;
    return out;
}

// Returns empty on failure instead of throwing, unlike the signer's helper.
std::string Sha256(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        ERR_clear_error();
        return {};
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

/// The public key of a record's p= value for key type `type` ("rsa" or "ed25519"); null when it is none.
Key PublicKey(const std::string& type, const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EVP_PKEY* key = nullptr;
    if (type == "ed25519") {
        // Keys of any other length leave `key` null.
        if (bytes.size() == Ed25519PublicKeySize)
            key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, data, bytes.size());
    } else {
        const unsigned char* at = data;
        // d2i_PUBKEY reads the SubjectPublicKeyInfo that publicKeyRecord writes. It advances `at`,
        // so `at` is reset before the second try.
        key = d2i_PUBKEY(nullptr, &at, static_cast<long>(bytes.size()));
        if (key == nullptr) { // some records hold the bare RSAPublicKey
            at = data;
            key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &at, static_cast<long>(bytes.size()));
        }
        // A SubjectPublicKeyInfo of another algorithm is refused for an RSA record.
        if (key != nullptr && EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
            EVP_PKEY_free(key);
            key = nullptr;
        }
    }
    ERR_clear_error();
    return Key(key);
}

/// The signed headers of `message` in the order of `names`: for a name listed n times, its n last
/// fields from the bottom up; a name the message lacks adds nothing.
std::string SignedHeaderData(const std::vector<HeaderField>& fields, const std::vector<std::string>& names) {
    std::string data;
    std::map<std::string, size_t> used;
    for (const std::string& name : names) {
        const std::string lower = app::AsciiLower(name);
        // skip counts how often this name was already used. For h=from:from with two From fields,
        // the first pick is the bottom field, the second the one above it, and a third From adds
        // nothing.
        size_t skip = used[lower]++;
        for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
            if (app::AsciiLower(field->name) != lower)
                continue;
            // The post-decrement compares first, so with skip = 1 the first match is passed over
            // and the second appended.
            if (skip-- == 0) {
                data += RelaxedHeader(field->field);
                break;
            }
        }
    }
    return data;
}

bool SignatureMatches(EVP_PKEY* key, bool ed25519, std::string_view data, const std::string& signature) {
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    // Ed25519 signs the SHA-256 of the data (RFC 8463); RSA hashes it itself.
    const std::string digest = ed25519 ? Sha256(data) : std::string();
    // Mirrors DkimSigner::sign: Ed25519 verifies the SHA-256 of the data, and RSA hashes the data
    // itself.
    const std::string_view signedBytes = ed25519 ? std::string_view(digest) : data;
    const bool ok =
        context &&
        EVP_DigestVerifyInit(context.get(), nullptr, ed25519 ? nullptr : EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                         signature.size(), reinterpret_cast<const unsigned char*>(signedBytes.data()),
                         signedBytes.size()) == 1;
    ERR_clear_error();
    return ok;
}

DkimVerdict Refused(std::string why) {
    return {false, std::move(why)};
}

} // namespace

DkimVerdict VerifyDkimSignature(std::string_view message, std::string_view record) {
    const std::vector<HeaderField> fields = SplitHeaderFields(message);
    // Only the first DKIM-Signature in the header is checked.
    const auto signatureField = std::find_if(fields.begin(), fields.end(), [](const HeaderField& field) {
        return app::AsciiLower(field.name) == "dkim-signature";
    });
    if (signatureField == fields.end())
        return Refused("The mail has no DKIM-Signature header.");
    const std::string_view field = signatureField->field;
    const size_t colon = field.find(':');
    const std::string_view list = field.substr(colon + 1);
    const std::vector<Tag> tags = ParseTags(list);

    const std::string algorithm = TagValue(tags, "a").value_or("");
    if (algorithm != "rsa-sha256" && algorithm != "ed25519-sha256")
        return Refused("The signature's algorithm \"" + algorithm +
                       "\" is not one this check knows (rsa-sha256, ed25519-sha256).");
    // A missing c= counts as simple/simple and is refused.
    if (TagValue(tags, "c").value_or("simple/simple") != "relaxed/relaxed")
        return Refused("The signature is not in relaxed/relaxed form, the only one this check knows.");
    if (TagValue(tags, "l"))
        return Refused("The signature covers only part of the body (l=), which this check does not know.");
    const std::optional<std::string> bodyHash = TagValue(tags, "bh");
    const std::optional<std::string> headerList = TagValue(tags, "h");
    const std::optional<std::string> signature = TagValue(tags, "b");
    // v= must be exactly "1"; d= and s= are only checked for presence, never compared with the
    // record.
    if (TagValue(tags, "v").value_or("") != "1" || !bodyHash || !headerList || !signature ||
        !TagValue(tags, "d") || !TagValue(tags, "s"))
        return Refused("The DKIM-Signature header lacks one of its required tags (v=1, a, b, bh, d, h, s).");

    const std::vector<Tag> recordTags = ParseTags(record);
    // A record without k= is taken as RSA.
    const std::string keyType = TagValue(recordTags, "k").value_or("rsa");
    // p= may be folded, so its blanks go before decoding; a missing p= decodes from the empty
    // string.
    const std::string publicBytes = app::DecodeBase64(WithoutBlanks(TagValue(recordTags, "p").value_or("")));
    if (publicBytes.empty())
        return Refused("The DNS record holds no public key (its p= is missing or empty).");
    const bool ed25519 = algorithm == "ed25519-sha256";
    // The key type and the algorithm must agree both ways, so an ed25519 record with rsa-sha256
    // fails as well.
    if ((keyType == "ed25519") != ed25519)
        return Refused("The DNS record's key type (k=" + keyType +
                       ") does not fit the signature's algorithm (" + algorithm + ").");
    const Key key = PublicKey(keyType, publicBytes);
    if (!key)
        return Refused("The DNS record's p= is not a " + keyType + " public key.");

    std::string body;
    AppendRelaxedBody(MessageBody(message), body);
    if (app::EncodeBase64(Sha256(body)) != WithoutBlanks(*bodyHash))
        return Refused("The body hash (bh=) does not match the body: the body was changed after signing.");

    std::vector<std::string> names;
    const std::string joined = WithoutBlanks(*headerList);
    // Splits h= on colons; empty names from "::" or a trailing colon are dropped.
    for (size_t start = 0; start <= joined.size();) {
        size_t end = joined.find(':', start);
        if (end == std::string::npos)
            end = joined.size();
        if (end > start)
            names.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    std::string data = SignedHeaderData(fields, names);
    // The signature's own header with an empty b= value, relaxed, without its line end.
    std::string own(field);
    // Tag offsets are relative to the list, which starts after the colon.
    const size_t listStart = colon + 1;
    for (const Tag& tag : tags)
        if (tag.name == "b") {
            // Only the value is erased, keeping "b=" and any following ";", which matches the
            // header the signer signed with an empty b=.
            own.erase(listStart + tag.valueStart, tag.valueEnd - tag.valueStart);
            break;
        }
    std::string relaxed = RelaxedHeader(own);
    // Drops the CR LF that RelaxedHeader appends, since the signed data ends without it.
    relaxed.resize(relaxed.size() - 2);
    data += relaxed;

    // The signature is decoded after its folding blanks are removed.
    if (!SignatureMatches(key.get(), ed25519, data, app::DecodeBase64(WithoutBlanks(*signature))))
        return Refused("The signature does not verify with the public key of the DNS record: the key that "
                       "signed is not the key of the record, or a signed header was changed.");
    return {true, {}};
}

} // namespace corvane::compose
