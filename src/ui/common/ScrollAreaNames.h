#pragma once
// Names for the parts of a list or text area that a screen reader meets besides its content.

#include <QString>

class QAbstractScrollArea;

namespace corvane::ui {

/// Gives the scroll bars of `area` (and, for a table, its headers and corner button) names of their own
/// built from `name`, the name the area has itself ("Records": "Scroll Records up and down", ...), so that
/// no two controls of a window share a name.
void NameScrollAreaParts(QAbstractScrollArea* area, const QString& name);

} // namespace corvane::ui
