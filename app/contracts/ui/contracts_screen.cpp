/*
 * Shows a workspace's contracts under two tabs, those waiting for a signature and those signed,
 * with a search over both. The subscription replaces m_all, while the search field sets m_query;
 * either one leads to redraw(), which filters m_all through shown() and rebuilds both lists with
 * fill() and row(). A tap on a row goes to open(), and an administrator's long press or bin goes
 * to remove(). Neither edits m_all, so a deleted contract leaves the list when a new delivery
 * arrives.
 */
#include "contracts/ui/contracts_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "contracts/ui/contract_send_sheet.h"
#include "contracts/ui/contract_ui_parts.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* contractsCentred(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(theme::space::xl);
    setContractHint(label, theme::text::label);
    return label;
}

QString contractsDay(const QDateTime& at)
{
    return models::dateTexte(at);
}

// A row that tells a long press from a tap. From theme::kColumnsFromWidth pixels beside
// its badge, state and bin, its facts stand in columns at the same places on
// every row; below, they share one grey line under the title.
class ContractsRowFrame : public QFrame {
public:
    // The badge and state widths also size the widgets that row() creates, so resizeEvent() and
    // the real layout agree. The bin's width is an allowance, taken off even on rows without a
    // bin, so that the columns appear at the same width for each user.
    static constexpr int kBadge = 36;
    static constexpr int kState = 84;
    static constexpr int kBin = 36;

    // Either callback may be empty, and its gesture then does nothing. row() sets onTap on each
    // row, but onLongPress for administrators alone.
    std::function<void()> onTap;
    std::function<void()> onLongPress;
    // The one-line form of the facts and their column form. Both are children of the frame, and
    // resizeEvent() shows one and hides the other.
    QWidget* stacked = nullptr;
    QList<QWidget*> columns;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        // What is left for the facts once the fixed parts are taken off: 36 + 84 + 36 = 156
        // pixels, then the margins and gaps. A row 1000 pixels wide thus keeps 844 less those
        // margins and gaps. A remainder equal to the threshold already counts as wide.
        const int facts = width() - kBadge - kState - kBin - 2 * theme::space::l - 3 * theme::space::m;
        const bool wide = facts >= theme::kColumnsFromWidth;
        // The grey line is hidden exactly when the row is wide, so equality means that the right
        // form is already set and nothing needs toggling. isHidden() is used because it doesn't
        // depend on the parents being on screen, as isVisible() would.
        if (!stacked || stacked->isHidden() == wide)
            return;
        stacked->setVisible(!wide);
        for (QWidget* w : columns)
            w->setVisible(wide);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed.start();
        QFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The gesture is decided on release, not while the button is held: 499 ms is a tap, 500 ms
        // a long press.
        const bool longPress = m_pressed.isValid() && m_pressed.elapsed() >= 500;
        m_pressed.invalidate();
        // A release outside the row triggers neither callback, so sliding off before letting go
        // cancels the gesture.
        if (rect().contains(event->position().toPoint())) {
            if (longPress && onLongPress)
                onLongPress();
            else if (!longPress && onTap)
                onTap();
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    QElapsedTimer m_pressed;
};

} // namespace

