// The rules of the Server Settings and Advanced SMTP Server Settings dialogs.
#include "servers/ServerSettingsForm.h"
#include "servers/AdvancedSettingsForm.h"

#include <gtest/gtest.h>

using namespace corvane::servers;
using corvane::mail::ProjectServerSettings;

namespace {

// Builds a standard entry with every field set to a distinct, non-default value. This lets the
// tests tell which fields the form copies, keeps or drops. The POP3 server and port are not part
// of the standard group, so they only show up where the form leaves the entry's other fields
// untouched.
ServerEntry sampleStandard() {
    ServerEntry e;
    e.name = "Ann";
    e.from = "ann@example.org";
    e.smtpServer = "smtp.example.org";
    e.replyTo = "reply@example.org";
    e.smtpUserName = "ann";
    e.smtpPassword = "secret";
    e.smtpPort = 587;
    e.smtpVerifMethod = 1;
    e.smtpAuthType = 5;
    e.smtpConnectionType = 2;
    e.popServer = "pop.example.org";
    e.popPort = 995;
    return e;
}

// Fills a list with count entries whose SMTP servers are host0, host1 and so on, so positions can
// be checked after a delete. Each Add must succeed, so the rows below use at most 99 entries.
ServerList listOf(int count) {
    ServerList list;
    for (int i = 0; i < count; ++i) {
        ServerEntry e;
        e.smtpServer = "host" + std::to_string(i);
        EXPECT_TRUE(list.Add(e));
    }
    return list;
}

} // namespace

