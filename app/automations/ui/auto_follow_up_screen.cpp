#include "automations/ui/auto_follow_up_screen.h"

#include "automations/ui/auto_message_form.h"
#include "automations/ui/stage_field.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contacts/stage_repository.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace zerya::ui {

using models::FollowUpConfig;
using models::FollowUpStep;

namespace {

enum FollowUpPage { FollowUpLoadingPage, FollowUpNoWorkspacePage, FollowUpSettingsPage };

const QString kFollowUpSaveFailed = QStringLiteral("Les réglages de relance n'ont pas pu être enregistrés. Réessayez.");

const QString kFollowUpSection = QStringLiteral("font-size: %1px; font-weight: 700; margin-top: %2px;")
                                     .arg(theme::text::subtitle)
                                     .arg(theme::space::m);
const QString kFollowUpSmall = QStringLiteral("font-size: %1px;").arg(theme::text::hint);

QColor followUpWarningTint()
{
    QColor tint = theme::warningOrange();
    tint.setAlpha(30);
    return tint;
}

// Small grey text, for the notes under a setting.
QLabel* followUpNote(const QString& text, QWidget* parent)
{
    auto* label = wrappedText(text, parent, QStringLiteral("font-size: %1px;").arg(theme::text::label));
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// The switch row: title, subtitle and the switch.
QHBoxLayout* followUpSwitchRow(const QString& title, QLabel* subtitle, ToggleSwitch* toggle, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(wrappedText(title, parent, QStringLiteral("font-weight: 600;")));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(toggle);
    return row;
}

struct FollowUpDelayChoice {
    const char* label;
    int hours;
};
const FollowUpDelayChoice kFollowUpDelays[] = {
    {"6 heures", 6},          {"1 jour (J+1)", 24},  {"2 jours (J+2)", 48},
    {"3 jours (J+3)", 72},    {"7 jours (J+7)", 168}, {"14 jours (J+14)", 336},
};

QString followUpDelayLabel(int hours)
{
    FollowUpStep step;
    step.delayHours = hours;
    return step.delayLabel();
}

// What the step sheet edits, shared with its widgets.
struct FollowUpStepDraft {
    FollowUpStep step;
};

} // namespace

QString AutoFollowUpScreen::stepSubtitle(const FollowUpStep& step)
{
    QStringList parts;
    if (step.content.isValid())
        parts << step.content.preview();
    if (step.hasTemplate())
        parts << QStringLiteral("📋 ") + step.templateName;
    if (!step.stageOnSend.isEmpty())
        parts << QStringLiteral("🔕 ") + StageField::describe(step.stageOnSend);
    if (!step.stageOnReply.isEmpty())
        parts << QStringLiteral("↩️ ") + StageField::describe(step.stageOnReply);
    if (!step.isUsable())
        parts << QStringLiteral("⚠️ Étape vide : la séquence s'arrêtera ici");
    const QString joined = parts.join(QStringLiteral("  ·  "));
    return joined.isEmpty() ? QStringLiteral("À configurer") : joined;
}

int AutoFollowUpScreen::newStepDelay(int count)
{
    return count <= 0 ? 24 : count == 1 ? 72 : 168;
}

AutoFollowUpScreen::AutoFollowUpScreen(Deps deps, QWidget* parent)
    : QWidget(parent),
      m_deps(std::move(deps)),
      m_saves(
          [this](FollowUpConfig value) -> QCoro::Task<void> {
              const data::FollowUpConfigRepository repo = *m_repo; // outlives the screen
              co_await repo.save(std::move(value));
          },
          {[this](std::exception_ptr) { SnackBar::failure(this, kFollowUpSaveFailed); },
           [this] {
               refresh();
               emit settled();
           }})
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Relance automatique"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);

    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* ring = new ProgressRing(32, 3, loading);
    ring->setObjectName(QStringLiteral("followUpLoading"));
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    auto* none = wrappedText(ui::texts::aucuneEntreprise(), m_stack);
    none->setObjectName(QStringLiteral("followUpNoWorkspace"));
    none->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(none);
    m_stack->addWidget(buildPage());
    layout->addWidget(m_stack, 1);

    if (m_deps.tenantId) {
        m_repo = m_deps.repository ? *m_deps.repository : data::FollowUpConfigRepository(*m_deps.tenantId);
        m_sub = m_repo->watch().listen([this](const FollowUpConfig& config) {
            m_stored = config;
            refresh();
        });
        loadLists();
    }
    refresh();
}

