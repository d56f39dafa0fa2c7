/*
 * Drives the subscription screens and entry sheets against a test cloud, from the text typed in a
 * field to the document stored on the server. The fixture signs a user in, gives the repository
 * and the screens one shared store, and replaces the sheets a screen would open with functions
 * that record or answer at once. Saved data reaches a screen through live reads, so the tests wait
 * for a condition before they look at widgets. The plain tests without the fixture cover number
 * reading, previews and receipt texts, which need no server.
 */
#include "subscribers/ui/abonne_detail_screen.h"
#include "subscribers/ui/offre_abo_screen.h"
#include "subscribers/ui/saisie_abo_sheets.h"

#include "base/clock.h"
#include "base/errors.h"
#include "common/models/payment_mode.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/subscribers/subscribers_world.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using test::waitUntil;

namespace {

// Gives an empty text when no snack bar is showing, so a comparison simply fails instead of
// following a null pointer.
QString aboEcransMessage(QWidget* w)
{
    ui::SnackBar* s = ui::SnackBar::current(w);
    return s ? s->message() : QString();
}

// Shared ground for the screen tests. A screen made by detail() is a child of the host, and a test
// that needs a second one deletes the first itself. Messages are read through the snack bar of the
// widget or of its host.
class AboEcransTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override
    {
        // Open sheets go first, while the cloud app they may still use is installed.
        host.closeSheets();
        cloud::resetCloudApp();
    }

    // Stores a plan named "Gym" through the repository and returns its identifier once the server
    // holds it, so a screen opened next can find it.
    QString plan(models::ModeAbo mode, double montant = 0, QStringList services = {})
    {
        models::FormuleAbo f;
        f.nom = QStringLiteral("Gym");
        f.mode = mode;
        f.montantFixe = montant;
        f.services = services;
        const QString id = await(repo.saveFormule(f));
        // The save is handed to the store without waiting: let it reach the server.
        EXPECT_TRUE(waitUntil([&] { return !stocke(QStringLiteral("aboFormules/") + id).isEmpty(); }));
        return id;
    }
    // A subscriber written whole, running totals included.
    QString abonne(const QString& formuleId, double reportInitial = 0, double totalPaye = 0, double totalPresta = 0,
                   const QString& email = {})
    {
        // The telephone is fixed and the document's identifier is derived from it, so a second
        // call in the same test overwrites the same subscriber.
        models::Abonne a;
        a.nom = QStringLiteral("Awa Kabila");
        a.telephone = QStringLiteral("+243 81 000 0001");
        a.email = email;
        a.formuleId = formuleId;
        a.ville = QStringLiteral("Goma");
        a.debut = zerya::now().toLocalTime();
        a.reportInitial = reportInitial;
        // The totals are put into the map by hand, which lets a test choose a balance directly:
        // arrears of 30 with 10 paid give 20 due, without recording a payment.
        QVariantMap m = a.toMap();
        m.insert(QStringLiteral("totalPaye"), totalPaye);
        m.insert(QStringLiteral("totalPresta"), totalPresta);
        const QString id = data::AbonnementRepository::idDepuisTelephone(a.telephone);
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/abonnes/") + id).set(m));
        return id;
    }
    // Takes the dependencies by value, so the caller can reuse its own copy for another screen. A
    // user or sheet opener set by the test is kept; the store and company name are always
    // replaced. It returns once the first data has arrived, but the plan comes separately and must
    // be waited for where it matters.
    ui::AbonneDetailScreen* detail(const QString& id, ui::AbonneDetailScreen::Deps deps = {}, bool droit = true)
    {
        deps.abonneId = id;
        if (!deps.user)
            deps.user = test::abonnesUser(droit);
        deps.documents = store;
        deps.nomEntreprise = QStringLiteral("Salle Zénith");
        if (!deps.ouvrirFeuille) {
            // Stands in for the application's sheets: it notes the name and the parameters and
            // finishes at once, so the calling action can be awaited to its end.
            deps.ouvrirFeuille = [this](QWidget*, QString nom, ui::ScreenArgs args) -> QCoro::Task<void> {
                feuilles << nom;
                derniers = args.params;
                co_return;
            };
        }
        auto* s = new ui::AbonneDetailScreen(std::move(deps), &host.host);
        s->resize(700, 700);
        s->show();
        EXPECT_TRUE(waitUntil([s] { return s->aRecu(); }));
        test::drainEvents();
        return s;
    }
    // Finds a child by object name and type, and returns null when there is none. Several tests
    // rely on that to tell a widget that was not created from one that is only hidden.
    template<class W>
    static W* f(QWidget* s, const char* name)
    {
        return s->findChild<W*>(QString::fromLatin1(name));
    }
    // Reads from the server, not from a local copy, so it shows what was really stored. A document
    // that does not exist gives an empty map; plan() and the deletion test depend on this.
    QVariantMap stocke(const QString& path)
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server)).data;
    }

    // Must stay the first member: the store is built from its documents, and the repository from
    // the store.
    test::CloudFixture cloud;
    // Used by both the repository and the screens. Its switches also let a test count commits,
    // hold them back or refuse them from a chosen one on.
    std::shared_ptr<test::AbonnesStore> store = std::make_shared<test::AbonnesStore>(cloud.documents());
    // Acts for a user who holds the subscription right, whatever user the screen under test is
    // given, so data can be prepared in every scenario.
    data::AbonnementRepository repo{QStringLiteral("t1"), test::abonnesUser(true), store};
    test::SheetHost host;
    // Names gather here until a test clears the list, while the parameters below are those of the
    // latest sheet only.
    QStringList feuilles;
    QVariantMap derniers;
};

} // namespace

