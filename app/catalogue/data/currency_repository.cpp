/*
 * Reads and writes the workspace's currencies, one document per code. What the session offers
 * passes through a filter that falls back on the built-in list, while the live stream shows the
 * stored documents unfiltered. Codes given by callers are normalised before they name a document,
 * so every spelling of a code reaches the same one. Loading into the shared model ends in a log
 * line instead of an error when it fails.
 */
#include "catalogue/data/currency_repository.h"

#include "base/errors.h"
#include "base/log.h"
#include "base/values.h"
#include "catalogue/data/catalogue_paths.h"
#include "common/cloud/safe_reads.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"

namespace zerya::data {

using models::Currency;

namespace {

// Gathers the collection, its ordered query and the reference of one code, so the methods below
// agree on where a currency lives.
struct CurrencyPaths {
    std::shared_ptr<cloud::DocumentStore> store;
    QString tenant;

    cloud::CollectionReference all() const { return store->collection(cloudpath::currencies(tenant)); }
    cloud::Query byOrder() const { return all().orderBy(QStringLiteral("order")); }
    cloud::DocumentReference of(const QString& code) const { return all().doc(code); }
};

// " eur " becomes "EUR".
QString normalisedCurrencyCode(const QString& code)
{
    return code.trimmed().toUpper();
}

QList<Currency> currenciesOf(const cloud::QuerySnapshot& snap)
{
    QList<Currency> out;
    out.reserve(snap.docs.size());
    for (const auto& doc : snap.docs)
        out << Currency::fromMap(doc.data);
    return out;
}

} // namespace

CurrencyRepository::CurrencyRepository(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
    : m_tenantId(std::move(tenantId))
    , m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
}

// The documents come as plain maps, so the choice needs no store. Their order is kept.
QList<Currency> CurrencyRepository::offered(const QList<QVariantMap>& documents)
{
    QList<Currency> kept;
    for (const QVariantMap& data : documents) {
        const QVariant active = data.value(QStringLiteral("active"));
        // Only a stored boolean false withdraws a currency. A document with no "active" value, or
        // one of another type, is still offered.
        if (active.typeId() == QMetaType::Bool && !active.toBool())
            continue;
        if (values::text(data, QStringLiteral("code")).trimmed().isEmpty())
            continue;
        kept << Currency::fromMap(data);
    }
    return kept.isEmpty() ? Currency::builtIn() : kept;
}

QCoro::Task<QList<Currency>> CurrencyRepository::fetch() const
{
    const CurrencyPaths p{m_documents, m_tenantId};
    const cloud::QuerySnapshot snap = co_await services::safeGet(p.byOrder());
    QList<QVariantMap> documents;
    documents.reserve(snap.docs.size());
    for (const auto& doc : snap.docs)
        documents << doc.data;
    co_return offered(documents);
}

QCoro::Task<void> CurrencyRepository::chargerDansLeModele(std::function<bool()> stillWanted) const
{
    try {
        // The wait happens here, so stillWanted is asked afterwards, just before the shared list
        // is replaced. Asked earlier, it could not notice a session that closed during the read.
        const QList<Currency> loaded = co_await fetch();
        if (!loaded.isEmpty() && (!stillWanted || stillWanted()))
            Currency::setAll(loaded);
    } catch (...) {
        zlog("[DEVISES]", QStringLiteral("liste non chargée : ") + errorText(std::current_exception()));
    }
}

// Unlike fetch, there is no fallback here: an empty collection gives an empty list, and withdrawn
// currencies stay visible so that they can be put back.
Stream<QList<Currency>> CurrencyRepository::watchAll() const
{
    const CurrencyPaths p{m_documents, m_tenantId};
    return services::SafeQuerySnapshots::safeSnapshots(p.byOrder()).map(&currenciesOf);
}

QCoro::Task<void> CurrencyRepository::setActive(QString code, bool active) const
{
    const CurrencyPaths p{m_documents, m_tenantId};
    QVariantMap data;
    data.insert(QStringLiteral("active"), active);
    co_await p.of(normalisedCurrencyCode(code)).set(data, true);
}

QCoro::Task<void> CurrencyRepository::save(Currency currency) const
{
    const QString code = normalisedCurrencyCode(currency.code);
    if (code.isEmpty())
        co_return;
    // The normalised code goes back into the currency before toMap, so the data is built from the
    // same code that names the document.
    currency.code = code;
    const CurrencyPaths p{m_documents, m_tenantId};
    co_await p.of(code).set(currency.toMap(), true);
}

// A blank code returns quietly, before the existence check. A withdrawn currency still has its
// document, so it is refused here too; setActive is the way to bring it back.
QCoro::Task<void> CurrencyRepository::add(Currency currency) const
{
    const QString code = normalisedCurrencyCode(currency.code);
    if (code.isEmpty())
        co_return;
    const CurrencyPaths p{m_documents, m_tenantId};
    const cloud::DocumentSnapshot existing = co_await services::safeGetDoc(p.of(code));
    if (existing.exists)
        throw CurrencyException(QStringLiteral("Cette devise existe déjà."));
    co_await save(std::move(currency));
}

QCoro::Task<void> CurrencyRepository::seedIfEmpty() const
{
    const CurrencyPaths p{m_documents, m_tenantId};
    // Only the server can say the list is empty: an offline device's cache
    // knows nothing yet, and the plain sets below would replace what others wrote.
    const cloud::QuerySnapshot one = co_await p.all().limit(1).get(cloud::Source::Server);
    if (!one.isEmpty())
        co_return;
    cloud::WriteBatch batch = m_documents->batch();
    for (const Currency& c : Currency::builtIn())
        batch.set(p.of(c.code), c.toMap());
    co_await batch.commit();
}

} // namespace zerya::data
