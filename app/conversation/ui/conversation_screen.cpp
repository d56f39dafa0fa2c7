/*
 * Builds the screen of one conversation and keeps it in step with the chat and tenant controllers.
 * The constructor creates the widgets, connects both controllers' changed signals to refresh, and
 * calls it once to fill them. refresh copies the controller's selected conversation into
 * m_conversation when the ids match, and redraw then writes the bar, banners, thread, reply
 * preview and composer from that copy and the loaded messages. Sheets and menu entries hand an
 * edited conversation back through applyConversation, which redraws without reading the controller
 * again. The avatar, banners and reply preview are rebuilt only when a stored key changes, while
 * search matches are computed afresh from the loaded messages.
 */
#include "conversation/ui/conversation_screen.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/app_user.h"
#include "common/theme/zerya_theme.h"
#include "conversation/ui/chat_input_bar.h"
#include "conversation/ui/conversation_banners.h"
#include "conversation/ui/conversation_menu.h"
#include "conversation/ui/message_actions.h"
#include "conversation/ui/message_list.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "session/sheets.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/contact_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace zerya::ui {

using models::Message;
using theme::ZeryaTheme;

namespace {

// The contact's identity in the bar; a click opens the contact record.
class ConversationTitle : public QWidget {
public:
    ConversationTitle(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acts on release, not on press, and checks that the pointer is still inside, so pressing and
    // then dragging off the title cancels the click. An empty callback is ignored.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

QToolButton* barButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize({24, 24});
    // The colour is read inside the callback, so each run draws the icon in the theme in force at
    // that moment. The icon is captured by value because the callback outlives this call and its
    // reference parameters.
    ZeryaTheme::follow(button, [button, icon] {
        button->setIcon(icons::icon(icon, ZeryaTheme::current().appBarForeground, 24));
    });
    button->setToolTip(tip);
    return button;
}

} // namespace

// The order matters: refresh at the end writes to widgets made throughout the constructor,
// including the labels and avatar slot that buildAppBar stores, so anything redraw touches must
// exist before that call.
ConversationScreen::ConversationScreen(state::AppContext context, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_context(context), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("conversationScreen"));
    // Until the controller has this conversation selected, only its id is known. The title and
    // phone line fall back to the id in that state.
    m_conversation.conversationId = m_inputs.conversationId;
    if (m_context.chat) {
        if (auto selected = m_context.chat->selected(); selected && selected->conversationId == m_inputs.conversationId)
            m_conversation = *selected;
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());

    m_searchBar = new ConversationSearchBar(this);
    m_searchBar->hide();
    connect(m_searchBar, &ConversationSearchBar::textChanged, this, &ConversationScreen::onSearchText);
    // A higher index means an older match, so index 0 is the newest one. Steps past either end are
    // clamped in goToMatch.
    connect(m_searchBar, &ConversationSearchBar::older, this, [this] { goToMatch(m_search.index + 1); });
    connect(m_searchBar, &ConversationSearchBar::newer, this, [this] { goToMatch(m_search.index - 1); });
    connect(m_searchBar, &ConversationSearchBar::closeRequested, this, [this] {
        m_search.close();
        m_searchBar->hide();
        refreshSearchCounter();
    });
    column->addWidget(m_searchBar);

    // The session's workspace comes first, then the signed-in user's, then an empty id. It is read
    // once: the tiles and the input bar keep this value for the life of the screen.
    const QString tenantId = m_context.session ? m_context.session->tenantId()
                             : (m_context.auth && m_context.auth->user()) ? m_context.auth->user()->tenantId
                                                                           : QString();
    m_tiles = new ContextTilesBar(tenantId, this);
    column->addWidget(m_tiles);

    m_banners = new QVBoxLayout;
    m_banners->setContentsMargins(0, 0, 0, 0);
    m_banners->setSpacing(0);
    column->addLayout(m_banners);

