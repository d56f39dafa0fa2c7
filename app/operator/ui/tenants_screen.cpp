/*
 * Shows the operator's searchable list of workspaces, painted by a delegate rather than built from
 * row widgets, and starts the sheets and broadcasts that act on them. Data flows one way: load()
 * reads the workspaces, showParc() stores them and prepares the filter, refilter() turns the query
 * into positions and hands them to the model, and render() brings the bar, menu, pages and
 * floating button in line with the state. The model borrows the screen's tenant list and selection
 * by pointer, so a change to either has to be followed by show() or selectionChanged(). Positions
 * refer to the current tenant list, while the selection holds ids and so outlives a new filter or
 * reload. Changes are reserved for the super administrator; a billing account can read, open a
 * workspace and refresh.
 */
#include "operator/ui/tenants_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "operator/ui/broadcast_sheet.h"
#include "operator/ui/crm_sheet.h"
#include "operator/ui/platform_email_sheet.h"
#include "session/auth_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::TenantSummary;

namespace {

// The last-opening colours and the chips' own, as the operator knows them.

constexpr int kTenantsRowHeight = 76;
constexpr int kTenantsMoreHeight = 52;
constexpr int kTenantsAvatar = 40;
constexpr int kTenantsChipHeight = 20;

// French keeps the singular for zero, so 0 and 1 give no "s" and 2 is the first plural: "0
// compte", "1 compte", "2 comptes".
QString tenantsPlural(int count)
{
    return count >= 2 ? QStringLiteral("s") : QString();
}

// Shared by the painting and by the hit test in onRelease(), so the area that reacts is the
// circle's own box. In a row 76 high the 40 pixel avatar starts 18 pixels below the top.
QRect tenantsAvatarRect(const QRect& row)
{
    return QRect(row.left() + theme::space::l, row.top() + (row.height() - kTenantsAvatar) / 2, kTenantsAvatar,
                 kTenantsAvatar);
}

class TenantsRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The two heights here are why the list is set up without uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const bool more = index.data(TenantsListModel::MoreRole).toBool();
        return QSize(1, more ? kTenantsMoreHeight : kTenantsRowHeight); // as wide as the list
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, t.inputFill);
        // The "more" row has to be finished here: the model returns an empty variant for its
        // TenantRole, so the code below would dereference a null tenant. The early return needs
        // its own restore() to balance the save() above.
        if (index.data(TenantsListModel::MoreRole).toBool()) {
            QFont f = option.font;
            f.setPixelSize(theme::text::body);
            f.setWeight(QFont::DemiBold);
            p->setFont(f);
            p->setPen(theme::brandRed());
            p->drawText(r, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
            p->restore();
            return;
        }
        // Borrowed from the screen's tenant list and good for this paint alone; a reload replaces
        // the list and leaves old pointers dangling.
        const auto* tenant = static_cast<const TenantSummary*>(index.data(TenantsListModel::TenantRole).value<void*>());
        const bool selecting = index.data(TenantsListModel::SelectingRole).toBool();
        const QRect avatar = tenantsAvatarRect(r);
        // While a selection is under way a 20 pixel check box, centred on the same spot, takes the
        // avatar's place; the text therefore doesn't shift when the mode changes.
        if (selecting) {
            QStyleOptionButton box;
            box.rect = QRect(avatar.center().x() - 10, avatar.center().y() - 10, 20, 20);
            box.state = QStyle::State_Enabled |
                        (index.data(TenantsListModel::SelectedRole).toBool() ? QStyle::State_On : QStyle::State_Off);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, option.widget);
        } else {
            p->setPen(Qt::NoPen);
            p->setBrush(t.primaryContainer);
            p->drawEllipse(avatar);
            const QPixmap glyph = icons::pixmap(u"business", t.onPrimaryContainer, 22);
            // The size in logical pixels is what centres the glyph: on a high density display the
            // pixmap's raw size is larger and would push it up and to the left.
            const QSize g = glyph.deviceIndependentSize().toSize();
            p->drawPixmap(avatar.center().x() - g.width() / 2 + 1, avatar.center().y() - g.height() / 2 + 1, glyph);
        }

        const int left = avatar.right() + theme::space::l;
        // Outside selection the text stops 28 pixels earlier: 22 for the chevron drawn at the end
        // and 6 of gap. In selection no chevron is drawn, so the text gets that room back.
        const int right = r.right() - (selecting ? theme::space::l : theme::space::l + 28);
        // A very narrow list would make the difference negative; zero keeps the rectangles and the
        // eliding below meaningful.
        const int width = std::max(0, right - left);
        QFont titleFont = option.font;
        titleFont.setPixelSize(theme::text::body);
        titleFont.setWeight(QFont::DemiBold);
        QFont small = option.font;
        small.setPixelSize(theme::text::hint);
        const QFontMetrics tm(titleFont);
        const QFontMetrics sm(small);
        int y = r.top() + theme::space::s;
        p->setFont(titleFont);
        p->setPen(t.onSurface);
        p->drawText(QRect(left, y, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(tenantTitle(*tenant), Qt::ElideRight, width));
        y += tm.height() + theme::space::xxs;
        p->setFont(small);
        p->setPen(t.hint);
        p->drawText(QRect(left, y, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(tenantNumberLine(*tenant), Qt::ElideRight, width));
        y += sm.height() + theme::space::xs;

        QFont chipFont = option.font;
        chipFont.setPixelSize(theme::text::caption);
        const QFontMetrics cm(chipFont);
        p->setFont(chipFont);
        int x = left;
        // The chips are worked out at paint time from the current clock, so "Vue hier" moves on at
        // the next repaint without a reload.
        for (const TenantChip& chip : tenantChips(*tenant, zerya::now())) {
            // 4 of padding, 12 for the icon, 4 of gap, the text, then the right padding. A text 50
            // wide thus makes 70 plus space::s. The drawing below uses the same numbers and must
            // change with them.
            const int w = 4 + 12 + 4 + cm.horizontalAdvance(chip.text) + theme::space::s;
            // The first chip that doesn't fit ends the row, even if a later one is narrower; the
            // order given by tenantChips() is therefore an order of priority.
            if (x + w > right)
                break;
            const QRect box(x, y, w, kTenantsChipHeight);
            QColor fill = chip.colour;
            fill.setAlphaF(0.12);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(box, theme::radius::s, theme::radius::s);
            p->drawPixmap(x + 4, y + (kTenantsChipHeight - 12) / 2, icons::pixmap(chip.icon, chip.colour, 12));
            p->setPen(chip.colour);
            p->drawText(box.adjusted(4 + 12 + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, chip.text);
            x += w + theme::space::xs;
        }
        if (!selecting) {
            const QPixmap chevron = icons::pixmap(u"chevron_right", t.hint, 22);
            p->drawPixmap(r.right() - theme::space::l - 22, r.center().y() - 11, chevron);
        }
        p->setPen(t.divider);
        p->drawLine(left, r.bottom(), r.right(), r.bottom());
        p->restore();
    }
};

// Keeps room under the last row for the floating button.
class TenantsListView : public QListView {
public:
    explicit TenantsListView(QWidget* parent) : QListView(parent)
    {
        // setViewportMargins() is protected in QAbstractScrollArea, which is why this needs a
        // subclass. The room equals one full workspace row.
        setViewportMargins(0, 0, 0, kTenantsRowHeight);
        setAutoFillBackground(true); // the room too, in the list's colour
        setBackgroundRole(QPalette::Base);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setResizeMode(QListView::Adjust);
    }
};

QToolButton* tenantsBarButton(const QString& icon, const QString& tooltip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // The icon is drawn in a theme colour, so it is set inside the theme callback, where it can be
    // redrawn when the theme changes. The callback keeps its own copy of the icon name because it
    // outlives this call.
    theme::ZeryaTheme::follow(button, [button, icon] {
        button->setIcon(icons::icon(icon, theme::ZeryaTheme::current().appBarForeground, 22));
    });
    return button;
}

// The provisioning screen is another subsystem's: opened by name.
QCoro::Task<void> tenantsOpenOnboarding(ScreenArgs args, QPointer<QWidget> from)
{
    args.showBack = true;
    co_await openSheet(QStringLiteral("OnboardingScreen"), std::move(args), from);
}

} // namespace

