#include "db/import/XlsWorkbook.h"

#include "db/import/BiffRecords.h"
#include "db/import/CellText.h"
#include "db/import/CompoundFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <freexl.h>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvane::db {

namespace {

/// The largest workbook stream read; the file format itself allows no stream much larger.
constexpr std::size_t MaxWorkbookStream = std::size_t{1} << 30;

std::string ErrorText(int code) {
    switch (code) {
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
    case FREEXL_BIFF_INVALID_BOF:
        return "it holds no Excel workbook";
    case FREEXL_CRAFTED_FILE:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
    case FREEXL_BIFF_INVALID_SST:
        return "the file is damaged";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "not enough memory";
    default:
        return "FreeXL error " + std::to_string(code);
    }
}

/// The workbook stream of an .xls file: "Workbook", or "Book" in files of the older format.
struct WorkbookStream {
    std::string name;
    std::string bytes;
};

WorkbookStream ReadWorkbookStream(const std::filesystem::path& file) {
    CompoundFile container(file);
    if (!container.valid())
        throw ImportError("Couldn't read the spreadsheet file: " + file.string() + " (the file is damaged)");
    for (const char* name : {"Workbook", "Book"}) {
        std::optional<std::string> bytes = container.readStream(name, MaxWorkbookStream + 1);
        if (!bytes)
            continue;
        if (bytes->size() > MaxWorkbookStream)
            throw ImportError("The worksheet is too large to import: " + file.string());
        return {name, std::move(*bytes)};
    }
    throw ImportError("Couldn't read the spreadsheet file: " + file.string() +
                      " (it holds no Excel workbook)");
}

/// A private temporary file (mode 0600) holding given bytes; removed when the object goes.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string_view bytes) {
        std::error_code ec;
        m_path = (std::filesystem::temp_directory_path(ec) / "corvane-xls-XXXXXX").string();
        const int fd = ec ? -1 : ::mkstemp(m_path.data());
        if (fd < 0)
            throw ImportError(std::string("Couldn't make a temporary file: ") +
                              (ec ? ec.message() : std::strerror(errno)));
        int error = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n > 0) {
                at += static_cast<std::size_t>(n);
            } else if (n == 0 || errno != EINTR) {
                error = n < 0 ? errno : EIO;
                break;
            }
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error != 0) {
            ::unlink(m_path.c_str());
            throw ImportError(std::string("Couldn't write a temporary file: ") + std::strerror(error));
        }
    }
    ~TemporaryFile() { ::unlink(m_path.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

XlsWorkbook::XlsWorkbook(const std::filesystem::path& file) : m_file(file.string()) {
    // FreeXL reads the container itself and trusts what it claims (the length of a directory entry's name,
    // for one). So it is given a copy that holds only the workbook stream, in a container written here;
    // the file itself is read by our own reader, which checks every sector chain and length. The copy
    // shows every number as a plain number (see WithGeneralNumberFormats).
    WorkbookStream stream = ReadWorkbookStream(file);
    m_stream = std::move(stream.bytes);
    m_formats = ReadNumberFormats(m_stream);
    const TemporaryFile copy(CompoundFile::SingleStreamFile(stream.name, WithGeneralNumberFormats(m_stream)));
    const int rc = freexl_open(copy.path().c_str(), &m_handle);
    if (rc != FREEXL_OK) {
        freexl_close(m_handle);
        m_handle = nullptr;
        throw ImportError("Couldn't read the spreadsheet file: " + m_file + " (" + ErrorText(rc) + ")");
    }
    unsigned int password = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED) {
        freexl_close(m_handle);
        m_handle = nullptr;
        throw ImportError("The spreadsheet file is protected by a password: " + m_file);
    }
    unsigned int count = 0;
    freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
    const WorkbookTabs tabs = ReadWorkbookTabs(m_stream);
    // FreeXL lists every tab; chart and macro tabs are no worksheets when the workbook says which they are.
    const bool kindsKnown = tabs.isWorksheet.size() == count;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            break;
        if (kindsKnown && !tabs.isWorksheet[i])
            continue;
        if (i == tabs.selected)
            m_workbook.activeSheet = static_cast<int>(m_workbook.sheetNames.size());
        m_workbook.sheetNames.emplace_back(name ? name : "");
        m_sheetIndex.push_back(static_cast<unsigned short>(i));
        m_sheetOffset.push_back(kindsKnown ? static_cast<std::int64_t>(tabs.offsets[i]) : -1);
    }
}

