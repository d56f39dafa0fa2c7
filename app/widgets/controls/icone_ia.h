#pragma once

// The icon-only form of the AI button, for a composer's tool row.

#include <QToolButton>

#include <functional>

class QTimer;

namespace zerya::ui {

class IconeIA : public QToolButton {
    Q_OBJECT
public:
    IconeIA(std::function<void()> onPressed, bool busy, const QString& tooltip, const QString& icon, int size = 20,
            QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setSymbol(const QString& icon, const QString& tooltip);
    // Given an action and not busy.
    bool isActive() const { return m_onPressed && !m_busy; }

private:
    void refresh();

    std::function<void()> m_onPressed;
    bool m_busy;
    QString m_icon;
    int m_size;
    int m_angle = 0;
    QTimer* m_spin;
};

} // namespace zerya::ui
