#pragma once
// The mail being composed: header texts, bodies, attachments and what is kept with the mail (server
// settings, timer, automatic texts). The main window owns one; project files and templates fill it.

#include "mail/AutomaticText.h"
#include "mail/ProjectServerSettings.h"
#include "mail/TimerSettings.h"

#include <string>
#include <vector>

namespace corvane::mail {

/// One mail. Every text is UTF-8; the conversion to the mail character set happens where the mail is
/// written or sent. The HTML body's files themselves live in the main preview folder, not here.
struct MailDocument {
    std::string senderAddress; ///< "Sender's Mail Address"
    std::string senderName;    ///< "Sender's Name"
    std::string recipient;     ///< recipient line, normally a merge tag such as "[[Mail Address]]"
    std::string subject;       ///< may hold merge tags
    std::string textBody;      ///< plain-text body, may hold merge tags
    std::string htmlTemplate;  ///< name of the HTML template of the HTML body; empty: no HTML body
    std::vector<std::string> htmlFileList; ///< names of the HTML body's files ("index.html" among them)
    std::vector<std::string> attachments;  ///< full paths, in the order added
    ProjectServerSettings projectServer;
    TimerSettings timer;
    AutomaticTexts automaticTexts = NewAutomaticTexts();

    /// True when the mail has an HTML body.
    [[nodiscard]] bool HasHtmlBody() const { return !htmlTemplate.empty(); }

    bool operator==(const MailDocument&) const = default;
};

} // namespace corvane::mail
