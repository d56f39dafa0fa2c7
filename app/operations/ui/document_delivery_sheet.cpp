/*
 * Builds a sheet offering the ways to hand a document to the customer, by WhatsApp, e-mail,
 * receipt printer or A4, and runs the one picked. The constructor lays out the rows the tenant may
 * use, then charger() reads the invoice settings, without which no row is enabled. imprimer() and
 * envoyer() share one pattern: refuse when busy or not loaded, mark busy, redraw, await, store a
 * success or error text, redraw. redraw() is the single place that turns this state into visible
 * widgets. DocumentDeliverySheet::show() wraps the content and reports whether something was
 * delivered.
 */
#include "operations/ui/document_delivery_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "operations/services/receipt_printer.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

DocumentDeliveryContent::DocumentDeliveryContent(DocumentDeliveryDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("documentDelivery"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(theme::space::xl, theme::space::xs, theme::space::xl, theme::space::l);
    col->setSpacing(theme::space::s);

    // A title given by the caller wins; otherwise the wording depends on whether this is a first
    // delivery or a duplicate.
    QString titre = m_deps.titre;
    if (titre.isEmpty())
        titre = m_deps.duplicata ? QStringLiteral("Réimprimer ou renvoyer")
                                 : QStringLiteral("Remettre le document au client");
    auto* title = new QLabel(titre, this);
    title->setObjectName(QStringLiteral("deliveryTitle"));
    title->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    col->addWidget(title);
    // The parts present are joined with a dot: invoice F-12 as a duplicate without a contact name
    // reads "F-12 · DUPLICATA".
    QStringList parts{m_deps.operation.invoiceNumber};
    if (!m_deps.operation.contactName.trimmed().isEmpty())
        parts << m_deps.operation.contactName.trimmed();
    if (m_deps.duplicata)
        parts << QStringLiteral("DUPLICATA");
    auto* subtitle = new QLabel(parts.join(QStringLiteral(" · ")), this);
    subtitle->setObjectName(QStringLiteral("deliverySubtitle"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    col->addWidget(subtitle);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("deliveryProgress"));
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, as neither printing nor
    // sending reports its progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    col->addWidget(m_progress);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("deliveryError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
    col->addWidget(m_errorLabel);

    // Icon and text sit in one row widget, so redraw() hides or shows both together.
    m_successRow = new QWidget(this);
    auto* successLayout = new QHBoxLayout(m_successRow);
    successLayout->setContentsMargins(0, 0, 0, 0);
    auto* check = new QLabel(m_successRow);
    icons::setGlyph(check, u"check_circle", theme::successGreen(), 18);
    successLayout->addWidget(check);
    m_successLabel = new QLabel(m_successRow);
    m_successLabel->setObjectName(QStringLiteral("deliverySuccess"));
    m_successLabel->setWordWrap(true);
    m_successLabel->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::successGreen())));
    successLayout->addWidget(m_successLabel, 1);
    col->addWidget(m_successRow);

    // In print-only mode the two sending rows and the divider are never created and their pointers
    // stay null, which redraw() allows for.
    if (!m_deps.impressionSeule) {
        const std::optional<models::TenantModules> modules =
            m_deps.modules ? m_deps.modules() : std::optional<models::TenantModules>();
        // Unknown modules are treated differently by the two channels: WhatsApp is offered unless
        // the modules are known and exclude it, while e-mail needs them known and including it.
        if (!modules || modules->whatsapp) {
            m_whatsapp = voie(QStringLiteral("deliveryWhatsapp"), QStringLiteral("chat"),
                              QStringLiteral("Envoyer sur WhatsApp"));
            // voie() names its labels after the row, with "Icon", "Name" and "Explanation" as
            // suffixes. The name looked up here must follow that scheme, or findChild() returns
            // null and the call on it crashes.
            m_whatsapp->findChild<QLabel*>(QStringLiteral("deliveryWhatsappExplanation"))
                ->setText(m_deps.duplicata ? QStringLiteral("Renvoie la facture au client.")
                                           : QStringLiteral("La facture part avec le reçu, en un seul message."));
            // The task returned by envoyer() is dropped on purpose: a QCoro coroutine starts at
            // once and runs to its end without anyone holding the task.
            connect(m_whatsapp, &QPushButton::clicked, this, [this] { envoyer(QStringLiteral("whatsapp")); });
            col->addWidget(m_whatsapp);
        }
        if (modules && modules->email) {
            m_email = voie(QStringLiteral("deliveryEmail"), QStringLiteral("mail"), QStringLiteral("Envoyer par e-mail"));
            m_emailExplanation = m_email->findChild<QLabel*>(QStringLiteral("deliveryEmailExplanation"));
            // Set once from the operation's client. Without a usable address the row stays visible
            // but redraw() disables it, and this text tells why.
            m_emailExplanation->setText(
                emailValide()
                    ? QStringLiteral("Facture en pièce jointe à ") + m_deps.operation.client.email.trimmed()
                          + QStringLiteral(".")
                    : QStringLiteral("Aucune adresse sur la fiche — à renseigner d'abord."));
            connect(m_email, &QPushButton::clicked, this, [this] { envoyer(QStringLiteral("email")); });
            col->addWidget(m_email);
        }
        m_divider = theme::ZeryaTheme::divider(this);
        m_divider->setObjectName(QStringLiteral("deliveryDivider"));
        col->addWidget(m_divider);
    }

    // Both print rows exist in every mode, so they need no null check, unlike the sending rows.
    m_ticket = voie(QStringLiteral("deliveryTicket"), QStringLiteral("receipt_long"),
                    QStringLiteral("Imprimer le ticket (80 mm)"));
    m_ticket->findChild<QLabel*>(QStringLiteral("deliveryTicketExplanation"))
        ->setText(QStringLiteral("Le papier qu'on tend au comptoir. Ne demande aucun réseau — c'est lui qui compte "
                                 "quand la connexion manque."));
    connect(m_ticket, &QPushButton::clicked, this, [this] { imprimer(true); });
    col->addWidget(m_ticket);
    m_a4 = voie(QStringLiteral("deliveryA4"), QStringLiteral("print"), QStringLiteral("Imprimer la facture (A4)"));
    m_a4->findChild<QLabel*>(QStringLiteral("deliveryA4Explanation"))
        ->setText(m_deps.duplicata ? QStringLiteral("Avec le filigrane DUPLICATA.")
                                   : QStringLiteral("La feuille complète, avec le détail des articles."));
    connect(m_a4, &QPushButton::clicked, this, [this] { imprimer(false); });
    col->addWidget(m_a4);

    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("deliveryClose"));
    m_close->setMinimumHeight(44);
    m_close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reports true as soon as one delivery has succeeded. m_success is not cleared by later
    // attempts, so a print that fails after a successful sending still closes with true.
    connect(m_close, &QPushButton::clicked, this, [this] { emit closeRequested(!m_success.isEmpty()); });
    col->addWidget(m_close);

    // The ways are drawn with the look of the moment.
    theme::ZeryaTheme::follow(this, [this] { redraw(); });
    // After the first frame, as the sheet is on screen.
    QTimer::singleShot(0, this, [this] { charger(); });
}

