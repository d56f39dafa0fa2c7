/*
 * Shows the shared mailbox as four folder lists behind tabs, with a search field and an options
 * menu. rebuild() gives each folder a stream limited to its window, and each snapshot passes
 * through EmailFolderList::render() into the row model. Scrolling near the end or searching can
 * widen the window, which changes the stream's key and makes the list follow another stream.
 * Actions on messages are coroutines working on a copy of the repository; the lists change when
 * their streams deliver again. Without a tenant id the constructor stops early and builds neither
 * repository nor lists.
 */
#include "mail/ui/email/email_inbox_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace zerya::ui {

namespace {

constexpr const char* kEmailInboxTag = "[EMAIL]";

// The stream keys' prefixes, in tab order.
const char* const kEmailStreamPrefix[] = {"in", "sent", "dr", "sp"};

// Plain literals, turned into QString where they are used. name goes into object names and is not
// shown; an empty emptyMore hides the second line.
struct EmailFolderTexts {
    const char* name;
    const char16_t* icon;
    const char* empty;
    const char* emptyMore;
};

EmailFolderTexts emailFolderTexts(EmailFolderKind kind)
{
    switch (kind) {
    case EmailFolderKind::Inbox:
        return {"Inbox", u"inbox", "Aucun message reçu.",
                "Vérifiez le serveur de réception (IMAP) dans Paramètres → Canaux & envoi par e-mail."};
    case EmailFolderKind::Sent: return {"Sent", u"send", "Aucun message envoyé.", ""};
    case EmailFolderKind::Drafts:
        return {"Drafts", u"note", "Aucun brouillon.", "Tout message en cours d'écriture est enregistré ici automatiquement."};
    case EmailFolderKind::Spam:
        return {"Spam", u"report", "Aucun indésirable.",
                "Les accusés d'échec de remise (« Mail delivery system ») arrivent ici sans passer par la boîte "
                "principale, et sont effacés définitivement au bout de 24 heures."};
    }
    // For a value outside the enumerators; each known folder has returned above.
    return {"Inbox", u"inbox", "", ""};
}

// A centred icon over one or two lines of text.
QWidget* emailCentredState(QWidget* parent, const QString& name, QStringView icon, const QColor& iconColour,
                           QLabel** title, QLabel** more)
{
    auto* page = new QWidget(parent);
    page->setObjectName(name);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::s);
    // One part of the free height goes above and two below, so the block sits higher than the
    // middle: 300 spare pixels split into 100 and 200.
    v->addStretch(1);
    v->addWidget(icons::glyphLabel(icon, iconColour, 48, page), 0, Qt::AlignHCenter);
    *title = new QLabel(page);
    (*title)->setObjectName(name + QStringLiteral("Text"));
    (*title)->setAlignment(Qt::AlignCenter);
    (*title)->setWordWrap(true);
    v->addWidget(*title);
    // Null for a page with a single line. title has no such test, so callers must pass it.
    if (more) {
        *more = new QLabel(page);
        (*more)->setObjectName(name + QStringLiteral("More"));
        (*more)->setAlignment(Qt::AlignCenter);
        (*more)->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(*more, theme::TextRole::hint);
        v->addWidget(*more);
    }
    v->addStretch(2);
    return page;
}

// Its caller does not await it, so it takes the repository and the id by value: the coroutine's
// frame keeps them even if the screen closes first. A failure is logged and not shown, as the user
// asked for nothing.
QCoro::Task<void> emailInboxMarkRead(data::EmailInboxRepository repo, QString id)
{
    try {
        co_await repo.markRead(id);
    } catch (...) {
        zlog(kEmailInboxTag, QStringLiteral("marque de lecture non enregistrée : ") + errorText(std::current_exception()));
    }
}

} // namespace

// One folder's live list: its stream's last snapshot, filtered by the
// applied query, with a progress row while more may exist.
class EmailFolderList : public QWidget {
public:
    using Flux = Stream<QList<models::EmailMessage>>;
    // Calls back into the screen. Each hook is tested before use and may be empty; snapshot is set
    // for the inbox alone.
    struct Hooks {
        std::function<void()> loadMore;
        std::function<void(const models::EmailMessage&)> open;
        std::function<void(const models::EmailMessage&)> trailing;
        std::function<void(const QList<models::EmailMessage>&)> snapshot;
    };

    // The values are page indexes in m_states, so the pages must be inserted in this order for
    // setCurrentIndex() to show the right one.
    enum State { Loading, Failed, Empty, NoMatch, Rows };

