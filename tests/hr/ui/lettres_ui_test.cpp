#include "hr/ui/lettre_composer_screen.h"
#include "hr/ui/lettres_screen.h"

#include "base/values.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "hr/services/lettre_pdf.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "session/tenant_controller.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>

using namespace zerya;
using models::FormeLettre;
using models::Lettre;
using test::await;
using test::FakeFunctionsServer;
using ui::CanalSheet;
using ui::FicheLettre;
using ui::LettreComposerScreen;
using ui::LettresScreen;
using ui::SnackBar;

namespace {

using Reply = FakeFunctionsServer::Reply;

class LettresUiTest : public ::testing::Test {
protected:
    LettresUiTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        services::setPdfViewer([this](QObject*, QString chemin, QString titre, QString) -> QCoro::Task<void> {
            pdfs << titre;
            chemins << chemin;
            // A viewer opened from a sheet still open would stand beneath it.
            int ouvertes = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                ouvertes += qobject_cast<ui::ZeryaSheet*>(w) && w->isVisible() ? 1 : 0;
            feuillesSousLeLecteur << ouvertes;
            co_return;
        });
        server.on("rhNumeroLettre", [](const auto&) { return Reply::ok(QVariantMap{{"numero", "LT-2026-0007"}}); });
        server.on("rhEnvoyerLettre", [](const auto&) { return Reply::ok(QVariantMap{{"whatsapp", 1}}); });
    }

    ~LettresUiTest() override
    {
        host.closeSheets();
        test::drainEvents();
        services::setPdfViewer({});
        cloud::resetCloudApp();
    }

    // Signs this device in and gives the session's user.
    models::AppUser connecter(const QString& role, const QString& nom, const QStringList& droits = {})
    {
        moi = cloud.signInAs(role, QStringLiteral("t1"), droits);
        models::AppUser user(moi.uid, nom, moi.email, QStringLiteral("t1"), role);
        user.canHr = droits.contains(QStringLiteral("canHr"));
        return user;
    }

    ui::RhOnglet onglet(const models::AppUser& user) const
    {
        state::AppContext context;
        context.tenant = espace.get();
        return ui::RhOnglet{data::RhRepository(QStringLiteral("t1"), cloud.documents()), user, context,
                            cloud.documents(), data::CallableClient()};
    }
    // The workspace as the session follows it.
    void nommerLEspace(const QString& nom)
    {
        deposer("tenants/t1", {{"displayName", nom}});
        espace = std::make_unique<state::TenantController>();
        espace->load(QStringLiteral("t1"));
        ASSERT_TRUE(test::waitUntil([&] { return espace->tenant() && espace->tenant()->displayName == nom; }));
    }

    // Written as the server would, past the rules.
    void deposer(const QString& chemin, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{{cloud::WriteKind::Set, chemin, data}};
        cloud.backend->runSync([writes](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    void lettre(const QString& id, QVariantMap data, int jour)
    {
        data.insert("creeeLe", QDateTime(QDate(2026, 3, jour), QTime(9, 0), Qt::UTC));
        deposer("tenants/t1/rhLettres/" + id, data);
    }
    void travailleur(const QString& id, const QVariantMap& data) { deposer("tenants/t1/rhTravailleurs/" + id, data); }

    QList<cloud::DocumentSnapshot> stockees()
    {
        return await(cloud.documents()->collection("tenants/t1/rhLettres").get(cloud::Source::Server)).docs;
    }

    template<class W>
    static W* child(QWidget* parent, const char* name)
    {
        return parent->findChild<W*>(QString::fromLatin1(name));
    }
    static QString snack(QWidget* w)
    {
        SnackBar* s = SnackBar::current(w);
        return s && s->isVisible() ? s->message() : QString();
    }
    static void fermerSnack(QWidget* w)
    {
        if (SnackBar* s = SnackBar::current(w))
            s->dismiss();
        test::drainEvents();
    }
    static QStringList titres(QWidget* ecran)
    {
        QStringList out;
        for (auto* l : ecran->findChildren<ui::ElidedLabel*>("lettresLigneTitre"))
            out << l->text();
        return out;
    }
    // The composer, shown over the host and loaded.
    std::unique_ptr<LettreComposerScreen> composer(const models::AppUser& user, FormeLettre forme,
                                                   std::optional<Lettre> reprise = std::nullopt)
    {
        auto ecran = std::make_unique<LettreComposerScreen>(onglet(user), forme, std::move(reprise), &host.host);
        ecran->resize(900, 760);
        ecran->show();
        EXPECT_TRUE(test::waitUntil([&] { return !ecran->chargement(); }));
        test::drainEvents();
        return ecran;
    }
    static void puce(QWidget* ecran, const QString& nom)
    {
        for (auto* b : ecran->findChildren<QPushButton*>("composerPuce"))
            if (b->text() == nom) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no chip " << nom.toStdString();
    }
    static void remplir(QWidget* ecran, const QString& objet, const QString& corps)
    {
        child<QLineEdit>(ecran, "composerObjet")->setText(objet);
        child<QPlainTextEdit>(ecran, "composerCorps")->setPlainText(corps);
    }
    static void menu(QWidget* ecran, const char* action)
    {
        auto* bouton = child<QToolButton>(ecran, "composerMenu");
        ASSERT_TRUE(bouton && bouton->menu());
        for (QAction* a : bouton->menu()->actions())
            if (a->objectName() == QLatin1String(action))
                a->trigger();
    }
    // Presses send and answers the channel sheet with its button.
    void envoyer(QWidget* ecran)
    {
        child<QToolButton>(ecran, "composerEnvoyer")->click();
        CanalSheet* canal = host.openedSheet<CanalSheet>();
        ASSERT_TRUE(canal);
        child<QPushButton>(canal, "canalValider")->click();
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::SheetHost host;
    test::TestUser moi;
    std::unique_ptr<state::TenantController> espace;
    QStringList pdfs;
    QStringList chemins;
    QList<int> feuillesSousLeLecteur;
};

} // namespace

// ---- The list

TEST_F(LettresUiTest, APlainUserSeesWhatTheyWroteAndReceivedOnceHrSeesEverything)
{
    const models::AppUser agent = connecter("agent", "Awa");
    lettre("ecrite", {{"objet", "Écrite"}, {"auteurUid", agent.uid}}, 1);
    lettre("recue", {{"objet", "Reçue"}, {"auteurUid", "u-x"}, {"destinatairesUid", QVariantList{agent.uid}}}, 3);
    lettre("lesDeux", {{"objet", "Les deux"}, {"auteurUid", agent.uid}, {"destinatairesUid", QVariantList{agent.uid}}},
           2);
    lettre("autre", {{"objet", "Autre"}, {"auteurUid", "u-x"}, {"destinatairesUid", QVariantList{"u-y"}}}, 4);
    {
        LettresScreen ecran(onglet(agent));
        ecran.resize(700, 600);
        ecran.show();
        EXPECT_FALSE(ecran.voitTout());
        ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres() && ecran.lettres()->size() == 3; }));
        test::drainEvents();
        EXPECT_EQ(titres(&ecran), (QStringList{"Reçue", "Les deux", "Écrite"}));
        EXPECT_EQ(child<QLabel>(&ecran, "lettresPortee")->text(),
                  "Vous voyez les lettres que vous avez écrites et celles qui vous sont adressées.");
        EXPECT_FALSE(child<QToolButton>(&ecran, "lettresModeles"));
    }

