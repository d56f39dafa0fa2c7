/*
 * Checks how queued outbox rows are read into ArgentEnFile values, and what those values then add
 * to a cash journal and to stock levels. The first tests use no database: values come from lire,
 * which parses a JSON payload, or from stock and sale, which fill the fields by hand, and go on to
 * ecriture, journalAvecLaFile or stockAvecLaFile. The ArgentEnFileStreamTest cases store rows
 * through the outbox DAO and compare the local ids that the argentEnFile stream delivers, so the
 * order of those ids is part of what is expected.
 */
#include "tests/common/db/db_fixture.h"

#include "common/models/cash_entry.h"
#include "common/models/payment_mode.h"
#include "store/daos/outbox_dao.h"
#include "sync/argent_en_file.h"
#include "tests/support/stream_support.h"

using namespace zerya;
using namespace zerya::db;
using namespace zerya::sync;
using test::await;

namespace {

// Fixes the creation time, the local id "L1" and the 2 attempts; PayloadValues and Ecriture expect
// these same values back, so a change here must be made there too. The result is empty when the
// payload is not a JSON object.
std::optional<ArgentEnFile> lire(const QString& kind, const QString& payload, const QString& status = "pending",
                                 std::optional<QString> lastError = std::nullopt)
{
    return lireArgentEnFile(1'700'000'000'000, lastError, kind, "L1", payload, status, 2);
}

// Leaves the tenant unset; a test about workspaces sets tenantId on the result.
ArgentEnFile stock(const QString& type, const QString& city, QMap<QString, double> quantities,
                   const QString& status = "pending")
{
    ArgentEnFile v;
    v.kind = outbox_kind::registerStockMoves;
    v.stockType = type;
    v.cityId = city;
    v.quantities = std::move(quantities);
    v.status = status;
    return v;
}

// The status stays at its default, which the journal counts as still to be sent; a test of another
// state overwrites it.
ArgentEnFile sale(const QString& id, const QString& iu, double paid, qint64 atMs)
{
    ArgentEnFile v;
    v.localId = id;
    v.kind = outbox_kind::registerOperation;
    v.uniqueKey = iu;
    v.amount = paid;
    v.devise = "USD";
    v.at = QDateTime::fromMSecsSinceEpoch(atMs);
    return v;
}

// The "cloud-" prefix tells a booked entry from a queued one, whose line id starts with "file:".
// operationIu is what a queued sale's uniqueKey is matched against.
models::CashEntry booked(const QString& iu, qint64 atMs)
{
    models::CashEntry e;
    e.id = "cloud-" + iu;
    e.kind = models::CashKind::vente;
    e.operationIu = iu;
    e.at = QDateTime::fromMSecsSinceEpoch(atMs);
    return e;
}

} // namespace

TEST(ArgentEnFileRead, Labels)
{
    struct Case {
        QString kind;
        QString payload;
        QString label;
    };
    // A sale is labelled with its first line's trimmed name and the number of further lines: three
    // lines give "Savon +2". Lines that are bare strings carry no name, so the label stays empty,
    // and a stock type without wording of its own falls back to "Mouvement de stock".
    const Case cases[] = {
        {outbox_kind::registerOperation, R"({"lines":[{"name":"Savon"},{"name":"Riz"},{"name":"Sel"}]})", "Savon +2"},
        {outbox_kind::registerOperation, R"({"lines":[{"name":" Savon "}]})", "Savon"},
        {outbox_kind::registerOperation, R"({"lines":["Savon","Riz"]})", ""},
        {outbox_kind::registerOperation, R"({})", ""},
        {outbox_kind::registerPayment, R"({"amount":5})", "Versement sur facture"},
        {outbox_kind::registerStockMoves, R"({"type":"entree"})", "Entrée de stock"},
        {outbox_kind::registerStockMoves, R"({"type":"sortie"})", "Sortie de stock"},
        {outbox_kind::registerStockMoves, R"({"type":"inventaire"})", "Inventaire"},
        {outbox_kind::registerStockMoves, R"({"type":"transfert"})", "Mouvement de stock"},
    };
    for (const Case& c : cases) {
        const auto v = lire(c.kind, c.payload);
        // Must stop the test here, since the next line dereferences the value; the payload in the
        // message tells which case failed.
        ASSERT_TRUE(v) << c.payload.toStdString();
        EXPECT_EQ(v->label, c.label) << c.payload.toStdString();
    }
}

