/*
 * Checks which addresses a web page may carry, how a page converts to and from its stored map, and
 * what the repository keeps when a page is saved again. Validation is driven by two tables, one of
 * refused addresses with the message expected, one of addresses that must give no message. The
 * repository test runs its steps in order on one document: save, add cache fields beside the
 * repository, save again, drop the cache date, then list. It reads the raw stored map between
 * steps because the question is which keys survive.
 */
#include "agent/data/web_page_repository.h"
#include "agent/models/web_page.h"

#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using models::WebPage;

namespace {

// These texts are compared word for word with what valider returns, so rewording a message in the
// model means rewording it here too.
const QString kWebTestMissing = QStringLiteral("Adresse obligatoire.");
const QString kWebTestIncomplete = QStringLiteral("Adresse incomplète — commencez par https://");
const QString kWebTestScheme = QStringLiteral("Seules les adresses http et https sont acceptées.");
const QString kWebTestInternal = QStringLiteral("Cette adresse est interne : elle n'est pas publique.");

TEST(WebPage, ValiderRefusesWhatIsNotAPublicSite)
{
    const std::pair<const char*, QString> refused[] = {
        {"", kWebTestMissing},
        {"   ", kWebTestMissing},
        {"brevlo.com/ecoles", kWebTestIncomplete},
        {"https://", kWebTestIncomplete},
        {"https:ecoles", kWebTestIncomplete},
        {"ftp://brevlo.com/guide", kWebTestScheme},
        {"javascript://brevlo.com", kWebTestScheme},
        // Names that never leave the network.
        {"http://LOCALHOST:8080/", kWebTestInternal},
        {"http://localhost./", kWebTestInternal},
        {"http://admin.localhost/", kWebTestInternal},
        {"https://imprimante.local/", kWebTestInternal},
        {"https://wiki.corp.internal/", kWebTestInternal},
        // IPv4 blocks, and the short forms QUrl writes out in full.
        {"http://0.0.0.0/", kWebTestInternal},
        {"http://0.1.2.3/", kWebTestInternal},
        {"http://10.0.0.1/", kWebTestInternal},
        {"http://100.64.0.1/", kWebTestInternal},
        {"http://100.127.255.254/", kWebTestInternal},
        {"http://127.0.0.1/", kWebTestInternal},
        {"http://127.1/", kWebTestInternal},
        {"http://2130706433/", kWebTestInternal},
        {"http://0x7f.1/", kWebTestInternal},
        {"http://169.254.169.254/latest/meta-data", kWebTestInternal},
        {"http://172.16.0.1/", kWebTestInternal},
        {"http://172.20.0.5/", kWebTestInternal},
        {"http://172.31.255.255/", kWebTestInternal},
        {"http://192.0.0.8/", kWebTestInternal},
        {"http://192.0.2.10/", kWebTestInternal},
        {"https://192.168.1.10/", kWebTestInternal},
        {"http://198.18.0.1/", kWebTestInternal},
        {"http://198.19.255.1/", kWebTestInternal},
        {"http://198.51.100.7/", kWebTestInternal},
        {"http://203.0.113.9/", kWebTestInternal},
        {"http://224.0.0.251/", kWebTestInternal},
        {"http://240.0.0.1/", kWebTestInternal},
        {"http://255.255.255.255/", kWebTestInternal},
        // IPv6, mapped forms included.
        {"http://[::]/", kWebTestInternal},
        {"http://[::1]:8080/", kWebTestInternal},
        {"http://[fc00::1]/", kWebTestInternal},
        {"http://[fd12:3456::1]/", kWebTestInternal},
        {"http://[fe80::1]/", kWebTestInternal},
        {"http://[ff02::1]/", kWebTestInternal},
        {"http://[2001:db8::1]/", kWebTestInternal},
        {"http://[::ffff:127.0.0.1]/", kWebTestInternal},
        {"http://[::ffff:10.1.2.3]/", kWebTestInternal},
        {"http://[::ffff:c0a8:10a]/", kWebTestInternal},
    };
    // The address is streamed into the failure text because the rows share four messages, which
    // would not tell which row failed.
    for (const auto& [address, message] : refused)
        EXPECT_EQ(WebPage::valider(QString::fromUtf8(address)), std::optional<QString>(message)) << address;

    const char* accepted[] = {
        "https://brevlo.com/ecoles",
        "http://www.exemple.cd/tarifs?ville=kinshasa",
        "  https://Docs.Brevlo.com/guide  ",
        "http://172.32.0.5/",
        "http://172.15.255.255/",
        "http://100.128.0.1/",
        "http://8.8.8.8/",
        "http://[2606:4700::1111]/",
        "http://[::ffff:8.8.8.8]/",
        "https://10.brevlo.com/",
        "https://localhost.brevlo.com/",
    };
    for (const char* address : accepted)
        EXPECT_EQ(WebPage::valider(QString::fromUtf8(address)), std::nullopt) << address;
}

TEST(WebPage, ReadsAndWritesItsDocument)
{
    // fetchError is present but null, the other keys are absent: both cases must fall back to
    // defaults, and a page without the enabled key counts as enabled.
    const WebPage blank = WebPage::fromMap(QStringLiteral("p1"), {{QStringLiteral("fetchError"), QVariant()}});
    EXPECT_TRUE(blank.enabled);
    EXPECT_EQ(blank.cachedChars, 0);
    EXPECT_EQ(blank.fetchError, QString());
    EXPECT_FALSE(WebPage::fromMap(QStringLiteral("p2"), {{QStringLiteral("enabled"), false}}).enabled);
    // A count stored with decimals is cut, not rounded: 1234.7 gives 1234 where rounding would
    // give 1235.
    EXPECT_EQ(WebPage::fromMap(QStringLiteral("p3"), {{QStringLiteral("cachedChars"), 1234.7}}).cachedChars, 1234);

    WebPage page;
    page.label = QStringLiteral(" Guide ");
    page.url = QStringLiteral(" https://brevlo.com ");
    page.description = QStringLiteral(" Paie ");
    page.cachedChars = 10;
    // The map holds trimmed texts and the enabled flag given to copyWith. cachedChars was set to
    // 10 and must stay out, so that a page held in memory does not carry an old count into a
    // write.
    EXPECT_EQ(page.copyWith(false).toMap(), (QVariantMap{{"label", "Guide"},
                                                         {"url", "https://brevlo.com"},
                                                         {"description", "Paie"},
                                                         {"enabled", false}}));
}

TEST(WebPageRepository, ListsByTitleAndKeepsTheCloudFields)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    const data::WebPageRepository repo(QStringLiteral("t1"), cloud.documents());
    WebPage brochure;
    brochure.label = QStringLiteral("Brochure");
    brochure.url = QStringLiteral("https://brevlo.com/brochure");
    const QString id = test::await(repo.save(brochure));
    WebPage avis;
    avis.label = QStringLiteral("avis clients");
    test::await(repo.save(avis));
    const QString path = QStringLiteral("tenants/t1/webPages/") + id;
    const QVariantMap cloudFields{{"cachedChars", 900}, {"cachedAt", QDateTime::currentDateTimeUtc()}};
    // Written straight to the document, since toMap leaves the cached count out and the repository
    // could not put it there.
    test::await(cloud.documents()->doc(path).set(cloudFields, true));

