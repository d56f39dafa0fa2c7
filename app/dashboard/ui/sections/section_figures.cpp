/*
 * Turns an analytics report into what the sections draw: key figure cards, axis labels and bar
 * rectangles. The functions build no widget and keep no state, so a changed report means calling
 * them again. For the card grid, kpiColumns comes first and its result goes to kpiCardWidth. For a
 * chart, the label lists and barGeometry return one entry per point in input order, so index i
 * means the same slot in both.
 */
#include "dashboard/ui/sections/section_figures.h"

#include "common/theme/zerya_theme.h"

#include <algorithm>
#include <cmath>

namespace zerya::dashboard::sections {

QColor red() { return theme::brandRed(); }
QColor green() { return theme::greenFill(); }
QColor orange() { return theme::orangeFill(); }
QColor grey() { return theme::neutralGrey(); }

int kpiColumns(double width)
{
    // The gaps are not counted here, so a card can end up narrower than dsKpiMinCard: width 760
    // gives 4 columns, and kpiCardWidth then returns (760 - 30) / 4 = 182.5.
    const double columns = std::floor(width / dsKpiMinCard);
    // Written as a negation so that a NaN width also falls back to two columns.
    if (!(columns >= 2))
        return 2;
    // Capped while still a double, because converting a huge double to int is undefined.
    return int(std::min(columns, 5.0));
}

double kpiCardWidth(double width, int columns) { return (width - (columns - 1) * dsKpiGap) / columns; }

QList<KpiFigure> kpiCards(const models::AnalyticsReport& report)
{
    const models::ReportTotals& t = report.totals;
    const models::ResponseStats& r = report.response;
    // The order here is the order in the grid. A warning colour is set only from a count of 1, so
    // a zero keeps the default text colour. The explicit std::optional is needed because a bare
    // QColor and std::nullopt have no common type in a conditional.
    QList<KpiFigure> cards{
        {QStringLiteral("Nouveaux contacts"), dsNum(t.newContacts), QStringLiteral("person_add"), {}, {}},
        {QStringLiteral("Conversions"), dsNum(t.conversions), QStringLiteral("workspace_premium"),
         QStringLiteral("Taux ") + ReportExport::percent(t.conversionRate), green()},
        {QStringLiteral("Conversations"), dsNum(t.conversations), QStringLiteral("forum"),
         dsNum(report.open) + QStringLiteral(" ouvertes"), {}},
        {QStringLiteral("Messages reçus"), dsNum(t.messagesIn), QStringLiteral("call_received"), {}, {}},
        {QStringLiteral("Messages envoyés"), dsNum(t.messagesOut), QStringLiteral("call_made"),
         dsNum(t.messagesAuto) + QStringLiteral(" automatiques"), {}},
        {QStringLiteral("1re réponse"), ReportExport::duration(r.firstResponseMedianSec), QStringLiteral("timer"),
         QStringLiteral("médiane"), {}},
        {QStringLiteral("Sans réponse"), dsNum(r.awaitingConversations), QStringLiteral("mark_chat_unread"),
         QStringLiteral("Taux de réponse ") + ReportExport::percent(r.responseRate),
         r.awaitingConversations >= 1 ? std::optional<QColor>(orange()) : std::nullopt},
        {QStringLiteral("Appels manqués"), dsNum(t.callsMissed), QStringLiteral("phone_missed"),
         dsNum(t.callsIn) + QStringLiteral(" appels reçus"),
         t.callsMissed >= 1 ? std::optional<QColor>(red()) : std::nullopt},
        {QStringLiteral("En relance"), dsNum(t.followUpActive), QStringLiteral("replay"),
         QStringLiteral("suivi commercial actif"), {}},
        {QStringLiteral("Clients (étape gagnée)"), dsNum(t.clientsTotal), QStringLiteral("verified_user"),
         QStringLiteral("dans le périmètre analysé"), {}},
    };
    // Widening the first operand makes the whole sum 64-bit.
    const qint64 emails = qint64(t.emailsIn) + t.emailsOut;
    if (emails > 0)
        cards.append({QStringLiteral("E-mails"), dsNum(emails), QStringLiteral("alternate_email"),
                      dsNum(t.emailsIn) + QStringLiteral(" reçus · ") + dsNum(t.emailsOut) + QStringLiteral(" envoyés"),
                      {}});
    return cards;
}

// Units are cut, not rounded: 119 gives "1 min". For 3660, minutes is 61 and hours is 1, so rest
// is 1 and the text is "1 h 1". A negative value takes the seconds branch.
QString shortDuration(qint64 seconds)
{
    if (seconds < 60)
        return dsNum(seconds) + QStringLiteral(" s");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return dsNum(minutes) + QStringLiteral(" min");
    const qint64 hours = seconds / 3600;
    const qint64 rest = minutes - 60 * hours;
    return rest == 0 ? dsNum(hours) + QStringLiteral(" h") : dsNum(hours) + QStringLiteral(" h ") + dsNum(rest);
}

QString oneDecimal(double value)
{
    // QString::number ignores the user's locale and writes a dot, so replacing the dot is enough.
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QStringList dayLabels(const QList<models::DayPoint>& days)
{
    const int n = int(days.size());
    // Adding 7 before the integer division rounds up: 30 days give 37 / 8 = 4, so slots 0, 4, ...
    // 28 are labelled, eight in all. The lower bound keeps the modulo below from dividing by zero.
    const int step = std::clamp((n + 7) / 8, 1, 999);
    QStringList labels;
    labels.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString& date = days[i].date;
        // Skipped slots still get an empty string, which keeps the labels aligned with the days.
        // The length test leaves out dates too short to hold the five characters cut off by
        // mid(5).
        if (i % step != 0 || date.size() < 5)
            labels << QString();
        else
            labels << date.mid(5).replace(QLatin1Char('-'), QLatin1Char('/'));
    }
    return labels;
}

QStringList hourLabels(const QList<models::HourPoint>& hours)
{
    QStringList labels;
    labels.reserve(hours.size());
    // The position in the list picks the labelled slots; the text comes from the point's own hour.
    for (int i = 0; i < hours.size(); ++i)
        labels << (i % 3 == 0 ? dsNum(hours[i].hour) + QStringLiteral("h") : QString());
    return labels;
}

QList<BarGeometry> barGeometry(const QList<BarPoint>& points, double width, double height)
{
    QList<BarGeometry> bars;
    if (points.isEmpty())
        return bars;
    // Starting at 1 avoids a division by zero when every point is empty. The tallest received plus
    // sent total sets the scale for all bars, so it fills the full height.
    qint64 scale = 1;
    for (const BarPoint& point : points)
        scale = std::max(scale, qint64(point.in) + point.out);
    const double slot = width / points.size();
    // With two points over width 100, a slot is 50 wide, the bar is capped at 18 and starts 16
    // into its slot.
    const double b = std::clamp(0.62 * slot, 1.5, 18.0);
    bars.reserve(points.size());
    for (int i = 0; i < points.size(); ++i) {
        const double x = i * slot + (slot - b) / 2;
        const double hIn = points[i].in * height / scale;
        const double hOut = points[i].out * height / scale;
        BarGeometry bar;
        bar.radius = b / 3;
        if (hIn > 0)
            bar.received = QRectF(x, height - hIn, b, hIn);
        // The sent part sits on top of the received one, as y grows downwards. With height 100,
        // scale 4, in 3 and out 1, received runs from y 25 to 100 and sent from 0 to 25.
        if (hOut > 0)
            bar.sent = QRectF(x, height - std::max(0.0, hIn) - hOut, b, hOut);
        bars << bar;
    }
    return bars;
}

} // namespace zerya::dashboard::sections