QString tenantTitle(const TenantSummary& tenant)
{
    return tenant.verifiedName.isEmpty() ? tenant.name : tenant.verifiedName;
}

// The displayed number comes first, then the technical id marked "ID ", then a dash. A workspace
// "acme" with no displayed number and the id 123 reads "acme · ID 123".
QString tenantNumberLine(const TenantSummary& tenant)
{
    QString number = QStringLiteral("—");
    if (!tenant.displayPhoneNumber.isEmpty())
        number = tenant.displayPhoneNumber;
    else if (!tenant.phoneNumberId.isEmpty())
        number = QStringLiteral("ID ") + tenant.phoneNumberId;
    return tenant.id + QStringLiteral(" · ") + number;
}

// No value means never opened, and a negative age, as when the clocks disagree, counts as today.
// Months are blocks of 30 days rounded down: 29 gives "29 j", 30 and 59 give "1 mois", 65 gives "2
// mois".
QString tenantSeenLabel(std::optional<int> idleDays)
{
    if (!idleDays)
        return QStringLiteral("Jamais ouverte");
    const int days = *idleDays;
    if (days <= 0)
        return QStringLiteral("Vue aujourd'hui");
    if (days == 1)
        return QStringLiteral("Vue hier");
    if (days < 30)
        return QStringLiteral("Vue il y a %1 j").arg(days);
    return QStringLiteral("Vue il y a %1 mois").arg(days / 30);
}

