/*
 * Tests how SocialRepository lists, connects and disconnects social accounts through callable
 * functions. A test sets the answer for a function, calls the operation on a new repository, and
 * checks the parsed result and the last arguments the server recorded. Reading is lenient about
 * absent members but strict about malformed ones, and a refusal from the server comes back as an
 * exception with its message.
 */
#include "mail/data/social_repository.h"

#include "base/errors.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CallableClient;
using data::CompteSocial;
using data::SocialRepository;
using test::await;
using test::FakeFunctionsServer;

namespace {

class SocialRepositoryTest : public ::testing::Test {
protected:
    // Each call builds a new repository on the same server, so the registered answers and recorded
    // requests are what carries over between operations.
    SocialRepository repository() const { return SocialRepository(CallableClient(server.url(), nullptr)); }
    void answer(const QString& name, QVariant result)
    {
        server.on(name, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }
    // Only valid once a request has been received; constLast() needs a non-empty list.
    QVariantMap lastArgs() const { return server.requests().constLast().data.toMap(); }

    FakeFunctionsServer server;
};

} // namespace

TEST_F(SocialRepositoryTest, EtatReadsAccountsInTheServersOrderWithTolerantDefaults)
{
    // The first account has a numeric id too large for 32 bits, which must become text with every
    // digit kept. The second omits its id and name, which must read as empty strings, and
    // "abonnee", which must read as false.
    answer("etatReseauSocial",
           QVariantMap{{"comptes", QVariantList{QVariantMap{{"reseau", "facebook"},
                                                            {"compteId", 102938475601234LL},
                                                            {"nom", "Boutique"},
                                                            {"abonnee", true},
                                                            {"vivant", "true"}},
                                                QVariantMap{{"reseau", "instagram"}, {"raison", "expiré"}}}}});
    const QList<CompteSocial> comptes = await(repository().etat());
    // Stops the test here if the count is wrong, as the lines below index both entries.
    ASSERT_EQ(comptes.size(), 2);
    EXPECT_EQ(comptes[0].reseau, "facebook");
    EXPECT_EQ(comptes[0].compteId, "102938475601234");
    EXPECT_EQ(comptes[0].nom, "Boutique");
    EXPECT_TRUE(comptes[0].abonnee);
    EXPECT_FALSE(comptes[0].vivant); // only the boolean true counts
    EXPECT_EQ(comptes[1].compteId, "");
    EXPECT_EQ(comptes[1].nom, "");
    EXPECT_FALSE(comptes[1].abonnee);
    EXPECT_EQ(comptes[1].raison, QStringLiteral("expiré"));
    EXPECT_EQ(lastArgs(), QVariantMap{});

    answer("etatReseauSocial", QVariantMap{});
    // An answer without "comptes" means no accounts, not a failure.
    EXPECT_TRUE(await(repository().etat()).isEmpty());
}

TEST_F(SocialRepositoryTest, MalformedMembersFailTheWholeAnswer)
{
    // The fault sits one level deeper each time: the list is a string, then an entry is a number,
    // then an entry's name is a number.
    const QList<QVariant> answers{QVariantMap{{"comptes", "nope"}},
                                  QVariantMap{{"comptes", QVariantList{42}}},
                                  QVariantMap{{"comptes", QVariantList{QVariantMap{{"nom", 12}}}}}};
    for (const QVariant& a : answers) {
        answer("etatReseauSocial", a);
        EXPECT_THROW(await(repository().etat()), UserFacingError) << a.toString().toStdString();
    }
}

TEST_F(SocialRepositoryTest, ConnecterSendsTrimmedValuesAndReadsTheSubscription)
{
    answer("connecterReseauSocial", QVariantMap{{"abonnee", true}, {"nom", "Ma page"}});
    // The account id comes first and the network second. Spaces around the id are stripped, as are
    // the spaces and newline around the token.
    const auto ok = await(repository().connecter("  1234 ", "facebook", "  EAAB-token \n"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"reseau", "facebook"}, {"compteId", "1234"}, {"token", "EAAB-token"}}));
    EXPECT_TRUE(ok.abonnee);
    EXPECT_EQ(ok.nom, "Ma page");
    EXPECT_EQ(ok.raison, "");

    // "yes" is not the boolean true, so the account counts as not subscribed, yet the call itself
    // succeeds. The reason is read from "abonnementRaison" here, whereas etat() reads "raison".
    answer("connecterReseauSocial", QVariantMap{{"abonnee", "yes"}, {"abonnementRaison", "permission manquante"}});
    const auto partial = await(repository().connecter("1", "instagram", "t"));
    EXPECT_FALSE(partial.abonnee);
    EXPECT_EQ(partial.nom, "");
    EXPECT_EQ(partial.raison, "permission manquante");
}

TEST_F(SocialRepositoryTest, DeconnecterSendsItsArgumentsUntouchedAndPassesRefusalsOn)
{
    answer("deconnecterReseauSocial", QVariantMap{});
    // Unlike connecter, this call keeps the spaces, so " 77 " reaches the server as it is.
    await(repository().deconnecter(" 77 ", "instagram"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"reseau", "instagram"}, {"compteId", " 77 "}}));

    server.on("deconnecterReseauSocial", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("PERMISSION_DENIED", QStringLiteral("Réservé à l'administrateur."), 403);
    });
    try {
        await(repository().deconnecter("77", "instagram"));
        // Ends the test if the refusal is lost. Only CallableException is caught below, so another
        // exception type also fails the test.
        FAIL() << "expected a refusal";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Réservé à l'administrateur."));
    }
}
