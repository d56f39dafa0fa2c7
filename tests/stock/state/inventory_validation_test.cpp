// The validation of an inventory without its screen: batches until the
// server says it is finished, the cap of one press, a failure midway taken
// up with the same choice, a validation begun elsewhere, and the owner gone
// while a batch is out.

#include "stock/state/inventory_validation.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

using namespace zerya;
using state::InventoryValidation;

namespace {

// The server's batches: each call takes the next reply (the last one again
// once they run out); a held call waits until the test lets it go.
struct InventoryBatches {
    struct Reply {
        int applique = 0;
        bool done = false;
        bool fails = false;
    };
    QList<Reply> replies;
    QList<bool> zeroFlags; // what each call was given
    std::shared_ptr<Completion> hold;

    InventoryValidation::ValiderPaquet service()
    {
        return [this](QString inventoryId, bool zero) -> QCoro::Task<models::PaquetValidation> {
            EXPECT_EQ(inventoryId, "inv1");
            zeroFlags.append(zero);
            const Reply r = replies.size() > 1 ? replies.takeFirst() : replies.first();
            if (hold) {
                const std::shared_ptr<Completion> wait = hold;
                co_await Completion::wait(wait);
            }
            if (r.fails)
                throw UserFacingError(QStringLiteral("Inventaire verrouillé."));
            co_return models::PaquetValidation{r.applique, r.done, 0};
        };
    }
};

InventoryValidation::Issue inventoryRun(InventoryValidation& validation, bool zero)
{
    return test::await(validation.valider(zero));
}

} // namespace

