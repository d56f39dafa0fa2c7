/*
 * Answers two calls that mark social messages as read in the caller's workspace: one resets a
 * thread's unread counter, the other flags the stored copies of a comment. Both refuse with a
 * not-found error when nothing matches, and both are registered behind the same access right.
 */
#include "server/functions.h"

#include "base/values.h"
#include "server/call_context.h"
#include "server/function_table.h"

namespace zerya::server {

namespace {

const QString kSocialRight = QStringLiteral("canComments");

// "marquerFilLu": the thread's messages count as read in the application.
QVariant socialMarquerFilLu(CallContext& ctx)
{
    const QString filId = args::documentId(ctx.data(), QStringLiteral("filId"), QStringLiteral("La conversation"));
    const QString path = ctx.tenantPath(QStringLiteral("/socialThreads/")) + filId;
    // Checked first, so that a thread deleted meanwhile gives a readable message instead of an
    // update on a missing document.
    if (!ctx.tx().exists(path))
        throw HttpsError::notFound(QStringLiteral("Cette conversation n'existe plus."));
    ctx.tx().update(path, {{QStringLiteral("nonLus"), 0}});
    return QVariantMap{{QStringLiteral("ok"), true}};
}

// "marquerCommentaireLu": every copy of the comment on that network is seen.
QVariant socialMarquerCommentaireLu(CallContext& ctx)
{
    const QString commentId =
        args::requiredText(ctx.data(), QStringLiteral("commentId"), QStringLiteral("Le commentaire"));
    QString reseau = args::optionalText(ctx.data(), QStringLiteral("reseau"));
    // The same default as the one given to stored comments in the loop below; the two must stay
    // equal for old copies to match.
    if (reseau.isEmpty())
        reseau = QStringLiteral("facebook");
    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(QStringLiteral("/socialComments"));
    spec.filters.append({QStringLiteral("commentId"), cloud::FilterOp::Equal, commentId});
    // Counts matching copies only: of two copies, one on facebook and one elsewhere, a call naming
    // no network marks 1 and leaves the other.
    int marques = 0;
    for (const cloud::local::StoredDoc& doc : ctx.tx().query(spec)) {
        // A comment stored without its network came from the page's own.
        if (values::text(doc.data, QStringLiteral("reseau"), QStringLiteral("facebook")) != reseau)
            continue;
        ctx.tx().update(doc.path, {{QStringLiteral("lu"), true}});
        ++marques;
    }
    if (marques == 0)
        throw HttpsError::notFound(QStringLiteral("Ce commentaire n'existe plus."));
    return QVariantMap{{QStringLiteral("ok"), true}};
}

} // namespace

void addSocialFunctions(FunctionTable& table)
{
    table.add(QStringLiteral("marquerFilLu"), socialMarquerFilLu, Access::right(kSocialRight));
    table.add(QStringLiteral("marquerCommentaireLu"), socialMarquerCommentaireLu, Access::right(kSocialRight));
}

} // namespace zerya::server
