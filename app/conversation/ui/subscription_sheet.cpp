/*
 * Collects months, monthly price, payment mode and whether to book the money, then extends a
 * client's subscription through the activateSubscription cloud call. show() works out who sees the
 * booking choice and opens the sheet; edits to the two fields or the checkbox go through redraw(),
 * which refreshes the recap. submit() checks the input, holds m_busy during the call, then either
 * closes the sheet and shows a snack bar on the opening widget, or keeps the sheet open with the
 * error. The recap is a local preview; the final message takes its date and total from the reply.
 */
#include "conversation/ui/subscription_sheet.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "conversation/ui/dosra_rules.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Starts from the client's own monthly amount, or from 12 when the record holds none.
QString initialMontant(const models::ClientDetails& client)
{
    return client.montantAbonnement ? models::texteDeSaisie(*client.montantAbonnement) : QStringLiteral("12");
}

} // namespace

SubscriptionSheet::SubscriptionSheet(models::Conversation conversation, bool mayBook, QWidget* context,
                                     QWidget* parent)
    : QWidget(parent), m_conversation(std::move(conversation)), m_context(context)
{
    setObjectName(QStringLiteral("subscriptionSheet"));
    const models::ClientDetails& client = m_conversation.business;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    layout->setSpacing(theme::space::s);

    auto* title = new QLabel(QStringLiteral("Activer / prolonger l'abonnement"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(theme::text::title);
    title->setFont(f);
    layout->addWidget(title);
    auto* actuelle = new QLabel(QStringLiteral("Fin actuelle : %1 · idm %2")
                                    .arg(client.finAbonnement.isEmpty() ? QStringLiteral("aucune (jamais abonné)")
                                                                        : client.finAbonnement,
                                         client.idmClient.isEmpty() ? QStringLiteral("—") : client.idmClient),
                                this);
    actuelle->setObjectName(QStringLiteral("subscriptionActuelle"));
    actuelle->setWordWrap(true);
    layout->addWidget(actuelle);

    auto* row = new QHBoxLayout;
    row->setSpacing(theme::space::s);
    // The start value goes in through the constructor, ahead of the connection, so building a
    // field does not call redraw(), which needs both fields and labels created further down.
    auto addField = [&](const QString& caption, const QString& name, const QString& value) {
        auto* column = new QVBoxLayout;
        column->setSpacing(theme::space::xxs);
        column->addWidget(sheetCaption(caption, this));
        auto* field = new QLineEdit(value, this);
        field->setObjectName(name);
        connect(field, &QLineEdit::textChanged, this, [this] { redraw(); });
        column->addWidget(field);
        row->addLayout(column, 1);
        return field;
    };
    m_mois = addField(QStringLiteral("Nombre de mois"), QStringLiteral("subscriptionMois"), QStringLiteral("1"));
    m_mois->setInputMethodHints(Qt::ImhDigitsOnly);
    m_montant = addField(QStringLiteral("Montant / mois (USD)"), QStringLiteral("subscriptionMontant"),
                         initialMontant(client));
    m_montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addLayout(row);

    layout->addWidget(sheetCaption(QStringLiteral("Mode de paiement"), this));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("subscriptionMode"));
    for (const models::PaymentMode& m : models::PaymentMode::all())
        m_mode->addItem(m.label, m.code);
    m_mode->setCurrentIndex(m_mode->findData(models::PaymentMode::kCash));
    layout->addWidget(m_mode);

    m_comptabiliser = new QCheckBox(QStringLiteral("Comptabiliser l'opération"), this);
    m_comptabiliser->setObjectName(QStringLiteral("subscriptionComptabiliser"));
    // Checked before the connection, so the slot does not run while m_bookingNote and m_recap do
    // not exist yet.
    m_comptabiliser->setChecked(true);
    connect(m_comptabiliser, &QCheckBox::toggled, this, [this](bool on) {
        m_booking = on;
        redraw();
    });
    layout->addWidget(m_comptabiliser);
    m_bookingNote = new QLabel(this);
    m_bookingNote->setObjectName(QStringLiteral("subscriptionBookingNote"));
    m_bookingNote->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_bookingNote, theme::TextRole::hint);
    layout->addWidget(m_bookingNote);
    // Hiding only takes the choice away: m_booking keeps its value and submit() still sends it.
    m_comptabiliser->setVisible(mayBook);
    m_bookingNote->setVisible(mayBook);

    m_recap = new QLabel(this);
    m_recap->setObjectName(QStringLiteral("subscriptionRecap"));
    // Successive arg() calls fill the lowest number left, so the order is colour, padding, radius
    // although padding comes first in the text.
    m_recap->setStyleSheet(QStringLiteral("QLabel{padding:%2px;border-radius:%3px;background:%1;}")
                               .arg(theme::css(theme::brandRed(0.08)))
                               .arg(theme::space::s)
                               .arg(theme::radius::m));
    layout->addWidget(m_recap);

    m_erreurLabel = new QLabel(this);
    m_erreurLabel->setObjectName(QStringLiteral("subscriptionErreur"));
    m_erreurLabel->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_erreurLabel, theme::TextRole::error);
    m_erreurLabel->hide();
    layout->addWidget(m_erreurLabel);

    m_enregistrer = new QPushButton(this);
    m_enregistrer->setObjectName(QStringLiteral("subscriptionEnregistrer"));
    m_enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;padding:%4px;border-radius:%5px;}"
                                                "QPushButton:disabled{background:%3;}")
                                     .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()),
                                          theme::css(theme::brandRed(0.38)))
                                     .arg(theme::space::s)
                                     .arg(theme::radius::s));
    // The slot does not wait: submit() reports its outcome itself, so the completion callback is
    // empty.
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(submit(), this, [] {}); });
    layout->addWidget(m_enregistrer);
    layout->addStretch(1);

    // Gives the button its first text; the note and the recap are likewise blank until redraw()
    // runs.
    setBusy(false);
    redraw();
}

