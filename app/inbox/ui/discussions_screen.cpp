/*
 * Shows a single page at a time, rebuilt from the chat controller's selected id. The constructor
 * connects the controller's change signal to sync() and calls it once for the first page; sync()
 * then swaps between the panel and a conversation screen. The pages never swap themselves: their
 * callbacks change the selection, and the change comes back through sync().
 */
#include "inbox/ui/discussions_screen.h"

#include "inbox/state/chat_controller.h"
#include "inbox/ui/inbox_panel.h"

#include <QVBoxLayout>

namespace zerya::ui {

DiscussionsScreen::DiscussionsScreen(const ScreenArgs& args, QWidget* parent) : QWidget(parent), m_args(args)
{
    setObjectName(QStringLiteral("discussionsScreen"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (auto* chat = m_args.context.chat)
        connect(chat, &state::ChatController::changed, this, &DiscussionsScreen::sync);
    sync();
}

InboxPanel* DiscussionsScreen::panel() const
{
    return m_showingPanel ? qobject_cast<InboxPanel*>(m_current.data()) : nullptr;
}

QWidget* DiscussionsScreen::conversationPage() const
{
    return m_showingPanel ? nullptr : m_current.data();
}

void DiscussionsScreen::sync()
{
    QPointer<state::ChatController> chat(m_args.context.chat);
    const std::optional<QString> openId = chat ? chat->selectedId() : std::nullopt;
    const bool wantPanel = !openId;
    // Going from conversation "a" to "b" rebuilds the page, since the ids differ; a repeated
    // signal for "a" keeps it. With m_current null the test fails, so the next signal tries again.
    if (m_current && wantPanel == m_showingPanel && (wantPanel || openId == m_shownId))
        return;
    if (m_current) {
        m_current->hide();
        // Deleted later because sync() can be reached from this page's own callback, such as a
        // click that selects a conversation.
        m_current->deleteLater();
    }
    if (wantPanel) {
        auto* panel = new InboxPanel(
            m_args.context, true,
            [chat](const QString& id) {
                if (chat)
                    chat->select(id);
            },
            this);
        panel->setOnBack(m_args.onBack);
        m_current = panel;
    } else {
        // A new screen for each conversation; its back arrow brings the list back.
        ScreenArgs args;
        args.showBack = true;
        args.context = m_args.context;
        args.params.insert(QStringLiteral("conversationId"), *openId);
        args.onBack = [chat] {
            if (chat)
                chat->clearSelection();
        };
        m_current = createScreen(QStringLiteral("ConversationScreen"), args, this);
    }
    m_showingPanel = wantPanel;
    m_shownId = openId;
    if (m_current) // no conversation screen registered: nothing to show
        m_layout->addWidget(m_current);
}

} // namespace zerya::ui
