/*
 * Drives the digest settings screen against a cloud document store and a fake functions server,
 * from the access gate through the stored switch, the dry run and the real send to the button that
 * opens the list. Each test opens a screen in the base fixture's host, acts through named child
 * widgets or direct calls, then reads back labels, snacks, the stored document and the recorded
 * requests. Document changes and server replies arrive asynchronously, so the tests poll or drain
 * events before they check a result. Where a run is expected to reach the server, its handler is
 * registered before the screen opens.
 */
#include "clientbase/ui/parc/digest_screen.h"

#include "platform/cloud/document_store.h"
#include "session/section_registry.h"
#include "tests/clientbase/ui/parc/digest_fixture.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/toggle_switch.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <future>

using namespace zerya;
using test::FakeFunctionsServer;

namespace {

// The tenant segment is the same "ops" that ouvrir() passes as operatorTenantId. Tests seed and
// read the document through this path, without going through the screen.
const QString kDigestDoc = QStringLiteral("tenants/ops/automations/digest");

class DigestScreenTest : public test::DigestUiTest {
protected:
    // The host is the Qt parent and owns the screen, so a test need not delete it. Passing
    // std::nullopt opens the screen with no user at all.
    ui::DigestScreen* ouvrir(std::optional<models::AppUser> user)
    {
        ui::DigestScreen::Deps deps;
        deps.user = std::move(user);
        deps.documents = cloud.documents();
        deps.client = client();
        deps.operatorTenantId = QStringLiteral("ops");
        auto* ecran = new ui::DigestScreen(std::move(deps), &sheets.host);
        ecran->resize(sheets.host.size());
        ecran->show();
        // Hooked up after show(), so changements counts only what is emitted from here on, not a
        // change emitted while the screen was being built.
        connect(ecran);
        return ecran;
    }
    void connect(ui::DigestScreen* ecran)
    {
        // Tied to this fixture: the screen outlives it, in the base's host.
        QObject::connect(ecran, &ui::DigestScreen::etatChange, &garde, [this] { ++changements; });
    }
    // Reads from the store instead of asking the screen, so a check on it proves that the write
    // really arrived.
    QVariantMap stocke()
    {
        return test::await(cloud.documents()->doc(kDigestDoc).get()).data;
    }
    // A missing label gives "<absent>", so a comparison fails with a readable text instead of
    // crashing on a null pointer.
    static QString texte(QWidget* ecran, const char* nom)
    {
        auto* l = ecran->findChild<QLabel*>(QString::fromLatin1(nom));
        return l ? l->text() : QStringLiteral("<absent>");
    }
    // Returns null when no child has that type and name. The access test relies on this to prove
    // that the switch was not built.
    template<class W>
    static W* enfant(QWidget* ecran, const char* nom)
    {
        return ecran->findChild<W*>(QString::fromLatin1(nom));
    }

    int changements = 0;
    // Context object of the connection: once it is destroyed with the fixture, a late etatChange
    // can no longer reach the lambda and its dangling this.
    QObject garde;
};

} // namespace

// No user and an administrator without a tenant get the "no company" text; an agent and an
// administrator of tenant t1 get the refusal.
TEST_F(DigestScreenTest, OnlyTheOperatorsAdministratorsReachIt)
{
    struct Case {
        std::optional<models::AppUser> user;
        const char* texte;
    };
    const Case cases[] = {
        {std::nullopt, "Aucune entreprise."},
        {utilisateur(QStringLiteral("tenant_admin"), QString()), "Aucune entreprise."},
        {utilisateur(QStringLiteral("agent")), "Réservé aux administrateurs de la plateforme."},
        {utilisateur(QStringLiteral("tenant_admin"), QStringLiteral("t1")),
         "Réservé aux administrateurs de la plateforme."},
    };
    for (const Case& c : cases) {
        ui::DigestScreen* ecran = ouvrir(c.user);
        EXPECT_EQ(texte(ecran, "digestVide"), QString::fromUtf8(c.texte));
        EXPECT_EQ(enfant<ui::ToggleSwitch>(ecran, "digestInterrupteur"), nullptr);
        // Called by hand, nothing is written nor sent either.
        ecran->basculer(true);
        test::await(ecran->tester(true));
        // Gives a write or request that was wrongly queued the chance to run, so the checks after
        // the loop would see it.
        test::drainEvents();
        EXPECT_TRUE(ecran->resultat().isEmpty());
        delete ecran;
    }
    EXPECT_EQ(fonctions.requests().size(), 0);
    EXPECT_FALSE(test::await(cloud.documents()->doc(kDigestDoc).get()).exists);
}

