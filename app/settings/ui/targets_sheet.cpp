/*
 * Builds the sheet in which target values are typed and the dialog that defines an indicator, with
 * the French wordings around them. Both widgets edit their own copy of the data they receive, emit
 * `saved` with the outcome or `cancelled`, and store nothing themselves. The two coroutines at the
 * end of each half put a widget in a sheet, tie its signals to the closing of that sheet, and
 * return the answer, or nothing when it closes without saving. In the dialog the chosen measure
 * lives in `m_source` and `m_stage`, and the picker is rebuilt from them after a choice.
 */
#include "settings/ui/targets_sheet.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "settings/ui/settings_parts.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace zerya::ui {

using models::MetricSource;
using models::SalesTargets;
using models::TargetIndicator;
using models::TargetPeriod;
using models::TargetSet;

namespace {

QPushButton* filledButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    theme::ZeryaTheme::makeFilled(b);
    return b;
}

} // namespace

QString targetsRolePlural(const QString& role)
{
    // The comparison is exact, so an empty or unknown role, or one written in another case, takes
    // the general word at the end.
    if (role == QLatin1String("commercial"))
        return QStringLiteral("commerciaux");
    if (role == QLatin1String("technicien"))
        return QStringLiteral("techniciens");
    return QStringLiteral("agents");
}

QString targetsRoleLabel(const QString& role)
{
    if (role == QLatin1String("commercial") || role == QLatin1String("technicien"))
        return role;
    return QStringLiteral("agent");
}

QString targetsScopeSentence(int following, int total, const QString& noun)
{
    // An empty group has to be tested first: 0 of 0 would also pass the next test and read "Aucun
    // des 0".
    if (total == 0)
        return QStringLiteral("Personne dans ce groupe pour le moment.");
    if (following == 0)
        return QStringLiteral("Aucun des %1 %2 ne suit cette barre : tous en ont une plus précise.").arg(total).arg(noun);
    // A single account needs the singular, so this case stands before the general one, which would
    // give "Les 1 agents".
    if (following == total && total == 1)
        return QStringLiteral("Le seul compte de ce groupe suit cette barre.");
    if (following == total)
        return QStringLiteral("Les %1 %2 suivent cette barre.").arg(total).arg(noun);
    // What remains is a partial following, provided the caller keeps `following` between 0 and
    // `total`. With 2 of 5 "agents" it reads "2 agents sur 5 suivent cette barre ; les 3 autres
    // ont la leur."
    return QStringLiteral("%1 %2 sur %3 suivent cette barre ; les %4 autres ont la leur.")
        .arg(following)
        .arg(noun)
        .arg(total)
        .arg(total - following);
}

