#pragma once
// The server settings a transmission uses: the standard settings with the project's own values where the
// project sets them, and the conversions between the standard entry and the settings file's values.

#include "mail/ProjectServerSettings.h"
#include "servers/ServerEntry.h"
#include "settings/Settings.h"

namespace corvane::servers {

/// The standard entry with the project's SMTP server, POP3 server, user ID and password taken over where
/// they are not empty. Every other field (ports, authentication, SMTP user and password, connection type,
/// sender, reply-to) always comes from `standard`.
[[nodiscard]] ServerEntry EffectiveServerSettings(const ServerEntry& standard,
                                                  const mail::ProjectServerSettings& project);

/// The standard entry as the settings file's "SETUP" section holds it.
[[nodiscard]] ServerEntry StandardServerEntry(const settings::Settings& settings);

/// Writes the sixteen fields of `entry` into the "SETUP" values of `settings`; nothing else changes.
void SetStandardServerEntry(settings::Settings& settings, const ServerEntry& entry);

} // namespace corvane::servers
