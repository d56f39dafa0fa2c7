#include "dashboard/ui/dashboard_sections.h"

#include "common/theme/zerya_theme.h"
#include "dashboard/services/dashboard_pdf.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/texte_borne.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::dashboard {

namespace sections {

QColor red() { return theme::brandRed(); }
QColor green() { return theme::greenFill(); }
QColor orange() { return theme::orangeFill(); }
QColor grey() { return theme::neutralGrey(); }

} // namespace sections

namespace {

using theme::ThemeData;
using theme::ZeryaTheme;

constexpr double dsKpiMinCard = 190;
constexpr double dsKpiGap = 10;
constexpr double dsReceivedOpacity = 0.45;
constexpr int dsLabelColumn = 118;

enum class DsTone { text, hint };

// Fractional sizes in pixels, through points.
void dsSetFont(QWidget* widget, double px, int weight)
{
    QFont f = widget->font();
    f.setPointSizeF(px * 72.0 / std::max(1, widget->logicalDpiY()));
    f.setWeight(QFont::Weight(weight));
    widget->setFont(f);
}

// The colour of a text: its own when given, else the theme's.
void dsColour(QWidget* widget, DsTone tone, const QColor& own = {})
{
    ZeryaTheme::styleWith(widget, [tone, own](const ThemeData& t) {
        const QColor c = own.isValid() ? own : (tone == DsTone::hint ? t.hint : t.onSurface);
        return QStringLiteral("color: %1; background: transparent;").arg(theme::css(c));
    });
}

QLabel* dsLabel(const QString& text, double px, int weight, QWidget* parent, DsTone tone = DsTone::text,
                const QColor& own = {}, bool wrap = true)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    dsSetFont(label, px, weight);
    dsColour(label, tone, own);
    return label;
}

// One line, cut with an ellipsis.
ui::ElidedLabel* dsElided(const QString& text, double px, int weight, QWidget* parent, DsTone tone = DsTone::text)
{
    auto* label = new ui::ElidedLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    dsSetFont(label, px, weight);
    dsColour(label, tone);
    return label;
}