SubscriptionSheet::~SubscriptionSheet() = default;

// Looks the selected code up in PaymentMode::all() to get the full record, with its labels, back.
// No selection counts as cash, and a code absent from the list gives a default-constructed mode.
models::PaymentMode SubscriptionSheet::mode() const
{
    const int code = m_mode->currentIndex() < 0 ? models::PaymentMode::kCash : m_mode->currentData().toInt();
    for (const models::PaymentMode& m : models::PaymentMode::all())
        if (m.code == code)
            return m;
    return models::PaymentMode{};
}

// A preview for the recap: this date is not among the arguments submit() sends.
QString SubscriptionSheet::nouvelleFin() const
{
    // The date is taken after conversion to local time: at UTC+1, 23:30 UTC already belongs to the
    // next day.
    return dosra::nouvelleFin(m_conversation.business.finAbonnement, dosra::nbMois(m_mois->text()),
                              zerya::now().toLocalTime().date());
}

// The total is price times months, so 12 for 3 months gives 36. A month count below 1 gives 0, and
// the same count makes submit() refuse.
QString SubscriptionSheet::recap() const
{
    const int mois = dosra::nbMois(m_mois->text());
    const double total = mois >= 1 ? dosra::prixMois(m_montant->text()) * mois : 0;
    return (m_booking ? QStringLiteral("Total à encaisser : ") : QStringLiteral("Montant NON comptabilisé : "))
           + models::montantTexte(total, QStringLiteral("USD")) + QStringLiteral("\nNouvelle date de fin : ") + nouvelleFin();
}

// Neither label follows m_booking or the fields by itself, so whatever changes them has to call
// this.
void SubscriptionSheet::redraw()
{
    m_bookingNote->setText(m_booking ? QStringLiteral("La somme entre dans les encaissements et dans la caisse.")
                                     : QStringLiteral("L'abonnement sera activé, mais aucune recette ne sera "
                                                      "écrite — ni encaissement, ni caisse."));
    m_recap->setText(recap());
}

void SubscriptionSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_enregistrer->setEnabled(!busy);
    m_enregistrer->setText(busy ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer le réabonnement"));
    m_enregistrer->setIcon(busy ? icons::icon(u"hourglass_empty", theme::onBrandRed(), 16) : QIcon());
}

// An empty text hides the label, which is how submit() clears an earlier error.
void SubscriptionSheet::setErreur(const QString& text)
{
    m_erreur = text;
    m_erreurLabel->setText(text);
    m_erreurLabel->setVisible(!text.isEmpty());
}

