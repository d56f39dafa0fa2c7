/*
 * Checks the card that sums up the sending of manual extracts, together with the sheets and dialog
 * it opens for the hour, the template and the preview. A test feeds settings to the card through
 * afficher(), reads the visible labels, or starts one of its coroutines, answers the dialog or
 * sheet, and then awaits the end. Choices are verified in the settings document stored on the
 * cloud, and the template list comes from a fake functions server.
 */
#include "hr/ui/carte_envoi.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <memory>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using ui::CarteEnvoi;

namespace {

const QString kCarteReglages = QStringLiteral("tenants/t1/automations/rh");

// The shape in which the listing function returns a template: its text is not a field of its own
// but sits in the component of type BODY.
QVariantMap carteModele(const QString& nom, const QString& statut, const QString& corps)
{
    return {{"name", nom},
            {"status", statut},
            {"category", "UTILITY"},
            {"language", "fr_FR"},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", corps}}}}};
}

class CarteEnvoiTest : public ::testing::Test {
protected:
    CarteEnvoiTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }

    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // The installed settings name no functions host, so the repository and the card are each
        // given a client with the fake server's address.
        carte = std::make_unique<CarteEnvoi>(
            data::RhRepository(QStringLiteral("t1"), cloud.documents(), data::CallableClient(server.url(), nullptr)),
            data::CallableClient(server.url(), nullptr), &host.host);
        carte->resize(640, carte->sizeHint().height());
        carte->show();
    }
    // Sheets close before the card that opened them is destroyed, and pending events run before
    // the cloud app is reset.
    void TearDown() override
    {
        host.closeSheets();
        carte.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    // Skips hidden widgets, so null means "not shown" as well as "not there". Callers that
    // dereference the result rely on the widget being visible.
    template<class W>
    W* un(const char* nom) const
    {
        for (W* w : carte->findChildren<W*>(QString::fromLatin1(nom)))
            if (w->isVisibleTo(carte.get()))
                return w;
        return nullptr;
    }
    // Reads the server's copy, so a choice counts only once it has really been written.
    models::ReglagesRh stocke()
    {
        return models::ReglagesRh::fromMap(await(cloud.documents()->doc(kCarteReglages).get(cloud::Source::Server)).data);
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::SheetHost host;
    std::unique_ptr<CarteEnvoi> carte;
};

} // namespace

TEST_F(CarteEnvoiTest, TheLastSendLineAddsOnlyWhatItKnows)
{
    // The title decides: without one the line stays empty, even with a day and three rounds. After
    // it, an empty day and zero rounds are left out along with their separator.
    const struct {
        QString titre;
        QString jour;
        int tours;
        QString attendu;
    } cas[] = {
        {"", "lundi 2 mars", 3, ""},
        {"Article 4 — Repos", "", 0, "Dernier envoi : Article 4 — Repos"},
        {"Article 4 — Repos", "lundi 2 mars", 0, "Dernier envoi : Article 4 — Repos · lundi 2 mars"},
        {"Article 4 — Repos", "lundi 2 mars", 2, "Dernier envoi : Article 4 — Repos · lundi 2 mars · 2 tour(s) complet(s)"},
        {"Article 4 — Repos", "", 1, "Dernier envoi : Article 4 — Repos · 1 tour(s) complet(s)"},
    };
    for (const auto& c : cas) {
        models::ReglagesRh r;
        r.dernierTitre = c.titre;
        r.dernierJour = c.jour;
        r.tours = c.tours;
        EXPECT_EQ(CarteEnvoi::ligneDernierEnvoi(r), c.attendu);
        carte->afficher(r, 5);
        QLabel* ligne = un<QLabel>("carteEnvoiDernier");
        // When the line is empty the label may be hidden and un() gives null, which is compared as
        // an empty text.
        EXPECT_EQ(ligne ? ligne->text() : QString(), c.attendu);
    }
}

TEST_F(CarteEnvoiTest, WithoutATemplateTheWarningShowsAndTheButtonsStay)
{
    models::ReglagesRh r;
    r.extraitActif = true;
    r.extraitHeure = 7;
    carte->afficher(r, 5);
    EXPECT_TRUE(un<QWidget>("carteEnvoiAlerte"));
    EXPECT_EQ(un<ui::ElidedLabel>("carteEnvoiModeleValeur")->text(), "Non choisi");
    EXPECT_EQ(un<ui::ElidedLabel>("carteEnvoiHeureValeur")->text(), "07 h");
    EXPECT_TRUE(un<QPushButton>("carteEnvoiApercu")->isEnabled());
    // A missing template raises the warning but does not disable the buttons; only setOccupe(true)
    // does.
    EXPECT_TRUE(un<QPushButton>("carteEnvoiEnvoyer")->isEnabled());
    EXPECT_EQ(un<QLabel>("carteEnvoiExplication")->text(),
              "Toute l'équipe reçoit un extrait du manuel, dans l'ordre, sans jamais deux fois le même.");
    test::shootWidget(carte.get(), QStringLiteral("carte_envoi_sans_modele"));

    // Busy: the two buttons wait.
    carte->setOccupe(true);
    EXPECT_FALSE(un<QPushButton>("carteEnvoiApercu")->isEnabled());
    EXPECT_FALSE(un<QPushButton>("carteEnvoiEnvoyer")->isEnabled());
    carte->setOccupe(false);

    r.extraitTemplate = "extrait_manuel";
    // Beyond the hours the dialog offers, yet the card shows it as it is instead of correcting it.
    r.extraitHeure = 23; // written by another client
    carte->afficher(r, 5);
    EXPECT_FALSE(un<QWidget>("carteEnvoiAlerte"));
    EXPECT_EQ(un<ui::ElidedLabel>("carteEnvoiModeleValeur")->text(), "extrait_manuel");
    EXPECT_EQ(un<ui::ElidedLabel>("carteEnvoiHeureValeur")->text(), "23 h");

    // Off: no warning, whatever the template.
    r.extraitActif = false;
    r.extraitTemplate.clear();
    carte->afficher(r, 5);
    EXPECT_FALSE(un<QWidget>("carteEnvoiAlerte"));
}

TEST_F(CarteEnvoiTest, TheHourDialogOffersSixToTwentyAndSavesTheChoice)
{
    carte->afficher({}, 3);
    // The coroutine runs up to its first wait at once, so the dialog is already there on the next
    // line. It is awaited only after the answer.
    QCoro::Task<void> choix = carte->choisirHeure();
    QDialog* d = test::SheetHost::shownDialog("heureDialog");
    ASSERT_TRUE(d);
    QStringList heures;
    for (QPushButton* b : d->findChildren<QPushButton*>("heureOption"))
        heures << b->text();
    // Six to twenty, both included, makes 15; index 1 is therefore 07 h 00, saved as 7.
    ASSERT_EQ(heures.size(), 15);
    EXPECT_EQ(heures.first(), "06 h 00");
    EXPECT_EQ(heures.last(), "20 h 00");
    d->findChildren<QPushButton*>("heureOption").at(1)->click();
    await(std::move(choix));
    // Polled, because the write may reach the store after the choice itself has finished.
    EXPECT_TRUE(test::waitUntil([&] { return stocke().extraitHeure == 7; }));

    // Closed without a choice: nothing is written.
    QCoro::Task<void> ferme = carte->choisirHeure();
    test::SheetHost::shownDialog("heureDialog")->reject();
    await(std::move(ferme));
    test::drainEvents();
    EXPECT_EQ(stocke().extraitHeure, 7);
}

TEST_F(CarteEnvoiTest, TheTemplateSheetListsTheApprovedOnesAndSavesTheTapped)
{
    // One status is in lower case and the other is pending. A single line in the sheet shows that
    // approval is recognised whatever the case and that the pending template is left out.
    server.on("listTemplates", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"templates", QVariantList{carteModele("extrait_manuel", "approved", "Bonjour {{1}},\n{{2}}\n{{3}}"),
                                       carteModele("relance", "PENDING", "En attente")}}});
    });
    models::ReglagesRh r;
    r.extraitActif = true;
    r.extraitHeure = 9;
    carte->afficher(r, 3);
    QCoro::Task<void> choix = carte->choisirModele();
    ui::ModeleSheet* sheet = host.openedSheet<ui::ModeleSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel*>("modeleNote")->text(),
              "Il lui faut TROIS variables : le prénom, le titre de l'article, puis son texte.");
    const QList<ui::TapFrame*> lignes = sheet->findChildren<ui::TapFrame*>("modeleLigne");
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0]->findChild<QLabel*>("modeleNom")->text(), "extrait_manuel");
    // The line breaks of the body become spaces, which keeps the excerpt on one flow of text.
    EXPECT_EQ(lignes[0]->findChild<ui::TexteCoupe*>("modeleCorps")->texte(), "Bonjour {{1}}, {{2}} {{3}}");
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("modele_extrait_sheet"));
    lignes[0]->onTap();
    await(std::move(choix));
    // The whole settings are compared: besides the template name, its language is saved, and the
    // active switch and the hour shown on the card come along unchanged.
    models::ReglagesRh attendu = r;
    attendu.extraitTemplate = "extrait_manuel";
    attendu.extraitTemplateLang = "fr_FR";
    EXPECT_TRUE(test::waitUntil([&] { return stocke() == attendu; }));
}