// A table cell: at most two lines, the last cut with an ellipsis, at the
// start or the end of its share.
class DsCell : public ui::TexteBorne {
public:
    DsCell(const QString& text, bool atEnd, QWidget* parent) : ui::TexteBorne(text, 2, parent)
    {
        setAlignment((atEnd ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        const QRect area = contentsRect();
        const QFontMetrics fm = fontMetrics();
        const Qt::Alignment h = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
        int y = area.top() + fm.ascent();
        for (const QString& line : lignesPour(width())) {
            const int x = (h & Qt::AlignRight) ? area.right() + 1 - fm.horizontalAdvance(line) : area.left();
            p.drawText(x, y, line);
            y += fm.lineSpacing();
        }
    }
};

// A rounded track filled from the start over `fraction` of its length.
class DsRatioBar : public QWidget {
public:
    DsRatioBar(double fraction, QColor fill, QWidget* parent)
        : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_fill(std::move(fill))
    {
        setObjectName(QStringLiteral("ratioBar"));
        setProperty("fraction", m_fraction);
        setProperty("fill", m_fill);
        setFixedHeight(14);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ZeryaTheme::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        p.setBrush(ZeryaTheme::current().divider);
        p.drawRoundedRect(track, 4, 4);
        if (m_fraction <= 0)
            return;
        QRectF filled = track;
        filled.setWidth(track.width() * m_fraction);
        if (layoutDirection() == Qt::RightToLeft)
            filled.moveRight(track.right());
        p.setBrush(m_fill);
        p.drawRoundedRect(filled, std::min(4.0, filled.width() / 2), 4);
    }

private:
    double m_fraction;
    QColor m_fill;
};

// Texts centred on equal slots, one line each; an empty text leaves its
// slot empty. Painted so a label may spread over its neighbours' empty slots.
class DsSlotLabels : public QWidget {
public:
    DsSlotLabels(QStringList labels, QWidget* parent) : QWidget(parent), m_labels(std::move(labels))
    {
        setObjectName(QStringLiteral("slotLabels"));
        setProperty("labels", m_labels);
        dsSetFont(this, 9, 400);
        setFixedHeight(fontMetrics().height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ZeryaTheme::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_labels.isEmpty())
            return;
        QPainter p(this);
        p.setFont(font());
        p.setPen(ZeryaTheme::current().hint);
        const double slot = double(width()) / m_labels.size();
        const QFontMetrics fm = fontMetrics();
        for (int i = 0; i < m_labels.size(); ++i) {
            if (m_labels[i].isEmpty())
                continue;
            const int visual = layoutDirection() == Qt::RightToLeft ? m_labels.size() - 1 - i : i;
            const double centre = (visual + 0.5) * slot;
            const double w = fm.horizontalAdvance(m_labels[i]);
            const double x = std::clamp(centre - w / 2, 0.0, std::max(0.0, width() - w));
            p.drawText(QPointF(x, fm.ascent()), m_labels[i]);
        }
    }

private:
    QStringList m_labels;
};

// A small square of the legend.
class DsSwatch : public QWidget {
public:
    explicit DsSwatch(std::function<QColor()> colour, QWidget* parent) : QWidget(parent), m_colour(std::move(colour))
    {
        setFixedSize(10, 10);
        ZeryaTheme::follow(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour());
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    std::function<QColor()> m_colour;
};

QColor dsReceivedColour()
{
    QColor c = ZeryaTheme::current().hint;
    c.setAlphaF(dsReceivedOpacity);
    return c;
}

QVBoxLayout* dsColumn(QWidget* widget, int spacing = 0)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QString dsNum(qint64 value) { return QString::number(value); }

// A line of the prospect reaction or the funnel: the label column, the bar,
// then the number columns.
struct DsBarLine {
    QWidget* row = nullptr;
    QHBoxLayout* line = nullptr;
};

DsBarLine dsBarLine(QWidget* parent)
{
    DsBarLine l;
    l.row = new QWidget(parent);
    l.line = new QHBoxLayout(l.row);
    l.line->setContentsMargins(0, theme::space::narrow, 0, theme::space::narrow);
    l.line->setSpacing(0);
    return l;
}

void dsAddFixed(const DsBarLine& l, QWidget* widget, int width)
{
    // An ignored hint would give the column no room in the line.
    widget->setSizePolicy(QSizePolicy::Fixed, widget->sizePolicy().verticalPolicy());
    widget->setFixedWidth(width);
    l.line->addWidget(widget);
}

void dsAddBar(const DsBarLine& l, double fraction, const QColor& fill)
{
    l.line->addWidget(new DsRatioBar(fraction, fill, l.row), 1);
}

QLabel* dsNumberAtEnd(const QString& text, double px, int weight, QWidget* parent, DsTone tone = DsTone::text)
{
    QLabel* label = dsLabel(text, px, weight, parent, tone, {}, false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// One column of a table of the report's items: its header, its share of the
// width and its cell for an item.
template<class Item>
struct DsTableColumn {
    QString header;
    int weight = 1;
    QString (*cell)(const Item&) = nullptr;
};

// The report's items as a table, one row an item in their order.
template<class Item>
sections::Table* dsItemTable(const QList<Item>& items, std::initializer_list<DsTableColumn<Item>> columns,
                             QWidget* parent)
{
    QStringList header;
    QList<int> weights;
    for (const DsTableColumn<Item>& column : columns) {
        header << column.header;
        weights << column.weight;
    }
    QList<QStringList> rows;
    rows.reserve(items.size());
    for (const Item& item : items) {
        QStringList cells;
        for (const DsTableColumn<Item>& column : columns)
            cells << column.cell(item);
        rows << cells;
    }
    return new sections::Table(header, rows, weights, parent);
}

} // namespace

namespace sections {

int kpiColumns(double width)
{
    const double columns = std::floor(width / dsKpiMinCard);
    if (!(columns >= 2))
        return 2;
    return int(std::min(columns, 5.0));
}

double kpiCardWidth(double width, int columns) { return (width - (columns - 1) * dsKpiGap) / columns; }

QList<KpiFigure> kpiCards(const models::AnalyticsReport& report)
{
    const models::ReportTotals& t = report.totals;
    const models::ResponseStats& r = report.response;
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
    const qint64 emails = qint64(t.emailsIn) + t.emailsOut;
    if (emails > 0)
        cards.append({QStringLiteral("E-mails"), dsNum(emails), QStringLiteral("alternate_email"),
                      dsNum(t.emailsIn) + QStringLiteral(" reçus · ") + dsNum(t.emailsOut) + QStringLiteral(" envoyés"),
                      {}});
    return cards;
}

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
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QStringList dayLabels(const QList<models::DayPoint>& days)
{
    const int n = int(days.size());
    const int step = std::clamp((n + 7) / 8, 1, 999);
    QStringList labels;
    labels.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString& date = days[i].date;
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
    for (int i = 0; i < hours.size(); ++i)
        labels << (i % 3 == 0 ? dsNum(hours[i].hour) + QStringLiteral("h") : QString());
    return labels;
}

QList<BarGeometry> barGeometry(const QList<BarPoint>& points, double width, double height)
{
    QList<BarGeometry> bars;
    if (points.isEmpty())
        return bars;
    qint64 scale = 1;
    for (const BarPoint& point : points)
        scale = std::max(scale, qint64(point.in) + point.out);
    const double slot = width / points.size();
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
        if (hOut > 0)
            bar.sent = QRectF(x, height - std::max(0.0, hIn) - hOut, b, hOut);
        bars << bar;
    }
    return bars;
}

// --- Shared views ---

Section::Section(const QString& title, const QString& text, QWidget* content, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("dashboardSection"));
    setProperty("title", title);
    setAttribute(Qt::WA_StyledBackground);
    ZeryaTheme::styleWith(this, [](const ThemeData& t) {
        return QStringLiteral("QFrame#dashboardSection { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(theme::css(t.surface), theme::css(t.divider));
    });
    QVBoxLayout* column = dsColumn(this);
    column->setContentsMargins(theme::space::roomy, theme::space::m, theme::space::roomy, theme::space::roomy);
    QLabel* heading = dsLabel(title, 15, 700, this);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    column->addWidget(heading);
    if (!text.isEmpty()) {
        column->addSpacing(theme::space::xxs);
        QLabel* under = dsLabel(text, 12, 400, this, DsTone::hint);
        under->setObjectName(QStringLiteral("sectionText"));
        column->addWidget(under);
    }
    column->addSpacing(theme::space::m);
    if (content) {
        content->setParent(this);
        column->addWidget(content);
    }
}

Table::Table(const QStringList& header, const QList<QStringList>& rows, const QList<int>& weights, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardTable"));
    QVBoxLayout* column = dsColumn(this);
    const auto line = [&weights](QWidget* holder, const QStringList& cells, bool head) {
        auto* cellsLine = new QHBoxLayout(holder);
        cellsLine->setContentsMargins(0, theme::space::tight, 0, theme::space::tight);
        cellsLine->setSpacing(theme::space::tight);
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new DsCell(cells[c], c > 0, holder);
            dsSetFont(cell, head ? 11.5 : 13, head ? 600 : 400);
            dsColour(cell, head ? DsTone::hint : DsTone::text);
            cellsLine->addWidget(cell, std::max(1, weights.value(c, 1)));
        }
    };
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("tableHeader"));
    line(head, header, true);
    column->addWidget(head);
    column->addWidget(ZeryaTheme::divider(this));
    for (int r = 0; r < rows.size(); ++r) {
        auto* row = new ui::TapFrame(this);
        row->setObjectName(QStringLiteral("tableRow%1").arg(r));
        line(row, rows[r], false);
        column->addWidget(row);
        m_rows << row;
    }
}

void Table::setRowTap(int row, std::function<void()> onTap)
{
    auto* frame = static_cast<ui::TapFrame*>(m_rows.value(row));
    if (!frame)
        return;
    frame->onTap = std::move(onTap);
    frame->setCursor(Qt::PointingHandCursor);
}

KpiCard::KpiCard(const KpiFigure& figure, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("kpiCard"));
    setProperty("label", figure.label);
    setAttribute(Qt::WA_StyledBackground);
    ZeryaTheme::styleWith(this, [](const ThemeData& t) {
        return QStringLiteral("QFrame#kpiCard { background: transparent; border: 1px solid %1; border-radius: 12px; }")
            .arg(theme::css(t.divider));
    });
    QVBoxLayout* column = dsColumn(this);
    column->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* top = new QHBoxLayout;
    top->setSpacing(theme::space::tight);
    top->addWidget(ui::icons::glyphLabel(figure.icon, {}, 16, this));
    top->addWidget(dsElided(figure.label, 11.5, 400, this, DsTone::hint), 1);
    column->addLayout(top);
    column->addSpacing(theme::space::tight);
    QLabel* value = dsLabel(figure.value, 22, 800, this, DsTone::text, figure.valueColour.value_or(QColor()), false);
    value->setObjectName(QStringLiteral("kpiValue"));
    column->addWidget(value);
    if (!figure.note.isEmpty()) {
        ui::ElidedLabel* note = dsElided(figure.note, 11, 400, this, DsTone::hint);
        note->setObjectName(QStringLiteral("kpiNote"));
        column->addWidget(note);
    }
    column->addStretch(1);
}

BarsPainter::BarsPainter(QList<BarPoint> points, int height, QWidget* parent)
    : QWidget(parent), m_points(std::move(points))
{
    setObjectName(QStringLiteral("barsPainter"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The received colour comes from the theme.
    ZeryaTheme::follow(this, [this] { update(); });
}

void BarsPainter::setPoints(QList<BarPoint> points)
{
    if (points == m_points)
        return;
    m_points = std::move(points);
    update();
}

void BarsPainter::paintEvent(QPaintEvent*)
{
    if (m_points.isEmpty())
        return;
    QPainter p(this);
    const double w = width();
    const double h = height() - 1; // the base line stays inside the widget
    p.setPen(QPen(ZeryaTheme::current().divider, 1));
    for (const double y : {0.5, std::round(h / 2) + 0.5, h + 0.5})
        p.drawLine(QPointF(0, y), QPointF(w, y));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    const auto placed = [mirrored, w](QRectF r) {
        if (mirrored)
            r.moveLeft(w - r.right());
        return r;
    };
    const QColor received = dsReceivedColour();
    for (const BarGeometry& bar : barGeometry(m_points, w, h)) {
        if (!bar.received.isEmpty()) {
            p.setBrush(received);
            p.drawRect(placed(bar.received));
        }
        if (!bar.sent.isEmpty()) {
            const QRectF r = placed(bar.sent);
            const double radius = std::min({bar.radius, r.height(), r.width() / 2});
            QPainterPath path;
            path.moveTo(r.bottomLeft());
            path.lineTo(r.left(), r.top() + radius);
            path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
            path.lineTo(r.bottomRight());
            path.closeSubpath();
            p.setBrush(red());
            p.drawPath(path);
        }
    }
}

Legend::Legend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chartLegend"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addStretch(1);
    line->addWidget(new DsSwatch(dsReceivedColour, this), 0, Qt::AlignVCenter);
    line->addSpacing(theme::space::narrow);
    line->addWidget(dsLabel(QStringLiteral("Reçus"), 11.5, 400, this, DsTone::text, {}, false));
    line->addSpacing(theme::space::l);
    line->addWidget(new DsSwatch(red, this), 0, Qt::AlignVCenter);
    line->addSpacing(theme::space::narrow);
    line->addWidget(dsLabel(QStringLiteral("Envoyés"), 11.5, 400, this, DsTone::text, {}, false));
    line->addStretch(1);
}

namespace {

// A bar chart's column: the received and sent bars of each point over their
// slot labels, or "Aucune activité." without points.
template<class Point>
QVBoxLayout* dsBarsColumn(QWidget* chart, const QList<Point>& points, int height, const QStringList& labels)
{
    QVBoxLayout* column = dsColumn(chart);
    if (points.isEmpty()) {
        QLabel* none = dsLabel(QStringLiteral("Aucune activité."), 13, 400, chart, DsTone::hint);
        none->setObjectName(QStringLiteral("noActivity"));
        column->addWidget(none);
        return nullptr;
    }
    QList<BarPoint> bars;
    bars.reserve(points.size());
    for (const Point& point : points)
        bars << BarPoint{point.in, point.out};
    column->addWidget(new BarsPainter(std::move(bars), height, chart));
    column->addSpacing(theme::space::xs);
    column->addWidget(new DsSlotLabels(labels, chart));
    return column;
}

} // namespace

DailyChart::DailyChart(const QList<models::DayPoint>& days, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dailyChart"));
    if (QVBoxLayout* column = dsBarsColumn(this, days, 150, dayLabels(days))) {
        column->addSpacing(theme::space::s);
        column->addWidget(new Legend(this));
    }
}

HourChart::HourChart(const QList<models::HourPoint>& hours, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hourChart"));
    dsBarsColumn(this, hours, 110, hourLabels(hours));
}

KpiGrid::KpiGrid(const models::AnalyticsReport& report, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kpiGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const KpiFigure& figure : kpiCards(report))
        m_cards << new KpiCard(figure, this);
    m_columns = kpiColumns(width());
}

int KpiGrid::heightForWidth(int width) const
{
    const int columns = kpiColumns(width);
    int total = 0;
    for (int start = 0; start < m_cards.size(); start += columns) {
        int rowHeight = 0;
        for (int i = start; i < std::min<int>(start + columns, m_cards.size()); ++i)
            rowHeight = std::max(rowHeight, m_cards[i]->sizeHint().height());
        total += rowHeight + (start > 0 ? int(dsKpiGap) : 0);
    }
    return total;
}

QSize KpiGrid::sizeHint() const
{
    const int w = int(dsKpiMinCard * 3 + dsKpiGap * 2);
    return {w, heightForWidth(w)};
}

QSize KpiGrid::minimumSizeHint() const { return {int(dsKpiMinCard), heightForWidth(std::max(1, width()))}; }

void KpiGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(event->size().width());
}

