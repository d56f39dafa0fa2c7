// The list model keeps per-operation facts and narrows the search from the
// last pass: whatever the order of snapshots and filter changes, what it
// shows, counts and sums equals a full pass of the rules over the period.

#include "operations/ui/collections/operations_filters.h"
#include "operations/ui/collections/operations_list_model.h"
#include "base/guarded_await.h"
#include "operations/state/operations_controller.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QScrollBar>

using namespace zerya;
using models::FieldOperation;
using models::OperationKind;
using operations::OperationsFiltres;

namespace {

// A fixed time takes the place of the clock, so lateness and period checks give the same answer on
// every run.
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

// Everything but the arguments is derived from n. For n = 3 the id is o3, the phone 243810000003,
// the invoice F-3, the user u1 (odd numbers) and the time 09:00, three hours before kOlmNow.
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
    // The operation takes the currency of its first line, even when later lines use another; USD
    // stands in when there are no lines.
    op.devise = op.lines.isEmpty() ? QStringLiteral("USD") : op.lines.first().devise;
    op.due = due;
    op.paid = paid;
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
    // Two CDF lines, 10 × 1 and 1.1 × 7, make 17.7. With 4 paid, 13.7 is left, and the due date is
    // two days past: the plain late invoice.
    out << olmOp(2, OperationKind::invoice, QStringLiteral("Bukavu"), QStringLiteral("Jean"),
                 {olmLine(QStringLiteral("p2"), QStringLiteral("Huile"), 10, 1, cdf),
                  olmLine(QStringLiteral("p1"), QStringLiteral("Savon"), 1.1, 7, cdf)},
                 17.7, 4);
    out.last().dueDate = kOlmNow.addDays(-2);
    // No branch, and a past due date on a demo that is paid in full, so a passed date alone must
    // not be mistaken for a debt.
    out << olmOp(3, OperationKind::demo, QString(), QStringLiteral("Démo Kivu"),
                 {olmLine(QStringLiteral("p3"), QStringLiteral("Panneau"), 0.1, 3, usd)}, 0.3, 0.3);
    out.last().dueDate = kOlmNow.addDays(-1);
    // The branch is written in lower case with spaces around it, to be compared with the "Goma" of
    // the other operations. Its lines are in two currencies: 2.1 USD and 0.2 CDF.
    out << olmOp(4, OperationKind::invoice, QStringLiteral(" goma "), QStringLiteral("Kabila"),
                 {olmLine(QStringLiteral("p1"), QStringLiteral("Savon"), 0.7, 3, usd),
                  olmLine(QStringLiteral("p4"), QStringLiteral("Seau"), 0.2, 1, cdf)},
                 2.3, 0);
    // Unpaid, but due in three days, so it separates unpaid from late.
    out.last().dueDate = kOlmNow.addDays(3);
    models::OperationPayment first;
    first.amount = 0.1;
    first.devise = usd;
    models::OperationPayment second;
    second.amount = 0.2;
    second.devise = cdf;
    // The CDF payment comes before the USD one although the operation itself is in USD, which
    // matters for totals whose currency order is compared.
    out.last().payments = {second, first};
    // Here "savon" occurs only in the client's name, while the product is Huile; a search on
    // product names alone would miss it.
    out << olmOp(5, OperationKind::invoice, QStringLiteral("Bukavu"), QStringLiteral("Savonnerie"),
                 {olmLine(QStringLiteral("p2"), QStringLiteral("Huile"), 3.3, 3, usd)}, 9.9, 9.9);
    out.last().settledAt = kOlmNow.addDays(-1);
    out.last().crmSynced = true;
    // The line has no product id and its name differs from "Savon" in case and by a trailing
    // space, so it can be matched by name only.
    out << olmOp(6, OperationKind::sale, QStringLiteral("Goma"), QStringLiteral("Zoé"),
                 {olmLine(QString(), QStringLiteral("savon "), 0.3, 10, cdf)}, 3, 3);
    out.last().cashEnteredAt = kOlmNow;
    return out;
}

