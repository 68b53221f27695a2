#include "compose/DkimCanonical.h"

#include "app/TextHelpers.h"

namespace corvane::compose {

namespace {

constexpr std::string_view LineEnd = "\r\n";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

/// Appends `text` with each run of blanks and tabs (with `lineEnds`, of CRs and LFs too: a folded header
/// line) as one blank and none at its end.
void AppendSqueezed(std::string_view text, bool lineEnds, std::string& out) {
    bool pendingBlank = false;
    for (const char c : text) {
        if (IsBlank(c) || (lineEnds && (c == '\r' || c == '\n'))) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank)
            out += ' ';
        pendingBlank = false;
        out += c;
    }
}

} // namespace

std::vector<HeaderField> SplitHeaderFields(std::string_view message) {
    std::vector<HeaderField> fields;
    size_t start = 0;
    while (start < message.size()) {
        size_t end = message.find(LineEnd, start);
        if (end == start || end == std::string_view::npos)
            break; // the empty line that ends the header, or a message without one
        // Continuation lines start with a blank or a tab.
        while (end + LineEnd.size() < message.size() && IsBlank(message[end + LineEnd.size()])) {
            const size_t next = message.find(LineEnd, end + LineEnd.size());
            if (next == std::string_view::npos)
                break;
            end = next;
        }
        const std::string_view field = message.substr(start, end - start);
        const size_t colon = field.find(':');
        fields.push_back({app::TrimEnd(field.substr(0, colon), " \t"), field});
        start = end + LineEnd.size();
    }
    return fields;
}

std::string_view MessageBody(std::string_view message) {
    if (message.starts_with(LineEnd))
        return message.substr(LineEnd.size());
    const size_t end = message.find("\r\n\r\n");
    return end == std::string_view::npos ? std::string_view() : message.substr(end + 2 * LineEnd.size());
}

std::string RelaxedHeader(std::string_view field) {
    const size_t colon = field.find(':');
    std::string out = app::AsciiLower(app::TrimEnd(field.substr(0, colon), " \t"));
    out += ':';
    if (colon != std::string_view::npos)
        AppendSqueezed(app::Trim(field.substr(colon + 1), app::kBlanksAndLineEnds), true, out);
    out += LineEnd;
    return out;
}

void AppendRelaxedBody(std::string_view body, std::string& out) {
    out.reserve(out.size() + body.size() + LineEnd.size());
    size_t emptyLines = 0; // held back until a line with text follows them
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find(LineEnd, start);
        const size_t next = end == std::string_view::npos ? body.size() : end + LineEnd.size();
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view line = app::TrimEnd(body.substr(start, end - start), " \t");
        start = next;
        if (line.empty()) {
            ++emptyLines;
            continue;
        }
        for (; emptyLines > 0; --emptyLines)
            out += LineEnd;
        // Most lines (base64, quoted-printable) hold no run of blanks: copied whole.
        if (line.find('\t') == std::string_view::npos && line.find("  ") == std::string_view::npos)
            out += line;
        else
            AppendSqueezed(line, false, out);
        out += LineEnd;
    }
}

} // namespace corvane::compose
