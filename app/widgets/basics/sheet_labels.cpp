/*
 * Builds the captions, hints and error lines that go with form fields, and switches an error line
 * on and off. Both kinds of error line pass through fieldErrorLook and start hidden; they differ
 * only in the label class underneath. setFieldError changes text and visibility together, and
 * clearFieldErrorOnceValid calls it when an edit makes the field valid.
 */
#include "widgets/basics/sheet_labels.h"

#include "common/theme/zerya_theme.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace zerya::ui {

namespace {

// Never less than one line high, shown or not.
class ReservedErrorLabel : public QLabel {
public:
    explicit ReservedErrorLabel(QWidget* parent) : QLabel(parent)
    {
        QSizePolicy policy = sizePolicy();
        // A layout gives a hidden widget no room unless this is set. The one-line minimum in the
        // size hints then gives that room a height even while the text is empty.
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }
    QSize sizeHint() const override { return atLeastALine(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return atLeastALine(QLabel::minimumSizeHint()); }
    int heightForWidth(int width) const override { return std::max(QLabel::heightForWidth(width), line()); }

private:
    int line() const
    {
        const QMargins margins = contentsMargins();
        return fontMetrics().lineSpacing() + margins.top() + margins.bottom();
    }
    QSize atLeastALine(QSize size) const { return {size.width(), std::max(size.height(), line())}; }
};

QLabel* fieldErrorLook(QLabel* label, const QString& name)
{
    label->setObjectName(name);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::error);
    // An explicit hide, so that showing the parent later does not show the label with it.
    label->hide();
    return label;
}

} // namespace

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
    return fieldErrorLook(new QLabel(parent), name);
}

QLabel* reservedFieldError(const QString& name, QWidget* parent)
{
    return fieldErrorLook(new ReservedErrorLabel(parent), name);
}

void setFieldError(QLabel* label, const std::optional<QString>& message)
{
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

void clearFieldErrorOnceValid(QLineEdit* edit, QLabel* label, std::function<bool(const QString&)> valid)
{
    // The label is the context object: the connection ends with it, so the captured pointer is not
    // used after its deletion.
    QObject::connect(edit, &QLineEdit::textChanged, label, [label, valid = std::move(valid)](const QString& text) {
        // isHidden, not isVisible: a message set while the whole sheet is off screen is cleared
        // too.
        if (!label->isHidden() && valid(text))
            setFieldError(label, std::nullopt);
    });
}

} // namespace zerya::ui