// Two pending amounts: a 1.5 CDF payment on o2, and a 4 USD sale that is not yet an operation. The
// sale starts as a copy of the payment, so it keeps the same time and status.
QList<models::ArgentEnFile> olmQueue()
{
    models::ArgentEnFile payment;
    payment.kind = QStringLiteral("register_payment");
    payment.amount = 1.5;
    payment.devise = QStringLiteral("CDF");
    payment.at = kOlmNow;
    payment.status = QStringLiteral("pending");
    payment.payload = {{QStringLiteral("operationId"), QStringLiteral("o2")}};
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
    OlmExpected out;
    QList<FieldOperation> shown;
    for (const FieldOperation& op : ops) {
        // An operation outside the base is neither counted nor shown.
        if (!operations::dansLaBase(op, f))
            continue;
        // Counted before the final filter is applied, so the counts also cover operations that the
        // chosen kind then hides.
        operations::compter(out.comptes, op, f, kOlmNow);
        if (operations::garde(op, f, kOlmNow)) {
            shown << op;
            out.ids << op.id;
        }
    }
    // Runs after the loop because the queue is filtered against the operations shown. The queue,
    // period, user and time are fixed here, so a model passed to olmExpectSame must have been
    // given these same values.
    const QList<models::ArgentEnFile> retenues = operations::fileRetenue(
        olmQueue(), kOlmFrom, kOlmTo, f, shown, QStringLiteral("u1"), QStringLiteral("U1"), kOlmNow);
    out.totaux = operations::totaux(shown, f, retenues);
    return out;
}

// Compares ids in order, then the counts, then the totals. The step's name is added to any
// failure, since many steps run through this one function.
void olmExpectSame(const operations::OperationsListModel& model, const QList<FieldOperation>& ops,
                   const OperationsFiltres& f, const QString& step)
{
    SCOPED_TRACE(step.toStdString());
    const OlmExpected want = olmRecount(ops, f);
    QStringList ids;
    for (int row = 0; row < model.shownCount(); ++row)
        ids << model.shownAt(row).id;
    EXPECT_EQ(ids, want.ids);
    const operations::ComptesFiltres& c = model.comptes();
    EXPECT_EQ(std::make_tuple(c.base, c.promo, c.produit, c.impaye, c.expire, c.crm),
              std::make_tuple(want.comptes.base, want.comptes.promo, want.comptes.produit, want.comptes.impaye,
                              want.comptes.expire, want.comptes.crm));
    // Doubles are compared exactly, so the order of adding matters: (0.1 + 0.2) + 0.3 gives
    // 0.6000000000000001, while 0.1 + (0.2 + 0.3) gives 0.6. The model must add in the same order
    // as the full pass.
    const operations::TotauxOperations& t = model.totaux();
    // Same currencies in the same order, same sums to the last bit.
    EXPECT_TRUE(t.ventes == want.totaux.ventes) << t.ventes.keys().join(',').toStdString();
    EXPECT_TRUE(t.encaisse == want.totaux.encaisse) << t.encaisse.keys().join(',').toStdString();
    EXPECT_TRUE(t.reste == want.totaux.reste) << t.reste.keys().join(',').toStdString();
    EXPECT_EQ(t.unitesVendues, want.totaux.unitesVendues);
    EXPECT_EQ(t.operations, want.totaux.operations);
}

// A change edits the filters left by the step before it, so whatever a step does not touch stays
// in force.
struct OlmStep {
    const char* name;
    std::function<void(OperationsFiltres&)> change;
};

} // namespace

