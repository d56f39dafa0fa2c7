/*
 * Builds the panel that lists a trade document's ways out and turns taps into calls on one
 * controller. The tap handlers read the message and address at that moment and pass them on; the
 * controller answers through three signals. A change of its busy state locks the inputs and shows
 * the ring, a failure raises a snack bar and leaves the sheet open, and a success is told on the
 * screen behind before the sheet is closed. Sending by template first opens a second sheet to pick
 * from.
 */
#include "trade/ui/send_trade_doc_sheet.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace zerya::ui {

using models::TradeDocType;
using models::WhatsAppTemplate;

namespace {

// One tappable line: an icon, then a title over a wrapping subtitle. It does nothing until the
// caller sets onTap and adds it to a layout. An invalid colour, QColor(), asks for the theme's
// grey, as the picker does for templates that carry text only.
TapFrame* sendOption(QWidget* parent, const QString& objectName, QStringView glyph, const QColor& colour,
                     const QString& title, const QString& subtitle)
{
    auto* row = new TapFrame(parent);
    row->setObjectName(objectName);
    row->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
    auto* icon = new QLabel(row);
    // No colour: the theme's grey, followed through a change of theme.
    theme::ZeryaTheme::follow(icon, [icon, glyph = glyph.toString(), colour] {
        // The grey is looked up inside the lambda; read outside, it would stay that of the theme
        // in force when the row was built. The glyph is captured as a QString because a
        // QStringView owns no characters and the lambda can run again later.
        icons::setGlyph(icon, glyph, colour.isValid() ? colour : theme::ZeryaTheme::current().hint, 24);
    });
    h->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* t = new QLabel(title, row);
    t->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(t);
    auto* s = new QLabel(subtitle, row);
    s->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(s, theme::TextRole::hint);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    return row;
}

} // namespace

QCoro::Task<void> SendTradeDocSheet::show(QWidget* context, models::TradeDoc doc, QString agentName, QString tenantId,
                                          Deps deps)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // Held weakly: the panel reads the context again at the moment of success, long after this
    // call, and the widget may be gone by then.
    QPointer<QWidget> ctx(context);
    // Built before the wait: temporaries inside a co_await expression are
    // not safe with this compiler.
    SheetBuilder builder = [ctx, doc, agentName, tenantId, deps](ZeryaSheet& sheet) -> QWidget* {
        auto* panel = new SendTradeDocSheet(ctx, doc, agentName, tenantId, deps);
        // Only a success pops the sheet; after a failure it stays, with the typed message. The
        // sheet is also the connection's receiver, so the captured reference is never used once
        // the sheet is destroyed.
        QObject::connect(panel, &SendTradeDocSheet::sent, &sheet, [&sheet] { sheet.pop(true); });
        return panel;
    };
    co_await showZeryaSheet(context, std::move(builder), options);
}

