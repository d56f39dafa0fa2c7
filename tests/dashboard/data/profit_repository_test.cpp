/*
 * Compares two ways of getting the profit per day: the profitParJour function of an embedded
 * server, and the device's own sums over the records it reads. lire() uses the first when it can,
 * falls back on the second without a server or with one that lacks the function, and lets a
 * refusal through as an exception. The tests write records to the shared cloud and read them back
 * through repositories built for each read. startServer() must come before client() and
 * byServer(), which need the server's address.
 */
#include "dashboard/data/profit_repository.h"

#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTimeZone>

using namespace zerya;
using dashboard::profit::Jour;
using test::await;

namespace {

class ProfitRepositoryTest : public ::testing::Test {
protected:
    // Signed in as an administrator, because the server gives the days to no other role tried
    // here.
    ProfitRepositoryTest() { signedIn = cloud.signInAs(QStringLiteral("tenant_admin")); }

    void startServer() { server = server::EmbeddedServer::start(cloud.backend, server::ServerOptions{}); }
    data::CallableClient client() const { return data::CallableClient(server->url(), cloud.auth()); }
    // The server's days, and the device's own working-out from the records it reads.
    data::ProfitLecture byServer(const QDateTime& from, const QDateTime& to, const QString& branch) const
    {
        return await(data::ProfitRepository("t1", cloud.documents(), client()).lire(from, to, branch, false));
    }
    data::ProfitLecture byDevice(const QDateTime& from, const QDateTime& to, const QString& branch) const
    {
        // A client without an address forces the device's way. Records, period and branch are the
        // same as in byServer(), so a difference can only come from the working-out.
        const data::CallableClient none(QString(), nullptr);
        return await(data::ProfitRepository("t1", cloud.documents(), none).lire(from, to, branch, false));
    }
    // Sets the record at a path below tenants/t1, the workspace the repositories read, or deletes
    // it when data is nullopt.
    void write(const QString& path, const std::optional<QVariantMap>& data)
    {
        // path and data are captured by reference, so the lambda has to be done before write()
        // returns.
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            b.documents().commit({data ? cloud::Write{cloud::WriteKind::Set, "tenants/t1/" + path, *data}
                                       : cloud::Write{cloud::WriteKind::Delete, "tenants/t1/" + path, {}}});
        });
    }

    // Declared before server, which is started on its backend, so the server is destroyed first.
    test::CloudFixture cloud;
    test::TestUser signedIn;
    std::unique_ptr<server::EmbeddedServer> server;
};

// Every figure to the last bit, and the currencies in the same order: the
// totals' cards come in the order of first appearance.
void prSameDays(const data::ProfitLecture& server, const data::ProfitLecture& device, const std::string& label)
{
    // The loop below indexes both lists, so the sizes must agree first. A failure leaves this
    // helper only; the test goes on to the next period.
    ASSERT_EQ(server.jours.size(), device.jours.size()) << label;
    for (qsizetype i = 0; i < device.jours.size(); ++i) {
        const Jour& s = server.jours.at(i);
        const Jour& d = device.jours.at(i);
        const std::string at = label + ", " + d.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(s.date, d.date) << at;
        // Exact equality without tolerance: even adding the same amounts in another order can fail
        // it, as (0.1 + 0.2) + 0.3 and 0.1 + (0.2 + 0.3) differ in the last bit.
        EXPECT_TRUE(s.ventes == d.ventes) << at;
        EXPECT_TRUE(s.cout == d.cout) << at;
        EXPECT_TRUE(s.charges == d.charges) << at;
        EXPECT_TRUE(s.investissements == d.investissements) << at;
        EXPECT_TRUE(s.remises == d.remises) << at;
    }
    ASSERT_EQ(server.totaux.keys(), device.totaux.keys()) << label;
    for (const QString& devise : device.totaux.keys()) {
        const Jour s = server.totaux.value(devise);
        const Jour d = device.totaux.value(devise);
        EXPECT_TRUE(s.ventes == d.ventes && s.cout == d.cout && s.charges == d.charges &&
                    s.investissements == d.investissements && s.remises == d.remises)
            << label << ", " << devise.toStdString();
    }
    EXPECT_FALSE(device.tronque) << label;
}

} // namespace

