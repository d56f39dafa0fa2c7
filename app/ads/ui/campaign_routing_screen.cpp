/*
 * Lists the rules that route contacts by ad campaign and lets the user add, edit, switch and
 * delete them. The constructor checks workspace and access first, and builds the list, the
 * subscription and the loading only when both hold. Rules come from the repository's watch, and
 * each delivery rebuilds all rows; the members and stages offered by the form are read apart, by
 * load. The write methods do not touch the rows after a success: the list changes when the watch
 * delivers again. Their failures end in a snack bar.
 */
#include "ads/ui/campaign_routing_screen.h"

#include "ads/models/ad_access.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/stage_repository.h"
#include "platform/cloud/cloud_app.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::CampaignRule;

namespace {

// These values live in the form only. A rule does not store its mode: openForm derives it from the
// fields that are filled in, and turns it back into those fields on saving.
const QString kCampaignRoutingModeAll = QStringLiteral("all");
const QString kCampaignRoutingModeKeyword = QStringLiteral("keyword");
const QString kCampaignRoutingModeSourceId = QStringLiteral("sourceId");

QLabel* campaignRoutingCentred(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QLabel* campaignRoutingHeading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

// What the rule sheet edits before it is saved.
struct CampaignRoutingFormValues {
    // Shared by the sheet's handlers and the coroutine that opened it, which reads it after the
    // sheet has closed. The defaults are those of a new rule; an empty agentUid or stage means
    // none is chosen.
    QString mode = kCampaignRoutingModeAll;
    QString text;
    QString agentUid;
    QString stage;
    bool enabled = true;
};

} // namespace

CampaignRoutingScreen::CampaignRoutingScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("campaignRoutingScreen"));
    // Documents passed in by the caller win; the cloud app's are only a fallback. With neither,
    // the pointer stays null and the screen shows the message for a missing workspace.
    if (!m_deps.documents && cloud::hasCloudApp())
        m_deps.documents = cloud::cloudServices().documents;
    if (m_deps.user)
        m_tenantId = m_deps.user->tenantId;

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Routage par campagne"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);
    const bool noWorkspace = m_tenantId.isEmpty() || !m_deps.documents;
    // A tenant other than the user's own is passed on as null, so that access is not judged by
    // another workspace's settings.
    const models::Tenant* tenant = m_deps.tenant && m_deps.tenant->id == m_tenantId ? &*m_deps.tenant : nullptr;
    // noWorkspace has to come first: without a user there is no tenant id to take, and the short
    // circuit then keeps *m_deps.user from being read.
    if (noWorkspace || !models::adsMayRouteWhatsapp(&*m_deps.user, tenant)) {
        lay->addWidget(campaignRoutingCentred(noWorkspace ? texts::aucuneEntreprise()
                                                  : QStringLiteral("Accès refusé : réservé à l'administrateur."),
                                      QStringLiteral("campaignRoutingMessage"), this),
                       1);
        // Leaves the repository, the stack and the rows unset. That holds because the widgets and
        // the subscription that use them are created below, and load is not started either.
        return;
    }
    // The write methods dereference this optional without a test, relying on being reached only
    // from widgets built after this line.
    m_repository.emplace(m_tenantId, m_deps.user, m_deps.tenant, m_deps.documents);

    auto* intro = new QLabel(
        QStringLiteral("Les contacts qui arrivent via une publicité « Click to WhatsApp » sont routés automatiquement "
                       "vers un agent et/ou une étape de vente selon la campagne. Les règles sont évaluées de haut en "
                       "bas ; la première qui correspond l'emporte (prioritaire sur l'attribution horaire)."),
        this);
    intro->setObjectName(QStringLiteral("campaignRoutingIntro"));
    intro->setWordWrap(true);
    intro->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::hint);
    lay->addWidget(readableColumn(intro, this));
    lay->addWidget(theme::ZeryaTheme::divider(this));

    // The stack must come back with exactly one page: the scroll area added below has to be index
    // 1, which showRules selects, while index 0 is the page seen before the first delivery.
    const PageBody page = pageBody(this, QStringLiteral("campaignRoutingLoading"));
    lay->addWidget(page.widget, 1);
    m_stack = page.stack;
    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("campaignRoutingList"));
    auto* v = new QVBoxLayout(list);
    // The floating button never hides the last one.
    v->setContentsMargins(theme::space::l, 0, theme::space::l, theme::space::fabRoom + theme::space::xxs);
    // The rows have a layout of their own, so clearing them leaves the stretch below in place, and
    // the stretch keeps a short list at the top.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    v->addLayout(m_rows);
    v->addStretch(1);
    scroll->setWidget(readableColumn(list, scroll));
    m_stack->addWidget(scroll);

    auto* add = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouvelle règle"),
                                page.widget);
    add->setObjectName(QStringLiteral("campaignRoutingAdd"));
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(page.grid, add);
    // No rule means a new one; a tap on a tile goes through the same form with its rule.
    connect(add, &QPushButton::clicked, this, [this] { QCoro::connect(openForm(std::nullopt), this, [] {}); });

    // The watch may deliver after the screen has been destroyed, so the callbacks hold a guarded
    // pointer and test it instead of capturing this.
    QPointer<CampaignRoutingScreen> self(this);
    m_rulesSub = m_repository->watch().listen(
        [self](const QList<CampaignRule>& rules) {
            if (self)
                self->showRules(rules);
        },
        [self](std::exception_ptr) {
            if (self)
                self->m_stack->setCurrentIndex(0);
        });
    // Runs beside the subscription, with no order between the two: rules may show before the
    // members and stages are known.
    QCoro::connect(load(), this, [] {});
}

