/*
 * Lays out a year's unpaid operations as an A4 statement and renders it to PDF bytes. debtorsPdf
 * reads the clock once and passes that time with the rows to debtorsDocument, which assembles
 * header, table and closing count; the result then goes to the background builder. Rows are taken
 * as given: nothing here filters, sorts or checks them against the year, which serves only for the
 * titles and the file name.
 */
#include "dashboard/services/debtors_statement_pdf.h"

#include "common/models/montant_texte.h"
#include "common/models/palette.h"
#include "common/services/report_helpers.h"
#include "dashboard/models/finance_figures.h"

namespace zerya::dashboard {

namespace {

documents::TextStyle dsStyle(double size, bool bold = false, Qt::Alignment alignment = Qt::AlignLeft,
                             QColor color = QColor(Qt::black))
{
    documents::TextStyle s;
    s.size = size;
    s.bold = bold;
    s.alignment = alignment;
    s.color = color;
    return s;
}

// Returns a fresh block at each call, because debtorsDocument places the same header twice: in the
// body for the first page, and as the header of the later ones. Both calls must get the same year
// and time, or the pages would disagree.
documents::PdfBlock dsHeader(int year, const QDateTime& now)
{
    documents::PdfBlock left;
    left.text(QStringLiteral("Clients debiteurs — ") + QString::number(year), dsStyle(15, true));
    documents::PdfBlock right;
    // The right cell's text is smaller: padded so that both centre on the row.
    right.space(4);
    right.text(QStringLiteral("Edite le ") + dateFr(now), dsStyle(9, false, Qt::AlignRight));
    std::vector<documents::PdfBlock> cells;
    cells.push_back(std::move(left));
    cells.push_back(std::move(right));
    documents::PdfBlock header;
    header.columns({3, 1}, std::move(cells));
    header.space(8);
    return header;
}

} // namespace

QString debtorsText(const QString& text)
{
    QString out = text;
    out.replace(QChar(0x2014), QLatin1Char('-'));
    out.replace(QChar(0x2013), QLatin1Char('-'));
    out.replace(QChar(0x2026), QStringLiteral("..."));
    out.replace(QChar(0x2019), QLatin1Char('\''));
    return out;
}

QString debtorsFileName(int year)
{
    return QStringLiteral("creances_") + QString::number(year) + QStringLiteral(".pdf");
}

documents::PdfDocument debtorsDocument(const QList<models::FieldOperation>& rows, int year, const QDateTime& now)
{
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(32, 32, 32, 32)));
    doc.setTitle(QStringLiteral("Créances ") + QString::number(year));
    doc.setPageNumbers(true, dsStyle(8, false, Qt::AlignRight));
    doc.setLaterPageHeader(dsHeader(year, now));

    documents::PdfBlock& body = doc.body();
    body.keepTogether(dsHeader(year, now));

    documents::PdfTable table;
    // Widths, headings and the cells given to addRow below share one column order, so a new column
    // has to be added in all three places.
    table.widths = {3.2, 2.2, 1.8, 1.8, 1.6, 1.6};
    table.heading = {QStringLiteral("CLIENT"), QStringLiteral("WHATSAPP"), QStringLiteral("PAYE"),
                     QStringLiteral("RESTE"),  QStringLiteral("DATE"),     QStringLiteral("ECHEANCE")};
    table.headingStyle = dsStyle(8, true, Qt::AlignLeft, QColor(Qt::white));
    table.headingBackground = QColor::fromRgba(palette::paper::kInk);
    table.gridColor = QColor::fromRgba(palette::paper::kGridLight);
    table.gridWidth = 0.5;
    table.padding = 5;
    table.style = dsStyle(8.5);
    for (const models::FieldOperation& op : rows)
        table.addRow({debtorsText(finance::debtorClient(op)), finance::debtorWhatsapp(op),
                      models::montantsTexte(op.paidByCurrency()), models::montantsTexte(op.remainingByCurrency()),
                      finance::dayText(op.createdAt),
                      op.dueDate ? finance::dayText(*op.dueDate) : QStringLiteral("-")});
    body.table(std::move(table));
    body.space(10);
    // An empty list takes the same path and ends with a count of 0.
    body.text(QString::number(rows.size()) + QStringLiteral(" client(s) debiteur(s)."), dsStyle(9, true));
    return doc;
}

QCoro::Task<QByteArray> debtorsPdf(QList<models::FieldOperation> rows, int year)
{
    // The parameters are by value, so the coroutine owns its rows across the suspension. Assembly
    // happens before that suspension; only the build is handed to the background.
    documents::PdfDocument doc = debtorsDocument(rows, year, QDateTime::currentDateTime());
    QCoro::Task<QByteArray> building = documents::buildInBackground(std::move(doc));
    co_return co_await std::move(building);
}

} // namespace zerya::dashboard
