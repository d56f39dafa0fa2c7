/*
 * Shows one template's figures for a chosen period and rebuilds the page body each time its state
 * changes. Buttons, chips, F5 and the wheel change the period or ask for fresh data, and all lead
 * to load(), which fetches the figures in a coroutine and records either data or an error.
 * refresh() then turns the shared members (period, loading flag, error, data) into one body: a
 * ring, the error, the statistics or the empty page. A sequence number lets the latest load win
 * when several overlap. The helpers at the top build the labels, cards and bars those bodies are
 * made of.
 */
#include "templates/ui/template_analytics_screen.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "common/theme/zerya_theme.h"

#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr qint64 kStatsDaySecs = 24 * 60 * 60;
constexpr qint64 kLastDayCover = 23 * 60 * 60 + 59 * 60; // the last day up to 23:59
// Qt reports 120 units for one notch of an ordinary mouse wheel, so two notches upward reach 240.
// High-resolution wheels and touchpads send smaller steps, which eventFilter() adds up.
constexpr int kStatsPullThreshold = 240; // upward wheel travel that pulls a refresh
// The constructor makes one chip for each entry, in this order, and refresh() pairs chips and
// entries by index. buildEmpty() also offers 90 days by a literal of its own.
constexpr int kStatsPresets[] = {7, 30, 90};

// The series' colours, the same on the cards, the rates and the chart.

const QString kStatsLoadFailed = QStringLiteral("Chargement impossible.");

// Midnight in local time, since the period is made of the user's calendar days. isPreset()
// compares m_end with this value, so the period's end must be built the same way, with a time of
// exactly 00:00.
QDateTime statsTodayMidnight()
{
    return QDateTime(zerya::now().toLocalTime().date(), QTime(0, 0));
}

QString statsDayText(const QDateTime& day)
{
    return models::jourLongTexte(day.date());
}

QString statsCountText(qint64 value)
{
    // The locale is named rather than taken from the system, so thousands are grouped the French
    // way on every machine: 12345 reads as 12 345.
    return QLocale(QLocale::French, QLocale::France).toString(value);
}

QColor statsNoticeTint()
{
    QColor tint = theme::warningOrange();
    // 0x1F is 31 out of 255, about 12 % opaque, a light wash of the warning colour behind the
    // activation notice.
    tint.setAlpha(0x1F);
    return tint;
}

QString statsRateText(double rate)
{
    // The rate is a fraction, so 0.873 is handed on as 87.3. It is not clamped here: a rate of 1.2
    // would read as 120 % while the bar in addRate() stays full.
    return models::fixe(rate * 100, 1) + QStringLiteral(" %");
}

QLabel* statsText(QWidget* parent, const QString& text, const QString& style = {},
                  Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(align);
    // Some of these texts come from outside, such as error messages and Meta's notices. Left to
    // itself, QLabel guesses whether a string is rich text and would render any tags in it; plain
    // text shows them as typed.
    label->setTextFormat(Qt::PlainText);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Grey text at `px`, in the hint colour of the look of the moment.
QLabel* statsNote(QWidget* parent, const QString& text, int px, Qt::Alignment align = Qt::AlignLeft)
{
    QLabel* label = statsText(parent, text, {}, align);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    if (px != theme::text::hint)
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(px));
    return label;
}

QFrame* statsCard(QWidget* parent, const QString& objectName)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    theme::ZeryaTheme::styleWith(frame, [objectName](const theme::ThemeData& t) {
        // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule
        // would also draw a border round each label inside the card. The object name must
        // therefore be set and be unique among the frames it contains.
        return QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: %3px; }")
            .arg(objectName, theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    return frame;
}

QFrame* figureCard(QWidget* parent, const QString& objectName, const QString& title, qint64 value,
                   const QColor& colour)
{
    QFrame* frame = statsCard(parent, objectName);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(statsNote(frame, title, theme::text::hint));
    QLabel* number = statsText(frame, statsCountText(value),
                               QStringLiteral("font-size: %1px; font-weight: 700; color: %2;")
                                   .arg(theme::text::headline)
                                   .arg(theme::css(colour)));
    // The number gets a name derived from its card, for example sentCardValue inside sentCard, so
    // it can be found apart from the title.
    number->setObjectName(objectName + QStringLiteral("Value"));
    layout->addWidget(number);
    return frame;
}

void addCostLine(QWidget* parent, QVBoxLayout* into, const QString& label, const QString& value,
                 const QString& objectName)
{
    auto* row = new QHBoxLayout;
    // The stretch of 1 gives the spare width to the label, which may wrap. The figure keeps its
    // natural width on the right and does not wrap, so an amount is never split from its currency.
    row->addWidget(statsNote(parent, label, theme::text::label), 1);
    QLabel* figure = statsText(
        parent, value, QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::label), Qt::AlignRight);
    figure->setObjectName(objectName);
    figure->setWordWrap(false);
    row->addWidget(figure);
    into->addLayout(row);
}

