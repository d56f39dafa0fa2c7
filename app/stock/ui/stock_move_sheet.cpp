/*
 * Builds a form for one stock move, checks what was typed and waits for the repository's answer.
 * ouvrir turns away users without the right and has the sheet build the form; the constructor then
 * creates the sections of all four kinds once, and refresh shows those that fit. What is visible
 * and enabled follows from m_op and m_busy, so a change to either has to be followed by refresh.
 * enregistrer validates, sets m_busy, sends, reports and closes. The widget can be destroyed while
 * a coroutine waits, so what is needed afterwards is copied to locals first.
 */
#include "stock/ui/stock_move_sheet.h"

#include "base/guarded_await.h"
#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "stock/ui/stock_tabs_parts.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// The object name is how style rules and findChild can reach the label, so each caller passes its
// own.
QLabel* moveSheetLabel(const QString& text, QWidget* parent, const QString& name, bool hint = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Product and branch names come from data, so plain text keeps a name such as "A <b> C" from
    // being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (hint)
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// The field accepts whatever is typed: no validator is set, and the text is judged when it is
// read, by lireNombre or by the price check in enregistrer.
QLineEdit* moveSheetField(QWidget* parent, const QString& name, const QString& placeholder = {})
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// What the server did with an allocation.
QString moveSheetAllocated(bool takeBack, bool pending)
{
    // A take-back is tested first, so its wording is the same whether or not the server answers
    // that the move is pending.
    if (takeBack)
        return QStringLiteral("Part reprise à l'agent ✅");
    if (pending)
        return QStringLiteral("📤 Remise enregistrée — elle entrera dans la part de l'agent quand il aura confirmé "
                              "l'avoir reçue.");
    return QStringLiteral("Stock affecté à l'agent ✅");
}

// What the server did with an entry, an exit or a count.
QString moveSheetRecorded(const QString& op, const models::StockMoveResult& result)
{
    // A pending entry returns before the success wordings, because it has not entered the stock
    // yet. The detail from the server goes on a second line.
    if (result.pending)
        return QStringLiteral("⏳ Entrée en attente de validation.\n") + result.crmDetail;
    // Whatever is neither "entree" nor "sortie" is worded as a count; allocations do not come
    // here, since enregistrer words them with moveSheetAllocated.
    const QString label = op == QLatin1String("entree")   ? QStringLiteral("Entrée enregistrée")
                          : op == QLatin1String("sortie") ? QStringLiteral("Sortie enregistrée")
                                                          : QStringLiteral("Inventaire enregistré");
    // A copied move needs no further detail. Otherwise crmDetail, when there is one, follows on
    // its own line: an exit with the detail "X" gives "Sortie enregistrée ✅" and then "X".
    if (result.crmSynced)
        return label + QStringLiteral(" ✅ — recopié dans Dosra");
    QString message = label + QStringLiteral(" ✅");
    if (!result.crmDetail.isEmpty())
        message += QLatin1Char('\n') + result.crmDetail;
    return message;
}

QString moveSheetRefus()
{
    return QStringLiteral("Accès refusé : il faut le droit « Gérer le stock ».");
}

} // namespace

// Refused and empty text both give nullopt, so a caller can't tell them apart here; where the
// reason of a refusal must be shown, enregistrer calls lireMontantSaisi itself and uses its
// erreur.
std::optional<double> StockMoveSheet::lireNombre(const QString& text, int decimales)
{
    models::ReglesMontant regles;
    regles.decimales = decimales;
    const models::MontantSaisi lu = models::lireMontantSaisi(text, regles);
    if (!lu.ok() || lu.vide)
        return std::nullopt;
    return lu.valeur;
}

// Shared by the stock in the header and the two prices filled in beforehand, so they are written
// in one format.
QString StockMoveSheet::formatNombre(double value)
{
    return stockQte(value);
}

