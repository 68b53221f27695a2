/*
 * Derives the per-folder channel path and takes the data folder's lock file, turning the lock's
 * result into one of three states.
 */
#include "app/InstanceClaim.h"

#include "app/TextHelpers.h"

#include <cstdint>
#include <cstdio>
#include <system_error>

namespace corvane::app {

namespace {

constexpr const char* LockFileName = "Corvane.lock";

} // namespace

std::filesystem::path InstanceChannel(const Folders& folders) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(folders.data, error);
    if (error)
        folder = folders.data.lexically_normal();
    // A socket path must stay short (108 bytes): the folder goes in as a fingerprint.
    char name[40];
    // "instance-" plus 16 hex digits is 25 characters, well inside the buffer. Any spelling that
    // resolves to the same folder gives the same name.
    std::snprintf(name, sizeof name, "instance-%016llx",
                  static_cast<unsigned long long>(Fnv1a64(folder.string())));
    return folders.temp / name;
}

InstanceClaim InstanceClaim::claim(const Folders& folders) {
    InstanceClaim claim;
    claim.m_channel = InstanceChannel(folders);
    const std::filesystem::path lockFile = folders.data / LockFileName;
    claim.m_lock = OwnerLock::acquire(lockFile);
    // When the lock is not ours, a lock file that isHeld reports as taken means a live copy
    // (Running); otherwise NoLock.
    if (claim.m_lock.held())
        claim.m_state = State::First;
    else
        claim.m_state = OwnerLock::isHeld(lockFile) ? State::Running : State::NoLock;
    return claim;
}

} // namespace corvane::app