// Up to 7 days is green, 8 to 30 orange, beyond that or never opened red. The limit differs by one
// day from the label's: at exactly 30 days the text already says "1 mois" while the colour is
// still orange.
QColor tenantSeenColor(std::optional<int> idleDays)
{
    if (!idleDays || *idleDays > 30)
        return theme::failedRed();
    if (*idleDays <= 7)
        return theme::settledGreen();
    return theme::warningOrange();
}

QString tenantAccountsLabel(int count)
{
    return QString::number(count) + QStringLiteral(" compte") + tenantsPlural(count);
}

QString tenantResultsLabel(int count)
{
    return QString::number(count) + QStringLiteral(" résultat") + tenantsPlural(count);
}

// The noun and its plural agree with the rows still hidden: 1 gives "Voir plus (1 restante)", 12
// gives "Voir plus (12 restantes)".
QString tenantMoreLabel(int remaining)
{
    return QStringLiteral("Voir plus (") + QString::number(remaining) + QStringLiteral(" restante") +
           tenantsPlural(remaining) + QStringLiteral(")");
}

// Accounts and last opening come first and are present for any workspace. "Carnet seul" appears
// when neither WhatsApp nor e-mail is on, so there are at least three chips and at most five. Put
// what matters most first, since the row drops the end when it runs out of width.
QList<TenantChip> tenantChips(const TenantSummary& tenant, const QDateTime& now)
{
    const std::optional<int> idle = tenant.idleDays(now);
    QList<TenantChip> chips;
    chips << TenantChip{tenantAccountsLabel(tenant.userCount), QStringLiteral("people"),
                        theme::openBlueGrey()};
    chips << TenantChip{tenantSeenLabel(idle), QStringLiteral("schedule"), tenantSeenColor(idle)};
    if (tenant.modules.whatsapp)
        chips << TenantChip{QStringLiteral("WhatsApp"), QStringLiteral("chat"), theme::successGreen()};
    if (tenant.modules.email)
        chips << TenantChip{QStringLiteral("E-mail"), QStringLiteral("mail"), theme::indigoAccent()};
    if (!tenant.modules.whatsapp && !tenant.modules.email)
        chips << TenantChip{QStringLiteral("Carnet seul"), QStringLiteral("contacts"), theme::mutedGrey()};
    if (tenant.crm.connected())
        chips << TenantChip{QStringLiteral("CRM"), QStringLiteral("link"), theme::tealAccent()};
    return chips;
}

// ---- TenantsFilter ----------------------------------------------------------

void TenantsFilter::setTenants(const QList<TenantSummary>& tenants)
{
    // Lower-casing is done once per list, so a keystroke costs one conversion of the query and
    // plain substring searches. Entries keep the order of `tenants`; match() returns positions
    // that are valid for that list and no other.
    m_prepared.clear();
    m_prepared.reserve(tenants.size());
    for (const TenantSummary& t : tenants)
        m_prepared.append(Prepared{{t.name.toLower(), t.id.toLower(), t.displayName.toLower(),
                                    t.verifiedName.toLower(), t.contactEmail.toLower()},
                                   t.displayPhoneNumber});
}

// Returns positions in ascending order, so the list's own order is kept. The query is trimmed and
// lower-cased, "  ACME " searching for "acme", and a blank one matches everything. The phone
// number is compared as it is displayed, separators included.
QList<int> TenantsFilter::match(const QString& query) const
{
    const QString q = query.trimmed().toLower();
    QList<int> out;
    out.reserve(m_prepared.size());
    for (int i = 0; i < m_prepared.size(); ++i) {
        const Prepared& p = m_prepared[i];
        bool found = q.isEmpty() || p.phone.contains(q);
        for (int k = 0; !found && k < p.lowered.size(); ++k)
            found = p.lowered[k].contains(q);
        if (found)
            out.append(i);
    }
    return out;
}

