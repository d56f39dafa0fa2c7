/*
 * Shows a form that takes a cart, a discount, the amounts paid and the sending options, then turns
 * them into one operation to save. Cart, kind and discount changes go through small setters that
 * update the state, refill the amount fields with syncAmounts and redraw with render. Totals are
 * not stored: detail recomputes them from the cart and the discount whenever they are needed. The
 * controller holds the busy flag and the error text, and its changed signal redraws the form.
 * submit validates first, then goes either straight to enregistrer or through the mobile payment
 * screen, which calls enregistrer once the money is confirmed. The save works from copies, because
 * the form may be closed before it ends.
 */
#include "operations/ui/sheet/operation_form.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "operations/services/mobile_payment_service.h"
#include "operations/state/operation_registration.h"
#include "operations/state/operation_sheet_controller.h"
#include "operations/ui/payments/mobile_payment_screen.h"
#include "operations/ui/sheet/operation_form_parts.h"
#include "operations/ui/sheet/product_picker.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/snack_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace zerya::ui {

namespace {

using models::OperationKind;
using models::RemiseType;

// Once the operator confirmed: the save, which leaves closing to the caller.
QCoro::Task<void> opFormOnPaid(QPointer<OperationForm> form, std::shared_ptr<bool> paid, QString transactionId)
{
    // The pointer test covers a form destroyed before this runs, and OwnerGone one destroyed
    // during the save. The flag is set in both cases, because the payment itself was confirmed.
    // Any other exception passes through and leaves it false. The false argument keeps the form
    // open, so that payerParMobile can close it after the payment screen has ended.
    try {
        if (form)
            co_await form->enregistrer(false, std::move(transactionId));
    } catch (const OwnerGone&) {
        // The form closed while it asked: the payment screen ends as before.
    }
    *paid = true;
}

} // namespace

