/*
 * Checks the PDF export of an analytics report, along with the text helpers, file names and saving
 * that go with the exports. The helpers are tested alone with plain values. For the report itself,
 * the tests produce the PDF bytes, open them again through PdfReadBack and look at the extracted
 * text, the page sizes and, for the chart, the drawn colours. The last test saves into a temporary
 * folder and records what would be opened, so nothing reaches the user's own downloads.
 */
#include "dashboard/services/dashboard_pdf.h"

#include "common/services/file_export.h"
#include "platform/paths/standard_paths.h"
#include "tests/dashboard/services/dashboard_export_fixture.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace zerya;
using test::PdfReadBack;
namespace rx = zerya::dashboard::ReportExport;

namespace {

// pdfReport is asynchronous; waiting here lets the tests work on finished bytes.
QByteArray dpxPdf(const models::AnalyticsReport& report, const QString& subtitle = "tenant-kin")
{
    return test::await(rx::pdfReport(report, subtitle));
}

} // namespace

TEST(DashboardPdf, Formats)
{
    EXPECT_EQ(rx::percent(std::nullopt), "—");
    EXPECT_EQ(rx::percent(0.0), "0,0 %");
    EXPECT_EQ(rx::percent(12.5), "12,5 %");
    // Seconds are shown up to one hour and dropped from there on. Hours are not turned into days:
    // 93599 is 25 × 3600 + 3599, so 25 h 59. A negative duration stays in seconds.
    const std::pair<std::optional<qint64>, QString> durations[] = {
        {std::nullopt, "—"},   {-5, "-5 s"},           {59, "59 s"},      {60, "1 min 0 s"},
        {307, "5 min 7 s"},    {3599, "59 min 59 s"},  {3600, "1 h 00"},  {93599, "25 h 59"},
    };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(rx::duration(seconds), text) << text.toStdString();

    EXPECT_EQ(rx::d(test::dxLocal(2025, 3, 14, 9, 5)), "2025-03-14");
    EXPECT_EQ(rx::dt(test::dxLocal(2025, 3, 14, 9, 5)), "2025-03-14 09:05");
    // The year is padded to four digits.
    EXPECT_EQ(rx::d(QDateTime(QDate(987, 1, 2), QTime(0, 0))), "0987-01-02");
}