    // The HR right alone sees every letter, without the templates button.
    const models::AppUser rh = connecter("agent", "Ben", {"canHr"});
    LettresScreen ecran(onglet(rh));
    ecran.resize(700, 600);
    ecran.show();
    EXPECT_TRUE(ecran.voitTout());
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres() && ecran.lettres()->size() == 4; }));
    test::drainEvents();
    EXPECT_EQ(titres(&ecran), (QStringList{"Autre", "Reçue", "Les deux", "Écrite"}));
    EXPECT_EQ(child<QLabel>(&ecran, "lettresPortee")->text(), "Vous voyez toutes les lettres de l'entreprise.");
    EXPECT_FALSE(child<QToolButton>(&ecran, "lettresModeles"));

    const models::AppUser admin = connecter("tenant_admin", "Chef");
    LettresScreen ecranAdmin(onglet(admin));
    auto* modeles = child<QToolButton>(&ecranAdmin, "lettresModeles");
    ASSERT_TRUE(modeles);
    EXPECT_EQ(modeles->toolTip(), "Modèles WhatsApp des lettres");
}

TEST_F(LettresUiTest, TheSearchShowsFromSixLettersAndFoldsAccents)
{
    const models::AppUser rh = connecter("tenant_admin", "Chef");
    LettresScreen ecran(onglet(rh));
    ecran.resize(700, 600);
    ecran.show();
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres().has_value(); }));
    test::drainEvents();
    // The empty list explains the two forms.
    EXPECT_TRUE(child<QLabel>(&ecran, "lettresVideTexte")->text().contains("Aucune lettre pour l'instant."));
    EXPECT_TRUE(child<QLabel>(&ecran, "lettresVideTexte")->isVisible());
    test::shootWidget(&ecran, QStringLiteral("lettres_screen_vide"));

    for (int i = 1; i <= 5; ++i)
        lettre(QStringLiteral("l%1").arg(i),
               {{"objet", QStringLiteral("Objet %1").arg(i)}, {"numero", QStringLiteral("LT-2026-000%1").arg(i)},
                {"auteurUid", rh.uid}, {"auteurNom", "Chef"}},
               i);
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres()->size() == 5; }));
    test::drainEvents();
    auto* champ = child<ui::ZeryaSearchField>(&ecran, "lettresRecherche");
    EXPECT_FALSE(champ->isVisible()) << "five letters: no search";

    lettre("l6",
           {{"objet", "Réunion de lundi"},
            {"corps", "Texte"},
            {"destinataires", QVariantList{QVariantMap{{"nom", "Sorivel"}}}},
            {"auteurUid", rh.uid}},
           6);
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres()->size() == 6; }));
    test::drainEvents();
    EXPECT_TRUE(champ->isVisible());
    EXPECT_EQ(champ->lineEdit()->placeholderText(), "Objet, numéro, destinataire…");

    const struct {
        const char* recherche;
        QStringList attendus;
    } cas[] = {
        {"REUNION", {"Réunion de lundi"}}, // accents and case folded
        {"sorivel", {"Réunion de lundi"}}, // the recipients in words
        {"0003", {"Objet 3"}},             // the number
        {"chef", {"Objet 5", "Objet 4", "Objet 3", "Objet 2", "Objet 1"}}, // the author
        {"   ", {"Réunion de lundi", "Objet 5", "Objet 4", "Objet 3", "Objet 2", "Objet 1"}},
        {"zzz", {}},
    };
    for (const auto& c : cas) {
        // As typed: the field reports the user's edits.
        champ->lineEdit()->selectAll();
        QTest::keyClicks(champ->lineEdit(), QString::fromUtf8(c.recherche));
        test::drainEvents();
        EXPECT_EQ(titres(&ecran), c.attendus) << c.recherche;
    }
    EXPECT_EQ(child<QLabel>(&ecran, "lettresVideTexte")->text().contains("Aucune lettre ne correspond."), true);
    EXPECT_TRUE(child<QLabel>(&ecran, "lettresVideTexte")->isVisible());
}

