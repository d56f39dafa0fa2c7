#include "widgets/controls/time_picker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <utility>

namespace zerya::ui {

namespace {

// Hours then minutes from the keyboard. Qt moves on to the minutes by itself
// once the typed hour is complete ("14", "9"); the Tab or Right arrow that
// the user presses next for the same move must not then leave the field.
// The arrows go from one part to the other in one press.
class TimePickerEdit : public QTimeEdit {
public:
    using QTimeEdit::QTimeEdit;

protected:
    bool focusNextPrevChild(bool next) override
    {
        if (next && std::exchange(m_typedIntoMinutes, false) && currentSection() == MinuteSection)
            return true;
        return QTimeEdit::focusNextPrevChild(next);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const Section before = currentSection();
        const bool typedIntoMinutes = std::exchange(m_typedIntoMinutes, false);
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            if (event->key() == Qt::Key_Right && (before == HourSection || typedIntoMinutes)) {
                setSelectedSection(MinuteSection);
                return;
            }
            if (event->key() == Qt::Key_Left && before == MinuteSection) {
                setSelectedSection(HourSection);
                return;
            }
        }
        QTimeEdit::keyPressEvent(event);
        const QString typed = event->text();
        m_typedIntoMinutes = before == HourSection && currentSection() == MinuteSection && typed.size() == 1
                             && typed.front().isDigit();
    }

private:
    bool m_typedIntoMinutes = false;
};

} // namespace

std::optional<QTime> pickTime(QWidget* parent, QTime initial)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Choisir l'heure"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new TimePickerEdit(initial, &dialog);
    edit->setObjectName(QStringLiteral("timePickerEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->time();
}

} // namespace zerya::ui
