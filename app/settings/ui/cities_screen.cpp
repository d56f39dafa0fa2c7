/*
 * Shows a company's branches to its administrators, with a switch for branch-scoped notifications,
 * and lets them add, edit and delete branches. Two subscriptions drive the display: one rebuilds
 * the rows from each list of cities, the other sets the switch and its subtitle. Edits and
 * deletions write through a repository and leave the rows alone, since the new list arrives by
 * subscription. Each row carries its facts twice, as one line and as columns, and a watcher on the
 * list's width decides which form is visible. Users without a company or without admin rights get
 * a message and nothing else is set up.
 */
#include "settings/ui/cities_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "platform/cloud/cloud_app.h"
#include "settings/data/notification_scope_repository.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::City;

namespace {

// Room under the last row, so that the floating button never hides it.
constexpr int kCitiesFabClearance = 90;

QLabel* centredText(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("citiesMessage"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

// From this width of the list a row shows its facts in columns rather than
// in one line under the name.
constexpr int kCityColumnsFrom = 720 + 2 * theme::space::l;
// Dynamic property on the list widget that holds the current mode. CityColumnsWatcher writes it
// and tile() reads it for new rows; while unset it reads as false, the one-line form.
const char* const kCityColumnsProperty = "cityColumns";

// A row that opens its branch when clicked anywhere but on its buttons. On a
// wide list its facts stand in columns of fixed widths, so that each starts
// at the same place on every row; on a narrow one they share a line.
class CityTile : public QWidget {
public:
    // May be empty, in which case a click on the row does nothing.
    std::function<void()> onTap;
    QLabel* stacked = nullptr;
    QList<QLabel*> columns;

    // Shows exactly one of the two forms. stacked must have been set before, as it is dereferenced
    // unchecked; columns may be empty.
    void placeFacts(bool wide)
    {
        stacked->setVisible(!wide);
        for (QLabel* column : columns)
            column->setVisible(wide);
    }

protected:
    // Clicks on the bin button do not get here, because a button accepts its own mouse events.
    // Labels ignore theirs, so a click on the name or the facts is passed up to the row.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }
};

// Watches the list's width and switches its rows between columns and one
// line, after the resize rather than inside it: the switch changes what the
// rows ask for, and a layout changed within its own resize would run again.
class CityColumnsWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* list = qobject_cast<QWidget*>(watched);
        if (list && event->type() == QEvent::Resize) {
            // The list has a margin of space::l on each side, and the threshold includes both, so
            // columns appear once the rows themselves are at least 720 wide.
            const bool wide = list->width() >= kCityColumnsFrom;
            // Acts only when the width crosses the threshold. The property is updated at once, so
            // further resizes on the same side queue nothing more.
            if (wide != list->property(kCityColumnsProperty).toBool()) {
                list->setProperty(kCityColumnsProperty, wide);
                // With the list as context object, the queued call is dropped if the list is
                // destroyed first.
                QTimer::singleShot(0, list, [list] {
                    // Read again rather than captured: if the width crossed the threshold twice
                    // before the timer ran, both calls apply the final mode.
                    const bool now = list->property(kCityColumnsProperty).toBool();
                    // The rows are direct children of the list, because a widget added to a nested
                    // layout is parented to the widget that holds the layout. CityTile has no
                    // Q_OBJECT, hence dynamic_cast rather than qobject_cast.
                    for (QWidget* child : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                        if (auto* tile = dynamic_cast<CityTile*>(child))
                            tile->placeFacts(now);
                });
            }
        }
        // The base class answers false, so the list still handles its own resize.
        return QObject::eventFilter(watched, event);
    }
};

// One column of a row: the object name given to its label, its fixed width in pixels and the text
// shown.
struct CityFact {
    const char* name;
    int width;
    QString text;
};

// The unit is decoded as UTF-8 because some units carry accents. 3 with "pub(s)" gives "3 pub(s)".
QString cityCount(qsizetype count, const char* unit)
{
    return QString::number(count) + QLatin1Char(' ') + QString::fromUtf8(unit);
}

// The facts of the one-line summary, one per column.
QList<CityFact> cityFacts(const City& city)
{
    // Relations and cashiers share the last column and are named only when there are some. With
    // neither, the text is empty but the column still takes its width, so the rows stay aligned.
    QStringList team;
    if (!city.relations.isEmpty())
        team << cityCount(city.relations.size(), "relation(s) client");
    if (!city.cashiers.isEmpty())
        team << cityCount(city.cashiers.size(), "caissier(s)");
    // A negative number brings its own minus sign, so a plus is added only from zero up: -5 gives
    // "UTC-5", 0 gives "UTC+0" and 2 gives "UTC+2".
    return {{"cityColumnUtc", 64,
             QStringLiteral("UTC") + (city.utcOffsetHours < 0 ? QString() : QStringLiteral("+"))
                 + QString::number(city.utcOffsetHours)},
            {"cityColumnAgents", 80, cityCount(city.agents.size(), "agent(s)")},
            {"cityColumnAds", 64, cityCount(city.adIds.size(), "pub(s)")},
            {"cityColumnKeywords", 110, cityCount(city.keywords.size(), "mot(s)-clé(s)")},
            {"cityColumnTeam", 220, team.join(QStringLiteral(" · "))}};
}

const QString kScopedOn = QStringLiteral(
    "Un agent rattaché à une succursale ne reçoit que les messages de cette succursale — plus ceux des contacts qui "
    "lui sont assignés. Les comptes rattachés à aucune succursale continuent de tout recevoir.");
const QString kScopedOff =
    QStringLiteral("Désactivé : tous les agents sont alertés de tous les messages, quelle que soit la succursale.");

} // namespace

// Agents, ads and keywords are shown even at zero, relations and cashiers only when present.
// Offset 2 with 3 agents, 1 ad, no keywords and 2 cashiers gives "UTC+2 · 3 agent(s) · 1 pub(s) ·
// 0 mot(s)-clé(s) · 2 caissier(s)". cityFacts() words the same facts for the wide form, so a
// change here belongs there too.
QString CitiesScreen::subtitleOf(const City& city)
{
    QString s = QStringLiteral("UTC") + (city.utcOffsetHours < 0 ? QString() : QStringLiteral("+"))
                + QString::number(city.utcOffsetHours) + QStringLiteral(" · ") + QString::number(city.agents.size())
                + QStringLiteral(" agent(s) · ") + QString::number(city.adIds.size()) + QStringLiteral(" pub(s) · ")
                + QString::number(city.keywords.size()) + QStringLiteral(" mot(s)-clé(s)");
    if (!city.relations.isEmpty())
        s += QStringLiteral(" · ") + QString::number(city.relations.size()) + QStringLiteral(" relation(s) client");
    if (!city.cashiers.isEmpty())
        s += QStringLiteral(" · ") + QString::number(city.cashiers.size()) + QStringLiteral(" caissier(s)");
    return s;
}

// A null document store means the one of the process's cloud services. After the refusal's early
// return the repositories, the rows and the subscriptions do not exist, so the methods that use
// them rely on being reached from widgets built further down.
CitiesScreen::CitiesScreen(std::optional<models::AppUser> user, std::shared_ptr<cloud::DocumentStore> documents,
                           std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_documents(documents ? std::move(documents) : cloud::cloudServices().documents)
{
    setObjectName(QStringLiteral("citiesScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Succursales"), {}, nullptr, true, this);
    // The callback is captured by value because it is called long after the constructor has
    // returned; it may be empty.
    connect(bar, &ZeryaAppBar::backRequested, this, [onBack] {
        if (onBack)
            onBack();
    });
    lay->addWidget(bar);

    if (user && !user->tenantId.isEmpty())
        m_tenantId = user->tenantId;
    // The order of the tests matters: the tenant id is filled only from an existing user, so user
    // is dereferenced only when there is one.
    if (m_tenantId.isEmpty() || !user->isAdmin()) {
        lay->addWidget(centredText(m_tenantId.isEmpty() ? ui::texts::aucuneEntreprise()
                                                        : ui::texts::reserveAdministrateur(),
                                   this),
                       1);
        return;
    }
    m_repository = std::make_unique<data::CityRepository>(m_tenantId, m_documents);
    m_scope = std::make_unique<data::NotificationScopeRepository>(m_tenantId, m_documents);
    // Not awaited: the page is built while the members load. A form opened before the end gets
    // m_members as it stands, which may be empty.
    loadMembers();

    const PageBody page = pageBody(this, QStringLiteral("citiesLoading"));
    QWidget* body = page.widget;
    QGridLayout* grid = page.grid;
    lay->addWidget(body, 1);
    m_stack = page.stack;

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("citiesList"));
    // The list owns its watcher, so both go together. Installed before the list is laid out, it
    // also sees the first resize, which settles the starting mode.
    list->installEventFilter(new CityColumnsWatcher(list));
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, kCitiesFabClearance);
    auto* intro = new QLabel(QStringLiteral("Les contacts venus d'une pub sont rattachés à leur succursale (par l'id de "
                                            "la pub, ou un mot-clé de repli) puis assignés à tour de rôle aux agents "
                                            "de garde de la succursale, selon l'heure locale."),
                             list);
    intro->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::hint);
    v->addWidget(intro);

    auto* scopeRow = new QHBoxLayout;
    auto* bell = new QLabel(list);
    // The glyph is drawn in a colour of the current look, so it is redrawn through follow()
    // instead of being set once.
    theme::ZeryaTheme::follow(bell, [bell] {
        icons::setGlyph(bell, u"notifications_active", theme::ZeryaTheme::current().hint, 22);
    });
    scopeRow->addWidget(bell, 0, Qt::AlignTop);
    auto* scopeText = new QVBoxLayout;
    auto* scopeTitle = new QLabel(QStringLiteral("Notifier seulement les agents de la succursale"), list);
    scopeTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    scopeText->addWidget(scopeTitle);
    m_scopeSubtitle = new QLabel(kScopedOff, list);
    m_scopeSubtitle->setObjectName(QStringLiteral("cityScopeSubtitle"));
    m_scopeSubtitle->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_scopeSubtitle, theme::TextRole::hint);
    scopeText->addWidget(m_scopeSubtitle);
    scopeRow->addLayout(scopeText, 1);
    m_scopeSwitch = new ui::ToggleSwitch(list);
    m_scopeSwitch->setObjectName(QStringLiteral("cityScopeSwitch"));
    scopeRow->addWidget(m_scopeSwitch);
    v->addLayout(scopeRow);
    v->addWidget(theme::ZeryaTheme::divider(list));

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    v->addLayout(m_rows);
    v->addStretch(1);
    scroll->setWidget(readableColumn(list, scroll));
    // Becomes page 1 of the stack, the index that showCities() selects; page 0 stays in view until
    // the first list arrives.
    m_stack->addWidget(scroll);

    auto* add = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Succursale"), body);
    add->setObjectName(QStringLiteral("citiesAdd"));
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(grid, add);
    // No city stands for a new one, as opposed to the row's click, which passes the city to edit.
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });

    // clicked is emitted for the user's action and not for setChecked(), so the value set by the
    // subscription below does not trigger another write.
    connect(m_scopeSwitch, &QCheckBox::clicked, this, [this](bool value) {
        // The switch follows the stored value, not the click.
        m_scopeSwitch->setChecked(!value);
        // This coroutine captures nothing and takes what it needs as parameters. Parameters are
        // kept in the coroutine's frame, while captures would live in the lambda object, which is
        // destroyed when the slot returns, possibly before the write has ended.
        auto write = [](data::NotificationScopeRepository scope, bool value, CitiesScreen* screen) -> QCoro::Task<void> {
            const Attempt<void> written = co_await attempt(screen, scope.setCityScopedNotifications(value));
            if (!written)
                SnackBar::failure(screen, failureText(written.error()));
        };
        write(*m_scope, value, this);
    });

    // The listeners hold a QPointer instead of this, so that a value delivered after the screen
    // has gone is ignored.
    QPointer<CitiesScreen> self(this);
    // On a successful write, the new value comes back through here and moves the switch; after a
    // refused one the switch simply stays where it was put back.
    m_scopeSub = m_scope->watchCityScopedNotifications().listen([self](const bool& on) {
        if (!self)
            return;
        self->m_scopeSwitch->setChecked(on);
        self->m_scopeSubtitle->setText(on ? kScopedOn : kScopedOff);
    });
    // Each list rebuilds the rows and shows page 1. An error goes back to page 0, and the next
    // list, if one comes, brings the rows back.
    m_citiesSub = m_repository->watch().listen(
        [self](const QList<City>& cities) {
            if (self)
                self->showCities(cities);
        },
        [self](std::exception_ptr) {
            if (self)
                self->m_stack->setCurrentIndex(0);
        });
}

