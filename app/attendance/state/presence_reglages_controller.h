#pragma once

// The attendance rules' flows: the stored rules read into a working copy,
// the copy's edits, its write on "Enregistrer" (refused while a day ends
// before it starts), and the renewal of the clock-in stations' secret. The
// screen draws the copy and asks the person.

#include "attendance/data/presence_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/reglages_presence.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {

class PresenceReglagesController : public QObject {
    Q_OBJECT
public:
    // How a write or a renewal ended, for the screen to say.
    struct Issue {
        bool sansEntreprise = false; // no workspace: nothing could be written
        bool fait = false;           // the call was made; `texte` is its outcome
        QString texte;               // what to say; empty: nothing
    };

    // An empty tenant: no workspace, the built-in rules and nothing to read.
    PresenceReglagesController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                               data::CallableClient client, QObject* parent = nullptr);
    ~PresenceReglagesController() override;

    bool aEntreprise() const { return m_repo != nullptr; }
    bool chargement() const { return m_chargement; }
    // The rules could be read: saving is allowed only then.
    bool lu() const { return m_lu; }
    bool occupe() const { return m_occupe; }
    // Why the last read failed.
    const QString& echec() const { return m_echec; }
    const models::ReglagesPresence& reglages() const { return m_reglages; }
    // The working copy, as the form edits it.
    models::ReglagesPresence& brouillon() { return m_reglages; }

    void majJour(const QString& cle, const models::JourHoraire& jour);
    // Added here, a holiday comes back every year and is paid; it takes the
    // place of one on the same date.
    void ajouterFerie(const QDate& jour, const QString& nom);
    // Every entry of that date ("MM-dd", or a whole date) goes.
    void retirerFerie(const QString& date);

    // Reads the stored rules; false when there is nothing to read.
    QCoro::Task<bool> charger();
    QCoro::Task<Issue> enregistrer();
    QCoro::Task<Issue> renouveler();

signals:
    // Loading or busy moved.
    void changed();

private:
    // Shared with the calls out, which use it up to their end.
    std::shared_ptr<const data::PresenceRepository> m_repo;
    models::ReglagesPresence m_reglages;
    QString m_echec;
    bool m_chargement = true;
    bool m_lu = false;
    bool m_occupe = false;
};

} // namespace zerya::state
