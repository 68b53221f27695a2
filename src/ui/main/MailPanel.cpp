/*
 * Builds the mail's client area and keeps its text round trip consistent: the constructor creates
 * the header group, the Text and HTML tab pages, the button row and the attachment group, then
 * wires edit signals and keyboard order. The edit pointers are filled by buildHeader and
 * buildAttachments, so those run before anything connects to the fields. showFields turns CR LF
 * into LF for the body and sets m_showing so the fill is not reported as an edit; fields turns LF
 * back into CR LF. Each collapse button keeps its state in its own text, "-" or "+".
 */
#include "main/MailPanel.h"

#include "app/TextId.h"
#include "common/LocalContentInterceptor.h"
#include "common/UiText.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace corvane::ui {

namespace {

// Caps the attachment list's height in buildAttachments; more rows scroll.
constexpr int kAttachmentLinesShown = 5;

// The toggle text is also its state: "-" while the part is shown, "+" while hidden, and the toggle
// slots compare it with Expand.
constexpr const char* Collapse = "-";
constexpr const char* Expand = "+";
/// The width of the collapse buttons: they hold one character.
constexpr int ToggleButtonWidth = 24;

// setAutoDefault(false) keeps these buttons from becoming an auto-default button, so Enter does
// not press one of them just because it has focus.
QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// A toggle starts as "-" because every part starts shown; its accessible name and tooltip are
// later kept in step by the toggle slots.
QPushButton* makeToggle(const char* name, const QString& accessibleName, const QString& description,
                        QWidget* parent) {
    QPushButton* button = makeButton(Collapse, name, parent);
    button->setFixedWidth(ToggleButtonWidth);
    button->setAccessibleName(accessibleName);
    button->setToolTip(description);
    button->setAccessibleDescription(description);
    return button;
}

// Drops every '&', so "Sender's &Mail Address" gives the accessible name "Sender's Mail Address".
QString withoutMnemonic(QString text) {
    return text.remove('&');
}

} // namespace

MailPanel::MailPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("mailPanel");
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("tabs");
    m_textBody = new QPlainTextEdit(m_tabs);
    m_textBody->setObjectName("textBodyEdit");
    m_textBody->setAccessibleName(UiText(app::text::TextTabTitle));
    // With CustomContextMenu the body shows no default menu; a right click only emits
    // customContextMenuRequested.
    m_textBody->setContextMenuPolicy(Qt::CustomContextMenu);
    m_textBody->setAccessibleDescription(
        tr("Tab types a tab. Ctrl+Tab goes to the HTML page, Alt+I to the title, Ctrl+Shift+Tab back."));
    m_htmlView = new QWebEngineView(m_tabs);
    m_htmlView->setObjectName("htmlView");
    m_htmlView->setAccessibleName(UiText(app::text::HtmlTabTitle));
    m_htmlView->setAcceptDrops(false); // a dropped file is an attachment, never a page to open
    // The interceptor is parented to the view, so it is deleted together with the view.
    m_htmlView->page()->setUrlRequestInterceptor(new LocalContentInterceptor(m_htmlView));
    m_htmlView->setUrl(QUrl("about:blank"));
    m_tabs->addTab(m_textBody, UiText(app::text::TextTabTitle));
    m_tabs->addTab(m_htmlView, UiText(app::text::HtmlTabTitle));
    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from inside them too (Tab itself types a tab in the body).
    for (const auto& [keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1}}) {
        // Three bindings because Ctrl+Shift+Tab can come in as Backtab or as Tab with Shift; both
        // step back one page.
        auto* turn = new QAction(this);
        turn->setShortcut(keys);
        // WidgetWithChildrenShortcut makes the keys work only while the focus is in the tab widget
        // or one of its pages.
        turn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(turn, &QAction::triggered, this, [this, step = step] {
            // Adding count keeps the left side non-negative, since % of a negative number is
            // negative in C++: with 2 pages, index 0 and step -1 give (0 - 1 + 2) % 2 = 1.
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + m_tabs->count()) % m_tabs->count());
            // Moving the focus into the new page keeps it inside the tab widget, so the next
            // Ctrl+Tab still matches the shortcut context.
            m_tabs->currentWidget()->setFocus(Qt::TabFocusReason);
        });
        m_tabs->addAction(turn);
    }

    auto* buttons = new QHBoxLayout;
    m_richText = makeButton(tr("Rich Text"), "richTextButton", this);
    m_send = makeButton(tr("Send"), "sendButton", this);
    m_test = makeButton(tr("Test"), "testButton", this);
    m_preview = makeButton(tr("Preview"), "previewButton", this);
    buttons->addWidget(m_richText);
    buttons->addStretch();
    for (QPushButton* button : {m_send, m_test, m_preview})
        buttons->addWidget(button);

    // buildHeader and buildAttachments must run here, before the connections and setTabOrder below
    // read m_subject and the other fields. The stretch factor 1 gives the tab pages all spare
    // height.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeader());
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    layout->addWidget(buildAttachments());

    // What the user changes in the text marks the mail (typing, pasting, undoing); keys that only move
    // the cursor or call a command do not. The sender the server dialogs fill in is theirs, not an edit.
    for (QLineEdit* field : {m_senderAddress, m_senderName, m_recipient, m_subject})
        connect(field, &QLineEdit::textEdited, this, &MailPanel::edited);
    // setPlainText also fires textChanged, hence the m_showing guard; QLineEdit::textEdited fires
    // only on user edits and not on setText, so the header fields need no guard.
    connect(m_textBody, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            emit edited();
    });

    // Tab from the title goes straight into the body, where typing goes on; the pages turn with Ctrl+Tab
    // (or a click), so the page tabs themselves take no keyboard focus.
    m_tabs->tabBar()->setFocusPolicy(Qt::ClickFocus);
    // setTabOrder needs both widgets to exist: Title, then body, then Rich Text.
    setTabOrder(m_subject, m_textBody);
    setTabOrder(m_textBody, m_richText);
}

