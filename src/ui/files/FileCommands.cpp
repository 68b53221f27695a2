#include "files/FileCommands.h"

#include "common/MessageBox.h"

// Placeholders until the dialogs land: each says that it is not there yet and changes nothing.

namespace corvane::ui {

std::optional<std::string> ChooseTemplate(QWidget* parent, const std::filesystem::path&) {
    MessageBox::notYetAvailable(parent, "Select Template...");
    return std::nullopt;
}

std::optional<std::filesystem::path> AskTemplatePath(QWidget* parent, const std::filesystem::path&) {
    MessageBox::notYetAvailable(parent, "Save As Template...");
    return std::nullopt;
}

bool EditAutomaticText(QWidget* parent, mail::AutomaticTexts&, int index, const std::vector<std::string>&,
                       db::TDbData&) {
    MessageBox::notYetAvailable(parent, QStringLiteral("Text %1").arg(index + 1));
    return false;
}

bool EditAttachmentAllocation(QWidget* parent, settings::Settings&, const std::vector<std::string>&) {
    MessageBox::notYetAvailable(parent, "Allocation");
    return false;
}

} // namespace corvane::ui
