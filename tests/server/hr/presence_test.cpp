/*
 * Runs attendance clocking end to end against a test server: accounts sign in on a simulated
 * device, call the server's functions by name, and the tests check the reply, the stored day
 * document and the journal of traces. The first fixture covers clocking by code, recording by
 * hand, outings, corrections, managers' decisions and the bounds on wrong codes. The second gives
 * each role its own device and puts the document access rules to the test directly. Both share a
 * virtual clock that moves only when a test sets it, so every expected minute can be worked out by
 * hand. Minutes count from the worker's local midnight, while moments are UTC milliseconds.
 */
#include "tests/server/server_fixture.h"

#include "base/clock.h"
#include "common/models/code_pointage.h"
#include "common/models/journee_presence.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"

namespace zerya::test {
namespace {

// Tuesday 10 March 2026, 18:00 UTC: the server's now. The workers' devices
// are at UTC+1, so 07:05 UTC is 08:05 on their clock.
const QDateTime kPresNow(QDate(2026, 3, 10), QTime(18, 0), Qt::UTC);
// Minutes to add to UTC to get the workers' time, sent with requests as decalageMin. The server
// needs it to turn a moment into a local day and minute: 07:05 UTC is 425 + 60 = 485.
constexpr int kPresDecalage = 60;

// Takes UTC hours, so a local time is written one hour earlier: presAt(16, 30) is 17:30 for the
// workers, minute 1050. The day is the UTC one too, which matters near midnight.
qint64 presAt(int hourUtc, int minute, const QDate& day = QDate(2026, 3, 10))
{
    return QDateTime(day, QTime(hourUtc, minute), Qt::UTC).toMSecsSinceEpoch();
}

// A base of its own, because C++ builds base classes in the order they are listed: the fixtures
// name it before ServerTest, so the clock is in place first and is taken down last.
class PresClock {
protected:
    // Declared before scopedClock, which is initialised from it. Members are destroyed in reverse
    // order, so the scope ends while the clock still exists.
    VirtualClock clock{kPresNow};
    ScopedClock scopedClock{clock};
};

// The clock is the process's before the server starts, and stays put.
class PresenceTest : public PresClock, public ServerTest {
protected:
    // Of these six accounts only awa, zoe and chantal are tied to a worker record, by its uid
    // field. The others act through their role or, for rh, through the canHr right.
    TestUser station;
    TestUser admin;
    TestUser rh;
    TestUser awa;
    TestUser zoe;
    TestUser chantal;

    // The accounts come before the seed because the worker records carry their uids. Chantal's
    // record lacks suiviPresence and Bora's has actif false, so that tests can tell followed
    // workers from the rest.
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        station = cloud.createUser("presence");
        admin = cloud.createUser("tenant_admin");
        rh = cloud.createUser("agent", "t1", {QStringLiteral("canHr")});
        awa = cloud.createUser("agent");
        zoe = cloud.createUser("agent");
        chantal = cloud.createUser("agent");
        seed({
            // Monday to Friday 08:00 to 17:00, by default.
            {"tenants/t1/automations/presence", {{"graceMin", 5}, {"antiRebondMin", 2}}},
            {"tenants/t1/rhTravailleurs/w-zoe",
             {{"nom", "Zoé"}, {"uid", zoe.uid}, {"suiviPresence", true}, {"posteNom", "Vendeuse"}}},
            {"tenants/t1/rhTravailleurs/w-awa",
             {{"nom", "Awa"}, {"uid", awa.uid}, {"suiviPresence", true}, {"posteNom", "Caissière"}}},
            {"tenants/t1/rhTravailleurs/w-chantal", {{"nom", "Chantal"}, {"uid", chantal.uid}}},
            {"tenants/t1/rhTravailleurs/w-bora", {{"nom", "Bora"}, {"suiviPresence", true}, {"actif", false}}},
        });
    }

    // Changes who later calls are made as, and the change lasts until the next as(). The app is
    // installed again after the sign-in, so that call() and refusal() run for the new account.
    void as(const TestUser& user)
    {
        cloud.device.signIn(user);
        installApp();
    }

    // The message of a refused call ("" when it succeeded).
    QString refusalMessage(const QString& name, const QVariantMap& data)
    {
        // Built on the device's current sign-in, so the refusal is the one met by the account last
        // passed to as(). Only CallableException is turned into a message; another exception fails
        // the test.
        data::CallableClient client(server->url(), cloud.auth());
        try {
            await(client.call(name, data));
        } catch (const data::CallableException& e) {
            return e.message();
        }
        return {};
    }

    // Leaves the station signed in. A test that needs the key fetches it first, then calls as()
    // for the worker; the other way round, the scan would be sent by the station.
    QString secret()
    {
        as(station);
        return call("presenceSecret").value("secret").toString();
    }

    // The code shown at a given moment, computed from the key as the tests' stand for the
    // station's screen. The same key and moment give the same code, so no screen has to be read.
    static QString codeAt(const QString& secret, qint64 ms)
    {
        return models::codePointage(secret, QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }

    // A code of none of the three slices around ms.
    static QString wrongCodeAt(const QString& secret, qint64 ms)
    {
        // The server also takes the codes of the slices just before and after, so all three have
        // to be avoided for a code to be surely wrong.
        const QStringList right{codeAt(secret, ms - 30000), codeAt(secret, ms), codeAt(secret, ms + 30000)};
        // Tries 000000, then 000001 and so on, padded to six digits. At most three values are
        // ruled out, so the loop ends by 000003 at the latest.
        QString wrong = QStringLiteral("000000");
        for (int n = 1; right.contains(wrong); ++n)
            wrong = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        // The result depends only on the key and the moment: repeated calls with the same
        // arguments send the same wrong code again.
        return wrong;
    }

    // The server's clock at ms: a scan sent live reaches it at once.
    void serverAt(qint64 ms) { clock.setNow(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)); }

    // The code and the moment are separate arguments, so a test can pair a code with a moment it
    // does not belong to. The worker is not named in the request: the server finds the record from
    // the signed-in account.
    static QVariantMap scan(const QString& code, const char* sens, qint64 atMs)
    {
        return {{"code", code}, {"sens", sens}, {"atMs", atMs}, {"decalageMin", kPresDecalage}, {"source", "code"}};
    }

    // The request as the device's outbox replays it.
    static QVariantMap queued(QVariantMap request)
    {
        // The map is taken by value, so the caller's request stays a live one and can be sent both
        // ways in the same test.
        request.insert("enFile", true);
        return request;
    }

    // The kinds of trace in the workspace's journal, with repeats kept. They are sorted so that an
    // expected list does not depend on the order in which the query returns documents.
    QStringList journalWhat()
    {
        QStringList quoi;
        for (const QVariantMap& trace : journal())
            quoi << trace.value("quoi").toString();
        quoi.sort();
        return quoi;
    }

    // One document per worker and local day, with the day first: 2026-03-10_w-awa. The day has to
    // be the worker's local date, not the UTC one.
    static QString dayPath(const char* jour, const char* worker)
    {
        return QStringLiteral("tenants/t1/rhPresence/%1_%2").arg(QLatin1String(jour), QLatin1String(worker));
    }