QString targetsSummary(const QList<TargetIndicator>& indicators, const TargetSet& set)
{
    QStringList parts;
    // Walking the indicators rather than the set gives the summary their display order and labels.
    // Values at zero or below are left out.
    for (const TargetIndicator& indicator : indicators) {
        const qint64 v = set.of(indicator.id);
        if (v > 0)
            parts << QString::number(v) + QLatin1Char(' ') + indicator.label;
    }
    // Counts the positive values under whatever identifier they were stored. Those beyond the
    // parts already written belong to identifiers missing from `indicators`. With Visites at 3,
    // Ventes at 1 and a leftover value of 40, `positive` is 3 against 2 parts, so the end reads "1
    // indicateur(s) retiré(s)": the leftover is counted, its 40 is not shown.
    int positive = 0;
    for (qint64 v : set.values()) {
        if (v > 0)
            ++positive;
    }
    if (positive > parts.size())
        parts << QString::number(positive - parts.size()) + QStringLiteral(" indicateur(s) retiré(s)");
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

bool indicatorChipDeletable(int indicatorCount)
{
    return indicatorCount > 1;
}

QString indicatorExplanation(MetricSource source, const QString& stage)
{
    if (source == MetricSource::Etape)
        return QStringLiteral("Chaque contact placé à l'étape « %1 » pendant la période compte pour un, attribué à "
                              "l'agent qui en a la charge. Le même compteur sert à l'écran Activités de l'agent, au "
                              "tableau de bord de l'administrateur et aux rapports PDF.")
            .arg(stage);
    return models::sourceDescription(source);
}

bool indicatorStageOrphaned(MetricSource source, const QString& stage, const QStringList& stages)
{
    // An empty stage does not count as orphaned: it is a choice not yet made, which `result()`
    // refuses on its own. The stage name must match exactly, so renaming a stage in the pipeline
    // orphans the indicators that carry the old name.
    return source == MetricSource::Etape && !stage.isEmpty() && !stages.contains(stage);
}

qint64 typedTarget(const QString& text)
{
    bool ok = false;
    // The conversion takes plain digits without group separators: " 12 " gives 12, while "1 200",
    // "1,5", an empty field or a number too large for 64 bits leaves `ok` false and gives 0.
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// ---- Targets sheet ----

TargetsSheetContent::TargetsSheetContent(TargetsSheetInput input, QWidget* parent)
    : QWidget(parent)
    , m_targets(input.targets)
{
    setObjectName(QStringLiteral("targetsSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    auto* lay = new QVBoxLayout(body);
    lay->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::l);
    lay->setSpacing(theme::space::s);
    scroll->setWidget(body);

    auto* title = settings::wrappedText(input.title, body, theme::text::title, true);
    title->setObjectName(QStringLiteral("targetsSheetTitle"));
    lay->addWidget(title);
    // A note from the caller replaces the standard wording; without one, `company` chooses between
    // the shared level and a single account.
    QString explanation = input.note;
    if (explanation.isEmpty())
        explanation = input.company ? QStringLiteral("Ces objectifs s'appliquent à qui n'en a pas de personnalisé.")
                                    : QStringLiteral("Objectifs propres à ce compte. Tout à zéro : il reprend ceux de "
                                                     "l'équipe. L'agent voit sa progression dans « Activité ».");
    auto* note = settings::wrappedText(explanation, body);
    note->setObjectName(QStringLiteral("targetsSheetNote"));
    lay->addWidget(note);
    // The period headings and buttons below are still built in this case, and saving then answers
    // the targets as they came in.
    if (input.indicators.isEmpty())
        lay->addWidget(settings::wrappedText(QStringLiteral("Aucun indicateur défini : rien à fixer. Créez-en d'abord un dans "
                                                  "« Vos indicateurs »."),
                                   body));

    for (TargetPeriod period : models::kTargetPeriods) {
        lay->addSpacing(theme::space::s);
        lay->addWidget(settings::wrappedText(models::periodLabel(period), body, theme::text::subtitle, true));
        auto* form = new QFormLayout;
        for (const TargetIndicator& indicator : input.indicators) {
            auto* field = new QLineEdit(body);
            field->setObjectName(models::periodName(period) + QLatin1Char('_') + indicator.id);
            field->setPlaceholderText(QStringLiteral("0"));
            field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            // A zero is left blank so that the placeholder shows instead. The text is set before
            // the signal is connected, so filling the form does not pass through the handler
            // below.
            const qint64 current = m_targets.period(period).of(indicator.id);
            if (current != 0)
                field->setText(QString::number(current));
            // The handler outlives `input`, which ends with this constructor, so it needs its own
            // copy of the identifier and not the loop's reference.
            const QString id = indicator.id;
            connect(field, &QLineEdit::textChanged, this, [this, period, id](const QString& text) {
                // `m_targets` follows the typing keystroke by keystroke, so saving has no fields
                // to read back. Typing 12 passes through 1 and then 12; clearing the field stores
                // 0.
                m_targets = m_targets.withPeriod(period, m_targets.period(period).withValue(id, typedTarget(text)));
            });
            form->addRow(indicator.label, field);
        }
        lay->addLayout(form);
    }
    lay->addSpacing(theme::space::s);
    lay->addWidget(settings::wrappedText(QStringLiteral("Un objectif à zéro n'est pas suivi : la jauge correspondante disparaît "
                                              "au lieu d'afficher un score qui ne veut rien dire."),
                               body, theme::text::hint));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), body);
    cancel->setObjectName(QStringLiteral("targetsSheetCancel"));
    theme::ZeryaTheme::makeTextButton(cancel);
    connect(cancel, &QPushButton::clicked, this, &TargetsSheetContent::cancelled);
    buttons->addWidget(cancel);
    auto* save = filledButton(QStringLiteral("Enregistrer"), body);
    save->setObjectName(QStringLiteral("targetsSheetSave"));
    connect(save, &QPushButton::clicked, this, [this] { emit saved(m_targets); });
    buttons->addWidget(save);
    lay->addLayout(buttons);
    lay->addStretch(1);
}

QCoro::Task<std::optional<SalesTargets>> showTargetsSheet(QWidget* context, TargetsSheetInput input)
{
    // Shared between this coroutine and the save handler. It stays empty unless `saved` fires, so
    // cancelling and closing the sheet in some other way both answer nothing.
    auto answer = std::make_shared<std::optional<SalesTargets>>();
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.heightRange = std::make_pair(0.5, 0.95);
    SheetBuilder builder = [input, answer, context](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("targetsSheetWindow"));
        // The sheet opens at 85 % of the height of the window holding `context`, for instance 850
        // pixels for 1000, inside the 0.5 to 0.95 range given above. Without a context the sheet's
        // own initial height stands.
        if (context && context->window())
            sheet.setInitialHeight(int(context->window()->height() * 0.85));
        auto* content = new TargetsSheetContent(input);
        // The sheet is the receiver of both connections, so they go away with it and the captured
        // reference is not used after its end. The answer is written before `pop`, so that it is
        // in place when the awaiting coroutine resumes.
        QObject::connect(content, &TargetsSheetContent::saved, &sheet, [&sheet, answer](const SalesTargets& t) {
            *answer = t;
            sheet.pop(true);
        });
        QObject::connect(content, &TargetsSheetContent::cancelled, &sheet, [&sheet] { sheet.pop(); });
        return content;
    };
    co_await showZeryaSheet(context, builder, options);
    co_return *answer;
}

