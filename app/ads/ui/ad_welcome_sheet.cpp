/*
 * Builds the form that edits one ad welcome rule and writes the result. One shared state object
 * holds a working copy of the rule: widgets change it through their signals, while the free texts
 * are read from their fields on demand. The save button hands that state to a coroutine that
 * checks the rule, writes it, deletes a replaced media file and then closes the sheet. Opening
 * waits for that closing and returns what the state recorded as saved, so the record has to be
 * made before the sheet is popped.
 */
#include "ads/ui/ad_welcome_sheet.h"

#include "common/cloud/storage_media.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/time_picker.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

using models::AdWelcome;
using models::AutoMessageContent;

// Shared by the form's handlers, the save coroutine and open(), so it lives as long as the last of
// them. The widgets belong to Qt and are only watched through QPointer: one destroyed while a
// write is still running reads as null instead of a dangling address.
struct AdWelcomeSheetState {
    AdWelcome rule; // the working copy
    // Media address the rule had when the sheet opened, none for a new rule. The save compares it
    // with the written address to find a replaced file.
    std::optional<QString> formerMediaUrl;
    bool uploading = false;
    bool saving = false;
    // Filled only after a successful write, so it stays none when the sheet is dismissed.
    std::optional<AdWelcome> saved;
    QPointer<ZeryaSheet> sheet;
    QPointer<QWidget> form;
    QPointer<AutoMessageForm> editor;
    QPointer<QLineEdit> sourceId;
    QPointer<QLineEdit> keyword;
    QPointer<QLineEdit> fallback;
    QPointer<QPushButton> save;

    void refreshSave() const
    {
        // The button is built after the message editor, so an upload signalled before that finds
        // none here; the call made right after the button's creation catches up.
        if (save)
            save->setEnabled(!uploading && !saving);
    }
    // The texts are read as typed; the rest follows each change already.
    void readFields()
    {
        // Read whether the field's box is visible or not: an id typed under the campaign scope
        // stays in the rule after a switch to another scope. An empty field stores an empty
        // string, not none.
        if (sourceId)
            rule.matchSourceId = sourceId->text();
        if (keyword)
            rule.matchKeyword = keyword->text();
        if (fallback)
            rule.fallbackAgent = fallback->text();
    }
};

QString adWelcomeScopeHelp(const QString& scope)
{
    if (scope == AdWelcome::kAgent)
        return QStringLiteral("La règle la plus précise l'emporte : agent, puis campagne, puis globale.");
    if (scope == AdWelcome::kCampaign)
        return QStringLiteral("Ne s'applique qu'aux leads de cette pub.");
    // Reached by the global scope and by any value other than the two above.
    return QStringLiteral("S'applique à tous les leads publicitaires.");
}

QLineEdit* adWelcomeField(QVBoxLayout* v, QWidget* form, const QString& caption, const QString& name,
                          const QString& value, const QString& help)
{
    v->addWidget(sheetCaption(caption, form));
    auto* edit = new QLineEdit(value, form);
    edit->setObjectName(name);
    v->addWidget(edit);
    if (!help.isEmpty())
        v->addWidget(sheetHint(help, form));
    return edit;
}

// A switch with its title and, under it, a grey line.
ToggleSwitch* adWelcomeSwitch(QVBoxLayout* v, QWidget* form, const QString& title, const QString& subtitle,
                              const QString& name, bool on)
{
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    texts->addWidget(new QLabel(title, form));
    if (!subtitle.isEmpty())
        texts->addWidget(sheetHint(subtitle, form));
    row->addLayout(texts, 1);
    auto* toggle = new ToggleSwitch(form);
    toggle->setObjectName(name);
    // Set before the caller connects to the toggle, so the initial value runs no handler.
    toggle->setChecked(on);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    v->addLayout(row);
    return toggle;
}

QTime adWelcomeTime(int minutes)
{
    // Splits minutes since midnight: 1290 gives 21:30. The modulo 24 turns 1440 into 00:00, where
    // an hour of 24 would make an invalid QTime.
    return QTime(minutes / 60 % 24, minutes % 60);
}

