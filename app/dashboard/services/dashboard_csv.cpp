/*
 * Renders an analytics report as CSV text in memory, without touching a file. For the summary,
 * csvSummary turns each table into rows of ready-made cells and gives them to dcSection, which
 * adds the title and headings; free text is quoted once, before row joins the cells. csvMeta
 * follows its own path, with comma-based quoting and one line per event, and metaOptions prepares
 * its value and currency from typed text. Percentages, durations and dates come from the helpers
 * of the PDF export, so both exports start from the same wording. No state is kept between calls.
 */
#include "dashboard/services/dashboard_csv.h"

#include "dashboard/services/dashboard_pdf.h"

#include <cmath>

namespace zerya::dashboard::ReportExport {

namespace {

QString dcInt(qint64 value)
{
    return QString::number(value);
}

// A section: its title alone, the headers, the lines, then an empty line.
void dcSection(QString& out, const QString& title, const QStringList& headers, const QList<QStringList>& lines)
{
    // Only the title and headings are quoted here. The lines must arrive with their cells already
    // made, since quoting them again would double their quotes. With no lines, the title and
    // headings are still written, so a section never disappears from the summary.
    out += row({cell(title)}) + QLatin1Char('\n');
    QStringList heads;
    for (const QString& h : headers)
        heads << cell(h);
    out += row(heads) + QLatin1Char('\n');
    for (const QStringList& line : lines)
        out += row(line) + QLatin1Char('\n');
    out += QLatin1Char('\n');
}

// Label and value, both written by the summary's rule.
QList<QStringList> dcPairs(const QList<QPair<QString, QString>>& pairs)
{
    QList<QStringList> lines;
    lines.reserve(pairs.size());
    for (const auto& [label, value] : pairs)
        lines.append({cell(label), cell(value)});
    return lines;
}

// The events file's cells that may hold a "," are quoted.
QString dcMetaCell(const QString& text)
{
    // Same rule as cell() but for the events file's separator: a ";" needs no quotes here, while a
    // "," does. For example, the text a "b", c becomes "a ""b"", c".
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString inner = text;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace

MetaOptions metaOptions(const QString& valueText, const QString& currencyText, bool leads)
{
    MetaOptions options;
    QString typed = valueText;
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // "12,50" has become "12.50" and reads as 12.5. A text with a thousands separator, such as
    // "1,234.50", has become "1.234.50", which is no number, so the value falls back to 0.
    const double value = typed.trimmed().toDouble(&ok);
    // "nan" or "inf" would be written as such on every line.
    options.value = ok && std::isfinite(value) ? value : 0;
    const QString currency = currencyText.trimmed().toUpper();
    options.currency = currency.isEmpty() ? QStringLiteral("USD") : currency;
    options.leads = leads;
    return options;
}

QString cell(const QString& text)
{
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('\n')))
        return text;
    // Inner quotes are doubled before the outer pair is added, so the outer pair stays single:
    // a;"b" becomes "a;""b""".
    QString inner = text;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString outsideCell(const QString& text)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@");
    // The empty test comes first because front() needs at least one character. The apostrophe is
    // added before cell() runs, so it ends up inside the quotes when there are any: =A1;B1 becomes
    // "'=A1;B1".
    if (!text.isEmpty() && kFormulaStarts.contains(text.front()))
        return cell(QLatin1Char('\'') + text);
    return cell(text);
}

QString row(const QStringList& cells)
{
    return cells.join(QLatin1Char(';'));
}

QString csvSummary(const models::AnalyticsReport& r, const QString& head)
{
    QString out;
    // Spreadsheet programs recognise UTF-8 by this mark; without it many read accented letters in
    // a local code page.
    out += QChar(0xFEFF);
    out += row({cell(QStringLiteral("Rapport Zerya")), cell(head)}) + QLatin1Char('\n');
    out += row({cell(QStringLiteral("Période")), cell(d(r.from) + QStringLiteral(" au ") + d(r.to))}) + QLatin1Char('\n');
    out += row({cell(QStringLiteral("Généré le")), cell(dt(r.generatedAt))}) + QLatin1Char('\n');
    if (r.partial)
        out += row({cell(QStringLiteral("Attention")),
                    cell(QStringLiteral("Plafond d'analyse atteint : chiffres partiels, réduisez la période"))})
               + QLatin1Char('\n');
    // dcSection writes an empty line after its section but none before, so the preamble needs its
    // own to stand apart from the first title.
    out += QLatin1Char('\n');

    const models::ReportTotals& t = r.totals;
    // Counts are written as plain digits without grouping, so a spreadsheet can read them as
    // numbers. A rate that has no value comes out as the dash from percent(), which keeps "not
    // measurable" apart from a real 0.
    dcSection(out, QStringLiteral("Indicateurs clés"), {QStringLiteral("Indicateur"), QStringLiteral("Valeur")},
              dcPairs({
                  {QStringLiteral("Conversations actives"), dcInt(t.conversations)},
                  {QStringLiteral("Nouveaux contacts"), dcInt(t.newContacts)},
                  {QStringLiteral("Conversions (étape gagnante)"), dcInt(t.conversions)},
                  {QStringLiteral("Taux de conversion"), percent(t.conversionRate)},
                  {QStringLiteral("Messages reçus"), dcInt(t.messagesIn)},
                  {QStringLiteral("Messages envoyés (agents)"), dcInt(t.messagesOut)},
                  {QStringLiteral("Messages automatiques"), dcInt(t.messagesAuto)},
                  {QStringLiteral("Appels entrants"), dcInt(t.callsIn)},
                  {QStringLiteral("Appels manqués"), dcInt(t.callsMissed)},
                  {QStringLiteral("Taux de décroché"), percent(t.callAnswerRate)},
                  {QStringLiteral("Contacts en relance"), dcInt(t.followUpActive)},
              }));

    const models::ResponseStats& s = r.response;
    dcSection(out, QStringLiteral("Réactivité"), {QStringLiteral("Indicateur"), QStringLiteral("Valeur")},
              dcPairs({
                  {QStringLiteral("1re réponse — médiane"), duration(s.firstResponseMedianSec)},
                  {QStringLiteral("1re réponse — moyenne"), duration(s.firstResponseAvgSec)},
                  {QStringLiteral("1re réponse — 90e centile"), duration(s.firstResponseP90Sec)},
                  {QStringLiteral("Toutes réponses — médiane"), duration(s.replyMedianSec)},
                  {QStringLiteral("Conversations répondues"), dcInt(s.answeredConversations)},
                  {QStringLiteral("Conversations sans réponse"), dcInt(s.awaitingConversations)},
                  {QStringLiteral("Taux de réponse"), percent(s.responseRate)},
                  {QStringLiteral("Ouvertes / En attente / Résolues"),
                   dcInt(r.open) + QStringLiteral(" / ") + dcInt(r.pending) + QStringLiteral(" / ")
                       + dcInt(r.resolved)},
              }));

    // Cells are matched to headings by position alone, here and in the tables below: a column
    // added to one list must be added at the same place in the other. Rows keep the order of the
    // report's lists.
    QList<QStringList> agents;
    for (const models::AgentStats& a : r.byAgent)
        agents.append({cell(a.name), dcInt(a.conversations), dcInt(a.messagesOut),
                       cell(duration(a.firstResponseMedianSec)), dcInt(a.resolved), dcInt(a.conversions)});
    dcSection(out, QStringLiteral("Par agent"),
              {QStringLiteral("Agent"), QStringLiteral("Conversations"), QStringLiteral("Messages envoyés"),
               QStringLiteral("1re réponse (méd.)"), QStringLiteral("Résolues"), QStringLiteral("Conversions")},
              agents);

    QList<QStringList> campaigns;
    for (const models::CampaignStats& c : r.byCampaign)
        campaigns.append({outsideCell(c.title), cell(c.sourceId), dcInt(c.contacts), dcInt(c.newContacts),
                          dcInt(c.conversions), cell(percent(c.rate()))});
    dcSection(out, QStringLiteral("Par campagne (pub Click to WhatsApp)"),
              {QStringLiteral("Campagne"), QStringLiteral("ID pub"), QStringLiteral("Contacts"),
               QStringLiteral("Nouveaux"), QStringLiteral("Conversions"), QStringLiteral("Taux")},
              campaigns);

    QList<QStringList> stages;
    for (const models::StageCount& st : r.byStage) {
        // Number formatting writes a point whatever the locale, so the decimal comma is put in
        // afterwards: 12.34 gives "12.3", then "12,3". The comma is not this file's separator, so
        // cell() leaves it unquoted. A stage without a median age gets a dash instead of a 0.
        const QString age = st.ageMedianDays
                                ? QString::number(*st.ageMedianDays, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))
                                : QStringLiteral("—");
        stages.append({outsideCell(st.stage), dcInt(st.count), cell(age)});
    }
    dcSection(out, QStringLiteral("Entonnoir de vente"),
              {QStringLiteral("Étape"), QStringLiteral("Dossiers"), QStringLiteral("Ancienneté médiane (jours)")},
              stages);

