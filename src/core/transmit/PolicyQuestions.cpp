#include "transmit/PolicyQuestions.h"

#include "app/StringTable.h"
#include "app/TextId.h"

#include <utility>
#include <vector>

namespace corvane::transmit {

namespace {

/// Replaces each insert of `inserts` (its marker as the string table writes it) once, in one pass, so that
/// a value that itself holds a marker stays as it is.
std::string Insert(const std::string& text, const std::vector<std::pair<std::string, std::string>>& inserts) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        bool replaced = false;
        for (const auto& [marker, value] : inserts) {
            if (text.compare(at, marker.size(), marker) == 0) {
                out += value;
                at += marker.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

} // namespace

std::string RetryQuestionText(int mailNumber, int code, const std::string& description) {
    return Insert(
        app::LoadResString(app::text::RetryMailQuestion),
        {{"%1!d!", std::to_string(mailNumber)}, {"%2!d!", std::to_string(code)}, {"%3%", description}});
}

std::string SkipQuestionText(int mailNumber, const std::string& reason) {
    return Insert(app::LoadResString(app::text::MailSkippedQuestion),
                  {{"%1!d!", std::to_string(mailNumber)}, {"%2%", reason}});
}

} // namespace corvane::transmit
