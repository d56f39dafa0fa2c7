/*
 * Has a collected payment validated, or takes that validation back, from a collections row.
 * Validation finds the drawers an administrator may choose from, asks in a sheet how the money
 * arrived, pushes the answer through the repository and words the result from the two flags it
 * returns. Cancelling asks for a confirmation first, then calls the repository with the user's
 * role set. In both, waits go through the anchor widget's guards, and the busy callback surrounds
 * just the server call, never the questions.
 */
#include "operations/ui/collections_actions/operation_validation.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "operations/data/operation_repository.h"
#include "operations/ui/collections_actions/operation_texts.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

namespace zerya::ui::encaissements {

namespace {

QLabel* opValLabel(const QString& text, QWidget* parent, bool grey)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (grey)
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

// Any code other than 1 and 2 gets the phone icon, so a newly added means of payment shows it
// until it has a case here.
const char* opValIcone(int code)
{
    if (code == 1)
        return "payments";
    if (code == 2)
        return "credit_card";
    return "phone_android";
}

// The workspace's branch names, trimmed, blanks left out, sorted.
QCoro::Task<QStringList> opValCaisses(QString tenantId, std::shared_ptr<cloud::DocumentStore> documents)
{
    // The arguments come in by value, so they stay alive in the coroutine while the read is
    // pending.
    const data::CityRepository repository(tenantId, documents);
    const QList<models::City> cities = co_await repository.fetch();
    QStringList names;
    for (const models::City& city : cities)
        if (const QString name = city.name.trimmed(); !name.isEmpty())
            names << name;
    // This order follows character codes, not French rules: a name starting with "É" comes after
    // one starting with "Z".
    std::sort(names.begin(), names.end());
    co_return names;
}

} // namespace

// The operation's city is trimmed, then must match a drawer exactly, case included. With "Lyon"
// and "Paris" as drawers, " Paris " selects "Paris" while "Nice" falls back to the first, "Lyon".
// An empty list gives an empty name.
QString caissePreselectionnee(const models::FieldOperation& operation, const QStringList& caisses)
{
    if (const QString city = operation.city.trimmed(); caisses.contains(city))
        return city;
    return caisses.isEmpty() ? QString() : caisses.first();
}

// The CRM flag is tested first, so it decides the text whatever the cash flag says. Cash alone
// gives the message that nothing was sent to Dosra.
QString texteValidation(const models::FieldOperation& op, const models::PaymentMode& mode, bool cash, bool crm)
{
    const QString debut = QStringLiteral("Opération ") + op.invoiceNumber;
    if (crm)
        return debut + QStringLiteral(" validée en ") + mode.label + QStringLiteral(" et envoyée à Dosra ✅");
    if (cash)
        return debut + QStringLiteral(" validée en ") + mode.label
            + QStringLiteral(" — entrée en caisse ✅ (aucun compte Dosra : rien n'y a été envoyé)");
    // The server confirmed neither part: never claim it was done.
    return debut + QStringLiteral(" : le serveur n'a confirmé ni l'entrée en caisse ni l'envoi à Dosra.");
}

namespace {

// The means sheet's content, built outside any coroutine.
SheetBuilder opValMeansBuilder(models::FieldOperation op, QStringList caisses, std::shared_ptr<QString> caisse)
{
    // The operation and the drawers are copied into the builder, but the chosen drawer is shared
    // with the caller, who reads it once the sheet has closed.
    return [op, caisses, caisse](ZeryaSheet& sheet) {
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("validationSheet"));
            auto* column = new QVBoxLayout(content);
            auto* title = opValLabel(QStringLiteral("Valider l'encaissement"), content, false);
            title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(theme::text::subtitle));
            column->addWidget(title);
            // Without a contact's name, the number alone: no dash left hanging.
            QStringList heading{op.invoiceNumber.trimmed(), op.contactName.trimmed()};
            // Qt holds a null and an empty string equal, so this also removes parts that trimming
            // left blank.
            heading.removeAll(QString());
            column->addWidget(opValLabel(heading.join(QStringLiteral(" — ")), content, true));
            column->addWidget(opValLabel(QStringLiteral("Comment cet argent vous est-il parvenu ?"), content, false));
            column->addWidget(opValLabel(
                QStringLiteral("Espèces remises en main propre, ou envoi électronique : c'est ce choix qui sera "
                               "écrit dans Dosra et dans votre caisse, à la date d'aujourd'hui."),
                content, true));
            if (!op.isSettled()) {
                auto* partial = opValLabel(QStringLiteral("Facture réglée en partie : ")
                                               + models::montantTexte(op.paid, op.devise) + QStringLiteral(" sur ")
                                               + models::montantTexte(op.due, op.devise)
                                               + QStringLiteral(". Vous validez l'acompte ; le reste continue de "
                                                                "figurer comme dû."),
                                           content, false);
                partial->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::warningOrange())));
                column->addWidget(partial);
            }
            // With fewer than two drawers there is nothing to ask, and the shared name keeps its
            // preselected value: the single drawer, or empty when there is none.
            if (caisses.size() >= 2) {
                column->addWidget(opValLabel(QStringLiteral("Dans quelle caisse cet argent entre-t-il ?"), content, false));
                column->addWidget(opValLabel(QStringLiteral("Le tiroir où les billets se trouvent réellement — celui "
                                                            "de la succursale qui a reçu l'argent."),
                                             content, true));
                column->addWidget(opValLabel(QStringLiteral("Caisse"), content, false));
                auto* drawers = new DropDown(content);
                drawers->setObjectName(QStringLiteral("validationDrawer"));
                drawers->addItems(caisses);
                // The preselected name was taken from this same list, so it has a valid index. The
                // handler is connected afterwards and hears just the later changes.
                drawers->setCurrentIndex(int(caisses.indexOf(*caisse)));
                QObject::connect(drawers, &QComboBox::currentIndexChanged, content, [drawers, caisse](int index) {
                    *caisse = index < 0 ? QString() : drawers->itemText(index);
                });
                column->addWidget(drawers);
            }
            const QColor hint = theme::ZeryaTheme::current().hint;
            for (const models::PaymentMode& mode : models::PaymentMode::all()) {
                auto* row = new QPushButton(icons::icon(QString::fromLatin1(opValIcone(mode.code)), hint, 22),
                                            mode.label, content);
                row->setObjectName(QStringLiteral("validationMode"));
                row->setProperty("code", mode.code);
                row->setFlat(true);
                // The click comes long after the loop has ended, so the handler keeps its own copy
                // of the code and not the loop's reference.
                const int code = mode.code;
                // A click on a means closes the sheet at once with its code as the result; there
                // is no separate confirm button. The drawer must therefore be chosen before it.
                QObject::connect(row, &QPushButton::clicked, content, [&sheet, code] { sheet.pop(code); });
                column->addWidget(row);
            }
            column->addStretch();
            return content;
        };
}

} // namespace