// Lays out column 0 for the toggle, column 1 for labels and column 2 for the edits, which take the
// extra width; one row per Field, 0 to 3.
QGroupBox* MailPanel::buildHeader() {
    auto* group = new QGroupBox(tr("Mail Header"), this);
    group->setObjectName("headerGroup");
    auto* grid = new QGridLayout(group);
    m_headerToggle = makeToggle("headerToggleButton", tr("Collapse header"),
                                tr("Hide or show the sender and recipient"), group);
    connect(m_headerToggle, &QPushButton::clicked, this, &MailPanel::toggleHeader);
    grid->addWidget(m_headerToggle, 0, 0, Qt::AlignTop);
    struct Field {
        QLineEdit** edit;
        const char* name;
        QString label;
        bool collapsible;
    };
    const Field rows[] = {
        {&m_senderAddress, "senderAddressEdit", tr("Sender's &Mail Address"), true},
        {&m_senderName, "senderNameEdit", tr("Sender's &Name"), true},
        {&m_recipient, "recipientEdit", tr("&Recipient"), true},
        {&m_subject, "subjectEdit", tr("T&itle"), false}, // Alt+T opens the Tools menu
    };
    int row = 0;
    for (const Field& field : rows) {
        auto* label = new QLabel(field.label, group);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(field.name);
        edit->setAccessibleName(withoutMnemonic(field.label));
        // The buddy lets the label's mnemonic, such as Alt+M, move the focus to its edit.
        label->setBuddy(edit);
        grid->addWidget(label, row, 1);
        grid->addWidget(edit, row, 2);
        // Only the three sender and recipient rows go into the list the toggle hides; Title stays
        // visible while collapsed.
        if (field.collapsible)
            m_collapsibleHeader << label << edit;
        *field.edit = edit;
        ++row;
    }
    grid->setColumnStretch(2, 1);
    return group;
}

