/*
 * Shows the workspace's accounts as a live, searchable list and opens the account form for a new
 * or an existing one. Snapshots, failures and typed queries are stored in members first, then
 * rebuild() picks the page to show from them and emits changed(). Rows reach the model through
 * usersVisibles(), which adds the signed-in user if absent, sorts and filters; the delegate paints
 * them from the model's roles and reports clicks on the pencil by row number. Without a signed-in
 * user the screen stops at a fixed message and nothing is listened to.
 */
#include "users/ui/users_screen.h"

#include "base/errors.h"
#include "base/text.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "users/data/users_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kUsRowHeight = 64;
constexpr int kUsAvatar = 40;
constexpr int kUsEditWidth = 44;

enum UsPage { usLoading = 0, usFailure = 1, usEmpty = 2, usList = 3 };

QLabel* usCentred(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(theme::space::xl);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

} // namespace

// The query must already be trimmed and lower-cased, as setQuery() does, because it is compared as
// it stands with lower-cased fields. The filter runs last, so the user's own added row can be
// filtered out like the others.
QList<models::UserRow> usersVisibles(const QList<models::UserRow>& docs, const models::AppUser& me,
                                     const QString& query)
{
    QList<models::UserRow> all;
    all.reserve(docs.size() + 1);
    // A user who has a document gets no second row and is sorted among the others; only the row
    // made up here goes first.
    const bool present = std::any_of(docs.cbegin(), docs.cend(), [&me](const models::UserRow& r) { return r.uid == me.uid; });
    if (!present)
        all << models::UserRow::sansDocument(me.uid, me.displayName, me.email, me.role);
    // By name as a French reader looks one up: accents and case aside.
    QList<models::UserRow> sorted = docs;
    // The raw name and then the uid break ties, so two accounts with the same name keep the same
    // order from one snapshot to the next. "elodie" and "Élodie" share a folded key, and the raw
    // comparison then puts "elodie" first.
    std::stable_sort(sorted.begin(), sorted.end(), [](const models::UserRow& a, const models::UserRow& b) {
        const QString ka = sansAccentNiCasse(a.displayName);
        const QString kb = sansAccentNiCasse(b.displayName);
        if (ka != kb)
            return ka < kb;
        return a.displayName != b.displayName ? a.displayName < b.displayName : a.uid < b.uid;
    });
    all << sorted;
    if (query.isEmpty())
        return all;
    // One matching field is enough, and the sorted order is kept. The role is matched by its
    // stored key, not by the chip's text.
    QList<models::UserRow> kept;
    for (const models::UserRow& r : all)
        if (r.displayName.toLower().contains(query) || r.email.toLower().contains(query) ||
            r.role.toLower().contains(query))
            kept << r;
    return kept;
}

QSize UsersRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
    {
        return QSize(option.rect.width(), kUsRowHeight);
    }

// Painting, clicks and tooltips all take the pencil's area from here, so what is drawn and what
// reacts stay together. It spans the full row height: for a row at x 0 and 400 wide, right() is
// 399 and the area covers x 355 to 398.
QRect UsersRowDelegate::editRect(const QRect& r)
{
    return QRect(r.right() - kUsEditWidth, r.top(), kUsEditWidth, r.height());
}

