#include "hr/ui/compte_agent_sheet.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <mutex>
#include <thread>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::CompteAgentCree;
using ui::CompteAgentSheet;
using ui::SnackBar;
using ui::SnackKind;

namespace {

using Reply = FakeFunctionsServer::Reply;

class CompteAgentSheetTest : public ::testing::Test {
protected:
    CompteAgentSheetTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
    }

    ~CompteAgentSheetTest() override
    {
        host.closeSheets();
        opened.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    CompteAgentSheet* ouvrir(const QString& email = {}, const QString& nom = {})
    {
        opened.emplace(CompteAgentSheet::ouvrir(&host.host, email, nom));
        return host.openedSheet<CompteAgentSheet>();
    }

    template<class W>
    static W* child(QWidget* sheet, const char* name)
    {
        return sheet->findChild<W*>(QString::fromLatin1(name));
    }

    static QString erreur(QWidget* sheet, const char* name)
    {
        QLabel* label = child<QLabel>(sheet, name);
        return label && label->isVisibleTo(sheet) ? label->text() : QString();
    }

    static void remplir(QWidget* sheet, const QString& nom, const QString& email, const QString& motDePasse)
    {
        child<QLineEdit>(sheet, "compteAgentNom")->setText(nom);
        child<QLineEdit>(sheet, "compteAgentEmail")->setText(email);
        child<QLineEdit>(sheet, "compteAgentMotDePasse")->setText(motDePasse);
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    test::SheetHost host;
    std::optional<QCoro::Task<std::optional<CompteAgentCree>>> opened;
};

TEST_F(CompteAgentSheetTest, AnEmptyFormShowsTheThreeMessagesAndCallsNothing)
{
    CompteAgentSheet* sheet = ouvrir();
    ASSERT_TRUE(sheet);
    child<QPushButton>(sheet, "compteAgentCreer")->click();
    test::drainEvents();
    EXPECT_EQ(erreur(sheet, "compteAgentNomErreur"), "Le nom est obligatoire.");
    EXPECT_EQ(erreur(sheet, "compteAgentEmailErreur"), "L'adresse est obligatoire.");
    EXPECT_EQ(erreur(sheet, "compteAgentMotDePasseErreur"), "Six caractères au moins.");
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(opened->isReady());
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("compte_agent_sheet_vide"));
}

TEST_F(CompteAgentSheetTest, EachFieldIsCheckedOnItsOwn)
{
    CompteAgentSheet* sheet = ouvrir();
    const struct {
        const char* email;
        const char* attendu;
    } cas[] = {
        {"  ", "L'adresse est obligatoire."},
        {"awa@boutique", "Cette adresse ne ressemble pas à une adresse."},
        {"awa diop@b.cd", "Cette adresse ne ressemble pas à une adresse."},
        {"a@@b.cd", "Cette adresse ne ressemble pas à une adresse."},
        {"awa@b.", "Cette adresse ne ressemble pas à une adresse."},
    };
    for (const auto& c : cas) {
        remplir(sheet, "Awa", QString::fromUtf8(c.email), "secret");
        child<QPushButton>(sheet, "compteAgentCreer")->click();
        test::drainEvents();
        EXPECT_EQ(erreur(sheet, "compteAgentEmailErreur"), QString::fromUtf8(c.attendu)) << c.email;
        EXPECT_EQ(erreur(sheet, "compteAgentNomErreur"), "");
        EXPECT_EQ(erreur(sheet, "compteAgentMotDePasseErreur"), "");
    }
    remplir(sheet, "Awa", "awa@b.cd", "12345");
    child<QPushButton>(sheet, "compteAgentCreer")->click();
    test::drainEvents();
    EXPECT_EQ(erreur(sheet, "compteAgentMotDePasseErreur"), "Six caractères au moins.");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CompteAgentSheetTest, TheRoleStartsOnAgentAndTellsWhatItMeans)
{
    CompteAgentSheet* sheet = ouvrir();
    auto* box = child<QComboBox>(sheet, "compteAgentRole");
    auto* quoi = child<QLabel>(sheet, "compteAgentRoleQuoi");
    EXPECT_EQ(box->currentText(), "Agent");
    EXPECT_EQ(quoi->text(), "Le rôle courant : conversations, contacts, ce que vous lui accorderez ensuite.");
    const QStringList noms{"Agent", "Agent commercial", "Technicien", "Poste de pointage"};
    QStringList vus;
    for (int i = 0; i < box->count(); ++i)
        vus << box->itemText(i);
    EXPECT_EQ(vus, noms);
    box->setCurrentIndex(3);
    emit box->activated(3);
    EXPECT_EQ(sheet->role(), "presence");
    EXPECT_EQ(quoi->text(), "Un rôle pour un APPAREIL partagé, pas pour une personne. Il n'ouvre que le pointage.");

    // A role the sheet does not offer starts on "agent".
    const CompteAgentSheet autre("Awa", "a@b.cd", "tenant_admin", nullptr);
    EXPECT_EQ(autre.role(), "agent");
    const CompteAgentSheet technicien("Awa", "a@b.cd", "technicien", nullptr);
    EXPECT_EQ(technicien.role(), "technicien");

    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("compte_agent_sheet"));
}

