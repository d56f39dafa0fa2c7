/*
 * Turns cash entries into two printed reports, a journal of one kind of entry and a budget of
 * expenses by category, each written as a temporary PDF whose path is returned. Both first add up
 * the entries per currency, never converting one into another, then fill the document body from
 * top to bottom: heading, a warning when the entries were cut short, and tables. The finished
 * document is moved into a shared last step that names, builds and writes it, so all content must
 * be in place before that.
 */
#include "cash/services/cash_ledger_pdf.h"

#include "common/documents/page_format.h"
#include "common/documents/pdf_document.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/models/palette.h"
#include "common/services/file_export.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace zerya::cash {

namespace {

using documents::PdfBlock;
using documents::PdfTable;
using documents::TextStyle;

const QColor kCashLedgerInk = QColor::fromRgba(palette::paper::kInkWarm);
const QColor kCashLedgerWhite = QColor(Qt::white);

// "05/03/2025 14:07", in local time.
QString _dateHeure(const QDateTime& at)
{
    return models::dateHeureTexte(at.toLocalTime());
}

void _entete(PdfBlock& body, const QString& titre, const QString& perimetre, const QString& periode)
{
    body.text(titre, TextStyle{18, true, false, Qt::AlignLeft, kCashLedgerInk});
    body.text(perimetre, TextStyle{12, true, false, Qt::AlignLeft, kCashLedgerInk});
    body.text(QStringLiteral("Période : ") + periode + QStringLiteral("  ·  édité le ") +
                  _dateHeure(QDateTime::currentDateTime()),
              TextStyle{8.5, false, false, Qt::AlignLeft, kCashLedgerInk});
    body.space(10);
}

void cashLedgerWarning(PdfBlock& body, const QString& text)
{
    body.text(text, TextStyle{9, false, false, Qt::AlignLeft, QColor::fromRgba(palette::kBrandRed)});
    body.space(6);
}

// Widths and alignments are matched to the headings by position, so callers must grow the three
// lists together.
PdfTable cashLedgerTable(const QStringList& heading, QList<double> widths, QList<Qt::Alignment> alignments)
{
    PdfTable table;
    table.heading = heading;
    table.widths = std::move(widths);
    table.alignments = std::move(alignments);
    table.style = TextStyle{8, false, false, Qt::AlignLeft, kCashLedgerInk};
    table.headingStyle = TextStyle{8, true, false, Qt::AlignLeft, kCashLedgerWhite};
    table.headingBackground = QColor::fromRgba(palette::kBrandRed);
    return table;
}

documents::PdfDocument cashLedgerDocument(const QString& title)
{
    documents::PdfDocument doc(documents::PageFormat::a4(QMarginsF(28, 28, 28, 28)));
    doc.setTitle(title);
    return doc;
}

// Writes the document to the temporary folder as "<clean name>_<yyyyMMdd>.pdf",
// replacing a file of that name; the path.
QCoro::Task<QString> _ecrire(documents::PdfDocument doc, QString base)
{
    // Each run of other characters, accented letters included, becomes one underscore:
    // "dépenses_Goma Nord" gives "d_penses_goma_nord", then the date. Two scopes that differ only
    // in such characters therefore share a file name on the same day.
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    const QString clean = base.replace(others, QStringLiteral("_")).replace(underscores, QStringLiteral("_")).toLower();
    const QString name =
        clean + QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
    QByteArray bytes = co_await documents::buildInBackground(std::move(doc));
    co_return co_await services::ecrireTemporaire(std::move(bytes), name);
}

} // namespace

// The two sides are added separately and never netted. An exchange giving 100 USD for 280 000 CDF
// adds 100 to the USD outflows and 280 000 to the CDF inflows.
TotauxDevise totauxParDevise(const QList<models::CashEntry>& entries)
{
    TotauxDevise totaux;
    for (const auto& e : entries) {
        if (e.amountIn > 0 && !e.deviseIn.isEmpty())
            models::ajouterCentimes(totaux.entrees[e.deviseIn], e.amountIn);
        if (e.amountOut > 0 && !e.deviseOut.isEmpty())
            models::ajouterCentimes(totaux.sorties[e.deviseOut], e.amountOut);
    }
    return totaux;
}

