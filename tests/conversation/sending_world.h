/*
 * Wires a chat controller to a local store and to a cloud repository, with the hooks and services
 * around them reduced to stubs. A send goes from the controller through the inherited repository
 * to the cloud documents, and cloudMessages() reads it back from there. The constructor's order
 * matters: sign-in, repositories, the stored inbox row, then the controller that selects it.
 */
#pragma once

// One open conversation of workspace "t1" in the inbox controller, whose
// sends reach the real cloud chat repository over the embedded backend, so
// a test reads back the outgoing message documents a sheet wrote.

#include "common/cloud/network_service.h"
#include "common/services/notification_service.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/document_store.h"
#include "sync/data/firestore_chat_repository.h"
#include "tests/support/sheet_host.h"
#include "tests/fixtures/inbox_store.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QWidget>

#include <memory>

namespace zerya::test {

class SendingWorld : public LocalInboxWorld, public SheetHost {
public:
    static inline const QString kConversation = QStringLiteral("243811111");

    SendingWorld()
    {
        user = cloud.signInAs(QStringLiteral("agent"));
        firestore = std::make_shared<data::FirestoreChatRepository>(QStringLiteral("t1"), QStringLiteral("Awa"),
                                                                    cloud.documents(), cloud.storage());
        data::ChatSyncHooks hooks;
        // These hooks do nothing, so no watching, outbox poke or fetch of older conversations runs
        // beside the test.
        hooks.watchConversationMessages = [](const QString&, int) {};
        hooks.pokeOutbox = [] {};
        hooks.fetchOlderConversations = [](QDateTime, int, std::optional<QStringList>) -> QCoro::Task<int> {
            co_return 0;
        };
        repo = std::make_shared<data::DriraDudaRepository>(QStringLiteral("t1"), db, firestore,
                                                           QStringLiteral("Awa"), hooks);
        // Stored before the controller is made, so the conversation is there when it is selected
        // below.
        storeInboxRows(*db, {InboxRow{kConversation, 10, QStringLiteral("Ben")}});
        state::ChatControllerServices s;
        s.isOnline = [] { return true; };
        s.network = &network;
        s.notifications = &notifications;
        s.watchCloudMessages = [](const QString&) {};
        // Every cloud function call succeeds with an empty answer.
        s.callFunction = [](QString, QVariantMap) -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; };
        chat = std::make_unique<state::ChatController>(repo, false, user.uid, nullptr, s);
        chat->select(kConversation);
    }
    ~SendingWorld()
    {
        // Sheets close while the controller still exists; the controller then goes before the
        // network and notification services whose addresses it was given.
        closeSheets();
        chat.reset();
    }

    // The outgoing message documents of the open conversation, in the cloud.
    QList<QVariantMap> cloudMessages()
    {
        cloud::QuerySpec query;
        query.collectionPath = QStringLiteral("tenants/t1/conversations/%1/messages").arg(kConversation);
        // Asks for the server's copy, so the result is what was written to the backend and not a
        // cached view.
        const cloud::QuerySnapshot snapshot = await(cloud.documents()->runQuery(query, cloud::Source::Server));
        QList<QVariantMap> out;
        for (const auto& doc : snapshot.docs)
            out.append(doc.data);
        return out;
    }

    TestUser user;
    services::NetworkService network;
    services::NotificationService notifications{nullptr, nullptr, {}};
    std::shared_ptr<data::FirestoreChatRepository> firestore;
    std::unique_ptr<state::ChatController> chat;
};

} // namespace zerya::test