CampaignRoutingScreen::~CampaignRoutingScreen() = default;

// Reads the members, then the stage names, one after the other. The first failure ends the load
// with both lists empty, even when the members had already arrived.
QCoro::Task<void> CampaignRoutingScreen::load()
{
    // Both repositories are locals of the coroutine, so they stay alive while the reads are
    // awaited.
    const data::CollaborationRepository team(m_tenantId, m_deps.documents);
    const data::StageRepository pipeline(m_tenantId, m_deps.documents);
    const Attempt<QList<data::TeamMember>> members = co_await attempt(this, team.teamMembers());
    if (!members) {
        finishLoad({}, {}, members.error());
        co_return;
    }
    const Attempt<QList<models::SaleStage>> stages = co_await attempt(this, pipeline.fetch());
    if (!stages) {
        finishLoad({}, {}, stages.error());
        co_return;
    }
    // Names are enough, since a rule refers to its stage by name and the form uses the name as the
    // entry's value.
    QStringList names;
    for (const models::SaleStage& stage : *stages)
        names << stage.name;
    finishLoad(*members, names, nullptr);
}

void CampaignRoutingScreen::finishLoad(QList<data::TeamMember> members, QStringList stages,
                                       std::exception_ptr failure)
{
    // A failed read leaves both lists empty: the rules still show and can be edited.
    m_members = std::move(members);
    m_stages = std::move(stages);
    // Set after a failure too: it tells that the reads are over, not that they succeeded. The
    // lists and the flag are in place before the signal, so a listener finds the final state.
    m_loaded = true;
    if (failure)
        SnackBar::failure(this, failureText(failure));
    emit loadedChanged();
}

// Rebuilds the list from nothing, in the order delivered, which is the order in which the
// introduction says rules are evaluated. Widgets of the previous rows must not be relied on after
// this call.
void CampaignRoutingScreen::showRules(const QList<CampaignRule>& rules)
{
    clearLayout(m_rows);
    if (rules.isEmpty()) {
        auto* none = campaignRoutingCentred(QStringLiteral("Aucune règle de campagne.\nAjoutez une règle pour router les "
                                                   "contacts venant d'une pub vers le bon agent ou la bonne étape."),
                                    QStringLiteral("campaignRoutingEmpty"), this);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        none->setStyleSheet(QStringLiteral("padding: %1px;").arg(theme::space::xl));
        m_rows->addWidget(none);
    }
    for (int i = 0; i < rules.size(); ++i) {
        // The line goes before each row but the first, so three rules get two dividers.
        if (i > 0)
            m_rows->addWidget(theme::ZeryaTheme::divider());
        m_rows->addWidget(tile(rules.at(i)));
    }
    // Done for an empty list as well, so that its message replaces the first page.
    m_stack->setCurrentIndex(1);
}

