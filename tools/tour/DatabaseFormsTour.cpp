/*
 * Builds a scratch database in the state folder, renames the first three field captions, inserts
 * four recipient rows and one group, then passes each database editor dialog to `shoot` in turn
 * over that one TDbData. Both auto-group dialogs read one local Settings object, and the
 * find-and-replace lambda writes its search and replacement texts into it. Two windows need a run
 * in progress: the auto-group progress runs while the tour holds database access, and the open
 * progress uses a second TDbData whose check script sleeps. If creating or connecting fails,
 * nothing is shot.
 */
#include "DatabaseFormsTour.h"

#include "database/AddR.h"
#include "database/d_AddGroup.h"
#include "database/d_AutoGroup.h"
#include "database/d_AutoGroupProgress.h"
#include "database/d_DataFiltering.h"
#include "database/d_EditFieldNames.h"
#include "database/d_FindAndReplace.h"
#include "database/d_FindDuplicates.h"
#include "database/d_OpenDatabaseProgress.h"
#include "db/TDbData.h"
#include "settings/Settings.h"

#include <QTimer>

#include <fstream>
#include <iostream>
#include <optional>

namespace corvane::tour {

namespace {
// One-based field numbers of the name and city captions (captions[1] and captions[2]);
// CityPosition is the zero-based index of the city, 2.
constexpr int NameField = 2;
constexpr int CityField = 3;
constexpr int CityPosition = CityField - 1;
constexpr int HoldDatabaseMs = 2000; ///< longer than the tour takes to shoot a window
} // namespace

void TourDatabaseForms(QWidget* parent, const std::filesystem::path& stateFolder, const ShootModal& shoot) {
    db::DbConfig config;
    config.stateFolder = stateFolder;
    config.dbLogFile = stateFolder / "db_log.txt";
    config.lockFolder = stateFolder / "firebird-lock";
    db::TDbData data(config);
    // The database must exist and be connected before any dialog reads it; on failure the function
    // returns before taking any picture.
    if (!data.DbCreate(data.DbMakeWorkingPath()) || !data.DbConnect()) {
        std::cerr << "corvane-tour: no database for the editor's dialogs\n";
        return;
    }
    // Reads all captions, overwrites only the first three and writes the whole array back, so the
    // remaining captions keep their values.
    std::array<std::string, db::CaptionCount> captions = data.Captions();
    captions[0] = "メール";
    captions[1] = "氏名";
    captions[2] = "都市";
    data.EditCaptions(captions);
    // The second and third rows share a name and the first and third share a city, so the
    // duplicate finder and the city grouping each have matches to show.
    const char* rows[][3] = {{"taro@example.jp", "山田 太郎", "東京"},
                             {"hanako@example.jp", "佐藤 花子", "大阪"},
                             {"ken@example.jp", "佐藤 花子", "東京"},
                             {"yui@example.jp", "鈴木 結衣", "名古屋"}};
    for (const auto& row : rows)
        data.InsertRecord(db::RecordFields{row[0], row[1], row[2]});
    data.AddGroup("東京");
    data.Refresh();

    shoot("AddR", [&] { (void)ui::AddRecords(parent, data, 0); });
    shoot("AddR-edit", [&] { (void)ui::EditRecords(parent, data, 0, 0); });
    shoot("d_AddGroup", [&] { (void)ui::AddGroup(parent, data); });
    shoot("d_DataFiltering", [&] { (void)ui::EditFilter(parent, data); });
    shoot("d_EditFieldNames", [&] { (void)ui::EditFieldNames(parent, data); });
    // Passes 3, one more than the name's field number.
    shoot("d_FindDuplicates", [&] { (void)ui::FindDuplicates(parent, data, NameField + 1); });
    settings::Settings settings;
    settings.autoGroupEnabled = 1;
    settings.autoGroupField = CityPosition;
    shoot("d_AutoGroup", [&] {
        ui::d_AutoGroup dialog(data, true, CityPosition, parent);
        dialog.exec();
    });
    shoot("d_FindAndReplace", [&] {
        std::optional<db::CellPosition> current;
        settings.databaseFind = "佐藤";
        settings.databaseReplace = "齋藤";
        (void)ui::FindAndReplace(parent, data, settings, current);
    });
    // The progress window while its worker waits for the database this tour holds; the tour lets go once
    // the picture is taken, so the cancelled run can end.
    shoot("d_AutoGroupProgress", [&] {
        // While `held` holds access, the worker waits, so the window stays in its running state
        // long enough to be shot.
        std::optional<db::DbAccess> held(data.access());
        ui::d_AutoGroupProgress progress(data, CityField, parent);
        // The timer is bound to `progress`, so if the dialog is gone before 2000 ms the reset is
        // dropped, and `held` is released when the lambda returns.
        QTimer::singleShot(HoldDatabaseMs, &progress, [&held] { held.reset(); });
        progress.exec();
    });
    // Opening a file, while a check that takes its time runs; the tour's Cancel stops it.
    const std::filesystem::path file = stateFolder / "recipients.klb";
    // Saves a copy to a file so that a second TDbData can open it under a different configuration.
    data.DbSaveAs(file);
    db::DbConfig slow = config;
    slow.check.checker = stateFolder / "slow-check.sh";
    std::ofstream(slow.check.checker) << "#!/bin/sh\nexec sleep 10\n";
    // owner_all replaces the file's permissions with read, write and execute for the owner, so the
    // script can be run as the checker.
    std::filesystem::permissions(slow.check.checker, std::filesystem::perms::owner_all);
    db::TDbData opening(slow);
    shoot("d_OpenDatabaseProgress", [&] {
        ui::d_OpenDatabaseProgress progress(opening, file, parent);
        progress.exec();
    });
    data.DbDisconnect(true);
}

} // namespace corvane::tour