DocumentDeliveryContent::~DocumentDeliveryContent() = default;

// Builds one row as a button holding an icon, a name and an empty explanation that the caller
// fills. No colour or glyph is set here: redraw() applies them, as they depend on the theme and on
// whether the row is enabled.
QPushButton* DocumentDeliveryContent::voie(const QString& objectName, const QString& icon, const QString& name)
{
    auto* row = new QPushButton(this);
    row->setObjectName(objectName);
    row->setAccessibleName(name);
    row->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    h->setSpacing(theme::space::m);
    auto* circle = new QLabel(row);
    circle->setObjectName(objectName + QStringLiteral("Icon"));
    circle->setFixedSize(40, 40);
    circle->setAlignment(Qt::AlignCenter);
    // The labels cover most of the button; letting mouse events through makes a click or a hover
    // on them reach the button itself.
    circle->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The glyph's name is kept on the label so that redraw() can draw it again in another colour.
    circle->setProperty("glyph", icon);
    h->addWidget(circle, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new QLabel(name, row);
    title->setObjectName(objectName + QStringLiteral("Name"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    auto* explanation = new QLabel(row);
    explanation->setObjectName(objectName + QStringLiteral("Explanation"));
    explanation->setWordWrap(true);
    explanation->setAttribute(Qt::WA_TransparentForMouseEvents);
    theme::ZeryaTheme::setTextRole(explanation, theme::TextRole::hint);
    texts->addWidget(explanation);
    h->addLayout(texts, 1);
    row->setMinimumHeight(64);
    return row;
}

// The address is trimmed and must contain an "@"; the same test drives the explanation text and
// the enabling of the e-mail row.
bool DocumentDeliveryContent::emailValide() const
{
    return m_deps.operation.client.email.trimmed().contains(QLatin1Char('@'));
}

// Can be called at any time after construction and any number of times: it reads the state and the
// current theme without changing the state. Each change to m_busy, m_error, m_success or
// m_settings needs a call to it before it shows.
void DocumentDeliveryContent::redraw()
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    m_progress->setVisible(m_busy);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_successLabel->setText(m_success);
    m_successRow->setVisible(!m_success.isEmpty());
    // The rows stay disabled until the settings are loaded, and again while a print or a sending
    // is under way. If loading fails they remain disabled, with the error displayed above them.
    const bool ready = m_settings.has_value() && !m_busy;
    const auto paint = [&t](QPushButton* row, bool active) {
        // The sending rows may not exist, depending on the tenant's modules and on print-only
        // mode.
        if (!row)
            return;
        row->setEnabled(active);
        const QColor tint = active ? t.primary : t.hint;
        QColor fill = tint;
        // The disc behind the icon uses the icon's own colour at 12 % opacity, so it follows the
        // enabled state and the theme without a colour of its own.
        fill.setAlphaF(0.12f);
        auto* circle = row->findChild<QLabel*>(row->objectName() + QStringLiteral("Icon"));
        icons::setGlyph(circle, circle->property("glyph").toString(), tint, 22);
        // A radius of half the width makes the square a disc: 40 px wide gives 20 px.
        circle->setStyleSheet(
            QStringLiteral("background:%1;border-radius:%2px;").arg(theme::css(fill)).arg(circle->width() / 2));
        row->findChild<QLabel*>(row->objectName() + QStringLiteral("Name"))
            ->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(theme::css(active ? t.onSurface : t.hint)));
        row->setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:none;background:transparent;padding:0;}"
                                          "QPushButton:hover{background:%1;}")
                               .arg(theme::css(t.divider)));
    };
    paint(m_whatsapp, ready);
    // E-mail needs an address on top of the common conditions, the one row with a requirement of
    // its own.
    paint(m_email, ready && emailValide());
    paint(m_ticket, ready);
    paint(m_a4, ready);
    // The button's wording matches what closing will report: "Plus tard" while nothing was
    // delivered, "Terminé" afterwards.
    m_close->setText(m_success.isEmpty() ? QStringLiteral("Plus tard") : QStringLiteral("Terminé"));
}

