#pragma once

// The third tab of the stock screen: the journal of the branch's moves over
// a period, newest first, filtered by the screen's search. A user who
// manages stock everywhere cancels an entry, an exit or an allocation from
// here with a reason; the server writes the counter-move.

#include "base/subscription.h"
#include "stock/data/stock_repository.h"
#include "stock/models/stock.h"
#include "widgets/basics/formatters.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;
class QVBoxLayout;

namespace zerya::ui {

class StockMovesTab : public QWidget {
    Q_OBJECT
public:
    using Bounds = std::pair<std::optional<QDateTime>, std::optional<QDateTime>>;
    // Asks for a range; none when dismissed. Empty: the date-range dialog.
    using RangePicker = std::function<QCoro::Task<std::optional<DateRange>>(QWidget* from, DateRange initial)>;

    StockMovesTab(data::StockRepository repo, bool mayCancel, QWidget* parent = nullptr);

    void setBranch(const QString& cityId);
    void setQuery(const QString& query);
    void setRangePicker(RangePicker picker) { m_picker = std::move(picker); }
    // Back to "30 jours" and no range, as when the tab is shown anew.
    void reinitialiser();

    const QString& period() const { return m_period; }
    const std::optional<DateRange>& customRange() const { return m_range; }
    // One of "day", "week", "month", "all"; the custom range stays in memory.
    void choisirPeriode(const QString& key);
    // What the last chip does: pick a range, which becomes the period.
    QCoro::Task<void> choisirPlage();

    // The `at` bounds of a period at `now` (local time). A custom range runs
    // to the last moment of its last day.
    static Bounds bornes(const QString& period, const std::optional<DateRange>& range, const QDateTime& now);

    // The moves shown, the query applied.
    QList<models::StockMove> moves() const;
    // Asks for a reason, then cancels the move.
    QCoro::Task<void> confirmerAnnulation(models::StockMove move);

signals:
    void redrawn();

private:
    void ecouter();
    void redraw();
    void buildChips();
    QWidget* ligne(const models::StockMove& move, QWidget* host);
    void startTask(QCoro::Task<void> task);

    data::StockRepository m_repo;
    bool m_mayCancel = false;
    RangePicker m_picker;
    QString m_cityId;
    bool m_hasBranch = false;
    QString m_query;
    QString m_period = QStringLiteral("month");
    std::optional<DateRange> m_range;
    std::optional<Bounds> m_listened;
    QList<models::StockMove> m_moves;
    Subscription m_movesSub;
    QHBoxLayout* m_chips = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace zerya::ui