TEST_F(LettresUiTest, RowsAndCardsSayWhatWasSent)
{
    const models::AppUser rh = connecter("tenant_admin", "Chef");
    lettre("jamais", {{"numero", "LT-2026-0001"}, {"auteurUid", rh.uid}, {"auteurNom", "Chef"}, {"forme", "lettre"}},
           1);
    lettre("envoyee",
           {{"numero", "LT-2026-0002"},
            {"objet", "Horaires"},
            {"corps", "Le service commence à 8 h."},
            {"auteurUid", rh.uid},
            {"auteurNom", "Chef"},
            {"forme", "message"},
            {"signaturePied", "Message du Directeur Général"},
            {"envoisWhatsApp", 1},
            {"redigeeParIA", true},
            {"destinataires", QVariantList{QVariantMap{{"nom", "Ben"}, {"telephone", "243810000002"}}}}},
           2);
    LettresScreen ecran(onglet(rh), &host.host);
    ecran.resize(700, 600);
    ecran.show();
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres() && ecran.lettres()->size() == 2; }));
    test::drainEvents();
    // Without a subject the number is the row's title.
    EXPECT_EQ(titres(&ecran), (QStringList{"Horaires", "LT-2026-0001"}));
    QStringList sousTitres;
    for (auto* l : ecran.findChildren<ui::ElidedLabel*>("lettresLigneSousTitre"))
        sousTitres << l->text();
    EXPECT_EQ(sousTitres, (QStringList{"LT-2026-0002 · Ben · 1 envoi(s)",
                                       "LT-2026-0001 · Aucun destinataire · jamais envoyée"}));
    test::shootWidget(&ecran, QStringLiteral("lettres_screen"));

    // The letter never sent.
    auto lignes = ecran.findChildren<ui::TapFrame*>("lettresLigne");
    ASSERT_EQ(lignes.size(), 2);
    lignes.at(1)->onTap();
    FicheLettre* fiche = host.openedSheet<FicheLettre>();
    ASSERT_TRUE(fiche);
    EXPECT_EQ(fiche->findChild<ui::SheetHeader*>()->title(), "Lettre");
    EXPECT_EQ(child<QPushButton>(fiche, "ficheEnvoyer")->text(), "Envoyer");
    EXPECT_TRUE(child<QPushButton>(fiche, "ficheOuvrir"));
    EXPECT_FALSE(child<QLabel>(fiche, "ficheCompteurs"));
    EXPECT_FALSE(child<QWidget>(fiche, "ficheIA"));
    // "Ouvrir" closes the card, then rebuilds the PDF and shows it over the list.
    const QPointer<FicheLettre> carte(fiche);
    child<QPushButton>(fiche, "ficheOuvrir")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !pdfs.isEmpty(); }));
    EXPECT_EQ(pdfs, QStringList{"LT-2026-0001.pdf"});
    EXPECT_EQ(feuillesSousLeLecteur, QList<int>{0});
    EXPECT_TRUE(!carte || !carte->isVisible());

    // The message sent once.
    lignes = ecran.findChildren<ui::TapFrame*>("lettresLigne");
    lignes.at(0)->onTap();
    fiche = host.openedSheet<FicheLettre>();
    ASSERT_TRUE(fiche);
    EXPECT_EQ(fiche->findChild<ui::SheetHeader*>()->title(), "Horaires");
    EXPECT_FALSE(child<QPushButton>(fiche, "ficheOuvrir")) << "a message has no PDF";
    EXPECT_EQ(child<QPushButton>(fiche, "ficheEnvoyer")->text(), "Renvoyer");
    EXPECT_EQ(child<QLabel>(fiche, "ficheCompteurs")->text(), "1 envoi(s) WhatsApp · 0 par e-mail");
    EXPECT_TRUE(child<QWidget>(fiche, "ficheIA"));
    EXPECT_EQ(child<QLabel>(fiche, "ficheAuteur")->text(), "De Chef · à Ben");
    EXPECT_TRUE(child<QLabel>(fiche, "ficheInfos")->text().startsWith("LT-2026-0002 · Message à l'équipe · "));
    EXPECT_EQ(FicheLettre::texte(ecran.lettres()->at(0)), "Le service commence à 8 h.\n\nMessage du Directeur Général");
    test::shootWidget(ui::ZeryaSheet::of(fiche), QStringLiteral("lettres_fiche_message"));
}

TEST_F(LettresUiTest, AResendSendsTheStoredLetterAndReportsFailuresCut)
{
    const models::AppUser rh = connecter("tenant_admin", "Chef");
    lettre("m1",
           {{"numero", "LT-2026-0002"},
            {"objet", "Horaires"},
            {"auteurUid", rh.uid},
            {"forme", "message"},
            {"destinataires", QVariantList{QVariantMap{{"nom", "Ben"}, {"telephone", "243810000002"}},
                                           QVariantMap{{"nom", "Céline"}, {"email", "c@x.cd"}}}}},
           2);
    server.on("rhEnvoyerLettre", [](const auto&) { return Reply::ok(QVariantMap{{"whatsapp", 1}, {"email", 1}}); });
    LettresScreen ecran(onglet(rh), &host.host);
    ecran.resize(700, 600);
    ecran.show();
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres() && ecran.lettres()->size() == 1; }));
    const Lettre m = ecran.lettres()->first();
    std::optional<QCoro::Task<void>> envoi;
    envoi.emplace(ecran.renvoyer(m));
    CanalSheet* canal = host.openedSheet<CanalSheet>();
    ASSERT_TRUE(canal);
    EXPECT_EQ(child<QLabel>(canal, "canalWhatsAppTexte")->text(), "1 destinataire(s) avec un numéro.");
    EXPECT_EQ(child<QLabel>(canal, "canalEmailTexte")->text(), "1 destinataire(s) avec une adresse.");
    EXPECT_EQ(child<QPushButton>(canal, "canalValider")->text(), "Envoyer");
    test::shootWidget(ui::ZeryaSheet::of(canal), QStringLiteral("lettres_canal"));
    child<QPushButton>(canal, "canalValider")->click();
    ASSERT_TRUE(test::waitUntil([&] { return envoi->isReady(); }));
    EXPECT_EQ(snack(&ecran), "Envoyé à 1 sur WhatsApp et 1 par e-mail.");
    ASSERT_EQ(server.callCount("rhEnvoyerLettre"), 1);
    const QVariantMap args = server.requests().last().data.toMap();
    EXPECT_EQ(args.value("id").toString(), "m1");
    EXPECT_FALSE(args.contains("pdfUrl")) << "a message sends no PDF";
    EXPECT_TRUE(args.value("whatsapp").toBool());
    EXPECT_TRUE(args.value("email").toBool());
    EXPECT_EQ(server.callCount("rhNumeroLettre"), 0) << "a resend draws no number";
    fermerSnack(&ecran);

    const struct {
        const char* serveur;
        const char* montre;
    } cas[] = {
        {"[functions/unavailable] WhatsApp injoignable.", "WhatsApp injoignable."},
        {"] sans code", "] sans code"},
        {"Pas de crochet", "Pas de crochet"},
    };
    for (const auto& c : cas) {
        const QString texte = QString::fromUtf8(c.serveur);
        server.on("rhEnvoyerLettre", [texte](const auto&) { return Reply::error("UNAVAILABLE", texte, 503); });
        envoi.emplace(ecran.renvoyer(m));
        canal = host.openedSheet<CanalSheet>();
        ASSERT_TRUE(canal);
        child<QPushButton>(canal, "canalValider")->click();
        ASSERT_TRUE(test::waitUntil([&] { return envoi->isReady(); }));
        EXPECT_EQ(snack(&ecran), QString::fromUtf8(c.montre));
        EXPECT_FALSE(ecran.envoiEnCours());
        fermerSnack(&ecran);
    }
}

