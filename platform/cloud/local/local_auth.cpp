/*
 * Keeps e-mail and password accounts in SQLite, issues signed tokens for them and holds the
 * sign-in session of one device. LocalAuthAdmin does the account and token work against the
 * database. LocalAuth sends closures holding a copy of it to the backend, then updates its own
 * user, token and sign-in time once they return. A sign-in checks the password, mints a token,
 * writes the device's session row and last tells the auth state streams. Some admin methods enter
 * runSync themselves; others, such as checkPassword and mintToken, use the database directly and
 * are called here from inside a backend closure.
 */
#include "platform/cloud/local/local_auth.h"

#include "base/clock.h"
#include "base/log.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_faults.h"
#include "platform/sqlite/sqlite.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace zerya::cloud::local {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kTokenLifetimeSeconds = 3600;
// A kept token is handed out again only while more than this remains of its life: of its 60
// minutes, the first 55.
constexpr qint64 kTokenReuseMarginMs = 5 * kMinuteMs;
constexpr qint64 kRecentLoginMs = 5 * kMinuteMs;
// The failure that brings a streak to this number starts the block; the window below is measured
// from the streak's first failure.
constexpr int kMaxFailures = 5;
constexpr qint64 kFailureWindowMs = 15 * kMinuteMs;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMinPasswordLength = 6;
constexpr int kUidLength = 28;

// The names mintToken writes into the payload itself. setCustomClaims refuses them, since a custom
// value under one of them would be overwritten in each token.
const QStringList& reservedClaims()
{
    static const QStringList names{QStringLiteral("uid"), QStringLiteral("email"), QStringLiteral("iat"),
                                   QStringLiteral("exp")};
    return names;
}

[[noreturn]] void fail(const char* code, const QString& message)
{
    throw AuthException(QString::fromLatin1(code), message);
}

QString normalizeEmail(const QString& email)
{
    return email.trimmed().toLower();
}

// One '@' with text on both sides and no blank inside; the server knows no
// more than that about addresses.
bool isValidEmail(const QString& normalized)
{
    // indexOf gives -1 when there is no '@' and 0 when nothing precedes it, so one test refuses
    // both. In "a@" the sign is at 1, the last index, and is refused too; "a@b" passes.
    const qsizetype at = normalized.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == normalized.size() - 1 || normalized.count(QLatin1Char('@')) != 1)
        return false;
    return std::none_of(normalized.cbegin(), normalized.cend(), [](QChar c) { return c.isSpace(); });
}

QString requireValidEmail(const QString& email)
{
    const QString normalized = normalizeEmail(email);
    if (!isValidEmail(normalized))
        fail("invalid-email", QStringLiteral("L'adresse e-mail est mal formée."));
    return normalized;
}

void requireStrongPassword(const QString& password)
{
    // Counts code points rather than UTF-16 units: an emoji outside the basic plane takes two
    // QChars but counts once here.
    if (password.toUcs4().size() < kMinPasswordLength)
        fail("weak-password", QStringLiteral("Le mot de passe doit contenir au moins 6 caractères."));
}

[[noreturn]] void failUnknownEmail()
{
    fail("user-not-found", QStringLiteral("Aucun compte ne correspond à cette adresse e-mail."));
}

[[noreturn]] void failUnknownUid()
{
    fail("user-not-found", QStringLiteral("Ce compte n'existe pas ou a été supprimé."));
}

[[noreturn]] void failDisabled()
{
    fail("user-disabled", QStringLiteral("Ce compte a été désactivé."));
}

// The generator fills whole 32-bit words, so the count is rounded up: 16 bytes take 4 words, 5
// bytes take 2, of which the last 3 bytes are dropped by the copy.
QByteArray randomBytes(int count)
{
    std::vector<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->generate(words.begin(), words.end());
    QByteArray bytes(count, Qt::Uninitialized);
    std::memcpy(bytes.data(), words.data(), size_t(count));
    return bytes;
}

