/*
 * Shows one client's debt and turns each button into a call on the DebtorController, which holds
 * the debtor, the busy state and the rights. The controller answers by signals: `changed` rebuilds
 * the list, three others become snack bars and `finished` closes the screen. Settling and giving
 * up first await a sheet or dialog and go on to the controller only when it was confirmed. Both
 * ways out, the back button and `finished`, meet in fermer, which reports a single result.
 */
#include "debts/ui/debtor_screen.h"

#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "debts/data/debt_repository.h"
#include "debts/services/statement_pdf.h"
#include "debts/ui/debt_widgets.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::DebtInvoice;

namespace {

// The settling button's green, the same in both looks.

QString debtorQuantite(double qte)
{
    // Quantities go through the statement's own formatter, so the card and the printed statement
    // write them alike.
    return debts::StatementPdf::quantite(qte);
}

QLabel* debtorGrey(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

// The invoice card: a header that expands the detail when tapped.
QWidget* debtorInvoiceCard(const DebtInvoice& invoice, bool busy, std::function<void()> remettre, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("debtInvoice"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(card);
    auto* head = new QPushButton(card);
    head->setObjectName(QStringLiteral("debtInvoiceHead"));
    head->setFlat(true);
    auto* headLayout = new QHBoxLayout(head);
    auto* number = new QLabel(invoice.invoiceNumber.isEmpty() ? QStringLiteral("Facture") : invoice.invoiceNumber, head);
    number->setObjectName(QStringLiteral("debtInvoiceNumber"));
    number->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* reste = new QLabel(models::montantsTexte(invoice.reste), head);
    reste->setObjectName(QStringLiteral("debtInvoiceReste"));
    // Strictly more than 60 days: an invoice of 60 days stays in the normal colour, one of 61
    // turns red. The debts list uses the same limit for its cards.
    const bool vieille = invoice.jours() > 60;
    reste->setProperty("vieille", vieille);
    reste->setStyleSheet(vieille ? QStringLiteral("font-weight: 800; color: %1;").arg(theme::css(theme::brandRed()))
                                 : QStringLiteral("font-weight: 800;"));
    headLayout->addWidget(number, 1);
    headLayout->addWidget(reste);
    // A push button computes its size from its own text and icon, not from a layout placed inside
    // it. Without this minimum the head could be too low for its two labels.
    head->setMinimumHeight(36);
    layout->addWidget(head);
    QStringList infos;
    if (invoice.createdAt)
        infos.append(models::dateTexte(*invoice.createdAt));
    // Parts that say nothing are left out: an invoice dated today with two lines reads "date · 2
    // article(s)", and after three days "il y a 3 j" comes between them.
    if (invoice.jours() >= 1)
        infos.append(QStringLiteral("il y a ") + QString::number(invoice.jours()) + QStringLiteral(" j"));
    infos.append(QString::number(invoice.lines.size()) + QStringLiteral(" article(s)"));
    layout->addWidget(debtorGrey(infos.join(QStringLiteral(" · ")), card));

    auto* detail = new QWidget(card);
    detail->setObjectName(QStringLiteral("debtInvoiceDetail"));
    auto* d = new QVBoxLayout(detail);
    d->setContentsMargins(0, 0, 0, 0);
    // The remaining amounts drive the rows: a currency present in the totals but absent from
    // `reste` gets no row here.
    for (auto it = invoice.reste.cbegin(); it != invoice.reste.cend(); ++it) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Dû ") + models::montantTexte(invoice.totals.value(it.key()), it.key()), detail), 1);
        row->addWidget(new QLabel(QStringLiteral("Payé ") + models::montantTexte(invoice.paid.value(it.key()), it.key()), detail), 1);
        auto* r = new QLabel(QStringLiteral("Reste ") + models::montantTexte(it.value(), it.key()), detail);
        r->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(theme::css(theme::brandRed())));
        row->addWidget(r, 1);
        d->addLayout(row);
    }
    d->addWidget(theme::ZeryaTheme::divider(detail));
    for (const models::DebtLine& line : invoice.lines) {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(line.name + QStringLiteral("  ×") + debtorQuantite(line.qte), detail);
        name->setObjectName(QStringLiteral("debtLine"));
        row->addWidget(name, 1);
        row->addWidget(new QLabel(models::montantTexte(line.montant(), line.devise), detail));
        d->addLayout(row);
    }
    if (invoice.lines.isEmpty())
        d->addWidget(debtorGrey(QStringLiteral("Aucun détail d'article sur cette facture."), detail));
    auto* resend = new QPushButton(QStringLiteral("Renvoyer ou imprimer"), detail);
    resend->setObjectName(QStringLiteral("debtInvoiceResend"));
    theme::ZeryaTheme::makeOutlined(resend);
    resend->setEnabled(!busy);
    // The lambda keeps its own copy of the callback, as the parameter is gone long before a click.
    // With `detail` as context, the connection ends with the card.
    QObject::connect(resend, &QPushButton::clicked, detail, [remettre] { remettre(); });
    auto* resendRow = new QHBoxLayout;
    resendRow->addWidget(resend);
    resendRow->addStretch();
    d->addLayout(resendRow);
    // Hidden explicitly, so that showing the card does not show it too. Cards are made anew at
    // every redraw, which means an opened detail folds again whenever the controller signals a
    // change.
    detail->setVisible(false);
    layout->addWidget(detail);
    QObject::connect(head, &QPushButton::clicked, detail, [detail] { detail->setVisible(!detail->isVisible()); });
    return card;
}

// The text is taken by value because the coroutine outlives the call. `motif` is a plain pointer:
// what it points to must live until the task ends, as annuler ensures by keeping it in its own
// suspended frame.
QCoro::Task<bool> debtorAskReason(QWidget* from, QString texte, QString* motif)
{
    QDialog* dialog = alertDialog(from, QStringLiteral("giveUpDialog"), QStringLiteral("Renoncer à cette créance ?"));
    auto* box = qobject_cast<QVBoxLayout*>(dialog->layout());
    auto* text = new QLabel(texte, dialog);
    text->setWordWrap(true);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("giveUpReason"));
    field->setPlaceholderText(QStringLiteral("Remise commerciale, client injoignable…"));
    field->setToolTip(QStringLiteral("Motif (obligatoire)"));
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    QPushButton* no = addDialogAction(actions, dialog, QStringLiteral("giveUpCancel"), QStringLiteral("Annuler"));
    QPushButton* yes = addDialogAction(actions, dialog, QStringLiteral("giveUpConfirm"), QStringLiteral("Renoncer"));
    yes->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(theme::css(theme::brandRed())));
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    if (box) {
        box->addWidget(text);
        box->addWidget(new QLabel(QStringLiteral("Motif (obligatoire)"), dialog));
        box->addWidget(field);
        box->addLayout(actions);
    }
    field->setFocus();
    QString read;
    // The reason is copied out of the field by this callback, handed to runAlertDialog, and
    // nothing after the await touches the field, which belongs to the dialog. Capturing `read` by
    // reference works because it lives in the coroutine's frame.
    std::function<void(int)> readFields = [field, &read](int) { read = field->text(); };
    const int answer = co_await runAlertDialog(dialog, std::move(readFields));
    // The text is handed over even after a refusal, so a caller must look at the returned answer
    // before using it.
    if (motif)
        *motif = read;
    co_return answer == QDialog::Accepted;
}

} // namespace

