/*
 * Exercises the handoff records at three levels: parsing documents into AiHandoff, the French
 * texts and figures worked out from a list of them, and AiHandoffRepository working on a cloud
 * fixture. The first two groups touch no store; they build snapshots or records in memory and pass
 * a fixed `now`, so the real clock plays no part. The repository tests seed documents under
 * tenants/t1, then wait for the first value of a stream or for a future and compare it. Both kinds
 * share kAiHandoffAt as their reference instant, and dates are expressed as offsets from it.
 */
#include "agent/data/ai_handoff_repository.h"
#include "agent/models/ai_handoff.h"
#include "agent/models/handoff_lines.h"

#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AiHandoff;
using models::PeriodeHandoff;

namespace {

// Local time on purpose: the expected period bounds are midnights in the machine's own zone, so
// they hold wherever the tests run.
QDateTime aiHandoffLocal(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// Builds a snapshot without a store. `exists` is set by hand so that it looks like a document that
// was really read.
cloud::DocumentSnapshot aiHandoffDoc(const QString& id, const QVariantMap& data)
{
    cloud::DocumentSnapshot doc;
    doc.id = id;
    doc.exists = true;
    doc.data = data;
    return doc;
}

// Fixed in UTC so that it names the same instant on any machine. QDateTime compares by instant, so
// an expected value matches whatever zone either side is expressed in.
const QDateTime kAiHandoffAt = QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC);

} // namespace

