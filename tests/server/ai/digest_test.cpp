/*
 * Checks who may preview, send and configure the evening digest, and how bad requests are turned
 * away. Callables are run as the signed-in user and their refusals compared by code, while
 * ecrire() writes documents directly to see what the access rules let through. The two paths spell
 * their codes differently: "PERMISSION_DENIED" from a callable, "permission-denied" from a
 * document write. Cases that must be refused are followed by a look at the stored documents where
 * a write could have slipped in.
 */
#include "tests/server/server_fixture.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_value.h"

#include <gtest/gtest.h>

using namespace zerya;

namespace {

// The operator's own workspace is "ops"; t1 is an ordinary one.
class DigestServerTest : public test::ServerTest {
protected:
    // Starts the server itself, without calling ServerTest::SetUp(), because the operator's
    // workspace is an option that must be set before the start. c1 is the conversation whose extra
    // numbers the tests change.
    void SetUp() override
    {
        server::ServerOptions options = test::quickServerOptions(mailOutFolder());
        options.operatorTenantId = QStringLiteral("ops");
        server = server::EmbeddedServer::start(cloud.backend, options);
        put(QStringLiteral("tenants/t1/conversations/c1"), {{"phone", "243990000001"}, {"contactName", "Awa"}});
    }

    // Returns the text shown to the user, where refusal() gives the code. A call that succeeds
    // yields an empty string, so an unexpected success fails the comparison.
    QString message(const QString& name, const QVariantMap& data)
    {
        data::CallableClient client(server->url(), cloud.auth());
        try {
            test::await(client.call(name, data));
        } catch (const data::CallableException& e) {
            return e.message();
        }
        return {};
    }

    // A merge by the signed-in device, as the rules see it: "" when allowed.
    QString ecrire(const QString& path, const QVariantMap& data)
    {
        try {
            test::await(cloud.documents()->commit({cloud::Write{cloud::WriteKind::Merge, path, data}}));
        } catch (const cloud::FirestoreException& e) {
            return e.code();
        }
        return {};
    }

