/*
 * Tests the drain that takes queued operations from the outbox table and replays them to the
 * cloud. The pure rules (back-off, due time, kinds of failure, choice of the next row) are checked
 * on plain values first. The fixture then runs real passes: a test queues rows, starts a pass,
 * moves a virtual clock to fire retries, and reads the row, the message status, the log and the
 * calls a recording cloud received. That cloud can fail a call or hold it open, which is how
 * refusals, time-outs and calls cut off by a restart are staged.
 */
#include "tests/common/db/db_fixture.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/log.h"
#include "base/timeout.h"
#include "common/cloud/callable_client.h"
#include "common/cloud/network_service.h"
#include "common/db/connection.h"
#include "store/daos/message_dao.h"
#include "store/daos/outbox_dao.h"
#include "store/drira_duda_repository.h"
#include "store/tables/messages_table.h"
#include "store/cloud_chat_repository.h"
#include "sync/outbox_drain.h"

#include "platform/cloud/cloud_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <stdexcept>
#include <utility>

using namespace zerya;
using namespace zerya::db;
using zerya::sync::OutboxDrain;
using test::await;

namespace {

// Records every replay; `fail` may throw to make a call fail, and `gate`,
// when set, holds the calls until it finishes.
class RecordingCloud : public data::CloudChatRepository {
public:
    // One replay as the cloud saw it. The arguments are flattened into detail, joined by '|' where
    // there are several, so that a test can compare a whole call as one string.
    struct Call {
        QString op;
        QString conversationId;
        QString detail;
    };

    QList<Call> calls;     // every call, in order
    QStringList delivered; // "op conversation" of the calls that succeeded
    std::function<void(const Call&)> fail;
    std::shared_ptr<Completion> gate;
    QSet<QString> onServer; // "conversation/message" the server holds

    // Money and attendance requests have no conversation, so their entry ends in a space:
    // "registerOperation ". Expected lists have to contain that space.
    QStringList ops() const
    {
        QStringList out;
        for (const Call& c : calls)
            out << c.op + ' ' + c.conversationId;
        return out;
    }

    // Answers from onServer, which is empty unless a test fills it; by default the server
    // therefore denies having the message.
    QCoro::Task<bool> messageOnServer(QString conversationId, QString messageId) override
    {
        co_return onServer.contains(conversationId + '/' + messageId);
    }

    QCoro::Task<void> sendTextAs(QString conversationId, QString messageId, QString text, QDateTime clientAt,
                                 std::optional<bool> replyToFromMe, std::optional<QString> replyToText,
                                 std::optional<QString> replyToWamid) override
    {
        // Six fields in a fixed order, with "-" for an absent optional. replyToFromMe has three
        // outcomes, so that "not a reply" stays distinct from "a reply to the contact": oui, non
        // or "-". Example: "msg-1|Bonjour|1767603600000|non|Salut|w9".
        const QString detail =
            QStringList{messageId, text, QString::number(clientAt.toMSecsSinceEpoch()),
                        replyToFromMe ? (*replyToFromMe ? "oui" : "non") : "-", replyToText.value_or("-"),
                        replyToWamid.value_or("-")}
                .join('|');
        co_await record("sendTextAs", conversationId, detail);
    }
    QCoro::Task<void> markRead(QString c) override { return record("markRead", c, {}); }
    QCoro::Task<void> markUnread(QString c) override { return record("markUnread", c, {}); }
    QCoro::Task<void> renameContact(QString c, QString name) override { return record("renameContact", c, name); }
    QCoro::Task<void> updateBusiness(QString c, models::ClientDetails details) override
    {
        return record("updateBusiness", c, details.entreprise + '|' + details.telWhatsapp);
    }
    QCoro::Task<void> updateCity(QString c, std::optional<QString> city) override
    {
        return record("updateCity", c, city.value_or("-"));
    }
    QCoro::Task<void> setWorker(QString c, bool worker) override
    {
        return record("setWorker", c, worker ? "oui" : "non");
    }
    QCoro::Task<void> setStage(QString c, std::optional<QString> stage, std::optional<QString> lostReason,
                               std::optional<QString> note) override
    {
        return record("setStage", c, QStringList{stage.value_or("-"), lostReason.value_or("-"), note.value_or("-")}.join('|'));
    }
    QCoro::Task<void> setBlocked(QString c, bool blocked) override
    {
        return record("setBlocked", c, blocked ? "oui" : "non");
    }
    // The subsystems' requests, as their owners declare them, recorded here
    // under the name of the function each calls.
    static sync::OutboxKinds ownersKinds(const std::shared_ptr<RecordingCloud>& cloud)
    {
        const std::pair<QString, QString> owned[] = {
            {outbox_kind::registerOperation, "registerOperation"},
            {outbox_kind::registerPayment, "registerPayment"},
            {outbox_kind::registerStockMoves, "registerStockMoves"},
            {outbox_kind::pointerPresence, "pointerPresence"},
            {outbox_kind::presenceManuelle, "presenceManuelle"},
        };
        sync::OutboxKinds kinds;
        // The replays hold the recorder weakly, so declaring the kinds does not prolong its life.
        // If it is gone when a replay runs, the call ends in unused(), which throws, and is not
        // taken for a success.
        std::weak_ptr<RecordingCloud> weak = cloud;
        for (const auto& [kind, function] : owned) {
            sync::OutboxKind k;
            k.kind = kind;
            // This lambda is no coroutine itself: it hands back the task made by record(), which
            // has taken its own copies of the function name and payload. The conversation is left
            // empty, as these requests have none.
            k.replay = [weak, function](sync::OutboxRequest r) -> QCoro::Task<void> {
                if (const auto c = weak.lock())
                    return c->record(function, {}, json(r.payload));
                return unused();
            };
            kinds.add(k);
        }
        return kinds;
    }

    // Not replayed by the drain.
    QCoro::Task<void> sendMediaFile(QString, std::optional<qint64>, std::optional<QString>, QString, QString,
                                    models::MessageType) override
    {
        return unused();
    }
    QCoro::Task<void> sendMediaUrl(QString, std::optional<QString>, std::optional<QString>, QString,
                                   std::optional<QString>, models::MessageType) override
    {
        return unused();
    }
    QCoro::Task<void> sendTemplate(QString, QStringList, QString, QString, QStringList, QString, QString,
                                   QString) override
    {
        return unused();
    }
    QCoro::Task<void> sendInteractive(QString, QString, QString, QString, QList<data::InteractiveOption>,
                                      std::optional<QString>) override
    {
        return unused();
    }
    QCoro::Task<void> sendContacts(QString, QList<models::FicheContact>) override { return unused(); }
    QCoro::Task<void> sendAutoContent(QString, models::AutoMessageContent) override { return unused(); }
    QCoro::Task<void> sendLocation(QString, QString, QString, double, double) override { return unused(); }
    Stream<models::ChipCounts> watchCounters() override { return {}; }
    QCoro::Task<void> annulerEnvoi(QString, QString) override { return unused(); }
    QCoro::Task<int> reprendreMediasEnAttente(int) override { co_return 0; }
    QCoro::Task<std::optional<QString>> migratePhone(QString, models::ClientDetails, std::optional<QString>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<void> deleteConversation(QString) override { return unused(); }
    QCoro::Task<void> resendMessage(QString, models::Message) override { return unused(); }
    QCoro::Task<QList<models::Conversation>> searchConversations(QString, int) override { co_return {}; }
    QCoro::Task<QList<models::Conversation>> listContacts(QString, int) override { co_return {}; }
    QCoro::Task<QList<models::Conversation>> listContactsPage(std::optional<QString>, int) override { co_return {}; }

    // The maps keep their keys sorted, so the output lists keys alphabetically whatever order the
    // queued text had. A test comparing it with the original payload must write that payload
    // compactly and in key order.
    static QString json(const QVariantMap& p)
    {
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(p)).toJson(QJsonDocument::Compact));
    }

