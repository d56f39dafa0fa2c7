#pragma once

// The contact sheet's flows: its lists of sectors (seeded with the defaults
// first) and branches, the stage written at once from the read-only sheet,
// and the writes of a save, which go on once the sheet has closed and tell
// their failures over the sheet's opener.

#include "common/models/conversation.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class CityRepository;
class SectorRepository;
} // namespace zerya::data

namespace zerya::session {
class ContactConversations;
}

namespace zerya::state {

class ContactSheetController : public QObject {
    Q_OBJECT
public:
    // How the outcome of a save is told once the sheet may be gone.
    struct Messages {
        std::function<void(QString texte)> echec; // a failed write
        std::function<void(QString texte)> info;
    };

    // What a save writes; each change goes as its own write.
    struct Fiche {
        QString conversationId;
        models::ClientDetails details;
        QString name;
        std::optional<std::optional<QString>> city; // set: the branch moved to it (none: no branch)
        bool stageChanged = false;
        std::optional<QString> stage;
        bool won = false;
        std::optional<QString> lostReason;
        std::optional<QString> stageNote;
        std::optional<bool> worker; // set: the team mark changed to it
        bool migrate = false;       // a new WhatsApp number: the conversation moves to it
    };

    // `conversations`: the workspace's (null: none, nothing is written).
    ContactSheetController(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents,
                           session::ContactConversations* conversations, QObject* parent = nullptr);
    ~ContactSheetController() override;

    bool peutEcrire() const { return m_conversations != nullptr; }
    const QStringList& secteurs() const { return m_secteurs; }
    const QStringList& succursales() const { return m_succursales; }

    // Each list waits a few seconds at most; a failure leaves it as it was.
    QCoro::Task<void> chargerSecteurs();
    QCoro::Task<void> chargerSuccursales();

    // The stage written at once; the text of its failure, none when written.
    QCoro::Task<std::optional<QString>> ecrireEtape(QString conversationId, std::optional<QString> stage, bool won,
                                                    std::optional<QString> lostReason,
                                                    std::optional<QString> note);
    // Starts the save's writes, which run on with the workspace's
    // conversations, whatever becomes of the sheet.
    void enregistrer(const Fiche& fiche, const Messages& messages);

signals:
    // A list came in.
    void listesChanged();

private:
    QString m_tenantId;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    session::ContactConversations* m_conversations = nullptr;
    QStringList m_secteurs;
    QStringList m_succursales;
};

} // namespace zerya::state
