// DKIM signatures checked by an independent verifier (dkimpy through /usr/bin/python3, the public key
// given directly instead of looked up): composed mails, mails as a run puts them on the wire, and keys a
// run must refuse before its first mail.
#include "ComposeFixture.h"
#include "SendRunFixture.h"
#include "SmtpTestServer.h"

#include "app/Base64.h"
#include "app/TextHelpers.h"
#include "compose/DkimCanonical.h"
#include "compose/DkimKeyCheck.h"
#include "compose/DkimSigner.h"
#include "compose/DkimVerifier.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <fstream>
#include <regex>

using namespace corvane;
using corvane::test::ComposeFixture;

namespace {

constexpr char Domain[] = "example.com";
constexpr char Selector[] = "mail2026";

/// A private key written to a PEM file, and its DNS record "v=DKIM1; k=...; p=...".
struct TestKey {
    std::filesystem::path file;
    std::string record;
};

/// Makes a key of `type` ("RSA" with `bits`, "ED25519", "EC") and writes it to `file`, encrypted with a
/// passphrase when `passphrase` is given.
TestKey MakeKey(const std::filesystem::path& file, const char* type, unsigned bits = 2048,
                const char* passphrase = nullptr) {
    EVP_PKEY* key = std::string_view(type) == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{bits})
                    : std::string_view(type) == "EC" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                                                     : EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    EXPECT_NE(key, nullptr) << type;
    BIO* out = BIO_new_file(file.c_str(), "wb");
    const EVP_CIPHER* cipher = passphrase != nullptr ? EVP_aes_128_cbc() : nullptr;
    EXPECT_EQ(PEM_write_bio_PrivateKey(out, key, cipher, nullptr, 0, nullptr, const_cast<char*>(passphrase)),
              1);
    BIO_free(out);
    std::string publicKey;
    if (std::string_view(type) == "ED25519") {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(key, raw, &length), 1);
        publicKey.assign(reinterpret_cast<char*>(raw), length);
    } else {
        unsigned char* der = nullptr;
        const int length = i2d_PUBKEY(key, &der);
        publicKey.assign(reinterpret_cast<char*>(der), static_cast<size_t>(length));
        OPENSSL_free(der);
    }
    EVP_PKEY_free(key);
    const std::string kind = std::string_view(type) == "ED25519" ? "ed25519" : "rsa";
    return {file, "v=DKIM1; k=" + kind + "; p=" + app::EncodeBase64(publicKey)};
}

constexpr char VerifyScript[] = R"PY(
import sys, dkim
record, expected = open(sys.argv[1], 'rb').read(), sys.argv[2].encode()
def dns(name, timeout=5):
    return record if name.rstrip(b'.') == expected else None
for name in sys.argv[3:]:
    print('pass' if dkim.verify(open(name, 'rb').read(), dnsfunc=dns) else 'fail')
)PY";

/// dkimpy's verdict ("pass" or "fail") on each mail, with `record` as the selector's DNS record.
std::vector<std::string> Verify(const std::vector<std::string>& mails, const std::string& record,
                                const std::filesystem::path& folder) {
    std::ofstream(folder / "verify_dkim.py") << VerifyScript;
    std::ofstream(folder / "record.txt") << record;
    std::string command = "/usr/bin/python3 " + (folder / "verify_dkim.py").string() + " " +
                          (folder / "record.txt").string() + " " + Selector + "._domainkey." + Domain;
    for (size_t i = 0; i < mails.size(); ++i) {
        const auto file = folder / ("signed" + std::to_string(i) + ".eml");
        std::ofstream(file, std::ios::binary) << mails[i];
        command += " " + file.string();
    }
    std::vector<std::string> verdicts;
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[64];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr)
        verdicts.emplace_back(app::TrimEnd(line, "\n"));
    EXPECT_EQ(pipe != nullptr ? ::pclose(pipe) : -1, 0) << "the verifier failed";
    return verdicts;
}

/// `mail` with one letter of its body changed (a letter, so no canonical form can hide it).
std::string WithBodyByteChanged(std::string mail) {
    size_t at = mail.find("\r\n\r\n") + 4 + (mail.size() - mail.find("\r\n\r\n")) / 2;
    while (at < mail.size() && !std::isalpha(static_cast<unsigned char>(mail[at])))
        ++at;
    mail[at] = mail[at] == 'A' ? 'B' : 'A';
    return mail;
}

} // namespace