QGroupBox* MailPanel::buildAttachments() {
    auto* group = new QGroupBox(tr("Attachments"), this);
    group->setObjectName("attachmentGroup");
    auto* layout = new QGridLayout(group);
    m_attachmentToggle = makeToggle("attachmentToggleButton", tr("Collapse attachments"),
                                    tr("Hide or show the attachments"), group);
    connect(m_attachmentToggle, &QPushButton::clicked, this, &MailPanel::toggleAttachments);
    m_attachments = new QListWidget(group);
    m_attachments->setObjectName("attachmentList");
    m_attachments->setAccessibleName(tr("Attachments"));
    // ExtendedSelection lets Shift and Ctrl select several rows for selectedAttachments. With a
    // line spacing of 16 and a frame of 1, the cap below is 16 * 5 + 2 = 82 pixels.
    m_attachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A few lines are enough to see what is attached; the body below the header gets the rest.
    m_attachments->setMaximumHeight(m_attachments->fontMetrics().lineSpacing() * kAttachmentLinesShown +
                                    2 * m_attachments->frameWidth());
    m_deleteAttachment = makeButton(tr("Delete"), "deleteAttachmentButton", group);
    // Stays disabled until showAttachments is given a non-empty list.
    m_deleteAttachment->setEnabled(false);
    m_allocation = makeButton(tr("Allocation"), "allocationButton", group);
    m_allocation->hide();
    layout->addWidget(m_attachmentToggle, 0, 0, Qt::AlignTop);
    // The list spans rows 0 to 2 of column 1, beside Delete in row 0 and Allocation in row 1.
    layout->addWidget(m_attachments, 0, 1, 3, 1);
    layout->addWidget(m_deleteAttachment, 0, 2);
    layout->addWidget(m_allocation, 1, 2);
    layout->setColumnStretch(1, 1);
    return group;
}

void MailPanel::toggleHeader() {
    // "+" means the part is collapsed, so this click shows it again. The accessible name then
    // tells what the next click will do.
    const bool show = m_headerToggle->text() == Expand;
    for (QWidget* widget : m_collapsibleHeader)
        widget->setVisible(show);
    m_headerToggle->setText(show ? Collapse : Expand);
    m_headerToggle->setAccessibleName(show ? tr("Collapse header") : tr("Expand header"));
}

void MailPanel::toggleAttachments() {
    const bool show = m_attachmentToggle->text() == Expand;
    for (QWidget* widget : {static_cast<QWidget*>(m_attachments), static_cast<QWidget*>(m_deleteAttachment),
                            static_cast<QWidget*>(m_allocation)})
        widget->setVisible(show);
    m_attachmentToggle->setText(show ? Collapse : Expand);
    m_attachmentToggle->setAccessibleName(show ? tr("Collapse attachments") : tr("Expand attachments"));
}

void MailPanel::showFields(const session::MailFields& fields) {
    // m_showing stays true only for the setText and setPlainText calls below.
    m_showing = true;
    m_senderAddress->setText(ToQ(fields.senderAddress));
    m_senderName->setText(ToQ(fields.senderName));
    m_recipient->setText(ToQ(fields.recipient));
    m_subject->setText(ToQ(fields.subject));
    // "a\r\nb" in the mail is shown as the two lines "a" and "b".
    m_textBody->setPlainText(ToQ(fields.textBody).replace("\r\n", "\n"));
    m_showing = false;
}

// Reverses showFields: the body "a\nb" is returned as "a\r\nb".
session::MailFields MailPanel::fields() const {
    return {FromQ(m_senderAddress->text()), FromQ(m_senderName->text()), FromQ(m_recipient->text()),
            FromQ(m_subject->text()), FromQ(m_textBody->toPlainText().replace("\n", "\r\n"))};
}

void MailPanel::showAttachments(const std::vector<std::string>& attachments) {
    // The list is rebuilt from scratch, so row i always holds attachments[i] and selected rows
    // index that same vector.
    m_attachments->clear();
    for (const std::string& path : attachments)
        m_attachments->addItem(ToQ(path));
    m_deleteAttachment->setEnabled(!attachments.empty());
}

std::vector<int> MailPanel::selectedAttachments() const {
    // Rows come in the order selectedItems returns them; nothing here sorts them.
    std::vector<int> rows;
    for (const QListWidgetItem* item : m_attachments->selectedItems())
        rows.push_back(m_attachments->row(item));
    return rows;
}

QList<QWidget*> MailPanel::textControls() const {
    return {m_senderAddress, m_senderName, m_recipient, m_subject, m_textBody};
}

} // namespace corvane::ui
