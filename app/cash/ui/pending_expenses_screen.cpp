/*
 * Shows expense requests awaiting a decision as a searchable list of cards and sends the
 * administrator's approval or refusal to the repository. The watch replaces m_all, redraw()
 * filters it into m_shown and rebuilds the cards, and each shown city has its balance read once
 * into m_soldes, which triggers another redraw. trancher() asks for confirmation, submits the
 * decision, then forgets that city's balance so the next redraw reads it afresh. Without a
 * signed-in administrator the constructor stops early, leaving m_repository empty and m_list null,
 * and the methods test for that.
 */
#include "cash/ui/pending_expenses_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

using data::PendingExpense;
using models::CashBalance;
using models::CashBalances;

namespace {

// Absorbs the rounding noise of binary doubles while staying under one hundredth, so a real
// shortfall of 0.01 is still caught.
constexpr double kPendingTolerance = 0.009;

QLabel* pendingCentred(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(theme::space::xl);
    return label;
}

QLabel* pendingChip(const QString& text, const QString& name, QWidget* parent)
{
    auto* chip = new QLabel(text, parent);
    chip->setObjectName(name);
    chip->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& t) {
        // arg() fills the lowest-numbered marker first, not the first in the text: the divider
        // colour goes to %1 although %2 stands before it.
        return QStringLiteral("font-size: %2px; border: 1px solid %1; border-radius: %3px; padding: %4px %5px;")
            .arg(theme::css(t.divider))
            .arg(theme::text::caption)
            .arg(theme::radius::m)
            .arg(theme::space::xxs)
            .arg(theme::space::s);
    });
    return chip;
}

QString pendingWhen(const QDateTime& at)
{
    return models::jourMoisAHeureTexte(at);
}

} // namespace

// A currency absent from the balances gives a default-built CashBalance rather than an error. Any
// mode other than kCash draws on the single "other" column.
double PendingExpensesScreen::disponible(const CashBalances& soldes, const PendingExpense& request)
{
    const CashBalance b = soldes.value(request.devise);
    return request.mode == models::PaymentMode::kCash ? b.cash : b.other;
}

// With 100 available, 100.005 passes because it is under 100.009, while 100.01 is reported as
// insufficient.
bool PendingExpensesScreen::insuffisant(double amount, double available)
{
    return amount > available + kPendingTolerance;
}

PendingExpensesScreen::PendingExpensesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("pendingExpensesScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // Tested first because the lines below dereference the user and the repository needs a tenant
    // id.
    if (!m_deps.user || m_deps.user->tenantId.isEmpty()) {
        lay->addWidget(pendingCentred(ui::texts::aucuneEntreprise(), QStringLiteral("pendingMessage"), this), 1);
        return;
    }
    // Added before the administrator check, so someone who is refused still has a way back.
    auto* bar = new ZeryaAppBar(QStringLiteral("Dépenses à valider"), {}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        // onBack is optional, and calling an empty std::function would throw.
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);
    // Approving sends money out of a drawer: only an administrator may.
    if (!m_deps.user->isAdmin()) {
        lay->addWidget(pendingCentred(QStringLiteral("Réservé aux administrateurs de l'entreprise."),
                                      QStringLiteral("pendingMessage"), this),
                       1);
        return;
    }
    // Reached by administrators only. trancher() takes an empty m_repository as the sign that the
    // screen is not in service.
    m_repository.emplace(m_deps.user->tenantId, m_deps.documents,
                         m_deps.client ? *m_deps.client : data::CallableClient());

    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Bénéficiaire, motif, n° de pièce, agent…"),
                                    ZeryaSearchField::standardInsets(), {}, this);
    m_search->setObjectName(QStringLiteral("pendingSearch"));
    lay->addWidget(m_search);

    const PageBody page = pageBody(this, QStringLiteral("pendingLoading"));
    lay->addWidget(page.widget, 1);
    auto* scroll = new QScrollArea(page.stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_listBox = new QWidget(scroll);
    m_listBox->setObjectName(QStringLiteral("pendingList"));
    m_list = new QVBoxLayout(m_listBox);
    m_list->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::xl);
    m_list->setSpacing(theme::space::m);
    scroll->setWidget(readableColumn(m_listBox, scroll));
    page.stack->addWidget(scroll);

    // A QPointer becomes null if the stack is deleted, so both callbacks can test it before
    // switching pages.
    QPointer<QStackedWidget> stack(page.stack);
    // Each delivery replaces the whole list, and a request leaves the screen when a later list no
    // longer holds it. The callbacks capture this, and m_watch ties the subscription to the
    // screen.
    m_watch = m_repository->watchPending(200).listen(
        [this, stack, scroll](const QList<PendingExpense>& list) {
            m_all = list;
            m_loaded = true;
            if (stack)
                stack->setCurrentWidget(scroll);
            redraw();
        },
        [this, stack, scroll](std::exception_ptr error) {
            // m_all is left as it was, so requests already received stay on screen. m_loaded
            // becomes true here too: it means that an answer came, not that it was a good one.
            zlog("[CAISSE]", QStringLiteral("demandes illisibles — ") + errorText(error));
            m_loaded = true;
            if (stack)
                stack->setCurrentWidget(scroll);
            redraw();
        });
}

