/*
 * Lists a workspace's clients page by page, searches them, and opens the one tapped. Paging fills
 * m_loaded and searching fills m_results; whether m_query is empty decides which of the two is
 * shown. The coroutines and handlers change these fields and then call render(), which refreshes
 * the status line, brings the model up to date and picks the stack's page. The services come from
 * Options, and the constructor fills the empty ones before it starts the first load. A tap either
 * opens the conversation or shows a record sheet, whose chosen action goes to runAction().
 */
#include "contacts/ui/clients_directory_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/text.h"
#include "common/theme/zerya_theme.h"
#include "contacts/ui/contacts_list_delegates.h"
#include "contacts/ui/contacts_list_model.h"
#include "contacts/ui/list_page.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/contact_avatar.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace zerya::ui {

using data::DirectoryContact;

namespace {

// Names the columns above a wide directory, each title where its column
// starts on the rows; hidden while the rows stack their facts.
class DirectoryListHeader : public QWidget {
public:
    // Stays hidden until the list's viewport is first shown or resized; the event filter then
    // calls follow(), which decides whether the columns fit.
    DirectoryListHeader(QListView* list, QWidget* parent) : QWidget(parent), m_list(list)
    {
        setObjectName(QStringLiteral("directoryListHeader"));
        setAttribute(Qt::WA_StyledBackground);
        theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
            return QStringLiteral("#directoryListHeader{border-bottom:1px solid %1;}").arg(theme::css(t.divider));
        });
        // The order matters: follow() places the titles by position, so it must stay the same as
        // the order of the rectangles there.
        const std::initializer_list<std::pair<const char*, QString>> titles{
            {"Name", QStringLiteral("Nom")},
            {"Company", QStringLiteral("Entreprise")},
            {"Phone", QStringLiteral("Téléphone")},
            {"Email", QStringLiteral("E-mail")}};
        for (const auto& [name, text] : titles) {
            auto* title = new QLabel(text, this);
            title->setObjectName(QStringLiteral("directoryColumn") + QLatin1String(name));
            theme::ZeryaTheme::setTextRole(title, theme::TextRole::hint);
            m_titles << title;
        }
        setFixedHeight(fontMetrics().height() + 2 * theme::space::s);
        hide();
        list->viewport()->installEventFilter(this);
    }

    // Shown, and its titles placed, for the list's width now.
    void follow()
    {
        // Only the columns flag and the horizontal extents of this layout are used; the titles
        // take their height from the header.
        const DirectoryRowLayout at = directoryRowLayout(QRect(0, 0, m_list->viewport()->width(), 60));
        setVisible(at.columns);
        if (!at.columns)
            return;
        // The columns are measured from the viewport, the titles from the header, so the gap
        // between the two is added. A viewport 1 pixel in, under a header at 0, puts a column
        // starting at 12 at 13.
        const int x = m_list->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - this->x();
        int i = 0;
        for (const QRect& column : {at.text, at.company, at.phone, at.email})
            m_titles[i++]->setGeometry(x + column.left(), 0, column.width(), height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type first: the list may be part-destroyed when its viewport goes.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == m_list->viewport())
            follow();
        // The event is only observed: the base class lets it go on to the viewport.
        return QWidget::eventFilter(watched, event);
    }

private:
    QListView* m_list;
    QList<QLabel*> m_titles;
};

} // namespace

QList<FieldAction> fieldActionsFor(const models::AppUser* user, const QString& phone)
{
    QList<FieldAction> out;
    if (!user)
        return out;
    // Collecting a payment records a sale; the proforma has its own right.
    if (user->mayRegisterSale())
        out << FieldAction{QStringLiteral("encaisser"), QStringLiteral("Encaisser"), QStringLiteral("payments")};
    if (user->mayContracts())
        out << FieldAction{QStringLiteral("contrat"), QStringLiteral("Générer le contrat"), QStringLiteral("description")};
    // The one entry that depends on neither a right nor the phone, so any user has at least this
    // action.
    out << FieldAction{QStringLiteral("intervention"), QStringLiteral("Enregistrer l'intervention"),
                       QStringLiteral("build")};
    if (user->mayProforma())
        out << FieldAction{QStringLiteral("proforma"), QStringLiteral("Facture proforma"),
                           QStringLiteral("request_quote")};
    // A phone that yields 7 digits gets no WhatsApp entry; runAction() applies the same limit
    // before it opens the link.
    if (asciiDigitsOf(phone).size() >= 8)
        out << FieldAction{QStringLiteral("whatsapp"), QStringLiteral("Ouvrir dans WhatsApp"), QStringLiteral("chat")};
    return out;
}

