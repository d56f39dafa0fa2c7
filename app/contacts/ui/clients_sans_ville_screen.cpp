/*
 * Shows the client records without a branch as a tickable list and attaches them to a chosen one.
 * The widgets keep no record of their own: clicks, ticks and scrolling go to the controller, and
 * its signals lead back to refresh(), which sets texts, visibility and enabled states anew from
 * what the controller reports. Pages are fetched as the list nears its end, by a check that runs
 * on scrolling and after each landed page. The constructor wires the confirmation sheet and the
 * signals first and starts the controller last.
 */
#include "contacts/ui/clients_sans_ville_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/state/clients_sans_ville_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// Distance from the end of the rows at which the next page is requested: a little over eight rows
// of 48 px.
constexpr int kSansVilleNearEndPx = 400;
// Used both by the delegate's size hint and by loadMoreIfNearEnd(), which multiplies it by the row
// count. A row drawn at another height would put the paging threshold in the wrong place.
constexpr int kSansVilleRowHeight = 48;

using state::ClientsSansVilleController;
using state::FichesSansVilleModel;

// A dense row: the tick box, the title in semi-bold, the company and the
// number on one grey line.
class FicheSansVilleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The index is ignored on purpose of layout: one height for all rows is what
    // setUniformItemSizes() and the paging arithmetic depend on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kSansVilleRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view passes the same painter on from row to row, so the font and pen set below must
        // be undone by restore() at the end.
        painter->save();
        const QWidget* view = option.widget;
        QStyleOptionButton box;
        // The tick comes from the model's check role, not from the view's selection, which is
        // switched off for this list.
        box.state = (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        // A row the model does not flag as selectable gets its box drawn without the enabled
        // state.
        if (index.flags() & Qt::ItemIsSelectable)
            box.state |= QStyle::State_Enabled;
        const int boxSize = 18;
        // Vertically centred by hand. In a row with top 0 and height 48, center().y() is 23, so
        // the box runs from y = 14 to y = 31.
        box.rect = QRect(option.rect.left() + 16, option.rect.center().y() - boxSize / 2, boxSize, boxSize);
        QStyle* style = view ? view->style() : nullptr;
        // Without a widget in the option there is no style to ask, and the row is drawn with its
        // texts only.
        if (style)
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, view);
        // QRect::right() is the last pixel inside, left + width - 1. For a row at x = 0 and 400 px
        // wide, the box ends at 33, the text starts at 49 and gets 399 - 49 - 12 = 338 px.
        const int left = box.rect.right() + 16;
        const QRect text(left, option.rect.top() + 6, option.rect.right() - left - 12, option.rect.height() - 12);
        QFont title = option.font;
        title.setWeight(QFont::DemiBold);
        painter->setFont(title);
        painter->setPen(option.palette.color(QPalette::Text));
        // Metrics of the semi-bold font itself: measured with the plain one, a long title could be
        // judged to fit and then be cut instead of elided.
        const QFontMetrics tm(title);
        painter->drawText(QRect(text.left(), text.top(), text.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
        QFont sub = theme::ZeryaTheme::scaled(option.font, 0.85);
        painter->setFont(sub);
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        const QFontMetrics sm(sub);
        // Placed by the title's line height, so the two lines stay apart when the font size
        // changes.
        painter->drawText(QRect(text.left(), text.top() + tm.height(), text.width(), sm.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          sm.elidedText(index.data(FichesSansVilleModel::kSubtitleRole).toString(), Qt::ElideRight,
                                        text.width()));
        painter->restore();
    }
};

} // namespace

