/*
 * Checks CSV decoding and parsing, the xlsx reader, the xlsx writer and the entry point that
 * chooses between formats. Reader tests mostly hand-write the XML parts and zip them, which gives
 * control over references, styles and damage that the writer would not produce. Writer tests read
 * their output back, or look into the zipped XML where the reader would hide the difference.
 * Positions and columns in the results count from 0, while the references in the XML count from 1,
 * so row 2 is position 1. Expected failures are SpreadsheetError exceptions with French messages.
 */
#include "common/documents/spreadsheet_reader.h"
#include "common/documents/spreadsheet_writer.h"
#include "tests/support/zip_parts.h"

#include <QDate>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace zerya::services;

namespace {

using zerya::test::zipParts;

// A one-sheet workbook around the given sheet data; other parts (shared
// strings, styles) added as given.
QByteArray oneSheetWorkbook(const QByteArray& sheetData, QList<std::pair<QString, QByteArray>> parts = {},
                            const QByteArray& extraRelationship = {})
{
    // The relationship id ties the parts together: the sheet entry names rId1, and the
    // relationships part maps rId1 to a target relative to xl/. An extra relationship needs
    // another id.
    const QByteArray workbook =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="worksheets/s.xml"/>)"
        + extraRelationship + "</Relationships>";
    const QByteArray sheet = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                             + sheetData + "</sheetData></worksheet>";
    // Prepending in reverse leaves the zip in the order workbook, relationships, sheet, then the
    // caller's parts.
    parts.prepend({"xl/worksheets/s.xml", sheet});
    parts.prepend({"xl/_rels/workbook.xml.rels", rels});
    parts.prepend({"xl/workbook.xml", workbook});
    return zipParts(parts);
}

// Builds the shared strings table, where a cell finds its text by index from 0 in the order of the
// list. The strings go into the XML unescaped, so they must not contain markup characters such as
// & or <.
QByteArray sharedStringsPart(const QStringList& strings)
{
    QByteArray xml = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (const QString& s : strings)
        xml += "<si><t>" + s.toUtf8() + "</t></si>";
    return xml + "</sst>";
}

// The zip with a byte of the part's compressed data changed.
QByteArray damaged(QByteArray zip, const QByteArray& part)
{
    const qsizetype name = zip.indexOf(part); // in the part's local header
    // In a zip local header the two bytes just before the name hold the length of the extra field,
    // low byte first: 04 01 gives 0x0104, or 260. The compressed data starts after the name and
    // that field. For the 20 characters of xl/sharedStrings.xml and no extra field, the byte
    // changed is at name + 22, the third of the data.
    const auto extra = quint8(zip[name - 2]) | quint8(zip[name - 1]) << 8;
    zip[name + part.size() + extra + 2] ^= 0x55;
    return zip;
}

// The texts of a row from column A, empty where it has no cell.
QStringList texts(const SpreadsheetRow& row)
{
    // Cells must come in ascending column order, since the padding only moves forward: cells in
    // columns 1 and 3 give four texts, the first and third empty. Empty cells after the last one
    // present do not show. A cell in a far column would fill the whole gap, so tests of such rows
    // compare the cells directly.
    QStringList out;
    for (const SpreadsheetCell& cell : row.cells) {
        while (out.size() < cell.column)
            out.append(QString());
        out.append(cell.text);
    }
    return out;
}

QList<qsizetype> positions(const QList<SpreadsheetRow>& rows)
{
    QList<qsizetype> out;
    for (const SpreadsheetRow& row : rows)
        out.append(row.position);
    return out;
}

} // namespace

TEST(CsvReader, QuotesProtectSeparatorsQuotesAndLineBreaks)
{
    // The four rows end in turn with CRLF, LF, a lone CR and the end of the data. The line break
    // inside the quoted address must not end its row, doubled quotes become one, and the leading
    // UTF-8 mark must not stick to "nom". With the comma as separator, the semicolons of the last
    // row are plain text.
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
    // The separator guessed for the file holds for all its rows, so the comma in 1,5 stays a
    // decimal comma. In the next line one tab stands against one comma, and the tab must win.
    EXPECT_EQ(readCsv("a;\"b;c\";d\n1,5;2;3").at(1), (QStringList{"1,5", "2", "3"}));
    EXPECT_EQ(readCsv("a\tb, c\n").at(0), (QStringList{"a", "b, c"}));
    EXPECT_TRUE(readCsv("").isEmpty());
    // Bytes that are not UTF-8 are read as Windows-1252, not fatal.
    EXPECT_EQ(readCsv("a\xFF,b").at(0), (QStringList{"aÿ", "b"}));
}