TEST(SaisieAbo, LecturesEtApercus)
{
    // Spaces around the number are ignored and a comma is read as the decimal sign.
    EXPECT_DOUBLE_EQ(ui::lireNombreAbo(QStringLiteral(" 1,5 ")), 1.5);
    EXPECT_DOUBLE_EQ(ui::lireNombreAbo(QStringLiteral("abc")), 0.0);
    // Each of these texts must read as 0. Some are forms a general number parser could accept,
    // such as "inf" or "0x10"; "1.000" could mean one or one thousand.
    for (const char* hostile : {"inf", "nan", "1e308", "0x10", "-5", "1.000", "3,141592653589793"})
        EXPECT_EQ(ui::lireNombreAbo(QString::fromUtf8(hostile)), 0.0) << hostile;
    // A decimal text keeps at least one decimal, whereas a quantity drops it when it is whole: 15
    // gives "15.0" but 2 gives "2".
    EXPECT_EQ(ui::texteDecimalAbo(15), QStringLiteral("15.0"));
    EXPECT_EQ(ui::texteDecimalAbo(12.5), QStringLiteral("12.5"));
    EXPECT_EQ(ui::texteQuantiteAbo(2), QStringLiteral("2"));
    EXPECT_EQ(ui::texteQuantiteAbo(1.5), QStringLiteral("1.5"));

    // Each case pairs a balance with a typed amount. 150.005 against 150 is half a cent too much
    // and still counts as settled, while 200 leaves an advance of 50. A balance of zero or below
    // prefills nothing.
    const struct {
        double solde;
        const char* initial;
        double tape;
        const char* apercu;
    } cas[] = {
        {150, "150", 100, "Il restera 50 $ à régler."},
        {150.5, "150,50", 150.5, "Son compte sera soldé."},
        {150, "150", 150.005, "Son compte sera soldé."},
        {150, "150", 200, "Il aura 50 $ d'avance."},
        {0, "", 10, "Il ne doit rien : ce règlement passera en avance."},
        {-5, "", 10, "Il ne doit rien : ce règlement passera en avance."},
    };
    for (const auto& c : cas) {
        models::EtatAbonne e;
        e.solde = c.solde;
        e.devise = QStringLiteral("USD");
        EXPECT_EQ(ui::PaiementAboSheet::montantInitial(e), QString::fromUtf8(c.initial)) << c.solde;
        EXPECT_EQ(ui::PaiementAboSheet::apercu(e, c.tape), QString::fromUtf8(c.apercu)) << c.solde << " " << c.tape;
    }
}

TEST(SaisieAbo, PrestationChangeDeServiceEtQuantite)
{
    models::ServiceAbo a;
    a.id = QStringLiteral("a");
    a.nom = QStringLiteral("Séance");
    a.prixUnitaire = 15;
    a.unite = QStringLiteral("séance");
    models::ServiceAbo b;
    b.id = QStringLiteral("b");
    b.nom = QStringLiteral("Coaching");
    b.prixUnitaire = 40;
    // The sheet opens on the first service of the list, whose price and unit fill the fields.
    ui::PrestationAboSheet s({a, b});
    auto* qte = s.findChild<QLineEdit*>(QStringLiteral("prestationAboQte"));
    auto* prix = s.findChild<QLineEdit*>(QStringLiteral("prestationAboPrix"));
    auto* enregistrer = s.findChild<QPushButton*>(QStringLiteral("prestationAboEnregistrer"));
    EXPECT_EQ(prix->text(), QStringLiteral("15.0"));
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("prestationAboQteLabel"))->text(), QStringLiteral("Quantité (séance)"));
    qte->setText(QStringLiteral("1,5"));
    // 1.5 sessions at 15 make 22.5, shown with two decimals because the amount is not whole.
    EXPECT_EQ(s.findChild<QLabel*>(QStringLiteral("prestationAboTotal"))->text(), QStringLiteral("22,50 $"));
    // Changing the service replaces the price but must keep the quantity already typed.
    s.choisirService(1);
    EXPECT_EQ(prix->text(), QStringLiteral("40.0"));
    EXPECT_EQ(qte->text(), QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(s.partiel().qte, 1.5);
    EXPECT_EQ(s.partiel().serviceId, QStringLiteral("b"));
    // A quantity that cannot be read blocks saving.
    qte->setText(QStringLiteral("abc"));
    EXPECT_FALSE(enregistrer->isEnabled());
}

