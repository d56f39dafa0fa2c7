/*
 * Checks the team performance view from its plain formatting functions up to the whole widget, run
 * against a local document store, a fake functions server and a virtual clock. The fixture seeds
 * one workspace with two members, and a test then writes targets, opens the section, waits for it
 * to settle and reads what is on screen. Figures come from the server's "salesResults" reply,
 * while names and targets come from the documents. The cache belongs to the session and not to the
 * widget, so a reopened section can show figures without a new request. Tests hold back replies to
 * look at the states between a click and its answer.
 */
#include "activity/ui/performance_section.h"

#include "activity/register.h"

#include "activity/state/performance_cache.h"
#include "activity/ui/target_gauges.h"
#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "session/module.h"
#include "session/workspace_session.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/activity/ui/reply_gate.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <type_traits>

using namespace zerya;
using models::TargetPeriod;
using test::FakeFunctionsServer;
using ui::PerformanceSection;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Written out here instead of being read from the theme, so that a changed shade in the section
// makes the colour checks fail.
const QColor pstGreen = QColor(0x38, 0x8E, 0x3C);
const QColor pstOrange = QColor(0xEF, 0x6C, 0x00);
const QColor pstRed = QColor(0xE4, 0x32, 0x2B);

// The id doubles as the label. It goes through fromLatin1, so keep it to plain Latin-1 characters.
models::TargetIndicator pstIndicator(const char* id, models::MetricSource source)
{
    return {QString::fromLatin1(id), QString::fromLatin1(id), source, {}};
}

// The widget of that name the section shows now (a redrawn one waits for
// its deletion hidden).
template<class T>
T* pstShown(const QWidget* root, const QString& name)
{
    // The search covers all descendants, and isVisibleTo(root) asks whether a widget would show
    // with its root, so the result doesn't depend on the root itself being on screen.
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root))
            return w;
    // Tests rely on this null to prove that a banner, notice or table is absent.
    return nullptr;
}

// Collects labels only: text on buttons and in table cells is not in the list. Callers mostly use
// contains() on it, which compares whole strings, so an expected sentence must be the full text of
// one label.
QStringList pstTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && !l->text().isEmpty())
            out << l->text();
    return out;
}