AutoFollowUpScreen::~AutoFollowUpScreen() = default;

QCoro::Task<void> AutoFollowUpScreen::loadLists()
{
    auto loadTemplates = m_deps.loadTemplates;
    if (!loadTemplates)
        loadTemplates = []() -> QCoro::Task<QList<models::WhatsAppTemplate>> {
            const data::TemplateRepository templates;
            co_return co_await templates.list();
        };
    auto loadStages = m_deps.loadStages;
    if (!loadStages) {
        const QString tenantId = *m_deps.tenantId;
        loadStages = [tenantId]() -> QCoro::Task<QList<models::SaleStage>> {
            const data::StageRepository stages(tenantId);
            co_return co_await stages.fetch();
        };
    }
    // Both start before either is awaited; a failure leaves its list empty.
    QCoro::Task<QList<models::WhatsAppTemplate>> templates = loadTemplates();
    QCoro::Task<QList<models::SaleStage>> stages = loadStages();
    const Attempt<QList<models::WhatsAppTemplate>> approved = co_await attempt(this, std::move(templates));
    if (approved) {
        for (const models::WhatsAppTemplate& t : *approved)
            if (t.isApproved())
                m_templates << t;
        refresh();
    }
    const Attempt<QList<models::SaleStage>> all = co_await attempt(this, std::move(stages));
    if (all) {
        m_stages = *all;
        refresh();
    }
}

