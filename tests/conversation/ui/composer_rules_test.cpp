/*
 * Checks the pure text rules behind the message field, with no widget and no event loop. Small
 * builders make quick replies and templates with fixed bodies, so a case differs only in the
 * shortcut, name or flag it is about. The tests follow the typed text: whether it is a slash
 * query, which entries that query lists, whether a shortcut expands, and whether the result may be
 * sent. The last test also covers the log tag filter and the emoji list.
 */
#include "conversation/ui/composer_rules.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui::composer;

namespace {

models::QuickReply reply(const QString& shortcut, bool expand, const QString& text = QStringLiteral("Bonjour"))
{
    models::QuickReply r;
    r.id = shortcut;
    r.shortcut = shortcut;
    r.expand = expand;
    r.content.text = text;
    return r;
}

// The shortcut stays optional because a template may have none; such a template can then be found
// by its name alone.
data::SlashTemplate slashTemplate(const QString& name, std::optional<QString> shortcut)
{
    data::SlashTemplate t;
    t.name = name;
    t.shortcut = std::move(shortcut);
    t.body = QStringLiteral("Corps");
    return t;
}

// Flattens the mixed list into tagged names, so one comparison checks both the kind and the order
// of the entries. The else branch relies on the variant having no third kind: std::get throws if
// it holds something else.
QStringList namesOf(const QList<SlashEntry>& entries)
{
    QStringList out;
    for (const SlashEntry& e : entries) {
        if (const auto* t = std::get_if<data::SlashTemplate>(&e))
            out << QStringLiteral("T:") + t->name;
        else
            out << QStringLiteral("Q:") + std::get<models::QuickReply>(e).shortcut;
    }
    return out;
}

} // namespace

TEST(ComposerRules, SlashQueries)
{
    // An empty query and no query are different results: "/" alone gives an empty string, while
    // nullopt means the text is no slash query at all. Outer spaces are dropped and case is
    // lowered, but an inner space, an accent or a hyphen rules the text out.
    const struct {
        const char* text;
        std::optional<QString> query;
    } cases[] = {
        {"/", QString()},
        {"/Prix_2", QStringLiteral("prix_2")},
        {"  /abc  ", QStringLiteral("abc")},
        {"/a b", std::nullopt},
        {"/é", std::nullopt},
        {"/a-b", std::nullopt},
        {"abc", std::nullopt},
        {"a/bc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slashQueryOf(QString::fromUtf8(c.text)), c.query) << c.text;
}

TEST(ComposerRules, ExpandingShortcutsMatchTheWholeTextOnly)
{
    // Two replies share the shortcut "prix" and the first does not expand, so a search that
    // stopped at the first equal shortcut would fail here.
    const QList<models::QuickReply> replies{reply("prix", false), reply("prix", true, "Nos prix"), reply("horaires", true)};
    EXPECT_EQ(typingShortcutIn(replies, " PRIX ")->content.text, "Nos prix") << "the first expanding one, case ignored";
    EXPECT_FALSE(typingShortcutIn(replies, "prix du jour"));
    EXPECT_FALSE(typingShortcutIn(replies, "/prix")) << "after a slash the panel opens instead";
    EXPECT_FALSE(typingShortcutIn(replies, "   "));
    EXPECT_FALSE(typingShortcutIn({reply("", true)}, "")) << "an empty text never matches";
}

TEST(ComposerRules, SlashPanelListsTemplatesThenQuickReplies)
{
    const QList<data::SlashTemplate> templates{slashTemplate("bienvenue_client", std::nullopt),
                                               slashTemplate("Relance_Facture", QStringLiteral("rf"))};
    const QList<models::QuickReply> replies{reply("facture", false), reply("rfid", false)};
    EXPECT_EQ(namesOf(slashEntries(templates, replies, QString())),
              (QStringList{"T:bienvenue_client", "T:Relance_Facture", "Q:facture", "Q:rfid"}));
    // "rf" is the template's own shortcut and the start of "rfid"; it appears nowhere in
    // "relance_facture", so this case proves the shortcut match.
    EXPECT_EQ(namesOf(slashEntries(templates, replies, "rf")), (QStringList{"T:Relance_Facture", "Q:rfid"}));
    EXPECT_EQ(namesOf(slashEntries(templates, replies, "factu")), (QStringList{"T:Relance_Facture", "Q:facture"}))
        << "a template by its name anywhere, a quick reply by the start of its shortcut";
    // "ctur" sits inside both "Relance_Facture" and "facture", yet only the template is listed,
    // since a quick reply must start with the query.
    EXPECT_EQ(namesOf(slashEntries(templates, replies, "ctur")), QStringList{"T:Relance_Facture"});
    EXPECT_TRUE(slashEntries(templates, replies, "zz").isEmpty());
}

TEST(ComposerRules, WhatCanBeSentAndErrorTexts)
{
    EXPECT_FALSE(canSend("   ", std::nullopt));
    EXPECT_TRUE(canSend(" salut ", std::nullopt));
    models::AutoMessageContent buttons;
    buttons.kind = models::AutoMessageKind::Buttons;
    buttons.buttons = QStringList{"Oui"};
    EXPECT_FALSE(canSend("  ", buttons)) << "buttons need a text";
    EXPECT_TRUE(canSend("Choisissez", buttons));

    EXPECT_EQ(withoutLogTag("[IA] quota dépassé"), "quota dépassé");
    EXPECT_EQ(withoutLogTag("] début"), "] début") << "a tag must come after the first character";
    EXPECT_EQ(withoutLogTag("sans étiquette"), "sans étiquette");
    EXPECT_EQ(emojis().size(), 56);
    EXPECT_EQ(emojis().first(), QString::fromUtf8("🙂"));
    EXPECT_EQ(emojis().last(), QString::fromUtf8("💡"));
}
