/*
 * Builds, once at construction, the captions, tags and lower-cased field captions of the 24 merge
 * positions, so later lookups only index or compare prepared strings. Out-of-range positions get a
 * reference to one shared empty string, so callers can hold the returned reference whatever the
 * position.
 */
#include "merge/MergeFieldTable.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "merge/TextCase.h"

namespace corvane::merge {

namespace {

// Position p reads string FieldCaptionBase + p, so array index 0 holds the caption of position 1.
Captions DefaultCaptions() {
    Captions captions;
    for (int p = 1; p <= PositionCount; ++p)
        captions[static_cast<size_t>(p - 1)] = app::LoadResString(app::text::FieldCaptionBase + p);
    return captions;
}

// A function-local static gives a reference that stays valid after the call, unlike a temporary.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

} // namespace

MergeFieldTable::MergeFieldTable() : MergeFieldTable(DefaultCaptions()) {}

MergeFieldTable::MergeFieldTable(const Captions& captions) : m_captions(captions) {
    for (size_t i = 0; i < m_captions.size(); ++i)
        m_tags[i] = "[[" + m_captions[i] + "]]";
    // Only the 20 record-field captions are folded, so FieldPositionByCaption can never answer the
    // date or an automatic-text position.
    for (size_t i = 0; i < m_lowerFieldCaptions.size(); ++i)
        m_lowerFieldCaptions[i] = LowerUtf8(m_captions[i]);
}

const std::string& MergeFieldTable::Caption(int position) const {
    if (position < 1 || position > PositionCount)
        return EmptyText();
    return m_captions[static_cast<size_t>(position - 1)];
}

const std::string& MergeFieldTable::Tag(int position) const {
    if (position < 1 || position > PositionCount)
        return EmptyText();
    return m_tags[static_cast<size_t>(position - 1)];
}

bool MergeFieldTable::HasMergeTag(std::string_view text) const {
    for (const std::string& tag : m_tags) {
        if (text.find(tag) != std::string_view::npos)
            return true;
    }
    return false;
}

// The query is folded once and compared with the prepared captions; when two captions are equal,
// the lower position wins: "City" at positions 3 and 7 gives 3.
int MergeFieldTable::FieldPositionByCaption(std::string_view caption) const {
    const std::string lower = LowerUtf8(caption);
    for (size_t i = 0; i < m_lowerFieldCaptions.size(); ++i) {
        if (m_lowerFieldCaptions[i] == lower)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

} // namespace corvane::merge
