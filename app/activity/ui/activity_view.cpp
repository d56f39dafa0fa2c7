/*
 * Supplies the shared parts of the activity sections: the period filters with their dates and
 * labels, the cards, notices and layouts, and the sheets that choose a period. A choice starts at
 * pickPeriodThen(), which asks for a filter, asks for two dates if that filter needs them, and
 * only then runs the caller's action. boundsFor() and periodLabel() turn the same filter and range
 * into the dates to load and the text to show. The widget builders keep no state: they return
 * objects that belong to the parent given or to the layout that receives them.
 */
#include "activity/ui/activity_view.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/models/nombre_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/date_range_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

constexpr int avCardRadius = 14;
constexpr int avCardIcon = 20;
constexpr int avCardValue = 22;

QColor avHint()
{
    return theme::ZeryaTheme::current().hint;
}

// The value of a card: one line, its type shrunk until it fits the width.
class AvFitLabel : public QWidget {
public:
    AvFitLabel(const QString& text, QColor colour, QWidget* parent)
        : QWidget(parent), m_text(text), m_colour(std::move(colour))
    {
        setObjectName(QStringLiteral("activityCardValue"));
        // With an ignored width the length of the text has no say in the layout: the card sets the
        // width and the painting adapts to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Measured at the full type size, so the label keeps its height when the text shrinks and
        // the cards of a row stay aligned.
        setFixedHeight(QFontMetrics(valueFont(avCardValue)).height());
        setToolTip(text);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override { return {QFontMetrics(valueFont(avCardValue)).horizontalAdvance(m_text), height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QFont font = valueFont(avCardValue);
        const int full = QFontMetrics(font).horizontalAdvance(m_text);
        // Scales the type by the room available. A text 200 px wide at size 22, in a label of 100
        // px, gives 22 * 100 / 200 = 11. In 30 px it would give 3, which is raised to 6. Rounding
        // down favours a text that fits, and the test on full avoids a division by zero.
        if (full > width() && full > 0)
            font.setPixelSize(std::max(6, int(std::floor(avCardValue * double(width()) / full))));
        QPainter painter(this);
        painter.setFont(font);
        painter.setPen(m_colour);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    // Measuring and painting both take their font from here; with another weight in one of them,
    // the computed width would not match the drawn text.
    QFont valueFont(int px) const
    {
        QFont f = font();
        f.setPixelSize(px);
        f.setWeight(QFont::ExtraBold);
        return f;
    }
    QString m_text;
    QColor m_colour;
};

QWidget* avCard(const QString& label, const QString& value, const QIcon& icon, bool muted, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("activityInfoCard"));
    const QColor colour = muted ? avHint() : theme::brandRed();
    QColor back = colour;
    back.setAlphaF(muted ? 0.06 : 0.07);
    QColor border = colour;
    border.setAlphaF(0.18);
    // Selecting by object name keeps the background and border on the card itself and off the
    // labels inside it.
    card->setStyleSheet(QStringLiteral("#activityInfoCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(theme::css(back), theme::css(border))
                            .arg(avCardRadius));
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::xs);
    auto* glyph = new QLabel(card);
    glyph->setPixmap(icon.pixmap(avCardIcon, avCardIcon));
    glyph->setFixedSize(avCardIcon, avCardIcon);
    lay->addWidget(glyph);
    lay->addWidget(new AvFitLabel(value, colour, card));
    auto* text = styledLabel(label, QStringLiteral("activityCardLabel"), card, 12, 400, {}, true);
    // At most two lines.
    text->setMaximumHeight(QFontMetrics(text->font()).lineSpacing() * 2 + 2);
    lay->addWidget(text);
    // Takes up the spare height when a taller neighbour stretches the card, so its content stays
    // at the top.
    lay->addStretch(1);
    return card;
}

} // namespace

QString intFilterLabel(IntFilter filter)
{
    switch (filter) {
    case IntFilter::Jour:
        return QStringLiteral("Aujourd'hui");
    case IntFilter::Semaine:
        return QStringLiteral("Cette semaine");
    case IntFilter::Mois:
        return QStringLiteral("Ce mois");
    case IntFilter::Plage:
        return QStringLiteral("Entre deux dates");
    }
    // Reached only by a value outside the four named filters, such as a bad cast from an integer.
    return {};
}

// The bounds are in local time. The day, week and month filters end at the present moment; a range
// ends with its last day.
std::pair<QDateTime, QDateTime> boundsFor(IntFilter filter, const std::optional<DateRange>& range,
                                          const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const auto midnight = [](QDate day) { return QDateTime(day, QTime(0, 0)); };
    switch (filter) {
    case IntFilter::Jour:
        return {midnight(today), local};
    case IntFilter::Semaine:
        // Qt numbers Monday as 1, so this goes back to Monday: on Wednesday the 12th, 1 - 3 = -2
        // days gives the 10th. On a Monday it adds 0.
        return {midnight(today.addDays(1 - today.dayOfWeek())), local};
    case IntFilter::Plage:
        // Only the days of the range count, not its times: both ends are widened to whole local
        // days, the last one up to 23:59:59. A range of a single day therefore covers that day and
        // is not empty.
        if (range) {
            const QDate first = range->start.toLocalTime().date();
            const QDate last = range->end.toLocalTime().date();
            return {midnight(first), QDateTime(last, QTime(23, 59, 59))};
        }
        // A range filter with no range yet is treated as the current month.
        [[fallthrough]];
    case IntFilter::Mois:
        break;
    }
    // From the first of the month at midnight until now.
    return {midnight(QDate(today.year(), today.month(), 1)), local};
}

// The dates are converted to local days as in boundsFor(), so the label names the same days as
// those loaded. Without a range the filter's general name stands in.
QString periodLabel(IntFilter filter, const std::optional<DateRange>& range)
{
    if (filter == IntFilter::Plage && range)
        return QStringLiteral("Du ") + models::dateTexte(range->start.toLocalTime().date()) + QStringLiteral(" au ")
               + models::dateTexte(range->end.toLocalTime().date());
    return intFilterLabel(filter);
}

// No value gives a dash, which keeps a figure that does not exist apart from a real 0 %. The value
// must already be a percentage: nothing here multiplies it by 100.
QString activityPct(std::optional<double> value)
{
    if (!value)
        return QStringLiteral("—");
    return models::fixe(*value, 1) + QStringLiteral(" %");
}

// The caller gives only the beginning of the sentence; the advice to pull down and retry is added
// here, so the text should not end with a full stop.
QWidget* sectionError(const QString& text, QWidget* parent)
{
    auto* label = styledLabel(text + QStringLiteral(" — tirez l'écran vers le bas pour réessayer."),
                              QStringLiteral("activitySectionError"), parent, 12, 400, {}, true);
    label->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    return label;
}

QLabel* capNotice(const QString& text, const QString& name, QWidget* parent)
{
    return styledLabel(text, name, parent, 12, 600, theme::warningOrange());
}

QLabel* countTruncatedNotice(const QString& name, QWidget* parent)
{
    return capNotice(QStringLiteral("Décompte incomplet : trop de fiches sur la période, ces chiffres sont un "
                                    "minimum."),
                     name, parent);
}

// Two layouts, one in the other: the outer one holds the section's margins and the inner one,
// returned, receives the content. The section must not have a layout yet, since Qt refuses a
// second one on the same widget.
QVBoxLayout* sectionBody(QWidget* section)
{
    auto* lay = new QVBoxLayout(section);
    lay->setContentsMargins(0, theme::space::m, 0, theme::space::s);
    lay->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(theme::space::xs);
    lay->addLayout(body);
    return body;
}

// Reserves a place in the body. What is added to the returned layout later appears there, even
// when the body has received other items after it. The spacing is copied so that the rows look the
// same in both.
QVBoxLayout* sectionContent(QVBoxLayout* body)
{
    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(body->spacing());
    body->addLayout(content);
    return content;
}

QLabel* sectionEmpty(const QString& text, const QString& name, QWidget* parent)
{
    QLabel* empty = styledLabel(text, name, parent, theme::text::label, 400, {}, true);
    empty->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    // The name is also the style selector, so it has to be a plain identifier without spaces or
    // the background would not apply.
    empty->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                             .arg(name, theme::css(theme::brandRed(0.06)))
                             .arg(theme::radius::l));
    return empty;
}

