// The settlement of a debt without its sheet: the key that makes a second
// press of the same settlement the same request, the sentence of a recorded
// payment, a refusal kept in the error line, choices held while a call is
// out, what the mobile payment page is opened with, and the owner gone while
// a call is out.

#include "debts/state/debt_settling.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zerya;
using state::DebtSettling;

namespace {

// Two open invoices of 40 and 60 USD, 100 in all, with "a" older than "b". A payment of 50 taken
// oldest first would settle "a" and put 10 on "b".
models::Debtor debtSettlingDebtor()
{
    return models::Debtor::fromMap(
        {{"conversationId", "24381"},
         {"entreprise", "Acme"},
         {"factures", QVariantList{QVariantMap{{"id", "a"}, {"invoiceNumber", "A"}, {"createdAt", 1000},
                                               {"reste", QVariantMap{{"USD", 40}}}},
                                   QVariantMap{{"id", "b"}, {"invoiceNumber", "B"}, {"createdAt", 2000},
                                               {"reste", QVariantMap{{"USD", 60}}}}}},
         {"reste", QVariantMap{{"USD", 100}}}});
}

// The city and the tenant matter to the mobile payment: together they are what the branch is
// looked up with.
models::AppUser debtSettlingUser()
{
    models::AppUser user;
    user.uid = "u1";
    user.tenantId = "t1";
    user.cityId = "c1";
    user.role = "agent";
    user.canManageDebts = true;
    return user;
}

// The cloud calls, recorded; each may be held until the test lets it go.
struct DebtSettlingCalls {
    struct Settle {
        QString devise;
        int mode = 0;
        QString ordre;
        double montant = 0;
        QString cle;
    };
    QList<Settle> settles;
    QStringList settingsAsked;
    QStringList idSucAsked;
    // Left null, a call answers at once. A test that sets one of these has to finish it before it
    // can await the result.
    std::shared_ptr<Completion> holdSettle;
    std::shared_ptr<Completion> holdSettings;
    bool refuse = false;
    QString crmIdm;

    // The lambdas write into this object, so it must outlive the settling that holds them. In each
    // test it is declared first and so destroyed last.
    DebtSettling::Services services()
    {
        DebtSettling::Services s;
        s.encaisser = [this](QString conversationId, QString devise, models::PaymentMode mode, QString ordre,
                             double montant, QString cle) -> QCoro::Task<data::DebtSettlement> {
            EXPECT_EQ(conversationId, "24381");
            settles.append({devise, mode.code, ordre, montant, cle});
            // Read before the wait: the settling may be destroyed meanwhile, and this lambda with
            // it, after which nothing may be read through its captured pointer.
            const bool refused = refuse;
            if (holdSettle) {
                // The local copy keeps the Completion alive for as long as this coroutine waits on
                // it.
                const std::shared_ptr<Completion> wait = holdSettle;
                co_await Completion::wait(wait);
            }
            // Thrown after the wait, so a refusal can also arrive once the owner is gone.
            if (refused)
                throw UserFacingError(QStringLiteral("Facture déjà soldée."));
            // A fixed answer, whatever the amount: 40 on "a" and 10 on "b", with one invoice
            // settled. It fits the 50 USD that the tests pay.
            co_return data::DebtSettlement{{{"a", 40.0}, {"b", 10.0}}, 1};
        };
        s.lireReglages = [this](QString tenantId) -> QCoro::Task<models::InvoiceSettings> {
            settingsAsked.append(tenantId);
            models::InvoiceSettings settings;
            // Taken before the wait for the same reason as the refusal flag above: afterwards only
            // locals are used.
            settings.crmIdm = crmIdm;
            const std::shared_ptr<Completion> wait = holdSettings;
            if (wait)
                co_await Completion::wait(wait);
            co_return settings;
        };
        s.idSuc = [this](QString cityId, QString tenantId) -> QCoro::Task<QString> {
            idSucAsked.append(cityId + "/" + tenantId);
            co_return QStringLiteral("suc1");
        };
        return s;
    }
};

// Without a user the settling gets an empty optional, the case in which no mobile payment can be
// prepared.
std::unique_ptr<DebtSettling> debtSettling(DebtSettlingCalls& calls, bool withUser = true)
{
    return std::make_unique<DebtSettling>(debtSettlingDebtor(),
                                          withUser ? std::optional(debtSettlingUser()) : std::nullopt,
                                          data::CallableClient(), calls.services());
}

} // namespace