    EmailFolderList(EmailFolderKind kind, Hooks hooks, QWidget* parent)
        : QWidget(parent), m_kind(kind), m_hooks(std::move(hooks))
    {
        // Keeps the object names of the four lists apart: emailListInbox, emailListInboxCount and
        // so on.
        const QString base = QStringLiteral("emailList") + QLatin1String(emailFolderTexts(kind).name);
        setObjectName(base);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        m_count = new QLabel(this);
        m_count->setObjectName(base + QStringLiteral("Count"));
        m_count->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::xs);
        theme::ZeryaTheme::setTextRole(m_count, theme::TextRole::hint);
        m_count->hide();
        v->addWidget(m_count);

        m_states = new QStackedWidget(this);
        v->addWidget(m_states, 1);
        m_states->insertWidget(Loading, loadingPage(m_states, base + QStringLiteral("Loading")));
        // Reused for one page after another, so each text must be set before the next
        // emailCentredState() call overwrites the pointer.
        QLabel* title = nullptr;
        m_states->insertWidget(Failed, emailCentredState(m_states, base + QStringLiteral("Error"), u"error_outline",
                                                         theme::brandRed(), &title, &m_errorText));
        title->setText(QStringLiteral("Boîte indisponible."));
        QLabel* emptyMore = nullptr;
        const EmailFolderTexts texts = emailFolderTexts(kind);
        m_states->insertWidget(Empty, emailCentredState(m_states, base + QStringLiteral("Empty"), texts.icon, QColor(),
                                                        &title, &emptyMore));
        title->setText(QString::fromUtf8(texts.empty));
        emptyMore->setText(QString::fromUtf8(texts.emptyMore));
        // The sent folder has no second line; hiding the empty label keeps it from taking up room.
        emptyMore->setVisible(*texts.emptyMore != 0);
        m_states->insertWidget(NoMatch, emailCentredState(m_states, base + QStringLiteral("NoMatch"), u"search",
                                                          QColor(), &title, nullptr));
        title->setText(QStringLiteral("Aucun message ne correspond à la recherche."));

        m_view = new QListView(m_states);
        m_view->setObjectName(base + QStringLiteral("View"));
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->setSelectionMode(QAbstractItemView::NoSelection);
        m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setMouseTracking(true);
        m_view->setCursor(Qt::PointingHandCursor);
        m_model = new EmailListModel(kind, m_view);
        // The view does not take ownership of a delegate it is given, so the parent passed here is
        // what deletes it.
        auto* delegate = new EmailRowDelegate(m_view);
        m_view->setModel(m_model);
        m_view->setItemDelegate(delegate);
        m_states->insertWidget(Rows, m_view);
        m_states->setCurrentIndex(Loading);

        connect(m_view, &QListView::clicked, this, [this, delegate](const QModelIndex& index) {
            // Must come first: a click on the trailing button arrives here after trailingClicked
            // and would otherwise open the message as well.
            if (delegate->takeTrailingClick())
                return;
            // The progress row has the index messageCount(), so a click on it does nothing.
            if (index.row() < m_model->messageCount() && m_hooks.open)
                m_hooks.open(m_model->messageAt(index.row()));
        });
        connect(delegate, &EmailRowDelegate::trailingClicked, this, [this](int row) {
            if (row < m_model->messageCount() && m_hooks.trailing)
                m_hooks.trailing(m_model->messageAt(row));
        });
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    }

    void setAdmin(bool admin) { m_model->setAdmin(admin); }

    // Listens to `stream` unless it is already the one followed.
    void follow(const QString& key, const Flux& stream, int window, const QString& query)
    {
        // Compared before m_query is overwritten, as the result decides on the render below.
        const bool queryChanged = query != m_query;
        m_query = query;
        // A new window is the answer to a request for more, or comes from a search; in both cases
        // the list may ask again.
        if (window != m_window)
            m_asked = false;
        m_window = window;
        if (key != m_key) {
            m_key = key;
            // Comes after m_query and m_window are set, so a snapshot is judged by the new values.
            // Assigning m_sub replaces the earlier subscription.
            m_sub = stream.listen([this](const QList<models::EmailMessage>& list) { onSnapshot(list); },
                                  [this](std::exception_ptr error) { onError(std::move(error)); });
        }
        // Filters the snapshot already held, without waiting for the stream. When the key has not
        // changed, no new snapshot may come at all, and the list would keep the old filter.
        if (queryChanged)
            render();
    }

    const EmailListModel* model() const { return m_model; }
    QListView* view() const { return m_view; }

