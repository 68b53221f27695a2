#pragma once
// The records list of "Find Duplicate Data": the id and the 20 fields of each listed record.

#include "db/Record.h"

#include <QAbstractTableModel>

#include <array>
#include <string>
#include <vector>

namespace corvane::ui {

/// A read-only table over records held by the model: column 0 the id, columns 1 to 20 the fields under
/// their captions.
class DuplicateListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DuplicateListModel(const std::array<std::string, db::CaptionCount>& captions,
                                QObject* parent = nullptr);

    /// Shows `records` instead of the rows shown so far.
    void setRecords(std::vector<db::Record> records);
    /// The record id of `row`, -1 outside the list.
    [[nodiscard]] int idAt(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<QString> m_headers;
    std::vector<db::Record> m_records;
};

} // namespace corvane::ui
