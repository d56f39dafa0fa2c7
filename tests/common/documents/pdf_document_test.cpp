/*
 * Builds documents with PdfDocument and reads the bytes back through PdfReadBack, so the checks
 * bear on the finished PDF: page count, sizes, text per page and positions in points. Page indexes
 * start at 0 while printed numbers start at 1. Many tests push content to a chosen height with a
 * spacer, then check on which page the next block lands. Those heights depend on the page format,
 * the margins and the text sizes, and must be worked out again if one of them changes.
 */
#include "base/background.h"
#include "common/documents/pdf_document.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::documents;
using zerya::test::PdfReadBack;

namespace {

// On A4 portrait, 595.28 by 841.89 pt, these margins leave 523.28 by 769.89 pt for content; the
// spacer heights below are chosen against the 769.89.
const QMarginsF kPdfTestMargins(36, 36, 36, 36);

// Row names are padded to three digits so that one is not found inside another: unpadded, "Article
// n1" would also match "Article n10".
PdfTable pdfTestArticles(int rows, bool repeat)
{
    PdfTable table;
    // Shares of the content width, adding up to 1: the columns start at 0, 0.5 and 0.7 of it.
    table.widths = {0.5, 0.2, 0.3};
    table.alignments = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    table.heading = {QStringLiteral("Désignation"), QStringLiteral("Quantité"), QStringLiteral("Montant")};
    table.repeatHeading = repeat;
    // Odd rows pass an invalid colour and even rows a light grey. With 0 rows only the columns and
    // the heading are set, which pdfTestLongJournal relies on.
    for (int i = 1; i <= rows; ++i)
        table.addRow({QStringLiteral("Article n%1").arg(i, 3, 10, QLatin1Char('0')), QString::number(i),
                      QStringLiteral("%1 USD").arg(i * 10)},
                     i % 2 ? QColor() : QColor(0xF5, 0xF5, 0xF5));
    return table;
}

// Each case is one long table; the titles, numbers and sizes are checked page by page, then the
// rows one by one.
TEST(PdfDocument, ALongTableFlowsOverPagesWithItsHeadingOnEach)
{
    const struct {
        int rows;
        PageFormat format;
        bool repeat;
    } cases[] = {
        {200, PageFormat::a4(kPdfTestMargins), true},
        {200, PageFormat::a4(kPdfTestMargins), false},
        // Over a hundred small pages: painted by several threads, then joined.
        {600, PageFormat::custom(QSizeF(300, 200), kPdfTestMargins), true},
    };
    for (const auto& c : cases) {
        PdfDocument doc(c.format);
        doc.setPageNumbers(true);
        doc.body().text(QStringLiteral("Journal de caisse"), {16, true}).space(8).table(pdfTestArticles(c.rows, c.repeat));
        PdfReadBack pdf(doc.build());

        // A lower bound, so that the checks below cover real page breaks. The small format has
        // only 228 by 128 pt inside its margins, hence over 100 pages for 600 rows.
        ASSERT_GT(pdf.pages(), c.rows > 200 ? 100 : 2);
        for (int page = 0; page < pdf.pages(); ++page) {
            const QString text = pdf.text(page);
            // Without repetition the heading must still be on the first page, and only there.
            EXPECT_EQ(text.contains(QStringLiteral("Désignation")), c.repeat || page == 0) << page;
            EXPECT_TRUE(text.contains(QStringLiteral("Page %1 sur %2").arg(page + 1).arg(pdf.pages()))) << page;
            EXPECT_NEAR(pdf.size(page).width(), c.format.size.width(), 1) << page;
            EXPECT_NEAR(pdf.size(page).height(), c.format.size.height(), 1) << page;
        }
        // Every row once, in order, each whole on one page.
        int previousPage = 0;
        for (int i = 1; i <= c.rows; ++i) {
            const QString name = QStringLiteral("Article n%1").arg(i, 3, 10, QLatin1Char('0'));
            const int page = pdf.pageOf(name);
            // Pages may only go up from one row to the next; the assertion stops at the first row
            // out of order.
            ASSERT_GE(page, previousPage) << i;
            // Name and amount on the same page: the row was not cut by a page break.
            EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("%1 USD").arg(i * 10))) << i;
            previousPage = page;
        }
        EXPECT_EQ(pdf.pageOf(QStringLiteral("Journal de caisse")), 0);
        // Each cell where its alignment puts it, 3 pt inside its column (the
        // small page's heading wraps).
        if (c.rows > 200)
            continue;
        const double left = c.format.margins.left();
        const double width = c.format.contentWidth();
        // On A4 this is 36 + 3 = 39 pt from the page's left edge.
        EXPECT_NEAR(pdf.left(0, QStringLiteral("Article n001")), left + 3, 1.5);
        const QString quantity = QStringLiteral("Quantité");
        // The middle column covers 0.5 to 0.7 of the width, so its centre is at 0.6: 36 + 523.28 *
        // 0.6, about 350 pt. The centre of the word is compared, which does not depend on its
        // length.
        EXPECT_NEAR((pdf.left(0, quantity) + pdf.right(0, quantity)) / 2, left + width * 0.6, 1.5);
        // The last column ends at the right margin: 36 + 523.28 - 3 = 556.28 pt.
        EXPECT_NEAR(pdf.right(0, QStringLiteral("10 USD")), left + width - 3, 1.5);
    }
}

