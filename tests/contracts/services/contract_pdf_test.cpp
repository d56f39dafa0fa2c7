/*
 * Composes contract PDFs from in-memory input and reads them back to check their text, page count
 * and title. A shared fixture loads the contract fonts and builds a minimal input that tests
 * adjust before composing. The cases go from unreadable bodies, which still give a document, to
 * long ones where page breaks and the total in the page label matter. Expected page starts are
 * fixed strings, so a change in fonts, sizes, margins or spacing can move them.
 */
#include "contracts/services/contract_fonts.h"
#include "contracts/services/contract_pdf.h"
#include "tests/support/pdf_read_back.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace zerya;

namespace {

// A body of articles: a title, a justified paragraph of runs in several
// families and sizes, then three list points, bulleted and numbered in turn.
QString contractArticles(int count)
{
    // Builds one operation and leaves out the "attributes" key when there are none, as plain runs
    // are stored.
    const auto op = [](const QString& text, const QJsonObject& attributes = {}) {
        QJsonObject o{{"insert", text}};
        if (!attributes.isEmpty())
            o.insert("attributes", attributes);
        return o;
    };
    const QStringList families{"Roboto", "Open Sans", "Lato"};
    const QStringList sizes{"small", "normal", "large"};
    QJsonArray ops;
    ops << op("Contrat de prestation de services") << op("\n", {{"header", 1}, {"align", "center"}});
    // Family and size advance together with i % 3: article 1 is Roboto small, article 2 Open Sans
    // normal, article 3 Lato large, and article 4 starts the cycle again. Line heights therefore
    // differ from one article to the next.
    for (int i = 0; i < count; ++i) {
        ops << op(QStringLiteral("Article %1 — Obligations des parties").arg(i + 1)) << op("\n", {{"header", 2}});
        ops << op("Le prestataire s'engage à livrer le service convenu dans les délais fixés à l'annexe, ",
                  {{"font", families.at(i % 3)}, {"size", sizes.at(i % 3)}})
            << op("sans frais supplémentaires", {{"bold", true}})
            << op(", et le client à régler chaque facture à son échéance. Tout retard donne lieu à une relance "
                  "écrite, ")
            << op("puis à la suspension du service", {{"italic", true}}) << op(" après quinze jours.")
            << op("\n", {{"align", "justify"}});
        // The kind of list follows i, not the printed number: article 1 has i = 0 and gets
        // bullets, article 2 has i = 1 and gets numbers. Even articles are thus the numbered ones,
        // as in "2. Point 18.2".
        for (int k = 0; k < 3; ++k)
            ops << op(QStringLiteral("Point %1.%2 : livraison, réception et réserves éventuelles.")
                          .arg(i + 1)
                          .arg(k + 1))
                << op("\n", {{"list", i % 2 ? "ordered" : "bullet"}});
    }
    return QString::fromUtf8(QJsonDocument(ops).toJson(QJsonDocument::Compact));
}

class ContractPdfTest : public ::testing::Test {
protected:
    // The fonts must be loaded before anything is composed, since line widths, and with them the
    // page breaks, depend on their metrics.
    void SetUp() override { services::loadContractFonts(); }

    // Fills in what the signature page prints, namely the company, the client and the signatory,
    // and leaves the stamp unset so that the placeholder is expected by default.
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
    // Five ways for a body to yield no text: an empty array, an empty string, text that is not
    // JSON, an object holding just an image, and an object whose "ops" is a number. Composing must
    // not throw for them but print a notice instead.
    for (const char* delta : {"[]", "", "pas du json", R"({"ops":[{"insert":{"image":"x"}}]})", R"({"ops":5})"}) {
        const test::PdfReadBack pdf(services::ContractPdf::compose(input(QString::fromUtf8(delta))));
        ASSERT_EQ(pdf.pages(), 2) << delta;
        // The notice takes the place of the body, so the first page is still there and the
        // signatures stay on page 2.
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
    // The doubled backslash puts the two characters \n in the text, which is the JSON escape for a
    // line break. A real line break inside a JSON string would make the whole body unreadable.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("Article %1 : le prestataire s'engage à livrer le service convenu.\\n").arg(i);
    const QByteArray bytes = services::ContractPdf::compose(input(QStringLiteral("[{\"insert\":\"") + text + "\"}]"));
    const test::PdfReadBack pdf(bytes);
    const int n = pdf.pages();
    // The length must give more than four pages for the loop below to mean something; the exact
    // count is left free.
    ASSERT_GT(n, 4);
    // Pages are counted from 0 in the read-back and from 1 in the labels, hence the page + 1.
    for (int page = 0; page < n; ++page)
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("page %1 sur %2").arg(page + 1).arg(n))) << page;
    EXPECT_TRUE(pdf.text(n - 1).contains("SIGNATURES"));
    EXPECT_EQ(pdf.title(), "Contrat CT1741132800");
}

