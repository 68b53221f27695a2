/*
 * Shows a preview::MailPreviewForm one record at a time in a resizable dialog: a read-only Text
 * page and an HTML page in tabs, Previous/Next with a counter, two check boxes, and a fixed size
 * column. Each control that moves or changes the form calls it and then showRecord(). showRecord()
 * asks the form for the page and the navigation state and redraws both pages, the counter and the
 * buttons. Resize events of either page, caught by eventFilter(), refresh the shown pane size. The
 * placement is restored after the default size is set and saved in done().
 */
#include "tools/d_Preview.h"

#include "app/TextId.h"
#include "common/LocalContentInterceptor.h"
#include "common/MessageBox.h"
#include "common/SavedPlacement.h"
#include "common/UiText.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace corvane::ui {

namespace {

/// The placement of the window in the settings file's section "WINDOW".
constexpr const char* PlacementName = "PreviewForm";
/// The smallest HTML pane the window allows: the narrowest phone screen of the list, upright.
constexpr QSize SmallestPane(320, 240);
// A fixed width, so all extra window width goes to the tab widget on the left.
constexpr int SizeColumnWidth = 200;

/// Phone screens in CSS pixels, width X height, in landscape.
struct ScreenSize {
    const char* label;
    const char* size;
};
// Shown in this order as label and size rows in the size column. The labels are marked for
// translation in d_Preview's context and translated through tr() when the rows are built.
constexpr ScreenSize CommonScreens[] = {
    {QT_TRANSLATE_NOOP("corvane::ui::d_Preview", "iPhone 5:"), "568X320"},
    {QT_TRANSLATE_NOOP("corvane::ui::d_Preview", "iPhone 6:"), "667X375"},
    {QT_TRANSLATE_NOOP("corvane::ui::d_Preview", "Galaxy Note 2:"), "640X360"},
    {QT_TRANSLATE_NOOP("corvane::ui::d_Preview", "Galaxy Note:"), "640X400"},
    {QT_TRANSLATE_NOOP("corvane::ui::d_Preview", "Galaxy S5:"), "640X360"},
    {QT_TRANSLATE_NOOP("corvane::ui::d_Preview", "Galaxy S4:"), "640X360"},
    {QT_TRANSLATE_NOOP("corvane::ui::d_Preview", "Sony Xperia Z:"), "640X360"},
};

// Auto-default is off so Enter keeps going to Close, the dialog's default button, instead of a
// navigation button that has focus.
QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* MakeCheck(const QString& text, const char* name, QWidget* parent) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(name);
    return check;
}

} // namespace

