/*
 * Shows the form for taking a payment from one debtor and drives the recording of it. The choices,
 * busy flag and error live in m_settling, while the amount lives in the text field alone and is
 * parsed again whenever it is needed. Clicks on the choices go to m_settling, whose changed signal
 * repaints the form; typing repaints it directly. Submitting goes through valider(), which records
 * at once or first opens the mobile payment page, whose step calls back into the same recording.
 * The value given to the sheet on closing becomes the result of show().
 */
#include "debts/ui/settle_debt_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "operations/services/mobile_payment_service.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zerya::ui {


namespace {

// Chips are not in a button group, so nothing makes them exclusive by themselves. redessiner()
// sets the checked state of each one from m_settling, and the object name given here is what it
// compares for currencies.
QPushButton* settleChip(const QString& text, const QString& name, QWidget* parent)
{
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(name);
    chip->setCheckable(true);
    return chip;
}

QLabel* settleCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

} // namespace

// The order matters: m_settling must exist before the first redraw reads it, and construire() must
// have created the field before remplirTotal() writes to it. The changed signal is connected last,
// when every widget that redessiner() touches is there.
SettleDebtSheet::SettleDebtSheet(Deps deps, ZeryaSheet* sheet, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("settleDebtSheet"));
    state::DebtSettling::Services services;
    services.lireReglages = m_deps.lireReglages;
    services.idSuc = m_deps.idSuc;
    // The sheet is the QObject parent, so m_settling is deleted with it and needs no delete of its
    // own.
    m_settling = new state::DebtSettling(m_deps.debtor, m_deps.user, m_deps.client, std::move(services), this);
    construire();
    remplirTotal();
    connect(m_settling, &state::DebtSettling::changed, this, [this] { redessiner(); });
}

// Nothing caches the parsed amount. The preview, the submit button and the recording each read the
// field at the moment they run.
double SettleDebtSheet::saisi() const
{
    return models::lireMontant(m_amount->text());
}