PendingExpensesScreen::~PendingExpensesScreen() = default;

void PendingExpensesScreen::setQuery(const QString& text)
{
    // Lowered once here because redraw() looks for it as it stands inside searchIndex(). A text of
    // spaces gives an empty query and so the full list, though the field still counts as filled on
    // the next line.
    m_query = text.trimmed().toLower();
    m_search->setTrailing(false, !text.isEmpty());
    redraw();
}

// Rebuilds everything from m_all, m_query and m_soldes, so whatever changes one of them just calls
// this. m_list is null when the constructor stopped early.
void PendingExpensesScreen::redraw()
{
    if (!m_list)
        return;
    m_shown.clear();
    for (const PendingExpense& request : std::as_const(m_all))
        if (m_query.isEmpty() || request.searchIndex().contains(m_query))
            m_shown << request;
    // Balances are requested for the shown requests only; a city hidden by the search waits until
    // one of its requests appears.
    for (const PendingExpense& request : std::as_const(m_shown))
        assurerSolde(request.city);

    clearLayout(m_list);
    if (m_shown.isEmpty()) {
        auto* icon = new QLabel(m_listBox);
        theme::ZeryaTheme::follow(icon, [icon] {
            icon->setPixmap(icons::icon(u"inbox", theme::ZeryaTheme::current().hint, 48).pixmap(48, 48));
        });
        icon->setAlignment(Qt::AlignCenter);
        m_list->addSpacing(theme::space::xxl + theme::space::s);
        m_list->addWidget(icon);
        m_list->addWidget(pendingCentred(m_query.isEmpty() ? QStringLiteral("Aucune dépense n'attend votre validation.")
                                                           : QStringLiteral("Aucune dépense ne correspond."),
                                         QStringLiteral("pendingEmpty"), m_listBox));
    } else {
        for (const PendingExpense& request : std::as_const(m_shown))
            m_list->addWidget(carte(request, m_listBox));
    }
    // Takes the spare height so that a few cards stay at the top. clearLayout has emptied the
    // layout, so it must be added again on each redraw.
    m_list->addStretch(1);
}

// Starts at most one read per city, however many cards name it and however often redraw() runs.
// The mark in m_enLecture stays after the read ends; trancher() removes it together with the
// balance to allow a new one.
void PendingExpensesScreen::assurerSolde(const QString& city)
{
    if (city.isEmpty() || m_soldes.contains(city) || m_enLecture.contains(city))
        return;
    m_enLecture.insert(city);
    QCoro::connect(lireSolde(city), this, [] {});
}

// city is taken by value because the coroutine goes on after the caller's reference may be gone;
// assurerSolde passes a string that lives in m_shown, which redraw() clears.
QCoro::Task<void> PendingExpensesScreen::lireSolde(QString city)
{
    // The copy lives in the coroutine frame, so the read does not depend on the member across the
    // suspension.
    const data::CashRepository repository = *m_repository;
    QCoro::Task<CashBalances> reading = repository.currentBalance(city);
    const Attempt<CashBalances> soldes = co_await attempt(this, std::move(reading));
    if (!soldes)
        zlog("[CAISSE]", QStringLiteral("solde de ") + city + QStringLiteral(" illisible — ")
                   + errorText(soldes.error()));
    // A review of this branch meanwhile asked for a new read: this one is stale.
    if (!m_enLecture.contains(city))
        co_return;
    // A failed read stores empty balances, so the card leaves its "lecture en cours" state and
    // later redraws do not repeat the request.
    m_soldes.insert(city, soldes ? *soldes : CashBalances());
    redraw();
}

