/*
 * Builds the page where an administrator sets sales targets for the team, a role or one account,
 * and manages the indicators and the sale stage next to them. The controller holds the data, and
 * the widgets are drawn from it. Its signals switch the page between a spinner and the scrolled
 * content, and rebuild() draws that content anew instead of patching it. A click either calls the
 * controller directly or starts a coroutine that shows a sheet, waits for the answer and passes it
 * to the controller only if there is one. The level travels as a pair of optionals, role and uid:
 * both empty means the whole team, and callers fill at most one.
 */
#include "settings/ui/targets_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "settings/state/targets_controller.h"
#include "settings/ui/settings_parts.h"
#include "settings/ui/targets_sheet.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

using models::SalesTargets;
using models::TargetIndicator;
using models::TargetPeriod;

namespace {

// Evaluated once at program start, so this amber stays the same when the theme changes, unlike the
// colours read inside the follow and styleWith callbacks.
const QColor kTargetsAmber = theme::warningOrange();

// The amber as a pale fill behind its text.
QColor teamTargetsAmberTint(qreal opacity)
{
    // Works on a copy, because the shared constant must keep its full opacity for the text drawn
    // over the tint. The opacity runs from 0 to 1.
    QColor tint = kTargetsAmber;
    tint.setAlphaF(opacity);
    return tint;
}

QLabel* teamSectionTitle(const QString& text, QWidget* parent)
{
    auto* label = settings::wrappedText(text, parent, theme::text::subtitle, true);
    label->setContentsMargins(0, theme::space::m, 0, theme::space::xxs);
    return label;
}

// The pixmap is set only inside the theme callback, which reads the hint colour each time it runs.
// The name and size are captured by value because the callback outlives this call.
QLabel* iconLabel(const QString& name, QWidget* parent, int size = 22)
{
    auto* label = new QLabel(parent);
    theme::ZeryaTheme::follow(label, [label, name, size] {
        label->setPixmap(icons::pixmap(name, theme::ZeryaTheme::current().hint, size));
    });
    return label;
}

} // namespace

