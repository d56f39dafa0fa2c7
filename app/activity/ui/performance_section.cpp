/*
 * Shows how a team's measured sales stand against its targets for a chosen period, as team gauges
 * and a table with a row per agent. Choosing a period or refreshing starts charger, a coroutine
 * that takes a record from the cache or reads targets, team, presence rules and results. appliquer
 * copies the record into the members, and redessiner rebuilds the whole content from them. Loads
 * may overlap: one that has to read takes a number for its period, and if it has been overtaken,
 * or its section is gone, it leaves the shown figures alone.
 */
#include "activity/ui/performance_section.h"

#include "activity/data/sales_results_repository.h"
#include "activity/ui/activity_view.h"
#include "activity/ui/period_targets_block.h"
#include "activity/ui/target_gauges.h"
#include "attendance/data/presence_repository.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/date_texte.h"
#include "common/models/jours_ouvrables.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "targets/target_repository.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/progress_ring.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace zerya::ui {

namespace {

// The session's cache, else one of the section's own.
std::shared_ptr<state::PerformanceCache> psCacheOf(const state::AppContext& context)
{
    if (state::ActivityWork* work = state::ActivityWork::of(context.session))
        return work->performance();
    return std::make_shared<state::PerformanceCache>();
}

QLabel* psHint(const QString& text, const QString& name, QWidget* parent)
{
    return styledLabel(text, name, parent, theme::text::hint + 1, 400, {}, true);
}

QColor psAlpha(QColor c, double opacity)
{
    c.setAlphaF(opacity);
    return c;
}

constexpr int kPsBadgeRole = Qt::UserRole + 1; // the attainment's colour

// The attainment as a badge: the text in its colour over the same colour
// at 14 %.
class PsBadgeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only cells that carry a colour under kPsBadgeRole become badges; a dash for "no attainment"
    // has none and goes to the stock painting. The badge is drawn without the stock paint, which
    // is why the row's rule has to be drawn here too.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QColor colour = index.data(kPsBadgeRole).value<QColor>();
        if (!colour.isValid()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The row's rule, as the style sheet draws it under the other cells.
        p->save();
        p->setPen(theme::ZeryaTheme::current().divider);
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
        const QString text = index.data().toString();
        QFont f = index.data(Qt::FontRole).value<QFont>();
        const QFontMetrics fm(f);
        const int w = fm.horizontalAdvance(text) + 2 * theme::space::s;
        const int h = fm.height() + theme::space::xs;
        // The left offset equals the cell padding in the table's style sheet, so the badge lines
        // up with the header's text. The vertical position centres it in the row.
        const QRect badge(option.rect.left() + theme::space::m, option.rect.center().y() - h / 2, w, h);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(psAlpha(colour, 0.14));
        p->drawRoundedRect(badge, theme::radius::m, theme::radius::m);
        p->setPen(colour);
        p->setFont(f);
        p->drawText(badge, Qt::AlignCenter, text);
        p->restore();
    }
    // Room for the badge's inner padding and the cell's padding on both sides, so that a column
    // sized to its contents does not cut the badge. The height stays the stock one.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QFontMetrics fm(index.data(Qt::FontRole).value<QFont>());
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        return {std::max(base.width(), fm.horizontalAdvance(index.data().toString()) + 2 * theme::space::s +
                                           2 * theme::space::m),
                base.height()};
    }
};

} // namespace

PerformanceSection::PerformanceSection(QString tenantId, const state::AppContext& context, QWidget* parent)
    : PerformanceSection(std::move(tenantId), context, Deps{}, parent)
{
}