// Creates the fixed widgets once. The amount caption, the preview rows, the error and the text of
// the submit button are left empty here, because redessiner() fills them from the current state.
void SettleDebtSheet::construire()
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Encaisser — ") + m_deps.debtor.nom(), this);
    title->setObjectName(QStringLiteral("settleTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(theme::ZeryaTheme::scaled(bold, 1.2));
    layout->addWidget(title);
    layout->addWidget(settleCaption(QStringLiteral("Doit ") + models::montantsTexte(m_deps.debtor.reste)
                                        + QStringLiteral(" sur ") + QString::number(m_deps.debtor.factures.size())
                                        + QStringLiteral(" facture(s)."),
                                    this));

    const QStringList devises = m_deps.debtor.devises();
    // With a single currency there is nothing to choose: the row is left out, m_deviseChips stays
    // empty and the currency loop in redessiner() does nothing.
    if (devises.size() >= 2) {
        layout->addWidget(settleCaption(QStringLiteral("Devise encaissée"), this));
        auto* row = new QHBoxLayout;
        for (const QString& code : devises) {
            QPushButton* chip = settleChip(code + QStringLiteral(" — ") + models::montantTexte(m_deps.debtor.reste.value(code), code),
                                           QStringLiteral("settleCurrency_") + code, this);
            // The code is captured by value, since the loop's reference is gone by the time the
            // chip is clicked.
            connect(chip, &QPushButton::clicked, this, [this, code] { choisirDevise(code); });
            m_deviseChips.append(chip);
            row->addWidget(chip);
        }
        row->addStretch();
        layout->addLayout(row);
        auto* note = settleCaption(QStringLiteral("Une monnaie ne solde jamais une facture libellée dans une autre : "
                                                  "chaque devise s'encaisse à part."),
                                   this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }

    m_amountLabel = settleCaption(QString(), this);
    m_amountLabel->setObjectName(QStringLiteral("settleAmountLabel"));
    layout->addWidget(m_amountLabel);
    auto* amountRow = new QHBoxLayout;
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("settleAmount"));
    // The pattern limits the characters, not the shape: "12,50" passes, but so do "1.2.3" and an
    // empty field. What such a text is worth is left to lireMontant() in saisi().
    m_amount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), m_amount));
    // textChanged also fires when the text is set by code, so the "Tout" button and a change of
    // currency refresh the preview just as typing does.
    connect(m_amount, &QLineEdit::textChanged, this, [this] { redessiner(); });
    m_tout = new QPushButton(QStringLiteral("Tout"), this);
    m_tout->setObjectName(QStringLiteral("settleAll"));
    connect(m_tout, &QPushButton::clicked, this, [this] { remplirTotal(); });
    amountRow->addWidget(m_amount, 1);
    amountRow->addWidget(m_tout);
    layout->addLayout(amountRow);
    m_amount->setFocus();

    layout->addWidget(settleCaption(QStringLiteral("Mode de paiement"), this));
    auto* modes = new QWidget(this);
    auto* flow = new FlowLayout(modes);
    for (const models::PaymentMode& mode : models::PaymentMode::all()) {
        QPushButton* chip = settleChip(mode.label, QStringLiteral("settleMode_%1").arg(mode.code), modes);
        // Keeps the numeric code on the chip, so that redessiner() can compare it with the current
        // mode without taking the object name apart.
        chip->setProperty("code", mode.code);
        connect(chip, &QPushButton::clicked, this, [this, mode] { choisirMode(mode); });
        m_modeChips.append(chip);
        flow->addWidget(chip);
    }
    layout->addWidget(modes);

    layout->addWidget(settleCaption(QStringLiteral("Quelles factures solder en premier ?"), this));
    auto* order = new QHBoxLayout;
    m_anciennes = settleChip(QStringLiteral("Les plus anciennes"), QStringLiteral("settleOrder_anciennes"), this);
    m_recentes = settleChip(QStringLiteral("Les plus récentes"), QStringLiteral("settleOrder_recentes"), this);
    connect(m_anciennes, &QPushButton::clicked, this, [this] { choisirOrdre(QStringLiteral("anciennes")); });
    connect(m_recentes, &QPushButton::clicked, this, [this] { choisirOrdre(QStringLiteral("recentes")); });
    order->addWidget(m_anciennes);
    order->addWidget(m_recentes);
    layout->addLayout(order);

    m_preview = new QWidget(this);
    m_preview->setObjectName(QStringLiteral("settlePreview"));
    m_previewLayout = new QVBoxLayout(m_preview);
    layout->addWidget(m_preview);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("settleError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    layout->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout;
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("settleCancel"));
    theme::ZeryaTheme::makeOutlined(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] { fermer(false); });
    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("settleSubmit"));
    m_submit->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(theme::css(theme::successGreen())));
    // valider() is a coroutine, so the click only starts it. Nothing is left to do when it ends,
    // hence the empty continuation: closing and messages are handled inside.
    connect(m_submit, &QPushButton::clicked, this, [this] { QCoro::connect(valider(), this, [] {}); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_submit, 2);
    layout->addLayout(buttons);
    layout->addStretch();
}

