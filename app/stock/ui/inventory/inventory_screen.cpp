/*
 * Shows the list of inventories and starts new ones, with m_repo deciding what exists: without it
 * the constructor stops at the refusal page, and the button, the subscription and the branch
 * loading are never set up. With it, the live subscription fills m_inventories or m_error, and
 * redraw() rebuilds the visible page from those two. Opening goes through ouvrir(), which needs
 * the branches loaded by chargerVilles(), asks in a dialog, sends the request with the button
 * busy, then hands the new id to ouvrirComptage(). A tap on a tile joins the same path at
 * ouvrirComptage(). The floating button sits outside the layouts, so each change of size or label
 * must pass through placeFab().
 */
#include "stock/ui/inventory/inventory_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "session/auth_controller.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

using models::Inventaire;
using models::StatutInventaire;

namespace {

// Indexes of the pages in m_body. They hold only while the constructor adds the pages in this same
// order: loading, error, list, refusal.
enum InventoryListPage { kInventoryListLoading, kInventoryListError, kInventoryListShown, kInventoryListRefused };

QColor inventoryListHint()
{
    return theme::ZeryaTheme::current().hint;
}

// Colour shared by a tile's icon and its badge. An inventory in progress leaves the switch and
// takes the orange at the end, as would a value the switch does not name.
QColor inventoryListStatusColour(StatutInventaire statut)
{
    switch (statut) {
    case StatutInventaire::valide:
        return theme::investmentTeal();
    case StatutInventaire::annule:
        return inventoryListHint();
    case StatutInventaire::enCours:
        break;
    }
    return theme::warningOrange();
}

// Icon name for a status, with the same fallback as the colour. The returned pointer is to a
// string literal, so it can be kept without copying.
const char16_t* inventoryListStatusIcon(StatutInventaire statut)
{
    switch (statut) {
    case StatutInventaire::valide:
        return u"verified";
    case StatutInventaire::annule:
        return u"cancel";
    case StatutInventaire::enCours:
        break;
    }
    return u"pending_actions";
}

// Every message of the inventory screens is shown on the brand red.
void inventoryListMessage(QWidget* screen, const QString& text)
{
    // A request can end after the user has left the screen; the message is then dropped, not shown
    // over another page.
    if (screen->isVisible())
        SnackBar::failure(screen, text);
}

// Turns a caught exception into text for the user by throwing it again and sorting it by type.
// Both the subscription's error handler and ouvrir() use it, so the error page and the snack bar
// word a failure the same way.
QString inventoryListFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const UserFacingError& error) {
        return error.message();
    } catch (const std::exception& error) {
        // what() gives bytes, read here as UTF-8 so that accented text survives.
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Échec de l'opération. Réessayez.");
    }
}

} // namespace

// Builds the parts that are known and joins them with a middle dot, so an absent date or name
// leaves no stray separator. The branch name and the reference count are put in without a test.
QString inventorySubtitle(const Inventaire& inventaire)
{
    QStringList parts;
    parts << inventaire.cityName;
    // The plural starts at two, as French has it: 0 and 1 give "0 référence" and "1 référence", 2
    // gives "2 références".
    parts << QString::number(inventaire.lignes) + QStringLiteral(" référence")
                 + (inventaire.lignes >= 2 ? QStringLiteral("s") : QString());
    // Converted to local time before the date is taken, because an opening near midnight can fall
    // on another day in UTC.
    if (inventaire.at)
        parts << models::dateTexte(inventaire.at->toLocalTime());
    // The name is shown only when the status agrees with it, so a validator's name on an inventory
    // in another state is ignored.
    if (inventaire.status == StatutInventaire::valide && !inventaire.validatedByName.isEmpty())
        parts << QStringLiteral("validé par ") + inventaire.validatedByName;
    if (inventaire.status == StatutInventaire::annule && !inventaire.cancelledByName.isEmpty())
        parts << QStringLiteral("annulé par ") + inventaire.cancelledByName;
    return parts.join(QStringLiteral(" · "));
}