TEST(DebtSettling, ARecordedPaymentSaysWhatItSettledAndStaysBusy)
{
    DebtSettlingCalls calls;
    auto settling = debtSettling(calls);
    EXPECT_EQ(settling->devise(), "USD");
    EXPECT_EQ(settling->mode().code, 1);
    EXPECT_EQ(settling->ordre(), "anciennes");
    // A small rounding excess over the 100 USD due is let through: 100.005 passes, 100.02 does
    // not. Zero is no payment.
    EXPECT_TRUE(settling->mayRecord(100.005));
    EXPECT_FALSE(settling->mayRecord(100.02)) << "more than is due";
    EXPECT_FALSE(settling->mayRecord(0));

    const QString said = test::await(settling->encaisser(50));
    // The 2 is the number of invoices in the answer and the 1 its count of settled ones; both come
    // from the call, not from the debtor.
    EXPECT_EQ(said, "50 USD encaissés sur 2 facture(s) — 1 soldée(s) ✅.");
    ASSERT_EQ(calls.settles.size(), 1);
    EXPECT_EQ(calls.settles[0].montant, 50);
    EXPECT_EQ(calls.settles[0].mode, 1);
    EXPECT_EQ(calls.settles[0].ordre, "anciennes");
    // Success keeps the settling busy, unlike a refusal, so a finished payment cannot be recorded
    // a second time from the same sheet.
    EXPECT_TRUE(settling->busy()) << "the settlement is over";
    EXPECT_FALSE(settling->choisirOrdre("recentes"));
}

