#pragma once
// A real POP3 server for the mailbox tests: dovecot run in the foreground with its own configuration in a
// temporary folder, listening on 127.0.0.1 (plain and implicit TLS with a certificate made here), one
// passwd-file user and a Maildir the test fills. dovecot refuses to run its login and mail processes as
// root, so they run as the system users "dovenull" and "dovecot", which own the Maildir.

#include "mailbox/MailboxSession.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvane::test {

class DovecotServer {
public:
    static constexpr const char* User = "alice";
    static constexpr const char* Password = "s3cret pass";

    DovecotServer() {
        namespace fs = std::filesystem;
        m_root = fs::temp_directory_path() / ("corvane-dovecot-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_root);
        fs::permissions(m_root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        for (const char* sub : {"Maildir/new", "Maildir/cur", "Maildir/tmp", "home", "base", "state"})
            fs::create_directories(m_root / sub);
        if (const passwd* pw = ::getpwnam("dovecot")) {
            m_uid = pw->pw_uid;
            m_gid = pw->pw_gid;
        }
    }
    ~DovecotServer() {
        Stop();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    /// Puts a message into the mailbox; messages keep the order in which they were added. Only while no
    /// session is open.
    void AddMessage(const std::string& raw) {
        // dovecot numbers new mail by the time stamp at the start of the file name.
        const std::string name =
            std::to_string(1600000000 + m_added) + ".M" + std::to_string(m_added) + "P1.corvane-test";
        ++m_added;
        std::string crlf;
        for (size_t i = 0; i < raw.size(); ++i) { // the mailbox holds CRLF lines, as POP3 sends them
            if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r'))
                crlf += '\r';
            crlf += raw[i];
        }
        const auto path = m_root / "Maildir" / "new" / name;
        std::ofstream(path, std::ios::binary) << crlf;
        chownTree();
    }

    /// Starts dovecot and waits until both ports answer; false (with the reason) when it does not come up.
    bool Start(std::string& error) {
        if (m_uid == 0) {
            error = "the system user \"dovecot\" is missing";
            return false;
        }
        m_port = FreePort();
        m_tlsPort = FreePort();
        if (!makeCertificate(error))
            return false;
        writeConfig();
        chownTree();
        std::string conf = (m_root / "dovecot.conf").string();
        std::vector<char*> argv = {const_cast<char*>("/usr/sbin/dovecot"), const_cast<char*>("-F"),
                                   const_cast<char*>("-c"), conf.data(), nullptr};
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            error = "/usr/sbin/dovecot could not be started";
            m_pid = -1;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Answers(m_port) && Answers(m_tlsPort))
                return true;
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                error = "dovecot ended at start: " + Log();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        error = "dovecot did not answer: " + Log();
        return false;
    }

    void Stop() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    /// Ends every open session of the test user at once (doveadm kick), as a server that goes away.
    bool KickSessions() {
        const std::string command = "/usr/bin/doveadm -c '" + (m_root / "dovecot.conf").string() + "' kick " +
                                    User + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    /// The account of the test user; `tls` for the implicit-TLS port (certificate trusted through caFile).
    [[nodiscard]] mailbox::Pop3Account Account(bool tls = false) const {
        mailbox::Pop3Account a;
        a.server = tls ? "localhost" : "127.0.0.1";
        a.port = tls ? m_tlsPort : m_port;
        a.user = User;
        a.password = Password;
        a.implicitTls = tls;
        if (tls)
            a.caFile = (m_root / "cert.pem").string();
        return a;
    }

    /// The messages still in the mailbox, oldest first, with CRLF line ends as stored.
    [[nodiscard]] std::vector<std::string> Messages() const {
        namespace fs = std::filesystem;
        std::vector<fs::path> files;
        for (const char* sub : {"new", "cur"})
            for (const auto& e : fs::directory_iterator(m_root / "Maildir" / sub))
                files.push_back(e.path());
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
        std::vector<std::string> out;
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        return out;
    }

    /// What dovecot logged (for failure messages).
    [[nodiscard]] std::string Log() const {
        std::ifstream in(m_root / "dovecot.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    [[nodiscard]] const std::filesystem::path& Root() const { return m_root; }

    /// A port on 127.0.0.1 that nothing listens on at the moment.
    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }

private:
    static bool Answers(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    bool makeCertificate(std::string& error) {
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
            (m_root / "key.pem").string() + "' -out '" + (m_root / "cert.pem").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            error = "openssl could not make the test certificate";
            return false;
        }
        return true;
    }

    void writeConfig() {
        const std::string r = m_root.string();
        std::ofstream(m_root / "passwd") << User << ":{PLAIN}" << Password << "\n";
        std::ofstream conf(m_root / "dovecot.conf");
        conf << "protocols = pop3\n"
                "listen = 127.0.0.1\n"
                "base_dir = "
             << r << "/base\n"
             << "state_dir = " << r << "/state\n"
             << "log_path = " << r << "/dovecot.log\n"
             << "default_internal_user = dovecot\n"
                "default_login_user = dovenull\n"
                "first_valid_uid = 1\n"
                "first_valid_gid = 1\n"
                "disable_plaintext_auth = no\n"
                "auth_failure_delay = 0\n"
                "ssl = yes\n"
                "ssl_cert = <"
             << r << "/cert.pem\n"
             << "ssl_key = <" << r << "/key.pem\n"
             << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " << r << "/passwd\n}\n"
             << "userdb {\n  driver = static\n  args = uid=dovecot gid=dovecot home=" << r << "/home\n}\n"
             << "mail_location = maildir:" << r << "/Maildir\n"
             << "service pop3-login {\n"
                "  inet_listener pop3 {\n    port = "
             << m_port << "\n  }\n"
             << "  inet_listener pop3s {\n    port = " << m_tlsPort << "\n    ssl = yes\n  }\n}\n";
    }

    void chownTree() {
        namespace fs = std::filesystem;
        for (const char* top : {"Maildir", "home"}) {
            [[maybe_unused]] int rc = ::chown((m_root / top).c_str(), m_uid, m_gid);
            for (const auto& e : fs::recursive_directory_iterator(m_root / top))
                rc = ::chown(e.path().c_str(), m_uid, m_gid);
        }
    }

    std::filesystem::path m_root;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    pid_t m_pid = -1;
    int m_port = 0;
    int m_tlsPort = 0;
    int m_added = 0;
};

} // namespace corvane::test
