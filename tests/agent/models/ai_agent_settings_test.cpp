/*
 * Checks the rules behind the agent settings form as plain function calls, with no widget and no
 * store. They cover how amounts, channels and the knowledge summary are worded, how typed texts
 * are merged into an existing AiConfig, and who may manage the agent. Input that cannot be used
 * falls back to the value in the configuration passed in, so several tests start from a copy
 * holding known values.
 */
#include "agent/models/ai_agent_settings.h"

#include "common/models/app_user.h"
#include "common/models/tenant.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::AiConfig;

TEST(AiAgentSettingsRules, WritesAmountsAndChannels)
{
    // Below one dollar the amount is written in cents with one decimal: 0.0345 is 3.45 cents and
    // shows as 3,5 ¢. From 1 upwards it is in dollars with two decimals, and 0.999 still falls on
    // the cents side. Thousands are grouped.
    const struct {
        double amount;
        QString text;
    } amounts[] = {
        {0.004, "0,4 ¢"}, {0.0345, "3,5 ¢"}, {0, "0,0 ¢"}, {0.999, "99,9 ¢"}, {1, "1,00 $"}, {12.5, "12,50 $"},
        {1234.5, "1 234,50 $"},
    };
    for (const auto& a : amounts)
        EXPECT_EQ(models::aiUsdTexte(a.amount), a.text) << a.amount;

    const struct {
        QString key;
        QString label;
    } channels[] = {
        {"whatsapp", "Réponses WhatsApp"},       {"email", "Réponses e-mail"},
        {"messagerie", "Réponses Messenger"},    {"proposition", "Propositions de réponse"},
        {"test", "Essais depuis cet écran"},     {"instagram", "instagram"},
    };
    // A key without a label, such as instagram, comes back unchanged.
    for (const auto& c : channels)
        EXPECT_EQ(models::aiCanalLibelle(c.key), c.label);
}

TEST(AiAgentSettingsRules, SummarisesTheKnowledge)
{
    EXPECT_EQ(models::aiConnaissanceResume(QStringLiteral("  \n "), 0),
              QStringLiteral("Vide — l'agent ne sait rien de votre entreprise"));
    // The space in front and the line break at the end are not counted: 12 347 characters go in
    // and 12 345 are reported. The section count is simply the number passed in.
    EXPECT_EQ(models::aiConnaissanceResume(QStringLiteral(" ") + QString(12345, QLatin1Char('a')) + QStringLiteral("\n"), 3),
              QStringLiteral("3 section(s) · 12 345 caractères"));
    // What the reader sees as one character counts one: an emoji, a skin tone, an accent written apart.
    const QString emoji = QString(4995, QLatin1Char('a')) + QStringLiteral("👍👍🏽e\u0301é!");
    // The 4 995 letters are followed by five visible characters, which gives 5 000.
    // QString::size() would give more, since an emoji takes at least two UTF-16 units.
    EXPECT_EQ(models::aiConnaissanceResume(emoji, 1), QStringLiteral("1 section(s) · 5 000 caractères"));
}

TEST(AiAgentSettingsRules, ReadsTheTypedNumbers)
{
    AiConfig copy;
    copy.replyDelaySeconds = 8;
    copy.followUpAfterHours = 24;
    const struct {
        QString delay;
        QString hours;
        int savedDelay;
        int savedHours;
    } cases[] = {
        {" 12 ", "36", 12, 36},
        {"douze", "", 8, 24},   // a word keeps the previous value
        {"-3", "-3", 8, -3},    // a negative delay too; hours take any integer
        {"0", "0", 0, 0},
        {"2.5", "1e3", 8, 24},
    };
    // The two fields are judged separately, so "-3" keeps the old delay of 8 but is saved as
    // hours. The last case gets 8 and 24 back after an earlier one saved zeros, which shows that
    // the copy itself is not modified.
    for (const auto& c : cases) {
        models::AiAgentSaisie typed;
        typed.replyDelay = c.delay;
        typed.followUpHours = c.hours;
        const AiConfig saved = models::aiConfigSaisi(copy, typed);
        EXPECT_EQ(saved.replyDelaySeconds, c.savedDelay) << c.delay.toStdString();
        EXPECT_EQ(saved.followUpAfterHours, c.savedHours) << c.hours.toStdString();
    }
}

TEST(AiAgentSettingsRules, TrimsTheTextsAndKeepsTheRest)
{
    AiConfig copy;
    copy.enabled = true;
    // This field has no typed counterpart here, so its spaces must come through untouched, while
    // the three typed texts are trimmed.
    copy.entrepriseKnowledge = QStringLiteral("  interne  ");
    copy.defaultCityId = QStringLiteral("kin");
    models::AiAgentSaisie typed;
    typed.tone = QStringLiteral("   ");
    typed.objective = QStringLiteral("  Vendre  ");
    typed.knowledgeText = QStringLiteral("\nTARIFS\n\n");
    typed.replyDelay = QStringLiteral("8");
    typed.followUpHours = QStringLiteral("0");
    AiConfig expected = copy;
    // A blank tone is saved as empty; the default tone is not put back at this point.
    expected.tone = QString();
    expected.objective = QStringLiteral("Vendre");
    expected.knowledgeText = QStringLiteral("TARIFS");
    EXPECT_EQ(models::aiConfigSaisi(copy, typed), expected);
}

TEST(AiAgentSettingsRules, OnlyAnAdministratorWithWhatsapp)
{
    const auto person = [](const QString& role) {
        return models::AppUser(QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("u@x"), QStringLiteral("t1"),
                               role);
    };
    models::Tenant on;
    on.modules.whatsapp = true;
    models::Tenant off;
    off.modules.whatsapp = false;
    const models::AppUser admin = person(QStringLiteral("tenant_admin"));
    const models::AppUser agent = person(QStringLiteral("agent"));
    const models::AppUser super = person(QStringLiteral("super_admin"));
    // Both conditions are needed, an administrator role and the WhatsApp module. A null user or
    // tenant counts as a refusal.
    EXPECT_TRUE(models::aiAgentMayManage(&admin, &on));
    EXPECT_TRUE(models::aiAgentMayManage(&super, &on));
    EXPECT_FALSE(models::aiAgentMayManage(&agent, &on));
    EXPECT_FALSE(models::aiAgentMayManage(&admin, &off));
    EXPECT_FALSE(models::aiAgentMayManage(&admin, nullptr));
    EXPECT_FALSE(models::aiAgentMayManage(nullptr, &on));
}