// Defined in the source file, where the repositories' types are complete, as std::unique_ptr needs
// to delete them.
CitiesScreen::~CitiesScreen() = default;

QCoro::Task<void> CitiesScreen::loadMembers()
{
    const data::CollaborationRepository team(m_tenantId, m_documents);
    const Attempt<QList<data::TeamMember>> found = co_await attempt(this, team.teamMembers());
    // On a failure the form offers no one to add.
    if (found)
        for (const data::TeamMember& m : *found)
            m_members << CityForm::Member{m.name, m.uid};
    // Set after a failure as well: it tells that the attempt is over, not that there are members.
    m_membersLoaded = true;
}

// Rebuilds every row instead of comparing lists, in the order the cities come in.
void CitiesScreen::showCities(const QList<City>& cities)
{
    m_cities = cities;
    // takeAt() hands over the layout item but leaves its widget alive, so the two are disposed of
    // separately: the widget through deleteLater(), the item directly.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now: the click that rebuilds may still be running in it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (cities.isEmpty()) {
        auto* none = centredText(QStringLiteral("Aucune succursale définie.\nAjoutez vos succursales (Kinshasa, "
                                                "Kolwezi, Lubumbashi…)."),
                                 this);
        none->setObjectName(QStringLiteral("citiesEmpty"));
        none->setMargin(theme::space::xl);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        // Added to the same layout as the rows, so the next rebuild removes it like any of them.
        m_rows->addWidget(none);
    }
    for (const City& c : cities)
        m_rows->addWidget(tile(c));
    m_stack->setCurrentIndex(1);
}

