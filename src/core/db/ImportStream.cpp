/*
 * Streams a delimited file into the database while it is read, without keeping the whole file in
 * memory. ReadDelimitedFileInPieces hands batches of parsed rows to a RowSink. On the first row
 * the sink picks the column layout, builds the header and begins the ImportWriter; it then cuts
 * and adds each row until the record limit is reached. Afterwards ImportDelimitedFile commits
 * through the writer's Finish and reports which fields had a cell cut. When reading ends early or
 * fails, Finish is never called and the writer's destructor drops its pending insertion.
 */
#include "db/ImportStream.h"

#include "db/import/ImportTable.h"

#include <algorithm>

namespace corvane::db {

namespace {

// Takes the rows the parser has completed and inserts them.
class RowSink {
public:
    // m_room is how many rows may still be added: the record limit minus the existing records,
    // never below 0. With recordLimit 1000 and 990 records it is 10; with 1200 records it is 0, so
    // every row only sets limitReached.
    RowSink(TDbData& data, ImportWriter& writer, const StreamImportOptions& options, StreamImportResult& out)
        : m_data(data), m_writer(writer), m_options(options), m_out(out),
          m_room(std::max<std::int64_t>(0, options.recordLimit - data.CountRecords())) {}

    /// False when the layout was refused (the error is in the result) or the import is to stop.
    bool take(ImportRows& rows) {
        // The stop request is checked once per batch, before any of its rows are added. Returning
        // false skips Finish, so rows added from earlier batches are discarded with the unfinished
        // writer.
        if (m_options.stopRequested && m_options.stopRequested()) {
            m_out.stopped = true;
            return false;
        }
        for (auto& row : rows) {
            // start runs only for the file's first row. When the layout is refused, the error is
            // already in m_out.result.error and false ends the reading.
            if (!m_started && !start(row))
                return false;
            // A header row has already served start for the column names; it is skipped here, is
            // not inserted and does not use up room.
            if (m_skipNameRow) {
                m_skipNameRow = false;
                continue;
            }
            // Rows past the room are passed over instead of ending the read. Reading continues to
            // the end of the file and limitReached is set. With room 10, rows 11 onward are
            // dropped.
            if (m_inserted == m_room) {
                m_out.limitReached = true;
                continue;
            }
            // m_trimmed keeps one flag per field and accumulates over all batches.
            // ImportDelimitedFile turns it into trimmedFields at the end.
            CutRowCells(row, m_layout, m_data.StringSize(), m_trimmed);
            m_writer.Add(row, m_layout);
            ++m_inserted;
        }
        rows.clear();
        return true;
    }
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] const std::array<bool, FieldCount>& trimmed() const { return m_trimmed; }

private:
    bool start(const std::vector<std::string>& first) {
        if (m_options.chooseLayout) {
            auto layout = m_options.chooseLayout(first, m_out.result.error);
            if (!layout)
                return false;
            m_layout = *layout;
        } else {
            // Without chooseLayout, every column of the first row is ticked and passed to
            // LayoutFromTicks.
            std::vector<bool> all(first.size(), true);
            m_layout = LayoutFromTicks(all);
        }
        m_out.header =
            ImportHeader(m_layout, m_options.firstRowIsHeader ? &first : nullptr, m_data.Captions());
        m_skipNameRow = m_options.firstRowIsHeader;
        m_writer.Begin(m_options.autoGroupField);
        m_started = true;
        return true;
    }

    TDbData& m_data;
    ImportWriter& m_writer;
    const StreamImportOptions& m_options;
    StreamImportResult& m_out;
    std::int64_t m_room;
    std::int64_t m_inserted = 0;
    bool m_started = false;
    bool m_skipNameRow = false;
    ImportLayout m_layout{};
    std::array<bool, FieldCount> m_trimmed{};
};

} // namespace

StreamImportResult ImportDelimitedFile(TDbData& data, const std::filesystem::path& file,
                                       const StreamImportOptions& options) {
    // The access is held for the whole import, so every batch is written under the same lock.
    DbAccess lock = data.access();
    StreamImportResult out;
    if (!lock.ready()) {
        out.result.error = "The database is not open.";
        return out;
    }
    ImportWriter writer(data);
    RowSink sink(data, writer, options, out);
    try {
        // A false return means the sink refused the layout or a stop was requested. out already
        // carries the reason, and the writer is left unfinished.
        if (!ReadDelimitedFileInPieces(file, options.delimiter, options.fallbackCodePage,
                                       [&sink](ImportRows& rows) { return sink.take(rows); }))
            return out;
    } catch (const ImportError& e) {
        out.result.error = e.what();
        // Only an ImportError marks readFailed. Other exceptions, such as those raised while
        // adding a row, set only the error text.
        out.readFailed = true;
        return out;
    } catch (const std::exception& e) {
        out.result.error = e.what();
        return out;
    }
    // When the file yields no row at all, start never ran, so there is no layout, header or begun
    // writer to finish.
    if (!sink.started()) {
        out.result.error = file.string() + " holds no rows.";
        out.readFailed = true;
        return out;
    }
    out.result = writer.Finish();
    // The flags become 1-based field numbers in ascending order. Cuts in fields 0 and 4 are
    // reported as 1 and 5.
    for (int f = 0; f < FieldCount; ++f) {
        if (sink.trimmed()[static_cast<size_t>(f)])
            out.trimmedFields.push_back(f + 1);
    }
    return out;
}

} // namespace corvane::db
