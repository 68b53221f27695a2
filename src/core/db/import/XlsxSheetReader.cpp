#include "db/import/XlsxSheetReader.h"
#include "app/TextHelpers.h"

#include "db/import/ImportTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace corvane::db {

namespace {

constexpr long MaxRow = 1048576;
constexpr long MaxColumn = 16384;
/// More text than this without a tag in between is no worksheet (a cell holds at most 32767 characters).
constexpr std::size_t MaxPending = std::size_t{16} << 20;

std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void AppendCodePoint(std::string& out, unsigned long cp) {
    app::AppendUtf8(out, cp == 0 || cp > 0x10FFFF ? char32_t{0xFFFD} : static_cast<char32_t>(cp));
}

/// Appends XML character data with its line ends normalised and its entities replaced; an entity it does
/// not know stays as written.
void AppendXmlText(std::string& out, std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            continue;
        }
        const std::size_t semi = c == '&' ? raw.find(';', i) : std::string_view::npos;
        if (semi == std::string_view::npos || semi - i > 10) {
            out += c;
            continue;
        }
        const std::string_view name = raw.substr(i + 1, semi - i - 1);
        if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "amp") {
            out += '&';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            unsigned long cp = 0;
            const char* first = name.data() + (hex ? 2 : 1);
            const auto [end, ec] = std::from_chars(first, name.data() + name.size(), cp, hex ? 16 : 10);
            if (ec != std::errc() || end != name.data() + name.size() || first == end) {
                out += c;
                continue;
            }
            AppendCodePoint(out, cp);
        } else {
            out += c;
            continue;
        }
        i = semi;
    }
}

/// The value of attribute `name` (any prefix) in the text of a start tag after its element name.
bool FindAttribute(std::string_view attributes, std::string_view name, std::string& value) {
    std::size_t i = 0;
    while (i < attributes.size()) {
        while (i < attributes.size() &&
               (std::isspace(static_cast<unsigned char>(attributes[i])) || attributes[i] == '/'))
            ++i;
        const std::size_t nameStart = i;
        while (i < attributes.size() && attributes[i] != '=' &&
               !std::isspace(static_cast<unsigned char>(attributes[i])))
            ++i;
        const std::string_view attrName = attributes.substr(nameStart, i - nameStart);
        while (i < attributes.size() && attributes[i] != '"' && attributes[i] != '\'')
            ++i;
        if (i >= attributes.size())
            return false;
        const char quote = attributes[i];
        const std::size_t close = attributes.find(quote, i + 1);
        if (close == std::string_view::npos)
            return false;
        if (LocalName(attrName) == name) {
            value.clear();
            AppendXmlText(value, attributes.substr(i + 1, close - i - 1));
            return true;
        }
        i = close + 1;
    }
    return false;
}

/// Parses a cell reference such as "AB12" into 1-based row and column; false when it is not one.
bool ParseCellRef(std::string_view ref, long& row, long& column) {
    std::size_t i = 0;
    long col = 0;
    while (i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])) && col <= MaxColumn) {
        col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
        ++i;
    }
    long r = 0;
    const auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
    if (i == 0 || ec != std::errc() || end != ref.data() + ref.size() || col > MaxColumn || r < 1 ||
        r > MaxRow)
        return false;
    row = r;
    column = col;
    return true;
}

} // namespace

XlsxSheetReader::XlsxSheetReader(CellSink sink) : m_sink(std::move(sink)) {}

