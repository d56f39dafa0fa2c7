/*
 * Checks the catalogue import from end to end: bytes of a workbook or CSV file go in, and item and
 * category documents in a tenant's store come out. Most tests build a small sheet in memory, pass
 * it to analyserCatalogue, and compare the kept rows, their row numbers and the exact French
 * messages. The planning tests hand that analysis to planifierImport with the items and categories
 * already held, and check what becomes an update, a creation or a new category. The last group
 * runs plans through appliquerImport against a cloud fixture, so planning twice around an import
 * shows whether the first one can be found again. The expected texts are compared literally, so
 * rewording a message in the importer breaks tests here.
 */
#include "catalogue/data/catalog_import.h"

#include "catalogue/data/catalog_repository.h"
#include "catalogue/data/category_repository.h"
#include "common/documents/spreadsheet_reader.h"
#include "common/documents/spreadsheet_writer.h"
#include "platform/cloud/cloud_app.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_parts.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

#include <quazip.h>
#include <quazipfile.h>

#include <gtest/gtest.h>

using namespace zerya;
using data::AnalyseCatalogue;
using data::LigneCatalogue;
using data::PlanImport;
using models::CatalogItem;
using models::ProductCategory;

namespace {

// The one message given when no row qualifies as a header. Tests compare it as the whole error
// list, so a file without a header must report this alone and no error for each row.
const QString kCitNoHeader = QStringLiteral("Aucune ligne d'en-tête reconnue. La première ligne doit nommer les colonnes — "
                                            "téléchargez le modèle pour voir la forme attendue.");

// A workbook of text cells, one sheet per entry.
QByteArray citWorkbook(const QList<std::pair<QString, QList<QStringList>>>& sheets)
{
    // Every cell goes in as a string, so a price such as "2,5" reaches the importer as typed text
    // and has to be parsed. Tests that need real number cells build the XML by hand or read a
    // stored file.
    QList<services::SpreadsheetSheet> out;
    for (const auto& [name, rows] : sheets) {
        services::SpreadsheetSheet sheet;
        sheet.name = name;
        for (const QStringList& row : rows) {
            // An empty QStringList gives a row with no cells. It is still appended, because later
            // rows must keep their place for the row numbers the tests expect.
            QVariantList cells;
            for (const QString& cell : row)
                cells.append(cell);
            sheet.rows.append(cells);
        }
        out.append(sheet);
    }
    return services::writeXlsx(out);
}

// The sheet name only has to differ from that of the instructions sheet, which the analysis skips
// by name.
QByteArray citSheet(const QList<QStringList>& rows)
{
    return citWorkbook({{QStringLiteral("Feuil1"), rows}});
}

QStringList citNames(const AnalyseCatalogue& analyse)
{
    QStringList out;
    for (const LigneCatalogue& l : analyse.lignes)
        out << l.item.name;
    return out;
}

// Row numbers count from 1 and include the header and blank rows, as a spreadsheet shows them: the
// first row under a header on row 1 has number 2.
QList<qsizetype> citNumeros(const AnalyseCatalogue& analyse)
{
    QList<qsizetype> out;
    for (const LigneCatalogue& l : analyse.lignes)
        out << l.numero;
    return out;
}

QByteArray citReadFile(const QString& name)
{
    // The folder macro has to expand to a string literal, since it is joined to "/" at compile
    // time. A missing file only records a failure here and the caller goes on with empty bytes.
    QFile file(QStringLiteral(ZERYA_CATALOGUE_TEST_DATA "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray citZipPart(const QByteArray& zipBytes, const QString& part)
{
    // QBuffer needs a pointer to a QByteArray it may modify, hence the copy of the const argument.
    // Buffer, archive and entry are declared in that order so that they are destroyed in reverse,
    // each before the object it reads from.
    QByteArray copy = zipBytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    EXPECT_TRUE(zip.setCurrentFile(part));
    QuaZipFile file(&zip);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Codes drawn in order, for plans whose new ids a test names.
std::function<QString()> citCodes(QStringList codes)
{
    // A std::function can be copied, and copies of this lambda share one queue through the
    // pointer. Held by value, the list would be duplicated with each copy, and a code already
    // drawn could come out again.
    auto queue = std::make_shared<QStringList>(std::move(codes));
    // Once the listed codes run out, real new codes are drawn, so a test lists only those whose
    // value it checks.
    return [queue] { return queue->isEmpty() ? CatalogItem::newCode() : queue->takeFirst(); };
}

// Fields not passed here keep the defaults of CatalogItem. Tests that depend on type, stock or
// rate set them afterwards.
CatalogItem citItem(const QString& id, const QString& name, const QString& barcode = {}, const QString& ref = {})
{
    CatalogItem item;
    item.id = id;
    item.name = name;
    item.barcode = barcode;
    item.idProduit = ref;
    return item;
}

ProductCategory citCategory(const QString& id, const QString& name, qint64 order)
{
    ProductCategory c;
    c.id = id;
    c.name = name;
    c.order = order;
    return c;
}

} // namespace

// ---------------------------------------------------------------------------
// Amounts

// The cells are read by the rule of every typed amount, once a unit beside
// the number is set aside.
TEST(LireMontant, ReadsWhatPeopleType)
{
    // nullopt means the text is refused, which differs from a read zero: "0" gives 0 while ""
    // gives nothing. A separator followed by exactly three digits is refused, as "1.500" could be
    // 1500 or one and a half, whereas "1234.5" and "12,5 %" have a single reading.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"349.90", 349.9},       {"1 500 FC", 1500},     {"12,5 %", 12.5},        {"$ 3", 3},
        {"1 500 000 cdf", 1500000}, {"0,75", 0.75},      {"0", 0},                {"1234.5", 1234.5},
        {"", std::nullopt},      {"  ", std::nullopt},   {"abc", std::nullopt},   {"., ", std::nullopt},
        // What the old reading took as something else.
        {"1.500", std::nullopt}, {"1,500", std::nullopt}, {"1.500.000", std::nullopt}, {"1.234,56", std::nullopt},
        {"1e308", std::nullopt}, {"0x10", std::nullopt}, {"-25 $", std::nullopt}, {"1234,567", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing the optionals directly covers both outcomes: an empty one equals only another
        // empty one, so a refused amount cannot pass for 0.
        EXPECT_EQ(data::lireMontant(QString::fromUtf8(c.text)), c.value);
    }
}

// A row with an amount that cannot be read is left out with the reason,
// never imported at another price.
TEST(AnalyserCatalogue, ARowWithAnUnreadableAmountIsLeftOutWithTheReason)
{
    // The header is row 1, so Savon is row 2 and Huile row 3. Both are dropped for their price,
    // and Riz must still be read after them: one bad row does not stop the file.
    const AnalyseCatalogue analyse = data::analyserCatalogue(
        citSheet({{"Nom", "Prix"}, {"Savon", "1.000"}, {"Huile", "0x10"}, {"Riz", "12,50"}}));
    ASSERT_EQ(analyse.lignes.size(), 1);
    EXPECT_DOUBLE_EQ(analyse.lignes[0].item.pv, 12.5);
    ASSERT_EQ(analyse.erreurs.size(), 2);
    // Only the start of the message is compared, up to the word that sets an ambiguous amount
    // apart from an invalid one. The next check compares its message in full.
    EXPECT_TRUE(analyse.erreurs[0].startsWith(QStringLiteral("Ligne 2 (Savon) : prix de vente « 1.000 » illisible. Montant ambigu")))
        << analyse.erreurs[0].toStdString();
    EXPECT_EQ(analyse.erreurs[1], QStringLiteral("Ligne 3 (Huile) : prix de vente « 0x10 » illisible. Montant invalide : "
                                                 "écrivez des chiffres, par exemple 1 500 ou 12,50."));
}

// ---------------------------------------------------------------------------
// Analysis

TEST(AnalyserCatalogue, RecognisesHeadersByTheirNames)
{
    struct Case {
        const char* what;
        QStringList header;
        QStringList roles; // empty: not a header
    };
    // A header needs a name column plus either a price or at least two other roles: "Nom,
    // Catégorie, Stock" passes and "Nom, Catégorie" does not. Matching is loose enough that "Pays"
    // takes the purchase price role because it contains "pa", so a change to the keywords can move
    // columns in ways these cases are meant to show.
    const Case cases[] = {
        {"designation and price, elsewhere", {"", "", "Désignation", "", "Prix"}, {"name", "pv"}},
        {"name and three roles", {"Nom", "Catégorie", "Stock"}, {"name", "categorie", "qte"}},
        {"name and one role", {"Nom", "Catégorie"}, {}},
        {"price words in role order",
         {"Prix d'achat", "Libellé", "Prix de vente", "Prix"}, {"pa", "name", "pv"}},
        {"Pays holds pa", {"Nom", "Pays", "Tarif"}, {"name", "pa", "pv"}},
        {"code article is a reference, code barre a barcode",
         {"Code article", "Code barre", "Intitulé", "Montant"}, {"idProduit", "barcode", "name", "pv"}},
        {"template headers",
         {"Type", "Nom", "Catégorie", "Prix de vente", "Prix d'achat", "Devise", "TVA %", "Stock", "Code-barres",
          "Référence", "Actif"},
         {"nature", "name", "categorie", "pv", "pa", "devise", "tva", "qte", "barcode", "idProduit", "active"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QStringList data(k.header.size());
        // The pattern has to match a whole cell, so "Code article" is not taken for the name
        // column. The data row is blank except under that column, which means reading back
        // "Article" proves the importer chose the same one.
        const int nameColumn = int(k.header.indexOf(QRegularExpression(QStringLiteral("Nom|Désignation|Libellé|Intitulé"))));
        // indexOf gives -1 when no cell matches, and that must not be used as an index.
        if (nameColumn >= 0)
            data[nameColumn] = QStringLiteral("Article");
        const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet({k.header, data}));
        // Without a header the analysis still returns normally: no columns, no rows, one error,
        // and the type column reported as absent.
        if (k.roles.isEmpty()) {
            EXPECT_TRUE(analyse.colonnes.isEmpty());
            EXPECT_EQ(analyse.erreurs, QStringList{kCitNoHeader});
            EXPECT_TRUE(analyse.lignes.isEmpty());
            EXPECT_TRUE(analyse.colonneTypeAbsente());
            continue;
        }
        // Sets are compared, so column order is ignored and two columns with one role count once:
        // "Prix de vente" and "Prix" both come down to pv.
        EXPECT_EQ(analyse.colonnes, QSet<QString>(k.roles.begin(), k.roles.end()));
        ASSERT_EQ(analyse.lignes.size(), 1);
        EXPECT_EQ(analyse.lignes[0].item.name, QStringLiteral("Article"));
    }
}

TEST(AnalyserCatalogue, ARowWithOnlyNameAndPriceIsAnActiveProductInDollars)
{
    // The empty leading and middle columns show that cells are read by the position of their
    // header, not by counting filled cells.
    const AnalyseCatalogue analyse =
        data::analyserCatalogue(citSheet({{"", "", "Désignation", "", "Prix"}, {"", "", "Savon", "", "2,5"}}));
    ASSERT_EQ(analyse.lignes.size(), 1);
    const CatalogItem& item = analyse.lignes[0].item;
    EXPECT_EQ(item.nature, QStringLiteral("produit"));
    EXPECT_EQ(item.devise, QStringLiteral("USD"));
    EXPECT_TRUE(item.active);
    EXPECT_EQ(item.pv, 2.5);
    EXPECT_EQ(item.pa, 0);
    // The rate is optional, and an unset one is not the same as 0, which stands for an exempt
    // item.
    EXPECT_FALSE(item.tvaPercent);
    EXPECT_TRUE(item.categoryName.isEmpty());
    // The analysis gives no id. It belongs to an existing item matched by the plan, or is still
    // empty in a planned creation.
    EXPECT_TRUE(item.id.isEmpty());
    EXPECT_TRUE(analyse.colonneTypeAbsente());
}

TEST(AnalyserCatalogue, TheHeaderIsLookedForInTheFirstTwentyRowsOnly)
{
    // The two values sit on either side of the limit. With 19 rows before it the header is row 20
    // and the item row 21; with 20 before it the header falls on row 21 and is no longer looked
    // for.
    for (int before : {19, 20}) {
        SCOPED_TRACE(before);
        QList<QStringList> rows;
        // Even indexes give a title row and odd ones an empty row, so blank rows count towards the
        // twenty as well.
        for (int i = 0; i < before; ++i)
            rows.append(i % 2 ? QStringList{} : QStringList{QStringLiteral("Catalogue de la boutique")});
        rows.append(QStringList{"Nom", "Prix"});
        rows.append(QStringList{"Savon", "2"});
        const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet(rows));
        if (before == 19) {
            EXPECT_EQ(citNumeros(analyse), (QList<qsizetype>{21}));
        } else {
            EXPECT_TRUE(analyse.lignes.isEmpty());
            EXPECT_EQ(analyse.erreurs, QStringList{kCitNoHeader});
        }
    }
}

TEST(AnalyserCatalogue, RowsLeftOutCarryTheirNumberAndReason)
{
    // Rows 3 and 6 are blank, one without cells and one with empty cells. They are passed over in
    // silence but still counted, so Huile keeps number 7. Row 2 has no name but other cells are
    // filled, which makes it an error rather than a blank row.
    const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet({
        {"Type", "Nom", "Devise", "Prix"},
        {"Produit", "", "USD", "3"},
        {},
        {"Pièce", "Filtre", "", "3"},
        {"Service", "Pose", "EUR", "3"},
        {"", "", "", ""},
        {"Produit", "Huile", "FC", "3"},
    }));
    EXPECT_EQ(analyse.erreurs,
              (QStringList{QStringLiteral("Ligne 2 : pas de nom, ligne ignorée."),
                           QStringLiteral("Ligne 4 (Filtre) : type « Pièce » inconnu. Écrivez « Produit » ou « Service »."),
                           QStringLiteral("Ligne 5 (Pose) : devise « EUR » inconnue. Écrivez USD ou CDF.")}));
    EXPECT_EQ(citNumeros(analyse), (QList<qsizetype>{7}));
    EXPECT_EQ(analyse.lignes[0].item.devise, QStringLiteral("CDF"));

    // A cell holding only a space counts as empty. With nothing under the header the file gets one
    // general message, not one for each blank row.
    const AnalyseCatalogue empty = data::analyserCatalogue(citSheet({{"Nom", "Prix"}, {}, {" "}}));
    EXPECT_EQ(empty.erreurs, QStringList{QStringLiteral("Le fichier ne contient aucune ligne sous l'en-tête.")});
}

TEST(AnalyserCatalogue, ReadsTypeCurrencyAndActiveCells)
{
    struct Case {
        const char* type;
        const char* devise;
        const char* actif;
        const char* nature; // empty: left out
        const char* currency;
        bool active;
    };
    // Types are accepted by word or single letter, and an empty type means a product. For the
    // active cell, "Non", "non disponible", "NO", "0" and "Désactivé" switch the item off, while
    // another text such as "x" leaves it on. An unknown type or currency drops the row instead of
    // falling back to a default.
    const Case cases[] = {
        {"Services", "$", "Non", "service", "USD", false},
        {"Prestation de service", "", "non disponible", "service", "USD", false},
        {"Main-d'œuvre", "Franc congolais", "NO", "service", "CDF", false},
        {"s", "FC", "0", "service", "CDF", false},
        {"Article", "usd", "Désactivé", "produit", "USD", false},
        {"p", "Dollars US", "Oui", "produit", "USD", true},
        {"Produit fini", "cd", "1", "produit", "CDF", true},
        {"", "us", "x", "produit", "USD", true},
        {"Pièce détachée", "", "", "", "", true},
        {"Produit", "EUR", "", "", "", true},
    };
    QList<QStringList> rows{{"Type", "Nom", "Devise", "Actif", "Prix"}};
    // The name is built from the type and currency so that it is filled on every row. Without one
    // a row would be dropped for its missing name, hiding the reason under test.
    for (const Case& k : cases)
        rows.append({QString::fromUtf8(k.type), QStringLiteral("Article ") + QString::fromUtf8(k.type) + k.devise,
                     QString::fromUtf8(k.devise), QString::fromUtf8(k.actif), QStringLiteral("1")});
    const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet(rows));
    // Two positions move separately: i follows the cases and line follows the rows kept. A dropped
    // case advances only i, so the row number expected is i + 2, for the header and for counting
    // from 1.
    qsizetype line = 0;
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.type);
        if (!*k.nature) {
            continue;
        }
        ASSERT_LT(line, analyse.lignes.size());
        const CatalogItem& item = analyse.lignes[line++].item;
        EXPECT_EQ(analyse.lignes[line - 1].numero, i + 2);
        EXPECT_EQ(item.nature, QString::fromUtf8(k.nature));
        EXPECT_EQ(item.devise, QString::fromUtf8(k.currency));
        EXPECT_EQ(item.active, k.active);
    }
    // Every kept row must have been matched to a case, so a row that should have been dropped
    // shows up here as one too many.
    EXPECT_EQ(line, analyse.lignes.size());
    EXPECT_EQ(analyse.erreurs.size(), 2);
}

