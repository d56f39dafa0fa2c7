/*
 * Checks the collections list from its filter rules to its printed report, mostly against five
 * small operations and a fixed clock. The filter tests call the rule functions directly, while the
 * totals tests load an OperationsListModel through its setters and read totaux() back. The export
 * tests pass operations to lignesTableur, classeurOperations and salesReportDocument, then compare
 * cells, sheet XML or PDF text. collWorld() builds a new list on each call, so a test may change
 * its copy freely, but changing an amount inside it moves the expected figures of several tests.
 */
#include "operations/services/sales_report_pdf.h"
#include "operations/ui/collections/operations_export.h"
#include "operations/ui/collections/operations_filters.h"
#include "operations/ui/collections/operations_list_model.h"
#include "tests/operations/operations_pdf_read_back.h"
#include "tests/support/zip_parts.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::ArgentEnFile;
using models::FieldOperation;
using models::OperationKind;
using operations::OperationsFiltres;

namespace {

// A fixed noon stands in for the current time, so what counts as late or inside the period does
// not depend on the day the tests run.
const QDateTime kCollNow(QDate(2026, 3, 20), QTime(12, 0));

// Sets neither tvaPercent nor pa, so a test about tax or margin has to add them itself. The
// currency belongs to the line and defaults to USD; the operation's own currency is not taken from
// it.
models::OperationLine collLine(const QString& id, const QString& name, double pv, qint64 qte,
                               const QString& devise = QStringLiteral("USD"))
{
    models::OperationLine l;
    l.productId = id;
    l.name = name;
    l.pv = pv;
    l.qte = qte;
    l.devise = devise;
    return l;
}

// Takes due and paid as given instead of working them out from the lines, so the caller keeps them
// in step. It leaves devise, payments, dueDate, settledAt and totalsDetail unset; the tests expect
// the paid amount of such an operation to count as USD, as in the "40 USD" of the tile test.
FieldOperation collOp(const QString& id, OperationKind kind, const QString& city, double due, double paid,
                      QList<models::OperationLine> lines, const QString& uid = QStringLiteral("u1"))
{
    FieldOperation op;
    op.id = id;
    op.kind = kind;
    op.city = city;
    op.due = due;
    op.paid = paid;
    op.lines = std::move(lines);
    op.userUid = uid;
    // Upper case turns "u2" into "U2", the text that the search on the agent looks for.
    op.userName = uid.toUpper();
    op.contactName = QStringLiteral("Client ") + id;
    op.invoiceNumber = QStringLiteral("F-") + id;
    // The day before the fixed clock, 19 March 2026, falls inside the 30-day periods used below
    // and gives the date cell of the spreadsheet test.
    op.createdAt = kCollNow.addDays(-1);
    return op;
}

// Branches Goma (staffed by u1) and Bukavu (staffed by u2).
data::CityScope collScope(const QString& uid)
{
    models::City goma;
    goma.name = QStringLiteral("Goma");
    goma.agents = {models::CityAgent{QStringLiteral("u1"), QStringLiteral("U1"), {}, {}}};
    models::City bukavu;
    bukavu.name = QStringLiteral("Bukavu");
    bukavu.agents = {models::CityAgent{QStringLiteral("u2"), QStringLiteral("U2"), {}, {}}};
    // The scope follows from which branches list uid among their agents: "u1" is found in Goma
    // alone, while "u3" is found in neither, which the filter test expects to mean no wall at all.
    return data::CityScope::from({goma, bukavu}, uid);
}

// Five operations chosen so that each filter separates at least one from the rest. Tests also
// reach them by position (0 is d1, 1 is s1, 2 is i1, 4 is i3), so a new one belongs at the end,
// and the expected id lists and sums must then be updated.
QList<FieldOperation> collWorld()
{
    FieldOperation demo = collOp("d1", OperationKind::demo, "Goma", 20, 20, {collLine("p1", "Savon", 20, 1)});
    demo.dueDate = kCollNow.addDays(-2); // expired advance
    FieldOperation sale = collOp("s1", OperationKind::sale, "Bukavu", 30, 30,
                                 {collLine("p2", "Huile", 10, 3)}, QStringLiteral("u2"));
    // Already synced, so the "crm" filter must leave this sale out and the spreadsheet must show
    // "Oui" in its last column.
    sale.crmSynced = true;
    FieldOperation unpaid = collOp("i1", OperationKind::invoice, "Goma", 100, 40, {collLine("p1", "Savon", 50, 2)});
    unpaid.dueDate = kCollNow.addDays(-1);
    unpaid.client.entreprise = QStringLiteral("Boulangerie Kivu");
    // Covers three edge cases at once: no branch, a line with no product id, and a name with a
    // trailing space. Being settled, it must also stay out of the late list although its date
    // passed five days ago.
    FieldOperation settled = collOp("i2", OperationKind::invoice, "", 50, 50, {collLine("", "savon ", 50, 1)});
    settled.settledAt = kCollNow.addDays(-3);
    settled.dueDate = kCollNow.addDays(-5);
    FieldOperation empty = collOp("i3", OperationKind::invoice, "Goma", 80, 0, {collLine("p3", "Riz", 80, 1)});
    return {demo, sale, unpaid, settled, empty};
}

// Applies the two rules in turn: dansLaBase first, then garde, which also needs the time to judge
// lateness. Ids come out in the order of ops, so the comparisons check order as well as content.
QStringList collShown(const OperationsFiltres& f, const QList<FieldOperation>& ops = collWorld())
{
    QStringList ids;
    for (const FieldOperation& op : ops)
        if (operations::dansLaBase(op, f) && operations::garde(op, f, kCollNow))
            ids << op.id;
    return ids;
}

TEST(OperationsCollectionsFilters, KindsBranchesProductsAndSearch)
{
    // Each case changes a fresh filter through its function and names the ids that must remain;
    // what labels the failure.
    struct Case {
        const char* what;
        std::function<void(OperationsFiltres&)> set;
        QStringList expected;
    };
    const QList<Case> cases{
        {"tout", [](OperationsFiltres&) {}, {"d1", "s1", "i1", "i2", "i3"}},
        {"demo", [](OperationsFiltres& f) { f.kind = "demo"; }, {"d1"}},
        {"sale", [](OperationsFiltres& f) { f.kind = "sale"; }, {"s1"}},
        // The campaign product by its id; the settled invoice's line has no id.
        {"promo", [](OperationsFiltres& f) {
             f.kind = "promo";
             f.campagne.productId = "p1";
             f.campagne.productName = "Savon";
         }, {"d1", "i1"}},
        {"promo without campaign", [](OperationsFiltres& f) { f.kind = "promo"; }, {}},
        // By name, trimmed and in any case, when there is no id.
        {"produit by name", [](OperationsFiltres& f) {
             // With an empty id the name decides, so " SAVON" also finds i2, whose line is "savon
             // " without an id. The campaign case above has the id "p1" and does not find i2, even
             // though the names agree.
             f.kind = "produit";
             f.produit = operations::ProduitFiltre{"", " SAVON"};
         }, {"d1", "i1", "i2"}},
        {"impaye", [](OperationsFiltres& f) { f.kind = "impaye"; }, {"i1", "i3"}},
        // The settled invoice past its date is not late; the sale never is.
        {"expire", [](OperationsFiltres& f) { f.kind = "expire"; }, {"d1", "i1"}},
        // Synced sale out; unpaid invoice with nothing paid out.
        {"crm", [](OperationsFiltres& f) { f.kind = "crm"; }, {"d1", "i1", "i2"}},
        {"branch", [](OperationsFiltres& f) { f.succursale = "Goma"; }, {"d1", "i1", "i3"}},
        {"search on company", [](OperationsFiltres& f) { f.recherche = " kivu "; }, {"i1"}},
        {"search on a line", [](OperationsFiltres& f) { f.recherche = "huile"; }, {"s1"}},
        {"search on the agent", [](OperationsFiltres& f) { f.recherche = "U2"; }, {"s1"}},
        // A walled user of Goma without a chip: only Goma, not the empty branch.
        {"walled", [](OperationsFiltres& f) { f.scope = collScope("u1"); }, {"d1", "i1", "i3"}},
        // On duty nowhere: not walled, everything.
        {"unwalled", [](OperationsFiltres& f) { f.scope = collScope("u3"); }, {"d1", "s1", "i1", "i2", "i3"}},
        {"walled and kind", [](OperationsFiltres& f) {
             f.scope = collScope("u1");
             f.kind = "impaye";
         }, {"i1", "i3"}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that nothing set by one case reaches the next.
        OperationsFiltres f;
        c.set(f);
        EXPECT_EQ(collShown(f), c.expected) << c.what;
    }
}

TEST(OperationsCollectionsFilters, LabelsAndShortNames)
{
    // The limit is 22 characters including the ellipsis: 22 pass unchanged, while 23 are cut to 21
    // plus "…", which makes 22 again.
    EXPECT_EQ(operations::court(QString(22, 'a')), QString(22, 'a'));
    EXPECT_EQ(operations::court(QString(23, 'a')), QString(21, 'a') + QStringLiteral("…"));
    OperationsFiltres f;
    EXPECT_EQ(operations::libellePerimetre(f), "Toutes les succursales");
    EXPECT_FALSE(operations::filtresActifs(f));
    f.scope = collScope("u1");
    // Of the two branches, only the one within u1's scope is offered, and the label then names it
    // instead of all branches.
    f.proposees = operations::villesProposees({"Bukavu", "Goma"}, f.scope, false);
    EXPECT_EQ(f.proposees, QStringList{"Goma"});
    EXPECT_EQ(operations::libellePerimetre(f), "Goma");
    // No campaign is set here, so the label has no product name to show and must still read
    // "Produit phare".
    f.kind = "promo";
    EXPECT_EQ(operations::libelleFiltre(f), "Produit phare");
    EXPECT_TRUE(operations::filtresActifs(f));
    // Names are trimmed, blanks dropped, duplicates merged after trimming and the result sorted: "
    // Goma" and "Goma " become one entry placed after "Bukavu".
    EXPECT_EQ(operations::nomsSuccursales({" Goma", "", "Bukavu", "Goma "}), (QStringList{"Bukavu", "Goma"}));
}

// Builds a row still waiting in the queue. The status defaults to "pending"; the totals test
// passes "failed" to check that such a row is not counted.
ArgentEnFile collQueued(const QString& kind, double amount, const QString& devise, const QDateTime& at,
                        QVariantMap payload = {}, const QString& status = QStringLiteral("pending"))
{
    ArgentEnFile row;
    row.kind = kind;
    row.amount = amount;
    row.devise = devise;
    row.at = at;
    row.status = status;
    row.payload = std::move(payload);
    return row;
}

// Payload of a queued operation, with its keys spelled as the model reads them. The company
// "Kiosque" is there for the search case, and no branch is given, which is why the row drops out
// once a branch is chosen.
QVariantMap collQueuedSale(const QString& product, const QString& kind = QStringLiteral("sale"))
{
    return {{"kind", kind},
            {"devise", "CDF"},
            {"paid", 5000.0},
            {"due", 5000.0},
            {"lines", QVariantList{collLine("p9", product, 5000, 1, "CDF").toMap()}},
            {"client", QVariantMap{{"entreprise", "Kiosque"}}},
            {"iu", "IUQ"},
            {"invoiceNumber", "F99"}};
}

// Joins the amounts in the order of m.keys(), so the expected strings check the order of
// currencies too: USD, EUR, then CDF, which is not alphabetical.
QString collTexts(const models::MontantsParDevise& m)
{
    QStringList parts;
    for (const QString& d : m.keys())
        parts << models::montantTexte(m.value(d), d);
    return parts.join(", ");
}

TEST(OperationsCollectionsTotals, PerCurrencyWithTheQueuedRowsThatBelong)
{
    QList<FieldOperation> ops = collWorld();
    // A second currency on the unpaid invoice.
    ops[2].lines << collLine("p4", "Sucre", 2.999, 1, "EUR");
    // With payments present, the collected sum is split by their currencies: 40 USD and 1 EUR. The
    // EUR line of 2.999 shows as 3, and what is left of it, 1.999, shows as 2.
    ops[2].payments = {models::OperationPayment{40, "USD", kCollNow, {}, {}, {}, {}, {}},
                       models::OperationPayment{1, "EUR", kCollNow, {}, {}, {}, {}, {}}};
    const QDateTime from = kCollNow.addDays(-30);
    const QDateTime to = kCollNow;
    // With no filter, only two of these seven rows count: the first sale, for 5 000 CDF, and the
    // payment of 10 USD on i1. The others fail on a zero amount, a failed status, another kind of
    // row, a date before the period, or an invoice that is not listed.
    const QList<ArgentEnFile> queue{
        collQueued("register_operation", 5000, "CDF", kCollNow.addSecs(-60), collQueuedSale("Pain")),
        collQueued("register_operation", 0, "CDF", kCollNow.addSecs(-60), collQueuedSale("Pain")),
        collQueued("register_operation", 7, "CDF", kCollNow.addSecs(-60), collQueuedSale("Pain"), "failed"),
        collQueued("register_stock_moves", 9, "CDF", kCollNow.addSecs(-60)),
        // Recorded before the period.
        collQueued("register_operation", 11, "CDF", from.addDays(-1), collQueuedSale("Pain")),
        // Payments: on a listed invoice, and on one that is not listed.
        collQueued("register_payment", 10, "USD", kCollNow.addSecs(-30), {{"operationId", "i1"}}),
        collQueued("register_payment", 13, "USD", kCollNow.addSecs(-30), {{"operationId", "zz"}}),
    };
    // The expected texts are, in order, the sales, the money collected, what is left to pay and
    // the count line. An empty string means that no currency has an amount.
    struct Case {
        const char* what;
        std::function<void(OperationsFiltres&)> set;
        const char* ventes;
        const char* encaisse;
        const char* reste;
        const char* compte;
    };
    // Without a filter, sales are 20 + 30 + 100 + 50 + 80 = 280 USD. Collected is 20 + 30 + 40 +
    // 50 = 140, plus the queued 10, hence 150. What is left is 60 on i1 and 80 on i3, so 140: the
    // queued payment raises the money collected but does not lower the balance.
    const QList<Case> cases{
        {"tout", [](OperationsFiltres&) {}, "280 USD, 3 EUR", "150 USD, 1 EUR, 5 000 CDF", "140 USD, 2 EUR",
         "5 opération(s)"},
        // The queued sale does not match the search; the payment's invoice is not shown.
        {"search", [](OperationsFiltres& f) { f.recherche = "huile"; }, "30 USD", "30 USD", "", "1 opération(s)"},
        // Its branch is unknown: not counted under a chosen branch.
        {"branch", [](OperationsFiltres& f) { f.succursale = "Goma"; }, "200 USD, 3 EUR",
         "70 USD, 1 EUR", "140 USD, 2 EUR", "3 opération(s)"},
        // Lines of the product only; payments of the whole operations.
        {"produit", [](OperationsFiltres& f) {
             // Here d1 gives 20 and i1 gives 100, so 120 USD for 1 + 2 = 3 units sold. The EUR
             // line belongs to another product and leaves the sales, yet the EUR payment and
             // balance stay, because those are taken for the whole operation.
             f.kind = "produit";
             f.produit = operations::ProduitFiltre{"p1", "Savon"};
         }, "120 USD", "70 USD, 1 EUR", "60 USD, 2 EUR", "3 vendu(s) · 2 opération(s)"},
        {"queued sale found by search", [](OperationsFiltres& f) { f.recherche = "kiosque"; }, "", "5 000 CDF", "",
         "0 opération(s)"},
    };
    for (const Case& c : cases) {
        OperationsFiltres f;
        c.set(f);
        // A new model for each case. The totals are read straight after the last setter, with no
        // event loop in between, so they must be current by then.
        operations::OperationsListModel model;
        model.setUser("u1", "U1");
        model.setNow(kCollNow);
        model.setPeriode(from, to);
        model.setFiltres(f);
        model.setFile(queue);
        model.setOperations(ops);
        const operations::TotauxOperations& t = model.totaux();
        EXPECT_EQ(collTexts(t.ventes), QString::fromUtf8(c.ventes)) << c.what;
        EXPECT_EQ(collTexts(t.encaisse), QString::fromUtf8(c.encaisse)) << c.what;
        EXPECT_EQ(collTexts(t.reste), QString::fromUtf8(c.reste)) << c.what;
        EXPECT_EQ(t.compte(), QString::fromUtf8(c.compte)) << c.what;
    }
    operations::OperationsListModel empty;
    EXPECT_TRUE(empty.totaux().vide());
    // Without a currency only the number is written: no decimals for a whole amount, otherwise two
    // after a comma.
    EXPECT_EQ(models::montantTexte(150), "150");
    EXPECT_EQ(models::montantTexte(12.5), "12,50");
}

TEST(OperationsCollectionsTile, TextsOfARow)
{
    FieldOperation op = collWorld().at(2);
    // The line with a blank name is left out of the product count, so Savon is followed by "+ 2
    // autres" and not 3. Its price still counts: 100 + 1 + 1 + 1 = 103, less 40 paid, leaves the
    // 63 USD of the summary, although due still says 100.
    op.lines << collLine("p5", "Sel", 1, 1) << collLine("p6", " ", 1, 1) << collLine("p7", "Thé", 1, 1);
    op.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 5));
    op.paymentModeLabel = "Cash";
    op.crmError = QStringLiteral("refus");
    const operations::TuileOperation t = operations::tuile(op, kCollNow);
    EXPECT_EQ(t.title, "Boulangerie Kivu");
    EXPECT_EQ(t.summary, "Facture à payer · 40 USD · reste 63 USD");
    EXPECT_EQ(t.products, "2 × Savon + 2 autres");
    EXPECT_EQ(t.meta, "05/03/2026 09h05 · U1 · Cash · 🏢 Goma");
    EXPECT_EQ(t.late, "⏰ Paiement en retard");
    EXPECT_EQ(t.dosra, "Dosra : refus");
    // A demo past its date has its own wording, since what expired is an advance and not a
    // payment.
    const operations::TuileOperation demo = operations::tuile(collWorld().at(0), kCollNow);
    EXPECT_EQ(demo.late, "⏰ Avance expirée — le client n'a pas commandé");
    FieldOperation nothing = collWorld().at(4);
    // With no lines and nothing due or paid there is no amount to write, and the summary ends
    // right after its separator.
    nothing.kind = OperationKind::sale;
    nothing.due = 0;
    nothing.paid = 0;
    nothing.lines.clear();
    EXPECT_EQ(operations::tuile(nothing, kCollNow).summary, "Vente · ");
}

