/*
 * Keeps one data folder's running copy reachable from later starts. The first copy owns a local
 * server at the channel path. A later copy connects, writes one request line and waits for one
 * answer line. The listening side brings its window, and any modal box over it, to the front
 * before it answers, then drops the connection. The asking side counts only the exact answer line
 * as success, so a timeout at any step or a different line is a failure.
 */
#include "main/InstanceChannel.h"

#include "common/MessageBox.h"
#include "common/UiText.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <iostream>

namespace corvane::ui {

namespace {

/// The one request and its answer, each a line.
constexpr char Request[] = "come-forward\n";
constexpr char Answer[] = "ok\n";
/// The exit code of a second copy that did not bring the first one forward.
constexpr int ExitAlreadyRunning = 2;

} // namespace

InstanceChannel::InstanceChannel(QWidget* window)
    : QObject(window), m_window(window), m_server(new QLocalServer(this)) {}

InstanceChannel* InstanceChannel::listen(const std::filesystem::path& channel, QWidget* window) {
    auto* instance = new InstanceChannel(window);
    const QString path = PathToQ(channel);
    QLocalServer::removeServer(path);
    // UserAccessOption limits connections to the user who runs this copy.
    instance->m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!instance->m_server->listen(path)) {
        // The server is a child of the instance, so deleting the instance also frees the server
        // that failed to listen.
        delete instance;
        return nullptr;
    }
    connect(instance->m_server, &QLocalServer::newConnection, instance, [instance] {
        // Takes every pending connection in turn, so one signal for several waiting sockets leaves
        // none behind.
        while (QLocalSocket* socket = instance->m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, instance, [instance, socket] {
                // readyRead can fire on part of a line; returning leaves the socket open until the
                // rest of the request arrives.
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == Request) {
                    instance->comeForward();
                    socket->write(Answer);
                    socket->flush();
                }
                // Any complete line ends the connection, whether it matched or not; the
                // disconnected signal then deletes the socket.
                socket->disconnectFromServer();
            });
        }
    });
    return instance;
}

void InstanceChannel::comeForward() {
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // A box open over the window keeps the keyboard: it comes forward too.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

bool InstanceChannel::askToComeForward(const std::filesystem::path& channel, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(PathToQ(channel));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(Request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The answer may come in pieces. Each wait has its own limit, so with 3000 ms and two pieces
    // the read alone can take up to 6000 ms.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine() == Answer;
}

int AnotherCopyIsRunning(const std::filesystem::path& dataFolder, const std::filesystem::path& channel) {
    std::cerr << "corvane: another copy is running with the settings in " << dataFolder.string() << "\n";
    const QString text = QApplication::translate(
                             "InstanceChannel",
                             "Corvane is already running with the settings in %1.\n\nBring it to the front?")
                             .arg(PathToQ(dataFolder));
    // Any answer but Yes ends this start with exit code 2 and sends no request.
    if (MessageBox::ask(nullptr, QApplication::translate("InstanceChannel", "Corvane"), text) !=
        QMessageBox::Yes)
        return ExitAlreadyRunning;
    // Exit code 0: the first copy answered, so this start has done its job.
    if (InstanceChannel::askToComeForward(channel))
        return 0;
    MessageBox::warn(nullptr, QApplication::translate("InstanceChannel", "Corvane"),
                     QApplication::translate(
                         "InstanceChannel", "The running copy of Corvane did not answer. Close it, or end it "
                                            "if it no longer responds, and start Corvane again."));
    return ExitAlreadyRunning;
}

} // namespace corvane::ui
