/*
 * Carries out the menu actions that block, unblock or erase a client, as coroutines that may
 * outlast the screen they were started from. Each notes the screen and its window in QPointers,
 * asks its question where one is due, works through the chat controller, and reports in a snack
 * bar on whichever of the two widgets is still there. Exceptions from the work are caught and end
 * as messages, never in the caller. Nothing is kept between calls.
 */
#include "conversation/ui/conversation_actions.h"

#include "base/errors.h"
#include "common/cloud/callable_client.h"
#include "common/models/app_user.h"
#include "common/models/conversation.h"
#include "common/theme/zerya_theme.h"
#include "conversation/ui/delete_client_dialog.h"
#include "inbox/state/chat_controller.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QPointer>
#include <QWidget>

namespace zerya::ui {

namespace {

constexpr int kBlockSnackMs = 2000;
constexpr int kPurgeSnackMs = 8000;
constexpr int kDeleteSnackMs = 4000;

// The screen may close while the work runs (a blocked conversation leaves
// the inbox): the window it stood in still tells the outcome.
QWidget* actionSnackContext(const QPointer<QWidget>& screen, const QPointer<QWidget>& window)
{
    // Null when both the screen and its window are gone.
    return screen ? screen.data() : window.data();
}

} // namespace

// The conversation is taken by value because it is read again after the waits, when the caller's
// own may have changed or gone.
QCoro::Task<void> ConversationActions::bloquer(QWidget* screen, state::ChatController& chat,
                                               models::Conversation conversation)
{
    // Taken before the first wait: once the screen is destroyed, neither it nor its window could
    // be asked for.
    QPointer<QWidget> self(screen);
    QPointer<QWidget> window(screen ? screen->window() : nullptr);
    QPointer<state::ChatController> controller(&chat);
    // Read once, at the start. It decides whether to ask, which state to request and which message
    // to show, so the three agree.
    const bool wasBlocked = conversation.blocked;
    if (!wasBlocked) {
        ConfirmSheet question;
        question.objectName = QStringLiteral("blockContactDialog");
        question.title = QStringLiteral("Bloquer ") + conversation.contactName + QStringLiteral(" ?");
        question.text = QStringLiteral("La conversation quitte votre boîte de réception, vous ne pourrez plus lui "
                                       "écrire et ses messages ne vous alerteront plus.\n\nRien n'est effacé : "
                                       "l'historique reste consultable, et vous pouvez le débloquer à tout moment "
                                       "depuis « Contacts bloqués ».");
        question.cancelLabel = QStringLiteral("Annuler");
        question.confirmLabel = QStringLiteral("Bloquer");
        question.confirmColor = theme::brandRed();
        const bool yes = co_await confirmInSheet(screen, question);
        // Before the work, a closed screen cancels the action just as a "no" does. After the work
        // has begun, it only changes where the outcome is shown.
        if (!yes || !self || !controller)
            co_return;
    }
    QString failure;
    try {
        co_await controller->setBlocked(conversation.conversationId, !wasBlocked);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    QWidget* context = actionSnackContext(self, window);
    if (!failure.isEmpty())
        SnackBar::failure(context, QStringLiteral("Action impossible : ") + failure);
    else
        SnackBar::showMessage(context,
                              wasBlocked ? QStringLiteral("Contact débloqué ✅") : QStringLiteral("Contact bloqué 🚫"),
                              SnackKind::Info, kBlockSnackMs);
}

// A null user has no rights.
bool ConversationActions::mayDeleteClient(const models::AppUser* user)
{
    return user && user->isAdmin();
}

QString ConversationActions::deleteRefusedText()
{
    return QStringLiteral("Seul un administrateur peut supprimer un client.");
}

QCoro::Task<bool> ConversationActions::supprimerClient(QWidget* screen, state::ChatController& chat,
                                                       const models::AppUser* user, models::Conversation conversation,
                                                       data::ContactRepository contacts)
{
    QPointer<QWidget> self(screen);
    QPointer<QWidget> window(screen ? screen->window() : nullptr);
    // The rule is checked here too, so it holds for a caller that did not consult mayDeleteClient
    // first. No dialog opens and nothing is erased.
    if (!mayDeleteClient(user)) {
        SnackBar::failure(screen, deleteRefusedText());
        co_return false;
    }
    const QString id = conversation.conversationId;
    const QString idm = conversation.business.idmClient.trimmed();
    const std::optional<DeleteClientChoice> choice =
        co_await DeleteClientDialog::ask(screen, conversation.contactName, idm, id, contacts);
    QPointer<state::ChatController> controller(&chat);
    if (!choice || !controller)
        co_return false;
    QString message;
    bool purged = false;
    std::exception_ptr failure;
    try {
        // The purge comes before the conversation's deletion. If it throws, the conversation is
        // still in place and the action can be started again from it.
        if (choice->purgeDosra) {
            const data::PurgeResult result = co_await contacts.purgeClient(id, choice->notify);
            // The controller may disappear during the purge. Throwing sends this case down the
            // common failure path, so the user gets an explanation and the caller gets false.
            if (!controller)
                throw UserFacingError(QStringLiteral("la boîte de réception n'est plus ouverte"));
            co_await controller->deleteConversation(id);
            message = QStringLiteral("Client supprimé — %1 enregistrement(s) effacé(s) dans Dosra.")
                          .arg(result.dosraDeleted);
            // Says so only when notice was requested and the purge result confirms it; having
            // asked for it is not enough.
            if (choice->notify && result.notified)
                message += QStringLiteral(" Le client a été prévenu.");
            purged = true;
        } else {
            co_await controller->deleteConversation(id);
            message = QStringLiteral("Conversation supprimée.");
        }
    } catch (...) {
        // Kept as an exception and not as text, because its type decides the wording below.
        failure = std::current_exception();
    }
    QWidget* context = actionSnackContext(self, window);
    if (failure) {
        try {
            // Rethrown only to sort it by type: a CallableException is shown with its own message
            // alone, anything else after "Suppression impossible : ".
            std::rethrow_exception(failure);
        } catch (const data::CallableException& e) {
            SnackBar::failure(context, e.message());
        } catch (...) {
            SnackBar::failure(context, QStringLiteral("Suppression impossible : ") + errorText(failure));
        }
        co_return false;
    }
    if (purged)
        SnackBar::showMessage(context, message, SnackKind::Info, kPurgeSnackMs, true);
    else
        SnackBar::showMessage(context, message, SnackKind::Info, kDeleteSnackMs);
    co_return true;
}

} // namespace zerya::ui
