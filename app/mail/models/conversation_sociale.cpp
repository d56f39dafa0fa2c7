/*
 * Prepares conversations for display: it filters the thread list and turns a list of messages into
 * lines with day headings, a divider before the new messages and marks for where a run of messages
 * begins and ends. composerLaConversation expects messages oldest first, since headings and runs
 * come from comparing neighbours and the divider is counted back from the end. Days are compared
 * in local time throughout.
 */
#include "mail/models/conversation_sociale.h"

#include "base/text.h"

#include <array>

namespace zerya::models {

namespace {

bool convMemeJour(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b)
{
    // Two undated messages share a "day", so a stretch of them gets one heading rather than one
    // each.
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    return a->toLocalTime().date() == b->toLocalTime().date();
}

// Where the "Nouveaux messages" line stands: the n-th incoming message from
// the newest, else the oldest incoming one; -1 for none.
qsizetype convPlaceDesNouveaux(const QList<MessageSocial>& messages, int nonLus)
{
    if (nonLus < 1)
        return -1;
    int vus = 0;
    qsizetype plusAncien = -1;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (!messages.at(i).entrant)
            continue;
        // Remembered in case the unread count exceeds the incoming messages loaded. With incoming
        // messages at 0, 2 and 3, a count of 2 returns 2, and a count of 5 falls back to 0.
        plusAncien = i;
        if (++vus == nonLus)
            return i;
    }
    return plusAncien;
}

} // namespace

const LigneConversation& LigneConversation::nouveaux()
{
    static const LigneConversation ligne{GenreLigne::nouveaux, std::nullopt, QStringLiteral("Nouveaux messages"), true,
                                         true};
    return ligne;
}

QList<FilSocial> filtrerLesFils(const QList<FilSocial>& fils, FiltreFil filtre, const QString& recherche)
{
    const QString q = sansAccentNiCasse(recherche.trimmed());
    QList<FilSocial> out;
    for (const FilSocial& fil : fils) {
        // Looks at who wrote last and whether it was answered, not at the unread count: a thread
        // already read still matches.
        if (filtre == FiltreFil::aRepondre && !(fil.dernierEntrant && !fil.repondu))
            continue;
        if (filtre == FiltreFil::nonLus && fil.nonLus < 1)
            continue;
        if (!q.isEmpty() && !sansAccentNiCasse(fil.titre()).contains(q) &&
            !sansAccentNiCasse(fil.dernierMessage).contains(q))
            continue;
        out.append(fil);
    }
    return out;
}

bool memeSouffle(const MessageSocial& a, const MessageSocial& b)
{
    if (a.entrant != b.entrant || !convMemeJour(a.at, b.at))
        return false;
    // convMemeJour has already refused a pair with one date, so here both are missing and only the
    // sender decides.
    if (!a.at || !b.at)
        return true;
    // The limit of 300 seconds is inclusive and applies to neighbours, so a run of messages four
    // minutes apart may last much longer in all.
    return qAbs(a.at->secsTo(*b.at)) <= 300;
}

QString libelleDuJour(const std::optional<QDateTime>& at, const QDateTime& now)
{
    if (!at)
        return {};
    const QDate jour = at->toLocalTime().date();
    const QDate aujourdhui = now.toLocalTime().date();
    // Calendar days, so that a daylight-saving change keeps yesterday "Hier".
    const qint64 ecart = jour.daysTo(aujourdhui);
    if (ecart == 0)
        return QStringLiteral("Aujourd'hui");
    if (ecart == 1)
        return QStringLiteral("Hier");
    // dayOfWeek and month both start at 1, Monday and January, hence the -1 on each index below.
    static const std::array<const char*, 7> jours{"lundi", "mardi", "mercredi", "jeudi",
                                                  "vendredi", "samedi", "dimanche"};
    static const std::array<const char*, 12> mois{"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                                  "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    QString libelle = QStringLiteral("%1 %2 %3")
                          .arg(QString::fromUtf8(jours.at(jour.dayOfWeek() - 1)))
                          .arg(jour.day())
                          .arg(QString::fromUtf8(mois.at(jour.month() - 1)));
    // Compared by calendar year, so a day in late December seen in early January already carries
    // its year.
    if (jour.year() != aujourdhui.year())
        libelle += QStringLiteral(" %1").arg(jour.year());
    return libelle;
}

QList<LigneConversation> composerLaConversation(const QList<MessageSocial>& messages, int nonLusALOuverture,
                                                const QDateTime& now)
{
    QList<LigneConversation> lignes;
    if (messages.isEmpty())
        return lignes;
    // The count is the one from opening time; passing a live count would move or remove the
    // divider as messages are read.
    const qsizetype ligneNouveaux = convPlaceDesNouveaux(messages, nonLusALOuverture);
    lignes.reserve(messages.size() + 8);
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const MessageSocial& m = messages.at(i);
        const MessageSocial* avant = i > 0 ? &messages.at(i - 1) : nullptr;
        const MessageSocial* apres = i + 1 < messages.size() ? &messages.at(i + 1) : nullptr;
        if (!avant || !convMemeJour(avant->at, m.at))
            lignes.append(LigneConversation{GenreLigne::jour, std::nullopt, libelleDuJour(m.at, now), true, true});
        // Placed after the day heading, so when both fall on one message the order is heading,
        // divider, message.
        if (i == ligneNouveaux)
            lignes.append(LigneConversation::nouveaux());
        LigneConversation ligne;
        ligne.genre = GenreLigne::message;
        ligne.message = m;
        // The divider cuts a run in two: the message after it begins a run and, on the next line,
        // the one before it ends its own, even when memeSouffle would join them.
        ligne.debutDeSouffle = !avant || !memeSouffle(*avant, m) || i == ligneNouveaux;
        ligne.finDeSouffle = !apres || !memeSouffle(m, *apres) || i + 1 == ligneNouveaux;
        lignes.append(std::move(ligne));
    }
    return lignes;
}

} // namespace zerya::models
