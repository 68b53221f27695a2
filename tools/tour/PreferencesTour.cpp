#include "PreferencesTour.h"

#include "settings/Settings.h"
#include "tools/d_UserPreferences.h"

#include <QTabWidget>

#include <iterator>

namespace corvane::tour {

void TourPreferences(QWidget* parent, const std::vector<std::string>& captions,
                     const std::filesystem::path& settingsFile, const ShootModal& shoot) {
    settings::Settings sample;
    sample.testEmailAddress = "test@example.co.jp";
    sample.unsubscribeEmailSubjectIncluding = "配信停止";
    sample.saveSeparateLog = 1;
    sample.separateSaveLocation = "/home/hanako/Corvane logs";
    sample.listUnsubscribeUrl = "https://example.co.jp/unsubscribe";
    sample.dkimDomain = "example.co.jp";
    sample.dkimSelector = "mail2026";
    sample.dkimPrivateKeyFile = "/home/hanako/keys/dkim-example.pem";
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