// Runs the list's own filter over a single workspace, so that both answers follow one rule.
bool TenantsFilter::matches(const TenantSummary& tenant, const QString& query)
{
    TenantsFilter one;
    one.setTenants({tenant});
    return !one.match(query).isEmpty();
}

// ---- TenantsListModel -------------------------------------------------------

TenantsListModel::TenantsListModel(QObject* parent) : QAbstractListModel(parent) {}

// Keeps the two pointers without owning them: the list and the selection must outlive the model's
// use of them. `matching` must hold valid positions in `tenants`. The full reset makes the view
// drop what it knew of the old rows.
void TenantsListModel::show(const QList<TenantSummary>* tenants, QList<int> matching, int limit,
                            const QSet<QString>* selection)
{
    beginResetModel();
    m_tenants = tenants;
    m_matching = std::move(matching);
    m_limit = limit;
    m_selection = selection;
    endResetModel();
}

void TenantsListModel::selectionChanged()
{
    // All the rows are announced, not just the one toggled: the first tick and the last untick
    // switch every avatar to a check box or back. The guard avoids building a range from invalid
    // indexes on an empty list.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole, SelectingRole});
}

int TenantsListModel::shownCount() const
{
    return std::min<int>(m_limit, m_matching.size());
}

// With a limit of 50 and 120 matches, 50 are shown, 70 remain and rowCount() is 51, the last row
// being "Voir plus". With 50 matches or fewer nothing remains and that row is absent.
int TenantsListModel::remaining() const
{
    return std::max<int>(0, m_matching.size() - shownCount());
}

int TenantsListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_tenants)
        return 0;
    return shownCount() + (remaining() > 0 ? 1 : 0);
}

// Doesn't check the row. Callers rule out the "more" row first; for it this would quietly return
// the first hidden match, because that position exists in m_matching.
const TenantSummary& TenantsListModel::tenantAt(int row) const
{
    return (*m_tenants)[m_matching[row]];
}

QVariant TenantsListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (isMoreRow(row)) {
        if (role == MoreRole)
            return true;
        if (role == Qt::DisplayRole)
            return tenantMoreLabel(remaining());
        return {};
    }
    const TenantSummary& t = tenantAt(row);
    switch (role) {
    case Qt::DisplayRole:
        return tenantTitle(t);
    case TenantRole:
        // Passes the address rather than a copy of the summary, for the delegate to read at once.
        // The const is cast away because the variant carries a plain void*; the delegate puts it
        // back.
        return QVariant::fromValue(static_cast<void*>(const_cast<TenantSummary*>(&t)));
    case MoreRole:
        return false;
    case SelectedRole:
        return m_selection && m_selection->contains(t.id);
    case SelectingRole:
        // True for the unticked rows too: it tells that a selection is under way, not that this
        // row belongs to it.
        return m_selection && !m_selection->isEmpty();
    default:
        return {};
    }
}

// ---- TenantsScreen ----------------------------------------------------------

TenantsScreen::TenantsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("tenantsScreen"));
    // Read from m_deps because `deps` has already been moved from. The repository is given the
    // address of the user stored in this screen. Without a user who may see billing there is no
    // repository, and its absence is what the rest of the class tests before doing any work.
    const std::optional<models::AppUser>& user = m_deps.user;
    if (user && user->mayBilling()) {
        m_repository = std::make_shared<data::SuperAdminRepository>(
            &*user, m_deps.client ? *m_deps.client : data::CallableClient());
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_menuButton = tenantsBarButton(QStringLiteral("more_vert"), QStringLiteral("Options"),
                                    QStringLiteral("tenantsOptions"), this);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("tenantsOptionsMenu"));
    m_menuButton->setMenu(m_menu);
    m_cancel = tenantsBarButton(QStringLiteral("close"), QStringLiteral("Annuler la sélection"),
                                QStringLiteral("tenantsCancelSelection"), this);
    connect(m_cancel, &QToolButton::clicked, this, [this] { cancelSelection(); });

    m_bar = new ZeryaAppBar(QStringLiteral("Entreprises"), {m_cancel, m_menuButton}, nullptr, true, this);
    m_bar->setObjectName(QStringLiteral("tenantsAppBar"));
    m_bar->followWorkspace(m_deps.args.context.tenant);
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.args.onBack)
            m_deps.args.onBack();
    });
    root->addWidget(m_bar);

    const PageBody body = pageBody(this, QStringLiteral("tenantsLoading"));
    m_stack = body.stack;
    m_listPage = buildList(m_stack);
    m_stack->addWidget(m_listPage);
    root->addWidget(body.widget, 1);

    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("tenantsFab"));
    m_fab->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeRaised(m_fab);
    // One button serves two purposes, and which one is decided at the click; render() keeps its
    // label in step with the same selecting() test.
    connect(m_fab, &QPushButton::clicked, this, [this] {
        if (selecting())
            QCoro::connect(openBroadcast(), this, [] {});
        else
            QCoro::connect(openOnboarding(), this, [] {});
    });
    m_fabCorner = placeFloatingButton(body.grid, m_fab);

    // No load will ever run in this case, so the loading state is ended by hand; otherwise the
    // waiting page would stay up.
    if (!m_repository) {
        m_loading = false;
        m_error = data::SuperAdminException::kRefused;
    }
    // Must come after all the widgets are built, since render() uses the bar, the menu, the stack,
    // the counter and the button without null checks. load() calls render() too and so comes last.
    render();
    if (m_repository)
        QCoro::connect(load(), this, [] {});
}