// ---- The composer

TEST_F(LettresUiTest, TheSenderIsTheRecordOfTheSignedInAccountNotANameAlike)
{
    const models::AppUser moiUser = connecter("tenant_admin", "Awa Diop");
    // Same name, another person: must not lend her title nor her signature.
    travailleur("homonyme", {{"nom", "awa diop "}, {"posteNom", "Directrice"}, {"signatureUrl", "https://x/sig.png"},
                             {"uid", "u-autre"}});
    travailleur("moi", {{"nom", "A. Diop"}, {"posteNom", "Comptable"}, {"uid", moiUser.uid}});
    {
        auto ecran = composer(moiUser, FormeLettre::message);
        ASSERT_TRUE(ecran->expediteur());
        EXPECT_EQ(ecran->expediteur()->id, "moi");
        EXPECT_EQ(ecran->vivante().auteurPoste, "Comptable");
        EXPECT_TRUE(ecran->vivante().signatureUrl.isEmpty());
        EXPECT_EQ(child<QLineEdit>(ecran.get(), "composerPied")->text(), "Message du Comptable");
    }

    // Without a record linked to the account: no title, no signature.
    deposer("tenants/t1/rhTravailleurs/moi", {{"nom", "A. Diop"}, {"posteNom", "Comptable"}});
    auto ecran = composer(moiUser, FormeLettre::message);
    EXPECT_FALSE(ecran->expediteur());
    EXPECT_TRUE(ecran->vivante().auteurPoste.isEmpty());
    EXPECT_TRUE(ecran->vivante().signatureUrl.isEmpty());
    EXPECT_EQ(child<QLineEdit>(ecran.get(), "composerPied")->text(), "Message de Awa Diop");
}

TEST_F(LettresUiTest, RecipientsCarryTheirAccountSoTheLetterReachesTheirList)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    travailleur("w1", {{"nom", "Ben"}, {"telephone", "243810000002"}, {"uid", "u-ben"}});
    travailleur("w2", {{"nom", "Céline"}, {"email", "c@x.cd"}});
    travailleur("w3", {{"nom", "Parti"}, {"actif", false}, {"uid", "u-parti"}});
    auto ecran = composer(chef, FormeLettre::message);
    ASSERT_EQ(ecran->actifs().size(), 2);
    auto* tous = child<QPushButton>(ecran.get(), "composerTous");
    EXPECT_EQ(tous->text(), "Toute l'équipe");
    puce(ecran.get(), "Céline");
    tous->click();
    EXPECT_EQ(tous->text(), "Aucun");
    EXPECT_EQ(child<QLabel>(ecran.get(), "composerCompte")->text(), "2 destinataire(s)");
    const QList<models::DestinataireLettre> d = ecran->vivante().destinataires;
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d.at(0), (models::DestinataireLettre{"w2", "Céline", "", "c@x.cd", ""}));
    EXPECT_EQ(d.at(1), (models::DestinataireLettre{"w1", "Ben", "243810000002", "", "u-ben"}));

    remplir(ecran.get(), "Horaires", "Le service commence à 8 h.");
    QSignalSpy ferme(ecran.get(), &LettreComposerScreen::fermee);
    envoyer(ecran.get());
    ASSERT_TRUE(test::waitUntil([&] { return ferme.count() == 1; }));
    EXPECT_EQ(snack(&host.host), "Envoyé à 1 sur WhatsApp.");
    const auto docs = stockees();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs.first().data.value("destinatairesUid").toStringList(), QStringList{"u-ben"});
    EXPECT_EQ(values::asList(docs.first().data.value("destinataires")).at(1).toMap().value("uid").toString(), "u-ben");
    EXPECT_FALSE(server.requests().last().data.toMap().contains("pdfUrl")) << "a message sends no PDF";
}

TEST_F(LettresUiTest, SendingAgainAfterAFailedSendSendsTheStoredLetter)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    travailleur("w1", {{"nom", "Ben"}, {"telephone", "243810000002"}, {"uid", "u-ben"}});
    auto echecs = std::make_shared<std::atomic<int>>(1);
    server.on("rhEnvoyerLettre", [echecs](const auto&) {
        if (echecs->fetch_sub(1) > 0)
            return Reply::error("UNAVAILABLE", "WhatsApp injoignable.", 503);
        return Reply::ok(QVariantMap{{"whatsapp", 1}});
    });
    auto ecran = composer(chef, FormeLettre::lettre);
    puce(ecran.get(), "Ben");
    remplir(ecran.get(), "Horaires", "Madame, Monsieur,\n\nLe service commence à 8 h.");
    envoyer(ecran.get());
    ASSERT_TRUE(test::waitUntil([&] { return !snack(ecran.get()).isEmpty(); }));
    EXPECT_EQ(snack(ecran.get()), "WhatsApp injoignable.");
    EXPECT_FALSE(ecran->occupe());
    ASSERT_EQ(stockees().size(), 1) << "the letter is stored, unsent";
    const QString id = stockees().first().id;
    const QString pdfUrl = stockees().first().data.value("pdfUrl").toString();
    EXPECT_FALSE(pdfUrl.isEmpty());
    fermerSnack(ecran.get());

    QSignalSpy ferme(ecran.get(), &LettreComposerScreen::fermee);
    envoyer(ecran.get());
    ASSERT_TRUE(test::waitUntil([&] { return ferme.count() == 1; }));
    EXPECT_EQ(snack(&host.host), "Envoyé à 1 sur WhatsApp.");
    EXPECT_EQ(stockees().size(), 1) << "no second letter";
    EXPECT_EQ(server.callCount("rhNumeroLettre"), 1) << "no second number";
    const QVariantMap args = server.requests().last().data.toMap();
    EXPECT_EQ(args.value("id").toString(), id);
    EXPECT_EQ(args.value("pdfUrl").toString(), pdfUrl);
}