ClientsSansVilleScreen::ClientsSansVilleScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("clientsSansVilleScreen"));
    // Created before the widgets because the list takes its model and the retry button connects to
    // it. The arguments are read from m_deps, as deps has already been moved from. The screen is
    // its parent and deletes it.
    m_controller = new ClientsSansVilleController(m_deps.tenantId, m_deps.client, m_deps.documents, this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_toggle = new QPushButton(QStringLiteral("Tout"), this);
    m_toggle->setObjectName(QStringLiteral("sansVilleToggle"));
    theme::ZeryaTheme::makeTextButton(m_toggle);
    connect(m_toggle, &QPushButton::clicked, this, &ClientsSansVilleScreen::toggleAll);
    auto* bar = new ZeryaAppBar(QStringLiteral("Clients sans succursale"), {m_toggle}, nullptr, true, this);
    // onBack is optional, and calling an empty std::function throws, hence the test.
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    auto* head = new QVBoxLayout;
    head->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::s);
    head->setSpacing(theme::space::s);
    auto* label = new QLabel(QStringLiteral("Rattacher à la succursale"), this);
    label->setFont(theme::ZeryaTheme::scaled(label->font(), 0.85));
    m_branchBox = new QComboBox(this);
    m_branchBox->setObjectName(QStringLiteral("sansVilleBranch"));
    m_branchBox->setPlaceholderText(QStringLiteral("Rattacher à la succursale"));
    m_branchBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(m_branchBox);
    // activated is emitted for the user's choice only, not for setCurrentIndex(), so
    // showBranches() and chooseBranch() can move the index without coming back here. The item data
    // is the branch id stored by showBranches().
    connect(m_branchBox, &QComboBox::activated, this, [this](int index) {
        chooseBranch(m_branchBox->itemData(index).toString());
    });
    head->addWidget(label);
    head->addWidget(m_branchBox);

    auto* summaryRow = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("sansVilleSummary"));
    theme::ZeryaTheme::setTextRole(m_summary, theme::TextRole::hint);
    m_summaryRing = new ProgressRing(14, 2, this);
    summaryRow->addWidget(m_summary, 1);
    summaryRow->addWidget(m_summaryRing);
    head->addLayout(summaryRow);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("sansVilleMessage"));
    m_messageLabel->setWordWrap(true);
    QPalette red = m_messageLabel->palette();
    red.setColor(QPalette::WindowText, theme::brandRed());
    m_messageLabel->setPalette(red);
    head->addWidget(m_messageLabel);
    lay->addLayout(head);
    lay->addWidget(theme::ZeryaTheme::divider(this));

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("sansVilleList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and reuse the result, which holds because the delegate gives
    // the same height for each.
    m_list->setUniformItemSizes(true);
    // Makes the scroll bar count in pixels. loadMoreIfNearEnd() adds its value to the viewport
    // height, which would mean nothing if it counted rows.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The tick is the only mark a row carries. clicked is still emitted without selection, and
    // that is what ticks.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setItemDelegate(new FicheSansVilleDelegate(m_list));
    m_list->setModel(m_controller->model());
    // A click anywhere on the row flips its tick. The current state is looked up by record id in
    // the controller's set, so the row's position plays no part.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const QString id = index.data(FichesSansVilleModel::kIdRole).toString();
        setTicked(id, !ticked().contains(id));
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadMoreIfNearEnd(); });
    // A resize or newly laid out rows can change the range while the value stays put, so
    // valueChanged alone would miss those cases.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { loadMoreIfNearEnd(); });
    lay->addWidget(m_list, 1);

    // The row that stands for the pages still to come.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("sansVilleMore"));
    {
        auto* h = new QHBoxLayout(m_footer);
        h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
        m_footerRing = new ProgressRing(20, 2, m_footer);
        m_retryButton = new QPushButton(QStringLiteral("Réessayer"), m_footer);
        m_retryButton->setObjectName(QStringLiteral("sansVilleRetry"));
        theme::ZeryaTheme::makeTextButton(m_retryButton);
        // Goes straight to the controller, since pageSuivante() does nothing while a failed page
        // waits for its retry.
        connect(m_retryButton, &QPushButton::clicked, m_controller, &ClientsSansVilleController::retryNow);
        h->addStretch(1);
        h->addWidget(m_footerRing);
        h->addWidget(m_retryButton);
        h->addStretch(1);
    }
    lay->addWidget(m_footer);

    m_empty = new QLabel(QStringLiteral("Toutes les fiches portent une succursale."), this);
    m_empty->setObjectName(QStringLiteral("sansVilleEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_empty, theme::TextRole::muted);
    lay->addWidget(m_empty, 1);

    // The buttons keep a readable measure on a wide window.
    auto* panelBox = new QWidget(this);
    auto* panel = new QVBoxLayout(panelBox);
    panel->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::m);
    panel->setSpacing(theme::space::s);
    m_progress = new QWidget(this);
    {
        auto* v = new QVBoxLayout(m_progress);
        v->setContentsMargins(0, 0, 0, 0);
        auto* line = new QProgressBar(m_progress);
        // A range of 0 to 0 puts the bar in its busy state, as no total is known here. The label
        // below gives the running count.
        line->setRange(0, 0);
        line->setTextVisible(false);
        line->setFixedHeight(3);
        m_progressText = new QLabel(m_progress);
        m_progressText->setObjectName(QStringLiteral("sansVilleProgress"));
        v->addWidget(line);
        v->addWidget(m_progressText);
    }
    panel->addWidget(m_progress);
    m_assignTicked = new QPushButton(this);
    m_assignTicked->setObjectName(QStringLiteral("sansVilleAssignTicked"));
    // The icon is built inside the callback so that its colour is taken from the theme current at
    // the time. The button is captured by pointer value, not through the screen.
    theme::ZeryaTheme::follow(m_assignTicked, [button = m_assignTicked] {
        button->setIcon(icons::icon(u"check", theme::ZeryaTheme::current().onPrimary, 18));
    });
    theme::ZeryaTheme::makeFilled(m_assignTicked);
    // The click handler returns without waiting for the task. The final callback is empty because
    // the outcome reaches the screen through the controller's signals.
    connect(m_assignTicked, &QPushButton::clicked, this, [this] { QCoro::connect(affecterCoches(), this, [] {}); });
    m_assignAll = new QPushButton(QStringLiteral("Affecter TOUTES les fiches sans ville"), this);
    m_assignAll->setObjectName(QStringLiteral("sansVilleAssignAll"));
    theme::ZeryaTheme::follow(m_assignAll, [button = m_assignAll] {
        button->setIcon(icons::icon(u"done_all", theme::ZeryaTheme::current().primary, 18));
    });
    theme::ZeryaTheme::makeOutlined(m_assignAll);
    connect(m_assignAll, &QPushButton::clicked, this, [this] { QCoro::connect(affecterTout(), this, [] {}); });
    panel->addWidget(m_assignTicked);
    panel->addWidget(m_assignAll);
    lay->addWidget(readableColumn(panelBox, this));

    // The controller has no widgets, so it asks its yes/no question through this callback, which
    // opens a sheet over the screen. It is set before demarrer() and before any click can start an
    // assignment.
    m_controller->setDemandes({
        .confirmer =
            [this](QString title, QString text) {
                ConfirmSheet question;
                question.objectName = QStringLiteral("sansVilleConfirm");
                question.title = std::move(title);
                question.text = std::move(text);
                question.cancelLabel = QStringLiteral("Annuler");
                question.confirmLabel = QStringLiteral("Affecter");
                return confirmInSheet(this, question);
            },
    });
    connect(m_controller, &ClientsSansVilleController::branchesLoaded, this, &ClientsSansVilleScreen::showBranches);
    // The names cross here: the controller's changed only redraws this screen, while its updated
    // is what leaves as this screen's own changed signal.
    connect(m_controller, &ClientsSansVilleController::changed, this, &ClientsSansVilleScreen::refresh);
    connect(m_controller, &ClientsSansVilleController::updated, this, &ClientsSansVilleScreen::changed);
    // A page that adds few or no rows may leave the scroll bar untouched. Checking again after
    // each landing lets the next page follow until the list reaches past the threshold or paging
    // is no longer allowed.
    connect(m_controller, &ClientsSansVilleController::pageLanded, this, &ClientsSansVilleScreen::loadMoreIfNearEnd);
    connect(m_controller, &ClientsSansVilleController::said, this,
            [this](const QString& text) { SnackBar::showMessage(this, text); });

    // Runs once before any answer so that labels, buttons and the empty notice start in a coherent
    // state. demarrer() comes after the connections, otherwise signals sent while it starts would
    // be lost.
    refresh();
    QCoro::connect(m_controller->demarrer(), this, [] {});
}