TEST(AnalyserCatalogue, ReadsAmountsQuantitiesRatesAndCategoryCodes)
{
    // A category cell of exactly twelve digits is taken as a code, and other text as a name. The
    // third row has eleven digits between spaces, so it also shows that the cell is trimmed before
    // it is kept as a name.
    const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet({
        {"Type", "Nom", "Prix de vente", "Prix d'achat", "TVA", "Stock", "Catégorie", "EAN"},
        {"Produit", "Sac de riz", "1 234,56", "1 000 FC", "16 %", "2,5", "123456789012", "5901234123457"},
        {"Service", "Livraison", "1 500", "", "", "40", "Transport", "12345678901234567890"},
        {"Produit", "Sucre", "", "", "0", "-2,5", " 12345678901 ", ""},
    }));
    ASSERT_EQ(analyse.lignes.size(), 3);
    const LigneCatalogue& riz = analyse.lignes[0];
    EXPECT_EQ(riz.item.pv, 1234.56);
    EXPECT_EQ(riz.item.pa, 1000);
    EXPECT_EQ(riz.item.tvaPercent, 16.0);
    // Stock is a whole number: 2,5 becomes 3 here and -2,5 becomes -3 below, so a negative half
    // also moves away from zero.
    EXPECT_EQ(riz.item.qte, 3); // halves away from zero
    // A code is only recorded at this stage. Both names stay empty, because finding the category
    // behind the code needs the existing categories, which only planifierImport receives.
    EXPECT_EQ(riz.codeCategorie, QStringLiteral("123456789012"));
    EXPECT_TRUE(riz.nomCategorie.isEmpty());
    EXPECT_TRUE(riz.item.categoryName.isEmpty());
    EXPECT_EQ(riz.item.barcode, QStringLiteral("5901234123457"));
    const LigneCatalogue& livraison = analyse.lignes[1];
    EXPECT_EQ(livraison.item.pv, 1500);
    EXPECT_EQ(livraison.item.pa, 0);
    EXPECT_FALSE(livraison.item.tvaPercent);
    EXPECT_EQ(livraison.item.qte, 0); // a service has no stock
    EXPECT_EQ(livraison.nomCategorie, QStringLiteral("Transport"));
    EXPECT_EQ(livraison.item.barcode, QStringLiteral("12345678901234567890"));
    const LigneCatalogue& sucre = analyse.lignes[2];
    EXPECT_EQ(sucre.item.tvaPercent, 0.0); // exempt, not the workspace's rate
    EXPECT_EQ(sucre.item.qte, -3);
    EXPECT_EQ(sucre.nomCategorie, QStringLiteral("12345678901")); // eleven digits: a name
    EXPECT_TRUE(sucre.codeCategorie.isEmpty());
}

