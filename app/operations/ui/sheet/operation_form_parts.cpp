/*
 * Gives the operation form its shared pieces: styled labels and fields, two three-way questions,
 * and the steps that print a ticket or show a document. Where the form's dependencies carry a
 * callback for printing or viewing, that callback replaces the default path. Both questions fill
 * one description and go through a single dialog routine, which turns the button pressed into
 * true, false or no value. The coroutines take their data by value, because a caller's references
 * could be gone once they resume. Widgets that may close in the meantime are held through guarded
 * pointers in the printing and copy steps.
 */
#include "operations/ui/sheet/operation_form_parts.h"

#include "base/errors.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "operations/state/operation_sheet_controller.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace zerya::ui {

namespace {

// Parameters are copies held in the coroutine frame, so the print still has its operation and
// settings if the form closes while it waits. Errors pass through to opFormPrintTicket, which
// reports them.
QCoro::Task<void> opFormPrint(OperationFormDeps deps, models::FieldOperation operation)
{
    if (deps.imprimerTicket) {
        co_await deps.imprimerTicket(std::move(operation));
        co_return;
    }
    co_await operations::OperationSheetController::printThermal(deps.documents, std::move(operation), deps.settings,
                                                                deps.tenantId);
}

} // namespace

QString opFormSegmentStyle(const theme::ThemeData& t)
{
    // The four-argument call fills %1 to %4 in one pass; each later call then fills the lowest
    // marker left, so the vertical padding (%5) must come before the horizontal one (%6). The
    // checked rule only shows on buttons made checkable.
    return QStringLiteral("QPushButton{border:1px solid %1;padding:%5px %6px;color:%2;background:transparent;}"
                          "QPushButton:checked{border-color:%3;color:%3;background:%4;}")
        .arg(theme::css(t.divider), theme::css(t.onSurface), theme::css(theme::brandRed()),
             theme::css(theme::brandRed(0.12)))
        .arg(theme::space::s)
        .arg(theme::space::m);
}

QLabel* opFormTitle(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight:bold;font-size:%1px;").arg(theme::text::label));
    return l;
}

QLabel* opFormHintLabel(const QString& text, QWidget* parent, const QString& name)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

QLineEdit* opFormLine(const QString& label, const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // The placeholder is the only visible label and disappears once text is typed, so the same
    // words are also given to assistive tools as the accessible name.
    e->setPlaceholderText(label);
    e->setAccessibleName(label);
    return e;
}

QPlainTextEdit* opFormText(const QString& label, const QString& name, QWidget* parent)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(label);
    e->setAccessibleName(label);
    e->setMaximumHeight(60);
    return e;
}

