#pragma once

// What the two social screens show of the threads: the filter of the thread
// list with its accent- and case-blind search, and a thread's messages as
// display rows with day separators, the "Nouveaux messages" line and breaths
// (runs of messages of one side within 5 minutes). Pure functions.

#include "mail/models/fil_social.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zerya::models {

enum class FiltreFil { tous, nonLus, aRepondre };

enum class GenreLigne { jour, nouveaux, message };

struct LigneConversation {
    GenreLigne genre = GenreLigne::message;
    std::optional<MessageSocial> message;
    QString libelle;
    bool debutDeSouffle = true;
    bool finDeSouffle = true;

    static const LigneConversation& nouveaux(); // "Nouveaux messages"
};

// Threads kept by the filter whose folded title or last message holds the
// folded, trimmed search, in their order.
QList<FilSocial> filtrerLesFils(const QList<FilSocial>& fils, FiltreFil filtre, const QString& recherche);

// Messages oldest first, with the thread's unread count when it was opened.
QList<LigneConversation> composerLaConversation(const QList<MessageSocial>& messages, int nonLusALOuverture,
                                                const QDateTime& now);

// "Aujourd'hui", "Hier", else "vendredi 7 mars" (with the year when it is
// not the current one); "" without a time.
QString libelleDuJour(const std::optional<QDateTime>& at, const QDateTime& now);

// Same side, same local day, and at most 300 s apart (or a time missing).
bool memeSouffle(const MessageSocial& a, const MessageSocial& b);

} // namespace zerya::models
