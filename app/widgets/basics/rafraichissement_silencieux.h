#pragma once

// Quiet reload of a screen's figures: every 45 s while the application is
// in the foreground, and at once when it comes back, skipping a beat while
// the screen's own load runs. The screen owns it (as its child) and gives
// its quiet reload and its "a load is running" test.

#include "base/subscription.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace zerya::ui {

class RafraichissementSilencieux : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBattementMs = 45'000;

    RafraichissementSilencieux(QWidget* screen, std::function<void()> rafraichirEnSilence,
                               std::function<bool()> chargementEnCours);
    ~RafraichissementSilencieux() override;

    // Follows the application's foreground changes and arms the beat.
    // Called once, right after the screen launched its first load.
    void demarrerBattement();
    // Cancels the beat and stops following the application. Safe when
    // nothing runs.
    void arreterBattement();
    // Foreground (active): reload now unless a load runs, then re-arm so the
    // next beat is a full period away. Any other state: cancel the beat.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    bool battementActif() const { return m_battement.isActive(); }

private:
    void armer();
    void battre();

    QPointer<QWidget> m_screen;
    std::function<void()> m_rafraichir;
    std::function<bool()> m_chargementEnCours;
    Subscription m_battement;
    QMetaObject::Connection m_cycle;
};

} // namespace zerya::ui