XlsWorkbook::~XlsWorkbook() {
    if (m_handle)
        freexl_close(m_handle);
}

ImportRows XlsWorkbook::readSheet(const std::string& sheetName) const {
    std::size_t index = 0;
    while (index < m_workbook.sheetNames.size() && m_workbook.sheetNames[index] != sheetName)
        ++index;
    if (index == m_workbook.sheetNames.size())
        throw ImportError("The workbook has no worksheet \"" + sheetName + "\": " + m_file);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(m_handle, m_sheetIndex[index]) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
        throw ImportError("Couldn't read the worksheet \"" + sheetName + "\": " + m_file);

    // The used range ends where the sheet's dimensions say and starts at the first row and column
    // that hold a value.
    auto cellAt = [&](unsigned row, unsigned column, FreeXL_CellValue& value) {
        return freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &value) ==
                   FREEXL_OK &&
               value.type != FREEXL_CELL_NULL;
    };
    unsigned top = rows;
    unsigned left = columns;
    unsigned bottom = 0;
    unsigned right = 0;
    FreeXL_CellValue value;
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < columns; ++c) {
            if (cellAt(r, c, value)) {
                top = std::min(top, r);
                left = std::min(left, c);
                bottom = std::max(bottom, r + 1);
                right = std::max(right, c + 1);
            }
        }
    }
    if (bottom == 0)
        return {};
    bottom = rows;
    right = columns;
    if (static_cast<std::size_t>(bottom - top) * (right - left) > MaxWorksheetCells)
        throw ImportError("The worksheet is too large to import: " + m_file);

    SheetCellKinds kinds;
    if (m_sheetOffset[index] >= 0)
        kinds = ReadSheetCellKinds(m_stream, static_cast<std::uint32_t>(m_sheetOffset[index]), m_formats);
    auto numberText = [&](double number, unsigned r, unsigned c) {
        const auto date = kinds.dates.find({r, c});
        return date == kinds.dates.end() ? NumberCellText(number)
                                         : DateCellText(number, date->second, m_formats.date1904);
    };

    // The text the cells give is counted before anything is copied: one long shared string in many cells
    // would make gigabytes of a small file.
    auto isText = [](unsigned char type) {
        return type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT || type == FREEXL_CELL_DATE ||
               type == FREEXL_CELL_DATETIME || type == FREEXL_CELL_TIME;
    };
    std::size_t textBytes = 0;
    for (unsigned r = top; r < bottom; ++r) {
        for (unsigned c = left; c < right; ++c) {
            if (cellAt(r, c, value) && isText(value.type) && value.value.text_value)
                textBytes += std::strlen(value.value.text_value);
        }
        if (textBytes > MaxWorksheetTextBytes)
            throw ImportError(WorksheetTextTooLarge(m_file));
    }

    ImportRows result(bottom - top, std::vector<std::string>(right - left));
    for (unsigned r = top; r < bottom; ++r) {
        std::vector<std::string>& row = result[r - top];
        for (unsigned c = left; c < right; ++c) {
            if (!cellAt(r, c, value) || kinds.noValue.count({r, c}) != 0)
                continue;
            switch (value.type) {
            case FREEXL_CELL_INT:
                row[c - left] = numberText(value.value.int_value, r, c);
                break;
            case FREEXL_CELL_DOUBLE:
                row[c - left] = numberText(value.value.double_value, r, c);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                row[c - left] = value.value.text_value ? value.value.text_value : "";
                break;
            default:
                break;
            }
        }
    }
    return result;
}

} // namespace corvane::db