ContractsScreen::ContractsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("contractsScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    const bool ready = m_deps.user && !m_deps.user->tenantId.isEmpty();
    // Without a workspace there are no tabs, and the app bar is given a null pointer in their
    // place.
    m_tabs = ready ? new QTabBar(this) : nullptr;
    if (m_tabs) {
        m_tabs->setObjectName(QStringLiteral("contractsTabs"));
        m_tabs->addTab(QStringLiteral("À signer"));
        m_tabs->addTab(QStringLiteral("Signés"));
        m_tabs->setExpanding(true);
    }
    auto* bar = new ZeryaAppBar(QStringLiteral("Contrats"), {}, m_tabs, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);
    if (!ready) {
        lay->addWidget(contractsCentred(ui::texts::aucuneEntreprise(), QStringLiteral("contractsMessage"), this),
                       1);
        // m_search and m_stack stay null from here on, which setQuery() and redraw() check for.
        return;
    }
    m_repository = std::make_shared<const data::ContractRepository>(m_deps.user->tenantId, m_deps.documents);

    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Rechercher un client, un numéro…"),
                                    ZeryaSearchField::standardInsets(), {}, this);
    m_search->setObjectName(QStringLiteral("contractsSearch"));
    lay->addWidget(m_search);

    m_stack = new QStackedWidget(this);
    // The stack's order is fixed: page 0 is the loading page, page 1 the pending contracts, page 2
    // the signed ones. redraw() computes its index from this.
    m_stack->addWidget(loadingPage(m_stack, QStringLiteral("contractsLoading")));
    for (int i = 0; i < 2; ++i) {
        auto* scroll = new QScrollArea(m_stack);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // The index into m_boxes and m_lists is the tab's index as well, 0 for pending and 1 for
        // signed.
        m_boxes[i] = new QWidget(scroll);
        m_boxes[i]->setObjectName(i == 0 ? QStringLiteral("contractsPending") : QStringLiteral("contractsSigned"));
        m_lists[i] = new QVBoxLayout(m_boxes[i]);
        m_lists[i]->setContentsMargins(0, 0, 0, theme::space::l);
        m_lists[i]->setSpacing(0);
        scroll->setWidget(readableColumn(m_boxes[i], scroll));
        m_stack->addWidget(scroll);
    }
    lay->addWidget(m_stack, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { redraw(); });

    // Each delivery is the whole list and replaces the former one. m_loaded is set with the first
    // and stays set, so the loading page doesn't return. The callbacks capture this, hence the
    // subscription held as a member.
    m_watch = m_repository->watchContracts().listen(
        [this](const QList<models::Contract>& list) {
            m_all = list;
            m_loaded = true;
            redraw();
        },
        [](std::exception_ptr) {
            // The resilient stream retries by itself; the list stays as it was.
        });
}

ContractsScreen::~ContractsScreen() = default;

// Keeps the query trimmed and in lower case, so that shown() has to lower only the contract's
// fields. For example, "  AB " becomes "ab" and finds a contract numbered "AB-7".
void ContractsScreen::setQuery(const QString& text)
{
    m_query = text.trimmed().toLower();
    if (m_search)
        m_search->setTrailing(false, !text.isEmpty());
    redraw();
}

// Splits on the signed state first, so a contract belongs to exactly one tab, then looks for the
// query anywhere in the number or the client's name. An empty query lets everything through, and
// the order of m_all is kept.
QList<models::Contract> ContractsScreen::shown(bool signedTab) const
{
    QList<models::Contract> out;
    for (const models::Contract& c : m_all) {
        if (c.isSigned() != signedTab)
            continue;
        if (m_query.isEmpty() || c.number.toLower().contains(m_query) || c.clientName.toLower().contains(m_query))
            out << c;
    }
    return out;
}

void ContractsScreen::redraw()
{
    if (!m_stack)
        return;
    // A search typed before the first delivery ends here, with its query stored; the delivery then
    // applies it.
    if (!m_loaded) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // Both lists are refilled, not just the one in view, so each tab reflects the same contracts
    // and the same query.
    for (int i = 0; i < 2; ++i)
        fill(m_lists[i], m_boxes[i], i == 1);
    // The added 1 skips the loading page: tab 0 shows page 1 and tab 1 shows page 2.
    m_stack->setCurrentIndex(1 + m_tabs->currentIndex());
}

void ContractsScreen::fill(QVBoxLayout* list, QWidget* box, bool signedTab)
{
    clearLayout(list);
    const QList<models::Contract> contracts = shown(signedTab);
    // Covers a tab without contracts as well as a query that matches none in this tab.
    if (contracts.isEmpty()) {
        list->addWidget(contractsCentred(
            signedTab ? QStringLiteral("Aucun contrat signé pour le moment.")
                      : QStringLiteral("Aucun contrat en attente.\nUn contrat se génère depuis la conversation du "
                                       "client (menu ⋮ → Générer le contrat)."),
            QStringLiteral("contractsEmpty"), box));
    } else {
        for (qsizetype i = 0; i < contracts.size(); ++i) {
            if (i > 0) {
                auto* line = new QFrame(box);
                line->setFrameShape(QFrame::HLine);
                theme::ZeryaTheme::styleWith(line, [](const theme::ThemeData& t) {
                    return QStringLiteral("color:%1;").arg(theme::css(t.divider));
                });
                list->addWidget(line);
            }
            list->addWidget(row(contracts.at(i), box));
        }
    }
    list->addStretch(1);
}