private:
    void onSnapshot(const QList<models::EmailMessage>& list)
    {
        // Kept unfiltered, so that another query can be applied to it later.
        m_snapshot = list;
        m_hasSnapshot = true;
        // A snapshot that follows a failure brings the list back.
        m_failure.clear();
        // Gets the list before the filter, so the unread count does not shrink to the search's
        // hits.
        if (m_hooks.snapshot)
            m_hooks.snapshot(list);
        render();
    }

    void onError(std::exception_ptr error)
    {
        // The last snapshot stays in place, but render() puts the failure first until another one
        // arrives.
        m_failure = failureText(error);
        render();
    }

    // Picks one page from the current state, in a fixed order: failure, loading, empty folder, no
    // match, rows. Each early return must leave the count label right, since the label sits
    // outside the pages.
    void render()
    {
        if (!m_failure.isEmpty()) {
            m_errorText->setText(m_failure);
            m_count->hide();
            m_states->setCurrentIndex(Failed);
            return;
        }
        if (!m_hasSnapshot) {
            m_count->hide();
            m_states->setCurrentIndex(Loading);
            return;
        }
        // A full window means more may exist: with a window of 50, 50 messages keep the progress
        // row and 49 do not. Counted before the filter, because a search hides rows without ending
        // the folder.
        const bool more = m_snapshot.size() >= m_window;
        if (m_snapshot.isEmpty()) {
            m_count->hide();
            // The model is emptied too, although its page is hidden, because shown() reads its
            // rows.
            m_model->setRows({}, false, zerya::now());
            m_states->setCurrentIndex(Empty);
            return;
        }
        QList<models::EmailMessage> rows = emailrows::filtered(m_snapshot, m_query);
        m_count->setVisible(!m_query.isEmpty());
        // The number of messages searched, not the number of hits.
        m_count->setText(QStringLiteral("Recherche sur les %1 messages chargés").arg(m_snapshot.size()));
        if (rows.isEmpty()) {
            m_model->setRows({}, false, zerya::now());
            m_states->setCurrentIndex(NoMatch);
            return;
        }
        m_model->setRows(std::move(rows), more, zerya::now());
        // setRows() has just reset the model, which discards the earlier ring, so a new one is
        // made on each pass. setIndexWidget() hands it to the view.
        if (m_model->hasMoreRow()) {
            auto* holder = new QWidget(m_view);
            holder->setObjectName(QStringLiteral("emailListMore"));
            auto* hv = new QVBoxLayout(holder);
            hv->setContentsMargins(0, theme::space::m, 0, 0);
            hv->addWidget(new ProgressRing(22, 2, holder), 0, Qt::AlignHCenter | Qt::AlignTop);
            hv->addStretch(1);
            m_view->setIndexWidget(m_model->index(m_model->rowCount() - 1), holder);
        }
        m_states->setCurrentIndex(Rows);
    }

    void maybeLoadMore()
    {
        // Nothing is asked while a request is pending or when the last snapshot did not fill the
        // window. Once the window has grown, the old snapshot is shorter than it, so this also
        // waits for the longer list.
        if (m_asked || m_snapshot.size() < m_window || !m_hooks.loadMore)
            return;
        const QScrollBar* bar = m_view->verticalScrollBar();
        // maximum() is the scroll value at the very end; asking a little before it lets the next
        // messages load while the user still scrolls.
        if (bar->value() < bar->maximum() - EmailInboxScreen::kLoadMoreDistance)
            return;
        // Set before the call, because loadMore() leads back into follow(), which clears it for
        // the new window. Set afterwards, it would stay true and block the next page.
        m_asked = true;
        m_hooks.loadMore();
    }

    EmailFolderKind m_kind;
    Hooks m_hooks;
    // Key of the stream being followed, empty before the first follow().
    QString m_key;
    QString m_query;
    int m_window = 0;
    bool m_asked = false;
    bool m_hasSnapshot = false;
    // Empty means no failure; render() tests nothing else to choose the error page.
    QString m_failure;
    QList<models::EmailMessage> m_snapshot;
    // Declared after the data its callbacks write, so it is destroyed before them.
    Subscription m_sub;

    QLabel* m_count = nullptr;
    QStackedWidget* m_states = nullptr;
    QLabel* m_errorText = nullptr;
    QListView* m_view = nullptr;
    EmailListModel* m_model = nullptr;
};

