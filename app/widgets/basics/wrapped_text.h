#pragma once

// A word-wrapped label, with an optional style sheet, a named plain-text
// one, and the small grey style of the notes under a setting.

#include "common/theme/zerya_theme.h"

#include <QLabel>
#include <QString>

namespace zerya::ui {

inline QLabel* wrappedText(const QString& text, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// A wrapped plain-text label with its object name (screens and tests find
// their texts by name).
inline QLabel* plainText(const QString& text, QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The same in bold, at a pixel size: the titles and figures of cards.
inline QLabel* boldText(const QString& text, QWidget* parent, const QString& objectName, int pixelSize)
{
    QLabel* label = plainText(text, parent, objectName);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(pixelSize);
    label->setFont(f);
    return label;
}

// Small grey text, for the notes under a setting.
inline QString noteStyle()
{
    return QStringLiteral("font-size: 13px; color: %1;").arg(theme::css(theme::ZeryaTheme::current().hint));
}

} // namespace zerya::ui
