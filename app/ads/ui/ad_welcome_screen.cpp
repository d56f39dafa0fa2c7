/*
 * Builds the page that lists a workspace's automatic welcome messages for ad contacts and lets
 * them be added, edited, switched on or off and deleted. The constructor checks the workspace and
 * the user's rights before it creates the repository, then subscribes to the rules and starts
 * reading the agents. Rules flow one way: the subscription hands a list to showRules, which stores
 * it and has redraw rebuild the tiles. User actions run as coroutines that write through a copy of
 * the repository and leave the stored list alone, so what is on screen follows what the
 * subscription delivers. Since the screen can close during a wait, the coroutines use guarded
 * awaits, a QPointer and local copies.
 */
#include "ads/ui/ad_welcome_screen.h"

#include "ads/models/ad_access.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/cloud/storage_media.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::AdWelcome;

const char kAdWelcomeTag[] = "[ACCUEIL PUB]";

QLabel* adWelcomeCentred(const QString& text, QWidget* parent, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The agent test comes first, then the global one; a rule that is neither gets the campaign icon.
QString adWelcomeIconName(const AdWelcome& rule)
{
    if (rule.isAgent())
        return QStringLiteral("person");
    if (rule.isGlobal())
        return QStringLiteral("public");
    return QStringLiteral("campaign");
}

} // namespace

// Has two early exits, no workspace and no right to manage ads, each leaving a bar and a notice.
// On both, m_repository stays empty and no subscription starts, which is why the action methods
// test m_repository before doing anything.
AdWelcomeScreen::AdWelcomeScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("adWelcomeScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Empty both when nobody is signed in and when the user has no workspace; the two cases end in
    // the same notice.
    m_tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    const bool hasWorkspace = !m_tenantId.isEmpty();
    auto* bar = new ZeryaAppBar(hasWorkspace ? QStringLiteral("Accueil pub automatique")
                                             : QStringLiteral("Accueil pub auto"),
                                {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);
    if (!hasWorkspace) {
        root->addWidget(adWelcomeCentred(ui::texts::aucuneEntreprise(), this, QStringLiteral("adWelcomeNoWorkspace")),
                        1);
        return;
    }
    // These point into m_deps, not into the deps parameter, which has been moved from. They are
    // null when the value is absent.
    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    const models::Tenant* tenant = m_deps.tenant ? &*m_deps.tenant : nullptr;
    if (!models::adsMayRouteWhatsapp(user, tenant)) {
        auto* refused = adWelcomeCentred(QStringLiteral("Accès refusé : réservé à l'administrateur."), this,
                                         QStringLiteral("adWelcomeRefused"));
        theme::ZeryaTheme::setTextRole(refused, theme::TextRole::muted);
        root->addWidget(refused, 1);
        return;
    }
    // Both defaults are filled in before the repository exists, so code that has found
    // m_repository set can also count on documents and deleteMedia.
    if (!m_deps.documents)
        m_deps.documents = cloud::cloudServices().documents;
    if (!m_deps.deleteMedia)
        m_deps.deleteMedia = [](std::optional<QString> url) { return services::deleteStorageByUrl(std::move(url)); };
    m_repository.emplace(m_tenantId, user, tenant, m_deps.documents);

    auto* intro = new QWidget(this);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    auto* introText = new QLabel(
        QStringLiteral("Dès qu'un contact venant d'une publicité écrit pour la première fois, Zerya lui envoie "
                       "automatiquement ce message. Texte, média, boutons de réponse ou menu : idéal pour répondre "
                       "instantanément, même la nuit, et qualifier le prospect avant qu'un agent ne prenne le relais."),
        intro);
    introText->setObjectName(QStringLiteral("adWelcomeIntro"));
    introText->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(introText, theme::TextRole::muted);
    introLayout->addWidget(introText);
    root->addWidget(readableColumn(intro, this));
    root->addWidget(theme::ZeryaTheme::divider(this));

    const PageBody body = pageBody(this, QStringLiteral("adWelcomeLoading"));
    m_stack = body.stack;
    root->addWidget(body.widget, 1);

    m_emptyPage = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    emptyLayout->addStretch(1);
    auto* empty = adWelcomeCentred(QStringLiteral("Aucun accueil configuré.\nAjoutez un message d'accueil (global ou "
                                                  "par campagne) pour vos leads publicitaires."),
                                   m_emptyPage, QStringLiteral("adWelcomeEmpty"));
    theme::ZeryaTheme::setTextRole(empty, theme::TextRole::muted);
    emptyLayout->addWidget(empty);
    emptyLayout->addStretch(1);
    m_stack->addWidget(m_emptyPage);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lines = new QWidget(scroll);
    m_lines = new QVBoxLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, theme::space::fabRoom); // room for the floating button
    m_lines->setSpacing(0);
    scroll->setWidget(readableColumn(lines, scroll));
    m_listPage = scroll;
    m_stack->addWidget(m_listPage);

    // Sits in the body's grid with the stack, so it does not depend on which page is showing. It
    // can be pressed before the rules or the agents have arrived.
    auto* add = new QPushButton(icons::icon(QStringLiteral("add"), Qt::white, 20), QStringLiteral("Nouvel accueil"),
                                this);
    add->setObjectName(QStringLiteral("adWelcomeAdd"));
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(body.grid, add);
    connect(add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });

    // The listener holds a QPointer instead of this, so a delivery that comes after the screen is
    // destroyed does nothing. An error is only logged: m_rules and m_loaded keep their values, so
    // a list already drawn stays, and before a first delivery the page does not change.
    QPointer<AdWelcomeScreen> self(this);
    m_subscription = m_repository->watch().listen(
        [self](const QList<AdWelcome>& rules) {
            if (self)
                self->showRules(rules);
        },
        [](std::exception_ptr error) { zlog(kAdWelcomeTag, QStringLiteral("règles illisibles : ") + errorText(error)); });
    // Not awaited: the constructor returns while the agents are still being read.
    loadAgents();
}

