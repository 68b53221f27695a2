/*
 * Edits a copy of the page settings: margins, fitting the width, optimal column widths, wrapping
 * long lines, colour and the font's family. settings() writes the dialog's values over that copy,
 * so fields it does not show keep their values. "Printer Setup" opens Qt's page setup dialog
 * directly on the printer, whose changes stay even when this dialog is cancelled.
 */
#include "print/d_PrinterSetup.h"

#include "common/DialogButtons.h"
#include "common/UiText.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace corvane::ui {

namespace {

// Margins are whole centimetres from 0 to 20; QSpinBox clamps a stored value outside that range
// when it is set.
constexpr int MostMarginCm = 20;

QSpinBox* MarginBox(QWidget* parent, const char* name, int value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, MostMarginCm);
    box->setSuffix(QStringLiteral(" cm"));
    box->setValue(value);
    return box;
}

} // namespace

d_PrinterSetup::d_PrinterSetup(const db::GridPrintSettings& settings, QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_printer(printer), m_settings(settings) {
    setObjectName("d_PrinterSetup");
    setWindowTitle(tr("Printer setup"));

    auto* margins = new QGroupBox(tr("Margins"), this);
    auto* marginForm = new QFormLayout(margins);
    // The boxes are created on the dialog; addRow moves them into the group box.
    m_top = MarginBox(this, "topMargin", settings.topMargin);
    m_bottom = MarginBox(this, "bottomMargin", settings.bottomMargin);
    m_left = MarginBox(this, "leftMargin", settings.leftMargin);
    m_right = MarginBox(this, "rightMargin", settings.rightMargin);
    marginForm->addRow(tr("&Top:"), m_top);
    marginForm->addRow(tr("&Bottom:"), m_bottom);
    marginForm->addRow(tr("&Left:"), m_left);
    marginForm->addRow(tr("&Right:"), m_right);

    auto* fit = new QGroupBox(tr("Fits the width on one page"), this);
    auto* fitLayout = new QVBoxLayout(fit);
    m_fitWidth = new QCheckBox(tr("&Fit the width"), fit);
    m_fitWidth->setObjectName("fitWidth");
    m_fitWidth->setChecked(settings.fitWidth);
    m_scaleGrid = new QRadioButton(tr("&Scale whole grid"), fit);
    m_scaleGrid->setObjectName("scaleWholeGrid");
    m_changeWidth = new QRadioButton(tr("C&hange column width"), fit);
    m_changeWidth->setObjectName("changeColumnWidth");
    (settings.fitMethod == db::GridFitMethod::ScaleWholeGrid ? m_scaleGrid : m_changeWidth)->setChecked(true);
    fitLayout->addWidget(m_fitWidth);
    fitLayout->addWidget(m_scaleGrid);
    fitLayout->addWidget(m_changeWidth);

    m_optimal = new QCheckBox(tr("&Optimal column width"), this);
    m_optimal->setObjectName("optimalColumnWidth");
    m_optimal->setChecked(settings.optimalColumnWidth);
    m_stretch = new QCheckBox(tr("Stretch lon&g lines"), this);
    m_stretch->setObjectName("stretchLongLines");
    m_stretch->setChecked(settings.stretchLongLines);
    m_colored = new QCheckBox(tr("Colore&d"), this);
    m_colored->setObjectName("colored");
    m_colored->setChecked(settings.colored);

    m_font = new QLineEdit(QString::fromStdString(settings.fontName), this);
    m_font->setObjectName("fontName");
    auto* fontLabel = new QLabel(tr("Fo&nt:"), this);
    fontLabel->setBuddy(m_font);
    auto* chooseFont = new QPushButton(tr("..."), this);
    chooseFont->setObjectName("chooseFontButton");
    chooseFont->setAccessibleName(tr("Choose font"));
    // With autoDefault off these buttons do not become the default when focused, so Enter keeps
    // pressing OK.
    chooseFont->setAutoDefault(false);
    auto* printerSetup = new QPushButton(tr("&Printer Setup"), this);
    printerSetup->setObjectName("printerSetupButton");
    printerSetup->setAutoDefault(false);

    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(fontLabel);
    fontRow->addWidget(m_font, 1);
    fontRow->addWidget(chooseFont);
    auto* options = new QVBoxLayout;
    options->addWidget(fit);
    options->addWidget(m_optimal);
    options->addWidget(m_stretch);
    options->addWidget(m_colored);
    auto* columns = new QHBoxLayout;
    columns->addWidget(margins);
    columns->addLayout(options);
    auto* buttons = OkCancelButtons(this);
    // ActionRole places the button beside OK and Cancel without it accepting or rejecting the
    // dialog.
    buttons->addButton(printerSetup, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(fontRow);
    layout->addWidget(buttons);

    connect(m_fitWidth, &QCheckBox::toggled, this, &d_PrinterSetup::updateFitMethods);
    connect(chooseFont, &QPushButton::clicked, this, &d_PrinterSetup::chooseFont);
    connect(printerSetup, &QPushButton::clicked, this, [this] {
        // The page setup dialog changes m_printer itself; the preview is laid out again only after
        // this dialog is accepted.
        QPageSetupDialog dialog(&m_printer, this);
        dialog.exec();
    });
    // The first call makes the radio buttons' enabled state match the loaded "Fit the width" box.
    updateFitMethods();
    // Focus moves from the margins down through the options to the font; the Printer Setup and
    // OK/Cancel buttons are not part of this chain.
    const QList<QWidget*> order{m_top,         m_bottom,  m_left,    m_right,   m_fitWidth, m_scaleGrid,
                                m_changeWidth, m_optimal, m_stretch, m_colored, m_font,     chooseFont};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void d_PrinterSetup::updateFitMethods() {
    // The fit methods only apply while fitting the width; the ticked method is still returned when
    // they are disabled.
    m_scaleGrid->setEnabled(m_fitWidth->isChecked());
    m_changeWidth->setEnabled(m_fitWidth->isChecked());
}

void d_PrinterSetup::chooseFont() {
    bool chosen = false;
    // The font dialog starts from the family in the field; only the chosen family is kept, not its
    // size or style.
    const QFont font = QFontDialog::getFont(&chosen, QFont(m_font->text()), this, tr("Font"));
    if (chosen)
        m_font->setText(font.family());
}

db::GridPrintSettings d_PrinterSetup::settings() const {
    db::GridPrintSettings settings = m_settings;
    settings.topMargin = m_top->value();
    settings.bottomMargin = m_bottom->value();
    settings.leftMargin = m_left->value();
    settings.rightMargin = m_right->value();
    settings.fitWidth = m_fitWidth->isChecked();
    settings.fitMethod =
        m_scaleGrid->isChecked() ? db::GridFitMethod::ScaleWholeGrid : db::GridFitMethod::ChangeColumnWidth;
    settings.optimalColumnWidth = m_optimal->isChecked();
    settings.stretchLongLines = m_stretch->isChecked();
    settings.colored = m_colored->isChecked();
    // Spaces around the typed family are trimmed.
    settings.fontName = FromQ(m_font->text().trimmed());
    return settings;
}

} // namespace corvane::ui
