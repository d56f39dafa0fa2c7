// The list model keeps per-operation facts and narrows the search from the
// last pass: whatever the order of snapshots and filter changes, what it
// shows, counts and sums equals a full pass of the rules over the period.

#include "operations/ui/collections/operations_filters.h"
#include "operations/ui/collections/operations_list_model.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::FieldOperation;
using models::OperationKind;
using operations::OperationsFiltres;

namespace {

// The clock lies inside the period given by the next two constants. olmRecount does not compare
// operations with that period, so those built here must fall within it; at one hour back per
// number, they do.
const QDateTime kOlmNow(QDate(2026, 3, 20), QTime(12, 0));
const QDateTime kOlmFrom(QDate(2026, 3, 1), QTime(0, 0));
const QDateTime kOlmTo(QDate(2026, 3, 31), QTime(23, 59, 59));

models::OperationLine olmLine(const QString& id, const QString& name, double pv, qint64 qte, const QString& devise)
{
    models::OperationLine l;
    l.productId = id;
    l.name = name;
    l.pv = pv;
    l.qte = qte;
    l.devise = devise;
    return l;
}

// The number n drives the fields that must differ: odd ones belong to u1 and even ones to u2, and
// the phone ends in n padded to four digits, so a search for "0003" finds o3. The operation takes
// the currency of its first line, or USD without lines.
FieldOperation olmOp(int n, OperationKind kind, const QString& city, const QString& client,
                     QList<models::OperationLine> lines, double due, double paid)
{
    FieldOperation op;
    op.id = QStringLiteral("o%1").arg(n);
    op.kind = kind;
    op.city = city;
    op.contactName = client;
    op.phone = QStringLiteral("24381000%1").arg(n, 4, 10, QChar('0'));
    op.invoiceNumber = QStringLiteral("F-%1").arg(n);
    op.userUid = n % 2 ? QStringLiteral("u1") : QStringLiteral("u2");
    op.userName = op.userUid.toUpper();
    op.lines = std::move(lines);
    op.devise = op.lines.isEmpty() ? QStringLiteral("USD") : op.lines.first().devise;
    op.due = due;
    op.paid = paid;
    // A higher number means an older operation, which puts olmOperations() in order from newest to
    // oldest.
    op.createdAt = kOlmNow.addSecs(-3600 * n);
    return op;
}

// Two currencies, three branches (one blank), every kind, late and settled
// invoices, payments in two currencies, accents the search folds.
QList<FieldOperation> olmOperations()
{
    const QString usd = QStringLiteral("USD");
    const QString cdf = QStringLiteral("CDF");
    QList<FieldOperation> out;
    out << olmOp(1, OperationKind::sale, QStringLiteral("Goma"), QStringLiteral("Élodie Savon"),
                 {olmLine(QStringLiteral("p1"), QStringLiteral("Savon"), 2.5, 3, usd)}, 7.5, 7.5);
    out << olmOp(2, OperationKind::invoice, QStringLiteral("Bukavu"), QStringLiteral("Jean"),
                 {olmLine(QStringLiteral("p2"), QStringLiteral("Huile"), 10, 1, cdf),
                  olmLine(QStringLiteral("p1"), QStringLiteral("Savon"), 1.1, 7, cdf)},
                 17.7, 4);
    // Each out.last() edits the operation just appended, so these lines must stay directly under
    // their own olmOp call.
    out.last().dueDate = kOlmNow.addDays(-2);
    out << olmOp(3, OperationKind::demo, QString(), QStringLiteral("Démo Kivu"),
                 {olmLine(QStringLiteral("p3"), QStringLiteral("Panneau"), 0.1, 3, usd)}, 0.3, 0.3);
    // Amounts such as 0.1 × 3 have no exact binary value. Adding them in another order could
    // change the last bit, which the exact comparisons in olmExpectSame would catch.
    out.last().dueDate = kOlmNow.addDays(-1);
    out << olmOp(4, OperationKind::invoice, QStringLiteral(" goma "), QStringLiteral("Kabila"),
                 {olmLine(QStringLiteral("p1"), QStringLiteral("Savon"), 0.7, 3, usd),
                  olmLine(QStringLiteral("p4"), QStringLiteral("Seau"), 0.2, 1, cdf)},
                 2.3, 0);
    out.last().dueDate = kOlmNow.addDays(3);
    models::OperationPayment first;
    first.amount = 0.1;
    first.devise = usd;
    models::OperationPayment second;
    second.amount = 0.2;
    second.devise = cdf;
    // The CDF payment comes first although the first line is in USD, so the order in which
    // currencies are met differs between the sales and the money collected.
    out.last().payments = {second, first};
    out << olmOp(5, OperationKind::invoice, QStringLiteral("Bukavu"), QStringLiteral("Savonnerie"),
                 {olmLine(QStringLiteral("p2"), QStringLiteral("Huile"), 3.3, 3, usd)}, 9.9, 9.9);
    out.last().settledAt = kOlmNow.addDays(-1);
    out.last().crmSynced = true;
    out << olmOp(6, OperationKind::sale, QStringLiteral("Goma"), QStringLiteral("Zoé"),
                 {olmLine(QString(), QStringLiteral("savon "), 0.3, 10, cdf)}, 3, 3);
    out.last().cashEnteredAt = kOlmNow;
    return out;
}

// Two queued rows that react to the filters in different ways: the payment follows o2 and counts
// only while o2 is shown, while the sale is judged on its own payload.
QList<models::ArgentEnFile> olmQueue()
{
    models::ArgentEnFile payment;
    payment.kind = QStringLiteral("register_payment");
    payment.amount = 1.5;
    payment.devise = QStringLiteral("CDF");
    payment.at = kOlmNow;
    payment.status = QStringLiteral("pending");
    payment.payload = {{QStringLiteral("operationId"), QStringLiteral("o2")}};
    // Copied from the payment to keep its time and status; kind, amount, currency and payload are
    // then replaced.
    models::ArgentEnFile sale = payment;
    sale.kind = QStringLiteral("register_operation");
    sale.amount = 4;
    sale.devise = QStringLiteral("USD");
    sale.payload = {{QStringLiteral("kind"), QStringLiteral("sale")},
                    {QStringLiteral("contactName"), QStringLiteral("Savon en file")}};
    return {payment, sale};
}

struct OlmExpected {
    QStringList ids;
    operations::ComptesFiltres comptes;
    operations::TotauxOperations totaux;
};

// One pass of the rules over every operation, as the list did before it kept anything.
OlmExpected olmRecount(const QList<FieldOperation>& ops, const OperationsFiltres& f)
{
    // Uses the same rule functions as the list but keeps nothing between calls. It therefore
    // checks what the model remembers, not whether the rules themselves are right.
    OlmExpected out;
    QList<FieldOperation> shown;
    for (const FieldOperation& op : ops) {
        if (!operations::dansLaBase(op, f))
            continue;
        // Counted before garde is asked, so the counters cover every operation of the base,
        // including those the chosen filter hides.
        operations::compter(out.comptes, op, f, kOlmNow);
        if (operations::garde(op, f, kOlmNow)) {
            shown << op;
            out.ids << op.id;
        }
    }
    // Needs the finished list of shown operations, because a queued payment is kept only if its
    // operation is among them. The user must be the one given to the model with setUser.
    const QList<models::ArgentEnFile> retenues = operations::fileRetenue(
        olmQueue(), kOlmFrom, kOlmTo, f, shown, QStringLiteral("u1"), QStringLiteral("U1"), kOlmNow);
    out.totaux = operations::totaux(shown, f, retenues);
    return out;
}

// Compares the rows and their order, the counters and the totals with a new recount. ops and f
// must be what the model was last given, otherwise the comparison means nothing.
void olmExpectSame(const operations::OperationsListModel& model, const QList<FieldOperation>& ops,
                   const OperationsFiltres& f, const QString& step)
{
    // Names the step in every failure below, since the same checks run after each one.
    SCOPED_TRACE(step.toStdString());
    const OlmExpected want = olmRecount(ops, f);
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.shownAt(row).id;
    EXPECT_EQ(ids, want.ids);
    const operations::ComptesFiltres& c = model.comptes();
    EXPECT_EQ(std::make_tuple(c.base, c.promo, c.produit, c.impaye, c.expire, c.crm),
              std::make_tuple(want.comptes.base, want.comptes.promo, want.comptes.produit, want.comptes.impaye,
                              want.comptes.expire, want.comptes.crm));
    const operations::TotauxOperations& t = model.totaux();
    // Same currencies in the same order, same sums to the last bit.
    EXPECT_TRUE(t.ventes == want.totaux.ventes) << t.ventes.keys().join(',').toStdString();
    EXPECT_TRUE(t.encaisse == want.totaux.encaisse) << t.encaisse.keys().join(',').toStdString();
    EXPECT_TRUE(t.reste == want.totaux.reste) << t.reste.keys().join(',').toStdString();
    EXPECT_EQ(t.unitesVendues, want.totaux.unitesVendues);
    EXPECT_EQ(t.operations, want.totaux.operations);
}

// One change to the filters, applied on top of those left by the steps before it.
struct OlmStep {
    const char* name;
    std::function<void(OperationsFiltres&)> change;
};

} // namespace

