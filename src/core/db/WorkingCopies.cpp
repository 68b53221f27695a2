/*
 * Names the working copies "KLV_data_<n>.klb" in the state folder, recognises them, and clears up
 * after processes that are gone. SweepLeftovers first hands the temp folder to
 * app::OwnedFolder::removeAbandoned. It then lists the state folder once, collecting copies and
 * their ".owner" lock files before changing anything. Each copy whose two locks it can take, and
 * that no journal names, is renamed into a dated leftovers folder under a free name. Last, lock
 * files whose copy no longer exists are taken so that they are cleared.
 */
#include "db/WorkingCopies.h"

#include "app/OwnedFolder.h"
#include "app/OwnerLock.h"

#include <ctime>
#include <fstream>
#include <iterator>

namespace corvane::db {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view CopyPrefix = "KLV_data_";
constexpr std::string_view CopyExtension = ".klb";
constexpr std::string_view LockSuffix = ".owner";
constexpr std::string_view JournalExtension = ".journal";
constexpr const char* LeftoverFolderPrefix = "Leftovers ";

// Converts to local time and formats it as year-month-day, ten characters, so the 16-byte buffer
// holds it with its terminator.
std::string dateText(std::chrono::system_clock::time_point now) {
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

/// `folder / name`, or "<stem> (2)<ext>" and so on when that is taken.
fs::path freeName(const fs::path& folder, const fs::path& name) {
    fs::path target = folder / name;
    // Counts up from 2 until a name is free, so a taken "KLV_data_3.klb" becomes "KLV_data_3
    // (2).klb", then "KLV_data_3 (3).klb". symlink_status makes a dangling symlink count as taken.
    for (int n = 2; fs::exists(fs::symlink_status(target)); ++n)
        target = folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
    return target;
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    // A symlink is reported as a symlink, not as its target, so it never counts as a regular file.
    // An error gives false.
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

} // namespace

std::string WorkingCopyName(int n) {
    return std::string(CopyPrefix) + std::to_string(n) + std::string(CopyExtension);
}

bool IsWorkingCopyName(std::string_view name) {
    // The name must be longer than prefix plus extension, so at least one digit is needed and
    // "KLV_data_.klb" is rejected.
    if (name.size() <= CopyPrefix.size() + CopyExtension.size() || !name.starts_with(CopyPrefix) ||
        !name.ends_with(CopyExtension))
        return false;
    const std::string_view number =
        name.substr(CopyPrefix.size(), name.size() - CopyPrefix.size() - CopyExtension.size());
    // Only digits may sit between prefix and extension: "KLV_data_12.klb" passes,
    // "KLV_data_1a.klb" does not.
    return number.find_first_not_of("0123456789") == std::string_view::npos;
}

fs::path WorkingCopyLockPath(const fs::path& copy) {
    // Appends to the whole name instead of replacing the extension: "KLV_data_2.klb" gives
    // "KLV_data_2.klb.owner".
    return fs::path(copy.string() + std::string(LockSuffix));
}

bool JournalNamesCopy(const fs::path& stateFolder, const fs::path& copy) {
    const std::string wanted = copy.string();
    std::error_code ec;
    // A directory error ends the loop, and the final return turns that error into true.
    for (fs::directory_iterator it(stateFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != JournalExtension || !isRegularFile(it->path()))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        // Reads the whole journal and matches the copy's full path string anywhere in it.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A journal that could not be opened or read counts as naming the copy, so the copy stays.
        if (!in.is_open() || in.bad() || text.find(wanted) != std::string::npos)
            return true;
    }
    return static_cast<bool>(ec);
}

LeftoverReport SweepLeftovers(const app::Folders& folders, std::chrono::system_clock::time_point now) {
    LeftoverReport report;
    if (!folders.temp.empty())
        report.removedFolders = app::OwnedFolder::removeAbandoned(folders.temp);
    if (folders.state.empty())
        return report;
    std::vector<fs::path> copies, locks;
    std::error_code ec;
    for (fs::directory_iterator it(folders.state, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsWorkingCopyName(name) && isRegularFile(it->path()))
            copies.push_back(it->path());
        else if (name.ends_with(LockSuffix) &&
                 IsWorkingCopyName(name.substr(0, name.size() - LockSuffix.size())))
            locks.push_back(it->path());
    }
    // Only the path is built here; the folder is created only when a copy is actually moved.
    const fs::path keptFolder = folders.state / (LeftoverFolderPrefix + dateText(now));
    for (const fs::path& copy : copies) {
        // The name's lock first (held while the owner makes the file), then the file's own: an owner moves
        // its lock from the name to the file without a moment in which it holds neither. Holding both while
        // the copy moves keeps a starting process from taking its name meanwhile.
        app::OwnerLock name = app::OwnerLock::acquire(WorkingCopyLockPath(copy));
        // When this lock is not obtained, the copy is left where it is.
        if (!name.held())
            continue;
        app::OwnerLock file = app::OwnerLock::acquireOn(copy);
        if (!file.held() || JournalNamesCopy(folders.state, copy))
            continue;
        std::error_code moveError;
        // A creation error is not checked on its own. If creation failed, the rename fails too,
        // and the copy stays unreported until the next sweep.
        fs::create_directories(keptFolder, moveError);
        const fs::path target = freeName(keptFolder, copy.filename());
        fs::rename(copy, target, moveError);
        if (!moveError)
            report.keptCopies.push_back(target);
    }
    // Also covers the lock files of copies the loop above just moved away, since their copy path
    // no longer exists.
    for (const fs::path& lockFile : locks) {
        const fs::path copy = lockFile.string().substr(0, lockFile.string().size() - LockSuffix.size());
        // A status error reads as "not there", so the lock is tried too.
        if (!fs::exists(fs::symlink_status(copy, ec)))
            (void)app::OwnerLock::acquire(lockFile); // when nobody holds it, taking it removes the stale file
    }
    return report;
}

} // namespace corvane::db
