/*
 * Drives a tenant sheet against a cloud fixture and a local fake functions server, and checks the
 * sheet's text helpers as plain functions. In most widget tests open() builds the sheet, the test
 * waits for the AI usage report, acts on a child found by its object name, then compares the
 * request the server received with the state the sheet shows. Answers come from handlers
 * registered by function name, so a handler has to be in place before the action that calls it.
 * The clock is pinned to one instant, which keeps relative dates such as "hier" stable. The last
 * test opens the sheet through its opener instead and checks which callbacks run, and in what
 * order, once it closes.
 */
#include "operator/ui/tenant_sheet.h"

#include "base/clock.h"
#include "common/cloud/cloud_paths.h"
#include "common/models/app_user.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::TenantSheet;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Built without a time zone, so this is noon in local time; the fixture converts it with toUTC()
// before handing it to the clock, and both stand for the same instant.
const QDateTime kTenantSheetNow(QDate(2026, 3, 7), QTime(12, 0));

// name and verifiedName differ, so a test can tell them apart: the sheet's title shows "Kasa
// Pain", while the delete dialog asks for "Boulangerie Kasa".
models::TenantSummary tenantSheetSummary()
{
    models::TenantSummary t;
    t.id = QStringLiteral("t2");
    t.name = QStringLiteral("Boulangerie Kasa");
    t.verifiedName = QStringLiteral("Kasa Pain");
    t.displayPhoneNumber = QStringLiteral("+243 810 000 000");
    t.userCount = 5;
    t.activeUsers = 3;
    // Exactly one day before the pinned clock, which the sheet words as "hier".
    t.lastSeenAt = kTenantSheetNow.addDays(-1);
    t.lastSeenBy = QStringLiteral("Aline");
    t.createdAt = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
    t.contactEmail = QStringLiteral("contact@kasa.cd");
    t.contactPhone = QStringLiteral("243810000000");
    t.crm.enabled = true;
    t.crm.endpoint = QStringLiteral("https://crm.kasa.cd/api/leads");
    return t;
}

QVariantMap tenantSheetReport(const QString& effective, const QVariantList& offered)
{
    // The four token counts add up to 1000 + 200 + 30 + 4 = 1234, the total expected in the usage
    // line. The "test" channel's 2 calls are shown as a share of the 12, not added to them.
    const QVariantMap usage{{"periodKey", "2026-03"}, {"calls", 12}, {"inputTokens", 1000}, {"outputTokens", 200},
                            {"cacheReadTokens", 30},  {"cacheWriteTokens", 4}, {"costUsd", 0.0421},
                            {"byChannel", QVariantMap{{"test", QVariantMap{{"calls", 2}, {"costUsd", 0}}}}}};
    // An empty "modeles" list leaves the choice to the built-in models, so the sheet still offers
    // three.
    return {{"from", "2026-03-01"}, {"usage", usage}, {"effectif", QVariantMap{{"model", effective}}},
            {"modeles", offered}, {"transcription", QVariantMap{{"actif", false}}}};
}

QStringList tenantSheetFacts(const QWidget* root)
{
    // findChildren walks the whole tree and gives the rows in child order, so comparing this list
    // checks the order of the facts as well as their text. A row without one of the two properties
    // gives an empty text on that side of "=".
    QStringList out;
    for (const QWidget* row : root->findChildren<QWidget*>("tenantSheetFact"))
        out << row->property("label").toString() + "=" + row->property("value").toString();
    return out;
}

class TenantSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme is applied before any widget exists, so the sheet is built with its colours.
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        account = cloud.signInAs(QStringLiteral("super_admin"), QStringLiteral("op"));
        settings::AppSettings settings;
        // The functions host has to point at the fake server before the cloud app is installed
        // from these settings.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        // Default answer for the report a super administrator's sheet asks for as it opens. A test
        // that needs another one registers its own before calling open().
        server.on("aiUsageReport", [](const auto&) { return Reply::ok(tenantSheetReport("claude-sonnet-5", {})); });
    }

    void TearDown() override
    {
        // A failed assertion can leave a dialog open with a coroutine waiting on it. Rejecting it
        // first lets that coroutine finish while the sheet is still there; the events are then
        // drained before the cloud app is taken down.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        sheet.reset();
        test::drainEvents();
        cloud::resetCloudApp();
    }

    TenantSheet* open(const QString& role, models::TenantSummary tenant = tenantSheetSummary())
    {
        // The user is a fixture member because the repository is given its address. It is declared
        // before repo and sheet, so it is destroyed after both.
        user = models::AppUser(account.uid, QStringLiteral("Opérateur"), account.email, account.tenantId, role);
        // Any role other than super_admin gets the billing right here, so open("agent") gives the
        // read-only view rather than a refusal.
        if (role != u"super_admin")
            user.billing = true;
        repo = std::make_shared<data::SuperAdminRepository>(&user, data::CallableClient(server.url(), cloud.auth()));
        // No parent is passed, so the unique_ptr is the sole owner of the sheet.
        sheet = std::make_unique<TenantSheet>(ui::ScreenArgs{}, repo, std::move(tenant), true, true, nullptr);
        sheet->resize(700, 1400);
        sheet->show();
        test::drainEvents();
        return sheet.get();
    }

    // True as well before an action has started, so on its own it proves nothing about a call. The
    // tests pair it with a click that makes the sheet busy at once, or with a count of requests.
    bool settled() const { return !sheet->busy(); }

    // As a sheet shows it: in a scroll area, as tall as it needs.
    void shoot(const QString& name)
    {
        QScrollArea scroll;
        scroll.setWidgetResizable(true);
        // setWidget takes ownership, hence the release. Until the sheet is taken back the
        // fixture's pointer is null.
        scroll.setWidget(sheet.release());
        scroll.show();
        test::shootWidget(&scroll, name);
        // Taken out before the scroll area goes out of scope, which would otherwise delete the
        // sheet along with itself.
        sheet.reset(static_cast<TenantSheet*>(scroll.takeWidget()));
    }

    test::CloudFixture cloud;
    test::TestUser account;
    // Declared before scoped, which refers to it: members are built in this order and destroyed in
    // reverse.
    VirtualClock clock{kTenantSheetNow.toUTC()};
    ScopedClock scoped{clock};
    FakeFunctionsServer server;
    models::AppUser user;
    std::shared_ptr<data::SuperAdminRepository> repo;
    std::unique_ptr<TenantSheet> sheet;
};

