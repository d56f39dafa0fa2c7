/*
 * Takes a payment on an invoice: a form reads an amount, a currency and a mode, and the choice is
 * then recorded either directly through the repository or by way of the mobile-money page.
 * PaymentForm keeps the currency, the mode and the typed text as its only state; its totals are
 * worked out again from them on demand, and redessiner() brings the widgets back in line after
 * each change. collect() is the entry point: it awaits the sheet, then calls addPayment itself or
 * hands over to encaisserParMobile(). On the mobile path addPayment runs from the callback given
 * to the page, so collect() must not record that payment too.
 */
#include "operations/ui/collections_actions/payment_collection.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/documents/document_text.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "operations/services/mobile_payment_service.h"
#include "operations/ui/collections_actions/operation_texts.h"
#include "operations/ui/payments/mobile_payment_screen.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace zerya::ui::encaissements {

namespace {

// Largest remainder still counted as settled, just under one cent so that floating-point noise
// does not leave an invoice open. With 10.00 owed, 9.995 settles it (0.005 left) but 9.99 does not
// (0.01 left).
constexpr double kPayColSolde = 0.009;

QPushButton* payColPuce(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(objectName);
    chip->setCheckable(true);
    // Exclusivity comes from redessiner(), which checks the chip matching the form's state and
    // unchecks the others. A click on the chip already chosen toggles it off for an instant, and
    // the redraw that follows checks it again.
    chip->setAutoExclusive(false);
    return chip;
}

} // namespace

PaymentForm::PaymentForm(const models::FieldOperation& op, QWidget* parent)
    : QWidget(parent)
    , m_reste(op.remainingByCurrency())
{
    setObjectName(QStringLiteral("paymentForm"));
    // With nothing owed the currency stays empty and each lookup in m_reste gives 0; collect()
    // returns before opening the form in that case.
    if (!m_reste.isEmpty())
        m_devise = m_reste.keys().first();

    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Encaisser un versement"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(theme::text::subtitle));
    column->addWidget(title);
    QString facture = QStringLiteral("Facture ") + op.invoiceNumber;
    if (op.dueDate)
        facture += QStringLiteral(" — échéance ") + documents::dateFr(op.dueDate->toLocalTime());
    auto* sub = new QLabel(facture, this);
    sub->setObjectName(QStringLiteral("paymentFormInvoice"));
    theme::ZeryaTheme::setTextRole(sub, theme::TextRole::muted);
    column->addWidget(sub);

    // Chips are needed only when there is a choice. With a single currency m_puces stays empty and
    // the first key, taken above, is the one used.
    if (m_reste.size() > 1) {
        auto* chips = new QWidget(this);
        auto* flow = new FlowLayout(chips);
        for (const QString& devise : m_reste.keys()) {
            QPushButton* chip = payColPuce(devise + QStringLiteral(" — ") + models::montantTexte(m_reste.value(devise)),
                                           QStringLiteral("paymentFormCurrency"), chips);
            // redessiner() finds the chosen chip by this property, since the chip's text also
            // carries the amount.
            chip->setProperty("devise", devise);
            connect(chip, &QPushButton::clicked, this, [this, devise] { choisirDevise(devise); });
            flow->addWidget(chip);
            m_puces << chip;
        }
        column->addWidget(chips);
    }

    m_libelle = new QLabel(this);
    column->addWidget(m_libelle);
    // Prefilled with the whole remainder, so that submitting without typing settles the invoice in
    // this currency.
    m_montant = new QLineEdit(models::montantTexte(m_reste.value(m_devise)), this);
    m_montant->setObjectName(QStringLiteral("paymentFormAmount"));
    m_montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Connected after the initial text is set: redessiner() dereferences labels and a button that
    // are created further down, so it must not run before the constructor reaches its own call at
    // the end.
    connect(m_montant, &QLineEdit::textChanged, this, [this] { redessiner(); });
    column->addWidget(m_montant);
    m_resteDu = new QLabel(this);
    theme::ZeryaTheme::setTextRole(m_resteDu, theme::TextRole::muted);
    column->addWidget(m_resteDu);

    column->addWidget(new QLabel(QStringLiteral("Moyen de paiement"), this));
    auto* modes = new QWidget(this);
    auto* modesFlow = new FlowLayout(modes);
    for (const models::PaymentMode& mode : models::PaymentMode::all()) {
        QPushButton* chip = payColPuce(mode.label, QStringLiteral("paymentFormMode"), modes);
        chip->setProperty("code", mode.code);
        connect(chip, &QPushButton::clicked, this, [this, mode] { choisirMode(mode); });
        modesFlow->addWidget(chip);
        m_modes << chip;
    }
    column->addWidget(modes);

    m_avis = new QLabel(this);
    m_avis->setObjectName(QStringLiteral("paymentFormNotice"));
    m_avis->setWordWrap(true);
    column->addWidget(m_avis);

    m_encaisser = new QPushButton(icons::icon(u"payments", theme::successGreen(), 20),
                                  QStringLiteral("Encaisser et envoyer le reçu"), this);
    m_encaisser->setObjectName(QStringLiteral("paymentFormSubmit"));
    // What leaves the form is impute(), not the typed amount: with 100 owed and 150 typed, 100 is
    // emitted and the 50 to give back is read separately through aRendre().
    connect(m_encaisser, &QPushButton::clicked, this, [this] {
        if (peutEncaisser())
            Q_EMIT choisi(impute(), m_devise, m_mode.code);
    });
    column->addWidget(m_encaisser);
    column->addStretch();

    // First fill of the labels, chips and button state; every widget it touches exists from here
    // on.
    redessiner();
    // Deferred to the event loop, once the caller has had the chance to place the form in its
    // sheet. The field is also the timer's context object, so the call is dropped if the field is
    // destroyed first.
    QTimer::singleShot(0, m_montant, [field = m_montant] { field->setFocus(); });
}

