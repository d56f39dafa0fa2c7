/*
 * Reads tenant documents held in a loosely typed map and checks the Tenant that comes out. Whole
 * documents go through read(), which calls Tenant::fromMap with a fixed operator id, while
 * parseColor, TenantModules::fromMap and headerName are also called directly so that their edge
 * cases fit in tables. Odd input does not fail a read: a field that cannot be used takes its
 * default.
 */
#include "common/models/tenant.h"

#include "printers.h"

#include <gtest/gtest.h>

using namespace zerya::models;

namespace {

const QString kOperator = u"zerya-hq"_qs;

// The default id differs from kOperator, so a test that passes no id gets an ordinary tenant
// without the operator's WhatsApp default.
Tenant read(const QVariantMap& data, const QString& id = u"t1"_qs)
{
    return Tenant::fromMap(id, data, kOperator);
}

} // namespace

TEST(Tenant, ParseColor)
{
    struct Case {
        const char* text;
        QRgb expected;
    };
    // Six digits get an opaque alpha, so 1A2B3C gives 0xFF1A2B3C, while eight digits carry their
    // own alpha first, so 80112233 stays 0x80112233. Three digits are doubled one by one: abc
    // becomes AABBCC.
    const Case cases[] = {
        {"", 0xFFE4322B},
        {"zz", 0xFFE4322B},
        {"#", 0xFFE4322B},
        {"#1A2B3C", 0xFF1A2B3C},
        {"1a2b3c", 0xFF1A2B3C},
        {"  #00aa00 ", 0xFF00AA00},
        {"##00aa00", 0xFF00AA00},
        {"80112233", 0x80112233},
        {"#00112233", 0x00112233},
        // The short form is widened, never a transparent colour.
        {"#F00", 0xFFFF0000},
        {"abc", 0xFFAABBCC},
        // Lengths that name no colour keep the default.
        {"FF", 0xFFE4322B},
        {"#F00F", 0xFFE4322B},
        {"12345", 0xFFE4322B},
        {"1234567", 0xFFE4322B},
        {"FFFFFFFFF", 0xFFE4322B},
        {"0x1234", 0xFFE4322B},
        {"+12345", 0xFFE4322B},
        {"12 34 56", 0xFFE4322B},
        {"#GG0000", 0xFFE4322B},
    };
    for (const Case& c : cases) {
        const QColor color = Tenant::parseColor(QString::fromLatin1(c.text));
        EXPECT_TRUE(color.isValid()) << c.text;
        EXPECT_EQ(color.rgba(), c.expected) << c.text << " gave " << std::hex << color.rgba();
        // rgba() converts from other colour models too, so it is this check that pins the stored
        // one to RGB.
        EXPECT_EQ(color.spec(), QColor::Rgb) << c.text;
    }
}

TEST(Tenant, EmptyDocumentGivesTheDefaults)
{
    const Tenant t = read({});
    EXPECT_EQ(t.id, "t1");
    EXPECT_TRUE(t.displayName.isEmpty());
    EXPECT_EQ(t.brandColor.rgba(), 0xFFE4322B);
    EXPECT_TRUE(t.sectorId.isEmpty());
    EXPECT_TRUE(t.verifiedName.isEmpty());
    EXPECT_EQ(t.modules, TenantModules{});
    EXPECT_TRUE(t.defaultTabs.isEmpty());
    EXPECT_EQ(t.headerName(), "Zerya Business");
}

TEST(Tenant, ReadsEveryField)
{
    // displayName wins over name when both are present. In defaultTabs the entries are trimmed,
    // and the empty text, the number 7 and the null are dropped, which leaves two of five in their
    // order.
    const Tenant t = read({
        {"displayName", "Boulangerie Awa"},
        {"name", "awa"},
        {"brandColor", "#1565c0"},
        {"sectorId", "  alimentation "},
        {"whatsapp", QVariantMap{{"verifiedName", "Awa Pains"}}},
        {"modules", QVariantMap{{"whatsapp", true}, {"email", true}}},
        {"defaultTabs", QVariantList{" chat", "", 7, "caisse ", QVariant()}},
    });
    EXPECT_EQ(t.displayName, "Boulangerie Awa");
    EXPECT_EQ(t.brandColor.rgba(), 0xFF1565C0);
    EXPECT_EQ(t.sectorId, "alimentation");
    EXPECT_EQ(t.verifiedName, "Awa Pains");
    EXPECT_TRUE(t.modules.whatsapp);
    EXPECT_TRUE(t.modules.email);
    EXPECT_EQ(t.defaultTabs, (QStringList{"chat", "caisse"}));
}