TenantsScreen::~TenantsScreen() = default;

// Narrower than having a repository: a billing account has one and can read, yet gets false here.
// The methods that change something ask again themselves instead of relying on a hidden button.
bool TenantsScreen::mayChange() const
{
    return m_repository && m_repository->isSuperAdmin();
}

QWidget* TenantsScreen::buildList(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("tenantsListPage"));
    auto* column = new QWidget(page);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Nom, identifiant, numéro ou e-mail"),
                                    ZeryaSearchField::standardInsets(), QString(), column);
    m_search->setObjectName(QStringLiteral("tenantsSearch"));
    v->addWidget(m_search);
    m_count = plainText(QString(), column, QStringLiteral("tenantsCount"));
    m_count->setContentsMargins(theme::space::l + theme::space::s, 0, theme::space::l, theme::space::xs);
    theme::ZeryaTheme::setTextRole(m_count, theme::TextRole::hint);
    v->addWidget(m_count);

    auto* notice = new QFrame(column);
    notice->setObjectName(QStringLiteral("tenantsCrmNotice"));
    theme::ZeryaTheme::styleWith(notice, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#tenantsCrmNotice{background:%1;border-radius:%2px;}")
            .arg(theme::css(t.primaryContainer))
            .arg(theme::radius::l);
    });
    auto* n = new QHBoxLayout(notice);
    n->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    n->setSpacing(theme::space::m);
    auto* shield = new QLabel(notice);
    theme::ZeryaTheme::follow(shield, [shield] {
        icons::setGlyph(shield, u"shield", theme::ZeryaTheme::current().onPrimaryContainer, 22);
    });
    n->addWidget(shield, 0, Qt::AlignTop);
    QLabel* noticeText = plainText(
        QStringLiteral("La connexion à un CRM est fermée par défaut. Une entreprise n'écrit dans un CRM que si vous le "
                       "lui accordez ici, avec SON URL et SON jeton — jamais dans le nôtre."),
        notice, QStringLiteral("tenantsCrmNoticeText"));
    theme::ZeryaTheme::setTextRole(noticeText, theme::TextRole::caption);
    n->addWidget(noticeText, 1);
    auto* noticeBox = new QWidget(column);
    auto* nb = new QVBoxLayout(noticeBox);
    nb->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m, theme::space::s);
    nb->addWidget(notice);
    v->addWidget(noticeBox);

    m_model = new TenantsListModel(this);
    m_list = new TenantsListView(column);
    m_list->setObjectName(QStringLiteral("tenantsList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new TenantsRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Qt's own selection is switched off because the ticks live in m_selection, by workspace id;
    // they survive filtering and model resets, which row-based selection does not.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(false);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    // An item view receives its mouse events on the viewport, so that is where the filter has to
    // sit. Their positions are then already in the coordinates indexAt() and visualRect() expect.
    m_list->viewport()->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click stands for the long press.
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex i = m_list->indexAt(pos);
        if (i.isValid())
            longPressRow(i.row());
    });
    v->addWidget(m_list, 1);

    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(readableColumn(column, page));
    return page;
}

bool TenantsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            onRelease(mouse->position().toPoint());
    }
    // The release is observed, not consumed: passing it on lets the list finish its own handling.
    return QWidget::eventFilter(watched, event);
}

