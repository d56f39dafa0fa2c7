/*
 * Composes one subscriber's invoice as soon as the object is built, then turns it into a PDF and
 * passes that PDF to the printer, a file or the chat conversation. The outside work goes through
 * the functions of Services, whose gaps are filled at construction. The caller has to run
 * preparer() once the object exists: until it fills m_pdf, the three actions return at once.
 * Saving and sending set m_action while they run, and the actions return if it is set. Results
 * travel as signals, and a task ending after the controller is gone touches none of its fields.
 */
#include "subscribers/state/facture_abo_controller.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/cloud/storage_media.h"
#include "common/services/print_service.h"
#include "subscribers/services/abo_invoice_pdf.h"
#include "sync/data/firestore_chat_repository.h"

#include <utility>

namespace zerya::state {

namespace {

// Works on its own copy and tests each function separately, so a caller may supply imprimer alone
// and still get the defaults for the other four.
FactureAboController::Services factureAboParDefaut(FactureAboController::Services s)
{
    if (!s.reglages) {
        s.reglages = [](QString tenantId) -> QCoro::Task<models::InvoiceSettings> {
            // The repository lives in the coroutine's frame. Awaiting here, instead of handing the
            // inner task back, keeps it alive until the settings have been read.
            const data::CatalogRepository catalogue(tenantId);
            co_return co_await catalogue.fetchInvoice();
        };
    }
    if (!s.document)
        s.document = &services::AboInvoicePdf::build;
    if (!s.imprimer) {
        s.imprimer = [](QByteArray bytes, QString job) -> QCoro::Task<bool> {
            co_return co_await services::PrintService::instance().printPdfBytes(std::move(bytes), std::move(job));
        };
    }
    if (!s.ranger)
        s.ranger = &services::rangerFichier;
    if (!s.envoyer) {
        s.envoyer = [](QString tenantId, QString conversationId, QByteArray bytes, QString fileName,
                       QString caption) -> QCoro::Task<void> {
            // The upload comes first because the message carries its url. If it throws, no message
            // is written.
            const QString url = co_await services::uploadConfigMedia(bytes, fileName, QStringLiteral("invoices"),
                                                                     QStringLiteral("application/pdf"), tenantId);
            data::FirestoreChatRepository chat(tenantId, QString());
            co_await chat.sendMediaUrl(conversationId, caption, fileName, url, QStringLiteral("application/pdf"),
                                       models::MessageType::Document);
        };
    }
    return s;
}

// The settings, then the document; holds its own copies: the controller may
// go while it runs.
QCoro::Task<QByteArray> factureAboComposer(FactureAboController::Services s, FactureAboController::Entree e,
                                           models::FactureAbo f)
{
    // The document needs these settings, so a failure here ends the composition before any
    // document is built, and preparer() reports it.
    const models::InvoiceSettings reglages = co_await s.reglages(e.tenantId);
    co_return co_await s.document(e.abonne, f, e.formule, reglages);
}

} // namespace

FactureAboController::FactureAboController(Entree entree, Services services, QObject* parent)
    : QObject(parent), m_entree(std::move(entree)), m_services(factureAboParDefaut(std::move(services)))
{
    // A valid date from the caller is used as it stands; the clock's own time is first turned into
    // local time.
    const QDateTime maintenant = m_entree.maintenant.isValid() ? m_entree.maintenant : zerya::now().toLocalTime();
    // Composed this once and not changed afterwards, so the document, the file name and the
    // caption all carry the same number.
    m_facture = models::composerFacture(m_entree.abonne, m_entree.etat, m_entree.formule, maintenant,
                                        m_entree.prestations);
}

FactureAboController::~FactureAboController() = default;

bool FactureAboController::aUnNumero() const
{
    // A number made of blanks counts as none. The format is not checked.
    return !m_entree.abonne.telephone.trimmed().isEmpty();
}

QString FactureAboController::legende(const models::FactureAbo& f)
{
    // Amounts are floating point, so anything up to 0.009 counts as settled: 0.01 still gives "à
    // régler", while 0.004 or a negative amount gives the short sentence.
    if (f.netAPayer > 0.009)
        return QStringLiteral("Votre facture ") + f.numero + QStringLiteral(" — ") +
               models::montantAbo(f.devise, f.netAPayer) + QStringLiteral(" à régler.");
    return QStringLiteral("Votre facture ") + f.numero + QLatin1Char('.');
}

QCoro::Task<void> FactureAboController::preparer()
{
    // The task receives copies of the services, the input and the invoice, so it reads nothing
    // through this object while it runs.
    QCoro::Task<QByteArray> composition = factureAboComposer(m_services, m_entree, m_facture);
    // Gone meanwhile: nothing to show.
    const Attempt<QByteArray> pdf = co_await attempt(this, std::move(composition));
    // A failure leaves the bytes empty, which is what aUnDocument() and the actions test.
    m_pdf = pdf ? *pdf : QByteArray();
    m_enPreparation = false;
    emit changed();
    if (!pdf)
        emit annonce(QStringLiteral("La facture n'a pas pu être composée : ") + errorText(pdf.error()));
}

QCoro::Task<void> FactureAboController::imprimer()
{
    // Empty bytes mean not yet built as well as failed, so this one test covers both.
    if (m_pdf.isEmpty() || !m_action.isEmpty())
        co_return;
    const Services s = m_services;
    QCoro::Task<bool> impression = s.imprimer(m_pdf, services::AboInvoicePdf::fileName(m_facture));
    co_await guarded(this, std::move(impression));
}

QCoro::Task<void> FactureAboController::enregistrer()
{
    if (m_pdf.isEmpty() || !m_action.isEmpty())
        co_return;
    // Set before the first await: a second click while the save is pending then stops at the test
    // above.
    m_action = QStringLiteral("fichier");
    emit changed();
    const Services s = m_services;
    QCoro::Task<services::RangementFichier> rangement = s.ranger(m_pdf, services::AboInvoicePdf::fileName(m_facture));
    const Attempt<services::RangementFichier> r = co_await attempt(this, std::move(rangement));
    // Cleared on success and failure alike, and before the outcome is told, so that a slot reading
    // action() finds the controller free again.
    m_action.clear();
    emit changed();
    if (!r)
        emit annonce(QStringLiteral("La facture n'a pas pu être enregistrée : ") + errorText(r.error()));
    else if (r->ok)
        emit annonce(QStringLiteral("Facture enregistrée."));
}

QCoro::Task<void> FactureAboController::envoyer()
{
    if (m_pdf.isEmpty() || !m_action.isEmpty() || !aUnNumero())
        co_return;
    m_action = QStringLiteral("envoi");
    emit changed();
    const Services s = m_services;
    // The subscriber's identifier serves as the conversation's identifier.
    QCoro::Task<void> envoi = s.envoyer(m_entree.tenantId, m_entree.abonne.id, m_pdf,
                                        services::AboInvoicePdf::fileName(m_facture), legende(m_facture));
    const Attempt<void> envoye = co_await attempt(this, std::move(envoi));
    m_action.clear();
    emit changed();
    // After a failure envoyee() is not emitted and m_pdf is kept, so the user can send again
    // without composing anew.
    if (!envoye) {
        emit annonce(QStringLiteral("L'envoi a échoué : ") + errorText(envoye.error()));
        co_return;
    }
    emit annonce(QStringLiteral("Facture envoyée sur WhatsApp."));
    emit envoyee();
}

} // namespace zerya::state
