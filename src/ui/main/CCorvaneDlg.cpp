/*
 * The main window owns the MailSession and builds the panel, the menus, the field window, the log
 * window and the command objects, then wires menu actions and buttons to them. Commands change the
 * session, and the window then redraws from it through showMail. Each MailView level refreshes a
 * different amount: the title only, the attachments and status bar, or everything. Typed edits,
 * menu edits and inserted tags all report to the session as TextEdited, which keeps the title's
 * modified mark right. Closing collects the typed fields, stops any send run and lets the session
 * decide whether the window may close.
 */
#include "main/CCorvaneDlg.h"

#include "app/BesidePlacement.h"
#include "app/TextId.h"
#include "common/LogObserverBridge.h"
#include "common/MessageBox.h"
#include "common/SavedPlacement.h"
#include "common/UiText.h"
#include "common/d_log.h"
#include "database/d_OpenDatabaseProgress.h"
#include "html/HtmlCommands.h"
#include "main/EditCommands.h"
#include "main/MailCommands.h"
#include "main/MailPanel.h"
#include "main/MainMenus.h"
#include "main/d_FieldShow.h"
#include "send/SendCommands.h"
#include "servers/ServerCommands.h"
#include "settings/PreferencesForm.h"
#include "tools/PreviewCommands.h"
#include "tools/TextToolCommands.h"
#include "tools/d_UPFont.h"
#include "tools/d_UserPreferences.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QWebEngineView>

using namespace corvane;
using namespace corvane::ui;
namespace text = corvane::app::text;