TEST(TenantSheetTexts, AgeAtItsBounds)
{
    const QDateTime now(QDate(2026, 3, 7), QTime(12, 0));
    // Age is counted in whole periods of 24 hours, not in calendar days: 23 hours before noon is
    // 13:00 the day before, yet still reads "aujourd'hui". 29 * 24 + 23 = 719 hours is 29 full
    // days; one hour more makes 30 and switches to the date. 45 days back from 7 March 2026 is 21
    // January.
    const struct {
        qint64 hoursAgo;
        QString expected;
    } cases[] = {
        {0, "aujourd'hui"}, {23, "aujourd'hui"}, {24, "hier"}, {47, "hier"}, {48, "il y a 2 jours"},
        {29 * 24 + 23, "il y a 29 jours"}, {30 * 24, now.addDays(-30).toString("dd/MM/yyyy")},
        {45 * 24, "21/01/2026"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::tenantSheetAgo(now.addSecs(-c.hoursAgo * 3600), now), c.expected) << c.hoursAgo;
}

TEST(TenantSheetTexts, ModelsUsageAndCrm)
{
    models::AiSettings none;
    // Without a list of its own the settings fall back to three models. A list that is not empty
    // replaces them entirely, even when it has a single entry.
    EXPECT_EQ(ui::tenantSheetModels(none), QStringList({"claude-haiku-4-5", "claude-sonnet-5", "claude-opus-5"}));
    none.modeles = {"m1"};
    EXPECT_EQ(ui::tenantSheetModels(none), QStringList({"m1"}));

    const models::AiUsageReport report = models::AiUsageReport::fromMap(tenantSheetReport("x", {}));
    // 1000 + 200 + 30 + 4 gives 1234 tokens, and 0.0421 is shown with three decimals as 0.042.
    EXPECT_EQ(ui::tenantSheetUsageLine(report), "2026-03 — 12 appel(s), 1234 tokens, ≈ 0.042 $ · dont 2 essai(s)");
    EXPECT_EQ(ui::tenantSheetUsageLine(models::AiUsageReport{}), "Aucun appel ce mois-ci.");

    models::AiUsage voice;
    // With no transcription yet the text stops after its fixed sentence; the month's figures are
    // appended once there are some, with 0.0256 rounded to 0.026.
    EXPECT_TRUE(ui::tenantSheetTranscriptionText(voice).endsWith("son API n'accepte pas d'audio."));
    voice.transcriptions = 3;
    voice.transcriptionSeconds = 95;
    voice.transcriptionCostUsd = 0.0256;
    EXPECT_TRUE(ui::tenantSheetTranscriptionText(voice).endsWith(" Ce mois : 3 vocal(aux), 95 s, ≈ 0.026 $."));

    // An enabled link shows the host of its endpoint, the default CRM when the endpoint is empty,
    // and the raw text when no host can be read from it. A legacy link counts as connected until
    // the tenant has been configured: the last row is legacy but configured and not enabled, so it
    // reads as no CRM in spite of its endpoint.
    const struct {
        bool enabled, legacy, configured;
        QString endpoint, expected;
    } crms[] = {
        {true, false, false, "https://crm.kasa.cd/x", "crm.kasa.cd"},
        {true, false, false, "", "CRM Brevlo (le nôtre)"},
        {true, false, false, "pas une adresse", "pas une adresse"},
        {false, true, false, "", "CRM Brevlo (le nôtre)"},
        {false, true, true, "https://crm.kasa.cd/x", "Aucun CRM connecté"},
    };
    for (const auto& c : crms) {
        models::TenantCrmConfig crm;
        crm.enabled = c.enabled;
        crm.legacy = c.legacy;
        crm.configured = c.configured;
        crm.endpoint = c.endpoint;
        EXPECT_EQ(ui::tenantSheetCrmText(crm), c.expected) << c.endpoint.toStdString();
    }
}

TEST_F(TenantSheetTest, SuperAdministratorSeesEverything)
{
    open("super_admin");
    // The report arrives through the event loop after open() has returned, so the sheet is checked
    // only once it is in.
    ASSERT_TRUE(test::waitUntil([&] { return sheet->aiReport().has_value(); }));
    test::drainEvents();

    EXPECT_EQ(sheet->findChild<QLabel*>("tenantSheetName")->text(), "Kasa Pain");
    // The last opening is exactly 24 hours before the pinned clock, the lower bound of "hier".
    EXPECT_EQ(tenantSheetFacts(sheet.get()),
              QStringList({"Comptes=5 · 3 actif(s) sur 30 j", "Dernière ouverture=hier — Aline",
                           "Numéro WhatsApp=+243 810 000 000", "Créée le=05/03/2025"}));
    for (const char* name : {"tenantSheetWhatsapp", "tenantSheetEmail", "tenantSheetModel", "tenantSheetTranscription",
                             "tenantSheetSector", "tenantSheetAds", "tenantSheetDelete", "tenantSheetMessage",
                             "tenantSheetCrm"}) {
        // isVisible() needs the ancestors to be shown too, so a part that exists inside a hidden
        // section fails here.
        const auto* w = sheet->findChild<QWidget*>(name);
        EXPECT_TRUE(w && w->isVisible()) << name;
    }
    EXPECT_EQ(sheet->findChild<QLabel*>("tenantSheetCrmSubtitle")->text(), "crm.kasa.cd");
    // The report is the first thing the sheet asks for, and the request names nothing but the
    // tenant.
    EXPECT_EQ(server.requests().first().data.toMap(), (QVariantMap{{"tenantId", "t2"}}));
    // The contact fields only show what the list gave.
    EXPECT_TRUE(sheet->findChild<QLineEdit*>("tenantSheetContactEmail")->isReadOnly());
    EXPECT_EQ(sheet->findChild<QLineEdit*>("tenantSheetContactPhone")->text(), "243810000000");

    shoot("tenant-sheet-super-admin");
}

TEST_F(TenantSheetTest, BillingAccountSeesTheFactsOnly)
{
    models::TenantSummary t = tenantSheetSummary();
    // The optional facts behave differently when their value is absent: no last opening reads
    // "Jamais", no number reads a dash, no creation date drops the row, and a last action adds
    // one.
    t.lastAction = QStringLiteral("Campagne envoyée");
    t.lastSeenAt.reset();
    t.createdAt.reset();
    t.displayPhoneNumber.clear();
    open("agent", t);
    // There is no report to wait for: this account's sheet does not ask for one, as the call count
    // below confirms.
    test::drainEvents();

    EXPECT_FALSE(sheet->mayChange());
    EXPECT_EQ(tenantSheetFacts(sheet.get()),
              QStringList({"Comptes=5 · 3 actif(s) sur 30 j", "Dernière ouverture=Jamais",
                           "Dernière action=Campagne envoyée", "Numéro WhatsApp=—"}));
    // findChild also finds hidden widgets, so a null result means these parts were not built at
    // all.
    for (const char* name : {"tenantSheetWhatsapp", "tenantSheetEmail", "tenantSheetAi", "tenantSheetSector",
                             "tenantSheetAds", "tenantSheetDelete", "tenantSheetMessage"})
        EXPECT_EQ(sheet->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(server.callCount("aiUsageReport"), 0);

    shoot("tenant-sheet-billing");
}

TEST_F(TenantSheetTest, ChannelsOffShowTheNoticeAndARefusalPutsTheSwitchBack)
{
    models::TenantSummary t = tenantSheetSummary();
    // With no module switched on the WhatsApp switch starts off and the notice is shown. These are
    // the two states the refusal has to bring back.
    t.modules = {};
    server.on("superSetTenantModules",
              [](const auto&) { return Reply::error("PERMISSION_DENIED", "Changement refusé.", 403); });
    open("super_admin", t);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->aiReport().has_value(); }));
    auto* whatsapp = sheet->findChild<ui::ToggleSwitch*>("tenantSheetWhatsapp");
    auto* notice = sheet->findChild<QWidget*>("tenantSheetNotice");
    ASSERT_TRUE(notice->isVisible());

    // The click runs straight through its handler and no event is processed before the next three
    // checks, so they see the sheet while the request is still pending. The switch is disabled
    // meanwhile, which keeps a second click from starting another call.
    whatsapp->click();
    // At once, before the answer.
    EXPECT_TRUE(whatsapp->isChecked());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_FALSE(whatsapp->isEnabled());

    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // The request carries the value asked for, even though the switch has gone back by now.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t2"}, {"whatsapp", true}}));
    EXPECT_FALSE(whatsapp->isChecked());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel*>("tenantSheetError")->text(), "Changement refusé.");
    // A refused change does not count as a change, so closing the sheet afterwards gives the list
    // no reason to reload.
    EXPECT_FALSE(sheet->changedFlag());
}

