/*
 * Exercises the sheet that pays a sales agent, first through its static calculations and then
 * through the real widget against a cloud fixture. The static tests check, per item and currency,
 * what is left after payments, the amount text proposed for it and which item the sheet opens on.
 * The widget tests share a fixture that keeps the pending result of the opened sheet: a test opens
 * the sheet, finds its controls by object name, clicks, then awaits that result. Entries written
 * to the cash book are read back from the tenant's collection. Refused or invalid payments must
 * leave the sheet open with an error, and the result is false once it is closed without a payment.
 */
#include "pay/ui/payer_commercial_sheet.h"

#include "common/models/montant_saisi.h"
#include "session/section_registry.h"
#include "widgets/controls/app_nav_menu.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "server/rules.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using models::DecompteCommercial;
using test::await;
using ui::PayerCommercialSheet;
using ui::SnackBar;

namespace {

// The amounts due agree with the items: 45000 CDF comes from transport alone, and 312.5 USD is the
// fixed 300 plus 12.5 commission. Expected figures across this file derive from these values, so
// changing one here breaks several tests.
DecompteCommercial unDecompte()
{
    DecompteCommercial d;
    d.uid = QStringLiteral("u-alice");
    d.nom = QStringLiteral("Alice");
    d.transportTotal = 45000;
    d.transportDevise = QStringLiteral("CDF");
    d.fixeMontant = 300;
    d.fixeDevise = QStringLiteral("USD");
    d.commissionTotal = 12.5;
    d.commissionDevise = QStringLiteral("USD");
    // Payments are keyed by item and currency joined with a bar. This entry leaves 45000 - 20000 =
    // 25000 CDF on transport, while the other two items start with nothing paid.
    d.paye.insert(QStringLiteral("transport|CDF"), 20000);
    d.du.insert(QStringLiteral("CDF"), 45000);
    d.du.insert(QStringLiteral("USD"), 312.5);
    return d;
}

// What is left on an item, and what the amount field proposes for it.
struct ResteCas {
    // An empty clePaye means no payment is entered at all, which differs from a payment of 0. An
    // empty proposition means the amount field gets no suggestion.
    const char* nom;
    QString poste;
    double acquis;
    QString devisePoste;
    QString clePaye;
    double paye;
    double reste;
    QString proposition;
};

} // namespace

TEST(PayerCommercialReste, WhatIsLeftOnAnItemAndTheAmountProposed)
{
    // A payment counts against an item when both halves of its key match, so 100 under fixe|USD
    // leaves a 300 CDF salary whole. Overpayment stops at zero: 10 - 15 gives 0, not -5. The
    // proposed text drops the decimals of whole amounts and otherwise writes two with a dot, as in
    // 1.50; nothing left gives an empty text.
    const ResteCas cas[] = {
        {"part paid", "transport", 45000, "CDF", "transport|CDF", 20000, 25000, "25000"},
        {"nothing paid", "fixe", 300, "USD", {}, 0, 300, "300"},
        {"paid in another currency", "fixe", 300, "CDF", "fixe|USD", 100, 300, "300"},
        {"paid on another item", "commission", 50, "USD", "fixe|USD", 50, 50, "50"},
        {"paid more than earned", "transport", 10, "USD", "transport|USD", 15, 0, ""},
        {"fully paid", "commission", 12.5, "USD", "commission|USD", 12.5, 0, ""},
        {"cents left", "commission", 12.5, "USD", "commission|USD", 11, 1.5, "1.50"},
        {"nothing earned", "fixe", 0, "USD", {}, 0, 0, ""},
    };
    for (const ResteCas& c : cas) {
        DecompteCommercial d;
        if (c.poste == u"transport") {
            d.transportTotal = c.acquis;
            d.transportDevise = c.devisePoste;
        } else if (c.poste == u"fixe") {
            d.fixeMontant = c.acquis;
            d.fixeDevise = c.devisePoste;
        } else {
            d.commissionTotal = c.acquis;
            d.commissionDevise = c.devisePoste;
        }
        if (!c.clePaye.isEmpty())
            d.paye.insert(c.clePaye, c.paye);
        // The currency is checked first because the remainder below is computed in that same
        // currency; a wrong one would look up the wrong payment key.
        EXPECT_EQ(PayerCommercialSheet::deviseDe(d, c.poste), c.devisePoste) << c.nom;
        const double reste = PayerCommercialSheet::resteDuPoste(d, c.poste, c.devisePoste);
        EXPECT_DOUBLE_EQ(reste, c.reste) << c.nom;
        EXPECT_EQ(PayerCommercialSheet::proposition(reste), c.proposition) << c.nom;
    }
}