EmailInboxScreen::EmailInboxScreen(const ScreenArgs& args, QWidget* parent) : QWidget(parent), m_args(args)
{
    setObjectName(QStringLiteral("emailInboxScreen"));
    QString tenantId;
    // With nobody signed in tenantId stays empty, which leads to the short page below.
    if (m_args.context.auth && m_args.context.auth->user()) {
        const models::AppUser& user = *m_args.context.auth->user();
        tenantId = user.tenantId;
        m_uid = user.uid;
        m_admin = user.isAdmin();
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    const QString title = QStringLiteral("Boîte e-mail");
    if (tenantId.isEmpty()) {
        auto* bar = new ZeryaAppBar(title, {}, nullptr, m_args.showBack, this);
        connect(bar, &ZeryaAppBar::backRequested, this, [this] {
            if (m_args.onBack)
                m_args.onBack();
        });
        lay->addWidget(bar);
        auto* unknown = new QLabel(QStringLiteral("Entreprise inconnue."), this);
        unknown->setObjectName(QStringLiteral("emailInboxNoWorkspace"));
        unknown->setAlignment(Qt::AlignCenter);
        lay->addWidget(unknown, 1);
        // The repository, options button and lists are not built on this path, which is why
        // rebuild(), refresh() and selectTab() test for them.
        return;
    }
    m_repo = std::make_unique<data::EmailInboxRepository>(tenantId, data::EmailCaller{m_uid, m_admin});

    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("emailInboxOptions"));
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setAutoRaise(true);
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setMenu(new QMenu(m_options));
    m_options->setIconSize(QSize(22, 22));
    m_options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_optionsBusy = new ProgressRing(16, 2, m_options);
    m_optionsBusy->setObjectName(QStringLiteral("emailInboxFetching"));
    m_optionsBusy->hide();
    // Puts the ring inside the button, over the icon; setBusy() blanks the icon so that the two do
    // not overlap.
    auto* optionsLayout = new QHBoxLayout(m_options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addWidget(m_optionsBusy, 0, Qt::AlignCenter);
    theme::ZeryaTheme::follow(m_options, [this] {
        // Reads m_busy at each run, so that restyling during a fetch does not bring the icon back
        // under the ring.
        m_options->setIcon(m_busy ? QIcon()
                                  : icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    auto* bar = new ZeryaAppBar(title, {m_options}, nullptr, m_args.showBack, this);
    if (m_args.context.tenant)
        bar->followWorkspace(m_args.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_args.onBack)
            m_args.onBack();
    });
    lay->addWidget(bar);

    m_search = new ZeryaSearchField([this](const QString& text) { searchEdited(text); },
                                    QStringLiteral("Rechercher dans les messages"), ZeryaSearchField::standardInsets(),
                                    {}, this);
    m_search->setObjectName(QStringLiteral("emailInboxSearch"));
    // The field's inner button, looked up by object name; if that name changes, clearing still
    // works but waits for the search delay.
    if (auto* clear = m_search->findChild<QToolButton*>(QStringLiteral("zeryaSearchClear"))) {
        clear->setToolTip(QStringLiteral("Effacer la recherche"));
        clear->setAccessibleName(QStringLiteral("Effacer la recherche"));
        // After the field's own handler, which reported the empty text.
        connect(clear, &QToolButton::clicked, this, [this] {
            // The report of the empty text has started the delay in searchEdited(). It is
            // cancelled and the full list comes back at once.
            m_searchTimer.cancel();
            applyQuery(QString());
        });
    }
    lay->addWidget(readableColumn(m_search, this));

    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    m_lists = new QStackedWidget(body);
    m_lists->setObjectName(QStringLiteral("emailInboxLists"));
    grid->addWidget(readableColumn(m_lists, body), 0, 0);
    // One index serves throughout: i is the EmailFolderKind, the page in m_lists, the id of the
    // tab and the position in kEmailStreamPrefix, m_windows and m_folders. A folder added or moved
    // must change in each of them.
    for (int i = 0; i < 4; ++i) {
        const auto kind = EmailFolderKind(i);
        EmailFolderList::Hooks hooks;
        hooks.loadMore = [this, kind] { loadMore(kind); };
        hooks.open = [this, kind](const models::EmailMessage& m) { open(kind, m); };
        hooks.trailing = [this, kind](const models::EmailMessage& m) { trailing(kind, m); };
        if (kind == EmailFolderKind::Inbox) {
            hooks.snapshot = [this](const QList<models::EmailMessage>& list) {
                // Counts within the loaded window, so unread messages beyond it are not in the
                // badge.
                int unread = 0;
                for (const models::EmailMessage& m : list)
                    unread += m.read ? 0 : 1;
                setUnread(unread);
            };
        }
        m_folders[size_t(i)] = new EmailFolderList(kind, std::move(hooks), m_lists);
        m_folders[size_t(i)]->setAdmin(m_admin);
        m_lists->addWidget(m_folders[size_t(i)]);
    }
    auto* write = new QPushButton(icons::icon(u"edit", theme::onBrandRed(), 20), QStringLiteral("Écrire"), body);
    write->setObjectName(QStringLiteral("emailInboxWrite"));
    theme::ZeryaTheme::makeRaised(write);
    placeFloatingButton(grid, write);
    connect(write, &QPushButton::clicked, this, [this] {
        // No params are set, so the composer starts with a new message.
        ScreenArgs args;
        args.context = m_args.context;
        args.showBack = true;
        openPage(QStringLiteral("EmailComposeScreen"), args, this);
    });
    lay->addWidget(body, 1);

    // The bottom navigation.
    auto* tabsBar = new QWidget(this);
    tabsBar->setObjectName(QStringLiteral("emailInboxTabs"));
    auto* tabsRow = new QHBoxLayout(tabsBar);
    tabsRow->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    tabsRow->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    struct EmailTab {
        const char* name;
        QString label;
        QStringView icon;
    };
    const EmailTab tabs[] = {{"emailTabInbox", QStringLiteral("Reçus"), u"inbox"},
                             {"emailTabSent", QStringLiteral("Envoyés"), u"send"},
                             {"emailTabDrafts", QStringLiteral("Brouillons"), u"note"},
                             {"emailTabSpam", QStringLiteral("Spam"), u"report"}};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(tabsBar);
        b->setObjectName(QString::fromLatin1(tabs[i].name));
        b->setText(tabs[i].label);
        b->setCheckable(true);
        b->setChecked(i == 0);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(24, 24));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        QFont small = b->font();
        small.setPixelSize(theme::text::caption);
        b->setFont(small);
        const QString glyph = tabs[i].icon.toString();
        theme::ZeryaTheme::follow(b, [b, glyph] {
            const theme::ThemeData& t = theme::ZeryaTheme::current();
            QIcon icon;
            // Off and On are the looks of an unchecked and a checked button, so changing tabs
            // needs no code to recolour the icon.
            icon.addPixmap(icons::pixmap(glyph, t.hint, 24), QIcon::Normal, QIcon::Off);
            icon.addPixmap(icons::pixmap(glyph, t.primary, 24), QIcon::Normal, QIcon::On);
            b->setIcon(icon);
        });
        m_tabs->addButton(b, i);
        tabsRow->addWidget(b, 1);
        if (i == 0) {
            // A child of the tab button but in no layout: placeBadge() positions it by hand, and
            // the event filter installed below repeats that when the button is resized.
            m_badge = new QLabel(b);
            m_badge->setObjectName(QStringLiteral("emailInboxUnread"));
            m_badge->setAlignment(Qt::AlignCenter);
            theme::ZeryaTheme::styleWith(m_badge, [](const theme::ThemeData&) {
                return QStringLiteral("background:%1;color:%2;border-radius:8px;font-size:%3px;padding:0 4px;")
                    .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                    .arg(theme::text::caption);
            });
            m_badge->hide();
            b->installEventFilter(this);
        }
    }
    theme::ZeryaTheme::styleWith(tabsBar, [](const theme::ThemeData& t) {
        return QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }"
                              "QToolButton:checked { color: %2; }")
            .arg(theme::css(t.hint), theme::css(t.primary));
    });
    // idClicked comes from clicks and not from setChecked(), so the setChecked() in selectTab()
    // does not lead back here.
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) { selectTab(id); });
    lay->addWidget(theme::ZeryaTheme::divider(this));
    lay->addWidget(tabsBar);

    // Must follow the tabs: a snapshot of the inbox reaches setUnread(), which uses m_badge and
    // m_tabs.
    rebuild();
    rebuildOptionsMenu();
}