TEST(PdfDocument, AHeadingNeverStaysAloneAtTheFootOfAPage)
{
    // Room left for the heading row (about 17 pt) but not for it and a row.
    PdfDocument doc(PageFormat::a4(kPdfTestMargins));
    // The spacer leaves 769.89 - 733 = 36.89 pt, less the height of the opening line.
    doc.body().text(QStringLiteral("Début")).space(733).table(pdfTestArticles(3, false));
    PdfReadBack pdf(doc.build());
    ASSERT_EQ(pdf.pages(), 2);
    // Heading and first row are both on the second page, so the heading moved along with its row.
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Désignation")), 1);
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Article n001")), 1);
}

TEST(PdfDocument, AKeptBlockMovesWholeToTheNextPage)
{
    // Used for the kept and the loose document, so that only keepTogether() can make the
    // difference between them.
    const auto fill = [](PdfBlock& block) {
        block.text(QStringLiteral("Résumé du bloc"), {12, true}).rule();
        for (int i = 1; i <= 10; ++i)
            block.text(QStringLiteral("Ligne gardée %1").arg(i));
        QImage picture(40, 20, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it is filled before being drawn.
        picture.fill(Qt::red);
        block.image(picture, QSizeF(80, 40), Qt::AlignHCenter);
    };
    const auto build = [&fill](bool kept) {
        PdfDocument doc(PageFormat::a4(kPdfTestMargins));
        // Leaves under 90 pt on the first page: room for the title and some lines, but not for ten
        // lines and a 40 pt picture.
        doc.body().text(QStringLiteral("Début")).space(680);
        if (kept) {
            PdfBlock block;
            fill(block);
            // The block is filled first and then handed over whole; a filled body() would flow
            // freely, as in the other branch.
            doc.body().keepTogether(std::move(block));
        } else {
            fill(doc.body());
        }
        return doc.build();
    };

    PdfReadBack kept(build(true));
    ASSERT_EQ(kept.pages(), 2);
    EXPECT_EQ(kept.pageOf(QStringLiteral("Début")), 0);
    EXPECT_EQ(kept.pageOf(QStringLiteral("Résumé du bloc")), 1);
    EXPECT_EQ(kept.pageOf(QStringLiteral("Ligne gardée 10")), 1);
    // The title and last line alone would not show that no line stayed behind.
    EXPECT_FALSE(kept.text(0).contains(QStringLiteral("Ligne gardée")));

    // The counterpart: the same content does split here, so the move above comes from
    // keepTogether() and not from the content's height.
    PdfReadBack loose(build(false));
    ASSERT_EQ(loose.pages(), 2);
    EXPECT_EQ(loose.pageOf(QStringLiteral("Résumé du bloc")), 0);
    EXPECT_EQ(loose.pageOf(QStringLiteral("Ligne gardée 10")), 1);
}

// The first page already prints the total of 3, which is known only once the last block has been
// placed.
TEST(PdfDocument, PageNumbersCountThePagesLaidOut)
{
    PdfDocument doc(PageFormat::a4(kPdfTestMargins));
    doc.setPageNumbers(true);
    for (int b = 1; b <= 3; ++b) {
        // More than half a page each: one per page.
        PdfBlock block;
        for (int i = 1; i <= 40; ++i)
            block.text(QStringLiteral("Bloc %1 ligne %2").arg(b).arg(i));
        doc.body().keepTogether(std::move(block));
    }
    PdfReadBack pdf(doc.build());
    ASSERT_EQ(pdf.pages(), 3);
    for (int page = 0; page < 3; ++page) {
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("Page %1 sur 3").arg(page + 1)));
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("Bloc %1 ligne 40").arg(page + 1)));
    }
}

