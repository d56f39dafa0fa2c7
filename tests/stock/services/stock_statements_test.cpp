/*
 * Checks how lists of stock moves become statements: a product's ledger, an agent's ledger, their
 * wording and file names, the bounds of a period, and the printed PDFs. releveMove makes the
 * moves, a builder turns them into lines, and the lines are compared with rows worked out by hand.
 * The two builders get their balances in opposite ways: the product's follow each move's newQte
 * from a given opening, the agent's are reckoned back from what is held at the end. The PDF test
 * prints what the same builders return and reads the text back.
 */
#include "stock/services/stock_statement_pdf.h"
#include "stock/services/stock_statements.h"

#include "common/documents/document_text.h"
#include "tests/support/pdf_read_back.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::StockMove;
using stock::AgentStatementLine;
using stock::PeriodeReleve;

namespace {

// Moves are dated in minutes after this instant, so the offsets given to releveMove decide the
// order of the statement lines.
const QDateTime kReleveT0(QDate(2025, 3, 5), QTime(9, 7), Qt::LocalTime);

// Without minutes the date stays as StockMove sets it up, which is how a test gets an undated
// move. A field that more does not name falls back to product p1, Savon, or to an empty text.
StockMove releveMove(const char* type, double qte, double newQte, std::optional<int> minutes,
                     const QVariantMap& more = {})
{
    StockMove m;
    m.type = QString::fromLatin1(type);
    m.qte = qte;
    m.newQte = newQte;
    if (minutes)
        m.at = kReleveT0.addSecs(*minutes * 60);
    m.productId = more.value("productId", "p1").toString();
    m.productName = more.value("productName", "Savon").toString();
    m.motif = more.value("motif").toString();
    m.invoiceNumber = more.value("invoiceNumber").toString();
    m.operationId = more.value("operationId").toString();
    m.byName = more.value("byName").toString();
    m.agentName = more.value("agentName").toString();
    return m;
}

// The expected texts hold accents, long dashes, middle dots and a true minus sign. They are put
// through documents::printable so that they are compared with the PDF in that form and not as
// typed here.
QString P(const QString& text)
{
    return documents::printable(text);
}

// Knows op1 alone. Another id, the empty one of a move without an operation included, gives an
// empty text, which leaves the name to come from the move itself.
QString releveLookup(const QString& id, const QString& value)
{
    return id == QStringLiteral("op1") ? value : QString();
}

TEST(StockStatements, ProductStatementLinesAndTotals)
{
    // Newest first, as the watch gives them; allocations are left out.
    const QList<StockMove> moves{
        releveMove("vente", 2, 4, 40, {{"operationId", "op1"}, {"byName", "Caisse"}}),
        releveMove("affectation", 5, 99, 35),
        releveMove("sortie", 1, 6, 30, {{"byName", ""}, {"agentName", "Jean"}}),
        releveMove("inventaire", 7, 7, 20, {{"motif", "étagère"}}),
        releveMove("entree", 3, 13, 10, {{"motif", "achat"}, {"invoiceNumber", "F12"}, {"byName", "Awa"}}),
        releveMove("annulation", 1, 11, std::nullopt, {{"invoiceNumber", "F9"}}),
        releveMove("retour_affectation", 5, 99, 50),
    };
    const auto client = [](const QString& id) { return releveLookup(id, "Marie · 0812"); };
    const auto seller = [](const QString& id) { return releveLookup(id, "Paul"); };
    // A line's balance is its move's newQte, not a running sum: the entry of 3 after 11 shows 13
    // because the move says so. The two allocations carry newQte 99 and would upset the count that
    // follows if they were taken in.
    const stock::ProductStatement st = stock::buildProductStatement(moves, client, seller, 10);

    struct Row {
        QString label;
        double entree, sortie, solde;
        QString motif, par, client;
    };
    // The count finds 7 where the balance was 13, so it is booked as 6 out. The Sortie row has an
    // empty byName and takes agentName instead; the Vente row takes Paul from its operation
    // although byName is Caisse.
    const QList<Row> want{
        {"Annulation de vente", 1, 0, 11, "facture F9", "", ""}, // undated first
        {"Entrée", 3, 0, 13, "achat — facture F12", "Awa", ""},
        {"Inventaire", 0, 6, 7, "comptage : 7 — étagère", "", ""},
        {"Sortie", 0, 1, 6, "", "Jean", ""},
        {"Vente", 0, 2, 4, "", "Paul", "Marie · 0812"},
    };
    // Stops the test here on a wrong size, since the loop indexes st.lines by the rows wanted.
    ASSERT_EQ(st.lines.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].label.toStdString());
        const auto& l = st.lines[i];
        EXPECT_EQ(l.label, want[i].label);
        EXPECT_EQ(l.entree, want[i].entree);
        EXPECT_EQ(l.sortie, want[i].sortie);
        EXPECT_EQ(l.solde, want[i].solde);
        EXPECT_EQ(l.motif, want[i].motif);
        EXPECT_EQ(l.par, want[i].par);
        EXPECT_EQ(l.client, want[i].client);
    }
    EXPECT_EQ(st.ouverture, 10);
    EXPECT_EQ(st.entrees, 4);
    EXPECT_EQ(st.sorties, 9);
    // The closing comes from the totals, 10 + 4 − 9 = 5, and not from the last line, whose balance
    // of 4 is its own newQte.
    EXPECT_EQ(st.cloture(), 5);
    EXPECT_EQ(st.lines[4].detail(), "Marie · 0812 · par Paul");
    EXPECT_EQ(st.lines[1].detail(), "achat — facture F12 · par Awa");
}

