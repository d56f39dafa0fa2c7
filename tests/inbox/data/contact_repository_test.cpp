/*
 * Checks how contact lists are read from CSV and workbook bytes, and how contacts are sent,
 * counted and purged through callable functions. The format tests need no server: they hand bytes
 * to the static parseFile and compare the contacts as short strings. Header mapping and the
 * generated template are also tested directly, so headings and parser have to change together. The
 * fixture tests register a reply by function name on a fake server, await a repository call, then
 * check the decoded result and the last request.
 */
#include "inbox/data/contact_repository.h"

#include "common/documents/spreadsheet_reader.h"
#include "common/documents/spreadsheet_writer.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_parts.h"

#include <gtest/gtest.h>

using namespace zerya;
using data::CallableClient;
using data::ContactMap;
using data::ContactRepository;
using test::FakeFunctionsServer;
using Reply = FakeFunctionsServer::Reply;

namespace {

// "phone|name" of each contact, to compare whole lists at a glance.
QStringList brief(const QList<ContactMap>& contacts)
{
    QStringList out;
    for (const ContactMap& c : contacts)
        out << c.value("phone") + u'|' + c.value("name");
    return out;
}

QByteArray xlsx(const QList<QVariantList>& rows)
{
    return services::writeXlsx({services::SpreadsheetSheet{{}, rows}});
}

// A one-sheet workbook zipped by hand around the given sheet data.
QByteArray handMadeWorkbook(const QByteArray& sheetData)
{
    // workbook.xml names the sheet by rId1, and the rels part resolves rId1 to worksheets/s.xml,
    // relative to xl/. The id and the path must agree across the parts or the sheet cannot be
    // found.
    const QList<std::pair<QString, QByteArray>> parts = {
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="x" Target="worksheets/s.xml"/></Relationships>)"},
        {"xl/worksheets/s.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    return test::zipParts(parts);
}

QByteArray inlineRow(int r, const QStringList& cells)
{
    // The row number is written out, so rows may leave gaps, while cells take their column from
    // their order. Inline strings need no shared strings part. The text is not XML-escaped, so
    // cells must not contain & or <.
    QByteArray row = "<row r=\"" + QByteArray::number(r) + "\">";
    for (const QString& cell : cells)
        row += "<c t=\"inlineStr\"><is><t>" + cell.toUtf8() + "</t></is></c>";
    return row + "</row>";
}

} // namespace

struct FormatCase {
    const char* label;
    const char* ext;
    QByteArray bytes;
    QStringList expected;
};

TEST(ContactFileFormat, TableOfFiles)
{
    // Row numbers in the labels count from 0: "header on row 3" is the fourth line, too late to be
    // a header, so it is read as data and drops out for want of a phone. Phones are reduced to
    // digits before duplicates are compared: "+243 810-000-001" and "243810000001" are one
    // contact, and Ada wins over Bis by coming first. Eight digits are kept, seven are not.
    const QList<FormatCase> cases = {
        {"headerless, semicolons", "csv", "243810000001;Ada\n243810000002;Bo\n", {"243810000001|Ada", "243810000002|Bo"}},
        {"headerless, commas", "csv", "Ada,243810000001\n", {"243810000001|Ada"}},
        {"headerless, tabs", "csv", "243810000003\tCy\n", {"243810000003|Cy"}},
        {"quoted comma keeps columns", "csv",
         "Nom,Adresse,Numéro WhatsApp\nAda,\"12, avenue Kasa\",243810000001\n", {"243810000001|Ada"}},
        {"title row then header on row 1", "CSV", "Mes clients\nNuméro;Nom\n+243 810 000 001;Ada\n",
         {"243810000001|Ada"}},
        {"header on row 3 is data", "csv", "x\ny\nz\nNuméro;Nom\n243810000001;Ada\n", {"243810000001|Ada"}},
        {"header holding a number is data", "csv", "Numéro;243810000009\n243810000001;Ada\n",
         {"243810000009|Numéro", "243810000001|Ada"}},
        {"duplicates keep the first", "csv", "Numéro;Nom\n+243 810-000-001;Ada\n243810000001;Bis\n",
         {"243810000001|Ada"}},
        {"short numbers dropped", "csv", "Numéro;Nom\n1234567;Ada\n12345678;Bo\n", {"12345678|Bo"}},
        {"blank file", "csv", " \n;;\n", {}},
        {"xlsx numeric phone", "xlsx", xlsx({{"Nom", "Téléphone"}, {"Ada", 243810000001.0}}), {"243810000001|Ada"}},
        {"xlsx headerless", "xls", xlsx({{243810000001.0, "Ada"}, {}, {"Bo", "+243810000002"}}),
         {"243810000001|Ada", "243810000002|Bo"}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(brief(ContactRepository::parseFile(c.bytes, c.ext)), c.expected);
    }
}

// Files other tools write: UTF-16 and Windows-1252 text, workbooks whose
// rows stand far apart; the header is still looked for in the first three
// rows only, and refusals come in French.
TEST(ContactFileFormat, OtherEncodingsFarRowsAndRefusals)
{
    // These two bytes are the little-endian mark. The loop then adds the low byte of each
    // character before the high one, so é (U+00E9) becomes E9 00.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : QStringLiteral("Numéro;Nom\r\n243810000001;Zoé\r\n"))
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // Only two rows exist in the XML. The header search goes by their written numbers, not by
    // their rank: row 3 is within the first three, while row 4 in the last case is not, although
    // it is the first one stored.
    const QByteArray farRows = inlineRow(3, {"Nom", "Numéro"}) + inlineRow(1000000, {"Zoé", "243810000001"});
    // E9 followed by a plain letter is not valid UTF-8, so the Windows-1252 case passes only if
    // the parser falls back to another decoding.
    const QList<FormatCase> cases = {
        {"UTF-16 with its mark", "csv", utf16, {"243810000001|Zoé"}},
        {"Windows-1252", "csv", "Num\xE9ro;Nom\n243810000001;Zo\xE9\n", {"243810000001|Zoé"}},
        {"header on the third row, a contact a million rows down", "xlsx", handMadeWorkbook(farRows),
         {"243810000001|Zoé"}},
        {"header on the fourth row is data", "xlsx",
         handMadeWorkbook(inlineRow(4, {"Numéro", "Nom"}) + inlineRow(9, {"243810000001", "Zoé"})),
         {"243810000001|Zoé"}},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(brief(ContactRepository::parseFile(c.bytes, c.ext)), c.expected);
    }

    // The first entry is one byte over the limit. The second states its length, 9, because the
    // literal contains zero bytes and would otherwise end after the six characters of GIF89a.
    const std::pair<QByteArray, QString> refused[] = {
        {QByteArray(ContactRepository::kMaxFileBytes + 1, ';'), "Fichier trop volumineux : 20 Mo au plus."},
        {QByteArray("GIF89a\0\0\x01", 9), "Ce n'est pas un fichier texte CSV."},
    };
    for (const auto& [bytes, message] : refused) {
        try {
            ContactRepository::parseFile(bytes, "csv");
            ADD_FAILURE() << message.toStdString();
        } catch (const services::SpreadsheetError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(ContactFileFormat, HeaderAliasesAndFieldValues)
{
    // "Téléphone d'appel" first takes phone; "Idm client" after "Nom" is idmClient.
    auto header = ContactRepository::mapHeader({"Téléphone d'appel", "Numéro WhatsApp", "Nom", "Idm client",
                                                "Montant abonnement", "Hôtel"});
    // The map gives a column index, counted from 0, for each key found. Phone already holds column
    // 0, so "Numéro WhatsApp" in column 1 does not replace it, and telAppel stays absent.
    ASSERT_TRUE(header);
    EXPECT_EQ(header->value("phone"), 0);
    EXPECT_FALSE(header->contains("telAppel"));
    EXPECT_EQ(header->value("idmClient"), 3);
    EXPECT_EQ(header->value("montantAbonnement"), 4);
    EXPECT_FALSE(header->contains("finAbonnement"));
    // With no "Nom" column ahead of it, the same "Idm client" heading is taken as the name.
    EXPECT_EQ(ContactRepository::mapHeader({"Idm client", "Numéro"})->value("name"), 0);
    EXPECT_EQ(ContactRepository::mapHeader({"Hôtel", "Numéro"})->value("phone"), 0);
    EXPECT_FALSE(ContactRepository::mapHeader({"Nom", "Ville"}));

    // With ; as separator, the comma in 12,5 stays inside its cell and is read as a decimal comma.
    // Dates are day first, so 3/7/2026 is 3 July, and a time after the date is dropped. A date in
    // words leaves the field empty but keeps the contact.
    const QByteArray csv = "Numéro;Nom;Fin abonnement;Montant;Email\n"
                           "243810000001;Ada;3/7/2026;12,5;a@b.cd\n"
                           "243810000002;Bo;2026-09-30 10:00;;\n"
                           "243810000003;Cy;30 septembre 2026;;\n";
    const auto contacts = ContactRepository::parseFile(csv, "csv");
    ASSERT_EQ(contacts.size(), 3);
    // The file has five columns, yet the contact carries the full set of 11 fields.
    EXPECT_EQ(contacts[0].fields.size(), 11);
    EXPECT_EQ(contacts[0].value("finAbonnement"), "2026-07-03");
    EXPECT_EQ(contacts[0].value("montantAbonnement"), "12.5");
    EXPECT_EQ(contacts[0].value("email"), "a@b.cd");
    EXPECT_EQ(contacts[1].value("finAbonnement"), "2026-09-30");
    EXPECT_EQ(contacts[2].value("finAbonnement"), "");
    EXPECT_EQ(ContactRepository::normalizeDate("31/02/2026"), "2026-02-31");
}

TEST(ContactFileFormat, XlsxDatesAndTheTemplate)
{
    const auto dated = ContactRepository::parseFile(
        xlsx({{"WhatsApp", "Fin abonnement"}, {"243810000001", QDate(2027, 1, 5)}}), "xlsx");
    ASSERT_EQ(dated.size(), 1);
    EXPECT_EQ(dated[0].value("finAbonnement"), "2027-01-05");

    // The template must pass the importer it is made for: one heading row and two example rows
    // that parse as contacts.
    const auto rows = services::readXlsx(ContactRepository::buildTemplateXlsx());
    ASSERT_EQ(rows.size(), 3);
    const auto header = ContactRepository::mapHeader(rows[0]);
    ASSERT_TRUE(header);
    // The -1 default matters for the first key: a missing entry would otherwise read as 0, the
    // very index expected there.
    for (int i = 0; i < data::contactKeys().size(); ++i)
        EXPECT_EQ(header->value(data::contactKeys()[i], -1), i) << data::contactKeys()[i].toStdString();
    const auto contacts = ContactRepository::parseFile(ContactRepository::buildTemplateXlsx(), "xlsx");
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_EQ(contacts[0].value("finAbonnement"), "2026-09-30");
    EXPECT_EQ(contacts[0].value("stage"), "Contact établi");
    EXPECT_EQ(contacts[1].value("entreprise"), "");
    // The bytes begin like a zip archive but are none. This must raise SpreadsheetError, not yield
    // an empty list.
    EXPECT_THROW(ContactRepository::parseFile("PK garbage", "xls"), services::SpreadsheetError);
}

// Member order matters: repo is built from server.url() and cloud.auth(), so both must be declared
// before it. Sign-in comes later, in SetUp, once the client has been given the auth object.
class ContactRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override { cloud.signInAs(QStringLiteral("tenant_admin")); }
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    ContactRepository repo{CallableClient(server.url(), cloud.auth())};
};

TEST_F(ContactRepositoryTest, ImportAndAddOne)
{
    // An empty list gives a zero result without a request. The request count is checked here,
    // before other calls add to it.
    EXPECT_EQ(test::await(repo.importContacts({}, true)).created, 0);
    EXPECT_EQ(server.requests().size(), 0);

    // 1.9 is cut to 1, not rounded, and the absent skipped count reads as 0.
    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 1.9}, {"updated", 2}});
    });
    const auto result = test::await(repo.addOne("243810000001", "Ada", "SARL", {.telAppel = {}, .email = "a@b.cd",
        .adresse = {}, .secteur = {}, .stage = {}, .idmClient = {}, .finAbonnement = {},
        .montantAbonnement = {}, .overwrite = true}));
    EXPECT_EQ(result.created, 1);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(result.updated, 2);
    const QVariantMap sent = server.requests().last().data.toMap();
    EXPECT_EQ(sent.value("overwrite"), true);
    const QVariantMap contact = sent.value("contacts").toList().value(0).toMap();
    EXPECT_EQ(contact.size(), 11);
    EXPECT_EQ(contact.value("email"), "a@b.cd");
    EXPECT_EQ(contact.value("entreprise"), "SARL");

    // An absent count is accepted, but one of the wrong type is not: the text "1" must raise an
    // error.
    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", "1"}});
    });
    EXPECT_ANY_THROW(test::await(repo.addOne("243810000001", "Ada", "SARL")));
    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::error("PERMISSION_DENIED", "Accès refusé.", 403);
    });
    EXPECT_THROW(test::await(repo.addOne("243810000001", "Ada", "SARL")), data::CallableException);
}

