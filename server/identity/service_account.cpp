/*
 * Obtains OAuth access tokens with a service account's private key. The constructor reads the JSON
 * key into State and refuses one that is unusable; accessToken() then returns the token it holds
 * or has assertion() sign a new request, posts it to the token address and keeps the answer. One
 * token for one scope is held at a time, guarded by the mutex, while the identity and key fields
 * stay as the constructor set them.
 */
#include "server/identity/service_account.h"

#include "server/http_target.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <httplib.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace zerya::server {

namespace {

constexpr int kServiceAccountTimeoutSeconds = 10;
// Used for the assertion's own "exp"; how long the access token lives comes from the answer's
// "expires_in" instead.
constexpr qint64 kServiceAccountLifetimeSeconds = 3600;
// A token ending sooner than this is asked again: a call must not carry one
// that expires on its way.
constexpr qint64 kServiceAccountMarginSeconds = 300;

// One segment of a JWT: compact JSON in the URL alphabet of base64, without '=' padding, as the
// format requires.
QByteArray serviceAccountPart(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding |
                                                                          QByteArray::OmitTrailingEquals);
}

// None means that no HTTP answer came. A refusal such as a 400 is still an Exchange, so
// accessToken() can report its status.
std::optional<ServiceAccount::Exchange> serviceAccountPost(const QString& url, const QByteArray& form)
{
    const HttpTarget target = httpTarget(QUrl(url));
    httplib::Client client(target.origin);
    client.set_connection_timeout(kServiceAccountTimeoutSeconds, 0);
    client.set_read_timeout(kServiceAccountTimeoutSeconds, 0);
    const httplib::Result answer = client.Post(target.path, form.toStdString(), "application/x-www-form-urlencoded");
    if (!answer)
        return std::nullopt;
    return ServiceAccount::Exchange{answer->status, QByteArray::fromStdString(answer->body)};
}

} // namespace

struct ServiceAccount::State {
    QString email;
    QString projectId;
    QString keyId;
    QString tokenUri;
    EVP_PKEY* key = nullptr;
    Post post;
    // Guards token, tokenScope, tokenEnds and exchanges. The other fields are written only in the
    // constructor and are read without it.
    mutable QMutex mutex;
    QString token;
    QString tokenScope;
    QDateTime tokenEnds;
    int exchanges = 0;

    // Also runs when the constructor throws after the key was read, since m_state is complete by
    // then; a null key is accepted by EVP_PKEY_free.
    ~State() { EVP_PKEY_free(key); }
};

ServiceAccount::ServiceAccount(const QByteArray& keyJson, Post post)
    : m_state(std::make_unique<State>())
{
    const QJsonObject key = QJsonDocument::fromJson(keyJson).object();
    if (key.value(QStringLiteral("type")).toString() != QLatin1String("service_account"))
        throw std::runtime_error("ce fichier n'est pas la clé d'un compte de service");
    m_state->email = key.value(QStringLiteral("client_email")).toString();
    m_state->projectId = key.value(QStringLiteral("project_id")).toString();
    m_state->keyId = key.value(QStringLiteral("private_key_id")).toString();
    m_state->tokenUri = key.value(QStringLiteral("token_uri")).toString(QStringLiteral("https://oauth2.googleapis.com/token"));
    const QByteArray pem = key.value(QStringLiteral("private_key")).toString().toUtf8();
    if (m_state->email.isEmpty() || pem.isEmpty())
        throw std::runtime_error("la clé du compte de service n'a pas d'adresse ou de clé privée");
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    m_state->key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    // RSA is required because assertion() announces RS256 in its header; a key of another type
    // would sign something that does not match it.
    if (!m_state->key || EVP_PKEY_base_id(m_state->key) != EVP_PKEY_RSA)
        throw std::runtime_error("la clé privée du compte de service est illisible");
    m_state->post = post ? std::move(post) : Post(&serviceAccountPost);
}

ServiceAccount::~ServiceAccount() = default;

QString ServiceAccount::email() const
{
    return m_state->email;
}

QString ServiceAccount::projectId() const
{
    return m_state->projectId;
}