void KpiGrid::place(int width)
{
    m_columns = kpiColumns(width);
    const double cardWidth = kpiCardWidth(width, m_columns);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    int y = 0;
    for (int start = 0; start < m_cards.size(); start += m_columns) {
        const int end = std::min<int>(start + m_columns, m_cards.size());
        int rowHeight = 0;
        for (int i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, m_cards[i]->sizeHint().height());
        for (int i = start; i < end; ++i) {
            const double left = (i - start) * (cardWidth + dsKpiGap);
            const int x = int(std::round(mirrored ? width - left - cardWidth : left));
            const int right = int(std::round((mirrored ? width - left : left + cardWidth)));
            m_cards[i]->setGeometry(x, y, right - x, rowHeight); // one height per line of cards
        }
        y += rowHeight + int(dsKpiGap);
    }
}

// --- Section contents ---

QWidget* kpiGrid(const models::AnalyticsReport& report, QWidget* parent) { return new KpiGrid(report, parent); }

QWidget* statuses(const models::AnalyticsReport& report, QWidget* parent)
{
    auto* tiles = new QWidget(parent);
    tiles->setObjectName(QStringLiteral("statusTiles"));
    auto* line = new QHBoxLayout(tiles);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const struct {
        const char* label;
        int value;
        QColor colour;
    } kinds[] = {{"Ouvertes", report.open, red()}, {"En attente", report.pending, orange()},
                 {"Résolues", report.resolved, green()}};
    for (const auto& kind : kinds) {
        auto* tile = new QFrame(tiles);
        tile->setObjectName(QStringLiteral("statusTile"));
        tile->setAttribute(Qt::WA_StyledBackground);
        QColor back = kind.colour;
        back.setAlphaF(0.12);
        tile->setStyleSheet(QStringLiteral("QFrame#statusTile { background: %1; border-radius: 10px; }")
                                .arg(theme::css(back)));
        QVBoxLayout* column = dsColumn(tile);
        column->setContentsMargins(0, theme::space::m, 0, theme::space::m);
        QLabel* number = dsLabel(dsNum(kind.value), 20, 800, tile, DsTone::text, kind.colour, false);
        number->setAlignment(Qt::AlignCenter);
        column->addWidget(number);
        QLabel* label = dsLabel(QString::fromUtf8(kind.label), 12, 400, tile);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        auto* holder = new QWidget(tiles);
        auto* margin = new QHBoxLayout(holder);
        margin->setContentsMargins(theme::space::xs, 0, theme::space::xs, 0);
        margin->addWidget(tile);
        line->addWidget(holder, 1);
    }
    return tiles;
}