// Where the pages break and what each label says, for 48 articles (9 pages)
// and 49 (the total's second digit): the labels are painted outside the
// text's flow, so the page total, known before the first page is painted,
// moves no break. Each page's start was read from the PDF when the body was
// laid out once without the total and once with it.
TEST_F(ContractPdfTest, PageBreaksAndLabelsAroundATotalOfTen)
{
    // Both sides of the change are covered: 48 articles keep a total of one digit, while one more
    // article gives a total of 10.
    const test::PdfReadBack nine(services::ContractPdf::compose(input(contractArticles(48))));
    ASSERT_EQ(nine.pages(), 9);
    EXPECT_TRUE(nine.text(8).contains("Contrat CT1741132800 - page 9 sur 9"));

    const test::PdfReadBack pdf(services::ContractPdf::compose(input(contractArticles(49))));
    // For each page, start is the beginning of its text and lastArticle the last "Article N "
    // found on it. The second page ends with "Article 12 " and the third starts with "1. Point
    // 12.1", so the list of article 12 falls on the next page.
    const struct {
        const char* start;
        const char* lastArticle;
    } pages[] = {
        {"Zerya SARL N° CT1741132800 Contrat de pr", "Article 6 "},
        {"sans frais supplémentaires, et le client", "Article 12 "},
        {"1. Point 12.1 : livraison, réception et ", "Article 18 "},
        {"2. Point 18.2 : livraison, réception et ", "Article 24 "},
        {"2. Point 24.2 : livraison, réception et ", "Article 30 "},
        {"3. Point 30.3 : livraison, réception et ", "Article 36 "},
        {"3. Point 36.3 : livraison, réception et ", "Article 42 "},
        {"Article 43 — Obligations des parties Le ", "Article 49 "},
        {"Article 49 — Obligations des parties Le ", "Article 49 "},
        {"SIGNATURES Contrat CT1741132800 - Client", ""},
    };
    // This has to stop the test on a mismatch, because the loop below uses the page number as an
    // index into pages.
    ASSERT_EQ(pdf.pages(), int(std::size(pages)));
    static const QRegularExpression article("Article \\d+ ");
    for (int page = 0; page < pdf.pages(); ++page) {
        // Line breaks and repeated spaces become single spaces, so the comparison does not depend
        // on where a line wraps.
        const QString text = pdf.text(page).simplified();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(pages[page].start)))
            << page << " " << text.left(60).toStdString();
        // It stays null when no article is named, as on the signature page, and a null QString
        // compares equal to the empty text expected there.
        QString last;
        for (auto it = article.globalMatch(text); it.hasNext();)
            last = it.next().captured();
        EXPECT_EQ(last, QString::fromUtf8(pages[page].lastArticle)) << page;
        // The label is the last text read on each page, signature page included, so it is checked
        // at the end of the text and not merely somewhere in it.
        EXPECT_TRUE(text.endsWith(QStringLiteral("Contrat CT1741132800 - page %1 sur 10").arg(page + 1))) << page;
    }
}

