/*
 * Leads one contract from its questions to its PDF on screen, in a single coroutine over a
 * controller it owns. The templates are read first, then come the choice of one, the branch, the
 * client's move to that branch, the making behind a modal progress window, and the viewer. The
 * screen may vanish during any of these waits: before the making that ends the flow, afterwards it
 * only skips the viewer. Messages go to the screen's window, which can outlive it. The branch
 * question can also be asked alone, with the same sheet and the same answers.
 */
#include "contracts/ui/contract_generator.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "contracts/ui/contract_ui_parts.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QDialog* contractProgressDialog(QWidget* context)
{
    // Owned by the window rather than by the screen, so it does not go with a screen that is
    // replaced meanwhile.
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("contractGenerationProgress"));
    dialog->setModal(true);
    // This only removes the button; a close asked for by the system or the keyboard still arrives
    // as an event, which the guard below stops.
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* row = new QHBoxLayout(dialog);
    row->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    row->addWidget(new ProgressRing(24, 3, dialog));
    row->addWidget(new QLabel(QStringLiteral("Génération du contrat…"), dialog));
    // Neither the back action nor a tap outside closes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Closing it deletes it, so a caller must not keep a plain pointer past the close.
    return dialog;
}

// Event filter that keeps the progress window open until the flow itself closes it. Returning true
// swallows the event before the dialog sees it.
class ContractProgressGuard : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && !closing)
            return true;
        // Escape makes a QDialog reject itself, so the key is stopped here, whatever `closing`
        // says.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
    // Must be set before the dialog's `close()`, whose own close event passes through this filter
    // too.
    bool closing = false;
};

// The branch to count the contract for: the one settled, else the user's
// choice among the cities (none when the sheet is dismissed: the client's).
QCoro::Task<QString> contractAskCity(QPointer<QWidget> screen, state::ContractGeneratorController& controller,
                                     models::Conversation conversation, models::AppUser user)
{
    // The controller is held by reference: the caller must keep it alive until this coroutine
    // ends, as both callers do by owning it in their own frame while they wait.
    const state::ContractGeneratorController::Branch branch = co_await controller.branch(conversation, user);
    if (branch.settled)
        co_return *branch.settled;
    // With no city to offer, or no screen left to ask on, the current branch stands without a
    // question.
    if (branch.cities.isEmpty() || !screen)
        co_return branch.current;
    // Copied so that the builder captures plain values and does not depend on this frame.
    const QList<models::City> cities = branch.cities;
    const QString current = branch.current;
    SheetBuilder builder = [cities, current](ZeryaSheet& sheet) -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("contractCitySheet"));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        auto* title = new QLabel(QStringLiteral("Succursale du contrat"), box);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        col->addWidget(title);
        auto* hint = new QLabel(
            QStringLiteral("Le client sera rattaché à cette succursale, et le contrat comptera dans son suivi."), box);
        hint->setWordWrap(true);
        setContractHint(hint);
        col->addWidget(hint);
        for (const models::City& city : cities) {
            // The trimmed name is what is shown, compared with the current branch and given back
            // as the answer.
            const QString name = city.name.trimmed();
            auto* row =
                new ContractRow(QStringLiteral("contractCityChoice"), u"location_city", QColor(), name, QString(), box);
            if (name == current) {
                auto* mark = new QLabel(row);
                mark->setObjectName(QStringLiteral("contractCityCurrent"));
                mark->setPixmap(icons::pixmap(u"check", theme::brandRed(), 20));
                // Clicks go through the mark to the row, so the tick itself can be pressed to
                // choose the city.
                mark->setAttribute(Qt::WA_TransparentForMouseEvents);
                if (auto* h = qobject_cast<QHBoxLayout*>(row->layout()))
                    h->addWidget(mark);
            }
            QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, name] { sheet.pop(name); });
            col->addWidget(row);
        }
        auto* line = new QFrame(box);
        line->setFrameShape(QFrame::HLine);
        col->addWidget(line);
        auto* none =
            new ContractRow(QStringLiteral("contractCityNone"), u"block", QColor(), QStringLiteral("Sans succursale"),
                            QStringLiteral("Le contrat ne comptera dans aucun suivi de succursale."), box);
        // An empty string is still a valid answer, unlike a dismissed sheet. With "Lyon" as the
        // current branch, this row gives "" and dismissing the sheet gives "Lyon".
        QObject::connect(none, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(QString()); });
        col->addWidget(none);
        return box;
    };
    SheetOptions options;
    options.useSafeArea = true;
    const QVariant chosen = co_await showZeryaSheet(screen, builder, options);
    if (!chosen.isValid())
        co_return current;
    co_return chosen.toString();
}

} // namespace

