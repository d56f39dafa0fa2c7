/*
 * Runs the subscription invoice sheet against fake services, so no file is written and nothing is
 * sent. A test builds an entry with factureAboEntree, gives it to the sheet with the spy's
 * services, awaits preparer(), then calls imprimer(), enregistrer() or envoyer(). What went out is
 * read from the spy's lists; what the user sees is read from child widgets found by object name
 * and from the host's snack bar. The services point back to the spy, so a flag set on it later
 * still changes how an open sheet's calls end.
 */
#include "subscribers/ui/facture_abo_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "tests/support/sheet_host.h"
#include "widgets/controls/snack_bar.h"

#include <QLabel>
#include <QPushButton>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;
using ui::FactureAboSheet;

namespace {

// The lambdas made by services() capture `this`, so the spy must stay in place and outlive the
// calls made through them.
struct FactureAboEspion {
    QStringList envois;
    QStringList impressions;
    bool envoiEnEchec = false;
    bool documentEnEchec = false;
    // True lets a send through at once. A test sets it to false before calling envoyer() and back
    // to true to let the send end.
    std::shared_ptr<bool> envoiLibre = std::make_shared<bool>(true);

    FactureAboSheet::Services services()
    {
        FactureAboSheet::Services s;
        s.reglages = [](QString) -> QCoro::Task<models::InvoiceSettings> { co_return models::InvoiceSettings{}; };
        s.document = [this](models::Abonne, models::FactureAbo f, std::optional<models::FormuleAbo>,
                            models::InvoiceSettings) -> QCoro::Task<QByteArray> {
            if (documentEnEchec)
                throw UserFacingError(QStringLiteral("police absente"));
            // The bytes are just the invoice number, which gives the sheet a document without
            // composing one.
            co_return f.numero.toUtf8();
        };
        s.imprimer = [this](QByteArray, QString job) -> QCoro::Task<bool> {
            impressions << job;
            co_return true;
        };
        // Reports a path under /tmp without writing anything there.
        s.ranger = [](QByteArray, QString nom) -> QCoro::Task<services::RangementFichier> {
            co_return services::RangementFichier{QStringLiteral("/tmp/") + nom, true};
        };
        s.envoyer = [this](QString tenant, QString conv, QByteArray, QString nom,
                           QString legende) -> QCoro::Task<void> {
            const auto libre = envoiLibre;
            // Sleeping through the event loop hands control back to the test between two looks at
            // the flag; a blocking wait on the same thread would never see it change.
            while (!*libre)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            // Checked after the wait and before the list is filled, so a failed send leaves no
            // entry in envois.
            if (envoiEnEchec)
                throw UserFacingError(QStringLiteral("stockage plein"));
            // Joined into one string so that a single comparison covers tenant, conversation, file
            // name and caption.
            envois << tenant + QLatin1Char('|') + conv + QLatin1Char('|') + nom + QLatin1Char('|') + legende;
            co_return;
        };
        return s;
    }
};

// The start month is 3 - (lignes - 1): the default 3 gives 15 January 2025, and with the clock at
// 20 March and 10 a month the invoice has three lines, 30 in all. Only 1 to 3 stay within January
// to March; 4 would ask for month 0, which is no valid date.
FactureAboSheet::Entree factureAboEntree(double paye, const QString& telephone = QStringLiteral("0810000001"),
                                         int lignes = 3)
{
    FactureAboSheet::Entree e;
    e.abonne.id = QStringLiteral("243810000001");
    e.abonne.telephone = telephone;
    e.abonne.debut = QDate(2025, 3 - (lignes - 1) / 1, 15).startOfDay();
    e.abonne.totalPaye = paye;
    models::FormuleAbo f;
    f.nom = QStringLiteral("Standard");
    f.montantFixe = 10;
    e.formule = f;
    e.maintenant = QDateTime(QDate(2025, 3, 20), QTime(12, 0));
    // Worked out from the fields set above, so it must come after them, and again whenever a test
    // changes one of them.
    e.etat = models::etatAbonne(e.abonne, e.formule, e.maintenant, 7);
    e.tenantId = QStringLiteral("t1");
    return e;
}

// The search goes through all descendants. The name must belong to an existing child of type W, as
// callers use the pointer directly.
template<class W>
W* factureAboEnfant(QWidget* s, const QString& name)
{
    return s->findChild<W*>(name);
}

} // namespace

