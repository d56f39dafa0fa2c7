#pragma once

// Team targets as plain values: what the workspace measures (indicators),
// how much is expected per day, week and month (a set per period), and at
// which level a target is set (the whole workspace, a role, one account).
// Read tolerantly from the targets document; every change makes a copy.

#include "base/ordered_map.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace zerya::models {

enum class TargetPeriod { Jour, Semaine, Mois };

inline constexpr TargetPeriod kTargetPeriods[] = {TargetPeriod::Jour, TargetPeriod::Semaine, TargetPeriod::Mois};

// "jour", "semaine", "mois": the key in maps.
QString periodName(TargetPeriod period);
// "Jour", "Semaine", "Mois".
QString periodLabel(TargetPeriod period);
// The start of the period holding `now`, local time; weeks start on Monday.
QDateTime periodStart(TargetPeriod period, const QDateTime& now);

enum class MetricSource { Visites, Demos, Ventes, Factures, Conversions, Etape };

inline constexpr MetricSource kMetricSources[] = {MetricSource::Visites,  MetricSource::Demos,
                                                  MetricSource::Ventes,   MetricSource::Factures,
                                                  MetricSource::Conversions, MetricSource::Etape};

QString sourceName(MetricSource source);
QString sourceLabel(MetricSource source);
QString sourceDescription(MetricSource source);
// Visites for any unknown text.
MetricSource parseSource(const QString& name);

// "etape:" + stage.
QString stageKey(const QString& stage);

struct TargetIndicator {
    QString id;
    QString label;
    MetricSource source = MetricSource::Visites;
    QString stage; // a stage name, for the source Etape only

    // A field present with a value that is not text throws FormatError.
    static TargetIndicator fromMap(const QVariantMap& m);
    // The defaults for anything but a non-empty list of usable indicators.
    static QList<TargetIndicator> listFrom(const QVariant& value);
    static QList<TargetIndicator> defaults();
    // "etape:" + stage or the source's name.
    QString measureKey() const;
    static std::pair<MetricSource, QString> parseMeasure(const QString& key);

    QVariantMap toMap() const;
    bool operator==(const TargetIndicator&) const = default;
};

class TargetSet {
public:
    TargetSet() = default;
    explicit TargetSet(QMap<QString, qint64> values) : m_values(std::move(values)) {}

    // Numbers truncated toward zero; other values dropped. A value that is
    // not a map throws FormatError.
    static TargetSet fromVariant(const QVariant& value, const QString& key);
    QVariantMap toMap() const;

    qint64 of(const QString& indicatorId) const { return m_values.value(indicatorId, 0); }
    TargetSet withValue(const QString& indicatorId, qint64 value) const;
    bool isEmpty() const;
    const QMap<QString, qint64>& values() const { return m_values; }
    bool operator==(const TargetSet&) const = default;

private:
    QMap<QString, qint64> m_values;
};

struct SalesTargets {
    TargetSet jour;
    TargetSet semaine;
    TargetSet mois;
    bool enabled = true;

    // A missing map gives the empty targets.
    static SalesTargets fromMap(const QVariantMap& m);
    QVariantMap toMap() const;

    const TargetSet& period(TargetPeriod p) const;
    SalesTargets withPeriod(TargetPeriod p, const TargetSet& set) const;
    bool isEmpty() const { return jour.isEmpty() && semaine.isEmpty() && mois.isEmpty(); }
    bool isActive() const { return enabled && !isEmpty(); }
    // Why these targets cannot be saved, in French; empty when they can. A
    // negative count would be kept and then never shown.
    QString refus() const;
    bool operator==(const SalesTargets&) const = default;
};

struct TargetsBundle {
    QList<TargetIndicator> indicators = TargetIndicator::defaults();
    SalesTargets company;
    QMap<QString, SalesTargets> byUser;
    QMap<QString, SalesTargets> byRole;

    // The targets document (none when it does not exist).
    static TargetsBundle fromDoc(const std::optional<QVariantMap>& doc);

    SalesTargets forUser(const QString& uid, const QString& role) const;
    // "personne", "role" or "entreprise"; suspension plays no part.
    QString origineFor(const QString& uid, const QString& role) const;
    std::optional<SalesTargets> savedFor(const QString& uid) const;
    std::optional<SalesTargets> savedForRole(const QString& role) const;
};

// A staff member who can hold targets.
struct TeamMember {
    QString name;
    QString role;
    QString uid;
    bool operator==(const TeamMember&) const = default;
};

// What one user achieved over one period, by measure key, and what the
// user's operations collected per currency.
struct SalesResult {
    QString uid;
    QString name;
    QMap<QString, qint64> counts;
    // In the order the currencies first occur.
    OrderedMap<QString, double> encaisse;
    // Counted locally from a read that stopped at its cap: the figures
    // cover only the documents read.
    bool tronque = false;

    static QString stageKey(const QString& stage) { return models::stageKey(stage); }
    qint64 forSource(MetricSource source) const { return counts.value(sourceName(source), 0); }
    qint64 forIndicator(const TargetIndicator& indicator) const;
    // None when the target is 0 or less; not capped (1.5 is 150 %).
    std::optional<double> ratio(const TargetIndicator& indicator, const TargetSet& targets) const;

    bool operator==(const SalesResult&) const = default;
};

} // namespace zerya::models
