/*
 * Tests the contracts, interventions and ad tracking sections as real widgets in a shown host,
 * reading cards, rows and labels back by object name. The documents are written straight to the
 * local backend, while the sections read through a store that can delay, fail and count their
 * reads. Time comes from a virtual clock at 10:00 on 11 March 2026, so slow reads and the
 * twenty-second bound are reached by advancing it. Several tests start a slow load, let a newer
 * one finish, and check that the late result is dropped.
 */
#include "activity/ui/activity_rows.h"
#include "activity/ui/ad_tracking_section.h"
#include "activity/ui/contracts_section.h"
#include "activity/ui/interventions_section.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/settings/app_settings.h"
#include "session/app_context.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/local_zone.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/sheets/date_range_dialog.h"
#include "widgets/controls/snack_bar.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <mutex>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using ui::IntFilter;

namespace {

// Reads of some collections wait on the process clock first, one delay per
// read, in order; reads beyond the list go straight through.
class AfSlowStore final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    // Delays are in milliseconds and used up one by one: {5'000} slows the first read of a
    // collection and lets the second through.
    QHash<QString, QList<qint64>> queryDelays; // collection name -> delays
    QHash<QString, QList<qint64>> countDelays;
    QHash<QString, int> queries;               // collection name -> reads asked
    QSet<QString> failing;                     // collection names whose reads fail

    // The read is counted before it fails or waits, so queries holds the attempts and not the
    // successes. The failure test comes before take(), which means a failing read uses up no
    // delay.
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        // The last path segment is the key: "tenants/t1/contracts" gives "contracts", whatever the
        // tenant.
        const QString name = query.collectionPath.section(u'/', -1);
        ++queries[name];
        if (failing.contains(name))
            throw cloud::FirestoreException(QStringLiteral("unavailable"), QStringLiteral("Serveur injoignable."));
        const qint64 delay = take(queryDelays, name);
        if (delay > 0) {
            QCoro::Task<void> wait = pause(delay);
            co_await std::move(wait);
        }
        // The real read starts after the pause, so it returns the documents as they are then,
        // including those written during the wait.
        QCoro::Task<cloud::QuerySnapshot> read = ForwardingStore::runQuery(std::move(query), source);
        co_return co_await std::move(read);
    }
    // Counts have their own delays, so a test can slow them without touching the lists. They are
    // neither added to queries nor stopped by failing.
    QCoro::Task<qint64> runCount(cloud::QuerySpec query) override
    {
        const qint64 delay = take(countDelays, query.collectionPath.section(u'/', -1));
        if (delay > 0) {
            QCoro::Task<void> wait = pause(delay);
            co_await std::move(wait);
        }
        QCoro::Task<qint64> count = ForwardingStore::runCount(std::move(query));
        co_return co_await std::move(count);
    }

private:
    static qint64 take(QHash<QString, QList<qint64>>& delays, const QString& name)
    {
        // operator[] adds an empty list for a name not seen before, and an empty list means no
        // delay.
        QList<qint64>& list = delays[name];
        return list.isEmpty() ? 0 : list.takeFirst();
    }
};

// Days of March 2026 in the zone the fixture installs. Paris is one hour ahead of UTC on the days
// used here, so afAt(11) is 09:00 UTC.
QDateTime afAt(int d, int h = 10, int m = 0, int s = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m, s)); // local time
}