TEST_F(CarteEnvoiTest, AFailedListingStillOpensTheSheetAndSaysWhy)
{
    server.on("listTemplates", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Compte WhatsApp non raccordé", 400);
    });
    carte->afficher({}, 3);
    QCoro::Task<void> choix = carte->choisirModele();
    ui::ModeleSheet* sheet = host.openedSheet<ui::ModeleSheet>();
    ASSERT_TRUE(sheet);
    // The failure takes the place of the usual note on the three variables, and the list stays
    // empty.
    EXPECT_EQ(sheet->findChild<QLabel*>("modeleNote")->text(),
              "Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou réseau).");
    EXPECT_TRUE(sheet->findChildren<ui::TapFrame*>("modeleLigne").isEmpty());
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("modele_extrait_sheet_echec"));
    host.closeSheets();
    await(std::move(choix));
    // Closing without a choice writes nothing, so the settings document has no data.
    EXPECT_TRUE(await(cloud.documents()->doc(kCarteReglages).get(cloud::Source::Server)).data.isEmpty());
}

TEST_F(CarteEnvoiTest, APreviewSheetShowsItsCounts)
{
    models::ResultatEnvoi r;
    r.ok = true;
    r.destinataires = 12;
    r.position = "Article 3 · 1/2";
    r.apercu = "Bonjour Awa,\n*Article 3 — Retards*\nTout retard se signale avant 8 h.";
    EXPECT_EQ(ui::ApercuSheet::ligneDestinataires(r), "12 destinataire(s) · position Article 3 · 1/2");
    // The count is that of QString::size(), in UTF-16 units, line breaks and asterisks included.
    EXPECT_EQ(ui::ApercuSheet::ligneCaracteres(r),
              QString::number(r.apercu.size()) + " caractères — un modèle Meta en accepte 1024.");
    QCoro::Task<void> ouvert = ui::ApercuSheet::ouvrir(&host.host, r);
    ui::ApercuSheet* sheet = host.openedSheet<ui::ApercuSheet>();
    ASSERT_TRUE(sheet);
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("apercu_extrait_sheet"));
    // The task returned by ouvrir() ends with the sheet, so it must be closed before the await.
    host.closeSheets();
    await(std::move(ouvert));
}
