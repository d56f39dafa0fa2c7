/*
 * Signs a user in through Google's identity REST endpoints and keeps the session across restarts,
 * with the profile in a JSON record and the refresh token in the secret store. Requests go through
 * post(), which turns failures into AuthException; sign-in replies then pass to startSession(),
 * later token replies to refresh() or adoptTokens(). freshToken() waits for the startup restore,
 * then reuses the cached ID token until its deadline. setSession() wipes the tokens and bumps
 * m_generation, so a coroutine that saved the earlier number can tell that its reply belongs to a
 * session already left.
 */
#include "platform/cloud/remote/rest_auth.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/log.h"
#include "platform/secrets/secret_store.h"
#include "platform/paths/standard_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

namespace zerya::cloud::remote {

namespace {

// Five minutes, taken off a token's lifetime by reuseDeadlineMs() so that a token handed out still
// has time to reach a server before it expires.
constexpr qint64 kRestTokenReuseMarginMs = 5 * 60 * 1000;

const QString kIdentityToolkit = QStringLiteral("identitytoolkit.googleapis.com/v1/");
const QString kSecureToken = QStringLiteral("securetoken.googleapis.com/v1/token");
const QString kRecordFile = QStringLiteral("auth_user.json");

// Thrown through a task that resumes after its RestAuth was destroyed: it
// must unwind without touching the object.
struct RestAuthGone {};

// The weak pointer must be taken from m_alive before the first co_await, since reading the member
// afterwards would already touch the object. Call this after a suspension and before the next use
// of a member.
void requireAlive(const std::weak_ptr<int>& alive)
{
    if (alive.expired())
        throw RestAuthGone{};
}

[[noreturn]] void failAuth(const char* code, const QString& message)
{
    throw AuthException(QString::fromLatin1(code), message);
}

// This code is not among those of endsSession(), so an outage during a refresh leaves the user
// signed in.
[[noreturn]] void failUnreachable(const QString& detail)
{
    failAuth("network-request-failed",
             QStringLiteral("Le service d'authentification est injoignable : %1").arg(detail));
}

// The codes of a refresh that the server refused for good: the session ends.
bool endsSession(const QString& code)
{
    return code == u"invalid-credential" || code == u"user-not-found" || code == u"user-disabled";
}

// Valid JSON that is not an object, such as an array, gives nullopt just as malformed bytes do.
std::optional<QJsonObject> parseObject(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QDateTime utcFromSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The claims travel in the JWT's payload; its signature is the servers'
// business, never the client's.
IdTokenResult decodeIdToken(const QString& token)
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    std::optional<QJsonObject> payload;
    // A JWT is header.payload.signature, so any other number of parts is refused. A bad part
    // count, a Base64 error and a payload that is not an object all leave payload empty and end in
    // the same "internal" failure below.
    if (parts.size() == 3) {
        auto decoded = QByteArray::fromBase64Encoding(parts[1], QByteArray::Base64UrlEncoding |
                                                                    QByteArray::OmitTrailingEquals |
                                                                    QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            payload = parseObject(*decoded);
    }
    if (!payload)
        failAuth("internal", QStringLiteral("Le service d'authentification a envoyé un jeton illisible."));
    IdTokenResult result;
    result.token = token;
    result.claims = payload->toVariantMap();
    // Both claims count seconds since the epoch; a missing one reads as 0 and gives 1970. Reuse of
    // the token does not depend on these dates but on reuseDeadlineMs().
    result.issuedAt = utcFromSeconds(payload->value(QStringLiteral("iat")).toInteger());
    result.expirationTime = utcFromSeconds(payload->value(QStringLiteral("exp")).toInteger());
    return result;
}

// A missing field and one that is not a string both come back empty, which is why callers test for
// isEmpty() rather than for presence.
QString jsonText(const QJsonObject& object, const char* name)
{
    return object.value(QLatin1StringView(name)).toString();
}

// "3600", as the endpoints send it, or a number.
qint64 lifetimeSeconds(const QJsonValue& value)
{
    // Text that is not a number gives 0, which puts the reuse deadline in the past, so the token
    // is refreshed at the next request.
    if (value.isString())
        return value.toString().toLongLong();
    return value.toInteger();
}

// Until when a token that lives `expiresIn` seconds from now is reused; by
// the device's clock, which need not agree with the server's.
qint64 reuseDeadlineMs(const QJsonValue& expiresIn)
{
    // With "3600" the deadline is now + 3,600,000 - 300,000 ms, that is 55 minutes ahead. A
    // lifetime of 300 seconds or less gives a deadline that has already passed, so the token is
    // never served from the cache.
    return zerya::now().toMSecsSinceEpoch() + lifetimeSeconds(expiresIn) * 1000 - kRestTokenReuseMarginMs;
}

} // namespace

// Translates the server's code into the client code that callers test and a French text for the
// user. endsSession() works on the client codes, so changing a row's second column can change
// which refusals sign the user out.
AuthException authErrorFromRest(const QString& serverMessage)
{
    // "WEAK_PASSWORD : Password should be at least 6 characters": the code
    // comes first, the server's explanation after " : ".
    const QString code = serverMessage.section(QLatin1Char(':'), 0, 0).trimmed();
    struct Mapping {
        const char* server;
        const char* code;
        const char* message;
    };
    static const Mapping mappings[] = {
        {"EMAIL_NOT_FOUND", "user-not-found", "Aucun compte ne correspond à cette adresse e-mail."},
        {"USER_NOT_FOUND", "user-not-found", "Ce compte n'existe pas ou a été supprimé."},
        {"INVALID_PASSWORD", "wrong-password", "Le mot de passe est incorrect."},
        {"MISSING_PASSWORD", "wrong-password", "Saisissez le mot de passe."},
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential", "L'adresse e-mail ou le mot de passe est incorrect."},
        {"USER_DISABLED", "user-disabled", "Ce compte a été désactivé."},
        {"EMAIL_EXISTS", "email-already-in-use", "Cette adresse e-mail est déjà utilisée par un autre compte."},
        {"WEAK_PASSWORD", "weak-password", "Le mot de passe doit contenir au moins 6 caractères."},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests",
         "Trop de tentatives de connexion. Réessayez dans quelques minutes."},
        {"INVALID_EMAIL", "invalid-email", "L'adresse e-mail est mal formée."},
        {"MISSING_EMAIL", "invalid-email", "Saisissez l'adresse e-mail."},
        {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login",
         "Reconnectez-vous avant de changer de mot de passe."},
        {"TOKEN_EXPIRED", "invalid-credential", "La session a expiré. Reconnectez-vous."},
        {"INVALID_REFRESH_TOKEN", "invalid-credential", "La session a expiré. Reconnectez-vous."},
        {"INVALID_ID_TOKEN", "invalid-credential", "La session a expiré. Reconnectez-vous."},
    };
    // The comparison is exact, on the part before the first colon: "WEAK_PASSWORD : Password
    // should..." is cut to "WEAK_PASSWORD". An unlisted code falls through to "internal" with the
    // code quoted; an empty message reads "sans motif".
    for (const Mapping& m : mappings) {
        if (code == QLatin1StringView(m.server))
            return AuthException(QString::fromLatin1(m.code), QString::fromUtf8(m.message));
    }
    return AuthException(QStringLiteral("internal"),
                         QStringLiteral("Le service d'authentification a refusé la demande (%1).")
                             .arg(code.isEmpty() ? QStringLiteral("sans motif") : code));
}

// ----------------------------------------------------------------------------

struct RestAuth::Watcher {
    StreamController<std::optional<AuthUser>> controller;
    // Set at the first listen. It lets pruneWatchers() tell a stream whose listener has left from
    // one handed out but not yet listened to.
    bool listened = false;
};

// One refresh in flight, shared by every caller that asks meanwhile.
struct RestAuth::Refresh {
    // Callers that join the refresh wait here. The result below must be filled before this
    // finishes, because they dereference it as soon as they resume.
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    std::optional<IdTokenResult> result;
};

// m_restore and m_alive are made in the initialiser list because restoreSession(), started at the
// end of the body, needs both. A network manager passed in stays the caller's; with null the
// object creates and owns one.
RestAuth::RestAuth(RestAuthOptions options, std::shared_ptr<secrets::SecretStore> secrets, QNetworkAccessManager* network)
    : m_options(std::move(options)), m_secrets(std::move(secrets)), m_network(network),
      m_restore(std::make_shared<Completion>()), m_alive(std::make_shared<int>(0))
{
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
    // The record is read at once: the stored user is signed in before
    // anyone asks, with or without the network.
    QFile file(QDir(m_options.folder).filePath(kRecordFile));
    if (file.open(QIODevice::ReadOnly)) {
        // A record that cannot be parsed or has no uid counts as nobody signed in. m_user is set
        // directly rather than through setSession(): there is no earlier session to leave and no
        // watcher to tell.
        if (const auto record = parseObject(file.readAll()); record && !jsonText(*record, "uid").isEmpty())
            m_user = AuthUser{jsonText(*record, "uid"), jsonText(*record, "email"), jsonText(*record, "displayName"),
                              jsonText(*record, "photoUrl")};
    }
    // The task is not awaited: a QCoro task starts running at once, up to its first suspension,
    // and m_restore reports its end to whoever waits.
    restoreSession(m_restore);
}

RestAuth::~RestAuth() = default;

QString RestAuth::secretKeyFor(const QString& projectId)
{
    const QString project = projectId.isEmpty() ? QStringLiteral("default") : projectId;
    // Project "demo" gives "auth/demo/refresh-token". Sessions of different projects thus keep
    // separate tokens in one store, while an empty id shares the "default" entry.
    return QStringLiteral("auth/%1/refresh-token").arg(project);
}

QCoro::Task<void> RestAuth::restored()
{
    auto done = m_restore;
    co_await Completion::wait(done);
}

// Takes the stored user from "known" to "has tokens": reads the refresh token, trades it for an ID
// token, then rereads the profile. Neither a refused token nor a failed profile read escapes as an
// AuthException; both are logged or have ended the session by then.
QCoro::Task<void> RestAuth::restoreSession(std::shared_ptr<Completion> done)
{
    const std::weak_ptr<int> alive = m_alive;
    try {
        if (m_user) {
            // Saved before the keyring is read. If a sign-in happens during that read,
            // m_generation has moved on, say from 0 to 1, and the old token must not overwrite the
            // new session's.
            const quint64 generation = m_generation;
            const QString uid = m_user->uid;
            std::optional<QString> stored;
            try {
                stored = co_await m_secrets->read(secretKey());
                requireAlive(alive);
            } catch (const secrets::SecretStoreException& e) {
                requireAlive(alive);
                zlog(LogTag::auth, QStringLiteral("trousseau illisible : %1").arg(e.message()));
            }
            if (generation != m_generation) {
                // Signed in or out meanwhile: that session is the one kept.
            } else if (!stored || stored->isEmpty()) {
                // The record alone cannot obtain an ID token, so the user is signed out and the
                // record removed. A keyring that failed to read arrives here too, with stored
                // still unset.
                co_await endSession(QStringLiteral("aucun jeton de session conservé"));
            } else {
                // Must be set before refresh(), which refuses to start without a refresh token.
                m_refreshToken = *stored;
                std::optional<IdTokenResult> token;
                try {
                    // Calls refresh() and not freshToken(): the latter waits for m_restore, which
                    // only this coroutine finishes, so the two would wait for each other for ever.
                    token = co_await refresh();
                    zlog(LogTag::auth, QStringLiteral("session restaurée : %1").arg(uid));
                } catch (const AuthException& e) {
                    // A refused token has already ended the session; anything
                    // else keeps the user signed in, offline.
                    if (!endsSession(e.code()))
                        zlog(LogTag::auth,
                             QStringLiteral("session restaurée hors ligne (%1) : %2").arg(e.code(), uid));
                }
                if (token) {
                    try {
                        co_await refreshProfile(token->token, generation);
                    } catch (const AuthException& e) {
                        zlog(LogTag::auth, QStringLiteral("profil non relu (%1) : %2").arg(e.code(), uid));
                    }
                }
            }
        }
    } catch (const RestAuthGone&) {
        co_return;
    }
    // Reached with or without a session, since waiters need to know that the attempt is over, not
    // that it succeeded. Until then freshToken() and reauthenticate() stay suspended.
    done->finish();
}

QCoro::Task<std::optional<AuthUser>> RestAuth::lookupAccount(QString idToken)
{
    QJsonObject body{{QStringLiteral("idToken"), idToken}};
    const QJsonObject reply = co_await post(kIdentityToolkit + QStringLiteral("accounts:lookup"), body);
    // An empty or missing "users" array is harmless: at(0) then yields an undefined value,
    // toObject() an empty object, and the localId test returns nullopt.
    const QJsonObject account = reply.value(QStringLiteral("users")).toArray().at(0).toObject();
    if (jsonText(account, "localId").isEmpty())
        co_return std::nullopt;
    co_return AuthUser{jsonText(account, "localId"), jsonText(account, "email"), jsonText(account, "displayName"),
                       jsonText(account, "photoUrl")};
}

QCoro::Task<void> RestAuth::refreshProfile(QString idToken, quint64 generation)
{
    // The e-mail, name or photo may have changed on another device.
    const std::optional<AuthUser> account = co_await lookupAccount(idToken);
    // The session may have changed during the lookup; a late answer must not replace the profile
    // of another user.
    if (!account || generation != m_generation || !m_user || account->uid != m_user->uid)
        co_return;
    // Assigned without setSession(), which would wipe the tokens just obtained. The uid is
    // unchanged, so the auth state stream has nothing to report.
    m_user = *account;
    writeRecord();
}

// The single way out to the network. It returns the JSON object of a 2xx answer and otherwise
// throws: "network-request-failed" when no usable server answered, the code from
// authErrorFromRest() when the server refused. If the object died during the wait, RestAuthGone
// passes through callers that catch only AuthException.
QCoro::Task<QJsonObject> RestAuth::post(QString endpoint, QJsonObject body)
{
    const std::weak_ptr<int> alive = m_alive;
    const QString apiKey = m_options.apiKey;
    const QString host = m_options.emulatorHost;
    // With an emulator the real host becomes the first part of the path, after the emulator's own
    // host, and the scheme drops to plain http.
    QUrl url(host.isEmpty() ? QStringLiteral("https://") + endpoint
                            : QStringLiteral("http://%1/%2").arg(host, endpoint));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), apiKey);
    url.setQuery(query);

    QNetworkRequest request(url);
    request.setTransferTimeout(m_options.timeoutMs);
    QByteArray payload;
    if (endpoint == kSecureToken) {
        // The token endpoint takes a form; the refresh token is encoded in full.
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        // Percent-encoding matters here: a "+" or "&" left as it is in the token would be read as
        // a space or as the start of another field.
        payload = "grant_type=refresh_token&refresh_token=" +
                  QUrl::toPercentEncoding(body.value(QStringLiteral("refresh_token")).toString());
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }

    // A QPointer, because the reply can be deleted during the wait, for instance along with its
    // network manager; it then reads as null below.
    QPointer<QNetworkReply> reply = m_network->post(request, payload);
    auto done = std::make_shared<Completion>();
    QObject::connect(reply, &QNetworkReply::finished, reply, [done] { done->finish(); });
    // Wakes the coroutine when the reply is deleted without having finished. In the ordinary case
    // finish() is called twice, at finished and again after deleteLater(), so Completion has to
    // accept a second call.
    QObject::connect(reply, &QObject::destroyed, [done] { done->finish(); });
    co_await Completion::wait(done);
    requireAlive(alive);

    if (!reply)
        failUnreachable(QStringLiteral("la requête a été abandonnée"));
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP response arrived, as with a failed connection or a timeout.
    if (!status.isValid()) {
        // Qt's texts may quote the address, and with it the project's key.
        QString detail = reply->errorString();
        if (!apiKey.isEmpty())
            detail.replace(apiKey, QStringLiteral("••••"));
        failUnreachable(detail);
    }
    const int httpStatus = status.toInt();
    const std::optional<QJsonObject> answer = parseObject(reply->readAll());
    if (httpStatus >= 200 && httpStatus < 300 && answer)
        co_return *answer;
    // Server errors count as unreachable, not as a refusal, so a 503 during a refresh does not
    // sign the user out.
    if (httpStatus >= 500)
        failUnreachable(QStringLiteral("le serveur ne répond pas (HTTP %1)").arg(httpStatus));
    // The refusal's code is in error.message. A 2xx answer whose body is not an object also ends
    // here, with no message, and becomes "internal".
    const QString message =
        answer ? answer->value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString()
               : QString();
    throw authErrorFromRest(message);
}