class ActivityFollowupTest : public ::testing::Test {
protected:
    ActivityFollowupTest()
    {
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // The sections get this wrapper, while put() writes through cloud.documents(): test data
        // is thus never delayed or counted.
        store = std::make_shared<AfSlowStore>(cloud.documents());
        identity.tenantId = QStringLiteral("t1");
        identity.uid = QStringLiteral("u1");
        identity.displayName = QStringLiteral("Awa");
        identity.role = QStringLiteral("agent");
        server.on(QStringLiteral("cityAdReport"), [this](const FakeFunctionsServer::Request& r) {
            // Each reply starts from adReply and names the city that was asked for. If adSequence
            // still has values, the next one replaces messagesIn, which lets a test tell the first
            // report from the second.
            std::lock_guard lock(replyMutex);
            QVariantMap reply = adReply;
            reply.insert(QStringLiteral("city"), r.data.toMap().value(QStringLiteral("city")));
            if (!adSequence.isEmpty())
                reply.insert(QStringLiteral("messagesIn"), adSequence.takeFirst());
            return FakeFunctionsServer::Reply::ok(reply);
        });
        host.resize(900, 800);
        host.show();
        column = new QVBoxLayout(&host);
    }
    ~ActivityFollowupTest() override { cloud::resetCloudApp(); }

    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/") + path).set(data));
    }
    // The defaults make a contract of the fixture's own user, u1, in Bandal. Another author or
    // city is passed to check what must be left out.
    void contract(const QString& id, const QString& client, const QString& status, const QDateTime& at,
                  const QString& city = QStringLiteral("Bandal"), const QString& by = QStringLiteral("u1"))
    {
        put(QStringLiteral("contracts/") + id,
            {{"clientName", client}, {"clientPhone", "243810000001"}, {"status", status}, {"createdAt", at.toUTC()},
             {"byUid", by}, {"city", city}});
    }
    void intervention(const QString& id, const QString& mode, const QString& description, const QDateTime& at)
    {
        put(QStringLiteral("interventions/") + id,
            {{"clientName", "Client " + id}, {"phone", "243820000002"}, {"mode", mode}, {"description", description},
             {"byUid", "u1"}, {"at", at.toUTC()}});
    }
    // An hour that isn't given is left out of the map altogether, so a relation without hours can
    // be told from one that starts at 0.
    static QVariantMap agent(const QString& uid, std::optional<int> start = {}, std::optional<int> end = {})
    {
        QVariantMap m{{"uid", uid}, {"name", uid}};
        if (start)
            m.insert("start", *start);
        if (end)
            m.insert("end", *end);
        return m;
    }
    // Writing an id again replaces the whole branch, which is how a test takes a user off its
    // relations.
    void branch(const QString& id, const QString& name, const QVariantList& relations)
    {
        put(QStringLiteral("cities/") + id, {{"name", name}, {"relations", relations}, {"utcOffsetHours", 2}});
    }

    // The host is the parent and owns the section. A test may still delete one itself, since Qt
    // then takes it out of the host.
    template<class S>
    S* make()
    {
        auto* section = new S(identity, context, &host, typename S::Deps{store});
        column->addWidget(section);
        return section;
    }
    ui::AdTrackingSection* makeAd()
    {
        ui::AdTrackingSection::Deps deps;
        deps.documents = store;
        deps.callable = data::CallableClient(server.url(), nullptr);
        auto* section = new ui::AdTrackingSection(identity, context, &host, deps);
        column->addWidget(section);
        return section;
    }
    template<class S>
    void load(S* section)
    {
        // The two calls go in this order: the first puts the section in its loading state, the
        // second reads and ends that state.
        section->debutRechargement();
        await(section->charger());
    }

    // "label=value" of every card, in order.
    static QStringList cards(const QWidget* root)
    {
        QStringList out;
        for (const QFrame* card : root->findChildren<QFrame*>(QStringLiteral("activityInfoCard"))) {
            const QWidget* value = card->findChild<QWidget*>(QStringLiteral("activityCardValue"));
            const QLabel* label = card->findChild<QLabel*>(QStringLiteral("activityCardLabel"));
            // The value is taken from the tool tip, because the value widget is looked up as a
            // plain QWidget with no text to ask for.
            out << label->text() + u'=' + value->toolTip();
        }
        return out;
    }
    static QString text(const QWidget* root, const QString& name)
    {
        const QLabel* label = root->findChild<QLabel*>(name);
        // A missing label gives "(absent)", so it can't be mistaken for one that is there but
        // empty.
        return label ? label->text() : QStringLiteral("(absent)");
    }
    static QStringList rows(const QWidget* root, int role = Qt::DisplayRole)
    {
        QStringList out;
        // An empty result means either no rows or no list view at all, as when the section shows
        // its empty text.
        if (const QListView* view = root->findChild<QListView*>(QStringLiteral("activityRows")))
            for (int i = 0; i < view->model()->rowCount(); ++i)
                out << view->model()->index(i, 0).data(role).toString();
        return out;
    }

    // Must stay ahead of the clock: members are built in order, and the clock's start is worked
    // out from a local time.
    test::LocalZone zone{"Europe/Paris"};
    VirtualClock clock{afAt(11).toUTC()}; // Wednesday 11 March 2026
    // Declared after the clock it installs, so it is undone before that clock is destroyed.
    ScopedClock scoped{clock};
    test::CloudFixture cloud;
    test::TestUser signedIn;
    std::shared_ptr<AfSlowStore> store;
    FakeFunctionsServer server;
    std::mutex replyMutex;
    QVariantMap adReply;          // under replyMutex
    QList<qint64> adSequence;     // messagesIn of the next replies, under replyMutex
    ui::ActivityIdentity identity;
    state::AppContext context;
    // Comes after the store, server, identity and context, so it is destroyed before them together
    // with the sections it owns.
    QWidget host;
    QVBoxLayout* column = nullptr;
};

