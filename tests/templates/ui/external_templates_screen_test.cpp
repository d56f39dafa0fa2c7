/*
 * Drives the list of rules for templates sent from another system, and the form that edits one
 * rule, against a fake document store and a fake functions server. A save, a switch or a delete
 * writes under tenants/t1/externalTemplates, and the screen picks the change up by itself, so the
 * tests wait on rules() before they look at widgets. stored() checks the same write from the
 * server's side. The form loads template names and stages when it opens and has to finish before
 * it is filled. A refusal set on the store stays in force until it is cleared.
 */
#include "templates/ui/external_templates_screen.h"

#include "templates/ui/external_rule_form.h"
#include "tests/settings/settings_world.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using data::ExternalTemplateRepository;
using data::ExternalTemplateRule;
using test::await;
using ui::ExternalRuleForm;
using ui::ExternalTemplatesScreen;

namespace {

// Expected from the wording function, from the form's error and from the snack bar alike, so a
// change of this sentence shows in all three places.
const QString kDroits = QStringLiteral("Droits insuffisants sur cette entreprise.\n\nSi la fonctionnalité vient "
                                       "d'être installée, les règles de sécurité ne sont pas encore déployées sur "
                                       "le serveur.");
const QString kInjoignable = QStringLiteral("Serveur injoignable. Vérifiez votre connexion.");
const QString kIndex = QStringLiteral("Index Firestore manquant pour cette liste.");

TEST(DescribeFirestoreError, WordsTheFailure)
{
    // Matching ignores letter case and takes both the dashed and the underscored form of a code.
    // "Network index failure" holds a word of two sentences and must give the connection one, so
    // the order of the checks matters. The last case fits nothing: its text comes back with its
    // capitals, so any lowering done for the comparison must not reach the user.
    const struct {
        const char* text;
        QString sentence;
    } cases[] = {
        {"[cloud_firestore/permission-denied] Missing or insufficient permissions.", kDroits},
        {"PERMISSION_DENIED", kDroits},
        {"[cloud_firestore/unavailable] offline", kInjoignable},
        {"Network index failure", kInjoignable}, // the earlier test wins
        {"[cloud_firestore/failed-precondition] The query requires an index", kIndex},
        {"Quelque Chose", QStringLiteral("Erreur inattendue :\nQuelque Chose")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::describeFirestoreError(QString::fromUtf8(c.text)), c.sentence) << c.text;
}

TEST(ExternalRuleFormSuggestions, FiltersAndCaps)
{
    // Names run from modele_00 to modele_59. A query of blanks counts as no query and gives the
    // first 50, so modele_49 is the last one offered.
    QStringList sixty;
    for (int i = 0; i < 60; ++i)
        sixty << QStringLiteral("modele_%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(ExternalRuleForm::suggestions(sixty, "  "), sixty.mid(0, 50));
    // " EL " is trimmed and compared without case: it is found inside "relance" and
    // "rappel_echeance", not in "Bienvenue". A match may sit anywhere in the name, and the given
    // order is kept.
    EXPECT_EQ(ExternalRuleForm::suggestions({"Bienvenue", "relance", "rappel_echeance"}, " EL "),
              (QStringList{"relance", "rappel_echeance"}));
}

class ExternalTemplatesScreenTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    ExternalTemplatesScreenTest()
    {
        // These two names are what a form knows as approved templates. A test that needs another
        // answer replaces the handler before it opens its form, since the names are asked for at
        // opening.
        server.on("listTemplates", [](const test::FakeFunctionsServer::Request&) {
            return test::FakeFunctionsServer::Reply::ok(QVariantMap{
                {"templates", QVariantList{QVariantMap{{"name", "bienvenue"}}, QVariantMap{{"name", "relance"}}}}});
        });
        // fill() looks "Client" up in the stage drop-down, so the stage has to exist before a form
        // loads.
        await(cloud.documents()->doc("tenants/t1/stages/s1").set({{"name", "Client"}, {"order", 1}}));
    }

    // Returns while the rules may still be loading; callers wait on the intro or on rules(). The
    // host is the parent and owns the screen.
    ExternalTemplatesScreen* openScreen(std::optional<models::AppUser> who)
    {
        auto* screen = new ExternalTemplatesScreen(std::move(who), cloud.documents(), {}, &host);
        screen->resize(host.size());
        screen->show();
        return screen;
    }
    // Empty while the label is missing as well as while it has no text, so a wait can poll it from
    // the start.
    QString introOf(ExternalTemplatesScreen* screen)
    {
        auto* intro = screen->findChild<QLabel*>("externalTemplatesIntroText");
        return intro ? intro->text() : QString();
    }
    // A form on its own, its references loaded.
    ExternalRuleForm* openForm(std::optional<ExternalTemplateRule> rule)
    {
        auto* form = new ExternalRuleForm(repo, "t1", std::move(rule), cloud.documents(), &host);
        test::waitUntil([form] { return !form->loading(); });
        return form;
    }
    // Needs a loaded form: findData gives -1 for a stage that is not on offer, and the selection
    // would then be cleared without any failure here.
    static void fill(ExternalRuleForm* form, const QString& name, const QString& stage, const QString& context)
    {
        form->findChild<QLineEdit*>("externalRuleName")->setText(name);
        auto* stages = form->findChild<QComboBox*>("externalRuleStage");
        stages->setCurrentIndex(stages->findData(stage));
        form->findChild<QPlainTextEdit*>("externalRuleDescription")->setPlainText(context);
    }
    // Asks the server and not a local copy, so a write that was only applied on this side does not
    // pass for a stored one.
    QList<cloud::DocumentSnapshot> stored()
    {
        return await(cloud.documents()->collection("tenants/t1/externalTemplates").get(cloud::Source::Server)).docs;
    }

    // Shares the tenant and the store with the screen, so a rule added here turns up in the
    // screen's list.
    ExternalTemplateRepository repo{QStringLiteral("t1"), cloud.documents()};
};

TEST_F(ExternalTemplatesScreenTest, IntroFollowsTheRulesAndTilesNameThem)
{
    // Without a user there is no company to read rules for, and the screen says so in place of a
    // list.
    auto* none = openScreen(std::nullopt);
    EXPECT_EQ(none->findChild<QLabel*>("externalTemplatesNone")->text(), "Aucune entreprise.");

    auto* screen = openScreen(user());
    test::waitUntil([&] { return !introOf(screen).isEmpty(); });
    EXPECT_TRUE(introOf(screen).startsWith("Quand un autre système (Dosra, un script…) envoie un modèle approuvé"));
    EXPECT_TRUE(introOf(screen).contains("s'agit.\n\nEnregistrez ici vos modèles"));

    // An empty template name makes the catch-all rule. It has no name to show, hence the worded
    // title in italics checked below.
    await(repo.add({std::nullopt, "", "Client", "", 0, true}));
    test::waitUntil([&] { return screen->rules().size() == 1; });
    EXPECT_EQ(introOf(screen), "Ces règles s'appliquent automatiquement, dès qu'un modèle est envoyé au client "
                               "depuis un autre système.");
    auto* title = screen->findChild<QLabel*>("externalRuleTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Tous les autres modèles");
    EXPECT_TRUE(title->font().italic());

    // A list that cannot be read shows the worded reason.
    await(cloud.documents()->doc("tenants/t1/externalTemplates/bad").set({{"templateName", 3}, {"priority", 1}}));
    // The label is there, empty, before the failure. templateName holds the number 3 where text is
    // expected, which none of the known wordings covers, so the fallback sentence is used; only
    // its start is compared because the rest is the raw error.
    auto* error = screen->findChild<QLabel*>("externalTemplatesErrorText");
    test::waitUntil([&] { return !error->text().isEmpty(); });
    EXPECT_TRUE(error->text().startsWith("Erreur inattendue :\n")) << error->text().toStdString();
}

TEST_F(ExternalTemplatesScreenTest, NewRuleIsSavedFromTheSheet)
{
    auto* screen = openScreen(user());
    test::waitUntil([&] { return !introOf(screen).isEmpty(); });
    screen->findChild<QPushButton*>("externalTemplatesAdd")->click();
    // Guarded pointer: the sheet deletes the form when it closes, and the end of the test waits
    // for exactly that.
    QPointer<ExternalRuleForm> form = openedSheet<ExternalRuleForm>();
    ASSERT_NE(form, nullptr);
    test::waitUntil([form] { return !form->loading(); });
    EXPECT_EQ(form->knownNames(), (QStringList{"bienvenue", "relance"}));
    EXPECT_EQ(form->findChild<QLineEdit*>("externalRuleName")->placeholderText(),
              "Tapez pour chercher parmi 2 modèles");

    // Letter case aside, the name is known; it is stored as typed.
    fill(form, " Bienvenue ", "Client", "Compte Dosra créé");
    // Goes through the button, unlike the tests that await save(), so that the closing of the
    // sheet is covered too.
    form->findChild<QPushButton*>("externalRuleSave")->click();
    test::waitUntil([&] { return screen->rules().size() == 1; });
    // value(0) gives an empty document when nothing was stored, so the checks below fail instead
    // of reading out of range. The blanks typed around the name are gone.
    const QVariantMap doc = stored().value(0).data;
    EXPECT_EQ(doc.value("templateName"), "Bienvenue");
    EXPECT_EQ(doc.value("stage"), "Client");
    EXPECT_EQ(doc.value("description"), "Compte Dosra créé");
    // Neither value was typed: a new rule starts at priority 0 and switched on.
    EXPECT_EQ(doc.value("priority"), 0);
    EXPECT_EQ(doc.value("enabled"), true);
    test::waitUntil([&] { return form.isNull(); }); // the sheet closed
}

TEST_F(ExternalTemplatesScreenTest, SaveRefusesWhatWouldNeverApply)
{
    const QString aucunEffet = QStringLiteral("Indiquez au moins une étape ou une description : sans l'une des "
                                              "deux, la règle n'aurait aucun effet.");
    const QString inconnu = QStringLiteral("« promo » ne fait pas partie de vos modèles approuvés. Choisissez-en un "
                                           "dans la liste — un nom inexact donnerait une règle qui ne se déclenche "
                                           "jamais.");
    // The first name is known, but its stage is empty and its context only blanks, so the rule
    // would do nothing. The second has a stage, but "promo" is not one of the two names served.
    const struct {
        const char* name;
        const char* stage;
        const char* context;
        QString error;
    } cases[] = {
        {"bienvenue", "", "  ", aucunEffet},
        {"promo", "Client", "", inconnu},
    };
    for (const auto& c : cases) {
        auto* form = openForm(std::nullopt);
        fill(form, c.name, c.stage, c.context);
        // Awaiting save() itself means the error is set by the next line, with no polling.
        await(form->save());
        EXPECT_EQ(form->error(), c.error) << c.name;
    }
    EXPECT_TRUE(stored().isEmpty());

    // Names that cannot be read disable the check.
    server.on("listTemplates", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "refusé", 403);
    });
    // Opened after the handler was replaced, so this form has no names to compare with. The same
    // "promo" that was refused above is now stored.
    auto* form = openForm(std::nullopt);
    EXPECT_EQ(form->findChild<QLabel*>("externalRuleNameHelp")->text(),
              "Vos modèles n'ont pas pu être lus chez Meta. Saisissez le nom exact — il ne sera pas vérifié.");
    fill(form, "promo", "Client", "");
    await(form->save());
    EXPECT_EQ(form->error(), QString());
    ASSERT_EQ(stored().size(), 1);
}