class DkimTest : public ComposeFixture {
protected:
    compose::DkimSigner::Setup setup(const std::filesystem::path& keyFile) const {
        return {Domain, Selector, keyFile};
    }
};

TEST_F(DkimTest, SignedMailsVerifyAndFailOnceABodyByteOrASignedHeaderChanges) {
    struct Row {
        const char* name;
        const char* keyType;
        bool full; // every layout element and List-Unsubscribe; otherwise a plain text with odd blanks
        const char* signedHeaders;
    };
    const Row rows[] = {
        {"RsaFullMail", "RSA", true,
         "From:To:Subject:Date:Message-ID:MIME-Version:Content-Type:List-Unsubscribe:List-Unsubscribe-Post"},
        {"RsaPlainText", "RSA", false,
         "From:Reply-To:To:Cc:Subject:Date:Message-ID:MIME-Version:Content-Type"},
        {"Ed25519FullMail", "ED25519", true,
         "From:To:Subject:Date:Message-ID:MIME-Version:Content-Type:List-Unsubscribe:List-Unsubscribe-Post"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TestKey key = MakeKey(root / (std::string(row.name) + ".pem"), row.keyType);
        std::string why;
        compose::MessageInput input = fullInput();
        input.signer = compose::DkimSigner::load(setup(key.file), why);
        ASSERT_NE(input.signer, nullptr) << why;
        // A subject long enough to be folded, in encoded words.
        input.charsetRow = 0; // Shift_JIS
        input.subject =
            "お知らせ：新製品のご案内と価格改定について（重要なお知らせ）ご確認をお願いいたします。";
        if (row.full) {
            input.listUnsubscribe = {"stop@example.com", "REMOVE", "https://example.com/u"};
        } else {
            input.htmlTemplateName.clear();
            input.attachments.clear();
            input.recipientLine = "a@example.com b@example.com";
            input.addrSetType = 1;
            input.replyTo = "help@example.com";
            input.plainBody = "Two  blanks,\ta tab and a blank at the end \n.a dot first\n\n\n\n";
        }
        const std::string mail = compose(input);
        ASSERT_TRUE(mail.starts_with("DKIM-Signature: v=1; a=" + std::string(input.signer->algorithm())));
        std::smatch headers;
        const std::string signature = mail.substr(0, mail.find("\r\nDate:"));
        ASSERT_TRUE(std::regex_search(signature, headers, std::regex("h=([^;]*);")));
        EXPECT_EQ(std::regex_replace(headers[1].str(), std::regex("\\s"), ""), row.signedHeaders);
        for (size_t start = 0; start < signature.size();) {
            const size_t end = std::min(signature.find("\r\n", start), signature.size());
            EXPECT_LE(end - start, 78u) << signature;
            start = end + 2;
        }
        std::string otherSubject = mail;
        otherSubject.insert(otherSubject.find("\r\nSubject: ") + 11, "Re: ");
        EXPECT_EQ(Verify({mail, WithBodyByteChanged(mail), otherSubject}, key.record, root),
                  (std::vector<std::string>{"pass", "fail", "fail"}));
    }
}

TEST_F(DkimTest, UnusableKeysAreRefusedWithAReasonThatNamesOnlyTheFile) {
    struct Row {
        const char* name;
        compose::DkimSigner::Setup setup;
        const char* reason;
    };
    const auto file = [this](const char* name) { return root / name; };
    MakeKey(file("good.pem"), "ED25519");
    MakeKey(file("encrypted.pem"), "RSA", 2048, "secret");
    MakeKey(file("short.pem"), "RSA", 512);
    MakeKey(file("ec.pem"), "EC");
    write(file("not-a-key.pem"), "-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n");
    const Row rows[] = {
        {"MissingFile", setup(file("missing.pem")), "cannot be read: No such file or directory"},
        {"NotAKey", setup(file("not-a-key.pem")), "holds no private key that can be read"},
        {"EncryptedKeyIsNeverAskedFor", setup(file("encrypted.pem")),
         "holds no private key that can be read"},
        {"ShortRsaKey", setup(file("short.pem")), "has 512 bits"},
        {"EllipticCurveKey", setup(file("ec.pem")), "is neither an RSA nor an Ed25519 key"},
        {"NoDomain", {"", Selector, file("good.pem")}, "needs a domain, a selector and a private-key file"},
        {"NoKeyFile", {Domain, Selector, {}}, "needs a domain, a selector and a private-key file"},
        {"SelectorWithABlank", {Domain, "mail 2026", file("good.pem")}, "is not a domain name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string why;
        EXPECT_EQ(compose::DkimSigner::load(row.setup, why), nullptr);
        EXPECT_NE(why.find(row.reason), std::string::npos) << why;
        EXPECT_EQ(why.find("BEGIN"), std::string::npos) << why;
    }
    std::string why;
    EXPECT_NE(compose::DkimSigner::load(setup(file("good.pem")), why), nullptr) << why;
}

TEST(DkimCanonicalTest, RelaxedFormsAreThoseOfTheStandardsExample) {
    // The example of RFC 6376, section 3.4.5.
    const std::string message = "A: X\r\nB : Y\t\r\n\tZ  \r\n\r\n C \r\nD \t E\r\n\r\n\r\n";
    const std::vector<compose::HeaderField> fields = compose::SplitHeaderFields(message);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(compose::RelaxedHeader(fields[0].field) + compose::RelaxedHeader(fields[1].field),
              "a:X\r\nb:Y Z\r\n");
    EXPECT_EQ(fields[1].name, "B");
    struct Row {
        const char* name;
        std::string body, relaxed;
    };
    const Row rows[] = {
        {"StandardsExample", std::string(compose::MessageBody(message)), " C\r\nD E\r\n"},
        {"EmptyBody", "", ""},
        {"OnlyEmptyLines", "\r\n\r\n \t\r\n", ""},
        {"LastLineWithoutLineEnd", "a\r\n\r\nb", "a\r\n\r\nb\r\n"},
    };
    for (const Row& row : rows) {
        std::string out;
        compose::AppendRelaxedBody(row.body, out);
        EXPECT_EQ(out, row.relaxed) << row.name;
    }
}

TEST_F(DkimTest, OwnVerifierPassesWhatTheIndependentOnePassesAndSaysWhyItFails) {
    for (const char* type : {"RSA", "ED25519"}) {
        SCOPED_TRACE(type);
        const TestKey key = MakeKey(root / (std::string(type) + ".pem"), type);
        const TestKey other = MakeKey(root / (std::string(type) + "-other.pem"), type);
        const TestKey otherType =
            MakeKey(root / (std::string(type) + "-type.pem"), type[0] == 'R' ? "ED25519" : "RSA");
        std::string why;
        compose::MessageInput input = fullInput();
        input.signer = compose::DkimSigner::load(setup(key.file), why);
        ASSERT_NE(input.signer, nullptr) << why;
        input.listUnsubscribe = {"stop@example.com", "REMOVE", "https://example.com/u"};
        const std::string mail = compose(input);
        std::string otherSubject = mail;
        otherSubject.insert(otherSubject.find("\r\nSubject: ") + 11, "Re: ");
        ASSERT_EQ(Verify({mail}, key.record, root), std::vector<std::string>{"pass"});
        EXPECT_EQ(input.signer->publicKeyRecord(), key.record);

        struct Row {
            const char* name;
            std::string message;
            std::string record;
            const char* why; // empty: verified
        };
        const Row rows[] = {
            {"AsSigned", mail, key.record, ""},
            {"BodyByteChanged", WithBodyByteChanged(mail), key.record, "body hash (bh=) does not match"},
            {"SignedHeaderChanged", otherSubject, key.record, "does not verify with the public key"},
            {"AnotherKeysRecord", mail, other.record, "does not verify with the public key"},
            {"RecordOfTheOtherKeyType", mail, otherType.record, "does not fit the signature's algorithm"},
            {"RevokedRecord", mail, "v=DKIM1; p=", "holds no public key"},
            {"Unsigned", mail.substr(mail.find("\r\nDate:") + 2), key.record, "no DKIM-Signature header"},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const compose::DkimVerdict verdict = compose::VerifyDkimSignature(row.message, row.record);
            EXPECT_EQ(verdict.verified, *row.why == 0) << verdict.why;
            EXPECT_NE(verdict.why.find(row.why), std::string::npos) << verdict.why;
        }
    }
}

TEST_F(DkimTest, KeyCheckSignsASampleAndVerifiesItWithThePublicHalfOrSaysWhatIsWrong) {
    const auto file = [this](const char* name) { return root / name; };
    const TestKey rsa = MakeKey(file("rsa.pem"), "RSA");
    const TestKey ed25519 = MakeKey(file("ed25519.pem"), "ED25519");
    // The public half alone, as PEM: a key file, but not a private one.
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    const std::string der = rsa.record.substr(rsa.record.find("p=") + 2);
    for (size_t at = 0; at < der.size(); at += 64)
        pem += der.substr(at, 64) + "\n";
    write(file("public.pem"), pem + "-----END PUBLIC KEY-----\n");
    write(file("text.pem"), "not a key at all\n");
    const std::time_t now = 1767225600; // 2026-01-01
    struct Row {
        const char* name;
        std::filesystem::path keyFile;
        const char* message;
        std::string record; // expected when the check passes
    };
    const Row rows[] = {
        {"Rsa", rsa.file, "The key works: a sample mail signed with it (rsa-sha256) verifies", rsa.record},
        {"Ed25519", ed25519.file, "The key works: a sample mail signed with it (ed25519-sha256) verifies",
         ed25519.record},
        {"UnreadableFile", file("missing.pem"), "missing.pem cannot be read: No such file or directory", ""},
        {"PublicKeyOnly", file("public.pem"), "holds no private key that can be read", ""},
        {"NotAKey", file("text.pem"), "holds no private key that can be read", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const compose::DkimKeyCheckResult result = compose::CheckDkimKey(setup(row.keyFile), now);
        EXPECT_EQ(result.ok, !row.record.empty()) << result.message;
        EXPECT_NE(result.message.find(row.message), std::string::npos) << result.message;
        EXPECT_EQ(result.record, row.record);
        if (result.ok) {
            EXPECT_EQ(result.recordName, "mail2026._domainkey.example.com");
            EXPECT_NE(result.message.find(row.record), std::string::npos) << "the record to publish is shown";
        }
    }

    // The sample as the check signs it passes the independent verifier with the record the check shows.
    std::string why;
    const auto signer = compose::DkimSigner::load(setup(rsa.file), why);
    ASSERT_NE(signer, nullptr) << why;
    const std::string sample = compose::DkimSampleMessage(Domain, now);
    EXPECT_NE(sample.find("Date: Thu, 01 Jan 2026 00:00:00 +0000\r\n"), std::string::npos) << sample;
    EXPECT_EQ(Verify({signer->signatureHeader(sample, now) + sample}, signer->publicKeyRecord(), root),
              std::vector<std::string>{"pass"});

    // A signature that the record's key did not make.
    const compose::DkimKeyCheckResult mismatch =
        compose::CheckDkimSignature(*signer, Domain, ed25519.record, "x", now);
    EXPECT_FALSE(mismatch.ok);
    EXPECT_NE(mismatch.message.find("does not verify"), std::string::npos) << mismatch.message;
    const TestKey otherRsa = MakeKey(file("rsa-other.pem"), "RSA");
    const compose::DkimKeyCheckResult otherKey =
        compose::CheckDkimSignature(*signer, Domain, otherRsa.record, "x", now);
    EXPECT_FALSE(otherKey.ok);
    EXPECT_NE(otherKey.message.find("A sample mail signed with this key does not verify: The signature does "
                                    "not verify with the public key"),
              std::string::npos)
        << otherKey.message;
}

class DkimSendTest : public corvane::test::SendRunFixture {};

TEST_F(DkimSendTest, ARunSignsWhatReachesTheServerAndAnUnusableKeyStopsItBeforeTheFirstMail) {
    corvane::test::SmtpTestServer server({});
    ASSERT_GT(server.port(), 0) << server.errors();
    addRecipients({"a@example.com", "b@example.com"});
    const TestKey key = MakeKey(root / "dkim.pem", "RSA");
    transmit::SendRequest r = request(server.port());
    r.plainBody = "Dear [[Name]],\r\n.a line that starts with a dot travels stuffed\r\n.\r\n";
    r.dkim = {Domain, Selector, key.file};
    EXPECT_EQ(send(r), transmit::RunResult::Complete);
    const auto mails = server.events("mail");
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(Verify({mails[0].data, mails[1].data}, key.record, root),
              (std::vector<std::string>{"pass", "pass"}));

    r.dkim.keyFile = root / "gone.pem";
    EXPECT_EQ(send(r), transmit::RunResult::SomeFailed);
    EXPECT_EQ(server.events("mail").size(), 2u) << "nothing more was sent";
    EXPECT_EQ(server.events("connect").size(), 1u) << "not even connected";
    ASSERT_EQ(observer.runErrors.size(), 1u);
    EXPECT_NE(observer.runErrors[0].find("gone.pem cannot be read"), std::string::npos)
        << observer.runErrors[0];
    EXPECT_NE(logText().find("gone.pem cannot be read"), std::string::npos);
}
