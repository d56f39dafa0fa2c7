/*
 * Masks a line edit and gives it a trailing icon that flips between hidden and readable text on
 * each click.
 */
#include "widgets/controls/password_toggle.h"

#include "widgets/basics/material_icons.h"

#include <QAction>
#include <QLineEdit>

namespace zerya::ui {

QAction* addPasswordToggle(QLineEdit* field, const QColor& iconColor)
{
    field->setEchoMode(QLineEdit::Password);
    QAction* toggle = field->addAction(icons::icon(u"visibility_off", iconColor, 20), QLineEdit::TrailingPosition);
    toggle->setObjectName(QStringLiteral("toggleMask"));
    toggle->setToolTip(QStringLiteral("Afficher"));
    // The echo mode itself is the state, so no separate flag can drift from it. `masked` is the
    // mode before the click, and the tooltip names what the next click will do.
    QObject::connect(toggle, &QAction::triggered, field, [field, toggle, iconColor] {
        const bool masked = field->echoMode() == QLineEdit::Password;
        field->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
        toggle->setToolTip(masked ? QStringLiteral("Masquer") : QStringLiteral("Afficher"));
        toggle->setIcon(icons::icon(masked ? u"visibility" : u"visibility_off", iconColor, 20));
    });
    return toggle;
}

} // namespace zerya::ui
