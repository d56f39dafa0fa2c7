#pragma once

// A menu line of two texts, its title over a smaller subtitle (none when
// empty), for the menus whose entries explain themselves. Put in a
// QWidgetAction; a click closes the menu and triggers the action.

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QHBoxLayout>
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
        v->setContentsMargins(theme::space::l, theme::space::tight, theme::space::l, theme::space::tight);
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

// An options line with its icon, which carries a count badge while the
// count is above 0, and a title over a subtitle. The badge and subtitle are
// named after the action ("<name>Badge", "<name>Subtitle").
class IconMenuItem : public QWidget {
public:
    IconMenuItem(QWidgetAction* action, QMenu* menu, QStringView icon, const QString& title, const QString& subtitle)
        : m_action(action), m_menu(menu)
    {
        const QColor hint = theme::ZeryaTheme::current().hint;
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(theme::space::m, theme::space::tight, theme::space::l, theme::space::tight);
        auto* glyph = new QLabel(this);
        glyph->setFixedSize(30, 26);
        glyph->setPixmap(icons::pixmap(icon, hint, 22));
        row->addWidget(glyph);
        m_badge = new QLabel(glyph);
        m_badge->setObjectName(action->objectName() + QStringLiteral("Badge"));
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:7px;font-size:10px;padding:0 3px;")
                                   .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed())));
        m_badge->hide();
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new QLabel(title, this));
        m_subtitle = new QLabel(subtitle, this);
        m_subtitle->setObjectName(action->objectName() + QStringLiteral("Subtitle"));
        m_subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme::css(hint)));
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);
        setEnabled(action->isEnabled());
    }

    // Adds a line to the menu; its action carries `name` as object name and data.
    static IconMenuItem* add(QMenu* menu, const QString& name, QStringView icon, const QString& title,
                             const QString& subtitle, bool enabled = true)
    {
        auto* action = new QWidgetAction(menu);
        action->setObjectName(name);
        action->setData(name);
        action->setText(title);
        action->setEnabled(enabled);
        auto* line = new IconMenuItem(action, menu, icon, title, subtitle);
        action->setDefaultWidget(line);
        menu->addAction(action);
        return line;
    }

    QWidgetAction* action() const { return m_action; }

    void setBadge(int count, const QString& subtitle)
    {
        m_subtitle->setText(subtitle);
        m_badge->setVisible(count > 0);
        m_badge->setText(QString::number(count));
        m_badge->adjustSize();
        m_badge->move(30 - m_badge->width(), 0);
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
    QLabel* m_badge = nullptr;
    QLabel* m_subtitle = nullptr;
};

} // namespace zerya::ui