EmailInboxScreen::~EmailInboxScreen() = default;

int EmailInboxScreen::limitOf(EmailFolderKind kind) const
{
    const int window = m_windows[size_t(kind)];
    // A search looks through loaded messages alone, so it raises the window to at least
    // kSearchWindow; a folder already past that keeps its larger one.
    return m_query.isEmpty() ? window : std::max(window, kSearchWindow);
}

QList<models::EmailMessage> EmailInboxScreen::shown(EmailFolderKind kind) const
{
    // The rows last given to the model, after the filter; an empty list when the folders were not
    // built.
    EmailFolderList* list = m_folders[size_t(kind)];
    return list ? list->model()->messages() : QList<models::EmailMessage>();
}

void EmailInboxScreen::selectTab(int tab)
{
    if (tab < 0 || tab > 3 || !m_lists)
        return;
    m_tab = tab;
    m_lists->setCurrentIndex(tab);
    // Needed when the tab is changed from code; after a click the button is already checked.
    if (QAbstractButton* b = m_tabs->button(tab); b && !b->isChecked())
        b->setChecked(true);
    // The entry that empties the spam folder depends on the tab shown.
    rebuildOptionsMenu();
}

void EmailInboxScreen::loadMore(EmailFolderKind kind)
{
    // Grows from limitOf() and not from the stored window. During a search a small window plus
    // kPage could still lie below kSearchWindow; the limit and the key would then stay the same
    // and nothing more would load.
    m_windows[size_t(kind)] = limitOf(kind) + kPage;
    rebuild();
}

