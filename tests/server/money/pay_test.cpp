/*
 * Checks the pay statements and the sales performance the server works out for commercial agents.
 * The fixture seeds March 2026 for two agents, one under the house scheme and one under a
 * derogation, and most expected sums can be traced by hand from those documents. Statements also
 * write: they keep the scheme of months that are over or paid, and move a scheme held in a user
 * document, so the order of calls and edits matters inside a test. Later tests replace hand-made
 * figures with a random workspace and compare the whole team's answer with each agent's own, with
 * its pages and with a separate count of the stored operations.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "pay/models/decompte_commercial.h"

#include <QRandomGenerator>

namespace zerya::test {
namespace {

// March 2026: Sunday the 1st; Monday the 9th is a holiday, so Monday to
// Friday leaves 21 working days and the Saturdays are four.
QDateTime payAt(int day, int hour = 10)
{
    // Local time, not UTC: a day of the calendar is what the expectations count, and a fixed
    // offset could move an early or late hour to the next day.
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0));
}

// The name repeats the identifier, while the scheme calls p1 "Tablette" and p2 "Routeur", so a
// commission on these lines can come only from a match on productId.
QVariantMap payLine(const char* productId, qint64 qte)
{
    return {{"productId", productId}, {"name", productId}, {"qte", qte}, {"pv", 10}, {"devise", "USD"}};
}

// Without a positive amount the list of payments is empty. A payment made here has the moment of
// the operation itself, so both fall in the same period.
QVariantMap payOperation(const QString& uid, const char* kind, const QVariantList& lines, const QDateTime& at,
                         double paid = 0, const char* devise = "USD")
{
    QVariantList payments;
    if (paid > 0)
        payments << QVariantMap{{"amount", paid}, {"devise", devise}, {"at", at}};
    return {{"kind", kind}, {"userUid", uid}, {"lines", lines}, {"payments", payments}, {"createdAt", at}};
}

// The agent is written under createdBy or under assignedTo, not both, which lets a test check that
// either field makes the conversation his visit.
QVariantMap payConversation(const QString& uid, const QDateTime& at, bool created = true)
{
    return {{"phone", "243"}, {created ? "createdBy" : "assignedTo", uid}, {"createdAt", at}};
}

// Leaves out the period the payment is for; a test that needs one adds paieDu and paieAu
// afterwards.
QVariantMap payExpense(const QString& uid, const char* nature, double amount, const char* devise,
                       const QDateTime& at, bool annule = false)
{
    return {{"kind", "depense"}, {"city", "Kolwezi"},   {"paieUid", uid},    {"paieNature", nature},
            {"amountOut", amount}, {"deviseOut", devise}, {"at", at},         {"annule", annule}};
}

// An agent absent from the answer gives an empty map, whose values read as 0, false or empty text.
// Tests that compare the list itself check its size first.
QVariantMap payStatementOf(const QVariantMap& result, const QString& uid)
{
    for (const QVariant& a : result.value("agents").toList()) {
        if (a.toMap().value("uid").toString() == uid)
            return a.toMap();
    }
    return {};
}

class PayTest : public ServerTest {
protected:
    // Amani has no scheme of his own and follows the house's; Bora's derogation is stored in his
    // user document in the form that the first statement moves elsewhere.
    TestUser amani;
    TestUser bora;

    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        amani = cloud.createUser("commercial");
        bora = cloud.createUser("commercial");
        const QString a = amani.uid;
        const QString b = bora.uid;
        // Merged, not seeded: createUser has already written these documents and the fields it set
        // must stay. A seed replaces the whole document.
        onServer([&](server::ServerTransaction& tx) {
            tx.merge("tenants/t1/users/" + a, {{"displayName", "Amani"}});
            // Bora's derogation: transport without condition on Saturdays, a fixed salary without condition.
            tx.merge("tenants/t1/users/" + b,
                     {{"displayName", "Bora"},
                      {"commercial",
                       QVariantMap{{"transportJour", 3000},
                                   {"transportDevise", "CDF"},
                                   {"salaireFixe", 100},
                                   {"joursPropres", true},
                                   {"joursOuvres", QVariantList{5.0}}}}});
            return 0;
        });
        // Under this scheme a day's transport needs half of 4 visits, so 2, and the fixed salary
        // needs all 3 sales of the month. The three sales of March meet the second target exactly.
        // Sale o3 holds only p3, which has no commission: it counts as a sale and pays nothing per
        // unit.
        seed({
            {"tenants/t1/automations/commercial",
             {{"salaireFixe", 200},
              {"salaireDevise", "USD"},
              {"fixeCondition", "integrale"},
              {"transportJour", 5000},
              {"transportDevise", "CDF"},
              {"transportBase", "visites"},
              {"transportCondition", "moitie"},
              {"produits", QVariantList{QVariantMap{{"productId", "p1"}, {"nom", "Tablette"}, {"commission", 10}},
                                        QVariantMap{{"productId", "p2"}, {"nom", "Routeur"}, {"commission", 2.5}}}},
              {"commissionDevise", "USD"},
              {"objectifs", QVariantMap{{"visitesJour", 4}, {"ventesMois", 3}, {"ventesTrimestre", 2}}}}},
            {"tenants/t1/automations/presence",
             {{"feries", QVariantList{QVariantMap{{"date", "2026-03-09"}, {"nom", "Fête"}}}}}},
            // Visits: 4 on the 2nd (all of it), 1 on the 3rd (nothing), 2 assigned on the 4th (half: all).
            {conversationPath("v1"), payConversation(a, payAt(2))},
            {conversationPath("v2"), payConversation(a, payAt(2))},
            {conversationPath("v3"), payConversation(a, payAt(2))},
            {conversationPath("v4"), payConversation(a, payAt(2))},
            {conversationPath("v5"), payConversation(a, payAt(3))},
            {conversationPath("v6"), payConversation(a, payAt(4), false)},
            {conversationPath("v7"), payConversation(a, payAt(4), false)},
            // Three sales (p1 ×3, p2 ×1, an unlisted p3), a demo, and a sale of April.
            {"tenants/t1/operations/o1",
             payOperation(a, "sale", {payLine("p1", 2), payLine("p2", 1)}, payAt(5), 100, "USD")},
            {"tenants/t1/operations/o2", payOperation(a, "sale", {payLine("p1", 1)}, payAt(12), 50000, "CDF")},
            {"tenants/t1/operations/o3", payOperation(a, "sale", {payLine("p3", 5)}, payAt(20), 20, "USD")},
            {"tenants/t1/operations/o4", payOperation(a, "demo", {payLine("p1", 1)}, payAt(20))},
            {"tenants/t1/operations/o5",
             payOperation(a, "sale", {payLine("p1", 4)}, QDateTime(QDate(2026, 4, 2), QTime(10, 0)))},
            // Paid: 150 USD of the fixed salary; a cancelled payment and one of April do not count.
            {"tenants/t1/cashEntries/e1", payExpense(a, "fixe", 150, "USD", payAt(31, 12))},
            {"tenants/t1/cashEntries/e2", payExpense(a, "fixe", 50, "USD", payAt(30), true)},
            {"tenants/t1/cashEntries/e3",
             payExpense(a, "transport", 9000, "CDF", QDateTime(QDate(2026, 4, 1), QTime(9, 0)))},
        });
    }

    // Signs in one of the fixture's agents, whose uid is in the seeded documents; signInAs is
    // given a role instead. The device's user is set before the application is installed.
    void signIn(const TestUser& user)
    {
        cloud.device.signIn(user);
        installApp();
    }

    // The months kept so far forgotten: the next statement reads the scheme as it stands.
    void forgetKeptMonths()
    {
        onServer([](server::ServerTransaction& tx) {
            for (const auto& doc : tx.list("tenants/t1/commercialPeriodes"))
                tx.remove("tenants/t1/commercialPeriodes/" + doc.id);
            return 0;
        });
    }

    // Both bounds are days of the period. Without uid the request is for the whole team, which
    // needs more rights than a request for oneself.
    static QVariantMap march(const QString& uid = {})
    {
        QVariantMap args{{"du", "2026-03-01"}, {"au", "2026-03-31"}};
        if (!uid.isEmpty())
            args.insert("uid", uid);
        return args;
    }
};

// Follows Amani's March from the counts to what is left to pay, each figure being built on those
// before it.
TEST_F(PayTest, StatementAppliesTheHouseSchemeAndItsConditions)
{
    signInAs("tenant_admin");
    const QVariantMap result = call("commercialDecompte", march());
    // Nothing was cut short in reading; the capped tests further down get true from the same
    // field.
    EXPECT_FALSE(result.value("partiel").toBool());
    // The administrator who asks is not in the list, since he is no commercial agent.
    ASSERT_EQ(result.value("agents").toList().size(), 2);
    const QVariantMap s = payStatementOf(result, amani.uid);
    EXPECT_EQ(s.value("nom").toString(), "Amani");
    // March has 22 days from Monday to Friday, less the holiday of the 9th.
    EXPECT_EQ(s.value("jours").toLongLong(), 21);
    EXPECT_EQ(s.value("calendrier").toString(), "defaut");
    EXPECT_EQ(s.value("sourceObjectifs").toString(), "commercial");
    const QVariantMap counts = s.value("compteurs").toMap();
    // 4 visits on the 2nd, 1 on the 3rd and 2 on the 4th. The two of the 4th were assigned to him
    // and not created by him.
    EXPECT_EQ(counts.value("visites").toLongLong(), 7);
    EXPECT_EQ(counts.value("demos").toLongLong(), 1);
    EXPECT_EQ(counts.value("ventes").toLongLong(), 3);

    const QVariantMap transport = s.value("transport").toMap();
    // The 2nd and the 4th reach 2 visits and pay 5000 each; the 3rd, with one, pays nothing. The
    // ceiling is what all the days would pay: 21 × 5000 = 105 000.
    EXPECT_DOUBLE_EQ(transport.value("total").toDouble(), 10000);
    EXPECT_DOUBLE_EQ(transport.value("montantJour").toDouble(), 5000);
    EXPECT_DOUBLE_EQ(transport.value("plafond").toDouble(), 105000);
    EXPECT_EQ(transport.value("condition").toString(), "moitie");
    EXPECT_EQ(transport.value("indicateur").toString(), "visites");
    const QVariantList days = transport.value("detail").toList();
    // A working day with no visit has its line too, so the list is as long as the count of days,
    // and an index can be turned into a date: 0 to 4 are the 2nd to the 6th.
    ASSERT_EQ(days.size(), 21);
    EXPECT_EQ(days.at(0).toMap(), (QVariantMap{{"jour", "2026-03-02"}, {"fait", 4}, {"objectif", 4}, {"du", 5000.0}}));
    EXPECT_DOUBLE_EQ(days.at(1).toMap().value("du").toDouble(), 0);
    EXPECT_DOUBLE_EQ(days.at(2).toMap().value("du").toDouble(), 5000);
    EXPECT_EQ(days.at(5).toMap().value("jour").toString(), "2026-03-10"); // the holiday is out

    // All or nothing, reported under the code its readers word.
    const QVariantList fixes = s.value("fixes").toList();
    ASSERT_EQ(fixes.size(), 1);
    const QVariantMap fixe = fixes.at(0).toMap();
    // 3 sales for a target of 3. With one sale fewer this condition would pay 0, not two thirds.
    EXPECT_DOUBLE_EQ(fixe.value("montant").toDouble(), 200);
    EXPECT_DOUBLE_EQ(fixe.value("plafond").toDouble(), 200);
    EXPECT_EQ(fixe.value("condition").toString(), "total");
    EXPECT_EQ(fixe.value("objectif").toLongLong(), 3);
    EXPECT_EQ(fixe.value("fait").toLongLong(), 3);

    const QVariantMap commission = s.value("commission").toMap();
    // p1 sold 2 and then 1, so 3 × 10 = 30, and p2 once at 2.5. The demo of p1 and the four units
    // sold in April add nothing.
    EXPECT_DOUBLE_EQ(commission.value("total").toDouble(), 32.5);
    EXPECT_EQ(commission.value("detail").toList(),
              (QVariantList{QVariantMap{{"nom", "Tablette"}, {"unites", 3}, {"montant", 30.0}},
                            QVariantMap{{"nom", "Routeur"}, {"unites", 1}, {"montant", 2.5}}}));

    // Amounts are added within a currency and never converted: 200 of salary and 32.5 of
    // commission make the dollars, and transport makes the francs.
    EXPECT_EQ(s.value("du").toMap(), (QVariantMap{{"CDF", 10000.0}, {"USD", 232.5}}));
    // Payments are kept by nature and currency together. The cancelled 50 USD and the transport
    // paid on 1 April are left out.
    EXPECT_EQ(s.value("paye").toMap(), (QVariantMap{{"fixe|USD", 150.0}}));
    // What customers paid on his sales: 100 + 20 USD and 50 000 CDF. It is a figure apart, and
    // does not enter what is due to him.
    EXPECT_EQ(s.value("encaisse").toMap(), (QVariantMap{{"USD", 120.0}, {"CDF", 50000.0}}));
    EXPECT_EQ(s.value("objectifs").toMap().value("visitesJour").toLongLong(), 4);
    EXPECT_EQ(s.value("objectifs").toMap().value("ventesMois").toLongLong(), 3);

    // As the device reads it: 82.5 USD and 10 000 CDF left to pay.
    const models::DecompteCommercial read = models::DecompteCommercial::fromMap(s);
    EXPECT_EQ(read.fixeCondition, "total");
    // 232.5 due less the 150 already paid.
    EXPECT_DOUBLE_EQ(read.reste().value("USD"), 82.5);
    EXPECT_DOUBLE_EQ(read.reste().value("CDF"), 10000);
    EXPECT_FALSE(read.solde());
}

// Rates and counts stay the same from one case to the next, so that a changed total comes from the
// condition, the overflow flag or the target.
TEST_F(PayTest, EachConditionPaysItsShare)
{
    // Amani's visits: 4, 1 and 2 on three of the 21 working days; 3 sales in the month.
    const struct {
        const char* condition;
        bool deborde;
        int visitesJour;
        double transport;
        int ventesMois;
        double fixe;
    } cases[] = {
        {"aucune", false, 4, 105000, 4, 200},   {"moitie", false, 4, 10000, 6, 200},
        {"integrale", false, 4, 5000, 4, 0},    {"prorata", false, 4, 8750, 4, 150},
        {"prorata", false, 2, 12500, 2, 200},   {"prorata", true, 2, 17500, 2, 300},
        {"total", false, 4, 105000, 4, 200}, // no stored code: without condition
    };
    signInAs("tenant_admin");
    for (const auto& c : cases) {
        // March is paid and over: each case stands for the scheme it was first computed under.
        forgetKeptMonths();
        seed({{"tenants/t1/automations/commercial",
               {{"salaireFixe", 200},
                {"fixeCondition", c.condition},
                {"fixeDeborde", c.deborde},
                {"transportJour", 5000},
                {"transportCondition", c.condition},
                {"transportDeborde", c.deborde},
                {"objectifs", QVariantMap{{"visitesJour", c.visitesJour}, {"ventesMois", c.ventesMois}}}}}});
        // The whole team is asked, but only Amani's line is read: Bora's derogation makes him
        // indifferent to the scheme under test.
        const QVariantMap s = payStatementOf(call("commercialDecompte", march()), amani.uid);
        const QString label = QStringLiteral("%1 %2 %3").arg(c.condition).arg(c.deborde).arg(c.visitesJour);
        EXPECT_DOUBLE_EQ(s.value("transport").toMap().value("total").toDouble(), c.transport) << label.toStdString();
        EXPECT_DOUBLE_EQ(s.value("fixes").toList().value(0).toMap().value("montant").toDouble(), c.fixe)
            << label.toStdString();
    }
}

// On 10 February: January is over, February open until something is paid in it.
TEST_F(PayTest, APaidOrClosedMonthKeepsItsSchemeAndAnOpenOneFollowsTheEdits)
{
    // The moment decides which months are over and how many days of February have come. The clock
    // is declared first so that it is destroyed last, after the scope object built on it.
    VirtualClock clock(QDateTime(QDate(2026, 2, 10), QTime(9, 0), Qt::UTC));
    ScopedClock scopedClock(clock);
    // Gives no condition, target or product. As the seed replaces the document, those of the
    // fixture are gone, and each past working day pays the full rate.
    const auto scheme = [this](double fixe, double transport) {
        seed({{"tenants/t1/automations/commercial",
               {{"salaireFixe", fixe}, {"salaireDevise", "USD"}, {"transportJour", transport},
                {"transportDevise", "CDF"}}}});
    };
    const auto statement = [this](const char* du, const char* au) {
        return payStatementOf(call("commercialDecompte", {{"du", du}, {"au", au}, {"uid", amani.uid}}), amani.uid);
    };
    const auto due = [&](const char* du, const char* au) { return statement(du, au).value("du").toMap(); };
    scheme(300, 1000);
    signInAs("tenant_admin");
    // January: 22 working days; February up to the 10th: 7.
    EXPECT_EQ(due("2026-01-01", "2026-01-31"), (QVariantMap{{"USD", 300.0}, {"CDF", 22000.0}}));
    // Transport is due for the days that have come, 7 × 1000, while the fixed salary of the open
    // month is already counted whole.
    EXPECT_EQ(due("2026-02-01", "2026-02-28"), (QVariantMap{{"USD", 300.0}, {"CDF", 7000.0}}));

    scheme(900, 2000);
    // The earlier request for January kept the scheme of that moment, so the edit does not reach
    // it. Without that first request there would have been nothing kept to compare with.
    EXPECT_EQ(due("2026-01-01", "2026-01-31"), (QVariantMap{{"USD", 300.0}, {"CDF", 22000.0}}));
    // February was asked for before the edit as well, but was neither over nor paid: 900, and 7 ×
    // 2000.
    EXPECT_EQ(due("2026-02-01", "2026-02-28"), (QVariantMap{{"USD", 900.0}, {"CDF", 14000.0}}));
    // The reason stored with the kept scheme says that the month was over, not that it had been
    // paid.
    EXPECT_EQ(stored("tenants/t1/commercialPeriodes/" + amani.uid + "_2026-01")->value("raison").toString(), "clos");
    // A week across both months pays each day under its own month's scheme.
    const QVariantMap week = statement("2026-01-26", "2026-02-06");
    const QVariantMap transport = week.value("transport").toMap();
    // Five days of January at 1000 and five of February at 2000. The ceiling is the same because
    // no condition takes anything off, and the single daily rate reported is that of the later
    // month.
    EXPECT_DOUBLE_EQ(transport.value("total").toDouble(), 15000);
    EXPECT_DOUBLE_EQ(transport.value("plafond").toDouble(), 15000);
    EXPECT_DOUBLE_EQ(transport.value("montantJour").toDouble(), 2000);
    EXPECT_DOUBLE_EQ(transport.value("detail").toList().first().toMap().value("du").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(transport.value("detail").toList().last().toMap().value("du").toDouble(), 2000);

    // Paid on the 5th, February keeps the scheme in force when the payment is first seen, and what is left on it.
    seed({{"tenants/t1/cashEntries/f1", payExpense(amani.uid, "fixe", 100, "USD", QDateTime(QDate(2026, 2, 5),
                                                                                             QTime(12, 0)))}});
    // This request must come before the next edit: it is the one that sees the payment and keeps
    // the scheme at 900 and 2000. Asked only after the edit, February would have been kept at 1200
    // and 3000.
    EXPECT_EQ(due("2026-02-01", "2026-02-28"), (QVariantMap{{"USD", 900.0}, {"CDF", 14000.0}}));
    scheme(1200, 3000);
    const QVariantMap february = statement("2026-02-01", "2026-02-28");
    EXPECT_EQ(february.value("du").toMap(), (QVariantMap{{"USD", 900.0}, {"CDF", 14000.0}}));
    // The payment of 100 comes off the kept 900, not off the new 1200.
    EXPECT_DOUBLE_EQ(models::DecompteCommercial::fromMap(february).reste().value("USD"), 800);
    // March, not begun (its payment of the 31st is still to come), takes the edit; so does a derogation.
    EXPECT_EQ(due("2026-03-01", "2026-03-31"), (QVariantMap{{"USD", 1200.0}}));
    // The seed replaces the user document, so the role has to be written again or Amani would no
    // longer be an agent. The derogation names no transport, and March shows none anyway, as none
    // of its days has come.
    seed({{"tenants/t1/users/" + amani.uid,
           {{"role", "commercial"}, {"displayName", "Amani"}, {"commercial", QVariantMap{{"salaireFixe", 50}}}}}});
    EXPECT_EQ(due("2026-03-01", "2026-03-31"), (QVariantMap{{"USD", 50.0}}));
    // A derogation does not reopen a kept month any more than an edit of the house scheme does.
    EXPECT_EQ(due("2026-01-01", "2026-01-31"), (QVariantMap{{"USD", 300.0}, {"CDF", 22000.0}}));
}

// Paying March on 2 April settles March; an untagged payment settles the day it was made.
TEST_F(PayTest, APaymentSettlesThePeriodItNamesWhenEverItIsMade)
{
    // Takes its map by value, so the expense built for the call is completed without touching
    // another.
    const auto pour = [](QVariantMap e, const char* du, const char* au) {
        e.insert("paieDu", du);
        e.insert("paieAu", au);
        return e;
    };
    // One moment for the three payments: if they land in different periods, it is by the period
    // they name.
    const QDateTime avril2(QDate(2026, 4, 2), QTime(9, 0));
    seed({
        {"tenants/t1/cashEntries/p1", pour(payExpense(amani.uid, "transport", 10000, "CDF", avril2), "2026-03-01",
                                           "2026-03-31")},
        {"tenants/t1/cashEntries/p2", pour(payExpense(amani.uid, "commission", 2.5, "USD", avril2), "2026-03-02",
                                           "2026-03-08")},
        // Reversed: read as untagged, made in April.
        {"tenants/t1/cashEntries/p3", pour(payExpense(amani.uid, "commission", 7, "USD", avril2), "2026-03-31",
                                           "2026-03-01")},
    });
    signInAs("tenant_admin");
    const auto paye = [this](const char* du, const char* au) {
        return payStatementOf(call("commercialDecompte", {{"du", du}, {"au", au}, {"uid", amani.uid}}), amani.uid)
            .value("paye")
            .toMap();
    };
    // The salary has no period and was paid on 31 March; the other two were paid in April but name
    // days of March. All three settle March.
    EXPECT_EQ(paye("2026-03-01", "2026-03-31"),
              (QVariantMap{{"fixe|USD", 150.0}, {"transport|CDF", 10000.0}, {"commission|USD", 2.5}}));
    // The transport payment names the whole month and is not counted in one of its weeks. The
    // commission names exactly this week, and is counted here and in the month.
    EXPECT_EQ(paye("2026-03-02", "2026-03-08"), (QVariantMap{{"commission|USD", 2.5}}));
    EXPECT_TRUE(paye("2026-03-09", "2026-03-15").isEmpty());
    // The transport and the commission that name March are absent although they were paid in
    // April. The 9000 CDF name no period, and the 7 USD name one that ends before it begins, so
    // both go by their date.
    EXPECT_EQ(paye("2026-04-01", "2026-04-30"), (QVariantMap{{"transport|CDF", 9000.0}, {"commission|USD", 7.0}}));
}

// Stored before the rules refused them, negative amounts pay nothing, and
// take nothing off what else is due.
TEST_F(PayTest, ANegativeAmountStoredPaysNothing)
{
    // Only the commission of p2 is positive. It shows whether a negative line is read as nothing
    // or taken off its neighbours.
    seed({{"tenants/t1/automations/commercial",
           {{"salaireFixe", -100},
            {"transportJour", -5000},
            {"produits", QVariantList{QVariantMap{{"productId", "p1"}, {"nom", "Tablette"}, {"commission", -10}},
                                      QVariantMap{{"productId", "p2"}, {"nom", "Routeur"}, {"commission", 2.5}}}}}}});
    signInAs("tenant_admin");
    const QVariantMap s = payStatementOf(call("commercialDecompte", march(amani.uid)), amani.uid);
    // Taken as stored, 3 units of p1 at -10 would give -30 + 2.5 = -27.5.
    EXPECT_DOUBLE_EQ(s.value("commission").toMap().value("total").toDouble(), 2.5);
    // No franc entry at all, and the dollars are the commission alone: the negative salary did not
    // lower them.
    EXPECT_EQ(s.value("du").toMap(), (QVariantMap{{"USD", 2.5}}));
}

// The derogation stands in for the house scheme as a whole. What it leaves out, such as conditions
// and products, is not filled in from the house's.
TEST_F(PayTest, DerogationReplacesTheHouseScheme)
{
    signInAs("tenant_admin");
    const QVariantMap s = payStatementOf(call("commercialDecompte", march()), bora.uid);
    EXPECT_EQ(s.value("calendrier").toString(), "agent");
    // The weekday 5 is Saturday, days being counted from Monday as 0. March has four, so transport
    // is 4 × 3000.
    EXPECT_EQ(s.value("jours").toLongLong(), 4);
    EXPECT_DOUBLE_EQ(s.value("transport").toMap().value("total").toDouble(), 12000);
    EXPECT_EQ(s.value("transport").toMap().value("condition").toString(), "aucune");
    // Paid whole though Bora sold nothing: the house's all-or-nothing condition would have given
    // 0.
    EXPECT_DOUBLE_EQ(s.value("fixes").toList().value(0).toMap().value("montant").toDouble(), 100);
    EXPECT_TRUE(s.value("commission").toMap().value("detail").toList().isEmpty());
    EXPECT_EQ(s.value("du").toMap(), (QVariantMap{{"CDF", 12000.0}, {"USD", 100.0}}));
    EXPECT_TRUE(s.value("paye").toMap().isEmpty());
    // The scheme Bora's user document held has moved to a document of its own.
    EXPECT_FALSE(stored("tenants/t1/users/" + bora.uid)->contains("commercial"));
    EXPECT_EQ(stored("tenants/t1/commercialSchemes/" + bora.uid)->value("transportJour").toInt(), 3000);
}

// The agent's own document, out of his colleagues' reach, comes before the
// map his user document held.
TEST_F(PayTest, TheAgentsOwnSchemeDocumentComesBeforeTheMapOfHisUserDocument)
{
    // Written before any statement is asked, so that both places hold a scheme at once.
    seed({{"tenants/t1/commercialSchemes/" + bora.uid,
           {{"transportJour", 5000}, {"transportDevise", "CDF"}, {"salaireFixe", 100}, {"joursPropres", true},
            {"joursOuvres", QVariantList{5.0}}}}});
    signInAs("tenant_admin");
    const QVariantMap s = payStatementOf(call("commercialDecompte", march()), bora.uid);
    // 4 Saturdays at 5000. The map of the user document would have given 4 × 3000 = 12 000.
    EXPECT_DOUBLE_EQ(s.value("transport").toMap().value("total").toDouble(), 20000);
}

TEST_F(PayTest, TeamTargetsOverTheSchemeAndNoFixedSalaryWithoutAWholeMonth)
{
    // The house scheme still asks for 4 visits a day; the targets document asks for 1, and takes
    // its place.
    seed({{"tenants/t1/automations/targets", {{"jour", QVariantMap{{"visites", 1}}}}}});
    signInAs("tenant_admin");
    QVariantMap args = march(amani.uid);
    // Starting on the 2nd loses no working day, since the 1st is a Sunday, but the period no
    // longer covers the month, and the fixed salary needs a whole one.
    args.insert("du", "2026-03-02");
    const QVariantMap result = call("commercialDecompte", args);
    ASSERT_EQ(result.value("agents").toList().size(), 1);
    const QVariantMap s = result.value("agents").toList().at(0).toMap();
    EXPECT_EQ(s.value("sourceObjectifs").toString(), "cibles");
    EXPECT_TRUE(s.value("fixes").toList().isEmpty());
    // One visit a day is enough on the 2nd, 3rd and 4th.
    EXPECT_DOUBLE_EQ(s.value("transport").toMap().value("total").toDouble(), 15000);
}

TEST_F(PayTest, PerformanceLevelsAgainstTheQuarterTarget)
{
    const QDateTime now = zerya::now().toLocalTime();
    seed({{"tenants/t1/operations/q1", payOperation(amani.uid, "sale", {payLine("p1", 1)}, now)},
          {"tenants/t1/operations/q2", payOperation(amani.uid, "sale", {payLine("p1", 1)}, now)},
          {"tenants/t1/operations/q3", payOperation(amani.uid, "sale", {payLine("p1", 1)}, now)}});
    signInAs("tenant_admin");
    const QVariantMap result = call("commercialPerformance", {{"periode", "trimestre"}});
    // Integer division gives the quarter: for August, (8 - 1) / 3 + 1 = 3, so the label starts
    // with T3.
    EXPECT_EQ(result.value("libelle").toString(),
              QStringLiteral("T%1 %2").arg((now.date().month() - 1) / 3 + 1).arg(now.date().year()));
    const QVariantMap a = payStatementOf(result, amani.uid);
    EXPECT_EQ(a.value("ventes").toLongLong(), 3);
    // A percentage that may pass 100: 3 sales for a quarter target of 2.
    EXPECT_EQ(a.value("taux").toLongLong(), 150);
    EXPECT_EQ(a.value("niveau").toString(), "excellent");
    EXPECT_EQ(models::PerformanceCommercial::fromMap(a).taux, 150);
    // Bora's derogation sets no quarter target.
    const QVariantMap b = payStatementOf(result, bora.uid);
    EXPECT_EQ(b.value("ventes").toLongLong(), 0);
    // The key is left out, not set to 0, so that an agent without a target is not taken for one
    // who sold nothing.
    EXPECT_FALSE(b.contains("taux"));
    EXPECT_EQ(b.value("niveau").toString(), "sans_objectif");

    // Bora without a scheme of his own (it has left his user document for its own).
    onServer([&](server::ServerTransaction& tx) {
        // The requests above moved Bora's derogation here. Both this document and the map in his
        // user document must be gone for the house scheme to apply to him.
        tx.remove("tenants/t1/commercialSchemes/" + bora.uid);
        return 0;
    });
    seed({{"tenants/t1/users/" + bora.uid, {{"role", "commercial"}, {"displayName", "Bora"}}}});
    const QVariantMap year = call("commercialPerformance", {{"periode", "annee"}, {"uid", bora.uid}});
    ASSERT_EQ(year.value("agents").toList().size(), 1);
    // The house scheme has targets for the day, the month and the quarter but none for the year,
    // and no shorter one is scaled up to replace it.
    EXPECT_EQ(year.value("agents").toList().at(0).toMap().value("niveau").toString(), "sans_objectif");
    seed({{"tenants/t1/automations/commercial", {{"objectifs", QVariantMap{{"ventesSemestre", 5}}}}}});
    const QVariantMap half = call("commercialPerformance", {{"periode", "semestre"}, {"uid", bora.uid}});
    // Now there is a target, and 0 sales out of 5 is a real rate of 0, unlike the missing one
    // above.
    EXPECT_EQ(half.value("agents").toList().at(0).toMap().value("niveau").toString(), "insuffisant");
    EXPECT_EQ(half.value("agents").toList().at(0).toMap().value("taux").toLongLong(), 0);
}

// A workspace of many agents, drawn at random: house scheme, derogations
// (stored and still in the user document), team targets, a schedule with
// holidays, months kept under another scheme, and operations, visits and
// payments scattered over the months around the periods asked, some by
// people who are no agents.
QList<QPair<QString, QVariantMap>> payRandomWorkspace(QRandomGenerator& rng, const QStringList& agents,
                                                      const QDate& around)
{
    // The list must not be empty, as there would be no element to take.
    const auto pick = [&rng](const QStringList& from) { return from.at(int(rng.bounded(from.size()))); };
    // The draw goes from 0 to 99, so chance(30) holds for 30 values out of 100.
    const auto chance = [&rng](int percent) { return int(rng.bounded(100)) < percent; };
    // Days spread evenly on both sides: for 80 the draw is 0 to 160, less 80, so -80 to 80. The
    // hours cover the whole day, which puts some moments close to the limits of a period.
    const auto at = [&](int spreadDays) {
        return QDateTime(around.addDays(qint64(rng.bounded(2 * spreadDays + 1)) - spreadDays),
                         QTime(int(rng.bounded(24)), int(rng.bounded(60))));
    };
    const QStringList conditions{"aucune", "moitie", "integrale", "prorata", "total"};
    const QStringList bases{"visites", "demos", "ventes"};
    const QStringList devises{"USD", "CDF", "EUR"};
    const auto scheme = [&] {
        QVariantList produits;
        // From 0 to 3 products, and the same identifier may come twice. Commissions go by
        // quarters, from 0 to 12.25, which binary numbers hold exactly.
        for (int i = 0, n = int(rng.bounded(4)); i < n; ++i) {
            if (chance(70))
                produits << QVariantMap{{"productId", pick({"p1", "p2", "p3"})}, {"nom", pick({"Tablette", "Routeur"})},
                                        {"commission", double(rng.bounded(50)) / 4}};
            else
                produits << QVariantMap{{"nom", pick({"tablette", "Routeur ", "Câble"})}, {"commission", 1.5}};
        }
        // Zero is among the draws for rates and targets, and "total" among the conditions although
        // it is no stored code, so the odd schemes are covered with the ordinary ones.
        QVariantMap s{{"salaireFixe", double(rng.bounded(4)) * 100},
                      {"salaireDevise", pick(devises)},
                      {"fixeCondition", pick(conditions)},
                      {"fixeDeborde", chance(30)},
                      {"transportJour", double(rng.bounded(4)) * 1500},
                      {"transportDevise", pick(devises)},
                      {"transportBase", pick(bases)},
                      {"transportCondition", pick(conditions)},
                      {"transportDeborde", chance(30)},
                      {"produits", produits},
                      {"commissionDevise", pick(devises)},
                      {"objectifs", QVariantMap{{"visitesJour", rng.bounded(4)},
                                                {"demosJour", rng.bounded(3)},
                                                {"ventesJour", rng.bounded(2)},
                                                {"ventesMois", rng.bounded(8)},
                                                {"ventesTrimestre", rng.bounded(10)},
                                                {"ventesSemestre", rng.bounded(20)},
                                                {"ventesAnnee", rng.bounded(40)}}}};
        // Monday, Wednesday and Saturday, in place of the calendar of the workspace.
        if (chance(30)) {
            s.insert("joursPropres", true);
            s.insert("joursOuvres", QVariantList{0.0, 2.0, 5.0});
        }
        return s;
    };

    const QString base = QStringLiteral("tenants/t1/");
    // One holiday is given with its year and the other by month and day. Saturday's hours end
    // before they begin, and one agent's own targets are disabled. The list of agents must have at
    // least two, as the first two are named in the targets.
    QList<QPair<QString, QVariantMap>> docs{
        {base + "automations/commercial", scheme()},
        {base + "automations/presence",
         {{"feries", QVariantList{QVariantMap{{"date", around.toString("yyyy-MM-dd")}},
                                  QVariantMap{{"date", around.addDays(20).toString("MM-dd")}}}},
          {"horaire", QVariantMap{{"lun", QVariantMap{{"ouvre", true}, {"debut", "08:00"}, {"fin", "17:00"}}},
                                  {"mer", QVariantMap{{"ouvre", true}, {"debut", "08:00"}, {"fin", "12:00"}}},
                                  {"sam", QVariantMap{{"ouvre", true}, {"debut", "09:00"}, {"fin", "08:00"}}}}}}},
        {base + "automations/targets",
         {{"jour", QVariantMap{{"visites", 2}}},
          {"mois", QVariantMap{{"ventes", 4}}},
          {"byUser", QVariantMap{{agents.at(0), QVariantMap{{"jour", QVariantMap{{"demos", 1}}}}},
                                 {agents.at(1),
                                  QVariantMap{{"enabled", false}, {"mois", QVariantMap{{"ventes", 2}}}}}}},
          {"enabled", true}}},
        {base + "users/boss", {{"displayName", "Patron"}, {"role", "tenant_admin"}}},
    };
    // "boss" has a user document but another role, and "stranger" has none. Their operations,
    // visits and payments must not bring them into the answer.
    QStringList people = agents;
    people << "boss" << "stranger";
    // The remainder of the index decides what an agent has, so the cases overlap: 9 has a scheme
    // document and a kept month, 6 a scheme in his user document and a kept month, 4 neither.
    // Those without a scheme follow the house's.
    for (int i = 0; i < agents.size(); ++i) {
        const QString& uid = agents.at(i);
        // Two agents share a name: the identifier orders them.
        QVariantMap user{{"displayName", i % 5 == 4 ? QStringLiteral("Zawadi") : QStringLiteral("Agent %1").arg(i)},
                         {"email", uid + "@op.test"},
                         {"role", "commercial"}};
        if (i % 4 == 1)
            docs.append({base + "commercialSchemes/" + uid, scheme()});
        else if (i % 4 == 2)
            user.insert("commercial", scheme()); // moved to its own document by the first statement
        docs.append({base + "users/" + uid, user});
        // The kept month is the one that holds the date around which everything is drawn, under a
        // scheme unrelated to the agent's present one. A statement that ignored it would give
        // other sums.
        if (i % 3 == 0) {
            const QDate month(around.year(), around.month(), 1);
            docs.append({base + QStringLiteral("commercialPeriodes/%1_%2").arg(uid, month.toString("yyyy-MM")),
                         {{"uid", uid}, {"mois", month.toString("yyyy-MM")}, {"schema", scheme()}}});
        }
    }
    // Enough operations for each agent to have some in most periods. One line in five or so has no
    // product identifier, and three kinds out of four are sales.
    for (int i = 0; i < 400; ++i) {
        QVariantList lines;
        for (int j = 0, n = 1 + int(rng.bounded(3)); j < n; ++j)
            lines << QVariantMap{{"productId", chance(80) ? pick({"p1", "p2", "p3"}) : QString()},
                                 {"name", pick({"Tablette", "routeur", "Câble"})},
                                 {"qte", 1 + rng.bounded(4)},
                                 {"pv", 10},
                                 {"devise", "USD"}};
        const QDateTime when = at(80);
        QVariantList payments;
        if (chance(60))
            payments << QVariantMap{{"amount", double(rng.bounded(400)) / 4}, {"devise", pick(devises)}, {"at", when}};
        docs.append({base + QStringLiteral("operations/r%1").arg(i),
                     {{"kind", pick({"sale", "sale", "demo", "sale"})},
                      {"userUid", pick(people)},
                      {"lines", lines},
                      {"payments", payments},
                      {"createdAt", when}}});
    }
    for (int i = 0; i < 300; ++i)
        docs.append(
            {base + QStringLiteral("conversations/r%1").arg(i), payConversation(pick(people), at(80), chance(70))});
    const QStringList natures{"fixe", "transport", "commission", ""};
    // Some entries are no expense, some are cancelled, some have no nature. About four in ten name
    // a period, drawn apart from the day of payment, so the two often disagree.
    for (int i = 0; i < 150; ++i) {
        QVariantMap e = payExpense(pick(people), "fixe", double(1 + rng.bounded(300)), "USD", at(80), chance(10));
        e.insert("paieNature", pick(natures));
        e.insert("deviseOut", pick(devises));
        if (chance(10))
            e.insert("kind", "recette");
        if (chance(40)) {
            const QDate from = at(80).date();
            e.insert("paieDu", from.toString("yyyy-MM-dd"));
            // At most 39 days after the start, so a period may lie within a month or run over its
            // end, but is never reversed.
            e.insert("paieAu", from.addDays(qint64(rng.bounded(40))).toString("yyyy-MM-dd"));
        }
        docs.append({base + QStringLiteral("cashEntries/r%1").arg(i), e});
    }
    return docs;
}

// The statements of every agent at once are each agent's own, asked alone,
// whatever the period, before and after the schemes change under months
// kept; and so are the long periods' sales.
TEST_F(PayTest, EveryAgentAtOnceReadsAsEachAlone)
{
    // A fixed seed, so the draws repeat from one run to the next; the dates still move with the
    // clock, as they are drawn around last month.
    QRandomGenerator rng(11);
    // The two agents of the fixture and ag00 to ag17, twenty in all. Their user documents are
    // replaced by the random ones.
    QStringList agents{amani.uid, bora.uid};
    for (int i = 0; i < 18; ++i)
        agents << QStringLiteral("ag%1").arg(i, 2, 10, QLatin1Char('0'));
    const QDate today = zerya::now().toLocalTime().date();
    const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
    seed(payRandomWorkspace(rng, agents, lastMonth.addDays(10)));
    // The operations as stored, to count each long period's sales as the screen would.
    QHash<QString, QVariantMap> operations;
    // Read back from the store and not taken from the seeded list, so the operations of the
    // fixture are counted too.
    onServer([&](server::ServerTransaction& tx) {
        for (const auto& doc : tx.list("tenants/t1/operations"))
            operations.insert(doc.path, doc.data);
        return 0;
    });
    signInAs("tenant_admin");

    const struct {
        QDate du;
        QDate au;
    } periods[] = {
        {lastMonth, lastMonth.addMonths(1).addDays(-1)},           // a closed month
        {lastMonth.addDays(-40), lastMonth.addDays(25)},            // across months, partly
        {lastMonth.addMonths(-2), today},                           // up to the open month
        {QDate(today.year(), today.month(), 1), today.addDays(5)}, // the open month, days to come
    };
    const auto key = [](const QDate& d) { return d.toString("yyyy-MM-dd"); };
    // Each agent alone first: the months the call for all of them keeps must be those read alone.
    const auto compare = [&](const char* when) {
        for (const auto& p : periods) {
            QHash<QString, QVariantMap> alone;
            for (const QString& uid : agents) {
                const QVariantList one =
                    call("commercialDecompte", {{"du", key(p.du)}, {"au", key(p.au)}, {"uid", uid}})
                        .value("agents")
                        .toList();
                // An ASSERT in this lambda leaves the lambda alone. It needs a lambda that returns
                // nothing, and the test goes on after the call.
                ASSERT_EQ(one.size(), 1);
                alone.insert(uid, one.at(0).toMap());
            }
            // Demos, sales and takings as the operations stored add up.
            QHash<QString, QVariantMap> done;
            // Sums are held in whole cents: 12.25 becomes 1225. The hash gives the operations in
            // no set order, and integers add up the same in any order.
            QHash<QString, QHash<QString, qint64>> taken;
            for (const QVariantMap& op : std::as_const(operations)) {
                const QVariant at = op.value("createdAt");
                // Both days of the period count in full, from midnight to the last millisecond, in
                // local time. An operation whose creation is no date and time belongs to no
                // period.
                if (at.typeId() != QMetaType::QDateTime || at.toDateTime() < QDateTime(p.du, QTime(0, 0)) ||
                    at.toDateTime() > QDateTime(p.au, QTime(23, 59, 59, 999)))
                    continue;
                const QString uid = op.value("userUid").toString();
                QVariantMap& counts = done[uid];
                const QString kind = op.value("kind").toString() == "sale" ? "ventes" : "demos";
                // Payments are added for demos as well as for sales: the takings do not depend on
                // the kind.
                counts.insert(kind, counts.value(kind).toLongLong() + 1);
                for (const QVariant& payment : op.value("payments").toList())
                    taken[uid][payment.toMap().value("devise").toString()] +=
                        std::llround(payment.toMap().value("amount").toDouble() * 100);
            }
            const QVariantMap all = call("commercialDecompte", {{"du", key(p.du)}, {"au", key(p.au)}});
            EXPECT_FALSE(all.value("partiel").toBool());
            const QVariantList statements = all.value("agents").toList();
            ASSERT_EQ(statements.size(), agents.size());
            for (const QVariant& s : statements) {
                const QString uid = s.toMap().value("uid").toString();
                // The whole map is compared, daily lines included, so a difference in a field no
                // test names is caught too.
                EXPECT_EQ(s.toMap(), alone.value(uid)) << when << " " << uid.toStdString() << " "
                                                       << key(p.du).toStdString() << " " << key(p.au).toStdString();
                const QVariantMap counts = s.toMap().value("compteurs").toMap();
                EXPECT_EQ(counts.value("demos").toLongLong(), done.value(uid).value("demos").toLongLong());
                EXPECT_EQ(counts.value("ventes").toLongLong(), done.value(uid).value("ventes").toLongLong());
                QVariantMap encaisse;
                for (auto it = taken.value(uid).cbegin(); it != taken.value(uid).cend(); ++it)
                    encaisse.insert(it.key(), double(it.value()) / 100);
                EXPECT_EQ(s.toMap().value("encaisse").toMap(), encaisse) << when << " " << uid.toStdString();
            }
        }
        const struct {
            const char* code;
            int months;
        } longPeriods[] = {{"trimestre", 3}, {"semestre", 6}, {"annee", 12}};
        for (const auto& [periode, length] : longPeriods) {
            // First month of the running quarter, half or year by integer division. In August, 7 /
            // 3 * 3 + 1 and 7 / 6 * 6 + 1 both give July, and 7 / 12 * 12 + 1 gives January.
            const QDate first(today.year(), (today.month() - 1) / length * length + 1, 1);
            QHash<QString, qint64> sales;
            for (const QVariantMap& op : std::as_const(operations)) {
                const QVariant at = op.value("createdAt");
                if (op.value("kind") == "sale" && at.typeId() == QMetaType::QDateTime &&
                    at.toDateTime() >= QDateTime(first, QTime(0, 0)) &&
                    at.toDateTime() <= QDateTime(today, QTime(23, 59, 59, 999)))
                    ++sales[op.value("userUid").toString()];
            }
            const QVariantList every = call("commercialPerformance", {{"periode", periode}}).value("agents").toList();
            ASSERT_EQ(every.size(), agents.size());
            for (const QVariant& s : every) {
                const QString uid = s.toMap().value("uid").toString();
                EXPECT_EQ(s.toMap().value("ventes").toLongLong(), sales.value(uid))
                    << when << " " << periode << " " << uid.toStdString();
                // The count above checks the sales alone; this second request checks the rest of
                // the line, its rate and level included.
                const QVariantList one =
                    call("commercialPerformance", {{"periode", periode}, {"uid", uid}}).value("agents").toList();
                ASSERT_EQ(one.size(), 1);
                EXPECT_EQ(s.toMap(), one.at(0).toMap()) << when << " " << periode << " " << uid.toStdString();
            }
        }
    };
    // This first pass also keeps months and moves schemes out of the user documents, so the second
    // one starts from that state.
    compare("as seeded");
    // Other schemes: the months kept keep theirs, the open month follows.
    QList<QPair<QString, QVariantMap>> edits;
    // The first eight agents cover those with a scheme document, those whose scheme was moved and
    // those who had none.
    for (const QString& uid : agents.mid(0, 8))
        edits.append({"tenants/t1/commercialSchemes/" + uid,
                      {{"transportJour", 700}, {"transportDevise", "EUR"}, {"salaireFixe", 50}}});
    edits.append({"tenants/t1/automations/commercial", {{"transportJour", 900}, {"salaireFixe", 10}}});
    // Operations recorded, moved to another agent or day, turned into demos, deleted.
    const QDateTime now = zerya::now().toLocalTime();
    // One minute apart going back from now, given to the agents in turn: with twenty agents, the
    // first ten get two.
    for (int i = 0; i < 30; ++i) {
        QVariantMap op = payOperation(agents.at(i % agents.size()), "sale", {payLine("p1", 1)}, now.addSecs(-60 * i));
        edits.append({QStringLiteral("tenants/t1/operations/new%1").arg(i), op});
        // The local copy is changed along with the store at each step, since the expected figures
        // are counted from it.
        operations.insert(edits.last().first, op);
    }
    // The order of a hash's keys may change from one run to another, so the operations edited may
    // differ in spite of the fixed seed. The expectations follow, being counted from the same map.
    const QStringList stored = operations.keys();
    // The same operation may be drawn twice. The second change starts from the result of the
    // first, so the list has to be written in its order for the last one to stand.
    for (int i = 0; i < 40; ++i) {
        const QString path = stored.at(int(rng.bounded(stored.size())));
        QVariantMap op = operations.value(path);
        switch (i % 4) {
        case 0: op.insert("userUid", agents.at(int(rng.bounded(agents.size())))); break;
        case 1: op.insert("createdAt", now.addDays(-qint64(rng.bounded(200)))); break;
        case 2: op.insert("kind", "demo"); break;
        default: op.insert("createdAt", "hier"); break; // no moment: no period finds it
        }
        edits.append({path, op});
        operations.insert(path, op);
    }
    seed(edits);
    const QStringList gone = operations.keys().mid(0, 25);
    // Deleted after the edits are written: the other way round, an edit of one of these operations
    // would create it again.
    onServer([&](server::ServerTransaction& tx) {
        for (const QString& path : gone)
            tx.remove(path);
        return 0;
    });
    for (const QString& path : gone)
        operations.remove(path);
    compare("after the edits");
}

// A screen asks for its first agents, then for the others: the runs of the
// team, whatever their length around the screen's, joined are the whole
// answer (statements, "partiel", long periods), and each says the team's size.
TEST_F(PayTest, TheRunsOfTheTeamJoinedAreTheWholeAnswer)
{
    QRandomGenerator rng(23);
    QStringList agents{amani.uid, bora.uid};
    for (int i = 0; i < 18; ++i)
        agents << QStringLiteral("ag%1").arg(i, 2, 10, QLatin1Char('0'));
    const QDate today = zerya::now().toLocalTime().date();
    const QDate lastMonth = QDate(today.year(), today.month(), 1).addMonths(-1);
    seed(payRandomWorkspace(rng, agents, lastMonth.addDays(10)));
    signInAs("tenant_admin");
    // Twenty agents, the length against which the runs below are chosen.
    const qsizetype team = agents.size();
    const auto key = [](const QDate& d) { return d.toString("yyyy-MM-dd"); };
    const struct {
        const char* function;
        QVariantMap args;
    } asks[] = {
        {"commercialDecompte", {{"du", key(lastMonth)}, {"au", key(lastMonth.addMonths(1).addDays(-1))}}},
        {"commercialDecompte", {{"du", key(lastMonth.addDays(-20))}, {"au", key(today)}}},
        {"commercialPerformance", {{"periode", "trimestre"}}},
        {"commercialPerformance", {{"periode", "annee"}}},
    };
    // The runs first, as a screen asks: the months they keep must be those the whole reads.
    for (const auto& ask : asks) {
        // A run starts at an index in the ordered team. Without a limit it goes to the end. Each
        // answer gives the size of the whole team, not that of the run.
        const auto run = [&](qint64 debut, std::optional<qint64> limite) {
            QVariantMap args = ask.args;
            args.insert("debut", debut);
            if (limite)
                args.insert("limite", *limite);
            const QVariantMap answer = call(ask.function, args);
            EXPECT_EQ(answer.value("total").toLongLong(), team) << ask.function << " " << debut;
            return answer;
        };
        struct Joined {
            QVariantList agents;
            bool partiel = false;
            QStringList libelles;
        };
        // One partial run makes the joined answer partial. The labels are kept one by one, so that
        // each can be compared.
        const auto join = [](Joined& into, const QVariantMap& answer) {
            into.agents.append(answer.value("agents").toList());
            into.partiel = into.partiel || answer.value("partiel").toBool();
            into.libelles << answer.value("libelle").toString();
        };
        std::vector<std::pair<std::string, Joined>> tries;
        // For twenty agents, 6 ends on a page of 2, 19 leaves one agent alone, 20 fits exactly and
        // 25 is longer than the team. With 20 and 25 the request for the rest starts at the end or
        // past it.
        for (const qint64 limite : {1, 6, 12, 19, 20, 25}) {
            Joined pages;
            for (qint64 debut = 0; debut < team; debut += limite)
                join(pages, run(debut, limite));
            tries.emplace_back("pages of " + std::to_string(limite), std::move(pages));
            // The first agents, then all the others at once.
            Joined firstAndRest;
            join(firstAndRest, run(0, limite));
            join(firstAndRest, run(limite, std::nullopt));
            tries.emplace_back("first " + std::to_string(limite) + " then the rest", std::move(firstAndRest));
        }
        const QVariantMap whole = call(ask.function, ask.args);
        // The size of the team is given only when a run is asked for.
        EXPECT_FALSE(whole.contains("total"));
        ASSERT_EQ(whole.value("agents").toList().size(), team);
        for (const auto& [how, joined] : tries) {
            EXPECT_EQ(joined.agents, whole.value("agents").toList()) << ask.function << " " << how;
            EXPECT_EQ(joined.partiel, whole.value("partiel").toBool()) << ask.function << " " << how;
            for (const QString& libelle : joined.libelles)
                EXPECT_EQ(libelle, whole.value("libelle").toString()) << ask.function << " " << how;
        }
        // Past the team's end, nothing.
        EXPECT_TRUE(run(team, 12).value("agents").toList().isEmpty());
    }
}

// Every agent comes in the order of his name (his e-mail when he has none)
// as the locale sorts names, then of his identifier, and the order follows
// the user documents: agents added, renamed, deleted, no longer agents or
// agents again.
TEST_F(PayTest, TheAgentsComeInTheOrderOfTheirNamesAsTheUsersChange)
{
    // The test's own copy of the user documents, from which the expected order is worked out. c4
    // has a blank name and is sorted by e-mail, and c5 has another role and must not appear yet.
    QHash<QString, QVariantMap> users{
        {amani.uid, {{"displayName", "Amani"}, {"role", "commercial"}}},
        {bora.uid, {{"displayName", "Bora"}, {"role", "commercial"}}},
        {"c1", {{"displayName", "Élodie"}, {"role", "commercial"}}},
        {"c2", {{"displayName", "chantal"}, {"role", "commercial"}}},
        {"c3", {{"displayName", "Dora"}, {"role", "commercial"}}},
        {"c4", {{"displayName", "  "}, {"email", "zoe@op.test"}, {"role", "commercial"}}},
        {"c5", {{"displayName", "Albert"}, {"role", "vendeur"}}},
    };
    const auto write = [&](const QStringList& uids) {
        QList<QPair<QString, QVariantMap>> docs;
        for (const QString& uid : uids)
            docs.append({"tenants/t1/users/" + uid, users.value(uid)});
        seed(docs);
    };
    write({"c1", "c2", "c3", "c4", "c5"});
    signInAs("tenant_admin");
    const auto expected = [&] {
        QList<QPair<QString, QString>> agents; // name, uid
        for (auto it = users.cbegin(); it != users.cend(); ++it) {
            if (it->value("role") != "commercial")
                continue;
            // Trimmed before the test for emptiness, so two spaces count as no name.
            QString nom = it->value("displayName").toString().trimmed();
            agents.append({nom.isEmpty() ? it->value("email").toString() : nom, it.key()});
        }
        // Names the locale holds equal may still differ in their characters, so plain comparison
        // decides next and the identifier last. This leaves no two agents level, and the order is
        // the same whatever order the hash gives them in.
        std::sort(agents.begin(), agents.end(), [](const auto& a, const auto& b) {
            const int c = a.first.localeAwareCompare(b.first);
            return c != 0 ? c < 0 : a.first != b.first ? a.first < b.first : a.second < b.second;
        });
        QStringList uids;
        for (const auto& agent : std::as_const(agents))
            uids << agent.second;
        return uids;
    };
    const auto order = [&](const char* function, const QVariantMap& args) {
        QStringList uids;
        for (const QVariant& s : call(function, args).value("agents").toList())
            uids << s.toMap().value("uid").toString();
        return uids;
    };
    const auto check = [&](const char* when) {
        const QStringList want = expected();
        EXPECT_EQ(order("commercialDecompte", march()), want) << when;
        EXPECT_EQ(order("commercialPerformance", {{"periode", "trimestre"}}), want) << when;
    };
    check("as seeded");

    // Changes the copy first and then writes it, so the store and the expectation cannot part. The
    // new c6 has the same name as Bora, which leaves the identifier to decide between them.
    users["c3"].insert("displayName", "Aaron");
    users["c2"].insert("role", "caissier");
    users["c5"].insert("role", "commercial");
    users["c6"] = {{"displayName", "Bora"}, {"role", "commercial"}};
    write({"c3", "c2", "c5", "c6"});
    users.remove("c1");
    onServer([](server::ServerTransaction& tx) {
        tx.remove("tenants/t1/users/c1");
        return 0;
    });
    // The order was already asked for once, so one remembered from that request would show here.
    check("after the edits");
}

// The visits follow the conversations as they change: one given to another
// agent, one whose moment is no timestamp any more, one deleted, two added
// (one of them in April).
TEST_F(PayTest, TheVisitsFollowTheConversationsAsTheyChange)
{
    // The first counts are taken before the changes, so that the second ones have to follow
    // documents changed after a read.
    signInAs("tenant_admin");
    const auto visits = [this](const TestUser& agent) {
        return payStatementOf(call("commercialDecompte", march()), agent.uid)
            .value("compteurs")
            .toMap()
            .value("visites")
            .toLongLong();
    };
    EXPECT_EQ(visits(amani), 7);
    EXPECT_EQ(visits(bora), 0);
    seed({{conversationPath("v1"), payConversation(bora.uid, payAt(7))},
          {conversationPath("v2"), {{"phone", "243"}, {"createdBy", amani.uid}, {"createdAt", "hier"}}},
          {conversationPath("v8"), payConversation(amani.uid, payAt(20))},
          {conversationPath("v9"), payConversation(amani.uid, QDateTime(QDate(2026, 4, 1), QTime(9, 0)))}});
    onServer([](server::ServerTransaction& tx) {
        tx.remove(conversationPath("v5"));
        return 0;
    });
    // From 7, v1 went to Bora, v2 lost its date and v5 was deleted, while v8 was added: 7 - 3 + 1
    // = 5. v9 falls in April and counts for neither agent here.
    EXPECT_EQ(visits(amani), 5);
    EXPECT_EQ(visits(bora), 1);
}

TEST_F(PayTest, ACappedReadSaysTheFiguresArePartial)
{
    // Five thousand visits, all Bora's, besides the seven of the fixture. The figures themselves
    // are not checked, only that the answer says they are partial.
    QList<QPair<QString, QVariantMap>> many;
    for (int i = 0; i < 5000; ++i)
        many.append({conversationPath(QStringLiteral("n%1").arg(i)), payConversation(bora.uid, payAt(16))});
    seed(many);
    signInAs("tenant_admin");
    EXPECT_TRUE(call("commercialDecompte", march()).value("partiel").toBool());
    // Each run of the team too, whichever agent it holds.
    QVariantMap run = march();
    run.insert("limite", 1);
    // By order of name, 0 is Amani and 1 is Bora. Amani's run is partial as well, though the
    // visits that fill the read are not his.
    for (const qint64 debut : {0, 1}) {
        run.insert("debut", debut);
        EXPECT_TRUE(call("commercialDecompte", run).value("partiel").toBool()) << debut;
    }
}

// The operations capped: each run of the team reads them as the whole
// team does, not as one agent alone, though it holds one agent.
TEST_F(PayTest, ACappedReadOfOperationsIsPartialInEveryRunAsInTheWhole)
{
    QList<QPair<QString, QVariantMap>> many;
    for (int i = 0; i < 5000; ++i)
        many.append({QStringLiteral("tenants/t1/operations/n%1").arg(i),
                     payOperation(bora.uid, "demo", {payLine("p1", 1)}, payAt(16))});
    seed(many);
    signInAs("tenant_admin");
    const QVariantMap whole = call("commercialDecompte", march());
    EXPECT_TRUE(whole.value("partiel").toBool());
    // If a run of one agent read his operations alone, Amani's few would not reach the cap: his
    // figures could then differ from those the whole answer gives him, and the run would not be
    // partial.
    QVariantMap run = march();
    run.insert("limite", 1);
    QVariantList joined;
    for (const qint64 debut : {0, 1}) {
        run.insert("debut", debut);
        const QVariantMap answer = call("commercialDecompte", run);
        EXPECT_TRUE(answer.value("partiel").toBool()) << debut;
        joined.append(answer.value("agents").toList());
    }
    EXPECT_EQ(joined, whole.value("agents").toList());
}

TEST_F(PayTest, RightsAndPeriodsRefused)
{
    // A sales agent reads his own statement alone.
    signIn(amani);
    // Neither the team nor a colleague: for an agent without the right, a request passes only with
    // his own uid.
    EXPECT_EQ(refusal("commercialDecompte", march()), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("commercialDecompte", march(bora.uid)), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("commercialPerformance", {{"periode", "annee"}}), "PERMISSION_DENIED");
    const QVariantMap own = call("commercialDecompte", march(amani.uid));
    ASSERT_EQ(own.value("agents").toList().size(), 1);
    EXPECT_EQ(own.value("agents").toList().at(0).toMap().value("uid").toString(), amani.uid);

    signInAs("agent");
    EXPECT_EQ(refusal("commercialDecompte", march()), "PERMISSION_DENIED");
    signInAs("agent", "t1", {"canCommercialPay"});
    // The right opens the statements of the team but does not make its holder one of the agents,
    // so there are still two.
    EXPECT_EQ(call("commercialDecompte", march()).value("agents").toList().size(), 2);
    EXPECT_EQ(refusal("commercialDecompte", march("nobody")), "NOT_FOUND");
    // A slash would make the identifier a longer document path, so it is refused as an argument
    // and not looked up.
    EXPECT_EQ(refusal("commercialDecompte", march(bora.uid + "/commercial")), "INVALID_ARGUMENT");

    // In turn: fifteen months, longer than is accepted; an end before the start; a month that does
    // not exist; and no dates at all.
    const struct {
        const char* du;
        const char* au;
    } bad[] = {{"2025-01-01", "2026-03-31"}, {"2026-03-31", "2026-03-01"}, {"2026-13-01", "2026-03-31"}, {"", ""}};
    for (const auto& period : bad) {
        EXPECT_EQ(refusal("commercialDecompte", {{"du", period.du}, {"au", period.au}}), "INVALID_ARGUMENT")
            << period.du << " " << period.au;
    }
    // A month is no period for performance, which the other tests ask for by quarter, half or
    // year.
    EXPECT_EQ(refusal("commercialPerformance", {{"periode", "mois"}}), "INVALID_ARGUMENT");
    // The start may be 0 but not below, the limit must be at least 1, and text is refused instead
    // of being read as 0.
    const struct {
        const char* key;
        QVariant value;
    } badRuns[] = {{"debut", -1}, {"limite", 0}, {"limite", "douze"}};
    for (const auto& [key, value] : badRuns) {
        QVariantMap args = march();
        args.insert(key, value);
        EXPECT_EQ(refusal("commercialDecompte", args), "INVALID_ARGUMENT") << key;
        EXPECT_EQ(refusal("commercialPerformance", {{"periode", "annee"}, {key, value}}), "INVALID_ARGUMENT") << key;
    }
}

} // namespace
} // namespace zerya::test
