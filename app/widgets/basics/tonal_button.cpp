/*
 * Builds a push button whose style sheet and icon are both tied to the theme. The icon is handled
 * apart because its colour is drawn into the image, where the style sheet's text colour does not
 * reach.
 */
#include "widgets/basics/tonal_button.h"

#include "widgets/basics/material_icons.h"

#include <QPushButton>

namespace zerya::ui {

QPushButton* tonalButton(const QString& text, QStringView icon, QWidget* parent, int horizontalPadding)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(button, [horizontalPadding](const theme::ThemeData& t) {
        return QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:%3px;"
                              "padding:%4px %5px;font-weight:600;}")
            .arg(theme::css(t.primaryContainer), theme::css(t.onPrimaryContainer))
            .arg(theme::radius::pill)
            .arg(theme::space::s)
            .arg(horizontalPadding);
    });
    // A QStringView does not own its characters, so the callback keeps a copy for later theme
    // changes.
    const QString glyph = icon.toString();
    theme::ZeryaTheme::follow(button, [button, glyph] {
        button->setIcon(icons::icon(glyph, theme::ZeryaTheme::current().onPrimaryContainer, 18));
    });
    return button;
}

} // namespace zerya::ui
