#pragma once
// Streaming reader of the cells of an .xlsx worksheet part.

#include <functional>
#include <string>
#include <string_view>

namespace corvane::db {

/// Reads worksheet XML fed in pieces and reports each cell of <sheetData> once its element is complete,
/// so a large sheet never has to be held as a document. Only the few constructs a worksheet uses are
/// understood: elements with attributes, text with the predefined and numeric entities, CDATA; comments,
/// processing instructions and a document type are skipped. Namespace prefixes are ignored.
class XlsxSheetReader {
public:
    /// One cell as written in the sheet.
    struct Cell {
        long row = 0;           ///< 1-based, from the reference or counted on from the previous one
        long column = 0;        ///< 1-based, likewise
        std::string type;       ///< the "t" attribute
        unsigned style = 0;     ///< the "s" attribute
        std::string value;      ///< the text of <v>
        std::string inlineText; ///< the text of <is> without phonetic readings
    };
    using CellSink = std::function<void(const Cell&)>;

    explicit XlsxSheetReader(CellSink sink);

    /// Takes the next piece of the XML text.
    void feed(std::string_view xml);

private:
    enum class Capture { None, Value, Inline };

    void startElement(std::string_view tag, bool selfClosing);
    void endElement(std::string_view name);
    void text(std::string_view raw, bool cdata);

    CellSink m_sink;
    std::string m_buffer; ///< text fed but not yet consumed (an incomplete tag or text)
    Cell m_cell;
    long m_row = 0;
    long m_column = 0;
    bool m_inSheetData = false;
    bool m_inCell = false;
    bool m_inInline = false;
    bool m_inPhonetic = false;
    Capture m_capture = Capture::None;
};

} // namespace corvane::db