TEST_F(ExternalTemplatesScreenTest, EditKeepsPriorityAndSwitchAndWordsFailures)
{
    await(cloud.documents()->doc("tenants/t1/externalTemplates/r1").set(
        {{"templateName", "relance"}, {"stage", "Client"}, {"priority", 4}, {"enabled", false}}));
    // Mirrors the stored document by hand; the id "r1" is what makes the save rewrite that
    // document instead of adding another.
    const ExternalTemplateRule rule{"r1", "relance", "Client", "", 4, false};
    auto* form = openForm(rule);
    fill(form, "relance", "Client", "Relancé par le script");
    await(form->save());
    // fill() sets neither of these, so 4 and false can only come from the rule the form was opened
    // with. Falling back to the values of a new rule, 0 and true, would switch a disabled rule on.
    EXPECT_EQ(stored().value(0).data.value("priority"), 4);
    EXPECT_EQ(stored().value(0).data.value("enabled"), false);
    EXPECT_EQ(stored().value(0).data.value("description"), "Relancé par le script");

    // Opened before the refusal is set, so its loading is over and only the save meets the
    // failure.
    auto* again = openForm(rule);
    cloud.faults()->refuse("permission-denied");
    fill(again, "relance", "Client", "Autre");
    await(again->save());
    EXPECT_EQ(again->error(), kDroits);
    // The form has to leave its saving state on failure too, or the user could not try again.
    EXPECT_FALSE(again->saving());
}

