/*
 * Lets the user write to one client or to a list, over WhatsApp or e-mail. WriteToClient gathers
 * the services, then opens a WriteSheet or a CampaignSheet through openWriteSheet(). Both build on
 * WriteSheetBase, whose ClientWriting loads templates, sends, and holds the loading, sending and
 * error state. A change there or in the tenant leads to refresh(), which redraws the sheet from
 * that state, m_channel and m_chosen. A successful send emits done(), which closes the sheet, then
 * shows a message on the calling widget. ecrireEmail() is a separate path that offers the in-app
 * composer or the device's mail program.
 */
#include "templates/ui/write_to_client.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/template_variables.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

const QString kChannelWa = QStringLiteral("wa");
const QString kChannelEmail = QStringLiteral("email");

QLabel* writeHint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

QLabel* writeTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(theme::text::title);
    label->setFont(f);
    return label;
}

QLabel* writeBodyBox(QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setObjectName(QStringLiteral("templateBody"));
    box->setWordWrap(true);
    // Plain text is forced because a QLabel otherwise guesses the format, and a template body with
    // tag-like characters could be drawn as rich text.
    box->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("background: %1; border-radius: %2px; padding: %3px;")
            .arg(theme::css(t.inputFill))
            .arg(theme::radius::m)
            .arg(theme::space::s);
    });
    return box;
}

// A multi-line field between two heights counted in lines.
void writeFieldLines(QPlainTextEdit* field, int minLines, int maxLines)
{
    // With a line spacing of 18 pixels, 3 to 8 lines give a height between 18 * 3 + 12 = 66 and 18
    // * 8 + 12 = 156. The spacing is read at each call, so calling again takes up a changed font.
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line * minLines + 12);
    field->setMaximumHeight(line * maxLines + 12);
}

SheetOptions writeSheetLook()
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.showDragHandle = true;
    return options;
}

// Opens a sheet holding `content` and completes when it closes.
QCoro::Task<void> openWriteSheet(QWidget* from, std::function<WriteSheetBase*()> make)
{
    // The content is made when the sheet asks for it, so make must hold by value whatever it
    // needs. The content's done() signal becomes pop(true), which closes the ZeryaSheet; the
    // result is not read below, as callers just wait for the closing.
    SheetBuilder builder = [make](ZeryaSheet& sheet) -> QWidget* {
        WriteSheetBase* content = make();
        QPointer<ZeryaSheet> s(&sheet);
        QObject::connect(content, &WriteSheetBase::done, &sheet, [s] {
            if (s)
                s->pop(true);
        });
        auto* scroll = new FittingScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        return scroll;
    };
    const SheetOptions options = writeSheetLook();
    co_await showZeryaSheet(from, builder, options);
}

} // namespace

// Links and services ---------------------------------------------------------

QUrl mailtoLink(const QString& address, const QString& subject)
{
    // Percent-encoding the subject keeps it in one header: "A & B" becomes A%20%26%20B, where a
    // bare & would end the subject and begin another field. The result is pure ASCII, hence
    // fromLatin1(), and StrictMode takes it as already encoded. An empty subject adds no query at
    // all.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The address is the path alone: a "?" or "&" typed in it stays part of
    // it instead of adding headers (a copy, an attachment) to the message.
    url.setPath(address.trimmed(), QUrl::DecodedMode);
    if (!subject.isEmpty())
        url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                     QUrl::StrictMode);
    return url;
}

WriteServices WriteToClient::defaultServices(state::AppContext context)
{
    WriteServices s;
    // The services can be called long after this function returns, so the controllers are held as
    // QPointers, which turn null when the object is deleted; each lambda tests its own before use.
    QPointer<state::AuthController> auth(context.auth);
    QPointer<state::TenantController> tenant(context.tenant);
    QPointer<state::ChatController> chat(context.chat);
    s.user = [auth]() -> std::optional<models::AppUser> { return auth ? auth->user() : std::nullopt; };
    s.modules = [tenant]() -> std::optional<models::TenantModules> {
        if (!tenant || !tenant->tenant())
            return std::nullopt;
        return tenant->tenant()->modules;
    };
    // This lambda returns the controller's task and is not itself a coroutine. With no controller
    // the error is therefore thrown by the call, before there is anything to await.
    s.sendText = [chat](QString conversationId, QString text) -> QCoro::Task<void> {
        if (!chat)
            throw UserFacingError(QStringLiteral("La messagerie n'est pas ouverte."));
        return chat->sendTextTo(std::move(conversationId), std::move(text));
    };
    s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.openComposer = [context](QWidget* from, QVariantMap params) -> QCoro::Task<void> {
        ScreenArgs args;
        args.context = context;
        args.showBack = true;
        args.params = std::move(params);
        return openSheet(QStringLiteral("EmailComposeScreen"), std::move(args), QPointer<QWidget>(from));
    };
    return s;
}