ClientsSansVilleScreen::~ClientsSansVilleScreen() = default;

qint64 ClientsSansVilleScreen::retryDelayMs(int failures)
{
    return ClientsSansVilleController::retryDelayMs(failures);
}

// Hands on the controller's reference, not a copy. It must not outlive the screen, and a caller
// that needs a stable list across later signals should copy it.
const QList<FicheSansVille>& ClientsSansVilleScreen::fiches() const
{
    return m_controller->fiches();
}

const QSet<QString>& ClientsSansVilleScreen::ticked() const
{
    return m_controller->ticked();
}

const QList<models::City>& ClientsSansVilleScreen::branches() const
{
    return m_controller->branches();
}

QString ClientsSansVilleScreen::chosenBranch() const
{
    return m_controller->chosenBranch();
}

bool ClientsSansVilleScreen::loading() const
{
    return m_controller->loading();
}

bool ClientsSansVilleScreen::finished() const
{
    return m_controller->finished();
}

bool ClientsSansVilleScreen::assigning() const
{
    return m_controller->assigning();
}

int ClientsSansVilleScreen::failures() const
{
    return m_controller->failures();
}

QString ClientsSansVilleScreen::message() const
{
    return m_controller->message();
}

bool ClientsSansVilleScreen::started() const
{
    return m_controller->started();
}