// There are two outcomes. Without a workspace or administrator rights, the page gets a bar and one
// line of text, nothing is loaded, and m_spinner, m_scroll and m_fab stay null. Otherwise the
// whole page is built, the controller is connected and the first load starts. Code that touches
// those three pointers must therefore be reachable only through the connections made at the end.
TargetsScreen::TargetsScreen(const ScreenArgs& args, QWidget* parent, std::shared_ptr<cloud::DocumentStore> documents)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("targetsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Stays empty when there is no auth controller or nobody is signed in; both cases then count
    // as having no workspace.
    std::optional<models::AppUser> user;
    if (args.context.auth)
        user = args.context.auth->user();
    // The later user->isAdmin() test relies on this flag: it is reached only when hasWorkspace is
    // true, which implies that user holds a value.
    const bool hasWorkspace = user && !user->tenantId.isEmpty();
    // Made for everyone, read only for an administrator: it holds what shows before any read.
    m_controller = new state::TargetsController(hasWorkspace ? user->tenantId : QString(), std::move(documents), this);
    const QString title = hasWorkspace ? QStringLiteral("Objectifs de l'équipe") : QStringLiteral("Objectifs");
    auto* bar = new ZeryaAppBar(title, {}, nullptr, args.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, &TargetsScreen::closeRequested);
    // The bar's back button raises closeRequested, and onBack, when given, is simply one more
    // listener to that signal. A parent can connect to the signal instead and pass no callback.
    if (args.onBack)
        connect(this, &TargetsScreen::closeRequested, this, args.onBack);
    root->addWidget(bar);

    // Only an administrator writes the workspace's settings.
    if (!hasWorkspace || !user->isAdmin()) {
        // Two different reasons share this label: a signed-in user with a workspace but no
        // administrator rights reads the first text, anyone else the second.
        auto* text = new QLabel(hasWorkspace ? ui::texts::reserveAdministrateur()
                                             : ui::texts::aucuneEntreprise(),
                                this);
        text->setObjectName(QStringLiteral("targetsUnavailable"));
        root->addWidget(text, 1, Qt::AlignCenter);
        return;
    }

    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("targetsRefresh"));
    theme::ZeryaTheme::follow(refresh, [refresh] {
        refresh->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().hint, 22));
    });
    refresh->setToolTip(QStringLiteral("Actualiser"));
    refresh->setAutoRaise(true);
    // The button stays clickable during a load, so the test here is what keeps a second click from
    // starting another load over the running one.
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (!m_controller->isLoading())
            startLoad();
    });
    bar->addActionWidget(refresh);

    m_spinner = new ProgressRing(28, 3, this);
    m_spinner->setObjectName(QStringLiteral("targetsLoading"));
    root->addWidget(m_spinner, 1, Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The spinner and the scroll area share the same stretch slot and are shown in turn:
    // showLoading() hides this one, and rebuild() hides the spinner and shows this one again.
    m_scroll->hide();
    root->addWidget(m_scroll, 1);

    auto* fabRow = new QHBoxLayout;
    fabRow->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    fabRow->addStretch(1);
    m_fab = new QPushButton(icons::icon(u"add", Qt::white, 20), QStringLiteral("Objectif"), this);
    m_fab->setObjectName(QStringLiteral("targetsAdd"));
    // The two colours go in through one arg() call and the numbers through chained ones. Each call
    // fills the lowest placeholder left, so the order of the calls must follow %1 to %7.
    theme::ZeryaTheme::styleWith(m_fab, [](const theme::ThemeData& t) {
        QColor disabled = t.hint;
        disabled.setAlphaF(0.45);
        return QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:%3px;"
                              "padding:%4px %5px;font-size:%6px;font-weight:bold;}"
                              "QPushButton:disabled{background:%7;}")
            .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
            .arg(theme::space::l)
            .arg(theme::space::m)
            .arg(theme::space::l)
            .arg(theme::text::body)
            .arg(theme::css(disabled));
    });
    // Disabled until the first load ends, since the add sheet lists roles and accounts that come
    // from the controller's loaded data.
    m_fab->setEnabled(false);
    // The returned task is dropped on purpose in this and the other click handlers: a QCoro task
    // starts at once and runs on without its handle.
    connect(m_fab, &QPushButton::clicked, this, [this] { add(); });
    fabRow->addWidget(m_fab);
    root->addLayout(fabRow);

    // These connections must precede startLoad() below, because a loadStarted sent during that
    // call would otherwise be missed and the button and spinner would not follow the load.
    connect(m_controller, &state::TargetsController::loadStarted, this, &TargetsScreen::showLoading);
    connect(m_controller, &state::TargetsController::loaded, this, &TargetsScreen::showLoaded);
    // A save only brings up a message here. The cards are redrawn through loaded or
    // indicatorsChanged, the two signals that lead to rebuild().
    connect(m_controller, &state::TargetsController::targetsSaved, this, &TargetsScreen::showSaved);
    connect(m_controller, &state::TargetsController::indicatorsChanged, this, &TargetsScreen::rebuild);
    connect(m_controller, &state::TargetsController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    startLoad();
}

void TargetsScreen::startLoad()
{
    m_controller->load();
}

// The old content is hidden, not deleted. It stays in the scroll area until rebuild() replaces it,
// which is how the scroll position survives a refresh.
void TargetsScreen::showLoading()
{
    m_fab->setEnabled(false);
    m_scroll->hide();
    m_spinner->show();
}

// An empty failure text means the load went well. After a failure the page is still drawn, from
// whatever the controller holds, and the add button comes back so the user isn't stuck on the
// spinner. The controller must have left its loading state before it sends this signal, or
// rebuild() returns at once. The page's own loaded() comes last, so listeners find the new cards
// in place.
void TargetsScreen::showLoaded(const QString& failure)
{
    m_fab->setEnabled(true);
    if (!failure.isEmpty())
        SnackBar::failure(this, failure);
    rebuild();
    emit loaded();
}

// The flag tells a deletion from a save, since both arrive through the same controller signal.
void TargetsScreen::showSaved(bool cleared)
{
    if (cleared)
        SnackBar::showMessage(this, QStringLiteral("Objectifs effacés"));
    else
        SnackBar::success(this, QStringLiteral("Objectifs enregistrés ✅"));
}