void ecrireEmail_externe(QWidget* from, const QString& address, const QString& sujet,
                         const std::function<bool(const QUrl&)>& openUrl)
{
    // A missing openUrl, a false result and an exception from it all end as one text in failure,
    // shown once at the end, so the caller has no error to handle. When the link opens, no message
    // is shown.
    QString failure;
    try {
        if (!openUrl || !openUrl(mailtoLink(address, sujet)))
            failure = QStringLiteral("aucune application de messagerie sur cet appareil");
    } catch (...) {
        failure = zerya::errorText(std::current_exception());
    }
    if (!failure.isEmpty())
        SnackBar::failure(from, failure);
}

QCoro::Task<void> ecrireEmail(QWidget* from, state::AppContext context, QString address, QString clientName,
                              QString conversationId, QString sujet)
{
    WriteServices services = WriteToClient::defaultServices(context);
    co_await ecrireEmail(from, std::move(address), std::move(clientName), std::move(conversationId),
                         std::move(sujet), std::move(services));
}

QCoro::Task<void> ecrireEmail(QWidget* from, QString address, QString clientName, QString conversationId,
                              QString sujet, WriteServices services)
{
    // An address made of spaces counts as missing, and the call ends without a sheet or a message.
    const QString to = address.trimmed();
    if (to.isEmpty())
        co_return;
    // Both are read before the sheet opens and kept by value, so the tenantId used after the
    // choice is that of the user present when the call began.
    const std::optional<models::TenantModules> modules = services.modules ? services.modules() : std::nullopt;
    const std::optional<models::AppUser> user = services.user ? services.user() : std::nullopt;
    if (!modules || !modules->email || !user) {
        ecrireEmail_externe(from, to, sujet, services.openUrl);
        co_return;
    }
    // The sheet can stay open for long and the calling screen can go away meanwhile, so the widget
    // is followed through a QPointer across the wait.
    QPointer<QWidget> caller(from);
    SheetBuilder builder = [to](ZeryaSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("ecrireEmailChoice"));
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        auto* head = new QHBoxLayout;
        auto* icon = new QLabel(content);
        icons::setGlyph(icon, u"mail", theme::brandRed(), 22);
        head->addWidget(icon);
        head->addWidget(writeTitle(QStringLiteral("Écrire à ") + to, content), 1);
        layout->addLayout(head);
        QPointer<ZeryaSheet> s(&sheet);
        // Captures by reference, which holds because choice is called only while the builder runs.
        // The click handler outlives it and so copies s and value.
        const auto choice = [&](const char* name, const QString& title, const QString& subtitle, const QString& value) {
            auto* b = new QPushButton(content);
            b->setObjectName(QString::fromLatin1(name));
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            auto* inner = new QVBoxLayout(b);
            inner->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
            auto* t = new QLabel(title, b);
            QFont f = t->font();
            f.setBold(true);
            t->setFont(f);
            inner->addWidget(t);
            inner->addWidget(writeHint(subtitle, b));
            // The labels cover the button, so they are made transparent to the mouse and let the
            // clicks reach it.
            for (QLabel* l : b->findChildren<QLabel*>())
                l->setAttribute(Qt::WA_TransparentForMouseEvents);
            b->setMinimumHeight(64);
            QObject::connect(b, &QPushButton::clicked, content, [s, value] {
                if (s)
                    s->pop(value);
            });
            layout->addWidget(b);
        };
        choice("fromWorkspace", QStringLiteral("Depuis Zerya Business"),
               QStringLiteral("Part de l'adresse de l'entreprise, s'attache à la fiche du client, et sa réponse "
                              "revient dans la boîte partagée."),
               QStringLiteral("zerya"));
        choice("fromMailApp", QStringLiteral("Avec ma messagerie habituelle"),
               QStringLiteral("Part de votre adresse personnelle. Aucune trace sur la fiche."),
               QStringLiteral("externe"));
        return content;
    };
    // The result is the value of the button clicked. One that matches neither string below, such
    // as an empty QVariant, opens nothing.
    const QVariant picked = co_await showZeryaSheet(from, builder);
    if (picked.toString() == u"zerya") {
        // Comes first because the next lines dereference caller. A caller that exists but is
        // hidden gets no composer either.
        endIfGone(caller);
        if (!services.openComposer || !caller->isVisible())
            co_return;
        QVariantMap params{{QStringLiteral("to"), to},
                           {QStringLiteral("subject"), sujet},
                           {QStringLiteral("conversationId"), conversationId},
                           {QStringLiteral("contactName"), clientName},
                           {QStringLiteral("tenantId"), user->tenantId}};
        co_await services.openComposer(caller.data(), std::move(params));
    } else if (picked.toString() == u"externe") {
        ecrireEmail_externe(caller.data(), to, sujet, services.openUrl);
    }
}

// Entry points ---------------------------------------------------------------

QCoro::Task<void> WriteToClient::show(QWidget* from, state::AppContext context, models::WriteTarget target,
                                      QString sujetInitial, QString texteInitial)
{
    WriteServices services = defaultServices(context);
    co_await open(from, context, std::move(target), std::move(sujetInitial), std::move(texteInitial),
                  std::move(services));
}

