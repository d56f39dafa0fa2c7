/*
 * Checks the two CSV exports of an analytics report: the summary, with semicolons and French
 * labels, and the events file, with commas and fixed column names. The first test fixes how one
 * cell is quoted, since the summary rows are built on those rules. The layout tests then export
 * the shared fixture report and compare whole lines, so a change in the fixture's values shows up
 * here. The last test covers the value and currency typed by the user before they reach the events
 * export.
 */
#include "dashboard/services/dashboard_csv.h"

#include "tests/dashboard/services/dashboard_export_fixture.h"

#include <gtest/gtest.h>

using namespace zerya;
namespace rx = zerya::dashboard::ReportExport;

namespace {

// Splits on line feeds without regard to quotes, so a quoted cell holding a line break would come
// out as two lines. The fixture has no such cell.
QStringList dcLines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

// The lines of a summary section, from its title up to its empty line.
QStringList dcSectionOf(const QString& text, const QString& title)
{
    const QStringList lines = dcLines(text);
    const qsizetype at = lines.indexOf(title);
    // The title must be the whole line. A missing section gives an empty list, which is why the
    // tests check the size before reading several rows by index.
    if (at < 0)
        return {};
    QStringList out;
    for (qsizetype i = at; i < lines.size() && !lines.at(i).isEmpty(); ++i)
        out << lines.at(i);
    return out;
}

} // namespace

