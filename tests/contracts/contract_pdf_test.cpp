/*
 * Composes contract PDFs and reads the bytes back, so the layout is judged by extracted text, page
 * counts and the title. The fixture loads the fonts before each test, and input() gives a
 * filled-in contract of which a test then changes a field or two. Page indexes start at 0 while
 * the printed labels start at 1, and the signature page follows the body as the last page. The
 * rules for sizes, font families and page labels are checked by direct calls, without composing.
 */
#include "contracts/services/contract_fonts.h"
#include "contracts/services/contract_pdf.h"
#include "tests/support/pdf_read_back.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace zerya;

namespace {

class ContractPdfTest : public ::testing::Test {
protected:
    void SetUp() override { services::loadContractFonts(); }

    static services::ContractPdfInput input(const QString& delta, bool withHeader = true)
    {
        services::ContractPdfInput in;
        in.contract.number = "CT1741132800";
        in.contract.clientName = "Client Exemple";
        in.deltaJson = delta;
        in.invoice.companyName = "Zerya SARL";
        in.settings.signatoryName = "Awa Mbuyi";
        in.withHeader = withHeader;
        return in;
    }
};

TEST_F(ContractPdfTest, EmptyBodiesGiveOnePageAndTheSignaturePage)
{
    // Five bodies that hold no text to print: an empty list, nothing, a string that is not JSON,
    // an image in place of text, and "ops" that is not a list. Each must still give a complete
    // document: one body page with the empty marker, then the signature page.
    for (const char* delta : {"[]", "", "pas du json", R"({"ops":[{"insert":{"image":"x"}}]})", R"({"ops":5})"}) {
        const test::PdfReadBack pdf(services::ContractPdf::compose(input(QString::fromUtf8(delta))));
        // ASSERT ends the test on a wrong count, because the checks on text(1) need a second page.
        ASSERT_EQ(pdf.pages(), 2) << delta;
        EXPECT_TRUE(pdf.text(0).contains("(contrat vide)")) << delta;
        EXPECT_TRUE(pdf.text(0).contains("Contrat CT1741132800 - page 1 sur 2")) << delta;
        EXPECT_TRUE(pdf.text(1).contains("Contrat CT1741132800 - page 2 sur 2")) << delta;
        EXPECT_TRUE(pdf.text(1).contains("SIGNATURES"));
        EXPECT_TRUE(pdf.text(1).contains("Pour Zerya SARL"));
        EXPECT_TRUE(pdf.text(1).contains("(cachet)"));
        EXPECT_TRUE(pdf.text(1).contains("Awa Mbuyi"));
        EXPECT_TRUE(pdf.text(1).contains("Pour le client - Client Exemple"));
    }
}

TEST_F(ContractPdfTest, LongTextLabelsEveryPageWithTheTotal)
{
    QString text;
    // The doubled backslash puts the two characters \n into the text, which JSON decodes to a line
    // break; a raw line break is not allowed inside a JSON string.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Article %1 : le prestataire s'engage à livrer le service convenu.\\n").arg(i);
    const QByteArray bytes = services::ContractPdf::compose(input(QStringLiteral("[{\"insert\":\"") + text + "\"}]"));
    const test::PdfReadBack pdf(bytes);
    const int n = pdf.pages();
    ASSERT_GT(n, 4);
    // Page 1 must already name the total, which depends on how far the text runs: with 6 pages the
    // labels go from "page 1 sur 6" to "page 6 sur 6".
    for (int page = 0; page < n; ++page)
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("page %1 sur %2").arg(page + 1).arg(n))) << page;
    EXPECT_TRUE(pdf.text(n - 1).contains("SIGNATURES"));
    EXPECT_EQ(pdf.title(), "Contrat CT1741132800");
}

