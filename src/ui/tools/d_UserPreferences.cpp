/*
 * Builds the tabbed preferences dialog from four pages and turns OK into one all-or-nothing change
 * of the settings. The General, Text and Mail pages share one settings::PreferencesForm and one
 * list of date formats, while the Sending page uses its own form. The constructor fills every page
 * from the settings, and accept collects them back. accept works on a copy of the settings and
 * assigns it to the live settings only after each check and the file write have passed, so a
 * refusal leaves them untouched and the dialog open.
 */
#include "tools/d_UserPreferences.h"

#include "app/TextId.h"
#include "common/DialogButtons.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "servers/ServerTrials.h"
#include "servers/d_Pop3ServerSetting.h"
#include "session/MailSession.h"
#include "tools/d_UMail.h"
#include "tools/d_UPFont.h"
#include "tools/d_UPGeneral.h"
#include "tools/d_UPSending.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvane::ui {

namespace {

/// Gives the focus to the first control of `page` that takes it from the keyboard.
void focusFirstControl(QWidget* page) {
    // Walks the focus chain from the page onward and stops when it leaves the page's descendants
    // or comes back to the page; a page with no suitable control leaves the focus where it was.
    for (QWidget* w = page->nextInFocusChain(); w != page && page->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

} // namespace

d_UserPreferences::d_UserPreferences(settings::Settings& settings, const std::vector<std::string>& captions,
                                     std::filesystem::path settingsFile, std::filesystem::path logFile,
                                     QWidget* parent)
    : QDialog(parent), m_settings(settings), m_settingsFile(std::move(settingsFile)),
      m_dates(settings::DateFormatChoices()) {
    setObjectName("d_UserPreferences");
    setWindowTitle(tr("User Preferences"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("preferenceTabs");
    m_general = new d_UPGeneral(m_tabs);
    m_text = new d_UPFont(m_dates, m_tabs);
    m_mail = new d_UMail(
        captions,
        [this, logFile = std::move(logFile)] {
            d_Pop3ServerSetting::editUnsubscribeMailbox(this, m_settings, m_settingsFile, logFile);
        },
        m_tabs);
    m_sending = new d_UPSending(m_tabs);
    // Tabs are added in this order, so indices 0 to 3 are General, Text, Mail and Sending and
    // signing.
    m_tabs->addTab(m_general, UiText(app::text::GeneralPageTitle));
    m_tabs->addTab(m_text, UiText(app::text::TextPageTitle));
    m_tabs->addTab(m_mail, UiText(app::text::MailPageTitle));
    m_tabs->addTab(m_sending, tr("Sending and signing"));

    const settings::PreferencesForm form = settings::PreferencesFormFromSettings(settings, m_dates);
    m_general->showForm(form);
    m_text->showForm(form);
    m_mail->showForm(form);
    m_sending->showForm(transmit::SendingSigningFormFromSettings(settings));

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages from any control, the lists included (which would take
    // the key as a letter to search for), and put the focus on the page's first control.
    for (const auto& [keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1}}) {
        auto* turn = new QAction(this);
        turn->setShortcut(keys);
        // The shortcuts fire while the focus is anywhere inside the dialog, including inside a
        // page's list.
        turn->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(turn, &QAction::triggered, this, [this, step = step] {
            // Adding the tab count keeps the sum non-negative before the modulo: on the first of
            // four tabs, a backward step gives (0 - 1 + 4) % 4 = 3, the last tab.
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + step + m_tabs->count()) % m_tabs->count());
            focusFirstControl(m_tabs->currentWidget());
        });
        addAction(turn);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(OkCancelButtons(this));
    m_tabs->setCurrentIndex(0);
}

void d_UserPreferences::accept() {
    settings::PreferencesForm form;
    m_general->collectForm(form);
    m_text->collectForm(form);
    m_mail->collectForm(form);
    // Every page is taken into a copy first: a refusal leaves the settings as they were.
    settings::Settings taken = m_settings;
    const settings::PreferencesOutcome outcome = settings::ApplyPreferences(form, m_dates, taken);
    if (!outcome.accepted) {
        MessageBox::warn(this, kNotificationCaption, UiText(app::text::NoLogLocation));
        // The refusal concerns the log location, so the Mail page's save location button gets the
        // focus.
        m_tabs->setCurrentWidget(m_mail);
        m_mail->saveLocationButton()->setFocus();
        return;
    }
    const transmit::SendingSigningForm sending = m_sending->form();
    if (const auto problem = transmit::CheckSendingSigningForm(sending)) {
        MessageBox::warn(this, tr("Sending and signing"), ToQ(problem->message));
        m_tabs->setCurrentWidget(m_sending);
        m_sending->focusField(problem->field);
        return;
    }
    // The Sending page's keys are written to the settings file here, before the copy reaches the
    // live settings.
    if (const std::string problem = transmit::StoreSendingSigningForm(sending, taken, m_settingsFile);
        !problem.empty()) {
        MessageBox::warn(this, tr("Sending and signing"), ToQ(problem));
        return;
    }
    // Only at this point do the collected changes reach the live settings.
    m_settings = taken;
    if (outcome.fontStylesCancelled)
        MessageBox::inform(this, app::text::PreferencesCaption, app::text::FontStylesCancelled);
    QDialog::accept();
}

bool d_UserPreferences::edit(QWidget* parent, session::MailSession& session) {
    d_UserPreferences dialog(session.settings(), session.fieldCaptions(), session.folders().settingsFile(),
                             session.folders().logFile(), parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace corvane::ui