EmailInboxScreen::Flux EmailInboxScreen::fluxPour(const QString& key, const std::function<Flux()>& maker)
{
    // Streams are kept by key, so returning to an earlier window, as when a search is cleared,
    // reuses its stream instead of opening another watch.
    auto it = m_streams.find(key);
    if (it != m_streams.end())
        return it.value();
    Flux made = maker();
    m_streams.insert(key, made);
    return made;
}

void EmailInboxScreen::rebuild()
{
    if (!m_repo)
        return;
    for (int i = 0; i < 4; ++i) {
        const auto kind = EmailFolderKind(i);
        const int limit = limitOf(kind);
        // The key follows the limit and not the query: at a limit of 50 the inbox uses "in50", and
        // further letters typed into the search filter the same stream's messages.
        const QString key = QLatin1String(kEmailStreamPrefix[i]) + QString::number(limit);
        // A plain pointer will do, because fluxPour() calls the lambda before it returns and does
        // not store it.
        const data::EmailInboxRepository* repo = m_repo.get();
        const QString uid = m_uid;
        const Flux flux = fluxPour(key, [repo, kind, limit, uid]() -> Flux {
            switch (kind) {
            case EmailFolderKind::Inbox: return repo->watchInbox(limit);
            case EmailFolderKind::Sent: return repo->watchSent(limit);
            // Drafts are asked for by user id as well; the other folders take the limit alone.
            case EmailFolderKind::Drafts: return repo->watchDrafts(uid, limit);
            case EmailFolderKind::Spam: return repo->watchSpam(limit);
            }
            return {};
        });
        // Each folder is updated, not just the visible one, so the inbox badge stays current
        // behind another tab.
        m_folders[size_t(i)]->follow(key, flux, limit, m_query);
    }
}

void EmailInboxScreen::rebuildOptionsMenu()
{
    QMenu* menu = m_options->menu();
    // Later: the entry being triggered may be what rebuilds the menu.
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    const auto add = [this, menu](const QString& name, const QString& title, const QString& subtitle, bool enabled,
                                  std::function<void()> run) {
        auto* action = new QWidgetAction(menu);
        action->setObjectName(name);
        action->setData(name);
        action->setText(title);
        action->setEnabled(enabled);
        action->setDefaultWidget(new TwoLineMenuItem(action, menu, title, subtitle));
        connect(action, &QAction::triggered, this, std::move(run));
        menu->addAction(action);
    };
    // Disabled during a fetch. The task refresh() returns is dropped here: a QCoro task starts at
    // once and runs on without its handle.
    add(QStringLiteral("refresh"), QStringLiteral("Relever la boîte maintenant"),
        QStringLiteral("Va chercher les nouveaux e-mails"), !m_busy, [this] { refresh(); });
    if (m_admin && m_tab == int(EmailFolderKind::Spam))
        add(QStringLiteral("spam"), QStringLiteral("Vider le spam maintenant"),
            QStringLiteral("Sans attendre les 24 heures"), true, [this] { viderSpam(); });
}