TEST(CsvReader, UnclosedQuoteDoesNotSwallowTheFollowingLines)
{
    // No second quote ever closes the first, so the quote is kept as an ordinary character and the
    // semicolon after it still separates. Read as an open quote, it would pull both contacts into
    // one cell.
    const SpreadsheetRows rows = readCsv("\"243810000001;Ada\n243810000002;Bo\n");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"\"243810000001", "Ada"}));
    EXPECT_EQ(rows[1], (QStringList{"243810000002", "Bo"}));
}

TEST(CsvReader, DecodesUtf16ByItsMarkAndWindows1252WhenNotUtf8)
{
    const QString expected = QStringLiteral("Numéro;Société €\n");
    // Writes the byte order mark, then each 16-bit unit in the chosen order. The sign € is U+20AC,
    // so it becomes AC 20 in little-endian and 20 AC in big-endian, which a decoder that mixes up
    // the orders cannot get right.
    const auto utf16 = [&](QSysInfo::Endian endian) {
        QByteArray bytes = endian == QSysInfo::LittleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (QChar c : expected) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes.append(endian == QSysInfo::LittleEndian ? lo : hi);
            bytes.append(endian == QSysInfo::LittleEndian ? hi : lo);
        }
        return bytes;
    };
    // One text in five encodings must decode to the same string. A hex escape in a literal runs on
    // through every hex digit that follows, so a letter from a to f directly after one would
    // change the byte.
    const std::pair<const char*, QByteArray> cases[] = {
        {"UTF-8", expected.toUtf8()},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + expected.toUtf8()},
        {"UTF-16 LE", utf16(QSysInfo::LittleEndian)},
        {"UTF-16 BE", utf16(QSysInfo::BigEndian)},
        {"Windows-1252", "Num\xE9ro;Soci\xE9t\xE9 \x80\n"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(decodeCsv(bytes), expected);
        EXPECT_EQ(readCsv(bytes), (SpreadsheetRows{{"Numéro", "Société €"}}));
    }
    // The bytes Windows-1252 puts in 0x80–0x9F are not Latin-1's.
    EXPECT_EQ(decodeCsv("\x92\x93\x94\x96\x9C"), QString::fromUtf8("’“”–œ"));
}

TEST(XlsxRoundTrip, TypesComeBackAsText)
{
    // The phone-sized number does not fit in 32 bits and must come back with all its digits, not
    // in exponent form. The null QVariant leaves a gap that keeps the third column in place, and
    // the spaces around the last text are trimmed on the way back. The second sheet has no name,
    // which the writer must accept.
    SpreadsheetSheet first{QStringLiteral("Contacts"),
                           {{QStringLiteral("Numéro"), QStringLiteral("Date"), QStringLiteral("Ok")},
                            {243812345678.0, QDate(2026, 9, 30), true},
                            {12.5, QVariant(), QStringLiteral("  texte  ")}}};
    SpreadsheetSheet second{{}, {{QStringLiteral("suite")}}};
    const QList<SpreadsheetRow> rows = readXlsx(writeXlsx({first, second}));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(positions(rows), (QList<qsizetype>{0, 1, 2, 3}));
    EXPECT_EQ(texts(rows[0]), (QStringList{"Numéro", "Date", "Ok"}));
    EXPECT_EQ(texts(rows[1]), (QStringList{"243812345678", "2026-09-30", "true"}));
    EXPECT_EQ(texts(rows[2]), (QStringList{"12.5", "", "texte"}));
    EXPECT_EQ(texts(rows[3]), (QStringList{"suite"}));
    // Looking up a column gives the text of its cell, or an empty string where the row has no
    // cell, so callers need not check for gaps.
    EXPECT_EQ(rows[2].at(2), QStringLiteral("texte"));
    EXPECT_EQ(rows[2].at(1), QString());
}

