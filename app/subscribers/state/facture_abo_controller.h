#pragma once

// The period invoice's flows: the invoice composed from the subscriber's
// period, its document built once (the workspace's invoice settings first),
// then printed, saved as a file or sent to the subscriber's WhatsApp
// conversation, one action at a time, each outcome told in words. The sheet
// shows the summary and the rows and says what it is told.

#include "common/models/invoice_settings.h"
#include "common/services/file_export.h"
#include "subscribers/models/facture_abo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace zerya::state {

class FactureAboController : public QObject {
    Q_OBJECT
public:
    struct Entree {
        models::Abonne abonne;
        models::EtatAbonne etat;
        std::optional<models::FormuleAbo> formule;
        QList<models::Prestation> prestations; // the current period's, pay-per-service plans only
        QString tenantId;
        QDateTime maintenant; // invalid: now
    };
    // What the invoice needs from outside; each empty one takes the
    // system's own (invoice settings, document, printer, save dialog,
    // upload and conversation message).
    struct Services {
        std::function<QCoro::Task<models::InvoiceSettings>(QString tenantId)> reglages;
        std::function<QCoro::Task<QByteArray>(models::Abonne, models::FactureAbo, std::optional<models::FormuleAbo>,
                                              models::InvoiceSettings)>
            document;
        std::function<QCoro::Task<bool>(QByteArray, QString)> imprimer;
        std::function<QCoro::Task<services::RangementFichier>(QByteArray, QString)> ranger;
        // Uploads the bytes under the file name and writes the message with
        // its caption into the subscriber's conversation.
        std::function<QCoro::Task<void>(QString tenantId, QString conversationId, QByteArray, QString fileName,
                                        QString caption)>
            envoyer;
    };

    FactureAboController(Entree entree, Services services, QObject* parent = nullptr);
    ~FactureAboController() override;

    const Entree& entree() const { return m_entree; }
    const models::FactureAbo& facture() const { return m_facture; }
    // A WhatsApp number to send to.
    bool aUnNumero() const;
    // True until the document is built or has failed.
    bool enPreparation() const { return m_enPreparation; }
    // The row at work ("fichier", "envoi"); empty when free.
    const QString& action() const { return m_action; }
    bool aUnDocument() const { return !m_pdf.isEmpty(); }

    QCoro::Task<void> preparer();
    // Each does nothing without a document or while another action runs.
    QCoro::Task<void> imprimer();
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> envoyer();

    // "Votre facture ABO-… — 10 $ à régler." or "Votre facture ABO-….".
    static QString legende(const models::FactureAbo& f);

signals:
    // The preparation ended, or an action started or ended.
    void changed();
    // An outcome to show the user.
    void annonce(const QString& message);
    // The document left for the subscriber's conversation.
    void envoyee();

private:
    Entree m_entree;
    Services m_services;
    models::FactureAbo m_facture;
    QByteArray m_pdf;
    bool m_enPreparation = true;
    QString m_action;
};

} // namespace zerya::state
