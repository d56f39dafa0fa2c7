/*
 * Builds the stock report: levels are merged into one row per product, priced, totalled by
 * currency and laid out as a landscape A4 document. buildStockReport makes the rows, and
 * stockReportDocument calls stockReportTotaux and stockReportSommes on them for the lines under
 * the table. Amounts in different currencies are never added together in the totals. Purchase
 * values and profit are printed only when the admin flag is set.
 */
#include "stock/services/stock_report.h"

#include "common/models/palette.h"
#include "common/documents/document_text.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"

#include <QHash>

#include <algorithm>

namespace zerya::stock {

namespace {

using documents::printable;
using documents::TextStyle;

// fromRgba keeps the alpha stored in the palette value, which the QColor constructor taking a QRgb
// would ignore.
const QColor kStockReportAccent = QColor::fromRgba(palette::kBrandRed);
const QColor kStockReportProfit = QColor::fromRgba(palette::paper::kProfitGreen);

TextStyle stockReportStyle(double size, bool bold = false, QColor color = QColor(Qt::black))
{
    TextStyle style;
    style.size = size;
    style.bold = bold;
    style.color = color;
    return style;
}

} // namespace

// Levels with the same product id, such as one product in several branches, are added up:
// quantities of 3 and -1 give a row of 2. Either price function may be empty, and its price is
// then 0.
QList<StockReportRow> buildStockReport(const QList<models::StockLevel>& levels, const PrixDe& paOf,
                                       const PrixDe& pvOf)
{
    QList<StockReportRow> rows;
    QList<QString> ids;
    // Maps a product id to its index in rows. An index is kept rather than a pointer because
    // appending can move the rows in memory.
    QHash<QString, qsizetype> at;
    for (const models::StockLevel& level : levels) {
        const auto found = at.constFind(level.productId);
        if (found == at.constEnd()) {
            // Must come before the append: rows.size() is at this point the index the new row will
            // get.
            at.insert(level.productId, rows.size());
            ids << level.productId;
            rows << StockReportRow{level.productName, level.devise, level.qteInit, level.entrees,
                                   level.sorties,     level.qte,    0,             0};
            continue;
        }
        StockReportRow& row = rows[*found];
        row.qteInit += level.qteInit;
        row.entrees += level.entrees;
        row.sorties += level.sorties;
        row.qte += level.qte;
        // The last name that is not empty wins, so a level without a name does not erase one
        // already found. The currency has no such test: the last level read sets it.
        if (!level.productName.isEmpty())
            row.productName = level.productName;
        row.devise = level.devise;
    }
    // Has to run before the sort: ids and rows match by index only while both are in the order of
    // first appearance. Pricing after the sort would give products each other's prices.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        rows[i].pa = paOf ? paOf(ids.at(i)) : 0;
        rows[i].pv = pvOf ? pvOf(ids.at(i)) : 0;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const StockReportRow& a, const StockReportRow& b) {
        return a.productName.toLower() < b.productName.toLower();
    });
    return rows;
}

// One total per currency, in the order the currencies first appear in the rows. Rows in USD, EUR,
// USD give two totals, USD first, the first and third rows being added together.
QList<StockReportTotal> stockReportTotaux(const QList<StockReportRow>& rows)
{
    QList<StockReportTotal> totaux;
    for (const StockReportRow& row : rows) {
        auto it = std::find_if(totaux.begin(), totaux.end(),
                               [&](const StockReportTotal& t) { return t.devise == row.devise; });
        if (it == totaux.end()) {
            totaux << StockReportTotal{row.devise};
            // The append may invalidate iterators, so the new element is looked up again instead
            // of reusing it.
            it = totaux.end() - 1;
        }
        it->achat += row.valeurAchat();
        it->vente += row.valeurVente();
        it->benefice += row.benefice();
    }
    return totaux;
}

