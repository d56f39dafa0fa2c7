/*
 * Turns the entries and opening balances a cash screen has gathered into the bytes of a printable
 * report, and builds the file name that goes with it. The input is first reduced to the entries to
 * print and the currencies that deserve columns; the header, main table and summaries are then
 * drawn from that reduced view, so they agree on what counts. Amounts are summed in cents and
 * turned into text at the end. Table texts pass through one clean-up step, while titles, notes and
 * header lines go to the document as written. The view refers to the input without copying it, so
 * the input has to live until the document is made.
 */
#include "cash/services/cash_report_pdf.h"

#include "base/background.h"
#include "base/side_by_side.h"
#include "common/documents/page_format.h"
#include "common/documents/pdf_document.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/models/palette.h"
#include "common/services/file_export.h"

#include <QImage>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace zerya::cash {

namespace {

using documents::PdfBlock;
using documents::PdfTable;
using documents::TextStyle;

constexpr double kCashRptCellSize = 7.5;
// fromRgba keeps the alpha byte of the palette value, which the plain QColor constructor from an
// rgb number would ignore.
const QColor kCashRptDarkRed = QColor::fromRgba(palette::paper::kDarkRed);
const QColor kCashRptPink = QColor::fromRgba(palette::paper::kPink);
const QColor kCashRptInk = QColor::fromRgba(palette::paper::kInkWarm);
const QColor kCashRptGrid = QColor::fromRgba(palette::paper::kGridWarm);
const QColor kCashRptGrey = QColor::fromRgba(palette::paper::kGreyTextCash);
const QColor kCashRptWhite = QColor(Qt::white);

QString cashRptDate(const QDate& day)
{
    return models::dateTexte(day);
}

// The time is moved to the zone of the machine that builds the report, so the same entry can show
// another hour, or another day, on a machine set to a different zone.
QString cashRptDateTime(const QDateTime& at)
{
    return models::dateHeureTexte(at.toLocalTime());
}

// The typographic signs a table cell may carry, in their plain forms.
QString _lisible(QString text)
{
    // Static, so the list is built once for all cells. The language guards that first
    // construction, which matters because the rows of the main table are formatted by several runs
    // that may reach this point together.
    static const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("\u2014"), QStringLiteral("-")},   {QStringLiteral("\u2013"), QStringLiteral("-")},
        {QStringLiteral("\u2192"), QStringLiteral("->")},  {QStringLiteral("\u2022"), QStringLiteral("-")},
        {QStringLiteral("\u00D7"), QStringLiteral("x")},   {QStringLiteral("\u2026"), QStringLiteral("...")},
        {QStringLiteral("\u00AB"), QStringLiteral("\"")},  {QStringLiteral("\u00BB"), QStringLiteral("\"")},
        {QStringLiteral("\u2019"), QStringLiteral("'")},   {QStringLiteral("\u2018"), QStringLiteral("'")},
        {QStringLiteral("\u201C"), QStringLiteral("\"")},  {QStringLiteral("\u201D"), QStringLiteral("\"")},
        {QStringLiteral("\u00A0"), QStringLiteral(" ")},
    };
    // Nearly every cell is plain: scanned once, it is left as it is.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0xA0; });
    // 0xA0 is the lowest sign in the list, so a text wholly below it can't hold a listed one. An
    // accented letter such as "é" (0xE9) does send the text through the loop, which gives it back
    // unchanged if no listed sign is there. A sign below 0xA0 added to the list would need a lower
    // bound here.
    if (plain)
        return text;
    // The order of the pairs is free: no plain form contains a sign that another pair looks for.
    for (const auto& [from, to] : replacements)
        text.replace(from, to);
    return text;
}

// Keeps the number and order of the cells, empty ones included, since the column positions and the
// bold cell numbers are counted on the list before this step.
QStringList cashRptCells(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString& cell : cells)
        out << _lisible(cell);
    return out;
}

