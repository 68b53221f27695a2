/*
 * Merges a project's server overrides into the standard entry, and copies the standard entry field
 * by field to and from the settings values. The two copy functions list the same sixteen fields,
 * so a round trip keeps every one.
 */
#include "servers/EffectiveServerSettings.h"

namespace corvane::servers {

ServerEntry EffectiveServerSettings(const ServerEntry& standard, const mail::ProjectServerSettings& project) {
    ServerEntry effective = standard;
    // An empty project value counts as not set, so a project cannot clear a standard value, only
    // replace it.
    if (!project.smtpServer.empty())
        effective.smtpServer = project.smtpServer;
    if (!project.popServer.empty())
        effective.popServer = project.popServer;
    if (!project.userId.empty())
        effective.userId = project.userId;
    if (!project.password.empty())
        effective.password = project.password;
    return effective;
}

ServerEntry StandardServerEntry(const settings::Settings& s) {
    // A field added to ServerEntry must also be added here and in SetStandardServerEntry, or it
    // keeps its default on reading and goes unsaved on writing.
    ServerEntry e;
    e.name = s.name;
    e.from = s.from;
    e.smtpServer = s.smtpServer;
    e.popPort = s.popPort;
    e.popSsl = s.popSsl;
    e.popServer = s.popServer;
    e.userId = s.userId;
    e.password = s.password;
    e.authType = s.authType;
    e.smtpPort = s.smtpPort;
    e.smtpVerifMethod = s.smtpVerifMethod;
    e.smtpAuthType = s.smtpAuthType;
    e.smtpUserName = s.smtpUserName;
    e.smtpPassword = s.smtpPassword;
    e.replyTo = s.replyTo;
    e.smtpConnectionType = s.smtpConnectionType;
    return e;
}

void SetStandardServerEntry(settings::Settings& s, const ServerEntry& e) {
    s.name = e.name;
    s.from = e.from;
    s.smtpServer = e.smtpServer;
    s.popPort = e.popPort;
    s.popSsl = e.popSsl;
    s.popServer = e.popServer;
    s.userId = e.userId;
    s.password = e.password;
    s.authType = e.authType;
    s.smtpPort = e.smtpPort;
    s.smtpVerifMethod = e.smtpVerifMethod;
    s.smtpAuthType = e.smtpAuthType;
    s.smtpUserName = e.smtpUserName;
    s.smtpPassword = e.smtpPassword;
    s.replyTo = e.replyTo;
    s.smtpConnectionType = e.smtpConnectionType;
}

} // namespace corvane::servers
