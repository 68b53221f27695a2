#pragma once
// One mail as BuildMessage made it: the header lines, the MIME tree and the files it attaches, which are
// read only when the message is written.

#include "compose/ComposeCache.h"
#include "compose/DkimSigner.h"
#include "compose/GObjectPtr.h"

#include <memory>
#include <string>
#include <vector>

namespace corvane::compose {

/// A mail ready to be written for SMTP. Owns its MIME tree; not copyable. One thread at a time.
class ComposedMessage {
public:
    ComposedMessage();
    ~ComposedMessage();
    ComposedMessage(ComposedMessage&&) noexcept;
    ComposedMessage& operator=(ComposedMessage&&) noexcept;
    ComposedMessage(const ComposedMessage&) = delete;
    ComposedMessage& operator=(const ComposedMessage&) = delete;

    /// The envelope sender (the From address) and recipients (To, Cc and Bcc addresses in that order).
    [[nodiscard]] const std::string& envelopeFrom() const { return m_envelopeFrom; }
    [[nodiscard]] const std::vector<std::string>& envelopeRecipients() const { return m_envelopeRecipients; }

    /// The recipient text written to the log: "Recipient (To:)a@b / (Cc:)c@d".
    [[nodiscard]] const std::string& recipientLog() const { return m_recipientLog; }

    /// The root of the MIME tree (owned by the message).
    [[nodiscard]] GMimeObject* root() const { return m_root.get(); }

    /// Reads the attached files now (through `cache`, the cache of the run that built the message) and
    /// writes the whole message: a Date header with the local time of this moment, the other headers, the
    /// MIME tree; lines end with CR LF. An allocated attachment whose file does not exist is left out when
    /// sendEvenIfNotFound is set. Throws ComposeError for a file that is missing (otherwise), unreadable or
    /// too large; the message stays usable and can be written again. With a signer, the message written
    /// begins with its DKIM-Signature (ComposeError SigningFailed when it cannot be made). Throws
    /// std::logic_error when the message holds shared file parts and `cache` is not the one that built it.
    [[nodiscard]] std::string serialize(ComposeCache& cache);

    /// The same into `out` (replacing its text, reusing its memory).
    void serialize(ComposeCache& cache, std::string& out);

    // Used by BuildMessage.
    void setEnvelope(std::string from, std::vector<std::string> recipients);
    void setRecipientLog(std::string log) { m_recipientLog = std::move(log); }
    /// The header lines after Date, each ended by CR LF.
    void setHeaders(std::string lines) { m_headers = std::move(lines); }
    void setRoot(GObjectPtr<GMimeObject> root) { m_root = std::move(root); }
    /// Registers a part of the tree whose content is the file `path`. An allocated part must be the last
    /// child of `parent` when it is added, after the other allocated ones. The other parts are shared
    /// between the mails of `builtWith` (ComposeCache::sharedFilePart) and filled and written under its
    /// sharedPartsMutex.
    void addFilePart(GMimePart* part, std::string path, bool allocated, GMimeMultipart* parent,
                     const ComposeCache& builtWith);
    void setSendEvenIfNotFound(bool on) { m_sendEvenIfNotFound = on; }
    /// Signs the message each time it is written; null: not signed.
    void setSigner(std::shared_ptr<const DkimSigner> signer) { m_signer = std::move(signer); }

private:
    struct FilePart {
        GObjectPtr<GMimePart> part;
        std::string path;
        bool allocated = false;
        GObjectPtr<GMimeMultipart> parent;
    };

    void attachContents(FileContentCache& cache);
    void detachContents();

    std::string m_envelopeFrom;
    std::vector<std::string> m_envelopeRecipients;
    std::string m_recipientLog;
    std::string m_headers;
    GObjectPtr<GMimeObject> m_root;
    std::vector<FilePart> m_files;
    std::vector<std::shared_ptr<const EncodedFile>> m_pinned;
    bool m_sendEvenIfNotFound = false;
    std::shared_ptr<const DkimSigner> m_signer;
    const ComposeCache* m_builtWith = nullptr; ///< the cache whose parts the tree shares
};

} // namespace corvane::compose
