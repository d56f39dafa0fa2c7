/*
 * Shows the agent's interventions for a chosen period: on-site and remote counts, the clients, and
 * a breakdown by type with share bars. charger and setIntFilter both go through lire, which reads
 * the period, ignores the outcome if a newer read has begun, stores it otherwise and calls redraw.
 * redraw rebuilds the body from the members and emits changed. An identity without isHome gets an
 * empty period and no repository read. A failure shows as the error line after a reload, but as a
 * snack bar after a change of period.
 */
#include "activity/ui/interventions_section.h"

#include "activity/ui/activity_rows.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/errors.h"
#include "base/timeout.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/snack_bar.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr int isBarHeight = 6;

// The coroutine's frame owns copies of the arguments, so nothing of the section is touched while
// the read is pending.
QCoro::Task<data::InterventionPeriod> isRead(data::InterventionRepository repository, QString uid, QDateTime from,
                                             QDateTime to)
{
    QCoro::Task<data::InterventionPeriod> read = repository.fetchMine(uid, from, to);
    co_return co_await std::move(read);
}

// Finishes at once, which lets lire follow the same path when there is nothing to read.
QCoro::Task<data::InterventionPeriod> isNone()
{
    co_return data::InterventionPeriod{};
}

// A thin rounded bar filled to `share` (0..1) in accent red on its tint.
class IsShareBar : public QWidget {
public:
    // The share is clamped, so 1.2 fills the bar exactly and does not draw past its edge.
    IsShareBar(double share, QWidget* parent) : QWidget(parent), m_share(std::clamp(share, 0.0, 1.0))
    {
        setObjectName(QStringLiteral("interventionsShareBar"));
        setFixedHeight(isBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Half the height rounds the ends into half circles: a radius of 3 for a height of 6.
        const qreal r = height() / 2.0;
        p.setBrush(theme::brandRed(0.12));
        p.drawRoundedRect(rect(), r, r);
        // The fill is painted over the tint from the left: a share of 0.25 on a bar 200 wide
        // covers 50. At 0 only the tint remains.
        if (m_share > 0) {
            p.setBrush(theme::brandRed());
            p.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), r, r);
        }
    }

private:
    double m_share;
};

} // namespace

// Groups by trimmed description, case included, and skips blank ones: "Panne", "Câblage", " Panne
// " and "" give Panne 2, then Câblage 1.
QList<InterventionTypeCount> repartitionParType(const QList<models::Intervention>& interventions)
{
    QList<InterventionTypeCount> types;
    // Maps a type to its index in types. An index stays right when append reallocates the list,
    // where a pointer to an entry would not. The sort breaks these indices, so it must come after
    // the last lookup.
    QHash<QString, qsizetype> at;
    for (const models::Intervention& i : interventions) {
        const QString type = i.description.trimmed();
        if (type.isEmpty())
            continue;
        const auto found = at.constFind(type);
        if (found == at.cend()) {
            at.insert(type, types.size());
            types.append({type, 1});
        } else {
            ++types[*found].count;
        }
    }
    // Stable, so types with equal counts keep the order in which they were first met; a plain sort
    // promises no order between them.
    std::stable_sort(types.begin(), types.end(),
                     [](const InterventionTypeCount& a, const InterventionTypeCount& b) { return a.count > b.count; });
    return types;
}

// Rounds to the nearest whole, halves upwards: 1 of 8 is 12.5 and gives "13 %". Each share is
// rounded alone, so three equal thirds read 33 % each and add up to 99. A total of 0 gives "0 %"
// instead of a division by zero.
QString partLabel(int count, int total)
{
    const long share = total > 0 ? std::lround(count * 100.0 / total) : 0;
    return QString::number(share) + QStringLiteral(" %");
}