// Builds every fixed widget once; later changes only show, hide, fill or check them. Only the cart
// tiles, the amount rows and the recap rows are created again as the state changes.
OperationForm::OperationForm(OperationFormDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("operationForm"));
    operations::OperationRegistrationDeps work;
    work.tenantId = m_deps.tenantId;
    work.documents = m_deps.documents;
    work.file = m_deps.file;
    work.avantAppel = m_deps.avantAppel;
    work.settings = m_deps.settings;
    work.attenteMs = m_deps.attenteMs;
    work.depotMs = m_deps.depotMs;
    work.deposer = m_deps.deposer;
    work.dossierLocal = m_deps.dossierLocal;
    m_controller = new operations::OperationSheetController(std::move(work), this);
    // setError and setBusy only talk to the controller, so this connection is what brings their
    // effect to the screen.
    connect(m_controller, &operations::OperationSheetController::changed, this, [this] { render(); });
    connect(m_controller, &operations::OperationSheetController::closeRequested, this, [this] { emit fermer(); });
    // The starting kind has to match a button built below: the demo button exists only when demo
    // fees are enabled.
    m_kind = m_deps.settings.demoFeesEnabled ? OperationKind::demo : OperationKind::sale;
    m_dueDate = zerya::now().toLocalTime().addDays(30);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    root->setSpacing(theme::space::s);

    auto* title = new QLabel(QStringLiteral("Encaissement"), this);
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    root->addWidget(title);
    const models::Conversation& c = m_deps.conversation;
    auto* who = new QLabel(c.contactName.isEmpty() ? c.phone : c.contactName, this);
    who->setObjectName(QStringLiteral("operationClient"));
    who->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::styleWith(who, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(t.hint)).arg(theme::text::label);
    });
    root->addWidget(who);

    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(0);
    // Capturing by reference is fine here because the helper runs only inside the constructor. The
    // click handler outlives it, so it captures the kind by value.
    const auto kindButton = [&](OperationKind kind, const QString& label, const QString& name) {
        auto* b = new QPushButton(label, this);
        b->setObjectName(name);
        b->setCheckable(true);
        theme::ZeryaTheme::styleWith(b, opFormSegmentStyle);
        kinds->addWidget(b);
        m_kindButtons.insert(kind, b);
        connect(b, &QPushButton::clicked, this, [this, kind] { setKind(kind); });
    };
    if (m_deps.settings.demoFeesEnabled)
        kindButton(OperationKind::demo, QStringLiteral("Démo"), QStringLiteral("operationKindDemo"));
    kindButton(OperationKind::sale, QStringLiteral("Vente"), QStringLiteral("operationKindSale"));
    kindButton(OperationKind::invoice, QStringLiteral("Facture"), QStringLiteral("operationKindInvoice"));
    kinds->addStretch();
    root->addLayout(kinds);
    m_kindHint = opFormHintLabel({}, this, QStringLiteral("operationKindHint"));
    root->addWidget(m_kindHint);

    root->addWidget(opFormTitle(QStringLiteral("Articles"), this));
    // The picker hands back the chosen article through this callback, so the rules on currency and
    // duplicates stay in addToCart.
    m_picker = new ProductPicker(
        m_deps.catalogue, [this](const models::CatalogItem& item) { addToCart(item); }, m_deps.stock, this);
    root->addWidget(m_picker);
    m_cartBox = new QWidget(this);
    m_cartLayout = new QVBoxLayout(m_cartBox);
    m_cartLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_cartBox);
    m_emptyHint = opFormHintLabel(QStringLiteral("Aucun article. Tapez les premières lettres ci-dessus."), this,
                                  QStringLiteral("operationEmptyCart"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    root->addWidget(m_emptyHint);

    // Discount and totals.
    m_totalsBox = new QWidget(this);
    auto* totals = new QVBoxLayout(m_totalsBox);
    totals->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(m_totalsBox);
    line->setFrameShape(QFrame::HLine);
    totals->addWidget(line);
    auto* remiseRow = new QHBoxLayout;
    remiseRow->addWidget(opFormHintLabel(QStringLiteral("Remise"), m_totalsBox));
    // Same pattern as the kind buttons, but parented to the totals box, so the buttons are hidden
    // and disabled together with it.
    const auto remiseButton = [&](RemiseType type, const QString& label, const QString& name) {
        auto* b = new QPushButton(label, m_totalsBox);
        b->setObjectName(name);
        b->setCheckable(true);
        theme::ZeryaTheme::styleWith(b, opFormSegmentStyle);
        remiseRow->addWidget(b);
        m_remiseButtons.insert(type, b);
        connect(b, &QPushButton::clicked, this, [this, type] { setRemise(type); });
    };
    remiseButton(RemiseType::aucune, QStringLiteral("Aucune"), QStringLiteral("operationRemiseAucune"));
    remiseButton(RemiseType::pourcentage, QStringLiteral("%"), QStringLiteral("operationRemisePourcentage"));
    remiseButton(RemiseType::montant, QStringLiteral("Montant"), QStringLiteral("operationRemiseMontant"));
    remiseRow->addStretch();
    m_remiseValue = new QLineEdit(m_totalsBox);
    m_remiseValue->setObjectName(QStringLiteral("operationRemiseValue"));
    m_remiseValue->setFixedWidth(92);
    m_remiseValue->setAlignment(Qt::AlignRight);
    remiseRow->addWidget(m_remiseValue);
    // textChanged also fires when the code changes the text, which is why setRemise blocks it
    // while clearing. Each keystroke changes the total, so the amount fields that were not edited
    // by hand are refilled at once.
    connect(m_remiseValue, &QLineEdit::textChanged, this, [this] {
        syncAmounts();
        renderTotals();
    });
    totals->addLayout(remiseRow);
    m_recap = new QWidget(m_totalsBox);
    m_recapLayout = new QVBoxLayout(m_recap);
    m_recapLayout->setContentsMargins(0, 0, 0, 0);
    totals->addWidget(m_recap);
    root->addWidget(m_totalsBox);

    // What is paid today.
    m_paymentBox = new QWidget(this);
    auto* payment = new QVBoxLayout(m_paymentBox);
    payment->setContentsMargins(0, 0, 0, 0);
    m_paymentTitle = opFormTitle({}, m_paymentBox);
    payment->addWidget(m_paymentTitle);
    m_paymentHint = opFormHintLabel({}, m_paymentBox);
    payment->addWidget(m_paymentHint);
    m_amountsLayout = new QVBoxLayout;
    payment->addLayout(m_amountsLayout);
    payment->addWidget(opFormTitle(QStringLiteral("Moyen de paiement"), m_paymentBox));
    auto* chips = new QWidget(m_paymentBox);
    auto* flow = new FlowLayout(chips);
    // Each handler keeps its own copy of the mode, so a chip does not depend on the list after the
    // loop. The label goes through mnemonicSafe because a button reads an ampersand in its text as
    // a shortcut marker.
    for (const models::PaymentMode& mode : models::PaymentMode::all()) {
        auto* chip = new QPushButton(mnemonicSafe(mode.label), chips);
        chip->setObjectName(QStringLiteral("operationMode%1").arg(mode.code));
        chip->setCheckable(true);
        theme::ZeryaTheme::styleWith(chip, opFormSegmentStyle);
        flow->addWidget(chip);
        m_modeChips.insert(mode.code, chip);
        connect(chip, &QPushButton::clicked, this, [this, mode] { setPaymentMode(mode); });
    }
    payment->addWidget(chips);
    root->addWidget(m_paymentBox);

    // Sending and printing.
    root->addWidget(opFormHintLabel(QStringLiteral("Envoyer la facture au client"), this));
    m_whatsappBox = new QCheckBox(QStringLiteral("Sur WhatsApp"), this);
    m_whatsappBox->setObjectName(QStringLiteral("operationSendWhatsapp"));
    // The initial state is set before connecting. The other way round, a toggle here would call
    // render while most of the widgets it touches do not exist yet.
    m_whatsappBox->setChecked(m_whatsapp);
    connect(m_whatsappBox, &QCheckBox::toggled, this, [this](bool on) {
        m_whatsapp = on;
        render();
    });
    root->addWidget(m_whatsappBox);
    m_emailBox = new QCheckBox(QStringLiteral("Par e-mail"), this);
    m_emailBox->setObjectName(QStringLiteral("operationSendEmail"));
    connect(m_emailBox, &QCheckBox::toggled, this, [this](bool on) {
        m_email = on;
        render();
    });
    root->addWidget(m_emailBox);
    m_nothingSent = opFormHintLabel(QStringLiteral("Rien ne partira au client."), this,
                                    QStringLiteral("operationNothingSent"));
    root->addWidget(m_nothingSent);
    root->addWidget(opFormHintLabel(QStringLiteral("Imprimer après l'enregistrement"), this));
    m_ticketBox = new QCheckBox(QStringLiteral("Ticket 80 mm"), this);
    m_ticketBox->setObjectName(QStringLiteral("operationPrintTicket"));
    // Unlike the sending boxes, the two print boxes do not redraw: nothing in render depends on
    // them, and they are only read when the entry is built.
    connect(m_ticketBox, &QCheckBox::toggled, this, [this](bool on) { m_ticket = on; });
    root->addWidget(m_ticketBox);
    root->addWidget(opFormHintLabel(QStringLiteral("Part directement à l'imprimante"), this));
    m_a4Box = new QCheckBox(QStringLiteral("Facture A4"), this);
    m_a4Box->setObjectName(QStringLiteral("operationPrintA4"));
    connect(m_a4Box, &QCheckBox::toggled, this, [this](bool on) { m_a4 = on; });
    root->addWidget(m_a4Box);
    root->addWidget(opFormHintLabel(QStringLiteral("S'ouvre ici, à relire ou partager"), this));

    m_deliveredBox = new QCheckBox(QStringLiteral("Marchandise remise au client"), this);
    m_deliveredBox->setObjectName(QStringLiteral("operationDelivered"));
    // Checked before the connection for the same reason as the WhatsApp box: the handler calls
    // render, which needs the due date box created further down.
    m_deliveredBox->setChecked(true);
    connect(m_deliveredBox, &QCheckBox::toggled, this, [this](bool on) {
        m_delivered = on;
        render();
    });
    root->addWidget(m_deliveredBox);
    m_deliveredHint = opFormHintLabel({}, this, QStringLiteral("operationDeliveredHint"));
    root->addWidget(m_deliveredHint);

    m_dueBox = new QWidget(this);
    auto* due = new QVBoxLayout(m_dueBox);
    due->setContentsMargins(0, 0, 0, 0);
    m_dueLabel = opFormHintLabel({}, m_dueBox);
    due->addWidget(m_dueLabel);
    m_dueButton = new QPushButton(m_dueBox);
    m_dueButton->setObjectName(QStringLiteral("operationDueDate"));
    theme::ZeryaTheme::follow(m_dueButton, [button = m_dueButton] {
        button->setIcon(icons::icon(u"calendar_today", theme::ZeryaTheme::current().hint, 18));
    });
    // Offers today up to 365 days ahead, opening on the current due date or, without one, 30 days
    // from now. Cancelling changes nothing. The picker returns only a day, so the previous time is
    // kept: a due date at 14:30 moved to another day stays at 14:30, and with no previous date it
    // becomes midnight.
    connect(m_dueButton, &QPushButton::clicked, this, [this] {
        const QDate today = zerya::now().toLocalTime().date();
        const QDate initial = m_dueDate ? m_dueDate->date() : today.addDays(30);
        const std::optional<QDate> chosen =
            pickDate(this,
                     m_kind == OperationKind::invoice ? QStringLiteral("Date limite de paiement")
                                                      : QStringLiteral("Date à laquelle le client s'engage"),
                     initial, today, today.addDays(365));
        if (chosen)
            setDueDate(QDateTime(*chosen, m_dueDate ? m_dueDate->time() : QTime(0, 0)));
    });
    due->addWidget(m_dueButton);
    m_dueHint = opFormHintLabel({}, m_dueBox);
    due->addWidget(m_dueHint);
    root->addWidget(m_dueBox);

    root->addWidget(opFormTitle(QStringLiteral("Coordonnées pour la facture"), this));
    root->addWidget(opFormHintLabel(
        QStringLiteral("Mémorisées sur la fiche du contact : la prochaine facture ne les redemandera pas."), this));
    m_entreprise = opFormLine(QStringLiteral("Nom de l'entreprise cliente"), QStringLiteral("operationEntreprise"), this);
    root->addWidget(m_entreprise);
    auto* phones = new QHBoxLayout;
    m_telAppel = opFormLine(QStringLiteral("Téléphone d'appel"), QStringLiteral("operationTelAppel"), this);
    m_telWhatsapp = opFormLine(QStringLiteral("Téléphone WhatsApp"), QStringLiteral("operationTelWhatsapp"), this);
    phones->addWidget(m_telAppel);
    phones->addWidget(m_telWhatsapp);
    root->addLayout(phones);
    m_adresse = opFormText(QStringLiteral("Adresse"), QStringLiteral("operationAdresse"), this);
    root->addWidget(m_adresse);
    m_note = opFormText(QStringLiteral("Note interne (absente de la facture)"), QStringLiteral("operationNote"), this);
    root->addWidget(m_note);
    const models::ClientDetails& b = c.business;
    m_entreprise->setText(b.entreprise);
    m_telAppel->setText(b.telAppel);
    // The conversation's own number stands in when the contact has no separate WhatsApp number on
    // record.
    m_telWhatsapp->setText(b.telWhatsapp.isEmpty() ? c.phone : b.telWhatsapp);
    m_adresse->setPlainText(b.adresse);

    m_errorBox = new QLabel(this);
    m_errorBox->setObjectName(QStringLiteral("operationError"));
    m_errorBox->setWordWrap(true);
    m_errorBox->setStyleSheet(QStringLiteral("background:%1;color:%2;font-weight:600;font-size:%3px;padding:%4px;"
                                             "border-radius:%5px;")
                                  .arg(theme::css(theme::brandRed(0.1)), theme::css(theme::brandRed()))
                                  .arg(theme::text::hint)
                                  .arg(theme::space::s)
                                  .arg(theme::radius::m));
    root->addWidget(m_errorBox);

    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("operationSubmit"));
    m_submit->setMinimumHeight(44);
    // The three colours are passed in one call and fill %1 to %3; the next call fills the lowest
    // marker left, %4, the radius. Reordering the arguments without the markers would swap colours
    // between the normal and disabled states.
    m_submit->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:%4px;font-weight:bold;}"
                                           "QPushButton:disabled{background:%3;}")
                                .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()),
                                     theme::css(theme::brandRed(0.5)))
                                .arg(theme::radius::m));
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    root->addWidget(m_submit);
    root->addStretch();

    // Runs last because render touches nearly every widget built above. syncAmounts comes first,
    // as in the setters, so the amount rows match the totals before the rest is drawn.
    syncAmounts();
    renderCart();
    render();
}

