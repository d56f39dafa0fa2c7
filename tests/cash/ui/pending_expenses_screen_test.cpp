/*
 * Drives the pending expenses screen against a cloud fixture and a fake functions server, from the
 * role check through balances and search to approval and refusal. Requests and incomes are written
 * straight to the fixture's store, while the screen reads through a counting wrapper, so seeding
 * never disturbs the read count. Reviews leave the screen as calls to the fake server, whose
 * handler records the payload and picks the reply. Much of the work is asynchronous, so the tests
 * poll for a card, dialog or message before checking it.
 */
#include "cash/ui/pending_expenses_screen.h"

#include "cash/data/cash_paths.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <mutex>

using namespace zerya;
using data::PendingExpense;
using ui::SnackBar;
using test::FakeFunctionsServer;
using ui::PendingExpensesScreen;

namespace {

// Counts the reads of the cash book.
class CashReadCounter final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    int cashReads = 0;

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        // The path is tested before the query is moved into the forwarded call. The count rises
        // when the query is issued, whether or not it later succeeds.
        if (query.collectionPath.endsWith(QLatin1String("/cashEntries")))
            ++cashReads;
        return ForwardingStore::runQuery(std::move(query), source);
    }
};

TEST(PendingExpensesRules, AvailableAndInsufficient)
{
    models::CashBalances soldes;
    // The first figure is what mode 1 draws on and the second what mode 4 draws on, hence 100 and
    // 40 below. A currency absent from the map counts as 0.
    soldes[QStringLiteral("USD")] = models::CashBalance{100, 40};
    PendingExpense cash;
    cash.devise = QStringLiteral("USD");
    cash.mode = 1;
    PendingExpense mobile = cash;
    mobile.mode = 4;
    PendingExpense cdf = cash;
    cdf.devise = QStringLiteral("CDF");
    EXPECT_DOUBLE_EQ(PendingExpensesScreen::disponible(soldes, cash), 100);
    EXPECT_DOUBLE_EQ(PendingExpensesScreen::disponible(soldes, mobile), 40);
    EXPECT_DOUBLE_EQ(PendingExpensesScreen::disponible(soldes, cdf), 0);
    // A gap of 0.005 is tolerated as rounding, while a gap of 0.01, one cent, is already a
    // shortfall.
    EXPECT_FALSE(PendingExpensesScreen::insuffisant(100.005, 100));
    EXPECT_TRUE(PendingExpensesScreen::insuffisant(100.01, 100));
}

class PendingExpensesScreenTest : public ::testing::Test {
protected:
    PendingExpensesScreenTest()
        : admin(cloud.signInAs(QStringLiteral("tenant_admin")))
        , store(std::make_shared<CashReadCounter>(cloud.documents()))
    {
    }

    ~PendingExpensesScreenTest() override
    {
        // A test stopped by a failed assertion can leave its dialog open. Such dialogs are
        // rejected first, then the screen is destroyed, and the remaining events run while the
        // store and server members still exist.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        screen.reset();
        test::drainEvents();
    }

    models::AppUser user(const QString& role) const
    {
        // Only the role varies; uid and tenant stay those of the signed-in administrator. The
        // cloud session therefore remains an administrator's, and a refusal for "agent" comes from
        // the role handed to the screen.
        return models::AppUser(admin.uid, QStringLiteral("Patron"), admin.email, admin.tenantId, role);
    }

    void open(std::optional<models::AppUser> who)
    {
        PendingExpensesScreen::Deps deps;
        deps.user = std::move(who);
        deps.documents = store;
        deps.client = data::CallableClient(server.url(), cloud.auth());
        // The new screen is built before the assignment destroys the previous one. Nothing here
        // waits for loading, so callers poll for what they need.
        screen = std::make_unique<PendingExpensesScreen>(std::move(deps));
        screen->resize(700, 900);
        screen->show();
    }

    void seedIncome(const QString& city, double amount)
    {
        models::CashEntry e;
        e.kind = models::CashKind::entree;
        e.city = city;
        e.amountIn = amount;
        e.deviseIn = QStringLiteral("USD");
        QVariantMap data = e.toMap();
        // Replaces any "at" value from toMap with yesterday's time, so the income predates the
        // requests, which are stamped with the current time.
        data.insert(QStringLiteral("at"), QDateTime::currentDateTime().addDays(-1));
        test::await(cloud::CollectionReference(cloud.documents(), cloudpath::cashEntries(admin.tenantId)).add(data));
    }