TEST_F(TenantSheetTest, EmailSwitchSendsItsFlagOnly)
{
    server.on("superSetTenantModules", [](const auto&) { return Reply::ok(QVariantMap{}); });
    open("super_admin");
    ASSERT_TRUE(test::waitUntil([&] { return sheet->aiReport().has_value(); }));
    auto* email = sheet->findChild<ui::ToggleSwitch*>("tenantSheetEmail");
    email->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // Only the channel that was touched is sent; the WhatsApp flag is absent from the request
    // instead of being repeated with its current value.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t2"}, {"email", true}}));
    EXPECT_TRUE(email->isChecked());
    EXPECT_TRUE(sheet->changedFlag());
}

TEST_F(TenantSheetTest, ModelChangeAsksTheCloudThenReadsTheReportAgain)
{
    // Replaces the answer from SetUp, so it must come before open(). The effective model is not
    // among the three offered, so the box rests on its first entry and the hint below it tells
    // that the model is inherited.
    server.on("aiUsageReport", [](const auto&) { return Reply::ok(tenantSheetReport("claude-legacy", {})); });
    server.on("superSetTenantAi", [](const auto&) { return Reply::ok(QVariantMap{}); });
    open("super_admin");
    ASSERT_TRUE(test::waitUntil([&] { return sheet->aiReport().has_value(); }));
    auto* model = sheet->findChild<QComboBox*>("tenantSheetModel");
    ASSERT_EQ(model->count(), 3);
    EXPECT_EQ(model->currentText(), "Haiku 4.5 — le moins cher");
    EXPECT_EQ(sheet->findChild<QLabel*>("tenantSheetModelHint")->text(),
              "Actuellement hérité du défaut de la plateforme.");

    // Emptying the record makes first() the change itself and lets the report count start from
    // zero, so the one report waited for is the reading that follows the change.
    server.clear();
    // The task runs on while waitUntil processes events. The callback is empty because the result
    // is read from the server's record.
    QCoro::connect(sheet->chooseModel("claude-opus-5"), sheet.get(), [] {});
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("aiUsageReport") == 1 && settled(); }));
    EXPECT_EQ(server.requests().first().function, "superSetTenantAi");
    EXPECT_EQ(server.requests().first().data.toMap(), (QVariantMap{{"tenantId", "t2"}, {"model", "claude-opus-5"}}));

    // The same sequence for transcription, whose request uses another key but leads to the same
    // second reading of the report.
    server.clear();
    QCoro::connect(sheet->setTranscription(true), sheet.get(), [] {});
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("aiUsageReport") == 1 && settled(); }));
    EXPECT_EQ(server.requests().first().data.toMap(), (QVariantMap{{"tenantId", "t2"}, {"transcribeAudio", true}}));
}