QCoro::Task<void> WriteToClient::campaign(QWidget* from, state::AppContext context, QString audienceLabel,
                                          QList<models::WriteTarget> targets)
{
    WriteServices services = defaultServices(context);
    co_await openCampaign(from, context, std::move(audienceLabel), std::move(targets), std::move(services));
}

QCoro::Task<void> WriteToClient::open(QWidget* from, state::AppContext context, models::WriteTarget target,
                                      QString sujetInitial, QString texteInitial, WriteServices services)
{
    // The factory copies everything with [=] and may run later than this line. The QPointer turns
    // null rather than dangling if the calling widget is deleted before the sheet is built.
    QPointer<QWidget> messenger(from);
    std::function<WriteSheetBase*()> make = [=] {
        return new WriteSheet(context, target, sujetInitial, texteInitial, services, messenger);
    };
    co_await openWriteSheet(from, std::move(make));
}

QCoro::Task<void> WriteToClient::openCampaign(QWidget* from, state::AppContext context, QString audienceLabel,
                                              QList<models::WriteTarget> targets, WriteServices services)
{
    QPointer<QWidget> messenger(from);
    std::function<WriteSheetBase*()> make = [=] {
        return new CampaignSheet(context, audienceLabel, targets, services, messenger);
    };
    co_await openWriteSheet(from, std::move(make));
}

// Shared by both sheets ------------------------------------------------------

WriteSheetBase::WriteSheetBase(state::AppContext context, WriteServices services, QWidget* messenger,
                               QWidget* parent)
    : QWidget(parent), m_context(context), m_services(std::move(services)), m_messenger(messenger)
{
    // Taken from m_services, not from the services parameter, which the initialiser list has
    // already moved from.
    state::ClientWritingCalls calls{m_services.sendText, m_services.templates, m_services.functions};
    // The filter goes through offers(), where CampaignSheet has a stricter rule than the base. The
    // object is a child of the sheet and is deleted with it.
    m_flows = new state::ClientWriting(
        std::move(calls), [this](const models::WhatsAppTemplate& t) { return offers(t); }, this);
    // Loads and sends redraw the sheet through changed, and a tenant change can open or close a
    // channel while the sheet is up. refresh() belongs to each sheet and needs its widgets, so it
    // is connected here but not called.
    connect(m_flows, &state::ClientWriting::changed, this, [this] { refresh(); });
    if (m_context.tenant)
        connect(m_context.tenant, &state::TenantController::changed, this, [this] { refresh(); });
}

std::optional<models::TenantModules> WriteSheetBase::modules() const
{
    // nullopt means unknown, not that the modules are off: both sheets let WhatsApp through in
    // that case, but not e-mail.
    return m_services.modules ? m_services.modules() : std::nullopt;
}

QString WriteSheetBase::senderName() const
{
    const std::optional<models::AppUser> user = m_services.user ? m_services.user() : std::nullopt;
    return user ? user->displayName : QString();
}

bool WriteSheetBase::offers(const models::WhatsAppTemplate& t) const
{
    // The general rule, enough for one client because WriteSheet shows a field for each variable.
    return t.isApproved();
}

void WriteSheetBase::scheduleTemplateLoad()
{
    // refresh() calls this each time it draws the WhatsApp channel, and the flag limits it to one
    // load per sheet. The zero timer puts the load off until the event loop runs again: the first
    // call can come from a constructor, and a load that signals changed would come back into
    // refresh() midway.
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QTimer::singleShot(0, this, [this] { QCoro::connect(m_flows->loadTemplates(), this, [] {}); });
}

void WriteSheetBase::setChannel(const QString& channel)
{
    // The channel is set first so that a refresh started by clearError() already sees it. The
    // error goes because it concerned the channel being left. refresh() may still move to another
    // channel if this one is closed.
    m_channel = channel;
    m_flows->clearError();
    refresh();
}

QWidget* WriteSheetBase::buildSegments()
{
    m_segments = new QWidget(this);
    auto* row = new QHBoxLayout(m_segments);
    row->setContentsMargins(0, 0, 0, 0);
    const auto style = [](const theme::ThemeData& t) {
        return QStringLiteral("QPushButton { border: 1px solid %1; padding: 6px 14px; background: transparent; }"
                              "QPushButton:checked { background: %2; color: %3; border-color: %3; }")
            .arg(theme::css(t.palette().color(QPalette::Mid)), theme::css(theme::brandRed(0.12)),
                 theme::css(theme::brandRed()));
    };
    const auto segment = [&](const QString& value, const QString& text) {
        auto* b = new QPushButton(text, m_segments);
        b->setObjectName(QStringLiteral("channel_") + value);
        b->setCheckable(true);
        theme::ZeryaTheme::styleWith(b, style);
        // A click toggles a checkable button by itself, so clicking the active segment would
        // uncheck it; setChannel() leads to showSegments(), which sets both buttons from m_channel
        // again.
        connect(b, &QPushButton::clicked, this, [this, value] { setChannel(value); });
        row->addWidget(b, 1);
        return b;
    };
    m_segWa = segment(kChannelWa, QStringLiteral("WhatsApp"));
    m_segEmail = segment(kChannelEmail, QStringLiteral("E-mail"));
    return m_segments;
}