// The member pointer chooses which amount is written, so one function serves the purchase, sale
// and profit lines. Each amount is followed by its currency, with three spaces between currencies;
// no totals give an empty text.
QString stockReportSommes(const QList<StockReportTotal>& totaux, double StockReportTotal::*champ)
{
    QStringList parts;
    for (const StockReportTotal& t : totaux)
        parts << models::montantTexte(t.*champ) + QLatin1Char(' ') + t.devise;
    return parts.join(QStringLiteral("   "));
}

documents::PdfDocument stockReportDocument(const QList<StockReportRow>& rows, bool admin, const QString& scopeName,
                                           const QDateTime& now)
{
    documents::PdfDocument doc(documents::PageFormat::a4Landscape(QMarginsF(28, 28, 28, 28)));
    doc.setTitle(printable(QStringLiteral("Rapport de stock — ") + scopeName));
    documents::PdfBlock& body = doc.body();
    body.text(QStringLiteral("Rapport de stock"), stockReportStyle(17, true));
    const QString stamp = models::dateHeureHTexte(now);
    body.text(printable(scopeName + QStringLiteral("  ·  ") + stamp + QStringLiteral("  ·  ")
                        + QString::number(rows.size()) + QStringLiteral(" produit(s)")),
              stockReportStyle(10));
    body.space(12);

    documents::PdfTable table;
    table.heading = {QStringLiteral("Produit"), QStringLiteral("Initial"), QStringLiteral("Entrées"),
                     QStringLiteral("Sorties"), QStringLiteral("Reste")};
    table.widths = {4, 1.2, 1.2, 1.2, 1.2};
    // Headings, widths and the cells of each row are built under the same conditions and in the
    // same order. The table has 8 columns for an administrator and 6 otherwise; a column added
    // here needs its cell in the row loop as well.
    if (admin) {
        table.heading << QStringLiteral("Valeur achat");
        table.widths << 2;
    }
    table.heading << QStringLiteral("Valeur vente");
    table.widths << 2;
    if (admin) {
        table.heading << QStringLiteral("Bénéfice");
        table.widths << 2;
    }
    // Derived from the final heading count, so it must run after the optional columns are added.
    for (qsizetype i = 0; i < table.heading.size(); ++i)
        table.alignments << (i == 0 ? Qt::AlignLeft : Qt::AlignRight);
    table.headingStyle = stockReportStyle(8.5, true, Qt::white);
    table.headingBackground = kStockReportAccent;
    table.style = stockReportStyle(8.5);
    for (const StockReportRow& r : rows) {
        QStringList cells{printable(r.productName), models::montantTexte(r.qteInit), models::montantTexte(r.entrees),
                          models::montantTexte(r.sorties), models::montantTexte(r.qte)};
        const QString devise = QLatin1Char(' ') + printable(r.devise);
        if (admin)
            cells << models::montantTexte(r.valeurAchat()) + devise;
        cells << models::montantTexte(r.valeurVente()) + devise;
        if (admin)
            cells << models::montantTexte(r.benefice()) + devise;
        table.addRow(cells);
    }
    body.table(table);
    body.space(14);

    const QList<StockReportTotal> totaux = stockReportTotaux(rows);
    if (admin)
        body.text(printable(QStringLiteral("Valeur du stock restant (prix d'achat) : ")
                            + stockReportSommes(totaux, &StockReportTotal::achat)),
                  stockReportStyle(10, true));
    body.text(printable(QStringLiteral("Valeur du stock restant (prix de vente) : ")
                        + stockReportSommes(totaux, &StockReportTotal::vente)),
              stockReportStyle(10, true));
    // The profit line follows the same flag as the profit column; without it, the sale value is
    // the one total printed.
    if (admin)
        body.text(printable(QStringLiteral("Bénéfice éventuel : ") + stockReportSommes(totaux, &StockReportTotal::benefice)),
                  stockReportStyle(10, true, kStockReportProfit));
    return doc;
}

// The name goes down to the minute, so two reports made within the same minute get the same name.
QString stockReportFileName(const QDateTime& now)
{
    return QStringLiteral("rapport_stock_") + now.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".pdf");
}

} // namespace zerya::stock