bool TargetsScreen::isLoading() const
{
    return m_controller->isLoading();
}

// Hands out a reference into the controller, not a copy. It also works on the page without rights,
// because the controller is created before the constructor's early return.
const models::TargetsBundle& TargetsScreen::bundle() const
{
    return m_controller->bundle();
}

const QList<TargetIndicator>& TargetsScreen::indicators() const
{
    return m_controller->indicators();
}

QString TargetsScreen::nameOf(const QString& uid) const
{
    return m_controller->nameOf(uid);
}

int TargetsScreen::countOfRole(const QString& role) const
{
    return m_controller->countOfRole(role);
}

QStringList TargetsScreen::rolesPresent() const
{
    return m_controller->rolesPresent();
}

int TargetsScreen::companyFollowers() const
{
    return m_controller->companyFollowers();
}

int TargetsScreen::roleFollowers(const QString& role) const
{
    return m_controller->roleFollowers(role);
}

// Draws all the content from the controller's current state into a new widget, then swaps it in
// for the old one. Nothing is kept between two calls except the scroll position, so a new section
// only needs adding here.
void TargetsScreen::rebuild()
{
    // An indicator change can arrive during a load. Drawing then would hide the spinner too early,
    // and showLoaded() calls this method again at the end of the load anyway.
    if (m_controller->isLoading())
        return;
    const models::TargetsBundle& saved = m_controller->bundle();
    const QList<models::TeamMember>& staff = m_controller->staff();
    m_spinner->hide();
    auto* body = new QWidget(m_scroll);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::xl);
    lay->setSpacing(theme::space::s);

    lay->addWidget(teamSectionTitle(QStringLiteral("Objectifs enregistrés"), body));
    const SalesTargets& company = saved.company;
    // Left empty when the team has no targets, so the card shows no line about how many accounts
    // follow them. The team card itself is always drawn, as it is where a first value gets set,
    // but it has a delete button only when there is something to delete.
    std::optional<QString> companyScope;
    if (!company.isEmpty())
        companyScope = targetsScopeSentence(companyFollowers(), int(staff.size()), QStringLiteral("comptes"));
    lay->addWidget(card(QStringLiteral("targetsCard_company"), QStringLiteral("groups"),
                        QStringLiteral("Toute l'équipe"), QStringLiteral("Valeur par défaut"), company,
                        !company.isEmpty(), std::nullopt, std::nullopt, companyScope));

    // A role gets a card only if rolesPresent() lists it and it has saved targets. With roles A
    // and B saved and B and C present, only B is shown. The order is that of rolesPresent().
    QStringList shownRoles;
    for (const QString& role : rolesPresent()) {
        if (saved.byRole.contains(role))
            shownRoles << role;
    }
    if (!shownRoles.isEmpty()) {
        lay->addWidget(teamSectionTitle(QStringLiteral("Objectifs par rôle"), body));
        lay->addWidget(settings::wrappedText(QStringLiteral("Une barre par métier. Elle prime sur celle de l'équipe et s'efface "
                                                 "devant un objectif personnel."),
                                  body, theme::text::hint));
        for (const QString& role : shownRoles) {
            const QString plural = targetsRolePlural(role);
            lay->addWidget(card(QStringLiteral("targetsCard_role_") + role, QStringLiteral("badge"),
                                QStringLiteral("Tous les ") + plural, QStringLiteral("Prime sur la valeur de l'équipe"),
                                saved.byRole.value(role), true, role, std::nullopt,
                                targetsScopeSentence(roleFollowers(role), countOfRole(role), plural)));
        }
    }

    if (!saved.byUser.isEmpty()) {
        lay->addWidget(teamSectionTitle(QStringLiteral("Objectifs personnalisés"), body));
        // Sorted by displayed name, not by uid. The comparison goes by character code, so "Zoé"
        // comes before "alice". Two accounts with the same name keep the order in which keys()
        // gave them.
        QStringList uids = saved.byUser.keys();
        std::stable_sort(uids.begin(), uids.end(),
                         [this](const QString& a, const QString& b) { return nameOf(a) < nameOf(b); });
        for (const QString& uid : uids)
            lay->addWidget(card(QStringLiteral("targetsCard_user_") + uid, QStringLiteral("person"), nameOf(uid),
                                QStringLiteral("Remplace la valeur de l'équipe"), saved.byUser.value(uid), true,
                                std::nullopt, uid, std::nullopt));
    } else if (shownRoles.isEmpty()) {
        // Reached only when there are neither personal cards nor role cards. With a role card on
        // screen, the claim that all accounts follow the team's value would be false.
        auto* none = settings::wrappedText(QStringLiteral("Aucun objectif personnalisé. Tous les comptes suivent la valeur de "
                                               "l'équipe."),
                                body, theme::text::hint);
        none->setObjectName(QStringLiteral("targetsNoPersonal"));
        lay->addWidget(none);
    }

    lay->addWidget(teamSectionTitle(QStringLiteral("Vos indicateurs"), body));
    lay->addWidget(settings::wrappedText(QStringLiteral("Ce que votre entreprise décide de suivre. Le nom est libre ; la mesure "
                                             "est toujours automatique — rien ne se compte à la main."),
                              body, theme::text::hint));
    lay->addWidget(indicatorChips());

    lay->addWidget(teamSectionTitle(QStringLiteral("Étape des contacts commerciaux"), body));
    lay->addWidget(settings::wrappedText(QStringLiteral("Étape posée sur les contacts importés par un commercial. C'est elle qui "
                                             "permet de filtrer ce qui vient du porte-à-porte."),
                              body, theme::text::hint));
    lay->addWidget(commercialStagePicker());

    if (staff.isEmpty()) {
        auto* warning = settings::wrappedText(QStringLiteral("Aucun compte agent pour le moment. Créez-en dans Gérer les "
                                                  "utilisateurs."),
                                   body);
        warning->setObjectName(QStringLiteral("targetsNoStaff"));
        warning->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:%3px;padding:%4px;}")
                                   .arg(theme::css(teamTargetsAmberTint(0.12)), theme::css(kTargetsAmber))
                                   .arg(theme::radius::m)
                                   .arg(theme::space::m));
        lay->addWidget(warning);
    }
    // Takes up the spare height, so that short content stays at the top instead of spreading out.
    lay->addStretch(1);

    // Must be read before the old content is taken out, since the bar's range and value depend on
    // the widget inside. It is put back after the swap so that a change low on the page doesn't
    // send the reader back to the top.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() gives the old content back to the caller, who has to delete it. On the first
    // call there is none, and deleting a null pointer does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(readableColumn(body, m_scroll));
    m_scroll->show();
    // QScrollBar keeps a value within its range, so a position beyond the end of shorter content
    // is cut to the largest one allowed.
    if (m_scroll->verticalScrollBar())
        m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Makes one card for any of the three levels. role and uid are not displayed: they are captured by
