/*
 * Builds the page where a workspace's automatic replies are set: a welcome message, an away
 * message with opening hours, and keyword rules. The constructor starts one load, and the page is
 * built from the loaded settings, so the widgets take their first state from m_config. Edits of
 * the two messages and the hours change m_config in memory and reach the store when the save
 * button is pressed, whereas rules are written one by one as they are added, changed, switched or
 * deleted. The rule list is not updated by those writes directly: it is redrawn whenever the watch
 * on the repository delivers a list. Editing rights are read once, in the constructor, and decide
 * which controls are enabled or connected.
 */
#include "automations/ui/automation_screen.h"

#include "automations/models/assignment_rule.h"
#include "automations/models/automation_edits.h"
#include "automations/ui/stage_field.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/stage_repository.h"
#include "platform/cloud/cloud_app.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/time_picker.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AutoMessageContent;
using models::KeywordRule;

namespace {

// Shown when a rule form closed with its save button does not pass keywordRuleAcceptable; the form
// is then opened again with the same entries.
const QString kRuleRefused = QStringLiteral("Ajoutez au moins un mot-clé, puis une réponse ou une étape.");

// Creates a wrapping label in the hint role. The parent may be null, in which case the layout the
// label is added to has to adopt it, as the empty rule list does.
QLabel* automationNote(const QString& text, const QString& name, int pixels, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    // The hint size is left to the text role; a style sheet is set just for another size, such as
    // the 12 pixels of the fallback label.
    if (pixels != theme::text::hint)
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    return label;
}

// Icon in the brand red, bold title, small grey subtitle, and what the
// section puts at the end of the row.
QWidget* automationSectionTitle(QStringView icon, const QString& title, const QString& subtitle, QWidget* trailing,
                                const QString& name)
{
    // The row starts without a parent, so the caller must put it in a layout that belongs to a
    // widget; until then nothing owns it.
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::xs);
    auto* glyph = new QLabel(row);
    icons::setGlyph(glyph, icon, theme::brandRed(), 24);
    h->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* heading = new QLabel(title, row);
    heading->setObjectName(QStringLiteral("automationSectionTitle"));
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    texts->addWidget(heading);
    texts->addWidget(automationNote(subtitle, QStringLiteral("automationSectionSubtitle"), theme::text::hint, row));
    h->addLayout(texts, 1);
    // The trailing widget may be null. Otherwise it is moved into the row, which deletes it from
    // then on and passes on its enabled state: a toggle in a disabled section is disabled with it.
    if (trailing) {
        trailing->setParent(row);
        h->addWidget(trailing);
    }
    return row;
}

// Dense field with its label above and its help below.
QWidget* automationFallbackField(QLineEdit* edit, const QString& help)
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    v->setSpacing(theme::space::xxs);
    v->addWidget(automationNote(QStringLiteral("Nom de repli pour {agent}"), QStringLiteral("automationFallbackLabel"),
                                12, box));
    // The caller creates the field without a parent so that it can be filled and connected first;
    // the box takes it over here.
    edit->setParent(box);
    edit->setPlaceholderText(QStringLiteral("l'équipe Brevlo"));
    v->addWidget(edit);
    QLabel* helpText = automationNote(help, QStringLiteral("automationFallbackHelp"), theme::text::caption, box);
    // Caps the help at two lines of its own font plus 2 pixels: with a line spacing of 15 that is
    // 32 pixels. Longer help is cut, not scrolled.
    helpText->setMaximumHeight(QFontMetrics(helpText->font()).lineSpacing() * 2 + 2);
    v->addWidget(helpText);
    return box;
}

QTime automationPickerStart(QTime time)
{
    // A stored value outside the day opens the picker at midnight.
    return time.isValid() ? time : QTime(0, 0);
}

} // namespace

