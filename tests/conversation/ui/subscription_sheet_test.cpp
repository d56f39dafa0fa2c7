/*
 * Checks the subscription sheet against a fake functions server and a fixed clock: prefilled
 * fields, recap, local checks, the request sent and the way success or refusal is shown. A test
 * opens the sheet for a client and an operator role, edits fields by object name and saves; the
 * server's reply must be set up before that. A successful save ends the task kept in opened, so
 * the request and the snack bar are read after awaiting it. A refusal leaves the sheet open, and
 * the test waits for busy() to turn false instead.
 */
#include "conversation/ui/subscription_sheet.h"

#include "base/clock.h"
#include "common/models/app_user.h"
#include "tests/conversation/operator_world.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::SubscriptionSheet;

namespace {

class SubscriptionSheetTest : public ::testing::Test, protected test::OperatorWorld {
protected:
    SubscriptionSheetTest() : clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0), Qt::UTC)), scoped(clock) {}

    // A client whose subscription ends after the fixed clock's day, so an extension is counted
    // from that end date. Without montant the sheet proposes 12.
    static models::ClientDetails abonne(std::optional<double> montant = std::nullopt)
    {
        models::ClientDetails client;
        client.idmClient = QStringLiteral("M-2041");
        client.finAbonnement = QStringLiteral("2027-01-31");
        client.montantAbonnement = montant;
        return client;
    }
    void open(const models::ClientDetails& client, const QString& role = QStringLiteral("tenant_admin"))
    {
        // The sheet is handed the address of operateur, so it lives in the fixture and not in this
        // function: the task goes on after open() returns.
        operateur = models::AppUser(user.uid, QStringLiteral("Awa"), user.email, user.tenantId, role);
        // emplace drops the task of an earlier opening. Tests that open several times therefore
        // reject the sheet and await its task first.
        opened.emplace(SubscriptionSheet::show(&host, conversation(client), &operateur));
        sheet = openedSheet<SubscriptionSheet>();
        ASSERT_NE(sheet, nullptr);
    }
    template<class W>
    W* child(const QString& name) const
    {
        // Both the object name and the type W must match, otherwise findChild gives null.
        return sheet->findChild<W*>(name);
    }
    void setText(const QString& name, const QString& value) { child<QLineEdit>(name)->setText(value); }
    void save() { child<QPushButton>("subscriptionEnregistrer")->click(); }
    void chooseMode(const QString& label)
    {
        auto* box = child<QComboBox>("subscriptionMode");
        const int index = box->findText(label);
        // findText gives -1 for a label the box does not have. The assertion leaves this helper
        // only, not the test that called it.
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
    }
    void answer(QVariantMap reply)
    {
        // The reply is captured by value because the handler is called long after answer() has
        // returned.
        server.on("activateSubscription", [reply](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::ok(reply);
        });
    }

    // Declared before scoped, which is built from it: members are initialised in this order and
    // destroyed in reverse, so the clock outlives its scope.
    VirtualClock clock;
    ScopedClock scoped;
    models::AppUser operateur;
    std::optional<QCoro::Task<void>> opened;
    SubscriptionSheet* sheet = nullptr;
};

} // namespace

TEST_F(SubscriptionSheetTest, OpensWithTheClientsMonthlyAmount)
{
    // A whole amount is shown without decimals (15.0 gives "15"), any other with a comma and two
    // decimals (12.5 gives "12,50").
    const QList<QPair<std::optional<double>, QString>> cases{{std::nullopt, "12"}, {15.0, "15"}, {12.5, "12,50"}};
    for (const auto& [montant, expected] : cases) {
        open(abonne(montant));
        EXPECT_EQ(child<QLineEdit>("subscriptionMontant")->text(), expected);
        EXPECT_EQ(child<QLineEdit>("subscriptionMois")->text(), "1");
        EXPECT_EQ(child<QComboBox>("subscriptionMode")->currentText(), "Cash");
        // Ends this round's task so that it can be awaited before the next open() replaces it.
        ui::ZeryaSheet::of(sheet)->reject();
        await(std::move(*opened));
    }
}