// The order matters here: m_op is chosen from the rights, the widgets are created, and refresh
// runs once they all exist, because it uses them without a null test. m_below is a QPointer and
// not owned, so it turns null if the page underneath is destroyed.
StockMoveSheet::StockMoveSheet(Deps deps, QWidget* below, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_below(below)
{
    setObjectName(QStringLiteral("stockMoveSheet"));
    // The repository checks the same rights before it sends anything.
    if (m_deps.user)
        m_deps.repo.setUser(*m_deps.user);
    // The starting kind has to be one that kinds() offers, or findData below would return -1 and
    // nothing would be selected. Someone who may not enter this product starts on the allocation,
    // which is offered to everyone.
    m_op = peutEntrer() ? QStringLiteral("entree") : QStringLiteral("affectation");
    const StockMoveSheetArgs& a = m_deps.args;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    lay->setSpacing(theme::space::m);

    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* name = moveSheetLabel(a.product.name, this, QStringLiteral("stockMoveProduct"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(theme::ZeryaTheme::scaled(bold, 1.15));
    titles->addWidget(name);
    // A product without a level in this branch is shown with 0 in stock.
    titles->addWidget(moveSheetLabel(a.city.name + QStringLiteral(" · ") + formatNombre(a.level ? a.level->qte : 0.0)
                                         + QStringLiteral(" en stock"),
                                     this, QStringLiteral("stockMoveHeader"), true));
    head->addLayout(titles, 1);
    m_statement = new QToolButton(this);
    m_statement->setObjectName(QStringLiteral("stockMoveStatement"));
    m_statement->setText(QStringLiteral("Relevé"));
    theme::ZeryaTheme::follow(m_statement, [statement = m_statement] {
        statement->setIcon(icons::icon(u"receipt_long", theme::ZeryaTheme::current().primary, 18));
    });
    m_statement->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_statement->setAutoRaise(true);
    connect(m_statement, &QToolButton::clicked, this, &StockMoveSheet::ouvrirReleve);
    head->addWidget(m_statement, 0, Qt::AlignTop);
    lay->addLayout(head);

    lay->addWidget(moveSheetLabel(QStringLiteral("Opération"), this, QStringLiteral("stockMoveKindLabel"), true));
    m_kind = new DropDown(this);
    m_kind->setObjectName(QStringLiteral("stockMoveKind"));
    // The values are the operation codes kept in m_op and passed to registerMoves; only the second
    // strings are for display. A new kind needs an item here, a place in kinds() and its sections
    // in refresh.
    static const QList<std::pair<QString, QString>> labels = {
        {QStringLiteral("entree"), QStringLiteral("Entrée de stock")},
        {QStringLiteral("sortie"), QStringLiteral("Sortie (hors vente)")},
        {QStringLiteral("inventaire"), QStringLiteral("Inventaire (comptage)")},
        {QStringLiteral("affectation"), QStringLiteral("Affecter à un agent")},
    };
    const QStringList offered = kinds();
    // Items the user may not record are left out rather than disabled, so an index in the list is
    // not an index in labels; the code is therefore looked up through the item's data.
    for (const auto& [value, label] : labels) {
        if (offered.contains(value))
            m_kind->addItem(label, value);
    }
    m_kind->setCurrentIndex(m_kind->findData(m_op));
    // QComboBox emits activated for a choice made by the user and not for setCurrentIndex, so
    // setOp can set the index without being called again.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        const QString value = m_kind->itemData(index).toString();
        setOp(value.isEmpty() ? QStringLiteral("entree") : value);
    });
    lay->addWidget(m_kind);
    QString help;
    // An administrator gets no help text. Others are told that entries wait for approval if the
    // settings say so, else that exits and counts are closed to them, or, without the right of
    // entry, that all three are.
    if (!isAdmin()) {
        if (peutEntrer())
            help = m_deps.args.settings.entryNeedsApproval
                       ? QStringLiteral("Votre entrée attendra la validation de l'administrateur avant d'entrer en stock.")
                       : QStringLiteral("Sorties et inventaires : administrateur uniquement.");
        else
            help = QStringLiteral("Entrées, sorties et inventaires : administrateur uniquement.");
    }
    m_kindHelp = moveSheetLabel(help, this, QStringLiteral("stockMoveKindHelp"), true);
    m_kindHelp->setVisible(!help.isEmpty());
    lay->addWidget(m_kindHelp);

    m_qteLabel = moveSheetLabel(QStringLiteral("Quantité"), this, QStringLiteral("stockMoveQteLabel"), true);
    lay->addWidget(m_qteLabel);
    m_qte = moveSheetField(this, QStringLiteral("stockMoveQte"));
    // The hint merely suggests a keyboard on touch devices and does not filter the text, so
    // quantite still has to cope with letters or an empty field.
    m_qte->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lay->addWidget(m_qte);
    m_qteHelp = moveSheetLabel(
        QStringLiteral("Le comptage remplace le stock : entrées et sorties repartent de zéro à partir de ce chiffre."),
        this, QStringLiteral("stockMoveQteHelp"), true);
    lay->addWidget(m_qteHelp);

    // Label and field share one container, so that refresh can show or hide the whole section,
    // with its spacing, in one call. The invoice, prices and agent sections are built the same
    // way.
    m_reasonBox = new QWidget(this);
    auto* rl = new QVBoxLayout(m_reasonBox);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(moveSheetLabel(QStringLiteral("Motif (obligatoire)"), m_reasonBox, QStringLiteral("stockMoveReasonLabel"), true));
    m_reason = new QTextEdit(m_reasonBox);
    m_reason->setObjectName(QStringLiteral("stockMoveReason"));
    // Pasted text loses its formatting, in keeping with toPlainText at saving.
    m_reason->setAcceptRichText(false);
    m_reason->setPlaceholderText(QStringLiteral("Ex. casse, péremption, don, correction…"));
    // Room for two lines of text plus 16 pixels for the frame and margins: with a line spacing of
    // 17 the height is 50.
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 2 + 16);
    rl->addWidget(m_reason);
    lay->addWidget(m_reasonBox);

    m_invoiceBox = new QWidget(this);
    auto* il = new QVBoxLayout(m_invoiceBox);
    il->setContentsMargins(0, 0, 0, 0);
    il->addWidget(moveSheetLabel(QStringLiteral("N° de facture fournisseur (facultatif)"), m_invoiceBox,
                                 QStringLiteral("stockMoveInvoiceLabel"), true));
    m_invoice = moveSheetField(m_invoiceBox, QStringLiteral("stockMoveInvoice"), QStringLiteral("Ex. FA-2026-0142"));
    // textEdited is emitted for typing and not for setText, so the rewriting does not call itself.
    // setText moves the cursor to the end, hence the saved position: without it, a letter typed in
    // the middle of "FA-2026" would throw the cursor behind the 6.
    connect(m_invoice, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = m_invoice->cursorPosition();
        m_invoice->setText(text.toUpper());
        m_invoice->setCursorPosition(cursor);
    });
    il->addWidget(m_invoice);
    il->addWidget(moveSheetLabel(
        QStringLiteral("Rattache cette réception à sa pièce d'achat. Retrouvable dans le journal et la recherche."),
        m_invoiceBox, QStringLiteral("stockMoveInvoiceHelp"), true));
    lay->addWidget(m_invoiceBox);

    m_pricesBox = new QWidget(this);
    auto* pl = new QVBoxLayout(m_pricesBox);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* prices = new QHBoxLayout;
    auto* paBox = new QVBoxLayout;
    paBox->addWidget(moveSheetLabel(QStringLiteral("Prix d'achat"), m_pricesBox, QStringLiteral("stockMovePaLabel"), true));
    m_pa = moveSheetField(m_pricesBox, QStringLiteral("stockMovePa"));
    // The prices start from the product's own, so an administrator who leaves them alone sends
    // these values as read back from the text. For other users the section stays hidden and
    // enregistrer neither checks nor sends it.
    m_pa->setText(formatNombre(a.product.pa));
    paBox->addWidget(m_pa);
    prices->addLayout(paBox);
    auto* pvBox = new QVBoxLayout;
    pvBox->addWidget(moveSheetLabel(QStringLiteral("Prix de vente"), m_pricesBox, QStringLiteral("stockMovePvLabel"), true));
    m_pv = moveSheetField(m_pricesBox, QStringLiteral("stockMovePv"));
    m_pv->setText(formatNombre(a.product.pv));
    pvBox->addWidget(m_pv);
    prices->addLayout(pvBox);
    pl->addLayout(prices);
    pl->addWidget(moveSheetLabel(QStringLiteral("Un prix modifié ici met le catalogue à jour."), m_pricesBox,
                                 QStringLiteral("stockMovePricesNote"), true));
    lay->addWidget(m_pricesBox);

    m_agentBox = new QWidget(this);
    auto* al = new QVBoxLayout(m_agentBox);
    al->setContentsMargins(0, 0, 0, 0);
    al->addWidget(moveSheetLabel(QStringLiteral("Agent"), m_agentBox, QStringLiteral("stockMoveAgentLabel"), true));
    // The list is empty until chargerAgents fills it, after the constructor has started that call.
    m_agent = new DropDown(m_agentBox);
    m_agent->setObjectName(QStringLiteral("stockMoveAgent"));
    al->addWidget(m_agent);
    auto* backRow = new QHBoxLayout;
    auto* backTexts = new QVBoxLayout;
    backTexts->addWidget(moveSheetLabel(QStringLiteral("Reprendre à l'agent"), m_agentBox, QStringLiteral("stockMoveTakeBackLabel")));
    backTexts->addWidget(moveSheetLabel(QStringLiteral("La part revient à la succursale au lieu de lui être confiée."),
                                        m_agentBox, QStringLiteral("stockMoveTakeBackHelp"), true));
    backRow->addLayout(backTexts, 1);
    m_takeBack = new ToggleSwitch(m_agentBox);
    m_takeBack->setObjectName(QStringLiteral("stockMoveTakeBack"));
    backRow->addWidget(m_takeBack);
    al->addLayout(backRow);
    al->addWidget(moveSheetLabel(QStringLiteral("La part confiée ne quitte pas le stock de la succursale : quand l'agent "
                                                "vend, sa part ET le stock de la succursale diminuent ensemble."),
                                 m_agentBox, QStringLiteral("stockMoveAgentNote"), true));
    lay->addWidget(m_agentBox);

    m_save = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("stockMoveSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    // The ring sits in a layout inside the button; refresh blanks the button's text while it
    // turns, so that the two don't overlap.
    auto* ringBox = new QHBoxLayout(m_save);
    ringBox->setContentsMargins(0, 0, 0, 0);
    auto* ring = new ProgressRing(18, 2, m_save);
    // refresh finds the ring by this name, so both places must be changed together.
    ring->setObjectName(QStringLiteral("stockMoveBusy"));
    theme::ZeryaTheme::styleWith(ring, [](const theme::ThemeData& t) {
        return QStringLiteral("color: %1;").arg(theme::css(t.onPrimary));
    });
    ring->hide();
    ringBox->addWidget(ring, 0, Qt::AlignCenter);
    // The click starts the coroutine without waiting for it; the empty callback is there because
    // nothing more has to happen when it ends.
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    lay->addWidget(m_save);

    refresh();
    // Focus is given once control is back in the event loop, when the sheet has had a chance to be
    // shown. With m_qte as the context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_qte, [q = m_qte] { q->setFocus(); });
    QCoro::connect(chargerAgents(), this, [] {});
}

