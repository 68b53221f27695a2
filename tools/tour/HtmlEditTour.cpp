#include "HtmlEditTour.h"

#include "html/d_GraphicEdit.h"

#include <QLinearGradient>
#include <QPainter>

namespace corvane::tour {

void TourHtmlEditing(QWidget* parent, const std::filesystem::path& folder, const ShootModal& shoot) {
    QImage picture(480, 320, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(90, 160, 230));
    sky.setColorAt(1, QColor(250, 240, 200));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(240, 200, 60));
    painter.drawEllipse(QPoint(330, 110), 50, 50);
    painter.end();
    shoot("d_GraphicEdit", [&] {
        ui::d_GraphicEdit dialog(picture, {260, 195}, folder, parent);
        dialog.canvas()->setView({80, -20, -10});
        dialog.exec();
    });
}

} // namespace corvane::tour
