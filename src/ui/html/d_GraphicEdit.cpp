/*
 * Fits a picture into a frame of fixed size. GraphicCanvas holds the image, a view (offset and
 * zoom) and a background colour, and rendered() draws them into an image of exactly the frame's
 * size. That image is what is painted and what is saved, so the saved file matches the screen. The
 * mouse, the arrow keys and the dialog's buttons all change the view through setView, whose
 * viewChanged signal has d_GraphicEdit refresh its status labels and swatch. Accepting saves the
 * rendered frame as a JPEG in the given folder and keeps its path.
 */
#include "html/d_GraphicEdit.h"

#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <ctime>

namespace corvane::ui {

GraphicCanvas::GraphicCanvas(const QImage& picture, html::FrameSize frame, QWidget* parent)
    : QWidget(parent), m_picture(picture), m_frame(frame) {
    setObjectName("graphicCanvas");
    setAccessibleName(tr("Picture"));
    // The canvas is fixed to the frame's size, so one widget pixel is one pixel of the saved
    // picture.
    setFixedSize(frame.width, frame.height);
    setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::StrongFocus); // the arrow keys move the picture, + and - zoom it
    setToolTip(tr("Drag the picture, or move it with the arrow keys (Shift: 10 pixels); + and - zoom."));
}

void GraphicCanvas::keyPressEvent(QKeyEvent* event) {
    // Shift makes each arrow key move the picture 10 pixels instead of 1.
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left:
        setView(html::Dragged(m_view, -step, 0));
        break;
    case Qt::Key_Right:
        setView(html::Dragged(m_view, step, 0));
        break;
    case Qt::Key_Up:
        setView(html::Dragged(m_view, 0, -step));
        break;
    case Qt::Key_Down:
        setView(html::Dragged(m_view, 0, step));
        break;
    case Qt::Key_Plus:
        setView(html::Magnify(m_view));
        break;
    case Qt::Key_Minus:
        setView(html::Shrink(m_view));
        break;
    default:
        // Other keys go to QWidget, so Tab and the dialog's keys keep working.
        QWidget::keyPressEvent(event);
    }
}

void GraphicCanvas::setView(const html::GraphicView& view) {
    m_view = view;
    update();
    // Every change of view or colour goes through a setter that repaints and signals, which keeps
    // the status bar in step.
    emit viewChanged();
}

void GraphicCanvas::setBackground(const QColor& colour) {
    m_background = colour;
    update();
    emit viewChanged();
}

QImage GraphicCanvas::rendered() const {
    QImage canvas(m_frame.width, m_frame.height, QImage::Format_RGB32);
    // Parts of the frame that the picture does not cover show the background colour.
    canvas.fill(m_background);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const html::FrameSize drawn = html::DrawnSize({m_picture.width(), m_picture.height()}, m_view.zoom);
    // The picture is drawn at the view's offset, scaled to the size DrawnSize gives for the zoom,
    // and clipped to the frame.
    painter.drawImage(QRect(m_view.x, m_view.y, drawn.width, drawn.height), m_picture);
    return canvas;
}

void GraphicCanvas::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, rendered());
}

void GraphicCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragFrom = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
}

void GraphicCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    const QPoint at = event->position().toPoint();
    // The move is counted from the last mouse position, not from the press: going from (10,10) to
    // (13,8) drags by (3,-2), and the next move starts at (13,8).
    setView(html::Dragged(m_view, at.x() - m_dragFrom.x(), at.y() - m_dragFrom.y()));
    m_dragFrom = at;
}

void GraphicCanvas::mouseReleaseEvent(QMouseEvent*) {
    // The drag ends on any button's release.
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

d_GraphicEdit::d_GraphicEdit(const QImage& picture, html::FrameSize frame, std::filesystem::path folder,
                             QWidget* parent)
    : QDialog(parent), m_frame(frame), m_folder(std::move(folder)) {
    setObjectName("d_GraphicEdit");
    setWindowTitle(tr("Graphic Edit"));
    m_canvas = new GraphicCanvas(picture, frame, this);

    const auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* magnify = button(tr("&Magnify"), "magnifyButton");
    QPushButton* shrink = button(tr("&Shrink"), "shrinkButton");
    QPushButton* revert = button(tr("&Revert"), "revertButton");
    QPushButton* colour = button(tr("Background &Color"), "backgroundColorButton");
    m_swatch = new QPushButton(this);
    m_swatch->setObjectName("backgroundSwatch");
    m_swatch->setAccessibleName(tr("Background color"));
    m_swatch->setFixedSize(24, 24);
    m_swatch->setAutoDefault(false);
    connect(magnify, &QPushButton::clicked, this,
            [this] { m_canvas->setView(html::Magnify(m_canvas->view())); });
    connect(shrink, &QPushButton::clicked, this,
            [this] { m_canvas->setView(html::Shrink(m_canvas->view())); });
    connect(revert, &QPushButton::clicked, this, [this] { m_canvas->setView(html::Revert()); });
    connect(colour, &QPushButton::clicked, this, &d_GraphicEdit::chooseBackground);
    connect(m_swatch, &QPushButton::clicked, this, &d_GraphicEdit::chooseBackground);
    // The status bar follows every change of the canvas, whether it comes from the mouse, the keys
    // or the buttons.
    connect(m_canvas, &GraphicCanvas::viewChanged, this, &d_GraphicEdit::showStatus);

    auto* tools = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(magnify), static_cast<QWidget*>(shrink), static_cast<QWidget*>(revert),
          static_cast<QWidget*>(colour), static_cast<QWidget*>(m_swatch)})
        tools->addWidget(w);
    tools->addStretch();

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_frameText = new QLabel(this);
    m_frameText->setObjectName("frameText");
    m_zoomText = new QLabel(this);
    m_zoomText->setObjectName("zoomText");
    m_offsetText = new QLabel(this);
    m_offsetText->setObjectName("offsetText");
    status->addWidget(m_frameText);
    status->addWidget(m_zoomText);
    status->addWidget(m_offsetText);
    status->addWidget(new QLabel(tr("Use the mouse to adjust the graphic's position and size."), this), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_canvas, 0, Qt::AlignCenter);
    layout->addWidget(OkCancelButtons(this));
    layout->addWidget(status);
    // The labels and the swatch are filled once before the first change of view.
    showStatus();
}

void d_GraphicEdit::showStatus() {
    m_frameText->setText(ToQ(html::FrameText(m_frame)));
    m_zoomText->setText(ToQ(html::ZoomText(m_canvas->view().zoom)));
    m_offsetText->setText(ToQ(html::OffsetText(m_canvas->view())));
    // QColor::name() gives "#rrggbb", which the style sheet takes as the swatch's colour.
    m_swatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(m_canvas->background().name()));
}

void d_GraphicEdit::chooseBackground() {
    const QColor chosen = QColorDialog::getColor(m_canvas->background(), this, tr("Background Color"));
    if (chosen.isValid())
        m_canvas->setBackground(chosen);
}

void d_GraphicEdit::accept() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The file name comes from the folder and the local time.
    const std::filesystem::path file = html::FittedPictureFile(m_folder, local);
    // The image is saved as a JPEG at quality 90. If saving fails the dialog stays open and
    // savedFile() stays unset.
    if (!m_canvas->rendered().save(PathToQ(file), "JPEG", 90)) {
        MessageBox::warn(this, windowTitle(), tr("The picture could not be saved as %1.").arg(PathToQ(file)));
        return;
    }
    m_saved = file;
    QDialog::accept();
}

} // namespace corvane::ui
