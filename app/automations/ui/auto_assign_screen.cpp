#include "automations/ui/auto_assign_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/time_picker.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AssignmentRule;
using models::TimeOfDay;

namespace {

QLabel* assignCentred(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// "UTC+5", "UTC-3:30": an offset stored by another client, shown as it is.
QString assignOffsetText(int minutes)
{
    const int magnitude = minutes < 0 ? -minutes : minutes;
    QString text = QStringLiteral("UTC") + (minutes < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                   + QString::number(magnitude / 60);
    if (magnitude % 60 != 0)
        text += QLatin1Char(':') + QString::number(magnitude % 60).rightJustified(2, QLatin1Char('0'));
    return text;
}

// What the rule form edits before it is saved.
struct AssignFormValues {
    TimeOfDay start{8, 0};
    TimeOfDay end{13, 0};
    QString agentUid;
    bool enabled = true;
};

QTime assignPickerStart(TimeOfDay time)
{
    // A stored value outside the day opens the picker at midnight.
    const QTime t(time.hour, time.minute);
    return t.isValid() ? t : QTime(0, 0);
}

} // namespace

QList<AutoAssignScreen::OffsetChoice> AutoAssignScreen::offsetChoices()
{
    return {
        {60, QStringLiteral("UTC+1 (Kinshasa)")},
        {120, QStringLiteral("UTC+2 (Lubumbashi)")},
        {0, QStringLiteral("UTC")},
        {180, QStringLiteral("UTC+3")},
    };
}

AutoAssignScreen::AutoAssignScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("autoAssignScreen"));
    if (!m_deps.documents && cloud::hasCloudApp())
        m_deps.documents = cloud::cloudServices().documents;
    if (!m_deps.pickTime)
        m_deps.pickTime = ui::pickTime;
    if (m_deps.user)
        m_tenantId = m_deps.user->tenantId;

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    const bool noWorkspace = m_tenantId.isEmpty() || !m_deps.documents;
    auto* bar = new ZeryaAppBar(noWorkspace ? QStringLiteral("Attribution auto")
                                            : QStringLiteral("Attribution automatique"),
                                {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);
    if (noWorkspace || !m_deps.user->isAdmin()) {
        lay->addWidget(assignCentred(noWorkspace ? ui::texts::aucuneEntreprise()
                                                 : ui::texts::reserveAdministrateur(),
                                     QStringLiteral("autoAssignMessage"), this),
                       1);
        return;
    }
    m_repository.emplace(m_tenantId, m_deps.documents);

    auto* header = new QWidget(this);
    auto* h = new QVBoxLayout(header);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::s);
    auto* intro = new QLabel(QStringLiteral("Les nouveaux contacts sont assignés automatiquement à l'agent de la plage "
                                            "horaire correspondante. Idéal pour répartir un afflux (pub, campagne) "
                                            "entre plusieurs agents."),
                             header);
    intro->setObjectName(QStringLiteral("autoAssignIntro"));
    intro->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::hint);
    h->addWidget(intro);
    auto* zone = new QHBoxLayout;
    auto* globe = new QLabel(header);
    theme::ZeryaTheme::follow(globe,
                              [globe] { icons::setGlyph(globe, u"public", theme::ZeryaTheme::current().hint, 20); });
    zone->addWidget(globe);
    zone->addWidget(new QLabel(QStringLiteral("Fuseau horaire : "), header));
    m_offsetBox = new DropDown(header);
    m_offsetBox->setObjectName(QStringLiteral("autoAssignOffset"));
    zone->addWidget(m_offsetBox);
    zone->addStretch(1);
    h->addLayout(zone);
    lay->addWidget(header);
    lay->addWidget(theme::ZeryaTheme::divider(this));
    refreshOffset();
    connect(m_offsetBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            chooseOffset(m_offsetBox->itemData(index).toInt());
    });

    const PageBody page = pageBody(this, QStringLiteral("autoAssignLoading"));
    lay->addWidget(page.widget, 1);
    m_stack = page.stack;
    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("autoAssignList"));
    auto* v = new QVBoxLayout(list);
    // The floating button never hides the last one.
    v->setContentsMargins(theme::space::l, 0, theme::space::l, theme::space::fabRoom + theme::space::xxs);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    v->addLayout(m_rows);
    v->addStretch(1);
    scroll->setWidget(readableColumn(list, scroll));
    m_stack->addWidget(scroll);

    m_add = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouvelle plage"), page.widget);
    m_add->setObjectName(QStringLiteral("autoAssignAdd"));
    theme::ZeryaTheme::makeRaised(m_add);
    placeFloatingButton(page.grid, m_add);
    connect(m_add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    refreshAddButton();

    QPointer<AutoAssignScreen> self(this);
    m_rulesSub = m_repository->watch().listen(
        [self](const QList<AssignmentRule>& rules) {
            if (self)
                self->showRules(rules);
        },
        [self](std::exception_ptr) {
            if (self)
                self->m_stack->setCurrentIndex(0);
        });
    load();
}

