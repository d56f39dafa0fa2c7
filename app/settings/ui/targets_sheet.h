#pragma once

// The pieces of the team targets screen that stand on their own: the
// wordings derived from a role, the scope sentences, a period's summary,
// the sheet in which target values are typed and the indicator dialog.

#include "targets/targets_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zerya::ui {

// "commerciaux", "techniciens", else "agents".
QString targetsRolePlural(const QString& role);
// "commercial", "technicien", else "agent".
QString targetsRoleLabel(const QString& role);
// How many of a group follow a level, as a sentence.
QString targetsScopeSentence(int following, int total, const QString& noun);
// "3 Visites · 1 Ventes", with the values kept for deleted indicators
// counted at the end; "—" when nothing is above 0.
QString targetsSummary(const QList<models::TargetIndicator>& indicators, const models::TargetSet& set);
// A chip may be deleted only while another is left.
bool indicatorChipDeletable(int indicatorCount);
// The explanation under the measure picker.
QString indicatorExplanation(models::MetricSource source, const QString& stage);
// An etape indicator whose stage is no longer in the pipeline.
bool indicatorStageOrphaned(models::MetricSource source, const QString& stage, const QStringList& stages);
// The whole number typed in a field; 0 for anything else.
qint64 typedTarget(const QString& text);

struct TargetsSheetInput {
    QString title;
    bool company = false;
    QString note; // empty: the wording of the level
    QList<models::TargetIndicator> indicators;
    models::SalesTargets targets;
};

// The values of one level, one field per period and indicator (named
// "<period>_<indicator id>"); answers the edited targets.
class TargetsSheetContent : public QWidget {
    Q_OBJECT
public:
    explicit TargetsSheetContent(TargetsSheetInput input, QWidget* parent = nullptr);

    const models::SalesTargets& targets() const { return m_targets; }

signals:
    void saved(const models::SalesTargets& targets);
    void cancelled();

private:
    models::SalesTargets m_targets;
};

QCoro::Task<std::optional<models::SalesTargets>> showTargetsSheet(QWidget* context, TargetsSheetInput input);

// Names an indicator and picks what measures it: a fixed source or one of
// the workspace's sale stages.
class IndicatorDialogContent : public QWidget {
    Q_OBJECT
public:
    // `now` gives the identifier of a new indicator.
    IndicatorDialogContent(std::optional<models::TargetIndicator> edited, QStringList stages,
                           QWidget* parent = nullptr, std::function<qint64()> nowMs = {});

    // The heading items' values: a character no measure key starts with.
    static QString headingValue(const QString& heading) { return QChar(0) + heading; }

    QLineEdit* nameField() const { return m_name; }
    QComboBox* measurePicker() const { return m_measure; }
    // The measure key currently chosen.
    QString currentKey() const;
    // What "Enregistrer" does; no answer when the indicator is incomplete.
    std::optional<models::TargetIndicator> result() const;

signals:
    void saved(const models::TargetIndicator& indicator);
    void cancelled();

private:
    void choose(const QString& key);
    void refresh();

    std::optional<models::TargetIndicator> m_edited;
    QStringList m_stages;
    std::function<qint64()> m_nowMs;
    models::MetricSource m_source = models::MetricSource::Visites;
    QString m_stage;
    QString m_autoName;
    QLineEdit* m_name = nullptr;
    QComboBox* m_measure = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_orphanWarning = nullptr;
};

QCoro::Task<std::optional<models::TargetIndicator>> showIndicatorDialog(
    QWidget* context, std::optional<models::TargetIndicator> edited, QStringList stages);

} // namespace zerya::ui
