/*
 * Checks the template side of the HTML wizard. FindItems finds the marked items in a page and
 * records where each marker begins and ends, and KindOfMarker maps a marker name to its item kind.
 * ScanTemplateLibrary and FindTemplateFolder walk a library folder, and PrepareWorkingFolder fills
 * the wizard's working folder from a chosen template. The library tests build real folders under a
 * fresh temporary directory that TearDown removes. The last test reads the shipped templates and
 * checks that each parses, uses the expected markup and names only files it carries.
 */
#include "app/FolderHelpers.h"
#include "html/TemplateLibrary.h"
#include "html/WizardMarkup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace corvane::html;

namespace {

struct Expected {
    std::string name, caption, content;
};

// Checks the positions of `item` against the page it came from.
void expectPositionsConsistent(const std::string& page, const HtmlTemplateItem& item) {
    // start is the < of the marker, and name includes the <!. headEnd is the > after the closing
    // quote of the caption, endStart the < of the end marker and endLast its >, all as inclusive
    // indexes; content lies strictly between headEnd and endStart.
    EXPECT_EQ(page.substr(item.start, item.name.size() + 2), item.name + "=\"");
    EXPECT_EQ(page.substr(item.headEnd - 1, 2), "\">");
    EXPECT_EQ(page.substr(item.endStart, item.endLast - item.endStart + 1), item.name + "-end>");
    EXPECT_EQ(page.substr(item.headEnd + 1, item.endStart - item.headEnd - 1), item.content);
}

} // namespace

TEST(HtmlTemplateTest, FindItems) {
    struct Row {
        const char* name;
        std::string page;
        std::vector<Expected> expected;
    };
    // Names are string, image, back and bgcolor, all lower or all upper case, and the end marker
    // repeats the name in the same case. An item without an end is dropped and the search resumes
    // inside it. After a complete item the search resumes past its end, so a nested item stays in
    // the outer content. A caption ends only at a quote directly followed by >.
    const Row rows[] = {
        {"no markers", "<html><body><!-- a comment --></body></html>", {}},
        {"one text item",
         "<p><!string=\"Your text\">Hello<br><b>you</b><!string-end></p>",
         {{"<!string", "Your text", "Hello<br><b>you</b>"}}},
        {"all eight names, page order",
         "<!bgcolor=\"c1\"><td bgcolor=\"#FFFFFF\"><!bgcolor-end>"
         "<!IMAGE=\"c2\"><img src=\"a.png\"><!IMAGE-end>"
         "<!back=\"c3\"><table background=\"b.jpg\"><!back-end>"
         "<!STRING=\"c4\">x<!STRING-end><!image=\"c5\">i<!image-end>"
         "<!BACK=\"c6\">k<!BACK-end><!string=\"c7\">s<!string-end><!BGCOLOR=\"c8\">g<!BGCOLOR-end>",
         {{"<!bgcolor", "c1", "<td bgcolor=\"#FFFFFF\">"},
          {"<!IMAGE", "c2", "<img src=\"a.png\">"},
          {"<!back", "c3", "<table background=\"b.jpg\">"},
          {"<!STRING", "c4", "x"},
          {"<!image", "c5", "i"},
          {"<!BACK", "c6", "k"},
          {"<!string", "c7", "s"},
          {"<!BGCOLOR", "c8", "g"}}},
        {"mixed case is no marker", "<!Image=\"c\">x<!Image-end><!iMAGE=\"c\">y<!iMAGE-end>", {}},
        {"end marker must match the case of the name", "<!image=\"c\">x<!IMAGE-end>", {}},
        {"nested item is part of the outer content",
         "<!string=\"outer\">a<!image=\"inner\">b<!image-end>c<!string-end><!back=\"next\">d<!back-end>",
         {{"<!string", "outer", "a<!image=\"inner\">b<!image-end>c"}, {"<!back", "next", "d"}}},
        {"missing end marker: skipped, search goes on inside",
         "<!string=\"lost\">a<!image=\"kept\">b<!image-end>",
         {{"<!image", "kept", "b"}}},
        {"missing caption end: skipped", "<!image=\"never closed", {}},
        {"end marker without its opener",
         "text<!string-end><!string=\"c\">t<!string-end>",
         {{"<!string", "c", "t"}}},
        {"name without =\" is passed over",
         "<!imagery><!image=x><!image=\"c\">p<!image-end>",
         {{"<!image", "c", "p"}}},
        {"caption holds quotes and > apart",
         "<!string=\"say \"hi\" > go\">t<!string-end>",
         {{"<!string", "say \"hi\" > go", "t"}}},
        {"empty caption and content", "<!back=\"\"><!back-end>", {{"<!back", "", ""}}},
        {"search goes on after the end marker",
         "<!string=\"a\">1<!string-end>x<!string=\"b\">2<!string-end>",
         {{"<!string", "a", "1"}, {"<!string", "b", "2"}}},
        {"bytes above 127 pass through",
         "<!string=\"Gr\xc3\xbc\xc3\x9f\x65\">\xe6\x97\xa5<!string-end>",
         {{"<!string", "Gr\xc3\xbc\xc3\x9f\x65", "\xe6\x97\xa5"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<HtmlTemplateItem> items = FindItems(row.page);
        ASSERT_EQ(items.size(), row.expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].name, row.expected[i].name) << i;
            EXPECT_EQ(items[i].caption, row.expected[i].caption) << i;
            EXPECT_EQ(items[i].content, row.expected[i].content) << i;
            EXPECT_EQ(items[i].kind, KindOfMarker(items[i].name)) << i;
            expectPositionsConsistent(row.page, items[i]);
            if (i > 0) {
                // Items come back in page order and never overlap.
                EXPECT_GT(items[i].start, items[i - 1].endLast);
            }
        }
    }
}

TEST(HtmlTemplateTest, FindItemsPositionsAndKinds) {
    //                       0         1         2         3
    //                       0123456789012345678901234567890123456789
    const std::string page = "ab<!image=\"c\">X<!image-end>z";
    const std::vector<HtmlTemplateItem> items = FindItems(page);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].start, 2u);
    EXPECT_EQ(items[0].headEnd, 13u);
    EXPECT_EQ(items[0].endStart, 15u);
    EXPECT_EQ(items[0].endLast, 26u);

    EXPECT_EQ(KindOfMarker("<!IMAGE"), ItemKind::Image);
    EXPECT_EQ(KindOfMarker("<!string"), ItemKind::Text);
    EXPECT_EQ(KindOfMarker("<!BACK"), ItemKind::BackgroundImage);
    EXPECT_EQ(KindOfMarker("<!bgcolor"), ItemKind::BackgroundColour);
    // Only the all-lower and all-upper spellings map to a kind.
    EXPECT_EQ(KindOfMarker("<!Image"), std::nullopt);
}

