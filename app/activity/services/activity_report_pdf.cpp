/*
 * Lays out an agent's activity report as an A4 PDF and gives back its bytes. build works out the
 * product totals, then calls one function per section in reading order, each appending to a
 * PdfBlock; the optional parts of the input decide which sections appear. Small helpers give the
 * sections their common styles, tables and texts, with "-" for a figure that is unknown or has no
 * base. The sections read the input and never change it, and a list known to be cut short gets a
 * red line. Several short sections are built apart first, so that they stay on one page.
 */
#include "activity/services/activity_report_pdf.h"

#include "common/models/palette.h"
#include "activity/models/product_aggregation.h"
#include "common/documents/document_text.h"
#include "common/documents/page_format.h"
#include "common/documents/pdf_document.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "pay/models/schema_commercial.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace zerya::activity {

namespace {

using documents::PdfBlock;
using documents::PdfTable;
using documents::TextStyle;

// One palette for the whole report: red also serves for titles, table headings and warnings, and
// the attendance verdict picks its colour from the same set.
const QColor kArRouge = QColor::fromRgba(palette::kBrandRed);
const QColor kArFonce = QColor::fromRgba(palette::paper::kInkWarm);
const QColor kArGris = QColor::fromRgba(palette::paper::kGreyTextWarm);
const QColor kArVert = QColor::fromRgba(palette::kDoneGreen);
const QColor kArOrange = QColor::fromRgba(palette::kWarningOrange);
const QColor kArFilet = QColor::fromRgba(palette::paper::kRuleWarm);
const QColor kArBande = QColor::fromRgba(palette::paper::kBand);
const QColor kArBoite = QColor::fromRgba(palette::paper::kBox);
const QColor kArBlanc = QColor(Qt::white);

// Left, top, right, bottom: only the foot of the page differs.
const QMarginsF kArMarges(36, 36, 36, 30);

TextStyle arStyle(double size, bool bold, const QColor& color, Qt::Alignment alignment = Qt::AlignLeft)
{
    return TextStyle{size, bold, false, alignment, color};
}

// Made drawable with the standard PDF fonts.
QString _t(const QString& text)
{
    return documents::printable(text);
}

QString _d(const QDateTime& at)
{
    return models::dateTexte(at);
}

QString _dh(const QDateTime& at)
{
    return models::dateHeureTexte(at);
}

// Half away from zero, as a whole number's text.
QString arRond(double value)
{
    // The value must be finite: the callers divide only by a base they know to be above zero.
    return QString::number(static_cast<qint64>(std::llround(value)));
}

// Whole percents, so 66.7 gives "67 %"; arTaux is the one that keeps a decimal.
QString arPct(double value)
{
    return arRond(value) + QStringLiteral(" %");
}

// The ad section's rates: one decimal, or "-" without a base.
QString arTaux(qint64 part, qint64 base)
{
    // A base of 0 has no rate, which is not the same as a rate of 0. Otherwise 3 out of 8 gives
    // 37.5; working in double keeps the fraction that a whole division would drop.
    if (base < 1)
        return QStringLiteral("-");
    return models::fixe(static_cast<double>(part) * 100.0 / static_cast<double>(base), 1) + QStringLiteral(" %");
}

// Section titles go through here, so their spacing, size and colour are changed in one place.
void titre(PdfBlock& body, const QString& text)
{
    body.space(16);
    body.text(text, arStyle(11.5, true, kArRouge));
    body.space(6);
}

// For how to read the figures above it; a figure known to be short goes through arAlerte, which
// stands out in red.
void arNote(PdfBlock& body, const QString& text)
{
    body.space(3);
    body.text(text, arStyle(8, false, kArGris));
}

// A list or a figure the report knows to be short.
void arAlerte(PdfBlock& body, const QString& text)
{
    body.space(3);
    body.text(text, arStyle(8, true, kArRouge));
}

// Takes the place of a table when there is nothing to list, so the section keeps its title and
// says why it is empty.
void arVide(PdfBlock& body, const QString& text)
{
    body.text(text, arStyle(9, false, kArGris));
}

// The main table look. Widths, alignments and heading go by position, so they must agree with the
// cells of each row added later; only the size of the cell text varies between sections.
PdfTable arTable(QList<double> widths, QList<Qt::Alignment> alignments, QStringList heading, double cellSize = 9)
{
    PdfTable table;
    table.widths = std::move(widths);
    table.alignments = std::move(alignments);
    table.heading = std::move(heading);
    table.style = arStyle(cellSize, false, kArFonce);
    table.headingStyle = arStyle(9, true, kArBlanc);
    table.headingBackground = kArRouge;
    table.gridColor = kArFilet;
    table.gridWidth = 0.5;
    table.padding = 3;
    return table;
}

// The lighter look, used for the client relationship and the receivables: dark heading text on a
// pale band, and more padding than arTable.
PdfTable arTablePale(QList<double> widths, QList<Qt::Alignment> alignments, QStringList heading)
{
    PdfTable table;
    table.widths = std::move(widths);
    table.alignments = std::move(alignments);
    table.heading = std::move(heading);
    table.style = arStyle(9, false, kArFonce);
    table.headingStyle = arStyle(8.5, true, kArFonce);
    table.headingBackground = kArBande;
    table.gridColor = kArFilet;
    table.gridWidth = 0.5;
    table.padding = 4;
    // 18 pt rows: a 9 pt line is about 10.4 pt high.
    table.verticalPadding = 3.8;
    return table;
}

// An unknown count shows "-", which keeps it apart from a real count of 0.
QString ctTotal(const std::optional<qint64>& count)
{
    return count ? QString::number(*count) : QStringLiteral("-");
}

// Needs both counts: 12 generated and 9 signed give 3, while one unknown count makes the
// difference unknown.
QString ctDiff(const std::optional<qint64>& generated, const std::optional<qint64>& signedCount)
{
    return generated && signedCount ? QString::number(*generated - *signedCount) : QStringLiteral("-");
}

// Only lines of nature "produit" have a stock, so the others show "-". A product that is not in
// the map shows 0, as nothing of it is left.
QString stockCell(const models::ProductAgg& line, const QMap<QString, double>& stock)
{
    if (line.nature != QLatin1String("produit"))
        return QStringLiteral("-");
    const auto it = stock.constFind(line.productId);
    return it == stock.constEnd() ? QStringLiteral("0") : models::montantTexte(*it);
}

// A product that is only in stock has no amounts, hence the dash. Amounts in two currencies are
// shown side by side and not added.
QString montantsCell(const models::ProductAgg& line)
{
    return line.montants.isEmpty() ? QStringLiteral("-") : models::montantsTexte(line.montants, QStringLiteral(" + "));
}

// ---- Header -------------------------------------------------------------

void arEntete(PdfBlock& body, const ActivityReportInput& in, const QImage& logo)
{
    const auto& s = in.invoiceSettings;
    PdfBlock company;
    company.text(s.companyName.isEmpty() ? QStringLiteral("Votre entreprise") : s.companyName,
                 arStyle(14, true, kArFonce));
    const TextStyle small = arStyle(8, false, kArGris);
    if (!s.address.isEmpty())
        company.text(s.address, small);
    // The parts are gathered first so that the separator only comes between two that exist:
    // without a phone, the e-mail stands alone.
    QStringList contact;
    for (const QString& part : {s.phone, s.email}) {
        if (!part.isEmpty())
            contact << part;
    }
    if (!contact.isEmpty())
        company.text(contact.join(QStringLiteral(" - ")), small);

    PdfBlock right;
    right.text(QStringLiteral("RAPPORT"), arStyle(13, true, kArRouge, Qt::AlignRight));
    right.text(QStringLiteral("du ") + _d(in.from) + QStringLiteral(" au ") + _d(in.to),
               arStyle(10, true, kArFonce, Qt::AlignRight));
    right.text(in.agentName, arStyle(9, false, kArGris, Qt::AlignRight));

    // These three lists run in step, one entry per column. The logo gets a share of 0 and 46 + 10
    // = 56 points, the picture and a gap; the company and the right-hand block get equal shares
    // and no fixed points.
    std::vector<PdfBlock> columns;
    QList<double> widths;
    QList<double> points;
    // A missing or unreadable logo arrives as a null image and leaves no empty column behind.
    if (!logo.isNull()) {
        PdfBlock picture;
        picture.image(logo, QSizeF(46, 46));
        columns.push_back(std::move(picture));
        widths << 0;
        points << 46 + 10;
    }
    columns.push_back(std::move(company));
    columns.push_back(std::move(right));
    widths << 1 << 1;
    points << 0 << 0;
    body.columns(widths, std::move(columns), points);
    body.space(6).rule(0.5, kArFilet).space(4);
}

// ---- 1. Attendance of the day -------------------------------------------

PdfBlock _chiffrePresence(const QString& label, const QString& value)
{
    // A small label above its value, which makes one column of the attendance box.
    PdfBlock figure;
    figure.text(label, arStyle(7, false, kArGris));
    figure.text(value, arStyle(10, true, kArFonce));
    return figure;
}

// Draws the attendance box: the verdict in its own colour, then three or four figures beside it.
void _presenceDuJour(PdfBlock& body, const LignePresenceRapport& line)
{
    PdfBlock verdict;
    verdict.text(QStringLiteral("PRÉSENCE DU JOUR"), arStyle(7.5, true, kArGris));
    verdict.space(2);
    verdict.text(line.verdict(), arStyle(10, true, line.verdictColor()));

    std::vector<PdfBlock> columns;
    columns.push_back(std::move(verdict));
    columns.push_back(_chiffrePresence(QStringLiteral("Arrivée"), LignePresenceRapport::hhmm(line.arriveeMin)));
    columns.push_back(_chiffrePresence(QStringLiteral("Sortie"), LignePresenceRapport::hhmm(line.sortieMin)));
    columns.push_back(_chiffrePresence(QStringLiteral("Travaillé"), LignePresenceRapport::duree(line.travailMin)));
    // Overtime has a column only when there is some, which is why the widths below are counted
    // from the columns.
    if (line.heuresSupMin > 0)
        columns.push_back(
            _chiffrePresence(QStringLiteral("Heures sup."), LignePresenceRapport::duree(line.heuresSupMin)));
    // The verdict gets more room than a figure: with overtime shown, 2.6 shares out of 6.6, and
    // each of the four figures 1.
    QList<double> widths{2.6};
    for (size_t i = 1; i < columns.size(); ++i)
        widths << 1;

    // The columns go into a block of their own so that the box can be drawn around them as a
    // whole.
    PdfBlock inside;
    inside.columns(widths, std::move(columns));
    body.space(10);
    body.box(std::move(inside), kArBoite, QColor(), QMarginsF(10, 8, 10, 8));
}

// ---- 2. Targets ---------------------------------------------------------

bool _colonneAttendu(const ActivityReportInput& in)
{
    // An expected figure needs both a count of working days and a daily target to multiply. The
    // result also tells _ligneRealise that joursOuvrables can be read, so it must be passed on
    // unchanged.
    return in.joursOuvrables && in.joursOuvrables->total != 0 && !in.targets.jour.isEmpty();
}

// Must give as many cells as _ligneRealise does for the same flag.
QStringList _enTetesRealise(bool attendu)
{
    QStringList heading{QStringLiteral("Indicateur"), QStringLiteral("Réalisé")};
    if (attendu)
        heading << QStringLiteral("Attendu à ce jour");
    return heading;
}

QStringList _ligneRealise(const ActivityReportInput& in, const models::TargetIndicator& indicator, bool attendu)
{
    // periodResult is read without a test here: arObjectifs calls this only when it is present.
    QStringList cells{_t(indicator.label), _t(QString::number(in.periodResult->forIndicator(indicator)))};
    if (attendu) {
        // Daily target times the working days gone by: 4 a day after 12 days gives 48. An
        // indicator with only a weekly or monthly target shows "-".
        const qint64 day = in.targets.jour.of(indicator.id);
        cells << _t(day < 1 ? QStringLiteral("-") : QString::number(day * in.joursOuvrables->ecoules));
    }
    return cells;
}

// Writes one period's targets against what was done in it. A period with no result, or with no
// target above zero, leaves nothing behind, not even its label.
void _objectifsPeriode(PdfBlock& body, const ActivityReportInput& in, models::TargetPeriod period)
{
    const auto result = in.results.constFind(period);
    if (result == in.results.constEnd())
        return;
    const models::TargetSet& set = in.targets.period(period);
    // Gathered before anything is written, so that the label is printed only when lines follow it.
    QStringList lines;
    for (const auto& indicator : in.indicators) {
        // A target of 0 means none is set and the indicator is skipped. With 7 done for a target
        // of 10, the line ends in "7 / 10".
        const qint64 target = set.of(indicator.id);
        if (target > 0)
            lines << QStringLiteral("- ") + indicator.label + QStringLiteral(" : ")
                         + QString::number(result->forIndicator(indicator)) + QStringLiteral(" / ")
                         + QString::number(target);
    }
    if (lines.isEmpty())
        return;
    body.space(4);
    body.text(models::periodLabel(period), arStyle(9.5, true, kArFonce));
    for (const QString& line : std::as_const(lines))
        body.text(line, arStyle(8.5, false, kArFonce));
}

// Two parts under one title: what was done over the report's dates, when that is known, then the
// current targets. The second part uses the results of the day, the week and the month, so its
// figures need not match the first.
void arObjectifs(PdfBlock& body, const ActivityReportInput& in)
{
    if (!in.targets.isActive())
        return;
    titre(body, QStringLiteral("OBJECTIFS"));
    if (in.periodResult) {
        body.text(QStringLiteral("Réalisé du ") + _d(in.from) + QStringLiteral(" au ") + _d(in.to),
                  arStyle(9.5, true, kArFonce));
        if (in.joursOuvrables && in.joursOuvrables->total != 0)
            body.text(_t(in.joursOuvrables->phrase()), arStyle(8.5, false, kArGris));
        body.space(4);
        const bool attendu = _colonneAttendu(in);
        // Each form is chosen whole, so that widths, alignments, heading and rows have the same
        // number of columns.
        PdfTable table = attendu ? arTable({3, 1.4, 1.6}, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight},
                                           _enTetesRealise(true))
                                 : arTable({3, 1.4}, {Qt::AlignLeft, Qt::AlignRight}, _enTetesRealise(false));
        for (const auto& indicator : in.indicators) {
            // One target out of the three is enough for a row, so an indicator with only a monthly
            // target is still listed.
            if (in.targets.jour.of(indicator.id) >= 1 || in.targets.semaine.of(indicator.id) >= 1
                || in.targets.mois.of(indicator.id) >= 1)
                table.addRow(_ligneRealise(in, indicator, attendu));
        }
        if (!in.periodResult->encaisse.isEmpty()) {
            QStringList cells{QStringLiteral("Encaissé"), models::montantsTexte(in.periodResult->encaisse, QStringLiteral(" + "))};
            // Money collected has no expected figure; the empty cell keeps the row as long as the
            // heading.
            if (attendu)
                cells << QString();
            table.addRow(cells);
        }
        body.table(std::move(table));
        if (in.periodResult->tronque)
            arAlerte(body, QStringLiteral("Chiffres partiels : le comptage s'est arrêté à sa limite de lecture, "
                                          "le réalisé peut être plus élevé."));
    }
    body.space(8);
    body.text(QStringLiteral("Cibles en cours"), arStyle(9.5, true, kArFonce));
    for (const auto period : models::kTargetPeriods)
        _objectifsPeriode(body, in, period);
}

