/*
 * Gives each test a recipient database of its own, in a folder under the system temp directory
 * named with a random number. SetUp builds a TDbData through makeData with a string field size of
 * 100, makes its working path, creates the database file there and connects, failing the test if
 * either step fails. Tests then change it through `data` and the insert helper. ScriptedObserver
 * is handed to every TDbData built here, so questions get scripted answers.
 */
#pragma once
// A fresh recipient database in a temporary folder for each test, attached as the program attaches it.

#include "db/TDbData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace corvane::test {

/// Answers questions from a script and remembers what it was asked and told.
class ScriptedObserver : public db::DbObserver {
public:
    // Returned for every question; the default No declines each one.
    Answer answer = Answer::No;
    std::vector<int> asked;
    std::vector<int> told;
    Answer ask(int textId, bool) override {
        asked.push_back(textId);
        return answer;
    }
    void info(int textId) override { told.push_back(textId); }
    // Free texts have no id, so 0 is recorded for them in told.
    void infoText(const std::string&) override { told.push_back(0); }
};

class DbFixture : public ::testing::Test {
protected:
    std::filesystem::path root;
    ScriptedObserver observer;
    std::unique_ptr<db::TDbData> data;

    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("corvane-db-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root / "state");
        data = makeData(100);
        data->DbMakeWorkingPath();
        ASSERT_TRUE(data->DbCreate(data->WorkingPath()));
        ASSERT_TRUE(data->DbConnect());
    }
    void TearDown() override {
        data.reset();
        std::filesystem::remove_all(root);
    }

    std::unique_ptr<db::TDbData> makeData(int strFieldSize) {
        db::DbConfig config;
        config.stateFolder = root / "state";
        config.dbLogFile = root / "db_log.txt";
        config.strFieldSize = strFieldSize;
        // The lock folder sits outside root and is named by user id, so every test run by the same
        // user shares it and TearDown leaves it in place.
        config.lockFolder =
            std::filesystem::temp_directory_path() / ("corvane-test-lock-" + std::to_string(::getuid()));
        return std::make_unique<db::TDbData>(config, &observer);
    }

    int insert(const std::string& address, const std::string& name = {}, const std::string& field3 = {}) {
        db::RecordFields f;
        f[0] = address;
        f[1] = name;
        f[2] = field3;
        return data->InsertRecord(f);
    }

    /// The ids the view holds, in view order.
    std::vector<int> viewIds() {
        std::vector<int> ids;
        for (int p = 0; p < data->View().count(); ++p)
            ids.push_back(data->View().idAt(p));
        return ids;
    }
};

} // namespace corvane::test