    // Read from the backend itself and not through a signed-in device, so the access rules do not
    // limit the result and the current account does not matter.
    QList<QVariantMap> journal()
    {
        return cloud.backend->runSync([](cloud::local::LocalBackend& b) {
            cloud::QuerySpec spec;
            spec.collectionPath = QStringLiteral("tenants/t1/rhPresenceJournal");
            QList<QVariantMap> out;
            for (const cloud::local::StoredDoc& d : b.documents().query(spec))
                out << d.data;
            return out;
        });
    }

    // Awa clocked in at 08:12 her time with an outing, laid down by the server.
    void awaArrived()
    {
        // The numbers agree with each other: 07:12 UTC is 08:12 local, 8 × 60 + 12 = 492, and the
        // outing runs from 10:00 to 10:30. Writing the document directly leaves no trace, so the
        // journal is still empty afterwards and tests can count from zero.
        put(dayPath("2026-03-10", "w-awa"),
            {{"travailleurId", "w-awa"},
             {"nom", "Awa"},
             {"jour", "2026-03-10"},
             {"arriveeMin", 492},
             {"arriveeReelleMin", 492},
             {"arriveeAtMs", presAt(7, 12)},
             {"sourceArrivee", "qr"},
             {"graceMin", 5},
             {"deplacements", QVariantList{QVariantMap{{"id", "d1"}, {"motif", "Banque"}, {"debutMin", 600},
                                                       {"finMin", 630}, {"paye", false}, {"statut", "attente"}}}}});
    }
};

// The key is created on the first request and then shared: each reader allowed to have it gets the
// same value until a manager renews it. Reading and renewing are separate permissions, and the
// station has only the first.
TEST_F(PresenceTest, TheSecretGoesToTheStationAndManagersNeverToAWorker)
{
    const QString first = secret();
    // 256 bits at six bits a character need 43 characters when no padding is added.
    EXPECT_EQ(first.size(), 43) << "32 bytes in base64url";
    EXPECT_EQ(stored("tenants/t1/serverSecrets/presence")->value("secret").toString(), first);
    EXPECT_EQ(call("presenceSecret").value("graceMin").toInt(), 5);

    as(admin);
    EXPECT_EQ(call("presenceSecret").value("secret").toString(), first) << "created once";
    as(rh);
    EXPECT_EQ(call("presenceSecret").value("secret").toString(), first);
    as(awa);
    EXPECT_EQ(refusal("presenceSecret"), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("presenceRenouvelerSecret"), "PERMISSION_DENIED");
    as(station);
    EXPECT_EQ(refusal("presenceRenouvelerSecret"), "PERMISSION_DENIED") << "renewing is a manager's";

    as(rh);
    call("presenceRenouvelerSecret");
    // secret() signs the station in again, so this also shows that the station receives the
    // renewed key through its ordinary request.
    EXPECT_NE(secret(), first);
}

// Keeps the moment fixed and shifts only the code, to find how far from its own slice a code is
// still accepted: one slice of 30 seconds on either side, not two.
TEST_F(PresenceTest, ACodeIsTakenFromItsSliceOrTheNeighbouringOnes)
{
    const QString key = secret();
    // Twelve seconds past the minute, so that each step of 30 seconds lands inside a slice and not
    // on its edge.
    const qint64 at = presAt(7, 5, QDate(2026, 3, 10)) + 12000;
    serverAt(at);
    const struct {
        int slices;
        const char* expected;
    } cases[] = {{-2, "INVALID_ARGUMENT"}, {-1, ""}, {0, ""}, {1, ""}, {2, "INVALID_ARGUMENT"}};
    as(awa);
    for (const auto& c : cases) {
        // Each accepted one is a repeat of the first: the day's arrival stays 08:05.
        const qint64 codeMs = at + c.slices * 30000;
        // The moment sent stays the same in all five requests. With a shift of 1 the code is that
        // of 08:05:42 for a scan dated 08:05:12, and it is accepted; with 2 it is that of 08:06:12
        // and refused.
        EXPECT_EQ(refusal("pointerPresence", scan(codeAt(key, codeMs), "arrivee", at)), c.expected) << c.slices;
    }
    // The third wrong code of this test, after the shifts of -2 and 2. It stays below the five
    // errors after which a worker is held, so the message is still the one for a wrong code.
    EXPECT_EQ(refusalMessage("pointerPresence", scan(wrongCodeAt(key, at), "arrivee", at)),
              QStringLiteral("Code invalide ou expiré. Regardez le code affiché sur le poste."));
}

TEST_F(PresenceTest, TheMinuteAloneMomentsOutOfReachAndUnfollowedWorkersAreRefused)
{
    const QString key = secret();
    as(awa);
    // The station's minute can be written by anyone who knows the workspace.
    QVariantMap minuteOnly = scan("", "arrivee", presAt(7, 5));
    // The minute is given in full and is plausible, yet the empty code decides: the station's
    // minute proves nothing about being in front of its screen.
    minuteOnly.insert("quand", "2026-03-10 08:05");
    minuteOnly.insert("source", "qr");
    EXPECT_EQ(refusalMessage("pointerPresence", minuteOnly),
              QStringLiteral("Ce code QR ne porte pas de code de pointage : scannez l'écran du poste."));
    EXPECT_EQ(refusal("pointerPresence", minuteOnly), "INVALID_ARGUMENT");

    // Three minutes ahead of the server, 18:03, and eight days behind it. Each is sent with the
    // right code for its own moment, so it is the moment that is refused, with INVALID_ARGUMENT
    // and not the FAILED_PRECONDITION given to a merely late live scan.
    const qint64 future = kPresNow.toMSecsSinceEpoch() + 3 * 60000;
    const qint64 old = kPresNow.addDays(-8).toMSecsSinceEpoch();
    EXPECT_EQ(refusal("pointerPresence", scan(codeAt(key, future), "arrivee", future)), "INVALID_ARGUMENT");
    EXPECT_EQ(refusal("pointerPresence", scan(codeAt(key, old), "arrivee", old)), "INVALID_ARGUMENT");
    EXPECT_FALSE(stored(dayPath("2026-03-10", "w-awa")));

    as(chantal);
    EXPECT_EQ(refusal("pointerPresence", scan(codeAt(key, presAt(7, 5)), "arrivee", presAt(7, 5))),
              "FAILED_PRECONDITION");
    as(admin);
    EXPECT_EQ(refusal("pointerPresence", scan(codeAt(key, presAt(7, 5)), "arrivee", presAt(7, 5))),
              "FAILED_PRECONDITION") << "no worker record";
}

// Follows one day from arrival to exit. Arrivals and exits are treated differently: a later
// arrival changes nothing in the document, while a later exit replaces the one before.
TEST_F(PresenceTest, TheFirstArrivalStandsAndRepeatsWriteNothing)
{
    const QString key = secret();
    as(awa);
    const qint64 at = presAt(7, 9); // 08:09 her time
    serverAt(at);
    const QVariantMap first = call("pointerPresence", scan(codeAt(key, at), "arrivee", at));
    EXPECT_EQ(first.value("sens").toString(), "arrivee");
    EXPECT_EQ(first.value("arriveeReelleMin").toInt(), 489);
    EXPECT_EQ(first.value("arriveeMin").toInt(), 489);
    // The grace is taken off the real minute: 489 − 5 = 484. Lateness is then counted from the
    // planned start, 484 − 480 = 4, while arriveeMin keeps the real 489.
    EXPECT_EQ(first.value("retenueMin").toInt(), 484);
    EXPECT_EQ(first.value("retardMin").toInt(), 4);
    EXPECT_EQ(first.value("graceMin").toInt(), 5);
    EXPECT_EQ(first.value("horaireDebutMin").toInt(), 480);
    EXPECT_EQ(first.value("horaireFinMin").toInt(), 1020);
    EXPECT_TRUE(first.value("ouvre").toBool());
    EXPECT_FALSE(first.value("ferie").toBool());
    EXPECT_TRUE(first.value("pointe").toBool());
    EXPECT_FALSE(first.value("dejaArrive").toBool());
    EXPECT_FALSE(first.value("rebond").toBool());
    // The whole document is kept for comparison, so a repeat that touched even one field, such as
    // the time of last change, would be noticed.
    const QVariantMap day = stored(dayPath("2026-03-10", "w-awa")).value();
    EXPECT_EQ(day.value("sourceArrivee").toString(), "code");
    EXPECT_EQ(day.value("arriveeAtMs").toLongLong(), at);
    EXPECT_EQ(day.value("nom").toString(), "Awa");

    // The settings ignore repeats within two minutes. The same moment and one 60 seconds later are
    // therefore rebounds, while 08:40, 31 minutes after the first, is a separate scan that finds
    // the arrival already made.
    const struct {
        const char* what;
        qint64 atMs;
        qint64 serverMs; // past the first: a write would stamp another majAt
        bool enFile;
        bool rebond;
        bool dejaArrive;
    } repeats[] = {
        {"the outbox replays the same request", at, kPresNow.toMSecsSinceEpoch(), true, true, false},
        {"a second scan a minute later", at + 60000, at + 61000, false, true, false},
        {"a later arrival", presAt(7, 40), presAt(7, 40) + 1000, false, false, true},
    };
    for (const auto& r : repeats) {
        // The clock is moved before each call because a live scan must be recent for the server.
        // The replay keeps its old moment under a clock at 18:00, which is accepted only because
        // it is marked as queued.
        serverAt(r.serverMs);
        const QVariantMap request = scan(codeAt(key, r.atMs), "arrivee", r.atMs);
        const QVariantMap again = call("pointerPresence", r.enFile ? queued(request) : request);
        EXPECT_EQ(again.value("rebond").toBool(), r.rebond) << r.what;
        EXPECT_EQ(again.value("dejaArrive").toBool(), r.dejaArrive) << r.what;
        EXPECT_EQ(again.value("arriveeMin").toInt(), 489) << r.what;
        EXPECT_EQ(stored(dayPath("2026-03-10", "w-awa")).value(), day) << r.what;
    }

    // Exits: the last one counts.
    const qint64 out = presAt(16, 30);
    serverAt(out);
    const QVariantMap exit = call("pointerPresence", scan(codeAt(key, out), "sortie", out));
    EXPECT_EQ(exit.value("sens").toString(), "sortie");
    EXPECT_EQ(exit.value("sortieMin").toInt(), 1050);
    // Overtime is the exit past the planned end: 17:30 is 1050, and 1050 − 1020 = 30.
    EXPECT_EQ(exit.value("heuresSupMin").toInt(), 30);
    // With no outing that day, the time worked is simply exit less arrival: 561 minutes.
    EXPECT_EQ(exit.value("travailMin").toInt(), 1050 - 489);
    // Fifteen minutes after the first exit, well past the two minutes in which a repeat is
    // ignored, so it counts as a new exit at 17:45, minute 1065.
    const qint64 later = presAt(16, 45);
    serverAt(later);
    EXPECT_EQ(call("pointerPresence", scan(codeAt(key, later), "sortie", later)).value("sortieMin").toInt(), 1065);
    EXPECT_EQ(stored(dayPath("2026-03-10", "w-awa"))->value("sortieMin").toInt(), 1065);
}

// The outbox may deliver a scan made offline after a later one.
TEST_F(PresenceTest, LateReplaysKeepTheEarliestArrivalAndTheLastExit)
{
    const QString key = secret();
    as(awa);
    // The order is the awkward one: 08:30 then 07:55 for the arrival, 17:45 then 17:20 for the
    // exit. What is kept depends on the moments and not on the order of delivery, so 475 replaces
    // 510 and 1040 does not replace 1065. The scans are queued because the server's clock stays at
    // 18:00 UTC.
    for (const auto& [sens, at] : {std::pair{"arrivee", presAt(7, 30)}, std::pair{"arrivee", presAt(6, 55)},
                                   std::pair{"sortie", presAt(16, 45)}, std::pair{"sortie", presAt(16, 20)}})
        call("pointerPresence", queued(scan(codeAt(key, at), sens, at)));
    const QVariantMap day = stored(dayPath("2026-03-10", "w-awa")).value();
    EXPECT_EQ(day.value("arriveeMin").toInt(), 475);
    EXPECT_EQ(day.value("arriveeAtMs").toLongLong(), presAt(6, 55));
    EXPECT_EQ(day.value("sortieMin").toInt(), 1065);
}

// The day document is chosen after the offset is applied. Using the UTC date would file the start
// of a night under the day before.
TEST_F(PresenceTest, TheDayIsTheWorkersLocalOne)
{
    const QString key = secret();
    as(awa);
    // 23:30 UTC on the 9th is 00:30 on the 10th at UTC+1.
    const qint64 at = presAt(23, 30, QDate(2026, 3, 9));
    serverAt(at);
    // Thirty minutes after local midnight. The minute and the day must come from the same shifted
    // moment, or this would read 1410 on the 9th.
    EXPECT_EQ(call("pointerPresence", scan(codeAt(key, at), "arrivee", at)).value("arriveeMin").toInt(), 30);
    EXPECT_TRUE(stored(dayPath("2026-03-10", "w-awa")));
    EXPECT_FALSE(stored(dayPath("2026-03-09", "w-awa")));
}

// Stored before such spans were refused, 23:40 to 17:00 plans no service:
// a minute's presence that night is no overtime, the day no working day.
TEST_F(PresenceTest, AReversedSpanStoredEarlierPlansNoServiceThatDay)
{
    // Written straight to the store, since the access rules refuse such a span from a device. The
    // key mar is the entry that applies to the 10th, a Tuesday.
    put("tenants/t1/automations/presence",
        {{"horaire", QVariantMap{{"mar", QVariantMap{{"ouvre", true}, {"debut", "23:40"}, {"fin", "17:00"}}}}}});
    as(station);
    serverAt(presAt(22, 25)); // 23:25 on the workers' clock
    // Recording by hand needs no code and names the worker in the request, unlike a scan, where
    // the account tells who it is.
    const auto manuel = [](const char* sens, qint64 atMs) {
        return QVariantMap{{"travailleurId", "w-zoe"}, {"sens", sens}, {"atMs", atMs}, {"decalageMin", kPresDecalage}};
    };
    call("presenceManuelle", manuel("arrivee", presAt(22, 24)));
    const QVariantMap reply = call("presenceManuelle", manuel("sortie", presAt(22, 25)));
    EXPECT_FALSE(reply.value("ouvre").toBool());
    // With no service planned there is no end to report, so the field is left out and not sent as
    // zero, which would read as midnight.
    EXPECT_FALSE(reply.contains("horaireFinMin"));
    // Were 17:00 taken as the end, an exit at 23:25 would give 1405 − 1020 = 385 minutes of
    // overtime.
    EXPECT_EQ(reply.value("heuresSupMin").toInt(), 0);
    EXPECT_EQ(reply.value("partiTotMin").toInt(), 0);
    EXPECT_EQ(reply.value("absenceMin").toInt(), 0);
    EXPECT_EQ(reply.value("travailMin").toInt(), 1);

    // The day view must reach the same result as the reply to the exit, or the list would show
    // overtime that the recording did not.
    as(admin);
    const QVariantMap jour = call("presenceJournee", {{"jour", "2026-03-10"}, {"decalageMin", kPresDecalage}});
    EXPECT_FALSE(jour.value("ouvre").toBool());
    // Hides the fixture's account of the same name within this test. It stays empty when the
    // worker is not in the list.
    QVariantMap zoe;
    for (const QVariant& l : jour.value("lignes").toList())
        if (l.toMap().value("travailleurId") == "w-zoe")
            zoe = l.toMap();
    // Minute 23 × 60 + 25. An empty line would give 0 here, so this check also shows that the line
    // was found before its overtime is read as zero.
    EXPECT_EQ(zoe.value("sortieMin").toInt(), 1405);
    EXPECT_EQ(zoe.value("heuresSupMin").toInt(), 0);
}

// Recording by hand is for the station and managers. It leaves a trace in two places, in the day
// itself and in the workspace's journal, since no code vouches for the moment.
TEST_F(PresenceTest, TheStationRecordsByHandAndAWorkerCannot)
{
    // 08:00 local, ten hours or more before the server's now. It is accepted without being marked
    // as queued: the limit on late scans concerns codes, not entries made by hand.
    const QVariantMap request{{"travailleurId", "w-zoe"}, {"sens", "arrivee"}, {"atMs", presAt(7, 0)},
                              {"decalageMin", kPresDecalage}};
    as(awa);
    EXPECT_EQ(refusal("presenceManuelle", request), "PERMISSION_DENIED");
    EXPECT_FALSE(stored(dayPath("2026-03-10", "w-zoe")));

    as(station);
    const QVariantMap reply = call("presenceManuelle", request);
    EXPECT_EQ(reply.value("arriveeMin").toInt(), 480);
    EXPECT_EQ(reply.value("retardMin").toInt(), 0);
    const QVariantMap day = stored(dayPath("2026-03-10", "w-zoe")).value();
    EXPECT_EQ(day.value("sourceArrivee").toString(), "manuel");
    const QVariantList trace = day.value("journal").toList();
    ASSERT_EQ(trace.size(), 1);
    EXPECT_EQ(trace.at(0).toMap().value("quoi").toString(), "arrivee_manuelle");
    EXPECT_EQ(trace.at(0).toMap().value("par").toString(), station.uid);
    // The trace is dated when the entry was made, 18:00 UTC, and not at the arrival it records, so
    // an entry made afterwards can be recognised as such.
    EXPECT_EQ(trace.at(0).toMap().value("atMs").toLongLong(), kPresNow.toMSecsSinceEpoch());
    ASSERT_EQ(journal().size(), 1);
    EXPECT_EQ(journal().at(0).value("travailleurId").toString(), "w-zoe");

    // Replayed by the outbox: nothing more.
    EXPECT_TRUE(call("presenceManuelle", request).value("rebond").toBool());
    EXPECT_EQ(journal().size(), 1);

    QVariantMap chantalRequest = request;
    chantalRequest.insert("travailleurId", "w-chantal");
    // The two refusals are distinct: a record exists but is not followed for attendance, or, in
    // the next case, there is no such record at all.
    EXPECT_EQ(refusal("presenceManuelle", chantalRequest), "FAILED_PRECONDITION");
    chantalRequest.insert("travailleurId", "w-personne");
    EXPECT_EQ(refusal("presenceManuelle", chantalRequest), "NOT_FOUND");
    as(rh);
    QVariantMap exit = request;
    exit.insert("sens", "sortie");
    exit.insert("atMs", presAt(16, 0));
    // 16:00 UTC is 17:00 local, minute 1020. The manager goes through the same function as the
    // station.
    EXPECT_EQ(call("presenceManuelle", exit).value("sortieMin").toInt(), 1020);
}

// Checks the outing's states in order: refused before an arrival, no return without an open
// outing, one open outing at a time, then closed by the return.
TEST_F(PresenceTest, OutingsOpenAfterAnArrivalAndCloseOnce)
{
    const QVariantMap leave{{"motif", "Banque"}, {"atMs", presAt(9, 0)}, {"decalageMin", kPresDecalage}};
    // A return is the same call with fin set. It names no outing: the server closes the one that
    // is open.
    const QVariantMap back{{"fin", true}, {"motif", "retour"}, {"atMs", presAt(9, 40)}, {"decalageMin", kPresDecalage}};
    as(awa);
    EXPECT_EQ(refusal("presenceDeplacement", leave), "FAILED_PRECONDITION") << "no arrival yet";
    awaArrived();
    // The arrival laid down just before already holds an outing, but that one ended at minute 630,
    // so nothing is open to close.
    EXPECT_EQ(refusal("presenceDeplacement", back), "FAILED_PRECONDITION") << "no outing open";
    const QString id = call("presenceDeplacement", leave).value("deplacementId").toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(refusal("presenceDeplacement", leave), "FAILED_PRECONDITION") << "already out";
    call("presenceDeplacement", back);
    const QVariantList outings = stored(dayPath("2026-03-10", "w-awa"))->value("deplacements").toList();
    // The earlier outing d1 keeps its place and the new one is added after it, hence the index 1
    // below.
    ASSERT_EQ(outings.size(), 2);
    const models::Deplacement d = models::Deplacement::fromMap(outings.at(1).toMap());
    EXPECT_EQ(d.id, id);
    // The reason given on leaving stands; the one sent with the return does not replace it.
    EXPECT_EQ(d.motif, "Banque");
    EXPECT_EQ(d.debutMin, 600);
    // 09:40 UTC is 10:40 local, minute 640. The outing lasts 40 minutes and stays unpaid and
    // awaiting a decision until a manager makes one.
    EXPECT_EQ(d.finMin, 640);
    EXPECT_FALSE(d.paye);
    EXPECT_EQ(d.statut, "attente");
}

// The view holds a line for each followed and active worker, present or not, so an absence shows
// as a line and not as a gap.
TEST_F(PresenceTest, TheDayListsTheFollowedWorkersByName)
{
    awaArrived();
    as(awa);
    EXPECT_EQ(refusal("presenceJournee", {{"decalageMin", kPresDecalage}}), "PERMISSION_DENIED");
    as(station);
    // No day is given: the server takes today by the workers' offset, 19:00 on the 10th here.
    const QVariantMap day = call("presenceJournee", {{"decalageMin", kPresDecalage}});
    EXPECT_EQ(day.value("jour").toString(), "2026-03-10");
    EXPECT_TRUE(day.value("ouvre").toBool());
    EXPECT_FALSE(day.value("ferie").toBool());
    const QVariantList lignes = day.value("lignes").toList();
    ASSERT_EQ(lignes.size(), 2) << "Chantal is not followed, Bora no longer works here";
    // Zoé was seeded before Awa, so this order comes from the sorting by name and not from the
    // order of creation.
    const models::LigneJournee a = models::LigneJournee::fromMap(lignes.at(0).toMap());
    const models::LigneJournee z = models::LigneJournee::fromMap(lignes.at(1).toMap());
    EXPECT_EQ(a.nom, "Awa");
    EXPECT_EQ(a.posteNom, "Caissière");
    EXPECT_EQ(a.arriveeMin, 492);
    EXPECT_EQ(a.graceMin, 5);
    // 492 − 5 = 487, which is 7 minutes past the start at 480.
    EXPECT_EQ(a.situation.retardMin, 7);
    EXPECT_EQ(a.situation.retenueMin, 487);
    ASSERT_EQ(a.deplacements.size(), 1);
    EXPECT_EQ(a.deplacements.at(0).dureeMin(), 30);
    EXPECT_EQ(z.nom, "Zoé");
    EXPECT_EQ(z.travailleurId, "w-zoe");
    EXPECT_FALSE(z.arriveeMin);
    EXPECT_FALSE(z.situation.pointe);
    // The whole planned service, 1020 − 480. The server's now is 19:00 for the workers, so the day
    // is over and none of it remains to come.
    EXPECT_EQ(z.situation.absenceMin, 540);

    // Saturday the 14th, asked by a manager.
    as(rh);
    const QVariantMap saturday = call("presenceJournee", {{"jour", "2026-03-14"}, {"decalageMin", kPresDecalage}});
    EXPECT_FALSE(saturday.value("ouvre").toBool());
    // A day without service still lists the same workers; only the day's own flag changes.
    EXPECT_EQ(saturday.value("lignes").toList().size(), 2);
}

// Erasing has two depths: one part of the day, which leaves the document and its own trace in
// place, or the whole day, which removes the document. The journal outside the day is what keeps
// the trace in the second case.
TEST_F(PresenceTest, ErasingIsAManagersAndLeavesATrace)
{
    awaArrived();
    const QVariantMap arrival{{"jour", "2026-03-10"}, {"travailleurId", "w-awa"}, {"quoi", "arrivee"}};
    // Both refusals come before the accepted call, so the day still has its arrival and the
    // refusal cannot be due to an empty day.
    for (const TestUser* who : {&awa, &station}) {
        as(*who);
        EXPECT_EQ(refusal("presenceEffacer", arrival), "PERMISSION_DENIED") << who->role.toStdString();
    }
    as(rh);
    call("presenceEffacer", arrival);
    const QVariantMap day = stored(dayPath("2026-03-10", "w-awa")).value();
    EXPECT_FALSE(day.contains("arriveeMin"));
    // The grace was stored with the arrival and applies to it alone, so it goes with it. The
    // outing belongs to the day and stays.
    EXPECT_FALSE(day.contains("graceMin"));
    EXPECT_EQ(day.value("deplacements").toList().size(), 1);
    const QVariantMap trace = day.value("journal").toList().value(0).toMap();
    EXPECT_EQ(trace.value("quoi").toString(), "effacer_arrivee");
    EXPECT_EQ(trace.value("par").toString(), rh.uid);

    QVariantMap all = arrival;
    all.insert("quoi", "tout");
    call("presenceEffacer", all);
    // The day's own trace of the first correction disappears with the document. The two entries
    // counted next are read from the separate journal.
    EXPECT_FALSE(stored(dayPath("2026-03-10", "w-awa")));
    const QList<QVariantMap> kept = journal();
    ASSERT_EQ(kept.size(), 2);
    QStringList quoi;
    for (const QVariantMap& k : kept) {
        quoi << k.value("quoi").toString();
        EXPECT_EQ(k.value("jour").toString(), "2026-03-10");
        EXPECT_EQ(k.value("travailleurId").toString(), "w-awa");
    }
    quoi.sort();
    EXPECT_EQ(quoi, (QStringList{"effacer_arrivee", "effacer_tout"}));
    // The day no longer exists, so a second erasure is reported as not found instead of passing as
    // done.
    EXPECT_EQ(refusal("presenceEffacer", all), "NOT_FOUND");
}

// Managers settle whether an outing is paid and how much overtime is accepted. A refused or failed
// decision adds no trace, which the counts at the end rely on.
TEST_F(PresenceTest, OutingsAndOvertimeAreDecidedByManagersOnly)
{
    awaArrived();
    const QVariantMap outing{{"jour", "2026-03-10"}, {"travailleurId", "w-awa"}, {"deplacementId", "d1"}, {"paye", true}};
    // More than a day holds: 24 × 60 = 1440. The server brings the value down to that and answers
    // with what it stored, without refusing the call.
    const QVariantMap overtime{{"jour", "2026-03-10"}, {"travailleurId", "w-awa"}, {"minutes", 2000}};
    for (const TestUser* who : {&awa, &station}) {
        as(*who);
        EXPECT_EQ(refusal("presenceValiderDeplacement", outing), "PERMISSION_DENIED") << who->role.toStdString();
        EXPECT_EQ(refusal("presenceValiderHeuresSup", overtime), "PERMISSION_DENIED") << who->role.toStdString();
    }
    as(admin);
    call("presenceValiderDeplacement", outing);
    EXPECT_EQ(call("presenceValiderHeuresSup", overtime).value("heuresSupValideesMin").toInt(), 1440) << "clamped";
    QVariantMap missing = outing;
    // An outing absent from the day. The day and the worker are right, so the answer concerns the
    // outing alone.
    missing.insert("deplacementId", "d9");
    EXPECT_EQ(refusal("presenceValiderDeplacement", missing), "NOT_FOUND");

    const QVariantMap day = stored(dayPath("2026-03-10", "w-awa")).value();
    const models::Deplacement d = models::Deplacement::fromMap(day.value("deplacements").toList().at(0).toMap());
    EXPECT_TRUE(d.paye);
    EXPECT_EQ(d.statut, "tranche");
    EXPECT_EQ(day.value("heuresSupValideesMin").toInt(), 1440);
    QStringList quoi;
    for (const QVariant& t : day.value("journal").toList())
        quoi << t.toMap().value("quoi").toString();
    // Not sorted here: the day's own journal keeps the order in which the decisions were made.
    EXPECT_EQ(quoi, (QStringList{"deplacement_paye", "heures_sup"}));
    EXPECT_EQ(journal().size(), 2);
}

// Five errors hold a worker for ten minutes from the time they were made. While held, the right
// code is refused too: an answer that differed would tell someone trying codes that one had been
// right.
TEST_F(PresenceTest, WrongCodesAreBoundedPerWorkerEvenTheRightOneUntilTheWindowPasses)
{
    const QString key = secret();
    const qint64 at = presAt(7, 5);
    // The clock stays here for the five errors and the two attempts that follow, so the window's
    // end can be worked out exactly.
    serverAt(at);
    as(awa);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(refusal("pointerPresence", scan(wrongCodeAt(key, at), "arrivee", at)), "INVALID_ARGUMENT") << i;
    const QVariantMap right = scan(codeAt(key, at), "arrivee", at);
    EXPECT_EQ(refusalMessage("pointerPresence", right),
              QStringLiteral("Trop de codes erronés : réessayez dans quelques minutes."));
    // Marking the request as queued must not be a way round the bound, so the flag does not change
    // the answer.
    EXPECT_EQ(refusal("pointerPresence", queued(right)), "RESOURCE_EXHAUSTED") << "a replay is held too";
    EXPECT_FALSE(stored(dayPath("2026-03-10", "w-awa")));

    // Each refusal is traced; the attempts past the bound share one trace.
    EXPECT_EQ(journalWhat(), (QStringList{"code_errone", "code_errone", "code_errone", "code_errone", "code_errone",
                                          "essais_bornes"}));
    for (const QVariantMap& trace : journal()) {
        EXPECT_EQ(trace.value("travailleurId").toString(), "w-awa");
        EXPECT_EQ(trace.value("par").toString(), awa.uid);
        EXPECT_EQ(trace.value("pointageAtMs").toLongLong(), at);
        if (trace.value("quoi") == "essais_bornes") {
            // The two attempts past the bound, one for the message and one as a replay. The shared
            // trace counts them instead of growing the journal with each new try.
            EXPECT_EQ(trace.value("tentatives").toInt(), 2);
        }
    }

    as(zoe);
    // The very request refused to Awa. It names nobody, so the account alone decides whose errors
    // and whose day are concerned.
    EXPECT_EQ(refusal("pointerPresence", right), "") << "Awa's errors do not hold Zoé";

    as(awa);
    // 08:15 local. One second earlier the worker is still held; at the exact end the window is
    // over, so the limit itself belongs to the free side.
    const qint64 windowEnd = at + 10 * 60000;
    serverAt(windowEnd - 1000);
    EXPECT_EQ(refusal("pointerPresence", scan(codeAt(key, windowEnd - 1000), "arrivee", windowEnd - 1000)),
              "RESOURCE_EXHAUSTED");
    serverAt(windowEnd);
    call("pointerPresence", scan(codeAt(key, windowEnd), "arrivee", windowEnd));
    // The arrival is that of the accepted scan. The attempts made while held left no moment behind
    // to be taken as an earlier arrival.
    EXPECT_EQ(stored(dayPath("2026-03-10", "w-awa"))->value("arriveeAtMs").toLongLong(), windowEnd);
}

// A second bound counts errors across the workspace. Without it, spreading the tries over many
// accounts would keep each one under its own limit.
TEST_F(PresenceTest, TheWorkspaceBoundHoldsAgainstSeveralAccountsGuessingTogether)
{
    const QString key = secret();
    const qint64 at = presAt(7, 5);
    serverAt(at);
    // Six accounts with five errors each make thirty, and none passes its personal bound, so each
    // try is still answered as a wrong code.
    for (int n = 0; n < 6; ++n) {
        const TestUser guesser = cloud.createUser("agent");
        // Each account needs a followed worker record, or it would be refused for want of one and
        // its wrong codes would not reach the check under test.
        put(QStringLiteral("tenants/t1/rhTravailleurs/w-g%1").arg(n),
            {{"nom", QStringLiteral("Gardien %1").arg(n)}, {"uid", guesser.uid}, {"suiviPresence", true}});
        as(guesser);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(refusal("pointerPresence", scan(wrongCodeAt(key, at), "arrivee", at)), "INVALID_ARGUMENT");
    }
    // Zoé has made no error and sends the right code. Only the workspace's count can hold her, and
    // the message differs so that she knows to ask for an entry by hand.
    as(zoe);
    const QVariantMap right = scan(codeAt(key, at), "arrivee", at);
    EXPECT_EQ(refusalMessage("pointerPresence", right),
              QStringLiteral("Trop de codes erronés sur le poste ces dernières minutes : réessayez dans quelques "
                             "minutes, ou demandez à un responsable de vous enregistrer à la main."));
    EXPECT_FALSE(stored(dayPath("2026-03-10", "w-zoe")));

    // The errors were all made at the same clock time, so ten minutes later the whole count has
    // lapsed.
    const qint64 later = at + 10 * 60000;
    serverAt(later);
    EXPECT_EQ(refusal("pointerPresence", scan(codeAt(key, later), "arrivee", later)), "");
}

// A code photographed in the morning, sent in the evening.
TEST_F(PresenceTest, AnOldCodeSentLiveWaitsForAManagerAndQueuedIsClockedAtItsMoment)
{
    const QString key = secret();
    as(awa);
    const qint64 morning = presAt(7, 5);
    const QVariantMap old = scan(codeAt(key, morning), "arrivee", morning);
    // Six times, and once more below: beyond the five errors that would hold the worker if a late
    // scan with a right code were counted as a wrong one.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(refusalMessage("pointerPresence", old),
                  QStringLiteral("Ce pointage est daté de plus de deux minutes : il n'est pas enregistré et attend la "
                                 "confirmation d'un responsable, qui peut le poser à la main au poste."));
    EXPECT_EQ(refusal("pointerPresence", old), "FAILED_PRECONDITION");
    EXPECT_FALSE(stored(dayPath("2026-03-10", "w-awa"))) << "not clocked";
    const QList<QVariantMap> traces = journal();
    // Repeating the same claim must not fill the journal, or a worker pressing the button again
    // would bury the managers' list.
    ASSERT_EQ(traces.size(), 1) << "the same claim, one trace";
    EXPECT_EQ(traces.at(0).value("quoi").toString(), "pointage_a_confirmer");
    EXPECT_EQ(traces.at(0).value("travailleurId").toString(), "w-awa");
    EXPECT_EQ(traces.at(0).value("sens").toString(), "arrivee");
    EXPECT_EQ(traces.at(0).value("pointageAtMs").toLongLong(), morning);
    EXPECT_EQ(traces.at(0).value("minute").toInt(), 485);

