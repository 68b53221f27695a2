#pragma once
// The "Data Filtering" editor of one automatic text: what its controls show and what "OK" stores.

#include "mail/AutomaticText.h"

#include <string>
#include <vector>

namespace corvane::merge {

/// The controls of the automatic-text editor.
struct AutomaticTextForm {
    std::string text;         ///< the multi-line text
    bool conditional = false; ///< "Set Condition"
    int fieldIndex = 0;       ///< the field combo's line (an index into the captions); -1 none
    std::string compareText;  ///< the comparison combo's text
    mail::AutomaticText::Condition condition = mail::AutomaticText::Match; ///< the checked radio button

    bool operator==(const AutomaticTextForm&) const = default;
};

/// The form for `entry` with `captions` (the 24 field captions) in the field combo: the caption equal to
/// the entry's field name without regard to case, else the first caption (-1 when there are none); the
/// "include" and "don't include" buttons for conditions 1 and 2, "match" for any other value.
[[nodiscard]] AutomaticTextForm AutomaticTextToForm(const mail::AutomaticText& entry,
                                                    const std::vector<std::string>& captions);

/// "OK": entry `index` (0 to 2) of `texts` as the form says, the field name being the caption of the
/// chosen line (empty when none). False, with `texts` unchanged, for an index outside 0 to 2.
bool StoreAutomaticText(mail::AutomaticTexts& texts, int index, const AutomaticTextForm& form,
                        const std::vector<std::string>& captions);

/// The record field (1 to 20) whose distinct values fill the comparison combo for field line `fieldIndex`;
/// 0 for the date, the automatic texts and lines outside the captions, which offer no values.
[[nodiscard]] int ComparisonField(int fieldIndex);

} // namespace corvane::merge