// Fills m_settings, which both actions test before they start. It runs once, from the
// constructor's timer, so a failed read is not tried again while this sheet is open.
QCoro::Task<void> DocumentDeliveryContent::charger()
{
    const data::CatalogRepository catalogue(m_deps.tenantId, m_deps.documents);
    const Attempt<models::InvoiceSettings> read = co_await attempt(this, catalogue.fetchInvoice());
    if (read) {
        m_settings = *read;
        // A blank company name in the settings is replaced by the one the caller supplied, so that
        // the printed document can carry a name.
        if (m_settings->companyName.trimmed().isEmpty())
            m_settings->companyName = m_deps.nomEntreprise.trimmed();
    } else {
        m_error = QStringLiteral("Réglages de facture illisibles : ") + zerya::errorText(read.error());
    }
    redraw();
}

QCoro::Task<void> DocumentDeliveryContent::imprimer(bool ticket)
{
    // Checked and then set with no suspension in between, so a second click, on this row or
    // another, finds m_busy already true and does nothing.
    if (!m_settings || m_busy)
        co_return;
    // Tells after the await whether the content still exists; without it, writing to the members
    // could touch a destroyed widget.
    const QPointer<DocumentDeliveryContent> self(this);
    m_busy = true;
    // Only the error of the previous attempt is cleared; an earlier success stays on screen and
    // keeps counting for the closing result.
    m_error.clear();
    redraw();
    // Copies: the print goes on even when the sheet is dismissed meanwhile.
    const models::FieldOperation operation = m_deps.operation;
    const models::InvoiceSettings settings = *m_settings;
    const QString tenantId = m_deps.tenantId;
    const operations::OperationsNonSoldees read = operations::ReceiptPrinter::nonSoldeesDe(m_deps.documents);
    operations::ReceiptPrintOptions options;
    options.duplicata = m_deps.duplicata; // the logo: fetched through the shared cache
    bool printed = false;
    QString failure;
    try {
        if (ticket)
            co_await operations::ReceiptPrinter::thermique(operation, settings, tenantId, read, options);
        else
            co_await operations::ReceiptPrinter::a4(operation, settings, tenantId, read, options);
        // Reached only when the printer call returned without throwing, so it separates the two
        // messages below.
        printed = true;
    } catch (...) {
        // The text is taken here and stored in a local, not in m_error, because the widget may be
        // gone by now.
        failure = zerya::errorText(std::current_exception());
    }
    // Has to stand before the first use of a member: everything from the end of the copies up to
    // here works on locals alone.
    endIfGone(self);
    if (printed)
        m_success = ticket ? QStringLiteral("Ticket envoyé à l'imprimante.")
                           : QStringLiteral("Facture A4 envoyée à l'imprimante.");
    else
        m_error = QStringLiteral("Impression impossible : ") + failure;
    m_busy = false;
    redraw();
}

