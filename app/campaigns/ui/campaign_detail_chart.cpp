#include "campaigns/ui/campaign_detail_chart.h"

#include "common/theme/zerya_theme.h"
#include "templates/models/chart_scale.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace zerya::ui {

namespace {

const QColor kChartSent(0x60, 0x7D, 0x8B);
const QColor kChartGridLine(0x80, 0x80, 0x80, 0x33);
const QColor kChartLabel(0x9E, 0x9E, 0x9E);

} // namespace

CampaignDetailChart::CampaignDetailChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("campaignChart"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CampaignDetailChart::setSeries(const QList<models::TemplateDailyPoint>& series)
{
    if (series.isSharedWith(m_series))
        return;
    m_series = series;
    update();
}

QSize CampaignDetailChart::sizeHint() const
{
    return {320, kHeight};
}

CampaignDetailChart::Axis CampaignDetailChart::axisFor(const QList<models::TemplateDailyPoint>& series)
{
    qint64 largest = 1;
    for (const auto& p : series)
        largest = std::max({largest, p.sent, p.delivered, p.read, p.clicked});
    Axis axis;
    axis.top = models::niceAxisMax(static_cast<double>(largest));
    axis.grid = models::axisGridValues(axis.top, 2);
    return axis;
}

QList<int> CampaignDetailChart::labelledPoints(int count)
{
    QList<int> out;
    if (count <= 0)
        return out;
    for (const int i : {0, count / 2, count - 1}) {
        if (!out.contains(i))
            out << i;
    }
    return out;
}

double CampaignDetailChart::pointX(int i, int count, double plotWidth)
{
    if (count <= 1)
        return kLeft + plotWidth / 2;
    return kLeft + plotWidth * i / (count - 1);
}

QList<QColor> CampaignDetailChart::seriesColours()
{
    return {kChartSent, theme::successGreen(), theme::brandRed(), theme::accentPurple()};
}

void CampaignDetailChart::paintEvent(QPaintEvent*)
{
    const double w = width() - (kLeft + kRight);
    const double h = height() - (kTop + kBottom);
    if (w <= 0 || h <= 0 || m_series.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const Axis axis = axisFor(m_series);
    const double top = static_cast<double>(axis.top);
    auto y = [&](double v) { return kTop + h - v / top * h; };

    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    const QFontMetrics metrics(small);
    for (const qint64 value : axis.grid) {
        const double lineY = y(static_cast<double>(value));
        painter.setPen(QPen(kChartGridLine, 1));
        painter.drawLine(QPointF(kLeft, lineY), QPointF(width() - kRight, lineY));
        const QString text = QString::number(value);
        const int textWidth = metrics.horizontalAdvance(text);
        painter.setPen(kChartLabel);
        painter.drawText(QRectF(kLeft - 4 - textWidth, lineY - 5, textWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }

    const int n = static_cast<int>(m_series.size());
    const QList<QColor> colours = seriesColours();
    const qint64 models::TemplateDailyPoint::* members[] = {
        &models::TemplateDailyPoint::sent, &models::TemplateDailyPoint::delivered,
        &models::TemplateDailyPoint::read, &models::TemplateDailyPoint::clicked};
    for (int s = 0; s < 4; ++s) {
        QPolygonF line;
        for (int i = 0; i < n; ++i)
            line << QPointF(pointX(i, n, w), y(static_cast<double>(m_series[i].*members[s])));
        painter.setPen(QPen(colours[s], 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours[s]);
        for (const QPointF& point : line)
            painter.drawEllipse(point, 2.5, 2.5);
    }

    painter.setPen(kChartLabel);
    for (const int i : labelledPoints(n)) {
        const QString text = m_series[i].start.toString(QStringLiteral("d/MM"));
        const int textWidth = metrics.horizontalAdvance(text);
        double left = pointX(i, n, w) - textWidth / 2.0;
        left = std::max(0.0, std::min(left, static_cast<double>(width() - textWidth)));
        painter.drawText(QRectF(left, height() - 17, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         text);
    }
}

} // namespace zerya::ui