    void seedRequest(const QString& id, const QString& city, double amount, const QString& beneficiary)
    {
        const QVariantMap data{{QStringLiteral("status"), QStringLiteral("pending")},
                               {QStringLiteral("city"), city},
                               {QStringLiteral("amount"), amount},
                               {QStringLiteral("devise"), QStringLiteral("USD")},
                               {QStringLiteral("category"), QStringLiteral("Transport")},
                               {QStringLiteral("beneficiary"), beneficiary},
                               {QStringLiteral("mode"), 1},
                               {QStringLiteral("modeLabel"), QStringLiteral("Cash")},
                               {QStringLiteral("byUid"), QStringLiteral("u-agent")},
                               {QStringLiteral("byName"), QStringLiteral("Awa")},
                               {QStringLiteral("at"), QDateTime::currentDateTime()}};
        // The caller picks the document id, which is later used to find the card and to check the
        // id sent to the server.
        test::await(cloud::DocumentReference(cloud.documents(), cloudpath::pendingExpenses(admin.tenantId) + u'/' + id)
                        .set(data));
    }

    QWidget* card(const QString& id) const
    {
        for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("pendingCard")))
            if (c->property("pendingId").toString() == id)
                return c;
        return nullptr;
    }

    QString balanceOf(const QString& id) const
    {
        QWidget* c = card(id);
        // Gives an empty string while the card does not exist yet, so this can be polled from the
        // first moment after open.
        return c ? c->findChild<QLabel*>(QStringLiteral("pendingBalance"))->text() : QString();
    }

    QDialog* dialog() const
    {
        QDialog* found = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("pendingDialog") && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }

    QString snack() const
    {
        SnackBar* bar = SnackBar::current(screen.get());
        // An empty string means no bar is showing. Tests wait for a non-empty text, so an earlier
        // bar has to be dismissed before the next action.
        return bar ? bar->message() : QString();
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::TestUser admin;
    std::shared_ptr<CashReadCounter> store;
    std::unique_ptr<PendingExpensesScreen> screen;
};

TEST_F(PendingExpensesScreenTest, OnlyAnAdministratorSeesTheRequests)
{
    seedRequest(QStringLiteral("r1"), QStringLiteral("Kolwezi"), 10, QStringLiteral("Jean"));
    open(std::nullopt);
    // Read with no wait after open: the message must be in place at once, not after a load.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("pendingMessage"))->text(), QStringLiteral("Aucune entreprise."));

    open(user(QStringLiteral("agent")));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("pendingMessage"))->text(),
              QStringLiteral("Réservé aux administrateurs de l'entreprise."));
    // Lets a load started by mistake run before the checks that nothing was loaded, shown or read.
    test::drainEvents();
    EXPECT_FALSE(screen->loaded());
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("pendingCard")), nullptr);
    EXPECT_EQ(store->cashReads, 0);

    open(user(QStringLiteral("tenant_admin")));
    // Finding the card now proves that the request was there all along and that the role alone
    // kept it hidden.
    ASSERT_TRUE(test::waitUntil([&] { return card(QStringLiteral("r1")) != nullptr; }));
}

TEST_F(PendingExpensesScreenTest, CardsReadTheirBranchOnceAndMarkShortfalls)
{
    seedIncome(QStringLiteral("Kolwezi"), 100);
    // Both requests sit just above the 100 USD in the branch: 100.005 stays within the tolerance
    // and 100.01 does not.
    seedRequest(QStringLiteral("small"), QStringLiteral("Kolwezi"), 100.005, QStringLiteral("Jean"));
    seedRequest(QStringLiteral("big"), QStringLiteral("Kolwezi"), 100.01, QStringLiteral("Marie"));
    open(user(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(test::waitUntil([&] { return balanceOf(QStringLiteral("big")).startsWith(QLatin1String("Disponible")); }));
    test::drainEvents();
    // Two cards for the same branch share one read of the cash book. Pending events were run just
    // before, so that a second read would have shown up in the count.
    EXPECT_EQ(store->cashReads, 1);
    EXPECT_EQ(balanceOf(QStringLiteral("small")), QStringLiteral("Disponible en cash à Kolwezi : 100 USD"));
    EXPECT_FALSE(card(QStringLiteral("small"))->property("insuffisant").toBool());
    EXPECT_EQ(balanceOf(QStringLiteral("big")), QStringLiteral("Disponible en cash à Kolwezi : 100 USD — insuffisant"));
    EXPECT_TRUE(card(QStringLiteral("big"))->property("insuffisant").toBool());

    // Plain lower-case containment over the indexed fields.
    auto* search = screen->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    // The spaces and capitals must be ignored for this to match "Marie", the beneficiary of "big".
    search->setText(QStringLiteral("  MARIE "));
    Q_EMIT search->textEdited(search->text());
    ASSERT_TRUE(test::waitUntil([&] { return screen->shown().size() == 1; }));
    EXPECT_EQ(screen->shown().first().id, QStringLiteral("big"));
    // Both amounts begin with 100, yet nothing matches, which shows that amounts are not among the
    // searched fields.
    search->setText(QStringLiteral("100"));
    Q_EMIT search->textEdited(search->text());
    ASSERT_TRUE(test::waitUntil([&] { return screen->shown().isEmpty(); }));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("pendingEmpty"))->text(),
              QStringLiteral("Aucune dépense ne correspond."));
}