AutoAssignScreen::~AutoAssignScreen() = default;

QCoro::Task<void> AutoAssignScreen::load()
{
    const QString tenantId = m_tenantId;
    const std::shared_ptr<cloud::DocumentStore> documents = m_deps.documents;
    const data::AutoAssignRepository repository = *m_repository;
    QList<Member> members;
    const data::CollaborationRepository team(tenantId, documents);
    // Unreported: the list of slots still shows, adding stays off.
    const Attempt<QList<data::TeamMember>> found = co_await attempt(this, team.teamMembers());
    if (found)
        for (const data::TeamMember& m : *found)
            members << Member{m.name, m.uid};
    int offset = data::AutoAssignRepository::kDefaultOffsetMinutes;
    // Unreported: the default offset stays.
    const Attempt<int> read = co_await attempt(this, repository.timezoneOffset());
    if (read)
        offset = *read;
    m_members = members;
    m_offset = offset;
    m_loaded = true;
    refreshOffset();
    refreshAddButton();
    emit loadedChanged();
}

void AutoAssignScreen::refreshOffset()
{
    m_offsetBox->clear();
    int selected = -1;
    for (const OffsetChoice& choice : offsetChoices()) {
        if (choice.minutes == m_offset)
            selected = m_offsetBox->count();
        m_offsetBox->addItem(choice.text, choice.minutes);
    }
    if (selected < 0) {
        selected = m_offsetBox->count();
        m_offsetBox->addItem(assignOffsetText(m_offset), m_offset);
    }
    m_offsetBox->setCurrentIndex(selected);
}

void AutoAssignScreen::refreshAddButton()
{
    if (m_add)
        m_add->setEnabled(!m_members.isEmpty());
}

QCoro::Task<void> AutoAssignScreen::chooseOffset(int minutes)
{
    m_offset = minutes;
    refreshOffset();
    const data::AutoAssignRepository repository = *m_repository;
    const Attempt<void> saved = co_await attempt(this, repository.setTimezoneOffset(minutes));
    if (!saved)
        SnackBar::failure(this, QStringLiteral("Le fuseau horaire n'a pas pu être enregistré. Réessayez."));
}

void AutoAssignScreen::showRules(const QList<AssignmentRule>& rules)
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now: the click that rebuilds may still be running in it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (rules.isEmpty()) {
        auto* none = assignCentred(QStringLiteral("Aucune plage définie.\nAjoutez une plage horaire et choisissez "
                                                  "l'agent qui recevra les nouveaux contacts."),
                                   QStringLiteral("autoAssignEmpty"), this);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        none->setStyleSheet(QStringLiteral("padding: %1px;").arg(theme::space::xl));
        m_rows->addWidget(none);
    }
    for (int i = 0; i < rules.size(); ++i) {
        if (i > 0)
            m_rows->addWidget(theme::ZeryaTheme::divider());
        m_rows->addWidget(row(rules.at(i)));
    }
    m_stack->setCurrentIndex(1);
}