TEST(ActivityFollowupFormats, BreakdownByTypeKeepsFirstSeenOrderOnTies)
{
    const auto of = [](std::initializer_list<const char*> descriptions) {
        QList<models::Intervention> list;
        for (const char* d : descriptions) {
            models::Intervention i;
            i.description = QString::fromUtf8(d);
            list << i;
        }
        return list;
    };
    using Types = QList<ui::InterventionTypeCount>;
    // Descriptions are trimmed before they are compared and blank ones are not counted: "Réseau"
    // and " Réseau " make one type of 2, and the empty text adds nothing.
    EXPECT_EQ(ui::repartitionParType(of({"Réseau", " Réseau ", ""})), (Types{{"Réseau", 2}}));
    EXPECT_EQ(ui::repartitionParType(of({"B", "A", "A", "  ", "B", "C"})), (Types{{"B", 2}, {"A", 2}, {"C", 1}}));
    // The count goes before the order of appearance: C is seen first, but A has two and leads.
    EXPECT_EQ(ui::repartitionParType(of({"C", "A", "A"})), (Types{{"A", 2}, {"C", 1}}));
    EXPECT_TRUE(ui::repartitionParType(of({" ", ""})).isEmpty());
    EXPECT_EQ(ui::partLabel(2, 3), QStringLiteral("67 %"));
    EXPECT_EQ(ui::partLabel(1, 3), QStringLiteral("33 %"));
    // 1 of 8 is 12.5 %, and the half is rounded up to 13.
    EXPECT_EQ(ui::partLabel(1, 8), QStringLiteral("13 %"));
}

TEST_F(ActivityFollowupTest, ContractsCountThePeriodAndAllTime)
{
    contract("a", "Bijou", "signed", afAt(2));
    contract("b", "  ", "sent", afAt(10, 9));
    contract("c", "Marc", "draft", afAt(11, 8));
    contract("old", "Ancien", "signed", QDateTime(QDate(2026, 2, 20), QTime(9, 0)));
    contract("other", "Autre", "signed", afAt(3), "Gombe", "u2");
    auto* section = make<ui::ContractsSection>();
    load(section);

    EXPECT_FALSE(section->echec());
    // The first three cards are for March: a, b and c, of which a is signed. The next three cover
    // all time and add the February contract, giving 4 and 2 signed. The contract by u2 is in
    // neither group.
    EXPECT_EQ(cards(section), (QStringList{"Générés=3", "Signés=1", "Non signés=2", "Générés=4", "Signés=2",
                                           "Non signés=2"}));
    // The middle row belongs to the contract whose client name is two spaces: a blank name gives
    // way to the phone number.
    EXPECT_EQ(rows(section), (QStringList{"Marc", "+243810000001", "Bijou"})) << "newest first";
    EXPECT_EQ(rows(section, ui::activityRowState), (QStringList{"En attente", "En attente", "Signé"}));
    EXPECT_EQ(rows(section, ui::activityRowWhen).first(), QStringLiteral("11/03 08:00"));
    EXPECT_EQ(text(section, "contractsTruncated"), QStringLiteral("(absent)"));

    // A range from the 3rd to the 5th: its last second in, the next midnight out.
    contract("in", "Dernière seconde", "sent", afAt(5, 23, 59, 59));
    contract("out", "Minuit", "sent", afAt(6, 0));
    // The range is given by the starts of its days, so the section itself has to extend the 5th to
    // 23:59:59. The contract of the 3rd by u2 falls inside it and still doesn't show.
    await(section->setCtFilter(IntFilter::Plage, ui::DateRange{afAt(3, 0), afAt(5, 0)}));
    EXPECT_EQ(rows(section), (QStringList{"Dernière seconde"}));
    EXPECT_EQ(section->findChild<QLabel*>("activitySectionSubtitle")->text(),
              QStringLiteral("Du 03/03/2026 au 05/03/2026"));

    // An empty period, then today: the last range stays for the next time.
    const ui::DateRange february{QDateTime(QDate(2026, 2, 1), QTime(0, 0)), QDateTime(QDate(2026, 2, 2), QTime(0, 0))};
    // The February contract is dated the 20th, outside these two days, so the period is truly
    // empty.
    await(section->setCtFilter(IntFilter::Plage, february));
    EXPECT_EQ(text(section, "contractsEmpty"), QStringLiteral("Aucun contrat généré sur cette période."));
    await(section->setCtFilter(IntFilter::Jour));
    EXPECT_EQ(rows(section), (QStringList{"Marc"}));
    EXPECT_EQ(section->plage(), february);
}