// Builds the four pages first, then either stops on the refusal or adds the button and starts the
// live list and the branch loading.
InventoryScreen::InventoryScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("inventoryScreen"));
    const auto* auth = m_deps.context.auth;
    if (auth && auth->user())
        m_tenantId = auth->user()->tenantId;
    // Needs a signed-in user who holds the right; a null auth or an absent user counts as a
    // refusal.
    const bool allowed = auth && auth->user() && auth->user()->mayManageStockAnywhere();
    if (allowed) {
        // The repository keeps this function and may call it later, so the session is held by a
        // QPointer: once the controller is destroyed the function answers that nobody is signed
        // in, and does not touch a dead object.
        const QPointer<const state::AuthController> session(auth);
        auto signedIn = [session] { return session ? session->user() : std::nullopt; };
        m_repo.emplace(m_tenantId, data::InventoryRepository::droitDe(signedIn), m_deps.documents, m_deps.client);
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The arrow appears only when it is asked for and there is something to call. An empty onBack
    // would otherwise be connected and throw when pressed.
    const bool back = m_deps.showBack && m_deps.onBack;
    auto* bar = new ZeryaAppBar(QStringLiteral("Inventaires"), {}, nullptr, back, this);
    if (back)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);

    // Pages are added below in the order of InventoryListPage; a new page must be inserted in both
    // places.
    m_body = new QStackedWidget(this);
    root->addWidget(m_body, 1);
    auto* loading = ui::loadingPage(m_body, QStringLiteral("inventoryListLoading"), 36);
    m_body->addWidget(loading);

    auto* failure = new QWidget(m_body);
    auto* fl = new QVBoxLayout(failure);
    m_errorText = plainText({}, failure, QStringLiteral("inventoryListError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    fl->addWidget(m_errorText);
    m_body->addWidget(failure);

    auto* scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("inventoryListContent"));
    // The layout is installed on content, so m_list->parentWidget() gives that widget back;
    // redraw() and tuile() use it as the parent of what they create.
    m_list = new QVBoxLayout(content);
    // The bottom leaves room for the floating button.
    m_list->setContentsMargins(theme::space::m, theme::space::m, theme::space::m,
                               theme::space::fabRoom + theme::space::s);
    m_list->setSpacing(theme::space::s);
    scroll->setWidget(readableColumn(content, scroll));
    m_body->addWidget(scroll);

    auto* refusedPage = new QWidget(m_body);
    auto* rl = new QVBoxLayout(refusedPage);
    rl->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    auto* refusedText =
        plainText(data::InventoryRepository::refus(), refusedPage, QStringLiteral("inventoryRefused"));
    refusedText->setAlignment(Qt::AlignCenter);
    rl->addWidget(refusedText);
    m_body->addWidget(refusedPage);

    // The early return leaves m_fab and m_fabRing null, which is why setBusy() and placeFab() test
    // the button. Nothing is subscribed to either, so no inventory data reaches a refused user.
    if (!m_repo) {
        m_body->setCurrentIndex(kInventoryListRefused);
        return;
    }

    // A child of the screen itself and in no layout, so that it floats over the scrolling list;
    // its place is computed by placeFab().
    m_fab = new QPushButton(this);
    m_fab->setObjectName(QStringLiteral("inventoryNew"));
    theme::ZeryaTheme::makeFilled(m_fab);
    m_fab->setMinimumHeight(48);
    // The icon is drawn in the theme's colour; a busy button shows none.
    theme::ZeryaTheme::follow(m_fab, [fab = m_fab] {
        if (!fab->icon().isNull())
            fab->setIcon(icons::icon(u"checklist", theme::ZeryaTheme::current().onPrimary, 20));
    });
    m_fabRing = new ProgressRing(16, 2, m_fab);
    m_fabRing->setColor(theme::onBrandRed());
    connect(m_fab, &QPushButton::clicked, this, [this] { startTask(ouvrir()); });
    // Gives the button its first label and icon. It has to come after the ring is created, since
    // setBusy() uses the ring as soon as the button exists.
    setBusy(false);

    // Each list replaces the previous one whole and clears the error, so the page recovers by
    // itself when data comes back. An error keeps the last list in m_inventories but hides it
    // behind the error page.
    m_sub = m_repo->watchAll().listen(
        [this](const QList<Inventaire>& list) {
            m_inventories = list;
            m_error.clear();
            redraw();
        },
        [this](std::exception_ptr e) {
            m_error = inventoryListFailure(e);
            redraw();
        });
    startTask(chargerVilles());
    // Shows the loading page for as long as neither a list nor an error has come.
    redraw();
}