TEST(HtmlTemplateTest, StepPicturePath) {
    // The index is zero-based. The picture name is a 0 followed by the index plus one, so 0 gives
    // 01 and 9 gives 010.
    EXPECT_EQ(StepPicturePath("/lib/T/", 0), fs::path("/lib/T/preview/01.jpg"));
    EXPECT_EQ(StepPicturePath("/lib/T/", 9), fs::path("/lib/T/preview/010.jpg"));
}

namespace {

class HtmlLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvane-html-test-XXXXXX";
        // mkdtemp replaces the X's with a unique name and creates the folder, so runs share no
        // files.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_library = m_root / "HTML TEMPLATE";
        fs::create_directories(m_library);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }
    static std::vector<std::string> labels(const TemplateNode& node) {
        std::vector<std::string> result;
        for (const TemplateNode& child : node.children)
            result.push_back(child.label);
        return result;
    }
    // Returns a pointer into node's children, valid only while node lives.
    static const TemplateNode* child(const TemplateNode& node, const std::string& label) {
        for (const TemplateNode& c : node.children)
            if (c.label == label)
                return &c;
        return nullptr;
    }

    fs::path m_root;
    fs::path m_library;
};

} // namespace

TEST_F(HtmlLibraryTest, ScanBuildsSortedTreeWithoutPreviewFolders) {
    touch(m_library / "beta" / "Inner" / "index.html");
    touch(m_library / "Alpha" / "index.html");
    touch(m_library / "Alpha" / "preview" / "01.jpg");
    fs::create_directories(m_library / "Alpha" / "Preview");
    touch(m_library / "Gamma" / "INDEX.HTML");
    fs::create_directories(m_library / "Gamma" / "index.html.d");
    // Lower-case preview folders are left out at every level, the library's top included. A folder
    // is a template only when it holds a file named exactly index.html; a folder of that name does
    // not count.
    fs::create_directories(m_library / "preview" / "Hidden");

    const TemplateNode root = ScanTemplateLibrary(m_library);
    EXPECT_EQ(root.label, "HTML Template List");
    EXPECT_FALSE(root.isTemplate());
    // Labels are sorted without regard to letter case.
    EXPECT_EQ(labels(root), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));

    const TemplateNode* alpha = child(root, "Alpha");
    ASSERT_NE(alpha, nullptr);
    // The template path ends with a separator, from the empty last part.
    EXPECT_EQ(alpha->templatePath, m_library / "Alpha" / "");
    EXPECT_EQ(labels(*alpha), std::vector<std::string>{"Preview"}) << "only lower-case preview is hidden";
    EXPECT_FALSE(alpha->children[0].isTemplate());

    const TemplateNode* beta = child(root, "beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_FALSE(beta->isTemplate());
    ASSERT_EQ(labels(*beta), std::vector<std::string>{"Inner"});
    EXPECT_TRUE(beta->children[0].isTemplate()) << "templates at any depth";

    const TemplateNode* gamma = child(root, "Gamma");
    ASSERT_NE(gamma, nullptr);
    EXPECT_FALSE(gamma->isTemplate()) << "index.html must be spelled exactly";

    // The folder path found by name matches the node's templatePath.
    const TemplateNode* found = FindNodeByPath(root, FindTemplateFolder(m_library, "Inner"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->label, "Inner");
    EXPECT_EQ(FindNodeByPath(root, {}), nullptr) << "plain nodes carry no path";
}

TEST_F(HtmlLibraryTest, FindTemplateFolderIsDepthFirstAndComparesBeforeDescending) {
    fs::create_directories(m_library / "P");
    fs::create_directories(m_library / "Q");
    // Depth first: the folder listed first is searched completely, even though the other one holds the
    // name one level higher.
    const std::string first = fs::directory_iterator(m_library)->path().filename().string();
    const std::string second = first == "P" ? "Q" : "P";
    fs::create_directories(m_library / first / "deeper" / "Name");
    fs::create_directories(m_library / second / "Name");
    EXPECT_EQ(FindTemplateFolder(m_library, "Name"), m_library / first / "deeper" / "Name" / "");

    fs::create_directories(m_library / "Same" / "Same");
    EXPECT_EQ(FindTemplateFolder(m_library, "Same"), m_library / "Same" / "") << "compared before searched";

    fs::create_directories(m_library / "T" / "preview" / "Tucked");
    // Nothing under a lower-case preview folder is found, nor preview itself. An empty name or a
    // missing library gives an empty path.
    EXPECT_EQ(FindTemplateFolder(m_library, "Tucked"), fs::path());
    EXPECT_EQ(FindTemplateFolder(m_library, "preview"), fs::path());
    EXPECT_EQ(FindTemplateFolder(m_library, "name"), fs::path()) << "letter case matters";
    EXPECT_EQ(FindTemplateFolder(m_library, ""), fs::path());
    EXPECT_EQ(FindTemplateFolder(m_root / "missing", "Name"), fs::path());
}

TEST_F(HtmlLibraryTest, LinkLoopsEndTheScan) {
    touch(m_library / "A" / "index.html");
    // loop points back at the library itself; dangling points at a folder that does not exist.
    fs::create_directory_symlink(m_library, m_library / "A" / "loop");
    fs::create_directory_symlink(m_root / "nowhere", m_library / "A" / "dangling");

    const TemplateNode root = ScanTemplateLibrary(m_library);
    ASSERT_EQ(labels(root), std::vector<std::string>{"A"});
    // The dangling link is not listed. The loop is listed once, and its target is not entered
    // again, so it has no children.
    EXPECT_EQ(labels(root.children[0]), std::vector<std::string>{"loop"});
    EXPECT_TRUE(root.children[0].children[0].children.empty());
    EXPECT_EQ(FindTemplateFolder(m_library, "absent"), fs::path());
}

TEST_F(HtmlLibraryTest, AtMost1024TemplatesCanBeChosen) {
    char name[16];
    for (int i = 0; i <= 1024; ++i) {
        std::snprintf(name, sizeof name, "t%04d", i);
        // 1025 folders, each a template by its content.
        touch(m_library / name / "index.html");
    }
    const TemplateNode root = ScanTemplateLibrary(m_library);
    ASSERT_EQ(root.children.size(), 1025u);
    EXPECT_EQ(std::count_if(root.children.begin(), root.children.end(),
                            [](const TemplateNode& node) { return node.isTemplate(); }),
              1024);
    // Only the first 1024 in sorted order count as templates; the last one is listed as a plain
    // folder.
    EXPECT_EQ(root.children.back().label, "t1024");
    EXPECT_FALSE(root.children.back().isTemplate());
}

TEST_F(HtmlLibraryTest, PrepareWorkingFolderDropsLeftoversAndReservedNames) {
    corvane::app::Folders folders;
    folders.temp = m_root / "temp";
    folders.data = m_root / "data";
    fs::create_directories(folders.temp);
    fs::create_directories(folders.data);
    corvane::app::EnsureWorkFolders(folders);
    const fs::path working = corvane::app::WizardPreviewFolder(folders);

    const fs::path chosen = m_library / "News";
    for (const char* file : {"index.html", "banner.png", "Thumbs.db"})
        touch(chosen / file);
    // A file left in the working folder before the chosen template is taken.
    touch(working / "left-by-cancel.jpg");

    WorkingCopy copy = PrepareWorkingFolder(folders, chosen / "", "Other");
    std::sort(copy.fileList.begin(), copy.fileList.end());
    EXPECT_TRUE(copy.complete);
    // Thumbs.db is left out of the list, and the leftover file is removed from the working folder.
    EXPECT_EQ(copy.fileList, (std::vector<std::string>{"banner.png", "index.html"}));
    EXPECT_FALSE(fs::exists(working / "left-by-cancel.jpg"));

    // No template chosen and no HTML body yet: the main preview's files are taken.
    corvane::app::ClearWizardPreviewFolder(folders);
    touch(corvane::app::MainPreviewFolder(folders) / "index.html");
    copy = PrepareWorkingFolder(folders, {}, "");
    EXPECT_EQ(copy.fileList, std::vector<std::string>{"index.html"});
}

// Every template shipped in the repository parses, and everything its page refers to is there.
TEST(HtmlShippedTemplatesTest, EveryTemplateIsComplete) {
    // The shipped library lies two folders above CORVANE_TEST_DATA.
    const fs::path library = fs::path(CORVANE_TEST_DATA) / ".." / ".." / "HTML TEMPLATE";
    ASSERT_TRUE(fs::exists(BuiltInTemplateIndex(library)));

    std::vector<const TemplateNode*> templates;
    const TemplateNode root = ScanTemplateLibrary(library);
    for (const TemplateNode& node : root.children)
        if (node.isTemplate())
            templates.push_back(&node);
    ASSERT_GE(templates.size(), 4u) << "the built-in template and at least three mail templates";

    // Captures each double-quoted src or background value. Values beginning http: or https: are
    // skipped, and every other value must be a file in the template's folder.
    const std::regex reference(R"((?:src|background)="([^"]*)\")");
    // A background item must end in a tag whose last attribute is a non-empty background, and a
    // colour item in one whose last attribute is a six-digit hex bgcolor.
    const std::regex lastBackground(R"( background="[^"]+">$)");
    const std::regex lastColour(R"( bgcolor="#[0-9A-Fa-f]{6}">$)");
    for (const TemplateNode* node : templates) {
        SCOPED_TRACE(node->label);
        std::ifstream in(node->folder / "index.html");
        const std::string page(std::istreambuf_iterator<char>(in), {});
        const std::vector<HtmlTemplateItem> items = FindItems(page);
        ASSERT_FALSE(items.empty());

        for (auto it = std::sregex_iterator(page.begin(), page.end(), reference);
             it != std::sregex_iterator(); ++it) {
            const std::string file = (*it)[1];
            if (file.rfind("http:", 0) != 0 && file.rfind("https:", 0) != 0) {
                EXPECT_TRUE(fs::is_regular_file(node->folder / file)) << file;
            }
        }
        // Indexed by the integer value of ItemKind, so this array of four covers the kinds only
        // while they run from 0 to 3.
        bool kinds[4] = {};
        for (std::size_t i = 0; i < items.size(); ++i) {
            const HtmlTemplateItem& item = items[i];
            SCOPED_TRACE(item.caption);
            kinds[static_cast<int>(item.kind)] = true;
            EXPECT_EQ(item.caption.find('>'), std::string::npos) << "a browser would end the marker early";
            switch (item.kind) {
            case ItemKind::Image:
                EXPECT_EQ(item.content.rfind("<img src=\"", 0), 0u);
                break;
            case ItemKind::BackgroundImage:
                EXPECT_TRUE(std::regex_search(item.content, lastBackground)) << item.content;
                break;
            case ItemKind::BackgroundColour:
                EXPECT_TRUE(std::regex_search(item.content, lastColour)) << item.content;
                break;
            case ItemKind::Text:
                break;
            }
            // The built-in template needs no step pictures. Every other template needs one for
            // each item, at the path StepPicturePath gives for the item's index.
            if (node->label != kBuiltInFolderName) {
                EXPECT_TRUE(fs::is_regular_file(StepPicturePath(node->folder, i)))
                    << "step picture " << i + 1;
            }
        }
        if (node->label != kBuiltInFolderName) {
            EXPECT_TRUE(kinds[0] && kinds[1] && kinds[2] && kinds[3]) << "a mail template uses every kind";
        }
    }
}