TEST_F(ActivityFollowupTest, ContractsOverTheCapKeepTheNewestAndSaySo)
{
    // One more than the cap, so that exactly one contract has to be left out.
    const int n = data::ContractRepository::kMineLimit + 1;
    cloud::WriteBatch batch = cloud.documents()->batch();
    for (int i = 0; i < n; ++i) {
        // A batch holds a limited number of writes, so a full one is committed and a new one
        // begun. The test is an equality and splits once, which is enough while n is at most twice
        // kMaxBatchWrites.
        if (i == cloud::kMaxBatchWrites) {
            await(batch.commit());
            batch = cloud.documents()->batch();
        }
        // Contracts are one second apart and their numbers padded to four digits, so ids and times
        // rise together: k0000 is the earliest and k0500 the newest.
        batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/contracts/k%1").arg(i, 4, 10, QChar('0'))),
                  QVariantMap{{"clientName", QStringLiteral("C%1").arg(i)}, {"status", "sent"}, {"byUid", "u1"},
                              {"createdAt", afAt(2).addSecs(i).toUTC()}});
    }
    await(batch.commit());
    auto* section = make<ui::ContractsSection>();
    load(section);

    ASSERT_EQ(section->contrats().size(), data::ContractRepository::kMineLimit);
    EXPECT_EQ(section->contrats().first().id, "k0500");
    EXPECT_EQ(section->contrats().last().id, "k0001") << "the earliest one is left out";
    EXPECT_TRUE(section->tronque());
    EXPECT_EQ(text(section, "contractsTruncated"),
              QStringLiteral("Période incomplète : seuls les 500 contrats les plus récents sont comptés, les "
                             "chiffres sont un minimum."));
}

TEST_F(ActivityFollowupTest, InterventionsOverTheCapSaySo)
{
    // Set before the section is made, because interventions are read in the operator's home
    // workspace and nowhere else.
    identity.isHome = true;
    const int n = data::InterventionRepository::kPeriodLimit + 1;
    cloud::WriteBatch batch = cloud.documents()->batch();
    for (int i = 0; i < n; ++i) {
        // A multiple of the limit splits as often as needed. The first pass is excluded, as 0 is a
        // multiple too and would commit an empty batch.
        if (i > 0 && i % cloud::kMaxBatchWrites == 0) {
            await(batch.commit());
            batch = cloud.documents()->batch();
        }
        batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/interventions/i%1").arg(i, 4, 10, QChar('0'))),
                  QVariantMap{{"clientName", QStringLiteral("C%1").arg(i)}, {"mode", "sur_place"}, {"byUid", "u1"},
                              {"at", afAt(2).addSecs(i).toUTC()}});
    }
    await(batch.commit());
    auto* section = make<ui::InterventionsSection>();
    section->debutRechargement();
    await(section->charger());

    ASSERT_EQ(section->interventions().size(), data::InterventionRepository::kPeriodLimit);
    // The 1001 documents run from i0000 to i1000. With the newest first and 1000 kept, i0000 drops
    // out.
    EXPECT_EQ(section->interventions().first().id, "i1000");
    EXPECT_TRUE(section->tronque());
    EXPECT_EQ(text(section, "interventionsTruncated"),
              QStringLiteral("Période incomplète : seules les 1000 interventions les plus récentes sont comptées, les "
                             "chiffres sont un minimum."));
}

TEST_F(ActivityFollowupTest, ADismissedRangePickerChangesNothing)
{
    contract("a", "Bijou", "sent", afAt(9));
    auto* section = make<ui::ContractsSection>();
    load(section);
    // Noted after the load, so any further read of the contracts shows up as a difference.
    const int reads = store->queries.value("contracts");
    bool ended = false;
    // The task is watched, not awaited, since it stays suspended until the test has answered the
    // picker.
    QCoro::Task<void> picking = test::awaitToTheEnd(section->pickCtFilter(), &ended);
    QPushButton* plage = nullptr;
    // The filter picker is a window of its own, so its button is searched for among the visible
    // top-level widgets and not under the section.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !plage)
                plage = top->findChild<QPushButton*>(QStringLiteral("activityFilter_%1").arg(int(IntFilter::Plage)));
        return plage != nullptr;
    }));
    plage->click();
    ui::DateRangeDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ui::DateRangeDialog*>(top); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    dialog->reject();
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    // Choosing the range button is not enough to change the period: without dates, the month
    // stays, no range is kept and nothing is read again.
    EXPECT_EQ(section->periode(), IntFilter::Mois);
    EXPECT_FALSE(section->plage());
    EXPECT_EQ(store->queries.value("contracts"), reads);
    EXPECT_EQ(rows(section), (QStringList{"Bijou"}));
}

