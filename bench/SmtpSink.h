#pragma once
// Postfix's smtp-sink on a free port of 127.0.0.1, and the small process helpers that start it: what the
// send benchmarks share.

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvane::bench {

inline constexpr const char* SmtpSink = "/usr/sbin/smtp-sink";

/// Starts `argv` with standard output and error going to `output`; returns its process id or -1.
inline pid_t spawn(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

/// A port on 127.0.0.1 that nothing listens on right now.
inline int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline bool accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

/// smtp-sink on a free port of 127.0.0.1 for as long as this object lives.
class Sink {
public:
    explicit Sink(const std::filesystem::path& output) {
        m_port = freePort();
        std::vector<std::string> argv{SmtpSink};
        if (::geteuid() == 0) // it refuses to keep super-user rights
            argv.insert(argv.end(), {"-u", "nobody"});
        argv.insert(argv.end(), {"127.0.0.1:" + std::to_string(m_port), "100"});
        m_pid = spawn(argv, output);
        for (int i = 0; m_pid > 0 && i < 100; ++i) {
            if (accepts(m_port))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_port = -1;
    }
    ~Sink() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    /// -1 when it did not start.
    [[nodiscard]] int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = -1;
};

} // namespace corvane::bench
