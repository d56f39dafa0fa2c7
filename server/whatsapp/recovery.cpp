/*
 * Lets the platform's staff list, claim and close the requests kept in one top-level collection.
 * Claiming and closing follow the same path: find the document by number, build the changed
 * fields, merge them, then apply them to the local copy so the returned row shows the new state.
 * The status is tied to the agent fields: a claim opens the work, closing without a claim names
 * the closer as agent, and reopening falls back on whether an agent is recorded. A blank status
 * counts as "nouveau" in both the filter and the rows.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/text.h"
#include "base/values.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/server_environment.h"

#include <algorithm>

namespace zerya::server {

namespace {

// The requests the public website leaves, one document each under the
// request's number. No client reads or writes them: only these functions.
const QString kRecoveryCollection = QStringLiteral("recoveryRequests");
constexpr qint64 kRecoveryMaxPage = 100;
constexpr int kRecoveryMaxNote = 500;
// Bounds request numbers and list offsets alike. It is far below the qint64 limit, so adding a
// page size to an offset cannot overflow.
constexpr qint64 kRecoveryMaxId = 1'000'000'000'000'000;

const QStringList& recoveryStatuses()
{
    static const QStringList statuses{QStringLiteral("nouveau"), QStringLiteral("en_cours"),
                                      QStringLiteral("traite")};
    return statuses;
}

// Moments as the website writes them: text, UTC here, with its zone.
QString recoveryNowText()
{
    // `Qt::ISODate` on a UTC time gives whole seconds and a final "Z".
    return zerya::now().toUTC().toString(Qt::ISODate);
}

// The platform operator's own workspace: the configured one, else (no
// setting) the one its super administrator belongs to; inside it, the
// administrators and the holders of the right.
void recoveryRequireStaff(CallContext& ctx)
{
    // The right is required in every case, even from a super administrator; the workspace tests
    // come on top of it.
    ctx.requireRight(QStringLiteral("canRecovery"));
    const QString& configured = ctx.env().options().operatorTenantId;
    if (!configured.isEmpty()) {
        // With a configured workspace this comparison alone decides, and the super administrator
        // shortcut further down is not reached.
        if (ctx.caller().tenantId != configured)
            throw HttpsError::permissionDenied(QStringLiteral("Réservé à l'équipe de la plateforme."));
        return;
    }
    if (ctx.caller().isSuperAdmin())
        return;
    cloud::QuerySpec spec;
    spec.collectionPath = ctx.tenantPath(QStringLiteral("/users"));
    spec.filters.append(cloud::Filter{QStringLiteral("role"), cloud::FilterOp::Equal, QStringLiteral("super_admin")});
    // One match is enough, since only the existence of a super administrator in the caller's
    // workspace matters.
    spec.limit = 1;
    if (ctx.tx().query(spec).isEmpty())
        throw HttpsError::permissionDenied(QStringLiteral("Réservé à l'équipe de la plateforme."));
}

// Trimming makes a value of spaces count as blank in all the tests that use this.
QString recoveryValue(const QVariantMap& doc, const char* key)
{
    return values::asText(doc.value(QLatin1String(key))).trimmed();
}

// One row as the application reads it: the number and the texts.
QVariantMap recoveryRow(const QString& id, const QVariantMap& doc)
{
    // Works from a fixed list of keys, so `agent_uid` and the closing fields are stored but not
    // sent to the application.
    QVariantMap row;
    row.insert(QStringLiteral("id"), id.toLongLong());
    for (const char* key : {"nom", "entreprise", "telephone", "email", "statut", "date_creation", "agent_email",
                            "agent_nom", "pris_en_charge_at", "canal_contact", "note"})
        row.insert(QString::fromLatin1(key), recoveryValue(doc, key));
    if (row.value(QStringLiteral("statut")).toString().isEmpty())
        row.insert(QStringLiteral("statut"), QStringLiteral("nouveau"));
    return row;
}

// `folded` must already have gone through `sansAccentNiCasse`, as the stored values do here. The
// search text has to lie within a single field: a name followed by a company matches neither one.
bool recoveryMatches(const QVariantMap& doc, const QString& folded)
{
    if (folded.isEmpty())
        return true;
    for (const char* key : {"nom", "entreprise", "telephone", "email"}) {
        if (sansAccentNiCasse(recoveryValue(doc, key)).contains(folded))
            return true;
    }
    return false;
}

// Keeps the path beside the data so that callers can merge into the document they have just read.
struct RecoveryDoc {
    QString id;
    QString path;
    QVariantMap data;
};

RecoveryDoc recoveryFind(CallContext& ctx)
{
    const qint64 id = args::integer(ctx.data(), QStringLiteral("id"), 0, 1, kRecoveryMaxId, QStringLiteral("La demande"));
    // The fallback 0 lies under the allowed minimum of 1, so a missing number can be told from a
    // real one.
    if (id < 1)
        throw HttpsError::invalidArgument(QStringLiteral("La demande est obligatoire."));
    RecoveryDoc doc;
    doc.id = QString::number(id);
    doc.path = kRecoveryCollection + QLatin1Char('/') + doc.id;
    const std::optional<QVariantMap> data = ctx.tx().get(doc.path);
    if (!data)
        throw HttpsError::notFound(QStringLiteral("Demande introuvable."));
    doc.data = *data;
    return doc;
}

QVariant listRecoveryRequests(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const qint64 limit = args::integer(data, QStringLiteral("limit"), 50, 1, kRecoveryMaxPage, QStringLiteral("La taille de page"));
    const qint64 offset = args::integer(data, QStringLiteral("offset"), 0, 0, kRecoveryMaxId,
                                        QStringLiteral("Le décalage"));
    const QString statut = args::optionalText(data, QStringLiteral("statut")).trimmed();
    if (!statut.isEmpty() && !recoveryStatuses().contains(statut))
        throw HttpsError::invalidArgument(QStringLiteral("Statut inconnu : « %1 ».").arg(statut));
    const QString folded = sansAccentNiCasse(args::optionalText(data, QStringLiteral("q")).trimmed());

    QList<cloud::local::StoredDoc> found;
    for (const cloud::local::StoredDoc& doc : ctx.tx().list(kRecoveryCollection)) {
        const QString status = recoveryValue(doc.data, "statut");
        // Asking for "nouveau" therefore also finds documents whose status is blank.
        if (!statut.isEmpty() && (status.isEmpty() ? QStringLiteral("nouveau") : status) != statut)
            continue;
        if (recoveryMatches(doc.data, folded))
            found.append(doc);
    }
    // Newest first; the same moment by the higher number.
    std::sort(found.begin(), found.end(), [](const cloud::local::StoredDoc& a, const cloud::local::StoredDoc& b) {
        // Dates are compared as text, which follows time as long as they share one format and
        // zone; blank dates come last. Ids are compared as numbers because as text "9" would rank
        // above "10".
        const QString da = recoveryValue(a.data, "date_creation");
        const QString db = recoveryValue(b.data, "date_creation");
        if (da != db)
            return da > db;
        return a.id.toLongLong() > b.id.toLongLong();
    });
    QVariantList rows;
    // Paging comes after filtering and sorting, so `total` counts all matches. With 120 matches,
    // offset 100 and limit 50 give the last 20 rows; an offset past the end gives no rows and the
    // same total.
    for (qint64 i = offset; i < found.size() && i < offset + limit; ++i)
        rows.append(recoveryRow(found.at(i).id, found.at(i).data));
    return QVariantMap{{QStringLiteral("rows"), rows}, {QStringLiteral("total"), qint64(found.size())}};
}

QVariant claimRecoveryRequest(CallContext& ctx)
{
    const QString canal = args::optionalText(ctx.data(), QStringLiteral("canal")).trimmed();
    if (!canal.isEmpty() && canal != u"whatsapp" && canal != u"email")
        throw HttpsError::invalidArgument(QStringLiteral("Canal de contact inconnu."));
    RecoveryDoc doc = recoveryFind(ctx);
    const QString holder = recoveryValue(doc.data, "agent_uid");
    const QString holderEmail = recoveryValue(doc.data, "agent_email");
    const bool mine = holder == ctx.caller().uid;
    if (!holderEmail.isEmpty() && !mine) {
        const QString name = recoveryValue(doc.data, "agent_nom");
        // A request held by someone else is an ordinary answer, not an error, so the caller also
        // receives the current row and can see who has it.
        return QVariantMap{{QStringLiteral("claimed"), false},
                           {QStringLiteral("message"),
                            QStringLiteral("Déjà pris en charge par %1.").arg(name.isEmpty() ? holderEmail : name)},
                           {QStringLiteral("row"), recoveryRow(doc.id, doc.data)}};
    }
    QVariantMap fields;
    fields.insert(QStringLiteral("agent_uid"), ctx.caller().uid);
    fields.insert(QStringLiteral("agent_email"), ctx.caller().email);
    fields.insert(QStringLiteral("agent_nom"), ctx.callerName());
    // Claiming again one's own request keeps the time of the first claim.
    if (!mine || recoveryValue(doc.data, "pris_en_charge_at").isEmpty())
        fields.insert(QStringLiteral("pris_en_charge_at"), recoveryNowText());
    if (!canal.isEmpty())
        fields.insert(QStringLiteral("canal_contact"), canal);
    // A closed request stays closed when claimed; only the agent and contact fields change.
    if (recoveryValue(doc.data, "statut") != u"traite")
        fields.insert(QStringLiteral("statut"), QStringLiteral("en_cours"));
    ctx.tx().merge(doc.path, fields);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        doc.data.insert(it.key(), it.value());
    return QVariantMap{{QStringLiteral("claimed"), true}, {QStringLiteral("row"), recoveryRow(doc.id, doc.data)}};
}

QVariant resolveRecoveryRequest(CallContext& ctx)
{
    const QVariant done = ctx.data().value(QStringLiteral("done"));
    // The type is checked because `toBool` would accept other values: a missing one would read as
    // false and reopen the request.
    if (done.typeId() != QMetaType::Bool)
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez si la demande est traitée."));
    // Tells an absent note, which leaves the stored one alone, from a blank one, which replaces it
    // with empty text.
    const bool hasNote = ctx.data().contains(QStringLiteral("note"));
    const QString note = args::optionalText(ctx.data(), QStringLiteral("note")).trimmed();
    if (note.size() > kRecoveryMaxNote)
        throw HttpsError::invalidArgument(
            QStringLiteral("La note ne doit pas dépasser %1 caractères.").arg(kRecoveryMaxNote));
    RecoveryDoc doc = recoveryFind(ctx);
    QVariantMap fields;
    if (done.toBool()) {
        fields.insert(QStringLiteral("statut"), QStringLiteral("traite"));
        fields.insert(QStringLiteral("traite_at"), recoveryNowText());
        fields.insert(QStringLiteral("traite_par_uid"), ctx.caller().uid);
        fields.insert(QStringLiteral("traite_par"), ctx.callerName());
        // Closed without a claim: the one who closed it handled it.
        if (recoveryValue(doc.data, "agent_email").isEmpty()) {
            // The same four fields a claim writes, so a later claim by another user is refused as
            // already taken.
            fields.insert(QStringLiteral("agent_uid"), ctx.caller().uid);
            fields.insert(QStringLiteral("agent_email"), ctx.caller().email);
            fields.insert(QStringLiteral("agent_nom"), ctx.callerName());
            fields.insert(QStringLiteral("pris_en_charge_at"), recoveryNowText());
        }
    } else {
        // Reopening goes back to the agent's work in progress if there is one, otherwise to the
        // unclaimed state.
        const bool claimed = !recoveryValue(doc.data, "agent_email").isEmpty();
        fields.insert(QStringLiteral("statut"), claimed ? QStringLiteral("en_cours") : QStringLiteral("nouveau"));
    }
    if (hasNote)
        fields.insert(QStringLiteral("note"), note);
    ctx.tx().merge(doc.path, fields);
    // Mirrors the merge in memory, which spares a second read before answering.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        doc.data.insert(it.key(), it.value());
    return QVariantMap{{QStringLiteral("row"), recoveryRow(doc.id, doc.data)}};
}

} // namespace

void addRecoveryFunctions(FunctionTable& table)
{
    // All three need the staff gate here, since none of the handlers checks the caller's rights.
    table.add(QStringLiteral("listRecoveryRequests"), listRecoveryRequests, Access::by(recoveryRequireStaff));
    table.add(QStringLiteral("claimRecoveryRequest"), claimRecoveryRequest, Access::by(recoveryRequireStaff));
    table.add(QStringLiteral("resolveRecoveryRequest"), resolveRecoveryRequest, Access::by(recoveryRequireStaff));
}

} // namespace zerya::server
