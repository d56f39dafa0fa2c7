/*
 * Fills the embedded backend with workspaces, accounts and documents, and reports refusals as
 * ProvisioningError with a French message. Input is checked first, then turned into a list of
 * Write values that a lambda commits through the backend's runSync. Accounts, passwords and claims
 * go through LocalAuthAdmin, while workspace and profile data are documents under "tenants/" and
 * "users/". A user therefore needs an existing workspace, and a branch must already be in that
 * workspace's "cities" collection. The import path bypasses those rules and checks just document
 * paths and value forms.
 */
#include "platform/cloud/local/local_provisioning.h"

#include "base/clock.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_auth.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/query_engine.h"
#include "platform/sqlite/sqlite.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace zerya::cloud::local {

namespace {

// Accepts 1 to 64 ASCII letters, digits, "_" or "-". The id becomes one segment of a document
// path, so a slash must not get in: "acme-01" passes, "acme/01" and an empty id do not.
bool isValidId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

// JSON values with the special forms for the types JSON lacks.
QVariant fromJson(const QVariant& v, const QString& where)
{
    // A special form is recognised when its marker is the sole key. {"$ref": "a/b"} becomes a
    // reference, but {"$ref": "a/b", "x": 1} is kept as an ordinary map.
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = v.toMap();
        if (m.size() == 1 && m.contains(QStringLiteral("$timestamp"))) {
            // A text with an offset is converted to UTC: 10:00:00+01:00 comes back as 09:00:00
            // UTC. Without an offset Qt reads it as local time, so the result then depends on the
            // machine's time zone.
            const QDateTime t = QDateTime::fromString(m.value(QStringLiteral("$timestamp")).toString(), Qt::ISODateWithMs);
            if (!t.isValid())
                throw ProvisioningError(QStringLiteral("Date invalide dans %1.").arg(where));
            return t.toUTC();
        }
        if (m.size() == 1 && m.contains(QStringLiteral("$bytes"))) {
            // Strict decoding: a character outside the base64 alphabet makes the import fail
            // instead of being skipped, which would give different bytes.
            const auto decoded = QByteArray::fromBase64Encoding(m.value(QStringLiteral("$bytes")).toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                throw ProvisioningError(QStringLiteral("Octets base64 invalides dans %1.").arg(where));
            return *decoded;
        }
        if (m.size() == 1 && m.contains(QStringLiteral("$ref"))) {
            const QString path = m.value(QStringLiteral("$ref")).toString();
            if (!isDocumentPath(path))
                throw ProvisioningError(QStringLiteral("Référence invalide dans %1 : %2").arg(where, path));
            return QVariant::fromValue(DocumentPath{path});
        }
        QVariantMap out;
        // Recursion passes the same `where` down, so an error deep inside a nested value still
        // names the document it belongs to.
        for (auto it = m.begin(); it != m.end(); ++it)
            out.insert(it.key(), fromJson(it.value(), where));
        return out;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList out;
        for (const QVariant& item : v.toList())
            out.append(fromJson(item, where));
        return out;
    }
    if (v.typeId() == QMetaType::Double) {
        // JSON has one number type; whole numbers stay integers.
        const double d = v.toDouble();
        // The bound stays just under 2^53, up to which a double holds whole numbers exactly. So
        // 3.0 becomes the integer 3, while 2.5 and 1e16 remain doubles.
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return qint64(d);
    }
    return v;
}

// Splits the list into commits of at most kMaxBatchWrites, in order. With a limit of 500, 1200
// writes would go as 500, 500 and 200, since mid() stops at the end of the list. An empty list
// commits nothing.
void commitAll(DocumentServer& server, const QList<Write>& writes)
{
    for (qsizetype i = 0; i < writes.size(); i += kMaxBatchWrites)
        server.commit(writes.mid(i, kMaxBatchWrites));
}

} // namespace

// Zero or a negative iteration count selects kDefaultPbkdf2Iterations. The count is handed to each
// LocalAuthAdmin created here.
LocalProvisioning::LocalProvisioning(std::shared_ptr<LocalBackend> backend, int pbkdf2Iterations)
    : m_backend(std::move(backend)), m_iterations(pbkdf2Iterations > 0 ? pbkdf2Iterations : kDefaultPbkdf2Iterations)
{
}

