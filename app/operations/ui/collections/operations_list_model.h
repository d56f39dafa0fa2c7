#pragma once

// The period's operations and one filter pass over them: the shown rows,
// the chip counts and the totals, recomputed on each snapshot, filter
// change or queue change without touching the cloud. What the pass needs
// of each operation is drawn once per revision and kept across snapshots;
// beyond the first rows of a long list, on the thread pool. A row's texts
// are drawn only when it is painted. Rows are painted by
// OperationTileDelegate from the texts given here.

#include "common/models/argent_en_file.h"
#include "common/models/field_operation.h"
#include "operations/ui/collections/operations_filters.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace zerya {
class Completion;
}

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

    explicit OperationsListModel(QObject* parent = nullptr);
    ~OperationsListModel() override;

    // `changees`: the ids added or changed since the list last given, when
    // the source knows them; none: each operation is compared with the one
    // kept. What the filters need of an unchanged operation is kept.
    void setOperations(QList<models::FieldOperation> operations,
                       std::optional<QSet<QString>> changees = std::nullopt);
    void setFiltres(OperationsFiltres filtres);
    // The device's queue and what the totals need to judge its rows.
    void setFile(QList<models::ArgentEnFile> queued);
    void setPeriode(const QDateTime& from, const QDateTime& to);
    void setUser(const QString& uid, const QString& name);
    void setNow(const QDateTime& now);
    // How many new operations' facts are drawn at once, before the rest on
    // the thread pool: the first rows shown right away. A model whose
    // figures wait for every operation anyway draws few.
    void setDrawnAtOnce(int count) { m_surPlace = count; }

    // False while the facts of a long list are still drawn on the thread
    // pool: rows, counts and totals then cover the operations known so far.
    bool complet() const { return !m_lotEnCours; }
    // Finishes once those facts are drawn (an export needs every row), those
    // of a list given meanwhile included; at once when they are. The UI
    // thread goes on meanwhile. A model destroyed first ends the wait with
    // OwnerGone.
    QCoro::Task<void> attendreComplet();

    const OperationsFiltres& filtres() const { return m_filtres; }
    const QList<models::FieldOperation>& operations() const { return m_all; }
    QList<models::FieldOperation> shown() const;
    const models::FieldOperation& shownAt(int row) const { return m_all.at(m_shown.at(row)); }
    const ComptesFiltres& comptes() const { return m_comptes; }
    const TotauxOperations& totaux() const { return m_totaux; }
    const QList<models::ArgentEnFile>& fileRetenue() const { return m_retenues; }
    const TuileOperation& tuileAt(int row) const;

    int shownCount() const { return static_cast<int>(m_shown.size()); }
    // The rows handed to the view so far: a page at a time (fetchMore).
    int rowCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

signals:
    void recomputed();

