/*
 * Shows the sections of a signed-in workspace in one stack, reached from a rail on a wide window
 * or a bottom bar on a narrow one. Changes of the user or the tenant are reduced to an ordered
 * list of section keys; when that list differs from the last one, rebuildBar() makes new buttons
 * and ends in rebuildContent(), where select() leads as well. These methods share the current
 * section, the wide flag and the map of built pages, so those must be right before a rebuild.
 * Pages opened on top live in an outer stack whose first page is the shell itself. Syncing and
 * desktop notices start in delayed steps after the event loop has first turned.
 */
#include "shell/ui/home_shell.h"

#include "base/clock.h"
#include "base/log.h"
#include "common/cloud/network_service.h"
#include "common/models/app_tabs.h"
#include "common/models/conversation.h"
#include "common/models/montant_texte.h"
#include "common/models/tenant.h"
#include "common/services/notification_service.h"
#include "common/theme/zerya_theme.h"
#include "inbox/state/chat_controller.h"
#include "platform/cloud/cloud_app.h"
#include "session/auth_controller.h"
#include "session/home_notices.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "store/local_database.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/responsive.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_logo.h"
#include "widgets/pages/connection_banner.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

namespace zerya::ui {

namespace {

constexpr int kBarIconSize = 24;
// After the first frame, so that the start is not slowed.
constexpr qint64 kSoundDelayMs = 600;
// Counted from the sound step, not from the start: the e-mail step comes about 600 + 900 = 1500 ms
// after demarrageDiffere().
constexpr qint64 kEmailDelayMs = 900;

// A bar or rail destination: icon over its label, with a count pill. The
// label is small and the button wide enough for it in bold, so no label is
// cut; icon and label share the button's vertical axis.
class NavButton : public QToolButton {
public:
    static constexpr int kLabelPixels = theme::text::hint;
    static constexpr int kSidePadding = 8;
    // Less than the smallest button width, 64, so the pill keeps at least 4 px free on either
    // side.
    static constexpr int kPillWidth = 56;

    // onRail: as wide as the label needs; the bottom bar shares its width out instead.
    NavButton(const ShellSection& section, bool onRail, QWidget* parent) : QToolButton(parent), m_section(section)
    {
        setObjectName(QStringLiteral("tab_") + section.key);
        // Qt reads a single & in a button's text as the mark of a shortcut letter, so the label is
        // passed through mnemonicSafe() first.
        setText(mnemonicSafe(section.label));
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setCheckable(true);
        setAutoRaise(true);
        setIconSize(QSize(kBarIconSize, kBarIconSize));
        QFont label = font();
        label.setPixelSize(kLabelPixels);
        // Set before neededWidth() is called below, which measures with the button's current font.
        setFont(label);
        // On the rail, a label 70 px wide in bold gives 70 + 2 * 8 = 86, while one of 40 px gives
        // 56 and is raised to 64.
        setMinimumWidth(onRail ? std::max(64, neededWidth()) : 64);
        // On the rail every destination takes the rail's width: one axis for logo, icons and labels.
        if (onRail)
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A child placed by hand through placeBadge(), outside any layout, so that it can overlap
        // the icon.
        m_badge = new QLabel(this);
        m_badge->setObjectName(QStringLiteral("badge_") + section.key);
        m_badge->setAlignment(Qt::AlignCenter);
        const QString onRed = theme::css(theme::onBrandRed());
        m_badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %2;"
                                              "border-radius: %3px; padding: 0 %4px; font-size: %5px;")
                                   .arg(theme::css(theme::brandRed()), onRed)
                                   .arg(theme::radius::m)
                                   .arg(theme::space::xs)
                                   .arg(theme::text::caption));
        m_badge->hide();
        refresh();
    }

    // The width the label takes in bold, as when the destination is chosen.
    int neededWidth() const
    {
        QFont bold = font();
        bold.setBold(true);
        // Measures the section's own label rather than text(), which has gone through
        // mnemonicSafe() and may hold characters that are not drawn.
        return QFontMetrics(bold).horizontalAdvance(m_section.label) + 2 * kSidePadding;
    }

    void setSelected(bool selected)
    {
        // Read before setChecked(), which overwrites the old state. rebuildContent() calls this on
        // all the buttons at each rebuild, and a button already checked must not start its
        // animation again.
        const bool anew = selected && !isChecked();
        setChecked(selected);
        refresh();
        if (anew)
            grow();
    }

    void setCount(int count)
    {
        const QString text = badgeText(count);
        m_badge->setText(text);
        m_badge->setVisible(!text.isEmpty());
        // The pill takes its new width before placeBadge() uses that width to keep it inside the
        // button.
        m_badge->adjustSize();
        placeBadge();
    }