// Fills the missing services first, then builds the widgets, and only then renders and loads,
// since both of these use the services and the widgets.
ClientsDirectoryScreen::ClientsDirectoryScreen(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("clientsDirectoryScreen"));
    if (!m_options.user) {
        // The pointer empties itself if the controller is destroyed before the screen, and the
        // screen then simply has no user.
        QPointer<state::AuthController> auth(m_options.context.auth);
        m_options.user = [auth]() -> std::optional<models::AppUser> { return auth ? auth->user() : std::nullopt; };
    }
    if (!m_options.fetch || !m_options.searchLocal) {
        // Both default lambdas share this repository, and it lives as long as one of them does.
        auto repository = std::make_shared<data::DirectoryRepository>(m_options.tenantId);
        if (!m_options.fetch)
            m_options.fetch = [repository](int limit, QString after, QString query) {
                return repository->fetch(limit, std::move(after), std::move(query));
            };
        if (!m_options.searchLocal)
            m_options.searchLocal = [repository](QString query, QString uid, bool salesAgent) {
                return repository->searchLocal(std::move(query), std::move(uid), salesAgent);
            };
    }
    if (!m_options.claim) {
        const QString tenantId = m_options.tenantId;
        m_options.claim = [tenantId](QString id, QString uid, QString name) -> QCoro::Task<void> {
            // The repository is a local of the coroutine, so it stays in its frame until assign()
            // is done. The captured tenantId belongs to the lambda instead, and is read here
            // before the first suspension.
            const data::CollaborationRepository repository(tenantId, nullptr);
            co_await repository.assign(std::move(id), std::move(uid), std::move(name));
        };
    }
    if (!m_options.registerContacts) {
        const state::AppContext app = m_options.context;
        m_options.registerContacts = [app](QWidget* from) -> QCoro::Task<void> {
            ScreenArgs args;
            args.showBack = true;
            args.context = app;
            args.params.insert(QStringLiteral("initialMode"), QStringLiteral("manual"));
            return openSheet(QStringLiteral("AddContactsSheet"), std::move(args), from);
        };
    }
    if (!m_options.openScreen) {
        const state::AppContext app = m_options.context;
        QPointer<ClientsDirectoryScreen> self(this);
        m_options.openScreen = [app, self](const QString& screen, const QVariantMap& params) {
            ScreenArgs args;
            args.showBack = true;
            args.context = app;
            args.params = params;
            openPage(screen, args, self);
        };
    }
    // Capturing the screen itself is enough here, as the lambda is kept in its own m_options.
    if (!m_options.showFiche)
        m_options.showFiche = [this](const DirectoryContact& c) { ficheSheet(c); };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(m_options.title, {}, nullptr, true, this);
    bar->followWorkspace(m_options.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_options.onBack)
            m_options.onBack();
    });
    root->addWidget(bar);

    const ListPage page = ListPage::build(
        this, root, QStringLiteral("directory"), QStringLiteral("Rechercher un nom…"),
        QStringLiteral("Liste des clients indisponible."), [this](const QString& text) { onSearch(text); },
        [this] {
            // m_error does not tell whether a search or a page failed, so the query decides which
            // request is made again.
            if (!m_query.isEmpty())
                runSearch();
            else
                loadNextPage();
        });
    m_search = page.search;
    m_status = page.status;
    m_statusRing = page.statusRing;
    m_stack = page.stack;
    m_loadingPage = page.loadingPage;
    m_errorPage = page.errorPage;
    m_errorLabel = page.errorLabel;
    m_emptyLabel = page.emptyLabel;

    m_model = new DirectoryListModel(this);
    // The first function tells whether more may be asked for, the second asks. Search results are
    // not paged, so a standing query turns paging off, as does a page still on its way.
    m_model->setPager({[this] { return m_query.isEmpty() && m_hasMore && !m_loading; }, [this] { loadNextPage(); }});
    // The list under the titles of its columns, which show only when it is wide.
    auto* listBox = new QWidget(m_stack);
    listBox->setObjectName(QStringLiteral("directoryListBox"));
    auto* listColumn = new QVBoxLayout(listBox);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_list = new QListView(listBox);
    m_list->setObjectName(QStringLiteral("directoryList"));
    listColumn->addWidget(new DirectoryListHeader(m_list, listBox));
    listColumn->addWidget(m_list, 1);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DirectoryRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The progress row stands for no contact, so it must not reach contactAt().
        if (index.isValid() && !m_model->isProgressRow(index.row()))
            ouvrir(m_model->contactAt(index.row()));
    });
    m_stack->addWidget(listBox);
    QScrollBar* scroll = m_list->verticalScrollBar();
    // The maximum is read at each signal rather than once, since it grows as pages are appended.
    connect(scroll, &QScrollBar::valueChanged, this, [this, scroll](int value) { onScroll(value, scroll->maximum()); });

    if (m_options.mayRegister) {
        // The button is in no layout: it floats over the list, and resizeEvent() gives it its
        // place.
        auto* button = new QPushButton(icons::icon(u"person_add", theme::onBrandRed(), 20), QStringLiteral("Enregistrer"),
                                       this);
        button->setObjectName(QStringLiteral("directoryRegister"));
        theme::ZeryaTheme::makeRaised(button);
        connect(button, &QPushButton::clicked, this, [this] { enregistrerContact(); });
        m_registerButton = button;
    }

    render();
    // The task starts running at once, so m_options.fetch is called before the constructor
    // returns. It comes last because render(), called on the way, touches all the widgets made
    // above.
    loadNextPage();
}

ClientsDirectoryScreen::~ClientsDirectoryScreen() = default;

std::optional<models::AppUser> ClientsDirectoryScreen::user() const
{
    return m_options.user ? m_options.user() : std::nullopt;
}

QList<DirectoryContact> ClientsDirectoryScreen::shown() const
{
    // While a query stands, results that have not come yet count as an empty list, never as the
    // loaded contacts.
    if (m_query.isEmpty())
        return m_loaded;
    return m_results.value_or(QList<DirectoryContact>{});
}

QString ClientsDirectoryScreen::statusText() const
{
    // Silent until the first page has answered, as the body shows the loading page for the same
    // condition.
    if (m_firstLoad && m_loaded.isEmpty())
        return {};
    if (!m_query.isEmpty()) {
        if (m_searching)
            return QStringLiteral("Recherche…");
        return QStringLiteral("%1 résultat(s)").arg(m_results ? m_results->size() : 0);
    }
    if (m_scoped)
        return QStringLiteral("%1 client(s) de votre portefeuille").arg(m_loaded.size());
    // Counts what has been loaded, not what exists, so the ending is added as long as the server
    // may have more.
    QString text = QStringLiteral("%1 contact(s) chargé(s)").arg(m_loaded.size());
    if (m_hasMore)
        text += QStringLiteral(" — faites défiler pour la suite");
    return text;
}

QString ClientsDirectoryScreen::bodyState() const
{
    // The order sets the precedence. An error takes the whole body only when there is nothing to
    // show: if a further page fails after 50 contacts have loaded, the state stays "list".
    if (m_firstLoad && m_loaded.isEmpty())
        return QStringLiteral("loading");
    const bool empty = shown().isEmpty();
    if (m_error && empty)
        return QStringLiteral("error");
    return empty ? QStringLiteral("empty") : QStringLiteral("list");
}

QString ClientsDirectoryScreen::emptyText() const
{
    if (!m_query.isEmpty())
        return m_searching ? QStringLiteral("Recherche en cours…") : QStringLiteral("Aucun contact trouvé.");
    if (m_options.mayRegister)
        return QStringLiteral("Aucun client pour l'instant.\nTouchez « Enregistrer » pour ajouter votre premier prospect.");
    return QStringLiteral("Aucun contact enregistré.");
}

QString ClientsDirectoryScreen::titleOf(const DirectoryContact& c)
{
    if (!c.contactName.isEmpty())
        return c.contactName;
    // The phone is held without its plus sign, which is added for display only. The id is the last
    // resort, so that a row has a text to show.
    if (!c.phone.isEmpty())
        return QStringLiteral("+") + c.phone;
    return c.id;
}

QString ClientsDirectoryScreen::subtitleOf(const DirectoryContact& c)
{
    if (!c.entreprise.isEmpty())
        return c.entreprise;
    if (!c.phone.isEmpty())
        return QStringLiteral("+") + c.phone;
    return c.email;
}

QString ClientsDirectoryScreen::followedNote(const DirectoryContact& c)
{
    // The follower may have an id but no recorded name, and the sentence still has to read well.
    const QString who = c.assignedToName.isEmpty() ? QStringLiteral("un autre agent") : c.assignedToName;
    return QStringLiteral("Ce client est suivi par %1. Sa DISCUSSION lui reste réservée — mais votre travail sur le "
                          "terrain, lui, ne dépend pas de qui répond aux messages.")
        .arg(who);
}

void ClientsDirectoryScreen::onSearch(const QString& text)
{
    m_query = text.trimmed();
    // Lets go of the previous timer before another is set, so that quick typing ends in one
    // search, 350 ms after the last change.
    m_debounce = {};
    // The length is taken after trimming: "a " counts as one character and starts no search.
    if (m_query.size() >= 2) {
        // Raised before the timer fires, so that the status and the empty text already speak of a
        // search during the delay.
        m_searching = true;
        QPointer<ClientsDirectoryScreen> self(this);
        m_debounce = Clock::current().singleShot(kDebounceMs, [self] {
            if (self)
                self->runSearch();
        });
    } else {
        m_results.reset();
        // The model compares versions, not contents, so dropping the results needs a new number
        // just as new ones do.
        ++m_resultsVersion;
        m_searching = false;
    }
    render();
}

QCoro::Task<void> ClientsDirectoryScreen::loadNextPage()
{
    // The scroll handler, the model's pager and the error page can all get here. Without this
    // check two of them could fetch the same cursor and append the same contacts twice.
    if (m_loading || !m_hasMore)
        co_return;
    m_loading = true;
    m_error.reset();
    render();
    auto fetching = m_options.fetch(data::DirectoryRepository::kPageSize, m_cursor, QString());
    // A failure comes back as a value instead of an exception, so the flags below are reset on
    // both paths. m_hasMore and the cursor keep their values on failure, and a new call asks for
    // the same page.
    const Attempt<data::DirectoryPage> page = co_await attempt(this, std::move(fetching));
    if (page) {
        m_scoped = page->scoped;
        m_loaded += page->contacts;
        // An empty page has no last contact to read a key from, so the cursor stays where it was.
        if (!page->contacts.isEmpty())
            m_cursor = page->contacts.last().pagingKey();
        // A full page means there may be more. If the total is an exact multiple of the page size,
        // one further fetch returns nothing and ends the paging. A scoped answer is taken as
        // complete whatever its size.
        m_hasMore = !page->scoped && page->contacts.size() == data::DirectoryRepository::kPageSize;
    } else {
        m_error = failureText(page.error());
    }
    m_loading = false;
    m_firstLoad = false;
    render();
}

// Asks the local search first and the server only when that fails or finds nothing.
QCoro::Task<void> ClientsDirectoryScreen::runSearch()
{
    // Copied because m_query may change while the local search runs, and the server must be asked
    // for the same text.
    const QString query = m_query;
    // Each run takes a new number and compares it after every wait. If "ma" runs as 1 and "mar" as
    // 2, the late answer to "ma" finds 2 here and leaves without touching the state.
    const int generation = ++m_generation;
    const std::optional<models::AppUser> me = user();
    const QString uid = me ? me->uid : QString();
    const bool salesAgent = me && me->isCommercial();
    auto searching = m_options.searchLocal(query, uid, salesAgent);
    const Attempt<QList<DirectoryContact>> local = co_await attempt(this, std::move(searching));
    // The newer run owns m_searching and the results from now on, so this one returns without even
    // rendering.
    if (generation != m_generation)
        co_return;
    // A failure is silent: the server answers instead.
    if (local && !local->isEmpty()) {
        m_results = *local;
        ++m_resultsVersion;
        m_searching = false;
        render();
        co_return;
    }
    auto fetching = m_options.fetch(data::DirectoryRepository::kSearchLimit, QString(), query);
    const Attempt<data::DirectoryPage> page = co_await attempt(this, std::move(fetching));
    // Checked again, as another run may have started during this second wait.
    if (generation != m_generation)
        co_return;
    if (!page) {
        // The earlier results are kept, so bodyState() shows the error page only if there were
        // none.
        m_error = failureText(page.error());
    } else {
        m_results = page->contacts;
        ++m_resultsVersion;
        m_scoped = page->scoped;
    }
    m_searching = false;
    render();
}

void ClientsDirectoryScreen::onScroll(int value, int maximum)
{
    // Search results come as one list, with no next page to scroll to.
    if (!m_query.isEmpty())
        return;
    // Asks ahead of the view, which would only ask at the very end.
    if (value >= maximum - kPagingMargin && m_model->canFetchMore({}))
        m_model->fetchMore({});
}

// The contact is taken by value: it has to last through the claim, during which the model may
// replace its rows.
QCoro::Task<void> ClientsDirectoryScreen::ouvrir(DirectoryContact contact)
{
    const std::optional<models::AppUser> me = user();
    const QString uid = me ? me->uid : QString();
    const bool admin = me && me->isAdmin();
    const bool salesAgent = me && me->isCommercial();
    // An administrator never counts as shut out. Without a user the uid is empty, so any assigned
    // contact counts as followed by someone else.
    const bool followedByOther = !admin && !contact.assignedTo.isEmpty() && contact.assignedTo != uid;
    // Only a sales agent is stopped here; a user of another role goes on to the conversation,
    // without a claim since the contact already has a follower.
    if (followedByOther && salesAgent) {
        m_options.showFiche(contact);
        co_return;
    }
    // Claims only a contact nobody follows, and only for a known user who is no administrator, so
    // that an administrator looking at a conversation does not become its follower.
    if (!followedByOther && !admin && contact.assignedTo.isEmpty() && me) {
        auto claiming = m_options.claim(contact.id, uid, me->displayName);
        // Claimed or not, the conversation opens all the same.
        co_await attempt(this, std::move(claiming));
    }
    // This callback has no default: a screen built without it opens nothing.
    if (m_options.open)
        m_options.open(contact.id);
}

// Starts the directory over once the registration is done, rather than inserting the new client,
// whose place in the server's order is not known here.
QCoro::Task<void> ClientsDirectoryScreen::enregistrerContact()
{
    auto registering = m_options.registerContacts(this);
    co_await guarded(this, std::move(registering));
    m_loaded.clear();
    // The new number makes syncModel() replace the rows instead of comparing how many there are.
    ++m_loadedVersion;
    m_cursor.clear();
    m_hasMore = true;
    // Together with the emptied list this brings back the loading page until the first page
    // answers.
    m_firstLoad = true;
    m_results.reset();
    ++m_resultsVersion;
    m_search->clearQuietly();
    // Must go along with the field's text, or shown() would keep returning search results and the
    // reloaded contacts would stay out of sight.
    m_query.clear();
    m_debounce = {};
    m_searching = false;
    render();
    co_await loadNextPage();
}

void ClientsDirectoryScreen::runAction(const QString& key, const DirectoryContact& contact)
{
    // Read again at the moment of the choice, since the session may have ended while the sheet was
    // open.
    const std::optional<models::AppUser> me = user();
    if (!me)
        return;
    // The parameters common to the pages; each branch adds what its own page needs. A key that
    // matches no branch does nothing.
    QVariantMap params{{QStringLiteral("conversationId"), contact.id}, {QStringLiteral("tenantId"), m_options.tenantId},
                       {QStringLiteral("contactName"), contact.contactName}};
    if (key == QStringLiteral("encaisser")) {
        m_options.openScreen(QStringLiteral("OperationSheet"), params);
    } else if (key == QStringLiteral("contrat")) {
        params.insert(QStringLiteral("userName"), me->displayName);
        m_options.openScreen(QStringLiteral("ContractGenerator"), params);
    } else if (key == QStringLiteral("intervention")) {
        params.insert(QStringLiteral("userName"), me->displayName);
        params.insert(QStringLiteral("uid"), me->uid);
        m_options.openScreen(QStringLiteral("InterventionSheet"), params);
    } else if (key == QStringLiteral("proforma")) {
        params.insert(QStringLiteral("type"), QStringLiteral("proforma"));
        // A proforma is made out to the company when there is one, else to the contact.
        params.insert(QStringLiteral("partyName"), contact.entreprise.isEmpty() ? contact.contactName : contact.entreprise);
        params.insert(QStringLiteral("phone"), contact.phone);
        params.insert(QStringLiteral("email"), contact.email);
        params.insert(QStringLiteral("userName"), me->displayName);
        m_options.openScreen(QStringLiteral("TradeDocEditorScreen"), params);
    } else if (key == QStringLiteral("whatsapp")) {
        // A wa.me link takes the number as bare digits, without plus sign or spaces.
        const QString digits = asciiDigitsOf(contact.phone);
        if (digits.size() >= 8)
            QDesktopServices::openUrl(QUrl(QStringLiteral("https://wa.me/") + digits));
    }
}

void ClientsDirectoryScreen::ficheSheet(const DirectoryContact& contact)
{
    const std::optional<models::AppUser> me = user();
    // The pointer into the local copy is used only during this call; without a user the sheet
    // carries no actions.
    const QList<FieldAction> actions = fieldActionsFor(me ? &*me : nullptr, contact.phone);
    // The builder holds its own copies of the contact and the actions, so it does not depend on
    // the caller's reference.
    SheetBuilder builder = [contact, actions](ZeryaSheet& sheet) -> QWidget* {
        auto* body = new QWidget();
        body->setObjectName(QStringLiteral("directoryFiche"));
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::l);
        auto* head = new QHBoxLayout();
        head->addWidget(new ContactAvatar(contact.initials(), std::nullopt, 22, body));
        auto* name = new QLabel(contact.contactName.isEmpty() ? QStringLiteral("+") + contact.phone : contact.contactName,
                                body);
        // A label guesses the format by default; this shows a name that contains markup exactly as
        // it was typed.
        name->setTextFormat(Qt::PlainText);
        QFont big = name->font();
        big.setPixelSize(theme::text::headline);
        big.setBold(true);
        name->setFont(big);
        head->addWidget(name, 1);
        v->addLayout(head);
        const QList<QPair<QString, QString>> lines = {
            {QStringLiteral("business"), contact.entreprise},
            {QStringLiteral("phone"), contact.phone.isEmpty() ? QString() : QStringLiteral("+") + contact.phone},
            {QStringLiteral("email"), contact.email}};
        for (const auto& [icon, text] : lines) {
            // A missing fact leaves no row, not even its icon.
            if (text.isEmpty())
                continue;
            auto* row = new QHBoxLayout();
            auto* glyph = new QLabel(body);
            // The glyph is drawn in a theme colour, so it goes through follow() instead of being
            // set just once.
            theme::ZeryaTheme::follow(glyph, [glyph, icon] {
                icons::setGlyph(glyph, icon, theme::ZeryaTheme::current().hint, 18);
            });
            row->addWidget(glyph);
            auto* label = new QLabel(text, body);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            row->addWidget(label, 1);
            v->addLayout(row);
        }
        auto* note = greyLine(followedNote(contact), body);
        note->setObjectName(QStringLiteral("directoryFicheNote"));
        note->setWordWrap(true);
        v->addWidget(note);
        v->addWidget(theme::ZeryaTheme::divider(body));
        // The buttons reach the sheet through a pointer that empties itself if the sheet is
        // destroyed first.
        QPointer<ZeryaSheet> owner(&sheet);
        for (const FieldAction& action : actions) {
            auto* button = new QPushButton(icons::icon(action.icon, theme::brandRed(), 20), action.label, body);
            button->setObjectName(QStringLiteral("directoryAction_") + action.key);
            button->setFlat(true);
            button->setStyleSheet(
                QStringLiteral("text-align:left;padding:%1px %2px;").arg(theme::space::s).arg(theme::space::xs));
            const QString key = action.key;
            QObject::connect(button, &QPushButton::clicked, body, [owner, key] {
                // The sheet closes with the key as its result; the action itself is run by the
                // screen, below.
                if (owner)
                    owner->pop(key);
            });
            v->addWidget(button);
        }
        return body;
    };
    QPointer<ClientsDirectoryScreen> self(this);
    // A sheet closed without a choice gives an invalid value, and nothing runs. The screen may
    // also be gone by then, hence the guarded pointer.
    QCoro::connect(showZeryaSheet(this, builder), this, [self, contact](const QVariant& chosen) {
        if (self && chosen.isValid())
            self->runAction(chosen.toString(), contact);
    });
}

void ClientsDirectoryScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_registerButton) {
        // The size is settled first because the position is computed from it. On an 800 by 600
        // screen, a button of 140 by 40 goes to 644, 544, which leaves 16 pixels on the right and
        // below.
        m_registerButton->adjustSize();
        m_registerButton->move(width() - m_registerButton->width() - 16, height() - m_registerButton->height() - 16);
        // Keeps the button above the list, which fills the same area.
        m_registerButton->raise();
    }
}

// The one place where the fields reach the widgets, so a change of state shows only after a call
// to it.
void ClientsDirectoryScreen::render()
{
    const QString status = statusText();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_statusRing->setVisible(!status.isEmpty() && (m_searching || m_loading));
    // Done before the page is chosen, so that the list already has its rows when it comes up.
    syncModel();
    const QString state = bodyState();
    if (state == QStringLiteral("loading")) {
        m_stack->setCurrentWidget(m_loadingPage);
    } else if (state == QStringLiteral("error")) {
        m_errorLabel->setText(m_error.value_or(QString()));
        m_stack->setCurrentWidget(m_errorPage);
    } else if (state == QStringLiteral("empty")) {
        m_emptyLabel->setText(emptyText());
        m_stack->setCurrentWidget(m_emptyLabel);
    } else {
        // The stack holds the box around the list, not the list itself, so that the column titles
        // come along.
        m_stack->setCurrentWidget(m_list->parentWidget());
    }
}

void ClientsDirectoryScreen::syncModel()
{
    const bool showLoaded = m_query.isEmpty();
    // Names what the model should show: which of the two lists, and which version of it. The
    // initial value has version -1, which matches neither list, so the first call always resets.
    const std::pair<bool, int> shows{showLoaded, showLoaded ? m_loadedVersion : m_resultsVersion};
    // Fewer loaded contacts than rows also means the list was started over, and appending could
    // not mend that.
    if (shows != m_modelShows || (showLoaded && m_model->contactCount() > m_loaded.size())) {
        m_model->reset(shown());
        m_modelShows = shows;
    } else if (showLoaded && m_model->contactCount() < m_loaded.size()) {
        // Only the tail is added: with 50 rows and 100 loaded contacts, the last 50 are appended.
        // The rows already there are left alone, so the user keeps the place in the list.
        m_model->append(m_loaded.mid(m_model->contactCount()));
    }
    // Search results never announce a further page, even when the loaded list has one.
    m_model->setMore(showLoaded && m_hasMore);
    ensureListProgress(m_list, DirectoryListModel::ProgressRole, 24);
}

} // namespace zerya::ui
