#pragma once

// The client records that carry no branch, attached to one branch in bulk:
// the ticked ones, or every record without branch at once, including those
// not listed yet. The server finds them ("clientsSansVille", by pages) and
// attaches them ("affecterVilleEnMasse").

#include "base/subscription.h"
#include "common/cloud/callable_client.h"
#include "common/models/city.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class ProgressRing;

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

class FichesSansVilleModel;

class ClientsSansVilleScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        QString tenantId; // empty: nothing is loaded
        data::CallableClient client;
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's connection
        std::function<void()> onBack;
    };

    explicit ClientsSansVilleScreen(Deps deps, QWidget* parent = nullptr);
    ~ClientsSansVilleScreen() override;

    // Pause before the automatic new request of a page after `failures`
    // failures in a row: 2 s, doubling, at most a minute.
    static qint64 retryDelayMs(int failures);

    const QList<FicheSansVille>& fiches() const;
    const QSet<QString>& ticked() const { return m_ticked; }
    const QList<models::City>& branches() const { return m_branches; }
    QString chosenBranch() const { return m_chosen; }
    bool loading() const { return m_loading; }
    bool finished() const { return m_finished; }
    bool assigning() const { return m_assigning; }
    int failures() const { return m_failures; }
    QString message() const { return m_message; }
    // Branches read and the first page answered (or failed).
    bool started() const { return m_started; }

    void setTicked(const QString& id, bool ticked);
    // "Tout" / "Rien".
    void toggleAll();
    void chooseBranch(const QString& cityId);
    // Requests the next page unless one is loading, the scan is over or a
    // failed page waits for its retry.
    void pageSuivante();
    // Asks; on yes, marks the assignment started. False when declined or already running.
    QCoro::Task<bool> startAssigning(QString title, QString text);
    QCoro::Task<void> affecterCoches();
    QCoro::Task<void> affecterTout();

signals:
    void changed();

private:
    QCoro::Task<void> demarrer();
    QCoro::Task<void> chargerPage();
    // Asks for the next page when the list's end is within reach.
    void loadMoreIfNearEnd();
    void retryNow();
    QString nomDe(const QString& cityId) const;
    void dire(const QString& text);
    void refresh();

    Deps m_deps;
    QList<models::City> m_branches;
    QString m_chosen;
    FichesSansVilleModel* m_model = nullptr;
    QSet<QString> m_ticked;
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

    QPushButton* m_toggle = nullptr;
    QComboBox* m_branchBox = nullptr;
    QLabel* m_summary = nullptr;
    ProgressRing* m_summaryRing = nullptr;
    QLabel* m_messageLabel = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_footer = nullptr;
    ProgressRing* m_footerRing = nullptr;
    QPushButton* m_retryButton = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressText = nullptr;
    QPushButton* m_assignTicked = nullptr;
    QPushButton* m_assignAll = nullptr;
};

} // namespace zerya::ui