// The closed list createUser accepts, compared exactly and case-sensitively. It is also printed in
// the error for an unknown role.
const QStringList& LocalProvisioning::roles()
{
    static const QStringList list{"agent", "tenant_admin", "super_admin", "commercial", "technicien", "presence"};
    return list;
}

// Each name doubles as a field name: createUser writes a granted right as a key set to true in the
// workspace profile. Renaming an entry leaves profiles already written with the old key.
const QStringList& LocalProvisioning::rights()
{
    static const QStringList list{
        "canRegisterSale", "canViewOperations", "canManageDebts", "notifyOperations", "canEditContact",
        "canCreateContact", "canSetStage", "canSubscription", "canFidelisation", "canRecovery",
        "billing", "canManageStock", "canManageStockAll", "canSeeCashTotals", "canProforma",
        "canPurchaseOrders", "canProductCampaign", "canContracts", "canAssign", "canChangeStatus",
        "canReminders", "canEmailClient", "canHandoffs", "canHr", "canComments",
        "canCommercialPay", "canAiStudio", "canSalesTrend", "canAiSilence", "canDigestNumbers",
        "canParcUsage", "canProductFollowup", "inboxMineFirst",
    };
    return list;
}

bool LocalProvisioning::workspaceExists(const QString& id) const
{
    // The id is checked before the path is built, so a malformed one answers false without
    // reaching the document store.
    return isValidId(id) && m_backend->runSync([&id](LocalBackend& b) {
        return b.documents().get(QStringLiteral("tenants/") + id).has_value();
    });
}

