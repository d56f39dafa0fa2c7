#include "debts/ui/settle_debt_sheet.h"

#include "base/errors.h"
#include "base/ids.h"
#include "catalogue/data/catalog_repository.h"
#include "common/theme/zerya_theme.h"
#include "debts/data/debt_repository.h"
#include "operations/services/mobile_payment_service.h"
#include "widgets/clear_layout.h"
#include "widgets/flow_layout.h"
#include "widgets/snack_bar.h"
#include "widgets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zerya::ui {

using models::montantFr;

namespace {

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
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::ZeryaTheme::current().hint)));
    return label;
}

} // namespace

SettleDebtSheet::SettleDebtSheet(Deps deps, ZeryaSheet* sheet, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("settleDebtSheet"));
    const QStringList devises = m_deps.debtor.devises();
    m_devise = devises.isEmpty() ? QStringLiteral("USD") : devises.first();
    m_mode = models::PaymentMode{}; // code 1 "Cash", whatever the workspace calls it
    m_cle = newUuid();
    construire();
    remplirTotal();
}

double SettleDebtSheet::saisi() const
{
    return models::lireMontant(m_amount->text());
}

double SettleDebtSheet::totalDu() const
{
    return m_deps.debtor.reste.value(m_devise);
}

QList<models::Imputation> SettleDebtSheet::apercu() const
{
    return models::cascade(m_deps.debtor, m_devise, m_ordre, saisi());
}

