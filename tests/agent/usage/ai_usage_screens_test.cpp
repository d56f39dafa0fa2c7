/*
 * Tests the screens that show AI consumption for one tenant and for the whole platform, and the
 * sheet that changes a tenant's settings. A fake functions server answers the calls; a test
 * registers its replies before opening a screen, since opening sends the first request. The clock
 * stands still, so the periods requested are known dates. Tests then compare three things: the
 * arguments sent, the state the object reports and the text drawn. The drawn page can lag behind
 * the state, which is why many checks on text wait separately after loading has ended.
 */
#include "agent/ui/ai_console_screen.h"
#include "agent/ui/ai_consumption_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <atomic>
#include <memory>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::AiConsoleScreen;
using ui::AiConsumptionScreen;
using ui::AiTenantSheet;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Saturday 7 March 2026, midday.
const QDateTime kUsageScreensNow(QDate(2026, 3, 7), QTime(12, 0));

QVariantMap usageScreensReport()
{
    // The provider costs add up to the total, 0.02 + 1.2 = 1.22, and the channel calls to 38 + 2 =
    // 40. google has a cost but no calls, which exercises the cost per call with a zero divisor.
    const QVariantMap providers{
        {"google", QVariantMap{{"calls", 0}, {"costUsd", 0.02}}},
        {"anthropic",
         QVariantMap{{"calls", 40}, {"costUsd", 1.2}, {"inputTokens", 12000}, {"outputTokens", 3400},
                     {"models", QVariantMap{{"claude-haiku-4-5", 40}}}}},
    };
    const QVariantMap channels{
        {"whatsapp", QVariantMap{{"calls", 38}, {"costUsd", 1.1}}},
        {"test", QVariantMap{{"calls", 2}, {"costUsd", 0}}},
    };
    const QVariantMap usage{{"calls", 40},         {"inputTokens", 300},  {"outputTokens", 3400},
                            {"cacheReadTokens", 700}, {"cacheWriteTokens", 1234567}, {"costUsd", 1.22},
                            {"byProvider", providers}, {"byChannel", channels}};
    return {{"from", "2026-03-01"}, {"to", "2026-03-07"}, {"usage", usage}};
}

QString usageScreensText(const QWidget* root, const QString& name)
{
    // A label that is missing and one that is hidden both give an empty string, so a comparison
    // with a real text also proves that the label is visible.
    const auto* label = root->findChild<QLabel*>(name);
    return label && label->isVisible() ? label->text() : QString();
}

class AiUsageScreensTest : public ::testing::Test {
protected:
    // Members are built in declaration order, whatever the order written here: account needs
    // cloud, and scoped needs clock. The sign-in therefore happens before the virtual clock is put
    // in force.
    AiUsageScreensTest() : account(cloud.signInAs(QStringLiteral("tenant_admin"))), scoped(clock)
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    }

    ~AiUsageScreensTest() override
    {
        // A form left open by a failed test is closed first. The screens then go while the server
        // and the store they use still exist.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        consumption.reset();
        console.reset();
        test::drainEvents();
    }

    std::optional<models::AppUser> as(const QString& role) const
    {
        // Only the role of this user changes. The account signed in to the cloud stays a
        // tenant_admin, so what a screen allows here follows the user it is given.
        return models::AppUser(account.uid, QStringLiteral("Opérateur"), account.email, account.tenantId, role);
    }

    void openConsumption(const QString& role = QStringLiteral("super_admin"))
    {
        AiConsumptionScreen::Deps deps;
        deps.user = as(role);
        deps.client = data::CallableClient(server.url(), cloud.auth());
        consumption = std::make_unique<AiConsumptionScreen>(std::move(deps));
        consumption->resize(700, 900);
        consumption->show();
        // A refused screen is not loading either, so this serves both cases. Draining afterwards
        // lets the page be drawn from the state.
        ASSERT_TRUE(test::waitUntil([&] { return !consumption->loading(); }));
        test::drainEvents();
    }

    void openConsole(const QString& role = QStringLiteral("super_admin"))
    {
        AiConsoleScreen::Deps deps;
        deps.user = as(role);
        deps.client = data::CallableClient(server.url(), cloud.auth());
        console = std::make_unique<AiConsoleScreen>(std::move(deps));
        console->resize(700, 900);
        console->show();
        ASSERT_TRUE(test::waitUntil([&] { return !console->loading(); }));
        test::drainEvents();
    }

    test::CloudFixture cloud;
    test::TestUser account;
    VirtualClock clock{kUsageScreensNow.toUTC()};
    ScopedClock scoped;
    FakeFunctionsServer server;
    std::unique_ptr<AiConsumptionScreen> consumption;
    std::unique_ptr<AiConsoleScreen> console;
};