QWidget* reactivity(const models::AnalyticsReport& report, QWidget* parent)
{
    const models::ResponseStats& r = report.response;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("reactivity"));
    QVBoxLayout* column = dsColumn(box);
    const auto row = [box, column](const QString& label, const QString& value, const QString& hint) {
        auto* line = new QWidget(box);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, theme::space::narrow, 0, theme::space::narrow);
        layout->setSpacing(theme::space::m);
        auto* start = new QVBoxLayout;
        start->setSpacing(0);
        start->addWidget(dsLabel(label, 13.5, 400, line));
        if (!hint.isEmpty())
            start->addWidget(dsLabel(hint, 11, 400, line, DsTone::hint));
        layout->addLayout(start, 1);
        QLabel* v = dsLabel(value, 14.5, 700, line, DsTone::text, {}, false);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(v);
        column->addWidget(line);
    };
    row(QStringLiteral("Première réponse — médiane"), ReportExport::duration(r.firstResponseMedianSec),
        QStringLiteral("La moitié des clients sont pris en charge plus vite"));
    row(QStringLiteral("Première réponse — moyenne"), ReportExport::duration(r.firstResponseAvgSec), {});
    row(QStringLiteral("Première réponse — 90e centile"), ReportExport::duration(r.firstResponseP90Sec),
        QStringLiteral("Le pire vécu client, hors 10 % de cas extrêmes"));
    row(QStringLiteral("Toutes réponses — médiane"), ReportExport::duration(r.replyMedianSec),
        QStringLiteral("Rythme d'échange une fois la conversation lancée"));
    column->addSpacing(theme::space::s + theme::space::hairline);
    column->addWidget(ZeryaTheme::divider(box));
    column->addSpacing(theme::space::snug);
    row(QStringLiteral("Conversations répondues"), dsNum(r.answeredConversations), {});
    row(QStringLiteral("Restées sans réponse"), dsNum(r.awaitingConversations), {});
    row(QStringLiteral("Taux de réponse"), ReportExport::percent(r.responseRate), {});
    return box;
}

