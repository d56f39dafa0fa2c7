#pragma once

// The flows of the letter composer: the recipients and the letterhead
// loaded, the AI's draft, the PDF preview, and storing a letter with or
// without sending it. The composer builds the draft from its fields and
// shows what this holds; a send that failed keeps the stored letter, sent
// again as it is while nothing changed.

#include "catalogue/data/catalog_repository.h"
#include "common/models/app_user.h"
#include "common/models/invoice_settings.h"
#include "common/models/travailleur.h"
#include "hr/data/lettre_repository.h"
#include "hr/data/rh_repository.h"
#include "hr/models/lettre.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace zerya::state {
class TenantController;
}

namespace zerya::hr {

class LettreComposition : public QObject {
    Q_OBJECT
public:
    // `espace` names the business on the letterhead; null: the settings' own name.
    LettreComposition(data::RhRepository rh, data::LettreRepository lettres, data::CatalogRepository catalogue,
                      std::optional<models::AppUser> user, std::optional<models::Lettre> reprise,
                      const state::TenantController* espace, QObject* parent = nullptr);

    bool chargement() const { return m_chargement; }
    bool occupe() const { return m_occupe; }
    bool redigeeParIA() const { return m_ia; }
    const std::optional<models::Travailleur>& expediteur() const { return m_expediteur; }
    const QList<models::Travailleur>& actifs() const { return m_actifs; }
    const QList<models::Travailleur>& selection() const { return m_selection; }
    bool choisi(const QString& travailleurId) const;
    // The letterhead's settings as loaded, then with the business named.
    const models::InvoiceSettings& settings() const { return m_settings; }
    models::InvoiceSettings reglages() const;
    // The signature line of a message: the sender's post, else the person's name.
    QString piedParDefaut() const;
    // The images of the letterhead and of the sender's signature, once fetched.
    const std::optional<QByteArray>& logo() const { return m_logo; }
    const std::optional<QByteArray>& signature() const { return m_signature; }
    // The letter stored by a send that failed, while nothing changed since.
    const std::optional<models::Lettre>& enregistree() const { return m_enregistree; }
    // The PDF's address of the letter stored last.
    const QString& pdfDerniereFois() const { return m_pdfDerniereFois; }
    void oublierLEnregistree() { m_enregistree.reset(); }

    // The workers and the letterhead; a failure leaves no recipient, the
    // default letterhead and no sender. The images follow (imagesArrivees).
    QCoro::Task<void> charger();
    void basculer(const models::Travailleur& travailleur);
    // Everybody, or nobody once everybody is chosen.
    void toutOuRien();
    // The AI's text from the instruction, for the subject as typed.
    QCoro::Task<void> rediger(QString consigne, QString objet);
    // `brouillon` is the composer's letter; the AI's mark is set here.
    QCoro::Task<void> enregistrer(models::Lettre brouillon);
    QCoro::Task<void> envoyer(models::Lettre brouillon, bool mail, bool whatsapp);
    QCoro::Task<void> construireLePdf(models::Lettre lettre);

signals:
    // Loading, busy, the AI's mark or the choice of recipients moved.
    void changed();
    // The load ended (with or without its records), before changed().
    void charge();
    void imagesArrivees();
    // The AI's text, to put in the body.
    void redige(const QString& corps);
    // The letter is stored (and sent): what to tell once the page is gone.
    void termine(const QString& message);
    void pdfPret(const QByteArray& pdf, const QString& nom);
    void echec(const QString& texte);

private:
    QCoro::Task<void> chargerLesImages(QString logoUrl, QString signatureUrl);
    void commencer();
    void echouer(const std::exception_ptr& erreur);

    data::RhRepository m_rh;
    data::LettreRepository m_lettres;
    data::CatalogRepository m_catalogue;
    std::optional<models::AppUser> m_user;
    std::optional<models::Lettre> m_reprise;
    const state::TenantController* m_espace = nullptr;
    QList<models::Travailleur> m_actifs;
    QList<models::Travailleur> m_selection;
    models::InvoiceSettings m_settings;
    std::optional<models::Travailleur> m_expediteur;
    std::optional<QByteArray> m_logo;
    std::optional<QByteArray> m_signature;
    bool m_chargement = true;
    bool m_occupe = false;
    bool m_ia = false;
    QString m_pdfDerniereFois;
    std::optional<models::Lettre> m_enregistree;
};

} // namespace zerya::hr
