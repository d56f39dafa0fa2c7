#pragma once

// One gauge per indicator that has a target: the count against the target,
// a bar filled to their ratio and what is left to do, laid out in a grid of
// one to three columns for the width available. Painted in one pass.

#include "targets/targets_model.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace zerya::ui {

class TargetGauges : public QWidget {
    Q_OBJECT

public:
    // What one gauge shows.
    struct Gauge {
        QString label;
        qint64 measured = 0;
        qint64 target = 0; // above 0
        double ratio = 0; // measured / target, within 0 and 1
        QColor colour;
        QString footer; // "Il reste … à faire" or "Objectif atteint"
        bool operator==(const Gauge&) const = default;
    };

    TargetGauges(QList<models::TargetIndicator> indicators, const models::SalesResult& result,
                 models::TargetSet targets, QString title = {}, QWidget* parent = nullptr);

    void setData(QList<models::TargetIndicator> indicators, const models::SalesResult& result,
                 models::TargetSet targets, QString title = {});

    // The indicators whose target is above 0, in list order.
    static QList<Gauge> gaugesFor(const QList<models::TargetIndicator>& indicators,
                                  const models::SalesResult& result, const models::TargetSet& targets);
    // Green once reached, orange from 0.6 of it, else the accent red.
    static QColor colourFor(qint64 measured, qint64 target);
    // "Il reste 3 à faire" below the target, else "Objectif atteint".
    static QString footerFor(qint64 measured, qint64 target);
    // 3 from 760 px, 2 from 420 px, else 1.
    static int columnsFor(int width);
    // (width − (columns − 1) × 12) / columns.
    static double gaugeWidth(int width);

    const QList<Gauge>& gauges() const { return m_gauges; }
    const QString& title() const { return m_title; }
    // No indicator has a target: the notice box instead of gauges.
    bool showsNoTarget() const { return m_gauges.isEmpty(); }
    // The notice's words.
    static QString noTargetText();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int titleHeight() const;
    int gaugeHeight() const;

    QList<Gauge> m_gauges;
    QString m_title;
};

} // namespace zerya::ui