// Each row starts from sampleStandard, applies its fill, then adds to a list of listSize entries.
// The count grows by one only on Added. A list of 98 still takes one more, while 99 reports
// ListFull for both groups. A standard entry needs a name and an SMTP server, and a project entry
// needs a user but not a password.
TEST(ServerSettingsForm, AddCommandsNeedTheirFieldsAndStopAtTheLimit) {
    struct Row {
        const char* name;
        bool project;
        void (*fill)(ServerSettingsForm&);
        int listSize;
        AddOutcome expected;
    };
    const Row rows[] = {
        {"standard complete", false, [](ServerSettingsForm&) {}, 0, AddOutcome::Added},
        {"standard without name", false, [](ServerSettingsForm& f) { f.standard.name.clear(); }, 0,
         AddOutcome::NothingEntered},
        {"standard without server", false, [](ServerSettingsForm& f) { f.standard.smtpServer.clear(); }, 0,
         AddOutcome::NothingEntered},
        {"standard at 98 entries", false, [](ServerSettingsForm&) {}, 98, AddOutcome::Added},
        {"standard at 99 entries", false, [](ServerSettingsForm&) {}, 99, AddOutcome::ListFull},
        {"project without password", true,
         [](ServerSettingsForm& f) {
             // ProjectFields is given in the order SMTP server, POP3 server, user, password, so
             // this row leaves only the password empty.
             f.project = {"smtp", "pop", "user", ""};
         },
         0, AddOutcome::Added},
        {"project without user", true,
         [](ServerSettingsForm& f) {
             f.project = {"smtp", "pop", "", "pw"};
         },
         0, AddOutcome::NothingEntered},
        {"project at 99 entries", true,
         [](ServerSettingsForm& f) {
             f.project = {"smtp", "pop", "user", ""};
         },
         99, AddOutcome::ListFull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh form and list, so additions in earlier rows never push later rows
        // toward the limit.
        ServerSettingsForm form(sampleStandard(), {}, listOf(row.listSize));
        row.fill(form);
        const AddOutcome outcome = row.project ? form.addProject() : form.addStandard();
        EXPECT_EQ(outcome, row.expected);
        // A refused add, whether NothingEntered or ListFull, must leave the list exactly as large
        // as it was.
        EXPECT_EQ(form.list().Count(), row.listSize + (outcome == AddOutcome::Added ? 1 : 0));
    }
    // ListFull maps to the shared kTooManyServersText, so the dialog's message and the constant
    // stay the same text.
    EXPECT_EQ(ServerSettingsForm::OutcomeText(AddOutcome::ListFull), kTooManyServersText);
}

TEST(ServerSettingsForm, AddedEntriesCarryTheirGroupsValuesAndComeBackThroughUse) {
    ServerSettingsForm form(sampleStandard(), {}, {});
    // The port is changed only in the advanced group, so the 2525 found below shows that
    // addStandard reads form.advanced, not the entry's original 587.
    form.advanced.port = 2525;
    ASSERT_EQ(form.addStandard(), AddOutcome::Added);
    form.project = {"psmtp", "ppop", "puser", "ppw"};
    ASSERT_EQ(form.addProject(), AddOutcome::Added);

    const ServerEntry& added = form.list().At(0);
    EXPECT_EQ(added.from, "ann@example.org");
    EXPECT_EQ(added.smtpPassword, "secret");
    EXPECT_EQ(added.smtpPort, 2525);
    EXPECT_EQ(added.popServer, ""); // the standard group carries no POP3 server
    EXPECT_EQ(form.list().At(1).password, "ppw");
    EXPECT_EQ(form.list().At(1).replyTo, "");

    // Both groups are emptied first, so the equality checks prove the values came back from the
    // list entry.
    form.standard = {};
    form.advanced = {};
    ASSERT_TRUE(form.useAsStandard(0));
    // StandardFields is given in the order from, name, SMTP server, reply-to, SMTP user name, SMTP
    // password.
    EXPECT_EQ(form.standard, (StandardFields{"ann@example.org", "Ann", "smtp.example.org",
                                             "reply@example.org", "ann", "secret"}));
    // AdvancedValues is given in the order port, verification method, auth type, connection type,
    // all taken from the stored entry.
    EXPECT_EQ(form.advanced, (AdvancedValues{2525, 1, 5, 2}));
    ASSERT_TRUE(form.useAsProject(1));
    EXPECT_EQ(form.project, (ProjectFields{"psmtp", "ppop", "puser", "ppw"}));
    // Index 2 is one past the two entries and -1 is before the first; both return false.
    EXPECT_FALSE(form.useAsProject(2));
    EXPECT_FALSE(form.useAsStandard(-1));
}

// After remove(2) on five entries, host3 and host4 move to indexes 2 and 3. Index 4 no longer
// exists, so the second remove fails.
TEST(ServerSettingsForm, DeleteMovesLaterEntriesUp) {
    ServerSettingsForm form(sampleStandard(), {}, listOf(5));
    ASSERT_TRUE(form.remove(2));
    ASSERT_EQ(form.list().Count(), 4);
    EXPECT_EQ(form.list().At(2).smtpServer, "host3");
    EXPECT_EQ(form.list().At(3).smtpServer, "host4");
    EXPECT_FALSE(form.remove(4));
}

// After copyDown the project group holds the standard SMTP server, and its other three fields are
// empty. copyUp moves only the SMTP server back, and clearProject empties all four fields.
TEST(ServerSettingsForm, CopyAndClearTouchOnlyTheirFields) {
    ProjectServerSettings project;
    project.smtpServer = "psmtp";
    project.popServer = "ppop";
    project.userId = "puser";
    project.password = "ppw";
    ServerSettingsForm form(sampleStandard(), project, {});
    form.copyDown();
    EXPECT_EQ(form.project, (ProjectFields{"smtp.example.org", "", "", ""}));
    form.project.smtpServer = "other";
    form.copyUp();
    EXPECT_EQ(form.standard.smtpServer, "other");
    form.project.popServer = "p";
    form.clearProject();
    EXPECT_EQ(form.project, ProjectFields{});
}

// acceptedStandard merges the edited standard and advanced values into the original entry, keeping
// the POP3 fields. acceptedProject takes the project group plus the SMTP user, password, port and
// auth type from the standard and advanced groups. It keeps authType from the record the form was
// given.
TEST(ServerSettingsForm, OkHandsBackBothRecordsWithTheWorkingValues) {
    ProjectServerSettings project;
    project.authType = 7; // carried unchanged
    ServerSettingsForm form(sampleStandard(), project, {});
    form.standard.smtpUserName = "bob";
    // Port 465, method 0, auth type 5, connection type 1.
    form.advanced = {465, 0, 5, 1};
    form.project = {"psmtp", "ppop", "puser", "ppw"};

    const ServerEntry standard = form.acceptedStandard();
    EXPECT_EQ(standard.smtpUserName, "bob");
    EXPECT_EQ(standard.smtpPort, 465);
    EXPECT_EQ(standard.smtpConnectionType, 1);
    EXPECT_EQ(standard.popServer, "pop.example.org"); // not shown, kept
    EXPECT_EQ(standard.popPort, 995);

    const ProjectServerSettings accepted = form.acceptedProject();
    EXPECT_EQ(accepted.smtpServer, "psmtp");
    EXPECT_EQ(accepted.password, "ppw");
    EXPECT_EQ(accepted.smtpUserName, "bob");
    EXPECT_EQ(accepted.smtpPassword, "secret");
    EXPECT_EQ(accepted.smtpPort, 465);
    EXPECT_EQ(accepted.smtpAuthType, 5);
    EXPECT_EQ(accepted.authType, 7);
}

// With authentication, applyDetected gives {587, 0, 5, 2} and the typed user name survives.
// Without it, the auth type becomes 0 and the credentials are emptied. The method goes back to the
// entry's 1, even though the working value was 0.
TEST(ServerSettingsForm, AutomaticResultWithAndWithoutAuthentication) {
    ServerSettingsForm withAuth(sampleStandard(), {}, {});
    withAuth.standard.smtpUserName = "typed";
    withAuth.applyDetected(587, 2, true);
    EXPECT_EQ(withAuth.advanced, (AdvancedValues{587, 0, 5, 2}));
    EXPECT_EQ(withAuth.acceptedStandard().smtpUserName, "typed");

    ServerSettingsForm without(sampleStandard(), {}, {});
    without.advanced.verifMethod = 0;
    without.applyDetected(25, 0, false);
    EXPECT_EQ(without.advanced, (AdvancedValues{25, 1, 0, 0})); // the entry's method comes back
    EXPECT_EQ(without.standard.smtpUserName, "");
    EXPECT_EQ(without.standard.smtpPassword, "");
}

// Auth type 0 clears both boxes. Type 5 sets authentication with method 1, type 4 sets it with
// method 0, and type 6 adds POP3 before SMTP with method 0. The unknown 9 keeps the controls from
// before, and the unknown connection type 7 shows index 0.
TEST(AdvancedSettingsForm, OpeningShowsTheModeInTheControls) {
    struct Row {
        const char* name;
        AdvancedValues working;
        bool authRequired;
        bool popBeforeSmtp;
        int methodIndex;
        int connectionIndex;
    };
    const Row rows[] = {
        {"no authentication", {25, 1, 0, 0}, false, false, 0, 0},
        {"password mode", {587, 1, 5, 2}, true, false, 1, 2},
        {"older password mode", {465, 0, 4, 1}, true, false, 0, 1},
        {"POP3 before SMTP", {25, 1, 6, 0}, true, true, 0, 0},
        {"unknown mode keeps the controls", {25, 1, 9, 7}, true, true, 1, 0},
    };
    // The previous controls are all set, so the unknown-mode row can show they are kept rather
    // than reset.
    AdvancedForm before;
    before.authRequired = true;
    before.popBeforeSmtp = true;
    before.methodIndex = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AdvancedForm form = AdvancedFormFrom(row.working, "u", "p", before);
        EXPECT_EQ(form.portText, std::to_string(row.working.port));
        EXPECT_EQ(form.authRequired, row.authRequired);
        EXPECT_EQ(form.popBeforeSmtp, row.popBeforeSmtp);
        EXPECT_EQ(form.methodIndex, row.methodIndex);
        EXPECT_EQ(form.connectionIndex, row.connectionIndex);
        EXPECT_EQ(form.userName, "u");
    }
    AdvancedForm pop;
    pop.authRequired = true;
    pop.popBeforeSmtp = true;
    // With POP3 before SMTP the method control stays enabled but the user name is disabled. A
    // default form has authentication off, so the method is disabled.
    const AdvancedEnabling enabling = AdvancedEnablingOf(pop);
    EXPECT_TRUE(enabling.method);
    EXPECT_FALSE(enabling.userName);
    EXPECT_FALSE(AdvancedEnablingOf(AdvancedForm{}).method);
}