// A settlement pressed again after a failure is the same request; another
// amount, currency, mode or order is another one.
TEST(DebtSettling, ARefusalIsKeptAndTheSameSettlementKeepsItsKey)
{
    DebtSettlingCalls calls;
    calls.refuse = true;
    auto settling = debtSettling(calls);
    EXPECT_THROW(test::await(settling->encaisser(50)), UserFacingError);
    EXPECT_EQ(settling->error(), "Facture déjà soldée.");
    // Released again after the refusal, without which the second attempt could not be made.
    EXPECT_FALSE(settling->busy());
    EXPECT_THROW(test::await(settling->encaisser(50)), UserFacingError);
    ASSERT_EQ(calls.settles.size(), 2);
    // The same key on both attempts lets the receiver recognise the second as a repeat, even if
    // the first was recorded and only its answer was lost.
    EXPECT_EQ(calls.settles[0].cle, calls.settles[1].cle);

    struct Change {
        const char* name;
        // Runs between the two attempts. It may change a choice on the settling, and returns the
        // amount for the second one.
        std::function<double(DebtSettling&)> apply; // gives the amount
    };
    const QList<Change> changes{
        {"another amount", [](DebtSettling&) { return 49.99; }},
        {"another mode", [](DebtSettling& s) { s.choisirMode(models::PaymentMode::byCode(2)); return 50.0; }},
        {"another order", [](DebtSettling& s) { s.choisirOrdre("recentes"); return 50.0; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // New calls and a new settling for each change, so a different key can only come from the
        // one thing changed.
        DebtSettlingCalls again;
        again.refuse = true;
        auto other = debtSettling(again);
        EXPECT_THROW(test::await(other->encaisser(50)), UserFacingError);
        const double amount = change.apply(*other);
        EXPECT_THROW(test::await(other->encaisser(amount)), UserFacingError);
        ASSERT_EQ(again.settles.size(), 2);
        EXPECT_NE(again.settles[0].cle, again.settles[1].cle);
    }
}

// Mode and order are part of the request's key, so a choice changed during the call would leave
// the sheet showing another settlement than the one sent.
TEST(DebtSettling, NoChoiceChangesWhileTheCallIsOut)
{
    DebtSettlingCalls calls;
    calls.holdSettle = std::make_shared<Completion>();
    auto settling = debtSettling(calls);
    int changes = 0;
    QObject::connect(settling.get(), &DebtSettling::changed, [&] { ++changes; });
    // The task runs at once up to the held call, so busy is already true on the next line, before
    // anything is awaited.
    QCoro::Task<QString> out = settling->encaisser(50);
    EXPECT_TRUE(settling->busy());
    EXPECT_FALSE(settling->mayRecord(50));
    EXPECT_FALSE(settling->choisirDevise("CDF"));
    EXPECT_FALSE(settling->choisirMode(models::PaymentMode::byCode(2)));
    EXPECT_FALSE(settling->choisirOrdre("recentes"));
    EXPECT_EQ(settling->devise(), "USD");
    EXPECT_EQ(settling->mode().code, 1);
    EXPECT_EQ(settling->ordre(), "anciennes");
    // The single signal comes from the payment starting. A refused choice must not announce a
    // change.
    EXPECT_EQ(changes, 1);
    // Released before the await, which would otherwise never end.
    calls.holdSettle->finish();
    EXPECT_FALSE(test::await(std::move(out)).isEmpty());
}

TEST(DebtSettling, TheMobilePageGetsTheMerchantTheBranchAndTheOperator)
{
    struct Case {
        const char* name;
        QString crmIdm;
        int mode;
        QString idm;
    };
    // The merchant id is trimmed, so " idm-9 " gives "idm-9"; an empty one falls back on the
    // tenant id "t1".
    const QList<Case> cases{
        {"the workspace's own merchant id", " idm-9 ", 3, "idm-9"},
        {"none: the workspace id", "", 3, "t1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebtSettlingCalls calls;
        calls.crmIdm = c.crmIdm;
        auto settling = debtSettling(calls);
        const models::PaymentMode mode = models::PaymentMode::byCode(c.mode);
        settling->choisirMode(mode);
        const std::optional<DebtSettling::Mobile> mobile = test::await(settling->preparerMobile());
        ASSERT_TRUE(mobile);
        EXPECT_EQ(mobile->idm, c.idm);
        EXPECT_EQ(mobile->idSuc, "suc1");
        // The operator is the mode's dosraLabel when it has one that is not empty, and its plain
        // label otherwise. The expected value is worked out from the same mode, so it follows the
        // table of modes.
        EXPECT_EQ(mobile->operateur, mode.dosraLabel && !mode.dosraLabel->isEmpty() ? *mode.dosraLabel : mode.label);
        EXPECT_EQ(calls.idSucAsked, QStringList{"c1/t1"});
        // Preparing the page records no payment, so the settling must be free again for the
        // settlement that may follow.
        EXPECT_FALSE(settling->busy());
        EXPECT_TRUE(settling->error().isEmpty());
    }

    DebtSettlingCalls nobody;
    auto withoutUser = debtSettling(nobody, false);
    // Ends with no value instead of an error, and before the settings are read, since there is no
    // tenant to read them for.
    EXPECT_FALSE(test::await(withoutUser->preparerMobile()));
    EXPECT_TRUE(nobody.settingsAsked.isEmpty());
}

TEST(DebtSettling, AMobilePaymentThatCameBackUnpaidSaysNoInvoiceWasTouched)
{
    DebtSettlingCalls calls;
    auto settling = debtSettling(calls);
    // Only sets the error line. No settlement goes out, which is what makes the sentence true.
    settling->mobileNonAbouti();
    EXPECT_EQ(settling->error(), "Paiement non abouti : aucune facture n'a été touchée.");
    EXPECT_TRUE(calls.settles.isEmpty());
}

// The sheet closed, or the session ended, while a call is out: nothing more
// is asked, and the answer reaches nothing that is gone.
TEST(DebtSettling, GoneWhileACallIsOutItAsksNothingMore)
{
    {
        SCOPED_TRACE("the settings being read for the mobile page");
        DebtSettlingCalls calls;
        calls.holdSettings = std::make_shared<Completion>();
        auto settling = debtSettling(calls);
        QCoro::Task<std::optional<DebtSettling::Mobile>> out = settling->preparerMobile();
        // Confirms that the preparation is suspended inside the settings read before its owner is
        // destroyed.
        ASSERT_EQ(calls.settingsAsked.size(), 1);
        settling.reset();
        calls.holdSettings->finish();
        // The task ends with OwnerGone rather than a value, and stops ahead of the branch lookup,
        // its next step.
        EXPECT_THROW(test::await(std::move(out)), OwnerGone);
        EXPECT_TRUE(calls.idSucAsked.isEmpty());
    }
    {
        SCOPED_TRACE("the settlement itself, which the payment page still hears of");
        DebtSettlingCalls calls;
        calls.holdSettle = std::make_shared<Completion>();
        auto settling = debtSettling(calls);
        QCoro::Task<QString> out = settling->encaisser(50);
        settling.reset();
        calls.holdSettle->finish();
        // Here the owner's end does not cancel the result: the payment has already been sent, so
        // its outcome is still told. The sentence has to be built without touching the destroyed
        // settling.
        EXPECT_EQ(test::await(std::move(out)), "50 USD encaissés sur 2 facture(s) — 1 soldée(s) ✅.");
    }
    {
        SCOPED_TRACE("a refused settlement, which the payment page still hears of");
        DebtSettlingCalls calls;
        calls.holdSettle = std::make_shared<Completion>();
        calls.refuse = true;
        auto settling = debtSettling(calls);
        QCoro::Task<QString> out = settling->encaisser(50);
        settling.reset();
        calls.holdSettle->finish();
        // The refusal itself comes through, not OwnerGone, so the one waiting learns that the
        // payment failed. There is no error line left to write it to.
        EXPECT_THROW(test::await(std::move(out)), UserFacingError);
    }
}
