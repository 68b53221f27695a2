/*
 * Shoots the HTML template picker, the form editor at three of its steps and the picture fitting
 * window on a picture drawn here. All three form editor shots build their dialog on one working
 * copy of the Newsletter template, made once from the template library.
 */
#include "HtmlEditTour.h"

#include "html/TemplateLibrary.h"
#include "html/d_FormEdit.h"
#include "html/d_GraphicEdit.h"
#include "html/d_HTMLTempSelect.h"

#include <QLinearGradient>
#include <QPainter>

namespace corvane::tour {

void TourHtmlEditing(QWidget* parent, const app::Folders& folders, const ShootModal& shoot) {
    const std::filesystem::path library = html::LibraryFolder(folders);
    shoot("d_HTMLTempSelect", [&] {
        ui::d_HTMLTempSelect dialog(library, "Newsletter", parent);
        dialog.exec();
    });
    const html::WorkingCopy copy = html::PrepareWorkingFolder(folders, library / "Newsletter", {});
    // The first step (a colour), a picture and a text.
    for (const auto& [name, step] :
         {std::pair{"d_FormEdit", 0}, {"d_FormEdit-picture", 1}, {"d_FormEdit-text", 3}})
        shoot(name, [&, step = step] {
            ui::d_FormEdit dialog(folders, "Newsletter", copy.fileList, QFont("Courier", 12), parent);
            dialog.goToStep(step);
            dialog.exec();
        });

    // A 480 by 320 sample: a vertical sky gradient with a filled disc of radius 50 centred at
    // (330, 110).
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
        // Receives the drawn picture, a 260 by 195 size and the temp folder; the view is set
        // before exec so the shot shows it.
        ui::d_GraphicEdit dialog(picture, {260, 195}, folders.temp, parent);
        dialog.canvas()->setView({80, -20, -10});
        dialog.exec();
    });
}

} // namespace corvane::tour