// The port is checked first: empty, 0, not a number and 70000 are all refused. Only when
// authentication is required are the method, user name and password checked, in that order.
// AdvancedForm is given in the order port text, connection index, auth box, POP3 box, method
// index, user, password.
TEST(AdvancedSettingsForm, OkChecksInOrder) {
    struct Row {
        const char* name;
        AdvancedForm form;
        std::optional<AdvancedProblem::Field> problem;
    };
    const Row rows[] = {
        {"empty port", {"", 0, false, false, -1, "", ""}, AdvancedProblem::Field::Port},
        {"port 0", {"0", 0, false, false, -1, "", ""}, AdvancedProblem::Field::Port},
        {"port not a number", {"25x", 0, false, false, -1, "", ""}, AdvancedProblem::Field::Port},
        {"port beyond the range", {"70000", 0, false, false, -1, "", ""}, AdvancedProblem::Field::Port},
        {"no authentication needs nothing", {"25", 0, false, false, -1, "", ""}, std::nullopt},
        {"no method", {"25", 0, true, false, -1, "u", "p"}, AdvancedProblem::Field::Method},
        {"no user name", {"25", 0, true, false, 0, "", "p"}, AdvancedProblem::Field::UserName},
        {"no password", {"25", 0, true, false, 0, "u", ""}, AdvancedProblem::Field::Password},
        {"complete", {"587", 2, true, false, 1, "u", "p"}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto problem = CheckAdvancedForm(row.form);
        ASSERT_EQ(problem.has_value(), row.problem.has_value());
        if (problem) {
            EXPECT_EQ(problem->field, *row.problem);
        }
    }
}

// With authentication and method index 1 the auth type is 5, the connection index becomes the
// type, and the credentials are stored. With authentication off the auth type is 0, the method
// becomes -1 and the credentials are emptied. With POP3 before SMTP the auth type is 6.
TEST(AdvancedSettingsForm, OkWritesTheWorkingValuesByMode) {
    AdvancedValues working{25, 1, 5, 0};
    std::string user = "old", password = "oldpw";
    StoreAdvancedForm({"587", 2, true, false, 1, "new", "newpw"}, working, user, password);
    EXPECT_EQ(working, (AdvancedValues{587, 1, 5, 2}));
    EXPECT_EQ(user, "new");
    EXPECT_EQ(password, "newpw");

    StoreAdvancedForm({"25", 0, false, false, -1, "ignored", "ignored"}, working, user, password);
    EXPECT_EQ(working, (AdvancedValues{25, -1, 0, 0}));
    EXPECT_EQ(user, "");
    EXPECT_EQ(password, "");

    working.verifMethod = 1;
    StoreAdvancedForm({"465", 1, true, true, 0, "", ""}, working, user, password);
    EXPECT_EQ(working, (AdvancedValues{465, 1, 6, 1})); // the method stays
}