// No user counts as no administrator, so the constructor and refresh work without one.
bool StockMoveSheet::isAdmin() const
{
    return m_deps.user && m_deps.user->isAdmin();
}

// For anyone but an administrator the right is asked product by product, so the same user may find
// entries offered for one product and not for another.
bool StockMoveSheet::peutEntrer() const
{
    return isAdmin() || m_deps.args.settings.allowsEntryOf(m_deps.args.product.id);
}

// The basis for both the drop-down and the guard in setOp. An administrator gets all four; a user
// allowed to enter this product gets "entree" and "affectation"; the others get "affectation"
// alone.
QStringList StockMoveSheet::kinds() const
{
    QStringList out;
    if (peutEntrer())
        out << QStringLiteral("entree");
    if (isAdmin())
        out << QStringLiteral("sortie") << QStringLiteral("inventaire");
    out << QStringLiteral("affectation");
    return out;
}

// A refused kind leaves m_op, the drop-down and the sections as they were, and nothing is reported
// to the caller.
void StockMoveSheet::setOp(const QString& op)
{
    // Only a kind the user may record.
    if (!kinds().contains(op))
        return;
    m_op = op;
    m_kind->setCurrentIndex(m_kind->findData(op));
    refresh();
}

// The sentinel is negative because 0 is a real quantity: a count may find an empty shelf. "0"
// therefore gives 0 and an empty field gives -1.
double StockMoveSheet::quantite() const
{
    return lireNombre(m_qte->text()).value_or(-1.0);
}

