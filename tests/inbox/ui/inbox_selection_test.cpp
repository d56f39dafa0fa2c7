/*
 * Checks the rules behind selecting several conversations at once, mostly without showing a
 * widget. The selection object is driven through its transitions, its count is fed to the text
 * helpers that label the buttons, and user objects with differing roles and rights are turned into
 * lists of allowed actions. Menu entries, stage names and empty-list sentences are checked as
 * plain function results. Expected lists are compared in order, so a reordering fails as well as a
 * missing item.
 */
#include "common/models/app_user.h"
#include "inbox/ui/inbox_panel.h"
#include "inbox/ui/inbox_selection.h"

#include <gtest/gtest.h>

using zerya::models::AppUser;
using namespace zerya::ui;

namespace {

// Both rights are switched off explicitly, so a test grants what it needs and whatever remains
// allowed comes from the role.
AppUser userOf(const QString& role)
{
    AppUser u(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@x.cd"), QStringLiteral("t1"), role);
    u.canAssign = false;
    u.canChangeStatus = false;
    return u;
}

QStringList cellLabels(const AppUser& u)
{
    QStringList out;
    for (const auto& c : bulkActionCells(u))
        out << c.label;
    return out;
}

} // namespace

TEST(InboxSelection, EnterToggleAndSelectAll)
{
    InboxSelection s;
    // Entering with nothing selected keeps the mode on at a count of 0, whereas toggling the last
    // id off ends it.
    s.enterEmpty();
    EXPECT_TRUE(s.active());
    EXPECT_EQ(bulk_texts::selectedCount(s.count()), "0 sélectionnée(s)");
    s.toggle("a");
    s.toggle("a"); // emptied: leaves the mode
    EXPECT_FALSE(s.active());

    s.enterWith("gone"); // no longer loaded
    s.toggle("b");
    EXPECT_EQ(bulk_texts::selectAllLabel(s.count(), 3), "Tout sélectionner");
    // The result is exactly a, b, c: the visible ids replace the earlier selection, so gone does
    // not survive. The same call with everything already selected clears the ids and leaves the
    // mode.
    s.selectAllVisible({"a", "b", "c"});
    EXPECT_EQ(s.ids(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(bulk_texts::selectAllLabel(s.count(), 3), "Tout désélectionner");
    s.selectAllVisible({"a", "b", "c"});
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.count(), 0);
    // Zero selected out of zero does not count as everything selected, although the two counts are
    // equal.
    EXPECT_EQ(bulk_texts::selectAllLabel(0, 0), "Tout sélectionner");
    s.enterEmpty(); // the list emptied meanwhile: the button just leaves
    s.selectAllVisible({});
    EXPECT_FALSE(s.active());
}

TEST(InboxSelection, BulkTexts)
{
    EXPECT_EQ(bulk_texts::unreadDone(3), "3 discussion(s) marquée(s) non lue(s).");
    EXPECT_EQ(bulk_texts::assignTitle(2), "Assigner 2 conversation(s)");
    EXPECT_EQ(bulk_texts::assignedTo(2, "Awa"), "2 assignée(s) à Awa.");
    EXPECT_EQ(bulk_texts::unassigned(), "Assignation retirée.");
    EXPECT_EQ(bulk_texts::memberLabel("Awa", true), "Awa (moi)");
    // The capital keeps its accent, and an empty name yields a question mark in place of a letter.
    EXPECT_EQ(bulk_texts::memberLetter("éric"), "É");
    EXPECT_EQ(bulk_texts::memberLetter(""), "?");
    EXPECT_EQ(bulk_texts::stageTitle(4), "4 conversation(s)");
    EXPECT_EQ(bulk_texts::stageDone(4, "Devis"), "4 → « Devis ».");
    // An empty stage name means leaving the pipeline, which gets its own sentence, not an empty
    // pair of quotes.
    EXPECT_EQ(bulk_texts::stageDone(4, ""), "Sorties du pipeline (4).");
    EXPECT_EQ(bulk_texts::statusTitle(1), "Statut de 1 conversation(s)");
    EXPECT_EQ(bulk_texts::statusDone(1, "Résolue"), "1 → Résolue.");
    ASSERT_EQ(bulkStatusChoices().size(), 3);
    EXPECT_EQ(bulkStatusChoices()[1].key, "pending");
    EXPECT_EQ(bulkStatusChoices()[1].label, "En attente");
}

// Assigning and changing status in bulk take the same rights as on one conversation.
TEST(InboxSelection, AssignAndStatusNeedTheirRights)
{
    AppUser agent = userOf("agent");
    agent.canSetStage = false;
    EXPECT_EQ(cellLabels(agent), QStringList({"Non lue"}));
    EXPECT_FALSE(bulkActionAllowed(BulkAction::Assign, agent));
    EXPECT_FALSE(bulkActionAllowed(BulkAction::Status, agent));

    agent.canAssign = true;
    EXPECT_EQ(cellLabels(agent), QStringList({"Non lue", "Assigner"}));
    agent.canChangeStatus = true;
    agent.canSetStage = true;
    EXPECT_EQ(cellLabels(agent), QStringList({"Non lue", "Assigner", "Étape", "Statut"}));

    // userOf cleared the assign and status rights, so here the administrator role alone grants
    // those two cells.
    EXPECT_EQ(cellLabels(userOf("tenant_admin")), QStringList({"Non lue", "Assigner", "Étape", "Statut"}));
}

TEST(InboxPanelHelpers, MenuStagesAndEmptyText)
{
    AppUser agent = userOf("agent");
    agent.canCreateContact = false;
    const auto entries = inboxMenuEntries(&agent, nullptr, false);
    QStringList keys;
    for (const auto& e : entries)
        keys << e.key;
    EXPECT_EQ(keys, QStringList({"select", "search_messages", "blocked", "broadcast"}));
    // The select entry stays listed but disabled, so the menu keeps its order.
    EXPECT_FALSE(entries.first().enabled);

    // Names from the first list keep their order. Those found only in the second follow, sorted:
    // Devis is dropped as a duplicate, then Appel comes before Zèbre.
    EXPECT_EQ(inboxStageNames({"Nouveau", "Devis"}, {"Zèbre", "Devis", "Appel"}),
              QStringList({"Nouveau", "Devis", "Appel", "Zèbre"}));
    EXPECT_EQ(inboxEmptyText(true), "Aucun résultat.");
    EXPECT_EQ(inboxEmptyText(false), "Aucune conversation pour le moment.");
}