double PaymentForm::lireMontant(const QString& text)
{
    return models::montantOuZero(text);
}

// Unreadable text counts as 0 here, so callers that must tell it from a typed zero parse the text
// themselves, as avis() and peutEncaisser() do.
double PaymentForm::valeur() const
{
    return lireMontant(m_montant->text());
}

// The difference is floored at 0, so an overpayment settles the invoice as well. Unreadable text
// is read as 0 and can give a meaningless answer, which is why avis() and redessiner() test
// readability first.
bool PaymentForm::solde() const
{
    return std::max(0.0, m_reste.value(m_devise) - valeur()) <= kPayColSolde;
}

// In cents, so that 5 on 0.95 gives back exactly 4.05.
double PaymentForm::aRendre() const
{
    // Both sides are rounded to whole cents before they are compared, so a difference below a cent
    // never shows up as change: 150 on 100 gives 15000 - 10000 = 5000 cents, that is 50.
    const qint64 recu = std::llround(valeur() * 100);
    const qint64 du = std::llround(m_reste.value(m_devise) * 100);
    return recu > du ? double(recu - du) / 100 : 0;
}

// Adds up with aRendre() to the amount received when there is change: 150 on 100 gives 100 here
// and 50 there. Without change the typed value passes as is, so 60 on 100 stays 60.
double PaymentForm::impute() const
{
    return aRendre() > 0 ? double(std::llround(m_reste.value(m_devise) * 100)) / 100 : valeur();
}

QString PaymentForm::avis() const
{
    // Comes first because the figures below would treat unreadable text as 0 and announce a wrong
    // remainder.
    if (const models::MontantSaisi lu = models::lireMontantSaisi(m_montant->text()); !lu.ok())
        return lu.erreur;
    if (solde()) {
        QString text = QStringLiteral("✅ Ce versement solde la facture. Le contact passera en « Client ».");
        // The invoice takes what it is owed, never more: the rest goes back to the client.
        if (const double rendu = aRendre(); rendu > 0) {
            // The mode decides the wording of an overpayment. A mobile-money customer is asked for
            // the capped amount only, so there is nothing to give back; with the other modes the
            // money is already in hand and the change is spelled out.
            const QString du = models::montantTexte(impute()) + QLatin1Char(' ') + m_devise;
            text += services::MobilePaymentService::estMobile(m_mode.code)
                        ? QStringLiteral(" Seuls ") + du + QStringLiteral(" seront demandés au client.")
                        : QStringLiteral(" ") + du + QStringLiteral(" imputés, à rendre au client : ") +
                              models::montantTexte(rendu) + QLatin1Char(' ') + m_devise + QLatin1Char('.');
        }
        return text;
    }
    // Partial payment: 60 on 100 announces 40 still to collect.
    const double left = std::max(0.0, m_reste.value(m_devise) - valeur());
    return QStringLiteral("Après ce versement, il restera ") + models::montantTexte(left) + QLatin1Char(' ') + m_devise
        + QStringLiteral(" à percevoir.");
}

// Reads the text with the strict parser, so unreadable input is refused like zero and negative
// amounts. An amount above the remainder is accepted, since impute() caps it.
bool PaymentForm::peutEncaisser() const
{
    const models::MontantSaisi lu = models::lireMontantSaisi(m_montant->text());
    return lu.ok() && lu.valeur > 0;
}