OperationForm::~OperationForm() = default;

QString OperationForm::errorMessage() const
{
    return m_controller->error();
}

bool OperationForm::isBusy() const
{
    return m_controller->busy();
}

QString OperationForm::busyLabel() const
{
    return m_controller->busyLabel();
}

// Computed afresh at each call from the cart, the discount and the settings, so it cannot lag
// behind them. With no discount chosen the value counts as 0, whatever the field holds.
models::TotauxParDevise OperationForm::detail() const
{
    return feuilleTotaux(m_cart, m_remiseType,
                         m_remiseType == RemiseType::aucune ? 0.0 : feuilleMontantLu(m_remiseValue->text()),
                         m_deps.settings);
}

// The first line speaks for the whole cart, since addToCart refuses a second currency. An empty
// cart falls back to the currency in the settings.
QString OperationForm::mainDevise() const
{
    return m_cart.isEmpty() ? m_deps.settings.devise : m_cart.first().item.devise;
}

// A currency without a field counts as 0, because the map returns a null pointer for a key it does
// not hold.
double OperationForm::paidIn(const QString& devise) const
{
    const QLineEdit* field = m_amounts.value(devise);
    return field ? feuilleMontantLu(field->text()) : 0.0;
}

// Null when the currency has no row. Do not keep the pointer across a cart change: syncAmounts
// deletes the row once its currency leaves the totals.
QLineEdit* OperationForm::amountField(const QString& devise) const
{
    return m_amounts.value(devise);
}