void RestAuth::pruneWatchers()
{
    // Streams never listened to are kept: their subscriber may still come, and dropping the
    // watcher would leave it without events.
    std::erase_if(m_watchers, [](const auto& w) { return w->listened && !w->controller.hasListener(); });
}

Stream<std::optional<AuthUser>> RestAuth::authStateChanges()
{
    pruneWatchers();
    auto watcher = std::make_shared<Watcher>();
    // The watcher dies with this object, so holding it proves `this` alive.
    watcher->controller.setOnListen([this, weak = std::weak_ptr<Watcher>(watcher)] {
        // The callback is stored inside the watcher's own controller, so capturing the shared
        // pointer would make a cycle that never frees it. A new listener first receives the
        // current state, nullopt included.
        if (auto w = weak.lock()) {
            w->listened = true;
            w->controller.add(m_user);
        }
    });
    m_watchers.push_back(watcher);
    return watcher->controller.stream();
}

const AuthUser& RestAuth::requireUser() const
{
    if (!m_user)
        failAuth("no-current-user", QStringLiteral("Aucun utilisateur n'est connecté."));
    return *m_user;
}

// Replaces the whole session. Tokens are cleared even when the user stays the same, so a caller
// that has new ones must store them after this call, not before.
void RestAuth::setSession(std::optional<AuthUser> user)
{
    // Compared by uid, with "nobody" as an empty one: signing in again as the same user, or
    // clearing an empty session, sends no event but still bumps the generation.
    const bool changed = (m_user ? m_user->uid : QString()) != (user ? user->uid : QString());
    m_user = std::move(user);
    m_token.reset();
    m_tokenReuseUntilMs = 0;
    m_refreshToken.clear();
    m_refresh.reset(); // a refresh in flight belongs to the session left
    ++m_generation;
    if (!changed)
        return;
    pruneWatchers();
    for (const auto& watcher : m_watchers)
        watcher->controller.add(m_user);
}

