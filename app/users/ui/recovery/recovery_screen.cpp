/*
 * Lists the requests to recover an access, filtered by status and search text, and lets the
 * operator's team contact the person, then close or reopen the request. load() fetches the first
 * page and loadMore() appends the next ones as the scroll nears the end; both update the shared
 * state and call rebuild(), which redraws the list from it. m_loadSerial ties an answer to the
 * load it belongs to. Contacting goes through claim() first, and the rows that claim() and
 * resolve() get back are put in place by replace(). A refused account gets neither repository nor
 * list.
 */
#include "users/ui/recovery/recovery_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/text.h"
#include "common/cloud/callable_client.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "users/data/recovery_repository.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

using models::RecoveryRequest;

namespace {

// Counted in UTF-16 units, as QString::size() does.
constexpr int kRecoveryNoteMax = 500;

struct RecoveryStatusLook {
    QString label;
    QColor colour;
};

// Any status other than "traite" and "en_cours", even an unknown one, is shown as new. A further
// status needs its own branch here and its own chip in buildChips().
RecoveryStatusLook recoveryStatusLook(const QString& statut)
{
    if (statut == u"traite")
        return {QStringLiteral("Traité"), theme::successGreen()};
    if (statut == u"en_cours")
        return {QStringLiteral("En cours"), theme::warningOrange()};
    return {QStringLiteral("Nouveau"), theme::brandRed()};
}

QWidget* recoveryStatusChip(const QString& statut, QWidget* parent)
{
    const RecoveryStatusLook look = recoveryStatusLook(statut);
    auto* chip = new QLabel(look.label, parent);
    chip->setObjectName(QStringLiteral("recoveryStatus"));
    // The background is the text colour at 12 % opacity, so one colour per status is enough.
    QColor tint = look.colour;
    tint.setAlphaF(0.12);
    // The selector has to match the object name set above. The first arg() fills %1 and %2
    // together and each later one takes the lowest number left, so the calls must stay in the
    // order radius, vertical padding, horizontal padding, font size.
    chip->setStyleSheet(QStringLiteral("QLabel#recoveryStatus{color:%1;background:%2;border-radius:%3px;"
                                       "padding:%4px %5px;font-weight:600;font-size:%6px;}")
                            .arg(theme::css(look.colour), theme::css(tint))
                            .arg(theme::radius::m)
                            .arg(theme::space::xxs)
                            .arg(theme::space::s)
                            .arg(theme::text::caption));
    return chip;
}

QWidget* recoveryIconLine(QStringView icon, const QString& text, const QString& name, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::xs);
    h->addWidget(icons::glyphLabel(icon, theme::ZeryaTheme::current().hint, 16, box));
    // An empty value shows a dash, so the line keeps its place in the tile.
    auto* label = new ElidedLabel(text.isEmpty() ? QStringLiteral("—") : text, box);
    label->setObjectName(name);
    h->addWidget(label, 1);
    return box;
}

QPushButton* recoveryButton(const QString& name, QStringView icon, const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // Copied into a QString because the callback outlives this call, while a QStringView does not
    // own its characters.
    const QString n = icon.toString();
    theme::ZeryaTheme::follow(button, [button, n] {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        button->setIcon(icons::icon(n, button->isEnabled() ? t.onSurface : t.hint, 18));
    });
    return button;
}

} // namespace