    // Parameters are taken by value because the overrides return this task directly: their own
    // arguments are gone by the time a held call resumes, and references to them would dangle.
    QCoro::Task<void> record(QString op, QString conversationId, QString detail)
    {
        const Call call{op, conversationId, detail};
        // Noted before the gate, so calls.size() growing means the call is on its way, not that it
        // succeeded. Success shows in delivered, which is written last.
        calls << call;
        if (gate) {
            // A local copy keeps the completion alive while the call is suspended: tests reset or
            // exchange the gate member before the waiting call has gone on.
            std::shared_ptr<Completion> g = gate;
            co_await Completion::wait(g);
        }
        // Looked up after the gate opens, so a held call meets the failure set at that moment, not
        // the one in place when it began. A throw here skips the entry in delivered.
        if (fail)
            fail(call);
        delivered << op + ' ' + conversationId;
    }

    // The co_return after the throw is never reached, but it makes this function a coroutine: the
    // error is then raised where the task is awaited, like that of a real call, and not at the
    // place of the call.
    static QCoro::Task<void> unused() { throw std::logic_error("non rejoué"); co_return; }
};

// A failure that is neither a refusal nor a network failure. It is the kind that raises a row's
// attempts count, and so the one used to test back-off and giving up.
data::CallableException internalError()
{
    return data::CallableException(QStringLiteral("Erreur (500)."), QStringLiteral("internal"));
}

// Gives each test a database, a virtual clock, a recording cloud and a drain for tenant t1. Tests
// replace the drain to stand for a new session; the cloud and the logs carry over, so counts of
// calls run across such restarts unless cleared.
class OutboxDrainTest : public test::DbTest {
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, RecordingCloud::ownersKinds(cloud));
        logging::setSink([this](const QString& line) { logs << line; });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it is taken away before the fixture's members go.
        logging::setSink({});
        // The gate has to open before the wait below. A pass held at it cannot end by itself,
        // because its time-out runs on the virtual clock, which nobody moves any more.
        if (cloud->gate)
            cloud->gate->finish();
        // A pass still on its way writes its call's outcome before the next test.
        drain->dispose();
        test::waitUntil([this] { return !drain->isRunning(); });
        drain.reset();
        test::drainEvents();
    }

    QString queue(const QString& kind, std::optional<QString> conversationId, const QString& payload = "{}",
                  std::optional<QString> optimisticMessageId = std::nullopt)
    {
        // Ids run op001, op002 and so on, padded so that their text order is the order of queueing
        // even for rows that share a time stamp. Numbering starts again in each test.
        const QString id = QStringLiteral("op%1").arg(++m_next, 3, 10, QLatin1Char('0'));
        const qint64 at = clock.nowMs();
        OutboxCompanion row = OutboxCompanion::insert(id, "t1", kind, payload, at, at);
        row.set(outbox::conversationId, conversationId);
        row.set(outbox::optimisticMessageId, optimisticMessageId);
        await(db->outboxDao().enqueue(row));
        return id;
    }

    // Reads the table directly, so a row is found whatever its status. An empty result means that
    // it was removed, which is how a finished request shows.
    std::optional<OutboxRow> row(const QString& localId)
    {
        const auto r = await(db->connection().selectOne("SELECT * FROM outbox WHERE local_id = ?", {localId}));
        if (!r)
            return std::nullopt;
        return OutboxRow::fromRow(*r);
    }

    // Gives an empty string when there is no such message, which keeps a lost row distinct from
    // the statuses compared here.
    QString messageStatus(const QString& conversationId, const QString& id)
    {
        const auto r = await(db->connection().selectOne(
            "SELECT status FROM messages WHERE tenant_id = 't1' AND conversation_id = ? AND id = ?",
            {conversationId, id}));
        return r ? r->text(u"status") : QString();
    }

    // Puts in place the local message a send_text row refers to. Its id has to be the
    // optimisticMessageId given to queue(), since a send given up marks that message as failed.
    void optimisticMessage(const QString& conversationId, const QString& id)
    {
        MessagesCompanion m = MessagesCompanion::insert(id, "t1", conversationId, "outgoing", "text", clock.nowMs());
        m.set(messages::status, QStringLiteral("pending"));
        await(db->messageDao().upsertBatch({m}));
    }

    // Runs a pass to its end without moving the clock, so rows still in their back-off stay put.
    // With a gate set it would wait on a call that cannot finish; tests with a gate call poke()
    // instead.
    void pass() { await(drain->drain()); }

    // Moves the clock on and waits for the pass its timer starts, if any.
    void advance(qint64 ms)
    {
        clock.advance(ms);
        test::waitUntil([this] { return !drain->isRunning(); });
        // The first wait can return before the timer's pass has begun. Running the pending events
        // lets it start, and the second wait then sees it through.
        test::drainEvents();
        test::waitUntil([this] { return !drain->isRunning(); });
    }

    // The order of these members matters: scope refers to clock, so it is built after it and
    // destroyed before it. In the same way the drain is destroyed before the cloud it calls.
    VirtualClock clock;
    ScopedClock scope{clock};
    std::shared_ptr<RecordingCloud> cloud = std::make_shared<RecordingCloud>();
    std::unique_ptr<OutboxDrain> drain;
    QStringList logs;

private:
    int m_next = 0;
};

} // namespace

// --- Pure rules ---------------------------------------------------------------

