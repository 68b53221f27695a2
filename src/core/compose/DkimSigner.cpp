/*
 * Loads a PEM private key into an OpenSSL key owned by DkimSigner and produces DKIM-Signature
 * headers with it. load checks the setup strings and the key's type and size before it constructs
 * a signer. signatureHeader hashes the relaxed body and gathers the relaxed signed headers. It
 * then builds and folds the tag list and signs the headers, followed by its own relaxed header
 * with an empty b=, through sign. publicKeyRecord derives the TXT record that the verifier reads.
 * OpenSSL's error queue is cleared after each call, so no key content reaches a message.
 */
#include "compose/DkimSigner.h"

#include "app/Base64.h"
#include "app/TextHelpers.h"
#include "compose/ComposeError.h"
#include "compose/DkimCanonical.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace corvane::compose {

namespace {

// load refuses RSA keys with fewer bits than this.
constexpr int MinimumRsaBits = 1024;
constexpr size_t Sha256Size = 32;
// The size of a raw Ed25519 public key, and of publicKeyRecord's buffer.
constexpr size_t Ed25519PublicKeySize = 32;
/// Header lines of the signature are kept within this length.
constexpr size_t FoldColumn = 76;

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

/// Refuses to ask for a passphrase: an encrypted key simply does not load.
int NoPassphrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*data*/) {
    // Returning -1 tells the PEM reader that no passphrase is given, so an encrypted key fails to
    // load instead of prompting.
    return -1;
}

/// A domain name or selector: labels of letters, digits, "-" and "_" joined by dots.
bool IsDomainName(std::string_view name) {
    // Rejects empty labels, that is a leading or trailing dot or two dots in a row; "a..b" fails,
    // while "s1" and "Mail-1.example" pass.
    if (name.empty() || name.front() == '.' || name.back() == '.' ||
        name.find("..") != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.';
    });
}

// Unlike the verifier's helper, this one throws on failure, which aborts the signing.
std::string Sha256(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        ERR_clear_error();
        throw ComposeError(ComposeError::Kind::SigningFailed, 0, "The mail could not be signed (DKIM).", {});
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

/// `text` (no blanks in it) after `head` in lines of at most FoldColumn characters, continued with a tab.
std::string Folded(std::string head, std::string_view text) {
    // lineStart is the offset of the current line's first character. For a head ending in
    // "\r\n\tbh=", the line starts at the tab and is 4 characters long.
    size_t lineStart = head.rfind('\n') == std::string::npos ? 0 : head.rfind('\n') + 1;
    for (size_t at = 0; at < text.size();) {
        // Wraps only once the line has reached FoldColumn; the check above the append keeps room
        // below means room can't underflow.
        if (head.size() - lineStart >= FoldColumn) {
            head += "\r\n\t";
            // lineStart points at the tab, so the tab counts toward the column.
            lineStart = head.size() - 1;
        }
        // Example: after "\tbh=" (4 characters) room is 72, so a 44-character base64 SHA-256 fits
        // on that line whole. A 344-character RSA-2048 signature after "\tb=" takes 73 characters,
        // then 75 per continuation line.
        const size_t room = FoldColumn - (head.size() - lineStart);
        head.append(text.substr(at, room));
        // `at` may pass text.size() on the last chunk; substr clamps it and the loop ends.
        at += room;
    }
    return head;
}

} // namespace