TEST(ArgentEnFileRead, PayloadValues)
{
    // The mode 3.9 is cut to 3, not rounded to 4.
    const auto sale = lire(outbox_kind::registerOperation,
                           R"({"iu":"IU-7","devise":"CDF","paid":"12.5","paymentMode":3.9,"lines":[]})", "failed",
                           QString("Stock insuffisant"));
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->localId, "L1");
    EXPECT_EQ(sale->uniqueKey, "IU-7");
    EXPECT_DOUBLE_EQ(sale->amount, 12.5) << "a numeric text is read as a number";
    EXPECT_EQ(sale->devise, "CDF");
    EXPECT_EQ(sale->mode, 3);
    EXPECT_EQ(sale->modeLabel, "M-Pesa");
    EXPECT_EQ(sale->at, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
    EXPECT_EQ(sale->lastError, "Stock insuffisant");
    EXPECT_EQ(sale->status, "failed");
    EXPECT_TRUE(sale->isFailed());
    EXPECT_EQ(sale->attempts, 2);

    // A numeric payId becomes the text "991". The unknown code 42 is kept as it is; only its label
    // falls back.
    const auto payment = lire(outbox_kind::registerPayment, R"({"payId":991,"amount":"abc","paymentMode":42})");
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->uniqueKey, "991");
    EXPECT_DOUBLE_EQ(payment->amount, 0) << "an unreadable amount counts 0";
    EXPECT_EQ(payment->devise, "");
    EXPECT_EQ(payment->mode, 42);
    EXPECT_EQ(payment->modeLabel, "Cash") << "no payment mode has that code";
    EXPECT_EQ(payment->lastError, "");

    // The payload has a currency and a paid sum on purpose: a stock move takes neither. Quantities
    // add up per product, so p1 gets 2 + 1.5 = 3.5. A quantity that is no number counts 0 but
    // still lists p2, while the line without a productId is dropped along with its 4.
    const auto moves = lire(outbox_kind::registerStockMoves,
                            R"({"mu":"M1","type":"sortie","cityId":"kin","devise":"USD","paid":9,
                                "lines":[{"productId":"p1","qte":2},{"productId":"p1","qte":"1.5"},
                                         {"productId":"p2","qte":true},{"qte":4}]})");
    ASSERT_TRUE(moves);
    EXPECT_EQ(moves->uniqueKey, "M1");
    EXPECT_EQ(moves->stockType, "sortie");
    EXPECT_EQ(moves->cityId, "kin");
    EXPECT_DOUBLE_EQ(moves->amount, 0);
    EXPECT_EQ(moves->devise, "");
    EXPECT_EQ(moves->mode, 1);
    EXPECT_EQ(moves->modeLabel, "Cash");
    EXPECT_EQ(moves->quantities, (QMap<QString, double>{{"p1", 3.5}, {"p2", 0}}));

    EXPECT_FALSE(lire(outbox_kind::registerOperation, "not json"));
    // Valid JSON is not enough: an array at the top level is refused like broken text.
    EXPECT_FALSE(lire(outbox_kind::registerOperation, "[1,2]"));
}

TEST(ArgentEnFileRead, ModeLabelFollowsTheWorkspaceModes)
{
    models::PaymentMode wave;
    wave.code = 7;
    wave.label = "Wave";
    QList<models::PaymentMode> modes = models::PaymentMode::builtIn();
    modes.append(wave);
    models::PaymentMode::setAll(modes);
    EXPECT_EQ(lire(outbox_kind::registerPayment, R"({"paymentMode":7})")->modeLabel, "Wave");
    // The list of modes is shared by the whole process, so without this the later tests would
    // still find code 7.
    models::PaymentMode::setAll(models::PaymentMode::builtIn());
}

TEST(ArgentEnFileCash, Ecriture)
{
    ArgentEnFile payment = *lire(outbox_kind::registerPayment, R"({"payId":"P1","amount":0,"devise":"USD"})");
    EXPECT_FALSE(ecriture(payment)) << "nothing paid, no line";
    EXPECT_FALSE(ecriture(stock("entree", "kin", {{"p", 1}})));

    // Has no lines, hence no label of its own: the cash line then takes the general "Vente".
    const ArgentEnFile unnamed =
        *lire(outbox_kind::registerOperation, R"({"iu":"I1","paid":20,"devise":"USD","paymentMode":2})");
    const auto line = ecriture(unnamed);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->id, "file:L1");
    EXPECT_EQ(line->kind, models::CashKind::vente);
    EXPECT_EQ(line->label, "Vente");
    EXPECT_DOUBLE_EQ(line->amountIn, 20);
    EXPECT_EQ(line->deviseIn, "USD");
    EXPECT_DOUBLE_EQ(line->amountOut, 0);
    EXPECT_EQ(line->deviseOut, "");
    EXPECT_EQ(line->mode, 2);
    EXPECT_EQ(line->modeLabel, "Carte bancaire");
    EXPECT_EQ(line->at, unnamed.at);
    EXPECT_TRUE(line->queued);
    EXPECT_EQ(line->queueId, "L1");
    EXPECT_FALSE(line->annule);
    EXPECT_EQ(line->operationIu, "") << "the unique number is not carried";
    EXPECT_EQ(line->city, "");
}

