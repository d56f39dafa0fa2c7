#pragma once

// One period's targets block of the activity screen: the period and since
// when it runs, its working days, today's notice on a day without work,
// the gauges of the period's targets and what was collected.

#include "common/models/jours_ouvrables.h"
#include "common/models/reglages_presence.h"
#include "targets/targets_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace zerya::ui {

class TargetGauges;

class PeriodTargetsBlock : public QWidget {
    Q_OBJECT

public:
    // `result` none: the results hold nothing for the period and the block
    // stays empty. `reglages` none: the attendance rules are not read yet.
    PeriodTargetsBlock(models::TargetPeriod period, const models::SalesTargets& targets,
                       QList<models::TargetIndicator> indicators, std::optional<models::SalesResult> result,
                       std::optional<models::ReglagesPresence> reglages, QDateTime now, QWidget* parent = nullptr);

    // The last day the period counts for its working days: now for the
    // day, the Sunday at 00:00 for the week, the month's last day at 00:00.
    static QDateTime finDe(models::TargetPeriod period, const QDateTime& now);
    // None without rules.
    static std::optional<models::JoursOuvrables> ouvrablesDe(models::TargetPeriod period,
                                                             const std::optional<models::ReglagesPresence>& reglages,
                                                             const QDateTime& now);
    // Why nothing is asked today: the holiday's name (or "jour férié"),
    // "jour de fermeture" on a closed weekday; none on a working day or
    // without rules.
    static std::optional<QString> noticeDuJour(const std::optional<models::ReglagesPresence>& reglages,
                                               const QDateTime& now);
    // "Encaissé : 150 USD + 20000.50 CDF"; empty when nothing was collected.
    static QString ligneEncaisse(const models::SalesResult& result);

    bool isEmpty() const { return m_empty; }
    // Null for an empty block.
    TargetGauges* gauges() const { return m_gauges; }
    // The texts shown, empty when absent (for the activity report and tests).
    QString enTete() const;
    QString phraseOuvrables() const;
    QString notice() const;
    QString encaisse() const;
    // The warning of a count stopped at its cap.
    QString incomplet() const;

private:
    bool m_empty = true;
    TargetGauges* m_gauges = nullptr;
    QLabel* m_titre = nullptr;
    QLabel* m_depuis = nullptr;
    QLabel* m_ouvrables = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_encaisse = nullptr;
    QLabel* m_tronque = nullptr;
};

} // namespace zerya::ui