// Touches visibility, labels and enabling, never what was typed: text in a hidden section survives
// a change of kind. That is why enregistrer tests the kind before it takes the invoice and the
// prices.
void StockMoveSheet::refresh()
{
    const bool on = !m_busy;
    const bool count = m_op == QLatin1String("inventaire");
    m_qteLabel->setText(count ? QStringLiteral("Quantité comptée") : QStringLiteral("Quantité"));
    m_qteHelp->setVisible(count);
    m_reasonBox->setVisible(m_op == QLatin1String("sortie"));
    m_invoiceBox->setVisible(m_op == QLatin1String("entree"));
    m_pricesBox->setVisible(m_op == QLatin1String("entree") && isAdmin());
    m_agentBox->setVisible(m_op == QLatin1String("affectation"));
    // Locked for those who may record nothing but an allocation.
    m_kind->setEnabled(on && (isAdmin() || peutEntrer()));
    for (QWidget* w : {static_cast<QWidget*>(m_qte), static_cast<QWidget*>(m_reason), static_cast<QWidget*>(m_invoice),
                       static_cast<QWidget*>(m_pa), static_cast<QWidget*>(m_pv), static_cast<QWidget*>(m_agent),
                       static_cast<QWidget*>(m_takeBack), static_cast<QWidget*>(m_statement),
                       static_cast<QWidget*>(m_save)})
        w->setEnabled(on);
    m_save->setText(m_busy ? QString() : QStringLiteral("Enregistrer"));
    if (auto* ring = m_save->findChild<ProgressRing*>(QStringLiteral("stockMoveBusy")))
        ring->setVisible(m_busy);
}