// The sheet opens on what is due: the first item with something left.
TEST(PayerCommercialReste, TheSheetOpensOnTheFirstItemWithSomethingLeft)
{
    // Items are tried in the order transport, fixed salary, commission. When none has anything
    // left, the choice falls back to transport, so the sheet has an item selected even for a
    // settled agent.
    const struct {
        const char* nom;
        double transport;
        double transportPaye;
        double fixe;
        double commission;
        const char* poste;
    } cas[] = {
        {"transport left", 45000, 20000, 300, 12.5, "transport"},
        {"transport nothing earned", 0, 0, 300, 12.5, "fixe"},
        {"transport fully paid", 45000, 45000, 300, 12.5, "fixe"},
        {"commission alone", 0, 0, 0, 12.5, "commission"},
        {"nothing left", 0, 0, 0, 0, "transport"},
    };
    for (const auto& c : cas) {
        DecompteCommercial d = unDecompte();
        d.transportTotal = c.transport;
        // This replaces the 20000 that unDecompte entered under the same key. With 45000 earned
        // and 45000 paid, transport is passed over and the fixed salary is chosen.
        d.paye.insert(QStringLiteral("transport|CDF"), c.transportPaye);
        d.fixeMontant = c.fixe;
        d.commissionTotal = c.commission;
        EXPECT_EQ(PayerCommercialSheet::premierPosteDu(d), c.poste) << c.nom;
    }
}

namespace {

// Gives each test a signed-in administrator, an installed cloud app and a host window for the
// sheet. Teardown matters as much as setup, because an opened sheet may still have a pending task
// that relies on the installed services.
class PayerCommercialSheetTest : public ::testing::Test {
protected:
    PayerCommercialSheetTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud.backend->setAccessRules(std::make_shared<server::ServerRules>());
        cloud::installCloudApp(cloud.services(), settings::AppSettings());
    }
    ~PayerCommercialSheetTest() override
    {
        // The order counts: sheets close first so their tasks can end, the held task is dropped,
        // and remaining events run while the cloud app is still installed. Resetting the app
        // earlier would let late work run without it.
        host.closeSheets();
        ouvert.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Builds the paying user from the signed-in account, so the author of an entry can be compared
    // with admin.uid. Passing an empty list makes a payer without a cash desk; by default there is
    // one, Goma.
    models::AppUser payeur(QStringList caisses = {QStringLiteral("Goma")}) const
    {
        models::AppUser u(admin.uid, QStringLiteral("Bernard"), admin.email, QStringLiteral("t1"),
                          QStringLiteral("tenant_admin"));
        u.cashCities = std::move(caisses);
        return u;
    }

    // Starts the opening coroutine and returns the sheet it put on the host. The task runs eagerly
    // up to its first suspension, so the sheet can be fetched straight after the call. The task is
    // kept in ouvert because its result comes only when the sheet ends; a test that wants it must
    // await it.
    PayerCommercialSheet* ouvrir(DecompteCommercial d, std::optional<models::AppUser> user,
                                 PayerCommercialSheet::Periode periode = {})
    {
        ouvert.emplace(PayerCommercialSheet::ouvrir(&host.host, std::move(d), std::move(user), periode));
        return host.openedSheet<PayerCommercialSheet>();
    }

    // Reads with the server as source, so the result is what the backend holds rather than a
    // locally cached entry.
    QList<QVariantMap> depenses()
    {
        QList<QVariantMap> out;
        for (const cloud::DocumentSnapshot& doc :
             await(cloud.documents()->collection("tenants/t1/cashEntries").get(cloud::Source::Server)).docs)
            out << doc.data;
        return out;
    }

    // Yields null when no descendant has that name and type. Tests use this both ways: to reach a
    // control, and to prove that a notice or line was not built.
    template<class W>
    static W* child(QWidget* parent, const char* name)
    {
        return parent->findChild<W*>(QString::fromLatin1(name));
    }
    // The value label is named after its line plus a Montant suffix. An absent label gives an
    // empty string, so the comparison fails with a readable message instead of dereferencing null.
    static QString montant(QWidget* sheet, const char* ligne)
    {
        auto* l = child<QLabel>(sheet, (QByteArray(ligne) + "Montant").constData());
        return l ? l->text() : QString();
    }
    // Looks on the host window, where the success message is expected after the sheet has closed.
    // Errors raised while the sheet is open are looked up on the sheet itself.
    QString snack() const
    {
        SnackBar* s = SnackBar::current(&host.host);
        return s ? s->message() : QString();
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    test::SheetHost host;
    // Declared last, so it is destroyed before the host and the cloud fixture it depends on. It
    // holds true for a recorded payment and false for a sheet closed without one.
    std::optional<QCoro::Task<bool>> ouvert;
};

} // namespace

TEST_F(PayerCommercialSheetTest, OpensOnTheTransportWithWhatIsLeftProposed)
{
    PayerCommercialSheet* sheet = ouvrir(unDecompte(), payeur());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->poste(), "transport");
    EXPECT_TRUE(child<QPushButton>(sheet, "payerPoste_transport")->isChecked());
    EXPECT_EQ(montant(sheet, "payerAcquis"), "45 000 CDF");
    EXPECT_EQ(montant(sheet, "payerDejaVerse"), "20 000 CDF");
    EXPECT_EQ(montant(sheet, "payerReste"), "25 000 CDF");
    // The field takes plain digits without grouping, unlike the labels above, since its text is
    // parsed again on saving.
    EXPECT_EQ(child<QLineEdit>(sheet, "payerMontant")->text(), "25000");
    test::shootWidget(sheet->window(), QStringLiteral("payer-commercial-sheet"));