TEST(SaisieAbo, UnTexteRefuseDitPourquoiEtNEnregistreRien)
{
    const QString invalide = QStringLiteral("Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
    // Pairs a refused text with the explanation shown for it. "1,000" has its own message because
    // the comma could separate thousands or decimals, and the reader is told how to write either.
    const struct {
        QString tape;
        QString dit;
    } refus[] = {
        {QStringLiteral("1e5"), invalide},
        {QStringLiteral("inf"), invalide},
        {QStringLiteral("1,000"), QStringLiteral("Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou "
                                                 "1 000 ; pour des décimales, pas plus de 2 chiffres après la virgule.")},
        {QStringLiteral("-3"), QStringLiteral("Le montant ne peut pas être négatif.")},
    };
    models::EtatAbonne etat;
    // Chosen for the accepted amount at the end: 1500 less 1250.5 leaves the 249,50 shown in the
    // preview.
    etat.solde = 1500;
    etat.devise = QStringLiteral("USD");
    ui::PaiementAboSheet paiement(etat);
    auto* montant = paiement.findChild<QLineEdit*>(QStringLiteral("paiementAboMontant"));
    auto* apercu = paiement.findChild<QLabel*>(QStringLiteral("paiementAboApercu"));
    auto* encaisser = paiement.findChild<QPushButton*>(QStringLiteral("paiementAboEnregistrer"));

    models::ServiceAbo service;
    service.id = QStringLiteral("a");
    service.nom = QStringLiteral("Séance");
    service.prixUnitaire = 15;
    ui::PrestationAboSheet prestation({service});
    auto* prix = prestation.findChild<QLineEdit*>(QStringLiteral("prestationAboPrix"));
    auto* total = prestation.findChild<QLabel*>(QStringLiteral("prestationAboTotal"));
    auto* enregistrer = prestation.findChild<QPushButton*>(QStringLiteral("prestationAboEnregistrer"));
    // Both sheets stay open across the cases, so every refusal must replace the explanation of the
    // previous one.
    for (const auto& c : refus) {
        montant->setText(c.tape);
        EXPECT_EQ(apercu->text(), c.dit) << c.tape.toStdString();
        EXPECT_FALSE(encaisser->isEnabled()) << c.tape.toStdString();
        prix->setText(c.tape);
        // This sheet has more than one number to type, so the explanation is preceded by the field
        // it concerns.
        EXPECT_EQ(total->text(), QStringLiteral("Prix : ") + c.dit) << c.tape.toStdString();
        EXPECT_FALSE(enregistrer->isEnabled()) << c.tape.toStdString();
    }
    // A valid text after the refusals must enable the buttons again. The space separates thousands
    // and the comma decimals, giving 1250.5.
    montant->setText(QStringLiteral("1 250,5"));
    EXPECT_EQ(apercu->text(), QStringLiteral("Il restera 249,50 $ à régler."));
    EXPECT_TRUE(encaisser->isEnabled());
    EXPECT_DOUBLE_EQ(paiement.partiel().montant, 1250.5);
    prix->setText(QStringLiteral("1 250,5"));
    EXPECT_TRUE(enregistrer->isEnabled());
    EXPECT_DOUBLE_EQ(prestation.partiel().prixUnitaire, 1250.5);
}

// The payment's mode is one of the workspace's payment modes, as on every
// other payment form, not a free text.
TEST(SaisieAbo, LeModeSeChoisitDansLesModesDePaiement)
{
    // The modes are shared by the whole program, so the list is kept here and put back at the end
    // for the tests that follow.
    const QList<models::PaymentMode> avant = models::PaymentMode::all();
    // The identifiers are out of order on purpose for the check: by identifier "Espèces" would
    // come first, yet the sheet must offer "Carte" first and still preselect "Espèces".
    models::PaymentMode::setAll({{2, QStringLiteral("Carte"), std::nullopt},
                                 {1, QStringLiteral("Espèces"), std::nullopt},
                                 {4, QStringLiteral("M-Pesa"), std::nullopt}});
    models::EtatAbonne etat;
    etat.solde = 20;
    etat.devise = QStringLiteral("USD");
    {
        ui::PaiementAboSheet paiement(etat);
        auto* mode = paiement.findChild<QComboBox*>(QStringLiteral("paiementAboMode"));
        // Stops the test here if the box was not found, since the next lines use the pointer.
        ASSERT_NE(mode, nullptr);
        QStringList offerts;
        for (int i = 0; i < mode->count(); ++i)
            offerts << mode->itemText(i);
        EXPECT_EQ(offerts, (QStringList{"Carte", "Espèces", "M-Pesa"}));
        EXPECT_EQ(paiement.partiel().mode, QStringLiteral("Espèces")); // the cash drawer first
        mode->setCurrentIndex(2);
        EXPECT_EQ(paiement.partiel().mode, QStringLiteral("M-Pesa"));
        test::shootWidget(&paiement, QStringLiteral("abo_paiement_mode"));
    }
    models::PaymentMode::setAll(avant);
}

// Each sheet of the offer and of the entries shows one close cross: its header's.
TEST_F(AboEcransTest, UneSeuleCroixParFeuille)
{
    // Searches the whole window, not just the sheet, because the header's cross may lie outside
    // the sheet's own widget. A button that meets both conditions is counted once.
    const auto croix = [](QWidget* feuille) {
        QWidget* fenetre = feuille->window();
        int n = 0;
        for (QToolButton* b : fenetre->findChildren<QToolButton*>())
            if (b->isVisible() && (b->toolTip() == QStringLiteral("Fermer") || b->objectName() == "zeryaSheetClose"))
                ++n;
        return n;
    };
    // Not awaited: the task would end only when the sheet closes, and the sheet has to be open to
    // be examined.
    QCoro::connect(ui::FormuleAboSheet::show(&host.host, std::nullopt, {}, true), &host.host, [](auto&&) {});
    ui::FormuleAboSheet* formule = host.openedSheet<ui::FormuleAboSheet>();
    ASSERT_NE(formule, nullptr);
    EXPECT_EQ(croix(formule), 1);
    test::shootWidget(formule->window(), QStringLiteral("abo_nouvelle_formule"));
    // Closes the first sheet before the second opens, so only one window is examined at a time.
    host.closeSheets();

    models::EtatAbonne etat;
    etat.devise = QStringLiteral("USD");
    QCoro::connect(ui::PaiementAboSheet::show(&host.host, etat), &host.host, [](auto&&) {});
    ui::PaiementAboSheet* paiement = host.openedSheet<ui::PaiementAboSheet>();
    ASSERT_NE(paiement, nullptr);
    EXPECT_EQ(croix(paiement), 1);
}

TEST_F(AboEcransTest, DetailEnteteEtSoldes)
{
    // The balance is the arrears less what was paid. 0 less 12.5 is an advance shown without its
    // sign; 30 less 10 is a debt of 20 in red. Half a cent is rounded to "0,01 $" but stays within
    // the tolerance, so it is neither called a debt nor coloured.
    const struct {
        double report;
        double paye;
        const char* legende;
        const char* montant;
        bool rouge;
    } cas[] = {
        {0, 0, "Solde", "0 $", false},
        {0, 12.5, "Avance", "12,50 $", false},
        {0.005, 0, "Solde", "0,01 $", false},
        {30, 10, "Doit", "20 $", true},
    };
    for (const auto& c : cas) {
        // No plan bears this identifier, so the screen has to manage with a subscriber whose plan
        // is gone.
        const QString id = abonne(QStringLiteral("absente"), c.report, c.paye);
        ui::AbonneDetailScreen* s = detail(id);
        EXPECT_EQ(f<QLabel>(s, "abonneDetailFormule")->text(), QStringLiteral("Formule supprimée"));
        EXPECT_EQ(f<QLabel>(s, "abonneDetailLegende")->text(), QString::fromUtf8(c.legende));
        EXPECT_EQ(f<QLabel>(s, "abonneDetailSolde")->text(), QString::fromUtf8(c.montant)) << c.legende;
        const QString css = f<QLabel>(s, "abonneDetailSolde")->styleSheet();
        EXPECT_EQ(css.contains(QStringLiteral("e4322b"), Qt::CaseInsensitive), c.rouge) << css.toStdString();
        // The arrears are mentioned as soon as they differ from zero, even for the half cent that
        // the balance tolerates.
        EXPECT_EQ(f<QLabel>(s, "abonneDetailCumul")->text().contains(QStringLiteral("arriéré")), c.report != 0);
        // Without a plan there is nothing to bill a service under, so the button is not created.
        EXPECT_EQ(f<QPushButton>(s, "abonneDetailPrestation"), nullptr);
        EXPECT_NE(f<QLabel>(s, "abonneDetailPaiementsVide"), nullptr);
        // Removed before the next pass rewrites the same subscriber, so no earlier screen is
        // listening to the change.
        delete s;
    }
}

TEST_F(AboEcransTest, DetailFormulePrestationEtAbonneSupprime)
{
    const QString fid = plan(models::ModeAbo::prestation);
    const QString id = abonne(fid, 0, 0, 0);
    ui::AbonneDetailScreen* s = detail(id);
    // The plan arrives after the subscriber, and the button is created only once its billing mode
    // is known.
    ASSERT_TRUE(waitUntil([&] { return f<QPushButton>(s, "abonneDetailPrestation") != nullptr; }));
    EXPECT_TRUE(f<QLabel>(s, "abonneDetailFormule")->text().startsWith(QStringLiteral("Gym — ")));
    EXPECT_NE(f<QLabel>(s, "abonneDetailPrestationsVide"), nullptr);

    // "Écrire" opens the write sheet even without any address.
    await(s->ecrire());
    EXPECT_EQ(feuilles, QStringList{QStringLiteral("WriteToClient")});
    // The number was stored as "+243 81 000 0001"; the sheet receives the digits alone.
    EXPECT_EQ(derniers.value("phone").toString(), QStringLiteral("243810000001"));
    EXPECT_EQ(derniers.value("conversationId").toString(), QStringLiteral("243810000001"));

    // Deletes the document while the screen is open. The panel that reports it is there from the
    // start, and it is its visibility that must change.
    await(cloud.documents()->doc(QStringLiteral("tenants/t1/abonnes/") + id).remove());
    EXPECT_TRUE(waitUntil([&] { return f<QWidget>(s, "abonneDetailAbsent")->isVisible(); }));
}

TEST_F(AboEcransTest, PaiementRecuPuisAnnule)
{
    // A fixed plan that begins today owes its first month at once, hence a balance of 20 with no
    // service recorded.
    const QString fid = plan(models::ModeAbo::fixe, 20);
    const QString id = abonne(fid, 0, 0, 0, QStringLiteral("awa@exemple.cd"));
    // A fixed date makes the receipt's "01/12/2026" and the period key "2026-12" predictable.
    const QDateTime quand(QDate(2026, 12, 1), QTime(10, 30));
    // Read by the confirmation below at each call, so the test can first refuse and then accept
    // with the same screen.
    bool reponse = false;
    int questions = 0;
    ui::AbonneDetailScreen::Deps deps;
    deps.saisirPaiement = [quand](QWidget*, models::EtatAbonne e) -> QCoro::Task<std::optional<models::PaiementAbo>> {
        models::PaiementAbo p;
        p.montant = e.solde; // settles the whole balance
        p.devise = e.devise;
        p.at = quand;
        p.mode = QStringLiteral("Espèces");
        co_return p;
    };
    deps.confirmer = [&](QWidget*, QString titre, QString) -> QCoro::Task<bool> {
        ++questions;
        EXPECT_EQ(titre, QStringLiteral("Annuler ce règlement ?"));
        const auto copy = reponse;
        co_return copy;
    };
    ui::AbonneDetailScreen* s = detail(id, deps);
    // The balance depends on the plan's price, so it is meaningful only after the plan has come
    // in.
    ASSERT_TRUE(waitUntil([&] { return s->formule().has_value(); }));
    ASSERT_DOUBLE_EQ(s->etat().solde, 20);

    await(s->encaisser());
    // Recording a payment leads straight to the write sheet, prefilled with the receipt.
    ASSERT_EQ(feuilles, QStringList{QStringLiteral("WriteToClient")});
    const QString texte = derniers.value("texteInitial").toString();
    EXPECT_EQ(derniers.value("sujetInitial").toString(), QStringLiteral("Reçu de paiement — Salle Zénith"));
    EXPECT_TRUE(texte.contains(QStringLiteral("Nous confirmons la réception de 20 $ le 01/12/2026 (Espèces).")))
        << texte.toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Formule : Gym.")));
    // Only the beginning is compared, because the date that follows depends on the day the test
    // runs.
    EXPECT_TRUE(texte.contains(QStringLiteral("Votre abonnement est à jour jusqu'au "))) << texte.toStdString();

    // The payment's line and the subscriber's total come from two live reads.
    ASSERT_TRUE(waitUntil([&] {
        return f<QWidget>(s, "abonneDetailPaiementLigne") != nullptr && s->abonne() && s->abonne()->totalPaye == 20;
    }));
    const auto paiements = await(repo.paiementsEntre(quand.addDays(-1), quand.addDays(1)));
    ASSERT_EQ(paiements.size(), 1);
    const models::PaiementAbo p = paiements.first();
    // The entry function set only the amount, currency, date and mode. The agent, city, period key
    // and subscriber name checked here were added on the way to the store.
    EXPECT_EQ(p.agentId, QStringLiteral("u1"));
    EXPECT_EQ(p.agentNom, QStringLiteral("Agent Une"));
    EXPECT_EQ(p.ville, QStringLiteral("Goma"));
    EXPECT_EQ(p.periodeCle, QStringLiteral("2026-12"));
    EXPECT_EQ(p.abonneNom, QStringLiteral("Awa Kabila"));

    // "Non" leaves it; "Oui" takes it off the total.
    await(s->annulerPaiement(p));
    // The question was asked once and answered no, so the server's total must still be 20.
    EXPECT_EQ(questions, 1);
    EXPECT_DOUBLE_EQ(stocke(QStringLiteral("abonnes/") + id).value("totalPaye").toDouble(), 20);
    reponse = true;
    await(s->annulerPaiement(p));
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("Règlement annulé."));
    // First waits for the line to leave the screen, then reads the total back from the server: 20
    // less the cancelled 20 is 0.
    EXPECT_TRUE(waitUntil([&] { return f<QWidget>(s, "abonneDetailPaiementsVide") != nullptr; }));
    EXPECT_DOUBLE_EQ(stocke(QStringLiteral("abonnes/") + id).value("totalPaye").toDouble(), 0);
}

