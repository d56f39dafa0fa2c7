/*
 * Carries out account operations on a Firebase project by turning them into JSON requests to the
 * Identity Toolkit service. Arguments are normalised or checked first; reads then go through
 * lookup() and most changes through update(), and both end in post(), which asks for the bearer,
 * sends the request and reads the answer. Failures leave as cloud::AuthException, with
 * identityRefused() translating the service's error words into the codes callers compare. The
 * object holds nothing but its options, so an operation that depends on an account's state looks
 * it up first.
 */
#include "server/identity/identity_accounts.h"

#include "base/log.h"
#include "platform/cloud/cloud_error.h"
#include "server/http_target.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <algorithm>

namespace zerya::server {

namespace {

constexpr int kIdentityMinPasswordLength = 6;
// Firebase refuses larger custom claims, counted on their JSON text.
constexpr qsizetype kIdentityMaxClaimsLength = 1000;

// The embedded accounts' reserved names, then those Firebase keeps for its
// ID tokens: either would give a token that lies about who holds it.
const QStringList& identityReservedClaims()
{
    // Matched by exact, case-sensitive name against the top-level keys only: an "email" nested
    // inside another claim passes.
    static const QStringList names{
        QStringLiteral("uid"),    QStringLiteral("email"),    QStringLiteral("iat"),       QStringLiteral("exp"),
        QStringLiteral("iss"),    QStringLiteral("aud"),      QStringLiteral("sub"),       QStringLiteral("nbf"),
        QStringLiteral("jti"),    QStringLiteral("nonce"),    QStringLiteral("azp"),       QStringLiteral("acr"),
        QStringLiteral("amr"),    QStringLiteral("cnf"),      QStringLiteral("auth_time"), QStringLiteral("firebase"),
        QStringLiteral("at_hash"), QStringLiteral("c_hash"),
    };
    return names;
}

// Callers tell errors apart by the code, as lookup() does with "user-not-found", so codes are part
// of the contract; the French message is text to show.
[[noreturn]] void identityFail(const char* code, const QString& message)
{
    throw cloud::AuthException(QString::fromLatin1(code), message);
}

// Covers a missing bearer, a failed connection, an unreadable answer and a refusal that other
// arguments would not cure. The caller sees one message for all; the log line written just before
// tells them apart.
[[noreturn]] void identityUnavailable()
{
    identityFail("unavailable",
                 QStringLiteral("Le service des comptes est injoignable pour le moment. Réessayez dans quelques instants."));
}

[[noreturn]] void identityUnknownUid()
{
    identityFail("user-not-found", QStringLiteral("Ce compte n'existe pas ou a été supprimé."));
}

QString identityNormalizedEmail(const QString& email)
{
    return email.trimmed().toLower();
}

// As the embedded accounts judge an address: one '@' with text on both
// sides and no blank inside.
bool identityIsValidEmail(const QString& normalized)
{
    // "a@b" has its '@' at 1 and passes; "@b" gives 0, "a@" gives size - 1 and a text without '@'
    // gives -1. The count is what refuses "a@b@c".
    const qsizetype at = normalized.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == normalized.size() - 1 || normalized.count(QLatin1Char('@')) != 1)
        return false;
    return std::none_of(normalized.cbegin(), normalized.cend(), [](QChar c) { return c.isSpace(); });
}

void identityRequireStrongPassword(const QString& password)
{
    // toUcs4() counts code points, not UTF-16 units: three emoji can fill six QChars, yet they
    // count as 3 and are refused.
    if (password.toUcs4().size() < kIdentityMinPasswordLength)
        identityFail("weak-password", QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));
}

// Returns the very text that is stored, so the length measured is the length sent. An empty map
// gives "{}", which identityClaims() reads back as no claims.
QString identityClaimsText(const QVariantMap& claims)
{
    for (const QString& name : identityReservedClaims()) {
        if (claims.contains(name))
            identityFail("invalid-argument", QStringLiteral("La revendication « %1 » est réservée.").arg(name));
    }
    const QString text =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(claims)).toJson(QJsonDocument::Compact));
    // Keys, quotes and braces count too: {"role":"agent"} is 16 characters long.
    if (text.size() > kIdentityMaxClaimsLength)
        identityFail("invalid-argument",
                     QStringLiteral("Les revendications du compte dépassent %1 caractères.").arg(kIdentityMaxClaimsLength));
    return text;
}