// ---- Indicator dialog ----

IndicatorDialogContent::IndicatorDialogContent(std::optional<TargetIndicator> edited, QStringList stages,
                                               QWidget* parent, std::function<qint64()> nowMs)
    : QWidget(parent)
    , m_edited(std::move(edited))
    , m_stages(std::move(stages))
    , m_nowMs(nowMs ? std::move(nowMs) : [] { return zerya::now().toMSecsSinceEpoch(); })
{
    setObjectName(QStringLiteral("indicatorDialog"));
    // A new indicator starts on the defaults of the header: the Visites source and no stage. An
    // edited one starts on its own measure, even if that stage has since left the pipeline.
    if (m_edited) {
        m_source = m_edited->source;
        m_stage = m_edited->stage;
    }
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::l);
    lay->setSpacing(theme::space::s);
    lay->addWidget(settings::wrappedText(m_edited ? QStringLiteral("Modifier l'indicateur") : QStringLiteral("Nouvel indicateur"),
                               this, theme::text::title, true));
    lay->addWidget(settings::wrappedText(QStringLiteral("Nom (visible par l'équipe)"), this, theme::text::hint));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("indicatorName"));
    m_name->setPlaceholderText(QStringLiteral("Visites, Contrats, Recouvrements…"));
    if (m_edited)
        m_name->setText(m_edited->label);
    lay->addWidget(m_name);
    lay->addWidget(settings::wrappedText(QStringLiteral("Mesuré par"), this, theme::text::hint));
    m_measure = new QComboBox(this);
    m_measure->setObjectName(QStringLiteral("indicatorMeasure"));
    lay->addWidget(m_measure);
    m_explanation = settings::wrappedText(QString(), this, theme::text::hint);
    m_explanation->setObjectName(QStringLiteral("indicatorExplanation"));
    lay->addWidget(m_explanation);
    if (m_stages.isEmpty()) {
        auto* none = settings::wrappedText(
            QStringLiteral("Aucune étape de vente n'est définie : dessinez votre entonnoir dans Paramètres → Étapes de "
                           "vente (« Lead capté », « Qualifié », « Démo réalisée », « Vendu »…) et chacune deviendra "
                           "mesurable ici."),
            this, theme::text::hint);
        none->setObjectName(QStringLiteral("indicatorNoStage"));
        lay->addWidget(none);
    }
    // Created whatever the stage is; `refresh()` decides whether it shows, since the answer
    // changes with the choice made in the picker.
    m_orphanWarning = settings::wrappedText(QStringLiteral("Cette étape ne figure plus au pipeline : l'indicateur reste lisible, "
                                                 "mais il ne comptera plus rien tant qu'une étape de ce nom n'existe "
                                                 "pas."),
                                  this, theme::text::hint);
    m_orphanWarning->setObjectName(QStringLiteral("indicatorOrphan"));
    theme::ZeryaTheme::setTextRole(m_orphanWarning, theme::TextRole::warning);
    lay->addWidget(m_orphanWarning);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("indicatorCancel"));
    theme::ZeryaTheme::makeTextButton(cancel);
    connect(cancel, &QPushButton::clicked, this, &IndicatorDialogContent::cancelled);
    buttons->addWidget(cancel);
    auto* save = filledButton(QStringLiteral("Enregistrer"), this);
    save->setObjectName(QStringLiteral("indicatorSave"));
    // When the name or the stage is missing, `result()` is empty and the click does nothing: the
    // dialog stays open.
    connect(save, &QPushButton::clicked, this, [this] {
        if (const auto indicator = result())
            emit saved(*indicator);
    });
    buttons->addWidget(save);
    lay->addLayout(buttons);

    // `activated` reports a choice made by the user and not an index set by the program, so the
    // rebuilding done in `refresh()` does not come back here as a new choice.
    connect(m_measure, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_measure->itemData(index);
        if (value.isValid())
            choose(value.toString());
    });
    // Has to come after the widgets above are created, as it fills the picker and writes to both
    // the explanation and the warning.
    refresh();
    m_name->setFocus();
}

QString IndicatorDialogContent::currentKey() const
{
    // The key depends on the source and stage, so a temporary indicator with no identifier or
    // label is enough to obtain it.
    return TargetIndicator{{}, {}, m_source, m_stage}.measureKey();
}