TEST(XlsxReader, InlineStringsGapsAndAbsoluteTargets)
{
    // Written out in full because the target here begins with a slash and counts from the root of
    // the package, unlike the relative one in oneSheetWorkbook.
    const QByteArray workbook =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="/xl/worksheets/s.xml"/></Relationships>)";
    // The two runs of the inline string are joined as they stand, so the space that ends "Jean "
    // must survive until after the joining. B2 and D2 are columns 1 and 3, and the number in
    // exponent form must come back as plain digits.
    const QByteArray sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="2"><c r="B2" t="inlineStr"><is><r><t>Jean </t></r><r><t>Dupont</t></r></is></c><c r="D2"><v>2.43812345678E11</v></c></row>)"
        R"(</sheetData></worksheet>)";
    const QList<SpreadsheetRow> rows = readXlsx(zipParts({{"xl/workbook.xml", workbook},
                                                          {"xl/_rels/workbook.xml.rels", rels},
                                                          {"xl/worksheets/s.xml", sheet}}));
    // The empty first row takes no room; the second keeps its place.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].position, 1);
    EXPECT_EQ(texts(rows[0]), (QStringList{"", "Jean Dupont", "", "243812345678"}));
}

// Only the cells present take memory: a row a million rows down and a cell
// in the last column cost what one cell costs, and keep their places.
TEST(XlsxReader, FarRowsAndColumnsKeepTheirPlacesWithoutFillingTheGap)
{
    // The first reference is in lower case. The second row lists XFD before B, yet its cells must
    // come back sorted by column; XFD is 24*676 + 6*26 + 4 = 16384, so column 16383 from 0. The
    // third row has no references at all: each cell takes the column after the previous one, and
    // the empty cell uses up column 1 without being returned.
    const QList<SpreadsheetRow> rows = readXlsx(oneSheetWorkbook(
        R"(<row r="1"><c r="a1" t="inlineStr"><is><t>haut</t></is></c></row>)"
        R"(<row r="1000000"><c r="XFD1000000"><v>7</v></c><c r="B1000000" t="inlineStr"><is><t>b</t></is></c></row>)"
        R"(<row r="1048576"><c><v>1</v></c><c/><c><v>3</v></c></row>)"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(positions(rows), (QList<qsizetype>{0, 999999, 1048575}));
    EXPECT_EQ(rows[1].cells, (QList<SpreadsheetCell>{{1, "b"}, {16383, "7"}}));
    EXPECT_EQ(rows[2].cells, (QList<SpreadsheetCell>{{0, "1"}, {2, "3"}}));
}

TEST(XlsxReader, UndecodableBytesThrow)
{
    // The first input is not a zip; the second is a sound zip that holds no workbook.
    EXPECT_THROW(readXlsx("pas un classeur"), SpreadsheetError);
    EXPECT_THROW(readXlsx(zipParts({{"autre.txt", "x"}})), SpreadsheetError);
}

// References beyond the format's limits, and text cells whose shared string
// does not exist, are refused with a French message, never read as empty.
TEST(XlsxReader, RefusesReferencesBeyondTheFormatAndMissingSharedStrings)
{
    const auto strings = std::pair<QString, QByteArray>{"xl/sharedStrings.xml", sharedStringsPart({"un", "deux"})};
    QByteArray cellsWithoutReference = R"(<row r="1">)";
    // The loop includes 16384 and so makes 16385 cells, one more than a row can have. Without
    // references, only the running column count can catch this.
    for (int i = 0; i <= 16384; ++i)
        cellsWithoutReference += "<c><v>1</v></c>";
    cellsWithoutReference += "</row>";
    // The message is just a fragment to look for, such as the unit at fault or the cell's
    // reference.
    struct Case {
        const char* what;
        QByteArray workbook;
        QString message;
    };
    // Several values sit where integer arithmetic would go wrong. FXSHRXW is column 2147483647,
    // the largest signed 32-bit number, so adding one would overflow. Cut to 32 bits, 4294967296
    // would become 0 and quietly read "un". The table holds indexes 0 and 1, which makes 2 the
    // first one out of range.
    const Case cases[] = {
        {"row past the last", oneSheetWorkbook(R"(<row r="2000000000"><c><v>1</v></c></row>)"), "ligne"},
        {"row number past any integer", oneSheetWorkbook(R"(<row r="99999999999999999999999"/>)"), "ligne"},
        {"row after the last, unnumbered", oneSheetWorkbook(R"(<row r="1048576"/><row><c><v>1</v></c></row>)"),
         "ligne"},
        {"column past the last", oneSheetWorkbook(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"), "colonne"},
        {"long column name", oneSheetWorkbook(R"(<row r="1"><c r="FXSHRXW1"><v>1</v></c></row>)"), "colonne"},
        {"very long column name",
         oneSheetWorkbook(R"(<row r="1"><c r=")" + QByteArray(40, 'Z') + R"(1"><v>1</v></c></row>)"), "colonne"},
        {"cells without reference past the last column", oneSheetWorkbook(cellsWithoutReference), "colonne"},
        {"shared string out of range", oneSheetWorkbook(R"(<row r="1"><c r="B1" t="s"><v>2</v></c></row>)", {strings}),
         "cellule B1"},
        {"negative shared string", oneSheetWorkbook(R"(<row r="3"><c r="A3" t="s"><v>-1</v></c></row>)", {strings}),
         "cellule A3"},
        {"huge shared string",
         oneSheetWorkbook(R"(<row r="1"><c t="s"><v>4294967296</v></c></row>)", {strings}), "texte partagé"},
        {"shared string not a number",
         oneSheetWorkbook(R"(<row r="1"><c t="s"><v>un</v></c></row>)", {strings}), "texte partagé"},
        {"shared string with a fraction",
         oneSheetWorkbook(R"(<row r="1"><c t="s"><v>1.5</v></c></row>)", {strings}), "texte partagé"},
        {"shared strings part missing", oneSheetWorkbook(R"(<row r="1"><c t="s"><v>0</v></c></row>)"),
         "texte partagé"},
        {"shared strings part cut short",
         oneSheetWorkbook(R"(<row r="1"><c t="s"><v>0</v></c></row>)", {{"xl/sharedStrings.xml", "<sst><si><t>un"}}),
         "sharedStrings"},
        {"shared strings part damaged",
         damaged(oneSheetWorkbook(R"(<row r="1"><c t="s"><v>0</v></c></row>)", {strings}), "xl/sharedStrings.xml"),
         "Classeur endommagé : xl/sharedStrings.xml"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        try {
            readXlsx(k.workbook);
            // Reached only when nothing was thrown. It records the failure without stopping, so
            // the remaining cases still run.
            ADD_FAILURE() << "read without error";
        } catch (const SpreadsheetError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Classeur "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(k.message)) << e.message().toStdString();
        }
    }
    // At the limits, and with shared strings wherever the workbook keeps them.
    const QList<SpreadsheetRow> rows = readXlsx(oneSheetWorkbook(
        R"(<row r="1048576"><c r="XFD1048576" t="s"><v>1</v></c><c r="A1048576" t="s"><v> 0 </v></c></row>)",
        {{"xl/textes.xml", sharedStringsPart({"un", "deux"})}},
        R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="textes.xml"/>)"));
    ASSERT_EQ(rows.size(), 1);
    // The strings part has an unusual name here and is found through the type of its relationship.
    // Spaces around the index are accepted, and the cells, listed last column first, come back in
    // column order.
    EXPECT_EQ(rows[0].cells, (QList<SpreadsheetCell>{{0, "un"}, {16383, "deux"}}));
}

// Serials no calendar can show stay numbers in a date-formatted cell.
TEST(XlsxReader, DateCellsOutsideTheCalendarStayNumbers)
{
    // The s attribute of a cell is an index into cellXfs, so s="1" picks the second entry, whose
    // built-in format 14 is a date. The entry before it must stay for that index to hold.
    const QByteArray styles = R"(<styleSheet><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
    const QList<SpreadsheetRow> rows = readXlsx(oneSheetWorkbook(
        R"(<row r="1"><c s="1"><v>46295</v></c><c s="1"><v>1e300</v></c><c s="1"><v>-1e300</v></c>)"
        R"(<c s="1"><v>-3</v></c><c s="1"><v>2958465.5</v></c><c s="1"><v>2958466</v></c></row>)",
        {{"xl/styles.xml", styles}}));
    // Serial 46295 is 2026-09-30. Serial 2958465 is the last day of 9999, and its half day reads
    // as noon; one day more leaves the calendar, so 2958466 stays a number, as do negative and
    // huge values.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(texts(rows[0]),
              (QStringList{"2026-09-30", "1e+300", "-1e+300", "-3", "9999-12-31 12:00:00", "2958466"}));
}

// A small file that inflates past the limits is refused before it takes
// the memory, and with a French message.
TEST(XlsxReader, RefusesAPartThatInflatesPastTheLimit)
{
    // The blanks alone fill the limit and the tags put the part 11 bytes over it, so this is close
    // to the smallest part that must be refused.
    const QByteArray bomb = "<sst>" + QByteArray(kSpreadsheetMaxPartBytes, ' ') + "</sst>";
    const QByteArray workbook = oneSheetWorkbook({}, {{"xl/sharedStrings.xml", bomb}});
    // Shows that the file itself is small, so a check on the size of the zip could not be what
    // refuses it.
    EXPECT_LT(workbook.size(), 1024 * 1024);
    try {
        readXlsx(workbook);
        ADD_FAILURE() << "read without error";
    } catch (const SpreadsheetError& e) {
        // The size is spelled out in the message, so changing the limit for a part means changing
        // this text too.
        EXPECT_EQ(e.message(), QStringLiteral("Classeur trop volumineux : xl/sharedStrings.xml dépasse 64 Mo une fois "
                                              "décompressé."));
    }
}

// The whole workbook is capped too: parts each under their own limit stop
// the reading once together they pass it.
TEST(XlsxReader, RefusesAWorkbookThatInflatesPastTheTotalLimit)
{
    const qint64 partBytes = kSpreadsheetMaxPartBytes - 1024;
    // Guards the premise of the test: if the limits change so that three such parts fit in the
    // total, it stops here instead of failing for an unclear reason.
    ASSERT_GT(3 * partBytes, kSpreadsheetMaxWorkbookBytes);
    // The tags around the filler take 35 bytes, fewer than the 64 held back, so no sheet reaches
    // the limit for a single part. The three together come to about 192 MB against a total of 128.
    const QByteArray filler(partBytes - 64, ' ');
    QByteArray workbook =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    QByteArray rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    QList<std::pair<QString, QByteArray>> parts;
    for (int i = 1; i <= 3; ++i) {
        workbook += "<sheet name=\"S" + QByteArray::number(i) + "\" sheetId=\"" + QByteArray::number(i) + "\" r:id=\"rId"
                    + QByteArray::number(i) + "\"/>";
        rels += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"x\" Target=\"worksheets/s"
                + QByteArray::number(i) + ".xml\"/>";
        parts.append({QStringLiteral("xl/worksheets/s%1.xml").arg(i), "<worksheet>" + filler + "<sheetData/></worksheet>"});
    }
    parts.prepend({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    parts.prepend({"xl/workbook.xml", workbook + "</sheets></workbook>"});
    const QByteArray bomb = zipParts(parts);
    EXPECT_LT(bomb.size(), 2 * 1024 * 1024);
    try {
        readXlsxSheets(bomb);
        ADD_FAILURE() << "read without error";
    } catch (const SpreadsheetError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Classeur trop volumineux : plus de 128 Mo une fois décompressé."));
    }
}

TEST(XlsxReader, SheetsComeWithTheirNamesAndTheirOwnRowNumbers)
{
    // Empty rows stand before, between and after the filled ones, because each place can go wrong
    // differently: they are not returned, yet they must count in the positions and in rowCount.
    SpreadsheetSheet first{QStringLiteral("Produits"), {{QStringLiteral("a")}, {}, {QStringLiteral("b")}, {}}};
    SpreadsheetSheet second{QStringLiteral("Mode d'emploi"), {{}, {QStringLiteral("c")}}};
    const QByteArray bytes = writeXlsx({first, second});
    const QList<SpreadsheetSheetRows> sheets = readXlsxSheets(bytes);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, QStringLiteral("Produits"));
    EXPECT_EQ(positions(sheets[0].rows), (QList<qsizetype>{0, 2}));
    // The empty last row is included, which matters when sheets are read as one list: "c" at
    // position 1 of the second sheet lands at 4 + 1 = 5, not directly after "b".
    EXPECT_EQ(sheets[0].rowCount, 4);
    EXPECT_EQ(sheets[1].name, QStringLiteral("Mode d'emploi"));
    EXPECT_EQ(positions(sheets[1].rows), (QList<qsizetype>{1}));
    EXPECT_EQ(sheets[1].rowCount, 2);
    // The flat reading places each sheet after the last row of the one before.
    EXPECT_EQ(positions(readXlsx(bytes)), (QList<qsizetype>{0, 2, 5}));
}

// NaN and infinity have no value in the format: their cells are left empty.
TEST(XlsxWriter, LeavesNanAndInfinityEmpty)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The 2 at the end shows that the three cells left empty still hold their columns.
    SpreadsheetSheet sheet{QStringLiteral("F"), {QVariantList{1.5, nan, inf, -inf, 2}}};
    const QByteArray bytes = writeXlsx({sheet});
    const QByteArray part = zerya::test::zipPart(bytes, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Reading back alone would not tell an empty cell from a bad value that the reader skips, so
    // the XML itself is searched.
    EXPECT_FALSE(part.contains("nan")) << part.constData();
    EXPECT_FALSE(part.contains("inf")) << part.constData();
    const QList<SpreadsheetRow> rows = readXlsx(bytes);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(texts(rows[0]), (QStringList{"1.5", "", "", "", "2"}));
}

// A spreadsheet program adds up numbers, not texts that look like them.
TEST(XlsxWriter, AmountColumnsAreNumbersShownWithTwoDecimals)
{
    SpreadsheetSheet sheet{QStringLiteral("F"),
                           {{QStringLiteral("Article"), QStringLiteral("Prix"), QStringLiteral("Qté")},
                            {QStringLiteral("Savon"), 12.5, 3}}};
    // Columns count from 0, so 1 is column B. The style goes to the number in B2 but not to the
    // heading in B1, and C2 outside the list gets no style at all.
    sheet.amountColumns = {1};
    const QByteArray bytes = writeXlsx({sheet});
    const QByteArray part = zerya::test::zipPart(bytes, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(part.contains(R"(<c r="B2" s="2"><v>12.5</v></c>)")) << part.constData();
    EXPECT_TRUE(part.contains(R"(<c r="C2"><v>3</v></c>)")) << part.constData();
    EXPECT_FALSE(part.contains(R"(<c r="B1" s="2")")) << part.constData();
    const QByteArray styles = zerya::test::zipPart(bytes, QStringLiteral("xl/styles.xml"));
    // Starting at cellXfs passes over any xf elements in earlier sections, which would shift the
    // indexes that cells refer to.
    const qsizetype xfs = styles.indexOf("<cellXfs");
    ASSERT_GE(xfs, 0);
    // The third cell style, after the general and the date ones, is the format's "#,##0.00".
    const QList<QByteArray> ids = [&] {
        QList<QByteArray> out;
        for (qsizetype at = styles.indexOf("<xf ", xfs); at >= 0; at = styles.indexOf("<xf ", at + 1)) {
            // The 10 is the length of numFmtId=" including the opening quote, so the slice runs
            // from the first digit to the closing quote.
            const qsizetype from = styles.indexOf("numFmtId=\"", at) + 10;
            out << styles.mid(from, styles.indexOf('"', from) - from);
        }
        return out;
    }();
    // The order matters because cells refer to styles by index: s="2" means the third entry. Id
    // 164 is the first one open to custom formats, while 0 and 4 are built in.
    EXPECT_EQ(ids, (QList<QByteArray>{"0", "164", "4"}));
    EXPECT_EQ(texts(readXlsx(bytes)[1]), (QStringList{"Savon", "12.5", "3"}));
}

TEST(XlsxWriter, SheetNamesAreCleanedShortenedAndNumbered)
{
    // The order of the cases is part of the test, since a name is compared with those written
    // before it, without regard to case. The fifth name is cut to 31 characters. The sixth would
    // then match it, so it is cut to 27 to make room for the four of " (2)". The blank name is the
    // ninth sheet and becomes Sheet9, which the tenth then finds taken.
    const struct {
        QString given;
        QString written;
    } cases[] = {
        {QStringLiteral("Ventes 01/2026"), QStringLiteral("Ventes 01-2026")},
        {QStringLiteral("a\\b:c[d]e*f?g"), QStringLiteral("a-b-c-d-e-f-g")},
        {QStringLiteral("'Caisse'"), QStringLiteral("Caisse")},
        {QStringLiteral("Ligne\nsuivante"), QStringLiteral("Ligne-suivante")},
        {QStringLiteral("Encaissements du premier trimestre 2026"), QStringLiteral("Encaissements du premier trimes")},
        {QStringLiteral("encaissements DU PREMIER TRIMESTRE"), QStringLiteral("encaissements DU PREMIER TR (2)")},
        {QStringLiteral("Caisse"), QStringLiteral("Caisse (2)")},
        {QStringLiteral("caisse"), QStringLiteral("caisse (3)")},
        {QStringLiteral("   "), QStringLiteral("Sheet9")},
        {QStringLiteral("Sheet9"), QStringLiteral("Sheet9 (2)")},
    };
    QList<SpreadsheetSheet> sheets;
    for (const auto& c : cases)
        sheets.append(SpreadsheetSheet{c.given, {QVariantList{1}}});
    const QList<SpreadsheetSheetRows> read = readXlsxSheets(writeXlsx(sheets));
    ASSERT_EQ(read.size(), sheets.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].name, cases[i].written) << cases[i].given.toStdString();
        EXPECT_LE(read[i].name.size(), 31);
    }
}

// A whole number keeps the digits the workbook stores, past what a double
// holds; anything else still reads through a double.
TEST(XlsxReader, WholeNumbersKeepTheirStoredDigits)
{
    // Above 2^53, about 9.007e15, a double no longer holds every whole number, so the 20-digit and
    // the negative value would lose their last digits. The 20-digit one is also too large for a
    // signed 64-bit integer. Keeping digits does not mean copying the text: 007 becomes 7, -0
    // becomes 0 and surrounding spaces go.
    const QList<SpreadsheetRow> rows = readXlsx(oneSheetWorkbook(
        R"(<row r="1"><c><v>123456789012</v></c><c><v>12345678901234567890</v></c><c><v>-98765432109876543</v></c>)"
        R"(<c><v>007</v></c><c><v>-0</v></c><c t="n"><v> 4006381333931 </v></c><c><v>9.87654321098E11</v></c>)"
        R"(<c><v>2.5</v></c></row>)"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(texts(rows[0]), (QStringList{"123456789012", "12345678901234567890", "-98765432109876543", "7", "0",
                                           "4006381333931", "987654321098", "2.5"}));
}

TEST(SpreadsheetFile, ReadsWorkbooksAndCsvAndRefusesOtherFiles)
{
    // A CSV file gives one sheet without a name. The blank line counts in rowCount and moves the
    // last row to position 2, but is not returned as a row.
    const QList<SpreadsheetSheetRows> csv = readSpreadsheetFile("Nom;Prix\n\n Savon ; 2 \n");
    ASSERT_EQ(csv.size(), 1);
    EXPECT_TRUE(csv[0].name.isEmpty());
    EXPECT_EQ(csv[0].rowCount, 3);
    ASSERT_EQ(csv[0].rows.size(), 2);
    EXPECT_EQ(csv[0].rows[1].position, 2);
    EXPECT_EQ(texts(csv[0].rows[1]), (QStringList{"Savon", "2"}));

    SpreadsheetSheet sheet;
    sheet.name = QStringLiteral("F");
    sheet.rows = {QVariantList{1}};
    const QList<SpreadsheetSheetRows> xlsx = readSpreadsheetFile(writeXlsx({sheet}));
    ASSERT_EQ(xlsx.size(), 1);
    EXPECT_EQ(xlsx[0].name, QStringLiteral("F"));

    // The bytes are built with an explicit length because the binary case contains zero bytes, at
    // which a plain C string would end. The damaged zip starts with a zip signature, so it must be
    // refused as a broken workbook and not as an unknown kind of file.
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } refused[] = {
        {"old workbook", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(64, '\0'),
         QStringLiteral("Ancien format Excel (.xls), non pris en charge. Enregistrez le classeur au format .xlsx ou CSV.")},
        {"binary", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
         QStringLiteral("Ce fichier n'est ni un classeur Excel (.xlsx) ni un fichier CSV.")},
        {"damaged zip", QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'),
         QStringLiteral("Ce fichier n'est pas un classeur Excel (.xlsx).")},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.what);
        try {
            readSpreadsheetFile(k.bytes);
            ADD_FAILURE() << "read without error";
        } catch (const SpreadsheetError& e) {
            // The whole message is compared, since each kind of file must get its own explanation.
            EXPECT_EQ(e.message(), k.message);
        }
    }
}