// The idm and month checks come before setBusy(true), so a refused input leaves the button usable.
// After it there is no early return, so the button is released on success and on failure alike; a
// new return there would have to release it too.
QCoro::Task<void> SubscriptionSheet::submit()
{
    if (m_busy)
        co_return;
    const QString idm = m_conversation.business.idmClient.trimmed();
    if (idm.isEmpty()) {
        setErreur(QStringLiteral("La fiche n'a pas d'idm client — créez d'abord le compte Dosra."));
        co_return;
    }
    const int mois = dosra::nbMois(m_mois->text());
    if (mois < 1) {
        setErreur(QStringLiteral("Nombre de mois invalide."));
        co_return;
    }
    // Set before the co_await: a second call made while the first is suspended finds m_busy and
    // leaves.
    setBusy(true);
    setErreur(QString());

    const models::PaymentMode paiement = mode();
    // The Dosra label wins when the mode has a non-empty one; otherwise the displayed label is
    // sent.
    const QString dosraLabel = paiement.dosraLabel.value_or(QString());
    const QVariantMap args{
        {QStringLiteral("conversationId"), m_conversation.conversationId},
        {QStringLiteral("idm"), idm},
        {QStringLiteral("nbMois"), mois},
        {QStringLiteral("montant"), dosra::prixMois(m_montant->text())},
        {QStringLiteral("modePaiement"), dosraLabel.isEmpty() ? paiement.label : dosraLabel},
        {QStringLiteral("comptabiliser"), m_booking},
    };
    // The message outlasts the sheet, so it goes to the opening widget; the QPointer turns null if
    // that widget is destroyed during the wait.
    QPointer<QWidget> context = m_context;
    const data::CallableClient client;
    QCoro::Task<QVariantMap> call = client.call(QStringLiteral("activateSubscription"), args);
    const Attempt<QVariantMap> done = co_await attempt(this, std::move(call));
    if (done) {
        const QVariantMap& reply = *done;
        if (ZeryaSheet* sheet = ZeryaSheet::of(this))
            sheet->pop();
        const QVariant comptabilise = reply.value(QStringLiteral("comptabilise"));
        // Only an explicit false counts as not booked. A reply without the key, or with another
        // type, gives the success message.
        const bool nonComptabilise = comptabilise.typeId() == QMetaType::Bool && !comptabilise.toBool();
        QString text = QStringLiteral("Abonnement %1 prolongé jusqu'au %2 ✅ (%3 USD). Confirmation WhatsApp envoyée "
                                      "au client.")
                           .arg(reply.value(QStringLiteral("produit")).toString(),
                                reply.value(QStringLiteral("newDateFin")).toString(),
                                reply.value(QStringLiteral("totalPaye")).toString());
        if (nonComptabilise)
            text += QStringLiteral("\nOpération NON comptabilisée : rien n'entre en caisse.");
        SnackBar* bar = SnackBar::showMessage(context, text, nonComptabilise ? SnackKind::Info : SnackKind::Success,
                                              8000, true);
        if (bar && nonComptabilise) // blue-grey rather than the plain information grey
            bar->setStyleSheet(bar->styleSheet().replace(SnackBar::colorFor(SnackKind::Info).name(),
                                                         theme::neutralBlueGrey().name()));
    } else {
        // The sheet stays open with its fields as typed, so the user can try again.
        setErreur(errorText(done.error()));
    }
    setBusy(false);
}

QCoro::Task<void> SubscriptionSheet::show(QWidget* parent, const models::Conversation& conversation,
                                          const models::AppUser* user)
{
    const QString operatorTenantId = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
    // Without the emptiness test, a missing operator id would equal an empty tenantId and show the
    // booking choice to that admin.
    const bool mayBook = user && user->isAdmin() && !operatorTenantId.isEmpty() && user->tenantId == operatorTenantId;
    SheetOptions options;
    options.closeButton = true;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    QPointer<QWidget> context(parent);
    // The builder owns copies of the conversation and the flag and holds the parent through a
    // QPointer, so it does not depend on the caller's references. user is read before the wait and
    // not kept.
    SheetBuilder builder = [conversation, mayBook, context](ZeryaSheet&) -> QWidget* {
        return new SubscriptionSheet(conversation, mayBook, context);
    };
    co_await showZeryaSheet(parent, builder, options);
}

} // namespace zerya::ui