namespace {

/// The placement of the main window in the settings file's section "WINDOW".
constexpr const char* PlacementName = "MainForm";
/// Automatic texts "Text 1" to "Text 3".
constexpr int AutomaticTextCount = 3;

// Folders are resolved from the running program's path only when none were set yet; otherwise the
// ones already set are used.
const app::Folders& processFolders() {
    if (app::folders().data.empty())
        app::setFolders(app::resolveFolders(app::currentExecutablePath()));
    return app::folders();
}

/// The local files among dropped or dragged data.
QStringList localFiles(const QMimeData* data) {
    // Only local files count: other URLs in the same drag are left out, and null mime data gives
    // an empty list.
    QStringList files;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

} // namespace

CCorvaneDlg::CCorvaneDlg(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    // The session is created first because every panel, command and window built below reads from
    // it.
    m_session = std::make_unique<session::MailSession>(processFolders(), m_prompts, &m_prompts);
    // Database files are copied and checked on a worker, under a progress window over the window in front.
    m_session->setDatabasePreparer([this](const std::filesystem::path& path) {
        // The modal dialog in front at call time becomes the parent of the progress window, so the
        // progress window opens over it; with no modal dialog, the main window is the parent.
        QWidget* front = QApplication::activeModalWidget();
        return PrepareDatabaseFileWithProgress(front ? front : this, m_session->database(), path);
    });
    m_panel = new MailPanel(this);
    setCentralWidget(m_panel);
    m_menus = new MainMenus(this);
    // This needs both m_menus and m_panel, so it comes after both are created.
    applyViewSettings();
    m_status = new QLabel(statusBar());
    m_status->setObjectName("statusText");
    statusBar()->addWidget(m_status, 1);
    m_charsetStatus = new QLabel(statusBar());
    m_charsetStatus->setObjectName("charsetStatus");
    statusBar()->addPermanentWidget(m_charsetStatus);
    setAcceptDrops(true);
    // Events of each text control reach eventFilter, which records the last one focused for menu
    // edits and tag inserts and refreshes the edit commands.
    for (QWidget* control : m_panel->textControls())
        control->installEventFilter(this);
    // Mouse and drop events of the body and the list arrive at their viewports.
    m_panel->textBodyEdit()->viewport()->installEventFilter(this);
    m_panel->attachmentList()->viewport()->installEventFilter(this);

    m_fieldWindow = new d_FieldShow(this);
    m_fieldWindow->setCaptions(m_session->fieldCaptions());
    // The callback lets MailCommands ask the window to redraw at whatever MailView level a command
    // needs.
    m_commands = new MailCommands(this, *m_session, *m_panel, [this](MailView view) { showMail(view); });
    // SendCommands calls this to have the typed fields collected into the session through
    // m_commands, which is why m_commands is created before it.
    m_send = new SendCommands(this, *m_session, [this] { m_commands->collectFields(); });
    m_log = new d_log(m_session->settings(), *new LogObserverBridge(this), this);
    // The connect steps use m_commands, m_send, m_fieldWindow and m_log, so they run only after
    // all four exist.
    connectCommands();
    connectEditCommands();
    connectFieldWindow();
    connectTextTools();
    resize(800, 600);
    // This runs after resize, so a placement it restores is not overwritten by the default size.
    restorePlacement();
    showMail(MailView::Everything);
}

CCorvaneDlg::~CCorvaneDlg() {
    m_send->stop(); // before the session goes: a run writes into its database
}

void CCorvaneDlg::connectCommands() {
    MailCommands* commands = m_commands;
    // on connects an action to a slot or lambda of the window; run connects it directly to a
    // MailCommands member, with the commands object as receiver.
    auto on = [this](const char* name, auto slot) {
        connect(m_menus->action(name), &QAction::triggered, this, slot);
    };
    auto run = [this, commands](const char* name, void (MailCommands::*command)()) {
        connect(m_menus->action(name), &QAction::triggered, commands, command);
    };
    on("actionNew", &CCorvaneDlg::newMail);
    run("actionOpen", &MailCommands::open);
    run("actionOpenTextFile", &MailCommands::openTextFile);
    on("actionSave", [commands] { commands->save(false); });
    on("actionSaveAs", [commands] { commands->save(true); });
    run("actionOpenLogFile", &MailCommands::openLogFile);
    on("actionServerSettings", [this] {
        OpenServerSettings(this, *m_session, m_panel->senderAddressEdit(), m_panel->senderNameEdit());
        showTitle(); // the project's server may have changed
    });
    run("actionSelectTemplate", &MailCommands::selectTemplate);
    run("actionSaveAsTemplate", &MailCommands::saveAsTemplate);
    run("actionDeleteHtmlTemplate", &MailCommands::deleteHtmlTemplate);
    run("actionAddAttachment", &MailCommands::addAttachment);
    run("actionDeleteFile", &MailCommands::deleteAttachment);
    run("actionPageSetting", &MailCommands::pageSetting);
    run("actionPrint", &MailCommands::print);
    on("actionExit", &QWidget::close);
    run("actionClearDatabase", &MailCommands::clearDatabase);
    run("actionEditDatabase", &MailCommands::editDatabase);
    run("actionImportDatabase", &MailCommands::importDatabase);
    run("actionExportDatabase", &MailCommands::exportDatabase);
    run("actionDeleteDataUsingFile", &MailCommands::deleteDataUsingFile);
    run("actionEditFieldName", &MailCommands::editFieldName);
    on("actionCheckReturnedEmails", [commands] { commands->checkMailbox(mailbox::CheckKind::ReturnedMail); });
    on("actionCheckUnsubscribeEmails",
       [commands] { commands->checkMailbox(mailbox::CheckKind::Unsubscribe); });
    run("actionManual", &MailCommands::manual);
    run("actionAbout", &MailCommands::about);
    run("actionSetTimer", &MailCommands::setTimer);
    on("actionSetCurrentDatabaseAsDefault", [this] {
        // The check mark is reset from the session after the toggle, so it shows the session's
        // state rather than just the click.
        m_session->toggleDefaultDatabase();
        m_menus->action("actionSetCurrentDatabaseAsDefault")->setChecked(m_session->defaultDatabaseChecked());
    });
    // Action names are 1-based while the index is 0-based: index 0 is triggered by actionText1.
    for (int index = 0; index < AutomaticTextCount; ++index)
        connect(m_menus->action(QString("actionText%1").arg(index + 1)), &QAction::triggered, commands,
                [commands, index] { commands->editAutomaticText(index); });
    for (int row = 0; row < m_menus->charsetCount(); ++row)
        connect(m_menus->charsetAction(row), &QAction::triggered, this, [this, row] {
            m_session->selectCharset(row);
            showCharset();
        });
    on("actionDisplayFieldWindow", &CCorvaneDlg::displayFieldWindow);
    auto* preview =
        new PreviewCommands(this, *m_session, *m_panel, [commands] { commands->collectFields(); });
    connect(m_menus->action("actionPreview"), &QAction::triggered, preview, &PreviewCommands::preview);
    connect(m_menus->action("actionExportMail"), &QAction::triggered, preview, &PreviewCommands::exportMail);
    on("actionUserPreferences", &CCorvaneDlg::userPreferences);
    // Each command without an implementation shows a notice. command is copied into the capture
    // because the lambda cannot capture the structured binding directly.
    for (const auto& [action, command] : m_menus->notYetAvailable())
        connect(action, &QAction::triggered, this,
                [this, command = command] { MessageBox::notYetAvailable(this, command); });

    connect(m_panel, &MailPanel::edited, this, [this] {
        // A change in the panel counts as an edit of the mail, so the title gains its modified
        // mark at once.
        m_session->note(session::MailAction::TextEdited);
        showTitle();
    });
    // The panel's Send and Preview buttons trigger the menu actions, so both routes run the same
    // connected command.
    connect(m_panel->sendButton(), &QPushButton::clicked, m_menus->action("actionSend"), &QAction::trigger);
    connect(m_panel->previewButton(), &QPushButton::clicked, m_menus->action("actionPreview"),
            &QAction::trigger);
    connect(m_menus->action("actionSend"), &QAction::triggered, m_send, &SendCommands::send);
    connect(m_send, &SendCommands::charsetChanged, this, &CCorvaneDlg::showCharset);
    // A run on the database leaves its results to be saved with the mail: the title shows the mark.
    connect(m_send, &SendCommands::runEnded, this, &CCorvaneDlg::showTitle);
    connect(m_send, &SendCommands::viewLogRequested, this,
            [this] { m_log->showLogFile(PathToQ(m_session->folders().logFile())); });
    connect(m_panel->testButton(), &QPushButton::clicked, m_send, &SendCommands::test);
    auto* html = new HtmlCommands(this, *m_session, [this, commands] {
        commands->collectFields(); // what the user typed in the window stays
        showMail(MailView::Everything);
        m_panel->tabs()->setCurrentWidget(m_panel->htmlView());
    });
    connect(m_menus->action("actionSelectHtmlTemplate"), &QAction::triggered, html,
            &HtmlCommands::selectTemplate);
    connect(m_menus->action("actionEditHtmlTemplate"), &QAction::triggered, html,
            &HtmlCommands::editTemplate);
    connect(m_panel->richTextButton(), &QPushButton::clicked, html, &HtmlCommands::richText);
    connect(m_panel->deleteAttachmentButton(), &QPushButton::clicked, commands,
            &MailCommands::deleteAttachment);
    connect(m_panel->allocationButton(), &QPushButton::clicked, commands, &MailCommands::allocation);
}

void CCorvaneDlg::connectTextTools() {
    m_tools =
        new TextToolCommands(this, *m_session, m_panel->textBodyEdit(), m_menus->action("actionAutoWrap"));
    // Each action is mapped to a member of the text tools, and m_tools receives the call.
    const std::pair<const char*, void (TextToolCommands::*)()> tools[] = {
        {"actionAutoLine", &TextToolCommands::autoLine},
        {"actionAutoFrame", &TextToolCommands::autoFrame},
        {"actionCountCharacters", &TextToolCommands::countCharacters},
        {"actionAutoWrap", &TextToolCommands::autoWrap},
        {"actionCheckKatakana", &TextToolCommands::checkKatakana},
    };
    for (const auto& [name, tool] : tools)
        connect(m_menus->action(name), &QAction::triggered, m_tools, tool);
}

void CCorvaneDlg::connectEditCommands() {
    const std::pair<const char*, EditCommand> commands[] = {
        {"actionUndo", EditCommand::Undo},     {"actionCut", EditCommand::Cut},
        {"actionCopy", EditCommand::Copy},     {"actionPaste", EditCommand::Paste},
        {"actionDelete", EditCommand::Delete}, {"actionSelectAll", EditCommand::SelectAll},
    };
    for (const auto& [name, command] : commands)
        connect(m_menus->action(name), &QAction::triggered, this, [this, command = command] {
            // The focused widget is the target when it is one of the text controls; otherwise the
            // last text control that had focus is used.
            QWidget* target = QApplication::focusWidget();
            if (!m_panel->textControls().contains(target))
                target = m_lastTextControl;
            // A change through the menu is a change of the mail like a typed one: unsaved work must not
            // go without the save question.
            if (RunEditCommand(target, command))
                m_session->note(session::MailAction::TextEdited);
            showTitle();
        });
    QPlainTextEdit* body = m_panel->textBodyEdit();
    connect(body, &QWidget::customContextMenuRequested, this,
            [this, body](const QPoint& at) { m_menus->editMenu()->popup(body->mapToGlobal(at)); });
    // Paste and the body-only tools are re-checked whenever the body selection or the clipboard
    // changes.
    connect(body, &QPlainTextEdit::selectionChanged, this, &CCorvaneDlg::updateEditCommands);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CCorvaneDlg::updateEditCommands);
}