// Runs beside the form, which stays usable meanwhile; agentsLoaded is emitted whether or not the
// reading succeeded.
QCoro::Task<void> StockMoveSheet::chargerAgents()
{
    // A copy held by the coroutine, so that the call does not depend on m_deps while it waits.
    const data::StockRepository repo = m_deps.repo;
    Attempt<QList<std::pair<QString, QString>>> agents = co_await attempt(this, repo.fetchAgents());
    // Unread, the list stays empty: no allocation can be recorded.
    m_agents = agents ? std::move(*agents) : QList<std::pair<QString, QString>>();
    m_agent->clear();
    // The name is displayed and the uid is the item's data, which enregistrer reads as the agent
    // to send.
    for (const auto& [name, uid] : std::as_const(m_agents))
        m_agent->addItem(name, uid);
    // A combo box selects the first item added to it when empty. Clearing the selection forces a
    // deliberate choice: at -1 currentData is invalid, its string is empty, and enregistrer asks
    // for an agent.
    m_agent->setCurrentIndex(-1);
    emit agentsLoaded();
}

// Outside a ZeryaSheet there is nothing to pop and the call does nothing, so the widget can also
// be used on its own.
void StockMoveSheet::fermer()
{
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
}

void StockMoveSheet::ouvrirReleve()
{
    // While a move is being sent the statement stays closed, since opening it would close the
    // sheet before the answer.
    if (m_busy)
        return;
    // The arguments, the page below and the handler are taken out before fermer, because closing
    // may destroy this object; nothing after that call reads a member.
    const StockMoveSheetArgs a = m_deps.args;
    QPointer<QWidget> below = m_below;
    auto open = m_deps.openStatement;
    fermer();
    if (open) {
        open(below);
        return;
    }
    ScreenArgs args;
    args.showBack = true;
    args.params = {{QStringLiteral("tenantId"), a.tenantId},
                   {QStringLiteral("cityId"), a.city.id},
                   {QStringLiteral("cityName"), a.city.name},
                   {QStringLiteral("productId"), a.product.id},
                   {QStringLiteral("productName"), a.product.name}};
    openPage(QStringLiteral("ProductStatementScreen"), args, below);
}