void WriteSheetBase::showSegments(bool wa, bool email)
{
    // The choice shows only when both channels are open; with just one, refresh() has already
    // settled m_channel.
    m_segments->setVisible(wa && email);
    m_segWa->setChecked(m_channel == kChannelWa);
    m_segEmail->setChecked(m_channel == kChannelEmail);
}

QLabel* WriteSheetBase::buildError()
{
    // buildSegments(), buildError() and buildButton() create widgets that refresh() uses without a
    // null test, so a sheet must call all three before its first refresh().
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    return m_errorLabel;
}

QPushButton* WriteSheetBase::buildButton()
{
    // Only the look is set here. The text, icon and enabled state come from each sheet's
    // refreshButton(), and each constructor connects the click.
    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("sendButton"));
    m_button->setMinimumHeight(44);
    theme::ZeryaTheme::makeFilled(m_button);
    return m_button;
}

// The one-client sheet -------------------------------------------------------

WriteSheet::WriteSheet(state::AppContext context, models::WriteTarget target, QString sujetInitial,
                       QString texteInitial, WriteServices services, QWidget* messenger, QWidget* parent)
    : WriteSheetBase(context, std::move(services), messenger, parent), m_target(std::move(target))
{
    // Two blocks are built and refresh() shows one of them: m_noChannel with an explanation, or
    // m_main with the form. Switching channel only shows or hides parts of the form, so a subject,
    // a chosen template and its values survive it.
    setObjectName(QStringLiteral("writeSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);

    m_noChannel = new QWidget(this);
    auto* none = new QVBoxLayout(m_noChannel);
    auto* icon = new QLabel(m_noChannel);
    theme::ZeryaTheme::follow(
        icon, [icon] { icons::setGlyph(icon, u"mark_email_unread", theme::ZeryaTheme::current().hint, 40); });
    none->addWidget(icon, 0, Qt::AlignHCenter);
    m_noChannelText = new QLabel(m_noChannel);
    m_noChannelText->setObjectName(QStringLiteral("noChannel"));
    m_noChannelText->setWordWrap(true);
    m_noChannelText->setAlignment(Qt::AlignCenter);
    none->addWidget(m_noChannelText);
    outer->addWidget(m_noChannel);

    m_main = new QWidget(this);
    auto* layout = new QVBoxLayout(m_main);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = writeTitle(QStringLiteral("Écrire à ") + m_target.label(), m_main);
    m_title->setObjectName(QStringLiteral("title"));
    layout->addWidget(m_title);
    layout->addWidget(buildSegments());

    m_waFields = new QWidget(m_main);
    auto* wa = new QVBoxLayout(m_waFields);
    wa->setContentsMargins(0, 0, 0, 0);
    // The + is for display; send() passes the trimmed phone without adding it.
    wa->addWidget(writeHint(QStringLiteral("À : +") + m_target.phone.trimmed(), m_waFields));
    m_progress = new QProgressBar(m_waFields);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(3);
    wa->addWidget(m_progress);
    wa->addWidget(new QLabel(QStringLiteral("Modèle approuvé"), m_waFields));
    m_templateChoice = new QComboBox(m_waFields);
    m_templateChoice->setObjectName(QStringLiteral("templateChoice"));
    // activated reports the user's own picks, not index changes made in code. The free-message
    // entry carries no data, which is how it is told apart from a template; the others carry their
    // place in templates().
    connect(m_templateChoice, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_templateChoice->itemData(index);
        if (!data.isValid()) {
            choisirModele(std::nullopt);
            return;
        }
        const int i = data.toInt();
        if (i >= 0 && i < m_flows->templates().size())
            choisirModele(m_flows->templates().at(i));
    });
    wa->addWidget(m_templateChoice);
    // This text is chosen once, when the sheet is built. Without a conversationId there is no
    // discussion to send free text into, so a template is the one way to write on WhatsApp.
    m_templateNote =
        writeHint(m_target.conversationId.isEmpty()
                      ? QStringLiteral("Aucune discussion ouverte avec ce numéro : seul un modèle peut partir.")
                      : QStringLiteral("Obligatoire hors de la fenêtre de 24 h."),
                  m_waFields);
    wa->addWidget(m_templateNote);
    m_templateBody = writeBodyBox(m_waFields);
    wa->addWidget(m_templateBody);
    m_variables = new QWidget(m_waFields);
    auto* vars = new QVBoxLayout(m_variables);
    vars->setContentsMargins(0, 0, 0, 0);
    wa->addWidget(m_variables);
    layout->addWidget(m_waFields);

    m_emailFields = new QWidget(m_main);
    auto* email = new QVBoxLayout(m_emailFields);
    email->setContentsMargins(0, 0, 0, 0);
    email->addWidget(writeHint(QStringLiteral("À : ") + m_target.email.trimmed(), m_emailFields));
    m_subject = new QLineEdit(sujetInitial, m_emailFields);
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setPlaceholderText(QStringLiteral("Objet"));
    // Typing only needs the button checked again; a full refresh() would redo the whole form at
    // each key. The connection comes after the initial text is set, so that text does not run
    // refreshButton() before m_button exists.
    connect(m_subject, &QLineEdit::textChanged, this, [this] { refreshButton(); });
    email->addWidget(m_subject);
    layout->addWidget(m_emailFields);

    // One message for both channels: switching keeps what was typed.
    m_message = new QPlainTextEdit(texteInitial, m_main);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setPlaceholderText(QStringLiteral("Message"));
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] { refreshButton(); });
    layout->addWidget(m_message);
    m_messageNote = writeHint(QStringLiteral("Arrive tel quel si le client a écrit il y a moins de 24 h. Sinon, "
                                             "Meta le refuse : passez par un modèle."),
                              m_main);
    layout->addWidget(m_messageNote);
    layout->addWidget(buildError());
    layout->addWidget(buildButton());
    connect(m_button, &QPushButton::clicked, this, &WriteSheet::envoyer);
    outer->addWidget(m_main);
    outer->addStretch(1);
    // Last, because it reads or sets the widgets made above.
    refresh();
}

