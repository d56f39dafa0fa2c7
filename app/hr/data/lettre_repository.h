#pragma once

// The staff letters of a workspace (`rhLettres`), the templates that carry
// them outside WhatsApp's 24-hour window (`automations/lettres`), their PDF
// in object storage and the cloud functions that number, draft and send
// them. Cheap to build, holds nothing open.

#include "base/stream.h"
#include "common/cloud/callable_client.h"
#include "hr/models/lettre.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {

// Most letters one live list holds.
inline constexpr int kLettresToutes = 300;
inline constexpr int kLettresParCote = 150; // written, and received, each

class LettreRepository {
public:
    // `uid`: the signed-in user (empty without one); `voitTout`: the user
    // sees every letter of the workspace. Null documents: the process's
    // cloud connection.
    LettreRepository(QString tenantId, QString uid, bool voitTout,
                     std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                     CallableClient client = CallableClient());

    const QString& tenantId() const { return m_tenantId; }

    // The letters the user may see, newest first: every letter (300 newest)
    // for `voitTout`, otherwise those the user wrote and those addressed to
    // the user (150 newest each), each once. A failing side keeps its last
    // list and is listened to again; nothing is reported.
    Stream<QList<models::Lettre>> watch() const;

    // A new document, written once by a plain set with the server's time in
    // `creeeLe`; its identifier. The letter's own `id` and `creeeLe` are not used.
    QCoro::Task<QString> creer(models::Lettre lettre) const;
    // "rhNumeroLettre": the next number as the cloud gives it ("" when missing).
    QCoro::Task<QString> numeroSuivant() const;
    // "rhRedigerLettre": the body the AI drafts ("" when missing).
    QCoro::Task<QString> rediger(QString consigne, QString destinataire, QString objet) const;
    // "rhEnvoyerLettre" for a stored letter; `pdfUrl` is sent only when not empty.
    QCoro::Task<models::RapportEnvoiLettre> envoyer(QString id, bool email, QString pdfUrl, bool whatsapp) const;
    // Uploads under "tenants/{tenantId}/config/lettres/" (the name only gives
    // the extension); the download URL.
    QCoro::Task<QString> deposerPdf(QByteArray pdf, QString fileName) const;
    // `automations/lettres`, read from the server (the cache when offline).
    QCoro::Task<models::ModelesLettre> modeles() const;
    // The four members, written with merge.
    QCoro::Task<void> enregistrerModeles(models::ModelesLettre modeles) const;

private:
    QString m_tenantId;
    QString m_uid;
    bool m_voitTout = false;
    std::shared_ptr<cloud::DocumentStore> m_documents;
    CallableClient m_client;
};

} // namespace zerya::data