// Keeps only amounts that can be read and are above zero. A blank, unreadable or zero field is
// left out rather than reported as 0, so a currency missing from the result means nothing was paid
// in it.
QMap<QString, double> OperationForm::montantsSaisis() const
{
    QMap<QString, double> out;
    for (auto it = m_amounts.cbegin(); it != m_amounts.cend(); ++it)
        if (const std::optional<double> v = feuilleNombreLu(it.value()->text()); v && *v > 0)
            out.insert(it.key(), *v);
    return out;
}

// Without a user the answer is no. The price field is still shown in that case, but renderCart
// disables it.
bool OperationForm::canEditPrice() const
{
    return m_deps.user && (m_deps.user->isAdmin() || m_deps.user->canRegisterSale);
}

// While the modules are not known, WhatsApp is assumed to be available. canEmail takes the
// opposite default.
bool OperationForm::canWhatsapp() const
{
    const std::optional<models::TenantModules> modules = m_deps.modules ? m_deps.modules() : std::nullopt;
    return !modules || modules->whatsapp;
}

// Needs known modules with e-mail switched on and an address that is more than spaces; if either
// is lacking, the box is hidden and the save does not ask for an e-mail.
bool OperationForm::canEmail() const
{
    const std::optional<models::TenantModules> modules = m_deps.modules ? m_deps.modules() : std::nullopt;
    return modules && modules->email && !m_deps.conversation.business.email.trimmed().isEmpty();
}

void OperationForm::addToCart(const models::CatalogItem& item)
{
    if (m_controller->busy())
        return;
    // One operation, one currency: its totals, payments and cash entry are
    // never mixed.
    if (!m_cart.isEmpty() && item.devise != m_cart.first().item.devise) {
        // The cart is left as it was; only the message changes.
        setError(QStringLiteral("Une opération se fait dans une seule devise : « ") + item.name
                 + QStringLiteral(" » est en ") + item.devise + QStringLiteral(", les articles déjà choisis en ")
                 + m_cart.first().item.devise + QStringLiteral("."));
        return;
    }
    // An accepted article clears the message left by an earlier refusal.
    setError({});
    bool found = false;
    // One line per article: choosing the same one three times gives a single line with quantity 3.
    // An existing line keeps its price, including one typed by hand, while a new line starts from
    // the rounded tariff price.
    for (LigneFeuille& l : m_cart) {
        if (l.item.id == item.id) {
            ++l.qty;
            found = true;
            break;
        }
    }
    if (!found)
        m_cart << LigneFeuille{item, 1, models::arrondiPrixUnitaire(item.pv)};
    syncAmounts();
    renderCart();
    render();
}

void OperationForm::removeLine(int index)
{
    // Indexes come from the tiles' click handlers, so they are checked again here. The cart must
    // not change while a save is running either.
    if (index < 0 || index >= m_cart.size() || m_controller->busy())
        return;
    m_cart.removeAt(index);
    syncAmounts();
    renderCart();
    render();
}

void OperationForm::setQuantity(int index, qint64 qty)
{
    // A quantity below 1 is refused rather than treated as a removal: a line leaves the cart only
    // through removeLine. The minus button is disabled at 1 to match.
    if (index < 0 || index >= m_cart.size() || qty < 1 || m_controller->busy())
        return;
    m_cart[index].qty = qty;
    syncAmounts();
    renderCart();
    render();
}

void OperationForm::setKind(OperationKind kind)
{
    if (m_controller->busy())
        return;
    m_kind = kind;
    // Forgetting the manual edits lets syncAmounts refill the fields for the new kind. If 5000 was
    // typed for a sale, switching to an invoice empties the field, and switching back shows the
    // full total, not the 5000.
    m_touched.clear();
    syncAmounts();
    render();
}

void OperationForm::setRemise(RemiseType type)
{
    if (m_controller->busy())
        return;
    m_remiseType = type;
    if (type == RemiseType::aucune) {
        // Without the blocker, clearing the field would fire textChanged and run syncAmounts and
        // renderTotals a first time, before the calls below do it. Switching between percentage
        // and amount keeps the text, so a typed 10 goes from 10 percent to 10 in the currency.
        const QSignalBlocker quiet(m_remiseValue);
        m_remiseValue->clear();
    }
    syncAmounts();
    render();
}

void OperationForm::setPaymentMode(const models::PaymentMode& mode)
{
    // The redraw matters even when the same mode is clicked again: a checkable button unchecks
    // itself on that click, and render checks it back. The kind and discount buttons rely on the
    // same thing.
    m_mode = mode;
    render();
}

void OperationForm::setDueDate(std::optional<QDateTime> date)
{
    // An empty date is accepted; the button then shows a dash and the entry carries no due date.
    m_dueDate = std::move(date);
    render();
}

// Brings the amount rows in line with the currencies of the current totals: drops the rows no
// longer needed, creates the missing ones, then refills those the user has not edited. Call it
// after any change to the cart, the kind or the discount and before render.
void OperationForm::syncAmounts()
{
    const models::TotauxParDevise totals = detail();
    // keys() returns a separate list, so entries can be removed from the map inside the loop.
    for (const QString& devise : m_amounts.keys()) {
        if (totals.contains(devise))
            continue;
        // Deleting the row also deletes its field and its remaining label, so their pointers must
        // leave the other maps in the same step. Immediate deletion is possible because the row's
        // own handler only calls renderAmounts and does not lead back here.
        delete m_amountRows.take(devise);
        m_amounts.remove(devise);
        m_restes.remove(devise);
        m_touched.remove(devise);
    }
    for (const QString& devise : totals.keys()) {
        QLineEdit* field = m_amounts.value(devise);
        if (!field) {
            auto* row = new QWidget(m_paymentBox);
            auto* layout = new QVBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            const QString label = QStringLiteral("Montant encaissé (") + devise + QStringLiteral(")");
            layout->addWidget(opFormHintLabel(label, row));
            field = opFormLine(label, QStringLiteral("operationAmount_") + devise, row);
            layout->addWidget(field);
            auto* reste = new QLabel(row);
            reste->setObjectName(QStringLiteral("operationReste_") + devise);
            reste->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(theme::css(theme::brandRed())));
            layout->addWidget(reste);
            // textEdited fires for the user's typing but not for setText, so the automatic refill
            // below does not mark the field as touched. With textChanged, the first refill would
            // freeze every amount.
            connect(field, &QLineEdit::textEdited, this, [this, devise] {
                m_touched.insert(devise);
                renderAmounts();
            });
            m_amountRows.insert(devise, row);
            m_amounts.insert(devise, field);
            m_restes.insert(devise, reste);
        }
        // An amount typed by hand is left alone. If the total goes from 12000 to 15000, an
        // untouched field follows to 15000, while one edited to 5000 stays there and its label
        // shows 10000 left to pay.
        if (m_touched.contains(devise))
            continue;
        // An invoice starts with nothing paid, so the field is blank; a sale or a demo is assumed
        // to be paid in full.
        field->setText(m_kind == OperationKind::invoice ? QString() : models::montantTexte(totals.value(devise).ttc));
    }
    // In the order of the totals.
    for (const QString& devise : totals.keys()) {
        // Taking a row out and adding it again puts it at the end of the layout; done for each
        // currency in turn, this leaves the rows in the order of the totals. The row keeps its
        // parent, so it is not destroyed in between.
        m_amountsLayout->removeWidget(m_amountRows.value(devise));
        m_amountsLayout->addWidget(m_amountRows.value(devise));
    }
    // Needed here because a refill through setText does not trigger the fields' handler.
    renderAmounts();
    renderTotals();
}