void addRate(QWidget* parent, QVBoxLayout* into, const QString& title, double rate, const QColor& colour,
             const QString& objectName)
{
    auto* row = new QHBoxLayout;
    row->addWidget(
        statsText(parent, title, QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::body)), 1);
    QLabel* value = statsText(
        parent, statsRateText(rate),
        QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(theme::text::body).arg(theme::css(colour)),
        Qt::AlignRight);
    value->setObjectName(objectName);
    value->setWordWrap(false);
    row->addWidget(value);
    into->addLayout(row);
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName + QStringLiteral("Bar"));
    bar->setRange(0, 1000);
    // The bar counts in thousandths, which keeps the one decimal shown in the text: 0.5 gives 500
    // of 1000. Clamping matters because QProgressBar ignores a value outside its range, so a rate
    // above 1 would leave the bar unset instead of full.
    bar->setValue(static_cast<int>(std::clamp(rate, 0.0, 1.0) * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    // The colour is captured by value because the theme may call this function after addRate() has
    // returned. Only the groove follows the theme; the filled part keeps the colour of its series.
    theme::ZeryaTheme::styleWith(bar, [colour](const theme::ThemeData& t) {
        return QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                              "QProgressBar::chunk { border-radius: 4px; background: %2; }")
            .arg(theme::css(t.divider), theme::css(colour));
    });
    into->addWidget(bar);
}

QWidget* legendEntry(QWidget* parent, const QString& text, const QColor& colour)
{
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, theme::space::m, 0);
    row->setSpacing(theme::space::xs);
    auto* square = new QFrame(entry);
    square->setFixedSize(10, 10);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(theme::css(colour)));
    row->addWidget(square);
    row->addWidget(statsText(entry, text, QStringLiteral("font-size: %1px;").arg(theme::text::hint)));
    return entry;
}

} // namespace

// ---- chart -----------------------------------------------------------------

TemplateLineChart::TemplateLineChart(const QList<models::TemplateDailyPoint>& points, QWidget* parent)
    : DayLineChart(parent)
{
    // The dates and the three value lists are filled in the same pass, one entry per point, so
    // index i means the same day in all of them. A new series must be filled in this loop too. The
    // colours must stay those of the legend in buildStatistics(), which is built separately.
    setObjectName(QStringLiteral("dailyChart"));
    QList<QDate> days;
    Series sent{theme::neutralBlueGrey(), {}};
    Series delivered{theme::successGreen(), {}};
    Series read{theme::brandRed(), {}};
    for (const auto& p : points) {
        days << p.start.date();
        sent.values << p.sent;
        delivered.values << p.delivered;
        read.values << p.read;
    }
    setData(std::move(days), {sent, delivered, read});
}

// ---- screen ----------------------------------------------------------------

void TemplateAnalyticsScreen::open(QWidget* from, const state::AppContext& context, const QString& category,
                                   const QString& templateId, const QString& name)
{
    // Only the three strings and the context travel to the page. The screen is not constructed
    // here; openPage() is given its name.
    ScreenArgs args;
    args.showBack = true;
    args.context = context;
    args.params = {{QStringLiteral("category"), category},
                   {QStringLiteral("id"), templateId},
                   {QStringLiteral("name"), name}};
    openPage(QStringLiteral("TemplateAnalyticsScreen"), args, from);
}