QByteArray ServiceAccount::assertion(const QDateTime& now, const QString& scope) const
{
    QJsonObject header{{QStringLiteral("alg"), QStringLiteral("RS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    if (!m_state->keyId.isEmpty())
        header.insert(QStringLiteral("kid"), m_state->keyId);
    const qint64 issued = now.toSecsSinceEpoch();
    // With `now` at second 1000, "iat" is 1000 and "exp" 4600. "aud" is the same address the form
    // is posted to.
    const QJsonObject claims{{QStringLiteral("iss"), m_state->email},
                             {QStringLiteral("scope"), scope},
                             {QStringLiteral("aud"), m_state->tokenUri},
                             {QStringLiteral("iat"), double(issued)},
                             {QStringLiteral("exp"), double(issued + kServiceAccountLifetimeSeconds)}};
    // These exact bytes are signed and then sent; serialising the parts a second time for the
    // result could break the match.
    const QByteArray input = serviceAccountPart(header) + '.' + serviceAccountPart(claims);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t size = 0;
    QByteArray signature;
    // The first EVP_DigestSign, given no buffer, only reports the room needed; the second writes
    // the signature and sets its real size, to which the array is cut. A 2048-bit key gives 256
    // bytes. Any failure leaves the array empty, which throws below.
    if (context && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, m_state->key) == 1 &&
        EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(input.constData()),
                       size_t(input.size())) == 1) {
        signature.resize(qsizetype(size));
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                           reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size())) == 1)
            signature.resize(qsizetype(size));
        else
            signature.clear();
    }
    EVP_MD_CTX_free(context);
    if (signature.isEmpty())
        throw std::runtime_error("la signature de la demande d'accès a échoué");
    return input + '.' + signature.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QString> ServiceAccount::accessToken(const QDateTime& now, const QString& scope, QString* why)
{
    // Held through the exchange, so threads that arrive meanwhile wait and then find the new token
    // instead of each asking for one.
    const QMutexLocker lock(&m_state->mutex);
    // A token ending at 13:00 is returned until just before 12:55; at 12:55 exactly, now + 300 s
    // is no longer less than its end and a new one is asked. Another scope also forces an
    // exchange, which replaces the token held.
    if (!m_state->token.isEmpty() && m_state->tokenScope == scope &&
        now.addSecs(kServiceAccountMarginSeconds) < m_state->tokenEnds)
        return m_state->token;
    // Counts attempts, failed ones included, not tokens received.
    ++m_state->exchanges;
    const QByteArray form = QByteArrayLiteral("grant_type=") +
                            QUrl::toPercentEncoding(QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer")) +
                            QByteArrayLiteral("&assertion=") + QUrl::toPercentEncoding(QString::fromLatin1(assertion(now, scope)));
    const std::optional<Exchange> answer = m_state->post(m_state->tokenUri, form);
    const auto refuse = [why](const QString& reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!answer)
        return refuse(QStringLiteral("l'adresse des jetons d'accès ne répond pas"));
    const QJsonObject reply = QJsonDocument::fromJson(answer->body).object();
    const QString token = reply.value(QStringLiteral("access_token")).toString();
    // A missing or non-numeric "expires_in" reads as 0 and is refused below: without an end the
    // token could not be kept.
    const qint64 lifetime = qint64(reply.value(QStringLiteral("expires_in")).toDouble());
    if (answer->status != 200 || token.isEmpty() || lifetime <= 0)
        // The service's own word (its "error" code), never the assertion.
    {
        const QString code = reply.value(QStringLiteral("error")).toString();
        return refuse(QStringLiteral("jeton d'accès refusé (HTTP %1%2)")
                          .arg(answer->status)
                          .arg(code.isEmpty() ? QString() : QStringLiteral(", ") + code));
    }
    // Reached only on success, so a failed exchange leaves the previous token and its end
    // untouched.
    m_state->token = token;
    m_state->tokenScope = scope;
    m_state->tokenEnds = now.addSecs(lifetime);
    return token;
}

int ServiceAccount::exchanges() const
{
    const QMutexLocker lock(&m_state->mutex);
    return m_state->exchanges;
}

} // namespace zerya::server
