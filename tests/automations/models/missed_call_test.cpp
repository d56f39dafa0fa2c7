/*
 * Checks how the missed-call settings, the per-agent message and the agent's branch are read from
 * plain maps and turned into text. A map goes in through fromMap(), a branch comes back out
 * through summary() or toMap(). Absent keys take defaults, while a value of the wrong type throws.
 */
#include "automations/models/missed_call.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AgentBranch;
using models::MissedCallAgent;
using models::MissedCallSettings;

namespace {

TEST(AgentBranch, SummaryAndEmptiness)
{
    struct Case {
        AgentBranch branch;
        const char* summary;
        bool empty;
    };
    // Parts are trimmed and blank ones dropped, so " Kolwezi " with "Congo" and no province gives
    // "Kolwezi, Congo". The number follows " · " when a place precedes it and stands alone
    // otherwise: " 7 " gives "succ. 7".
    const Case cases[] = {
        {{QStringLiteral("République démocratique du Congo"), QStringLiteral("Lubumbashi"),
          QStringLiteral("Haut-Katanga"), QStringLiteral("12")},
         "Lubumbashi, Haut-Katanga, République démocratique du Congo · succ. 12",
         false},
        {{{}, {}, {}, QStringLiteral(" 7 ")}, "succ. 7", false},
        {{QStringLiteral("  "), QStringLiteral(" "), QString(), QStringLiteral("   ")}, "", true},
        {{QStringLiteral("Congo"), QStringLiteral(" Kolwezi "), QString(), QString()}, "Kolwezi, Congo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        EXPECT_EQ(c.branch.summary(), QString::fromUtf8(c.summary));
        EXPECT_EQ(c.branch.isEmpty(), c.empty);
    }
    // Unset parts stay in the map as empty strings, so all four keys are written.
    EXPECT_EQ((AgentBranch{QStringLiteral(" RDC "), {}, {}, QStringLiteral(" 3")}.toMap()),
              (QVariantMap{{"pays", "RDC"}, {"ville", ""}, {"province", ""}, {"idSuc", "3"}}));
}

TEST(MissedCall, ReadsDefaultsAndRefusesWrongTypes)
{
    const MissedCallSettings missing = MissedCallSettings::fromMap({});
    EXPECT_EQ(missing.content, models::AutoMessageContent::empty());
    EXPECT_FALSE(missing.enabled);
    EXPECT_EQ(missing.mode, "global");

    const MissedCallAgent agent = MissedCallAgent::fromMap({{"text", "Rappelez le 081"}, {"ville", "Goma"}});
    EXPECT_TRUE(agent.enabled) << "an agent without the flag is on";
    EXPECT_EQ(agent.content.text, "Rappelez le 081");
    EXPECT_EQ(agent.branch.ville, "Goma");
    EXPECT_FALSE(MissedCallAgent::fromMap({{"enabled", false}}).enabled);

    // An absent mode reads as "global", but a number there must not fall back to it.
    EXPECT_THROW(MissedCallSettings::fromMap({{"mode", 2}}), models::FormatError);
    EXPECT_THROW(MissedCallSettings::fromMap({{"enabled", "oui"}}), models::FormatError);
    EXPECT_THROW(MissedCallAgent::fromMap({{"idSuc", QVariantMap{}}}), models::FormatError);
}

} // namespace
