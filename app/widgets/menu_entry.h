#pragma once

// A menu line of two texts, its title over a smaller subtitle (none when
// empty), for the menus whose entries explain themselves. Put in a
// QWidgetAction; a click closes the menu and triggers the action.

#include "common/theme/zerya_theme.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace zerya::ui {

class TwoLineMenuItem : public QWidget {
public:
    TwoLineMenuItem(QWidgetAction* action, QMenu* menu, const QString& title, const QString& subtitle)
        : m_action(action), m_menu(menu)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(16, 6, 16, 6);
        v->setSpacing(0);
        v->addWidget(new QLabel(title, this));
        if (!subtitle.isEmpty()) {
            auto* sub = new QLabel(subtitle, this);
            sub->setStyleSheet(
                QStringLiteral("font-size: 12px; color: %1;").arg(theme::css(theme::ZeryaTheme::current().hint)));
            v->addWidget(sub);
        }
        setEnabled(action->isEnabled());
    }

    // Adds a line to the menu; its action carries `name` as object name.
    static QWidgetAction* add(QMenu* menu, const QString& name, const QString& title, const QString& subtitle)
    {
        auto* action = new QWidgetAction(menu);
        action->setObjectName(name);
        action->setText(title);
        action->setDefaultWidget(new TwoLineMenuItem(action, menu, title, subtitle));
        menu->addAction(action);
        return action;
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_action->isEnabled())
            return;
        m_menu->close();
        m_action->trigger();
    }

private:
    QWidgetAction* m_action;
    QMenu* m_menu;
};

} // namespace zerya::ui
