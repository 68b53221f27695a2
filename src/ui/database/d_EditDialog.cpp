/*
 * Builds the database editor around a RecordTableModel over the session's database, passes
 * EditorForms callbacks for refreshing, filtering and reloading, then wires the menu actions and
 * list signals before the first reloadAll. Most commands follow one pattern: run a TDbData or
 * EditorCommands call inside try, show any exception with ShowEditorFailure, then reload the model
 * and update the menus and status, so the view matches the database even after a failure.
 * refreshRecords reruns the query, while reloadAll also refills the group list and reaches
 * refreshRecords through groupChosen. done sends every close through the database's save question
 * and turns an active filter off before the window ends.
 */
#include "database/d_EditDialog.h"

#include "app/TextId.h"
#include "common/FileDialog.h"
#include "common/MessageBox.h"
#include "common/SavedPlacement.h"
#include "common/UiText.h"
#include "database/EditorForms.h"
#include "database/EditorMenus.h"
#include "database/GroupCommands.h"
#include "database/GroupList.h"
#include "database/RecordTable.h"
#include "database/RecordTableModel.h"
#include "database/WaitCursor.h"
#include "db/Cleansing.h"
#include "print/GridPrintCommands.h"
#include "servers/MailboxCommands.h"
#include "session/MailSession.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace corvane::ui {

namespace text = app::text;

namespace {

// The constructor restores the window placement under this key and done saves it under the same
// key, so the two must stay in step.
constexpr const char* PlacementName = "DBForm";
constexpr int StatusColumnWidth = 50;
// Starting width of the group list in pixels; the records list starts at four times this (720).
constexpr int GroupListWidth = 180;

} // namespace