    // A right code is no guess: the claims held nothing back.
    const qint64 now = kPresNow.toMSecsSinceEpoch();
    // 18:00 UTC is 19:00 local, minute 1140. This live arrival is accepted at once and becomes the
    // day's arrival for now.
    EXPECT_EQ(call("pointerPresence", scan(codeAt(key, now), "arrivee", now)).value("arriveeMin").toInt(), 1140);

    // From the outbox, the morning's scan is the day's arrival.
    EXPECT_EQ(call("pointerPresence", queued(old)).value("arriveeReelleMin").toInt(), 485);
    EXPECT_EQ(stored(dayPath("2026-03-10", "w-awa"))->value("arriveeAtMs").toLongLong(), morning);
    // Still with the code of its own moment.
    const qint64 exit = presAt(16, 0);
    // The code of 18:00 with an exit dated 16:00. The queue excuses the delay but not a code that
    // does not match the moment claimed.
    EXPECT_EQ(refusal("pointerPresence", queued(scan(codeAt(key, now), "sortie", exit))), "INVALID_ARGUMENT");
    EXPECT_FALSE(stored(dayPath("2026-03-10", "w-awa"))->contains("sortieMin"));
}

// The claim waits on the HR desk's day view until a manager records it, at
// the moment claimed; the station and the worker never see it.
TEST_F(PresenceTest, ALateCodeClaimShowsOnTheDayUntilAManagerRecordsIt)
{
    const QString key = secret();
    as(awa);
    const qint64 morning = presAt(7, 5);
    // The clock is at 18:00 UTC, so this live scan is nearly eleven hours late and becomes a
    // claim. The rest of the test depends on it, hence the stop on failure.
    ASSERT_EQ(refusal("pointerPresence", scan(codeAt(key, morning), "arrivee", morning)), "FAILED_PRECONDITION");
    // Asks as whoever is signed in when it is called, so the same lambda shows what each role
    // sees. It also gives an empty list when the worker has no line.
    const auto claimsOf = [this](const char* worker) {
        for (const QVariant& line : call("presenceJournee", {{"jour", "2026-03-10"}}).value("lignes").toList())
            if (line.toMap().value("travailleurId").toString() == QLatin1String(worker))
                return line.toMap().value("aConfirmer").toList();
        return QVariantList{};
    };
    as(station);
    // Left out, not refused: the station may read the day, and receives the same lines without the
    // claims.
    EXPECT_TRUE(claimsOf("w-awa").isEmpty()) << "the kiosk shows no claims";
    as(rh);
    const QVariantList claims = claimsOf("w-awa");
    ASSERT_EQ(claims.size(), 1);
    const QVariantMap claim = claims.first().toMap();
    EXPECT_EQ(claim.value("sens").toString(), "arrivee");
    // 08:05 local, the moment claimed, and not the time at which the scan reached the server.
    EXPECT_EQ(claim.value("minute").toInt(), 485);

    // The claim carries all that the entry by hand needs. Its own moment and offset are sent back
    // unchanged, so the day and minute recorded are those the worker claimed.
    call("presenceManuelle", {{"travailleurId", "w-awa"}, {"sens", "arrivee"}, {"atMs", claim.value("atMs")},
                              {"decalageMin", claim.value("decalageMin")}});
    EXPECT_EQ(stored(dayPath("2026-03-10", "w-awa"))->value("arriveeMin").toInt(), 485);
    // No separate call closes the claim: it stops showing once the arrival is recorded.
    EXPECT_TRUE(claimsOf("w-awa").isEmpty()) << "recorded, the claim is settled";
}

