#pragma once

// A one-line label for a name in a list row: however long the name, it
// shrinks with the row and ends in "…", so the row's amounts and actions
// stay on screen. text() keeps the whole name; its tooltip shows it when cut.

#include <QLabel>

namespace zerya::ui {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // What is painted at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

} // namespace zerya::ui
