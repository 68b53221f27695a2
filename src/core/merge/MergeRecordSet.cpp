/*
 * Keeps each record's 20 fields back to back in a shared set of byte blocks, with an Entry holding
 * the block, the offset and the running end of each field; send results sit in a parallel byte
 * vector with the same index. Add sums the field sizes, takes one contiguous run from Allocate and
 * copies the fields into it. Field rebuilds a view from the previous and its own end. Each Block
 * owns its bytes through a pointer, so growing m_blocks does not move the text that earlier views
 * point at.
 */
#include "merge/MergeRecordSet.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace corvane::merge {

namespace {

// 1 MiB per block; a record larger than that gets a block of exactly its own size.
constexpr std::size_t BlockSize = std::size_t{1} << 20;

} // namespace

void MergeRecordSet::Clear() {
    m_entries.clear();
    // Capacity is released as well, because MemoryBytes counts capacity, not size.
    m_entries.shrink_to_fit();
    m_results.clear();
    m_results.shrink_to_fit();
    m_blocks.clear();
}

void MergeRecordSet::Reserve(std::size_t records) {
    m_entries.reserve(records);
    m_results.reserve(records);
}

char* MergeRecordSet::Allocate(std::size_t bytes, std::uint32_t& block, std::uint32_t& offset) {
    // A record never spans blocks: when the last block has too little room, a new block starts and
    // the rest of the old one stays unused.
    if (m_blocks.empty() || m_blocks.back().size - m_blocks.back().used < bytes) {
        // The block index must fit the 32-bit field of Entry.
        if (m_blocks.size() >= UINT32_MAX)
            throw std::length_error("merge record set too large");
        Block fresh;
        fresh.size = std::max(BlockSize, bytes);
        fresh.data = std::make_unique_for_overwrite<char[]>(fresh.size);
        m_blocks.push_back(std::move(fresh));
    }
    Block& last = m_blocks.back();
    block = static_cast<std::uint32_t>(m_blocks.size() - 1);
    offset = static_cast<std::uint32_t>(last.used);
    char* at = last.data.get() + last.used;
    last.used += bytes;
    return at;
}

void MergeRecordSet::Add(int id, int result, const FieldViews& fields) {
    std::size_t total = 0;
    for (std::string_view f : fields)
        total += f.size();
    // Field ends are 32-bit offsets from the record's start, so the whole record must fit in that
    // range.
    if (total > UINT32_MAX)
        throw std::length_error("merge record too large");
    Entry entry{};
    entry.id = id;
    // A record whose fields are all empty takes no block space; block, offset and every end stay
    // 0.
    char* at = total == 0 ? nullptr : Allocate(total, entry.block, entry.offset);
    std::uint32_t end = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].empty())
            std::memcpy(at + end, fields[i].data(), fields[i].size());
        end += static_cast<std::uint32_t>(fields[i].size());
        // Ends are cumulative: fields "ab", "", "xyz" give ends 2, 2, 5, so field 2 reads from 2
        // to 2 and is empty.
        entry.ends[i] = end;
    }
    m_entries.push_back(entry);
    // Out-of-range results are clamped rather than wrapped: -3 is stored as 0, 300 as 255.
    m_results.push_back(static_cast<std::uint8_t>(std::clamp(result, 0, 255)));
}

void MergeRecordSet::Add(int id, int result, const FieldTexts& fields) {
    FieldViews views;
    for (std::size_t i = 0; i < fields.size(); ++i)
        views[i] = fields[i];
    Add(id, result, views);
}

int MergeRecordSet::Id(std::size_t index) const {
    return index < m_entries.size() ? m_entries[index].id : -1;
}

int MergeRecordSet::Result(std::size_t index) const {
    return index < m_results.size() ? m_results[index] : 0;
}

std::string_view MergeRecordSet::Field(std::size_t index, int position) const {
    if (index >= m_entries.size() || position < 1 || position > RecordFieldCount)
        return {};
    const Entry& entry = m_entries[index];
    const auto i = static_cast<std::size_t>(position - 1);
    const std::uint32_t begin = i == 0 ? 0 : entry.ends[i - 1];
    const std::uint32_t end = entry.ends[i];
    // Checked before touching m_blocks, which matters for an all-empty record that has no block at
    // all.
    if (end == begin)
        return {};
    return {m_blocks[entry.block].data.get() + entry.offset + begin, end - begin};
}

std::size_t MergeRecordSet::MemoryBytes() const {
    std::size_t bytes =
        m_entries.capacity() * sizeof(Entry) + m_results.capacity() + m_blocks.capacity() * sizeof(Block);
    for (const Block& b : m_blocks)
        bytes += b.size;
    return bytes;
}

} // namespace corvane::merge
