/*
 * Builds the Text page of the preferences: a read-only sample box with a button that opens the
 * font dialog, and a combo box of date formats. The page keeps the editor font in m_font rather
 * than reading it back from widgets. showForm loads it, chooseFont replaces it after the dialog's
 * OK, and collectForm hands it back as it stands. showSample must follow each change of m_font,
 * because it renders the sample through EditorFont, the conversion the main text body also uses.
 */
#include "tools/d_UPFont.h"

#include "common/ScrollAreaNames.h"
#include "common/UiText.h"
#include "tools/PreferenceControls.h"

#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

// Height of the sample in line spacings of its own font: with a line spacing of 15 pixels,
// showSample fixes the box at 60 pixels.
constexpr int SampleLines = 4;

} // namespace

d_UPFont::d_UPFont(std::vector<settings::DateFormatChoice> dates, QWidget* parent)
    : QWidget(parent), m_dates(std::move(dates)) {
    setObjectName("d_UPFont");
    auto* fontGroup = new QGroupBox(tr("Text Mail Edit Window Font"), this);
    fontGroup->setObjectName("fontGroup");
    m_sample = new QPlainTextEdit(fontGroup);
    m_sample->setObjectName("fontSample");
    m_sample->setReadOnly(true);
    m_sample->setPlainText(tr("Font Sample\nabcdefghijklmn\nABCDEFGHIJKLMN"));
    m_sample->setAccessibleName(tr("Font sample"));
    m_sample->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_sample->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); // as high as its three lines
    NameScrollAreaParts(m_sample, m_sample->accessibleName());
    m_fontButton = new QPushButton(tr("&Font..."), fontGroup);
    m_fontButton->setObjectName("fontButton");
    m_fontButton->setAutoDefault(false);
    auto* fontRow = new QHBoxLayout(fontGroup);
    fontRow->addWidget(m_sample, 1);
    fontRow->addWidget(m_fontButton, 0, Qt::AlignTop);

    m_dateFormat = new QComboBox(this);
    m_dateFormat->setObjectName("dateFormatCombo");
    // Items follow the order of m_dates, so a combo index is a position in that vector; that index
    // is what showForm and collectForm pass through.
    for (const settings::DateFormatChoice& choice : m_dates)
        m_dateFormat->addItem(ToQ(choice.label));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(BuddyLabel(tr("&Date Format"), m_dateFormat, this));
    dateRow->addWidget(m_dateFormat);
    dateRow->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fontGroup);
    layout->addLayout(dateRow);
    layout->addStretch();
    connect(m_fontButton, &QPushButton::clicked, this, &d_UPFont::chooseFont);
}

QFont d_UPFont::EditorFont(const settings::EditorFont& font) {
    QFont qfont(ToQ(font.face));
    // FontTwips gives twentieths of a point, and dividing by 20 gives the point size, so 210
    // becomes 10.5 points.
    qfont.setPointSizeF(settings::FontTwips(font.points) / 20.0);
    // A stored weight of 0 means no weight was set and becomes QFont::Normal; any other value is
    // passed on as it is.
    qfont.setWeight(static_cast<QFont::Weight>(font.weight == 0 ? QFont::Normal : font.weight));
    qfont.setItalic(font.italic);
    qfont.setStyleHint(QFont::TypeWriter, QFont::PreferDefault); // "Courier" and the like stay monospaced
    return qfont;
}

void d_UPFont::showForm(const settings::PreferencesForm& form) {
    m_font = form.font;
    m_dateFormat->setCurrentIndex(form.dateFormatIndex);
    showSample();
}

void d_UPFont::collectForm(settings::PreferencesForm& form) const {
    form.font = m_font;
    form.dateFormatIndex = m_dateFormat->currentIndex();
}

void d_UPFont::chooseFont() {
    QFontDialog dialog(EditorFont(m_font), this);
    dialog.setObjectName("fontDialog");
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QFont chosen = dialog.selectedFont();
    const int dpi = logicalDpiY();
    // A font given in pixels is taken as its height directly; otherwise its point size is turned
    // into a height at the widget's vertical logical DPI. The stored points are then derived back
    // from that height at the same DPI, so both kinds of font end up in one unit.
    const int height = chosen.pixelSize() > 0 ? chosen.pixelSize()
                                              : settings::FontHeightFromPoints(chosen.pointSizeF(), dpi);
    m_font.face = FromQ(chosen.family());
    m_font.points = settings::FontPointsFromHeight(height, dpi);
    // Weight and italic are kept as chosen so the sample shows them; the dialog's OK reports it
    // when they are dropped.
    m_font.weight = chosen.weight();
    m_font.italic = chosen.italic();
    showSample();
}

void d_UPFont::showSample() {
    m_sample->setFont(EditorFont(m_font));
    m_sample->setFixedHeight(m_sample->fontMetrics().lineSpacing() * SampleLines);
}

} // namespace corvane::ui
