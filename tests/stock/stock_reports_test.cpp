/*
 * These tests check the stock report, the agents' situation and the stock audit, first as
 * calculations and PDF documents, then as screens. The builder tests feed hand-made levels and
 * shares to the functions and read the finished PDF back as text. The screen tests write documents
 * under tenant t1 of an embedded store, open a screen for a chosen user, wait until it has loaded
 * and compare its widgets with worked totals. Hooks catch each page or PDF that would open and
 * note its name and arguments. The audit also needs a fake functions server, whose replies are set
 * before each run.
 */
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "platform/cloud/document_store.h"
#include "session/section_registry.h"
#include "stock/services/agents_situation.h"
#include "stock/services/stock_report.h"
#include "stock/ui/reports/city_agents_report_screen.h"
#include "stock/ui/reports/stock_audit_screen.h"
#include "stock/ui/reports/stock_report_screen.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/basics/drop_down.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

using namespace zerya;
using test::await;
using test::PdfReadBack;
using test::drainEvents;
using test::waitUntil;
using Reply = test::FakeFunctionsServer::Reply;

namespace {

// The quantities are stored as given, without checking that qteInit + entrees - sorties equals
// qte. Several tests rely on this: they leave the movements at zero and set qte alone.
models::StockLevel reportsLevel(const QString& id, const QString& name, const QString& devise, double qteInit,
                                    double entrees, double sorties, double qte)
{
    models::StockLevel l;
    l.productId = id;
    l.productName = name;
    l.devise = devise;
    l.qteInit = qteInit;
    l.entrees = entrees;
    l.sorties = sorties;
    l.qte = qte;
    return l;
}

// The user name and the product name may be empty. That is how the tests reach the fallbacks: a
// dash or the uid for the agent, the id for the product.
models::AgentStock reportsShare(const QString& uid, const QString& name, const QString& productId,
                              const QString& productName, double entrees, double sorties, double qte)
{
    models::AgentStock s;
    s.uid = uid;
    s.userName = name;
    s.productId = productId;
    s.productName = productName;
    s.entrees = entrees;
    s.sorties = sorties;
    s.qte = qte;
    return s;
}

TEST(StockReportBuilder, MergesBranchesPricesRowsAndTotalsPerCurrency)
{
    // Prices are looked up with QHash::value, which gives 0 for an absent id. The third case needs
    // this: "zz" gets 0 for both prices, so its -2.5 pieces add nothing to the USD totals.
    const QHash<QString, double> pa{{"p1", 2}, {"p2", 10}, {"p3", 4}};
    const QHash<QString, double> pv{{"p1", 3}, {"p2", 8}, {"p3", 5}};
    const stock::PrixDe paOf = [&](const QString& id) { return pa.value(id); };
    const stock::PrixDe pvOf = [&](const QString& id) { return pv.value(id); };
    struct Case {
        const char* what;
        QList<models::StockLevel> levels;
        QList<stock::StockReportRow> rows;
        QList<stock::StockReportTotal> totals;
    };
    // Rows list name, currency, initial, in, out, remaining, then pa and pv; totals list currency,
    // purchase value, sale value and profit. In the first case 4 pieces at 2 and 3 give 8, 12 and
    // 4. In the second, p1 adds up over two branches: 1 + 2 = 3, 5 + 1 = 6, 2 + 0 = 2 and 4 + 3 =
    // 7, worth 14 and 21. "bougie" standing before "Savon" shows that the sort ignores case, as a
    // plain code comparison would put the capital first.
    const QList<Case> cases{
        {"one branch",
         {reportsLevel("p1", "savon", "USD", 1, 5, 2, 4)},
         {{"savon", "USD", 1, 5, 2, 4, 2, 3}},
         {{"USD", 8, 12, 4}}},
        {"all branches: one row per product, an empty name keeps the earlier one",
         {reportsLevel("p1", "Savon", "USD", 1, 5, 2, 4), reportsLevel("p2", "bougie", "CDF", 0, 3, 0, 3),
          reportsLevel("p1", "", "USD", 2, 1, 0, 3)},
         {{"bougie", "CDF", 0, 3, 0, 3, 10, 8}, {"Savon", "USD", 3, 6, 2, 7, 2, 3}},
         // Currencies in the order they first appear in the sorted rows; a
         // sale below cost gives a negative profit, never mixed with USD.
         {{"CDF", 30, 24, -6}, {"USD", 14, 21, 7}}},
        {"unknown product, negative stock and fractions",
         {reportsLevel("zz", "Zinc", "USD", 0, 0, 2.5, -2.5), reportsLevel("p3", "Ail", "USD", 0, 2.5, 0, 2.5)},
         {{"Ail", "USD", 0, 2.5, 0, 2.5, 4, 5}, {"Zinc", "USD", 0, 0, 2.5, -2.5, 0, 0}},
         {{"USD", 10, 12.5, 2.5}}},
    };
    for (const Case& c : cases) {
        // The totals are taken from the rows just built, not from the expected ones, so the two
        // functions are tested chained as they are meant to be used.
        const QList<stock::StockReportRow> rows = stock::buildStockReport(c.levels, paOf, pvOf);
        EXPECT_EQ(rows, c.rows) << c.what;
        EXPECT_EQ(stock::stockReportTotaux(rows), c.totals) << c.what;
    }
    // Decimals appear when the amount is not whole, two of them after a comma: 7.5 gives "7,50"
    // while 12 stays "12".
    EXPECT_EQ(models::montantTexte(2.5 * 3), "7,50");
    EXPECT_EQ(models::montantTexte(12), "12");
    // The member pointer chooses which amount of each total is written, so the zeros in the other
    // fields play no part here.
    EXPECT_EQ(stock::stockReportSommes({{"CDF", 0, 24000, 0}, {"USD", 0, 7.5, 0}}, &stock::StockReportTotal::vente),
              "24 000 CDF   7,50 USD");
}

TEST(StockReportBuilder, DocumentShowsPurchaseValuesToAdministratorsOnly)
{
    // Savon has 4 left at 2 and 3, so 8 and 12 USD; Riz has 3 left at 10 and 8, so 30 and 24 CDF,
    // a loss of 6. USD leads in the lines below because the currencies follow the order of the
    // rows, and these are passed unsorted.
    const QList<stock::StockReportRow> rows{{"Savon", "USD", 1, 5, 2, 4, 2, 3}, {"Riz", "CDF", 0, 3, 0, 3, 10, 8}};
    // A fixed time makes the output predictable: it reads "05/03/2026 14h07" in the heading and
    // "20260305_1407" in the file name.
    const QDateTime now(QDate(2026, 3, 5), QTime(14, 7));
    const PdfReadBack admin(stock::stockReportDocument(rows, true, "Goma", now).build());
    EXPECT_TRUE(admin.has("Rapport de stock"));
    EXPECT_TRUE(admin.has("Goma · 05/03/2026 14h07 · 2 produit(s)"));
    EXPECT_TRUE(admin.has("Valeur achat"));
    EXPECT_TRUE(admin.has("Valeur du stock restant (prix d'achat) : 8 USD 30 CDF"));
    EXPECT_TRUE(admin.has("Valeur du stock restant (prix de vente) : 12 USD 24 CDF"));
    EXPECT_TRUE(admin.has("Bénéfice éventuel : 4 USD -6 CDF"));
    EXPECT_TRUE(admin.title().startsWith("Rapport de stock - Goma")) << admin.title().toStdString();

    const PdfReadBack manager(stock::stockReportDocument(rows, false, "Goma", now).build());
    // The column heading, the profit line and the wording of the value line are looked for one by
    // one, since each of them alone would give the costs away.
    EXPECT_FALSE(manager.has("Valeur achat"));
    EXPECT_FALSE(manager.has("Bénéfice"));
    EXPECT_FALSE(manager.has("prix d'achat"));
    EXPECT_TRUE(manager.has("Valeur du stock restant (prix de vente) : 12 USD 24 CDF"));
    EXPECT_EQ(stock::stockReportFileName(now), "rapport_stock_20260305_1407.pdf");
}

TEST(AgentsSituation, RowsAgentsDepotAndDocument)
{
    // The quantities held are 4, 5, 2, 0 and 1, so 12 in all. The entrees add up to 18 and the
    // sorties to 6, which are the figures of the TOTAL AGENTS line in the PDF.
    const QList<models::AgentStock> shares{
        reportsShare("u2", "zoé", "p1", "Savon", 10, 6, 4), reportsShare("u1", "Awa", "p2", "riz", 5, 0, 5),
        reportsShare("u1", "Awa", "p1", "", 2, 0, 2),       reportsShare("u3", "", "p1", "Savon", 0, 0, 0),
        reportsShare("u4", "", "p1", "Savon", 1, 0, 1),
    };
    // An empty uid as second argument keeps the rows of all agents; a uid narrows them to that
    // agent.
    const QList<stock::AgentSituationRow> rows = stock::agentsSituationRows(shares, {});
    // Joining agent and product in one string checks the order and the fallback names together.
    // Rows go by agent, then by product, with the nameless agent last. The agent list checked
    // after it keeps the order of the shares instead, and shows the uid where the name is missing.
    QStringList seen;
    for (const auto& r : rows)
        seen << r.agentName + "/" + r.productName;
    // All-zero shares give no row; a missing name is "—", a missing product its id.
    EXPECT_EQ(seen, (QStringList{"Awa/p1", "Awa/riz", "zoé/Savon", "—/Savon"}));
    // An agent whose shares are all zero still has a chip.
    EXPECT_EQ(stock::agentsSituationAgents(shares),
              (QList<QPair<QString, QString>>{{"u2", "zoé"}, {"u1", "Awa"}, {"u3", "u3"}, {"u4", "u4"}}));

    // The branch holds 20 + 5 = 25 pieces. The depot is not stored anywhere: it is what is left
    // once the agents' 12 are taken off, so 13.
    const QList<models::StockLevel> levels{reportsLevel("p1", "Savon", "USD", 0, 0, 0, 20),
                                           reportsLevel("p2", "riz", "USD", 0, 0, 0, 5)};
    const stock::AgentsSituationTotals all = stock::agentsSituationTotals(rows, levels);
    EXPECT_EQ(all.qte, 12);
    EXPECT_EQ(all.depot, 13);
    EXPECT_EQ(all.ville(), 25);
    // One agent's view: the depot is the rest, the branch total unchanged.
    const stock::AgentsSituationTotals awa =
        stock::agentsSituationTotals(stock::agentsSituationRows(shares, "u1"), levels);
    // Awa holds 5 + 2 = 7, so the depot becomes 25 - 7 = 18. The pieces of the other agents are
    // counted in it as long as the view is narrowed to her.
    EXPECT_EQ(awa.depot, 18);
    EXPECT_EQ(awa.ville(), 25);
    // Agents holding more than the branch: a negative depot.
    EXPECT_EQ(stock::agentsSituationTotals(rows, {reportsLevel("p1", "", "USD", 0, 0, 0, 10)}).depot, -2);

    // The document gets the rows and the depot figure but no levels, so its branch total has to
    // come from these two: 12 + 13 = 25.
    const PdfReadBack pdf(
        stock::agentsSituationDocument(rows, all.depot, "Goma", QDateTime(QDate(2026, 3, 5), QTime(9, 5))).build());
    EXPECT_TRUE(pdf.has("Goma - 05/03/2026 09h05"));
    // The agent's name once per run of his rows.
    EXPECT_EQ(pdf.flat().count("Awa"), 1) << pdf.flat().toStdString();
    EXPECT_TRUE(pdf.has("TOTAL AGENTS 18 6 12"));
    // The PDF writes "DEPOT" without accents, whereas the table on the screen shows "DÉPÔT". A
    // change to one wording does not carry over to the other.
    EXPECT_TRUE(pdf.has("RESTE AU DEPOT (gestionnaire) 13"));
    EXPECT_TRUE(pdf.has("TOTAL VILLE 25"));
    // The hyphen and the space of "Centre-Ville 2" each become an underscore, and so does the
    // accented letter of "Bénin" in the next check.
    EXPECT_EQ(stock::agentsSituationFileName("Centre-Ville 2", QDate(2026, 3, 5)),
              "situation_agents_Centre_Ville_2_20260305.pdf");
    EXPECT_EQ(stock::agentsSituationFileName("Bénin", QDate(2026, 3, 5)), "situation_agents_B_nin_20260305.pdf");
    EXPECT_EQ(models::montantTexte(2.5), "2,50");
    EXPECT_EQ(models::montantTexte(3), "3");
}

// Screens over the embedded backend, with the data written as the server would.
class StockReportsScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    // Both hooks are installed outside this object and capture it. They must be cleared in the
    // destructor, or a later call would write into a fixture that no longer exists.
    StockReportsScreenTest()
    {
        cloud.signInAs("tenant_admin");
        // Returning nullptr means that no page is built; the test only learns which one was asked
        // for and with which parameters.
        ui::setPageOpener([this](const QString& name, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            opened = name;
            openedParams = args.params;
            return nullptr;
        });
        // A PDF is noted in the same two fields as a page, under a screen name, so an export is
        // checked in the same way as a navigation. The latest opening overwrites the one before.
        services::setPdfViewer([this](QObject*, QString path, QString title, QString type) -> QCoro::Task<void> {
            opened = QStringLiteral("AttachmentViewerScreen");
            openedParams = {{QStringLiteral("path"), path},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("mimeType"), type}};
            co_return;
        });
    }
    ~StockReportsScreenTest() override
    {
        // This body runs before the members are destroyed, so the screen goes while the store and
        // the server it uses still exist. If a test has deleted it already, the QPointer is null
        // and the delete does nothing.
        delete screen.data();
        closeSheets();
        ui::setPageOpener({});
        services::setPdfViewer({});
        // An export leaves a file on disk, and the path given to the viewer is how the fixture
        // finds it again. When the last opening had no path, the value is empty and nothing is
        // removed.
        if (!openedParams.value("path").toString().isEmpty())
            QFile::remove(openedParams.value("path").toString());
    }

    void put(const QString& path, const QVariantMap& data)
    {
        // The write is awaited, so a screen opened afterwards finds the data in place.
        await(cloud.documents()->doc("tenants/t1/" + path).set(data, true));
    }
    void branch(const QString& id, const QString& name) { put("cities/" + id, {{"name", name}}); }
    // The document id joins branch and product, so a second call with the same pair addresses the
    // same document instead of adding a line.
    void level(const QString& city, const QString& productId, const QString& name, double qte,
               const QString& devise = "USD")
    {
        put("stockLevels/" + city + "_" + productId,
            {{"cityId", city}, {"productId", productId}, {"productName", name}, {"qte", qte}, {"devise", devise}});
    }
    // The product name is the id in capitals, which is why "P1" is expected later instead of
    // "Savon". The entrees equal the quantity and no sorties are written, hence "6 0 6" in the
    // PDF.
    void share(const QString& city, const QString& uid, const QString& name, const QString& productId, double qte)
    {
        put("stockAgents/" + city + "_" + uid + "_" + productId,
            {{"cityId", city}, {"uid", uid}, {"userName", name}, {"productId", productId},
             {"productName", productId.toUpper()}, {"entrees", qte}, {"qte", qte}});
    }
    // With the defaults the user has a role but no stock right and no home branch. The two flags
    // differ in reach: the first covers all branches, the second needs a branch of his own.
    static models::AppUser user(const QString& role, bool anywhere = false, bool manage = false,
                                const QString& city = {})
    {
        models::AppUser u;
        u.uid = "me";
        u.tenantId = "t1";
        u.role = role;
        u.canManageStockAll = anywhere;
        u.canManageStock = manage;
        u.cityId = city;
        return u;
    }
    // The screen is created without a parent. Passing it to show() is what puts it under the care
    // of the destructor.
    ui::StockReportScreen* makeReport(const models::AppUser& u)
    {
        ui::StockReportScreen::Deps deps;
        deps.user = u;
        deps.documents = cloud.documents();
        return new ui::StockReportScreen(std::move(deps));
    }
    ui::CityAgentsReportScreen* makeSituation(const models::AppUser& u, const QString& city)
    {
        ui::CityAgentsReportScreen::Deps deps;
        deps.user = u;
        deps.cityId = city;
        deps.documents = cloud.documents();
        return new ui::CityAgentsReportScreen(std::move(deps));
    }
    // This screen also needs a client for callable functions, aimed at the fake server; the other
    // two work from the documents alone.
    ui::StockAuditScreen* makeAudit(const models::AppUser& u)
    {
        ui::StockAuditScreen::Deps deps;
        deps.user = u;
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), nullptr);
        return new ui::StockAuditScreen(std::move(deps));
    }
    // The concrete type is handed back so that a test can call the screen's own methods, while
    // label() and column() search the stored pointer. Only the latest screen is remembered: delete
    // the earlier one before showing another, or nothing will destroy it.
    template<class S>
    S* show(S* s)
    {
        screen = s;
        s->resize(host.size());
        s->show();
        return s;
    }
    QString label(const QString& name) const
    {
        auto* l = screen->findChild<QLabel*>(name);
        // The marker tells a label that does not exist from one whose text is empty.
        return l ? l->text() : QStringLiteral("<absent>");
    }
    QStringList column(const QString& table, int c) const
    {
        QStringList out;
        // A missing table gives an empty list. A cell without an item gives an empty string, so
        // the positions in the list still match the row numbers.
        auto* t = screen->findChild<QTableWidget*>(table);
        for (int r = 0; t && r < t->rowCount(); ++r)
            out << (t->item(r, c) ? t->item(r, c)->text() : QString());
        return out;
    }

    test::CloudFixture cloud;
    test::FakeFunctionsServer server;
    QPointer<QWidget> screen;
    QString opened;
    QVariantMap openedParams;
};