void OperationForm::renderAmounts()
{
    const models::TotauxParDevise totals = detail();
    for (const QString& devise : totals.keys()) {
        QLabel* reste = m_restes.value(devise);
        if (!reste)
            continue;
        // An overpayment gives 0, not a negative remainder: 10000 due with 12000 paid shows
        // nothing, and with 4000 paid shows 6000. The 0.009 limit lies just under one hundredth,
        // so rounding residue stays hidden while a real 0.01 still appears.
        const double left = std::max(0.0, totals.value(devise).ttc - paidIn(devise));
        reste->setText(QStringLiteral("Reste à payer ") + models::montantTexte(models::arrondiCentimes(left), devise));
        reste->setVisible(left > 0.009);
    }
}

void OperationForm::renderTotals()
{
    // takeAt gives up ownership of both the item and its widget, so both are deleted here. Unlike
    // the cart tiles, these rows hold only labels and emit nothing, so they can go at once.
    while (QLayoutItem* item = m_recapLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const models::TotauxParDevise totals = detail();
    const QString valeur = models::montantTexte(feuilleMontantLu(m_remiseValue->text()));
    const auto row = [this](const QString& label, const QString& devise, double amount, bool strong) {
        auto* w = new QWidget(m_recap);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* left = new QLabel(label, w);
        theme::ZeryaTheme::setTextRole(left, theme::TextRole::hint);
        auto* right = new QLabel(models::montantTexte(amount, devise), w);
        // Only the final total gets a name, built from its currency, so it can be looked up; the
        // intermediate rows stay unnamed.
        right->setObjectName(strong ? QStringLiteral("operationTotal_") + devise : QString());
        right->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;font-size:%2px;")
                                 .arg(theme::css(theme::brandRed()))
                                 .arg(strong ? theme::text::subtitle : theme::text::label));
        h->addWidget(left);
        h->addStretch();
        h->addWidget(right);
        m_recapLayout->addWidget(w);
    };
    for (const QString& devise : totals.keys()) {
        const models::TotauxDevise t = totals.value(devise);
        // The subtotal appears only when something separates it from the total. With neither
        // discount nor tax there is one row, Total. A discount alone gives Sous-total, Remise,
        // Total. Tax alone gives Sous-total, Hors taxes, TVA, Net à payer.
        if (t.remise > 0.009 || t.tva > 0.009)
            row(QStringLiteral("Sous-total ") + devise, devise, t.brut, false);
        // The label repeats the value as typed, such as 10 %, while the amount is the computed
        // discount, negated so that it reads as a deduction.
        if (t.remise > 0.009)
            row(m_remiseType == RemiseType::pourcentage ? QStringLiteral("Remise ") + valeur + QStringLiteral(" %")
                                                        : QStringLiteral("Remise ") + valeur + QLatin1Char(' ') + devise,
                devise, -t.remise, false);
        if (t.tva > 0.009) {
            row(QStringLiteral("Hors taxes"), devise, t.ht, false);
            row(QStringLiteral("TVA ") + models::montantTexte(m_deps.settings.tvaPercent) + QStringLiteral(" %"), devise, t.tva,
                false);
        }
        row((t.tva > 0.009 ? QStringLiteral("Net à payer ") : QStringLiteral("Total ")) + devise, devise, t.ttc, true);
    }
}