TEST(OperationsListModelKept, EveryStepEqualsAFullRecount)
{
    // One model goes through the whole test, because what it keeps from one call to the next is
    // what could go wrong; a new model per step would hide that.
    QList<FieldOperation> ops = olmOperations();
    operations::OperationsListModel model;
    model.setNow(kOlmNow);
    model.setUser(QStringLiteral("u1"), QStringLiteral("U1"));
    model.setPeriode(kOlmFrom, kOlmTo);
    model.setFile(olmQueue());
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
             // The product has a name but no id, and in another case than the lines. The kind is
             // set as well, since the product is filtered on through "produit".
             f.produit = operations::ProduitFiltre{QString(), QStringLiteral("SAVON")};
             f.kind = QStringLiteral("produit");
         }},
        {"product by id", [](OperationsFiltres& f) { f.produit = operations::ProduitFiltre{QStringLiteral("p2"), {}}; }},
        {"branch", [](OperationsFiltres& f) { f.succursale = QStringLiteral("Goma"); }},
        {"branch and search",
         [](OperationsFiltres& f) {
             // Lifts the product filter that the earlier steps left on, so the branch and the
             // search act alone.
             f.kind = QStringLiteral("tout");
             f.recherche = QStringLiteral("sav");
         }},
        {"branch and longer search", [](OperationsFiltres& f) { f.recherche = QStringLiteral("savon"); }},
        {"other branch", [](OperationsFiltres& f) { f.succursale = QStringLiteral("Bukavu"); }},
        {"walled user",
         [](OperationsFiltres& f) {
             // The branch filter goes and the user's own scope takes over: u1, the user given to
             // the model, is an agent of Goma only. The search "savon" is still on.
             f.succursale.clear();
             f.seesAll = false;
             models::City goma;
             goma.name = QStringLiteral("Goma");
             goma.agents = {models::CityAgent{QStringLiteral("u1"), QStringLiteral("U1"), {}, {}}};
             f.scope = data::CityScope::from({goma}, QStringLiteral("u1"));
         }},
        {"walled, all kinds", [](OperationsFiltres& f) { f.kind = QStringLiteral("tout"); }},
    };
    // The order of the steps is part of the test. Going from "sav" to "savon" can reuse the last
    // result, while going back to "sa" must bring back rows that the longer text had dropped.
    for (const OlmStep& step : steps) {
        step.change(f);
        model.setFiltres(f);
        olmExpectSame(model, ops, f, QString::fromUtf8(step.name));
    }

    // Snapshots that add, change and remove rows under an active search.
    f = OperationsFiltres();
    // The filters were just reset, which also dropped the campaign, the product and the scope, so
    // the right to see everything has to be given again.
    f.seesAll = true;
    f.recherche = QStringLiteral("sav");
    model.setFiltres(f);
    // Brings in a third currency, EUR, with 9 of 10 still to pay. It is put on top although its
    // time is the oldest, seven hours back: the list keeps the order it is given.
    ops.prepend(olmOp(7, OperationKind::invoice, QStringLiteral("Goma"), QStringLiteral("Nouveau Savon"),
                      {olmLine(QStringLiteral("p1"), QStringLiteral("Savon"), 5, 2, QStringLiteral("EUR"))}, 10, 1));
    model.setOperations(ops);
    olmExpectSame(model, ops, f, QStringLiteral("added"));
    // Index 2 is o2 because the new operation moved the others down by one. What is left to pay
    // falls from 13.7 to 0.
    ops[2].paid = ops[2].due; // o2 paid in full
    ops[2].contactName = QStringLiteral("Jean Savon");
    model.setOperations(ops);
    olmExpectSame(model, ops, f, QStringLiteral("changed"));
    // Removes o1, so every row after it moves up and anything kept by position has to move with
    // it.
    ops.removeAt(1);
    model.setOperations(ops);
    olmExpectSame(model, ops, f, QStringLiteral("removed"));
    // Extends "sav" after three snapshots, so a result reused from the last search must already
    // include the added, changed and removed rows.
    f.recherche = QStringLiteral("savo");
    model.setFiltres(f);
    olmExpectSame(model, ops, f, QStringLiteral("narrowed after the snapshots"));
    // With no operations left, the recount still runs over the queue, so the totals are compared
    // rather than assumed to be zero.
    model.setOperations({});
    olmExpectSame(model, {}, f, QStringLiteral("empty"));
}

