/*
 * Checks the target models by themselves, with no backend: how a measure key is parsed and
 * rebuilt, how a stored document becomes a TargetsBundle, which level decides for a given user and
 * role, and where a period begins. Data enters either as a raw map through fromDoc() or fromMap(),
 * or as levels built by withDay() and inserted by hand. Reading and deciding are thus tested
 * apart, and a failure points at one of them.
 */
#include "targets/targets_model.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

// Builds one level with a single day value. A value of 0 makes the level count as empty, while
// enabled = false keeps the value but suspends it; the level test relies on that difference.
SalesTargets withDay(const QString& id, qint64 value, bool enabled = true)
{
    SalesTargets t = SalesTargets{}.withPeriod(TargetPeriod::Jour, TargetSet{}.withValue(id, value));
    t.enabled = enabled;
    return t;
}

} // namespace

TEST(TargetsModel, MeasureKeysParseBack)
{
    struct Case {
        QString key;
        MetricSource source;
        QString stage;
    };
    // Unknown and empty keys fall back to Visites. The two near-misses differ: "etape:" with
    // nothing after the colon also falls back, whereas a bare "etape" stays Etape with an empty
    // stage.
    const Case cases[] = {
        {"visites", MetricSource::Visites, ""},
        {"demos", MetricSource::Demos, ""},
        {"conversions", MetricSource::Conversions, ""},
        {"etape:Vendu", MetricSource::Etape, "Vendu"},
        {"etape:", MetricSource::Visites, ""},
        {"etape", MetricSource::Etape, ""},
        {"inconnu", MetricSource::Visites, ""},
        {"", MetricSource::Visites, ""},
    };
    for (const Case& c : cases) {
        const auto [source, stage] = TargetIndicator::parseMeasure(c.key);
        EXPECT_EQ(source, c.source) << c.key.toStdString();
        EXPECT_EQ(stage, c.stage) << c.key.toStdString();
    }
    // Each source without a stage must survive the trip to a key and back. Etape is checked
    // separately below because its key also carries the stage.
    for (MetricSource s : kMetricSources) {
        if (s == MetricSource::Etape)
            continue;
        const TargetIndicator indicator{"x", "X", s, {}};
        EXPECT_EQ(TargetIndicator::parseMeasure(indicator.measureKey()).first, s);
    }
    EXPECT_EQ((TargetIndicator{"x", "X", MetricSource::Etape, "Qualifié"}.measureKey()), "etape:Qualifié");
}

TEST(TargetsModel, ReadingIsTolerantButRejectsWrongKinds)
{
    // Numbers are cut toward zero, so 2.9 gives 2 and -1.5 gives -1, not -2. The text "3" and the
    // entry u2 are dropped, and the text "false" does not switch the company off. Of the three
    // indicators, one lacks a label, one is no map and one lacks an id, so none is kept and the
    // defaults return.
    const TargetsBundle b = TargetsBundle::fromDoc(QVariantMap{
        {"jour", QVariantMap{{"visites", 2.9}, {"ventes", "3"}, {"demos", -1.5}}},
        {"enabled", "false"},
        {"byUser", QVariantMap{{"u1", QVariantMap{{"enabled", false}}}, {"u2", 7}}},
        {"indicators", QVariantList{QVariantMap{{"id", "a"}}, 3, QVariantMap{{"label", "B"}}}},
        {"indicators2", 1},
    });
    EXPECT_EQ(b.company.jour.values(), (QMap<QString, qint64>{{"visites", 2}, {"demos", -1}}));
    EXPECT_TRUE(b.company.enabled);
    EXPECT_EQ(b.byUser.keys(), QStringList{"u1"});
    EXPECT_FALSE(b.byUser.value("u1").enabled);
    EXPECT_EQ(b.indicators, TargetIndicator::defaults());
    EXPECT_EQ(TargetIndicator::fromMap({{"id", "a"}, {"label", "A"}, {"source", "nulle"}}).source,
              MetricSource::Visites);

    // Tolerance stops at the containers: a list for a period or a text for the role map throws, as
    // does an indicator id that is not text.
    EXPECT_THROW(TargetsBundle::fromDoc(QVariantMap{{"semaine", QVariantList{1}}}), FormatError);
    EXPECT_THROW(TargetsBundle::fromDoc(QVariantMap{{"byRole", "x"}}), FormatError);
    EXPECT_THROW(TargetIndicator::fromMap({{"id", 4}}), FormatError);
}

TEST(TargetsModel, LevelsDecideInOrderAndSuspensionStopsTheFallThrough)
{
    TargetsBundle b;
    b.company = withDay("visites", 10);
    b.byRole.insert("agent", withDay("visites", 5));
    b.byRole.insert("technicien", withDay("visites", 0));
    b.byUser.insert("own", withDay("visites", 1));
    b.byUser.insert("off", withDay("visites", 1, false));
    b.byUser.insert("zero", withDay("visites", 0));

    struct Case {
        QString uid, role, origine;
        qint64 jour;
    };
    // An empty level is skipped: "zero" falls to its role's 5, and technicien's 0 falls to the
    // company's 10. A suspended level still decides: "off" holds 1 but yields 0 and never reaches
    // the role's 5.
    const Case cases[] = {
        {"own", "agent", "personne", 1},
        {"off", "agent", "personne", 0},
        {"zero", "agent", "role", 5},
        {"x", "technicien", "entreprise", 10},
        {"x", "", "entreprise", 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.origineFor(c.uid, c.role), c.origine) << c.uid.toStdString();
        EXPECT_EQ(b.forUser(c.uid, c.role).jour.of("visites"), c.jour) << c.uid.toStdString();
    }
    // A suspended company gives no targets at all but is still named as the origin.
    b.company.enabled = false;
    EXPECT_TRUE(b.forUser("x", "").isEmpty());
    EXPECT_EQ(b.origineFor("x", ""), "entreprise");
}

TEST(TargetsModel, PeriodStartsOnMondayAndFirstOfMonth)
{
    // 14 December 2026 is a Monday and the 20th is the Sunday ending that week. At 23:59 it must
    // still map to the 14th; a week starting on Sunday would give the 20th.
    const QDateTime monday(QDate(2026, 12, 14), QTime(15, 30));
    const QDateTime sunday(QDate(2026, 12, 20), QTime(23, 59));
    EXPECT_EQ(periodStart(TargetPeriod::Semaine, monday), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_EQ(periodStart(TargetPeriod::Semaine, sunday), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    EXPECT_EQ(periodStart(TargetPeriod::Jour, sunday), QDateTime(QDate(2026, 12, 20), QTime(0, 0)));
    EXPECT_EQ(periodStart(TargetPeriod::Mois, sunday), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
}
