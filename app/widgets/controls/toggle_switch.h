#pragma once

// An on/off switch drawn as a track with a sliding thumb, for settings that
// take effect as a whole (a check box stays for picking items in a list).
// It stays a QCheckBox so that code and tests reading a check state keep
// working.

#include <QCheckBox>

class QVariantAnimation;

namespace zerya::ui {

class ToggleSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideTo(bool on);

    qreal m_position = 0; // 0 off, 1 on
    QVariantAnimation* m_slide;
};

} // namespace zerya::ui
