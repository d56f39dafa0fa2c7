/*
 * Sends one automatic message to a chosen phone through a callable cloud function, and keeps that
 * phone in the tenant document. Reading and remembering the phone use the document store, while
 * sending uses the callable client and leaves the document alone. A caller that wants the number
 * remembered therefore makes both calls.
 */
#include "automations/data/test_message_repository.h"

#include "base/values.h"
#include "common/cloud/cloud_paths.h"
#include "common/cloud/safe_reads.h"
#include "common/models/auto_message_content.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

namespace {

const QString kAutomation = QStringLiteral("automation");
const QString kTestPhone = QStringLiteral("testPhone");

} // namespace

TestMessageRepository::TestMessageRepository(QString tenantId, CallableClient client,
                                             std::shared_ptr<cloud::DocumentStore> db)
    : m_tenantId(std::move(tenantId)), m_client(std::move(client)), m_db(std::move(db))
{
}

cloud::DocumentStore& TestMessageRepository::documents() const
{
    // Resolved at call time, so a repository built without a store uses the one the cloud services
    // hold when the document is needed.
    return m_db ? *m_db : *cloud::cloudServices().documents;
}

QCoro::Task<QString> TestMessageRepository::lastTestPhone() const
{
    const cloud::DocumentSnapshot snapshot =
        co_await services::safeGetDoc(documents().doc(cloudpath::tenant(m_tenantId)));
    const QVariant automation = snapshot.data.value(kAutomation);
    // A missing key yields an invalid variant, which fails this test just like a value of another
    // type.
    if (automation.typeId() != QMetaType::QVariantMap)
        co_return QString();
    co_return values::text(automation.toMap(), kTestPhone);
}

QCoro::Task<void> TestMessageRepository::rememberTestPhone(QString phone) const
{
    QVariantMap data;
    data.insert(kAutomation, QVariantMap{{kTestPhone, phone.trimmed()}});
    const cloud::DocumentReference tenant = documents().doc(cloudpath::tenant(m_tenantId));
    // The true asks for a merge; a plain write would replace the whole tenant document.
    co_await tenant.set(std::move(data), true);
}

QCoro::Task<void> TestMessageRepository::send(models::AutoMessageContent content, QString fallbackAgent,
                                              QString phone) const
{
    QVariantMap args;
    args.insert(QStringLiteral("phone"), phone.trimmed());
    args.insert(QStringLiteral("fallbackAgent"), fallbackAgent);
    args.insert(QStringLiteral("content"), content.toMap());
    QString failure;
    try {
        co_await m_client.call(QStringLiteral("sendTestMessage"), std::move(args));
        co_return;
    } catch (const CallableException& e) {
        // Kept and thrown after the try block, so both handlers end in the one exception type
        // callers have to catch.
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Envoi impossible. Réessayez.");
    }
    throw TestMessageException(failure);
}

} // namespace zerya::data