// A table with the report's cell looks: 7.5 pt dark text, padded 3 pt, thin
// light borders, a heading in bold white on the brand red.
PdfTable cashRptTable(QList<double> widths, QList<Qt::Alignment> alignments, const QStringList& heading)
{
    PdfTable table;
    table.widths = std::move(widths);
    table.alignments = std::move(alignments);
    table.heading = cashRptCells(heading);
    table.repeatHeading = false;
    table.style = TextStyle{kCashRptCellSize, false, false, Qt::AlignLeft, kCashRptInk};
    table.headingStyle = TextStyle{kCashRptCellSize, true, false, Qt::AlignLeft, kCashRptWhite};
    table.headingBackground = QColor::fromRgba(palette::kBrandRed);
    table.gridColor = kCashRptGrid;
    table.padding = 3;
    return table;
}

// A dark red row with white text, used for the opening line and the totals. With no boldCells the
// whole row is bold; with some, the row is plain but for the cells listed.
void cashRptAccentRow(PdfTable& table, const QStringList& cells, QList<qsizetype> boldCells = {}, qsizetype span = 1)
{
    // boldCells is tested here, before it is moved into the row below; after the move the test
    // would no longer tell anything.
    PdfTable::Row row{cashRptCells(cells), kCashRptDarkRed, boldCells.isEmpty()};
    row.color = kCashRptWhite;
    row.boldCells = std::move(boldCells);
    row.span = span;
    table.rows.append(std::move(row));
}

// Block title.
void _titreBloc(PdfBlock& block, const QString& title)
{
    block.space(12);
    block.text(title, TextStyle{10, true, false, Qt::AlignLeft, QColor::fromRgba(palette::kBrandRed)});
    block.space(4);
}

void cashRptNote(PdfBlock& block, const QString& note)
{
    block.text(note, TextStyle{7.5, false, true, Qt::AlignLeft, kCashRptGrey});
}

// One wide column for the label, then four equal ones for the opening report, ins, outs and
// balance. Both summaries share these lists, so a column added to one has to be added to the
// other, to both lists and to the cells of each row.
const QList<double> kCashRptSummaryWidths = {2.2, 1.3, 1.3, 1.3, 1.3};
const QList<Qt::Alignment> kCashRptSummaryAlign = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight,
                                                   Qt::AlignRight};

// Everything computed once from the input.
struct CashRptData {
    // A reference, not a copy: this struct must not outlive the input it was made from.
    // cashRptDocument keeps it as a local, within the life of its own argument.
    const CashReportInput& in;
    QList<models::CashEntry> printed;
    // Sorted and without duplicates. The position of a code here is also the index of its three
    // columns in the main table and of its running sums, so the list must stay as it is once the
    // drawing begins.
    QStringList devises;

    // For a cash-only report the opening is the cash part alone; otherwise both parts are added.
    // Main table and branch summary both get their opening through here, so they follow the same
    // choice.
    double ouverture(const models::CashBalance& b) const
    {
        return in.cashOnly ? b.cash : models::plusCentimes(b.cash, b.other);
    }
    // A currency with no opening balance starts from zero, as happens when it first appears in an
    // entry of the period.
    double ouverture(const models::CashBalances& balances, const QString& devise) const
    {
        return balances.contains(devise) ? ouverture(balances.value(devise)) : 0.0;
    }
};

CashRptData cashRptData(const CashReportInput& in)
{
    CashRptData data{in, {}, {}};
    for (const auto& entry : in.lignes) {
        // The one place where entries are filtered. Everything later reads the printed list, so no
        // other step has to test the mode of an entry again.
        if (!in.cashOnly || entry.mode == 1)
            data.printed.append(entry);
    }
    QStringList codes;
    for (const QString& code : in.soldes.keys()) {
        // A zero opening earns no columns by itself. With openings of 0 USD and 500 CDF and a
        // single entry paying out 20 USD, CDF comes from its opening and USD from the entry, and
        // the report shows both.
        if (data.ouverture(in.soldes.value(code)) != 0.0)
            codes << code;
    }
    for (const auto& entry : data.printed) {
        if (entry.amountIn > 0)
            codes << entry.deviseIn;
        if (entry.amountOut > 0)
            codes << entry.deviseOut;
    }
    // A blank code would give three columns with no currency in their headings.
    codes.removeIf([](const QString& code) { return code.trimmed().isEmpty(); });
    codes.removeDuplicates();
    // Sorting makes the column order depend on the codes alone, not on which entry or balance came
    // first.
    std::sort(codes.begin(), codes.end());
    data.devises = codes;
    return data;
}