QWidget* AutoFollowUpScreen::buildPage()
{
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    column->setSpacing(theme::space::s);

    auto edit = [this](auto change) {
        return [this, change](auto value) {
            FollowUpConfig next = shown();
            change(next, value);
            apply(next);
        };
    };

    m_enabled = new ToggleSwitch(page);
    m_enabled->setObjectName(QStringLiteral("followUpEnabled"));
    column->addLayout(followUpSwitchRow(
        QStringLiteral("Activer les relances automatiques"),
        followUpNote(QStringLiteral("Sinon, les relances restent à faire à la main"), page), m_enabled, page));
    connect(m_enabled, &QAbstractButton::clicked, this,
            edit([](FollowUpConfig& c, bool on) { c.enabled = on; }));
    m_editors << m_enabled;

    if (!m_deps.canEdit) {
        auto* readOnly = followUpNote(QStringLiteral("Seuls les administrateurs peuvent modifier ces réglages."), page);
        readOnly->setObjectName(QStringLiteral("followUpReadOnly"));
        column->addWidget(readOnly);
    }

    auto* warning = new QFrame(page);
    warning->setObjectName(QStringLiteral("followUpWarning"));
    warning->setStyleSheet(QStringLiteral("#followUpWarning { background: %1; border-radius: %2px; }")
                               .arg(theme::css(followUpWarningTint()))
                               .arg(theme::radius::l));
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->addWidget(wrappedText(
        QStringLiteral("Au-delà de 24 h sans message du client, WhatsApp refuse le texte libre. Une étape sans modèle "
                       "approuvé ne sera donc PAS envoyée : la conversation reste dans « À relancer » pour qu'un agent "
                       "la traite. Renseignez un modèle sur chaque étape au-delà de J+1."),
        warning, QStringLiteral("font-size: %1px;").arg(theme::text::label)));
    column->addWidget(warning);

    column->addWidget(wrappedText(QStringLiteral("Progression automatique"), page, kFollowUpSection));
    column->addWidget(followUpNote(
        QStringLiteral("Le dossier se classe tout seul selon la réaction du contact. Un dossier n'est jamais "
                       "rétrogradé, et un dossier « Client » ou « Perdu » n'est plus touché : ces décisions restent "
                       "humaines.\n\nNe visez ici que des étapes qu'un message PROUVE — « Intéressé », « Sans "
                       "réponse ». Une étape qui atteste d'un acte hors WhatsApp (démo réalisée, visite d'un "
                       "technicien, devis signé) doit rester posée à la main par l'agent : aucun clic ne la garantit."),
        page));

    auto* numbers = new QHBoxLayout;
    numbers->addWidget(numberField(
        QStringLiteral("Maximum par jour"), QStringLiteral("2 est un bon repère."),
        {nullptr, FollowUpConfig::kMinPerDay, FollowUpConfig::kMaxPerDay,
         [](const FollowUpConfig& c) { return c.maxPerDay; },
         [](const FollowUpConfig& c, int v) { return c.copyWith({.maxPerDay = v}); }}));
    numbers->addWidget(numberField(
        QStringLiteral("Seconde après (h)"), QStringLiteral("Le même jour."),
        {nullptr, FollowUpConfig::kMinSecondAfterHours, FollowUpConfig::kMaxSecondAfterHours,
         [](const FollowUpConfig& c) { return c.secondAfterHours; },
         [](const FollowUpConfig& c, int v) { return c.copyWith({.secondAfterHours = v}); }}));
    numbers->addWidget(numberField(
        QStringLiteral("Abandon après (j)"), QStringLiteral("0 = jamais."),
        {nullptr, 0, FollowUpConfig::kMaxStopAfterDays, [](const FollowUpConfig& c) { return c.stopAfterDays; },
         [](const FollowUpConfig& c, int v) { return c.copyWith({.stopAfterDays = v}); }}));
    column->addLayout(numbers);

    column->addWidget(followUpNote(
        QStringLiteral("Une relance ne part QUE si notre dernier message attendait une réponse — une question posée "
                       "au client. Quand un conseiller a répondu à SA question et qu'il n'a rien ajouté, son silence "
                       "n'est pas un oubli : personne n'est relancé."),
        page));

    m_autoStart = new ToggleSwitch(page);
    m_autoStart->setObjectName(QStringLiteral("followUpAutoStart"));
    m_autoStartHelp = followUpNote({}, page);
    m_autoStartHelp->setObjectName(QStringLiteral("followUpAutoStartHelp"));
    column->addLayout(followUpSwitchRow(QStringLiteral("Compte à rebours dès le premier contact"), m_autoStartHelp,
                                        m_autoStart, page));
    connect(m_autoStart, &QAbstractButton::clicked, this,
            edit([](FollowUpConfig& c, bool on) { c.autoStart = on; }));
    m_editors << m_autoStart;

    auto addStage = [&](QBoxLayout* into, int stretch, const QString& label, const QString& help,
                        std::function<QString(const FollowUpConfig&)> read,
                        std::function<void(FollowUpConfig&, const QString&)> write) {
        auto* field = new StageField({}, {}, edit([write](FollowUpConfig& c, const QString& v) { write(c, v); }),
                                     label, help, {}, page);
        into->addWidget(field, stretch);
        m_stageFields << field;
        m_stageReads << std::move(read);
        m_editors << field;
    };
    addStage(column, 0, QStringLiteral("Nouveau contact"), QStringLiteral("Étape posée dès son tout premier message."),
             [](const FollowUpConfig& c) { return c.stageOnNewContact; },
             [](FollowUpConfig& c, const QString& v) { c.stageOnNewContact = v; });
    addStage(column, 0, QStringLiteral("Répond au premier message"), QStringLiteral("Avant toute relance."),
             [](const FollowUpConfig& c) { return c.stageOnFirstReply; },
             [](FollowUpConfig& c, const QString& v) { c.stageOnFirstReply = v; });

    auto* fastRow = new QHBoxLayout;
    auto* fastBox = new QVBoxLayout;
    fastBox->addWidget(wrappedText(QStringLiteral("Réponse en"), page, kFollowUpSmall));
    m_fastReply = new DropDown(page);
    m_fastReply->setObjectName(QStringLiteral("followUpFastReply"));
    const QList<std::pair<QString, int>> fast{{QStringLiteral("—"), 0},
                                              {QStringLiteral("< 1 h"), 1},
                                              {QStringLiteral("< 2 h"), 2},
                                              {QStringLiteral("< 6 h"), 6},
                                              {QStringLiteral("< 12 h"), 12}};
    for (const auto& [label, hours] : fast)
        m_fastReply->addItem(label, hours);
    fastBox->addWidget(m_fastReply);
    fastRow->addLayout(fastBox);
    connect(m_fastReply, &QComboBox::activated, this, [this](int index) {
        FollowUpConfig next = shown();
        next.fastReplyHours = index < 0 ? 0 : m_fastReply->itemData(index).toInt();
        apply(next);
    });
    m_editors << m_fastReply;
    addStage(fastRow, 1, QStringLiteral("Réponse rapide"), {},
             [](const FollowUpConfig& c) { return c.stageOnFastReply; },
             [](FollowUpConfig& c, const QString& v) { c.stageOnFastReply = v; });
    column->addLayout(fastRow);
    column->addWidget(followUpNote(
        QStringLiteral("Un prospect qui répond en dix minutes n'est pas au même endroit qu'un prospect qui répond le "
                       "lendemain : ce réglage prend le pas sur la ligne précédente."),
        page));

    column->addWidget(wrappedText(QStringLiteral("Séquence"), page, kFollowUpSection));
    column->addWidget(followUpNote(QStringLiteral("Chaque étape part après le délai indiqué, compté depuis l'étape "
                                                  "précédente. La séquence s'arrête d'elle-même dès que le client "
                                                  "répond."),
                                   page));
    m_emptySteps = new QWidget(page);
    auto* emptyLayout = new QVBoxLayout(m_emptySteps);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->addWidget(wrappedText(QStringLiteral("Aucune étape définie."), m_emptySteps));
    auto* cadence = new QPushButton(QStringLiteral("Créer la cadence J+1, J+3, J+7"), m_emptySteps);
    cadence->setObjectName(QStringLiteral("followUpCadence"));
    theme::ZeryaTheme::makeOutlined(cadence);
    emptyLayout->addWidget(cadence, 0, Qt::AlignLeft);
    connect(cadence, &QPushButton::clicked, this, [this] {
        QList<FollowUpStep> steps;
        for (const int hours : {24, 72, 168}) {
            FollowUpStep step;
            step.delayHours = hours;
            steps << step;
        }
        apply(shown().copyWith({.steps = steps}));
    });
    m_editors << cadence;
    column->addWidget(m_emptySteps);
    m_stepTiles = new QVBoxLayout;
    column->addLayout(m_stepTiles);
    auto* addStep = new QPushButton(QStringLiteral("Ajouter une étape"), page);
    addStep->setObjectName(QStringLiteral("followUpAddStep"));
    theme::ZeryaTheme::makeTextButton(addStep);
    column->addWidget(addStep, 0, Qt::AlignLeft);
    connect(addStep, &QPushButton::clicked, this, [this] { editStep(false, std::nullopt); });
    m_editors << addStep;

    column->addWidget(
        wrappedText(QStringLiteral("Séquence — prospects venus de la publicité"), page, kFollowUpSection));
    m_pubText = followUpNote({}, page);
    m_pubText->setObjectName(QStringLiteral("followUpPubText"));
    column->addWidget(m_pubText);
    m_pubTiles = new QVBoxLayout;
    column->addLayout(m_pubTiles);
    m_addPub = new QPushButton(page);
    m_addPub->setObjectName(QStringLiteral("followUpAddPubStep"));
    theme::ZeryaTheme::makeTextButton(m_addPub);
    column->addWidget(m_addPub, 0, Qt::AlignLeft);
    connect(m_addPub, &QPushButton::clicked, this, [this] { editStep(true, std::nullopt); });
    m_editors << m_addPub;
    m_pubStopBox = numberField(
        QStringLiteral("Renoncer après (jours)"),
        QStringLiteral("0 = le même délai que ci-dessus. On renonce volontiers plus tard pour un prospect payé : "
                       "c'est le seul endroit où insister coûte moins cher qu'abandonner."),
        {nullptr, 0, FollowUpConfig::kMaxStopAfterDays, [](const FollowUpConfig& c) { return c.stopAfterDaysPub; },
         [](const FollowUpConfig& c, int v) { return c.copyWith({.stopAfterDaysPub = v}); }});
    column->addWidget(m_pubStopBox);
    column->addStretch(1);
    scroll->setWidget(readableColumn(page, scroll));
    return scroll;
}