AdWelcomeScreen::~AdWelcomeScreen() = default;

// attempt turns a failure into a value, so the code after the wait runs in both cases.
// m_agentsLoaded therefore means that the read has ended, not that it succeeded; after a failure
// it is true with an empty m_agents.
QCoro::Task<void> AdWelcomeScreen::loadAgents()
{
    const data::CollaborationRepository team(m_tenantId, m_deps.documents);
    const Attempt<QList<data::TeamAgent>> agents = co_await attempt(this, team.teamAgents());
    // The sheet then offers no agent; an agent rule is refused until they load.
    if (!agents)
        zlog(kAdWelcomeTag, QStringLiteral("agents illisibles : ") + errorText(agents.error()));
    m_agents = agents ? *agents : QList<data::TeamAgent>();
    m_agentsLoaded = true;
}

// Replaces the whole list on each delivery. m_loaded tells "no rules exist" apart from "nothing
// received yet", which an empty m_rules alone could not.
void AdWelcomeScreen::showRules(const QList<AdWelcome>& rules)
{
    m_rules = rules;
    m_loaded = true;
    redraw();
}

// Rebuilds the tiles from m_rules, so calling it again without new data puts each control back to
// its stored state; setEnabled relies on this. An empty list switches page and returns before the
// clearing, so earlier tiles stay on the hidden page until a later list replaces them.
void AdWelcomeScreen::redraw()
{
    if (!m_loaded || !m_stack)
        return;
    if (m_rules.isEmpty()) {
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    clearLayout(m_lines);
    QWidget* parent = m_lines->parentWidget();
    bool first = true;
    for (const AdWelcome& rule : m_rules) {
        // A divider goes before each tile except the first: three rules give two dividers.
        if (!first)
            m_lines->addWidget(theme::ZeryaTheme::divider(parent));
        first = false;
        m_lines->addWidget(tile(rule, parent));
    }
    // Takes up the spare height so that a short list stays at the top. It is added on each pass
    // because the layout has just been cleared.
    m_lines->addStretch(1);
    m_stack->setCurrentWidget(m_listPage);
}

QWidget* AdWelcomeScreen::tile(const AdWelcome& rule, QWidget* parent)
{
    auto* line = new TapFrame(parent);
    line->setObjectName(QStringLiteral("adWelcomeTile"));
    line->setProperty("ruleId", rule.id);
    line->setCursor(Qt::PointingHandCursor);
    // The lambda keeps its own copy of the rule, since m_rules may be replaced while the tile is
    // still there.
    line->onTap = [this, rule] { openForm(rule); };
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::s);
    row->setSpacing(theme::space::m);

    constexpr int kBadge = 40;
    auto* badge = new QLabel(line);
    badge->setObjectName(QStringLiteral("adWelcomeBadge"));
    badge->setFixedSize(kBadge, kBadge);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of half the side, 40 / 2 = 20, makes the square label a disc. HexArgb keeps the
    // tint's transparency in the colour text, which a plain RGB name would drop.
    badge->setPixmap(icons::pixmap(adWelcomeIconName(rule), theme::brandRed(), 22));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(theme::brandRed(0.15).name(QColor::HexArgb))
                             .arg(kBadge / 2));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new QLabel(rule.scopeLabel(), line);
    title->setObjectName(QStringLiteral("adWelcomeTitle"));
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    texts->addWidget(title);
    // Two lines at most, cut with an ellipsis.
    const QString preview = rule.contentPreview();
    const QFontMetrics metrics(line->font());
    // Line breaks become spaces first, so that the text is measured as one run. It is cut at 2 *
    // 420 = 840 pixels, about two lines of a 420-pixel column. In a narrower column the text wraps
    // further and the height limit hides the rest; the tooltip keeps the full text with its
    // breaks.
    auto* subtitle = new QLabel(
        metrics.elidedText(QString(preview).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, 2 * 420),
        line);
    subtitle->setObjectName(QStringLiteral("adWelcomePreview"));
    subtitle->setWordWrap(true);
    subtitle->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    subtitle->setToolTip(preview);
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    texts->addWidget(subtitle);
    if (rule.hoursEnabled) {
        auto* hours = new QLabel(QStringLiteral("🕐 ") + rule.hoursLabel(), line);
        hours->setObjectName(QStringLiteral("adWelcomeHoursLine"));
        theme::ZeryaTheme::setTextRole(hours, theme::TextRole::hint);
        texts->addWidget(hours);
    }
    row->addLayout(texts, 1);

    const QString id = rule.id;
    auto* enabled = new ToggleSwitch(line);
    enabled->setObjectName(QStringLiteral("adWelcomeEnabled"));
    enabled->setChecked(rule.enabled);
    // clicked fires on a user's action, not on setChecked, so showing a stored state does not
    // write it back.
    connect(enabled, &QCheckBox::clicked, this, [this, id](bool on) { setEnabled(id, on); });
    row->addWidget(enabled, 0, Qt::AlignVCenter);

    auto* remove = new QToolButton(line);
    remove->setObjectName(QStringLiteral("adWelcomeDelete"));
    remove->setToolTip(QStringLiteral("Supprimer"));
    remove->setAutoRaise(true);
    remove->setIcon(icons::icon(QStringLiteral("delete_outline"), theme::brandRed(), 20));
    connect(remove, &QToolButton::clicked, this, [this, rule] { confirmDelete(rule); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    return line;
}

// Opens the sheet on an existing rule, or on a new one when rule is nullopt. The sheet gets
// m_agents as it stands now, so a form opened before loadAgents ends starts with no agents.
// formClosed is emitted whether or not something was saved, but not when there is no repository.
QCoro::Task<void> AdWelcomeScreen::openForm(std::optional<AdWelcome> rule)
{
    if (!m_repository)
        co_return;
    QPointer<AdWelcomeScreen> self(this);
    AdWelcomeSheet::Options options;
    options.rule = std::move(rule);
    options.agents = m_agents;
    options.tenantId = m_tenantId;
    options.editorHooks = m_deps.editorHooks;
    // The workspace's header name fills in only when the caller's hooks carry no company name.
    if (options.editorHooks.companyName.isEmpty() && m_deps.tenant)
        options.editorHooks.companyName = m_deps.tenant->headerName();
    options.pickTime = m_deps.pickTime;
    options.deleteMedia = m_deps.deleteMedia;
    options.onAttempt = [self] {
        if (self)
            emit self->saveAttempted();
    };
    const data::AdWelcomeRepository repository = *m_repository;
    QCoro::Task<std::optional<AdWelcome>> form = AdWelcomeSheet::open(this, repository, std::move(options));
    const std::optional<AdWelcome> saved = co_await guarded(this, std::move(form));
    // An empty result means that nothing was saved, so no message appears.
    if (saved)
        SnackBar::success(this, QStringLiteral("Accueil enregistré ✅"));
    emit formClosed();
}

// id is taken by value because a delivery during the wait can rebuild the tiles and destroy the
// lambda that held it.
QCoro::Task<void> AdWelcomeScreen::setEnabled(QString id, bool enabled)
{
    if (!m_repository)
        co_return;
    // The local copy has to outlive work, which was started on it; it stays in the coroutine's
    // frame until the wait is over.
    const data::AdWelcomeRepository repository = *m_repository;
    QCoro::Task<void> work = repository.setEnabled(id, enabled);
    const bool written = co_await guarded(this, runOrReport(this, std::move(work)));
    if (!written)
        redraw(); // the switch goes back to the stored state
    emit writeFinished();
}

// Asks first, then removes the rule, then its media. The rule is a copy, so a list redrawn behind
// the dialog does not change what gets deleted. Cancelling ends here without writeFinished.
QCoro::Task<void> AdWelcomeScreen::confirmDelete(AdWelcome rule)
{
    if (!m_repository)
        co_return;
    QPointer<AdWelcomeScreen> self(this);
    QDialog* dialog = alertDialog(this, QStringLiteral("adWelcomeDeleteDialog"), QStringLiteral("Supprimer l'accueil"));
    auto* text = new QLabel(QStringLiteral("Supprimer l'accueil « ") + rule.scopeLabel() + QStringLiteral(" » ?"),
                            dialog);
    text->setWordWrap(true);
    dialog->layout()->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("adWelcomeDeleteCancel"), QStringLiteral("Annuler"));
    auto* confirm =
        addDialogAction(actions, dialog, QStringLiteral("adWelcomeDeleteConfirm"), QStringLiteral("Supprimer"));
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
    // The cast relies on alertDialog giving its dialog a QVBoxLayout.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    const std::function<void(int)> nothingToRead;
    const int answer = co_await guarded(this, runAlertDialog(dialog, nothingToRead));
    if (answer != QDialog::Accepted)
        co_return;
    // Both are copied before the wait: from there until endIfGone the screen may be destroyed, so
    // the steps in between read locals instead of members.
    const data::AdWelcomeRepository repository = *m_repository;
    const auto deleteMedia = m_deps.deleteMedia;
    QCoro::Task<void> work = repository.remove(rule.id);
    // Not guarded: a removed rule's media goes even when the screen closed
    // meanwhile.
    const bool removed = co_await runOrReport(this, std::move(work));
    // The media goes only once the rule is removed. In the other order, a failed removal would
    // leave a rule pointing at a deleted file.
    if (removed) {
        const std::optional<QString> media = rule.content.mediaUrl;
        co_await deleteMedia(media);
    }
    // Stops here if the screen closed during the waits, since emitting needs a live object.
    endIfGone(self);
    emit writeFinished();
}

} // namespace zerya::ui