// Groups outgoing money by trimmed category, one amount per currency, then orders columns and
// lines by size. The kind is checked only for counter-entries, so callers must pass expenses
// alone: the outgoing side of an exchange would be counted as spending too.
BudgetParCategorie budgetParCategorie(const QList<models::CashEntry>& entries)
{
    BudgetParCategorie budget;
    OrderedMap<QString, qsizetype> index; // category -> its line
    for (const auto& e : entries) {
        // An expense's counter-entry puts the money back: it takes off what
        // the wrong expense added, and the expense it cancels.
        const bool retour = e.kind == models::CashKind::depense && !(e.amountOut > 0) && e.amountIn > 0 &&
                            !e.deviseIn.isEmpty();
        // The negated test also skips an amount that is not a number, which a plain "<= 0" would
        // let through.
        if (!retour && (!(e.amountOut > 0) || e.deviseOut.isEmpty()))
            continue;
        const QString& devise = retour ? e.deviseIn : e.deviseOut;
        const double montant = retour ? -e.amountIn : e.amountOut;
        QString categorie = e.category.trimmed();
        if (categorie.isEmpty())
            categorie = QStringLiteral("(sans catégorie)");
        // The index holds positions rather than pointers because appending may move the lines in
        // memory. The positions hold only until the removal and sorting below, after which the
        // index is no longer used.
        if (!index.contains(categorie)) {
            index.insert(categorie, budget.lignes.size());
            budget.lignes.append(LigneBudget{categorie, {}, 0});
        }
        LigneBudget& ligne = budget.lignes[index.value(categorie)];
        models::ajouterCentimes(ligne.montants[devise], montant);
        // An expense of 50 USD and its correction leave the category at 0 USD and a count of 0,
        // which the removal below relies on.
        ligne.nombre += retour ? -1 : 1;
        models::ajouterCentimes(budget.totaux[devise], montant);
    }
    // A category whose expenses were all corrected away is no longer spent on.
    budget.lignes.removeIf([](const LigneBudget& ligne) {
        // Both tests are needed. When the wrong expense lies before the period and only its
        // correction inside, the line has a count of -1 and -50 USD; it stays, so that the lines
        // still add up to the totals. A removed line holds nothing but zeros, so the totals need
        // no adjustment.
        const QList<QString>& devises = ligne.montants.keys();
        return ligne.nombre <= 0 && std::all_of(devises.cbegin(), devises.cend(),
                                                [&ligne](const QString& d) { return ligne.montants.value(d) == 0; });
    });
    // The totals keep a key for a currency that only removed categories used; leaving it out of
    // `devises` spares the report an empty column.
    for (const QString& devise : budget.totaux.keys()) {
        const bool utilisee = std::any_of(budget.lignes.cbegin(), budget.lignes.cend(), [&devise](const LigneBudget& l) {
            return l.montants.contains(devise);
        });
        if (utilisee)
            budget.devises << devise;
    }
    // Compares the bare figures of different currencies: a total of 280 000 CDF comes before one
    // of 500 USD. The first currency then decides the order of the lines.
    std::stable_sort(budget.devises.begin(), budget.devises.end(), [&budget](const QString& a, const QString& b) {
        return budget.totaux.value(a) > budget.totaux.value(b);
    });
    if (!budget.devises.isEmpty()) {
        const QString principale = budget.devises.first();
        std::stable_sort(budget.lignes.begin(), budget.lignes.end(),
                         [&principale](const LigneBudget& a, const LigneBudget& b) {
                             // A category without the main currency counts as 0 there, so it ranks
                             // below those that spent in it, and equal amounts fall back to the
                             // name, ignoring case.
                             const double ma = a.montants.value(principale, 0.0);
                             const double mb = b.montants.value(principale, 0.0);
                             if (ma != mb)
                                 return ma > mb;
                             return a.categorie.toLower() < b.categorie.toLower();
                         });
    }
    return budget;
}