// Builds one card from a request and whatever is known of its city's balance. It keeps no link to
// the card afterwards: a new balance or list leads to new cards through redraw().
QWidget* PendingExpensesScreen::carte(const PendingExpense& request, QWidget* parent)
{
    // Stays empty until the city has been read, which keeps "not known yet" apart from a balance
    // of zero.
    std::optional<double> available;
    if (m_soldes.contains(request.city))
        available = disponible(m_soldes.value(request.city), request);
    // An unknown balance does not count as short, so the warning colours wait for a figure.
    const bool short_ = available && insuffisant(request.amount, *available);

    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("pendingCard"));
    // The properties expose the request id and the shortage on the widget itself, readable without
    // parsing its labels.
    card->setProperty("pendingId", request.id);
    card->setProperty("insuffisant", short_);
    // short_ is captured by value, since it is a local that is gone once carte() returns.
    theme::ZeryaTheme::styleWith(card, [short_](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#pendingCard { border: 1px solid %1; border-radius: %2px; }")
            .arg(theme::css(short_ ? theme::brandRed(0.5) : t.divider))
            .arg(theme::radius::xl);
    });
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::s);

    auto* top = new QHBoxLayout;
    auto* amount = new QLabel(models::montantTexte(request.amount) + QLatin1Char(' ') + request.devise, card);
    amount->setObjectName(QStringLiteral("pendingAmount"));
    amount->setStyleSheet(
        QStringLiteral("font-size: %2px; font-weight: 700; color: %1;")
            .arg(theme::css(theme::brandRed()))
            .arg(theme::text::headline));
    top->addWidget(amount);
    top->addWidget(pendingChip(request.modeLabel, QStringLiteral("pendingMode"), card));
    top->addStretch(1);
    v->addLayout(top);

    const QString label = request.label().isEmpty() ? request.category : request.label();
    auto* title = new QLabel(label, card);
    title->setObjectName(QStringLiteral("pendingLabel"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    v->addWidget(title);

    // The city comes first and the other parts join only when filled, so no separator is left
    // hanging: city, category and agent without beneficiary or date give "Goma · Transport · par
    // Agent 3".
    QStringList parts{request.city};
    if (!request.category.isEmpty())
        parts << request.category;
    if (!request.beneficiary.isEmpty())
        parts << QStringLiteral("pour ") + request.beneficiary;
    if (!request.byName.isEmpty())
        parts << QStringLiteral("par ") + request.byName;
    if (request.at)
        parts << pendingWhen(*request.at);
    auto* details = new QLabel(parts.join(QStringLiteral(" · ")), card);
    details->setObjectName(QStringLiteral("pendingDetails"));
    details->setTextFormat(Qt::PlainText);
    details->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(details, theme::TextRole::hint);
    v->addWidget(details);

    if (!request.pieceNumber.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->addWidget(pendingChip(QStringLiteral("Pièce ") + request.pieceNumber, QStringLiteral("pendingPiece"), card));
        row->addStretch(1);
        v->addLayout(row);
    }

    QString balance;
    if (!available) {
        balance = QStringLiteral("Solde de %1 : lecture en cours…").arg(request.city);
    } else {
        // Passing the four values in one arg() call replaces them in a single pass, so a percent
        // sign inside a label or city is not taken for a marker.
        balance = QStringLiteral("Disponible en %1 à %2 : %3 %4")
                      .arg(request.modeLabel.toLower(), request.city, models::montantTexte(*available), request.devise);
        if (short_)
            balance += QStringLiteral(" — insuffisant");
    }
    auto* balanceLine = new QLabel(balance, card);
    balanceLine->setObjectName(QStringLiteral("pendingBalance"));
    balanceLine->setTextFormat(Qt::PlainText);
    balanceLine->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(balanceLine, short_ ? theme::TextRole::error : theme::TextRole::hint);
    if (short_)
        balanceLine->setStyleSheet(QStringLiteral("font-weight: 700;"));
    v->addWidget(balanceLine);

    auto* buttons = new QHBoxLayout;
    auto* approve = new QPushButton(icons::icon(u"check", theme::onBrandRed(), 18), QStringLiteral("Valider"), card);
    approve->setObjectName(QStringLiteral("pendingApprove"));
    theme::ZeryaTheme::makeFilled(approve);
    approve->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                               .arg(theme::css(theme::successGreen()), theme::css(theme::onBrandRed())));
    auto* refuse = new QPushButton(icons::icon(u"close", theme::brandRed(), 18), QStringLiteral("Refuser"), card);
    refuse->setObjectName(QStringLiteral("pendingRefuse"));
    theme::ZeryaTheme::makeOutlined(refuse);
    refuse->setStyleSheet(QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(theme::css(theme::brandRed())));
    buttons->addWidget(approve, 1);
    buttons->addWidget(refuse, 1);
    v->addLayout(buttons);
    // The request is captured by value because a redraw may destroy this card and clear m_shown
    // while the dialog is open. The button stays enabled when the balance is short: the card
    // warns, and the outcome is that of reviewPending.
    connect(approve, &QPushButton::clicked, this,
            [this, request] { QCoro::connect(trancher(request, true), this, [] {}); });
    connect(refuse, &QPushButton::clicked, this,
            [this, request] { QCoro::connect(trancher(request, false), this, [] {}); });
    return card;
}

