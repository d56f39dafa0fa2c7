#pragma once

// The page of one client conversation: the app bar with the contact, the
// search button and the menu; under it the in-thread search bar, the context
// tiles, the banners, the thread (or its placeholder), the preview of the
// message being answered and the composer. It keeps no data of its own: the
// inbox controller owns the loaded messages and the reply target.

#include "common/models/conversation.h"
#include "conversation/ui/thread_pieces.h"
#include "session/app_context.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zerya::ui {

class ChatInputBar;
class ConversationMenuActions;
class MessageList;

class ConversationScreen : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString conversationId;
        bool showBack = false;
        std::function<void()> onBack;
    };

    ConversationScreen(state::AppContext context, Inputs inputs, QWidget* parent = nullptr);
    ~ConversationScreen() override;

    const QString& conversationId() const { return m_inputs.conversationId; }
    // The conversation as the inbox controller last knew it.
    const models::Conversation& conversation() const { return m_conversation; }
    // The composer's focus key: the conversation, or "r:" and the message answered.
    QString focusKey() const;
    const SearchScopeState& search() const { return m_search; }
    QList<models::Message> searchHits() const;

    MessageList* messageList() const { return m_list; }
    // The menu last opened by the dots button (null when closed).
    QMenu* openedMenu() const;
    MessagesPlaceholder* placeholder() const { return m_placeholder; }
    ChatInputBar* inputBar() const { return m_inputBar; }
    ConversationSearchBar* searchBar() const { return m_searchBar; }
    ContextTilesBar* contextTiles() const { return m_tiles; }
    ReplyPreviewBar* replyPreview() const { return m_replyPreview; }
    QWidget* bottomBar() const;
    QString titleText() const;
    QString phoneText() const;

    // The search button: opens or closes the in-thread search.
    void toggleSearch();
    void goToMatch(int index);

    // The contact record of the conversation; a save shows at once.
    QCoro::Task<void> openContactSheet();
    // Shows the conversation as an edit left it (another one is ignored).
    void applyConversation(const models::Conversation& updated);

private:
    void refresh();
    void redraw();
    void refreshSearchCounter();
    void refreshBanners(const QDateTime& now);
    void openMenu(QWidget* anchor);
    ConversationMenuActions menuActions();
    bool inOperatorWorkspace() const;
    void onSearchText(const QString& text);
    QWidget* buildAppBar();
    void openActions(QWidget* bubble, const models::Message& message);
    const QList<models::Message>& loadedMessages() const;

    state::AppContext m_context;
    Inputs m_inputs;
    models::Conversation m_conversation;
    SearchScopeState m_search;

    QLabel* m_title = nullptr;
    QLabel* m_phone = nullptr;
    QWidget* m_avatarSlot = nullptr;
    QString m_avatarKey;
    ConversationSearchBar* m_searchBar = nullptr;
    ContextTilesBar* m_tiles = nullptr;
    QVBoxLayout* m_banners = nullptr;
    QVariantList m_bannersKey;
    QStackedWidget* m_thread = nullptr;
    MessagesPlaceholder* m_placeholder = nullptr;
    MessageList* m_list = nullptr;
    QVBoxLayout* m_replySlot = nullptr;
    ReplyPreviewBar* m_replyPreview = nullptr;
    std::optional<QString> m_replyShownId;
    QStackedWidget* m_bottom = nullptr;
    ChatInputBar* m_inputBar = nullptr;
    QWidget* m_whatsappOff = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace zerya::ui
