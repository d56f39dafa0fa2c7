/*
 * Builds the cash screen once, in the constructor, then fills it from the signals of the CashBook
 * it owns. The screen holds the filters (branch, period, agent); ecouter() hands them to the book,
 * and the book's signals come back to redraw(), which rebuilds everything, or to periodeRecue(),
 * which may pass single changes to suivre() so that only what moved is rebuilt. Figures and
 * history join the recorded entries with those still queued for sending, leaving out a queued one
 * whose key the book has already recorded. Nothing is listened to until demarrer() finds a
 * signed-in user with a company. User actions run as coroutines launched through startTask().
 */
#include "cash/ui/cash_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "cash/state/cash_book.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "sync/argent_en_file.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/paged_rows.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/bouton_en_file.h"
#include "widgets/sheets/date_range_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <tuple>
#include <utility>

namespace zerya::ui {

using models::CashBalance;
using models::CashEntry;

namespace {

// Read from the theme at each call, so a sheet opened after a theme change gets the new colour.
QColor cashScreenHint()
{
    return theme::ZeryaTheme::current().hint;
}

QLabel* cashScreenText(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

// A chip: a checkable pill; `selected` draws it filled.
QToolButton* cashScreenChip(const QString& text, bool selected, QWidget* parent)
{
    auto* chip = new QToolButton(parent);
    chip->setText(text);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& t) {
        // The four-value arg() fills %1 to %4 in one pass; each later arg() takes the lowest
        // marker left, so radius, vertical and horizontal padding must follow in that order for
        // %5, %6 and %7.
        return QStringLiteral("QToolButton{border:1px solid %1;border-radius:%5px;padding:%6px %7px;}"
                              "QToolButton:checked{background:%2;color:%3;border-color:%2;}"
                              "QToolButton:disabled{color:%4;}")
            .arg(theme::css(t.divider), theme::css(theme::brandRed()), theme::css(theme::onBrandRed()),
                 theme::css(t.hint))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    });
    return chip;
}


// Reserves a fixed place in the column: an empty holder whose inner layout is returned. The build
// methods clear and refill that layout, so a section can vanish and come back without disturbing
// the order of its neighbours.
QVBoxLayout* cashScreenSlot(QVBoxLayout* into, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* lay = new QVBoxLayout(holder);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    into->addWidget(holder);
    return lay;
}

} // namespace

QString CashScreen::noMovementText(bool embedded)
{
    // The embedded server books a sale's payments in the drawer as it records the sale.
    return embedded ? QStringLiteral("Aucun mouvement. Les ventes entrent en caisse dès leur enregistrement.")
                    : QStringLiteral("Aucun mouvement. Les ventes entrent en caisse une fois envoyées vers Dosra.");
}