// Number cells of 12 to 20 digits keep every digit, so barcodes typed as
// numbers match the ones stored.
TEST(AnalyserCatalogue, LongNumberCellsKeepTheirDigits)
{
    // The XML is written by hand because citWorkbook produces only text cells. Here the barcode
    // cells have no type attribute, which makes them numbers in the format.
    QByteArray rows = R"(<row r="1"><c t="inlineStr"><is><t>Nom</t></is></c><c t="inlineStr"><is><t>Code-barres</t></is></c>)"
                      R"(<c t="inlineStr"><is><t>Prix</t></is></c></row>)";
    QStringList expected;
    for (int digits = 12; digits <= 20; ++digits) {
        // The code is a prefix of one 20-digit text: 12 digits give 987654321098. A double holds
        // about 15 to 17 significant digits, so the longest codes would come back altered if they
        // were read through one.
        const QByteArray code = QByteArray("98765432109876543210").left(digits);
        expected << QString::fromLatin1(code);
        rows += "<row r=\"" + QByteArray::number(digits) + "\"><c t=\"inlineStr\"><is><t>A" + QByteArray::number(digits)
                + "</t></is></c><c><v>" + code + "</v></c><c><v>1</v></c></row>";
    }
    // This is the smallest package the test needs: the workbook names a sheet by rId1, and the
    // relationships part resolves that id to the worksheet. Both parts have to agree on the id and
    // the path.
    const QByteArray workbook = test::zipParts(
        {{"xl/workbook.xml",
          R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="x" Target="worksheets/s.xml"/></Relationships>)"},
         {"xl/worksheets/s.xml",
          R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows
              + "</sheetData></worksheet>"}});
    const AnalyseCatalogue analyse = data::analyserCatalogue(workbook);
    QStringList barcodes;
    for (const LigneCatalogue& l : analyse.lignes)
        barcodes << l.item.barcode;
    EXPECT_EQ(barcodes, expected);
    // Each row's r attribute equals its digit count, so the first item is on row 12 with nothing
    // between it and the header. Its number must follow the attribute, not its position among the
    // rows present.
    EXPECT_EQ(citNumeros(analyse).first(), 12);
}

