#pragma once
// A TCP relay between a POP3 client and a real server that stops at one chosen command: either before
// the server sees it, or after the server has answered it but before the client gets the answer. The
// test then kills the client at a moment it knows exactly.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvane::test {

class StallingPop3Proxy {
public:
    enum class Hold {
        Command, ///< the command is not passed on
        Answer,  ///< the command is passed on, the server's answer is not
    };

    /// Relays every connection to 127.0.0.1:`serverPort`. With an empty `command` nothing is held;
    /// otherwise the `occurrence`th line that starts with `command` (counted over all connections) is held.
    StallingPop3Proxy(int serverPort, std::string command, int occurrence, Hold hold)
        : m_serverPort(serverPort), m_command(std::move(command)), m_occurrence(occurrence), m_hold(hold) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { acceptLoop(); });
    }
    ~StallingPop3Proxy() {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        for (auto& t : m_relays)
            t.join();
        ::close(m_listener);
    }
    StallingPop3Proxy(const StallingPop3Proxy&) = delete;
    StallingPop3Proxy& operator=(const StallingPop3Proxy&) = delete;

    [[nodiscard]] int Port() const { return m_port; }

    /// Waits until the chosen command is held; false when `clientEnded` says the client has ended first
    /// (asked every 50 ms), or after a minute.
    bool WaitUntilHeld(const std::function<bool()>& clientEnded) {
        std::unique_lock lock(m_mutex);
        for (int tick = 0; tick < 1200 && !m_held; ++tick) {
            if (m_changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return m_held; }))
                break;
            if (clientEnded())
                return m_held;
        }
        return m_held;
    }

    /// Lets the held command (or answer) through; nothing is held after that.
    void Release() { m_released = true; }

    /// The command lines the client sent, in order (PASS lines without the password).
    [[nodiscard]] std::vector<std::string> Commands() {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        return addr;
    }

    void acceptLoop() {
        while (!m_stop) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr = loopback(m_serverPort);
            if (::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            m_relays.emplace_back([this, client, server] { relay(client, server); });
        }
    }

    /// Passes the client's complete lines on into `forward` up to the chosen command; true when that came
    /// (the lines from it on, or from after it when the answer is held, wait in `pending`). A held command
    /// counts as held at once; a held answer only once the server's answer line is here.
    bool inspect(std::string& pending, std::string& forward) {
        size_t end;
        while ((end = pending.find("\r\n")) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            std::lock_guard lock(m_mutex);
            m_commands.push_back(line.rfind("PASS", 0) == 0 ? "PASS" : line);
            const bool chosen =
                !m_command.empty() && !m_chosen && line.rfind(m_command, 0) == 0 && ++m_seen == m_occurrence;
            if (chosen && m_hold == Hold::Answer) {
                forward += pending.substr(0, end + 2);
                pending.erase(0, end + 2);
            }
            if (chosen) {
                m_chosen = true;
                if (m_hold == Hold::Command)
                    markHeld();
                return true;
            }
            forward += pending.substr(0, end + 2);
            pending.erase(0, end + 2);
        }
        return false;
    }

    void markHeld() {
        m_held = true;
        m_changed.notify_all();
    }

    void relay(int client, int server) {
        std::string fromClient;
        std::string toClient; // the server's held answer
        bool holding = false;
        char buffer[16384];
        while (!m_stop) {
            if (holding && m_released) { // pass on what waited and go on without holding again
                holding = false;
                std::string forward;
                forward.swap(fromClient);
                if (!toClient.empty() && ::write(client, toClient.data(), toClient.size()) < 0)
                    break;
                toClient.clear();
                if (!forward.empty() && ::write(server, forward.data(), forward.size()) < 0)
                    break;
            }
            const bool readServer = !holding || m_hold == Hold::Answer;
            pollfd fds[2] = {{client, POLLIN, 0}, {server, readServer ? short(POLLIN) : short(0), 0}};
            if (::poll(fds, 2, 50) <= 0)
                continue;
            if (fds[0].revents) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break; // the client has gone (killed): the server loses the connection without QUIT
                fromClient.append(buffer, static_cast<size_t>(n));
                if (holding)
                    continue;
                std::string forward;
                holding = inspect(fromClient, forward);
                if (!forward.empty() && ::write(server, forward.data(), forward.size()) < 0)
                    break;
            }
            if (readServer && fds[1].revents) {
                const ssize_t n = ::read(server, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                if (holding) { // the answer is kept; the server has acted once its line is complete
                    toClient.append(buffer, static_cast<size_t>(n));
                    std::lock_guard lock(m_mutex);
                    if (!m_held && toClient.find("\r\n") != std::string::npos)
                        markHeld();
                } else if (::write(client, buffer, static_cast<size_t>(n)) < 0) {
                    break;
                }
            }
        }
        ::close(client);
        ::close(server);
    }

    int m_serverPort;
    std::string m_command;
    int m_occurrence;
    Hold m_hold;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
    std::vector<std::thread> m_relays;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_commands;
    int m_seen = 0;
    bool m_chosen = false;
    bool m_held = false;
};

} // namespace corvane::test