void WriteSheet::refresh()
{
    const std::optional<models::TenantModules> mods = modules();
    // The two tests differ when the modules are unknown: WhatsApp then depends on the target
    // alone, while e-mail stays closed until a module list allows it. A client reachable both ways
    // is thus offered WhatsApp only.
    const bool waOuvert = m_target.hasWhatsapp() && (!mods || mods->whatsapp);
    const bool mailOuvert = mods && mods->email && m_target.hasEmail();
    // Moves away from a channel that is not open, WhatsApp first. With only e-mail open and
    // m_channel at "wa", the test fails and m_channel becomes "email"; an open channel chosen by
    // the user is kept.
    if (!(m_channel == kChannelWa ? waOuvert : mailOuvert))
        m_channel = waOuvert ? kChannelWa : kChannelEmail;
    const bool open = waOuvert || mailOuvert;
    m_noChannel->setVisible(!open);
    m_main->setVisible(open);
    if (!open) {
        m_noChannelText->setText(
            m_target.canWrite()
                ? QStringLiteral("Aucun canal ouvert pour ce client. Activez WhatsApp ou l'e-mail dans les Réglages.")
                : QStringLiteral("Ce client n'a ni numéro WhatsApp ni adresse e-mail sur sa fiche : il n'y a nulle "
                                 "part où écrire."));
        return;
    }
    showSegments(waOuvert, mailOuvert);
    const bool wa = m_channel == kChannelWa;
    m_waFields->setVisible(wa);
    m_emailFields->setVisible(!wa);
    if (wa) {
        scheduleTemplateLoad();
        m_progress->setVisible(m_flows->loading());
        fillTemplateChoice();
        m_templateBody->setVisible(m_chosen.has_value());
        m_templateBody->setText(m_chosen ? m_chosen->bodyText() : QString());
        m_variables->setVisible(m_chosen.has_value());
        // Free text needs an existing conversation and no chosen template. For a client without a
        // conversation, the message field stays hidden on the WhatsApp side.
        const bool free = !m_chosen && !m_target.conversationId.isEmpty();
        m_message->setVisible(free);
        m_messageNote->setVisible(free);
        writeFieldLines(m_message, 3, 8);
    } else {
        m_message->setVisible(true);
        m_messageNote->setVisible(false);
        writeFieldLines(m_message, 4, 10);
    }
    m_errorLabel->setVisible(!m_flows->error().isEmpty());
    m_errorLabel->setText(m_flows->error());
    refreshButton();
}

void WriteSheet::fillTemplateChoice()
{
    const QSignalBlocker block(m_templateChoice);
    m_templateChoice->clear();
    if (!m_target.conversationId.isEmpty())
        m_templateChoice->addItem(QStringLiteral("Message libre"));
    // -1 leaves the box without a selection, which is the start for a client with no conversation;
    // otherwise index 0, the free message, is preselected.
    int current = m_chosen || m_target.conversationId.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_flows->templates().size(); ++i) {
        m_templateChoice->addItem(m_flows->templates().at(i).name(), i);
        // The chosen template is found by name, so it is still found if its place in the list
        // changes. The box index is count() - 1, not i: with the free-message entry present,
        // template 1 is the third item and gets index 2, while its stored data stays 1.
        if (m_chosen && m_chosen->name() == m_flows->templates().at(i).name())
            current = m_templateChoice->count() - 1;
    }
    m_templateChoice->setCurrentIndex(current);
}