// Expects to run once, since items are added without clearing the box. Each item shows the name
// and carries the id that chooseBranch() and findData() work with.
void ClientsSansVilleScreen::showBranches()
{
    for (const models::City& city : m_controller->branches())
        m_branchBox->addItem(city.name, city.id);
    const QString chosen = m_controller->chosenBranch();
    // Index -1 leaves the box on its placeholder. That is the case with no chosen branch, and also
    // when findData() does not find the chosen id.
    m_branchBox->setCurrentIndex(chosen.isEmpty() ? -1 : m_branchBox->findData(chosen));
}

void ClientsSansVilleScreen::pageSuivante()
{
    m_controller->pageSuivante();
}

void ClientsSansVilleScreen::loadMoreIfNearEnd()
{
    // Scrolling calls this many times in a row, so the controller's permission is tested before
    // any arithmetic.
    if (!m_controller->mayPage())
        return;
    // From the row count rather than the scroll bar, whose range follows the
    // view's delayed layout.
    const int contentBottom = m_controller->model()->rowCount() * kSansVilleRowHeight;
    // Content position of the viewport's lower edge. With 50 rows the content is 2400 px high; at
    // value 1500 in a 500 px viewport, seen is 2000, 400 px remain and the next page is requested.
    // At 1499 there are 401 and nothing happens. With no rows the difference is zero or negative,
    // so an empty list passes too.
    const int seen = m_list->verticalScrollBar()->value() + m_list->viewport()->height();
    if (contentBottom - seen <= kSansVilleNearEndPx)
        m_controller->pageSuivante();
}

void ClientsSansVilleScreen::setTicked(const QString& id, bool ticked)
{
    m_controller->setTicked(id, ticked);
}

void ClientsSansVilleScreen::toggleAll()
{
    m_controller->toggleAll();
}

void ClientsSansVilleScreen::chooseBranch(const QString& cityId)
{
    // Keeps the target branch fixed while records are being attached. refresh() also disables the
    // box then, but this covers calls made from code.
    if (m_controller->assigning())
        return;
    // After a user's pick the index is already right; this line is for callers that pass an id
    // directly. An id absent from the box gives -1 and shows the placeholder.
    m_branchBox->setCurrentIndex(m_branchBox->findData(cityId));
    m_controller->chooseBranch(cityId);
}