// Gives the drawer and the means chosen, or nothing when the sheet is closed without a choice. The
// drawer is empty when the caller passed none.
QCoro::Task<std::optional<std::pair<QString, models::PaymentMode>>> demanderMoyen(QWidget* anchor,
                                                                                  models::FieldOperation op,
                                                                                  QStringList caisses)
{
    // Held by shared pointer because the sheet writes to it and this coroutine reads it after the
    // sheet is done.
    auto caisse = std::make_shared<QString>(caissePreselectionnee(op, caisses));
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.showDragHandle = true;
    SheetBuilder builder = opValMeansBuilder(op, caisses, caisse);
    QCoro::Task<QVariant> shown = showZeryaSheet(anchor, std::move(builder), options);
    const QVariant chosen = co_await std::move(shown);
    // A dismissed sheet leaves an invalid variant, which cannot be confused with a code, even 0.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return std::make_pair(*caisse, models::PaymentMode::byCode(chosen.toInt()));
}

// The operation and context are taken by value, since this coroutine outlasts the call that starts
// it.
QCoro::Task<void> push(QWidget* anchor, models::FieldOperation op, OperationActionsContext context)
{
    if (!anchor || !context.repository)
        co_return;
    const std::optional<models::AppUser> user = signedInUser(context);
    const bool admin = user && user->isAdmin();
    QStringList caisses;
    // The caller's own list of names is preferred and spares a read of the branches. Anyone but an
    // administrator keeps an empty list, so the sheet shows them no drawer question.
    if (admin && context.allCityNames) {
        caisses = context.allCityNames();
    } else if (admin) {
        QCoro::Task<QStringList> read = opValCaisses(context.repository->tenantId(), context.documents);
        caisses = co_await guarded(anchor, std::move(read));
    }
    QCoro::Task<std::optional<std::pair<QString, models::PaymentMode>>> asking = demanderMoyen(anchor, op, caisses);
    const auto choix = co_await guarded(anchor, std::move(asking));
    if (!choix)
        co_return;
    // Only an administrator's choice of drawer is sent; for others the name goes out empty.
    const QString caisse = admin ? choix->first : QString();
    const models::PaymentMode mode = choix->second;

    // Raised after the answer, so a dismissed sheet never touches the busy state.
    if (context.setBusy)
        context.setBusy(true);
    QCoro::Task<std::pair<bool, bool>> pushing =
        context.repository->pushToCrm(op.id, !op.isSettled(), caisse, mode.code);
    // A failure comes back as a value instead of an exception, so the code below can show it and
    // still lower the busy flag.
    const Attempt<std::pair<bool, bool>> done = co_await attempt(anchor, std::move(pushing));
    // The pair's first flag is the cash entry, the second the sending to Dosra. One of them is
    // enough for a success message; with neither, the message is shown as partial.
    if (!done)
        SnackBar::showMessage(anchor, failureText(done.error()), SnackKind::Failure, 6000, true);
    else
        SnackBar::showMessage(anchor, texteValidation(op, mode, done->first, done->second),
                              done->first || done->second ? SnackKind::Success : SnackKind::Partial, 6000, true);
    if (context.setBusy)
        context.setBusy(false);
}