TEST_F(ActivityFollowupTest, InterventionsCountModesAndTypes)
{
    identity.isHome = true;
    intervention("a", "sur_place", "Réseau", afAt(9));
    intervention("b", "distance", " Réseau", afAt(10));
    intervention("c", "autre", "", afAt(11, 8));
    auto* section = make<ui::InterventionsSection>();
    section->debutRechargement();
    EXPECT_TRUE(section->enChargement());
    await(section->charger());

    // A mode that is not "distance" counts as on site: "autre" joins "sur_place" for 2, against 1
    // at a distance.
    EXPECT_EQ(cards(section), (QStringList{"Sur place=2", "À distance=1"}));
    EXPECT_FALSE(section->tronque());
    EXPECT_FALSE(section->findChild<QLabel*>("interventionsTruncated"));
    EXPECT_EQ(rows(section), (QStringList{"Client c", "Client b", "Client a"}));
    EXPECT_EQ(rows(section, ui::activityRowState), (QStringList{"Sur place", "À distance", "Sur place"}));
    EXPECT_EQ(text(section, "interventionsBreakdownTitle"), QStringLiteral("Répartition par type d'intervention"));
    EXPECT_EQ(section->findChildren<QWidget*>("interventionsType").size(), 1);
    // The share is taken from the whole list: 2 of 3 is 67 %. The intervention without a
    // description has no type line but is still part of the 3.
    EXPECT_EQ(text(section, "interventionsTypeShare"), QStringLiteral("67 %"));

    // A period change that fails keeps the list and says why in a snack bar.
    store->failing.insert("interventions");
    await(section->setIntFilter(IntFilter::Jour, std::nullopt));
    EXPECT_FALSE(section->echec());
    EXPECT_EQ(section->interventions().size(), 3);
    ASSERT_NE(ui::SnackBar::current(section), nullptr);
    EXPECT_TRUE(ui::SnackBar::current(section)->message().startsWith(QStringLiteral("Interventions illisibles : ")));
    // The subtitle already names the new period, although the rows are those of the earlier read.
    EXPECT_EQ(section->findChild<QLabel*>("activitySectionSubtitle")->text(), QStringLiteral("Aujourd'hui"));
}

TEST_F(ActivityFollowupTest, InterventionsOutsideTheOperatorsWorkspaceAreNotRead)
{
    // Stored so that a read would find something: the empty list below comes from not asking,
    // which the count of 0 confirms.
    intervention("a", "sur_place", "Réseau", afAt(9));
    auto* section = make<ui::InterventionsSection>();
    section->debutRechargement();
    EXPECT_FALSE(section->enChargement());
    await(section->charger());
    EXPECT_TRUE(section->interventions().isEmpty());
    EXPECT_EQ(store->queries.value("interventions"), 0);
}

