/*
 * Lists each key of the settings file once, as a row tying its section, name and storage kind to
 * one member of Settings, plus whether LoadSettings reads it and SaveSettings writes it. Both walk
 * these rows in order and choose the conversion from the member's type (string, int or bool); they
 * use the kind only to pass EncodedPassword rows through the password encoding. FindKeyInfo and
 * DefaultValue search the same rows by name. A key's default is its member's initial value in
 * Settings, so a new key needs only its member and one row here.
 */
#include "settings/SettingsTable.h"

namespace corvane::settings {

namespace {

// Rows keep string_views of these constants and of string literals, all in static storage, so the
// KeyInfo pointers that FindKeyInfo returns stay valid for the whole run.
constexpr std::string_view kSetup = "SETUP";
constexpr std::string_view kUnsubscribe = "UNSUBSCRIBE";
constexpr std::string_view kBounced = "BOUNCED";
constexpr std::string_view kWindow = "WINDOW";
constexpr std::string_view kHistory = "HISTORY";
constexpr std::string_view kDkim = "DKIM";

using enum ValueKind;
using S = Settings;

// Read and written with the main window's settings.
SettingsField both(std::string_view section, std::string_view key, ValueKind kind, auto member) {
    // The braces fill KeyInfo, then the member pointer, then loaded and saved in that order. The
    // pointer's type (a string, int or bool member of Settings) chooses the variant alternative,
    // and a member of any other type does not compile.
    return {{section, key, kind}, member, true, true};
}
// Read with the main window's settings, written by its own dialog or command.
SettingsField readOnly(std::string_view section, std::string_view key, ValueKind kind, auto member) {
    // LoadSettings fills the member, but SaveSettings skips the key. Because it loads the file
    // before setting keys, the stored value survives and in-memory changes to these members are
    // not written by it.
    return {{section, key, kind}, member, true, false};
}

} // namespace

// FindKeyInfo and DefaultValue return the first matching row, so a second row with the same
// section and key in any letter case would never be found by them.
std::span<const SettingsField> settingsFields() {
    // Built once, on the first call, with the thread-safe initialisation C++ gives function-local
    // statics. Moving a row changes only where a new key lands in a fresh file. LoadSettings
    // matches the key text "DateFormat" exactly to keep the built-in format when the stored one is
    // empty, so that row's name cannot change on its own.
    static const SettingsField fields[] = {
        both(kWindow, "ShowFieldWnd", Boolean, &S::showFieldWnd),
        both(kSetup, "length", Boolean, &S::length),
        both(kSetup, "From", Text, &S::from),
        both(kSetup, "Name", Text, &S::name),
        both(kSetup, "ReplyTo", Text, &S::replyTo),
        both(kSetup, "SMTPServer", Text, &S::smtpServer),
        both(kSetup, "POPServer", Text, &S::popServer),
        both(kSetup, "POPPort", Integer, &S::popPort),
        both(kSetup, "POPSSL", Integer, &S::popSsl),
        both(kSetup, "POPAllowUntrustedCert", Boolean, &S::popAllowUntrustedCert),
        both(kSetup, "UserID", Text, &S::userId),
        both(kSetup, "Password", EncodedPassword, &S::password),
        both(kSetup, "AuthType", Integer, &S::authType),
        both(kSetup, "SMTPPort", Integer, &S::smtpPort),
        both(kSetup, "SMTPVerifMethod", Integer, &S::smtpVerifMethod),
        both(kSetup, "SMTPAuthType", Integer, &S::smtpAuthType),
        both(kSetup, "SMTPUserName", Text, &S::smtpUserName),
        both(kSetup, "SMTPPassword", EncodedPassword, &S::smtpPassword),
        both(kSetup, "SMTPConnectionType", Integer, &S::smtpConnectionType),
        both(kSetup, "SMTPAllowUntrustedCert", Boolean, &S::smtpAllowUntrustedCert),
        both(kSetup, "AutoGroupEnabled", Integer, &S::autoGroupEnabled),
        both(kSetup, "AutoGroupField", Integer, &S::autoGroupField),
        both(kUnsubscribe, "UseAllMail", Integer, &S::useAllMail),
        both(kUnsubscribe, "LastMails", Integer, &S::lastMails),
        both(kUnsubscribe, "CheckAllMail", Integer, &S::checkAllMail),
        both(kUnsubscribe, "DeleteAfterCheck", Integer, &S::deleteAfterCheck),
        both(kSetup, "Automatic", Integer, &S::automatic),
        both(kBounced, "MoveBouncedRecipient", Integer, &S::moveBouncedRecipient),
        both(kBounced, "DelBouncedEmail", Integer, &S::delBouncedEmail),
        // Written but never read: a loaded set always starts with per-record attachments off.
        {{kSetup, "AttachmentAllocationEnabled", Integer}, &S::attachmentAllocationEnabled, false, true},
        both(kSetup, "AttachmentAllocationSendIfAttachmentNotSpecified", Integer,
             &S::attachmentAllocationSendIfAttachmentNotSpecified),
        both(kSetup, "AttachmentAllocationSendIfAttachmentNotFound", Integer,
             &S::attachmentAllocationSendIfAttachmentNotFound),
        both(kSetup, "AttachmentAllocationUseFileExtensions", Integer,
             &S::attachmentAllocationUseFileExtensions),
        both(kSetup, "AttachmentAllocationField", Integer, &S::attachmentAllocationField),
        both(kSetup, "AttachmentAllocationFolder", Text, &S::attachmentAllocationFolder),
        both(kSetup, "TestEmailAddress", Text, &S::testEmailAddress),
        both(kUnsubscribe, "UnsubscribeEmailSubjectIncluding", Text, &S::unsubscribeEmailSubjectIncluding),
        both(kSetup, "DefaultRecipientField", Integer, &S::defaultRecipientField),
        both(kSetup, "OpenDatabaseAfterImport", Integer, &S::openDatabaseAfterImport),
        readOnly(kUnsubscribe, "SSL", Integer, &S::unsubscribeSsl),
        readOnly(kUnsubscribe, "Addr", Text, &S::unsubscribeAddr),
        readOnly(kUnsubscribe, "ID", Text, &S::unsubscribeId),
        readOnly(kUnsubscribe, "PW", PlainPassword, &S::unsubscribePw),
        readOnly(kUnsubscribe, "StopMail", Text, &S::unsubscribeStopMail),
        readOnly(kUnsubscribe, "Port", Integer, &S::unsubscribePort),
        readOnly(kUnsubscribe, "AllowUntrustedCert", Boolean, &S::unsubscribeAllowUntrustedCert),
        both(kSetup, "SaveSeparateLog", Integer, &S::saveSeparateLog),
        both(kSetup, "SeparateSaveLocation", Text, &S::separateSaveLocation),
        both(kSetup, "DateFormat", Text, &S::dateFormat),
        both(kSetup, "Encode", Integer, &S::encode),
        both(kSetup, "SendContinue", Integer, &S::sendContinue),
        both(kSetup, "LogView", Integer, &S::logView),
        both(kSetup, "Wrap", Integer, &S::wrap),
        both(kSetup, "Toolbar", Integer, &S::toolbar),
        both(kSetup, "UI", Integer, &S::ui),
        both(kSetup, "Font", Text, &S::font),
        both(kSetup, "FontSize", Integer, &S::fontSize),
        both(kSetup, "OneTimeSend", Integer, &S::oneTimeSend),
        both(kSetup, "SendWait", Integer, &S::sendWait),
        both(kSetup, "ConnectWait", Integer, &S::connectWait),
        both(kSetup, "DeferRetryWait", Integer, &S::deferRetryWait),
        both(kSetup, "DeferRetryCount", Integer, &S::deferRetryCount),
        both(kSetup, "StartShortcut", Boolean, &S::startShortcut),
        both(kSetup, "ConfirmSend", Boolean, &S::confirmSend),
        both(kSetup, "AddrSetType", Integer, &S::addrSetType),
        both(kSetup, "DBExportItem", Boolean, &S::dbExportItem),
        both(kSetup, "StrFieldSize", Integer, &S::strFieldSize),
        both(kSetup, "DatabaseFind", Text, &S::databaseFind),
        both(kSetup, "DatabaseReplace", Text, &S::databaseReplace),
        both(kSetup, "DatabasePassword", PlainPassword, &S::databasePassword),
        readOnly(kSetup, "DefaultDBPath", Text, &S::defaultDbPath),
        readOnly(kHistory, "AutoBoxText", Text, &S::autoBoxText),
        readOnly(kUnsubscribe, "ListUnsubscribe", Boolean, &S::listUnsubscribe),
        readOnly(kUnsubscribe, "ListUnsubscribeUrl", Text, &S::listUnsubscribeUrl),
        readOnly(kDkim, "Domain", Text, &S::dkimDomain),
        readOnly(kDkim, "Selector", Text, &S::dkimSelector),
        readOnly(kDkim, "PrivateKeyFile", Text, &S::dkimPrivateKeyFile),
    };
    // The span views the static array, so it and pointers taken into its rows never dangle, and
    // every call yields the same rows.
    return fields;
}

} // namespace corvane::settings
