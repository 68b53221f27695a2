/*
 * Measures cell texts in the print font for the layout, so that widths and heights agree with what
 * PaintGridPage draws on the printer. Metrics for each pixel height are built once and kept in a
 * map. textHeight builds a full QTextLayout only for a wrapping text that holds a line break or is
 * wider than its cell.
 */
#include "print/GridFontMeasure.h"

#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace corvane::ui {

GridFontMeasure::GridFontMeasure(const QString& family, QPaintDevice* device)
    : m_family(family), m_device(device) {}

QFont GridFontMeasure::font(int fontHeight) const {
    QFont font(m_family);
    // A height of zero or less still gives a usable font, one pixel high.
    font.setPixelSize(std::max(1, fontHeight));
    return font;
}

const QFontMetrics& GridFontMeasure::metrics(int fontHeight) const {
    // The cache is mutable so that const measuring calls can fill it; a std::map keeps earlier
    // entries in place on insert, so a returned reference stays valid after later heights are
    // added.
    auto found = m_metrics.find(fontHeight);
    if (found == m_metrics.end())
        found = m_metrics.emplace(fontHeight, QFontMetrics(font(fontHeight), m_device)).first;
    return found->second;
}

QString OneLine(std::string_view text) {
    QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Line feeds become spaces and carriage returns vanish, so "a\r\nb" measures as "a b".
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    return line;
}

int GridFontMeasure::textWidth(std::string_view text, int fontHeight) const {
    return metrics(fontHeight).horizontalAdvance(OneLine(text));
}

int GridFontMeasure::textHeight(std::string_view text, int fontHeight, int width, bool wrap) const {
    const QFontMetrics& fm = metrics(fontHeight);
    // Without wrapping, a cell is one line high whatever its text.
    if (!wrap)
        return fm.height();
    QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Most cells hold one short line: its width alone tells that it needs no breaking, far more cheaply
    // than a text layout.
    if (!all.contains(QLatin1Char('\n')) && !all.contains(QLatin1Char('\r')) &&
        fm.horizontalAdvance(all) <= width)
        return fm.height();
    // Explicit breaks become QChar::LineSeparator so that the layout starts a new line there,
    // prepared the same way as the text PaintGridPage wraps.
    all.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(all, font(fontHeight), m_device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Each line gets the cell's width, and the line heights are summed and rounded up: two
        // lines of 14.4 give 28.8, returned as 29.
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height));
}

} // namespace corvane::ui
