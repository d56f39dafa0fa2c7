/*
 * Shows a repository's stages as tappable rows and hands one choice to a callback. Each list from
 * the watch rebuilds the rows; a tap on a lost stage first goes through a dialog of reasons, other
 * taps go straight on, and the choice leaves through apply, which acts once and then pops the
 * enclosing sheet. StagePicker::show makes the repository and hosts the StageSheet in a
 * ZeryaSheet. Callbacks that can fire late hold a QPointer and do nothing once the widget is gone.
 */
#include "inbox/ui/stage_picker.h"

#include "common/theme/zerya_theme.h"
#include "contacts/stage_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

using models::SaleStage;

namespace {

// Both colours are read once, when the program starts, and stay fixed afterwards.
const QColor kStageAccent = theme::brandRed();
const QColor kWonGreen = theme::successGreen();

} // namespace

StageSheet::StageSheet(std::shared_ptr<data::StageRepository> repository, QString contactName,
                       std::optional<QString> currentStage, std::optional<QString> currentNote,
                       StageChosen onChosen, QWidget* parent)
    : QWidget(parent)
    , m_repository(std::move(repository))
    , m_current(std::move(currentStage))
    , m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("stageSheet"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);

    auto* handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    // The grip's colour is worked out from the theme handed to the callback, at half opacity, not
    // fixed at construction.
    theme::ZeryaTheme::styleWith(handle, [](const theme::ThemeData& t) {
        QColor grip = t.hint;
        grip.setAlphaF(0.5);
        return QStringLiteral("background:%1;border-radius:2px;").arg(theme::css(grip));
    });
    root->addWidget(handle, 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Étape de vente — ") + contactName, this);
    title->setObjectName(QStringLiteral("stageTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    root->addWidget(title);

    auto* hint = new QLabel(
        QStringLiteral("Où en est ce dossier ? C'est ce qui alimente l'entonnoir du tableau de bord."), this);
    hint->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(hint, theme::TextRole::muted);
    root->addWidget(hint);

    root->addWidget(new QLabel(QStringLiteral("Observation (facultatif)"), this));
    m_note = new QLineEdit(this);
    m_note->setObjectName(QStringLiteral("stageNote"));
    m_note->setPlaceholderText(QStringLiteral("ex. Attend le devis avant de se décider"));
    // Set before the text because QLineEdit cuts what it is given to this limit: a stored note of
    // 350 characters shows its first 300, and apply reads the note back from the field.
    m_note->setMaxLength(kNoteMaxLength);
    m_note->setText(currentNote.value_or(QString()));
    root->addWidget(m_note);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    root->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listHost = new QWidget(scroll);
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    // The ring sits in the list itself, so the first showStages removes it along with everything
    // else there.
    auto* ring = new ProgressRing(24, 2, listHost);
    ring->setObjectName(QStringLiteral("stageLoading"));
    m_loading = ring;
    m_list->addWidget(ring, 0, Qt::AlignHCenter);
    m_list->addStretch(1);
    scroll->setWidget(listHost);
    root->addWidget(scroll, 1);

    // Subscribing comes last because showStages works on m_list, which must exist by the time a
    // list arrives.
    QPointer<StageSheet> self(this);
    m_stages = m_repository->watch().listen([self](const QList<SaleStage>& stages) {
        if (self)
            self->showStages(stages);
    });
}

// The reason dialog is a child of the window, not of the sheet, so it would outlive the sheet
// without this. The QPointer is already null if the dialog was closed and deleted.
StageSheet::~StageSheet()
{
    if (m_reasonDialog)
        delete m_reasonDialog.data();
}

QString StageSheet::wonHint()
{
    return QStringLiteral("Déclare la conversion : la fiche CRM passe en Client");
}

// A won stage described as " Signé " gives "Signé", a line break and the won hint; with a blank
// description it gives the hint alone. Any other stage with a blank description gives an empty
// string, for which makeRow adds no label.
QString StageSheet::subtitleFor(const SaleStage& stage)
{
    const QString description = stage.description.trimmed();
    if (description.isEmpty())
        return stage.isWon ? wonHint() : QString();
    return stage.isWon ? description + QLatin1Char('\n') + wonHint() : description;
}

void StageSheet::showStages(const QList<SaleStage>& stages)
{
    // Rebuilt whole on each list: a pipeline holds a handful of stages.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // A row is deleted later, through the event loop, so one whose click is still being
        // handled is not destroyed under its handler. The layout item is freed at once, since
        // takeAt hands over its ownership.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The ring was among the widgets just scheduled for deletion, so the pointer must not be kept.
    m_loading = nullptr;
    QPointer<StageSheet> self(this);
    // The first row stands for no stage at all and is checked only when no current stage was
    // given. A current stage whose name is not in the list leaves every row unchecked.
    m_list->addWidget(makeRow(QStringLiteral("stageRow_none"), QStringLiteral("remove_circle_outline"),
                              theme::neutralGrey(),
                              QStringLiteral("Hors pipeline"), QString(), !m_current.has_value(),
                              [self] {
                                  if (self)
                                      self->apply(std::nullopt, std::nullopt, false);
                              }));
    for (const SaleStage& stage : stages) {
        const QString icon = stage.isWon    ? QStringLiteral("emoji_events")
                             : stage.isLost ? QStringLiteral("highlight_off")
                                            : QStringLiteral("radio_button_unchecked");
        const QColor color = stage.isWon ? kWonGreen : stage.isLost ? theme::neutralGrey() : kStageAccent;
        // The comparison is on the exact name, so a stage renamed since it was stored is not
        // checked.
        const bool checked = m_current && *m_current == stage.name;
        // The stage is captured by value because the row outlives this loop and the list it walks.
        m_list->addWidget(makeRow(QStringLiteral("stageRow_") + stage.name, icon, color, stage.name,
                                  subtitleFor(stage), checked, [self, stage] {
                                      if (self)
                                          self->choose(stage);
                                  }));
    }
    m_list->addStretch(1);
}

QWidget* StageSheet::makeRow(const QString& objectName, const QString& iconName, const QColor& iconColor,
                             const QString& title, const QString& subtitle, bool checked,
                             std::function<void()> onTap)
{
    auto* row = new QPushButton(this);
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    auto* icon = new QLabel(row);
    icons::setGlyph(icon, iconName, iconColor, 22);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    auto* name = new QLabel(title, row);
    name->setObjectName(QStringLiteral("stageName"));
    texts->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, row);
        sub->setObjectName(QStringLiteral("stageSubtitle"));
        sub->setWordWrap(true);
        // Room for three lines: with a line spacing of 16 the limit is 50 pixels, and a longer
        // description is cut off.
        sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 3 + 2);
        theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
        texts->addWidget(sub);
    }
    layout->addLayout(texts, 1);
    if (checked) {
        auto* check = new QLabel(row);
        check->setObjectName(QStringLiteral("stageCheck"));
        icons::setGlyph(check, QStringLiteral("check"), kStageAccent, 20);
        layout->addWidget(check);
    }
    // A QPushButton sizes itself from its own text and icon, not from a layout placed inside it.
    // The tallest item is therefore measured by hand: an icon of 22 and texts of 60 give a minimum
    // height of 76.
    int height = 0;
    for (int i = 0; i < layout->count(); ++i)
        height = std::max(height, layout->itemAt(i)->sizeHint().height());
    row->setMinimumHeight(height + 16);
    connect(row, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    return row;
}

