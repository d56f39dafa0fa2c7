/*
 * Writes the manual's tables as bullet lines and reads pasted tables into titles and rows. The two
 * meet in the shape of `entetes`: the reader gives one title per column, blank when there are
 * none, and the writer takes its width from that list, choosing the pair form for exactly two
 * blank titles. Both trim the cells, so a blank one counts as empty.
 */
#include "hr/models/tableau_texte.h"

#include "hr/models/blancs.h"

#include <QRegularExpression>

#include <algorithm>

namespace zerya::models {

QString ecrireLeTableau(const QStringList& entetes, const QList<QStringList>& lignes)
{
    QStringList titres;
    for (const QString& titre : entetes)
        titres.append(rogner(titre));
    const bool enPaires = titres.size() == 2 && titres[0].isEmpty() && titres[1].isEmpty();

    QStringList sortie;
    for (const QStringList& ligne : lignes) {
        QStringList cellules;
        bool remplie = false;
        for (qsizetype i = 0; i < titres.size(); ++i) {
            // A short row reads as ending in blank cells, and cells beyond the last title are left
            // out.
            cellules.append(rogner(ligne.value(i)));
            remplie = remplie || !cellules.last().isEmpty();
        }
        if (!remplie)
            continue;
        if (enPaires) {
            QString texte = QStringLiteral("• ") + cellules[0];
            if (!cellules[1].isEmpty())
                texte += QStringLiteral(" → ") + cellules[1];
            sortie.append(texte);
            continue;
        }
        QStringList morceaux;
        for (qsizetype i = 0; i < cellules.size(); ++i) {
            if (cellules[i].isEmpty())
                continue;
            // Titles "Jour", "Heure" and "" over cells "Lundi", "" and "matin" give "• Jour :
            // Lundi — matin".
            morceaux.append(titres[i].isEmpty() ? cellules[i] : titres[i] + QStringLiteral(" : ") + cellules[i]);
        }
        sortie.append(QStringLiteral("• ") + morceaux.join(QStringLiteral(" — ")));
    }
    return sortie.join(u'\n');
}

TableauManuel lireUnTableauColle(const QString& texte, bool premiereLigneEnTete)
{
    static const QRegularExpression kFinDeLigne(QStringLiteral("\\r?\\n"));
    // Matches a drawn rule such as "|---|:--:|", which would otherwise become a row of its own.
    static const QRegularExpression kSeparation(QStringLiteral("^[|\\s:-]+$"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression kCoupure(QStringLiteral("\\t|;|\\|"));

    QList<QStringList> rangees;
    qsizetype largeur = 0;
    for (const QString& brute : texte.split(kFinDeLigne)) {
        QString ligne = rogner(brute);
        if (ligne.isEmpty() || kSeparation.match(ligne).hasMatch())
            continue;
        // Outer bars would add a blank cell at each end: "|a|b|" becomes "a|b", two cells instead
        // of four.
        if (ligne.size() >= 2 && ligne.startsWith(u'|') && ligne.endsWith(u'|'))
            ligne = ligne.sliced(1, ligne.size() - 2);
        QStringList cellules;
        bool remplie = false;
        for (const QString& cellule : ligne.split(kCoupure)) {
            cellules.append(rogner(cellule));
            remplie = remplie || !cellules.last().isEmpty();
        }
        if (!remplie)
            continue;
        largeur = std::max(largeur, cellules.size());
        rangees.append(cellules);
    }
    if (rangees.isEmpty())
        return {};
    // The future title row is padded too, so the writer loses no cell: "Nom;Durée" above
    // "Paie;3;net" gains a blank third title.
    for (QStringList& rangee : rangees)
        while (rangee.size() < largeur)
            rangee.append(QString());

    TableauManuel tableau;
    // Blank and rule lines are already gone from this count, so a title row with only a rule under
    // it stays a data row.
    if (premiereLigneEnTete && rangees.size() >= 2) {
        tableau.entetes = rangees.takeFirst();
    } else {
        for (qsizetype i = 0; i < largeur; ++i)
            tableau.entetes.append(QString());
    }
    tableau.lignes = rangees;
    return tableau;
}

} // namespace zerya::models
