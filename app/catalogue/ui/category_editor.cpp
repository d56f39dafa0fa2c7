/*
 * Builds the dialog that asks for a category's name, awaits its answer and returns the name, or
 * nothing. It stores nothing: the caller saves the name and, when it turns out to be taken, shows
 * the text worded here.
 */
#include "catalogue/ui/category_editor.h"

#include "common/theme/zerya_theme.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace zerya::ui {

QCoro::Task<std::optional<QString>> askCategoryName(QWidget* from, std::optional<models::ProductCategory> existing)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("categoryEditorDialog"),
                                  existing ? QStringLiteral("Renommer") : QStringLiteral("Nouvelle catégorie"));
    // Relies on alertDialog() giving its dialog a QVBoxLayout; the cast is unchecked, so another
    // layout type there would break this function without a compile error.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* label = new QLabel(QStringLiteral("Nom de la catégorie"), dialog);
    lay->addWidget(label);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("categoryEditorName"));
    field->setPlaceholderText(QStringLiteral("Terminaux, Abonnements, Pose…"));
    field->setText(existing ? existing->name : QString());
    lay->addWidget(field);
    // Only a rename can affect sales already recorded, so a new category gets no note.
    if (existing) {
        auto* note = new QLabel(QStringLiteral("Le renommage s'applique aussi à l'historique : les ventes déjà "
                                               "enregistrées suivront ce nouveau nom."),
                                dialog);
        note->setObjectName(QStringLiteral("categoryEditorNote"));
        note->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
        lay->addWidget(note);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("categoryEditorCancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("categoryEditorConfirm"),
                                    existing ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"));
    theme::ZeryaTheme::makeFilled(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    lay->addLayout(actions);
    field->setFocus();
    QString name;
    // The text is read through a callback handed to runAlertDialog(), so that the field is not
    // touched after the await. Capturing name by reference works because it lives in this
    // coroutine's frame, which lasts through the wait.
    std::function<void(int)> read = [field, &name](int) { name = field->text().trimmed(); };
    const int answer = co_await runAlertDialog(dialog, std::move(read));
    // A confirmed "   " is trimmed to nothing and ends like a cancel, while " Pose " returns
    // "Pose".
    if (answer != QDialog::Accepted || name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

QString categoryReusedText(const models::ProductCategory& category)
{
    // Quotes the category passed in, not what was typed: "hygiène" typed beside "Hygiène" is
    // answered with the stored spelling.
    return QStringLiteral("La catégorie « ") + category.name + QStringLiteral(" » existe déjà : elle est reprise.");
}

} // namespace zerya::ui