TEST(OutboxDrainRules, BackOffAndDueTime)
{
    // Seconds for 0 to 10 failures. The wait doubles from 2 s and stops growing at the eighth
    // failure: 2 s doubled seven times is 256 s. Zero failures give the same 2 s as one.
    const qint64 expected[] = {2, 2, 4, 8, 16, 32, 64, 128, 256, 256, 256};
    for (int n = 0; n <= 10; ++n)
        EXPECT_EQ(OutboxDrain::recul(n), expected[n] * 1000) << "failures " << n;
    // With a first step of 4 s the eighth failure would give 512 s, which the cap cuts to 300 s.
    // The default step stops at 256 s and stays below the cap.
    EXPECT_EQ(OutboxDrain::recul(8, 4000), 300'000) << "capped at 5 minutes";

    OutboxRow row;
    row.updatedAt = 10'000;
    EXPECT_EQ(OutboxDrain::echeance(row), 0) << "never failed: due at once";
    EXPECT_EQ(OutboxDrain::echeance(row, 2), 14'000) << "network failures pace the retries";
    row.attempts = 3;
    EXPECT_EQ(OutboxDrain::echeance(row), 18'000);
    // Counted and network failures add up: 3 + 1 gives the wait for four, 16 s, and 10 000 + 16
    // 000 = 26 000.
    EXPECT_EQ(OutboxDrain::echeance(row, 1), 26'000);
}

// Two clocks are at play. When this process saw the failure, the wait is measured on the monotonic
// clock and then expressed as a wall time from now; otherwise the stored wall time has to serve.
TEST(OutboxDrainRules, DueTimeWhateverTheWallClockDid)
{
    constexpr qint64 kDay = 86'400'000;
    OutboxRow row;
    row.attempts = 1;
    row.updatedAt = 10'000;
    struct Case {
        const char* name;
        qint64 now;
        std::optional<qint64> failedAt; // monotonic; the monotonic clock reads 1 500
        qint64 due;
    };
    // One failure means a wait of 2 000 ms. Seen failing at 500 with the monotonic clock at 1 500,
    // 1 000 ms have passed, so the row is due 1 000 ms from now whatever the wall clock shows.
    // Without that memory, an update time lying a day in the future cannot be used and the row is
    // due at once. In the last case 6 500 ms have passed, so it is due now.
    const Case cases[] = {
        {"wall clock untouched", 11'000, std::nullopt, 12'000},
        {"seen failing here", 11'000, 500, 12'000},
        {"a day back, seen failing here", 11'000 - kDay, 500, 12'000 - kDay},
        {"a day ahead, seen failing here", 11'000 + kDay, 500, 12'000 + kDay},
        {"a day back, failed before a restart", 11'000 - kDay, std::nullopt, 0},
        {"back-off over, seen failing here", 11'000, -5'000, 11'000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutboxDrain::echeanceVue(row, c.now, c.failedAt, 1'500), c.due) << c.name;
    row.attempts = 0;
    EXPECT_EQ(OutboxDrain::echeanceVue(row, 11'000 - kDay, 500, 1'500), 0) << "never failed: due at once";
    // No counted failure but two network ones: a wait of 4 000 ms, less the 1 000 already gone,
    // leaves 3 000 from now.
    EXPECT_EQ(OutboxDrain::echeanceVue(row, 11'000 - kDay, 500, 1'500, 2), 11'000 - kDay + 3'000)
        << "network failures paced the same way";
}

TEST(OutboxDrainRules, RefusalsAndNetworkFailures)
{
    struct Case {
        std::exception_ptr error;
        QString text;
        bool refus;
        bool reseau;
    };
    // The expected text ends with the code in lower case with hyphens, so PERMISSION_DENIED and
    // permission-denied read alike, and "unknown" is left off. An unknown operation is neither a
    // refusal nor a network failure, so it falls under counted retries.
    const Case cases[] = {
        {std::make_exception_ptr(data::CallableException("Accès refusé.", "PERMISSION_DENIED")),
         "Accès refusé. (permission-denied)", true, false},
        {std::make_exception_ptr(data::CallableException("Stock insuffisant", "failed-precondition")),
         "Stock insuffisant (failed-precondition)", true, false},
        {std::make_exception_ptr(data::CallableException("Erreur (500).", "unknown")), "Erreur (500).", false, false},
        {std::make_exception_ptr(data::CallableException::networkUnavailable()),
         "Réseau indisponible. Vérifiez votre connexion. (unavailable)", false, true},
        {std::make_exception_ptr(data::CallableException("Service indisponible", "UNAVAILABLE")),
         "Service indisponible (unavailable)", false, true},
        {std::make_exception_ptr(data::CallableException("Délai dépassé", "DEADLINE_EXCEEDED")),
         "Délai dépassé (deadline-exceeded)", false, true},
        {std::make_exception_ptr(cloud::FirestoreException("not-found", "Aucun document")), "", true, false},
        {std::make_exception_ptr(cloud::FirestoreException("unavailable", "Hors ligne")), "", false, true},
        {std::make_exception_ptr(DeadlineExceeded(8000)), "", false, true},
        {std::make_exception_ptr(std::runtime_error("opération inconnue : x")), "opération inconnue : x", false, false},
    };
    for (const Case& c : cases) {
        const QString text = OutboxDrain::texteEchec(c.error);
        // An empty text marks the cases whose wording is not compared; their classification below
        // is still checked.
        if (!c.text.isEmpty()) {
            EXPECT_EQ(text, c.text);
        }
        // A refusal is recognised from the text alone, while a network failure is judged from the
        // exception. That lets a later pass classify a failed row from its stored lastError, when
        // the exception is long gone.
        EXPECT_EQ(OutboxDrain::estRefusDefinitif(text), c.refus) << text.toStdString();
        EXPECT_EQ(services::estPanneReseau(c.error), c.reseau) << text.toStdString();
    }
    EXPECT_TRUE(OutboxDrain::estRefusDefinitif("[cloud_firestore/ALREADY-EXISTS] x"));
    EXPECT_FALSE(OutboxDrain::estRefusDefinitif(""));
}

// choisir() gives the index of the first row that may leave, and notes in the Walk which lanes are
// blocked and when the earliest waiting row is due. A lane is a conversation, or a single money
// request.
TEST(OutboxDrainRules, WalkKeepsLanesAndSkipsFailedRows)
{
    const auto make = [](const QString& id, const QString& kind, std::optional<QString> conv, const QString& status,
                         qint64 attempts, qint64 updatedAt) {
        OutboxRow r;
        r.localId = id;
        r.kind = kind;
        r.conversationId = conv;
        r.status = status;
        r.attempts = attempts;
        r.updatedAt = updatedAt;
        return r;
    };
    // Due times here: a failed once just now, so now + 2 s; m1 failed three times, the last 1 s
    // ago, so now + 7 s. The walk keeps the smaller as earliestDue, the moment to look again.
    const qint64 now = 100'000;
    // c1's oldest waits 2 s more; the failed one does not block c2; each
    // money request has its own lane.
    const QList<OutboxRow> window{
        make("a", outbox_kind::markRead, "c1", "pending", 1, now),
        make("b", outbox_kind::sendText, "c1", "pending", 0, 0),
        make("f", outbox_kind::markRead, "c2", "failed", 8, 0),
        make("m1", outbox_kind::registerOperation, std::nullopt, "pending", 3, now - 1000),
        make("m2", outbox_kind::registerPayment, std::nullopt, "pending", 0, 0),
        make("c", outbox_kind::markUnread, "c2", "pending", 0, 0),
    };
    OutboxDrain::Walk walk;
    EXPECT_EQ(OutboxDrain::choisir(window, now, walk), 4) << "m2: b waits behind a, m1 for its back-off";
    EXPECT_EQ(walk.blockedLanes, (QSet<QString>{"c1", "argent:m1"}));
    EXPECT_EQ(walk.earliestDue, now + 2000);

    // The four rows without m2 and c offer nothing to send. The same Walk is then passed in again,
    // as when a pass goes on to its next window, and must not forget c1's block.
    OutboxDrain::Walk later;
    EXPECT_EQ(OutboxDrain::choisir(window.mid(0, 4), now, later), std::nullopt);
    EXPECT_EQ(later.earliestDue, now + 2000);
    EXPECT_EQ(OutboxDrain::choisir(window.mid(0, 2), now, later), std::nullopt)
        << "lanes blocked by an earlier window stay blocked";
    // At now + 2 s row a would be due for its one counted failure. Two network failures make it
    // three, so its wait is 8 s from its last update.
    OutboxDrain::Walk afterNetwork;
    EXPECT_EQ(OutboxDrain::choisir(window.mid(0, 1), now + 2000, afterNetwork, {{"a", 2}}), std::nullopt)
        << "network failures lengthen the wait";
    EXPECT_EQ(afterNetwork.earliestDue, now + 8000);
}

// --- Passes -------------------------------------------------------------------

TEST_F(OutboxDrainTest, ReplaysEveryKindWithItsPayload)
{
    // The message id comes from the row's optimisticMessageId, not from the payload, which holds
    // the text, the time and the quoted message.
    queue(outbox_kind::sendText, "c1",
          R"({"text":"Bonjour","clientAt":1767603600000,"replyToWamid":"w9","replyToText":"Salut","replyToFromMe":false})",
          "msg-1");
    queue(outbox_kind::markRead, "c1");
    queue(outbox_kind::markUnread, "c1");
    queue(outbox_kind::renameContact, "c1", R"({"name":"Aline"})");
    queue(outbox_kind::updateBusiness, "c1", R"({"business":{"entreprise":"Kivu SARL","telWhatsapp":"243810"}})");
    queue(outbox_kind::updateCity, "c1", R"({"city":null})");
    // The quoted "true" is a string, not a JSON boolean, and is replayed as false: the expected
    // list has "setWorker c1 non". Likewise a null city or note arrives as an absent value, shown
    // as "-".
    queue(outbox_kind::setWorker, "c1", R"({"worker":"true"})");
    queue(outbox_kind::setStage, "c1", R"({"stage":"Perdu","lostReason":"Prix","note":null})");
    queue(outbox_kind::setBlocked, "c1", R"({"blocked":true})");
    queue(outbox_kind::registerOperation, std::nullopt, R"({"iu":"IU-1","paid":12.5})");
    queue(outbox_kind::registerPayment, std::nullopt, R"({"payId":"P1"})");
    queue(outbox_kind::registerStockMoves, std::nullopt, R"({"mu":"M1"})");
    queue(outbox_kind::pointerPresence, std::nullopt, R"({"uid":"u1"})");
    queue(outbox_kind::presenceManuelle, std::nullopt, R"({"uid":"u2"})");

    // A single pass empties the queue: nine operations share lane c1, and the success of one frees
    // the lane for the next without any wait.
    pass();
    QStringList seen;
    for (const auto& c : cloud->calls)
        seen << c.op + ' ' + c.conversationId + ' ' + c.detail;
    EXPECT_EQ(seen, (QStringList{
                        "sendTextAs c1 msg-1|Bonjour|1767603600000|non|Salut|w9",
                        "markRead c1 ",
                        "markUnread c1 ",
                        "renameContact c1 Aline",
                        "updateBusiness c1 Kivu SARL|243810",
                        "updateCity c1 -",
                        "setWorker c1 non",
                        "setStage c1 Perdu|Prix|-",
                        "setBlocked c1 oui",
                        "registerOperation  {\"iu\":\"IU-1\",\"paid\":12.5}",
                        "registerPayment  {\"payId\":\"P1\"}",
                        "registerStockMoves  {\"mu\":\"M1\"}",
                        "pointerPresence  {\"uid\":\"u1\"}",
                        "presenceManuelle  {\"uid\":\"u2\"}",
                    }));
    EXPECT_TRUE(await(db->outboxDao().nextBatch("t1")).isEmpty()) << "sent rows are deleted";
    EXPECT_TRUE(logs.contains("[OUTBOX] send_text c1 ok (tentative 1)"));
}

// The drain knows no subsystem: a request is sent through the replay its
// owner declared, and one of a kind no owner declared waits untouched until
// a build that knows it.
TEST_F(OutboxDrainTest, ARequestGoesThroughItsOwnersReplayAndAnUndeclaredKindWaits)
{
    QStringList replayed;
    sync::OutboxKind moves;
    moves.kind = outbox_kind::registerStockMoves;
    moves.replay = [&replayed](sync::OutboxRequest request) -> QCoro::Task<void> {
        replayed << request.payload.value("mu").toString();
        co_return;
    };
    // This drain is given one declared kind, stock moves. Conversation operations need no
    // declaration, which is why markRead still reaches the cloud below.
    drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, sync::OutboxKinds{moves});
    const QString stock = queue(outbox_kind::registerStockMoves, std::nullopt, R"({"mu":"M1"})");
    const QString clockIn = queue(outbox_kind::pointerPresence, std::nullopt, R"({"uid":"u1"})");
    queue(outbox_kind::markRead, "c1");

    pass();
    EXPECT_EQ(replayed, QStringList{"M1"});
    EXPECT_FALSE(row(stock)) << "sent: the row leaves";
    EXPECT_EQ(cloud->ops(), QStringList{"markRead c1"}) << "the chat repository replays conversations only";
    const auto waiting = row(clockIn);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->status, "pending");
    EXPECT_EQ(waiting->attempts, 0);
    EXPECT_FALSE(waiting->lastError.has_value());
    // An undeclared kind must neither count a failure nor set a timer: no passing of time can help
    // it, and counted failures could bring it to the point of being given up.
    EXPECT_EQ(clock.pendingTimers(), 0) << "no retry is armed for it";
    EXPECT_EQ(logs.count("[OUTBOX] pointer_presence en attente : aucun module de cette version ne l'envoie"), 1);
    pass();
    EXPECT_EQ(logs.count("[OUTBOX] pointer_presence en attente : aucun module de cette version ne l'envoie"), 1)
        << "told once";

    // A build whose attendance declares the kind sends the row as it was queued.
    drain->dispose();
    drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, RecordingCloud::ownersKinds(cloud));
    pass();
    // The pass of the new drain adds one delivery to the list carried over from the first. The
    // trailing space is the empty conversation.
    EXPECT_EQ(cloud->delivered, (QStringList{"markRead c1", "pointerPresence "}));
    EXPECT_EQ(cloud->calls.last().detail, R"({"uid":"u1"})");
    EXPECT_FALSE(row(clockIn));
}

TEST_F(OutboxDrainTest, MalformedRowsFailWithTheirReason)
{
    struct Case {
        QString kind;
        std::optional<QString> conversationId;
        QString payload;
        std::optional<QString> optimistic;
        QString error;
    };
    // The rows with a conversation each have their own, so that one failing does not hold back the
    // next and a single pass reaches them all. clientAt must be a whole JSON number: the quoted
    // and the fractional values are both turned down.
    const Case cases[] = {
        {outbox_kind::markRead, "c1", "pas du json", std::nullopt, "charge illisible : mark_read"},
        {outbox_kind::markRead, std::nullopt, "{}", std::nullopt, "opération sans conversation : mark_read"},
        {"send_audio", "c2", "{}", std::nullopt, "opération inconnue : send_audio"},
        {outbox_kind::sendText, "c3", R"({"text":"x","clientAt":"1767603600000"})", "m", "clientAt"},
        {outbox_kind::sendText, "c4", R"({"text":"x","clientAt":17676.5})", "m", "clientAt"},
        {outbox_kind::sendText, "c5", R"({"text":"x","clientAt":1})", std::nullopt, "envoi sans message local"},
        {outbox_kind::renameContact, "c6", R"({"name":7})", std::nullopt, "name"},
        {outbox_kind::updateBusiness, "c7", R"({"business":"x"})", std::nullopt, "business"},
    };
    QStringList ids;
    for (const Case& c : cases)
        ids << queue(c.kind, c.conversationId, c.payload, c.optimistic);
    pass();
    // The rows fail while being decoded, before the repository is called. They still count one
    // attempt each, so a malformed row goes through the same back-off as another failure.
    EXPECT_TRUE(cloud->calls.isEmpty());
    for (int i = 0; i < ids.size(); ++i) {
        const auto r = row(ids[i]);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, "pending") << "retried like any failure";
        EXPECT_EQ(r->attempts, 1);
        EXPECT_TRUE(r->lastError.value_or("").contains(cases[i].error)) << r->lastError.value_or("").toStdString();
    }
}

TEST_F(OutboxDrainTest, PoisonOperationRefusedForGoodDoesNotBlockTheOthers)
{
    optimisticMessage("c1", "m1");
    // The code invalid-argument is a final refusal, so one try is enough to set the row to
    // "failed", without waiting for the eighth.
    cloud->fail = [](const RecordingCloud::Call& call) {
        if (call.op == "sendTextAs")
            throw data::CallableException("Numéro invalide", "invalid-argument");
    };
    const QString poison =
        queue(outbox_kind::sendText, "c1", R"({"text":"x","clientAt":1767603600000})", QString("m1"));
    queue(outbox_kind::markRead, "c1");
    queue(outbox_kind::renameContact, "c2", R"({"name":"Jo"})");

    pass();
    // markRead on c1 leaves in the same pass although it stands behind the refused send: a failed
    // row no longer occupies its lane.
    EXPECT_EQ(cloud->ops(), (QStringList{"sendTextAs c1", "markRead c1", "renameContact c2"}));
    EXPECT_EQ(cloud->delivered, (QStringList{"markRead c1", "renameContact c2"}));
    const auto r = row(poison);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, "failed");
    EXPECT_EQ(r->attempts, 1);
    EXPECT_EQ(r->lastError, QString("Numéro invalide (invalid-argument)"));
    EXPECT_EQ(messageStatus("c1", "m1"), "failed") << "the thread shows the text as not sent";
    EXPECT_TRUE(logs.contains("[OUTBOX] send_text c1 tentative 1 — ABANDON : Numéro invalide (invalid-argument)"));

    cloud->calls.clear();
    pass();
    EXPECT_TRUE(cloud->calls.isEmpty()) << "a refused row is not tried again";
    // No timer either: with nothing but a failed row left there is nothing to come back for.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(OutboxDrainTest, ConversationOperationGivenUpAtItsEighthCountedFailure)
{
    optimisticMessage("c1", "m1");
    cloud->fail = [](const RecordingCloud::Call&) { throw internalError(); };
    const QString id = queue(outbox_kind::sendText, "c1", R"({"text":"x","clientAt":1})", QString("m1"));

    pass();
    // Before step n the row has n - 1 failures, so the clock moves by exactly that back-off: 2 s,
    // then 4 s, up to 128 s. Each step yields one more call, and the eighth failure ends the
    // series.
    for (int n = 2; n <= 8; ++n) {
        ASSERT_EQ(row(id)->status, "pending") << "after failure " << n - 1;
        advance(OutboxDrain::recul(n - 1));
        ASSERT_EQ(cloud->calls.size(), n);
    }
    const auto r = row(id);
    EXPECT_EQ(r->status, "failed");
    EXPECT_EQ(r->attempts, 8);
    EXPECT_EQ(messageStatus("c1", "m1"), "failed");
    EXPECT_TRUE(logs.contains("[OUTBOX] send_text c1 tentative 8 — ABANDON : Erreur (500). (internal)"));
    // Ten minutes is longer than any back-off, so a retry still armed would show up as a ninth
    // call.
    advance(600'000);
    EXPECT_EQ(cloud->calls.size(), 8);
}

TEST_F(OutboxDrainTest, MoneyRequestRetriedWithGrowingBackOffWithoutEnd)
{
    cloud->fail = [](const RecordingCloud::Call&) { throw internalError(); };
    const QString id = queue(outbox_kind::registerOperation, std::nullopt, R"({"iu":"IU-1","paid":5})");

    pass();
    ASSERT_EQ(cloud->calls.size(), 1);
    // Waits after the first to the tenth failure, in seconds. The list goes past the eighth on
    // purpose: a conversation operation would have been given up there, while this request goes on
    // at a steady 256 s.
    const qint64 waits[] = {2, 4, 8, 16, 32, 64, 128, 256, 256, 256};
    for (qint64 wait : waits) {
        const qsizetype before = cloud->calls.size();
        // Stopping 1 ms short and then adding it pins the retry to its exact due time, neither
        // early nor late.
        advance(wait * 1000 - 1);
        EXPECT_EQ(cloud->calls.size(), before) << "not before " << wait << " s";
        advance(1);
        ASSERT_EQ(cloud->calls.size(), before + 1) << "at " << wait << " s";
    }
    const auto r = row(id);
    EXPECT_EQ(r->status, "pending") << "money is never given up on failures that are not refusals";
    // The first try and ten retries. The count keeps growing although it no longer lengthens the
    // wait.
    EXPECT_EQ(r->attempts, 11);
}

TEST_F(OutboxDrainTest, MoneyRefusalsStayAndOtherFailedMoneyIsRearmed)
{
    const QString refused = queue(outbox_kind::registerPayment, std::nullopt, R"({"payId":"P1"})");
    const QString legacy = queue(outbox_kind::registerOperation, std::nullopt, R"({"iu":"I2"})");
    const QString clockIn = queue(outbox_kind::pointerPresence, std::nullopt, R"({"uid":"u"})");
    // These rows are put straight into the failed state, as an earlier session would leave them.
    // The pass has just the stored text to judge by: "(permission-denied)" marks a refusal,
    // "Erreur (500)." does not.
    await(db->outboxDao().recordFailure("t1", refused, 1, QString("Facture soldée (permission-denied)"), "failed"));
    await(db->outboxDao().recordFailure("t1", legacy, 8, QString("Erreur (500)."), "failed"));
    await(db->outboxDao().recordFailure("t1", clockIn, 8, QString("Erreur (500)."), "failed"));

    pass();
    // The sale goes out in this very pass: its eight old failures impose no further wait once it
    // is taken up again.
    EXPECT_EQ(cloud->ops(), QStringList{"registerOperation "}) << "only the failed sale that was not refused";
    EXPECT_FALSE(row(legacy));
    EXPECT_EQ(row(refused)->status, "failed");
    EXPECT_EQ(row(clockIn)->status, "failed") << "attendance rows are not re-armed";
    EXPECT_TRUE(logs.contains("[OUTBOX] 1 opération(s) d'argent reprise(s)"));
}

TEST_F(OutboxDrainTest, OneConversationInOrderOthersNotDelayed)
{
    int failures = 1;
    cloud->fail = [&failures](const RecordingCloud::Call& call) {
        // The operation is tested first, so the counter goes down for renameContact calls alone:
        // its first call fails and its second succeeds.
        if (call.op == "renameContact" && failures-- > 0)
            throw internalError();
    };
    queue(outbox_kind::renameContact, "c1", R"({"name":"A"})");
    queue(outbox_kind::markRead, "c1");
    queue(outbox_kind::markUnread, "c2");

    pass();
    EXPECT_EQ(cloud->ops(), (QStringList{"renameContact c1", "markUnread c2"}))
        << "c1's second operation waits for its first";
    advance(1999);
    EXPECT_EQ(cloud->calls.size(), 2);
    advance(1);
    // One pass finishes c1: the rename succeeds on its second try, and markRead, whose own
    // back-off never began, follows at once.
    EXPECT_EQ(cloud->ops(), (QStringList{"renameContact c1", "markUnread c2", "renameContact c1", "markRead c1"}));
}

TEST_F(OutboxDrainTest, PendingRowsReachedPastFailedRowsAndFullWindows)
{
    // Sixty failed rows come first in the queue, more than one batch of 50. If they filled the
    // drain's window, the pending rows behind them would not be reached.
    for (int i = 0; i < 60; ++i) {
        const QString id = queue(outbox_kind::markRead, QStringLiteral("old%1").arg(i));
        await(db->outboxDao().recordFailure("t1", id, 8, QString("x"), "failed"));
    }
    // The oldest of c1 waits for its back-off, so the 54 behind it wait
    // too: the c2 row beyond the first window still leaves.
    const QString head = queue(outbox_kind::markRead, "c1");
    await(db->outboxDao().recordFailure("t1", head, 1, QString("x"), "pending"));
    for (int i = 0; i < 54; ++i)
        queue(outbox_kind::markUnread, "c1");
    queue(outbox_kind::markRead, "c2");

    // The c2 row is the 56th pending one, after c1's head and the 54 behind it. The pass has to
    // read on past a window with nothing to send, instead of stopping there.
    pass();
    EXPECT_EQ(cloud->ops(), QStringList{"markRead c2"});
    advance(2000);
    // 56 is one for c2, one for c1's head and 54 for the rows behind it, all in the pass the
    // head's 2 s timer started.
    EXPECT_EQ(cloud->calls.size(), 56) << "c1 in order once its head is due";
    EXPECT_EQ(cloud->calls.at(1).op, "markRead");
    // Sixty failed rows are left; 50 is the most a batch returns, not the number of rows in the
    // table.
    EXPECT_EQ(await(db->outboxDao().nextBatch("t1")).size(), 50) << "the failed rows stay";
}

TEST_F(OutboxDrainTest, NetworkFailuresNeverGiveUpAndTheRowLeavesWhenTheNetworkReturns)
{
    optimisticMessage("c1", "m1");
    bool online = false;
    cloud->fail = [&online](const RecordingCloud::Call&) {
        if (!online)
            throw data::CallableException::networkUnavailable();
    };
    const QString id = queue(outbox_kind::sendText, "c1", R"({"text":"x","clientAt":1})", QString("m1"));
    pass();
    // Eleven retries after the first pass, each reached by the back-off of the network failures so
    // far. Twelve in a row is beyond the eight that would end a counted series, and attempts is
    // still 0.
    for (int n = 1; n <= 11; ++n)
        advance(OutboxDrain::recul(n));
    ASSERT_EQ(cloud->calls.size(), 12);
    auto r = row(id);
    EXPECT_EQ(r->status, "pending");
    EXPECT_EQ(r->attempts, 0) << "network failures are not counted";
    EXPECT_EQ(messageStatus("c1", "m1"), "pending");

    // A call that never answers times out: a network failure as well.
    cloud->fail = {};
    cloud->gate = std::make_shared<Completion>();
    // The clock is moved directly here: advance() waits for the pass to end, and this one is held
    // at the gate until its time-out.
    clock.advance(OutboxDrain::recul(12));
    ASSERT_TRUE(test::waitUntil([&] { return cloud->calls.size() == 13; }));
    // A conversation operation is given 8 s to answer; money requests get far longer, as
    // MoneyTimeOutIsNinetySeconds shows.
    clock.advance(8000);
    ASSERT_TRUE(test::waitUntil([&] { return !drain->isRunning(); }));
    EXPECT_EQ(row(id)->status, "pending");
    EXPECT_TRUE(row(id)->lastError.value_or("").contains("deadline-exceeded"));
    // The drain has given up on this call, but its coroutine still waits at the gate. Ending it
    // with an error keeps it out of delivered, which the next wait relies on to detect the real
    // delivery.
    cloud->gate->finish(std::make_exception_ptr(data::CallableException::networkUnavailable()));
    cloud->gate.reset();
    test::drainEvents();

    online = true;
    cloud->fail = [&online](const RecordingCloud::Call&) {
        if (!online)
            throw data::CallableException::networkUnavailable();
    };
    drain->reseauRetabli();
    ASSERT_TRUE(test::waitUntil([&] { return !cloud->delivered.isEmpty() && !drain->isRunning(); }));
    EXPECT_EQ(cloud->delivered, QStringList{"sendTextAs c1"}) << "at once, without the 256 s wait";
    EXPECT_FALSE(row(id));
}

TEST_F(OutboxDrainTest, OfflineTextSurvivesARestartAndIsSentOnce)
{
    bool online = false;
    cloud->fail = [&online](const RecordingCloud::Call&) {
        if (!online)
            throw data::CallableException::networkUnavailable();
    };
    data::ChatSyncHooks hooks;
    // The hook captures this pointer by reference, so it can be turned to the new drain after the
    // restart.
    OutboxDrain* current = drain.get();
    hooks.pokeOutbox = [&current] { current->poke(); };
    {
        // The repository lives for this block alone, so it is gone before the database is closed
        // and reopened. Queueing the text also pokes the outbox, which accounts for the first
        // call.
        data::DriraDudaRepository repo("t1", db, cloud, "Awa", hooks);
        await(repo.sendText("c1", "Bonjour", QString("wamid-9")));
    }
    ASSERT_TRUE(test::waitUntil([&] { return cloud->calls.size() == 1 && !drain->isRunning(); }));
    for (int n = 1; n <= 9; ++n)
        advance(OutboxDrain::recul(n));
    const OutboxRow queued = await(db->outboxDao().nextBatch("t1")).value(0);
    ASSERT_EQ(queued.kind, outbox_kind::sendText);
    const QString messageId = queued.optimisticMessageId.value_or("");
    ASSERT_FALSE(messageId.isEmpty());
    EXPECT_EQ(messageStatus("c1", messageId), "pending");

    // The app closes while the row is being sent.
    drain->dispose();
    // Stands for a process ending between taking the row and recording the outcome. The drain is
    // disposed of first, so it cannot touch the row after this.
    await(db->outboxDao().markInFlight("t1", queued.localId));
    drain.reset();
    db.reset();
    test::drainEvents();

    db = AppDatabase::open(dir.filePath("zerya.sqlite"));
    await(db->ready());
    drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, RecordingCloud::ownersKinds(cloud));
    current = drain.get();
    const qsizetype triedBefore = cloud->calls.size();
    drain->poke(); // start, still offline
    // The call comes without moving the clock: the row has 0 attempts, so for the new drain it
    // carries no back-off, however often the network failed before.
    ASSERT_TRUE(test::waitUntil([&] { return cloud->calls.size() == triedBefore + 1 && !drain->isRunning(); }));
    EXPECT_EQ(row(queued.localId)->status, "pending") << "the cut-off send is taken up again";
    EXPECT_TRUE(cloud->delivered.isEmpty());

    online = true;
    drain->reseauRetabli();
    ASSERT_TRUE(test::waitUntil([&] { return !cloud->delivered.isEmpty() && !drain->isRunning(); }));
    drain->poke();
    // Another look and ten more minutes give a second send every chance to happen; delivered must
    // still hold one entry.
    advance(600'000);
    EXPECT_EQ(cloud->delivered, QStringList{"sendTextAs c1"});
    EXPECT_TRUE(cloud->calls.last().detail.startsWith(messageId + "|Bonjour|"))
        << "same message id: the cloud keeps one message";
    EXPECT_TRUE(cloud->calls.last().detail.endsWith("|wamid-9"));
    EXPECT_FALSE(row(queued.localId));
}

TEST_F(OutboxDrainTest, DisposeStopsPassesAndTheRetryTimer)
{
    cloud->fail = [](const RecordingCloud::Call&) { throw internalError(); };
    queue(outbox_kind::markRead, "c1");
    pass();
    ASSERT_EQ(cloud->calls.size(), 1);
    EXPECT_GE(clock.pendingTimers(), 1) << "the retry is armed";
    drain->dispose();
    EXPECT_EQ(clock.pendingTimers(), 0);
    // Both ways into a pass are tried after dispose(): poke() and, through pass(), drain() itself.
    // Neither may call the cloud, though the row is still pending.
    drain->poke();
    pass();
    clock.advance(600'000);
    test::drainEvents();
    EXPECT_EQ(cloud->calls.size(), 1);
    EXPECT_TRUE(drain->isDisposed());
}

TEST_F(OutboxDrainTest, PokesDuringAPassLeadToAnotherLookWithNothingLostOrDoubled)
{
    // A row queued while the pass waits on the cloud.
    cloud->gate = std::make_shared<Completion>();
    queue(outbox_kind::markRead, "c1");
    drain->poke();
    ASSERT_TRUE(test::waitUntil([&] { return cloud->calls.size() == 1; }));
    queue(outbox_kind::markUnread, "c2");
    // These pokes arrive while a pass is running. They must not start a second one beside it,
    // which could send c1 again, nor be forgotten, as c2's row may have come too late for the
    // window already read.
    drain->poke();
    drain->poke();
    EXPECT_TRUE(drain->isRunning());
    // The gate is taken out before it is opened, so the calls that follow are not held by it.
    const auto gate = std::exchange(cloud->gate, nullptr);
    gate->finish();
    ASSERT_TRUE(test::waitUntil([&] { return !drain->isRunning(); }));
    EXPECT_EQ(cloud->delivered, (QStringList{"markRead c1", "markUnread c2"}));

    // Rows queued and poked at every step of passes: each leaves once, none stays.
    cloud->calls.clear();
    cloud->delivered.clear();
    QStringList expected;
    for (int i = 0; i < 20; ++i) {
        const QString conversation = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
        queue(outbox_kind::markRead, conversation);
        expected << "markRead " + conversation;
        // Each queue() waits for its database write and runs events meanwhile, so the pokes fall
        // at different points of the passes already going.
        drain->poke();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !drain->isRunning() && cloud->delivered.size() >= 20; }));
    test::drainEvents();
    QStringList delivered = cloud->delivered;
    // Order across conversations is not part of the check. The two-digit names p00 to p19 make the
    // sorted list match the order of queueing.
    delivered.sort();
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(cloud->calls.size(), 20);
    EXPECT_TRUE(await(db->outboxDao().nextBatch("t1")).isEmpty());
}

TEST_F(OutboxDrainTest, MoneyTimeOutIsNinetySeconds)
{
    cloud->gate = std::make_shared<Completion>();
    const QString id = queue(outbox_kind::registerOperation, std::nullopt, R"({"iu":"I"})");
    drain->poke();
    ASSERT_TRUE(test::waitUntil([&] { return cloud->calls.size() == 1; }));
    // One millisecond short of 90 s the call is still awaited and the row stays in_flight; the
    // next millisecond ends it. The wait is far beyond the 8 s of a conversation operation.
    clock.advance(89'999);
    test::drainEvents();
    EXPECT_TRUE(drain->isRunning());
    EXPECT_EQ(row(id)->status, "in_flight");
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return !drain->isRunning(); }));
    EXPECT_EQ(row(id)->status, "pending");
    EXPECT_EQ(row(id)->attempts, 0) << "a time-out is a network failure";
}