// m_repository is initialised from m_deps and not from deps, which has already been moved from.
// This relies on m_deps being declared before m_repository in the class, since members are
// initialised in declaration order.
TemplateAnalyticsScreen::TemplateAnalyticsScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_repository(m_deps.repository ? *m_deps.repository : data::TemplateRepository())
{
    // Filled in once here so that pickStart() and pickEnd() can call it without testing for an
    // empty function. A caller can supply its own picker to answer without opening a dialog.
    if (!m_deps.pickDate)
        m_deps.pickDate = [](QWidget* p, const QString& title, QDate initial, QDate first, QDate last) {
            return ui::pickDate(p, title, initial, first, last);
        };
    m_end = statsTodayMidnight();
    // The opening period equals the 30-day preset, computed as in lastDays(), so the matching chip
    // is checked from the first refresh().
    m_start = m_end.addSecs(-30 * kStatsDaySecs);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(m_deps.name, {}, nullptr, m_deps.showBack, this);
    // Connected only when set: calling an empty std::function throws.
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(m_scroll);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    m_content->setSpacing(theme::space::m);

    // The period: the two bounds side by side, then the presets.
    auto* bounds = new QHBoxLayout;
    m_from = new QPushButton(content);
    m_from->setObjectName(QStringLiteral("fromButton"));
    m_to = new QPushButton(content);
    m_to->setObjectName(QStringLiteral("toButton"));
    for (QPushButton* button : {m_from, m_to}) {
        theme::ZeryaTheme::makeOutlined(button);
        bounds->addWidget(button, 1);
    }
    connect(m_from, &QPushButton::clicked, this, &TemplateAnalyticsScreen::pickStart);
    connect(m_to, &QPushButton::clicked, this, &TemplateAnalyticsScreen::pickEnd);
    m_content->addLayout(bounds);
    auto* chips = new QHBoxLayout;
    for (const int days : kStatsPresets) {
        auto* chip = new QPushButton(QString::number(days) + QStringLiteral(" jours"), content);
        chip->setObjectName(QStringLiteral("chip%1").arg(days));
        chip->setCheckable(true);
        theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& t) {
            // The three-argument arg() fills %1 to %3 in one go, then each single arg() fills the
            // lowest number left: the radius goes to %4 and the two paddings to %5 and %6.
            // Changing the order of the calls would swap the values without any error.
            return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %4px; padding: %5px %6px; }"
                                  "QPushButton:checked { background: %2; border-color: %3; }")
                .arg(theme::css(t.divider), theme::css(theme::brandRed(0.15)), theme::css(theme::brandRed()))
                .arg(theme::radius::m)
                .arg(theme::space::xs)
                .arg(theme::space::m);
        });
        // A click toggles the chip by itself, even off when it was already on. That does not last:
        // lastDays() starts a load, whose refresh() sets each chip again from the period.
        connect(chip, &QPushButton::clicked, this, [this, days] { lastDays(days); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch();
    m_content->addLayout(chips);
    // This stretch must stay the last item of m_content. It holds the page to the top, and
    // refresh() inserts the body just before it.
    m_content->addStretch();
    m_scroll->setWidget(readableColumn(content, m_scroll));
    layout->addWidget(m_scroll, 1);

    // Pull to refresh on a desktop: wheel upward at the top, or F5.
    m_scroll->viewport()->installEventFilter(this);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 acts only while the focus is in this screen or one of its children, so another page open
    // in the same window does not trigger this load.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { load(); });

    // Comes after all the widgets exist, because refresh() writes to both buttons, the chips and
    // m_content. m_loading starts true, so the first body is the ring and not the empty page.
    refresh();
    load();
}

bool TemplateAnalyticsScreen::isPreset(int days) const
{
    // Both tests are needed: a 30-day period ending last week is not a preset. The division drops
    // any part of a day, and 2592000 seconds give 30. When the date changes while the page is
    // open, the old period stops matching and its chip is unchecked at the next refresh().
    return m_end == statsTodayMidnight() && m_start.secsTo(m_end) / kStatsDaySecs == days;
}

bool TemplateAnalyticsScreen::saysAnalyticsOff(const QString& error)
{
    // A plain search for word stems in French and English, where one hit is enough: "activ" finds
    // both "activées" and "not activated". The general text kStatsLoadFailed holds none of them,
    // so it leads to the ordinary tip in buildError().
    const QString lower = error.toLower();
    for (const char16_t* word : {u"activ", u"enabled", u"insight", u"statist"}) {
        if (lower.contains(QStringView(word)))
            return true;
    }
    return false;
}

QCoro::Task<void> TemplateAnalyticsScreen::load()
{
    // Each call takes a new number before it waits. If the user picks 7 days and then 90, the
    // loads hold 1 and 2; whichever reply comes first, only number 2 still equals m_loadSequence
    // and may change the page.
    const quint64 sequence = ++m_loadSequence;
    m_loading = true;
    m_error.reset();
    refresh();
    QPointer<TemplateAnalyticsScreen> self(this);
    // A copy held by the coroutine, so the repository called is still there if the screen is
    // destroyed during the wait.
    const data::TemplateRepository repository = m_repository;
    std::optional<models::TemplateAnalytics> result;
    QString failure;
    try {
        // m_end is the midnight that opens the last day, so the request is stretched to cover that
        // day. With bounds of 13 and 20 June it runs from 13 June 00:00 to 20 June 23:59. m_end
        // itself stays at midnight for isPreset() and the button text.
        const QDateTime until = m_end.addSecs(kLastDayCover);
        const QVariantMap reply = co_await repository.analytics(m_deps.templateId, m_deps.category, m_start, until);
        // Inside the try on purpose: an exception thrown while reading the reply becomes an error
        // on the page, like a failed call.
        result = models::TemplateAnalytics::fromMap(reply);
    } catch (const data::TemplateException& e) {
        failure = e.message();
    } catch (...) {
        failure = kStatsLoadFailed;
    }
    // The screen may have been closed during the wait, which sets the QPointer to null. This check
    // has to come before any member is read, including m_loadSequence just below.
    endIfGone(self);
    // A later load owns the page; this reply is stale.
    if (sequence != m_loadSequence)
        co_return;
    // After a failure m_data keeps the figures of the previous load, but refresh() tests m_error
    // first, so they are not shown as if they belonged to the new period. A superseded load has
    // already left by this point: it emits no settled() and leaves m_loading to the newer one.
    if (result)
        m_data = std::move(result);
    else
        m_error = failure;
    m_loading = false;
    refresh();
    emit settled();
}

QCoro::Task<void> TemplateAnalyticsScreen::enableInsights()
{
    // m_enabling bars a second request while one is running, and the administrator test holds even
    // if a caller other than the button gets here.
    if (m_enabling || !m_deps.isAdmin)
        co_return;
    m_enabling = true;
    // Redraws the body with m_enabling set, which disables the button on the empty page or
    // replaces it with a ring on the error page.
    refresh();
    QPointer<TemplateAnalyticsScreen> self(this);
    const data::TemplateRepository repository = m_repository;
    bool done = false;
    std::optional<QString> refusal;
    try {
        co_await repository.enableInsights();
        done = true;
    } catch (const data::TemplateException& e) {
        refusal = e.message();
    } catch (...) {
    }
    endIfGone(self);
    if (done) {
        SnackBar::showMessage(this, QStringLiteral("Statistiques activées ✅ Les données vont apparaître."),
                              SnackKind::Success, 4000);
        // The page is loaded again while m_enabling is still true, so the button cannot be used in
        // between. The inner load emits its own settled() before the one at the end of this
        // method, so a listener may hear two for one activation.
        co_await load();
    } else if (refusal) {
        SnackBar::failure(this, *refusal);
    }
    m_enabling = false;
    refresh();
    emit settled();
}

void TemplateAnalyticsScreen::lastDays(int days)
{
    // Both bounds are worked out again from today, so pressing a chip on a page left open
    // overnight moves the period on to the new day.
    m_end = statsTodayMidnight();
    m_start = m_end.addSecs(-days * kStatsDaySecs);
    load();
}

void TemplateAnalyticsScreen::pickStart()
{
    // The start may go back 400 days and no later than the current end; pickEnd() mirrors this
    // with the start and today. The two ranges together keep the start at or before the end.
    // Choosing the same day for both is allowed and covers that one day.
    const QDate first = zerya::now().toLocalTime().date().addDays(-400);
    const std::optional<QDate> picked =
        m_deps.pickDate(this, QStringLiteral("Du"), m_start.date(), first, m_end.date());
    // No date means the picker was dismissed: the period stays and nothing is loaded.
    if (!picked)
        return;
    m_start = QDateTime(*picked, QTime(0, 0));
    load();
}

void TemplateAnalyticsScreen::pickEnd()
{
    const std::optional<QDate> picked =
        m_deps.pickDate(this, QStringLiteral("Au"), m_end.date(), m_start.date(), statsTodayMidnight().date());
    if (!picked)
        return;
    m_end = QDateTime(*picked, QTime(0, 0));
    load();
}

bool TemplateAnalyticsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && watched == m_scroll->viewport()) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        const QScrollBar* bar = m_scroll->verticalScrollBar();
        // Upward travel counts only while the view is already at the top. A page too short to
        // scroll has equal minimum and maximum, so it is at the top all the time.
        if (dy > 0 && bar->value() <= bar->minimum()) {
            m_pullTravel += dy;
            if (m_pullTravel >= kStatsPullThreshold) {
                // Reset before loading, so that a long spin needs another 240 units for each
                // further load.
                m_pullTravel = 0;
                load();
            }
        } else if (dy != 0) {
            // Scrolling down, or up from lower in the page, starts the count afresh. A purely
            // horizontal movement has dy at 0 and leaves it alone.
            m_pullTravel = 0;
        }
    }
    // The event is counted but not consumed, so the scroll area still scrolls as usual.
    return QWidget::eventFilter(watched, event);
}

