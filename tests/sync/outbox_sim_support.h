#pragma once

// What the seeded simulations of the outbox share: waits that sleep until
// the next event, a request written into the money queue as the session's
// queue writes it, and a cloud that treats every call a run never queues
// as a fault of the run.

#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "store/cloud_chat_repository.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>
#include <stdexcept>

namespace zerya::test {

// Runs a task to its end sleeping until the next event instead of polling:
// the database's worker and the servers' threads then get the processor.
template<class T>
T simAwait(QCoro::Task<T>&& task)
{
    return await(std::move(task), -1);
}

// The request in the outbox with no conversation, queued at `atMs`, as the
// session's money queue writes it (the caller pokes the drain).
inline QCoro::Task<void> queueMoneyRow(std::shared_ptr<db::AppDatabase> database, QString tenantId, QString localId,
                                       QString kind, QVariantMap payload, qint64 atMs)
{
    const QString json =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(payload)).toJson(QJsonDocument::Compact));
    db::OutboxCompanion row = db::OutboxCompanion::insert(localId, tenantId, kind, json, atMs, atMs);
    row.set(db::outbox::conversationId, std::optional<QString>());
    co_await database->outboxDao().enqueue(row);
}

// The cloud of a run: only what the run queues is overridden; anything
// else reaching it fails the row loudly.
class ReplaysOnlyCloud : public data::CloudChatRepository {
public:
    QCoro::Task<void> sendTextAs(QString, QString, QString, QDateTime, std::optional<bool>, std::optional<QString>,
                                 std::optional<QString>) override
    {
        return unused();
    }
    QCoro::Task<void> markRead(QString) override { return unused(); }
    QCoro::Task<void> markUnread(QString) override { return unused(); }
    QCoro::Task<void> renameContact(QString, QString) override { return unused(); }
    QCoro::Task<void> updateBusiness(QString, models::ClientDetails) override { return unused(); }
    QCoro::Task<void> updateCity(QString, std::optional<QString>) override { return unused(); }
    QCoro::Task<void> setWorker(QString, bool) override { return unused(); }
    QCoro::Task<void> setStage(QString, std::optional<QString>, std::optional<QString>,
                               std::optional<QString>) override
    {
        return unused();
    }
    QCoro::Task<void> setBlocked(QString, bool) override { return unused(); }
    QCoro::Task<void> sendMediaFile(QString, std::optional<qint64>, std::optional<QString>, QString, QString,
                                    models::MessageType) override
    {
        return unused();
    }
    QCoro::Task<void> sendMediaUrl(QString, std::optional<QString>, std::optional<QString>, QString,
                                   std::optional<QString>, models::MessageType) override
    {
        return unused();
    }
    QCoro::Task<void> sendTemplate(QString, QStringList, QString, QString, QStringList, QString, QString,
                                   QString) override
    {
        return unused();
    }
    QCoro::Task<void> sendInteractive(QString, QString, QString, QString, QList<data::InteractiveOption>,
                                      std::optional<QString>) override
    {
        return unused();
    }
    QCoro::Task<void> sendContacts(QString, QList<models::FicheContact>) override { return unused(); }
    QCoro::Task<void> sendAutoContent(QString, models::AutoMessageContent) override { return unused(); }
    QCoro::Task<void> sendLocation(QString, QString, QString, double, double) override { return unused(); }
    Stream<models::ChipCounts> watchCounters() override { return {}; }
    QCoro::Task<void> annulerEnvoi(QString, QString) override { return unused(); }
    QCoro::Task<int> reprendreMediasEnAttente(int) override { co_return 0; }
    QCoro::Task<std::optional<QString>> migratePhone(QString, models::ClientDetails, std::optional<QString>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<void> deleteConversation(QString) override { return unused(); }
    QCoro::Task<void> resendMessage(QString, models::Message) override { return unused(); }
    QCoro::Task<QList<models::Conversation>> searchConversations(QString, int) override { co_return {}; }
    QCoro::Task<QList<models::Conversation>> listContacts(QString, int) override { co_return {}; }
    QCoro::Task<QList<models::Conversation>> listContactsPage(std::optional<QString>, int) override { co_return {}; }

protected:
    static QCoro::Task<void> unused()
    {
        throw std::logic_error("non rejoué par la simulation");
        co_return;
    }
};

} // namespace zerya::test