// Sizes are in points, 72 to 25.4 mm: 210 mm gives 595.276 and 81 mm gives 229.606. The format's
// size is the whole page, with the margins inside it, as the custom case shows.
TEST(PdfDocument, PagesHaveTheirFormatsSize)
{
    const struct {
        PageFormat format;
        QSizeF points;
    } cases[] = {
        {PageFormat::a4(kPdfTestMargins), QSizeF(595.276, 841.890)},
        {PageFormat::a4Landscape(kPdfTestMargins), QSizeF(841.890, 595.276)},
        {PageFormat::thermal(), QSizeF(229.606, 323.150)},
        {PageFormat::custom(QSizeF(300, 200), QMarginsF(10, 10, 10, 10)), QSizeF(300, 200)},
    };
    for (const auto& c : cases) {
        PdfDocument doc(c.format);
        doc.body().text(QStringLiteral("Reçu"));
        PdfReadBack pdf(doc.build());
        ASSERT_EQ(pdf.pages(), 1);
        EXPECT_NEAR(pdf.size(0).width(), c.points.width(), 0.5);
        EXPECT_NEAR(pdf.size(0).height(), c.points.height(), 0.5);
        EXPECT_TRUE(pdf.text(0).contains(QStringLiteral("Reçu")));
    }
    EXPECT_DOUBLE_EQ(PageFormat::thermal().margins.left(), 2.0);
}

// The thermal format has a fixed height of about 323 pt, so sixty lines must continue on further
// pages instead of stretching the first.
TEST(PdfDocument, ALongReceiptGoesOnToPagesOfTheSameSizeWithWrappedText)
{
    PdfDocument doc(PageFormat::thermal());
    doc.body().text(QStringLiteral("Caisse — reçu"), {9, true});
    doc.body().text(QStringLiteral("Un très long libellé d’article qui ne tient pas sur la largeur du rouleau"),
                    {8, false, false, Qt::AlignHCenter});
    for (int i = 1; i <= 60; ++i)
        doc.body().text(QStringLiteral("Produit %1").arg(i), {8});
    PdfReadBack pdf(doc.build());
    ASSERT_GT(pdf.pages(), 1);
    for (int page = 0; page < pdf.pages(); ++page)
        EXPECT_NEAR(pdf.size(page).width(), 229.606, 0.5);
    const QString first = pdf.text(0);
    // Made printable: the typographic apostrophe and dash became plain ones.
    EXPECT_TRUE(first.contains(QStringLiteral("d'article")));
    EXPECT_TRUE(first.contains(QStringLiteral("Caisse - reçu")));
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Produit 60")), pdf.pages() - 1);
}

// Here the width is fixed and the height follows the content, so there is no page break to number
// or test.
TEST(PdfDocument, ARollIsOnePageAsLongAsItsContent)
{
    const auto rollOf = [](int lines) {
        PdfDocument doc(PageFormat::thermalRoll());
        for (int i = 1; i <= lines; ++i)
            doc.body().text(QStringLiteral("Reçu ligne %1").arg(i), {8});
        return PdfReadBack(doc.build());
    };
    const PdfReadBack shortRoll = rollOf(3);
    const PdfReadBack longRoll = rollOf(120);
    // Pointers, because a braced list of values would copy the read-backs.
    for (const PdfReadBack* pdf : {&shortRoll, &longRoll}) {
        ASSERT_EQ(pdf->pages(), 1);
        EXPECT_NEAR(pdf->size(0).width(), 229.606, 0.5);
    }
    // Wide bounds on purpose: they tell a height that follows 3 or 120 lines from a fixed one
    // without depending on exact font metrics.
    EXPECT_LT(shortRoll.size(0).height(), 100);
    EXPECT_GT(longRoll.size(0).height(), 1000);
    EXPECT_TRUE(longRoll.text(0).contains(QStringLiteral("Reçu ligne 120")));
}

