/*
 * Turns what is typed on the agent's settings screen into a configuration, and figures and keys
 * into French text. The functions keep no state and report bad input through an empty optional or
 * a fallback, never an exception of their own.
 */
#include "agent/models/ai_agent_settings.h"

#include "base/text.h"
#include "agent/models/ai_usage.h"

#include "common/models/app_user.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "common/models/tenant.h"

#include <cmath>

namespace zerya::models {

bool aiAgentMayManage(const AppUser* user, const Tenant* tenant)
{
    return user && user->isAdmin() && tenant && tenant->modules.whatsapp;
}

QString aiUsdTexte(double amount)
{
    // Amounts below 1, negative ones included, are shown in cents: 0.035 becomes 3.5. An infinite
    // or undefined amount counts as zero.
    if (std::isfinite(amount) && amount >= 1)
        return montantTexte(amount, QStringLiteral("$"), true);
    const double cents = std::isfinite(amount) ? amount * 100 : 0;
    return fixe(cents, 1) + QStringLiteral(" ¢");
}

QString aiCanalLibelle(const QString& key)
{
    if (key == QLatin1String("whatsapp"))
        return QStringLiteral("Réponses WhatsApp");
    if (key == QLatin1String("email"))
        return QStringLiteral("Réponses e-mail");
    if (key == QLatin1String("messagerie"))
        return QStringLiteral("Réponses Messenger");
    if (key == QLatin1String("proposition"))
        return QStringLiteral("Propositions de réponse");
    if (key == QLatin1String("test"))
        return QStringLiteral("Essais depuis cet écran");
    return key;
}

// " 15 " gives 15; an empty text, "1.5" or a number too large for an int gives none.
std::optional<int> aiEntierSaisi(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString aiConnaissanceResume(const QString& text, int sections)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Vide — l'agent ne sait rien de votre entreprise");
    // The length is that of the trimmed text, in graphemes, so an accented letter made of two code
    // points counts once.
    return QStringLiteral("%1 section(s) · %2 caractères").arg(sections).arg(milliers(graphemeCount(trimmed)));
}

// Fields without a text box pass through from the copy. A cleared tone is stored empty here, and
// AiConfig::fromMap replaces it with the default when it is read back.
AiConfig aiConfigSaisi(AiConfig copy, const AiAgentSaisie& saisie)
{
    copy.tone = saisie.tone.trimmed();
    copy.objective = saisie.objective.trimmed();
    copy.knowledgeText = saisie.knowledgeText.trimmed();
    // A delay below zero means nothing to the agent: it keeps the last one.
    const std::optional<int> delay = aiEntierSaisi(saisie.replyDelay);
    if (delay && *delay >= 0)
        copy.replyDelaySeconds = *delay;
    if (const std::optional<int> hours = aiEntierSaisi(saisie.followUpHours))
        copy.followUpAfterHours = *hours;
    return copy;
}

} // namespace zerya::models