// ---- 3. Pay for the period ----------------------------------------------

void _situationFinanciere(PdfBlock& body, const models::DecompteCommercial& d)
{
    titre(body, QStringLiteral("CE QUE LA PÉRIODE RAPPORTE"));
    PdfTable table = arTable({2, 2.4, 5}, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft},
                             {QStringLiteral("Poste"), QStringLiteral("Acquis / en jeu"),
                              QStringLiteral("La règle appliquée")},
                             8.5);
    // Every row of this table passes through here, so that each cell is made printable before it
    // goes in.
    const auto row = [&table](const QString& poste, const QString& acquis, const QString& regle) {
        table.addRow({_t(poste), _t(acquis), _t(regle)});
    };
    // The row appears when there is a ceiling or something earned, so an amount earned without a
    // ceiling is not hidden.
    if (d.transportPlafond > 0 || d.transportTotal > 0) {
        row(QStringLiteral("Transport"),
            models::montantTexte(d.transportTotal) + QStringLiteral(" / ")
                + models::montantTexte(d.transportPlafond, d.transportDevise),
            models::montantTexte(d.transportMontantJour, d.transportDevise) + QStringLiteral(" par jour ouvré, ")
                + models::conditionEnClair(d.transportCondition, d.transportIndicateur, d.transportDeborde)
                + QStringLiteral(" - ") + QString::number(d.jours) + QStringLiteral(" jour(s) ouvré(s)"));
    }
    // The ceiling alone brings the row, so fixed pay still at stake shows even when nothing of it
    // has been earned.
    if (d.fixePlafond > 0) {
        QString regle = models::conditionEnClair(d.fixeCondition, QStringLiteral("ventes"));
        // Progress makes sense only against a goal of at least one sale: 6 done for a goal of 10
        // adds "6 vente(s) sur 10" to the rule.
        if (d.fixeObjectif >= 1)
            regle += QStringLiteral(" - ") + QString::number(d.fixeFait) + QStringLiteral(" vente(s) sur ")
                     + QString::number(d.fixeObjectif);
        row(QStringLiteral("Salaire fixe"),
            models::montantTexte(d.fixeMontant) + QStringLiteral(" / ") + models::montantTexte(d.fixePlafond, d.fixeDevise),
            regle);
    }
    // Details alone are enough for the row. Products with no unit sold are left out of the list,
    // and when none is left the general rule takes its place.
    if (d.commissionTotal > 0 || !d.commissionDetail.isEmpty()) {
        QStringList units;
        for (const auto& line : d.commissionDetail) {
            if (line.unites > 0)
                units << line.nom + QStringLiteral(" × ") + QString::number(line.unites);
        }
        row(QStringLiteral("Commission"), models::montantTexte(d.commissionTotal, d.commissionDevise),
            units.isEmpty() ? QStringLiteral("à l'unité vendue") : units.join(QStringLiteral(" · ")));
    }
    // With no kind of pay set up, a plain sentence replaces the table, and the return leaves out
    // the totals below as well.
    if (table.rows.isEmpty()) {
        body.text(_t(QStringLiteral("Aucun traitement réglé : rien n'est dû par ce calcul.")),
                  arStyle(9, false, kArGris));
        return;
    }
    body.table(std::move(table));
    body.space(4);
    const QString sep = QStringLiteral("  ·  ");
    if (!d.du.isEmpty())
        body.text(_t(QStringLiteral("Total dû : ") + models::montantsTexte(d.du, sep)), arStyle(10, true, kArFonce));
    // The remainder is stated only once something has been paid; until then it is the total due,
    // already written above.
    if (!d.paye.isEmpty()) {
        body.text(_t(QStringLiteral("Déjà versé : ") + models::montantsTexte(d.payeParDevise(), sep)),
                  arStyle(9, false, kArGris));
        if (d.solde())
            body.text(_t(QStringLiteral("Tout est soldé sur cette période.")), arStyle(10, true, kArGris));
        else
            body.text(_t(QStringLiteral("Reste à payer : ") + models::montantsTexte(d.reste(), sep)),
                      arStyle(10, true, kArRouge));
    }
    if (!d.encaisse.isEmpty())
        body.text(_t(QStringLiteral("Encaissé par ses ventes : ") + models::montantsTexte(d.encaisse, QStringLiteral(" + "))),
                  arStyle(8.5, false, kArGris));
}