void cashRptHeader(PdfBlock& body, const CashReportInput& in)
{
    // Bytes that can't be decoded give a null image just as missing ones do, and the header then
    // has two columns in place of three.
    const QImage logo = in.logo.isEmpty() ? QImage() : QImage::fromData(in.logo);

    PdfBlock left;
    const auto& s = in.settings;
    left.text(s.companyName.isEmpty() ? QStringLiteral("Votre entreprise") : s.companyName,
              TextStyle{11, true, false, Qt::AlignLeft, kCashRptInk});
    const TextStyle small{8, false, false, Qt::AlignLeft, kCashRptInk};
    if (!s.address.isEmpty())
        left.text(s.address, small);
    QStringList contact;
    for (const QString& part : {s.phone, s.email}) {
        if (!part.isEmpty())
            contact << part;
    }
    if (!contact.isEmpty())
        left.text(contact.join(QStringLiteral(" - ")), small);

    PdfBlock right;
    right.text(QStringLiteral("RAPPORT DE CAISSE"), TextStyle{14, true, false, Qt::AlignRight, QColor::fromRgba(palette::kBrandRed)});
    right.text(in.perimetre, TextStyle{9, true, false, Qt::AlignRight, kCashRptInk});
    const TextStyle line{8, false, false, Qt::AlignRight, kCashRptInk};
    right.text(QStringLiteral("du %1 au %2").arg(cashRptDate(in.start), cashRptDate(in.end.date())), line);
    right.text(in.cashOnly ? QStringLiteral("Espèces seulement") : QStringLiteral("Tous moyens de paiement"), line);
    right.text(QStringLiteral("Édité par ") + in.userName, line);

    std::vector<PdfBlock> columns;
    QList<double> widths;
    if (!logo.isNull()) {
        PdfBlock picture;
        picture.image(logo, QSizeF(42, 42));
        columns.push_back(std::move(picture));
        // 42 points for the picture and 12 of gap before the company's text.
        widths << 42 + 12;
    }
    // widths holds the logo's 54 points or nothing, hence the default of 0. What is left is split
    // evenly between the company and the report title. The margins repeat those of
    // cashRptDocument: if one set changes alone, the header no longer has the same width as the
    // page's content.
    const double rest = documents::PageFormat::a4Landscape({24, 24, 24, 22}).contentWidth() - widths.value(0, 0.0);
    widths << rest / 2 << rest / 2;
    columns.push_back(std::move(left));
    columns.push_back(std::move(right));
    body.columns(widths, std::move(columns));
    body.space(4).rule(0.5, kCashRptGrid).space(6);
}