void RestAuth::writeRecord() const
{
    if (!m_user || m_options.folder.isEmpty())
        return;
    paths::makePrivateFolder(m_options.folder);
    QJsonObject record{{QStringLiteral("uid"), m_user->uid},
                       {QStringLiteral("email"), m_user->email},
                       {QStringLiteral("displayName"), m_user->displayName},
                       {QStringLiteral("photoUrl"), m_user->photoUrl}};
    // QSaveFile replaces the old record only at commit(), so a write that fails halfway leaves the
    // previous one readable. The record holds the profile only; the refresh token goes to the
    // secret store.
    QSaveFile file(QDir(m_options.folder).filePath(kRecordFile));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(record).toJson()) < 0 || !file.commit())
        zlog(LogTag::auth, QStringLiteral("fiche de l'utilisateur non enregistrée : %1").arg(file.errorString()));
    else
        paths::makePrivateFile(file.fileName());
}

void RestAuth::removeRecord() const
{
    if (!m_options.folder.isEmpty())
        QFile::remove(QDir(m_options.folder).filePath(kRecordFile));
}

// The token is written first and the record after it, so that the record does not announce a user
// whose token failed to be stored. If the session changed during the write, the record is left
// alone: it belongs to the newer session.
QCoro::Task<void> RestAuth::storeRefreshToken(QString refreshToken, quint64 generation)
{
    const std::weak_ptr<int> alive = m_alive;
    try {
        co_await m_secrets->write(secretKey(), refreshToken);
        requireAlive(alive);
        if (generation == m_generation)
            writeRecord();
    } catch (const secrets::SecretStoreException& e) {
        requireAlive(alive);
        // Without its token the record would restore a user who cannot
        // refresh: this session stays for this run only.
        zlog(LogTag::auth, QStringLiteral("session non conservée, trousseau indisponible : %1").arg(e.message()));
        if (generation == m_generation)
            removeRecord();
    }
}