void TenantsScreen::onRelease(const QPoint& pos)
{
    const QModelIndex i = m_list->indexAt(pos);
    if (!i.isValid())
        return;
    // The avatar matters just for starting a selection. Once one is under way a tap anywhere on
    // the row toggles it, through tapRow(), and for an account that may not change anything the
    // avatar opens the workspace like the rest of the row.
    if (!selecting() && mayChange() && tenantsAvatarRect(m_list->visualRect(i)).contains(pos))
        tapAvatar(i.row());
    else
        tapRow(i.row());
}

QCoro::Task<void> TenantsScreen::load()
{
    if (!m_repository)
        co_return;
    // Numbers the request so that the latest wins. If load 1 is still out when load 2 starts,
    // m_loads is 2 and the answer to load 1 is dropped below, whether it succeeded or failed.
    const int number = ++m_loads;
    m_loading = true;
    m_error.reset();
    render();
    // This copy keeps the repository alive until the request has ended, whatever happens to the
    // member during the await.
    const std::shared_ptr<data::SuperAdminRepository> repository = m_repository;
    const Attempt<models::TenantParc> read = co_await attempt(this, repository->listTenants());
    if (number != m_loads)
        co_return;
    if (read) {
        showParc(*read);
        co_return;
    }
    // The workspaces already held are left as they are; the error page covers them until a later
    // load succeeds.
    m_error = failureText(read.error());
    m_loading = false;
    refilter();
}

void TenantsScreen::showParc(models::TenantParc parc)
{
    ++m_loads; // a load still out is now stale
    m_tenants = std::move(parc.tenants);
    m_defaultEndpoint = std::move(parc.defaultEndpoint);
    // The filter has to be rebuilt from the new list before refilter() runs: positions prepared
    // for the old list could point at another workspace or past the end. Nothing may be awaited
    // between replacing the list and that call.
    m_filter.setTenants(m_tenants);
    m_error.reset();
    m_loading = false;
    refilter();
}

void TenantsScreen::setQuery(const QString& text)
{
    m_query = text;
    // A new query starts again from one page, so rows opened with "Voir plus" for the previous
    // query don't carry over.
    m_limit = kTenantsPage;
    // True when the query comes from code rather than from typing; the field and its trailing
    // button are then brought in line.
    if (m_search && m_search->text() != text) {
        m_search->lineEdit()->setText(text); // not an edit: the field reports nothing
        m_search->setTrailing(false, !text.isEmpty());
    }
    refilter();
}

void TenantsScreen::showMore()
{
    m_limit += kTenantsPage;
    refilter();
}

// The order counts: the positions are computed, then given to the model, then render() reads them
// for the result count. Any change to the tenants, the query or the limit has to pass through
// here.
void TenantsScreen::refilter()
{
    m_matching = m_filter.match(m_query);
    m_model->show(&m_tenants, m_matching, m_limit, &m_selection);
    render();
}

void TenantsScreen::toggle(const QString& tenantId)
{
    if (!mayChange())
        return; // the selection only feeds a broadcast
    // remove() returns false when the id was absent, which makes the pair of lines a toggle.
    // Unticking the last workspace empties the set and thereby ends selection mode.
    if (!m_selection.remove(tenantId))
        m_selection.insert(tenantId);
    m_model->selectionChanged();
    render();
}

void TenantsScreen::tapRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Tested before tenantAt(), which is not meant for this row.
    if (m_model->isMoreRow(row))
        return showMore();
    const TenantSummary& tenant = m_model->tenantAt(row);
    if (selecting())
        return toggle(tenant.id);
    // openDetail() takes the summary by value, so the open sheet keeps its own copy even if a
    // reload replaces the list behind the reference.
    QCoro::connect(openDetail(tenant), this, [] {});
}

void TenantsScreen::tapAvatar(int row)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->isMoreRow(row))
        return;
    toggle(m_model->tenantAt(row).id);
}

void TenantsScreen::longPressRow(int row)
{
    tapAvatar(row);
}

// Replaces the selection with all the matches of the current query, including those still hidden
// behind "Voir plus": with 120 matches and 50 shown, 120 are ticked. With a blank query that means
// all the workspaces.
void TenantsScreen::selectAllMatching()
{
    if (!mayChange() || m_tenants.isEmpty())
        return;
    m_selection.clear();
    for (int i : m_matching)
        m_selection.insert(m_tenants[i].id);
    m_model->selectionChanged();
    render();
}

void TenantsScreen::cancelSelection()
{
    m_selection.clear();
    m_model->selectionChanged();
    render();
}

QString TenantsScreen::titleText() const
{
    return selecting() ? QString::number(m_selection.size()) + QStringLiteral(" sélectionnée(s)")
                       : QStringLiteral("Entreprises");
}

