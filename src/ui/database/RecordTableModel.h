#pragma once
// The database editor's records list: a table model over the database's record view.

#include <QAbstractTableModel>

#include <vector>

namespace corvane::db {
class TDbData;
}

namespace corvane::ui {

/// 22 columns (send result, selected flag, fields 1 to 20) over TDbData::View(), which the database
/// owns. Rows are read only when the list asks for them (a page at a time by the view), so a view of a
/// million records costs its id list and the pages on screen. Call reload() after every Refresh of the
/// view, rowsChanged() after its rows changed in place. Records can be dragged (their ids, MimeType).
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// The drag's data: the record ids as text, one per line.
    static constexpr const char* MimeType = "application/x-corvane-record-ids";
    /// Role of the record id of a row.
    static constexpr int IdRole = Qt::UserRole + 1;

    RecordTableModel(db::TDbData& data, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QStringList mimeTypes() const override;
    [[nodiscard]] QMimeData* mimeData(const QModelIndexList& indexes) const override;
    [[nodiscard]] Qt::DropActions supportedDragActions() const override;
    /// The selected flag's check box writes the flag into the database (unsaved, like every edit).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    /// Sorts the view by a column (the view's order) and shows it from the start.
    void sort(int column, Qt::SortOrder order) override;

    /// The view was refreshed: new rows, new count.
    void reload();
    /// The rows changed in place (same records, same order).
    void rowsChanged();
    /// Texts are drawn in blue while a filter is on.
    void setFilterOn(bool on);
    /// The record ids of rows given as ascending, non-overlapping ranges [first, last].
    [[nodiscard]] std::vector<int> idsOf(const std::vector<std::pair<int, int>>& rowRanges) const;

    /// A drag's data for these record ids; the caller owns it.
    [[nodiscard]] static QMimeData* mimeFor(const std::vector<int>& ids);
    /// Reads the ids of a drag's data.
    [[nodiscard]] static std::vector<int> idsFromMime(const QMimeData* mime);

private:
    db::TDbData& m_data;
    bool m_filterOn = false;
};

} // namespace corvane::ui
