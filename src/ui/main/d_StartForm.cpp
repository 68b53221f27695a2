/*
 * Shows the start screen, an SVG picture rendered at the screen's pixel density, with transparent
 * push buttons laid over three tiles and a small close spot. A tile's button records the
 * objectName of a main-window action and accepts the dialog. The close spot, a left click on bare
 * picture (caught by an event filter), Escape and the close box all accept as well, because reject
 * is rerouted to accept. Only Exit sets a flag and calls the base reject. done() then stores the
 * "Display Next Time" state in the settings file on every close except Exit, warning when the
 * write fails and closing anyway.
 */
#include "main/d_StartForm.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "settings/FirstShow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

// The start picture lives in this library's resources; a static library must register them itself.
static void initStartFormResources() {
    // This must run before renderPicture reads ":/main/start.svg", or the renderer finds no file.
    Q_INIT_RESOURCE(StartForm);
}

namespace {

// The picture and its areas, in the picture's own pixels (resources/start.svg draws the same places).
constexpr QSize kPictureSize(600, 320);
// The areas are in the picture's coordinates, because the buttons are children of the picture
// label. The three tiles are 168 wide with gaps of 24: 24 to 192, 216 to 384 and 408 to 576, which
// leaves 24 on the right of the 600-wide picture.
constexpr QRect kTemplateArea(24, 92, 168, 196);
constexpr QRect kImportArea(216, 92, 168, 196);
constexpr QRect kOpenArea(408, 92, 168, 196);
// The close spot is 36 by 36 at the upper right. Its style's radius of 18 makes it a circle.
constexpr QRect kCloseArea(542, 18, 36, 36);

// The command areas show their labels in the lower part of the tile, below the drawn symbol; a focused or
// hovered area gets a frame so the keyboard user sees where they are.
constexpr char kAreaStyle[] =
    "QPushButton { border: 2px solid transparent; border-radius: 10px; background: transparent;"
    " padding: 118px 4px 0 4px; color: #1d3b5c; }"
    "QPushButton:hover { background: rgba(91, 143, 196, 40); }"
    "QPushButton:focus { border-color: #f2b84b; }"
    "QPushButton:pressed { background: rgba(91, 143, 196, 80); }";
// The close spot has no label and no padding. Its frame shows only when it is hovered or has the
// focus.
constexpr char kCloseStyle[] = "QPushButton { border: 2px solid transparent; border-radius: 18px;"
                               " background: transparent; }"
                               "QPushButton:hover { background: rgba(255, 255, 255, 60); }"
                               "QPushButton:focus { border-color: #f2b84b; }";

// The picture drawn at the screen's pixel density.
QPixmap renderPicture(qreal pixelRatio) {
    // The pixmap is sized in device pixels. For example, at ratio 2 it is 1200 by 640, and after
    // setDevicePixelRatio it still lays out as 600 by 320 logical pixels, drawn sharply.
    QPixmap pixmap(kPictureSize * pixelRatio);
    // A new QPixmap's content is undefined, so it is cleared before the SVG draws over it. The
    // SVG's transparent parts then stay transparent.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/main/start.svg"));
    QPainter painter(&pixmap);
    // Rendering without a target rectangle fills the painter's whole device, scaling the SVG to
    // the pixmap.
    renderer.render(&painter);
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

// A string-table command name with a mnemonic on its first letter.
QString withMnemonic(int textId) {
    // The & before the first letter gives the command an Alt mnemonic on that letter.
    return "&" + corvane::ui::UiText(textId);
}

} // namespace

d_StartForm::d_StartForm(std::filesystem::path settingsFile, QWidget* parent)
    : QDialog(parent), m_settingsFile(std::move(settingsFile)) {
    initStartFormResources();
    setObjectName("d_StartForm");
    setWindowTitle(corvane::ui::UiText(corvane::app::text::ProgramName));

    m_picture = new QLabel(this);
    m_picture->setObjectName("startPicture");
    m_picture->setFixedSize(kPictureSize);
    // The density is read once, at construction, from the dialog's current screen.
    m_picture->setPixmap(renderPicture(devicePixelRatioF()));
    // The filter lets clicks on bare picture, outside every area button, close the screen in
    // eventFilter.
    m_picture->installEventFilter(this);

    QPushButton* first = addArea(kTemplateArea, withMnemonic(corvane::app::text::CommandSelectHtmlTemplate),
                                 "selectHtmlTemplateArea", "actionSelectHtmlTemplate");
    addArea(kImportArea, withMnemonic(corvane::app::text::CommandImportDatabase), "importDatabaseArea",
            "actionImportDatabase");
    addArea(kOpenArea, withMnemonic(corvane::app::text::CommandOpen), "openArea", "actionOpen");
    // An empty action means the close spot accepts with chosenAction() empty, like any other close
    // without a command.
    QPushButton* close = addArea(kCloseArea, QString(), "closeArea", QString());
    close->setStyleSheet(kCloseStyle);
    close->setAccessibleName(tr("Close"));
    close->setToolTip(tr("Close"));

    m_displayNextTime = new QCheckBox(tr("&Display Next Time"), this);
    m_displayNextTime->setObjectName("displayNextTimeCheck");
    m_displayNextTime->setChecked(true);
    auto* exit = new QPushButton(tr("E&xit"), this);
    exit->setObjectName("exitButton");
    // Turning off auto-default keeps Enter with the focused area button rather than Exit.
    exit->setAutoDefault(false);
    connect(exit, &QPushButton::clicked, this, [this] {
        // The flag must be set before the dialog closes, because done() reads it to skip saving.
        // Calling QDialog::reject directly bypasses the override, which would turn this into an
        // accept.
        m_exitChosen = true;
        QDialog::reject();
    });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_displayNextTime);
    bottom->addStretch();
    bottom->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Starting the focus on the first tile lets Enter or Space choose it at once.
    first->setFocus();
}

