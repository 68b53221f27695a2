#pragma once
// The last step of an import: rows become new records, committed at once in a transaction of their own,
// with the automatic grouping and the field captions taken from the header.

#include "db/ImportMapping.h"
#include "db/TDbData.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace corvane::db {

/// What an import did.
struct ImportResult {
    std::size_t inserted = 0; ///< records added and committed (0 when the insertion failed)
    int firstId = 0;          ///< id of the first new record; the others count up from it
    std::size_t grouped = 0;  ///< memberships added by the automatic grouping
    std::string error;        ///< the engine's message when something failed

    [[nodiscard]] bool ok() const { return error.empty(); }
};

/// Inserts imported rows into one database: ids count up from the largest id, send result 0, selected.
/// The rows go in through one prepared statement in a short transaction of the writer's own, committed at
/// the end, so the records are durable in the working file without DbCommit; either every row is added
/// or none. With automatic grouping (`autoGroupField` 1 to 20, 0 = off) each new record whose text in
/// that field names an existing group is then added to it in the main transaction. Holds a reference to
/// `data`, which must outlive it; an import left unfinished is rolled back.
class ImportWriter {
public:
    explicit ImportWriter(TDbData& data);
    ~ImportWriter();
    ImportWriter(const ImportWriter&) = delete;
    ImportWriter& operator=(const ImportWriter&) = delete;

    /// The whole insertion of a prepared import. `progress` is called with the rows written so far.
    /// Never throws for engine errors: see ImportResult::error.
    ImportResult ImportRows(const PreparedImport& prepared, int autoGroupField,
                            const std::function<void(std::size_t)>& progress = {});

    // The same in steps, for rows that arrive while a file is still being read.
    /// Starts the transaction. Raises DbError (NotOpen when no database is open).
    void Begin(int autoGroupField);
    /// Inserts one row whose cells `layout` picks. Raises DbError (the import is then rolled back).
    void Add(const std::vector<std::string>& row, const ImportLayout& layout);
    /// Commits, then applies the automatic grouping. Never throws for engine errors.
    ImportResult Finish();

    /// "Open database after importing": every field caption that differs from the header text above that
    /// field becomes that text (cut to StringSize characters), committed at once in a transaction of its
    /// own; the captions are then reloaded. Returns true when a caption changed. Raises DbError.
    bool ApplyHeaderCaptions(const std::array<std::string, FieldCount>& header);
    bool ApplyHeaderCaptions(const PreparedImport& prepared) { return ApplyHeaderCaptions(prepared.header); }

private:
    struct Pending;
    TDbData& m_data;
    std::unique_ptr<Pending> m_pending;
};

} // namespace corvane::db