// The order counts: bar, access check, search and chips, list, then the first load. A refused
// account leaves after the second step with the bar and one message, so the later methods test
// m_repository or m_list before using them.
RecoveryScreen::RecoveryScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("recoveryScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("recoveryOptions"));
    m_options->setAutoRaise(true);
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setProperty("menuArrow", false);
    theme::ZeryaTheme::follow(m_options, [options = m_options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    auto* menu = new QMenu(m_options);
    menu->setObjectName(QStringLiteral("recoveryOptionsMenu"));
    QAction* refresh = menu->addAction(QStringLiteral("Rafraîchir la liste"));
    refresh->setObjectName(QStringLiteral("recoveryRefresh"));
    // Set each time the menu opens: the icon takes the menu's current text colour, and the entry
    // is greyed while a load is running.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, refresh] {
        refresh->setIcon(icons::icon(u"refresh", menu->palette().color(QPalette::Text), 18));
        refresh->setEnabled(!m_loading);
    });
    connect(refresh, &QAction::triggered, this, [this] {
        // Tested again, since a load can start while the menu is open, for example when the search
        // delay runs out.
        if (!m_loading)
            startLoad();
    });
    m_options->setMenu(menu);

    auto* bar = new ZeryaAppBar(QStringLiteral("Demandes de récupération"), {m_options}, nullptr, m_deps.showBack,
                                this);
    bar->setObjectName(QStringLiteral("recoveryAppBar"));
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    lay->addWidget(bar);

    const QString operatorTenantId = cloud::hasCloudApp() ? cloud::cloudSettings().operatorTenantId : QString();
    // The account needs the recovery right and must belong to the operator's workspace. The test
    // for an empty operator id matters when no cloud app is set up: an account whose tenantId is
    // empty too would otherwise count as a match.
    m_allowed = m_deps.user && m_deps.user->mayRecovery() && !operatorTenantId.isEmpty() &&
                m_deps.user->tenantId == operatorTenantId;
    if (!m_allowed) {
        m_options->hide();
        auto* refusal = roleLabel(QStringLiteral("Réservé à l'équipe de la plateforme."),
                                     QStringLiteral("recoveryRefused"), this, theme::TextRole::muted);
        refusal->setAlignment(Qt::AlignCenter);
        refusal->setMargin(theme::space::xl);
        lay->addWidget(refusal, 1);
        // No load follows that could lower the flag, so it is lowered here.
        m_loading = false;
        return;
    }
    // A repository handed over in the dependencies is used as it is; otherwise the screen makes
    // its own.
    m_repository = m_deps.repository ? m_deps.repository : std::make_shared<data::RecoveryRepository>();

    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("recoveryHead"));
    auto* headLay = new QVBoxLayout(head);
    headLay->setContentsMargins(0, 0, 0, 0);
    headLay->setSpacing(0);
    m_searchField = new ZeryaSearchField([this](const QString& text) { onSearchEdited(text); },
                                         QStringLiteral("Nom, entreprise, téléphone, e-mail"),
                                         ZeryaSearchField::standardInsets(), {}, head);
    m_searchField->setObjectName(QStringLiteral("recoverySearch"));
    // The cross reloads at once, without waiting for the pause in typing.
    if (auto* clear = m_searchField->findChild<QToolButton*>(QStringLiteral("zeryaSearchClear")))
        connect(clear, &QToolButton::clicked, this, [this] {
            m_searchTimer = {};
            startLoad();
        });
    headLay->addWidget(m_searchField);
    buildChips(head, headLay);
    headLay->addWidget(theme::ZeryaTheme::divider(head));
    lay->addWidget(readableColumn(head, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("recoveryScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_body = new QWidget(m_scroll);
    m_body->setObjectName(QStringLiteral("recoveryList"));
    m_list = new QVBoxLayout(m_body);
    m_list->setContentsMargins(0, 0, 0, theme::space::xl);
    m_list->setSpacing(0);
    m_scroll->setWidget(readableColumn(m_body, m_scroll));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // The end of the list can move while the scroll value stays the same, as when rows are added
    // or the window is resized. The distance to the end is then tested again.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScroll(); });
    lay->addWidget(m_scroll, 1);

    // Comes last because load() calls rebuild() before its first wait, and the progress ring needs
    // m_list and m_body.
    startLoad();
}

RecoveryScreen::~RecoveryScreen() = default;

// Each chip carries its status in the "statut" property, which setStatut() reads back to decide
// which one is checked. "Tous" carries the empty status, handed to the repository like the others.
// The strip scrolls sideways when the window is too narrow for the row.
void RecoveryScreen::buildChips(QWidget* parent, QVBoxLayout* into)
{
    auto* strip = new QScrollArea(parent);
    strip->setObjectName(QStringLiteral("recoveryChips"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* row = new QWidget(strip);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::m, 0, theme::space::m, theme::space::s);
    h->setSpacing(theme::space::s);
    const QList<QPair<QString, QString>> choices{{QStringLiteral("Tous"), QString()},
                                                 {QStringLiteral("Nouveau"), QStringLiteral("nouveau")},
                                                 {QStringLiteral("En cours"), QStringLiteral("en_cours")},
                                                 {QStringLiteral("Traité"), QStringLiteral("traite")}};
    for (const auto& [label, value] : choices) {
        auto* chip = new QPushButton(label, row);
        chip->setObjectName(QStringLiteral("recoveryChip"));
        chip->setProperty("statut", value);
        chip->setCheckable(true);
        chip->setChecked(value == m_statut);
        chip->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& t) { return choiceChipStyle(t); });
        const QString v = value;
        connect(chip, &QPushButton::clicked, this, [this, v] { setStatut(v); });
        h->addWidget(chip);
        m_chips.append(chip);
    }
    h->addStretch(1);
    strip->setWidget(row);
    // Taken from the row's size hint, so it has to come after the chips are added.
    strip->setFixedHeight(row->sizeHint().height() + theme::space::xs);
    into->addWidget(strip);
}

void RecoveryScreen::setStatut(const QString& statut)
{
    // A checkable button flips itself when clicked, so a second click on the active chip would
    // leave none checked. All chips are therefore set again before the early return: with
    // "en_cours" active, clicking it again keeps it checked and loads nothing.
    for (QPushButton* chip : std::as_const(m_chips))
        chip->setChecked(chip->property("statut").toString() == (statut == m_statut ? m_statut : statut));
    if (statut == m_statut)
        return;
    m_statut = statut;
    startLoad();
}

void RecoveryScreen::onSearchEdited(const QString& text)
{
    // Stored at once although the load waits. load() reads m_search when it starts, so a refresh
    // or a chip clicked during the delay already uses the new text.
    m_search = text;
    if (m_searchField)
        m_searchField->setTrailing(false, !text.isEmpty());
    // The timer may fire after the screen is destroyed; the QPointer is null by then and the
    // callback does nothing.
    QPointer<RecoveryScreen> self(this);
    m_searchTimer = Clock::current().singleShot(kSearchDelayMs, [self] {
        if (self)
            self->startLoad();
    });
}

void RecoveryScreen::startLoad()
{
    // A QCoro task starts running when it is called, so the progress ring is already drawn when
    // this returns. The callback is empty because load() updates the screen itself.
    QCoro::connect(load(), this, [] {});
}

// Replaces the list with the first page for the current search and status. It may be called while
// another load is waiting, and the newest one wins: if load 4 waits and a chip starts load 5,
// m_loadSerial is 5 when answer 4 arrives, and that answer is dropped, be it a page or an error.
QCoro::Task<void> RecoveryScreen::load()
{
    if (!m_repository)
        co_return;
    const int serial = ++m_loadSerial;
    m_loading = true;
    m_error.reset();
    rebuild();
    // A share held by the coroutine keeps the repository alive while it is suspended.
    const std::shared_ptr<data::RecoveryRepository> repository = m_repository;
    const Attempt<data::RecoveryPage> page = co_await attempt(this, repository->list(0, m_search, m_statut));
    // m_loading is not touched on this way out, because it now belongs to the newer load, which
    // lowers it when its own answer comes.
    if (serial != m_loadSerial)
        co_return; // a later load replaces this one
    if (page) {
        m_rows = page.value().rows;
        m_total = page.value().total;
    } else {
        // m_rows keeps the earlier rows, but rebuild() tests the error before the rows, so they
        // are not drawn under it.
        m_error = failureText(page.error());
    }
    m_loading = false;
    rebuild();
}

// Called for every move of the scroll bar and every change of its range, so the cheap tests come
// first. The distance is what remains below the view: a maximum of 2000 and a value of 1900 leave
// 100 pixels. Once m_rows holds m_total rows, there is nothing more to ask for.
void RecoveryScreen::onScroll()
{
    if (!m_scroll || m_loading || m_loadingMore || m_rows.size() >= m_total)
        return;
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (bar->maximum() - bar->value() > kLoadMoreMarginPx)
        return;
    QCoro::connect(loadMore(), this, [] {});
}

// Appends the page that follows the rows already held, using their number as the offset: with 50
// rows out of 120 it asks from 50 on.
QCoro::Task<void> RecoveryScreen::loadMore()
{
    if (!m_repository || m_loading || m_loadingMore || m_rows.size() >= m_total)
        co_return;
    // Read but not raised, since a further page does not replace a load. If a load starts during
    // the wait, the serial differs and this page is dropped; its rows would otherwise be appended
    // to a list fetched with another filter.
    const int serial = m_loadSerial;
    // Raised before rebuild(), because redrawing can move the scroll bar and call onScroll(),
    // which must not ask for the same page twice.
    m_loadingMore = true;
    rebuild();
    const std::shared_ptr<data::RecoveryRepository> repository = m_repository;
    const Attempt<data::RecoveryPage> page =
        co_await attempt(this, repository->list(int(m_rows.size()), m_search, m_statut));
    // Lowered whatever the outcome; left up after a failed or outdated page, it would block all
    // further ones.
    m_loadingMore = false;
    // A failed page is silent: the next scroll asks again.
    if (page && serial == m_loadSerial) {
        m_rows.append(page.value().rows);
        m_total = page.value().total;
    }
    rebuild();
}

// Swaps in the newer copy of a request, found by its id, and keeps its place. An id that has left
// the list, for instance after a new load, is ignored. The filter is not applied again: a request
// closed while "Nouveau" is selected stays visible until the next load.
void RecoveryScreen::replace(const RecoveryRequest& row)
{
    for (RecoveryRequest& r : m_rows) {
        if (r.id == row.id) {
            r = row;
            rebuild();
            return;
        }
    }
}

// Draws one of four views, tested in this order: loading, failure, empty, rows. The order matters
// because m_rows still holds earlier rows during a load and after a failed one. The search field
// and the chips lie outside m_list, so typing is not disturbed by a redraw.
void RecoveryScreen::rebuild()
{
    if (!m_list)
        return;
    // Read before the clearing, which can shorten the range, and put back once the new rows are
    // in.
    const int keep = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    clearLayout(m_list);
    if (m_loading) {
        auto* ring = new ProgressRing(28, 2.5, m_body);
        ring->setObjectName(QStringLiteral("recoveryLoading"));
        m_list->addSpacing(theme::space::xxl);
        m_list->addWidget(ring, 0, Qt::AlignHCenter);
    } else if (m_error) {
        m_list->addWidget(loadFailure(*m_error, [this] { startLoad(); }, QStringLiteral("recoveryFailure"), m_body));
    } else if (m_rows.isEmpty()) {
        auto* none = roleLabel(QStringLiteral("Aucune demande."), QStringLiteral("recoveryEmpty"), m_body,
                                  theme::TextRole::muted);
        none->setAlignment(Qt::AlignCenter);
        none->setMargin(theme::space::xl);
        m_list->addWidget(none);
    } else {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (i > 0)
                m_list->addWidget(theme::ZeryaTheme::divider(m_body));
            m_list->addWidget(tile(m_rows.at(i), m_body));
        }
        if (m_loadingMore) {
            auto* ring = new ProgressRing(18, 2, m_body);
            ring->setObjectName(QStringLiteral("recoveryLoadingMore"));
            m_list->addSpacing(theme::space::m);
            m_list->addWidget(ring, 0, Qt::AlignHCenter);
        } else {
            // With 50 rows held out of 120 this reads "50 / 120 demande(s)". While the next page
            // is on its way, the small ring takes its place.
            auto* count = roleLabel(QStringLiteral("%1 / %2 demande(s)").arg(m_rows.size()).arg(m_total),
                                       QStringLiteral("recoveryCount"), m_body, theme::TextRole::hint);
            count->setAlignment(Qt::AlignCenter);
            count->setMargin(theme::space::m);
            m_list->addWidget(count);
        }
    }
    m_list->addStretch(1);
    if (m_scroll)
        m_scroll->verticalScrollBar()->setValue(keep);
    emit changed();
}

