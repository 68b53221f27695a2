#pragma once
// Field captions: the MAIL_FIELDS rows, the in-memory caption table and the "Edit Field Names" changes.

#include "db/Record.h"

#include <array>
#include <string>
#include <vector>

namespace corvane::db {

class DbObserver;
class DbSession;

/// The captions of one database: positions 1 to 24 in memory, stored in MAIL_FIELDS. Engine failures
/// raise DbError. Owned by TDbData; `observer` (may be null) hears of every reload.
class CaptionStore {
public:
    CaptionStore(DbSession& session, DbObserver* observer);
    void setObserver(DbObserver* observer) { m_observer = observer; }

    /// Reads MAIL_FIELDS (in a transaction of its own); empty captions get the string table's defaults.
    void load();
    /// Writes the caption table into MAIL_FIELDS in the main transaction.
    void save();
    /// Stores one caption in the main transaction.
    void setFieldCaption(const std::string& columnName, const std::string& caption);
    /// Stores every changed caption and commits at once in a transaction of its own (other unsaved work
    /// stays unsaved), then reloads. True when something changed.
    bool edit(const std::array<std::string, CaptionCount>& edited);

    /// The caption table, position 1 to 24 at index 0 to 23.
    [[nodiscard]] const std::array<std::string, CaptionCount>& captions() const { return m_captions; }
    void setCaption(int position, std::string caption) { m_captions.at(position - 1) = std::move(caption); }
    /// Entries "COLUMN=Caption" in ORDER_F order.
    [[nodiscard]] const std::vector<std::string>& fieldCaptions() const { return m_fieldCaptions; }

private:
    DbSession& m_session;
    DbObserver* m_observer;
    std::array<std::string, CaptionCount> m_captions;
    std::vector<std::string> m_fieldCaptions;
};

} // namespace corvane::db