// Whatever is written, moved or deleted — sales with and without tax
// totals, demos, kinds the device does not know, branch names with spaces,
// moments shared, near midnight or not timestamps at all, expenses of every
// kind, amount and currency, categories whose nature changes — the server's
// days are those the device works out from the records it reads.
TEST_F(ProfitRepositoryTest, TheServersDaysAreTheDevicesWorkingOutWhateverIsWritten)
{
    startServer();
    // A fixed seed, so that a run repeats the same writes and the step in a failure's label can be
    // found again. Adding or removing one draw changes all those after it.
    QRandomGenerator rng(11);
    const QDate first(2026, 2, 20);
    // " Goma" with its space is there beside "Goma" to see that both sides treat the two spellings
    // alike, and "" stands for a record without a branch.
    const QStringList villes{"Goma", "Bukavu", " Goma", ""};
    const QStringList devises{"USD", "CDF", "EUR"};
    // "sale" is listed twice so that it is drawn two times in six.
    const QStringList kinds{"sale", "sale", "invoice", "intervention", "demo", "autre"};
    const QStringList categories{"Loyer", "Groupe", " Groupe ", "Carburant", ""};
    // A few moments shared by several records, the rest anywhere in five weeks.
    QList<QDateTime> partages;
    // The last millisecond of 20, 23 and 26 February and 1 March, in local time. The last of these
    // is also the one-day period below, whose end is 23:59:59: the moment falls 999 ms after it,
    // and both sides must decide alike.
    for (int i = 0; i < 4; ++i)
        partages << QDateTime(first.addDays(3 * i), QTime(23, 59, 59, 999));
    // Out of twenty draws, on average, one gives text, three a shared moment, two a midnight and
    // the rest any second of the day. The days run from 20 February to 27 March. The QVariant
    // return type is spelled out because the branches return different types.
    const auto moment = [&]() -> QVariant {
        const int pick = rng.bounded(20);
        if (pick == 0)
            return QStringLiteral("2026-03-01T10:00:00Z"); // text: in no period
        if (pick <= 3)
            return partages.at(rng.bounded(partages.size())).toUTC();
        const QTime time = pick <= 5 ? QTime(0, 0) : QTime(rng.bounded(24), rng.bounded(60), rng.bounded(60));
        return QDateTime(first.addDays(rng.bounded(36)), time).toUTC();
    };
    const auto montant = [&]() { return double(rng.bounded(10000)) / 100.0; }; // 0,00 … 99,99
    for (int step = 0; step < 400; ++step) {
        // Out of twenty: one category, one deleted operation, one deleted cash entry, ten
        // operations (3 to 12) and seven cash entries.
        const int pick = rng.bounded(20);
        if (pick == 0) {
            // Only four ids, so a category is soon renamed or changes nature while expenses
            // written earlier still name it.
            write(QStringLiteral("expenseCategories/k%1").arg(rng.bounded(4)),
                  QVariantMap{{"name", categories.at(rng.bounded(categories.size()))},
                              {"nature", rng.bounded(2) ? "investissement" : "charge"}});
        } else if (pick == 1) {
            // The id may never have been written or be gone already; deleting nothing is one of
            // the cases.
            write(QStringLiteral("operations/o%1").arg(rng.bounded(60)), std::nullopt);
        } else if (pick == 2) {
            write(QStringLiteral("cashEntries/e%1").arg(rng.bounded(40)), std::nullopt);
        } else if (pick <= 12) {
            QVariantList lines;
            // The count is drawn once, from 0 to 3, so some operations have no line at all.
            for (int l = rng.bounded(4); l > 0; --l) {
                QVariantMap line{{"name", "Kit"}, {"pa", montant()}, {"pv", montant()}, {"qte", 1 + rng.bounded(5)}};
                // About one line in six has no currency, which both sides have to place in the
                // same way.
                if (rng.bounded(6))
                    line.insert("devise", devises.at(rng.bounded(devises.size())));
                lines << line;
            }
            QVariantMap op{{"kind", kinds.at(rng.bounded(kinds.size()))},
                           {"city", villes.at(rng.bounded(villes.size()))},
                           {"lines", lines},
                           {"createdAt", moment()}};
            if (rng.bounded(3) == 0) {
                QVariantMap totals;
                // Counting down to 0 included makes one to three inserts. A currency drawn twice
                // replaces its first totals, so there may be fewer entries than inserts.
                for (int d = rng.bounded(3); d >= 0; --d)
                    totals.insert(devises.at(rng.bounded(devises.size())),
                                  QVariantMap{{"ht", montant()}, {"remise", rng.bounded(3) ? 0.0 : montant()},
                                              {"ttc", montant()}});
                op.insert("totalsDetail", totals);
            }
            // Sixty ids for some two hundred writes: many replace an earlier operation, which
            // thereby moves to another day, branch or kind.
            write(QStringLiteral("operations/o%1").arg(rng.bounded(60)), op);
        } else {
            // About one entry in five is money coming in, and one in eight has a negative amount,
            // so the sums must sort out which entries count as an expense.
            QVariantMap e{{"kind", rng.bounded(5) ? "depense" : "entree"},
                          {"city", villes.at(rng.bounded(villes.size()))},
                          {"amountOut", rng.bounded(8) ? montant() : -5.0},
                          {"category", categories.at(rng.bounded(categories.size()))},
                          {"at", moment()}};
            if (rng.bounded(5))
                e.insert("deviseOut", devises.at(rng.bounded(devises.size())));
            write(QStringLiteral("cashEntries/e%1").arg(rng.bounded(40)), e);
        }
        // Compares after steps 39, 79 and so on up to 399: ten times, over five periods each.
        if (step % 40 != 39)
            continue;
        struct Case {
            QDate from, to;
            const char* branch;
        };
        // The whole range, a single day, one branch, the same name with a leading space, and a
        // branch no record has, for which both sides must agree as well.
        for (const Case& c : {Case{first, first.addDays(40), ""}, Case{first.addDays(9), first.addDays(9), ""},
                              Case{first.addDays(3), first.addDays(20), "Goma"},
                              Case{first, first.addDays(40), " Goma"}, Case{first.addDays(5), first.addDays(30), "Kindu"}}) {
            // Whole days in the device's time zone, while the records' moments are stored in UTC.
            const QDateTime from(c.from, QTime(0, 0));
            const QDateTime to(c.to, QTime(23, 59, 59));
            const std::string label = QStringLiteral("step %1, %2 → %3, « %4 »")
                                          .arg(step)
                                          .arg(c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate),
                                               QString::fromUtf8(c.branch))
                                          .toStdString();
            // Nothing is written between the two reads, so both work from the same records.
            prSameDays(byServer(from, to, QString::fromUtf8(c.branch)), byDevice(from, to, QString::fromUtf8(c.branch)),
                       label);
        }
    }
}

