/*
 * Turns one operation into the button, menu, dialogs and sheets a user can act on, and carries the
 * chosen action through. The quick action and the menu entries run inside opActLancer, which
 * catches what they throw. Delivery and deletion ask their question first and only then create an
 * OpActFlows, whose controller makes the call and whose signals become snack bars on the anchor;
 * the branch change creates it earlier, because the choices are read through it. The anchor can
 * disappear during a wait, so the answer to a question is used only after a check that it is still
 * there.
 */
#include "operations/ui/operation_actions.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/write_target.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "operations/state/operation_actions_controller.h"
#include "operations/ui/collections_actions/operation_texts.h"
#include "operations/ui/collections_actions/operation_validation.h"
#include "operations/ui/collections_actions/payment_collection.h"
#include "session/auth_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <exception>

namespace zerya::ui {

namespace {

// One action's controller: a child of the anchor, whose snack bars show what
// it tells, gone with the action (or with the anchor before).
class OpActFlows {
public:
    // Fills the controller's dependencies from the context and wires its three outcomes to snack
    // bars. The user is read once, here, so the controller works with whoever was signed in when
    // the action began.
    OpActFlows(QWidget* anchor, const OperationActionsContext& context)
    {
        operations::OperationActionsController::Deps deps;
        deps.repository = context.repository;
        deps.user = signedInUser(context);
        deps.documents = context.documents;
        deps.setBusy = context.setBusy;
        m_controller = new operations::OperationActionsController(std::move(deps), anchor);
        using Controller = operations::OperationActionsController;
        // The anchor is the receiver of these connections as well as the captured pointer, so Qt
        // drops them when it is destroyed and no lambda runs with a dangling pointer.
        QObject::connect(m_controller, &Controller::succeeded, anchor,
                         [anchor](const QString& text) { SnackBar::success(anchor, text); });
        QObject::connect(m_controller, &Controller::told, anchor,
                         [anchor](const QString& text) { SnackBar::showMessage(anchor, text); });
        QObject::connect(m_controller, &Controller::failed, anchor, [anchor](const QString& text) {
            SnackBar::showMessage(anchor, text, SnackKind::Failure, 8000, true);
        });
    }
    // If the anchor went first, it has already deleted its child and the QPointer is null, which
    // makes this delete do nothing instead of freeing the controller twice.
    ~OpActFlows() { delete m_controller.data(); }
    // A copy would share the controller, and the first of the two to end would delete it under the
    // other.
    OpActFlows(const OpActFlows&) = delete;
    OpActFlows& operator=(const OpActFlows&) = delete;

