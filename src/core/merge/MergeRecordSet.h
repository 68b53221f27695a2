#pragma once
// The recipient records of one transmission, held in memory for the whole run.

#include "merge/MergeFieldTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::merge {

/// Count, ids, send results as loaded and the 20 field texts (UTF-8) of each record, addressed by the
/// record's index 0 to Count() - 1. Field texts live back to back in large blocks with per-record end
/// offsets, so a million records cost little more than their text. Filled by the loader before a run and
/// read-only while the send thread merges; views returned by Field stay valid until Clear().
class MergeRecordSet {
public:
    using FieldViews = std::array<std::string_view, RecordFieldCount>;
    using FieldTexts = std::array<std::string, RecordFieldCount>;

    MergeRecordSet() = default;
    MergeRecordSet(MergeRecordSet&&) noexcept = default;
    MergeRecordSet& operator=(MergeRecordSet&&) noexcept = default;
    MergeRecordSet(const MergeRecordSet&) = delete;
    MergeRecordSet& operator=(const MergeRecordSet&) = delete;

    /// Forgets every record (count 0).
    void Clear();
    /// Makes room for `records` records without regrowing the index.
    void Reserve(std::size_t records);
    /// Appends a record with fields 1 to 20 in order. `result` is the send-result column (0 to 255).
    void Add(int id, int result, const FieldViews& fields);
    void Add(int id, int result, const FieldTexts& fields);

    [[nodiscard]] std::size_t Count() const { return m_entries.size(); }
    [[nodiscard]] bool Empty() const { return m_entries.empty(); }
    /// The record's ID; -1 outside 0..Count()-1.
    [[nodiscard]] int Id(std::size_t index) const;
    /// The send result as loaded; 0 outside 0..Count()-1.
    [[nodiscard]] int Result(std::size_t index) const;
    /// The text of field `position` (1 to 20) of the record; empty outside those ranges.
    [[nodiscard]] std::string_view Field(std::size_t index, int position) const;
    /// Bytes held by the set (text blocks and index), for measurements.
    [[nodiscard]] std::size_t MemoryBytes() const;

private:
    struct Entry {
        std::uint32_t block;                              ///< which text block holds the record's fields
        std::uint32_t offset;                             ///< where its first field starts in that block
        std::array<std::uint32_t, RecordFieldCount> ends; ///< end of each field, relative to offset
        std::int32_t id;
    };
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::size_t used = 0;
    };
    char* Allocate(std::size_t bytes, std::uint32_t& block, std::uint32_t& offset);

    std::vector<Entry> m_entries;
    std::vector<std::uint8_t> m_results;
    std::vector<Block> m_blocks;
};

} // namespace corvane::merge