QWidget* prospectReaction(const models::AnalyticsReport& report, QWidget* parent)
{
    const models::ReactivityStats& stats = report.reactivity;
    struct Row {
        QString label;
        int count;
        bool silent;
    };
    QList<Row> rows;
    for (const models::ReactivityBucket& bucket : stats.buckets)
        rows << Row{bucket.key, bucket.count, false};
    if (stats.silent > 0)
        rows << Row{QStringLiteral("Aucune réponse"), stats.silent, true};
    int scale = 1;
    for (const Row& row : rows)
        scale = std::max(scale, row.count);

    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("prospectReaction"));
    QVBoxLayout* column = dsColumn(box);
    for (const Row& row : rows) {
        const DsBarLine l = dsBarLine(box);
        dsAddFixed(l, dsElided(row.label, 12.5, 400, l.row), dsLabelColumn);
        dsAddBar(l, double(row.count) / scale, row.silent ? grey() : red());
        dsAddFixed(l, dsNumberAtEnd(dsNum(row.count), 13, 700, l.row), 46);
        column->addWidget(l.row);
    }
    column->addSpacing(theme::space::s);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(theme::space::m);
    const QString median = stats.medianSec ? shortDuration(*stats.medianSec) : QStringLiteral("—");
    foot->addWidget(dsLabel(QStringLiteral("Délai médian : ") + median, 11.5, 400, box, DsTone::hint), 1);
    if (stats.replyRate) {
        QLabel* rate = dsLabel(QStringLiteral("Taux de réponse : ") + oneDecimal(*stats.replyRate) + QStringLiteral(" %"),
                               11.5, 400, box, DsTone::hint, {}, false);
        rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        foot->addWidget(rate);
    }
    column->addLayout(foot);
    return box;
}