TEST(PdfDocument, TheAuthorGoesToTheMetadataEscaped)
{
    PdfDocument doc(PageFormat::a4(kPdfTestMargins));
    doc.setTitle(QStringLiteral("Rapport"));
    doc.body().text(QStringLiteral("Corps"));
    // The document is built before and after setting the author, so build() must leave it usable
    // and the tag must appear only with an author.
    EXPECT_FALSE(doc.build().contains("<dc:creator>"));
    doc.setAuthor(QStringLiteral("Kivu <Négoce> & fils"));
    const QByteArray bytes = doc.build();
    // The metadata is searched in the raw bytes, so it has to stay uncompressed. The accented
    // letter is two UTF-8 bytes; the second escape ends at "g" only because that is no hexadecimal
    // digit, and a letter from a to f there would be absorbed into it.
    EXPECT_TRUE(bytes.contains("<rdf:li>Kivu &lt;N\xc3\xa9goce&gt; &amp; fils</rdf:li>"));
    EXPECT_TRUE(bytes.contains("<rdf:li xml:lang=\"x-default\">Rapport</rdf:li>"));
    PdfReadBack pdf(bytes);
    EXPECT_EQ(pdf.pages(), 1);
}

// The same document is built directly, then through the background, and the two results are
// compared by page count.
TEST(PdfDocument, BuildsOffTheUiThread)
{
    PdfDocument doc(PageFormat::a4Landscape(kPdfTestMargins));
    doc.setTitle(QStringLiteral("Rapport"));
    doc.setPageNumbers(true);
    doc.body().table(pdfTestArticles(120, true));
    const QByteArray direct = doc.build();
    const QByteArray background = test::await(buildInBackground(doc));
    PdfReadBack a(direct);
    PdfReadBack b(background);
    EXPECT_GT(b.pages(), 1);
    EXPECT_EQ(a.pages(), b.pages());
    // The last row on the last page shows that the background build ran to the end of the table.
    EXPECT_EQ(b.pageOf(QStringLiteral("Article n120")), b.pages() - 1);
}

// Rows of one, two or three lines, on small pages: thousands of rows
// measured in runs side by side, hundreds of pages painted in parts.
PdfDocument pdfTestLongJournal(int rows)
{
    // Leaves 348 by 228 pt inside the margins.
    PdfDocument doc(PageFormat::custom(QSizeF(420, 300), kPdfTestMargins));
    doc.setPageNumbers(true);
    // Zero rows: only widths, alignments and heading are taken from it, and the loop adds its own
    // rows.
    PdfTable table = pdfTestArticles(0, true);
    for (int i = 1; i <= rows; ++i) {
        // The test for 7 comes first, so a multiple of both, such as 35, gets the longest label.
        // The uneven heights make page breaks depend on measured rows and not on a row count.
        const QString label = i % 7 == 0   ? QStringLiteral("Ligne %1, un libellé qui tient sur plusieurs lignes de la colonne").arg(i)
                              : i % 5 == 0 ? QStringLiteral("Ligne %1, libellé sur deux lignes").arg(i)
                                           : QStringLiteral("Ligne %1").arg(i);
        table.addRow({label, QString::number(i % 13), QStringLiteral("%1 USD").arg(i)});
    }
    doc.body().text(QStringLiteral("Journal"), {14, true}).table(std::move(table));
    return doc;
}

TEST(PdfDocument, ALongTableGivesTheSamePagesOnOneThreadOrSeveral)
{
    // 4 500 rows: two runs of rows, every page break depending on the
    // heights measured by both.
    PdfDocument doc = pdfTestLongJournal(4500);
    // One document is built twice with only the thread limit changed, so a difference in the pages
    // can come only from the split of the work.
    doc.setMostThreads(1);
    PdfReadBack serial(doc.build());
    doc.setMostThreads(4);
    PdfReadBack parallel(doc.build());

    ASSERT_GT(serial.pages(), 2 * 48);
    ASSERT_EQ(parallel.pages(), serial.pages());
    for (int page = 0; page < serial.pages(); ++page) {
        // Stops at the first page that differs, since one shifted break would change the pages
        // after it too.
        ASSERT_EQ(parallel.text(page), serial.text(page)) << page;
        EXPECT_TRUE(parallel.text(page).contains(QStringLiteral("Page %1 sur %2").arg(page + 1).arg(serial.pages())))
            << page;
    }
    EXPECT_EQ(parallel.pageOf(QStringLiteral("Ligne 4500")), parallel.pages() - 1);
}