// The pixels of the widget drawn in a plain red (text in the brand red).
int tsRedPixels(QWidget* widget)
{
    // Pending style and enabled changes have to be painted before the widget is grabbed.
    test::drainEvents();
    const QImage image = widget->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Loose bounds let the softened edges of red letters count, while white and grey fail
            // on green and blue: (211, 47, 47) counts, (255, 255, 255) does not. The number
            // depends on font and scale, so callers only compare it with zero.
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110)
                ++n;
        }
    return n;
}

TEST_F(TenantSheetTest, DeleteArmsOnlyOnTheExactNameAndSendsItTrimmed)
{
    // The handler reads this flag at each call, so clearing it later turns the refusal into a
    // success without registering a new handler.
    std::atomic<bool> refuse{true};
    server.on("superDeleteTenantDeep", [&refuse](const auto&) {
        return refuse ? Reply::error("FAILED_PRECONDITION", "Nom différent.", 400) : Reply::ok(QVariantMap{});
    });
    open("super_admin");
    // Stays empty until the sheet asks to be closed, which tells "not closed" apart from any way
    // of closing.
    std::optional<TenantSheet::Fermeture> closed;
    QObject::connect(sheet.get(), &TenantSheet::closeAsked, [&closed](TenantSheet::Fermeture how) { closed = how; });

    // Opens the dialog, checks that it starts disarmed, types a name and then confirms or cancels.
    // confirmDelete() waits for the dialog's answer, so it is started as a task and the dialog is
    // looked up from outside.
    const auto askAndType = [&](const QString& typed, bool expectArmed, bool press) {
        QCoro::connect(sheet->confirmDelete(), sheet.get(), [] {});
        QDialog* dialog = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // When no modal widget is active, the dialog is looked for by name among the visible
            // top-level windows.
            if (!dialog)
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == "tenantDeleteDialog" && top->isVisible())
                        dialog = qobject_cast<QDialog*>(top);
            return dialog != nullptr;
        }));
        // A failed EXPECT does not stop the lambda, so the null case has to leave before the
        // dialog is used.
        if (!dialog)
            return;
        EXPECT_TRUE(dialog->findChild<QLabel*>("tenantDeleteText")->text().endsWith("\n« Boulangerie Kasa »"));
        auto* confirm = dialog->findChild<QPushButton*>("tenantDeleteConfirm");
        EXPECT_FALSE(confirm->isEnabled());
        // Disarmed it shows no red at all; armed its label is red.
        EXPECT_EQ(tsRedPixels(confirm), 0);
        if (typed.isEmpty())
            test::shootWidget(dialog, "tenant-delete-disarmed");
        dialog->findChild<QLineEdit*>("tenantDeleteName")->setText(typed);
        EXPECT_EQ(confirm->isEnabled(), expectArmed) << typed.toStdString();
        EXPECT_EQ(tsRedPixels(confirm) > 0, expectArmed) << typed.toStdString();
        // While the server still refuses, the armed dialog is not captured; the picture is taken
        // in the last round.
        if (expectArmed && !refuse)
            test::shootWidget(dialog, "tenant-delete-armed");
        if (press)
            confirm->click();
        else
            dialog->findChild<QPushButton*>("tenantDeleteCancel")->click();
        test::drainEvents();
    };

    // The verified name, the right name in the wrong case and an empty name all leave the button
    // disarmed. Each round ends with Cancel, so no request may have gone out.
    for (const QString& wrong : {QString("Kasa Pain"), QString("boulangerie kasa"), QString()})
        askAndType(wrong, false, false);
    EXPECT_EQ(server.callCount("superDeleteTenantDeep"), 0);

    // The spaces around the name are ignored both when arming the button and in the name sent.
    askAndType("  Boulangerie Kasa ", true, true);
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("superDeleteTenantDeep") == 1 && settled(); }));
    EXPECT_EQ(server.requests().last().data.toMap(),
              (QVariantMap{{"tenantId", "t2"}, {"confirmName", "Boulangerie Kasa"}}));
    EXPECT_EQ(sheet->error(), "Nom différent.");
    // After a refusal the sheet stays open and shows the server's message; it asks to be closed
    // only when the deletion went through.
    EXPECT_FALSE(closed);

    refuse = false;
    askAndType("Boulangerie Kasa", true, true);
    ASSERT_TRUE(test::waitUntil([&] { return closed.has_value(); }));
    EXPECT_EQ(*closed, TenantSheet::Fermeture::Supprime);
    EXPECT_TRUE(sheet->error().isEmpty());
}