// Builds the opening row, one row per printed entry and the totals row, all with the same number
// of cells as the heading: two fixed columns, the branch if all branches are shown, three texts,
// then three amounts per currency.
PdfTable cashRptMainTable(const CashRptData& d, double contentWidth)
{
    const auto& in = d.in;
    const qsizetype n = d.devises.size();

    QStringList heading{QStringLiteral("N°"), QStringLiteral("Date et heure")};
    QList<double> relative;
    // The branch column is added in four places that must agree: heading and width here, then the
    // opening row and the entry rows.
    if (in.allBranches) {
        heading << QStringLiteral("Succursale");
        relative << 1.1;
    }
    heading << QStringLiteral("Libellé") << QStringLiteral("Bénéficiaire") << QStringLiteral("Pièce");
    relative << 2.4 << 1.6 << 1.0;
    for (const QString& code : d.devises) {
        heading << QStringLiteral("Entrée ") + code << QStringLiteral("Sortie ") + code << QStringLiteral("Solde ") + code;
        relative << 1.1 << 1.1 << 1.1;
    }
    // The two fixed columns in points, the others share what is left.
    double sum = 0;
    for (double r : relative)
        sum += r;
    // Example with one currency and no branch column: the shares add up to 2.4 + 1.6 + 1.0 + 3.3 =
    // 8.3, so on 750 points the 664 left give 80 per share and the label gets 192. The three text
    // columns keep the sum above zero, and the lower bound keeps the widths from going negative
    // when many points are missing.
    const double scale = std::max(0.0, contentWidth - 22 - 64) / sum;
    QList<double> widths{22, 64};
    for (double r : relative)
        widths << r * scale;
    // Index of the first amount column: 5, or 6 with the branch column. All amount positions below
    // are counted from it.
    const qsizetype firstMoney = heading.size() - 3 * n;
    QList<Qt::Alignment> alignments;
    for (qsizetype c = 0; c < heading.size(); ++c)
        alignments << (c >= firstMoney ? Qt::AlignRight : Qt::AlignLeft);

    PdfTable table = cashRptTable(widths, alignments, heading);
    // Two more than the entries, for the opening and the totals.
    table.rows.reserve(d.printed.size() + 2);

    // Running balances and totals in cents: a column of doubles drifts.
    using models::Centimes;
    std::vector<Centimes> solde(static_cast<size_t>(n)), entrees(static_cast<size_t>(n)),
        sorties(static_cast<size_t>(n));
    // The running balance starts at the opening; ins and outs start at zero, as they cover the
    // period alone.
    for (qsizetype i = 0; i < n; ++i)
        solde[static_cast<size_t>(i)] = Centimes::de(d.ouverture(in.soldes, d.devises.at(i)));

    // Opening row: bold but for the "-" cells.
    QStringList opening{QString(), cashRptDate(in.start)};
    if (in.allBranches)
        opening << QString();
    opening << QStringLiteral("REPORT - solde au ") + cashRptDate(in.start) << QString() << QString();
    QList<qsizetype> openingBold;
    for (qsizetype c = 0; c < firstMoney; ++c)
        openingBold << c;
    for (qsizetype i = 0; i < n; ++i) {
        opening << QStringLiteral("-") << QStringLiteral("-")
                << models::montantTexte(solde[static_cast<size_t>(i)].montant(), {}, true);
        // The balance is the third of the three columns of a currency. With firstMoney at 5, the
        // first currency has its balance in cell 7 and the second in cell 10.
        openingBold << firstMoney + 3 * i + 2;
    }
    cashRptAccentRow(table, opening, openingBold);

    // The running balances in one pass, each row's following the one before;
    // then the cells' texts, by runs of rows side by side: formatting them is
    // most of the work.
    const qsizetype count = d.printed.size();
    // One flat block, row after row, n balances each: with two currencies, the second balance of
    // the row at index 3 is at 3 * 2 + 1 = 7. The formatting runs can then read any row's balances
    // without knowing the earlier rows.
    std::vector<Centimes> soldes(static_cast<size_t>(count * n));
    // This pass can't be split between runs, as each balance needs the previous one. It follows
    // the order of the printed list, which is that of the input: nothing here sorts by date.
    for (qsizetype r = 0; r < count; ++r) {
        const auto& e = d.printed.at(r);
        for (qsizetype i = 0; i < n; ++i) {
            const QString& code = d.devises.at(i);
            const auto k = static_cast<size_t>(i);
            // The two sides are compared apart because one entry can take in one currency and give
            // out another. Giving out 100 USD for 280000 CDF lowers the first balance and raises
            // the second on the same row.
            const Centimes inAmount = Centimes::de(e.deviseIn == code ? e.amountIn : 0.0);
            const Centimes outAmount = Centimes::de(e.deviseOut == code ? e.amountOut : 0.0);
            solde[k] += inAmount - outAmount;
            entrees[k] += inAmount;
            sorties[k] += outAmount;
            soldes[static_cast<size_t>(r * n + i)] = solde[k];
        }
    }
    const qsizetype first = table.rows.size();
    // All slots exist before the runs begin, so each one fills its own rows by index. Appending
    // from several runs would change the shared list under the others.
    table.rows.resize(first + count);
    // Taken after the resize, which may move the rows. The call also makes the list sole owner of
    // its storage before the runs start, and they then write through the pointer without touching
    // the list itself.
    PdfTable::Row* rows = table.rows.data() + first;
    // Handles rows from "from" up to, but not including, "to". It reads shared values and writes
    // nothing but its own rows, a rule to keep for anything added here.
    const auto format = [&](int, qsizetype from, qsizetype to) {
        for (qsizetype r = from; r < to; ++r) {
            const auto& e = d.printed.at(r);
            const qsizetype number = r + 1;
            QStringList cells{QString::number(number), cashRptDateTime(e.at)};
            if (in.allBranches)
                cells << e.city;
            cells << e.label << e.beneficiary << e.pieceNumber;
            for (qsizetype i = 0; i < n; ++i) {
                const QString& code = d.devises.at(i);
                cells << (e.deviseIn == code && e.amountIn > 0 ? models::montantTexte(e.amountIn, {}, true) : QString())
                      << (e.deviseOut == code && e.amountOut > 0 ? models::montantTexte(e.amountOut, {}, true) : QString())
                      << models::montantTexte(soldes[static_cast<size_t>(r * n + i)].montant(), {}, true);
            }
            // Even-numbered rows are pink and the others get an invalid color, which stands for no
            // background. The number comes from the entry's position, so the stripes don't depend
            // on how the rows were split into runs.
            rows[r] = PdfTable::Row{cashRptCells(cells), number % 2 == 0 ? kCashRptPink : QColor(), false};
        }
    };
    // format holds references to locals and a raw pointer into table.rows, so the totals row,
    // which changes that list, is appended after this call has returned.
    zerya::sideBySide(count, zerya::sideBySideRuns(count, 2000), format);

    QStringList totals{QStringLiteral("TOTAUX")};
    // Pads the row so that the first amount lands in the first amount column, whether the branch
    // column is there or not.
    while (totals.size() < firstMoney)
        totals << QString();
    // After the pass above, solde holds the closing balance: opening plus ins less outs. An
    // opening of 100 with 50 in and 30 out closes at 120.
    for (qsizetype i = 0; i < n; ++i) {
        const auto k = static_cast<size_t>(i);
        totals << models::montantTexte(entrees[k].montant(), {}, true)
               << models::montantTexte(sorties[k].montant(), {}, true)
               << models::montantTexte(solde[k].montant(), {}, true);
    }
    // "TOTAUX" runs over the empty cells: the number column alone is too narrow for it.
    cashRptAccentRow(table, totals, {}, firstMoney);
    return table;
}

