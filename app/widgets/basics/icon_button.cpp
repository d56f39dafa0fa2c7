/*
 * Builds an icon-only button whose picture is set in a theme callback rather than once at
 * creation.
 */
#include "widgets/basics/icon_button.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QToolButton>

namespace zerya::ui {

QToolButton* iconToolButton(const QString& icon, const QString& tooltip, const QString& objectName, int iconSize,
                            QWidget* parent, bool onAppBar)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(iconSize, iconSize));
    // The name is captured by copy because the callback can outlive this call's arguments; the
    // colour is read from the current theme inside, not captured.
    theme::ZeryaTheme::follow(b, [b, icon, iconSize, onAppBar] {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        b->setIcon(icons::icon(icon, onAppBar ? t.appBarForeground : t.onSurface, iconSize));
    });
    return b;
}

} // namespace zerya::ui