TEST_F(AboEcransTest, PrestationDansLaDeviseDuCompte)
{
    // Saves a service priced at 10 and returns its identifier. The currency and the active flag
    // are what decide whether the screen will offer it.
    auto service = [&](const char* nom, const char* devise, bool actif) {
        models::ServiceAbo s;
        s.nom = QString::fromUtf8(nom);
        s.prixUnitaire = 10;
        s.devise = QString::fromLatin1(devise);
        s.actif = actif;
        return await(repo.saveService(s));
    };
    // Of the three, only this one is both active and in the account's currency, so it alone may
    // reach the sheet.
    const QString usd = service("Séance", "USD", true);
    service("Séance CDF", "CDF", true);
    service("Ancienne", "USD", false);
    const QString fid = plan(models::ModeAbo::prestation);
    const QString id = abonne(fid);

    QList<models::ServiceAbo> offerts;
    QString deviseRendue = QStringLiteral("USD");
    ui::AbonneDetailScreen::Deps deps;
    // Keeps the list it was given, then answers with two units of the first service. Captured
    // variables are held by reference, so they must outlive the screen's actions.
    deps.saisirPrestation = [&](QWidget*, QList<models::ServiceAbo> l) -> QCoro::Task<std::optional<models::Prestation>> {
        offerts = l;
        models::Prestation p;
        p.serviceId = l.first().id;
        p.nom = l.first().nom;
        p.qte = 2;
        p.prixUnitaire = 10;
        p.devise = deviseRendue;
        p.at = zerya::now().toLocalTime();
        co_return p;
    };
    ui::AbonneDetailScreen* s = detail(id, deps);
    ASSERT_TRUE(waitUntil([&] { return s->formule().has_value(); }));

    await(s->saisirPrestation());
    ASSERT_EQ(offerts.size(), 1);
    EXPECT_EQ(offerts.first().id, usd);
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("Prestation enregistrée."));
    // Two units at 10 add 20 to the running total, which comes back through the live read.
    EXPECT_TRUE(waitUntil([&] { return s->abonne()->totalPresta == 20; }));

    // A refusal by the repository (the account's currency changed meanwhile) is shown.
    deviseRendue = QStringLiteral("CDF");
    await(s->saisirPrestation());
    // The sheet's answer is not trusted blindly: the currency is checked again on saving, and the
    // reason is shown after the fixed beginning.
    EXPECT_TRUE(aboEcransMessage(s).startsWith(QStringLiteral("Rien n'a été enregistré : Cette prestation est en CDF")))
        << aboEcransMessage(s).toStdString();

    // Only services in another currency: nothing to record.
    await(repo.deleteService(usd));
    // Emptied so that the next check proves the sheet was not opened, rather than finding the
    // earlier list.
    offerts.clear();
    await(s->saisirPrestation());
    EXPECT_TRUE(offerts.isEmpty());
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("Aucun service facturable en USD n'est défini pour cette formule : "
                                                  "il n'y a rien à enregistrer."));
}