namespace {

// The six operations again and again, each with its own id and time.
QList<FieldOperation> olmLongue(int count)
{
    const QList<FieldOperation> six = olmOperations();
    QList<FieldOperation> out;
    out.reserve(count);
    for (int i = 1; i <= count; ++i) {
        // The index wraps every six: i = 1 and i = 7 both copy the first operation. Clients,
        // phones and invoice numbers therefore repeat, and only the id tells two copies apart.
        FieldOperation op = six.at((i - 1) % six.size());
        op.id = QStringLiteral("o%1").arg(i);
        // One minute apart, newest first. The 2500th is 41 h 40 min before kOlmNow, on 18 March,
        // still inside the period.
        op.createdAt = kOlmNow.addSecs(-60 * i);
        out << op;
    }
    return out;
}

FieldOperation olmNouvelle(int n)
{
    FieldOperation op = olmOp(n, OperationKind::invoice, QStringLiteral("Goma"), QStringLiteral("Savon neuf"),
                              {olmLine(QStringLiteral("p2"), QStringLiteral("Huile"), 2, 2, QStringLiteral("EUR"))},
                              4, 1);
    // The prefix n keeps these ids apart from the o1, o2… of the long list.
    op.id = QStringLiteral("n%1").arg(n);
    return op;
}

// A live read's next value: what changed in the list, and the ids it names (none: not told).
struct OlmSnapshot {
    const char* name;
    // Edits the list in place and returns the ids that were added or changed. An empty set says
    // there were none, while no set at all leaves the model to find out; removed and moved
    // operations are not named.
    std::function<std::optional<QSet<QString>>(QList<FieldOperation>&)> change;
};

} // namespace

// A list longer than what is drawn at once: its facts follow on the thread
// pool, snapshots keep those of unchanged operations; once every fact is
// in, the list equals a full pass, also after the filters change.
TEST(OperationsListModelKept, LongListSnapshotsEqualAFullRecount)
{
    QList<FieldOperation> ops = olmLongue(2500);
    operations::OperationsListModel model;
    model.setNow(kOlmNow);
    model.setUser(QStringLiteral("u1"), QStringLiteral("U1"));
    model.setPeriode(kOlmFrom, kOlmTo);
    model.setFile(olmQueue());
    OperationsFiltres f;
    f.seesAll = true;
    // Of the six repeated operations, only o2 and o5 have both a p2 line and "sav" in their texts,
    // so most rows are filtered out and a fact attached to the wrong row would show.
    f.recherche = QStringLiteral("sav");
    f.campagne.productId = QStringLiteral("p1");
    f.produit = operations::ProduitFiltre{QStringLiteral("p2"), {}};
    f.kind = QStringLiteral("produit");
    model.setFiltres(f);
    model.setOperations(ops);

    // Every operation new again: the kept amounts and texts are moved back together.
    const auto toutChange = [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
        // Changes both an amount and a searched text of every operation, and names them all, so no
        // kept fact can be used again. It runs twice in a row, the second time over facts that
        // were themselves just replaced.
        QSet<QString> ids;
        for (FieldOperation& op : ops) {
            op.paid += 0.5;
            op.contactName += QLatin1Char('+');
            ids.insert(op.id);
        }
        return ids;
    };
    const QList<OlmSnapshot> snapshots{
        {"new on top, named, before the first facts are in",
         [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             ops.prepend(olmNouvelle(1));
             return QSet<QString>{QStringLiteral("n1")};
         }},
        {"the queued payment's invoice moved down",
         [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             // The list now starts n2, n3, n1, o1, o2, so o2, the invoice of the queued payment,
             // goes from index 2 to index 4.
             ops.prepend(olmNouvelle(3));
             ops.prepend(olmNouvelle(2));
             return QSet<QString>{QStringLiteral("n2"), QStringLiteral("n3")};
         }},
        {"paid in full and renamed, named",
         [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             // Three operations were added on top, so index 10 is o8, with 4 paid of 17.7, and
             // index 11 is o9, a demo whose only line was p3 until now.
             ops[10].paid = ops[10].due;
             ops[10].contactName = QStringLiteral("Autre");
             ops[11].lines.first().productId = QStringLiteral("p2");
             return QSet<QString>{ops[10].id, ops[11].id};
         }},
        {"removed near the top and at the end",
         [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             // Nothing is named because nothing left in the list has changed; the model has to
             // notice the two missing operations itself.
             ops.removeAt(5);
             ops.removeLast();
             return QSet<QString>();
         }},
        {"changed and moved far, not told",
         [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             // The operation changes its content and its place at once, and another is settled at
             // index 40, with no hint given for either.
             FieldOperation op = ops.takeAt(1200);
             op.kind = OperationKind::sale;
             op.contactName = QStringLiteral("Savonnier");
             ops.insert(3, op);
             ops[40].settledAt = kOlmNow;
             return std::nullopt;
         }},
        {"a new list",
         [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             // The ids o1, o2… come back with their first contents, without the edits made above:
             // o8 is unpaid again. Facts reused on the strength of the id alone would be out of
             // date.
             ops = olmLongue(1800);
             return std::nullopt;
         }},
        {"every operation changed, named", toutChange},
        {"every operation changed again", toutChange},
        {"one more on top after that", [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             ops.prepend(olmNouvelle(4));
             return QSet<QString>{QStringLiteral("n4")};
         }},
    };
    for (const OlmSnapshot& snapshot : snapshots) {
        // Called on its own line, before setOperations, because it also edits the list that is
        // passed next.
        const std::optional<QSet<QString>> changees = snapshot.change(ops);
        model.setOperations(ops, changees);
        // The comparison is only valid once the facts drawn on the thread pool are in.
        test::await(model.attendreComplet());
        ASSERT_TRUE(model.complet());
        olmExpectSame(model, ops, f, QString::fromUtf8(snapshot.name));
    }
    const QList<OlmStep> steps{
        {"every kind", [](OperationsFiltres& f) { f.kind = QStringLiteral("tout"); }},
        {"campaign", [](OperationsFiltres& f) { f.kind = QStringLiteral("promo"); }},
        {"no search", [](OperationsFiltres& f) { f.recherche.clear(); }},
        {"unpaid", [](OperationsFiltres& f) { f.kind = QStringLiteral("impaye"); }},
    };
    // No wait is needed here: every fact is already in, so a change of filters must give the full
    // result at once.
    for (const OlmStep& step : steps) {
        step.change(f);
        model.setFiltres(f);
        olmExpectSame(model, ops, f, QString::fromUtf8(step.name));
    }
}

