#pragma once
// Which of the user's actions mark the mail as changed since it was opened, saved or started.

namespace corvane::session {

/// The actions that matter for the mail's "modified" mark.
enum class MailAction {
    TextEdited,            ///< the text of a header field or of the body changed (typed, pasted, a merge tag)
    HtmlTemplateChosen,    ///< "Select HTML Template...", "Edit HTML Template...", "Rich Text"
    HtmlBodyDeleted,       ///< "Delete HTML Template..." answered Yes
    TemplateLoaded,        ///< "Select Template..."
    TimerSet,              ///< OK in the timer settings
    DatabaseEdited,        ///< the database editor ended with OK, a field moved, captions renamed
    DatabaseOpened,        ///< a database file opened
    DatabaseCleared,       ///< "Clear DataBase"
    SendResultsRecorded,   ///< a run wrote send results into the database (they reach the file by a save)
    AttachmentsChanged,    ///< attachments added, dropped or deleted
    AutomaticTextEdited,   ///< "Text 1" to "Text 3" edited
    ServerSettingsChanged, ///< the project's own server record set
    TextFileOpened,        ///< "Open Text file..." (the body replaced)
    NewMail,               ///< "New" done
    ProjectOpened,         ///< "Open..." succeeded
    ProjectSaved,          ///< "Save..." or "Save As..." succeeded
};

/// What an action does to the mark.
enum class ModifiedEffect { Set, Clear, Keep };

/// The effect of `action` on the "modified" mark.
[[nodiscard]] ModifiedEffect ModifiedEffectOf(MailAction action);

/// The mark after `action` when it was `modified` before.
[[nodiscard]] bool ModifiedAfter(MailAction action, bool modified);

} // namespace corvane::session