// ---- 4. Long-term performance -------------------------------------------

void _performanceLongue(PdfBlock& body, const QList<QPair<QString, models::PerformanceCommercial>>& rows)
{
    titre(body, QStringLiteral("PERFORMANCE ET ÉVOLUTION"));
    PdfTable table = arTable({2.4, 1.2, 1.4, 5}, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft},
                             {QStringLiteral("Période"), QStringLiteral("Ventes"), QStringLiteral("Atteinte"),
                              QStringLiteral("Lecture")},
                             8.5);
    // A missing rate is not 0 %: it shows "-", which the note under the table explains.
    for (const auto& [libelle, perf] : rows) {
        table.addRow({_t(libelle), QString::number(perf.ventes),
                      perf.taux ? QString::number(*perf.taux) + QStringLiteral(" %") : QStringLiteral("-"),
                      _t(perf.phrase)});
    }
    body.table(std::move(table));
    body.space(3);
    body.text(_t(QStringLiteral("Un tiret : aucun objectif fixé sur la période.")), arStyle(7.5, false, kArGris));
}

// ---- 5. Collections and stock -------------------------------------------

void arEncaissements(PdfBlock& body, const ActivityReportInput& in, const models::ProductAggs& products,
                     const models::MontantsParDevise& totals)
{
    // The products keep the order of aggregateProducts: those in the operations first, then those
    // only held in stock. The totals are passed in ready, so nothing is added up again here.
    titre(body, QStringLiteral("ENCAISSEMENTS ET STOCK"));
    if (products.isEmpty()) {
        arVide(body, QStringLiteral("Aucun encaissement sur la période, et aucun stock confié."));
    } else {
        PdfTable table = arTable({3.4, 1.3, 1, 2.4}, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight},
                                 {QStringLiteral("Produit"), QStringLiteral("Reste en stock"),
                                  QStringLiteral("Vendus"), QStringLiteral("Montant")});
        table.rows.reserve(products.size());
        for (const QString& key : products.keys()) {
            const models::ProductAgg line = products.value(key);
            table.addRow({line.name, stockCell(line, in.stock), QString::number(line.qte), montantsCell(line)});
        }
        body.table(std::move(table));
        body.space(4);
        // One line per currency, because amounts in different currencies can't be added together.
        for (const QString& code : totals.keys())
            body.text(QStringLiteral("TOTAL ") + code + QStringLiteral(" : ") + models::montantTexte(totals.value(code)),
                      arStyle(10.5, true, kArFonce, Qt::AlignRight));
    }
    // Placed after both branches, so the warning also shows when the list came out empty.
    if (in.operationsTronquees)
        arAlerte(body, QStringLiteral("Liste incomplète : la lecture des opérations s'est arrêtée à sa limite ; seules "
                                      "les plus récentes de la période sont comptées."));
}