// m_commands is built from m_data, so m_data must be declared before m_commands in the class; that
// member order is what makes this initialisation work.
d_EditDialog::d_EditDialog(session::MailSession& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_data(session.database()), m_commands(m_data) {
    setObjectName("d_EditDialog");
    setWindowTitle(tr("DataBase Contents"));
    setWindowIcon(QIcon::fromTheme("x-office-spreadsheet"));
    setSizeGripEnabled(true);

    m_menus = new EditorMenus(this);
    m_groups = new GroupList(this);
    m_groupCommands = new GroupCommands(this, m_data, m_commands, m_groups);
    m_table = new RecordTable(this);
    m_model = new RecordTableModel(m_data, this);
    m_table->setModel(m_model);
    // Lets eventFilter see key presses in the records list before the table handles them.
    m_table->installEventFilter(this);
    m_editBar = new QLineEdit(this);
    m_editBar->setObjectName("editBar");
    m_editBar->setAccessibleName(tr("Cell text"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName("closeButton");
    // Keeps Close from becoming the dialog's default button, so Enter in the edit bar does not
    // close the window.
    close->setAutoDefault(false);
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName("statusBar");
    statusBar->setSizeGripEnabled(false);
    m_status = new QLabel(statusBar);
    m_status->setObjectName("statusText");
    statusBar->addWidget(m_status, 1);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_groups);
    splitter->addWidget(m_table);
    // The group list keeps its width and the records list takes all extra space when the window is
    // resized.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Neither pane can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    constexpr int RecordListShare = 4; // the records list takes the rest of the width as the window grows
    splitter->setSizes({GroupListWidth, RecordListShare * GroupListWidth});
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(m_editBar, 1);
    editRow->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menus->menuBar());
    layout->addWidget(m_menus->toolBar());
    layout->addWidget(splitter, 1);
    layout->addLayout(editRow);
    layout->addWidget(statusBar);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // EditorForms changes the view only through these three callbacks into this dialog: refresh
    // the records, apply a filter with its join, and reload everything.
    m_forms = new EditorForms({this, m_menus, m_groups, m_table, m_model, [this] { refreshRecords(); },
                               [this](const std::vector<std::string>& conditions, bool joinWithOr) {
                                   applyFilter(conditions, joinWithOr);
                               },
                               [this] { reloadAll(); }},
                              m_session);
    // The printer works from the table widget and the database's View.
    m_printing = new GridPrintCommands(this, m_table, m_data.View());
    // Signals are connected before reloadAll, so the first current cell set by refreshRecords
    // already fills the edit bar and sets m_currentColumn.
    connectCommands();
    connectLists();
    reloadAll();
    // Restored last, once every widget and the layout exist.
    RestorePlacement(this, m_session.folders().settingsFile(), PlacementName);
}

void d_EditDialog::connectCommands() {
    // Connects the menu action with the given object name to a member slot or a lambda on this
    // dialog.
    auto on = [this](const char* name, auto slot) {
        connect(m_menus->action(name), &QAction::triggered, this, slot);
    };
    on("actionOpenDatabaseFile", &d_EditDialog::openDatabaseFile);
    on("actionSaveProjectData", &d_EditDialog::saveProjectData);
    on("actionSaveDatabaseFile", &d_EditDialog::saveDatabaseFile);
    on("actionExit", &QDialog::reject);
    on("actionMoveToLeft", [this] { moveColumn(db::ColumnMove::Left); });
    on("actionMoveToRight", [this] { moveColumn(db::ColumnMove::Right); });
    on("actionSelectAllRecords", [this] {
        WaitCursor wait;
        m_table->selectAll();
    });
    // Connected straight to GroupCommands, since that object, not this dialog, receives the slot.
    connect(m_menus->action("actionDeleteGroup"), &QAction::triggered, m_groupCommands,
            &GroupCommands::removeChosen);
    on("actionDeleteRecordFromGroup", [this] { deleteRecords(false); });
    on("actionDeleteRecord", [this] { deleteRecords(true); });
    on("actionSelectAll", [this] { bulkSelect(&db::TDbData::SelectAll); });
    on("actionSelectNone", [this] { bulkSelect(&db::TDbData::SelectNone); });
    on("actionSelectUnsent", [this] { bulkSelect(&db::TDbData::SelectUnsent); });
    on("actionClearTransmissionResult", [this] { bulkSelect(&db::TDbData::ClearTransmissionResult); });
    on("actionSortAscending", [this] { sortCurrentColumn(true); });
    on("actionSortDescending", [this] { sortCurrentColumn(false); });
    on("actionCheckUnsubscribeEmails", [this] { checkMailbox(false); });
    on("actionCheckReturnedEmails", [this] { checkMailbox(true); });
    // An empty condition list clears the filter and resets m_filterOn in applyFilter.
    on("actionFilteringOff", [this] { applyFilter({}); });
    connect(m_menus->action("actionPageSetting"), &QAction::triggered, m_printing,
            &GridPrintCommands::pageSetting);
    connect(m_menus->action("actionPrint"), &QAction::triggered, m_printing, &GridPrintCommands::print);
    const std::pair<const char*, db::DisplayMode> modes[] = {
        {"actionDisplayAll", db::DisplayMode::All},
        {"actionDisplaySelected", db::DisplayMode::Selected},
        {"actionDisplaySent", db::DisplayMode::Sent},
        {"actionDisplayUnsent", db::DisplayMode::Unsent},
        {"actionDisplayErrors", db::DisplayMode::Errors},
    };
    for (const auto& [name, mode] : modes)
        on(name, [this, mode = mode] { setDisplayMode(mode); });
    // Every action listed as not yet available only shows a message that names its command.
    for (const auto& [action, command] : m_menus->notYetAvailable())
        connect(action, &QAction::triggered, this,
                [this, command = command] { MessageBox::notYetAvailable(this, command); });
}

void d_EditDialog::connectLists() {
    connect(m_groups, &QListWidget::itemSelectionChanged, this, &d_EditDialog::groupChosen);
    connect(m_groups, &GroupList::recordsDropped, m_groupCommands, &GroupCommands::drop);
    // queued: a refused name refills the list, which must not happen inside the list's own edit
    connect(m_groups, &GroupList::renamed, m_groupCommands, &GroupCommands::rename, Qt::QueuedConnection);
    // GroupCommands asks for a full reload after a group change, which refills the list and the
    // records.
    connect(m_groupCommands, &GroupCommands::refillNeeded, this, &d_EditDialog::reloadAll);
    connect(m_groups, &GroupList::deletePressed, m_groupCommands, &GroupCommands::removeChosen);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, &d_EditDialog::showRecordMenu);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &d_EditDialog::currentCellChanged);
    // The record delete commands depend on how many rows are selected, so every selection change
    // updates the menus.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &d_EditDialog::updateMenus);
    connect(m_table, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // the red cell of a failed record leads to its selected flag, which decides whether it is sent again
        if (index.column() == db::SentColumn && index.data(Qt::BackgroundRole).isValid())
            m_table->setCurrentIndex(index.siblingAtColumn(db::SelectColumn));
    });
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Columns for which FieldOfColumn gives 0 do not open the record forms; the edit bar
        // leaves those columns empty in the same way.
        if (db::FieldOfColumn(index.column()) != 0)
            m_forms->editRecords(index.row());
    });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // the first click on a column sorts it ascending, the next one turns the order round
        const bool ascending = column != m_sortColumn || !m_sortAscending;
        m_sortColumn = column;
        m_sortAscending = ascending;
        m_table->horizontalHeader()->setSortIndicator(column,
                                                      ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        m_table->horizontalHeader()->setSortIndicatorShown(true);
        // The model does the sorting; the header's indicator only shows it.
        m_model->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        updateStatus();
    });
    // textEdited fires only for typing, not for the setText in currentCellChanged, so moving
    // between cells never writes a cell back.
    connect(m_editBar, &QLineEdit::textEdited, this, &d_EditDialog::editBarEdited);
}

