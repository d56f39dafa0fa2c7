#pragma once

// The rules of the agent's settings screen that hold no widget: who may
// open it, how its typed numbers are read, and how its consumption card
// writes amounts and channels.

#include "agent/models/ai_config.h"

#include <QString>

#include <optional>

namespace zerya::models {

struct AppUser;
struct Tenant;

// An administrator of a workspace whose WhatsApp channel is on.
bool aiAgentMayManage(const AppUser* user, const Tenant* tenant);

// The card's amounts: from 1 dollar "12,50 $", below in cents "3,5 ¢".
QString aiUsdTexte(double amount);
// "whatsapp" → "Réponses WhatsApp"…; an unknown key unchanged.
QString aiCanalLibelle(const QString& key);

// The trimmed text read as a decimal integer; none for anything else.
std::optional<int> aiEntierSaisi(const QString& text);

// The knowledge entry's subtitle, from the current text and the number of
// sections found in it.
QString aiConnaissanceResume(const QString& text, int sections);

// The five text fields of the screen, as typed.
struct AiAgentSaisie {
    QString tone;
    QString objective;
    QString knowledgeText;
    QString replyDelay;
    QString followUpHours;
};

// The record a save writes: the working copy with the trimmed texts and the
// typed numbers. A number that is not an integer keeps the copy's value, and
// so does a negative delay; the follow-up hours take any integer.
AiConfig aiConfigSaisi(AiConfig copy, const AiAgentSaisie& saisie);

} // namespace zerya::models
