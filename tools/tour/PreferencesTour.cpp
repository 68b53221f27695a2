/*
 * Shoots User Preferences once per tab over sample settings and the default field captions. Each
 * shot builds a fresh dialog from the same sample, with the log file beside the settings file, and
 * brings one tab to the front before exec.
 */
#include "PreferencesTour.h"

#include "app/StringTable.h"
#include "app/TextId.h"
#include "settings/PreferencesForm.h"
#include "tools/d_UserPreferences.h"

#include <QTabWidget>

#include <iterator>
#include <string>
#include <vector>

namespace corvane::tour {

void TourPreferences(QWidget* parent, const std::filesystem::path& settingsFile, const ShootModal& shoot) {
    std::vector<std::string> captions;
    // Captions come from the string table at FieldCaptionBase plus the field number, for fields 1
    // through kRecipientFieldCount.
    for (int field = 1; field <= settings::kRecipientFieldCount; ++field)
        captions.push_back(app::LoadResString(app::text::FieldCaptionBase + field));
    settings::Settings sample;
    sample.testEmailAddress = "anna@example.com";
    sample.unsubscribeEmailSubjectIncluding = "unsubscribe";
    sample.saveSeparateLog = 1;
    sample.separateSaveLocation = "/home/anna/Corvane logs";
    sample.listUnsubscribeUrl = "https://example.com/unsubscribe";
    sample.dkimDomain = "example.com";
    sample.dkimSelector = "mail2026";
    sample.dkimPrivateKeyFile = "/home/anna/keys/dkim-example.pem";
    // The order must match the tab order, because entry i selects tab index i.
    const char* pages[] = {"d_UserPreferences-General", "d_UserPreferences-Text", "d_UserPreferences-Mail",
                           "d_UserPreferences-Sending"};
    for (int page = 0; page < static_cast<int>(std::size(pages)); ++page)
        shoot(pages[page], [&] {
            ui::d_UserPreferences dialog(sample, captions, settingsFile,
                                         settingsFile.parent_path() / "log.txt", parent);
            dialog.findChild<QTabWidget*>("preferenceTabs")->setCurrentIndex(page);
            dialog.exec();
        });
}

} // namespace corvane::tour
