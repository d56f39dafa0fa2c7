/*
 * Holds the choices of one settlement and runs its calls. The chosen currency, mode and order feed
 * the preview, the limit check and the request, and are locked while busy is on. Each state change
 * is announced by changed(), after which a page reads the getters again. A cash-like settlement
 * goes straight to encaisser(), while a mobile one first gets its page data from preparerMobile().
 */
#include "debts/state/debt_settling.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/ids.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/montant_texte.h"
#include "operations/services/mobile_payment_service.h"

#include <QPointer>

namespace zerya::state {

QCoro::Task<models::InvoiceSettings> reglagesFacture(QString tenantId)
{
    const data::CatalogRepository catalogue(tenantId);
    co_return co_await catalogue.fetchInvoice();
}

DebtSettling::DebtSettling(models::Debtor debtor, std::optional<models::AppUser> user, data::CallableClient client,
                           Services services, QObject* parent)
    : QObject(parent), m_debtor(std::move(debtor)), m_user(std::move(user)), m_services(std::move(services))
{
    // Only the services left empty are filled, so a caller can replace one and keep the others.
    // The repository is built from m_user because `user` has already been moved from.
    if (!m_services.encaisser)
        m_services.encaisser = [repository = data::DebtRepository(m_user, client)](
                                   QString conversationId, QString devise, models::PaymentMode mode, QString ordre,
                                   double montant, QString cle) {
            return repository.encaisser(std::move(conversationId), std::move(devise), std::move(mode),
                                        std::move(ordre), montant, std::move(cle));
        };
    if (!m_services.lireReglages)
        m_services.lireReglages = reglagesFacture;
    if (!m_services.idSuc)
        m_services.idSuc = [](QString cityId, QString tenantId) {
            return services::MobilePaymentService::resoudreIdSuc(std::move(cityId), std::move(tenantId));
        };
    const QStringList devises = m_debtor.devises();
    // With no currency on the debtor the choice falls back to USD; totalDu() is then zero unless a
    // remainder is held under that key.
    m_devise = devises.isEmpty() ? QStringLiteral("USD") : devises.first();
    m_mode = models::PaymentMode{}; // code 1 "Cash", whatever the workspace calls it
    m_cle = newUuid();
}

double DebtSettling::totalDu() const
{
    return m_debtor.reste.value(m_devise);
}

// Computed locally from the current currency and order, so a preview must be asked for again after
// either changes.
QList<models::Imputation> DebtSettling::apercu(double montant) const
{
    return models::cascade(m_debtor, m_devise, m_ordre, montant);
}

// An amount below the total gives a negative difference and passes, which allows part payments.
// With 100 due, 40 passes and 101 does not.
bool DebtSettling::depasse(double montant) const
{
    return montant - totalDu() > models::kToleranceDette;
}

bool DebtSettling::choisirDevise(const QString& devise)
{
    if (m_busy)
        return false;
    m_devise = devise;
    emit changed();
    return true;
}

bool DebtSettling::choisirMode(const models::PaymentMode& mode)
{
    if (m_busy)
        return false;
    m_mode = mode;
    emit changed();
    return true;
}

bool DebtSettling::choisirOrdre(const QString& ordre)
{
    if (m_busy)
        return false;
    m_ordre = ordre;
    emit changed();
    return true;
}

// Starting a call without an error text also clears the message of the previous attempt.
void DebtSettling::setBusy(bool busy, QString error)
{
    m_busy = busy;
    m_error = std::move(error);
    emit changed();
}

QCoro::Task<QString> DebtSettling::encaisser(double montant)
{
    QPointer<DebtSettling> self(this);
    setBusy(true);
    const QString devise = m_devise;
    // Another amount, currency, mode or order is another settlement.
    const QString cle = m_cle + u'-' + devise + u'-' + QString::number(qRound64(montant * 100)) + u'-'
                        + QString::number(m_mode.code) + u'-' + m_ordre;
    // The local copy keeps the function and what it captured alive through the await, even if this
    // object is destroyed meanwhile.
    const auto call = m_services.encaisser;
    data::DebtSettlement reply;
    try {
        reply = co_await call(m_debtor.conversationId, devise, m_mode, m_ordre, montant, cle);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The failure is raised again even once this is gone: the payment
        // page must not take the payment for recorded.
        ifAlive(self, [&] { setBusy(false, failureText(failure)); });
        std::rethrow_exception(failure);
    }
    // Only locals are read from here on, since this object may be gone. Two invoices touched and
    // one cleared give "… encaissés sur 2 facture(s) — 1 soldée(s) ✅."
    QString message = models::montantTexte(montant, devise) + QStringLiteral(" encaissés sur ")
                      + QString::number(reply.imputations.size()) + QStringLiteral(" facture(s)");
    if (reply.soldees >= 1)
        message += QStringLiteral(" — ") + QString::number(reply.soldees) + QStringLiteral(" soldée(s) ✅");
    message += QLatin1Char('.');
    co_return message;
}

QCoro::Task<std::optional<DebtSettling::Mobile>> DebtSettling::preparerMobile()
{
    if (!m_user)
        co_return std::nullopt;
    // User and services are copied so that the two reads below do not depend on members. They run
    // in turn, and a failure of the first skips the second.
    const models::AppUser user = *m_user;
    const Services services = m_services;
    setBusy(true);
    Mobile mobile;
    const Attempt<models::InvoiceSettings> settings = co_await attempt(this, services.lireReglages(user.tenantId));
    if (!settings) {
        setBusy(false, failureText(settings.error()));
        co_return std::nullopt;
    }
    mobile.idm = services::MobilePaymentService::idmPour(settings->crmIdm, user.tenantId);
    Attempt<QString> idSuc = co_await attempt(this, services.idSuc(user.cityId, user.tenantId));
    if (!idSuc) {
        setBusy(false, failureText(idSuc.error()));
        co_return std::nullopt;
    }
    mobile.idSuc = std::move(*idSuc);
    // An absent or empty dosraLabel falls back to the mode's label. The mode cannot have changed
    // during the reads, as choisirMode() refuses while busy.
    mobile.operateur = m_mode.dosraLabel && !m_mode.dosraLabel->isEmpty() ? *m_mode.dosraLabel : m_mode.label;
    setBusy(false);
    co_return mobile;
}

void DebtSettling::mobileNonAbouti()
{
    m_error = QStringLiteral("Paiement non abouti : aucune facture n'a été touchée.");
    emit changed();
}

} // namespace zerya::state