InventoryScreen::~InventoryScreen() = default;

void InventoryScreen::startTask(QCoro::Task<void> task)
{
    // Nothing is done with the end of the task: each coroutine started here updates the screen by
    // itself.
    QCoro::connect(std::move(task), this, [] {});
}

// Loads the branches offered by the opening dialog. They are fetched once, when the screen is
// built, and are not followed afterwards.
QCoro::Task<void> InventoryScreen::chargerVilles()
{
    const data::CityRepository cities(m_tenantId, m_deps.documents);
    // The result holds either the list or the error, so a failure is handled by the test below and
    // not by an exception. The repository is a local of the coroutine and stays alive during the
    // wait.
    Attempt<QList<models::City>> list = co_await attempt(this, cities.fetch());
    if (list)
        m_branches = std::move(*list);
    else
        m_branches.clear();
    // Set after a failure too: it means that the attempt is over, not that branches were found.
    // ouvrir() relies on it to tell a list still loading from an empty one.
    m_branchesLoaded = true;
    // No page displays the branches, so the signal is sent without rebuilding anything.
    emit redrawn();
}

void InventoryScreen::redraw()
{
    // The error goes first because an older list may still be held. An empty m_error stands for no
    // error.
    if (!m_error.isEmpty()) {
        m_errorText->setText(QStringLiteral("Inventaires illisibles : ") + m_error);
        m_body->setCurrentIndex(kInventoryListError);
    } else if (!m_inventories) {
        m_body->setCurrentIndex(kInventoryListLoading);
    } else {
        // Empties the layout completely, including the introduction and the final stretch, so all
        // of them are added again below. Pointers to earlier tiles must not be kept across a
        // redraw.
        clearLayout(m_list);
        auto* content = m_list->parentWidget();
        auto* intro = plainText(
            QStringLiteral("Un inventaire fige ce que Zerya croit avoir, vous laissez le temps de compter, puis "
                           "remplace le stock par ce que vous avez trouvé. Les quantités comptées deviennent la "
                           "quantité initiale à partir de ce jour-là : entrées et sorties repartent de zéro."),
            content, QStringLiteral("inventoryIntro"));
        theme::ZeryaTheme::setTextRole(intro, theme::TextRole::muted);
        m_list->addWidget(intro);
        if (m_inventories->isEmpty()) {
            auto* empty = plainText(QStringLiteral("Aucun inventaire pour l’instant."), content,
                                            QStringLiteral("inventoryEmpty"));
            empty->setAlignment(Qt::AlignCenter);
            theme::ZeryaTheme::setTextRole(empty, theme::TextRole::muted);
            m_list->addWidget(empty);
        }
        for (const Inventaire& inventaire : *m_inventories)
            m_list->addWidget(tuile(inventaire));
        // Takes the spare height, so a short list stays at the top and its tiles are not
        // stretched.
        m_list->addStretch(1);
        m_body->setCurrentIndex(kInventoryListShown);
    }
    placeFab();
    emit redrawn();
}