    // Another item: its own currency, its amount proposed over what was typed.
    child<QLineEdit>(sheet, "payerMontant")->setText("7");
    child<QPushButton>(sheet, "payerPoste_fixe")->click();
    EXPECT_EQ(sheet->devise(), "USD");
    EXPECT_EQ(montant(sheet, "payerReste"), "300 USD");
    // unDecompte holds no payment on the fixed salary, so the line for money already paid is
    // absent rather than shown as zero.
    EXPECT_FALSE(child<QWidget>(sheet, "payerDejaVerse"));
    EXPECT_EQ(child<QLineEdit>(sheet, "payerMontant")->text(), "300");
}

TEST_F(PayerCommercialSheetTest, ThePaymentIsAnExpenseTaggedWithTheAgentAndTheItem)
{
    PayerCommercialSheet* sheet = ouvrir(unDecompte(), payeur());
    ASSERT_TRUE(sheet);
    child<QPushButton>(sheet, "payerEnregistrer")->click();
    // Awaiting lets the write finish before the cash book is read. The move leaves the optional
    // engaged around a moved-from task, hence the reset that follows.
    EXPECT_TRUE(await(std::move(*ouvert)));
    ouvert.reset();
    EXPECT_EQ(snack(), "25 000 CDF remis à Alice");

    const QList<QVariantMap> ecrites = depenses();
    ASSERT_EQ(ecrites.size(), 1);
    const QVariantMap& e = ecrites.first();
    EXPECT_EQ(e.value("kind"), "depense");
    // The expense is booked on the payer's cash desk, here the first and only entry of the list
    // given by payeur.
    EXPECT_EQ(e.value("city"), "Goma");
    EXPECT_EQ(e.value("paieUid"), "u-alice");
    EXPECT_EQ(e.value("paieNature"), "transport");
    EXPECT_EQ(e.value("category"), "Rémunération commerciale");
    EXPECT_EQ(e.value("beneficiary"), "Alice");
    EXPECT_EQ(e.value("motif"), "Transport - Alice");
    EXPECT_EQ(e.value("label"), "Transport - Alice");
    EXPECT_EQ(e.value("amountOut").toDouble(), 25000);
    EXPECT_EQ(e.value("deviseOut"), "CDF");
    EXPECT_EQ(e.value("mode").toInt(), 1);
    EXPECT_EQ(e.value("modeLabel"), "Cash");
    EXPECT_EQ(e.value("byUid"), admin.uid);
    EXPECT_EQ(e.value("byName"), "Bernard");
    // This sheet was opened with a default period, so the entry carries no period start at all
    // instead of an empty value.
    EXPECT_FALSE(e.contains("paieDu"));
}

// Paid after the period is over, the payment still settles that period.
TEST_F(PayerCommercialSheetTest, ThePaymentNamesThePeriodItSettles)
{
    PayerCommercialSheet* sheet =
        ouvrir(unDecompte(), payeur(), {QDate(2026, 1, 5), QDate(2026, 1, 11)});
    ASSERT_TRUE(sheet);
    child<QPushButton>(sheet, "payerEnregistrer")->click();
    EXPECT_TRUE(await(std::move(*ouvert)));
    ouvert.reset();
    const QList<QVariantMap> ecrites = depenses();
    ASSERT_EQ(ecrites.size(), 1);
    // Both bounds are stored as ISO text, year first, and come from the period passed at opening,
    // not from the day of payment.
    EXPECT_EQ(ecrites.first().value("paieDu"), "2026-01-05");
    EXPECT_EQ(ecrites.first().value("paieAu"), "2026-01-11");
}