// A period read again: the changes told by comparing it with the last
// reading, the facts drawn on the thread pool only.
TEST(OperationsListModelKept, ReadingsToldByTheirDifferencesEqualAFullRecount)
{
    QList<FieldOperation> ops = olmLongue(2500);
    operations::OperationsListModel model;
    // With zero drawn at once, setOperations leaves all the facts to the thread pool, which is why
    // the model is not complete right after it.
    model.setDrawnAtOnce(0);
    model.setNow(kOlmNow);
    model.setUser(QStringLiteral("u1"), QStringLiteral("U1"));
    model.setPeriode(kOlmFrom, kOlmTo);
    model.setFile(olmQueue());
    OperationsFiltres f;
    f.seesAll = true;
    f.recherche = QStringLiteral("sav");
    model.setFiltres(f);
    model.setOperations(ops);
    EXPECT_FALSE(model.complet());
    test::await(model.attendreComplet());

    const QList<OlmSnapshot> readings{
        {"the same operations, read again", [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             for (FieldOperation& op : ops)
                 op.id = QString(op.id.constData(), op.id.size()); // a new text, as a new reading gives
             return QSet<QString>();
         }},
        {"one new on top, one paid, one moved", [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             // With n1 on top, index 20 is o20, an invoice with 4 paid of 17.7, so paying it is a
             // real change. Its id is copied before the move, after which index 20 holds o19. The
             // moved operation is not named, since a new place is not a change.
             ops.prepend(olmNouvelle(1));
             ops[20].paid = ops[20].due;
             const QString paid = ops[20].id;
             ops.move(900, 2);
             return QSet<QString>{QStringLiteral("n1"), paid};
         }},
        {"removed and renamed", [](QList<FieldOperation>& ops) -> std::optional<QSet<QString>> {
             // The removed operation is not expected in the set either; only the renamed one is.
             ops.removeAt(7);
             ops[1500].contactName = QStringLiteral("Savonnier");
             return QSet<QString>{ops[1500].id};
         }},
    };
    for (const OlmSnapshot& reading : readings) {
        // Taken before the change. QList copies share their data until one is written to, so
        // editing ops leaves this earlier reading as it was.
        const QList<FieldOperation> avant = model.operations();
        const std::optional<QSet<QString>> expected = reading.change(ops);
        const QSet<QString> changees = operations::operationsChangees(avant, ops);
        // Every reading in this test returns a set, so there is always a value to dereference.
        // This checks the comparison itself before its result is handed to the model.
        EXPECT_EQ(changees, *expected) << reading.name;
        model.setOperations(ops, changees);
        test::await(model.attendreComplet());
        olmExpectSame(model, ops, f, QString::fromUtf8(reading.name));
    }
}

