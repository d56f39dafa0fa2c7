/*
 * Drives a screen's quiet reload from two sources, a periodic timer and the application's state
 * changes. Both ask the "load is running" test first, and armer() is the one place that starts the
 * timer.
 */
#include "widgets/basics/rafraichissement_silencieux.h"

#include "base/clock.h"

#include <QGuiApplication>
#include <QWidget>

namespace zerya::ui {

RafraichissementSilencieux::RafraichissementSilencieux(QWidget* screen, std::function<void()> rafraichirEnSilence,
                                                       std::function<bool()> chargementEnCours)
    : QObject(screen), m_screen(screen), m_rafraichir(std::move(rafraichirEnSilence)),
      m_chargementEnCours(std::move(chargementEnCours))
{
}

RafraichissementSilencieux::~RafraichissementSilencieux()
{
    arreterBattement();
}

void RafraichissementSilencieux::demarrerBattement()
{
    // A second call keeps the existing connection and only restarts the period.
    if (!m_cycle && qGuiApp) {
        m_cycle = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                          &RafraichissementSilencieux::didChangeAppLifecycleState);
    }
    armer();
}

void RafraichissementSilencieux::arreterBattement()
{
    m_battement.cancel();
    disconnect(m_cycle);
    m_cycle = {};
}

void RafraichissementSilencieux::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) {
        if (m_screen && !(m_chargementEnCours && m_chargementEnCours()) && m_rafraichir)
            m_rafraichir();
        // Re-arms even when the reload was skipped, since leaving the foreground cancelled the
        // beat.
        armer();
        return;
    }
    m_battement.cancel();
}

void RafraichissementSilencieux::armer()
{
    // Cancelling first keeps a single timer, however often this runs.
    m_battement.cancel();
    // The timer's callback checks this guarded pointer, so a beat arriving after destruction does
    // nothing.
    QPointer<RafraichissementSilencieux> self(this);
    m_battement = Clock::current().periodic(kBattementMs, [self] {
        if (self)
            self->battre();
    });
}

void RafraichissementSilencieux::battre()
{
    // A screen gone or a load running: skip this beat, keep the next ones.
    if (!m_screen || (m_chargementEnCours && m_chargementEnCours()))
        return;
    if (m_rafraichir)
        m_rafraichir();
}

} // namespace zerya::ui