// Runs one decision from question to result: dialog, call, message, balance refresh. The request
// is taken by value, as the lists can change during either wait. Cancelling the dialog leaves
// everything as it was.
QCoro::Task<void> PendingExpensesScreen::trancher(PendingExpense request, bool approve)
{
    if (!m_repository)
        co_return;
    QDialog* dialog = alertDialog(this, QStringLiteral("pendingDialog"),
                                  approve ? QStringLiteral("Valider la dépense ?") : QStringLiteral("Refuser la dépense"));
    auto* text = new QLabel(
        approve ? QStringLiteral("%1 %2 sortiront de la caisse de %3, au nom de %4. Le solde baissera immédiatement.")
                      .arg(models::montantTexte(request.amount), request.devise, request.city, request.byName)
                : QStringLiteral("Rien ne sortira de la caisse. %1 verra votre motif : dites ce qui ne va pas.")
                      .arg(request.byName),
        dialog);
    text->setObjectName(QStringLiteral("pendingDialogText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    dialog->layout()->addWidget(text);
    // Stays null for an approval, which asks for no reason; read below tests it.
    QPlainTextEdit* reason = nullptr;
    if (!approve) {
        auto* label = new QLabel(QStringLiteral("Motif du refus"), dialog);
        dialog->layout()->addWidget(label);
        reason = new QPlainTextEdit(dialog);
        reason->setObjectName(QStringLiteral("pendingReason"));
        reason->setPlaceholderText(QStringLiteral("Ex. pièce justificative manquante"));
        // Room for two lines of text plus 16 pixels: with a line spacing of 18 the field is 52
        // high.
        reason->setFixedHeight(reason->fontMetrics().lineSpacing() * 2 + 16);
        dialog->layout()->addWidget(reason);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* back = addDialogAction(actions, dialog, QStringLiteral("pendingDialogBack"), QStringLiteral("Retour"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("pendingDialogConfirm"),
                                    approve ? QStringLiteral("Valider") : QStringLiteral("Refuser"));
    confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                               .arg(theme::css(approve ? theme::successGreen() : theme::brandRed()),
                                    theme::css(theme::onBrandRed())));
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    connect(back, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Shared between this coroutine and the callback, so the text can be used after the dialog and
    // its field are gone.
    auto typed = std::make_shared<QString>();
    std::function<void(int)> read = [typed, reason](int) {
        if (reason)
            *typed = reason->toPlainText().trimmed();
    };
    const int answer = co_await guarded(this, runAlertDialog(dialog, read));
    if (answer != QDialog::Accepted)
        co_return;

    const data::CashRepository repository = *m_repository;
    const QString why = approve ? QString() : *typed;
    const Attempt<void> reviewed = co_await attempt(this, repository.reviewPending(request.id, approve, why));
    // A CashException carries a message meant for the user, and anything else gets a general one.
    // The cached balance is kept on this path.
    if (!reviewed) {
        QString message;
        try {
            std::rethrow_exception(reviewed.error());
        } catch (const data::CashException& e) {
            message = e.message();
        } catch (...) {
            message = QStringLiteral("Opération impossible. Réessayez.");
        }
        SnackBar::failure(this, message);
        co_return;
    }
    // Both must go: assurerSolde skips a city found in either one. A refusal clears them as well,
    // though it takes no money.
    m_soldes.remove(request.city);
    m_enLecture.remove(request.city);
    if (approve)
        SnackBar::success(this, QStringLiteral("Dépense validée ✅ — la caisse de %1 est débitée.").arg(request.city));
    else
        SnackBar::partial(this, QStringLiteral("Dépense refusée."));
    // Shows the city's remaining cards as being read and starts the new read. The decided request
    // itself disappears when the watch delivers a list without it.
    redraw();
}

} // namespace zerya::ui