TEST(FactureAboSheetTest, ResumeEtEnvoi)
{
    test::SheetHost host;
    FactureAboEspion espion;
    auto* s = new FactureAboSheet(factureAboEntree(0), espion.services(), &host.host, &host.host);
    // A child of a hidden window is never visible to Qt, so the isVisible() checks need the sheet
    // shown first.
    s->QWidget::show();
    EXPECT_TRUE(factureAboEnfant<QWidget>(s, "factureAboPreparation")->isVisible());
    await(s->preparer());
    EXPECT_FALSE(s->enPreparation());
    // 202503 matches the year and month of the entry's fixed clock, and the last part equals the
    // subscriber's id.
    EXPECT_EQ(factureAboEnfant<QLabel>(s, "factureAboNumero")->text(), QStringLiteral("ABO-202503-243810000001"));
    EXPECT_EQ(factureAboEnfant<QLabel>(s, "factureAboNetLabel")->text(), QStringLiteral("Net à payer"));
    EXPECT_EQ(factureAboEnfant<QLabel>(s, "factureAboNet")->text(), QStringLiteral("30 $"));

    await(s->imprimer());
    EXPECT_EQ(espion.impressions, QStringList{QStringLiteral("ABO-202503-243810000001.pdf")});

    // A send holds the other rows until it ends.
    *espion.envoiLibre = false;
    bool fini = false;
    // Not awaited on purpose: the task runs up to the wait inside the fake and returns, which lets
    // the test look at the sheet in the middle of the send.
    QCoro::connect(s->envoyer(), s, [&fini] { fini = true; });
    EXPECT_EQ(s->action(), QStringLiteral("envoi"));
    EXPECT_FALSE(factureAboEnfant<QPushButton>(s, "factureAbo_fichier")->isEnabled());
    EXPECT_TRUE(factureAboEnfant<QWidget>(s, "factureAboAnneau_envoi")->isVisible());
    await(s->enregistrer()); // refused while the send runs
    *espion.envoiLibre = true;
    ASSERT_TRUE(test::waitUntil([&] { return fini; }));
    EXPECT_EQ(espion.envois, QStringList{QStringLiteral("t1|243810000001|ABO-202503-243810000001.pdf|Votre facture "
                                                        "ABO-202503-243810000001 — 30 $ à régler.")});
    EXPECT_EQ(ui::SnackBar::current(&host.host)->message(), QStringLiteral("Facture envoyée sur WhatsApp."));
}

