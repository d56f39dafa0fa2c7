#include "attendance/ui/rubriques_screen.h"

#include "attendance/ui/editer_rubrique_sheet.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using models::RubriquePaie;
using test::await;
using ui::EditerRubriqueSheet;
using ui::RubriquesScreen;
using ui::SnackBar;

namespace {

// A dialog at its own size (the screen widths mean nothing to it).
void rbDialogShot(QWidget* dialog, const QString& nom)
{
    const QString dossier = qEnvironmentVariable("ZERYA_TEST_SHOTS");
    if (dossier.isEmpty())
        return;
    test::drainEvents();
    dialog->grab().save(QStringLiteral("%1/%2.png").arg(dossier, nom));
}

class RubriquesTest : public ::testing::Test, protected test::SheetHost {
protected:
    RubriquesTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    }
    ~RubriquesTest() override
    {
        delete screen;
        closeSheets();
    }

    RubriquesScreen* ouvrir(const QString& role = QStringLiteral("tenant_admin"), bool canHr = false,
                            const QString& tenantId = QStringLiteral("t1"))
    {
        RubriquesScreen::Deps deps;
        models::AppUser user(admin.uid, QStringLiteral("Awa"), admin.email, tenantId, role);
        user.canHr = canHr;
        deps.user = user;
        deps.documents = cloud.documents();
        screen = new RubriquesScreen(std::move(deps), &host);
        screen->resize(900, 800);
        screen->show();
        return screen;
    }
    bool chargee() const
    {
        return test::waitUntil([&] { return screen->charge(); });
    }
    // Laid down by the server; the live list is ordered by "ordre", which
    // every item written by the application carries.
    void poser(const QString& id, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{
            cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/rhRubriques/") + id, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    QMap<QString, QVariantMap> stockees()
    {
        QMap<QString, QVariantMap> out;
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            for (const auto& doc : b.documents().page(QStringLiteral("tenants/t1/rhRubriques"), QString(), 100))
                out.insert(doc.id, doc.data);
        });
        return out;
    }
    QList<QWidget*> lignes() const { return screen->findChildren<QWidget*>(QStringLiteral("rubriqueLigne")); }
    static QString nomDe(QWidget* ligne) { return ligne->findChild<QLabel*>(QStringLiteral("rubriqueNom"))->text(); }
    void attendreListe(int taille) const
    {
        EXPECT_TRUE(test::waitUntil([&] { return screen->charge() && lignes().size() == taille; }));
    }

    // Opens the sheet as the screen does, fills it, saves or dismisses it.
    void remplirLaFeuille(const QString& nom, const QString& sens = {}, const QString& mode = {}, bool enregistrer = true)
    {
        EditerRubriqueSheet* feuille = openedSheet<EditerRubriqueSheet>();
        ASSERT_NE(feuille, nullptr);
        auto* champ = feuille->findChild<QLineEdit*>(QStringLiteral("editerRubriqueNom"));
        if (!nom.isNull())
            champ->setText(nom);
        if (!sens.isEmpty())
            feuille->findChild<QPushButton*>(QStringLiteral("editerRubriqueSens_") + sens)->click();
        if (!mode.isEmpty())
            feuille->findChild<QPushButton*>(QStringLiteral("editerRubriqueMode_") + mode)->click();
        if (enregistrer)
            feuille->findChild<QPushButton*>(QStringLiteral("editerRubriqueEnregistrer"))->click();
        else
            ui::ZeryaSheet::of(feuille)->reject();
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    RubriquesScreen* screen = nullptr;
};

} // namespace

// Pay items change every pay slip: without the HR right, a sentence and
// nothing that writes.
TEST_F(RubriquesTest, OnlyAdministratorsAndTheHrRightKeepThePayItems)
{
    poser("cnss", {{"nom", "CNSS"}, {"ordre", 1}});
    ouvrir(QStringLiteral("agent"));
    test::drainEvents();
    EXPECT_FALSE(screen->autorise());
    EXPECT_EQ(screen->findChild<QLabel*>("rubriquesRefus")->text(),
              QStringLiteral("Réservé aux administrateurs et aux responsables des ressources humaines."));
    EXPECT_EQ(screen->findChild<QPushButton*>("rubriquesAjouter"), nullptr);
    EXPECT_TRUE(lignes().isEmpty());
    await(screen->desactiver(RubriquePaie{"cnss", "CNSS"}));
    await(screen->editer(std::nullopt));
    EXPECT_EQ(stockees().value("cnss").value("actif"), QVariant());
    delete screen;
    screen = nullptr;

    ouvrir(QStringLiteral("agent"), true);
    attendreListe(1);
    EXPECT_NE(screen->findChild<QPushButton*>("rubriquesAjouter"), nullptr);
}