// The controller is a child of the sheet, so it goes with it.
SendTradeDocSheet::SendTradeDocSheet(QWidget* context, models::TradeDoc doc, QString agentName, QString tenantId,
                                     Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_controller(new state::SendTradeDocController(std::move(doc), std::move(agentName), std::move(tenantId),
                                                     std::move(deps), this))
{
    setObjectName(QStringLiteral("sendTradeDocSheet"));
    // The parameter was moved into the controller above and must not be read any more; from here
    // on the controller's copy serves.
    const models::TradeDoc& document = m_controller->doc();
    const QString label = models::tradeKind(document.type).label;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::l);
    auto* title = new QLabel(QStringLiteral("Envoyer ") + document.number, this);
    title->setObjectName(QStringLiteral("sendTradeTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    layout->addWidget(title);
    auto* subtitle = new QLabel(label + QStringLiteral(" — ") + document.partyName, this);
    subtitle->setObjectName(QStringLiteral("sendTradeSubtitle"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    layout->addWidget(subtitle);

    layout->addWidget(new QLabel(QStringLiteral("Message d'accompagnement"), this));
    m_message = new QPlainTextEdit(initialMessage(document), this);
    m_message->setObjectName(QStringLiteral("sendTradeMessage"));
    // Three lines of text plus 16 pixels: with a line spacing of 17, 3 * 17 + 16 = 67.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 3 + 16);
    layout->addWidget(m_message);

    TapFrame* free = sendOption(this, QStringLiteral("sendTradeWhatsappFree"), u"chat", theme::successGreen(),
                                QStringLiteral("WhatsApp — message libre"),
                                QStringLiteral("Le PDF part avec le message. Fenêtre de 24 h requise."));
    // The returned task is dropped on purpose in these handlers: a QCoro task starts at once and
    // runs on without being awaited.
    free->onTap = [this] { sendWhatsapp(false); };
    layout->addWidget(free);
    TapFrame* viaTemplate = sendOption(
        this, QStringLiteral("sendTradeWhatsappTemplate"), u"chat", theme::investmentTeal(),
        QStringLiteral("WhatsApp — via un modèle approuvé"),
        QStringLiteral("Hors fenêtre de 24 h. Un modèle à en-tête document porte le PDF ; sinon le texte part seul."));
    viaTemplate->onTap = [this] { sendWhatsapp(true); };
    layout->addWidget(viaTemplate);
    layout->addWidget(theme::ZeryaTheme::divider(this));

    layout->addWidget(new QLabel(QStringLiteral("E-mail du destinataire"), this));
    m_email = new QLineEdit(document.partyEmail, this);
    m_email->setObjectName(QStringLiteral("sendTradeEmailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    layout->addWidget(m_email);
    TapFrame* email = sendOption(this, QStringLiteral("sendTradeEmail"), u"alternate_email", theme::infoBlue(),
                                 QStringLiteral("Envoyer par e-mail"), QStringLiteral("Le PDF part en pièce jointe."));
    email->onTap = [this] { sendEmail(); };
    layout->addWidget(email);
    layout->addWidget(theme::ZeryaTheme::divider(this));
    TapFrame* open = sendOption(this, QStringLiteral("sendTradeOpenPdf"), u"picture_as_pdf", theme::brandRed(),
                                QStringLiteral("Ouvrir le PDF"),
                                QStringLiteral("Vérifier, imprimer ou partager le document."));
    open->onTap = [this] { openPdf(); };
    layout->addWidget(open);
    m_spinner = new ProgressRing(18, 2, this);
    m_spinner->setObjectName(QStringLiteral("sendTradeBusy"));
    m_spinner->hide();
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    // The two text fields are listed beside the four rows, so neither the message nor the address
    // can be edited during an action. A new row has to be added here too, or it stays enabled
    // while busy.
    m_actions = {m_message, m_email, free, viaTemplate, email, open};
    connect(m_controller, &state::SendTradeDocController::busyChanged, this, &SendTradeDocSheet::setBusy);
    connect(m_controller, &state::SendTradeDocController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    connect(m_controller, &state::SendTradeDocController::sent, this, &SendTradeDocSheet::succeed);
}

void SendTradeDocSheet::setBusy(bool busy)
{
    // as_const keeps the loop from detaching the shared list.
    for (QWidget* w : std::as_const(m_actions))
        w->setEnabled(!busy);
    m_spinner->setVisible(busy);
}

void SendTradeDocSheet::succeed(const QString& message)
{
    // Shown over the context, since a message placed on this sheet would vanish with it; the sheet
    // is used only if the context is gone. The signal comes last because it makes show() close the
    // sheet.
    SnackBar::success(m_context ? m_context.data() : this, message);
    emit sent();
}

// Returns nothing both when no list could be offered and when the picker was closed without a
// choice. The caller need not tell them apart: the controller has already told the reason for a
// missing list.
QCoro::Task<std::optional<WhatsAppTemplate>> SendTradeDocSheet::pickTemplate()
{
    auto loading = m_controller->loadTemplateChoices();
    const std::optional<QList<WhatsAppTemplate>> loaded = co_await zerya::guarded(this, std::move(loading));
    if (!loaded)
        co_return std::nullopt;
    // The same list feeds the picker's rows and the lookup after the wait, so the index a row
    // returns still names the template that was tapped.
    const QList<WhatsAppTemplate> choices = *loaded;
    SheetBuilder picker = [choices](ZeryaSheet& sheet) -> QWidget* {
        auto* panel = new QWidget;
        panel->setObjectName(QStringLiteral("tradeTemplatePicker"));
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::l);
        auto* heading = new QLabel(QStringLiteral("Choisir le modèle approuvé"), panel);
        theme::ZeryaTheme::setTextRole(heading, theme::TextRole::title);
        v->addWidget(heading);
        for (qsizetype i = 0; i < choices.size(); ++i) {
            const WhatsAppTemplate& t = choices[i];
            const bool pdf = hasDocumentHeader(t);
            TapFrame* row =
                sendOption(panel, QStringLiteral("tradeTemplate_") + t.name(), pdf ? u"picture_as_pdf" : u"notes",
                           pdf ? theme::successGreen() : QColor(), t.name(),
                           t.language() + QStringLiteral(" · ") +
                               (pdf ? QStringLiteral("porte le PDF (en-tête document)")
                                    : QStringLiteral("texte seul — le PDF ne suivra pas")));
            // The row returns its position, which travels in the sheet's QVariant as a plain int.
            row->onTap = [&sheet, i] { sheet.pop(int(i)); };
            v->addWidget(row);
        }
        return panel;
    };
    auto picking = showZeryaSheet(this, std::move(picker));
    const QVariant picked = co_await zerya::guarded(this, std::move(picking));
    // This test must come before toInt(): an invalid variant converts to 0, and closing the picker
    // would then choose the first template.
    if (!picked.isValid())
        co_return std::nullopt;
    const int index = picked.toInt();
    // With three choices, 0 to 2 pass; anything else counts as no choice.
    if (index < 0 || index >= choices.size())
        co_return std::nullopt;
    co_return choices[index];
}

QCoro::Task<void> SendTradeDocSheet::sendWhatsapp(bool viaTemplate)
{
    // The controller refuses these cases as well, but only after the picker; testing here keeps it
    // from opening for a message that cannot leave.
    if (m_controller->busy() || !m_controller->canSend())
        co_return;
    std::optional<WhatsAppTemplate> chosen;
    if (viaTemplate) {
        auto picking = pickTemplate();
        chosen = co_await zerya::guarded(this, std::move(picking));
        // Going on without a template would send a free message instead, since an empty choice is
        // how that one is asked for.
        if (!chosen)
            co_return;
    }
    // Read after the picker has closed, so the text sent is the one in the field now, without its
    // outer blanks.
    auto sending = m_controller->sendWhatsapp(m_message->toPlainText().trimmed(), chosen);
    co_await zerya::guarded(this, std::move(sending));
}

// Not a coroutine itself: it reads both fields at once and hands back the controller's task. The
// address is the field's, which starts as the party's e-mail and may have been changed.
QCoro::Task<void> SendTradeDocSheet::sendEmail()
{
    return m_controller->sendEmail(m_message->toPlainText().trimmed(), m_email->text().trimmed());
}

// No test of canSend() here: the PDF opens even without a workspace.
QCoro::Task<void> SendTradeDocSheet::openPdf()
{
    return m_controller->openPdf();
}

} // namespace zerya::ui
