/*
 * Runs the account actions of the settings hub as coroutines: check that the context has what is
 * needed, ask in a dialog or sheet, then hand the answer to a controller or repository. The name,
 * password and tab bar actions report their outcome in a snack bar on the hub's window. Widgets
 * and controllers can be destroyed while a question is open, so they are held in QPointers and
 * checked after the waits, and what was typed is copied out of the dialog as it ends.
 */
#include "settings/ui/account_actions.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "settings/data/default_tabs_repository.h"
#include "sync/sync_coordinator.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"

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


// The dialog owns the field. The style property takes the mask character as a decimal Unicode code
// point: 8226 is U+2022, the bullet.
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
    if (!context.auth)
        co_return;
    QPointer<state::AuthController> auth = context.auth;
    // The window rather than the hub receives the message, so it can still be shown when the hub's
    // page has been left. The pointer is null without a hub and turns null if the window is
    // destroyed meanwhile.
    QPointer<QWidget> messenger = hub ? hub->window() : nullptr;

    QDialog* dialog = alertDialog(hub, QStringLiteral("editNameDialog"), QStringLiteral("Modifier le nom"));
    auto* label = new QLabel(QStringLiteral("Nom affiché"), dialog);
    auto* field = new QLineEdit(auth->user() ? auth->user()->displayName : QString(), dialog);
    field->setObjectName(QStringLiteral("displayNameField"));
    // The buddy link ties the label to the field, which lets assistive tools announce the field by
    // that label.
    label->setBuddy(field);
    dialog->layout()->addWidget(label);
    dialog->layout()->addWidget(field);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("cancelName"), QStringLiteral("Annuler"));
    auto* save = addDialogAction(actions, dialog, QStringLiteral("saveName"), QStringLiteral("Enregistrer"));
    // QLayout has no addLayout(), hence the cast. It is unchecked and relies on alertDialog()
    // giving the dialog a vertical box layout.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    field->setFocus();

    // Shared between this frame and the callback. The callback copies the text out with the
    // dialog's result, so nothing after the wait touches the field, which may be gone with its
    // dialog.
    auto text = std::make_shared<QString>();
    std::function<void(int)> read = [text, field](int) { *text = field->text(); };
    const int result = co_await runAlertDialog(dialog, read);
    // Must come before auth is used again: its QPointer turns null if the controller was destroyed
    // while the dialog was open.
    endIfGone(auth);
    if (result != QDialog::Accepted)
        co_return;

    // The controller answers nothing on success and the error's text on failure, so value_or()
    // shows either that text or the confirmation.
    const std::optional<QString> message = co_await auth->updateDisplayName(*text);
    SnackBar::showMessage(messenger, message.value_or(QStringLiteral("Nom mis à jour.")));
}

// Follows the same course as editName(), with two masked fields and both texts read together.
QCoro::Task<void> changePassword(QWidget* hub, state::AppContext context)
{
    if (!context.auth)
        co_return;
    QPointer<state::AuthController> auth = context.auth;
    QPointer<QWidget> messenger = hub ? hub->window() : nullptr;

    QDialog* dialog =
        alertDialog(hub, QStringLiteral("changePasswordDialog"), QStringLiteral("Changer le mot de passe"));
    auto* current = maskedField(dialog, QStringLiteral("currentPassword"), QStringLiteral("Mot de passe actuel"));
    auto* next =
        maskedField(dialog, QStringLiteral("newPassword"), QStringLiteral("Nouveau mot de passe (6+ caractères)"));
    auto* fields = new QVBoxLayout;
    fields->setSpacing(theme::space::m);
    fields->addWidget(current);
    fields->addWidget(next);
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    lay->addLayout(fields);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("cancelPassword"), QStringLiteral("Annuler"));
    auto* change = addDialogAction(actions, dialog, QStringLiteral("changePassword"), QStringLiteral("Changer"));
    lay->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(change, &QPushButton::clicked, dialog, &QDialog::accept);
    current->setFocus();

    // The current password is first and the new one second. Both are plain strings, so a swap here
    // or in the updatePassword() call would compile unnoticed.
    auto typed = std::make_shared<std::pair<QString, QString>>();
    std::function<void(int)> read = [typed, current, next](int) { *typed = {current->text(), next->text()}; };
    const int result = co_await runAlertDialog(dialog, read);
    endIfGone(auth);
    if (result != QDialog::Accepted)
        co_return;

    const std::optional<QString> message = co_await auth->updatePassword(typed->first, typed->second);
    SnackBar::showMessage(messenger, message.value_or(QStringLiteral("Mot de passe mis à jour.")));
}