CashScreen::CashScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("cashScreen"));
    // Owned by the screen through its parent. The signals are connected before demarrer() starts
    // the book, so that none of its first answers is missed.
    m_book = new cash::CashBook({m_deps.documents, m_deps.client, m_deps.readLimits, m_deps.embedded}, this);
    connect(m_book, &cash::CashBook::changed, this, &CashScreen::redraw);
    connect(m_book, &cash::CashBook::branchesRead, this, &CashScreen::villesLues);
    connect(m_book, &cash::CashBook::periodArrived, this, &CashScreen::periodeRecue);
    connect(m_book, &cash::CashBook::openingRead, this, [this] {
        // Only the cards show the opening: the history stays as it is.
        buildBalances();
        emit redrawn();
    });
    // The user's own requests have their own signal; only their section is rebuilt, and the
    // balances and history are left alone.
    connect(m_book, &cash::CashBook::mineChanged, this, [this] {
        buildRequests();
        emit redrawn();
    });
    // The three sheets can be supplied through Deps; the real ones fill only the gaps. After this
    // block geste() may call any of them without testing for null.
    if (!m_deps.depense)
        m_deps.depense = [](QWidget* from, CashSheetArgs args) { return CashSheets::expense(from, std::move(args)); };
    if (!m_deps.entree)
        m_deps.entree = [](QWidget* from, CashSheetArgs args) { return CashSheets::income(from, std::move(args)); };
    if (!m_deps.change)
        m_deps.change = [](QWidget* from, CashSheetArgs args) { return CashSheets::exchange(from, std::move(args)); };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* queue = new BoutonEnFile(m_deps.context.auth, false, this);
    m_report = new QToolButton(this);
    m_report->setObjectName(QStringLiteral("cashReport"));
    m_report->setAutoRaise(true);
    theme::ZeryaTheme::follow(m_report, [report = m_report] {
        report->setIcon(icons::icon(u"picture_as_pdf", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    m_report->setToolTip(QStringLiteral("Rapport de caisse"));
    // Disabled until redraw() finds a company, at least one branch and the right to see totals.
    m_report->setEnabled(false);
    connect(m_report, &QToolButton::clicked, this, [this] { startTask(rapport()); });
    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("cashOptions"));
    m_options->setAutoRaise(true);
    theme::ZeryaTheme::follow(m_options, [options = m_options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_options);
    menu->setObjectName(QStringLiteral("cashOptionsMenu"));
    m_options->setMenu(menu);
    // Filled each time it opens, so the count of pending expenses is that of the moment.
    connect(menu, &QMenu::aboutToShow, this, &CashScreen::remplirMenu);
    m_options->hide();

    m_bar = new ZeryaAppBar(QStringLiteral("Caisse - Toutes les succursales"), {queue, m_report, m_options}, nullptr,
                            m_deps.showBack, this);
    m_bar->setObjectName(QStringLiteral("cashAppBar"));
    connect(m_bar, &ZeryaAppBar::backRequested, this, &CashScreen::closeRequested);
    if (m_deps.onBack)
        connect(this, &CashScreen::closeRequested, this, m_deps.onBack);
    root->addWidget(m_bar);

    // Shares the space under the bar with the scroll area: redraw() shows exactly one of the two,
    // according to whether the book has a repository.
    m_noCompany = new QLabel(ui::texts::aucuneEntreprise(), this);
    m_noCompany->setObjectName(QStringLiteral("cashNoCompany"));
    m_noCompany->setAlignment(Qt::AlignCenter);
    root->addWidget(m_noCompany, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("cashScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_scroll = scroll;
    // The history grows a page at a time as the user nears the bottom, instead of building a
    // widget for each entry up front.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, scroll] {
        if (nearScrollEnd(scroll))
            addHistoryRows(kRowsPerPage);
    });
    auto* content = new QWidget(scroll);
    auto* lay = new QVBoxLayout(content);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::xl);
    lay->setSpacing(theme::space::m);
    // From here on the order of creation is the order on screen: branches, agents, notices,
    // balances, buttons, requests, history.
    m_chips = cashScreenSlot(lay, content);
    m_agents = cashScreenSlot(lay, content);
    m_noBranch = cashScreenText(QStringLiteral("Aucune succursale. Créez-en une dans Réglages → Succursales : une "
                                               "caisse se tient toujours quelque part."),
                                content, QStringLiteral("cashNoBranch"));
    lay->addWidget(m_noBranch);

    m_warning = new QFrame(content);
    m_warning->setObjectName(QStringLiteral("cashTruncated"));
    // The selector names the frame, so the tint and the rounding do not spread to the icon and the
    // text inside it.
    m_warning->setStyleSheet(QStringLiteral("#cashTruncated{background:%1;border-radius:%2px;}")
                                 .arg(theme::css(QColor::fromRgbF(theme::warningOrange().redF(),
                                                                  theme::warningOrange().greenF(),
                                                                  theme::warningOrange().blueF(), 0.12)))
                                 .arg(theme::radius::m));
    {
        auto* row = new QHBoxLayout(m_warning);
        row->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        auto* icon = new QLabel(m_warning);
        icon->setPixmap(icons::pixmap(u"warning_amber", theme::warningOrange(), 20));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(cashScreenText(
                           QStringLiteral("Cette période dépasse ce que l'écran peut suivre en direct : les soldes "
                                          "ci-dessous sont incomplets. Choisissez une période plus courte, ou éditez "
                                          "le rapport PDF — lui lit tout."),
                           m_warning, QStringLiteral("cashTruncatedText")),
                       1);
    }
    lay->addWidget(m_warning);
    m_balances = cashScreenSlot(lay, content);

    m_actions = new QWidget(content);
    m_actions->setObjectName(QStringLiteral("cashActions"));
    {
        auto* row = new QHBoxLayout(m_actions);
        row->setContentsMargins(0, 0, 0, 0);
        const struct {
            const char* name;
            const char* label;
            const char16_t* icon;
            Geste kind;
        } buttons[] = {
            {"cashDepense", "Dépense", u"remove_circle_outline", Geste::depense},
            {"cashEntree", "Entrée", u"add_circle_outline", Geste::entree},
            {"cashChange", "Change", u"swap_horiz", Geste::change},
        };
        for (const auto& b : buttons) {
            auto* button = new QPushButton(icons::icon(QStringView(b.icon), theme::brandRed(), 20),
                                           QString::fromUtf8(b.label), m_actions);
            button->setObjectName(QString::fromLatin1(b.name));
            theme::ZeryaTheme::makeOutlined(button);
            // A copy for the handler: b refers to a local array that is gone once the constructor
            // returns.
            const Geste kind = b.kind;
            connect(button, &QPushButton::clicked, this, [this, kind] { startTask(geste(kind)); });
            row->addWidget(button, 1);
        }
    }
    lay->addWidget(m_actions);
    m_requests = cashScreenSlot(lay, content);

    m_history = new QWidget(content);
    m_history->setObjectName(QStringLiteral("cashHistory"));
    {
        auto* hl = new QVBoxLayout(m_history);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->setSpacing(theme::space::s);
        auto* head = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("Historique"), m_history);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
        head->addWidget(title);
        head->addStretch(1);
        m_filter = new QPushButton(icons::icon(u"filter_list", theme::brandRed(), 18), QStringLiteral("Filtrer"),
                                   m_history);
        m_filter->setObjectName(QStringLiteral("cashFilter"));
        theme::ZeryaTheme::makeTextButton(m_filter);
        connect(m_filter, &QPushButton::clicked, this, [this] { startTask(choisirPeriode()); });
        head->addWidget(m_filter);
        hl->addLayout(head);
        m_periodText = new QLabel(m_history);
        m_periodText->setObjectName(QStringLiteral("cashPeriodText"));
        theme::ZeryaTheme::setTextRole(m_periodText, theme::TextRole::hint);
        hl->addWidget(m_periodText);
        m_search = new ZeryaSearchField(
            [this](const QString& text) {
                // Kept trimmed and in lower case, so typing "  Loyer " searches for "loyer".
                m_recherche = text.trimmed().toLower();
                m_historyBuilt = 0; // a new search starts at its first page
                buildHistory();
                emit redrawn();
            },
            QStringLiteral("Libellé, bénéficiaire, motif, n° de pièce, agent…"), {}, {}, m_history);
        m_search->setObjectName(QStringLiteral("cashSearch"));
        hl->addWidget(m_search);
        auto* rows = new QWidget(m_history);
        m_rows = new QVBoxLayout(rows);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(theme::space::s);
        hl->addWidget(rows);
    }
    lay->addWidget(m_history);
    lay->addStretch(1);
    scroll->setWidget(readableColumn(content, scroll));
    root->addWidget(scroll, 1);

    // The desktop's pull to refresh.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // Reads the opening balance again for the current filters. The entries need no such call, as
    // they arrive through the book's listening.
    connect(refresh, &QShortcut::activated, this, [this] { startTask(load()); });

    // The screen may be built before the sign-in is complete. Each change of the session tries
    // again, and demarrer() ignores the calls that come once the book has started.
    if (auto* auth = m_deps.context.auth)
        connect(auth, &state::AuthController::changed, this, &CashScreen::demarrer);
    demarrer();
    // demarrer() returns without drawing when there is no user yet; this call then shows the "no
    // company" text instead of an unset screen.
    redraw();
}

CashScreen::~CashScreen() = default;

// Launches a coroutine that nobody awaits. Its end is tied to this screen with an empty callback,
// as the tasks report their own results.
void CashScreen::startTask(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

// Asks the session rather than the book, and requires the session's company to be the book's: an
// administrator of another company does not count.
bool CashScreen::estAdminMaintenant() const
{
    const auto* auth = m_deps.context.auth;
    return auth && auth->user() && auth->user()->tenantId == m_book->tenantId() && auth->user()->isAdmin();
}

// Starts the book at most once, and only for a user who belongs to a company. The initial branch
// is set before start(), so it is in place when villesLues() is called and begins listening.
void CashScreen::demarrer()
{
    const auto* auth = m_deps.context.auth;
    if (!auth || !auth->user() || m_book->started())
        return;
    const models::AppUser& user = *auth->user();
    if (user.tenantId.isEmpty())
        return;
    m_ville = m_deps.initialCity;
    m_book->start(user, user.cashCities);
    redraw();
}

// Settles the branch now that the list is known. For an administrator an empty m_ville means all
// branches and is left alone. Others must stand on one of their own: with branches A and B, an
// empty choice or an unknown C becomes A. With no branch at all it stays empty.
void CashScreen::villesLues()
{
    if (!m_book->isAdmin() && (m_ville.isEmpty() || !m_book->villes().contains(m_ville)))
        m_ville = m_book->villes().isEmpty() ? QString() : m_book->villes().first();
    ecouter();
}

// The one place where the period becomes two bounds; the listening, the opening balance and the
// dates proposed for the report all come from here and so agree.
cash::Bornes CashScreen::bornesActuelles() const
{
    return cash::bornes(m_periode, m_plage);
}

// To be called after a change of branch or period, since both decide which entries the book
// follows. A change of agent does not pass here: filtreAgent() sorts the entries already held and
// only reads the opening again.
void CashScreen::ecouter()
{
    const cash::Bornes b = bornesActuelles();
    m_book->listen(m_ville, b.start, b.end, m_agentUid);
}

// Takes in a new state of the period. The cached authors are reviewed first, because redraw() and
// suivre() both end up reading them through auteurs(). Then a whole period redraws everything,
// while a list of steps goes to the cheaper suivre().
void CashScreen::periodeRecue(const data::CashPeriod& period, bool whole)
{
    revoirAuteurs(period, whole);
    // The chosen agent has no entry left in what was received, for instance after a change of
    // branch. Their chip would no longer exist to be unselected, so the filter is dropped and the
    // opening read again for everyone.
    if (!m_agentUid.isEmpty() && !m_book->kept().hasAuthor(m_agentUid)) {
        m_agentUid.clear();
        m_agentName.clear();
        startTask(load());
        redraw();
    } else if (whole) {
        redraw();
    } else {
        suivre(period.steps);
    }
}

// Not a coroutine itself: the filters are read at the moment of the call, and the task of
// readOpening() is simply handed on.
QCoro::Task<void> CashScreen::load()
{
    return m_book->readOpening(bornesActuelles().start, m_ville, m_agentUid, false);
}

// The queued operations that the book does not hold yet. Between the sending of an operation and
// its leaving the queue it exists on both sides; its key tells, and it is left out here so that it
// is not counted twice. One without a key cannot be matched and is kept.
QList<CashEntry> CashScreen::lignesEnFile() const
{
    QList<models::ArgentEnFile> waiting;
    for (const auto& q : m_book->enFile())
        if (q.uniqueKey.isEmpty() || !m_book->kept().booked(q.uniqueKey))
            waiting << q;
    return sync::journalAvecLaFile({}, waiting);
}

// The history's entries for the chosen agent, or all of them. With an empty queue, or one whose
// operations are all recorded, the merge is skipped.
QList<CashEntry> CashScreen::lignes() const
{
    // Nothing to fold in: the recorded entries, already by `at`, shared.
    const bool nothingQueued = std::all_of(m_book->enFile().cbegin(), m_book->enFile().cend(), [this](const auto& q) {
        return !q.uniqueKey.isEmpty() && m_book->kept().booked(q.uniqueKey);
    });
    const QList<CashEntry> recorded = m_book->entrees().toList();
    QList<CashEntry> all = nothingQueued ? recorded : sync::journalAvecLaFile(recorded, m_book->enFile());
    if (m_agentUid.isEmpty())
        return all;
    QList<CashEntry> kept;
    // Queued entries pass whatever the agent chosen, as they do in fluxDuLivre(), so the rows and
    // the figures above them cover the same operations.
    for (const auto& e : all)
        if (e.queued || e.byUid == m_agentUid)
            kept << e;
    return kept;
}

// Decides whether the cached list of authors still holds, so that one more entry does not mean
// going through the whole period again. It only lowers the flag; auteurs() does the reading when
// next asked.
void CashScreen::revoirAuteurs(const data::CashPeriod& period, bool whole)
{
    if (whole) {
        m_auteursLus = false;
        return;
    }
    // The authors change only with an entry that named one, an older one of
    // theirs, or a new author.
    for (const data::CashEntryStep& step : period.steps) {
        // Once one step has spoiled the list, the others cannot make it good again.
        if (!m_auteursLus)
            return;
        if (!step.arrived) {
            // An entry that left matters only if it is the one from which an author was taken:
            // that author may now have a later first entry, another name, or none at all.
            m_auteursLus = std::none_of(m_auteurs.cbegin(), m_auteurs.cend(),
                                        [&](const Auteur& a) { return a.entryId == step.id; });
            continue;
        }
        const CashEntry& e = period.lignes.at(step.at);
        if (e.byUid.isEmpty())
            continue;
        const auto it =
            std::find_if(m_auteurs.cbegin(), m_auteurs.cend(), [&](const Auteur& a) { return a.uid == e.byUid; });
        // Say an author was taken from an entry of 10:00. Another of theirs at 11:00 changes
        // nothing. One at 09:00 becomes their oldest, which can change the name and the order, so
        // the list is read again; so does an entry at the same instant, or by an unknown author.
        m_auteursLus = it != m_auteurs.cend() && e.at > it->at;
    }
}

// The distinct authors of the period in order of first appearance, each with the entry that
// introduced them, which revoirAuteurs() relies on. The list is kept between calls and read again
// only when the flag is down.
QList<QPair<QString, QString>> CashScreen::auteurs() const
{
    if (!m_auteursLus) {
        m_auteurs.clear();
        // The kept totals know how many there are: the oldest entries name them all.
        const qsizetype authors = m_book->kept().authorCount();
        // Stops as soon as the known number of authors is reached: with three authors who all
        // appear in the first twenty entries, the thousands after them are not visited.
        for (const auto& e : m_book->entrees()) {
            if (m_auteurs.size() == authors)
                break;
            if (e.byUid.isEmpty())
                continue;
            const auto it =
                std::find_if(m_auteurs.cbegin(), m_auteurs.cend(), [&](const Auteur& a) { return a.uid == e.byUid; });
            // An author without a name is shown by their identifier, so that their chip is never
            // blank.
            if (it == m_auteurs.cend())
                m_auteurs.append({e.byUid, e.byName.isEmpty() ? e.byUid : e.byName, e.id, e.at});
        }
        m_auteursLus = true;
    }
    QList<QPair<QString, QString>> out;
    out.reserve(m_auteurs.size());
    for (const Auteur& a : std::as_const(m_auteurs))
        out.append({a.uid, a.name});
    return out;
}

// The branch and, if one is chosen, the agent, as in "Toutes les succursales / Awa". The title and
// the report share it.
QString CashScreen::perimetre() const
{
    QString text = m_ville.isEmpty() ? ui::texts::toutesLesSuccursales() : m_ville;
    if (!m_agentUid.isEmpty())
        text += QStringLiteral(" / ") + m_agentName;
    return text;
}

QString CashScreen::titre() const
{
    return QStringLiteral("Caisse - ") + perimetre();
}

// Choosing the branch already on view does nothing, which spares a new listening. The agent filter
// is kept for now; periodeRecue() drops it if that agent has no entry in the new branch.
void CashScreen::choisirVille(const QString& city)
{
    if (city == m_ville)
        return;
    m_ville = city;
    ecouter();
}

// The opening balance depends on the agent, so it is read again, while the redraw at once filters
// the entries already held. An empty uid means everyone and clears the name with it.
void CashScreen::filtreAgent(const QString& uid, const QString& name)
{
    if (uid == m_agentUid)
        return;
    m_agentUid = uid;
    m_agentName = uid.isEmpty() ? QString() : name;
    startTask(load());
    redraw();
}

// Changes the filters only once every answer is in: giving up at the list, or at the range dialog
// that follows it, leaves the former period and range untouched.
QCoro::Task<void> CashScreen::choisirPeriode()
{
    const cash::Periode current = m_periode;
    SheetOptions options;
    options.showDragHandle = true;
    const SheetBuilder periodRows = [current](ZeryaSheet& sheet) {
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("cashPeriodSheet"));
            auto* lay = new QVBoxLayout(box);
            lay->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::m);
            for (const cash::Periode p : cash::periodes()) {
                auto* row = new QPushButton(
                    icons::icon(p == cash::Periode::plage ? u"date_range" : u"calendar_today", cashScreenHint(), 20),
                    cash::periodeLabel(p), box);
                row->setObjectName(QStringLiteral("cashPeriod_%1").arg(int(p)));
                theme::ZeryaTheme::makeTextButton(row);
                if (p == current) {
                    auto* inside = new QHBoxLayout(row);
                    inside->setContentsMargins(0, 0, theme::space::m, 0);
                    inside->addStretch(1);
                    auto* check = new QLabel(row);
                    check->setObjectName(QStringLiteral("cashPeriodCheck"));
                    check->setPixmap(icons::pixmap(u"check", theme::brandRed(), 20));
                    inside->addWidget(check);
                }
                // Popped as an int. A period whose value is 0 is still a valid QVariant, so the
                // test below takes only a dismissed sheet for no answer.
                QObject::connect(row, &QPushButton::clicked, box, [&sheet, p] { sheet.pop(int(p)); });
                lay->addWidget(row);
            }
            return box;
    };
    QCoro::Task<QVariant> asking = showZeryaSheet(this, periodRows, options);
    const QVariant picked = co_await guarded(this, std::move(asking));
    if (!picked.isValid())
        co_return;
    const auto chosen = cash::Periode(picked.toInt());
    if (chosen == cash::Periode::plage) {
        const QDate today = zerya::now().date();
        const QString help = QStringLiteral("Période de la caisse");
        const QDate firstDay(today.year() - 3, 1, 1);
        // Opens on the range chosen last time, if there is one, even when another period has been
        // used since.
        const std::optional<DateRange> initial = m_plage ? m_plage : std::optional<DateRange>(plageDuJour());
        QCoro::Task<std::optional<DateRange>> picking = DateRangeDialog::pick(this, help, firstDay, today, initial);
        const std::optional<DateRange> range = co_await guarded(this, std::move(picking));
        if (!range)
            co_return;
        // Set before m_periode and before ecouter(), which computes the bounds from both.
        m_plage = range;
    }
    m_periode = chosen;
    ecouter();
}

