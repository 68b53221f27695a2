/*
 * Loops over the save questions until a usable file path is chosen or the user cancels. Each round
 * offers the last typed name again and maps it to a path with TemplatePath. It refuses a name that
 * gives no path, or whose status the file system cannot read, and asks first before an existing
 * file is overwritten.
 */
#include "mail/TemplateSaveFlow.h"

#include "mail/TemplateFile.h"

namespace corvane::mail {

namespace fs = std::filesystem;

std::optional<fs::path> ChooseTemplateFile(const fs::path& folder, const TemplateSaveQuestions& questions) {
    std::string typed;
    for (;;) {
        std::optional<std::string> name = questions.askName(typed);
        if (!name)
            return std::nullopt;
        typed = *name;
        const std::optional<fs::path> path = TemplatePath(folder, typed);
        if (!path) {
            questions.refuseName(typed.empty() ? "Please enter a name for the template."
                                               : "A template name cannot contain \"/\".");
            continue;
        }
        std::error_code ec;
        const fs::file_status status = fs::status(*path, ec);
        // A not-found error is the normal case for a new name and is let through; any other error
        // refuses the name.
        if (ec && status.type() != fs::file_type::not_found) {
            questions.refuseName("The template \"" + typed + "\" cannot be saved: " + ec.message());
            continue;
        }
        if (fs::exists(status)) {
            const OverwriteAnswer answer = questions.askOverwrite(*path);
            if (answer == OverwriteAnswer::Cancel)
                return std::nullopt;
            if (answer == OverwriteAnswer::No)
                continue;
        }
        return path;
    }
}

} // namespace corvane::mail