// ---- 6. Interventions ---------------------------------------------------

void arInterventions(PdfBlock& body, const ActivityReportInput& in)
{
    titre(body, QStringLiteral("INTERVENTIONS"));
    const auto& list = in.interventions;
    if (list.isEmpty()) {
        arVide(body, QStringLiteral("Aucune intervention sur la période."));
    } else {
        // Only the remote ones are counted. Those on site are the rest, so the two figures add up
        // to the total.
        const auto remote = std::count_if(list.cbegin(), list.cend(), [](const auto& i) { return i.isRemote(); });
        const auto total = list.size();
        body.text(QStringLiteral("Sur place : ") + QString::number(total - remote) + QStringLiteral("   -   À distance : ")
                      + QString::number(remote) + QStringLiteral("   -   Total : ") + QString::number(total),
                  arStyle(10, true, kArFonce));
        body.space(4);

        PdfTable table = arTable({2.4, 1.2, 1.6, 4}, {},
                                 {QStringLiteral("Client"), QStringLiteral("Mode"), QStringLiteral("Date et heure"),
                                  QStringLiteral("Description")},
                                 8.5);
        table.rows.reserve(total);
        // Descriptions in the order first met, so equal counts keep it.
        QStringList types;
        QHash<QString, qsizetype> counts;
        for (const auto& i : list) {
            // A client without a name is shown by his phone number, with the + put in front here.
            table.addRow({i.clientName.isEmpty() ? QStringLiteral("+") + i.phone : i.clientName,
                          i.isRemote() ? QStringLiteral("À distance") : QStringLiteral("Sur place"), _dh(i.at),
                          i.description});
            // Grouped by the trimmed text with its case kept: " Panne" and "Panne" are one type,
            // "panne" is another. An intervention with no description is in the table but not in
            // the breakdown.
            const QString type = i.description.trimmed();
            if (type.isEmpty())
                continue;
            if (!counts.contains(type))
                types << type;
            ++counts[type];
        }
        body.table(std::move(table));
        // The counts sit in a hash, which has no order of its own, so it is the list of types that
        // gets sorted, most frequent first.
        std::stable_sort(types.begin(), types.end(),
                         [&counts](const QString& a, const QString& b) { return counts.value(a) > counts.value(b); });

        body.space(6);
        body.text(QStringLiteral("Répartition par type d'intervention :"), arStyle(9, true, kArFonce));
        for (const QString& type : std::as_const(types)) {
            // The share is taken of all interventions, those without a description included, so
            // the percentages may add up to less than 100. 3 out of 8 is 37.5 and shows as 38 %.
            const qsizetype count = counts.value(type);
            body.text(QStringLiteral("- ") + type + QStringLiteral(" : ") + QString::number(count) + QStringLiteral(" (")
                          + arRond(static_cast<double>(count) * 100.0 / static_cast<double>(total))
                          + QStringLiteral(" %)"),
                      arStyle(8.5, false, kArFonce));
        }
    }
    if (in.interventionsTronquees)
        arAlerte(body, QStringLiteral("Liste incomplète : seules les interventions les plus récentes de la période ont "
                                      "pu être lues."));
}

