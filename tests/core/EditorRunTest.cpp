/*
 * Checks FinishEditorRun, which takes the edited page text, the editor's working folder and the
 * mail's main preview folder. On success the preview folder is expected to hold exactly the
 * working folder's files with index.html replaced by the page, to lose files the edit dropped and
 * Temp.html, and to leave the working folder empty. On failure the result carries a problem text
 * while the preview keeps its earlier body and the working folder keeps the edit. No sibling named
 * with .new or .old may remain either way.
 */
#include "html/EditorRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using corvane::html::FinishEditorRun;

namespace {

class EditorRunTest : public ::testing::Test {
protected:
    // The process id in the name keeps separate test processes from sharing one scratch folder.
    fs::path root = fs::temp_directory_path() / ("editor-run-" + std::to_string(::getpid()));
    fs::path working = root / "CorvaneWizardPreview";
    fs::path mainPreview = root / "CorvaneMainPreview";
    void SetUp() override {
        // Removing first clears anything an interrupted earlier run left behind.
        fs::remove_all(root);
        fs::create_directories(working);
        fs::create_directories(mainPreview);
        write(working / "index.html", "old page");
        write(working / "Temp.html", "item");
        write(working / "photo.jpg", "new picture");
        // gone.jpg exists only in the preview, so the tests can see whether files that are not in
        // the working folder survive a finished run.
        write(mainPreview / "index.html", "the mail's page");
        write(mainPreview / "gone.jpg", "a picture the edit replaced");
    }
    void TearDown() override { fs::remove_all(root); }
    // The stream is a temporary, so the file is closed and written out before the statement ends
    // and before the code under test reads it.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    // A missing file gives an empty string because the failed stream yields no characters.
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

} // namespace

TEST_F(EditorRunTest, DoneMakesThePageTheMailsHtmlBody) {
    auto run = FinishEditorRun("<p>finished</p>", working, mainPreview);
    ASSERT_TRUE(run.done) << run.problem;
    // The test does not rely on the order of the returned names, so it sorts them before
    // comparing.
    std::sort(run.files.begin(), run.files.end());
    EXPECT_EQ(run.files, (std::vector<std::string>{"index.html", "photo.jpg"}));
    EXPECT_EQ(read(mainPreview / "index.html"), "<p>finished</p>");
    EXPECT_EQ(read(mainPreview / "photo.jpg"), "new picture");
    EXPECT_FALSE(fs::exists(mainPreview / "gone.jpg"));
    EXPECT_FALSE(fs::exists(mainPreview / "Temp.html"));
    EXPECT_TRUE(fs::is_empty(working));
    EXPECT_FALSE(fs::exists(mainPreview.string() + ".new"));
}

TEST_F(EditorRunTest, APageThatCannotBeWrittenLeavesTheEarlierBodyWhole) {
    // Without the working folder, the page cannot be written into it, so the run must stop before
    // it touches the preview.
    fs::remove_all(working);
    const auto run = FinishEditorRun("<p>finished</p>", working, mainPreview);
    EXPECT_FALSE(run.done);
    EXPECT_NE(run.problem.find("could not be written"), std::string::npos) << run.problem;
    EXPECT_EQ(read(mainPreview / "index.html"), "the mail's page");
    EXPECT_TRUE(fs::exists(mainPreview / "gone.jpg"));
}

TEST_F(EditorRunTest, ABodyThatCannotBeMovedInLeavesTheEarlierBodyWhole) {
    // A folder in the way of a new file: the new files cannot all take their place.
    fs::create_directories(mainPreview / "photo.jpg" / "inside");
    const auto run = FinishEditorRun("<p>finished</p>", working, mainPreview);
    EXPECT_FALSE(run.done);
    EXPECT_NE(run.problem.find("as it was before"), std::string::npos) << run.problem;
    EXPECT_EQ(read(mainPreview / "index.html"), "the mail's page");
    EXPECT_EQ(read(mainPreview / "gone.jpg"), "a picture the edit replaced");
    EXPECT_EQ(read(working / "index.html"), "<p>finished</p>"); // the edit is not lost either
    EXPECT_EQ(read(working / "photo.jpg"), "new picture");
    // Both sibling names are checked so that no half-finished exchange of the folders is left on
    // disk.
    EXPECT_FALSE(fs::exists(mainPreview.string() + ".new"));
    EXPECT_FALSE(fs::exists(mainPreview.string() + ".old"));
}
