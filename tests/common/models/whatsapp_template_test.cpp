/*
 * Reads message templates from maps, derives their parts, fills their placeholders and writes them
 * back. fromMap keeps the raw components, and getters such as bodyText, buttonLabels and
 * variableCount work out their answers from these. Reading is tolerant of missing keys, letter
 * case and unknown components, but a value of the wrong kind in a main field throws FormatError.
 * renderHeader and renderBody fill the matching text by the same rules as fillVariables.
 */
#include "common/models/whatsapp_template.h"

#include "common/models/record_reading.h"

#include <gtest/gtest.h>

#include <optional>

using zerya::models::FormatError;
using zerya::models::WhatsAppTemplate;

namespace {

QVariantMap button(const QString& type, const QVariantMap& keys)
{
    QVariantMap b = keys;
    b.insert("type", type);
    return b;
}

} // namespace

TEST(WhatsAppTemplateReading, EveryStatusAndComponentKind)
{
    // The repeated {{1}} in the body counts once, so variableCount is 2. The URL button is second,
    // so its index is 1, and its lower-case type is still recognised. The phone button has no text
    // and is labelled with its number.
    const QVariantList approvedComponents{
        QVariantMap{{"type", "HEADER"}, {"format", "TEXT"}, {"text", "Bonjour {{1}}"}},
        QVariantMap{{"type", "BODY"}, {"text", "Facture {{1}} de {{2}}, encore {{1}}"}},
        QVariantMap{{"type", "FOOTER"}, {"text", "Zerya"}},
        QVariantMap{{"type", "BUTTONS"},
                    {"buttons", QVariantList{button("QUICK_REPLY", {{"text", "Oui"}}),
                                             button("url", {{"text", "Voir"}, {"url", "https://z.cd/f/{{1}}"}}),
                                             button("PHONE_NUMBER", {{"phone_number", "+243810000001"}})}}}};
    // The component without a type is passed over and the first body wins, so {{3}} is not
    // counted. {{1}} and {{ 1 }} count as two because they are spelled differently. In a URL the
    // spaced form does not make the button dynamic, hence no index. An empty label is dropped, and
    // the number 42 becomes text.
    const QVariantList oddComponents{
        QVariantMap{{"text", "sans type"}},
        QVariantMap{{"type", "header"}, {"format", "image"}},
        QVariantMap{{"type", "body"}, {"text", "{{1}} et {{ 1 }}"}},
        QVariantMap{{"type", "BODY"}, {"text", "second corps ignoré {{3}}"}},
        QVariantMap{{"type", "BUTTONS"},
                    {"buttons", QVariantList{button("URL", {{"text", ""}, {"url", "https://z.cd/{{ 1 }}"}}),
                                             button("COPY_CODE", {{"text", 42}})}}}};
    // A missing header or footer is nullopt, but a missing body is an empty string, hence the
    // different types.
    struct Case {
        const char* what;
        QVariantMap record;
        QString status, category, body;
        std::optional<QString> header, footer;
        QString headerFormat;
        QStringList labels;
        int variables;
        std::optional<int> urlIndex;
    } cases[] = {
        {"name only", {{"name", "relance"}}, "PENDING", "UTILITY", "", std::nullopt, std::nullopt, "", {}, 0,
         std::nullopt},
        {"approved, every kind",
         {{"name", "facture"}, {"status", "APPROVED"}, {"category", "MARKETING"}, {"components", approvedComponents}},
         "APPROVED", "MARKETING", "Facture {{1}} de {{2}}, encore {{1}}", QString("Bonjour {{1}}"), QString("Zerya"),
         "TEXT", {"Oui", "Voir", "+243810000001"}, 2, 1},
        {"rejected, lower-case kinds, two bodies",
         {{"name", "x"}, {"status", "REJECTED"}, {"rejected_reason", "INVALID_FORMAT"}, {"components", oddComponents}},
         "REJECTED", "UTILITY", "{{1}} et {{ 1 }}", std::nullopt, std::nullopt, "IMAGE", {"42"}, 2, std::nullopt},
        {"paused", {{"name", "p"}, {"status", "PAUSED"}, {"category", "AUTHENTICATION"}}, "PAUSED", "AUTHENTICATION",
         "", std::nullopt, std::nullopt, "", {}, 0, std::nullopt},
        {"disabled", {{"name", "d"}, {"status", "DISABLED"}}, "DISABLED", "UTILITY", "", std::nullopt, std::nullopt, "",
         {}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WhatsAppTemplate t = WhatsAppTemplate::fromMap(c.record);
        EXPECT_EQ(t.status(), c.status);
        EXPECT_EQ(t.category(), c.category);
        EXPECT_EQ(t.bodyText(), c.body);
        EXPECT_EQ(t.headerText(), c.header);
        EXPECT_EQ(t.footerText(), c.footer);
        EXPECT_EQ(t.headerFormat(), c.headerFormat);
        EXPECT_EQ(t.veutImage(), c.headerFormat == "IMAGE");
        EXPECT_EQ(t.buttonLabels(), c.labels);
        EXPECT_EQ(t.variableCount(), c.variables);
        EXPECT_EQ(t.dynamicUrlButtonIndex(), c.urlIndex);
        EXPECT_EQ(t.isApproved(), c.status == "APPROVED");
    }

    // Rows are looked up by position here, so the order of cases matters: 1 is the approved
    // template and 2 the rejected one.
    const WhatsAppTemplate approved = WhatsAppTemplate::fromMap(cases[1].record);
    EXPECT_EQ(approved.dynamicUrlButtonUrl(), QString("https://z.cd/f/{{1}}"));
    EXPECT_EQ(approved.id(), std::nullopt);
    const WhatsAppTemplate rejected = WhatsAppTemplate::fromMap(cases[2].record);
    EXPECT_EQ(rejected.rejectedReason(), QString("INVALID_FORMAT"));
    EXPECT_EQ(rejected.dynamicUrlButtonUrl(), std::nullopt);
    EXPECT_EQ(rejected.renderHeader({"A"}), std::nullopt); // a media header has no text
    // A record without a name still reads, whereas a name of the wrong kind fails in the next
    // test.
    EXPECT_EQ(WhatsAppTemplate::fromMap({{"id", "991"}, {"language", "fr"}}).id(), QString("991"));
}

TEST(WhatsAppTemplateReading, AValueOfTheWrongKindFailsTheWholeRead)
{
    // The name and status refuse a number or a list instead of converting it, unlike the button
    // label 42 above. In the last record one bad component after a good one is enough to fail the
    // read.
    const QVariantMap records[] = {
        {{"name", 12}},
        {{"name", "x"}, {"status", QVariantList{"APPROVED"}}},
        {{"name", "x"}, {"components", "BODY"}},
        {{"name", "x"}, {"components", QVariantList{QVariantMap{{"type", "BODY"}}, "FOOTER"}}},
    };
    for (const QVariantMap& r : records)
        EXPECT_THROW(WhatsAppTemplate::fromMap(r), FormatError);
}

TEST(WhatsAppTemplateFilling, ReplacesEachPlaceholderOnceWithTheValueAsTyped)
{
    // Values are counted from one, and a placeholder beyond the list stays exactly as typed.
    // {{12}} needs a twelfth value and must not be taken for {{1}}. Dollar signs and backslashes
    // must come out unchanged, although the replacement text of a regular expression can read such
    // marks as captured groups.
    struct Case {
        QString text;
        QStringList values;
        QString expected;
    } cases[] = {
        {"Bonjour {{1}}, facture {{ 2 }}", {"A", "B"}, "Bonjour A, facture B"},
        {"Bonjour {{1}}, facture {{ 2 }}", {"A"}, "Bonjour A, facture {{ 2 }}"},
        {"Bonjour {{1}}, facture {{ 2 }}", {}, "Bonjour {{1}}, facture {{ 2 }}"},
        {"{{1}} puis {{2}}", {"{{2}}", "B"}, "{{2}} puis B"}, // a value is never filled again
        {"{{12}} et {{1}}", {"A"}, "{{12}} et A"},
        {"Total : {{1}}", {"$1 \\0 \\\\"}, "Total : $1 \\0 \\\\"},
        {"{{1}}{{1}}", {"x"}, "xx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WhatsAppTemplate::fillVariables(c.text, c.values), c.expected) << c.text.toStdString();

    const WhatsAppTemplate t("relance", "APPROVED", "UTILITY", "fr",
                             {QVariantMap{{"type", "HEADER"}, {"format", "TEXT"}, {"text", "Cher {{1}}"}},
                              QVariantMap{{"type", "BODY"}, {"text", "{{1}} doit {{2}}"}}});
    // Header and body draw on the same value list. The first value is itself {{2}}, and it stays
    // so even though a second value exists.
    EXPECT_EQ(t.renderHeader({"{{2}}", "10 $"}), QString("Cher {{2}}"));
    EXPECT_EQ(t.renderBody({"{{2}}", "10 $"}), "{{2}} doit 10 $");
}

TEST(WhatsAppTemplateNames, OnlyLowerCaseLettersDigitsAndUnderscores)
{
    for (const QString& good : QStringList{"relance_1", "a", "2026_promo"})
        EXPECT_TRUE(WhatsAppTemplate::isValidName(good)) << good.toStdString();
    // The name ending in a line break needs its own case: in a regular expression, $ also matches
    // just before a final newline.
    for (const QString& bad : QStringList{"", "Relance", "relance 1", "a/b", "..", "relance\n", "réduction", "a-b"})
        EXPECT_FALSE(WhatsAppTemplate::isValidName(bad)) << bad.toStdString();
}

TEST(WhatsAppTemplateReading, ToMapReadsBackTheSameTemplate)
{
    const QList<QVariantMap> components{
        QVariantMap{{"type", "HEADER"}, {"format", "IMAGE"}, {"example", QVariantMap{{"header_handle", QVariantList{"h"}}}}},
        QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}"}}};
    const WhatsAppTemplate full("relance", "REJECTED", "MARKETING", "fr", components, QStringLiteral("991"),
                                QStringLiteral("INVALID_FORMAT"));
    // Neither an id nor a reason is passed here, and the trip through the map must not add one.
    const WhatsAppTemplate bare("accueil", "APPROVED", "UTILITY", "en_US", {});
    for (const WhatsAppTemplate& original : {full, bare}) {
        const WhatsAppTemplate back = WhatsAppTemplate::fromMap(original.toMap());
        EXPECT_EQ(back.name(), original.name());
        EXPECT_EQ(back.status(), original.status());
        EXPECT_EQ(back.category(), original.category());
        EXPECT_EQ(back.language(), original.language());
        EXPECT_EQ(back.id(), original.id());
        EXPECT_EQ(back.rejectedReason(), original.rejectedReason());
        EXPECT_EQ(back.components(), original.components());
    }
}