// Builds one row as a child of the given box. The facts are created twice, as a wrapped grey line
// and as separate columns, and the frame switches between them by its width. The handlers capture
// copies of the contract, so they don't depend on m_all staying the same.
QWidget* ContractsScreen::row(const models::Contract& contract, QWidget* parent)
{
    // The user is present here: rows are built after a delivery, and the constructor subscribes
    // only when there is a user with a workspace.
    const bool admin = m_deps.user->isAdmin();
    auto* frame = new ContractsRowFrame;
    frame->setParent(parent);
    frame->setObjectName(QStringLiteral("contractRow"));
    frame->setAccessibleName(contract.number);
    frame->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(frame);
    // The columns' widths never hold the row wide: narrower, it stacks them.
    h->setSizeConstraint(QLayout::SetNoConstraint);
    // With the width hint ignored, the list decides how wide the row is. resizeEvent() then sees
    // the real width even where the columns wouldn't fit.
    frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::m, theme::space::m);
    h->setSpacing(theme::space::m);

    const bool isSigned = contract.isSigned();
    const QColor badgeColor = isSigned ? theme::successGreen() : theme::brandRed();
    auto* badge = new QLabel(frame);
    badge->setFixedSize(ContractsRowFrame::kBadge, ContractsRowFrame::kBadge);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of half the side, 36 / 2 = 18, turns the square label into a disc.
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                             .arg(theme::css(badgeColor))
                             .arg(ContractsRowFrame::kBadge / 2));
    badge->setPixmap(icons::pixmap(isSigned ? u"check" : u"draw", theme::onBrandRed(), 20));
    h->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new QLabel(frame);
    title->setObjectName(QStringLiteral("contractRowTitle"));
    const QString titleText = contract.number + QStringLiteral(" — ") + contract.clientName;
    title->setText(titleText);
    title->setToolTip(titleText);
    title->setMinimumWidth(0);
    // A long client name must not widen the row, so the title accepts whatever width is left and
    // the tooltip carries it in full.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    QStringList parts{contract.templateName, contractsDay(contract.createdAt), QStringLiteral("par ") + contract.byName};
    // The date is optional apart from the state, so it is tested before being read; a signed
    // contract without one just lacks this part.
    if (isSigned && contract.signedAt)
        parts << QStringLiteral("signé le ") + contractsDay(*contract.signedAt);
    auto* subtitle = new QLabel(parts.join(QStringLiteral(" · ")), frame);
    subtitle->setObjectName(QStringLiteral("contractRowSubtitle"));
    subtitle->setWordWrap(true);
    setContractHint(subtitle);
    // Caps the wrapped line at about two lines of text, so that long names can't make one row much
    // taller than the others.
    subtitle->setMaximumHeight(QFontMetrics(subtitle->font()).lineSpacing() * 2 + theme::space::xs);
    texts->addWidget(subtitle);
    frame->stacked = subtitle;
    h->addLayout(texts, 1);

    // The same facts one by one, for the columns of a wide list.
    struct Fact {
        const char* name;
        QString text;
        int width;
    };
    // The widths are fixed so that each fact starts at the same place on every row of a tab. They
    // add up to 500 pixels for a signed contract and 370 for a pending one, gaps not counted.
    const Fact facts[] = {
        {"contractRowTemplate", contract.templateName, 150},
        {"contractRowDate", contractsDay(contract.createdAt), 100},
        {"contractRowBy", QStringLiteral("par ") + contract.byName, 120},
        {"contractRowSigned",
         isSigned && contract.signedAt ? QStringLiteral("signé le ") + contractsDay(*contract.signedAt) : QString(),
         130},
    };
    // The signed tab alone has a date of signature.
    for (const Fact& f : facts) {
        // A pending row gets three columns and a signed one four. A signed contract without a date
        // still gets its fourth, empty, which keeps the others aligned.
        if (!isSigned && qstrcmp(f.name, "contractRowSigned") == 0)
            continue;
        auto* fact = new QLabel(frame);
        fact->setObjectName(QString::fromLatin1(f.name));
        fact->setFixedWidth(f.width);
        fact->setText(fact->fontMetrics().elidedText(f.text, Qt::ElideRight, f.width));
        fact->setToolTip(f.text);
        setContractHint(fact, theme::text::label);
        // The columns start hidden while the grey line is shown. resizeEvent() looks at the grey
        // line alone to know the current form, so the two must start out opposed.
        fact->hide();
        frame->columns << fact;
        h->addWidget(fact);
    }

    auto* state = new QLabel(isSigned ? QStringLiteral("SIGNÉ") : QStringLiteral("EN ATTENTE"), frame);
    state->setObjectName(QStringLiteral("contractRowState"));
    state->setFixedWidth(ContractsRowFrame::kState);
    state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    state->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:900;")
                             .arg(theme::css(isSigned ? theme::successGreen() : theme::warningOrange()))
                             .arg(theme::text::caption));
    h->addWidget(state);

    // Without administrator rights the row has neither bin nor long press, and a long press then
    // does nothing.
    if (admin) {
        auto* bin = new QToolButton(frame);
        bin->setObjectName(QStringLiteral("contractRowDelete"));
        bin->setToolTip(QStringLiteral("Supprimer"));
        bin->setIcon(icons::icon(u"delete", theme::brandRed(), 22));
        bin->setAutoRaise(true);
        connect(bin, &QToolButton::clicked, this, [this, contract] { remove(contract); });
        h->addWidget(bin);
        frame->onLongPress = [this, contract] { remove(contract); };
    }
    frame->onTap = [this, contract] { open(contract); };
    return frame;
}