// The same 100 before tax, whether the prices held their VAT or had it added.
TEST(OperationsCollectionsTotals, SalesFigureIsBeforeTax)
{
    models::OperationLine held = collLine("p1", "Savon", 116, 1);
    held.tvaPercent = 16;
    FieldOperation inclusive = collOp("a", OperationKind::sale, "Goma", 116, 116, {held});
    // Here the line price already holds the tax, so the lines add up to 116. The sales figure must
    // come from the third value, 100, which is the amount before tax.
    inclusive.totalsDetail.insert("USD", models::TotauxDevise{116, 0, 100, 16, 116});
    models::OperationLine added = collLine("p1", "Savon", 50, 2);
    added.tvaPercent = 16;
    FieldOperation exclusive = collOp("b", OperationKind::sale, "Goma", 116, 116, {added});
    // Here the lines add up to 100 and the tax comes on top. Both operations end at 116 to pay and
    // both must report 100 USD of sales.
    exclusive.totalsDetail.insert("USD", models::TotauxDevise{100, 0, 100, 16, 116});
    for (const FieldOperation& op : {inclusive, exclusive}) {
        operations::OperationsListModel model;
        model.setUser("u1", "U1");
        model.setNow(kCollNow);
        model.setPeriode(kCollNow.addDays(-30), kCollNow);
        model.setOperations({op});
        EXPECT_EQ(collTexts(model.totaux().ventes), "100 USD") << op.id.toStdString();
    }
}