TEST_F(OutboxDrainTest, ANewDrainWaitsForTheCallTheDisposedOneStillMakes)
{
    // Signed out and back in while a payment is on its way: the new drain
    // must not take the row "in_flight" for a forgotten one and send it again.
    struct Case {
        const char* name;
        std::exception_ptr answer;
        qsizetype calls;        // in all, the first one included
        QString statusAfter;    // empty: the row is gone
    };
    // After a network failure the new drain sends the request itself, hence two calls. It does so
    // without the clock moving, because such a failure leaves attempts at 0. A refusal is final,
    // so the new drain must not call again.
    const Case cases[] = {
        {"delivered", {}, 1, {}},
        {"network failure", std::make_exception_ptr(data::CallableException::networkUnavailable()), 2, {}},
        {"refused", std::make_exception_ptr(data::CallableException("Facture soldée", "failed-precondition")), 1,
         "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud->calls.clear();
        logs.clear();
        const QString id = queue(outbox_kind::registerPayment, std::nullopt, R"({"payId":"P1","amount":10})");
        cloud->gate = std::make_shared<Completion>();
        drain->poke();
        ASSERT_TRUE(test::waitUntil([&] { return cloud->calls.size() == 1; }));

        drain->dispose();
        drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, RecordingCloud::ownersKinds(cloud));
        drain->poke();
        // Ends on either outcome, the waiting message or an unwanted second call, so a wrong send
        // is reported by the next check and not as a time-out.
        ASSERT_TRUE(test::waitUntil([&] {
            return cloud->calls.size() > 1 || logs.contains("[OUTBOX] passe en attente de la fin d'un envoi en cours");
        }));
        EXPECT_EQ(cloud->calls.size(), 1) << "sent again while its first call runs";
        EXPECT_EQ(row(id)->status, "in_flight");

        const auto gate = std::exchange(cloud->gate, nullptr);
        // An empty exception pointer finishes the gate as a success; otherwise the held call
        // throws the answer of this case.
        gate->finish(c.answer);
        ASSERT_TRUE(test::waitUntil([&] { return !drain->isRunning(); }));
        test::drainEvents();
        EXPECT_EQ(cloud->calls.size(), c.calls);
        const auto r = row(id);
        EXPECT_EQ(r ? r->status : QString(), c.statusAfter);
    }
}