QWidget* AutoFollowUpScreen::numberField(const QString& label, const QString& help, NumberField field)
{
    auto* box = new QWidget(m_stack);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(wrappedText(label, box, kFollowUpSmall));
    field.edit = new QLineEdit(box);
    field.edit->setObjectName(QStringLiteral("followUpNumber_") + label);
    field.edit->setAlignment(Qt::AlignCenter);
    field.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    layout->addWidget(field.edit);
    layout->addWidget(followUpNote(help, box));
    m_numbers << field;
    m_editors << field.edit;
    // Focus loss and submission both emit editingFinished.
    connect(field.edit, &QLineEdit::editingFinished, this, [this, field] { takeNumber(field); });
    return box;
}

void AutoFollowUpScreen::takeNumber(const NumberField& field)
{
    field.edit->setModified(false);
    bool ok = false;
    const int typed = field.edit->text().trimmed().toInt(&ok);
    const FollowUpConfig current = shown();
    if (!ok || typed == field.read(current))
        return;
    apply(field.write(current, std::clamp(typed, field.min, field.max)));
}

FollowUpConfig AutoFollowUpScreen::shown() const
{
    if (m_saves.pending())
        return *m_saves.pending();
    return m_stored.value_or(FollowUpConfig{});
}

void AutoFollowUpScreen::apply(FollowUpConfig value)
{
    if (!m_repo || !m_deps.canEdit) {
        refresh(); // a switch must not stay flipped by the click
        return;
    }
    m_saves.submit(std::move(value));
    refresh();
}

