/*
 * Checks FidelisationRepository in layers: the arguments it builds, the replies it reads, the
 * calls it makes and the follow-up files it streams. Argument and reply tests send no request and
 * compare plain values. Call tests register handlers on a FakeFunctionsServer before awaiting,
 * then read server.requests() to see what really left. The last test leaves the server out and
 * reads documents written through the cloud fixture.
 */
#include "clientbase/data/fidelisation_repository.h"

#include "common/models/record_reading.h"

#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::DemandeEnvoi;
using data::FidelisationRepository;
using data::MarqueEchelon;
using test::await;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The default role has no special standing, so for an "agent" the loyalty right rests on the flag
// alone. Passing "tenant_admin" tests the other way in.
models::AppUser frtUser(bool mayFidelisation, const QString& role = QStringLiteral("agent"))
{
    models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"),
                         QStringLiteral("t1"), role);
    user.canFidelisation = mayFidelisation;
    return user;
}

// The two flags are independent: `brevlo` changes what the payloads carry, `may` decides whether
// writes are allowed.
FidelisationRepository frtRepository(const FakeFunctionsServer& server, bool brevlo = false, bool may = true)
{
    return FidelisationRepository(frtUser(may), brevlo, data::CallableClient(server.url(), nullptr));
}

} // namespace