TEST(FactureAboSheetTest, SoldeeSansNumeroEtEchecs)
{
    test::SheetHost host;
    FactureAboEspion espion;
    // Stays set for the second sheet below, whose send is the one that fails.
    espion.envoiEnEchec = true;
    // Paid ahead: settled, the caption names the number alone.
    auto* s = new FactureAboSheet(factureAboEntree(50, QStringLiteral("  ")), espion.services(), &host.host, &host.host);
    s->QWidget::show();
    await(s->preparer());
    // 50 paid against three months at 10 leaves nothing due, so the label changes from the net to
    // pay to settled.
    EXPECT_EQ(factureAboEnfant<QLabel>(s, "factureAboNetLabel")->text(), QStringLiteral("Soldé"));
    EXPECT_EQ(FactureAboSheet::legende(s->facture()), QStringLiteral("Votre facture ABO-202503-243810000001."));
    // A phone made of two spaces counts as no number. That blocks the sending row alone; saving to
    // a file still works.
    EXPECT_EQ(factureAboEnfant<QLabel>(s, "factureAboSous_envoi")->text(), QStringLiteral("Cet abonné n'a pas de numéro."));
    EXPECT_FALSE(factureAboEnfant<QPushButton>(s, "factureAbo_envoi")->isEnabled());
    EXPECT_TRUE(factureAboEnfant<QPushButton>(s, "factureAbo_fichier")->isEnabled());
    await(s->enregistrer());
    EXPECT_EQ(ui::SnackBar::current(&host.host)->message(), QStringLiteral("Facture enregistrée."));

    // A failed send keeps the sheet and says why.
    auto* t = new FactureAboSheet(factureAboEntree(0), espion.services(), &host.host, &host.host);
    await(t->preparer());
    await(t->envoyer());
    EXPECT_EQ(ui::SnackBar::current(&host.host)->message(), QStringLiteral("L'envoi a échoué : stockage plein"));
    // The action is cleared after a failure too; left set, it would keep the sheet looking busy.
    EXPECT_TRUE(t->action().isEmpty());

    // Set once the second sheet has its document, so only the third one fails to prepare.
    // preparer() reports the failure in the snack bar and does not throw it to its caller.
    espion.documentEnEchec = true;
    auto* u = new FactureAboSheet(factureAboEntree(0), espion.services(), &host.host, &host.host);
    await(u->preparer());
    EXPECT_FALSE(u->aUnDocument());
    EXPECT_EQ(ui::SnackBar::current(&host.host)->message(),
              QStringLiteral("La facture n'a pas pu être composée : police absente"));
    // With no document, printing ends before the service is called. The spy serves all three
    // sheets, so an empty list means none of them printed.
    await(u->imprimer());
    EXPECT_EQ(espion.impressions.size(), 0);
}

TEST(FactureAboSheetTest, NeufLignesEnMontrentSix)
{
    test::SheetHost host;
    FactureAboEspion espion;
    FactureAboSheet::Entree e = factureAboEntree(0);
    e.abonne.debut = QDate(2024, 7, 1).startOfDay(); // July to March: nine months unpaid
    e.etat = models::etatAbonne(e.abonne, e.formule, e.maintenant, 7);
    auto* s = new FactureAboSheet(e, espion.services(), &host.host, &host.host);
    // preparer() is not called here: the lines are there from construction. July to December 2024
    // gives six and January to March 2025 three more; six are shown and the other three are
    // counted in the last label.
    EXPECT_EQ(s->facture().lignes.size(), 9);
    EXPECT_EQ(s->findChildren<QLabel*>(QStringLiteral("factureAboLigne")).size(), 6);
    EXPECT_EQ(factureAboEnfant<QLabel>(s, "factureAboPlus")->text(), QStringLiteral("… et 3 autre(s) ligne(s)"));
}

TEST(FactureAboSheetTest, FermeePendantLaPreparationNeMontreRien)
{
    test::SheetHost host;
    FactureAboEspion espion;
    FactureAboSheet::Services s = espion.services();
    auto libre = std::make_shared<bool>(false);
    s.document = [libre](models::Abonne, models::FactureAbo, std::optional<models::FormuleAbo>,
                         models::InvoiceSettings) -> QCoro::Task<QByteArray> {
        while (!*libre)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        throw UserFacingError(QStringLiteral("trop tard"));
    };
    auto* sheet = new FactureAboSheet(factureAboEntree(0), s, &host.host, &host.host);
    // The task is kept so that its outcome can still be awaited after the sheet is gone; by now it
    // is waiting on the document.
    QCoro::Task<void> preparation = sheet->preparer();
    delete sheet;
    *libre = true;
    // The document fails with its own error, but the caller must get OwnerGone, and no message may
    // appear on the host, which is still alive.
    EXPECT_THROW(test::await(std::move(preparation)), OwnerGone);
    EXPECT_EQ(ui::SnackBar::current(&host.host), nullptr);
}