void CCorvaneDlg::connectFieldWindow() {
    connect(m_fieldWindow, &d_FieldShow::tagChosen, this, &CCorvaneDlg::insertTag);
    // When the user closes the field window, that is remembered as hidden and the menu entry is
    // unticked.
    connect(m_fieldWindow, &d_FieldShow::closed, this, [this] {
        m_session->settings().showFieldWnd = false;
        m_menus->action("actionDisplayFieldWindow")->setChecked(false);
    });
    m_menus->action("actionDisplayFieldWindow")->setChecked(m_session->settings().showFieldWnd);
}

void CCorvaneDlg::initialSetup() {
    OpenInitialSetup(this, *m_session, m_panel->senderAddressEdit(), m_panel->senderNameEdit());
}

bool CCorvaneDlg::openProjectFile(const QString& path) {
    return m_commands->openProject(path);
}

void CCorvaneDlg::newMail() {
    m_commands->collectFields();
    m_session->newMail();
    m_panel->tabs()->setCurrentIndex(0);
    showMail(MailView::Everything);
}

void CCorvaneDlg::showMail(MailView view) {
    // Title is the lightest level and refreshes only the window title.
    if (view == MailView::Title) {
        showTitle();
        return;
    }
    m_panel->showAttachments(m_session->mail().attachments);
    updateStatusBar();
    // The Attachments level also refreshes the attachment list, the status bar and the delete
    // commands, then stops before the fields and the page.
    if (view == MailView::Attachments) {
        showTitle();
        return;
    }
    m_panel->showFields(m_session->fields());
    const std::filesystem::path page = m_session->htmlPagePath();
    // An empty page path shows about:blank, so an earlier page does not stay on view.
    m_panel->htmlView()->setUrl(page.empty() ? QUrl("about:blank") : QUrl::fromLocalFile(PathToQ(page)));
    showCharset();
    m_menus->action("actionSetCurrentDatabaseAsDefault")->setChecked(m_session->defaultDatabaseChecked());
    m_fieldWindow->setCaptions(m_session->fieldCaptions());
    updateHtmlCommands();
    updateEditCommands();
    showTitle();
}