bool d_EditDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only an unmodified Delete is taken; Shift+Delete and other combinations pass on to the
    // table.
    if (watched == m_table && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        deleteRecords(false);
        // Returning true consumes the key, so the table does not also act on it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void d_EditDialog::reloadAll() {
    {
        const QSignalBlocker quiet(m_groups); // the root entry is shown once, below
        // If the groups cannot be listed, the list is emptied, the error is shown, and the root
        // entry is still chosen.
        try {
            m_groups->fill(m_data.ListGroups());
        } catch (const std::exception& e) {
            m_groups->fill({});
            ShowEditorFailure(this, e);
        }
        // Chosen while signals are blocked, so groupChosen runs once, explicitly below, and not a
        // second time from the selection signal.
        m_groups->choose(db::RootEntry);
    }
    // A StringSize of 0 or less still gives a limit of one character.
    m_editBar->setMaxLength(std::max(1, m_data.StringSize()));
    m_table->setColumnWidth(db::SentColumn, StatusColumnWidth);
    m_table->setColumnWidth(db::SelectColumn, StatusColumnWidth);
    groupChosen();
}

void d_EditDialog::deleteByValues(const std::string& caption, const std::vector<std::string>& values) {
    db::DeleteByValuesResult result;
    try {
        // The wait cursor ends with the try block, before the result message appears.
        const WaitCursor wait;
        result = db::DeleteByValues(m_data, caption, values);
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
        // The view is rebuilt after a failure as well, so it shows whatever state the database has
        // been left in.
        refreshRecords();
        return;
    }
    MessageBox::inform(this, app::text::EditorCaption,
                       result.deleted > 0 ? app::text::DuplicateDataDeleted : app::text::NoDuplicatesFound);
    refreshRecords();
}

void d_EditDialog::refreshRecords() {
    try {
        // A failed Refresh is reported, but the model is still reloaded and the status updated.
        m_data.Refresh();
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
    }
    m_model->reload();
    // The current cell goes to the first row, in the remembered column or in column 0 when none is
    // remembered (max(0, -1) = 0). NoUpdate leaves the selection empty, so the selection-based
    // commands stay off.
    if (m_model->rowCount() > 0)
        m_table->selectionModel()->setCurrentIndex(m_model->index(0, std::max(0, m_currentColumn)),
                                                   QItemSelectionModel::NoUpdate); // current, not selected
    updateMenus();
    updateStatus();
}

void d_EditDialog::groupChosen() {
    const int entry = m_groups->currentEntry();
    // A negative entry means no group is chosen: the records are left as they are and only the
    // menus follow.
    if (entry < 0) {
        updateMenus();
        return;
    }
    // The root entry and anything below it become group -1 for SetCurrentGroup; every other entry
    // is passed on as the group number.
    m_data.SetCurrentGroup(entry <= db::RootEntry ? -1 : entry);
    refreshRecords();
}

void d_EditDialog::currentCellChanged(const QModelIndex& current) {
    // -1 when there is no current cell; sortCurrentColumn and moveColumn rely on this.
    m_currentColumn = current.isValid() ? current.column() : -1;
    const bool field = current.isValid() && db::FieldOfColumn(current.column()) != 0;
    m_editBar->setText(field ? current.data().toString() : QString());
}

void d_EditDialog::editBarEdited(const QString& text) {
    const QModelIndex current = m_table->currentIndex();
    // Typing with no current cell or an empty table changes nothing.
    if (!current.isValid() || m_model->rowCount() == 0)
        return;
    try {
        // dataChanged is emitted only when editCell reports a change, so the table redraws just
        // that cell.
        if (m_commands.editCell(current.row(), current.column(), FromQ(text)))
            emit m_model->dataChanged(current, current);
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
    }
}