TEST(InventoryValidation, BatchesUntilTheServerSaysItIsFinished)
{
    struct Case {
        const char* name;
        QList<InventoryBatches::Reply> replies;
        InventoryValidation::Fin fin;
        int calls;
        int total;
        bool unfinished;
    };
    const QList<Case> cases{
        {"finished on the third batch", {{20, false}, {20, false}, {5, true}}, InventoryValidation::Fin::validee, 3,
         45, false},
        {"never finished: the press stops at the cap", {{1, false}}, InventoryValidation::Fin::inachevee,
         InventoryValidation::kMaxBatches, InventoryValidation::kMaxBatches, true},
        {"the first batch fails: nothing begun", {{0, false, true}}, InventoryValidation::Fin::echec, 1, 0, false},
        {"a batch fails midway", {{10, false}, {0, false, true}}, InventoryValidation::Fin::echec, 2, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryBatches batches;
        batches.replies = c.replies;
        InventoryValidation validation(QStringLiteral("inv1"), batches.service());
        QList<int> progress;
        QObject::connect(&validation, &InventoryValidation::progressed, [&](int total) { progress.append(total); });
        const InventoryValidation::Issue issue = inventoryRun(validation, true);
        EXPECT_EQ(issue.fin, c.fin);
        EXPECT_EQ(issue.total, c.total);
        EXPECT_EQ(bool(issue.echec), c.fin == InventoryValidation::Fin::echec);
        EXPECT_EQ(batches.zeroFlags.size(), c.calls);
        EXPECT_EQ(batches.zeroFlags, QList<bool>(c.calls, true));
        EXPECT_EQ(progress.size(), c.calls - (c.fin == InventoryValidation::Fin::echec ? 1 : 0));
        EXPECT_FALSE(validation.running());
        EXPECT_EQ(validation.reprise().has_value(), c.unfinished);
        if (c.unfinished) {
            EXPECT_EQ(*validation.reprise(), (InventoryValidation::Reprise{true, c.total}));
        }
    }
}

// Stopped by the cap or by a failure, the next press goes on with the choice
// made when the validation began, whatever it is given, and counts the lines
// booked before.
TEST(InventoryValidation, AValidationStoppedMidwayGoesOnWithItsChoice)
{
    for (const bool failure : {false, true}) {
        SCOPED_TRACE(failure ? "after a failure" : "after the cap");
        InventoryBatches batches;
        if (failure)
            batches.replies = {{7, false}, {0, false, true}};
        else
            batches.replies = {{1, false}};
        InventoryValidation validation(QStringLiteral("inv1"), batches.service());
        const InventoryValidation::Issue first = inventoryRun(validation, false);
        ASSERT_NE(first.fin, InventoryValidation::Fin::validee);
        ASSERT_TRUE(validation.reprise());

        const int before = int(batches.zeroFlags.size());
        batches.replies = {{3, true}};
        const InventoryValidation::Issue second = inventoryRun(validation, true);
        EXPECT_EQ(second.fin, InventoryValidation::Fin::validee);
        EXPECT_EQ(second.total, first.total + 3);
        EXPECT_EQ(batches.zeroFlags.mid(before), QList<bool>{false});
        EXPECT_FALSE(validation.reprise());
    }
}

TEST(InventoryValidation, AValidationBegunElsewhereIsTakenUpFromTheInventory)
{
    InventoryBatches batches;
    batches.replies = {{4, true}};
    InventoryValidation validation(QStringLiteral("inv1"), batches.service());

    models::Inventaire inventory;
    inventory.id = QStringLiteral("inv1");
    validation.suivre(inventory);
    EXPECT_FALSE(validation.reprise()) << "not begun";

    inventory.curseur = QStringLiteral("p40");
    inventory.nonComptees = QStringLiteral("zero");
    inventory.appliquees = 40;
    validation.suivre(inventory);
    ASSERT_TRUE(validation.reprise());
    EXPECT_EQ(*validation.reprise(), (InventoryValidation::Reprise{true, 40}));

    const InventoryValidation::Issue issue = inventoryRun(validation, false);
    EXPECT_EQ(issue.fin, InventoryValidation::Fin::validee);
    EXPECT_EQ(issue.total, 44);
    EXPECT_EQ(batches.zeroFlags, QList<bool>{true});

    // What the server writes while this device runs it is not read as a
    // validation of someone else's.
    batches.replies = {{1, false}, {1, true}};
    inventory.curseur.clear();
    inventory.appliquees = 0;
    batches.hold = std::make_shared<Completion>();
    QCoro::Task<InventoryValidation::Issue> running = validation.valider(false);
    ASSERT_TRUE(validation.running());
    inventory.curseur = QStringLiteral("p1");
    inventory.appliquees = 1;
    validation.suivre(inventory);
    EXPECT_FALSE(validation.reprise());
    batches.hold->finish();
    batches.hold.reset();
    const InventoryValidation::Issue again = test::await(std::move(running));
    EXPECT_EQ(again.fin, InventoryValidation::Fin::validee);
}

TEST(InventoryValidation, APressWhileItRunsDoesNothing)
{
    InventoryBatches batches;
    batches.replies = {{1, true}};
    batches.hold = std::make_shared<Completion>();
    InventoryValidation validation(QStringLiteral("inv1"), batches.service());
    QCoro::Task<InventoryValidation::Issue> first = validation.valider(false);
    const InventoryValidation::Issue second = inventoryRun(validation, false);
    EXPECT_EQ(second.fin, InventoryValidation::Fin::echec);
    EXPECT_FALSE(second.echec);
    EXPECT_EQ(batches.zeroFlags.size(), 1);
    batches.hold->finish();
    EXPECT_EQ(test::await(std::move(first)).fin, InventoryValidation::Fin::validee);
}

// The screen closed, or the session ended, while a batch is out: the answer
// is dropped and no other batch is asked.
TEST(InventoryValidation, GoneWhileABatchIsOutItStops)
{
    InventoryBatches batches;
    batches.replies = {{5, false}};
    batches.hold = std::make_shared<Completion>();
    auto validation = std::make_unique<InventoryValidation>(QStringLiteral("inv1"), batches.service());
    int progressed = 0;
    QObject::connect(validation.get(), &InventoryValidation::progressed, [&](int) { ++progressed; });
    QCoro::Task<InventoryValidation::Issue> running = validation->valider(true);
    ASSERT_EQ(batches.zeroFlags.size(), 1);
    validation.reset();
    batches.hold->finish();
    EXPECT_THROW(test::await(std::move(running)), OwnerGone);
    EXPECT_EQ(batches.zeroFlags.size(), 1);
    EXPECT_EQ(progressed, 0);
}