QCoro::Task<void> reglerOnglets(QWidget* hub, state::AppContext context)
{
    if (!context.tenant || !context.auth)
        co_return;
    // Copies, not references: the save below goes to the workspace for which the sheet was opened,
    // even if the controller's tenant changes while it is open.
    const std::optional<models::Tenant> tenant = context.tenant->tenant();
    const std::optional<models::AppUser> user = context.auth->user();
    if (!tenant || !user)
        co_return;
    QPointer<QWidget> messenger = hub ? hub->window() : nullptr;

    const QString explanation =
        QStringLiteral("Le défaut de tous les comptes. Un agent dont la fiche porte sa propre barre garde la "
                       "sienne. Le PREMIER écran est celui qui s'ouvre au lancement.");
    const QString title = QStringLiteral("Écrans de l'entreprise");
    // The users' sheet, by name: it answers the chosen keys, nothing when
    // closed without saving.
    ScreenArgs args;
    args.context = context;
    args.params = {{QStringLiteral("initial"), tenant->defaultTabs},
                   {QStringLiteral("explanation"), explanation},
                   {QStringLiteral("title"), title}};
    const QVariant chosen = co_await askSheet(QStringLiteral("TabLayoutSheet"), std::move(args), hub);
    // Only an invalid variant means that the sheet was closed without saving. An empty list is a
    // valid variant and would be saved as such.
    if (!chosen.isValid())
        co_return;

    // The failure text is built inside the handler because std::current_exception() gives the
    // exception only while it is being handled.
    try {
        co_await data::saveDefaultTabs(tenant->id, chosen.toStringList());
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

// Zero and negative counts get the plain question, 1 the singular and anything above the plural: 3
// gives "3 messages attendent encore de partir…".
QString signOutQuestion(qint64 waitingMessages)
{
    if (waitingMessages <= 0)
        return QStringLiteral("Vous devrez saisir à nouveau votre e-mail et votre mot de passe pour revenir.");
    if (waitingMessages == 1)
        return QStringLiteral("1 message attend encore de partir. Il ne partira qu'à la prochaine connexion à cette "
                              "entreprise sur cet appareil.");
    return QStringLiteral("%1 messages attendent encore de partir. Ils ne partiront qu'à la prochaine connexion à "
                          "cette entreprise sur cet appareil.")
        .arg(waitingMessages);
}

QCoro::Task<void> signOut(QWidget* hub, state::AppContext context)
{
    QPointer<QWidget> stillThere = hub;
    QPointer<state::AuthController> auth = context.auth;
    QPointer<state::WorkspaceSession> session = context.session;
    // Stays 0 without a session or when the queue cannot be read, and signOutQuestion() then gives
    // the plain question.
    qint64 waiting = 0;
    if (session) {
        try {
            waiting = co_await session->sync().messagesWaiting(session->tenantId());
        } catch (const std::exception&) {
            // Unreadable queue: the question is still asked, without its count.
        }
    }
    // The hub is passed on as a raw pointer just below, so it has to be checked after the count,
    // during which it may have been destroyed.
    endIfGone(stillThere);
    const bool confirmed = co_await confirmAlert(hub, QStringLiteral("signOut"), QStringLiteral("Se déconnecter ?"),
                                                 signOutQuestion(waiting), QStringLiteral("Se déconnecter"));
    endIfGone(stillThere);
    if (!confirmed)
        co_return;
    // Awaited to its end before auth->signOut() starts, so the notification clean-up runs while
    // the account is still signed in. Keep this order.
    co_await services::NotificationService::instance().onSignedOut();
    endIfGone(stillThere);
    // Tested again because the controller may have gone during the waits, or may have been null in
    // the context from the start.
    if (auth)
        co_await auth->signOut();
}

} // namespace zerya::ui::settings