// Finds the one branch an entry will belong to, and asks only if there is a doubt: the branch on
// view, else the only one there is, else the user's pick. The result is empty when the sheet is
// dismissed, and geste() stops on that.
QCoro::Task<QString> CashScreen::demanderSuccursale()
{
    // Copies: GCC 12 moves from a member named by co_return.
    if (!m_ville.isEmpty()) {
        const QString selected = m_ville;
        co_return selected;
    }
    if (m_book->villes().size() == 1) {
        const QString only = m_book->villes().first();
        co_return only;
    }
    const QStringList villes = m_book->villes();
    const SheetBuilder branchRows = [villes](ZeryaSheet& sheet) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("cashBranchSheet"));
        auto* lay = new QVBoxLayout(box);
        lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
        auto* title = new QLabel(QStringLiteral("Dans quelle caisse ?"), box);
        QFont f = title->font();
        f.setBold(true);
        f.setPixelSize(theme::text::title);
        title->setFont(f);
        lay->addWidget(title);
        lay->addWidget(cashScreenText(QStringLiteral("Une écriture appartient toujours à un tiroir précis — c'est lui "
                                                     "qu'on comptera ce soir."),
                                      box, QStringLiteral("cashBranchNote")));
        for (const QString& v : villes) {
            auto* row = new QPushButton(icons::icon(u"storefront", cashScreenHint(), 20), v, box);
            row->setObjectName(QStringLiteral("cashBranchRow"));
            theme::ZeryaTheme::makeTextButton(row);
            QObject::connect(row, &QPushButton::clicked, box, [&sheet, v] { sheet.pop(v); });
            lay->addWidget(row);
        }
        return box;
    };
    const QVariant picked = co_await showZeryaSheet(this, branchRows);
    co_return picked.isValid() ? picked.toString() : QString();
}