TEST_F(ActivityFollowupTest, EachReadIsBoundedAtTwentySeconds)
{
    struct Case {
        const char* name;
        const char* collection;
        bool count; // the delay is on the counts, which end at their own shorter bound
        bool failed;
        QStringList cards;
    };
    const Case cases[] = {
        {"contracts", "contracts", false, true, {}},
        {"all-time counts", "contracts", true, false,
         {"Générés=1", "Signés=0", "Non signés=1", "Générés=—", "Signés=—", "Non signés=—"}},
    };
    contract("a", "Bijou", "sent", afAt(9));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (c.count ? store->countDelays : store->queryDelays)[c.collection] = {25'000, 25'000};
        auto* section = make<ui::ContractsSection>();
        section->debutRechargement();
        bool ended = false;
        QCoro::Task<void> watched = test::awaitToTheEnd(section->charger(), &ended);
        // Lets the section reach its reads and start its bound before the clock moves.
        test::drainEvents();
        if (!c.count) {
            // One millisecond short of the bound the load must still be waiting; the next advance
            // brings it to exactly 20'000.
            clock.advance(19'999);
            test::drainEvents();
            EXPECT_FALSE(ended);
            clock.advance(1);
        } else {
            clock.advance(20'000);
        }
        ASSERT_TRUE(test::waitUntil([&] { return ended; }));
        EXPECT_EQ(section->echec(), c.failed);
        EXPECT_FALSE(section->enChargement());
        // A failed list leaves no cards. When the counts alone are late, the period's figures
        // stand and the all-time ones become dashes.
        EXPECT_EQ(cards(section), c.cards);
        if (c.failed) {
            EXPECT_EQ(text(section, "activitySectionError"),
                      QStringLiteral("Contrats illisibles — tirez l'écran vers le bas pour réessayer."));
        }
        // 20 seconds have passed, so ten more go beyond the 25 of the delayed reads and let them
        // return to a section that has given up on them.
        clock.advance(10'000); // the late reads end and change nothing
        test::drainEvents();
        EXPECT_EQ(section->echec(), c.failed);
        // Delays that were not used up would slow the reads of the next case and of the ad block
        // below.
        store->queryDelays.clear();
        store->countDelays.clear();
        delete section;
    }

    // The ad block: its branches read.
    identity.isHome = false;
    branch("c1", "Bandal", {agent("u1")});
    // The branches are the first thing the ad block needs: without them it has no city to ask a
    // report for, hence no server call further down.
    store->queryDelays["cities"] = {25'000, 25'000};
    auto* ad = makeAd();
    bool ended = false;
    QCoro::Task<void> watched = test::awaitToTheEnd(ad->charger(), &ended);
    test::drainEvents();
    clock.advance(20'000);
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_TRUE(ad->echec());
    EXPECT_EQ(ad->failureText(), QStringLiteral("Suivi publicitaire indisponible. Réessayez."));
    EXPECT_EQ(server.callCount("cityAdReport"), 0);
    // The late reads end before the test does.
    clock.advance(60'000);
    test::drainEvents();
}

TEST_F(ActivityFollowupTest, ALaterContractsReadWinsOverAnEarlierSlowOne)
{
    contract("a", "Bijou", "sent", afAt(2));
    contract("b", "Marc", "signed", afAt(11, 8));
    auto* section = make<ui::ContractsSection>();
    // One entry, for one slow read. The full load has to start before the filter changes, so that
    // it takes this delay and the day's read goes straight through.
    store->queryDelays["contracts"] = {5'000};
    section->debutRechargement();
    bool ended = false;
    QCoro::Task<void> slow = test::awaitToTheEnd(section->charger(), &ended);
    await(section->setCtFilter(IntFilter::Jour));
    EXPECT_EQ(rows(section), (QStringList{"Marc"}));
    // The month's read now returns with both contracts. Were it accepted, Bijou would appear
    // beside Marc under a period that is no longer selected.
    clock.advance(5'000);
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(rows(section), (QStringList{"Marc"})) << "the month's read came last and is dropped";
    EXPECT_EQ(section->periode(), IntFilter::Jour);
    EXPECT_FALSE(section->enChargement());
}

TEST_F(ActivityFollowupTest, ALaterAdReadWinsOverAnEarlierSlowOne)
{
    branch("c1", "Bandal", {agent("u1")});
    auto* ad = makeAd();
    {
        std::lock_guard lock(replyMutex);
        // The report of the full load will say 1 and the one after the filter change 2, so
        // messagesIn tells which load was kept.
        adSequence = {1, 2};
    }
    // The full load's branch counts are slow; its report comes first.
    store->countDelays["contracts"] = {5'000, 5'000};
    bool ended = false;
    QCoro::Task<void> slow = test::awaitToTheEnd(ad->charger(), &ended);
    // The first report must have been asked for before the filter changes, or the two loads could
    // take their numbers in the wrong order.
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("cityAdReport") == 1; }));
    contract("a", "Bijou", "signed", afAt(9));
    // The clock does not move during this wait, so the newer load must finish while the earlier
    // one is still held by its counts.
    await(ad->setAdFilter(IntFilter::Jour));
    ASSERT_TRUE(ad->report());
    EXPECT_EQ(ad->report()->messagesIn, 2);
    clock.advance(5'000);
    ASSERT_TRUE(test::waitUntil([&] { return ended; }));
    EXPECT_EQ(ad->report()->messagesIn, 2) << "the earlier load finished last and is dropped";
    ASSERT_TRUE(ad->branchTotals());
    EXPECT_EQ(ad->branchTotals()->generated, 1);
    EXPECT_FALSE(ad->enChargement());
}

TEST_F(ActivityFollowupTest, TheSelectionFollowsTheBranchesAndTheContractsShowTheBranch)
{
    // Two of these four are followed: Bandal and Gombe list u1. The third does too but has a blank
    // name, and Lemba lists someone else.
    branch("c1", "Bandal", {agent("u1", 8, 17)});
    branch("c2", "Gombe", {agent("u9"), agent("u1")});
    branch("c3", "  ", {agent("u1")});
    branch("c4", "Lemba", {agent("u9")});
    contract("a", "Bijou", "signed", afAt(9), "Gombe");
    auto* ad = makeAd();
    auto* contracts = make<ui::ContractsSection>();
    // Links the contracts to the ad block's branch. The contracts section is not loaded here: what
    // it shows below comes from the ad block's load.
    contracts->suivre(ad);
    load(ad);

    EXPECT_EQ(ad->selectedBranch(), QStringLiteral("Bandal"));
    EXPECT_EQ(ad->findChildren<QPushButton*>("adBranchChip").size(), 2);
    QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("city"), QStringLiteral("Bandal"));
    EXPECT_EQ(sent.value("startHour"), 8);
    EXPECT_EQ(sent.value("endHour"), 17);
    EXPECT_EQ(sent.value("utcOffsetHours"), 2);
    EXPECT_EQ(sent.value("agentName"), QStringLiteral("Awa"));
    // The month starts at local midnight on the 1st and is sent in milliseconds since the epoch.
    EXPECT_EQ(sent.value("from"), afAt(1, 0).toMSecsSinceEpoch());
    EXPECT_EQ(text(contracts, "contractsBranchTitle"), QStringLiteral("Contrats — succursale de Bandal"));
    // The one contract was made in Gombe, so Bandal shows zeros and its empty text until the
    // branch is changed.
    EXPECT_EQ(cards(contracts), (QStringList{"Générés=0", "Signés=0", "Non signés=0"}));
    EXPECT_NE(text(contracts, "contractsBranchNone"), QStringLiteral("(absent)"));

    await(ad->selectBranch(QStringLiteral("Gombe")));
    sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("city"), QStringLiteral("Gombe"));
    // The relation in Gombe has no hours, so the keys are left out and don't carry over Bandal's 8
    // and 17.
    EXPECT_FALSE(sent.contains("startHour"));
    EXPECT_FALSE(sent.contains("endHour"));
    EXPECT_EQ(cards(contracts), (QStringList{"Générés=1", "Signés=1", "Non signés=0"}));
    EXPECT_EQ(text(contracts, "contractsBranchNone"), QStringLiteral("(absent)"));

    // Gombe no longer lists the user: back to the first followed branch, no chips.
    branch("c2", "Gombe", {agent("u9")});
    load(ad);
    EXPECT_EQ(ad->selectedBranch(), QStringLiteral("Bandal"));
    EXPECT_TRUE(ad->findChildren<QPushButton*>("adBranchChip").isEmpty());
    EXPECT_EQ(server.requests().last().data.toMap().value("city"), QStringLiteral("Bandal"));
}

TEST_F(ActivityFollowupTest, NoFollowedBranchNoAdRead)
{
    branch("c1", "Bandal", {agent("u9")});
    auto* ad = makeAd();
    auto* contracts = make<ui::ContractsSection>();
    contracts->suivre(ad);
    load(ad);
    load(contracts);
    EXPECT_FALSE(ad->isRelationAgent());
    EXPECT_TRUE(ad->selectedBranch().isEmpty());
    EXPECT_TRUE(ad->isHidden());
    EXPECT_FALSE(ad->enChargement());
    EXPECT_EQ(server.callCount("cityAdReport"), 0);
    // With no branch to follow, the contracts section goes back to the user's own contracts.
    EXPECT_NE(contracts->findChild<QWidget*>("contractsUser"), nullptr);
}

TEST_F(ActivityFollowupTest, AdFiguresInAndOutOfTheOperatorsWorkspace)
{
    branch("c1", "Bandal", {agent("u1")});
    branch("c2", "Gombe", {agent("u1")});
    // The expected texts follow from these numbers. 3 of 8 calls answered is 37,5 %; 4 sales for
    // 40 messages is 10,0 %, and 10 demonstrations for 40 is 25,0 %. An average of 3570 seconds is
    // 59.5 minutes and shows as 1 h, a median of 5400 as 1h30.
    adReply = {{"messagesIn", 40},     {"callsIn", 8},          {"callsAnswered", 3},      {"callsMissed", 5},
               {"repliesOut", 30},     {"repliesMine", 12},     {"unreadMessages", 4},     {"unreadConversations", 2},
               {"responseAvgSec", 3570}, {"responseMedianSec", 5400}, {"sampled", true},
               {"product", QVariantMap{{"sales", 4}, {"qte", 6}, {"demos", 10}, {"salesAll", 20}, {"demosAll", 15},
                                       {"salesAmounts", QVariantMap{{"USD", 150}, {"CDF", 2.5}}},
                                       {"demoAmounts", QVariantMap{}}}}};
    struct Case {
        const char* name;
        bool home;
        bool product;
        QStringList conversionCards;
    };
    const Case cases[] = {
        {"elsewhere", false, true, {"Messages reçus=40", "Ventes du produit=4", "Conversion=10,0 %"}},
        {"home", true, true,
         {"Messages reçus=40", "Ventes du produit=4", "Conversion=10,0 %", "Démonstrations=10",
          "Taux de démo=25,0 %"}},
        {"no product", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before makeAd(), so each row gets a section built for its own workspace.
        identity.isHome = c.home;
        // The product is recognised by its id: the last row keeps the name alone and counts as
        // having none designated.
        if (c.product)
            put("automations/adProduct", {{"productId", "p1"}, {"productName", "Box"}});
        else
            put("automations/adProduct", {{"productName", "Box"}});
        auto* ad = makeAd();
        load(ad);
        const QWidget* tracking = ad->findChild<QWidget*>("adTracking");
        const QWidget* conversion = ad->findChild<QWidget*>("adConversion");
        ASSERT_TRUE(tracking && conversion);
        EXPECT_EQ(cards(tracking), (QStringList{"Messages reçus=40", "Appels reçus=8", "Réponses (équipe)=30",
                                                "Vos réponses=12", "Messages non lus=4", "Réponse moyenne=1 h"}));
        EXPECT_EQ(text(tracking, "adCallsLine"),
                  QStringLiteral("Appels décrochés : 3 (37,5 %) · manqués : 5. Non lus répartis sur 2 discussion(s). "
                                 "Réponse médiane : 1h30."));
        EXPECT_NE(text(tracking, "adSampled"), QStringLiteral("(absent)"));
        EXPECT_EQ(cards(conversion), c.conversionCards);
        const QVariantMap sent = server.requests().last().data.toMap();
        EXPECT_EQ(sent.value("productId"), c.product ? QStringLiteral("p1") : QString());
        // The tracking figures do not depend on a product and are checked above for each row. The
        // amounts and quantities below do, so this row stops here.
        if (!c.product) {
            EXPECT_EQ(conversion->findChild<QLabel*>("activitySectionSubtitle")->text(),
                      QStringLiteral("Aucun produit phare désigné"));
            EXPECT_NE(text(conversion, "adNoProductText"), QStringLiteral("(absent)"));
            delete ad;
            continue;
        }
        EXPECT_EQ(conversion->findChild<QLabel*>("activitySectionSubtitle")->text(), QStringLiteral("Box — Ce mois"));
        // QVariantMap keeps its keys sorted, which puts CDF before USD. Cents are written when
        // there are some: 2,50 but 150.
        EXPECT_EQ(text(conversion, "adSalesAmounts"), QStringLiteral("Encaissé sur ce produit : 2,50 CDF + 150 USD"));
        // An empty set of amounts gives a dash in the home workspace; elsewhere the demonstrations
        // line isn't made at all.
        EXPECT_EQ(text(conversion, "adDemoAmounts"),
                  c.home ? QStringLiteral("Démonstrations : —") : QStringLiteral("(absent)"));
        EXPECT_EQ(text(conversion, "adQuantities"),
                  c.home ? QStringLiteral("Quantité vendue : 6 · toutes ventes de la succursale : 20 · toutes "
                                          "démonstrations : 15")
                         : QStringLiteral("Quantité vendue : 6 · toutes ventes de la succursale : 20"));
        if (c.home)
            test::shootWidget(&host, "activity-ad-sections");
        delete ad;
    }

    // No call answered and no message: no shares.
    adReply = {{"callsIn", 0}, {"product", QVariantMap{{"sales", 4}}}};
    put("automations/adProduct", {{"productId", "p1"}, {"productName", "Box"}});
    auto* ad = makeAd();
    load(ad);
    EXPECT_TRUE(text(ad, "adCallsLine").startsWith(QStringLiteral("Appels décrochés : 0 (—)")));
    EXPECT_TRUE(cards(ad->findChild<QWidget*>("adConversion")).contains(QStringLiteral("Conversion=—")));
    EXPECT_TRUE(cards(ad).contains(QStringLiteral("Réponse moyenne=—")));
}

TEST_F(ActivityFollowupTest, SectionsInAColumn)
{
    identity.isHome = true;
    contract("a", "Bijou Kabamba", "signed", afAt(2, 9, 30));
    contract("b", "", "sent", afAt(10, 14, 5));
    intervention("a", "sur_place", "Réseau", afAt(9));
    intervention("b", "distance", "Réseau", afAt(10));
    // A long text, so that the picture shows how a row copes with more than fits easily.
    intervention("c", "sur_place", "Installation d'une antenne sur le toit de la boutique principale", afAt(11, 8));
    auto* interventions = make<ui::InterventionsSection>();
    auto* contracts = make<ui::ContractsSection>();
    // Takes up the spare height, so the sections keep their natural size at the top of the host.
    column->addStretch(1);
    load(interventions);
    load(contracts);
    test::shootWidget(&host, "activity-contracts-interventions");
    // Three cards for the period and three for all time, as no ad block is followed here.
    EXPECT_EQ(cards(contracts).size(), 6);
}

} // namespace