TEST_F(SubscriptionSheetTest, RecapFollowsTheFieldsAndTheBookingSwitch)
{
    open(abonne(12.5));
    EXPECT_EQ(child<QLabel>("subscriptionActuelle")->text(), QStringLiteral("Fin actuelle : 2027-01-31 · idm M-2041"));
    auto* recap = child<QLabel>("subscriptionRecap");
    // One month at 12.5. 31 January plus one month falls on the last day of February, the 28th in
    // 2027.
    EXPECT_EQ(recap->text(), QStringLiteral("Total à encaisser : 12,50 USD\nNouvelle date de fin : 2027-02-28"));
    setText("subscriptionMois", "4");
    // 4 × 12.5 = 50, written without decimals. The months are added to 31 January itself, not to
    // the shortened February date, hence 31 May.
    EXPECT_EQ(recap->text(), QStringLiteral("Total à encaisser : 50 USD\nNouvelle date de fin : 2027-05-31"));
    setText("subscriptionMontant", "abc");
    // An amount that is not a number counts as 0, while the date still follows the months.
    EXPECT_EQ(recap->text(), QStringLiteral("Total à encaisser : 0 USD\nNouvelle date de fin : 2027-05-31"));
    setText("subscriptionMois", "0");
    // With no valid number of months there is no end date to show, only a dash.
    EXPECT_EQ(recap->text(), QStringLiteral("Total à encaisser : 0 USD\nNouvelle date de fin : —"));

    auto* booking = child<QCheckBox>("subscriptionComptabiliser");
    EXPECT_FALSE(booking->isHidden()); // an administrator of the operator's workspace
    auto* note = child<QLabel>("subscriptionBookingNote");
    EXPECT_EQ(note->text(), QStringLiteral("La somme entre dans les encaissements et dans la caisse."));
    booking->setChecked(false);
    // The amount is still 0 because "abc" remains in its field; the switch changes the wording,
    // not the calculation.
    EXPECT_TRUE(recap->text().startsWith(QStringLiteral("Montant NON comptabilisé : 0 USD")));
    EXPECT_EQ(note->text(), QStringLiteral("L'abonnement sera activé, mais aucune recette ne sera écrite — ni "
                                           "encaissement, ni caisse."));
}

TEST_F(SubscriptionSheetTest, BookingSwitchOnlyForAnAdministrator)
{
    open(abonne(), QStringLiteral("agent"));
    // isHidden() tells whether the widget itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(child<QCheckBox>("subscriptionComptabiliser")->isHidden());
}