void LocalProvisioning::createWorkspace(const WorkspaceSpec& spec)
{
    if (!isValidId(spec.id))
        throw ProvisioningError(QStringLiteral("Identifiant d'entreprise invalide : « %1 » (lettres, chiffres, - et _, "
                                               "64 caractères au plus).")
                                    .arg(spec.id));
    if (spec.displayName.trimmed().isEmpty())
        throw ProvisioningError(QStringLiteral("Le nom de l'entreprise est obligatoire."));
    // Six or eight hexadecimal digits, with or without the leading "#". The missing "#" is added
    // when the data is built, so "E4322B" is stored as "#E4322B".
    static const QRegularExpression colour(QStringLiteral("^#?([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    if (!colour.match(spec.brandColor).hasMatch())
        throw ProvisioningError(QStringLiteral("Couleur invalide : « %1 » (attendu : #RRGGBB).").arg(spec.brandColor));
    // The write below is a Set on the workspace's own path, so an id already in use has to be
    // refused before it.
    if (workspaceExists(spec.id))
        throw ProvisioningError(QStringLiteral("L'entreprise « %1 » existe déjà.").arg(spec.id));
    const QVariantMap data{
        {"displayName", spec.displayName.trimmed()},
        {"brandColor", spec.brandColor.startsWith(QLatin1Char('#')) ? spec.brandColor : QLatin1Char('#') + spec.brandColor},
        {"modules", QVariantMap{{"whatsapp", spec.whatsapp}, {"email", spec.email}}},
        {"createdAt", FieldValue::serverTimestamp()},
    };
    const QList<Write> writes{Write{WriteKind::Set, QStringLiteral("tenants/") + spec.id, data}};
    m_backend->runSync([&writes](LocalBackend& b) { b.documents().commit(writes); });
}

// Role, rights, workspace and branch are checked before the account is created, because these
// checks need no cleanup. The account comes next since its uid forms the paths of both profile
// documents.
QString LocalProvisioning::createUser(const UserSpec& spec, const QString& branch)
{
    if (!roles().contains(spec.role))
        throw ProvisioningError(QStringLiteral("Rôle inconnu : « %1 » (rôles : %2).").arg(spec.role, roles().join(", ")));
    for (const QString& right : spec.rights) {
        if (!rights().contains(right))
            throw ProvisioningError(QStringLiteral("Droit inconnu : « %1 ».").arg(right));
    }
    if (!workspaceExists(spec.tenantId))
        throw ProvisioningError(QStringLiteral("L'entreprise « %1 » n'existe pas.").arg(spec.tenantId));
    // Resolved here so that an unknown or ambiguous branch fails while there is still no account
    // to take back. Without a branch the result is empty and the profile gets no "cityId".
    const QString cityId = resolveBranch(spec.tenantId, branch);

    const QString email = spec.email.trimmed().toLower();
    const QString name =
        spec.displayName.trimmed().isEmpty() ? email.section(QLatin1Char('@'), 0, 0) : spec.displayName.trimmed();
    LocalAuthAdmin admin(m_backend, m_iterations);
    QString uid;
    try {
        uid = admin.createAccount(spec.email, spec.password, name);
    } catch (const AuthException& e) {
        // Known codes get a message written for the command-line user; other codes pass on the
        // exception's own message. Callers thus see ProvisioningError for authentication refusals.
        if (e.code() == u"email-already-in-use")
            throw ProvisioningError(QStringLiteral("Un compte utilise déjà l'adresse %1.").arg(spec.email.trimmed()));
        if (e.code() == u"invalid-email")
            throw ProvisioningError(QStringLiteral("Adresse e-mail invalide : « %1 ».").arg(spec.email));
        if (e.code() == u"weak-password")
            throw ProvisioningError(QStringLiteral("Mot de passe trop court (6 caractères au moins)."));
        throw ProvisioningError(e.message());
    }
    // From here the account exists, so whatever is thrown by the claims or the commit must pass
    // through the handler that deletes it again.
    try {
        admin.setCustomClaims(uid, {{"tenantId", spec.tenantId}, {"role", spec.role}});
        QVariantMap profile{
            {"displayName", name},
            {"email", email},
            {"role", spec.role},
            {"tenantId", spec.tenantId},
            {"createdAt", FieldValue::serverTimestamp()},
        };
        // Copied before the rights and "cityId" are added: the "users/" document keeps just the
        // common fields, and the workspace's copy carries the permissions as well.
        const QVariantMap global = profile;
        for (const QString& right : spec.rights)
            profile.insert(right, true);
        if (!cityId.isEmpty())
            profile.insert(QStringLiteral("cityId"), cityId);
        const QList<Write> writes{
            Write{WriteKind::Set, QStringLiteral("users/") + uid, global},
            Write{WriteKind::Set, QStringLiteral("tenants/%1/users/%2").arg(spec.tenantId, uid), profile},
        };
        // Both profiles travel in one commit call, after the claims are set.
        m_backend->runSync([&writes](LocalBackend& b) { b.documents().commit(writes); });
    } catch (...) {
        admin.deleteAccount(uid); // nothing half made
        throw;
    }
    return uid;
}

void LocalProvisioning::setPassword(const QString& email, const QString& password)
{
    LocalAuthAdmin admin(m_backend, m_iterations);
    // The account is looked up first because setPassword works on a uid, and an unknown address
    // gets its own message.
    const auto account = admin.accountByEmail(email);
    if (!account)
        throw ProvisioningError(QStringLiteral("Aucun compte pour l'adresse %1.").arg(email.trimmed()));
    try {
        admin.setPassword(account->uid, password);
    } catch (const AuthException& e) {
        if (e.code() == u"weak-password")
            throw ProvisioningError(QStringLiteral("Mot de passe trop court (6 caractères au moins)."));
        throw ProvisioningError(e.message());
    }
}

QString LocalProvisioning::resolveBranch(const QString& tenantId, const QString& branch) const
{
    const QString wanted = branch.trimmed();
    // No branch asked for is a valid answer, not an error, and it is given without a query.
    if (wanted.isEmpty())
        return {};
    QuerySpec spec;
    spec.collectionPath = QStringLiteral("tenants/%1/cities").arg(tenantId);
    const QList<StoredDoc> cities = m_backend->runSync([&spec](LocalBackend& b) { return b.documents().query(spec); });
    QStringList named;
    QStringList shown;
    for (const StoredDoc& city : cities) {
        const QString name = city.data.value(QStringLiteral("name")).toString().trimmed();
        // An exact identifier wins at once, even if an earlier branch matched by name. If branch
        // "x1" is named "north" and another has the identifier "north", asking for "north" returns
        // the second.
        if (city.id == wanted)
            return city.id;
        // Names are compared trimmed and without regard to case, unlike identifiers. Matches are
        // collected rather than returned, since a later branch may share the name or have the text
        // as its identifier.
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            named << city.id;
        shown << QStringLiteral("%1 (%2)").arg(city.id, name);
    }
    if (named.size() == 1)
        return named.first();
    // Two branches with one name cannot be told apart, so the error lists their identifiers for
    // the user to choose from.
    if (named.size() > 1)
        throw ProvisioningError(QStringLiteral("Plusieurs succursales s'appellent « %1 » : donnez son identifiant (%2).")
                                    .arg(wanted, named.join(QStringLiteral(", "))));
    throw ProvisioningError(QStringLiteral("Aucune succursale « %1 » dans l'entreprise « %2 »%3.")
                                .arg(wanted, tenantId,
                                     shown.isEmpty() ? QStringLiteral(" (elle n'en a aucune)")
                                                     : QStringLiteral(" (succursales : ") +
                                                           shown.join(QStringLiteral(", ")) + QLatin1Char(')')));
}

QString LocalProvisioning::setBranch(const QString& email, const QString& branch)
{
    LocalAuthAdmin admin(m_backend, m_iterations);
    const auto account = admin.accountByEmail(email);
    if (!account)
        throw ProvisioningError(QStringLiteral("Aucun compte pour l'adresse %1.").arg(email.trimmed()));
    // The workspace comes from the account's claims, not from the caller. A missing claim reads as
    // an empty string, which isValidId refuses, so no path is built from it.
    const QString tenantId = admin.customClaims(account->uid).value(QStringLiteral("tenantId")).toString();
    if (!isValidId(tenantId))
        throw ProvisioningError(QStringLiteral("Le compte %1 n'appartient à aucune entreprise.").arg(email.trimmed()));
    const QString id = resolveBranch(tenantId, branch);
    const QString path = QStringLiteral("tenants/%1/users/%2").arg(tenantId, account->uid);
    // Merge changes "cityId" and leaves the profile's role and rights alone; a Set would replace
    // the document. An empty branch stores an empty string here, whereas createUser omits the
    // field.
    const QList<Write> writes{Write{WriteKind::Merge, path, {{QStringLiteral("cityId"), id}}}};
    m_backend->runSync([&writes](LocalBackend& b) { b.documents().commit(writes); });
    return id;
}

QList<UserRow> LocalProvisioning::listUsers(const QString& tenantId) const
{
    LocalAuthAdmin admin(m_backend, m_iterations);
    QList<UserRow> rows;
    for (const AuthUser& user : admin.listAccounts()) {
        const QVariantMap claims = admin.customClaims(user.uid);
        UserRow row{user.uid, user.email, user.displayName, claims.value(QStringLiteral("tenantId")).toString(),
                    claims.value(QStringLiteral("role")).toString()};
        // An empty tenantId lists all accounts, including those without claims, whose workspace
        // and role come out empty.
        if (tenantId.isEmpty() || row.tenantId == tenantId)
            rows.append(row);
    }
    return rows;
}

int LocalProvisioning::importDocuments(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw ProvisioningError(QStringLiteral("JSON invalide (position %1) : %2").arg(error.offset).arg(error.errorString()));

    QList<Write> writes;
    // Shared by both input shapes: checks the path, checks that the data is an object, then
    // converts it. It just fills `writes`, so a bad entry throws before the first commit.
    auto add = [&](const QString& path, const QVariant& data) {
        if (!isDocumentPath(path))
            throw ProvisioningError(QStringLiteral("Chemin de document invalide : « %1 ».").arg(path));
        if (data.typeId() != QMetaType::QVariantMap)
            throw ProvisioningError(QStringLiteral("Les données de « %1 » doivent être un objet JSON.").arg(path));
        writes.append(Write{WriteKind::Set, path, fromJson(data, path).toMap()});
    };
    if (document.isObject()) {
        const QVariantMap all = document.object().toVariantMap();
        for (auto it = all.begin(); it != all.end(); ++it)
            add(it.key(), it.value());
    } else if (document.isArray()) {
        for (const QVariant& item : document.array().toVariantList()) {
            const QVariantMap entry = item.toMap();
            // The type is tested too because toMap() turns a non-object into an empty map. An
            // entry with a path but no "data" gets past this test and is refused by add().
            if (item.typeId() != QMetaType::QVariantMap || !entry.contains(QStringLiteral("path")))
                throw ProvisioningError(QStringLiteral("Chaque élément doit avoir la forme {\"path\": …, \"data\": {…}}."));
            add(entry.value(QStringLiteral("path")).toString(), entry.value(QStringLiteral("data")));
        }
    } else {
        throw ProvisioningError(QStringLiteral("Le fichier doit contenir un objet ou une liste JSON."));
    }
    m_backend->runSync([&writes](LocalBackend& b) { commitAll(b.documents(), writes); });
    // Counts writes, not distinct paths: a list naming the same path twice adds two writes,
    // applied in list order.
    return int(writes.size());
}

} // namespace zerya::cloud::local