void TemplateAnalyticsScreen::refresh()
{
    m_from->setText(QStringLiteral("Du ") + statsDayText(m_start));
    m_to->setText(QStringLiteral("Au ") + statsDayText(m_end));
    // The checked state comes from the period alone, so dates chosen by hand that happen to match
    // a preset light its chip, and other dates clear them all.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(isPreset(kStatsPresets[i]));

    // The old body may hold the button being clicked: it goes later.
    if (m_body) {
        m_body->hide();
        // Leaving its parent also takes the old body out of m_content. The insertion index below
        // depends on that.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    QWidget* content = m_content->parentWidget();
    // The order of the tests is the rule of the page: loading hides everything else, an error
    // hides older data, and data without activity falls through to the empty page.
    if (m_loading) {
        m_body = new QWidget(content);
        auto* box = new QVBoxLayout(m_body);
        auto* ring = new ProgressRing(32, 3, m_body);
        ring->setObjectName(QStringLiteral("loadingRing"));
        box->addWidget(ring, 0, Qt::AlignCenter);
    } else if (m_error) {
        m_body = buildError(*m_error);
    } else if (m_data && m_data->hasActivity()) {
        m_body = buildStatistics(*m_data);
    } else {
        m_body = buildEmpty();
    }
    m_body->setParent(content);
    // Without a body the layout holds the bounds, the chips and the stretch, so count() is 3 and
    // the body goes in at index 2, above the stretch.
    m_content->insertWidget(m_content->count() - 1, m_body);
}

QPushButton* TemplateAnalyticsScreen::enableButton(QWidget* parent, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("enableButton"));
    theme::ZeryaTheme::makeFilled(button);
    connect(button, &QPushButton::clicked, this, [this] { enableInsights(); });
    return button;
}

