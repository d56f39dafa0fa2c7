#pragma once

// The period's operations and one filter pass over them: the shown rows,
// the chip counts and the totals, recomputed on each snapshot, filter
// change or queue change without touching the cloud. Rows are painted by
// OperationTileDelegate from the texts given here.

#include "common/models/argent_en_file.h"
#include "common/models/field_operation.h"
#include "operations/ui/collections/operations_filters.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRect>

namespace zerya::operations {

// What a row shows.
struct TuileOperation {
    QString icon;
    QColor colour;
    QString title;
    QString summary;
    QString products; // empty: no line
    QString meta;
    QString late;  // empty: not late
    QString dosra; // empty: no sending error
    // The same facts one by one, for the columns of a wide list.
    QString date;
    QString total;
    QString paid;
    QString left; // empty: nothing left to pay
    QString kind;
    QString details; // the meta line without its date
};

// Where a row's parts go in a row of `row`: the facts stacked beside the
// disc on narrow lists; on wide ones, the date, client, total, paid and state
// in columns at the same places on every row.
struct OperationRowLayout {
    QRect disc;
    QRect text; // stacked: every line; in columns: the client
    bool columns = false;
    QRect date;
    QRect total;
    QRect paid;
    QRect state;
    QRect quick;
    QRect menu;
};
OperationRowLayout operationRowLayout(const QRect& row);

// "2 × Savon + 1 autre", "Savon", "".
QString produitsTexte(const models::FieldOperation& op);
TuileOperation tuile(const models::FieldOperation& op, const QDateTime& now);

class OperationsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { OperationIndexRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void setOperations(QList<models::FieldOperation> operations);
    void setFiltres(OperationsFiltres filtres);
    // The device's queue and what the totals need to judge its rows.
    void setFile(QList<models::ArgentEnFile> queued);
    void setPeriode(const QDateTime& from, const QDateTime& to);
    void setUser(const QString& uid, const QString& name);
    void setNow(const QDateTime& now);

    const OperationsFiltres& filtres() const { return m_filtres; }
    const QList<models::FieldOperation>& operations() const { return m_all; }
    QList<models::FieldOperation> shown() const;
    const models::FieldOperation& shownAt(int row) const { return m_all.at(m_shown.at(row)); }
    const ComptesFiltres& comptes() const { return m_comptes; }
    const TotauxOperations& totaux() const { return m_totaux; }
    const QList<models::ArgentEnFile>& fileRetenue() const { return m_retenues; }
    const TuileOperation& tuileAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void recomputed();

private:
    void recompute();

    QList<models::FieldOperation> m_all;
    QList<models::ArgentEnFile> m_queued;
    OperationsFiltres m_filtres;
    QDateTime m_from;
    QDateTime m_to;
    QDateTime m_now;
    QString m_uid;
    QString m_userName;

    QList<int> m_shown;
    ComptesFiltres m_comptes;
    TotauxOperations m_totaux;
    QList<models::ArgentEnFile> m_retenues;
    // Built when first painted.
    mutable QHash<int, TuileOperation> m_tuiles;
};

} // namespace zerya::operations