namespace {

// A question with a way back and two answers; the last button says yes.
struct TwoAnswers {
    QString dialogName;
    QString title;
    QString text;
    QString textName;
    // When true, the text is read as HTML, so whoever builds it must escape names and other free
    // text.
    bool rich = false;
    // Object name and label of each button: back, no, yes.
    std::array<std::pair<QString, QString>, 3> buttons;
};

// Shows the question and waits for an answer: the third button gives true, the second false, and
// the first, or closing the dialog another way, gives no value. Callers must treat no value as "go
// back", not as a "no".
QCoro::Task<std::optional<bool>> askTwoAnswers(QWidget* from, TwoAnswers question)
{
    QDialog* dialog = alertDialog(from, question.dialogName, question.title);
    auto* body = new QLabel(question.text, dialog);
    if (!question.textName.isEmpty())
        body->setObjectName(question.textName);
    if (question.rich)
        body->setTextFormat(Qt::RichText);
    body->setWordWrap(true);
    auto* layout = qobject_cast<QVBoxLayout*>(dialog->layout());
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    // These names refer into `question`, which lives in the coroutine frame and so outlasts the
    // wait below.
    const auto& [back, no, yes] = question.buttons;
    QPushButton* backButton = addDialogAction(actions, dialog, back.first, back.second);
    QPushButton* noButton = addDialogAction(actions, dialog, no.first, no.second);
    QPushButton* yesButton = addDialogAction(actions, dialog, yes.first, yes.second);
    QObject::connect(backButton, &QPushButton::clicked, dialog, &QDialog::reject);
    // Codes 2 and 3 stay clear of QDialog's own 0 (rejected) and 1 (accepted). Escape ends with 0,
    // for instance, and so can't be mistaken for one of the two answers.
    QObject::connect(noButton, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    QObject::connect(yesButton, &QPushButton::clicked, dialog, [dialog] { dialog->done(3); });
    if (layout) {
        layout->addWidget(body);
        layout->addLayout(actions);
    }
    const int result = co_await runAlertDialog(dialog);
    if (result == 3)
        co_return true;
    if (result == 2)
        co_return false;
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<bool>> opFormAskEcart(QWidget* from, QString text)
{
    TwoAnswers question;
    question.dialogName = QStringLiteral("operationEcartDialog");
    question.title = QStringLiteral("Prix inférieur au tarif");
    question.text = std::move(text);
    question.textName = QStringLiteral("operationEcartText");
    // The text may carry markup such as the line breaks and bold question that opFormEcartText
    // produces.
    question.rich = true;
    // Position decides the meaning, not the label: second is false, third is true. Swapping two
    // entries would reverse the answer the caller receives.
    question.buttons = {{{QStringLiteral("operationEcartFix"), QStringLiteral("Corriger le prix")},
                         {QStringLiteral("operationEcartRemise"), QStringLiteral("Remise accordée")},
                         {QStringLiteral("operationEcartDoit"), QStringLiteral("Le client doit")}}};
    co_return co_await askTwoAnswers(from, std::move(question));
}

QCoro::Task<std::optional<bool>> opFormAskMobile(QWidget* from, models::PaymentMode mode)
{
    TwoAnswers question;
    question.dialogName = QStringLiteral("operationMobileDialog");
    question.title = QStringLiteral("Paiement par ") + mode.label;
    // Left as plain text, so the blank lines come from the newlines rather than from HTML tags.
    question.text =
        QStringLiteral("Comment cet argent arrive-t-il ?\n\nSi vous demandez le paiement, la vente ne sera enregistrée "
                       "qu'une fois l'opérateur confirmé — rien ne s'écrit si l'argent n'arrive pas.\n\nSi le client a "
                       "déjà payé, on enregistre directement. La pièce portera le moyen que vous avez choisi.");
    question.buttons = {{{QStringLiteral("operationMobileCancel"), QStringLiteral("Annuler")},
                         {QStringLiteral("operationMobilePaid"), QStringLiteral("Déjà payé")},
                         {QStringLiteral("operationMobileAsk"), QStringLiteral("Demander le paiement")}}};
    co_return co_await askTwoAnswers(from, std::move(question));
}

QCoro::Task<void> opFormOpenViewer(QWidget* from, QString path, QString title)
{
    ScreenArgs args;
    args.showBack = true;
    args.params = {{QStringLiteral("path"), path},
                   {QStringLiteral("title"), title},
                   {QStringLiteral("mimeType"), QStringLiteral("application/pdf")}};
    const QString viewer = QStringLiteral("AttachmentViewerScreen");
    co_await openSheet(viewer, std::move(args), QPointer<QWidget>(from));
}

// Builds the HTML for the below-tariff question: one block per gap, then the totals to decide on.
// Each gap's index must point into this same cart, so the gaps have to be computed again if a line
// is added or removed.
QString opFormEcartText(const QList<LigneFeuille>& cart, const QList<EcartTarif>& ecarts)
{
    QStringList rows;
    models::TotauxParDevise sums;
    for (const EcartTarif& e : ecarts) {
        const LigneFeuille& l = cart.at(e.index);
        // The article name is free text going into HTML; unescaped, a name containing "<" could
        // swallow part of the row.
        rows << l.item.name.toHtmlEscaped() + QStringLiteral("<br>Tarif ") + models::montantTexte(l.item.pv)
                + QStringLiteral(" · saisi ") + models::montantTexte(l.price) + QStringLiteral(" · écart ")
                + models::montantTexte(e.ecart, l.item.devise);
        // Gaps add up per currency and are never mixed: 500 and 200 in one currency and 3 in
        // another end as two totals, 700 and 3, joined by " + ".
        sums[l.item.devise].brut += e.ecart;
    }
    QStringList totals;
    for (const QString& devise : sums.keys())
        totals << models::montantTexte(sums.value(devise).brut, devise);
    return rows.join(QStringLiteral("<br><br>")) + QStringLiteral("<hr><b>Que faire de ")
        + totals.join(QStringLiteral(" + ")) + QStringLiteral(" ?</b>");
}

// Catches every printing error and shows it as a message, so callers can start it without handling
// a failure themselves.
QCoro::Task<void> opFormPrintTicket(OperationFormDeps deps, QPointer<QWidget> host, models::FieldOperation operation)
{
    try {
        co_await opFormPrint(std::move(deps), std::move(operation));
    } catch (...) {
        SnackBar::showMessage(host, QStringLiteral("Impression impossible : ") + zerya::errorText(std::current_exception()),
                              SnackKind::Failure, 7000, true);
    }
}

// Adds a print button to a message bar already on screen. Without a bar, or if its layout isn't a
// horizontal row, nothing is added.
void opFormPrintAction(SnackBar* bar, OperationFormDeps deps, QPointer<QWidget> host, models::FieldOperation operation)
{
    auto* row = bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
    if (!row)
        return;
    auto* button = new QPushButton(QStringLiteral("Imprimer le ticket"), bar);
    button->setObjectName(QStringLiteral("operationPrintAction"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-weight:bold;border:none;background:transparent;}")
                              .arg(theme::css(theme::onBrandRed())));
    QPointer<SnackBar> guard(bar);
    // The application is the context, not the bar, and the lambda owns copies of what it needs:
    // the bar is dismissed first, and the print must be able to finish without it.
    QObject::connect(button, &QPushButton::clicked, qApp, [guard, deps, host, operation] {
        if (guard)
            guard->dismiss();
        QCoro::connect(opFormPrintTicket(deps, host, operation), qApp, [] {});
    });
    // Index 1 puts the button right after the row's first item.
    row->insertWidget(1, button, 0, Qt::AlignTop);
    // The bar places itself again when its window reports a resize.
    if (QWidget* window = bar->parentWidget()) {
        // Old and new sizes are equal, so the window itself doesn't change; the event only makes
        // the bar allow for the added button. sendEvent delivers before returning, which is why a
        // local event object is enough.
        QResizeEvent again(window->size(), window->size());
        QCoreApplication::sendEvent(window, &again);
    }
}

// Does nothing if the host has gone by the time this runs, since the viewer needs a widget to open
// over.
QCoro::Task<void> opFormShowCopy(OperationFormDeps deps, QPointer<QWidget> host, QString path, QString name)
{
    if (!host)
        co_return;
    if (deps.ouvrirDocument)
        co_await deps.ouvrirDocument(host, path, name);
    else
        co_await opFormOpenViewer(host, path, name);
}

} // namespace zerya::ui