void XlsxSheetReader::feed(std::string_view xml) {
    m_buffer.append(xml);
    const std::string_view b = m_buffer;
    std::size_t pos = 0;
    while (pos < b.size()) {
        if (b[pos] != '<') {
            const std::size_t lt = b.find('<', pos);
            if (lt == std::string_view::npos)
                break; // the text may continue in the next piece
            text(b.substr(pos, lt - pos), false);
            pos = lt;
            continue;
        }
        const std::string_view rest = b.substr(pos);
        std::size_t end = std::string_view::npos;
        if (rest.substr(0, 4) == "<!--") {
            end = rest.find("-->");
            end = end == std::string_view::npos ? end : end + 3;
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            end = rest.find("]]>");
            if (end != std::string_view::npos) {
                text(rest.substr(9, end - 9), true);
                end += 3;
            }
        } else if (rest.substr(0, 2) == "<?") {
            end = rest.find("?>");
            end = end == std::string_view::npos ? end : end + 2;
        } else if ((rest.size() < 9 && std::string_view("<![CDATA[").substr(0, rest.size()) == rest) ||
                   (rest.size() < 4 && std::string_view("<!--").substr(0, rest.size()) == rest)) {
            break; // too little to tell what it is
        } else {
            // A tag, or a document type: up to the ">" outside quotes (and, for a document type, brackets).
            char quote = 0;
            int brackets = 0;
            for (std::size_t i = 1; i < rest.size(); ++i) {
                const char c = rest[i];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    end = i + 1;
                    break;
                }
            }
            if (end != std::string_view::npos) {
                const std::string_view tag = rest.substr(1, end - 2);
                if (!tag.empty() && tag[0] == '/')
                    endElement(LocalName(tag.substr(1, tag.find_first_of(" \t\r\n", 1) - 1)));
                else if (!tag.empty() && tag[0] != '!')
                    startElement(tag.back() == '/' ? tag.substr(0, tag.size() - 1) : tag, tag.back() == '/');
            }
        }
        if (end == std::string_view::npos)
            break; // the construct continues in the next piece
        pos += end;
    }
    m_buffer.erase(0, pos);
    if (m_buffer.size() > MaxPending)
        throw ImportError("The spreadsheet file is damaged: a worksheet holds an endless text or tag");
}

void XlsxSheetReader::startElement(std::string_view tag, bool selfClosing) {
    const std::size_t nameEnd = std::min(tag.find_first_of(" \t\r\n"), tag.size());
    const std::string_view name = LocalName(tag.substr(0, nameEnd));
    const std::string_view attributes = tag.substr(nameEnd);
    std::string value;
    if (name == "sheetData") {
        m_inSheetData = !selfClosing;
    } else if (!m_inSheetData) {
        return;
    } else if (name == "row") {
        long number = 0;
        const bool hasRef = FindAttribute(attributes, "r", value);
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        m_row = hasRef && ec == std::errc() && end == value.data() + value.size() && number >= 1 ? number
                                                                                                 : m_row + 1;
        m_column = 0;
    } else if (name == "c") {
        m_cell = Cell{};
        m_cell.row = m_row;
        m_cell.column = m_column + 1;
        if (FindAttribute(attributes, "r", value))
            ParseCellRef(value, m_cell.row, m_cell.column);
        m_column = m_cell.column;
        FindAttribute(attributes, "t", m_cell.type);
        if (FindAttribute(attributes, "s", value))
            std::from_chars(value.data(), value.data() + value.size(), m_cell.style);
        m_inCell = true;
        if (selfClosing)
            endElement("c");
    } else if (!m_inCell || selfClosing) {
        return;
    } else if (name == "v" && !m_inInline) {
        m_capture = Capture::Value;
    } else if (name == "is") {
        m_inInline = true;
    } else if (name == "rPh") {
        m_inPhonetic = true;
    } else if (name == "t" && m_inInline && !m_inPhonetic) {
        m_capture = Capture::Inline;
    }
}

void XlsxSheetReader::endElement(std::string_view name) {
    if (name == "sheetData") {
        m_inSheetData = false;
    } else if (name == "v" || name == "t") {
        m_capture = Capture::None;
    } else if (name == "rPh") {
        m_inPhonetic = false;
    } else if (name == "is") {
        m_inInline = false;
    } else if (name == "c" && m_inCell) {
        m_inCell = false;
        m_inInline = false;
        m_inPhonetic = false;
        m_capture = Capture::None;
        if (m_cell.row >= 1 && m_cell.row <= MaxRow && m_cell.column >= 1 && m_cell.column <= MaxColumn)
            m_sink(m_cell);
    }
}

void XlsxSheetReader::text(std::string_view raw, bool cdata) {
    std::string* target = m_capture == Capture::Value    ? &m_cell.value
                          : m_capture == Capture::Inline ? &m_cell.inlineText
                                                         : nullptr;
    if (!target)
        return;
    if (cdata)
        target->append(raw);
    else
        AppendXmlText(*target, raw);
}

} // namespace corvane::db
