/*
 * Checks how AiLesson is read from a map, the texts it shows, the codes of its states, and
 * AiLessonRepository on a cloud fixture. Reading is strict for text keys, which throw FormatError
 * on another type, and lenient for the status, the staff flag and the decision date, which fall
 * back to a default. The repository tests seed lessons under tenants/t1 and listen to the streams
 * until a value arrives. The switch for learning lives in the tenant document itself, beside other
 * settings that must survive a write.
 */
#include "agent/data/ai_lesson_repository.h"
#include "agent/models/ai_lesson.h"
#include "common/models/record_reading.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AiLesson;
using models::StatutLecon;

// Goes from an empty map to a full one, then through the odd values one key at a time.
TEST(AiLesson, ReadsItsKeysTolerantlyWhereAllowed)
{
    // No key is required: an empty map gives a lesson that is waiting, undecided and not for the
    // staff.
    const AiLesson none = AiLesson::fromMap(QStringLiteral("l1"), {});
    EXPECT_EQ(none.id, QStringLiteral("l1"));
    EXPECT_EQ(none.status, StatutLecon::enAttente);
    EXPECT_FALSE(none.pourLEquipe);
    EXPECT_FALSE(none.decidedAt.has_value());
    EXPECT_EQ(none.titre(), QString());

    const QDateTime at(QDate(2026, 3, 5), QTime(10, 30), Qt::UTC);
    const AiLesson read = AiLesson::fromMap(QStringLiteral("l2"), {
        {"contactName", "Awa"}, {"phone", "+243990000001"}, {"city", "Kolwezi"}, {"question", "Prix ?"},
        {"reponseIa", "100 $"}, {"reponseHumaine", "Passez en boutique"}, {"corrigePar", "Jean"},
        {"regle", "Ne jamais donner de prix"}, {"pourLEquipe", true}, {"status", "retenue"},
        {"decidedAt", at}, {"decidedBy", "Marie"}, {"conversationId", "c1"}, {"cible", "manuel"},
    });
    EXPECT_EQ(read.titre(), QStringLiteral("Awa"));
    EXPECT_EQ(read.city, QStringLiteral("Kolwezi"));
    EXPECT_EQ(read.reponseHumaine, QStringLiteral("Passez en boutique"));
    EXPECT_EQ(read.corrigePar, QStringLiteral("Jean"));
    EXPECT_EQ(read.regle, QStringLiteral("Ne jamais donner de prix"));
    EXPECT_TRUE(read.pourLEquipe);
    EXPECT_EQ(read.status, StatutLecon::retenue);
    ASSERT_TRUE(read.decidedAt.has_value());
    // Brought back to UTC before comparing, as `at` was built in UTC.
    EXPECT_EQ(read.decidedAt->toUTC(), at);

    struct Case {
        QVariantMap data;
        StatutLecon status;
        bool pourLEquipe;
        bool decided;
        const char* why;
    };
    // The other form a cloud date can take: a map of seconds and nanoseconds. It reads as a date,
    // whereas the same number of seconds on its own does not.
    const QVariantMap stamp{{"seconds", 1772700000}, {"nanoseconds", 0}};
    // None of these rows may throw. The codes are matched exactly, so "Retenue" with a capital is
    // unknown and the lesson stays in the waiting state.
    const Case cases[] = {
        {{{"status", "pending"}}, StatutLecon::enAttente, false, false, "pending"},
        {{{"status", "ignoree"}}, StatutLecon::ignoree, false, false, "set aside"},
        {{{"status", "Retenue"}}, StatutLecon::enAttente, false, false, "an unknown code"},
        {{{"status", 2}}, StatutLecon::enAttente, false, false, "a code that is no text"},
        {{{"pourLEquipe", "true"}}, StatutLecon::enAttente, false, false, "only the boolean true is for the staff"},
        {{{"pourLEquipe", 1}}, StatutLecon::enAttente, false, false, "a number is not for the staff"},
        {{{"decidedAt", stamp}}, StatutLecon::enAttente, false, true, "a cloud time stamp"},
        {{{"decidedAt", "2026-03-05"}}, StatutLecon::enAttente, false, false, "a text is no date"},
        {{{"decidedAt", 1772700000}}, StatutLecon::enAttente, false, false, "a number is no date"},
    };
    for (const Case& c : cases) {
        const AiLesson lesson = AiLesson::fromMap(QStringLiteral("x"), c.data);
        EXPECT_EQ(lesson.status, c.status) << c.why;
        EXPECT_EQ(lesson.pourLEquipe, c.pourLEquipe) << c.why;
        EXPECT_EQ(lesson.decidedAt.has_value(), c.decided) << c.why;
    }

    // Every text key must hold text when present, the unshown ones included.
    for (const char* key : {"contactName", "phone", "city", "question", "reponseIa", "reponseHumaine", "corrigePar",
                            "regle", "decidedBy", "conversationId", "cible"})
        EXPECT_THROW(AiLesson::fromMap(QStringLiteral("x"), {{QString::fromLatin1(key), 3}}), models::FormatError)
            << key;
}