// Per payment mode: report, period ins and outs, balance, per currency.
void _parMoyen(PdfBlock& body, const CashRptData& d)
{
    const models::CashModeSplit periode = models::cashSplitByMode(d.printed);
    const models::CashModeSplit& ouverture = d.in.split;
    const models::CashModeSplit combine = ouverture + periode;

    std::vector<PdfTable> tables;
    for (const QString& code : d.devises) {
        // Modes are taken from the opening and the period together, so a mode with an opening but
        // no movement still gets its row. A currency with no mode at all gets no table.
        const QList<int> modes = combine.modesOf(code);
        if (modes.isEmpty())
            continue;
        PdfTable table = cashRptTable(kCashRptSummaryWidths, kCashRptSummaryAlign,
                                      {QStringLiteral("Moyen de paiement - ") + code, QStringLiteral("Report"),
                                       QStringLiteral("Entrées"), QStringLiteral("Sorties"), QStringLiteral("Solde")});
        using models::Centimes;
        Centimes totReport, totIn, totOut, totSolde;
        for (int mode : modes) {
            QString label = combine.labels.value(mode);
            // A mode without a label still has to be told from the others: 1 reads "Cash", and 3
            // would read "Moyen 3".
            if (label.isEmpty())
                label = mode == 1 ? QStringLiteral("Cash") : QStringLiteral("Moyen %1").arg(mode);
            // The opening of a mode is what came in before the period less what went out. With 500
            // in and 200 out before, then 50 in and 20 out during the period, the row reads 300,
            // 50, 20 and 330.
            const Centimes report = Centimes::de(ouverture.entree(code, mode)) - Centimes::de(ouverture.sortie(code, mode));
            const Centimes in = Centimes::de(periode.entree(code, mode));
            const Centimes out = Centimes::de(periode.sortie(code, mode));
            const Centimes solde = report + in - out;
            totReport += report;
            totIn += in;
            totOut += out;
            totSolde += solde;
            PdfTable::Row row{
                cashRptCells({label, models::montantTexte(report.montant(), {}, true),
                              models::montantTexte(in.montant(), {}, true), models::montantTexte(out.montant(), {}, true),
                              models::montantTexte(solde.montant(), {}, true)}),
                QColor(), false};
            // Cell 4 is the balance, the last of the five.
            row.boldCells = {4};
            table.rows.append(std::move(row));
        }
        cashRptAccentRow(table, {QStringLiteral("TOTAL ") + code, models::montantTexte(totReport.montant(), {}, true),
                                 models::montantTexte(totIn.montant(), {}, true),
                                 models::montantTexte(totOut.montant(), {}, true),
                                 models::montantTexte(totSolde.montant(), {}, true)});
        tables.push_back(std::move(table));
    }
    // The tables are collected first so that the title and the closing note are left out when
    // there is nothing to put between them.
    if (tables.empty())
        return;
    _titreBloc(body, QStringLiteral("RÉCAPITULATIF PAR MOYEN DE PAIEMENT"));
    for (auto& table : tables)
        body.table(std::move(table)).space(6);
    cashRptNote(body, QStringLiteral("La ligne « Cash » est la seule qui se compte dans un tiroir. Les autres se "
                                     "rapprochent d'un relevé bancaire ou d'un solde de monnaie mobile."));
}