TEST_F(AboEcransTest, SansLeDroitRienNeSEnregistre)
{
    const QString fid = plan(models::ModeAbo::prestation);
    const QString id = abonne(fid, 0, 5);
    int questions = 0;
    ui::AbonneDetailScreen::Deps deps;
    deps.confirmer = [&](QWidget*, QString, QString) -> QCoro::Task<bool> {
        ++questions;
        co_return true;
    };
    ui::AbonneDetailScreen* s = detail(id, deps, false);
    ASSERT_TRUE(waitUntil([&] { return s->formule().has_value(); }));
    // The two buttons differ: the payment button exists but is hidden, while the service button is
    // not created at all.
    EXPECT_FALSE(f<QPushButton>(s, "abonneDetailEncaisser")->isVisible());
    EXPECT_EQ(f<QPushButton>(s, "abonneDetailPrestation"), nullptr);
    // Built by hand and not stored. That is enough, because the right must be checked before the
    // payment is looked up or the user questioned.
    models::PaiementAbo p;
    p.id = QStringLiteral("p1");
    p.abonneId = id;
    p.montant = 5;
    // Called directly, as the action itself has to refuse and not rely on its button being hidden.
    await(s->annulerPaiement(p));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("Vous n'avez pas le droit de gérer les abonnements."));
}

TEST_F(AboEcransTest, OffreSuppressionDeFormuleConfirmeeEnRouge)
{
    const QString fid = plan(models::ModeAbo::fixe, 10);
    ui::OffreAboScreen::Deps deps;
    deps.user = test::abonnesUser(true);
    deps.documents = store;
    // Answers as if the user had pressed delete: no edited plan, and the deletion flag set.
    deps.feuilleFormule = [](QWidget*, std::optional<models::FormuleAbo>, QList<models::ServiceAbo>,
                             bool peutSupprimer) -> QCoro::Task<std::optional<ui::ResultatFormuleAbo>> {
        EXPECT_TRUE(peutSupprimer);
        co_return ui::ResultatFormuleAbo{std::nullopt, true};
    };
    auto* s = new ui::OffreAboScreen(deps, &host.host);
    s->show();
    ASSERT_TRUE(waitUntil([&] { return s->formules().size() == 1; }));

    // The real dialog: red "Supprimer", and "Annuler" keeps the plan.
    QCoro::Task<void> suppression = s->editerFormule(s->formules().first());
    // The task just started is suspended on the dialog. It is kept in a variable, so the test can
    // answer the dialog before awaiting the end.
    QPushButton* confirmer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The dialog is a window of its own, so it is searched for among the top-level widgets and
        // not below the screen.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!confirmer)
                confirmer = w->findChild<QPushButton*>(QStringLiteral("offreAboSuppressionConfirm"));
        return confirmer != nullptr;
    }));
    EXPECT_EQ(confirmer->text(), QStringLiteral("Supprimer"));
    EXPECT_TRUE(confirmer->styleSheet().contains(theme::css(theme::brandRed())));
    confirmer->window()->findChild<QPushButton*>(QStringLiteral("offreAboSuppressionCancel"))->click();
    await(std::move(suppression));
    // Read through the repository, so it is the stored plan that must have survived the
    // cancellation and not just the list on screen.
    EXPECT_TRUE(await(repo.fetchFormules()).size() == 1);

    // Replaces the real dialog with an immediate yes; a new screen is built to take it into
    // account.
    deps.confirmerSuppression = [](QWidget*, QString, QString) -> QCoro::Task<bool> { co_return true; };
    delete s;
    s = new ui::OffreAboScreen(deps, &host.host);
    ASSERT_TRUE(waitUntil([&] { return s->formules().size() == 1; }));
    await(s->editerFormule(s->formules().first()));
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("Formule supprimée."));
    EXPECT_TRUE(await(repo.fetchFormules()).isEmpty());
    EXPECT_TRUE(stocke(QStringLiteral("aboFormules/") + fid).isEmpty());

    // Without the right the sheet offers no deletion.
    models::FormuleAbo existante;
    existante.id = QStringLiteral("x");
    // The last argument is the right to delete. With the same existing plan, the button must
    // appear for true and be absent for false.
    ui::FormuleAboSheet feuille(existante, {}, false);
    EXPECT_EQ(feuille.findChild<QPushButton*>(QStringLiteral("formuleAboSupprimer")), nullptr);
    ui::FormuleAboSheet permise(existante, {}, true);
    EXPECT_NE(permise.findChild<QPushButton*>(QStringLiteral("formuleAboSupprimer")), nullptr);
}

