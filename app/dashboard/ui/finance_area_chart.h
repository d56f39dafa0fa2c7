#pragma once

// The finance block's monthly area chart: twelve values, January first,
// drawn as a smooth red curve over a tinted area with a five-line scale.

#include "common/theme/zerya_theme.h"

#include <QColor>
#include <QWidget>

#include <array>

namespace zerya::dashboard {

class FinanceAreaChart : public QWidget {
    Q_OBJECT
public:
    explicit FinanceAreaChart(QWidget* parent = nullptr);

    // Repaints only when the values or the colour differ.
    void setValues(const std::array<double, 12>& values, const QColor& line = theme::brandRed());
    const std::array<double, 12>& values() const { return m_values; }

    // The drawing on any canvas of that size.
    static void paintArea(QPainter& p, const QSizeF& size, const std::array<double, 12>& values, const QColor& line,
                          const QColor& grid, const QColor& labels);

    QSize sizeHint() const override { return {400, 190}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<double, 12> m_values{};
    QColor m_line = theme::brandRed();
};

} // namespace zerya::dashboard