void OperationForm::renderCart()
{
    // The tile of a clicked button goes only once its click is over.
    while (QLayoutItem* item = m_cartLayout->takeAt(0)) {
        // The old tile is hidden and detached at once because the new tiles reuse the same object
        // names: a lookup under the form must not find one that is still waiting for deletion.
        if (QWidget* tile = item->widget()) {
            tile->hide();
            tile->setParent(nullptr);
            tile->deleteLater();
        }
        delete item;
    }
    const bool editable = canEditPrice();
    for (int i = 0; i < m_cart.size(); ++i) {
        const LigneFeuille& l = m_cart.at(i);
        auto* tile = new QFrame(m_cartBox);
        tile->setObjectName(QStringLiteral("operationLine%1").arg(i));
        tile->setFrameShape(QFrame::StyledPanel);
        auto* v = new QVBoxLayout(tile);
        auto* top = new QHBoxLayout;
        auto* name = new QLabel(l.item.name, tile);
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        name->setStyleSheet(QStringLiteral("font-weight:bold;"));
        top->addWidget(name, 1);
        auto* remove = new QPushButton(tile);
        remove->setObjectName(QStringLiteral("operationLineRemove"));
        remove->setToolTip(QStringLiteral("Retirer"));
        theme::ZeryaTheme::follow(remove, [remove] {
            remove->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 18));
        });
        // The captured index is valid only for the cart as drawn now. Any code that adds, removes
        // or reorders lines must therefore call renderCart, or the buttons would act on the wrong
        // line.
        connect(remove, &QPushButton::clicked, this, [this, i] { removeLine(i); });
        top->addWidget(remove);
        v->addLayout(top);
        auto* bottom = new QHBoxLayout;
        auto* minus = new QPushButton(QStringLiteral("−"), tile);
        minus->setObjectName(QStringLiteral("operationLineMinus"));
        minus->setEnabled(l.qty > 1);
        // The quantity is read from the cart at click time, before setQuantity checks the index,
        // so this too depends on the tiles being rebuilt whenever lines move.
        connect(minus, &QPushButton::clicked, this, [this, i] { setQuantity(i, m_cart.at(i).qty - 1); });
        auto* qty = new QLabel(QString::number(l.qty), tile);
        qty->setObjectName(QStringLiteral("operationLineQty"));
        qty->setStyleSheet(QStringLiteral("font-weight:bold;font-size:%1px;").arg(theme::text::subtitle));
        auto* plus = new QPushButton(QStringLiteral("+"), tile);
        plus->setObjectName(QStringLiteral("operationLinePlus"));
        connect(plus, &QPushButton::clicked, this, [this, i] { setQuantity(i, m_cart.at(i).qty + 1); });
        bottom->addWidget(minus);
        bottom->addWidget(qty);
        bottom->addWidget(plus);
        auto* price = opFormLine(QStringLiteral("Prix unitaire (") + l.item.devise + QStringLiteral(")"),
                                 QStringLiteral("operationLinePrice"), tile);
        price->setText(models::texteDeSaisie(l.price, models::kDecimalesPrixUnitaire));
        price->setEnabled(editable);
        bottom->addWidget(price, 1);
        auto* total = new QLabel(models::montantTexte(l.price * double(l.qty), l.item.devise), tile);
        total->setObjectName(QStringLiteral("operationLineTotal"));
        total->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(theme::css(theme::brandRed())));
        bottom->addWidget(total);
        // Updates the line total in place instead of calling renderCart, which would destroy the
        // field being typed in and lose the cursor. Text that cannot be read as a price leaves the
        // last good one in force. With quantity 3, typing 250 shows 750 and refills the untouched
        // amounts. The captured total label belongs to the same tile as the field.
        connect(price, &QLineEdit::textEdited, this, [this, i, total](const QString& text) {
            const std::optional<double> value = feuilleNombreLu(text, models::reglesPrixUnitaire());
            if (!value || i >= m_cart.size())
                return;
            m_cart[i].price = *value;
            total->setText(models::montantTexte(m_cart.at(i).price * double(m_cart.at(i).qty), m_cart.at(i).item.devise));
            syncAmounts();
            render();
        });
        v->addLayout(bottom);
        m_cartLayout->addWidget(tile);
    }
}

// Applies the current state to the fixed widgets without touching the cart tiles or the amount
// rows, so it can be called after any change. Setting the checked state here causes no loop,
// because the buttons' handlers listen to clicked, which only a user's click emits.
void OperationForm::render()
{
    const models::TotauxParDevise totals = detail();
    const bool invoice = m_kind == OperationKind::invoice;
    for (auto it = m_kindButtons.cbegin(); it != m_kindButtons.cend(); ++it) {
        it.value()->setChecked(it.key() == m_kind);
        it.value()->setEnabled(!m_controller->busy());
    }
    switch (m_kind) {
    case OperationKind::demo:
        m_kindHint->setText(QStringLiteral("L'avance sera déduite du prix si le client commande avant l'échéance."));
        break;
    case OperationKind::sale:
        m_kindHint->setText(QStringLiteral("Payée intégralement. Le contact passera en « Client »."));
        break;
    case OperationKind::invoice:
        m_kindHint->setText(QStringLiteral("Avec ou sans acompte : saisissez ce que le client verse aujourd'hui, le "
                                           "reste entre dans les relances."));
        break;
    }
    m_emptyHint->setVisible(m_cart.isEmpty());
    m_totalsBox->setVisible(!totals.isEmpty());
    for (auto it = m_remiseButtons.cbegin(); it != m_remiseButtons.cend(); ++it)
        it.value()->setChecked(it.key() == m_remiseType);
    m_remiseValue->setVisible(m_remiseType != RemiseType::aucune);
    m_remiseValue->setPlaceholderText(m_remiseType == RemiseType::pourcentage ? QStringLiteral("%") : mainDevise());

    // An invoice shows its payment section only once there is something to total, while a sale or
    // a demo shows it from the start.
    m_paymentBox->setVisible(!invoice || !totals.isEmpty());
    m_paymentTitle->setText(invoice ? QStringLiteral("Acompte à l'émission") : QStringLiteral("Encaissement"));
    m_paymentHint->setText(invoice ? QStringLiteral("Laissez vide si le client ne verse rien aujourd'hui.")
                                   : QStringLiteral("Pré-rempli avec le total — modifiable si nécessaire."));
    for (auto it = m_modeChips.cbegin(); it != m_modeChips.cend(); ++it)
        it.value()->setChecked(it.key() == m_mode.code);

    // Hiding a box does not reset its flag. The save therefore combines each flag with canWhatsapp
    // or canEmail again instead of trusting the flag alone.
    m_whatsappBox->setVisible(canWhatsapp());
    m_emailBox->setVisible(canEmail());
    m_nothingSent->setVisible(!m_whatsapp && !m_email);

    bool anyProduct = false;
    for (const LigneFeuille& l : m_cart)
        anyProduct = anyProduct || l.item.isProduct();
    // The question of handing over goods arises only for an invoice, with stock tracking on and at
    // least one product in the cart; a cart of other articles moves no stock.
    const bool deliveryShown = invoice && m_deps.stock.enabled && anyProduct;
    m_deliveredBox->setVisible(deliveryShown);
    m_deliveredHint->setVisible(deliveryShown);
    m_deliveredHint->setText(m_delivered ? QStringLiteral("Le stock sort maintenant.")
                                         : QStringLiteral("Rien ne sort du stock : l'article reste au dépôt. Vous "
                                                          "confirmerez la remise depuis la liste des encaissements, et "
                                                          "c'est à ce moment-là que le stock bougera."));

    // A sale has no due date to show, but m_dueDate keeps its value, so switching back to an
    // invoice brings the same date up again.
    m_dueBox->setVisible(m_kind != OperationKind::sale && !totals.isEmpty());
    m_dueLabel->setText(invoice ? QStringLiteral("À régler avant le") : QStringLiteral("Avance valable jusqu'au"));
    m_dueHint->setText(invoice ? QStringLiteral("Cette date apparaît sur la facture et déclenche les relances.")
                               : QStringLiteral("Un mois par défaut, ou la date promise par le client"));
    m_dueButton->setText(m_dueDate ? models::dateTexte(*m_dueDate) : QStringLiteral("—"));

    m_errorBox->setText(m_controller->error());
    m_errorBox->setVisible(!m_controller->error().isEmpty());

    // Disabled during a save, so a second click cannot start another one, and with an empty cart.
    // The label is chosen in order: the busy text first, then the PDF wording when nothing is to
    // be sent, whatever the kind, and otherwise the wording for the kind.
    m_submit->setEnabled(!m_controller->busy() && !m_cart.isEmpty());
    if (m_controller->busy()) {
        m_submit->setText(m_controller->busyLabel());
    } else if (!m_whatsapp && !m_email) {
        m_submit->setText(QStringLiteral("Émettre la facture (PDF)"));
    } else {
        switch (m_kind) {
        case OperationKind::demo:
            m_submit->setText(QStringLiteral("Enregistrer l'avance et envoyer le reçu"));
            break;
        case OperationKind::sale:
            m_submit->setText(QStringLiteral("Encaisser et envoyer le reçu"));
            break;
        case OperationKind::invoice:
            m_submit->setText(QStringLiteral("Émettre et envoyer la facture"));
            break;
        }
    }
    // Disabling these parts backs up the busy checks in the setters. setPaymentMode has no such
    // check and relies on the payment box being disabled.
    m_picker->setEnabled(!m_controller->busy());
    m_cartBox->setEnabled(!m_controller->busy());
    m_paymentBox->setEnabled(!m_controller->busy());
    m_totalsBox->setEnabled(!m_controller->busy());
}

