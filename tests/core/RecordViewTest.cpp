// The record view's random access: any position reads the one page that holds it, whatever was read
// before, memory stays within the page cache, and rows stay whole while the send thread records results.
#include "DbFixture.h"

#include "db/FilterBuilder.h"

#include <atomic>
#include <functional>
#include <random>
#include <thread>

using namespace corvane;
using corvane::test::DbFixture;

namespace {

// More pages than the cache holds, and a last page that is not full.
constexpr int Records = db::ViewPageRows * (db::ViewCachedPages + 8) + 37;

std::string addressOf(int id) {
    return "user" + std::to_string(id) + "@example.com";
}

// Names sort in the reverse order of the ids.
std::string nameOf(int id) {
    std::string number = std::to_string(Records + 1 - id);
    return "Name " + std::string(6 - number.size(), '0') + number;
}

class PagedViewTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        {
            db::DbAccess access = data->access();
            db::DbStatement st = access.prepare(
                "insert into MAILS (ID, SENDED, SENDING, ADDRESS, NAME, FIELD3) values (?, 0, 1, ?, ?, ?)");
            for (int id = 1; id <= Records; ++id)
                st.execute({id, addressOf(id), nameOf(id), id % 10 == 0 ? "Tokyo" : "Osaka"});
        }
        ASSERT_NO_THROW(data->DbCommit(false)); // results are then written in transactions of their own
        data->Refresh();
    }

    // The last and first positions (the last first: its page is not full), both sides of a page
    // boundary and random ones.
    static std::vector<int> positions(int count) {
        std::vector<int> list = {count - 1, 0};
        for (int p : {db::ViewPageRows - 1, db::ViewPageRows, count - 2})
            if (p >= 0 && p < count)
                list.push_back(p);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> any(0, count - 1);
        for (int i = 0; i < 60; ++i)
            list.push_back(any(random));
        return list;
    }
};

} // namespace

TEST_F(PagedViewTest, AnyPositionShowsItsRecordWithBoundedMemory) {
    struct Case {
        const char* name;
        std::function<void(db::TDbData&)> setUp;
        std::function<int(int position)> idAt; ///< the id the position must show
        bool whileSending = false;             ///< another thread records send results meanwhile
        bool onlyEnds = false;                 ///< read the first and the last position only
    };
    const Case cases[] = {
        {"first and last", [](db::TDbData&) {}, [](int p) { return p + 1; }, false, true},
        {"random positions", [](db::TDbData&) {}, [](int p) { return p + 1; }},
        {"after a filter",
         [](db::TDbData& d) {
             d.AddFilterCondition(false, db::BuildFilterCondition(db::FilterRule::Match, "FIELD3", "Tokyo"));
             d.Refresh();
         },
         [](int p) { return (p + 1) * 10; }},
        {"after an order change",
         [](db::TDbData& d) {
             d.AddFilterCondition(false, "");
             ASSERT_TRUE(d.SetOrderColumn(3, true)); // NAME
         },
         [](int p) { return Records - p; }},
        {"while results are written from another thread",
         [](db::TDbData& d) {
             d.SetOrder(" ID asc ");
             d.Refresh();
         },
         [](int p) { return p + 1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(*data);
        db::RecordView& view = data->View();
        std::atomic<bool> stop{false};
        std::atomic<int> failed{0};
        std::thread writer;
        if (c.whileSending) {
            writer = std::thread([&] {
                for (int pass = 0; !stop; ++pass) {
                    for (int id = 1; id <= Records && !stop; ++id)
                        failed += data->SetSendStatus(id, 1 + pass % 2) == db::SendStatusWrite::Failed;
                }
            });
        }
        std::vector<int> visit = positions(view.count());
        if (c.onlyEnds)
            visit.resize(2);
        for (size_t i = 0; i < visit.size(); ++i) {
            const int p = visit[i];
            const db::Record r = view.row(p);
            ASSERT_EQ(r.id, c.idAt(p)) << "position " << p;
            EXPECT_EQ(view.idAt(p), r.id);
            EXPECT_EQ(r.fields[0], addressOf(r.id));
            EXPECT_EQ(r.fields[1], nameOf(r.id));
            EXPECT_TRUE(r.sent >= 0 && r.sent <= 2) << r.sent;
            if (c.whileSending && i % 10 == 9)
                view.refreshRows();
        }
        if (writer.joinable()) {
            stop = true;
            writer.join();
            EXPECT_EQ(failed, 0);
            // A held page shows the results as of its reading; a refresh shows them as they are now.
            ASSERT_EQ(data->SetSendStatus(view.idAt(0), 2), db::SendStatusWrite::Committed);
            view.refreshRows();
            EXPECT_EQ(view.row(0).sent, 2);
        }
        EXPECT_GT(view.cachedRows(), 0);
        EXPECT_LE(view.cachedRows(), db::ViewPageRows * db::ViewCachedPages);
    }
    // Every page once: the cache holds no more than its pages.
    db::RecordView& view = data->View();
    for (int p = 0; p < view.count(); p += db::ViewPageRows)
        EXPECT_EQ(view.row(p).id, p + 1);
    EXPECT_LE(view.cachedRows(), db::ViewPageRows * db::ViewCachedPages);
}

TEST_F(PagedViewTest, EditsShowInHeldPagesAndAWalkLeavesTheCacheAlone) {
    db::RecordView& view = data->View();
    db::Record edited = view.row(200);
    const int held = view.cachedRows();
    edited.fields[2] = "Kyoto";
    data->SetRecordField(edited.id, 3, "Kyoto");
    view.updateRow(200, edited);
    EXPECT_EQ(view.row(200).fields[2], "Kyoto");
    view.updateRow(Records - 1, edited); // its page is not held: nothing to change
    EXPECT_EQ(view.row(Records - 1).id, Records);

    int visited = 0;
    view.forEach(0, [&](int position, const db::Record& record) {
        EXPECT_EQ(record.id, position + 1);
        ++visited;
        return true;
    });
    EXPECT_EQ(visited, Records);
    EXPECT_EQ(view.cachedRows(), held + (Records % db::ViewPageRows));
}