TEST(PdfDocument, ABuildIsFollowedAndStopsOnceCancelled)
{
    // Done: every row measured, every page painted.
    {
        PdfDocument doc = pdfTestLongJournal(300);
        auto progress = std::make_shared<PdfBuildProgress>();
        // Shared between the document, which advances it while building, and the test, which reads
        // or cancels it.
        doc.setProgress(progress);
        EXPECT_EQ(progress->fraction(), 0.0);
        EXPECT_GT(PdfReadBack(doc.build()).pages(), 1);
        // Exactly full at the end: work left uncounted, or counted twice, would show here.
        EXPECT_DOUBLE_EQ(progress->fraction(), 1.0);
    }
    // Cancelled before its rows are measured, or while its first page is
    // painted (by a drawing on it): no PDF, the pages after it left alone.
    for (const bool painting : {false, true}) {
        PdfDocument doc(PageFormat::custom(QSizeF(420, 300), kPdfTestMargins));
        auto progress = std::make_shared<PdfBuildProgress>();
        doc.setProgress(progress);
        // With one thread, pages painted by others cannot raise the fraction before the
        // cancellation is seen.
        doc.setMostThreads(1);
        if (painting)
            doc.body().drawing(QSizeF(10, 10), [raw = progress.get()](QPainter&) { raw->cancel(); });
        else
            progress->cancel();
        doc.body().table(pdfTestArticles(300, true));
        // Cancelling is reported by an exception, so a caller cannot mistake a partial result for
        // a finished PDF.
        EXPECT_THROW(doc.build(), PdfBuildCancelled) << painting;
        // When cancelled during painting, the measured rows already count in the fraction, hence
        // the higher bound of 0.6. Cancelled beforehand, almost nothing may be counted.
        EXPECT_LT(progress->fraction(), painting ? 0.6 : 0.01) << painting;
    }
}

// Two columns form one unit that is as high as its tallest column and does not split over a page
// break in this case.
TEST(PdfDocument, ColumnsStandSideBySideAndMoveWhole)
{
    const auto column = [](const QString& name, Qt::Alignment alignment) {
        PdfBlock block;
        for (int i = 1; i <= 6; ++i)
            block.text(QStringLiteral("%1 %2").arg(name).arg(i), {10, false, false, alignment});
        return block;
    };
    std::vector<PdfBlock> blocks;
    blocks.push_back(column(QStringLiteral("Gauche"), Qt::AlignLeft));
    blocks.push_back(column(QStringLiteral("Droite"), Qt::AlignRight));
    PdfDocument doc(PageFormat::a4(kPdfTestMargins));
    // Room for a few lines only: the pair goes to the next page together.
    doc.body().text(QStringLiteral("Début")).space(700).columns({1, 1}, std::move(blocks)).text(QStringLiteral("Après"));
    PdfReadBack pdf(doc.build());
    ASSERT_EQ(pdf.pages(), 2);
    // The first line of one column and the last line of the other are both on the second page, so
    // neither column was cut or left behind.
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Gauche 1")), 1);
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Droite 6")), 1);
    // Side by side: six lines high (fits in what is left), not twelve.
    std::vector<PdfBlock> pair;
    pair.push_back(column(QStringLiteral("A"), Qt::AlignLeft));
    pair.push_back(column(QStringLiteral("B"), Qt::AlignLeft));
    PdfDocument sideBySide(PageFormat::a4(kPdfTestMargins));
    // Leaves 769.89 - 650 = 119.89 pt: enough for six lines of 10 pt text, too little for twelve.
    sideBySide.body().space(650).columns({1, 1}, std::move(pair));
    EXPECT_EQ(PdfReadBack(sideBySide.build()).pages(), 1);
}

