#pragma once
// The automatic set-up and the connection test as the server windows run them: on a worker behind a
// progress window, then their boxes.

#include "detect/SmtpDetect.h"
#include "servers/ServerSettingsForm.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace corvane::ui {

/// Caption of the boxes that name a required field.
inline const QString kNotificationCaption = QStringLiteral("Notification");

/// The rows the automatic set-up tries (tests point them at a server on a free port); empty: the standard
/// table. UI thread only.
void SetDetectionRows(std::vector<detect::DetectionRow> rows);

/// Runs the automatic set-up for `host` over `rows` and returns at once. When it ends: not found → a
/// warning that says what failed and what to check; found → the Yes/No question (No the default), and
/// `save` on Yes. Both boxes carry `parent`'s title. Nothing happens after Cancel.
void RunDetection(QWidget* parent, bool allowUntrustedCert, const std::string& host, const std::string& user,
                  const std::string& password, const std::filesystem::path& logFile,
                  std::vector<detect::DetectionRow> rows,
                  std::function<void(const detect::DetectionResult&)> save);

/// Runs the connection test of the standard server's fields and working values and returns at once. When
/// it ends: "Connection successful.", or "Could not connect to SMTP server." with "OK" and "View Log"
/// (the default), which opens `logFile` in the desktop's text viewer.
void RunConnectionTest(QWidget* parent, bool allowUntrustedCert, const servers::StandardFields& fields,
                       const servers::AdvancedValues& working, const std::filesystem::path& logFile);

} // namespace corvane::ui
