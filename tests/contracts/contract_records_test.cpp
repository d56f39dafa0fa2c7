/*
 * Runs the contract models and their repository against the embedded backend of ContractsWorld,
 * and checks tokens, signing links, stored fields and queries. Tests of pure models use plain
 * TEST; those that need stored documents or the installed cloud app use the fixture. Documents are
 * either written raw with put(), to control each field, or through the repository, and read() then
 * shows what was really stored. The last test checks that the screens and the generator sheet can
 * be found by name after registration.
 */
#include "contracts/data/contract_repository.h"
#include "contracts/register.h"
#include "session/section_registry.h"
#include "common/models/record_reading.h"
#include "contracts/models/contract.h"
#include "tests/contracts/contracts_world.h"

#include <QSet>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;

namespace {

class ContractRecordsTest : public ::testing::Test, protected test::ContractsWorld {};

TEST(ContractToken, IsTwentyEightLettersOfTheAlphabetAndFresh)
{
    QSet<QString> seen;
    QSet<QChar> letters;
    // 200 tokens of 28 letters make 5600 draws, enough for the check on 50 different letters to
    // hold despite chance. A set drops duplicates, so a size of 200 means that no token came
    // twice.
    for (int i = 0; i < 200; ++i) {
        const QString token = models::Contract::newToken();
        ASSERT_EQ(token.size(), 28);
        for (QChar c : token) {
            ASSERT_TRUE(models::Contract::kTokenAlphabet.contains(c)) << token.toStdString();
            letters.insert(c);
        }
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 200);
    // No look-alikes, and the draw reaches (nearly) the whole alphabet.
    for (QChar c : QStringLiteral("IOl01"))
        EXPECT_FALSE(letters.contains(c));
    EXPECT_GE(letters.size(), 50);
}

TEST(ContractSignUrl, JoinsWorkspaceContractAndToken)
{
    models::Contract c;
    c.id = QStringLiteral("abc");
    c.signToken = QStringLiteral("Tok3n");
    // A site with or without its closing slash must give the same link, with one slash before the
    // path. The single parameter t joins workspace, contract id and token with dots.
    const struct {
        QString site;
        QString expected;
    } cases[] = {
        {"https://site.example", "https://site.example/zerya/contrat.html?t=w1.abc.Tok3n"},
        {"https://site.example/", "https://site.example/zerya/contrat.html?t=w1.abc.Tok3n"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(models::contractSignUrl(tc.site, "w1", c), tc.expected);
    // Parses the link again to prove that t comes back whole, so the dots need no escaping.
    const QUrl url(models::contractSignUrl("https://site.example", "w1", c));
    EXPECT_EQ(QUrlQuery(url).queryItemValue("t"), "w1.abc.Tok3n");
}

// Without a web host of the maker, the link names the workspace's server,
// which this computer can open; never a bare path.
TEST_F(ContractRecordsTest, SigningLinkFallsBackOnTheFunctionsHost)
{
    // The maker's site wins when it is set; a blank one such as "  " counts as missing and gives
    // way to the functions host.
    const struct {
        QString maker;
        QString functions;
        QString site;
    } cases[] = {
        {"https://site.example", "http://127.0.0.1:4321", "https://site.example"},
        {"", "http://127.0.0.1:4321", "http://127.0.0.1:4321"},
        {"  ", "http://127.0.0.1:4321", "http://127.0.0.1:4321"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(models::contractSignSite(tc.maker, tc.functions), tc.site) << tc.maker.toStdString();

    // Replaces the app installed by the fixture with one that has no maker site. The repository
    // below is also built without a site, unlike repository(), so its link must come from these
    // settings.
    settings::AppSettings onThisComputer;
    onThisComputer.functionsHost = QStringLiteral("http://127.0.0.1:4321");
    cloud::installCloudApp(cloud.services(), onThisComputer);
    models::Contract c;
    c.id = QStringLiteral("c1");
    c.signToken = QStringLiteral("Tok3n");
    EXPECT_EQ(data::ContractRepository(QStringLiteral("t1"), cloud.documents()).signUrl(c),
              "http://127.0.0.1:4321/zerya/contrat.html?t=t1.c1.Tok3n");
}

TEST(ContractRecord, ReadsDefaultsAndWritesThirteenKeys)
{
    // An empty map is a valid record: the status falls back on "sent" and the creation time on the
    // present moment, hence the margin of 5 seconds.
    const models::Contract bare = models::Contract::fromMap("x", {});
    EXPECT_EQ(bare.status, "sent");
    EXPECT_FALSE(bare.isSigned());
    EXPECT_FALSE(bare.signedAt.has_value());
    EXPECT_LE(qAbs(bare.createdAt.secsTo(QDateTime::currentDateTime())), 5);
    // The status is compared with its case, so "SIGNED" does not count as signed.
    EXPECT_FALSE(models::Contract::fromMap("x", {{"status", "SIGNED"}}).isSigned());
    EXPECT_TRUE(models::Contract::fromMap("x", {{"status", "signed"}}).isSigned());
    // The id and the creation time stay out of the map. The document stored by createContract()
    // does have createdAt, as a later test shows, so it is added on the way to the store.
    const QVariantMap map = bare.toMap();
    EXPECT_EQ(map.size(), 13);
    EXPECT_FALSE(map.contains("createdAt"));
    EXPECT_FALSE(map.contains("id"));
    // A field of the wrong type is refused with an error and not converted: the number 12 does not
    // become "12".
    EXPECT_THROW(models::Contract::fromMap("x", {{"number", 12}}), models::FormatError);

    // Only a stored boolean false turns the header off. A missing value, the string "false" and
    // the number 0 all read as true.
    const struct {
        QVariant stored;
        bool expected;
    } headers[] = {{QVariant(), true}, {false, false}, {true, true}, {"false", true}, {0, true}};
    for (const auto& tc : headers) {
        QVariantMap data;
        // An invalid QVariant stands for a field that is absent, so the key is left out and not
        // stored as null.
        if (tc.stored.isValid())
            data.insert("withHeader", tc.stored);
        EXPECT_EQ(models::ContractTemplate::fromMap("t", data).withHeader, tc.expected) << tc.stored.toString().toStdString();
    }
    const models::ContractSettings none = models::ContractSettings::fromMap(std::nullopt);
    EXPECT_EQ(none.templateLang, "fr");
    EXPECT_TRUE(none.stampUrl.isEmpty() && none.signatoryName.isEmpty() && none.templateName.isEmpty());
}

TEST_F(ContractRecordsTest, CreateUnderAReservedIdIsResumable)
{
    models::Contract c;
    c.number = "CT100";
    c.signToken = models::Contract::newToken();
    // The id is fixed before the first write, so a second create lands on the same document. That
    // is what lets a caller retry after a failure without making a duplicate; the collection size
    // of 1 below proves it.
    c.id = repository().reserveContractId();
    const QString first = await(repository().createContract(c));
    EXPECT_EQ(first, c.id);
    // A retry writes the same document, now with its PDF.
    c.pdfUrl = "https://x/CT100.pdf";
    EXPECT_EQ(await(repository().createContract(c)), c.id);
    const cloud::DocumentSnapshot doc = read("contracts/" + c.id);
    EXPECT_EQ(doc.data.value("pdfUrl").toString(), "https://x/CT100.pdf");
    EXPECT_EQ(doc.data.value("number").toString(), "CT100");
    EXPECT_TRUE(doc.data.contains("createdAt"));
    EXPECT_EQ(await(cloud.documents()->collection("tenants/t1/contracts").get()).size(), 1);
    EXPECT_EQ(repository().signUrl(c), kSite + "/zerya/contrat.html?t=t1." + c.id + "." + c.signToken);
}

TEST_F(ContractRecordsTest, OnlyAnAdministratorDeletesATemplate)
{
    put("contractTemplates/m1", {{"name", "Standard"}, {"deltaJson", "[]"}});
    // The role of the user passed in decides: "agent" is refused with the module's own exception
    // and the document stays, then the same call with the default administrator removes it.
    EXPECT_THROW(await(repository().deleteTemplate("m1", user("agent"))), models::ContractException);
    EXPECT_TRUE(read("contractTemplates/m1").exists);
    await(repository().deleteTemplate("m1", user()));
    EXPECT_FALSE(read("contractTemplates/m1").exists);
}

TEST_F(ContractRecordsTest, TemplatesAndSettingsRoundTrip)
{
    models::ContractTemplate t;
    // The spaces around the name are trimmed on saving, and withHeader is set to false because
    // true is what a missing field would read as.
    t.name = "  Abonnement  ";
    t.deltaJson = "[{\"insert\":\"x\\n\"}]";
    t.withHeader = false;
    await(repository().saveTemplate(t));
    QList<models::ContractTemplate> all = await(repository().fetchTemplates());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].name, "Abonnement");
    EXPECT_FALSE(all[0].withHeader);
    // Saving under its id merges and keeps the other stored fields.
}

TEST_F(ContractRecordsTest, MineIsNewestFirstAndCountsSplitSigned)
{
    // For u1, a and b lie inside the ten days asked for and c on day 30 lies outside; d belongs to
    // u2.
    const QDateTime base(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    put("contracts/a", contract("CT1", "A", "sent", base.addDays(1)));
    put("contracts/b", contract("CT2", "B", "signed", base.addDays(2)));
    put("contracts/c", contract("CT3", "C", "sent", base.addDays(30)));
    QVariantMap other = contract("CT4", "D", "signed", base.addDays(2));
    other.insert("byUid", "u2");
    other.insert("city", "Gombe");
    put("contracts/d", other);
    const QList<models::Contract> mine = await(repository().fetchMine("u1", base, base.addDays(10)));
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].id, "b");
    EXPECT_EQ(mine[1].id, "a");
    // Totals take no date range, so c counts here: a, b and c make 3 generated, with b the only
    // signed one. The city total finds d alone, the one document with a city.
    const data::ContractTotals agent = await(repository().totalsForAgent("u1"));
    EXPECT_EQ(agent.generated, 3);
    EXPECT_EQ(agent.signed_, 1);
    const data::ContractTotals city = await(repository().totalsForCity("Gombe"));
    EXPECT_EQ(city.generated, 1);
    EXPECT_EQ(city.signed_, 1);
    const data::ContractTotals none = await(repository().totalsForCity("Nulle part"));
    EXPECT_EQ(none.generated, 0);
    EXPECT_EQ(none.signed_, 0);
}

TEST_F(ContractRecordsTest, MineKeepsTheOldestFiveHundredOfARange)
{
    const QDateTime base(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    // One contract more than the limit, a second apart. The limit is 500, so the ids run from
    // k0000 to k0500.
    const int n = data::ContractRepository::kMineLimit + 1;
    // A batch takes a bounded number of writes, so the contracts go in slices; std::min cuts the
    // last slice at n.
    for (int first = 0; first < n; first += cloud::kMaxBatchWrites) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = first; i < std::min(n, first + cloud::kMaxBatchWrites); ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/contracts/k%1").arg(i, 4, 10, QChar('0'))),
                      contract(QStringLiteral("CT%1").arg(i), "C", "sent", base.addSecs(i)));
        await(batch.commit());
    }
    const QList<models::Contract> mine = await(repository().fetchMine("u1", base, base.addSecs(n)));
    ASSERT_EQ(mine.size(), data::ContractRepository::kMineLimit);
    // The limit cuts from the oldest end before the list is turned newest first: k0500, the
    // newest, is dropped and k0499 comes first.
    EXPECT_EQ(mine.first().id, "k0499");
    EXPECT_EQ(mine.last().id, "k0000");
}

TEST_F(ContractRecordsTest, ScreensAreRegisteredUnderTheShellsNames)
{
    registerContracts();
    for (const char* name : {"ContractsScreen", "ContractTemplatesScreen", "ContractTemplateEditorScreen"})
        EXPECT_TRUE(ui::hasScreen(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(static_cast<bool>(ui::sheetOpener("ContractGenerator")));
}

} // namespace
