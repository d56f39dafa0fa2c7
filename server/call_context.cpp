/*
 * Turns the claims and arguments of one call into checked values, and gathers its writes for a
 * single commit. A call's context reads through its transaction, which queues each write and also
 * applies it to an overlay, so that a later read by path shows it. Queries, lists and counts go
 * straight to the store and miss those pending writes. Every check refuses by throwing HttpsError,
 * so the checks belong before the work they protect. Deferred jobs and remembered answers go with
 * the call: the first wait in a list to be taken, the second are ordinary writes of the same
 * transaction.
 */
#include "server/call_context.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "server/server_environment.h"



namespace zerya::server {

using namespace zerya::values;

using cloud::Write;
using cloud::WriteKind;

// The whole claim map is kept beside the four fields, so a claim without a field of its own can
// still be read.
Caller Caller::fromClaims(const QVariantMap& claims)
{
    Caller caller;
    caller.uid = asText(claims.value(QStringLiteral("uid")));
    caller.email = asText(claims.value(QStringLiteral("email")));
    caller.tenantId = asText(claims.value(QStringLiteral("tenantId")));
    caller.role = asText(claims.value(QStringLiteral("role")));
    caller.claims = claims;
    return caller;
}

// Errors ------------------------------------------------------------------------------

HttpsError::HttpsError(QString status, QString message)
    : m_status(std::move(status)), m_message(std::move(message)), m_what((m_status + QStringLiteral(": ") + m_message).toStdString())
{
}

int HttpsError::httpStatus() const
{
    static const QHash<QString, int> codes{
        {QStringLiteral("INVALID_ARGUMENT"), 400}, {QStringLiteral("FAILED_PRECONDITION"), 400},
        {QStringLiteral("OUT_OF_RANGE"), 400},     {QStringLiteral("UNAUTHENTICATED"), 401},
        {QStringLiteral("PERMISSION_DENIED"), 403}, {QStringLiteral("NOT_FOUND"), 404},
        {QStringLiteral("ALREADY_EXISTS"), 409},   {QStringLiteral("ABORTED"), 409},
        {QStringLiteral("RESOURCE_EXHAUSTED"), 429}, {QStringLiteral("UNAVAILABLE"), 503},
        {QStringLiteral("DEADLINE_EXCEEDED"), 504}, {QStringLiteral("UNIMPLEMENTED"), 501},
    };
    // A status missing from the table, such as INTERNAL, answers 500. Several statuses share a
    // code (ABORTED and ALREADY_EXISTS are both 409), so the number alone does not tell them
    // apart.
    return codes.value(m_status, 500);
}

HttpsError HttpsError::invalidArgument(QString message)
{
    return HttpsError(QStringLiteral("INVALID_ARGUMENT"), std::move(message));
}

HttpsError HttpsError::permissionDenied(QString message)
{
    // requireRight() relies on this fallback: it passes an empty refusal and the caller sees the
    // general sentence.
    return HttpsError(QStringLiteral("PERMISSION_DENIED"),
                      message.isEmpty() ? QStringLiteral("Vous n'avez pas le droit de faire cette action.") : message);
}

HttpsError HttpsError::unauthenticated(QString message)
{
    return HttpsError(QStringLiteral("UNAUTHENTICATED"),
                      message.isEmpty() ? QStringLiteral("Session expirée : reconnectez-vous.") : message);
}

HttpsError HttpsError::notFound(QString message)
{
    return HttpsError(QStringLiteral("NOT_FOUND"), std::move(message));
}

HttpsError HttpsError::failedPrecondition(QString message)
{
    return HttpsError(QStringLiteral("FAILED_PRECONDITION"), std::move(message));
}

HttpsError HttpsError::alreadyExists(QString message)
{
    return HttpsError(QStringLiteral("ALREADY_EXISTS"), std::move(message));
}

HttpsError HttpsError::unavailable(QString message)
{
    return HttpsError(QStringLiteral("UNAVAILABLE"), std::move(message));
}

HttpsError HttpsError::internal(QString message)
{
    return HttpsError(QStringLiteral("INTERNAL"),
                      message.isEmpty() ? QStringLiteral("Erreur interne du serveur. Réessayez.") : message);
}

// Transaction -------------------------------------------------------------------------

ServerTransaction::ServerTransaction(Store& store) : m_store(store) {}

ServerTransaction::~ServerTransaction() = default;

StoreAttempt& ServerTransaction::attempt()
{
    // Begun at the first read by path, so a call that only queries never opens an attempt. Later
    // reads join the same one until commit() takes it away.
    if (!m_attempt)
        m_attempt = m_store.begin();
    return *m_attempt;
}

std::optional<QVariantMap> ServerTransaction::get(const QString& path)
{
    // The overlay's values are themselves optional: an entry holding none means the document is
    // absent after this call's writes, which differs from having no entry and must not fall
    // through to the store.
    const auto it = m_overlay.constFind(path);
    if (it != m_overlay.constEnd())
        return *it;
    return attempt().get(path);
}

QList<StoredDoc> ServerTransaction::query(const cloud::QuerySpec& spec)
{
    // Asked of the store, not of the attempt, so what is found here is not among the reads the
    // commit checks. Read a document again with get() when a write depends on its content.
    return m_store.query(spec);
}

QList<StoredDoc> ServerTransaction::list(const QString& collectionPath)
{
    cloud::QuerySpec spec;
    spec.collectionPath = collectionPath;
    return m_store.query(spec);
}

qint64 ServerTransaction::count(const cloud::QuerySpec& spec)
{
    return m_store.count(spec);
}

void ServerTransaction::add(Write write)
{
    // Going through get() makes writes to one path build on each other: a set of {a: 1} followed
    // by a merge of {b: 2} shows {a: 1, b: 2}. It also means that the first write to a path reads
    // it in the attempt.
    const std::optional<QVariantMap> current = get(write.path);
    // Server timestamps show as now to the call's later reads.
    m_overlay.insert(write.path, cloud::local::applyWrite(current, write, zerya::now().toUTC()));
    // Moved only now, because the overlay line above still needs the path and the data.
    m_writes.append(std::move(write));
}

void ServerTransaction::set(const QString& path, const QVariantMap& data)
{
    add(Write{WriteKind::Set, path, data});
}

void ServerTransaction::create(const QString& path, const QVariantMap& data)
{
    add(Write{WriteKind::Set, path, data, cloud::Precondition::Missing});
}

void ServerTransaction::merge(const QString& path, const QVariantMap& data)
{
    add(Write{WriteKind::Merge, path, data});
}

void ServerTransaction::update(const QString& path, const QVariantMap& fields)
{
    add(Write{WriteKind::Update, path, fields});
}

void ServerTransaction::remove(const QString& path)
{
    add(Write{WriteKind::Delete, path, {}});
}

QStringList ServerTransaction::commit()
{
    // The attempt is taken out before anything else, so a read after this commit begins a new one,
    // even when there was nothing to write.
    std::unique_ptr<StoreAttempt> done = std::move(m_attempt);
    if (m_writes.isEmpty())
        return {};
    // The queue and the overlay are emptied before the store is asked. If the commit throws, these
    // writes are gone from the transaction and a second commit() does not send them again.
    const QList<Write> writes = std::exchange(m_writes, {});
    m_overlay.clear();
    if (!done)
        done = m_store.begin();
    return done->commit(writes);
}

// Call ---------------------------------------------------------------------------------

CallContext::CallContext(Caller caller, QVariantMap data, ServerTransaction& tx, ServerEnvironment& env)
    : m_caller(std::move(caller)), m_data(std::move(data)), m_tx(tx), m_env(env)
{
}

QString CallContext::tenant() const
{
    if (m_caller.tenantId.isEmpty())
        throw HttpsError::permissionDenied(QStringLiteral("Ce compte n'est rattaché à aucune entreprise."));
    return m_caller.tenantId;
}

QString CallContext::tenantPath(const QString& suffix) const
{
    return QStringLiteral("tenants/") + tenant() + suffix;
}

void CallContext::requireAdmin() const
{
    // Called for its exception alone: an administrator without a workspace is refused here, before
    // the role is looked at.
    tenant();
    if (!m_caller.isAdmin())
        throw HttpsError::permissionDenied(QStringLiteral("Réservé à l'administrateur."));
}

QVariantMap CallContext::profile()
{
    // Read once per call. A missing profile is kept as an empty map, so it is not looked up again,
    // and a change written to the profile after the first read does not show here.
    if (!m_profile)
        m_profile = m_tx.get(tenantPath(QStringLiteral("/users/") + m_caller.uid)).value_or(QVariantMap());
    return *m_profile;
}

QString CallContext::callerName(const QString& whenUnknown)
{
    const QVariantMap user = profile();
    // A name made of spaces counts as absent: a blank displayName lets name be tried, and the
    // e-mail after it.
    for (const char* key : {"displayName", "name"})
        if (const QString n = asText(user.value(QString::fromLatin1(key))).trimmed(); !n.isEmpty())
            return n;
    const QString email = m_caller.email.trimmed();
    return email.isEmpty() ? whenUnknown : email;
}

void CallContext::refuseOtherWorkspace(const QString& message) const
{
    const QString named = args::optionalText(m_data, QStringLiteral("tenantId"));
    // Naming no workspace is accepted and means the token's own. In that case tenant() is not
    // called, so this check alone does not prove that the caller has a workspace.
    if (!named.isEmpty() && named != tenant())
        throw HttpsError::permissionDenied(message);
}

bool CallContext::inOperatorWorkspace() const
{
    const QString& op = m_env.options().operatorTenantId;
    // Without the emptiness test, a caller with no workspace would equal an unset operator and be
    // let in.
    return !op.isEmpty() && m_caller.tenantId == op;
}

void CallContext::requireOperatorWorkspace() const
{
    if (!inOperatorWorkspace())
        throw HttpsError::permissionDenied(QStringLiteral("Réservé à l'espace de l'opérateur de la plateforme."));
}

void CallContext::requireRight(const QString& right) const
{
    requireAnyRight({right}, {});
}

void CallContext::requireAnyRight(const QStringList& rights, const QString& refusal) const
{
    // The order matters: workspace first, then role, then rights. Administrators pass without
    // their profile being read, and an empty list of rights refuses everybody else.
    tenant();
    if (m_caller.isAdmin())
        return;
    // holds() may fill the cached profile, which a const method cannot do directly. That cache is
    // the only state changed through this cast.
    auto* self = const_cast<CallContext*>(this);
    for (const QString& right : rights) {
        if (self->holds(right))
            return;
    }
    throw HttpsError::permissionDenied(refusal);
}

bool CallContext::holds(const QString& right)
{
    const QVariant v = profile().value(right);
    // The type is tested because QVariant would also convert the number 1 or the text "true" to
    // true. Only a stored boolean grants a right.
    return v.typeId() == QMetaType::Bool && v.toBool();
}

void CallContext::after(int delayMs, std::function<void(Store&)> job)
{
    m_deferred.append({delayMs, std::move(job)});
}

QString CallContext::answerPath(const QString& function, const QString& key) const
{
    // The key becomes part of one path segment, so a slash would address another place in the
    // store. The limit counts UTF-8 bytes: 100 letters "é" fill it exactly, 101 are refused.
    if (key.isEmpty() || key.contains(QLatin1Char('/')) || key == u"." || key == u".." || key.toUtf8().size() > 200)
        throw HttpsError::invalidArgument(QStringLiteral("La clé de la demande est invalide."));
    // The function's name is part of the identifier, so two functions given the same key do not
    // meet: "pay" with "k1" is kept under "pay_k1".
    return tenantPath(QStringLiteral("/serverRequests/") + function + QLatin1Char('_') + key);
}

std::optional<QVariant> CallContext::firstAnswer(const QString& function, const QString& key)
{
    const std::optional<QVariantMap> stored = m_tx.get(answerPath(function, key));
    if (!stored)
        return std::nullopt;
    // A remembered answer may itself be null and still comes back as a present optional. Callers
    // must test the optional, not the value in it.
    return stored->value(QStringLiteral("result"));
}

void CallContext::rememberAnswer(const QString& function, const QString& key, const QVariant& result)
{
    // create() rather than set(): of two identical requests running at once, the later commit is
    // refused with all its writes instead of replacing the first answer.
    m_tx.create(answerPath(function, key), {{QStringLiteral("function"), function},
                                         {QStringLiteral("key"), key},
                                         {QStringLiteral("result"), result},
                                         {QStringLiteral("byUid"), m_caller.uid},
                                         {QStringLiteral("at"), cloud::FieldValue::serverTimestamp()}});
}

QList<QPair<int, std::function<void(Store&)>>> CallContext::takeDeferred()
{
    // The list is emptied as it is handed over, so a job is given out once.
    return std::exchange(m_deferred, {});
}

// Arguments ----------------------------------------------------------------------------

namespace args {

QString requiredText(const QVariantMap& data, const QString& key, const QString& label)
{
    const QVariant v = data.value(key);
    // A number is accepted as text, for an identifier or a phone sent unquoted. Any other type is
    // refused with the same sentence as a missing value.
    if (v.typeId() != QMetaType::QString && !isNumberType(v.typeId()))
        throw HttpsError::invalidArgument(QStringLiteral("%1 est obligatoire.").arg(label));
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("%1 est obligatoire.").arg(label));
    return text;
}

QString optionalText(const QVariantMap& data, const QString& key, const QString& fallback)
{
    const QVariant v = data.value(key);
    // The fallback serves a missing value or one of another type. A text that is present but blank
    // comes back empty, not as the fallback.
    if (v.typeId() == QMetaType::QString || isNumberType(v.typeId()))
        return v.toString().trimmed();
    return fallback;
}

QStringList textList(const QVariantMap& data, const QString& key, const QString& label, int maxCount)
{
    const QVariant v = data.value(key);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : une liste est attendue.").arg(label));
    QStringList out;
    for (const QVariant& item : v.toList()) {
        // Items that have no text form, such as a nested map, become empty and are dropped like
        // blank ones. Duplicates stay.
        const QString text = item.toString().trimmed();
        if (!text.isEmpty())
            out.append(text);
    }
    // Checked after the blanks are dropped, so with a limit of 2 the list "a", "", "b" passes.
    if (out.size() > maxCount)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : %2 éléments au plus.").arg(label).arg(maxCount));
    return out;
}

qint64 integer(const QVariantMap& data, const QString& key, qint64 fallback, qint64 min, qint64 max,
               const QString& label)
{
    const QVariant v = data.value(key);
    if (!v.isValid() || v.isNull())
        return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The bounds are compared before the fraction is cut: with a maximum of 10, 10.5 is refused
    // although it would become 10. Numeric text such as "12" is accepted, since QVariant converts
    // it.
    if (!ok || d < double(min) || d > double(max))
        throw HttpsError::invalidArgument(
            QStringLiteral("%1 doit être un nombre entre %2 et %3.").arg(label).arg(min).arg(max));
    return qint64(d);
}

bool flag(const QVariantMap& data, const QString& key, bool fallback)
{
    return asFlag(data.value(key), fallback);
}

QVariantMap object(const QVariantMap& data, const QString& key)
{
    return asMap(data.value(key));
}

QVariantList list(const QVariantMap& data, const QString& key, int maxCount, const QString& label)
{
    const QVariant v = data.value(key);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : une liste est attendue.").arg(label));
    const QVariantList items = v.toList();
    // The raw items are counted, blanks included, and their types are left for the caller to
    // check.
    if (items.size() > maxCount)
        throw HttpsError::invalidArgument(QStringLiteral("%1 : %2 éléments au plus.").arg(label).arg(maxCount));
    return items;
}

QString documentId(const QVariantMap& data, const QString& key, const QString& label)
{
    const QString id = requiredText(data, key, label);
    // Callers append the result to a collection's path, where a slash would add a level and lead
    // to a different document.
    if (id.contains(QLatin1Char('/')) || id == u"." || id == u".." || id.toUtf8().size() > 1500)
        throw HttpsError::invalidArgument(QStringLiteral("%1 est invalide.").arg(label));
    return id;
}

std::optional<QDateTime> moment(const QVariantMap& data, const QString& key)
{
    // Nothing here throws. A missing value and an unreadable one both give none, so a caller that
    // must refuse the second has to tell them apart itself.
    const QVariant v = data.value(key);
    if (isNumberType(v.typeId()))
        return QDateTime::fromMSecsSinceEpoch(qint64(v.toDouble()), Qt::UTC);
    if (v.typeId() == QMetaType::QString) {
        // Text without an offset is taken by Qt as the server's local time, then converted. With
        // an offset, 10:00+02:00 becomes 08:00 UTC.
        const QDateTime at = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (at.isValid())
            return at.toUTC();
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime().toUTC();
    return std::nullopt;
}

} // namespace args

} // namespace zerya::server
