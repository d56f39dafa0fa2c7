#pragma once

// The sheet "Facture d'abonnement": the subscriber's current period turned
// into an invoice, its document built once on opening, a short summary,
// and three actions: preview and print, save the file, or send it to the
// subscriber's WhatsApp conversation.

#include "common/models/invoice_settings.h"
#include "common/services/file_export.h"
#include "subscribers/models/facture_abo.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zerya::ui {

class ProgressRing;

class FactureAboSheet : public QWidget {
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
    // What the sheet does outside itself; each empty one takes the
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

    FactureAboSheet(Entree entree, Services services, QWidget* page, QWidget* parent = nullptr);

    static QCoro::Task<void> show(QWidget* context, models::Abonne abonne, models::EtatAbonne etat,
                                  std::optional<models::FormuleAbo> formule, QList<models::Prestation> prestations,
                                  QString tenantId, Services services = {});

    const models::FactureAbo& facture() const { return m_facture; }
    bool enPreparation() const { return m_enPreparation; }
    const QString& action() const { return m_action; }
    bool aUnDocument() const { return !m_pdf.isEmpty(); }

    QCoro::Task<void> preparer();
    QCoro::Task<void> imprimer();
    QCoro::Task<void> enregistrer();
    QCoro::Task<void> envoyer();

    // "Votre facture ABO-… — 10 $ à régler." or "Votre facture ABO-….".
    static QString legende(const models::FactureAbo& f);

private:
    struct Rangee {
        QPushButton* bouton = nullptr;
        QLabel* icone = nullptr;
        ProgressRing* anneau = nullptr;
        QString cle;
    };
    Rangee ajouterRangee(const QString& cle, const QString& icone, const QString& titre, const QString& sousTitre);
    void rafraichir();
    void annoncer(const QString& message);

    Entree m_entree;
    Services m_services;
    QPointer<QWidget> m_page;
    models::FactureAbo m_facture;
    QByteArray m_pdf;
    bool m_enPreparation = true;
    QString m_action;

    ProgressRing* m_preparation = nullptr;
    QWidget* m_actions = nullptr;
    QList<Rangee> m_rangees;
};

} // namespace zerya::ui