    // At the icon's full size: its growth on selection never moves the other destinations.
    QSize sizeHint() const override
    {
        const QSize hint = QToolButton::sizeHint();
        // Adds back what the icon lacks during the animation: at 82 % the icon is 20 px high, so
        // 24 - 20 = 4 px are added and the layout sees a steady height.
        return {hint.width(), hint.height() + kBarIconSize - iconSize().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QToolButton::resizeEvent(event);
        placeBadge();
    }

    // The chosen destination shows a tinted pill behind its icon instead of a pressed frame.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.state &= ~(QStyle::State_On | QStyle::State_Sunken);
        // Drawn before the control, so that the icon and label come out on top of the pill.
        if (isChecked()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::brandRed(0.12));
            // On a button 80 px wide the pill runs from x = 12 to 68 and is 24 + 8 = 32 px high; a
            // radius of 16 makes its ends half circles.
            const QRectF pill((width() - kPillWidth) / 2.0, 1, kPillWidth, kBarIconSize + 8);
            painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        }
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

private:
    // The chosen destination in the brand red and bold; the others in the
    // text colour of the bar, which this button's own colours never reach.
    void refresh()
    {
        const bool on = isChecked();
        const QWidget* bar = parentWidget();
        // Taken from the parent and not from this button, whose palette may still hold the red of
        // an earlier selection.
        const QColor off = bar ? bar->palette().color(QPalette::WindowText) : theme::ZeryaTheme::current().onSurface;
        const QColor colour = on ? theme::brandRed() : off;
        setIcon(icons::icon(on ? m_section.selectedIcon : m_section.icon, colour, kBarIconSize));
        // Starting from an empty palette also undoes the red when the button is deselected: roles
        // left unset are inherited from the parent again.
        QPalette own; // only the text colours are the button's own
        if (on) {
            own.setColor(QPalette::ButtonText, colour);
            own.setColor(QPalette::WindowText, colour);
        }
        setPalette(own);
        QFont label = font();
        label.setBold(on);
        setFont(label);
    }

    // The chosen tab grows from 82 % to its size with a slight overshoot.
    void grow()
    {
        // The button owns the animation, so deleting the button halfway ends it too; otherwise it
        // deletes itself once it has run.
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(220);
        animation->setStartValue(0.82);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutBack);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            const int side = qRound(kBarIconSize * v.toDouble());
            setIconSize(QSize(side, side));
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void placeBadge()
    {
        // The pill starts a quarter of an icon right of the centre and is pushed left if it would
        // stick out. On a button 80 px wide that is x = 46, but a pill 40 px wide is moved to x =
        // 40.
        const int x = width() / 2 + kBarIconSize / 4;
        m_badge->move(std::min(x, width() - m_badge->width()), 2);
    }

    ShellSection m_section;
    QLabel* m_badge;
};

// Stands in for the conversation pane while no conversation is selected. The two stretches keep
// the logo and text centred vertically.
QWidget* emptyConversation(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("emptyConversation"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new ZeryaLogo(96, page), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Zerya Business"), page);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font = theme::ZeryaTheme::scaled(font, 1.5);
    font.setBold(true);
    title->setFont(font);
    auto* line = new QLabel(QStringLiteral("Sélectionnez une conversation pour commencer."), page);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(line);
    layout->addStretch();
    return page;
}

} // namespace