TEST_F(StockReportsScreenTest, EachScreenRefusesWhoseRightTheMenuDoesNotGive)
{
    const models::AppUser nobody = user("agent");
    // This user may manage the stock of c1, which is still not enough for the audit.
    const models::AppUser manager = user("agent", false, true, "c1");
    struct Case {
        const char* what;
        // The case holds a function and not a screen, so that a single screen exists at a time
        // while the loop runs.
        std::function<QWidget*()> make;
        const char* denied;
    };
    const QList<Case> cases{
        {"report, no stock right", [&] { return makeReport(nobody); },
         "stockReportDenied"},
        {"situation, no stock right",
         [&] { return makeSituation(nobody, "c1"); }, "agentsReportDenied"},
        {"audit, a stock manager", [&] { return makeAudit(manager); },
         "stockAuditDenied"},
    };
    for (const Case& c : cases) {
        show(c.make());
        EXPECT_NE(label(c.denied), "<absent>") << c.what;
        EXPECT_TRUE(label(c.denied).startsWith("Réservé aux ")) << c.what;
        delete screen.data();
    }
    // Nothing runs behind the notice.
    auto* refused = show(makeAudit(nobody));
    // The run is started directly, so the refusal has to sit in the method and not just in the
    // display. The request count covers the whole test, which also shows that the refused screens
    // above called nothing.
    await(refused->lancer());
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(StockReportsScreenTest, StockReportFollowsTheScopeAndHidesCostsFromNonAdministrators)
{
    branch("c1", "Goma");
    branch("c2", "Kin");
    // Only p1 has a catalogue entry. Riz therefore counts with a price of 0, which gives the "0
    // CDF" expected below.
    put("catalog/p1", {{"name", "Savon"}, {"nature", "produit"}, {"active", true}, {"pa", 2}, {"pv", 3}});
    level("c1", "p1", "Savon", 4);
    level("c2", "p1", "Savon", 1.5);
    level("c2", "p2", "Riz", 2, "CDF");

    auto* report = show(makeReport(user("agent", true)));
    // The data arrives asynchronously. Asking for both rows as well keeps the checks from running
    // on a partial table.
    ASSERT_TRUE(waitUntil([&] { return report->levelsShown() && report->lastRows().size() == 2; }));
    auto* scope = report->findChild<ui::DropDown*>("stockReportScope");
    EXPECT_EQ(scope->itemText(0), "Général — toutes les succursales");
    EXPECT_EQ(scope->count(), 3);
    // Savon is merged over the two branches: 4 + 1.5 = 5.5, shown as "5,50", and 5.5 at 3 gives
    // "16,50 USD" in the value column.
    EXPECT_EQ(column("stockReportTable", 0), (QStringList{"Riz", "Savon"}));
    EXPECT_EQ(column("stockReportTable", 4), (QStringList{"2", "5,50"}));
    // Everyone allowed in every branch, but not an administrator: sale values only.
    auto* table = report->findChild<QTableWidget*>("stockReportTable");
    // Two columns fewer than the eight an administrator gets.
    EXPECT_EQ(table->columnCount(), 6);
    EXPECT_EQ(column("stockReportTable", 5), (QStringList{"0 CDF", "16,50 USD"}));
    EXPECT_EQ(report->findChild<QWidget*>("stockReportCard_achat"), nullptr);
    EXPECT_EQ(report->findChild<QWidget*>("stockReportCard_vente")->findChild<QLabel*>("stockReportCardAmounts")->text(),
              "0 CDF\n16,50 USD");

    report->choisirPortee("c1");
    // The row count matters here: the two rows of the wider scope cannot satisfy it, so the export
    // cannot start from them.
    ASSERT_TRUE(waitUntil([&] { return report->levelsShown() && report->lastRows().size() == 1; }));
    await(report->exporter());
    ASSERT_EQ(opened, "AttachmentViewerScreen");
    EXPECT_EQ(openedParams.value("mimeType"), "application/pdf");
    EXPECT_TRUE(openedParams.value("title").toString().startsWith("rapport_stock_"));
    // The text is read from the file handed to the viewer. It covers Goma alone: 4 pieces at 3
    // make 12 USD, against 16,50 for all branches.
    const PdfReadBack pdf(PdfReadBack::FromFile{}, openedParams.value("path").toString());
    EXPECT_TRUE(pdf.has("Goma · ")) << pdf.flat().toStdString();
    EXPECT_TRUE(pdf.has("Valeur du stock restant (prix de vente) : 12 USD"));
    EXPECT_FALSE(pdf.has("Bénéfice"));
    EXPECT_FALSE(report->isExporting());
}

TEST_F(StockReportsScreenTest, StockReportGivesAdministratorsCostsAndProfitPerCurrency)
{
    branch("c1", "Goma");
    // Savon: 4 pieces at 2 and 3 give 8, 12 and a profit of 4 USD. Riz: 3 pieces at 10 and 8 give
    // 30, 24 and a loss of 6 CDF. Riz sorts first, so CDF heads each card.
    put("catalog/p1", {{"name", "Savon"}, {"nature", "produit"}, {"active", true}, {"pa", 2}, {"pv", 3}});
    put("catalog/p2", {{"name", "Riz"}, {"nature", "produit"}, {"active", true}, {"pa", 10}, {"pv", 8}});
    level("c1", "p1", "Savon", 4);
    level("c1", "p2", "Riz", 3, "CDF");
    auto* report = show(makeReport(user("tenant_admin")));
    ASSERT_TRUE(waitUntil([&] { return report->levelsShown() && report->lastRows().size() == 2; }));
    EXPECT_EQ(report->findChild<QTableWidget*>("stockReportTable")->columnCount(), 8);
    EXPECT_EQ(column("stockReportTable", 7), (QStringList{"-6 CDF", "4 USD"}));
    // The amounts label has the same object name in each card, so the card has to be found first
    // and searched from there.
    const auto amounts = [&](const QString& card) {
        return report->findChild<QWidget*>("stockReportCard_" + card)
            ->findChild<QLabel*>("stockReportCardAmounts")
            ->text();
    };
    EXPECT_EQ(amounts("achat"), "30 CDF\n8 USD");
    EXPECT_EQ(amounts("vente"), "24 CDF\n12 USD");
    EXPECT_EQ(amounts("benefice"), "-6 CDF\n4 USD");
}

TEST_F(StockReportsScreenTest, StockReportForALockedManager)
{
    branch("c1", "Goma");
    branch("c2", "Kin");
    // Both branches hold the same product, so a quantity of 3 proves that c2 alone was counted; a
    // mixture would show 7.
    level("c1", "p1", "Savon", 4);
    level("c2", "p1", "Savon", 3);
    auto* report = show(makeReport(user("agent", false, true, "c2")));
    ASSERT_TRUE(waitUntil([&] { return report->levelsShown(); }));
    auto* scope = report->findChild<ui::DropDown*>("stockReportScope");
    EXPECT_EQ(scope->count(), 1);
    EXPECT_EQ(scope->currentText(), "Kin");
    EXPECT_FALSE(scope->isEnabled());
    // isVisibleTo asks whether the note is hidden within the report itself, whatever the state of
    // the window around it.
    EXPECT_TRUE(report->findChild<QLabel*>("stockReportLockedNote")->isVisibleTo(report));
    // The empty scope stands for all branches. Calling the method goes round the disabled list, so
    // the lock must hold in the method too.
    report->choisirPortee({});
    EXPECT_EQ(report->scope(), "c2");
    EXPECT_EQ(column("stockReportTable", 4), (QStringList{"3"}));

    // Without a home branch: nothing read, nothing to export.
    delete screen.data();
    // The former screen has just been deleted, so the pointer is replaced before it is used again.
    // With no branch to read, levelsShown() must still become true, or the wait would time out.
    report = show(makeReport(user("agent", false, true)));
    ASSERT_TRUE(waitUntil([&] { return report->levelsShown(); }));
    EXPECT_EQ(label("stockReportEmpty"), "Aucun stock enregistré ici.");
    // The export ends without opening a viewer and leaves a snack bar as the answer to the user.
    await(report->exporter());
    EXPECT_TRUE(opened.isEmpty());
    auto* snack = ui::SnackBar::current(report);
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->findChild<QLabel*>() != nullptr);
}