void OperationForm::setError(const QString& text)
{
    // An empty text clears the message, and render then hides the box.
    m_controller->setError(text);
}

void OperationForm::setBusy(bool busy, const QString& label)
{
    m_controller->setBusy(busy, label);
}

// Nothing is asked or saved until the amounts pass validation. A mobile mode adds a question
// before the save; the other modes go straight to it.
QCoro::Task<void> OperationForm::submit()
{
    if (m_controller->busy())
        co_return;
    setError({});
    // Checked against the kind, cart and amounts as they stand at the click; a returned text is
    // the reason for refusing and is shown as it is.
    const std::optional<QString> problem =
        feuilleValiderMontants(m_kind, m_cart, detail(), montantsSaisis(), m_deps.stock);
    if (problem) {
        setError(*problem);
        co_return;
    }
    if (services::MobilePaymentService::estMobile(m_mode.code)) {
        // A question supplied through the dependencies takes the place of the built-in one, with
        // the same signature and the same three possible answers.
        const auto ask = m_deps.commentEncaisser ? m_deps.commentEncaisser
                                                 : std::function<QCoro::Task<std::optional<bool>>(
                                                       QWidget*, models::PaymentMode)>(opFormAskMobile);
        // The wait is tied to the form, because the lines after it use its members again.
        const std::optional<bool> answer = co_await guarded(this, ask(this, m_mode));
        // No answer means the user backed out, so nothing is saved. Yes opens the mobile payment
        // screen; no records the operation directly, with the mobile mode still selected.
        if (!answer)
            co_return;
        if (*answer)
            co_await payerParMobile();
        else
            co_await enregistrer();
        co_return;
    }
    co_await enregistrer();
}

// Takes the payment first and saves only from the callback that reports it as confirmed, so an
// abandoned payment leaves no operation behind.
QCoro::Task<void> OperationForm::payerParMobile()
{
    if (!m_deps.user)
        co_return;
    const models::AppUser user = *m_deps.user;
    // Without a branch for the user's city there is nothing to pay into, so the method stops
    // before opening the screen.
    const std::optional<QString> idSuc = co_await m_controller->mobileBranch(user.cityId);
    if (!idSuc)
        co_return;
    const models::Conversation& c = m_deps.conversation;
    // The operator name falls back to the mode's label when its own is absent or empty. The
    // customer's name and phone follow the same idea: what is typed in the form comes first, the
    // conversation's data second.
    const QString operateur = m_mode.dosraLabel && !m_mode.dosraLabel->isEmpty() ? *m_mode.dosraLabel : m_mode.label;
    const QString name = m_entreprise->text().trimmed().isEmpty() ? c.contactName : m_entreprise->text().trimmed();
    const QString phone = m_telWhatsapp->text().trimmed().isEmpty() ? c.phone : m_telWhatsapp->text().trimmed();
    const QString idm = services::MobilePaymentService::idmPour(m_deps.settings.crmIdm, m_deps.tenantId);
    // The flag is shared because the callback and this method both need it and either may finish
    // first. It tells whether the payment was confirmed, independently of how the screen itself
    // ends.
    auto paid = std::make_shared<bool>(false);
    QPointer<OperationForm> self(this);
    // Holds a guarded pointer to the form instead of this, since the form may be gone when the
    // confirmation arrives. Of the three values reported, only the transaction id is passed on;
    // the amounts are read from the form.
    MobilePaymentScreen::Encaissement onPaid = [self, paid](double, QString, QString transactionId) {
        return opFormOnPaid(self, paid, std::move(transactionId));
    };
    // A failure of the screen comes back as a value instead of an exception, which leaves room to
    // look at the paid flag first.
    Attempt<std::optional<bool>> result = co_await attempt(
        this, MobilePaymentScreen::ouvrir(this, idm, *idSuc, m_mode.label, operateur, montantsSaisis(), name,
                                          std::move(onPaid), phone, user.displayName, c.business.email.trimmed()));
    // Checked before the result: once the payment is confirmed, an error or a cancelled screen
    // must not lead to the message saying that nothing was recorded.
    if (*paid) {
        emit fermer();
        co_return;
    }
    // An error ends the busy state and is shown. Otherwise both an empty result and false differ
    // from true, so closing the screen and a refused payment give the same message.
    if (!result) {
        setBusy(false);
        setError(zerya::errorText(result.error()));
    } else if (*result != std::optional<bool>(true)) {
        setError(QStringLiteral("Paiement non abouti : rien n'a été enregistré. Vous pouvez réessayer, ou "
                                "encaisser en espèces."));
    }
}