// Entries and opening balances must both be named through this function, or one branch would show
// up as two rows. "Nord " and "Nord" become one; a difference in case keeps them apart.
QString cashRptBranch(const QString& city)
{
    const QString name = city.trimmed();
    return name.isEmpty() ? QStringLiteral("- sans succursale") : name;
}

// Per branch, opening report included: the branches add up to the main table.
void _parSuccursale(PdfBlock& body, const CashRptData& d)
{
    // Holds pointers to the printed entries, not copies, so the printed list must not change while
    // the groups are in use.
    QMap<QString, QList<const models::CashEntry*>> groups;
    for (const auto& e : d.printed)
        groups[cashRptBranch(e.city)].append(&e);
    QStringList names = groups.keys();
    // Branches known by their opening alone are added, so one without any movement in the period
    // still shows its balance.
    for (auto it = d.in.parVille.cbegin(); it != d.in.parVille.cend(); ++it)
        names << cashRptBranch(it.key());
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    // With a single branch the table would merely repeat the totals of the main one.
    if (names.size() < 2)
        return;

    _titreBloc(body, QStringLiteral("RÉCAPITULATIF PAR SUCCURSALE"));
    for (const QString& code : d.devises) {
        PdfTable table = cashRptTable(kCashRptSummaryWidths, kCashRptSummaryAlign,
                                      {QStringLiteral("Succursale - ") + code, QStringLiteral("Report"),
                                       QStringLiteral("Entrées"), QStringLiteral("Sorties"), QStringLiteral("Solde")});
        for (const QString& name : names) {
            using models::Centimes;
            Centimes report;
            // Several keys can give the same name once trimmed, so all matches are added up:
            // "Nord" with 100 and "Nord " with 50 open at 150. A direct lookup by name would miss
            // the second.
            for (auto it = d.in.parVille.cbegin(); it != d.in.parVille.cend(); ++it) {
                if (cashRptBranch(it.key()) == name)
                    report += Centimes::de(d.ouverture(it.value(), code));
            }
            Centimes in, out;
            // A branch without entries gives an empty list here, and its row then shows the
            // opening as its balance.
            for (const auto* e : groups.value(name)) {
                // Two separate tests, not an either-or: an entry whose two sides are in the same
                // currency counts in both sums.
                if (e->deviseIn == code)
                    in += Centimes::de(e->amountIn);
                if (e->deviseOut == code)
                    out += Centimes::de(e->amountOut);
            }
            PdfTable::Row row{cashRptCells({name, models::montantTexte(report.montant(), {}, true),
                                            models::montantTexte(in.montant(), {}, true),
                                            models::montantTexte(out.montant(), {}, true),
                                            models::montantTexte((report + in - out).montant(), {}, true)}),
                              QColor(), false};
            row.boldCells = {4};
            table.rows.append(std::move(row));
        }
        body.table(std::move(table)).space(6);
    }
    cashRptNote(body, QStringLiteral("Chaque ligne est le rapport de cette succursale, report d'ouverture compris : la "
                                     "somme des succursales fait exactement le total du tableau ci-dessus."));
}

