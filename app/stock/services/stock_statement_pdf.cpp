/*
 * Lays out two statements as A4 documents, one for a product in a branch and one for an agent,
 * from lines that are already computed. Both builders take the same path: title and heading texts
 * go into the body, a table gets its columns and styles from a shared helper, each statement line
 * becomes a row, closing rows follow, and the table is moved into the body last. The date and hour
 * of issue come from the caller, so no clock is read here. The period, count, closing and holding
 * texts stand outside the anonymous namespace and can be used without building a document.
 */
#include "stock/services/stock_statement_pdf.h"

#include "common/models/palette.h"
#include "common/documents/page_format.h"
#include "common/models/date_texte.h"

namespace zerya::stock {

namespace {

constexpr double kRelevePdfMargin = 28;

QColor relevePdfAccent()
{
    return QColor::fromRgba(palette::kBrandRed);
}

// Converted to local time before formatting; a move without a date prints a dash instead of an
// empty cell.
QString relevePdfDate(const std::optional<QDateTime>& at)
{
    return at ? models::dateHeureTexte(at->toLocalTime()) : QStringLiteral("—");
}

// Zero and negative quantities give an empty cell, so a move of 5 in fills "Entrée" and leaves
// "Sortie" blank. Balances and totals do not pass through here, since their zero has to be
// printed.
QString relevePdfPositive(double q)
{
    return q > 0 ? texteQuantite(q) : QString();
}

QString relevePdfEdition(const QDateTime& edition)
{
    return models::dateTexte(edition.toLocalTime());
}

QString relevePdfHeure(const QDateTime& edition)
{
    return models::heureHTexte(edition.toLocalTime());
}

// The first `leftColumns` columns are aligned left and the rest right: with seven headings and 4,
// columns 0 to 3 hold texts and 4 to 6 quantities. Both callers give one width per heading.
documents::PdfTable relevePdfTable(QStringList heading, QList<double> widths, int leftColumns, double size)
{
    documents::PdfTable t;
    t.heading = std::move(heading);
    t.widths = std::move(widths);
    // Counts `t.heading`, because the parameter `heading` has been moved from and its content can
    // no longer be relied on.
    for (qsizetype i = 0; i < t.heading.size(); ++i)
        t.alignments << (i < leftColumns ? Qt::AlignLeft : Qt::AlignRight);
    t.headingStyle = documents::TextStyle{size, true, false, Qt::AlignLeft, Qt::white};
    t.headingBackground = relevePdfAccent();
    t.style = documents::TextStyle{size};
    return t;
}

} // namespace

QString libellePeriodeReleve(PeriodeReleve periode, std::optional<QDate> premier, std::optional<QDate> dernier)
{
    switch (periode) {
    case PeriodeReleve::semaine:
        return QStringLiteral("7 derniers jours");
    case PeriodeReleve::mois:
        return QStringLiteral("30 derniers jours");
    case PeriodeReleve::trimestre:
        return QStringLiteral("90 derniers jours");
    case PeriodeReleve::plage:
        // Both days are needed. With one missing, the text falls through to the full history, in
        // step with bornesReleve, which then sets no bound.
        if (premier && dernier) {
            return QStringLiteral("du ") + models::dateTexte(*premier) + QStringLiteral(" au ") +
                   models::dateTexte(*dernier);
        }
        break;
    case PeriodeReleve::tout:
        break;
    }
    return QStringLiteral("historique complet");
}

QString texteMouvements(qsizetype n)
{
    // French keeps the singular for zero: "0 mouvement", "1 mouvement", "2 mouvements".
    return QString::number(n) + (n >= 2 ? QStringLiteral(" mouvements") : QStringLiteral(" mouvement"));
}

QString libelleCloture(double ouverture)
{
    // Any opening other than exactly zero, a negative one included, counts as carried over and is
    // named in the formula.
    return ouverture != 0 ? QStringLiteral("Report + entrées − sorties") : QStringLiteral("Entrées − sorties");
}

QString texteEnMain(const QList<SoldeFinal>& soldes)
{
    if (soldes.isEmpty())
        return QStringLiteral("En main aujourd'hui : rien");
    // One product reads as a sentence, quantity first ("5 Sucre"); several read as a list, name
    // first ("Riz : 3  ·  Sucre : 5"). A product whose balance is zero is still named, since only
    // an empty list means "rien".
    if (soldes.size() == 1) {
        return QStringLiteral("En main aujourd'hui : ") + texteQuantite(soldes.first().solde) + QLatin1Char(' ') +
               soldes.first().productName;
    }
    QStringList parts;
    for (const SoldeFinal& s : soldes)
        parts << s.productName + QStringLiteral(" : ") + texteQuantite(s.solde);
    return QStringLiteral("En main aujourd'hui — ") + parts.join(QStringLiteral("  ·  "));
}

documents::PdfDocument productStatementPdf(const ProductStatement& statement, const QString& productName,
                                           const QString& cityName, const QString& periodText,
                                           const QDateTime& edition)
{
    documents::PdfDocument doc(documents::PageFormat::a4(
        QMarginsF(kRelevePdfMargin, kRelevePdfMargin, kRelevePdfMargin, kRelevePdfMargin)));
    doc.setTitle(QStringLiteral("Relevé de stock — ") + productName);
    documents::PdfBlock& body = doc.body();
    body.text(QStringLiteral("Relevé de stock"), documents::TextStyle{17, true});
    body.space(2);
    body.text(productName + QStringLiteral("  ·  ") + cityName, documents::TextStyle{12, true});
    body.text(QStringLiteral("Période : ") + periodText + QStringLiteral("  ·  édité le ") + relevePdfEdition(edition) +
                  QStringLiteral(" à ") + relevePdfHeure(edition),
              documents::TextStyle{9.5});
    body.space(12);

    // Headings, widths and the cells of every row added below share one order of seven columns.
    // Adding or moving a column means changing them all, and the count of left-aligned columns (4)
    // with them.
    documents::PdfTable t = relevePdfTable({QStringLiteral("Date"), QStringLiteral("Opération"),
                                            QStringLiteral("Client / motif"), QStringLiteral("Enregistré par"),
                                            QStringLiteral("Entrée"), QStringLiteral("Sortie"), QStringLiteral("Solde")},
                                           {2, 1.5, 3, 1.7, 1, 1, 1.1}, 4, 8);
    // Added whatever the opening is, so a period without moves still shows the balance it started
    // from.
    t.addRow({QStringLiteral("—"), QStringLiteral("Report de la période"), {}, {}, {}, {},
              texteQuantite(statement.ouverture)});
    for (const ProductStatementLine& line : statement.lines) {
        // Client and reason share one cell, each on its own line. ProductStatementLine::detail()
        // would not fit here, as it also adds the author, who has a column of his own.
        QStringList clientMotif;
        if (!line.client.isEmpty())
            clientMotif << line.client;
        if (!line.motif.isEmpty())
            clientMotif << line.motif;
        t.addRow({relevePdfDate(line.at), line.label, clientMotif.join(QLatin1Char('\n')), line.par,
                  relevePdfPositive(line.entree), relevePdfPositive(line.sortie), texteQuantite(line.solde)});
    }
    // The totals are those summed by buildProductStatement and are printed even when zero, unlike
    // the cells of the lines.
    t.addRow({QStringLiteral("TOTAL"), texteMouvements(statement.lines.size()), {}, {},
              texteQuantite(statement.entrees), texteQuantite(statement.sorties), {}},
             {}, true);
    // Worked out from the opening and the two totals, not copied from the last line: 10 carried
    // over, 5 in and 3 out give 12. The third cell spells out that same formula.
    t.addRow({QStringLiteral("SOLDE"), {}, libelleCloture(statement.ouverture), {}, {}, {},
              texteQuantite(statement.cloture())},
             {}, true);
    body.table(std::move(t));
    return doc;
}

QString productStatementFileName(const QString& productName, const QString& cityName, QDate edition)
{
    // Each name goes through propre(), which leaves only unaccented letters, digits and "_": "Riz
    // 25 kg" becomes "Riz_25_kg", and "Café" becomes "Caf_".
    return QStringLiteral("releve_") + propre(productName) + QLatin1Char('_') + propre(cityName) + QLatin1Char('_') +
           edition.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
}

documents::PdfDocument agentStatementPdf(const QList<AgentStatementLine>& lines, const QList<SoldeFinal>& soldes,
                                         const QString& agentName, const QDateTime& edition)
{
    documents::PdfDocument doc(documents::PageFormat::a4(
        QMarginsF(kRelevePdfMargin, kRelevePdfMargin, kRelevePdfMargin, kRelevePdfMargin)));
    doc.setTitle(QStringLiteral("Relevé de stock — ") + agentName);
    documents::PdfBlock& body = doc.body();
    body.text(QStringLiteral("Relevé de stock"), documents::TextStyle{17, true});
    body.text(agentName + QStringLiteral("  ·  ") + relevePdfEdition(edition) + QLatin1Char(' ') +
              relevePdfHeure(edition));
    body.space(3);
    // Uses the same `soldes` as the closing rows of the table, so the top and the bottom of the
    // document agree.
    body.text(texteEnMain(soldes), documents::TextStyle{10});
    body.space(12);

    // Six columns here, the first three aligned left; the rows below must keep this order.
    documents::PdfTable t = relevePdfTable({QStringLiteral("Date"), QStringLiteral("Produit"),
                                            QStringLiteral("Opération"), QStringLiteral("Entrée"),
                                            QStringLiteral("Sortie"), QStringLiteral("Solde")},
                                           {2, 3, 1.8, 1, 1, 1.1}, 3, 8.5);
    for (const AgentStatementLine& line : lines) {
        t.addRow({relevePdfDate(line.at), line.productName, line.label, relevePdfPositive(line.entree),
                  relevePdfPositive(line.sortie), texteQuantite(line.solde)});
    }
    // One closing row per product, because quantities of different products are not added
    // together. Without balances there is no closing row.
    for (const SoldeFinal& s : soldes)
        t.addRow({QStringLiteral("SOLDE FINAL"), s.productName, {}, {}, {}, texteQuantite(s.solde)}, {}, true);
    body.table(std::move(t));
    return doc;
}

QString agentStatementFileName(const QString& agentName, QDate edition)
{
    // The prefix differs from that of product statements, so the two kinds of file do not collide
    // for an agent and a product of the same name.
    return QStringLiteral("releve_stock_") + propre(agentName) + QLatin1Char('_') +
           edition.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
}

} // namespace zerya::stock