d_Preview::d_Preview(QWidget* parent, std::unique_ptr<preview::MailPreviewForm> form, const QFont& textFont,
                     std::filesystem::path settingsFile)
    : QDialog(parent), m_form(std::move(form)), m_settingsFile(std::move(settingsFile)) {
    setObjectName("d_Preview");
    setWindowTitle(tr("Preview"));
    setSizeGripEnabled(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("previewTabs");
    m_text = new QPlainTextEdit(m_tabs);
    m_text->setObjectName("previewText");
    m_text->setAccessibleName(UiText(app::text::TextTabTitle));
    m_text->setReadOnly(true);
    // Read-only but still selectable by mouse and keyboard, so the previewed text can be copied.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(textFont);
    m_text->setMinimumSize(SmallestPane);
    m_html = new QWebEngineView(m_tabs);
    m_html->setObjectName("previewHtml");
    m_html->setAccessibleName(UiText(app::text::HtmlTabTitle));
    // Every URL request of the HTML page passes through LocalContentInterceptor.
    m_html->page()->setUrlRequestInterceptor(new LocalContentInterceptor(m_html));
    m_html->setMinimumSize(SmallestPane);
    // The dialog filters both pages' events so it sees their resize events; see eventFilter().
    m_html->installEventFilter(this);
    m_text->installEventFilter(this);
    m_tabs->addTab(m_text, UiText(app::text::TextTabTitle));
    m_tabs->addTab(m_html, UiText(app::text::HtmlTabTitle));

    m_previous = MakeButton(tr("&Previous"), "previousButton", this);
    m_next = MakeButton(tr("&Next"), "nextButton", this);
    m_counter = new QLabel(this);
    m_counter->setObjectName("counterLabel");
    m_counter->setAlignment(Qt::AlignCenter);
    // Reserves room for a seven-digit number on each side of the slash, so the buttons do not
    // shift as the counter text changes.
    m_counter->setMinimumWidth(fontMetrics().horizontalAdvance("0000000/0000000"));
    m_selectedOnly = MakeCheck(tr("Show &selected records only"), "selectedOnlyCheck", this);
    m_header = MakeCheck(tr("Show &header text"), "headerCheck", this);
    auto* close = new QPushButton(tr("&Close"), this);
    close->setObjectName("closeButton");
    close->setDefault(true);

    auto* navigation = new QHBoxLayout;
    navigation->addStretch(1);
    navigation->addWidget(m_previous);
    navigation->addWidget(m_counter);
    navigation->addWidget(m_next);
    navigation->addStretch(1);
    navigation->addWidget(m_selectedOnly);
    navigation->addWidget(m_header);

    auto* left = new QVBoxLayout;
    left->addWidget(m_tabs, 1);
    left->addLayout(navigation);
    auto* right = new QVBoxLayout;
    right->addWidget(buildSizeColumn());
    right->addStretch(1);
    right->addWidget(close, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    // Set before the toggled handlers are connected, so this initial value calls neither
    // setSelectedOnly nor showRecord.
    m_selectedOnly->setChecked(m_form->selectedOnly());
    connect(m_previous, &QPushButton::clicked, this, [this] {
        m_form->previous();
        showRecord();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_form->next();
        showRecord();
    });
    // A failure of setSelectedOnly becomes a warning. The record is redrawn either way, from
    // whatever state the form then holds.
    connect(m_selectedOnly, &QCheckBox::toggled, this, [this](bool on) {
        try {
            m_form->setSelectedOnly(on);
        } catch (const std::exception& e) {
            MessageBox::warn(this, windowTitle(), ToQ(e.what()));
        }
        showRecord();
    });
    connect(m_header, &QCheckBox::toggled, this, [this](bool on) {
        m_form->setHeaderShown(on);
        showRecord();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // The default size is applied first; RestorePlacement may replace it with the stored
    // placement. showRecord() runs last, once every widget it touches exists.
    resize(900, 640);
    RestorePlacement(this, m_settingsFile, PlacementName);
    showRecord();
}

d_Preview::~d_Preview() = default;

// Builds the right-hand column: read-only Height and Width fields for the current pane, above the
// list of screen sizes to compare with.
QWidget* d_Preview::buildSizeColumn() {
    auto* column = new QWidget(this);
    column->setFixedWidth(SizeColumnWidth);
    auto* current = new QGroupBox(tr("Current Window Size (pixels)"), column);
    current->setObjectName("currentSizeGroup");
    auto* currentForm = new QFormLayout(current);
    auto addValue = [&](const QString& label, const char* name) {
        auto* value = new QLineEdit(current);
        value->setObjectName(name);
        value->setReadOnly(true);
        auto* caption = new QLabel(label, current);
        caption->setBuddy(value);
        currentForm->addRow(caption, value);
        return value;
    };
    m_height = addValue(tr("Hei&ght:"), "heightValue");
    m_width = addValue(tr("&Width:"), "widthValue");

    auto* common = new QGroupBox(tr("Common Screen Sizes"), column);
    common->setObjectName("commonSizesGroup");
    auto* commonForm = new QFormLayout(common);
    for (const ScreenSize& screen : CommonScreens)
        commonForm->addRow(tr(screen.label), new QLabel(QString::fromLatin1(screen.size), common));

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(current);
    layout->addWidget(common);
    return column;
}

void d_Preview::showRecord() {
    preview::PreviewPage page;
    try {
        page = m_form->show();
    } catch (const std::exception& e) {
        MessageBox::warn(this, windowTitle(), ToQ(e.what()));
    }
    // If show() threw, page keeps its default value and that is shown after the warning. CR LF
    // pairs become single LF for the plain-text editor.
    m_text->setPlainText(ToQ(page.text).replace("\r\n", "\n"));
    // An empty page path loads about:blank, so the previous record's HTML does not stay on screen.
    m_html->setUrl(page.htmlPage.empty() ? QUrl("about:blank") : QUrl::fromLocalFile(PathToQ(page.htmlPage)));
    // Navigation is read after show(), so the counter and the enabled buttons match the form's
    // current position.
    const preview::PreviewNavigation navigation = m_form->navigation();
    m_counter->setText(ToQ(navigation.counter));
    m_previous->setEnabled(navigation.previousEnabled);
    m_next->setEnabled(navigation.nextEnabled);
}

void d_Preview::showPaneSize() {
    // The pages share one size; a hidden page hears of a resize only when it is shown again.
    const QSize pane = m_tabs->currentWidget()->size();
    m_height->setText(QString::number(pane.height()));
    m_width->setText(QString::number(pane.width()));
}

bool d_Preview::eventFilter(QObject* watched, QEvent* event) {
    // Only resize events of the two pages are acted on. Every event still goes on to the base
    // filter, so nothing is swallowed here.
    if ((watched == m_html || watched == m_text) && event->type() == QEvent::Resize)
        showPaneSize();
    return QDialog::eventFilter(watched, event);
}

void d_Preview::done(int result) {
    (void)SavePlacement(this, m_settingsFile, PlacementName); // kept when it can be
    QDialog::done(result);
}

} // namespace corvane::ui