TEST_F(OutboxDrainTest, DatabaseErrorsAreTriedAgainAfterTheBackOff)
{
    // Writes of the kind given fail as a busy database makes them fail.
    const auto lockWrites = [this](const QString& event, const QString& condition) {
        // Both locks use the same trigger name, so one has to be dropped before the next is
        // created. ABORT makes the single statement fail, and the WHEN condition limits which
        // writes are hit.
        await(db->connection().execute(QStringLiteral("CREATE TRIGGER outbox_verrou BEFORE ") + event +
                                       QStringLiteral(" ON outbox ") + condition +
                                       QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'database is locked'); END")));
    };
    const auto unlockWrites = [this] { await(db->connection().execute(QStringLiteral("DROP TRIGGER outbox_verrou"))); };
    const auto interrupted = [this] {
        return std::count_if(logs.cbegin(), logs.cend(), [](const QString& l) {
            return l.startsWith("[OUTBOX] passe interrompue");
        });
    };

    // The row cannot be taken: nothing is sent, the queue is looked at again
    // after 2 s, then 4 s.
    const QString id = queue(outbox_kind::markRead, "c1");
    lockWrites(QStringLiteral("UPDATE OF status"), QStringLiteral("WHEN NEW.status = 'in_flight'"));
    pass();
    EXPECT_EQ(interrupted(), 1);
    // The row is marked in_flight before the cloud is called. If that write fails there must be no
    // call, since nothing in the table would tell that one had been made.
    EXPECT_TRUE(cloud->calls.isEmpty());
    advance(2000);
    EXPECT_EQ(interrupted(), 2);
    unlockWrites();
    // The second interruption came at 2 s, so the next look is 4 s later. Dropping the trigger
    // does not wake the drain; the timer does.
    advance(3999);
    EXPECT_TRUE(cloud->calls.isEmpty());
    advance(1);
    EXPECT_EQ(cloud->ops(), QStringList{"markRead c1"});
    EXPECT_FALSE(row(id));

    // The call went through but the row could not be removed: the next
    // pass, even of a new drain, removes it without calling again.
    const QString sent = queue(outbox_kind::registerPayment, std::nullopt, R"({"payId":"P2"})");
    lockWrites(QStringLiteral("DELETE"), QString());
    pass();
    ASSERT_EQ(cloud->calls.size(), 2);
    // An in_flight row does not by itself tell whether its call succeeded. The restart tests
    // expect one left that way to be sent again; here the call is known to have gone through, so
    // the row is to be struck off instead.
    EXPECT_EQ(row(sent)->status, "in_flight");
    unlockWrites();
    drain->dispose();
    drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, RecordingCloud::ownersKinds(cloud));
    pass();
    EXPECT_EQ(cloud->calls.size(), 2);
    EXPECT_FALSE(row(sent));
}