// the buttons and tell the controller which level to change. An empty scope leaves out the line on
// who follows the targets. The frame has no parent until the caller adds it to a layout.
QWidget* TargetsScreen::card(const QString& name, const QString& icon, const QString& title, const QString& subtitle,
                             const SalesTargets& targets, bool deletable, std::optional<QString> role,
                             std::optional<QString> uid, std::optional<QString> scope)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    // The selector names this one frame because QLabel derives from QFrame: a plain QFrame rule
    // would draw the border around each label in the card too. The name must therefore match the
    // objectName set above.
    theme::ZeryaTheme::styleWith(frame, [name](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1{border:1px solid %2;border-radius:%3px;}")
            .arg(name, theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    auto* lay = new QVBoxLayout(frame);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::s);
    lay->setSpacing(theme::space::s);

    auto* header = new QHBoxLayout;
    header->addWidget(iconLabel(icon, frame), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(settings::wrappedText(title, frame, theme::text::body, true));
    titles->addWidget(settings::wrappedText(subtitle, frame, theme::text::hint));
    header->addLayout(titles, 1);
    const bool empty = targets.isEmpty();
    // Empty targets get no badge even if they are disabled, and no suspend button further down
    // either, as there is nothing to suspend.
    if (!empty && !targets.enabled) {
        auto* badge = new QLabel(QStringLiteral("Suspendu"), frame);
        badge->setObjectName(QStringLiteral("targetsSuspended"));
        badge->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:%3px;padding:%4px %5px;"
                                            "font-size:%6px;font-weight:bold;}")
                                 .arg(theme::css(teamTargetsAmberTint(0.28)), theme::css(kTargetsAmber))
                                 .arg(theme::radius::m)
                                 .arg(theme::space::xxs)
                                 .arg(theme::space::s)
                                 .arg(theme::text::caption));
        header->addWidget(badge, 0, Qt::AlignTop);
    }
    lay->addLayout(header);

    QStringList lines;
    if (empty) {
        lines << QStringLiteral("Aucune valeur fixée.");
    } else {
        for (TargetPeriod period : models::kTargetPeriods) {
            const auto& set = targets.period(period);
            // A period whose values are all zero gets no line. Values of 0 and 5 give a line; 0
            // and 0 give none.
            const bool any = std::any_of(set.values().cbegin(), set.values().cend(), [](qint64 v) { return v != 0; });
            if (any)
                lines << models::periodLabel(period) + QStringLiteral(" : ") + targetsSummary(m_controller->indicators(), set);
        }
    }
    auto* values = settings::wrappedText(lines.join(QLatin1Char('\n')), frame);
    values->setObjectName(QStringLiteral("targetsValues"));
    lay->addWidget(values);

    if (scope) {
        auto* row = new QHBoxLayout;
        row->addWidget(iconLabel(QStringLiteral("people"), frame, 16));
        auto* text = settings::wrappedText(*scope, frame, theme::text::hint);
        text->setObjectName(QStringLiteral("targetsScope"));
        row->addWidget(text, 1);
        lay->addLayout(row);
    }

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    if (!empty) {
        auto* toggleButton =
            new QPushButton(targets.enabled ? QStringLiteral("Suspendre") : QStringLiteral("Réactiver"), frame);
        toggleButton->setObjectName(QStringLiteral("targetsToggle"));
        theme::ZeryaTheme::makeTextButton(toggleButton);
        // The wanted state is fixed when the card is drawn, not flipped at the click. Two quick
        // clicks on an active card both ask for "disabled", so the second doesn't undo the first.
        const bool next = !targets.enabled;
        connect(toggleButton, &QPushButton::clicked, this, [this, next, role, uid] { m_controller->setEnabled(next, role, uid); });
        actions->addWidget(toggleButton);
    }
    auto* editButton = new QPushButton(empty ? QStringLiteral("Fixer") : QStringLiteral("Modifier"), frame);
    editButton->setObjectName(QStringLiteral("targetsEdit"));
    editButton->setFlat(true);
    // Copies of role and uid are captured because the card's parameters are gone by the time of
    // the click.
    connect(editButton, &QPushButton::clicked, this, [this, role, uid] { edit(role, uid); });
    actions->addWidget(editButton);
    if (deletable) {
        auto* deleteButton = new QToolButton(frame);
        deleteButton->setObjectName(QStringLiteral("targetsDelete"));
        deleteButton->setIcon(icons::icon(u"delete_outline", theme::brandRed(), 20));
        deleteButton->setToolTip(QStringLiteral("Supprimer"));
        deleteButton->setAutoRaise(true);
        connect(deleteButton, &QToolButton::clicked, this, [this, role, uid] { remove(role, uid); });
        actions->addWidget(deleteButton);
    }
    lay->addLayout(actions);
    return frame;
}