// The order matters: the controller comes first because construire asks it for the debtor's name
// and the rights, then construire makes the widgets, and redessiner fills them with the first
// state.
DebtorScreen::DebtorScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("debtorScreen"));
    state::DebtorController::Services services;
    services.lireReglages = m_deps.lireReglages;
    services.imprimer = m_deps.imprimer;
    // The debtor is moved out, leaving an empty one in m_deps: from here on read it through
    // debtor(), never m_deps.debtor. The user and the client stay in m_deps too, since the sheets
    // opened later need them.
    m_controller = new state::DebtorController(std::exchange(m_deps.debtor, {}), m_deps.user, m_deps.client,
                                               services, this);
    connect(m_controller, &state::DebtorController::changed, this, &DebtorScreen::redessiner);
    connect(m_controller, &state::DebtorController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    connect(m_controller, &state::DebtorController::notice, this,
            [this](const QString& text) { SnackBar::showMessage(this, text, SnackKind::Info, 4000); });
    connect(m_controller, &state::DebtorController::succeeded, this,
            [this](const QString& text) { SnackBar::success(this, text); });
    // This way out always reports a change, whatever changed() says; the back button reports
    // changed() instead.
    connect(m_controller, &state::DebtorController::finished, this, [this] { fermer(true); });
    construire();
    redessiner();
}