// The reason is a reference and is read only before the first suspension; a use after the co_await
// would depend on the caller's temporary still being there.
QCoro::Task<void> RestAuth::endSession(const QString& reason)
{
    const std::weak_ptr<int> alive = m_alive;
    if (m_user)
        zlog(LogTag::auth, QStringLiteral("déconnexion (%1) : %2").arg(reason, m_user->uid));
    // Memory and record are cleared before the slower keyring call, so the sign-out holds even if
    // that fails: without a record the next start does not look for the token left behind.
    setSession(std::nullopt);
    removeRecord();
    try {
        co_await m_secrets->remove(secretKey());
        requireAlive(alive);
    } catch (const secrets::SecretStoreException& e) {
        requireAlive(alive);
        zlog(LogTag::auth, QStringLiteral("jeton de session non effacé du trousseau : %1").arg(e.message()));
    }
}

QCoro::Task<AuthUser> RestAuth::startSession(QJsonObject reply)
{
    // Decoding comes before any change of state: an unreadable ID token throws here and leaves the
    // earlier session as it was.
    AuthUser user{jsonText(reply, "localId"), jsonText(reply, "email"), jsonText(reply, "displayName"),
                  jsonText(reply, "profilePicture")};
    IdTokenResult token = decodeIdToken(jsonText(reply, "idToken"));
    // Sign-in replies may leave out the profile (name, photo): the account
    // has it all. Without it the reply's part will do.
    try {
        const std::optional<AuthUser> account = co_await lookupAccount(token.token);
        if (account && account->uid == user.uid)
            user = *account;
    } catch (const AuthException& e) {
        zlog(LogTag::auth, QStringLiteral("profil non lu à la connexion (%1) : %2").arg(e.code(), user.uid));
    }
    // Comes before the token assignments, because setSession() clears those very fields.
    setSession(user);
    m_token = std::move(token);
    m_tokenReuseUntilMs = reuseDeadlineMs(reply.value(QStringLiteral("expiresIn")));
    m_refreshToken = jsonText(reply, "refreshToken");
    zlog(LogTag::auth, QStringLiteral("connexion : %1").arg(user.uid));
    co_await storeRefreshToken(m_refreshToken, m_generation);
    co_return user;
}

