#pragma once

// The flows of the "Lettres" tab: the letters the user may see followed
// live, the letterhead's settings, a letter's PDF, its sending again over
// the channels the user picks, and the WhatsApp templates the
// administrators choose. The tab asks the user through its questions
// (Demandes) and shows what this tells.

#include "base/subscription.h"
#include "catalogue/data/catalog_repository.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/invoice_settings.h"
#include "hr/data/lettre_repository.h"
#include "hr/models/lettre.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {
class TenantController;
}

namespace zerya::hr {

class GestionLettres : public QObject {
    Q_OBJECT
public:
    // The channels a letter goes out by.
    struct Canaux {
        bool mail = false;
        bool wa = false;
    };
    // What the flows ask the user on their way.
    struct Demandes {
        // The channels for a letter whose recipients have `avecNumero`
        // numbers and `avecAdresse` addresses; none when the user let it go.
        std::function<QCoro::Task<std::optional<Canaux>>(models::FormeLettre forme, int avecNumero, int avecAdresse,
                                                          QString libelle)>
            choisirLeCanal;
        // The templates from those in force; none when the user let it go.
        std::function<QCoro::Task<std::optional<models::ModelesLettre>>(models::ModelesLettre actuels)>
            choisirLesModeles;
    };

    // The letters of `user`'s workspace that they may see (none signed in:
    // nothing). `espace` names the business on the PDF; null: the
    // settings' own name. The PDF is shown from the parent.
    GestionLettres(std::optional<models::AppUser> user, std::shared_ptr<cloud::DocumentStore> documents,
                   data::CallableClient client, const state::TenantController* espace, QObject* parent = nullptr);
    ~GestionLettres() override;

    void setDemandes(Demandes demandes) { m_demandes = std::move(demandes); }
    // The letters followed and the letterhead read from now on.
    void suivre();

    // HR and the administrators see every letter of the workspace.
    bool voitTout() const { return m_voitTout; }
    // The last list received; none before the first.
    const std::optional<QList<models::Lettre>>& lettres() const { return m_lettres; }
    bool envoiEnCours() const { return m_envoi; }
    // The settings the letters' PDF is built with: the business named.
    models::InvoiceSettings reglages() const;

    // The PDF built and shown; a failure is told.
    QCoro::Task<void> ouvrirLePdf(models::Lettre lettre);
    // The channels asked, then the stored letter sent; one sending at a time.
    QCoro::Task<void> renvoyer(models::Lettre lettre);
    // Administrators only: the templates asked from those in force, then saved.
    QCoro::Task<void> reglerLesModeles();

signals:
    void lettresRecues();
    // What to tell the user: an outcome or a failure.
    void message(const QString& texte);

private:
    QCoro::Task<void> chargerReglages();

    bool m_voitTout = false;
    bool m_administrateur = false;
    data::LettreRepository m_repo;
    data::CatalogRepository m_catalogue;
    const state::TenantController* m_espace = nullptr;
    Demandes m_demandes;
    Subscription m_flux;
    std::optional<QList<models::Lettre>> m_lettres;
    models::InvoiceSettings m_reglages;
    bool m_envoi = false;
};

} // namespace zerya::hr
