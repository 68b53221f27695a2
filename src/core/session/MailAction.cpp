/*
 * Maps each user action to its effect on the mail's modified mark and applies that effect to a
 * current mark: edits set it, while new, open and save clear it.
 */
#include "session/MailAction.h"

namespace corvane::session {

ModifiedEffect ModifiedEffectOf(MailAction action) {
    switch (action) {
    case MailAction::TextEdited:
    case MailAction::HtmlTemplateChosen:
    case MailAction::HtmlBodyDeleted:
    case MailAction::TemplateLoaded:
    case MailAction::TimerSet:
    case MailAction::DatabaseEdited:
    case MailAction::DatabaseOpened:
    case MailAction::DatabaseCleared:
    case MailAction::SendResultsRecorded:
    // Each of these changes what the mail's file holds: closing without the save question would lose it.
    case MailAction::AttachmentsChanged:
    case MailAction::AutomaticTextEdited:
    case MailAction::ServerSettingsChanged:
    case MailAction::TextFileOpened:
        return ModifiedEffect::Set;
    case MailAction::NewMail:
    case MailAction::ProjectOpened:
    case MailAction::ProjectSaved:
        return ModifiedEffect::Clear;
    }
    // Every enumerator returns inside the switch, so Keep is reached only for a value outside the
    // enum.
    return ModifiedEffect::Keep;
}

bool ModifiedAfter(MailAction action, bool modified) {
    switch (ModifiedEffectOf(action)) {
    case ModifiedEffect::Set:
        return true;
    case ModifiedEffect::Clear:
        return false;
    case ModifiedEffect::Keep:
        break;
    }
    return modified;
}

} // namespace corvane::session
