/*
 * Holds a document as parallel lists of sections, keys and derived search text, and shows the view
 * just the rows that match the query. Public calls take document positions; m_shown turns rows
 * into those positions and indexOfDocument goes the other way. Edits to one section rederive it
 * and announce its row, while structural edits change the three lists together inside a model
 * reset or row move. Signals about the open section and the modified flag go out after that
 * bracket closes, so listeners read a settled model.
 */
#include "agent/ui/knowledge_section_model.h"

namespace zerya::ui {

using models::SectionConnaissance;

KnowledgeSectionModel::KnowledgeSectionModel(QObject* parent) : QAbstractListModel(parent) {}

int KnowledgeSectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant KnowledgeSectionModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, which documentIndex turns into -1, so no list is read for it.
    const int i = documentIndex(index.row());
    if (!index.isValid() || i < 0)
        return {};
    const SectionConnaissance& s = m_sections.at(i);
    switch (role) {
    case LibelleRole: return s.libelle();
    case ApercuRole: return m_derived.at(i).apercu;
    case LignesRole: return m_derived.at(i).lignes;
    case SansTitreRole: return s.sansTitre();
    case OpenRole: return i == m_open;
    case DocumentIndexRole: return i;
    default: return {};
    }
}

KnowledgeSectionModel::Derived KnowledgeSectionModel::derive(const SectionConnaissance& section)
{
    Derived d;
    // Title and body are folded as one string, so a single contains() searches both.
    d.plat = models::platConnaissance(section.titre + QLatin1Char('\n') + section.corps);
    d.apercu = section.apercu();
    d.lignes = section.lignes();
    return d;
}

qsizetype KnowledgeSectionModel::longueurTexte() const
{
    // -1 marks the cached length as stale, since 0 is a possible length. Code that alters
    // m_sections must set it back to -1, or the old length is returned.
    if (m_length < 0)
        m_length = texte().size();
    return m_length;
}

// Does not refilter: a section being edited under a search keeps its row even when its new text no
// longer matches, until the next refilter.
void KnowledgeSectionModel::changed(int index)
{
    m_derived[index] = derive(m_sections.at(index));
    m_length = -1;
    changeRow(index);
}

void KnowledgeSectionModel::reset(QList<SectionConnaissance> sections)
{
    beginResetModel();
    m_sections = std::move(sections);
    m_keys.clear();
    m_keys.reserve(m_sections.size());
    m_derived.clear();
    m_derived.reserve(m_sections.size());
    for (const SectionConnaissance& s : std::as_const(m_sections)) {
        // The counter runs on across resets, so a key from an earlier document is not handed out
        // again.
        m_keys << m_nextKey++;
        m_derived << derive(s);
    }
    m_length = -1;
    m_open = -1;
    // The query survives a reset, so the fresh sections are filtered by it at once.
    refilter();
    endResetModel();
    setModified(false);
    emit openChanged(m_open);
}

// Walks the sections in document order, which leaves m_shown ascending; indexOfDocument relies on
// that for its binary search. Callers wrap this in a model reset because the rows may change
// completely.
void KnowledgeSectionModel::refilter()
{
    m_shown.clear();
    m_shown.reserve(m_sections.size());
    for (int k = 0; k < int(m_sections.size()); ++k)
        if (m_folded.isEmpty() || m_derived.at(k).plat.contains(m_folded))
            m_shown << k;
}

void KnowledgeSectionModel::setQuery(const QString& query)
{
    const QString trimmed = query.trimmed();
    const bool wasOpen = m_open >= 0;
    // Closes the open section even when the trimmed query is unchanged; in that case the rows stay
    // and just their data is announced again.
    m_open = -1;
    if (trimmed != m_query) {
        beginResetModel();
        m_query = trimmed;
        m_folded = models::platConnaissance(trimmed);
        refilter();
        endResetModel();
    } else if (wasOpen) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
    if (wasOpen)
        emit openChanged(m_open);
}

int KnowledgeSectionModel::documentIndex(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_shown.at(row) : -1;
}

QModelIndex KnowledgeSectionModel::indexOfDocument(int documentIndex) const
{
    // Without a query row and document position are equal, so the search through m_shown is
    // skipped.
    if (m_query.isEmpty())
        return documentIndex >= 0 && documentIndex < m_sections.size() ? index(documentIndex) : QModelIndex();
    const auto it = std::lower_bound(m_shown.cbegin(), m_shown.cend(), documentIndex);
    return it != m_shown.cend() && *it == documentIndex ? index(int(it - m_shown.cbegin())) : QModelIndex();
}

void KnowledgeSectionModel::changeRow(int documentIndex)
{
    const QModelIndex at = indexOfDocument(documentIndex);
    if (at.isValid())
        emit dataChanged(at, at);
}

void KnowledgeSectionModel::ouvrir(int documentIndex)
{
    const int before = m_open;
    m_open = documentIndex == m_open ? -1 : documentIndex;
    // Both the row losing the open state and the one gaining it need a repaint. A position of -1
    // or a filtered-out section yields an invalid index, and changeRow then does nothing.
    changeRow(before);
    changeRow(m_open);
    emit openChanged(m_open);
}

void KnowledgeSectionModel::fermer()
{
    if (m_open >= 0)
        ouvrir(m_open);
}