TEST(OperationsCollectionsExport, SpreadsheetHeaderRowsAndName)
{
    QList<FieldOperation> ops = collWorld();
    FieldOperation& over = ops[1];
    over.due = 100;
    over.paid = 120;
    over.client.telWhatsapp = "243990000000";
    FieldOperation& taxed = ops[2];
    // The five figures differ from one another, so a swapped column would show: the discount 10,
    // 75 and the tax 15 must land in columns 11, 12 and 13.
    taxed.totalsDetail.insert("USD", models::TotauxDevise{100, 10, 75, 15, 90});
    taxed.dueDate = QDateTime(QDate(2026, 4, 1), QTime(10, 0));
    const QList<QVariantList> rows = operations::lignesTableur(ops);
    // One header row plus five operations, so ops[n] is found at rows.at(n + 1). These two checks
    // stop the test at once, because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 6);
    ASSERT_EQ(rows.first().size(), 21);
    EXPECT_EQ(rows.first().first().toString(), "Date");
    EXPECT_EQ(rows.first().at(11).toString(), "Remise");
    EXPECT_EQ(rows.first().last().toString(), "CRM");
    EXPECT_EQ(rows.at(1).at(2).toString(), "Frais de démo");
    EXPECT_EQ(rows.at(2).at(2).toString(), "Vente");
    EXPECT_EQ(rows.at(3).at(2).toString(), "Facture");
    // Paid above due: nothing left; no totals for its currency: zeros.
    EXPECT_EQ(rows.at(2).at(16).toString(), "0");
    EXPECT_EQ(rows.at(2).at(11).toString(), "0");
    EXPECT_EQ(rows.at(2).at(6).toString(), "+243990000000");
    EXPECT_EQ(rows.at(2).at(20).toString(), "Oui");
    const QVariantList& inv = rows.at(3);
    EXPECT_EQ(inv.at(4).toString(), "Boulangerie Kivu");
    EXPECT_EQ(inv.at(8).toString(), "Savon");
    EXPECT_EQ(inv.at(9), QVariant(qint64(2)));
    EXPECT_EQ((QVariantList{inv.at(11), inv.at(12), inv.at(13), inv.at(14), inv.at(15), inv.at(16)}),
              (QVariantList{10.0, 75.0, 15.0, 40.0, 100.0, 60.0}));
    // The cell holds a date without a time, taken in local time, so the expected day is converted
    // the same way.
    EXPECT_EQ(inv.at(0), QVariant(kCollNow.addDays(-1).toLocalTime().date()));
    EXPECT_EQ(inv.at(17), QVariant(QDate(2026, 4, 1)));
    // A missing due date gives an invalid variant, not a made-up day.
    EXPECT_FALSE(rows.at(2).at(17).isValid());
    EXPECT_EQ(inv.at(20).toString(), "Non");
    EXPECT_EQ(operations::nomTableur(QDate(2026, 3, 1), QDate(2026, 3, 31)), "encaissements_20260301_20260331.xlsx");

    // In the workbook: amounts as numbers with two decimals, days as dates, a phone as text.
    const QByteArray sheet =
        test::zipPart(operations::classeurOperations(ops), QStringLiteral("xl/worksheets/sheet1.xml"));
    // Spreadsheet dates are day counts from 30 December 1899. For 19 March 2026 that is 46100, and
    // for 1 April 2026 it is 46113.
    const qint64 serial = QDate(1899, 12, 30).daysTo(kCollNow.addDays(-1).toLocalTime().date());
    // Sheet rows start at 1 and include the header, so rows.at(3) is row 4 and column 16 is letter
    // Q. The cells are compared as whole XML text, which also checks the style numbers: 1 on
    // dates, 2 on amounts, none on the quantity.
    for (const QString& cell : {QStringLiteral(R"(<c r="A4" s="1"><v>%1</v></c>)").arg(serial),
                                QStringLiteral(R"(<c r="J4"><v>2</v></c>)"),
                                QStringLiteral(R"(<c r="O4" s="2"><v>40</v></c>)"),
                                QStringLiteral(R"(<c r="Q4" s="2"><v>60</v></c>)"),
                                QStringLiteral(R"(<c r="R4" s="1"><v>%1</v></c>)").arg(QDate(1899, 12, 30).daysTo(QDate(2026, 4, 1)))})
        EXPECT_TRUE(sheet.contains(cell.toUtf8())) << cell.toStdString() << "\n" << sheet.constData();
    EXPECT_TRUE(sheet.contains(R"(<c r="G3" t="inlineStr"><is><t xml:space="preserve">+243990000000</t>)"))
        << sheet.constData();
}

