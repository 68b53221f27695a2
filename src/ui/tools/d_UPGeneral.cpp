/*
 * Builds the General page: six two-button radio groups and a combo box of string field lengths,
 * laid out in a grid. Each group's buttons end up in a member vector that showForm checks and
 * collectForm reads by position. The first button of a group stands for true and the second for
 * false. The string length travels as an index into the combo, whose entries come from
 * settings::StrFieldSizeEntries in their order.
 */
#include "tools/d_UPGeneral.h"

#include "settings/PreferencesForm.h"
#include "tools/PreferenceControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

/// 0 for the first button ("Yes") when `first`, else 1.
int Choice(bool first) {
    // Maps a setting to a button position: true selects index 0 and false selects index 1;
    // collectForm inverts this by comparing the checked index with 0.
    return first ? 0 : 1;
}

} // namespace

d_UPGeneral::d_UPGeneral(QWidget* parent) : QWidget(parent) {
    setObjectName("d_UPGeneral");
    // The order of the button list decides the meaning: the first entry is the one shown for a
    // true setting, so in the interface group "Buttons" means buttonsUi is true.
    QGroupBox* start =
        RadioGroup(this, tr("Show \"Getting Started\" dialog when starting up"), "startShortcutGroup",
                   {{"startShortcutYes", tr("Yes")}, {"startShortcutNo", tr("No")}}, m_startShortcut);
    QGroupBox* toolbar = RadioGroup(this, tr("Display Toolbar"), "toolbarGroup",
                                    {{"toolbarYes", tr("Yes")}, {"toolbarNo", tr("No")}}, m_toolbar);
    QGroupBox* ui = RadioGroup(this, tr("Database Interface"), "uiGroup",
                               {{"uiButtons", tr("Buttons")}, {"uiNoButtons", tr("No Buttons")}}, m_ui);
    QGroupBox* wrap = RadioGroup(this, tr("Display Auto-Wrap option in menu"), "wrapGroup",
                                 {{"wrapYes", tr("Yes")}, {"wrapNo", tr("No")}}, m_wrap);
    QGroupBox* log = RadioGroup(this, tr("Display Log when sending mail"), "logViewGroup",
                                {{"logViewYes", tr("Yes")}, {"logViewNo", tr("No")}}, m_logView);
    QGroupBox* exportItem = RadioGroup(
        this, tr("Database Export"), "dbExportItemGroup",
        {{"dbExportItemYes", tr("Include field names")}, {"dbExportItemNo", tr("Don't include field names")}},
        m_dbExportItem);

    auto* length = new QGroupBox(tr("Length for string fields in new db"), this);
    length->setObjectName("strFieldSizeGroup");
    m_strFieldSize = new QComboBox(length);
    m_strFieldSize->setObjectName("strFieldSizeCombo");
    // Entries keep the order StrFieldSizeEntries returns, so the index the form stores is a
    // position in that list, not a length.
    for (int size : settings::StrFieldSizeEntries())
        m_strFieldSize->addItem(QString::number(size));
    auto* lengthRow = new QHBoxLayout(length);
    lengthRow->addWidget(BuddyLabel(tr("&Length in characters:"), m_strFieldSize, length));
    lengthRow->addWidget(m_strFieldSize);
    lengthRow->addStretch();

    auto* grid = new QGridLayout;
    // The start, export and length groups span both columns; the four shorter groups pair up in
    // rows 1 and 2.
    grid->addWidget(start, 0, 0, 1, 2);
    grid->addWidget(toolbar, 1, 0);
    grid->addWidget(wrap, 1, 1);
    grid->addWidget(log, 2, 0);
    grid->addWidget(ui, 2, 1);
    grid->addWidget(exportItem, 3, 0, 1, 2);
    grid->addWidget(length, 4, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
}

void d_UPGeneral::showForm(const settings::PreferencesForm& form) {
    CheckRadio(m_startShortcut, Choice(form.startShortcut));
    CheckRadio(m_toolbar, Choice(form.toolbar));
    CheckRadio(m_ui, Choice(form.buttonsUi));
    CheckRadio(m_wrap, Choice(form.wrapMenu));
    CheckRadio(m_logView, Choice(form.logView));
    CheckRadio(m_dbExportItem, Choice(form.dbExportItem));
    m_strFieldSize->setCurrentIndex(form.strFieldSizeIndex);
}

void d_UPGeneral::collectForm(settings::PreferencesForm& form) const {
    form.startShortcut = CheckedRadio(m_startShortcut) == 0;
    form.toolbar = CheckedRadio(m_toolbar) == 0;
    form.buttonsUi = CheckedRadio(m_ui) == 0;
    form.wrapMenu = CheckedRadio(m_wrap) == 0;
    form.logView = CheckedRadio(m_logView) == 0;
    form.dbExportItem = CheckedRadio(m_dbExportItem) == 0;
    form.strFieldSizeIndex = m_strFieldSize->currentIndex();
}

} // namespace corvane::ui