void KnowledgeSectionModel::ranger(const QString& corps)
{
    // Identical text returns early, so storing an untouched editor does not mark the document
    // modified.
    if (m_open < 0 || m_open >= m_sections.size() || m_sections.at(m_open).corps == corps)
        return;
    m_sections[m_open] = m_sections.at(m_open).copyWith(std::nullopt, corps);
    changed(m_open);
    setModified(true);
}

void KnowledgeSectionModel::deplacer(int from, int to)
{
    const int n = int(m_sections.size());
    if (from == to || from < 0 || to < 0 || from >= n || to >= n)
        return;
    // Rows are document places only while nothing filters them.
    const bool rows = m_query.isEmpty();
    // Qt wants the row before which the moved one lands, counted before the move. Moving 1 to 3
    // therefore passes 4, while moving 3 to 1 passes 1.
    if (rows)
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_sections.move(from, to);
    m_keys.move(from, to);
    m_derived.move(from, to);
    m_length = -1;
    // The open position follows its section. With section 2 open, moving 0 to 3 makes it 1, and
    // moving 3 to 0 makes it 3.
    const int before = m_open;
    if (m_open == from)
        m_open = to;
    else if (from < m_open && m_open <= to)
        m_open -= 1;
    else if (to <= m_open && m_open < from)
        m_open += 1;
    if (rows) {
        endMoveRows();
    } else {
        beginResetModel();
        refilter();
        endResetModel();
    }
    setModified(true);
    if (m_open != before)
        emit openChanged(m_open);
}

void KnowledgeSectionModel::supprimer(int documentIndex)
{
    if (documentIndex < 0 || documentIndex >= m_sections.size())
        return;
    beginResetModel();
    m_sections.removeAt(documentIndex);
    m_keys.removeAt(documentIndex);
    m_derived.removeAt(documentIndex);
    m_length = -1;
    // Removing any section closes the open one, even if it was a different one.
    m_open = -1;
    refilter();
    endResetModel();
    setModified(true);
    emit openChanged(m_open);
}

void KnowledgeSectionModel::renommer(int documentIndex, const QString& titre)
{
    const QString t = titre.trimmed();
    if (t.isEmpty() || documentIndex < 0 || documentIndex >= m_sections.size())
        return;
    m_sections[documentIndex] = m_sections.at(documentIndex).copyWith(t, std::nullopt);
    changed(documentIndex);
    setModified(true);
}

int KnowledgeSectionModel::ajouter(const QString& titre)
{
    beginResetModel();
    m_sections << SectionConnaissance::nouvelle(titre.trimmed());
    m_keys << m_nextKey++;
    m_derived << derive(m_sections.constLast());
    m_length = -1;
    m_open = int(m_sections.size()) - 1;
    // Clearing the search ensures that the new, opened section has a row.
    m_query.clear();
    m_folded.clear();
    refilter();
    endResetModel();
    setModified(true);
    emit openChanged(m_open);
    return m_open;
}

int KnowledgeSectionModel::scinder(int documentIndex)
{
    if (documentIndex < 0 || documentIndex >= m_sections.size())
        return 0;
    const SectionConnaissance section = m_sections.at(documentIndex);
    QList<SectionConnaissance> pieces = models::analyserConnaissance(section.corps);
    // No title in the body means nothing to cut, and the model is left untouched.
    if (pieces.isEmpty() || (pieces.size() == 1 && pieces.first().sansTitre()))
        return 0;
    // The section keeps its place and key unless only its title-less
    // opening was there, and nothing stands before the first title.
    QList<SectionConnaissance> replacing;
    if (pieces.first().sansTitre()) {
        // The check above ensures that at least one titled piece remains after this, so
        // pieces.last() below is valid.
        const SectionConnaissance opening = pieces.takeFirst();
        replacing << section.copyWith(std::nullopt, opening.corps);
        replacing.last().videsEnFin = opening.videsEnFin;
    } else if (!section.sansTitre()) {
        replacing << section.copyWith(std::nullopt, QString());
        replacing.last().videsEnFin = 0;
    }
    // Must be read before the pieces are appended, as the list is never empty afterwards.
    const bool kept = !replacing.isEmpty();
    // The last one keeps the space the section left before the next.
    pieces.last().videsEnFin = std::max(pieces.last().videsEnFin, section.videsEnFin);
    replacing << pieces;
    // An opening plus two titles gives three sections, so 2 is added. An untitled section holding
    // just one title is replaced one for one and gives 0, although the document did change.
    const int added = int(replacing.size()) - 1;

    beginResetModel();
    const quint64 key = m_keys.takeAt(documentIndex);
    m_sections.removeAt(documentIndex);
    m_derived.removeAt(documentIndex);
    for (qsizetype k = 0; k < replacing.size(); ++k) {
        m_sections.insert(documentIndex + k, replacing.at(k));
        m_derived.insert(documentIndex + k, derive(replacing.at(k)));
        // The first replacement takes the old key when it continues the original section; the
        // others get new keys.
        m_keys.insert(documentIndex + k, k == 0 && kept ? key : m_nextKey++);
    }
    // Later sections shift: splitting 2 into three moves an open 4 to 6. An open section at the
    // split position keeps its number.
    if (m_open > documentIndex)
        m_open += added;
    m_length = -1;
    refilter();
    endResetModel();
    setModified(true);
    emit openChanged(m_open);
    return added;
}

void KnowledgeSectionModel::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

} // namespace zerya::ui