// The index of an entry must equal its position, since visibleTabs() returns indexes and other
// methods pass them to sections().at(). A new section therefore goes at the end with the next
// number. The order here is not the order of the bar, which follows the keys from clesBarre().
// sectionFor() treats 0, 1 and 3 specially, so renumbering them would change behaviour.
const QList<ShellSection>& HomeShell::sections()
{
    static const QList<ShellSection> table = {
        {0, QStringLiteral("chat"), QStringLiteral("Discussions"), QStringLiteral("chat_bubble_outline"),
         QStringLiteral("chat_bubble"), QStringLiteral("InboxPanel")},
        {1, QStringLiteral("clients"), QStringLiteral("Clients"), QStringLiteral("badge"), QStringLiteral("badge"),
         QStringLiteral("ContactsScreen")},
        {2, QStringLiteral("reglages"), QStringLiteral("Réglages"), QStringLiteral("settings"),
         QStringLiteral("settings"), QStringLiteral("SettingsScreen")},
        {3, QStringLiteral("activite"), QStringLiteral("Activité"), QStringLiteral("insights"),
         QStringLiteral("insights"), QStringLiteral("DashboardScreen")},
        {4, QStringLiteral("campagnes"), QStringLiteral("Campagnes"), QStringLiteral("campaign"),
         QStringLiteral("campaign"), QStringLiteral("CampaignScreen")},
        {5, QStringLiteral("relances"), QStringLiteral("Relances"), QStringLiteral("alarm"), QStringLiteral("alarm"),
         QStringLiteral("RemindersScreen")},
        {6, QStringLiteral("vente"), QStringLiteral("Vente"), QStringLiteral("storefront"),
         QStringLiteral("storefront"), QStringLiteral("SaleScreen")},
        {7, QStringLiteral("tendance"), QStringLiteral("Tendance"), QStringLiteral("show_chart"),
         QStringLiteral("show_chart"), QStringLiteral("SalesTrendScreen")},
        {8, QStringLiteral("caisse"), QStringLiteral("Caisse"), QStringLiteral("point_of_sale"),
         QStringLiteral("point_of_sale"), QStringLiteral("CashScreen")},
        {9, QStringLiteral("abonnements"), QStringLiteral("Abonnés"), QStringLiteral("card_membership"),
         QStringLiteral("card_membership"), QStringLiteral("AbonnementsScreen")},
        {10, QStringLiteral("emails"), QStringLiteral("E-mails"), QStringLiteral("inbox"), QStringLiteral("inbox"),
         QStringLiteral("EmailInboxScreen")},
        {11, QStringLiteral("social"), QStringLiteral("Social"), QStringLiteral("forum"), QStringLiteral("forum"),
         QStringLiteral("SocialInboxScreen")},
        {12, QStringLiteral("pointage"), QStringLiteral("Pointer"), QStringLiteral("how_to_reg"),
         QStringLiteral("how_to_reg"), QStringLiteral("PointerScreen")},
        {13, QStringLiteral("poste"), QStringLiteral("Poste"), QStringLiteral("qr_code_2"), QStringLiteral("qr_code_2"),
         QStringLiteral("PresenceStationScreen")},
    };
    return table;
}

// The chat and session in the context may be null and are tested before use, but clesBarre() reads
// auth and tenant untested, so both must be given. The widgets are created before
// onSessionChanged() is called, because that call already fills the bar and the content.
HomeShell::HomeShell(state::AppContext context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("homeShell"));
    setFocusPolicy(Qt::StrongFocus);
    if (m_context.chat && !m_context.chat->parent())
        m_context.chat->setParent(this);
    // Given by the root view; a shell shown on its own makes the signed-in workspace's session.
    if (!m_context.session && m_context.auth && m_context.auth->user()) {
        const models::AppUser& user = *m_context.auth->user();
        // Kept in m_context, the copy handed to the screens, so that they work with the same
        // session as the shell.
        m_context.session = new state::WorkspaceSession(
            state::WorkspaceSession::User{user.tenantId, user.uid, user.displayName, user.isCommercial()},
            db::localDatabase(), this);
    }
    // The shell has not been laid out yet, so the parent's width is the better measure. If it
    // turns out wrong, resizeEvent() switches the layout.
    m_wide = Responsive::isWide(static_cast<double>(parent ? parent->width() : width()));

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Pages opened from the menu stack over the shell; "Retour" pops them.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("shellPages"));
    m_root->addWidget(m_pages);
    auto* home = new QWidget(m_pages);
    // The first page of the stack is the shell itself. keyPressEvent() removes pages while there
    // is more than one, so this one must stay at the bottom.
    m_pages->addWidget(home);
    auto* homeLayout = new QVBoxLayout(home);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    homeLayout->setSpacing(0);
    m_banner = new ConnectionBanner(m_context.auth, home);
    homeLayout->addWidget(m_banner);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    homeLayout->addLayout(body, 1);
    QPointer<HomeShell> self = this;
    // The opener can be called from outside the shell, so it holds a guarded pointer and gives
    // null once the shell is gone. The destructor takes it back.
    setPageOpener([self](const QString& screen, const ScreenArgs& args, QWidget*) -> QWidget* {
        return self ? self->openPage(screen, args) : nullptr;
    });

    m_rail = new QWidget(this);
    m_rail->setObjectName(QStringLiteral("navigationRail"));
    auto* railLayout = new QVBoxLayout(m_rail);
    railLayout->setContentsMargins(theme::space::s, theme::space::m, theme::space::s, theme::space::m);
    railLayout->setSpacing(theme::space::xs);
    // The logo is the rail's for good: rebuilding the destinations leaves it alone.
    m_railLogo = new ZeryaLogo(kRailLogoSize, m_rail);
    m_railLogo->setObjectName(QStringLiteral("railLogo"));
    railLayout->addWidget(m_railLogo, 0, Qt::AlignHCenter);
    railLayout->addSpacing(theme::space::m);
    m_railTabs = new QVBoxLayout;
    m_railTabs->setSpacing(theme::space::xs);
    railLayout->addLayout(m_railTabs);
    railLayout->addStretch();
    body->addWidget(m_rail);
    auto* railDivider = new QFrame(this);
    // rebuildBar() finds the divider by this name to show or hide it with the rail; no member
    // points to it, so both names must change together.
    railDivider->setObjectName(QStringLiteral("railDivider"));
    railDivider->setFrameShape(QFrame::VLine);
    body->addWidget(railDivider);

    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("shellContent"));
    SnackBar::markPane(m_content); // not over the rail
    body->addWidget(m_content, 1);

    m_bottomBar = new QWidget(home);
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    // Constructing it with the bar as parent installs it as the bar's layout, which rebuildBar()
    // later fetches with layout().
    new QHBoxLayout(m_bottomBar);
    homeLayout->addWidget(m_bottomBar);

    // Both signals may come often without touching the bar; onSessionChanged() compares the keys
    // and stops early when they are the same.
    connect(m_context.auth, &state::AuthController::changed, this, &HomeShell::onSessionChanged);
    connect(m_context.tenant, &state::TenantController::changed, this, &HomeShell::onSessionChanged);
    if (m_context.chat) {
        connect(m_context.chat, &state::ChatController::changed, this, [this] {
            updateBadges();
            const auto selected = m_context.chat->selectedId();
            // The content is rebuilt when the selection differs from the conversation on screen.
            // Without this test, any other change in the chat would delete and recreate the inbox
            // and the open conversation.
            if (m_section == 0 && selected.value_or(QString()) != m_openConversationShown)
                rebuildContent();
        });
    }
    auto& notifications = services::NotificationService::instance();
    connect(&notifications, &services::NotificationService::pendingConversationIdChanged, this,
            &HomeShell::openPending);

    // Builds the first bar and content: no signature is stored yet, so a non-empty list of keys
    // counts as a change.
    onSessionChanged();
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->afterFirstFrame();
    });
}

