#pragma once

// The client records that carry no branch, attached to one branch in bulk:
// the ticked ones, or every record without branch at once, including those
// not listed yet. The server finds them ("clientsSansVille", by pages) and
// attaches them ("affecterVilleEnMasse").

#include "common/cloud/callable_client.h"
#include "common/models/city.h"
#include "contacts/state/fiches_sans_ville_model.h"

#include <QList>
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

namespace zerya::state {
class ClientsSansVilleController;
}

namespace zerya::ui {

class ProgressRing;

using FicheSansVille = state::FicheSansVille;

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
    const QSet<QString>& ticked() const;
    const QList<models::City>& branches() const;
    QString chosenBranch() const;
    bool loading() const;
    bool finished() const;
    bool assigning() const;
    int failures() const;
    QString message() const;
    // Branches read and the first page answered (or failed).
    bool started() const;
    state::ClientsSansVilleController* controller() const { return m_controller; }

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
    // Asks for the next page when the list's end is within reach.
    void loadMoreIfNearEnd();
    void showBranches();
    void refresh();

    Deps m_deps;
    state::ClientsSansVilleController* m_controller = nullptr;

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