// Builds one row without a parent; adding it to m_rows gives it one. The handlers copy what they
// need from the rule, because the reference belongs to a list that may be gone by the time of a
// click.
QWidget* CampaignRoutingScreen::tile(const CampaignRule& rule)
{
    auto* tile = new TapFrame;
    tile->setObjectName(QStringLiteral("campaignRoutingRule_") + rule.id);
    tile->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    auto* badge = new QLabel(tile);
    icons::setGlyph(badge, u"campaign", theme::brandRed(), 22);
    badge->setFixedSize(40, 40); // the disc around the glyph
    badge->setAlignment(Qt::AlignCenter);
    // The radius is half the 40 pixel side, which turns the square label into a disc; the two must
    // change together.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;").arg(theme::css(theme::brandRed(0.15))));
    h->addWidget(badge);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(rule.criterion(), tile);
    title->setObjectName(QStringLiteral("campaignRoutingRuleTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* subtitle = new QLabel(rule.action(), tile);
    subtitle->setObjectName(QStringLiteral("campaignRoutingRuleAction"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::hint);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);

    auto* toggle = new ToggleSwitch(tile);
    toggle->setObjectName(QStringLiteral("campaignRoutingRuleEnabled"));
    toggle->setChecked(rule.enabled);
    h->addWidget(toggle);
    auto* bin = new QToolButton(tile);
    bin->setObjectName(QStringLiteral("campaignRoutingRuleDelete"));
    bin->setIcon(icons::icon(u"delete_outline", theme::brandRed(), 22));
    bin->setToolTip(QStringLiteral("Supprimer"));
    bin->setAutoRaise(true);
    h->addWidget(bin);

    // clicked is emitted for the user's action and not for setChecked, so putting the switch back
    // after a failed write does not start another one. The pointer is guarded because a delivery
    // may rebuild the row during the write.
    connect(toggle, &QCheckBox::clicked, this, [this, toggle, id = rule.id](bool value) {
        QCoro::connect(writeEnabled(id, value, QPointer<QCheckBox>(toggle)), this, [] {});
    });
    connect(bin, &QToolButton::clicked, this, [this, rule] { QCoro::connect(confirmDelete(rule), this, [] {}); });
    tile->onTap = [this, rule] { QCoro::connect(openForm(rule), this, [] {}); };
    return tile;
}

// Saves a switch the user has already flipped, so the interface is ahead of the store until the
// write ends. The arguments are taken by value because the coroutine outlives the click that
// started it.
QCoro::Task<void> CampaignRoutingScreen::writeEnabled(QString id, bool enabled, QPointer<QCheckBox> toggle)
{
    // The copy lives in the coroutine's frame for the whole wait, as in the other write methods.
    const data::CampaignRoutingRepository repository = *m_repository;
    const Attempt<void> written = co_await attempt(this, repository.setEnabled(id, enabled));
    if (written)
        co_return;
    // Nothing changed in the store: show its state again.
    if (toggle)
        toggle->setChecked(!enabled);
    SnackBar::failure(this, failureText(written.error()));
}

// Works in three steps: fill the form's values from the rule, or leave the defaults for a new one;
// await the sheet; then turn the values into fields and write them. The rule is the one shown when
// the row was built, not read again from the store.
QCoro::Task<void> CampaignRoutingScreen::openForm(std::optional<CampaignRule> rule)
{
    auto values = std::make_shared<CampaignRoutingFormValues>();
    if (rule) {
        const QString sourceId = rule->sourceId.value_or(QString());
        const QString keyword = rule->keyword.value_or(QString());
        // A source id wins over a keyword, and blanks count as absent: a sourceId of two spaces
        // with the keyword "promo" opens in keyword mode with "promo" in the field. When both are
        // filled, only the source id is shown, and saving in that mode clears the keyword.
        values->mode = !sourceId.trimmed().isEmpty()  ? kCampaignRoutingModeSourceId
                       : !keyword.trimmed().isEmpty() ? kCampaignRoutingModeKeyword
                                                      : kCampaignRoutingModeAll;
        values->text = values->mode == kCampaignRoutingModeSourceId ? sourceId : keyword;
        values->stage = rule->stage.value_or(QString());
        values->agentUid = rule->agentUid.value_or(QString());
        values->enabled = rule->enabled;
    }
    // The sheet keeps the lists as they were when it opened. Opened before load has finished, it
    // offers no members or stages beyond an agent already stored in the rule.
    const QList<data::TeamMember> members = m_members;
    const QStringList stages = m_stages;
    const bool isNew = !rule;
    // The agent a rule names who is no longer among the members keeps the
    // name it was saved with, until another is picked.
    const QString storedAgentUid = rule ? rule->agentUid.value_or(QString()) : QString();
    const QString storedAgentName = rule ? rule->agentName.value_or(QString()) : QString();

    const SheetBuilder builder = [values, members, stages, isNew, storedAgentUid,
                                  storedAgentName](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("campaignRoutingForm"));
        auto* v = new QVBoxLayout(form);
        v->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
        v->setSpacing(theme::space::m);
        auto* title = new QLabel(isNew ? QStringLiteral("Nouvelle règle") : QStringLiteral("Modifier la règle"), form);
        title->setObjectName(QStringLiteral("campaignRoutingFormTitle"));
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        v->addWidget(title);

        v->addWidget(campaignRoutingHeading(QStringLiteral("Critère de correspondance"), form));
        auto* segments = new QHBoxLayout;
        segments->setSpacing(0);
        auto* group = new QButtonGroup(form);
        group->setExclusive(true);
        const auto segmentStyle = [](const theme::ThemeData& t) {
            return QStringLiteral("QPushButton { border: 1px solid %1; padding: 6px 14px; background: transparent; }"
                                  "QPushButton:checked { background: %2; color: %3; border-color: %3; }")
                .arg(theme::css(t.palette().color(QPalette::Mid)), theme::css(theme::brandRed(0.12)),
                     theme::css(theme::brandRed()));
        };
        const std::pair<QString, QString> modes[] = {{kCampaignRoutingModeAll, QStringLiteral("Toute pub")},
                                                     {kCampaignRoutingModeKeyword, QStringLiteral("Mot-clé")},
                                                     {kCampaignRoutingModeSourceId, QStringLiteral("Id de pub")}};
        QList<QPushButton*> modeButtons;
        for (const auto& [mode, text] : modes) {
            auto* b = new QPushButton(text, form);
            b->setObjectName(QStringLiteral("campaignRoutingMode_") + mode);
            b->setCheckable(true);
            // Carries the mode on the button itself; showMode and the click handler both read it
            // from there.
            b->setProperty("mode", mode);
            theme::ZeryaTheme::styleWith(b, segmentStyle);
            group->addButton(b);
            segments->addWidget(b, 1);
            modeButtons << b;
        }
        v->addLayout(segments);

        auto* criterion = new QWidget(form);
        auto* c = new QVBoxLayout(criterion);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(theme::space::xs);
        auto* fieldLabel = sheetCaption(QString(), criterion);
        fieldLabel->setObjectName(QStringLiteral("campaignRoutingFormTextLabel"));
        auto* field = new QLineEdit(values->text, criterion);
        field->setObjectName(QStringLiteral("campaignRoutingFormText"));
        auto* fieldHint = sheetHint(QString(), criterion);
        fieldHint->setObjectName(QStringLiteral("campaignRoutingFormTextHint"));
        c->addWidget(fieldLabel);
        c->addWidget(field);
        c->addWidget(fieldHint);
        v->addWidget(criterion);
        // The typed text stays whatever the mode; only the saved value depends on it.
        const auto showMode = [values, modeButtons, criterion, fieldLabel, fieldHint] {
            // The order of the buttons does not matter: an exclusive group ignores unchecking its
            // checked button, and checking the new one releases the old.
            for (QPushButton* b : modeButtons)
                b->setChecked(b->property("mode").toString() == values->mode);
            criterion->setVisible(values->mode != kCampaignRoutingModeAll);
            const bool bySource = values->mode == kCampaignRoutingModeSourceId;
            fieldLabel->setText(bySource ? QStringLiteral("Id de la pub") : QStringLiteral("Mot-clé du titre/texte"));
            fieldHint->setText(bySource ? QStringLiteral("Identifiant de la publicité (Ads Manager).")
                                        : QStringLiteral("Présent dans le titre ou le texte de la pub."));
        };
        // Called once before any click, so that the sheet opens with the rule's own mode, labels
        // and visibility.
        showMode();
        for (QPushButton* b : modeButtons)
            QObject::connect(b, &QPushButton::clicked, form, [values, b, showMode] {
                values->mode = b->property("mode").toString();
                showMode();
            });

        v->addWidget(campaignRoutingHeading(QStringLiteral("Action"), form));
        auto* agentColumn = new QVBoxLayout;
        agentColumn->setSpacing(theme::space::xs);
        agentColumn->addWidget(sheetCaption(QStringLiteral("Assigner à l'agent"), form));
        auto* agent = new DropDown(form);
        agent->setObjectName(QStringLiteral("campaignRoutingFormAgent"));
        // The empty value stands for no agent. This entry must stay first, since index 0 is also
        // the fallback when nothing is found.
        agent->addItem(QStringLiteral("(Aucun — étape seule)"), QString());
        for (const data::TeamMember& m : members)
            agent->addItem(m.name, m.uid);
        // With members a and b and a rule naming c, c is added at index 3 and selected below. If
        // its stored name is blank, the uid serves as the label.
        if (!values->agentUid.isEmpty() && agent->findData(values->agentUid) < 0)
            agent->addItem(storedAgentName.trimmed().isEmpty() ? storedAgentUid : storedAgentName, storedAgentUid);
        agent->setCurrentIndex(std::max(0, agent->findData(values->agentUid)));
        // activated comes from the user's choice and not from setCurrentIndex, so selecting the
        // initial entry writes nothing into the values.
        QObject::connect(agent, &QComboBox::activated, form, [values, agent](int index) {
            if (index >= 0)
                values->agentUid = agent->itemData(index).toString();
        });
        agentColumn->addWidget(agent);
        v->addLayout(agentColumn);

        auto* stageColumn = new QVBoxLayout;
        stageColumn->setSpacing(theme::space::xs);
        stageColumn->addWidget(sheetCaption(QStringLiteral("Étape de vente (optionnel)"), form));
        auto* stage = new DropDown(form);
        stage->setObjectName(QStringLiteral("campaignRoutingFormStage"));
        stage->addItem(QStringLiteral("— Aucune —"), QString());
        for (const QString& name : stages)
            stage->addItem(name, name);
        // A stage no longer in the pipeline shows "— Aucune —" but stays the
        // rule's until another entry is picked.
        const int stageIndex = values->stage.isEmpty() ? 0 : stage->findData(values->stage);
        stage->setCurrentIndex(std::max(0, stageIndex));
        // activated matters here: falling back to index 0 for a missing stage must not erase the
        // stage held in the values.
        QObject::connect(stage, &QComboBox::activated, form, [values, stage](int index) {
            if (index >= 0)
                values->stage = stage->itemData(index).toString();
        });
        stageColumn->addWidget(stage);
        stageColumn->addWidget(sheetHint(QStringLiteral("Posée sur chaque contact venu de cette pub."), form));
        v->addLayout(stageColumn);

        auto* activeRow = new QHBoxLayout;
        activeRow->addWidget(new QLabel(QStringLiteral("Active"), form), 1);
        auto* active = new ToggleSwitch(form);
        active->setObjectName(QStringLiteral("campaignRoutingFormActive"));
        active->setChecked(values->enabled);
        QObject::connect(active, &QCheckBox::toggled, form, [values](bool on) { values->enabled = on; });
        activeRow->addWidget(active);
        v->addLayout(activeRow);

        auto* save = new QPushButton(QStringLiteral("Enregistrer"), form);
        save->setObjectName(QStringLiteral("campaignRoutingFormSave"));
        theme::ZeryaTheme::makeFilled(save);
        save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Refused while the sheet is still open, so that nothing typed is lost.
        QObject::connect(save, &QPushButton::clicked, form, [&sheet, values, field, form] {
            // The typed text reaches the values only at this point, trimmed; the mode, agent,
            // stage and switch are kept up to date as they change.
            values->text = field->text().trimmed();
            // A rule needs at least one effect. The test reads the values, not the lists, so a
            // stored stage missing from the pipeline still counts.
            if (values->agentUid.isEmpty() && values->stage.trimmed().isEmpty()) {
                SnackBar::failure(form, QStringLiteral("Choisissez un agent ou une étape."));
                return;
            }
            // true is the answer openForm waits for.
            sheet.pop(true);
        });
        v->addWidget(save);
        v->addStretch(1);
        return form;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant answer = co_await guarded(this, showZeryaSheet(this, builder, options));
    // A sheet closed without saving does not answer true, and its edits are dropped with nothing
    // written.
    if (answer != QVariant(true))
        co_return;

    // Reads the shared values rather than the widgets, since the sheet is closed by now. At most
    // one criterion is filled: a rule on the keyword "promo" switched to source id with "123" is
    // saved with sourceId "123" and an empty keyword.
    data::CampaignRuleFields fields;
    fields.sourceId = values->mode == kCampaignRoutingModeSourceId ? values->text : QString();
    fields.keyword = values->mode == kCampaignRoutingModeKeyword ? values->text : QString();
    fields.agentUid = values->agentUid;
    if (!fields.agentUid.isEmpty()) {
        // Looks in the current members, not in the copy the sheet used, so a list loaded meanwhile
        // gives the name. The stored name is kept only while the rule still points to the same
        // absent agent; it must not be attached to another uid.
        const auto member = std::find_if(m_members.cbegin(), m_members.cend(),
                                         [&](const data::TeamMember& m) { return m.uid == fields.agentUid; });
        if (member != m_members.cend())
            fields.agentName = member->name;
        else if (fields.agentUid == storedAgentUid)
            fields.agentName = storedAgentName;
    }
    fields.stage = values->stage;
    fields.enabled = values->enabled;
    const data::CampaignRoutingRepository repository = *m_repository;
    Attempt<void> written;
    // The form does not edit the priority, so an update hands back the rule's own unchanged.
    if (rule)
        written = co_await attempt(this, repository.update(rule->id, fields, rule->priority));
    else
        written = co_await attempt(this, repository.add(fields));
    // The sheet is already closed, so the message appears on the screen and the form's entries are
    // not brought back.
    if (!written) {
        SnackBar::failure(this, failureText(written.error()));
        co_return;
    }
    SnackBar::success(this, QStringLiteral("Règle enregistrée ✅"));
}

// Takes the rule by value because its row may be rebuilt while the question is open. The dialog
// names the rule by its criterion, the same text as the row's title.
QCoro::Task<void> CampaignRoutingScreen::confirmDelete(CampaignRule rule)
{
    const bool confirmed =
        co_await guarded(this, confirmAlert(this, QStringLiteral("campaignRoutingDelete"),
                                            QStringLiteral("Supprimer la règle"),
                                            QStringLiteral("Supprimer la règle « ") + rule.criterion()
                                                + QStringLiteral(" » ?")));
    if (!confirmed)
        co_return;
    const data::CampaignRoutingRepository repository = *m_repository;
    // The row is not removed here: it disappears when the watch delivers a list without the rule,
    // so a failed removal leaves the display as it was.
    const Attempt<void> removed = co_await attempt(this, repository.remove(rule.id));
    if (!removed)
        SnackBar::failure(this, failureText(removed.error()));
}

} // namespace zerya::ui
