/*
 * Cuts an article's body into blocks for display and a table's bullet lines into a grid.
 * blocsDuCorps gathers bullets into tables and passes other lines to couperSousPoint;
 * grilleDuTableau then takes such a table's lines, tries the labelled reading and falls back on
 * arrows. Lines are trimmed before they are tested.
 */
#include "hr/models/blocs_manuel.h"

#include "hr/models/blancs.h"

#include <QHash>

namespace zerya::models {

namespace {

// The same character that articleProcedurePuces counts: change both together, or day counts and
// tables drift apart.
const QString kBlocsManuelPuce = QStringLiteral("•");

// Labelled reading; nothing when one piece is no "title : cell".
std::optional<TableauManuel> blocsManuelGrilleEtiquetee(const QStringList& lignes)
{
    if (lignes.isEmpty())
        return std::nullopt;
    const QString deuxPoints = QStringLiteral(" : ");
    TableauManuel grille;
    // "Faute : Retard — Sanction : Blâme" gives the headings Faute and Sanction. If the next line
    // is "Sanction : Renvoi — Durée : 3 jours", Durée is added and its row is "", "Renvoi", "3
    // jours".
    for (const QString& ligne : lignes) {
        QStringList cles;
        QHash<QString, QString> valeurs;
        for (const QString& morceau : ligne.split(QStringLiteral(" — "))) {
            const qsizetype position = morceau.indexOf(deuxPoints);
            // Refuses a missing separator (-1) and an empty title (0). One such piece rejects the
            // whole table, not just its line.
            if (position < 1)
                return std::nullopt;
            const QString cle = rogner(QStringView(morceau).first(position));
            if (!valeurs.contains(cle))
                cles.append(cle);
            // A title repeated in one line keeps its first place but its last value.
            valeurs.insert(cle, rogner(QStringView(morceau).sliced(position + deuxPoints.size())));
        }
        for (const QString& cle : cles)
            if (!grille.entetes.contains(cle))
                grille.entetes.append(cle);
        QStringList rangee;
        for (const QString& titre : grille.entetes)
            rangee.append(valeurs.value(titre));
        grille.lignes.append(rangee);
    }
    // Headings are only ever appended, so earlier rows are already aligned and need empty cells at
    // the end alone.
    for (QStringList& rangee : grille.lignes)
        while (rangee.size() < grille.entetes.size())
            rangee.append(QString());
    return grille;
}

} // namespace

// At least one dot is required: "Article 12.3 — Retards" matches, "12 — Retards" does not. envois
// counts days with this pattern too, so a change here also moves the extract.
const QRegularExpression& sousPointRegExp()
{
    // [0-9], not \d: Unicode properties would let other scripts' digits in.
    static const QRegularExpression kSousPoint(
        QStringLiteral("^(?:Article\\s+)?([0-9]{1,3}(?:\\.[0-9]{1,3})+)\\s*[—–\\-:]\\s*(\\S.*)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return kSousPoint;
}

std::optional<SousPoint> couperSousPoint(const QString& ligne)
{
    static const QRegularExpression kFinDuTitre(QStringLiteral("\\.\\s+[A-ZÀÂÉÈÊÎÔÛ]"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch trouve = sousPointRegExp().match(rogner(ligne));
    if (!trouve.hasMatch())
        return std::nullopt;
    const QString suite = trouve.captured(2);
    SousPoint point{trouve.captured(1), {}, {}};
    const QRegularExpressionMatch fin = kFinDuTitre.match(suite);
    if (fin.hasMatch()) {
        // The + 1 keeps the full stop with the title: "Retards. Tout retard est noté." splits into
        // "Retards." and "Tout retard est noté."
        point.titre = rogner(QStringView(suite).first(fin.capturedStart() + 1));
        point.reste = rogner(QStringView(suite).sliced(fin.capturedStart() + 1));
    } else {
        point.titre = rogner(suite);
    }
    return point;
}

QList<BlocManuel> blocsDuCorps(const QString& corps)
{
    QList<BlocManuel> blocs;
    QStringList tableau;
    const auto fermerLeTableau = [&] {
        if (tableau.isEmpty())
            return;
        blocs.append(BlocManuel{std::nullopt, tableau, std::nullopt});
        tableau.clear();
    };
    for (const QString& brute : corps.split(u'\n')) {
        const QString ligne = rogner(brute);
        // Skipped before the table is closed, so bullets separated by blank lines stay in one
        // table.
        if (ligne.isEmpty())
            continue;
        if (ligne.startsWith(kBlocsManuelPuce)) {
            tableau.append(rogner(QStringView(ligne).sliced(kBlocsManuelPuce.size())));
            continue;
        }
        fermerLeTableau();
        if (const std::optional<SousPoint> point = couperSousPoint(ligne))
            blocs.append(BlocManuel{point->reste, std::nullopt, point->numero + QStringLiteral(" - ") + point->titre});
        else
            blocs.append(BlocManuel{ligne, std::nullopt, std::nullopt});
    }
    // A body that ends on bullets has no later line to close its table.
    fermerLeTableau();
    return blocs;
}

TableauManuel grilleDuTableau(const QStringList& lignes)
{
    if (std::optional<TableauManuel> etiquetee = blocsManuelGrilleEtiquetee(lignes))
        return *std::move(etiquetee);
    const QString fleche = QStringLiteral("→");
    TableauManuel grille;
    for (const QString& ligne : lignes) {
        const qsizetype position = ligne.indexOf(fleche);
        // Only the first arrow cuts: "A → B → C" gives "A" and "B → C". A line that starts with an
        // arrow stays whole in the first cell.
        if (position >= 1)
            grille.lignes.append({rogner(QStringView(ligne).first(position)),
                                  rogner(QStringView(ligne).sliced(position + fleche.size()))});
        else
            grille.lignes.append({ligne, QString()});
    }
    return grille;
}

} // namespace zerya::models