// Finds the age past which a live scan is refused, two minutes, with a case one second on either
// side. Queued scans may be much older, though not without limit: eight days is refused elsewhere.
TEST_F(PresenceTest, OnlyTheQueueBringsAMomentOlderThanTheCodesWindow)
{
    const QString key = secret();
    const qint64 now = kPresNow.toMSecsSinceEpoch();
    const struct {
        const char* what;
        qint64 agoMs;
        bool enFile;
        const char* expected;
    } cases[] = {
        {"sent at once", 0, false, ""},
        {"within the slices and a clock's drift", 119000, false, ""},
        {"just past them", 121000, false, "FAILED_PRECONDITION"},
        {"queued", 121000, true, ""},
        {"queued six days ago", 6 * 24 * 3600000LL, true, ""},
    };
    as(zoe);
    for (const auto& c : cases) {
        // The code always belongs to the moment sent, so only the age and the queue flag decide
        // the outcome.
        const QVariantMap request = scan(codeAt(key, now - c.agoMs), "sortie", now - c.agoMs);
        EXPECT_EQ(refusal("pointerPresence", c.enFile ? queued(request) : request), c.expected) << c.what;
    }
}

// --- The access rules ---

enum class PresRulesOp { Get, List, Set, Merge, Delete };

// Here the documents are read and written directly from devices, without the server's functions.
// Each role keeps its own signed-in device for the whole test, so a case only has to name who
// acts.
class PresenceRulesTest : public PresClock, public ServerTest {
protected:
    // A std::map because the devices are held by unique_ptr, which cannot be copied as QHash needs
    // its values to be. Looking up an unknown name with at() throws instead of adding an empty
    // entry.
    std::map<QString, std::unique_ptr<CloudDevice>> devices;
    QHash<QString, TestUser> people;

    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
        for (const auto& [name, role, rights] :
             {std::tuple{"admin", "tenant_admin", QStringList{}}, std::tuple{"rh", "agent", QStringList{"canHr"}},
              std::tuple{"agent", "agent", QStringList{}}, std::tuple{"poste", "presence", QStringList{}}}) {
            const TestUser user = cloud.createUser(role, "t1", rights);
            devices[name] = cloud.addDevice();
            devices[name]->signIn(user);
            people.insert(name, user);
        }
        // These come after the accounts because uid() reads people; before that it would give an
        // empty uid. They are put in place directly, since the rules under test refuse most such
        // writes from a device.
        put("tenants/t1/rhConduite/n1", {{"travailleurId", "w1"}, {"texte", "Retard"}, {"parUid", uid("rh")}});
        put("tenants/t1/rhPresenceJournal/j1", {{"quoi", "effacer_tout"}});
        put("tenants/t1/rhPresence/2026-03-10_w1", {{"arriveeMin", 480}});
    }

    // An unknown name gives a default account and so an empty uid, without an error.
    QString uid(const char* name) const { return people.value(QString::fromLatin1(name)).uid; }

    // Tries one operation as one person and gives the error code, or an empty string when it went
    // through. The codes are in the lower-case form with a hyphen, unlike those of the functions.
    QString attempt(const QString& who, PresRulesOp op, const QString& path, const QVariantMap& data = {})
    {
        cloud::local::LocalDocumentStore& store = *devices.at(who)->documents;
        try {
            switch (op) {
            case PresRulesOp::Get:
                // Asked of the server and not of the device's cache, since it is the server's
                // answer that the rules decide.
                await(store.getDocument(path, cloud::Source::Server));
                break;
            case PresRulesOp::List: {
                // The braces around this case are needed: C++ does not let a later case label jump
                // past the initialisation of a local variable in the same scope.
                cloud::QuerySpec spec;
                spec.collectionPath = path;
                await(store.runQuery(spec, cloud::Source::Server));
                break;
            }
            case PresRulesOp::Set:
                await(store.commit({cloud::Write{cloud::WriteKind::Set, path, data}}));
                break;
            case PresRulesOp::Merge:
                // A merge touches only the fields given, so it stands for a change to an existing
                // document, where a set on a new path stands for a creation.
                await(store.commit({cloud::Write{cloud::WriteKind::Merge, path, data}}));
                break;
            case PresRulesOp::Delete:
                await(store.commit({cloud::Write{cloud::WriteKind::Delete, path, {}}}));
                break;
            }
        } catch (const cloud::FirestoreException& e) {
            return e.code();
        }
        return {};
    }
};