// Builds the card of one request. The button handlers hold a copy of it, because a rebuild
// discards the tiles and m_rows can change while an action waits; an action thus works on the
// request as it was drawn.
QWidget* RecoveryScreen::tile(const RecoveryRequest& request, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("recoveryTile"));
    box->setProperty("requestId", request.id);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::xs);

    auto* top = new QHBoxLayout;
    top->setSpacing(theme::space::s);
    auto* name = new ElidedLabel(request.nom.isEmpty() ? QStringLiteral("(sans nom)") : request.nom, box);
    name->setObjectName(QStringLiteral("recoveryName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    top->addWidget(name, 1);
    top->addWidget(recoveryStatusChip(request.statut, box), 0, Qt::AlignVCenter);
    v->addLayout(top);

    if (!request.entreprise.isEmpty())
        v->addWidget(roleLabel(request.entreprise, QStringLiteral("recoveryCompany"), box, theme::TextRole::hint));

    auto* contacts = new QHBoxLayout;
    contacts->setSpacing(theme::space::l);
    contacts->addWidget(recoveryIconLine(u"phone", request.telephone, QStringLiteral("recoveryPhone"), box));
    contacts->addWidget(recoveryIconLine(u"mail", request.email, QStringLiteral("recoveryEmail"), box), 1);
    v->addLayout(contacts);

    // One reading of the clock serves both ages on the tile, so they cannot disagree.
    const QDateTime now = zerya::now();
    const QString deposited = request.dateCreation ? QStringLiteral("Déposée le ") + stamp(*request.dateCreation) +
                                                         QStringLiteral(" (") + since(*request.dateCreation, now) +
                                                         QStringLiteral(")")
                                                   : QStringLiteral("Date inconnue");
    v->addWidget(roleLabel(deposited, QStringLiteral("recoveryDeposited"), box, theme::TextRole::hint));

    if (request.isClaimed()) {
        // Grows piece by piece, for example to "Pris en charge par … · il y a 5 min · WhatsApp". A
        // missing date or channel leaves its piece out, and any channel other than "whatsapp"
        // reads as E-mail.
        QString claimed = QStringLiteral("Pris en charge par ") + request.agentLabel();
        if (request.prisEnChargeAt)
            claimed += QStringLiteral(" · ") + since(*request.prisEnChargeAt, now);
        if (request.canalContact == u"whatsapp")
            claimed += QStringLiteral(" · WhatsApp");
        else if (!request.canalContact.isEmpty())
            claimed += QStringLiteral(" · E-mail");
        auto* line = new QWidget(box);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(theme::space::xs);
        h->addWidget(icons::glyphLabel(u"how_to_reg", theme::brandRed(), 16, line));
        auto* label = roleLabel(claimed, QStringLiteral("recoveryClaimed"), line);
        label->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
        h->addWidget(label, 1);
        v->addWidget(line);
    }
    if (!request.note.isEmpty())
        v->addWidget(roleLabel(QStringLiteral("Note : ") + request.note, QStringLiteral("recoveryNote"), box));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(theme::space::s);
    auto* wa = recoveryButton(QStringLiteral("recoveryWhatsapp"), u"chat", QStringLiteral("WhatsApp"), box);
    connect(wa, &QPushButton::clicked, this, [this, request] { QCoro::connect(whatsapp(request), this, [] {}); });
    buttons->addWidget(wa);
    auto* mail = recoveryButton(QStringLiteral("recoveryMail"), u"mail", QStringLiteral("E-mail"), box);
    // Off without an address, as email() would do nothing. The WhatsApp button stays on whatever
    // the number, and whatsapp() tells the user when it cannot be used.
    mail->setEnabled(!request.email.isEmpty());
    connect(mail, &QPushButton::clicked, this, [this, request] { QCoro::connect(email(request), this, [] {}); });
    buttons->addWidget(mail);
    // Both forms share one name and one handler; resolve() works out from isDone() whether to
    // close or to reopen.
    auto* resolveButton = request.isDone()
                              ? recoveryButton(QStringLiteral("recoveryResolve"), u"lock_open", QStringLiteral("Rouvrir"), box)
                              : recoveryButton(QStringLiteral("recoveryResolve"), u"check",
                                               QStringLiteral("Marquer traité"), box);
    connect(resolveButton, &QPushButton::clicked, this,
            [this, request] { QCoro::connect(resolve(request), this, [] {}); });
    buttons->addWidget(resolveButton);
    buttons->addStretch(1);
    v->addLayout(buttons);
    return box;
}

QString RecoveryScreen::stamp(const QDateTime& at)
{
    return models::dateAHeureDeuxPointsTexte(at.toLocalTime());
}

// The divisions round down: 59 s is "à l'instant", 150 s is "il y a 2 min", 30 days are "il y a 30
// j" and 65 days "il y a 2 mois", a month counting as 30 days. A date later than now gives a
// negative number of seconds and also reads "à l'instant".
QString RecoveryScreen::since(const QDateTime& at, const QDateTime& now)
{
    const qint64 seconds = at.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("à l'instant");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("il y a %1 min").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("il y a %1 h").arg(hours);
    const qint64 days = hours / 24;
    if (days <= 30)
        return QStringLiteral("il y a %1 j").arg(days);
    return QStringLiteral("il y a %1 mois").arg(days / 30);
}

// A wa.me link takes the number as bare digits. Fewer than eight are refused, so "06 12", with
// four, gives nothing.
std::optional<QString> RecoveryScreen::whatsappDigits(const QString& phone)
{
    const QString digits = asciiDigitsOf(phone);
    if (digits.size() < 8)
        return std::nullopt;
    return digits;
}

// A refusal and an exception both end in a failure message here, so the caller has no result to
// check.
void RecoveryScreen::open(const QUrl& link)
{
    try {
        const bool opened = m_deps.openUrl ? m_deps.openUrl(link) : InAppBrowser::openExternally(link);
        if (!opened)
            SnackBar::failure(this, QStringLiteral("Aucune application pour ouvrir ce lien."));
    } catch (...) {
        SnackBar::failure(this, failureText(std::current_exception()));
    }
}

// Registers the request as taken on through the given channel and tells the caller whether to go
// on with the contact. Only a failed call answers false: a request that was already claimed shows
// a message and still answers true. The parameters are taken by value because a coroutine needs
// them after it has been suspended.
QCoro::Task<bool> RecoveryScreen::claim(RecoveryRequest request, QString canal)
{
    const std::shared_ptr<data::RecoveryRepository> repository = m_repository;
    const Attempt<data::RecoveryClaim> answer = co_await attempt(this, repository->claim(request.id, canal));
    if (!answer) {
        bool callable = false;
        try {
            // The type behind a stored exception can only be learnt by throwing it again. The text
            // of a CallableException is shown alone; any other error gets a lead-in naming the
            // action that failed.
            std::rethrow_exception(answer.error());
        } catch (const data::CallableException&) {
            callable = true;
        } catch (...) {
        }
        SnackBar::failure(this, callable ? failureText(answer.error())
                                         : QStringLiteral("Prise en charge impossible : ") + failureText(answer.error()));
        co_return false;
    }
    // Drawn before the contact starts, so the tile is up to date even if the link or the message
    // screen then fails to open.
    if (answer.value().row)
        replace(*answer.value().row);
    if (!answer.value().claimed)
        SnackBar::success(this, answer.value().message.isEmpty() ? QStringLiteral("Déjà pris en charge.")
                                                                 : answer.value().message);
    co_return true;
}

QCoro::Task<void> RecoveryScreen::whatsapp(RecoveryRequest request)
{
    if (!m_repository)
        co_return;
    // Checked before claim(), so that an unusable number does not leave the request marked as
    // taken on.
    const std::optional<QString> digits = whatsappDigits(request.telephone);
    if (!digits) {
        SnackBar::failure(this, QStringLiteral("Numéro inexploitable pour WhatsApp."));
        co_return;
    }
    if (!co_await claim(request, QStringLiteral("whatsapp")))
        co_return;
    open(QUrl(QStringLiteral("https://wa.me/") + *digits));
}

// Claims the request, then opens the message screen with address, subject and name filled in. It
// ends without a message when the account has no workspace or the request has no address.
QCoro::Task<void> RecoveryScreen::email(RecoveryRequest request)
{
    if (!m_repository || !m_deps.user || m_deps.user->tenantId.isEmpty() || request.email.isEmpty())
        co_return;
    if (!co_await claim(request, QStringLiteral("email")))
        co_return;
    ScreenArgs args;
    args.context = m_deps.context;
    args.showBack = true;
    args.params = QVariantMap{{QStringLiteral("to"), request.email},
                              {QStringLiteral("subject"), QStringLiteral("Récupération de votre accès")},
                              {QStringLiteral("contactName"), request.nom.isEmpty() ? request.entreprise : request.nom}};
    // When this hook is set, it replaces the sheet altogether.
    if (m_deps.openEmail) {
        m_deps.openEmail(args);
        co_return;
    }
    co_await openSheet(QStringLiteral("EmailComposeScreen"), std::move(args), QPointer<QWidget>(this));
}

// Answers nothing when the dialog is cancelled and the trimmed text, possibly empty, when it is
// accepted. resolve() relies on that difference: an empty note still closes the request.
QCoro::Task<std::optional<QString>> RecoveryScreen::askNote(RecoveryRequest request)
{
    QDialog* dialog = alertDialog(this, QStringLiteral("recoveryNoteDialog"), QStringLiteral("Marquer traité"));
    // The rows below go into the dialog's own layout, which therefore has to be a QVBoxLayout.
    auto* box = qobject_cast<QVBoxLayout*>(dialog->layout());
    auto* label = roleLabel(QStringLiteral("Note (facultative)"), QStringLiteral("recoveryNoteLabel"), dialog,
                               theme::TextRole::hint);
    box->addWidget(label);
    auto* field = new QPlainTextEdit(request.note, dialog);
    field->setObjectName(QStringLiteral("recoveryNoteField"));
    field->setPlaceholderText(QStringLiteral("Ce qui a été fait, ce qu'il reste à vérifier…"));
    const int lineHeight = field->fontMetrics().lineSpacing();
    field->setFixedHeight(lineHeight * 3 + 2 * theme::space::s + 2);
    // QPlainTextEdit has no length limit of its own. Pasting 620 characters into an empty field
    // keeps the first 500. The blocker stops setPlainText() from calling this handler again, and
    // the cursor is moved because setPlainText() sends it back to the start.
    connect(field, &QPlainTextEdit::textChanged, field, [field] {
        const QString text = field->toPlainText();
        if (text.size() > kRecoveryNoteMax) {
            const QSignalBlocker quiet(field);
            field->setPlainText(text.left(kRecoveryNoteMax));
            field->moveCursor(QTextCursor::End);
        }
    });
    box->addWidget(field);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel =
        addDialogAction(actions, dialog, QStringLiteral("recoveryNoteCancel"), QStringLiteral("Annuler"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPushButton* ok = addDialogAction(actions, dialog, QStringLiteral("recoveryNoteOk"), QStringLiteral("Marquer traité"));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    box->addLayout(actions);
    // Shared by the callable, which fills it from the field, and the coroutine, which reads it
    // after the wait without touching the dialog's widgets.
    auto note = std::make_shared<QString>();
    // A named callable: GCC 12 destroys a lambda temporary of this wait twice.
    std::function<void(int)> read = [note, field](int) { *note = field->toPlainText().trimmed(); };
    const int result = co_await runAlertDialog(dialog, std::move(read));
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *note;
}

// Closes an open request after asking for a note, and reopens a done one straight away, with
// neither dialog nor note.
QCoro::Task<void> RecoveryScreen::resolve(RecoveryRequest request)
{
    if (!m_repository)
        co_return;
    const bool closing = !request.isDone();
    std::optional<QString> note;
    if (closing) {
        const Attempt<std::optional<QString>> asked = co_await attempt(this, askNote(request));
        // The first test covers a wait that failed, the second a cancelled dialog; in both cases
        // nothing is sent.
        if (!asked || !asked.value())
            co_return;
        note = *asked.value();
    }
    const std::shared_ptr<data::RecoveryRepository> repository = m_repository;
    const Attempt<std::optional<RecoveryRequest>> row =
        co_await attempt(this, repository->resolve(request.id, closing, note));
    if (!row) {
        bool callable = false;
        try {
            std::rethrow_exception(row.error());
        } catch (const data::CallableException&) {
            callable = true;
        } catch (...) {
        }
        SnackBar::failure(this, callable ? failureText(row.error())
                                         : QStringLiteral("Mise à jour impossible : ") + failureText(row.error()));
        co_return;
    }
    // An answer without a row is no error: the list stays as it was and success is still
    // announced.
    if (row.value())
        replace(*row.value());
    SnackBar::success(this, closing ? QStringLiteral("Demande traitée ✅") : QStringLiteral("Demande rouverte."));
}

// Leaves the repository and the two opening hooks unset, so the screen falls back on its own
// repository, the external browser and the message sheet. Without an auth controller there is no
// user, and the constructor shows its refusal.
QWidget* creerRecoveryScreen(const ScreenArgs& args, QWidget* parent)
{
    RecoveryScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new RecoveryScreen(std::move(deps), parent);
}

} // namespace zerya::ui