TEST(AnalyserCatalogue, SheetsFollowOneAnotherAndTheInstructionsAreSkipped)
{
    const QList<QStringList> products{
        {"Type", "Nom", "Prix"}, {"Produit", "Savon", "2"}, {}, {"Service", "Pose", "5"}};
    // The instruction sheets hold a valid header and an item on purpose, so reading them would add
    // visible rows. The second one differs in case, apostrophe and suffix and must still be
    // recognised by its name.
    const AnalyseCatalogue analyse = data::analyserCatalogue(citWorkbook({
        {QStringLiteral("Mode d'emploi"), {{"Nom", "Prix", "Stock"}, {"Note", "1", "2"}}},
        {QStringLiteral("Boutique"), products},
        {QStringLiteral("MODE D’EMPLOI (2)"), {{"Nom", "Prix"}, {"Autre note", "1"}}},
        {QStringLiteral("Dépôt"), products},
    }));
    // The second product sheet's header is a data row of the sequence.
    EXPECT_EQ(citNames(analyse), (QStringList{"Savon", "Pose", "Savon", "Pose"}));
    // Numbers run on across the sheets read. The first product sheet takes rows 1 to 4, so the
    // second one's header is row 5 and its items are rows 6 and 8. Skipped sheets add nothing to
    // the count.
    EXPECT_EQ(citNumeros(analyse), (QList<qsizetype>{2, 4, 6, 8}));
    EXPECT_EQ(analyse.erreurs,
              QStringList{QStringLiteral("Ligne 5 (Nom) : type « Type » inconnu. Écrivez « Produit » ou « Service ».")});
}

TEST(AnalyserCatalogue, ReadsCsvFilesAsOneSheet)
{
    const QByteArray csv = "Type;Nom;Prix de vente;Stock\r\n"
                           "Produit;Savon;\"1 234,5\";12\r\n"
                           "\r\n"
                           "Service;Pose;1\u00A0500;\r\n";
    const AnalyseCatalogue analyse = data::analyserCatalogue(csv);
    EXPECT_EQ(citNames(analyse), (QStringList{"Savon", "Pose"}));
    EXPECT_EQ(citNumeros(analyse), (QList<qsizetype>{2, 4}));
    EXPECT_EQ(analyse.lignes[0].item.pv, 1234.5);
    EXPECT_EQ(analyse.lignes[1].item.pv, 1500);
    EXPECT_TRUE(analyse.erreurs.isEmpty());

    // Empty input is treated as a file without a header and reported in the errors. It does not
    // throw, unlike bytes the reader cannot interpret.
    EXPECT_EQ(data::analyserCatalogue(QByteArray()).erreurs, QStringList{kCitNoHeader});
}