// Fills in the missing dependencies, then either shows a single message, when there is no
// workspace or no document store, or creates the repository and starts loading. The early return
// leaves m_repository and m_stack unset, so the methods that use them can run in the second case
// alone.
AutomationScreen::AutomationScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("automationScreen"));
    if (!m_deps.documents && cloud::hasCloudApp())
        m_deps.documents = cloud::cloudServices().documents;
    // The qualification matters: inside the class a bare pickTime names the member function, not
    // the dialog function of the namespace.
    if (!m_deps.pickTime)
        m_deps.pickTime = ui::pickTime;
    // Without a user the tenant id stays empty, which leads to the "no workspace" branch below.
    if (m_deps.user) {
        m_tenantId = m_deps.user->tenantId;
        m_canEdit = m_deps.user->isAdmin();
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    const bool noWorkspace = m_tenantId.isEmpty() || !m_deps.documents;
    auto* bar = new ZeryaAppBar(noWorkspace ? QStringLiteral("Réponses auto") : QStringLiteral("Réponses automatiques"),
                                {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);
    if (noWorkspace) {
        auto* none = new QLabel(ui::texts::aucuneEntreprise(), this);
        none->setObjectName(QStringLiteral("automationMessage"));
        none->setAlignment(Qt::AlignCenter);
        lay->addWidget(none, 1);
        return;
    }
    // Must come before load(), which dereferences m_repository without checking it.
    m_repository.emplace(m_tenantId, m_deps.documents);
    const PageBody page = pageBody(this, QStringLiteral("automationLoading"));
    lay->addWidget(page.widget, 1);
    m_stack = page.stack;
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on without
    // being awaited.
    load();
}

AutomationScreen::~AutomationScreen() = default;

// Reads the configuration, then the sale stages, and swaps the spinner for the page or for an
// error text. The two reads run one after the other, and the outcome of the first is looked at
// after the second has ended, so the error text also waits for the stages.
QCoro::Task<void> AutomationScreen::load()
{
    // A copy held in the coroutine's frame, so the calls below do not reach through the member
    // while the coroutine is suspended.
    const data::AutomationRepository repository = *m_repository;
    const data::StageRepository stageRepository(m_tenantId, m_deps.documents);
    // A failure is said below: a spinner would turn forever.
    const Attempt<models::AutomationConfig> config = co_await attempt(this, repository.loadConfig());
    // Without the stages the rule form offers none; the rest works.
    const Attempt<QList<models::SaleStage>> fetched = co_await attempt(this, stageRepository.fetch());
    const QList<models::SaleStage> stages = fetched ? *fetched : QList<models::SaleStage>();
    if (!config) {
        auto* failed = new QLabel(QStringLiteral("Les réglages n'ont pas pu être lus. Réessayez plus tard."), m_stack);
        failed->setObjectName(QStringLiteral("automationMessage"));
        failed->setAlignment(Qt::AlignCenter);
        failed->setWordWrap(true);
        m_stack->addWidget(failed);
        m_stack->setCurrentWidget(failed);
        co_return;
    }
    m_config = *config;
    m_stages = stages;
    m_loaded = true;
    // The members are set first because build() and the sections it creates read them. The signal
    // comes last, so whoever listens finds the page already in place.
    build();
    emit loadedChanged();
}

// Lays out the page once, after load() has filled m_config. The save button sits under the two
// messages and above the rules because it covers the messages and hours; rules are saved on their
// own.
void AutomationScreen::build()
{
    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("automationList"));
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::s);
    if (!m_canEdit)
        v->addWidget(automationNote(QStringLiteral("Lecture seule : seul un administrateur peut modifier les "
                                                   "réponses automatiques."),
                                    QStringLiteral("automationReadOnly"), theme::text::label, list));
    v->addWidget(messageSection(true));
    v->addWidget(theme::ZeryaTheme::divider(list));
    v->addWidget(messageSection(false));

    m_save = new QPushButton(QStringLiteral("Enregistrer les messages"), list);
    m_save->setObjectName(QStringLiteral("automationSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    v->addWidget(m_save);
    // Gives the button its icon and enabled state; until this call it would be enabled even for a
    // reader without editing rights.
    refreshSaveButton();

    v->addWidget(theme::ZeryaTheme::divider(list));
    v->addWidget(rulesSection());
    v->addStretch(1);
    scroll->setWidget(readableColumn(list, scroll));
    m_stack->addWidget(scroll);
    m_stack->setCurrentWidget(scroll);
}

// Builds the welcome section when the flag is true, the away section when it is false. The flag is
// captured by the handlers, so each section writes to its own half of m_config; the away section
// also carries the opening hours.
QWidget* AutomationScreen::messageSection(bool welcome)
{
    auto* section = new QWidget;
    section->setObjectName(welcome ? QStringLiteral("automationWelcome") : QStringLiteral("automationAway"));
    // Disabling the section disables everything put into it afterwards, including the editor and
    // the opening hours, so a reader sees the values but can't change them.
    section->setEnabled(m_canEdit);
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);

    auto* enabled = new ToggleSwitch;
    enabled->setObjectName(QStringLiteral("automationMessageEnabled"));
    // Set before the handler is connected, so that showing the stored state does not count as an
    // edit. The handler changes m_config and stores nothing.
    enabled->setChecked(welcome ? m_config.welcomeEnabled : m_config.awayEnabled);
    connect(enabled, &QCheckBox::toggled, this, [this, welcome](bool on) {
        (welcome ? m_config.welcomeEnabled : m_config.awayEnabled) = on;
    });
    v->addWidget(welcome ? automationSectionTitle(u"waving_hand", QStringLiteral("Message d'accueil"),
                                                  QStringLiteral("Envoyé au 1er message d'un contact"), enabled,
                                                  QStringLiteral("automationWelcomeTitle"))
                         : automationSectionTitle(u"nightlight", QStringLiteral("Message d'absence"),
                                                  QStringLiteral("Envoyé hors des heures d'ouverture"), enabled,
                                                  QStringLiteral("automationAwayTitle")));

    auto* fallback = new QLineEdit;
    fallback->setObjectName(QStringLiteral("automationFallback"));
    // Filled before the options are built, because the editor's first fallback name is read back
    // from this field.
    fallback->setText(welcome ? m_config.welcomeFallbackAgent : m_config.awayFallbackAgent);

    AutoMessageForm::Options options;
    options.initial = welcome ? m_config.welcome : m_config.away;
    options.tenantId = m_tenantId;
    options.storageFolder = welcome ? QStringLiteral("welcome") : QStringLiteral("away");
    options.placeholder =
        welcome ? QStringLiteral("{salutation} {client}, merci de nous avoir contactés. Quelle est votre activité ?")
                : QStringLiteral("{salutation}, nos bureaux sont fermés. {agent} vous répondra dès la réouverture. En "
                                 "attendant, quelle est votre activité ?");
    options.fallbackAgent = fallback->text().trimmed();
    options.companyName = m_deps.companyName;
    // Called after the defaults are filled in and before the options are moved away, so the hook
    // can replace any of them, such as the file picker or the upload.
    if (m_deps.editorServices)
        m_deps.editorServices(options);
    auto* editor = new AutoMessageForm(std::move(options), section);
    (welcome ? m_welcomeEditor : m_awayEditor) = editor;
    // The editor owns no document: it sends its whole content at each change, and this copy in
    // m_config is what save() later writes.
    connect(editor, &AutoMessageForm::contentChanged, this, [this, welcome](const AutoMessageContent& content) {
        (welcome ? m_config.welcome : m_config.away) = content;
    });
    // Each editor has its own flag. With a shared one, the end of the welcome upload would unlock
    // saving while the away upload was still running.
    connect(editor, &AutoMessageForm::uploadingChanged, this, [this, welcome](bool uploading) {
        (welcome ? m_welcomeUploading : m_awayUploading) = uploading;
        refreshSaveButton();
    });
    v->addWidget(editor);

    // Keeps the preview in step with the typing. The name itself is not copied to m_config here;
    // save() reads it from the field.
    connect(fallback, &QLineEdit::textChanged, editor, [editor](const QString& text) {
        editor->setFallbackAgent(text.trimmed());
    });
    v->addWidget(automationFallbackField(fallback, QStringLiteral("Employé quand le contact n'est attribué à personne.")));
    (welcome ? m_welcomeFallback : m_awayFallback) = fallback;

    if (!welcome)
        v->addWidget(hoursBox());
    return section;
}

