#pragma once
// The 24 merge positions of a mail and their tags: positions 1 to 20 are the record's fields, 21 the
// date, 22 to 24 the three automatic texts. A tag is "[[" + the position's caption + "]]", exactly.

#include <array>
#include <string>
#include <string_view>

namespace corvane::merge {

constexpr int PositionCount = 24;
constexpr int RecordFieldCount = 20;
constexpr int DatePosition = 21;
constexpr int FirstAutomaticTextPosition = 22;

using Captions = std::array<std::string, PositionCount>;

/// The captions and tags of the 24 positions. A small value: whoever merges keeps its own copy, so
/// later caption edits do not reach a running transmission.
class MergeFieldTable {
public:
    /// The default captions of the string table ("Mail Address", "Name", "field3" ... "Text 3").
    MergeFieldTable();
    /// The captions of positions 1 to 24 in order, as the database object keeps them.
    explicit MergeFieldTable(const Captions& captions);

    /// The captions of positions 1 to 24.
    [[nodiscard]] const Captions& AllCaptions() const { return m_captions; }
    /// The caption of `position` (1 to 24); empty outside that range.
    [[nodiscard]] const std::string& Caption(int position) const;
    /// "[[" + Caption(position) + "]]"; empty outside 1 to 24.
    [[nodiscard]] const std::string& Tag(int position) const;
    /// True when `text` contains the tag of any position (exact, case-sensitive).
    [[nodiscard]] bool HasMergeTag(std::string_view text) const;
    /// The first of positions 1 to 20 whose caption equals `caption` without regard to case; 0 when none.
    [[nodiscard]] int FieldPositionByCaption(std::string_view caption) const;

private:
    Captions m_captions;
    Captions m_tags;
    std::array<std::string, RecordFieldCount> m_lowerFieldCaptions;
};

} // namespace corvane::merge