TEST_F(ContactRepositoryTest, RefreshCountAndPurge)
{
    server.on("refreshDosraInfo", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"matched", 4}, {"updated", 3}});
    });
    // A blank idm is left out, so the payload is empty, while " 42 " below is trimmed to "42".
    test::await(repo.refreshDosraInfo(QStringLiteral("   ")));
    EXPECT_TRUE(server.requests().last().data.toMap().isEmpty());
    const auto refreshed = test::await(repo.refreshDosraInfo(QStringLiteral(" 42 ")));
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"idm", "42"}}));
    EXPECT_EQ(refreshed.matched, 4);

    // The "bare" conversation gets an empty map, to check that missing counts become 0 and missing
    // dates and lists come out empty.
    server.on("countClientData", [](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("conversationId") == "bare")
            return Reply::ok(QVariantMap{});
        // The idm arrives as a double and must turn into plain digits: QString::number with its
        // default precision would give 2.02401e+13. In tables, the string "x" is skipped and the
        // numeric table 5 becomes the name "5".
        return Reply::ok(QVariantMap{
            {"idm", 20240115093045.0}, {"messages", 7}, {"total", 12},
            {"tindar", QVariantMap{{"datefin", "2026-09-30"}, {"deleted", 1}}},
            {"tables", QVariantList{"x", QVariantMap{{"table", 5}, {"deleted", 3}}}}});
    });
    const auto bare = test::await(repo.countClientData("bare"));
    EXPECT_FALSE(bare.hasDosraData());
    EXPECT_EQ(bare.messages, 0);
    EXPECT_TRUE(bare.finAbonnement.isEmpty());
    EXPECT_TRUE(bare.tables.isEmpty());
    const auto full = test::await(repo.countClientData("243810000001"));
    EXPECT_EQ(full.idm, "20240115093045");
    EXPECT_EQ(full.tindarRows, 1);
    EXPECT_EQ(full.tables, (QList<data::ClientDataCount::Table>{{"5", 3}}));

    server.on("purgeClientData", [](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().value("conversationId") == "bare")
            return Reply::ok(QVariantMap{{"deletedMessages", 2}});
        return Reply::ok(QVariantMap{{"notified", QVariantMap{{"email", false}, {"whatsapp", true}}},
                                     {"dosra", QVariantMap{{"totalDeleted", 9}}}});
    });
    const auto purged = test::await(repo.purgeClient("243810000001", true));
    // One channel is enough: email is false and whatsapp true, and the client counts as notified.
    EXPECT_TRUE(purged.notified);
    EXPECT_EQ(purged.dosraDeleted, 9);
    // Whole maps are compared, so an extra or missing key fails. notify is true although the call
    // does not pass it.
    EXPECT_EQ(server.requests().last().data.toMap(),
              (QVariantMap{{"conversationId", "243810000001"}, {"purgeDosra", true}, {"notify", true}}));
    const auto plain = test::await(repo.purgeClient("bare", false));
    EXPECT_FALSE(plain.notified);
    EXPECT_EQ(plain.deletedMessages, 2);
}