QWidget* AutoAssignScreen::row(const AssignmentRule& rule)
{
    auto* tile = new TapFrame;
    tile->setObjectName(QStringLiteral("autoAssignRule_") + rule.id);
    tile->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    auto* badge = new QLabel(tile);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(theme::css(theme::brandRed(0.15))));
    icons::setGlyph(badge, u"schedule", theme::brandRed(), 22);
    h->addWidget(badge);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(rule.label() + (rule.isNight() ? QStringLiteral(" (nuit)") : QString()), tile);
    title->setObjectName(QStringLiteral("autoAssignRuleTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* subtitle = new QLabel(QStringLiteral("→ ") + rule.agentName, tile);
    subtitle->setObjectName(QStringLiteral("autoAssignRuleAgent"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);

    auto* toggle = new ToggleSwitch(tile);
    toggle->setObjectName(QStringLiteral("autoAssignRuleEnabled"));
    toggle->setChecked(rule.enabled);
    h->addWidget(toggle);
    auto* bin = new QToolButton(tile);
    bin->setObjectName(QStringLiteral("autoAssignRuleDelete"));
    bin->setIcon(icons::icon(u"delete_outline", theme::brandRed(), 22));
    bin->setToolTip(QStringLiteral("Supprimer"));
    bin->setAutoRaise(true);
    h->addWidget(bin);

    connect(toggle, &QCheckBox::clicked, this, [this, toggle, id = rule.id](bool value) {
        auto write = [](data::AutoAssignRepository repository, QString id, bool value, AutoAssignScreen* screen,
                        QPointer<ToggleSwitch> toggle) -> QCoro::Task<void> {
            const Attempt<void> written = co_await attempt(screen, repository.setEnabled(id, value));
            if (written)
                co_return;
            // Nothing changed in the store: show its state again.
            if (toggle)
                toggle->setChecked(!value);
            SnackBar::failure(screen, QStringLiteral("La plage n'a pas pu être modifiée. Réessayez."));
        };
        write(*m_repository, id, value, this, QPointer<ToggleSwitch>(toggle));
    });
    connect(bin, &QToolButton::clicked, this, [this, rule] { confirmDelete(rule); });
    tile->onTap = [this, rule] { openForm(rule); };
    return tile;
}

QString AutoAssignScreen::memberName(const QString& uid, bool* found) const
{
    for (const Member& m : m_members)
        if (m.uid == uid) {
            *found = true;
            return m.name;
        }
    *found = false;
    return {};
}

QCoro::Task<void> AutoAssignScreen::openForm(std::optional<AssignmentRule> rule)
{
    auto values = std::make_shared<AssignFormValues>();
    if (rule) {
        values->start = rule->start();
        values->end = rule->end();
        values->agentUid = rule->agentUid;
        values->enabled = rule->enabled;
    }
    else if (!m_members.isEmpty())
        values->agentUid = m_members.first().uid;
    const QList<Member> members = m_members;
    const auto pickTime = m_deps.pickTime;
    const bool isNew = !rule;

    const SheetBuilder builder = [values, members, pickTime, isNew](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("autoAssignForm"));
        auto* v = new QVBoxLayout(form);
        v->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
        v->setSpacing(theme::space::m);
        auto* title = new QLabel(isNew ? QStringLiteral("Nouvelle plage") : QStringLiteral("Modifier la plage"), form);
        title->setObjectName(QStringLiteral("autoAssignFormTitle"));
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        v->addWidget(title);

        auto* times = new QHBoxLayout;
        const QColor iconColour = theme::ZeryaTheme::current().primary;
        auto* startButton = new QPushButton(icons::icon(u"access_time", iconColour, 18), QString(), form);
        startButton->setObjectName(QStringLiteral("autoAssignFormStart"));
        theme::ZeryaTheme::makeOutlined(startButton);
        auto* endButton = new QPushButton(icons::icon(u"watch_later", iconColour, 18), QString(), form);
        endButton->setObjectName(QStringLiteral("autoAssignFormEnd"));
        theme::ZeryaTheme::makeOutlined(endButton);
        const auto showTimes = [values, startButton, endButton] {
            startButton->setText(QStringLiteral("Début : ") + AssignmentRule::fmt(values->start));
            endButton->setText(QStringLiteral("Fin : ") + AssignmentRule::fmt(values->end));
        };
        showTimes();
        QObject::connect(startButton, &QPushButton::clicked, form, [values, pickTime, showTimes, form] {
            if (const std::optional<QTime> picked = pickTime(form, assignPickerStart(values->start))) {
                values->start = TimeOfDay{picked->hour(), picked->minute()};
                showTimes();
            }
        });
        QObject::connect(endButton, &QPushButton::clicked, form, [values, pickTime, showTimes, form] {
            if (const std::optional<QTime> picked = pickTime(form, assignPickerStart(values->end))) {
                values->end = TimeOfDay{picked->hour(), picked->minute()};
                showTimes();
            }
        });
        times->addWidget(startButton, 1);
        times->addWidget(endButton, 1);
        v->addLayout(times);

        v->addWidget(new QLabel(QStringLiteral("Agent"), form));
        auto* agent = new DropDown(form);
        agent->setObjectName(QStringLiteral("autoAssignFormAgent"));
        int selected = -1;
        for (const Member& m : members) {
            if (m.uid == values->agentUid)
                selected = agent->count();
            agent->addItem(m.name, m.uid);
        }
        // A former member stays chosen, shown empty, until another is picked.
        agent->setPlaceholderText(QStringLiteral("Choisir un agent"));
        agent->setCurrentIndex(selected);
        QObject::connect(agent, &QComboBox::activated, form, [values, agent](int index) {
            if (index >= 0)
                values->agentUid = agent->itemData(index).toString();
        });
        v->addWidget(agent);

        auto* activeRow = new QHBoxLayout;
        activeRow->addWidget(new QLabel(QStringLiteral("Active"), form), 1);
        auto* active = new ToggleSwitch(form);
        active->setObjectName(QStringLiteral("autoAssignFormActive"));
        active->setChecked(values->enabled);
        QObject::connect(active, &QCheckBox::toggled, form, [values](bool on) { values->enabled = on; });
        activeRow->addWidget(active);
        v->addLayout(activeRow);

        auto* save = new QPushButton(QStringLiteral("Enregistrer"), form);
        save->setObjectName(QStringLiteral("autoAssignFormSave"));
        theme::ZeryaTheme::makeFilled(save);
        save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QObject::connect(save, &QPushButton::clicked, form, [&sheet] { sheet.pop(true); });
        v->addWidget(save);
        return form;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant answer = co_await guarded(this, showZeryaSheet(this, builder, options));
    if (answer != QVariant(true))
        co_return;

    bool known = false;
    const QString name = memberName(values->agentUid, &known);
    if (!known) {
        SnackBar::failure(this, QStringLiteral("Choisissez un agent de l'équipe pour cette plage."));
        co_return;
    }
    AssignmentRule saved;
    saved.startMinutes = values->start.minutes();
    saved.endMinutes = values->end.minutes();
    saved.agentUid = values->agentUid;
    saved.agentName = name;
    saved.enabled = values->enabled;
    const data::AutoAssignRepository repository = *m_repository;
    QCoro::Task<void> write = rule ? repository.update(rule->id, saved) : repository.add(saved);
    const Attempt<void> written = co_await attempt(this, std::move(write));
    if (!written) {
        SnackBar::failure(this, QStringLiteral("La plage n'a pas pu être enregistrée. Réessayez."));
        co_return;
    }
    SnackBar::success(this, QStringLiteral("Plage enregistrée ✅"));
}

QCoro::Task<void> AutoAssignScreen::confirmDelete(AssignmentRule rule)
{
    QCoro::Task<bool> asked = confirmAlert(
        this, QStringLiteral("autoAssignDelete"), QStringLiteral("Supprimer la plage"),
        QStringLiteral("Supprimer « ") + rule.label() + QStringLiteral(" → ") + rule.agentName + QStringLiteral(" » ?"));
    const bool confirmed = co_await guarded(this, std::move(asked));
    if (!confirmed)
        co_return;
    const data::AutoAssignRepository repository = *m_repository;
    const Attempt<void> removed = co_await attempt(this, repository.remove(rule.id));
    if (!removed)
        SnackBar::failure(this, QStringLiteral("La plage n'a pas pu être supprimée. Réessayez."));
}

} // namespace zerya::ui
