#pragma once
// Runs corvane-cli as a separate process with a private data folder and state folder, the way a user's
// script runs it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace corvane::test {

struct CliRun {
    int status = -1;
    std::string out;
};

class CliFixture : public ::testing::Test {
protected:
    std::filesystem::path root;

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
        std::string command = "XDG_STATE_HOME='" + (root / "state").string() +
                              "' '" CORVANE_BIN_DIR "/corvane-cli' --data-dir '" + (root / "data").string() +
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
