#pragma once
// Draws pages of the grid printout with QPainter, on a printer or on the preview's screen.

#include "db/GridPageDrawing.h"

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace corvane::ui {

class GridFontMeasure;

/// The measures the layout needs from `printer` (its page as set now) and the screen of `screenOf`.
[[nodiscard]] db::PrinterMeasures PrinterMeasuresOf(QPrinter& printer, const QWidget* screenOf);

/// Draws page `number` of `layout` with `painter`, whose origin is the printable area's top-left corner in
/// printer device units: the header row, the cells of its rows (check boxes for "Sent" and "Select"), then
/// every border. `rowAt` reads a row's record.
void PaintGridPage(QPainter& painter, const db::GridPrintLayout& layout, int number,
                   const std::function<db::Record(int row)>& rowAt, const GridFontMeasure& fonts);

} // namespace corvane::ui