TEST_F(AboEcransTest, UnPrixRefuseDitPourquoiEtNeFermePasLaFeuille)
{
    struct Cas {
        const char* texte;
        bool accepte;
        double valeur;
    };
    // The same texts go through both sheets. An empty price is accepted and means 0, unlike a text
    // that cannot be read.
    const Cas cas[] = {{"1e5", false, 0}, {"inf", false, 0}, {"1,000", false, 0}, {"-3", false, 0},
                       {"1 250,5", true, 1250.5}, {"", true, 0}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        ui::FormuleAboSheet formule(std::nullopt, {}, false, &host.host);
        // The name is filled in so that the price alone can cause a refusal.
        formule.findChild<QLineEdit*>(QStringLiteral("formuleAboNom"))->setText(QStringLiteral("Mensuel"));
        formule.findChild<QLineEdit*>(QStringLiteral("formuleAboMontant"))->setText(QString::fromUtf8(c.texte));
        // A refusal shows in the return value: the sheet reports false and stays as it was, with
        // the reason in a snack bar that names the field.
        EXPECT_EQ(formule.enregistrer(), c.accepte);
        if (c.accepte)
            EXPECT_DOUBLE_EQ(formule.resultat().formule->montantFixe, c.valeur);
        else
            EXPECT_TRUE(aboEcransMessage(&formule).startsWith(QStringLiteral("Montant : ")));

        ui::ServiceAboSheet service(std::nullopt, false, &host.host);
        service.findChild<QLineEdit*>(QStringLiteral("serviceAboNom"))->setText(QStringLiteral("Lavage"));
        service.findChild<QLineEdit*>(QStringLiteral("serviceAboPrix"))->setText(QString::fromUtf8(c.texte));
        EXPECT_EQ(service.enregistrer(), c.accepte);
        if (c.accepte)
            EXPECT_DOUBLE_EQ(service.resultat().service->prixUnitaire, c.valeur);
        else
            EXPECT_TRUE(aboEcransMessage(&service).startsWith(QStringLiteral("Prix : ")));
    }
}

TEST_F(AboEcransTest, OffreImportRendCompteDeCeQuiEstEcrit)
{
    QList<models::CatalogItem> catalogue;
    // Has no "service" nature, so it must be filtered out before the sheet opens: 502 items go in
    // and 501 are proposed.
    models::CatalogItem produit;
    produit.name = QStringLiteral("Savon");
    catalogue << produit;
    // One more than the 500 that fit in a batch, so the import needs a second commit holding a
    // single service.
    for (int i = 0; i < 501; ++i) {
        models::CatalogItem c;
        c.id = QStringLiteral("c%1").arg(i);
        c.nature = QStringLiteral("service");
        c.name = QStringLiteral("Service %1").arg(i);
        c.pv = 5;
        catalogue << c;
    }
    int proposes = 0;
    ui::OffreAboScreen::Deps deps;
    deps.user = test::abonnesUser(true);
    deps.documents = store;
    // Returns a copy of the list as it stands at the time of the call; the test changes the list
    // between imports.
    deps.catalogue = [&](QString) -> QCoro::Task<QList<models::CatalogItem>> {
        QList<models::CatalogItem> copie = catalogue;
        co_return copie;
    };
    deps.feuilleImport = [&](QWidget*, QList<models::CatalogItem> l) -> QCoro::Task<QList<models::CatalogItem>> {
        proposes = int(l.size());
        co_return l;
    };
    // Left hidden: five hundred rows painted at each snapshot would only slow the test.
    auto* s = new ui::OffreAboScreen(deps, &host.host);

    // The second batch is refused by the server: the first 500 stay.
    store->refuserDepuis = store->commits + 2;
    // The refusal starts at a commit number, counted from those already made: two further on lets
    // the next commit through and stops the one after. The message must count what was really
    // written, 500 of 501.
    await(s->importerDuCatalogue());
    EXPECT_EQ(proposes, 501);
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("500 service(s) sur 501 repris du catalogue. "
                                                  "Le reste n'a pas été enregistré : Quota dépassé."));
    EXPECT_EQ(await(repo.fetchServices()).size(), 500);

    // Every batch refused: nothing written.
    store->refuserDepuis = store->commits + 1;
    // One further on refuses the very next commit, so nothing is written and the message gives no
    // count.
    await(s->importerDuCatalogue());
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("Rien n'a été enregistré : Quota dépassé."));

    // Zero turns the refusals off again.
    store->refuserDepuis = 0;
    // Keeps the product and one service, so a single service must be reported as imported.
    catalogue = {catalogue.at(0), catalogue.at(1)};
    await(s->importerDuCatalogue());
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("1 service(s) repris du catalogue."));

    // With the product alone nothing is left after filtering, and the user is told why instead of
    // seeing an empty sheet.
    catalogue = {produit};
    await(s->importerDuCatalogue());
    EXPECT_EQ(aboEcransMessage(s), QStringLiteral("Le catalogue ne contient aucun service actif à reprendre."));

    // The same item twice, without an identifier: ticking both must count 2, so the selection goes
    // by row and not by item. At the start nothing is ticked and the button is disabled.
    ui::ImportAboSheet feuille({catalogue.at(0), catalogue.at(0)});
    auto* reprendre = feuille.findChild<QPushButton*>(QStringLiteral("importAboReprendre"));
    EXPECT_EQ(reprendre->text(), QStringLiteral("Reprendre 0 service(s)"));
    EXPECT_FALSE(reprendre->isEnabled());
    feuille.cocher(0, true);
    feuille.cocher(1, true);
    EXPECT_EQ(reprendre->text(), QStringLiteral("Reprendre 2 service(s)"));
}