// The common path of the three buttons: find the branch, open the matching sheet, redraw if
// something was written. Each wait may outlast the screen, hence guarded() around both.
QCoro::Task<void> CashScreen::geste(Geste kind)
{
    if (!m_book->repository())
        co_return;
    const QString city = co_await guarded(this, demanderSuccursale());
    if (city.isEmpty())
        co_return;
    // isAdmin starts false and is set for an expense alone, the one operation here whose sheet is
    // given the role. The income sheet is the default opener, replaced for the two other kinds.
    CashSheetArgs args{*m_book->repository(), city, m_book->uid(), m_book->name(), false};
    SheetOpener opener = m_deps.entree;
    if (kind == Geste::depense) {
        args.isAdmin = m_book->isAdmin();
        opener = m_deps.depense;
    } else if (kind == Geste::change) {
        opener = m_deps.change;
    }
    QCoro::Task<bool> writing = opener(this, std::move(args));
    const bool wrote = co_await guarded(this, std::move(writing));
    if (wrote)
        redraw();
}

void CashScreen::ouvrirAttente()
{
    // The menu only offers it to administrators; the role is read again here.
    if (!estAdminMaintenant())
        return;
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    openPage(QStringLiteral("PendingExpensesScreen"), args, this);
}

void CashScreen::remplirMenu()
{
    QMenu* menu = m_options->menu();
    // QMenu deletes the actions it owns on clear(), and their connections go with them, so opening
    // the menu again and again does not pile up handlers.
    menu->clear();
    const QString subtitle = m_book->pendingCount() == 0
                                 ? QStringLiteral("Rien en attente")
                                 : QString::number(m_book->pendingCount()) + QStringLiteral(" dépense(s) en attente");
    // The same text serves as subtitle and with the badge, so the count is given alike in both.
    IconMenuItem* attente = IconMenuItem::add(menu, QStringLiteral("attente"), u"pending_actions",
                                              QStringLiteral("Dépenses à valider"), subtitle);
    attente->setBadge(m_book->pendingCount(), subtitle);
    connect(attente->action(), &QAction::triggered, this, &CashScreen::ouvrirAttente);
    QWidgetAction* reglages = IconMenuItem::add(menu, QStringLiteral("reglages"), u"settings",
                                                QStringLiteral("Réglages de la caisse"),
                                                QStringLiteral("Validation des dépenses, pièce justificative"))
                                  ->action();
    connect(reglages, &QAction::triggered, this, [this] { startTask(ouvrirReglages()); });
}