// Checked before anything is written: a refused rule keeps the sheet open.
QCoro::Task<void> adWelcomeSheetSave(std::shared_ptr<AdWelcomeSheetState> state, data::AdWelcomeRepository repository,
                                     AdWelcomeSheet::Options options)
{
    // The campaign fields have no change handler of their own, so without this the check and the
    // write could use values older than what is on screen.
    state->readFields();
    const QPointer<QWidget> form = state->form;
    if (const std::optional<QString> refused = AdWelcomeSheet::refusal(state->rule)) {
        SnackBar::failure(form, *refused);
        if (options.onAttempt)
            options.onAttempt();
        co_return;
    }
    // A snapshot: the form stays editable during the write, and what is stored, compared and
    // returned must be the same rule. Only this copy gets the trimmed fallback name.
    AdWelcome rule = state->rule;
    rule.fallbackAgent = rule.fallbackAgent.trimmed();
    state->saving = true;
    state->refreshSave();
    // The awaited helper reports only success or failure, so the id comes back through this shared
    // string. It is meaningful only once the write has succeeded.
    const std::shared_ptr<QString> id = std::make_shared<QString>();
    // Captures nothing: repository, rule and output pointer are parameters, so the coroutine's own
    // frame keeps them alive across its await.
    const auto write = [](data::AdWelcomeRepository repo, AdWelcome r, std::shared_ptr<QString> out) -> QCoro::Task<void> {
        *out = co_await repo.save(std::move(r));
    };
    QCoro::Task<void> work = write(repository, rule, id);
    const bool written = co_await runOrReport(form, std::move(work));
    // Cleared after a failure too, so the button works again and the same form can be retried.
    state->saving = false;
    state->refreshSave();
    if (written) {
        rule.id = *id;
        // The former file is no longer referenced by anything stored.
        if (state->formerMediaUrl && state->formerMediaUrl != rule.content.mediaUrl) {
            // Reached when the media was replaced or removed, since an optional with an address
            // also differs from none. Being after the write matters: a failed write leaves the
            // stored rule pointing at a file that still exists.
            const auto deleteMedia = options.deleteMedia;
            const std::optional<QString> former = state->formerMediaUrl;
            co_await deleteMedia(former);
        }
        // Recorded before the pop, because open() reads it as soon as the sheet has closed; the
        // value given to pop is ignored there.
        state->saved = rule;
        if (state->sheet)
            state->sheet->pop(true);
    }
    if (options.onAttempt)
        options.onAttempt();
}

} // namespace

std::optional<QString> AdWelcomeSheet::refusal(const AdWelcome& rule)
{
    // Message content is judged first, so a rule lacking both content and agent gets the content
    // message. A campaign rule with neither id nor keyword passes, as both are optional.
    if (!rule.content.isValid())
        return rule.content.isSimple()
                   ? QStringLiteral("Ajoutez un texte ou un média.")
                   : QStringLiteral("Un message à boutons ou à liste exige un texte et au moins une option.");
    if (rule.isAgent() && rule.agentUid.value_or(QString()).isEmpty())
        return QStringLiteral("Choisissez l'agent concerné par cette règle.");
    return std::nullopt;
}

QString AdWelcomeSheet::previewAgent(const AdWelcome& rule, const QList<data::TeamAgent>& agents)
{
    // An agent rule with no agent chosen yet falls through to the fallback name. Once an id is
    // set, an agent absent from the list gives an empty name, not the fallback.
    const QString uid = rule.agentUid.value_or(QString());
    if (rule.isAgent() && !uid.isEmpty()) {
        for (const data::TeamAgent& agent : agents)
            if (agent.uid == uid)
                return agent.label;
        return {};
    }
    return rule.fallbackAgent.trimmed();
}