TEST_F(RubriquesTest, TheListShowsActiveItemsThenTheWithdrawnOnes)
{
    poser("prime", {{"nom", "Prime de transport"}, {"sens", "gain"}, {"ordre", 2}});
    poser("cnss", {{"nom", "CNSS"}, {"sens", "retenue"}, {"ordre", 1}, {"actif", false}});
    poser("ipr", {{"nom", "IPR"}, {"sens", "Gain"}, {"ordre", 3}});
    ouvrir();
    attendreListe(3);
    QStringList noms;
    for (QWidget* l : lignes())
        noms << nomDe(l);
    EXPECT_EQ(noms, (QStringList{"Prime de transport", "IPR", "CNSS"}));
    ASSERT_NE(screen->findChild<QLabel*>("rubriquesRetirees"), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("rubriquesRetirees")->text(), QStringLiteral("RETIRÉES"));

    struct Attendu {
        QString sens;
        bool gain;
        bool boutons;
        bool barre;
    };
    const QList<Attendu> attendus{
        {"Augmente le net à payer", true, true, false},
        {"Diminue le net à payer", false, true, false}, // "Gain" is not "gain"
        {"Diminue le net à payer", false, false, true},
    };
    for (int i = 0; i < attendus.size(); ++i) {
        SCOPED_TRACE(i);
        QWidget* l = lignes().at(i);
        EXPECT_EQ(l->findChild<QLabel*>("rubriqueSens")->text(), attendus.at(i).sens);
        EXPECT_EQ(l->findChild<QLabel*>("rubriqueBadge")->property("gain").toBool(), attendus.at(i).gain);
        EXPECT_EQ(l->findChild<QLabel*>("rubriqueBadge")->text(),
                  attendus.at(i).gain ? QStringLiteral("+") : QStringLiteral("−"));
        EXPECT_EQ(l->findChild<QToolButton*>("rubriqueModifier") != nullptr, attendus.at(i).boutons);
        EXPECT_EQ(l->findChild<QToolButton*>("rubriqueRetirer") != nullptr, attendus.at(i).boutons);
        EXPECT_EQ(l->findChild<QLabel*>("rubriqueNom")->font().strikeOut(), attendus.at(i).barre);
    }
    test::shootWidget(screen, QStringLiteral("rubriques"));
}

TEST_F(RubriquesTest, EveryItemWithdrawnShowsTheHeadingAndNoEmptyState)
{
    ouvrir();
    ASSERT_TRUE(chargee());
    EXPECT_TRUE(screen->findChild<QWidget*>("rubriquesVide")->isVisible());
    test::shootWidget(screen, QStringLiteral("rubriques_vide"));
    poser("cnss", {{"nom", "CNSS"}, {"ordre", 1}, {"actif", false}});
    poser("ipr", {{"nom", "IPR"}, {"ordre", 2}, {"actif", false}});
    attendreListe(2);
    EXPECT_FALSE(screen->findChild<QWidget*>("rubriquesVide")->isVisible());
    EXPECT_TRUE(screen->findChild<QLabel*>("rubriquesRetirees")->isVisible());
    for (QWidget* l : lignes())
        EXPECT_TRUE(l->findChild<QLabel*>("rubriqueNom")->font().strikeOut());
}

TEST_F(RubriquesTest, ANewItemIsStoredTrimmedWithItsDefaults)
{
    ouvrir();
    ASSERT_TRUE(chargee());
    QCoro::Task<void> tache = screen->editer(std::nullopt);
    EditerRubriqueSheet* feuille = openedSheet<EditerRubriqueSheet>();
    ASSERT_NE(feuille, nullptr);
    auto* enregistrer = feuille->findChild<QPushButton*>("editerRubriqueEnregistrer");
    auto* champ = feuille->findChild<QLineEdit*>("editerRubriqueNom");
    EXPECT_TRUE(feuille->findChild<QPushButton*>("editerRubriqueSens_retenue")->isChecked());
    EXPECT_TRUE(feuille->findChild<QPushButton*>("editerRubriqueMode_pct")->isChecked());
    EXPECT_EQ(feuille->findChild<QLabel*>("editerRubriqueSensAide")->text(),
              QStringLiteral("Elle se RETIRE du net à payer. C'est le cas des cotisations et des impôts."));
    // Spaces only leave it disabled; the first letter enables it.
    EXPECT_FALSE(enregistrer->isEnabled());
    champ->setText(QStringLiteral("   "));
    EXPECT_FALSE(enregistrer->isEnabled());
    QTest::keyClick(champ, Qt::Key_C);
    EXPECT_TRUE(enregistrer->isEnabled());
    champ->setText(QStringLiteral("  CNSS  "));
    test::shootWidget(ui::ZeryaSheet::of(feuille), QStringLiteral("editer_rubrique"));
    enregistrer->click();
    await(std::move(tache));
    attendreListe(1);

    const QMap<QString, QVariantMap> stockes = stockees();
    ASSERT_EQ(stockes.size(), 1);
    EXPECT_EQ(RubriquePaie::fromMap(stockes.firstKey(), stockes.first()),
              (RubriquePaie{stockes.firstKey(), "CNSS", "retenue", 0, true, "pct", 0}));
    EXPECT_EQ(stockes.first().size(), 6);
    EXPECT_EQ(SnackBar::current(screen), nullptr);
}

