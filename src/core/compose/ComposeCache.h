#pragma once
// What one run of composing keeps from mail to mail: the files it attaches, the HTML page, the folders it
// lists, the converted template pieces, the shared file parts and the sender's header lines.

#include "compose/FileContentCache.h"
#include "compose/FileStamp.h"
#include "compose/FolderIndex.h"
#include "compose/GObjectPtr.h"
#include "compose/TextPieceMemo.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace corvane::compose {

/// The cache of one transmission (or preview). The caller creates one per run and hands it to every
/// BuildMessage and ComposedMessage::serialize of that run; two runs with caches of their own share
/// nothing. Everything kept is checked against the file or folder it came from at every use, so a file
/// changed during the run is read again. Thread-safe: mails of one run may be built and written on
/// several threads at once.
class ComposeCache {
public:
    /// `budgetBytes` and `largestCached` bound the encoded files kept (see FileContentCache).
    explicit ComposeCache(std::size_t budgetBytes = std::size_t{256} << 20,
                          std::size_t largestCached = std::size_t{32} << 20);
    ComposeCache(const ComposeCache&) = delete;
    ComposeCache& operator=(const ComposeCache&) = delete;

    /// The encoded contents of attachments and pictures.
    [[nodiscard]] FileContentCache& files() { return m_files; }
    /// The listings of the folders that attachment entries and allocated attachments are looked up in.
    [[nodiscard]] FolderIndex& folders() { return m_folders; }
    /// The converted pieces of the long texts of the mails.
    [[nodiscard]] TextPieceMemo& pieces() { return m_pieces; }

    /// How many times a file was read and encoded (not served from the cache).
    [[nodiscard]] std::size_t encodeCount() const { return m_files.encodeCount(); }

    /// The bytes of the HTML page at `path` (never null; empty when it cannot be read). A bulk mail reads
    /// the same page for every record: the last few pages are kept and used again while their file's
    /// stamp is the same.
    [[nodiscard]] std::shared_ptr<const std::string> document(const std::string& path);

    /// A file part as NewFilePart makes it, shared by every message of the run that attaches the same file
    /// in the same way: a bulk mail attaches the same pictures and files to every record, and building
    /// their parts anew for each mail costs more than the rest of its tree. A shared part is filled and
    /// written only while sharedPartsMutex() is held.
    [[nodiscard]] GObjectPtr<GMimePart> sharedFilePart(std::string_view path, bool inlinePart,
                                                       std::string_view contentId);

    /// Held while a message built with this cache gives its shared parts their content and writes them.
    [[nodiscard]] std::mutex& sharedPartsMutex() { return m_writing; }

    /// Who sends the mails: the From and Reply-To lines depend on nothing else.
    struct Sender {
        int charsetRow = 0;
        std::string name, address, replyTo;
        [[nodiscard]] bool operator==(const Sender&) const = default;
    };

    /// The From and Reply-To lines kept for `sender`, if they are the ones kept last.
    [[nodiscard]] std::optional<std::string> senderLines(const Sender& sender) const;
    /// Keeps `lines` as the From and Reply-To lines of `sender`.
    void keepSenderLines(Sender sender, std::string lines);

private:
    struct KeptDocument {
        FileStamp stamp;
        std::shared_ptr<const std::string> bytes;
    };
    using PartKey = std::tuple<std::string, bool, std::string>;

    FileContentCache m_files;
    FolderIndex m_folders;
    TextPieceMemo m_pieces;

    std::mutex m_documentsMutex;
    std::map<std::string, KeptDocument, std::less<>> m_documents;

    std::mutex m_partsMutex; ///< guards the table; m_writing guards the parts' contents
    std::map<PartKey, GObjectPtr<GMimePart>, std::less<>> m_parts;
    std::mutex m_writing;

    mutable std::mutex m_senderMutex;
    std::optional<Sender> m_sender;
    std::string m_senderLines;
};

} // namespace corvane::compose
