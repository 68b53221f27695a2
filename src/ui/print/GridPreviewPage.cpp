/*
 * Shows one page as white paper with a grey border, sized to the paper at the zoom. Painting hands
 * the painter, moved and scaled into printer dots, to the callback from setPaper, and emits
 * pageShown only when that callback drew a laid-out page.
 */
#include "print/GridPreviewPage.h"

#include <QPainter>

#include <cmath>

namespace corvane::ui {

namespace {

constexpr int Border = 8; // grey around the paper

} // namespace

GridPreviewPage::GridPreviewPage(QWidget* parent) : QWidget(parent) {
    setObjectName("previewPage");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Dark);
}

void GridPreviewPage::setPaper(QSize dots, std::function<bool(QPainter&)> paint) {
    // An empty size becomes at least 1 by 1.
    m_paper = dots.expandedTo({1, 1});
    m_paint = std::move(paint);
    setZoom(m_zoom);
}

void GridPreviewPage::setZoom(double zoom) {
    m_zoom = zoom;
    // Paper 4960 dots wide at zoom 0.1 gives 496 pixels plus 16 of border: 512.
    setFixedSize(static_cast<int>(std::lround(m_paper.width() * zoom)) + 2 * Border,
                 static_cast<int>(std::lround(m_paper.height() * zoom)) + 2 * Border);
    update();
}

void GridPreviewPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect paper(Border, Border, width() - 2 * Border, height() - 2 * Border);
    painter.fillRect(paper, Qt::white);
    painter.setPen(Qt::black);
    // The outline is drawn one pixel in so its right and bottom edges stay inside the paper.
    painter.drawRect(paper.adjusted(0, 0, -1, -1));
    painter.translate(Border, Border);
    painter.scale(m_zoom, m_zoom);
    if (m_paint && m_paint(painter))
        emit pageShown();
}

} // namespace corvane::ui