void WriteSheet::choisirModele(std::optional<models::WhatsAppTemplate> choice)
{
    // deleteLater() lets the fields go once control is back in the event loop; the list is cleared
    // at once, so isReady() and send() see only the fields of the new template.
    for (QLineEdit* field : std::as_const(m_variableFields))
        field->deleteLater();
    m_variableFields.clear();
    m_chosen = std::move(choice);
    const int count = m_chosen ? m_chosen->variableCount() : 0;
    // Placeholders count from 1: a template with two variables gets variable_1 and variable_2. The
    // order of m_variableFields is the order in which send() passes the values.
    for (int n = 1; n <= count; ++n) {
        auto* field = new QLineEdit(m_variables);
        field->setObjectName(QStringLiteral("variable_%1").arg(n));
        field->setPlaceholderText(QStringLiteral("Variable {{%1}}").arg(n));
        connect(field, &QLineEdit::textChanged, this, [this] { refreshButton(); });
        m_variables->layout()->addWidget(field);
        m_variableFields.append(field);
    }
    refresh();
}

bool WriteSheet::isReady() const
{
    if (m_flows->sending())
        return false;
    if (m_channel == kChannelEmail)
        return !m_subject->text().trimmed().isEmpty() && !m_message->toPlainText().trimmed().isEmpty();
    if (m_chosen) {
        // A placeholder left empty would reach the client as a blank.
        for (const QLineEdit* field : m_variableFields)
            if (field->text().trimmed().isEmpty())
                return false;
        return true;
    }
    // Without a conversation this is false whatever has been typed, as a template is then needed.
    return !m_target.conversationId.isEmpty() && !m_message->toPlainText().trimmed().isEmpty();
}

void WriteSheet::refreshButton()
{
    m_button->setEnabled(isReady());
    if (m_flows->sending()) {
        m_button->setText(QStringLiteral("Envoi…"));
        m_button->setIcon(QIcon(ProgressRing::frame(16, 2, theme::onBrandRed(), 0)));
    } else {
        m_button->setText(QStringLiteral("Envoyer"));
        m_button->setIcon(icons::icon(u"send", theme::onBrandRed(), 18));
    }
}

void WriteSheet::envoyer()
{
    // The same test as the button's, repeated so that send() can rely on it: a complete form and
    // no send under way.
    if (!isReady())
        return;
    // A slot cannot wait, so the task is left to run with an empty callback; send() reports its
    // outcome itself.
    QCoro::connect(send(), this, [] {});
}

QCoro::Task<void> WriteSheet::send()
{
    // Read before the first wait, as the closing message needs it when the sheet may already be
    // gone.
    const QString label = m_target.label();
    bool sent = false;
    if (m_channel == kChannelEmail) {
        QVariantMap args{{QStringLiteral("to"), m_target.email.trimmed()},
                         {QStringLiteral("subject"), m_subject->text().trimmed()},
                         {QStringLiteral("body"), m_message->toPlainText().trimmed()}};
        if (!m_target.conversationId.isEmpty())
            args.insert(QStringLiteral("conversationId"), m_target.conversationId);
        if (!m_target.name.isEmpty())
            args.insert(QStringLiteral("contactName"), m_target.name);
        sent = co_await m_flows->sendEmail(std::move(args));
    } else if (!m_chosen) {
        sent = co_await m_flows->sendText(m_target.conversationId, m_message->toPlainText().trimmed());
    } else {
        QStringList values;
        for (const QLineEdit* field : std::as_const(m_variableFields))
            values << field->text().trimmed();
        sent = co_await m_flows->sendTemplate(*m_chosen, values, m_target.phone.trimmed(), senderName());
    }
    if (!sent)
        co_return; // the error shows
    // Taken first: the sheet may close as it hears of the success.
    const QPointer<QWidget> messenger = m_messenger;
    // Closes the sheet, so from here on only locals are used: label and the messenger copy.
    emit done();
    SnackBar::success(messenger, QStringLiteral("Message envoyé à ") + label + QStringLiteral(" ✅"));
}

// The campaign sheet ---------------------------------------------------------

QStringList CampaignSheet::numeros(const QList<models::WriteTarget>& targets)
{
    // Keeps the first of each number, in list order. Numbers are compared as text after trimming,
    // so " 123" and "123" count once, while "123" and "+123" count as two.
    QStringList out;
    QSet<QString> seen;
    for (const models::WriteTarget& t : targets) {
        const QString n = t.phone.trimmed();
        if (!n.isEmpty() && !seen.contains(n)) {
            seen.insert(n);
            out << n;
        }
    }
    return out;
}

QList<std::pair<QString, QString>> CampaignSheet::adresses(const QList<models::WriteTarget>& targets)
{
    // position maps an address to its index in out. Addresses are put in lower case first, so two
    // entries that differ only in case become one. The later entry replaces the name but the place
    // stays: A named X, then B, then A named Y gives A with Y, then B.
    QList<std::pair<QString, QString>> out;
    QHash<QString, qsizetype> position;
    for (const models::WriteTarget& t : targets) {
        if (!t.hasEmail())
            continue;
        const QString address = t.email.trimmed().toLower();
        const QString name = t.name.trimmed();
        const auto it = position.constFind(address);
        if (it != position.constEnd()) {
            out[*it].second = name;
        } else {
            position.insert(address, out.size());
            out.append({address, name});
        }
    }
    return out;
}

