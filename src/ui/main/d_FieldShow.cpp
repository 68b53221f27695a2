#include "main/d_FieldShow.h"

#include "common/UiText.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {
constexpr int kFieldCount = 24;  ///< the merge fields: 20 database fields, the date, three automatic texts
constexpr int kEdge = 10;        ///< distance of the column from the left and top edges
constexpr int kGap = 1;          ///< between two buttons
constexpr int kArrowSteps = 100; ///< an arrow click scrolls this fraction of the range
constexpr int kPageSteps = 10;   ///< a click beside the thumb scrolls this fraction of the range
} // namespace

d_FieldShow::d_FieldShow(QWidget* parent) : QWidget(parent, Qt::Tool), m_scroll(new QScrollArea(this)) {
    setObjectName("d_FieldShow");
    setWindowTitle(tr("Fields"));
    setAccessibleName(tr("Merge fields"));
    // A tool window: it never takes the keyboard from the window the user types in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(kEdge, kEdge, kEdge, kEdge);
    columnLayout->setSpacing(kGap);
    for (int position = 1; position <= kFieldCount; ++position) {
        auto* button = new QPushButton(column);
        button->setObjectName(QStringLiteral("field%1").arg(position));
        button->setAutoDefault(false);
        // A click leaves the keyboard where the user was typing; Tab still reaches the buttons.
        button->setFocusPolicy(Qt::TabFocus);
        columnLayout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, position] { chooseField(position); });
        m_buttons.push_back(button);
    }
    columnLayout->addStretch();
    m_scroll->setObjectName("fieldScroll");
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->verticalScrollBar()->setAccessibleName(tr("Scroll the fields"));
    m_scroll->setWidget(column);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, bar, [bar](int, int max) {
        bar->setSingleStep(std::max(1, max / kArrowSteps));
        bar->setPageStep(std::max(1, max / kPageSteps));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_captions.resize(kFieldCount);
}

void d_FieldShow::setCaptions(const std::vector<std::string>& captions) {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_captions[i] = i < captions.size() ? ToQ(captions[i]) : QString();
        QString label = m_captions[i];
        m_buttons[i]->setText(label.replace('&', "&&"));
        m_buttons[i]->setAccessibleName(m_captions[i]);
        m_buttons[i]->setToolTip(tr("Insert %1 where you are typing").arg("[[" + m_captions[i] + "]]"));
    }
    fitCaptions();
}

void d_FieldShow::fitCaptions() {
    // Wide enough for the longest caption beside the scroll bar.
    m_scroll->widget()->adjustSize();
    const int needed = m_scroll->widget()->sizeHint().width() +
                       m_scroll->verticalScrollBar()->sizeHint().width() + 2 * m_scroll->frameWidth();
    setMinimumWidth(needed);
    if (width() < needed)
        resize(needed, height());
}

void d_FieldShow::showEvent(QShowEvent* event) {
    fitCaptions(); // the style and font are final once shown
    QWidget::showEvent(event);
}

void d_FieldShow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

/// Puts the tag of field `position` (1 to 24) on the clipboard, replacing its content, and reports it.
void d_FieldShow::chooseField(int position) {
    const QString tag = "[[" + m_captions[static_cast<std::size_t>(position - 1)] + "]]";
    QGuiApplication::clipboard()->setText(tag);
    emit tagChosen(tag);
}

} // namespace corvane::ui
