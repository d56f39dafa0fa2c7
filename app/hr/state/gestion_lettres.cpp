/*
 * Keeps the letter list and the letterhead's settings in memory and runs the PDF, sending and
 * template flows as coroutines on top of them. suivre() feeds both: each delivery of the
 * subscription replaces m_lettres whole, while a separate coroutine reads m_reglages once per
 * call. The flows tell their outcome through message(), but a failed read of the settings stays
 * silent. setDemandes() has to come before renvoyer() and reglerLesModeles(), which return at once
 * without their question.
 */
#include "hr/state/gestion_lettres.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/documents/entete_rh_pdf.h"
#include "common/models/message_echec.h"
#include "common/services/file_export.h"
#include "hr/services/lettre_pdf.h"
#include "session/tenant_controller.h"

namespace zerya::hr {

using models::Lettre;

// The member order in the class matters here: m_repo takes m_voitTout and m_catalogue takes the
// tenant from m_repo, and members are initialised in the order they are declared. With no user,
// both rights are false and the tenant and uid are empty strings.
GestionLettres::GestionLettres(std::optional<models::AppUser> user, std::shared_ptr<cloud::DocumentStore> documents,
                               data::CallableClient client, const state::TenantController* espace, QObject* parent)
    : QObject(parent),
      m_voitTout(user && user->mayHr()),
      m_administrateur(user && user->isAdmin()),
      m_repo(user ? user->tenantId : QString(), user ? user->uid : QString(), m_voitTout, documents, client),
      m_catalogue(m_repo.tenantId(), documents),
      m_espace(espace)
{
}

GestionLettres::~GestionLettres() = default;

void GestionLettres::suivre()
{
    try {
        m_flux = m_repo.watch().listen([this](const QList<Lettre>& lettres) {
            m_lettres = lettres;
            emit lettresRecues();
        });
    } catch (...) {
        // No store to read from: the list waits on its progress ring.
        zlog("[RH]", QStringLiteral("Lettres non suivies : ") + errorText(std::current_exception()));
    }
    // Runs even when the subscription above failed; nothing waits for its result, hence the empty
    // callback.
    QCoro::connect(chargerReglages(), this, [] {});
}

models::InvoiceSettings GestionLettres::reglages() const
{
    return documents::nommerEntreprise(m_reglages, m_espace ? m_espace->tenant() : std::nullopt);
}

QCoro::Task<void> GestionLettres::chargerReglages()
{
    const data::CatalogRepository catalogue = m_catalogue;
    QCoro::Task<models::InvoiceSettings> lecture = catalogue.fetchInvoice();
    const auto reglages = co_await attempt(this, std::move(lecture));
    // Unread, the defaults stay: the PDF then carries the workspace's name alone.
    if (reglages)
        m_reglages = *reglages;
}

QCoro::Task<void> GestionLettres::ouvrirLePdf(Lettre lettre)
{
    // Taken before the letter is moved into the build below.
    const QString nom = hr::LettrePdf::fileName(lettre);
    QCoro::Task<QByteArray> construction = hr::LettrePdf::build(std::move(lettre), reglages());
    const Attempt<QByteArray> pdf = co_await attempt(this, std::move(construction));
    if (!pdf) {
        emit message(models::messageEchec(pdf.error()));
        co_return;
    }
    QCoro::Task<bool> ouverture = services::ouvrirPdf(parent(), *pdf, nom);
    // The test below is on the attempt, not on the bool inside it: only an error is told.
    const Attempt<bool> ouverte = co_await attempt(this, std::move(ouverture));
    if (!ouverte)
        emit message(models::messageEchec(ouverte.error()));
}

QCoro::Task<void> GestionLettres::renvoyer(Lettre lettre)
{
    if (m_envoi || !m_demandes.choisirLeCanal)
        co_return;
    // With three recipients, one having a number and an address, one an address alone and one
    // neither, the question receives 1 number and 2 addresses.
    int avecNumero = 0;
    int avecAdresse = 0;
    for (const models::DestinataireLettre& d : lettre.destinataires) {
        avecNumero += d.telephone.isEmpty() ? 0 : 1;
        avecAdresse += d.email.contains(u'@') ? 1 : 0;
    }
    const QString libelle = lettre.estEnvoyee() ? QStringLiteral("Renvoyer") : QStringLiteral("Envoyer");
    QCoro::Task<std::optional<Canaux>> question =
        m_demandes.choisirLeCanal(lettre.forme, avecNumero, avecAdresse, libelle);
    const std::optional<Canaux> choix = co_await guarded(this, std::move(question));
    // Checked again, since m_envoi is not raised while the question is open and another call may
    // have started sending meanwhile.
    if (!choix || m_envoi)
        co_return;
    m_envoi = true;
    const data::LettreRepository repo = m_repo;
    QCoro::Task<models::RapportEnvoiLettre> envoi = repo.envoyer(lettre.id, choix->mail, lettre.pdfUrl, choix->wa);
    const auto rapport = co_await attempt(this, std::move(envoi));
    // Lowered before the message, so a slot that reads envoiEnCours() finds the sending over.
    m_envoi = false;
    emit message(rapport ? rapport->resume() : models::messageEchec(rapport.error()));
}

QCoro::Task<void> GestionLettres::reglerLesModeles()
{
    if (!m_administrateur || !m_demandes.choisirLesModeles)
        co_return;
    const data::LettreRepository repo = m_repo;
    QCoro::Task<models::ModelesLettre> lecture = repo.modeles();
    const auto lus = co_await attempt(this, std::move(lecture));
    const models::ModelesLettre actuels = lus ? *lus : models::ModelesLettre();
    QCoro::Task<std::optional<models::ModelesLettre>> question = m_demandes.choisirLesModeles(actuels);
    const std::optional<models::ModelesLettre> choix = co_await guarded(this, std::move(question));
    if (!choix)
        co_return;
    QCoro::Task<void> ecriture = repo.enregistrerModeles(*choix);
    const auto ecrits = co_await attempt(this, std::move(ecriture));
    if (ecrits)
        emit message(QStringLiteral("Modèles enregistrés."));
    else
        emit message(QStringLiteral("Échec : ") + models::messageEchec(ecrits.error()));
}

} // namespace zerya::hr
