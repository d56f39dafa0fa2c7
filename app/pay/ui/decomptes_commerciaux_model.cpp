/*
 * Presents a list of agents' pay statements as a flat Qt list that can be narrowed by name. Each
 * load prepares, in the same order as the statements, the two card texts and a lower-cased name,
 * and adds up what remains to be paid per currency. The visible rows are only positions into those
 * lists, so a search rebuilds the positions and leaves statements, texts and totals alone. The
 * static helpers turn counts, targets and day keys into the French wording of the cards.
 */
#include "pay/ui/decomptes_commerciaux_model.h"

#include "common/models/centimes.h"
#include "common/models/montant_texte.h"

#include <QStringList>

namespace zerya::ui {

DecomptesCommerciauxModel::DecomptesCommerciauxModel(QObject* parent) : QAbstractListModel(parent) {}

int DecomptesCommerciauxModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent would be a row of this list, and rows have no children. At the root the count
    // is that of the rows matching the search, not of all statements.
    return parent.isValid() ? 0 : int(m_lignes.size());
}

QVariant DecomptesCommerciauxModel::data(const QModelIndex& index, int role) const
{
    // Also refuses a row beyond the filtered count, so the at() calls below stay in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Row to statement: with m_lignes holding {0, 3}, row 1 reads statement 3 and its card.
    const int i = m_lignes.at(index.row());
    switch (role) {
    case NomRole:
        return m_decomptes.at(i).nom;
    case ComptesRole:
        return m_cartes.at(i).comptes;
    case BaseRole:
        return m_cartes.at(i).base;
    case UidRole:
        return m_decomptes.at(i).uid;
    default:
        return {};
    }
}

QHash<int, QByteArray> DecomptesCommerciauxModel::roleNames() const
{
    return {{NomRole, "nom"}, {ComptesRole, "comptes"}, {BaseRole, "base"}, {UidRole, "uid"}};
}

// Replaces everything inside one model reset. The search in force is kept and applied to the new
// list, while m_totaux covers every statement, matching or not.
void DecomptesCommerciauxModel::setDecomptes(QList<models::DecompteCommercial> decomptes)
{
    beginResetModel();
    m_decomptes = std::move(decomptes);
    m_cartes.clear();
    m_noms.clear();
    m_cartes.reserve(m_decomptes.size());
    m_noms.reserve(m_decomptes.size());
    OrderedMap<QString, models::Centimes> sommes;
    for (const models::DecompteCommercial& d : m_decomptes) {
        // Cards and names must gain one entry per statement, in this order, because data() and the
        // filter use one position for all three lists.
        m_cartes.append({comptes(d), surQuoi(d)});
        m_noms.append(d.nom.toLower());
        // What the cash desk still hands out: payments already made are not
        // to be paid twice.
        const models::MontantsParDevise reste = d.reste();
        // Currencies are never mixed: 50 USD left for one agent, 30 USD and 1000 CDF for another,
        // give 80 USD and 1000 CDF.
        for (const QString& devise : reste.keys())
            sommes[devise] += models::Centimes::de(reste.value(devise));
    }
    m_totaux = {};
    for (const QString& devise : sommes.keys())
        m_totaux.insert(devise, sommes.value(devise).montant());
    m_lignes.clear();
    for (int i = 0; i < m_decomptes.size(); ++i)
        if (m_recherche.isEmpty() || m_noms.at(i).contains(m_recherche))
            m_lignes.append(i);
    endResetModel();
}

void DecomptesCommerciauxModel::setRecherche(const QString& texte)
{
    // Lower-cased like m_noms, so case does not count. A match may fall anywhere in the name: "
    // Ali " becomes "ali" and finds "Khalil". Blank text shows every statement.
    const QString recherche = texte.trimmed().toLower();
    // Typing that changes only case or outer spaces does not reset the views.
    if (recherche == m_recherche)
        return;
    m_recherche = recherche;
    refiltrer();
}

void DecomptesCommerciauxModel::refiltrer()
{
    beginResetModel();
    m_lignes.clear();
    for (int i = 0; i < m_decomptes.size(); ++i)
        if (m_recherche.isEmpty() || m_noms.at(i).contains(m_recherche))
            m_lignes.append(i);
    endResetModel();
}

const models::DecompteCommercial& DecomptesCommerciauxModel::decompte(int row) const
{
    // The row is a visible one, from 0 to rowCount() - 1. The reference survives a new search,
    // which touches only m_lignes, but not the next setDecomptes().
    return m_decomptes.at(m_lignes.at(row));
}

QString DecomptesCommerciauxModel::comptes(const models::DecompteCommercial& d)
{
    return QString::number(d.jours) + QStringLiteral(" jour(s) ouvré(s) · ") + QString::number(d.visites) +
           QStringLiteral(" visite(s) · ") + QString::number(d.demos) + QStringLiteral(" démo(s) · ") +
           QString::number(d.ventes) + QStringLiteral(" vente(s)");
}

QString DecomptesCommerciauxModel::surQuoi(const models::DecompteCommercial& d)
{
    // A target of zero counts as not set and is left out: 8 visits, 0 demos and 4 sales read "8
    // visites/jour · 4 ventes/mois".
    QStringList barres;
    if (d.visitesJour > 0)
        barres << QString::number(d.visitesJour) + QStringLiteral(" visites/jour");
    if (d.demosSemaine > 0)
        barres << QString::number(d.demosSemaine) + QStringLiteral(" démos/semaine");
    if (d.ventesMois > 0)
        barres << QString::number(d.ventesMois) + QStringLiteral(" ventes/mois");
    const QString cibles = barres.isEmpty() ? QStringLiteral("Aucune barre posée") : barres.join(QStringLiteral(" · "));
    const QString source = d.sourceObjectifs == u"cibles" ? QStringLiteral("(Objectifs de l'équipe)")
                                                          : QStringLiteral("(traitement des commerciaux)");
    QString calendrier;
    if (d.calendrier == u"horaire")
        calendrier = QStringLiteral("horaire de l'entreprise, fériés déduits");
    else if (d.calendrier == u"agent")
        calendrier = QStringLiteral("jours propres à cet agent, fériés déduits");
    else
        calendrier = QStringLiteral("lundi-vendredi par défaut, fériés déduits");
    return cibles + u' ' + source + QStringLiteral(" — ") + calendrier;
}

QString DecomptesCommerciauxModel::jourLisible(const QString& cle)
{
    const QStringList parts = cle.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return cle;
    bool ok = false;
    int annee = parts.at(0).toInt(&ok);
    if (!ok)
        annee = 2000;
    int mois = parts.at(1).toInt(&ok);
    if (!ok)
        mois = 1;
    int jour = parts.at(2).toInt(&ok);
    if (!ok)
        jour = 1;
    static const char* const kJours[] = {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"};
    // The numbers serve only to find the weekday; day and month are shown as written in the key,
    // leading zeros included. "2024-03-05" is a Tuesday, dayOfWeek() 2, so kJours[1] gives "mar
    // 05/03".
    const QDate date(annee, mois, jour);
    // A day that no calendar has (31 February) names no weekday.
    const QString nom = date.isValid() ? QString::fromLatin1(kJours[date.dayOfWeek() - 1]) : QString();
    return nom + u' ' + parts.at(2) + u'/' + parts.at(1);
}

QString DecomptesCommerciauxModel::montant(double valeur)
{
    return models::montantTexte(valeur);
}

} // namespace zerya::ui