TEST_F(AboEcransTest, OffreImportRefuseApresLaFermetureDeLaPage)
{
    QList<models::CatalogItem> catalogue;
    for (int i = 0; i < 3; ++i) {
        models::CatalogItem c;
        c.id = QStringLiteral("c%1").arg(i);
        c.nature = QStringLiteral("service");
        c.name = QStringLiteral("Service %1").arg(i);
        catalogue << c;
    }
    ui::OffreAboScreen::Deps deps;
    deps.user = test::abonnesUser(true);
    deps.documents = store;
    // Captures the list by value, as it does not change in this test, and the task returns its own
    // copy.
    deps.catalogue = [catalogue](QString) -> QCoro::Task<QList<models::CatalogItem>> {
        QList<models::CatalogItem> copie = catalogue;
        co_return copie;
    };
    deps.feuilleImport = [](QWidget*, QList<models::CatalogItem> l) -> QCoro::Task<QList<models::CatalogItem>> {
        co_return l;
    };
    auto* s = new ui::OffreAboScreen(deps, &host.host);
    s->show();

    // The page is left while the server has not answered; its refusal still shows.
    store->retenir = true;
    // The hold keeps the commit waiting and the number makes it the one to be refused, so the
    // refusal can be released after the page is gone.
    store->refuserDepuis = store->commits + 1;
    const int avant = store->commits;
    QCoro::Task<void> import = s->importerDuCatalogue();
    // The commit must have reached the store before the page is deleted. Otherwise the test would
    // cover leaving the page before the import had begun to write.
    ASSERT_TRUE(waitUntil([&] { return store->commits > avant; }));
    delete s;
    store->retenir = false;
    // The import resumes here without its page, so it must not touch it again and has to report on
    // the host widget.
    await(std::move(import));
    EXPECT_EQ(aboEcransMessage(&host.host), QStringLiteral("Rien n'a été enregistré : Quota dépassé."));
}

TEST(AboDetailTextes, RecuEtCible)
{
    models::Abonne a;
    a.nom = QStringLiteral("Awa");
    models::FormuleAbo f;
    f.nom = QStringLiteral("Gym");
    models::PaiementAbo p;
    p.montant = 10;
    p.devise = QStringLiteral("USD");
    p.at = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    // One state still owes 15 and has no due date; the other owes nothing and is due on 1 April.
    // They lead to the two possible endings of the receipt.
    models::EtatAbonne reste;
    reste.solde = 15;
    reste.devise = QStringLiteral("USD");
    models::EtatAbonne aJour;
    aJour.echeance = QDate(2026, 4, 1);
    aJour.devise = QStringLiteral("USD");

    // With neither plan nor payment mode, the plan's line and the brackets after the date are left
    // out entirely.
    const QString sansMode = ui::AbonneDetailScreen::texteRecu(QStringLiteral("Zénith"), a, std::nullopt, reste, p);
    EXPECT_EQ(sansMode, QStringLiteral("Reçu de paiement — Zénith\n\nBonjour Awa,\n"
                                       "Nous confirmons la réception de 10 $ le 05/03/2026.\n"
                                       "Reste à régler : 15 $.\n\nMerci de votre confiance."));
    p.mode = QStringLiteral("Mobile Money");
    // The due date is the first day not covered, so a due date of 1 April gives "jusqu'au
    // 31/03/2026".
    const QString complet = ui::AbonneDetailScreen::texteRecu(QStringLiteral("Zénith"), a, f, aJour, p);
    EXPECT_TRUE(complet.contains(QStringLiteral("le 05/03/2026 (Mobile Money).\nFormule : Gym.\n"
                                                "Votre abonnement est à jour jusqu'au 31/03/2026.")))
        << complet.toStdString();

    // Neither number nor address: nothing to write to.
    EXPECT_FALSE(ui::AbonneDetailScreen::cible(a).canWrite());
    // An email address is enough on its own to make writing possible.
    a.email = QStringLiteral("awa@exemple.cd");
    EXPECT_TRUE(ui::AbonneDetailScreen::cible(a).canWrite());
}

TEST_F(AboEcransTest, FactureRecoitLesPrestationsDeLaPeriode)
{
    const QString fid = plan(models::ModeAbo::prestation);
    const QString id = abonne(fid);
    const QDateTime maintenant = zerya::now().toLocalTime();
    // One service today and one two months ago: the screen lists both, but only the first falls in
    // the current period.
    for (const QDateTime& at : {maintenant, maintenant.addMonths(-2)}) {
        models::Prestation p;
        p.abonneId = id;
        p.nom = QStringLiteral("Séance");
        p.prixUnitaire = 5;
        p.at = at;
        await(repo.enregistrerPrestation(p));
    }
    // Stays empty unless the invoice function is called, which separates "not opened" from "opened
    // without services".
    std::optional<ui::FactureAboSheet::Entree> recue;
    ui::AbonneDetailScreen::Deps deps;
    deps.facture = [&](QWidget*, ui::FactureAboSheet::Entree e) -> QCoro::Task<void> {
        recue = e;
        co_return;
    };
    ui::AbonneDetailScreen* s = detail(id, deps);
    ASSERT_TRUE(waitUntil([&] { return f<QWidget>(s, "abonneDetailPrestationLigne") != nullptr; }));
    // Both lines must have arrived first. With only today's loaded, the invoice would hold one
    // service even without filtering by period.
    ASSERT_TRUE(waitUntil([&] { return s->findChildren<QWidget*>(QStringLiteral("abonneDetailPrestationLigne")).size() == 2; }));
    await(s->ouvrirFacture());
    ASSERT_TRUE(recue.has_value());
    // Stops here if the count is wrong, as the next line reads the first element.
    ASSERT_EQ(recue->prestations.size(), 1);
    EXPECT_EQ(recue->prestations.first().at.date(), maintenant.date());
    EXPECT_EQ(recue->tenantId, QStringLiteral("t1"));
    EXPECT_TRUE(recue->formule.has_value());
}

