#pragma once
// Streaming reader of the cells of an .xlsx worksheet part.

#include "db/import/XlsxXmlStream.h"

#include <functional>
#include <string>
#include <string_view>

namespace corvane::db {

/// Reads worksheet XML fed in pieces (see XlsxXmlStream) and reports each cell of <sheetData> once its
/// element is complete, so a large sheet never has to be held as a document. feed() throws ImportError
/// when a cell's text grows past MaxCellTextBytes.
class XlsxSheetReader : public XlsxXmlStream {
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

private:
    enum class Capture { None, Value, Inline };

    void startElement(std::string_view name, std::string_view attributes, bool selfClosing) override;
    void endElement(std::string_view name) override;
    void text(std::string_view raw, bool cdata) override;

    CellSink m_sink;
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