TEST(AnalyserCatalogue, UnreadableBytesFailWithTheReadersMessage)
{
    // Lengths are given explicitly because the last literal contains zero bytes, where a
    // QByteArray built from a plain C string would stop.
    const QByteArray cases[] = {
        QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0'),
        QByteArray("PK\x03\x04", 4) + QByteArray(40, 'x'),
        QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
    };
    for (const QByteArray& bytes : cases) {
        try {
            data::analyserCatalogue(bytes);
            // Reached only when nothing was thrown, so bytes read without complaint count as a
            // failure. The message itself is only required to be non-empty, as its wording depends
            // on the kind of input.
            ADD_FAILURE() << "read without error";
        } catch (const services::SpreadsheetError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

// A file past the picked files' bound is refused before it is parsed.
TEST(AnalyserCatalogue, AFileOverTheBoundIsRefusedInFrench)
{
    QByteArray csv = "Nom;Prix\n";
    // Fills the file to exactly one byte over the limit, counting the header already written. The
    // header is valid, so the refusal can only come from the size.
    csv += QByteArray(services::kSpreadsheetMaxFileBytes + 1 - csv.size(), 'a');
    try {
        data::analyserCatalogue(csv);
        ADD_FAILURE() << "read without error";
    } catch (const services::SpreadsheetError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Fichier trop volumineux : 20 Mo au plus."));
    }
}

// Written by openpyxl: shared strings, an inline string, numbers, an empty
// row and the instructions sheet.
TEST(AnalyserCatalogue, ReadsAWorkbookWrittenByAnotherProgram)
{
    const AnalyseCatalogue analyse = data::analyserCatalogue(citReadFile(QStringLiteral("catalogue_tiers.xlsx")));
    EXPECT_TRUE(analyse.erreurs.isEmpty()) << analyse.erreurs.join(u'\n').toStdString();
    EXPECT_EQ(citNames(analyse), (QStringList{"Clé USB 32 Go", "Maintenance annuelle", "Câble HDMI 2 m"}));
    // Row 3 is the empty one, hence the jump from 2 to 4.
    EXPECT_EQ(citNumeros(analyse), (QList<qsizetype>{2, 4, 5}));
    ASSERT_EQ(analyse.lignes.size(), 3);
    const CatalogItem& usb = analyse.lignes[0].item;
    EXPECT_EQ(usb.pv, 12.5);
    EXPECT_EQ(usb.pa, 8);
    EXPECT_EQ(usb.qte, 40);
    EXPECT_EQ(usb.barcode, QStringLiteral("5901234123457"));
    EXPECT_EQ(usb.idProduit, QStringLiteral("USB-32"));
    EXPECT_EQ(usb.categoryName, QStringLiteral("Stockage"));
    EXPECT_FALSE(usb.tvaPercent);
    const CatalogItem& maintenance = analyse.lignes[1].item;
    EXPECT_EQ(maintenance.nature, QStringLiteral("service"));
    EXPECT_EQ(maintenance.barcode, QStringLiteral("12345678901234567890"));
    EXPECT_EQ(maintenance.tvaPercent, 16.0);
    const CatalogItem& cable = analyse.lignes[2].item;
    EXPECT_EQ(cable.idProduit, QStringLiteral("HDMI-2")); // the inline string
    EXPECT_EQ(cable.barcode, QStringLiteral("4006381333931"));
    EXPECT_EQ(cable.devise, QStringLiteral("CDF"));
    EXPECT_EQ(cable.tvaPercent, 0.0);
    EXPECT_FALSE(cable.active);
    EXPECT_EQ(cable.pv, 1500);

    // The second file repeats the check on long number cells with a workbook read from disk, again
    // for 12 to 20 digits.
    const AnalyseCatalogue codes = data::analyserCatalogue(citReadFile(QStringLiteral("codes_longs.xlsx")));
    QStringList barcodes;
    for (const LigneCatalogue& l : codes.lignes)
        barcodes << l.item.barcode;
    QStringList expected;
    for (int digits = 12; digits <= 20; ++digits)
        expected << (QStringLiteral("9") + QStringLiteral("87654321098765432109").left(digits - 1));
    EXPECT_EQ(barcodes, expected);
}

// ---------------------------------------------------------------------------
// Plan

TEST(PlanifierImport, MatchesByBarcodeThenReferenceThenTypeAndName)
{
    // This item has every field the file does not carry filled in, such as photo, CRM link and
    // category. An update has to start from the stored item and overlay the row, or these values
    // would be lost on writing.
    CatalogItem byBarcode = citItem("e1", "Ancien nom", "111", "R1");
    byBarcode.pa = 4;
    byBarcode.pv = 9;
    byBarcode.qte = 7;
    byBarcode.tvaPercent = 16;
    byBarcode.photoUrl = QStringLiteral("https://photo");
    byBarcode.crmId = QStringLiteral("crm-1");
    byBarcode.inCrm = true;
    byBarcode.idCategorie = QStringLiteral("c-old");
    byBarcode.categoryName = QStringLiteral("Ancienne");
    CatalogItem byReference = citItem("e2", "Câble", "222", "R2");
    CatalogItem service = citItem("e3", "Pose", "333");
    service.nature = QStringLiteral("service");
    service.qte = 0;
    CatalogItem byName = citItem("e4", "Savon");
    byName.qte = 12;
    // Each row exercises one way of matching. Row 2 finds e1 by barcode despite a new name, row 3
    // has an unknown barcode and falls back to reference R2, row 4 finds the service by barcode,
    // and row 5 finds Savon by type and name whatever the case. The last row matches nothing.
    const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet({
        {"Nom", "Code-barres", "Référence", "Prix de vente", "Prix d'achat", "Stock"},
        {"Nouveau nom", "111", "", "0", "", ""},
        {"Câble 2 m", "999", "R2", "5", "3", "4"},
        {"Pose", "333", "", "", "", "2"},
        {"SAVON", "", "", "1", "", "0"},
        {"Inconnu", "", "", "1", "", ""},
    }));
    const PlanImport plan =
        data::planifierImport(analyse, {}, {byBarcode, byReference, service, byName}, citCodes({"500000000001", "500000000002"}));
    ASSERT_EQ(plan.misesAJour.size(), 4);
    const CatalogItem& u1 = plan.misesAJour[0];
    EXPECT_EQ(u1.id, QStringLiteral("e1"));
    EXPECT_EQ(u1.name, QStringLiteral("Nouveau nom"));
    EXPECT_EQ(u1.pv, 9); // a file cannot set a price to 0
    // Empty purchase price and stock cells are read as 0, and here a 0 means keep what is stored:
    // 4 and 7 remain.
    EXPECT_EQ(u1.pa, 4);
    EXPECT_EQ(u1.qte, 7);
    EXPECT_EQ(u1.idProduit, QStringLiteral("R1"));
    EXPECT_EQ(u1.tvaPercent, 16.0); // no rate column: kept
    EXPECT_EQ(u1.photoUrl, QStringLiteral("https://photo"));
    EXPECT_EQ(u1.crmId, QStringLiteral("crm-1"));
    EXPECT_TRUE(u1.inCrm);
    EXPECT_EQ(u1.idCategorie, QStringLiteral("c-old"));
    EXPECT_EQ(u1.categoryName, QStringLiteral("Ancienne"));
    const CatalogItem& u2 = plan.misesAJour[1];
    EXPECT_EQ(u2.id, QStringLiteral("e2"));
    EXPECT_EQ(u2.barcode, QStringLiteral("999")); // takes the row's barcode
    EXPECT_EQ(u2.pv, 5);
    EXPECT_EQ(u2.qte, 4);
    const CatalogItem& u3 = plan.misesAJour[2];
    EXPECT_EQ(u3.id, QStringLiteral("e3"));
    // With no type column the row counts as a product, and the update overwrites the stored type,
    // so the service becomes a product and can take the stock of 2. The plan reports the missing
    // column through colonneTypeAbsente.
    EXPECT_EQ(u3.nature, QStringLiteral("produit")); // no type column
    EXPECT_EQ(u3.qte, 2);
    const CatalogItem& u4 = plan.misesAJour[3];
    EXPECT_EQ(u4.id, QStringLiteral("e4"));
    EXPECT_EQ(u4.qte, 12); // 0 keeps the stock
    ASSERT_EQ(plan.creations.size(), 1);
    EXPECT_TRUE(plan.creations[0].id.isEmpty());
    // A new item without codes draws its barcode first and its reference second. The Savon update
    // before it also lacks both, yet the first listed code is still available, so updates draw
    // none.
    EXPECT_EQ(plan.creations[0].barcode, QStringLiteral("500000000001"));
    EXPECT_EQ(plan.creations[0].idProduit, QStringLiteral("500000000002"));
    EXPECT_TRUE(plan.colonneTypeAbsente);
    EXPECT_FALSE(plan.vide());
}

TEST(PlanifierImport, RateCurrencyActiveAndStockFollowTheColumnsPresent)
{
    CatalogItem existing = citItem("e1", "Savon", "111");
    existing.tvaPercent = 16;
    existing.devise = QStringLiteral("CDF");
    existing.active = false;
    existing.qte = 5;
    CatalogItem service = citItem("e2", "Pose", "222");
    service.nature = QStringLiteral("service");
    service.qte = 3;
    // Here the columns exist but some cells are empty, which is not the same as a missing column.
    // An empty rate, currency or active cell resets the item to no rate, USD and active, while an
    // empty stock cell keeps the 5 already held.
    const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet({
        {"Type", "Nom", "Code-barres", "TVA %", "Devise", "Actif", "Stock", "Prix"},
        {"Produit", "Savon", "111", "", "", "", "", "1"},
        {"Service", "Pose", "222", "", "", "Non", "8", "1"},
    }));
    const PlanImport plan = data::planifierImport(analyse, {}, {existing, service});
    ASSERT_EQ(plan.misesAJour.size(), 2);
    EXPECT_FALSE(plan.misesAJour[0].tvaPercent); // empty rate: back to the workspace's
    EXPECT_EQ(plan.misesAJour[0].devise, QStringLiteral("USD"));
    EXPECT_TRUE(plan.misesAJour[0].active);
    EXPECT_EQ(plan.misesAJour[0].qte, 5);
    EXPECT_EQ(plan.misesAJour[1].qte, 3); // a service row never moves a stock
    EXPECT_FALSE(plan.misesAJour[1].active);
    EXPECT_FALSE(plan.colonneTypeAbsente);
    EXPECT_EQ(plan.quantitesHorsStock, 0) << "no product line gives a quantity";
    // Only product rows with a stock other than 0 are counted: Savon with 4 and Sel with -2 make
    // 2. Riz gives 0 and Pose is a service, so neither counts.
    const PlanImport counted = data::planifierImport(
        data::analyserCatalogue(citSheet({
            {"Type", "Nom", "Stock", "Prix"},
            {"Produit", "Savon", "4", "1"},
            {"Produit", "Riz", "0", "1"},
            {"Service", "Pose", "8", "1"},
            {"Produit", "Sel", "-2", "1"},
        })),
        {}, {});
    EXPECT_EQ(counted.quantitesHorsStock, 2);
}

TEST(PlanifierImport, DuplicatesWithinTheFile)
{
    const CatalogItem existing = citItem("e1", "Savon");
    // Rows are compared within the file by barcode if they have one, else by reference, else by
    // type and name. Lessive repeats barcode 111 from row 2, Huile 2 repeats H1 from row 5, and
    // SEL equals Sel once case is ignored. The first occurrence is kept and the message names its
    // row.
    const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet({
        {"Nom", "Code-barres", "Référence", "Prix"},
        {"Savon", "111", "", "1"},
        {"Savon", "222", "", "1"},
        {"Lessive", "111", "", "1"},
        {"Huile", "", "H1", "1"},
        {"Huile 2", "", "H1", "1"},
        {"Sel", "", "", "1"},
        {"SEL", "", "", "1"},
    }));
    const PlanImport plan = data::planifierImport(analyse, {}, {existing});
    EXPECT_EQ(plan.erreurs,
              (QStringList{QStringLiteral("Ligne 4 (Lessive) : déjà présente ligne 2 du fichier, ignorée."),
                           QStringLiteral("Ligne 6 (Huile 2) : déjà présente ligne 5 du fichier, ignorée."),
                           QStringLiteral("Ligne 8 (SEL) : déjà présente ligne 7 du fichier, ignorée.")}));
    // Two barcodes, one name: both update the item matched by name, in order.
    ASSERT_EQ(plan.misesAJour.size(), 2);
    EXPECT_EQ(plan.misesAJour[0].barcode, QStringLiteral("111"));
    EXPECT_EQ(plan.misesAJour[1].barcode, QStringLiteral("222"));
    EXPECT_EQ(plan.misesAJour[1].id, QStringLiteral("e1"));
    // Huile and Sel remain as creations: the two Savon rows went to the updates and the three
    // repeated rows were left out.
    EXPECT_EQ(plan.creations.size(), 2);
}