// The recipients are worked out once, from the m_targets member because the parameter has been
// moved from. Members are initialised in the order of their declaration, so m_targets must be
// declared before m_numeros and m_adresses.
CampaignSheet::CampaignSheet(state::AppContext context, QString audienceLabel, QList<models::WriteTarget> targets,
                             WriteServices services, QWidget* messenger, QWidget* parent)
    : WriteSheetBase(context, std::move(services), messenger, parent), m_audienceLabel(std::move(audienceLabel)),
      m_targets(std::move(targets)), m_numeros(numeros(m_targets)), m_adresses(adresses(m_targets))
{
    setObjectName(QStringLiteral("campaignSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    outer->addWidget(writeTitle(QStringLiteral("Campagne vers cette liste"), this));
    auto* audience = writeHint(m_audienceLabel, this);
    theme::ZeryaTheme::setTextRole(audience, theme::TextRole::hint);
    outer->addWidget(audience);

    m_noChannel = new QLabel(QStringLiteral("Aucun canal ouvert — activez WhatsApp ou l'e-mail dans les Réglages."),
                             this);
    m_noChannel->setObjectName(QStringLiteral("noChannel"));
    m_noChannel->setWordWrap(true);
    outer->addWidget(m_noChannel);

    m_main = new QWidget(this);
    auto* layout = new QVBoxLayout(m_main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildSegments());

    auto* box = new QFrame(m_main);
    box->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: %2px; }")
                           .arg(theme::css(theme::brandRed(0.08)))
                           .arg(theme::radius::m));
    auto* boxRow = new QHBoxLayout(box);
    auto* group = new QLabel(box);
    icons::setGlyph(group, u"groups", theme::brandRed(), 22);
    boxRow->addWidget(group);
    m_count = new QLabel(box);
    m_count->setObjectName(QStringLiteral("recipients"));
    m_count->setWordWrap(true);
    boxRow->addWidget(m_count, 1);
    layout->addWidget(box);

    m_emailFields = new QWidget(m_main);
    auto* email = new QVBoxLayout(m_emailFields);
    email->setContentsMargins(0, 0, 0, 0);
    m_subject = new QLineEdit(m_emailFields);
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setPlaceholderText(QStringLiteral("Objet"));
    connect(m_subject, &QLineEdit::textChanged, this, [this] { refreshButton(); });
    email->addWidget(m_subject);
    // Unlike in WriteSheet, the message belongs to e-mail alone: a WhatsApp campaign is sent by
    // template.
    m_message = new QPlainTextEdit(m_emailFields);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setPlaceholderText(QStringLiteral("Message"));
    writeFieldLines(m_message, 4, 10);
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] { refreshButton(); });
    email->addWidget(m_message);
    // {nom} leaves this sheet as typed; send() passes each contact's name beside the address and
    // replaces nothing itself.
    email->addWidget(writeHint(QStringLiteral("{nom} est remplacé par le nom du contact."), m_emailFields));
    layout->addWidget(m_emailFields);

    m_waFields = new QWidget(m_main);
    auto* wa = new QVBoxLayout(m_waFields);
    wa->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(m_waFields);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(3);
    wa->addWidget(m_progress);
    wa->addWidget(new QLabel(QStringLiteral("Modèle approuvé"), m_waFields));
    m_templateChoice = new QComboBox(m_waFields);
    m_templateChoice->setObjectName(QStringLiteral("templateChoice"));
    // There is no free-message entry here, so the box index is the index in templates() and no
    // item data is needed.
    connect(m_templateChoice, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_flows->templates().size())
            m_chosen = m_flows->templates().at(index);
        refresh();
    });
    wa->addWidget(m_templateChoice);
    wa->addWidget(writeHint(QStringLiteral("Hors fenêtre de 24 h, Meta n'accepte qu'un modèle approuvé — une "
                                           "campagne en passe toujours par là."),
                            m_waFields));
    m_templateBody = writeBodyBox(m_waFields);
    wa->addWidget(m_templateBody);
    layout->addWidget(m_waFields);

    layout->addWidget(buildError());
    layout->addWidget(buildButton());
    connect(m_button, &QPushButton::clicked, this, &CampaignSheet::lancer);
    outer->addWidget(m_main);
    outer->addStretch(1);
    refresh();
}

bool CampaignSheet::offers(const models::WhatsAppTemplate& t) const
{
    // A campaign has no fields for variable values and sendTemplateCampaign() is given none, so a
    // template with a placeholder in its header, or with any counted by variableCount(), is not
    // offered. A missing header counts as empty text, with no placeholder.
    return t.isApproved() && t.variableCount() == 0
        && models::countTemplateVariables(t.headerText().value_or(QString())) == 0;
}

int CampaignSheet::cible() const
{
    // Three targets sharing one phone but with two different addresses give 1 on WhatsApp and 2 by
    // e-mail. The count shown, the button and isReady() all use this number.
    return int(m_channel == kChannelEmail ? m_adresses.size() : m_numeros.size());
}