// Builds the opening hours: a checkbox, two time buttons and seven day chips. It hands out the
// pointers that refreshTimes() and refreshDays() use, so both are called at the end, once the
// widgets exist.
QWidget* AutomationScreen::hoursBox()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* check = new QCheckBox(QStringLiteral("Définir des heures d'ouverture"), box);
    check->setObjectName(QStringLiteral("automationHoursEnabled"));
    check->setChecked(m_config.hoursEnabled);
    v->addWidget(check);

    m_hoursDetails = new QWidget(box);
    m_hoursDetails->setObjectName(QStringLiteral("automationHours"));
    auto* details = new QVBoxLayout(m_hoursDetails);
    details->setContentsMargins(0, 0, 0, 0);
    auto* times = new QHBoxLayout;
    m_startButton = new QPushButton(m_hoursDetails);
    m_startButton->setObjectName(QStringLiteral("automationStart"));
    theme::ZeryaTheme::makeOutlined(m_startButton);
    m_endButton = new QPushButton(m_hoursDetails);
    m_endButton->setObjectName(QStringLiteral("automationEnd"));
    theme::ZeryaTheme::makeOutlined(m_endButton);
    connect(m_startButton, &QPushButton::clicked, this, [this] { pickTime(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { pickTime(false); });
    times->addWidget(m_startButton, 1);
    times->addWidget(m_endButton, 1);
    details->addLayout(times);

    auto* chips = new QHBoxLayout;
    const QStringList letters{"L", "M", "M", "J", "V", "S", "D"};
    m_dayChips.clear();
    // Days are numbered from 1 to 7, starting with "L", while lists start at 0, hence the day - 1:
    // day 3 takes letters.at(2), the second "M". The number is also part of the object name, since
    // the letter "M" alone would not tell two days apart.
    for (int day = 1; day <= 7; ++day) {
        auto* chip = new QPushButton(letters.at(day - 1), m_hoursDetails);
        chip->setObjectName(QStringLiteral("automationDay_") + QString::number(day));
        chip->setCheckable(true);
        chip->setFixedWidth(40);
        // Uses clicked, which fires on a user's action but not on setChecked(). refreshDays() can
        // therefore set all the chips again from m_config without calling this handler in a loop.
        connect(chip, &QPushButton::clicked, this, [this, day](bool selected) {
            m_config.days = models::toggleOpeningDay(m_config.days, day, selected);
            refreshDays();
        });
        chips->addWidget(chip);
        m_dayChips << chip;
    }
    chips->addStretch(1);
    details->addLayout(chips);
    details->addWidget(automationNote(QStringLiteral("Jours ouvrés (par défaut : tous)."),
                                      QStringLiteral("automationDaysNote"), theme::text::caption, m_hoursDetails));
    v->addWidget(m_hoursDetails);
    m_hoursDetails->setVisible(m_config.hoursEnabled);
    // Unticking hides the details and leaves the times and days in m_config, so they come back
    // unchanged when the box is ticked again.
    connect(check, &QCheckBox::toggled, this, [this](bool on) {
        m_config.hoursEnabled = on;
        m_hoursDetails->setVisible(on);
    });
    refreshTimes();
    refreshDays();
    return box;
}

void AutomationScreen::refreshTimes()
{
    m_startButton->setText(QStringLiteral("Ouv. : ") + models::AssignmentRule::fmt(m_config.start()));
    m_endButton->setText(QStringLiteral("Ferm. : ") + models::AssignmentRule::fmt(m_config.end()));
}

// Redraws the chips from m_config.days, where an empty list means every day. With days 1 and 3 the
// first and third chips are checked; with an empty list all seven are.
void AutomationScreen::refreshDays()
{
    for (int day = 1; day <= m_dayChips.size(); ++day)
        m_dayChips.at(day - 1)->setChecked(m_config.days.isEmpty() || m_config.days.contains(day));
}

// Opens the picker on the opening time when start is true, on the closing time otherwise. A
// cancelled picker changes nothing, and a picked time stays in memory until the messages are
// saved.
void AutomationScreen::pickTime(bool start)
{
    const std::optional<QTime> picked =
        m_deps.pickTime(this, automationPickerStart(start ? m_config.start() : m_config.end()));
    if (!picked)
        return;
    (start ? m_config.startMinutes : m_config.endMinutes) = picked->hour() * 60 + picked->minute();
    refreshTimes();
}

// Derives the whole look of the save button from the flags, so it can be called after any of them
// changes and as often as needed. It has to be called after each change of m_saving or of an
// upload flag, or the button keeps its old state.
void AutomationScreen::refreshSaveButton()
{
    // The two message sections are built before the button, and their handlers call this method,
    // so it has to cope with a button that does not exist yet.
    if (!m_save)
        return;
    const QColor white(Qt::white);
    m_save->setIcon(m_saving ? QIcon() : icons::icon(u"save", white, 20));
    // The lookup by type keeps a second call during a save from adding another ring on top of the
    // first.
    if (m_saving && !m_save->findChild<ProgressRing*>()) {
        auto* ring = new ProgressRing(16, 2, m_save);
        ring->setObjectName(QStringLiteral("automationSaving"));
        // Takes the place of the icon at the left and is centred by height: in a button 40 pixels
        // high, the 16-pixel ring starts at 12. The position is computed once, as the ring is not
        // in a layout.
        ring->move(12, (m_save->height() - 16) / 2);
        ring->show();
    } else if (!m_saving) {
        // Deleting a null pointer does nothing, so no ring needs to be present.
        delete m_save->findChild<ProgressRing*>();
    }
    m_save->setEnabled(m_canEdit && !m_saving && !m_welcomeUploading && !m_awayUploading);
}

// Writes both messages and the opening hours in one go. The m_saving flag turns away a second call
// while the first is waiting, and is cleared on success and failure alike, so that a failed save
// can be tried again.
QCoro::Task<void> AutomationScreen::save()
{
    if (!m_canEdit || m_saving)
        co_return;
    m_saving = true;
    refreshSaveButton();
    // A snapshot: edits made while the write is running go to m_config, not into this copy, and
    // need another save.
    models::AutomationConfig config = m_config;
    // The fallback names are taken from the fields at this moment, trimmed, because typing in them
    // does not update m_config.
    config.welcomeFallbackAgent = m_welcomeFallback->text().trimmed();
    config.awayFallbackAgent = m_awayFallback->text().trimmed();
    const data::AutomationRepository repository = *m_repository;
    const Attempt<void> saved = co_await attempt(this, repository.saveConfig(config));
    m_saving = false;
    refreshSaveButton();
    if (saved)
        SnackBar::success(this, QStringLiteral("Réglages enregistrés ✅"));
    else
        SnackBar::failure(this, QStringLiteral("Les messages n'ont pas pu être enregistrés. Vérifiez la connexion "
                                               "puis réessayez."));
}

// Builds the title with its add button and an area that holds a spinner until the first list of
// rules arrives.
QWidget* AutomationScreen::rulesSection()
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("automationRules"));
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    auto* add = new QToolButton;
    add->setObjectName(QStringLiteral("automationAddRule"));
    add->setIcon(icons::icon(u"add", theme::brandRed(), 22));
    add->setToolTip(QStringLiteral("Nouvelle règle"));
    add->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 18px; padding: 6px; }")
                           .arg(theme::css(theme::brandRed(0.15))));
    add->setEnabled(m_canEdit);
    connect(add, &QToolButton::clicked, this, [this] { openRuleForm(std::nullopt); });
    v->addWidget(automationSectionTitle(u"vpn_key", QStringLiteral("Règles par mot-clé"),
                                        QStringLiteral("Réponse auto + étape selon le message reçu"), add,
                                        QStringLiteral("automationRulesTitle")));
    m_ruleRows = new QVBoxLayout;
    m_ruleRows->setSpacing(theme::space::s);
    auto* waiting = new ProgressRing(24, 2, section);
    waiting->setObjectName(QStringLiteral("automationRulesLoading"));
    m_ruleRows->addWidget(waiting, 0, Qt::AlignHCenter);
    v->addLayout(m_ruleRows);

    // The callback goes through a guarded pointer, which turns null when the screen is destroyed,
    // so a late delivery is ignored. m_ruleRows must be set before listening starts, since
    // showRules() fills it.
    QPointer<AutomationScreen> self(this);
    m_rulesSub = m_repository->watchRules().listen(
        [self](const QList<KeywordRule>& rules) {
            if (self)
                self->showRules(rules);
        },
        [](std::exception_ptr) {
            // The list keeps what it last showed.
        });
    return section;
}

