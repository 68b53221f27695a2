/*
 * Collects a workbook's shared-string table from the XML events the base stream raises.
 * startElement and endElement track element depth to pick out each <si> item under the <sst> root
 * and the <t> texts either directly in it or in its <r> runs. text() gathers each <t> into m_run,
 * and its close decodes the run into m_item. When the item closes, finishItem appends it to one
 * long string and records its end offset, which at() uses to slice it back out. Limits on item
 * size, item count and total memory are checked as text arrives and as each item finishes,
 * throwing ImportError.
 */
#include "db/import/XlsxSharedStrings.h"

#include "db/import/CellText.h"
#include "db/import/ImportTable.h"

namespace corvane::db {

namespace {

/// Where the string items stand: children of the <sst> root.
constexpr int ItemDepth = 2;

} // namespace

std::string_view XlsxSharedStrings::at(std::size_t index) const {
    // Each entry of m_ends is the end offset of one string, so a string starts where the previous
    // one ends. With m_ends {3, 3, 8}, index 1 is the empty slice [3, 3) and index 2 is [3, 8);
    // index must be below size().
    const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_text).substr(begin, m_ends[index] - begin);
}

void XlsxSharedStrings::startElement(std::string_view name, std::string_view, bool selfClosing) {
    // Only an element with an end tag still to come raises m_depth. A self-closing one is judged
    // at the depth it would have but leaves the count as it was.
    const int depth = m_depth + 1;
    if (!selfClosing)
        m_depth = depth;
    if (depth == 1) {
        // Only a root named sst that is not self-closing opens a table; any other root means
        // nothing is kept.
        m_inTable = name == "sst" && !selfClosing;
    } else if (m_inTable && depth == ItemDepth && name == "si") {
        m_item.clear();
        // A self-closing <si/> still records an empty string, so the indices that cells use stay
        // in step with the table.
        m_inItem = !selfClosing;
        if (selfClosing)
            finishItem();
    } else if (m_inItem && !selfClosing) {
        if (name == "r" && depth == ItemDepth + 1) {
            m_runDepth = depth;
        } else if (name == "t" && (depth == ItemDepth + 1 || (m_runDepth != 0 && depth == m_runDepth + 1))) {
            m_inText = true;
            m_run.clear();
        }
    }
}

void XlsxSharedStrings::endElement(std::string_view name) {
    if (m_inText && name == "t") {
        m_inText = false;
        // Decoding the whole joined run lets an escape split between text pieces still be found.
        AppendUnescaped(m_item, m_run);
        if (m_item.size() > MaxCellTextBytes)
            throw ImportError(
                "The spreadsheet file is damaged: a shared string holds more text than a cell can");
    } else if (m_runDepth != 0 && m_depth == m_runDepth && name == "r") {
        m_runDepth = 0;
    } else if (m_inItem && m_depth == ItemDepth && name == "si") {
        m_inItem = false;
        finishItem();
    }
    // A stray end tag cannot drive the depth below zero.
    if (m_depth > 0)
        --m_depth;
}

void XlsxSharedStrings::text(std::string_view raw, bool cdata) {
    if (!m_inText)
        return;
    AppendText(m_run, raw, cdata);
    if (m_run.size() > MaxCellTextBytes)
        throw ImportError("The spreadsheet file is damaged: a shared string holds more text than a cell can");
}

void XlsxSharedStrings::finishItem() {
    if (m_ends.size() >= MaxSharedStrings)
        throw ImportError("The spreadsheet file is too large to import: it holds more than " +
                          std::to_string(MaxSharedStrings) + " shared strings");
    // The estimate counts the text kept so far, the new item, and four bytes for each end offset
    // including the new one. The message gives the limit in MiB, 128 for the default.
    if (m_text.size() + m_item.size() + sizeof(std::uint32_t) * (m_ends.size() + 1) > m_limit)
        throw ImportError("The spreadsheet file is too large to import: its shared strings take more than " +
                          std::to_string(m_limit >> 20) + " MiB");
    m_text += m_item;
    m_ends.push_back(static_cast<std::uint32_t>(m_text.size()));
    m_item.clear();
}

} // namespace corvane::db
