/*
 * Describes to the outbox how each kind of chat operation is replayed against the cloud
 * repository. chatOutboxKinds builds one OutboxKind per operation through chatKind, which ties the
 * repository and a small sending function into its replay callback. On replay, sendThrough checks
 * the repository and the conversation, turns the stored payload into JSON and awaits that
 * function, which reads its fields and makes one repository call. Malformed rows go to failRow
 * before that call is made. Texts alone also get a lookup that tells whether the server already
 * holds the message.
 */
#include "sync/chat_outbox_kinds.h"

#include "common/models/client_details.h"
#include "store/cloud_chat_repository.h"
#include "store/daos/outbox_dao.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace zerya::sync {

namespace okind = db::outbox_kind;

namespace {

// Only the type is checked: a missing, null or numeric field fails the row, while an empty string
// passes. The code after each check counts on failRow not returning.
QString requiredText(const QJsonObject& payload, const QString& key)
{
    const QJsonValue v = payload.value(key);
    if (!v.isString())
        failRow(QStringLiteral("champ « %1 » absent ou mal formé").arg(key));
    return v.toString();
}

// Missing and null both mean no value, which stays distinct from an empty string. A value of
// another type fails the row instead of being taken for absent.
std::optional<QString> optionalText(const QJsonObject& payload, const QString& key)
{
    const QJsonValue v = payload.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        failRow(QStringLiteral("champ « %1 » mal formé").arg(key));
    return v.toString();
}

// Keeps three answers apart, true, false and not stated, so an absent flag is not sent as false.
std::optional<bool> optionalBool(const QJsonObject& payload, const QString& key)
{
    const QJsonValue v = payload.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        failRow(QStringLiteral("champ « %1 » mal formé").arg(key));
    return v.toBool();
}

qint64 requiredInteger(const QJsonObject& payload, const QString& key)
{
    const QJsonValue v = payload.value(key);
    const double d = v.toDouble();
    // JSON has a single number type, hence the test on the fraction: 12.0 is accepted, 12.5 is
    // refused. The text "12" is refused as well, because it is not a number.
    if (!v.isDouble() || !std::isfinite(d) || std::floor(d) != d)
        failRow(QStringLiteral("champ « %1 » absent ou mal formé").arg(key));
    // Reads the integer as it is stored, since going through a double loses digits above 2 to the
    // power 53.
    return v.toInteger(static_cast<qint64>(d));
}

// What one operation does with the repository, given its conversation and its stored fields.
using Send = std::function<QCoro::Task<void>(data::CloudChatRepository& cloud, const QString& conversationId,
                                             const OutboxRequest& request, const QJsonObject& fields)>;

// The parameters are taken by value so that the coroutine owns them for the whole send. The checks
// run inside it, so their failure reaches whoever awaits the task, like a failure of the send
// itself.
QCoro::Task<void> sendThrough(std::shared_ptr<data::CloudChatRepository> cloud, QString kind, Send send,
                              OutboxRequest request)
{
    if (!cloud)
        failRow(QStringLiteral("dépôt cloud absent"));
    // Checked once here for all chat kinds; the sending functions use the conversation id without
    // testing it.
    if (request.conversationId.isEmpty())
        failRow(QStringLiteral("opération sans conversation : ") + kind);
    // The sending function receives references to these fields, to the request and to the
    // repository. They live in this coroutine, which must therefore wait for the send to end
    // before returning.
    const QJsonObject fields = QJsonObject::fromVariantMap(request.payload);
    QCoro::Task<void> sent = send(*cloud, request.conversationId, request, fields);
    co_await std::move(sent);
}

OutboxKind chatKind(const std::shared_ptr<data::CloudChatRepository>& cloud, const QString& kind, Send send)
{
    OutboxKind out;
    out.kind = kind;
    out.conversation = true;
    // The callback keeps its own share of the repository and copies the sending function at each
    // call, so it can be run again for another row or another attempt.
    out.replay = [cloud, kind, send = std::move(send)](OutboxRequest request) {
        return sendThrough(cloud, kind, send, std::move(request));
    };
    // A conversation's operation carries no key: "already-exists" is a
    // refusal like the others.
    out.dejaApplique = [](const QString&) { return false; };
    return out;
}

// False means "not known to be there" as much as "not there": a missing repository, a missing id
// or a failed lookup all give it.
QCoro::Task<bool> textOnServer(std::shared_ptr<data::CloudChatRepository> cloud, OutboxRequest request)
{
    if (!cloud || request.messageId.isEmpty() || request.conversationId.isEmpty())
        co_return false;
    try {
        // Awaited inside the try block on purpose: returning the task itself would let a failure
        // of the lookup escape the handler below.
        co_return co_await cloud->messageOnServer(request.conversationId, request.messageId);
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace

// The repository may be null: the kinds are still built, and each replay then fails its row in
// sendThrough.
QList<OutboxKind> chatOutboxKinds(std::shared_ptr<data::CloudChatRepository> cloud)
{
    // Built apart from the others because it receives one more callback before joining the list.
    OutboxKind text = chatKind(cloud, okind::sendText,
                               [](data::CloudChatRepository& c, const QString& id, const OutboxRequest& request,
                                  const QJsonObject& p) -> QCoro::Task<void> {
                                   const QString body = requiredText(p, QStringLiteral("text"));
                                   // The stored value is in milliseconds since the epoch, read as
                                   // UTC, so the message keeps its original time however late it
                                   // is replayed.
                                   const QDateTime clientAt = QDateTime::fromMSecsSinceEpoch(
                                       requiredInteger(p, QStringLiteral("clientAt")), Qt::UTC);
                                   // The local message id is what the text is sent under and what
                                   // textOnServer later looks up; without it the two could not be
                                   // matched.
                                   if (request.messageId.isEmpty())
                                       failRow(QStringLiteral("envoi sans message local"));
                                   const std::optional<bool> replyToFromMe =
                                       optionalBool(p, QStringLiteral("replyToFromMe"));
                                   const std::optional<QString> replyToText =
                                       optionalText(p, QStringLiteral("replyToText"));
                                   const std::optional<QString> replyToWamid =
                                       optionalText(p, QStringLiteral("replyToWamid"));
                                   co_await c.sendTextAs(id, request.messageId, body, clientAt, replyToFromMe,
                                                         replyToText, replyToWamid);
                               });
    // A refused text may be one the server already holds.
    text.surLeServeur = [cloud](OutboxRequest request) { return textOnServer(cloud, std::move(request)); };

    // Marking read or unread needs only the conversation, so those two ignore the stored fields.
    return {
        text,
        chatKind(cloud, okind::markRead,
                 [](data::CloudChatRepository& c, const QString& id, const OutboxRequest&,
                    const QJsonObject&) -> QCoro::Task<void> { co_await c.markRead(id); }),
        chatKind(cloud, okind::markUnread,
                 [](data::CloudChatRepository& c, const QString& id, const OutboxRequest&,
                    const QJsonObject&) -> QCoro::Task<void> { co_await c.markUnread(id); }),
        chatKind(cloud, okind::renameContact,
                 [](data::CloudChatRepository& c, const QString& id, const OutboxRequest&,
                    const QJsonObject& p) -> QCoro::Task<void> {
                     const QString name = requiredText(p, QStringLiteral("name"));
                     co_await c.renameContact(id, name);
                 }),
        chatKind(cloud, okind::updateBusiness,
                 [](data::CloudChatRepository& c, const QString& id, const OutboxRequest&,
                    const QJsonObject& p) -> QCoro::Task<void> {
                     const QJsonValue business = p.value(QStringLiteral("business"));
                     // Without this test a value of another type would become an empty map, and
                     // the details would be built from nothing.
                     if (!business.isObject())
                         failRow(QStringLiteral("champ « business » absent ou mal formé"));
                     const models::ClientDetails details =
                         models::ClientDetails::fromMap(business.toObject().toVariantMap());
                     co_await c.updateBusiness(id, details);
                 }),
        chatKind(cloud, okind::updateCity,
                 [](data::CloudChatRepository& c, const QString& id, const OutboxRequest&,
                    const QJsonObject& p) -> QCoro::Task<void> {
                     // A missing city and a null one both reach the repository as no value,
                     // whereas a number fails the row.
                     const std::optional<QString> city = optionalText(p, QStringLiteral("city"));
                     co_await c.updateCity(id, city);
                 }),
        chatKind(cloud, okind::setWorker,
                 [](data::CloudChatRepository& c, const QString& id, const OutboxRequest&,
                    const QJsonObject& p) -> QCoro::Task<void> {
                     // Read leniently, unlike optionalBool: a missing or non-boolean value counts
                     // as false and does not fail the row.
                     const bool worker = p.value(QStringLiteral("worker")).toBool(false);
                     co_await c.setWorker(id, worker);
                 }),
        chatKind(cloud, okind::setStage,
                 [](data::CloudChatRepository& c, const QString& id, const OutboxRequest&,
                    const QJsonObject& p) -> QCoro::Task<void> {
                     // The three fields are optional independently of one another; each absent one
                     // is passed on as no value, and no combination is refused here.
                     const std::optional<QString> stage = optionalText(p, QStringLiteral("stage"));
                     const std::optional<QString> lostReason = optionalText(p, QStringLiteral("lostReason"));
                     const std::optional<QString> note = optionalText(p, QStringLiteral("note"));
                     co_await c.setStage(id, stage, lostReason, note);
                 }),
        chatKind(cloud, okind::setBlocked,
                 [](data::CloudChatRepository& c, const QString& id, const OutboxRequest&,
                    const QJsonObject& p) -> QCoro::Task<void> {
                     // Same lenient reading as for the worker flag: anything but a stored true is
                     // sent as false.
                     const bool blocked = p.value(QStringLiteral("blocked")).toBool(false);
                     co_await c.setBlocked(id, blocked);
                 }),
    };
}

} // namespace zerya::sync