TEST(OperationsListModelKept, EveryStepEqualsAFullRecount)
{
    QList<FieldOperation> ops = olmOperations();
    operations::OperationsListModel model;
    model.setNow(kOlmNow);
    model.setUser(QStringLiteral("u1"), QStringLiteral("U1"));
    model.setPeriode(kOlmFrom, kOlmTo);
    model.setFile(olmQueue());
    // The operations go in before any filter is chosen, so the setFiltres call below has to rework
    // a list that is already loaded.
    model.setOperations(ops);
    OperationsFiltres f;
    f.seesAll = true;
    f.campagne.productId = QStringLiteral("p1");
    f.campagne.productName = QStringLiteral("Savon");
    model.setFiltres(f);
    olmExpectSame(model, ops, f, QStringLiteral("first snapshot"));

    // Applied in turn on the same model: the search grows, shrinks, jumps.
    const QList<OlmStep> steps{
        {"s", [](OperationsFiltres& f) { f.recherche = QStringLiteral("s"); }},
        {"sa", [](OperationsFiltres& f) { f.recherche = QStringLiteral("sa"); }},
        {"sav", [](OperationsFiltres& f) { f.recherche = QStringLiteral("sav"); }},
        {"savon", [](OperationsFiltres& f) { f.recherche = QStringLiteral("savon"); }},
        {"back to sa", [](OperationsFiltres& f) { f.recherche = QStringLiteral("sa"); }},
        {"accents folded", [](OperationsFiltres& f) { f.recherche = QStringLiteral(" elodie "); }},
        {"two texts apart", [](OperationsFiltres& f) { f.recherche = QStringLiteral("savon\ngoma"); }},
        {"phone", [](OperationsFiltres& f) { f.recherche = QStringLiteral("0003"); }},
        {"cleared", [](OperationsFiltres& f) { f.recherche.clear(); }},
        {"unpaid", [](OperationsFiltres& f) { f.kind = QStringLiteral("impaye"); }},
        {"late", [](OperationsFiltres& f) { f.kind = QStringLiteral("expire"); }},
        {"to send", [](OperationsFiltres& f) { f.kind = QStringLiteral("crm"); }},
        {"demos", [](OperationsFiltres& f) { f.kind = QStringLiteral("demo"); }},
        {"sales", [](OperationsFiltres& f) { f.kind = QStringLiteral("sale"); }},
        {"campaign", [](OperationsFiltres& f) { f.kind = QStringLiteral("promo"); }},
        {"product by name",
         [](OperationsFiltres& f) {
             // The name alone identifies the product here, which should also reach o6, whose line
             // is "savon " without an id.
             f.produit = operations::ProduitFiltre{QString(), QStringLiteral("SAVON")};
             f.kind = QStringLiteral("produit");
         }},
        {"product by id", [](OperationsFiltres& f) { f.produit = operations::ProduitFiltre{QStringLiteral("p2"), {}}; }},
        {"branch", [](OperationsFiltres& f) { f.succursale = QStringLiteral("Goma"); }},
        {"branch and search",
         [](OperationsFiltres& f) {
             // The branch from the step before stays chosen while the product filter is lifted and
             // a search begins, so several conditions change or combine at once.
             f.kind = QStringLiteral("tout");
             f.recherche = QStringLiteral("sav");
         }},
        {"branch and longer search", [](OperationsFiltres& f) { f.recherche = QStringLiteral("savon"); }},
        {"other branch", [](OperationsFiltres& f) { f.succursale = QStringLiteral("Bukavu"); }},
        {"walled user",
         [](OperationsFiltres& f) {
             f.succursale.clear();
             // It was true from the start, so it is turned off here before the scope is given. The
             // search "savon" is still active during this step.
             f.seesAll = false;
             models::City goma;
             goma.name = QStringLiteral("Goma");
             goma.agents = {models::CityAgent{QStringLiteral("u1"), QStringLiteral("U1"), {}, {}}};
             f.scope = data::CityScope::from({goma}, QStringLiteral("u1"));
         }},
        {"walled, all kinds", [](OperationsFiltres& f) { f.kind = QStringLiteral("tout"); }},
    };
    // Both f and the model carry over from step to step, so the order of the list matters: "back
    // to sa" must bring back rows that "savon" had removed. The last step sets a kind that is
    // already chosen, which must change nothing.
    for (const OlmStep& step : steps) {
        step.change(f);
        model.setFiltres(f);
        olmExpectSame(model, ops, f, QString::fromUtf8(step.name));
    }

    // Snapshots that add, change and remove rows under an active search.
    f = OperationsFiltres();
    // Starts again from default filters, which drops the scope, branch and product left by the
    // steps, then searches "sav" before the operations change.
    f.seesAll = true;
    f.recherche = QStringLiteral("sav");
    model.setFiltres(f);
    // Placed first although its time is older than the others, so the model has to follow the
    // order it is given. It also brings in EUR, a currency not seen until now.
    ops.prepend(olmOp(7, OperationKind::invoice, QStringLiteral("Goma"), QStringLiteral("Nouveau Savon"),
                      {olmLine(QStringLiteral("p1"), QStringLiteral("Savon"), 5, 2, QStringLiteral("EUR"))}, 10, 1));
    model.setOperations(ops);
    olmExpectSame(model, ops, f, QStringLiteral("added"));
    // After the prepend, index 2 is o2. Its id stays the same while its amounts and name change,
    // so anything remembered under that id must be renewed.
    ops[2].paid = ops[2].due; // o2 paid in full
    ops[2].contactName = QStringLiteral("Jean Savon");
    model.setOperations(ops);
    olmExpectSame(model, ops, f, QStringLiteral("changed"));
    // Index 1 is now o1, which the search was showing.
    ops.removeAt(1);
    model.setOperations(ops);
    olmExpectSame(model, ops, f, QStringLiteral("removed"));
    // A longer search can start from the rows already found, but those must be the rows left after
    // the addition, the change and the removal.
    f.recherche = QStringLiteral("savo");
    model.setFiltres(f);
    olmExpectSame(model, ops, f, QStringLiteral("narrowed after the snapshots"));
    // The queue is still loaded, so the totals need not be empty. The queued payment must drop
    // out, because o2 is no longer listed.
    model.setOperations({});
    olmExpectSame(model, {}, f, QStringLiteral("empty"));
}
