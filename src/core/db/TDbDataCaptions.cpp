// Field captions: MAIL_FIELDS rows, the in-memory caption table and the "Edit Field Names" changes.
#include "db/TDbData.h"

#include "app/StringTable.h"
#include "db/fb/Statement.h"

#include <strings.h>

namespace corvane::db {

// Rebuilds m_fieldCaptions from MAIL_FIELDS in ORDER_F order and then tells the observer. It reads
// at most CaptionCount rows in a short transaction of its own, and it checks only attached(), not
// Ready(). m_captions is not cleared first, so a slot that no row maps to keeps its earlier text.
void TDbData::LoadFieldCaptions() {
    std::lock_guard lock(m_mutex);
    if (!m_db.attached())
        return;
    m_fieldCaptions.clear();
    fb::Transaction tx = fb::Transaction::start(m_db);
    {
        fb::Statement st(m_db, tx, "select * from  MAIL_FIELDS order by ORDER_F");
        st.executeQuery();
        int fieldColumn = st.columnIndex("FIELD");
        int captionColumn = st.columnIndex("Caption");
        for (int row = 0; row < CaptionCount && st.fetch(); ++row) {
            std::string field = st.getString(fieldColumn);
            std::string caption = st.getString(captionColumn);
            // The fallback text is chosen by row position, not by field: the third row read gets
            // resource 2001 + 2, whatever its FIELD is.
            if (caption.empty())
                caption = app::LoadResString(2001 + row);
            int position = 0;
            // ADDRESS takes slot 1, NAME slot 2 and FIELDn slot n. For example, "FIELD7" gives
            // atoi("7") = 7 and fills m_captions[6]. A name that maps outside 1..CaptionCount
            // reaches only m_fieldCaptions.
            if (strcasecmp(field.c_str(), "ADDRESS") == 0)
                position = 1;
            else if (strcasecmp(field.c_str(), "NAME") == 0)
                position = 2;
            else if (strncasecmp(field.c_str(), "FIELD", 5) == 0)
                position = std::atoi(field.c_str() + 5);
            if (position >= 1 && position <= CaptionCount)
                m_captions[static_cast<size_t>(position - 1)] = caption;
            // Entries read "FIELD=Caption". SaveFieldCaptions and SetOrderColumn cut them at the
            // first '=' to get the column name back.
            m_fieldCaptions.push_back(field + "=" + caption);
        }
    }
    tx.commit();
    if (m_observer)
        m_observer->captionsChanged();
}

// Writes back in m_tx without committing. Each entry's list position i becomes ORDER_F i + 1, and
// its caption is taken from m_captions[i] by that same position, not by the field's slot.
void TDbData::SaveFieldCaptions() {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    fb::Statement st(m_db, m_tx, "update MAIL_FIELDS set ORDER_F = ?, CAPTION = ? where FIELD = ? ");
    for (size_t i = 0; i < m_fieldCaptions.size(); ++i) {
        const std::string& entry = m_fieldCaptions[i];
        st.setInt(1, static_cast<int>(i) + 1);
        st.setString(2, i < m_captions.size() ? m_captions[i] : std::string());
        st.setString(3, entry.substr(0, entry.find('=')));
        st.execute();
    }
    m_modified = true;
}

namespace {

// Sets the caption on a column's row. When the update touches no row, the row is recreated with
// only FIELD and CAPTION, so ORDER_F is not given for it.
void setFieldCaptionIn(fb::Database& db, fb::Transaction& tx, const std::string& columnName,
                       const std::string& caption) {
    fb::Statement update(db, tx, "UPDATE MAIL_FIELDS SET CAPTION = ? WHERE FIELD = ?");
    update.setString(1, caption);
    update.setString(2, columnName);
    if (update.execute() == 0) {
        fb::Statement remove(db, tx, "delete from MAIL_FIELDS where FIELD=?");
        remove.setString(1, columnName);
        remove.execute();
        fb::Statement insert(db, tx, "INSERT INTO MAIL_FIELDS (FIELD,CAPTION) VALUES (?,?)");
        insert.setString(1, columnName);
        insert.setString(2, caption);
        insert.execute();
    }
}

} // namespace

// Works in the main transaction and leaves m_captions and m_fieldCaptions unchanged.
void TDbData::SetFieldCaption(const std::string& columnName, const std::string& caption) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return;
    setFieldCaptionIn(m_db, m_tx, columnName, caption);
    m_modified = true;
}

// Writes only the captions that differ from m_captions, with slot p going to column ColumnName(p),
// and returns whether any did. m_modified is set even when nothing changed.
bool TDbData::EditCaptions(const std::array<std::string, CaptionCount>& edited) {
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return false;
    bool changed = false;
    // The caption edits are committed at once in a transaction of their own; other unsaved work of the
    // main transaction stays unsaved.
    fb::Transaction tx = fb::Transaction::start(m_db);
    for (int p = 1; p <= CaptionCount; ++p) {
        const std::string& text = edited[static_cast<size_t>(p - 1)];
        if (text != m_captions[static_cast<size_t>(p - 1)]) {
            setFieldCaptionIn(m_db, tx, ColumnName(p), text);
            m_captions[static_cast<size_t>(p - 1)] = text;
            changed = true;
        }
    }
    m_modified = true;
    tx.commit();
    // Rereads the rows so m_fieldCaptions includes any row just inserted, and notifies the
    // observer.
    LoadFieldCaptions();
    return changed;
}

} // namespace corvane::db