TEST_F(OutboxDrainTest, MoneyRequestsKeepTheirKeyAcrossRetriesAndRestarts)
{
    // The server tells a replay from a new request by this key only.
    struct Case {
        QString kind;
        QString op;
        QString payload;
        QString key;
    };
    // The payloads are compact and their keys sorted, as the recorder writes them back. Otherwise
    // the text comparison at the end would fail although the request was the same.
    const Case cases[] = {
        {outbox_kind::registerOperation, "registerOperation",
         R"({"invoiceNumber":"F-0042","iu":"MK3Z9QAB4X2CHP","paid":12.5})", R"("iu":"MK3Z9QAB4X2CHP")"},
        {outbox_kind::registerPayment, "registerPayment", R"({"amount":10,"payId":"7d1e0c52"})",
         R"("payId":"7d1e0c52")"},
        {outbox_kind::registerStockMoves, "registerStockMoves", R"({"mu":"MU-7","type":"sortie"})",
         R"("mu":"MU-7")"},
    };
    for (const Case& c : cases)
        queue(c.kind, std::nullopt, c.payload);
    cloud->fail = [](const RecordingCloud::Call&) { throw internalError(); };
    pass();
    // Each money request is a lane of its own, so all three fail in the first pass and again 2 s
    // later. They go into the restart with two attempts each.
    advance(OutboxDrain::recul(1));

    // The app closes during a third try, and starts again.
    const QList<OutboxRow> left = await(db->outboxDao().nextBatch("t1"));
    ASSERT_EQ(left.size(), 3);
    drain->dispose();
    await(db->outboxDao().markInFlight("t1", left.first().localId));
    drain.reset();
    db.reset();
    test::drainEvents();
    db = AppDatabase::open(dir.filePath("zerya.sqlite"));
    await(db->ready());
    drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, RecordingCloud::ownersKinds(cloud));
    cloud->fail = {};
    pass();
    // The attempts are stored in the rows, so the back-off outlives the restart: rows that failed
    // twice are due 4 s after their last failure.
    advance(OutboxDrain::recul(2));

    EXPECT_TRUE(await(db->outboxDao().nextBatch("t1")).isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        QStringList sent;
        for (const auto& call : cloud->calls) {
            if (call.op == c.op)
                sent << call.detail;
        }
        EXPECT_EQ(sent.size(), 3) << "two failures, then the try after the restart";
        for (const QString& body : sent)
            EXPECT_EQ(body.toStdString(), c.payload.toStdString()) << "the same request, key included";
        EXPECT_TRUE(sent.value(0).contains(c.key));
    }
}