QCoro::Task<void> OperationForm::enregistrer(bool fermerLaFeuille, QString gatewayTransactionId)
{
    // 1. Prices below the tariff.
    OperationKind kind = m_kind;
    // A working copy: if the prices go back to the tariff below, the form's own cart keeps what
    // the user typed.
    QList<LigneFeuille> cart = m_cart;
    const QList<EcartTarif> ecarts = feuilleSousTarif(cart);
    // A demo is never questioned about its prices.
    if (!ecarts.isEmpty() && kind != OperationKind::demo) {
        const auto ask = m_deps.demanderEcart
            ? m_deps.demanderEcart
            : std::function<QCoro::Task<std::optional<bool>>(QWidget*, QString)>(opFormAskEcart);
        // No answer abandons the save, and no keeps the typed prices and the kind. Yes restores
        // the tariff and makes it an invoice for the difference: an article at 1000 typed at 900
        // and paid 900, without tax or discount, is saved as an invoice of 1000 with 900 paid.
        const std::optional<bool> answer = co_await guarded(this, ask(this, opFormEcartText(cart, ecarts)));
        if (!answer)
            co_return;
        if (*answer) {
            for (LigneFeuille& l : cart)
                l.price = l.item.pv;
            kind = OperationKind::invoice;
        }
    }
    if (!m_deps.user)
        co_return;

    // Everything the save needs once the sheet may be gone.
    const OperationFormDeps deps = m_deps;
    // Messages need a widget that can outlive the form: the given host, or else the parent of the
    // form's window. The guarded pointer becomes null if that widget is destroyed in the meantime.
    QPointer<QWidget> host = deps.host ? deps.host : QPointer<QWidget>(window()->parentWidget());
    const RemiseType remiseType = m_remiseType;
    const double remiseValeur = remiseType == RemiseType::aucune ? 0.0 : feuilleMontantLu(m_remiseValue->text());

    operations::OperationEntry entry;
    entry.conversation = deps.conversation;
    entry.user = *deps.user;
    entry.client.entreprise = m_entreprise->text();
    entry.client.telAppel = m_telAppel->text();
    entry.client.telWhatsapp = m_telWhatsapp->text();
    entry.client.adresse = m_adresse->toPlainText();
    entry.kind = kind;
    entry.lines = feuilleLignes(cart, deps.settings);
    // Computed from the working copy and not through detail, which would still use the form's
    // prices after a return to the tariff.
    entry.totals = feuilleTotaux(cart, remiseType, remiseValeur, deps.settings);
    // Currencies with nothing paid produce no payment at all, rather than one of zero.
    for (const QString& devise : entry.totals.keys())
        if (const double amount = paidIn(devise); amount > 0)
            entry.payments << data::VersementInitial{amount, devise};
    entry.devise = cart.isEmpty() ? deps.settings.devise : cart.first().item.devise;
    // The amount due is the operation's total whatever the kind: an overpaid
    // sale still owes its total, not what was handed over.
    entry.due = entry.totals.value(entry.devise).ttc;
    entry.paid = paidIn(entry.devise);
    // Uses the local kind, not the form's. A sale that was just turned into an invoice therefore
    // gets the form's due date, which starts 30 days ahead even though its box was hidden.
    entry.dueDate = kind == OperationKind::sale ? std::nullopt : m_dueDate;
    entry.note = m_note->toPlainText();
    entry.delivered = m_delivered;
    entry.mode = m_mode;
    entry.remiseType = remiseType;
    entry.remiseValeur = remiseValeur;
    // Both identifiers are generated here, once per entry, so starting the save again from the
    // form produces new ones.
    entry.invoiceNumber = data::OperationRepository::newInvoiceNumber();
    entry.iu = data::OperationRepository::newIu();
    entry.gatewayTransactionId = gatewayTransactionId;
    // The flag may still be set for a channel whose box is hidden, so availability is checked
    // again at this point.
    entry.whatsapp = m_whatsapp && canWhatsapp();
    entry.email = m_email && canEmail();
    entry.ticket = m_ticket;
    entry.a4 = m_a4;

    // What the save tells once the sheet may be gone goes to the host.
    operations::OperationSheetPresenter presenter;
    // These callbacks capture copies of the dependencies and the host, not the form. Keep it that
    // way: capturing this would leave them with a dangling pointer once the sheet closes.
    presenter.notice = [deps, host](operations::RegistrationNotice notice, models::FieldOperation operation) {
        // Any tone other than success or partial is shown as a failure, so a new tone would appear
        // as one until it is mapped here.
        const SnackKind kind = notice.tone == operations::RegistrationTone::success ? SnackKind::Success
            : notice.tone == operations::RegistrationTone::partial                  ? SnackKind::Partial
                                                                                    : SnackKind::Failure;
        SnackBar* bar = SnackBar::showMessage(host, notice.text, kind, notice.durationMs, true);
        // The print action is attached to the bar just shown, and the operation is moved into it
        // because nothing else here needs it afterwards.
        if (notice.offerTicket)
            opFormPrintAction(bar, deps, host, std::move(operation));
    };
    presenter.printTicket = [deps, host](models::FieldOperation operation) {
        return opFormPrintTicket(deps, host, std::move(operation));
    };
    presenter.openDocument = [deps, host](QString path, QString name) {
        return opFormShowCopy(deps, host, std::move(path), std::move(name));
    };
    presenter.lost = [host](QString failure) { SnackBar::showMessage(host, failure, SnackKind::Failure, 6000, true); };
    // The entry and the callbacks are handed over entirely, so neither may be used after this
    // call. fermerLaFeuille passes on the caller's choice about closing; the mobile path gives
    // false and closes the form itself.
    co_await m_controller->save(std::move(entry), fermerLaFeuille, std::move(presenter));
}

} // namespace zerya::ui
