#pragma once
// The window "Graphic Edit": a picture fitted into the frame of a template's picture by dragging and
// zooming on a canvas of the frame's size, saved as a JPEG file in the working folder.

#include "html/GraphicEdit.h"

#include <QColor>
#include <QDialog>
#include <QImage>

#include <filesystem>

class QLabel;
class QPushButton;

namespace corvane::ui {

/// The canvas: the picture drawn at the view's offset and zoom over the background colour; dragging with
/// the mouse moves it.
class GraphicCanvas : public QWidget {
    Q_OBJECT
public:
    GraphicCanvas(const QImage& picture, html::FrameSize frame, QWidget* parent = nullptr);

    [[nodiscard]] const html::GraphicView& view() const { return m_view; }
    void setView(const html::GraphicView& view);
    void setBackground(const QColor& colour);
    [[nodiscard]] const QColor& background() const { return m_background; }
    /// The canvas as it is saved: frame-sized, the picture drawn over the background.
    [[nodiscard]] QImage rendered() const;

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage m_picture;
    html::FrameSize m_frame;
    html::GraphicView m_view;
    QColor m_background = Qt::white;
    QPoint m_dragFrom;
    bool m_dragging = false;
};

/// The picture at `picture`, the frame `frame`, the folder the result goes to; OK saves and savedFile()
/// names the file.
class d_GraphicEdit : public QDialog {
    Q_OBJECT
public:
    d_GraphicEdit(const QImage& picture, html::FrameSize frame, std::filesystem::path folder,
                  QWidget* parent = nullptr);

    [[nodiscard]] const std::filesystem::path& savedFile() const { return m_saved; }
    [[nodiscard]] GraphicCanvas* canvas() const { return m_canvas; }

public slots:
    void accept() override;

private:
    void showStatus();
    void chooseBackground();

    GraphicCanvas* m_canvas;
    QPushButton* m_swatch;
    QLabel* m_frameText;
    QLabel* m_zoomText;
    QLabel* m_offsetText;
    html::FrameSize m_frame;
    std::filesystem::path m_folder;
    std::filesystem::path m_saved;
};

} // namespace corvane::ui