    BubbleDeps deps;
    deps.chat = m_context.chat;
    // Taken from the session, which keeps ownership; null when there is no session.
    deps.transferts = m_context.session ? &m_context.session->uploads() : nullptr;
    m_thread = new QStackedWidget(this);
    m_thread->setObjectName(QStringLiteral("thread"));
    m_placeholder = new MessagesPlaceholder({}, m_thread);
    m_list = new MessageList(deps, m_thread);
    m_thread->addWidget(m_placeholder);
    m_thread->addWidget(m_list);
    connect(m_list, &MessageList::actionsRequested, this, &ConversationScreen::openActions);
    // The thread has the only stretch in the column, so it takes the height left over when
    // banners, search bar or reply preview come and go.
    column->addWidget(m_thread, 1);

    m_replySlot = new QVBoxLayout;
    m_replySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_replySlot);

    m_bottom = new QStackedWidget(this);
    ChatInputBar::Deps inputDeps;
    inputDeps.chat = m_context.chat;
    inputDeps.tenantId = tenantId;
    if (m_context.session)
        inputDeps.quickReplies = &m_context.session->quickReplies();
    QPointer<state::TenantController> tenantController(m_context.tenant);
    // The name WhatsApp shows the client: the verified one first, as the server fills it.
    inputDeps.companyName = [tenantController]() -> QString {
        if (!tenantController || !tenantController->tenant())
            return {};
        const models::Tenant& t = *tenantController->tenant();
        const QString verified = t.verifiedName.trimmed();
        return verified.isEmpty() ? t.displayName.trimmed() : verified;
    };
    m_inputBar = new ChatInputBar(inputDeps, m_bottom);
    m_bottom->addWidget(m_inputBar);
    m_whatsappOff = new WhatsappOffBar(m_bottom);
    m_bottom->addWidget(m_whatsappOff);
    column->addWidget(m_bottom);

    // With this as the receiver, Qt drops both connections when the screen is destroyed. Either
    // controller may be absent, and the screen then simply gets no updates from it.
    if (m_context.chat)
        connect(m_context.chat, &state::ChatController::changed, this, &ConversationScreen::refresh);
    if (m_context.tenant)
        connect(m_context.tenant, &state::TenantController::changed, this, &ConversationScreen::refresh);
    refresh();
}

ConversationScreen::~ConversationScreen() = default;

// Makes the bar and stores m_avatarSlot, m_title and m_phone, which stay empty until redraw fills
// them. Reads m_inputs, so that must be set first.
QWidget* ConversationScreen::buildAppBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("conversationAppBar"));
    // Lets a plain QWidget paint the background given by the style sheet below.
    bar->setAttribute(Qt::WA_StyledBackground);
    ZeryaTheme::styleWith(bar, [](const theme::ThemeData& t) {
        return QStringLiteral("#conversationAppBar { background: %1; border-bottom: 1px solid %2; }")
            .arg(theme::css(t.appBarBackground), theme::css(t.divider));
    });
    bar->setFixedHeight(60);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(m_inputs.showBack ? theme::space::xs : theme::space::l, 0, theme::space::xs, 0);
    row->setSpacing(0);
    if (m_inputs.showBack) {
        QToolButton* back = barButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"),
                                      QStringLiteral("conversationBack"), bar);
        connect(back, &QToolButton::clicked, this, [this] {
            if (m_inputs.onBack)
                m_inputs.onBack();
        });
        row->addWidget(back);
    }
    QPointer<ConversationScreen> self(this);
    auto* title = new ConversationTitle(
        [self] {
            // The sheet is a coroutine that goes on after the click returns. QCoro::connect ties
            // its completion to the screen, and the empty callback means that nothing more is done
            // here when it ends.
            if (self)
                QCoro::connect(self->openContactSheet(), self.data(), [] {});
        },
        bar);
    title->setObjectName(QStringLiteral("conversationTitle"));
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(theme::space::s);
    m_avatarSlot = new QWidget(title);
    auto* avatarLayout = new QHBoxLayout(m_avatarSlot);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(m_avatarSlot);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("conversationName"));
    QFont semi = ZeryaTheme::scaled(m_title->font(), 1.1);
    semi.setWeight(QFont::DemiBold);
    m_title->setFont(semi);
    // Without this, QLabel guesses the format, and a contact name that looks like HTML would be
    // rendered as markup instead of shown as typed.
    m_title->setTextFormat(Qt::PlainText);
    // The label's own text width is ignored, so a long name is cut at the space available instead
    // of widening the bar and pushing the buttons out. The phone line does the same.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_phone = new QLabel(title);
    m_phone->setObjectName(QStringLiteral("conversationPhone"));
    m_phone->setTextFormat(Qt::PlainText);
    m_phone->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ZeryaTheme::setTextRole(m_phone, theme::TextRole::muted);
    texts->addWidget(m_title);
    texts->addWidget(m_phone);
    titleRow->addLayout(texts, 1);
    row->addWidget(title, 1);

    QToolButton* search = barButton(QStringLiteral("search"), QStringLiteral("Rechercher dans la discussion"),
                                    QStringLiteral("conversationSearch"), bar);
    connect(search, &QToolButton::clicked, this, &ConversationScreen::toggleSearch);
    row->addWidget(search);
    QToolButton* menu = barButton(QStringLiteral("more_vert"), QStringLiteral("Plus d'actions"),
                                  QStringLiteral("conversationMenu"), bar);
    connect(menu, &QToolButton::clicked, this, [this, menu] { openMenu(menu); });
    row->addWidget(menu);
    return bar;
}