QWidget* TemplateAnalyticsScreen::buildStatistics(const models::TemplateAnalytics& data)
{
    // Made without a parent, like the other two built views; refresh() gives it one and later
    // deletes it. The labels take their texts now, so new data appears only through a new build.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("statisticsView"));
    auto* list = new QVBoxLayout(view);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(theme::space::m);

    auto* figures = new QGridLayout;
    figures->addWidget(figureCard(view, QStringLiteral("sentCard"), QStringLiteral("Envoyés"), data.sent,
                                  theme::neutralBlueGrey()),
                       0, 0);
    figures->addWidget(figureCard(view, QStringLiteral("deliveredCard"), QStringLiteral("Délivrés"), data.delivered,
                                  theme::successGreen()),
                       0, 1);
    figures->addWidget(figureCard(view, QStringLiteral("readCard"), QStringLiteral("Lus"), data.read,
                                  theme::brandRed()),
                       1, 0);
    figures->addWidget(figureCard(view, QStringLiteral("clickedCard"), QStringLiteral("Clics"), data.clicked,
                                  theme::accentPurple()),
                       1, 1);
    list->addLayout(figures);

    // The card is left out altogether when there is no cost, rather than showing a zero that could
    // be read as a real amount.
    if (data.cost) {
        const models::TemplateCost& cost = *data.cost;
        const QString label = models::templateCategoryLabel(cost.category);
        QFrame* box = statsCard(view, QStringLiteral("costCard"));
        auto* lines = new QVBoxLayout(box);
        auto* heading = new QHBoxLayout;
        heading->addWidget(statsText(box, QStringLiteral("Coût estimé"),
                                     QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::subtitle)),
                           1);
        QLabel* tag = statsText(box, label);
        theme::ZeryaTheme::styleWith(tag, [](const theme::ThemeData& t) {
            return QStringLiteral("font-size: %1px; padding: %2px %3px; border-radius: %4px; background: %5;")
                .arg(theme::text::caption)
                .arg(theme::space::xxs)
                .arg(theme::space::s)
                .arg(theme::radius::m)
                .arg(theme::css(t.inputFill));
        });
        tag->setObjectName(QStringLiteral("categoryTag"));
        tag->setWordWrap(false);
        heading->addWidget(tag);
        lines->addLayout(heading);
        auto* amount = new QHBoxLayout;
        QLabel* estimated = statsText(box, models::montantTexte(cost.estimated, cost.currency, true),
                                      QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::headline));
        estimated->setObjectName(QStringLiteral("estimatedCost"));
        estimated->setWordWrap(false);
        amount->addWidget(estimated);
        amount->addWidget(statsNote(box, QStringLiteral("sur la période"), theme::text::label), 1, Qt::AlignBottom);
        lines->addLayout(amount);
        addCostLine(box, lines, QStringLiteral("Coût moyen par message envoyé"),
                    models::prixUnitaireTexte(cost.unit, cost.currency), QStringLiteral("unitCost"));
        addCostLine(box, lines, QStringLiteral("Messages envoyés"), statsCountText(data.sent),
                    QStringLiteral("costSent"));
        lines->addWidget(theme::ZeryaTheme::divider(box));
        addCostLine(box, lines, QStringLiteral("Facturé par Meta — catégorie ") + label,
                    models::montantTexte(cost.categoryCost, cost.currency, true), QStringLiteral("categoryCost"));
        addCostLine(box, lines, QStringLiteral("Unités facturées dans la catégorie"),
                    statsCountText(cost.categoryConversations), QStringLiteral("categoryUnits"));
        lines->addWidget(statsNote(
            box,
            QStringLiteral("Meta facture par catégorie et par pays, jamais par modèle. Le montant ci-dessus répartit "
                           "le coût réel de la catégorie au prorata des envois de ce modèle : c'est un ordre de "
                           "grandeur fiable, pas une facture."),
            theme::text::hint));
        list->addWidget(box);
    }

    addRate(view, list, QStringLiteral("Taux de distribution"), data.deliveryRate(), theme::successGreen(),
            QStringLiteral("deliveryRate"));
    addRate(view, list, QStringLiteral("Taux de lecture"), data.readRate(), theme::brandRed(),
            QStringLiteral("readRate"));

    list->addWidget(statsText(view, QStringLiteral("Évolution journalière"),
                              QStringLiteral("font-size: %1px; font-weight: 700; margin-top: %2px;")
                                  .arg(theme::text::subtitle)
                                  .arg(theme::space::s)));
    auto* legend = new QHBoxLayout;
    legend->addWidget(legendEntry(view, QStringLiteral("Envoyés"), theme::neutralBlueGrey()));
    legend->addWidget(legendEntry(view, QStringLiteral("Délivrés"), theme::successGreen()));
    legend->addWidget(legendEntry(view, QStringLiteral("Lus"), theme::brandRed()));
    legend->addStretch();
    list->addLayout(legend);
    // Totals and daily points are separate fields, so a period can have activity and still no
    // point to draw. A sentence then takes the place of an empty chart.
    if (data.daily.isEmpty())
        list->addWidget(statsNote(view, QStringLiteral("Aucun point sur cette période."), theme::text::label));
    else
        list->addWidget(new TemplateLineChart(data.daily, view));

    list->addWidget(statsNote(
        view,
        QStringLiteral("Données fournies par Meta (WhatsApp Business). Elles peuvent accuser quelques heures de "
                       "retard."),
        theme::text::caption));
    return view;
}