// The channel is taken by value: the click handler passes a temporary, and a reference to it would
// dangle once the coroutine suspends.
QCoro::Task<void> DocumentDeliveryContent::envoyer(QString channel)
{
    if (!m_settings || m_busy)
        co_return;
    m_busy = true;
    m_error.clear();
    redraw();
    // A local of the coroutine, so it stays alive in the frame until the sending has answered.
    const data::OperationRepository repository(m_deps.tenantId, m_deps.documents);
    const QString operationId = m_deps.operation.id;
    const Attempt<data::ReceiptDelivery> delivery =
        co_await attempt(this, repository.sendReceipt(operationId, channel));
    // The message follows the channel named in the answer, not the one requested: if e-mail was
    // asked for and the answer names another channel, the text says WhatsApp.
    if (delivery)
        m_success = delivery->channel == QLatin1String("email") ? QStringLiteral("Envoyé par e-mail.")
                                                                : QStringLiteral("Envoyé sur WhatsApp.");
    else
        m_error = zerya::errorText(delivery.error());
    m_busy = false;
    redraw();
}

QCoro::Task<std::optional<bool>> DocumentDeliverySheet::show(QWidget* context, DocumentDeliveryDeps deps)
{
    // The builder holds its own copy of the dependencies and gives another to the content, which
    // therefore doesn't rely on the caller's object.
    SheetBuilder builder = [deps](ZeryaSheet& sheet) -> QWidget* {
        auto* content = new DocumentDeliveryContent(deps);
        QObject::connect(content, &DocumentDeliveryContent::closeRequested, &sheet,
                         [&sheet](bool delivered) { sheet.pop(delivered); });
        return content;
    };
    SheetOptions options;
    options.useSafeArea = true;
    // The content brings its own close button, whose result says whether something was delivered.
    options.closeButton = false;
    options.showDragHandle = true;
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    // An invalid value means the sheet closed without going through the content's button, so
    // nothing is known about the delivery. The button gives false for "Plus tard" and true for
    // "Terminé".
    if (!closed.isValid())
        co_return std::nullopt;
    co_return closed.toBool();
}

} // namespace zerya::ui