QPushButton* d_StartForm::addArea(const QRect& area, const QString& label, const char* objectName,
                                  const QString& action) {
    // Parenting the button to the picture label places the area's rectangle over the matching spot
    // of the drawn picture.
    auto* button = new QPushButton(label, m_picture);
    button->setObjectName(objectName);
    button->setGeometry(area);
    button->setStyleSheet(kAreaStyle);
    button->setCursor(Qt::PointingHandCursor);
    // With auto-default, whichever area button has the focus becomes the default, so Enter presses
    // that button.
    button->setAutoDefault(true); // Enter opens the area that has the focus, as Space does
    // Assistive tools get the label without the mnemonic marker, for example "Open" for "&Open".
    button->setAccessibleName(QString(label).remove('&'));
    // The action is captured by value, so each button remembers its own name after addArea
    // returns.
    connect(button, &QPushButton::clicked, this, [this, action] {
        m_chosenAction = action;
        accept();
    });
    return button;
}

void d_StartForm::reject() {
    // Escape and the close box end here, so they close as accepted with no command. Only Exit
    // reaches the base reject.
    accept();
}

bool d_StartForm::displayNextTime() const {
    return m_displayNextTime->isChecked();
}

void d_StartForm::done(int result) {
    // After Exit nothing is written, so the setting keeps its previous value.
    if (!m_exitChosen) {
        // A non-zero error code means the setting was not written. The user is warned, but the
        // screen still closes below.
        if (std::error_code error =
                corvane::settings::StoreStartShortcut(m_settingsFile, m_displayNextTime->isChecked()))
            corvane::ui::MessageBox::warn(
                this, windowTitle(),
                tr("The settings file %1 could not be written: %2")
                    .arg(corvane::ui::PathToQ(m_settingsFile), corvane::ui::ToQ(error.message())));
    }
    // The base done runs on every path, so a failed write never keeps the screen open.
    QDialog::done(result);
}

bool d_StartForm::eventFilter(QObject* watched, QEvent* event) {
    // Clicks on the area buttons are taken by the buttons themselves and do not reach the label,
    // so only bare picture or unused parts of it get here. Only a left-button release counts.
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        accept();
        // Returning true consumes the release after accepting, so the label does not handle it
        // further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