// The payloads in the order they are sent, with only the keys they carry.
TEST(FidelisationRepositoryArgs, PayloadsKeepTheirOrderAndOptionalKeys)
{
    // No handler is registered: the server only provides an address for the client, as building
    // arguments sends nothing.
    FakeFunctionsServer server;
    const FidelisationRepository plain = frtRepository(server);
    const FidelisationRepository brevlo = frtRepository(server, true);

    // withButton and remember are left at their defaults, which the expected payloads show as true
    // and false. They are sent even when untouched.
    DemandeEnvoi email;
    email.channel = "email";
    email.batchSize = 300;
    email.category = "expired";
    email.subject = "";
    email.body = "Bonjour";
    email.fromEmail = std::nullopt;
    DemandeEnvoi emailFull = email;
    emailFull.subject = "Votre abonnement";
    emailFull.fromEmail = "relance@zerya.cd";
    DemandeEnvoi whatsapp;
    whatsapp.channel = "whatsapp";
    whatsapp.batchSize = 1;
    whatsapp.conversationId = "c1";
    whatsapp.campaignId = "camp1";
    // Empty but set, which is not the same as absent: sendArgs() keeps an empty template name or
    // raw body, while it leaves out the empty subject of the e-mail above.
    whatsapp.templateName = "";
    whatsapp.rawBody = "Votre abonnement";
    whatsapp.remember = true;
    whatsapp.withButton = false;
    DemandeEnvoi lot;
    lot.channel = "whatsapp";
    lot.batchSize = 300;
    // The category mentions brevlo while the repository is in its default mode. The "brevlo" key
    // must follow the repository's mode, not this text.
    lot.category = "brevloAll";
    lot.templateName = "relance";
    lot.templateLang = "fr";
    lot.rawBody = "";

    // note and promisPour stay unset and must still be sent as empty strings, since a gesture
    // carries all eight keys whatever was filled in.
    MarqueEchelon marque;
    marque.conversationId = "c1";
    marque.echelon = "J-5";
    marque.type = "appel";
    marque.issue = "promesse";
    marque.clientName = "Awa";
    marque.finAbonnement = "2026-07-01";

    struct Case {
        const char* what;
        data::FidelisationArgs sent;
        data::FidelisationArgs expected;
    };
    // For the report, day 0 is a real value and is sent, whereas nullopt and an empty city leave
    // their key out. Negative days and offsets pass unchanged. A send is addressed either by
    // conversationId or by category, as the one-client and category rows show.
    const Case cases[] = {
        {"report, nothing asked", plain.reportArgs(std::nullopt, "", 60), {{"tzOffset", 60}}},
        {"report, exact day and branch", plain.reportArgs(0, "Kinshasa", -300),
         {{"tzOffset", -300}, {"exactDays", 0}, {"city", "Kinshasa"}}},
        {"report, point of sale", brevlo.reportArgs(-3, "", 0), {{"tzOffset", 0}, {"brevlo", true}, {"exactDays", -3}}},
        {"prefs", plain.prefsArgs(), {{"prefsOnly", true}}},
        {"prefs, point of sale", brevlo.prefsArgs(), {{"prefsOnly", true}, {"brevlo", true}}},
        {"e-mail, empty subject left out", plain.sendArgs(email, 60),
         {{"category", "expired"}, {"channel", "email"}, {"tzOffset", 60}, {"body", "Bonjour"}, {"withButton", true},
          {"remember", false}, {"batchSize", 300}}},
        {"e-mail, every text", plain.sendArgs(emailFull, 60),
         {{"category", "expired"}, {"channel", "email"}, {"tzOffset", 60}, {"subject", "Votre abonnement"},
          {"body", "Bonjour"}, {"fromEmail", "relance@zerya.cd"}, {"withButton", true}, {"remember", false},
          {"batchSize", 300}}},
        {"one client, point of sale, empty template name kept", brevlo.sendArgs(whatsapp, 0),
         {{"conversationId", "c1"}, {"channel", "whatsapp"}, {"tzOffset", 0}, {"templateName", ""},
          {"rawBody", "Votre abonnement"}, {"withButton", false}, {"remember", true}, {"batchSize", 1},
          {"campaignId", "camp1"}, {"brevlo", true}}},
        {"category, default mode carries no brevlo", plain.sendArgs(lot, 90),
         {{"category", "brevloAll"}, {"channel", "whatsapp"}, {"tzOffset", 90}, {"templateName", "relance"},
          {"templateLang", "fr"}, {"rawBody", ""}, {"withButton", true}, {"remember", false}, {"batchSize", 300}}},
        {"gesture", FidelisationRepository::marqueArgs(marque),
         {{"conversationId", "c1"}, {"echelon", "J-5"}, {"type", "appel"}, {"issue", "promesse"}, {"note", ""},
          {"promisPour", ""}, {"clientName", "Awa"}, {"finAbonnement", "2026-07-01"}}},
        {"removal", FidelisationRepository::marqueArgs(MarqueEchelon{}),
         {{"conversationId", ""}, {"echelon", ""}, {"type", ""}, {"issue", ""}, {"note", ""}, {"promisPour", ""},
          {"clientName", ""}, {"finAbonnement", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.sent, c.expected) << c.what;
}

// Text that is not a whole number falls back on 300: blank, "abc", and "12.5" too, which is not
// cut down to 12. A whole number is brought between 1 and 500, so "-4" gives 1 and "501" gives
// 500, and outer spaces do not count.
TEST(FidelisationRepositoryArgs, BatchSizeIsKeptWithinBounds)
{
    const std::pair<const char*, int> cases[] = {{" 120 ", 120}, {"", 300}, {"abc", 300}, {"12.5", 300},
                                                 {"0", 1},       {"-4", 1}, {"500", 500}, {"501", 500}};
    for (const auto& [text, size] : cases)
        EXPECT_EQ(data::tailleLotRelance(QString::fromLatin1(text)), size) << text;
}

TEST(FidelisationRepositoryReplies, ReadsReportPrefsAndSendResults)
{
    // An empty reply is valid and reads as an empty report, so a server that leaves members out
    // does not cause a failure.
    const data::RapportFidelisation none = FidelisationRepository::lireRapport({});
    EXPECT_TRUE(none.report.isEmpty());
    EXPECT_EQ(none.workersExcluded, 0);
    EXPECT_TRUE(none.prefs.isEmpty());

    // Fractions are cut, not rounded: 2.9 excluded workers read as 2. An entry of `prefs` that is
    // not a map is skipped, so one bad entry does not cost the user the others.
    const data::RapportFidelisation r = FidelisationRepository::lireRapport(
        {{"fidelisation", QVariantMap{{"tracked", 4}}},
         {"workersExcluded", 2.9},
         {"prefs", QVariantMap{{"expired", QVariantMap{{"templateName", "t"}, {"withButton", false}}},
                               {"lost", "pas une carte"}}}});
    EXPECT_EQ(r.report.tracked, 4);
    EXPECT_EQ(r.workersExcluded, 2);
    ASSERT_EQ(r.prefs.keys(), QStringList{"expired"});
    EXPECT_FALSE(r.prefs.value("expired").withButton);

    // An explicit null counts as absent and gives 0, and 12.6 remaining reads as 12.
    const data::EnvoiFidelisation e = FidelisationRepository::lireEnvoi(
        {{"campaignId", "camp1"}, {"recipients", 300}, {"remaining", 12.6}, {"sent", QVariant::fromValue(nullptr)}});
    EXPECT_EQ(e.campaignId, "camp1");
    EXPECT_EQ(e.recipients, 300);
    EXPECT_EQ(e.remaining, 12);
    EXPECT_EQ(e.sent, 0);
    // The campaign id stays optional: without one it is nullopt, which a caller can tell from an
    // empty id.
    EXPECT_FALSE(FidelisationRepository::lireEnvoi({}).campaignId.has_value());
}

// Absent members are tolerated, wrong kinds are not. Even "3" is refused as a count, because text
// is never converted to a number, nor the number 12 to a campaign id.
TEST(FidelisationRepositoryReplies, AMemberOfTheWrongKindFails)
{
    EXPECT_THROW(FidelisationRepository::lireRapport({{"fidelisation", "rien"}}), models::FormatError);
    EXPECT_THROW(FidelisationRepository::lireRapport({{"workersExcluded", "deux"}}), models::FormatError);
    EXPECT_THROW(FidelisationRepository::lireEnvoi({{"campaignId", 12}}), models::FormatError);
    EXPECT_THROW(FidelisationRepository::lireEnvoi({{"remaining", "3"}}), models::FormatError);
}

TEST(FidelisationRepositoryCalls, CallsTheFunctionsAndPassesTheServerSentence)
{
    FakeFunctionsServer server;
    server.on("fidelisationReport", [](const FakeFunctionsServer::Request& r) {
        // report() and prefs() call the same function and differ only by this key, so the handler
        // has to look at it to choose its reply.
        if (r.data.toMap().value("prefsOnly").toBool())
            return Reply::ok(QVariantMap{{"prefs", QVariantMap{{"lost", QVariantMap{{"rawBody", "b"}}}}}});
        return Reply::ok(QVariantMap{{"fidelisation", QVariantMap{{"tracked", 7}}}});
    });
    server.on("markSubscriptionStep", [](const FakeFunctionsServer::Request&) {
        return Reply::error("FAILED_PRECONDITION", "Ce client n'est pas suivi.", 400);
    });
    const FidelisationRepository repo = frtRepository(server, true);

    EXPECT_EQ(await(repo.report(std::nullopt, "")).report.tracked, 7);
    EXPECT_EQ(await(repo.prefs()).value("lost").rawBody, "b");
    MarqueEchelon marque;
    marque.conversationId = "c1";
    marque.echelon = "J-5";
    marque.type = "appel";
    // Caught by hand instead of with EXPECT_THROW, because the sentence matters: the server's own
    // text must reach the user unchanged. FAIL() covers the case where nothing is thrown.
    try {
        await(repo.marquerEchelon(marque));
        FAIL() << "no failure";
    } catch (const data::CallableException& e) {
        EXPECT_EQ(e.message(), "Ce client n'est pas suivi.");
    }
    const QList<FakeFunctionsServer::Request> calls = server.requests();
    // Guards the indexing below, and shows that each call sent exactly one request, the failed one
    // included.
    ASSERT_EQ(calls.size(), 3);
    // report() takes no offset from its caller, so only the presence of the key is checked and not
    // its value.
    EXPECT_TRUE(calls[0].data.toMap().contains("tzOffset"));
    EXPECT_EQ(calls[1].data.toMap(), (QVariantMap{{"prefsOnly", true}, {"brevlo", true}}));
    // No "brevlo" key here although the repository is in that mode: only reports, preferences and
    // sends carry it.
    EXPECT_EQ(calls[2].data.toMap(),
              (QVariantMap{{"conversationId", "c1"}, {"echelon", "J-5"}, {"type", "appel"}, {"issue", ""},
                           {"note", ""}, {"promisPour", ""}, {"clientName", ""}, {"finAbonnement", ""}}));
}

TEST(FidelisationRepositoryCalls, WritesNeedTheLoyaltyRight)
{
    FakeFunctionsServer server;
    // Both functions would answer with success, so the refusals below cannot come from the server.
    server.on("sendFidelisationCampaign", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{}); });
    server.on("markSubscriptionStep", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{}); });
    DemandeEnvoi demande;
    demande.channel = "whatsapp";
    demande.batchSize = 300;
    const FidelisationRepository refused = frtRepository(server, false, false);
    EXPECT_THROW(await(refused.send(demande)), data::CallableException);
    EXPECT_THROW(await(refused.marquerEchelon(MarqueEchelon{})), data::CallableException);
    // The right is checked before anything is sent: both writes failed and no request arrived.
    EXPECT_EQ(server.requests().size(), 0);

    // The flag is off, yet an administrator may write: the role is enough by itself.
    const FidelisationRepository admin(frtUser(false, "tenant_admin"), false, data::CallableClient(server.url(), nullptr));
    EXPECT_EQ(await(admin.send(demande)).remaining, 0);
    await(frtRepository(server).marquerEchelon(MarqueEchelon{}));
    // One request for the administrator's send, one for the agent who has the right; the two
    // refused writes still count for nothing.
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(FidelisationRepositorySuivis, DeliversTheWholeMapOfFiles)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    // Both files are written before suivis() is listened to, so the first value delivered can
    // already hold the two of them.
    await(cloud.documents()->doc("tenants/t1/subscriptionFollowups/c1").set({{"clos", true}}));
    await(cloud.documents()->doc("tenants/t1/subscriptionFollowups/c2").set({{"issue", "paye"}}));
    // The callable client gets an empty address because suivis() reads through the documents
    // passed last and calls no function.
    const FidelisationRepository repo(frtUser(true), false, data::CallableClient(QString(), nullptr), cloud.documents());
    const QMap<QString, models::SuiviAbonnement> files = test::firstValue(repo.suivis("t1"));
    // The map is keyed by document id. It must hold both files, even though each document sets a
    // different field and leaves the rest at its default.
    ASSERT_EQ(files.keys(), (QStringList{"c1", "c2"}));
    EXPECT_TRUE(files.value("c1").clos);
    EXPECT_EQ(files.value("c2").issue, models::IssueEchelon::paye);
    EXPECT_FALSE(files.value("c3").clos); // a client without a file reads as the empty file
}