// The contract is taken by value because the coroutine may suspend while the sheet is open and
// must not rely on the caller's copy. An opener from the deps replaces the standard sheet.
QCoro::Task<void> ContractsScreen::open(models::Contract contract)
{
    const QString agent = m_deps.user ? m_deps.user->displayName : QString();
    if (m_deps.openSend) {
        co_await m_deps.openSend(this, contract, m_repository, agent);
        co_return;
    }
    ContractSendDeps deps;
    deps.contract = std::move(contract);
    deps.repository = m_repository;
    deps.agentName = agent;
    co_await ContractSendSheet::show(this, std::move(deps));
}

QCoro::Task<void> ContractsScreen::remove(models::Contract contract)
{
    // Checks the role again instead of relying on the row having left out the bin.
    if (!m_deps.user || !m_deps.user->isAdmin() || !m_repository)
        co_return;
    const QString text =
        contract.isSigned()
            ? QStringLiteral("Ce contrat est SIGNÉ. Le supprimer retire de Zerya la trace de cet engagement et le PDF "
                             "signé du client. Cette action est définitive.")
            : QStringLiteral("Le lien de signature cessera de fonctionner et le client ne pourra plus signer. Cette "
                             "action est définitive.");
    auto asking =
        confirmAlert(this, QStringLiteral("contractDelete"), QStringLiteral("Supprimer ") + contract.number, text);
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    // A reference of its own keeps the repository alive until the deletion ends, even if the
    // screen lets go of its member.
    const std::shared_ptr<const data::ContractRepository> repository = m_repository;
    auto deleting = repository->deleteContract(contract.id);
    const Attempt<void> deleted = co_await attempt(this, std::move(deleting));
    // Only a failure is reported; the row stays until the subscription delivers a list without it.
    if (!deleted)
        SnackBar::showMessage(this, failureText(deleted.error()), SnackKind::Failure);
}

} // namespace zerya::ui