// Lays the row out from both ends: the avatar from the left, the pencil and then the chip from the
// right, and the texts in what remains. The chip's width depends on its text, so it must be
// measured before the texts can be elided.
void UsersRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const QRect r = option.rect;
        // The view hands the same painter to one row after another, so the pen, brush, fonts and
        // render hint set below must not leak into the next.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, t.surfaceHighest);
        // Divider under each row.
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), t.divider);

        const int pad = theme::space::l;
        // Centred in height: (64 - 40) / 2 leaves 12 pixels above and below.
        const QRect avatar(r.left() + pad, r.top() + (r.height() - kUsAvatar) / 2, kUsAvatar, kUsAvatar);
        p->setPen(Qt::NoPen);
        p->setBrush(theme::brandRed());
        p->drawEllipse(avatar);
        QFont f = option.font;
        f.setPixelSize(theme::text::subtitle);
        f.setBold(true);
        p->setFont(f);
        p->setPen(theme::onBrandRed());
        p->drawText(avatar, Qt::AlignCenter, index.data(UsersListModel::InitialRole).toString());

        // Trailing: pencil, then the chip before it.
        const QRect edit = editRect(r);
        // Taking 12 pixels off each side of the 44 leaves 20, the icon's size.
        icons::icon(u"edit", t.hint, 20).paint(p, edit.adjusted(12, 0, -12, 0));
        QFont chipFont = option.font;
        chipFont.setPixelSize(theme::text::caption);
        const QString chip = index.data(UsersListModel::ChipRole).toString();
        const QFontMetrics cfm(chipFont);
        const int chipW = cfm.horizontalAdvance(chip) + 2 * theme::space::s;
        // Placed leftwards from the pencil, so a longer role name takes its room from the texts
        // and never from the pencil.
        const QRect chipRect(edit.left() - chipW - theme::space::xs, r.center().y() - 11, chipW, 22);
        p->setPen(t.divider);
        p->setBrush(t.surface);
        p->drawRoundedRect(chipRect, theme::radius::pill, theme::radius::pill);
        p->setFont(chipFont);
        p->setPen(t.onSurface);
        p->drawText(chipRect, Qt::AlignCenter, chip);

        // Texts between the avatar and the chip.
        const int left = avatar.right() + theme::space::l;
        // May be negative in a very narrow row, hence the clamps to 0 where the texts are elided.
        const int width = chipRect.left() - theme::space::s - left;
        QFont tf = option.font;
        tf.setPixelSize(theme::text::body);
        const QFontMetrics tfm(tf);
        const QString title = index.data(UsersListModel::TitleRole).toString();
        const bool self = index.data(UsersListModel::SelfRole).toBool();
        QFont selfFont = option.font;
        selfFont.setPixelSize(theme::text::hint);
        const QString selfText = QStringLiteral(" (vous)");
        // Measured before the name is elided, so that a long name is shortened and the marker
        // after it still fits.
        const int selfW = self ? QFontMetrics(selfFont).horizontalAdvance(selfText) : 0;
        // The name ends one pixel above the row's middle and the e-mail starts one below it, so
        // the pair stays centred whatever the font's height.
        const int titleY = r.top() + r.height() / 2 - tfm.height() - 1;
        const QString shown = tfm.elidedText(title, Qt::ElideRight, std::max(0, width - selfW));
        p->setFont(tf);
        p->setPen(t.onSurface);
        p->drawText(QRect(left, titleY, width, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        if (self) {
            p->setFont(selfFont);
            p->setPen(theme::brandRed());
            // Starts where the elided name ends, not the full one, so the marker follows the text
            // really drawn.
            p->drawText(QRect(left + tfm.horizontalAdvance(shown), titleY, selfW, tfm.height()),
                        Qt::AlignLeft | Qt::AlignVCenter, selfText);
        }
        QFont sf = option.font;
        sf.setPixelSize(theme::text::hint);
        const QFontMetrics sfm(sf);
        const bool mine = index.data(UsersListModel::MineFirstRole).toBool();
        QFont mineFont = option.font;
        mineFont.setPixelSize(theme::text::caption);
        const QString mineText = QStringLiteral("À moi");
        // Room kept for the 14-pixel pin, its caption and the gap before them; 0 lets the e-mail
        // use the whole width.
        const int mineW = mine ? 14 + QFontMetrics(mineFont).horizontalAdvance(mineText) + theme::space::s : 0;
        const int subY = r.top() + r.height() / 2 + 1;
        const QString email =
            sfm.elidedText(index.data(UsersListModel::SubtitleRole).toString(), Qt::ElideRight, std::max(0, width - mineW));
        p->setFont(sf);
        p->setPen(t.hint);
        p->drawText(QRect(left, subY, width, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter, email);
        if (mine) {
            const int x = left + sfm.horizontalAdvance(email) + theme::space::s;
            icons::icon(u"place", theme::brandRed(), 14).paint(p, QRect(x, subY + (sfm.height() - 14) / 2, 14, 14));
            p->setFont(mineFont);
            p->setPen(theme::brandRed());
            p->drawText(QRect(x + 16, subY, mineW, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter, mineText);
        }
        p->restore();
    }

// Reacts to the left button's release inside the pencil's area. Returning false for the rest
// leaves those events to the view; true marks the click as handled, even when no callback is set.
bool UsersRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || !editRect(option.rect).contains(me->position().toPoint()))
            return false;
        // Calling an empty std::function throws, so a delegate without a callback must be let
        // through here.
        if (onEdit)
            onEdit(index.row());
        return true;
    }

// The model has no text for the tooltip role, so the words come from the view's own tooltip. It is
// set again at each request, according to the pointer's place, and cleared off the pencil so that
// "Modifier" does not linger over the rest of the row.
bool UsersRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
    {
        if (editRect(option.rect).contains(event->pos())) {
            view->setToolTip(QStringLiteral("Modifier"));
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        }
        view->setToolTip(QString());
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

// Replaces everything in one reset, so model indexes held from before are no longer valid. The uid
// travels with the rows because SelfRole compares the two.
void UsersListModel::setRows(QList<models::UserRow> rows, QString selfUid)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_selfUid = std::move(selfUid);
    endResetModel();
}

QVariant UsersListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const models::UserRow& r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        // The title carries the civility prefix, while the avatar's initial is taken from the bare
        // name.
        return models::prefixeCivilite(r.civility) + r.displayName;
    case SubtitleRole:
        return r.email;
    case InitialRole:
        // An account without a name still gets a mark in its avatar.
        return r.displayName.isEmpty() ? QStringLiteral("?") : r.displayName.left(1).toUpper();
    case ChipRole:
        return models::puceRole(r.role);
    case MineFirstRole:
        return r.mineFirst;
    case SelfRole:
        return r.uid == m_selfUid;
    default:
        return {};
    }
}