void d_EditDialog::updateMenus() {
    // MenuStateFor decides from the chosen group, the selected row count and the filter state; the
    // results switch five actions on or off here.
    const db::EditorMenuState state =
        db::MenuStateFor({m_groups->currentEntry(), m_table->selectedRowCount(), m_filterOn});
    m_menus->action("actionAddRecord")->setEnabled(state.addRecord);
    m_menus->action("actionDeleteRecordFromGroup")->setEnabled(state.deleteFromGroup);
    m_menus->action("actionDeleteRecord")->setEnabled(state.deleteRecord);
    m_menus->action("actionFilteringOn")->setEnabled(state.filteringOn);
    m_menus->action("actionFilteringOff")->setEnabled(state.filteringOff);
}

void d_EditDialog::updateStatus() {
    // The "%d" in the text is replaced by the row count, for example 12.
    m_status->setText(UiText(text::RecordsDisplayed).replace("%d", QString::number(m_model->rowCount())));
}

void d_EditDialog::done(int result) {
    try {
        // When the save question is cancelled, DbQuerySave returns false and the window stays
        // open. If the question throws, the error is shown and the close still goes ahead.
        if (!m_data.DbQuerySave())
            return;
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
    }
    // The filter is turned off, so the database is not left filtered after the editor ends.
    if (m_filterOn)
        applyFilter({});
    (void)SavePlacement(this, m_session.folders().settingsFile(), PlacementName); // kept when it can be
    // Rejected, which comes from Close, Exit or the window's close box, is turned into Accepted;
    // any other result is passed through unchanged.
    QDialog::done(result == Rejected ? Accepted : result); // every close of the window is its normal end
}

void d_EditDialog::applyFilter(const std::vector<std::string>& conditions, bool joinWithOr) {
    m_data.AddFilterCondition(false, {}); // a new filter replaces the one before
    // Each condition is added with the same join, so all of them are combined by either AND or OR.
    for (const std::string& condition : conditions)
        m_data.AddFilterCondition(joinWithOr, condition);
    // Whether the filter is on is taken from the database's resulting filter text, not from how
    // many conditions were passed.
    m_filterOn = !m_data.FilterCondition().empty();
    m_model->setFilterOn(m_filterOn);
    refreshRecords();
}

void d_EditDialog::showRecordMenu(const QPoint& position) {
    constexpr int AllRecordsEntry = 0; // no group to add to
    auto ranges = m_table->selectedRowRanges();
    // With nothing selected, the current row alone is used, as a range of one.
    if (ranges.empty() && m_table->currentIndex().isValid())
        ranges.emplace_back(m_table->currentIndex().row(), m_table->currentIndex().row());
    QMenu menu(this);
    menu.setObjectName("recordMenu");
    QMenu* groups = menu.addMenu(tr("Add to &Group"));
    groups->setObjectName("addToGroupMenu");
    const int chosen = m_groups->currentEntry();
    for (int row = 0; row < m_groups->count(); ++row) {
        const QListWidgetItem* entry = m_groups->item(row);
        // Qt::UserRole holds each entry's number; the all-records entry and the group already
        // chosen are not offered as targets.
        const int target = entry->data(Qt::UserRole).toInt();
        if (target == AllRecordsEntry || target == chosen)
            continue;
        QAction* add = groups->addAction(entry->text());
        connect(add, &QAction::triggered, this,
                [this, target, ranges] { m_groupCommands->drop(target, m_model->idsOf(ranges)); });
    }
    // The submenu is off when there are no rows to add or no group to add them to.
    groups->setEnabled(!ranges.empty() && !groups->isEmpty());
    menu.addSeparator();
    // These are the same QAction objects as in the menu bar, so the enabled state set by
    // updateMenus carries over.
    for (const char* name : {"actionAddRecord", "actionDeleteRecordFromGroup", "actionDeleteRecord"})
        menu.addAction(m_menus->action(name));
    // The position is in viewport coordinates and is mapped to global coordinates for exec.
    menu.exec(m_table->viewport()->mapToGlobal(position));
}