QWidget* TemplateAnalyticsScreen::buildEmpty()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("emptyView"));
    auto* list = new QVBoxLayout(view);
    list->setSpacing(theme::space::m);
    const Qt::Alignment centre = Qt::AlignHCenter;
    list->addWidget(statsText(view,
                              QStringLiteral("Aucun envoi de ce modèle entre le ") + statsDayText(m_start)
                                  + QStringLiteral(" et le ") + statsDayText(m_end) + QStringLiteral("."),
                              QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::subtitle), centre));
    list->addWidget(statsNote(view,
                              QStringLiteral("Les envois plus anciens ne sont pas perdus : ils sont hors de la période "
                                             "affichée. Meta conserve environ 90 jours d'historique."),
                              theme::text::label, centre));
    if (m_data && m_data->activation && !m_data->activation->isEmpty()) {
        QLabel* box = statsText(view, *m_data->activation,
                                QStringLiteral("padding: %3px; border-radius: %4px; border: 1px solid %1; "
                                               "background: %2;")
                                    .arg(theme::css(theme::warningOrange()), theme::css(statsNoticeTint()))
                                    .arg(theme::space::s)
                                    .arg(theme::radius::l));
        box->setObjectName(QStringLiteral("activationBox"));
        list->addWidget(box);
    }
    // Not offered when the 90-day period is already shown, since pressing it would only load the
    // same thing again.
    if (!isPreset(90)) {
        auto* wider = new QPushButton(QStringLiteral("Voir les 90 derniers jours"), view);
        wider->setObjectName(QStringLiteral("last90Button"));
        theme::ZeryaTheme::makeOutlined(wider);
        connect(wider, &QPushButton::clicked, this, [this] { lastDays(90); });
        list->addWidget(wider, 0, centre);
    }
    if (m_data) {
        const QString said =
            m_data->series != 0
                ? QStringLiteral("Meta a renvoyé %1 série(s) et %2 point(s), tous à zéro sur la période.")
                      .arg(m_data->series)
                      .arg(m_data->points)
                : QStringLiteral("Meta n'a renvoyé aucune série pour ce modèle : les statistiques ne sont pas "
                                 "encore activées sur le compte, ou aucun envoi n'a eu lieu depuis leur activation.");
        QLabel* platform = statsNote(view, said, theme::text::hint, centre);
        platform->setObjectName(QStringLiteral("platformSaid"));
        list->addWidget(platform);
        if (m_data->notice && !m_data->notice->isEmpty())
            list->addWidget(statsNote(view, *m_data->notice, theme::text::hint, centre));
        if (m_deps.isAdmin && m_data->series == 0) {
            auto* row = new QHBoxLayout;
            row->addStretch();
            QPushButton* enable = enableButton(view, QStringLiteral("Activer les statistiques chez Meta"));
            enable->setEnabled(!m_enabling);
            row->addWidget(enable);
            if (m_enabling)
                row->addWidget(new ProgressRing(16, 2, view));
            row->addStretch();
            list->addLayout(row);
        }
    }
    return view;
}