documents::PdfDocument cashRptDocument(const CashReportInput& in)
{
    const auto format = documents::PageFormat::a4Landscape(QMarginsF(24, 24, 24, 22));
    documents::PdfDocument doc(format);
    doc.setTitle(QStringLiteral("Rapport de caisse - ") + in.perimetre);
    doc.setAuthor(in.settings.companyName);
    doc.setPageNumbers(true, TextStyle{7, false, false, Qt::AlignRight, kCashRptGrey});
    doc.setFooterNote(QStringLiteral("Rapport produit par Zerya - rien n'y est saisi à la main."), kCashRptGrid, 6);
    doc.setProgress(in.progress);

    const CashRptData data = cashRptData(in);
    PdfBlock& body = doc.body();
    cashRptHeader(body, in);

    // No currency means no amount to show, so one sentence takes the place of all the tables. The
    // warnings and the last note are still printed below it.
    if (data.devises.isEmpty()) {
        body.text(QStringLiteral("Aucun mouvement de caisse sur cette période."),
                  TextStyle{9, false, false, Qt::AlignLeft, kCashRptInk});
    } else {
        body.table(cashRptMainTable(data, format.contentWidth()));
        // In a cash-only report every entry has the same mode, and a split by mode would be a
        // single line.
        if (!in.cashOnly)
            _parMoyen(body, data);
        if (in.allBranches)
            _parSuccursale(body, data);
    }

    body.space(10);
    // The two warnings are independent, one for the opening and one for the entries of the period,
    // and both can appear on the same report.
    if (in.ouvertureTronquee) {
        body.text(QStringLiteral("Attention : le report d'ouverture a été calculé sur un nombre borné d'écritures "
                                 "antérieures. Il peut être incomplet sur un historique très long."),
                  TextStyle{8, false, false, Qt::AlignLeft, QColor::fromRgba(palette::kBrandRed)});
    }
    if (in.tronque) {
        body.text(QStringLiteral("ATTENTION : cette période compte plus d'écritures que ce document ne peut en lire. "
                                 "Les plus récentes MANQUENT, et les totaux ci-dessus sont donc incomplets. Éditez le "
                                 "rapport sur des périodes plus courtes."),
                  TextStyle{8, true, false, Qt::AlignLeft, QColor::fromRgba(palette::kBrandRed)});
    }
    body.text(in.cashOnly ? QStringLiteral("Ce document ne retient que les mouvements en espèces : son solde final doit "
                                           "correspondre au comptage du tiroir.")
                          : QStringLiteral("Ce document retient tous les moyens de paiement. Son solde final ne "
                                           "correspond PAS au comptage du tiroir : il inclut la banque et la monnaie "
                                           "mobile."),
              TextStyle{8, false, false, Qt::AlignLeft, kCashRptGrey});
    return doc;
}

} // namespace

// Runs wholly in the calling thread. Progress may be null, and the test for it has to come before
// the question whether it was cancelled; the same object is handed to the document, which goes on
// from there.
QByteArray CashReportPdf::build(const CashReportInput& input)
{
    // Cancelled while its entries were read: nothing to format.
    if (input.progress && input.progress->cancelled())
        throw documents::PdfBuildCancelled();
    return cashRptDocument(input).build();
}

// The input is taken by value and moved into the work itself, so the caller may drop or change its
// own copy while the report is being built.
QCoro::Task<QByteArray> CashReportPdf::buildInBackground(CashReportInput input)
{
    // The rows are laid out on the pool too: a year of entries takes seconds.
    auto work = [input = std::move(input)] { return build(input); };
    co_return co_await inBackground(std::move(work));
}

QString cashReportFileName(const QString& city, const QDate& start, const QDate& end, bool cashOnly)
{
    // The branch name is outside input: no folder separator may survive.
    QString branch = city.trimmed().isEmpty() ? QStringLiteral("toutes") : city.toLower();
    branch.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // The four values go in with a single arg call, which fills the places in one pass. With
    // chained calls, a branch name containing "%2" would be taken for a place to fill.
    const QString name = QStringLiteral("caisse_%1_%2_%3%4.pdf")
                             .arg(branch, start.toString(QStringLiteral("yyyyMMdd")),
                                  end.toString(QStringLiteral("yyyyMMdd")),
                                  cashOnly ? QStringLiteral("_especes") : QString());
    // Applied last, to the whole name, so that it sees the branch as it will be written.
    return services::nomDeFichierSur(name);
}

} // namespace zerya::cash
