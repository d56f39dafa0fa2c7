/*
 * Keeps one debtor current and runs the actions on it: reloading, printing the statement,
 * delivering an invoice and giving up the debt. An action that starts turns busy on, awaits its
 * calls through attempt(), which hands back a failure as a value, and reports by signals. It ends
 * with changed(), or with finished() once there is nothing left to follow.
 */
#include "debts/state/debtor_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/documents/logo_cache.h"
#include "common/services/print_service.h"
#include "debts/data/debt_repository.h"
#include "debts/services/statement_pdf.h"
#include "debts/state/debt_settling.h"

#include <stdexcept>

namespace zerya::state {

namespace {

// The account statement in the form asked: the thermal ticket or A4.
QCoro::Task<QByteArray> debtorStatement(models::Debtor debtor, QString forme, models::InvoiceSettings settings)
{
    // The logo is read once here and passed on as bytes. Any form other than "thermique" gives the
    // A4 statement.
    const std::optional<QByteArray> logo = co_await documents::fetchLogo(settings.logoUrl);
    if (forme == QStringLiteral("thermique"))
        co_return co_await debts::StatementPdf::buildThermal(debtor, logo, settings);
    co_return co_await debts::StatementPdf::buildA4(debtor, logo, settings);
}

} // namespace

DebtorController::DebtorController(models::Debtor debtor, std::optional<models::AppUser> user,
                                   data::CallableClient client, Services services, QObject* parent)
    : QObject(parent), m_debtor(std::move(debtor)), m_user(std::move(user)), m_client(std::move(client)),
      m_services(std::move(services))
{
    if (!m_services.lireReglages)
        m_services.lireReglages = reglagesFacture;
    if (!m_services.imprimer)
        m_services.imprimer = [](QByteArray pdf, QString jobName) {
            return services::PrintService::instance().printPdfBytes(std::move(pdf), std::move(jobName));
        };
}

void DebtorController::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

// Replaces the debtor with a fresh copy. If the read fails, the one already held stays and busy is
// simply turned off.
QCoro::Task<void> DebtorController::recharger()
{
    setBusy(true);
    const data::DebtRepository repository(m_user, m_client);
    auto fetching = repository.fetch(m_debtor.conversationId);
    const Attempt<models::DebtReport> report = co_await attempt(this, std::move(fetching));
    if (report) {
        // No client in the report means no open debt is left for this conversation. Busy is
        // cleared without changed(), since finished() ends the page's work on the debtor.
        if (report->clients.isEmpty()) {
            m_busy = false;
            emit finished();
            co_return;
        }
        m_debtor = report->clients.first();
    }
    setBusy(false);
}

QCoro::Task<void> DebtorController::encaisse()
{
    // Set before the reload, so the change is remembered even if the reload fails.
    m_modifie = true;
    co_await recharger();
}

QCoro::Task<void> DebtorController::imprimer(QString forme)
{
    if (!m_user || m_user->tenantId.isEmpty())
        co_return;
    setBusy(true);
    // The debtor is copied so that the statement and its job name describe the same state,
    // whatever happens to the member during the awaits.
    const models::Debtor debtor = m_debtor;
    const QString tenantId = m_user->tenantId;
    // Gone while the statement is being made: nothing is printed.
    QCoro::Task<models::InvoiceSettings> reading = m_services.lireReglages(tenantId);
    const Attempt<models::InvoiceSettings> settings = co_await attempt(this, std::move(reading));
    // One variable carries the failure of whichever step broke: settings, statement or printing.
    // Each step runs only if the one before it succeeded, and a null pointer at the end means that
    // none raised.
    std::exception_ptr failure = settings.error();
    if (settings) {
        QCoro::Task<QByteArray> building = debtorStatement(debtor, forme, *settings);
        const Attempt<QByteArray> pdf = co_await attempt(this, std::move(building));
        failure = pdf.error();
        if (pdf) {
            const QString job = debts::StatementPdf::fileName(debtor);
            QCoro::Task<bool> printing = m_services.imprimer(*pdf, job);
            failure = (co_await attempt(this, std::move(printing))).error();
        }
    }
    if (failure)
        emit failed(QStringLiteral("Impression impossible : ") + errorText(failure));
    setBusy(false);
}

// Reads the full operation behind the invoice, then passes it to `remettre`, which does the actual
// delivery. Does nothing while another action is running or without a workspace.
QCoro::Task<void> DebtorController::remettreFacture(models::DebtInvoice facture, Remise remettre)
{
    if (!m_user || m_user->tenantId.isEmpty() || m_busy)
        co_return;
    const QString tenantId = m_user->tenantId;
    setBusy(true);
    const data::DebtRepository repository(m_user, m_client);
    auto finding = repository.facture(tenantId, facture.id);
    const Attempt<std::optional<models::FieldOperation>> found = co_await attempt(this, std::move(finding));
    std::exception_ptr failure = found.error();
    // Two levels are tested: the read succeeded, but the optional it returned is empty. It is
    // turned into an exception so that it follows the same path as a failed read, and `remettre`
    // is not called with a missing invoice.
    if (found && !*found)
        failure = std::make_exception_ptr(std::runtime_error("Exception: Facture introuvable."));
    if (!failure) {
        QCoro::Task<void> delivery = remettre(**found, tenantId);
        failure = (co_await attempt(this, std::move(delivery))).error();
    }
    if (failure)
        emit failed(errorText(failure));
    setBusy(false);
}

QCoro::Task<void> DebtorController::annuler(QString motif)
{
    if (m_busy || !mayGiveUp())
        co_return;
    // Trimmed before the test, so a reason made only of spaces is refused, and the trimmed text is
    // what gets sent.
    motif = motif.trimmed();
    if (motif.isEmpty()) {
        emit notice(QStringLiteral("Le motif est obligatoire : une créance abandonnée sans raison écrite est "
                                   "un trou que personne ne saura expliquer."));
        co_return;
    }
    setBusy(true);
    const data::DebtRepository repository(m_user, m_client);
    auto givingUp = repository.annuler(m_debtor.conversationId, motif);
    const Attempt<int> count = co_await attempt(this, std::move(givingUp));
    if (count) {
        m_modifie = true;
        // The message goes out before finished(), while the page is still there to show it. Busy
        // is already off when finished() is emitted, and no member is touched after it, so a
        // listener may close the page.
        emit succeeded(QString::number(*count) + QStringLiteral(" facture(s) sorties des relances."));
        m_busy = false;
        emit finished();
        co_return;
    }
    // On failure the debtor and the modified flag stay as they were, and turning busy off lets the
    // user try again.
    emit failed(failureText(count.error()));
    setBusy(false);
}

} // namespace zerya::state
