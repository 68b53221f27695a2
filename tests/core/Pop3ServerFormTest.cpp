// The POP3 server settings dialog's rules in both forms: the port shown for a stored value, what OK and
// "Connection Test" refuse and in which order, and what OK of the unsubscribe form writes.
#include "mailbox/Pop3ServerForm.h"
#include "settings/CIniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace corvane;
using mailbox::Pop3FormField;
using mailbox::Pop3FormKind;
using mailbox::Pop3ServerForm;

// Pop3FormOf turns the stored int port into the text shown. Outside 0..65535 the server form shows
// 110 and the unsubscribe form shows 0, while a stored 0 stays "0" in both forms.
TEST(Pop3ServerForm, PortShownForStoredValue) {
    struct Row {
        const char* name;
        Pop3FormKind kind;
        int stored;
        const char* shown;
    };
    const Row rows[] = {
        {"server form keeps a valid port", Pop3FormKind::ServerSettings, 995, "995"},
        {"server form keeps 0", Pop3FormKind::ServerSettings, 0, "0"},
        {"server form shows 110 below 0", Pop3FormKind::ServerSettings, -1, "110"},
        {"server form shows 110 above 65535", Pop3FormKind::ServerSettings, 65536, "110"},
        {"unsubscribe form keeps 65535", Pop3FormKind::Unsubscribe, 65535, "65535"},
        {"unsubscribe form shows 0 below 0", Pop3FormKind::Unsubscribe, -5, "0"},
        {"unsubscribe form shows 0 above 65535", Pop3FormKind::Unsubscribe, 70000, "0"},
    };
    for (const Row& row : rows) {
        mailbox::Pop3Account account;
        account.port = row.stored;
        EXPECT_EQ(mailbox::Pop3FormOf(row.kind, account).port, row.shown) << row.name;
    }
}

TEST(Pop3ServerForm, RefusalsInFieldOrder) {
    // The base form fills every field. Each row copies it, changes some fields and names the field
    // that CheckPop3Form must refuse first, or none.
    Pop3ServerForm complete{"pop.example.com", "alice", "pw", "110", false, false, "stop@example.com"};
    struct Row {
        const char* name;
        Pop3FormKind kind;
        bool connectionTest;
        std::function<void(Pop3ServerForm&)> change;
        std::optional<Pop3FormField> refused; ///< nothing: accepted
        const char* message;
    };
    // empty(&member) builds a change that blanks that string member through a pointer to member,
    // so one helper serves every text field.
    const auto empty = [](std::string Pop3ServerForm::*field) {
        return [field](Pop3ServerForm& f) { f.*field = ""; };
    };
    // port(text) builds a change that sets only the port text, leaving the other fields complete.
    const auto port = [](const char* text) { return [text](Pop3ServerForm& f) { f.port = text; }; };
    const char* emptyText = "The value must not be empty";
    const char* rangeText = "Enter an integer between 1 and 65535.";
    // The rows fix the order of checks. The port comes first, even before empty fields, then
    // server, user and password. Stop mail is checked only on the unsubscribe form's OK, not for
    // its connection test, and never on the server form.
    const Row rows[] = {
        {"complete server form", Pop3FormKind::ServerSettings, false, [](Pop3ServerForm&) {}, {}, ""},
        {"server form needs no stop mail",
         Pop3FormKind::ServerSettings,
         false,
         empty(&Pop3ServerForm::stopMail),
         {},
         ""},
        {"empty server", Pop3FormKind::ServerSettings, false, empty(&Pop3ServerForm::server),
         Pop3FormField::Server, emptyText},
        {"empty user", Pop3FormKind::ServerSettings, false, empty(&Pop3ServerForm::user), Pop3FormField::User,
         emptyText},
        {"empty password", Pop3FormKind::ServerSettings, false, empty(&Pop3ServerForm::password),
         Pop3FormField::Password, emptyText},
        {"server before user and password", Pop3FormKind::Unsubscribe, false,
         [](Pop3ServerForm& f) { f = Pop3ServerForm{"", "", "", "110", false, false, ""}; },
         Pop3FormField::Server, emptyText},
        {"user before password", Pop3FormKind::Unsubscribe, false,
         [](Pop3ServerForm& f) { f.user = f.password = f.stopMail = ""; }, Pop3FormField::User, emptyText},
        {"unsubscribe form needs stop mail", Pop3FormKind::Unsubscribe, false,
         empty(&Pop3ServerForm::stopMail), Pop3FormField::StopMail, emptyText},
        {"connection test needs no stop mail",
         Pop3FormKind::Unsubscribe,
         true,
         empty(&Pop3ServerForm::stopMail),
         {},
         ""},
        {"connection test checks the password", Pop3FormKind::Unsubscribe, true,
         empty(&Pop3ServerForm::password), Pop3FormField::Password, emptyText},
        {"port 0 refused", Pop3FormKind::Unsubscribe, false, port("0"), Pop3FormField::Port, rangeText},
        {"port 65536 refused", Pop3FormKind::ServerSettings, false, port("65536"), Pop3FormField::Port,
         rangeText},
        {"negative port refused", Pop3FormKind::ServerSettings, false, port("-110"), Pop3FormField::Port,
         rangeText},
        {"huge port refused", Pop3FormKind::ServerSettings, false, port("99999999999999999999"),
         Pop3FormField::Port, "Enter an integer."},
        {"blanks around the port", Pop3FormKind::ServerSettings, false, port(" 65535 "), {}, ""},
        {"letters in the port", Pop3FormKind::ServerSettings, false, port("11O"), Pop3FormField::Port,
         "Enter an integer."},
        {"empty port", Pop3FormKind::ServerSettings, false, port(""), Pop3FormField::Port,
         "Enter an integer."},
        {"port before empty fields", Pop3FormKind::Unsubscribe, false,
         [](Pop3ServerForm& f) { f = Pop3ServerForm{"", "", "", "0", false, false, ""}; },
         Pop3FormField::Port, rangeText},
    };
    // Each row starts from its own copy of the complete form, so no change carries over to the
    // next row.
    for (const Row& row : rows) {
        Pop3ServerForm form = complete;
        row.change(form);
        const auto problem = mailbox::CheckPop3Form(row.kind, form, row.connectionTest);
        if (!row.refused) {
            // The streamed message is only evaluated when the expectation fails, which is exactly
            // when problem holds a value, so problem->message is reached only then.
            EXPECT_FALSE(problem) << row.name << ": " << problem->message;
            continue;
        }
        ASSERT_TRUE(problem) << row.name;
        EXPECT_EQ(problem->field, *row.refused) << row.name;
        EXPECT_EQ(problem->message, row.message) << row.name;
    }
}

