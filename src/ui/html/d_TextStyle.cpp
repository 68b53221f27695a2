/*
 * Edits a RichFormat: the constructor fills the controls from the given format, and format() reads
 * them back into a new one. The colour lives apart from the widgets in m_colour, an optional
 * 24-bit RGB value. The swatch's colour chooser and "Delete color settings" both go through
 * setColour, which stores the value and calls showColour to repaint the swatch. With colourOnly
 * every row but the colour is hidden, yet format() still reads the hidden controls, which keep
 * their initial values.
 */
#include "html/d_TextStyle.h"

#include "common/DialogButtons.h"
#include "common/UiText.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

d_TextStyle::d_TextStyle(const html::RichFormat& format, bool colourOnly, QWidget* parent)
    : QDialog(parent), m_colour(format.color) {
    setObjectName("d_TextStyle");
    setWindowTitle(tr("Text/Color Settings"));
    m_face = new QComboBox(this);
    m_face->setObjectName("fontFace");
    m_face->setAccessibleName(tr("Font"));
    // The "None" entry carries a null string as data, so choosing it makes format() give an empty
    // face.
    m_face->addItem(tr("None"), QString()); // the text box's own face
    for (const QString& family : QFontDatabase::families())
        if (!family.contains('[')) // "Family [foundry]" repeats a family another foundry also makes
            m_face->addItem(family, family);
    // A face this machine lacks stays the text's face unless the user picks another.
    if (!format.face.empty() && m_face->findData(ToQ(format.face)) < 0)
        m_face->addItem(ToQ(format.face), ToQ(format.face));
    // findData gives -1 when the face is not listed; std::max turns that into index 0, "None".
    m_face->setCurrentIndex(std::max(0, m_face->findData(ToQ(format.face))));
    m_size = new QComboBox(this);
    m_size->setObjectName("fontSize");
    m_size->setAccessibleName(tr("Size"));
    for (const QString& size : {tr("Very Small"), tr("Small"), tr("Standard"), tr("Large"), tr("Larger"),
                                tr("Very Large"), tr("Largest")})
        m_size->addItem(size);
    // Sizes 1 to 7 map to indices 0 to 6; out-of-range values are clamped, e.g. 0 shows "Very
    // Small" and 9 shows "Largest". format() adds the 1 back.
    m_size->setCurrentIndex(std::clamp(format.size, 1, 7) - 1);
    // Builds the checkable style buttons with auto-default off, so a focused toggle does not
    // become the dialog's default button.
    const auto toggle = [this](const QString& text, const QString& name, const char* id, bool on) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(id);
        b->setAccessibleName(name);
        b->setCheckable(true);
        b->setChecked(on);
        b->setAutoDefault(false);
        return b;
    };
    m_bold = toggle(tr("&B"), tr("Bold"), "bold", format.bold);
    m_italic = toggle(tr("&I"), tr("Italic"), "italic", format.italic);
    m_swatch = new QPushButton(this);
    m_swatch->setObjectName("colourSwatch");
    m_swatch->setAccessibleName(tr("Color"));
    m_swatch->setAutoDefault(false);
    m_swatch->setMinimumWidth(60);
    m_noColour = new QPushButton(tr("&Delete color settings"), this);
    m_noColour->setObjectName("deleteColour");
    m_noColour->setAutoDefault(false);
    connect(m_swatch, &QPushButton::clicked, this, [this] {
        // The chooser opens on the current colour, or on black when none is set.
        const QColor chosen = QColorDialog::getColor(
            m_colour ? QColor::fromRgb(*m_colour) : QColor(Qt::black), this, tr("Color"));
        // A cancelled chooser gives an invalid colour and leaves the setting unchanged. The mask
        // drops the alpha byte, e.g. opaque red 0xFFFF0000 becomes 0xFF0000.
        if (chosen.isValid())
            setColour(chosen.rgb() & 0xFFFFFFu);
    });
    // No value means no colour setting: the text keeps its own colour.
    connect(m_noColour, &QPushButton::clicked, this, [this] { setColour(std::nullopt); });
    m_link = new QLineEdit(ToQ(format.link), this);
    m_link->setObjectName("link");
    m_link->setAccessibleName(tr("Link"));

    auto* form = new QFormLayout;
    auto* styles = new QHBoxLayout;
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addStretch();
    auto* colours = new QHBoxLayout;
    colours->addWidget(m_swatch);
    colours->addWidget(m_noColour);
    colours->addStretch();
    form->addRow(tr("&Font:"), m_face);
    form->addRow(tr("&Size:"), m_size);
    form->addRow(tr("Style:"), styles);
    // An explicit label is needed because the field is a layout and cannot be a buddy; with the
    // swatch as buddy, Alt+C focuses the swatch.
    auto* colourLabel = new QLabel(tr("&Color:"), this);
    colourLabel->setBuddy(m_swatch);
    form->addRow(colourLabel, colours);
    form->addRow(tr("&Link:"), m_link);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancelButtons(this));
    // Bold and italic sit inside the styles layout, so they have no label of their own and
    // labelForField gives null for them.
    if (colourOnly)
        for (QWidget* w :
             {static_cast<QWidget*>(m_face), static_cast<QWidget*>(m_size), static_cast<QWidget*>(m_bold),
              static_cast<QWidget*>(m_italic), static_cast<QWidget*>(m_link)}) {
            w->setVisible(false);
            if (QWidget* label = form->labelForField(w))
                label->setVisible(false);
        }
    // The Style label belongs to the styles layout, so it is looked up by that layout.
    if (colourOnly)
        form->labelForField(styles)->setVisible(false);
    // Paints the swatch for the colour passed in.
    showColour();
}

void d_TextStyle::setColour(std::optional<std::uint32_t> colour) {
    m_colour = colour;
    showColour();
}

void d_TextStyle::showColour() {
    // Without a colour the swatch shows "(none)" and drops its style sheet, going back to the
    // default button look.
    m_swatch->setText(m_colour ? QString() : tr("(none)"));
    m_swatch->setStyleSheet(
        m_colour ? QStringLiteral("background-color: #%1;").arg(*m_colour, 6, 16, QChar('0')) : QString());
}

html::RichFormat d_TextStyle::format() const {
    html::RichFormat format;
    // The item's data, not its text, so "None" gives an empty face.
    format.face = FromQ(m_face->currentData().toString());
    format.size = m_size->currentIndex() + 1;
    format.color = m_colour;
    format.bold = m_bold->isChecked();
    format.italic = m_italic->isChecked();
    // Trimmed, so a link of only spaces becomes empty.
    format.link = FromQ(m_link->text().trimmed());
    return format;
}

} // namespace corvane::ui