    // With its id set, the page is saved over the same document; without it the list at the end
    // would not hold exactly two pages.
    brochure.id = id;
    brochure.description = QStringLiteral("Tout en un");
    test::await(repo.save(brochure));
    QVariantMap stored = test::await(cloud.documents()->doc(path).get(cloud::Source::Server)).data;
    EXPECT_EQ(stored.value("cachedChars").toInt(), 900);
    EXPECT_TRUE(stored.contains("cachedAt"));
    EXPECT_TRUE(stored.contains("createdAt"));
    // Only the date goes. The count of 900 is still there afterwards.
    test::await(repo.invalidateCache(id));
    stored = test::await(cloud.documents()->doc(path).get(cloud::Source::Server)).data;
    EXPECT_FALSE(stored.contains("cachedAt"));
    EXPECT_EQ(stored.value("cachedChars").toInt(), 900);

    const QList<WebPage> listed = test::firstValue(repo.watch());
    // Stops the test here on a wrong size, as the at() calls below need two entries.
    ASSERT_EQ(listed.size(), 2);
    // Titles sort without regard to case: by character code the capital B would come before the
    // small a. This page was also saved second, so the order is not that of the saves.
    EXPECT_EQ(listed.at(0).label, QStringLiteral("avis clients"));
    EXPECT_EQ(listed.at(1).description, QStringLiteral("Tout en un"));
}

} // namespace
