/*
 * Checks the conversion between a stored contract body, a JSON array of insert operations, and a
 * QTextDocument, then the filling of variables such as {numero} in that body. The conversion is
 * tested first as a round trip compared as JSON text, then by looking at the document's blocks and
 * formats. The variable tests build a client, turn it into a list of values and pass that list
 * with a body to the filling function. Nothing is shared between tests, so they can run in any
 * order.
 */
#include "contracts/services/contract_delta.h"
#include "contracts/services/contract_variables.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

using namespace zerya;

namespace {

QJsonArray deltaOf(const char* json)
{
    // Unreadable JSON gives a null document here, and its array is empty rather than an error.
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

QString compact(const QJsonArray& ops)
{
    // QJsonObject keeps its keys sorted, so two bodies compare equal as text whatever the order in
    // which their attributes were written.
    return QString::fromUtf8(QJsonDocument(ops).toJson(QJsonDocument::Compact));
}

TEST(ContractDelta, RoundTripKeepsEveryStoredAttribute)
{
    // Sizes appear as the number 13 and as the text "13" because both forms must come back as they
    // were; the compact JSON tells them apart.
    const char* const cases[] = {
        R"([{"insert":"\n"}])",
        R"([{"insert":"Titre"},{"attributes":{"header":1,"align":"center"},"insert":"\n"}])",
        R"([{"attributes":{"bold":true},"insert":"Gras"},{"insert":" et "},)"
        R"({"attributes":{"italic":true,"underline":true,"font":"Lato","size":"large"},"insert":"style"},)"
        R"({"attributes":{"size":13},"insert":" treize"},{"attributes":{"size":"13"},"insert":" texte"},{"insert":"\n"}])",
        R"([{"insert":"un"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"deux"},)"
        R"({"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"puce"},{"attributes":{"list":"bullet"},"insert":"\n"},)"
        R"({"insert":"fait"},{"attributes":{"list":"checked"},"insert":"\n"}])",
        R"([{"attributes":{"strike":true,"color":"#e4322b","background":"#ffff00","link":"https://x.example"},)"
        R"("insert":"rayé"},{"attributes":{"align":"justify","indent":2},"insert":"\n"}])",
        R"([{"insert":{"image":"https://x.example/a.png"}},{"insert":"après"},)"
        R"({"attributes":{"script":"super"},"insert":"²"},{"attributes":{"direction":"rtl"},"insert":"\n"}])",
    };
    for (const char* json : cases) {
        const QJsonArray ops = deltaOf(json);
        // A typing mistake in a case would parse to an empty array, so the case stops here before
        // anything is compared.
        ASSERT_FALSE(ops.isEmpty()) << json;
        QTextDocument doc;
        services::deltaToDocument(ops, doc);
        EXPECT_EQ(compact(services::documentToDelta(doc)), compact(ops)) << json;
    }
}

TEST(ContractDelta, DocumentSideShowsTheFormats)
{
    QTextDocument doc;
    services::deltaToDocument(
        deltaOf(R"([{"attributes":{"bold":true,"size":"huge"},"insert":"A"},{"attributes":{"header":2},"insert":"\n"},)"
                R"({"insert":"B"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"C"},)"
                R"({"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"D\n"}])"),
        doc);
    // Four line breaks make four blocks: the last "\n" closes the line of D and opens no empty
    // fifth block.
    ASSERT_EQ(doc.blockCount(), 4);
    const QTextBlock first = doc.begin();
    EXPECT_EQ(first.blockFormat().headingLevel(), 2);
    const QTextCharFormat a = first.begin().fragment().charFormat();
    EXPECT_GE(a.fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(a.fontPointSize(), 18);
    // Consecutive numbered lines share one list; the plain line has none.
    ASSERT_NE(first.next().textList(), nullptr);
    // This compares pointers: two blocks in the same list return the same QTextList object,
    // whereas two separate lists that look alike would not.
    EXPECT_EQ(first.next().textList(), first.next().next().textList());
    EXPECT_EQ(first.next().next().next().textList(), nullptr);
    // The editor's length counts the closing line break.
    EXPECT_EQ(doc.characterCount(), QStringLiteral("A\nB\nC\nD\n").size());
}

TEST(ContractDelta, StoredBodyMustBeAnArray)
{
    // An empty array is a valid body, unlike an empty string. An object that wraps the operations
    // in "ops" is refused too, although it is readable JSON.
    EXPECT_TRUE(services::parseDeltaArray("[]").has_value());
    EXPECT_FALSE(services::parseDeltaArray("").has_value());
    EXPECT_FALSE(services::parseDeltaArray("pas du json").has_value());
    EXPECT_FALSE(services::parseDeltaArray(R"({"ops":[{"insert":"x\n"}]})").has_value());
}

models::Conversation contractClient()
{
    models::Conversation c;
    c.conversationId = "243810000001";
    c.contactName = "Jean {date}";
    c.phone = "243810000001";
    // Three spaces, not an empty string: a company name made of spaces must count as blank for the
    // fallback to the contact's name to happen.
    c.business.entreprise = "   ";
    c.business.email = "jean@x.example";
    c.business.rccm = "RC/1";
    return c;
}

TEST(ContractVariables, ChainedInOrderInsideTextRunsOnly)
{
    models::InvoiceSettings invoice;
    invoice.companyName = "Zerya SARL";
    const auto values = services::contractVariableValues(contractClient(), invoice, "CT1741132800", QDate(2025, 3, 5));
    // {adresse} has no value for this client and becomes empty text, which is why the expected
    // line has nothing between "/ " and "|".
    const QString filled = services::fillContractDelta(
        QStringLiteral(R"([{"insert":"{entreprise} / {telephone} / {adresse}|{rccm} {numero} {societe}\n"},)"
                       R"({"attributes":{"bold":true},"insert":"{ent"},{"insert":"reprise}"},)"
                       R"({"insert":{"image":"{nom}"}}])"),
        values);
    const QJsonArray ops = QJsonDocument::fromJson(filled.toUtf8()).array();
    // A blank company falls back to the contact's name, whose own "{date}"
    // is filled by the later variable; no call number gives "+" and the phone.
    EXPECT_EQ(ops[0].toObject()["insert"].toString(),
              "Jean 05/03/2025 / +243810000001 / |RC/1 CT1741132800 Zerya SARL\n");
    // A variable split over two runs stays as typed; embeds are untouched.
    EXPECT_EQ(ops[1].toObject()["insert"].toString(), "{ent");
    EXPECT_EQ(ops[2].toObject()["insert"].toString(), "reprise}");
    EXPECT_EQ(ops[3].toObject()["insert"].toObject()["image"].toString(), "{nom}");
    // The client's name is returned raw: the "{date}" inside it is replaced when a body is filled,
    // not when the name is worked out.
    EXPECT_EQ(services::contractClientName(contractClient()), "Jean {date}");

    // "[1]" is an array, but its element is no operation, so being an array is not enough for a
    // body to be filled.
    for (const char* bad : {"", "{\"ops\":[]}", "[1]", "nope"})
        EXPECT_THROW(services::fillContractDelta(QString::fromUtf8(bad), values), std::runtime_error) << bad;
}

} // namespace