TEST_F(AiUsageScreensTest, ConsumptionShowsTheMonthsReport)
{
    const QVariantMap report = usageScreensReport();
    server.on("aiUsageReport", [report](const auto&) { return Reply::ok(report); });
    openConsumption();

    // With the clock at 7 March, the default period runs from the first of the month to the
    // current day.
    EXPECT_EQ(server.requests().last().data.toMap(),
              (QVariantMap{{"tenantId", "t1"}, {"from", "2026-03-01"}, {"to", "2026-03-07"}}));
    EXPECT_EQ(usageScreensText(consumption.get(), "aiConsumptionRange"), "Du 2026-03-01 au 2026-03-07");
    EXPECT_EQ(usageScreensText(consumption.get(), "aiConsumptionCost"), "$1.2200");
    // The share is cache reads over cache reads plus plain input: 700 / (700 + 300) = 70 %. Cache
    // writes are left out of it.
    EXPECT_TRUE(usageScreensText(consumption.get(), "aiConsumptionCache").startsWith("Le cache a servi 70 % de l'entrée"));
    QStringList measures;
    // Provider cards use the same object name for their figures, so the search starts inside the
    // totals.
    for (const QWidget* m : consumption->findChild<QWidget*>("aiConsumptionTotals")->findChildren<QWidget*>("aiUsageMesure"))
        measures << m->property("label").toString() + "=" + m->property("value").toString();
    // Tokens adds the four kinds: 300 + 3400 + 700 + 1234567 = 1238967. The cost per call is 1.22
    // / 40 = 0.0305, written with five decimals.
    EXPECT_EQ(measures, QStringList({"Appels=40", "Tokens=1 238 967", "Entrée=300", "Sortie=3 400", "Cache lu=700",
                                     "Cache écrit=1 234 567", "Par appel=$0.03050"}));

    // Providers by cost, highest first; a provider without calls costs $0.00000 a call.
    const QList<QWidget*> cards = consumption->findChildren<QWidget*>("aiProviderCard");
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->property("provider"), "anthropic");
    EXPECT_EQ(cards[0]->findChild<QLabel*>("aiProviderModels")->text(), "claude-haiku-4-5 (40)");
    QString perCall;
    for (const QWidget* m : cards[1]->findChildren<QWidget*>("aiUsageMesure"))
        if (m->property("label") == "Par appel")
            perCall = m->property("value").toString();
    EXPECT_EQ(perCall, "$0.00000");

    // Channels by calls; one without cost shows only its calls.
    const QList<QWidget*> rows = consumption->findChildren<QWidget*>("aiChannelRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->findChild<QLabel*>("aiChannelLabel")->text(), "WhatsApp — réponses aux clients");
    EXPECT_EQ(rows[0]->findChild<QLabel*>("aiChannelFigures")->text(), "38 appel(s)  ·  $1.1000");
    EXPECT_EQ(rows[1]->findChild<QLabel*>("aiChannelFigures")->text(), "2 appel(s)");
    test::shootWidget(consumption.get(), "ai_consumption_report");

    // Another chip asks for its own period.
    for (QPushButton* chip : consumption->findChildren<QPushButton*>("aiConsumptionChip"))
        if (chip->property("periodKey") == "semaine")
            chip->click();
    // The call is counted when it reaches the server, before the screen has its answer, so the end
    // of loading is waited for as well.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("aiUsageReport") == 2 && !consumption->loading(); }));
    // The week starts on Monday: 7 March is a Saturday, so it began on 2 March.
    EXPECT_EQ(server.requests().last().data.toMap().value("from"), "2026-03-02");
    EXPECT_EQ(consumption->periodKey(), "semaine");
}

TEST_F(AiUsageScreensTest, ConsumptionWithoutCallsSaysSo)
{
    QVariantMap report = usageScreensReport();
    QVariantMap usage = report.value("usage").toMap();
    // Costs and tokens stay in the report. The number of calls alone decides that the period is
    // empty.
    usage["calls"] = 0;
    report["usage"] = usage;
    server.on("aiUsageReport", [report](const auto&) { return Reply::ok(report); });
    openConsumption();
    EXPECT_EQ(usageScreensText(consumption.get(), "aiConsumptionEmpty"), "Aucun appel sur cette période.");
    EXPECT_EQ(consumption->findChild<QWidget*>("aiConsumptionTotals"), nullptr);
}

