#include "mail/MainWindowTexts.h"

#include "app/StringTable.h"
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
    std::string out = WithNumber(text::StatusStringSize, status.stringSize);
    if (status.records > 0)
        out += WithNumber(text::StatusRecordCount, status.records);
    if (status.attachments > 0)
        out += WithNumber(text::StatusAttachments, static_cast<std::int64_t>(status.attachments));
    if (status.htmlFiles > 0)
        out += WithNumber(text::StatusHtmlFiles, static_cast<std::int64_t>(status.htmlFiles));
    return out;
}

std::string NewMailRecipient(int field, const std::vector<std::string>& captions) {
    if (field < 0 || static_cast<std::size_t>(field) >= captions.size())
        return {};
    return "[[" + captions[static_cast<std::size_t>(field)] + "]]";
}

} // namespace corvane::mail
