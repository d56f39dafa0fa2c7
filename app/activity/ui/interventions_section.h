#pragma once

// The activity screen's interventions (the operator's own workspace only):
// on site and remote counts, the clients served and the breakdown by type
// of intervention, over a chosen period.

#include "activity/ui/activity_view.h"
#include "operations/data/intervention_repository.h"
#include "operations/models/intervention.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::state {
struct AppContext;
}

namespace zerya::ui {

// One type of intervention and how many of the listed ones bear it.
struct InterventionTypeCount {
    QString type;
    int count = 0;
    bool operator==(const InterventionTypeCount&) const = default;
};

// The trimmed descriptions, blanks skipped, largest count first, ties in
// the order the types first occur.
QList<InterventionTypeCount> repartitionParType(const QList<models::Intervention>& interventions);
// count × 100 / total, rounded to the nearest whole number, + " %".
QString partLabel(int count, int total);

class InterventionsSection : public QWidget {
    Q_OBJECT

public:
    struct Deps {
        std::shared_ptr<cloud::DocumentStore> documents; // null: the process's connection
    };

    InterventionsSection(const ActivityIdentity& identity, const state::AppContext& context,
                         QWidget* parent = nullptr, Deps deps = {});
    ~InterventionsSection() override;

    // Full reload: failed off; loading on in the operator's own workspace.
    void debutRechargement();
    // The period's interventions, bounded by 20 s; outside the operator's
    // own workspace an empty list without any read.
    QCoro::Task<void> charger();
    // The period sheet, then the range picker for Plage, then setIntFilter.
    QCoro::Task<void> pickIntFilter();
    // Reads the given period (no bound); a failure keeps the list and
    // shows a snack bar.
    QCoro::Task<void> setIntFilter(IntFilter filter, std::optional<DateRange> range);

    bool enChargement() const { return m_loading; }
    bool echec() const { return m_failed; }
    IntFilter periode() const { return m_filter; }
    const std::optional<DateRange>& plage() const { return m_range; }
    // Newest first.
    const QList<models::Intervention>& interventions() const { return m_interventions; }
    // The read stopped at its cap: the period holds more than is counted.
    bool tronque() const { return m_truncated; }

signals:
    void changed();

private:
    QCoro::Task<data::InterventionPeriod> fetchInterventions(QDateTime now) const;
    // The period's interventions; dropped when a later read started. On a
    // filter change no bound, and a failure keeps the list with a snack bar.
    QCoro::Task<void> lire(bool filtre);
    std::pair<QDateTime, QDateTime> intBounds(const QDateTime& now) const;
    void redraw();
    QWidget* figures();

    ActivityIdentity m_identity;
    data::InterventionRepository m_repository;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_body = nullptr;

    IntFilter m_filter = IntFilter::Mois;
    std::optional<DateRange> m_range;
    QList<models::Intervention> m_interventions;
    bool m_truncated = false;
    bool m_loading = false;
    bool m_failed = false;
    quint64 m_loadSeq = 0; // the latest read started; earlier ones are dropped
};

} // namespace zerya::ui