// Not a coroutine itself: it returns the controller's task as it is, so there is no second frame
// to keep alive. The same goes for the two methods below.
QCoro::Task<bool> ClientsSansVilleScreen::startAssigning(QString title, QString text)
{
    return m_controller->startAssigning(std::move(title), std::move(text));
}

QCoro::Task<void> ClientsSansVilleScreen::affecterCoches()
{
    return m_controller->affecterCoches();
}

QCoro::Task<void> ClientsSansVilleScreen::affecterTout()
{
    return m_controller->affecterTout();
}

// Rewrites the whole display from the controller's current values rather than applying
// differences, so it can be called at any moment and any number of times.
void ClientsSansVilleScreen::refresh()
{
    const ClientsSansVilleController& c = *m_controller;
    const QList<FicheSansVille>& rows = c.fiches();
    const QSet<QString>& ticks = c.ticked();
    const bool finished = c.finished();
    const bool assigning = c.assigning();
    const QString chosen = c.chosenBranch();
    // True as long as there are rows or the scan may still find some. The empty notice therefore
    // appears only once the scan has finished without a single row, not during the first load.
    const bool listing = !rows.isEmpty() || !finished;
    const int k = int(ticks.size());

    // all_of is true on an empty range, hence the test for rows first. Only loaded rows count:
    // with three rows all ticked the button reads "Rien", and it returns to "Tout" when a page
    // brings an unticked one.
    const bool allTicked = !rows.isEmpty()
        && std::all_of(rows.begin(), rows.end(), [&ticks](const FicheSansVille& f) { return ticks.contains(f.id); });
    m_toggle->setVisible(!rows.isEmpty());
    m_toggle->setText(allTicked ? QStringLiteral("Rien") : QStringLiteral("Tout"));
    // Ticks and branch are frozen during a run, so what is displayed keeps matching what was
    // confirmed.
    m_toggle->setEnabled(!assigning);
    m_branchBox->setEnabled(!assigning);
    m_list->setEnabled(!assigning);

    if (listing) {
        // Counts the rows received so far, which is not the final total while the scan goes on.
        // That is why the number of records looked through is added until it finishes.
        QString text = QStringLiteral("%1 fiche(s) sans succursale").arg(rows.size());
        if (!finished)
            text += QStringLiteral(" — %1 fiche(s) parcourue(s)").arg(c.vues());
        if (k > 0)
            text += QStringLiteral(" · %1 cochée(s)").arg(k);
        m_summary->setText(text);
    } else {
        m_summary->setText(QStringLiteral("Aucune fiche sans succursale."));
    }
    m_summaryRing->setVisible(c.loading());
    const QString message = c.message();
    m_messageLabel->setText(message);
    m_messageLabel->setVisible(!message.isEmpty());

    m_list->setVisible(listing);
    m_empty->setVisible(!listing);
    // Shown only while pages remain. Inside it, the ring and the retry button exclude each other,
    // as both follow retryPending().
    m_footer->setVisible(listing && !finished);
    m_footerRing->setVisible(!c.retryPending());
    m_retryButton->setVisible(c.retryPending());

    m_progress->setVisible(assigning);
    m_progressText->setText(c.attached() == 0 ? QStringLiteral("Affectation en cours…")
                                              : QStringLiteral("%1 fiche(s) rattachée(s)…").arg(c.attached()));
    m_assignTicked->setText(k == 0 ? QStringLiteral("Affecter les cochées")
                                   : QStringLiteral("Affecter les %1 cochées").arg(k));
    // Needs a branch, at least one tick and no run in progress. The other button does without
    // ticks because it also covers records not listed yet.
    m_assignTicked->setEnabled(!chosen.isEmpty() && k > 0 && !assigning);
    m_assignAll->setEnabled(!chosen.isEmpty() && !assigning);
}

} // namespace zerya::ui