TEST_F(DigestScreenTest, TheSwitchFollowsTheStoredValueAndWritesWithMerge)
{
    // The string "true" would pass a plain QVariant::toBool(), so it shows that only a real
    // boolean counts. dailyTemplate is a bystander: a write without merge would erase it.
    test::await(cloud.documents()->doc(kDigestDoc).set({{"enabled", "true"}, {"dailyTemplate", "resume_perso"}}));
    ui::DigestScreen* ecran = ouvrir(utilisateur());
    ASSERT_TRUE(test::waitUntil([&] { return changements > 0; }));
    EXPECT_FALSE(ecran->actif()); // the text "true" is not true
    EXPECT_EQ(texte(ecran, "digestTitreCarte"), "Envoi automatique coupé");
    auto* interrupteur = enfant<ui::ToggleSwitch>(ecran, "digestInterrupteur");
    ASSERT_NE(interrupteur, nullptr);
    EXPECT_FALSE(interrupteur->isChecked());

    interrupteur->click();
    // Not turned locally: the live document moves it.
    EXPECT_FALSE(interrupteur->isChecked());
    ASSERT_TRUE(test::waitUntil([&] { return ecran->actif(); }));
    EXPECT_TRUE(interrupteur->isChecked());
    EXPECT_EQ(texte(ecran, "digestTitreCarte"), "Envoi automatique ACTIF");
    const QVariantMap doc = stocke();
    EXPECT_EQ(doc.value("enabled"), true);
    EXPECT_EQ(doc.value("dailyTemplate"), "resume_perso");
    // The stamp must be stored as a date-time value, not as text.
    EXPECT_EQ(doc.value("updatedAt").typeId(), QMetaType::QDateTime);
    ASSERT_TRUE(test::waitUntil([&] { return !snack(ui::SnackKind::Success).isEmpty(); }));
    EXPECT_EQ(snack(ui::SnackKind::Success), "Envoi automatique ACTIVÉ. Le premier départ aura lieu ce soir à 20 h.");
    test::shootWidget(ecran, QStringLiteral("digest_screen_actif"));

    interrupteur->click();
    ASSERT_TRUE(test::waitUntil([&] { return !ecran->actif(); }));
    EXPECT_EQ(snack(ui::SnackKind::Partial), "Envoi automatique coupé. Plus aucun message ne partira.");
    EXPECT_EQ(stocke().value("enabled"), false);
}

TEST_F(DigestScreenTest, AnAbsentDocumentReadsOffAndTheFirstSwitchCreatesIt)
{
    ui::DigestScreen* ecran = ouvrir(utilisateur());
    test::drainEvents();
    EXPECT_EQ(texte(ecran, "digestTitreCarte"), "Envoi automatique coupé");
    ecran->basculer(true);
    ASSERT_TRUE(test::waitUntil([&] { return ecran->actif(); }));
    // QVariantMap keys come out sorted, so the order is fixed whatever the order of writing. The
    // exact list also shows that the first write adds no other field.
    EXPECT_EQ(stocke().keys(), (QStringList{"enabled", "updatedAt"}));
}

