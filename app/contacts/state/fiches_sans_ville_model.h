#pragma once

// The client records without branch as the server lists them, and the list
// model the screen's view shows them through, ticks included.

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace zerya::state {

struct FicheSansVille {
    QString id;
    QString nom;
    QString entreprise;
    QString numero;

    // Tolerant of missing keys only.
    static FicheSansVille fromMap(const QVariantMap& map);
    // The name, else the company, else the number.
    QString titre() const;
};

// The loaded records; the controller holds the ticks.
class FichesSansVilleModel : public QAbstractListModel {
public:
    FichesSansVilleModel(const QSet<QString>* ticked, QObject* parent);

    static constexpr int kSubtitleRole = Qt::UserRole + 1;
    static constexpr int kIdRole = Qt::UserRole + 2;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<FicheSansVille>& rows() const { return m_rows; }

    void append(const QList<FicheSansVille>& more);
    void removeIds(const QSet<QString>& ids);
    void clear();
    void ticksChanged();
    // Off while an assignment runs: the rows cannot be ticked.
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    QList<FicheSansVille> m_rows;
    const QSet<QString>* m_ticked;
    bool m_enabled = true;
};

} // namespace zerya::state
