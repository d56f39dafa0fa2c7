/*
 * Exercises the WhatsApp administration calls of one tenant against a fake functions server. The
 * usual path is a canned answer, an awaited operation, then a check of the sent arguments and the
 * parsed result. Missing reply members are tolerated and give defaults, but a member of an
 * unexpected shape can make the whole call fail. The last test runs the shared list of operations
 * through a server refusal and an unreachable host to fix which sentence the user gets.
 */
#include "templates/data/whatsapp_admin_repository.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zerya;
using data::CallableClient;
using data::WhatsappAdminException;
using data::WhatsappAdminRepository;
using models::EtatWhatsApp;
using test::await;
using test::FakeFunctionsServer;

namespace {

class WhatsappAdminRepositoryTest : public ::testing::Test {
protected:
    WhatsappAdminRepository repository() const
    {
        // The tenant is set once here and must show up as tenantId in the arguments of the calls,
        // though no operation takes it as a parameter.
        return WhatsappAdminRepository(QStringLiteral("t1"), CallableClient(server.url(), nullptr));
    }
    void answer(const QString& name, QVariant result)
    {
        server.on(name, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }
    QVariantMap lastArgs() const { return server.requests().constLast().data.toMap(); }

    FakeFunctionsServer server;
};

// Every operation, run to its end.
struct Operation {
    const char* function;
    const char* ownSentence;
    // Awaits inside the callback, so a failure is thrown while run() is executing and
    // adminFailureOf() can catch it.
    std::function<void(const WhatsappAdminRepository&)> run;
};

// The values passed are mere fillers, since the tests using this list look only at failures. An
// operation added here is covered by both the refusal and the network checks.
QList<Operation> operations()
{
    return {
        {"whatsappStatus", "État indisponible. Vérifiez votre connexion.",
         [](const WhatsappAdminRepository& r) { await(r.etat()); }},
        {"whatsappSetProfile", "Enregistrement impossible. Réessayez.",
         [](const WhatsappAdminRepository& r) { await(r.enregistrerProfil("a", "b", "c", "d", "RETAIL", {})); }},
        {"whatsappSetLogo", "Envoi du logo impossible. Réessayez.",
         [](const WhatsappAdminRepository& r) { await(r.enregistrerLogo("iVBO", "image/png")); }},
        {"whatsappUnlink", "Déliaison impossible. Réessayez.",
         [](const WhatsappAdminRepository& r) { await(r.delier("DELIER")); }},
    };
}

// Only the administration exception is turned into text; another type escapes and fails the test.
// Success gives a placeholder that none of the expected sentences equals.
QString adminFailureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const WhatsappAdminException& e) {
        return e.message();
    }
    return QStringLiteral("(aucune erreur)");
}

} // namespace

TEST_F(WhatsappAdminRepositoryTest, EtatReadsTheStateMemberAndToleratesItsAbsence)
{
    // The state is read from under "etat", and the unknown member beside it is ignored.
    answer("whatsappStatus", QVariantMap{{"etat", QVariantMap{{"raccorde", true},
                                                              {"relie", true},
                                                              {"numero", QVariantMap{{"verified_name", "Awa"}}},
                                                              {"profil", QVariantMap{{"about", "Pagnes"}}}}},
                                         {"autre", 1}});
    const EtatWhatsApp etat = await(repository().etat());
    EXPECT_EQ(lastArgs(), (QVariantMap{{"tenantId", "t1"}}));
    EXPECT_TRUE(etat.raccorde);
    EXPECT_EQ(etat.relie, std::optional<bool>(true));
    EXPECT_EQ(etat.nomVerifie, "Awa");
    EXPECT_EQ(etat.profil.about, "Pagnes");

    // A reply without a state, or with text in its place, reads as not connected. The link flag
    // stays without a value, which keeps "unknown" apart from a plain false.
    for (const QVariant& reply : {QVariant(QVariantMap{}), QVariant(QVariantMap{{"etat", "connecté"}})}) {
        answer("whatsappStatus", reply);
        const EtatWhatsApp none = await(repository().etat());
        EXPECT_FALSE(none.raccorde);
        EXPECT_FALSE(none.relie.has_value());
        EXPECT_TRUE(none.numeroAffiche.isEmpty());
    }
}

