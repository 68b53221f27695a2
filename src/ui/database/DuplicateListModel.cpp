/*
 * Presents a list of records as a read-only Qt table. setRecords swaps the whole vector inside a
 * model reset. data puts the id in column 0 and field f in column f+1, under headers fixed at
 * construction.
 */
#include "database/DuplicateListModel.h"

#include "common/UiText.h"

namespace corvane::ui {

DuplicateListModel::DuplicateListModel(const std::array<std::string, db::CaptionCount>& captions,
                                       QObject* parent)
    : QAbstractTableModel(parent) {
    // The id header comes first and then one caption per field, so header i describes column i of
    // data().
    m_headers.push_back(tr("ID"));
    for (int f = 0; f < db::FieldCount; ++f)
        m_headers.push_back(ToQ(captions[static_cast<size_t>(f)]));
}

void DuplicateListModel::setRecords(std::vector<db::Record> records) {
    // The reset brackets the swap, so attached views drop their old indexes before the vector
    // changes.
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

int DuplicateListModel::idAt(int row) const {
    if (row < 0 || row >= rowCount())
        return -1;
    return m_records[static_cast<size_t>(row)].id;
}

int DuplicateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int DuplicateListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant DuplicateListModel::data(const QModelIndex& index, int role) const {
    // Only display text is given; any other role, or a row past the end, gives an empty variant.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount())
        return {};
    const db::Record& record = m_records[static_cast<size_t>(index.row())];
    if (index.column() == 0)
        return record.id;
    return ToQ(record.fields[static_cast<size_t>(index.column() - 1)]);
}

QVariant DuplicateListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_headers.size()))
        return {};
    return m_headers[static_cast<size_t>(section)];
}

} // namespace corvane::ui
