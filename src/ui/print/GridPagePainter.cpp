/*
 * Turns the core's description of a page into QPainter calls, and reads from the printer the
 * measures the layout needs. PaintGridPage asks DrawGridPage for a page's cells and borders,
 * scales the painter by the layout's scale, draws each cell's text clipped to its cell and check
 * cells as boxes, then draws every border in one call over the cells.
 */
#include "print/GridPagePainter.h"

#include "print/GridFontMeasure.h"

#include <QLine>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextOption>
#include <QWidget>

#include <algorithm>

namespace corvane::ui {

namespace {

QRect ToQ(const db::GridRect& r) {
    // The corner form of QRect is inclusive, so one is taken off right and bottom: left 10 and
    // right 20 give a QRect 10 wide.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

Qt::Alignment AlignmentOf(db::ColumnAlignment alignment) {
    switch (alignment) {
    case db::ColumnAlignment::Right:
        return Qt::AlignRight;
    case db::ColumnAlignment::Centre:
        return Qt::AlignHCenter;
    // Left and any other alignment draw left-aligned.
    default:
        return Qt::AlignLeft;
    }
}

void PaintCheckBox(QPainter& painter, const db::GridCell& cell, int lineHeight, int insetY) {
    const QRect area = ToQ(cell.textArea);
    // The side is the smallest of the area's width and height and the line height less both
    // insets, at least 1: an area 40 by 30, line height 24 and inset 3 give 18.
    const int side = std::max(1, std::min({area.width(), area.height(), lineHeight - 2 * insetY}));
    const QRect box(area.center().x() - side / 2, area.top(), side, side);
    painter.drawRect(box);
    if (!cell.checked)
        return;
    // The tick's points lie at fifths of the side: with side 20, at 4, 8 and 16 across.
    const QPolygon tick({QPoint(box.left() + side / 5, box.top() + side / 2),
                         QPoint(box.left() + side * 2 / 5, box.bottom() - side / 5),
                         QPoint(box.right() - side / 5, box.top() + side / 5)});
    painter.drawPolyline(tick);
}

} // namespace

db::PrinterMeasures PrinterMeasuresOf(QPrinter& printer, const QWidget* screenOf) {
    // The printable area's offset within the paper, its size, the printer's resolution and the
    // screen's are returned, in that order.
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const QScreen* screen = screenOf && screenOf->screen() ? screenOf->screen() : nullptr;
    // Without a widget or a screen, 96 dpi is taken on both axes.
    const int screenDpiX = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    const int screenDpiY = screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
    return {page.left() - paper.left(), page.top() - paper.top(), page.width(), page.height(),
            printer.logicalDpiX(),      printer.logicalDpiY(),    screenDpiX,   screenDpiY};
}

void PaintGridPage(QPainter& painter, const db::GridPrintLayout& layout, int number,
                   const std::function<db::Record(int row)>& rowAt, const GridFontMeasure& fonts) {
    const db::GridPageDrawing drawing = db::DrawGridPage(layout, number, rowAt);
    // save and the closing restore leave the caller's transform, font and pen as they were.
    painter.save();
    painter.scale(layout.scale(), layout.scale());
    painter.setFont(fonts.font(layout.fontHeight()));
    // The border pen is a third of the gap wide, at least 1: a gap of 7 gives 2.
    painter.setPen(QPen(Qt::black, std::max(1, layout.gap() / 3)));
    const bool wrap = layout.settings().stretchLongLines;
    for (const db::GridCell& cell : drawing.cells) {
        if (cell.kind == db::GridCell::Kind::Check) {
            PaintCheckBox(painter, cell, layout.lineHeight(), layout.insetY());
            continue;
        }
        // Check cells are handled above this test, so an empty text never hides a box.
        if (cell.text.empty())
            continue;
        const QRect area = ToQ(cell.textArea);
        painter.save();
        // Clipping to the whole cell stops a long text from running into the next cell.
        painter.setClipRect(ToQ(cell.cell));
        // Only Text cells wrap, and only with stretchLongLines; the others are drawn on one line
        // through OneLine, matching how GridFontMeasure::textHeight measures them.
        if (wrap && cell.kind == db::GridCell::Kind::Text) {
            QString text = QString::fromStdString(cell.text);
            text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QChar::LineSeparator);
            QTextOption option(AlignmentOf(cell.alignment) | Qt::AlignTop);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            painter.drawText(QRectF(area), text, option);
        } else {
            painter.drawText(area, int(AlignmentOf(cell.alignment) | Qt::AlignTop | Qt::TextSingleLine),
                             OneLine(cell.text));
        }
        painter.restore();
    }
    QVector<QLine> lines;
    lines.reserve(static_cast<qsizetype>(drawing.lines.size()));
    for (const db::GridLine& line : drawing.lines)
        lines.append(QLine(line.x1, line.y1, line.x2, line.y2));
    painter.drawLines(lines);
    painter.restore();
}

} // namespace corvane::ui