// Reading never fails on a missing or mistyped value: each such field takes its default, and the
// rest of the record is still read.
TEST(AiHandoffRecord, ReadsAHandoffDocument)
{
    struct Row {
        const char* what;
        QVariantMap data;
        QString type, status, phone, entreprise;
        int rappels;
        bool dated;
    };
    // Some values need work to read: the type has spaces around it that are trimmed, 2.7 reminders
    // are cut to 2, and entreprise and email sit one level down, in the business map.
    const QVariantMap full{{"type", " commande "},
                           {"status", "resolved"},
                           {"conversationId", "c1"},
                           {"contactName", "Awa"},
                           {"business", QVariantMap{{"entreprise", "Boutique"}, {"email", "a@b.cd"}}},
                           {"phone", "243810000001"},
                           {"city", "Kolwezi"},
                           {"motif", "commande"},
                           {"detail", "2 sacs"},
                           {"rappels", 2.7},
                           {"createdAt", kAiHandoffAt},
                           {"resolvedByName", "Jo"}};
    // In the last row the codes differ from the known ones only by a capital, which is enough to
    // fall back to "attente" and "pending". Reminders given as text count as 0, and a date given
    // as text leaves createdAt unset.
    const Row rows[] = {
        {"full", full, "commande", "resolved", "243810000001", "Boutique", 2, true},
        {"empty", {}, "attente", "pending", "", "", 0, false},
        {"other kinds", {{"type", "Commande"}, {"status", "Resolved"}, {"rappels", "3"}, {"createdAt", "2026-03-10"}},
         "attente", "pending", "", "", 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const AiHandoff h = AiHandoff::fromHandoffDoc(aiHandoffDoc("h1", r.data));
        EXPECT_EQ(h.id, "h1");
        EXPECT_EQ(h.type, r.type);
        EXPECT_EQ(h.status, r.status);
        EXPECT_EQ(h.phone, r.phone);
        EXPECT_EQ(h.entreprise, r.entreprise);
        EXPECT_EQ(h.rappels, r.rappels);
        EXPECT_EQ(h.createdAt.has_value(), r.dated);
        // True even for the empty document: the flag tells that the record came from a handoff
        // document, not that the document held anything.
        EXPECT_TRUE(h.hasHandoffDoc);
    }
    // The fields that have no column in Row are checked once, on the full document.
    const AiHandoff h = AiHandoff::fromHandoffDoc(aiHandoffDoc("h1", full));
    EXPECT_EQ(h.createdAt, kAiHandoffAt.toLocalTime());
    EXPECT_EQ(h.email, "a@b.cd");
    EXPECT_EQ(h.resolvedByName, "Jo");
    EXPECT_EQ(h.detail, "2 sacs");
}

// The conversation is the base of the record and the handoff is optional. When both are there, the
// handoff gives its identifier, type, motive, reminders and date, while the contact data stays
// with the conversation.
TEST(AiHandoffRecord, ReadsAConversationWithOrWithoutItsHandoff)
{
    // One hour after the handoff's own date, so the checks can tell which of the two dates ended
    // up in createdAt.
    const QDateTime last = kAiHandoffAt.addSecs(3600);
    const cloud::DocumentSnapshot conv = aiHandoffDoc(
        "243899", {{"status", "pending"},
                   {"lastMessageTime", last},
                   {"contactName", "Live name"},
                   {"city", "Likasi"},
                   {"business", QVariantMap{{"entreprise", "Live Sarl"}, {"email", "live@x.cd"}}}});
    // Its contactName clashes with the conversation's, to show which one wins. It is not const
    // because its date is taken away at the end of the test.
    AiHandoff handoff = AiHandoff::fromHandoffDoc(aiHandoffDoc(
        "h9", {{"type", "commande"}, {"contactName", "Old"}, {"motif", "m"}, {"rappels", 1}, {"createdAt", kAiHandoffAt}}));

    // Without a handoff there is no identifier and no reminder, and the time of the last message
    // stands in for the creation date.
    const AiHandoff alone = AiHandoff::fromConversation(conv);
    EXPECT_EQ(alone.id, "");
    EXPECT_EQ(alone.type, "attente");
    EXPECT_EQ(alone.phone, "243899"); // no phone: the conversation's identifier
    EXPECT_EQ(alone.contactName, "Live name");
    EXPECT_EQ(alone.createdAt, last.toLocalTime());
    EXPECT_FALSE(alone.hasHandoffDoc);
    EXPECT_EQ(alone.rappels, 0);

    const AiHandoff joined = AiHandoff::fromConversation(conv, handoff);
    EXPECT_EQ(joined.id, "h9");
    EXPECT_EQ(joined.type, "commande");
    EXPECT_EQ(joined.contactName, "Live name"); // contact data from the live conversation
    EXPECT_EQ(joined.entreprise, "Live Sarl");
    EXPECT_EQ(joined.motif, "m");
    EXPECT_EQ(joined.rappels, 1);
    EXPECT_EQ(joined.createdAt, kAiHandoffAt.toLocalTime());
    EXPECT_EQ(joined.status, "pending");
    EXPECT_TRUE(joined.hasHandoffDoc);

    // An undated handoff still joins, but the date then comes from the last message, as if there
    // were no handoff.
    handoff.createdAt.reset();
    EXPECT_EQ(AiHandoff::fromConversation(conv, handoff).createdAt, last.toLocalTime());
}

// Hours are counted whole and rounded down, while days are rounded to the nearest. Urgency climbs
// with the hours waited and applies to unresolved records alone.
TEST(AiHandoffRecord, AgeAndUrgencyByHoursWaited)
{
    struct Row {
        qint64 minutes;
        int heures;
        const char* age;
        int urgence;
    };
    // The rows sit on the edges. 59 minutes are still 0 hours; 35 h is 1.46 days and reads "1 j",
    // while 36 h is 1.5 and reads "2 j". Urgency becomes 1 at 4 h, 2 at 24 h and 3 at 72 h.
    const Row rows[] = {
        {0, 0, "à l'instant", 0},    {59, 0, "à l'instant", 0}, {3 * 60, 3, "3 h", 0},
        {4 * 60, 4, "4 h", 1},       {23 * 60 + 59, 23, "23 h", 1}, {24 * 60, 24, "1 j", 2},
        {35 * 60, 35, "1 j", 2},     {36 * 60, 36, "2 j", 2},   {72 * 60, 72, "3 j", 3},
        {-5 * 60, 0, "à l'instant", 0}, // in the future
    };
    const QDateTime now = kAiHandoffAt;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.minutes);
        AiHandoff h;
        // Moves back from now by the minutes waited. The row of -300 minutes thus lands five hours
        // ahead of now, and its wait must read as 0 rather than negative.
        h.createdAt = now.addSecs(-r.minutes * 60).toLocalTime();
        EXPECT_EQ(h.heures(now), r.heures);
        EXPECT_EQ(h.age(now), QString::fromUtf8(r.age));
        EXPECT_EQ(h.urgence(now), r.urgence);
        // Same record, same age: resolving it is enough to bring the urgency to 0, even for the 72
        // h row that had 3.
        h.status = QStringLiteral("resolved");
        EXPECT_EQ(h.urgence(now), 0);
    }
    // A record without a date has waited 0 hours.
    EXPECT_EQ(AiHandoff().heures(now), 0);
}

