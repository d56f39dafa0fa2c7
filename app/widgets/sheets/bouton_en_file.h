#pragma once

// The outbox button of the money screens' top bars: how many sales,
// payments and stock moves of the signed-in workspace still wait on this
// device, and how many the server refused; a tap lists them in a sheet that
// explains nothing is lost.

#include "base/stream.h"
#include "base/subscription.h"
#include "common/models/argent_en_file.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QToolButton;

namespace zerya::state {
class AuthController;
}

namespace zerya::ui {

class BoutonEnFile : public QWidget {
    Q_OBJECT
public:
    // The signed-in user's workspace; empty while nobody is signed in.
    using Workspace = std::function<QString()>;
    // The live queue of one workspace.
    using Source = std::function<Stream<QList<models::ArgentEnFile>>(const QString& tenantId)>;

    // The signed-in workspace's queue on the sync coordinator's database.
    // sansMarge: no 4-pixel gap on the trailing side.
    explicit BoutonEnFile(state::AuthController* auth, bool sansMarge = false, QWidget* parent = nullptr);
    // `notifier`'s changed() signal tells that the workspace may have changed.
    BoutonEnFile(Workspace workspace, QObject* notifier, Source source, bool sansMarge = false,
                 QWidget* parent = nullptr);

    // The last list shown (empty before the first one).
    const QList<models::ArgentEnFile>& operations() const { return m_operations; }
    int refusees() const;
    // The workspace followed; empty when none.
    const QString& tenantId() const { return m_tenantId; }

    // The age of an operation queued at `at`: "à l'instant", "il y a 5 min",
    // "il y a 2 h", "il y a 3 j".
    static QString depuis(const QDateTime& at, const QDateTime& now);

private slots:
    void suivre();

private:
    void afficher(const QList<models::ArgentEnFile>& operations);
    void placerPastille();
    // The counter's colours: its state's, ringed with the page's own.
    void peindrePastille();
    void appliquerVisibilite();
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    Workspace m_workspace;
    Source m_source;
    QString m_tenantId;
    bool m_suivi = false;
    Subscription m_abonnement;
    QList<models::ArgentEnFile> m_operations;
    QToolButton* m_bouton;
    QLabel* m_pastille;
};

// Opens the detail sheet of these operations (a snapshot: it does not
// follow the queue); completes when the sheet closes.
QCoro::Task<void> ouvrirDetailEnFile(QWidget* context, QList<models::ArgentEnFile> operations);

} // namespace zerya::ui
