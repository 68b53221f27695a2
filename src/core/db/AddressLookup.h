#pragma once
// The record ids of every address of a recipient database in memory, for the mailbox checks: each
// returned mail names a few addresses, and one lookup here replaces one scan of the MAILS table.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::db {

/// Addresses (column ADDRESS) to the ids of the records holding them. Answers exactly as the engine's
/// `ADDRESS = ?` does on the text columns: bytes compared as they are, letter case counts, and blanks at
/// the end of either side do not (text comparison pads the shorter side with blanks). Records without an
/// address are in no entry. A snapshot: later changes of the database are not seen. Owns its copies.
class AddressLookup {
public:
    /// Adds record `id` under `address`.
    void add(std::string_view address, int id);
    /// The records holding `address`, in the order added; empty when there are none.
    [[nodiscard]] const std::vector<int>& find(std::string_view address) const;
    [[nodiscard]] bool contains(std::string_view address) const { return !find(address).empty(); }
    /// Number of different addresses.
    [[nodiscard]] std::size_t size() const { return m_ids.size(); }

private:
    std::unordered_map<std::string, std::vector<int>> m_ids;
};

} // namespace corvane::db