TEST_F(LettresUiTest, AnEditAfterAFailedSendStoresANewLetter)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    travailleur("w1", {{"nom", "Ben"}, {"telephone", "243810000002"}});
    auto echecs = std::make_shared<std::atomic<int>>(1);
    server.on("rhEnvoyerLettre", [echecs](const auto&) {
        if (echecs->fetch_sub(1) > 0)
            return Reply::error("UNAVAILABLE", "WhatsApp injoignable.", 503);
        return Reply::ok(QVariantMap{{"whatsapp", 1}});
    });
    auto ecran = composer(chef, FormeLettre::message);
    puce(ecran.get(), "Ben");
    remplir(ecran.get(), "Horaires", "Le service commence à 8 h.");
    envoyer(ecran.get());
    ASSERT_TRUE(test::waitUntil([&] { return !snack(ecran.get()).isEmpty(); }));
    fermerSnack(ecran.get());
    // The text sent is no longer the stored one.
    child<QPlainTextEdit>(ecran.get(), "composerCorps")->setPlainText("Le service commence à 9 h.");
    QSignalSpy ferme(ecran.get(), &LettreComposerScreen::fermee);
    envoyer(ecran.get());
    ASSERT_TRUE(test::waitUntil([&] { return ferme.count() == 1; }));
    EXPECT_EQ(stockees().size(), 2);
    EXPECT_EQ(server.callCount("rhNumeroLettre"), 2);
}

TEST_F(LettresUiTest, TheChecksComeBeforeAnyCall)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    auto ecran = composer(chef, FormeLettre::lettre);
    const struct {
        const char* objet;
        const char* corps;
        const char* action; // "seul", "envoi", "pdf"
        const char* message;
    } cas[] = {
        {" ", "Texte", "seul", "Donnez un objet : c'est ce que le destinataire lit en premier."},
        {"Objet", " \n ", "seul", "Le texte est vide."},
        {"", "", "envoi", "Donnez un objet : c'est ce que le destinataire lit en premier."},
        {"Objet", "", "envoi", "Le texte est vide."},
        {"Objet", "Texte", "envoi", "Choisissez au moins un destinataire."},
        {"", " ", "pdf", "Le texte est vide : il n'y a rien à relire."},
    };
    for (const auto& c : cas) {
        remplir(ecran.get(), QString::fromUtf8(c.objet), QString::fromUtf8(c.corps));
        const QByteArrayView action(c.action);
        if (action == "seul")
            menu(ecran.get(), "composerEnregistrer");
        else if (action == "pdf")
            menu(ecran.get(), "composerPdf");
        else
            child<QToolButton>(ecran.get(), "composerEnvoyer")->click();
        test::drainEvents();
        EXPECT_EQ(snack(ecran.get()), QString::fromUtf8(c.message)) << c.objet << "|" << c.corps << "|" << c.action;
        fermerSnack(ecran.get());
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(pdfs.isEmpty());

    // The PDF preview needs no subject, draws no number and stores nothing.
    remplir(ecran.get(), "", "Madame, Monsieur,");
    menu(ecran.get(), "composerPdf");
    ASSERT_TRUE(test::waitUntil([&] { return !pdfs.isEmpty(); }));
    EXPECT_EQ(pdfs.first(), QStringLiteral("LT-%1-••••.pdf").arg(QDate::currentDate().year()));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LettresUiTest, TheRoadsFailuresShowTheirWordingAndKeepTheText)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    auto ecran = composer(chef, FormeLettre::message);
    remplir(ecran.get(), "Horaires", "Le service commence à 8 h.");

    server.on("rhNumeroLettre",
              [](const auto&) { return Reply::error("UNAVAILABLE", "Numérotation indisponible.", 503); });
    menu(ecran.get(), "composerEnregistrer");
    ASSERT_TRUE(test::waitUntil([&] { return !snack(ecran.get()).isEmpty(); }));
    EXPECT_EQ(snack(ecran.get()), "Numérotation indisponible.");
    EXPECT_FALSE(ecran->occupe());
    fermerSnack(ecran.get());

    // A refusal of the store arrives with its bracketed code, cut off.
    server.on("rhNumeroLettre", [](const auto&) { return Reply::ok(QVariantMap{{"numero", "LT-2026-0008"}}); });
    cloud.faults()->refuse("permission-denied", "tenants/t1/rhLettres");
    menu(ecran.get(), "composerEnregistrer");
    ASSERT_TRUE(test::waitUntil([&] { return !snack(ecran.get()).isEmpty(); }));
    EXPECT_FALSE(snack(ecran.get()).isEmpty());
    EXPECT_FALSE(snack(ecran.get()).startsWith(u'[')) << snack(ecran.get()).toStdString();
    EXPECT_EQ(child<QPlainTextEdit>(ecran.get(), "composerCorps")->toPlainText(), "Le service commence à 8 h.");
    fermerSnack(ecran.get());
    cloud.faults()->clear();

    // Saved at last: the page closes and says so over its opener.
    QSignalSpy ferme(ecran.get(), &LettreComposerScreen::fermee);
    menu(ecran.get(), "composerEnregistrer");
    ASSERT_TRUE(test::waitUntil([&] { return ferme.count() == 1; }));
    EXPECT_EQ(snack(&host.host), "Lettre enregistrée. Vous pourrez la remettre depuis la liste.");
    ASSERT_EQ(stockees().size(), 1);
    EXPECT_EQ(stockees().first().data.value("numero").toString(), "LT-2026-0008");
    EXPECT_EQ(stockees().first().data.value("signaturePied").toString(), "Message de Chef");
}

