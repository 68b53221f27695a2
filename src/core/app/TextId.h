#pragma once
// Names for the string-table numbers that the code shows, logs or asks with (see LoadResString). The
// numbers are the table's own and never change; a text the code uses gets a name here before it is used.

namespace corvane::app::text {

// start-up and general
inline constexpr int UnknownErrorCode = 288; ///< "Unknown error code %08x (%d)"

// the password lock
inline constexpr int SetPasswordFirst = 422;   ///< "Please click the button below to set your password."
inline constexpr int PasswordsDontMatch = 423; ///< "Passwords don't match. Please reenter password."
inline constexpr int PasswordIncorrect = 424;  ///< "The password is incorrect."

// commands of the main window that other windows name
inline constexpr int CommandOpen = 32772;               ///< "Open..."
inline constexpr int CommandSelectHtmlTemplate = 32781; ///< "Select HTML Template..."
inline constexpr int CommandImportDatabase = 32809;     ///< "Import DataBase..."

// the default captions of the merge fields: position p (1 to 24) has text FieldCaptionBase + p
inline constexpr int FieldCaptionBase = 2000;

// the main window
inline constexpr int ApplicationCaption = 128; ///< "Corvane" (caption of the program's messages)
inline constexpr int SaveChangesQuestion =
    134; ///< "This document has not been saved. Do you wish to save it?"
inline constexpr int ConfirmSaveCaption = 135;       ///< "Confirm Save"
inline constexpr int SaveCaption = 136;              ///< "Save"
inline constexpr int LoadCaption = 140;              ///< "Load"
inline constexpr int ClearDatabaseCaption = 249;     ///< "Clear Database"
inline constexpr int ClearDatabaseQuestion = 250;    ///< "Do you want to clear the database?"
inline constexpr int DeleteAttachmentCaption = 461;  ///< "Delete Attachment"
inline constexpr int DeleteAttachmentQuestion = 462; ///< "Delete attachment file?"
inline constexpr int DeleteHtmlMailCaption = 464;    ///< "Delete HTML Mail"
inline constexpr int DeleteHtmlMailQuestion = 465;   ///< "Do you wish to delete the HTML mail?"
inline constexpr int ProjectFileFilter = 481;        ///< "Corvane File(*.kly)|*.kly|All Files(*.*)|*.*||"
inline constexpr int ToolbarTipFirst = 566;      ///< the toolbar's tooltips, 566 "New" to 580 "Preferences"
inline constexpr int TextFileFilter = 594;       ///< "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"
inline constexpr int TextTabTitle = 612;         ///< "Text"
inline constexpr int HtmlTabTitle = 613;         ///< "HTML"
inline constexpr int NoTestAddress = 648;        ///< "No test address has been specified. ..."
inline constexpr int ProgramName = 466;          ///< "Corvane"
inline constexpr int UntitledMail = 468;         ///< "Untitled"
inline constexpr int StatusStringSize = 469;     ///< "The field's set length is %d symbols. "
inline constexpr int StatusRecordCount = 470;    ///< "There are %d items in the database."
inline constexpr int StatusAttachments = 471;    ///< "There are %d attachments."
inline constexpr int StatusHtmlFiles = 472;      ///< "There are %d HTML files."
inline constexpr int NoDatabaseFileOpened = 518; ///< "No *.klb file has been opened. ..."
inline constexpr int NoDefaultDatabase = 519;    ///< "Do not load default database on startup."
inline constexpr int DefaultDatabaseSet = 520;   ///< "The database \"%1%!\" has been set as the default!"

// files and the project database
inline constexpr int ReplaceExistingFile = 129;    ///< "This file already exists. Do you want to replace it?"
inline constexpr int ReplaceProjectDatabase = 132; ///< "Do you want to replace the current project database?"
inline constexpr int DefaultDatabaseMissing = 130; ///< the default database cannot be reached
inline constexpr int FileCannotBeOpened = 146;     ///< "This file cannot be opened."
inline constexpr int SaveProjectChanges = 156;     ///< "Do you want to save your changes to the project ..."

inline constexpr int DatabaseNotCreated = 647; ///< the database could not be created

// mail templates
inline constexpr int OverwriteTemplate =
    137; ///< "A file with this name already exists. Do wish to overwrite it?"
inline constexpr int DeleteTemplateCaption = 655;  ///< "Delete Template"
inline constexpr int DeleteTemplateQuestion = 656; ///< "Are you sure you want to delete this template?"

// the preferences
inline constexpr int DateFormatPairs = 421;     ///< "%d/%m/%Y|dd/MM/yyyy|...": time format, label, ...
inline constexpr int DefaultFontFace = 473;     ///< "Courier"
inline constexpr int DefaultFontSize = 474;     ///< "12"
inline constexpr int PreferencesCaption = 475;  ///< "Preferences"
inline constexpr int FontStylesCancelled = 476; ///< "Bold and Italic font styles cannot be used. ..."
inline constexpr int GeneralPageTitle = 585;    ///< "General"
inline constexpr int TextPageTitle = 586;       ///< "Text"
inline constexpr int MailPageTitle = 587;       ///< "Mail"
inline constexpr int AutoWrapMenuText = 588;    ///< "Auto-Wrap..."
inline constexpr int NoRecipientField = 608;    ///< "None"
inline constexpr int NoLogLocation = 706;       ///< "Please specify log file save location in Mail tab."

// the recipient database's clean-up and import
inline constexpr int DuplicatesDeleted = 419;    ///< "Duplicate data has been deleted."
inline constexpr int NoDuplicatesFound = 426;    ///< "No duplicate data found."
inline constexpr int DuplicateDataDeleted = 427; ///< "Duplicate data deleted."
inline constexpr int ExcessTextTrimmed = 511;    ///< "The excess text will be trimmed from the field data:\n"
inline constexpr int ImportCancelledFull =
    513; ///< "Unable to load any more data. Data import has been cancelled."
inline constexpr int SelectDataCaption = 549;    ///< "Select Data"
inline constexpr int TooManyImportFields = 550;  ///< "You can only import 20 fields or less. ..."
inline constexpr int NoInvalidAddresses = 598;   ///< "No invalid mail addresses found."
inline constexpr int SearchAgainFromStart = 610; ///< "Text not found. Search again for begining of database?"
inline constexpr int AllReplaced = 611;          ///< "All replacements were implemented."
inline constexpr int InvalidAddressesDeleted = 624; ///< "All Invalid Addresses deleted."
inline constexpr int NothingToImportSelected = 681; ///< "Please select the item you want to import."
inline constexpr int ImportFileFilter = 480;        ///< "CSV File(*.csv)|*.csv|DAT File(*.dat)|..."
inline constexpr int LoadDataTitle = 509;           ///< "Load data"
inline constexpr int ReadingData = 510;             ///< " Reading data"
inline constexpr int ImportDataFileCaption = 512;   ///< "Import Data File"
inline constexpr int SelectImportFields = 583;      ///< "Select the data fields you wish to import. ..."
inline constexpr int ExportDatabaseTitle = 245;     ///< "Export Database"
inline constexpr int ExportDatabaseFilter = 482; ///< "CSV Format(*.csv)|*.csv|Tab-delimited Text(*.txt)|..."
inline constexpr int SelectCompareField = 713;   ///< "Select the data field you wish to compare. ..."

// the database editor window (the texts its forms share are listed with the forms below)
inline constexpr int SentHeader = 150;              ///< "Sent"
inline constexpr int SelectHeader = 151;            ///< "Select"
inline constexpr int OpenDatabaseTitle = 152;       ///< "Open Database File."
inline constexpr int SaveDatabaseTitle = 153;       ///< "Save Database File..."
inline constexpr int DatabaseFileFilter = 155;      ///< "KLV database(*.klb)|*.klb||"
inline constexpr int RootGroupFixed = 201;          ///< "The root group cannot be modified!"
inline constexpr int DeleteGroupQuestion = 204;     ///< "Do you want to delete this group?"
inline constexpr int DeleteRecordCaption = 241;     ///< "Delete Record"
inline constexpr int DeleteRecordQuestion = 242;    ///< "Do you want to delete the selected record(s) ..."
inline constexpr int RecordsDisplayed = 635;        ///< "Number of records currently displayed= %d"
inline constexpr int DeleteFromGroupCaption = 658;  ///< "Delete Record from Group"
inline constexpr int DeleteFromGroupQuestion = 659; ///< "Do you want to delete the selected records from ..."
inline constexpr int UnsubscribeGroupFixed = 663;   ///< "Cannot remove group item of 'Unsubscribe'"
inline constexpr int BouncedGroupFixed = 715;       ///< "Cannot remove group item of 'Bounced Emails'"

// exporting the mail
inline constexpr int ExportMailTextTitle = 243;   ///< "Export Mail Text"
inline constexpr int ExportHtmlMailCaption = 246; ///< "Export HTML Mail"
inline constexpr int CannotCreateFolder = 247;    ///< "Cannot create folder."
inline constexpr int ExportCompleted = 248;       ///< "Export completed."
inline constexpr int MailTextFileFilter = 483;    ///< "Text file(*.txt)|*.txt||"

// starting a transmission
inline constexpr int NoMailAddress = 282; ///< "No mail address has been specified."
inline constexpr int DatabaseAddressesUnused =
    283;                                     ///< "Mail addresses in the database will not be used. ..."
inline constexpr int NoDataInDatabase = 286; ///< "Mail cannot be sent as there is no data in the database."
inline constexpr int TimerCaption = 581;     ///< "Timer Setting"
inline constexpr int TimeInThePast = 582;    ///< "You  have selected a time in the past."
inline constexpr int CancelTimerQuestion = 683; ///< "Do you want to cancel the timer?"

// ending a transmission
inline constexpr int TransmissionComplete = 291;  ///< "Mail transmission complete."
inline constexpr int TransmissionCancelled = 293; ///< "Mail transmission has been cancelled. ..."
inline constexpr int SendCaption = 280;           ///< "Send"
inline constexpr int ViewLog = 295;               ///< "View Log"

// the error policy's boxes during a transmission
inline constexpr int TransmissionErrorCaption = 296; ///< "Transmission Error"
inline constexpr int RetryMailQuestion = 297;   ///< "Was unable to send mail number %1!d!. ..." (try again?)
inline constexpr int MailSkippedQuestion = 298; ///< "Was unable to send mail number %1!d!. ..." (skipped)

// the transmission log
inline constexpr int LogErrorCaption = 411;      ///< "Log error"
inline constexpr int LogWriteFailed = 412;       ///< "Can't write to log file."
inline constexpr int GracefulDisconnect = 271;   ///< "A graceful disconnect had occurred, Last Response: %1"
inline constexpr int ConnectedToSmtp = 488;      ///< "Connected to SMTP server."
inline constexpr int CannotConnectToSmtp = 489;  ///< "Unable to connect to SMTP server."
inline constexpr int SmtpConnectionBroken = 490; ///< "Connection to SMTP server has been broken."
inline constexpr int TransmissionEnded = 491;    ///< "Mail transmission ended."
inline constexpr int MergingMailData = 492;      ///< "Merging mail data."
inline constexpr int DoubleByteAddress =
    493; ///< "Mail cannot be sent as the mail address contains double-byte ..."
inline constexpr int SubjectLabel = 497;           ///< "Subject"
inline constexpr int TransmissionProblem = 498;    ///< "A problem occurred during transmission."
inline constexpr int RetransmissionFailed = 499;   ///< "Retransmission was unsuccessful."
inline constexpr int TransmissionTerminated = 500; ///< "Mail transmission terminated."
inline constexpr int TransmissionCompleted = 501;  ///< "Mail transmission completed."
inline constexpr int ReconnectedToSmtp = 502;      ///< "Reconnected to SMTP server."
inline constexpr int ResumedByUser = 503;          ///< "Mail transmission resumed by  user."
inline constexpr int CancelledByUser = 504;        ///< "Mail transmission cancelled by user."
inline constexpr int SomeMailsNotSent = 292;       ///< "Was unable to send one or more mails. ..."
inline constexpr int AllocatedAttachmentMissing =
    651; ///< "e-mail wasn't sent because an allocated attachment wasn't found."

// SMTP connection labels and faults
inline constexpr int NoAuthLabel = 506;      ///< "No Auth"
inline constexpr int SmtpAuthLabel = 508;    ///< "SMTP"
inline constexpr int TlsSocketFailed = 625;  ///< the TLS socket could not be made
inline constexpr int TlsReceiveFailed = 629; ///< receiving over TLS failed
inline constexpr int TlsConnectFailed = 631; ///< the TLS handshake failed
inline constexpr int TlsSendFailed = 632;    ///< sending over TLS failed

// the transmission window's status line
inline constexpr int StatusConnecting = 5001;      ///< "Connecting to SMTP server"
inline constexpr int StatusCompiling = 5004;       ///< "Compiling mail."
inline constexpr int StatusTransmitting = 5006;    ///< "Transmitting mail. "
inline constexpr int StatusDisconnecting = 5007;   ///< "Disconnecting from server."
inline constexpr int StatusStandingByBatch = 5008; ///< "Standing by" (between batches)
inline constexpr int StatusStandingByRetry = 5009; ///< "Standing by" (before a retry)
inline constexpr int StatusTimeSeparator = 5010;   ///< " " between the status and its time
inline constexpr int SmtpTimeout = 5013; ///< "Timeout has occurred while trying to access SMTP server."
inline constexpr int TerminatedByUser = 5014;
inline constexpr int InvalidSmtpCommand = 5011;     ///< "Invalid command sent to SMTP server."
inline constexpr int SmtpVerificationFailed = 5012; ///< "SMTP server verification unsuccessful."
inline constexpr int SmtpAccessRefused = 5015;      ///< "Access refused by SMTP server."
inline constexpr int AttachmentsNotFound =
    5016; ///< "Attachment files were not sent as they could not be found. "
inline constexpr int SmtpRefusedMail = 5017; ///< "SMPT server did not accept mail."
inline constexpr int CannotConnectSmtpServer =
    5019; ///< "Cannot connect to SMTP server." ///< "Transmission terminated by user."
inline constexpr int DisconnectedFromSmtp = 5018; ///< "Disconnected from SMTP server."

// mails the server deferred (a temporary refusal), tried again at the end of the run
inline constexpr int MailDeferred = 5060;             ///< "The server asked to send this mail later. ..."
inline constexpr int DeferredMailsTriedAgain = 5061;  ///< "Trying the deferred mails again."
inline constexpr int StatusWaitingForDeferred = 5062; ///< "Waiting for %1 deferred recipients, %2 left"
inline constexpr int DeferredMailGivenUp = 5063; ///< "Deferred mail not sent: the wait for it was ended."
inline constexpr int RunSummaryCounts = 5064;    ///< "Sent: %1 (after a deferral: %2), failed: %3, ..."
// the run journal: results of interrupted runs and mails that may have been delivered
inline constexpr int InterruptedRunRecovered = 7101; ///< "The results of an interrupted run on %1 were ..."
inline constexpr int UncertainRecordsKept = 7102;    ///< "%1 mail(s) may have been delivered; ..."
inline constexpr int MayHaveBeenDelivered = 7103;    ///< "... the mail may have been delivered. ..."
inline constexpr int RecoveredResultsKept = 7104;    ///< "... they are kept and applied at the next open."
inline constexpr int StoppedBeforeHandedOver = 7105; ///< "The run was stopped before ...: it was not sent."
inline constexpr int ReplyToNotSendable = 7106;      ///< "Mail cannot be sent as the Reply-To address ..."
inline constexpr int UnsubscribeUrlWithoutTag =
    7107; ///< "... the one-click unsubscribe address is the same ..."
// characters the chosen mail character set cannot hold, told before a run
inline constexpr int CharsetUnicode = 7301;  ///< "Unicode (UTF-8)"
inline constexpr int CharactersLost = 7302;  ///< "%1 of %2 mail(s) would lose characters that ..."
inline constexpr int LossInRecord = 7303;    ///< "Record %1, %2: %3"
inline constexpr int LossInMailText = 7304;  ///< "%1: %2"
inline constexpr int SenderNameLabel = 7305; ///< "Sender name"
inline constexpr int ReplyToLabel = 7306;    ///< "Reply-To"
inline constexpr int TextBodyLabel = 7307;   ///< "Text body"
inline constexpr int HtmlBodyLabel = 7308;   ///< "HTML body"

// the text tools of the Tools menu
inline constexpr int AutoWrapCaption = 522;       ///< "Automatic Word-Wrap"
inline constexpr int AutoWrapLengthInvalid = 523; ///< "The length you specified is not valid."
inline constexpr int KatakanaCheckCaption = 619;  ///< "Single byte katakana check"
inline constexpr int KatakanaFoundQuestion = 620; ///< "Single byte katakana are found! ..."
inline constexpr int NoKatakanaFound = 621;       ///< "No single byte katakana found."

// the database editor's forms: record form, groups, field names, filter, clean-up tools
inline constexpr int AllRecords = 147;        ///< "All Records" (the groups list's root entry)
inline constexpr int UnsubscribedEntry = 661; ///< "Unsubscribed" (the Unsubscribe group's entry)
inline constexpr int BouncedEntry = 714;      ///< "Bounced Emails" (the Bounced group's entry)
inline constexpr int EditorCaption = 229;     ///< "Corvane" (caption of the editor's messages)
inline constexpr int AddGroupTitle = 202;     ///< "Add Group"
inline constexpr int FieldInputCaption = 233; ///< "Field Input"
inline constexpr int AddLimitReached = 234;   ///< two quotation marks: the record form adds no more
inline constexpr int EditDatabaseTitle = 235; ///< "Edit Database"
inline constexpr int AddDataTitle = 237;      ///< "Add Data"
inline constexpr int NextRecordButton = 238;  ///< "Next Record"
inline constexpr int AddAnotherButton = 239;  ///< "Add Another"
inline constexpr int FieldTextTooLong = 521; ///< "The length of the field text exceeds the set field length!"
inline constexpr int NoGroupName = 548;      ///< "No group name has been set!"
inline constexpr int GroupExists = 636;      ///< "Group already exists."
inline constexpr int SelectInputField =
    417; ///< "Please select a record.\n(You can only select an input field)"
inline constexpr int DeleteDuplicatesCaption = 460;       ///< "Delete Duplicates"
inline constexpr int DeleteInvalidAddressesCaption = 622; ///< "Delete All Invalid Addresses"
inline constexpr int CheckAddressesCaption = 595;         ///< "Check Mail Addresses"
inline constexpr int AutoGroupTitle = 633;                ///< "Auto Group"
inline constexpr int AllocatingToGroups = 634;            ///< "Allocating data to groups, please wait."
inline constexpr int AssignToGroupsQuestion = 682; ///< "Do you want to assign the current data to groups?"

} // namespace corvane::app::text