// The controller holds the messages of whichever conversation is selected, so they count only
// while that is this one. Otherwise the shared empty list is returned, which is static so that the
// reference stays valid.
const QList<Message>& ConversationScreen::loadedMessages() const
{
    static const QList<Message> kNone;
    if (!m_context.chat || m_context.chat->selectedId() != m_inputs.conversationId)
        return kNone;
    return m_context.chat->messages();
}

// Identifies what the composer is writing to, and is passed to it as threadKey. With the
// conversation "33600" it is "33600"; once the user replies to message "m1" it becomes "r:m1", and
// cancelling the reply brings "33600" back.
QString ConversationScreen::focusKey() const
{
    if (m_context.chat && m_context.chat->replyingTo())
        return QStringLiteral("r:") + m_context.chat->replyingTo()->id;
    return m_inputs.conversationId;
}

QWidget* ConversationScreen::bottomBar() const
{
    return m_bottom->currentWidget();
}

QString ConversationScreen::titleText() const
{
    return m_title->text();
}

QString ConversationScreen::phoneText() const
{
    return m_phone->text();
}

// When the controller has another conversation selected, or none, the last known copy is kept. The
// redraw still runs, since the tenant, the messages or the reply may have changed.
void ConversationScreen::refresh()
{
    if (state::ChatController* chat = m_context.chat) {
        if (auto selected = chat->selected(); selected && selected->conversationId == m_inputs.conversationId)
            m_conversation = *selected;
    }
    redraw();
}

void ConversationScreen::applyConversation(const models::Conversation& updated)
{
    if (updated.conversationId != m_inputs.conversationId)
        return;
    // Shown at once; the controller's next change brings the stored row.
    m_conversation = updated;
    // Calls redraw and not refresh: refresh would first copy the controller's row over the update
    // just applied.
    redraw();
}

QCoro::Task<void> ConversationScreen::openContactSheet()
{
    // A copy held by the coroutine, so a refresh that replaces m_conversation while the sheet is
    // open does not alter what the sheet was given. No answer leaves the conversation as it is.
    const models::Conversation current = m_conversation;
    const std::optional<models::Conversation> updated =
        co_await guarded(this, session::contactRecord.ask(this, m_context, current));
    if (updated)
        applyConversation(*updated);
}