// Nothing left on the transport: the sheet opens on the fixed salary, its amount proposed.
TEST_F(PayerCommercialSheetTest, OpensOnWhatIsDue)
{
    DecompteCommercial d = unDecompte();
    d.paye.insert(QStringLiteral("transport|CDF"), 45000);
    PayerCommercialSheet* sheet = ouvrir(d, payeur());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->poste(), "fixe");
    EXPECT_TRUE(child<QPushButton>(sheet, "payerPoste_fixe")->isChecked());
    EXPECT_FALSE(child<QPushButton>(sheet, "payerPoste_transport")->isChecked());
    EXPECT_EQ(montant(sheet, "payerReste"), "300 USD");
    EXPECT_EQ(child<QLineEdit>(sheet, "payerMontant")->text(), "300");
    EXPECT_FALSE(child<QWidget>(sheet, "payerSansCaisse"));
}

// Without a cash desk the sheet says so from the start, and where one is
// given; an administrator is taken there once the sheet is closed.
TEST_F(PayerCommercialSheetTest, WithoutACashDeskTheSheetLeadsToTheBranches)
{
    QStringList pages;
    // The opener records the requested screen and returns null, so no real page is built. It
    // captures pages by reference, which is why it is replaced by an empty opener before the test
    // goes on.
    ui::setPageOpener([&pages](const QString& ecran, const ui::ScreenArgs&, QWidget*) -> QWidget* {
        pages << ecran;
        return nullptr;
    });
    PayerCommercialSheet* sheet = ouvrir(unDecompte(), payeur({}));
    ASSERT_TRUE(sheet);
    QWidget* avis = child<QWidget>(sheet, "payerSansCaisse");
    ASSERT_TRUE(avis);
    EXPECT_TRUE(avis->isVisibleTo(sheet));
    EXPECT_EQ(child<QLabel>(sheet, "payerSansCaisseTexte")->text(), PayerCommercialSheet::sansCaisse(true));
    EXPECT_TRUE(PayerCommercialSheet::sansCaisse(true).contains("Réglages → Succursales"));
    test::shootWidget(sheet->window(), QStringLiteral("payer-sans-caisse"));

    // The very first click says it too, before any amount.
    child<QLineEdit>(sheet, "payerMontant")->clear();
    // The amount is empty too, yet the message concerns the cash desk: that check comes before the
    // amount is looked at.
    child<QPushButton>(sheet, "payerEnregistrer")->click();
    ASSERT_TRUE(SnackBar::current(sheet));
    EXPECT_EQ(SnackBar::current(sheet)->message(), PayerCommercialSheet::sansCaisse(true));
    test::shootWidget(sheet->window(), QStringLiteral("payer-sans-caisse-clic"));

    // The button closes the sheet before the branches open, so the task ends with false and no
    // expense is written.
    child<QPushButton>(sheet, "payerOuvrirSuccursales")->click();
    EXPECT_FALSE(await(std::move(*ouvert)));
    ouvert.reset();
    EXPECT_EQ(pages, QStringList{"CitiesScreen"});
    EXPECT_TRUE(depenses().isEmpty());
    ui::setPageOpener({});

    // Another member is told whom to ask, with nothing to open.
    models::AppUser membre = payeur({});
    // The sheet judges the role of the user it is handed; the cloud session itself remains the
    // administrator's.
    membre.role = QStringLiteral("agent");
    sheet = ouvrir(unDecompte(), membre);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(child<QLabel>(sheet, "payerSansCaisseTexte")->text(), PayerCommercialSheet::sansCaisse(false));
    EXPECT_TRUE(PayerCommercialSheet::sansCaisse(false).contains("administrateur"));
    EXPECT_FALSE(child<QPushButton>(sheet, "payerOuvrirSuccursales"));
}

