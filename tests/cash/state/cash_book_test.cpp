#include "cash/state/cash_book.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/guarded_await.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/settings/app_settings.h"
#include "store/app_database.h"
#include "store/local_database.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace zerya;
using cash::CashBook;
using test::await;
using test::waitUntil;

namespace {

// A store whose queries fail, or whose opening reads wait for the test.
class CashBookStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    bool failing = false;
    std::shared_ptr<Completion> release; // none: the opening reads answer
    int held = 0;

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        if (failing)
            throw std::runtime_error("lecture refusée");
        const bool opening = query.collectionPath.endsWith("cashEntries")
                             && std::any_of(query.filters.cbegin(), query.filters.cend(), [](const cloud::Filter& f) {
                                    return f.field == "at" && f.op == cloud::FilterOp::Less;
                                });
        if (opening && release) {
            ++held;
            const std::shared_ptr<Completion> wait = release;
            co_await Completion::wait(wait);
        }
        co_return co_await ForwardingStore::runQuery(std::move(query), source);
    }
};

class CashBookTest : public ::testing::Test {
protected:
    CashBookTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        database = db::AppDatabase::open(dbDir.filePath("zerya.sqlite"));
        await(database->ready());
        db::setLocalDatabase(database);
    }
    ~CashBookTest() override
    {
        book.reset();
        db::setLocalDatabase(nullptr);
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data) { await(cloud.documents()->doc(path).set(data, true)); }

    void make(const QString& role)
    {
        CashBook::Sources sources;
        sources.documents = store;
        sources.embedded = false;
        book = std::make_unique<CashBook>(sources);
        book->start(models::AppUser("u1", "Awa", "awa@zerya.cd", "t1", role), {"Kin"});
    }

    // Today's entries of a branch, and its opening.
    void listen(const QString& city)
    {
        const QDateTime start(zerya::now().date(), QTime(0, 0));
        book->listen(city, start, start.addDays(1).addMSecs(-1), QString());
    }

    test::CloudFixture cloud;
    QTemporaryDir dbDir;
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<CashBookStore> store = std::make_shared<CashBookStore>(cloud.documents());
    std::unique_ptr<CashBook> book;
};

double total(const models::CashBalances& soldes, const QString& devise)
{
    const models::CashBalance b = soldes.value(devise);
    return b.cash + b.other;
}

} // namespace

TEST_F(CashBookTest, AnAdministratorReadsTheBranchesThenThePeriodAndItsOpening)
{
    put("tenants/t1/cities/c1", {{"name", "Kin"}});
    put("tenants/t1/cities/c2", {{"name", "Goma"}});
    const QDateTime yesterday = zerya::now().addDays(-1).toUTC();
    put("tenants/t1/cashEntries/k0", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 1000}, {"deviseIn", "USD"},
                                      {"at", yesterday}});
    put("tenants/t1/cashEntries/k1", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 200}, {"deviseIn", "USD"},
                                      {"at", zerya::now().toUTC()}});
    make("tenant_admin");
    ASSERT_TRUE(waitUntil([&] { return book->villesLues(); }));
    EXPECT_EQ(book->villes(), (QStringList{"Goma", "Kin"}));

    QSignalSpy periods(book.get(), &CashBook::periodArrived);
    listen("Kin");
    EXPECT_TRUE(book->isLoading());
    ASSERT_TRUE(waitUntil([&] { return periods.count() > 0 && book->ouvertureLue(); }));
    EXPECT_FALSE(book->isLoading());
    EXPECT_TRUE(periods.at(0).at(1).toBool()) << "the first value is taken whole";
    EXPECT_EQ(book->entrees().size(), 1);
    EXPECT_DOUBLE_EQ(total(book->ouverture(), "USD"), 1000);
}

TEST_F(CashBookTest, ACashierGetsHisBranchesAndAFailedReadIsTold)
{
    make("agent");
    EXPECT_EQ(book->villes(), QStringList{"Kin"}) << "his own, without a read";
    EXPECT_TRUE(book->villesLues());

    book.reset();
    store->failing = true;
    make("tenant_admin");
    ASSERT_TRUE(waitUntil([&] { return !book->erreur().isEmpty(); }));
    EXPECT_FALSE(book->isLoading());
    EXPECT_FALSE(book->villesLues());
}

TEST_F(CashBookTest, AnOpeningReadLeftBehindEndsWithItsOwner)
{
    put("tenants/t1/cities/c1", {{"name", "Kin"}});
    put("tenants/t1/cashEntries/k0", {{"kind", "entree"}, {"city", "Kin"}, {"amountIn", 1000}, {"deviseIn", "USD"},
                                      {"at", zerya::now().addDays(-1).toUTC()}});
    make("tenant_admin");
    ASSERT_TRUE(waitUntil([&] { return book->villesLues(); }));
    store->release = std::make_shared<Completion>();
    const QDateTime start(zerya::now().date(), QTime(0, 0));
    bool gone = false;
    auto watch = [&]() -> QCoro::Task<void> {
        try {
            co_await book->readOpening(start, "Kin", QString(), false);
        } catch (const OwnerGone&) {
            gone = true;
        }
    };
    QCoro::Task<void> running = watch();
    ASSERT_TRUE(waitUntil([&] { return store->held == 1; }));
    book.reset();
    store->release->finish();
    EXPECT_TRUE(waitUntil([&] { return gone; }));
}

TEST_F(CashBookTest, ACorrectionIsSignedByTheUserAndARefusalIsTold)
{
    make("tenant_admin");
    models::CashEntry wrong;
    wrong.id = "k0";
    wrong.kind = models::CashKind::entree;
    wrong.city = "Kin";
    wrong.label = "Apport";
    wrong.amountIn = 40;
    wrong.deviseIn = "USD";
    wrong.byUid = "u2";
    EXPECT_EQ(await(book->addCorrection(wrong)), QString());
    const auto docs = await(cloud.documents()->collection("tenants/t1/cashEntries").get()).docs;
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().data.value("byUid").toString(), "u1");
    EXPECT_EQ(docs.first().data.value("label").toString(), "Correction : Apport");

    wrong.queued = true;
    EXPECT_EQ(await(book->addCorrection(wrong)), "Cette pièce n'est pas encore partie : retirez-la de la file.");
}