void EmailInboxScreen::setBusy(bool busy)
{
    // Set first, because the menu rebuilt below reads it to disable its refresh entry.
    m_busy = busy;
    m_optionsBusy->setVisible(busy);
    m_options->setIcon(busy ? QIcon() : icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    rebuildOptionsMenu();
}

void EmailInboxScreen::setUnread(int count)
{
    m_unread = count;
    m_badge->setVisible(count > 0);
    m_badge->setText(QString::number(count));
    m_badge->adjustSize();
    // At least as wide as it is high, so a single digit does not get a narrow strip. adjustSize()
    // must run before, as it gives the height for the new text.
    m_badge->setMinimumWidth(m_badge->height());
    placeBadge();
}

// In a tab 100 wide the 24 pixel icon covers 38 to 62, and the badge starts at 50 plus a small
// gap, over the icon's right half.
void EmailInboxScreen::placeBadge()
{
    // At the top right of the inbox icon, which stays centred in its tab.
    if (QAbstractButton* inbox = m_tabs->button(0))
        m_badge->move(inbox->width() / 2 + theme::space::xs, theme::space::xxs);
}

bool EmailInboxScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is watched and passed on, not consumed, so the button still handles it.
    if (event->type() == QEvent::Resize && m_tabs && watched == m_tabs->button(0))
        placeBadge();
    return QWidget::eventFilter(watched, event);
}

void EmailInboxScreen::searchEdited(const QString& text)
{
    // Each keystroke restarts the delay, so the query is applied once the typing pauses.
    m_searchTimer.cancel();
    QPointer<EmailInboxScreen> self(this);
    m_searchTimer = Clock::current().singleShot(kSearchDelayMs, [self, text] {
        // The pointer is null if the screen closed during the delay. Trimming makes " devis "
        // search for "devis", and spaces alone clear the search.
        if (self)
            self->applyQuery(text.trimmed());
    });
}