// Each period runs from a local midnight to the end of the day that holds `now`; the period chosen
// moves the start alone.
TEST(AiHandoffRecord, PeriodBoundsStartOnMondayOrTheFirst)
{
    struct Row {
        PeriodeHandoff periode;
        QDateTime now, start;
    };
    // Sunday 15 March must go back to Monday 9, since the week ends on Sunday; a Monday is its own
    // start, as the 1st is for the month. The custom period gives the same bounds as today.
    const Row rows[] = {
        {PeriodeHandoff::semaine, aiHandoffLocal(2026, 3, 15, 18), aiHandoffLocal(2026, 3, 9)}, // a Sunday
        {PeriodeHandoff::semaine, aiHandoffLocal(2026, 3, 9, 8), aiHandoffLocal(2026, 3, 9)},   // a Monday
        {PeriodeHandoff::mois, aiHandoffLocal(2026, 3, 1, 7), aiHandoffLocal(2026, 3, 1)},
        {PeriodeHandoff::mois, aiHandoffLocal(2026, 3, 15, 7), aiHandoffLocal(2026, 3, 1)},
        {PeriodeHandoff::aujourdhui, aiHandoffLocal(2026, 3, 15, 7), aiHandoffLocal(2026, 3, 15)},
        {PeriodeHandoff::personnalisee, aiHandoffLocal(2026, 3, 15, 7), aiHandoffLocal(2026, 3, 15)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.now.toString(Qt::ISODate).toStdString());
        const auto [start, end] = models::bornes(r.periode, r.now);
        EXPECT_EQ(start, r.start);
        // The end is the same for all four periods: midnight after `now`, 86400 seconds past the
        // start of its day. For 15 March at 18:00 that is 16 March at 00:00.
        EXPECT_EQ(end, r.now.date().startOfDay().addSecs(24 * 3600));
    }
}

// The title is the first of these that is not empty: contact name, phone with a plus sign in
// front, conversation identifier. The initials are then taken from the title, whichever it was.
TEST(AiHandoffLines, TitlesAndInitials)
{
    struct Row {
        const char* name;
        const char* phone;
        const char* titre;
        const char* initiales;
    };
    // Two words give their first letters, a single word its first two, in capitals. The plus sign
    // is skipped, so "+243810" gives "24", and a title with nothing else in it gives "?".
    const Row rows[] = {
        {"Boutique Centrale", "", "Boutique Centrale", "BC"},
        {"Al", "", "Al", "AL"},
        {"A", "", "A", "A"},
        {"", "243810", "+243810", "24"},
        {"+", "", "+", "?"},
        {"", "", "c1", "C1"}, // the conversation's identifier
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.titre);
        AiHandoff h;
        // Set for every row, yet it shows in the last one alone, where both name and phone are
        // empty.
        h.conversationId = QStringLiteral("c1");
        h.contactName = QString::fromUtf8(r.name);
        h.phone = QString::fromUtf8(r.phone);
        EXPECT_EQ(h.titre(), QString::fromUtf8(r.titre));
        EXPECT_EQ(models::handoffInitiales(h.titre()), QString::fromUtf8(r.initiales));
    }
}

// The alert counts the clients waiting for more than 24 hours and adds a second clause when some
// have passed three days. With nobody late the text is empty.
TEST(AiHandoffLines, AlertCountsTheLateClients)
{
    struct Row {
        QList<int> hours;
        bool lastResolved;
        const char* text;
    };
    // In the first row 30 h and 80 h are late and 5 h is not, which makes 2; 80 h alone is beyond
    // 72 h, which makes the 1 of the second clause. In the last row the 80 h line is resolved, so
    // both its count and the clause go.
    const Row rows[] = {
        {{30, 80, 5}, false, "2 client(s) attendent depuis plus de 24 h, dont 1 depuis plus de trois jours."},
        {{30}, false, "1 client(s) attendent depuis plus de 24 h."},
        {{23, 2}, false, ""},
        {{30, 80}, true, "1 client(s) attendent depuis plus de 24 h."}, // a resolved line is never late
    };
    const QDateTime now = kAiHandoffAt;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        QList<AiHandoff> lines;
        for (int h : r.hours) {
            AiHandoff l;
            l.createdAt = now.addSecs(-qint64(h) * 3600);
            lines << l;
        }
        // Resolves the line with the longest wait, so that age alone would have counted it.
        if (r.lastResolved)
            lines.last().status = QStringLiteral("resolved");
        EXPECT_EQ(models::handoffAlerte(lines, now), QString::fromUtf8(r.text));
    }
}