HomeShell::~HomeShell()
{
    // Drops the opener set in the constructor, which refers to this shell.
    setPageOpener({});
}

QWidget* HomeShell::openPage(const QString& screen, ScreenArgs args)
{
    // The arguments were taken by value, so filling in the back arrow, context and back action
    // leaves the caller's own copy as it was.
    args.showBack = true;
    args.context = m_context;
    QPointer<HomeShell> self = this;
    // The back action must be in the arguments before the screen exists, yet it has to know the
    // screen. It shares this holder, which is filled once createScreen() has returned.
    auto page = std::make_shared<QPointer<QWidget>>();
    args.onBack = [self, page] {
        if (!self || !*page)
            return;
        // The page leaves the stack at once, but its deletion waits for the event loop, because
        // the back action may be running from inside that very page.
        self->m_pages->removeWidget(*page);
        (*page)->deleteLater();
    };
    QWidget* widget = createScreen(screen, args, m_pages);
    // A page's bar names the workspace under its title, as the sections do,
    // even when the screen did not ask its bar to follow the workspace.
    if (auto* bar = widget->findChild<ZeryaAppBar*>(QString(), Qt::FindDirectChildrenOnly);
        bar && bar->headerName() == QStringLiteral("Zerya Business"))
        bar->followWorkspace(m_context.tenant);
    *page = widget;
    m_pages->addWidget(widget);
    m_pages->setCurrentWidget(widget);
    return widget;
}

// ---- the bar ------------------------------------------------------------------

QStringList HomeShell::clesPour(const state::AuthController& auth, const QStringList& defaultTabs)
{
    // Until the session is confirmed, a non-empty auth.barre() is used as it stands; the user's
    // tabs and the defaults are not consulted.
    if (!auth.sessionConfirmee() && !auth.barre().isEmpty())
        return auth.barre();
    const auto& user = auth.user();
    // Without a user, u is null and own is empty, so the two functions below have to accept a null
    // user.
    const models::AppUser* u = user ? &*user : nullptr;
    const QStringList own = user ? user->tabs : QStringList();
    return state::ongletsEffectifs(u, state::choixDesOnglets(u, own, defaultTabs));
}

QStringList HomeShell::clesBarre() const
{
    // Before the tenant is loaded the defaults are an empty list; its changed() signal brings
    // onSessionChanged() back to compute the keys again.
    const auto& tenant = m_context.tenant->tenant();
    return clesPour(*m_context.auth, tenant ? tenant->defaultTabs : QStringList());
}

// Turns keys into section indexes in the order of the keys. A key that matches no section is
// skipped: "vente", "autre", "chat" gives 6, 0.
QList<int> HomeShell::visibleTabs() const
{
    QList<int> out;
    for (const QString& key : clesBarre()) {
        for (const ShellSection& s : sections()) {
            if (s.key == key) {
                out << s.index;
                break;
            }
        }
    }
    return out;
}

// Moves to the first visible section when the current one is not in the bar. With an empty bar
// there is nowhere to go and the section stays.
void HomeShell::caler()
{
    const QList<int> tabs = visibleTabs();
    if (!tabs.isEmpty() && !tabs.contains(m_section))
        select(tabs.first());
}