QWidget* sectionLoader(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("activitySectionLoader"));
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, theme::space::l, 0, theme::space::l);
    // Equal stretches on both sides keep the ring in the middle at any width.
    lay->addStretch(1);
    lay->addWidget(new ProgressRing(20, 2.2, box));
    lay->addStretch(1);
    return box;
}

QWidget* infoCard(const QString& label, const QString& value, const QIcon& icon, bool muted, QWidget* parent)
{
    return avCard(label, value, icon, muted, parent);
}

QWidget* statCard(const QString& label, qint64 value, const QIcon& icon, QWidget* parent)
{
    // QString::number() does not group digits: 12500 is shown as 12500. A caller that wants
    // separators formats the value itself and uses infoCard().
    return avCard(label, QString::number(value), icon, false, parent);
}

// Adding the cards to the layout makes them children of the row, which then frees them. The size
// policy they came with is replaced.
QWidget* cardRow(const QList<QWidget*>& cards, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("activityCardRow"));
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    for (QWidget* card : cards) {
        // Ignored width: equal shares whatever the texts; the row's height
        // is its tallest card's, and every card fills it.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        lay->addWidget(card, 1);
    }
    return row;
}

QWidget* filterHeader(std::function<void()> action, const QString& subtitle, const QString& title, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("activityFilterHeader"));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, theme::space::m, 0, theme::space::xs);
    lay->setSpacing(theme::space::xxs);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(styledLabel(title, QStringLiteral("activitySectionTitle"), box, 15, 700, theme::brandRed()), 1);
    auto* filter = new QPushButton(icons::icon(u"filter_list", theme::brandRed(), 18), QStringLiteral("Filtrer"), box);
    filter->setObjectName(QStringLiteral("activityFilterButton"));
    theme::ZeryaTheme::makeTextButton(filter);
    // Without an action the button stays visible but disabled.
    filter->setEnabled(bool(action));
    // An empty std::function would throw on a click, hence no connection in that case. With the
    // box as its context, the connection ends when the box is destroyed.
    if (action)
        QObject::connect(filter, &QPushButton::clicked, box, [action] { action(); });
    top->addWidget(filter, 0, Qt::AlignVCenter);
    lay->addLayout(top);
    lay->addWidget(styledLabel(subtitle, QStringLiteral("activitySectionSubtitle"), box, 12, 400, {}, true));
    return box;
}

