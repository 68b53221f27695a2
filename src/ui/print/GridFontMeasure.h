#pragma once
// Text measures of the grid printout's font on a printer, for the core's layout.

#include "db/GridPrintLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <map>

class QPaintDevice;

namespace corvane::ui {

/// The print font of the face `family` at any pixel height on `device` (a QPrinter), which must outlive
/// it. Long texts break at word boundaries, inside a word when one word is wider than the cell, exactly
/// as PaintGridPage draws them.
class GridFontMeasure : public db::GridTextMeasure {
public:
    GridFontMeasure(const QString& family, QPaintDevice* device);

    [[nodiscard]] int textWidth(std::string_view text, int fontHeight) const override;
    [[nodiscard]] int textHeight(std::string_view text, int fontHeight, int width, bool wrap) const override;
    /// The font drawn at `fontHeight` pixels.
    [[nodiscard]] QFont font(int fontHeight) const;

private:
    const QFontMetrics& metrics(int fontHeight) const;

    QString m_family;
    QPaintDevice* m_device;
    mutable std::map<int, QFontMetrics> m_metrics;
};

/// A cell text as drawn on one line: line breaks become spaces.
[[nodiscard]] QString OneLine(std::string_view text);

} // namespace corvane::ui