// Who sees a subscriber's money: the balance, the totals, the amounts of the
// services and payments, the invoice and the payments' proofs.
TEST_F(AboEcransTest, DetailMontreLArgentSelonLesDroits)
{
    // This subscriber is billed by service and has an email address, so the screen has both
    // amounts to show and someone to write to.
    const QString presta = abonne(plan(models::ModeAbo::prestation), 0, 0, 0, QStringLiteral("awa@exemple.cd"));
    models::Prestation rendue;
    rendue.abonneId = presta;
    rendue.nom = QStringLiteral("Séance");
    rendue.qte = 2;
    rendue.prixUnitaire = 5;
    rendue.devise = QStringLiteral("USD");
    rendue.at = zerya::now().toLocalTime();
    await(repo.enregistrerPrestation(rendue));
    models::PaiementAbo paiement;
    paiement.abonneId = presta;
    paiement.montant = 7;
    paiement.devise = QStringLiteral("USD");
    paiement.at = zerya::now().toLocalTime();
    paiement.mode = QStringLiteral("Espèces");
    // Keeps the identifier given by the store, so the payment handed to proposerPreuve() is the
    // recorded one.
    paiement.id = await(repo.enregistrerPaiement(paiement));
    // A fixed plan's summary carries its price.
    models::Abonne autre;
    // A different telephone gives a different document, so both subscribers exist side by side.
    autre.nom = QStringLiteral("Jean");
    autre.telephone = QStringLiteral("0990000002");
    autre.formuleId = plan(models::ModeAbo::fixe, 20);
    autre.debut = zerya::now().toLocalTime();
    const QString fixe = await(repo.saveAbonne(autre));

    // Builds a user from a role and three separate rights. A city in the cash list is what makes
    // an agent a cashier here.
    const auto qui = [](const char* role, bool caisse, bool abonnements, bool vente) {
        models::AppUser u = test::abonnesUser(abonnements);
        u.role = QString::fromLatin1(role);
        if (caisse)
            u.cashCities = {QStringLiteral("kin")};
        u.canRegisterSale = vente;
        return u;
    };
    // Seeing money and managing are two separate expectations: the cashier has the first without
    // the second, the administrator has both by role alone, and the right to sell gives neither.
    const struct {
        const char* nom;
        models::AppUser user;
        bool argent;
        bool gerer;
    } cas[] = {
        {"administrateur", qui("tenant_admin", false, false, false), true, true},
        {"caissier", qui("agent", true, false, false), true, false},
        {"droit abonnements", qui("agent", false, true, false), true, true},
        {"commercial qui vend", qui("commercial", false, false, true), false, false},
    };
    // Every amount is written with its currency sign.
    const auto montants = [](QWidget* s) {
        // Collects the visible texts in which a digit is followed by a space and a dollar sign.
        // Visibility is judged relative to the screen, so a label inside a hidden panel does not
        // count.
        QStringList vus;
        for (const QLabel* l : s->findChildren<QLabel*>())
            if (l->isVisibleTo(s) && l->text().contains(QRegularExpression(QStringLiteral("\\d \\$"))))
                vus << l->text();
        return vus;
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::optional<ui::FactureAboSheet::Entree> facture;
        ui::AbonneDetailScreen::Deps deps;
        deps.user = c.user;
        deps.facture = [&](QWidget*, ui::FactureAboSheet::Entree e) -> QCoro::Task<void> {
            facture = e;
            co_return;
        };
        ui::AbonneDetailScreen* s = detail(presta, deps);
        // Waits for both lines, because a screen whose data has not arrived shows no amounts and
        // would pass as hiding them.
        ASSERT_TRUE(waitUntil([&] {
            return f<QWidget>(s, "abonneDetailPrestationLigne") && f<QWidget>(s, "abonneDetailPaiementLigne");
        }));
        EXPECT_EQ(!montants(s).isEmpty(), c.argent) << montants(s).join(" | ").toStdString();
        // These widgets exist for every user and are only hidden, whereas the invoice button
        // checked further down is not created without the right.
        for (const char* nom : {"abonneDetailArgent", "abonneDetailCumul", "abonneDetailPreuve"})
            EXPECT_EQ(f<QWidget>(s, nom)->isVisibleTo(s), c.argent) << nom;
        // Without the right to see money the line ends at the quantity; with it, the amounts
        // follow.
        EXPECT_EQ(f<QLabel>(s, "abonneDetailPrestationDetail")->text().endsWith(QStringLiteral(" · Qté 2")),
                  !c.argent);
        EXPECT_EQ(f<QPushButton>(s, "abonneDetailFacture") != nullptr, c.argent);
        EXPECT_EQ(f<QToolButton>(s, "abonneDetailModifier")->isVisibleTo(s), c.gerer);
        test::shootWidget(s, QStringLiteral("abonne_detail_%1").arg(QString::fromLatin1(c.nom).replace(' ', '_')));
        // Nor do the actions behind the hidden buttons open anything.
        await(s->ouvrirFacture());
        // The three calls are told apart by their traces: the invoice fills its variable, the
        // proof opens the write sheet and the edit opens the subscriber's form.
        await(s->proposerPreuve(paiement));
        await(s->modifier());
        EXPECT_EQ(facture.has_value(), c.argent);
        EXPECT_EQ(feuilles.contains(QStringLiteral("WriteToClient")), c.argent);
        EXPECT_EQ(feuilles.contains(QStringLiteral("AbonneFormSheet")), c.gerer);
        // The list belongs to the fixture and not to the pass, so names left here would count for
        // the next user.
        feuilles.clear();
        delete s;

        // The same user now opens the subscriber on a fixed plan, where the price could also leak
        // through the plan's summary.
        s = detail(fixe, deps);
        ASSERT_TRUE(waitUntil([&] { return s->formule().has_value(); }));
        // Only the price disappears: the plan's name and its monthly rhythm stay readable for
        // everyone.
        EXPECT_EQ(f<QLabel>(s, "abonneDetailFormule")->text(),
                  c.argent ? QStringLiteral("Gym — 20 $ par mois") : QStringLiteral("Gym — par mois"));
        EXPECT_EQ(!montants(s).isEmpty(), c.argent) << montants(s).join(" | ").toStdString();
        delete s;
    }
}