TEST_F(OutboxDrainTest, ARefusalAfterTheServerHadTheTextLeavesItsStatus)
{
    // The server's copy came back (its status replaced the local one) before
    // a later try was refused: the message was not lost.
    struct Case {
        QString localStatus;
        QString after;
    };
    // A refusal may turn "pending" into "failed" and nothing else. The other statuses came from
    // the server, and overwriting them would show a message as unsent that was received.
    const Case cases[] = {{"pending", "failed"}, {"sent", "sent"}, {"delivered", "delivered"}, {"read", "read"}};
    cloud->fail = [](const RecordingCloud::Call&) { throw data::CallableException("Refusé", "permission-denied"); };
    int n = 0;
    for (const Case& c : cases) {
        const QString conversation = QStringLiteral("c%1").arg(++n);
        optimisticMessage(conversation, "m");
        await(db->messageDao().setLocalStatus("t1", conversation, "m", c.localStatus));
        queue(outbox_kind::sendText, conversation, R"({"text":"x","clientAt":1})", QString("m"));
    }
    pass();
    ASSERT_EQ(cloud->calls.size(), 4);
    // The counter starts again so that the same names c1 to c4 are rebuilt in the order of the
    // cases.
    n = 0;
    for (const Case& c : cases)
        EXPECT_EQ(messageStatus(QStringLiteral("c%1").arg(++n), "m"), c.after) << c.localStatus.toStdString();

    // Still pending here, yet an earlier try had reached the server (its
    // answer was lost): the refusal is no failure, and the row is done.
    optimisticMessage("c9", "m");
    const QString id = queue(outbox_kind::sendText, "c9", R"({"text":"x","clientAt":1})", QString("m"));
    // The local status cannot tell here, so the server is asked through messageOnServer(). As it
    // holds the message, the row is removed, and the status stays "pending" for the sync to bring
    // up to date.
    cloud->onServer.insert("c9/m");
    pass();
    EXPECT_EQ(messageStatus("c9", "m"), "pending");
    EXPECT_FALSE(row(id).has_value());
}