TEST(OperationsCollectionsExport, ReportReadBack)
{
    models::InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kivu Shop");
    QList<FieldOperation> ops = collWorld();
    // Set on every line for both kinds of reader, so the columns missing from the agent's report
    // below are due to the flag and not to missing data.
    for (FieldOperation& op : ops)
        for (models::OperationLine& l : op.lines)
            l.pa = 4;
    const test::OperationsPdfReadBack summary(
        operations::salesReportDocument(std::nullopt, true, operations::FormeRapportVente::synthese, ops,
                                        "Toutes les succursales", "Du 01/03/2026 au 20/03/2026", settings)
            .build());
    EXPECT_TRUE(summary.has("ENCAISSEMENTS - Kivu Shop"));
    EXPECT_TRUE(summary.has("Enregistré par"));
    EXPECT_TRUE(summary.has("F-i1"));
    EXPECT_TRUE(summary.has("Totaux de la periode"));
    // Collected 140 USD, 140 left on the invoices.
    EXPECT_TRUE(summary.has("USD Encaissé 140 Reste à percevoir 140"));

    const test::OperationsPdfReadBack detailAdmin(
        operations::salesReportDocument(std::nullopt, true, operations::FormeRapportVente::detaille, ops, "Goma", "x",
                                        settings)
            .build());
    EXPECT_TRUE(detailAdmin.has("VENTES DETAILLEES"));
    EXPECT_TRUE(detailAdmin.has("P. achat"));
    EXPECT_TRUE(detailAdmin.has("Marge tot."));
    // Same operations and same form as the report before, with only the administrator flag turned
    // off: the articles stay, the purchase price and margin go.
    const test::OperationsPdfReadBack detail(
        operations::salesReportDocument(std::nullopt, false, operations::FormeRapportVente::detaille, ops, "Goma", "x",
                                        settings)
            .build());
    EXPECT_TRUE(detail.has("Savon"));
    EXPECT_FALSE(detail.has("P. achat"));
    EXPECT_FALSE(detail.has("Marge"));

    // An empty period must still give a readable document, with a sentence in place of the rows.
    const test::OperationsPdfReadBack none(operations::salesReportDocument(
        std::nullopt, true, operations::FormeRapportVente::synthese, {}, "Goma", "x", settings)
                                                 .build());
    EXPECT_TRUE(none.has("Aucune operation sur cette periode."));
}