// Sales have no title of their own and take the general one, as does any kind not listed.
QString journalTitle(models::CashKind kind)
{
    switch (kind) {
    case models::CashKind::depense:
        return QStringLiteral("Dépenses");
    case models::CashKind::entree:
        return QStringLiteral("Entrées hors vente");
    case models::CashKind::change:
        return QStringLiteral("Opérations de change");
    default:
        return QStringLiteral("Journal de caisse");
    }
}

// The parameters are taken by value because a coroutine may outlive its caller's variables once it
// suspends.
QCoro::Task<QString> journalPdf(bool allBranches, models::CashKind kind, QList<models::CashEntry> entries,
                                QString perimetre, QString periode, bool tronque)
{
    const QString titre = journalTitle(kind);
    const bool depense = kind == models::CashKind::depense;
    const bool change = kind == models::CashKind::change;
    const TotauxDevise totaux = totauxParDevise(entries);

    documents::PdfDocument doc = cashLedgerDocument(titre + QStringLiteral(" — ") + perimetre);
    // `body` refers into `doc`, so nothing may be written through it once `doc` has been moved at
    // the end.
    PdfBlock& body = doc.body();
    _entete(body, titre, perimetre, periode);
    // Printed ahead of the tables so that the reader knows the figures are partial before reaching
    // them.
    if (tronque)
        cashLedgerWarning(body, QStringLiteral("Période trop chargée : ce rapport ne porte que sur les premières "
                                               "écritures. Resserrez la période pour un total complet."));

    // The journal's kind decides the columns, not each entry's own.
    QStringList heading{QStringLiteral("Date"), QStringLiteral("Libellé")};
    QList<double> widths{1.7, 2.2};
    if (depense) {
        heading << QStringLiteral("Catégorie") << QStringLiteral("Bénéficiaire");
        widths << 1.3 << 1.4;
    }
    if (allBranches) {
        heading << QStringLiteral("Succursale");
        widths << 1.2;
    }
    heading << QStringLiteral("Par");
    widths << 1.2;
    // Columns from here on are amounts. An expense journal over all branches has Date, Libellé,
    // Catégorie, Bénéficiaire, Succursale and Par before them, so this is 6.
    const qsizetype firstAmount = heading.size();
    if (change) {
        heading << QStringLiteral("Sortie") << QStringLiteral("Entrée") << QStringLiteral("Taux");
        widths << 1.3 << 1.3 << 0.8;
    } else {
        heading << (depense ? QStringLiteral("Sortie") : QStringLiteral("Entrée")) << QStringLiteral("Moyen");
        widths << 1.3 << 1.0;
    }
    QList<Qt::Alignment> alignments;
    // "Moyen" sits among the amount columns but holds text, hence its left alignment.
    for (qsizetype c = 0; c < heading.size(); ++c)
        alignments << (c >= firstAmount && heading.at(c) != QStringLiteral("Moyen") ? Qt::AlignRight : Qt::AlignLeft);

    PdfTable table = cashLedgerTable(heading, widths, alignments);
    table.rows.reserve(entries.size());
    for (const auto& e : entries) {
        // The cells must be appended under the same conditions and in the same order as the
        // headings above, or values land in the wrong column. A blank label is replaced by the
        // name of the entry's kind.
        QStringList cells{_dateHeure(e.at), e.label.trimmed().isEmpty() ? models::label(e.kind) : e.label};
        if (depense)
            cells << e.category << e.beneficiary;
        if (allBranches)
            cells << e.city;
        cells << e.byName;
        if (change) {
            // Outgoing before incoming, as in the headings; a rate that is not above 0 leaves its
            // cell empty.
            cells << models::montantTexte(e.amountOut, e.deviseOut) << models::montantTexte(e.amountIn, e.deviseIn)
                  << (e.rate > 0 ? models::montantTexte(e.rate) : QString());
        } else {
            cells << (depense ? models::montantTexte(e.amountOut, e.deviseOut) : models::montantTexte(e.amountIn, e.deviseIn))
                  << e.modeLabel;
        }
        table.addRow(std::move(cells));
    }
    body.table(std::move(table));

    body.space(12);
    body.text(QStringLiteral("Total de la période"), TextStyle{11, true, false, Qt::AlignLeft, kCashLedgerInk});
    body.space(4);
    // Both sides are shown even for a single kind, because a correction carries its money on the
    // opposite side: an expense of 50 USD and its correction print 50 under each.
    PdfTable totals = cashLedgerTable({QStringLiteral("Devise"), QStringLiteral("Entrées"), QStringLiteral("Sorties")},
                                      {1, 1.5, 1.5}, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight});
    QStringList devises = totaux.entrees.keys();
    // Adds the currencies found only among the outflows, so each currency gets one row, with 0 on
    // the side it lacks.
    for (const QString& code : totaux.sorties.keys()) {
        if (!devises.contains(code))
            devises << code;
    }
    for (const QString& code : devises)
        totals.addRow({code, models::montantTexte(totaux.entrees.value(code, 0.0)),
                       models::montantTexte(totaux.sorties.value(code, 0.0))});
    body.table(std::move(totals));
    body.space(8);
    body.text(QStringLiteral("%1 écriture(s)").arg(entries.size()), TextStyle{9, false, false, Qt::AlignLeft, kCashLedgerInk});

    QString base = titre.toLower();
    base.replace(QLatin1Char(' '), QLatin1Char('_'));
    co_return co_await _ecrire(std::move(doc), base + QLatin1Char('_') + perimetre);
}

