/*
 * Draws the page where the AI providers are listed, tried, activated, edited and deleted, and
 * holds the wording of the banner that tells whether the agent answers customers. The controller
 * owns the list and the loading and error states; its changed signal leads to rebuild, which
 * redraws the page from that state, so actions do not touch the cards themselves. Clicks launch
 * coroutines through start: these ask or open a sheet, then hand the work to the controller, whose
 * other signals become snack bars. Adding a provider chains three sheets: catalogue, guide, then
 * form. A user who is not allowed gets a refusal text, and the constructor stops before creating
 * the stack or connecting the controller.
 */
#include "agent/ui/ai_providers_screen.h"

#include "agent/ui/ai_provider_form.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AiProvider;
using models::AiProviderPreset;

namespace {

// One minute, in milliseconds: an upper bound for the waiting message, since essayer dismisses it
// as soon as the call returns.
constexpr int kAiProvidersTrialSnackMs = 60000;

QPushButton* aiProvidersButton(const QString& text, QStringView icon, const QString& name, bool filled,
                               QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (filled)
        theme::ZeryaTheme::makeFilled(button);
    else
        theme::ZeryaTheme::makeOutlined(button);
    // The theme callback can run after this function has returned, so it captures a string of its
    // own; a captured view would depend on the caller's characters staying alive.
    const QString n = icon.toString();
    theme::ZeryaTheme::follow(button, [button, n, filled] {
        button->setIcon(icons::icon(n, filled ? theme::onBrandRed() : theme::brandRed(), 18));
    });
    return button;
}

// A dialog of a title, a text and two actions; true when the second was chosen.
QCoro::Task<bool> aiProvidersAsk(QWidget* from, QString name, QString title, QString text, QString yes)
{
    // One prefix names the dialog and its parts: "aiActivate" gives aiActivateDialog,
    // aiActivateText, aiActivateCancel and aiActivateConfirm. Changing a prefix changes four
    // object names.
    QDialog* dialog = alertDialog(from, name + QStringLiteral("Dialog"), title);
    // The cast is unchecked: it relies on alertDialog having installed a QVBoxLayout. The trial
    // dialog below makes the same assumption.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* body = plainText(text, dialog, name + QStringLiteral("Text"));
    body->setMaximumWidth(520);
    lay->addWidget(body);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, name + QStringLiteral("Cancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, name + QStringLiteral("Confirm"), yes);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    const int result = co_await runAlertDialog(dialog);
    // Both Cancel and Escape reject a QDialog, so leaving without choosing counts as a no.
    co_return result == QDialog::Accepted;
}

// The outcome of a trial; a failure reads in red. The text scrolls when long.
QCoro::Task<void> aiProvidersTrialDialog(QWidget* from, QString name, models::AiProviderTrial trial)
{
    const QString title = trial.ok ? QStringLiteral("✅ %1 répond").arg(name)
                                   : QStringLiteral("❌ %1 ne répond pas").arg(name);
    QDialog* dialog = alertDialog(from, QStringLiteral("aiTrialDialog"), title);
    dialog->setProperty("ok", trial.ok);
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    // The provider's reply is inserted last. Were it put in before the duration, a "%2" inside the
    // reply would be taken for a marker. With 850 ms the text starts with "Réponse en 850 ms". On
    // failure the same field, texte, carries the explanation and is shown alone.
    const QString text = trial.ok ? QStringLiteral("Réponse en %1 ms :\n\n« %2 »").arg(trial.ms).arg(trial.texte)
                                  : trial.texte;
    auto* body = plainText(text, dialog, QStringLiteral("aiTrialText"));
    // Lets the operator copy an error message or a reply out of the dialog.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!trial.ok)
        body->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())));
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    // The label takes the viewport's width, so a long text grows downwards and scrolls once it
    // passes the 360 pixel cap set below.
    scroll->setWidgetResizable(true);
    scroll->setWidget(body);
    scroll->setMinimumWidth(420);
    scroll->setMaximumHeight(360);
    lay->addWidget(scroll);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = addDialogAction(actions, dialog, QStringLiteral("aiTrialClose"), QStringLiteral("Fermer"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    co_await runAlertDialog(dialog);
}

// Builds a frame tinted from a single colour: 8 % opacity for the fill, 50 % for the edge. The
// name doubles as the style selector, so it must be usable as a style sheet identifier.
QFrame* aiProvidersTinted(const QString& name, const QColor& colour, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // Name and colour are captured by value because they arrive as references and the style
    // callback can outlive this call.
    theme::ZeryaTheme::styleWith(box, [name, colour](const theme::ThemeData&) {
        QColor fill = colour;
        fill.setAlphaF(0.08);
        QColor edge = colour;
        edge.setAlphaF(0.5);
        // The #name part keeps the rule on this box. QLabel derives from QFrame, so a bare QFrame
        // rule would also draw a border around the labels inside. The three-argument arg fills %1
        // to %3 in one pass, leaving %4 for the radius.
        return QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
            .arg(name, theme::css(fill), theme::css(edge))
            .arg(theme::radius::xl);
    });
    return box;
}

} // namespace