TEST_F(LettresUiTest, TheAiReplacesTheBodyAndMarksIt)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    travailleur("w1", {{"nom", " Ben "}, {"telephone", "243810000002"}});
    server.on("rhRedigerLettre", [](const auto&) { return Reply::ok(QVariantMap{}); });
    auto ecran = composer(chef, FormeLettre::message);
    puce(ecran.get(), "Ben");
    remplir(ecran.get(), "Réunion", "Ancien texte");
    auto* ia = child<ui::BoutonIA>(ecran.get(), "composerIA");

    // Spaces only: nothing.
    std::optional<QCoro::Task<void>> redaction;
    redaction.emplace(ecran->demanderALIA());
    auto* consigne = host.openedSheet<ui::ConsigneSheet>();
    ASSERT_TRUE(consigne);
    child<QPlainTextEdit>(consigne, "consigneChamp")->setPlainText("   ");
    child<QPushButton>(consigne, "consigneRediger")->click();
    ASSERT_TRUE(test::waitUntil([&] { return redaction->isReady(); }));
    EXPECT_EQ(server.callCount("rhRedigerLettre"), 0);
    EXPECT_FALSE(ecran->redigeeParIA());

    ia->button()->click();
    consigne = host.openedSheet<ui::ConsigneSheet>();
    ASSERT_TRUE(consigne);
    child<QPlainTextEdit>(consigne, "consigneChamp")->setPlainText("Prévenir de la réunion");
    child<QPushButton>(consigne, "consigneRediger")->click();
    ASSERT_TRUE(test::waitUntil([&] { return ecran->redigeeParIA() && !ecran->occupe(); }));
    // An answer without text empties the body, written by the AI all the same.
    EXPECT_TRUE(child<QPlainTextEdit>(ecran.get(), "composerCorps")->toPlainText().isEmpty());
    EXPECT_TRUE(child<QWidget>(ecran.get(), "composerNoteIA")->isVisible());
    const QVariantMap args = server.requests().last().data.toMap();
    EXPECT_EQ(args,
              (QVariantMap{{"consigne", "Prévenir de la réunion"}, {"destinataire", "Ben"}, {"objet", "Réunion"}}));
}

TEST_F(LettresUiTest, TheMessageBubbleCountsItsCharacters)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    auto ecran = composer(chef, FormeLettre::message);
    child<QLineEdit>(ecran.get(), "composerPied")->setText("Message du Chef");
    // "*A*" + "\n\n" + body + "\n\n" + "_Message du Chef_": 3 + 2 + n + 2 + 17.
    const int autour = 3 + 2 + 2 + 17;
    for (const int total : {1024, 1025}) {
        remplir(ecran.get(), "A", QString(total - autour, u'x'));
        test::drainEvents();
        EXPECT_EQ(ecran->texteDuMessage().size(), total);
        auto* compte = child<QLabel>(ecran.get(), "composerCompteCaracteres");
        ASSERT_TRUE(compte);
        EXPECT_EQ(compte->text(), QStringLiteral("%1 caractères — un modèle WhatsApp en accepte 1024.").arg(total));
        EXPECT_EQ(compte->property("tropLong").toBool(), total > 1024);
    }
}

TEST_F(LettresUiTest, TwoColumnsOnlyBeyondNineHundred)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    travailleur("w1", {{"nom", "Ben"}, {"telephone", "243810000002"}});
    travailleur("w2", {{"nom", "Céline"}, {"email", "c@x.cd"}});
    travailleur("w3", {{"nom", "Sans canal"}});
    travailleur("moi", {{"nom", "Chef"}, {"posteNom", "Directeur Général"}, {"uid", chef.uid}});
    auto ecran = composer(chef, FormeLettre::lettre);
    for (const auto& [largeur, deux] : {std::pair{900, false}, std::pair{901, true}}) {
        ecran->resize(largeur, 760);
        test::drainEvents();
        EXPECT_EQ(child<QWidget>(ecran.get(), "composerDeuxColonnes") != nullptr, deux) << largeur;
        EXPECT_EQ(child<QWidget>(ecran.get(), "composerUneColonne") != nullptr, !deux) << largeur;
    }
    EXPECT_EQ(child<ui::ZeryaAppBar>(ecran.get(), "composerBarre")->title(), "Nouvelle lettre");
    puce(ecran.get(), "Ben");
    puce(ecran.get(), "Céline");
    remplir(ecran.get(), "Rappel des horaires",
            "Madame, Monsieur,\n\nLe service commence à 8 h chaque matin.\n\nMerci de votre ponctualité.");
    test::drainEvents();
    EXPECT_EQ(child<QLabel>(ecran.get(), "composerApercuDestinataire")->text(), "À l'attention de l'équipe");
    test::shootWidget(ecran.get(), QStringLiteral("lettre_composer"));

    child<QPushButton>(ecran.get(), "composerFormeMessage")->click();
    EXPECT_EQ(child<ui::ZeryaAppBar>(ecran.get(), "composerBarre")->title(), "Message à l'équipe");
    EXPECT_EQ(child<QLineEdit>(ecran.get(), "composerPied")->text(), "Message du Directeur Général");
    test::shootWidget(ecran.get(), QStringLiteral("lettre_composer_message"));
}