TEST(ArgentEnFileCash, JournalListsABookedSaleOnceInTimeOrder)
{
    // I1 is both booked and queued, so q1 gives way to the booked entry. q3 has no key to match
    // and stays; q4 paid 0 and gives no line. The rest sorts by time, 500, 1000, 2500, 3000,
    // although the booked entries are given newest first.
    const QList<models::CashEntry> entries{booked("I1", 3000), booked("I9", 1000)};
    ArgentEnFile noKey = sale("q3", "", 4, 500);
    const QList<ArgentEnFile> queued{sale("q1", "I1", 10, 2000), sale("q2", "I2", 7, 2500), noKey,
                                     sale("q4", "I4", 0, 100)};

    const QList<models::CashEntry> journal = journalAvecLaFile(entries, queued);
    QStringList ids;
    for (const auto& e : journal)
        ids << e.id;
    EXPECT_EQ(ids, (QStringList{"file:q3", "cloud-I9", "file:q2", "cloud-I1"}));
}

TEST(ArgentEnFileCash, RefusedRequestsAreNeverCounted)
{
    // The amount is above zero, so only the failed status can keep this sale out.
    ArgentEnFile refusedSale = sale("q1", "I1", 10, 1000);
    refusedSale.status = "failed";
    refusedSale.lastError = "Stock insuffisant (failed-precondition)";
    ArgentEnFile refusedPayment =
        *lire(outbox_kind::registerPayment, R"({"payId":"P1","amount":8,"devise":"USD"})", "failed",
              QString("Facture soldée (permission-denied)"));
    ArgentEnFile sending = sale("q2", "I2", 7, 2000);
    sending.status = "in_flight";
    EXPECT_FALSE(ecriture(refusedSale));
    EXPECT_FALSE(ecriture(refusedPayment));
    ASSERT_TRUE(ecriture(sending)) << "a request being sent still counts";

    const QList<models::CashEntry> journal =
        journalAvecLaFile({booked("I9", 1500)}, {refusedSale, refusedPayment, sending});
    QStringList ids;
    for (const auto& e : journal)
        ids << e.id;
    EXPECT_EQ(ids, (QStringList{"cloud-I9", "file:q2"}));

    const QMap<QString, double> levels{{"a", 10}};
    // Had the refused move counted, "a" would be 6 instead of 10.
    EXPECT_EQ(stockAvecLaFile(levels, {refusedSale, stock("sortie", "kin", {{"a", 4}}, "failed")}, "kin"), levels);
}

TEST(ArgentEnFileStock, AppliesQueuedMoves)
{
    const QMap<QString, double> levels{{"a", 10}, {"b", 5}};
    // Order matters here: the inventory replaces a level, whereas the entries and exits around it
    // add to or take from one.
    const QList<ArgentEnFile> queued{
        stock("entree", "kin", {{"a", 3}}),
        stock("sortie", "kin", {{"b", 2}, {"c", 1}}),
        stock("sortie", "kin", {{"a", 100}}, "failed"),
        stock("inventaire", "lub", {{"a", 4}}),
        stock("transfert", "kin", {{"d", 9}}),
        stock("entree", "", {{"a", 50}}),
        sale("s", "I", 5, 0),
    };
    // For kin, a is 10 + 3 = 13 and b is 5 - 2 = 3. A product without a level starts at 0, so c
    // goes to -1 and is not held at zero. The transfer changes no quantity, yet lists d at 0.
    EXPECT_EQ(stockAvecLaFile(levels, queued, "kin"), (QMap<QString, double>{{"a", 13}, {"b", 3}, {"c", -1}, {"d", 0}}));
    // With no city given, the lub inventory applies too and sets a from 13 to 4. The entry that
    // names no city is still left out, else a would be 54.
    EXPECT_EQ(stockAvecLaFile(levels, queued, ""),
              (QMap<QString, double>{{"a", 4}, {"b", 3}, {"c", -1}, {"d", 0}}))
        << "every branch's moves, in queue order";
    EXPECT_EQ(levels.value("a"), 10) << "the given levels are not changed";
}