// ---- 7. Contracts -------------------------------------------------------

void arContrats(PdfBlock& body, const ActivityReportInput& in)
{
    titre(body, QStringLiteral("CONTRATS"));
    const auto& list = in.contracts;
    // Counted over the contracts listed here, unlike the all-time figures, which come ready in the
    // input and may be unknown.
    const auto signedCount = std::count_if(list.cbegin(), list.cend(), [](const auto& c) { return c.isSigned(); });

    PdfTable summary = arTable({3.6, 1, 1, 1}, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight},
                               {QString(), QStringLiteral("Générés"), QStringLiteral("Signés"),
                                QStringLiteral("Non signés")});
    summary.addRow({QStringLiteral("Vous, sur la période"), QString::number(list.size()), QString::number(signedCount),
                    QString::number(list.size() - signedCount)});
    summary.addRow({QStringLiteral("Vous, depuis toujours"), ctTotal(in.ctGenerated), ctTotal(in.ctSigned),
                    ctDiff(in.ctGenerated, in.ctSigned)});
    // Without a city name there is nothing to label the branch's row with, so it is left out even
    // when its counts are known.
    if (!in.cityName.isEmpty())
        summary.addRow({QStringLiteral("Succursale de ") + in.cityName + QStringLiteral(" (toute l'équipe)"),
                        ctTotal(in.cityGenerated), ctTotal(in.citySigned), ctDiff(in.cityGenerated, in.citySigned)});
    body.table(std::move(summary));
    arNote(body, QStringLiteral("Le nombre signé porte sur les contrats générés dans la période. La ligne de "
                                "succursale, elle, compte depuis toujours et tous émetteurs confondus."));
    body.space(6);

    if (list.isEmpty()) {
        arVide(body, QStringLiteral("Aucun contrat généré sur la période."));
    } else {
        PdfTable table = arTable({1.2, 2.6, 2.2, 1.6, 1.8}, {},
                                 {QStringLiteral("N°"), QStringLiteral("Client"), QStringLiteral("Modèle"),
                                  QStringLiteral("Généré le"), QStringLiteral("Statut")},
                                 8.5);
        table.rows.reserve(list.size());
        for (const auto& c : list) {
            QString statut = QStringLiteral("En attente");
            if (c.isSigned()) {
                statut = QStringLiteral("Signé");
                // The signing date may be missing on a signed contract, which then reads "Signé"
                // alone.
                if (c.signedAt)
                    statut += QStringLiteral(" le ") + _d(*c.signedAt);
            }
            // The test is on the trimmed name, so a name made of blanks gives way to the phone
            // number.
            table.addRow({c.number,
                          c.clientName.trimmed().isEmpty() ? QStringLiteral("+") + c.clientPhone : c.clientName,
                          c.templateName, _dh(c.createdAt), statut});
        }
        body.table(std::move(table));
    }
    if (in.contratsTronques)
        arAlerte(body, QStringLiteral("Liste incomplète : seuls les contrats les plus récents de la période ont pu "
                                      "être lus ; les nombres de la période peuvent être plus élevés."));
}

