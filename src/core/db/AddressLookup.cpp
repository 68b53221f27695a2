/*
 * Builds an in-memory address index in two phases. add appends each trimmed address to one text
 * block and records its hash, offset and id. finish sorts the entries by hash. find
 * binary-searches the hash and compares the text to drop other addresses that share it.
 */
#include "db/AddressLookup.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace corvane::db {

namespace {

/// The address as the engine compares it: without the blanks at its end.
std::string_view ComparedPart(std::string_view address) {
    const size_t end = address.find_last_not_of(' ');
    // Blanks only, or nothing, gives an empty key; "a@b  " and "a@b" give the same key.
    return end == std::string_view::npos ? std::string_view() : address.substr(0, end + 1);
}

std::uint64_t HashOf(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

} // namespace

void AddressLookup::add(std::string_view address, int id) {
    const std::string_view key = ComparedPart(address);
    // Keeps every offset and length within the 32 bits of an Entry.
    if (m_text.size() + key.size() > UINT32_MAX)
        throw std::length_error("too many addresses for one lookup");
    m_entries.push_back(
        {HashOf(key), static_cast<std::uint32_t>(m_text.size()), static_cast<std::uint32_t>(key.size()), id});
    m_text += key;
    // An add after finish makes find return nothing until finish runs again.
    m_finished = false;
}

void AddressLookup::finish() {
    // Stable, so the records of one address keep the order they were added in.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.hash < b.hash; });
    m_text.shrink_to_fit();
    m_entries.shrink_to_fit();
    m_finished = true;
}

std::vector<int> AddressLookup::find(std::string_view address) const {
    std::vector<int> ids;
    if (!m_finished)
        return ids;
    const std::string_view key = ComparedPart(address);
    const std::uint64_t hash = HashOf(key);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), hash,
                               [](const Entry& e, std::uint64_t h) { return e.hash < h; });
    for (; it != m_entries.end() && it->hash == hash; ++it) {
        if (std::string_view(m_text).substr(it->offset, it->length) == key)
            ids.push_back(it->id);
    }
    return ids;
}

} // namespace corvane::db