// Builds one row with both forms of its facts. The row has no parent until showCities() adds it to
// the layout, so it must not be shown in here or it would open as a window of its own.
QWidget* CitiesScreen::tile(const City& city)
{
    auto* row = new CityTile;
    row->setObjectName(QStringLiteral("cityTile_") + city.id);
    row->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    auto* badge = new QLabel(row);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    // Half the badge's height as radius makes it a disc: 40 gives 20, which is why the fixed size
    // is set first.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(theme::css(theme::brandRed(0.15)))
                             .arg(badge->height() / 2));
    icons::setGlyph(badge, u"location_city", theme::brandRed(), 22);
    h->addWidget(badge);
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(city.name, row);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    name->setMinimumWidth(1); // a long name gives way to the columns
    auto* sub = new QLabel(subtitleOf(city), row);
    sub->setObjectName(QStringLiteral("citySubtitle"));
    theme::ZeryaTheme::setTextRole(sub, theme::TextRole::caption);
    text->addWidget(name);
    text->addWidget(sub);
    h->addLayout(text, 1);
    // Needed before placeFacts() below, which dereferences it.
    row->stacked = sub;
    for (const CityFact& fact : cityFacts(city)) {
        auto* column = new QLabel(fact.text, row);
        column->setObjectName(QLatin1String(fact.name));
        // The fixed width lines the facts up from row to row; the name's column has the stretch
        // and takes what is left.
        column->setFixedWidth(fact.width);
        theme::ZeryaTheme::setTextRole(column, theme::TextRole::caption);
        h->addWidget(column);
        row->columns << column;
    }
    // The watcher acts only when the width crosses its threshold, so a row built afterwards has to
    // take the current mode from the list's property itself. Without this, rows rebuilt on a wide
    // list would show both forms at once.
    row->placeFacts(m_rows->parentWidget() && m_rows->parentWidget()->property(kCityColumnsProperty).toBool());
    auto* bin = new QToolButton(row);
    bin->setObjectName(QStringLiteral("cityDelete"));
    bin->setIcon(icons::icon(u"delete_outline", theme::brandRed(), 22));
    bin->setToolTip(QStringLiteral("Supprimer"));
    bin->setAutoRaise(true);
    h->addWidget(bin);
    // The city is captured by value because a new list can replace m_cities at any time. The
    // captured one is the version this row displays.
    connect(bin, &QToolButton::clicked, this, [this, city] { confirmDelete(city); });
    row->onTap = [this, city] { edit(city); };
    return row;
}