// Builds one tile. The inventory it receives belongs to a list that the next update replaces, so
// what the callbacks need later, the status and the id, is copied.
QWidget* InventoryScreen::tuile(const Inventaire& inventaire)
{
    const StatutInventaire statut = inventaire.status;
    auto* tile = new TapFrame(m_list->parentWidget());
    tile->setObjectName(QStringLiteral("inventoryTile"));
    tile->setProperty("inventoryId", inventaire.id);
    tile->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    row->setSpacing(theme::space::m);
    auto* icon = new QLabel(tile);
    // Run again when the theme changes, because the hint colour of a cancelled inventory comes
    // from the current theme.
    theme::ZeryaTheme::follow(icon, [icon, statut] {
        icon->setPixmap(icons::pixmap(inventoryListStatusIcon(statut), inventoryListStatusColour(statut), 24));
    });
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = plainText(inventaire.titre(), tile, QStringLiteral("inventoryTileTitle"));
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    texts->addWidget(title);
    auto* subtitle = plainText(inventorySubtitle(inventaire), tile, QStringLiteral("inventoryTileSubtitle"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::muted);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* badge = plainText(models::statutInventaireLibelle(inventaire.status), tile,
                                    QStringLiteral("inventoryTileStatus"));
    theme::ZeryaTheme::styleWith(badge, [statut](const theme::ThemeData&) {
        const QColor colour = inventoryListStatusColour(statut);
        QColor back = colour;
        // The badge's background is the text colour at 13 % opacity, so one status colour serves
        // for both.
        back.setAlphaF(0.13);
        // The first call fills %1 and %2 together; each later one fills the lowest number left, so
        // the order of the calls must follow the numbering.
        return QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: %4px %5px; font-weight: bold;")
            .arg(theme::css(colour), theme::css(back))
            .arg(theme::radius::l)
            .arg(theme::space::xxs)
            .arg(theme::space::s);
    });
    row->addWidget(badge, 0, Qt::AlignVCenter);
    const QString id = inventaire.id;
    tile->onTap = [this, id] { startTask(ouvrirComptage(id)); };
    return tile;
}

// The only place where m_busy changes. The flag is set even without a button, since ouvrir() and
// isBusy() read it.
void InventoryScreen::setBusy(bool busy)
{
    m_busy = busy;
    if (!m_fab)
        return;
    m_fab->setEnabled(!busy);
    if (busy) {
        // The leading spaces keep the text clear of the ring, which is laid over the button's left
        // edge and not in a layout.
        m_fab->setText(QStringLiteral("      Veuillez patienter…"));
        m_fab->setIcon({});
        m_fabRing->move(14, (m_fab->height() - m_fabRing->height()) / 2);
        m_fabRing->show();
    } else {
        m_fab->setText(QStringLiteral("Nouvel inventaire"));
        m_fab->setIcon(icons::icon(u"checklist", theme::ZeryaTheme::current().onPrimary, 20));
        m_fabRing->hide();
    }
    // The two labels differ in width, so the button must be measured and put back against the
    // right edge.
    placeFab();
}

// Sizes the button to its label and puts it 16 pixels from the right and bottom edges. In a screen
// of 400 by 800, a button of 180 by 48 goes to x = 204 and y = 736.
void InventoryScreen::placeFab()
{
    if (!m_fab)
        return;
    m_fab->adjustSize();
    m_fab->resize(m_fab->sizeHint().width() + 24, std::max(48, m_fab->sizeHint().height()));
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    // Keeps the button above the pages, which cover the same area.
    m_fab->raise();
}

void InventoryScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

// Shared by the tiles and by a successful opening. The id is taken by value because the coroutine
// can outlive the string of its caller.
QCoro::Task<void> InventoryScreen::ouvrirComptage(QString inventoryId)
{
    // A supplied openCount replaces the registered page entirely; the arguments below are then not
    // built.
    if (m_deps.openCount) {
        co_await m_deps.openCount(this, inventoryId);
        co_return;
    }
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    args.params = {{QStringLiteral("inventoryId"), inventoryId}};
    // Named: GCC 12 mishandles temporaries inside a co_await expression.
    const QString screen = QStringLiteral("InventoryCountScreen");
    const QPointer<QWidget> from(this);
    co_await openSheet(screen, args, from);
}

// Runs the opening from the question to the count screen. Each way out before setBusy(true) leaves
// the button as it was and sends nothing.
QCoro::Task<void> InventoryScreen::ouvrir()
{
    if (!m_repo || m_busy)
        co_return;
    if (!m_branchesLoaded) {
        inventoryListMessage(this, QStringLiteral("Chargement des succursales… réessayez dans un instant."));
        co_return;
    }
    if (m_branches.isEmpty()) {
        inventoryListMessage(this, QStringLiteral("Créez d’abord une succursale dans Réglages → Succursales."));
        co_return;
    }
    QDialog* dialog = alertDialog(this, QStringLiteral("inventoryOpenDialog"), QStringLiteral("Ouvrir un inventaire"));
    // Relies on alertDialog() giving the dialog a vertical box layout; another kind of layout
    // would make this cast invalid.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* intro = plainText(
        QStringLiteral("Zerya photographie le stock de la succursale tel qu’il est à cet instant. C’est contre cette "
                       "photo que se lira l’écart — pas contre un stock qui bougera pendant que vous comptez."),
        dialog, QStringLiteral("inventoryOpenIntro"));
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::muted);
    lay->addWidget(intro);
    auto* cityTitle = new QLabel(QStringLiteral("Succursale"), dialog);
    cityTitle->setObjectName(QStringLiteral("inventoryOpenCityTitle"));
    lay->addWidget(cityTitle);
    auto* city = new DropDown(dialog);
    city->setObjectName(QStringLiteral("inventoryOpenCity"));
    // The id travels as the item's data, so two branches with the same name remain distinct when
    // the answer is read.
    for (const models::City& c : m_branches)
        city->addItem(c.name, c.id);
    city->setCurrentIndex(0);
    lay->addWidget(city);
    lay->addWidget(new QLabel(QStringLiteral("Intitulé"), dialog));
    auto* label = new QLineEdit(dialog);
    label->setObjectName(QStringLiteral("inventoryOpenLabel"));
    label->setPlaceholderText(QStringLiteral("Inventaire annuel, contrôle du rayon…"));
    lay->addWidget(label);
    auto* whole = new QCheckBox(QStringLiteral("Prendre tout le catalogue"), dialog);
    whole->setObjectName(QStringLiteral("inventoryOpenCatalogue"));
    lay->addWidget(whole);
    auto* wholeHint = plainText({}, dialog, QStringLiteral("inventoryOpenCatalogueHint"));
    theme::ZeryaTheme::setTextRole(wholeHint, theme::TextRole::muted);
    lay->addWidget(wholeHint);
    // Called once by hand for the unticked state, because toggled is emitted only when the box
    // changes.
    const auto explain = [wholeHint](bool on) {
        wholeHint->setText(on ? QStringLiteral("Toutes les références, même celles que cette succursale n’a jamais "
                                               "eues. Utile pour un premier inventaire.")
                              : QStringLiteral("Seulement les références que cette succursale a en stock ou a déjà "
                                               "eues. C’est la feuille utile."));
    };
    explain(false);
    connect(whole, &QCheckBox::toggled, wholeHint, explain);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("inventoryOpenCancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("inventoryOpenConfirm"), QStringLiteral("Ouvrir"));
    confirm->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4px %5px;")
                               .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                               .arg(theme::radius::pill)
                               .arg(theme::space::s)
                               .arg(theme::space::l));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);

    QString cityId;
    QString typed;
    bool catalogue = false;
    // Copies the answers out of the widgets, so the code after the wait works on plain values and
    // not on the dialog. The captured references stay valid because the coroutine's frame keeps
    // these locals while it is suspended.
    std::function<void(int)> read = [&](int) {
        cityId = city->currentData().toString();
        typed = label->text().trimmed();
        catalogue = whole->isChecked();
    };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int answer = co_await guarded(this, std::move(asking));
    // Any result other than acceptance ends here, before a request is made.
    if (answer != QDialog::Accepted)
        co_return;

    setBusy(true);
    const Attempt<QString> opened = co_await attempt(this, m_repo->ouvrir(cityId, typed, catalogue));
    // Released before the outcome is examined, so the button works again after a failure as well
    // as a success.
    setBusy(false);
    if (!opened) {
        inventoryListMessage(this, inventoryListFailure(opened.error()));
        co_return;
    }
    const QString inventoryId = *opened;
    // The count screen needs an id to open; with an empty one the user stays on the list.
    if (!inventoryId.isEmpty())
        co_await ouvrirComptage(inventoryId);
}

} // namespace zerya::ui