QWidget* funnel(const models::AnalyticsReport& report, QWidget* parent)
{
    int scale = 1;
    for (const models::StageCount& stage : report.byStage)
        scale = std::max(scale, stage.count);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("funnel"));
    QVBoxLayout* column = dsColumn(box);
    for (const models::StageCount& stage : report.byStage) {
        const DsBarLine l = dsBarLine(box);
        auto* name = new QWidget(l.row);
        auto* nameLine = new QHBoxLayout(name);
        nameLine->setContentsMargins(0, 0, 0, 0);
        nameLine->setSpacing(theme::space::xs);
        QColor fill = red();
        if (stage.isWon) {
            fill = green();
            QLabel* icon = ui::icons::glyphLabel(u"emoji_events", green(), 14, name);
            icon->setObjectName(QStringLiteral("wonIcon"));
            nameLine->addWidget(icon);
        } else if (stage.isLost) {
            fill = grey();
            QLabel* icon = ui::icons::glyphLabel(u"cancel", grey(), 14, name);
            icon->setObjectName(QStringLiteral("lostIcon"));
            nameLine->addWidget(icon);
        }
        nameLine->addWidget(dsElided(stage.stage, 12.5, 400, name), 1);
        const QString age =
            stage.ageMedianDays ? oneDecimal(*stage.ageMedianDays) + QStringLiteral(" j") : QStringLiteral("—");
        dsAddFixed(l, name, dsLabelColumn);
        dsAddBar(l, double(stage.count) / scale, fill);
        dsAddFixed(l, dsNumberAtEnd(dsNum(stage.count), 13, 700, l.row), 38);
        dsAddFixed(l, dsNumberAtEnd(age, 11.5, 400, l.row, DsTone::hint), 58);
        column->addWidget(l.row);
    }
    column->addSpacing(theme::space::tight);
    QLabel* caption =
        dsLabel(QStringLiteral("Dossiers · ancienneté médiane dans l'étape"), 11, 400, box, DsTone::hint);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(caption);
    return box;
}