// Undoes a validation: the sale is cancelled in Dosra and the operation goes back to waiting, but
// the collected payment itself is kept.
QCoro::Task<void> unsync(QWidget* anchor, models::FieldOperation op, OperationActionsContext context)
{
    if (!anchor || !context.repository)
        co_return;
    ConfirmSheet question;
    question.objectName = QStringLiteral("unsyncQuestion");
    question.title = QStringLiteral("Annuler l'envoi vers Dosra ?");
    question.text = QStringLiteral("La vente ") + op.invoiceNumber
        + QStringLiteral(" sera annulée dans Dosra et retirée de la caisse par une écriture inverse. L'encaissement, "
                         "lui, reste : la caissière pourra le renvoyer avec le bon moyen de paiement.");
    question.cancelLabel = QStringLiteral("Non");
    question.confirmLabel = QStringLiteral("Annuler l'envoi");
    question.confirmColor = theme::brandRed();
    QCoro::Task<bool> asked = confirmInSheet(anchor, question);
    const bool yes = co_await guarded(anchor, std::move(asked));
    // A refusal leaves before the repository or the busy state is touched.
    if (!yes)
        co_return;

    // The repository refuses anyone but an administrator.
    data::OperationRepository repository = *context.repository;
    // The role is read after the question, so it is the one held at the time of confirming. It is
    // set on the local copy of the repository, and with nobody signed in it is false.
    const std::optional<models::AppUser> user = signedInUser(context);
    repository.setAdministrateur(user && user->isAdmin());
    if (context.setBusy)
        context.setBusy(true);
    const Attempt<void> done = co_await attempt(anchor, repository.unsyncFromCrm(op.id));
    // Even a successful cancellation is announced in the partial style, because the operation
    // still has to be validated again.
    if (!done)
        SnackBar::showMessage(anchor, failureText(done.error()), SnackKind::Failure, 6000, true);
    else
        SnackBar::partial(anchor, QStringLiteral("Envoi de ") + op.invoiceNumber
                                      + QStringLiteral(" annulé — l'opération est de nouveau à valider."));
    if (context.setBusy)
        context.setBusy(false);
}

} // namespace zerya::ui::encaissements
