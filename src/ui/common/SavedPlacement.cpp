#include "common/SavedPlacement.h"

#include "app/WindowPlacement.h"
#include "settings/CIniFile.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace corvane::ui {

namespace {

constexpr const char* Section = "WINDOW";
/// The show state stored with a placement: normal or maximised.
constexpr int ShowNormal = 1;
constexpr int ShowMaximized = 3;

/// The areas that windows may use on each screen (without panels and docks), the primary first.
std::vector<app::WindowPlacement> screenAreas() {
    std::vector<app::WindowPlacement> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    auto add = [&areas](const QScreen* screen) { areas.push_back(ToPlacement(screen->availableGeometry())); };
    if (primary)
        add(primary);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            add(screen);
    return areas;
}

/// Gives `window` the frame `frame`: the stored size is that of the frame, the window system's border
/// included, so the border comes off the size of the window itself. A window that cannot be made that
/// small (its layout's minimum) is moved so that it still fits the screen.
void placeFrame(QWidget* window, const QRect& frame) {
    const QSize border = window->frameGeometry().size() - window->geometry().size();
    window->resize(frame.size() - border);
    const QRect shown(frame.topLeft(), window->size() + border);
    const app::WindowPlacement fitted = app::FitIntoScreens(ToPlacement(shown), screenAreas());
    window->move(fitted.left, fitted.top);
}

/// Places the frame again when the window is shown: only then does the window system tell its border.
class FrameOnShow : public QObject {
public:
    FrameOnShow(QWidget* window, const QRect& frame) : QObject(window), m_frame(frame) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            window->removeEventFilter(this);
            placeFrame(window, m_frame);
            // Some window systems add the border only after the window is mapped.
            QTimer::singleShot(0, window, [window, frame = m_frame] {
                if (window->frameGeometry() != frame)
                    placeFrame(window, frame);
            });
            deleteLater();
        }
        return false;
    }

private:
    QRect m_frame;
};

} // namespace

void RestorePlacement(QWidget* window, const std::filesystem::path& settingsFile, const char* name) {
    settings::CIniFile ini(settingsFile);
    ini.Load();
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : QRect();
    const app::WindowPlacement stored =
        app::RestoreWindowPosition(ini.GetText(Section, name, ""), name, screen.width(), screen.height());
    const std::vector<app::WindowPlacement> areas = screenAreas();
    const app::WindowPlacement fitted = app::FitIntoScreens(stored, areas);
    const QRect frame(fitted.left, fitted.top, fitted.width, fitted.height);
    placeFrame(window, frame);
    if (!window->isVisible())
        new FrameOnShow(window, frame);
}

std::string PlacementValue(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    return app::FormatWindowPosition(frame.x(), frame.y(), frame.width(), frame.height(),
                                     window->isMaximized() ? ShowMaximized : ShowNormal);
}

bool SavePlacement(const QWidget* window, const std::filesystem::path& settingsFile, const char* name) {
    settings::CIniFile ini(settingsFile);
    ini.Load();
    return !ini.StoppedEarly() && ini.SetText(Section, name, PlacementValue(window)) && ini.Save();
}

} // namespace corvane::ui