TEST_F(TenantSheetTest, SectorFollowsTheDocumentAndOpensThePickerAndAdsByName)
{
    QVariantMap pickerParams;
    // The registry outlives this test, and both registered lambdas hold references to its local
    // variables. That is why empty entries take their place at the end.
    ui::registerSheet(QStringLiteral("ChoisirSecteur"),
                      [&pickerParams](QWidget*, const ui::ScreenArgs& args) -> QCoro::Task<void> {
                          pickerParams = args.params;
                          co_return;
                      });
    QVariantMap adsParams;
    ui::registerScreen(QStringLiteral("AdsAnalysisScreen"), [&adsParams](const ui::ScreenArgs& args, QWidget* parent) {
        adsParams = args.params;
        // The named probe lets the test recognise the window the sheet opened around it.
        auto* probe = new QWidget(parent);
        probe->setObjectName("adsProbe");
        return probe;
    });

    open("super_admin");
    auto* text = sheet->findChild<QLabel*>("tenantSheetSectorSubtitle");
    EXPECT_EQ(text->text(), TenantSheet::kAucunMetier);

    // The sheet follows the tenant's document: the label changes after this write without the test
    // calling the sheet.
    cloud.ensureWorkspace("t2");
    test::await(cloud.documents()
                    ->doc(cloudpath::tenant("t2"))
                    .set(QVariantMap{{"sectorId", "boulangerie"}, {"sectorName", "Boulangerie"}}, true));
    ASSERT_TRUE(test::waitUntil([&] { return text->text() == "Boulangerie"; }));

    test::await(sheet->chooseSector());
    EXPECT_EQ(pickerParams, (QVariantMap{{"currentSectorId", "boulangerie"}, {"tenantId", "t2"}}));
    // The picker here returns without choosing anything, and the sheet still counts the visit as a
    // change.
    EXPECT_TRUE(sheet->changedFlag());

    sheet->openAds();
    test::drainEvents();
    EXPECT_EQ(adsParams, (QVariantMap{{"tenantId", "t2"}}));
    // deleteLater leaves the windows alive until the events are drained, so none disappears while
    // the loop is running.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->findChild<QWidget*>("adsProbe"))
            top->deleteLater();
    test::drainEvents();

    ui::registerSheet(QStringLiteral("ChoisirSecteur"), ui::SheetOpener());
    ui::registerScreen(QStringLiteral("AdsAnalysisScreen"), ui::ScreenFactory());
}

