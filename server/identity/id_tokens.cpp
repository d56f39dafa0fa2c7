/*
 * Checks RS256 ID tokens against RSA keys fetched over HTTP and hands back their claims.
 * IdTokenKeySource downloads a JSON map of certificates, IdTokenKeys turns it into a lookup by key
 * id, and IdTokenVerifier judges a token with that set at a given time. The source keeps its set
 * under a mutex until freshUntil and returns copies, so verifying needs no lock. Keys must be set
 * before verify, except in emulator mode, where no signature is checked.
 */
#include "server/identity/id_tokens.h"

#include "base/log.h"
#include "server/http_target.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <httplib.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace zerya::server {

// Owns one reference to an OpenSSL key. Sets hold it through shared_ptr, so copying IdTokenKeys
// shares the keys and the last copy frees them.
struct IdTokenKeys::Key {
    EVP_PKEY* key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};

IdTokenKeys::IdTokenKeys() = default;
IdTokenKeys::~IdTokenKeys() = default;
IdTokenKeys::IdTokenKeys(const IdTokenKeys&) = default;
IdTokenKeys& IdTokenKeys::operator=(const IdTokenKeys&) = default;
IdTokenKeys::IdTokenKeys(IdTokenKeys&&) noexcept = default;
IdTokenKeys& IdTokenKeys::operator=(IdTokenKeys&&) noexcept = default;

// Unreadable JSON gives an empty object and so an empty set; an entry that is not a usable
// certificate is skipped and the others are kept.
IdTokenKeys IdTokenKeys::fromCertificates(const QByteArray& json)
{
    IdTokenKeys out;
    const QJsonObject certificates = QJsonDocument::fromJson(json).object();
    for (auto it = certificates.begin(); it != certificates.end(); ++it) {
        const QByteArray pem = it.value().toString().toUtf8();
        if (pem.isEmpty())
            continue;
        // The BIO reads pem's bytes in place, so pem must outlive it.
        BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        X509* certificate = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(bio);
        if (!certificate)
            continue;
        // Returns a reference of its own, so key stays valid once the certificate is freed.
        EVP_PKEY* key = X509_get_pubkey(certificate);
        X509_free(certificate);
        if (!key)
            continue;
        // RS256 only: a key of another kind names no token this project signs.
        if (EVP_PKEY_base_id(key) != EVP_PKEY_RSA) {
            EVP_PKEY_free(key);
            continue;
        }
        auto kept = std::make_shared<Key>();
        kept->key = key;
        out.m_keys.insert(it.key(), std::move(kept));
    }
    return out;
}

qint64 IdTokenKeys::maxAgeSeconds(const QByteArray& cacheControl)
{
    // "public, max-age=300" gives 300, and a header without the directive gives 0. Ten digits at
    // most are captured, so the conversion cannot overflow.
    static const QRegularExpression maxAge(QStringLiteral(R"re((?:^|[,\s])max-age\s*=\s*"?(\d{1,10})"?)re"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = maxAge.match(QString::fromLatin1(cacheControl));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

bool IdTokenKeys::isEmpty() const
{
    return m_keys.isEmpty();
}

bool IdTokenKeys::contains(const QString& kid) const
{
    return m_keys.contains(kid);
}

bool IdTokenKeys::verifies(const QString& kid, const QByteArray& signedPart, const QByteArray& signature) const
{
    const std::shared_ptr<Key> key = m_keys.value(kid);
    if (!key)
        return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        return false;
    // Only 1 means a match: OpenSSL can report an error as a negative number, which would pass as
    // true in a plain test.
    bool good = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key->key) == 1 &&
                EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()),
                                 size_t(signature.size()), reinterpret_cast<const unsigned char*>(signedPart.constData()),
                                 size_t(signedPart.size())) == 1;
    EVP_MD_CTX_free(context);
    return good;
}

namespace {

constexpr int kIdKeysTimeoutSeconds = 5;
constexpr qint64 kIdKeysRetrySeconds = 60;

std::optional<IdTokenKeySource::Answer> idKeysGet(const QString& url)
{
    const HttpTarget target = httpTarget(QUrl(url));
    httplib::Client client(target.origin);
    client.set_connection_timeout(kIdKeysTimeoutSeconds, 0);
    client.set_read_timeout(kIdKeysTimeoutSeconds, 0);
    const httplib::Result answer = client.Get(target.path);
    if (!answer)
        return std::nullopt;
    IdTokenKeySource::Answer out;
    out.status = answer->status;
    out.body = QByteArray::fromStdString(answer->body);
    out.cacheControl = QByteArray::fromStdString(answer->get_header_value("Cache-Control"));
    return out;
}

} // namespace

// mutex guards keys, freshUntil and fetches; url and fetch are set once by the constructor.
struct IdTokenKeySource::State {
    QString url;
    Fetch fetch;
    mutable QMutex mutex;
    IdTokenKeys keys;
    QDateTime freshUntil;
    int fetches = 0;
};

IdTokenKeySource::IdTokenKeySource(QString url, Fetch fetch)
    : m_state(std::make_unique<State>())
{
    m_state->url = std::move(url);
    m_state->fetch = fetch ? std::move(fetch) : Fetch(&idKeysGet);
}

IdTokenKeySource::~IdTokenKeySource() = default;