// Repaints everything from m_settling and the amount field, keeping no state of its own, so it can
// run any number of times. It must not write to m_amount: that would fire textChanged and enter
// this method again.
void SettleDebtSheet::redessiner()
{
    const QString devise = m_settling->devise();
    const bool occupe = m_settling->busy();
    for (QPushButton* chip : m_deviseChips) {
        // The chip built for "USD" is named "settleCurrency_USD", so it is checked exactly when
        // the current currency is "USD". The prefix has to stay the same as in construire().
        chip->setChecked(chip->objectName() == QStringLiteral("settleCurrency_") + devise);
        chip->setEnabled(!occupe);
    }
    for (QPushButton* chip : m_modeChips) {
        chip->setChecked(chip->property("code").toInt() == m_settling->mode().code);
        chip->setEnabled(!occupe);
    }
    m_anciennes->setChecked(m_settling->ordre() == QStringLiteral("anciennes"));
    m_recentes->setChecked(m_settling->ordre() == QStringLiteral("recentes"));
    m_anciennes->setEnabled(!occupe);
    m_recentes->setEnabled(!occupe);
    m_tout->setEnabled(!occupe);
    m_amountLabel->setText(QStringLiteral("Montant reçu (") + devise + QLatin1Char(')'));

    const double montant = saisi();
    // With 100 due and 120 typed this is 20, the surplus quoted in the warning. It is negative for
    // a partial payment, and is shown only when depasse() says the amount is too high.
    const double depassement = montant - totalDu();
    const bool depasse = m_settling->depasse(montant);
    // The rows of the previous pass must go first, otherwise each key press would add another
    // preview under the old one.
    clearLayout(m_previewLayout);
    m_preview->setVisible(montant > 0);
    // An empty preview is hidden rather than shown for a zero amount. Above zero it holds either
    // the excess warning or the spread over invoices, never both.
    if (montant > 0) {
        if (depasse) {
            auto* box = new QLabel(QStringLiteral("Ce montant dépasse la dette de ") + models::montantTexte(depassement, devise)
                                       + QStringLiteral(". On n'encaisse jamais plus que ce qui est dû — corrigez, ou "
                                                        "enregistrez le surplus comme une nouvelle vente."),
                                   m_preview);
            box->setObjectName(QStringLiteral("settleExcess"));
            box->setWordWrap(true);
            // The two colours go in through one arg() call, which fills %1 and %2 together; the
            // two numbers then take %3 and %4 in turn.
            box->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: %3px; border-radius: %4px;")
                                   .arg(theme::css(theme::brandRed(0.08)), theme::css(theme::brandRed()))
                                   .arg(theme::space::s)
                                   .arg(theme::radius::s));
            m_previewLayout->addWidget(box);
        } else {
            auto* head = new QLabel(QStringLiteral("Ce versement va se répartir ainsi"), m_preview);
            m_previewLayout->addWidget(head);
            const QList<models::Imputation> rows = apercu();
            for (const models::Imputation& row : rows) {
                auto* line = new QHBoxLayout;
                // A row marked solde is an invoice this payment closes: tick, "soldée" and green.
                // Otherwise the payment covers a part of it: half-filled circle, "partiel" and
                // orange.
                auto* label = new QLabel((row.solde ? QStringLiteral("✔ ") : QStringLiteral("◔ "))
                                             + row.facture.invoiceNumber
                                             + (row.solde ? QStringLiteral(" — soldée") : QStringLiteral(" — partiel")),
                                         m_preview);
                label->setObjectName(QStringLiteral("settleRow"));
                label->setStyleSheet(QStringLiteral("color: %1;").arg(
                    theme::css(row.solde ? theme::successGreen() : theme::warningOrange())));
                // The label is rich text for the sake of the bold tag, so the formatted amount is
                // escaped before it is placed inside.
                auto* amount = new QLabel(
                    QStringLiteral("<b>%1</b>").arg(models::montantTexte(row.montant, devise).toHtmlEscaped()), m_preview);
                amount->setObjectName(QStringLiteral("settleRowAmount"));
                amount->setTextFormat(Qt::RichText);
                line->addWidget(label, 1);
                line->addWidget(amount);
                m_previewLayout->addLayout(line);
            }
            // An amount can be within the limit and still have no invoice to go to; a caption then
            // says so in place of the rows.
            if (rows.isEmpty())
                m_previewLayout->addWidget(settleCaption(
                    QStringLiteral("Aucune facture ouverte en ") + devise + QLatin1Char('.'), m_preview));
            m_previewLayout->addWidget(theme::ZeryaTheme::divider(m_preview));
            auto* bilan = new QHBoxLayout;
            bilan->addWidget(new QLabel(QStringLiteral("Restera dû après ce versement"), m_preview), 1);
            // What is left after the payment: 100 due and 30 typed shows 70. This branch runs only
            // when depasse() is false.
            auto* restera = new QLabel(
                QStringLiteral("<b>%1</b>").arg(models::montantTexte(totalDu() - montant, devise).toHtmlEscaped()), m_preview);
            restera->setObjectName(QStringLiteral("settleRemaining"));
            restera->setTextFormat(Qt::RichText);
            bilan->addWidget(restera);
            m_previewLayout->addLayout(bilan);
        }
    }

    m_errorLabel->setText(m_settling->error());
    // Hidden when there is no error, so that an empty label takes no room in the layout.
    m_errorLabel->setVisible(!m_settling->error().isEmpty());
    m_cancel->setEnabled(!occupe);
    m_submit->setText(occupe ? QStringLiteral("…") : QStringLiteral("Encaisser ") + models::montantTexte(montant, devise));
    // mayRecord() has the last word on whether this amount can be submitted. valider() reads the
    // button's enabled state back, so this line also guards calls that do not come from a click.
    m_submit->setEnabled(m_settling->mayRecord(montant));
}