void CampaignSheet::refresh()
{
    const std::optional<models::TenantModules> mods = modules();
    // The workspace's modules decide here, not the list: a channel without recipients stays
    // selectable and says that it has none, and isReady() keeps the button off.
    const bool waOffert = !mods || mods->whatsapp;
    const bool mailOffert = mods && mods->email;
    if (!(m_channel == kChannelWa ? waOffert : mailOffert))
        m_channel = waOffert ? kChannelWa : kChannelEmail;
    const bool open = waOffert || mailOffert;
    m_noChannel->setVisible(!open);
    m_main->setVisible(open);
    if (!open)
        return;
    showSegments(waOffert, mailOffert);
    const bool wa = m_channel == kChannelWa;
    const int count = cible();
    m_count->setText(count > 0 ? QString::number(count) + QStringLiteral(" destinataire(s) — doublons retirés.")
                     : wa    ? QStringLiteral("Aucun numéro WhatsApp dans cette liste.")
                             : QStringLiteral("Aucun client de cette liste n'a d'adresse e-mail sur sa fiche."));
    m_waFields->setVisible(wa);
    m_emailFields->setVisible(!wa);
    if (wa) {
        scheduleTemplateLoad();
        m_progress->setVisible(m_flows->loading());
        // Lives until the end of this block, so it covers clear(), the refill and the index
        // change.
        const QSignalBlocker block(m_templateChoice);
        m_templateChoice->clear();
        int current = -1;
        for (int i = 0; i < m_flows->templates().size(); ++i) {
            m_templateChoice->addItem(m_flows->templates().at(i).name());
            if (m_chosen && m_chosen->name() == m_flows->templates().at(i).name())
                current = i;
        }
        m_templateChoice->setCurrentIndex(current);
        m_templateBody->setVisible(m_chosen.has_value());
        m_templateBody->setText(m_chosen ? m_chosen->bodyText() : QString());
    }
    m_errorLabel->setVisible(!m_flows->error().isEmpty());
    m_errorLabel->setText(m_flows->error());
    refreshButton();
}

bool CampaignSheet::isReady() const
{
    if (m_flows->sending() || cible() == 0)
        return false;
    if (m_channel == kChannelEmail)
        return !m_subject->text().trimmed().isEmpty() && !m_message->toPlainText().trimmed().isEmpty();
    return m_chosen.has_value();
}

void CampaignSheet::refreshButton()
{
    m_button->setEnabled(isReady());
    if (m_flows->sending()) {
        m_button->setText(QStringLiteral("Envoi en cours…"));
        m_button->setIcon(QIcon(ProgressRing::frame(16, 2, theme::onBrandRed(), 0)));
    } else {
        m_button->setText(QStringLiteral("Envoyer à %1 destinataire(s)").arg(cible()));
        m_button->setIcon(icons::icon(u"campaign", theme::onBrandRed(), 18));
    }
}

void CampaignSheet::lancer()
{
    // send() dereferences m_chosen on the WhatsApp path, which is valid because this test has
    // passed.
    if (!isReady())
        return;
    QCoro::connect(send(), this, [] {});
}

QCoro::Task<void> CampaignSheet::send()
{
    const QString sender = senderName();
    if (m_channel == kChannelEmail) {
        // The recipients go out in one call, each as a map of address and name; the name is empty
        // when the target has none.
        QVariantList recipients;
        for (const auto& [email, name] : std::as_const(m_adresses))
            recipients << QVariantMap{{QStringLiteral("email"), email}, {QStringLiteral("name"), name}};
        QVariantMap args{{QStringLiteral("subject"), m_subject->text().trimmed()},
                         {QStringLiteral("body"), m_message->toPlainText().trimmed()},
                         {QStringLiteral("audienceLabel"), m_audienceLabel},
                         {QStringLiteral("recipients"), recipients}};
        // An empty reply means the send failed as a whole; a reply can still report single
        // failures, handled below.
        const std::optional<state::EmailCampaignSent> reply = co_await m_flows->sendEmailCampaign(std::move(args));
        if (!reply)
            co_return; // the error shows
        // Copied before done(), since the sheet may not outlive that signal.
        const QPointer<QWidget> messenger = m_messenger;
        emit done();
        // The reply is a local of the coroutine, so it stays readable after done() has closed the
        // sheet. With 48 sent and 2 failed the text ends in "2 échec(s)." and shows as partial;
        // with no failure it shows as a success.
        QString text = QStringLiteral("Campagne envoyée à %1 destinataire(s).").arg(reply->sent);
        if (reply->failed >= 1)
            text += QStringLiteral(" %1 échec(s).").arg(reply->failed);
        if (reply->failed != 0)
            SnackBar::partial(messenger, text);
        else
            SnackBar::success(messenger, text);
        co_return;
    }
    // m_numeros has already lost its duplicates. The result is the count shown to the user, or
    // nothing on failure, in which case done() is not emitted and the sheet stays open.
    const std::optional<int> queued = co_await m_flows->sendTemplateCampaign(*m_chosen, m_numeros, sender);
    if (!queued)
        co_return;
    const QPointer<QWidget> messenger = m_messenger;
    emit done();
    SnackBar::success(messenger, QStringLiteral("Modèle envoyé à %1 contact(s).").arg(*queued));
}

} // namespace zerya::ui
