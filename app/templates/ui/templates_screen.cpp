/*
 * Shows one page out of a five-page stack, chosen by render() from the state of the templates
 * controller, and turns clicks on cards and menus into dialogs, sheets and controller calls. The
 * controller holds the data and signals each change; the screen keeps only widgets and the user's
 * two role flags. Most actions are coroutines that await a dialog or sheet and, when it reports
 * success, ask the controller to read again or to write, so that new data comes back through the
 * changed signal and render(). The constructor relies on its order: role flags and controller
 * first, then the pages, then the signal connections, then the first load.
 */
#include "templates/ui/templates_screen.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "templates/state/templates_controller.h"
#include "templates/ui/modeles_predefinis_sheet.h"
#include "templates/ui/modeles_vitaux_sheet.h"
#include "templates/ui/proposer_modele_sheet.h"
#include "templates/ui/send_template_sheet.h"
#include "templates/ui/template_analytics_screen.h"
#include "templates/ui/template_composer_screen.h"
#include "templates/ui/whatsapp_diagnostics.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <memory>

namespace zerya::ui {

using models::WhatsAppTemplate;

namespace {

// The values are indexes into m_stack, so the constructor must insert the pages in this same
// order. Adding a page in the middle means moving its insertWidget() call too, or render() will
// show the wrong page.
enum TemplatesPage { TemplatesLoadingPage, TemplatesMessagePage, TemplatesSetupPage, TemplatesErrorPage, TemplatesListPage };

// The card of one template; a click anywhere but on its menu opens it.
class TemplateCardFrame : public QFrame {
public:
    using QFrame::QFrame;
    // Set by tile() once the card is complete; while it is empty a click does nothing.
    std::function<void()> onTap;

protected:
    // Labels inside the card ignore mouse events, so their clicks travel up to this handler. The
    // menu button accepts its own clicks, which is why opening the menu does not also open the
    // template.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }
};

// The label belongs to the given parent. It serves both the full-page message and the "no result"
// line above the cards, which gets its own object name afterwards.
QLabel* centredMessage(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("templatesMessage"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The comparison ignores case: "pending_deletion" and "PENDING" both give the orange "En attente".
// The colour is reused by tile() for the stripe, the badge and the rejection box.
TemplatesScreen::StatusLook TemplatesScreen::statusLook(const QString& status)
{
    const QString s = status.toUpper();
    if (s == u"APPROVED")
        return {theme::successGreen(), QStringLiteral("Approuvé")};
    if (s == u"PENDING" || s == u"PENDING_DELETION")
        return {theme::warningOrange(), QStringLiteral("En attente")};
    if (s == u"REJECTED")
        return {theme::brandRed(), QStringLiteral("Refusé")};
    if (s == u"PAUSED")
        return {theme::pausedYellow(), QStringLiteral("En pause")};
    if (s == u"DISABLED")
        return {theme::neutralGrey(), QStringLiteral("Désactivé")};
    // An unknown status is shown as received, in its original case and in grey, so a status added
    // on the server still appears on the card.
    return {theme::neutralGrey(), status};
}

// Works like statusLook(): case is ignored, and a category not listed here comes back unchanged
// instead of being hidden.
QString TemplatesScreen::categoryLabel(const QString& category)
{
    const QString c = category.toUpper();
    if (c == u"UTILITY")
        return QStringLiteral("Utilité");
    if (c == u"MARKETING")
        return QStringLiteral("Marketing");
    if (c == u"AUTHENTICATION")
        return QStringLiteral("Authentification");
    return category;
}

// Written out by hand, so the result is French whatever the system locale: 5 March 2024 gives "5
// mars 2024".
QString TemplatesScreen::shortDate(const QDate& date)
{
    static const QStringList months{"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                    "juil.", "août", "sept.", "oct.", "nov.", "déc."};
    // QDate counts months from 1 and the list from 0, hence the minus one. An invalid date has
    // month 0, and value(-1) then returns an empty string where at() or [] would go out of bounds.
    // The year is padded to four digits.
    return QString::number(date.day()) + QLatin1Char(' ') + months.value(date.month() - 1) + QLatin1Char(' ')
           + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

// Only the first component of type BUTTONS counts. A component without a "buttons" list gives 0,
// because a missing key converts to an empty list.
int TemplatesScreen::buttonCount(const WhatsAppTemplate& modele)
{
    for (const QVariantMap& c : modele.components()) {
        if (c.value(QStringLiteral("type")).toString().toUpper() == u"BUTTONS")
            return c.value(QStringLiteral("buttons")).toList().size();
    }
    return 0;
}

TemplatesScreen::TemplatesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("templatesScreen"));
    // With nobody signed in, the tenant stays empty and both role flags stay false. render() then
    // ends on the "no company" message once nothing is loading.
    QString tenantId;
    if (m_deps.user) {
        tenantId = m_deps.user->tenantId;
        m_isAdmin = m_deps.user->isAdmin();
        m_isSuperAdmin = m_deps.user->isSuperAdmin();
    }
    // The screen is the controller's parent, so the controller lives exactly as long as the screen
    // and needs no deletion here.
    m_controller = new state::TemplatesController(tenantId, data::TemplateRepository(),
                                                  data::ModelePartageRepository(), this);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("templatesOptions"));
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setAutoRaise(true);
    m_options->setPopupMode(QToolButton::InstantPopup);
    // The icon is drawn in a theme colour, so it is set inside a callback handed to the theme and
    // not just once.
    theme::ZeryaTheme::follow(m_options, [options = m_options] {
        options->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    // Left empty here: buildOptionsMenu() fills it on each render(). It must exist before the
    // first render(), which uses the menu without checking it.
    m_options->setMenu(new QMenu(m_options));
    auto* bar = new ZeryaAppBar(QStringLiteral("Modèles"), {m_options}, nullptr, m_deps.showBack, this);
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    const PageBody page = pageBody(this, QStringLiteral("templatesLoading")); // TemplatesLoadingPage
    QWidget* body = page.widget;
    QGridLayout* grid = page.grid;
    lay->addWidget(body, 1);
    // The stack arrives with the loading page already at index 0, so the pages inserted below take
    // indexes 1 to 4.
    m_stack = page.stack;

    m_message = centredMessage(m_stack);
    m_stack->insertWidget(TemplatesMessagePage, m_message);

    // Built once, and it looks at m_isAdmin while being built, so the role flags must be set
    // before this call.
    m_setupPage = wabaSetup(m_stack);
    m_stack->insertWidget(TemplatesSetupPage, m_setupPage);

    auto* error = new QWidget(m_stack);
    error->setObjectName(QStringLiteral("templatesError"));
    auto* ev = new QVBoxLayout(error);
    ev->addStretch(1);
    auto* errorIcon = new QLabel(error);
    icons::setGlyph(errorIcon, u"error_outline", theme::brandRed(), 48);
    ev->addWidget(errorIcon, 0, Qt::AlignHCenter);
    m_errorText = new QLabel(error);
    m_errorText->setObjectName(QStringLiteral("templatesErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    ev->addWidget(m_errorText);
    auto* retry = new QPushButton(icons::icon(u"refresh", theme::brandRed(), 18), QStringLiteral("Réessayer"), error);
    retry->setObjectName(QStringLiteral("templatesRetry"));
    theme::ZeryaTheme::makeOutlined(retry);
    ev->addWidget(retry, 0, Qt::AlignHCenter);
    ev->addStretch(1);
    // A plain reload, not a quiet one. The returned task is dropped on purpose here and in the
    // other handlers: a QCoro task starts at once and runs on without its handle.
    connect(retry, &QPushButton::clicked, this, [this] { m_controller->reload(); });
    m_stack->insertWidget(TemplatesErrorPage, error);

    auto* listPage = new QWidget(m_stack);
    auto* lv = new QVBoxLayout(listPage);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    // A keystroke stores the text in the controller and rebuilds the cards straight away through
    // renderList(), which reads filtered(). Nothing is fetched, and the page on show does not
    // change.
    m_searchField = new ZeryaSearchField(
        [this](const QString& text) {
            m_controller->setSearch(text);
            renderList();
        },
        QStringLiteral("Rechercher un modèle"), ZeryaSearchField::standardInsets(), {}, listPage);
    m_searchField->setObjectName(QStringLiteral("templatesSearch"));
    lv->addWidget(readableColumn(m_searchField, listPage));
    auto* scroll = new QScrollArea(listPage);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* cards = new QWidget(scroll);
    cards->setObjectName(QStringLiteral("templatesList"));
    auto* cv = new QVBoxLayout(cards);
    // Room for the floating button.
    cv->setContentsMargins(theme::space::m, theme::space::xs, theme::space::m,
                           theme::space::fabRoom + theme::space::xxs);
    // Sits above the cards on the list page itself, so that a search without a match keeps the
    // search field in reach. The message page is for a workspace that has no template at all.
    m_noMatch = centredMessage(cards);
    m_noMatch->setObjectName(QStringLiteral("templatesNoMatch"));
    m_noMatch->setText(QStringLiteral("Aucun résultat."));
    cv->addWidget(m_noMatch);
    // The cards get a nested layout of their own, so renderList() can empty it completely without
    // removing the "no result" label or the stretch below.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(theme::space::s);
    cv->addLayout(m_cards);
    // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
    // page.
    cv->addStretch(1);
    scroll->setWidget(readableColumn(cards, scroll));
    lv->addWidget(scroll, 1);
    m_stack->insertWidget(TemplatesListPage, listPage);

    m_fab = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouveau modèle"), body);
    m_fab->setObjectName(QStringLiteral("templatesNew"));
    theme::ZeryaTheme::makeRaised(m_fab);
    m_fabCorner = placeFloatingButton(grid, m_fab);
    // No template given means a new one; the card menu calls the same method with the template to
    // edit.
    connect(m_fab, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });

    // Connected before the first reload() below, so that none of its signals is missed. Success
    // and failure of controller work are reported here, which is why confirmDelete() and
    // configureWaba() show no message of their own.
    connect(m_controller, &state::TemplatesController::changed, this, &TemplatesScreen::render);
    connect(m_controller, &state::TemplatesController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    connect(m_controller, &state::TemplatesController::removed, this,
            [this] { SnackBar::showMessage(this, QStringLiteral("Modèle supprimé.")); });
    connect(m_controller, &state::TemplatesController::wabaIdSaved, this,
            [this] { SnackBar::showMessage(this, QStringLiteral("WABA ID enregistré ✅")); });
    render();
    m_controller->reload();
    // Only a super administrator has the card entry that uses the shared library, so nobody else
    // loads it.
    if (m_isSuperAdmin)
        m_controller->loadShared();
    // A review's answer or a new template shows without reopening the screen.
    m_controller->follow();
}

TemplatesScreen::~TemplatesScreen() = default;

QCoro::Task<void> TemplatesScreen::reload(bool quiet)
{
    return m_controller->reload(quiet);
}

QCoro::Task<void> TemplatesScreen::loadShared()
{
    return m_controller->loadShared();
}

bool TemplatesScreen::isLoading() const
{
    return m_controller->isLoading();
}

const QList<WhatsAppTemplate>& TemplatesScreen::templates() const
{
    return m_controller->templates();
}

QList<WhatsAppTemplate> TemplatesScreen::filtered() const
{
    return m_controller->filtered();
}

// The first condition that holds decides the page: loading, no tenant, error, no WABA ID, no
// template, list. A reload after an error therefore shows the loading page as long as the
// controller reports loading, even if the old error is still set.
void TemplatesScreen::render()
{
    // Without a WABA ID neither the options menu nor the floating button is shown; an
    // administrator then configures it from the button on the set-up page.
    const bool configured = m_controller->wabaId().has_value();
    m_options->setVisible(configured);
    m_fabCorner->setVisible(configured);
    buildOptionsMenu();

    // A failed read shows its failure even when the WABA ID could not be
    // read: the set-up panel would wrongly ask to configure it.
    if (m_controller->isLoading()) {
        m_stack->setCurrentIndex(TemplatesLoadingPage);
    } else if (m_controller->tenantId().isEmpty()) {
        // This page has one label for two cases, no tenant and no template, so the text must be
        // set each time before the page is shown.
        m_message->setText(ui::texts::aucuneEntreprise());
        m_stack->setCurrentIndex(TemplatesMessagePage);
    } else if (const std::optional<QString>& error = m_controller->error()) {
        m_errorText->setText(*error);
        m_stack->setCurrentIndex(TemplatesErrorPage);
    } else if (!configured) {
        m_stack->setCurrentIndex(TemplatesSetupPage);
    } else if (m_controller->templates().isEmpty()) {
        m_message->setText(QStringLiteral("Aucun modèle pour le moment."));
        m_stack->setCurrentIndex(TemplatesMessagePage);
    } else {
        // The cards are rebuilt before the page is switched to, so the list never appears with
        // outdated cards.
        renderList();
        m_stack->setCurrentIndex(TemplatesListPage);
    }
}

// Throws away all the cards and builds new ones from filtered(). No card is updated in place, so a
// pointer to a card must not be kept across a call.
void TemplatesScreen::renderList()
{
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now: the click that rebuilds may still be running in it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. Deleting it does not delete the
        // widget it refers to, which is why the card is dealt with separately above.
        delete item;
    }
    const QList<WhatsAppTemplate> shown = filtered();
    // Visible only when the search leaves nothing; a hidden label takes no room in the layout.
    m_noMatch->setVisible(shown.isEmpty());
    for (const WhatsAppTemplate& t : shown)
        m_cards->addWidget(tile(t, m_cards->parentWidget()));
}

// Rebuilds the menu from scratch, because the state of the refresh entry depends on whether a load
// is running at the time of the render().
void TemplatesScreen::buildOptionsMenu()
{
    QMenu* menu = m_options->menu();
    // Later: the entry being triggered may be what rebuilds the menu.
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    // One row of the table below. The value becomes both the action's object name and its data, so
    // it has to be unique within the menu.
    struct Entry {
        const char* value;
        QString title;
        QString subtitle;
        bool shown;
        std::function<void()> run;
    };
    // Everyone gets the refresh and the predefined templates; the rest is for administrators, and
    // the App ID needs both role flags at once. An entry that is not shown is never created,
    // rather than greyed out.
    const Entry entries[] = {
        {"refresh", QStringLiteral("Rafraîchir les modèles"), QStringLiteral("Relit la liste chez Meta"), true,
         [this] {
             // The entry is also disabled during a load, but that was decided when the menu was
             // last built. This check looks at the state at the moment of the click.
             if (!m_controller->isLoading())
                 m_controller->reload();
         }},
        {"predefinis", QStringLiteral("Modèles prédéfinis"), QStringLiteral("Reprendre un modèle déjà approuvé"), true,
         [this] { ouvrirBibliotheque(); }},
        {"vitaux", QStringLiteral("Modèles vitaux"), QStringLiteral("Ceux dont l'oubli empêche un envoi"), m_isAdmin,
         [this] { ouvrirModelesVitaux(); }},
        {"waba", QStringLiteral("Configurer le WABA ID"), {}, m_isAdmin, [this] { configureWaba(); }},
        {"appid", QStringLiteral("App ID Meta"), {}, m_isAdmin && m_isSuperAdmin, [this] { configureAppId(); }},
        {"diag", QStringLiteral("Diagnostic Meta"), {}, m_isAdmin, [this] { diagnose(); }},
    };
    for (const Entry& e : entries) {
        if (!e.shown)
            continue;
        auto* action = new QWidgetAction(menu);
        action->setObjectName(QString::fromLatin1(e.value));
        action->setData(QString::fromLatin1(e.value));
        action->setText(e.title);
        // Only the refresh entry can be disabled. qstrcmp() compares the characters, since
        // comparing the two pointers would depend on how literals are stored.
        action->setEnabled(!(qstrcmp(e.value, "refresh") == 0 && m_controller->isLoading()));
        // A QWidgetAction owns its default widget, so deleting the action at the next rebuild also
        // removes this row.
        action->setDefaultWidget(new TwoLineMenuItem(action, menu, e.title, e.subtitle));
        // The connection keeps its own copy of the function, so it stays valid after the local
        // table is gone.
        connect(action, &QAction::triggered, this, e.run);
        menu->addAction(action);
    }
}

// Builds one card from top to bottom: name, badge and menu, then the body, then the small facts,
// then the reason for a refusal if there is one. The returned card belongs to the parent, and the
// caller puts it into the layout.
QWidget* TemplatesScreen::tile(const WhatsAppTemplate& modele, QWidget* parent)
{
    const StatusLook look = statusLook(modele.status());

    auto* card = new TemplateCardFrame(parent);
    card->setObjectName(QStringLiteral("templateCard_") + modele.name());
    card->setCursor(Qt::PointingHandCursor);
    // The rule names this one object. QLabel is itself a QFrame, so a bare QFrame selector would
    // also draw the border around the labels inside the card.
    theme::ZeryaTheme::styleWith(card, [name = modele.name()](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#templateCard_%1 { border: 1px solid %2; border-radius: %3px; }")
            .arg(name, theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* stripe = new QFrame(card);
    stripe->setObjectName(QStringLiteral("templateStripe"));
    stripe->setFixedWidth(4);
    // The left corners use the same radius as the card, so that the coloured stripe follows its
    // rounded edge.
    stripe->setStyleSheet(
        QStringLiteral("background: %1; border-top-left-radius: %2px; border-bottom-left-radius: %2px;")
            .arg(theme::css(look.colour))
            .arg(theme::radius::xl));
    h->addWidget(stripe);
    auto* v = new QVBoxLayout;
    v->setContentsMargins(theme::space::m, theme::space::s, theme::space::xs, theme::space::s);
    v->setSpacing(theme::space::xs);
    h->addLayout(v, 1);

    auto* first = new QHBoxLayout;
    auto* name = new QLabel(modele.name(), card);
    name->setObjectName(QStringLiteral("templateName"));
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // With an ignored width, a long name cannot widen the card; the label takes what the badge and
    // the menu button leave over.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(name, 1);
    auto* badge = new QLabel(look.label, card);
    badge->setObjectName(QStringLiteral("templateBadge"));
    QColor badgeBackground = look.colour;
    // The badge background is the status colour at 15 % opacity, with the text in the full colour.
    badgeBackground.setAlphaF(0.15);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: %4px %5px; "
                                        "font-size: %6px; font-weight: 600;")
                             .arg(theme::css(look.colour), theme::css(badgeBackground))
                             .arg(theme::radius::l)
                             .arg(theme::space::xxs)
                             .arg(theme::space::s)
                             .arg(theme::text::caption));
    first->addWidget(badge);

    auto* actions = new QToolButton(card);
    actions->setObjectName(QStringLiteral("templateActions"));
    actions->setToolTip(QStringLiteral("Actions"));
    actions->setAutoRaise(true);
    actions->setPopupMode(QToolButton::InstantPopup);
    actions->setProperty("menuArrow", false);
    theme::ZeryaTheme::follow(
        actions, [actions] { actions->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().hint, 20)); });
    auto* menu = new QMenu(actions);
    const auto add = [this, menu](const char* value, const QString& label, std::function<void()> run) {
        QAction* a = menu->addAction(label);
        a->setData(QString::fromLatin1(value));
        connect(a, &QAction::triggered, this, std::move(run));
    };
    // The callbacks below run long after this method returns, when the controller may have
    // replaced its list. Each one therefore captures a copy of the template and not the reference.
    const WhatsAppTemplate t = modele;
    // The entries depend on both template and role: sending needs an approved template, the
    // details need an ID, and changes need an administrator. An ordinary user looking at a pending
    // template without an ID gets an empty menu.
    if (modele.isApproved())
        add("use", QStringLiteral("Utiliser ce modèle"), [this, t] { useTemplate(t); });
    if (modele.id())
        add("stats", QStringLiteral("Voir les détails"), [this, t] { openAnalytics(t); });
    if (m_isAdmin) {
        add("edit", QStringLiteral("Modifier"), [this, t] { openForm(t); });
        add("copier", QStringLiteral("Dupliquer"), [this, t] { copier(t); });
    }
    // The wording depends on whether the library already has an entry under this template's name.
    // It is fixed when the card is built and changes only with the next rebuild.
    if (m_isSuperAdmin)
        add("partager",
            m_controller->shared().contains(modele.name()) ? QStringLiteral("Modèle proposé — modifier")
                                             : QStringLiteral("Proposer aux entreprises"),
            [this, t] { partager(t); });
    if (m_isAdmin)
        add("delete", QStringLiteral("Supprimer"), [this, t] { confirmDelete(t); });
    actions->setMenu(menu);
    first->addWidget(actions);
    v->addLayout(first);

    QString body = modele.bodyText();
    // A run of line breaks becomes one space, so "Bonjour", an empty line and "Merci" read as
    // "Bonjour Merci". The text is shortened by its width as a single line, which needs the breaks
    // gone first.
    body.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    auto* text = new QLabel(card);
    text->setObjectName(QStringLiteral("templateBody"));
    text->setWordWrap(true);
    // The body is shown literally; otherwise QLabel could take text that looks like HTML for
    // markup.
    text->setTextFormat(Qt::PlainText);
    // Two lines at most.
    text->setText(text->fontMetrics().elidedText(body, Qt::ElideRight, 2 * 420));
    theme::ZeryaTheme::setTextRole(text, theme::TextRole::muted);
    v->addWidget(text);

    // Category and language are always there; the others are added only when they say something. A
    // French utility template with two variables and one button gives "Utilité", "FR", "2
    // variables", "1 bouton".
    QStringList puces{categoryLabel(modele.category()), modele.language().toUpper()};
    if (const int n = modele.variableCount(); n > 0)
        puces << QString::number(n) + (n >= 2 ? QStringLiteral(" variables") : QStringLiteral(" variable"));
    if (const int n = buttonCount(modele); n > 0)
        puces << QString::number(n) + (n >= 2 ? QStringLiteral(" boutons") : QStringLiteral(" bouton"));
    // Creation dates are kept by template name, and a template without one simply gets no date.
    // Converting to local time comes before taking the day, because late evening in UTC can
    // already be the next day for the user.
    if (const QMap<QString, QDateTime>& creations = m_controller->creations(); creations.contains(modele.name()))
        puces << shortDate(creations.value(modele.name()).toLocalTime().date());
    auto* row = new QHBoxLayout;
    row->setSpacing(theme::space::xs);
    for (const QString& p : puces) {
        auto* puce = new QLabel(p, card);
        puce->setObjectName(QStringLiteral("templatePuce"));
        // These colours derive from the theme's hint colour, so they are computed from the theme
        // passed in, unlike the badge, whose colours come from the status.
        theme::ZeryaTheme::styleWith(puce, [](const theme::ThemeData& t) {
            QColor tint = t.hint;
            tint.setAlphaF(0.09);
            return QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 1px 6px; font-size: %4px;")
                .arg(theme::css(t.hint), theme::css(tint))
                .arg(theme::radius::s)
                .arg(theme::text::caption);
        });
        row->addWidget(puce);
    }
    row->addStretch(1);
    v->addLayout(row);

    // All three conditions are needed: a reason that is still present under another status is not
    // shown, and an empty one would leave a bare "Refusé : ".
    if (modele.status().toUpper() == u"REJECTED" && modele.rejectedReason()
        && !modele.rejectedReason()->isEmpty()) {
        auto* reason = new QLabel(QStringLiteral("Refusé : ") + *modele.rejectedReason(), card);
        reason->setObjectName(QStringLiteral("templateRejection"));
        reason->setWordWrap(true);
        QColor box = look.colour;
        box.setAlphaF(0.10);
        reason->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: %4px %5px;")
                                  .arg(theme::css(look.colour), theme::css(box))
                                  .arg(theme::radius::m)
                                  .arg(theme::space::xs)
                                  .arg(theme::space::s));
        v->addWidget(reason);
    }
    card->onTap = [this, t] { openDetail(t); };
    return card;
}

// Only an administrator gets the button to configure the ID; others are told to contact one. The
// page is built once, so its content does not follow a later change of role.
QWidget* TemplatesScreen::wabaSetup(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("templatesWabaSetup"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(theme::space::xxl, theme::space::xl, theme::space::xxl, theme::space::xl);
    // Together with the stretch at the end, this keeps the content centred vertically.
    v->addStretch(1);
    auto* icon = new QLabel(page);
    icons::setGlyph(icon, u"badge", theme::brandRed(), 56);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("WABA ID non configuré"), page);
    title->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::subtitle);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    v->addWidget(title);
    auto* text = new QLabel(
        QStringLiteral("Renseignez l'identifiant du compte WhatsApp Business pour gérer vos modèles. On le trouve dans "
                       "Meta Business Suite → WhatsApp → Paramètres de l'API (« ID du compte WhatsApp Business »)."),
        page);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    v->addWidget(text);
    if (m_isAdmin) {
        auto* configure = new QPushButton(icons::icon(u"settings", theme::onBrandRed(), 18),
                                          QStringLiteral("Configurer le WABA ID"), page);
        configure->setObjectName(QStringLiteral("templatesConfigureWaba"));
        theme::ZeryaTheme::makeFilled(configure);
        connect(configure, &QPushButton::clicked, this, [this] { configureWaba(); });
        v->addWidget(configure, 0, Qt::AlignHCenter);
    } else {
        auto* contact = new QLabel(QStringLiteral("Contactez votre administrateur."), page);
        contact->setObjectName(QStringLiteral("templatesContactAdmin"));
        contact->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(contact, theme::TextRole::muted);
        v->addWidget(contact);
    }
    v->addStretch(1);
    return page;
}

// Copies what the send sheet needs into its own argument structure, so the sheet does not depend
// on the template object. Without a tenant nothing opens.
void TemplatesScreen::useTemplate(const WhatsAppTemplate& modele)
{
    if (m_controller->tenantId().isEmpty())
        return;
    SendTemplateArgs args;
    args.body = modele.bodyText();
    args.buttons = modele.buttonLabels();
    args.footer = modele.footerText();
    args.header = modele.headerText();
    args.language = modele.language();
    args.name = modele.name();
    args.variableCount = modele.variableCount();
    args.tenantId = m_controller->tenantId();
    SendTemplateSheet::show(this, m_deps.context, std::move(args));
}

void TemplatesScreen::openAnalytics(const WhatsAppTemplate& modele)
{
    // The ID is optional and is dereferenced in the call, so this check must stay even though the
    // callers in this class test it first.
    if (modele.id())
        TemplateAnalyticsScreen::open(this, m_deps.context, modele.category(), *modele.id(), modele.name());
}

// What a click on the card does. Without an ID openAnalytics() would silently do nothing, so the
// user is told why here.
void TemplatesScreen::openDetail(const WhatsAppTemplate& modele)
{
    if (!modele.id()) {
        SnackBar::showMessage(this, QStringLiteral("Ce modèle n'a pas encore d'identifiant chez Meta : ses détails "
                                                   "arriveront à la prochaine synchronisation."));
        return;
    }
    openAnalytics(modele);
}

// Without a template the composer starts a new one, otherwise it edits the one given. The
// parameter is taken by value because the coroutine outlives the caller's arguments once it is
// suspended.
QCoro::Task<void> TemplatesScreen::openForm(std::optional<WhatsAppTemplate> modele)
{
    QCoro::Task<std::optional<bool>> composing = TemplateComposerScreen::open(this, m_deps.context, modele);
    const std::optional<bool> submitted = co_await guarded(this, std::move(composing));
    // The composer may close without giving an answer; that counts as not submitted, and the list
    // is not read again.
    if (submitted.value_or(false))
        m_controller->reload();
}

QCoro::Task<void> TemplatesScreen::copier(WhatsAppTemplate modele)
{
    // Passed in the last argument, while the template to edit stays empty: the composer thus gets
    // the content as a model for a new template and does not change the original.
    const std::optional<WhatsAppTemplate> copie = modele;
    QCoro::Task<std::optional<bool>> composing =
        TemplateComposerScreen::open(this, m_deps.context, std::nullopt, copie);
    const std::optional<bool> submitted = co_await guarded(this, std::move(composing));
    if (submitted.value_or(false))
        m_controller->reload();
}

QCoro::Task<void> TemplatesScreen::partager(WhatsAppTemplate modele)
{
    std::optional<models::ModelePartage> entry;
    // Looked up at the moment of the click. contains() comes first because value() on a missing
    // name returns a default entry, which would look like an existing proposal; an empty optional
    // means a first proposal.
    if (m_controller->shared().contains(modele.name()))
        entry = m_controller->shared().value(modele.name());
    QCoro::Task<std::optional<bool>> proposing = ProposerModeleSheet::show(this, entry, modele);
    const std::optional<bool> done = co_await guarded(this, std::move(proposing));
    // Only the shared library has changed, so the workspace's own templates are not read again.
    if (done.value_or(false))
        m_controller->loadShared();
}

// Nothing is removed before the user confirms. The message text is put together before the await,
// and the template is moved only in the last use, so its name is still intact for the question.
QCoro::Task<void> TemplatesScreen::confirmDelete(WhatsAppTemplate modele)
{
    QCoro::Task<bool> asking = confirmAlert(
        this, QStringLiteral("templateDelete"), QStringLiteral("Supprimer le modèle"),
        QStringLiteral("Supprimer « ") + modele.name() + QStringLiteral(" » ? Action définitive côté Meta."));
    const bool confirmed = co_await guarded(this, std::move(asking));
    if (confirmed)
        m_controller->remove(std::move(modele));
}

QCoro::Task<void> TemplatesScreen::configureWaba()
{
    QDialog* dialog = alertDialog(this, QStringLiteral("wabaDialog"), QStringLiteral("WABA ID"));
    auto* label = new QLabel(QStringLiteral("ID du compte WhatsApp Business"), dialog);
    // Starts with the current ID, or empty if there is none, so that an administrator can correct
    // it instead of typing it again.
    auto* field = new QLineEdit(m_controller->wabaId().value_or(QString()), dialog);
    field->setObjectName(QStringLiteral("wabaField"));
    field->setPlaceholderText(QStringLiteral("ex. 1029384756…"));
    // This only suggests a keyboard on touch devices; it does not restrict what can be typed.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    label->setBuddy(field);
    dialog->layout()->addWidget(label);
    dialog->layout()->addWidget(field);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("wabaCancel"), QStringLiteral("Annuler"));
    auto* save = addDialogAction(actions, dialog, QStringLiteral("wabaSave"), QStringLiteral("Enregistrer"));
    // QLayout has no addLayout(), hence the cast. It holds only as long as alertDialog() gives the
    // dialog a QVBoxLayout.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    field->setFocus();
    // The field belongs to the dialog, so its text is copied into a string shared with the
    // callback. The test after the await can then read the text without touching the field.
    auto typed = std::make_shared<QString>();
    std::function<void(int)> read = [typed, field](int) { *typed = field->text().trimmed(); };
    const int answer = co_await guarded(this, runAlertDialog(dialog, read));
    // Cancelling and accepting an empty field both leave the stored ID as it is; input made only
    // of spaces counts as empty, because the text was trimmed.
    if (answer == QDialog::Accepted && !typed->isEmpty())
        m_controller->setWabaId(*typed);
}

QCoro::Task<void> TemplatesScreen::ouvrirBibliotheque()
{
    QCoro::Task<std::optional<bool>> browsing = ModelesPredefinisSheet::show(this, m_deps.context);
    const std::optional<bool> created = co_await guarded(this, std::move(browsing));
    // Read again only if a template was actually created from the library; just browsing leaves
    // the list alone.
    if (created.value_or(false))
        m_controller->reload();
}

QCoro::Task<void> TemplatesScreen::ouvrirModelesVitaux()
{
    // The sheet is given the templates already loaded, and its result is not used: the list is not
    // read again afterwards.
    co_await ModelesVitauxSheet::show(this, m_deps.context, m_controller->templates());
}

QCoro::Task<void> TemplatesScreen::diagnose()
{
    // Only opens the diagnosis; this method changes nothing in the screen or the controller.
    co_await diagnoseWhatsapp(this, m_deps.context);
}

QCoro::Task<void> TemplatesScreen::configureAppId()
{
    co_await configureMetaAppId(this, m_deps.context);
}

} // namespace zerya::ui