PerformanceSection::PerformanceSection(QString tenantId, const state::AppContext& context, Deps deps,
                                       QWidget* parent)
    : QWidget(parent), m_tenantId(std::move(tenantId)), m_context(context), m_deps(std::move(deps)),
      m_cache(psCacheOf(context))
{
    setObjectName(QStringLiteral("performanceSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    redessiner();
    // The task starts running at the call, so a period found in the cache is drawn before the
    // constructor returns.
    QCoro::connect(charger(), this, [] {});
}

PerformanceSection::~PerformanceSection() = default;

bool PerformanceSection::enCache(models::TargetPeriod period) const
{
    return m_cache->contains(state::PerformanceCache::key(m_tenantId, period, zerya::now()));
}

bool PerformanceSection::estActif(const models::SalesTargets& own)
{
    return own.isActive();
}

// The plain mean of the ratios that exist. An indicator without a ratio counts neither in the sum
// nor in the divisor: ratios 0.5 and 1.2 beside one missing give 0.85, not 0.57. With no ratio at
// all the answer is nullopt, which callers must keep apart from an attainment of zero.
std::optional<double> PerformanceSection::atteinte(const models::SalesResult& result,
                                                   const QList<models::TargetIndicator>& indicators,
                                                   const models::TargetSet& targets)
{
    double sum = 0;
    int n = 0;
    for (const auto& indicator : indicators) {
        if (const auto ratio = result.ratio(indicator, targets)) {
            sum += *ratio;
            ++n;
        }
    }
    if (n == 0)
        return std::nullopt;
    return sum / n;
}

// Rounded to a whole percent: 0.856 reads "86 %". A dash stands for no attainment, so that it is
// not mistaken for "0 %".
QString PerformanceSection::texteAtteinte(std::optional<double> attainment)
{
    if (!attainment)
        return QStringLiteral("—");
    return QString::number(std::lround(*attainment * 100)) + QStringLiteral(" %");
}

// Takes the unrounded ratio, and both bounds belong to the better colour: 1.0 is green, 0.6 is
// orange, 0.59 is red.
QColor PerformanceSection::couleurAtteinte(double attainment)
{
    if (attainment >= 1.0)
        return theme::settledGreen();
    if (attainment >= 0.6)
        return theme::warningOrange();
    return theme::brandRed();
}

QString PerformanceSection::celluleEncaisse(const models::SalesResult& result)
{
    return result.encaisse.isEmpty() ? QStringLiteral("—") : models::montantsTexte(result.encaisse);
}

// A target of zero or less means none is set, and the count stands alone: 12 against 0 gives "12",
// 12 against 20 gives "12 / 20".
QString PerformanceSection::celluleIndicateur(qint64 count, qint64 target)
{
    if (target <= 0)
        return QString::number(count);
    return QString::number(count) + QStringLiteral(" / ") + QString::number(target);
}

// The map is filled by charger with targets already resolved for each team member; the company's
// own targets answer for a uid it does not hold.
models::SalesTargets PerformanceSection::ciblesDe(const QString& uid) const
{
    const auto it = m_targets.constFind(uid);
    return it != m_targets.cend() ? *it : m_company;
}

// Filtered anew at each redraw from m_results, whose order is kept. Both the gauges and the table
// work on this list, so an agent without an active target is in neither the rows nor the team's
// totals.
QList<models::SalesResult> PerformanceSection::membresActifs() const
{
    QList<models::SalesResult> out;
    for (const auto& r : m_results)
        if (estActif(ciblesDe(r.uid)))
            out << r;
    return out;
}

void PerformanceSection::choisir(models::TargetPeriod period)
{
    // Set before charger runs, because the load reads its period from here. The redraw moves the
    // checked chip at once, without waiting for the figures.
    m_period = period;
    redessiner();
    QCoro::connect(charger(), this, [] {});
}

// Loads m_period and shows it. Everything used across a wait is a local of the coroutine, since
// the section can be destroyed while a read is pending; after the first wait, members are reached
// through self alone. Failures of the targets, team or results reads end in the last catch,
// whereas a failure to read the presence rules is settled on the spot.
QCoro::Task<void> PerformanceSection::charger(bool force)
{
    QPointer<PerformanceSection> self(this);
    const models::TargetPeriod period = m_period;
    if (force)
        m_cache->clear();
    // Held by the load: it may end after the section and the session.
    const std::shared_ptr<state::PerformanceCache> cache = m_cache;
    // Taken after a forced clear and before the first wait, then handed to insert with the record.
    // Read at the end, it would tell of the cache as the load left it, not as the load found it.
    const quint64 epoch = cache->epoch();
    // One instant serves the cache key, the period's start and the measurement, so a load that
    // runs past midnight still stores its figures under the period it measured.
    const QDateTime now = zerya::now().toLocalTime();
    const QString key = state::PerformanceCache::key(m_tenantId, period, now);
    // This path starts no read and takes no load number; appliquer also ends any loading or
    // refreshing state on show.
    if (const Record* cached = cache->find(key)) {
        appliquer(*cached);
        co_return;
    }

    // Counted per period, so loads of different periods do not cancel each other. If a refresh
    // starts while load 1 of the same period is running, it takes number 2; load 1 then finds 2 in
    // m_loads when it ends and drops its figures.
    const int number = ++m_loads[period];
    // Figures already on show stay up under a thin bar; the full loading message is for a section
    // that has nothing to show yet.
    if (!m_results.isEmpty())
        m_refreshing = true;
    else
        m_loading = true;
    m_error.reset();
    redessiner();

    // Copied into the coroutine's frame, because the repositories below are built from them, some
    // after a wait, when the members may no longer exist.
    const QString tenantId = m_tenantId;
    const Deps deps = m_deps;
    const bool needRules = !m_reglages.has_value();
    try {
        const data::TargetRepository targets(tenantId, deps.documents);
        // Both tasks are created before either is awaited, which lets the two reads overlap.
        auto bundleRead = targets.fetchBundle();
        auto teamRead = targets.team();
        // Both reads run; the first failure is passed on once both ended.
        std::exception_ptr failure;
        models::TargetsBundle bundle;
        QList<models::TeamMember> team;
        try {
            bundle = co_await std::move(bundleRead);
        } catch (...) {
            // Held back rather than thrown from here: leaving now would destroy the repository
            // while the team's read may still be running.
            failure = std::current_exception();
        }
        try {
            team = co_await std::move(teamRead);
        } catch (...) {
            // If both reads fail, the bundle's error is the one reported.
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);

        if (needRules) {
            models::ReglagesPresence rules;
            // The rules only feed the working-day lines, so failing to read them must not cost the
            // sales figures: the error is logged and default rules take their place.
            try {
                const data::PresenceRepository presence(tenantId, deps.documents);
                auto read = presence.fetchReglages();
                rules = co_await std::move(read);
            } catch (const std::exception& e) {
                zlog("[PERFORMANCE]", QStringLiteral("règles de présence illisibles : ") + QString::fromUtf8(e.what()));
                rules = models::ReglagesPresence();
            }
            endIfGone(self);
            // Another load may have stored the rules during the wait; the first ones stored are
            // kept.
            if (!self->m_reglages)
                self->m_reglages = rules;
        }

        // Measured only now because the results are asked for the team that was just read.
        const data::SalesResultsRepository sales(tenantId, deps.documents, deps.client);
        auto measured = sales.results(models::periodStart(period, now), team, now);
        QList<models::SalesResult> results = co_await std::move(measured);

        Record record;
        record.company = bundle.company;
        record.indicators = bundle.indicators;
        record.results = std::move(results);
        // Resolved here for each member from uid and role, so that a redraw needs a lookup by uid
        // and no role.
        for (const auto& member : team)
            record.targets.insert(member.uid, bundle.forUser(member.uid, member.role));

        endIfGone(self);
        // A later load of the same period brings fresher figures.
        if (self->m_loads.value(period) != number)
            co_return;
        // Stored before the shown period is compared: if the user has moved to another period
        // meanwhile, the finished figures still go to the cache but are not drawn. An overtaken
        // load has already left above, so it cannot write over fresher figures.
        cache->insert(key, record, epoch);
        if (self->m_period != period)
            co_return;
        self->appliquer(record);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        zlog("[PERFORMANCE]", QStringLiteral("performance illisible : ") + text);
        endIfGone(self);
        // The loading flags belong to the period on show. A failure of another period, or of an
        // overtaken load, must not end the wait of the load that is still running.
        if (self->m_loads.value(period) != number || self->m_period != period)
            co_return;
        self->m_loading = false;
        self->m_refreshing = false;
        // The error takes the screen only when there are no figures. Otherwise the earlier ones
        // stay, the bar goes away and the failure is found in the log alone.
        if (self->m_results.isEmpty())
            self->m_error = text.isEmpty() ? QStringLiteral("erreur inconnue") : text;
        self->redessiner();
    }
}

// The one place where a record becomes the section's state, for cached and fresh figures alike.
// All four parts are replaced together, so indicators, results and targets come from the same
// load; the redraw comes last, when they agree.
void PerformanceSection::appliquer(const Record& record)
{
    m_indicators = record.indicators;
    m_results = record.results;
    m_company = record.company;
    m_targets = record.targets;
    m_loading = false;
    m_refreshing = false;
    m_error.reset();
    redessiner();
}

void PerformanceSection::redessiner()
{
    if (m_content) {
        // Deletion waits for the event loop, so the old content is hidden now to keep it from
        // showing next to the new one.
        m_content->hide();
        m_content->deleteLater(); // a segment's click may be what got here
    }
    m_content = construireContenu();
    m_layout->addWidget(m_content);
    emit changed();
}

// Builds one of five states, tested in order: loading, error, no agent, no active target, figures.
// The order matters: an error is set only when there are no results, so testing for empty results
// first would hide it. Each state gives the root its own object name, and only the last one builds
// the chips, gauges and table.
QWidget* PerformanceSection::construireContenu()
{
    auto* root = new QWidget(this);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::m);

    if (m_loading) {
        root->setObjectName(QStringLiteral("performanceLoading"));
        column->setAlignment(Qt::AlignHCenter);
        column->addSpacing(theme::space::l);
        column->addWidget(new ProgressRing(24, 2.5, root), 0, Qt::AlignHCenter);
        auto* title = styledLabel(QStringLiteral("Calcul des performances…"), QStringLiteral("performanceLoadingTitle"),
                                  root, theme::text::label, 600);
        title->setAlignment(Qt::AlignHCenter);
        column->addWidget(title);
        auto* sub = psHint(QStringLiteral("Contacts, encaissements et conversions de la période."),
                           QStringLiteral("performanceLoadingHint"), root);
        sub->setAlignment(Qt::AlignHCenter);
        column->addWidget(sub);
        column->addSpacing(theme::space::l);
        return root;
    }
    if (m_error) {
        root->setObjectName(QStringLiteral("performanceError"));
        column->addWidget(styledLabel(QStringLiteral("Performance illisible : ") + *m_error,
                                      QStringLiteral("performanceErrorText"), root, theme::text::label, 400,
                                      theme::brandRed()));
        return root;
    }
    if (m_results.isEmpty()) {
        root->setObjectName(QStringLiteral("performanceNoAgent"));
        column->addWidget(psHint(QStringLiteral("Aucun compte agent. Créez-en dans Gérer les utilisateurs."),
                                 QStringLiteral("performanceMessage"), root));
        return root;
    }
    const QList<models::SalesResult> actifs = membresActifs();
    if (actifs.isEmpty()) {
        root->setObjectName(QStringLiteral("performanceNoTarget"));
        column->addWidget(psHint(QStringLiteral("Aucun agent n'a d'objectif actif. Posez des barres dans Réglages → "
                                                "Objectifs de l'équipe pour suivre la performance ici."),
                                 QStringLiteral("performanceMessage"), root));
        return root;
    }
    root->setObjectName(QStringLiteral("performanceShown"));

    if (m_refreshing) {
        auto* bar = new QProgressBar(root);
        bar->setObjectName(QStringLiteral("performanceRefreshing"));
        // An empty range turns the bar into a busy indicator, as the load reports no progress.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(theme::space::xs);
        column->addWidget(bar);
    }

    // The period segments and the refresh control.
    auto* controls = new QHBoxLayout;
    controls->setSpacing(theme::space::xs);
    for (const models::TargetPeriod p : models::kTargetPeriods) {
        auto* button = new QPushButton(models::periodLabel(p), root);
        button->setObjectName(QStringLiteral("performancePeriod_") + models::periodName(p));
        button->setCheckable(true);
        button->setChecked(p == m_period);
        button->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(button, choiceChipStyle);
        // A click toggles a checkable button by itself, so clicking the current period would
        // uncheck it; it is checked again by hand. The other chips need no reset, because choisir
        // rebuilds them all.
        connect(button, &QPushButton::clicked, this, [this, p, button] {
            if (p != m_period)
                choisir(p);
            else
                button->setChecked(true);
        });
        controls->addWidget(button);
    }
    controls->addStretch(1);
    auto* refresh = iconToolButton(QStringLiteral("refresh"), QStringLiteral("Rafraîchir"),
                                   QStringLiteral("performanceRefresh"), 20, root);
    // Forced, so the cache is cleared first; without that, the load would find the record already
    // on show and end there.
    connect(refresh, &QToolButton::clicked, this, [this] { QCoro::connect(charger(true), this, [] {}); });
    controls->addWidget(refresh);
    column->addLayout(controls);

    const QDateTime now = zerya::now().toLocalTime();
    const QDateTime start = models::periodStart(m_period, now);
    column->addWidget(psHint(QStringLiteral("Période en cours : depuis le ") + models::dateTexte(start) +
                                 QLatin1Char('.'),
                             QStringLiteral("performanceSince"), root));

    // The rules are there once a load of this section has read them. A record from the cache
    // brings none, and until then these lines are left out.
    if (m_reglages) {
        const models::JoursOuvrables jours =
            models::JoursOuvrables::entre(*m_reglages, start, PeriodTargetsBlock::finDe(m_period, now), now);
        if (jours.total > 0)
            column->addWidget(psHint(jours.phrase(), QStringLiteral("performanceWorkingDays"), root));
        // The closed-day notice speaks of today's targets, so it is limited to the daily period;
        // longer ones rely on the working-day count above.
        if (m_period == models::TargetPeriod::Jour) {
            if (const auto notice = PeriodTargetsBlock::noticeDuJour(m_reglages, now)) {
                auto* banner = new QFrame(root);
                banner->setObjectName(QStringLiteral("performanceClosedDay"));
                // The selector names the frame, which keeps the tinted background and the rounded
                // corners off the labels inside it.
                banner->setStyleSheet(QStringLiteral("QFrame#performanceClosedDay { background: %1; border-radius: "
                                                     "%2px; }")
                                          .arg(theme::css(psAlpha(theme::warningOrange(), 0.14)))
                                          .arg(theme::radius::m));
                auto* row = new QHBoxLayout(banner);
                row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
                row->setSpacing(theme::space::s);
                row->addWidget(icons::glyphLabel(u"event", theme::warningOrange(), 18, banner), 0,
                               Qt::AlignTop);
                row->addWidget(styledLabel(QStringLiteral("Aujourd'hui n'est pas un jour ouvré (") + *notice +
                                               QStringLiteral("). Les barres du jour ne sont pas à atteindre."),
                                           QStringLiteral("performanceClosedDayText"), banner, theme::text::hint),
                               1);
                column->addWidget(banner);
            }
        }
    }

    // The team: counts summed key by key, collected amounts per currency,
    // targets summed per indicator.
    models::SalesResult total;
    total.name = QStringLiteral("Équipe");
    QMap<QString, qint64> totalTargets;
    // Counts and targets are added up separately, so the team is measured on its totals and not on
    // a mean of its agents: 12 of 20 and 5 of 10 give 17 of 30. Amounts are kept apart by
    // currency, since adding across them would mean nothing.
    for (const auto& r : actifs) {
        for (auto it = r.counts.cbegin(); it != r.counts.cend(); ++it)
            total.counts[it.key()] += it.value();
        for (const QString& devise : r.encaisse.keys())
            total.encaisse[devise] += r.encaisse.value(devise);
        const models::TargetSet set = ciblesDe(r.uid).period(m_period);
        for (const auto& indicator : m_indicators)
            totalTargets[indicator.id] += set.of(indicator.id);
    }
    const models::TargetSet totalSet(totalTargets);
    column->addWidget(new TargetGauges(m_indicators, total, totalSet, QStringLiteral("Équipe"), root));

    column->addWidget(construireTableau(actifs));
    // One truncated member is enough, because the team's totals include that member's counts.
    const bool partiel =
        std::any_of(actifs.cbegin(), actifs.cend(), [](const models::SalesResult& r) { return r.tronque; });
    if (partiel)
        column->addWidget(countTruncatedNotice(QStringLiteral("performanceTruncated"), root));

    column->addWidget(psHint(QStringLiteral("Rien n'est saisi à la main : chaque colonne est mesurée depuis les "
                                            "contacts, les encaissements et les conversions. Les indicateurs se "
                                            "règlent dans Paramètres → Objectifs de l'équipe."),
                             QStringLiteral("performanceNote"), root));
    column->addStretch(1);
    return root;
}

// One row per agent of the list given, in its order. The table is created without a parent, so the
// caller must place it in a layout, which then gives it one.
QWidget* PerformanceSection::construireTableau(const QList<models::SalesResult>& actifs)
{
    // Name, one column per indicator, amount collected, attainment. Four indicators make 7
    // columns: indicators at 1 to 4, the amount at 5 and the attainment at 6, the last two being
    // addressed from the end.
    const int columns = int(m_indicators.size()) + 3;
    auto* table = new QTableWidget(int(actifs.size()), columns);
    table->setObjectName(QStringLiteral("performanceTable"));
    QStringList headers{QStringLiteral("Agent")};
    for (const auto& indicator : m_indicators)
        headers << indicator.label;
    headers << QStringLiteral("Encaissé") << QStringLiteral("Atteinte");
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setFrameShape(QFrame::NoFrame);
    theme::ZeryaTheme::styleWith(table, [](const theme::ThemeData& t) {
        // QString::arg fills the lowest marker left, so the arguments must follow the numbers: %3
        // is the side padding, %4 the rule's colour, %5 the header's text colour and %6 the
        // header's vertical padding.
        return QStringLiteral("QTableWidget { background: transparent; }"
                              "QTableWidget::item { padding: 0 %3px; border-bottom: 1px solid %4; }"
                              "QHeaderView { background: transparent; }"
                              "QHeaderView::section { background: transparent; color: %5; padding: %6px %3px;"
                              " border: none; border-bottom: 1px solid %4; font-weight: 600; }")
            .arg(theme::space::m)
            .arg(theme::css(t.divider), theme::css(t.hint))
            .arg(theme::space::s);
    });

    QFont semiBold = table->font();
    semiBold.setWeight(QFont::DemiBold);
    for (int row = 0; row < actifs.size(); ++row) {
        const models::SalesResult& r = actifs[row];
        const models::TargetSet set = ciblesDe(r.uid).period(m_period);
        auto* name = new QTableWidgetItem(r.name);
        name->setFont(semiBold);
        table->setItem(row, 0, name);
        for (int i = 0; i < m_indicators.size(); ++i) {
            const auto& indicator = m_indicators[i];
            const qint64 count = r.forIndicator(indicator);
            const qint64 target = set.of(indicator.id);
            auto* cell = new QTableWidgetItem(celluleIndicateur(count, target));
            cell->setFont(semiBold);
            // The test for a set target comes first: without it, a count of 0 against a target of
            // 0 would turn green.
            if (target > 0 && count >= target)
                cell->setForeground(theme::settledGreen());
            table->setItem(row, 1 + i, cell);
        }
        table->setItem(row, columns - 2, new QTableWidgetItem(celluleEncaisse(r)));

        const std::optional<double> attainment = atteinte(r, m_indicators, set);
        auto* badge = new QTableWidgetItem(texteAtteinte(attainment));
        // The badge delegate measures and paints with the font stored in the item, so it has to be
        // set here and not only on the table.
        badge->setFont(semiBold);
        // The colour under this role is what makes the delegate draw a badge; without it the dash
        // is painted as plain text in the hint colour.
        if (attainment)
            badge->setData(kPsBadgeRole, couleurAtteinte(*attainment));
        else
            badge->setForeground(theme::ZeryaTheme::current().hint);
        table->setItem(row, columns - 1, badge);
    }
    // Installed before the columns are resized, so that the last column is measured with the
    // badge's size hint. The view does not own its delegates; the table as parent frees this one.
    table->setItemDelegateForColumn(columns - 1, new PsBadgeDelegate(table));
    table->resizeColumnsToContents();
    for (int row = 0; row < table->rowCount(); ++row)
        table->setRowHeight(row, 36);
    // As tall as its rows: the dashboard scrolls, the table only sideways.
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    // Room for the horizontal bar is kept even while it is hidden. Otherwise, once it appeared, it
    // would cover part of the last row, and there is no vertical bar to reach it.
    height += table->horizontalScrollBar()->sizeHint().height();
    table->setFixedHeight(height);
    return table;
}

QWidget* creerPerformanceSection(const ScreenArgs& args, QWidget* parent)
{
    return new PerformanceSection(args.params.value(QStringLiteral("tenantId")).toString(), args.context, parent);
}

} // namespace zerya::ui
