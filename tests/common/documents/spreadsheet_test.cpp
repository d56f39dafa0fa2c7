#include "common/documents/spreadsheet_reader.h"
#include "common/documents/spreadsheet_writer.h"

#include <QBuffer>
#include <QDate>

#include <quazip.h>
#include <quazipfile.h>

#include <gtest/gtest.h>

using namespace zerya::services;

namespace {

// A workbook zipped by hand, for what the writer never produces
// (inline strings, a missing row, a 1904 date system is not needed).
QByteArray zipParts(const QList<std::pair<QString, QByteArray>>& parts)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : parts) {
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

} // namespace

TEST(CsvReader, QuotesProtectSeparatorsQuotesAndLineBreaks)
{
    const QByteArray csv = "\xEF\xBB\xBFnom,adresse,tel\r\n"
                           "Ada,\"12, avenue \"\"Kasa\"\"\nGombe\",243810000001\n"
                           "Bo,,243810000002\r"
                           "Cy;x,\"a;b\",3";
    const SpreadsheetRows rows = readCsv(csv);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"nom", "adresse", "tel"}));
    EXPECT_EQ(rows[1], (QStringList{"Ada", "12, avenue \"Kasa\"\nGombe", "243810000001"}));
    EXPECT_EQ(rows[2], (QStringList{"Bo", "", "243810000002"}));
    EXPECT_EQ(rows[3], (QStringList{"Cy;x", "a;b", "3"}));
}

TEST(CsvReader, GuessesSemicolonAndTabSeparators)
{
    EXPECT_EQ(readCsv("a;\"b;c\";d\n1,5;2;3").at(1), (QStringList{"1,5", "2", "3"}));
    EXPECT_EQ(readCsv("a\tb, c\n").at(0), (QStringList{"a", "b, c"}));
    EXPECT_TRUE(readCsv("").isEmpty());
    // Malformed UTF-8 is replaced, not fatal.
    EXPECT_EQ(readCsv("a\xFF,b").at(0).size(), 2);
}

TEST(CsvReader, UnclosedQuoteDoesNotSwallowTheFollowingLines)
{
    const SpreadsheetRows rows = readCsv("\"243810000001;Ada\n243810000002;Bo\n");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"\"243810000001", "Ada"}));
    EXPECT_EQ(rows[1], (QStringList{"243810000002", "Bo"}));
}

TEST(XlsxRoundTrip, TypesComeBackAsText)
{
    SpreadsheetSheet first{QStringLiteral("Contacts"),
                           {{QStringLiteral("Numéro"), QStringLiteral("Date"), QStringLiteral("Ok")},
                            {243812345678.0, QDate(2026, 9, 30), true},
                            {12.5, QVariant(), QStringLiteral("  texte  ")}}};
    SpreadsheetSheet second{{}, {{QStringLiteral("suite")}}};
    const SpreadsheetRows rows = readXlsx(writeXlsx({first, second}));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"Numéro", "Date", "Ok"}));
    EXPECT_EQ(rows[1], (QStringList{"243812345678", "2026-09-30", "true"}));
    EXPECT_EQ(rows[2], (QStringList{"12.5", "", "texte"}));
    EXPECT_EQ(rows[3], (QStringList{"suite"}));
}

TEST(XlsxReader, InlineStringsGapsAndAbsoluteTargets)
{
    const QByteArray workbook =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="/xl/worksheets/s.xml"/></Relationships>)";
    const QByteArray sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="2"><c r="B2" t="inlineStr"><is><r><t>Jean </t></r><r><t>Dupont</t></r></is></c><c r="D2"><v>2.43812345678E11</v></c></row>)"
        R"(</sheetData></worksheet>)";
    const SpreadsheetRows rows = readXlsx(zipParts({{"xl/workbook.xml", workbook},
                                                    {"xl/_rels/workbook.xml.rels", rels},
                                                    {"xl/worksheets/s.xml", sheet}}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].isEmpty());
    EXPECT_EQ(rows[1], (QStringList{"", "Jean Dupont", "", "243812345678"}));
}

TEST(XlsxReader, UndecodableBytesThrow)
{
    EXPECT_THROW(readXlsx("pas un classeur"), SpreadsheetError);
    EXPECT_THROW(readXlsx(zipParts({{"autre.txt", "x"}})), SpreadsheetError);
}