QWidget* TemplateAnalyticsScreen::buildError(const QString& error)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("errorView"));
    auto* list = new QVBoxLayout(view);
    list->setSpacing(theme::space::m);
    const Qt::Alignment centre = Qt::AlignHCenter;
    QLabel* message = statsText(view, error, QStringLiteral("font-size: %1px;").arg(theme::text::body), centre);
    message->setObjectName(QStringLiteral("errorText"));
    list->addWidget(message);
    // The guess from the error's wording chooses the advice. Everyone then sees the explanation
    // with the manual steps, but only an administrator gets the button, or the ring while the
    // request runs.
    if (saysAnalyticsOff(error)) {
        if (m_deps.isAdmin) {
            if (m_enabling) {
                auto* ring = new ProgressRing(24, 2, view);
                ring->setObjectName(QStringLiteral("enablingRing"));
                list->addWidget(ring, 0, centre);
            } else {
                list->addWidget(enableButton(view, QStringLiteral("Activer les statistiques")), 0, centre);
            }
        }
        list->addWidget(statsNote(
            view,
            QStringLiteral("Les statistiques de modèles doivent être activées une seule fois pour ce compte "
                           "WhatsApp Business.\n\nSinon manuellement : WhatsApp Manager → Paramètres du compte → "
                           "Insights → activer. Les données commencent à se cumuler après activation (l'historique "
                           "antérieur peut rester vide)."),
            theme::text::hint, centre));
    } else {
        list->addWidget(statsNote(view,
                                  QStringLiteral("Astuce : les statistiques ne sont disponibles qu'une fois le modèle "
                                                 "réellement envoyé."),
                                  theme::text::hint, centre));
    }
    // Offered for every kind of error. It reloads the period as it stands, without moving its
    // bounds.
    auto* retry = new QPushButton(QStringLiteral("Réessayer"), view);
    retry->setObjectName(QStringLiteral("retryButton"));
    theme::ZeryaTheme::makeOutlined(retry);
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    list->addWidget(retry, 0, centre);
    return view;
}

} // namespace zerya::ui
