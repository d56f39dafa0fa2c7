/*
 * Manages the workspace's payment modes, one document per numeric code. The list offered to the
 * session leaves out withdrawn modes and is sure to contain cash, whereas the settings stream
 * shows every stored mode with its state and order. Modes are withdrawn by a flag and not deleted,
 * so their codes still count when the next free one is worked out. The choice of modes and the
 * next code are computed from plain maps, apart from the reads that supply them.
 */
#include "catalogue/data/payment_mode_repository.h"

#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "catalogue/data/catalogue_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

#include <algorithm>

namespace zerya::data {

using models::PaymentMode;

namespace {

struct PaymentModePaths {
    std::shared_ptr<cloud::DocumentStore> store;
    QString tenant;

    cloud::CollectionReference all() const { return store->collection(cloudpath::paymentModes(tenant)); }
    cloud::Query byOrder() const { return all().orderBy(QStringLiteral("order")); }
    // The code in decimal names the document, so code 12 is stored under "12".
    cloud::DocumentReference of(int code) const { return all().doc(QString::number(code)); }
};

// Only a stored boolean false means withdrawn; a missing value or a number 0 leaves the mode
// active. The offered list and the settings stream both rely on this one test.
bool isWithdrawnMode(const QVariantMap& data)
{
    const QVariant active = data.value(QStringLiteral("active"));
    return active.typeId() == QMetaType::Bool && !active.toBool();
}

// The order travels beside the mode, and save takes it back as a separate argument.
QList<ListedPaymentMode> listedModesOf(const cloud::QuerySnapshot& snap)
{
    QList<ListedPaymentMode> out;
    out.reserve(snap.docs.size());
    for (const auto& doc : snap.docs)
        out << ListedPaymentMode{!isWithdrawnMode(doc.data), PaymentMode::fromMap(doc.data),
                                 values::integer(doc.data, QStringLiteral("order"), 0)};
    return out;
}

QList<QVariantMap> paymentModeData(const cloud::QuerySnapshot& snap)
{
    QList<QVariantMap> out;
    out.reserve(snap.docs.size());
    for (const auto& doc : snap.docs)
        out << doc.data;
    return out;
}

} // namespace

PaymentModeRepository::PaymentModeRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

QList<PaymentMode> PaymentModeRepository::offered(const QList<QVariantMap>& documents)
{
    QList<PaymentMode> kept;
    for (const QVariantMap& data : documents) {
        if (!isWithdrawnMode(data))
            kept << PaymentMode::fromMap(data);
    }
    // With no document, or with every one withdrawn, the whole built-in list is offered.
    if (kept.isEmpty())
        return PaymentMode::builtIn();
    const bool hasCash = std::any_of(kept.cbegin(), kept.cend(),
                                     [](const PaymentMode& m) { return m.code == PaymentMode::kCash; });
    // A list without cash gets a default-constructed mode in its place, put first. If the
    // documents hold one card mode and no cash, the result is cash, then the card.
    if (!hasCash)
        kept.prepend(PaymentMode());
    return kept;
}

// The result is above both the stored codes and the built-in ones. If the highest stored code is
// 120 and the last built-in one is lower, it gives 121; with no documents it gives the code just
// after the last built-in one.
int PaymentModeRepository::nextCodeAfter(const QList<QVariantMap>& documents)
{
    qint64 highest = 0;
    for (const QVariantMap& data : documents)
        highest = std::max(highest, values::integer(data, QStringLiteral("code"), 0));
    return static_cast<int>(std::max<qint64>(highest, kLastBuiltInCode) + 1);
}

QCoro::Task<QList<PaymentMode>> PaymentModeRepository::fetch() const
{
    const PaymentModePaths p{m_documents, m_tenantId};
    const cloud::QuerySnapshot snap = co_await services::safeGet(p.byOrder());
    co_return offered(paymentModeData(snap));
}

QCoro::Task<void> PaymentModeRepository::chargerDansLeModele(std::function<bool()> stillWanted) const
{
    try {
        const QList<PaymentMode> loaded = co_await fetch();
        // The question comes after the read has ended, so a session closed in the meantime does
        // not have its list replaced. A failed read goes to the catch and leaves the current list
        // in place.
        if (!loaded.isEmpty() && (!stillWanted || stillWanted()))
            PaymentMode::setAll(loaded);
    } catch (...) {
        zlog("[PAIEMENT]", QStringLiteral("moyens non chargés : ") + errorText(std::current_exception()));
    }
}

Stream<QList<ListedPaymentMode>> PaymentModeRepository::watchAll() const
{
    const PaymentModePaths p{m_documents, m_tenantId};
    return services::SafeQuerySnapshots::safeSnapshots(p.byOrder()).map(&listedModesOf);
}

QCoro::Task<void> PaymentModeRepository::save(PaymentMode mode, qint64 order) const
{
    QVariantMap data = mode.toMap();
    // Both keys are set after toMap, so they win over any value the map already holds. Saving a
    // withdrawn mode therefore also puts it back on offer.
    data.insert(QStringLiteral("order"), order);
    data.insert(QStringLiteral("active"), true);
    const PaymentModePaths p{m_documents, m_tenantId};
    co_await p.of(mode.code).set(data, true);
}

QCoro::Task<int> PaymentModeRepository::nextCode() const
{
    const PaymentModePaths p{m_documents, m_tenantId};
    // The whole collection is read, withdrawn modes included. If they were left out, a new mode
    // could take a withdrawn one's code and be merged into its document.
    const cloud::QuerySnapshot snap = co_await services::safeGet(p.all());
    co_return nextCodeAfter(paymentModeData(snap));
}

QCoro::Task<void> PaymentModeRepository::disable(int code) const
{
    // Cash cannot be withdrawn: the call ends without a write or an error.
    if (code == PaymentMode::kCash)
        co_return;
    const PaymentModePaths p{m_documents, m_tenantId};
    QVariantMap data;
    data.insert(QStringLiteral("active"), false);
    co_await p.of(code).set(data, true);
}

QCoro::Task<void> PaymentModeRepository::enable(int code) const
{
    const PaymentModePaths p{m_documents, m_tenantId};
    QVariantMap data;
    // Nothing but the flag changes, so the mode returns with the label and the place it had.
    data.insert(QStringLiteral("active"), true);
    co_await p.of(code).set(data, true);
}

QCoro::Task<void> PaymentModeRepository::seedIfEmpty() const
{
    const PaymentModePaths p{m_documents, m_tenantId};
    // Only the server can say the list is empty: an offline device's cache
    // knows nothing yet, and the plain sets below would replace what others wrote.
    const cloud::QuerySnapshot one = co_await p.all().limit(1).get(cloud::Source::Server);
    if (!one.isEmpty())
        co_return;
    cloud::WriteBatch batch = m_documents->batch();
    const QList<PaymentMode> modes = PaymentMode::builtIn();
    // The position in the built-in list becomes the stored order, so the third mode gets 2. The
    // ordered reads sort on this key.
    for (int i = 0; i < modes.size(); ++i) {
        QVariantMap data = modes[i].toMap();
        data.insert(QStringLiteral("order"), i);
        data.insert(QStringLiteral("active"), true);
        batch.set(p.of(modes[i].code), data);
    }
    co_await batch.commit();
}

} // namespace zerya::data
