/*
 * Moves one automatic text between its stored form and the editor's controls. The field name goes
 * into the editor as an index into the captions and comes back as that caption's text. A name
 * matching no caption is therefore shown as the first caption and stored as that caption on OK.
 */
#include "merge/AutomaticTextForm.h"

#include "merge/MergeFieldTable.h"
#include "merge/TextCase.h"

#include <algorithm>

namespace corvane::merge {

namespace {
constexpr int kEntryCount = 3;
} // namespace

AutomaticTextForm AutomaticTextToForm(const mail::AutomaticText& entry,
                                      const std::vector<std::string>& captions) {
    AutomaticTextForm form;
    form.text = entry.text;
    form.conditional = entry.conditional;
    form.compareText = entry.compareText;
    const auto match = std::find_if(captions.begin(), captions.end(), [&](const std::string& caption) {
        return EqualsNoCase(caption, entry.fieldName);
    });
    // A field name "city" with "City" as caption 3 gives 3; an unknown name gives 0; an empty
    // caption list gives -1.
    form.fieldIndex = captions.empty()          ? -1
                      : match == captions.end() ? 0
                                                : static_cast<int>(match - captions.begin());
    // Only Include and DontInclude are kept as they are; any other stored value opens with Match
    // checked.
    switch (entry.condition) {
    case mail::AutomaticText::Include:
    case mail::AutomaticText::DontInclude:
        form.condition = static_cast<mail::AutomaticText::Condition>(entry.condition);
        break;
    default:
        form.condition = mail::AutomaticText::Match;
    }
    return form;
}

bool StoreAutomaticText(mail::AutomaticTexts& texts, int index, const AutomaticTextForm& form,
                        const std::vector<std::string>& captions) {
    // Only three entries exist, so any other index leaves `texts` untouched.
    if (index < 0 || index >= kEntryCount)
        return false;
    mail::AutomaticText& entry = texts[static_cast<std::size_t>(index)];
    entry.index = index;
    entry.conditional = form.conditional;
    // A line outside the captions, such as -1, stores an empty field name.
    entry.fieldName = form.fieldIndex >= 0 && static_cast<std::size_t>(form.fieldIndex) < captions.size()
                          ? captions[static_cast<std::size_t>(form.fieldIndex)]
                          : std::string();
    entry.compareText = form.compareText;
    entry.condition = form.condition;
    entry.text = form.text;
    return true;
}

int ComparisonField(int fieldIndex) {
    return fieldIndex >= 0 && fieldIndex < RecordFieldCount ? fieldIndex + 1 : 0;
}

} // namespace corvane::merge