TEST(StockStatements, ProductStatementEdges)
{
    // Allocations only: no line, the opening kept, nothing in or out.
    const stock::ProductStatement none = stock::buildProductStatement(
        {releveMove("affectation", 5, 5, 1), releveMove("retour_affectation", 5, 0, 2)}, {}, {}, 8);
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_EQ(none.ouverture, 8);
    EXPECT_EQ(none.entrees + none.sorties, 0);

    // A count against the opening; a fraction is written with two decimals.
    const auto count = stock::buildProductStatement({releveMove("inventaire", 2.5, 12.5, 1)}, {}, {}, 10);
    // The gain is newQte less the opening, 12.5 − 10 = 2.5, while the text below quotes the move's
    // qte.
    EXPECT_EQ(count.lines[0].entree, 2.5);
    EXPECT_EQ(count.lines[0].motif, "comptage : 2,50");
    // A sale whose operation is unknown keeps the move's author.
    const auto unknown = stock::buildProductStatement(
        {releveMove("vente", 1, 1, 1, {{"operationId", "op2"}, {"byName", "Awa"}})},
        [](const QString&) { return QString(); }, [](const QString&) { return QString(); }, 2);
    EXPECT_EQ(unknown.lines[0].par, "Awa");
    EXPECT_EQ(unknown.lines[0].client, "");
}

TEST(StockStatements, AgentStatementWalksBackFromHoldings)
{
    // newQte is 0 throughout because this statement does not use it. Savon is held at 6 after +10,
    // −6 and +2, so it started at 0; Bic is held at 0 after −3, so it started at 3.
    const QList<StockMove> moves{
        releveMove("vente", 6, 0, 20),
        releveMove("affectation", 10, 0, 10),
        releveMove("retour_affectation", 1, 0, 5, {{"productId", "p2"}, {"productName", "riz"}}),
        releveMove("annulation", 2, 0, 30),
        releveMove("vente", 3, 0, 40, {{"productId", "p3"}, {"productName", "Bic"}}),
    };
    // p2 lacks from the holdings: it starts from minus its moves.
    const QList<AgentStatementLine> lines =
        stock::buildAgentStatement(moves, {{"p1", 6}, {"p3", 0}});
    struct Row {
        QString product, label;
        double entree, sortie, solde;
    };
    // Lines run by date across the products, at minutes 5, 10, 20, 30 and 40. With no holding, riz
    // ends at 0, so it started at 1 before the return of 1.
    const QList<Row> want{{"riz", "Repris", 0, 1, 0},
                          {"Savon", "Confié", 10, 0, 10},
                          {"Savon", "Vente", 0, 6, 4},
                          {"Savon", "Vente annulée", 2, 0, 6},
                          {"Bic", "Vente", 0, 3, 0}};
    ASSERT_EQ(lines.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].productName, want[i].product);
        EXPECT_EQ(lines[i].label, want[i].label);
        EXPECT_EQ(lines[i].entree, want[i].entree);
        EXPECT_EQ(lines[i].sortie, want[i].sortie);
        EXPECT_EQ(lines[i].solde, want[i].solde);
    }
    const QList<stock::SoldeFinal> finals = stock::soldesFinals(lines);
    QStringList names;
    for (const auto& f : finals)
        names << f.productName + "=" + stock::texteQuantite(f.solde);
    // One entry per product with its last balance, sorted without regard to case: by character
    // code, riz would come after Savon.
    EXPECT_EQ(names, (QStringList{"Bic=0", "riz=0", "Savon=6"}));
    EXPECT_EQ(stock::texteEnMain(finals), "En main aujourd'hui — Bic : 0  ·  riz : 0  ·  Savon : 6");
    // A single product is worded differently from several: the quantity goes before the name and
    // the dash is dropped.
    EXPECT_EQ(stock::texteEnMain({finals[2]}), "En main aujourd'hui : 6 Savon");
    EXPECT_EQ(stock::texteEnMain({}), "En main aujourd'hui : rien");
}

