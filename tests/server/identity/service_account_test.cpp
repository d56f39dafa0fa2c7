#include "server/identity/service_account.h"
#include "tests/server/test_rsa_key.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>


#include <stdexcept>

using namespace zerya;
using namespace zerya::server;

namespace {

const QDateTime kSaNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
const QString kSaScope = QStringLiteral("https://www.googleapis.com/auth/datastore");

const test::TestRsaKey& saKey()
{
    static const test::TestRsaKey key;
    return key;
}

QByteArray saKeyJson(QJsonObject changes = {})
{
    QJsonObject key{{"type", "service_account"},
                    {"project_id", "zerya-test"},
                    {"private_key_id", "abc123"},
                    {"private_key", QString::fromLatin1(saKey().privatePem())},
                    {"client_email", "serveur@zerya-test.iam.gserviceaccount.com"},
                    {"token_uri", "https://oauth2.example.test/token"}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            key.remove(it.key());
        else
            key.insert(it.key(), it.value());
    }
    return QJsonDocument(key).toJson();
}

QJsonObject saPart(const QByteArray& part)
{
    return QJsonDocument::fromJson(QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding)).object();
}

TEST(ServiceAccount, ItsAssertionIsSignedByItsKeyForTheTokenAddressAndAnHour)
{
    const ServiceAccount account(saKeyJson());
    EXPECT_EQ(account.email(), "serveur@zerya-test.iam.gserviceaccount.com");
    EXPECT_EQ(account.projectId(), "zerya-test");
    const QList<QByteArray> parts = account.assertion(kSaNow, kSaScope).split('.');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(saKey().verifies(parts[0] + '.' + parts[1], QByteArray::fromBase64(parts[2], QByteArray::Base64UrlEncoding)));
    const QJsonObject header = saPart(parts[0]);
    EXPECT_EQ(header.value("alg").toString(), "RS256");
    EXPECT_EQ(header.value("kid").toString(), "abc123");
    const QJsonObject claims = saPart(parts[1]);
    EXPECT_EQ(claims.value("iss").toString(), account.email());
    EXPECT_EQ(claims.value("aud").toString(), "https://oauth2.example.test/token");
    EXPECT_EQ(claims.value("scope").toString(), kSaScope);
    EXPECT_EQ(claims.value("iat").toInteger(), kSaNow.toSecsSinceEpoch());
    EXPECT_EQ(claims.value("exp").toInteger(), kSaNow.toSecsSinceEpoch() + 3600);
}

TEST(ServiceAccount, ANotAServiceAccountsKeyIsRefusedInFrench)
{
    const QByteArray cases[] = {
        QByteArray("pas du JSON"),
        saKeyJson({{"type", "authorized_user"}}),
        saKeyJson({{"client_email", QJsonValue::Null}}),
        saKeyJson({{"private_key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"}}),
    };
    for (const QByteArray& json : cases)
        EXPECT_THROW(ServiceAccount{json}, std::runtime_error) << json.left(40).toStdString();
}

TEST(ServiceAccount, TheAccessTokenIsKeptAndAskedAgainBeforeItEnds)
{
    std::optional<ServiceAccount::Exchange> next =
        ServiceAccount::Exchange{200, R"({"access_token":"jeton-1","expires_in":3599,"token_type":"Bearer"})"};
    QList<QUrlQuery> forms;
    QStringList urls;
    ServiceAccount account(saKeyJson(), [&](const QString& url, const QByteArray& form) {
        urls << url;
        forms << QUrlQuery(QString::fromLatin1(form));
        return next;
    });
    EXPECT_EQ(account.accessToken(kSaNow, kSaScope), "jeton-1");
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(urls.first(), "https://oauth2.example.test/token");
    EXPECT_EQ(forms.first().queryItemValue("grant_type", QUrl::FullyDecoded),
              "urn:ietf:params:oauth:grant-type:jwt-bearer");
    const QList<QByteArray> parts =
        forms.first().queryItemValue("assertion", QUrl::FullyDecoded).toLatin1().split('.');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(saKey().verifies(parts[0] + '.' + parts[1], QByteArray::fromBase64(parts[2], QByteArray::Base64UrlEncoding)));

    // Kept while it has more than five minutes left, for the same scope.
    EXPECT_EQ(account.accessToken(kSaNow.addSecs(3000), kSaScope), "jeton-1");
    EXPECT_EQ(account.exchanges(), 1);
    next = ServiceAccount::Exchange{200, R"({"access_token":"jeton-2","expires_in":3599})"};
    EXPECT_EQ(account.accessToken(kSaNow.addSecs(3300), kSaScope), "jeton-2");
    EXPECT_EQ(account.accessToken(kSaNow.addSecs(3300), QStringLiteral("https://www.googleapis.com/auth/cloud-platform")),
              "jeton-2");
    EXPECT_EQ(account.exchanges(), 3);

    // A refusal says the service's code, not the assertion; an unreachable address says so.
    next = ServiceAccount::Exchange{400, R"({"error":"invalid_grant","error_description":"Invalid JWT Signature."})"};
    QString why;
    EXPECT_FALSE(account.accessToken(kSaNow.addSecs(9000), kSaScope, &why));
    EXPECT_EQ(why, "jeton d'accès refusé (HTTP 400, invalid_grant)");
    next.reset();
    EXPECT_FALSE(account.accessToken(kSaNow.addSecs(9000), kSaScope, &why));
    EXPECT_EQ(why, "l'adresse des jetons d'accès ne répond pas");
    next = ServiceAccount::Exchange{200, R"({"access_token":"","expires_in":3599})"};
    EXPECT_FALSE(account.accessToken(kSaNow.addSecs(9000), kSaScope, &why));
}

} // namespace