// Only certain signs are replaced, so the result is not pure ASCII: accents stay, and so do ≥, the
// curly double quotes, the opening single quote and emoji. The ">=" that the report test expects
// is therefore not the work of this function.
TEST(DashboardPdf, AsciiFold)
{
    const std::pair<QString, QString> cases[] = {
        {"1re réponse — médiane", "1re réponse - médiane"},
        {"10–12\u2011a", "10-12-a"},
        {"Attendez…", "Attendez..."},
        {"l’offre", "l'offre"},
        {"«Promo»", "\"Promo\""},
        {"a·b", "a-b"},
        {"5 €", "5 EUR"},
        {"12\u00A0%", "12 %"},
        {"Expiré ≥ 90 jours", "Expiré ≥ 90 jours"},
        {"“x” ‘y 😀", "“x” ‘y 😀"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(rx::ascii(in), out) << in.toStdString();
}

TEST(DashboardPdf, CampaignTitleCut)
{
    const QString forty = QString(40, QLatin1Char('a'));
    EXPECT_EQ(rx::shortTitle(forty), forty);
    // The limit applies to the title alone; the three dots come on top of its forty characters.
    EXPECT_EQ(rx::shortTitle(forty + "b"), forty + "...");
    // Characters as the user sees them: a pair of code units, a letter and
    // its combining accent, each count once.
    QString emojis;
    // Each of these takes two code units, so a cut counted in code units would keep only twenty.
    for (int i = 0; i < 40; ++i)
        emojis += QStringLiteral("😀");
    EXPECT_EQ(rx::shortTitle(emojis), emojis);
    EXPECT_EQ(rx::shortTitle(emojis + "é"), emojis + "...");
    // 41 code units but 40 visible characters. A cut by code units would separate the accent from
    // its letter.
    const QString accents = QString(39, QLatin1Char('a')) + "e\u0301";
    EXPECT_EQ(rx::shortTitle(accents), accents);
    EXPECT_EQ(rx::shortTitle(accents + "z"), accents + "...");
}

TEST(DashboardPdf, FileNames)
{
    const models::AnalyticsReport report = test::dxReport();
    EXPECT_EQ(rx::slug(report), "2025-03-01_2025-03-31");
    EXPECT_EQ(rx::fileName(report, rx::ExportKind::pdf), "zerya-rapport-2025-03-01_2025-03-31.pdf");
    EXPECT_EQ(rx::fileName(report, rx::ExportKind::csv), "zerya-rapport-2025-03-01_2025-03-31.csv");
    // The events file is also a .csv for the same period; its own prefix keeps it from replacing
    // the summary.
    EXPECT_EQ(rx::fileName(report, rx::ExportKind::meta), "zerya-meta-events-2025-03-01_2025-03-31.csv");
}

TEST(DashboardPdf, ReportReadBack)
{
    models::AnalyticsReport report = test::dxReport();
    report.partial = true;
    report.fidelisation.tracked = 10;
    report.fidelisation.longExpired = 2;
    report.fidelisation.renewalRevenue = 125.5;
    // Five characters over the limit, to see the cut in the finished document as well.
    report.byCampaign[0].title = QString(45, QLatin1Char('c'));
    const PdfReadBack pdf(dpxPdf(report));
    pdf.shoot(0, "dashboard_pdf_full");
    EXPECT_EQ(pdf.title(), "Rapport Zerya 2025-03-01_2025-03-31");
    // A4 upright, in points.
    EXPECT_NEAR(pdf.size(0).width(), 595.28, 0.5);
    EXPECT_NEAR(pdf.size(0).height(), 841.89, 0.5);

    // The texts in the order they are read on the pages. The loss reason "@Trop cher" appears here
    // without the apostrophe it gets in the CSV.
    const QStringList inOrder = {
        "Rapport d'activité", "tenant-kin", "Du 2025-03-01 au 2025-03-31", "Zerya Business",
        "Généré le 2025-03-31 18:05", "Plafond d'analyse atteint : les chiffres ci-dessous sont un minimum.",
        "Indicateurs clés", "Conversations", "1234", "Taux 12,5 %", "800 automatiques", "40 appels reçus",
        "1re réponse (méd.)", "5 min 7 s", "Activité quotidienne", "Reçus", "Envoyés", "Performance par agent",
        "Conv. client", "Amani Kasongo", "1 h 00", "Entonnoir de vente", "Nouveau", "2,5 j", "Motifs de perte",
        "@Trop cher", "Campagnes publicitaires", QString(40, QLatin1Char('c')) + "...", "37,5 %",
        "Fidélisation des abonnés", "Expiré >= 90 jours", "125,50", "Réactivité détaillée",
        "1re réponse - 90e centile", "10 / 4 / 80",
    };
    qsizetype last = -1;
    for (const QString& needle : inOrder) {
        // The search starts after the previous match, so a word that also occurs earlier can't
        // pass for the right one. A text that is not found gives -1 and fails, and the position is
        // kept so that the rest of the list is still checked.
        const qsizetype at = pdf.flat().indexOf(needle.simplified(), last + 1);
        EXPECT_GT(at, last) << needle.toStdString();
        last = std::max(last, at);
    }
    // Missing values as the standard fonts draw them.
    EXPECT_FALSE(pdf.all().contains(QChar(0x2014)));
    // A run of 41 would mean the title was printed without being cut.
    EXPECT_FALSE(pdf.has(QString(41, QLatin1Char('c'))));

    // Later pages carry the period at the top; every page its number.
    if (pdf.pages() > 1) {
        EXPECT_FALSE(pdf.text(0).contains("Zerya - 2025-03-01 au 2025-03-31"));
        EXPECT_TRUE(pdf.text(1).startsWith("Zerya - 2025-03-01 au 2025-03-31")) << pdf.text(1).toStdString();
    }
    for (int i = 0; i < pdf.pages(); ++i)
        EXPECT_TRUE(pdf.text(i).contains(QStringLiteral("Page %1/%2").arg(i + 1).arg(pdf.pages())));
}

TEST(DashboardPdf, OptionalSectionsAndEmptyTables)
{
    // Only the dates are set: the tables are empty and the optional figures have no value.
    models::AnalyticsReport report;
    report.from = test::dxLocal(2025, 3, 1);
    report.to = test::dxLocal(2025, 3, 7);
    report.generatedAt = test::dxLocal(2025, 3, 7, 12);
    const PdfReadBack pdf(dpxPdf(report, {}));
    EXPECT_TRUE(pdf.has("Aucune activité."));
    EXPECT_EQ(pdf.count("Aucune donnee sur la periode."), 3); // agents, funnel, campaigns
    // Loss reasons, loyalty and the limit warning disappear when they have nothing to say, while
    // the detailed response times stay and show a hyphen for a missing rate.
    EXPECT_FALSE(pdf.has("Motifs de perte"));
    EXPECT_FALSE(pdf.has("Fidélisation des abonnés"));
    EXPECT_FALSE(pdf.has("Plafond d'analyse"));
    EXPECT_TRUE(pdf.has("Réactivité détaillée"));
    EXPECT_TRUE(pdf.has("Taux de réponse -"));
    EXPECT_EQ(pdf.pages(), 1);
    EXPECT_TRUE(pdf.has("Page 1/1"));
}

TEST(DashboardPdf, DailyChart)
{
    // Thirty days: a label every third day, from the first.
    models::AnalyticsReport month = test::dxReport();
    // The period of the report stays in March, so an April date in the text can only come from
    // these points.
    month.byDay.clear();
    for (int i = 1; i <= 30; ++i) {
        models::DayPoint day;
        day.date = QStringLiteral("2025-04-%1").arg(i, 2, 10, QLatin1Char('0'));
        day.in = i;
        day.out = 1;
        month.byDay.append(day);
    }
    const PdfReadBack pdf(dpxPdf(month));
    for (int i = 1; i <= 30; ++i) {
        const QString label = QStringLiteral("04-%1").arg(i, 2, 10, QLatin1Char('0'));
        // The days without a label are checked too: 04-01, 04-04 and so on up to 04-28 are
        // present, the other twenty are not.
        EXPECT_EQ(pdf.has(label), (i - 1) % 3 == 0) << label.toStdString();
    }

    // One day: one column across the whole width.
    models::AnalyticsReport one = test::dxReport();
    one.byDay = {one.byDay.first()};
    const PdfReadBack single(dpxPdf(one));
    single.shoot(0, "dashboard_pdf_one_day");
    const QImage page = single.render(0, 1);
    // Bars leave no text to search for, so the page is drawn and the two series are looked for by
    // colour, one red and one grey.
    EXPECT_GT(test::filledRows(page, QColor(0xE4, 0x32, 0x2B), 530, 8), 5);
    EXPECT_GT(test::filledRows(page, QColor(0x9C, 0xA3, 0xAF), 530, 8), 5);
}

TEST(DashboardPdf, SaveAndOpen)
{
    QTemporaryDir dir;
    // Declared after the temporary folder, so it is released before that folder is deleted.
    const paths::ScopedFolder downloads(paths::Folder::Downloads, dir.path());
    EXPECT_EQ(rx::exportDir(), dir.path());
    QList<QUrl> opened;
    const auto opener = [&](const QUrl& url) {
        opened << url;
        return false; // a failure to open is not looked at
    };
    const QString name = "zerya-rapport-2025-03-01_2025-03-31.csv";
    // The first content is longer than the second on purpose: if the second save wrote over the
    // file without emptying it, the end of the first would remain and the comparison below would
    // fail.
    const QString path = test::await(rx::saveAndOpen("premier export, plus long", name, opener));
    EXPECT_EQ(path, dir.filePath(name));
    // The same period again replaces the file.
    EXPECT_EQ(test::await(rx::saveAndOpen("second", name, opener)), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
    // One opening per save, both for the same file. The opener returned false each time and the
    // path was still given back.
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)}));

    // A folder standing where the file goes: the write fails, nothing opens.
    ASSERT_TRUE(QDir(dir.path()).mkdir("bloque.pdf"));
    // The error reaches the caller as an exception, and the count below stays at the two openings
    // from before.
    EXPECT_THROW(test::await(rx::saveAndOpen("x", "bloque.pdf", opener)), services::FileExportException);
    EXPECT_EQ(opened.size(), 2);
}