// An export waits for the facts drawn on the thread pool without holding the
// UI thread: the wait ends from the event loop, after the newest list's facts.
TEST(OperationsListModelKept, WaitingForTheFactsLeavesTheUiThreadAndFollowsTheNewestList)
{
    QList<FieldOperation> ops = olmLongue(2500);
    operations::OperationsListModel model;
    model.setDrawnAtOnce(0);
    model.setNow(kOlmNow);
    model.setUser(QStringLiteral("u1"), QStringLiteral("U1"));
    model.setPeriode(kOlmFrom, kOlmTo);
    model.setFile(olmQueue());
    OperationsFiltres f;
    f.seesAll = true;
    model.setFiltres(f);
    model.setOperations(ops);
    ASSERT_FALSE(model.complet());
    // The wait starts on the first list and is still pending when the second one arrives.
    QCoro::Task<void> waiting = model.attendreComplet();
    // The facts arrive through the event loop: nothing was waited for here.
    EXPECT_FALSE(waiting.isReady());
    EXPECT_FALSE(model.complet());

    ops.prepend(olmNouvelle(1));
    // Given while the first facts are still outstanding, so the wait must not end on the facts of
    // the list it started with.
    model.setOperations(ops, QSet<QString>{QStringLiteral("n1")});
    test::await(std::move(waiting));
    EXPECT_TRUE(model.complet());
    olmExpectSame(model, ops, f, QStringLiteral("the newest list"));
    EXPECT_TRUE(model.attendreComplet().isReady()); // nothing left to draw

    // A model gone before its facts ends the wait instead of leaving it hanging.
    auto gone = std::make_unique<operations::OperationsListModel>();
    gone->setDrawnAtOnce(0);
    gone->setOperations(olmLongue(2500));
    QCoro::Task<void> orphan = gone->attendreComplet();
    // Destroys the model while the task is suspended on it.
    gone.reset();
    EXPECT_THROW(test::await(std::move(orphan)), OwnerGone);
}

// The view is handed a page of rows, and the next ones as it scrolls to the end.
TEST(OperationsListModelKept, ViewScrollsThroughEveryRowAPageAtATime)
{
    const QList<FieldOperation> ops = olmLongue(200);
    operations::OperationsListModel model;
    model.setNow(kOlmNow);
    model.setOperations(ops);
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    EXPECT_LT(model.rowCount(), model.shownCount());
    // Moving the bar to its end makes the view ask the model for more rows. Each page adds at
    // least one, so 200 turns are enough for 200 rows, and the bound keeps the loop from running
    // forever if none arrive.
    for (int page = 0; page < 200 && model.canFetchMore({}); ++page)
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    ASSERT_EQ(model.rowCount(), model.shownCount());
    // Row 199 exists only if all 200 operations are shown. The last one, o200, copies the second
    // of the six, so the text expected is "Jean".
    EXPECT_EQ(view.model()->index(199, 0).data().toString(), ops.last().contactName);
}
