/*
 * Maps inline file names to Content-IDs and rewrites a page's picture references in one scan. The
 * constructor keeps the sorted names that are not plain. rewrite puts cid: in front of relative
 * reference values. Where a value names one of those files, rewrite replaces it with contentIdOf
 * that name, which for a name that is not plain is fixed text around a 64-bit hash.
 */
#include "compose/InlineReferences.h"

#include "app/TextHelpers.h"
#include "compose/MimeParts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace corvane::compose {

InlineReferences::InlineReferences(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const std::string_view name = FileNameOf(file);
        // Plain names need no lookup: a reference to one is right once cid: stands in front of it.
        if (!isPlainName(name))
            m_names.emplace_back(name);
    }
    std::sort(m_names.begin(), m_names.end());
}

bool InlineReferences::isPlainName(std::string_view fileName) {
    static constexpr std::string_view Unsafe = "<>\"()[]\\%";
    return !fileName.empty() && std::all_of(fileName.begin(), fileName.end(), [](char c) {
        // Bytes above 0x7F fail one test or the other whatever char's signedness, so any non-ASCII
        // name is not plain.
        return c > ' ' && c < 0x7F && Unsafe.find(c) == std::string_view::npos;
    });
}

std::string InlineReferences::contentIdOf(std::string_view fileName) {
    if (isPlainName(fileName))
        return std::string(fileName);
    char id[48];
    // Fixed text around 16 hex digits makes 31 characters, which fits the buffer.
    std::snprintf(id, sizeof id, "inline.%016llx@corvane",
                  static_cast<unsigned long long>(app::Fnv1a64(fileName)));
    return id;
}

std::string InlineReferences::rewrite(std::string html) const {
    // One pass over the attribute openings ("=" followed by a quote) instead of a pass per pattern.
    static constexpr std::string_view Openings[] = {"<img src", "<IMG SRC", "background", "BACKGROUND"};
    static constexpr std::string_view Absolute[] = {"http:", "https:", "data:", "cid:"};
    std::string out;
    size_t copied = 0;
    // Each search resumes two characters past the last match, just after the =" it found.
    for (size_t at = html.find("=\""); at != std::string::npos; at = html.find("=\"", at + 2)) {
        const std::string_view before = std::string_view(html).substr(0, at);
        bool opening = false;
        for (const std::string_view name : Openings)
            opening = opening || before.ends_with(name);
        if (!opening)
            continue;
        const std::string_view value = std::string_view(html).substr(at + 2);
        bool absolute = false;
        for (const std::string_view scheme : Absolute)
            absolute = absolute || value.starts_with(scheme);
        if (absolute)
            continue;
        if (out.empty())
            out.reserve(html.size() + 256);
        // Everything up to and including the quote is copied, then cid:. The original value
        // follows unchanged unless a name matches below.
        out.append(html, copied, at + 2 - copied).append("cid:");
        copied = at + 2;
        if (m_names.empty())
            continue;
        const size_t end = html.find('"', at + 2);
        if (end == std::string::npos)
            continue;
        const std::string_view written = std::string_view(html).substr(at + 2, end - at - 2);
        // Example: the file "my logo.png" is found from the value my%20logo.png after percent
        // decoding. copied then skips the value, leaving its closing quote to be copied next.
        for (const std::string& name : {std::string(written), app::PercentDecode(written)}) {
            if (std::binary_search(m_names.begin(), m_names.end(), name)) {
                out += app::PercentEncode(contentIdOf(name), "@");
                copied = end;
                break;
            }
        }
    }
    // copied lies past the first rewrite, so zero means nothing changed and the page is returned
    // untouched.
    if (copied == 0)
        return html;
    out.append(html, copied, std::string::npos);
    return out;
}

} // namespace corvane::compose