void d_EditDialog::openDatabaseFile() {
    const QString path =
        FileDialog::getOpenFileName(this, UiText(text::OpenDatabaseTitle), UiText(text::DatabaseFileFilter));
    if (path.isEmpty())
        return;
    m_session.openDatabaseFile(PathFromQ(path)); // prepared with the progress window (see CCorvaneDlg)
    reloadAll(); // whatever came of it, the lists show the database that is open now
}

void d_EditDialog::saveProjectData() {
    try {
        m_data.DbCommit(false);
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
    }
}

void d_EditDialog::saveDatabaseFile() {
    std::filesystem::path initial = m_session.databasePath();
    // The initial name has no extension; the dialog adds "klb" as the default suffix.
    initial.replace_extension();
    const QString chosen = FileDialog::getSaveFileName(
        this, UiText(text::SaveDatabaseTitle), UiText(text::DatabaseFileFilter), "klb", PathToQ(initial));
    if (chosen.isEmpty())
        return;
    m_session.saveDatabaseAs(db::DatabaseSaveName(PathFromQ(chosen)));
    refreshRecords(); // the database was attached again
}

void d_EditDialog::moveColumn(db::ColumnMove move) {
    // With no current cell, the moved column is made current in row 0.
    const int row = std::max(0, m_table->currentIndex().row());
    try {
        WaitCursor wait;
        const int column = m_commands.moveColumn(m_currentColumn, move);
        // moveColumn returns the column's new index; the same index means nothing moved, so the
        // session is not marked as edited.
        if (column == m_currentColumn)
            return;
        m_session.note(session::MailAction::DatabaseEdited);
        m_model->rowsChanged();
        // The current cell follows the moved column and stays in the same row.
        m_table->setCurrentIndex(m_model->index(row, column));
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
        // The model is rebuilt after a failure, since the columns may be partly rearranged.
        refreshRecords();
    }
}

void d_EditDialog::deleteRecords(bool permanently) {
    if (m_model->rowCount() == 0)
        return;
    // Deleting from the database cannot be undone, so that question carries the warning icon.
    const bool asked =
        permanently ? MessageBox::ask(this, UiText(text::DeleteRecordCaption),
                                      UiText(text::DeleteRecordQuestion), QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No, QMessageBox::Warning) == QMessageBox::Yes
                    : MessageBox::askYesNo(this, text::DeleteFromGroupCaption, text::DeleteFromGroupQuestion);
    if (!asked)
        return;
    // With no selection, the current row is deleted, or row 0 when there is no current cell.
    auto ranges = m_table->selectedRowRanges();
    if (ranges.empty()) {
        const int current = std::max(0, m_table->currentIndex().row());
        ranges.emplace_back(current, current);
    }
    // Read before anything is deleted, because refreshRecords afterwards may change the list.
    const int group = m_groups->currentEntry();
    try {
        WaitCursor wait;
        // idsOf is evaluated once, before the loop, so all ids are known before any row
        // disappears. A permanent delete passes group 0. If a delete throws, the earlier ones stay
        // done and the view is refreshed.
        for (int id : m_model->idsOf(ranges))
            m_data.DeleteRecord(permanently ? 0 : group, id, permanently);
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
    }
    refreshRecords();
}

// Each of the four bulk commands is a TDbData member function with no arguments, passed in by
// pointer.
void d_EditDialog::bulkSelect(void (db::TDbData::*command)()) {
    try {
        WaitCursor wait;
        (m_data.*command)();
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
    }
    // The model is reloaded without Refresh, and the current cell is not moved back to row 0 as
    // refreshRecords would do.
    m_model->reload();
    updateMenus();
    updateStatus();
}

void d_EditDialog::sortCurrentColumn(bool ascending) {
    // The menu sort does nothing without a current column, and it does not update the header's
    // click state.
    if (m_currentColumn < 0)
        return;
    m_model->sort(m_currentColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    updateStatus();
}

void d_EditDialog::setDisplayMode(db::DisplayMode mode) {
    try {
        m_data.SetDisplayMode(mode);
    } catch (const std::exception& e) {
        ShowEditorFailure(this, e);
    }
    m_model->reload();
    updateMenus();
    updateStatus();
}

void d_EditDialog::checkMailbox(bool returnedMail) {
    // The session is marked edited only when the check reports that it changed something; the
    // lists are reloaded either way.
    if (RunMailboxCheck(this, m_session,
                        returnedMail ? mailbox::CheckKind::ReturnedMail : mailbox::CheckKind::Unsubscribe))
        m_session.note(session::MailAction::DatabaseEdited);
    reloadAll();
}

} // namespace corvane::ui