// Takes new tokens for the same session, without setSession(), so the generation and the watchers
// are untouched. A reply without an ID token changes nothing, and an absent or identical refresh
// token spares the keyring write.
QCoro::Task<void> RestAuth::adoptTokens(QJsonObject reply, quint64 generation)
{
    const QString idToken = jsonText(reply, "idToken");
    const QString refreshToken = jsonText(reply, "refreshToken");
    if (generation != m_generation || idToken.isEmpty())
        co_return;
    m_token = decodeIdToken(idToken);
    m_tokenReuseUntilMs = reuseDeadlineMs(reply.value(QStringLiteral("expiresIn")));
    if (!refreshToken.isEmpty() && refreshToken != m_refreshToken) {
        m_refreshToken = refreshToken;
        co_await storeRefreshToken(refreshToken, generation);
    }
}

QCoro::Task<AuthUser> RestAuth::signInWithEmailAndPassword(QString email, QString password)
{
    QJsonObject body{{QStringLiteral("email"), email.trimmed()},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject reply = co_await post(kIdentityToolkit + QStringLiteral("accounts:signInWithPassword"), body);
    co_return co_await startSession(reply);
}

QCoro::Task<AuthUser> RestAuth::createUserWithEmailAndPassword(QString email, QString password)
{
    QJsonObject body{{QStringLiteral("email"), email.trimmed()},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject reply = co_await post(kIdentityToolkit + QStringLiteral("accounts:signUp"), body);
    co_return co_await startSession(reply);
}

// Does nothing when nobody is signed in. During the startup restore it bumps the generation, which
// makes restoreSession() drop the token it was reading.
QCoro::Task<void> RestAuth::signOut()
{
    if (m_user)
        co_await endSession(QStringLiteral("demandée"));
}

// Trades the refresh token for a new ID token. Concurrent callers share one request: the first
// creates m_refresh, the others wait on it and receive the same result or the same failure.
QCoro::Task<IdTokenResult> RestAuth::refresh()
{
    if (m_refresh) {
        auto shared = m_refresh;
        co_await Completion::wait(shared->done);
        // Relies on wait() throwing when done was finished with an error; the result is empty in
        // that case.
        co_return *shared->result;
    }
    requireUser();
    if (m_refreshToken.isEmpty())
        failAuth("invalid-credential", QStringLiteral("La session a expiré. Reconnectez-vous."));
    auto mine = std::make_shared<Refresh>();
    m_refresh = mine;
    const quint64 generation = m_generation;
    const std::weak_ptr<int> alive = m_alive;

    // The failure is carried out of the handler because C++ allows no co_await inside a catch
    // block, and ending the session needs one.
    std::exception_ptr error;
    QString code;
    try {
        QJsonObject body{{QStringLiteral("refresh_token"), m_refreshToken}};
        const QJsonObject reply = co_await post(kSecureToken, body);
        // This endpoint answers with id_token, expires_in and refresh_token, while the account
        // endpoints write idToken, expiresIn and refreshToken.
        IdTokenResult token = decodeIdToken(jsonText(reply, "id_token"));
        mine->result = token;
        // setSession() may have dropped this refresh and a newer session started its own; only our
        // own entry may be cleared.
        if (m_refresh == mine)
            m_refresh.reset();
        mine->done->finish();
        // If the session changed meanwhile, the callers still get the token they asked for, but it
        // is not cached for the new session.
        if (generation == m_generation) {
            m_token = token;
            m_tokenReuseUntilMs = reuseDeadlineMs(reply.value(QStringLiteral("expires_in")));
            const QString rotated = jsonText(reply, "refresh_token");
            if (!rotated.isEmpty() && rotated != m_refreshToken) {
                m_refreshToken = rotated;
                co_await storeRefreshToken(rotated, generation);
            }
        }
        co_return token;
    } catch (const AuthException& e) {
        code = e.code();
        error = std::current_exception();
    }
    if (m_refresh == mine)
        m_refresh.reset();
    mine->done->finish(error);
    // Only a definitive refusal of the current session's token signs the user out. A timeout, or a
    // refusal that arrives after another sign-in, is just passed on to the caller.
    if (endsSession(code) && generation == m_generation)
        co_await endSession(QStringLiteral("jeton refusé, %1").arg(code));
    requireAlive(alive);
    std::rethrow_exception(error);
}

QCoro::Task<IdTokenResult> RestAuth::freshToken(bool forceRefresh)
{
    const std::weak_ptr<int> alive = m_alive;
    auto restore = m_restore;
    // Before the restore ends, m_user may be set while m_refreshToken is still empty, and
    // refresh() would report an expired session.
    co_await Completion::wait(restore);
    requireAlive(alive);
    requireUser();
    if (!forceRefresh && m_token && zerya::now().toMSecsSinceEpoch() < m_tokenReuseUntilMs)
        co_return IdTokenResult(*m_token); // a copy: co_return moves from what it is given
    co_return co_await refresh();
}

QCoro::Task<QString> RestAuth::getIdToken(bool forceRefresh)
{
    const IdTokenResult token = co_await freshToken(forceRefresh);
    co_return token.token;
}

QCoro::Task<IdTokenResult> RestAuth::getIdTokenResult(bool forceRefresh)
{
    co_return co_await freshToken(forceRefresh);
}

// Checks the password again without starting a new session: adoptTokens() swaps the tokens and the
// watchers hear nothing.
QCoro::Task<void> RestAuth::reauthenticate(QString email, QString password)
{
    auto restore = m_restore;
    co_await Completion::wait(restore);
    // A copy, because the user may be replaced while the request is on its way.
    const QString uid = requireUser().uid;
    const quint64 generation = m_generation;
    QJsonObject body{{QStringLiteral("email"), email.trimmed()},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject reply = co_await post(kIdentityToolkit + QStringLiteral("accounts:signInWithPassword"), body);
    // Valid credentials of another account are refused, and their tokens dropped with the reply.
    // The current session goes on, since only refresh() and restoreSession() turn such a failure
    // into a sign-out.
    if (jsonText(reply, "localId") != uid)
        failAuth("invalid-credential", QStringLiteral("Ces identifiants ne sont pas ceux de l'utilisateur connecté."));
    // The new tokens carry the fresh sign-in a password change asks for.
    co_await adoptTokens(reply, generation);
}

// Reads and changes no session state, so it works with nobody signed in and leaves a signed-in
// user in place.
QCoro::Task<VerifiedCredentials> RestAuth::verifyCredentials(QString email, QString password)
{
    QJsonObject body{{QStringLiteral("email"), email.trimmed()},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject reply = co_await post(kIdentityToolkit + QStringLiteral("accounts:signInWithPassword"), body);
    // Only the claims are read: the tokens go with the reply, never stored.
    VerifiedCredentials verified;
    verified.uid = jsonText(reply, "localId");
    verified.claims = decodeIdToken(jsonText(reply, "idToken")).claims;
    co_return verified;
}

QCoro::Task<void> RestAuth::updatePassword(QString newPassword)
{
    const QString idToken = co_await getIdToken(false);
    const quint64 generation = m_generation;
    QJsonObject body{{QStringLiteral("idToken"), idToken},
                     {QStringLiteral("password"), newPassword},
                     {QStringLiteral("returnSecureToken"), true}};
    const QJsonObject reply = co_await post(kIdentityToolkit + QStringLiteral("accounts:update"), body);
    // The server revokes the older refresh tokens: the new ones replace them.
    co_await adoptTokens(reply, generation);
    zlog(LogTag::auth, QStringLiteral("mot de passe changé : %1").arg(jsonText(reply, "localId")));
}

QCoro::Task<void> RestAuth::updateDisplayName(QString displayName)
{
    const QString idToken = co_await getIdToken(false);
    const quint64 generation = m_generation;
    QJsonObject body{{QStringLiteral("idToken"), idToken}, {QStringLiteral("returnSecureToken"), true}};
    // An empty name is sent as a deletion: "" becomes deleteAttribute ["DISPLAY_NAME"] rather than
    // an empty displayName.
    if (displayName.isEmpty())
        body.insert(QStringLiteral("deleteAttribute"), QJsonArray{QStringLiteral("DISPLAY_NAME")});
    else
        body.insert(QStringLiteral("displayName"), displayName);
    const QJsonObject reply = co_await post(kIdentityToolkit + QStringLiteral("accounts:update"), body);
    if (generation != m_generation || !m_user)
        co_return;
    // Same user: the auth state stream stays silent.
    m_user->displayName = displayName;
    // Written here because adoptTokens() reaches the record only when the refresh token has
    // changed.
    writeRecord();
    co_await adoptTokens(reply, generation);
}

QCoro::Task<void> RestAuth::sendPasswordResetEmail(QString email)
{
    QJsonObject body{{QStringLiteral("requestType"), QStringLiteral("PASSWORD_RESET")},
                     {QStringLiteral("email"), email.trimmed()}};
    // The reply's content is not needed; a refusal still reaches the caller as the exception
    // thrown by post().
    co_await post(kIdentityToolkit + QStringLiteral("accounts:sendOobCode"), body);
}

} // namespace zerya::cloud::remote
