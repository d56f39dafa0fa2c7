#pragma once

// A spinning ring for work without a known end, in the brand red unless told.

#include <QColor>
#include <QWidget>

class QTimer;

namespace zerya::ui {

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int size = 24, qreal strokeWidth = 2, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // One frame of the ring, for places that take a picture (button icons).
    static QPixmap frame(int size, qreal strokeWidth, const QColor& color, int angle, qreal devicePixelRatio = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    qreal m_stroke;
    int m_angle = 0;
    QTimer* m_timer;
};

} // namespace zerya::ui
