#pragma once
// The record ids of every address of a recipient database in memory, for the mailbox checks: each
// returned mail names a few addresses, and one lookup here replaces one scan of the MAILS table.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

/// Addresses (column ADDRESS) to the ids of the records holding them. Answers exactly as the engine's
/// `ADDRESS = ?` does on the text columns: bytes compared as they are, letter case counts, and blanks at
/// the end of either side do not (text comparison pads the shorter side with blanks). Records without an
/// address are in no entry. A snapshot: later changes of the database are not seen.
///
/// Kept compact for large databases: the addresses in one block of text and a table of their hashes in
/// order, so that a lookup is a binary search over hashes and one comparison of text. Filled with add,
/// then finish; find may be called from several threads after that.
class AddressLookup {
public:
    /// Adds record `id` under `address`. Only before finish.
    void add(std::string_view address, int id);
    /// Orders what was added for find; call once after the last add.
    void finish();
    /// The records holding `address`, in the order added; empty when there are none (or before finish).
    [[nodiscard]] std::vector<int> find(std::string_view address) const;
    [[nodiscard]] bool contains(std::string_view address) const { return !find(address).empty(); }
    /// Number of records added.
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::uint64_t hash;
        std::uint32_t offset; ///< of the address in m_text
        std::uint32_t length;
        int id;
    };
    std::string m_text;
    std::vector<Entry> m_entries;
    bool m_finished = false;
};

} // namespace corvane::db