cloud::AuthUser identityUser(const QJsonObject& record)
{
    return {record.value(QStringLiteral("localId")).toString(), record.value(QStringLiteral("email")).toString(),
            record.value(QStringLiteral("displayName")).toString(), record.value(QStringLiteral("photoUrl")).toString()};
}

// customAttributes is the claims' JSON text; none: no claims.
QVariantMap identityClaims(const QJsonObject& record)
{
    const QString text = record.value(QStringLiteral("customAttributes")).toString();
    if (text.isEmpty())
        return {};
    // Text that does not parse, or is not an object, ends as an empty map: the account then has no
    // claims, and no error is raised.
    return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// An absent field counts as enabled. The state is read as "disabled" but written as "disableUser"
// in setDisabled().
bool identityDisabled(const QJsonObject& record)
{
    return record.value(QStringLiteral("disabled")).toBool();
}

// The service's refusal ("EMAIL_EXISTS", "WEAK_PASSWORD : Password should
// be …") as the embedded accounts would have said it.
[[noreturn]] void identityRefused(const QString& method, int status, const QString& serverMessage)
{
    // The code stands before the first ':' and the detail is all that follows, later colons
    // included: "FORBIDDEN_CLAIM : sub" gives "FORBIDDEN_CLAIM" and "sub".
    const QString code = serverMessage.section(QLatin1Char(':'), 0, 0).trimmed();
    const QString detail = serverMessage.section(QLatin1Char(':'), 1).trimmed();
    // Known codes are matched before the HTTP status, so a precise refusal is not hidden behind
    // "unavailable". These branches log nothing.
    if (code == u"EMAIL_EXISTS")
        identityFail("email-already-in-use", QStringLiteral("Cette adresse e-mail est déjà utilisée par un autre compte."));
    if (code == u"INVALID_EMAIL" || code == u"MISSING_EMAIL")
        identityFail("invalid-email", QStringLiteral("L'adresse e-mail est mal formée."));
    if (code == u"WEAK_PASSWORD")
        identityFail("weak-password", QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));
    if (code == u"USER_NOT_FOUND")
        identityUnknownUid();
    if (code == u"EMAIL_NOT_FOUND")
        identityFail("user-not-found", QStringLiteral("Aucun compte ne correspond à cette adresse e-mail."));
    if (code == u"USER_DISABLED")
        identityFail("user-disabled", QStringLiteral("Ce compte a été désactivé."));
    if (code == u"FORBIDDEN_CLAIM")
        identityFail("invalid-argument", QStringLiteral("La revendication « %1 » est réservée.").arg(detail));
    if (code == u"CLAIMS_TOO_LARGE" || code == u"INVALID_CLAIMS")
        identityFail("invalid-argument", QStringLiteral("Les revendications du compte sont refusées."));
    // The service's code and status only: its text may quote the request.
    zlog(LogTag::auth, QStringLiteral("service des comptes : %1 refusé (HTTP %2%3)")
                           .arg(method)
                           .arg(status)
                           .arg(code.isEmpty() ? QString() : QStringLiteral(", ") + code));
    // Our own access refused, or the service overloaded or failing: nothing
    // the caller's request could change.
    if (status == 401 || status == 403 || status == 429 || status >= 500)
        identityUnavailable();
    identityFail("internal", QStringLiteral("Le service des comptes a refusé la demande (%1).")
                                 .arg(code.isEmpty() ? QStringLiteral("sans motif") : code));
}

} // namespace

QString identityToolkitEmulatorAddress(const QString& hostAndPort)
{
    return QStringLiteral("http://%1/identitytoolkit.googleapis.com").arg(hostAndPort);
}

IdentityToolkitAccounts::IdentityToolkitAccounts(IdentityToolkitOptions options) : m_options(std::move(options))
{
    // post() appends a path beginning with '/', so a slash kept here would give "//v1/…".
    while (m_options.address.endsWith(QLatin1Char('/')))
        m_options.address.chop(1);
}

