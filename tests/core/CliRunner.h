#pragma once
// Runs corvane-cli as a separate process with a private data folder and state folder, the way a user's
// script runs it.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvane::test {

struct CliRun {
    int status = -1;
    std::string out;
};

class CliFixture : public ::testing::Test {
protected:
    std::filesystem::path root;
    /// XDG_STATE_HOME of the commands run (empty: <root>/state), as another user's or job's would differ.
    std::filesystem::path stateHome;
    /// A command that cli() runs corvane-cli through (its arguments follow), such as a wrapper that sets
    /// up the process's surroundings; empty for none.
    std::string wrapper;

    [[nodiscard]] std::string stateHomeText() const {
        return (stateHome.empty() ? root / "state" : stateHome).string();
    }

    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("corvane-cli-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root / "data");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    /// Runs `corvane-cli --data-dir <root>/data ARGS` with `input` on standard input; standard error goes
    /// to errors().
    CliRun cli(const std::string& args, const std::string& input = {}) {
        std::ofstream(root / "stdin") << input;
        std::string command = "XDG_STATE_HOME='" + stateHomeText() + "' " + wrapper +
                              " '" CORVANE_BIN_DIR "/corvane-cli' --data-dir '" + (root / "data").string() +
                              "' " + args + " 2>'" + (root / "stderr").string() + "' <'" +
                              (root / "stdin").string() + "'";
        CliRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::array<char, 4096> buffer;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            run.out.append(buffer.data(), n);
        int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return run;
    }
    /// Starts `corvane-cli --data-dir <root>/data ARGS` like cli() without waiting for it, so that a test
    /// can act while it runs; finish() waits. Standard output goes to <root>/stdout.
    pid_t start(const std::vector<std::string>& args) {
        std::vector<std::string> words{CORVANE_BIN_DIR "/corvane-cli", "--data-dir",
                                       (root / "data").string()};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables{"XDG_STATE_HOME=" + stateHomeText()};
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("XDG_STATE_HOME=", 0) != 0)
                variables.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, (root / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&files, 2, (root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // The signals the tests send act as a user's would, even when this test runs with them ignored
        // (started in the background by a shell without job control).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        if (::posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }
    /// Waits (at most two minutes, then kills it) for the command that start() began.
    CliRun finish(pid_t pid) {
        CliRun run;
        int raw = 0;
        if (!eventually([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; }, std::chrono::minutes(2))) {
            ADD_FAILURE() << "corvane-cli did not end";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
        }
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = read(root / "stdout");
        return run;
    }
    /// Checks `condition` every few milliseconds until it holds (true) or `limit` has passed (false).
    static bool eventually(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit = std::chrono::minutes(1)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string errors() { return read(root / "stderr"); }
    /// A path under the test's folder, quoted for the shell.
    std::string file(const std::string& name) { return "'" + (root / name).string() + "'"; }
};

} // namespace corvane::test
