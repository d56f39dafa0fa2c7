#include "trade/ui/send_trade_doc_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

using models::TradeDocType;
using models::WhatsAppTemplate;

namespace {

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

// What a failed action says: a refusal of the documents as it is, anything else prefixed.
QString actionFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const data::TradeException& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("Échec : ") + errorText(error);
    }
}

} // namespace

QCoro::Task<void> SendTradeDocSheet::show(QWidget* context, models::TradeDoc doc, QString agentName, QString tenantId,
                                          Deps deps)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    QPointer<QWidget> ctx(context);
    // Built before the wait: temporaries inside a co_await expression are
    // not safe with this compiler.
    SheetBuilder builder = [ctx, doc, agentName, tenantId, deps](ZeryaSheet& sheet) -> QWidget* {
        auto* panel = new SendTradeDocSheet(ctx, doc, agentName, tenantId, deps);
        QObject::connect(panel, &SendTradeDocSheet::sent, &sheet, [&sheet] { sheet.pop(true); });
        return panel;
    };
    co_await showZeryaSheet(context, std::move(builder), options);
}

SendTradeDocSheet::SendTradeDocSheet(QWidget* context, models::TradeDoc doc, QString agentName, QString tenantId,
                                     Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_doc(std::move(doc))
    , m_agentName(std::move(agentName))
    , m_tenantId(std::move(tenantId))
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("sendTradeDocSheet"));
    if (!m_tenantId.isEmpty()) {
        TradeDeps tradeDeps;
        tradeDeps.documents = m_deps.documents;
        tradeDeps.client = m_deps.client;
        m_repository.emplace(tradeDeps.repository(m_tenantId));
    }
    const QString label = models::tradeKind(m_doc.type).label;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::l);
    auto* title = new QLabel(QStringLiteral("Envoyer ") + m_doc.number, this);
    title->setObjectName(QStringLiteral("sendTradeTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    layout->addWidget(title);
    auto* subtitle = new QLabel(label + QStringLiteral(" — ") + m_doc.partyName, this);
    subtitle->setObjectName(QStringLiteral("sendTradeSubtitle"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    layout->addWidget(subtitle);

    layout->addWidget(new QLabel(QStringLiteral("Message d'accompagnement"), this));
    m_message = new QPlainTextEdit(initialMessage(m_doc), this);
    m_message->setObjectName(QStringLiteral("sendTradeMessage"));
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 3 + 16);
    layout->addWidget(m_message);

    TapFrame* free = sendOption(this, QStringLiteral("sendTradeWhatsappFree"), u"chat", theme::successGreen(),
                                QStringLiteral("WhatsApp — message libre"),
                                QStringLiteral("Le PDF part avec le message. Fenêtre de 24 h requise."));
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
    m_email = new QLineEdit(m_doc.partyEmail, this);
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
    m_actions = {m_message, m_email, free, viaTemplate, email, open};
}

QString SendTradeDocSheet::initialMessage(const models::TradeDoc& doc)
{
    if (doc.type == TradeDocType::po)
        return QStringLiteral("Bon de commande ") + doc.number + QStringLiteral(" — merci de confirmer réception.");
    const QString validity = doc.validUntil
                                 ? QStringLiteral("jusqu'au ") + models::dateTexte(*doc.validUntil)
                                 : QStringLiteral("deux semaines");
    return QStringLiteral("Bonjour, voici votre facture proforma ") + doc.number + QStringLiteral(". Elle reste valable ") +
           validity + QLatin1Char('.');
}

bool SendTradeDocSheet::hasDocumentHeader(const WhatsAppTemplate& t)
{
    return std::any_of(t.components().begin(), t.components().end(), [](const QVariantMap& c) {
        return c.value(QStringLiteral("type")).toString().toUpper() == u"HEADER" &&
               c.value(QStringLiteral("format")).toString().toUpper() == u"DOCUMENT";
    });
}

bool SendTradeDocSheet::carriesProforma(const WhatsAppTemplate& t)
{
    // The message fills no button: WhatsApp refuses a template whose link
    // waits for its {{1}}.
    return hasDocumentHeader(t) && t.variableCount() == 1 && !t.dynamicUrlButtonIndex();
}

QList<WhatsAppTemplate> SendTradeDocSheet::templateChoices(QList<WhatsAppTemplate> all, TradeDocType type)
{
    QList<WhatsAppTemplate> kept;
    for (const WhatsAppTemplate& t : all) {
        if (!t.isApproved())
            continue;
        if (type == TradeDocType::proforma && !carriesProforma(t))
            continue;
        kept << t;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const WhatsAppTemplate& a, const WhatsAppTemplate& b) {
        const bool da = hasDocumentHeader(a);
        const bool db = hasDocumentHeader(b);
        if (da != db)
            return da;
        return a.name() < b.name();
    });
    return kept;
}

QVariantMap SendTradeDocSheet::documentMessage(const models::TradeDoc& doc, const QString& message,
                                               const QString& agentName)
{
    return {{QStringLiteral("conversationId"), doc.conversationId},
            {QStringLiteral("direction"), QStringLiteral("outgoing")},
            {QStringLiteral("type"), QStringLiteral("document")},
            {QStringLiteral("mediaUrl"), doc.pdfUrl},
            {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
            {QStringLiteral("fileName"), doc.number + QStringLiteral(".pdf")},
            {QStringLiteral("text"), message},
            {QStringLiteral("caption"), message},
            {QStringLiteral("status"), QStringLiteral("pending")},
            {QStringLiteral("agentName"), agentName}};
}

QVariantMap SendTradeDocSheet::templateMessage(const models::TradeDoc& doc, const QString& message,
                                               const QString& agentName, const WhatsAppTemplate& chosen)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString oneLine = message;
    oneLine.replace(spaces, QStringLiteral(" "));
    const QVariantMap document{{QStringLiteral("link"), doc.pdfUrl},
                               {QStringLiteral("filename"), doc.number + QStringLiteral(".pdf")}};
    const QVariantMap header{
        {QStringLiteral("type"), QStringLiteral("header")},
        {QStringLiteral("parameters"),
         QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("document")},
                                  {QStringLiteral("document"), document}}}}};
    const QVariantMap body{
        {QStringLiteral("type"), QStringLiteral("body")},
        {QStringLiteral("parameters"),
         QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), oneLine}}}}};
    return {{QStringLiteral("conversationId"), doc.conversationId},
            {QStringLiteral("direction"), QStringLiteral("outgoing")},
            {QStringLiteral("type"), QStringLiteral("template")},
            {QStringLiteral("templateName"), chosen.name()},
            {QStringLiteral("templateLang"), chosen.language().isEmpty() ? QStringLiteral("fr") : chosen.language()},
            {QStringLiteral("templateComponents"), QVariantList{header, body}},
            {QStringLiteral("text"), QStringLiteral("📄 ") + doc.number},
            {QStringLiteral("status"), QStringLiteral("pending")},
            {QStringLiteral("agentName"), agentName}};
}

