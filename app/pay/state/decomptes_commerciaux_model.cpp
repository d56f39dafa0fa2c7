/*
 * Turns a load of agents' statements into a list a Qt view can show, with a name search and sums
 * left to pay per currency. The static preparer builds a whole Lot without touching a model;
 * setLot then installs it. The lot's lists are parallel, one index standing for the same statement
 * in each, so they are replaced together. setLot and setRecherche both end in filtrer, which
 * rebuilds m_lignes, and each row goes through m_lignes to reach its statement.
 */
#include "pay/state/decomptes_commerciaux_model.h"

#include "base/background.h"
#include "base/side_by_side.h"
#include "common/models/centimes.h"

#include <QStringList>

#include <vector>

namespace zerya::pay {

namespace {

// Below this many statements a second thread costs more than it saves.
constexpr qsizetype kDecomptesModeleParFil = 500;

// One thread's run of statements.
struct DecomptesModeleMorceau {
    // One text per statement of the run, in list order, so that appending the runs in turn lines
    // each text up with its statement.
    QStringList comptes;
    QStringList bases;
    QStringList noms;
    // Each run adds into its own map, so the additions need no lock.
    OrderedMap<QString, models::Centimes> sommes;
};

} // namespace

DecomptesCommerciauxModel::DecomptesCommerciauxModel(QObject* parent) : QAbstractListModel(parent) {}

int DecomptesCommerciauxModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_lignes.size());
}

QVariant DecomptesCommerciauxModel::data(const QModelIndex& index, int role) const
{
    // Refuses an index that is invalid, out of range or from another model, so the lookups below
    // stay in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // With a search that keeps statements 2 and 5, row 1 reads statement 5.
    const int i = m_lignes.at(index.row());
    switch (role) {
    case NomRole:
        return m_lot.decomptes.at(i).nom;
    case ComptesRole:
        return m_lot.comptes.at(i);
    case BaseRole:
        return m_lot.bases.at(i);
    case UidRole:
        return m_lot.decomptes.at(i).uid;
    default:
        return {};
    }
}

QHash<int, QByteArray> DecomptesCommerciauxModel::roleNames() const
{
    return {{NomRole, "nom"}, {ComptesRole, "comptes"}, {BaseRole, "base"}, {UidRole, "uid"}};
}

DecomptesCommerciauxModel::Lot DecomptesCommerciauxModel::preparer(QList<models::DecompteCommercial> decomptes)
{
    Lot lot;
    lot.decomptes = std::move(decomptes);
    // Read only, from several threads: a list shared with the caller is not copied.
    const QList<models::DecompteCommercial>& tous = lot.decomptes;
    const qsizetype nombre = tous.size();
    const int fils = zerya::sideBySideRuns(nombre, kDecomptesModeleParFil);
    // Sized before the runs start: each one writes to its own element and the vector does not move
    // under them.
    std::vector<DecomptesModeleMorceau> morceaux(static_cast<size_t>(fils));
    // The join below counts on all runs being over when this returns, and on their numbers
    // following the list order.
    zerya::sideBySide(nombre, fils, [&](int fil, qsizetype premier, qsizetype fin) {
        DecomptesModeleMorceau& m = morceaux[size_t(fil)];
        for (qsizetype i = premier; i < fin; ++i) {
            const models::DecompteCommercial& d = tous.at(i);
            m.comptes.append(comptes(d));
            m.bases.append(surQuoi(d));
            m.noms.append(d.nom.toLower());
            // What the cash desk still hands out: payments already made are
            // not to be paid twice.
            const models::MontantsParDevise reste = d.reste();
            for (const QString& devise : reste.keys())
                m.sommes[devise] += models::Centimes::de(reste.value(devise));
        }
    });
    lot.comptes.reserve(nombre);
    lot.bases.reserve(nombre);
    lot.noms.reserve(nombre);
    // Joined in order: the currencies come in the order they first appear,
    // and sums in cents do not depend on how they were cut.
    OrderedMap<QString, models::Centimes> sommes;
    for (const DecomptesModeleMorceau& m : morceaux) {
        lot.comptes.append(m.comptes);
        lot.bases.append(m.bases);
        lot.noms.append(m.noms);
        // A first run that met EUR then USD and a second that met USD then XOF give EUR, USD, XOF.
        for (const QString& devise : m.sommes.keys())
            sommes[devise] += m.sommes.value(devise);
    }
    for (const QString& devise : sommes.keys())
        lot.totaux.insert(devise, sommes.value(devise).montant());
    return lot;
}

DecomptesCommerciauxModel::~DecomptesCommerciauxModel()
{
    releaseInBackground(std::move(m_lot));
}

void DecomptesCommerciauxModel::setLot(Lot lot)
{
    beginResetModel();
    // The previous load's thousands of texts are let go on the pool.
    releaseInBackground(std::exchange(m_lot, std::move(lot)));
    // Until this runs, m_lignes still indexes the previous lot: after going from 10 statements to
    // 3, index 9 would be out of range. Hence the swap and the filter inside one reset. The search
    // in force carries over to the new load.
    filtrer();
    endResetModel();
}

void DecomptesCommerciauxModel::setRecherche(const QString& texte)
{
    // Compared once normalized, so a trailing space or a change of case does not reset the view.
    const QString recherche = texte.trimmed().toLower();
    if (recherche == m_recherche)
        return;
    // Set before filtrer, which reads it.
    m_recherche = recherche;
    beginResetModel();
    filtrer();
    endResetModel();
}

void DecomptesCommerciauxModel::filtrer()
{
    m_lignes.clear();
    m_lignes.reserve(m_lot.decomptes.size());
    // Going up the lot keeps its order in the rows. The match is anywhere in the name, and accents
    // count: "eric" does not find "éric".
    for (int i = 0; i < m_lot.decomptes.size(); ++i)
        if (m_recherche.isEmpty() || m_lot.noms.at(i).contains(m_recherche))
            m_lignes.append(i);
}

const models::DecompteCommercial& DecomptesCommerciauxModel::decompte(int row) const
{
    // The row must be below rowCount(). The reference points into the lot, so it must not be kept
    // past the next setLot.
    return m_lot.decomptes.at(m_lignes.at(row));
}

QString DecomptesCommerciauxModel::comptes(const models::DecompteCommercial& d)
{
    return QString::number(d.jours) + QStringLiteral(" jour(s) ouvré(s) · ") + QString::number(d.visites) +
           QStringLiteral(" visite(s) · ") + QString::number(d.demos) + QStringLiteral(" démo(s) · ") +
           QString::number(d.ventes) + QStringLiteral(" vente(s)");
}

QString DecomptesCommerciauxModel::surQuoi(const models::DecompteCommercial& d)
{
    // A target of zero or less is left out: 8 visits, 0 demos and 4 sales give "8 visites/jour · 4
    // ventes/mois".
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
    // A value other than the two tested reads as the Monday to Friday default.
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
    // Qt counts weekdays from 1 for Monday, hence the minus one below: 2025-02-05 is day 3, so
    // index 2, "mer".
    static const char* const kJours[] = {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"};
    const QDate date(annee, mois, jour);
    // A day that no calendar has (31 February) names no weekday.
    const QString nom = date.isValid() ? QString::fromLatin1(kJours[date.dayOfWeek() - 1]) : QString();
    return nom + u' ' + parts.at(2) + u'/' + parts.at(1);
}

} // namespace zerya::pay
