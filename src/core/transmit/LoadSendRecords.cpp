#include "transmit/LoadSendRecords.h"

#include "db/Record.h"
#include "db/TDbData.h"
#include "db/fb/FbError.h"
#include "db/fb/Statement.h"

namespace corvane::transmit {

std::size_t LoadSendRecords(db::TDbData& data, SelectionMode mode, const std::string& groupName,
                            const std::string& text, merge::MergeRecordSet& records) {
    records.Clear();
    std::lock_guard lock(data.mutex());
    if (!data.Ready())
        return 0;
    try {
        std::string condition;
        switch (mode) {
        case SelectionMode::All:
            break;
        case SelectionMode::Selected:
            condition = "WHERE SENDING=1";
            break;
        case SelectionMode::Unsent:
            // "Not yet sent" means not delivered: a failed mail (2) is sent again with the unsent (0).
            condition = "WHERE SENDED<>1";
            break;
        case SelectionMode::Group:
            condition = "WHERE ID in(select (IDMAIL) from GROUP_MAIL where IDGROUP=" +
                        std::to_string(data.GroupIdByName(groupName)) + ")";
            break;
        case SelectionMode::Contains:
            // The text goes in as a parameter: a quote in it can neither break nor change the query.
            condition = "WHERE ADDRESS LIKE ?";
            break;
        }
        condition += condition.empty() ? "where " : " and ";
        condition += "(ID not in (select IDMail from GROUP_MAIL where IDGroup = " +
                     std::to_string(db::UnsubscribeGroupId) +
                     " OR IDGroup = " + std::to_string(db::BouncedGroupId) + ")) ";
        auto bind = [&](db::fb::Statement& st) {
            if (mode == SelectionMode::Contains)
                st.setString(1, "%" + text + "%");
        };
        {
            db::fb::Statement count(data.database(), data.mainTransaction(),
                                    "select COUNT(ADDRESS) from MAILS " + condition + ";");
            bind(count);
            count.executeQuery();
            if (count.fetch())
                records.Reserve(static_cast<std::size_t>(count.getInt(1)));
        }
        db::fb::Statement rows(data.database(), data.mainTransaction(),
                               "select * from MAILS " + condition + ";");
        bind(rows);
        rows.executeQuery();
        const int idColumn = rows.columnIndex("ID");
        const int sentColumn = rows.columnIndex("SENDED");
        int fieldColumns[db::FieldCount];
        for (int f = 1; f <= db::FieldCount; ++f)
            fieldColumns[f - 1] = rows.columnIndex(db::ColumnName(f));
        merge::MergeRecordSet::FieldTexts fields;
        while (rows.fetch()) {
            for (int f = 0; f < db::FieldCount; ++f)
                fields[static_cast<std::size_t>(f)] = rows.getString(fieldColumns[f]);
            records.Add(static_cast<int>(rows.getInt(idColumn)), static_cast<int>(rows.getInt(sentColumn)),
                        fields);
        }
    } catch (const db::fb::FbError&) {
        // Fewer records, as far as the reading came.
    }
    return records.Count();
}

} // namespace corvane::transmit