// Lays out a chip for each indicator, followed by a cross when deletion is allowed, and ends with
// the chip that adds one. Whether crosses appear depends on the number of indicators, so it is
// decided once for the whole row.
QWidget* TargetsScreen::indicatorChips()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("indicatorChips"));
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    const QList<TargetIndicator>& indicators = m_controller->indicators();
    const bool deletable = indicatorChipDeletable(int(indicators.size()));
    // arg() goes by placeholder number, not by position in the text: %5, the border colour, stands
    // first in the string but is filled by the last call.
    const QString chipStyle =
        QStringLiteral("QToolButton{border:1px solid %5;border-radius:%1px;padding:%2px %3px;"
                       "font-size:%4px;}")
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m)
            .arg(theme::text::label)
            .arg(theme::cssRgba(theme::translucent(theme::midGrey(), 90)));
    for (const TargetIndicator& indicator : indicators) {
        auto* chip = new QToolButton(box);
        chip->setObjectName(QStringLiteral("indicatorChip_") + indicator.id);
        chip->setText(indicator.label);
        chip->setToolTip(models::sourceLabel(indicator.source));
        chip->setStyleSheet(chipStyle);
        // The indicator is captured by value, so the handler doesn't depend on the controller's
        // list, which may have changed since the chip was drawn.
        connect(chip, &QToolButton::clicked, this, [this, indicator] { editIndicator(indicator); });
        lay->addWidget(chip);
        if (deletable) {
            auto* cross = new QToolButton(box);
            cross->setObjectName(QStringLiteral("indicatorChipDelete_") + indicator.id);
            theme::ZeryaTheme::follow(cross, [cross] {
                cross->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 14));
            });
            cross->setToolTip(QStringLiteral("Supprimer"));
            cross->setAutoRaise(true);
            connect(cross, &QToolButton::clicked, this, [this, indicator] { deleteIndicator(indicator); });
            lay->addWidget(cross);
        }
    }
    auto* addChip = new QToolButton(box);
    addChip->setObjectName(QStringLiteral("indicatorChipAdd"));
    addChip->setText(QStringLiteral("Ajouter"));
    theme::ZeryaTheme::follow(addChip, [addChip] {
        addChip->setIcon(icons::icon(u"add", theme::ZeryaTheme::current().hint, 16));
    });
    addChip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addChip->setStyleSheet(chipStyle);
    // An empty optional opens the same dialog without an indicator to start from, which makes this
    // an addition.
    connect(addChip, &QToolButton::clicked, this, [this] { editIndicator(std::nullopt); });
    lay->addWidget(addChip);
    lay->addStretch(1);
    return box;
}

