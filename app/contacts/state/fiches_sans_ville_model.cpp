/*
 * Turns the server's maps into client records and serves them to a list view with a title, a
 * subtitle, an id and a tick. The ticks live in a set that the model only reads through a pointer,
 * so whoever changes the set has to call ticksChanged() for the view to repaint. Rows come in
 * through append() and go out through removeIds() or clear().
 */
#include "contacts/state/fiches_sans_ville_model.h"

#include "base/values.h"
#include "common/models/record_reading.h"

#include <QStringList>

namespace zerya::state {

FicheSansVille FicheSansVille::fromMap(const QVariantMap& map)
{
    // A value that reads as null becomes an empty string, which titre() then passes over.
    const auto text = [&map](const char* key) {
        const QVariant v = map.value(QLatin1String(key));
        return models::reading::isNull(v) ? QString() : values::asText(v);
    };
    return {text("id"), text("nom"), text("entreprise"), text("numero")};
}

QString FicheSansVille::titre() const
{
    // Trimming only decides: a nom of two blanks falls through to entreprise, while a kept text is
    // returned with its own spaces.
    if (!nom.trimmed().isEmpty())
        return nom;
    if (!entreprise.trimmed().isEmpty())
        return entreprise;
    return numero;
}

FichesSansVilleModel::FichesSansVilleModel(const QSet<QString>* ticked, QObject* parent)
    : QAbstractListModel(parent), m_ticked(ticked)
{
}

int FichesSansVilleModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FichesSansVilleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FicheSansVille& f = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return f.titre();
    case kSubtitleRole: {
        QStringList parts;
        if (!f.entreprise.trimmed().isEmpty())
            parts << f.entreprise;
        parts << f.numero;
        return parts.join(QStringLiteral(" · "));
    }
    case kIdRole:
        return f.id;
    case Qt::CheckStateRole:
        // The set is read at each call and never copied, so it must outlive the model.
        return m_ticked->contains(f.id) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

Qt::ItemFlags FichesSansVilleModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | (m_enabled ? Qt::ItemIsSelectable : Qt::NoItemFlags);
}

void FichesSansVilleModel::append(const QList<FicheSansVille>& more)
{
    if (more.isEmpty())
        return;
    // Both bounds are inclusive: 20 rows plus 5 announce 20 to 24. An empty batch would announce a
    // last row before the first, hence the return above.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size() - 1));
    m_rows << more;
    endInsertRows();
}

void FichesSansVilleModel::removeIds(const QSet<QString>& ids)
{
    // The ids may be scattered over the list, so one reset stands for many separate row ranges.
    beginResetModel();
    m_rows.removeIf([&ids](const FicheSansVille& f) { return ids.contains(f.id); });
    endResetModel();
}

void FichesSansVilleModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void FichesSansVilleModel::ticksChanged()
{
    // With no rows the last index would be row -1, which is no valid index.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::CheckStateRole});
}

} // namespace zerya::state
