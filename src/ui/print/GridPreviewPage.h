#pragma once
// One page of the grid printout on screen, as on paper, at the preview's zoom.

#include <QWidget>

#include <functional>

namespace corvane::ui {

/// Paints the paper at `zoom` screen pixels per printer dot; `paint` draws the page's content in printer
/// dots from the paper's top-left corner and returns false while the page is not laid out yet.
class GridPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit GridPreviewPage(QWidget* parent = nullptr);

    /// The paper's size in printer dots and how to draw its content.
    void setPaper(QSize dots, std::function<bool(QPainter&)> paint);
    void setZoom(double zoom);
    [[nodiscard]] double zoom() const { return m_zoom; }
    [[nodiscard]] QSize paper() const { return m_paper; }

signals:
    /// A laid-out page was drawn on screen.
    void pageShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize m_paper{1, 1};
    double m_zoom = 0.1;
    std::function<bool(QPainter&)> m_paint;
};

} // namespace corvane::ui