// Two currencies, a discount, VAT on one line and none on the other.
QList<FieldOperation> collReportWorld()
{
    models::OperationLine savon = collLine("p1", "Savon", 50, 2);
    savon.tvaPercent = 16;
    savon.pa = 30;
    FieldOperation invoice = collOp("a", OperationKind::invoice, "Goma", 104.4, 40, {savon});
    // The figures follow from the line: 2 × 50 = 100, less 10 gives 90, 16 % of that is 14.4, and
    // the total is 104.4. With 40 paid, the report must show 64,40 left.
    invoice.totalsDetail.insert("USD", models::TotauxDevise{100, 10, 90, 14.4, 104.4});
    invoice.cashEnteredByName = QStringLiteral("Caissière Ada");
    models::OperationLine riz = collLine("p2", "Riz", 5000, 1, "CDF");
    riz.pa = 3000;
    FieldOperation sale = collOp("b", OperationKind::sale, "Goma", 5000, 5000, {riz});
    // collOp does not take the currency from the lines. It has to be set here so that the 5 000
    // paid counts as CDF, like the line.
    sale.devise = QStringLiteral("CDF");
    return {invoice, sale};
}

// Returns the whole text of the report as one string, so an expected passage can run across
// several cells and check their order.
QString collReport(bool admin, operations::FormeRapportVente forme, const QList<FieldOperation>& ops)
{
    models::InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kivu Shop");
    return test::OperationsPdfReadBack(
               operations::salesReportDocument(std::nullopt, admin, forme, ops, "Goma", "x", settings).build())
        .flat();
}