std::shared_ptr<const DkimSigner> DkimSigner::load(const Setup& setup, std::string& why) {
    const std::string file = setup.keyFile.string();
    // All three settings are required; the emptiness check runs before the name checks so the
    // message fits.
    if (setup.domain.empty() || setup.selector.empty() || setup.keyFile.empty()) {
        why = "DKIM signing needs a domain, a selector and a private-key file (settings DKIM/Domain, "
              "DKIM/Selector and DKIM/PrivateKeyFile).";
        return nullptr;
    }
    if (!IsDomainName(setup.domain) || !IsDomainName(setup.selector)) {
        why = "The DKIM domain \"" + setup.domain + "\" or selector \"" + setup.selector +
              "\" is not a domain name (letters, digits, \"-\" and \"_\" between dots).";
        return nullptr;
    }
    // errno is reset so a stale value is not reported. If BIO_new_file fails without setting
    // errno, ENOENT is used.
    errno = 0;
    const std::unique_ptr<BIO, BioFree> input(BIO_new_file(file.c_str(), "rb"));
    if (!input) {
        const int error = errno != 0 ? errno : ENOENT;
        ERR_clear_error();
        why = "The DKIM private-key file " + file + " cannot be read: " + app::SystemErrorText(error) + ".";
        return nullptr;
    }
    // The returned EVP_PKEY is owned here and must be freed on every refusal below.
    EVP_PKEY* key = PEM_read_bio_PrivateKey(input.get(), nullptr, NoPassphrase, nullptr);
    ERR_clear_error(); // nothing of the file's content goes into a message
    if (key == nullptr) {
        why = "The DKIM private-key file " + file +
              " holds no private key that can be read (PEM, RSA or Ed25519, not protected by a passphrase).";
        return nullptr;
    }
    const int type = EVP_PKEY_get_base_id(key);
    // The bits check applies only to RSA; Ed25519 keys have a fixed size.
    if (type == EVP_PKEY_RSA && EVP_PKEY_get_bits(key) < MinimumRsaBits) {
        why = "The DKIM key in " + file + " has " + std::to_string(EVP_PKEY_get_bits(key)) +
              " bits; receivers accept RSA keys of at least " + std::to_string(MinimumRsaBits) + " bits.";
        EVP_PKEY_free(key);
        return nullptr;
    }
    if (type != EVP_PKEY_RSA && type != EVP_PKEY_ED25519) {
        why = "The DKIM key in " + file + " is neither an RSA nor an Ed25519 key.";
        EVP_PKEY_free(key);
        return nullptr;
    }
    // The constructor is private, so the shared_ptr is made with new. From here the signer owns
    // `key` and frees it in its destructor.
    return std::shared_ptr<const DkimSigner>(
        new DkimSigner(setup.domain, setup.selector, key, type == EVP_PKEY_ED25519));
}

DkimSigner::DkimSigner(std::string domain, std::string selector, evp_pkey_st* key, bool ed25519)
    : m_domain(std::move(domain)), m_selector(std::move(selector)), m_key(key), m_ed25519(ed25519) {}

DkimSigner::~DkimSigner() {
    EVP_PKEY_free(m_key);
}

std::string_view DkimSigner::algorithm() const {
    return m_ed25519 ? "ed25519-sha256" : "rsa-sha256";
}