TEST(Tenant, ToleratesOddValues)
{
    const Tenant named = read({{"name", "Awa"}});
    EXPECT_EQ(named.displayName, "Awa");

    // A number is accepted as sectorId but must not reach the colour parser as text: 0xFF0000
    // prints as 16711680, eight valid hex digits, and would give a colour instead of the default.
    const Tenant numbered = read({{"sectorId", 12}, {"brandColor", 0xFF0000}, {"defaultTabs", "chat"},
                                  {"modules", "whatsapp"}, {"whatsapp", "Awa"}});
    EXPECT_EQ(numbered.sectorId, "12");
    EXPECT_EQ(numbered.brandColor.rgba(), 0xFFE4322B);
    EXPECT_TRUE(numbered.defaultTabs.isEmpty());
    EXPECT_EQ(numbered.modules, TenantModules{});
    EXPECT_TRUE(numbered.verifiedName.isEmpty());
}

TEST(Tenant, WhatsAppIsOnByDefaultOnlyForTheOperatorsWorkspace)
{
    struct Case {
        const char* name;
        QString tenantId;
        QString operatorId;
        QVariantMap modules;
        bool whatsapp;
        bool email;
    };
    // A key that is present but null counts as no value, so the operator keeps its default,
    // whereas false or the text "true" leaves WhatsApp off.
    const QVariant null = QVariant::fromValue(nullptr);
    // Two empty ids are equal, yet the last row expects no WhatsApp: an empty operator id matches
    // nobody.
    const Case cases[] = {
        {"operator, no value", kOperator, kOperator, {}, true, false},
        {"operator, null", kOperator, kOperator, {{"whatsapp", null}}, true, false},
        {"operator, switched off", kOperator, kOperator, {{"whatsapp", false}}, false, false},
        {"operator, text", kOperator, kOperator, {{"whatsapp", "true"}}, false, false},
        {"other, no value", u"t1"_qs, kOperator, {}, false, false},
        {"other, switched on", u"t1"_qs, kOperator, {{"whatsapp", true}, {"email", true}}, true, true},
        {"email not exactly true", u"t1"_qs, kOperator, {{"email", 1}}, false, false},
        {"no operator configured", {}, {}, {}, false, false},
    };
    for (const Case& c : cases) {
        const TenantModules m = TenantModules::fromMap(c.tenantId, c.modules, c.operatorId);
        EXPECT_EQ(m.whatsapp, c.whatsapp) << c.name;
        EXPECT_EQ(m.email, c.email) << c.name;
    }
    EXPECT_TRUE(read({}, kOperator).modules.whatsapp);
    EXPECT_FALSE(read({}, u"t1"_qs).modules.whatsapp);
}

TEST(Tenant, HeaderName)
{
    struct Case {
        QString displayName;
        QString verifiedName;
        QString expected;
    };
    // The fields are set directly here, so headerName has to trim for itself and treat a tab or
    // spaces as empty before trying the next name.
    const Case cases[] = {
        {u" Boulangerie Awa "_qs, u"Awa Pains"_qs, u"Boulangerie Awa"_qs},
        {u"   "_qs, u" Awa Pains "_qs, u"Awa Pains"_qs},
        {{}, {}, u"Zerya Business"_qs},
        {u"\t"_qs, u" "_qs, u"Zerya Business"_qs},
    };
    for (const Case& c : cases) {
        Tenant t;
        t.displayName = c.displayName;
        t.verifiedName = c.verifiedName;
        EXPECT_EQ(t.headerName(), c.expected);
    }
}
