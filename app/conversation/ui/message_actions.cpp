/*
 * Offers what can be done with one message and carries out the entry the user picks.
 * messageActionEntries derives the entries from the message's kind, direction, status, text and
 * media URL; the sheet closes with the picked entry's key, and showMessageActions waits for that
 * key and branches on it. Forwarding opens a second sheet with a searchable contact list, then
 * applies the composer's rules to the target before sending. File and network work goes through a
 * MessageFlows object that lives only while the action runs and turns its controller's signals
 * into snack bars. The code suspends at each sheet, so the chat controller is held weakly and
 * checked again afterwards.
 */
#include "conversation/ui/message_actions.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/message_text_parts.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "conversation/data/media_cache.h"
#include "conversation/state/message_actions_controller.h"
#include "conversation/ui/composer_rules.h"
#include "conversation/ui/share_target.h"
#include "inbox/state/chat_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace zerya::ui {

namespace {

// Long enough to read the composer's explanation.
constexpr int kForwardRefusalMs = 6000;

void actionSnack(QWidget* context, const QString& text, int durationMs = SnackBar::kDefaultDurationMs)
{
    SnackBar::showMessage(context, text, SnackKind::Info, durationMs);
}

// The save confirmation as a plain snack bar over the bubble's window.
class ActionSnackZone final : public services::ZoneMessages {
public:
    explicit ActionSnackZone(QWidget* context) : m_context(context) {}
    void afficher(const services::AnnonceRangement& annonce) override
    {
        showAnnonce(m_context, annonce, SnackKind::Info);
    }

private:
    QWidget* m_context;
};

// Looks the MIME type up by exact match: "audio/aac" gives "m4a", while an empty or unlisted type
// gives "bin", so the result is never empty and can always follow a dot.
QString extensionForMime(const QString& mimeType)
{
    static const QHash<QString, QString> known{
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},  {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")}, {QStringLiteral("audio/mp4"), QStringLiteral("m4a")},
        {QStringLiteral("audio/aac"), QStringLiteral("m4a")},   {QStringLiteral("audio/mpeg"), QStringLiteral("mp3")},
        {QStringLiteral("audio/ogg"), QStringLiteral("ogg")},   {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
    };
    return known.value(mimeType, QStringLiteral("bin"));
}

// The base name before the extension; every type without a word of its own, documents included,
// shares "fichier".
QString fileBaseForType(models::MessageType type)
{
    switch (type) {
    case models::MessageType::Image:
        return QStringLiteral("photo");
    case models::MessageType::Video:
        return QStringLiteral("video");
    case models::MessageType::Audio:
        return QStringLiteral("audio");
    default:
        return QStringLiteral("fichier");
    }
}

// The widget's rectangle in screen coordinates, for placing the share sheet. A null or hidden
// widget gives an empty rectangle, as it has no place on screen to point at.
QRect shareAnchorOf(QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return {};
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// One sheet's controller: a child of the bubble, whose snack bars show what
// it tells, gone with the action (or with the bubble before).
class MessageFlows {
public:
    MessageFlows(QWidget* bubble, state::ChatController& chat, conversation::MediaCache& cache)
    {
        // The controller is a child of the bubble, so whichever goes first, bubble or
        // MessageFlows, takes it along. The bubble is also the context of both connections below,
        // which ends them before their captured raw pointer could dangle.
        m_controller = new conversation::MessageActionsController(chat, cache, bubble);
        using Controller = conversation::MessageActionsController;
        QObject::connect(m_controller, &Controller::told, bubble, [bubble](const QString& text, int durationMs) {
            // A duration of zero or less stands for the default one: 0 shows the text for
            // kDefaultDurationMs, 6000 for six seconds.
            actionSnack(bubble, text, durationMs > 0 ? durationMs : SnackBar::kDefaultDurationMs);
        });
        QObject::connect(m_controller, &Controller::saved, bubble,
                         [bubble](const services::RangementFichier& rangement) {
                             // The zone is a local of this slot and keeps a bare pointer to the
                             // bubble, so it must not be stored beyond the call.
                             ActionSnackZone zone(bubble);
                             services::annoncerRangement(zone, rangement);
                         });
    }
    // When the bubble went first it has already deleted its child and the QPointer reads null,
    // which makes this delete do nothing instead of freeing the controller twice.
    ~MessageFlows() { delete m_controller.data(); }
    // A copy would share the controller, and the first of the two to be destroyed would delete it
    // under the other.
    MessageFlows(const MessageFlows&) = delete;
    MessageFlows& operator=(const MessageFlows&) = delete;

    // Gives null once the bubble has taken the controller with it, so callers must not use it
    // after a wait that the bubble may not have survived.
    conversation::MessageActionsController* operator->() const { return m_controller; }

private:
    QPointer<conversation::MessageActionsController> m_controller;
};

// Runs in three steps: pick a conversation in a sheet, check that its composer would accept a
// message, then ask about splitting a long text. Leaving at any step ends the coroutine before
// anything is sent.
QCoro::Task<void> forwardToPicked(QWidget* bubble, state::ChatController& chat, MessageFlows& flows,
                                  models::Message message)
{
    // `chat` is a plain reference and could dangle after a wait; the weak pointer is what the code
    // tests after each sheet.
    QPointer<state::ChatController> controller(&chat);
    // The sheet's result only says that something was picked; the conversation itself travels
    // through this optional. It is shared because the sheet's callbacks hold it as well as this
    // coroutine.
    auto picked = std::make_shared<std::optional<models::Conversation>>();
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    QWidget* window = bubble->window();
    SheetBuilder builder = [controller, picked, window](ZeryaSheet& sheet) -> QWidget* {
        QPointer<ZeryaSheet> owner(&sheet);
        // The choice is stored before the sheet is popped, so it is already there when the
        // coroutine waiting on the sheet resumes.
        auto onChosen = [picked, owner](const models::Conversation& conversation) {
            *picked = conversation;
            if (owner)
                owner->pop(true);
        };
        // Seven tenths of the window: a window 800 high opens the sheet at 560, leaving room for
        // the list under the search field.
        sheet.setInitialHeight(int(window->height() * 0.7));
        // The builder must return a body even when the chat controller has gone in the meantime;
        // an empty widget stands in for the picker.
        if (!controller)
            return new QWidget;
        return new ForwardPicker(*controller, std::move(onChosen));
    };
    co_await guarded(bubble, showZeryaSheet(bubble, builder, options));
    endIfGone(controller);
    // Still empty when the sheet was closed without a choice.
    if (!*picked)
        co_return;
    // Copied out of the shared optional, so what follows works on a conversation of its own.
    const models::Conversation target = **picked;
    // The target's composer would refuse it: so does the forward.
    const QList<models::Message> known = flows->knownMessagesOf(target.conversationId);
    if (const std::optional<QString> refusal = composer::refusalFor(target, known, zerya::now())) {
        actionSnack(bubble, *refusal, kForwardRefusalMs);
        co_return;
    }
    // A message without forwardable text counts as an empty text here, which the length test below
    // then judges; the message itself is forwarded whole.
    const QString text = state::ChatController::forwardedText(message).value_or(QString());
    if (models::textTooLongForOneMessage(text)) {
        const ConfirmSheet question = composer::longTextSheet(text, QStringLiteral("Annuler"));
        // Declining the split cancels the whole forward: nothing goes out in part.
        const bool split = co_await guarded(bubble, confirmInSheet(bubble, question));
        endIfGone(controller);
        if (!split)
            co_return;
    }
    QCoro::Task<void> forwarding = flows->forward(target, message);
    co_await std::move(forwarding);
}

// Shares either the file or the text, never both. A message with a file takes the first branch
// even when it also has a caption.
QCoro::Task<void> shareMessage(QWidget* bubble, MessageFlows& flows, models::Message message, QString text)
{
    // Measured before any wait, while the bubble is still where the user opened the sheet.
    const QRect anchor = shareAnchorOf(bubble);
    const conversation::ShareTarget target = conversation::ShareTarget::current();
    // Everything the callback needs is captured by value, because shareFile calls it with a path
    // only once it has one, after this statement is over.
    if (messageHasFile(message)) {
        // The seam shares one file without an accompanying text.
        std::function<bool(const QString&)> share = [target, mimeType = message.mimeType.value_or(QString()),
                                                     name = messageFileName(message), anchor](const QString& path) {
            // An unset file function gives false, the same answer as a share that did not take
            // place.
            return target.file && target.file(path, mimeType, name, anchor);
        };
        // messageHasFile has just established that mediaUrl holds a value, so it can be
        // dereferenced.
        QCoro::Task<void> sharing = flows->shareFile(QUrl(*message.mediaUrl), std::move(share));
        co_await std::move(sharing);
        co_return;
    }
    if (text.isEmpty())
        co_return;
    // A missing text function and one that returns false end in the same message to the user.
    if (!(target.text && target.text(text, anchor)))
        actionSnack(bubble, QStringLiteral("Partage indisponible sur cet appareil."));
}

// A round person symbol on a light wash of the brand red.
class ForwardAvatar final : public QWidget {
public:
    explicit ForwardAvatar(QWidget* parent) : QWidget(parent) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::brandRed(0.15));
        painter.drawEllipse(rect());
        // The 24-pixel symbol is centred in the 40-pixel circle: (40 - 24) / 2 = 8 on each side.
        painter.drawPixmap(8, 8, icons::pixmap(u"person", theme::brandRed(), 24));
    }
};

// Builds one tappable line of the picker. The parent owns the row, and the row owns its labels and
// is the context of its click, so deleting the row also drops the callback.
QWidget* forwardRow(const models::Conversation& conversation, QWidget* parent, std::function<void()> onTap)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("forwardRow"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(60);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    layout->setSpacing(theme::space::m);
    layout->addWidget(new ForwardAvatar(row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* name = new QLabel(conversation.contactName, row);
    name->setObjectName(QStringLiteral("forwardName"));
    // A QLabel guesses the format by default; plain text keeps a contact name that contains tags
    // from being rendered as markup.
    name->setTextFormat(Qt::PlainText);
    auto* phone = new QLabel(conversation.phone, row);
    phone->setTextFormat(Qt::PlainText);
    phone->setObjectName(QStringLiteral("forwardPhone"));
    theme::ZeryaTheme::setTextRole(phone, theme::TextRole::muted);
    texts->addWidget(name);
    texts->addWidget(phone);
    layout->addLayout(texts, 1);
    QObject::connect(row, &QPushButton::clicked, row, std::move(onTap));
    return row;
}

QFrame* pickerDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

} // namespace

// For a document called "devis.pdf" with the caption " Pour vous " this gives "Pour vous"; without
// a caption it gives an empty string, and the sheet then offers no copy.
QString copyableText(const models::Message& message)
{
    const QString text = message.text.trimmed();
    if (text.isEmpty() || message.type == models::MessageType::Document)
        return message.caption.value_or(QString()).trimmed();
    return text;
}

bool messageHasFile(const models::Message& message)
{
    return message.mediaUrl && !message.mediaUrl->isEmpty();
}

QString messageFileName(const models::Message& message)
{
    // Built from the type and the MIME type: a PNG picture gives "photo.png", and a picture
    // without a MIME type "photo.bin". It is computed first because both ways out below need it.
    const QString byType = fileBaseForType(message.type) + QLatin1Char('.') + extensionForMime(message.mimeType.value_or(QString()));
    const QString text = message.text.trimmed();
    // The text comes from outside: only its safe base name may reach a path.
    if (!text.isEmpty() && text.contains(QLatin1Char('.')))
        return services::nomDeFichierSur(text, byType);
    return services::nomDeFichierSur(byType);
}

// Decides what the sheet offers; the order of the appends is the order on screen. A failed
// outgoing photo with a URL but no text or caption gives resend, reply, forward, save and share,
// and no copy. The keys must match those tested in showMessageActions, as an unknown key would do
// nothing there.
QList<MessageActionEntry> messageActionEntries(const models::Message& message)
{
    if (message.type == models::MessageType::System)
        return {};
    const bool file = messageHasFile(message);
    const bool copyable = !copyableText(message).isEmpty();
    QList<MessageActionEntry> out;
    // Only a message of ours that failed can go again, and it comes first, drawn as an alert.
    if (message.direction == models::MessageDirection::Outgoing && message.status == models::MessageStatus::Failed)
        out.append({QStringLiteral("resend"), QStringLiteral("Renvoyer"),
                    QStringLiteral("Le message part à nouveau, tel quel"), QStringLiteral("refresh"), true});
    out.append({QStringLiteral("reply"), QStringLiteral("Répondre"), {}, QStringLiteral("reply")});
    if (copyable)
        out.append({QStringLiteral("copy"), QStringLiteral("Copier le texte"), {}, QStringLiteral("content_copy")});
    out.append({QStringLiteral("forward"), QStringLiteral("Transférer"), {}, QStringLiteral("forward")});
    if (file)
        out.append({QStringLiteral("save"), QStringLiteral("Enregistrer le fichier"),
                    QStringLiteral("Choisir où le ranger sur cet appareil"), QStringLiteral("download")});
    // One entry covers both kinds of sharing; its label says "fichier" whenever there is a file,
    // which is also the branch shareMessage then takes.
    if (copyable || file)
        out.append({QStringLiteral("share"), file ? QStringLiteral("Partager le fichier") : QStringLiteral("Partager"),
                    {}, QStringLiteral("share")});
    return out;
}

// MessageActionSheet ---------------------------------------------------------

MessageActionSheet::MessageActionSheet(QList<MessageActionEntry> entries, ZeryaSheet& sheet, QWidget* parent)
    : QWidget(parent), m_entries(std::move(entries)), m_sheet(&sheet)
{
    setObjectName(QStringLiteral("messageActions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::m);
    layout->setSpacing(theme::space::xxs);
    const QColor ink = palette().color(QPalette::WindowText);
    for (const MessageActionEntry& entry : m_entries) {
        QString text = entry.title;
        // A push button has one text, so the subtitle goes on a second line of it.
        if (!entry.subtitle.isEmpty())
            text += QLatin1Char('\n') + entry.subtitle;
        auto* row = new QPushButton(text, this);
        row->setObjectName(QStringLiteral("messageAction_") + entry.key);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setIcon(icons::icon(entry.icon, entry.alert ? theme::brandRed() : ink, 24));
        row->setIconSize(QSize(24, 24));
        row->setStyleSheet(entry.alert ? QStringLiteral("text-align:left;padding:%1px;color:%2;")
                                             .arg(theme::space::s)
                                             .arg(theme::css(theme::brandRed()))
                                       : QStringLiteral("text-align:left;padding:%1px;").arg(theme::space::s));
        // The click carries the key, not the position, so the row and choose() agree whatever the
        // order of the entries.
        const QString key = entry.key;
        connect(row, &QPushButton::clicked, this, [this, key] { choose(key); });
        layout->addWidget(row);
    }
}

QStringList MessageActionSheet::titles() const
{
    QStringList out;
    for (const MessageActionEntry& entry : m_entries)
        out << entry.title;
    return out;
}

// Closes the sheet with the key as its result. True means that the entry exists, even when the
// sheet is already gone and there is nothing left to close.
bool MessageActionSheet::choose(const QString& key)
{
    for (const MessageActionEntry& entry : m_entries) {
        if (entry.key == key) {
            if (m_sheet)
                m_sheet->pop(key);
            return true;
        }
    }
    return false;
}

// ForwardPicker --------------------------------------------------------------

ForwardPicker::ForwardPicker(state::ChatController& chat, std::function<void(const models::Conversation&)> onChosen,
                             QWidget* parent)
    : QWidget(parent), m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("forwardPicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, theme::space::m, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Transférer à…"), this);
    title->setObjectName(QStringLiteral("forwardTitle"));
    QFont bold = title->font();
    bold.setPixelSize(theme::text::subtitle);
    bold.setBold(true);
    title->setFont(bold);
    title->setContentsMargins(theme::space::l, 0, theme::space::l, theme::space::xs);
    layout->addWidget(title);

    m_searching = new conversation::ForwardSearch(chat, this);
    // Connected before the first search at the end of the constructor, so that no answer is
    // missed.
    connect(m_searching, &conversation::ForwardSearch::changed, this, &ForwardPicker::refresh);
    QPointer<ForwardPicker> self(this);
    // The search field keeps this callback, so it reaches the picker through a weak pointer. Each
    // change of the text starts a search without waiting for it; the rows are redrawn by the
    // changed signal, hence the empty continuation.
    auto onChanged = [self](const QString& text) {
        if (self)
            QCoro::connect(self->m_searching->search(text), self.data(), [] {});
    };
    m_search = new ZeryaSearchField(std::move(onChanged), QStringLiteral("Rechercher un nom ou un numéro"),
                                    ZeryaSearchField::standardInsets(), {}, this);
    layout->addWidget(m_search);
    layout->addWidget(pickerDivider(this));

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new ProgressRing(28, 2.5, body);
    m_status = new QLabel(body);
    m_status->setObjectName(QStringLiteral("forwardStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    bodyLayout->addStretch(1);
    bodyLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    bodyLayout->addWidget(m_status);
    bodyLayout->addStretch(1);

    auto* scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(scroll);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(rows);
    // With the list hidden, the two stretches of 1 centre the spinner or the status text. With it
    // shown, its 100 parts out of 102 leave them almost nothing.
    bodyLayout->addWidget(scroll, 100);
    layout->addWidget(body, 1);
    m_list = scroll;

    // Sets which of spinner, status and list is visible before the first answer; it needs all
    // three and m_rows, so it must stay after their creation.
    refresh();
    // An empty query fills the list before the user has typed anything.
    QCoro::connect(m_searching->search(QString()), this, [] {});
}

QString ForwardPicker::statusText() const
{
    // isHidden rather than isVisible: it tells whether the label itself was hidden, and so gives
    // the right text even while the picker is not on screen.
    return m_status->isHidden() ? QString() : m_status->text();
}

void ForwardPicker::choose(int index)
{
    const QList<models::Conversation>& found = results();
    // The index comes from a row or a caller and the results may have changed since, so it is
    // checked against the current list.
    if (index < 0 || index >= found.size() || !m_onChosen)
        return;
    // Copied because the callback closes the sheet, and a reference into the results might not
    // outlast that.
    const models::Conversation chosen = found.at(index);
    m_onChosen(chosen);
}

bool ForwardPicker::isLoading() const
{
    return m_searching->loading();
}

bool ForwardPicker::hasFailed() const
{
    return m_searching->failed();
}

const QList<models::Conversation>& ForwardPicker::results() const
{
    return m_searching->results();
}

void ForwardPicker::refresh()
{
    const bool loading = isLoading();
    const QList<models::Conversation>& found = results();
    // Rebuilds the rows from nothing. takeAt hands over the layout item but not its widget, so
    // both are deleted; the closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_spinner->setVisible(loading);
    const bool empty = !loading && found.isEmpty();
    m_status->setVisible(empty);
    // Read only when the search is over and found nothing; a failure is told apart from an empty
    // answer here.
    m_status->setText(hasFailed() ? QStringLiteral("Recherche impossible.") : QStringLiteral("Aucun contact."));
    m_list->setVisible(!loading && !found.isEmpty());
    if (loading)
        return;
    QWidget* rowsParent = m_rows->parentWidget();
    for (int i = 0; i < found.size(); ++i) {
        // A divider goes before each row but the first, so three results get two dividers.
        if (i > 0)
            m_rows->addWidget(pickerDivider(rowsParent));
        QPointer<ForwardPicker> self(this);
        m_rows->addWidget(forwardRow(found.at(i), rowsParent, [self, i] {
            if (self)
                self->choose(i);
        }));
    }
    // Takes up the spare height, keeping a short list at the top.
    m_rows->addStretch(1);
}

// The action sheet -------------------------------------------------------------

QCoro::Task<void> showMessageActions(QWidget* bubble, state::ChatController& chat, models::Message message,
                                     std::function<void()> onReply, conversation::MediaCache* cache)
{
    QList<MessageActionEntry> entries = messageActionEntries(message);
    // A system message has no entries, so it opens no sheet at all.
    if (!bubble || entries.isEmpty())
        co_return;
    QPointer<state::ChatController> controller(&chat);
    // Resolved once, before the first wait, and used for the whole action.
    conversation::MediaCache& media = cache ? *cache : conversation::MediaCache::instance();
    const QString text = copyableText(message);

    SheetOptions options;
    options.useSafeArea = true;
    // The entries are copied into the builder, and the sheet reports only a key; the message stays
    // in this coroutine, whose parameter is a copy for that reason.
    SheetBuilder builder = [entries](ZeryaSheet& sheet) -> QWidget* {
        return new MessageActionSheet(entries, sheet);
    };
    const QVariant choice = co_await guarded(bubble, showZeryaSheet(bubble, builder, options));
    endIfGone(controller);
    // An invalid value means that the sheet was closed without a choice.
    if (!choice.isValid())
        co_return;
    const QString key = choice.toString();

    // Made only after a choice, so a dismissed sheet creates no controller. It lives in this
    // coroutine's frame, which is why the helpers below can take it by reference while they are
    // awaited.
    MessageFlows flows(bubble, *controller, media);
    if (key == QLatin1String("resend")) {
        QCoro::Task<void> resending = flows->resend(message);
        co_await std::move(resending);
    } else if (key == QLatin1String("reply")) {
        if (onReply)
            onReply();
    } else if (key == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(text);
        actionSnack(bubble, QStringLiteral("Texte copié ✅"));
    } else if (key == QLatin1String("forward")) {
        co_await forwardToPicked(bubble, *controller, flows, message);
    } else if (key == QLatin1String("save") && messageHasFile(message)) {
        // The condition above repeats the test for a file because the URL is dereferenced here.
        QCoro::Task<void> saving = flows->save(QUrl(*message.mediaUrl), messageFileName(message));
        co_await std::move(saving);
    } else if (key == QLatin1String("share")) {
        co_await shareMessage(bubble, flows, message, text);
    }
}

} // namespace zerya::ui
