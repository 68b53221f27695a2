#pragma once
// DKIM signatures (RFC 6376) for the mails of a run.

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct evp_pkey_st;

namespace corvane::compose {

/// Signs composed mails for one domain: relaxed/relaxed, RSA-SHA256 or Ed25519-SHA256 (RFC 8463) by the
/// key's type. The private key is read from its file once, when a run starts sending, and kept only in
/// memory: never written, copied or shown. Its operations are const and may run on several threads.
class DkimSigner {
public:
    /// Where the signing key is and whom the signatures name.
    struct Setup {
        std::string domain;            ///< d=: the domain that signs
        std::string selector;          ///< s=: the name of the public key under _domainkey.domain
        std::filesystem::path keyFile; ///< the private key, PEM (PKCS#8 or PKCS#1), not encrypted

        /// True when any of the three is given: signing is wanted.
        [[nodiscard]] bool wanted() const { return !domain.empty() || !selector.empty() || !keyFile.empty(); }
    };

    /// The headers signed, in this order, each when the mail has it.
    static constexpr std::string_view SignedHeaders[] = {"From",
                                                         "Reply-To",
                                                         "To",
                                                         "Cc",
                                                         "Subject",
                                                         "Date",
                                                         "Message-ID",
                                                         "MIME-Version",
                                                         "Content-Type",
                                                         "List-Unsubscribe",
                                                         "List-Unsubscribe-Post"};

    /// Reads the key of `setup`. Null with `why` set for the user when a member is missing or malformed,
    /// the file cannot be read, holds no usable private key (an encrypted key is refused, never asked
    /// for), or an RSA key shorter than 1024 bits. `why` names the file, never anything of its content.
    [[nodiscard]] static std::shared_ptr<const DkimSigner> load(const Setup& setup, std::string& why);

    ~DkimSigner();
    DkimSigner(const DkimSigner&) = delete;
    DkimSigner& operator=(const DkimSigner&) = delete;

    /// The DKIM-Signature header (folded, ended by CR LF) for `message` exactly as written (headers, an
    /// empty line, the body; lines ended by CR LF), with signing time `now`; it goes in front of the
    /// message. Throws ComposeError (SigningFailed) when the key refuses to sign.
    [[nodiscard]] std::string signatureHeader(std::string_view message, std::time_t now) const;

    /// "rsa-sha256" or "ed25519-sha256".
    [[nodiscard]] std::string_view algorithm() const;

    /// The DNS TXT record of the key's public half, to publish at selector._domainkey.domain:
    /// "v=DKIM1; k=rsa; p=..." (the DER SubjectPublicKeyInfo in base64) or "v=DKIM1; k=ed25519; p=..." (the
    /// 32 raw bytes, RFC 8463). Empty when the key refuses to give it.
    [[nodiscard]] std::string publicKeyRecord() const;

private:
    DkimSigner(std::string domain, std::string selector, evp_pkey_st* key, bool ed25519);

    [[nodiscard]] std::string sign(std::string_view data) const;

    std::string m_domain;
    std::string m_selector;
    evp_pkey_st* m_key; ///< owned
    bool m_ed25519;
};

} // namespace corvane::compose
