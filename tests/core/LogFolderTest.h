#pragma once
// A temporary folder with a transmission log switched on, and the log's texts without their time stamps.

#include "app/LogWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace corvane::test {

/// The texts of the log's lines, without their time stamps.
inline std::vector<std::string> LogTexts(const std::filesystem::path& log) {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        out.push_back(line.substr(line.find(" / ") + 3));
    return out;
}

class LogFolderTest : public ::testing::Test {
protected:
    std::filesystem::path root;
    std::filesystem::path log;
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("corvane-log-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root);
        log = root / "log.txt";
        app::SetLogSwitch(true);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
};

} // namespace corvane::test