class PerformanceSectionTest : public ::testing::Test {
protected:
    // The clock becomes current before a session or section is built, because expected texts such
    // as "depuis le 01/05/2026" hold only for its date. signIn() makes the workspace session,
    // while cloud.signInAs() sets the role on the cloud side; a test that changes workspace may
    // need both.
    PerformanceSectionTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        Clock::setCurrent(&clock);
        signIn(QStringLiteral("t1"));
        cloud.signInAs(QStringLiteral("tenant_admin"));
        server.on("salesResults", [this](const FakeFunctionsServer::Request&) { return answer(); });
        member(QStringLiteral("t1"), QStringLiteral("u-ama"), QStringLiteral("Ama"), QStringLiteral("agent"));
        member(QStringLiteral("t1"), QStringLiteral("u-bo"), QStringLiteral("Bo"), QStringLiteral("commercial"));
        // Default figures: with monthly targets of 10 visits and 4 sales, Ama reaches (5/10 + 6/4)
        // / 2 = 100 % and Bo (1/10 + 0/4) / 2 = 5 %.
        counts = {{"u-ama", {{"visites", 5}, {"ventes", 6}}}, {"u-bo", {{"visites", 1}}}};
    }
    // The gate opens first so that a reply still held in answer() can finish. The section goes
    // before the session whose pointer it was given, and the clock is unset last because it is a
    // member about to be destroyed.
    ~PerformanceSectionTest() override
    {
        gate.release();
        section.reset();
        test::drainEvents();
        session.reset();
        Clock::setCurrent(nullptr);
    }

    // Builds the reply from counts and collected as they stand at the time of the call, so a test
    // can change them between two loads. The request is ignored: the day, week and month get the
    // same figures. The name sent is the uid, so "Ama" in the table can only come from the
    // member's document.
    Reply answer()
    {
        gate.pass();
        QVariantList list;
        // A member without an entry in collected gets an empty map, which the table shows as a
        // dash.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            list << QVariantMap{{"uid", it.key()}, {"name", it.key()}, {"counts", it.value()},
                                {"encaisse", collected.value(it.key())}};
        return Reply::ok(QVariantMap{{"results", QVariantMap{{"p", list}}}});
    }
    // A request is counted on arrival, before its reply is let through, so tests can wait on this
    // number while the gate is held.
    int calls() const { return server.callCount("salesResults"); }

    void put(const QString& path, const QVariantMap& data)
    {
        // The lambda below borrows this list by reference, so it has to finish before put()
        // returns.
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    void member(const QString& tenant, const QString& uid, const QString& name, const QString& role)
    {
        put(QStringLiteral("tenants/%1/users/%2").arg(tenant, uid),
            {{"displayName", name}, {"role", role}, {"email", uid + "@kin.cd"}});
    }
    // Adds the two indicators to the given targets, so a test states only its periods and
    // overrides. An "indicators" key passed in doc would be replaced.
    void targets(const QVariantMap& doc, const QString& tenant = QStringLiteral("t1"))
    {
        QVariantMap d = doc;
        d.insert("indicators", QVariantList{QVariantMap{{"id", "visites"}, {"label", "Visites"}, {"source", "visites"}},
                                            QVariantMap{{"id", "ventes"}, {"label", "Ventes"}, {"source", "ventes"}}});
        put(QStringLiteral("tenants/%1/automations/targets").arg(tenant), d);
    }

    // Destroys the previous section and drains its pending events before building the next one.
    // The session is kept, and its cache with it, so opening twice in a row tests what survives
    // the widget.
    PerformanceSection* open(const QString& tenant = QStringLiteral("t1"))
    {
        section.reset();
        test::drainEvents();
        PerformanceSection::Deps deps;
        deps.documents = cloud.documents();
        deps.client = data::CallableClient(server.url(), nullptr);
        state::AppContext context;
        context.session = session.get();
        section = std::make_unique<PerformanceSection>(tenant, context, deps);
        section->resize(1000, 800);
        section->show();
        return section.get();
    }
    // A new session, as a sign-in makes; the previous one ends first.
    void signIn(const QString& tenant)
    {
        if (session)
            session->end();
        session = std::make_unique<state::WorkspaceSession>(
            state::WorkspaceSession::User{tenant, QStringLiteral("u-admin"), QStringLiteral("Awa"), false}, nullptr,
            std::vector<const zerya::session::Module*>{&activityModule()});
    }
    state::PerformanceCache& cache() { return *state::ActivityWork::of(session.get())->performance(); }
    // Waits for both the first load and a refresh to end, then drains events so that replaced
    // widgets are gone before the checks. It looks only at the period on screen: a load left
    // running for another period doesn't hold it back.
    bool settled()
    {
        const bool done = test::waitUntil([&] { return !section->enChargement() && !section->enRafraichissement(); });
        test::drainEvents();
        return done;
    }
    void tap(const QString& name)
    {
        auto* b = pstShown<QPushButton>(section.get(), name);
        // A fatal assertion leaves only this helper, not the test that called it, and it compiles
        // only in a function returning void.
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }
    // Null while the section shows a message or the loading state instead of figures.
    QTableWidget* table() const { return pstShown<QTableWidget>(section.get(), QStringLiteral("performanceTable")); }
    // Needs a table on screen and an item at that position, as neither pointer is checked. Tests
    // should first make sure that table() is not null.
    QString cell(int row, int column) const { return table()->item(row, column)->text(); }
    QString badge(int row) const
    {
        // Attainment is the last column, so the lookup still works when the number of indicators
        // changes.
        return cell(row, table()->columnCount() - 1);
    }
    bool refreshingBar() const
    {
        return pstShown<QProgressBar>(section.get(), QStringLiteral("performanceRefreshing")) != nullptr;
    }

    // Wednesday 6 May 2026, 10:00.
    VirtualClock clock{QDateTime(QDate(2026, 5, 6), QTime(10, 0), Qt::LocalTime).toUTC()};
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // The signed-in workspace's session, whose activity work holds the cache.
    std::unique_ptr<state::WorkspaceSession> session;
    std::unique_ptr<PerformanceSection> section;
    // Measured figures by uid, then by indicator id. The map is sorted, so Ama comes before Bo in
    // the reply.
    QMap<QString, QVariantMap> counts;
    // Amounts collected by uid, then by currency.
    QMap<QString, QVariantMap> collected;

    test::ReplyGate gate;
};

} // namespace