void AutoFollowUpScreen::removeStep(bool advertisement, int index)
{
    FollowUpConfig next = shown();
    QList<FollowUpStep>& steps = advertisement ? next.stepsPub : next.steps;
    if (index < 0 || index >= steps.size())
        return;
    steps.removeAt(index);
    apply(next);
}

void AutoFollowUpScreen::fillSteps(QVBoxLayout* into, const QList<FollowUpStep>& steps, bool advertisement)
{
    while (QLayoutItem* item = into->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const bool editable = m_deps.canEdit && m_repo.has_value();
    for (int i = 0; i < steps.size(); ++i) {
        const FollowUpStep& step = steps[i];
        auto* tile = new QPushButton(m_stack);
        tile->setObjectName((advertisement ? QStringLiteral("followUpPubStep_") : QStringLiteral("followUpStep_")) + QString::number(i));
        tile->setFlat(true);
        tile->setEnabled(editable);
        tile->setMinimumHeight(64);
        auto* row = new QHBoxLayout(tile);
        auto* circle = new QLabel(step.delayLabel(), tile);
        circle->setAlignment(Qt::AlignCenter);
        circle->setFixedSize(44, 44);
        circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px; font-size: %2px; font-weight: 700;")
                                  .arg(theme::css(theme::brandRed(0.12)))
                                  .arg(theme::text::caption));
        row->addWidget(circle);
        auto* texts = new QVBoxLayout;
        texts->addWidget(wrappedText(QStringLiteral("Étape %1").arg(i + 1), tile, QStringLiteral("font-weight: 600;")));
        auto* subtitle = followUpNote(stepSubtitle(step), tile);
        subtitle->setObjectName(QStringLiteral("followUpStepSubtitle"));
        subtitle->setMaximumHeight(subtitle->fontMetrics().lineSpacing() * 2 + 4);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto* remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("followUpRemoveStep"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Retirer"));
        theme::ZeryaTheme::styleWith(
            remove, [](const theme::ThemeData& t) { return QStringLiteral("color: %1;").arg(theme::css(t.hint)); });
        row->addWidget(remove);
        connect(remove, &QToolButton::clicked, this, [this, advertisement, i] { removeStep(advertisement, i); });
        connect(tile, &QPushButton::clicked, this, [this, advertisement, i] { editStep(advertisement, i); });
        into->addWidget(tile);
    }
}

void AutoFollowUpScreen::refresh()
{
    if (!m_deps.tenantId) {
        m_stack->setCurrentIndex(FollowUpNoWorkspacePage);
        return;
    }
    if (!m_stored && !m_saves.pending()) {
        m_stack->setCurrentIndex(FollowUpLoadingPage);
        return;
    }
    m_stack->setCurrentIndex(FollowUpSettingsPage);
    const FollowUpConfig c = shown();
    const bool editable = m_deps.canEdit && m_repo.has_value();
    for (QWidget* editor : std::as_const(m_editors))
        editor->setEnabled(editable);

    m_enabled->setChecked(c.enabled);
    m_autoStart->setChecked(c.autoStart);
    m_autoStartHelp->setText(c.steps.isEmpty()
                                 ? QStringLiteral("Ajoutez d'abord une étape ci-dessous")
                                 : QStringLiteral("Armé après chacun de nos messages, désarmé dès que le client "
                                                  "répond. Première échéance : %1.")
                                       .arg(c.steps.first().delayLabel()));
    for (const NumberField& field : std::as_const(m_numbers))
        if (!field.edit->hasFocus() || !field.edit->isModified())
            field.edit->setText(QString::number(field.read(c)));
    for (int i = 0; i < m_stageFields.size(); ++i) {
        m_stageFields[i]->setStages(m_stages);
        m_stageFields[i]->setValue(m_stageReads[i](c));
    }
    m_fastReply->setCurrentIndex(m_fastReply->findData(c.fastReplyHours));

    m_emptySteps->setVisible(c.steps.isEmpty());
    fillSteps(m_stepTiles, c.steps, false);
    fillSteps(m_pubTiles, c.stepsPub, true);
    m_pubText->setText(
        c.stepsPub.isEmpty()
            ? QStringLiteral("Vide : ces contacts suivent la séquence ci-dessus, comme aujourd'hui. Ajoutez une étape "
                             "pour leur donner un rythme à eux — nous avons payé pour qu'ils écrivent, leur intention "
                             "est chaude le jour même et tiède le lendemain.")
            : QStringLiteral("Suivie par les contacts venus d'une publicité qui n'ont PAS encore de Brevlo. Les autres "
                             "gardent la séquence ci-dessus. Un client déjà équipé n'y entre jamais."));
    m_addPub->setText(c.stepsPub.isEmpty() ? QStringLiteral("Créer une séquence pour la publicité")
                                           : QStringLiteral("Ajouter une étape"));
    m_pubStopBox->setVisible(!c.stepsPub.isEmpty());
}

QCoro::Task<void> AutoFollowUpScreen::editStep(bool advertisement, std::optional<int> index)
{
    if (!m_repo || !m_deps.canEdit)
        co_return;
    const FollowUpConfig base = shown();
    const QList<FollowUpStep>& sequence = advertisement ? base.stepsPub : base.steps;
    if (index && (*index < 0 || *index >= sequence.size()))
        co_return;
    auto draft = std::make_shared<FollowUpStepDraft>();
    if (index) {
        draft->step = sequence[*index];
    } else {
        draft->step.delayHours = newStepDelay(int(sequence.size()));
    }
    const int position = index ? *index + 1 : int(sequence.size()) + 1;
    const QString title = index ? QStringLiteral("Étape %1").arg(position) : QStringLiteral("Nouvelle étape");
    const QStringList templateNames = [&] {
        QStringList names;
        for (const models::WhatsAppTemplate& t : m_templates)
            names << t.name();
        return names;
    }();
    AutoMessageForm::Options formOptions;
    formOptions.initial = draft->step.content;
    formOptions.tenantId = m_deps.tenantId.value_or(QString());
    formOptions.storageFolder = QStringLiteral("followup");
    formOptions.placeholder = QStringLiteral("Message de relance");
    formOptions.companyName = m_deps.companyName;
    const QList<models::SaleStage> stages = m_stages;
    const int initialHeight = int(window()->height() * 0.88);

    SheetBuilder builder = [draft, title, templateNames, formOptions, stages, position, initialHeight](ZeryaSheet& sheet) -> QWidget* {
        QPointer<ZeryaSheet> guard(&sheet);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("followUpStepSheet"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        column->setSpacing(theme::space::s);
        auto* heading = wrappedText(title, content);
        theme::ZeryaTheme::setTextRole(heading, theme::TextRole::title);
        heading->setObjectName(QStringLiteral("followUpStepTitle"));
        column->addWidget(heading);

        column->addWidget(wrappedText(QStringLiteral("Envoyer après"), content, kFollowUpSmall));
        auto* delay = new DropDown(content);
        delay->setObjectName(QStringLiteral("followUpStepDelay"));
        for (const FollowUpDelayChoice& choice : kFollowUpDelays)
            delay->addItem(QString::fromUtf8(choice.label), choice.hours);
        delay->setCurrentIndex(delay->findData(draft->step.delayHours));
        column->addWidget(delay);

        column->addWidget(wrappedText(QStringLiteral("Si la fenêtre de 24 h est ouverte"), content,
                                       QStringLiteral("font-weight: 600;")));
        auto* form = new AutoMessageForm(formOptions, content);
        column->addWidget(form);

        column->addWidget(wrappedText(QStringLiteral("Si elle est fermée — modèle approuvé"), content,
                                       QStringLiteral("font-weight: 600;")));
        if (templateNames.isEmpty()) {
            column->addWidget(wrappedText(QStringLiteral("Nom du modèle"), content, kFollowUpSmall));
            auto* name = new QLineEdit(draft->step.templateName, content);
            name->setObjectName(QStringLiteral("followUpStepTemplateName"));
            column->addWidget(name);
            column->addWidget(followUpNote(QStringLiteral("Laissez vide pour ne rien envoyer hors fenêtre"), content));
            QObject::connect(name, &QLineEdit::textChanged, content,
                             [draft](const QString& text) { draft->step.templateName = text; });
        } else {
            column->addWidget(wrappedText(QStringLiteral("Modèle approuvé"), content, kFollowUpSmall));
            auto* menu = new DropDown(content);
            menu->setObjectName(QStringLiteral("followUpStepTemplate"));
            menu->addItem(QStringLiteral("Aucun"), QString());
            for (const QString& n : templateNames)
                menu->addItem(n, n);
            const int at = templateNames.indexOf(draft->step.templateName);
            menu->setCurrentIndex(at < 0 ? 0 : at + 1);
            column->addWidget(menu);
            column->addWidget(
                followUpNote(QStringLiteral("Sans modèle, cette étape sera sautée hors fenêtre"), content));
            QObject::connect(menu, &QComboBox::activated, content, [draft, menu](int i) {
                draft->step.templateName = menu->itemData(i).toString();
            });
        }

        column->addWidget(
            wrappedText(QStringLiteral("Classement du dossier"), content, QStringLiteral("font-weight: 600;")));
        auto sendHelp = [](int hours) {
            return QStringLiteral("Appliqué au moment où cette relance part — donc après %1 de silence.")
                .arg(followUpDelayLabel(hours));
        };
        auto* onSend = new StageField(
            draft->step.stageOnSend, stages, [draft](const QString& v) { draft->step.stageOnSend = v; },
            QStringLiteral("S'il n'a pas répondu"), sendHelp(draft->step.delayHours), {}, content);
        onSend->setObjectName(QStringLiteral("followUpStepOnSend"));
        column->addWidget(onSend);
        auto* onReply = new StageField(
            draft->step.stageOnReply, stages, [draft](const QString& v) { draft->step.stageOnReply = v; },
            QStringLiteral("S'il répond après cette relance"),
            QStringLiteral("Il a fallu %1 relance(s) pour le faire réagir.").arg(position), {}, content);
        onReply->setObjectName(QStringLiteral("followUpStepOnReply"));
        column->addWidget(onReply);
        QObject::connect(delay, &QComboBox::activated, content, [draft, delay, onSend, sendHelp](int i) {
            draft->step.delayHours = i < 0 ? 24 : delay->itemData(i).toInt();
            // The help names the delay chosen.
            for (QLabel* label : onSend->findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("Appliqué au moment")))
                    label->setText(sendHelp(draft->step.delayHours));
        });

        auto* save = new QPushButton(QStringLiteral("Enregistrer l'étape"), content);
        save->setObjectName(QStringLiteral("followUpStepSave"));
        theme::ZeryaTheme::makeRaised(save);
        column->addWidget(save);
        column->addStretch(1);
        QObject::connect(form, &AutoMessageForm::contentChanged, content,
                         [draft](const models::AutoMessageContent& c) { draft->step.content = c; });
        QObject::connect(form, &AutoMessageForm::uploadingChanged, save,
                         [save](bool uploading) { save->setEnabled(!uploading); });
        QObject::connect(save, &QPushButton::clicked, content, [guard] {
            if (guard)
                guard->pop(true);
        });

        auto* scroll = new FittingScrollArea();
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(content);
        sheet.setInitialHeight(initialHeight);
        return scroll;
    };
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.heightRange = std::make_pair(0.5, 0.95);
    const QVariant answer = co_await guarded(this, showZeryaSheet(this, builder, options));
    if (answer != QVariant(true))
        co_return;

    FollowUpStep built = draft->step;
    built.templateLang = index ? sequence[*index].templateLang : QStringLiteral("fr");
    FollowUpConfig next = base;
    QList<FollowUpStep>& target = advertisement ? next.stepsPub : next.steps;
    if (index)
        target[*index] = built;
    else
        target << built;
    apply(next);
}

} // namespace zerya::ui
