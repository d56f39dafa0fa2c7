/*
 * Runs a registration for the sheet and turns its progress into a busy state and an error, each
 * announced through changed(). save() hands the registration callbacks that hold a QPointer to the
 * controller, so the work can outlive the controller and still find out that it is gone. A refusal
 * then takes one of two paths: setError() while the controller lives, or the presenter's `lost`
 * once it does not.
 */
#include "operations/state/operation_sheet_controller.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "operations/services/mobile_payment_service.h"
#include "operations/services/receipt_printer.h"

#include <QPointer>

#include <utility>

namespace zerya::operations {

namespace {

// The registration, and its refusal told where the sheet was opened when
// the sheet has closed meanwhile; it holds nothing of the sheet.
QCoro::Task<std::optional<QString>> sheetRegistration(OperationRegistrationDeps deps, OperationRegistrationView view,
                                                      OperationEntry entry, std::function<void(QString)> lost)
{
    // Copied before `view` is moved into run(), because it is asked again after the await.
    const std::function<bool()> open = view.open;
    std::optional<QString> failure =
        co_await OperationRegistration::run(std::move(deps), std::move(view), std::move(entry));
    if (failure && !open() && lost)
        lost(*failure);
    co_return failure;
}

} // namespace

OperationSheetController::OperationSheetController(OperationRegistrationDeps registration, QObject* parent)
    : QObject(parent), m_registration(std::move(registration))
{
}

void OperationSheetController::setError(const QString& text)
{
    m_error = text;
    emit changed();
}

void OperationSheetController::setBusy(bool busy, const QString& label)
{
    m_busy = busy;
    // Leaving the busy state drops the label, so a label passed along with false is ignored.
    m_busyLabel = busy ? label : QString();
    emit changed();
}

QCoro::Task<std::optional<QString>> OperationSheetController::mobileBranch(QString cityId)
{
    setBusy(true, QStringLiteral("Enregistrement…"));
    Attempt<QString> idSuc = co_await attempt(
        this, services::MobilePaymentService::resoudreIdSuc(std::move(cityId), m_registration.tenantId,
                                                             m_registration.documents));
    setBusy(false);
    if (!idSuc) {
        // Comes after setBusy(false): listeners see the sheet idle first, then the reason.
        setError(zerya::errorText(idSuc.error()));
        co_return std::nullopt;
    }
    co_return std::move(*idSuc);
}

QCoro::Task<void> OperationSheetController::save(OperationEntry entry, bool closeAfter,
                                                 OperationSheetPresenter presenter)
{
    setBusy(true, QStringLiteral("Enregistrement…"));
    const QPointer<OperationSheetController> self(this);
    OperationRegistrationView view;
    view.open = [self] { return !self.isNull(); };
    view.step = [self](QString label) {
        if (self)
            self->setBusy(true, label);
    };
    view.close = [self, closeAfter] {
        if (closeAfter && self)
            emit self->closeRequested();
    };
    // Handed over without a check on `self`, since these must still work once the controller is
    // gone.
    view.notice = std::move(presenter.notice);
    view.printTicket = std::move(presenter.printTicket);
    view.openDocument = std::move(presenter.openDocument);
    // Its first stretch may already close the sheet.
    QCoro::Task<std::optional<QString>> registering =
        sheetRegistration(m_registration, std::move(view), std::move(entry), std::move(presenter.lost));
    // A QCoro task starts running as soon as it is called, so `step` or `close` may already have
    // been used here; `this` must not be touched before `self` is checked.
    endIfGone(self);
    const std::optional<QString> failure = co_await guarded(this, std::move(registering));
    setBusy(false);
    if (failure)
        setError(*failure);
}

QCoro::Task<void> OperationSheetController::printThermal(std::shared_ptr<cloud::DocumentStore> documents,
                                                         models::FieldOperation operation,
                                                         models::InvoiceSettings settings, QString tenantId)
{
    // Uses no controller state: what the print needs is moved into the call.
    co_await ReceiptPrinter::thermique(std::move(operation), std::move(settings), std::move(tenantId),
                                       ReceiptPrinter::nonSoldeesDe(std::move(documents)));
}

} // namespace zerya::operations