// Covers the line of facts under a client, the list of cities for the filter, and the filter
// itself, by city and typed text.
TEST(AiHandoffLines, FactsSearchAndBranches)
{
    AiHandoff a;
    a.phone = QStringLiteral("243810");
    a.city = QStringLiteral("Kolwezi");
    a.rappels = 2;
    // Facts that are empty take no place. With no handoff document, the last fact says that the
    // team itself put the client on hold.
    EXPECT_EQ(models::handoffFaits(a), "+243810  ·  Kolwezi  ·  relancé 2 fois  ·  mis en attente par l'équipe");
    a.hasHandoffDoc = true;
    a.status = QStringLiteral("resolved");
    a.resolvedByName = QStringLiteral("Jo");
    // Once there is a document and it is resolved, the name of the person who resolved it replaces
    // the mention of the team.
    EXPECT_EQ(models::handoffFaits(a), "+243810  ·  Kolwezi  ·  relancé 2 fois  ·  par Jo");

    AiHandoff b;
    b.contactName = QStringLiteral("Awa");
    b.city = QStringLiteral("Likasi");
    b.email = QStringLiteral("Awa@Shop.cd");
    AiHandoff c;
    c.city = QStringLiteral("Kolwezi");
    c.detail = QStringLiteral("Deux sacs de ciment");
    const QList<AiHandoff> lines{a, b, c};
    // Two of the three records are in Kolwezi, but a city is listed once.
    EXPECT_EQ(models::handoffVilles(lines), QStringList({"Kolwezi", "Likasi"}));
    struct Row {
        const char* ville;
        const char* typed;
        int count;
    };
    const Row rows[] = {{"", "", 3}, {"Kolwezi", "", 2}, {"", "  SHOP.cd ", 1}, {"", "ciment", 1},
                        {"Likasi", "ciment", 0}, {"", "zzz", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        // The typed text goes through handoffRecherche first; handoffVisibles expects the search
        // in that prepared form.
        EXPECT_EQ(models::handoffVisibles(lines, QString::fromUtf8(r.ville),
                                          models::handoffRecherche(QString::fromUtf8(r.typed)))
                      .size(),
                  r.count);
    }
}

// ---------------------------------------------------------------------------

namespace {

// Signs an administrator in and offers the store and a fake functions server. The order of the
// members matters: `user` is initialised from `cloud`, and C++ initialises members in the order
// they are declared.
class AiHandoffRepoTest : public ::testing::Test {
protected:
    AiHandoffRepoTest() : user(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
    }

    // The path is relative to the tenant. Waiting for the write means the document is in place
    // before a test reads.
    void put(const QString& path, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/") + path).set(data));
    }

    // Builds a new repository at each call, over the same store and server, so nothing kept inside
    // one repository carries over to the next.
    data::AiHandoffRepository repo() const
    {
        return data::AiHandoffRepository(QStringLiteral("t1"), cloud.documents(),
                                         data::CallableClient(server.url(), cloud.auth()));
    }

    test::CloudFixture cloud;
    test::TestUser user;
    test::FakeFunctionsServer server;
};

} // namespace

// The waiting list starts from the conversations that are pending and within the dates; handoffs
// only enrich those lines. The resolved list starts from the handoffs instead.
TEST_F(AiHandoffRepoTest, WaitingClientsJoinTheirPendingHandoffs)
{
    // Of the four conversations, c1 and c2 should be listed: c3 is open, and c4 is 40 days old
    // while the window reaches one day back.
    put("conversations/c1", {{"status", "pending"}, {"lastMessageTime", kAiHandoffAt}, {"contactName", "Awa"}});
    put("conversations/c2", {{"status", "pending"}, {"lastMessageTime", kAiHandoffAt.addSecs(600)}, {"phone", "2431"}});
    put("conversations/c3", {{"status", "open"}, {"lastMessageTime", kAiHandoffAt}});
    put("conversations/c4", {{"status", "pending"}, {"lastMessageTime", kAiHandoffAt.addDays(-40)}});
    put("aiHandoffs/h1", {{"status", "pending"}, {"conversationId", "c1"}, {"type", "commande"}, {"motif", "m1"}});
    // Pending, but tied to an open conversation: a handoff does not bring a line of its own into
    // the list.
    put("aiHandoffs/h3", {{"status", "pending"}, {"conversationId", "c3"}});
    put("aiHandoffs/h2", {{"status", "resolved"}, {"conversationId", "c2"}, {"createdAt", kAiHandoffAt}});

    const QList<AiHandoff> lines =
        test::firstValue(repo().watchEnAttente(kAiHandoffAt.addDays(-1), kAiHandoffAt.addDays(1)));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].conversationId, "c2"); // newest activity first
    EXPECT_FALSE(lines[0].hasHandoffDoc);     // its only handoff is resolved
    EXPECT_EQ(lines[1].id, "h1");
    EXPECT_EQ(lines[1].type, "commande");
    EXPECT_EQ(lines[1].contactName, "Awa");

    // Without bounds no date limits the list. h2 is found although its conversation c2 is still
    // pending.
    const QList<AiHandoff> resolved = test::firstValue(repo().watchResolus(std::nullopt, std::nullopt));
    ASSERT_EQ(resolved.size(), 1);
    EXPECT_EQ(resolved[0].id, "h2");
    EXPECT_TRUE(resolved[0].isResolved());
}