void EmailInboxScreen::applyQuery(const QString& query)
{
    // Stops a second pass for the same text, for example when just a trailing space was typed.
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

void EmailInboxScreen::open(EmailFolderKind kind, const models::EmailMessage& message)
{
    ScreenArgs args;
    args.context = m_args.context;
    args.showBack = true;
    // A draft goes back to the composer, carried whole in the params; the other folders open the
    // reading page.
    if (kind == EmailFolderKind::Drafts) {
        args.params.insert(QStringLiteral("draft"), QVariant::fromValue(message));
        openPage(QStringLiteral("EmailComposeScreen"), args, this);
        return;
    }
    // Started and not awaited, so the page opens without waiting for the server.
    if (emailrows::isUnread(kind, message))
        emailInboxMarkRead(*m_repo, message.id);
    args.params.insert(QStringLiteral("message"), QVariant::fromValue(message));
    openPage(QStringLiteral("EmailViewScreen"), args, this);
}

void EmailInboxScreen::trailing(EmailFolderKind kind, const models::EmailMessage& message)
{
    switch (kind) {
    case EmailFolderKind::Spam: sortirDuSpam(message); break;
    case EmailFolderKind::Drafts: deleteDraftRow(message); break;
    default:
        // Received and sent mail goes for the whole team, so the role is tested here too and not
        // just where the button is drawn.
        if (m_admin)
            confirmDelete(message);
        break;
    }
}

QCoro::Task<void> EmailInboxScreen::refresh()
{
    if (m_busy || !m_repo)
        co_return;
    // Comes before the first co_await, so a second request finds m_busy set and ends at the test
    // above.
    setBusy(true);
    QPointer<EmailInboxScreen> self(this);
    // A copy in the coroutine's frame, because m_repo goes with the screen, which may close during
    // the fetch.
    const data::EmailInboxRepository repo = *m_repo;
    QString text;
    bool failed = false;
    try {
        const int imported = co_await repo.refresh();
        // 0 gives "Aucun nouveau message.", 3 gives "3 nouveau(x) message(s).".
        text = imported == 0 ? QStringLiteral("Aucun nouveau message.")
                             : QString::number(imported) + QStringLiteral(" nouveau(x) message(s).");
    } catch (...) {
        failed = true;
        text = failureText(std::current_exception());
    }
    // Up to here both outcomes have filled locals alone. The lines below use the screen, so it
    // must still exist after the wait.
    endIfGone(self);
    if (failed)
        SnackBar::showMessage(this, text, SnackKind::Failure, 7000, true);
    else
        SnackBar::showMessage(this, text);
    setBusy(false);
}

QCoro::Task<void> EmailInboxScreen::viderSpam()
{
    if (!m_repo || !m_admin)
        co_return;
    const QString name = QStringLiteral("emailEmptySpam");
    const QString title = QStringLiteral("Vider le spam ?");
    const QString text = QStringLiteral("Tous les messages du dossier Spam seront effacés définitivement, pièces "
                                        "jointes comprises. Il n'y a pas de corbeille.");
    const QString confirm = QStringLiteral("Vider");
    QCoro::Task<bool> asked = confirmAlert(this, name, title, text, confirm);
    const bool yes = co_await guarded(this, std::move(asked));
    // Any answer but yes ends here, before a call to the repository.
    if (!yes)
        co_return;
    const data::EmailInboxRepository repo = *m_repo;
    QCoro::Task<int> emptying = repo.emptySpam();
    // The result holds a count or an error, so both are reported below without a try block. The
    // rows are not removed here; they leave with the stream's next snapshot.
    const Attempt<int> deleted = co_await attempt(this, std::move(emptying));
    if (deleted)
        SnackBar::success(this, QString::number(*deleted) + QStringLiteral(" message(s) effacé(s) définitivement."));
    else
        SnackBar::failure(this, failureText(deleted.error()));
}

// Takes the message by value: the caller's reference points into the model's rows, which a new
// snapshot may replace while the dialog is open.
QCoro::Task<void> EmailInboxScreen::confirmDelete(models::EmailMessage message)
{
    // Keeps the question readable for a message without a subject, which would otherwise show
    // empty quotes.
    const QString subject = message.subject.isEmpty() ? QStringLiteral("(sans objet)") : message.subject;
    const QString name = QStringLiteral("emailDelete");
    const QString title = QStringLiteral("Supprimer définitivement ?");
    const QString text = QStringLiteral("« ") + subject
                         + QStringLiteral(" » sera supprimé pour toute l'équipe, sans corbeille ni retour possible. "
                                          "Le message reste intact chez votre fournisseur de messagerie.");
    const QString confirm = QStringLiteral("Supprimer");
    QCoro::Task<bool> asked = confirmAlert(this, name, title, text, confirm);
    const bool yes = co_await guarded(this, std::move(asked));
    if (!yes)
        co_return;
    const data::EmailInboxRepository repo = *m_repo;
    // Received and sent messages are deleted by id through the same call as draft rows.
    QCoro::Task<void> deleting = repo.deleteDraft(message.id);
    const Attempt<void> deleted = co_await attempt(this, std::move(deleting));
    if (deleted)
        SnackBar::showMessage(this, QStringLiteral("Message supprimé définitivement."));
    else
        SnackBar::failure(this, QStringLiteral("Suppression impossible : ") + failureText(deleted.error()));
}

QCoro::Task<void> EmailInboxScreen::sortirDuSpam(models::EmailMessage message)
{
    const data::EmailInboxRepository repo = *m_repo;
    // The folder's value for the repository. It matches the inbox's stream prefix, but the two are
    // separate: changing one must not change the other.
    const QString folder = QStringLiteral("in");
    QCoro::Task<void> moving = repo.setFolder(message.id, folder);
    const Attempt<void> moved = co_await attempt(this, std::move(moving));
    if (moved)
        SnackBar::success(this, QStringLiteral("Remis dans la boîte de réception."));
    else
        SnackBar::failure(this, failureText(moved.error()));
}

// Asks for no confirmation and says nothing on success, since the row's leaving the list shows it.
QCoro::Task<void> EmailInboxScreen::deleteDraftRow(models::EmailMessage message)
{
    const data::EmailInboxRepository repo = *m_repo;
    QCoro::Task<void> deleting = repo.deleteDraft(message.id);
    const Attempt<void> deleted = co_await attempt(this, std::move(deleting));
    // Without a word the draft would seem deleted until the list says otherwise.
    if (!deleted)
        SnackBar::failure(this, QStringLiteral("Suppression impossible : ") + failureText(deleted.error()));
}

// The screen belongs to the parent; with a null parent the caller must delete it.
QWidget* creerEmailInboxScreen(const ScreenArgs& args, QWidget* parent)
{
    return new EmailInboxScreen(args, parent);
}

} // namespace zerya::ui