// Brings the whole screen in line with the book and the filters. Each way out emits redrawn, so a
// listener hears of a redraw without a company too.
void CashScreen::redraw()
{
    m_bar->setTitle(titre());
    const bool hasRepo = m_book->repository().has_value();
    m_noCompany->setVisible(!hasRepo);
    m_scroll->setVisible(hasRepo);
    m_options->setVisible(hasRepo && m_book->isAdmin());
    m_report->setEnabled(hasRepo && !m_book->villes().isEmpty() && m_book->seesTotals());
    // Without a repository the scroll area is hidden, and its sections are not worth building.
    if (!hasRepo) {
        emit redrawn();
        return;
    }
    buildChips();
    buildAgents();
    // "No branch" is announced only after the branches have been read; before that an empty list
    // just means that the answer has not come.
    const bool noBranch = m_book->villesLues() && m_book->villes().isEmpty();
    const bool body = !m_book->villes().isEmpty();
    m_noBranch->setVisible(noBranch);
    m_warning->setVisible(body && m_book->seesTotals() && m_book->tronque());
    buildBalances();
    m_actions->setVisible(body);
    buildRequests();
    m_history->setVisible(body && m_book->seesTotals());
    buildHistory();
    emit redrawn();
}

// The light counterpart of redraw(), for a few entries that came or went. Each section is compared
// with what it last showed and rebuilt only on a difference, so a busy day does not rebuild every
// widget at each sale.
void CashScreen::suivre(const QList<data::CashEntryStep>& steps)
{
    // Branches, requests and the loading state do not follow the entries.
    m_warning->setVisible(!m_book->villes().isEmpty() && m_book->seesTotals() && m_book->tronque());
    if (auteurs() != m_agentsShown)
        buildAgents();
    // Both the opening and the flows must match what the cards show for them to be left alone.
    // With no figures recorded as shown, the cards are built as soon as there is a branch and the
    // totals may be seen.
    if (m_soldesShown) {
        const models::CashFlows flows = fluxDuLivre();
        if (!(m_soldesShown->ouverture == m_book->ouverture() && m_soldesShown->flux.entrees == flows.entrees
              && m_soldesShown->flux.sorties == flows.sorties))
            buildBalances();
    } else if (!m_book->villes().isEmpty() && m_book->seesTotals()) {
        buildBalances();
    }
    // suivreHistorique() answers false when it did not apply the steps to the rows on view; the
    // list is then built in full.
    if (!suivreHistorique(steps))
        buildHistory();
    emit redrawn();
}

