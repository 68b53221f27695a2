#pragma once
// The window side of one running copy per data folder (app::InstanceClaim): the first copy listens on the
// claim's channel and comes forward when a later copy asks it to.

#include <QObject>

#include <filesystem>

class QLocalServer;
class QWidget;

namespace corvane::ui {

/// A local socket at the claim's channel. Only the holder of the claim listens, so a socket file left by a
/// copy that was killed is removed first.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    /// Listens on `channel`; each request brings `window` (and a box open over it) to the front. Owned by
    /// `window`. Null when the socket cannot be made: the program then runs without it.
    static InstanceChannel* listen(const std::filesystem::path& channel, QWidget* window);

    /// Asks the copy listening on `channel` to come forward; true once it has answered, false when nobody
    /// answers within `timeoutMs`.
    [[nodiscard]] static bool askToComeForward(const std::filesystem::path& channel, int timeoutMs = 3000);

private:
    explicit InstanceChannel(QWidget* window);
    void comeForward();

    QWidget* m_window;
    QLocalServer* m_server;
};

/// The second copy's start: tells the user that a copy runs on the same settings (and stderr, for a start
/// from a terminal) and on Yes asks it to come forward. Returns the process's exit code.
[[nodiscard]] int AnotherCopyIsRunning(const std::filesystem::path& dataFolder,
                                       const std::filesystem::path& channel);

} // namespace corvane::ui