// Conduct notes can be added by HR and administrators, signed with their own uid and dated by the
// server, and then stay as written. Traces and attendance days are read only by those entitled,
// and not written from a device.
TEST_F(PresenceRulesTest, ConductNotesAreWrittenOnceAndTracesByNobody)
{
    const QString refused = QStringLiteral("permission-denied");
    // A marker that the server replaces with its own time on writing. The rules can thus tell it
    // from a date chosen by the device, such as the one three days back in the cases below.
    const QVariant now = cloud::FieldValue::serverTimestamp();
    const QString rhUid = uid("rh");
    const QString adminUid = uid("admin");
    // The cases run one after another on the same store, so each new note has its own path, n2 to
    // n7, and only n1 exists beforehand. SetUp lays nothing down at the last two paths, yet the
    // answer is still a refusal, which does not reveal whether a document is there.
    const struct {
        const char* what;
        QString who;
        PresRulesOp op;
        QString path;
        QVariantMap data;
        QString expected;
    } cases[] = {
        {"HR reads the notes", "rh", PresRulesOp::List, "tenants/t1/rhConduite", {}, ""},
        {"a worker does not", "agent", PresRulesOp::List, "tenants/t1/rhConduite", {}, refused},
        {"nor one note", "agent", PresRulesOp::Get, "tenants/t1/rhConduite/n1", {}, refused},
        {"HR writes a note in its name", "rh", PresRulesOp::Set, "tenants/t1/rhConduite/n2",
         {{"texte", "Bien"}, {"parUid", rhUid}, {"at", now}}, ""},
        {"an administrator too", "admin", PresRulesOp::Set, "tenants/t1/rhConduite/n3",
         {{"texte", "Bien"}, {"parUid", adminUid}, {"at", now}}, ""},
        {"not in another's name", "rh", PresRulesOp::Set, "tenants/t1/rhConduite/n4",
         {{"texte", "X"}, {"parUid", adminUid}, {"at", now}}, refused},
        {"not dated by the device", "rh", PresRulesOp::Set, "tenants/t1/rhConduite/n5",
         {{"texte", "X"}, {"parUid", rhUid}, {"at", kPresNow.addDays(-3)}}, refused},
        {"not undated", "rh", PresRulesOp::Set, "tenants/t1/rhConduite/n6", {{"texte", "X"}, {"parUid", rhUid}},
         refused},
        {"a worker writes none", "agent", PresRulesOp::Set, "tenants/t1/rhConduite/n7",
         {{"texte", "X"}, {"parUid", uid("agent")}, {"at", now}}, refused},
        {"a note is never changed", "rh", PresRulesOp::Merge, "tenants/t1/rhConduite/n1", {{"texte", "Autre"}},
         refused},
        {"nor deleted", "admin", PresRulesOp::Delete, "tenants/t1/rhConduite/n1", {}, refused},
        {"HR reads the corrections' trace", "rh", PresRulesOp::List, "tenants/t1/rhPresenceJournal", {}, ""},
        {"a worker does not", "agent", PresRulesOp::List, "tenants/t1/rhPresenceJournal", {}, refused},
        {"nor the station", "poste", PresRulesOp::Get, "tenants/t1/rhPresenceJournal/j1", {}, refused},
        {"nobody writes it", "admin", PresRulesOp::Delete, "tenants/t1/rhPresenceJournal/j1", {}, refused},
        {"the days are read by HR", "rh", PresRulesOp::Get, "tenants/t1/rhPresence/2026-03-10_w1", {}, ""},
        {"and by the worker alone", "agent", PresRulesOp::Get, "tenants/t1/rhPresence/2026-03-10_w1", {}, refused},
        {"and written by the functions only", "admin", PresRulesOp::Merge, "tenants/t1/rhPresence/2026-03-10_w1",
         {{"arriveeMin", 470}}, refused},
        {"the secret is nobody's to read", "poste", PresRulesOp::Get, "tenants/t1/serverSecrets/presence", {},
         refused},
        {"nor the counts of wrong codes", "rh", PresRulesOp::Get, "tenants/t1/serverRequests/presenceEssais_w1", {},
         refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attempt(c.who, c.op, c.path, c.data), c.expected) << c.what;
}

// The rules hold what the rules screen refuses: a working day that ends at
// or before it starts is never stored, whoever writes it.
TEST_F(PresenceRulesTest, AWorkingDayThatEndsAtOrBeforeItStartsIsNotStored)
{
    const QString refused = QStringLiteral("permission-denied");
    // Monday keeps a valid span in each case, so Tuesday alone decides the outcome and one bad day
    // is shown to be enough to refuse the whole write.
    const auto mardi = [](bool ouvre, const char* debut, const char* fin) {
        const QVariantMap lundi{{"ouvre", true}, {"debut", "08:00"}, {"fin", "17:00"}};
        const QVariantMap mardi{{"ouvre", ouvre}, {"debut", debut}, {"fin", fin}};
        return QVariantMap{{"horaire", QVariantMap{{"lun", lundi}, {"mar", mardi}}}};
    };
    // The limit lies between 17:00 to 17:00, which is refused, and 16:59 to 17:00, which is
    // accepted. The order of the times matters only for an open day.
    const struct {
        const char* what;
        QVariantMap data;
        QString expected;
    } cases[] = {
        {"an open day from 08:00 to 17:00", mardi(true, "08:00", "17:00"), ""},
        {"one from 23:40 to 17:00", mardi(true, "23:40", "17:00"), refused},
        {"one that ends as it starts", mardi(true, "17:00", "17:00"), refused},
        {"a closed day keeps its times as they are", mardi(false, "23:40", "17:00"), ""},
        {"a minute is a span", mardi(true, "16:59", "17:00"), ""},
    };
    for (const auto& c : cases) {
        // Puts the settings back without a schedule before each case. Otherwise one accepted
        // earlier would still be there and the check after a refusal would find it.
        put("tenants/t1/automations/presence", {{"graceMin", 5}});
        EXPECT_EQ(attempt("rh", PresRulesOp::Merge, "tenants/t1/automations/presence", c.data), c.expected) << c.what;
        // Looks at what was stored as well as at the answer: the schedule is present exactly when
        // the write was accepted.
        EXPECT_EQ(stored("tenants/t1/automations/presence")->contains("horaire"), c.expected.isEmpty()) << c.what;
    }
    // A schedule stored reversed before blocks no fix of it.
    put("tenants/t1/automations/presence", mardi(true, "23:40", "17:00"));
    EXPECT_EQ(attempt("admin", PresRulesOp::Merge, "tenants/t1/automations/presence", mardi(true, "08:00", "17:00")),
              "");
}

} // namespace
} // namespace zerya::test