TEST(AiLesson, TitleAndDecisionLine)
{
    struct Case {
        QString name;
        QString phone;
        QString titre;
    };
    // The name is trimmed first, so one made of spaces counts as empty and the phone takes its
    // place. With neither, the title is empty.
    const Case titles[] = {
        {"  Awa  ", "+243", "Awa"},
        {"   ", "+243990000001", "+243990000001"},
        {"", "", ""},
    };
    for (const Case& c : titles) {
        AiLesson lesson;
        lesson.contactName = c.name;
        lesson.phone = c.phone;
        EXPECT_EQ(lesson.titre(), c.titre) << c.name.toStdString();
    }

    struct Line {
        StatutLecon status;
        QString by;
        std::optional<QDateTime> at;
        QString line;
    };
    // The decider's name decides whether there is a line at all: without it the date alone gives
    // nothing. Without a date the line stops after the name. The dates are local, so 23:00 on 21
    // November keeps its day.
    const Line lines[] = {
        {StatutLecon::retenue, "", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), ""},
        {StatutLecon::retenue, "Marie", std::nullopt, "Retenue par Marie"},
        {StatutLecon::retenue, "Marie", QDateTime(QDate(2026, 3, 5), QTime(9, 0)), "Retenue par Marie le 05/03/2026"},
        {StatutLecon::ignoree, "Jean", QDateTime(QDate(2026, 11, 21), QTime(23, 0)), "Écartée par Jean le 21/11/2026"},
    };
    for (const Line& l : lines) {
        AiLesson lesson;
        lesson.status = l.status;
        lesson.decidedBy = l.by;
        lesson.decidedAt = l.at;
        EXPECT_EQ(lesson.ligneDecision(), l.line);
    }
}

