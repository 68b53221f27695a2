/*
 * Serves the editor's records list from the database's record view. Row counts and ids come
 * straight from View(), and each cell's record is read only when data() is asked for it. The
 * Select check box writes back through SetRecordFlag and then updateRow. Drags carry record ids as
 * newline-separated text: mimeFor builds it and idsFromMime reads it back. sort, reload and
 * rowsChanged tell attached views that the view was reordered, refreshed or changed in place, and
 * m_filterOn turns every text blue.
 */
#include "database/RecordTableModel.h"

#include "app/TextId.h"
#include "common/UiText.h"
#include "db/EditorRules.h"
#include "db/TDbData.h"

#include <QBrush>
#include <QColor>
#include <QMimeData>

namespace corvane::ui {

namespace {

// The sent value that the list marks as failed, with a red Sent cell and the accessible word
// "failed"; any other nonzero value counts as sent.
constexpr int FailedResult = 2;

} // namespace

RecordTableModel::RecordTableModel(db::TDbData& data, QObject* parent)
    : QAbstractTableModel(parent), m_data(data) {}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    // The model is flat: only the invisible root has rows, and their number is the view's current
    // record count.
    return parent.isValid() ? 0 : m_data.View().count();
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : db::EditorColumnCount;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    // An index at or past the view's current count gets an empty value instead of a read beyond
    // the view.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int column = index.column();
    // The id comes from the view's id list, so this role never loads the record.
    if (role == IdRole)
        return m_data.View().idAt(index.row());
    if (role == Qt::TextAlignmentRole && column < db::FirstFieldColumn)
        return int(Qt::AlignCenter);
    const bool stateCell = column == db::SentColumn || column == db::SelectColumn;
    // Roles the list does not draw are turned away here, before the record is read, so asking for
    // them costs no database read.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole &&
        role != Qt::BackgroundRole && role != Qt::ForegroundRole &&
        !(role == Qt::AccessibleTextRole && stateCell))
        return {};
    // The colour depends only on the filter flag, so it is answered without the record.
    if (role == Qt::ForegroundRole)
        return m_filterOn ? QVariant(QBrush(Qt::blue)) : QVariant();
    db::Record record;
    try {
        record = m_data.View().row(index.row());
    } catch (const std::exception&) {
        return {}; // the row is drawn empty; the next refresh shows the database as it is
    }
    switch (role) {
    case Qt::AccessibleTextRole: // a check box and a colour say nothing to a screen reader: name and state
        if (column == db::SentColumn)
            return UiText(app::text::SentHeader) + ": " +
                   (record.sent == FailedResult ? tr("failed")
                    : record.sent != 0          ? tr("sent")
                                                : tr("not sent"));
        return UiText(app::text::SelectHeader) + ": " +
               (record.selected != 0 ? tr("selected") : tr("not selected"));
    case Qt::CheckStateRole:
        // Any nonzero sent value, failed included, shows as ticked; flags() makes only the Select
        // column checkable, so this box only displays.
        if (column == db::SentColumn)
            return record.sent != 0 ? Qt::Checked : Qt::Unchecked;
        if (column == db::SelectColumn)
            return record.selected != 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        return column == db::SentColumn && record.sent == FailedResult ? QVariant(QBrush(Qt::red))
                                                                       : QVariant();
    default:
        // FieldOfColumn gives 0 for the Sent and Select columns and a 1-based field number
        // otherwise, so field 1 reads fields[0].
        if (const int field = db::FieldOfColumn(column))
            return ToQ(record.fields[static_cast<std::size_t>(field - 1)]);
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == db::SentColumn)
        return UiText(app::text::SentHeader);
    if (section == db::SelectColumn)
        return UiText(app::text::SelectHeader);
    if (const int field = db::FieldOfColumn(section))
        return ToQ(m_data.Captions()[static_cast<std::size_t>(field - 1)]);
    return {};
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Sent stays display-only because only Select gets the checkable flag, and setData accepts
    // only that column.
    if (index.column() == db::SelectColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList RecordTableModel::mimeTypes() const {
    return {MimeType};
}

QMimeData* RecordTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> ids;
    for (const QModelIndex& index : indexes) // one entry per row: its first column
        if (index.column() == 0)
            ids.push_back(m_data.View().idAt(index.row()));
    return mimeFor(ids);
}

QMimeData* RecordTableModel::mimeFor(const std::vector<int>& ids) {
    QByteArray text;
    // Ids {7, 12} become "7\n12\n"; an empty list gives empty data.
    for (int id : ids)
        text += QByteArray::number(id) + '\n';
    auto* mime = new QMimeData;
    mime->setData(MimeType, text);
    return mime;
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != db::SelectColumn)
        return false;
    try {
        // The record is written to the database first and only then to the view's row, so a throw
        // from SetRecordFlag leaves the view unchanged and no dataChanged is sent.
        db::Record record = m_data.View().row(index.row());
        record.selected = value.toInt() == Qt::Checked ? 1 : 0;
        m_data.SetRecordFlag(record.id, db::RecordFlag::Selected, record.selected);
        m_data.View().updateRow(index.row(), record);
    } catch (const std::exception&) {
        return false;
    }
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::DropActions RecordTableModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

void RecordTableModel::sort(int column, Qt::SortOrder order) {
    // The reset brackets the reorder so that attached views drop their rows and indexes before the
    // order changes; endResetModel runs even when SetOrderColumn throws, so begin and end always
    // pair.
    beginResetModel();
    try {
        m_data.SetOrderColumn(column, order == Qt::AscendingOrder);
    } catch (const std::exception&) {
        // the view keeps its order; the list shows it as it is
    }
    endResetModel();
}

void RecordTableModel::reload() {
    // Empty on purpose: the reset alone makes the views ask for the refreshed count and rows
    // again.
    beginResetModel();
    endResetModel();
}

void RecordTableModel::rowsChanged() {
    // With no rows, index(0, 0) would be invalid, so only the header change is sent.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, db::EditorColumnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, db::EditorColumnCount - 1);
}

void RecordTableModel::setFilterOn(bool on) {
    m_filterOn = on;
    rowsChanged();
}

std::vector<int> RecordTableModel::idsOf(const std::vector<std::pair<int, int>>& rowRanges) const {
    std::vector<int> ids;
    for (const auto& [first, last] : rowRanges)
        for (int row = first; row <= last; ++row)
            ids.push_back(m_data.View().idAt(row));
    return ids;
}

std::vector<int> RecordTableModel::idsFromMime(const QMimeData* mime) {
    std::vector<int> ids;
    if (!mime || !mime->hasFormat(MimeType))
        return ids;
    // "7\n12\n" splits into "7", "12" and a trailing empty piece; the empty piece fails toInt and
    // is skipped, as is any line that is not a number.
    for (const QByteArray& line : mime->data(MimeType).split('\n')) {
        bool ok = false;
        const int id = line.toInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

} // namespace corvane::ui