void PaymentForm::choisirDevise(const QString& devise)
{
    // A currency without a remainder has no amount to propose, so the current choice is kept.
    if (!m_reste.contains(devise))
        return;
    m_devise = devise;
    m_montant->setText(models::montantTexte(m_reste.value(devise)));
    // setText() already redraws through textChanged, but not when the new text equals the old one.
    // If 50 is owed in both currencies, only this call moves the checked chip and updates the
    // labels.
    redessiner();
}

void PaymentForm::choisirMode(const models::PaymentMode& mode)
{
    m_mode = mode;
    redessiner();
}

void PaymentForm::redessiner()
{
    for (QPushButton* chip : std::as_const(m_puces))
        chip->setChecked(chip->property("devise").toString() == m_devise);
    for (QPushButton* chip : std::as_const(m_modes))
        chip->setChecked(chip->property("code").toInt() == m_mode.code);
    m_libelle->setText(QStringLiteral("Montant reçu (") + m_devise + QStringLiteral(")"));
    m_resteDu->setText(QStringLiteral("Reste dû : ") + models::montantTexte(m_reste.value(m_devise)) + QLatin1Char(' ')
                       + m_devise);
    // Readability takes precedence over solde() in the colour: red for text that can't be read,
    // green when the invoice is settled, orange when something stays due.
    const bool lisible = models::lireMontantSaisi(m_montant->text()).ok();
    const QColor colour = !lisible ? theme::brandRed() : solde() ? theme::successGreen() : theme::warningOrange();
    m_avis->setText(avis());
    m_avis->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colour)));
    m_encaisser->setEnabled(peutEncaisser());
}

namespace {

// The form's sheet, built outside any coroutine.
SheetBuilder payColFormBuilder(models::FieldOperation op, std::shared_ptr<std::optional<PaiementChoisi>> chosen)
{
    // `chosen` is shared with demanderPaiement(), which reads it once the sheet has closed. It
    // must be filled before pop(), and it stays empty when the form is never submitted.
    return [op, chosen](ZeryaSheet& sheet) {
        auto* form = new PaymentForm(op);
        // The signal carries only the mode's code, so the handler ignores that argument and takes
        // the full mode from the form, along with the change.
        QObject::connect(form, &PaymentForm::choisi, form,
                         [&sheet, chosen, form](double montant, const QString& devise, int) {
                             *chosen = PaiementChoisi{montant, devise, form->mode(), form->aRendre()};
                             sheet.pop(true);
                         });
        return form;
    };
}

// Records the payment the mobile-money page confirmed, with its transaction.
QCoro::Task<void> payColMobilePaid(std::shared_ptr<const data::OperationRepository> repository, QString operationId,
                                   models::PaymentMode mode, double montant, QString devise, QString transactionId)
{
    // The arguments were taken by value and live in the coroutine's frame, so the recording does
    // not depend on the callback that started it. The returned bool is not used; a failure travels
    // to the awaiting page as an exception.
    QCoro::Task<bool> sent = repository->addPayment(devise, operationId, mode, montant, transactionId);
    co_await std::move(sent);
}

} // namespace

QCoro::Task<std::optional<PaiementChoisi>> demanderPaiement(QWidget* anchor, models::FieldOperation op)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    auto chosen = std::make_shared<std::optional<PaiementChoisi>>();
    SheetBuilder builder = payColFormBuilder(std::move(op), chosen);
    QCoro::Task<QVariant> shown = showZeryaSheet(anchor, std::move(builder), options);
    co_await std::move(shown);
    // The sheet's own result is ignored: an empty `chosen` is what tells a dismissal from a
    // submission.
    co_return *chosen;
}

QCoro::Task<void> collect(QWidget* anchor, models::FieldOperation op, OperationActionsContext context)
{
    // Ends silently when there is no widget to anchor the sheet, no repository to record with, or
    // nothing left to pay.
    if (!anchor || !context.repository || op.remainingByCurrency().isEmpty())
        co_return;
    QCoro::Task<std::optional<PaiementChoisi>> asking = demanderPaiement(anchor, op);
    const std::optional<PaiementChoisi> choix = co_await guarded(anchor, std::move(asking));
    if (!choix)
        co_return;
    if (services::MobilePaymentService::estMobile(choix->mode.code)) {
        co_await encaisserParMobile(anchor, op, context, *choix);
        co_return;
    }

    if (context.setBusy)
        context.setBusy(true);
    // Returns once the server answered, or once the payment sits in this
    // device's queue: only then is it reported as recorded.
    QCoro::Task<bool> paying = context.repository->addPayment(choix->devise, op.id, choix->mode, choix->montant);
    // An error comes back as a value here instead of being thrown, so the busy state below is
    // released after a failed recording too.
    const Attempt<bool> settled = co_await attempt(anchor, std::move(paying));
    if (!settled)
        SnackBar::showMessage(anchor, failureText(settled.error()), SnackKind::Failure, 7000, true);
    else {
        // Reminds the cashier of the change once the payment is recorded: 150 received on 100 adds
        // 50 to give back to the message.
        const QString rendu = choix->aRendre > 0 ? QStringLiteral(" À rendre : ") + models::montantTexte(choix->aRendre) +
                                                       QLatin1Char(' ') + choix->devise + QLatin1Char('.')
                                                 : QString();
        // The bool tells the two successes apart: true announces the invoice as settled, false a
        // payment that was only recorded.
        SnackBar::success(anchor, (*settled ? QStringLiteral("Facture ") + op.invoiceNumber + QStringLiteral(" soldée ✅")
                                            : QStringLiteral("Versement enregistré, reçu envoyé ✅")) +
                                      rendu);
    }
    if (context.setBusy)
        context.setBusy(false);
}