UsersScreen::UsersScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("usersScreen"));
    // A value given in the dependencies wins even when it is an empty string; the process setting
    // is read only when none is given and a cloud app exists.
    m_operatorTenantId = m_deps.operatorTenantId
                             ? *m_deps.operatorTenantId
                             : (cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString());
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Utilisateurs"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    lay->addWidget(bar);

    PageBody body = pageBody(this, QStringLiteral("usersLoading"));
    lay->addWidget(body.widget, 1);
    m_stack = body.stack;
    // Created before the page without a user is chosen, since visibles() reads through the model
    // without a check.
    m_model = new UsersListModel(this);

    auto* fab = new QPushButton(icons::icon(u"person_add", theme::onBrandRed(), 20), QStringLiteral("Nouveau compte"),
                                body.widget);
    fab->setObjectName(QStringLiteral("usersNew"));
    fab->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeFilled(fab);
    connect(fab, &QPushButton::clicked, this, [this] { QCoro::connect(ouvrirCreation(), this, [] {}); });

    // This early end leaves the search field, the list and the failure page null. setQuery() and
    // rebuild() test for it; listen() does not and must not be called in this state.
    if (!m_deps.user) {
        auto* none = usCentred(QStringLiteral("usersNoWorkspace"), m_stack);
        none->setText(QStringLiteral("Aucune entreprise."));
        m_stack->addWidget(none);
        m_stack->setCurrentWidget(none);
        placeFloatingButton(body.grid, fab);
        return;
    }

    // The failure page's callback runs listen() again, which clears the error and subscribes
    // afresh.
    m_failure = loadFailure(QString(), [this] { listen(); }, QStringLiteral("usersFailure"), m_stack);
    m_failureText = m_failure->findChild<QLabel*>(QStringLiteral("usersFailureText"));
    if (m_failureText)
        theme::ZeryaTheme::setTextRole(m_failureText, theme::TextRole::error);
    m_stack->addWidget(m_failure);
    m_empty = usCentred(QStringLiteral("usersEmpty"), m_stack);
    m_stack->addWidget(m_empty);

    auto* listPage = new QWidget(m_stack);
    auto* lv = new QVBoxLayout(listPage);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Rechercher un nom, un e-mail, un rôle…"),
                                    ZeryaSearchField::standardInsets(), {}, listPage);
    m_search->setObjectName(QStringLiteral("usersSearch"));
    m_search->setTrailing(false, false);
    lv->addWidget(m_search);
    auto* results = new QStackedWidget(listPage);
    m_list = new QListView(results);
    m_list->setObjectName(QStringLiteral("usersList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows follow the list's width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setModel(m_model);
    auto* delegate = new UsersRowDelegate(m_list);
    // The row number comes from a click, so it is checked against the rows the model holds now.
    delegate->onEdit = [this](int row) {
        if (row >= 0 && row < m_model->rows().size())
            QCoro::connect(ouvrirEdition(m_model->rows().at(row)), this, [] {});
    };
    m_list->setItemDelegate(delegate);
    results->addWidget(m_list);
    lv->addWidget(results, 1);
    m_stack->addWidget(listPage);
    // The empty text sits under the search field too.
    m_empty->setParent(results);
    results->addWidget(m_empty);
    placeFloatingButton(body.grid, fab);

    // Must stay last: a subscription that throws goes straight to rebuild(), which needs the pages
    // and the list built above.
    listen();
}

// Passes on the operator tenant resolved in the constructor, not the optional one received.
UserFormDeps UsersScreen::formDeps() const
{
    UserFormDeps d;
    d.user = m_deps.user;
    d.documents = m_deps.documents;
    d.client = m_deps.client;
    d.operatorTenantId = m_operatorTenantId;
    return d;
}

// Starts over: the old error and rows go first, so the loading page is not followed by stale data.
// Requires a user. Errors thrown while subscribing and those delivered later end the same way, as
// text in m_error followed by rebuild().
void UsersScreen::listen()
{
    m_error.clear();
    m_docs.reset();
    m_stack->setCurrentIndex(usLoading);
    try {
        const data::UsersRepository repository(m_deps.user->tenantId, m_deps.documents);
        m_watch = repository.watch().listen(
            [this](const QList<models::UserRow>& rows) {
                // A snapshot replaces the whole list and clears the error, which rebuild() would
                // otherwise put before the rows.
                m_docs = rows;
                m_error.clear();
                rebuild();
            },
            [this](std::exception_ptr error) {
                m_error = failureText(error);
                rebuild();
            });
    } catch (...) {
        m_error = failureText(std::current_exception());
        rebuild();
    }
}

// Typing " Ana " gives the query "ana". A change that only adds outer spaces or changes case
// leaves the query equal and rebuilds nothing, but the field's trailing part still follows the raw
// text.
void UsersScreen::setQuery(const QString& typed)
{
    const QString query = typed.trimmed().toLower();
    if (m_search)
        m_search->setTrailing(false, !typed.isEmpty());
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

// Decides in a fixed order: an error first, then the wait for a first snapshot, then the rows. A
// query typed while loading or after a failure is therefore kept without changing the page, and
// applies once rows arrive.
void UsersScreen::rebuild()
{
    if (!m_deps.user)
        return;
    if (!m_error.isEmpty()) {
        // A failure never reads as a list of one.
        m_watch.cancel();
        if (m_failureText)
            m_failureText->setText(m_error);
        m_stack->setCurrentWidget(m_failure);
        emit changed();
        return;
    }
    // No snapshot yet is not the same as an empty one: an empty list goes on and still shows the
    // user's own row.
    if (!m_docs) {
        m_stack->setCurrentIndex(usLoading);
        emit changed();
        return;
    }
    m_model->setRows(usersVisibles(*m_docs, *m_deps.user, m_query), m_deps.user->uid);
    // The list's parent is the inner stack, and that stack's parent is the page holding the search
    // field too. Changing the nesting in the constructor breaks these two steps.
    m_stack->setCurrentWidget(m_list->parentWidget()->parentWidget());
    auto* results = qobject_cast<QStackedWidget*>(m_list->parentWidget());
    if (m_model->rowCount() == 0) {
        m_empty->setText(m_query.isEmpty()
                             ? QStringLiteral("Aucun compte pour le moment.")
                             : QStringLiteral("Aucun compte ne correspond à « ") + m_query + QStringLiteral(" »."));
        results->setCurrentWidget(m_empty);
    } else {
        results->setCurrentWidget(m_list);
    }
    emit changed();
}

QCoro::Task<void> UsersScreen::ouvrirCreation()
{
    co_await ouvrirFormulaireCompte(this, formDeps(), std::nullopt);
}

// Takes the row by value, so the coroutine has its own copy if a snapshot replaces the model's
// rows while the form is open.
QCoro::Task<void> UsersScreen::ouvrirEdition(models::UserRow row)
{
    std::optional<models::UserRow> edited = std::move(row);
    co_await ouvrirFormulaireCompte(this, formDeps(), std::move(edited));
}

// The user is copied once, here; without an auth controller it stays unset and the screen shows
// its message. The store, client and operator tenant are left unset, which selects the process's
// own.
QWidget* creerUsersScreen(const ScreenArgs& args, QWidget* parent)
{
    UsersScreen::Deps deps;
    if (args.context.auth)
        deps.user = args.context.auth->user();
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new UsersScreen(std::move(deps), parent);
}

} // namespace zerya::ui