// Derives what is visible from the state and is called after each change of it, so callers set the
// fields first and don't touch the widgets' visibility themselves. Loading takes precedence over
// an error, and an error over the list.
void TenantsScreen::render()
{
    m_bar->setTitle(titleText());
    m_cancel->setVisible(selecting());
    m_menuButton->setVisible(!selecting() && allowed());

    // The menu is rebuilt on each pass, so its entries and their enabled state follow the account,
    // the list and the loading flag without separate updates.
    m_menu->clear();
    if (mayChange()) {
        QWidgetAction* all = TwoLineMenuItem::add(m_menu, QStringLiteral("tenantsWriteAll"),
                                                  QStringLiteral("Écrire aux entreprises"),
                                                  QStringLiteral("Notification, e-mail ou WhatsApp"));
        all->setEnabled(!m_tenants.isEmpty());
        // The entry is drawn by its own widget, so that widget is disabled along with the action
        // to look and behave the same.
        all->defaultWidget()->setEnabled(all->isEnabled());
        connect(all, &QAction::triggered, this, [this] { selectAllMatching(); });
        QWidgetAction* sender = TwoLineMenuItem::add(m_menu, QStringLiteral("tenantsSender"),
                                                     QStringLiteral("Expéditeur Zerya"),
                                                     QStringLiteral("Adresse d'envoi de la plateforme"));
        connect(sender, &QAction::triggered, this, [this] { QCoro::connect(openSender(), this, [] {}); });
    }
    QAction* refresh = m_menu->addAction(QStringLiteral("Actualiser la liste"));
    refresh->setObjectName(QStringLiteral("tenantsRefresh"));
    refresh->setEnabled(!m_loading);
    connect(refresh, &QAction::triggered, this, [this] { QCoro::connect(load(), this, [] {}); });

    if (m_loading) {
        m_stack->setCurrentIndex(0);
    } else if (m_error) {
        // The page is rebuilt because its message may differ from the last one. The old page
        // leaves the stack at once, since deleteLater() destroys it later, when control is back in
        // the event loop.
        if (m_errorPage) {
            m_stack->removeWidget(m_errorPage);
            m_errorPage->deleteLater();
        }
        m_errorPage = new QWidget(m_stack);
        m_errorPage->setObjectName(QStringLiteral("tenantsErrorPage"));
        auto* e = new QVBoxLayout(m_errorPage);
        e->addStretch(1);
        auto* icon = new QLabel(m_errorPage);
        icon->setAlignment(Qt::AlignCenter);
        icons::setGlyph(icon, u"error_outline", theme::brandRed(), 40);
        e->addWidget(icon);
        // The retry closure belongs to the failure widget, so it holds a guarded pointer and
        // checks it before starting a load.
        const QPointer<TenantsScreen> self(this);
        std::function<void()> retry;
        if (m_repository)
            retry = [self] {
                if (self)
                    QCoro::connect(self->load(), self.data(), [] {});
            };
        QWidget* failure = loadFailure(*m_error, retry, QStringLiteral("tenantsError"), m_errorPage);
        if (auto* text = failure->findChild<QLabel*>(QStringLiteral("tenantsErrorText")))
            text->setAlignment(Qt::AlignCenter);
        // Without a repository load() returns at once, so a retry button would do nothing; it is
        // hidden.
        if (!m_repository)
            if (auto* button = failure->findChild<QPushButton*>(QStringLiteral("tenantsErrorRetry")))
                button->hide();
        if (auto* l = failure->layout())
            l->setAlignment(Qt::AlignHCenter);
        e->addWidget(failure, 0, Qt::AlignHCenter);
        e->addStretch(2);
        m_stack->addWidget(m_errorPage);
        m_stack->setCurrentWidget(m_errorPage);
    } else {
        m_stack->setCurrentWidget(m_listPage);
    }

    m_count->setVisible(!m_query.trimmed().isEmpty());
    m_count->setText(tenantResultsLabel(m_matching.size()));

    m_fabCorner->setVisible(mayChange());
    if (selecting()) {
        m_fab->setText(QStringLiteral("Écrire à ") + QString::number(m_selection.size()));
        m_fab->setIcon(icons::icon(u"campaign", theme::onBrandRed(), 20));
    } else {
        m_fab->setText(QStringLiteral("Nouvelle"));
        m_fab->setIcon(icons::icon(u"add_business", theme::onBrandRed(), 20));
    }
    // Sent last, so that a listener reads widgets that already match the state.
    emit changed();
}