// Offers the controller's stages and saves the choice as soon as it is made. Each item carries its
// stage as data, and the "none" item carries an empty string, which is what the controller
// receives when it is picked.
QWidget* TargetsScreen::commercialStagePicker()
{
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(settings::wrappedText(QStringLiteral("Étape de vente"), box, theme::text::hint));
    auto* picker = new QComboBox(box);
    picker->setObjectName(QStringLiteral("commercialStage"));
    picker->addItem(QStringLiteral("— Aucune —"), QString());
    for (const QString& stage : m_controller->stages())
        picker->addItem(stage, stage);
    const QString& chosen = m_controller->commercialStage();
    // With no stage chosen the box is left blank instead of showing the "none" item, which sits at
    // index 0. findData() returns -1 for a stage that is not in the list, so that case shows blank
    // as well.
    picker->setCurrentIndex(chosen.isEmpty() ? -1 : picker->findData(chosen));
    // activated is sent for a choice by the user and not for setCurrentIndex(), so preselecting
    // the saved stage above doesn't write it back.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        m_controller->setCommercialStage(picker->itemData(index).toString());
    });
    lay->addWidget(picker);
    return box;
}

// Opens the targets sheet for one level, filled with what is saved there, and saves the answer to
// the same level. The parameters are taken by value because the coroutine outlives the click that
// started it; references would dangle after the wait.
QCoro::Task<void> TargetsScreen::edit(std::optional<QString> role, std::optional<QString> uid)
{
    TargetsSheetInput input;
    input.indicators = m_controller->indicators();
    // This reference into the controller is used only before the wait. The targets are copied into
    // input, so a reload while the sheet is open doesn't disturb what is being edited.
    const models::TargetsBundle& saved = m_controller->bundle();
    if (uid) {
        input.title = QStringLiteral("Objectifs de ") + nameOf(*uid);
        // An account without targets of its own starts from empty ones. This is the path taken
        // from add(), where the level chosen may have nothing saved yet.
        input.targets = saved.savedFor(*uid).value_or(SalesTargets{});
    } else if (role) {
        const QString plural = targetsRolePlural(*role);
        input.title = QStringLiteral("Objectifs des ") + plural;
        input.note = QStringLiteral("Vaut pour les %1 %2 qui n'ont pas d'objectif personnel. Une barre posée à "
                                    "quelqu'un en particulier reste la sienne.")
                         .arg(countOfRole(*role))
                         .arg(plural);
        input.targets = saved.savedForRole(*role).value_or(SalesTargets{});
    } else {
        input.title = QStringLiteral("Objectifs de toute l'équipe");
        input.company = true;
        input.targets = saved.company;
    }
    const std::optional<SalesTargets> answer = co_await guarded(this, showTargetsSheet(this, input));
    // No answer means nothing is written and the cards stay as they are. role and uid can be moved
    // from, since this is their last use.
    if (answer)
        m_controller->save(std::move(role), std::move(uid), *answer);
}

