#include "main/d_FieldShow.h"

// A placeholder until the window lands: an empty tool window.

namespace corvane::ui {

d_FieldShow::d_FieldShow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("FieldShow");
    setWindowTitle("Fields");
}

void d_FieldShow::setCaptions(const std::vector<std::string>&) {}

} // namespace corvane::ui
