#pragma once

// What one row of the collections screen offers: its quick action, its
// options menu, its detail sheet and the actions behind them. The screen
// owns the list and the busy flag; these functions ask the questions, hand
// the calls to an OperationActionsController made for the action, and
// report through the context.

#include "common/models/app_user.h"
#include "common/models/field_operation.h"
#include "session/app_context.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class OperationRepository;
}

namespace zerya::ui {

struct OperationActionsContext {
    std::shared_ptr<const data::OperationRepository> repository;
    // The signed-in user is an administrator ("sees all").
    bool seesAll = false;
    // The screen's busy flag; the four quick-action buttons are disabled
    // while it is set.
    std::function<bool()> busy;
    std::function<void(bool)> setBusy;

    // The application's controllers: the sheets opened by name get them, and
    // the signed-in user is read from them when `user` is unset.
    state::AppContext app;
    // The signed-in user; none: nobody.
    std::function<std::optional<models::AppUser>()> user;
    // Every branch name of the workspace, trimmed, blanks left out, sorted
    // (the validation's cash drawers); unset: read from the branches.
    std::function<QStringList()> allCityNames;
    // Null: the process's cloud connection.
    std::shared_ptr<cloud::DocumentStore> documents;
};

// The row's single quick action, first matching case.
struct OperationQuickAction {
    enum class Kind { encaisser, historiqueDosra, annulerEnvoi, envoyeDosra, valider };
    Kind kind = Kind::valider;
    QString label; // button text; empty for the icon-only cases
    QString hint;  // hover hint
    QString icon;  // icon name of the shared icon set
    QColor colour;
    bool pressable = true; // false: a plain icon without action
};

OperationQuickAction quickActionOf(const models::FieldOperation& operation, bool isAdmin);

// The signed-in user, from `user` else from the application's controllers.
std::optional<models::AppUser> signedInUser(const OperationActionsContext& context);

// Runs the quick action of `operation` (payment collection, validation or
// the cancelling of a sending). `anchor` parents dialogs and snack bars.
void runQuickAction(QWidget* anchor, const models::FieldOperation& operation, const OperationActionsContext& context);

// The options menu ("Options"), shown at `globalPos`.
void showOperationMenu(QWidget* anchor, const QPoint& globalPos, const models::FieldOperation& operation,
                       const OperationActionsContext& context);

// The detail sheet opened by a tap on the row.
void showOperationDetail(QWidget* anchor, const models::FieldOperation& operation,
                         const OperationActionsContext& context);

// The actions behind the row, each completing once its dialog or sheet is
// closed and its call answered. `anchor` stands for the screen: once it is
// gone, an answer starts nothing more.
QCoro::Task<void> deliver(QWidget* anchor, models::FieldOperation operation, OperationActionsContext context);
QCoro::Task<void> confirmDelete(QWidget* anchor, models::FieldOperation operation, OperationActionsContext context);
QCoro::Task<void> changerSuccursale(QWidget* anchor, models::FieldOperation operation,
                                    OperationActionsContext context);
// The document goes out again as a copy ("DocumentDeliverySheet").
QCoro::Task<void> remettre(QWidget* anchor, models::FieldOperation operation, OperationActionsContext context);
// The write-to-client sheet ("WriteToClient") for the operation's client.
QCoro::Task<void> ecrireAuClient(QWidget* anchor, models::FieldOperation operation, OperationActionsContext context);
QCoro::Task<void> runQuickActionTask(QWidget* anchor, models::FieldOperation operation,
                                     OperationActionsContext context);

} // namespace zerya::ui
