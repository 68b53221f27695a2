#pragma once
// One running copy of the program per data folder: the copy that starts first on a folder holds its lock
// for its whole life; a later copy on the same folder finds it held and must leave the folder's settings
// and working copies alone. The first copy listens on a channel named after the folder, where a later one
// can ask it to come forward.

#include "app/Folders.h"
#include "app/OwnerLock.h"

#include <filesystem>
#include <string>

namespace corvane::app {

/// The claim of this process on the data folder of its `Folders`. Moveable, not copyable; the lock goes
/// when the object goes (or the process ends, however it ends).
class InstanceClaim {
public:
    enum class State {
        First,   ///< this process holds the folder
        Running, ///< another live copy holds it: do not write into it
        NoLock,  ///< no lock file can be made there (a read-only folder): nothing to guard against
    };

    /// Claims `folders.data`: takes the lock file "Corvane.lock" in it.
    [[nodiscard]] static InstanceClaim claim(const Folders& folders);

    [[nodiscard]] State state() const noexcept { return m_state; }
    /// Where the first copy listens for "come forward": a socket path in the private temporary folder,
    /// the same for every spelling of the data folder's path and different for different folders.
    [[nodiscard]] const std::filesystem::path& channel() const noexcept { return m_channel; }

private:
    State m_state = State::NoLock;
    OwnerLock m_lock;
    std::filesystem::path m_channel;
};

/// The channel of the copy working on `folders.data` (see InstanceClaim::channel).
[[nodiscard]] std::filesystem::path InstanceChannel(const Folders& folders);

} // namespace corvane::app