TEST(PerformanceFigures, AttainmentAndItsColour)
{
    const QList<models::TargetIndicator> indicators = {pstIndicator("visites", models::MetricSource::Visites),
                                                       pstIndicator("ventes", models::MetricSource::Ventes)};
    // A target of 0 means no target: that indicator is left out of the average instead of counting
    // as zero. With 6 visits of 10 and no sales target the result is 0.6, not 0.3.
    const struct {
        qint64 visites, ventes;
        qint64 targetVisites, targetVentes;
        std::optional<double> attainment;
        const char* text;
    } cases[] = {
        {5, 6, 10, 4, 1.0, "100 %"},      // (0.5 + 1.5) / 2, not capped
        {6, 0, 10, 0, 0.6, "60 %"},       // only the indicator with a target counts
        {0, 3, 0, 4, 0.75, "75 %"},
        {1, 0, 8, 0, 0.125, "13 %"},      // halves away from zero
        {30, 0, 10, 0, 3.0, "300 %"},
        {4, 4, 0, 0, std::nullopt, "—"},
    };
    for (const auto& c : cases) {
        models::SalesResult r;
        r.counts = {{QStringLiteral("visites"), c.visites}, {QStringLiteral("ventes"), c.ventes}};
        const models::TargetSet set({{QStringLiteral("visites"), c.targetVisites},
                                     {QStringLiteral("ventes"), c.targetVentes}});
        const auto a = PerformanceSection::atteinte(r, indicators, set);
        // Stops the test before the optional is dereferenced when only one side has a value.
        ASSERT_EQ(a.has_value(), c.attainment.has_value()) << c.text;
        if (a) {
            EXPECT_DOUBLE_EQ(*a, *c.attainment);
        }
        // The dash is outside Latin-1, hence fromUtf8.
        EXPECT_EQ(PerformanceSection::texteAtteinte(a), QString::fromUtf8(c.text));
    }

    // The colour follows the raw ratio, not the rounded percentage: 0.999 is still orange and
    // 0.599 already red, though they round to 100 and 60. Green starts at exactly 1.0 and orange
    // at exactly 0.6.
    const struct {
        double attainment;
        QColor colour;
    } colours[] = {{1.0, pstGreen}, {1.7, pstGreen}, {0.999, pstOrange}, {0.6, pstOrange}, {0.599, pstRed}, {0, pstRed}};
    for (const auto& c : colours)
        EXPECT_EQ(PerformanceSection::couleurAtteinte(c.attainment), c.colour) << c.attainment;
}

TEST(PerformanceFigures, CellTexts)
{
    models::SalesResult r;
    EXPECT_EQ(PerformanceSection::celluleEncaisse(r), QStringLiteral("—"));
    r.encaisse[QStringLiteral("USD")] = 1500;
    r.encaisse[QStringLiteral("CDF")] = 2500.5;
    // The order of the currencies depends on the container. A QMap sorts its keys, which puts CDF
    // before USD; otherwise the order of insertion above is expected. Whole amounts have no
    // decimals, others have two.
    if constexpr (std::is_same_v<decltype(r.encaisse), QMap<QString, double>>) {
        EXPECT_EQ(PerformanceSection::celluleEncaisse(r), QStringLiteral("2 500,50 CDF + 1 500 USD"));
    } else {
        EXPECT_EQ(PerformanceSection::celluleEncaisse(r), QStringLiteral("1 500 USD + 2 500,50 CDF"));
    }
    EXPECT_EQ(PerformanceSection::celluleIndicateur(5, 10), QStringLiteral("5 / 10"));
    // Without a target the cell shows the bare count, not "5 / 0".
    EXPECT_EQ(PerformanceSection::celluleIndicateur(5, 0), QStringLiteral("5"));
}