// ---- 8. Ad tracking -----------------------------------------------------

PdfTable arTableIndicateurs()
{
    // Shared by the two tables of the ad section, so that their columns line up.
    return arTable({4, 2.4}, {Qt::AlignLeft, Qt::AlignRight}, {QStringLiteral("Indicateur"), QStringLiteral("Valeur")});
}

// Writes two titled parts: the branch's messages and calls, then how they turned into sales of one
// chosen product. The second part stops after a sentence when no product is chosen.
void _suiviPublicitaire(PdfBlock& body, const models::CityAdReport& r, bool withDemos)
{
    titre(body, QStringLiteral("SUIVI PUBLICITAIRE - ") + r.city.toUpper());
    const auto num = [](qint64 v) { return QString::number(v); };
    PdfTable table = arTableIndicateurs();
    table.addRow({QStringLiteral("Messages reçus (succursale)"), num(r.messagesIn)});
    table.addRow({QStringLiteral("Appels reçus"), num(r.callsIn)});
    // The rate is answered calls over received ones: 30 out of 40 is 75. With no call received it
    // shows "-" after the count.
    table.addRow({QStringLiteral("dont décrochés"),
                  num(r.callsAnswered) + QStringLiteral(" (") + arTaux(r.callsAnswered, r.callsIn) + QLatin1Char(')')});
    table.addRow({QStringLiteral("dont manqués"), num(r.callsMissed)});
    table.addRow({QStringLiteral("Réponses envoyées (équipe)"), num(r.repliesOut)});
    table.addRow({QStringLiteral("dont les vôtres"), num(r.repliesMine)});
    table.addRow({QStringLiteral("Messages non lus (à ce jour)"), num(r.unreadMessages) + QStringLiteral(" sur ")
                                                                       + num(r.unreadConversations)
                                                                       + QStringLiteral(" discussion(s)")});
    // Average and median both go through secs, so an unknown time shows "-" and not 0 seconds.
    table.addRow({QStringLiteral("Temps de réponse moyen"), ActivityReportPdf::secs(r.responseAvgSec)});
    table.addRow({QStringLiteral("Temps de réponse médian"), ActivityReportPdf::secs(r.responseMedianSec)});
    table.addRow({QStringLiteral("Discussions de la succursale"), num(r.conversations)});
    body.table(std::move(table));
    if (r.sampled)
        arNote(body, QStringLiteral("Volumes estimés sur un échantillon de discussions : la succursale en compte trop "
                                    "pour toutes les relire à chaque rapport."));

    titre(body, QStringLiteral("CONVERSION DU PRODUIT PHARE"));
    const auto& p = r.product;
    // Without a chosen product there are no sales to set against the messages, so neither the
    // table nor its note is written.
    if (p.productId.trimmed().isEmpty()) {
        arVide(body, QStringLiteral("Aucun produit phare désigné : sans lui, un taux de conversion rapporterait les "
                                    "messages de la campagne à toutes les ventes de l'entreprise."));
        return;
    }
    body.text(QStringLiteral("Produit : ") + p.productName, arStyle(10, true, kArFonce));
    body.space(4);
    // An empty set of amounts gives "-" rather than a blank cell.
    const auto amounts = [](const models::AdAmounts& a) {
        return a.isEmpty() ? QStringLiteral("-") : models::montantsTexte(a, QStringLiteral(" + "));
    };
    PdfTable conversion = arTableIndicateurs();
    conversion.addRow({QStringLiteral("Messages reçus (succursale)"), num(r.messagesIn)});
    conversion.addRow({QStringLiteral("Ventes du produit"),
                       num(p.sales) + QStringLiteral(" (") + num(p.qte) + QStringLiteral(" unité(s))")});
    conversion.addRow({QStringLiteral("Montant encaissé"), amounts(p.salesAmounts)});
    // The base is all the messages the branch received, not only those about the product: 5 sales
    // for 200 messages give 2.5.
    conversion.addRow({QStringLiteral("Taux de conversion"), arTaux(p.sales, r.messagesIn)});
    // The same flag governs the branch's demonstration total further down, so the demonstration
    // rows appear or vanish together.
    if (withDemos) {
        conversion.addRow({QStringLiteral("Démonstrations du produit"), num(p.demos)});
        conversion.addRow({QStringLiteral("Montant des démonstrations"), amounts(p.demoAmounts)});
        conversion.addRow({QStringLiteral("Taux de démonstration"), arTaux(p.demos, r.messagesIn)});
    }
    conversion.addRow({QStringLiteral("Toutes ventes de la succursale"), num(p.salesAll)});
    if (withDemos)
        conversion.addRow({QStringLiteral("Toutes démonstrations de la succursale"), num(p.demosAll)});
    body.table(std::move(conversion));
    arNote(body, QStringLiteral("Taux de conversion = encaissements de vente du produit phare rapportés aux messages "
                                "reçus par la succursale."));
}

// ---- 9. Client relationship ---------------------------------------------