// Asks before deleting, and words the question by level, because the accounts fall back on
// something different each time: from a role or an account to the team's values, from the team to
// no target at all. Each text also points to suspending, which keeps the figures.
QCoro::Task<void> TargetsScreen::remove(std::optional<QString> role, std::optional<QString> uid)
{
    ConfirmSheet question;
    question.objectName = QStringLiteral("targetsDeleteConfirm");
    question.cancelLabel = QStringLiteral("Annuler");
    question.confirmLabel = QStringLiteral("Supprimer");
    question.confirmColor = theme::brandRed();
    if (role) {
        const QString plural = targetsRolePlural(*role);
        question.title = QStringLiteral("Supprimer les objectifs des %1 ?").arg(plural);
        question.text = QStringLiteral("Les %1 reprendront la barre de toute l'équipe. Ceux qui ont un objectif "
                                       "personnel gardent le leur.\n\nPour arrêter la mesure sans perdre les chiffres, "
                                       "utilisez plutôt « Suspendre ».")
                            .arg(plural);
    } else if (uid) {
        question.title = QStringLiteral("Supprimer les objectifs de %1 ?").arg(nameOf(*uid));
        question.text = QStringLiteral("Ce compte reprendra les objectifs de l'équipe.\n\nPour l'exempter "
                                       "temporairement sans perdre ses chiffres, utilisez plutôt « Suspendre ».");
    } else {
        question.title = QStringLiteral("Supprimer les objectifs de toute l'équipe ?");
        question.text = QStringLiteral("Les valeurs seront effacées. Plus aucune barre ne sera fixée aux comptes qui "
                                       "n'ont pas d'objectif personnalisé.\n\nPour arrêter la mesure sans perdre les "
                                       "chiffres, utilisez plutôt « Suspendre ».");
    }
    const bool confirmed = co_await guarded(this, confirmInSheet(this, question));
    if (confirmed)
        m_controller->remove(std::move(role), std::move(uid));
}