QCoro::Task<QString> ContractGenerator::resolveCity(QWidget* context, models::Conversation conversation,
                                                    QString tenantId, models::AppUser user, ContractGeneratorDeps deps)
{
    QPointer<QWidget> screen(context);
    // Lives in this frame, which stays until the awaited question is answered.
    state::ContractGeneratorController controller(tenantId, deps);
    co_return co_await contractAskCity(screen, controller, conversation, user);
}

QCoro::Task<std::optional<models::Contract>> ContractGenerator::generate(QWidget* context,
                                                                         models::Conversation conversation,
                                                                         QString tenantId,
                                                                         std::optional<models::AppUser> user,
                                                                         ContractGeneratorDeps deps)
{
    // The caller's widget may be destroyed during any wait below; this pointer then becomes null
    // instead of dangling.
    QPointer<QWidget> screen(context);
    // Messages go where the screen was, even once it is gone.
    QPointer<QWidget> messages(context ? context->window() : nullptr);
    if (!user)
        co_return std::nullopt;
    // The flow's own: the making goes on once the screen is gone.
    const auto controller = std::make_unique<state::ContractGeneratorController>(tenantId, deps);

    const state::ContractGeneratorController::Templates offered = co_await controller->templates();
    // Tested before the screen is, so a failure is told even when the screen has gone during the
    // reading.
    if (!offered.failure.isEmpty()) {
        SnackBar::showMessage(messages, offered.failure, SnackKind::Failure);
        co_return std::nullopt;
    }
    endIfGone(screen);
    // A notice is no failure, but it ends the flow as well: it is shown as information for 4000 ms
    // and no contract is made.
    if (!offered.notice.isEmpty()) {
        SnackBar::showMessage(messages, offered.notice, SnackKind::Info, 4000);
        co_return std::nullopt;
    }
    const QList<models::ContractTemplate> templates = offered.list;
    // `first()` needs a list that is not empty: the controller must report a failure or a notice
    // whenever it has no template to offer. A single template is taken without asking.
    models::ContractTemplate chosen = templates.first();
    if (templates.size() > 1) {
        SheetBuilder builder = [templates](ZeryaSheet& sheet) -> QWidget* {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("contractTemplateSheet"));
            auto* col = new QVBoxLayout(box);
            col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
            auto* title = new QLabel(QStringLiteral("Choisir le modèle de contrat"), box);
            theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
            col->addWidget(title);
            for (int i = 0; i < templates.size(); ++i) {
                auto* row = new ContractRow(QStringLiteral("contractTemplateSheetChoice"), u"draw", QColor(),
                                            templates.at(i).name, QString(), box);
                // The sheet answers with the position in the list, which the builder and the code
                // after it both hold as the same copy.
                QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.pop(i); });
                col->addWidget(row);
            }
            return box;
        };
        SheetOptions options;
        options.useSafeArea = true;
        const QVariant picked = co_await showZeryaSheet(screen, builder, options);
        endIfGone(screen);
        // Dismissing this sheet gives up the contract, whereas dismissing the branch sheet goes on
        // with the current branch.
        if (!picked.isValid())
            co_return std::nullopt;
        // A position outside the list falls back to the first template.
        chosen = templates.value(picked.toInt(), templates.first());
    }

    const QString city = co_await contractAskCity(screen, *controller, conversation, *user);
    endIfGone(screen);
    // Done once the branch is known and before the making, with the same city that is given to
    // `make`, so client and contract agree.
    controller->moveClient(conversation, city);

    // Watched by a QPointer because the dialog deletes itself on closing and also goes with its
    // window.
    QPointer<QDialog> progress = contractProgressDialog(screen);
    auto* guard = new ContractProgressGuard;
    // The guard belongs to the dialog and dies with it.
    guard->setParent(progress);
    progress->installEventFilter(guard);
    progress->show();
    // Touches the guard only while the dialog exists, since both go together. If the window was
    // destroyed during the making, this does nothing.
    const auto closeProgress = [progress, guard] {
        if (progress) {
            guard->closing = true;
            progress->close();
        }
    };

    // No test of the screen follows this wait: the contract exists by then, and its result or its
    // failure must still be reported.
    const state::ContractGeneratorController::Made made =
        co_await controller->make(chosen, conversation, *user, offered.settings, city);
    // Closed before the message or the viewer, which a modal window would otherwise block.
    closeProgress();
    if (!made.contract) {
        SnackBar::showMessage(messages, QStringLiteral("Génération impossible : ") + made.failure, SnackKind::Failure);
        co_return std::nullopt;
    }
    // Without a screen the viewer is skipped, and the contract is still given back.
    if (screen) {
        try {
            if (deps.showPdf)
                co_await deps.showPdf(screen, made.path);
            else
                co_await services::montrerPdf(screen, made.path);
        } catch (...) {
            const QString failure = errorText(std::current_exception());
            SnackBar::showMessage(messages, QStringLiteral("Génération impossible : ") + failure, SnackKind::Failure);
            co_return std::nullopt;
        }
    }
    co_return made.contract;
}

} // namespace zerya::ui