TEST_F(StockReportsScreenTest, AgentsSituationShowsHoldingsTheDepotAndOpensStatements)
{
    branch("c1", "Goma");
    branch("c2", "Kin");
    // Branch c1 holds 20 + 5 = 25, its agents 4 + 6 = 10, so the depot has 15. Zoé's share belongs
    // to c2 and must show up neither in the rows nor among the chips.
    level("c1", "p1", "Savon", 20);
    level("c1", "p2", "Riz", 5);
    share("c1", "u1", "Awa", "p1", 4);
    share("c1", "u2", "Ben", "p1", 6);
    share("c2", "u3", "Zoé", "p1", 1);

    // The argument names a branch that is gone: the user's own one is shown.
    auto* s = show(makeSituation(user("tenant_admin", false, false, "c1"), "gone"));
    ASSERT_TRUE(waitUntil([&] { return s->dataShown() && s->lastRows().size() == 2; }));
    EXPECT_EQ(s->selected(), "c1");
    EXPECT_EQ(column("agentsTable", 0), (QStringList{"Awa", "Ben", "TOTAL AGENTS", "RESTE AU DÉPÔT (gestionnaire)",
                                                     "TOTAL VILLE"}));
    EXPECT_EQ(column("agentsTable", 4), (QStringList{"4", "6", "10", "15", "25"}));
    // A star marks the checked chip, so the labels, their order and the selection are compared at
    // once.
    QStringList chips;
    for (auto* chip : s->findChildren<QPushButton*>("agentsChip"))
        chips << chip->text() + (chip->isChecked() ? "*" : "");
    EXPECT_EQ(chips, (QStringList{"Tous les agents*", "Awa", "Ben"}));

    // With Ben alone the agents' total is 6 and the depot 25 - 6 = 19, while the branch total
    // stays at 25.
    s->choisirAgent("u2");
    EXPECT_EQ(column("agentsTable", 4), (QStringList{"6", "6", "19", "25"}));
    // A row opens the agent's statement for that product; the closing lines nothing.
    auto* table = s->findChild<QTableWidget*>("agentsTable");
    // Emitting the signal stands in for a mouse click. Ben's line is row 0 now that the filter has
    // removed Awa's.
    emit table->cellClicked(0, 1);
    EXPECT_EQ(opened, "AgentStatementScreen");
    EXPECT_EQ(openedParams, (QVariantMap{{"tenantId", "t1"}, {"uid", "u2"}, {"userName", "Ben"},
                                         {"productId", "p1"}, {"productName", "P1"}}));
    // The name of the statement is still there and has to be cleared, or the next check could not
    // pass. Row 2 is the depot line, after Ben and the agents' total.
    opened.clear();
    emit table->cellClicked(2, 0);
    EXPECT_TRUE(opened.isEmpty());

    // The export uses the rows left by the filter, so the PDF gives Ben's line and the depot of
    // 19, not the 15 of the full view.
    await(s->exporter());
    ASSERT_EQ(opened, "AttachmentViewerScreen");
    const QString title = openedParams.value("title").toString();
    EXPECT_TRUE(title.startsWith("situation_agents_Goma_")) << title.toStdString();
    const PdfReadBack pdf(PdfReadBack::FromFile{}, openedParams.value("path").toString());
    EXPECT_TRUE(pdf.has("Ben P1 6 0 6"));
    EXPECT_FALSE(pdf.has("Awa"));
    EXPECT_TRUE(pdf.has("RESTE AU DEPOT (gestionnaire) 19"));
    EXPECT_TRUE(pdf.has("TOTAL VILLE 25"));

    // The filter survives a branch where that agent holds nothing.
    s->choisirSuccursale("c2");
    ASSERT_TRUE(waitUntil([&] { return s->dataShown() && screen->findChild<QLabel*>("agentsEmpty"); }));
    EXPECT_EQ(s->agentFilter(), "u2");
    EXPECT_EQ(label("agentsEmpty"),
              "Aucune part confiée aux agents de cette succursale.\nLe dépôt détient tout le stock : 0 article(s).");
}