TEST_F(OutboxDrainTest, AMoneyKeyTheServerAlreadyHoldsIsStruckOffAsBooked)
{
    // An earlier try was booked and its answer lost: the server answers the
    // repeated key as such. A conversation operation refused so stays a refusal.
    struct Case {
        QString kind;
        data::CallableException answer;
        bool booked;
    };
    // already-exists also counts as a final refusal in estRefusDefinitif(), so for these requests
    // the "already booked" answer has to be recognised first. It is known by its code in either
    // spelling, or by DEJA_APPLIQUE in the message in either case, whatever the code.
    const Case cases[] = {
        {outbox_kind::registerOperation, data::CallableException("Vente déjà enregistrée", "already-exists"), true},
        {outbox_kind::registerPayment, data::CallableException("Versement déjà reçu", "ALREADY_EXISTS"), true},
        {outbox_kind::registerStockMoves, data::CallableException("DEJA_APPLIQUE", "failed-precondition"), true},
        {outbox_kind::pointerPresence, data::CallableException("deja_applique : MU-1", "internal"), true},
        {outbox_kind::registerOperation, data::CallableException("Stock insuffisant", "failed-precondition"), false},
        {outbox_kind::renameContact, data::CallableException("Déjà ce nom", "already-exists"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.message().toStdString() + " " + c.kind.toStdString());
        // Money requests are queued without a conversation and the others with one. The payload
        // below holds both a name and a key, so it suits every kind in the list.
        const std::optional<QString> conversation =
            drain->estArgent(c.kind) ? std::nullopt : std::optional<QString>("c1");
        const QString id = queue(c.kind, conversation, R"({"name":"A","iu":"IU-1"})");
        // Captured by value, because the handler stays in the cloud after this round of the loop
        // has ended.
        const data::CallableException answer = c.answer;
        cloud->fail = [answer](const RecordingCloud::Call&) { throw answer; };
        pass();
        const auto r = row(id);
        if (c.booked) {
            EXPECT_FALSE(r) << "a booked request leaves the queue";
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, "failed");
        }
        // A refused row would stay in the table; it is deleted so that the next case starts from
        // an empty queue.
        if (r)
            await(db->outboxDao().deleteOne("t1", id));
    }

    // Rows an earlier version gave up on that answer are struck off too.
    cloud->fail = {};
    cloud->calls.clear();
    const QString given = queue(outbox_kind::registerPayment, std::nullopt, R"({"payId":"P9"})");
    // The stored text ends in "(already-exists)", which is enough to strike the row off without
    // asking the server. A stored refusal such as permission-denied would leave the row in place.
    await(db->outboxDao().recordFailure("t1", given, 1, QString("Versement déjà reçu (already-exists)"), "failed"));
    pass();
    EXPECT_FALSE(row(given));
    EXPECT_TRUE(cloud->calls.isEmpty()) << "not sent again";
}

TEST_F(OutboxDrainTest, AClockSetBackDoesNotHoldAFailedMoneyRequest)
{
    cloud->fail = [](const RecordingCloud::Call&) { throw internalError(); };
    const QString id = queue(outbox_kind::registerOperation, std::nullopt, R"({"iu":"IU-1","paid":5})");
    pass();
    ASSERT_EQ(cloud->calls.size(), 1);

    // A day back: the retries keep their pace since each failure.
    clock.setWallClock(clock.now().addDays(-1));
    for (int n = 1; n <= 3; ++n) {
        const qsizetype before = cloud->calls.size();
        advance(OutboxDrain::recul(n) - 1);
        EXPECT_EQ(cloud->calls.size(), before) << "not before its back-off, failure " << n;
        advance(1);
        ASSERT_EQ(cloud->calls.size(), before + 1) << "after its back-off, failure " << n;
        // Set back once more between the third failure and its retry, so the 8 s wait is also
        // measured across a change of clock.
        if (n == 2)
            clock.setWallClock(clock.now().addDays(-1));
    }

    // A restart finds the row updated a day ahead: tried at once.
    const QDateTime updated = QDateTime::fromMSecsSinceEpoch(row(id)->updatedAt, Qt::UTC);
    // The new drain did not see the failure and finds an update time in its future, so it treats
    // the row as due at once. That makes five calls: the first, three retries and this one.
    clock.setWallClock(updated.addDays(-1));
    drain->dispose();
    drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, RecordingCloud::ownersKinds(cloud));
    cloud->fail = {};
    pass();
    EXPECT_EQ(cloud->calls.size(), 5);
    EXPECT_FALSE(row(id));
}

TEST_F(OutboxDrainTest, TheNetworksReturnSendsAtOnceAfterTheClockWentBack)
{
    bool online = false;
    cloud->fail = [&online](const RecordingCloud::Call&) {
        if (!online)
            throw data::CallableException::networkUnavailable();
    };
    const QString id = queue(outbox_kind::registerPayment, std::nullopt, R"({"payId":"P1"})");
    pass();
    clock.setWallClock(clock.now().addDays(-1));
    // The pass timer still fires 2 s after the failure, although the wall clock now reads a day
    // earlier than the row's update time.
    advance(OutboxDrain::recul(1));
    ASSERT_EQ(cloud->calls.size(), 2) << "network failures keep their pace too";
    online = true;
    // The clock does not move after this point, so the third call can come from the network's
    // return alone, not from a back-off running out.
    drain->reseauRetabli();
    ASSERT_TRUE(test::waitUntil([&] { return !cloud->delivered.isEmpty() && !drain->isRunning(); }));
    EXPECT_EQ(cloud->calls.size(), 3);
    EXPECT_FALSE(row(id));
}

// A row whose direct call is in flight is not sent by any pass, of this drain
// or of one made later, and leaves, behind the rows queued after it, once
// released.
TEST_F(OutboxDrainTest, ARowHeldByADirectCallIsLeftAloneUntilReleased)
{
    const QString held = queue(outbox_kind::registerOperation, std::nullopt, R"({"iu":"IU-1"})");
    const QString other = queue(outbox_kind::registerPayment, std::nullopt, R"({"payId":"P1"})");
    // Called on the class, not on a drain: the hold belongs to the row's id and so outlives the
    // drain replaced below.
    OutboxDrain::tenir(held);
    pass();
    ASSERT_EQ(cloud->calls.size(), 1);
    EXPECT_FALSE(row(other)) << "the others are not held back";
    ASSERT_TRUE(row(held));
    EXPECT_EQ(row(held)->status, "pending");

    drain->dispose();
    ASSERT_TRUE(test::waitUntil([this] { return !drain->isRunning(); }));
    drain = std::make_unique<OutboxDrain>(db, "t1", cloud, sync::OutboxLimits{}, RecordingCloud::ownersKinds(cloud));
    pass();
    EXPECT_EQ(cloud->calls.size(), 1) << "held whichever drain runs";

    // The hold has to be released by whoever took it. It is not tied to this fixture, and ids
    // start again at op001 in each test, so one left behind could hold back a row of another test
    // in the same process.
    OutboxDrain::relacher(held);
    pass();
    ASSERT_EQ(cloud->calls.size(), 2);
    EXPECT_FALSE(row(held));
}
