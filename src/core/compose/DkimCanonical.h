#pragma once
// The "relaxed" canonical forms of DKIM (RFC 6376, section 3.4) for a message whose lines end with CR LF.

#include <string>
#include <string_view>
#include <vector>

namespace corvane::compose {

/// One header field of a message as written: `name` and the whole field from its name to the end of its
/// last line, CR LF excluded (continuation lines included).
struct HeaderField {
    std::string_view name;
    std::string_view field;
};

/// The header fields of `message` up to the empty line that ends them, in order.
[[nodiscard]] std::vector<HeaderField> SplitHeaderFields(std::string_view message);

/// The body of `message`: everything after the first empty line (empty when there is none).
[[nodiscard]] std::string_view MessageBody(std::string_view message);

/// `field` in relaxed form: the name in lower case, the value unfolded, each run of blanks and tabs one
/// blank, none at either end of the value or around the colon; ended by CR LF.
[[nodiscard]] std::string RelaxedHeader(std::string_view field);

/// Appends `body` in relaxed form: blanks and tabs at a line's end dropped, each other run of them one
/// blank, empty lines at the end dropped, the last line ended by CR LF (an empty body stays empty).
void AppendRelaxedBody(std::string_view body, std::string& out);

} // namespace corvane::compose
