/*
 * Reads parts of a read-only libzip archive by name, ignoring case, for the .xlsx reader. stream
 * is the one path to part bytes: it rejects a part whose stated size passes the limit, then counts
 * inflated bytes as it hands 64 KiB pieces to a sink. read gathers a whole part under the lower
 * MaxPartSize, loadXml parses it in place, and relationships uses loadXml to list a part's
 * internal links as resolved part names.
 */
#include "db/import/XlsxPackage.h"

#include "db/import/ImportTable.h"

#include <memory>
#include <zip.h>

namespace corvane::db {

namespace {

/// The largest part read into memory as a whole and parsed as a document (the workbook, its styles and
/// relationships; worksheets and shared strings are streamed). The document takes several times the
/// part's size, and these parts are small in any real workbook.
constexpr zip_uint64_t MaxPartSize = zip_uint64_t{32} << 20;

// Shows the limit in whole MiB by shifting off 20 bits, so MaxPartSize (32 << 20) reads as 32.
std::string tooLarge(const std::string& file, const std::string& part, std::uint64_t limit) {
    return "The spreadsheet file is too large to import: " + file + " (" + part + " expands to more than " +
           std::to_string(limit >> 20) + " MiB)";
}

// Keeps what follows the last colon, so "x:sheet" and "sheet" both give "sheet".
std::string_view LocalName(const char* name) {
    std::string_view n(name);
    const std::size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

} // namespace

// zip_open gives only an error code, so it is wrapped in a zip_error_t just long enough to get its
// message.
XlsxPackage::XlsxPackage(const std::filesystem::path& file) : m_file(file.string()) {
    int error = 0;
    m_zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        std::string message =
            "Couldn't open the spreadsheet file: " + m_file + " (" + zip_error_strerror(&ze) + ")";
        zip_error_fini(&ze);
        throw ImportError(message);
    }
}

XlsxPackage::~XlsxPackage() {
    if (m_zip)
        zip_discard(m_zip);
}

// An empty part gives an empty string; nullopt means only that no part has that name.
std::optional<std::string> XlsxPackage::read(const std::string& partName) const {
    std::string data;
    const bool found = stream(
        partName, [&](std::string_view piece) { data.append(piece); }, MaxPartSize);
    if (!found)
        return std::nullopt;
    return data;
}

bool XlsxPackage::stream(const std::string& partName, const std::function<void(std::string_view)>& sink,
                         std::uint64_t limit) const {
    const zip_int64_t index = zip_name_locate(m_zip, partName.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The stated size is checked so that a part claiming too much fails before inflating; when
    // stat fails or gives no size, only the running count below guards.
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) && stat.size > limit)
        throw ImportError(tooLarge(m_file, partName, limit));
    zip_file_t* zf = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!zf)
        throw ImportError("The spreadsheet file is damaged: " + m_file);
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> owner(zf, zip_fclose);
    std::string buffer(std::size_t{1} << 16, '\0');
    std::uint64_t total = 0; // the package's stated size may lie
    for (;;) {
        const zip_int64_t got = zip_fread(zf, buffer.data(), buffer.size());
        if (got < 0)
            throw ImportError("The spreadsheet file is damaged: " + m_file);
        if (got == 0)
            break;
        total += static_cast<std::uint64_t>(got);
        // Checked before the sink sees the piece, so the sink never gets more than limit bytes in
        // all, though earlier pieces may already have been delivered.
        if (total > limit)
            throw ImportError(tooLarge(m_file, partName, limit));
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    return true;
}

bool XlsxPackage::loadXml(const std::string& partName, std::string& buffer, pugi::xml_document& doc) const {
    std::optional<std::string> data = read(partName);
    if (!data)
        return false;
    // The document keeps pointers into buffer, so buffer must outlive doc and stay unchanged while
    // doc is used.
    buffer = std::move(*data);
    // Whitespace-only text is kept where it is the whole content (a cell holding a blank).
    const pugi::xml_parse_result result = doc.load_buffer_inplace(
        buffer.data(), buffer.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result)
        throw ImportError("The spreadsheet file is damaged: " + m_file + " (" + partName + ")");
    return true;
}

std::vector<XlsxPackage::Relationship> XlsxPackage::relationships(const std::string& partName) const {
    std::string relsPart;
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", "workbook.xml" gives
    // "_rels/workbook.xml.rels", and "" gives the package's "_rels/.rels".
    const std::size_t slash = partName.rfind('/');
    if (partName.empty())
        relsPart = "_rels/.rels";
    else if (slash == std::string::npos)
        relsPart = "_rels/" + partName + ".rels";
    else
        relsPart = partName.substr(0, slash + 1) + "_rels/" + partName.substr(slash + 1) + ".rels";

    std::vector<Relationship> result;
    std::string buffer;
    pugi::xml_document doc;
    // A part without a relationships part simply has none, so this is no error.
    if (!loadXml(relsPart, buffer, doc))
        return result;
    for (const pugi::xml_node rel : Child(doc, "Relationships").children()) {
        if (!Is(rel, "Relationship") || std::string_view(rel.attribute("TargetMode").value()) == "External")
            continue;
        result.push_back({rel.attribute("Id").value(), rel.attribute("Type").value(),
                          Resolve(partName, rel.attribute("Target").value())});
    }
    return result;
}

// Rebuilds the joined path segment by segment: "." and empty segments vanish, and ".." drops the
// previous one but never climbs above the root. Source "xl/workbook.xml" with target
// "../docProps/app.xml" gives "docProps/app.xml"; target "/xl/styles.xml" gives "xl/styles.xml".
std::string XlsxPackage::Resolve(const std::string& sourcePart, const std::string& target) {
    std::string path;
    if (!target.empty() && target[0] == '/') {
        path = target;
    } else {
        const std::size_t slash = sourcePart.rfind('/');
        path = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + target;
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& segment : segments)
        result += (result.empty() ? "" : "/") + segment;
    return result;
}

bool XlsxPackage::Is(const pugi::xml_node& node, std::string_view localName) {
    return node.type() == pugi::node_element && LocalName(node.name()) == localName;
}

pugi::xml_node XlsxPackage::Child(const pugi::xml_node& node, std::string_view localName) {
    for (const pugi::xml_node child : node.children()) {
        if (Is(child, localName))
            return child;
    }
    return {};
}

pugi::xml_attribute XlsxPackage::Attribute(const pugi::xml_node& node, std::string_view localName) {
    for (const pugi::xml_attribute attr : node.attributes()) {
        if (LocalName(attr.name()) == localName)
            return attr;
    }
    return {};
}

// Only the text after the last slash counts, so the same kind matches under either namespace; a
// type without a slash never matches.
bool XlsxPackage::TypeIs(const std::string& type, std::string_view kind) {
    const std::size_t slash = type.rfind('/');
    return slash != std::string::npos && std::string_view(type).substr(slash + 1) == kind;
}

} // namespace corvane::db