// Builds what lasts as long as the screen: the bar, the progress line, the scroll area and the
// foot buttons. Only the content of m_listLayout is replaced later.
void DebtorScreen::construire()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_remind = new QToolButton(this);
    m_remind->setObjectName(QStringLiteral("debtorRemind"));
    m_remind->setText(QStringLiteral("📣"));
    m_remind->setToolTip(QStringLiteral("Relancer ce client"));
    // A QCoro task starts when it is called, not when it is awaited, so the returned task can be
    // dropped here. The other buttons rely on the same rule.
    connect(m_remind, &QToolButton::clicked, this, [this] { relancer(); });
    m_print = new QToolButton(this);
    m_print->setObjectName(QStringLiteral("debtorPrint"));
    m_print->setText(QStringLiteral("🖨"));
    m_print->setToolTip(QStringLiteral("Imprimer la situation"));
    m_print->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_print);
    QAction* a4 = menu->addAction(QStringLiteral("Relevé A4"));
    a4->setObjectName(QStringLiteral("printA4"));
    a4->setToolTip(QStringLiteral("Avec le détail des articles"));
    QAction* ticket = menu->addAction(QStringLiteral("Relevé 80 mm"));
    ticket->setObjectName(QStringLiteral("printThermal"));
    ticket->setToolTip(QStringLiteral("Ticket de comptoir"));
    // The format key goes to the controller as it is: "a4" here and "thermique" below, although
    // that action's object name is printThermal.
    connect(a4, &QAction::triggered, this, [this] { QCoro::connect(imprimer(QStringLiteral("a4")), this, [] {}); });
    connect(ticket, &QAction::triggered, this,
            [this] { QCoro::connect(imprimer(QStringLiteral("thermique")), this, [] {}); });
    m_print->setMenu(menu);
    // The buttons are already children of the screen. One that is left out of the bar has to be
    // hidden, or it would be drawn in the screen's corner, outside any layout.
    QList<QWidget*> actions;
    // Reminding a client is managing debts: others only read.
    if (mayManage())
        actions.append(m_remind);
    else
        m_remind->hide();
    actions.append(m_print);
    m_bar = new ZeryaAppBar(debtor().nom(), actions, nullptr, m_deps.showBack, this);
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] { quitter(); });
    layout->addWidget(m_bar);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("debtorProgress"));
    // An empty range makes Qt draw a moving busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(3);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    scroll->setWidget(readableColumn(m_list, scroll));
    layout->addWidget(scroll, 1);

    // The actions stay at the right of the readable column, not at the window's edge.
    auto* footBox = new QWidget(this);
    auto* floating = new QHBoxLayout(footBox);
    floating->setContentsMargins(0, 0, 0, 0);
    floating->addStretch();
    m_cancelDebt = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancelDebt->setObjectName(QStringLiteral("debtorGiveUp"));
    m_cancelDebt->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    connect(m_cancelDebt, &QPushButton::clicked, this, [this] { annuler(); });
    m_settle = new QPushButton(QStringLiteral("Encaisser"), this);
    m_settle->setObjectName(QStringLiteral("debtorSettle"));
    m_settle->setStyleSheet(QStringLiteral("background: %1; color: white; padding: %2px %3px;")
                                .arg(theme::css(theme::settledGreen()))
                                .arg(theme::space::s)
                                .arg(theme::space::l));
    connect(m_settle, &QPushButton::clicked, this, [this] { encaisser(); });
    floating->addWidget(m_cancelDebt);
    floating->addWidget(m_settle);
    // Rights are read once, at building: redessiner enables and disables these buttons but does
    // not show or hide them. Giving a debt up has its own right, apart from managing debts.
    m_cancelDebt->setVisible(m_controller->mayGiveUp());
    m_settle->setVisible(mayManage());
    layout->addWidget(readableColumn(footBox, this));
}

