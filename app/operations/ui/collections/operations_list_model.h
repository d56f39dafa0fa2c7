#pragma once

// The period's operations and one filter pass over them: the shown rows,
// the chip counts and the totals, recomputed on each snapshot, filter
// change or queue change without touching the cloud. What the pass needs
// of each operation is drawn once per snapshot, its search texts on the
// thread pool; a row's texts only when it is painted. Rows are painted by
// OperationTileDelegate from the texts given here.

#include "common/models/argent_en_file.h"
#include "common/models/field_operation.h"
#include "operations/ui/collections/operations_filters.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QRect>

#include <vector>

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
    // What the filters and totals need of each operation, drawn once when
    // it arrives, kept as plain arrays so that a filter change is a pass
    // over values (m_drapeaux, m_echeance, and the amounts from m_debut[i]:
    // the lines' sales, then the paid, then what is left, by sorte).
    enum Drapeau : quint8 {
        kDemo = 1,
        kVente = 2,
        kFacture = 4,
        kImpaye = 8,
        kAValider = 16,
        kEcheable = 32, // late once past its due date
        kEcheance = 64, // has a due date
    };
    void ajouterFaits(const models::FieldOperation& op);
    void recompute();
    TotauxOperations totauxAffiches() const;
    // The operations in the scope, branch and search, narrowed from the last
    // pass when only the search grew.
    void calculerBase();
    // Whether each operation holds the product (id, else name); kept while
    // the product stays.
    const QList<bool>& masque(const QString& id, const QString& name, QString& cle, QList<bool>& masque) const;
    const QString& texteRecherche(int i) const;

    QList<models::FieldOperation> m_all;
    QList<models::ArgentEnFile> m_queued;
    OperationsFiltres m_filtres;
    QDateTime m_from;
    QDateTime m_to;
    QDateTime m_now;
    QString m_uid;
    QString m_userName;

    std::vector<quint8> m_drapeaux;
    std::vector<qint64> m_echeance; // ms since the epoch; an invalid date is before all
    std::vector<int> m_debut;       // one per operation and one past the end
    std::vector<int> m_devise;      // index in m_devises
    std::vector<double> m_montant;
    std::vector<quint8> m_sorte;    // 0 sold (one per line), 1 paid, 2 left
    QStringList m_devises;
    mutable QList<QString> m_recherche; // taken at the first search
    mutable QFuture<QList<QString>> m_rechercheAVenir;
    std::vector<int> m_base;
    bool m_baseTout = true; // every operation: m_base left empty
    data::CityScope m_baseScope; // the perimeter of m_base
    QString m_baseSuccursale;
    bool m_baseSeesAll = false;
    QString m_baseRecherche; // normalised query of m_base
    bool m_baseValide = false;
    mutable QString m_produitCle;
    mutable QList<bool> m_produitMasque;
    mutable QString m_promoCle;
    mutable QList<bool> m_promoMasque;
    mutable QHash<QString, int> m_parId; // built when the queue asks
    mutable bool m_parIdPret = false;

    std::vector<int> m_shown;
    std::vector<char> m_estAffiche;
    ComptesFiltres m_comptes;
    TotauxOperations m_totaux;
    QList<models::ArgentEnFile> m_retenues;
    // Built when first painted.
    mutable QHash<int, TuileOperation> m_tuiles;
};

} // namespace zerya::operations