TEST(StockStatements, TextsAndFileNames)
{
    EXPECT_EQ(stock::texteQuantite(12), "12");
    EXPECT_EQ(stock::texteQuantite(12.5), "12,50");
    EXPECT_EQ(stock::texteQuantite(-3), "-3");
    EXPECT_EQ(stock::texteQuantite(1234567), "1234567");
    EXPECT_EQ(stock::texteMouvements(1), "1 mouvement");
    EXPECT_EQ(stock::texteMouvements(2), "2 mouvements");
    EXPECT_EQ(stock::productStatementFileName("Savon 500 g", "Centre-Ville", QDate(2025, 3, 5)),
              "releve_Savon_500_g_Centre_Ville_20250305.pdf");
    // The é and the two spaces after it are one run of characters that cannot stay in the name,
    // and the run becomes a single underscore.
    EXPECT_EQ(stock::agentStatementFileName("Zoé  Mbala", QDate(2025, 3, 5)), "releve_stock_Zo_Mbala_20250305.pdf");
    EXPECT_EQ(stock::libelleCloture(0), "Entrées − sorties");
    EXPECT_EQ(stock::libelleCloture(4), "Report + entrées − sorties");
}

TEST(StockStatements, PeriodBounds)
{
    const QDate today(2025, 3, 31);
    struct Case {
        PeriodeReleve periode;
        std::optional<QDateTime> debut, fin;
    };
    // The day itself counts: 25 March to 31 March is 7 days, 2 March to 31 March is 30, and 1
    // January to 31 March is 90. These periods have no end bound. The February dates are passed
    // for every case, but only plage uses them.
    const QList<Case> cases{
        {PeriodeReleve::semaine, QDateTime(QDate(2025, 3, 25), QTime(0, 0)), std::nullopt},
        {PeriodeReleve::mois, QDateTime(QDate(2025, 3, 2), QTime(0, 0)), std::nullopt},
        {PeriodeReleve::trimestre, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), std::nullopt},
        {PeriodeReleve::tout, std::nullopt, std::nullopt},
        // The last day whole, and nothing of the next midnight.
        {PeriodeReleve::plage, QDateTime(QDate(2025, 2, 1), QTime(0, 0)),
         QDateTime(QDate(2025, 2, 28), QTime(23, 59, 59, 999))},
    };
    for (const Case& c : cases) {
        const auto b = stock::bornesReleve(c.periode, QDate(2025, 2, 1), QDate(2025, 2, 28), today);
        EXPECT_EQ(b.debut, c.debut);
        EXPECT_EQ(b.fin, c.fin);
    }
    // A range without dates sets no bound at all, which matches its label below, the whole
    // history.
    const auto noRange = stock::bornesReleve(PeriodeReleve::plage, std::nullopt, std::nullopt, today);
    EXPECT_FALSE(noRange.debut || noRange.fin);
    EXPECT_EQ(stock::libellePeriodeReleve(PeriodeReleve::plage, QDate(2025, 2, 1), QDate(2025, 2, 28)),
              "du 01/02/2025 au 28/02/2025");
    EXPECT_EQ(stock::libellePeriodeReleve(PeriodeReleve::plage, std::nullopt, std::nullopt), "historique complet");
}

TEST(StockStatements, PdfsReadBack)
{
    // The closing printed below is 10 + 3 − 5 = 8. The sale is undated and so comes first, which
    // makes the entry the last line, with a balance of 13.
    const stock::ProductStatement st = stock::buildProductStatement(
        {releveMove("entree", 3, 13, 10, {{"motif", "achat"}}), releveMove("vente", 5, 8, std::nullopt)}, {}, {}, 10);
    const QDateTime edition(QDate(2025, 3, 5), QTime(14, 3));
    const test::PdfReadBack product(
        stock::productStatementPdf(st, "Savon", "Gombe", "30 derniers jours", edition).build());
    EXPECT_EQ(product.title(), P("Relevé de stock — Savon"));
    EXPECT_TRUE(product.has(P("Relevé de stock")));
    EXPECT_TRUE(product.has(P("Savon · Gombe")));
    EXPECT_TRUE(product.has(P("Période : 30 derniers jours · édité le 05/03/2025 à 14h03")));
    EXPECT_TRUE(product.has(P("Report de la période")));
    EXPECT_TRUE(product.has(P("TOTAL 2 mouvements 3 5")));
    EXPECT_TRUE(product.has(P("SOLDE Report + entrées − sorties 8")));
    EXPECT_LT(product.at(P("Report de la période")), product.at(P("achat")));

    const QList<AgentStatementLine> lines =
        stock::buildAgentStatement({releveMove("affectation", 10, 0, 1), releveMove("vente", 6, 0, 2)}, {{"p1", 4}});
    const test::PdfReadBack agent(
        stock::agentStatementPdf(lines, stock::soldesFinals(lines), "Jean", edition).build());
    EXPECT_EQ(agent.title(), P("Relevé de stock — Jean"));
    EXPECT_TRUE(agent.has(P("Jean · 05/03/2025 14h03")));
    EXPECT_TRUE(agent.has(P("En main aujourd'hui : 4 Savon")));
    // The figures are the quantity in and the balance; the quantity out is zero and leaves nothing
    // in the printed row.
    EXPECT_TRUE(agent.has(P("Confié 10 10")));
    EXPECT_TRUE(agent.has(P("SOLDE FINAL Savon 4")));
}

} // namespace
