/*
 * Builds the fixed-size About dialog, which shows a picture loaded from this library's Qt
 * resources, a centred version line and a single OK button that accepts the dialog. The resources
 * are registered before the picture is read.
 */
#include "main/d_ActiveBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

// The picture lives in this library's resources, which a static library must register itself.
static void initResources() {
    // The macro needs its own function because it cannot be used inside a namespace. The
    // constructor calls it before any resource path is read.
    Q_INIT_RESOURCE(mainwindow);
}

namespace corvane::ui {

namespace {

/// The size the picture is stretched to.
constexpr int PictureWidth = 320;
constexpr int PictureHeight = 160;

} // namespace

d_ActiveBox::d_ActiveBox(QWidget* parent) : QDialog(parent) {
    // This must come before the pixmap is loaded from ":/main/about.svg". Without it the path
    // would not resolve and the label would stay blank.
    initResources();
    setObjectName("d_ActiveBox");
    setWindowTitle(tr("About Corvane"));
    auto* picture = new QLabel(this);
    picture->setObjectName("aboutPicture");
    picture->setPixmap(QPixmap(":/main/about.svg"));
    // Scaled contents stretch the pixmap to the label's fixed 320 by 160, whatever the picture's
    // own size, so its aspect ratio is not kept.
    picture->setScaledContents(true);
    picture->setFixedSize(PictureWidth, PictureHeight);
    picture->setAccessibleName(tr("Corvane"));
    auto* version = new QLabel(tr("Corvane Version 11"), this);
    version->setObjectName("aboutText");
    version->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName("aboutButtons");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(version);
    layout->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace corvane::ui