TEST(ArgentEnFileStock, AWorkspaceCountsOnlyItsOwnQueuedMoves)
{
    // Both moves share a city, so the tenant alone separates them: t1 gets 10 + 3 = 13, and t3,
    // which queued nothing, keeps its levels.
    ArgentEnFile mine = stock("entree", "kin", {{"a", 3}});
    mine.tenantId = "t1";
    ArgentEnFile theirs = stock("entree", "kin", {{"a", 40}});
    theirs.tenantId = "t2";
    const QMap<QString, double> levels{{"a", 10}};
    EXPECT_EQ(stockAvecLaFile(levels, {mine, theirs}, "kin", QString("t1")), (QMap<QString, double>{{"a", 13}}));
    EXPECT_EQ(stockAvecLaFile(levels, {mine, theirs}, "kin", QString("t3")), levels);
}

namespace {

class ArgentEnFileStreamTest : public test::DbTest {
protected:
    // Returns once the row is stored, so rows queued one after another are inserted in that order.
    // The default payload is a readable object, which a row needs in order to be listed.
    void queue(const QString& id, const QString& tenant, const QString& kind, qint64 createdAt,
               const QString& payload = R"({"paid":1})")
    {
        await(db->outboxDao().enqueue(OutboxCompanion::insert(id, tenant, kind, payload, createdAt, createdAt)));
    }

    // Keeps the delivered order and does not sort, so that comparing the ids also checks the
    // ordering.
    static QStringList ids(const QList<ArgentEnFile>& list)
    {
        QStringList out;
        for (const auto& v : list)
            out << v.localId;
        return out;
    }
};

} // namespace

TEST_F(ArgentEnFileStreamTest, ListsMoneyRowsOldestFirstPerWorkspace)
{
    // Inserted out of time order, to show that createdAt decides the listing. The text and
    // presence rows are older but carry no money or stock, and the unreadable payload is skipped
    // without holding back the rows after it.
    queue("late", "t1", outbox_kind::registerPayment, 300);
    queue("early", "t1", outbox_kind::registerStockMoves, 100);
    queue("text", "t1", outbox_kind::sendText, 50);
    queue("clock", "t1", outbox_kind::pointerPresence, 60);
    queue("broken", "t1", outbox_kind::registerOperation, 70, "{oops");
    queue("other", "t2", outbox_kind::registerOperation, 200);

    EXPECT_EQ(ids(test::firstValue(argentEnFile(*db, QString("t1")))), (QStringList{"early", "late"}));
    const QList<ArgentEnFile> all = test::firstValue(argentEnFile(*db));
    EXPECT_EQ(ids(all), (QStringList{"early", "other", "late"}));
    // Each row says which workspace queued it.
    EXPECT_EQ(all.value(1).tenantId, "t2");
    EXPECT_EQ(all.value(0).tenantId, "t1");
}

TEST_F(ArgentEnFileStreamTest, FollowsTheOutbox)
{
    // Declared before the subscription because the callback writes to it by reference, and locals
    // are destroyed in reverse order.
    QList<QStringList> seen;
    Subscription sub = argentEnFile(*db, QString("t1")).listen([&](const QList<ArgentEnFile>& list) {
        seen << ids(list);
    });
    // An empty outbox still delivers a list. Waiting for it first also gives seen an element,
    // which the later calls to last() need.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen.last().isEmpty());

    queue("a", "t1", outbox_kind::registerOperation, 100);
    ASSERT_TRUE(test::waitUntil([&] { return seen.last() == QStringList{"a"}; }));
    queue("b", "t1", outbox_kind::registerPayment, 200);
    ASSERT_TRUE(test::waitUntil([&] { return seen.last() == (QStringList{"a", "b"}); }));

    // Removal goes by workspace and id together. This one changes nothing the stream could be
    // awaited for, so the rows are counted directly in the outbox.
    await(retirerDeLaFile(*db, "t2", "a"));
    EXPECT_EQ(await(db->outboxDao().nextBatch("t1")).size(), 2) << "another workspace's row of that id only";
    await(retirerDeLaFile(*db, "t1", "a"));
    ASSERT_TRUE(test::waitUntil([&] { return seen.last() == QStringList{"b"}; }));
}

TEST_F(ArgentEnFileStreamTest, ListensAgainAfterCancel)
{
    queue("a", "t1", outbox_kind::registerOperation, 100);
    // One stream object is listened to twice. firstValue keeps only the first delivery, so the
    // second call passes only if a new listener starts from the current rows, not from the earlier
    // list.
    const auto stream = argentEnFile(*db);
    EXPECT_EQ(ids(test::firstValue(stream)), QStringList{"a"});
    queue("b", "t1", outbox_kind::registerOperation, 200);
    EXPECT_EQ(ids(test::firstValue(stream)), (QStringList{"a", "b"}));
}