void CCorvaneDlg::showTitle() {
    // The "[*]" mark appears only while the mail is modified, so the title otherwise reads as it always did.
    QString title = ToQ(m_session->title());
    if (m_session->modified())
        title.replace(" - ", "[*] - ");
    setWindowTitle(title);
    setWindowModified(m_session->modified());
}

void CCorvaneDlg::updateStatusBar() {
    m_status->setText(ToQ(m_session->statusText()));
    m_status->setToolTip(m_status->text()); // whole where a narrow window cuts it
    // The delete-attachment button and menu entry are enabled only while at least one attachment
    // exists.
    const bool any = !m_session->mail().attachments.empty();
    m_panel->deleteAttachmentButton()->setEnabled(any);
    m_menus->action("actionDeleteFile")->setEnabled(any);
}

void CCorvaneDlg::showCharset() {
    const int encode = m_session->settings().encode;
    // An encode value outside the menu's entries leaves the check marks and the status label as
    // they were.
    if (encode < 0 || encode >= m_menus->charsetCount())
        return;
    QAction* entry = m_menus->charsetAction(encode);
    entry->setChecked(true);
    // The & that marks a menu shortcut letter is removed so the status bar shows plain text.
    m_charsetStatus->setText(entry->text().remove('&'));
    m_charsetStatus->setToolTip(tr("The character set the mail is sent in (Character Encoding menu)"));
}

void CCorvaneDlg::updateHtmlCommands() {
    const bool html = m_session->mail().HasHtmlBody();
    m_menus->action("actionEditHtmlTemplate")->setEnabled(html);
    m_menus->action("actionDeleteHtmlTemplate")->setEnabled(html);
}

void CCorvaneDlg::updateEditCommands() {
    // Auto line and Auto frame work on the body text only, so they follow focus; Paste follows
    // whether the clipboard holds text.
    const bool inBody = QApplication::focusWidget() == m_panel->textBodyEdit();
    m_menus->action("actionAutoLine")->setEnabled(inBody);
    m_menus->action("actionAutoFrame")->setEnabled(inBody);
    m_menus->action("actionPaste")->setEnabled(!QApplication::clipboard()->text().isEmpty());
}