void ConversationScreen::redraw()
{
    state::ChatController* chat = m_context.chat;
    // One instant for the whole pass, so the banners, the message list and the composer's window
    // judge time alike.
    const QDateTime now = zerya::now().toLocalTime();
    const QList<Message>& messages = loadedMessages();

    // App bar.
    m_title->setText(m_conversation.contactName.isEmpty() ? m_conversation.conversationId
                                                          : m_conversation.contactName);
    const QString phone = m_conversation.phone.isEmpty() ? m_conversation.conversationId : m_conversation.phone;
    m_phone->setText(QStringLiteral("+") + phone);
    // The separator keeps the two parts apart, so that initials and address cannot run together
    // into the same key for different pairs. The avatar widget is replaced only when the key
    // changes, not at each controller signal.
    const QString avatarKey = m_conversation.initials() + QChar(0x1f) + m_conversation.avatarUrl.value_or(QString());
    if (avatarKey != m_avatarKey) {
        m_avatarKey = avatarKey;
        QLayout* slot = m_avatarSlot->layout();
        // takeAt hands the layout item to the caller, and deleting the item does not delete its
        // widget, so both are deleted here.
        while (QLayoutItem* item = slot->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        slot->addWidget(new ContactAvatar(m_conversation.initials(), m_conversation.avatarUrl, 18, m_avatarSlot));
    }

    m_tiles->setConversation(m_conversation);
    refreshBanners(now);

    // Thread.
    if (messages.isEmpty()) {
        MessagesPlaceholder::Inputs inputs;
        // An empty list alone does not say whether messages are still loading. It counts as ready
        // only when the controller has this conversation selected and reports its messages as
        // ready.
        inputs.ready = chat && chat->selectedId() == m_inputs.conversationId && chat->messagesReady();
        inputs.preview = m_conversation.lastMessagePreview;
        inputs.lastTime = m_conversation.lastMessageTime;
        inputs.lastFromMe = m_conversation.lastFromMe;
        m_placeholder->setInputs(inputs);
        m_thread->setCurrentWidget(m_placeholder);
    } else {
        // The callbacks stay in the list after this pass and may run when the controller is gone,
        // hence the weak pointer.
        QPointer<state::ChatController> weak(chat);
        MessageList::Inputs inputs;
        inputs.messages = messages;
        inputs.now = now;
        inputs.contactName = m_conversation.contactName;
        inputs.onReply = [weak](const Message& message) {
            if (weak)
                weak->setReplyingTo(message);
        };
        inputs.hasOlder = chat && chat->canLoadOlderMessages();
        inputs.onLoadOlder = [weak] {
            if (weak)
                weak->loadOlderMessages();
        };
        m_thread->setCurrentWidget(m_list);
        m_list->setInputs(std::move(inputs));
    }

    // Reply preview.
    const std::optional<Message> replying = chat ? chat->replyingTo() : std::nullopt;
    const std::optional<QString> replyId = replying ? std::optional(replying->id) : std::nullopt;
    // Compares optionals: no reply before and none now are equal, so nothing is rebuilt. Going
    // from "m1" to "m2" replaces the bar, and going from "m1" to none just removes it.
    if (replyId != m_replyShownId) {
        delete m_replyPreview;
        m_replyPreview = nullptr;
        if (replying) {
            QPointer<state::ChatController> weak(chat);
            m_replyPreview = new ReplyPreviewBar(
                *replying, m_conversation.contactName,
                [weak] {
                    if (weak)
                        weak->cancelReply();
                },
                this);
            m_replySlot->addWidget(m_replyPreview);
        }
        m_replyShownId = replyId;
    }

    // Composer, or the notice that WhatsApp is off.
    const auto& tenant = m_context.tenant ? m_context.tenant->tenant() : std::nullopt;
    // A workspace that is not loaded yet counts as having WhatsApp, so the composer shows until a
    // loaded tenant says the module is off.
    const bool whatsappOn = !tenant || tenant->modules.whatsapp;
    m_bottom->setCurrentWidget(whatsappOn ? static_cast<QWidget*>(m_inputBar) : m_whatsappOff);
    QPointer<state::ChatController> weak(chat);
    ChatInputBar::Inputs composer;
    composer.windowOpen = m_conversation.windowOpenWith(messages, now);
    composer.blocked = m_conversation.blocked;
    composer.threadKey = focusKey();
    composer.onSend = [weak](QString text) {
        if (weak)
            QCoro::connect(weak->sendText(std::move(text)), weak.data(), [] {});
    };
    // Given even while the notice covers the input bar, so the composer is up to date if the
    // module is switched on again.
    m_inputBar->setInputs(std::move(composer));

    refreshSearchCounter();
}

// ---- Menu ----------------------------------------------------------------------------------

QMenu* ConversationScreen::openedMenu() const
{
    return m_menu;
}

// Builds a new set of actions from the present state, with a copy of the conversation. Edits made
// through a menu entry come back by applyConversation, which ignores a conversation with another
// id.
ConversationMenuActions ConversationScreen::menuActions()
{
    ConversationMenuActions actions(m_context);
    actions.screen = this;
    actions.conversation = m_conversation;
    actions.showBack = m_inputs.showBack;
    actions.onBack = m_inputs.onBack;
    QPointer<ConversationScreen> self(this);
    actions.onConversationChanged = [self](const models::Conversation& updated) {
        if (self)
            self->applyConversation(updated);
    };
    return actions;
}

void ConversationScreen::openMenu(QWidget* anchor)
{
    // Worked out at each opening: rights, modules and the conversation move.
    ConversationMenuActions actions = menuActions();
    const std::optional<models::AppUser> user = actions.user ? actions.user() : std::nullopt;
    const auto& tenant = m_context.tenant ? m_context.tenant->tenant() : std::nullopt;
    // The entries function takes plain pointers, null for nobody signed in or no tenant loaded.
    // They point into this function's locals, so they are good for this call only.
    const QList<ConversationMenuEntry> entries = conversationMenuEntries(
        m_conversation, user ? &*user : nullptr, tenant ? &*tenant : nullptr, actions.operatorWorkspace);
    QPointer<ConversationScreen> self(this);
    QMenu* menu = buildConversationMenu(
        entries,
        [self](QString key) {
            if (!self)
                return;
            // Built anew at the choice, so the entry works on the conversation as it is now and
            // not as it was when the menu opened. The coroutine uses this object across its
            // suspensions; capturing it in the completion callback keeps it alive until the task
            // ends.
            auto actions = std::make_shared<ConversationMenuActions>(self->menuActions());
            QCoro::connect(actions->select(std::move(key)), self.data(), [actions] {});
        },
        this);
    // Each opening creates a menu with the screen as parent. Without this flag closed menus would
    // pile up until the screen is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu = menu;
    // Puts the menu under the button with their right edges aligned. For a button 40 wide and a
    // menu 220 wide, x is 40 - 220 = -180 in button coordinates, so the menu spans -180 to 40.
    menu->popup(anchor->mapToGlobal(QPoint(anchor->width() - menu->sizeHint().width(), anchor->height())));
}

// ---- Banners ----------------------------------------------------------------------------

bool ConversationScreen::inOperatorWorkspace() const
{
    const QString operatorId = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
    const auto& user = m_context.auth ? m_context.auth->user() : std::nullopt;
    // An unset operator id never matches. Without the emptiness check, a user whose tenantId is
    // empty would equal it and be taken for the operator.
    return !operatorId.isEmpty() && user && user->tenantId == operatorId;
}

void ConversationScreen::refreshBanners(const QDateTime& now)
{
    const models::Conversation& c = m_conversation;
    const bool subscription = inOperatorWorkspace() && !c.business.finAbonnement.trimmed().isEmpty();
    const bool freeOpen = c.freeWindowOpenAt(now);
    const bool external = c.externalOrigin && c.externalOrigin->hasContext();
    const auto& user = m_context.auth ? m_context.auth->user() : std::nullopt;
    // What the strips show; they are built again only when it changes.
    const QVariantList key{subscription ? c.business.finAbonnement + c.business.idmClient : QString(),
                           user ? user->uid : QString(),
                           c.referral ? QVariant(c.referral->toMap()) : QVariant(),
                           freeOpen ? QVariant(c.freeWindowExpiresAt.value_or(QDateTime())) : QVariant(),
                           external ? QVariant(c.externalOrigin->templateName + u'\n' + c.externalOrigin->description)
                                    : QVariant(),
                           c.followUpActive, c.followUpDueAt.value_or(QDateTime()), c.followUpStage,
                           now.date()};
    if (key == m_bannersKey)
        return;
    m_bannersKey = key;
    while (QLayoutItem* item = m_banners->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (subscription) {
        // create may return null, in which case no strip is added even though the subscription
        // condition holds.
        if (auto* banner = SubscriptionBanner::create(c, user ? &*user : nullptr, this)) {
            banner->setContext(m_context);
            m_banners->addWidget(banner);
        }
    }
    // The expiry is passed only while the free window is open; after that the strip still shows,
    // without it.
    if (c.referral)
        m_banners->addWidget(new AdReferralBanner(*c.referral, freeOpen ? c.freeWindowExpiresAt : std::nullopt, this));
    if (external)
        m_banners->addWidget(new ExternalOriginBanner(*c.externalOrigin, this));
    if (c.followUpActive)
        m_banners->addWidget(new FollowUpBanner(c, this));
}

// ---- In-thread search ----------------------------------------------------------------

QList<Message> ConversationScreen::searchHits() const
{
    // Covers only the messages loaded so far, and is computed at each call. As redraw ends with
    // refreshSearchCounter, matches in messages that arrive later enter the count.
    return searchMatches(loadedMessages(), m_search);
}

void ConversationScreen::toggleSearch()
{
    const bool wasClosed = !m_search.open;
    m_search.toggle();
    m_searchBar->setVisible(m_search.open);
    // The search state is already closed at this point, so onSearchText ignores any text change
    // that clearing the field sets off.
    if (!m_search.open)
        m_searchBar->field()->clear();
    // Asked for on opening only, not when the same button closes the search.
    if (wasClosed && m_context.chat)
        m_context.chat->ensureSearchWindow();
    refreshSearchCounter();
}

void ConversationScreen::refreshSearchCounter()
{
    if (!m_search.open)
        return;
    const qsizetype n = searchHits().size();
    // The match list can shrink under a stored index. With index 4 and 3 matches left, the clamp
    // gives 2 and the counter reads 3 of 3; m_search.index itself is not changed. Without matches
    // it reads 0 of 0.
    const int current = n > 0 ? std::clamp(m_search.index, 0, int(n - 1)) : 0;
    m_searchBar->setCounter(n > 0 ? current + 1 : 0, int(n));
}

void ConversationScreen::onSearchText(const QString& text)
{
    if (!m_search.open)
        return;
    m_search.setQuery(text);
    refreshSearchCounter();
    const QList<Message> hits = searchHits();
    if (hits.isEmpty())
        return;
    // After the next frame, once the list shows the new query's state.
    QPointer<MessageList> list(m_list);
    // The id is copied because the hits are gone when the timer fires. The timer is dropped if the
    // screen is destroyed first, and nothing scrolls if the list has meanwhile given way to the
    // placeholder.
    QTimer::singleShot(0, this, [list, id = hits.first().id] {
        if (list && list->isVisible())
            list->scrollToMessage(id);
    });
}

void ConversationScreen::goToMatch(int index)
{
    const QList<Message> hits = searchHits();
    // Must come before the clamp, whose upper bound would be -1 on an empty list, below its lower
    // bound of 0.
    if (hits.isEmpty())
        return;
    // Stops at the ends instead of wrapping round: with 3 matches and index 2, going older asks
    // for 3 and stays at 2.
    const int j = std::clamp(index, 0, int(hits.size() - 1));
    m_search.index = j;
    refreshSearchCounter();
    m_list->scrollToMessage(hits[j].id);
}

// ---- Message actions --------------------------------------------------------------------

void ConversationScreen::openActions(QWidget* bubble, const Message& message)
{
    if (!m_context.chat)
        return;
    QPointer<state::ChatController> weak(m_context.chat);
    // Holds its own copy of the message, since the reply may be chosen well after the signal that
    // carried the reference has returned. Setting the reply changes focusKey, and the preview bar
    // follows at the next redraw.
    auto onReply = [weak, message] {
        if (weak)
            weak->setReplyingTo(message);
    };
    QCoro::connect(showMessageActions(bubble, *m_context.chat, message, std::move(onReply)), this, [] {});
}

} // namespace zerya::ui