void SettleDebtSheet::construire()
{
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Encaisser — ") + m_deps.debtor.nom(), this);
    title->setObjectName(QStringLiteral("settleTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(theme::ZeryaTheme::scaled(bold, 1.2));
    layout->addWidget(title);
    layout->addWidget(settleCaption(QStringLiteral("Doit ") + models::montantsFr(m_deps.debtor.reste)
                                        + QStringLiteral(" sur ") + QString::number(m_deps.debtor.factures.size())
                                        + QStringLiteral(" facture(s)."),
                                    this));

    const QStringList devises = m_deps.debtor.devises();
    if (devises.size() >= 2) {
        layout->addWidget(settleCaption(QStringLiteral("Devise encaissée"), this));
        auto* row = new QHBoxLayout;
        for (const QString& code : devises) {
            QPushButton* chip = settleChip(code + QStringLiteral(" — ") + montantFr(m_deps.debtor.reste.value(code), code),
                                           QStringLiteral("settleCurrency_") + code, this);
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
    m_amount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), m_amount));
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
    connect(m_submit, &QPushButton::clicked, this, [this] { valider(); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_submit, 2);
    layout->addLayout(buttons);
    layout->addStretch();
}

void SettleDebtSheet::redessiner()
{
    for (QPushButton* chip : m_deviseChips) {
        chip->setChecked(chip->objectName() == QStringLiteral("settleCurrency_") + m_devise);
        chip->setEnabled(!m_busy);
    }
    for (QPushButton* chip : m_modeChips) {
        chip->setChecked(chip->property("code").toInt() == m_mode.code);
        chip->setEnabled(!m_busy);
    }
    m_anciennes->setChecked(m_ordre == QStringLiteral("anciennes"));
    m_recentes->setChecked(m_ordre == QStringLiteral("recentes"));
    m_anciennes->setEnabled(!m_busy);
    m_recentes->setEnabled(!m_busy);
    m_tout->setEnabled(!m_busy);
    m_amountLabel->setText(QStringLiteral("Montant reçu (") + m_devise + QLatin1Char(')'));

    const double montant = saisi();
    const double depassement = montant - totalDu();
    clearLayout(m_previewLayout);
    m_preview->setVisible(montant > 0);
    if (montant > 0) {
        if (depassement > models::kToleranceDette) {
            auto* box = new QLabel(QStringLiteral("Ce montant dépasse la dette de ") + montantFr(depassement, m_devise)
                                       + QStringLiteral(". On n'encaisse jamais plus que ce qui est dû — corrigez, ou "
                                                        "enregistrez le surplus comme une nouvelle vente."),
                                   m_preview);
            box->setObjectName(QStringLiteral("settleExcess"));
            box->setWordWrap(true);
            box->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 8px; border-radius: 6px;")
                                   .arg(theme::css(theme::brandRed(0.08)), theme::css(theme::brandRed())));
            m_previewLayout->addWidget(box);
        } else {
            auto* head = new QLabel(QStringLiteral("Ce versement va se répartir ainsi"), m_preview);
            m_previewLayout->addWidget(head);
            const QList<models::Imputation> rows = apercu();
            for (const models::Imputation& row : rows) {
                auto* line = new QHBoxLayout;
                auto* label = new QLabel((row.solde ? QStringLiteral("✔ ") : QStringLiteral("◔ "))
                                             + row.facture.invoiceNumber
                                             + (row.solde ? QStringLiteral(" — soldée") : QStringLiteral(" — partiel")),
                                         m_preview);
                label->setObjectName(QStringLiteral("settleRow"));
                label->setStyleSheet(QStringLiteral("color: %1;").arg(
                    theme::css(row.solde ? theme::successGreen() : theme::warningOrange())));
                auto* amount = new QLabel(
                    QStringLiteral("<b>%1</b>").arg(montantFr(row.montant, m_devise).toHtmlEscaped()), m_preview);
                amount->setObjectName(QStringLiteral("settleRowAmount"));
                amount->setTextFormat(Qt::RichText);
                line->addWidget(label, 1);
                line->addWidget(amount);
                m_previewLayout->addLayout(line);
            }
            if (rows.isEmpty())
                m_previewLayout->addWidget(settleCaption(
                    QStringLiteral("Aucune facture ouverte en ") + m_devise + QLatin1Char('.'), m_preview));
            m_previewLayout->addWidget(theme::ZeryaTheme::divider(m_preview));
            auto* bilan = new QHBoxLayout;
            bilan->addWidget(new QLabel(QStringLiteral("Restera dû après ce versement"), m_preview), 1);
            auto* restera = new QLabel(
                QStringLiteral("<b>%1</b>").arg(montantFr(totalDu() - montant, m_devise).toHtmlEscaped()), m_preview);
            restera->setObjectName(QStringLiteral("settleRemaining"));
            restera->setTextFormat(Qt::RichText);
            bilan->addWidget(restera);
            m_previewLayout->addLayout(bilan);
        }
    }

    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_cancel->setEnabled(!m_busy);
    m_submit->setText(m_busy ? QStringLiteral("…") : QStringLiteral("Encaisser ") + montantFr(montant, m_devise));
    m_submit->setEnabled(!m_busy && montant > 0 && depassement <= models::kToleranceDette);
}

void SettleDebtSheet::remplirTotal()
{
    m_amount->setText(models::montantSaisie(totalDu()));
    redessiner();
}

void SettleDebtSheet::choisirDevise(const QString& devise)
{
    if (m_busy)
        return;
    m_devise = devise;
    remplirTotal();
}

void SettleDebtSheet::choisirMode(const models::PaymentMode& mode)
{
    if (m_busy)
        return;
    m_mode = mode;
    redessiner();
}

void SettleDebtSheet::choisirOrdre(const QString& ordre)
{
    if (m_busy)
        return;
    m_ordre = ordre;
    redessiner();
}

void SettleDebtSheet::fermer(bool valeur)
{
    if (m_sheet)
        m_sheet->pop(valeur);
}

QCoro::Task<void> SettleDebtSheet::valider()
{
    if (m_busy || !m_submit->isEnabled())
        co_return;
    if (services::MobilePaymentService::estMobile(m_mode.code))
        co_await payerParMobile();
    else
        co_await imputer(false);
}

// A failure is shown in the error line and raised again, so that the
// mobile payment page, which runs this once the money has moved, never
// reports the payment as recorded when it was not.
QCoro::Task<void> SettleDebtSheet::imputer(bool silencieux)
{
    QPointer<SettleDebtSheet> self(this);
    m_busy = true;
    m_error.clear();
    redessiner();
    const double montant = saisi();
    const QString devise = m_devise;
    try {
        const data::DebtRepository repository(m_deps.user, m_deps.client);
        // Another amount, currency, mode or order is another settlement.
        const QString cle = m_cle + u'-' + devise + u'-' + QString::number(qRound64(montant * 100)) + u'-' +
                            QString::number(m_mode.code) + u'-' + m_ordre;
        const data::DebtSettlement reply = co_await repository.encaisser(m_deps.debtor.conversationId, devise,
                                                                         m_mode, m_ordre, montant, cle);
        if (!self)
            co_return;
        QString message = montantFr(montant, devise) + QStringLiteral(" encaissés sur ")
                          + QString::number(reply.imputations.size()) + QStringLiteral(" facture(s)");
        if (reply.soldees >= 1)
            message += QStringLiteral(" — ") + QString::number(reply.soldees) + QStringLiteral(" soldée(s) ✅");
        message += QLatin1Char('.');
        // Over the screen below: the sheet is closing.
        SnackBar::showMessage(m_sheet && m_sheet->parentWidget() ? m_sheet->parentWidget() : this, message, SnackKind::Success, 5000);
        if (!silencieux)
            fermer(true);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            m_busy = false;
            m_error = failureText(failure);
            redessiner();
        }
        if (silencieux)
            std::rethrow_exception(failure);
    }
}

