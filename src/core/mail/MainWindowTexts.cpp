#include "mail/MainWindowTexts.h"

#include "app/StringTable.h"
#include "app/TextHelpers.h"
#include "app/TextId.h"

namespace corvane::mail {

namespace {

namespace text = app::text;

// A string-table text with its "%d" replaced by `value`.
std::string WithNumber(int textId, std::int64_t value) {
    std::string format = app::LoadResString(textId);
    if (auto at = format.find("%d"); at != std::string::npos)
        format.replace(at, 2, std::to_string(value));
    return format;
}

} // namespace

std::string MainWindowTitle(const std::filesystem::path& projectPath) {
    const std::string name =
        projectPath.empty() ? app::LoadResString(text::UntitledMail) : projectPath.filename().string();
    return name + " - " + app::LoadResString(text::ProgramName);
}

std::string MainStatusText(const MainStatus& status) {
    std::vector<std::string> pieces{WithNumber(text::StatusStringSize, status.stringSize)};
    if (status.records == 0)
        pieces.emplace_back("No recipients yet (Database › Edit DataBase... adds them).");
    else if (status.records == 1)
        pieces.emplace_back("There is 1 item in the database.");
    else
        pieces.push_back(WithNumber(text::StatusRecordCount, status.records));
    if (status.attachments == 1)
        pieces.emplace_back("There is 1 attachment.");
    else if (status.attachments > 1)
        pieces.push_back(WithNumber(text::StatusAttachments, static_cast<std::int64_t>(status.attachments)));
    if (status.htmlFiles == 1)
        pieces.emplace_back("There is 1 HTML file.");
    else if (status.htmlFiles > 1)
        pieces.push_back(WithNumber(text::StatusHtmlFiles, static_cast<std::int64_t>(status.htmlFiles)));
    // One blank between two sentences, none after the last.
    std::string out;
    for (const std::string& piece : pieces) {
        const std::string_view sentence = app::Trim(piece);
        if (!out.empty())
            out += ' ';
        out += sentence;
    }
    return out;
}

std::string NewMailRecipient(int field, const std::vector<std::string>& captions) {
    if (field < 0 || static_cast<std::size_t>(field) >= captions.size())
        return {};
    return "[[" + captions[static_cast<std::size_t>(field)] + "]]";
}

} // namespace corvane::mail