QCoro::Task<void> TenantsScreen::openDetail(TenantSummary tenant)
{
    if (!m_repository)
        co_return;
    // The closures below can run after a long wait, when the screen may be gone; each checks this
    // guarded pointer first. They capture their own copy of the tenant, which is why it can still
    // be moved into the sheet further down.
    const QPointer<TenantsScreen> self(this);
    TenantSheetActions actions;
    actions.openCrm = [self, tenant] {
        if (self)
            QCoro::connect(self->openCrm(tenant), self.data(), [] {});
    };
    // Left empty for an account that may not change anything, which keeps the entry out of the
    // sheet. The CRM and reload actions are given to anyone who reaches this point.
    if (mayChange())
        actions.openBroadcast = [self, tenant] {
            if (self)
                QCoro::connect(self->broadcastTo({tenant}), self.data(), [](bool) {});
        };
    actions.reload = [self] {
        if (self)
            QCoro::connect(self->load(), self.data(), [] {});
    };
    if (m_deps.openDetail) {
        co_await m_deps.openDetail(this, std::move(tenant), std::move(actions));
        co_return;
    }
    co_await ouvrirTenantSheet(this, m_deps.args, m_repository, std::move(tenant), std::move(actions));
}

QCoro::Task<void> TenantsScreen::openCrm(TenantSummary tenant)
{
    if (!m_repository)
        co_return;
    // Just one branch of the conditional is evaluated, so the tenant is moved once. The same
    // pattern, an opener supplied in m_deps taking the place of the built-in one, is used for the
    // other sheets.
    QCoro::Task<bool> sheet = m_deps.openCrm ? m_deps.openCrm(this, std::move(tenant), m_defaultEndpoint)
                                             : ouvrirCrmSheet(this, m_repository, std::move(tenant), m_defaultEndpoint);
    const bool saved = co_await guarded(this, std::move(sheet));
    // Whether a CRM is connected decides one of the row's chips, so a save calls for a fresh read;
    // closing without saving costs no request.
    if (saved)
        co_await load();
}

QCoro::Task<void> TenantsScreen::openBroadcast()
{
    if (!mayChange())
        co_return;
    QList<TenantSummary> chosen;
    // Walks the whole list, not the matches, so workspaces ticked under an earlier query are
    // written to as well. The summaries come out in the list's order, and ids no longer in the
    // list contribute nothing.
    for (const TenantSummary& t : std::as_const(m_tenants))
        if (m_selection.contains(t.id))
            chosen.append(t);
    if (chosen.isEmpty())
        co_return;
    const bool sent = co_await broadcastTo(std::move(chosen));
    // The ticks are cleared after a real sending alone; giving up on the sheet leaves the
    // selection ready for another try.
    if (sent)
        cancelSelection();
}

// Common end of two paths, the ticked selection and the single workspace coming from its sheet.
// The result is true when the sheet reports a sending, and openBroadcast() relies on it.
QCoro::Task<bool> TenantsScreen::broadcastTo(QList<TenantSummary> tenants)
{
    if (!mayChange())
        co_return false;
    QCoro::Task<bool> sheet = m_deps.openBroadcast
                                  ? m_deps.openBroadcast(this, std::move(tenants))
                                  : ouvrirBroadcastSheetPourEnvoi(this, m_deps.args, m_repository, std::move(tenants));
    co_return co_await guarded(this, std::move(sheet));
}

QCoro::Task<void> TenantsScreen::openSender()
{
    if (!mayChange())
        co_return;
    if (m_deps.openSender) {
        co_await m_deps.openSender(this);
        co_return;
    }
    co_await ouvrirPlatformSenderSheet(this, m_deps.args, m_repository);
}

QCoro::Task<void> TenantsScreen::openOnboarding()
{
    if (!mayChange())
        co_return;
    QCoro::Task<void> screen =
        m_deps.openOnboarding ? m_deps.openOnboarding(this) : tenantsOpenOnboarding(m_deps.args, this);
    co_await guarded(this, std::move(screen));
    // The provisioning screen returns no result, so the list is read again whether or not a
    // workspace was created.
    co_await load();
}

QWidget* creerTenantsScreen(const ScreenArgs& args, QWidget* parent)
{
    TenantsScreen::Deps deps;
    // Without an authentication controller the user stays unset, and the constructor then shows
    // the refusal instead of loading.
    if (args.context.auth)
        deps.user = args.context.auth->user();
    deps.args = args;
    return new TenantsScreen(std::move(deps), parent);
}

} // namespace zerya::ui