TEST_F(DigestScreenTest, TheDryRunShowsItsSummaryAndSendsNothing)
{
    // Holds the server's reply back until set_value(), which leaves time to observe the busy
    // state. The handler blocks, so it has to run off the test's thread.
    auto libere = std::make_shared<std::promise<void>>();
    std::shared_future<void> attente = libere->get_future().share();
    fonctions.on("previewDosraDigest", [attente](const FakeFunctionsServer::Request&) {
        attente.wait();
        // The four kinds add up to the total, 9 + 3 + 1 + 1 = 14. The 48 clients set aside are not
        // part of it.
        return FakeFunctionsServer::Reply::ok(QVariantMap{
            {"envoyes", 14},
            {"compte", QVariantMap{{"jour", 9}, {"silence", 3}, {"jalon", 1}, {"relais", 1}}},
            {"ecartes", QVariantMap{{"rien", 40}, {"optOut", 2}, {"sansDonnee", 5}, {"injoignable", 1}}}});
    });
    ui::DigestScreen* ecran = ouvrir(utilisateur());
    auto* essai = enfant<QPushButton>(ecran, "digestEssai");
    auto* maintenant = enfant<QPushButton>(ecran, "digestMaintenant");
    auto* boite = enfant<QLabel>(ecran, "digestResultat");
    essai->click();
    EXPECT_TRUE(ecran->occupe());
    EXPECT_FALSE(essai->isEnabled());
    EXPECT_FALSE(maintenant->isEnabled());
    EXPECT_TRUE(boite->isHidden());
    // A second run cannot start while the first one runs.
    test::await(ecran->tester(false));
    // The refused second call had to complete before this line, hence without waiting for the
    // first run's reply.
    libere->set_value();
    ASSERT_TRUE(test::waitUntil([&] { return !ecran->occupe(); }));
    EXPECT_EQ(fonctions.callCount("previewDosraDigest"), 1);
    EXPECT_EQ(donnees(0), (QVariantMap{{"envoyer", false}}));
    EXPECT_EQ(ecran->resultat(),
              "14 message(s) partiraient ce soir.\n"
              "  · 9 résumés de journée\n"
              "  · 3 mains tendues aux silencieux\n"
              "  · 1 félicitations\n"
              "  · 1 vers les autres numéros des clients\n"
              "\n"
              "Écartés : 40 sans activité, 2 désabonnés, 5 sans données Dosra, 1 numéros invalides.");
    EXPECT_TRUE(boite->isVisible());
    EXPECT_TRUE(essai->isEnabled());
    // A dry run reports in the result box only, with no success snack that could pass for a real
    // send.
    EXPECT_EQ(snack(ui::SnackKind::Success), QString());
    auto* defilement = enfant<QScrollArea>(ecran, "digestDefilement");
    defilement->verticalScrollBar()->setValue(defilement->verticalScrollBar()->maximum());
    test::shootWidget(ecran, QStringLiteral("digest_screen_essai"));
}

TEST_F(DigestScreenTest, SendingNowAsksFirstAndOnlyAYesSends)
{
    // The reply has no breakdown, so the expected result further down is a single line, without
    // kinds or clients set aside.
    fonctions.on("previewDosraDigest", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"envoyes", 5}});
    });
    ui::DigestScreen* ecran = ouvrir(utilisateur());
    auto* maintenant = enfant<QPushButton>(ecran, "digestMaintenant");
    maintenant->click();
    QDialog* dialog = test::SheetHost::shownDialog("digestMaintenantDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(texte(dialog, "digestMaintenantText"),
              "Les messages partiront tout de suite vers de VRAIS clients, sans attendre 20 h. Faites d'abord un essai "
              "à blanc si ce n'est pas déjà fait.");
    repondre("digestMaintenant", false);
    test::drainEvents();
    // Opening the dialog and answering no must both leave the server untouched. The request
    // checked as number 0 below is therefore the confirmed one.
    EXPECT_EQ(fonctions.requests().size(), 0);

    maintenant->click();
    repondre("digestMaintenant", true);
    ASSERT_TRUE(test::waitUntil([&] { return !ecran->resultat().isEmpty(); }));
    EXPECT_EQ(donnees(0), (QVariantMap{{"envoyer", true}}));
    EXPECT_EQ(ecran->resultat(), "5 message(s) déposés à l'instant.");
    EXPECT_EQ(snack(ui::SnackKind::Success), "5 message(s) déposés dans les conversations.");
}

TEST_F(DigestScreenTest, AFailedRunShowsTheServersWordsAndLeavesNoResult)
{
    fonctions.on("previewDosraDigest", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("UNAVAILABLE", "Dosra ne répond pas.", 503);
    });
    ui::DigestScreen* ecran = ouvrir(utilisateur());
    test::await(ecran->tester(false));
    EXPECT_EQ(snack(ui::SnackKind::Failure), "Dosra ne répond pas.");
    EXPECT_TRUE(ecran->resultat().isEmpty());
    // The busy flag must drop after a failure too, or the screen would refuse another run.
    EXPECT_FALSE(ecran->occupe());
}

TEST_F(DigestScreenTest, TheListButtonOpensTheSendingScreen)
{
    QString ouvert;
    // Stands in for real navigation: it notes the requested screen and builds no page.
    ui::setPageOpener([&ouvert](const QString& screen, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
        ouvert = screen;
        EXPECT_TRUE(args.showBack);
        return nullptr;
    });
    ui::DigestScreen* ecran = ouvrir(utilisateur());
    enfant<QPushButton>(ecran, "digestListe")->click();
    // The opener is set outside the fixture and captures a local by reference, so it must be
    // removed before ouvert goes out of scope.
    ui::setPageOpener(nullptr);
    EXPECT_EQ(ouvert, "DigestSendScreen");
}
