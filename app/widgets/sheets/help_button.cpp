/*
 * Draws a round, translucent white button with a white help glyph, and opens the help sheet when
 * clicked.
 */
#include "widgets/sheets/help_button.h"

#include "common/theme/theme_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/sheets/help_sheet.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace zerya::ui {

HelpButton::HelpButton(state::ThemeController* theme, QWidget* parent) : QToolButton(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("helpButton"));
    setAccessibleName(QStringLiteral("Aide et informations sur l'application"));
    setToolTip(QStringLiteral("Aide et informations sur l'application"));
    setFixedSize(42, 42);
    setCursor(Qt::PointingHandCursor);
    // Turns null if the controller is destroyed before a click; the sheet then opens without one.
    QPointer<state::ThemeController> controller(theme);
    connect(this, &QToolButton::clicked, this, [this, controller] {
        // The sheet owns its life; the task runs until it closes.
        HelpSheet::show(this, controller.data());
    });
}

void HelpButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p.setClipPath(circle);
    QColor fill = QColor(Qt::white);
    // Pressed is tested before hovered, since a button held down with the mouse is usually under
    // it as well.
    fill.setAlphaF(isDown() ? 0.28 : underMouse() ? 0.22 : 0.16);
    p.fillPath(circle, fill);
    // Rendered for the screen's pixel ratio to stay sharp; the offset is (42 - 21) / 2 = 10.5,
    // hence the QPointF.
    const QPixmap glyph = icons::pixmap(u"help_outline", Qt::white, 21, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - 21) / 2.0, (height() - 21) / 2.0), glyph);
}

} // namespace zerya::ui