// Only a lost stage needs a second step; the others are applied at once with no reason.
void StageSheet::choose(const SaleStage& stage)
{
    if (stage.isLost) {
        askLostReason(stage);
        return;
    }
    apply(stage.name, std::nullopt, stage.isWon);
}

void StageSheet::askLostReason(const SaleStage& stage)
{
    // A tap while the dialog is open is ignored. Closing the dialog deletes it, which clears the
    // QPointer and lets the question be asked again.
    if (m_reasonDialog)
        return;
    QPointer<StageSheet> self(this);
    // The first list of reasons only; the subscription ends with it.
    auto used = std::make_shared<bool>(false);
    m_reasons = m_repository->watchLostReasons().listen([self, stage, used](const QStringList& reasons) {
        // The flag stops later lists from reopening the dialog, the second test covers a sheet
        // already gone, and the third keeps to one dialog if two taps subscribed before a list
        // arrived.
        if (*used || !self || self->m_reasonDialog)
            return;
        *used = true;
        auto* dialog = new QDialog(self->window());
        dialog->setObjectName(QStringLiteral("lostReasonDialog"));
        dialog->setWindowTitle(QStringLiteral("Pourquoi ce dossier est-il perdu ?"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog);
        auto* heading = new QLabel(QStringLiteral("Pourquoi ce dossier est-il perdu ?"), dialog);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
        auto addOption = [&](const QString& text, std::optional<QString> reason, bool italic) {
            auto* option = new QPushButton(text, dialog);
            option->setObjectName(QStringLiteral("lostReasonOption"));
            option->setFlat(true);
            if (italic) {
                QFont f = option->font();
                f.setItalic(true);
                option->setFont(f);
            }
            layout->addWidget(option);
            // Closing first is possible because delete-on-close works through the event loop: the
            // dialog and these captures still exist when apply runs.
            connect(option, &QPushButton::clicked, dialog, [self, dialog, stage, reason] {
                dialog->close();
                if (self)
                    self->apply(stage.name, reason, stage.isWon);
            });
        };
        for (const QString& reason : reasons)
            addOption(reason, reason, false);
        // Added after the listed reasons, so an empty list still leaves one way to go on. It
        // passes no reason rather than its own label, which keeps the label from being stored as a
        // reason.
        addOption(QStringLiteral("Sans motif précis"), std::nullopt, true);
        self->m_reasonDialog = dialog;
        // open() returns at once instead of blocking the listener. Dismissing the dialog applies
        // nothing, so the user can still pick another stage.
        dialog->open();
    });
}

void StageSheet::apply(std::optional<QString> stage, std::optional<QString> reason, bool won)
{
    if (m_applied)
        return;
    // Set before the callback runs, so a second tap, or a call back into the sheet from the
    // callback, cannot hand over another choice.
    m_applied = true;
    // Handed over without waiting: the caller's storing outlives the sheet.
    if (m_onChosen)
        m_onChosen(std::move(stage), std::move(reason), won, m_note->text().trimmed());
    emit applied();
    // Outside a ZeryaSheet there is nothing to pop, and the signal alone tells that the choice was
    // made.
    if (ZeryaSheet* sheet = ZeryaSheet::of(this))
        sheet->pop();
}

QCoro::Task<void> StagePicker::show(QWidget* context, QString contactName, std::optional<QString> currentStage,
                                    StageChosen onChosen, QString tenantId, std::optional<QString> currentNote,
                                    std::shared_ptr<cloud::DocumentStore> documents)
{
    auto repository = std::make_shared<data::StageRepository>(tenantId, documents);
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.heightRange = std::pair{0.40, 0.90};
    // Zero stands for no window to measure, in which case the builder leaves the initial height
    // alone. A window 800 pixels high gives a sheet of 496.
    const int windowHeight = context && context->window() ? context->window()->height() : 0;
    SheetBuilder builder = [repository, contactName, currentStage, currentNote, onChosen,
                            windowHeight](ZeryaSheet& sheet) -> QWidget* {
        if (windowHeight > 0)
            sheet.setInitialHeight(int(windowHeight * 0.62));
        return new StageSheet(repository, contactName, currentStage, currentNote, onChosen);
    };
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui
