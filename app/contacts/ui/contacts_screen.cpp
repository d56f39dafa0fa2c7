/*
 * Shows a workspace's clients as cards on a narrow window and as a table on a wide one, both over
 * one ContactsListModel. The screen owns the truth: m_loaded grows page by page, m_results holds a
 * search's matches, and each change ends in render(), which writes the status line, brings the
 * model in line through syncModel() and picks the visible page. Typing searches the loaded
 * contacts at once, then asks the source after a delay and merges both. The work runs in
 * coroutines, so flags, a generation number and version counters tell which answers and rows still
 * hold.
 */
#include "contacts/ui/contacts_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/text.h"
#include "common/theme/zerya_theme.h"
#include "contacts/stage_repository.h"
#include "contacts/ui/contact_sheet.h"
#include "contacts/ui/contacts_list_delegates.h"
#include "contacts/ui/contacts_list_model.h"
#include "contacts/ui/list_page.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/responsive.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace zerya::ui {

using models::Conversation;

// Each source the caller leaves empty gets its default here, and those given are kept. The user
// source has to be settled first, because user() is called further down to decide which controls
// exist.
ContactsScreen::ContactsScreen(state::AppContext context, Open open, QWidget* parent, Sources sources)
    : QWidget(parent), m_context(context), m_open(std::move(open)), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("contactsScreen"));
    if (!m_sources.user) {
        // The lambda may outlive the controller; the QPointer then turns null and the answer is
        // "no user".
        QPointer<state::AuthController> auth(m_context.auth);
        m_sources.user = [auth]() -> std::optional<models::AppUser> {
            return auth ? auth->user() : std::nullopt;
        };
    }
    session::ContactConversations* conversations = session::contactConversations(m_context);
    // Watches the conversations' lifetime object, so the sources below can tell whether the raw
    // pointer may still be used. It is null from the start when there are no conversations.
    const QPointer<QObject> alive(conversations ? conversations->lifetime() : nullptr);
    if (!m_sources.listPage) {
        m_sources.listPage = [conversations, alive](std::optional<QString> cursor) -> QCoro::Task<state::ContactsPage> {
            // Thrown inside a coroutine, this surfaces where the task is awaited, so
            // loadNextPage() gets it as a failed attempt and puts its text in m_error.
            if (!alive)
                throw UserFacingError(ui::texts::aucuneEntreprise());
            co_return co_await conversations->listContactsPage(std::move(cursor));
        };
    }
    if (!m_sources.listContacts) {
        m_sources.listContacts = [conversations, alive](QString query, int limit) -> QCoro::Task<QList<Conversation>> {
            // Without conversations the search finds nothing instead of failing, so the matches
            // among the loaded contacts remain.
            if (alive)
                co_return co_await conversations->listContacts(std::move(query), limit);
            co_return QList<Conversation>{};
        };
    }
    if (!m_sources.wonStages) {
        m_sources.wonStages = [](QString tenantId) -> QCoro::Task<QSet<QString>> {
            const data::StageRepository repository(tenantId);
            const auto stages = co_await repository.fetch();
            QSet<QString> won;
            for (const auto& stage : stages) {
                // Collected by name, because the model's WonRole compares the set with the stage
                // name stored in the contact.
                if (stage.isWon)
                    won.insert(stage.name);
            }
            co_return won;
        };
    }
    if (!m_sources.edit) {
        const state::AppContext app = m_context;
        m_sources.edit = [app](QWidget* from, Conversation c) -> QCoro::Task<std::optional<Conversation>> {
            return ContactSheet::show(from, app, std::move(c));
        };
    }
    if (!m_sources.add) {
        const state::AppContext app = m_context;
        m_sources.add = [app](QWidget* from) -> QCoro::Task<void> {
            ScreenArgs args;
            args.showBack = true;
            args.context = app;
            args.params.insert(QStringLiteral("initialMode"), QStringLiteral("manual"));
            return openSheet(QStringLiteral("AddContactsSheet"), std::move(args), from);
        };
    }

    // Read once for the menu and the add button, which are built or left out here for good. The
    // edit right shown in the rows is read again on each render.
    const std::optional<models::AppUser> me = user();
    const bool mayEdit = me && me->mayEditContact();
    const bool mayCreate = me && me->mayCreateContact();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QList<QWidget*> actions;
    if (mayEdit) {
        auto* more = new QToolButton(this);
        more->setObjectName(QStringLiteral("contactsMenu"));
        more->setPopupMode(QToolButton::InstantPopup);
        more->setAutoRaise(true);
        auto* menu = new QMenu(more);
        QAction* villes = menu->addAction(QStringLiteral("Clients sans succursale\nLes rattacher d'un coup"));
        theme::ZeryaTheme::follow(more, [more, villes] {
            const theme::ThemeData& t = theme::ZeryaTheme::current();
            more->setIcon(icons::icon(u"more_vert", t.appBarForeground, 24));
            villes->setIcon(icons::icon(u"location_off", t.onSurface, 20));
        });
        villes->setData(QStringLiteral("villes"));
        connect(villes, &QAction::triggered, this, [this] {
            ScreenArgs args;
            args.showBack = true;
            args.context = m_context;
            openPage(QStringLiteral("VillesSansAffectationScreen"), args, this);
        });
        more->setMenu(menu);
        actions << more;
    }
    auto* bar = new ZeryaAppBar(QStringLiteral("Clients"), actions, nullptr, false, this);
    bar->followWorkspace(m_context.tenant);
    root->addWidget(bar);

    const ListPage page = ListPage::build(
        this, root, QStringLiteral("contacts"), QStringLiteral("Rechercher (nom, entreprise, numéro, email…)"),
        QStringLiteral("Liste des contacts indisponible."), [this](const QString& text) { onSearch(text); },
        [this] { loadNextPage(); });
    m_search = page.search;
    m_status = page.status;
    m_statusRing = page.statusRing;
    m_stack = page.stack;
    m_loadingPage = page.loadingPage;
    m_errorPage = page.errorPage;
    m_errorLabel = page.errorLabel;
    m_emptyLabel = page.emptyLabel;

    m_model = new ContactsListModel(this);
    m_model->setMayEdit(mayEdit);
    // The model refuses to fetch while a page is on its way, when none is left, and during a
    // search, whose results are not paged. Views and onScroll() both go through this test.
    m_model->setPager({[this] { return m_query.isEmpty() && m_hasMore && !m_loading; }, [this] { loadNextPage(); }});

    m_cards = new QListView(m_stack);
    m_cards->setObjectName(QStringLiteral("contactsCards"));
    m_cards->setModel(m_model);
    m_cards->setItemDelegate(new ContactCardDelegate(m_cards));
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_cards->setSelectionMode(QAbstractItemView::NoSelection);
    m_cards->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cards->setResizeMode(QListView::Adjust);
    m_cards->setMouseTracking(true);
    m_cards->viewport()->setCursor(Qt::PointingHandCursor);
    // Mouse events of a scroll area reach its viewport, so the filter sits there and not on the
    // list itself.
    m_cards->viewport()->installEventFilter(this);
    connect(m_cards, &QListView::clicked, this, [this](const QModelIndex& index) {
        // visualRect() and the stored release point are both in viewport coordinates. Without the
        // edit right the area is empty, contains() is false and the tap opens the contact.
        tapRow(index, ContactCardDelegate::editArea(m_cards->visualRect(index), index).contains(m_cardsRelease));
    });
    m_stack->addWidget(m_cards);

    m_table = new QTableView(m_stack);
    m_table->setObjectName(QStringLiteral("contactsTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ContactsTableDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setFixedHeight(40);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setShowGrid(false);
    // The first arg() call takes strings and fills %1 to %3; the number goes in a call of its own
    // and fills the lowest marker left, %4, in both places where it stands.
    theme::ZeryaTheme::styleWith(m_table, [](const theme::ThemeData& t) {
        return QStringLiteral("QTableView#contactsTable { border: none; }"
                              "QTableView#contactsTable::item { padding: 0 %4px; border-bottom: 1px solid %1; }"
                              "QHeaderView::section { padding: 0 %4px; font-weight: 600; border: none;"
                              " border-bottom: 1px solid %1; background: %2; color: %3; }")
            .arg(theme::css(t.divider), theme::css(t.surface), theme::css(t.hint))
            .arg(theme::space::m);
    });
    // The name takes the room left; the other columns fit their contents.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(ContactsListModel::NameColumn, QHeaderView::Stretch);
    m_table->verticalHeader()->setMinimumSectionSize(42);
    m_table->verticalHeader()->setMaximumSectionSize(56);
    m_table->verticalHeader()->setDefaultSectionSize(ContactsTableDelegate::kRowHeight);
    // Fixed keeps the rows at kRowHeight, 48, which lies within the bounds of 42 and 56 set above;
    // the contents are not measured and the height can't be dragged.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        tapRow(index, index.column() == ContactsListModel::EditColumn);
    });
    m_stack->addWidget(m_table);

    // The maximum is read when the signal fires, not captured, because it grows with each page
    // appended.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{m_cards, m_table}) {
        QScrollBar* scroll = view->verticalScrollBar();
        connect(scroll, &QScrollBar::valueChanged, this, [this, scroll](int value) { onScroll(value, scroll->maximum()); });
    }

    if (mayCreate) {
        m_addButton = new QPushButton(icons::icon(u"person_add", theme::onBrandRed(), 20), QStringLiteral("Ajouter"), this);
        m_addButton->setObjectName(QStringLiteral("contactsAdd"));
        theme::ZeryaTheme::makeRaised(m_addButton);
        connect(m_addButton, &QPushButton::clicked, this, [this] { add(); });
    }

    // The first render puts up the loading page. The two loads then run independently and each
    // renders on its own, so the list doesn't wait for the won stages, and chips take their colour
    // whenever those arrive.
    render();
    loadNextPage();
    loadWonStages();
}

ContactsScreen::~ContactsScreen() = default;

std::optional<models::AppUser> ContactsScreen::user() const
{
    return m_sources.user ? m_sources.user() : std::nullopt;
}

// Finds contacts among the loaded ones without asking the source. Each word must occur somewhere,
// in any order and in any field: "marie garage" matches a Marie whose company is "Garage Central".
// A query of blanks matches nothing.
QList<Conversation> ContactsScreen::chercherLocalement(const QString& query, const QList<Conversation>& loaded)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = query.toLower().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString digits = anyDigitsOf(query);
    QList<Conversation> out;
    for (const Conversation& c : loaded) {
        // The fields are joined with a space and the words contain none, so a word can't match
        // across the end of one field and the start of the next.
        const QString haystack = QStringList{c.contactName.toLower(), c.phone, c.business.entreprise.toLower(),
                                             c.business.email.toLower(), c.business.idmClient}
                                     .join(QLatin1Char(' '));
        bool all = true;
        for (const QString& word : words) {
            if (!haystack.contains(word)) {
                all = false;
                break;
            }
        }
        // Catches numbers typed with spaces or a plus sign: "+243 81 23" splits into words, but
        // its digits 2438123 are found in 243812345678. Below four digits this path is closed, as
        // a short run would match too many numbers.
        if (all || (digits.size() >= 4 && c.phone.contains(digits)))
            out << c;
    }
    return out;
}

// Joins the two lists, keeping the first copy of each conversation. The source's answers lead, so
// their order and values win: found A, B and local B, C give A, B, C, with B taken from found.
QList<Conversation> ContactsScreen::merged(const QList<Conversation>& found, const QList<Conversation>& local)
{
    QList<Conversation> out;
    QSet<QString> seen;
    for (const QList<Conversation>* list : {&found, &local}) {
        for (const Conversation& c : *list) {
            if (!seen.contains(c.conversationId)) {
                seen.insert(c.conversationId);
                out << c;
            }
        }
    }
    return out;
}

// The rows the model should hold now. Without a query that is the whole loaded list; with one, at
// most kShownLimit results, and none while m_results is unset.
QList<Conversation> ContactsScreen::shown() const
{
    if (m_query.isEmpty())
        return m_loaded;
    const QList<Conversation> results = m_results.value_or(QList<Conversation>{});
    return results.size() > kShownLimit ? results.first(kShownLimit) : results;
}

QString ContactsScreen::statusText() const
{
    if (m_firstLoad && m_loaded.isEmpty())
        return {};
    if (!m_query.isEmpty()) {
        if (m_searching)
            return QStringLiteral("Recherche…");
        // Counts the results before shown() cuts them, so the user learns how many there were and
        // that the query should be narrowed.
        const int n = m_results ? int(m_results->size()) : 0;
        if (n > kShownLimit)
            return QStringLiteral("%1 résultats — les %2 premiers affichés, précisez la recherche").arg(n).arg(kShownLimit);
        return QStringLiteral("%1 résultat(s)").arg(n);
    }
    QString text = QStringLiteral("%1 contact(s) chargé(s)").arg(m_loaded.size());
    if (m_hasMore)
        text += QStringLiteral(" — faites défiler pour la suite");
    return text;
}

// The order of the tests decides. Loading and error take the whole body just when no contact is
// loaded; if a later page fails, the rows already there stay on screen. The window's width matters
// last, once there are rows to show.
QString ContactsScreen::bodyState() const
{
    if (m_firstLoad && m_loaded.isEmpty())
        return QStringLiteral("loading");
    if (m_error && m_loaded.isEmpty())
        return QStringLiteral("error");
    if (shown().isEmpty())
        return QStringLiteral("empty");
    return Responsive::isWide(this) ? QStringLiteral("table") : QStringLiteral("cards");
}

QString ContactsScreen::emptyText() const
{
    if (!m_query.isEmpty())
        return m_searching ? QStringLiteral("Recherche en cours…") : QStringLiteral("Aucun contact trouvé.");
    return QStringLiteral("Aucun contact enregistré.");
}

// Runs on each change of the text. From two characters on, local matches appear at once and
// runSearch() follows after kDebounceMs; below that, results are dropped and no search starts. An
// emptied field brings back the loaded list.
void ContactsScreen::onSearch(const QString& text)
{
    m_query = text.trimmed();
    m_debounce = {};
    if (m_query.size() >= 2) {
        m_results = chercherLocalement(m_query, m_loaded);
        // syncModel() compares versions and not contents, so each new value of m_results needs
        // this step or the views would keep the old rows.
        ++m_resultsVersion;
        // Set before the delay and not when the request leaves, so the status line reads
        // "Recherche…" during the wait too.
        m_searching = true;
        QPointer<ContactsScreen> self(this);
        m_debounce = Clock::current().singleShot(kDebounceMs, [self] {
            if (self)
                self->runSearch();
        });
    } else {
        m_results.reset();
        ++m_resultsVersion;
        m_searching = false;
    }
    render();
}

// Loads one page after m_cursor. m_loading lets one load run at a time: scrolling and the retry
// button may both call this, and two loads from the same cursor would add the same page twice.
// Cursor and m_hasMore change on success alone, so a call after a failure asks for the same page
// again.
QCoro::Task<void> ContactsScreen::loadNextPage()
{
    if (m_loading || !m_hasMore)
        co_return;
    m_loading = true;
    m_error.reset();
    render();
    auto listing = m_sources.listPage(m_cursor);
    const Attempt<state::ContactsPage> page = co_await attempt(this, std::move(listing));
    if (page) {
        // m_loadedVersion stays as it is on purpose: syncModel() then sees a longer list of the
        // same version and appends, which keeps the scroll position. A new version would reset the
        // views to the top.
        m_loaded += page->page;
        m_cursor = page->cursor;
        m_hasMore = page->hasMore;
    } else {
        m_error = failureText(page.error());
    }
    // Both flags fall on failure as well; otherwise no further page could load and the body would
    // stay on the loading page.
    m_loading = false;
    m_firstLoad = false;
    render();
}

QCoro::Task<void> ContactsScreen::runSearch()
{
    const QString query = m_query;
    // Answers may come back out of order. If search 1 for "ma" is still running when search 2 for
    // "mar" starts, m_generation is 2, and the late answer 1 is dropped after the wait.
    const int generation = ++m_generation;
    // Taken before the wait: these are the local matches onSearch() put in m_results, needed below
    // for the merge or as the fallback.
    const QList<Conversation> local = m_results.value_or(QList<Conversation>{});
    auto searching = m_sources.listContacts(query, kSearchLimit);
    const Attempt<QList<Conversation>> found = co_await attempt(this, std::move(searching));
    if (generation != m_generation)
        co_return;
    m_searching = false;
    if (!found) {
        // With local matches a failure stays silent and they remain on screen; the error is kept
        // only when there is nothing to show.
        m_results = local;
        m_error = local.isEmpty() ? std::optional<QString>(failureText(found.error())) : std::nullopt;
    } else {
        m_results = merged(*found, local);
    }
    ++m_resultsVersion;
    render();
}

// Called for each step of either view's scroll bar. Many calls may fall within the margin while a
// page loads, but canFetchMore() asks the pager, which says no until that load ends.
void ContactsScreen::onScroll(int value, int maximum)
{
    if (!m_query.isEmpty())
        return;
    // Asks ahead of the view, which would only ask at the very end.
    if (value >= maximum - kPagingMargin && m_model->canFetchMore({}))
        m_model->fetchMore({});
}

void ContactsScreen::tapRow(const QModelIndex& index, bool onEdit)
{
    if (!index.isValid() || m_model->isProgressRow(index.row()))
        return;
    // A copy, because contactAt() refers into the model's list, and opening or editing may lead to
    // a change of those rows.
    const Conversation c = m_model->contactAt(index.row());
    // A tap on the edit column without the edit right falls through and opens the contact like any
    // other cell.
    if (onEdit && m_model->mayEdit())
        edit(c);
    else if (m_open)
        m_open(c);
}

// Notes the point of release before the list handles the event; the list's clicked signal carries
// an index and no position. The event is passed on, since the click itself depends on it.
bool ContactsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The card's click handler needs to know where the button went up.
    if (watched == m_cards->viewport() && event->type() == QEvent::MouseButtonRelease)
        m_cardsRelease = static_cast<QMouseEvent*>(event)->position().toPoint();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> ContactsScreen::edit(Conversation conversation)
{
    auto editing = m_sources.edit(this, std::move(conversation));
    const std::optional<Conversation> updated = co_await guarded(this, std::move(editing));
    // No value means there is nothing to take over, so the list stays as it was.
    if (!updated)
        co_return;
    replaceEverywhere(*updated);
    render();
}

// Puts the new values in the loaded list, the search results and the model. The lists must change
// so that a later reset doesn't bring back old values; the model must change because syncModel()
// sees the same version and count and would leave its row alone. The scroll position is kept this
// way.
void ContactsScreen::replaceEverywhere(const Conversation& updated)
{
    for (Conversation& c : m_loaded) {
        if (c.conversationId == updated.conversationId)
            c = updated;
    }
    if (m_results) {
        for (Conversation& c : *m_results) {
            if (c.conversationId == updated.conversationId)
                c = updated;
        }
    }
    m_model->replace(updated);
}

QCoro::Task<void> ContactsScreen::add()
{
    auto adding = m_sources.add(this);
    co_await guarded(this, std::move(adding));
    // The sheet returns no result, so the list starts over from the first page whether or not
    // something was added. Cursor, m_hasMore and m_firstLoad go back together: with the old cursor
    // the list would begin in the middle.
    m_loaded.clear();
    ++m_loadedVersion;
    m_cursor.reset();
    m_hasMore = true;
    m_firstLoad = true;
    m_results.reset();
    ++m_resultsVersion;
    // Empties the model and shows the loading page before the request goes out.
    render();
    co_await loadNextPage();
}

QCoro::Task<void> ContactsScreen::loadWonStages()
{
    const std::optional<models::AppUser> me = user();
    // Stages belong to a tenant, so without a user or tenant there is nothing to ask for and the
    // won set stays empty.
    if (!me || me->tenantId.isEmpty())
        co_return;
    auto reading = m_sources.wonStages(me->tenantId);
    Attempt<QSet<QString>> won = co_await attempt(this, std::move(reading));
    // On a failure every chip stays red.
    if (won) {
        m_wonStages = std::move(*won);
        render();
    }
}

void ContactsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button is in no layout and floats over the list, so it is placed by hand, 16 pixels from
    // the right and bottom edges: on a width of 400, a button 110 wide goes to x = 274. raise()
    // keeps it above the stack.
    if (m_addButton) {
        m_addButton->adjustSize();
        m_addButton->move(width() - m_addButton->width() - 16, height() - m_addButton->height() - 16);
        m_addButton->raise();
    }
    const bool wide = Responsive::isWide(this);
    // Swaps cards and table only when one of them is showing; the loading, error and empty pages
    // don't depend on the width. Both views share the model, so no rows need to be synced.
    if ((wide && m_stack->currentWidget() == m_cards) || (!wide && m_stack->currentWidget() == m_table))
        m_stack->setCurrentWidget(wide ? static_cast<QWidget*>(m_table) : m_cards);
}

// Rebuilds what is visible from the fields and keeps no state of its own, so it may be called
// after any change. The model is synced before the page is chosen, so a list comes up with its
// rows already right.
void ContactsScreen::render()
{
    m_status->setText(statusText());
    m_status->setVisible(!statusText().isEmpty());
    m_statusRing->setVisible(!statusText().isEmpty() && (m_searching || m_loading));
    const QString state = bodyState();
    const std::optional<models::AppUser> me = user();
    syncModel(me && me->mayEditContact());
    if (state == QStringLiteral("loading")) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (state == QStringLiteral("error")) {
        m_errorLabel->setText(m_error.value_or(QString()));
        m_stack->setCurrentWidget(m_errorPage);
    } else if (state == QStringLiteral("empty")) {
        m_emptyLabel->setText(emptyText());
        m_stack->setCurrentWidget(m_emptyLabel);
    } else if (state == QStringLiteral("table")) {
        m_stack->setCurrentWidget(m_table);
    } else {
        m_stack->setCurrentWidget(m_cards);
    }
}

// Brings the model to shown() with the smallest change. A switch between loaded list and results,
// or a new version, resets it; a longer loaded list is appended. With 50 rows in the model and 100
// loaded under the same version, mid(50) adds the last 50 and the view doesn't move.
void ContactsScreen::syncModel(bool mayEdit)
{
    const bool showLoaded = m_query.isEmpty();
    const std::pair<bool, int> shows{showLoaded, showLoaded ? m_loadedVersion : m_resultsVersion};
    if (shows != m_modelShows || (showLoaded && m_model->contactCount() > m_loaded.size())) {
        m_model->reset(shown());
        m_modelShows = shows;
    } else if (showLoaded && m_model->contactCount() < m_loaded.size()) {
        m_model->append(m_loaded.mid(m_model->contactCount()));
    }
    // After the rows are set, since the progress row's place is their count. A search shows none,
    // as its results come in one piece.
    m_model->setMore(showLoaded && m_hasMore);
    m_model->setWonStages(m_wonStages);
    m_model->setMayEdit(mayEdit);
    // Has to follow setMore(), which creates the row the circle sits on. It is repeated on each
    // sync because a model reset discards the views' index widgets.
    ensureListProgress(m_cards, ContactsListModel::ProgressRole, 24);
    ensureListProgress(m_table, ContactsListModel::ProgressRole, 20);
}

} // namespace zerya::ui