TEST_F(CompteAgentSheetTest, CreatesTheAccountAndClosesWithIt)
{
    std::mutex verrou;
    bool relache = false;
    server.on("createTenantUser", [&](const auto&) {
        // Held until the test has seen the busy button (bounded, so a failed test still ends).
        const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < limite) {
            {
                std::lock_guard lock(verrou);
                if (relache)
                    break;
            }
            std::this_thread::yield();
        }
        return Reply::ok(QVariantMap{{"uid", "u77"}});
    });
    CompteAgentSheet* sheet = ouvrir(" awa@boutique.cd ", " Awa Diop ");
    EXPECT_EQ(child<QLineEdit>(sheet, "compteAgentNom")->text(), " Awa Diop ");
    child<QLineEdit>(sheet, "compteAgentMotDePasse")->setText("      ");
    auto* bouton = child<QPushButton>(sheet, "compteAgentCreer");
    bouton->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("createTenantUser") == 1 || !bouton->isEnabled(); }));
    EXPECT_FALSE(bouton->isEnabled());
    EXPECT_EQ(bouton->text(), "Création…");
    bouton->click(); // disabled: nothing more
    {
        std::lock_guard lock(verrou);
        relache = true;
    }
    const std::optional<CompteAgentCree> cree = test::await(std::move(*opened));
    opened.reset();
    ASSERT_TRUE(cree);
    EXPECT_EQ(*cree, (CompteAgentCree{"awa@boutique.cd", "Awa Diop", "u77"}));
    ASSERT_EQ(server.callCount("createTenantUser"), 1);
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("email"), "awa@boutique.cd");
    EXPECT_EQ(sent.value("displayName"), "Awa Diop");
    EXPECT_EQ(sent.value("password"), "      "); // six blanks, unchanged
    EXPECT_EQ(sent.value("role"), "agent");
    EXPECT_EQ(sent.value("canSeeCashTotals"), true);
    EXPECT_EQ(sent.value("canHr"), false);
    SnackBar* snack = SnackBar::current(&host.host);
    ASSERT_TRUE(snack);
    EXPECT_EQ(snack->message(), "Compte créé et relié ✅");
    EXPECT_EQ(snack->kind(), SnackKind::Success);
}

TEST_F(CompteAgentSheetTest, FailuresStayInTheOpenSheet)
{
    const struct {
        const char* cas;
        Reply reponse;
        const char* message;
    } cas[] = {
        {"server refusal", Reply::error("ALREADY_EXISTS", "Cette adresse e-mail est déjà utilisée par un autre compte.", 409),
         "Cette adresse e-mail est déjà utilisée par un autre compte."},
        {"no identifier", Reply::ok(QVariantMap{{"ok", true}}),
         "Le compte a été créé mais son identifiant ne nous est pas revenu. Reliez-le depuis la liste ci-dessus."},
    };
    CompteAgentSheet* sheet = ouvrir("awa@boutique.cd", "Awa");
    child<QLineEdit>(sheet, "compteAgentMotDePasse")->setText("secret1");
    for (const auto& c : cas) {
        server.on("createTenantUser", [r = c.reponse](const auto&) { return r; });
        child<QPushButton>(sheet, "compteAgentCreer")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->busy() && SnackBar::current(sheet); })) << c.cas;
        EXPECT_EQ(SnackBar::current(sheet)->message(), QString::fromUtf8(c.message)) << c.cas;
        EXPECT_EQ(SnackBar::current(sheet)->kind(), SnackKind::Failure);
        EXPECT_TRUE(child<QPushButton>(sheet, "compteAgentCreer")->isEnabled());
        EXPECT_EQ(child<QLineEdit>(sheet, "compteAgentMotDePasse")->text(), "secret1");
        EXPECT_FALSE(opened->isReady());
        SnackBar::current(sheet)->dismiss();
        test::drainEvents();
    }
    test::shootWidget(ui::ZeryaSheet::of(sheet), QStringLiteral("compte_agent_sheet_refus"));
}

} // namespace