TEST_F(StockReportsScreenTest, AgentsSituationLocksAManagerToHisBranch)
{
    branch("c1", "Goma");
    branch("c2", "Kin");
    auto* s = show(makeSituation(user("agent", false, true, "c2"), "c1"));
    ASSERT_TRUE(waitUntil([&] { return s->dataShown(); }));
    EXPECT_TRUE(s->cityLocked());
    EXPECT_FALSE(s->findChild<ui::DropDown*>("agentsCityPicker")->isEnabled());
    EXPECT_TRUE(s->findChild<QLabel*>("agentsCityLockedNote")->isVisibleTo(s));
    s->choisirSuccursale("c2");
    EXPECT_EQ(s->selected(), "c1");
}

TEST_F(StockReportsScreenTest, AuditListsGapsOrSaysAllAgrees)
{
    branch("c1", "Goma");
    // The two gaps differ on purpose in each respect that shows: the first is negative and comes
    // out red, the second is positive and orange. The second also has no product name, so its id
    // heads the card.
    const QVariantMap gaps{{"controles", 12},
                           {"ecarts", QVariantList{QVariantMap{{"cityName", "Goma"}, {"productId", "p1"},
                                                               {"productName", "Savon"}, {"compteur", 8},
                                                               {"journal", 10}, {"ecart", -2}, {"raison", "vente"}},
                                                   QVariantMap{{"cityName", "Goma"}, {"productId", "p9"},
                                                               {"compteur", 3}, {"journal", 2.5}, {"ecart", 0.5}}}}};
    // The handler reads the reply by reference, so it is valid only while this test body runs; it
    // is replaced further down.
    server.on("stockAudit", [&](const auto&) { return Reply::ok(gaps); });
    auto* screenAudit = show(makeAudit(user("tenant_admin")));
    ASSERT_TRUE(waitUntil([&] { return screenAudit->branchesLoaded(); }));
    auto* picker = screenAudit->findChild<ui::DropDown*>("stockAuditCity");
    EXPECT_TRUE(picker->isVisibleTo(screenAudit));
    EXPECT_EQ(picker->itemText(0), "Toutes les succursales");

    await(screenAudit->lancer());
    // Comparing the whole map shows that for all branches the cityId key is left out, not sent
    // empty.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}}));
    EXPECT_TRUE(label("stockAuditGapsText").startsWith("2 écart(s) sur 12 référence(s)."));
    QStringList cards;
    // Four values are joined per card, which checks each card as a whole and their order. Whole
    // numbers have no decimals, fractions have three after a point (2.5 gives "2.500"), and a
    // positive gap carries its plus sign.
    for (auto* card : screenAudit->findChildren<QWidget*>("stockAuditGap"))
        cards << card->findChild<QLabel*>("stockAuditGapName")->text() + "|"
                     + card->findChild<QLabel*>("stockAuditGapDetail")->text() + "|"
                     + card->findChild<QLabel*>("stockAuditGapValue")->text() + "|"
                     + card->findChild<QLabel*>("stockAuditGapValue")->property("tone").toString();
    EXPECT_EQ(cards, (QStringList{"Savon|Goma · compteur 8 · journal 10|-2|red",
                                  "p9|Goma · compteur 3 · journal 2.500|+0.500|orange"}));

    // This reply has no "ecarts" entry, which must be read as an audit without gaps. The
    // references without a journal get a note of their own and do not spoil the good result.
    server.on("stockAudit", [](const auto&) { return Reply::ok(QVariantMap{{"controles", 4}, {"sansJournal", 3}}); });
    screenAudit->choisir("c1");
    await(screenAudit->lancer());
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"tenantId", "t1"}, {"cityId", "c1"}}));
    // The text contains the time of the run, so it is matched by a pattern instead of a fixed
    // string.
    EXPECT_TRUE(QRegularExpression("^Tout concorde\\.\n\n4 référence\\(s\\) contrôlée\\(s\\) le \\d\\d/\\d\\d/\\d{4} à "
                                   "\\d\\dh\\d\\d\\. Chaque solde découle exactement de son journal\\.")
                    .match(label("stockAuditAllGoodText"))
                    .hasMatch())
        << label("stockAuditAllGoodText").toStdString();
    EXPECT_EQ(label("stockAuditNoJournal"),
              "3 référence(s) sans aucun mouvement au journal. Normal pour un stock à zéro jamais mouvementé.");
    // The cards of the first run must have gone, or old gaps would stand beside the message that
    // all agrees.
    EXPECT_TRUE(screenAudit->findChildren<QWidget*>("stockAuditGap").isEmpty());

    // The server's message is shown word for word. The result of the previous run is dropped, so
    // it cannot pass for the current one, and the button is enabled again for another try.
    server.on("stockAudit", [](const auto&) { return Reply::error("PERMISSION_DENIED", "Réservé.", 403); });
    await(screenAudit->lancer());
    EXPECT_EQ(label("stockAuditErrorText"), "Réservé.");
    EXPECT_FALSE(screenAudit->result().has_value());
    EXPECT_TRUE(screenAudit->findChild<QPushButton*>("stockAuditRun")->isEnabled());

    // Closed while the audit runs: the reply finds nothing to update.
    const auto calls = server.requests().size();
    // The task is not awaited: a QCoro coroutine starts at once and returns at its first
    // suspension, which leaves the screen busy with the call under way.
    screenAudit->lancer();
    EXPECT_TRUE(screenAudit->isBusy());
    EXPECT_EQ(screenAudit->findChild<QPushButton*>("stockAuditRun")->text(), "Contrôle en cours…");
    delete screen.data();
    // The request still reaches the server after the screen is gone. Draining the events then lets
    // the late reply be delivered while the test can still notice a failure.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() > calls; }));
    drainEvents();
}

} // namespace
