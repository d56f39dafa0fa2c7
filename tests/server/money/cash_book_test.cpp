#include "tests/server/server_fixture.h"

#include "cash/data/cash_repository.h"

#include <QRandomGenerator>

namespace zerya::test {
namespace {

class CashBookTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    data::CashRepository repository(const QString& functionsHost)
    {
        data::CashRepository repo(QStringLiteral("t1"), cloud.documents(),
                                  data::CallableClient(functionsHost, cloud.auth()));
        // Small pages, no cap: the device reads every entry, page after page.
        data::CashReadLimits limits;
        limits.openingPage = 7;
        limits.readCap = 1000000;
        repo.setReadLimits(limits);
        return repo;
    }
};

QString cashBookText(const models::CashBalances& soldes)
{
    QStringList out;
    for (const QString& code : soldes.keys())
        out << QStringLiteral("%1 %2/%3").arg(code).arg(soldes.value(code).cash, 0, 'f', 2).arg(soldes.value(code).other, 0, 'f', 2);
    return out.join(QStringLiteral(", "));
}

// The server keeps every entry as written (some before it started, read in
// slices while others come); whatever is written, the opening balances it
// gives for a branch, every branch or one author, before any moment, are
// those the device works out reading the entries: the same currencies in
// the same order, the same cents on each side.
TEST_F(CashBookTest, TheOpeningBalancesAgreeWithTheDevicesWorkingOutWhateverIsWritten)
{
    signInAs(QStringLiteral("tenant_admin"));
    QRandomGenerator rng(11);
    const QDateTime origin(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC);
    const QStringList villes{"Gombe", "Limete", " Gombe", ""};
    const QStringList devises{"USD", "CDF", " EUR ", ""};
    const auto entry = [&](int i) {
        QVariantMap d{{"kind", QStringList{"entree", "depense", "change", "vente"}.at(rng.bounded(4))},
                      {"city", villes.at(rng.bounded(villes.size()))},
                      {"mode", 1 + rng.bounded(3)},
                      {"label", QStringLiteral("Ligne %1").arg(i)}};
        if (rng.bounded(5) != 0)
            d.insert("byUid", QStringLiteral("u%1").arg(rng.bounded(3)));
        // Amounts that drift as doubles, zero and negative ones (never counted).
        const double amounts[] = {0.1, 0.2, 12.345, 1999.99, 0, -5, 250};
        if (rng.bounded(4) != 0) {
            d.insert("amountIn", amounts[rng.bounded(7)]);
            d.insert("deviseIn", devises.at(rng.bounded(devises.size())));
        }
        if (rng.bounded(3) == 0) {
            d.insert("amountOut", amounts[rng.bounded(7)]);
            d.insert("deviseOut", devises.at(rng.bounded(devises.size())));
        }
        // Moments shared by several entries; a few that are no timestamp.
        if (rng.bounded(15) == 0)
            d.insert("at", QStringLiteral("2026-11-03T10:00:00"));
        else
            d.insert("at", origin.addSecs(3600 * rng.bounded(24 * 20)));
        return d;
    };
    const auto path = [](int i) { return QStringLiteral("tenants/t1/cashEntries/e%1").arg(i, 3, 10, QLatin1Char('0')); };
    QList<QPair<QString, QVariantMap>> first;
    for (int i = 0; i < 40; ++i)
        first.append({path(i), entry(i)});
    seed(first);
    seed({{QStringLiteral("tenants/t2/cashEntries/x1"),
           {{"city", "Gombe"}, {"amountIn", 1000}, {"deviseIn", "USD"}, {"mode", 1}, {"at", origin}}}});

    server::ServerOptions slices = quickServerOptions(mailOutFolder());
    slices.countersSliceSize = 3; // writes come between the slices of its first reading
    server.reset();
    server = server::EmbeddedServer::start(cloud.backend, slices);
    const data::CashRepository repo = repository(server->url());
    for (int step = 0; step < 60; ++step) {
        const int i = rng.bounded(70);
        if (rng.bounded(6) == 0) {
            cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
                b.documents().commit({cloud::Write{cloud::WriteKind::Delete, path(i), {}}});
            });
        } else {
            put(path(i), entry(i));
        }
        if (step % 4 != 3)
            continue;
        const QDateTime before = origin.addSecs(3600 * rng.bounded(24 * 22) - 1800);
        for (const QString city : {"", "Gombe", " Gombe", "Limete", "Kintambo"}) {
            for (const QString byUid : {"", "u1"}) {
                SCOPED_TRACE(QStringLiteral("step %1, « %2 », %3").arg(step).arg(city, byUid).toStdString());
                const data::OpeningBalance device = await(repo.openingBalance(before, city, byUid));
                ASSERT_FALSE(device.tronque);
                const models::CashBalances kept = await(repo.keptOpeningBalance(before, city, byUid));
                EXPECT_EQ(cashBookText(kept), cashBookText(device.soldes));
                EXPECT_TRUE(kept == device.soldes);
            }
        }
    }
}

// What a caller may not read of the drawers, the function refuses, the
// caller's account read at each call: a cashier asks one of his branches
// at a time, never every branch; the station nothing; an administrator
// any branch of his own workspace alone.
TEST_F(CashBookTest, TheDrawersACallerMayNotReadAreRefused)
{
    seed({{QStringLiteral("tenants/t1/cashEntries/a"),
           {{"city", "Gombe"}, {"amountIn", 40}, {"deviseIn", "USD"}, {"mode", 1},
            {"at", QDateTime(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC)}}},
          {QStringLiteral("tenants/t2/cashEntries/b"),
           {{"city", "Gombe"}, {"amountIn", 1000}, {"deviseIn", "USD"}, {"mode", 1},
            {"at", QDateTime(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC)}}}});
    const QVariantMap gombe{{"city", "Gombe"}, {"before", "2026-12-01T00:00:00Z"}};
    const QVariantMap limete{{"city", "Limete"}, {"before", "2026-12-01T00:00:00Z"}};
    const QVariantMap all{{"before", "2026-12-01T00:00:00Z"}};

    signInAs(QStringLiteral("tenant_admin"));
    EXPECT_EQ(refusal("cashOpeningBalance", all), "");
    EXPECT_EQ(refusal("cashOpeningBalance", {{"city", "Gombe"}}), "INVALID_ARGUMENT");
    const QVariantList soldes = call("cashOpeningBalance", gombe).value("soldes").toList();
    ASSERT_EQ(soldes.size(), 1);
    EXPECT_EQ(soldes.first().toMap().value("cash").toLongLong(), 4000) << "the other workspace's entry stays out";

    const TestUser cashier = signInAs(QStringLiteral("agent"));
    put(QStringLiteral("tenants/t1/users/") + cashier.uid, {{"cashCities", QStringList{"Gombe"}}});
    EXPECT_EQ(refusal("cashOpeningBalance", gombe), "");
    EXPECT_EQ(refusal("cashOpeningBalance", limete), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("cashOpeningBalance", all), "PERMISSION_DENIED");
    // The branch taken from him since his token was issued.
    put(QStringLiteral("tenants/t1/users/") + cashier.uid, {{"cashCities", QStringList{"Limete"}}});
    EXPECT_EQ(refusal("cashOpeningBalance", gombe), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("cashOpeningBalance", limete), "");

    signInAs(QStringLiteral("presence"));
    EXPECT_EQ(refusal("cashOpeningBalance", gombe), "PERMISSION_DENIED");
}

} // namespace
} // namespace zerya::test