TEST_F(PendingExpensesScreenTest, ApprovingAndRefusingGoThroughTheCloud)
{
    seedIncome(QStringLiteral("Kolwezi"), 100);
    seedRequest(QStringLiteral("r1"), QStringLiteral("Kolwezi"), 20, QStringLiteral("Jean"));
    seedRequest(QStringLiteral("r2"), QStringLiteral("Kolwezi"), 30, QStringLiteral("Marie"));
    // The lock covers lastCall, which the handler writes and the test body reads. The flag is
    // atomic because the test flips it while the handler may read it.
    std::mutex lock;
    QVariantMap lastCall;
    std::atomic<bool> refuseCall{false};
    server.on(QStringLiteral("reviewPendingExpense"), [&](const FakeFunctionsServer::Request& request) {
        std::lock_guard guard(lock);
        // Recorded before the reply is chosen, so refused calls are captured too. The handler
        // leaves the stored requests untouched, so "r2" stays pending and can be reviewed twice
        // below.
        lastCall = request.data.toMap();
        if (refuseCall)
            return FakeFunctionsServer::Reply::error(QStringLiteral("FAILED_PRECONDITION"),
                                                     QStringLiteral("Demande déjà traitée."), 400);
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    open(user(QStringLiteral("tenant_admin")));
    ASSERT_TRUE(test::waitUntil([&] { return balanceOf(QStringLiteral("r2")).startsWith(QLatin1String("Disponible")); }));
    // Taken once the balances are displayed, so that a later increase can be put down to the
    // review and not to the first load.
    const int readsBefore = store->cashReads;

    // "Retour" does nothing.
    card(QStringLiteral("r1"))->findChild<QPushButton*>(QStringLiteral("pendingApprove"))->click();
    QDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    // The name in the text is the requester, Awa, and not the beneficiary, Jean.
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("pendingDialogText"))->text(),
              QStringLiteral("20 USD sortiront de la caisse de Kolwezi, au nom de Awa. Le solde baissera immédiatement."));
    d->findChild<QPushButton*>(QStringLiteral("pendingDialogBack"))->click();
    // Gives a call sent by mistake the chance to leave before the count is checked.
    test::drainEvents();
    EXPECT_EQ(server.callCount(QStringLiteral("reviewPendingExpense")), 0);

    card(QStringLiteral("r1"))->findChild<QPushButton*>(QStringLiteral("pendingApprove"))->click();
    d = dialog();
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton*>(QStringLiteral("pendingDialogConfirm"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Dépense validée ✅ — la caisse de Kolwezi est débitée."));
    EXPECT_EQ(SnackBar::current(screen.get())->kind(), ui::SnackKind::Success);
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(lastCall.value(QStringLiteral("pendingId")).toString(), QStringLiteral("r1"));
        EXPECT_TRUE(lastCall.value(QStringLiteral("approve")).toBool());
        // A missing key also reads as an empty string, so this holds whether the reason is left
        // out or sent empty.
        EXPECT_EQ(lastCall.value(QStringLiteral("reason")).toString(), QString());
    }
    // The branch is read again after a review.
    ASSERT_TRUE(test::waitUntil([&] { return store->cashReads > readsBefore; }));

    // The wait after the refusal ends on any non-empty message, so the approval's bar must go
    // first or it would be taken for the new result.
    SnackBar::current(screen.get())->dismiss();
    card(QStringLiteral("r2"))->findChild<QPushButton*>(QStringLiteral("pendingRefuse"))->click();
    d = dialog();
    ASSERT_NE(d, nullptr);
    // The surrounding spaces check that the reason is trimmed before it is sent.
    d->findChild<QPlainTextEdit*>(QStringLiteral("pendingReason"))->setPlainText(QStringLiteral("  pièce manquante "));
    d->findChild<QPushButton*>(QStringLiteral("pendingDialogConfirm"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Dépense refusée."));
    // A refusal that went through has its own kind of bar, distinct from the Success of an
    // approval and the Failure of a rejected call.
    EXPECT_EQ(SnackBar::current(screen.get())->kind(), ui::SnackKind::Partial);
    {
        std::lock_guard guard(lock);
        EXPECT_EQ(lastCall.value(QStringLiteral("pendingId")).toString(), QStringLiteral("r2"));
        EXPECT_FALSE(lastCall.value(QStringLiteral("approve")).toBool());
        EXPECT_EQ(lastCall.value(QStringLiteral("reason")).toString(), QStringLiteral("pièce manquante"));
    }

    // A refused call shows the server's words in red.
    SnackBar::current(screen.get())->dismiss();
    // Set before the click so that the coming call gets the error reply, whose message must reach
    // the user word for word.
    refuseCall = true;
    card(QStringLiteral("r2"))->findChild<QPushButton*>(QStringLiteral("pendingApprove"))->click();
    d = dialog();
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton*>(QStringLiteral("pendingDialogConfirm"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Demande déjà traitée."));
    EXPECT_EQ(SnackBar::current(screen.get())->kind(), ui::SnackKind::Failure);
}

} // namespace