void CashScreen::buildChips()
{
    clearLayout(m_chips);
    // A single branch leaves nothing to choose, except for an administrator, who also has the "all
    // branches" chip.
    if (!(m_book->isAdmin() || m_book->villes().size() >= 2))
        return;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("cashBranchChips"));
    auto* flow = new FlowLayout(box, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    if (m_book->isAdmin()) {
        auto* all = cashScreenChip(ui::texts::toutesLesSuccursales(), m_ville.isEmpty(), box);
        all->setObjectName(QStringLiteral("cashChipAll"));
        all->setEnabled(!m_book->isLoading());
        // A click has already toggled the checkable chip. When it was the one selected, nothing
        // changes in the filters, and the redraw is there to show it checked again. The branch
        // chips below do the same.
        connect(all, &QToolButton::clicked, this, [this] {
            if (!m_ville.isEmpty())
                choisirVille(QString());
            else
                redraw();
        });
        flow->addWidget(all);
    }
    for (const QString& v : m_book->villes()) {
        auto* chip = cashScreenChip(v, v == m_ville, box);
        chip->setObjectName(QStringLiteral("cashChip"));
        chip->setEnabled(!m_book->isLoading());
        connect(chip, &QToolButton::clicked, this, [this, v] {
            if (v != m_ville)
                choisirVille(v);
            else
                redraw();
        });
        flow->addWidget(chip);
    }
    m_chips->addWidget(box);
}

void CashScreen::buildAgents()
{
    clearLayout(m_agents);
    const auto authors = auteurs();
    // Recorded before the early return, so suivre() has a list to compare with even when no chips
    // are shown.
    m_agentsShown = authors;
    // With one author, "all agents" and that author would show the same entries.
    if (authors.size() < 2)
        return;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("cashAgentChips"));
    auto* flow = new FlowLayout(box, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* all = cashScreenChip(QStringLiteral("Tous les agents"), m_agentUid.isEmpty(), box);
    all->setObjectName(QStringLiteral("cashAgentAll"));
    // filtreAgent() returns at once for the agent already chosen, though the click has unchecked
    // the chip; the redraw here restores it.
    connect(all, &QToolButton::clicked, this, [this] {
        filtreAgent(QString(), QString());
        redraw();
    });
    flow->addWidget(all);
    for (const auto& [uid, name] : authors) {
        auto* chip = cashScreenChip(name, uid == m_agentUid, box);
        chip->setObjectName(QStringLiteral("cashAgent_") + uid);
        // Copies: uid and name point into the local list of authors, which is gone by the time of
        // a click.
        connect(chip, &QToolButton::clicked, this, [this, uid = uid, name = name] {
            filtreAgent(uid, name);
            redraw();
        });
        flow->addWidget(chip);
    }
    m_agents->addWidget(box);
}

// The money in and out for the chosen agent, recorded and queued together. If the book holds 100
// in and an unsent entry adds 20, the result is 120; once the book has recorded that entry's key,
// the 20 comes from the recorded side alone.
models::CashFlows CashScreen::fluxDuLivre() const
{
    // The recorded flows are kept as the entries change; only the few queued
    // lines are summed here.
    models::CashFlows flows = m_book->kept().flows(m_agentUid);
    const models::CashFlows queued = models::cashFlows(lignesEnFile());
    models::addBalances(flows.entrees, queued.entrees);
    models::addBalances(flows.sorties, queued.sorties);
    return flows;
}

void CashScreen::buildBalances()
{
    // Takes the former figures out and leaves nothing recorded, so the early return below does not
    // let suivre() believe that cards are still on view.
    const std::optional<SoldesShown> shown = std::exchange(m_soldesShown, std::nullopt);
    if (m_book->villes().isEmpty() || !m_book->seesTotals()) {
        clearLayout(m_balances);
        return;
    }
    const models::CashFlows flows = fluxDuLivre();
    m_soldesShown = SoldesShown{m_book->ouverture(), flows};
    QStringList devises;
    // One card for each currency met in any of the three: a currency may have an opening balance
    // without a movement, or the reverse.
    const models::CashBalances* const sources[] = {&m_book->ouverture(), &flows.entrees, &flows.sorties};
    for (const models::CashBalances* map : sources)
        for (const QString& code : map->keys())
            if (!devises.contains(code))
                devises << code;
    // Sorted, so a currency keeps its place from one build to the next; the comparison by position
    // below depends on it.
    std::sort(devises.begin(), devises.end());
    // The same currencies as the cards shown: only the cards whose figures
    // moved are built again (an entry moves one currency, rarely all).
    const auto figures = [](const SoldesShown& of, const QString& d) {
        return std::tuple(of.ouverture.value(d), of.flux.entrees.value(d), of.flux.sorties.value(d));
    };
    // An equal count is not enough, hence the check of the names: the "no movement" box is also a
    // single widget, and when a first USD entry comes, one currency meets one widget, but its name
    // is cashNoMovement and not cashCard_USD, so everything is rebuilt.
    if (shown && !devises.isEmpty() && m_balances->count() == devises.size()) {
        bool same = true;
        for (int k = 0; same && k < devises.size(); ++k) {
            const QWidget* card = m_balances->itemAt(k)->widget();
            same = card && card->objectName() == QStringLiteral("cashCard_") + devises.at(k);
        }
        if (same) {
            for (int k = 0; k < devises.size(); ++k) {
                const QString& d = devises.at(k);
                if (figures(*shown, d) == figures(*m_soldesShown, d))
                    continue;
                QWidget* old = m_balances->itemAt(k)->widget();
                m_balances->removeWidget(old);
                // deleteLater() waits for the event loop. Hidden and without a parent, the old
                // card is off the screen at once and is not found by name next to the new one,
                // which bears the same name.
                old->hide();
                old->setParent(nullptr);
                old->deleteLater();
                QWidget* card = carteDevise(d, m_book->ouverture().value(d), flows.entrees.value(d), flows.sorties.value(d));
                m_balances->insertWidget(k, card);
                // Children in the order of the cards, as a new list would have them.
                if (QLayoutItem* next = m_balances->itemAt(k + 1); next && next->widget())
                    card->stackUnder(next->widget());
            }
            return;
        }
    }
    clearLayout(m_balances);
    if (devises.isEmpty()) {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("cashNoMovement"));
        box->setFrameShape(QFrame::StyledPanel);
        auto* lay = new QVBoxLayout(box);
        // A value given in Deps wins. Since value_or() works out its argument in either case,
        // hasCloudApp() is asked before the cloud settings are read.
        const bool embedded = m_deps.embedded.value_or(
            cloud::hasCloudApp() && cloud::cloudSettings().backend == settings::Backend::Local);
        lay->addWidget(cashScreenText(noMovementText(embedded), box, QStringLiteral("cashNoMovementText")));
        m_balances->addWidget(box);
        return;
    }
    for (const QString& d : devises)
        m_balances->addWidget(
            carteDevise(d, m_book->ouverture().value(d), flows.entrees.value(d), flows.sorties.value(d)));
}

