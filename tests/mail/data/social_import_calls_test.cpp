/*
 * Covers the history import, diagnostic and name recovery calls of SocialRepository. Each step
 * sets the fake server's answer, runs one operation on a fresh repository, then checks the
 * arguments sent or the value read. A missing member falls back to a default, while a member of
 * the wrong type makes the call fail.
 */
#include "mail/data/social_repository.h"

#include "base/errors.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CallableClient;
using data::SocialRepository;
using test::await;
using test::FakeFunctionsServer;

namespace {

class SocialImportCallsTest : public ::testing::Test {
protected:
    SocialRepository repository() const { return SocialRepository(CallableClient(server.url(), nullptr)); }
    // The handler keeps its own copy of the result, so it can answer after this method returns.
    // Calling again with the same name changes the next answer.
    void answer(const QString& name, QVariant result)
    {
        server.on(name, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }
    QVariantMap lastArgs() const { return server.requests().constLast().data.toMap(); }

    FakeFunctionsServer server;
};

} // namespace

TEST_F(SocialImportCallsTest, EachOperationSendsItsArgumentsAndReadsItsAnswer)
{
    // The double 12.0 is read as 12, and the two counts missing from this map become 0.
    answer("importerHistoriqueSocial", QVariantMap{{"publications", 3}, {"messages", 12.0}, {"fini", true}});
    const models::BilanImportSocial lot = await(repository().importerUnLot("instagram", "77"));
    // The caller passes only the network and the account; the repository adds "quoi" itself.
    EXPECT_EQ(lastArgs(), (QVariantMap{{"reseau", "instagram"}, {"compteId", "77"}, {"quoi", "tout"}}));
    EXPECT_EQ(lot, (models::BilanImportSocial{3, 0, 0, 12, true}));

    answer("reinitialiserImportSocial", QVariantMap{});
    await(repository().reinitialiserImport("facebook", "12"));
    EXPECT_EQ(lastArgs(), (QVariantMap{{"reseau", "facebook"}, {"compteId", "12"}}));

    answer("diagnostiquerSocial", QVariantMap{{"rapport", "Aucun abonnement."}});
    EXPECT_EQ(await(repository().diagnostiquer()), "Aucun abonnement.");
    EXPECT_EQ(lastArgs(), QVariantMap{});
    // A missing report gives an empty string, not an error.
    answer("diagnostiquerSocial", QVariantMap{});
    EXPECT_EQ(await(repository().diagnostiquer()), "");

    answer("retrouverLesNoms", QVariantMap{{"trouves", 3}, {"manques", 2}, {"total", 5}, {"raison", "Profils privés"}});
    const models::NomsRetrouves noms = await(repository().retrouverLesNoms());
    // The argument is the separator put between the counts and the server's reason.
    EXPECT_EQ(noms.message(QStringLiteral("\n")), "3 nom(s) retrouvé(s), 2 sans nom.\nProfils privés");
    EXPECT_EQ(noms.total, 5);
}

TEST_F(SocialImportCallsTest, AMalformedAnswerFails)
{
    // Each row has a known member with the wrong type. "2" and "3" are digits in text form, and
    // they are refused, not converted.
    const struct {
        const char* function;
        QVariantMap reply;
    } cases[] = {
        {"importerHistoriqueSocial", {{"fils", "2"}}},
        {"diagnostiquerSocial", {{"rapport", 1}}},
        {"retrouverLesNoms", {{"trouves", "3"}}},
    };
    for (const auto& c : cases) {
        answer(QString::fromLatin1(c.function), c.reply);
        const SocialRepository repo = repository();
        // Picks the operation matching the row. The final branch takes any other name, so a new
        // function in the table needs a branch of its own.
        const auto run = [&repo](const QString& function) -> void {
            if (function == u"importerHistoriqueSocial")
                await(repo.importerUnLot("facebook", "1"));
            else if (function == u"diagnostiquerSocial")
                await(repo.diagnostiquer());
            else
                await(repo.retrouverLesNoms());
        };
        EXPECT_THROW(run(QString::fromLatin1(c.function)), UserFacingError) << c.function;
    }
}
