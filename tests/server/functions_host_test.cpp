#include "tests/server/server_fixture.h"

#include <QJsonDocument>

#include <httplib.h>

namespace zerya::test {
namespace {

class FunctionsHostTest : public ServerTest {
protected:
    // A raw POST, as any program on the loopback could send it.
    std::pair<int, QVariantMap> post(const QString& function, const QByteArray& body, const QString& token)
    {
        httplib::Client client("127.0.0.1", QUrl(server->url()).port());
        httplib::Headers headers;
        if (!token.isEmpty())
            headers.emplace("Authorization", ("Bearer " + token).toStdString());
        const auto answer = client.Post(("/" + function).toStdString(), headers, body.toStdString(), "application/json");
        if (!answer)
            return {0, {}};
        return {answer->status, QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).toVariant().toMap()};
    }

    static QString statusOf(const QVariantMap& reply)
    {
        return reply.value(QStringLiteral("error")).toMap().value(QStringLiteral("status")).toString();
    }
};

TEST_F(FunctionsHostTest, UnknownFunctionAndUnsignedCallsAreRefused)
{
    // Signed out: a function of the workspace asks for a sign-in.
    EXPECT_EQ(refusal(QStringLiteral("notifyAssignment")), QStringLiteral("UNAUTHENTICATED"));
    cloud.signInAs(QStringLiteral("agent"));
    EXPECT_EQ(refusal(QStringLiteral("noSuchFunction")), QStringLiteral("UNAVAILABLE"));
}

TEST_F(FunctionsHostTest, ForgedOrMalformedRequestsAreRefused)
{
    cloud.signInAs(QStringLiteral("tenant_admin"));
    const QString token = await(cloud.auth()->getIdToken(false));
    // The claims say another workspace, the signature no longer holds.
    const QStringList parts = token.split(QLatin1Char('.'));
    QVariantMap claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
                             .toVariant()
                             .toMap();
    claims.insert(QStringLiteral("tenantId"), QStringLiteral("t2"));
    const QString forged = parts[0] + QLatin1Char('.') +
                           QString::fromLatin1(QJsonDocument::fromVariant(claims).toJson(QJsonDocument::Compact).toBase64(
                               QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
                           QLatin1Char('.') + parts[2];

    struct Case {
        const char* what;
        QByteArray body;
        QString token;
        int http;
        QString status;
    };
    const Case cases[] = {
        {"forged claims", R"({"data":{}})", forged, 401, QStringLiteral("UNAUTHENTICATED")},
        {"not JSON", "{data", token, 400, QStringLiteral("INVALID_ARGUMENT")},
        {"unknown function", R"({"data":{}})", token, 503, QStringLiteral("UNAVAILABLE")},
    };
    for (const Case& c : cases) {
        const QString function = QString::fromLatin1(c.what) == u"unknown function" ? QStringLiteral("nope")
                                                                                      : QStringLiteral("pingActivity");
        const auto [http, reply] = post(function, c.body, c.token);
        EXPECT_EQ(http, c.http) << c.what;
        EXPECT_EQ(statusOf(reply), c.status) << c.what;
    }
}

} // namespace
} // namespace zerya::test
