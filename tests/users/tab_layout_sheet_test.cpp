/*
 * Builds the sheet with a user and starting keys, acts on it by clicks or direct calls, then
 * compares the ordered keys in choix() with what the widgets display. The helpers look children up
 * by object name and "key" property, and skip those hidden relative to the sheet, so most tests
 * need no shown window. The last test goes through ouvrir() instead, where a real window must be
 * found while the returned task is still pending, then acted on, and the task awaited last.
 */
#include "users/tab_layout_sheet.h"

#include "common/models/app_tabs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace zerya;
using ui::TabLayoutSheet;

namespace {

models::AppUser agent()
{
    return models::AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@t1.test"),
                           QStringLiteral("t1"), QStringLiteral("agent"));
}

models::AppUser admin()
{
    return models::AppUser(QStringLiteral("u2"), QStringLiteral("Moussa"), QStringLiteral("moussa@t1.test"),
                           QStringLiteral("t1"), QStringLiteral("tenant_admin"));
}

// Returns null when no visible row carries the key. The tests use the result without checking it,
// so pass a key the sheet offers.
QCheckBox* box(const TabLayoutSheet& sheet, const QString& key)
{
    // isVisibleTo() asks whether the box would show if the sheet did. isVisible() would be false
    // for all of them, since these sheets are never shown.
    for (auto* b : sheet.findChildren<QCheckBox*>(QStringLiteral("tabCheck")))
        if (b->property("key").toString() == key && b->isVisibleTo(&sheet))
            return b;
    return nullptr;
}

// Keys of the preview cells, and the one drawn as the start screen.
std::pair<QStringList, QString> preview(const TabLayoutSheet& sheet)
{
    QStringList keys;
    QString start;
    for (auto* cell : sheet.findChildren<QWidget*>(QStringLiteral("tabPreviewCell"))) {
        if (!cell->isVisibleTo(&sheet))
            continue;
        keys << cell->property("key").toString();
        // The key was appended just above, so last() is this cell's key. With no marked cell,
        // start stays empty.
        if (cell->property("start").toBool())
            start = keys.last();
    }
    return {keys, start};
}

QStringList orderLabels(const TabLayoutSheet& sheet)
{
    QStringList labels;
    for (auto* label : sheet.findChildren<QLabel*>(QStringLiteral("tabOrderLabel")))
        if (label->isVisibleTo(&sheet))
            labels << label->text();
    return labels;
}

// Polls until a visible top-level window holds a sheet, and returns null if none turned up, hence
// the ASSERT_NE in the callers. The host is skipped because findChild() searches all descendants
// and could match through it.
QWidget* openSheetWindow(QWidget& host)
{
    QWidget* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible() && top->findChild<TabLayoutSheet*>())
                found = top;
        return found != nullptr;
    });
    return found;
}

} // namespace

TEST(TabLayoutSheetTest, OpensWithOnlyTheKeysTheAccountMayBeOffered)
{
    // Seven keys go in and two stay, in their given order. "Chat" is dropped beside "chat", so
    // keys are case-sensitive. "reglages" cannot be chosen, yet the preview still ends with it.
    const TabLayoutSheet sheet(agent(),
                               {"reglages", "inconnu", "clients", "caisse", "campagnes", "chat", "Chat"},
                               "Écrans de ce compte", {});
    EXPECT_EQ(sheet.choix(), QStringList({"clients", "chat"}));
    EXPECT_FALSE(sheet.proposables().contains("reglages"));
    EXPECT_FALSE(sheet.proposables().contains("caisse"));
    EXPECT_EQ(preview(sheet).first, QStringList({"clients", "chat", "reglages"}));
}

TEST(TabLayoutSheetTest, FourChosenDisableTheOtherRowsUntilOneIsRemoved)
{
    TabLayoutSheet sheet(admin(), {"chat", "clients", "caisse"}, "Écrans de l'entreprise", {});
    // The fourth key reaches the limit and is appended at the end.
    box(sheet, "relances")->click();
    ASSERT_EQ(sheet.choix(), QStringList({"chat", "clients", "caisse", "relances"}));
    for (const QString& key : sheet.proposables()) {
        SCOPED_TRACE(key.toStdString());
        // Chosen boxes must stay enabled, otherwise a full choice could never be reduced by
        // unticking.
        EXPECT_EQ(box(sheet, key)->isEnabledTo(&sheet), sheet.choix().contains(key));
    }
    sheet.basculer("activite"); // a fifth does nothing
    EXPECT_EQ(sheet.choix().size(), 4);

    // Removing by the row's button gives the choice back.
    QPushButton* remove = nullptr;
    // The remove button has no key of its own. Its direct parent, the row widget, carries it, so
    // nesting the button deeper would break this lookup.
    for (auto* b : sheet.findChildren<QPushButton*>(QStringLiteral("removeTab")))
        if (b->isVisibleTo(&sheet) && b->parentWidget()->property("key").toString() == "clients")
            remove = b;
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(sheet.choix(), QStringList({"chat", "caisse", "relances"}));
    EXPECT_TRUE(box(sheet, "activite")->isEnabledTo(&sheet));
    EXPECT_FALSE(box(sheet, "clients")->isChecked());
}