TEST_F(ContractPdfTest, HeaderListsAndCompanyFallback)
{
    // In a delta the attributes of a line sit on the line break that ends it, so "a" becomes a
    // numbered item through the entry after it.
    const QString delta = QStringLiteral(
        R"([{"insert":"a"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"b"},{"attributes":{"list":"ordered"},"insert":"\n"},)"
        R"({"insert":"c"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"d"},{"attributes":{"list":"bullet"},"insert":"\n"},)"
        R"({"insert":"e"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"plain\n"},)"
        R"({"insert":"f"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"Titre"},{"attributes":{"header":1,"align":"center"},"insert":"\n"},{"attributes":{"bold":true,"font":"Lato","underline":true},"insert":"Lato gras souligné "},{"attributes":{"italic":true,"size":"huge"},"insert":"énorme"},{"insert":" et un texte assez long pour voir le passage à la ligne dans un paragraphe justifié, encore et encore, jusqu'à la fin.\n"}])");
    const test::PdfReadBack with(services::ContractPdf::compose(input(delta)));
    // Collapses line breaks and runs of spaces, so the searches do not depend on how the text was
    // split.
    const QString first = with.text(0).simplified();
    EXPECT_TRUE(first.contains("N° CT1741132800"));
    EXPECT_TRUE(first.contains("Zerya SARL"));
    EXPECT_EQ(with.pages(), 2);
    // Numbering runs on across a bullet, so a to e read 1, 2, 3, -, 4; the plain paragraph
    // restarts it at 1 for f. indexOf gives -1 for a missing item, and the rising chain from 0
    // rules that out for all six.
    const qsizetype one = first.indexOf("1. a"), two = first.indexOf("2. b"), three = first.indexOf("3. c"),
                    bullet = first.indexOf("- d"), four = first.indexOf("4. e"), restart = first.indexOf("1. f");
    EXPECT_TRUE(one >= 0 && two > one && three > two && bullet > three && four > bullet && restart > four) << first.toStdString();

    // Drops the header and the company name together: the number leaves the top of the page, the
    // footer label stays, and the signature block uses a generic wording.
    services::ContractPdfInput bare = input(delta, false);
    bare.invoice.companyName.clear();
    const test::PdfReadBack without(services::ContractPdf::compose(bare));
    EXPECT_FALSE(without.text(0).contains("N° CT1741132800"));
    EXPECT_TRUE(without.text(0).contains("page 1 sur 2"));
    EXPECT_TRUE(without.text(1).contains("Pour l'entreprise"));
}

TEST_F(ContractPdfTest, SizesAndFonts)
{
    // Numbers count as points, written as a number or as a string; three names map to 9, 14 and
    // 18, and an unknown name or a null gives 11.
    const struct {
        QJsonValue size;
        double points;
    } sizes[] = {{QJsonValue("13"), 13}, {QJsonValue("small"), 9}, {QJsonValue(20), 20},
                 {QJsonValue("énorme"), 11}, {QJsonValue("huge"), 18}, {QJsonValue(), 11}, {QJsonValue("large"), 14}};
    for (const auto& tc : sizes)
        EXPECT_DOUBLE_EQ(services::ContractPdf::sizeFor(tc.size), tc.points) << tc.size.toString().toStdString();
    EXPECT_EQ(services::contractFontFamily("Lato"), "Lato");
    EXPECT_EQ(services::contractFontFamily("Open Sans"), "Open Sans");
    EXPECT_EQ(services::contractFontFamily("Comic Sans"), "Roboto");
    // Without a total the label ends at the page number.
    EXPECT_EQ(services::ContractPdf::pageLabel("CT1", 3, std::nullopt), "Contrat CT1 - page 3");
    EXPECT_EQ(services::ContractPdf::pageLabel("CT1", 3, 46), "Contrat CT1 - page 3 sur 46");
}

TEST_F(ContractPdfTest, StampIsDrawnInsteadOfThePlaceholder)
{
    QImage stamp(40, 20, QImage::Format_ARGB32);
    stamp.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before the image is saved into it.
    buffer.open(QIODevice::WriteOnly);
    stamp.save(&buffer, "PNG");
    services::ContractPdfInput in = input("[]");
    in.stamp = png;
    const test::PdfReadBack pdf(services::ContractPdf::compose(in));
    EXPECT_FALSE(pdf.text(1).contains("(cachet)"));
}

} // namespace