// Nothing checks here that the identifier is new; the primary key of auth_accounts refuses a
// duplicate at the insert.
QString randomUid()
{
    static const QLatin1StringView alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString uid;
    uid.reserve(kUidLength);
    for (int i = 0; i < kUidLength; ++i)
        uid.append(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    return uid;
}

// The same password, salt and iteration count must give the same 32 bytes years later. Changing
// the digest, the output length or the UTF-8 encoding would make every stored hash stop matching.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

// The time taken depends on the length only, never on where the bytes differ.
bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered with OR, so a bit once set stays set: 0x41 against 0x43 leaves 0x02
    // and the result is false whatever follows. The loop has no early exit for that reason.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Gives none on malformed text. Without the abort flag Qt skips characters outside the alphabet,
// and different texts would then decode to the same bytes.
std::optional<QByteArray> fromBase64Url(const QByteArray& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                            QByteArray::OmitTrailingEquals |
                                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Valid JSON that is not an object, such as an array, gives none just as a parse error does, so
// callers have a single case to handle.
std::optional<QJsonObject> jsonObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// Qt takes the message first and the key second. The result is the raw 32 bytes of the HMAC, which
// mintToken encodes and verifyIdToken compares undecorated.
QByteArray sign(const QByteArray& signingInput, const QByteArray& key)
{
    return QMessageAuthenticationCode::hash(signingInput, key, QCryptographicHash::Sha256);
}

QDateTime fromSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

// ----------------------------------------------------------------------------
// LocalAuthAdmin

struct LocalAuthAdmin::Account {
    AuthUser user;
    bool disabled = false;
    QVariantMap claims;
    // The hash can be checked only with the salt and iteration count stored beside it. Keeping the
    // count per account lets the configured one change while older passwords still verify.
    QByteArray hash;
    QByteArray salt;
    int iterations = 0;
};

// An iteration count of zero or less becomes 1. The configured count applies to passwords set from
// now on, not to hashes already stored.
LocalAuthAdmin::LocalAuthAdmin(std::shared_ptr<LocalBackend> backend, int pbkdf2Iterations)
    : m_backend(std::move(backend)), m_iterations(std::max(1, pbkdf2Iterations))
{
    // Each table is created only if absent, so this runs at every start. A device is the primary
    // key of auth_sessions: it holds one session at a time, while an account may have sessions on
    // several devices.
    m_backend->runSync([](LocalBackend& b) { b.database().exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS auth_accounts ("
        " uid TEXT PRIMARY KEY,"
        " email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
        " display_name TEXT NOT NULL DEFAULT '',"
        " photo_url TEXT NOT NULL DEFAULT '',"
        " disabled INTEGER NOT NULL DEFAULT 0,"
        " custom_claims TEXT NOT NULL DEFAULT '{}',"
        " password_hash BLOB NOT NULL,"
        " password_salt BLOB NOT NULL,"
        " password_iterations INTEGER NOT NULL,"
        " created_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS auth_sign_in_failures ("
        " uid TEXT PRIMARY KEY, failures INTEGER NOT NULL, first_failure_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS auth_sessions ("
        " device TEXT PRIMARY KEY, uid TEXT NOT NULL, authenticated_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS auth_password_resets ("
        " id INTEGER PRIMARY KEY, email TEXT NOT NULL, requested_at INTEGER NOT NULL);")); });
    // Signs and verifies the tokens. A token verifies only under the key that signed it, so a
    // different key here would refuse the tokens issued before.
    m_tokenKey = m_backend->secret(QStringLiteral("auth-token-key"));
}

// Reads the database on the calling thread without entering runSync, so callers must already be on
// the backend. Gives none when no row matches; disabled accounts are returned, and each caller
// decides what that means.
std::optional<LocalAuthAdmin::Account> LocalAuthAdmin::find(const QString& column, const QString& value) const
{
    // column is one of our own names, never the caller's text.
    auto select = m_backend->database().prepare(
        QStringLiteral("SELECT uid, email, display_name, photo_url, disabled, custom_claims, password_hash,"
                       " password_salt, password_iterations FROM auth_accounts WHERE %1 = ?")
            .arg(column));
    select.bindText(1, value);
    if (!select.step())
        return std::nullopt;
    Account account;
    account.user = {select.columnText(0), select.columnText(1), select.columnText(2), select.columnText(3)};
    account.disabled = select.columnInt(4) != 0;
    // Claims that are not a readable JSON object count as no claims instead of making the account
    // unreadable.
    account.claims = jsonObject(select.columnText(5).toUtf8()).value_or(QJsonObject()).toVariantMap();
    account.hash = select.columnBlob(6);
    account.salt = select.columnBlob(7);
    account.iterations = int(select.columnInt(8));
    return account;
}

// The address, the password and then the duplicate are checked before anything is written, so a
// refusal leaves no trace. The new row takes its defaults for the rest: enabled, with no photo and
// empty claims.
QString LocalAuthAdmin::createAccount(const QString& email, const QString& password, const QString& displayName)
{
    return m_backend->runSync([&](LocalBackend&) -> QString {
        const QString normalized = requireValidEmail(email);
        requireStrongPassword(password);
        if (find(QStringLiteral("email"), normalized))
            fail("email-already-in-use", QStringLiteral("Cette adresse e-mail est déjà utilisée par un autre compte."));

        const QString uid = randomUid();
        const QByteArray salt = randomBytes(kSaltBytes);
        // The UNIQUE constraint on email stands behind the lookup above and compares without
        // regard to ASCII case.
        auto insert = m_backend->database().prepare(
            QStringLiteral("INSERT INTO auth_accounts (uid, email, display_name, password_hash, password_salt,"
                           " password_iterations, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        insert.bindText(1, uid)
            .bindText(2, normalized)
            .bindText(3, displayName)
            .bindBlob(4, derive(password, salt, m_iterations))
            .bindBlob(5, salt)
            .bindInt(6, m_iterations)
            .bindInt(7, zerya::now().toMSecsSinceEpoch())
            .exec();
        zlog(LogTag::auth, QStringLiteral("compte créé : %1").arg(uid));
        return uid;
    });
}

// Replaces the whole set of claims, without merging: a name left out of the map is gone. Tokens
// already minted keep the claims they carry; the new ones appear in the next token minted.
void LocalAuthAdmin::setCustomClaims(const QString& uid, const QVariantMap& claims)
{
    return m_backend->runSync([&](LocalBackend&) -> void {
        for (const QString& name : reservedClaims()) {
            if (claims.contains(name))
                fail("invalid-argument", QStringLiteral("La revendication « %1 » est réservée.").arg(name));
        }
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(claims)).toJson(QJsonDocument::Compact);
        auto update =
            m_backend->database().prepare(QStringLiteral("UPDATE auth_accounts SET custom_claims = ? WHERE uid = ?"));
        update.bindText(1, QString::fromUtf8(json)).bindText(2, uid).exec();
        // SQLite counts the rows the WHERE clause matched, even when the value written is the one
        // already there. Zero therefore means an unknown uid, not an unchanged account.
        if (m_backend->database().changes() == 0)
            failUnknownUid();
    });
}

// Only the flag changes; the session rows stay. The account is turned away at its next
// checkPassword or mintToken, and freshToken then signs the device out.
void LocalAuthAdmin::setDisabled(const QString& uid, bool disabled)
{
    return m_backend->runSync([&](LocalBackend&) -> void {
        auto update = m_backend->database().prepare(QStringLiteral("UPDATE auth_accounts SET disabled = ? WHERE uid = ?"));
        update.bindInt(1, disabled ? 1 : 0).bindText(2, uid).exec();
        if (m_backend->database().changes() == 0)
            failUnknownUid();
    });
}

void LocalAuthAdmin::deleteAccount(const QString& uid)
{
    return m_backend->runSync([&](LocalBackend&) -> void {
        auto& db = m_backend->database();
        // The account, its failure streak and its sessions go together. An unknown uid throws
        // before the commit, so nothing is deleted.
        sqlite::Transaction transaction(db);
        auto remove = db.prepare(QStringLiteral("DELETE FROM auth_accounts WHERE uid = ?"));
        remove.bindText(1, uid).exec();
        if (db.changes() == 0)
            failUnknownUid();
        // SQLite binds values, not table names, so the name is put into the text. It comes from
        // this fixed list only.
        for (const auto* table : {"auth_sign_in_failures", "auth_sessions"}) {
            auto dependent = db.prepare(QStringLiteral("DELETE FROM %1 WHERE uid = ?").arg(QLatin1StringView(table)));
            dependent.bindText(1, uid).exec();
        }
        transaction.commit();
        zlog(LogTag::auth, QStringLiteral("compte supprimé : %1").arg(uid));
    });
}

// Gives none for an unknown uid, but a disabled account is returned like another: restoreSession
// counts on that.
std::optional<AuthUser> LocalAuthAdmin::account(const QString& uid) const
{
    return m_backend->runSync([&](LocalBackend&) -> std::optional<AuthUser> {
        if (auto found = find(QStringLiteral("uid"), uid))
            return found->user;
        return std::nullopt;
    });
}

std::optional<AuthUser> LocalAuthAdmin::accountByEmail(const QString& email) const
{
    return m_backend->runSync([&](LocalBackend&) -> std::optional<AuthUser> {
        if (auto found = find(QStringLiteral("email"), normalizeEmail(email)))
            return found->user;
        return std::nullopt;
    });
}

QList<AuthUser> LocalAuthAdmin::listAccounts() const
{
    return m_backend->runSync([&](LocalBackend&) -> QList<AuthUser> {
        auto select = m_backend->database().prepare(
            QStringLiteral("SELECT uid, email, display_name, photo_url FROM auth_accounts ORDER BY email"));
        QList<AuthUser> accounts;
        while (select.step())
            accounts.append({select.columnText(0), select.columnText(1), select.columnText(2), select.columnText(3)});
        return accounts;
    });
}

// An unknown uid throws here, whereas account() returns none. An empty map thus means an existing
// account without claims.
QVariantMap LocalAuthAdmin::customClaims(const QString& uid) const
{
    return m_backend->runSync([&](LocalBackend&) -> QVariantMap {
        const auto found = find(QStringLiteral("uid"), uid);
        if (!found)
            failUnknownUid();
        return found->claims;
    });
}

// Enters no runSync: it must be called where the given backend's database may be used. An empty
// uid, an unknown one and a disabled account give none, while an enabled account without claims
// gives an empty map, so callers must not treat the two alike.
std::optional<QVariantMap> LocalAuthAdmin::claimsOnWorker(LocalBackend& backend, const QString& uid)
{
    if (uid.isEmpty())
        return std::nullopt;
    auto& select = backend.database().cached(
        QStringLiteral("SELECT disabled, custom_claims FROM auth_accounts WHERE uid = ?"));
    select.bindText(1, uid);
    std::optional<QVariantMap> claims;
    if (select.step() && select.columnInt(0) == 0)
        claims = jsonObject(select.columnText(1).toUtf8()).value_or(QJsonObject()).toVariantMap();
    select.reset(); // no read left open on the database
    return claims;
}

// False for an unknown uid too, so it does not prove that the account exists.
bool LocalAuthAdmin::isDisabled(const QString& uid) const
{
    return m_backend->runSync([&](LocalBackend&) -> bool {
        const auto found = find(QStringLiteral("uid"), uid);
        return found && found->disabled;
    });
}

// Every password check goes through here, so sign-in, reauthentication and verifyCredentials share
// one failure streak per account. Throws on refusal and returns the user otherwise. It uses the
// database directly, so it runs inside a backend closure.
AuthUser LocalAuthAdmin::checkPassword(const QString& email, const QString& password)
{
    const auto account = find(QStringLiteral("email"), requireValidEmail(email));
    if (!account)
        failUnknownEmail();
    const QString& uid = account->user.uid;
    const qint64 nowMs = zerya::now().toMSecsSinceEpoch();

    // Tested before the hash is derived: during a block even the right password is refused, the
    // costly derivation is spared and the streak does not grow.
    if (isBlocked(uid, nowMs))
        fail("too-many-requests", QStringLiteral("Trop de tentatives infructueuses. Réessayez plus tard."));

    // Derived with the account's own salt and iteration count, not with m_iterations, which may
    // have changed since the password was set.
    if (!equalConstantTime(derive(password, account->salt, account->iterations), account->hash)) {
        recordFailure(uid, nowMs);
        fail("wrong-password", QStringLiteral("Le mot de passe est incorrect."));
    }
    // A right password ends the streak: after four failures and a success, five new failures are
    // needed for a block.
    auto clear = m_backend->database().prepare(QStringLiteral("DELETE FROM auth_sign_in_failures WHERE uid = ?"));
    clear.bindText(1, uid).exec();
    // Only the holder of the password learns that the account is disabled.
    if (account->disabled)
        failDisabled();
    return account->user;
}

// Returns the number of failures and the time of the first in milliseconds. No row gives {0, 0},
// which isBlocked reads as not blocked and recordFailure as the start of a streak.
std::pair<qint64, qint64> LocalAuthAdmin::failureStreak(const QString& uid) const
{
    auto select = m_backend->database().prepare(
        QStringLiteral("SELECT failures, first_failure_at FROM auth_sign_in_failures WHERE uid = ?"));
    select.bindText(1, uid);
    if (!select.step())
        return {0, 0};
    return {select.columnInt(0), select.columnInt(1)};
}

bool LocalAuthAdmin::isBlocked(const QString& uid, qint64 nowMs) const
{
    const auto [failures, firstAt] = failureStreak(uid);
    // The time runs from the first failure, not the last: with failures from 12:00 to 12:10, the
    // fifth blocks until 12:15. The row stays afterwards, but the time test no longer holds.
    return failures >= kMaxFailures && nowMs < firstAt + kFailureWindowMs;
}

// With failures at 0, 5 and 16 minutes, the third is past the window and is stored as failure 1 of
// a streak beginning at minute 16.
void LocalAuthAdmin::recordFailure(const QString& uid, qint64 nowMs)
{
    auto [failures, firstAt] = failureStreak(uid);
    // A streak counts within 15 minutes of its first failure; after that a
    // failure starts a new one.
    if (failures == 0 || nowMs >= firstAt + kFailureWindowMs) {
        failures = 0;
        firstAt = nowMs;
    }
    ++failures;
    auto upsert = m_backend->database().prepare(QStringLiteral(
        "INSERT OR REPLACE INTO auth_sign_in_failures (uid, failures, first_failure_at) VALUES (?, ?, ?)"));
    upsert.bindText(1, uid).bindInt(2, failures).bindInt(3, firstAt).exec();
    // Equality logs a block once: while it lasts checkPassword stops before reaching this, and
    // afterwards the count starts again from 1.
    if (failures == kMaxFailures)
        zlog(LogTag::auth,
             QStringLiteral("connexion bloquée 15 minutes après %1 échecs : %2").arg(kMaxFailures).arg(uid));
}

void LocalAuthAdmin::setPassword(const QString& uid, const QString& password)
{
    return m_backend->runSync([&](LocalBackend&) -> void {
        requireStrongPassword(password);
        const auto account = find(QStringLiteral("uid"), uid);
        if (!account)
            failUnknownUid();
        if (account->disabled)
            failDisabled();
        // A new salt for each change, so setting the same password again gives another hash. Hash,
        // salt and iteration count are written in one statement because none of them is usable
        // without the others.
        const QByteArray salt = randomBytes(kSaltBytes);
        auto update = m_backend->database().prepare(QStringLiteral(
            "UPDATE auth_accounts SET password_hash = ?, password_salt = ?, password_iterations = ? WHERE uid = ?"));
        update.bindBlob(1, derive(password, salt, m_iterations))
            .bindBlob(2, salt)
            .bindInt(3, m_iterations)
            .bindText(4, uid)
            .exec();
        zlog(LogTag::auth, QStringLiteral("mot de passe changé : %1").arg(uid));
    });
}

// Unlike setPassword, this does not enter runSync; LocalAuth::updateDisplayName calls it from a
// backend closure.
void LocalAuthAdmin::updateDisplayName(const QString& uid, const QString& displayName)
{
    const auto account = find(QStringLiteral("uid"), uid);
    if (!account)
        failUnknownUid();
    if (account->disabled)
        failDisabled();
    auto update =
        m_backend->database().prepare(QStringLiteral("UPDATE auth_accounts SET display_name = ? WHERE uid = ?"));
    update.bindText(1, displayName).bindText(2, uid).exec();
}

void LocalAuthAdmin::recordPasswordReset(const QString& email)
{
    const QString normalized = requireValidEmail(email);
    if (!find(QStringLiteral("email"), normalized))
        failUnknownEmail();
    // Each request adds a row of its own, so repeated requests for one address are all kept.
    auto insert = m_backend->database().prepare(
        QStringLiteral("INSERT INTO auth_password_resets (email, requested_at) VALUES (?, ?)"));
    insert.bindText(1, normalized).bindInt(2, zerya::now().toMSecsSinceEpoch()).exec();
    zlog(LogTag::auth,
         QStringLiteral("demande de réinitialisation du mot de passe enregistrée pour %1 (le serveur local n'envoie "
                        "pas d'e-mail)")
             .arg(normalized));
}

// Builds a JWT: header, payload and signature, each in base64url and joined by dots. It reads the
// account afresh, so the token carries the present claims and e-mail, and a deleted or disabled
// account gets none.
IdTokenResult LocalAuthAdmin::mintToken(const QString& uid) const
{
    const auto account = find(QStringLiteral("uid"), uid);
    if (!account)
        failUnknownUid();
    if (account->disabled)
        failDisabled();

    const qint64 issuedAt = zerya::now().toSecsSinceEpoch();
    const qint64 expiresAt = issuedAt + kTokenLifetimeSeconds;
    // The custom claims go in first and the four reserved names after, since insert replaces a
    // value of the same name.
    QJsonObject payload = QJsonObject::fromVariantMap(account->claims);
    payload.insert(QStringLiteral("uid"), uid);
    payload.insert(QStringLiteral("email"), account->user.email);
    payload.insert(QStringLiteral("iat"), issuedAt);
    payload.insert(QStringLiteral("exp"), expiresAt);

    const QByteArray header = base64Url(QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})"));
    // The signature covers the encoded text, not the JSON, so verification never has to reproduce
    // the same serialization.
    const QByteArray signingInput =
        header + '.' + base64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    const QByteArray token = signingInput + '.' + base64Url(sign(signingInput, m_tokenKey));
    // The dates are built from the whole seconds in the token, so they agree with it exactly:
    // issued at 1000, it expires at 4600. The claims returned include the reserved names.
    return {QString::fromLatin1(token), fromSeconds(issuedAt), fromSeconds(expiresAt), payload.toVariantMap()};
}

// Gives none for whatever reason a token is refused. It reads no account: the answer rests on the
// signature, the header's algorithm and the expiry, so it needs no backend call.
std::optional<QVariantMap> LocalAuthAdmin::verifyIdToken(const QString& token) const
{
    const QByteArray bytes = token.toLatin1();
    const QList<QByteArray> parts = bytes.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    // The signature is checked over the received text before the header and payload are decoded,
    // so JSON is parsed only from a token signed with this key.
    const auto signature = fromBase64Url(parts[2]);
    if (!signature || !equalConstantTime(*signature, sign(parts[0] + '.' + parts[1], m_tokenKey)))
        return std::nullopt;
    const auto headerBytes = fromBase64Url(parts[0]);
    const auto payloadBytes = fromBase64Url(parts[1]);
    if (!headerBytes || !payloadBytes)
        return std::nullopt;
    const auto header = jsonObject(*headerBytes);
    const auto payload = jsonObject(*payloadBytes);
    if (!header || !payload || header->value(QStringLiteral("alg")).toString() != QLatin1StringView("HS256"))
        return std::nullopt;
    // A missing or non-numeric expiry reads as 0 and counts as long past. The token is already
    // refused in the very second of its expiry.
    const qint64 expiresAt = payload->value(QStringLiteral("exp")).toInteger(0);
    if (zerya::now().toSecsSinceEpoch() >= expiresAt)
        return std::nullopt;
    return payload->toVariantMap();
}

// ----------------------------------------------------------------------------
// LocalAuth

struct LocalAuth::Watcher {
    StreamController<std::optional<AuthUser>> controller;
    // Tells a stream not yet listened to from one whose listeners have left. Both have no listener
    // now, but pruneWatchers may drop only the second.
    bool listened = false;
};

// m_admin must copy the backend pointer before m_backend moves it away. The order in which the
// members are declared decides this, not the order written here, so m_admin has to stay declared
// first.
LocalAuth::LocalAuth(std::shared_ptr<LocalBackend> backend, std::shared_ptr<DeviceFaults> faults, QString device,
                     int pbkdf2Iterations)
    : m_admin(backend, pbkdf2Iterations), m_backend(std::move(backend)), m_faults(std::move(faults)),
      m_device(std::move(device))
{
    restoreSession();
}

LocalAuth::~LocalAuth() = default;

void LocalAuth::restoreSession()
{
    // Once, at start-up: the device's user must be known before anyone asks.
    m_backend->runSync([this](LocalBackend& b) {
        // No token is stored with a session: after a restart m_token is empty and the first
        // freshToken mints one.
        auto select =
            b.database().prepare(QStringLiteral("SELECT uid, authenticated_at FROM auth_sessions WHERE device = ?"));
        select.bindText(1, m_device);
        if (!select.step())
            return;
        const QString uid = select.columnText(0);
        const qint64 authenticatedAt = select.columnInt(1);
        // Members are set directly rather than through setSession: this runs in the constructor,
        // when no stream exists to be told.
        if (auto user = m_admin.account(uid)) {
            // A disabled account is restored too: its next token refresh fails
            // and signs the device out, as the vendor's client does.
            m_user = std::move(user);
            // The original sign-in time comes back, so a restart does not renew the delay
            // updatePassword allows.
            m_authenticatedAtMs = authenticatedAt;
            zlog(LogTag::auth, QStringLiteral("session restaurée : %1 sur l'appareil « %2 »").arg(uid, m_device));
            return;
        }
        // Reached when the session's account no longer exists: the row is removed so that the next
        // start finds none.
        storeSession(b, m_device, {}, 0);
    });
}

// An empty uid deletes the device's row; otherwise the row is inserted or replaced. Everything it
// needs comes as arguments, so backend closures can call it without holding a LocalAuth.
void LocalAuth::storeSession(LocalBackend& backend, const QString& device, const QString& uid,
                             qint64 authenticatedAtMs)
{
    auto& db = backend.database();
    if (!uid.isEmpty()) {
        auto upsert = db.prepare(
            QStringLiteral("INSERT OR REPLACE INTO auth_sessions (device, uid, authenticated_at) VALUES (?, ?, ?)"));
        upsert.bindText(1, device).bindText(2, uid).bindInt(3, authenticatedAtMs).exec();
    } else {
        auto remove = db.prepare(QStringLiteral("DELETE FROM auth_sessions WHERE device = ?"));
        remove.bindText(1, device).exec();
    }
}

void LocalAuth::pruneWatchers()
{
    // Streams whose listeners all left will never be heard again; those not
    // listened to yet are kept for the listener to come.
    std::erase_if(m_watchers, [](const auto& w) { return w->listened && !w->controller.hasListener(); });
}

Stream<std::optional<AuthUser>> LocalAuth::authStateChanges()
{
    // Each new stream first clears out the abandoned ones, so the list does not grow with streams
    // opened and left while the user stays the same.
    pruneWatchers();
    // m_watchers owns the watcher, and the callback below holds it weakly. A strong pointer there
    // would make the watcher keep itself alive through its own controller.
    auto watcher = std::make_shared<Watcher>();
    // The current state goes to each first listener of the stream; the
    // watcher dies with this object, so holding it proves `this` alive.
    watcher->controller.setOnListen([this, weak = std::weak_ptr<Watcher>(watcher)] {
        if (auto w = weak.lock()) {
            w->listened = true;
            // A signed-out state is sent as well, as an empty optional, so a listener need not
            // wait for a change to learn it.
            w->controller.add(m_user);
        }
    });
    m_watchers.push_back(watcher);
    return watcher->controller.stream();
}

void LocalAuth::requireReachable() const
{
    // Without a DeviceFaults object the server counts as reachable. Callers test this before
    // handing work to the backend, so an unreachable server changes nothing stored.
    if (m_faults && m_faults->state().unreachable)
        fail("network-request-failed", QStringLiteral("Le serveur est injoignable. Vérifiez la connexion."));
}

// The reference points into m_user, which another sign-in or sign-out may replace during a
// co_await. The coroutines here therefore copy what they need first.
const AuthUser& LocalAuth::requireUser() const
{
    if (!m_user)
        fail("no-current-user", QStringLiteral("Aucun utilisateur n'est connecté."));
    return *m_user;
}

void LocalAuth::setSession(std::optional<AuthUser> user, std::optional<IdTokenResult> token, qint64 authenticatedAtMs)
{
    // Compared before m_user is replaced, with no user counting as an empty uid. Signing in again
    // as the same user swaps the token silently; going from a user to none, or to another, is
    // announced.
    const bool changed = (m_user ? m_user->uid : QString()) != (user ? user->uid : QString());
    m_authenticatedAtMs = user ? authenticatedAtMs : 0;
    m_user = std::move(user);
    m_token = std::move(token);
    if (!changed)
        return;
    pruneWatchers();
    // Sent only once the user, token and sign-in time are all in place, so a listener that asks
    // for them sees the new session.
    for (const auto& watcher : m_watchers)
        watcher->controller.add(m_user);
}

QCoro::Task<void> LocalAuth::endSession()
{
    // Memory is cleared before the row: the listeners hear of the sign-out without waiting for the
    // database.
    setSession(std::nullopt, std::nullopt, 0);
    auto forget = [device = m_device](LocalBackend& b) { storeSession(b, device, {}, 0); };
    co_await m_backend->run(std::move(forget));
}

QCoro::Task<AuthUser> LocalAuth::signInWithEmailAndPassword(QString email, QString password)
{
    requireReachable();
    // Taken once, before the work is queued, so that the session row and m_authenticatedAtMs hold
    // the same moment.
    const qint64 at = zerya::now().toMSecsSinceEpoch();
    // The password's hash is worked out on the backend's worker.
    auto signIn = [admin = m_admin, email, password, device = m_device, at](LocalBackend& b) mutable {
        // A refusal throws out of the closure before the session row is written and then out of
        // co_await, so the device's former session remains as it was.
        const AuthUser user = admin.checkPassword(email, password);
        IdTokenResult token = admin.mintToken(user.uid);
        storeSession(b, device, user.uid, at);
        return std::make_pair(user, std::move(token));
    };
    auto [user, token] = co_await m_backend->run(std::move(signIn));
    // The object's own state changes only here, after the backend has finished; the closure works
    // on copies and never touches it.
    setSession(user, std::move(token), at);
    zlog(LogTag::auth, QStringLiteral("connexion : %1 sur l'appareil « %2 »").arg(user.uid, m_device));
    co_return user;
}

QCoro::Task<AuthUser> LocalAuth::createUserWithEmailAndPassword(QString email, QString password)
{
    requireReachable();
    const qint64 at = zerya::now().toMSecsSinceEpoch();
    auto create = [admin = m_admin, email, password, device = m_device, at](LocalBackend& b) mutable {
        const QString uid = admin.createAccount(email, password);
        // The account was inserted just above in the same closure, so value() finds it.
        const AuthUser user = admin.account(uid).value();
        IdTokenResult token = admin.mintToken(uid);
        storeSession(b, device, uid, at);
        return std::make_pair(user, std::move(token));
    };
    auto [user, token] = co_await m_backend->run(std::move(create));
    setSession(user, std::move(token), at);
    zlog(LogTag::auth, QStringLiteral("connexion : %1 sur l'appareil « %2 »").arg(user.uid, m_device));
    co_return user;
}

QCoro::Task<void> LocalAuth::signOut()
{
    // Local only, as with the vendor: signing out works offline.
    if (m_user) {
        // Logged first, because endSession empties m_user.
        zlog(LogTag::auth, QStringLiteral("déconnexion : %1 sur l'appareil « %2 »").arg(m_user->uid, m_device));
        co_await endSession();
    }
}

QCoro::Task<IdTokenResult> LocalAuth::freshToken(bool forceRefresh)
{
    // A copy: m_user may be replaced while the token is being minted, and the uid is compared with
    // it afterwards.
    const QString uid = requireUser().uid;
    // For a token expiring at 13:00, a call at 12:54 returns it even when the server is
    // unreachable; from 12:55 on a new one is minted.
    if (!forceRefresh && m_token &&
        zerya::now().toMSecsSinceEpoch() < m_token->expirationTime.toMSecsSinceEpoch() - kTokenReuseMarginMs)
        co_return IdTokenResult(*m_token); // a copy: co_return moves from what it is given
    // Outside the try block on purpose of the flow below: an unreachable server throws to the
    // caller without ending the session.
    requireReachable();
    auto mint = [admin = m_admin, uid](LocalBackend&) { return admin.mintToken(uid); };
    // C++ forbids co_await inside a catch handler, so the exception is kept here and the session
    // ended after the block.
    std::exception_ptr refused;
    QString code;
    try {
        IdTokenResult token = co_await m_backend->run(std::move(mint));
        // If the user changed meanwhile, the caller still gets the token it asked for, but it is
        // not kept for the new user.
        if (m_user && m_user->uid == uid)
            m_token = token;
        co_return token;
    } catch (const AuthException& e) {
        // Only an AuthException, such as a deleted or disabled account, leads to the sign-out; any
        // other exception passes through and leaves the session alone.
        code = e.code();
        refused = std::current_exception();
    }
    // The account can no longer hold a session: the device is signed out.
    zlog(LogTag::auth, QStringLiteral("session close (%1) : %2").arg(code, uid));
    // A user who signed in during the wait must not be signed out for the former one's refusal.
    // The caller gets the original exception either way.
    if (m_user && m_user->uid == uid)
        co_await endSession();
    std::rethrow_exception(refused);
}

QCoro::Task<QString> LocalAuth::getIdToken(bool forceRefresh)
{
    const IdTokenResult token = co_await freshToken(forceRefresh);
    co_return token.token;
}

QCoro::Task<IdTokenResult> LocalAuth::getIdTokenResult(bool forceRefresh)
{
    co_return co_await freshToken(forceRefresh);
}

QCoro::Task<void> LocalAuth::reauthenticate(QString email, QString password)
{
    // A whole copy, since both the closure and the check after the wait compare against the user
    // who asked.
    const AuthUser current = requireUser();
    requireReachable();
    const qint64 at = zerya::now().toMSecsSinceEpoch();
    auto check = [admin = m_admin, current, email, password, device = m_device, at](LocalBackend& b) mutable {
        // Another account's credentials are refused before its password is tried.
        if (requireValidEmail(email) != current.email || admin.checkPassword(email, password).uid != current.uid)
            fail("invalid-credential", QStringLiteral("Ces identifiants ne sont pas ceux de l'utilisateur connecté."));
        // Only the sign-in time moves; the token in use is kept. Storing it lets a restart within
        // the delay still allow a password change.
        auto update =
            b.database().prepare(QStringLiteral("UPDATE auth_sessions SET authenticated_at = ? WHERE device = ?"));
        update.bindInt(1, at).bindText(2, device).exec();
    };
    co_await m_backend->run(std::move(check));
    // Skipped if another user has signed in during the wait, whose own sign-in time must stand.
    if (m_user && m_user->uid == current.uid)
        m_authenticatedAtMs = at;
}

QCoro::Task<VerifiedCredentials> LocalAuth::verifyCredentials(QString email, QString password)
{
    requireReachable();
    // The device's session is not touched: no session row, no token kept.
    auto check = [admin = m_admin, email, password](LocalBackend&) mutable {
        // Wrong passwords count in the account's streak just as at sign-in, and a right one clears
        // it. The token is minted only for its claims and then dropped.
        const AuthUser user = admin.checkPassword(email, password);
        return VerifiedCredentials{user.uid, admin.mintToken(user.uid).claims};
    };
    co_return co_await m_backend->run(std::move(check));
}

QCoro::Task<void> LocalAuth::updatePassword(QString newPassword)
{
    const QString uid = requireUser().uid;
    requireReachable();
    // Exactly five minutes after the sign-in still passes; one millisecond more is refused.
    // reauthenticate starts the delay again.
    if (zerya::now().toMSecsSinceEpoch() - m_authenticatedAtMs > kRecentLoginMs)
        fail("requires-recent-login", QStringLiteral("Reconnectez-vous avant de changer de mot de passe."));
    // setPassword enters runSync from a closure already running on the backend, as createAccount
    // and account do elsewhere, so runSync must go on accepting such nested calls.
    auto change = [admin = m_admin, uid, newPassword](LocalBackend&) mutable { admin.setPassword(uid, newPassword); };
    co_await m_backend->run(std::move(change));
}

QCoro::Task<void> LocalAuth::updateDisplayName(QString displayName)
{
    const QString uid = requireUser().uid;
    requireReachable();
    auto rename = [admin = m_admin, uid, displayName](LocalBackend&) mutable {
        admin.updateDisplayName(uid, displayName);
    };
    // The name in memory follows only after the stored one: if the update throws, m_user keeps the
    // old name.
    co_await m_backend->run(std::move(rename));
    // Same user: the auth state stream stays silent.
    if (m_user && m_user->uid == uid)
        m_user->displayName = displayName;
}

QCoro::Task<void> LocalAuth::sendPasswordResetEmail(QString email)
{
    requireReachable();
    auto record = [admin = m_admin, email](LocalBackend&) mutable { admin.recordPasswordReset(email); };
    // Waiting for the closure brings its refusals, a malformed or unknown address, back to the
    // caller.
    co_await m_backend->run(std::move(record));
}

} // namespace zerya::cloud::local
