#pragma once

// The follow-up bell of the inbox's bar, with its count at the top-right corner.

#include <QString>
#include <QToolButton>

namespace zerya::ui {

class BellButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    // Empty: no badge.
    void setBadge(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_badge;
};

} // namespace zerya::ui
