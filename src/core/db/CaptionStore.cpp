/*
 * Keeps the field captions of one database in memory and in MAIL_FIELDS. The constructor fills
 * every position from the string table. load replaces them with stored captions in a transaction
 * of its own and tells the observer. save rewrites order and caption for each loaded entry.
 * setFieldCaption and edit write single captions; edit commits at once and reloads.
 */
#include "db/CaptionStore.h"

#include "app/StringTable.h"
#include "db/DbAccess.h"
#include "db/DbObserver.h"
#include "db/DbSession.h"

#include <cstdlib>
#include <strings.h>

namespace corvane::db {

namespace {

constexpr int DefaultCaptionText = 2000; ///< string table: the default caption of position p is 2000 + p

template <typename Work>
void setFieldCaptionIn(Work& work, const std::string& columnName, const std::string& caption) {
    // When no row for the column was updated, the column's row is written anew.
    if (work.execute("UPDATE MAIL_FIELDS SET CAPTION = ? WHERE FIELD = ?", {caption, columnName}) == 0) {
        work.execute("delete from MAIL_FIELDS where FIELD=?", {columnName});
        work.execute("INSERT INTO MAIL_FIELDS (FIELD,CAPTION) VALUES (?,?)", {columnName, caption});
    }
}

// The caption position of a MAIL_FIELDS column name: ADDRESS 1, NAME 2, FIELDn n; 0 for others.
int positionOf(const std::string& field) {
    if (strcasecmp(field.c_str(), "ADDRESS") == 0)
        return 1;
    if (strcasecmp(field.c_str(), "NAME") == 0)
        return 2;
    // The number after "FIELD" is read with atoi, so "FIELD7" gives 7 and a name with no number
    // gives 0, which load ignores.
    if (strncasecmp(field.c_str(), "FIELD", 5) == 0)
        return std::atoi(field.c_str() + 5);
    return 0;
}

} // namespace

CaptionStore::CaptionStore(DbSession& session, DbObserver* observer)
    : m_session(session), m_observer(observer) {
    for (int p = 1; p <= CaptionCount; ++p)
        m_captions[static_cast<size_t>(p - 1)] = app::LoadResString(DefaultCaptionText + p);
}

void CaptionStore::load() {
    DbAccess access = m_session.access();
    if (!access.ready())
        return;
    m_fieldCaptions.clear();
    DbWork work = access.beginWork();
    {
        DbStatement st = work.prepare("select FIELD, CAPTION from MAIL_FIELDS order by ORDER_F");
        st.open();
        // At most CaptionCount rows are read; any further rows are left out of both tables.
        for (int row = 0; row < CaptionCount && st.next(); ++row) {
            const std::string field = st.row().getString(1);
            std::string caption = st.row().getString(2);
            if (caption.empty())
                caption = app::LoadResString(DefaultCaptionText + 1 + row);
            const int position = positionOf(field);
            if (position >= 1 && position <= CaptionCount)
                m_captions[static_cast<size_t>(position - 1)] = caption;
            m_fieldCaptions.push_back(field + "=" + caption);
        }
    }
    work.commit();
    if (m_observer)
        m_observer->captionsChanged();
}

void CaptionStore::save() {
    DbAccess access = m_session.access();
    DbStatement st = access.prepare("update MAIL_FIELDS set ORDER_F = ?, CAPTION = ? where FIELD = ? ");
    for (size_t i = 0; i < m_fieldCaptions.size(); ++i) {
        const std::string& entry = m_fieldCaptions[i];
        st.bind(1, static_cast<std::int64_t>(i) + 1);
        // Entry i gets the caption at index i, so the caption table is paired with the ORDER_F
        // order that load read.
        st.bind(2, i < m_captions.size() ? m_captions[i] : std::string());
        st.bind(3, entry.substr(0, entry.find('=')));
        st.execute();
    }
    access.markModified();
}

void CaptionStore::setFieldCaption(const std::string& columnName, const std::string& caption) {
    DbAccess access = m_session.access();
    setFieldCaptionIn(access, columnName, caption);
    access.markModified();
}

bool CaptionStore::edit(const std::array<std::string, CaptionCount>& edited) {
    DbAccess access = m_session.access();
    bool changed = false;
    DbWork work = access.beginWork();
    for (int p = 1; p <= CaptionCount; ++p) {
        const std::string& text = edited[static_cast<size_t>(p - 1)];
        if (text != m_captions[static_cast<size_t>(p - 1)]) {
            setFieldCaptionIn(work, ColumnName(p), text);
            changed = true;
        }
    }
    access.markModified();
    work.commit();
    // The reload takes the lock again on this thread, which the recursive lock allows. It runs
    // after the commit, so it reads the stored captions.
    load();
    return changed;
}

} // namespace corvane::db