// Cost prices and every branch's money: the server answers administrators
// only, and sums the days in the time zone the device names.
TEST_F(ProfitRepositoryTest, AdministratorsOnlyAndTheDevicesCalendar)
{
    startServer();
    // 11:00 UTC is already the next day at +14:00.
    const QDateTime at(QDate(2026, 3, 10), QTime(11, 0), Qt::UTC);
    write("operations/o1", QVariantMap{{"kind", "sale"},
                                       {"city", "Goma"},
                                       {"lines", QVariantList{QVariantMap{{"pa", 2.0}, {"pv", 5.0}, {"qte", 1}, {"devise", "USD"}}}},
                                       {"createdAt", at}});
    // Two days on either side of the sale, so the limits of the period play no part and only the
    // time zone decides the day.
    const QVariantMap args{{"debut", at.addDays(-2).toMSecsSinceEpoch()},
                           {"fin", at.addDays(2).toMSecsSinceEpoch()},
                           {"fuseau", "Pacific/Kiritimati"}};
    const QList<Jour> jours = data::ProfitRepository::joursDe(await(client().call("profitParJour", args)));
    ASSERT_EQ(jours.size(), 1);
    // 11:00 UTC + 14 hours is 01:00 on 11 March. The day comes back as midnight in local time,
    // whatever zone was asked for.
    EXPECT_EQ(jours.at(0).date, QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
    EXPECT_EQ(jours.at(0).ventes.value("USD"), 5.0);
    QVariantMap unknown = args;
    // A zone that does not exist is refused; days summed in some other zone would look right and
    // be wrong.
    unknown.insert("fuseau", "Nulle/Part");
    EXPECT_THROW(await(client().call("profitParJour", unknown)), data::CallableException);

    for (const char* role : {"agent", "commercial", "presence"}) {
        // Changes the user on the same cloud. client() is called again for each request below and
        // takes the sign-in from cloud.auth().
        cloud.signInAs(QString::fromLatin1(role));
        try {
            await(client().call("profitParJour", args));
            ADD_FAILURE() << role << " read the days";
        } catch (const data::CallableException& e) {
            EXPECT_EQ(e.status(), "PERMISSION_DENIED") << role;
        }
        // The screen's read says the refusal; it does not read the records itself.
        EXPECT_THROW(await(data::ProfitRepository("t1", cloud.documents(), client()).lire(at.addDays(-2), at, {}, false)),
                     data::CallableException)
            << role;
    }
}

// A computer without the workspace's server, or with one that does not know
// the function yet, still shows the period: the device reads and sums it.
// A server that refuses is not worked around.
TEST_F(ProfitRepositoryTest, WithoutTheServersDaysTheDeviceReadsThePeriodUnlessRefused)
{
    // startServer() is not called in this test: the record is in the cloud, and the device has to
    // read it itself.
    write("operations/o1", QVariantMap{{"kind", "sale"},
                                       {"city", "Goma"},
                                       {"lines", QVariantList{QVariantMap{{"pa", 2.0}, {"pv", 5.0}, {"qte", 2}, {"devise", "USD"}}}},
                                       {"createdAt", QDateTime(QDate(2026, 3, 10), QTime(9, 0)).toUTC()}});
    const QDateTime from(QDate(2026, 3, 1), QTime(0, 0));
    const QDateTime to(QDate(2026, 3, 31), QTime(23, 59, 59));
    test::FakeFunctionsServer older; // every function unknown
    test::FakeFunctionsServer refusing;
    // The function exists here and says no, which lire() must tell apart from the unknown function
    // of the other server.
    refusing.on("profitParJour", [](const test::FakeFunctionsServer::Request&) {
        return test::FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Réservé à l'administrateur.", 403);
    });
    // No address at all, then a server that lacks the function: both must lead to the same sums.
    for (const data::CallableClient& c : {data::CallableClient(QString(), nullptr), data::CallableClient(older.url(), nullptr)}) {
        const data::ProfitLecture lue = await(data::ProfitRepository("t1", cloud.documents(), c).lire(from, to, {}, true));
        ASSERT_EQ(lue.jours.size(), 1);
        // Quantity times price: 2 × 5.0 = 10 in sales and 2 × 2.0 = 4 in cost.
        EXPECT_EQ(lue.jours.at(0).ventes.value("USD"), 10.0);
        EXPECT_EQ(lue.jours.at(0).cout.value("USD"), 4.0);
        // The last argument of lire() was true, and succursales must be filled on the device's way
        // too.
        ASSERT_TRUE(lue.succursales.has_value());
    }
    EXPECT_THROW(await(data::ProfitRepository("t1", cloud.documents(), data::CallableClient(refusing.url(), nullptr))
                           .lire(from, to, {}, false)),
                 data::CallableException);
}