// Works out the banner from the list and the mode alone, without touching any widget. Two answers
// are kept apart: active says that a conversation provider is switched on, answering says that it
// can really be called from here. Both can differ in embedded mode.
AiProvidersBanner aiProvidersBanner(const QList<AiProvider>& providers, bool embedded)
{
    AiProvidersBanner b;
    const AiProvider* active = nullptr;
    bool conversation = false;
    for (const AiProvider& p : providers) {
        // Only the "texte" usage matters to conversations: an active image provider leaves the
        // banner as if nothing were active.
        if (p.usage != u"texte")
            continue;
        conversation = true;
        if (p.active) {
            // Points into the caller's list, which outlives this function. The first active entry
            // wins, and conversation is already true when the loop stops here.
            active = &p;
            break;
        }
    }
    if (active) {
        b.active = true;
        b.title = QStringLiteral("Actif : %1 · %2").arg(active->name, active->model);
        b.answering = true;
        b.line = QStringLiteral("Toutes les entreprises du parc passent par ce fournisseur. Le document de "
                                "connaissance de chaque entreprise reste le sien : c'est le moteur qui change, pas "
                                "ce qu'il sait.");
        // The embedded server calls nothing else, and needs the address.
        if (embedded && active->family != u"openai") {
            // active stays true, so the banner turns to the warning colour but still names the
            // provider and offers to switch it off.
            b.answering = false;
            b.line = QStringLiteral("Depuis ce poste, seuls les fournisseurs « Compatible OpenAI » peuvent être "
                                    "appelés : l'agent ne répond pas aux clients.");
        } else if (embedded && QUrl(active->baseUrl).host().isEmpty()) {
            // The test is on the parsed host, not on the text being empty. An address typed
            // without a scheme, such as "serveur/v1", parses as a plain path with no host and is
            // reported as missing too.
            b.answering = false;
            b.line = QStringLiteral("L'adresse de l'API de ce fournisseur manque : l'agent ne répond pas aux "
                                    "clients.");
        }
        // Filled in this branch alone: bandeauActif reads an empty text as "no button", so nothing
        // can be switched off when nothing is active.
        b.offButton = embedded ? QStringLiteral("Désactiver ce fournisseur")
                               : QStringLiteral("Revenir à la configuration historique");
    } else {
        // Three cases: an empty list says nothing is declared; a list with an inactive text
        // provider says none is active; a list holding just image providers says no conversation
        // provider is declared.
        b.title = providers.isEmpty() ? QStringLiteral("Aucun fournisseur déclaré")
                  : conversation      ? QStringLiteral("Aucun fournisseur de conversation actif")
                                      : QStringLiteral("Aucun fournisseur de conversation déclaré");
        b.line = embedded ? QStringLiteral("Tant qu'aucun fournisseur « Compatible OpenAI » n'est actif, l'agent ne "
                                           "répond pas aux clients : leurs messages restent à l'équipe.")
                          : QStringLiteral("Tant qu'aucun fournisseur n'est actif, Zerya continue sur la "
                                           "configuration Anthropic historique. Rien n'est interrompu.");
    }
    // Set whatever the list holds, because the switchedOff handler asks for this text with an
    // empty list.
    b.offDone = embedded ? QStringLiteral("Plus aucun fournisseur de conversation actif : l'agent ne répond plus "
                                          "aux clients.")
                         : QStringLiteral("Retour à la configuration Anthropic historique.");
    return b;
}

