#pragma once

// What every block of the activity screen shares: who is shown and what he
// may see, the period choice of the sections and its bounds, and the small
// pieces each section is drawn with (cards, headers, notices, the period
// sheet and the range picker, the date and amount formats).

#include "activity/models/activity_identity.h"
#include "base/timeout.h"
#include "common/models/app_user.h"
#include "widgets/basics/formatters.h"

#include <QDate>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace zerya::ui {

// The shown user and the shared read bound and day keys, kept with the
// logic so the screen's controllers read them too.
using models::ActivityIdentity;
using models::cleJour;
using models::kActivityBoundMs;

// The period choice of the interventions, contracts and ad sections.
enum class IntFilter { Jour, Semaine, Mois, Plage };

inline constexpr IntFilter kIntFilters[] = {IntFilter::Jour, IntFilter::Semaine, IntFilter::Mois, IntFilter::Plage};

// "Aujourd'hui", "Cette semaine", "Ce mois", "Entre deux dates".
QString intFilterLabel(IntFilter filter);

// [start, end] instants, local time: midnight today, this week's Monday or
// the month's first day to now; a chosen range from its first day's
// midnight to 23:59:59 of its last day; Plage without a range as Mois.
// Days are stepped on the calendar, so a DST change keeps midnight.
std::pair<QDateTime, QDateTime> boundsFor(IntFilter filter, const std::optional<DateRange>& range,
                                          const QDateTime& now);

// "Du 01/03/2025 au 05/03/2025" for a chosen range, else the label.
QString periodLabel(IntFilter filter, const std::optional<DateRange>& range);

// "—" when absent, else one decimal and " %": "12,5 %".
QString activityPct(std::optional<double> value);

// The read within kActivityBoundMs; none past it or on failure.
template<class T>
QCoro::Task<std::optional<T>> boundedOrNone(QCoro::Task<std::optional<T>> read)
{
    try {
        QCoro::Task<std::optional<T>> bounded = withDeadline(std::move(read), kActivityBoundMs);
        co_return co_await std::move(bounded);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The text + " — tirez l'écran vers le bas pour réessayer.", hint colour, 12.
QWidget* sectionError(const QString& text, QWidget* parent = nullptr);
// A 20 px ring centred with room above and below.
QWidget* sectionLoader(QWidget* parent = nullptr);
// A warning line in orange under figures that a capped read left short.
QLabel* capNotice(const QString& text, const QString& name, QWidget* parent = nullptr);
// The notice of a local count stopped at its cap.
QLabel* countTruncatedNotice(const QString& name, QWidget* parent = nullptr);
// A rounded card: icon, the value large and bold on one line, the label
// under it. Accent red, or the hint colour when muted.
QWidget* infoCard(const QString& label, const QString& value, const QIcon& icon, bool muted = false,
                  QWidget* parent = nullptr);
QWidget* statCard(const QString& label, qint64 value, const QIcon& icon, QWidget* parent = nullptr);
// The cards side by side, equal widths, 8 apart, as tall as the tallest.
QWidget* cardRow(const QList<QWidget*>& cards, QWidget* parent = nullptr);
// The section's title in accent red with a "Filtrer" button (disabled
// without an action) and the subtitle under it.
QWidget* filterHeader(std::function<void()> action, const QString& subtitle, const QString& title,
                      QWidget* parent = nullptr);

// The section's own column inside its margins (room above and below),
// tight rows; the section redraws into the returned layout.
QVBoxLayout* sectionBody(QWidget* section);
// The part of a body under what stays (title, hint, chips), redrawn with
// each load.
QVBoxLayout* sectionContent(QVBoxLayout* body);
// The pale red box of a section with nothing to show.
QLabel* sectionEmpty(const QString& text, const QString& name, QWidget* parent = nullptr);

// The period sheet: the title and the four choices, the current one checked;
// none when closed without a choice.
QCoro::Task<std::optional<IntFilter>> pickFilter(QWidget* from, QString title, IntFilter current);
// The range picker from 1 January three years back to today, starting on
// `current` or today alone.
QCoro::Task<std::optional<DateRange>> pickRange(QWidget* from, QString helpText, std::optional<DateRange> current);

// A period and, for Plage, its range.
struct PeriodChoice {
    IntFilter filter = IntFilter::Mois;
    std::optional<DateRange> range;
};
// The period sheet, then the range picker for a chosen range, then `apply`
// with the choice; nothing when either closes without one or `from` is gone.
QCoro::Task<void> pickPeriodThen(QWidget* from, QString title, IntFilter current, std::optional<DateRange> range,
                                 std::function<QCoro::Task<void>(PeriodChoice)> apply);

} // namespace zerya::ui
