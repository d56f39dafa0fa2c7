/*
 * Runs the account actions of the settings hub as coroutines: renaming, changing the password,
 * choosing the company's default tabs and signing out. The two field dialogs share one path:
 * accountDialog() builds the frame, runAccountDialog() shows it and waits, and the values typed
 * are copied out before the dialog is deleted. Objects used after a wait are held by QPointer or
 * copied beforehand, since the user may close the window or lose the session meanwhile. The
 * outcome is reported in a snack bar on the hub's window, except for signing out, which shows
 * nothing here.
 */
#include "settings/account_actions.h"

#include "base/completion.h"
#include "base/errors.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "settings/default_tabs_repository.h"
#include "shell/state/auth_controller.h"
#include "shell/state/tenant_controller.h"
#include "users/tab_layout_sheet.h"
#include "widgets/snack_bar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace zerya::ui::settings {

namespace {

// A dialog titled like an alert: its title in bold, then the content, then
// the actions right-aligned.
QDialog* accountDialog(QWidget* hub, const QString& objectName, const QString& title)
{
    // Owned by the hub's window rather than the hub, so the dialog outlives a hub replaced inside
    // that window and goes when the window does.
    auto* dialog = new QDialog(hub ? hub->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    auto* lay = new QVBoxLayout(dialog);
    lay->setContentsMargins(20, 16, 20, 12);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(18);
    heading->setFont(f);
    lay->addWidget(heading);
    return dialog;
}

QPushButton* addAction(QHBoxLayout* actions, QDialog* dialog, const QString& objectName, const QString& label)
{
    auto* button = new QPushButton(label, dialog);
    button->setObjectName(objectName);
    // QDialog would otherwise let Enter in a field click an auto-default button, and the first one
    // added here is "Annuler".
    button->setAutoDefault(false);
    theme::ZeryaTheme::makeTextButton(button);
    actions->addWidget(button);
    return button;
}

// Shows the dialog until it ends; its result, or Rejected when it is
// destroyed first. `onFinished` reads the fields before the dialog goes.
QCoro::Task<int> runAccountDialog(QDialog* dialog, std::function<void(int)> onFinished)
{
    // Both are shared with the signal handlers, so they remain valid whether the dialog or this
    // coroutine goes first. The result starts at Rejected, which is what the caller gets if the
    // dialog is destroyed without finishing.
    auto done = std::make_shared<Completion>();
    auto result = std::make_shared<int>(QDialog::Rejected);
    QObject::connect(dialog, &QDialog::finished, dialog, [done, result, onFinished, dialog](int r) {
        *result = r;
        // The fields still exist at this point. deleteLater() only removes the dialog once control
        // is back in the event loop, and the waiting caller may resume after that.
        if (onFinished)
            onFinished(r);
        dialog->deleteLater();
        done->finish();
    });
    // Releases the wait when the window takes the dialog down with it; without this the coroutine
    // would stay suspended. After a normal close it runs as well, following the handler above, and
    // leaves the result untouched.
    QObject::connect(dialog, &QObject::destroyed, [done] { done->finish(); });
    // open() returns at once, unlike exec(), so no nested event loop runs while the coroutine
    // waits.
    dialog->open();
    co_await Completion::wait(done);
    co_return *result;
}

QLineEdit* maskedField(QDialog* dialog, const QString& objectName, const QString& placeholder)
{
    auto* field = new QLineEdit(dialog);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    return field;
}

} // namespace

QCoro::Task<void> editName(QWidget* hub, state::AppContext context)
{
    // The controller may be destroyed while the dialog is open; the pointer then reads null and is
    // checked again after the wait.
    QPointer<state::AuthController> auth = context.auth;
    QPointer<QWidget> messenger = hub ? hub->window() : nullptr;
    if (!auth)
        co_return;

    QDialog* dialog = accountDialog(hub, QStringLiteral("editNameDialog"), QStringLiteral("Modifier le nom"));
    auto* label = new QLabel(QStringLiteral("Nom affiché"), dialog);
    auto* field = new QLineEdit(auth->user() ? auth->user()->displayName : QString(), dialog);
    field->setObjectName(QStringLiteral("displayNameField"));
    label->setBuddy(field);
    dialog->layout()->addWidget(label);
    dialog->layout()->addWidget(field);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addAction(actions, dialog, QStringLiteral("cancelName"), QStringLiteral("Annuler"));
    auto* save = addAction(actions, dialog, QStringLiteral("saveName"), QStringLiteral("Enregistrer"));
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    // Enter saves the name: no button answers to it, as addAction() turns auto-default off.
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    field->setFocus();

    // Filled by the reader while the dialog finishes, then used after the wait, when the field
    // itself may already be deleted. The reader runs on cancel too, but the text is then dropped
    // with the result.
    auto text = std::make_shared<QString>();
    std::function<void(int)> read = [text, field](int) { *text = field->text(); };
    const int result = co_await runAccountDialog(dialog, read);
    if (result != QDialog::Accepted || !auth)
        co_return;

    // A returned message is shown as it is; no message means the name was changed, and the
    // confirmation is shown instead.
    const std::optional<QString> message = co_await auth->updateDisplayName(*text);
    SnackBar::showMessage(messenger, message.value_or(QStringLiteral("Nom mis à jour.")));
}

QCoro::Task<void> changePassword(QWidget* hub, state::AppContext context)
{
    QPointer<state::AuthController> auth = context.auth;
    QPointer<QWidget> messenger = hub ? hub->window() : nullptr;
    if (!auth)
        co_return;

    QDialog* dialog =
        accountDialog(hub, QStringLiteral("changePasswordDialog"), QStringLiteral("Changer le mot de passe"));
    auto* current = maskedField(dialog, QStringLiteral("currentPassword"), QStringLiteral("Mot de passe actuel"));
    auto* next =
        maskedField(dialog, QStringLiteral("newPassword"), QStringLiteral("Nouveau mot de passe (6+ caractères)"));
    auto* fields = new QVBoxLayout;
    fields->setSpacing(10);
    fields->addWidget(current);
    fields->addWidget(next);
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    lay->addLayout(fields);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addAction(actions, dialog, QStringLiteral("cancelPassword"), QStringLiteral("Annuler"));
    auto* change = addAction(actions, dialog, QStringLiteral("changePassword"), QStringLiteral("Changer"));
    lay->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(change, &QPushButton::clicked, dialog, &QDialog::accept);
    current->setFocus();

    auto typed = std::make_shared<std::pair<QString, QString>>();
    // The order matters: first is the current password, second the new one, as updatePassword()
    // receives them below.
    std::function<void(int)> read = [typed, current, next](int) { *typed = {current->text(), next->text()}; };
    const int result = co_await runAccountDialog(dialog, read);
    if (result != QDialog::Accepted || !auth)
        co_return;

    const std::optional<QString> message = co_await auth->updatePassword(typed->first, typed->second);
    SnackBar::showMessage(messenger, message.value_or(QStringLiteral("Mot de passe mis à jour.")));
}

QCoro::Task<void> reglerOnglets(QWidget* hub, state::AppContext context)
{
    if (!context.tenant || !context.auth)
        co_return;
    // Copies, not references: the sheet stays open for as long as the user likes, and the choice
    // must be saved to the workspace it was opened for, even if the controller has moved on by
    // then.
    const std::optional<models::Tenant> tenant = context.tenant->tenant();
    const std::optional<models::AppUser> user = context.auth->user();
    if (!tenant || !user)
        co_return;
    QPointer<QWidget> messenger = hub ? hub->window() : nullptr;

    const QString explanation =
        QStringLiteral("Le défaut de tous les comptes. Un agent dont la fiche porte sa propre barre garde la "
                       "sienne. Le PREMIER écran est celui qui s'ouvre au lancement.");
    const QString title = QStringLiteral("Écrans de l'entreprise");
    const std::optional<QStringList> chosen =
        co_await TabLayoutSheet::ouvrir(hub, tenant->defaultTabs, *user, explanation, title);
    // Only a sheet closed without an answer stops here; an empty list is still an answer and goes
    // on to be saved.
    if (!chosen)
        co_return;

    // A failed save is caught here and shown with its reason, so it does not reach the caller and
    // the confirmation below is skipped.
    try {
        co_await data::saveDefaultTabs(tenant->id, *chosen);
    } catch (...) {
        SnackBar::failure(messenger,
                          QStringLiteral("Enregistrement impossible : ") + errorText(std::current_exception()));
        co_return;
    }
    SnackBar::showMessage(messenger,
                          QStringLiteral("Barre enregistrée. Elle arrive en quelques secondes sur les appareils "
                                         "concernés, sans les redémarrer."),
                          SnackKind::Info, 4000, true);
}

QCoro::Task<void> signOut(QWidget* hub, state::AppContext context)
{
    QPointer<QWidget> stillThere = hub;
    QPointer<state::AuthController> auth = context.auth;
    // The notification service finishes its own sign-out while the account is still signed in;
    // only then is the account closed. The hub and the controller are checked after this wait
    // because either may have been destroyed during it.
    co_await services::NotificationService::instance().onSignedOut();
    if (stillThere && auth)
        co_await auth->signOut();
}

} // namespace zerya::ui::settings