// The first half checks the stored codes and the labels; the second checks when learning counts as
// active.
TEST(AiLesson, StatesAndTheLearningSwitch)
{
    using namespace models::statut_lecon;
    EXPECT_EQ(code(StatutLecon::enAttente), QStringLiteral("pending"));
    EXPECT_EQ(onglet(StatutLecon::retenue), QStringLiteral("Retenues"));
    EXPECT_EQ(libelle(StatutLecon::ignoree), QStringLiteral("Écartée"));
    // Going to the code and back must return the same state. A state added to kTous without its
    // reading in `depuis` would fail here.
    for (StatutLecon s : kTous)
        EXPECT_EQ(depuis(code(s)), s);
    EXPECT_EQ(depuis(std::nullopt), StatutLecon::enAttente);

    struct Case {
        QVariantMap doc;
        bool on;
    };
    // Learning is on unless learningEnabled is exactly the boolean false. The text "false", the
    // number 0, a missing key and an aiConfig that is not a map all leave it on.
    const Case cases[] = {
        {{}, true},
        {{{"aiConfig", QVariantMap{{"enabled", true}}}}, true},
        {{{"aiConfig", QVariantMap{{"learningEnabled", false}}}}, false},
        {{{"aiConfig", QVariantMap{{"learningEnabled", true}}}}, true},
        {{{"aiConfig", QVariantMap{{"learningEnabled", "false"}}}}, true},
        {{{"aiConfig", QVariantMap{{"learningEnabled", 0}}}}, true},
        {{{"aiConfig", "x"}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(models::apprentissageActif(c.doc), c.on) << QVariant(c.doc).toString().toStdString();
}

namespace {

// `cloud` must stay the first member: both `admin` and `repository` are initialised from it, in
// the order of declaration.
class AiLessonRepositoryTest : public ::testing::Test {
protected:
    AiLessonRepositoryTest() : admin(cloud.signInAs(QStringLiteral("tenant_admin"))) {}

    // `minute` sets the creation time after 8:00, so a higher number means a newer lesson,
    // whatever the order of the writes.
    void put(const QString& id, const QString& status, int minute)
    {
        const QVariantMap data{{"status", status},
                               {"phone", id},
                               {"createdAt", QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(60 * minute)}};
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/aiLessons/") + id).set(data));
    }

    // Listens until the first list arrives and returns it. If none comes in time, the expectation
    // fails and an empty list is returned, so the caller goes on instead of reading an empty
    // optional.
    QList<AiLesson> first(StatutLecon statut)
    {
        std::optional<QList<AiLesson>> got;
        // The callback writes into `got` by reference. The subscription is declared after it and
        // is therefore destroyed first.
        const Subscription sub = repository.watch(statut).listen([&](const QList<AiLesson>& l) { got = l; });
        EXPECT_TRUE(test::waitUntil([&] { return got.has_value(); }));
        return got.value_or(QList<AiLesson>());
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    data::AiLessonRepository repository{QStringLiteral("t1"), cloud.documents()};
};

// Keeps the order of the lessons, so a comparison checks the sorting as well as the content.
QStringList aiLessonIds(const QList<AiLesson>& lessons)
{
    QStringList ids;
    for (const AiLesson& l : lessons)
        ids << l.id;
    return ids;
}

} // namespace

TEST_F(AiLessonRepositoryTest, EachStateListsItsNewestLessons)
{
    put("a", "pending", 1);
    put("b", "pending", 3);
    put("c", "retenue", 2);
    put("d", "ignoree", 4);
    // An unknown status appears in no list, not even the waiting one, although AiLesson::fromMap
    // would read it as waiting: the selection goes by the stored code.
    put("e", "oublie", 5);
    EXPECT_EQ(aiLessonIds(first(StatutLecon::enAttente)), (QStringList{"b", "a"}));
    EXPECT_EQ(aiLessonIds(first(StatutLecon::retenue)), (QStringList{"c"}));
    EXPECT_EQ(aiLessonIds(first(StatutLecon::ignoree)), (QStringList{"d"}));

    // Adds a full limit's worth of set-aside lessons, all from 2025. With "d", from March 2026,
    // there is one too many, so "d" comes first and "n0", the oldest, drops out.
    auto batch = cloud.documents()->batch();
    for (int i = 0; i < data::AiLessonRepository::kMaxLessons; ++i)
        batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/aiLessons/n%1").arg(i)),
                  QVariantMap{{"status", "ignoree"}, {"createdAt", QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(i)}});
    test::await(batch.commit());
    const QList<AiLesson> capped = first(StatutLecon::ignoree);
    ASSERT_EQ(capped.size(), data::AiLessonRepository::kMaxLessons);
    EXPECT_EQ(capped.first().id, QStringLiteral("d"));
    EXPECT_FALSE(aiLessonIds(capped).contains(QStringLiteral("n0"))) << "the oldest one is left out";
}

// Turning learning off must change learningEnabled and leave the rest of aiConfig as it was,
// nested maps included.
TEST_F(AiLessonRepositoryTest, TheSwitchWritesItsOwnKeyAlone)
{
    const QVariantMap digest{{"numbers", QVariantMap{{"c1", "+243"}}}};
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).set(
        QVariantMap{{"aiConfig", QVariantMap{{"tone", "sec"}, {"handoffDigest", digest}}}}, true));
    // Optional, so that "nothing received yet" differs from false: an empty one equals neither
    // true nor false in the waits below.
    std::optional<bool> on;
    const Subscription sub = repository.watchActif().listen([&](bool v) { on = v; });
    // The key is missing at this point, which reads as on. Waiting for that value first proves
    // that the later false comes from setActif.
    ASSERT_TRUE(test::waitUntil([&] { return on == true; }));

    test::await(repository.setActif(false));
    ASSERT_TRUE(test::waitUntil([&] { return on == false; }));
    // Reads the document again, since the stream gives only the switch and would not show a lost
    // neighbour.
    const auto snap = test::await(cloud.documents()->doc(QStringLiteral("tenants/t1")).get());
    const QVariantMap config = snap.data.value(QStringLiteral("aiConfig")).toMap();
    EXPECT_EQ(config.value(QStringLiteral("learningEnabled")), QVariant(false));
    EXPECT_EQ(config.value(QStringLiteral("tone")), QVariant(QStringLiteral("sec")));
    EXPECT_EQ(config.value(QStringLiteral("handoffDigest")).toMap(), digest);
}