TEST_F(PerformanceSectionTest, TableGaugesAndTexts)
{
    targets({{"mois", QVariantMap{{"visites", 10}, {"ventes", 4}}}});
    collected["u-ama"] = {{"USD", 1500}, {"CDF", 2500.5}};
    open();
    // Checked before the event loop runs again: with nothing in the cache, the loading state must
    // be there as soon as open() returns.
    EXPECT_NE(pstShown<QWidget>(section.get(), QStringLiteral("performanceLoading")), nullptr);
    EXPECT_TRUE(pstTexts(section.get()).contains(QStringLiteral("Calcul des performances…")));
    ASSERT_TRUE(settled());

    QTableWidget* t = table();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rowCount(), 2);
    ASSERT_EQ(t->columnCount(), 5);
    QStringList headers;
    for (int c = 0; c < t->columnCount(); ++c)
        headers << t->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Agent", "Visites", "Ventes", "Encaissé", "Atteinte"}));
    EXPECT_EQ(cell(0, 0), QStringLiteral("Ama"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("5 / 10"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("6 / 4"));
    // A cell turns green on its own indicator, here 6 of 4, whatever the row's overall attainment;
    // 5 of 10 beside it must not.
    EXPECT_EQ(t->item(0, 2)->foreground().color(), pstGreen);
    EXPECT_NE(t->item(0, 1)->foreground().color(), pstGreen);
    // Looks for each amount separately because the order of the currencies is not fixed here.
    EXPECT_TRUE(cell(0, 3).contains(QStringLiteral("1 500 USD")) && cell(0, 3).contains(QStringLiteral("2 500,50 CDF")));
    EXPECT_EQ(badge(0), QStringLiteral("100 %"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("—"));
    EXPECT_EQ(badge(1), QStringLiteral("5 %")); // (0.1 + 0) / 2
    EXPECT_EQ(t->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    auto* gauges = pstShown<ui::TargetGauges>(section.get(), QStringLiteral("targetGauges"));
    ASSERT_NE(gauges, nullptr);
    EXPECT_EQ(gauges->title(), QStringLiteral("Équipe"));
    ASSERT_EQ(gauges->gauges().size(), 2);
    EXPECT_EQ(gauges->gauges()[0].measured, 6); // both members' visits
    EXPECT_EQ(gauges->gauges()[0].target, 20);  // both members' targets
    // What remains is the team's target less its total: 20 - 6 = 14.
    EXPECT_EQ(gauges->gauges()[0].footer, QStringLiteral("Il reste 14 à faire"));

    const QStringList texts = pstTexts(section.get());
    EXPECT_TRUE(texts.contains(QStringLiteral("Période en cours : depuis le 01/05/2026."))) << texts.join('|').toStdString();
    // From 1 to 6 May 2026 the weekdays are the 1st, 4th, 5th and 6th, and the whole month has 21.
    // No holiday is stored in this test, so 1 May counts.
    EXPECT_TRUE(texts.contains(QStringLiteral("4 jours ouvrables sur 21")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "Rien n'est saisi à la main : chaque colonne est mesurée depuis les contacts, les encaissements et les "
        "conversions. Les indicateurs se règlent dans Paramètres → Objectifs de l'équipe.")));
    test::shootWidget(section.get(), QStringLiteral("performance-section"));
}

// A disabled personal entry must outweigh both the common monthly target and the one for the
// "agent" role. If either still applied, a member would have a target and the table would appear.
TEST_F(PerformanceSectionTest, MessagesWithoutFigures)
{
    // Each member's own entry holds targets but is disabled.
    targets({{"mois", QVariantMap{{"visites", 10}}},
             {"byRole", QVariantMap{{"agent", QVariantMap{{"jour", QVariantMap{{"visites", 2}}}}}}},
             {"byUser", QVariantMap{{"u-ama", QVariantMap{{"mois", QVariantMap{{"ventes", 3}}}, {"enabled", false}}},
                                    {"u-bo", QVariantMap{{"jour", QVariantMap{{"ventes", 1}}}, {"enabled", false}}}}}});
    open();
    ASSERT_TRUE(settled());
    // Both members' results did arrive, so the message is due to the targets and not to missing
    // figures.
    EXPECT_EQ(section->resultats().size(), 2);
    EXPECT_EQ(table(), nullptr);
    EXPECT_TRUE(pstTexts(section.get())
                    .contains(QStringLiteral("Aucun agent n'a d'objectif actif. Posez des barres dans Réglages → "
                                             "Objectifs de l'équipe pour suivre la performance ici.")));

    // No staff member at all, in another workspace.
    signIn(QStringLiteral("t2"));
    cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    open(QStringLiteral("t2"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pstTexts(section.get())
                    .contains(QStringLiteral("Aucun compte agent. Créez-en dans Gérer les utilisateurs.")));
}

TEST_F(PerformanceSectionTest, FailureShownOnlyWithoutFigures)
{
    targets({{"mois", QVariantMap{{"visites", 10}}}});
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/automations/targets"));
    open();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(section->erreur());
    const QStringList texts = pstTexts(section.get());
    // The error stands alone: no loading text, period sentence or other label remains beside it.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Performance illisible : "))) << texts[0].toStdString();

    cloud.faults()->clear();
    // Choosing another period starts a new load, which succeeds now that the refusal is lifted.
    section->choisir(TargetPeriod::Semaine);
    ASSERT_TRUE(settled());
    ASSERT_NE(table(), nullptr);
    // With figures on screen a failed refresh leaves them.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/automations/targets"));
    // A click on refresh is needed to force a read, since the week just loaded could otherwise
    // come from the cache.
    pstShown<QToolButton>(section.get(), QStringLiteral("performanceRefresh"))->click();
    EXPECT_TRUE(section->enRafraichissement());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(section->erreur());
    EXPECT_NE(table(), nullptr);
}

// A member with only a monthly target stays in the table for the day view, with bare counts and a
// dash for attainment. The "no active target" message is for a team without a target in force for
// another period either.
TEST_F(PerformanceSectionTest, MonthOnlyMemberInTheDayView)
{
    targets({{"mois", QVariantMap{{"visites", 10}}}});
    open();
    ASSERT_TRUE(settled());
    tap(QStringLiteral("performancePeriod_jour"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(section->periode(), TargetPeriod::Jour);
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(cell(0, 1), QStringLiteral("5"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("6"));
    EXPECT_EQ(badge(0), QStringLiteral("—"));
    auto* gauges = pstShown<ui::TargetGauges>(section.get(), QStringLiteral("targetGauges"));
    EXPECT_TRUE(gauges->showsNoTarget());
    EXPECT_TRUE(pstTexts(section.get()).contains(QStringLiteral("1 jour ouvrable")));
    EXPECT_TRUE(pstShown<QPushButton>(section.get(), QStringLiteral("performancePeriod_jour"))->isChecked());
    EXPECT_FALSE(pstShown<QPushButton>(section.get(), QStringLiteral("performancePeriod_mois"))->isChecked());
}

TEST_F(PerformanceSectionTest, PeriodsComeBackFromTheCacheAndRefreshForgetsThem)
{
    targets({{"mois", QVariantMap{{"visites", 10}}}});
    open();
    ASSERT_TRUE(settled());
    ASSERT_EQ(calls(), 1);

    // Freezes the week's load halfway, so that the state during a refresh can be checked without
    // racing the reply.
    gate.hold();
    tap(QStringLiteral("performancePeriod_semaine"));
    ASSERT_TRUE(test::waitUntil([&] { return calls() == 2; }));
    EXPECT_TRUE(section->enRafraichissement());
    EXPECT_TRUE(refreshingBar());
    EXPECT_NE(table(), nullptr); // the month's figures stay meanwhile

    tap(QStringLiteral("performancePeriod_mois"));
    test::drainEvents();
    EXPECT_EQ(section->periode(), TargetPeriod::Mois);
    // The flag describes the period on screen. The month came from the cache, so nothing is
    // refreshing for it even though the week's request is still open.
    EXPECT_FALSE(section->enRafraichissement());
    EXPECT_FALSE(refreshingBar());
    EXPECT_EQ(calls(), 2);

    // The week's load ends: stored, not shown.
    gate.release();
    // settled() would return at once here, because both flags are already false. The cache entry
    // is the sign that the background load has ended.
    ASSERT_TRUE(test::waitUntil([&] { return section->enCache(TargetPeriod::Semaine); }));
    test::drainEvents();
    EXPECT_EQ(section->periode(), TargetPeriod::Mois);
    EXPECT_TRUE(pstTexts(section.get()).contains(QStringLiteral("Période en cours : depuis le 01/05/2026.")));

    // Reopened: both periods without a read.
    open();
    EXPECT_FALSE(section->enChargement());
    tap(QStringLiteral("performancePeriod_semaine"));
    test::drainEvents();
    EXPECT_EQ(calls(), 2);
    EXPECT_TRUE(pstTexts(section.get()).contains(QStringLiteral("Période en cours : depuis le 04/05/2026.")));

    // The refresh control reads the chosen period again and forgets the others.
    counts["u-ama"] = {{"visites", 9}};
    pstShown<QToolButton>(section.get(), QStringLiteral("performanceRefresh"))->click();
    ASSERT_TRUE(settled());
    // One more request only: the month is dropped from the cache, not loaded again.
    EXPECT_EQ(calls(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("9"));
    EXPECT_TRUE(section->enCache(TargetPeriod::Semaine));
    EXPECT_FALSE(section->enCache(TargetPeriod::Mois));
}

TEST_F(PerformanceSectionTest, ClosedDayBanner)
{
    targets({{"jour", QVariantMap{{"visites", 2}}}});
    // The holiday is stored as month and day without a year, and "05-06" matches the clock's 6
    // May.
    put(QStringLiteral("tenants/t1/automations/presence"),
        {{"feries", QVariantList{QVariantMap{{"date", "05-06"}, {"nom", "Fête des héros"}}}}});
    // Starts with the bracket that closes the reason, so each check supplies the text up to that
    // reason.
    const QString tail = QStringLiteral("). Les barres du jour ne sont pas à atteindre.");
    open();
    ASSERT_TRUE(settled());
    // The month view has no banner.
    EXPECT_EQ(pstShown<QWidget>(section.get(), QStringLiteral("performanceClosedDay")), nullptr);
    tap(QStringLiteral("performancePeriod_jour"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pstTexts(section.get()).contains(QStringLiteral("Aujourd'hui n'est pas un jour ouvré (Fête des héros") +
                                                 tail));
    test::shootWidget(section.get(), QStringLiteral("performance-holiday"));

    // A Saturday.
    cache().clear();
    // Built in local time and then converted, so the local day is a Saturday in whatever time zone
    // the test runs.
    clock.setNow(QDateTime(QDate(2026, 5, 9), QTime(10, 0), Qt::LocalTime).toUTC());
    open();
    ASSERT_TRUE(settled());
    tap(QStringLiteral("performancePeriod_jour"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pstTexts(section.get()).contains(QStringLiteral("Aujourd'hui n'est pas un jour ouvré (jour de fermeture") +
                                                 tail));
}

TEST_F(PerformanceSectionTest, UnreadableRulesCloseEveryDay)
{
    // On an open Wednesday: the closed-day banner and no working-day sentence.
    targets({{"jour", QVariantMap{{"visites", 2}}}});
    const QString tail = QStringLiteral("). Les barres du jour ne sont pas à atteindre.");
    // Unlike a refusal on the targets document, this one must not turn the load into an error: the
    // table still appears, and only what depends on working days changes.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/automations/presence"));
    open();
    ASSERT_TRUE(settled());
    EXPECT_NE(table(), nullptr);
    EXPECT_EQ(pstShown<QLabel>(section.get(), QStringLiteral("performanceWorkingDays")), nullptr);
    tap(QStringLiteral("performancePeriod_jour"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(pstTexts(section.get()).contains(QStringLiteral("Aujourd'hui n'est pas un jour ouvré (jour de fermeture") +
                                                 tail));
    EXPECT_EQ(pstShown<QLabel>(section.get(), QStringLiteral("performanceWorkingDays")), nullptr);
}

TEST_F(PerformanceSectionTest, CacheKeptByWorkspaceAndDayAndEmptiedAtSignOut)
{
    targets({{"mois", QVariantMap{{"visites", 10}}}});
    open();
    ASSERT_TRUE(settled());
    ASSERT_EQ(calls(), 1);

    // Another workspace signed in on this device reads its own figures.
    cloud.signInAs(QStringLiteral("tenant_admin"), QStringLiteral("t2"));
    member(QStringLiteral("t2"), QStringLiteral("u-cy"), QStringLiteral("Cy"), QStringLiteral("agent"));
    targets({{"mois", QVariantMap{{"ventes", 3}}}}, QStringLiteral("t2"));
    counts = {{"u-cy", {{"ventes", 1}}}};
    open(QStringLiteral("t2"));
    EXPECT_TRUE(section->enChargement());
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("Cy"));

    // The next day reads again.
    clock.advance(24 * 3600 * 1000LL);
    open(QStringLiteral("t2"));
    EXPECT_TRUE(section->enChargement());
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(), 3);

    // Signing out (the end of the workspace's session) empties it, and a
    // load under way then stores nothing when it ends.
    open(QStringLiteral("t2"));
    EXPECT_FALSE(section->enChargement());
    gate.hold();
    tap(QStringLiteral("performancePeriod_semaine"));
    // The request must have reached the server before the session ends, or the load would not be
    // under way and the check below would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return calls() == 4; }));
    session->end();
    gate.release();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(section->enCache(TargetPeriod::Semaine));
    // The month was in the cache before the session ended, so this covers entries already stored,
    // and the line above the one still loading.
    EXPECT_FALSE(section->enCache(TargetPeriod::Mois));
    // Signed in again: the new session's cache starts empty.
    signIn(QStringLiteral("t2"));
    open(QStringLiteral("t2"));
    EXPECT_TRUE(section->enChargement());
    ASSERT_TRUE(settled());
    EXPECT_EQ(calls(), 5);
}

TEST_F(PerformanceSectionTest, CappedLocalCountSaysItIsAMinimum)
{
    targets({{"mois", QVariantMap{{"visites", 10}}}});
    open();
    ASSERT_TRUE(settled());
    // Figures counted by the server function carry no such notice.
    EXPECT_EQ(pstShown<QLabel>(section.get(), QStringLiteral("performanceTruncated")), nullptr);

    // Without the function the month's operations are counted here, up to the cap.
    server.on("salesResults", [](const FakeFunctionsServer::Request&) {
        return Reply::error(QStringLiteral("UNAVAILABLE"), QStringLiteral("down"), 503);
    });
    // An hour before the clock's time, so the operations fall on 6 May, inside the month being
    // counted.
    const QDateTime at = clock.now().addSecs(-3600);
    for (int batch = 0; batch < 4; ++batch) { // a batch holds 500 writes at most
        QList<cloud::Write> writes;
        // Batch and index together make each id unique (op0_0 to op3_499). No write replaces
        // another, which gives 4 × 500 = 2,000 operations, enough for the notice to appear.
        for (int i = 0; i < 500; ++i)
            writes << cloud::Write{cloud::WriteKind::Set,
                                   QStringLiteral("tenants/t1/operations/op%1_%2").arg(batch).arg(i),
                                   QVariantMap{{"userUid", "u-ama"}, {"kind", "sale"}, {"createdAt", at}}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    // The month is already cached from the first load, so only a refresh leads to the local count.
    pstShown<QToolButton>(section.get(), QStringLiteral("performanceRefresh"))->click();
    ASSERT_TRUE(settled());
    ASSERT_NE(table(), nullptr);
    auto* notice = pstShown<QLabel>(section.get(), QStringLiteral("performanceTruncated"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(),
              QStringLiteral("Décompte incomplet : trop de fiches sur la période, ces chiffres sont un minimum."));
    test::shootWidget(section.get(), QStringLiteral("performance-truncated"));
}