TEST(PlanifierImport, CategoriesByFoldedNameOrByCode)
{
    // The first two names are equal once case and accents are ignored. The match goes to the first
    // in the list, not to the one with the lower order.
    const QList<ProductCategory> categories{citCategory("100000000001", "Épicerie", 3),
                                            citCategory("100000000002", "epicerie", 1),
                                            citCategory("100000000003", "Boissons", 7)};
    QList<QStringList> rows{{"Nom", "Catégorie", "Prix", "Code-barres", "Référence"}};
    const QList<std::pair<const char*, const char*>> cells{
        {"Riz", "EPICERIE"},  {"Eau", "100000000003"}, {"Jus", "555555555555"}, {"Bière", "Alcools"},
        {"Vin", " alcools "}, {"Rhum", "ALCOOLS!"},    {"Sel", ""},             {"Miel", "555555555555"}};
    // Each row gets its own barcode and reference, so no item draws a code and none is a
    // duplicate. The queue of codes then serves only the ids of new categories.
    for (const auto& [name, category] : cells)
        rows.append({QString::fromUtf8(name), QString::fromUtf8(category), QStringLiteral("1"),
                     QStringLiteral("b-") + QString::fromUtf8(name), QStringLiteral("r-") + QString::fromUtf8(name)});
    const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet(rows));
    // The first drawn code is already taken: another is drawn.
    const PlanImport plan = data::planifierImport(analyse, categories, {}, citCodes({"100000000001", "700000000007"}));
    ASSERT_EQ(plan.creations.size(), 8);
    const auto categoryOf = [&plan](int i) {
        return std::make_pair(plan.creations[i].idCategorie, plan.creations[i].categoryName);
    };
    EXPECT_EQ(categoryOf(0), std::make_pair(QStringLiteral("100000000001"), QStringLiteral("Épicerie")));
    EXPECT_EQ(categoryOf(1), std::make_pair(QStringLiteral("100000000003"), QStringLiteral("Boissons")));
    // An unknown code creates a category that keeps the code as its id and gets a name built from
    // it. Miel, with the same code further down, reuses this category instead of adding another.
    EXPECT_EQ(categoryOf(2), std::make_pair(QStringLiteral("555555555555"), QStringLiteral("Catégorie 555555555555")));
    EXPECT_EQ(categoryOf(3), std::make_pair(QStringLiteral("700000000007"), QStringLiteral("Alcools")));
    // "Alcools", " alcools " and "ALCOOLS!" differ in case, spaces and punctuation only, so the
    // three rows share the category planned for the first.
    EXPECT_EQ(categoryOf(4), categoryOf(3));
    EXPECT_EQ(categoryOf(5), categoryOf(3));
    EXPECT_EQ(categoryOf(6), std::make_pair(QString(), QString()));
    EXPECT_EQ(categoryOf(7), categoryOf(2));
    ASSERT_EQ(plan.nouvellesCategories.size(), 2);
    EXPECT_EQ(plan.nouvellesCategories[0].id, QStringLiteral("555555555555"));
    EXPECT_EQ(plan.nouvellesCategories[0].name, QStringLiteral("Catégorie 555555555555"));
    // New categories go after the existing ones: the highest order is 7, so they take 8 and 9 in
    // the sequence in which the file first names them.
    EXPECT_EQ(plan.nouvellesCategories[0].order, 8);
    EXPECT_EQ(plan.nouvellesCategories[1].name, QStringLiteral("Alcools"));
    EXPECT_EQ(plan.nouvellesCategories[1].order, 9);
    EXPECT_TRUE(plan.nouvellesCategories[1].active);
}

