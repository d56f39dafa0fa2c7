#include "cash/state/cash_drawer_form.h"

#include "base/guarded_await.h"
#include "cash/data/cash_paths.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>
#include <QSignalSpy>

#include <qcoro/qcorofuture.h>

#include <memory>

using namespace zerya;
using cash::CashDrawerForm;
using data::CashRepository;
using models::CashEntry;
using models::CashKind;

namespace {

// A store whose queries fail, or wait for the test to let them go.
class CashDrawerStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    bool failing = false;
    std::shared_ptr<QPromise<void>> gate;

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        if (failing)
            throw std::runtime_error("lecture refusée");
        if (const std::shared_ptr<QPromise<void>> held = gate) {
            QFuture<void> opened = held->future();
            co_await opened;
        }
        co_return co_await inner().runQuery(std::move(query), source);
    }
};

class CashDrawerFormTest : public ::testing::Test {
protected:
    CashDrawerFormTest()
        : user(cloud.signInAs(QStringLiteral("tenant_admin"))),
          store(std::make_shared<CashDrawerStore>(cloud.documents())), repo(user.tenantId, store)
    {
    }

    void seedIncome(double amount)
    {
        CashEntry e;
        e.kind = CashKind::entree;
        e.city = QStringLiteral("Kolwezi");
        e.label = QStringLiteral("Apport");
        e.amountIn = amount;
        e.deviseIn = QStringLiteral("USD");
        e.mode = models::PaymentMode::kCash;
        e.modeLabel = models::PaymentMode::labelOf(e.mode);
        QVariantMap data = e.toMap();
        data.insert(QStringLiteral("at"), QDateTime::currentDateTime().addDays(-2));
        test::await(cloud::CollectionReference(cloud.documents(), cloudpath::cashEntries(user.tenantId)).add(data));
    }

    std::unique_ptr<CashDrawerForm> form(models::CashBalances soldes = {})
    {
        return std::make_unique<CashDrawerForm>(repo, QStringLiteral("Kolwezi"), user.uid, QStringLiteral("Awa"),
                                                std::move(soldes));
    }

    int entries()
    {
        return int(test::await(cloud::CollectionReference(cloud.documents(), cloudpath::cashEntries(user.tenantId))
                                   .get())
                       .docs.size());
    }

    test::CloudFixture cloud;
    test::TestUser user;
    std::shared_ptr<CashDrawerStore> store;
    CashRepository repo;
};

} // namespace

TEST_F(CashDrawerFormTest, ReadsTheDrawerThenWritesSignedEntriesAndSeesThemInItsBalances)
{
    seedIncome(100);
    const cash::CashFormData read =
        test::await(cash::readCashForm(repo, QStringLiteral("Kolwezi"), cash::CashFormKind::income));
    auto drawer = form(read.soldes);
    EXPECT_DOUBLE_EQ(drawer->available(QStringLiteral("USD"), models::PaymentMode::kCash), 100);

    data::ExpenseInput expense;
    expense.amount = 40;
    expense.devise = QStringLiteral("USD");
    expense.category = QStringLiteral("Transport");
    EXPECT_TRUE(test::await(drawer->addExpense(expense, false)));
    EXPECT_EQ(entries(), 2);
    ASSERT_TRUE(test::await(drawer->refreshBalances()));
    EXPECT_DOUBLE_EQ(drawer->available(QStringLiteral("USD"), models::PaymentMode::kCash), 60);

    const auto docs =
        test::await(cloud::CollectionReference(cloud.documents(), cloudpath::cashEntries(user.tenantId)).get()).docs;
    int signedByAwa = 0;
    for (const auto& doc : docs)
        if (doc.data.value(QStringLiteral("city")).toString() == QStringLiteral("Kolwezi")
            && doc.data.value(QStringLiteral("byUid")).toString() == user.uid)
            ++signedByAwa;
    EXPECT_EQ(signedByAwa, 1) << "the expense carries its drawer and its author";
}

TEST_F(CashDrawerFormTest, AFailedReadIsToldAndKeepsTheBalances)
{
    seedIncome(100);
    models::CashBalances kept;
    kept.insert(QStringLiteral("USD"), models::CashBalance{7, 0});
    auto drawer = form(kept);
    QSignalSpy failed(drawer.get(), &CashDrawerForm::failed);
    store->failing = true;
    EXPECT_FALSE(test::await(drawer->refreshBalances()));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("lecture refusée")));
    EXPECT_DOUBLE_EQ(drawer->available(QStringLiteral("USD"), models::PaymentMode::kCash), 7);
    EXPECT_THROW(test::await(cash::readCashForm(repo, QStringLiteral("Kolwezi"), cash::CashFormKind::exchange)),
                 std::exception);
}

TEST_F(CashDrawerFormTest, DestroyedWhileTheBalancesAreReadItTellsNothing)
{
    auto drawer = form();
    store->gate = std::make_shared<QPromise<void>>();
    store->gate->start();
    const std::shared_ptr<QPromise<void>> gate = store->gate;
    bool gone = false;
    auto watch = [&]() -> QCoro::Task<void> {
        try {
            co_await drawer->refreshBalances();
        } catch (const OwnerGone&) {
            gone = true;
        }
    };
    QCoro::Task<void> running = watch();
    drawer.reset();
    store->gate.reset();
    gate->finish();
    EXPECT_TRUE(test::waitUntil([&] { return gone; }));
}