TEST_F(TenantSheetTest, HandsOverToTheListAsItCloses)
{
    server.on("superSetTenantModules", [](const auto&) { return Reply::ok(QVariantMap{}); });
    // open() is not used, because ouvrirTenantSheet creates the sheet itself; the fixture's own
    // sheet pointer stays null in this test.
    user = models::AppUser(account.uid, QStringLiteral("Opérateur"), account.email, account.tenantId, "super_admin");
    repo = std::make_shared<data::SuperAdminRepository>(&user, data::CallableClient(server.url(), cloud.auth()));
    QWidget host;
    host.resize(900, 1200);
    host.show();

    // Each row gives the entry tapped, whether something was changed before, and the callbacks
    // expected in order. The reload runs ahead of the next sheet, and only after a change;
    // dismissing the sheet runs nothing even when something was changed.
    const struct {
        const char* entry;
        bool changeFirst;
        QStringList expected;
    } cases[] = {
        {"tenantSheetCrm", true, {"reload", "crm"}},
        {"tenantSheetCrm", false, {"crm"}},
        {"tenantSheetMessage", true, {"reload", "broadcast"}},
        {nullptr, true, {}}, // dismissed: the list does not reload
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : "dismissed");
        QStringList ran;
        ui::TenantSheetActions actions;
        actions.openCrm = [&ran] { ran << "crm"; };
        actions.openBroadcast = [&ran] { ran << "broadcast"; };
        actions.reload = [&ran] { ran << "reload"; };
        // Set when the opener's task has ended, which is after the callbacks have run.
        bool ended = false;
        QCoro::Task<void> opened = test::awaitToTheEnd(
            ui::ouvrirTenantSheet(&host, ui::ScreenArgs{}, repo, tenantSheetSummary(), std::move(actions)), &ended);
        TenantSheet* shown = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            shown = host.window()->findChild<TenantSheet*>();
            return shown && shown->aiReport().has_value();
        }));
        if (c.changeFirst) {
            QCoro::connect(shown->setEmail(true), shown, [] {});
            // Waits for the change to be accepted: the flag is what makes the sheet ask for a
            // reload as it closes.
            ASSERT_TRUE(test::waitUntil([&] { return shown->changedFlag() && !shown->busy(); }));
        }
        if (c.entry)
            shown->findChild<ui::TapFrame*>(c.entry)->onTap();
        else
            ui::ZeryaSheet::dropFocusAndPop(shown);
        // The QPointer turns null once the sheet is deleted. Deferred deletions are not carried
        // out by simply processing events, so they are sent explicitly before the check.
        const QPointer<TenantSheet> closing(shown);
        ASSERT_TRUE(test::waitUntil([&] { return ended; }));
        // The closed sheet goes before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(closing);
        EXPECT_EQ(ran, c.expected) << (c.entry ? c.entry : "dismissed");
    }
}

} // namespace