void CCorvaneDlg::insertTag(const QString& tag) {
    // Tags go to the last text control used, not to the focused widget, which may be the field
    // window itself.
    QWidget* target = m_lastTextControl;
    if (auto* line = qobject_cast<QLineEdit*>(target))
        line->insert(tag);
    else if (auto* body = qobject_cast<QPlainTextEdit*>(target))
        body->insertPlainText(tag);
    else
        return;
    m_session->note(session::MailAction::TextEdited); // a change of the mail like a typed one
    showTitle();
    // Activating the window and focusing the target returns typing to where the tag went.
    activateWindow();
    target->setFocus();
}

void CCorvaneDlg::restorePlacement() {
    RestorePlacement(this, m_session->folders().settingsFile(), PlacementName);
}

std::string CCorvaneDlg::placementValue() const {
    return PlacementValue(this);
}

void CCorvaneDlg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show places the field window and may open it; later shows leave it where it
    // is.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    placeFieldWindow();
    if (m_session->settings().showFieldWnd)
        m_fieldWindow->show();
    // Once the window system has placed the main window with its border (and the field window has its
    // final width), the field window moves beside it again.
    QTimer::singleShot(0, this, &CCorvaneDlg::placeFieldWindow);
    m_log->applySetting();
}

void CCorvaneDlg::closeEvent(QCloseEvent* event) {
    // A close after a successful one is accepted at once, without collecting the fields or asking
    // the session again.
    if (m_closed) {
        event->accept();
        return;
    }
    // Typed text goes into the session before the session decides whether unsaved changes need a
    // question.
    m_commands->collectFields();
    // A run still going is cancelled first: its thread writes into the database the session closes.
    m_send->stop();
    // A false result from the session keeps the window open. The session receives the current
    // placement to store.
    if (!m_session->close(placementValue())) {
        event->ignore();
        return;
    }
    m_closed = true;
    // Disconnecting first keeps the field window's closed signal from clearing showFieldWnd and
    // the menu mark when it is closed here.
    m_fieldWindow->disconnect(this);
    m_fieldWindow->close();
    event->accept();
}

void CCorvaneDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape neither close the window nor press a button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CCorvaneDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry local files are accepted.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CCorvaneDlg::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    // All local files of one drop are added as attachments together.
    m_commands->addAttachments(files);
}

bool CCorvaneDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        // Focus on any widget other than a text control leaves the last text control as it was.
        if (m_panel->textControls().contains(qobject_cast<QWidget*>(watched)))
            m_lastTextControl = qobject_cast<QWidget*>(watched);
        updateEditCommands();
        break;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
        updateEditCommands();
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        // Files dropped on a field or the list are attachments too, not text to insert.
        if (auto* drag = static_cast<QDragMoveEvent*>(event); !localFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::Drop:
        if (auto* drop = static_cast<QDropEvent*>(event); !localFiles(drop->mimeData()).isEmpty()) {
            // The drop goes to the window's own dropEvent, so files dropped on a field become
            // attachments. Returning true keeps the control from also inserting them as text.
            dropEvent(drop);
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CCorvaneDlg::userPreferences() {
    if (d_UserPreferences::edit(this, *m_session)) {
        // The log and view settings are re-applied only after a change was saved; the window
        // repaints either way.
        m_log->applySetting();
        applyViewSettings();
    }
    update();
}

void CCorvaneDlg::applyViewSettings() {
    const settings::Settings& s = m_session->settings();
    // The toolbar is shown only when the setting holds the value 1.
    m_menus->toolBar()->setVisible(s.toolbar == 1);
    QAction* autoWrap = m_menus->action("actionAutoWrap");
    autoWrap->setVisible(settings::AutoWrapCommandShown(s));
    // The command is re-enabled each time; only its visibility follows the setting.
    autoWrap->setEnabled(true);
    m_panel->textBodyEdit()->setFont(d_UPFont::EditorFont({s.font, s.fontSize, QFont::Normal, false}));
}

void CCorvaneDlg::displayFieldWindow(bool shown) {
    m_session->settings().showFieldWnd = shown; // where the user moved it, it stays
    m_fieldWindow->setVisible(shown);
}

void CCorvaneDlg::placeFieldWindow() {
    // Beside the main window, not over it: left of it where the screen has room, else right of it.
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // The larger of the current frame size and the size hint is used, since a window not yet shown
    // may report a frame smaller than it will be.
    const QSize size = m_fieldWindow->frameGeometry().size().expandedTo(m_fieldWindow->sizeHint());
    const app::WindowPlacement place =
        app::PlaceBeside(ToPlacement(frameGeometry()), size.width(), size.height(), ToPlacement(area));
    m_fieldWindow->move(place.left, place.top);
}