// Redraws explicitly because setText() emits no textChanged when the text is unchanged, for
// example when 50 is due in both the old and the new currency.
void SettleDebtSheet::remplirTotal()
{
    m_amount->setText(models::montantSaisie(totalDu()));
    redessiner();
}

void SettleDebtSheet::choisirDevise(const QString& devise)
{
    // The typed amount belonged to the previous currency, so it is replaced by the total due in
    // the new one. When m_settling answers false, the field keeps what was typed.
    if (m_settling->choisirDevise(devise))
        remplirTotal();
}

// No redraw here: the chips follow through the changed signal of m_settling, as they do for the
// order.
void SettleDebtSheet::choisirMode(const models::PaymentMode& mode)
{
    m_settling->choisirMode(mode);
}

void SettleDebtSheet::choisirOrdre(const QString& ordre)
{
    m_settling->choisirOrdre(ordre);
}

void SettleDebtSheet::fermer(bool valeur)
{
    // The pointer is a QPointer and may be null, either because the form was built without a sheet
    // or because the sheet has been destroyed.
    if (m_sheet)
        m_sheet->pop(valeur);
}

QCoro::Task<void> SettleDebtSheet::valider()
{
    // The method is public and can be called without the button, so it checks again. A second call
    // while a recording is running ends here without effect.
    if (busy() || !m_submit->isEnabled())
        co_return;
    if (services::MobilePaymentService::estMobile(mode().code))
        co_await payerParMobile();
    else
        co_await imputer(false);
}

// A failure is shown in the error line and raised again, so that the
// mobile payment page, which runs this once the money has moved, never
// reports the payment as recorded when it was not.
QCoro::Task<void> SettleDebtSheet::imputer(bool silencieux)
{
    // Not a guarded wait: the payment page hears how the recording ended
    // even when the sheet was closed meanwhile.
    QPointer<SettleDebtSheet> self(this);
    // Declared outside the try block because it is shown after it, once the sheet is known to be
    // still there.
    QString message;
    try {
        message = co_await m_settling->encaisser(saisi());
    } catch (...) {
        // Only the local parameter is read here, since the sheet may already be destroyed. On the
        // direct path the failure stops at this point and the form stays open for another attempt.
        if (silencieux)
            throw;
        co_return;
    }
    // Ends here once the sheet is gone: the payment page's step takes the
    // recording as done.
    endIfGone(self);
    // Over the screen below: the sheet is closing.
    SnackBar::showMessage(m_sheet && m_sheet->parentWidget() ? m_sheet->parentWidget() : this, message,
                          SnackKind::Success, 5000);
    // In silent mode the payment page is still in front; payerParMobile() closes the sheet itself
    // once that page has reported its result.
    if (!silencieux)
        fermer(true);
}