// Fills the missing hooks, prepares the shared state, shows the sheet and suspends until it
// closes. The widgets are made inside the builder, which works on its own copies of the options
// and repository.
QCoro::Task<std::optional<AdWelcome>> AdWelcomeSheet::open(QWidget* context, data::AdWelcomeRepository repository,
                                                          Options options)
{
    if (!options.pickTime)
        options.pickTime = [](QWidget* parent, QTime initial) { return pickTime(parent, initial); };
    // Has to come before the editor's options are completed below, since the editor inherits this
    // function when its own hook is empty.
    if (!options.deleteMedia)
        options.deleteMedia = [](std::optional<QString> url) { return services::deleteStorageByUrl(std::move(url)); };
    auto state = std::make_shared<AdWelcomeSheetState>();
    const bool editing = options.rule.has_value();
    if (editing) {
        state->rule = *options.rule;
        state->formerMediaUrl = options.rule->content.mediaUrl;
    }
    AutoMessageForm::Options editor = options.editorHooks;
    // The caller's editor hooks are kept, but starting content, workspace, folder, placeholder and
    // preview name are overwritten here.
    editor.initial = state->rule.content;
    editor.tenantId = options.tenantId;
    editor.storageFolder = QStringLiteral("adwelcome");
    editor.placeholder = QStringLiteral(
        "Bonjour 👋 Merci de nous avoir écrit ! Voici une courte vidéo qui montre comment ça marche 👇");
    editor.fallbackAgent = previewAgent(state->rule, options.agents);
    if (!editor.deleteMedia)
        editor.deleteMedia = options.deleteMedia;

    const SheetBuilder builder = [state, editor, editing, repository, options](ZeryaSheet& sheet) -> QWidget* {
        state->sheet = &sheet;
        // The opening height is nine tenths of the window's, so 720 for a window 800 high. Without
        // a parent the sheet keeps its own default.
        if (const QWidget* over = sheet.parentWidget())
            sheet.setInitialHeight(int(over->window()->height() * 0.9));
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("adWelcomeForm"));
        state->form = form;
        auto* v = new QVBoxLayout(form);
        v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        v->setSpacing(theme::space::s);
        auto* title = new QLabel(editing ? QStringLiteral("Modifier l'accueil") : QStringLiteral("Nouvel accueil"), form);
        title->setObjectName(QStringLiteral("adWelcomeFormTitle"));
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        v->addWidget(title);

        // The scope.
        v->addWidget(sheetCaption(QStringLiteral("Portée"), form));
        auto* scopes = new QHBoxLayout;
        scopes->setSpacing(0);
        auto* group = new QButtonGroup(form);
        // Exclusive checking keeps one segment pressed: clicking the checked one again does not
        // release it.
        group->setExclusive(true);
        const QList<std::pair<QString, std::pair<QString, QString>>> choices{
            {AdWelcome::kGlobal, {QStringLiteral("Globale"), QStringLiteral("public")}},
            {AdWelcome::kCampaign, {QStringLiteral("Campagne"), QStringLiteral("campaign")}},
            {AdWelcome::kAgent, {QStringLiteral("Agent"), QStringLiteral("person")}},
        };
        QList<QPushButton*> segments;
        for (const auto& [scope, look] : choices) {
            auto* segment = new QPushButton(look.first, form);
            segment->setObjectName(QStringLiteral("adWelcomeScope_") + scope);
            segment->setCheckable(true);
            segment->setProperty("scope", scope);
            theme::ZeryaTheme::makeOutlined(segment);
            // Copied because the list of choices dies when the builder returns, while the icon may
            // be redrawn on a later theme change.
            const QString iconName = look.second;
            theme::ZeryaTheme::follow(segment, [segment, iconName] {
                segment->setIcon(icons::icon(iconName, theme::ZeryaTheme::current().primary, 18));
            });
            group->addButton(segment);
            scopes->addWidget(segment, 1);
            segments << segment;
        }
        v->addLayout(scopes);
        auto* scopeHelp = sheetHint(QString(), form);
        scopeHelp->setObjectName(QStringLiteral("adWelcomeScopeHelp"));
        v->addWidget(scopeHelp);

        // The agent of an agent rule.
        auto* agentBox = new QWidget(form);
        agentBox->setObjectName(QStringLiteral("adWelcomeAgentBox"));
        auto* agentLayout = new QVBoxLayout(agentBox);
        agentLayout->setContentsMargins(0, 0, 0, 0);
        agentLayout->setSpacing(theme::space::xs);
        agentLayout->addWidget(sheetCaption(QStringLiteral("Agent concerné"), agentBox));
        // A combo box selects its first item when filled, so the index is set explicitly
        // afterwards; an unknown or missing agent gives -1, which selects nothing. The change
        // handler is connected later, so none of this touches the rule.
        auto* agentChoice = new DropDown(agentBox);
        agentChoice->setObjectName(QStringLiteral("adWelcomeAgent"));
        for (const data::TeamAgent& agent : options.agents)
            agentChoice->addItem(agent.label, agent.uid);
        // An agent no longer in the team shows nothing; saving keeps it.
        agentChoice->setCurrentIndex(agentChoice->findData(state->rule.agentUid.value_or(QString())));
        agentLayout->addWidget(agentChoice);
        agentLayout->addWidget(
            sheetHint(QStringLiteral("Le message part quand le lead lui est attribué (routage par campagne ou horaire)."),
                      agentBox));
        v->addWidget(agentBox);

        // The ad of a campaign rule.
        auto* campaignBox = new QWidget(form);
        campaignBox->setObjectName(QStringLiteral("adWelcomeCampaignBox"));
        auto* campaignLayout = new QVBoxLayout(campaignBox);
        campaignLayout->setContentsMargins(0, 0, 0, 0);
        campaignLayout->setSpacing(theme::space::xs);
        state->sourceId = adWelcomeField(campaignLayout, campaignBox, QStringLiteral("Id de la pub (optionnel)"),
                                         QStringLiteral("adWelcomeSourceId"),
                                         state->rule.matchSourceId.value_or(QString()),
                                         QStringLiteral("Identifiant exact de la publicité (Ads Manager)."));
        state->keyword = adWelcomeField(campaignLayout, campaignBox, QStringLiteral("Ou mot-clé du titre/texte (optionnel)"),
                                        QStringLiteral("adWelcomeKeyword"), state->rule.matchKeyword.value_or(QString()),
                                        QStringLiteral("Ex. : boutique, pharmacie… Laisser vide = toute pub."));
        v->addWidget(campaignBox);

        // The message.
        auto* editorWidget = new AutoMessageForm(editor, form);
        state->editor = editorWidget;
        // The editor sends its whole content at each change and it replaces the working copy's, so
        // the save has nothing to collect from the editor.
        QObject::connect(editorWidget, &AutoMessageForm::contentChanged, form,
                         [state](const AutoMessageContent& content) { state->rule.content = content; });
        QObject::connect(editorWidget, &AutoMessageForm::uploadingChanged, form, [state](bool on) {
            state->uploading = on;
            state->refreshSave();
        });
        v->addWidget(editorWidget);

        const QList<data::TeamAgent> agents = options.agents;
        // Reads the fields first, since the typed fallback name is not yet in the rule when the
        // text changes. The preview gets the trimmed name while the field keeps its spaces.
        const auto refreshPreview = [state, agents] {
            state->readFields();
            if (state->editor)
                state->editor->setFallbackAgent(AdWelcomeSheet::previewAgent(state->rule, agents));
        };
        state->fallback = adWelcomeField(
            v, form, QStringLiteral("Nom de repli pour {agent}"), QStringLiteral("adWelcomeFallback"),
            state->rule.fallbackAgent,
            QStringLiteral("Employé quand le lead n'est attribué à personne. Sans lui, la phrase aurait un trou."));
        state->fallback->setPlaceholderText(QStringLiteral("l'équipe Brevlo"));
        QObject::connect(state->fallback, &QLineEdit::textChanged, form, refreshPreview);

        // The time window.
        auto* hours = adWelcomeSwitch(
            v, form, QStringLiteral("Limiter à une plage horaire"),
            QStringLiteral("Pour un message vraiment différent le soir. Pour une simple salutation, {salutation} "
                           "suffit."),
            QStringLiteral("adWelcomeHours"), state->rule.hoursEnabled);
        // Only hidden when the switch is off: the start and end minutes stay in the rule and
        // reappear when it is turned on again.
        auto* window = new QWidget(form);
        window->setObjectName(QStringLiteral("adWelcomeWindow"));
        auto* windowRow = new QHBoxLayout(window);
        windowRow->setContentsMargins(0, 0, 0, 0);
        auto* start = new QPushButton(window);
        start->setObjectName(QStringLiteral("adWelcomeStart"));
        auto* end = new QPushButton(window);
        end->setObjectName(QStringLiteral("adWelcomeEnd"));
        for (QPushButton* b : {start, end}) {
            theme::ZeryaTheme::makeOutlined(b);
            b->setIcon(icons::icon(QStringLiteral("schedule"), theme::ZeryaTheme::current().primary, 18));
            windowRow->addWidget(b, 1);
        }
        v->addWidget(window);
        const auto drawWindow = [state, start, end, window] {
            start->setText(QStringLiteral("De ") + models::heureMinutes(state->rule.startMinutes));
            end->setText(QStringLiteral("à ") + models::heureMinutes(state->rule.endMinutes));
            window->setVisible(state->rule.hoursEnabled);
        };
        // First drawing by hand, as the switch was set before its signal was connected.
        drawWindow();
        QObject::connect(hours, &QCheckBox::toggled, form, [state, drawWindow](bool on) {
            state->rule.hoursEnabled = on;
            drawWindow();
        });
        const auto pick = options.pickTime;
        QObject::connect(start, &QPushButton::clicked, form, [state, pick, drawWindow, form] {
            // A dismissed picker returns none and leaves the time alone. Otherwise the time is
            // stored as minutes since midnight: 21:30 becomes 21 * 60 + 30 = 1290.
            if (const std::optional<QTime> t = pick(form, adWelcomeTime(state->rule.startMinutes))) {
                state->rule.startMinutes = t->hour() * 60 + t->minute();
                drawWindow();
            }
        });
        QObject::connect(end, &QPushButton::clicked, form, [state, pick, drawWindow, form] {
            // No order is imposed between the two times: 22:00 to 06:00 is kept as 1320 and 360.
            if (const std::optional<QTime> t = pick(form, adWelcomeTime(state->rule.endMinutes))) {
                state->rule.endMinutes = t->hour() * 60 + t->minute();
                drawWindow();
            }
        });

        auto* active = adWelcomeSwitch(v, form, QStringLiteral("Actif"), QString(), QStringLiteral("adWelcomeActive"),
                                       state->rule.enabled);
        QObject::connect(active, &QCheckBox::toggled, form, [state](bool on) { state->rule.enabled = on; });

        auto* save = new QPushButton(QStringLiteral("Enregistrer"), form);
        save->setObjectName(QStringLiteral("adWelcomeSave"));
        theme::ZeryaTheme::makeFilled(save);
        save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        state->save = save;
        state->refreshSave();
        QObject::connect(save, &QPushButton::clicked, form, [state, repository, options] {
            // Repeats the button's own condition, so a click that still arrives while an upload or
            // a write runs does not start a second save.
            if (!state->uploading && !state->saving)
                adWelcomeSheetSave(state, repository, options);
        });
        v->addSpacing(theme::space::s);
        v->addWidget(save);
        v->addStretch(1);

        // The parts each scope shows.
        const auto drawScope = [state, scopeHelp, agentBox, campaignBox, refreshPreview] {
            scopeHelp->setText(adWelcomeScopeHelp(state->rule.scope));
            agentBox->setVisible(state->rule.isAgent());
            campaignBox->setVisible(state->rule.scope == AdWelcome::kCampaign);
            refreshPreview();
        };
        for (QPushButton* segment : segments) {
            const QString scope = segment->property("scope").toString();
            // Checking a button in code does not emit clicked, so this shows the stored scope
            // without running the handler below.
            segment->setChecked(scope == state->rule.scope);
            QObject::connect(segment, &QPushButton::clicked, form, [state, scope, drawScope] {
                state->rule.scope = scope;
                drawScope();
            });
        }
        // Index -1 gives an empty id that matches no listed agent with an id, so the rule keeps
        // its former agent. The id and display name are stored together, while the preview uses
        // the label.
        QObject::connect(agentChoice, &QComboBox::currentIndexChanged, form, [state, agentChoice, agents, refreshPreview](int index) {
            const QString uid = agentChoice->itemData(index).toString();
            for (const data::TeamAgent& agent : agents)
                if (agent.uid == uid) {
                    state->rule.agentUid = agent.uid;
                    state->rule.agentName = agent.displayName;
                }
            refreshPreview();
        });
        // Runs last, once the boxes, the fields and the editor it touches exist.
        drawScope();
        return form;
    };
    SheetOptions sheetOptions;
    sheetOptions.isScrollControlled = true;
    sheetOptions.useSafeArea = true;
    sheetOptions.heightRange = std::make_pair(0.5, 0.95);
    const QVariant answer = co_await showZeryaSheet(context, builder, sheetOptions);
    Q_UNUSED(answer);
    co_return state->saved;
}

} // namespace zerya::ui