// Runs at the start and at each `changed` signal. It updates the lasting widgets in place, then
// throws the list away and builds it again from the controller's debtor, so nothing may keep a
// pointer to a card or label of the list.
void DebtorScreen::redessiner()
{
    const models::Debtor& debtor = this->debtor();
    const bool busy = this->busy();
    m_bar->setTitle(debtor.nom());
    m_progress->setVisible(busy);
    m_remind->setEnabled(!busy);
    m_cancelDebt->setEnabled(!busy);
    m_settle->setEnabled(!busy);
    clearLayout(m_listLayout);
    // The phone and city share one head line, for example "+123 · Lyon". With neither, the list
    // stays empty and the box starts at the currencies.
    QStringList entete;
    QStringList contact;
    if (!debtor.phone.isEmpty())
        contact.append(QStringLiteral("+") + debtor.phone);
    if (!debtor.city.isEmpty())
        contact.append(debtor.city);
    if (!contact.isEmpty())
        entete.append(contact.join(QStringLiteral(" · ")));
    m_listLayout->addWidget(debtSynthesisBox(debtor.devises(), debtor.du, debtor.paye, debtor.reste, entete, m_list));
    auto* count = new QLabel(QString::number(debtor.factures.size()) + QStringLiteral(" facture(s) impayée(s)"), m_list);
    count->setObjectName(QStringLiteral("debtorCount"));
    count->setStyleSheet(QStringLiteral("font-weight: bold;"));
    m_listLayout->addWidget(count);
    // Each card gets its own copy of the invoice in the callback, because a reload may replace the
    // controller's list. The busy flag is fixed in the card as well; the next redraw brings it up
    // to date.
    for (const DebtInvoice& invoice : debtor.factures)
        m_listLayout->addWidget(debtorInvoiceCard(invoice, busy, [this, invoice] { remettreFacture(invoice); }, m_list));
    m_listLayout->addSpacing(theme::space::debtorListEnd);
    m_listLayout->addStretch();
}

// Takes a payment through the sheet, then lets the controller catch up. The method is public, so
// it checks the right again even though the button is hidden without it. A call while busy is
// dropped silently; a missing right is told to the user.
QCoro::Task<void> DebtorScreen::encaisser()
{
    if (busy())
        co_return;
    if (!mayManage()) {
        SnackBar::failure(this, data::DebtRepository::refusGestion());
        co_return;
    }
    SettleDebtSheet::Deps deps;
    deps.debtor = debtor();
    deps.user = m_deps.user;
    deps.client = m_deps.client;
    // The injected function, when given, replaces the real sheet; both return the same kind of
    // task, so what follows does not depend on which one ran.
    QCoro::Task<std::optional<bool>> settling =
        m_deps.encaisser ? m_deps.encaisser(this, deps) : SettleDebtSheet::show(this, deps);
    const std::optional<bool> recorded = co_await guarded(this, std::move(settling));
    // An optional compared with true: a sheet closed without an answer (nullopt) and an answer of
    // false both stop here. Only a recorded payment reaches the controller.
    if (recorded != true)
        co_return;
    auto reloading = m_controller->encaisse();
    co_await guarded(this, std::move(reloading));
}

// Not a coroutine itself: it hands on the controller's task, so awaiting it awaits the reload.
// imprimer and remettreFacture do the same.
QCoro::Task<void> DebtorScreen::recharger()
{
    return m_controller->recharger();
}