TEST_F(RubriquesTest, EditingKeepsTheIdentifierPositionAndDefaultValue)
{
    poser("prime", {{"nom", "Prime"}, {"sens", "retenue"}, {"ordre", 4}, {"modeDefaut", "pct"}, {"valeurDefaut", 12.5}});
    ouvrir();
    attendreListe(1);
    lignes().first()->findChild<QToolButton*>("rubriqueModifier")->click();
    EditerRubriqueSheet* feuille = openedSheet<EditerRubriqueSheet>();
    ASSERT_NE(feuille, nullptr);
    EXPECT_EQ(feuille->findChild<QLineEdit*>("editerRubriqueNom")->text(), QStringLiteral("Prime"));
    feuille->findChild<QPushButton*>("editerRubriqueSens_gain")->click();
    EXPECT_EQ(feuille->findChild<QLabel*>("editerRubriqueSensAide")->text(),
              QStringLiteral("Elle s'AJOUTE au net à payer. C'est le cas des primes et des indemnités."));
    test::shootWidget(ui::ZeryaSheet::of(feuille), QStringLiteral("editer_rubrique_modifier"));
    remplirLaFeuille(QStringLiteral("Prime de transport "), {}, QStringLiteral("abs"));
    ASSERT_TRUE(test::waitUntil([&] { return nomDe(lignes().first()) == QStringLiteral("Prime de transport"); }));
    EXPECT_EQ(RubriquePaie::fromMap("prime", stockees().value("prime")),
              (RubriquePaie{"prime", "Prime de transport", "gain", 4, true, "abs", 12.5}));
}

TEST_F(RubriquesTest, CancellingWritesNothingAndAWithdrawalMovesTheItem)
{
    poser("cnss", {{"nom", "CNSS"}, {"ordre", 1}});
    ouvrir();
    attendreListe(1);
    const QMap<QString, QVariantMap> avant = stockees();

    // A dismissed sheet, then a cancelled withdrawal.
    QCoro::Task<void> tache = screen->editer(std::nullopt);
    remplirLaFeuille(QStringLiteral("Prime"), {}, {}, false);
    await(std::move(tache));
    lignes().first()->findChild<QToolButton*>("rubriqueRetirer")->click();
    QDialog* dialog = shownDialog(QStringLiteral("rubriqueRetraitDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Retirer « CNSS » ?"));
    rbDialogShot(dialog, QStringLiteral("rubriques_retrait"));
    dialog->findChild<QPushButton*>("rubriqueRetraitCancel")->click();
    test::drainEvents();
    EXPECT_EQ(stockees(), avant);

    tache = screen->desactiver(screen->rubriques().first());
    dialog = shownDialog(QStringLiteral("rubriqueRetraitDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("rubriqueRetraitConfirm")->click();
    await(std::move(tache));
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChild<QLabel*>("rubriquesRetirees") != nullptr; }));
    EXPECT_EQ(stockees().value("cnss").value("actif"), QVariant(false));
    EXPECT_EQ(lignes().first()->findChild<QToolButton*>("rubriqueRetirer"), nullptr);
}

TEST_F(RubriquesTest, AFailedWithdrawalSaysNothingWasSaved)
{
    poser("cnss", {{"nom", "CNSS"}, {"ordre", 1}});
    ouvrir();
    attendreListe(1);
    cloud.faults()->refuse("permission-denied", "tenants/t1/rhRubriques");
    QCoro::Task<void> tache = screen->desactiver(screen->rubriques().first());
    QDialog* dialog = shownDialog(QStringLiteral("rubriqueRetraitDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton*>("rubriqueRetraitConfirm")->click();
    await(std::move(tache));
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_TRUE(SnackBar::current(screen)->message().startsWith(QStringLiteral("Rien n'a été enregistré : ")))
        << SnackBar::current(screen)->message().toStdString();
    EXPECT_GT(SnackBar::current(screen)->message().size(), QStringLiteral("Rien n'a été enregistré : ").size());
    cloud.faults()->clear();
    EXPECT_EQ(stockees().value("cnss").value("actif"), QVariant());
}

TEST_F(RubriquesTest, WithoutAWorkspaceTheSheetStillOpensAndSavingSaysWhy)
{
    ouvrir(QStringLiteral("tenant_admin"), false, QString());
    test::drainEvents();
    EXPECT_EQ(screen->findChild<QLabel*>("rubriquesMessage")->text(), QStringLiteral("Aucune entreprise."));
    QCoro::Task<void> tache = screen->editer(std::nullopt);
    remplirLaFeuille(QStringLiteral("CNSS"));
    await(std::move(tache));
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->message(), QStringLiteral("Aucune entreprise."));
}
