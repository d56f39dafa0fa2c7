/*
 * Holds what the letter composer shows and runs its drafting, storing, sending and PDF flows as
 * coroutines. charger() has to run first: m_chargement starts true, and those flows return at once
 * until it is lowered. Each then raises m_occupe through commencer() and lowers it before its
 * result signal or, through echouer(), before the error. m_enregistree ties envoyer() to
 * enregistrer(): a letter stored by a send that failed is used again by either, until one succeeds
 * or a change of recipients drops it.
 */
#include "hr/state/lettre_composition.h"

#include "base/guarded_await.h"
#include "common/documents/entete_rh_pdf.h"
#include "common/documents/logo_cache.h"
#include "common/models/message_echec.h"
#include "hr/services/lettre_pdf.h"
#include "hr/services/route_lettre.h"
#include "session/tenant_controller.h"

#include <algorithm>

namespace zerya::hr {

using models::Lettre;
using models::Travailleur;

LettreComposition::LettreComposition(data::RhRepository rh, data::LettreRepository lettres,
                                     data::CatalogRepository catalogue, std::optional<models::AppUser> user,
                                     std::optional<Lettre> reprise, const state::TenantController* espace,
                                     QObject* parent)
    : QObject(parent),
      m_rh(std::move(rh)),
      m_lettres(std::move(lettres)),
      m_catalogue(std::move(catalogue)),
      m_user(std::move(user)),
      m_reprise(std::move(reprise)),
      m_espace(espace)
{
    // A letter taken up again keeps its mark. From here on rediger() can only raise it; nothing in
    // this class lowers it.
    if (m_reprise)
        m_ia = m_reprise->redigeeParIA;
}

bool LettreComposition::choisi(const QString& travailleurId) const
{
    // Compares ids because the selection holds copies of the records.
    return std::any_of(m_selection.begin(), m_selection.end(),
                       [&](const Travailleur& s) { return s.id == travailleurId; });
}

models::InvoiceSettings LettreComposition::reglages() const
{
    return documents::nommerEntreprise(m_settings, m_espace ? m_espace->tenant() : std::nullopt);
}

QString LettreComposition::piedParDefaut() const
{
    return models::piedDepuisLePoste(m_expediteur ? m_expediteur->posteNom : QString(),
                                     m_user ? m_user->displayName : QString());
}

QCoro::Task<void> LettreComposition::charger()
{
    // Copies: the calls run on them while this waits.
    const data::RhRepository rh = m_rh;
    const data::CatalogRepository catalogue = m_catalogue;
    const Attempt<QList<Travailleur>> tous = co_await attempt(this, rh.fetchTravailleurs());
    std::optional<Attempt<models::InvoiceSettings>> settings;
    if (tous)
        settings.emplace(co_await attempt(this, catalogue.fetchInvoice()));
    // The order of the test matters: the settings are fetched only once the workers have come, so
    // without workers the optional is empty and must not be dereferenced.
    if (!tous || !settings->ok()) {
        // Silent: no recipient, the default letterhead, no sender.
        m_chargement = false;
        emit changed();
        co_return;
    }

    // The sender's record is the one linked to the signed-in account; a name
    // shared by two people must not lend one's title and signature to the other.
    QString uid;
    if (m_user)
        uid = m_user->uid;
    m_expediteur.reset();
    // Without this test, an empty uid would match the first worker whose own uid is empty and make
    // that person the sender.
    if (!uid.isEmpty()) {
        for (const Travailleur& t : *tous) {
            if (t.uid == uid) {
                m_expediteur = t;
                break;
            }
        }
    }
    // Emptied first, so that a second load does not list the workers twice.
    m_actifs.clear();
    for (const Travailleur& t : *tous)
        if (t.actif)
            m_actifs << t;
    m_settings = **settings;
    // Recipients who are no longer active are left out and repeated ones are taken once: ids 7, 9,
    // 7 with 9 inactive leave only 7 selected.
    if (m_reprise) {
        for (const models::DestinataireLettre& d : m_reprise->destinataires) {
            const auto actif = std::find_if(m_actifs.begin(), m_actifs.end(),
                                            [&](const Travailleur& t) { return t.id == d.travailleurId; });
            if (actif != m_actifs.end() && !choisi(d.travailleurId))
                m_selection << *actif;
        }
    }
    // The page is released here, before the images: a slow logo does not hold up the writing.
    m_chargement = false;
    emit charge();
    emit changed();
    // Named first: GCC 12 miscompiles a conditional inside an awaited call.
    const QString logoUrl = m_settings.logoUrl;
    QString signatureUrl;
    if (m_expediteur)
        signatureUrl = m_expediteur->signatureUrl;
    QCoro::Task<void> images = chargerLesImages(logoUrl, signatureUrl);
    co_await std::move(images);
}

QCoro::Task<void> LettreComposition::chargerLesImages(QString logoUrl, QString signatureUrl)
{
    // The two images are fetched one after the other but stored together, so a slot on
    // imagesArrivees() sees both in their final state. A blank signature address is not fetched
    // and leaves no signature.
    std::optional<QByteArray> logo = co_await guarded(this, documents::fetchLogo(logoUrl));
    std::optional<QByteArray> signature;
    if (!signatureUrl.trimmed().isEmpty())
        signature = co_await guarded(this, documents::fetchLogo(signatureUrl));
    m_logo = std::move(logo);
    m_signature = std::move(signature);
    emit imagesArrivees();
}

void LettreComposition::basculer(const Travailleur& travailleur)
{
    const auto place = std::find_if(m_selection.begin(), m_selection.end(),
                                    [&](const Travailleur& s) { return s.id == travailleur.id; });
    if (place != m_selection.end())
        m_selection.erase(place);
    else
        m_selection << travailleur;
    // The stored letter was made for the former recipients; kept, it would be sent in place of the
    // new one.
    oublierLEnregistree();
    emit changed();
}

void LettreComposition::toutOuRien()
{
    // With 5 active workers and 3 of them chosen, the 2 missing are appended and the earlier
    // choices keep their order; with all 5 chosen, the selection is emptied.
    if (m_selection.size() == m_actifs.size()) {
        m_selection.clear();
    } else {
        for (const Travailleur& t : m_actifs)
            if (!choisi(t.id))
                m_selection << t;
    }
    oublierLEnregistree();
    emit changed();
}

void LettreComposition::commencer()
{
    // Does not check the flag itself: each caller tests m_occupe and m_chargement first.
    m_occupe = true;
    emit changed();
}

void LettreComposition::echouer(const std::exception_ptr& erreur)
{
    // Lowered before the signals, so a slot that answers the failure by trying again is not turned
    // away.
    m_occupe = false;
    emit changed();
    emit echec(models::messageEchec(erreur));
}

QCoro::Task<void> LettreComposition::rediger(QString consigne, QString objet)
{
    if (m_occupe || m_chargement)
        co_return;
    commencer();
    // Stays empty when nobody is chosen; one recipient is addressed by their own title and several
    // as a team.
    QString destinataire;
    if (m_selection.size() == 1)
        destinataire = m_selection.first().titre();
    else if (m_selection.size() > 1)
        destinataire = QStringLiteral("l'équipe");
    const data::LettreRepository repo = m_lettres;
    const Attempt<QString> corps = co_await attempt(this, repo.rediger(consigne, destinataire, objet));
    if (!corps) {
        echouer(corps.error());
        co_return;
    }
    // Set only once a text has come, so a failed draft does not mark the letter.
    m_ia = true;
    m_occupe = false;
    emit redige(*corps);
    emit changed();
}

QCoro::Task<void> LettreComposition::enregistrer(Lettre brouillon)
{
    if (m_occupe || m_chargement)
        co_return;
    commencer();
    const data::LettreRepository repo = m_lettres;
    brouillon.redigeeParIA = m_ia;
    // A letter stored by a send that failed is not stored a second time.
    std::optional<Lettre> stockee = m_enregistree;
    // When a stored letter is there, the draft passed in is left aside and no call is made: the
    // flow just ends on that letter.
    if (!stockee) {
        Attempt<Lettre> nouvelle = co_await attempt(this, enregistrerLettre(repo, brouillon, reglages()));
        if (!nouvelle) {
            echouer(nouvelle.error());
            co_return;
        }
        stockee = std::move(*nouvelle);
    }
    // The address and the flags are settled before termine(), since nothing of this object may be
    // touched after it.
    m_pdfDerniereFois = stockee->pdfUrl;
    m_enregistree.reset();
    m_occupe = false;
    // Last: the page may close on it, and this with it.
    emit termine(QStringLiteral("Lettre enregistrée. Vous pourrez la remettre depuis la liste."));
}

QCoro::Task<void> LettreComposition::envoyer(Lettre brouillon, bool mail, bool whatsapp)
{
    if (m_occupe || m_chargement)
        co_return;
    commencer();
    const data::LettreRepository repo = m_lettres;
    brouillon.redigeeParIA = m_ia;
    // After a failed sending the stored letter goes again: no second number.
    const Attempt<LettreEnvoyee> envoi = co_await attempt(
        this, enregistrerEtEnvoyer(repo, brouillon, reglages(), mail, whatsapp, m_enregistree));
    if (!envoi) {
        // An exception_ptr can only be examined by throwing it again. EnvoiLettreEchoue carries
        // the letter that was stored before the sending failed, and keeping it lets the next call
        // pass it on instead of storing another. Any other error leaves m_enregistree as it was;
        // the empty handler loses nothing, as echouer() reports the error in both cases.
        try {
            std::rethrow_exception(envoi.error());
        } catch (const EnvoiLettreEchoue& e) {
            m_enregistree = e.lettre();
            m_pdfDerniereFois = e.lettre().pdfUrl;
        } catch (...) {
        }
        echouer(envoi.error());
        co_return;
    }
    m_pdfDerniereFois = envoi->lettre.pdfUrl;
    m_enregistree.reset();
    m_occupe = false;
    // Last: the page may close on it, and this with it.
    emit termine(envoi->rapport.resume());
}

QCoro::Task<void> LettreComposition::construireLePdf(Lettre lettre)
{
    if (m_occupe || m_chargement)
        co_return;
    commencer();
    const QString nom = LettrePdf::fileName(lettre);
    Attempt<QByteArray> pdf = co_await attempt(this, LettrePdf::build(lettre, reglages()));
    if (!pdf) {
        echouer(pdf.error());
        co_return;
    }
    // A preview stores nothing and leaves m_enregistree alone. The busy state is lifted and
    // announced before the PDF is handed over, so a slot on pdfPret() finds the composer free.
    m_occupe = false;
    emit changed();
    emit pdfPret(*pdf, nom);
}

} // namespace zerya::hr
