/*
 * Opens an .xlsx package and, at construction, reads the workbook part. From it, it lists the
 * worksheets, finds the active one and notes which parts hold the shared strings and styles.
 * readSheet then reads the shared strings and the styles' cell formats, and streams the chosen
 * sheet twice through XlsxSheetReader: once to find the used range and count shared text, and once
 * to fill a table of exactly that size. fillCell turns each cell's type, value and style into the
 * text the import table keeps.
 */
#include "db/import/XlsxWorkbook.h"

#include "db/import/XlsxSharedStrings.h"
#include "db/import/XlsxSheetReader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <optional>

namespace corvane::db {

namespace {

using P = XlsxPackage;

/// The shared string a cell of type "s" names, when its index is one.
std::optional<std::string_view> SharedString(const XlsxSheetReader::Cell& cell,
                                             const XlsxSharedStrings& strings) {
    const std::string& value = cell.value;
    std::size_t i = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), i);
    // The value must be a whole index below the table's size; anything else, or another cell type,
    // gives no string.
    if (cell.type != "s" || ec != std::errc() || end != value.data() + value.size() || i >= strings.size())
        return std::nullopt;
    return strings.at(i);
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const std::filesystem::path& file) : m_package(file), m_file(file.string()) {
    // The usual place of the workbook part, used when the package's root relationships name no
    // office document.
    std::string workbookPart = "xl/workbook.xml";
    for (const auto& rel : m_package.relationships("")) {
        if (P::TypeIs(rel.type, "officeDocument"))
            workbookPart = rel.target;
    }
    std::string buffer;
    pugi::xml_document doc;
    if (!m_package.loadXml(workbookPart, buffer, doc))
        throw ImportError("The file is not an Excel workbook: " + m_file);
    const pugi::xml_node workbook = P::Child(doc, "workbook");
    const std::string_view date1904 = P::Child(workbook, "workbookPr").attribute("date1904").value();
    // The attribute is an XML boolean, so both "1" and "true" switch to the 1904 date system.
    m_date1904 = date1904 == "1" || date1904 == "true";
    // The active tab counts every <sheet> entry, chart sheets included, while activeSheet indexes
    // only the listed worksheets. With entries Chart1, Data and Notes and activeTab 1, activeSheet
    // becomes 0; if the active tab is no worksheet, activeSheet is not set here.
    const int activeTab =
        P::Child(P::Child(workbook, "bookViews"), "workbookView").attribute("activeTab").as_int(0);

    std::map<std::string, XlsxPackage::Relationship> rels;
    for (auto& rel : m_package.relationships(workbookPart)) {
        if (P::TypeIs(rel.type, "sharedStrings"))
            m_sharedStringsPart = rel.target;
        else if (P::TypeIs(rel.type, "styles"))
            m_stylesPart = rel.target;
        // The relationship is moved into the map only after its type and target were read; a
        // repeated id keeps the last one.
        rels[rel.id] = std::move(rel);
    }
    int tab = 0;
    for (const pugi::xml_node sheet : P::Child(workbook, "sheets").children()) {
        if (!P::Is(sheet, "sheet"))
            continue;
        // Entries whose relationship is missing or is not a worksheet are skipped, but they still
        // advance tab.
        const auto rel = rels.find(P::Attribute(sheet, "id").value());
        if (rel != rels.end() && P::TypeIs(rel->second.type, "worksheet")) {
            if (tab == activeTab)
                m_workbook.activeSheet = static_cast<int>(m_workbook.sheetNames.size());
            m_workbook.sheetNames.emplace_back(sheet.attribute("name").value());
            m_sheetParts.push_back(rel->second.target);
        }
        ++tab;
    }
}

XlsxSharedStrings XlsxWorkbook::readSharedStrings() const {
    XlsxSharedStrings strings;
    // A workbook without a shared-string part gives an empty table. The stream's result is
    // discarded, while an ImportError from feed passes through.
    if (!m_sharedStringsPart.empty())
        (void)m_package.stream(
            m_sharedStringsPart, [&](std::string_view piece) { strings.feed(piece); },
            MaxSharedStringPartBytes);
    return strings;
}

std::vector<DateKind> XlsxWorkbook::readCellFormats() const {
    std::vector<DateKind> kinds;
    std::string buffer;
    pugi::xml_document doc;
    // Without a readable styles part the list stays empty, and fillCell then treats every number
    // as plain.
    if (m_stylesPart.empty() || !m_package.loadXml(m_stylesPart, buffer, doc))
        return kinds;
    const pugi::xml_node styleSheet = P::Child(doc, "styleSheet");
    std::map<int, DateKind> custom;
    for (const pugi::xml_node fmt : P::Child(styleSheet, "numFmts").children()) {
        if (P::Is(fmt, "numFmt"))
            custom[fmt.attribute("numFmtId").as_int(-1)] =
                DateKindOfFormatCode(fmt.attribute("formatCode").value());
    }
    for (const pugi::xml_node xf : P::Child(styleSheet, "cellXfs").children()) {
        if (!P::Is(xf, "xf"))
            continue;
        const int id = xf.attribute("numFmtId").as_int(0);
        const auto it = custom.find(id);
        // kinds holds one entry per <xf>, in order, so a cell's "s" attribute indexes it directly.
        kinds.push_back(it != custom.end() ? it->second : DateKindOfBuiltInFormat(id));
    }
    return kinds;
}

