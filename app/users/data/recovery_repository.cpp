/*
 * Lists recovery requests page by page, claims one and resolves one through three cloud functions.
 * Each method builds its named arguments with a local helper, awaits the client, then passes the
 * answer to a static parser that copes with missing or mistyped members. Exceptions from the
 * client are not caught here and reach the caller.
 */
#include "users/data/recovery_repository.h"

#include "base/values.h"

#include <cmath>

namespace zerya::data {

namespace {

// A filter without text is left out rather than sent empty. Only the search is trimmed: "  abc "
// goes out as "abc", and blanks alone send no q.
QVariantMap recoveryListArgs(int offset, const QString& search, const QString& statut)
{
    QVariantMap args;
    args.insert(QStringLiteral("limit"), RecoveryRepository::kPageSize);
    args.insert(QStringLiteral("offset"), offset);
    if (!statut.isEmpty())
        args.insert(QStringLiteral("statut"), statut);
    const QString q = search.trimmed();
    if (!q.isEmpty())
        args.insert(QStringLiteral("q"), q);
    return args;
}

QVariantMap recoveryClaimArgs(qint64 id, const QString& canal)
{
    QVariantMap args;
    args.insert(QStringLiteral("id"), id);
    if (!canal.isEmpty())
        args.insert(QStringLiteral("canal"), canal);
    return args;
}

// A note that is set but empty is sent, while an unset one adds no key; the canal of a claim is
// dropped when empty.
QVariantMap recoveryResolveArgs(qint64 id, bool done, const std::optional<QString>& note)
{
    QVariantMap args;
    args.insert(QStringLiteral("id"), id);
    args.insert(QStringLiteral("done"), done);
    if (note)
        args.insert(QStringLiteral("note"), *note);
    return args;
}

} // namespace

RecoveryRepository::RecoveryRepository(CallableClient client) : m_client(std::move(client)) {}

RecoveryPage RecoveryRepository::pageOf(const QVariantMap& answer)
{
    RecoveryPage page;
    const QVariantList rows = values::list(answer, QStringLiteral("rows"));
    for (const QVariant& row : rows) {
        // An entry that is not a map is skipped; the others keep their order.
        if (row.typeId() == QMetaType::QVariantMap)
            page.rows.append(models::RecoveryRequest::fromMap(row.toMap()));
    }
    const QVariant total = answer.value(QStringLiteral("total"));
    // Infinite and NaN totals are refused before the conversion to an integer. A fractional one
    // loses its decimals: 12.9 gives 12.
    if (values::isNumberType(total.typeId()) && std::isfinite(total.toDouble()))
        page.total = values::isIntegerType(total.typeId()) ? total.toLongLong()
                                                           : values::truncatedToInt64(total.toDouble());
    else
        page.total = rows.size();
    return page;
}

// A missing row reads as an invalid QVariant, fails the type test and gives nullopt like a
// mistyped one.
std::optional<models::RecoveryRequest> RecoveryRepository::rowOf(const QVariantMap& answer)
{
    const QVariant row = answer.value(QStringLiteral("row"));
    if (row.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return models::RecoveryRequest::fromMap(row.toMap());
}

RecoveryClaim RecoveryRepository::claimOf(const QVariantMap& answer)
{
    RecoveryClaim claim;
    const QVariant claimed = answer.value(QStringLiteral("claimed"));
    // Only an explicit boolean false means the claim failed; a missing, null or non-boolean member
    // counts as claimed.
    claim.claimed = !(claimed.typeId() == QMetaType::Bool && !claimed.toBool());
    claim.message = values::asText(answer.value(QStringLiteral("message")));
    claim.row = rowOf(answer);
    return claim;
}

QCoro::Task<RecoveryPage> RecoveryRepository::list(int offset, QString search, QString statut) const
{
    QVariantMap args = recoveryListArgs(offset, search, statut);
    const QVariantMap answer = co_await m_client.call(QStringLiteral("listRecoveryRequests"), std::move(args));
    co_return pageOf(answer);
}

QCoro::Task<RecoveryClaim> RecoveryRepository::claim(qint64 id, QString canal) const
{
    QVariantMap args = recoveryClaimArgs(id, canal);
    const QVariantMap answer = co_await m_client.call(QStringLiteral("claimRecoveryRequest"), std::move(args));
    co_return claimOf(answer);
}

QCoro::Task<std::optional<models::RecoveryRequest>> RecoveryRepository::resolve(qint64 id, bool done,
                                                                              std::optional<QString> note) const
{
    QVariantMap args = recoveryResolveArgs(id, done, note);
    const QVariantMap answer = co_await m_client.call(QStringLiteral("resolveRecoveryRequest"), std::move(args));
    co_return rowOf(answer);
}

} // namespace zerya::data
