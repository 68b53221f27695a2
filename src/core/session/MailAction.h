#pragma once
// Which of the user's actions mark the mail as changed since it was opened, saved or started.

namespace corvane::session {

/// The actions that matter for the mail's "modified" mark.
enum class MailAction {
    HeaderKey,           ///< a key pressed in one of the four header fields
    BodyKey,             ///< any key in the text body (arrow keys too: the body reports keys, not changes)
    TextEdited,          ///< a header field or the body changed by an "Edit" command or a merge tag inserted
    HtmlTemplateChosen,  ///< "Select HTML Template...", "Edit HTML Template...", "Rich Text"
    HtmlBodyDeleted,     ///< "Delete HTML Template..." answered Yes
    TemplateLoaded,      ///< "Select Template..."
    TimerSet,            ///< OK in the timer settings
    DatabaseEdited,      ///< the database editor ended with OK, a field moved, captions renamed
    DatabaseOpened,      ///< a database file opened
    DatabaseCleared,     ///< "Clear DataBase"
    SendResultsRecorded, ///< a run wrote send results into the database (they reach the file by a save)
    AttachmentsChanged,  ///< attachments added, dropped or deleted
    AutomaticTextEdited,
    ServerSettingsChanged,
    TextFileOpened, ///< "Open Text file..."
    NewMail,        ///< "New" done
    ProjectOpened,  ///< "Open..." succeeded
    ProjectSaved,   ///< "Save..." or "Save As..." succeeded
};

/// What an action does to the mark.
enum class ModifiedEffect { Set, Clear, Keep };

/// The effect of `action` on the "modified" mark.
[[nodiscard]] ModifiedEffect ModifiedEffectOf(MailAction action);

/// The mark after `action` when it was `modified` before.
[[nodiscard]] bool ModifiedAfter(MailAction action, bool modified);

} // namespace corvane::session
