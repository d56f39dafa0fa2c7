#pragma once

// The button that starts an AI writing action and shows that it runs.

#include <QWidget>

#include <functional>

class QPushButton;
class QTimer;

namespace zerya::ui {

class BoutonIA : public QWidget {
    Q_OBJECT
public:
    BoutonIA(std::function<void()> onPressed, bool busy, const QString& label, const QString& busyLabel = {},
             bool filled = true, bool fullWidth = false, int iconSize = 18, QWidget* parent = nullptr);

    // None disables the button.
    void setOnPressed(std::function<void()> onPressed);
    void setBusy(bool busy);
    // The text shown when not busy.
    void setLabel(const QString& label);
    bool isBusy() const { return m_busy; }
    // The text shown now.
    QString text() const;
    QPushButton* button() const { return m_button; }

private:
    void refresh();
    void refreshIcon();

    std::function<void()> m_onPressed;
    bool m_busy;
    QString m_label;
    QString m_busyLabel;
    bool m_filled;
    int m_iconSize;
    int m_angle = 0;
    QPushButton* m_button;
    QTimer* m_spin;
};

} // namespace zerya::ui
