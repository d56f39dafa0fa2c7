#pragma once

// The cash book's flows: the workspace's repository for the signed-in user,
// the branches the user may see, the period's entries of a branch, live, the
// opening balances they start from, this device's queued money, and the
// expense requests (the user's own, and the count an administrator waits
// on). The screen holds what is chosen (branch, agent, period) and draws;
// it asks this for the reads and redraws on its signals.

#include "base/subscription.h"
#include "cash/data/cash_entry_list.h"
#include "cash/data/cash_repository.h"
#include "cash/data/cash_totals.h"
#include "common/models/app_user.h"
#include "common/models/argent_en_file.h"
#include "common/models/cash_entry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::cash {

class CashBook : public QObject {
    Q_OBJECT
public:
    struct Sources {
        // Null: the process's cloud connection.
        std::shared_ptr<cloud::DocumentStore> documents;
        data::CallableClient client;
        // Unset: the repository's own.
        std::optional<data::CashReadLimits> readLimits;
        // Whether the embedded backend runs, whose server keeps the opening
        // balances; unset: the process's backend.
        std::optional<bool> embedded;
    };

    explicit CashBook(Sources sources, QObject* parent = nullptr);

    // Once, for the user of a workspace: the repository, the requests, then
    // the branches (branchesRead, or changed with the failure).
    void start(const models::AppUser& user, const QStringList& cashCities);
    bool started() const { return m_repo.has_value(); }

    const std::optional<data::CashRepository>& repository() const { return m_repo; }
    const QString& tenantId() const { return m_tenantId; }
    const QString& uid() const { return m_uid; }
    const QString& name() const { return m_name; }
    bool isAdmin() const { return m_isAdmin; }
    bool seesTotals() const { return m_totaux; }
    const QStringList& villes() const { return m_villes; }
    bool villesLues() const { return m_villesLues; }
    bool isLoading() const { return m_loading; }
    const QString& erreur() const { return m_erreur; }
    const models::CashBalances& ouverture() const { return m_ouverture; }
    // Read, or its read failed: the cards are then complete.
    bool ouvertureLue() const { return m_ouvertureLue; }
    const data::CashEntryList& entrees() const { return m_entrees; }
    const data::CashTotals& kept() const { return m_kept; }
    bool tronque() const { return m_tronque; }
    const QList<models::ArgentEnFile>& enFile() const { return m_enFile; }
    int pendingCount() const { return m_pendingCount; }
    const QList<data::PendingExpense>& mine() const { return m_mine; }

    // Listens to a branch's entries over [start, end] (every branch when
    // empty), and reads their opening balances for the agent: periodArrived
    // for each value, changed on a failure.
    void listen(const QString& city, const QDateTime& start, const QDateTime& end, const QString& agentUid);
    // Only the last read asked counts: an earlier branch's or agent's
    // balances arriving late would show under the new ones.
    QCoro::Task<void> readOpening(QDateTime start, QString city, QString agentUid, bool logFailure);

    // The writes of the book's lines; each gives the failure's text, empty
    // once done.
    QCoro::Task<QString> deleteEntry(QString entryId);
    // A counter-entry, signed by the user.
    QCoro::Task<QString> addCorrection(models::CashEntry wrong);
    // A queued operation of this device that will never leave.
    QCoro::Task<QString> withdrawQueued(QString queueId);
    // The user's refused request, off the user's screen.
    QCoro::Task<QString> dismissMine(QString requestId);

signals:
    // Anything a full redraw shows.
    void changed();
    void branchesRead();
    // `whole`: the value is taken whole, its steps are not to be followed.
    void periodArrived(const data::CashPeriod& period, bool whole);
    void openingRead();
    void mineChanged();

private:
    QCoro::Task<void> readBranches(QStringList cashCities);

    Sources m_sources;
    std::optional<data::CashRepository> m_repo;
    QString m_tenantId;
    QString m_uid;
    QString m_name;
    bool m_isAdmin = false;
    bool m_totaux = true;
    QStringList m_villes;
    bool m_villesLues = false;
    bool m_loading = true;
    QString m_erreur;
    models::CashBalances m_ouverture;
    bool m_ouvertureLue = false;
    int m_ouvertureDemandes = 0;
    data::CashEntryList m_entrees; // shared with the live view, never copied
    data::CashTotals m_kept;       // the flows and authors of m_entrees
    bool m_tronque = false;
    QList<models::ArgentEnFile> m_enFile;
    int m_pendingCount = 0;
    QList<data::PendingExpense> m_mine;
    bool m_fileStarted = false;
    Subscription m_fileSub;
    Subscription m_entriesSub;
    Subscription m_pendingSub;
    Subscription m_mineSub;
    int m_generation = 0;
};

} // namespace zerya::cash