// Opens the form on a copy of the city, or an empty one for none, and saves what it answers. No
// answer means that the form was closed without saving.
QCoro::Task<void> CitiesScreen::edit(std::optional<City> city)
{
    const std::optional<City> result = co_await guarded(this, CityForm::open(this, city, m_members, m_documents));
    if (!result)
        co_return;
    // The uids from before the edit go along with the result, which no longer shows who was taken
    // off. For a new city both lists are empty.
    const QStringList relations = city ? city->relationUids() : QStringList();
    const QStringList cashiers = city ? city->cashierUids() : QStringList();
    // A copy: the screen may close while the save runs.
    const data::CityRepository repository = *m_repository;
    // Three outcomes: an error means that the save failed; a report that is not ok means that the
    // branch was saved but the agents' lists were not brought in line; an ok report means both
    // went through.
    const Attempt<data::MirrorReport> mirrors = co_await attempt(this, repository.save(*result, relations, cashiers));
    if (!mirrors) {
        SnackBar::failure(this, failureText(mirrors.error()));
        co_return;
    }
    if (!mirrors->ok())
        SnackBar::failure(this, QStringLiteral("Succursale enregistrée, mais les listes des agents n'ont pas suivi : ")
                                    + mirrors->failure);
    else
        SnackBar::showMessage(this, QStringLiteral("Succursale enregistrée ✅"));
}

