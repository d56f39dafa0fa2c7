/*
 * Builds the small widgets and the logo disc from which the account screen is put together. The
 * label helpers stack: notes and section titles go through waText(), which sets word wrap and an
 * optional style sheet. Colours are either fixed when the widget is made or looked up again by a
 * callback given to the theme.
 */
#include "templates/ui/whatsapp_admin_parts.h"

#include "widgets/basics/material_icons.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace zerya::ui {

QLabel* waText(const QString& text, QWidget* parent, const QString& style)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

QLabel* waNote(const QString& text, QWidget* parent, int pixels, const QString& extra)
{
    auto* label = waText(text, parent, QStringLiteral("font-size: %1px; ").arg(pixels) + extra);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

QLabel* waSectionTitle(const QString& text, QWidget* parent)
{
    return waText(text, parent,
                  QStringLiteral("font-size: %1px; font-weight: 700; margin-top: %2px;")
                      .arg(theme::text::subtitle)
                      .arg(theme::space::m));
}

QLabel* waIcon(QStringView name, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    icons::setGlyph(label, name, colour, size);
    return label;
}

// The colour comes as a member of ThemeData, not as a value, so it can be read from the current
// theme each time the callback runs.
QLabel* waIcon(QStringView name, QColor theme::ThemeData::*colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The name is copied into a QString because the callback can outlive the characters behind the
    // view.
    theme::ZeryaTheme::follow(label, [label, name = name.toString(), colour, size] {
        icons::setGlyph(label, name, theme::ZeryaTheme::current().*colour, size);
    });
    return label;
}

QPixmap waDisc(const QImage& picture, const QString& initials, int diameter)
{
    QPixmap out(diameter, diameter);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, diameter, diameter);
    if (!picture.isNull()) {
        // The clip must be set before the drawing, or the picture's corners would show outside the
        // circle.
        painter.setClipPath(circle);
        painter.drawImage(QRect(0, 0, diameter, diameter),
                          picture.scaled(diameter, diameter, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        return out;
    }
    painter.fillPath(circle, theme::brandRed(0.16));
    QFont font = painter.font();
    // Initials scale with the disc: 62 / 2.6 rounds to 24 pixels, 108 / 2.6 to 42. The floor of 1
    // is there because a font's pixel size must be above zero.
    font.setPixelSize(qMax(1, qRound(diameter / 2.6)));
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(theme::brandRed());
    painter.drawText(QRect(0, 0, diameter, diameter), Qt::AlignCenter, initials);
    return out;
}

QPushButton* waOutlined(QStringView icon, const QString& text, const QColor& colour, QWidget* parent)
{
    auto* button = new QPushButton(icons::icon(icon, colour, 18), text, parent);
    theme::ZeryaTheme::makeOutlined(button);
    return button;
}

} // namespace zerya::ui