TEST(OperationsCollectionsExport, ReportTotalsOfThePeriodPerForm)
{
    using Forme = operations::FormeRapportVente;
    // This demo has a Savon line, yet the detailed report must treat the period as having no
    // article sold.
    FieldOperation demo = collWorld().first();
    // Passages that must be absent matter as much as those present. The search is case-sensitive,
    // so "Marge" can be banned from the agent's report while its closing note still says "la
    // marge". Without VAT, "TVA 0" is banned instead of "TVA", because the column heading keeps
    // that word.
    const struct {
        const char* what;
        bool admin;
        Forme forme;
        QList<FieldOperation> ops;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"collections", true, Forme::synthese, collReportWorld(),
         {"Date Type Facture Client WhatsApp Paiement Encaissé Reste Enregistré par Validé par",
          "Caissière Ada", "40 USD 64,40 USD", "5 000 CDF -",
          // Currencies in text order, an empty cell where a currency has nothing.
          "Totaux de la periode CDF USD Encaissé 5 000 40 Reste à percevoir 64,40 Remises accordées 10 dont TVA 14,40",
          "2 operation(s)"},
         {"Totaux par devise", "Chiffre d'affaires"}},
        {"detailed, administrator", true, Forme::detaille, collReportWorld(),
         {"P. achat P. vente Marge unit. Marge tot. Remise TVA Total TTC Dev. Enregistré par Validé par",
          // Before tax 90 over 2 units, less the purchase price: 15 a unit, 30 in all.
          "Savon 2 30 50 15 30 10 14,40 104,40 USD",
          // No VAT rate: "-" under VAT.
          "Riz 1 3 000 5 000 2 000 2 000 - 5 000 CDF",
          "Totaux de la periode CDF USD Hors taxes 5 000 90 Remises accordées 10 TVA 14,40 Marge brute 2 000 30",
          "2 ligne(s) de vente"},
         {"ne figurent que", "Totaux par devise"}},
        {"detailed, agent", false, Forme::detaille, collReportWorld(),
         {"Remise TVA Total TTC Dev. Enregistré par Validé par", "Savon 2 50 10 14,40 104,40 USD",
          "Hors taxes 5 000 90 Remises accordées 10 TVA 14,40 2 ligne(s) de vente - le cout de revient et la marge ne "
          "figurent que sur le rapport de l'administrateur."},
         {"P. achat", "Marge", "30 50 15"}},
        {"detailed without VAT", true, Forme::detaille, {collReportWorld().at(1)},
         {"Hors taxes 5 000 Marge brute 2 000"}, {"TVA 0", "Remises accordées"}},
        {"detailed, only demos", true, Forme::detaille, {demo},
         {"Aucun article vendu sur cette periode."}, {"Totaux de la periode", "ligne(s)"}},
        {"collections, only demos", true, Forme::synthese, {demo}, {"Démo", "1 operation(s)"}, {"Frais de démo"}},
    };
    // The report is built once per case and its full text printed when an expected passage is
    // missing, as a changed space or column order is otherwise hard to spot.
    for (const auto& c : cases) {
        const QString text = collReport(c.admin, c.forme, c.ops);
        for (const QString& want : c.present)
            EXPECT_TRUE(text.contains(want)) << c.what << ": " << want.toStdString() << "\n" << text.toStdString();
        for (const QString& not_ : c.absent)
            EXPECT_FALSE(text.contains(not_)) << c.what << ": " << not_.toStdString();
    }
}

} // namespace
