#pragma once

// What the screen of clients to call back makes of its lines: the branches
// offered, the search, the alert for late clients, the facts under a card
// and the initials of its badge.

#include "agent/models/ai_handoff.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zerya::models {

// The distinct non-empty branches, sorted.
QStringList handoffVilles(const QList<AiHandoff>& lines);
// The search typed, trimmed and in lower case.
QString handoffRecherche(const QString& typed);
// An empty search matches every line; else the line's texts joined and in
// lower case contain it.
bool handoffCorrespond(const AiHandoff& line, const QString& recherche);
// The lines of the branch ("" for all) matching the search, in order.
QList<AiHandoff> handoffVisibles(const QList<AiHandoff>& lines, const QString& ville, const QString& recherche);
// "{n} client(s) attendent depuis plus de 24 h…", empty with no late line.
QString handoffAlerte(const QList<AiHandoff>& lines, const QDateTime& now);
// Phone, branch, follow-ups, who put it on hold or resolved it.
QString handoffFaits(const AiHandoff& line);
// The badge's letters; "?" for a title without any.
QString handoffInitiales(const QString& titre);

} // namespace zerya::models