// The city is taken by value, since its row may be rebuilt while the question is open. The row is
// not removed here: it goes when the subscription delivers the list without it.
QCoro::Task<void> CitiesScreen::confirmDelete(City city)
{
    ConfirmSheet question;
    question.objectName = QStringLiteral("cityDeleteConfirm");
    question.title = QStringLiteral("Supprimer « ") + city.name + QStringLiteral(" » ?");
    question.text = QStringLiteral("Les conversations gardent leur succursale, seul le routage s'arrête.");
    question.cancelLabel = QStringLiteral("Annuler");
    question.confirmLabel = QStringLiteral("Supprimer");
    question.confirmColor = theme::brandRed();
    const bool yes = co_await guarded(this, confirmInSheet(this, question));
    if (!yes)
        co_return;
    // Copied for the same reason as in edit(): the removal must not depend on the screen's own
    // repository staying alive.
    const data::CityRepository repository = *m_repository;
    const Attempt<data::MirrorReport> mirrors = co_await attempt(this, repository.remove(city.id));
    if (!mirrors) {
        SnackBar::failure(this, failureText(mirrors.error()));
        co_return;
    }
    // Reached once the branch is deleted, so a report that is not ok concerns only the agents'
    // lists. A full success shows no message.
    if (!mirrors->ok())
        SnackBar::failure(this, QStringLiteral("Succursale supprimée, mais les listes des agents n'ont pas suivi : ")
                                    + mirrors->failure);
}

} // namespace zerya::ui