QCoro::Task<void> encaisserParMobile(QWidget* anchor, models::FieldOperation op, OperationActionsContext context,
                                     PaiementChoisi choix)
{
    const std::optional<models::AppUser> user = signedInUser(context);
    if (!user || !anchor || !context.repository)
        co_return;
    // Becomes null if the anchor is destroyed during one of the awaits below, which the raw
    // pointer could not reveal.
    QPointer<QWidget> guard(anchor);
    if (context.setBusy)
        context.setBusy(true);
    QString idm;
    QString idSuc;
    // Kept aside instead of being reported in the handler, so that the checks and the release of
    // the busy state run the same way after success and failure.
    std::exception_ptr failure;
    try {
        const data::CatalogRepository catalog(user->tenantId, context.documents);
        QCoro::Task<models::InvoiceSettings> read = catalog.fetchInvoice();
        const models::InvoiceSettings settings = co_await std::move(read);
        QCoro::Task<QString> branch =
            services::MobilePaymentService::resoudreIdSuc(user->cityId, user->tenantId, context.documents);
        idSuc = co_await std::move(branch);
        idm = services::MobilePaymentService::idmPour(settings.crmIdm, user->tenantId);
    } catch (...) {
        failure = std::current_exception();
    }
    endIfGone(guard);
    // Released before the payment page opens: busy covers only the reading of the settings and the
    // branch.
    if (context.setBusy)
        context.setBusy(false);
    if (failure) {
        SnackBar::failure(guard, failureText(failure));
        co_return;
    }

    const models::PaymentMode mode = choix.mode;
    // The page receives both names: the mode's own label for display and this one, which falls
    // back to the label when no specific one is set or it is empty.
    const QString modePaiement = mode.dosraLabel && !mode.dosraLabel->isEmpty() ? *mode.dosraLabel : mode.label;
    // Holds the single currency chosen, with the amount already capped by impute(): 150 typed on
    // 100 owed asks the customer for 100.
    QMap<QString, double> montants{{choix.devise, choix.montant}};
    // The company name is preferred and the contact's name used when it is blank; the payer's
    // number likewise falls back from WhatsApp to the operation's phone.
    const QString client = op.client.entreprise.trimmed().isEmpty() ? op.contactName : op.client.entreprise.trimmed();
    const QString payeur = op.client.telWhatsapp.trimmed().isEmpty() ? op.phone : op.client.telWhatsapp.trimmed();
    const std::shared_ptr<const data::OperationRepository> repository = context.repository;
    const QString operationId = op.id;
    // The payment names the gateway's transaction, which the server checks.
    MobilePaymentScreen::Encaissement onPaid = [repository, operationId, mode](double montant, QString devise,
                                                                              QString transactionId) {
        return payColMobilePaid(repository, operationId, mode, montant, std::move(devise), std::move(transactionId));
    };

    std::optional<bool> result;
    try {
        QCoro::Task<std::optional<bool>> page =
            MobilePaymentScreen::ouvrir(guard, idm, idSuc, mode.label, modePaiement, montants, client,
                                        std::move(onPaid), payeur, user->displayName, op.client.email);
        result = co_await std::move(page);
    } catch (...) {
        failure = std::current_exception();
    }
    endIfGone(guard);
    // Three outcomes: an exception shows its text, true confirms the payment, and both false and
    // no answer count as a payment that did not go through.
    if (failure)
        SnackBar::failure(guard, failureText(failure));
    else if (result.value_or(false))
        SnackBar::showMessage(guard, QStringLiteral("Versement encaissé par ") + mode.label + QStringLiteral(" ✅"),
                              SnackKind::Success, 6000, true);
    else
        SnackBar::showMessage(guard,
                              QStringLiteral("Paiement non abouti : rien n'a été imputé sur ") + op.invoiceNumber
                                  + QStringLiteral("."),
                              SnackKind::Partial, 6000, true);
    if (context.setBusy)
        context.setBusy(false);
}

} // namespace zerya::ui::encaissements