TEST(PlanifierImport, NoHeaderPlansNothing)
{
    // A name with a single role other than a price is not a header, so no row is read. The stored
    // item with the same name as the second row must therefore not turn into an update.
    const AnalyseCatalogue analyse = data::analyserCatalogue(citSheet({{"Nom", "Catégorie"}, {"Riz", "Épicerie"}}));
    const PlanImport plan = data::planifierImport(analyse, {}, {citItem("e1", "Riz")});
    EXPECT_TRUE(plan.vide());
    EXPECT_TRUE(plan.colonneTypeAbsente);
    EXPECT_EQ(plan.erreurs, QStringList{kCitNoHeader});
}

// ---------------------------------------------------------------------------
// Writing the plan, and the template

class CatalogImportCloudTest : public ::testing::Test {
protected:
    CatalogImportCloudTest()
    {
        // The sign-in comes before any read or write, as the tests act on tenant t1 in the role of
        // its administrator. The recorder wraps the fixture's document store and notes the size of
        // each commit made through it.
        cloud.signInAs(QStringLiteral("tenant_admin"));
        store = std::make_shared<test::CommitRecorder>(cloud.documents());
    }

    // A new repository is built at each call, but they all share one recorder, so its list covers
    // every commit made through them in a test.
    data::CatalogRepository repository() const { return data::CatalogRepository(QStringLiteral("t1"), store); }
    QVariantMap item(const QString& id)
    {
        // Reads the raw document rather than a CatalogItem, so a test can tell a field that is
        // absent from one that is present with a default value.
        return test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/catalog/") + id).get(cloud::Source::Server))
            .data;
    }
    // Plans the bytes against what the workspace holds, as the sheet does.
    PlanImport plan(const QByteArray& bytes)
    {
        // Items and categories are fetched again at each call. Planning the same bytes after an
        // import therefore sees what that import wrote, which the tests that import twice depend
        // on.
        const QList<CatalogItem> items = test::await(repository().fetchAll());
        const QList<ProductCategory> categories =
            test::await(data::CategoryRepository(QStringLiteral("t1"), store).fetch(true));
        return data::planifierImport(data::analyserCatalogue(bytes), categories, items);
    }

    // Declared before the recorder, which is built on its documents, so the fixture is also
    // destroyed after it.
    test::CloudFixture cloud;
    std::shared_ptr<test::CommitRecorder> store;
};

