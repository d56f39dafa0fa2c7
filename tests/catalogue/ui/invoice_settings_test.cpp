/*
 * Pins down how the invoice settings record is read, written and stored. The first tests convert
 * between the record and a plain map without any cloud: reading replaces missing or mistyped
 * values with defaults, and writing gives a fixed set of keys with most texts trimmed. The later
 * tests send the same record through the catalogue repository to a test cloud. They check what a
 * save replaces, what it leaves alone and when it renames the workspace.
 */
#include "catalogue/data/catalog_repository.h"
#include "common/models/invoice_settings.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace zerya;
using models::InvoiceSettings;

namespace {

// What every document reader gets for a workspace that never saved its
// settings, and for values of the wrong type.
TEST(InvoiceSettingsRecord, ReadingTolerantlyAndStrictly)
{
    const InvoiceSettings empty;
    // Values are checked by type, not converted. QVariant would turn the text "16" into 16 and
    // both "true" and 1 into true, yet here they give 0 and false. Integers are the exception for
    // the rate: 16 reads as 16.0. Texts keep their outer spaces when read, since trimming belongs
    // to writing.
    const struct {
        const char* name;
        QVariantMap stored;
        std::function<bool(const InvoiceSettings&)> check;
    } cases[] = {
        {"no document", {}, [&](const InvoiceSettings& s) {
             return s == empty && s.devise == u"USD" && !s.tvaEnabled && s.tvaMode == u"global" && s.tvaPercent == 0
                    && s.receiptTemplateLang == u"fr" && !s.demoFeesEnabled;
         }},
        {"integer rate", {{"tvaPercent", 16}}, [](const InvoiceSettings& s) { return s.tvaPercent == 16.0; }},
        {"real rate", {{"tvaPercent", 18.5}}, [](const InvoiceSettings& s) { return s.tvaPercent == 18.5; }},
        {"text rate", {{"tvaPercent", "16"}}, [](const InvoiceSettings& s) { return s.tvaPercent == 0; }},
        {"null rate", {{"tvaPercent", QVariant()}}, [](const InvoiceSettings& s) { return s.tvaPercent == 0; }},
        {"flags as text", {{"demoFeesEnabled", "true"}, {"tvaEnabled", "true"}, {"tvaIncluse", "true"}},
         [](const InvoiceSettings& s) { return !s.demoFeesEnabled && !s.tvaEnabled && !s.tvaIncluse; }},
        {"flags as numbers", {{"demoFeesEnabled", 1}, {"tvaEnabled", 1}, {"tvaIncluse", 1}},
         [](const InvoiceSettings& s) { return !s.demoFeesEnabled && !s.tvaEnabled && !s.tvaIncluse; }},
        {"true flags", {{"demoFeesEnabled", true}, {"tvaEnabled", true}, {"tvaIncluse", true}},
         [](const InvoiceSettings& s) { return s.demoFeesEnabled && s.tvaEnabled && s.tvaIncluse; }},
        {"texts untrimmed", {{"companyName", "  Kivu SARL "}, {"devise", " cdf"}},
         [](const InvoiceSettings& s) { return s.companyName == u"  Kivu SARL " && s.devise == u" cdf"; }},
        {"null texts take defaults", {{"devise", QVariant()}, {"receiptTemplateLang", QVariant()}, {"tvaMode", QVariant()}},
         [](const InvoiceSettings& s) {
             // Null counts as absent, so these texts get their defaults rather than becoming
             // empty.
             return s.devise == u"USD" && s.receiptTemplateLang == u"fr" && s.tvaMode == u"global";
         }},
        {"a number in a text", {{"phone", 243810000000LL}, {"devise", 12}},
         [](const InvoiceSettings& s) { return s.phone.isEmpty() && s.devise == u"USD"; }},
        {"other keys ignored", {{"updatedAt", QDateTime::currentDateTimeUtc()}, {"displayName", "X"}},
         [&](const InvoiceSettings& s) { return s == empty; }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.check(InvoiceSettings::fromMap(c.stored))) << c.name;
}

// Each trimmed field gets spaces, tabs or line breaks around it, so one left untrimmed shows up.
// Currency and mode are written exactly as held, which lets a save return an untouched " cdf"
// unchanged.
TEST(InvoiceSettingsRecord, WritingTrimsAllTextsButCurrencyAndMode)
{
    InvoiceSettings s;
    s.companyName = QStringLiteral("  Kivu SARL ");
    s.address = QStringLiteral(" Av. du Port 4\n");
    s.phone = QStringLiteral(" +243 81 ");
    s.email = QStringLiteral(" a@b.cd ");
    s.rccm = QStringLiteral(" CD/GOM/1 ");
    s.idNational = QStringLiteral(" 01-23 ");
    s.mention = QStringLiteral(" Une marque ");
    s.footer = QStringLiteral("\tMerci\n");
    s.logoUrl = QStringLiteral(" https://x/y.png ");
    s.devise = QStringLiteral(" cdf");
    s.crmIdm = QStringLiteral(" 42 ");
    s.receiptTemplate = QStringLiteral(" recu ");
    s.receiptTemplateLang = QStringLiteral(" fr_FR ");
    s.tvaMode = QStringLiteral(" produit");
    s.tvaPercent = 16;
    const QVariantMap m = s.toMap();

    // The size and the loop work together: 18 entries that include all 18 stored keys leave no
    // room for an extra one. A new field has to be added to both toMap() and storedKeys(), and to
    // the list below, which also fixes the order.
    EXPECT_EQ(m.size(), 18);
    for (const QString& key : InvoiceSettings::storedKeys())
        EXPECT_TRUE(m.contains(key)) << key.toStdString();
    EXPECT_EQ(InvoiceSettings::storedKeys(),
              (QStringList{"tvaEnabled", "tvaMode", "tvaPercent", "tvaIncluse", "companyName", "address", "phone",
                           "email", "rccm", "idNational", "mention", "footer", "logoUrl", "devise", "crmIdm",
                           "demoFeesEnabled", "receiptTemplate", "receiptTemplateLang"}));

    // Holds the 14 text keys; the other four are the rate and three flags.
    const struct {
        const char* key;
        QString value;
    } texts[] = {
        {"companyName", "Kivu SARL"}, {"address", "Av. du Port 4"}, {"phone", "+243 81"}, {"email", "a@b.cd"},
        {"rccm", "CD/GOM/1"}, {"idNational", "01-23"}, {"mention", "Une marque"}, {"footer", "Merci"},
        {"logoUrl", "https://x/y.png"}, {"devise", " cdf"}, {"crmIdm", "42"}, {"receiptTemplate", "recu"},
        {"receiptTemplateLang", "fr_FR"}, {"tvaMode", " produit"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(m.value(t.key).toString(), t.value) << t.key;
    EXPECT_EQ(m.value("tvaPercent").typeId(), QMetaType::Double);
    EXPECT_EQ(m.value("tvaPercent").toDouble(), 16.0);
    EXPECT_EQ(m.value("tvaEnabled").typeId(), QMetaType::Bool);
}

// A rate stored as the integer 16 changes type on its first trip through the record: it is read
// into a double and written back as 16.0, so code comparing stored values must not count on the
// integer type.
TEST(InvoiceSettingsRecord, AnIntegerRateComesBackAsAReal)
{
    const InvoiceSettings read = InvoiceSettings::fromMap({{"tvaPercent", 16}});
    const QVariant written = read.toMap().value("tvaPercent");
    EXPECT_EQ(written.typeId(), QMetaType::Double);
    EXPECT_EQ(written.toDouble(), 16.0);
}

class InvoiceRepositoryTest : public ::testing::Test {
protected:
    // Signs in before the first write. The old display name is the marker that later shows whether
    // a save renamed the workspace.
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        test::await(cloud.documents()->doc("tenants/t1").set({{"displayName", "Ancien nom"}}, true));
    }
    cloud::DocumentSnapshot stored(const QString& path)
    {
        return test::await(cloud.documents()->doc(path).get(cloud::Source::Server));
    }

    // Members are built in the order they are declared, and the repository takes its store from
    // the fixture, so "cloud" has to stay above it.
    test::CloudFixture cloud;
    data::CatalogRepository repository{QStringLiteral("t1"), cloud.documents()};
};

// SetUp writes only the workspace document, so there is no invoice record to read. That must give
// the default record, not an error.
TEST_F(InvoiceRepositoryTest, NoDocumentReadsAsTheEmptyRecord)
{
    EXPECT_EQ(test::await(repository.fetchInvoice()), InvoiceSettings());
}

// The receipt template has a second writer; other keys must survive a save,
// and the workspace's name only follows a real company name.
TEST_F(InvoiceRepositoryTest, SavingMergesAndNamesTheWorkspaceOnlyWithARealName)
{
    // "banque" isn't a key of the record, so it shows what merging preserves. The two template
    // keys do belong to it, so the next save overwrites them with the record's own values, an
    // empty name and "fr".
    test::await(cloud.documents()
                    ->doc("tenants/t1/automations/invoice")
                    .set({{"receiptTemplate", "recu_vital"}, {"receiptTemplateLang", "en"}, {"banque", "Equity"}}));

    // Three spaces trim to nothing, so this counts as having no company name and the workspace
    // keeps "Ancien nom". The rate is set to show that the rest of the record is saved all the
    // same.
    InvoiceSettings blank;
    blank.companyName = QStringLiteral("   ");
    blank.tvaPercent = 16;
    test::await(repository.saveInvoice(blank));
    auto doc = stored("tenants/t1/automations/invoice");
    EXPECT_EQ(doc.get("banque").toString(), QStringLiteral("Equity"));
    EXPECT_EQ(doc.get("receiptTemplate").toString(), QString()); // the whole record replaces them
    EXPECT_EQ(doc.get("receiptTemplateLang").toString(), QStringLiteral("fr"));
    EXPECT_TRUE(doc.data.contains("updatedAt"));
    EXPECT_EQ(doc.get("tvaPercent").toDouble(), 16.0);
    EXPECT_EQ(stored("tenants/t1").get("displayName").toString(), QStringLiteral("Ancien nom"));

    // Only the name differs from the previous save, so the change of display name can come from
    // nothing else. It is stored trimmed in both documents.
    InvoiceSettings named = blank;
    named.companyName = QStringLiteral("  Kivu SARL ");
    test::await(repository.saveInvoice(named));
    EXPECT_EQ(stored("tenants/t1").get("displayName").toString(), QStringLiteral("Kivu SARL"));
    EXPECT_EQ(stored("tenants/t1/automations/invoice").get("companyName").toString(), QStringLiteral("Kivu SARL"));

    // The document now also holds "banque" and "updatedAt", which reading ignores. The name comes
    // back trimmed, so a record read after a save can differ from the one that was passed in.
    const InvoiceSettings back = test::await(repository.fetchInvoice());
    EXPECT_EQ(back.companyName, QStringLiteral("Kivu SARL"));
    EXPECT_EQ(back.tvaPercent, 16.0);
}

} // namespace
