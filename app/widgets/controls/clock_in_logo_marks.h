#pragma once

// The application's icon in front of the titles of the two clock-in
// screens: the station's mark on a white rounded tile, the scan page's
// mark bare.

#include <QWidget>

namespace zerya::ui {

class ClockInLogoMark : public QWidget {
    Q_OBJECT
public:
    enum class Style { Station, Scan };
    static constexpr int kSize = 28;

    explicit ClockInLogoMark(Style style, QWidget* parent = nullptr);
    Style style() const { return m_style; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
};

// A title row: the mark, a gap of 10 and the title ("Pointage" on the
// station, "Visez le code" on the scan page).
QWidget* clockInTitleRow(ClockInLogoMark::Style style, const QString& title, QWidget* parent = nullptr);

} // namespace zerya::ui