// Semicolons, double quotes and line feeds put a cell in quotes; a comma or a carriage return does
// not. outsideCell also puts an apostrophe before a leading =, +, - or @, inside the quotes if
// there are any. Only the first character counts, so "Prix = 5" stays as it is.
TEST(DashboardCsv, CellQuotingAndFormulaPrefix)
{
    struct Case {
        QString in, cell, outside;
    };
    const Case cases[] = {
        {"Promo", "Promo", "Promo"},
        {"Promo; été", "\"Promo; été\"", "\"Promo; été\""},
        {"Jean \"Le Grand\"", "\"Jean \"\"Le Grand\"\"\"", "\"Jean \"\"Le Grand\"\"\""},
        {"deux\nlignes", "\"deux\nlignes\"", "\"deux\nlignes\""},
        {"a, b\r", "a, b\r", "a, b\r"},
        {"", "", ""},
        {"=HYPERLINK(\"x\")", "\"=HYPERLINK(\"\"x\"\")\"", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+243812345678", "+243812345678", "'+243812345678"},
        {"-Relance", "-Relance", "'-Relance"},
        {"@SUM(A1)", "@SUM(A1)", "'@SUM(A1)"},
        {"Prix = 5", "Prix = 5", "Prix = 5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rx::cell(c.in), c.cell) << c.in.toStdString();
        EXPECT_EQ(rx::outsideCell(c.in), c.outside) << c.in.toStdString();
    }
    // row joins cells that are already prepared and does not quote them again. An empty last cell
    // still leaves its semicolon.
    EXPECT_EQ(rx::row({"a", "\"b;c\"", ""}), "a;\"b;c\";");
}

TEST(DashboardCsv, SummaryLayout)
{
    models::AnalyticsReport report = test::dxReport();
    const QString csv = rx::csvSummary(report, "tenant-kin");
    ASSERT_TRUE(csv.startsWith(QChar(0xFEFF)));
    // The byte order mark is one character of the text; left in, it would be part of the first
    // line.
    const QStringList lines = dcLines(csv.mid(1));
    EXPECT_EQ(lines.mid(0, 4), QStringList({"Rapport Zerya;tenant-kin", "Période;2025-03-01 au 2025-03-31",
                                            "Généré le;2025-03-31 18:05", ""}));

    // A title is the first line after an empty one. Collecting them this way also catches a
    // section that is added, lost or moved.
    QStringList titles;
    for (qsizetype i = 4; i < lines.size(); ++i)
        if (!lines.at(i).isEmpty() && (i == 4 || lines.at(i - 1).isEmpty()))
            titles << lines.at(i);
    EXPECT_EQ(titles, QStringList({"Indicateurs clés", "Réactivité", "Par agent", "Par campagne (pub Click to WhatsApp)",
                                   "Entonnoir de vente", "Motifs de perte", "Fidélisation des abonnés",
                                   "Activité par jour", "Activité par heure", "Événements"}));
    EXPECT_TRUE(csv.endsWith("\n\n"));

    const QStringList kpis = dcSectionOf(csv, "Indicateurs clés");
    // The title, the column names and eleven indicators.
    ASSERT_EQ(kpis.size(), 13);
    EXPECT_EQ(kpis.at(1), "Indicateur;Valeur");
    EXPECT_EQ(kpis.at(5), "Taux de conversion;12,5 %");
    EXPECT_EQ(kpis.at(11), "Taux de décroché;82,5 %");

    // The durations come from seconds: 307 is 5 min 7 s and 3900 is 1 h 05. The 90th centile has
    // no value in the fixture and is written as a dash.
    EXPECT_EQ(dcSectionOf(csv, "Réactivité").mid(2),
              QStringList({"1re réponse — médiane;5 min 7 s", "1re réponse — moyenne;1 h 05",
                           "1re réponse — 90e centile;—", "Toutes réponses — médiane;45 s",
                           "Conversations répondues;100", "Conversations sans réponse;3", "Taux de réponse;97,1 %",
                           "Ouvertes / En attente / Résolues;10 / 4 / 80"}));
    EXPECT_EQ(dcSectionOf(csv, "Par agent").at(2), "Amani Kasongo;50;300;1 h 00;40;5");
    // Titles from the ads, stage names and loss reasons never run as formulas.
    EXPECT_EQ(dcSectionOf(csv, "Par campagne (pub Click to WhatsApp)").mid(2),
              QStringList({"\"Promo; été\";120210000001;8;6;3;37,5 %",
                           "\"'=HYPERLINK(\"\"http://x\"\")\";120210000002;0;0;0;—"}));
    EXPECT_EQ(dcSectionOf(csv, "Entonnoir de vente").mid(1),
              QStringList({"Étape;Dossiers;Ancienneté médiane (jours)", "Nouveau;20;2,5", "'-Relance;4;—"}));
    EXPECT_EQ(dcSectionOf(csv, "Motifs de perte").mid(2), QStringList({"'@Trop cher;3"}));
    // With nobody tracked the section keeps its title and column names but has no rows.
    EXPECT_EQ(dcSectionOf(csv, "Fidélisation des abonnés"),
              QStringList({"Fidélisation des abonnés", "Indicateur;Valeur"}));
    EXPECT_EQ(dcSectionOf(csv, "Activité par jour").at(2), "2025-03-01;10;5;1;0;1");
    EXPECT_EQ(dcSectionOf(csv, "Activité par heure").mid(2), QStringList({"9h;30;20"}));
    // The event is fixed in UTC and shown in local time, so its text depends on the zone of the
    // machine and can't be written here as a constant.
    const QString saleAt = rx::dt(report.events.at(0).at);
    // Phone numbers keep their leading + without an apostrophe, unlike the name "=1+1", which gets
    // one.
    EXPECT_EQ(dcSectionOf(csv, "Événements").mid(2),
              QStringList({"Conversion;" + saleAt
                               + ";+243812345678;\"Jean \"\"Le Grand\"\" Mbuyi\";\"Promo; été\";120210000001;Gagné;"
                                 "Amani Kasongo",
                           "Prospect;" + saleAt
                               + ";+243 81,000;'=1+1;\"Promo; été\";120210000001;Gagné;Amani Kasongo"}));

    // A partial report warns before the empty line; loyalty lines once anyone is tracked.
    report.partial = true;
    report.fidelisation.tracked = 10;
    report.fidelisation.aJour = 7;
    report.fidelisation.renewalRevenue = 125.5;
    const QString partial = rx::csvSummary(report, "tenant-kin");
    // The warning takes the fourth line and moves the empty line to the fifth.
    EXPECT_EQ(dcLines(partial).mid(3, 2),
              QStringList({"Attention;Plafond d'analyse atteint : chiffres partiels, réduisez la période", ""}));
    const QStringList loyalty = dcSectionOf(partial, "Fidélisation des abonnés");
    ASSERT_EQ(loyalty.size(), 9);
    EXPECT_EQ(loyalty.at(2), "Abonnés suivis;10");
    EXPECT_EQ(loyalty.at(5), "Expiré depuis moins de 90 jours;0");
    // This amount has a point as its decimal mark, while the percentages above have a comma.
    EXPECT_EQ(loyalty.at(8), "Revenu réabonnements (USD);125.50");
}

TEST(DashboardCsv, EventsFile)
{
    const models::AnalyticsReport report = test::dxReport();
    const QString header = "event_name,event_time,value,currency,phone,fn,ln,country,order_id";
    const QString ms = QString::number(report.events.at(0).at.toMSecsSinceEpoch());

    // The value given goes to the purchase; the lead is written with 0.00. Names and country are
    // in lower case, the currency in upper case. The event time stops at the second, but the order
    // id ends with the full milliseconds. A phone with a comma puts both its own cell and the
    // order id in quotes.
    const QString all = rx::csvMeta(report, "usd", true, 12.5);
    EXPECT_EQ(all, QChar(0xFEFF) + header + "\nPurchase,2025-03-14T08:05:09Z,12.50,USD,+243812345678,jean,mbuyi,cd,"
                       + "Purchase-+243812345678-" + ms + "\nLead,2025-03-14T08:05:09Z,0.00,USD,\"+243 81,000\","
                       + "marie,kabila,cd,\"Lead-+243 81,000-" + ms + "\"");

    EXPECT_EQ(rx::csvMeta(report, "CDF", false, 0), QChar(0xFEFF) + header + "\nPurchase,2025-03-14T08:05:09Z,0.00,CDF,"
                                                      + "+243812345678,jean,mbuyi,cd,Purchase-+243812345678-" + ms);

    models::AnalyticsReport leadsOnly = report;
    leadsOnly.events.removeFirst();
    // Without leads nothing is left to write, and the header stands alone with no line feed after
    // it.
    EXPECT_EQ(rx::csvMeta(leadsOnly, "USD", false, 10), QChar(0xFEFF) + header);

    const QByteArray bytes = rx::utf8Bytes(all);
    // The literal is cut in two because the "e" of event_name is a hexadecimal digit and would be
    // read as part of the last escape.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "event_name,"));
}

TEST(DashboardCsv, MetaOptionsFromTheDialog)
{
    struct Case {
        QString value, currency;
        double wantValue;
        QString wantCurrency;
    };
    // A comma or a point can be the decimal mark, but "1,234.5" has both and gives 0, as do text
    // and "nan". The currency is trimmed and put in upper case, and is USD when empty; "XX1" shows
    // that it is not checked against a list of codes.
    const Case cases[] = {
        {"12,5", "eur", 12.5, "EUR"}, {" 25 ", "  usd ", 25, "USD"}, {"abc", "", 0, "USD"},
        {"", "cdf", 0, "CDF"},        {"nan", "XX1", 0, "XX1"},       {"1,234.5", "USD", 0, "USD"},
    };
    for (const Case& c : cases) {
        const rx::MetaOptions options = rx::metaOptions(c.value, c.currency, false);
        EXPECT_DOUBLE_EQ(options.value, c.wantValue) << c.value.toStdString();
        EXPECT_EQ(options.currency, c.wantCurrency) << c.currency.toStdString();
        EXPECT_FALSE(options.leads);
    }
}