void _relationClient(PdfBlock& body, const RelationRapport& rel, const ActivityReportInput& in)
{
    titre(body, QStringLiteral("SUIVI DE LA RELATION CLIENT"));
    const QString periode = QStringLiteral("Du ") + _d(in.from) + QStringLiteral(" au ") + _d(in.to);
    const QString aujourdhui = QStringLiteral("Aujourd'hui, tous agents");
    // `rows` and `thirds` run in step: the text at an index says what the figure at that index
    // covers, so a new row needs an entry in both. The pointers refer to fields of `rel`, which
    // outlives the loop.
    const std::pair<QString, const models::ChiffreRapport*> rows[] = {
        {QStringLiteral("Clients en attente de rappel"), &rel.enAttente},
        {QStringLiteral("Dossiers que vous avez clos"), &rel.resolusParMoi},
        {QStringLiteral("Contacts ou l'agent IA est en silence"), &rel.iaMuette},
        {QStringLiteral("Clients a revoir (suivi produit)"), &rel.aRevoir},
        {QStringLiteral("Suivis que vous avez notes"), &rel.notesSurPeriode},
    };
    const QString thirds[] = {aujourdhui, periode, aujourdhui, QStringLiteral("Aujourd'hui, etats ouverts"), periode};

    PdfTable table = arTablePale({4, 1.2, 2.6}, {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft},
                                 {QStringLiteral("Indicateur"), QStringLiteral("Nombre"),
                                  QStringLiteral("Ce que cela mesure")});
    QStringList failed;
    QStringList capped;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& [label, figure] = rows[i];
        table.addRow({label, QString::number(figure->valeur), thirds[i]});
        // A failed read comes before a capped one, so an indicator is named in one warning at
        // most. Its row is printed in either case, with the number it has.
        if (figure->echec)
            failed << QStringLiteral("« ") + label + QStringLiteral(" »");
        else if (figure->plafonne)
            capped << QStringLiteral("« ") + label + QStringLiteral(" »");
    }
    body.table(std::move(table));
    arNote(body, QStringLiteral("Les lignes « aujourd'hui » decrivent l'etat actuel de l'entreprise, tous agents "
                                "confondus. Les deux autres comptent ce que VOUS avez fait sur la periode du rapport."));
    if (!failed.isEmpty())
        arAlerte(body, QStringLiteral("Lecture en échec pour ") + failed.join(QStringLiteral(", "))
                           + QStringLiteral(" : le nombre affiché peut être faux."));
    if (!capped.isEmpty())
        arAlerte(body, QStringLiteral("Lecture arrêtée à sa limite pour ") + capped.join(QStringLiteral(", "))
                           + QStringLiteral(" : le nombre réel peut être plus élevé."));
}

// ---- 10. Receivables ----------------------------------------------------

void _creances(PdfBlock& body, const CreancesRapport& debts)
{
    // With no client in debt, or no currency below, nothing is written at all, not even the title,
    // and build then drops the empty section.
    if (debts.clients <= 0)
        return;
    // A currency may be in one map and not in the others, so the codes are gathered from all
    // three. The set has no order, and the sort below keeps the rows in the same order from one
    // report to the next.
    QSet<QString> codes;
    for (const auto* map : {&debts.du, &debts.paye, &debts.reste}) {
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            codes.insert(it.key());
    }
    if (codes.isEmpty())
        return;
    QStringList devises(codes.cbegin(), codes.cend());
    std::sort(devises.begin(), devises.end());

    titre(body, QStringLiteral("SITUATION DES CREANCES"));
    PdfTable table =
        arTablePale({1.2, 2, 2, 2, 1.6}, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignHCenter},
                    {QStringLiteral("Devise"), QStringLiteral("Total du"), QStringLiteral("Deja paye"),
                     QStringLiteral("Reste a recouvrer"), QStringLiteral("Recouvre")});
    for (const QString& code : std::as_const(devises)) {
        // A currency missing from a map counts as 0 there, and its row is still shown.
        const double du = debts.du.value(code, 0);
        const double paye = debts.paye.value(code, 0);
        // The last cell is the share already paid: 150 out of 200 gives 75 %. With nothing due
        // there is no base, and the dash avoids a division by zero.
        table.addRow({code, models::montantTexte(du), models::montantTexte(paye),
                      models::montantTexte(debts.reste.value(code, 0)),
                      du <= 0 ? QStringLiteral("-") : arPct(paye * 100.0 / du)});
    }
    body.table(std::move(table));
    arNote(body, QString::number(debts.clients)
                     + QStringLiteral(" client(s) avec une dette ouverte. Etat a ce jour : une dette vit jusqu'a son "
                                      "paiement, elle n'appartient pas au mois ou elle est nee."));
}

} // namespace

// ---- Attendance line ----------------------------------------------------

QString LignePresenceRapport::verdict() const
{
    // The order of the tests sets what wins: a holiday or a day off hides whether the agent
    // clocked in, and lateness is looked at only once a clock-in is known.
    if (ferie)
        return QStringLiteral("Jour férié");
    if (!ouvre)
        return QStringLiteral("Jour non ouvré");
    if (!pointe)
        return QStringLiteral("Aucun pointage");
    if (retardMin < 1)
        return QStringLiteral("Présent, à l'heure");
    return QStringLiteral("Présent - ") + duree(retardMin) + QStringLiteral(" de retard");
}

QColor LignePresenceRapport::verdictColor() const
{
    // Takes the cases in the same order as verdict, so that colour and words agree: grey when no
    // work was due, red without a clock-in, then green on time and orange when late.
    if (ferie || !ouvre)
        return kArGris;
    if (!pointe)
        return kArRouge;
    return retardMin < 1 ? kArVert : kArOrange;
}