// Lets the user pick a level in a sheet and then goes on to edit() with it. The sheet returns a
// single string, so the level is encoded in it: "*" for the team, "role:" plus the role, or the
// bare uid of an account.
QCoro::Task<void> TargetsScreen::add()
{
    // Taken as copies before the sheet opens, so the list on screen stays valid and unchanged if
    // the controller reloads meanwhile.
    const QList<models::TeamMember> candidates = m_controller->withoutOwnTargets();
    QList<std::pair<QString, int>> roles;
    for (const QString& role : rolesPresent())
        roles << std::make_pair(role, countOfRole(role));

    SheetOptions options;
    options.closeButton = false;
    options.useSafeArea = true;
    // The lists are captured by value, so the builder doesn't depend on this function's locals
    // when the sheet calls it.
    SheetBuilder builder = [candidates, roles](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("targetsAddSheet"));
        auto* w = new QWidget;
        auto* lay = new QVBoxLayout(w);
        lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
        lay->setSpacing(theme::space::xs);
        lay->addWidget(settings::wrappedText(QStringLiteral("Fixer des objectifs à…"), w, theme::text::subtitle, true));
        // Adds one choice to the sheet. The sheet is the context of the connection, so the
        // handler, which holds a reference to it, is disconnected when the sheet is destroyed. Its
        // answer is copied, as each entry needs its own.
        auto entry = [&sheet, w, lay](const QString& name, const QString& title, const QString& subtitle,
                                      const QString& answer) {
            auto* b = new QPushButton(w);
            b->setObjectName(name);
            b->setFlat(true);
            b->setText(subtitle.isEmpty() ? title : title + QLatin1Char('\n') + subtitle);
            b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:%1px;font-size:%2px;}")
                                 .arg(theme::space::s)
                                 .arg(theme::text::body));
            QObject::connect(b, &QPushButton::clicked, &sheet, [&sheet, answer] { sheet.pop(answer); });
            lay->addWidget(b);
        };
        auto divider = [w, lay] {
            auto* line = new QFrame(w);
            line->setFrameShape(QFrame::HLine);
            lay->addWidget(line);
        };
        entry(QStringLiteral("addTargetCompany"), QStringLiteral("Toute l'équipe"),
              QStringLiteral("La valeur par défaut, pour qui n'a rien de personnalisé"), QStringLiteral("*"));
        if (!roles.isEmpty()) {
            divider();
            lay->addWidget(settings::wrappedText(QStringLiteral("PAR RÔLE"), w, theme::text::caption, true));
            for (const auto& [role, count] : roles)
                entry(QStringLiteral("addTargetRole_") + role, QStringLiteral("Tous les ") + targetsRolePlural(role),
                      QStringLiteral("%1 compte(s) concerné(s)").arg(count), QStringLiteral("role:") + role);
        }
        divider();
        if (candidates.isEmpty())
            lay->addWidget(settings::wrappedText(QStringLiteral("Chaque agent a déjà ses propres objectifs. Modifiez-les depuis "
                                                     "la liste."),
                                      w, theme::text::hint));
        // Lists only the accounts that have no targets of their own; the others are edited from
        // their card on the page.
        for (const auto& m : candidates)
            entry(QStringLiteral("addTargetUser_") + m.uid, m.name, targetsRoleLabel(m.role), m.uid);
        return w;
    };
    const QVariant answer = co_await guarded(this, showZeryaSheet(this, builder, options));
    // An invalid variant means that the sheet closed without a choice, so nothing more happens.
    if (!answer.isValid())
        co_return;
    const QString picked = answer.toString();
    std::optional<QString> role;
    std::optional<QString> uid;
    // Undoes the encoding used by the entries: "role:" is five characters long, so "role:abc"
    // gives the role "abc". With "*" both optionals stay empty, which edit() takes as the whole
    // team. A bare uid must never look like one of the other two forms, or it would be read as
    // that level.
    if (picked.startsWith(QLatin1String("role:")))
        role = picked.mid(5);
    else if (picked != QLatin1String("*"))
        uid = picked;
    co_await edit(std::move(role), std::move(uid));
}

// Serves both for adding and for changing an indicator, depending on whether one is passed. The
// stages are handed to the dialog along with it, and the result goes through putIndicator() in
// both cases.
QCoro::Task<void> TargetsScreen::editIndicator(std::optional<TargetIndicator> indicator)
{
    const std::optional<TargetIndicator> answer =
        co_await guarded(this, showIndicatorDialog(this, indicator, m_controller->stages()));
    if (answer)
        m_controller->putIndicator(*answer);
}

// Takes its own copy of the indicator, as the chip that started it may be gone by the time the
// user answers. The label serves only for the question; the removal itself goes by id.
QCoro::Task<void> TargetsScreen::deleteIndicator(TargetIndicator indicator)
{
    ConfirmSheet question;
    question.objectName = QStringLiteral("indicatorDeleteConfirm");
    question.title = QStringLiteral("Supprimer « %1 » ?").arg(indicator.label);
    question.text = QStringLiteral("Les objectifs déjà fixés sur cet indicateur ne seront plus affichés. Les données "
                                   "mesurées, elles, ne sont pas touchées.");
    question.cancelLabel = QStringLiteral("Annuler");
    question.confirmLabel = QStringLiteral("Supprimer");
    question.confirmColor = theme::brandRed();
    const bool confirmed = co_await guarded(this, confirmInSheet(this, question));
    if (confirmed)
        m_controller->removeIndicator(indicator.id);
}

} // namespace zerya::ui
