#include "common/models/stage_change.h"

#include <gtest/gtest.h>

using zerya::models::StageChange;

namespace {

std::optional<QString> t(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

// One rule for the local row, the cloud document and a bulk move.
TEST(StageChange, BlankStageClearsEverythingElseIsKeptWhenFilled)
{
    struct Case {
        const char* stage;
        const char* reason;
        const char* note;
        bool won;
        StageChange expected;
    } cases[] = {
        {"Perdu", "Trop cher", "  rappeler en mai ", false, {t("Perdu"), t("Trop cher"), t("rappeler en mai"), false}},
        {"Perdu", "", "   ", false, {t("Perdu"), std::nullopt, std::nullopt, false}},
        // A reason is kept as given, blanks included: only an empty one goes.
        {"Perdu", " ", nullptr, false, {t("Perdu"), t(" "), std::nullopt, false}},
        {"Gagné", nullptr, "signé", true, {t("Gagné"), std::nullopt, t("signé"), true}},
        // Leaving every stage drops the reason, the note and the won notice.
        {nullptr, "Trop cher", "note", true, {}},
        {"", "Trop cher", "note", true, {}},
    };
    for (const Case& c : cases) {
        const StageChange change = StageChange::of(t(c.stage), t(c.reason), t(c.note), c.won);
        EXPECT_EQ(change, c.expected) << (c.stage ? c.stage : "(none)") << " / " << (c.reason ? c.reason : "(none)");
        EXPECT_EQ(change.clears(), !c.expected.stage);
    }
}