QCoro::Task<QString> budgetPdf(QList<models::CashEntry> entries, QString perimetre, QString periode, bool tronque)
{
    const BudgetParCategorie budget = budgetParCategorie(entries);
    const QString titre = QStringLiteral("Budget des dépenses");

    documents::PdfDocument doc = cashLedgerDocument(titre + QStringLiteral(" — ") + perimetre);
    PdfBlock& body = doc.body();
    _entete(body, titre, perimetre, periode);
    if (tronque)
        cashLedgerWarning(body,
                          QStringLiteral("Période trop chargée : ces totaux ne portent que sur les premières écritures."));

    // Also reached when there were expenses but corrections cancelled them all.
    if (budget.lignes.isEmpty()) {
        body.text(QStringLiteral("Aucune dépense sur cette période."),
                  TextStyle{10, false, false, Qt::AlignLeft, kCashLedgerInk});
    } else {
        QStringList heading{QStringLiteral("Catégorie"), QStringLiteral("Nombre")};
        QList<double> widths{2.6, 0.9};
        QList<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignRight};
        for (const QString& code : budget.devises) {
            heading << code;
            widths << 1.4;
            alignments << Qt::AlignRight;
        }
        PdfTable table = cashLedgerTable(heading, widths, alignments);
        for (const auto& ligne : budget.lignes) {
            QStringList cells{ligne.categorie, QString::number(ligne.nombre)};
            // An empty cell means the category never used that currency, while a printed zero
            // means its amounts cancelled out.
            for (const QString& code : budget.devises)
                cells << (ligne.montants.contains(code) ? models::montantTexte(ligne.montants.value(code)) : QString());
            table.addRow(std::move(cells));
        }
        QStringList total{QStringLiteral("TOTAL"), QString::number(entries.size())};
        for (const QString& code : budget.devises)
            total << models::montantTexte(budget.totaux.value(code));
        table.addRow(std::move(total), QColor(), true);
        body.table(std::move(table));
    }

    co_return co_await _ecrire(std::move(doc), QStringLiteral("budget_depenses_") + perimetre);
}

} // namespace zerya::cash