// Handoffs are an extra: when they cannot be read, the waiting clients are still listed, in the
// form they have without one.
TEST_F(AiHandoffRepoTest, AFailedReadOfTheHandoffsStillListsTheClients)
{
    put("conversations/c1", {{"status", "pending"}, {"lastMessageTime", kAiHandoffAt}});
    // Written by another device: this one's cache has no handoff to fall back on.
    const std::unique_ptr<test::CloudDevice> other = cloud.addDevice();
    other->signIn(user);
    const QVariantMap handoff{{"status", "pending"}, {"conversationId", "c1"}, {"type", "commande"}};
    test::await(other->documents->doc(QStringLiteral("tenants/t1/aiHandoffs/h1")).set(handoff));
    // The refusal covers the handoffs path alone, so the conversations stay readable.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/aiHandoffs"));
    const QList<AiHandoff> lines = test::firstValue(repo().watchEnAttente());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].hasHandoffDoc);
    EXPECT_EQ(lines[0].type, "attente");
}

// An empty name or identifier is left out of the call rather than sent as an empty text.
TEST_F(AiHandoffRepoTest, SetStatusSendsOnlyWhatItHas)
{
    server.on(QStringLiteral("setHandoffStatus"),
              [](const auto&) { return test::FakeFunctionsServer::Reply::ok(QVariantMap{}); });
    test::await(repo().setStatus(QStringLiteral("resolved"), QStringLiteral("Jo"), QStringLiteral("c1"),
                                 QStringLiteral("h1")));
    test::await(repo().setStatus(QStringLiteral("pending"), QString(), QStringLiteral("c2"), QString()));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    // Whole maps are compared, so an extra key would fail the test as surely as a missing one.
    EXPECT_EQ(requests[0].data.toMap(),
              QVariantMap({{"status", "resolved"}, {"conversationId", "c1"}, {"id", "h1"}, {"byName", "Jo"}}));
    EXPECT_EQ(requests[1].data.toMap(), QVariantMap({{"status", "pending"}, {"conversationId", "c2"}}));
}