    // Gives null once the anchor has taken the controller with it, so after a wait the anchor has
    // to be checked before this is used again.
    operations::OperationActionsController* operator->() const { return m_controller; }

private:
    QPointer<operations::OperationActionsController> m_controller;
};

// Runs an action started from a click: nothing may escape to the event loop.
// `montrer`: a failure is also shown, else only logged.
QCoro::Task<void> opActLancer(QPointer<QWidget> anchor, QCoro::Task<void> action, bool montrer)
{
    // A QCoro::Task starts running when it is created and keeps its exception until it is awaited.
    // By the time this line is reached the action may already have failed, and the co_await below
    // is where that failure comes out.
    try {
        co_await std::move(action);
    } catch (const OwnerGone&) {
        // The anchor went away meanwhile: nothing failed, nothing to tell.
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        zlog("[ENCAISSEMENTS]", QStringLiteral("action échouée : ") + errorText(failure));
        // The anchor is tested again because it may have been destroyed between the click and the
        // failure; the log line above is written in either case.
        if (montrer && anchor)
            SnackBar::failure(anchor, failureText(failure));
    }
}

QLabel* opActLabel(const QString& text, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Same label in the muted text role, which the theme applies, so no colour is written here.
QLabel* opActHint(const QString& text, QWidget* parent)
{
    QLabel* label = opActLabel(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

QString opActTitleStyle()
{
    return QStringLiteral("font-weight: bold; font-size: %1px;").arg(theme::text::subtitle);
}

QFrame* opActDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The sheet of branches, built outside any coroutine.
SheetBuilder opActBranchBuilder(QList<models::City> cities, QString current)
{
    // The cities and the current name are captured by value, since the builder runs after the
    // coroutine that made it has moved its own copies away. The content is created without a
    // parent and returned to the sheet.
    return [cities, current](ZeryaSheet& sheet) {
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("operationBranchSheet"));
            auto* column = new QVBoxLayout(content);
            auto* title = opActLabel(QStringLiteral("Rattacher à la succursale"), content, opActTitleStyle());
            column->addWidget(title);
            const QColor hint = theme::ZeryaTheme::current().hint;
            for (const models::City& city : cities) {
                auto* row = new QPushButton(icons::icon(u"apartment", hint, 20), city.name, content);
                row->setObjectName(QStringLiteral("operationBranchChoice"));
                row->setFlat(true);
                // Only the city's side is trimmed here, so current must arrive already trimmed:
                // "Centre " in the list matches "Centre", but a current value of "Centre " would
                // match nothing and no row would carry the check mark.
                const bool actuelle = city.name.trimmed() == current;
                row->setProperty("actuelle", actuelle);
                if (actuelle) {
                    auto* check = new QLabel(row);
                    check->setPixmap(icons::pixmap(u"check", theme::successGreen(), 20));
                    // A layout set on the button itself; the stretch pushes the check mark to the
                    // right edge, clear of the button's own icon and text.
                    auto* inner = new QHBoxLayout(row);
                    inner->addStretch();
                    inner->addWidget(check);
                }
                // Copied out of the loop reference, because the click comes long after the loop
                // has ended. The name goes back as stored, without trimming.
                const QString name = city.name;
                QObject::connect(row, &QPushButton::clicked, content, [&sheet, name] { sheet.pop(name); });
                column->addWidget(row);
            }
            column->addStretch();
            return content;
        };
}

// The chosen name, none when dismissed.
QCoro::Task<std::optional<QString>> opActChoisirSuccursale(QWidget* anchor, QList<models::City> cities,
                                                           QString current)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = opActBranchBuilder(std::move(cities), std::move(current));
    QCoro::Task<QVariant> shown = showZeryaSheet(anchor, std::move(builder), options);
    const QVariant chosen = co_await std::move(shown);
    // An invalid QVariant means the sheet was closed without a choice. Testing validity rather
    // than the text keeps that case apart from a branch whose name is an empty string.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toString();
}

} // namespace

// The context's own user function wins whenever it is set, even if it answers that nobody is
// signed in; the authentication controller is asked only when that function is missing.
std::optional<models::AppUser> signedInUser(const OperationActionsContext& context)
{
    if (context.user)
        return context.user();
    if (context.app.auth)
        return context.app.auth->user();
    return std::nullopt;
}

// Tests run from the most specific case to the most general, and their order matters. An unsettled
// invoice asks for payment even if it is already synced; a synced import gets the history badge
// even for an administrator, because that test comes before the one offering to cancel. Whatever
// is left has not been synced and can be validated.
OperationQuickAction quickActionOf(const models::FieldOperation& op, bool isAdmin)
{
    using Kind = OperationQuickAction::Kind;
    const QColor green = theme::successGreen();
    // Pressable entries show the same text as label and as hover hint; the badge below has an
    // empty label, so its text appears in the hint alone.
    auto button = [](Kind kind, const QString& text, const char* icon, const QColor& colour) {
        return OperationQuickAction{kind, text, text, QString::fromLatin1(icon), colour, true};
    };
    auto badge = [](Kind kind, const QString& hint, const char* icon, const QColor& colour) {
        return OperationQuickAction{kind, QString(), hint, QString::fromLatin1(icon), colour, false};
    };
    if (op.kind == models::OperationKind::invoice && !op.isSettled())
        return button(Kind::encaisser, QStringLiteral("Encaisser"), "payments", green);
    if (op.crmSynced && op.isImported())
        return badge(Kind::historiqueDosra, QStringLiteral("Reprise de l'historique Dosra — définitive"), "history",
                     green);
    if (op.crmSynced && isAdmin)
        return button(Kind::annulerEnvoi, QStringLiteral("Envoyé à Dosra — annuler l'envoi"), "cloud_done", green);
    if (op.crmSynced)
        return badge(Kind::envoyeDosra, QStringLiteral("Envoyé à Dosra"), "cloud_done", green);
    // No cash entry yet: validating still has both steps to do. Once the date is set, only the
    // sending remains, and the texts below say so, with the name of the person when it is known.
    if (!op.cashEnteredAt)
        return button(Kind::valider, QStringLiteral("Valider et envoyer à Dosra"), "cloud_upload",
                      theme::ZeryaTheme::current().primary);
    const QString text = op.cashEnteredByName.isEmpty()
        ? QStringLiteral("Entrée en caisse — envoyer à Dosra")
        : QStringLiteral("Entrée en caisse par ") + op.cashEnteredByName + QStringLiteral(" — envoyer à Dosra");
    return button(Kind::valider, text, "savings", green);
}

// Works the action out again from the operation and the present user instead of receiving it from
// the button, so the rights applied are those at the time of the click.
QCoro::Task<void> runQuickActionTask(QWidget* anchor, models::FieldOperation operation,
                                     OperationActionsContext context)
{
    const std::optional<models::AppUser> user = signedInUser(context);
    const OperationQuickAction action = quickActionOf(operation, user && user->isAdmin());
    // busy is optional; without it the screen counts as idle.
    if (!action.pressable || (context.busy && context.busy()))
        co_return;
    switch (action.kind) {
    case OperationQuickAction::Kind::encaisser:
        co_await encaissements::collect(anchor, operation, context);
        break;
    case OperationQuickAction::Kind::annulerEnvoi:
        co_await encaissements::unsync(anchor, operation, context);
        break;
    case OperationQuickAction::Kind::valider:
        co_await encaissements::push(anchor, operation, context);
        break;
    // These two kinds are built with pressable set to false and have already returned above. They
    // are listed so that the switch names every kind.
    case OperationQuickAction::Kind::historiqueDosra:
    case OperationQuickAction::Kind::envoyeDosra:
        break;
    }
}

void runQuickAction(QWidget* anchor, const models::FieldOperation& operation, const OperationActionsContext& context)
{
    if (!anchor)
        return;
    // The operation and context are copied into the task by this call, so the caller's references
    // need not outlive it. The callback is empty because nothing is left to do at the end.
    QCoro::connect(opActLancer(anchor, runQuickActionTask(anchor, operation, context), true), anchor, [] {});
}

// Options menu --------------------------------------------------------------------------

void showOperationMenu(QWidget* anchor, const QPoint& globalPos, const models::FieldOperation& operation,
                       const OperationActionsContext& context)
{
    if (!anchor)
        return;
    const std::optional<models::AppUser> user = signedInUser(context);
    auto* menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("operationMenu"));
    menu->setToolTip(QStringLiteral("Options"));
    // The menu deletes itself once closed; as a mere child of the anchor, one more would stay in
    // memory after each opening.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // entreesMenu decides which entries exist and in what order. The last branch below, and the
    // last one in the click handler, take any value not named before them as a deletion, so a new
    // entry has to be added to both chains.
    for (const QString& value : encaissements::entreesMenu(operation, user && user->isAdmin())) {
        IconMenuItem* item = nullptr;
        if (value == QStringLiteral("livrer"))
            item = IconMenuItem::add(menu, value, u"local_shipping", QStringLiteral("Marchandise remise"),
                                     QStringLiteral("Fait sortir l'article du stock"));
        else if (value == QStringLiteral("remettre"))
            item = IconMenuItem::add(menu, value, u"print", QStringLiteral("Renvoyer ou imprimer"),
                                     QStringLiteral("WhatsApp, e-mail, ticket 80 mm ou A4"));
        else if (value == QStringLiteral("ecrire"))
            item = IconMenuItem::add(menu, value, u"chat", QStringLiteral("Écrire à ce client"),
                                     QStringLiteral("Ouvre la discussion, sans le rechercher"));
        else
            item = IconMenuItem::add(menu, value, u"delete", QStringLiteral("Supprimer"),
                                     QStringLiteral("Définitif, sans corbeille"));
        QPointer<QWidget> guard(anchor);
        // The handler owns copies of everything it needs, because popup returns at once and the
        // click arrives after this function has ended.
        QObject::connect(item->action(), &QAction::triggered, anchor, [guard, value, operation, context] {
            if (!guard)
                return;
            QCoro::Task<void> task = value == QStringLiteral("livrer")   ? deliver(guard, operation, context)
                : value == QStringLiteral("remettre")                    ? remettre(guard, operation, context)
                : value == QStringLiteral("ecrire")                      ? ecrireAuClient(guard, operation, context)
                                                                         : confirmDelete(guard, operation, context);
            QCoro::connect(opActLancer(guard, std::move(task), true), guard.data(), [] {});
        });
    }
    menu->popup(globalPos);
}

// Opens the delivery sheet by name and waits for it. The repository is needed only for its tenant
// identifier, and the sheet receives the operation through the screen parameters rather than
// through a controller.
QCoro::Task<void> remettre(QWidget* anchor, models::FieldOperation operation, OperationActionsContext context)
{
    if (!context.repository || !anchor)
        co_return;
    ScreenArgs args;
    args.context = context.app;
    args.params.insert(QStringLiteral("operation"), QVariant::fromValue(operation));
    args.params.insert(QStringLiteral("tenantId"), context.repository->tenantId());
    args.params.insert(QStringLiteral("duplicata"), true);
    const QString name = QStringLiteral("DocumentDeliverySheet");
    QCoro::Task<void> opened = openSheet(name, std::move(args), anchor);
    co_await std::move(opened);
}

QCoro::Task<void> ecrireAuClient(QWidget* anchor, models::FieldOperation op, OperationActionsContext context)
{
    if (!anchor)
        co_return;
    models::WriteTarget target;
    // The client record comes first and the operation's own fields fill the gaps: a client with no
    // company name is addressed by contactName, and one with no WhatsApp number by op.phone. The
    // e-mail address has no such fallback and may be empty.
    target.name = op.client.entreprise.isEmpty() ? op.contactName : op.client.entreprise;
    target.phone = op.client.telWhatsapp.isEmpty() ? op.phone : op.client.telWhatsapp;
    target.email = op.client.email;
    target.conversationId = op.conversationId;
    ScreenArgs args;
    args.context = context.app;
    // Replaces the whole parameter map, so an extra parameter would have to be inserted after this
    // line.
    args.params = target.toMap();
    const QString name = QStringLiteral("WriteToClient");
    QCoro::Task<void> opened = openSheet(name, std::move(args), anchor);
    co_await std::move(opened);
}

// Delivery, deletion, branch ------------------------------------------------------------

QCoro::Task<void> deliver(QWidget* anchor, models::FieldOperation op, OperationActionsContext context)
{
    if (!anchor || !context.repository)
        co_return;
    QDialog* dialog = alertDialog(anchor, QStringLiteral("operationDeliverDialog"), QStringLiteral("Marchandise remise ?"));
    auto* column = qobject_cast<QVBoxLayout*>(dialog->layout());
    auto* text = opActLabel(encaissements::texteLivraison(op), dialog);
    text->setObjectName(QStringLiteral("operationDeliverText"));
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    QPushButton* no =
        addDialogAction(actions, dialog, QStringLiteral("operationDeliverCancel"), QStringLiteral("Pas encore"));
    QPushButton* yes =
        addDialogAction(actions, dialog, QStringLiteral("operationDeliverConfirm"), QStringLiteral("Remise confirmée"));
    theme::ZeryaTheme::makeFilled(yes);
    // The two buttons only end the dialog with a result code; the delivery itself starts after the
    // wait, once that code has been read.
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    if (column) {
        column->addWidget(text);
        column->addLayout(actions);
    }
    QCoro::Task<int> asked = runAlertDialog(dialog);
    // The screen can be closed while the question is open; guarded then ends the coroutine here,
    // before the answer is looked at.
    const int answer = co_await guarded(anchor, std::move(asked));
    // Anything but an explicit confirmation counts as a refusal, including a dialog closed with
    // Escape.
    if (answer != QDialog::Accepted)
        co_return;

    // Lives in the coroutine's frame until the call below has finished, so the controller stays
    // there to report the outcome.
    OpActFlows flows(anchor, context);
    QCoro::Task<void> delivering = flows->deliver(op);
    co_await std::move(delivering);
}

// Same course as deliver with a ready-made yes or no dialog: the controller is created after the
// confirmation, so a refusal leaves nothing behind.
QCoro::Task<void> confirmDelete(QWidget* anchor, models::FieldOperation op, OperationActionsContext context)
{
    if (!anchor || !context.repository)
        co_return;
    QCoro::Task<bool> asked = confirmAlert(anchor, QStringLiteral("operationDelete"),
                                           QStringLiteral("Supprimer cet encaissement"),
                                           encaissements::texteSuppression(op), QStringLiteral("Supprimer"));
    const bool yes = co_await guarded(anchor, std::move(asked));
    if (!yes)
        co_return;

    OpActFlows flows(anchor, context);
    QCoro::Task<void> removing = flows->remove(op);
    co_await std::move(removing);
}

QCoro::Task<void> changerSuccursale(QWidget* anchor, models::FieldOperation op, OperationActionsContext context)
{
    const std::optional<models::AppUser> user = signedInUser(context);
    if (!user || !anchor)
        co_return;
    QPointer<QWidget> guard(anchor);
    OpActFlows flows(anchor, context);
    QCoro::Task<QList<models::City>> reading = flows->branches();
    const QList<models::City> list = co_await std::move(reading);
    // With no branch to offer, the sheet is not opened at all.
    if (list.isEmpty())
        co_return;
    // Trimmed here because the sheet compares it with trimmed names to mark the current branch.
    const QString current = op.city.trimmed();
    const std::optional<QString> chosen = co_await opActChoisirSuccursale(guard, list, current);
    // Needed before flows is used again: if the anchor was destroyed while the sheet was open, the
    // controller went with it.
    endIfGone(guard);
    if (!chosen)
        co_return;
    QCoro::Task<void> changing = flows->changeBranch(op, *chosen);
    co_await std::move(changing);
}

// Detail sheet --------------------------------------------------------------------------

namespace {

// The detail sheet's content, built outside any coroutine.
SheetBuilder opActDetailBuilder(models::FieldOperation op, bool seesAll)
{
    // Turns the prepared lines into widgets one by one in the order received. What is shown, and
    // in which order, is decided by lignesDetail; only the look of each kind of line is decided
    // here.
    return [op, seesAll](ZeryaSheet& sheet) {
                auto* content = new QWidget;
                content->setObjectName(QStringLiteral("operationDetail"));
                auto* column = new QVBoxLayout(content);
                for (const encaissements::LigneDetail& line : encaissements::lignesDetail(op)) {
                    using Genre = encaissements::LigneDetail::Genre;
                    switch (line.genre) {
                    case Genre::titre:
                        column->addWidget(opActLabel(line.libelle, content, opActTitleStyle()));
                        break;
                    case Genre::sousTitre:
                        column->addWidget(opActHint(line.libelle, content));
                        break;
                    case Genre::separateur:
                        column->addWidget(opActDivider(content));
                        break;
                    case Genre::valeur: {
                        auto* row = new QHBoxLayout;
                        // Label and value have the same stretch, so they share the row's width and
                        // the values line up from one row to the next.
                        row->addWidget(opActHint(line.libelle, content), 1);
                        auto* value = opActLabel(line.valeur, content);
                        value->setObjectName(QStringLiteral("operationDetailValue"));
                        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                        row->addWidget(value, 1);
                        column->addLayout(row);
                        break;
                    }
                    }
                }
                // The button does not open the branch sheet itself. It closes this one with the
                // word "succursale", which opActDetail compares literally, so the two strings have
                // to change together.
                if (seesAll) {
                    auto* change = new QPushButton(QStringLiteral("Changer la succursale"), content);
                    change->setObjectName(QStringLiteral("operationDetailChangeBranch"));
                    QObject::connect(change, &QPushButton::clicked, content,
                                     [&sheet] { sheet.pop(QStringLiteral("succursale")); });
                    column->addWidget(change);
                }
                column->addStretch();
                return content;
            };
}

// Shows the detail sheet and, if it was closed through the branch button, goes on with the branch
// change. The second sheet therefore opens after the first has closed, not on top of it.
QCoro::Task<void> opActDetail(QPointer<QWidget> guard, models::FieldOperation op, OperationActionsContext context)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = opActDetailBuilder(op, context.seesAll);
    QCoro::Task<QVariant> shown = showZeryaSheet(guard, std::move(builder), options);
    const QVariant value = co_await guarded(guard, std::move(shown));
    // A failure to read the branches is only logged.
    if (value.toString() == QStringLiteral("succursale")) {
        QCoro::Task<void> change = opActLancer(guard, changerSuccursale(guard, op, context), false);
        co_await std::move(change);
    }
}

} // namespace

void showOperationDetail(QWidget* anchor, const models::FieldOperation& operation,
                         const OperationActionsContext& context)
{
    if (!anchor)
        return;
    // The operation and context are copied into the coroutine, so the row they came from may be
    // rebuilt while the sheet is open.
    QCoro::connect(opActDetail(anchor, operation, context), anchor, [] {});
}

} // namespace zerya::ui