// Gives the chosen filter, or nothing when the sheet is closed without a choice. Choosing the
// current filter again counts as a choice and returns it.
QCoro::Task<std::optional<IntFilter>> pickFilter(QWidget* from, QString title, IntFilter current)
{
    SheetOptions options;
    options.showDragHandle = true;
    // The title and current filter are captured by copy, so the builder does not depend on the
    // coroutine's own variables.
    const SheetBuilder rows = [title, current](ZeryaSheet& sheet) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("activityFilterSheet"));
        auto* lay = new QVBoxLayout(box);
        lay->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::m);
        lay->addWidget(styledLabel(title, QStringLiteral("activityFilterSheetTitle"), box, 13, 700, {}, true));
        for (const IntFilter f : kIntFilters) {
            auto* row = new QPushButton(
                icons::icon(f == IntFilter::Plage ? u"date_range" : u"event", avHint(), 20), intFilterLabel(f), box);
            row->setObjectName(QStringLiteral("activityFilter_%1").arg(int(f)));
            theme::ZeryaTheme::makeTextButton(row);
            // Marks the filter in use. The button paints its own icon and text; the layout inside
            // it only places the check at the right edge.
            if (f == current) {
                auto* inside = new QHBoxLayout(row);
                inside->setContentsMargins(0, 0, theme::space::m, 0);
                inside->addStretch(1);
                auto* check = new QLabel(row);
                check->setObjectName(QStringLiteral("activityFilterCheck"));
                check->setPixmap(icons::pixmap(u"check", theme::brandRed(), 20));
                inside->addWidget(check);
            }
            // The filter travels through the sheet's result as an integer and is turned back into
            // a filter after the await.
            QObject::connect(row, &QPushButton::clicked, box, [&sheet, f] { sheet.pop(int(f)); });
            lay->addWidget(row);
        }
        return box;
    };
    const QVariant picked = co_await showZeryaSheet(from, rows, options);
    // Tested before the conversion: toInt() on an invalid QVariant gives 0, which would pass for a
    // filter that nobody chose.
    if (!picked.isValid())
        co_return std::nullopt;
    co_return IntFilter(picked.toInt());
}

// The days offered run from 1 January three years back to today, so with today in 2025 they begin
// on 1 January 2022 and no future day can be chosen. The dialog opens on the current range, or on
// today's when there is none.
QCoro::Task<std::optional<DateRange>> pickRange(QWidget* from, QString helpText, std::optional<DateRange> current)
{
    const QDate today = zerya::now().toLocalTime().date();
    const QDate first(today.year() - 3, 1, 1);
    const std::optional<DateRange> initial = current ? current : std::optional<DateRange>(plageDuJour());
    std::optional<DateRange> chosen = co_await DateRangeDialog::pick(from, helpText, first, today, initial);
    co_return chosen;
}

// The action runs only when the whole choice is complete; closing either sheet or dialog leaves
// the period in use as it was.
QCoro::Task<void> pickPeriodThen(QWidget* from, QString title, IntFilter current, std::optional<DateRange> range,
                                 std::function<QCoro::Task<void>(PeriodChoice)> apply)
{
    QCoro::Task<std::optional<IntFilter>> picking = pickFilter(from, title, current);
    const std::optional<IntFilter> filter = co_await guarded(from, std::move(picking));
    if (!filter)
        co_return;
    // The range stays empty for the day, week and month filters, whose dates boundsFor() works out
    // from the present time.
    PeriodChoice choice{*filter, std::nullopt};
    if (*filter == IntFilter::Plage) {
        QCoro::Task<std::optional<DateRange>> ranging = pickRange(from, title, range);
        choice.range = co_await guarded(from, std::move(ranging));
        // Closing the date dialog also drops the filter just picked, so a range filter is not
        // applied without its dates.
        if (!choice.range)
            co_return;
    }
    QCoro::Task<void> applied = apply(choice);
    co_await std::move(applied);
}

} // namespace zerya::ui