TEST_F(LettresUiTest, TakingUpALetterKeepsItsActiveRecipients)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    travailleur("w1", {{"nom", "Ben"}, {"telephone", "243810000002"}});
    travailleur("w2", {{"nom", "Parti"}, {"actif", false}});
    travailleur("moi", {{"nom", "Chef"}, {"posteNom", "Intendant"}, {"uid", chef.uid}});
    Lettre l;
    l.numero = "LT-2026-0003";
    l.objet = "Ancien";
    l.corps = "Texte";
    l.forme = FormeLettre::message;
    l.redigeeParIA = true;
    l.destinataires = {{"w2", "Parti", "", "", ""}, {"w1", "Ben", "243810000002", "", ""}};
    auto ecran = composer(chef, FormeLettre::message, l);
    EXPECT_EQ(child<ui::ZeryaAppBar>(ecran.get(), "composerBarre")->title(), "Reprise de LT-2026-0003");
    ASSERT_EQ(ecran->selection().size(), 1);
    EXPECT_EQ(ecran->selection().first().id, "w1");
    EXPECT_EQ(child<QLineEdit>(ecran.get(), "composerPied")->text(), "Message de l'Intendant");
    EXPECT_TRUE(ecran->redigeeParIA());
}

TEST_F(LettresUiTest, AnAdministratorChoosesTheApprovedTemplates)
{
    const models::AppUser admin = connecter("tenant_admin", "Chef");
    deposer("tenants/t1/automations/lettres", {{"messageTemplate", "note_equipe"}, {"messageTemplateLang", "en"}});
    const QVariantList modeles{
        QVariantMap{{"name", "zeta_doc"}, {"status", "APPROVED"}, {"category", "UTILITY"}, {"language", "fr"}},
        QVariantMap{{"name", "attente"}, {"status", "PENDING"}, {"category", "UTILITY"}, {"language", "fr"}},
        QVariantMap{{"name", "Lettre_doc"}, {"status", "approved"}, {"category", "MARKETING"}, {"language", "fr"}},
        QVariantMap{{"name", "avis"}, {"status", "APPROVED"}, {"category", "UTILITY"}, {"language", "en"}},
    };
    server.on("listTemplates", [modeles](const auto&) { return Reply::ok(QVariantMap{{"templates", modeles}}); });
    LettresScreen ecran(onglet(admin), &host.host);
    ecran.resize(700, 600);
    ecran.show();
    std::optional<QCoro::Task<void>> reglage;
    reglage.emplace(ecran.reglerLesModeles());
    ui::ModelesSheet* sheet = host.openedSheet<ui::ModelesSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->approuves().has_value(); }));
    QStringList noms;
    for (const auto& m : *sheet->approuves())
        noms << m.name();
    // Capitals before small letters; the pending one left out.
    EXPECT_EQ(noms, (QStringList{"Lettre_doc", "avis", "zeta_doc"}));
    EXPECT_EQ(child<QLabel>(sheet, "modelesLettresChoix")->text(), "À choisir — en-tête DOCUMENT : il porte le PDF.");
    EXPECT_EQ(child<QLabel>(sheet, "modelesMessagesChoix")->text(), "note_equipe · en");
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("lettres_modeles"));

    child<ui::TapFrame>(sheet, "modelesLettres")->onTap();
    QWidget* picker = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && (picker = top->findChild<QWidget*>("modelesApprouves")))
                return true;
        return false;
    }));
    const auto lignes = picker->findChildren<ui::TapFrame*>("modelesApprouve");
    ASSERT_EQ(lignes.size(), 3);
    lignes.at(0)->onTap();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->choix().lettre == "Lettre_doc"; }));
    EXPECT_EQ(child<QLabel>(sheet, "modelesLettresChoix")->text(), "Lettre_doc · fr");
    child<QPushButton>(sheet, "modelesEnregistrer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return reglage->isReady(); }));
    EXPECT_EQ(snack(&ecran), "Modèles enregistrés.");
    const QVariantMap stocke =
        await(cloud.documents()->doc("tenants/t1/automations/lettres").get(cloud::Source::Server)).data;
    EXPECT_EQ(stocke, (QVariantMap{{"lettreTemplate", "Lettre_doc"},
                                   {"lettreTemplateLang", "fr"},
                                   {"messageTemplate", "note_equipe"},
                                   {"messageTemplateLang", "en"}}));
}

TEST_F(LettresUiTest, AFailingTemplateListShowsTheNoTemplateMessage)
{
    const models::AppUser admin = connecter("tenant_admin", "Chef");
    server.on("listTemplates", [](const auto&) { return Reply::error("UNAVAILABLE", "WhatsApp non raccordé.", 503); });
    LettresScreen ecran(onglet(admin), &host.host);
    std::optional<QCoro::Task<void>> reglage;
    reglage.emplace(ecran.reglerLesModeles());
    ui::ModelesSheet* sheet = host.openedSheet<ui::ModelesSheet>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->approuves().has_value(); }));
    EXPECT_TRUE(child<QLabel>(sheet, "modelesAucun"));
    EXPECT_FALSE(child<QWidget>(sheet, "modelesLettres"));
    // Closed without "Enregistrer": nothing is saved.
    host.closeSheets();
    ASSERT_TRUE(test::waitUntil([&] { return reglage->isReady(); }));
    EXPECT_FALSE(await(cloud.documents()->doc("tenants/t1/automations/lettres").get(cloud::Source::Server)).exists);
}

TEST_F(LettresUiTest, TheOpenedPdfIsNamedSafelyFromItsNumber)
{
    const models::AppUser admin = connecter("tenant_admin", "Chef");
    lettre("l1", {{"numero", "../../LT/2026-0009"}, {"objet", "Horaires"}, {"auteurUid", admin.uid}}, 1);
    LettresScreen ecran(onglet(admin), &host.host);
    ecran.resize(700, 600);
    ecran.show();
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres() && ecran.lettres()->size() == 1; }));
    test::drainEvents();
    std::optional<QCoro::Task<void>> carte;
    carte.emplace(ecran.ouvrir(ecran.lettres()->first()));
    FicheLettre* fiche = host.openedSheet<FicheLettre>();
    ASSERT_TRUE(fiche);
    child<QPushButton>(fiche, "ficheOuvrir")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !pdfs.isEmpty(); }));
    EXPECT_EQ(pdfs.first(), hr::LettrePdf::fileName(ecran.lettres()->first()));
    EXPECT_FALSE(pdfs.first().contains(u'/')) << pdfs.first().toStdString();
}

