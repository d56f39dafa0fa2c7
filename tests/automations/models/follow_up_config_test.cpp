/*
 * Tests the settings of follow-up sequences and their steps in both directions. Reading is strict
 * about types: a value of the wrong type gives the default and a decimal is cut. Writing trims the
 * texts and puts out the full set of keys. A step is stored as its message content with the step's
 * own keys laid on top, and the last test reads such a map back.
 */
#include "automations/models/follow_up_config.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AutoMessageContent;
using models::FollowUpConfig;
using models::FollowUpStep;

namespace {

// Serves for whole configurations as well as for steps. Keys are decoded as UTF-8, and a key given
// twice keeps its last value.
QVariantMap stepMap(std::initializer_list<std::pair<const char*, QVariant>> members)
{
    QVariantMap map;
    for (const auto& [key, value] : members)
        map.insert(QString::fromUtf8(key), value);
    return map;
}

TEST(FollowUpConfig, ReadsWithItsDefaultsAndOnlyTrueBooleans)
{
    const FollowUpConfig missing = FollowUpConfig::fromMap({});
    EXPECT_FALSE(missing.enabled);
    EXPECT_TRUE(missing.steps.isEmpty());
    EXPECT_FALSE(missing.autoStart);
    EXPECT_EQ(missing.fastReplyHours, 0);
    EXPECT_EQ(missing.maxPerDay, 2);
    EXPECT_EQ(missing.secondAfterHours, 4);
    EXPECT_EQ(missing.stopAfterDays, 7);
    EXPECT_EQ(missing.stopAfterDaysPub, 0);
    EXPECT_TRUE(missing.stageOnNewContact.isEmpty());

    // The text "true" and the number 1 do not switch a flag on; it takes a real boolean. In steps
    // the text and the 12 are skipped, so the two maps end up at indexes 0 and 1.
    const FollowUpConfig read = FollowUpConfig::fromMap(stepMap({
        {"enabled", QStringLiteral("true")},
        {"autoStart", 1},
        {"steps", QVariantList{QStringLiteral("bonjour"), stepMap({{"text", "Un"}}), 12,
                               stepMap({{"templateName", "relance_2"}, {"delayHours", 36.9}})}},
        {"stepsPub", QStringLiteral("pas une liste")},
        {"maxPerDay", 3.7},
        {"secondAfterHours", QStringLiteral("6")},
        {"stopAfterDaysPub", qint64(30)},
        {"stageOnFastReply", QStringLiteral("Chaud")},
    }));
    EXPECT_FALSE(read.enabled) << "the text \"true\" is not on";
    EXPECT_FALSE(read.autoStart);
    // An assertion rather than an expectation, since the next lines index both steps.
    ASSERT_EQ(read.steps.size(), 2);
    EXPECT_EQ(read.steps[0].content.text, "Un");
    // The first step gives a text and nothing else, so its delay and language are the defaults.
    // The second one's 36.9 hours are cut to 36, not rounded to 37.
    EXPECT_EQ(read.steps[0].delayHours, 24);
    EXPECT_EQ(read.steps[0].templateLang, "fr");
    EXPECT_EQ(read.steps[1].delayHours, 36);
    EXPECT_EQ(read.steps[1].templateName, "relance_2");
    EXPECT_TRUE(read.stepsPub.isEmpty());
    EXPECT_EQ(read.maxPerDay, 3);
    EXPECT_EQ(read.secondAfterHours, 4) << "a text is not a number";
    EXPECT_EQ(read.stopAfterDaysPub, 30);
    EXPECT_EQ(read.stageOnFastReply, "Chaud");
}

TEST(FollowUpStep, DelayLabelAndUsability)
{
    struct Label {
        int hours;
        const char* label;
    };
    // Multiples of 24 are shown in days, zero included: 168 / 24 gives "J+7". Other delays stay in
    // hours, so 36 gives "36 h" and not a day and a half.
    for (const Label& c : {Label{24, "J+1"}, Label{0, "J+0"}, Label{168, "J+7"}, Label{6, "6 h"}, Label{36, "36 h"}}) {
        FollowUpStep step;
        step.delayHours = c.hours;
        EXPECT_EQ(step.delayLabel(), QString::fromUtf8(c.label)) << c.hours;
    }

    struct Usable {
        const char* label;
        QString text;
        QString templateName;
        bool usable;
    };
    const Usable cases[] = {
        {"nothing", {}, {}, false},
        {"template of spaces", {}, QStringLiteral("   "), false},
        {"only a template", {}, QStringLiteral("relance_1"), true},
        {"only a text", QStringLiteral("Toujours là ?"), {}, true},
    };
    for (const Usable& c : cases) {
        SCOPED_TRACE(c.label);
        FollowUpStep step;
        step.content.text = c.text;
        step.templateName = c.templateName;
        EXPECT_EQ(step.isUsable(), c.usable);
        // No row has both a text and a template, so a usable step without a text must owe it to
        // its template. A name made of spaces counts as none.
        EXPECT_EQ(step.hasTemplate(), c.usable && c.text.isEmpty());
    }
}

TEST(FollowUpConfig, WritesEveryKeyTrimmedAndStepKeysOverContentKeys)
{
    // An empty document still writes all twelve keys, with the default numbers 2, 4 and 7.
    EXPECT_EQ(FollowUpConfig::fromMap({}).toMap(),
              stepMap({{"enabled", false},
                       {"steps", QVariantList()},
                       {"autoStart", false},
                       {"stageOnNewContact", QString()},
                       {"stageOnFirstReply", QString()},
                       {"fastReplyHours", 0},
                       {"stageOnFastReply", QString()},
                       {"maxPerDay", 2},
                       {"secondAfterHours", 4},
                       {"stopAfterDays", 7},
                       {"stepsPub", QVariantList()},
                       {"stopAfterDaysPub", 0}}));

    FollowUpStep step;
    step.content = AutoMessageContent::empty().copyWith({.text = QStringLiteral(" Bonjour {client} ")});
    step.delayHours = 48;
    step.templateName = QStringLiteral(" relance_1 ");
    // A blank language is not written as an empty text; it turns into "fr".
    step.templateLang = QStringLiteral("  ");
    step.stageOnSend = QStringLiteral(" __next__ ");
    step.stageOnReply = QStringLiteral(" Intéressé");
    // Designated initializers must follow the order in which the fields are declared, so a new one
    // has to go in at its place.
    const FollowUpConfig config = FollowUpConfig{}.copyWith({.enabled = true,
                                                             .stageOnNewContact = QStringLiteral(" Nouveau "),
                                                             .stepsPub = QList<FollowUpStep>{step}});
    const QVariantMap map = config.toMap();
    EXPECT_EQ(map.value("enabled"), true);
    EXPECT_EQ(map.value("stageOnNewContact"), "Nouveau");
    EXPECT_EQ(map.value("maxPerDay"), 2) << "copyWith keeps what it is not given";
    ASSERT_EQ(map.value("stepsPub").toList().size(), 1);
    const QVariantMap written = map.value("stepsPub").toList().first().toMap();
    // Repeats the expected precedence: content keys first, then the step's keys, which replace any
    // of the same name.
    QVariantMap expected = step.content.toMap();
    expected.insert(stepMap({{"delayHours", 48},
                             {"templateName", "relance_1"},
                             {"templateLang", "fr"},
                             {"stageOnSend", "__next__"},
                             {"stageOnReply", "Intéressé"}}));
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.value("text"), "Bonjour {client}");

    // What is written reads back as the same sequence.
    const FollowUpConfig back = FollowUpConfig::fromMap(map);
    ASSERT_EQ(back.stepsPub.size(), 1);
    // The values come back in their written form: the name without its spaces and "fr" in place of
    // the blank language. The result therefore matches the written map, not the step built above.
    EXPECT_EQ(back.stepsPub[0].templateName, "relance_1");
    EXPECT_EQ(back.stepsPub[0].templateLang, "fr");
    EXPECT_EQ(back.stepsPub[0].content.text, "Bonjour {client}");
    EXPECT_EQ(back.stepsPub[0].delayHours, 48);
}

} // namespace
