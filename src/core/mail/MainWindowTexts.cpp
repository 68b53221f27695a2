/*
 * Builds the main window's title, its status-bar text from string-table texts, and the merge tag
 * that a new mail's recipient line starts with. Texts that carry a number are made by replacing
 * the first "%d" of the loaded text.
 */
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
    // Only the first "%d" is replaced; a text without one is returned as loaded.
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
    // A count's sentence: `one` for one, the string-table text `manyId` for more, nothing for none.
    auto count = [&pieces](std::int64_t number, const char* one, int manyId) {
        // Zero or a negative number adds nothing.
        if (number == 1)
            pieces.emplace_back(one);
        else if (number > 1)
            pieces.push_back(WithNumber(manyId, number));
    };
    // With no records, this sentence takes the place of the record count, and count() adds nothing
    // for 0.
    if (status.records == 0)
        pieces.emplace_back("No recipients yet (Database › Edit DataBase... adds them).");
    count(status.records, "There is 1 item in the database.", text::StatusRecordCount);
    count(static_cast<std::int64_t>(status.attachments), "There is 1 attachment.", text::StatusAttachments);
    count(static_cast<std::int64_t>(status.htmlFiles), "There is 1 HTML file.", text::StatusHtmlFiles);
    // One blank between two sentences, none after the last.
    std::string out;
    for (const std::string& piece : pieces) {
        // Each piece is trimmed so that blanks at the ends of string-table texts do not double the
        // single separating blank.
        const std::string_view sentence = app::Trim(piece);
        if (!out.empty())
            out += ' ';
        out += sentence;
    }
    return out;
}

std::string NewMailRecipient(int field, const std::vector<std::string>& captions) {
    // After the negative check, the cast to size_t cannot wrap.
    if (field < 0 || static_cast<std::size_t>(field) >= captions.size())
        return {};
    return "[[" + captions[static_cast<std::size_t>(field)] + "]]";
}

} // namespace corvane::mail