    QList<QStringList> reasons;
    for (const models::LostReasonCount& l : r.byLostReason)
        reasons.append({outsideCell(l.reason), dcInt(l.count)});
    dcSection(out, QStringLiteral("Motifs de perte"), {QStringLiteral("Motif"), QStringLiteral("Dossiers")}, reasons);

    const models::FidelisationReport& f = r.fidelisation;
    QList<QStringList> loyalty;
    // With nobody tracked the rows are left out but the section keeps its title and headings,
    // unlike the PDF, which drops the whole section.
    if (f.tracked != 0)
        loyalty = dcPairs({
            {QStringLiteral("Abonnés suivis"), dcInt(f.tracked)},
            {QStringLiteral("À jour"), dcInt(f.aJour)},
            {QStringLiteral("Expire sous 15 jours"), dcInt(f.expireSoon)},
            {QStringLiteral("Expiré depuis moins de 90 jours"), dcInt(f.expired)},
            {QStringLiteral("Expiré depuis plus de 90 jours"), dcInt(f.longExpired)},
            {QStringLiteral("Réabonnements (période)"), dcInt(f.renewals)},
            {QStringLiteral("Revenu réabonnements (USD)"), QString::number(f.renewalRevenue, 'f', 2)},
        });
    dcSection(out, QStringLiteral("Fidélisation des abonnés"), {QStringLiteral("Indicateur"), QStringLiteral("Valeur")},
              loyalty);