// A length of time as short text: 45 gives "45 min", 120 gives "2 h" and 125 gives "2 h 5".
// Anything below one minute gives "-", so zero looks like no time at all.
QString LignePresenceRapport::duree(int minutes)
{
    if (minutes < 1)
        return QStringLiteral("-");
    const int h = minutes / 60;
    const int r = minutes % 60;
    if (h == 0)
        return QString::number(r) + QStringLiteral(" min");
    if (r == 0)
        return QString::number(h) + QStringLiteral(" h");
    return QString::number(h) + QStringLiteral(" h ") + QString::number(r);
}

// Minutes since midnight as a clock time, each part padded to two digits: 485 gives 08:05. Unlike
// in duree, 0 is a real value here, 00:00; only a missing one gives "-".
QString LignePresenceRapport::hhmm(std::optional<int> minutes)
{
    if (!minutes)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2").arg(*minutes / 60, 2, 10, QLatin1Char('0')).arg(*minutes % 60, 2, 10, QLatin1Char('0'));
}

// ---- Formats ------------------------------------------------------------

namespace {

// Rounds the whole delay to minutes first: 3 570 s is 1 h, not "60 min".
QString arDelai(std::optional<qint64> seconds, const QString& none, bool court)
{
    // An unknown delay gives the mark chosen by the caller, which is one of the two things the
    // public forms differ in.
    if (!seconds)
        return none;
    const qint64 s = *seconds;
    // Below a minute the seconds are shown as they are, so 59 is not rounded up to a minute.
    if (s < 60)
        return QString::number(s) + QStringLiteral(" s");
    // Adding 30 before the whole division rounds to the nearest minute: 89 s gives 1 and 90 s
    // gives 2.
    const qint64 minutes = (s + 30) / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    const qint64 h = minutes / 60;
    const qint64 m = minutes % 60;
    if (m == 0)
        return QString::number(h) + QStringLiteral(" h");
    // 7500 s makes 125 minutes: "2h5" in the short form, "2 h 5 min" in the long one.
    if (court)
        return QString::number(h) + QStringLiteral("h") + QString::number(m);
    return QString::number(h) + QStringLiteral(" h ") + QString::number(m) + QStringLiteral(" min");
}

} // namespace

// The long form, as used in the report's tables, with the same dash as their other unknown
// figures.
QString ActivityReportPdf::secs(std::optional<qint64> seconds)
{
    return arDelai(seconds, QStringLiteral("-"), false);
}

// The short form, with a long dash for an unknown delay. It rounds as secs does, so both give the
// same hours and minutes.
QString ActivityReportPdf::dureeCourte(std::optional<qint64> seconds)
{
    return arDelai(seconds, QStringLiteral("—"), true);
}

// The year comes first and there are no separators, so the names sort by the first day of the
// range.
QString ActivityReportPdf::fileName(const QDate& from, const QDate& to)
{
    return QStringLiteral("rapport_") + from.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_')
           + to.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
}

QString ActivityReportPdf::fileName(const QDateTime& from, const QDateTime& to)
{
    // Each day is the one of the date's own time zone; the hours are dropped, so two ranges over
    // the same days share a name.
    return fileName(from.date(), to.date());
}

// ---- The document -------------------------------------------------------

QByteArray ActivityReportPdf::build(const Input& in)
{
    // No logo, empty bytes and bytes that can't be decoded all end as a null image, which the
    // header takes as no logo.
    const QImage logo = in.logo && !in.logo->isEmpty() ? QImage::fromData(*in.logo) : QImage();
    // The totals are summed from these same products, so the table and the total lines under it
    // agree.
    const models::ProductAggs products = models::aggregateProducts(in.operations, in.stock, in.stockNames);
    const models::MontantsParDevise totals = models::totalsByDevise(products);

    documents::PdfDocument doc(documents::PageFormat::a4(kArMarges));
    doc.setTitle(QStringLiteral("Rapport d'activité - ") + in.agentName);
    doc.setAuthor(in.invoiceSettings.companyName);
    doc.setPageNumbers(true, arStyle(7.5, true, kArGris, Qt::AlignRight), true);
    doc.setFooterNote(QStringLiteral("Rapport produit par Zerya - rien n'y est saisi à la main."), kArFilet, 6);
    doc.setFooterNoteStyle(arStyle(7.5, false, kArGris));

    // This refers to the document's own body: sections are added in place, and the order of the
    // calls below is their order on the pages.
    PdfBlock& body = doc.body();
    arEntete(body, in, logo);
    if (in.presence)
        _presenceDuJour(body, *in.presence);
    arObjectifs(body, in);
    // The short sections move whole to the next page rather than leave their
    // title alone at the foot of one.
    const auto kept = [&body](auto&& fill) {
        // The section is filled apart, and one that wrote nothing is dropped instead of leaving an
        // empty block in the page.
        PdfBlock section;
        fill(section);
        if (!section.isEmpty())
            body.keepTogether(std::move(section));
    };
    if (in.decompte)
        kept([&](PdfBlock& b) { _situationFinanciere(b, *in.decompte); });
    if (!in.performances.isEmpty())
        kept([&](PdfBlock& b) { _performanceLongue(b, in.performances); });
    // Sections holding lists of any length go straight into the body, as they may need more than
    // one page.
    arEncaissements(body, in, products, totals);
    if (in.withInterventions)
        arInterventions(body, in);
    arContrats(body, in);
    if (in.adReport)
        kept([&](PdfBlock& b) { _suiviPublicitaire(b, *in.adReport, in.withDemos); });
    if (in.relation)
        kept([&](PdfBlock& b) { _relationClient(b, *in.relation, in); });
    if (in.debts)
        kept([&](PdfBlock& b) { _creances(b, *in.debts); });
    return doc.build();
}

} // namespace zerya::activity