// One currency's card, from its opening (o), money in (i) and money out (s). With an opening of
// 100 in cash and 50 otherwise, 30 and 20 in, 10 and 5 out, the drawer shows 120, all means
// together 185, and the opening row 150.
QWidget* CashScreen::carteDevise(const QString& devise, const CashBalance& o, const CashBalance& i,
                                 const CashBalance& s)
{
    // Made in its place: a card built apart and moved there would have its
    // style worked out a second time.
    auto* card = new QFrame(m_balances->parentWidget());
    card->setObjectName(QStringLiteral("cashCard_") + devise);
    theme::ZeryaTheme::styleWith(card, [devise](const theme::ThemeData& t) {
        // The selector names this card, so the border is not drawn around the labels inside it as
        // well.
        return QStringLiteral("#cashCard_%1{border:1px solid %2;border-radius:%3px;}")
            .arg(devise, theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    auto* head = new QLabel(devise, card);
    head->setObjectName(QStringLiteral("cashCardCurrency"));
    QFont hf = head->font();
    hf.setBold(true);
    hf.setPixelSize(theme::text::subtitle);
    head->setFont(hf);
    lay->addWidget(head);
    // Each value is named after its key, as in cashRow_especes. Those names repeat from card to
    // card, so a value must be looked for within its own card.
    const auto row = [&](const QString& key, const QString& label, const QString& value, bool emphasised) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(label, card));
        line->addStretch(1);
        auto* v = new QLabel(value, card);
        v->setObjectName(QStringLiteral("cashRow_") + key);
        if (emphasised) {
            QFont f = v->font();
            f.setBold(true);
            v->setFont(f);
            v->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
        }
        line->addWidget(v);
        lay->addLayout(line);
    };
    using models::Centimes;
    // Summed as Centimes and turned into text only at the end. Cash and the other means are kept
    // apart, because only the cash can be checked against the drawer.
    const Centimes cash = Centimes::de(o.cash) + Centimes::de(i.cash) - Centimes::de(s.cash);
    const Centimes other = Centimes::de(o.other) + Centimes::de(i.other) - Centimes::de(s.other);
    const auto text = [](Centimes amount) { return models::montantTexte(amount.montant()); };
    // A flow carries its sign only when something moved: "-0" reads as a debt.
    const auto flux = [&text](const QString& sign, const CashBalance& f) {
        const Centimes total = Centimes::de(f.cash) + Centimes::de(f.other);
        // For 30 in cash and 20 otherwise coming in, this gives the total of 50 with a plus, then
        // the 30 in cash. The sign comes from the caller, so money out is passed as a positive
        // amount.
        return (total > Centimes() ? sign : QString()) + text(total) + QStringLiteral(" (dont ") +
               text(Centimes::de(f.cash)) + QStringLiteral(" espèces)");
    };
    row(QStringLiteral("especes"), QStringLiteral("En caisse (espèces)"), text(cash) + QLatin1Char(' ') + devise, true);
    row(QStringLiteral("tous"), QStringLiteral("Tous moyens confondus"), text(cash + other) + QLatin1Char(' ') + devise,
        false);
    lay->addWidget(theme::ZeryaTheme::divider(card));
    row(QStringLiteral("report"), QStringLiteral("Report au début"),
        text(Centimes::de(o.cash) + Centimes::de(o.other)) + QLatin1Char(' ') + devise, false);
    row(QStringLiteral("entrees"), QStringLiteral("Entrées"), flux(QStringLiteral("+"), i), false);
    row(QStringLiteral("sorties"), QStringLiteral("Sorties"), flux(QStringLiteral("-"), s), false);
    return card;
}

} // namespace zerya::ui