void SendTradeDocSheet::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* w : std::as_const(m_actions))
        w->setEnabled(!busy);
    m_spinner->setVisible(busy);
}

void SendTradeDocSheet::succeed(const QString& message)
{
    SnackBar::success(m_context ? m_context.data() : this, message);
    emit sent();
}

QCoro::Task<void> SendTradeDocSheet::guarded(std::function<QCoro::Task<void>()> action)
{
    setBusy(true);
    auto acting = action();
    const Attempt<void> done = co_await attempt(this, std::move(acting));
    const QString failure = done ? QString() : actionFailure(done.error());
    if (!failure.isEmpty())
        SnackBar::failure(this, failure);
    setBusy(false);
}

QCoro::Task<std::optional<WhatsAppTemplate>> SendTradeDocSheet::pickTemplate()
{
    QPointer<SendTradeDocSheet> self(this);
    QList<WhatsAppTemplate> all;
    std::optional<QString> failure;
    try {
        if (m_deps.listTemplates) {
            all = co_await m_deps.listTemplates();
        } else {
            const data::TemplateRepository templates(m_deps.client ? *m_deps.client : data::CallableClient());
            all = co_await templates.list();
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    endIfGone(self);
    if (failure) {
        SnackBar::failure(this, QStringLiteral("Liste des modèles indisponible : ") + *failure);
        co_return std::nullopt;
    }
    const bool anyApproved =
        std::any_of(all.begin(), all.end(), [](const WhatsAppTemplate& t) { return t.isApproved(); });
    const QList<WhatsAppTemplate> choices = templateChoices(all, m_doc.type);
    if (choices.isEmpty()) {
        SnackBar::failure(this, anyApproved ? QStringLiteral("Aucun modèle approuvé ne peut porter cette proforma : il "
                                                             "faut un en-tête document, une seule variable et "
                                                             "aucun bouton à lien personnalisé.")
                                            : QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."));
        co_return std::nullopt;
    }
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
            row->onTap = [&sheet, i] { sheet.pop(int(i)); };
            v->addWidget(row);
        }
        return panel;
    };
    auto picking = showZeryaSheet(this, std::move(picker));
    const QVariant picked = co_await zerya::guarded(this, std::move(picking));
    if (!picked.isValid())
        co_return std::nullopt;
    const int index = picked.toInt();
    if (index < 0 || index >= choices.size())
        co_return std::nullopt;
    co_return choices[index];
}

QCoro::Task<void> SendTradeDocSheet::sendWhatsapp(bool viaTemplate)
{
    if (m_busy || !m_repository)
        co_return;
    std::optional<WhatsAppTemplate> chosen;
    if (viaTemplate) {
        auto picking = pickTemplate();
        chosen = co_await zerya::guarded(this, std::move(picking));
        if (!chosen)
            co_return;
    }
    const QString message = m_message->toPlainText().trimmed();
    const data::TradeRepository repository = *m_repository;
    const models::TradeDoc doc = m_doc;
    bool done = false;
    std::function<QCoro::Task<void>()> action = [this, repository, doc, message, chosen, &done]() -> QCoro::Task<void> {
        if (doc.type == TradeDocType::po)
            co_await repository.sendPurchaseOrderWhatsapp(doc.id, chosen ? chosen->language() : QStringLiteral("fr"),
                                                          chosen ? chosen->name() : QString(), message);
        else
            co_await sendProforma(chosen);
        done = true;
    };
    co_await guarded(std::move(action));
    if (done)
        succeed(models::tradeKind(m_doc.type).label + QStringLiteral(" envoyé(e) sur WhatsApp ✅"));
}

QCoro::Task<void> SendTradeDocSheet::sendProforma(std::optional<WhatsAppTemplate> chosen)
{
    const data::TradeRepository repository = *m_repository;
    const models::TradeDoc doc = m_doc;
    const QString message = m_message->toPlainText().trimmed();
    const QString agent = m_agentName;
    if (doc.conversationId.isEmpty())
        throw data::TradeException(QStringLiteral("Cette proforma n'est rattachée à aucune conversation."));
    const std::optional<bool> open = co_await repository.conversationWindowOpen(doc.conversationId);
    if (!open)
        throw data::TradeException(QStringLiteral("Conversation du client introuvable."));
    if (!*open && !chosen)
        throw data::TradeException(QStringLiteral("Ce client n'a pas écrit depuis 24 h : utilisez « WhatsApp — via un "
                                                  "modèle » (idéalement un modèle à en-tête document)."));
    const QVariantMap written =
        chosen ? templateMessage(doc, message, agent, *chosen) : documentMessage(doc, message, agent);
    co_await repository.addConversationMessage(doc.conversationId, written,
                                               QStringLiteral("Vous : ") + models::tradeKind(doc.type).label +
                                                   QLatin1Char(' ') + doc.number);
    co_await repository.markSent(doc.type, doc.id);
}

QCoro::Task<void> SendTradeDocSheet::sendEmail()
{
    if (m_busy || !m_repository)
        co_return;
    const data::TradeRepository repository = *m_repository;
    const models::TradeDoc doc = m_doc;
    const QString message = m_message->toPlainText().trimmed();
    const QString to = m_email->text().trimmed();
    bool done = false;
    std::function<QCoro::Task<void>()> action = [repository, doc, message, to, &done]() -> QCoro::Task<void> {
        co_await repository.sendDocEmail(doc.id, message, to, doc.type);
        done = true;
    };
    co_await guarded(std::move(action));
    if (done)
        succeed(models::tradeKind(m_doc.type).label + QStringLiteral(" envoyé(e) par e-mail ✅"));
}

QCoro::Task<void> SendTradeDocSheet::openPdf()
{
    if (m_busy)
        co_return;
    QPointer<SendTradeDocSheet> self(this);
    const models::TradeDoc doc = m_doc;
    const auto download = m_deps.download;
    std::function<QCoro::Task<void>()> action = [self, doc, download]() -> QCoro::Task<void> {
        QByteArray bytes;
        if (download)
            bytes = co_await download(doc.pdfUrl);
        else
            bytes = co_await data::TradeRepository::downloadPdf(doc.pdfUrl);
        // The number is stored data: it names the file only once made safe.
        const QString name = services::nomDeFichierSur(doc.number + QStringLiteral(".pdf"), QStringLiteral("document.pdf"));
        const QString path = co_await services::ecrireTemporaire(bytes, name);
        endIfGone(self);
        co_await services::montrerPdf(self, path);
    };
    co_await guarded(std::move(action));
}

} // namespace zerya::ui
