#pragma once

// The key figures: one card a figure, in a grid whose columns follow the
// width.

#include "dashboard/models/analytics_report.h"
#include "dashboard/ui/sections/section_figures.h"

#include <QFrame>
#include <QList>
#include <QSize>
#include <QWidget>

class QResizeEvent;

namespace zerya::dashboard::sections {

class KpiCard : public QFrame {
public:
    explicit KpiCard(const KpiFigure& figure, QWidget* parent = nullptr);
};

// The key figures grid: columns follow the width.
class KpiGrid : public QWidget {
public:
    explicit KpiGrid(const models::AnalyticsReport& report, QWidget* parent = nullptr);
    int columns() const { return m_columns; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int width);

    QList<KpiCard*> m_cards;
    int m_columns = 0;
};

} // namespace zerya::dashboard::sections