TEST_F(AiUsageScreensTest, ConsumptionFailureOffersARetry)
{
    // The handler keeps its own copy of the pointer, so the test can flip the answer after
    // registering it. The flag is atomic because the reader may be on another thread than the
    // test.
    auto fail = std::make_shared<std::atomic<bool>>(true);
    const QVariantMap report = usageScreensReport();
    server.on("aiUsageReport", [fail, report](const auto&) {
        if (*fail)
            return Reply::error("PERMISSION_DENIED", "Réservé à l'opérateur.", 403);
        return Reply::ok(report);
    });
    openConsumption();
    // Here the server's words are shown as they come; the console and the tenant sheet put
    // "Lecture impossible" in front of them.
    EXPECT_EQ(consumption->error(), "Réservé à l'opérateur.");
    EXPECT_TRUE(test::waitUntil(
        [&] { return usageScreensText(consumption.get(), "aiConsumptionFailureText") == "Réservé à l'opérateur."; }));
    test::shootWidget(consumption.get(), "ai_consumption_failure");

    *fail = false;
    auto* retry = consumption->findChild<QPushButton*>("aiConsumptionFailureRetry");
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return consumption->report().has_value() && !consumption->loading(); }));
    EXPECT_TRUE(consumption->error().isEmpty());
    // The report's page replaces the failure's on a later turn of the loop.
    EXPECT_TRUE(test::waitUntil([&] { return usageScreensText(consumption.get(), "aiConsumptionCost") == "$1.2200"; }));
}

TEST_F(AiUsageScreensTest, BothScreensRefuseATenantAdministrator)
{
    // No reply is registered, because a refused screen must not ask for anything. Hiding the
    // figures after a request would not be enough, and the empty request list checks that.
    openConsumption("tenant_admin");
    openConsole("tenant_admin");
    const QString refused = "Accès refusé : réservé à l'opérateur de la plateforme.";
    EXPECT_FALSE(consumption->allowed());
    EXPECT_EQ(usageScreensText(consumption.get(), "aiConsumptionRefused"), refused);
    EXPECT_FALSE(console->allowed());
    EXPECT_EQ(usageScreensText(console.get(), "aiConsoleRefused"), refused);
    test::drainEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    test::shootWidget(console.get(), "ai_console_refused");
}

TEST_F(AiUsageScreensTest, ConsoleShowsTheLastThirtyDaysPerWorkspace)
{
    // Each tenant leaves out different fields. t2 has no model and gets the default one's label;
    // t3 has no calls or tokens, which read as 0, and no transcriptions, so that part of the line
    // disappears.
    const QVariantList tenants{
        QVariantMap{{"tenantId", "t2"}, {"name", "Dosra Lubumbashi"}, {"enabled", true}, {"calls", 120},
                    {"totalTokens", 98000}, {"costUsd", 0.4567}, {"transcriptions", 3}},
        QVariantMap{{"tenantId", "t3"}, {"name", "Kolwezi Shop"}, {"model", "gemini-2"}, {"costUsd", 0}},
    };
    server.on("superAiOverview", [tenants](const FakeFunctionsServer::Request& r) {
        // The reply repeats the bounds it was sent, so the period on the button agrees with the
        // request.
        const QVariantMap args = r.data.toMap();
        return Reply::ok(QVariantMap{{"from", args.value("from")}, {"to", args.value("to")}, {"totalUsd", 0.4567},
                                     {"tenants", tenants}});
    });
    openConsole();
    // Both ends count: 23 days from 6 to 28 February and 7 in March make 30.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"from", "2026-02-06"}, {"to", "2026-03-07"}}));
    EXPECT_EQ(console->findChild<QPushButton*>("aiConsolePeriod")->text(), "2026-02-06 → 2026-03-07");
    EXPECT_EQ(usageScreensText(console.get(), "aiConsoleTotalUsd"), "0.457 $");
    const QList<QWidget*> cards = console->findChildren<QWidget*>("aiConsoleTenant");
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->findChild<QLabel*>("aiConsoleTenantDetails")->text(),
              "120 appel(s) · 98000 tokens · 3 vocal(aux)\nHaiku 4.5 — le moins cher");
    EXPECT_EQ(cards[1]->findChild<QLabel*>("aiConsoleTenantDetails")->text(), "0 appel(s) · 0 tokens\ngemini-2");
    test::shootWidget(console.get(), "ai_console");
}

