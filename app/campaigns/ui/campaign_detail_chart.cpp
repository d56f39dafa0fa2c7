/*
 * Feeds the base line chart with one date per point and four lines, one per count. Lines and
 * colours are paired by index, so linesOf() and seriesColours() must keep the same order, which
 * the campaign screen's legend follows too.
 */
#include "campaigns/ui/campaign_detail_chart.h"

#include "common/theme/zerya_theme.h"

namespace zerya::ui {

namespace {

} // namespace

CampaignDetailChart::CampaignDetailChart(QWidget* parent) : DayLineChart(parent)
{
    setObjectName(QStringLiteral("campaignChart"));
}

void CampaignDetailChart::setSeries(const QList<models::TemplateDailyPoint>& series)
{
    // m_series keeps its own reference to the last list, so shared data means unchanged content;
    // the detail screen may hand over the same list at each rebuild without causing a repaint.
    if (series.isSharedWith(m_series))
        return;
    m_series = series;
    QList<QDate> days;
    days.reserve(series.size());
    for (const auto& p : series)
        days << p.start.date();
    setData(std::move(days), linesOf(series));
}

QList<DayLineChart::Series> CampaignDetailChart::linesOf(const QList<models::TemplateDailyPoint>& series)
{
    const QList<QColor> colours = seriesColours();
    const qint64 models::TemplateDailyPoint::* members[] = {
        &models::TemplateDailyPoint::sent, &models::TemplateDailyPoint::delivered,
        &models::TemplateDailyPoint::read, &models::TemplateDailyPoint::clicked};
    QList<Series> lines;
    for (int s = 0; s < 4; ++s) {
        Series line{colours[s], {}};
        for (const auto& p : series)
            line.values << p.*members[s];
        lines << line;
    }
    return lines;
}

DayLineChart::Axis CampaignDetailChart::axisFor(const QList<models::TemplateDailyPoint>& series)
{
    return DayLineChart::axisFor(linesOf(series));
}

QList<QColor> CampaignDetailChart::seriesColours()
{
    return {theme::neutralBlueGrey(), theme::successGreen(), theme::brandRed(), theme::accentPurple()};
}

} // namespace zerya::ui