// The controller is built from m_deps, and members are initialised in their order of declaration,
// so m_deps has to stay declared before m_controller in the class.
AiProvidersScreen::AiProvidersScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)),
      m_controller(new state::AiProvidersController(m_deps.user, m_deps.client, this))
{
    setObjectName(QStringLiteral("aiProvidersScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* bar = new ZeryaAppBar(QStringLiteral("Fournisseurs d'IA"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    // Everything below, including the first load, is skipped for a refused user. The bar is
    // already in place, so going back still works.
    if (!m_controller->allowed()) {
        auto* refused = plainText(QStringLiteral("Accès refusé : réservé à l'opérateur de la plateforme."), this,
                                  QStringLiteral("aiProvidersRefused"));
        refused->setAlignment(Qt::AlignCenter);
        refused->setMargin(theme::space::xl);
        lay->addWidget(refused, 1);
        return;
    }
    // A value given in Deps wins over the detected one. The argument of value_or is evaluated in
    // either case, which is why hasCloudApp comes first: it keeps cloudSettings from being read
    // when there is no cloud app.
    m_embedded = m_deps.embedded.value_or(cloud::hasCloudApp() &&
                                          cloud::cloudSettings().backend == zerya::settings::Backend::Local);

    auto* usage = new QPushButton(this);
    usage->setObjectName(QStringLiteral("aiProvidersUsage"));
    usage->setFlat(true);
    usage->setToolTip(QStringLiteral("Consommation et coûts"));
    theme::ZeryaTheme::follow(usage, [usage] {
        usage->setIcon(icons::icon(u"insights", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    connect(usage, &QPushButton::clicked, this, [this] {
        ScreenArgs args;
        args.showBack = true;
        args.context = m_deps.context;
        openPage(QStringLiteral("AiConsumptionScreen"), args, this);
    });
    bar->addActionWidget(usage);
    // No pull gesture on a desktop: the bar's button reloads.
    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("aiProvidersRefresh"));
    m_refresh->setFlat(true);
    m_refresh->setToolTip(QStringLiteral("Actualiser"));
    theme::ZeryaTheme::follow(m_refresh, [refresh = m_refresh] {
        refresh->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    connect(m_refresh, &QPushButton::clicked, this, [this] { start(charger()); });
    bar->addActionWidget(m_refresh);

    // rebuild shows the loading page by index 0, so the page supplied by pageBody must stay first
    // in this stack; the list and error pages are added after it.
    const PageBody body = pageBody(this, QStringLiteral("aiProvidersLoading"));
    m_stack = body.stack;
    auto* scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("aiProvidersList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    m_list = new QVBoxLayout(content);
    // The large bottom margin lets the last card scroll clear of the floating "Ajouter" button.
    m_list->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::fabRoom);
    m_list->setSpacing(theme::space::m);
    // The column wrapper goes into the scroll area, yet m_list still belongs to content. rebuild
    // finds that widget again through m_list->parentWidget() and uses it as the parent of the new
    // widgets.
    scroll->setWidget(readableColumn(content));
    m_listPage = scroll;
    m_stack->addWidget(m_listPage);
    lay->addWidget(body.widget, 1);

    auto* add = aiProvidersButton(QStringLiteral("Ajouter"), u"add", QStringLiteral("aiProvidersAdd"), true, this);
    connect(add, &QPushButton::clicked, this, [this] { start(choisirDansCatalogue()); });
    placeFloatingButton(body.grid, add);

    // Connected before the first load is scheduled, so that its loading state and its result both
    // reach rebuild.
    connect(m_controller, &state::AiProvidersController::changed, this, &AiProvidersScreen::rebuild);
    connect(m_controller, &state::AiProvidersController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    connect(m_controller, &state::AiProvidersController::activated, this, [this](const QString& name) {
        SnackBar::success(this, QStringLiteral("%1 est actif pour tout le parc.").arg(name));
    });
    connect(m_controller, &state::AiProvidersController::switchedOff, this, [this] {
        // An empty list is enough here: offDone depends on the mode and not on the providers.
        SnackBar::showMessage(this, aiProvidersBanner({}, m_embedded).offDone, SnackKind::Info, 4000);
    });

    // After the first frame.
    QTimer::singleShot(0, this, [this] { start(charger()); });
}

AiProvidersScreen::~AiProvidersScreen() = default;

// Lets plain slots launch a coroutine without awaiting it. A QCoro task starts running when it is
// called, so the work has already begun on arrival here. Nobody receives a result: a method passed
// to start has to report its own outcome to the user.
void AiProvidersScreen::start(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

QCoro::Task<void> AiProvidersScreen::charger()
{
    return m_controller->charger();
}

// Redraws from the controller's state, testing loading first, then error, then the list. While
// loading, a leftover error or old list is thus not shown. Each of these paths ends by emitting
// changed, once the right page is in front.
void AiProvidersScreen::rebuild()
{
    // Covers the refused page, which has no stack, refresh button or list to update.
    if (!m_stack)
        return;
    // Keeps a second reload from being started from the bar while one is running.
    m_refresh->setEnabled(!m_controller->loading());
    if (m_controller->loading()) {
        m_stack->setCurrentIndex(0);
        emit changed();
        return;
    }
    if (!m_controller->error().isEmpty()) {
        // The page holds the retry button, whose click may be what led here. Deferred deletion
        // lets that handler finish before its widget goes. Between two errors the old page simply
        // stays hidden in the stack.
        if (m_errorPage)
            m_errorPage->deleteLater();
        m_errorPage = new QWidget(m_stack);
        auto* centre = new QVBoxLayout(m_errorPage);
        centre->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        QWidget* failure = loadFailure(m_controller->error(), [this] { start(charger()); },
                                       QStringLiteral("aiProvidersError"), m_errorPage);
        if (auto* text = failure->findChild<QLabel*>(QStringLiteral("aiProvidersErrorText")))
            text->setAlignment(Qt::AlignCenter);
        centre->addStretch(1);
        centre->addWidget(failure, 0, Qt::AlignCenter);
        centre->addStretch(1);
        m_stack->addWidget(m_errorPage);
        m_stack->setCurrentWidget(m_errorPage);
        emit changed();
        return;
    }
    // Cards and banner are recreated at each pass, so no pointer to one of them should be kept
    // from one rebuild to the next.
    clearLayout(m_list);
    QWidget* parent = m_list->parentWidget();
    m_list->addWidget(bandeauActif(parent));
    const QList<AiProvider>& providers = m_controller->providers();
    if (providers.isEmpty()) {
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("aiProvidersEmpty"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(theme::space::xl, theme::space::xxl, theme::space::xl, theme::space::xl);
        v->setSpacing(theme::space::m);
        v->addWidget(icons::glyphLabel(u"hub", {}, 56, box), 0, Qt::AlignHCenter);
        auto* none = boldText(QStringLiteral("Aucun fournisseur."), box, QStringLiteral("aiProvidersEmptyTitle"),
                              theme::text::subtitle);
        none->setAlignment(Qt::AlignCenter);
        v->addWidget(none);
        auto* line = plainText(QStringLiteral("Touchez « Ajouter » : le catalogue propose vingt services, chacun "
                                              "avec la marche à suivre pour obtenir sa clé."),
                               box, QStringLiteral("aiProvidersEmptyText"));
        line->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(line, theme::TextRole::hint);
        v->addWidget(line);
        m_list->addWidget(box);
    } else {
        // The sections follow the order of aiUsages(), not that of the list; within a section the
        // providers keep the controller's order. A provider whose usage is not in aiUsages() gets
        // no card.
        for (const QString& usage : models::aiUsages()) {
            const models::AiUsageTexts texts = models::aiUsageTexts(usage);
            auto* section = new QWidget(parent);
            section->setObjectName(QStringLiteral("aiProvidersSection"));
            section->setProperty("usage", usage);
            auto* v = new QVBoxLayout(section);
            v->setContentsMargins(0, theme::space::m, 0, 0);
            v->setSpacing(theme::space::s);
            auto* head = new QHBoxLayout;
            head->setSpacing(theme::space::s);
            head->addWidget(icons::glyphLabel(texts.icon, theme::brandRed(), 20, section));
            head->addWidget(
                boldText(texts.title.toUpper(), section, QStringLiteral("aiProvidersSectionTitle"), theme::text::label),
                1);
            v->addLayout(head);
            auto* line = plainText(texts.line, section, QStringLiteral("aiProvidersSectionLine"));
            theme::ZeryaTheme::setTextRole(line, theme::TextRole::hint);
            v->addWidget(line);
            bool any = false;
            for (const AiProvider& p : providers)
                if (p.usage == usage) {
                    v->addWidget(carte(p, section));
                    any = true;
                }
            // A usage without providers keeps its section and says so, which shows the operator
            // that this use exists.
            if (!any) {
                auto* none = plainText(QStringLiteral("Aucun fournisseur déclaré pour cet emploi."), section,
                                       QStringLiteral("aiProvidersSectionEmpty"));
                QFont f = none->font();
                f.setItalic(true);
                none->setFont(f);
                theme::ZeryaTheme::setTextRole(none, theme::TextRole::hint);
                v->addWidget(none);
            }
            m_list->addWidget(section);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_list->addStretch(1);
    m_stack->setCurrentWidget(m_listPage);
    emit changed();
}

// Colour and icon follow answering rather than active: an active provider that cannot be called
// from this computer is shown in orange, with its switch-off button.
QWidget* AiProvidersScreen::bandeauActif(QWidget* parent)
{
    const AiProvidersBanner banner = aiProvidersBanner(m_controller->providers(), m_embedded);
    const QColor colour = banner.answering ? theme::successGreen() : theme::warningOrange();
    QFrame* box = aiProvidersTinted(QStringLiteral("aiProvidersBanner"), colour, parent);
    box->setProperty("active", banner.active);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::s);
    auto* head = new QHBoxLayout;
    head->setSpacing(theme::space::s);
    head->addWidget(icons::glyphLabel(banner.answering ? u"check_circle" : u"info_outline", colour, 22, box));
    auto* titleLabel = boldText(banner.title, box, QStringLiteral("aiProvidersBannerTitle"), theme::text::body);
    titleLabel->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(colour)));
    head->addWidget(titleLabel, 1);
    v->addLayout(head);
    v->addWidget(plainText(banner.line, box, QStringLiteral("aiProvidersBannerText")));
    if (!banner.offButton.isEmpty()) {
        auto* off = aiProvidersButton(banner.offButton, u"power_settings_new", QStringLiteral("aiProvidersAllOff"),
                                      false, box);
        // Runs at once, with no question first, unlike activation and deletion.
        connect(off, &QPushButton::clicked, this, [this] { start(toutEteindre()); });
        v->addWidget(off, 0, Qt::AlignLeft);
    }
    return box;
}

// Builds a provider's card. The provider comes by reference from the controller's list, which a
// reload can replace, so the click handlers below capture a copy: they act on what the card
// displayed.
QWidget* AiProvidersScreen::carte(const AiProvider& p, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("aiProviderCard"));
    card->setProperty("providerId", p.id);
    const bool active = p.active;
    // An active card gets a 2 pixel green border, the others a 1 pixel one in the divider colour.
    // Only the flag is captured, as the reference may be gone when the style is computed again.
    theme::ZeryaTheme::styleWith(card, [active](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#aiProviderCard{background:%1;border:%2px solid %3;border-radius:%4px;}")
            .arg(theme::css(t.surface))
            .arg(active ? 2 : 1)
            .arg(theme::css(active ? theme::successGreen() : t.divider))
            .arg(theme::radius::xl);
    });
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::m, theme::space::m);
    v->setSpacing(theme::space::s);

    auto* first = new QHBoxLayout;
    first->setSpacing(theme::space::s);
    first->addWidget(boldText(p.name, card, QStringLiteral("aiProviderName"), theme::text::body + 1));
    if (active) {
        auto* chip = new QLabel(QStringLiteral("Actif"), card);
        chip->setObjectName(QStringLiteral("aiProviderActiveChip"));
        chip->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:%2px;padding:%3px %4px;"
                                           "font-size:%5px;font-weight:bold;")
                                .arg(theme::css(theme::successGreen()))
                                .arg(theme::radius::m)
                                .arg(theme::space::xxs)
                                .arg(theme::space::s)
                                .arg(theme::text::hint));
        first->addWidget(chip);
    }
    first->addStretch(1);
    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("aiProviderMenu"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setToolTip(QStringLiteral("Actions"));
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0;}"));
    theme::ZeryaTheme::follow(more, [more] {
        more->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().hint, 20));
    });
    // Owned by the tool button, so the menu disappears with its card at the next rebuild.
    auto* menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("aiProviderMenuList"));
    connect(menu->addAction(QStringLiteral("Essayer")), &QAction::triggered, this, [this, p] { start(essayer(p)); });
    // presetPour can give null for a provider that matches no preset; the form accepts that and
    // works from the provider itself.
    connect(menu->addAction(QStringLiteral("Modifier")), &QAction::triggered, this,
            [this, p] { start(formulaire(models::presetPour(p.id), p)); });
    // An active provider offers no deletion: it has to stop being active first.
    if (!active)
        connect(menu->addAction(QStringLiteral("Supprimer")), &QAction::triggered, this,
                [this, p] { start(supprimer(p)); });
    more->setMenu(menu);
    first->addWidget(more);
    v->addLayout(first);

    // Model and key are stated even when absent: with neither, the line reads "aucun modèle choisi
    // · SANS CLÉ". The address is added only when there is one.
    QStringList details{p.model.isEmpty() ? QStringLiteral("aucun modèle choisi") : p.model,
                        p.hasKey ? QStringLiteral("clé enregistrée") : QStringLiteral("SANS CLÉ")};
    if (!p.baseUrl.isEmpty())
        details << p.baseUrl;
    auto* detailsLabel = plainText(details.join(QStringLiteral(" · ")), card, QStringLiteral("aiProviderDetails"));
    theme::ZeryaTheme::setTextRole(detailsLabel, theme::TextRole::hint);
    v->addWidget(detailsLabel);

    auto* third = new QHBoxLayout;
    third->setSpacing(theme::space::s);
    if (!active) {
        auto* activate =
            aiProvidersButton(QStringLiteral("Activer"), u"play_arrow", QStringLiteral("aiProviderActivate"), true, card);
        // Greyed out rather than hidden while the provider is not ready, so the operator can see
        // that the step exists.
        activate->setEnabled(p.pretAActiver());
        connect(activate, &QPushButton::clicked, this, [this, p] { start(activer(p)); });
        third->addWidget(activate);
    }
    auto* trial = aiProvidersButton(QStringLiteral("Essayer"), u"science", QStringLiteral("aiProviderTry"), false, card);
    connect(trial, &QPushButton::clicked, this, [this, p] { start(essayer(p)); });
    third->addWidget(trial);
    third->addStretch(1);
    // Without a matching preset there is no guide to show, hence no button. The handler keeps the
    // bare pointer, so the preset must live at least as long as the card.
    if (const AiProviderPreset* preset = models::presetPour(p.id)) {
        auto* guide = aiProvidersButton(QStringLiteral("Guide"), u"menu_book", QStringLiteral("aiProviderGuide"), false,
                                        card);
        connect(guide, &QPushButton::clicked, this, [this, preset] { start(montrerTutoriel(preset)); });
        third->addWidget(guide);
    }
    v->addLayout(third);
    return card;
}

// The provider is taken by value because a coroutine keeps its parameters across suspensions: a
// reference could outlive the list entry while a dialog is open.
QCoro::Task<void> AiProvidersScreen::essayer(AiProvider provider)
{
    if (!m_controller->allowed())
        co_return;
    const bool image = provider.usage == u"image";
    // An image trial is a real, billed generation, so it asks first; the other usages are tried
    // straight away.
    if (image) {
        const bool yes = co_await guarded(
            this, aiProvidersAsk(this, QStringLiteral("aiTrialImage"), QStringLiteral("Cet essai produit une vraie image"),
                                 QStringLiteral("Un modèle d'images ne se vérifie pas autrement : sa clé peut être "
                                                "valable et son organisation non vérifiée, seul l'appel réel le dit.\n\n"
                                                "Comptez quelques centimes, facturés par le fournisseur."),
                                 QStringLiteral("Essayer")));
        if (!yes)
            co_return;
    }
    // The message may be destroyed before the call returns, for instance when its time runs out.
    // QPointer then reads null and the dismissal is skipped.
    QPointer<SnackBar> waiting = SnackBar::showMessage(
        this, image ? QStringLiteral("Composition d'une image d'essai…") : QStringLiteral("Appel de %1…").arg(provider.name),
        SnackKind::Info, kAiProvidersTrialSnackMs);
    const state::AiProvidersController::Trial trial = co_await m_controller->essayer(provider.id);
    if (waiting)
        waiting->dismiss();
    // Two kinds of failure are told apart. No result means the trial itself could not be carried
    // out, and a snack bar gives the reason. A result with ok false means the provider did not
    // answer properly, and the dialog shows it in red.
    if (!trial.result) {
        SnackBar::failure(this, trial.failure);
        co_return;
    }
    // A call can take long: if the operator has moved to another page meanwhile, no dialog pops up
    // over it.
    if (isVisible())
        co_await guarded(this, aiProvidersTrialDialog(this, provider.name, *trial.result));
}

// Asks before switching, since the change affects every company at once. Success and failure are
// not reported here but by the activated and failed handlers set in the constructor.
QCoro::Task<void> AiProvidersScreen::activer(AiProvider provider)
{
    if (!m_controller->allowed())
        co_return;
    const bool yes = co_await guarded(
        this, aiProvidersAsk(this, QStringLiteral("aiActivate"), QStringLiteral("Basculer sur %1 ?").arg(provider.name),
                             QStringLiteral("TOUTES les entreprises du parc passeront par %1 (%2) dès le prochain "
                                            "message client.\n\nLeur document de connaissance ne change pas : c'est le "
                                            "moteur qui change, pas ce qu'il sait. Essayez d'abord si ce n'est pas fait.")
                                 .arg(provider.name, provider.model),
                             QStringLiteral("Basculer")));
    if (!yes)
        co_return;
    // The last use of the provider, after its name and model have served in the question, so it
    // can be moved.
    co_await m_controller->activer(std::move(provider));
}

QCoro::Task<void> AiProvidersScreen::supprimer(AiProvider provider)
{
    if (!m_controller->allowed())
        co_return;
    const bool yes = co_await guarded(
        this, confirmAlert(this, QStringLiteral("aiDelete"), QStringLiteral("Supprimer %1 ?").arg(provider.name),
                           QStringLiteral("La fiche disparaît. La clé, elle, reste dans le coffre de la plateforme et "
                                          "le journal de consommation garde la trace de ce qui a été dépensé sous ce "
                                          "nom."),
                           QStringLiteral("Supprimer")));
    if (!yes)
        co_return;
    co_await m_controller->supprimer(provider.id);
}

QCoro::Task<void> AiProvidersScreen::toutEteindre()
{
    return m_controller->toutEteindre();
}

// Start of the adding path: the identifiers already in the list go to the picker, which marks
// those presets, and the chosen one goes on to its guide and then to the form.
QCoro::Task<void> AiProvidersScreen::choisirDansCatalogue()
{
    if (!m_controller->allowed())
        co_return;
    QSet<QString> declared;
    for (const AiProvider& p : m_controller->providers())
        declared.insert(p.id);
    const AiProviderPreset* preset = co_await guarded(this, choisirPresetIa(this, declared));
    // Null means the picker was closed without a choice. The path also stops if the page is no
    // longer visible.
    if (preset && isVisible())
        co_await montrerTutoriel(preset, true);
}

// Serves two callers: a card's "Guide" button, for reading alone, and the adding path, which
// passes true to go on to the form.
QCoro::Task<void> AiProvidersScreen::montrerTutoriel(const AiProviderPreset* preset, bool puisFormulaire)
{
    if (!m_controller->allowed() || !preset)
        co_return;
    const bool go = co_await guarded(this, montrerGuideIa(this, *preset, puisFormulaire));
    // The guide's answer counts only together with puisFormulaire, the one case in which it stands
    // for "continue".
    if (puisFormulaire && go && isVisible())
        co_await formulaire(preset);
}

// Shared by adding and editing: the adding path passes a preset alone, the card's menu passes the
// existing provider and whatever preset matches it, possibly none.
QCoro::Task<void> AiProvidersScreen::formulaire(const AiProviderPreset* preset, std::optional<AiProvider> existant)
{
    if (!m_controller->allowed())
        co_return;
    // The form receives its own copy of the repository and saves by itself, without going through
    // the controller.
    const bool saved =
        co_await guarded(this, ouvrirFormulaireIa(this, *m_controller->repository(), preset, std::move(existant)));
    // The controller does not know of that save, so the list is loaded again to show it. A
    // cancelled form changes nothing and costs no reload.
    if (saved)
        co_await m_controller->charger();
}

} // namespace zerya::ui
