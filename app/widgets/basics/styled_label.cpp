/*
 * Makes wrapped plain-text labels, styled either by a theme role or by a style sheet built from
 * size, weight and colour. The plain-text format shows markup characters in a text as they are.
 */
#include "widgets/basics/styled_label.h"

#include "common/theme/zerya_theme.h"

#include <QLabel>

namespace zerya::ui {

QLabel* roleLabel(const QString& text, const QString& objectName, QWidget* parent, theme::TextRole role)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role != theme::TextRole::body)
        theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

QLabel* styledLabel(const QString& text, const QString& objectName, QWidget* parent, int size, int weight,
                    const QColor& colour, bool hint, bool italic)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // The values are captured by copy, as the function can run again on a theme change. A valid
    // colour wins over the hint flag: size 13, weight 600 and hint without a colour give 13px, 600
    // and the theme's hint colour.
    theme::ZeryaTheme::styleWith(label, [size, weight, colour, hint, italic](const theme::ThemeData& t) {
        return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;%4")
            .arg(size)
            .arg(weight)
            .arg(theme::css(colour.isValid() ? colour : (hint ? t.hint : t.onSurface)))
            .arg(italic ? QStringLiteral(" font-style: italic;") : QString());
    });
    return label;
}

} // namespace zerya::ui