TEST_F(PayerCommercialSheetTest, ACommaMarksTheDecimalsAndTheChosenModeIsKept)
{
    PayerCommercialSheet* sheet = ouvrir(unDecompte(), payeur());
    ASSERT_TRUE(sheet);
    child<QPushButton>(sheet, "payerPoste_commission")->click();
    child<QLineEdit>(sheet, "payerMontant")->setText("1,5");
    auto* moyen = child<QComboBox>(sheet, "payerMoyen");
    // Looks the mode up by its stored value, not its position; findData gives -1 when absent,
    // which the assertion catches.
    const int mpesa = moyen->findData(3);
    ASSERT_GE(mpesa, 0);
    moyen->setCurrentIndex(mpesa);
    // Qt emits activated for a user's choice, not for setCurrentIndex, so the signal is raised by
    // hand to reproduce a real selection.
    emit moyen->activated(mpesa);
    child<QPushButton>(sheet, "payerEnregistrer")->click();
    EXPECT_TRUE(await(std::move(*ouvert)));
    ouvert.reset();
    EXPECT_EQ(snack(), "1,50 USD remis à Alice");
    const QList<QVariantMap> ecrites = depenses();
    ASSERT_EQ(ecrites.size(), 1);
    EXPECT_EQ(ecrites.first().value("amountOut").toDouble(), 1.5);
    EXPECT_EQ(ecrites.first().value("paieNature"), "commission");
    EXPECT_EQ(ecrites.first().value("mode").toInt(), 3);
    EXPECT_EQ(ecrites.first().value("modeLabel"), "M-Pesa");
}

// Paid is said once the cash book took the expense; a refusal shows in red
// and the sheet keeps its entries.
TEST_F(PayerCommercialSheetTest, ARefusedExpenseIsShownAndNothingSaysPaid)
{
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/cashEntries"));
    PayerCommercialSheet* sheet = ouvrir(unDecompte(), payeur());
    ASSERT_TRUE(sheet);
    // Becomes null if the sheet is deleted during the wait, so the condition stays false and the
    // wait fails instead of reading a dead object.
    QPointer<PayerCommercialSheet> garde(sheet);
    child<QPushButton>(sheet, "payerEnregistrer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return garde && !garde->enregistrement(); }));
    EXPECT_TRUE(sheet->isVisible());
    SnackBar* s = SnackBar::current(sheet);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind(), ui::SnackKind::Failure);
    EXPECT_FALSE(s->message().contains("remis à"));
    EXPECT_FALSE(snack().contains("remis à"));
    EXPECT_EQ(child<QLineEdit>(sheet, "payerMontant")->text(), "25000");
    EXPECT_TRUE(child<QPushButton>(sheet, "payerEnregistrer")->isEnabled());
    // The sheet is still open for another try, so its result must not have been delivered yet.
    EXPECT_FALSE(ouvert->isReady());
}

TEST_F(PayerCommercialSheetTest, NoAmountOrNoCashDeskWritesNothing)
{
    struct Cas {
        const char* nom;
        QString montant;
        QStringList caisses;
        QString message;
    };
    // Empty and zero share a message while a negative amount has its own, and the text for
    // unreadable input is taken from the parser so both stay in step. In the last case Goma comes
    // second: only the first desk counts, and an empty first name is treated as having none.
    const Cas cas[] = {
        {"empty", "", {"Goma"}, "Indiquez le montant remis."},
        {"zero", "0", {"Goma"}, "Indiquez le montant remis."},
        {"negative", "-5", {"Goma"}, "Le montant ne peut pas être négatif."},
        {"unreadable", "abc", {"Goma"}, models::lireMontantSaisi(u"abc").erreur},
        {"no cash desk", "10", {}, PayerCommercialSheet::sansCaisse(true)},
        {"first cash desk empty", "10", {"", "Goma"}, PayerCommercialSheet::sansCaisse(true)},
    };
    for (const Cas& c : cas) {
        PayerCommercialSheet* sheet = ouvrir(unDecompte(), payeur(c.caisses));
        ASSERT_TRUE(sheet) << c.nom;
        child<QLineEdit>(sheet, "payerMontant")->setText(c.montant);
        child<QPushButton>(sheet, "payerEnregistrer")->click();
        SnackBar* s = SnackBar::current(sheet);
        ASSERT_TRUE(s) << c.nom;
        EXPECT_EQ(s->message(), c.message) << c.nom;
        EXPECT_EQ(s->kind(), ui::SnackKind::Failure) << c.nom;
        // Checked right after the click, without waiting: a rejected input must not even start a
        // save.
        EXPECT_FALSE(sheet->enregistrement()) << c.nom;
        // Each case ends its own sheet and awaits its false result before the next one opens, so a
        // snack bar from one case cannot satisfy the next.
        host.closeSheets();
        EXPECT_FALSE(await(std::move(*ouvert))) << c.nom;
        ouvert.reset();
    }
    EXPECT_TRUE(depenses().isEmpty());
}