TEST_F(AiUsageScreensTest, ConsoleFailureOffersARetry)
{
    auto fail = std::make_shared<std::atomic<bool>>(true);
    server.on("superAiOverview", [fail](const auto&) {
        if (*fail)
            return Reply::error("INTERNAL", "Journal illisible.", 500);
        // With no tenants and no total in the reply, the overview still counts as received. That
        // leads to the empty state, not to a failure.
        return Reply::ok(QVariantMap{{"from", "2026-02-06"}, {"to", "2026-03-07"}});
    });
    openConsole();
    EXPECT_TRUE(test::waitUntil([&] {
        return usageScreensText(console.get(), "aiConsoleFailureText") == "Lecture impossible : Journal illisible.";
    }));
    *fail = false;
    console->findChild<QPushButton*>("aiConsoleFailureRetry")->click();
    ASSERT_TRUE(test::waitUntil([&] { return console->overview().has_value() && !console->loading(); }));
    // The empty state is drawn after the overview arrives: wait for it.
    EXPECT_TRUE(test::waitUntil([&] {
        return usageScreensText(console.get(), "aiConsoleEmpty")
               == "Aucune entreprise n'a consommé sur cette période, et aucune n'a l'agent activé.";
    })) << usageScreensText(console.get(), "aiConsoleEmpty").toStdString();
}

TEST_F(AiUsageScreensTest, TenantSheetWritesOnlyAfterARead)
{
    // Reads and writes fail independently, so the sheet can be tested with a report on display and
    // a write that is refused.
    auto failRead = std::make_shared<std::atomic<bool>>(true);
    auto failWrite = std::make_shared<std::atomic<bool>>(true);
    QVariantMap report = usageScreensReport();
    report["parTenant"] = QVariantMap{{"enabled", true}};
    // One template has a description and no variables, the other has a variable, also used by its
    // button, and no description. The two detail lines below depend on that difference.
    report["templates"] = QVariantList{QVariantMap{{"name", "relance"}, {"description", "Après 3 jours"}},
                                       QVariantMap{{"name", "fin"}, {"params", QVariantList{"idmClient"}},
                                                   {"buttonUrlParam", "idmClient"}}};
    server.on("aiUsageReport", [failRead, report](const auto&) {
        if (*failRead)
            return Reply::error("UNAVAILABLE", "Service indisponible.", 503);
        return Reply::ok(report);
    });
    server.on("superSetTenantAi", [failWrite](const auto&) {
        if (*failWrite)
            return Reply::error("INVALID_ARGUMENT", "Modèle inconnu.", 400);
        return Reply::ok(QVariantMap{});
    });
    // The repository receives a pointer to this user, so it is declared before the sheet and
    // outlives it.
    const models::AppUser super = *as("super_admin");
    AiTenantSheet sheet(data::SuperAdminRepository(&super, data::CallableClient(server.url(), cloud.auth())), "t2",
                        "Dosra Lubumbashi", "2026-02-06", "2026-03-07");
    sheet.resize(560, 800);
    sheet.show();
    ASSERT_TRUE(test::waitUntil([&] { return !sheet.readError().isEmpty(); }));
    // The pages follow the state on a later turn of the loop.
    EXPECT_TRUE(test::waitUntil(
        [&] { return usageScreensText(&sheet, "aiTenantFailureText") == "Lecture impossible : Service indisponible."; }));
    // Without a report the sheet does not know whether the agent is on, so the switch must do
    // nothing, even when called directly.
    test::await(sheet.basculer());
    EXPECT_EQ(server.callCount("superSetTenantAi"), 0);

    *failRead = false;
    sheet.findChild<QPushButton*>("aiTenantFailureRetry")->click();
    ASSERT_TRUE(test::waitUntil([&] { return sheet.mayAct(); }));
    EXPECT_EQ(sheet.findChild<QPushButton*>("aiTenantToggle")->text(), "Éteindre l'agent");
    const QList<QWidget*> rows = sheet.findChildren<QWidget*>("aiTenantTemplate");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->findChild<QLabel*>("aiTenantTemplateDetail")->text(),
              "Variables : idmClient · bouton : idmClient");
    EXPECT_EQ(rows[0]->findChild<QLabel*>("aiTenantTemplateDetail")->text(), "Après 3 jours\nVariables : aucune");
    test::shootWidget(&sheet, "ai_tenant_sheet");

    // A refused write shows the server's words, red, and leaves the report.
    test::await(sheet.basculer());
    // The report says the agent is on, so switching sends enabled as false.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t2"}, {"enabled", false}}));
    EXPECT_EQ(sheet.error(), "Modèle inconnu.");
    ASSERT_NE(ui::SnackBar::current(&sheet), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return usageScreensText(&sheet, "aiTenantError") == "Modèle inconnu."; }));
    // The failed read and the retry make two. A refused write does not read the report again.
    EXPECT_EQ(server.callCount("aiUsageReport"), 2);

    // The bin sends every other declaration at once.
    *failWrite = false;
    test::await(sheet.retirer("relance"));
    // Removing a template sends the list without it. A successful write is followed by a new read,
    // so the write is the last request but one, and the read count below goes from 2 to 3.
    const QVariantList sent = server.requests()[server.requests().size() - 2].data.toMap().value("templates").toList();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toMap().value("name"), "fin");
    EXPECT_EQ(server.callCount("aiUsageReport"), 3);
    EXPECT_TRUE(sheet.error().isEmpty());
}