TEST(TabLayoutSheetTest, BackToDefaultPreviewsTheRolesBar)
{
    TabLayoutSheet sheet(agent(), {"relances", "chat"}, "Écrans de ce compte", {});
    auto* reset = sheet.findChild<QPushButton*>(QStringLiteral("resetTabs"));
    EXPECT_TRUE(reset->isEnabled());
    reset->click();
    EXPECT_TRUE(sheet.choix().isEmpty());
    EXPECT_FALSE(reset->isEnabled());
    const models::AppUser user = agent();
    // An empty choice does not mean an empty bar: the preview falls back to the default keys for
    // the user's role.
    EXPECT_EQ(preview(sheet).first, state::ongletsParDefaut(&user));
    auto* note = sheet.findChild<QLabel*>(QStringLiteral("defaultBarNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("Barre par défaut de son rôle — rien n'a été personnalisé."));
}

TEST(TabLayoutSheetTest, MovingTheFirstRowDownMakesTheSecondTheStartScreen)
{
    TabLayoutSheet sheet(agent(), {"chat", "clients", "relances"}, "Écrans de ce compte", {});
    EXPECT_EQ(preview(sheet).second, "chat");
    // Moves index 0 to index 1, so chat, clients, relances becomes clients, chat, relances. The
    // start screen is whichever key comes first.
    sheet.deplacer(0, 1);
    EXPECT_EQ(sheet.choix(), QStringList({"clients", "chat", "relances"}));
    EXPECT_EQ(preview(sheet).second, "clients");
    EXPECT_EQ(orderLabels(sheet), QStringList({"Clients  · écran d'accueil", "Discussions", "Relances"}));

    // A drop in the list is read back as the same move.
    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("tabOrderList"));
    ASSERT_NE(list, nullptr);
    // Takes row 2 and puts it before row 0: clients, chat, relances becomes relances, clients,
    // chat.
    list->model()->moveRow({}, 2, {}, 0);
    // Lets queued events run before the choice is read, so the test does not depend on the sheet
    // reacting at once.
    test::drainEvents();
    EXPECT_EQ(sheet.choix(), QStringList({"relances", "clients", "chat"}));
}

TEST(TabLayoutSheetTest, MoreThanFourInitialKeysAreKeptButThePreviewShowsFour)
{
    TabLayoutSheet sheet(agent(), {"chat", "clients", "pointage", "activite", "relances"}, "Écrans", {});
    EXPECT_EQ(sheet.choix().size(), 5);
    EXPECT_EQ(preview(sheet).first, QStringList({"chat", "clients", "pointage", "activite", "reglages"}));
    // Unticks the fifth key, going from five to four. The next identical call would add it back,
    // but four is already full, so it is refused.
    sheet.basculer("relances");
    EXPECT_EQ(sheet.choix().size(), 4);
    sheet.basculer("relances"); // four again: nothing more can be ticked
    EXPECT_EQ(sheet.choix().size(), 4);
}

TEST(TabLayoutSheetTest, OuvrirReturnsTheSavedChoiceOrNothingWhenDismissed)
{
    QWidget host;
    host.resize(600, 800);
    host.show();
    {
        // Starting keys are filtered here too: "reglages" is missing from the saved result.
        auto task = TabLayoutSheet::ouvrir(&host, {"reglages", "relances", "chat"}, agent(), {}, "Écrans");
        QWidget* window = openSheetWindow(host);
        ASSERT_NE(window, nullptr);
        window->findChild<QPushButton*>(QStringLiteral("saveTabs"))->click();
        EXPECT_EQ(test::await(std::move(task)), std::optional<QStringList>(QStringList{"relances", "chat"}));
    }
    {
        auto task = TabLayoutSheet::ouvrir(&host, {"chat"}, agent(), {}, "Écrans");
        QWidget* window = openSheetWindow(host);
        ASSERT_NE(window, nullptr);
        window->findChild<TabLayoutSheet*>()->basculer("clients");
        // Closing the window drops the pending "clients" along with the rest.
        window->close();
        EXPECT_EQ(test::await(std::move(task)), std::nullopt);
    }
    {
        auto task = TabLayoutSheet::ouvrir(&host, {"chat"}, agent(), {}, "Écrans");
        QWidget* window = openSheetWindow(host);
        ASSERT_NE(window, nullptr);
        window->findChild<QPushButton*>(QStringLiteral("resetTabs"))->click();
        window->findChild<QPushButton*>(QStringLiteral("saveTabs"))->click();
        // A saved reset yields an empty list, which callers must tell apart from nullopt, the
        // result of a dismissal.
        EXPECT_EQ(test::await(std::move(task)), std::optional<QStringList>(QStringList{}));
    }
}