    QList<QStringList> days;
    for (const models::DayPoint& day : r.byDay)
        days.append({cell(day.date), dcInt(day.in), dcInt(day.out), dcInt(day.newContacts), dcInt(day.conversions),
                     dcInt(day.callsMissed)});
    dcSection(out, QStringLiteral("Activité par jour"),
              {QStringLiteral("Date"), QStringLiteral("Reçus"), QStringLiteral("Envoyés"),
               QStringLiteral("Nouveaux contacts"), QStringLiteral("Conversions"), QStringLiteral("Appels manqués")},
              days);

    QList<QStringList> hours;
    for (const models::HourPoint& h : r.byHour)
        hours.append({dcInt(h.hour) + QLatin1Char('h'), dcInt(h.in), dcInt(h.out)});
    dcSection(out, QStringLiteral("Activité par heure"),
              {QStringLiteral("Heure"), QStringLiteral("Reçus"), QStringLiteral("Envoyés")}, hours);

    // "Purchase" is shown as a conversion and any other event as a prospect. The date is written
    // by dt() in the time zone the event carries, whereas csvMeta writes the same moment in UTC.
    QList<QStringList> events;
    for (const models::ConversionEvent& e : r.events)
        events.append({e.event == QLatin1String("Purchase") ? QStringLiteral("Conversion") : QStringLiteral("Prospect"),
                       cell(dt(e.at)), cell(e.phone), outsideCell(e.name), outsideCell(e.campaign), cell(e.sourceId),
                       outsideCell(e.stage), cell(e.agent)});
    dcSection(out, QStringLiteral("Événements"),
              {QStringLiteral("Type"), QStringLiteral("Date"), QStringLiteral("Téléphone"), QStringLiteral("Contact"),
               QStringLiteral("Campagne"), QStringLiteral("ID pub"), QStringLiteral("Étape de vente"),
               QStringLiteral("Agent")},
              events);
    return out;
}

QString csvMeta(const models::AnalyticsReport& report, const QString& currency, bool leads, double value)
{
    QString out;
    out += QChar(0xFEFF);
    out += QStringLiteral("event_name,event_time,value,currency,phone,fn,ln,country,order_id");
    // The currency and value are the same for the whole export, so both texts are made once, ahead
    // of the loop. The value has a point and two decimals: 12.5 gives "12.50".
    const QString code = currency.toUpper();
    const QString purchaseValue = QString::number(value, 'f', 2);
    for (const models::ConversionEvent& e : report.events) {
        const bool purchase = e.event == QLatin1String("Purchase");
        if (!purchase && !leads)
            continue;
        // The "Z" in the format below is a quoted literal and converts nothing, so the time must
        // be moved to UTC first: 01:30 at UTC+1 is written as 00:30:00Z.
        const QDateTime utc = e.at.toUTC();
        // Built from the event itself, with a timestamp that does not depend on the time zone, so
        // the same event gets the same id in every export. Events of one kind and phone differ by
        // their millisecond.
        const QString orderId = e.event + QLatin1Char('-') + e.phone + QLatin1Char('-')
                                + QString::number(e.at.toMSecsSinceEpoch());
        // Nine cells in the order of the nine heading names above. Only purchases carry the chosen
        // value; the other events are written with 0.00.
        const QStringList cells = {
            e.event,
            utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")),
            purchase ? purchaseValue : QStringLiteral("0.00"),
            code,
            dcMetaCell(e.phone),
            dcMetaCell(e.fn.toLower()),
            dcMetaCell(e.ln.toLower()),
            QStringLiteral("cd"),
            dcMetaCell(orderId),
        };
        // The line feed goes before each event, not after, so the text has no trailing line feed,
        // and a report without matching events gives the heading line alone.
        out += QLatin1Char('\n') + cells.join(QLatin1Char(','));
    }
    return out;
}

QByteArray utf8Bytes(const QString& text)
{
    return text.toUtf8();
}

} // namespace zerya::dashboard::ReportExport