TEST_F(WhatsappAdminRepositoryTest, WritesSendTheirValuesUnchanged)
{
    answer("whatsappSetProfile", QVariantMap{});
    // The spaces around the first value must reach the server as typed; nothing is trimmed on the
    // way.
    await(repository().enregistrerProfil(" Le meilleur ", "Gombe", "Pagnes", "a@b.cd", "RETAIL",
                                         {"https://a.cd", "https://b.cd"}));
    // These maps are compared directly, without going through JSON, so the websites have to be
    // written as a QVariantList, the type in which they arrive.
    EXPECT_EQ(lastArgs(), (QVariantMap{{"tenantId", "t1"},
                                       {"about", " Le meilleur "},
                                       {"address", "Gombe"},
                                       {"description", "Pagnes"},
                                       {"email", "a@b.cd"},
                                       {"vertical", "RETAIL"},
                                       {"websites", QVariantList{"https://a.cd", "https://b.cd"}}}));

    answer("whatsappSetLogo", QVariantMap{});
    await(repository().enregistrerLogo("/9j/4AAQ", "image/jpeg"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"tenantId", "t1"}, {"base64", "/9j/4AAQ"}, {"mimeType", "image/jpeg"}}));
}

TEST_F(WhatsappAdminRepositoryTest, DelierReadsTheUnsubscriptionAndMetasError)
{
    // The error code comes as a number and is kept as text, so 190 reads as "190".
    answer("whatsappUnlink", QVariantMap{{"desabonne", true}, {"erreurMeta", 190}});
    const auto done = await(repository().delier("DELIER Awa"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"tenantId", "t1"}, {"confirmation", "DELIER Awa"}}));
    EXPECT_TRUE(done.desabonne);
    EXPECT_EQ(done.erreurMeta, "190");

    // The text "true" does not count as unsubscribed; only a real boolean does. An error that is
    // null or missing gives empty text.
    for (const QVariantMap& reply : {QVariantMap{}, QVariantMap{{"desabonne", "true"}, {"erreurMeta", QVariant::fromValue(nullptr)}}}) {
        answer("whatsappUnlink", reply);
        const auto partial = await(repository().delier("x"));
        EXPECT_FALSE(partial.desabonne);
        EXPECT_EQ(partial.erreurMeta, "");
    }
}

TEST_F(WhatsappAdminRepositoryTest, RefusalsKeepTheServersWordsOtherFailuresTheOperationsSentence)
{
    // The server's sentence has to come through unchanged for each operation, ahead of the
    // operation's own wording.
    for (const Operation& op : operations()) {
        server.on(op.function, [](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Réservé aux administrateurs.", 403);
        });
        EXPECT_EQ(adminFailureOf([&] { op.run(repository()); }), "Réservé aux administrateurs.") << op.function;
    }

    // An unreadable state is not the server's refusal.
    answer("whatsappStatus", QVariantMap{{"etat", QVariantMap{{"numero", "x"}}}});
    EXPECT_EQ(adminFailureOf([&] { await(repository().etat()); }), "État indisponible. Vérifiez votre connexion.");

    // No answer at all: the client's own network sentence.
    QString host;
    {
        // Destroyed with this block, leaving an address at which nobody answers.
        FakeFunctionsServer gone;
        host = gone.url();
    }
    const WhatsappAdminRepository unreachable(QStringLiteral("t1"), CallableClient(host, nullptr));
    for (const Operation& op : operations())
        EXPECT_EQ(adminFailureOf([&] { op.run(unreachable); }), "Réseau indisponible. Vérifiez votre connexion.")
            << op.function;
}
