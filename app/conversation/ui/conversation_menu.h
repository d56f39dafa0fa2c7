#pragma once

// The conversation screen's menu (the vertical dots of its top bar): what a
// user may do to the open conversation and its client, worked out afresh at
// each opening, and what each entry does.

#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "conversation/state/conversation_menu_controller.h"
#include "session/app_context.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::models {
struct Tenant;
}

namespace zerya::state {
class ChatController;
}

namespace zerya::ui {

struct ScreenArgs;

struct ConversationMenuEntry {
    QString key;
    QString label;
    bool divider = false;
    QString iconAsset; // a file of the resources drawn before the label; empty: none
    bool operator==(const ConversationMenuEntry&) const = default;
};

// The entries in menu order, dividers included. `user` null: nobody signed
// in; `tenant` null: the workspace is not loaded yet. `operatorWorkspace`:
// the user's workspace is the platform operator's own.
QList<ConversationMenuEntry> conversationMenuEntries(const models::Conversation& conversation,
                                                     const models::AppUser* user, const models::Tenant* tenant,
                                                     bool operatorWorkspace);

// A menu of the entries; choosing one calls `onSelect` with its key.
QMenu* buildConversationMenu(const QList<ConversationMenuEntry>& entries, std::function<void(QString key)> onSelect,
                             QWidget* parent = nullptr);

// WhatsApp's click-to-chat link for the client: its WhatsApp number's
// digits, or the conversation's identifier below 8 digits.
QString whatsappChatUrl(const models::Conversation& conversation);
// The client's payment link; empty without digits in the Dosra identifier
// or without the maker's web host.
QString payLink(const QString& makerWebsite, const QString& idmClient);

// What the menu's handlers work with; one per conversation screen, updated
// by the screen before each use. They ask the user; each chosen entry's
// reads and writes go through a ConversationMenuController of its own.
class ConversationMenuActions {
public:
    using CollaborationFactory = conversation::ConversationMenuController::CollaborationFactory;

    ConversationMenuActions() = default;
    // Reads the user from the context's session at each use.
    explicit ConversationMenuActions(const state::AppContext& context);

    QPointer<QWidget> screen;
    QPointer<state::ChatController> chat;
    state::AppContext context; // handed to the pages the menu opens
    std::function<std::optional<models::AppUser>()> user; // none: nobody signed in
    models::Conversation conversation;
    bool operatorWorkspace = false;
    bool showBack = false;
    std::function<void()> onBack;
    // A sheet changed the conversation; the screen shows it.
    std::function<void(const models::Conversation&)> onConversationChanged;
    QString makerWebsite;
    // The client of the cloud functions (default: the process's).
    data::CallableClient functions;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
    // None: the workspace's repository over `documents`.
    CollaborationFactory collaboration;

    // The user's workspace, empty when nobody is signed in.
    QString tenantId() const;

    // The menu's choice: "observation" and "wa_open" here, the rest through onMenu.
    QCoro::Task<void> select(QString key);
    QCoro::Task<void> onMenu(QString key);

    void observation();
    void openInWhatsapp();

private:
    using Controller = conversation::ConversationMenuController;

    // The chosen entry's controller, over what this holds now.
    std::unique_ptr<Controller> makeController() const;
    ScreenArgs pageArgs(QVariantMap params) const;
    QWidget* page(const QString& name, QVariantMap params);
    // The sheet's answer, null when it gives none.
    QCoro::Task<QVariant> ask(QString name, QVariantMap params);

    QCoro::Task<void> openNotes(Controller& controller);
    QCoro::Task<void> assignDialog(Controller& controller);
    QCoro::Task<void> statusDialog(Controller& controller);
    QCoro::Task<void> scheduleReminder();
    QCoro::Task<void> registerIntervention();
    QCoro::Task<void> stageDialog(Controller& controller);
    QCoro::Task<void> contactSheet();
    QCoro::Task<void> signaler(Controller& controller);
    QCoro::Task<void> deleteDialog(Controller& controller);
    void copyPayLink();
};

} // namespace zerya::ui