IdentityToolkitAccounts::~IdentityToolkitAccounts() = default;

QJsonObject IdentityToolkitAccounts::post(const QString& method, const QJsonObject& body) const
{
    // Asked anew for each request, so a renewed token is used at once. Calling an empty
    // std::function would throw, hence the test.
    const std::optional<QString> bearer = m_options.bearer ? m_options.bearer() : std::nullopt;
    if (!bearer || bearer->isEmpty()) {
        zlog(LogTag::auth, QStringLiteral("service des comptes : aucun jeton d'accès pour %1").arg(method));
        identityUnavailable();
    }
    const HttpTarget target = httpTarget(
        QUrl(m_options.address + QStringLiteral("/v1/projects/%1/%2").arg(m_options.projectId, method)));
    httplib::Client client(target.origin);
    // Zero or a negative option becomes 1 second. Connecting, reading and writing each get the
    // full time, so a call can last longer than timeoutSeconds.
    const time_t timeout = std::max(1, m_options.timeoutSeconds);
    client.set_connection_timeout(timeout, 0);
    client.set_read_timeout(timeout, 0);
    client.set_write_timeout(timeout, 0);
    const httplib::Headers headers{{"Authorization", "Bearer " + bearer->toStdString()}};
    const httplib::Result answer = client.Post(target.path, headers,
                                               QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                                               "application/json");
    if (!answer) {
        zlog(LogTag::auth, QStringLiteral("service des comptes injoignable (%1) : %2")
                               .arg(method, QString::fromStdString(httplib::to_string(answer.error()))));
        identityUnavailable();
    }
    QJsonParseError parseError;
    // Parsed before the status is tested, because a refusal carries its code in the same JSON,
    // under error.message. When the body is not JSON that text is empty and the status decides
    // alone: a 502 with an HTML page ends as "unavailable".
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body), &parseError);
    const QJsonObject reply = document.object();
    if (answer->status != 200)
        identityRefused(method, answer->status,
                        reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString());
    // Something else than the service answered: an empty answer must not
    // read as "no such account".
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        zlog(LogTag::auth, QStringLiteral("service des comptes : réponse illisible à %1").arg(method));
        identityUnavailable();
    }
    return reply;
}

// Asks for one account by "localId" or "email" and takes the first user of the answer. Only
// "user-not-found" becomes none; an outage still throws, so it is not mistaken for a missing
// account.
std::optional<QJsonObject> IdentityToolkitAccounts::lookup(const QString& field, const QString& value) const
{
    QJsonObject reply;
    try {
        reply = post(QStringLiteral("accounts:lookup"), {{field, QJsonArray{value}}});
    } catch (const cloud::AuthException& e) {
        // Some answer an unknown account with a refusal rather than an empty list.
        if (e.code() == u"user-not-found")
            return std::nullopt;
        throw;
    }
    // A missing "users" reads as an empty array, so the answer {} means no account.
    const QJsonArray users = reply.value(QStringLiteral("users")).toArray();
    if (users.isEmpty())
        return std::nullopt;
    return users.first().toObject();
}

QJsonObject IdentityToolkitAccounts::existing(const QString& uid) const
{
    if (uid.isEmpty())
        identityUnknownUid();
    std::optional<QJsonObject> record = lookup(QStringLiteral("localId"), uid);
    if (!record)
        identityUnknownUid();
    return *std::move(record);
}

// `changes` names the account in "localId" beside the fields to change. The test here is the
// empty-uid guard that setCustomClaims() and setDisabled() rely on, since they make none
// themselves.
void IdentityToolkitAccounts::update(const QJsonObject& changes) const
{
    if (changes.value(QStringLiteral("localId")).toString().isEmpty())
        identityUnknownUid();
    post(QStringLiteral("accounts:update"), changes);
}