private:
    // One amount of an operation: its lines' sales (one per line, in line
    // order), then the paid, then what is left, by sorte.
    struct MontantFait {
        double amount = 0;
        int devise = 0;
        quint8 sorte = 0; // 0 sold, 1 paid, 2 left
    };
    // Facts drawn for a set of operations, in the order of `indices`; the
    // amounts of the k-th from montants[debut[k]] to montants[debut[k + 1]].
    struct LotFaits {
        quint64 generation = 0;
        std::vector<int> indices;
        std::vector<quint8> drapeaux;
        std::vector<qint64> echeance;
        std::vector<int> debut;
        std::vector<MontantFait> montants;
        std::vector<int> texteDebut; // in corpus, as debut in montants
        QString corpus;
    };
    // The currencies met, shared with the thread pool.
    class Devises;

    // What the filters and totals need of each operation, drawn once per
    // revision and kept as plain arrays, one entry per operation, so that a
    // filter change is a pass over values.
    enum Drapeau : quint8 {
        kDemo = 1,
        kVente = 2,
        kFacture = 4,
        kImpaye = 8,
        kAValider = 16,
        kEcheable = 32, // late once past its due date
        kEcheance = 64, // has a due date
        kConnu = 128,   // facts drawn
    };
    // Appends the operation's amounts to `montants`.
    static void tirerFaits(const models::FieldOperation& op, Devises& devises, quint8& drapeaux, qint64& echeance,
                           std::vector<MontantFait>& montants, QString& recherche);
    // The amounts and texts moved into place, in the list's order, when the kept ones left too many gaps.
    void tasserMontants();
    void recompute();
    TotauxOperations totauxAffiches() const;
    // Whether operation i is in the base of the current filters, `q` their normalised query.
    bool dansBase(int i, const QString& q, bool perimetreOuvert, bool parLigne) const;
    void placerLot(LotFaits lot);
    void lotArrive();
    // Tells the waiters of attendreComplet once no facts are being drawn.
    void signalerComplet();
    // The operations in the scope, branch and search, narrowed from the last
    // pass when only the search grew.
    void calculerBase();
    // Whether each operation holds the product (id, else name); kept while
    // the product stays.
    const QList<bool>& masque(const QString& id, const QString& name, QString& cle, QList<bool>& masque) const;
    // Which operations a queued payment names.
    void marquerFile();

    QList<models::FieldOperation> m_all;
    QList<models::ArgentEnFile> m_queued;
    OperationsFiltres m_filtres;
    QDateTime m_from;
    QDateTime m_to;
    QDateTime m_now;
    QString m_uid;
    QString m_userName;

    std::shared_ptr<Devises> m_devises;
    std::vector<quint8> m_drapeaux;
    std::vector<qint64> m_echeance; // ms since the epoch; an invalid date is before all
    // The amounts of operation i from m_montants[m_debut[i]] to
    // m_montants[m_fin[i]]: appended as they are drawn, kept in place while
    // the operation stays, so that a snapshot moves two numbers per operation.
    std::vector<MontantFait> m_montants;
    std::vector<int> m_debut;
    std::vector<int> m_fin;
    // The normalised search texts, appended as drawn; operation i's at
    // m_corpus from m_texteDe[i] to m_texteFin[i], -1 while not drawn: one
    // buffer, so that a search reads it straight through.
    QString m_corpus;
    std::vector<int> m_texteDe;
    std::vector<int> m_texteFin;
    quint64 m_generation = 0;
    int m_surPlace = 1000; // beyond, a snapshot's new operations are drawn on the thread pool
    // Where an operation's id text lives, and its length.
    struct CleId {
        const QChar* texte = nullptr;
        qsizetype taille = 0;
        bool operator==(const CleId&) const = default;
    };
    std::vector<CleId> m_cles; // one per operation of m_all
    struct Tampons {
        std::vector<quint8> drapeaux;
        std::vector<qint64> echeance;
        std::vector<int> debut;
        std::vector<int> fin;
        std::vector<int> texteDe;
        std::vector<int> texteFin;
        std::vector<int> depuis;
        std::vector<int> vers;
        std::vector<char> dansBase;
        std::vector<CleId> cles;
    };
    Tampons m_tampons; // written over by the next snapshot
    QFuture<LotFaits> m_lotAVenir;
    bool m_lotEnCours = false;
    QFutureWatcher<LotFaits>* m_lotGuet = nullptr;
    std::shared_ptr<Completion> m_complet; // while someone waits for the facts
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
    QSet<QString> m_paiementsEnFile; // the operations the queued payments name
    QHash<QString, int> m_indexEnFile; // those of the list, by id

    std::vector<int> m_shown;
    int m_rangees = 0; // of m_shown, handed to the view
    std::vector<char> m_estAffiche;
    ComptesFiltres m_comptes;
    TotauxOperations m_totaux;
    QList<models::ArgentEnFile> m_retenues;
    // Built when first painted.
    mutable QHash<int, TuileOperation> m_tuiles;
};

} // namespace zerya::operations
