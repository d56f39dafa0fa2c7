#include "server/identity/id_tokens.h"
#include "tests/server/test_rsa_key.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>


#include <httplib.h>

#include <functional>
#include <thread>

using namespace zerya;
using namespace zerya::server;

namespace {

const QString kIdProject = QStringLiteral("zerya-test");
const QDateTime kIdNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

const test::TestRsaKey& idKeys()
{
    static const test::TestRsaKey keys;
    return keys;
}

const test::TestRsaKey& idOtherKeys()
{
    static const test::TestRsaKey keys;
    return keys;
}

QByteArray idPart(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(QByteArray::Base64UrlEncoding |
                                                                          QByteArray::OmitTrailingEquals);
}

QJsonObject idClaims()
{
    const qint64 now = kIdNow.toSecsSinceEpoch();
    return QJsonObject{{"aud", kIdProject},
                       {"iss", QStringLiteral("https://securetoken.google.com/") + kIdProject},
                       {"sub", "u1"},
                       {"user_id", "u1"},
                       {"email", "awa@op.test"},
                       {"tenantId", "t1"},
                       {"role", "tenant_admin"},
                       {"iat", double(now - 60)},
                       {"auth_time", double(now - 600)},
                       {"exp", double(now + 3000)}};
}

QString idToken(QJsonObject header, QJsonObject claims, const test::TestRsaKey& signer = idKeys())
{
    const QByteArray input = idPart(header) + '.' + idPart(claims);
    return QString::fromLatin1(input + '.' +
                               signer.sign(input).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

IdTokenVerifier idVerifier(bool emulator = false)
{
    IdTokenVerifier verifier({kIdProject, emulator, 0});
    const QJsonObject published{{"k1", QString::fromLatin1(idKeys().certificatePem())},
                                {"broken", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"}};
    verifier.setKeys(IdTokenKeys::fromCertificates(QJsonDocument(published).toJson()));
    return verifier;
}

const QJsonObject kIdHeader{{"alg", "RS256"}, {"kid", "k1"}, {"typ", "JWT"}};

TEST(IdTokens, AGoodTokenGivesItsClaimsAndEachCheckRefusesItsFault)
{
    const IdTokenVerifier verifier = idVerifier();
    EXPECT_TRUE(verifier.keys().contains("k1"));
    EXPECT_FALSE(verifier.keys().contains("broken"));

    const std::optional<QVariantMap> good = verifier.verify(idToken(kIdHeader, idClaims()), kIdNow);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->value("uid").toString(), "u1");
    EXPECT_EQ(good->value("tenantId").toString(), "t1");
    EXPECT_EQ(good->value("role").toString(), "tenant_admin");

    const qint64 now = kIdNow.toSecsSinceEpoch();
    using Change = std::function<void(QJsonObject& header, QJsonObject& claims)>;
    const struct {
        const char* name;
        Change change;
        const char* why;
    } cases[] = {
        {"HS256", [](QJsonObject& h, QJsonObject&) { h["alg"] = "HS256"; }, "algorithme refusé"},
        {"none", [](QJsonObject& h, QJsonObject&) { h["alg"] = "none"; }, "algorithme refusé"},
        {"unknown kid", [](QJsonObject& h, QJsonObject&) { h["kid"] = "k9"; }, "clé inconnue"},
        {"no kid", [](QJsonObject& h, QJsonObject&) { h.remove("kid"); }, "clé inconnue"},
        {"another project", [](QJsonObject&, QJsonObject& c) { c["aud"] = "autre"; }, "jeton d'un autre projet"},
        {"another issuer", [](QJsonObject&, QJsonObject& c) { c["iss"] = "https://example.test/zerya-test"; },
         "émetteur refusé"},
        {"expired", [now](QJsonObject&, QJsonObject& c) { c["exp"] = double(now); }, "jeton expiré"},
        {"no exp", [](QJsonObject&, QJsonObject& c) { c.remove("exp"); }, "jeton expiré"},
        {"issued ahead", [now](QJsonObject&, QJsonObject& c) { c["iat"] = double(now + 5); },
         "jeton émis dans le futur"},
        {"signed in ahead", [now](QJsonObject&, QJsonObject& c) { c["auth_time"] = double(now + 5); },
         "connexion dans le futur"},
        {"no auth_time", [](QJsonObject&, QJsonObject& c) { c.remove("auth_time"); }, "connexion dans le futur"},
        {"empty sub", [](QJsonObject&, QJsonObject& c) { c["sub"] = ""; }, "utilisateur absent"},
        {"numeric sub", [](QJsonObject&, QJsonObject& c) { c["sub"] = 12; }, "utilisateur absent"},
        {"long sub", [](QJsonObject&, QJsonObject& c) { c["sub"] = QString(129, QLatin1Char('u')); },
         "utilisateur absent"},
    };
    for (const auto& c : cases) {
        QJsonObject header = kIdHeader;
        QJsonObject claims = idClaims();
        c.change(header, claims);
        QString why;
        EXPECT_FALSE(verifier.verify(idToken(header, claims), kIdNow, &why)) << c.name;
        EXPECT_EQ(why, QString::fromUtf8(c.why)) << c.name;
    }

    // Signed by another key, or its claims changed after signing.
    QString why;
    EXPECT_FALSE(verifier.verify(idToken(kIdHeader, idClaims(), idOtherKeys()), kIdNow, &why));
    EXPECT_EQ(why, "signature invalide");
    const QStringList parts = idToken(kIdHeader, idClaims()).split('.');
    QJsonObject admin = idClaims();
    admin["role"] = "super_admin";
    EXPECT_FALSE(verifier.verify(parts[0] + '.' + QString::fromLatin1(idPart(admin)) + '.' + parts[2], kIdNow, &why));
    EXPECT_EQ(why, "signature invalide");
    EXPECT_FALSE(verifier.verify(parts[0] + '.' + parts[1] + '.', kIdNow, &why));
    EXPECT_EQ(why, "signature invalide");
    for (const QString& bad : {QString(), QStringLiteral("a.b"), QStringLiteral("!!.??.x"), QStringLiteral("a.b.c.d")})
        EXPECT_FALSE(verifier.verify(bad, kIdNow)) << bad.toStdString();

    // Without keys, nothing verifies.
    const IdTokenVerifier keyless({kIdProject, false, 0});
    EXPECT_FALSE(keyless.verify(idToken(kIdHeader, idClaims()), kIdNow));
}

TEST(IdTokens, TheEmulatorsUnsignedTokensAreTakenOnlyWhenPointedAtIt)
{
    const QByteArray unsignedToken = idPart(QJsonObject{{"alg", "none"}, {"typ", "JWT"}}) + '.' + idPart(idClaims()) + '.';
    EXPECT_FALSE(idVerifier(false).verify(QString::fromLatin1(unsignedToken), kIdNow));
    const std::optional<QVariantMap> taken = idVerifier(true).verify(QString::fromLatin1(unsignedToken), kIdNow);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->value("uid").toString(), "u1");
    // Its claims are still checked.
    QJsonObject other = idClaims();
    other["aud"] = "autre";
    EXPECT_FALSE(idVerifier(true).verify(
        QString::fromLatin1(idPart(QJsonObject{{"alg", "none"}}) + '.' + idPart(other) + '.'), kIdNow));
}

TEST(IdTokens, TheKeysAreKeptAsLongAsTheirAnswerSays)
{
    const struct {
        const char* header;
        qint64 seconds;
    } cases[] = {
        {"public, max-age=19302, must-revalidate, no-transform", 19302},
        {"max-age=60", 60},
        {"Public, MAX-AGE = 7", 7},
        {"no-cache", 0},
        {"s-maxage=100", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdTokenKeys::maxAgeSeconds(c.header), c.seconds) << c.header;
}

TEST(IdTokens, TheKeySourceFetchesAgainOnlyOnceTheyAreStaleAndKeepsThemThroughAFailure)
{
    const QByteArray published =
        QJsonDocument(QJsonObject{{"k1", QString::fromLatin1(idKeys().certificatePem())}}).toJson();
    std::optional<IdTokenKeySource::Answer> next = IdTokenKeySource::Answer{200, published, "public, max-age=600"};
    QStringList asked;
    IdTokenKeySource source(QStringLiteral("https://keys.test/x509"), [&](const QString& url) {
        asked << url;
        return next;
    });
    EXPECT_TRUE(source.keys(kIdNow).contains("k1"));
    EXPECT_TRUE(source.keys(kIdNow.addSecs(599)).contains("k1"));
    EXPECT_EQ(source.fetches(), 1);
    EXPECT_EQ(asked, QStringList{"https://keys.test/x509"});

    // Stale and unreachable: the keys held still serve, asked again a minute later.
    next.reset();
    EXPECT_TRUE(source.keys(kIdNow.addSecs(600)).contains("k1"));
    EXPECT_TRUE(source.keys(kIdNow.addSecs(659)).contains("k1"));
    EXPECT_EQ(source.fetches(), 2);
    next = IdTokenKeySource::Answer{500, "panne", {}};
    EXPECT_TRUE(source.keys(kIdNow.addSecs(660)).contains("k1"));
    EXPECT_EQ(source.fetches(), 3);

    // New keys replace the old ones; without a max-age they are asked at every use.
    const QByteArray rotated =
        QJsonDocument(QJsonObject{{"k2", QString::fromLatin1(idOtherKeys().certificatePem())}}).toJson();
    next = IdTokenKeySource::Answer{200, rotated, "no-cache"};
    const IdTokenKeys now = source.keys(kIdNow.addSecs(720));
    EXPECT_TRUE(now.contains("k2"));
    EXPECT_FALSE(now.contains("k1"));
    source.keys(kIdNow.addSecs(720));
    EXPECT_EQ(source.fetches(), 5);
}

TEST(IdTokens, TheKeySourceReadsThePublishedAddressOverHttp)
{
    httplib::Server server;
    const std::string body = QJsonDocument(QJsonObject{{"k1", QString::fromLatin1(idKeys().certificatePem())}})
                                 .toJson()
                                 .toStdString();
    server.Get("/robot/x509", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content(body, "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    IdTokenKeySource source(QStringLiteral("http://127.0.0.1:%1/robot/x509").arg(port));
    const IdTokenKeys keys = source.keys(kIdNow);
    server.stop();
    serving.join();
    EXPECT_TRUE(keys.contains("k1"));
    IdTokenVerifier verifier({kIdProject, false, 0});
    verifier.setKeys(keys);
    EXPECT_TRUE(verifier.verify(idToken(kIdHeader, idClaims()), kIdNow));
}

} // namespace
