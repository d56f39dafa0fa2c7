/*
 * Turns a composer's draft into a stored letter, then sends it by its identifier.
 * enregistrerEtEnvoyer starts from the stored letter it is given, or gets a new one through
 * enregistrerLettre. A failure while storing passes to the caller unchanged; a failure while
 * sending comes out as EnvoiLettreEchoue. Nothing is kept between calls, so a caller that wants to
 * retry has to keep the letter carried by that exception.
 */
#include "hr/services/route_lettre.h"

#include "base/clock.h"
#include "hr/services/lettre_pdf.h"

namespace zerya::hr {

EnvoiLettreEchoue::EnvoiLettreEchoue(models::Lettre lettre, QString message)
    : UserFacingError(std::move(message)), m_lettre(std::move(lettre))
{
}

QCoro::Task<models::Lettre> enregistrerLettre(data::LettreRepository repository, models::Lettre brouillon,
                                              models::InvoiceSettings settings, FabriquePdfLettre fabrique)
{
    models::Lettre lettre = brouillon;
    lettre.id.clear();
    // Set before the PDF step, because the builder and LettrePdf::fileName both receive this
    // letter as it stands.
    lettre.numero = co_await repository.numeroSuivant();
    lettre.signaturePied = brouillon.piedEffectif();
    lettre.creeeLe = zerya::now().toLocalTime();
    lettre.pdfUrl.clear();
    lettre.envoisWhatsApp = 0;
    lettre.envoisEmail = 0;
    lettre.dernierEnvoiAt.reset();
    lettre.destinatairesUid = models::Lettre::uidsDe(lettre.destinataires);
    if (lettre.forme == models::FormeLettre::lettre) {
        QByteArray pdf;
        if (fabrique)
            pdf = co_await fabrique(lettre, settings);
        else
            pdf = co_await LettrePdf::build(lettre, settings);
        const QString nom = LettrePdf::fileName(lettre);
        lettre.pdfUrl = co_await repository.deposerPdf(std::move(pdf), nom);
    }
    // The document comes last: a PDF that fails to build or upload throws before this line, and no
    // document is created.
    lettre.id = co_await repository.creer(lettre);
    co_return lettre;
}

QCoro::Task<LettreEnvoyee> enregistrerEtEnvoyer(data::LettreRepository repository, models::Lettre brouillon,
                                                models::InvoiceSettings settings, bool email, bool whatsapp,
                                                std::optional<models::Lettre> dejaEnregistree,
                                                FabriquePdfLettre fabrique)
{
    models::Lettre lettre;
    // A letter without an identifier counts as not stored and takes the storing branch.
    if (dejaEnregistree && !dejaEnregistree->id.isEmpty())
        lettre = *dejaEnregistree;
    else
        lettre = co_await enregistrerLettre(repository, std::move(brouillon), std::move(settings), std::move(fabrique));
    std::exception_ptr echec;
    try {
        const models::RapportEnvoiLettre rapport =
            co_await repository.envoyer(lettre.id, email, lettre.pdfUrl, whatsapp);
        co_return LettreEnvoyee{lettre, rapport};
    } catch (...) {
        echec = std::current_exception();
    }
    // Reached on failure alone, since a successful sending has already returned from inside the
    // try.
    throw EnvoiLettreEchoue(lettre, errorText(echec));
}

} // namespace zerya::hr