// The checks run in the order quantity, prices, reason, agent, and the first that fails says so
// and ends the call. They come before m_busy is set, so a refusal leaves the form open for
// correction with its contents.
QCoro::Task<void> StockMoveSheet::enregistrer()
{
    // Keeps a second click, or a direct call, from sending the same move twice while the first is
    // awaited.
    if (m_busy)
        co_return;
    QPointer<StockMoveSheet> self(this);
    const double q = quantite();
    const QString op = m_op;
    // A count of 0 passes and records an empty stock, while an entry, exit or allocation of 0 is
    // refused. Unreadable text arrives as -1 and is refused for every kind.
    if (q < 0 || (q == 0 && op != QLatin1String("inventaire"))) {
        SnackBar::showMessage(this, QStringLiteral("Quantité invalide."), SnackKind::Failure, 4000);
        co_return;
    }
    // A price typed but refused is said, never dropped from the entry.
    if (op == QLatin1String("entree") && isAdmin()) {
        const std::pair<QLineEdit*, QString> prixChamps[] = {{m_pa, QStringLiteral("Prix d'achat")},
                                                             {m_pv, QStringLiteral("Prix de vente")}};
        for (const auto& [field, nom] : prixChamps) {
            const models::MontantSaisi prix = models::lireMontantSaisi(field->text());
            if (!prix.ok()) {
                SnackBar::showMessage(this, nom + QStringLiteral(" : ") + prix.erreur, SnackKind::Failure, 4000);
                co_return;
            }
        }
    }
    // Trimmed before the test, so a reason made of spaces counts as missing.
    const QString reason = m_reason->toPlainText().trimmed();
    if (op == QLatin1String("sortie") && reason.isEmpty()) {
        SnackBar::showMessage(this,
                              QStringLiteral("Le motif est obligatoire pour une sortie hors vente (casse, don, "
                                             "péremption, correction…)."),
                              SnackKind::Failure, 4000);
        co_return;
    }
    const QString agentUid = m_agent->currentData().toString();
    if (op == QLatin1String("affectation") && agentUid.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Choisissez l'agent."), SnackKind::Failure, 4000);
        co_return;
    }
    // No co_await comes between the busy test above and this line, so two calls can't both get
    // through.
    m_busy = true;
    refresh();
    const data::StockRepository repo = m_deps.repo;
    const StockMoveSheetArgs a = m_deps.args;
    // Together with repo and a, this local outlives the sheet in the coroutine's frame, so the
    // outcome can still be told after the sheet is gone.
    QPointer<QWidget> below = m_below;
    QString message;
    SnackKind kind = SnackKind::Success;
    try {
        if (op == QLatin1String("affectation")) {
            const bool takeBack = m_takeBack->isChecked();
            // The agent, the direction and the quantity were read before this wait, so the widgets
            // are not needed when the answer comes.
            const bool pending = co_await repo.allocate(agentUid, takeBack, a.city.id, a.product.id, q);
            message = moveSheetAllocated(takeBack, pending);
            kind = pending ? SnackKind::Partial : SnackKind::Success;
        } else {
            // Both prices start absent and stay so for exits, counts and entries by others than
            // administrators.
            models::StockMoveLine line{a.product.id, q, std::nullopt, std::nullopt};
            // Only an administrator's entry carries prices, and only readable ones.
            if (op == QLatin1String("entree") && isAdmin()) {
                // An empty field gives nullopt, so the line goes out without that price rather
                // than with 0. Prices are read with two decimals, quantities with three.
                line.pa = lireNombre(m_pa->text(), 2);
                line.pv = lireNombre(m_pv->text(), 2);
            }
            // An invoice number typed before switching to an exit or a count is still in its
            // hidden field; it is left out here.
            const QString invoice = op == QLatin1String("entree") ? m_invoice->text().trimmed() : QString();
            QList<models::StockMoveLine> lines;
            lines.append(line);
            const models::StockMoveResult result = co_await repo.registerMoves(a.city.id, invoice, lines, reason, op);
            message = moveSheetRecorded(op, result);
            if (result.pending)
                kind = SnackKind::Partial;
        }
    } catch (const models::StockException& e) {
        // The test on self comes before any member is touched, as the sheet may have been
        // destroyed during the wait. If it is still there it is unlocked and stays open, with what
        // was typed, for another try.
        endIfGone(self);
        m_busy = false;
        refresh();
        SnackBar::failure(this, e.message());
        co_return;
    } catch (...) {
        // Errors other than StockException are not worded here: the form is unlocked, then the
        // exception goes on to whoever awaits the coroutine.
        endIfGone(self);
        m_busy = false;
        refresh();
        throw;
    }
    // Told below the sheet, which may have closed meanwhile.
    QWidget* told = below ? below.data() : static_cast<QWidget*>(self.data());
    // Shown before the test on self, so a move that succeeded is announced even if the sheet was
    // closed during the wait. An answer still pending is shown as Partial, not as Success.
    SnackBar::showMessage(told, message, kind, 4000);
    endIfGone(self);
    m_busy = false;
    refresh();
    fermer();
}

// The right is tested before deps is moved into the builder, after which the parameter must not be
// read.
QCoro::Task<void> StockMoveSheet::ouvrir(QWidget* from, Deps deps)
{
    if (!deps.user || !deps.user->mayManageStock()) {
        SnackBar::failure(from, moveSheetRefus());
        co_return;
    }
    QPointer<QWidget> below(from);
    SheetOptions options;
    options.isScrollControlled = true;
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const SheetBuilder builder = [deps = std::move(deps), below](ZeryaSheet& sheet) -> QWidget* {
        // The sheet is the parent and so owns the form. The builder is const and passes a copy of
        // its deps, and below is held weakly in case that page goes first.
        return new StockMoveSheet(deps, below, &sheet);
    };
    // Keeps the builder and options alive in this coroutine until the sheet closes; how it was
    // closed makes no difference, since enregistrer has already reported the outcome.
    const QVariant closed = co_await showZeryaSheet(from, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
