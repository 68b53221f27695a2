#pragma once
// The page settings of the database editor's grid printout ("Printer setup") and the columns it prints.

#include <string>

namespace corvane::db {

/// How a grid wider than the printable width is made to fit when `fitWidth` is on.
enum class GridFitMethod {
    ScaleWholeGrid,    ///< the whole drawing shrinks, text and lines alike
    ChangeColumnWidth, ///< the columns and the font shrink by the same factor
};

/// The editor's page settings; they start with these defaults each time the editor opens and live as long
/// as it does. Margins are whole centimetres from the paper edge.
struct GridPrintSettings {
    int topMargin = 1;
    int bottomMargin = 1;
    int leftMargin = 1;
    int rightMargin = 1;
    bool fitWidth = true; ///< make the grid no wider than the printable width
    GridFitMethod fitMethod = GridFitMethod::ChangeColumnWidth;
    bool optimalColumnWidth = false; ///< size each column to its widest text
    bool stretchLongLines = true;    ///< break long cell texts into lines; rows grow to hold them
    bool colored = true;             ///< kept with the others; the printout does not depend on it
    std::string fontName;            ///< face of the print font; empty keeps the records list's face

    friend bool operator==(const GridPrintSettings&, const GridPrintSettings&) = default;
};

} // namespace corvane::db