TEST_F(SubscriptionSheetTest, ChecksThatNeverReachTheServer)
{
    models::ClientDetails sansIdm = abonne();
    // Only spaces: the idm is trimmed before the check, so this counts as having none.
    sansIdm.idmClient = QStringLiteral("  ");
    open(sansIdm);
    save();
    EXPECT_EQ(sheet->erreur(), QStringLiteral("La fiche n'a pas d'idm client — créez d'abord le compte Dosra."));
    // The failed check left the sheet open, so it is closed and its task awaited before the second
    // opening.
    ui::ZeryaSheet::of(sheet)->reject();
    await(std::move(*opened));

    open(abonne());
    // Zero, a negative number, a fraction, text and an empty field all get the same message; the
    // sheet stays open, so one opening serves for the five.
    for (const char* mois : {"0", "-1", "1.5", "abc", ""}) {
        setText("subscriptionMois", mois);
        save();
        EXPECT_EQ(sheet->erreur(), QStringLiteral("Nombre de mois invalide.")) << mois;
        EXPECT_FALSE(child<QLabel>("subscriptionErreur")->isHidden());
    }
    // Pending events run before the list is read, so a call started by one of the saves would have
    // a chance to show up.
    test::drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SubscriptionSheetTest, UnbookedExtensionSendsTheRequestAndSaysSo)
{
    answer({{"produit", "Dosra Pro"}, {"newDateFin", "2027-04-30"}, {"totalPaye", 37.5}, {"comptabilise", false}});
    models::ClientDetails client = abonne();
    client.idmClient = QStringLiteral(" M-2041 ");
    open(client);
    setText("subscriptionMois", " 3 ");
    setText("subscriptionMontant", "12,5");
    chooseMode("Orange Money"); // no Dosra label of its own
    child<QCheckBox>("subscriptionComptabiliser")->setChecked(false);
    save();
    // Read straight after the click, before await lets the reply in: the button is disabled
    // meanwhile, so a second click cannot send the request twice.
    EXPECT_EQ(child<QPushButton>("subscriptionEnregistrer")->text(), QStringLiteral("Enregistrement…"));
    EXPECT_FALSE(child<QPushButton>("subscriptionEnregistrer")->isEnabled());
    await(std::move(*opened));

    // The idm and the months are sent trimmed, the months as a number, and "12,5" as 12.5. montant
    // is the price of one month, not the total of 37.5.
    EXPECT_EQ(onlyCall("activateSubscription"), (QVariantMap{
                                                     {"conversationId", kConversation},
                                                     {"idm", "M-2041"},
                                                     {"nbMois", 3},
                                                     {"montant", 12.5},
                                                     {"modePaiement", "Orange Money"},
                                                     {"comptabiliser", false},
                                                 }));
    ui::SnackBar* bar = ui::SnackBar::current(&host);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Info);
    // Product, date and total come from the reply. The total is written with a point here, unlike
    // the comma of the recap.
    EXPECT_EQ(bar->message(), QStringLiteral("Abonnement Dosra Pro prolongé jusqu'au 2027-04-30 ✅ (37.5 USD). "
                                             "Confirmation WhatsApp envoyée au client.\nOpération NON comptabilisée "
                                             ": rien n'entre en caisse."));
}

TEST_F(SubscriptionSheetTest, BookedExtensionSendsTheModesDosraLabel)
{
    answer({{"produit", "Dosra"}, {"newDateFin", "2027-02-28"}, {"totalPaye", 12}}); // no comptabilise: booked
    open(abonne());
    chooseMode("M-Pesa");
    save();
    await(std::move(*opened));
    const QVariantMap sent = onlyCall("activateSubscription");
    // "M-Pesa" is the label on screen and "MPESA" the one sent; a mode without such a label, like
    // Orange Money above, goes out as shown.
    EXPECT_EQ(sent.value("modePaiement"), "MPESA");
    EXPECT_EQ(sent.value("comptabiliser"), true);
    // The fields were not touched, so these are the values the sheet opened with: one month at 12.
    EXPECT_EQ(sent.value("nbMois"), 1);
    EXPECT_EQ(sent.value("montant"), 12);
    ui::SnackBar* bar = ui::SnackBar::current(&host);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Success);
    EXPECT_EQ(bar->message(), QStringLiteral("Abonnement Dosra prolongé jusqu'au 2027-02-28 ✅ (12 USD). "
                                             "Confirmation WhatsApp envoyée au client."));
}

TEST_F(SubscriptionSheetTest, RefusalKeepsTheSheetAndTheValues)
{
    server.on("activateSubscription", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", QStringLiteral("Compte Dosra introuvable."),
                                                 400);
    });
    open(abonne());
    setText("subscriptionMois", "6");
    save();
    // The sheet stays open after a refusal, so its task is not finished and cannot be awaited
    // here; the end of busy() marks the reply's arrival.
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    // The server's own message is shown as it came, and what was typed is kept for another try.
    EXPECT_EQ(sheet->erreur(), QStringLiteral("Compte Dosra introuvable."));
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(child<QLineEdit>("subscriptionMois")->text(), "6");
    EXPECT_TRUE(child<QPushButton>("subscriptionEnregistrer")->isEnabled());
}