QString IdentityToolkitAccounts::createAccount(const QString& email, const QString& password,
                                               const QString& displayName)
{
    const QString normalized = identityNormalizedEmail(email);
    if (!identityIsValidEmail(normalized))
        identityFail("invalid-email", QStringLiteral("L'adresse e-mail est mal formée."));
    identityRequireStrongPassword(password);
    QJsonObject body{{QStringLiteral("email"), normalized}, {QStringLiteral("password"), password}};
    if (!displayName.isEmpty())
        body.insert(QStringLiteral("displayName"), displayName);
    const QString uid = post(QStringLiteral("accounts"), body).value(QStringLiteral("localId")).toString();
    // Without its uid the new account could not be named by any later call, so this counts as a
    // failure.
    if (uid.isEmpty())
        identityFail("internal", QStringLiteral("Le service des comptes n'a pas donné l'identifiant du compte créé."));
    zlog(LogTag::auth, QStringLiteral("compte créé : %1").arg(uid));
    return uid;
}

// Replaces the whole set of claims. To add one, read customClaims(), insert into it and write
// everything back, as signupTenant() does for a signed-in caller. The claims are checked before
// the uid.
void IdentityToolkitAccounts::setCustomClaims(const QString& uid, const QVariantMap& claims)
{
    const QString text = identityClaimsText(claims);
    update({{QStringLiteral("localId"), uid}, {QStringLiteral("customAttributes"), text}});
}

void IdentityToolkitAccounts::setDisabled(const QString& uid, bool disabled)
{
    update({{QStringLiteral("localId"), uid}, {QStringLiteral("disableUser"), disabled}});
}

void IdentityToolkitAccounts::setPassword(const QString& uid, const QString& password)
{
    identityRequireStrongPassword(password);
    // The service would change a disabled account's password; the embedded
    // accounts refuse it, and so does this.
    if (identityDisabled(existing(uid)))
        identityFail("user-disabled", QStringLiteral("Ce compte a été désactivé."));
    update({{QStringLiteral("localId"), uid}, {QStringLiteral("password"), password}});
    zlog(LogTag::auth, QStringLiteral("mot de passe changé : %1").arg(uid));
}

// A missing account is an error here: an empty uid, or one the service does not know, throws
// "user-not-found". Ask account() first where that is acceptable.
void IdentityToolkitAccounts::deleteAccount(const QString& uid)
{
    if (uid.isEmpty())
        identityUnknownUid();
    post(QStringLiteral("accounts:delete"), {{QStringLiteral("localId"), uid}});
    zlog(LogTag::auth, QStringLiteral("compte supprimé : %1").arg(uid));
}

std::optional<cloud::AuthUser> IdentityToolkitAccounts::account(const QString& uid) const
{
    if (uid.isEmpty())
        return std::nullopt;
    if (const auto record = lookup(QStringLiteral("localId"), uid))
        return identityUser(*record);
    return std::nullopt;
}

std::optional<cloud::AuthUser> IdentityToolkitAccounts::accountByEmail(const QString& email) const
{
    // No account was made with a malformed address: nothing to ask.
    const QString normalized = identityNormalizedEmail(email);
    if (!identityIsValidEmail(normalized))
        return std::nullopt;
    if (const auto record = lookup(QStringLiteral("email"), normalized))
        return identityUser(*record);
    return std::nullopt;
}

QVariantMap IdentityToolkitAccounts::customClaims(const QString& uid) const
{
    return identityClaims(existing(uid));
}

// False for an unknown account too, so false does not prove that the account exists.
bool IdentityToolkitAccounts::isDisabled(const QString& uid) const
{
    if (uid.isEmpty())
        return false;
    const auto record = lookup(QStringLiteral("localId"), uid);
    return record && identityDisabled(*record);
}

// None means unknown or disabled, while an enabled account without claims gives an empty map;
// callers must keep the two apart. State and claims come from one record, so they describe the
// same moment.
std::optional<QVariantMap> IdentityToolkitAccounts::currentClaims(const QString& uid) const
{
    if (uid.isEmpty())
        return std::nullopt;
    const auto record = lookup(QStringLiteral("localId"), uid);
    if (!record || identityDisabled(*record))
        return std::nullopt;
    return identityClaims(*record);
}

} // namespace zerya::server
