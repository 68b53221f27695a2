#pragma once
// The shared strings of an .xlsx workbook, read as their part streams.

#include "db/import/XlsxXmlStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::db {

/// The most memory the shared strings of a workbook may take (their text and 4 bytes for each): room for
/// a million recipients' distinct addresses and names many times over.
constexpr std::size_t MaxSharedStringBytes = std::size_t{128} << 20;
/// The most shared strings a workbook may hold.
constexpr std::size_t MaxSharedStrings = 8'000'000;
/// The most the shared-string part may inflate to: its text with the markup around it.
constexpr std::uint64_t MaxSharedStringPartBytes = std::uint64_t{256} << 20;

/// Reads the shared string table (<sst>) fed in pieces and keeps each string item's text: its plain text
/// or its rich-text runs, "_xHHHH_" escapes decoded, without the phonetic readings that Japanese text may
/// carry. The texts are kept back to back, so a table of millions of short strings stays small. feed()
/// throws ImportError when the strings take more than `limit` bytes, there are more than MaxSharedStrings
/// or one of them holds more than MaxCellTextBytes.
class XlsxSharedStrings : public XlsxXmlStream {
public:
    explicit XlsxSharedStrings(std::size_t limit = MaxSharedStringBytes) : m_limit(limit) {}

    /// The number of strings read.
    [[nodiscard]] std::size_t size() const { return m_ends.size(); }
    /// String `index` (below size()); valid while this object lives.
    [[nodiscard]] std::string_view at(std::size_t index) const;

private:
    void startElement(std::string_view name, std::string_view attributes, bool selfClosing) override;
    void endElement(std::string_view name) override;
    void text(std::string_view raw, bool cdata) override;
    void finishItem();

    std::size_t m_limit;
    std::string m_text;                ///< every finished string, back to back
    std::vector<std::uint32_t> m_ends; ///< where each string ends in m_text
    std::string m_item;                ///< the string item being read
    std::string m_run;                 ///< the text of the <t> element being read, escapes not yet decoded
    int m_depth = 0;                   ///< elements open; the root is at depth 1
    bool m_inTable = false;            ///< inside an <sst> root
    bool m_inItem = false;             ///< inside an <si> of the table
    int m_runDepth = 0;                ///< depth of an open <r> run of the item, else 0
    bool m_inText = false;             ///< inside a <t> whose text belongs to the item
};

} // namespace corvane::db