TEST_F(CatalogImportCloudTest, CategoriesThenCreationsInBatchesOf400ThenUpdates)
{
    CatalogItem old = citItem("old1", "Ancien", "111");
    old.tvaPercent = 16;
    // Written straight to the fixture's documents, not through the recorder, so this seed does not
    // appear in the commit sizes checked below.
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/catalog/old1")).set(old.toMap()));

    PlanImport plan;
    // 401 is one more than a full batch, which forces a second commit holding a single item. The
    // ids are left empty, to be assigned on writing.
    for (int i = 0; i < 401; ++i)
        plan.creations.append(citItem(QString(), QStringLiteral("Article %1").arg(i), QString::number(100000 + i)));
    plan.nouvellesCategories.append(citCategory("900000000001", "Nouvelle", 1));
    CatalogItem update = old;
    update.name = QStringLiteral("Renommé");
    // Clearing the rate has to remove the field from the stored document. A write that merged only
    // the values present would leave the old 16 in place.
    update.tvaPercent.reset();
    plan.misesAJour.append(update);

    const data::ImportCounts counts = test::await(repository().appliquerImport(plan));
    EXPECT_EQ(counts.crees, 401);
    EXPECT_EQ(counts.majs, 1);
    // One commit for the category, 400 and 1 for the creations, and 1 for the update. Categories
    // go first because items refer to them, so a run that stops midway does not leave items
    // pointing to a category not yet written.
    EXPECT_EQ(store->commits, (QList<int>{1, 400, 1, 1}));

    const QList<CatalogItem> all = test::await(repository().fetchAll());
    EXPECT_EQ(all.size(), 402);
    const QVariantMap renamed = item(QStringLiteral("old1"));
    EXPECT_EQ(renamed.value(QStringLiteral("name")).toString(), QStringLiteral("Renommé"));
    EXPECT_FALSE(renamed.contains(QStringLiteral("tvaPercent")));
    // Any item other than the seeded one serves here, since the creations had no id in the plan
    // and the test has to pick one up from the store.
    const auto created = std::find_if(all.begin(), all.end(), [](const CatalogItem& c) { return c.id != u"old1"; });
    ASSERT_NE(created, all.end());
    EXPECT_TRUE(item(created->id).contains(QStringLiteral("createdAt")));
    const QList<ProductCategory> categories =
        test::await(data::CategoryRepository(QStringLiteral("t1"), store).fetch(true));
    ASSERT_EQ(categories.size(), 1);
    EXPECT_EQ(categories[0].name, QStringLiteral("Nouvelle"));

    // The list is cleared so that the last check sees only the empty plan, which must not issue
    // even an empty commit.
    store->commits.clear();
    const data::ImportCounts none = test::await(repository().appliquerImport(PlanImport{}));
    EXPECT_EQ(none.crees, 0);
    EXPECT_EQ(none.majs, 0);
    EXPECT_TRUE(store->commits.isEmpty());
}

TEST_F(CatalogImportCloudTest, TheTemplateImportsThenUpdatesOnASecondImport)
{
    const QByteArray modele = data::construireModeleCatalogue();

    const QList<services::SpreadsheetSheetRows> sheets = services::readXlsxSheets(modele);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].name, QStringLiteral("Produits & services"));
    EXPECT_EQ(sheets[1].name, QStringLiteral("Mode d'emploi"));
    EXPECT_EQ(sheets[1].rowCount, 18); // header, 11 columns, a blank row, 5 notes
    EXPECT_EQ(sheets[1].rows.last().at(0),
              QStringLiteral("Les catégories nommées ici et inconnues de votre catalogue seront créées automatiquement."));
    // Colours, bold type and alignment are looked for in the raw XML of the package, as the rows
    // read back above serve for names and cell values. The checks depend on the exact way the
    // writer spells its attributes.
    const QByteArray styles = citZipPart(modele, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("rgb=\"FFE4322B\"")) << styles.toStdString();
    EXPECT_TRUE(styles.contains("<b/>"));
    EXPECT_TRUE(styles.contains("horizontal=\"center\""));
    const QByteArray first = citZipPart(modele, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(first.contains(R"(<col min="2" max="2" width="32" customWidth="1"/>)")) << first.toStdString();
    EXPECT_TRUE(first.contains(R"(<c r="A1" s="2")"));

    const AnalyseCatalogue analyse = data::analyserCatalogue(modele);
    // The template must pass its own importer without an error. Its second sheet bears the name
    // the analysis skips, so renaming it would bring the instructions in as data.
    EXPECT_TRUE(analyse.erreurs.isEmpty());
    QStringList natures;
    for (const LigneCatalogue& l : analyse.lignes)
        natures << l.item.nature;
    EXPECT_EQ(natures, (QStringList{"produit", "produit", "service", "service"}));
    EXPECT_EQ(analyse.lignes[0].item.pv, 349.9);
    // The samples cover the three states of the rate: none given in the first, 16 in the second
    // and an explicit 0 in the fourth.
    EXPECT_EQ(analyse.lignes[1].item.tvaPercent, 16.0);
    EXPECT_EQ(analyse.lignes[3].item.tvaPercent, 0.0);
    EXPECT_FALSE(analyse.lignes[0].item.tvaPercent);

    const PlanImport first_plan = plan(modele);
    EXPECT_EQ(first_plan.creations.size(), 4);
    EXPECT_TRUE(first_plan.misesAJour.isEmpty());
    QStringList names;
    for (const ProductCategory& c : first_plan.nouvellesCategories)
        names << c.name;
    // Four items name three categories, so two of them share one. The names come in the order in
    // which the rows first mention them.
    EXPECT_EQ(names, (QStringList{"Terminaux", "Consommables", "Prestations"}));
    EXPECT_TRUE(first_plan.erreurs.isEmpty());
    const data::ImportCounts counts = test::await(repository().appliquerImport(first_plan));
    EXPECT_EQ(counts.crees, 4);
    EXPECT_EQ(test::await(repository().fetchAll()).size(), 4);
    EXPECT_EQ(test::await(data::CategoryRepository(QStringLiteral("t1"), store).fetch(true)).size(), 3);

    // The same bytes now find all four items and three categories in the store, so the plan holds
    // updates only. This shows that what the import writes is enough to match it again.
    const PlanImport second = plan(modele);
    EXPECT_TRUE(second.creations.isEmpty());
    EXPECT_EQ(second.misesAJour.size(), 4);
    EXPECT_TRUE(second.nouvellesCategories.isEmpty());
    EXPECT_EQ(second.misesAJour[0].idProduit, QStringLiteral("TPE-100"));
    EXPECT_EQ(second.misesAJour[0].categoryName, QStringLiteral("Terminaux"));
}

TEST_F(CatalogImportCloudTest, AnInactiveRowImportedTwiceIsUpdatedNotDuplicated)
{
    // The row has no barcode or reference, so the second import can find the item only by type and
    // name. The items fetched for the plan must include inactive ones, otherwise this row would be
    // planned as a creation again.
    const QByteArray bytes = citSheet({{"Type", "Nom", "Prix", "Actif"}, {"Produit", "Vieux modèle", "3", "Non"}});
    test::await(repository().appliquerImport(plan(bytes)));
    const PlanImport again = plan(bytes);
    EXPECT_TRUE(again.creations.isEmpty());
    ASSERT_EQ(again.misesAJour.size(), 1);
    EXPECT_FALSE(again.misesAJour[0].active);
}