IdTokenKeys IdTokenKeySource::keys(const QDateTime& now)
{
    // Held during the download too: callers arriving meanwhile wait, then share its result instead
    // of each fetching.
    const QMutexLocker lock(&m_state->mutex);
    if (m_state->freshUntil.isValid() && now < m_state->freshUntil)
        return m_state->keys;
    ++m_state->fetches;
    const std::optional<Answer> answer = m_state->fetch(m_state->url);
    IdTokenKeys read;
    if (answer && answer->status == 200)
        read = IdTokenKeys::fromCertificates(answer->body);
    // No answer, a status other than 200 and a body without a usable key all end here. The
    // previous set stays in use, empty if none was ever read, and a failure at 12:00:00 holds off
    // the next fetch until 12:01:00.
    if (read.isEmpty()) {
        zlog("[JETONS]", answer ? QStringLiteral("clés de vérification illisibles (HTTP %1), nouvel essai dans une minute")
                                      .arg(answer->status)
                                : QStringLiteral("clés de vérification injoignables, nouvel essai dans une minute"));
        m_state->freshUntil = now.addSecs(kIdKeysRetrySeconds);
        return m_state->keys;
    }
    m_state->keys = std::move(read);
    // A max-age of 0 makes freshUntil equal to now, so the next call fetches again. answer is set
    // here, since read is filled only from one.
    m_state->freshUntil = now.addSecs(std::max<qint64>(IdTokenKeys::maxAgeSeconds(answer->cacheControl), 0));
    return m_state->keys;
}

int IdTokenKeySource::fetches() const
{
    const QMutexLocker lock(&m_state->mutex);
    return m_state->fetches;
}

namespace {

// A stray character fails the decoding rather than being skipped. An empty part decodes to empty
// bytes, not to nullopt, so verify tests the signature for emptiness itself.
std::optional<QByteArray> idTokenPart(const QByteArray& part)
{
    auto decoded = QByteArray::fromBase64Encoding(
        part, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

std::optional<QJsonObject> idTokenObject(const QByteArray& part)
{
    const std::optional<QByteArray> bytes = idTokenPart(part);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QVariantMap> idTokenRefused(QString* why, const char* reason)
{
    if (why)
        *why = QString::fromUtf8(reason);
    return std::nullopt;
}

} // namespace

IdTokenVerifier::IdTokenVerifier(Settings settings)
    : m_settings(std::move(settings))
{
}

std::optional<QVariantMap> IdTokenVerifier::verify(const QString& token, const QDateTime& now, QString* why) const
{
    // split keeps empty parts, so a token ending in a dot with no signature still counts three.
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return idTokenRefused(why, "jeton mal formé");
    const std::optional<QJsonObject> header = idTokenObject(parts[0]);
    const std::optional<QJsonObject> payload = idTokenObject(parts[1]);
    if (!header || !payload)
        return idTokenRefused(why, "jeton illisible");

    if (!m_settings.emulator) {
        if (header->value(QStringLiteral("alg")).toString() != QLatin1String("RS256"))
            return idTokenRefused(why, "algorithme refusé");
        const QString kid = header->value(QStringLiteral("kid")).toString();
        if (kid.isEmpty() || !m_keys.contains(kid))
            return idTokenRefused(why, "clé inconnue");
        const std::optional<QByteArray> signature = idTokenPart(parts[2]);
        // The signature covers the encoded text of the first two parts and the dot between them,
        // not the decoded JSON.
        if (!signature || signature->isEmpty() || !m_keys.verifies(kid, parts[0] + '.' + parts[1], *signature))
            return idTokenRefused(why, "signature invalide");
    }

    // Without the isEmpty test, an unset projectId would equal the empty string read from a
    // missing aud.
    if (m_settings.projectId.isEmpty() || payload->value(QStringLiteral("aud")).toString() != m_settings.projectId)
        return idTokenRefused(why, "jeton d'un autre projet");
    if (payload->value(QStringLiteral("iss")).toString() !=
        QStringLiteral("https://securetoken.google.com/") + m_settings.projectId)
        return idTokenRefused(why, "émetteur refusé");
    const double seconds = double(now.toSecsSinceEpoch());
    const double skew = double(m_settings.clockSkewSeconds);
    const QJsonValue exp = payload->value(QStringLiteral("exp"));
    const QJsonValue iat = payload->value(QStringLiteral("iat"));
    const QJsonValue authTime = payload->value(QStringLiteral("auth_time"));
    // Expiry gets no skew: at second 1000 an exp of 1000 is refused and 1001 passes. With a skew
    // of 10, an iat of 1010 passes and 1011 is refused. A missing claim is not a double, so it is
    // refused too.
    if (!exp.isDouble() || exp.toDouble() <= seconds)
        return idTokenRefused(why, "jeton expiré");
    if (!iat.isDouble() || iat.toDouble() > seconds + skew)
        return idTokenRefused(why, "jeton émis dans le futur");
    if (!authTime.isDouble() || authTime.toDouble() > seconds + skew)
        return idTokenRefused(why, "connexion dans le futur");
    const QJsonValue sub = payload->value(QStringLiteral("sub"));
    if (!sub.isString() || sub.toString().isEmpty() || sub.toString().size() > 128)
        return idTokenRefused(why, "utilisateur absent");

    QVariantMap claims = payload->toVariantMap();
    // Overwrites any uid the payload carries, so uid is the sub just checked.
    claims.insert(QStringLiteral("uid"), sub.toString());
    return claims;
}

} // namespace zerya::server