QCoro::Task<void> SettleDebtSheet::payerParMobile()
{
    if (!m_deps.user)
        co_return;
    QPointer<SettleDebtSheet> self(this);
    const models::AppUser user = *m_deps.user;
    m_busy = true;
    m_error.clear();
    redessiner();
    QString idSuc;
    models::InvoiceSettings settings;
    try {
        if (m_deps.lireReglages)
            settings = co_await m_deps.lireReglages(user.tenantId);
        else
            settings = co_await data::CatalogRepository(user.tenantId).fetchInvoice();
        if (m_deps.idSuc)
            idSuc = co_await m_deps.idSuc(user.cityId, user.tenantId);
        else
            idSuc = co_await services::MobilePaymentService::resoudreIdSuc(user.cityId, user.tenantId);
    } catch (...) {
        if (self) {
            m_busy = false;
            m_error = failureText(std::current_exception());
            redessiner();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_busy = false;
    redessiner();
    const OuvrirPaiementMobile ouvrir = m_deps.ouvrirMobile ? m_deps.ouvrirMobile : ouvrirPaiementMobile();
    if (!ouvrir) {
        m_error = QStringLiteral("Paiement non abouti : aucune facture n'a été touchée.");
        redessiner();
        co_return;
    }
    const QString operateur = m_mode.dosraLabel && !m_mode.dosraLabel->isEmpty() ? *m_mode.dosraLabel : m_mode.label;
    auto echec = std::make_shared<bool>(false);
    EncaissementMobile etape = [self, echec](double, QString, QString) -> QCoro::Task<void> {
        if (!self)
            throw UserFacingError(QString::fromUtf8("la fiche d'encaissement a été fermée"));
        try {
            co_await self->imputer(true);
        } catch (...) {
            *echec = true;
            throw;
        }
    };
    QMap<QString, double> montants;
    montants.insert(m_devise, saisi());
    const QString idm = services::MobilePaymentService::idmPour(settings.crmIdm, user.tenantId);
    const std::optional<bool> paye = co_await ouvrir(this, idm, idSuc, m_mode.label, operateur, montants,
                                                     m_deps.debtor.nom(), std::move(etape), m_deps.debtor.phone,
                                                     user.displayName);
    if (!self)
        co_return;
    if (paye == true && !*echec) {
        fermer(true);
        co_return;
    }
    // A failed recording keeps its own message in the error line.
    if (!*echec) {
        m_error = QStringLiteral("Paiement non abouti : aucune facture n'a été touchée.");
        redessiner();
    }
}

QCoro::Task<std::optional<bool>> SettleDebtSheet::show(QWidget* context, Deps deps)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.heightRange = std::pair{0.5, 0.95};
    auto shared = std::make_shared<Deps>(std::move(deps));
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [shared](ZeryaSheet& sheet) -> QWidget* { return new SettleDebtSheet(*shared, &sheet); };
    const QVariant value = co_await showZeryaSheet(context, builder, options);
    if (!value.isValid())
        co_return std::nullopt;
    co_return value.toBool();
}

} // namespace zerya::ui
