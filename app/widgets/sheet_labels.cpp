/*
 * Builds the 12-pixel labels used in sheets, each owned by the parent it is given.
 */
#include "widgets/sheet_labels.h"

#include "common/theme/zerya_theme.h"

#include <QLabel>

namespace zerya::ui {

QLabel* sheetCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size:12px;"));
    return label;
}

QLabel* sheetHint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // The hint colour is read once, when the label is built.
    label->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(theme::css(theme::ZeryaTheme::current().hint)));
    return label;
}

} // namespace zerya::ui
