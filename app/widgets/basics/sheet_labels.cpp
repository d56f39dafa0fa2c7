#include "widgets/basics/sheet_labels.h"

#include "common/theme/zerya_theme.h"

#include <QLabel>

namespace zerya::ui {

QLabel* sheetCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::caption);
    return label;
}

QLabel* sheetHint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

QLabel* sheetFieldError(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::error);
    label->hide();
    return label;
}

} // namespace zerya::ui