QWidget* automation(const models::AnalyticsReport& report, QWidget* parent)
{
    const models::AutomationStats& stats = report.automation;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("automation"));
    QVBoxLayout* column = dsColumn(box);
    QString head = dsNum(stats.autoStagedTotal) + QStringLiteral(" dossier(s) classé(s) par le moteur");
    if (stats.autoStagedShare)
        head += QStringLiteral(" · ") + oneDecimal(*stats.autoStagedShare) + QStringLiteral(" % des dossiers actifs");
    column->addWidget(dsLabel(head, 13, 600, box));
    if (stats.autoStagedPeriod >= 1) {
        column->addSpacing(theme::space::xxs);
        column->addWidget(dsLabel(QStringLiteral("dont ") + dsNum(stats.autoStagedPeriod) +
                                      QStringLiteral(" sur la période analysée"),
                                  11.5, 400, box, DsTone::hint));
    }
    column->addSpacing(theme::space::snug);
    using Reason = models::AutomationReason;
    column->addWidget(dsItemTable<Reason>(
        stats.byReason,
        {{QStringLiteral("Déclencheur"), 4, [](const Reason& r) { return r.label(); }},
         {QStringLiteral("Dossiers"), 1, [](const Reason& r) { return dsNum(r.count); }}},
        box));
    return box;
}

QWidget* lossReasons(const models::AnalyticsReport& report, QWidget* parent)
{
    using Lost = models::LostReasonCount;
    return dsItemTable<Lost>(report.byLostReason,
                             {{QStringLiteral("Motif"), 4, [](const Lost& l) { return l.reason; }},
                              {QStringLiteral("Dossiers"), 1, [](const Lost& l) { return dsNum(l.count); }}},
                             parent);
}

QWidget* agentTable(const models::AnalyticsReport& report, OpenAgent openAgent, QWidget* parent)
{
    using Agent = models::AgentStats;
    Table* table = dsItemTable<Agent>(
        report.byAgent,
        {{QStringLiteral("Agent"), 3, [](const Agent& a) { return a.name; }},
         {QStringLiteral("Conv."), 1, [](const Agent& a) { return dsNum(a.conversations); }},
         {QStringLiteral("Envoyés"), 1, [](const Agent& a) { return dsNum(a.messagesOut); }},
         {QStringLiteral("1re rép."), 2, [](const Agent& a) { return ReportExport::duration(a.firstResponseMedianSec); }},
         {QStringLiteral("Résolues"), 1, [](const Agent& a) { return dsNum(a.resolved); }},
         {QStringLiteral("Clients"), 1, [](const Agent& a) { return dsNum(a.conversions); }}},
        parent);
    for (int i = 0; i < report.byAgent.size(); ++i) {
        const Agent& agent = report.byAgent[i];
        if (!agent.uid || agent.uid->isEmpty() || !openAgent)
            continue;
        table->setRowTap(i, [openAgent, uid = *agent.uid, name = agent.name] { openAgent(uid, name); });
    }
    return table;
}

QWidget* campaignTable(const models::AnalyticsReport& report, QWidget* parent)
{
    using Campaign = models::CampaignStats;
    return dsItemTable<Campaign>(
        report.byCampaign,
        {{QStringLiteral("Campagne"), 4, [](const Campaign& c) { return c.title; }},
         {QStringLiteral("Contacts"), 1, [](const Campaign& c) { return dsNum(c.contacts); }},
         {QStringLiteral("Nouveaux"), 1, [](const Campaign& c) { return dsNum(c.newContacts); }},
         {QStringLiteral("Clients"), 1, [](const Campaign& c) { return dsNum(c.conversions); }},
         {QStringLiteral("Taux"), 1, [](const Campaign& c) { return ReportExport::percent(c.rate()); }}},
        parent);
}

} // namespace sections