ImportRows XlsxWorkbook::readSheet(const std::string& sheetName) const {
    std::size_t index = 0;
    // With repeated names, the first sheet of that name is taken.
    while (index < m_workbook.sheetNames.size() && m_workbook.sheetNames[index] != sheetName)
        ++index;
    if (index == m_workbook.sheetNames.size())
        throw ImportError("The workbook has no worksheet \"" + sheetName + "\": " + m_file);

    // The shared strings and formats are read anew on each call.
    const XlsxSharedStrings strings = readSharedStrings();
    const std::vector<DateKind> formats = readCellFormats();
    const std::string& part = m_sheetParts[index];
    // The sheet is read twice as it streams from the package, once for the used range and once for the
    // values, so that neither the sheet nor a list of its cells is ever held.
    auto scan = [&](const XlsxSheetReader::CellSink& sink) {
        // A fresh reader on each pass restarts row and column counting, so both passes see the
        // same cells at the same positions.
        XlsxSheetReader reader(sink);
        if (!m_package.stream(part, [&](std::string_view piece) { reader.feed(piece); }))
            throw ImportError("The spreadsheet file is damaged: " + m_file + " (" + part + ")");
    };

    // Builds the exception rather than holding one, for the two passes that throw it.
    auto tooMuchText = [&] { return ImportError(WorksheetTextTooLarge(m_file)); };

    // The used range: from the first to the last row and column that hold a cell. The shared strings
    // the cells use are counted here already, so that a few long ones used in many cells stop the
    // reading before anything is copied.
    long top = std::numeric_limits<long>::max(), left = std::numeric_limits<long>::max(), bottom = 0,
         right = 0;
    std::size_t sharedBytes = 0;
    scan([&](const XlsxSheetReader::Cell& cell) {
        top = std::min(top, cell.row);
        bottom = std::max(bottom, cell.row);
        left = std::min(left, cell.column);
        right = std::max(right, cell.column);
        if (const auto shared = SharedString(cell, strings)) {
            // Each use of a shared string counts: a string of 1 MiB used in 100 cells adds 100
            // MiB, though the table holds it once.
            sharedBytes += shared->size();
            if (sharedBytes > MaxWorksheetTextBytes)
                throw tooMuchText();
        }
    });
    // bottom stays 0 only when no cell was reported, since reported cells have rows from 1.
    if (bottom == 0)
        return {};
    const auto rowCount = static_cast<std::size_t>(bottom - top + 1);
    const auto columnCount = static_cast<std::size_t>(right - left + 1);
    // For example, cells from rows 2 to 11 and columns C to E give 10 × 3 = 30 cells. The count is
    // checked before the table is allocated.
    if (rowCount * columnCount > MaxWorksheetCells)
        throw ImportError("The worksheet is too large to import: " + m_file);

    // Every row is allocated at the full width, so cells missing from the sheet stay empty
    // strings.
    ImportRows rows(rowCount, std::vector<std::string>(columnCount));
    std::size_t textBytes = 0;
    scan([&](const XlsxSheetReader::Cell& cell) {
        std::string& target =
            rows[static_cast<std::size_t>(cell.row - top)][static_cast<std::size_t>(cell.column - left)];
        textBytes -= target.size(); // a cell given twice counts once
        target.clear();
        fillCell(cell, strings, formats, target);
        textBytes += target.size();
        if (textBytes > MaxWorksheetTextBytes)
            throw tooMuchText();
    });
    return rows;
}

void XlsxWorkbook::fillCell(const XlsxSheetReader::Cell& cell, const XlsxSharedStrings& strings,
                            const std::vector<DateKind>& formats, std::string& target) const {
    const std::string& type = cell.type;
    const std::string& value = cell.value;
    if (type == "s") {
        if (const auto shared = SharedString(cell, strings))
            target = *shared;
    } else if (type == "inlineStr") {
        // Inline and formula strings had their entities replaced by the XML reader;
        // AppendUnescaped then decodes their escapes as shared strings do.
        AppendUnescaped(target, cell.inlineText);
    } else if (type == "str") {
        AppendUnescaped(target, value);
    } else if (type == "d") {
        target = value; // an ISO 8601 date and time, written as the other date texts
        // Only the first "T", the one between date and time, becomes a space.
        if (const std::size_t t = target.find('T'); t != std::string::npos)
            target[t] = ' ';
    } else if (type.empty() || type == "n") {
        double number = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // An empty or partly numeric value leaves the cell empty.
        if (value.empty() || ec != std::errc() || end != value.data() + value.size())
            return;
        // A style beyond the formats read, as when there is no styles part, gives a plain number.
        const DateKind kind = cell.style < formats.size() ? formats[cell.style] : DateKind::None;
        target = kind == DateKind::None ? NumberCellText(number) : DateCellText(number, kind, m_date1904);
    } // booleans and errors stay empty
}

} // namespace corvane::db