    // Gives an empty list for a missing conversation or field as well as for a stored empty list,
    // so an empty result does not tell these apart.
    QVariantList extra()
    {
        return stored(QStringLiteral("tenants/t1/conversations/c1")).value_or(QVariantMap()).value("digestExtra").toList();
    }
};

TEST_F(DigestServerTest, PreviewAndSendAreTheOperatorAdministratorsAndSayDosraIsOutOfReach)
{
    struct Case {
        const char* role;
        const char* tenant;
        const char* refusal;
    };
    // Role and workspace must both fit. The operator's administrator passes the access check and
    // gets as far as UNAVAILABLE; changing either one stops the call earlier.
    const Case cases[] = {
        {"tenant_admin", "ops", "UNAVAILABLE"},
        {"agent", "ops", "PERMISSION_DENIED"},
        {"tenant_admin", "t1", "PERMISSION_DENIED"},
    };
    const QVariantMap envoi{{"ids", QVariantList{"c1"}}, {"canal", "whatsapp"}};
    for (const Case& c : cases) {
        signInAs(c.role, c.tenant);
        EXPECT_EQ(refusal("previewDosraDigest", {{"envoyer", false}, {"tout", true}, {"frais", true}}), c.refusal)
            << c.role << " " << c.tenant;
        EXPECT_EQ(refusal("sendDosraDigest", envoi), c.refusal) << c.role << " " << c.tenant;
    }
    signInAs("tenant_admin", "ops");
    EXPECT_EQ(message("previewDosraDigest", {{"envoyer", true}}),
              "Le résumé du soir se compose avec les chiffres de Dosra, qui n'est pas joignable depuis ce poste.");
    // The request is checked before the outside service is named.
    EXPECT_EQ(refusal("previewDosraDigest", {{"envoyer", "oui"}}), "INVALID_ARGUMENT");
    // These come from the same administrator who got UNAVAILABLE above, so INVALID_ARGUMENT shows
    // that the ids and the channel are looked at first.
    EXPECT_EQ(refusal("sendDosraDigest", {{"ids", QVariantList{}}, {"canal", "email"}}), "INVALID_ARGUMENT");
    EXPECT_EQ(refusal("sendDosraDigest", {{"ids", QVariantList{"c1"}}, {"canal", "sms"}}), "INVALID_ARGUMENT");
}

TEST_F(DigestServerTest, ExtraNumbersReplaceTheWholeListAsDigits)
{
    // An agent needs this permission for the call; the next test shows the same role refused
    // without it.
    signInAs("agent", "t1", {"canDigestNumbers"});
    const QVariantList numeros{QVariantMap{{"phone", "+243 990 000 002"}, {"nom", " Comptable "}},
                               QVariantMap{{"phone", "243990000003"}}};
    EXPECT_EQ(call("setDigestExtraNumbers", {{"conversationId", "c1"}, {"numeros", numeros}}),
              (QVariantMap{{"count", 2}}));
    // "+243 990 000 002" is stored as 243990000002, the name loses its outer spaces, and an entry
    // sent without a name gets an empty one.
    EXPECT_EQ(extra(), (QVariantList{QVariantMap{{"phone", "243990000002"}, {"nom", "Comptable"}},
                                     QVariantMap{{"phone", "243990000003"}, {"nom", ""}}}));
    // An empty list is a valid request and clears the numbers, unlike a request that has no list
    // at all.
    call("setDigestExtraNumbers", {{"conversationId", "c1"}, {"numeros", QVariantList{}}});
    EXPECT_TRUE(extra().isEmpty());
    // The other fields stay.
    EXPECT_EQ(stored("tenants/t1/conversations/c1")->value("contactName"), "Awa");
}

TEST_F(DigestServerTest, ExtraNumbersAreCheckedBeforeAnythingIsWritten)
{
    signInAs("agent", "t1");
    // The request itself is valid, as an empty list was accepted above, so the refusal is due to
    // the missing permission.
    EXPECT_EQ(refusal("setDigestExtraNumbers", {{"conversationId", "c1"}, {"numeros", QVariantList{}}}),
              "PERMISSION_DENIED");

    signInAs("tenant_admin", "t1");
    // Eleven different numbers of 12 digits, 243990000010 to 243990000020: each is well formed, so
    // the list can be refused only for its length.
    QVariantList onze;
    for (int i = 0; i < 11; ++i)
        onze << QVariantMap{{"phone", QStringLiteral("2439900000%1").arg(10 + i)}};
    const QVariantMap bons{{"phone", "243990000002"}};
    struct Case {
        QVariantMap data;
        const char* refusal;
    };
    // The two odd lengths have 8 and 16 digits. A bare string in place of a map is refused, and so
    // is a phone given as a number, even with the right digits. The last two cases carry a good
    // entry, so the conversation id alone is at fault.
    const Case cases[] = {
        {{{"conversationId", "c1"}, {"numeros", onze}}, "INVALID_ARGUMENT"},
        {{{"conversationId", "c1"}}, "INVALID_ARGUMENT"}, // no list: never read as "none"
        {{{"conversationId", "c1"}, {"numeros", QVariantList{QVariantMap{{"phone", "24399000"}}}}}, "INVALID_ARGUMENT"},
        {{{"conversationId", "c1"}, {"numeros", QVariantList{QVariantMap{{"phone", "2439900000012345"}}}}},
         "INVALID_ARGUMENT"},
        {{{"conversationId", "c1"}, {"numeros", QVariantList{"243990000002"}}}, "INVALID_ARGUMENT"},
        {{{"conversationId", "c1"}, {"numeros", QVariantList{QVariantMap{{"phone", 243990000002.0}}}}},
         "INVALID_ARGUMENT"},
        {{{"conversationId", "a/b"}, {"numeros", QVariantList{bons}}}, "INVALID_ARGUMENT"},
        {{{"conversationId", "absente"}, {"numeros", QVariantList{bons}}}, "NOT_FOUND"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal("setDigestExtraNumbers", c.data), c.refusal) << QVariant(c.data).toString().toStdString();
    EXPECT_TRUE(extra().isEmpty());
    // A call for an unknown conversation must not create it as a side effect.
    EXPECT_FALSE(stored("tenants/t1/conversations/absente").has_value());
}

TEST_F(DigestServerTest, ClientsWriteNeitherTheExtraNumbersNorTheSwitchWithoutTheRole)
{
    signInAs("tenant_admin", "t1");
    const QString refuse = QStringLiteral("permission-denied");
    const QString conversation = QStringLiteral("tenants/t1/conversations/c1");
    // Even the administrator is refused here: this field changes through setDigestExtraNumbers,
    // where the numbers are checked.
    EXPECT_EQ(ecrire(conversation, {{"digestExtra", QVariantList{QVariantMap{{"phone", "243990000002"}}}}}), refuse);
    // The conversation's other fields are still the members' daily work.
    EXPECT_EQ(ecrire(conversation, {{"status", "pending"}}), "");
    EXPECT_EQ(ecrire("tenants/t1/automations/digest", {{"enabled", true}}), "");

    signInAs("agent", "t1", {"canDigestNumbers"});
    // canDigestNumbers covers the list of numbers, not the switch, which stays as the
    // administrator set it just above.
    EXPECT_EQ(ecrire("tenants/t1/automations/digest", {{"enabled", false}}), refuse);
    EXPECT_EQ(stored("tenants/t1/automations/digest")->value("enabled"), true);
    EXPECT_TRUE(extra().isEmpty());
}

} // namespace
