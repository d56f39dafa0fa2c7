#pragma once

// The clock-in station's code block, drawn whole at each redraw from the
// displayed moment: clock, date, QR card, code, remaining-time bar and
// caption, all sized by one scale.

#include <QDateTime>
#include <QString>
#include <QWidget>

namespace zerya::ui {

class BlocCodePoste : public QWidget {
public:
    explicit BlocCodePoste(QWidget* parent);

    // Under the code: what the QR carries, and the way in without a camera.
    static QString legende();

    QString tenantId;
    QString secret;
    QDateTime moment;

    // One column: the block is as tall as its content, the height of the
    // window standing for the room it would have.
    void setHauteurLibre(bool libre);

    double echelleIci() const;

    bool hasHeightForWidth() const override { return m_libre; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double echelleIci(int w) const;
    double hauteurContenu(double s, int w) const;

    bool m_libre = false;
};

} // namespace zerya::ui