// Opens the reminder sheet for this client alone, hence a count of 1 and the conversation's id,
// which the list screen leaves unset when it reminds everyone. The sheet's answer is ignored and
// no reload follows, and nothing after the await touches the screen.
QCoro::Task<void> DebtorScreen::relancer()
{
    if (busy())
        co_return;
    if (!mayManage()) {
        SnackBar::failure(this, data::DebtRepository::refusGestion());
        co_return;
    }
    DebtReminderSheet::Deps deps;
    deps.title = QStringLiteral("Relancer ") + debtor().nom();
    deps.count = 1;
    deps.conversationId = debtor().conversationId;
    deps.debtor = debtor();
    deps.user = m_deps.user;
    deps.modules = m_deps.modules;
    deps.client = m_deps.client;
    if (m_deps.relancer)
        co_await m_deps.relancer(this, deps);
    else
        co_await DebtReminderSheet::show(this, deps);
}

QCoro::Task<void> DebtorScreen::imprimer(QString forme)
{
    return m_controller->imprimer(std::move(forme));
}

QCoro::Task<void> DebtorScreen::remettreFacture(models::DebtInvoice facture)
{
    // Opens the delivery sheet over this screen: the controller, its child, calls it only while the screen is there.
    state::DebtorController::Remise remettre = [this](models::FieldOperation operation,
                                                     QString tenantId) -> QCoro::Task<void> {
        // The lambda only returns a task and must not become a coroutine: its captured `this`
        // would then be read from a function object that may be gone by the time it resumes.
        if (m_deps.remettre)
            return m_deps.remettre(this, std::move(operation), std::move(tenantId));
        ScreenArgs args;
        args.params.insert(QStringLiteral("operation"), QVariant::fromValue(operation));
        args.params.insert(QStringLiteral("tenantId"), tenantId);
        args.params.insert(QStringLiteral("duplicata"), true);
        // A QPointer turns null if the screen is destroyed, where a raw pointer would dangle.
        const QPointer<QWidget> from(this);
        return openSheet(QStringLiteral("DocumentDeliverySheet"), args, from);
    };
    return m_controller->remettreFacture(std::move(facture), std::move(remettre));
}

// Gives the debt up once the user has confirmed and typed a reason. Without the right it returns
// without a message, unlike encaisser; the button is hidden in that case.
QCoro::Task<void> DebtorScreen::annuler()
{
    if (busy() || !m_controller->mayGiveUp())
        co_return;
    // This reference into the controller is used only to write the text, before the first await. A
    // reload during the dialog could change what it refers to, so do not read it further down.
    const models::Debtor& debtor = this->debtor();
    const QString texte = models::montantsTexte(debtor.reste) + QStringLiteral(" ne seront plus réclamés à ") + debtor.nom()
                          + QStringLiteral(".\n\nRien n'est effacé : les ") + QString::number(debtor.factures.size())
                          + QStringLiteral(" facture(s) restent au dossier avec leurs montants et votre motif. Elles "
                                           "sortent des relances, pas de la comptabilité.");
    QString motif;
    QCoro::Task<bool> asking =
        m_deps.demanderMotif ? m_deps.demanderMotif(this, texte, &motif) : debtorAskReason(this, texte, &motif);
    const bool ok = co_await guarded(this, std::move(asking));
    if (!ok)
        co_return;
    // Reached only after a confirmation; a refusal leaves the controller untouched, even if a
    // reason was typed.
    auto givingUp = m_controller->annuler(motif);
    co_await guarded(this, std::move(givingUp));
}

// The back button's way out: it reports whether the controller changed anything while the screen
// was open.
void DebtorScreen::quitter()
{
    fermer(changed());
}

// Closes once. The first value wins: a slot of `termine` or onBack that leads back here finds the
// flag set and returns, so the signal is not sent twice.
void DebtorScreen::fermer(bool valeur)
{
    if (m_fermeture)
        return;
    m_fermeture = true;
    // Stored before the signal, so that a slot can already read resultat(). The signal in turn
    // comes before closing: the list screen notes its value, then waits for the page to be
    // destroyed before using it.
    m_resultat = valeur;
    emit termine(valeur);
    // A host that gives onBack takes over the leaving; the widget then does not close itself.
    if (m_deps.onBack) {
        m_deps.onBack();
        return;
    }
    close();
}

} // namespace zerya::ui
