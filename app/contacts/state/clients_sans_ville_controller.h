#pragma once

// The flows of the records without branch: the branches read (the only one
// chosen), the records found by pages ("clientsSansVille"; a failed page is
// asked again after a growing pause, a page that found nothing is followed
// at once), the ticks, and the bulk attachment to the chosen branch
// ("affecterVilleEnMasse") of the ticked records or of every record without
// branch, page after page. The screen asks before an attachment, says when
// its view nears the list's end, and shows what this holds.

#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/city.h"
#include "contacts/state/fiches_sans_ville_model.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

class ClientsSansVilleController : public QObject {
    Q_OBJECT
public:
    // What the assignments ask the user first.
    struct Demandes {
        // Yes or no to an assignment told by its title and text. Without
        // it, nothing is assigned.
        std::function<QCoro::Task<bool>(QString title, QString text)> confirmer;
    };

    // `tenantId` empty: nothing is loaded. Null documents: the process's connection.
    ClientsSansVilleController(QString tenantId, data::CallableClient client,
                               std::shared_ptr<cloud::DocumentStore> documents, QObject* parent = nullptr);
    ~ClientsSansVilleController() override;

    // Pause before the automatic new request of a page after `failures`
    // failures in a row: 2 s, doubling, at most a minute.
    static qint64 retryDelayMs(int failures);

    void setDemandes(Demandes demandes) { m_demandes = std::move(demandes); }

    // The records found so far, through the view's model.
    FichesSansVilleModel* model() const { return m_model; }
    const QList<FicheSansVille>& fiches() const { return m_model->rows(); }
    const QSet<QString>& ticked() const { return m_ticked; }
    const QList<models::City>& branches() const { return m_branches; }
    QString chosenBranch() const { return m_chosen; }
    bool loading() const { return m_loading; }
    bool finished() const { return m_finished; }
    bool assigning() const { return m_assigning; }
    qint64 attached() const { return m_attached; } // by the running assignment of every record
    qint64 vues() const { return m_vues; }         // records examined by the server so far
    int failures() const { return m_failures; }
    QString message() const { return m_message; }
    // A failed page waits for its retry.
    bool retryPending() const { return m_retry.isActive(); }
    // Branches read and the first page answered (or failed).
    bool started() const { return m_started; }
    // The first page was asked for and no page is under way or waiting.
    bool mayPage() const;

    // Reads the branches, then the first page.
    QCoro::Task<void> demarrer();
    // None while an assignment runs.
    void setTicked(const QString& id, bool ticked);
    void toggleAll(); // "Tout" / "Rien"
    void chooseBranch(const QString& cityId);
    // Requests the next page unless one is loading, the scan is over or a
    // failed page waits for its retry.
    void pageSuivante();
    // The waiting page is asked for now.
    void retryNow();
    // Asks; on yes, marks the assignment started. False when declined or already running.
    QCoro::Task<bool> startAssigning(QString title, QString text);
    QCoro::Task<void> affecterCoches();
    QCoro::Task<void> affecterTout();

signals:
    // The branches came in (before the changed() that shows them).
    void branchesLoaded();
    // Anything shown changed: redraw.
    void changed();
    // A page, a failed page, or an assignment's step or outcome came in.
    void updated();
    // A page landed without asking for the next: the view may want more.
    void pageLanded();
    // What to tell the user once an assignment ended.
    void said(const QString& text);

private:
    QCoro::Task<void> chargerPage();
    QString nomDe(const QString& cityId) const;
    void setAssigning(bool assigning);

    QString m_tenantId;
    data::CallableClient m_client;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    Demandes m_demandes;
    QList<models::City> m_branches;
    QString m_chosen;
    QSet<QString> m_ticked;
    FichesSansVilleModel* m_model = nullptr;
    QString m_cursor;
    bool m_finished = false;
    bool m_loading = false;
    qint64 m_vues = 0;
    bool m_assigning = false;
    qint64 m_attached = 0;
    QString m_message;
    bool m_pagingOpen = false; // the first page was asked for
    bool m_started = false;
    int m_failures = 0;
    Subscription m_retry;
};

} // namespace zerya::state