void HomeShell::onSessionChanged()
{
    // The order counts as well: "chat|clients" and "clients|chat" are different signatures, so
    // moving a tab rebuilds the bar.
    const QString signature = clesBarre().join(u'|');
    if (signature == m_barSignature)
        return;
    // Stored before the rebuild, so that a changed() signal raised during it with the same keys
    // returns at the test above.
    m_barSignature = signature;
    rebuildBar();
    QPointer<HomeShell> self = this;
    // Runs once the signal that led here has returned. Until then the current section may be
    // missing from the bar; rebuildBar() keeps its page and rebuildContent() highlights the first
    // tab.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->barreAChange();
    });
}

void HomeShell::barreAChange()
{
    // The keys of an unconfirmed session may themselves come from auth.barre(), so they are not
    // handed back to be kept.
    if (m_context.auth->sessionConfirmee())
        m_context.auth->retenirLaBarre(clesBarre());
    caler();
}

// Replaces the buttons, drops the pages that left the bar and refreshes the content. It reads
// m_wide, so resizeEvent() sets that flag before calling it.
void HomeShell::rebuildBar()
{
    // The old destinations leave their layouts and the screen at once, not
    // when their deletion comes round.
    auto* bottomLayout = static_cast<QBoxLayout*>(m_bottomBar->layout());
    // The wide flag may have flipped since these buttons were made, so each is taken out of both
    // layouts; removing a widget from a layout that does not hold it does nothing.
    for (QAbstractButton* b : std::as_const(m_buttons)) {
        m_railTabs->removeWidget(b);
        bottomLayout->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();

    QWidget* host = m_wide ? m_rail : m_bottomBar;
    QBoxLayout* hostLayout = m_wide ? static_cast<QBoxLayout*>(m_railTabs) : bottomLayout;
    for (int section : visibleTabs()) {
        auto* button = new NavButton(sections().at(section), m_wide, host);
        // In the bottom bar, choosing the chat also closes the open conversation, which brings
        // back the list. On the rail the list is beside the conversation, so the selection is
        // kept.
        connect(button, &QToolButton::clicked, this, [this, section] { select(section, !m_wide); });
        hostLayout->addWidget(button);
        m_buttons.insert(section, button);
    }

    // On a narrow window an open conversation takes the whole content area, and the bottom bar
    // makes room for it.
    const bool conversationFullScreen =
        !m_wide && m_section == 0 && m_context.chat && m_context.chat->selectedId().has_value();
    m_rail->setVisible(m_wide);
    findChild<QFrame*>(QStringLiteral("railDivider"))->setVisible(m_wide);
    m_bottomBar->setVisible(!m_wide && !conversationFullScreen);

    // Sections no longer in the bar go.
    const QList<int> tabs = visibleTabs();
    for (auto it = m_built.begin(); it != m_built.end();) {
        // The page on screen is spared even when its key has gone, because caler() moves to
        // another section only later, in barreAChange().
        if (!tabs.contains(it.key()) && it.key() != m_section) {
            if (it.value())
                it.value()->deleteLater();
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    rebuildContent();
}

// Unread conversations count for the chat section alone; the others get 0, which hides their pill.
void HomeShell::updateBadges()
{
    const int unread = m_context.chat ? m_context.chat->unreadVisibleCount() : 0;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        static_cast<NavButton*>(it.value())->setCount(it.key() == 0 ? unread : 0);
}

void HomeShell::select(int section, bool clearOnChat)
{
    if (clearOnChat && section == 0 && m_context.chat)
        m_context.chat->clearSelection();
    // A click on the current destination has just toggled its checkable button off;
    // rebuildContent() sets it checked again.
    if (m_section == section && m_built.contains(section)) {
        rebuildContent();
        return;
    }
    // On a narrow window pages stay built, so going back to a section finds its page as it was
    // left, except for the inbox, which is made anew. This must run before m_section changes, as
    // it removes the page of the old section.
    if (m_wide) {
        // The wide layout builds the current section only.
        if (auto old = m_built.take(m_section); old)
            old->deleteLater();
    }
    m_section = section;
    rebuildContent();
}

// ---- the content -----------------------------------------------------------------

QWidget* HomeShell::sectionFor(int section)
{
    ScreenArgs args;
    args.context = m_context;
    args.showBack = false;
    if (section == 0)
        return inboxArea();
    // An index outside the table shows the inbox, which also keeps at() below within its range.
    if (section < 0 || section >= sections().size())
        return inboxArea();
    QString screen = sections().at(section).screen;
    args.title = sections().at(section).label;
    args.icon = sections().at(section).icon;
    if (section == 3) {
        const auto& user = m_context.auth->user();
        // The table's screen is for administrators. Other users, or no user at all, get their own
        // performance instead.
        screen = user && user->isAdmin() ? QStringLiteral("DashboardScreen") : QStringLiteral("MyPerformanceScreen");
    }
    if (section == 1) {
        QPointer<HomeShell> self = this;
        // Lets the clients' screen open a conversation, which leaves that section for the inbox
        // through openConversation().
        args.openConversation = [self](const models::Conversation& c) {
            if (self)
                self->openConversation(c);
        };
    }
    return createScreen(screen, args, m_content);
}

QWidget* HomeShell::inboxArea()
{
    ScreenArgs args;
    args.context = m_context;
    // Created without a parent: on a narrow window the content stack adopts it in
    // rebuildContent(), on a wide one the row below does.
    QWidget* inbox = createScreen(QStringLiteral("InboxPanel"), args, nullptr);
    if (!m_wide)
        return inbox;
    auto* row = new QWidget(m_content);
    row->setObjectName(QStringLiteral("inboxRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    inbox->setParent(row);
    inbox->setFixedWidth(kInboxPaneWidth);
    layout->addWidget(inbox);
    auto* divider = new QFrame(row);
    divider->setFrameShape(QFrame::VLine);
    layout->addWidget(divider);
    // Side by side, each pane's messages stand over that pane.
    SnackBar::markPane(inbox);
    // No back arrow here, since the list remains visible beside the conversation.
    QWidget* conversation = conversationPane(false);
    SnackBar::markPane(conversation);
    layout->addWidget(conversation, 1);
    return row;
}

QWidget* HomeShell::conversationPane(bool showBack)
{
    const auto selected = m_context.chat ? m_context.chat->selectedId() : std::nullopt;
    // Remembers which conversation is on screen; the chat's changed() handler compares the
    // selection with it to decide on a rebuild. An empty string stands for none.
    m_openConversationShown = selected.value_or(QString());
    if (!selected)
        return emptyConversation(nullptr);
    ScreenArgs args;
    args.context = m_context;
    args.showBack = showBack;
    args.params.insert(QStringLiteral("conversationId"), *selected);
    QPointer<HomeShell> self = this;
    // Back only clears the selection. The content is replaced by the changed() handler of the
    // constructor, once it sees that the selection no longer matches.
    args.onBack = [self] {
        if (self && self->m_context.chat)
            self->m_context.chat->clearSelection();
    };
    QWidget* screen = createScreen(QStringLiteral("ConversationScreen"), args, nullptr);
    screen->setObjectName(QStringLiteral("conversation_") + *selected);
    return screen;
}

void HomeShell::rebuildContent()
{
    // The same condition as in rebuildBar(), tested again because a conversation can open or close
    // without the bar being rebuilt.
    const bool conversationFullScreen =
        !m_wide && m_section == 0 && m_context.chat && m_context.chat->selectedId().has_value();
    m_bottomBar->setVisible(!m_wide && !conversationFullScreen);

    QWidget* shown = nullptr;
    if (m_section == 0) {
        // The inbox row depends on the open conversation: built afresh.
        if (auto old = m_built.take(0); old)
            old->deleteLater();
        // The old inbox is still in the stack, since its deletion waits for the event loop; by
        // then the new page is the current one.
        shown = conversationFullScreen ? conversationPane(true) : sectionFor(0);
        // Needed on the narrow list, where conversationPane() is not called: an id left from a
        // closed conversation would make the changed() handler rebuild the inbox at every signal.
        if (!conversationFullScreen)
            m_openConversationShown = m_context.chat ? m_context.chat->selectedId().value_or(QString()) : QString();
        m_built.insert(0, shown);
    } else {
        // A section built earlier is shown again with its state; one whose page no longer exists
        // is built anew.
        QPointer<QWidget> existing = m_built.value(m_section);
        shown = existing ? existing.data() : nullptr;
        if (!shown) {
            shown = sectionFor(m_section);
            m_built.insert(m_section, shown);
        }
    }
    // A page used again is already in the stack. A new one may have no parent yet, and adding it
    // makes the stack its owner.
    if (m_content->indexOf(shown) < 0)
        m_content->addWidget(shown);
    m_content->setCurrentWidget(shown);

    const QList<int> tabs = visibleTabs();
    // When the current section is not in the bar, the first tab is highlighted: section 6 with
    // tabs 0 and 1 gives 0. With no tabs, -1 matches no button.
    const int highlighted = tabs.contains(m_section) ? m_section : (tabs.isEmpty() ? -1 : tabs.first());
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        static_cast<NavButton*>(it.value())->setSelected(it.key() == highlighted);
    // Buttons fresh from rebuildBar() have no count yet, so the pills are filled here too.
    updateBadges();
}

void HomeShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = Responsive::isWide(static_cast<double>(width()));
    // Most resizes stay on the same side of the limit and must not rebuild anything.
    if (wide == m_wide)
        return;
    m_wide = wide;
    if (m_wide) {
        // The wide layout keeps the current page alone, so those gathered on the narrow one go. In
        // the other direction there is nothing to drop.
        for (auto it = m_built.begin(); it != m_built.end();) {
            if (it.key() != m_section) {
                if (it.value())
                    it.value()->deleteLater();
                it = m_built.erase(it);
            } else {
                ++it;
            }
        }
    }
    rebuildBar();
}

// ---- navigation ---------------------------------------------------------------------

bool HomeShell::reculer()
{
    // Undoes one step per call and returns false when none is left. On a narrow window with a
    // conversation open and a filter set, the first call closes the conversation, the second
    // clears the filter and the third returns false.
    if (m_section == 0) {
        if (!m_wide && m_context.chat && m_context.chat->selectedId()) {
            m_context.chat->clearSelection();
            return true;
        }
        if (m_context.chat && m_context.chat->hasRemovableFilter()) {
            m_context.chat->clearFilters();
            return true;
        }
        return false;
    }
    // From another section, back leads to the inbox first, whatever filter or conversation it
    // holds.
    select(0);
    return true;
}

void HomeShell::keyPressEvent(QKeyEvent* event)
{
    const bool back = event->key() == Qt::Key_Back
                      || (event->key() == Qt::Key_Left && event->modifiers().testFlag(Qt::AltModifier))
                      || event->key() == Qt::Key_Escape;
    if (!back) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Pages opened over the shell go first, the last one opened before the others; the section
    // below is untouched until they are closed.
    if (m_pages->count() > 1) {
        QWidget* top = m_pages->widget(m_pages->count() - 1);
        m_pages->removeWidget(top);
        top->deleteLater();
        return;
    }
    // Nothing to go back from: the system's back steps the window aside, as
    // leaving would; Escape never hides the application.
    if (!reculer() && event->key() != Qt::Key_Escape && window())
        window()->showMinimized();
}

void HomeShell::openPending()
{
    auto& notifications = services::NotificationService::instance();
    const auto pending = notifications.pendingConversationId();
    // While the shell is hidden the id is left pending, so a later call can still open it;
    // afterFirstFrame() makes one such call.
    if (!pending || !isVisible())
        return;
    // Cleared before the conversation is opened. If this raises the signal connected to this
    // method, the nested call finds no id and returns.
    notifications.setPendingConversationId(std::nullopt);
    if (m_context.chat)
        m_context.chat->select(*pending);
    select(0);
}

void HomeShell::openConversation(const models::Conversation& conversation)
{
    // Selected before the section is shown, so that the inbox is built once, with the conversation
    // already open.
    if (m_context.chat)
        m_context.chat->select(conversation.conversationId, conversation);
    select(0);
}

// ---- delayed start ------------------------------------------------------------------

void HomeShell::afterFirstFrame()
{
    // The order matters: caler() comes after the pending conversation, so if the chat is not in
    // the bar, the shell still ends on a section that is.
    openPending();
    caler();
    demarrageDiffere();
}

void HomeShell::demarrageDiffere()
{
    const auto& user = m_context.auth->user();
    state::WorkspaceSession* session = m_context.session;
    if (!user || !session)
        return;
    // A copy, because the delayed steps below run when the user held by auth may have changed.
    const QString tenantId = user->tenantId;
    services::FirestoreHealth::instance().watch(tenantId);
    services::NetworkService::instance().watchTenant(tenantId);
    session->startSync();

    // Each step is the session's: signing out cancels those still to come.
    QPointer<HomeShell> self = this;
    session->after(kSoundDelayMs, [self, session, tenantId] {
        // The delay may outlast the shell, so each step tests the guarded pointer before using it.
        if (!self)
            return;
        self->watchOperations(tenantId);
        session->after(kEmailDelayMs, [self, tenantId] {
            if (!self)
                return;
            self->watchEmails(tenantId);
            self->watchOperatorNotices(tenantId);
            services::ActivityService::instance().ping();
        });
    });
}

void HomeShell::watchOperations(const QString& tenantId)
{
    const auto& user = m_context.auth->user();
    if (!user || !user->notifyOperations || !session::operationNotices.provided())
        return;
    // Copied for the listener, which outlives this call and the reference to the user.
    const QString uid = user->uid;
    // Administrators are told of operations in all branches, so no scope is watched for them.
    if (!user->isAdmin() && session::branchScope.provided()) {
        m_scopeSub = session::branchScope.watch(tenantId, uid).listen(
            [this](const session::BranchScope& scope) { m_scope = scope; });
    }
    m_opsSub = session::operationNotices.watch(tenantId, zerya::now())
                   .listen(
                       [this, uid](const QList<session::OperationNotice>& ops) {
                           for (const session::OperationNotice& op : ops) {
                               // Users are not notified of the operations they recorded
                               // themselves.
                               if (op.userUid == uid)
                                   continue;
                               // Without a scope, as for an administrator, allows is unset and
                               // this filter is skipped; calling it unset would throw.
                               if (m_scope.allows && !m_scope.allows(op.city, op.userUid))
                                   continue;
                               // The listener receives lists, in which an operation already
                               // notified can come up again; its id keeps it from sounding twice.
                               if (m_notifiedOps.contains(op.id))
                                   continue;
                               // Recorded after the scope test, so an operation held back now can
                               // still be notified if the scope later admits it.
                               m_notifiedOps.insert(op.id);
                               const auto [title, body] = operationNotification(op);
                               auto& notifications = services::NotificationService::instance();
                               notifications.notifyDesktopOperation(body, op.id, title);
                               notifications.playIncomingSound();
                           }
                       },
                       [](std::exception_ptr error) {
                           // An exception_ptr gives no access to its message, so it is thrown
                           // again here to be caught and logged. Other types are swallowed, and a
                           // failed listener does not disturb the shell.
                           try {
                               std::rethrow_exception(error);
                           } catch (const std::exception& e) {
                               zlog("", QStringLiteral("Écoute encaissements : ") + QString::fromUtf8(e.what()));
                           } catch (...) {
                           }
                       });
}

void HomeShell::watchEmails(const QString& tenantId)
{
    if (!session::emailNotices.provided())
        return;
    // Set before listening, because the listener compares with it. Unread mail from before this
    // moment stays silent; an e-mail dated exactly then is still notified.
    m_emailsSince = zerya::now();
    m_emailSub = session::emailNotices.watch(tenantId).listen(
        [this](const QList<session::EmailNotice>& emails) {
            for (const session::EmailNotice& email : emails) {
                if (email.read || email.date < m_emailsSince || m_notifiedEmails.contains(email.id))
                    continue;
                // Without this, an e-mail left unread would be notified again with the next list.
                m_notifiedEmails.insert(email.id);
                const auto [title, body] = emailNotification(email);
                auto& notifications = services::NotificationService::instance();
                notifications.notifyDesktopOperation(body, email.id, title);
                notifications.playIncomingSound();
            }
        },
        [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                zlog("", QStringLiteral("Écoute e-mails : ") + QString::fromUtf8(e.what()));
            } catch (...) {
            }
        });
}

void HomeShell::watchOperatorNotices(const QString& tenantId)
{
    // Tested again because this runs after the delays, when the user may have signed out.
    const auto& user = m_context.auth->user();
    if (!user)
        return;
    // Assigning a new watch destroys the one held before, so the shell holds one at a time.
    m_operatorNotices = std::make_unique<OperatorNoticeWatch>(services::NotificationService::instance());
    m_operatorNotices->start(tenantId, user->uid);
}

QPair<QString, QString> operationNotification(const session::OperationNotice& op)
{
    // The first name that is not empty wins: company, then contact, then phone number.
    QString client = op.clientCompany;
    if (client.isEmpty())
        client = op.clientContactName;
    if (client.isEmpty())
        client = op.clientPhone;

    QStringList amounts;
    // One entry per currency; amounts in different currencies are listed and joined with " + ",
    // not summed.
    for (const auto& [currency, amount] : op.paidByCurrency)
        amounts << models::montantTexte(amount) + u' ' + currency;

    QString kind;
    if (op.kind == u"demo")
        kind = QStringLiteral("Frais de démonstration");
    else if (op.kind == u"sale")
        kind = QStringLiteral("Vente");
    else if (op.kind == u"invoice")
        kind = QStringLiteral("Facture à payer");

    const QString title = op.userName + QStringLiteral(" vient d'enregistrer un encaissement");
    const QString body =
        kind + QStringLiteral(" · ") + amounts.join(QStringLiteral(" + ")) + QStringLiteral(" — ") + client;
    return {title, body};
}

QPair<QString, QString> emailNotification(const session::EmailNotice& email)
{
    QString name = email.contactName;
    if (name.isEmpty()) {
        // Without a contact name, the title names the other party: the sender's name or else
        // address for received mail, the recipient for sent mail.
        if (email.received)
            name = email.fromName.isEmpty() ? email.from : email.fromName;
        else
            name = email.to;
    }
    return {QStringLiteral("✉️ ") + name, email.subject};
}

QString badgeText(int count)
{
    // An empty text makes setCount() hide the pill, so zero and negative counts show nothing.
    if (count < 1)
        return {};
    // Keeps the pill to three characters: 99 gives "99", 100 gives "99+".
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace zerya::ui