void IndicatorDialogContent::choose(const QString& key)
{
    const auto [source, stage] = TargetIndicator::parseMeasure(key);
    m_source = source;
    m_stage = stage;
    if (m_source == MetricSource::Etape) {
        const QString typed = m_name->text().trimmed();
        // The stage's name is proposed as the indicator's name as long as the user has not written
        // one. With an empty field, picking "Vendu" fills in "Vendu", and picking "Qualifié" next
        // replaces it; a typed "Contrats" is kept. `m_autoName` starts empty when editing, so an
        // existing label is kept too, even one equal to its old stage.
        if (typed.isEmpty() || typed == m_autoName) {
            m_name->setText(m_stage);
            m_autoName = m_stage;
        }
    }
    refresh();
}

void IndicatorDialogContent::refresh()
{
    // The whole list is rebuilt because its last entry depends on the current choice. Once another
    // measure is picked, the removed stage is no longer orphaned here, its entry disappears, and
    // it cannot be chosen again in this dialog.
    const bool orphan = indicatorStageOrphaned(m_source, m_stage, m_stages);
    // Clearing and refilling move the current index several times; the blocker keeps the picker
    // from announcing those passing states.
    QSignalBlocker block(m_measure);
    m_measure->clear();
    auto* model = qobject_cast<QStandardItemModel*>(m_measure->model());
    auto heading = [this, model](const QString& text) {
        m_measure->addItem(text.toUpper(), headingValue(text));
        if (model) {
            // The heading was just appended, so it is the last row. Without the enabled and
            // selectable flags it cannot be picked by mouse or keyboard and serves as a separator.
            QStandardItem* item = model->item(m_measure->count() - 1);
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
            QFont f = item->font();
            f.setBold(true);
            f.setPixelSize(theme::text::caption);
            f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            item->setFont(f);
        }
    };
    heading(QStringLiteral("Ce que Zerya compte"));
    for (MetricSource s : models::kMetricSources) {
        // The stage source is not offered by itself, as it means nothing without a stage; it
        // appears below as one entry per stage.
        if (s != MetricSource::Etape)
            m_measure->addItem(models::sourceLabel(s), models::sourceName(s));
    }
    if (!m_stages.isEmpty())
        heading(QStringLiteral("Vos étapes de vente"));
    for (const QString& stage : m_stages)
        m_measure->addItem(QStringLiteral("Étape « %1 »").arg(stage), models::stageKey(stage));
    // Without this entry an indicator on a removed stage would find no matching row, and the
    // picker would look empty although a measure is set.
    if (orphan)
        m_measure->addItem(QStringLiteral("Étape « %1 » (supprimée du pipeline)").arg(m_stage), currentKey());
    // `findData` gives -1 when no row has this key, which leaves the picker without a selection.
    m_measure->setCurrentIndex(m_measure->findData(currentKey()));
    m_explanation->setText(indicatorExplanation(m_source, m_stage));
    m_orphanWarning->setVisible(orphan);
}

std::optional<TargetIndicator> IndicatorDialogContent::result() const
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // An orphaned stage is accepted, so such an indicator can still be renamed; an empty one is
    // not.
    if (m_source == MetricSource::Etape && m_stage.isEmpty())
        return std::nullopt;
    // Target values are looked up by identifier, so an edited indicator keeps its own and its
    // targets stay attached. A new one takes "i" and the clock in milliseconds, such as
    // "i1700000000000".
    const QString id = m_edited ? m_edited->id : QStringLiteral("i") + QString::number(m_nowMs());
    return TargetIndicator{id, name, m_source, m_source == MetricSource::Etape ? m_stage : QString()};
}

QCoro::Task<std::optional<TargetIndicator>> showIndicatorDialog(QWidget* context,
                                                                 std::optional<TargetIndicator> edited,
                                                                 QStringList stages)
{
    // Works as in `showTargetsSheet`: filled by the save handler before the sheet closes, and
    // empty in the other cases.
    auto answer = std::make_shared<std::optional<TargetIndicator>>();
    SheetOptions options;
    options.closeButton = false;
    SheetBuilder builder = [edited, stages, answer](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(QStringLiteral("indicatorDialogWindow"));
        auto* content = new IndicatorDialogContent(edited, stages);
        QObject::connect(content, &IndicatorDialogContent::saved, &sheet,
                         [&sheet, answer](const TargetIndicator& indicator) {
                             *answer = indicator;
                             sheet.pop(true);
                         });
        QObject::connect(content, &IndicatorDialogContent::cancelled, &sheet, [&sheet] { sheet.pop(); });
        return content;
    };
    co_await showZeryaSheet(context, builder, options);
    co_return *answer;
}

} // namespace zerya::ui