// Without invoice settings the workspace's name heads the letter, in the
// composer's preview and in the PDF the card opens.
TEST_F(LettresUiTest, TheLetterheadNamesTheWorkspace)
{
    nommerLEspace(QStringLiteral("Boutique Amani"));
    const models::AppUser admin = connecter("tenant_admin", "Chef");
    lettre("l1", {{"numero", "LT-2026-0003"}, {"objet", "Horaires"}, {"auteurUid", admin.uid}}, 1);
    LettresScreen ecran(onglet(admin), &host.host);
    ecran.resize(700, 600);
    ecran.show();
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres() && ecran.lettres()->size() == 1; }));
    std::optional<QCoro::Task<void>> carte;
    carte.emplace(ecran.ouvrir(ecran.lettres()->first()));
    FicheLettre* fiche = host.openedSheet<FicheLettre>();
    ASSERT_TRUE(fiche);
    child<QPushButton>(fiche, "ficheOuvrir")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !chemins.isEmpty(); }));
    const test::PdfReadBack lu(test::PdfReadBack::FromFile{}, chemins.first());
    EXPECT_TRUE(lu.text(0).startsWith("Boutique Amani")) << lu.text(0).toStdString();
    EXPECT_FALSE(lu.has("Entreprise"));

    const auto ecrire = composer(admin, FormeLettre::lettre);
    EXPECT_EQ(child<QLabel>(ecrire.get(), "composerSociete")->text(), "Boutique Amani");
}

TEST_F(LettresUiTest, ALongNameIsCutInItsRecipientChip)
{
    const models::AppUser admin = connecter("tenant_admin", "Chef");
    const QString long5000 = QString(5000, u'A');
    travailleur("w1", {{"nom", long5000}, {"telephone", "243810000001"}});
    travailleur("w2", {{"nom", "Ben"}, {"telephone", "243810000002"}});
    const auto ecran = composer(admin, FormeLettre::lettre);
    QPushButton* longue = nullptr;
    QPushButton* courte = nullptr;
    for (auto* b : ecran->findChildren<QPushButton*>("composerPuce"))
        (b->text() == u"Ben" ? courte : longue) = b;
    ASSERT_TRUE(longue && courte);
    EXPECT_TRUE(longue->text().endsWith(u'…')) << longue->text().size();
    EXPECT_EQ(longue->toolTip(), long5000);
    EXPECT_TRUE(courte->toolTip().isEmpty());
    EXPECT_LT(longue->sizeHint().width(), 400);
    EXPECT_LT(ecran->minimumSizeHint().width(), 900);
    test::shootWidget(ecran.get(), QStringLiteral("lettre_composer_nom_long"));
}

TEST_F(LettresUiTest, TheCardTakesTheLetterUpAndTheButtonsStartNewOnes)
{
    const models::AppUser admin = connecter("tenant_admin", "Chef");
    lettre("l1", {{"numero", "LT-2026-0004"}, {"objet", "Horaires"}, {"forme", "message"}, {"auteurUid", admin.uid}},
           1);
    LettresScreen ecran(onglet(admin), &host.host);
    ecran.resize(700, 600);
    ecran.show();
    ASSERT_TRUE(test::waitUntil([&] { return ecran.lettres() && ecran.lettres()->size() == 1; }));
    const auto composerOuvert = [] {
        LettreComposerScreen* trouve = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* c = qobject_cast<LettreComposerScreen*>(top); c && c->isVisible())
                    trouve = c;
            return trouve != nullptr;
        });
        return trouve;
    };

    std::optional<QCoro::Task<void>> carte;
    carte.emplace(ecran.ouvrir(ecran.lettres()->first()));
    FicheLettre* fiche = host.openedSheet<FicheLettre>();
    ASSERT_TRUE(fiche);
    child<QPushButton>(fiche, "ficheReprendre")->click();
    LettreComposerScreen* reprise = composerOuvert();
    ASSERT_TRUE(reprise);
    EXPECT_EQ(reprise->forme(), FormeLettre::message);
    EXPECT_EQ(child<ui::ZeryaAppBar>(reprise, "composerBarre")->title(), "Reprise de LT-2026-0004");
    EXPECT_EQ(child<QLineEdit>(reprise, "composerObjet")->text(), "Horaires");
    // Its back arrow closes it.
    const QPointer<LettreComposerScreen> garde(reprise);
    emit child<ui::ZeryaAppBar>(reprise, "composerBarre")->backRequested();
    ASSERT_TRUE(test::waitUntil([&] { return garde.isNull(); }));

    child<QPushButton>(&ecran, "lettresNouvelleLettre")->click();
    LettreComposerScreen* nouvelle = composerOuvert();
    ASSERT_TRUE(nouvelle);
    EXPECT_EQ(child<ui::ZeryaAppBar>(nouvelle, "composerBarre")->title(), "Nouvelle lettre");
    nouvelle->close();
    test::drainEvents();
}

TEST_F(LettresUiTest, SavingOnlyAfterAFailedSendKeepsTheOneStoredLetter)
{
    const models::AppUser chef = connecter("tenant_admin", "Chef");
    travailleur("w1", {{"nom", "Ben"}, {"telephone", "243810000002"}});
    server.on("rhEnvoyerLettre", [](const auto&) { return Reply::error("UNAVAILABLE", "WhatsApp injoignable.", 503); });
    auto ecran = composer(chef, FormeLettre::message);
    puce(ecran.get(), "Ben");
    remplir(ecran.get(), "Horaires", "Le service commence à 8 h.");
    envoyer(ecran.get());
    ASSERT_TRUE(test::waitUntil([&] { return !snack(ecran.get()).isEmpty(); }));
    fermerSnack(ecran.get());
    QSignalSpy ferme(ecran.get(), &LettreComposerScreen::fermee);
    menu(ecran.get(), "composerEnregistrer");
    ASSERT_TRUE(test::waitUntil([&] { return ferme.count() == 1; }));
    EXPECT_EQ(snack(&host.host), "Lettre enregistrée. Vous pourrez la remettre depuis la liste.");
    EXPECT_EQ(stockees().size(), 1);
    EXPECT_EQ(server.callCount("rhNumeroLettre"), 1);
}
