/*
 * Derives what a callback list displays from its handoff lines, through free functions that keep
 * no data between calls. For a search, the typed text goes through handoffRecherche first;
 * handoffVisibles then passes that result to handoffCorrespond for the lines of the chosen branch.
 * The alert, the facts and the initials are computed independently of that filter.
 */
#include "agent/models/handoff_lines.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace zerya::models {

QStringList handoffVilles(const QList<AiHandoff>& lines)
{
    QSet<QString> seen;
    QStringList villes;
    for (const AiHandoff& l : lines) {
        if (!l.city.isEmpty() && !seen.contains(l.city)) {
            seen.insert(l.city);
            villes << l.city;
        }
    }
    // QString's operator< compares UTF-16 code units, not French alphabetical order: "Évry" sorts
    // after "Zongo".
    std::sort(villes.begin(), villes.end());
    return villes;
}

QString handoffRecherche(const QString& typed)
{
    return typed.trimmed().toLower();
}

// Only the line's side is lowered here, so recherche must already come from handoffRecherche:
// "Goma" passed as typed would match nothing.
bool handoffCorrespond(const AiHandoff& line, const QString& recherche)
{
    if (recherche.isEmpty())
        return true;
    // The spaces between fields let a search run from one into the next: city "Goma" and motif
    // "Prix" are found by "goma prix".
    const QString all = QStringList{line.contactName, line.entreprise, line.phone, line.city,
                                    line.motif,       line.detail,     line.email}
                            .join(QLatin1Char(' '))
                            .toLower();
    return all.contains(recherche);
}

QList<AiHandoff> handoffVisibles(const QList<AiHandoff>& lines, const QString& ville, const QString& recherche)
{
    QList<AiHandoff> out;
    for (const AiHandoff& l : lines) {
        if ((ville.isEmpty() || l.city == ville) && handoffCorrespond(l, recherche))
            out << l;
    }
    return out;
}

QString handoffAlerte(const QList<AiHandoff>& lines, const QDateTime& now)
{
    int late = 0;
    int veryLate = 0;
    for (const AiHandoff& l : lines) {
        if (l.isResolved())
            continue;
        // With whole hours, 24 is the first late value and 72 the first very late one. The second
        // test is not an else, so a line at 80 h counts in both: waits of 30 h and 80 h give 2
        // late, "dont 1".
        const int h = l.heures(now);
        if (h > 23)
            ++late;
        if (h > 71)
            ++veryLate;
    }
    if (late == 0)
        return {};
    const QString dont =
        veryLate >= 1 ? QStringLiteral(", dont %1 depuis plus de trois jours").arg(veryLate) : QString();
    return QStringLiteral("%1 client(s) attendent depuis plus de 24 h%2.").arg(late).arg(dont);
}

QString handoffFaits(const AiHandoff& line)
{
    QStringList facts;
    if (!line.phone.isEmpty())
        facts << QLatin1Char('+') + line.phone;
    if (!line.city.isEmpty())
        facts << line.city;
    if (line.rappels > 0)
        facts << QStringLiteral("relancé %1 fois").arg(line.rappels);
    if (!line.hasHandoffDoc && !line.isResolved())
        facts << QStringLiteral("mis en attente par l'équipe");
    if (line.isResolved() && !line.resolvedByName.isEmpty())
        facts << QStringLiteral("par %1").arg(line.resolvedByName);
    return facts.join(QStringLiteral("  ·  "));
}

QString handoffInitiales(const QString& titre)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString t = titre;
    // The plus sign goes first so that a phone number used as title gives digits: "+243 990"
    // becomes "29", while "Goma" alone gives "GO".
    t.remove(QLatin1Char('+'));
    const QStringList pieces = t.split(blanks, Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QStringLiteral("?");
    if (pieces.size() == 1)
        return pieces.first().left(2).toUpper();
    return (pieces.at(0).left(1) + pieces.at(1).left(1)).toUpper();
}

} // namespace zerya::models