// Replaces all the rows with the given list, the spinner of the first display included. Cards are
// rebuilt rather than updated, so no pointer to a card or its toggle may be relied on across a
// delivery.
void AutomationScreen::showRules(const QList<KeywordRule>& rules)
{
    while (QLayoutItem* item = m_ruleRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now: the click that rebuilds may still be running in it.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller; deleting it does not delete the
        // widget it held, which is dealt with above.
        delete item;
    }
    if (rules.isEmpty())
        m_ruleRows->addWidget(automationNote(QStringLiteral("Aucune règle. Ex. : mot-clé « facture » → répondre le "
                                                            "solde et placer le contact à l'étape « Client »."),
                                             QStringLiteral("automationRulesEmpty"), theme::text::hint, nullptr));
    for (const KeywordRule& rule : rules)
        m_ruleRows->addWidget(ruleCard(rule));
}

// Builds one card from a rule: keywords, reply if there is text, then the matching mode and the
// stage. Handlers copy what they need from the rule, because the reference is not valid after the
// list has been delivered.
QWidget* AutomationScreen::ruleCard(const KeywordRule& rule)
{
    auto* card = new TapFrame;
    card->setObjectName(QStringLiteral("automationRule_") + rule.id);
    card->setFrameShape(QFrame::StyledPanel);
    if (m_canEdit)
        card->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::s);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new QLabel(rule.keywords.join(QStringLiteral(", ")), card);
    title->setObjectName(QStringLiteral("automationRuleTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    texts->addWidget(title);
    if (!rule.content.text.isEmpty()) {
        auto* reply = new QLabel(card);
        reply->setObjectName(QStringLiteral("automationRuleReply"));
        reply->setWordWrap(true);
        const QFontMetrics metrics(reply->font());
        // About two lines of the card, then an ellipsis.
        reply->setText(metrics.elidedText(QStringLiteral("↩︎ ") + rule.content.text, Qt::ElideRight, 2 * 420));
        reply->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
        texts->addWidget(reply);
    }
    QStringList meta{rule.matchType == KeywordRule::kExact ? QStringLiteral("exact") : QStringLiteral("contient")};
    if (!rule.applyStage.isEmpty())
        meta << QStringLiteral("📈 ") + StageField::describe(rule.applyStage);
    texts->addWidget(automationNote(meta.join(QStringLiteral(" · ")), QStringLiteral("automationRuleMeta"),
                                    theme::text::hint, card));
    h->addLayout(texts, 1);

    auto* toggle = new ToggleSwitch(card);
    toggle->setObjectName(QStringLiteral("automationRuleEnabled"));
    toggle->setChecked(rule.enabled);
    toggle->setEnabled(m_canEdit);
    h->addWidget(toggle);
    auto* bin = new QToolButton(card);
    bin->setObjectName(QStringLiteral("automationRuleDelete"));
    bin->setIcon(icons::icon(u"delete_outline", theme::brandRed(), 22));
    bin->setToolTip(QStringLiteral("Supprimer"));
    bin->setAutoRaise(true);
    bin->setEnabled(m_canEdit);
    h->addWidget(bin);
    // A reader's card ends here, with its toggle and bin disabled and no tap action set.
    if (!m_canEdit)
        return card;

    const data::AutomationRepository repository = *m_repository;
    // Uses clicked and not toggled: putting the toggle back after a failure calls setChecked(),
    // which would otherwise start a second write.
    connect(toggle, &QCheckBox::clicked, this, [this, repository, toggle, id = rule.id](bool value) {
        // Everything is passed as a parameter, with no captures. Parameters are copied into the
        // coroutine's frame, whereas captures live in the lambda object, which is gone when this
        // handler returns at the first suspension.
        auto write = [](data::AutomationRepository repository, QString id, bool value, AutomationScreen* screen,
                        QPointer<ToggleSwitch> toggle) -> QCoro::Task<void> {
            const Attempt<void> written = co_await attempt(screen, repository.setRuleEnabled(id, value));
            if (written)
                co_return;
            // Nothing changed in the store: show its state again.
            if (toggle)
                toggle->setChecked(!value);
            SnackBar::failure(screen, QStringLiteral("La règle n'a pas pu être modifiée. Réessayez."));
        };
        write(repository, id, value, this, QPointer<ToggleSwitch>(toggle));
    });
    connect(bin, &QToolButton::clicked, this, [this, repository, id = rule.id] {
        // Parameters instead of captures, for the same reason as in the toggle's handler. The card
        // is not removed here: it goes when the watch delivers a list without the rule.
        auto remove = [](data::AutomationRepository repository, QString id,
                         AutomationScreen* screen) -> QCoro::Task<void> {
            const Attempt<void> removed = co_await attempt(screen, repository.deleteRule(id));
            if (!removed)
                SnackBar::failure(screen, QStringLiteral("La règle n'a pas pu être supprimée. Réessayez."));
        };
        remove(repository, id, this);
    });
    card->onTap = [this, rule] { openRuleForm(rule); };
    return card;
}

// Opens the rule sheet, waits for its answer and writes the rule. Without a rule it adds one; with
// a rule it updates that one. A draft, when given, fills the form in place of the rule's stored
// values, but does not decide between adding and updating.
QCoro::Task<void> AutomationScreen::openRuleForm(std::optional<KeywordRule> rule, std::optional<RuleDraft> draft)
{
    if (!m_canEdit)
        co_return;
    // Shared by this coroutine and the form's handlers. The form's widgets write into it, and it
    // is read after the sheet has closed, so it must not belong to either of them.
    auto values = std::make_shared<RuleDraft>();
    if (draft) {
        *values = *draft;
    } else if (rule) {
        values->keywordsText = rule->keywords.join(QStringLiteral(", "));
        values->matchType = rule->matchType;
        values->reply = rule->content;
        values->fallbackAgent = rule->fallbackAgent;
        values->applyStage = rule->applyStage;
        values->enabled = rule->enabled;
    }
    const bool isNew = !rule;
    const QList<models::SaleStage> stages = m_stages;
    AutoMessageForm::Options editorOptions;
    editorOptions.tenantId = m_tenantId;
    editorOptions.storageFolder = QStringLiteral("keyword");
    editorOptions.placeholder = QStringLiteral("{salutation} {client}, je suis {agent} de {entreprise}. Quelle est "
                                               "votre activité ?");
    editorOptions.companyName = m_deps.companyName;
    if (m_deps.editorServices)
        m_deps.editorServices(editorOptions);

    const SheetBuilder builder = [values, isNew, stages, editorOptions](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("automationRuleForm"));
        auto* v = new QVBoxLayout(form);
        v->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
        v->setSpacing(theme::space::m);
        auto* title = new QLabel(isNew ? QStringLiteral("Nouvelle règle") : QStringLiteral("Modifier la règle"), form);
        title->setObjectName(QStringLiteral("automationRuleFormTitle"));
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        v->addWidget(title);

        v->addWidget(automationNote(QStringLiteral("Mots-clés (séparés par des virgules)"),
                                    QStringLiteral("automationRuleKeywordsLabel"), theme::text::hint, form));
        auto* keywords = new QLineEdit(values->keywordsText, form);
        keywords->setObjectName(QStringLiteral("automationRuleKeywords"));
        keywords->setPlaceholderText(QStringLiteral("facture, solde, paiement"));
        QObject::connect(keywords, &QLineEdit::textChanged, form,
                         [values](const QString& text) { values->keywordsText = text; });
        v->addWidget(keywords);

        auto* segments = new QHBoxLayout;
        segments->setSpacing(0);
        auto* group = new QButtonGroup(form);
        const std::pair<QString, QString> matches[] = {{QStringLiteral("Contient"), KeywordRule::kContains},
                                                       {QStringLiteral("Exact"), KeywordRule::kExact}};
        for (const auto& [text, value] : matches) {
            auto* segment = new QPushButton(text, form);
            segment->setObjectName(QStringLiteral("automationRuleMatch_") + value);
            segment->setCheckable(true);
            segment->setChecked(values->matchType == value);
            theme::ZeryaTheme::makeOutlined(segment);
            group->addButton(segment);
            QObject::connect(segment, &QPushButton::clicked, form, [values, value] { values->matchType = value; });
            segments->addWidget(segment, 1);
        }
        group->setExclusive(true);
        v->addLayout(segments);

        // The captured options are constant inside the builder, so it works on a copy, which can
        // then be filled from the draft and moved into the editor.
        AutoMessageForm::Options options = editorOptions;
        options.initial = values->reply;
        options.fallbackAgent = values->fallbackAgent.trimmed();
        auto* editor = new AutoMessageForm(std::move(options), form);
        QObject::connect(editor, &AutoMessageForm::contentChanged, form,
                         [values](const AutoMessageContent& content) { values->reply = content; });
        v->addWidget(editor);

        auto* fallback = new QLineEdit(values->fallbackAgent);
        fallback->setObjectName(QStringLiteral("automationRuleFallback"));
        QObject::connect(fallback, &QLineEdit::textChanged, form, [values, editor](const QString& text) {
            values->fallbackAgent = text;
            editor->setFallbackAgent(text.trimmed());
        });
        v->addWidget(automationFallbackField(fallback, QStringLiteral("Employé quand le contact n'est attribué à "
                                                                      "personne. Sans lui, la phrase aurait un trou.")));

        auto* stage = new StageField(
            values->applyStage, stages, [values](const QString& value) { values->applyStage = value; },
            QStringLiteral("Étape de vente à appliquer"),
            QStringLiteral("Quand un contact déclenche cette règle — y compris en cliquant un bouton. Ne visez "
                           "qu'une étape que ce geste PROUVE : une démo ou une visite se consigne à la main. Jamais de "
                           "retour en arrière, et sans effet sur un dossier « Client » ou « Perdu »."),
            QStringLiteral("trending_up"), form);
        v->addWidget(stage);

        auto* activeRow = new QHBoxLayout;
        activeRow->addWidget(new QLabel(QStringLiteral("Active"), form), 1);
        auto* active = new ToggleSwitch(form);
        active->setObjectName(QStringLiteral("automationRuleActive"));
        active->setChecked(values->enabled);
        QObject::connect(active, &QCheckBox::toggled, form, [values](bool on) { values->enabled = on; });
        activeRow->addWidget(active);
        v->addLayout(activeRow);

        auto* save = new QPushButton(QStringLiteral("Enregistrer"), form);
        save->setObjectName(QStringLiteral("automationRuleSave"));
        theme::ZeryaTheme::makeFilled(save);
        save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The value given to pop() is the answer awaited below, so true stands for a press on this
        // button.
        QObject::connect(save, &QPushButton::clicked, form, [&sheet] { sheet.pop(true); });
        // Saving is blocked during an upload, because the draft does not hold the new media until
        // the editor has signalled its content.
        QObject::connect(editor, &AutoMessageForm::uploadingChanged, form, [save](bool uploading) {
            save->setText(uploading ? QStringLiteral("Téléversement en cours…") : QStringLiteral("Enregistrer"));
            save->setEnabled(!uploading);
        });
        v->addWidget(save);
        return form;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant answer = co_await guarded(this, showZeryaSheet(this, builder, options));
    // Any answer but true, such as the empty one of a dismissed sheet, drops the draft and writes
    // nothing.
    if (answer != QVariant(true))
        co_return;

    // The rule is built afresh from the draft, with the keywords split and the fallback name
    // trimmed, and the check below is made on these final values. Its id is left alone:
    // updateRule() gets the id separately.
    KeywordRule saved;
    saved.keywords = models::splitKeywords(values->keywordsText);
    saved.matchType = values->matchType;
    saved.content = values->reply;
    saved.applyStage = values->applyStage;
    saved.fallbackAgent = values->fallbackAgent.trimmed();
    saved.enabled = values->enabled;
    if (!models::keywordRuleAcceptable(saved.keywords, saved.content, saved.applyStage)) {
        SnackBar::failure(this, kRuleRefused);
        // Opened again as typed, so that nothing has to be entered twice.
        const std::optional<RuleDraft> typed = *values;
        // The rule is passed along with the draft, so an edit that was refused still updates the
        // same rule at the next attempt instead of adding a new one. This call waits for the
        // reopened form, which does its own saving and messages, hence the return right after.
        co_await openRuleForm(rule, typed);
        co_return;
    }
    const data::AutomationRepository repository = *m_repository;
    // Both calls give the same kind of task, so success and failure are handled once for adding
    // and updating. The repository copy stays in this frame until the write has ended.
    QCoro::Task<void> write = rule ? repository.updateRule(rule->id, saved) : repository.addRule(saved);
    const Attempt<void> written = co_await attempt(this, std::move(write));
    if (!written) {
        SnackBar::failure(this, QStringLiteral("La règle n'a pas pu être enregistrée. Réessayez."));
        co_return;
    }
    SnackBar::success(this, QStringLiteral("Règle enregistrée ✅"));
}

} // namespace zerya::ui
