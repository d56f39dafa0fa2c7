/*
 * Feeds a flat list view with the articles and narrows its rows to a search. setArticles takes a
 * list, works out a card for each article and rebuilds m_lignes, whose entries point into
 * m_articles, m_cartes and m_plis, three lists kept in the same order. Folding for the search runs
 * in the background after a list arrives, or at once in refiltrer when a search is already
 * waiting. Both setters change the rows only between the begin and the end of a model reset.
 */
#include "hr/ui/articles_manuel_model.h"

#include "base/background.h"
#include "widgets/controls/zerya_search_field.h"

#include <qcoro/qcorotask.h>

namespace zerya::ui {

ArticlesManuelModel::ArticlesManuelModel(QObject* parent) : QAbstractListModel(parent) {}

int ArticlesManuelModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lignes.size());
}

QVariant ArticlesManuelModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Rows go through m_lignes: with matches at articles 1 and 4, row 1 reads article 4 and card
    // 4.
    const int i = m_lignes.at(index.row());
    const models::ArticleProcedure& a = m_articles.at(i);
    const Carte& c = m_cartes.at(i);
    switch (role) {
    case TitreRole: return a.titre;
    case SectionRole: return a.section;
    case JoursRole: return c.jour;
    case TableauRole: return c.tableau;
    case ReecritRole: return a.reformuleParIA;
    case IdRole: return a.id;
    case PucesRole: {
        QStringList puces{c.jour};
        if (c.tableau)
            puces << QStringLiteral("tableau");
        if (a.reformuleParIA)
            puces << QStringLiteral("réécrit par l'IA");
        return puces;
    }
    default: return {};
    }
}

QHash<int, QByteArray> ArticlesManuelModel::roleNames() const
{
    QHash<int, QByteArray> noms = QAbstractListModel::roleNames();
    noms.insert(SectionRole, "section");
    noms.insert(JoursRole, "jours");
    noms.insert(TableauRole, "tableau");
    noms.insert(ReecritRole, "reecrit");
    noms.insert(PucesRole, "puces");
    noms.insert(IdRole, "id");
    return noms;
}

QString ArticlesManuelModel::texteJours(int jours)
{
    return QString::number(jours) + (jours >= 2 ? QStringLiteral(" jours") : QStringLiteral(" jour"));
}

void ArticlesManuelModel::setArticles(QList<models::ArticleProcedure> articles)
{
    beginResetModel();
    m_articles = std::move(articles);
    m_cartes.clear();
    m_cartes.reserve(m_articles.size());
    m_joursTotal = 0;
    for (const models::ArticleProcedure& a : m_articles) {
        Carte c;
        c.jours = a.envois();
        c.jour = texteJours(c.jours);
        c.tableau = a.estUnTableau();
        m_joursTotal += c.jours;
        m_cartes << std::move(c);
    }
    // The old folds no longer line up with the new articles; raising m_liste also makes a folding
    // still running for the old list drop its result.
    m_plies = false;
    m_plis.clear();
    ++m_liste;
    refiltrer();
    endResetModel();
    // With a search active, refiltrer has already folded the list, so no background pass is
    // started.
    if (!m_plies)
        plierEnFond();
}

void ArticlesManuelModel::setRecherche(const QString& recherche)
{
    const QString plie = ZeryaSearchField::normalise(recherche);
    m_recherche = recherche;
    // Typing a capital, or a space at an end, changes m_recherche but not the folded text, so the
    // view is spared a reset.
    if (plie == m_plie)
        return;
    beginResetModel();
    m_plie = plie;
    refiltrer();
    endResetModel();
}

const models::ArticleProcedure& ArticlesManuelModel::article(int row) const
{
    return m_articles.at(m_lignes.at(row));
}

ArticlesManuelModel::Plis ArticlesManuelModel::plisDe(const QList<models::ArticleProcedure>& articles)
{
    Plis plis;
    plis.reserve(articles.size());
    for (const models::ArticleProcedure& a : articles)
        plis.append({ZeryaSearchField::normalise(a.titre), ZeryaSearchField::normalise(a.section),
                     ZeryaSearchField::normalise(a.corps)});
    return plis;
}

// Folding 300 long texts costs a frame or more: done before anyone types.
void ArticlesManuelModel::plierEnFond()
{
    if (m_articles.isEmpty()) {
        m_plies = true;
        return;
    }
    // The task holds its own copy of the list, so the worker does not read m_articles while the UI
    // thread replaces it.
    std::function<Plis()> travail = [articles = m_articles] { return plisDe(articles); };
    const quint64 liste = m_liste;
    QCoro::connect(inBackground(std::move(travail)), this, [this, liste](Plis plis) {
        // A later list, or a search that could not wait, came first.
        if (liste != m_liste || m_plies)
            return;
        m_plis = std::move(plis);
        m_plies = true;
    });
}

void ArticlesManuelModel::plier()
{
    if (m_plies)
        return;
    m_plis = plisDe(m_articles);
    m_plies = true;
}

// ZeryaSearchField::correspond over texts folded beforehand.
bool ArticlesManuelModel::garde(const std::array<QString, 3>& plis) const
{
    return plis[0].contains(m_plie) || plis[1].contains(m_plie) || plis[2].contains(m_plie);
}

void ArticlesManuelModel::refiltrer()
{
    m_lignes.clear();
    m_lignes.reserve(m_articles.size());
    // Must come before garde: while the background pass runs m_plis is still empty, and
    // m_plis.at(i) would be out of range.
    if (!m_plie.isEmpty())
        plier();
    for (int i = 0; i < int(m_articles.size()); ++i)
        if (m_plie.isEmpty() || garde(m_plis.at(i)))
            m_lignes << i;
}

} // namespace zerya::ui