InterventionsSection::InterventionsSection(const ActivityIdentity& identity, const state::AppContext&,
                                           QWidget* parent, Deps deps)
    : QWidget(parent), m_identity(identity), m_repository(identity.tenantId, std::move(deps.documents))
{
    setObjectName(QStringLiteral("interventionsSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    redraw();
}

InterventionsSection::~InterventionsSection() = default;

std::pair<QDateTime, QDateTime> InterventionsSection::intBounds(const QDateTime& now) const
{
    return boundsFor(m_filter, m_range, now);
}

// Without isHome the empty period counts as a successful read, so lire ends on zeros and not on
// the error line.
QCoro::Task<data::InterventionPeriod> InterventionsSection::fetchInterventions(QDateTime now) const
{
    if (!m_identity.isHome)
        return isNone();
    const auto [from, to] = intBounds(now);
    // The read holds its own copy: it may outlive the section.
    return isRead(m_repository, m_identity.uid, from, to);
}

// Prepares the display for charger, which does not raise the loading flag itself. Without isHome
// the loader is left out, as there is no read to wait for.
void InterventionsSection::debutRechargement()
{
    m_failed = false;
    if (m_identity.isHome)
        m_loading = true;
    redraw();
}

QCoro::Task<void> InterventionsSection::charger()
{
    QCoro::Task<void> read = lire(false);
    co_await std::move(read);
}

QCoro::Task<void> InterventionsSection::pickIntFilter()
{
    return pickPeriodThen(this, QStringLiteral("Période des interventions"), m_filter, m_range,
                          [this](PeriodChoice c) { return setIntFilter(c.filter, c.range); });
}

QCoro::Task<void> InterventionsSection::setIntFilter(IntFilter filter, std::optional<DateRange> range)
{
    // An absent range leaves the earlier one stored for the next pick.
    if (range)
        m_range = range;
    m_filter = filter;
    m_loading = true;
    m_failed = false;
    redraw();
    QCoro::Task<void> read = lire(true);
    co_await std::move(read);
}

// With filtre true the read has no time limit and a failure goes to the snack bar. With false it
// is bounded by kActivityBoundMs and a failure raises m_failed.
QCoro::Task<void> InterventionsSection::lire(bool filtre)
{
    const quint64 seq = ++m_loadSeq;
    QCoro::Task<data::InterventionPeriod> fetched = fetchInterventions(zerya::now());
    QCoro::Task<data::InterventionPeriod> read =
        filtre ? std::move(fetched) : withDeadline(std::move(fetched), kActivityBoundMs);
    Attempt<data::InterventionPeriod> list = co_await attempt(this, std::move(read));
    // A read that was overtaken leaves m_loading alone too: the newer one still needs the loader
    // and clears it when it ends.
    if (seq != m_loadSeq)
        co_return;
    if (list) {
        m_interventions = std::move(list->items);
        m_truncated = list->tronque;
    } else if (!filtre) {
        m_failed = true;
    }
    m_loading = false;
    redraw();
    // Neither the list nor m_failed changes on this path, so the message is the only sign of the
    // failure.
    if (!list && filtre)
        SnackBar::failure(this, QStringLiteral("Interventions illisibles : ") + errorText(list.error()));
}

void InterventionsSection::redraw()
{
    clearLayout(m_layout);
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("interventionsBody"));
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    std::function<void()> pick;
    if (!m_loading)
        pick = [this] { QCoro::connect(pickIntFilter(), this, [] {}); };
    lay->addWidget(filterHeader(pick, periodLabel(m_filter, m_range), QStringLiteral("Interventions"), body));
    if (m_loading)
        lay->addWidget(sectionLoader(body));
    else if (m_failed)
        lay->addWidget(sectionError(QStringLiteral("Interventions illisibles"), body));
    else
        lay->addWidget(figures());
    m_body = body;
    m_layout->addWidget(body);
    emit changed();
}

// The box starts without a parent; adding it to the layout in redraw hands it to the body. The
// early returns give back the same box with fewer blocks in it.
QWidget* InterventionsSection::figures()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("interventionsFigures"));
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    qint64 remote = 0;
    for (const models::Intervention& i : m_interventions)
        remote += i.isRemote() ? 1 : 0;
    // On site is whatever is not remote: 10 interventions with 4 remote leave 6.
    const qint64 onSite = m_interventions.size() - remote;
    const QColor red = theme::brandRed();
    lay->addWidget(cardRow({statCard(QStringLiteral("Sur place"), onSite, icons::icon(u"home_repair_service", red, 20)),
                            statCard(QStringLiteral("À distance"), remote, icons::icon(u"headset_mic", red, 20))},
                           box));
    if (m_truncated)
        lay->addWidget(capNotice(QStringLiteral("Période incomplète : seules les %1 interventions les plus récentes "
                                                "sont comptées, les chiffres sont un minimum.")
                                     .arg(data::InterventionRepository::kPeriodLimit),
                                 QStringLiteral("interventionsTruncated"), box));
    // This return also protects the breakdown below, which divides by the list's size: total is at
    // least 1 there.
    if (m_interventions.isEmpty()) {
        lay->addWidget(styledLabel(QStringLiteral("Aucune intervention sur cette période."),
                                   QStringLiteral("interventionsEmpty"), box, 12, 400, {}, true));
        return box;
    }

    const QColor hint = theme::ZeryaTheme::current().hint;
    QList<ActivityRow> rows;
    rows.reserve(m_interventions.size());
    for (const models::Intervention& i : m_interventions) {
        ActivityRow row;
        row.icon = i.isRemote() ? QStringLiteral("headset_mic") : QStringLiteral("home_repair_service");
        row.iconColour = hint;
        row.client = i.clientName.trimmed().isEmpty() ? QStringLiteral("+") + i.phone : i.clientName;
        row.state = i.isRemote() ? QStringLiteral("À distance") : QStringLiteral("Sur place");
        // Converted to local time before formatting, so the row shows the hour in the machine's
        // time zone.
        row.when = models::jourMoisHeureTexte(i.at.toLocalTime());
        rows.append(row);
    }
    lay->addWidget(activityRowsBox(QStringLiteral("Clients"), rows, QStringLiteral("interventionsClients"), box));

    const QList<InterventionTypeCount> types = repartitionParType(m_interventions);
    // Empty when no intervention carries a description; the counts and the clients are still
    // shown.
    if (types.isEmpty())
        return box;
    lay->addWidget(styledLabel(QStringLiteral("Répartition par type d'intervention"),
                               QStringLiteral("interventionsBreakdownTitle"), box, 12, 700, {}, true));
    // Blank descriptions are included, so the shares can add up to less than 100: among 4
    // interventions, 2 "Panne", 1 "Câblage" and 1 blank give 50 % and 25 %.
    const int total = int(m_interventions.size());
    for (const InterventionTypeCount& t : types) {
        auto* entry = new QWidget(box);
        entry->setObjectName(QStringLiteral("interventionsType"));
        auto* col = new QVBoxLayout(entry);
        col->setContentsMargins(0, 0, 0, theme::space::xs);
        col->setSpacing(theme::space::xs);
        auto* top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        auto* name = new ElidedLabel(t.type, entry);
        name->setObjectName(QStringLiteral("interventionsTypeName"));
        // The stretch of 1 gives the name the spare width and keeps the percentage at the end of
        // the row.
        top->addWidget(name, 1);
        top->addWidget(styledLabel(partLabel(t.count, total), QStringLiteral("interventionsTypeShare"), entry, 12, 700));
        col->addLayout(top);
        // The cast avoids an integer division, which would give 0 for a type short of the total.
        // The bar takes the unrounded share, unlike the label.
        col->addWidget(new IsShareBar(double(t.count) / total, entry));
        lay->addWidget(entry);
    }
    return box;
}

} // namespace zerya::ui