// Waiting and muted conversations are counted by branch, without regard to the period; resolved
// handoffs are counted by user and period, without regard to the branch.
TEST_F(AiHandoffRepoTest, ReportFiguresCountInThePeriodAndTheBranches)
{
    const QDateTime start = kAiHandoffAt;
    const QDateTime end = kAiHandoffAt.addDays(7);
    // With the Kolwezi branch only c1 counts: spaces around the city are trimmed, but "kolwezi"
    // differs by its capital and c3 has no city. Without a branch all three count.
    put("conversations/c1", {{"status", "pending"}, {"city", " Kolwezi "}});
    put("conversations/c2", {{"status", "pending"}, {"city", "kolwezi"}});
    put("conversations/c3", {{"status", "pending"}});
    put("conversations/c4", {{"aiMuted", true}, {"city", "Kolwezi"}});
    put("aiHandoffs/r1", {{"resolvedByUid", "u9"}, {"resolvedAt", start}});                 // start: counted
    put("aiHandoffs/r2", {{"resolvedByUid", "u9"}, {"resolvedAt", end}});                   // end: not
    // A date written as ISO text counts like a real one; "hier" in the next document cannot be
    // read as a date and is passed over. With r1 that makes 2 for u9, since r5 belongs to u8.
    put("aiHandoffs/r3", {{"resolvedByUid", "u9"}, {"resolvedAt", start.addDays(1).toString(Qt::ISODate)}});
    put("aiHandoffs/r4", {{"resolvedByUid", "u9"}, {"resolvedAt", "hier"}});
    put("aiHandoffs/r5", {{"resolvedByUid", "u8"}, {"resolvedAt", start}});

    // The end comes before the start in the arguments; both are QDateTime, so the compiler would
    // not notice a swap.
    const models::ChiffresRapport branch =
        test::await(repo().chiffresRapport(end, start, QStringLiteral("u9"), {QStringLiteral("Kolwezi")}));
    EXPECT_EQ(branch.enAttente.valeur, 1);
    EXPECT_EQ(branch.iaMuette.valeur, 1);
    EXPECT_EQ(branch.resolusParMoi.valeur, 2);
    // An empty list of branches means no filter, not an empty result.
    const models::ChiffresRapport all = test::await(repo().chiffresRapport(end, start, QStringLiteral("u9"), {}));
    EXPECT_EQ(all.enAttente.valeur, 3);
    EXPECT_EQ(all.iaMuette.valeur, 1);
    for (const models::ChiffreRapport& f : {branch.enAttente, branch.iaMuette, branch.resolusParMoi, all.enAttente}) {
        EXPECT_FALSE(f.echec);
        EXPECT_FALSE(f.plafonne);
    }
}

// Each figure carries its own two flags, so one that failed or reached the limit leaves the others
// usable.
TEST_F(AiHandoffRepoTest, ReportFiguresSayWhenAReadFailedOrWasCapped)
{
    const QDateTime start = kAiHandoffAt;
    const QDateTime end = kAiHandoffAt.addDays(7);
    // Writes in groups of 100, up to at least kMaxRapport handoffs that all match the user and the
    // period.
    for (int batchStart = 0; batchStart < data::AiHandoffRepository::kMaxRapport; batchStart += 100) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = batchStart; i < batchStart + 100; ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/aiHandoffs/r%1").arg(i)),
                      {{"resolvedByUid", "u9"}, {"resolvedAt", start}});
        test::await(batch.commit());
    }
    put("conversations/c1", {{"status", "pending"}, {"city", "Kolwezi"}});

    const models::ChiffresRapport capped =
        test::await(repo().chiffresRapport(end, start, QStringLiteral("u9"), {QStringLiteral("Kolwezi")}));
    // The figure stops at the limit and plafonne warns that the real number may be higher; it is
    // not an error, so echec stays false.
    EXPECT_EQ(capped.resolusParMoi.valeur, data::AiHandoffRepository::kMaxRapport);
    EXPECT_TRUE(capped.resolusParMoi.plafonne);
    EXPECT_FALSE(capped.resolusParMoi.echec);
    EXPECT_FALSE(capped.enAttente.plafonne);

    // Stays in force for the two reports below, one with a branch and one without.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/conversations"));
    const models::ChiffresRapport failed =
        test::await(repo().chiffresRapport(end, start, QStringLiteral("u9"), {QStringLiteral("Kolwezi")}));
    EXPECT_TRUE(failed.enAttente.echec);
    EXPECT_TRUE(failed.iaMuette.echec);
    EXPECT_FALSE(failed.resolusParMoi.echec); // the other steps go on
    EXPECT_EQ(failed.resolusParMoi.valeur, data::AiHandoffRepository::kMaxRapport);
    const models::ChiffresRapport counted = test::await(repo().chiffresRapport(end, start, QStringLiteral("u9"), {}));
    EXPECT_TRUE(counted.enAttente.echec);
    // A failed figure holds 0, so echec must be looked at before the value: here 0 does not mean
    // that nobody is waiting.
    EXPECT_EQ(counted.enAttente.valeur, 0);
}
