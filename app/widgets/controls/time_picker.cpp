#include "widgets/controls/time_picker.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zerya::ui {

std::optional<QTime> pickTime(QWidget* parent, QTime initial)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Choisir l'heure"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QTimeEdit(initial, &dialog);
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