// Prepares the payment, opens the page with a step that records the money, then reads two results:
// what the page returned and whether the recording failed. The sheet closes with true only when
// both are good.
QCoro::Task<void> SettleDebtSheet::payerParMobile()
{
    if (!m_deps.user)
        co_return;
    QPointer<SettleDebtSheet> self(this);
    // A copy held by the coroutine, so the name passed to the page does not depend on m_deps
    // across the wait.
    const models::AppUser user = *m_deps.user;
    QCoro::Task<std::optional<state::DebtSettling::Mobile>> preparing = m_settling->preparerMobile();
    const std::optional<state::DebtSettling::Mobile> mobile = co_await guarded(this, std::move(preparing));
    if (!mobile)
        co_return;
    // An opener given in Deps wins over the shared one. With neither, no page can be opened and
    // the attempt is marked as not completed.
    const OuvrirPaiementMobile ouvrir = m_deps.ouvrirMobile ? m_deps.ouvrirMobile : ouvrirPaiementMobile();
    if (!ouvrir) {
        m_settling->mobileNonAbouti();
        co_return;
    }
    // Shared because the step is moved into the page's arguments while this coroutine still has to
    // read the flag afterwards. It tells a failed recording apart from a payment that did not
    // complete.
    auto echec = std::make_shared<bool>(false);
    EncaissementMobile etape = [self, echec](double, QString, QString) -> QCoro::Task<void> {
        // OwnerGone has opposite meanings in the two try blocks. Before the recording it means
        // nothing was saved, so it becomes an error the page can show; after it, the recording is
        // done and the step ends normally.
        try {
            endIfGone(self);
        } catch (const OwnerGone&) {
            throw UserFacingError(QString::fromUtf8("la fiche d'encaissement a été fermée"));
        }
        try {
            co_await self->imputer(true);
        } catch (const OwnerGone&) {
            // Recorded: only the sheet was closed meanwhile.
        } catch (...) {
            *echec = true;
            throw;
        }
    };
    // The page takes amounts by currency, but this sheet handles one at a time, so the map has a
    // single entry such as {"USD": 25}.
    QMap<QString, double> montants;
    montants.insert(devise(), saisi());
    // The this-> is needed: the local variable hides the method of the same name from its own
    // initializer.
    const models::PaymentMode mode = this->mode();
    // Values are matched to the members by position, and several neighbours are plain strings, so
    // a swapped pair could go unnoticed by the compiler.
    session::MobilePaymentArgs args{mobile->idm,          mobile->idSuc,       mode.label,
                                    mobile->operateur,    std::move(montants), m_deps.debtor.nom(),
                                    std::move(etape),     m_deps.debtor.phone, user.displayName};
    QCoro::Task<std::optional<bool>> page = ouvrir(this, std::move(args));
    const std::optional<bool> paye = co_await guarded(this, std::move(page));
    // The comparison is false both for an empty optional and for false, so a dismissed page and a
    // refused payment are treated alike.
    if (paye == true && !*echec) {
        fermer(true);
        co_return;
    }
    // A failed recording keeps its own message in the error line.
    if (!*echec)
        m_settling->mobileNonAbouti();
}

QCoro::Task<std::optional<bool>> SettleDebtSheet::show(QWidget* context, Deps deps)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.heightRange = std::pair{0.5, 0.95};
    // The builder's copies share this one Deps, and each sheet built from it receives its own
    // copy.
    auto shared = std::make_shared<Deps>(std::move(deps));
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [shared](ZeryaSheet& sheet) -> QWidget* { return new SettleDebtSheet(*shared, &sheet); };
    const QVariant value = co_await showZeryaSheet(context, builder, options);
    // An invalid value means the sheet went away without fermer() giving one, which is kept
    // distinct from the false sent by "Annuler".
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toBool();
}

} // namespace zerya::ui
