#pragma once
// The three automatic texts of a mail ("Text 1" to "Text 3"), each optionally shown only when a field of
// the record equals, contains or does not contain a comparison text.

#include <array>
#include <cstdint>
#include <string>

namespace corvane::mail {

struct AutomaticText {
    enum Condition : std::int32_t { Match = 0, Include = 1, DontInclude = 2 };
    std::int32_t condition = Match;
    std::int32_t index = 0;   ///< the entry's own number, 0 to 2
    std::string text;         ///< what the merge field stands for
    bool conditional = false; ///< the condition is switched on
    std::string fieldName;    ///< caption of the field whose value is tested
    std::string compareText;  ///< the text the field value is compared with

    bool operator==(const AutomaticText&) const = default;
};

using AutomaticTexts = std::array<AutomaticText, 3>;

/// Three fresh entries numbered 0 to 2.
[[nodiscard]] inline AutomaticTexts NewAutomaticTexts() {
    AutomaticTexts texts;
    for (int i = 0; i < 3; ++i)
        texts[static_cast<size_t>(i)].index = i;
    return texts;
}

} // namespace corvane::mail
