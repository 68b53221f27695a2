/*
 * Runs SMTP trials through SmtpTrialJob::runWithProgress: the first lambda does the trial on a
 * target and writes a shared result, the second reports that result in the parent window.
 * RunDetection tries detection rows and asks whether to save the settings that worked;
 * RunConnectionTest tests the given settings and offers to open the log when the test fails. Rows
 * set with SetDetectionRows replace those passed to RunDetection whenever that list is non-empty.
 */
#include "servers/ServerTrials.h"

#include "app/TextId.h"
#include "common/MessageBox.h"
#include "common/UiText.h"
#include "servers/SmtpTrialJob.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace corvane::ui {

namespace {

std::vector<detect::DetectionRow>& DetectionRows() {
    // A function-local static, empty until SetDetectionRows fills it.
    static std::vector<detect::DetectionRow> rows;
    return rows;
}
} // namespace

void SetDetectionRows(std::vector<detect::DetectionRow> rows) {
    DetectionRows() = std::move(rows);
}

void RunDetection(QWidget* parent, bool allowUntrustedCert, const std::string& host, const std::string& user,
                  const std::string& password, const std::filesystem::path& logFile,
                  std::vector<detect::DetectionRow> rows,
                  std::function<void(const detect::DetectionResult&)> save) {
    // Shared by both lambdas: the trial fills it and the report reads it.
    auto result = std::make_shared<detect::DetectionResult>();
    // Becomes null if the window is destroyed before the trial ends, so the report then shows no
    // box.
    QPointer<QWidget> window(parent);
    // Non-empty rows set with SetDetectionRows win over the argument.
    if (!DetectionRows().empty())
        rows = DetectionRows();
    SmtpTrialJob::runWithProgress(
        parent, allowUntrustedCert,
        [result, host, user, password, logFile, rows](detect::SmtpTrialTarget& target) {
            *result = detect::DetectSmtpSettings(target, host, user, password, logFile, rows);
        },
        [result, window, host, save = std::move(save)] {
            if (!window)
                return;
            // Nothing worked: the failure text for the host is shown and nothing is saved.
            if (!result->found) {
                MessageBox::warn(window, window->windowTitle(),
                                 ToQ(detect::DetectionFailureText(host, *result)));
                return;
            }
            // Enter keeps the settings that worked: No would throw them away.
            if (MessageBox::ask(window, window->windowTitle(), ToQ(detect::DetectionQuestion(*result)),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
                save(*result);
        });
}

void RunConnectionTest(QWidget* parent, bool allowUntrustedCert, const servers::StandardFields& fields,
                       const servers::AdvancedValues& working, const std::filesystem::path& logFile) {
    // The same shared result between the trial and its report as in RunDetection.
    auto result = std::make_shared<detect::ConnectionTestResult>();
    QPointer<QWidget> window(parent);
    SmtpTrialJob::runWithProgress(
        parent, allowUntrustedCert,
        [result, fields, working, logFile](detect::SmtpTrialTarget& target) {
            *result = detect::TestSmtpConnection(target, fields.smtpServer, fields.smtpUserName,
                                                 fields.smtpPassword, working.port, working.authType,
                                                 working.connectionType, logFile);
        },
        [result, window, logFile] {
            if (!window)
                return;
            if (result->passed) {
                MessageBox::inform(window, window->windowTitle(), detect::kTestPassedText);
                return;
            }
            // On failure the box carries "OK" and "Open", "Open" relabelled with the ViewLog text
            // and made the default; choosing it opens the log file through a local-file URL.
            const auto answer =
                MessageBox::ask(window, UiText(app::text::ViewLog), detect::kTestFailedText,
                                QMessageBox::Ok | QMessageBox::Open, QMessageBox::Open,
                                QMessageBox::Information, {{QMessageBox::Open, UiText(app::text::ViewLog)}});
            if (answer == QMessageBox::Open)
                QDesktopServices::openUrl(QUrl::fromLocalFile(PathToQ(logFile)));
        });
}

} // namespace corvane::ui