std::string DkimSigner::publicKeyRecord() const {
    std::string publicKey;
    if (m_ed25519) {
        // Ed25519 publishes its 32 raw bytes. RSA publishes the DER SubjectPublicKeyInfo, which
        // i2d_PUBKEY allocates into `der` because `der` starts null.
        unsigned char raw[Ed25519PublicKeySize];
        size_t length = sizeof raw;
        if (EVP_PKEY_get_raw_public_key(m_key, raw, &length) == 1)
            publicKey.assign(reinterpret_cast<const char*>(raw), length);
    } else {
        unsigned char* der = nullptr;
        const int length = i2d_PUBKEY(m_key, &der);
        if (length > 0)
            publicKey.assign(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
        OPENSSL_free(der);
    }
    // Clears whatever the failing call left behind, so a later OpenSSL error check does not see
    // it.
    ERR_clear_error();
    if (publicKey.empty())
        return {};
    // For example, "v=DKIM1; k=ed25519; p=" followed by 44 base64 characters of the 32 bytes.
    return std::string("v=DKIM1; k=") + (m_ed25519 ? "ed25519" : "rsa") +
           "; p=" + app::EncodeBase64(publicKey);
}

std::string DkimSigner::sign(std::string_view data) const {
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    // Ed25519 signs the SHA-256 of the data (RFC 8463); RSA hashes it itself.
    const std::string digest = m_ed25519 ? Sha256(data) : std::string();
    const std::string_view signedBytes = m_ed25519 ? std::string_view(digest) : data;
    size_t length = 0;
    std::vector<unsigned char> signature;
    // The first EVP_DigestSign, with a null buffer, only reports the maximum signature size in
    // `length`. The second call signs and sets `length` to the actual size, which the return uses.
    bool ok =
        context &&
        EVP_DigestSignInit(context.get(), nullptr, m_ed25519 ? nullptr : EVP_sha256(), nullptr, m_key) == 1 &&
        EVP_DigestSign(context.get(), nullptr, &length,
                       reinterpret_cast<const unsigned char*>(signedBytes.data()), signedBytes.size()) == 1;
    if (ok) {
        signature.resize(length);
        ok = EVP_DigestSign(context.get(), signature.data(), &length,
                            reinterpret_cast<const unsigned char*>(signedBytes.data()),
                            signedBytes.size()) == 1;
    }
    if (!ok) {
        ERR_clear_error();
        throw ComposeError(ComposeError::Kind::SigningFailed, 0, "The mail could not be signed (DKIM).", {});
    }
    return std::string(reinterpret_cast<const char*>(signature.data()), length);
}

std::string DkimSigner::signatureHeader(std::string_view message, std::time_t now) const {
    std::string body;
    // The body hash is over the relaxed body, so an empty body hashes the empty string.
    AppendRelaxedBody(MessageBody(message), body);
    const std::string bodyHash = app::EncodeBase64(Sha256(body));

    // Each signed header once: the last of its name, as a verifier picks it.
    const std::vector<HeaderField> fields = SplitHeaderFields(message);
    std::string data;
    std::vector<std::string_view> names;
    // Walks SignedHeaders in order, so the order of h= matches the order of `data`. Headers the
    // mail lacks appear in neither.
    for (const std::string_view name : SignedHeaders) {
        const auto found = std::find_if(fields.rbegin(), fields.rend(), [name](const HeaderField& field) {
            return app::AsciiLower(field.name) == app::AsciiLower(name);
        });
        if (found == fields.rend())
            continue;
        data += RelaxedHeader(found->field);
        names.emplace_back(name);
    }

    // Each tag costs a space before it and a ";" after it, hence the +2. A tag that would pass
    // FoldColumn starts a new line instead.
    std::string header = "DKIM-Signature:";
    size_t lineStart = 0;
    const std::string tags[] = {"v=1",
                                "a=" + std::string(algorithm()),
                                "c=relaxed/relaxed",
                                "d=" + m_domain,
                                "s=" + m_selector,
                                "t=" + std::to_string(now)};
    for (const std::string& tag : tags) {
        if (header.size() - lineStart + 2 + tag.size() > FoldColumn) {
            header += "\r\n\t";
            lineStart = header.size() - 1;
        } else {
            header += ' ';
        }
        header += tag + ";";
    }
    // h= always starts its own line; lineStart = size - 3 points at the tab, so "\th=" counts
    // toward the column.
    header += "\r\n\th=";
    lineStart = header.size() - 3;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            header += ':';
        // Names are joined by ':' and wrapped after the colon when the next name would pass the
        // column.
        if (i > 0 && header.size() - lineStart + names[i].size() > FoldColumn) {
            header += "\r\n\t";
            lineStart = header.size() - 1;
        }
        header += names[i];
    }
    header += ";";
    // bh= goes on its own folded line, and b= starts a new line left empty until the signature is
    // known.
    header = Folded(header + "\r\n\tbh=", bodyHash) + ";\r\n\tb=";
    // The signature covers its own header with an empty b= value, in relaxed form without the line end.
    std::string own = RelaxedHeader(header);
    own.resize(own.size() - 2);
    data += own;
    // The signature's base64 is folded onto the b= line(s). The data signed is the relaxed headers
    // followed by the signature's own header.
    return Folded(std::move(header), app::EncodeBase64(sign(data))) + "\r\n";
}

} // namespace corvane::compose
