/*
 * Launches a Python SMTP server as a child process for one test, learns its port from the first
 * line the child prints, and reads back what the child records. The constructor makes a private
 * temporary folder and starts python3 with --record pointing at record.jsonl there and with stderr
 * sent to stderr.txt. It then waits for a "PORT n" line on a pipe. events() re-reads the record
 * file on every call through a small hand-written JSON line reader. The destructor stops the child
 * and deletes the folder, so the files can be read only while the object lives.
 */
#pragma once
// Starts tests/servers/smtp_server.py on 127.0.0.1 for one test and reads back what it received.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvane::test {

/// One line of the server's record file.
struct SmtpServerEvent {
    std::string event; ///< connect, auth, mail, quit, dropped
    std::string mechanism;
    std::string user;
    std::string from;
    std::vector<std::string> rcpt;
    // Filled only from the data_hex key, two hex digits per byte.
    std::string data; ///< the message as received, dot-stuffing removed
};

/// A self-signed certificate for "localhost", made once per test run.
struct TestCertificate {
    std::filesystem::path cert;
    std::filesystem::path key;
};

// Creates the pair on the first call only; call_once makes concurrent first callers wait for that
// one run. When the openssl command does not exit with 0, both paths are reset to empty. Every
// later call then returns those empty paths, so callers can test cert.empty().
inline const TestCertificate& SelfSignedCertificate() {
    static TestCertificate files;
    static std::once_flag once;
    std::call_once(once, [] {
        // The process id plus a random number keeps parallel test processes and reruns from
        // sharing a folder.
        auto dir =
            std::filesystem::temp_directory_path() / ("corvane-smtp-cert-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        files = {dir / "cert.pem", dir / "key.pem"};
        // The paths are wrapped in single quotes for the shell, -nodes leaves the key unencrypted,
        // and all output is discarded.
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                                    "-keyout '" +
                                    files.key.string() + "' -out '" + files.cert.string() +
                                    "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            files = {};
    });
    return files;
}

class SmtpTestServer {
public:
    /// Starts the server with `options` (see the script's --help) and waits until it listens.
    explicit SmtpTestServer(const std::vector<std::string>& options) {
        // One folder per server object, deleted again by the destructor.
        m_dir = std::filesystem::temp_directory_path() /
                ("corvane-smtp-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_dir);
        // The script sits beside the data folder: for CORVANE_TEST_DATA /src/tests/data it is
        // /src/tests/servers/smtp_server.py.
        const std::string script =
            (std::filesystem::path(CORVANE_TEST_DATA).parent_path() / "servers" / "smtp_server.py").string();
        // --record comes first, so the caller's options follow it on the command line.
        std::vector<std::string> args{"/usr/bin/python3", script, "--record",
                                      (m_dir / "record.jsonl").string()};
        args.insert(args.end(), options.begin(), options.end());
        // Everything the child needs is prepared before fork: only dup2 and execv run in it.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // O_CLOEXEC keeps these descriptors from surviving execv, while dup2 makes copies without
        // that flag. As a result, only stdout and stderr stay open in the child.
        const int err =
            ::open((m_dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int out[2];
        // On failure the constructor returns with m_pid -1 and port 0, and the destructor still
        // removes the folder.
        if (err < 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        // _exit(127) runs only when execv fails, and it skips the parent's destructors and exit
        // handlers in the child.
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(err, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(err);
        ::close(out[1]);
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        // The write end is closed first so that read returns 0 if the child exits early. Each wait
        // allows up to 20 seconds without data, and a server that never prints a line leaves the
        // port at 0.
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
            char buffer[256];
            ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(out[0]);
        // Only output that begins with "PORT " counts: for "PORT 2525\n", atoi reads 2525 and
        // stops at the newline.
        if (line.rfind("PORT ", 0) == 0)
            m_port = std::atoi(line.c_str() + 5);
    }

    // Sends SIGTERM and polls every 100 ms for up to 5 seconds. A child still running after that
    // gets SIGKILL and a blocking wait, so no zombie is left.
    ~SmtpTestServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 50 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                ::usleep(100000);
            // Once the loop has reaped the child, this waitpid returns -1 rather than 0, so
            // SIGKILL goes only to a child that is still running.
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // Copies would each kill the same child and delete the same folder.
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    /// The port it listens on; 0 when it did not start (see errors()).
    [[nodiscard]] int port() const { return m_port; }
    // Reads the whole file on each call, and gives an empty string when it cannot be opened.
    [[nodiscard]] std::string errors() const {
        std::ifstream in(m_dir / "stderr.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /// Every event recorded so far, in order.
    [[nodiscard]] std::vector<SmtpServerEvent> events() const {
        // Each line becomes one event, so an empty line yields an event whose fields are all
        // empty.
        std::vector<SmtpServerEvent> out;
        std::ifstream in(m_dir / "record.jsonl");
        for (std::string line; std::getline(in, line);)
            out.push_back(parse(line));
        return out;
    }
    /// The events named `name`.
    [[nodiscard]] std::vector<SmtpServerEvent> events(const std::string& name) const {
        // Filters a fresh read by an exact, case-sensitive match on the event field.
        std::vector<SmtpServerEvent> out;
        for (auto& e : events())
            if (e.event == name)
                out.push_back(e);
        return out;
    }

private:
    // Reads the flat objects the script writes: string values and arrays of strings, ASCII only.
    static SmtpServerEvent parse(const std::string& line) {
        // One index i walks the line. skip passes over blanks, commas, colons and an opening
        // brace, so the loop only ever starts on a quoted key.
        SmtpServerEvent e;
        size_t i = 0;
        auto skip = [&] {
            while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == ':' || line[i] == '{'))
                ++i;
        };
        auto string = [&] {
            std::string s;
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    char c = line[++i];
                    s += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
                } else {
                    s += line[i];
                }
            }
            ++i;
            return s;
        };
        // The loop ends at the first non-separator that is not a quote, such as the closing brace.
        for (skip(); i < line.size() && line[i] == '"'; skip()) {
            const std::string key = string();
            skip();
            std::vector<std::string> values;
            // Every quoted string inside the brackets is taken and anything else is skipped up to
            // ]: ["a@x","b@y"] gives two values.
            if (line[i] == '[') {
                for (++i; i < line.size() && line[i] != ']';) {
                    if (line[i] == '"')
                        values.push_back(string());
                    else
                        ++i;
                }
                ++i;
            } else {
                values.push_back(string());
            }
            // Scalar keys take the first value, and an empty array gives an empty string.
            const std::string& v = values.empty() ? std::string() : values.front();
            if (key == "event")
                e.event = v;
            else if (key == "mechanism")
                e.mechanism = v;
            else if (key == "user")
                e.user = v;
            else if (key == "from")
                e.from = v;
            else if (key == "rcpt")
                e.rcpt = values;
            else if (key == "data_hex")
                for (size_t k = 0; k + 1 < v.size(); k += 2)
                    e.data += static_cast<char>(std::stoi(v.substr(k, 2), nullptr, 16));
        }
        return e;
    }

    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace corvane::test
