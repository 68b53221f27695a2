/*
 * Shoots four Tools menu text dialogs, each built from a literal value it shows at once, with
 * nothing shared between shots.
 */
#include "TextToolsTour.h"

#include "tools/d_AutoFrame.h"
#include "tools/d_AutoLine.h"
#include "tools/d_AutoWrap.h"
#include "tools/d_countChar.h"

namespace corvane::tour {

void TourTextTools(QWidget* parent, const ShootModal& shoot) {
    shoot("d_AutoLine", [&] {
        ui::d_AutoLine dialog(ui::AutoLineMemory{}, parent);
        dialog.exec();
    });
    shoot("d_AutoFrame", [&] {
        ui::d_AutoFrame dialog(QStringLiteral("■"), parent);
        dialog.exec();
    });
    shoot("d_countChar", [&] {
        // Two sample counts, 1234 and 2310, as the dialog's initial numbers.
        ui::d_countChar dialog(mail::CharacterCount{1234, 2310}, parent);
        dialog.exec();
    });
    shoot("d_AutoWrap", [&] {
        ui::d_AutoWrap dialog(mail::AutoWrap{true, 72}, parent);
        dialog.exec();
    });
}

} // namespace corvane::tour