TEST_F(ContractPdfTest, HeaderListsAndCompanyFallback)
{
    // The numbering under test: a, b and c get 1 to 3, the bullet d does not interrupt the count
    // and e gets 4, then the plain line ends the list and f starts again at 1.
    const QString delta = QStringLiteral(
        R"([{"insert":"a"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"b"},{"attributes":{"list":"ordered"},"insert":"\n"},)"
        R"({"insert":"c"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"d"},{"attributes":{"list":"bullet"},"insert":"\n"},)"
        R"({"insert":"e"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"plain\n"},)"
        R"({"insert":"f"},{"attributes":{"list":"ordered"},"insert":"\n"},{"insert":"Titre"},{"attributes":{"header":1,"align":"center"},"insert":"\n"},{"attributes":{"bold":true,"font":"Lato","underline":true},"insert":"Lato gras souligné "},{"attributes":{"italic":true,"size":"huge"},"insert":"énorme"},{"insert":" et un texte assez long pour voir le passage à la ligne dans un paragraphe justifié, encore et encore, jusqu'à la fin.\n"}])");
    const test::PdfReadBack with(services::ContractPdf::compose(input(delta)));
    const QString first = with.text(0).simplified();
    EXPECT_TRUE(first.contains("N° CT1741132800"));
    EXPECT_TRUE(first.contains("Zerya SARL"));
    EXPECT_EQ(with.pages(), 2);
    const qsizetype one = first.indexOf("1. a"), two = first.indexOf("2. b"), three = first.indexOf("3. c"),
                    bullet = first.indexOf("- d"), four = first.indexOf("4. e"), restart = first.indexOf("1. f");
    // indexOf gives -1 for a missing text. The first position must be at least 0 and each next one
    // greater than the one before, so a missing item fails the chain as surely as a misplaced one.
    EXPECT_TRUE(one >= 0 && two > one && three > two && bullet > three && four > bullet && restart > four) << first.toStdString();

    services::ContractPdfInput bare = input(delta, false);
    bare.invoice.companyName.clear();
    const test::PdfReadBack without(services::ContractPdf::compose(bare));
    // The number is searched with its "N°" because the page label still prints "Contrat
    // CT1741132800" when the header is off.
    EXPECT_FALSE(without.text(0).contains("N° CT1741132800"));
    EXPECT_TRUE(without.text(0).contains("page 1 sur 2"));
    EXPECT_TRUE(without.text(1).contains("Pour l'entreprise"));
}

TEST_F(ContractPdfTest, SizesAndFonts)
{
    // A size may be a name, a number or a number written as text. An unknown name and a null value
    // both give 11 points.
    const struct {
        QJsonValue size;
        double points;
    } sizes[] = {{QJsonValue("13"), 13}, {QJsonValue("small"), 9}, {QJsonValue(20), 20},
                 {QJsonValue("énorme"), 11}, {QJsonValue("huge"), 18}, {QJsonValue(), 11}, {QJsonValue("large"), 14}};
    for (const auto& tc : sizes)
        EXPECT_DOUBLE_EQ(services::ContractPdf::sizeFor(tc.size), tc.points) << tc.size.toString().toStdString();
    EXPECT_EQ(services::contractFontFamily("Lato"), "Lato");
    EXPECT_EQ(services::contractFontFamily("Open Sans"), "Open Sans");
    // A family that is not one of the contract's fonts is replaced by Roboto rather than passed on
    // to the system.
    EXPECT_EQ(services::contractFontFamily("Comic Sans"), "Roboto");
    // The total is optional: without it the label ends after the page number.
    EXPECT_EQ(services::ContractPdf::pageLabel("CT1", 3, std::nullopt), "Contrat CT1 - page 3");
    EXPECT_EQ(services::ContractPdf::pageLabel("CT1", 3, 46), "Contrat CT1 - page 3 sur 46");
}

TEST_F(ContractPdfTest, StampIsDrawnInsteadOfThePlaceholder)
{
    QImage stamp(40, 20, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before being encoded.
    stamp.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    stamp.save(&buffer, "PNG");
    services::ContractPdfInput in = input("[]");
    // The stamp is given as encoded image bytes, the form a stored picture has, not as a QImage.
    in.stamp = png;
    const test::PdfReadBack pdf(services::ContractPdf::compose(in));
    EXPECT_FALSE(pdf.text(1).contains("(cachet)"));
}

} // namespace