TEST(PdfDocument, FixedColumnsTakeTheirPointsAndTheSharesSplitTheRest)
{
    const auto word = [](const QString& text) {
        PdfBlock block;
        block.text(text);
        return block;
    };
    std::vector<PdfBlock> blocks;
    blocks.push_back(word(QStringLiteral("Fixe")));
    blocks.push_back(word(QStringLiteral("Premier")));
    blocks.push_back(word(QStringLiteral("Second")));
    PdfDocument doc(PageFormat::a4(kPdfTestMargins));
    // 100 pt, then the 423 pt left split 1 to 2 (the fixed column's share is ignored).
    doc.body().columns({5, 1, 2}, std::move(blocks), {100});
    PdfReadBack pdf(doc.build());
    const double width = PageFormat::a4(kPdfTestMargins).contentWidth();
    EXPECT_NEAR(pdf.left(0, QStringLiteral("Fixe")), 36, 1.5);
    EXPECT_NEAR(pdf.left(0, QStringLiteral("Premier")), 36 + 100, 1.5);
    // The second share starts after 100 pt and one third of the remaining 423.28: 36 + 100 +
    // 141.09 = 277.09 pt. The odd share of 5 would shift this if it were counted.
    EXPECT_NEAR(pdf.left(0, QStringLiteral("Second")), 36 + 100 + (width - 100) / 3, 1.5);
}

TEST(PdfDocument, AFooterNoteSitsBesideThePageNumbersOnEveryPage)
{
    PdfDocument doc(PageFormat::a4Landscape(QMarginsF(24, 24, 24, 22)));
    doc.setPageNumbers(true, {7, false, false, Qt::AlignRight});
    doc.setFooterNote(QStringLiteral("Produit sans saisie — à vérifier"), QColor(0xCC, 0xCC, 0xCC), 6);
    PdfTable table = pdfTestArticles(80, false);
    PdfTable::Row accent{{QStringLiteral("Accent"), QStringLiteral("1"), QStringLiteral("2")}, QColor(0xA8, 0x24, 0x1E)};
    accent.color = Qt::white;
    // Cell indexes from 0: the first and last cells are bold, the middle one is not.
    accent.boldCells = {0, 2};
    // Put before the eighty articles, and the total after them, so that they are expected on the
    // first and the last page.
    table.rows.prepend(accent);
    // Too long for the first column alone, whole on one line over all three.
    PdfTable::Row total{{QStringLiteral("Total général des articles de la période")}, QColor(0xA8, 0x24, 0x1E), true};
    // The row has a single cell, which takes the width of all three columns.
    total.span = 3;
    table.rows.append(total);
    doc.body().table(table);
    PdfReadBack pdf(doc.build());
    ASSERT_GT(pdf.pages(), 1);
    for (int page = 0; page < pdf.pages(); ++page) {
        // Read with a plain dash: the note goes through the same mapping to printable characters
        // as the body text.
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("Produit sans saisie - à vérifier"))) << page;
        EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("Page %1 sur %2").arg(page + 1).arg(pdf.pages()))) << page;
    }
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Accent")), 0);
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Article n080")), pdf.pages() - 1);
    // The phrase is searched whole; wrapped into the first column, it would be broken over lines.
    EXPECT_EQ(pdf.pageOf(QStringLiteral("Total général des articles de la période")), pdf.pages() - 1);
}

TEST(PdfDocument, AFooterNoteCanKeepAStyleOfItsOwn)
{
    // Bold page numbers; the note in them, or in plain text of its own.
    const auto widths = [](bool ownStyle) {
        PdfDocument doc(PageFormat::a4(kPdfTestMargins));
        doc.setPageNumbers(true, {7.5, true, false, Qt::AlignRight});
        doc.setFooterNote(QStringLiteral("Rapport produit sans saisie"), QColor(0xCC, 0xCC, 0xCC), 6);
        if (ownStyle)
            doc.setFooterNoteStyle({7.5, false});
        for (int i = 1; i <= 120; ++i)
            doc.body().text(QStringLiteral("Ligne %1").arg(i));
        PdfReadBack pdf(doc.build());
        EXPECT_GT(pdf.pages(), 1);
        const QString note = QStringLiteral("Rapport produit sans saisie");
        const QString number = QStringLiteral("Page 1 sur %1").arg(pdf.pages());
        // Widths as drawn, right edge minus left edge, of the note and of the page number. Bold
        // text runs wider than plain text of the same size, so the width tells which style was
        // used.
        return std::pair{pdf.right(0, note) - pdf.left(0, note), pdf.right(0, number) - pdf.left(0, number)};
    };
    const auto [boldNote, number] = widths(false);
    const auto [plainNote, sameNumber] = widths(true);
    // The note must narrow by over 2 pt, beyond measuring noise, while the page number keeps its
    // bold width: the separate style applies to the note alone.
    EXPECT_LT(plainNote, boldNote - 2);
    EXPECT_NEAR(sameNumber, number, 0.5);
}

