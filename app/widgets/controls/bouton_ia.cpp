/*
 * Wraps one push button whose look is derived from three pieces of state: the stored action, the
 * busy flag and the idle label. The setters store their value and go through refresh(), which sets
 * text, enabled state and timer, then calls refreshIcon(). While busy, the timer turns the ring by
 * redrawing the icon alone.
 */
#include "widgets/controls/bouton_ia.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace zerya::ui {

BoutonIA::BoutonIA(std::function<void()> onPressed, bool busy, const QString& label, const QString& busyLabel,
                   bool filled, bool fullWidth, int iconSize, QWidget* parent)
    : QWidget(parent), m_onPressed(std::move(onPressed)), m_busy(busy), m_label(label), m_busyLabel(busyLabel),
      m_filled(filled), m_iconSize(iconSize), m_button(new QPushButton(this)), m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("boutonIA"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_button->setObjectName(QStringLiteral("boutonIAButton"));
    m_button->setIconSize(QSize(iconSize, iconSize));
    m_button->setCursor(Qt::PointingHandCursor);
    if (filled)
        theme::ZeryaTheme::makeRaised(m_button);
    else
        theme::ZeryaTheme::makeTextButton(m_button);
    if (fullWidth) {
        m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(m_button);
    } else {
        row->addWidget(m_button, 0, Qt::AlignLeft);
        row->addStretch();
    }
    // The busy flag is read at click time, so a later setBusy() counts. The test on the action
    // also matters: calling an empty std::function would throw.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_onPressed)
            m_onPressed();
    });
    // A step of 24 degrees each 50 ms gives 15 frames, or a full turn in about 750 ms; 336 + 24
    // wraps to 0.
    m_spin->setInterval(50);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 24) % 360;
        refreshIcon();
    });
    // Symbol colours follow the look.
    theme::ZeryaTheme::follow(this, [this] { refresh(); });
}

void BoutonIA::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    refresh();
}

void BoutonIA::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void BoutonIA::setLabel(const QString& label)
{
    m_label = label;
    refresh();
}

QString BoutonIA::text() const
{
    return m_button->text();
}

void BoutonIA::refresh()
{
    // An empty busy label keeps the idle text during the run.
    m_button->setText(m_busy && !m_busyLabel.isEmpty() ? m_busyLabel : m_label);
    m_button->setEnabled(!m_busy && m_onPressed != nullptr);
    // start() on a running QTimer restarts its interval, which is why the tick calls refreshIcon()
    // and not this method.
    if (m_busy)
        m_spin->start();
    else
        m_spin->stop();
    refreshIcon();
}

void BoutonIA::refreshIcon()
{
    if (m_busy) {
        const QColor ring = m_filled ? QColor(Qt::white) : theme::brandRed();
        const QPixmap frame = ProgressRing::frame(m_iconSize, 2, ring, m_angle, devicePixelRatioF());
        QIcon icon;
        // Disabled while busy: keep the ring's own colour.
        icon.addPixmap(frame, QIcon::Normal);
        // Without a pixmap for the disabled mode, Qt would derive a greyed one.
        icon.addPixmap(frame, QIcon::Disabled);
        m_button->setIcon(icon);
        return;
    }
    const QColor color = m_filled ? QColor(Qt::white) : theme::ZeryaTheme::current().primary;
    m_button->setIcon(icons::icon(u"auto_awesome", color, m_iconSize));
}

} // namespace zerya::ui