TEST_F(AiUsageScreensTest, TemplateFormSendsTheDeclarationLastWithTheDefaultSources)
{
    // The report lists no sources for variables, so the form has to offer its own default ones.
    // "relance" is already declared first, and the form is about to use that name again.
    QVariantMap report = usageScreensReport();
    report["templates"] = QVariantList{QVariantMap{{"name", "relance"}, {"description", "Après 3 jours"}},
                                       QVariantMap{{"name", "fin"}}};
    server.on("aiUsageReport", [report](const auto&) { return Reply::ok(report); });
    server.on("superSetTenantAi", [](const auto&) { return Reply::ok(QVariantMap{}); });
    const models::AppUser super = *as("super_admin");
    AiTenantSheet sheet(data::SuperAdminRepository(&super, data::CallableClient(server.url(), cloud.auth())), "t2",
                        "Dosra Lubumbashi", "2026-02-06", "2026-03-07");
    sheet.show();
    ASSERT_TRUE(test::waitUntil([&] { return sheet.mayAct(); }));

    // The call is still pending while the form is open, so it is kept and awaited after the click
    // on save. Awaiting it here would block before the form could be filled in.
    auto editing = sheet.editerModele(std::nullopt);
    QDialog* form = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == "aiTemplateForm")
                form = qobject_cast<QDialog*>(top);
        return form != nullptr;
    }));
    QStringList offered;
    QPushButton* contact = nullptr;
    QPushButton* idm = nullptr;
    for (QPushButton* chip : form->findChildren<QPushButton*>("aiTemplateSourceChip")) {
        offered << chip->property("cle").toString();
        if (chip->property("cle") == "contactName")
            contact = chip;
        if (chip->property("cle") == "idmClient")
            idm = chip;
    }
    EXPECT_EQ(offered, QStringList({"contactName", "entreprise", "idmClient", "montantAbonnement", "finAbonnement"}));
    // The same source may be chosen twice. The list becomes contactName, idmClient, idmClient, and
    // the events are drained so that each variable has its cross before the last one is clicked.
    contact->click();
    idm->click();
    idm->click();
    test::drainEvents();
    // A variable's cross takes it out again.
    form->findChildren<QToolButton*>("aiTemplateVarRemove").last()->click();
    // Spaces around the name and the description are cut, and an empty language falls back to
    // "fr".
    form->findChild<QLineEdit*>("aiTemplateName")->setText("  relance ");
    form->findChild<QLineEdit*>("aiTemplateLang")->clear();
    form->findChild<QPlainTextEdit*>("aiTemplateDescription")->setPlainText(" Trois jours sans réponse ");
    test::shootWidget(form, "ai_template_form");
    form->findChild<QPushButton*>("aiTemplateSave")->click();
    test::await(std::move(editing));

    ASSERT_EQ(server.callCount("superSetTenantAi"), 1);
    QVariantList sent;
    for (const auto& r : server.requests())
        if (r.function == "superSetTenantAi")
            sent = r.data.toMap().value("templates").toList();
    ASSERT_EQ(sent.size(), 2);
    // A name that already exists replaces the old declaration instead of adding a third. The new
    // one goes to the end, so "fin" moves to the front, and a button variable that was not chosen
    // is left out of the map.
    EXPECT_EQ(sent[0].toMap().value("name"), "fin");
    const QVariantMap added{{"name", "relance"},
                            {"lang", "fr"},
                            {"description", "Trois jours sans réponse"},
                            {"params", QVariantList{"contactName", "idmClient"}}};
    EXPECT_EQ(sent[1].toMap(), added);
}

} // namespace