TEST(PdfDocument, LaterPagesGetTheirHeaderAndNumbersShowOnlyWhenSeveral)
{
    // Five lines fit on one page and 150 do not, which covers both sides of the rule for showing
    // numbers.
    for (const int lines : {5, 150}) {
        PdfDocument doc(PageFormat::a4(kPdfTestMargins));
        PdfBlock later;
        later.text(QStringLiteral("En-tête des pages suivantes"), {9, true});
        doc.setLaterPageHeader(std::move(later));
        // The last argument hides the numbers when the document has a single page.
        doc.setPageNumbers(true, {}, true);
        doc.setWatermark({QStringLiteral("FILIGRANE"), {60, true}, 0.07, 0.6});
        for (int i = 1; i <= lines; ++i)
            doc.body().text(QStringLiteral("Ligne %1").arg(i, 3, 10, QLatin1Char('0')));
        PdfReadBack pdf(doc.build());
        ASSERT_EQ(pdf.pages() > 1, lines > 5);
        for (int page = 0; page < pdf.pages(); ++page) {
            // The first page must go without this header, so a one-page document does not show it
            // at all.
            EXPECT_EQ(pdf.text(page).contains(QStringLiteral("En-tête des pages suivantes")), page > 0) << page;
            EXPECT_EQ(pdf.text(page).contains(QStringLiteral("Page %1 sur").arg(page + 1)), pdf.pages() > 1) << page;
            EXPECT_TRUE(pdf.text(page).contains(QStringLiteral("FILIGRANE"))) << page;
        }
        // The header takes its room: no line is lost or drawn twice.
        int previous = 0;
        for (int i = 1; i <= lines; ++i) {
            const QString line = QStringLiteral("Ligne %1").arg(i, 3, 10, QLatin1Char('0'));
            const int page = pdf.pageOf(line);
            ASSERT_GE(page, previous) << i;
            qsizetype seen = 0;
            // Counted over all pages: 0 would mean a line lost under the header, 2 a line repeated
            // after a break. The three-digit padding keeps "Ligne 001" from matching another line.
            for (int p = 0; p < pdf.pages(); ++p)
                seen += pdf.text(p).count(line);
            EXPECT_EQ(seen, 1) << i;
            previous = page;
        }
    }
}

// A box higher than the page has to split, and its pairs must keep their order across the breaks.
TEST(PdfDocument, ABoxFollowsItsContentOverPagesAndAPairKeepsItsValueRight)
{
    PdfDocument doc(PageFormat::a4(kPdfTestMargins));
    PdfBlock inner;
    for (int i = 1; i <= 120; ++i)
        inner.pair(QStringLiteral("Versement %1 d'un libellé assez long pour occuper la ligne").arg(i),
                   QStringLiteral("%1 USD").arg(i * 100), {9}, {9, true});
    doc.body().box(std::move(inner), QColor(0xF0, 0xF0, 0xF0), QColor(0x99, 0x99, 0x99), QMarginsF(10, 8, 10, 8));
    PdfReadBack pdf(doc.build());
    ASSERT_GT(pdf.pages(), 1);
    int previous = 0;
    for (int i = 1; i <= 120; ++i) {
        const int page = pdf.pageOf(QStringLiteral("%1 USD").arg(i * 100));
        ASSERT_GE(page, previous) << i;
        previous = page;
    }
    // Label inside the left padding, value against the right one.
    EXPECT_NEAR(pdf.left(0, QStringLiteral("Versement 1 ")), 36 + 10, 1.5);
    const double value = pdf.left(0, QStringLiteral("100 USD"));
    // The padded right edge is at 595.28 - 36 - 10 = 549.28 pt. The value must start less than 60
    // pt before it, between 489.28 and 549.28, which a value placed right after its label would
    // not do.
    EXPECT_GT(value, 595.28 - 36 - 10 - 60);
    EXPECT_LT(value, 595.28 - 36 - 10);
}

} // namespace