TEST(Pop3ServerForm, AccountOfFormCarriesEveryField) {
    // The port text " 995" has a leading blank and is stored as 995. When shown back, the port is
    // "995" and the stop mail is empty, since the server settings form does not fill it from the
    // account.
    const Pop3ServerForm form{"pop.example.com", "alice", "pw", " 995", true, true, "stop@example.com"};
    const mailbox::Pop3Account account = mailbox::AccountOfForm(form);
    EXPECT_EQ(account.server, "pop.example.com");
    EXPECT_EQ(account.user, "alice");
    EXPECT_EQ(account.password, "pw");
    EXPECT_EQ(account.port, 995);
    EXPECT_TRUE(account.implicitTls);
    EXPECT_TRUE(account.allowUntrustedCert);
    // And back: the server settings form shows what it was given.
    Pop3ServerForm shown = mailbox::Pop3FormOf(Pop3FormKind::ServerSettings, account);
    EXPECT_EQ(shown, (Pop3ServerForm{"pop.example.com", "alice", "pw", "995", true, true, ""}));
}

class UnsubscribeFormFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces XXXXXX in the writable array with a unique name and creates that
        // folder. It returns nullptr on failure, which stops the test here.
        char pattern[] = "/tmp/corvane-pop3form-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_file = m_root / "Corvane.ini";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // Reads one [UNSUBSCRIBE] key from the file on disk, or "<missing>" if it is absent. The
    // checks therefore see what was written, not what is in memory.
    [[nodiscard]] std::string stored(std::string_view key) const {
        settings::CIniFile ini(m_file);
        (void)ini.Load();
        return ini.GetText("UNSUBSCRIBE", key, "<missing>");
    }
    fs::path m_root;
    fs::path m_file;
};

TEST_F(UnsubscribeFormFile, OkWritesTheSectionAndKeepsOtherKeys) {
    // Besides the keys the form edits, the file holds a [SETUP] key and two [UNSUBSCRIBE] keys.
    // All three must survive the store unchanged.
    std::ofstream(m_file, std::ios::binary) << "[SETUP]\r\nPOPServer=bounce.example.com\r\n"
                                               "[UNSUBSCRIBE]\r\nAddr=old.example.com\r\nUseAllMail=1\r\n"
                                               "UnsubscribeEmailSubjectIncluding=stop\r\n";
    settings::Settings s = settings::LoadSettings(m_file);
    Pop3ServerForm form = mailbox::UnsubscribeFormOf(s);
    EXPECT_EQ(form.server, "old.example.com");
    form = {"pop.example.com", "bob", "plain pw", "995", true, true, "stop@example.com"};
    // An empty returned text means the store succeeded. The store also updates s, which the checks
    // after the loop rely on.
    ASSERT_EQ(mailbox::StoreUnsubscribeForm(form, s, m_file), "");

    const struct {
        const char* key;
        const char* value;
    } expected[] = {{"Addr", "pop.example.com"},
                    {"ID", "bob"},
                    {"PW", "plain pw"}, // stored as typed
                    {"Port", "995"},
                    {"SSL", "1"},
                    {"StopMail", "stop@example.com"},
                    {"AllowUntrustedCert", "1"},
                    {"UseAllMail", "1"},
                    {"UnsubscribeEmailSubjectIncluding", "stop"}};
    for (const auto& e : expected)
        EXPECT_EQ(stored(e.key), e.value) << e.key;
    // The [SETUP] section's POP server is untouched by the unsubscribe store.
    EXPECT_EQ(settings::LoadSettings(m_file).popServer, "bounce.example.com");
    // The settings in memory are those the next unsubscribe check uses.
    EXPECT_EQ(mailbox::UnsubscribeFormOf(s), form);
    EXPECT_EQ(mailbox::UnsubscribeFormOf(settings::LoadSettings(m_file)), form);
}

// A line break in the password would start a new line, here "Port=1", in the INI file. The store
// must return an error text, leave s as it was and create no file at all.
TEST_F(UnsubscribeFormFile, ValueWithLineBreakChangesNothing) {
    settings::Settings s;
    s.unsubscribeAddr = "kept.example.com";
    const Pop3ServerForm form{"pop.example.com", "bob", "pw\r\nPort=1", "110", false, false,
                              "stop@example.com"};
    EXPECT_NE(mailbox::StoreUnsubscribeForm(form, s, m_file), "");
    EXPECT_EQ(s.unsubscribeAddr, "kept.example.com");
    EXPECT_FALSE(fs::exists(m_file));
}

} // namespace