DashboardSections::DashboardSections(const models::AnalyticsReport& report, Blocks blocks, QWidget* parent)
    : QWidget(parent)
{
    using namespace sections;
    setObjectName(QStringLiteral("dashboardSections"));
    QVBoxLayout* column = dsColumn(this);
    const auto add = [this, column](const QString& title, const QString& text, QWidget* content) {
        column->addSpacing(theme::space::m);
        column->addWidget(new Section(title, text, content, this));
    };

    if (blocks.withoutConversations) {
        auto* none = new QLabel(QStringLiteral("Aucune conversation sur cette période — élargissez les dates ou "
                                               "retirez les filtres."),
                                this);
        none->setObjectName(QStringLiteral("dashboardNoConversation"));
        none->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        column->addWidget(none);
    } else {
        column->addWidget(kpiGrid(report, this));
    }
    column->addSpacing(theme::space::s);
    if (blocks.performance)
        add(QStringLiteral("Performance des commerciaux"), QStringLiteral("Visites, démos et ventes face aux objectifs fixés"),
            blocks.performance);
    if (blocks.finance)
        add(QStringLiteral("Rapport financier"), QStringLiteral("Ce qui est rentré, d'où, et ce que l'on attend"),
            blocks.finance);
    if (blocks.salesTrendCard) {
        column->addSpacing(theme::space::m);
        blocks.salesTrendCard->setParent(this);
        column->addWidget(blocks.salesTrendCard);
    }
    const auto addAgentPicker = [&] {
        if (blocks.agentPicker)
            add(QStringLiteral("Situation d'un agent"),
                QStringLiteral("Encaissements, contrats, objectifs — et sa caisse ou son suivi publicitaire s'il en a "
                               "la charge"),
                blocks.agentPicker);
    };
    const auto addLoyalty = [&] {
        if (blocks.loyalty && report.fidelisation.tracked != 0)
            add(QStringLiteral("Fidélisation des abonnés"),
                QStringLiteral("Dérivée des dates de fin d'abonnement — mise à jour automatiquement à chaque "
                               "réabonnement Dosra"),
                blocks.loyalty);
        else if (blocks.loyalty) {
            blocks.loyalty->setParent(this); // handed over, shown only for followed subscribers
            blocks.loyalty->hide();
        }
    };
    if (blocks.withoutConversations) {
        addAgentPicker();
        addLoyalty();
        return;
    }
    add(QStringLiteral("Réactivité"), QStringLiteral("Le temps qu'un client attend avant d'être pris en charge"),
        reactivity(report));
    add(QStringLiteral("Activité quotidienne"), QStringLiteral("Messages reçus et envoyés, jour par jour"),
        new DailyChart(report.byDay));
    add(QStringLiteral("Heures de pointe"), QStringLiteral("Quand vos clients écrivent — pour caler les permanences"),
        new HourChart(report.byHour));
    if (!report.byStage.isEmpty())
        add(QStringLiteral("Entonnoir de vente"), QStringLiteral("Où sont les dossiers, et depuis combien de temps"),
            funnel(report));
    if (report.reactivity.replied != 0 || report.reactivity.silent != 0)
        add(QStringLiteral("Réaction des prospects"),
            QStringLiteral("Délai de leur toute première réponse — et ceux qui se taisent"), prospectReaction(report));
    if (report.automation.autoStagedTotal != 0)
        add(QStringLiteral("Classement automatique"),
            QStringLiteral("Ce qui a fait bouger les dossiers, sans intervention"), automation(report));
    if (!report.byLostReason.isEmpty())
        add(QStringLiteral("Pourquoi vous perdez"), QStringLiteral("Motifs déclarés à la sortie du pipeline"),
            lossReasons(report));
    if (!report.byAgent.isEmpty())
        add(QStringLiteral("Performance par agent"),
            QStringLiteral("Charge traitée et rapidité de prise en charge — touchez un agent pour ouvrir SON écran "
                           "d'activités"),
            agentTable(report, blocks.openAgent));
    addAgentPicker();
    if (!report.byCampaign.isEmpty())
        add(QStringLiteral("Campagnes publicitaires"),
            QStringLiteral("Ce que chaque pub Click to WhatsApp rapporte vraiment"), campaignTable(report));
    addLoyalty();
    add(QStringLiteral("Traitement"), {}, statuses(report));
    column->addSpacing(theme::space::s);
}

} // namespace zerya::dashboard