TEST_F(ExternalTemplatesScreenTest, SwitchAndDeleteWriteTheRule)
{
    // No "enabled" field is stored: a rule without one counts as switched on, as the first check
    // on the switch shows.
    await(cloud.documents()->doc("tenants/t1/externalTemplates/r1").set(
        {{"templateName", "relance"}, {"stage", "Client"}, {"priority", 0}}));
    auto* screen = openScreen(user());
    test::waitUntil([&] { return screen->rules().size() == 1; });
    // Looked up again at each use, because a pointer kept across a change of the rules could
    // outlive its tile.
    auto enabledSwitch = [&] { return screen->findChild<QCheckBox*>("externalRuleEnabled"); };
    EXPECT_TRUE(enabledSwitch()->isChecked());
    enabledSwitch()->click();
    test::waitUntil([&] { return !screen->rules().value(0).enabled; });
    EXPECT_EQ(stored().value(0).data.value("enabled"), false);
    EXPECT_FALSE(enabledSwitch()->isChecked());

    // A click turns a checkbox on by itself, before the write is answered. Once the write is
    // refused, the switch has to return to the stored value, which is off.
    cloud.faults()->refuse("permission-denied");
    enabledSwitch()->click();
    test::waitUntil([&] { return ui::SnackBar::current(screen) != nullptr; });
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), kDroits);
    EXPECT_EQ(ui::SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    EXPECT_FALSE(enabledSwitch()->isChecked());
    // Without this the deletion below would be refused as well.
    cloud.faults()->clear();

    auto* form = openForm(screen->rules().value(0));
    form->findChild<QToolButton*>("externalRuleDelete")->click();
    // The question opens as a window of its own and not under the form, so it is searched among
    // the top-level widgets by its object name.
    ui::ZeryaSheet* question = nullptr;
    test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<ui::ZeryaSheet*>(top);
                sheet && sheet->isVisible() && sheet->objectName() == "externalRuleDeleteConfirm")
                question = sheet;
        return question != nullptr;
    });
    // The wait can end without a result, so the pointer is checked before it is used.
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QLabel*>("sheetTitle")->text(), "Supprimer cette règle ?");
    question->findChild<QPushButton*>("confirmYes")->click();
    test::waitUntil([&] { return screen->rules().isEmpty(); });
    EXPECT_TRUE(stored().isEmpty());
}

} // namespace
