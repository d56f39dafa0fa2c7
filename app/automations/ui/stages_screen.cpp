/*
 * Builds the screen once in the constructor, then lets the controller's signals drive what it
 * shows. A stage change redraws the rows and picks the page again, while a reason change redraws
 * the chips. User actions go the other way: a drag, a tap or a button ends in a call on the
 * controller, and the outcome comes back through its signals. The dialogs are coroutines that
 * suspend while open, so they hold their own copies of what they need and check that the screen
 * still exists before using it again.
 */
#include "automations/ui/stages_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

using models::SaleStage;

namespace {

// Indexes into m_stack, so their order must match the order in which the pages enter it. The
// constructor adds the no-workspace label and then the scroll area after the page that pageBody
// provides; a page inserted between them would make refresh() show the wrong one.
enum StagesPage { StagesLoadingPage, StagesNoWorkspacePage, StagesListPage };

// Counted in QString units (UTF-16), so an emoji usually takes two of the 600.
constexpr int kDescriptionMax = 600;

// Grey text at `pixels`, in the hint colour of the look of the moment.
QLabel* stagesNote(const QString& text, QWidget* parent, int pixels)
{
    auto* label = wrappedText(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    // At the hint size no style sheet is set, and the label keeps the size its text role gives it.
    if (pixels != theme::text::hint)
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    return label;
}

// The badge a stage shows: winning first, then losing, then Dosra.
std::optional<std::pair<QString, QColor>> stageBadge(const SaleStage& s)
{
    // The first match wins, so a stage has at most one badge. The edit dialog excludes won with
    // lost but lets either go with Dosra: a stage that is both won and Dosra shows "Gagnée" alone.
    if (s.isWon)
        return std::make_pair(QStringLiteral("Gagnée"), theme::successGreen());
    if (s.isLost)
        return std::make_pair(QStringLiteral("Perdue"), theme::mutedGrey());
    if (s.isDosra)
        return std::make_pair(QStringLiteral("Prospects Dosra"), theme::infoBlue());
    return std::nullopt;
}

} // namespace

StagesScreen::StagesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    // Stays empty without a workspace, even if the caller supplied a repository. With a workspace,
    // the supplied repository is preferred to one built from the tenant id.
    std::optional<data::StageRepository> repository;
    if (m_deps.tenantId)
        repository = m_deps.repository ? *m_deps.repository : data::StageRepository(*m_deps.tenantId);
    m_controller = new automations::StagesController(std::move(repository), m_deps.canEdit, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Étapes de vente"), {}, nullptr, m_deps.showBack, this);
    // Connected only when a callback exists, because calling an empty std::function throws.
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);

    const PageBody body = pageBody(this, QStringLiteral("stagesLoading"));
    m_stack = body.stack;
    auto* none = wrappedText(ui::texts::aucuneEntreprise(), m_stack);
    none->setObjectName(QStringLiteral("stagesNoWorkspace"));
    none->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(none);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    // Room for the floating button.
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::fabRoom);
    column->setSpacing(theme::space::s);
    column->addWidget(stagesNote(
        QStringLiteral("Les étapes se lisent de haut en bas, comme l'entonnoir du tableau de bord. Faites glisser "
                       "pour réordonner. L'étape est LA classification du contact : elle alimente les filtres de la "
                       "boîte, les campagnes et le tableau de bord."),
        page, theme::text::label));
    if (!m_deps.canEdit) {
        auto* readOnly = stagesNote(QStringLiteral("Seuls les administrateurs peuvent modifier les étapes."), page,
                                    theme::text::label);
        readOnly->setObjectName(QStringLiteral("stagesReadOnly"));
        column->addWidget(readOnly);
    }

    m_list = new QListWidget(page);
    m_list->setObjectName(QStringLiteral("stagesList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Both scroll bars stay off because rebuildStages() gives the list the full height of its rows
    // and the surrounding scroll area does the scrolling.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Without edit rights the list keeps its default drag mode, so rows cannot be reordered and no
    // move reaches the controller.
    if (m_deps.canEdit) {
        m_list->setDragDropMode(QAbstractItemView::InternalMove);
        m_list->setDefaultDropAction(Qt::MoveAction);
    }
    // Qt reports the destination as the row before which the item lands, counted before the
    // removal. Dragging the first of three rows to the end gives start 0 and row 3, so the new
    // index is 2. Dragging the last one to the top gives start 2 and row 0, which needs no
    // correction.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // `row` counts the list with the moved row still in place.
                const int to = row > start ? row - 1 : row;
                // Queued because rowsMoved fires while the view is still handling the drop. A move
                // that led straight to stagesChanged would clear the list in the middle of that
                // work. With this as context, the pending call is dropped if the screen is
                // destroyed first.
                QMetaObject::invokeMethod(
                    this, [this, start, to] { m_controller->moveStage(start, to); }, Qt::QueuedConnection);
            });
    column->addWidget(m_list);

    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    column->addWidget(wrappedText(QStringLiteral("Motifs de perte"), page,
                                  QStringLiteral("font-size: %1px; font-weight: 700; margin-top: %2px;")
                                      .arg(theme::text::subtitle)
                                      .arg(theme::space::s)));
    column->addWidget(stagesNote(QStringLiteral("Demandés quand un dossier passe à une étape perdante. C'est la "
                                                "seule donnée qui dit pourquoi vous perdez."),
                                 page, theme::text::label));
    m_reasonChips = new QWidget(page);
    m_reasonChips->setObjectName(QStringLiteral("lostReasons"));
    // rebuildReasons() casts this widget's layout back to QGridLayout, so the two must change
    // together.
    auto* chips = new QGridLayout(m_reasonChips);
    chips->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    column->addWidget(m_reasonChips);
    column->addStretch(1);
    scroll->setWidget(readableColumn(page, scroll));
    m_stack->addWidget(scroll);
    layout->addWidget(body.widget, 1);

    // Child of the body rather than of a stacked page, so changing the page does not hide it.
    m_addStage = new QPushButton(icons::icon(u"add", Qt::white, 20), QStringLiteral("Étape"), body.widget);
    m_addStage->setObjectName(QStringLiteral("addStage"));
    theme::ZeryaTheme::makeFilled(m_addStage);
    connect(m_addStage, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    QWidget* corner = placeFloatingButton(body.grid, m_addStage);
    // Decided once, since neither the workspace nor the edit right changes during the life of the
    // screen.
    corner->setVisible(m_deps.tenantId.has_value() && m_deps.canEdit);

    // The rows are rebuilt before the page is chosen, so the list is already filled when it comes
    // into view.
    connect(m_controller, &automations::StagesController::stagesChanged, this, [this] {
        rebuildStages();
        refresh();
    });
    // The rows are left as they are here; refresh() just asks the controller again whether stages
    // are loaded and shows the list or the loading page accordingly.
    connect(m_controller, &automations::StagesController::stagesLost, this, &StagesScreen::refresh);
    connect(m_controller, &automations::StagesController::reasonsChanged, this, &StagesScreen::rebuildReasons);
    connect(m_controller, &automations::StagesController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    connect(m_controller, &automations::StagesController::settled, this, &StagesScreen::settled);
    // Started after the connections, so a signal emitted during start() is not missed. The two
    // calls that follow draw the first state without waiting for a signal: without a workspace,
    // that is what brings up the right page.
    m_controller->start();
    rebuildReasons();
    refresh();
}

StagesScreen::~StagesScreen() = default;

// An empty operator id matches no workspace, not even one whose id is an empty string. The result
// decides whether edit() offers the Dosra box.
bool StagesScreen::isHomeTenant() const
{
    return m_deps.tenantId && !m_deps.operatorTenantId.isEmpty() && *m_deps.tenantId == m_deps.operatorTenantId;
}

void StagesScreen::refresh()
{
    // The missing workspace is tested first, so that case never shows the loading page, whatever
    // the controller reports.
    if (!m_deps.tenantId)
        m_stack->setCurrentIndex(StagesNoWorkspacePage);
    else
        m_stack->setCurrentIndex(m_controller->stagesLoaded() ? StagesListPage : StagesLoadingPage);
}

// Builds the widget for one row. The click handlers capture the stage by value, because the
// reference points into the controller's list, which may be replaced while the row is still on
// screen. Without edit rights the row has no handle, no buttons and no tap action.
QWidget* StagesScreen::tile(const SaleStage& stage)
{
    auto* row = new TapFrame(m_list);
    row->setObjectName(QStringLiteral("stage_") + stage.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(theme::space::xs, theme::space::xs, theme::space::xs, theme::space::xs);
    if (m_deps.canEdit) {
        auto* handle = new QLabel(row);
        // The colour is read inside the callback, so each run uses the theme in force at that
        // time.
        theme::ZeryaTheme::follow(
            handle, [handle] { icons::setGlyph(handle, u"drag_indicator", theme::ZeryaTheme::current().hint, 22); });
        handle->setCursor(Qt::OpenHandCursor);
        layout->addWidget(handle);
    }
    auto* texts = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    auto* name = new QLabel(row);
    name->setObjectName(QStringLiteral("stageName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // Names wider than 280 pixels end in an ellipsis; the tooltip carries the whole name.
    name->setText(name->fontMetrics().elidedText(stage.name, Qt::ElideRight, 280));
    name->setToolTip(stage.name);
    titleRow->addWidget(name);
    if (const auto badge = stageBadge(stage)) {
        auto* label = new QLabel(badge->first, row);
        label->setObjectName(QStringLiteral("stageBadge"));
        // Each arg() fills the lowest-numbered marker left, not the leftmost. The colour therefore
        // goes to both %1 places, then the text size to %2 and the radius to %3, although %2 comes
        // first in the string.
        label->setStyleSheet(QStringLiteral("font-size: %2px; font-weight: 600; color: %1; border: 1px solid %1; "
                                            "border-radius: %3px; padding: 1px 6px;")
                                 .arg(theme::css(badge->second))
                                 .arg(theme::text::caption)
                                 .arg(theme::radius::m));
        titleRow->addWidget(label);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    // A description made of blanks counts as none and adds no empty line to the row.
    const QString description = stage.description.trimmed();
    if (!description.isEmpty()) {
        auto* desc = stagesNote(description, row, theme::text::hint);
        desc->setObjectName(QStringLiteral("stageDescription"));
        // Room for two lines plus 2 pixels: a line spacing of 16 gives 34. Longer text is clipped
        // in the row and can be read in full in the edit dialog.
        desc->setMaximumHeight(desc->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(desc);
    }
    layout->addLayout(texts, 1);
    if (m_deps.canEdit) {
        auto* editButton = new QToolButton(row);
        editButton->setObjectName(QStringLiteral("stageEdit"));
        theme::ZeryaTheme::follow(editButton, [editButton] {
            editButton->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().hint, 20));
        });
        editButton->setToolTip(QStringLiteral("Modifier"));
        editButton->setAutoRaise(true);
        connect(editButton, &QToolButton::clicked, this, [this, stage] { edit(stage); });
        layout->addWidget(editButton);
        auto* deleteButton = new QToolButton(row);
        deleteButton->setObjectName(QStringLiteral("stageDelete"));
        deleteButton->setIcon(icons::icon(u"delete", theme::brandRed(), 20));
        deleteButton->setToolTip(QStringLiteral("Supprimer"));
        deleteButton->setAutoRaise(true);
        connect(deleteButton, &QToolButton::clicked, this, [this, stage] { confirmDelete(stage); });
        layout->addWidget(deleteButton);
        // Tapping the row opens the same dialog as the pencil button.
        row->onTap = [this, stage] { edit(stage); };
    }
    return row;
}

// Starts over from the controller's list instead of patching rows. After a drag, the order shown
// is therefore the controller's, whatever the view had done with the moved row.
void StagesScreen::rebuildStages()
{
    m_list->clear();
    // Adds up the row heights to size the list: three rows of 48 pixels give 144, plus 4, so 148.
    // An empty pipeline leaves a strip of 4 pixels.
    int height = 0;
    for (const SaleStage& stage : m_controller->stages()) {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        // It must be in the list before setItemWidget() can attach a row to it.
        auto* item = new QListWidgetItem(m_list);
        QWidget* row = tile(stage);
        // The item does not take its size from the attached widget, so the row's size hint has to
        // be copied over or the row would be cut to the height of an empty text item.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        height += row->sizeHint().height();
    }
    // The page scrolls, not the list.
    m_list->setFixedHeight(height + 4);
}

// Refills the chip grid from the controller's reasons, then puts the add button in the next free
// cell.
void StagesScreen::rebuildReasons()
{
    auto* grid = static_cast<QGridLayout*>(m_reasonChips->layout());
    clearLayout(grid);
    // Asked once per rebuild. The controller decides this separately from canEdit, so the add
    // button can be present while the crosses are not.
    const bool removable = m_controller->canRemoveReasons();
    constexpr int kPerRow = 3;
    // Running cell number, turned into a row and a column three to a line: the fifth reason has at
    // = 4 and lands in row 1, column 1. After the loop it points to the cell for the add button,
    // so three reasons put that button at row 1, column 0.
    int at = 0;
    const auto chipStyle = [](const theme::ThemeData& t) {
        // The selector names the chip, so the border is not inherited by the label inside it,
        // which is a QFrame too.
        return QStringLiteral("#reasonChip { border: 1px solid %1; border-radius: %2px; }")
            .arg(theme::css(t.divider))
            .arg(theme::radius::pill);
    };
    for (const QString& reason : m_controller->reasons()) {
        auto* chip = new QFrame(m_reasonChips);
        chip->setObjectName(QStringLiteral("reasonChip"));
        theme::ZeryaTheme::styleWith(chip, chipStyle);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(theme::space::s, theme::space::xxs, theme::space::xs, theme::space::xxs);
        auto* text = new QLabel(reason, chip);
        text->setObjectName(QStringLiteral("reasonText"));
        row->addWidget(text);
        if (removable) {
            auto* cross = new QToolButton(chip);
            cross->setObjectName(QStringLiteral("reasonRemove"));
            theme::ZeryaTheme::follow(
                cross, [cross] { cross->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 16)); });
            cross->setAutoRaise(true);
            // The reason is captured by value because the loop's reference does not outlive this
            // pass.
            connect(cross, &QToolButton::clicked, this, [this, reason] { m_controller->removeReason(reason); });
            row->addWidget(cross);
        }
        grid->addWidget(chip, at / kPerRow, at % kPerRow);
        ++at;
    }
    if (m_deps.canEdit && m_controller->hasWorkspace()) {
        auto* add = new QPushButton(icons::icon(u"add", theme::brandRed(), 16), QStringLiteral("Ajouter"),
                                    m_reasonChips);
        add->setObjectName(QStringLiteral("reasonAdd"));
        theme::ZeryaTheme::makeOutlined(add);
        connect(add, &QPushButton::clicked, this, [this] { askReason(); });
        grid->addWidget(add, at / kPerRow, at % kPerRow);
    }
}

// Not a coroutine itself: it returns the controller's task, so awaiting it is awaiting the
// controller's own work. The four methods below do the same, and the dialogs call the controller
// directly instead.
QCoro::Task<void> StagesScreen::saveStage(std::optional<SaleStage> existing, StageDraft draft)
{
    return m_controller->saveStage(std::move(existing), std::move(draft));
}

QCoro::Task<void> StagesScreen::deleteStage(SaleStage stage)
{
    return m_controller->deleteStage(std::move(stage));
}

QCoro::Task<void> StagesScreen::moveStage(int from, int to)
{
    return m_controller->moveStage(from, to);
}

QCoro::Task<void> StagesScreen::addReason(QString reason)
{
    return m_controller->addReason(std::move(reason));
}

QCoro::Task<void> StagesScreen::removeReason(QString reason)
{
    return m_controller->removeReason(std::move(reason));
}

// Opens the form for a new stage, or for an existing one when given. The stage is taken by value
// so that it lives in the coroutine frame while the dialog is open; a reference could dangle by
// then.
QCoro::Task<void> StagesScreen::edit(std::optional<SaleStage> stage)
{
    // Becomes null if the screen is destroyed while the dialog is open, which the check after the
    // wait relies on.
    QPointer<StagesScreen> self(this);
    QDialog* dialog = alertDialog(this, QStringLiteral("stageDialog"),
                                  stage ? QStringLiteral("Modifier l'étape") : QStringLiteral("Nouvelle étape"));
    // Relies on alertDialog() giving the dialog a vertical box layout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    lay->addWidget(new QLabel(QStringLiteral("Nom de l'étape"), dialog));
    auto* name = new QLineEdit(stage ? stage->name : QString(), dialog);
    name->setObjectName(QStringLiteral("stageNameField"));
    name->setPlaceholderText(QStringLiteral("ex. Devis envoyé"));
    lay->addWidget(name);
    lay->addWidget(new QLabel(QStringLiteral("Description (facultatif)"), dialog));
    auto* description = new QPlainTextEdit(stage ? stage->description : QString(), dialog);
    description->setObjectName(QStringLiteral("stageDescriptionField"));
    description->setPlaceholderText(
        QStringLiteral("Quand un contact entre ici, ce qu'on y fait, et ce qui le fait passer à l'étape suivante.\n"
                       "ex. « On connaît son secteur, son mode de gestion et sa commune. Sort d'ici dès l'envoi "
                       "du pitch. »"));
    // The field may take from three to five lines plus 12 pixels: a line spacing of 16 gives 60 to
    // 92.
    const int line = description->fontMetrics().lineSpacing();
    description->setMinimumHeight(line * 3 + 12);
    description->setMaximumHeight(line * 5 + 12);
    lay->addWidget(description);
    auto* counter = new QLabel(dialog);
    counter->setObjectName(QStringLiteral("stageDescriptionCounter"));
    counter->setAlignment(Qt::AlignRight);
    theme::ZeryaTheme::setTextRole(counter, theme::TextRole::hint);
    counter->setStyleSheet(QStringLiteral("font-size: %1px;").arg(theme::text::caption));
    lay->addWidget(counter);
    // Keeps the text within the limit and updates the counter. Setting the cut text fires
    // textChanged again, so this runs once more inside itself, but that pass finds 600 units and
    // stops there. setPlainText() puts the cursor at the start, hence the move to the end. The cut
    // drops the tail, even when the extra text was typed in the middle.
    const auto count = [description, counter] {
        QString text = description->toPlainText();
        if (text.size() > kDescriptionMax) {
            text.truncate(kDescriptionMax);
            description->setPlainText(text);
            description->moveCursor(QTextCursor::End);
        }
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kDescriptionMax));
    };
    connect(description, &QPlainTextEdit::textChanged, dialog, count);
    // The first text was set before the connection, so the counter needs one explicit run. A
    // stored description above the limit is cut here, on opening.
    count();

    // Appends a check box and its note to the dialog at the moment of the call, so the order of
    // the calls is the order on screen.
    const auto box = [dialog, lay](const QString& objectName, const QString& label, const QString& note, bool on) {
        auto* check = new QCheckBox(label, dialog);
        check->setObjectName(objectName);
        check->setChecked(on);
        lay->addWidget(check);
        lay->addWidget(stagesNote(note, dialog, theme::text::caption));
        return check;
    };
    QCheckBox* won = box(QStringLiteral("stageWon"), QStringLiteral("Étape gagnante"),
                         QStringLiteral("Déclare la conversion : la fiche CRM passe en Client"),
                         stage && stage->isWon);
    QCheckBox* lost = box(QStringLiteral("stageLost"), QStringLiteral("Étape perdante"),
                          QStringLiteral("Demande un motif de perte"), stage && stage->isLost);
    // Stays null outside the operator's own workspace, and read must allow for that.
    QCheckBox* dosra = nullptr;
    if (isHomeTenant())
        dosra = box(QStringLiteral("stageDosra"), QStringLiteral("Étape des prospects Dosra"),
                    QStringLiteral("Chaque création de compte Dosra place automatiquement le contact à cette étape"),
                    stage && stage->isDosra);
    // Winning and losing exclude each other.
    connect(won, &QCheckBox::toggled, dialog, [lost](bool on) {
        // Acts on switching on only. Clearing the other box makes it emit toggled(false), which
        // its handler ignores, so the two cannot call each other in a loop, and both may stay off.
        if (on)
            lost->setChecked(false);
    });
    connect(lost, &QCheckBox::toggled, dialog, [won](bool on) {
        if (on)
            won->setChecked(false);
    });

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("stageCancel"), QStringLiteral("Annuler"));
    auto* save = addDialogAction(actions, dialog, QStringLiteral("stageSave"), QStringLiteral("Enregistrer"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    name->setFocus();

    // Shared between the coroutine and read, which copies the field values out. The fields belong
    // to the dialog, so nothing after the wait touches them.
    auto draft = std::make_shared<StageDraft>();
    // Outside the operator's workspace there is no Dosra box, so the old flag is carried over.
    // Editing a Dosra stage there keeps it true, and a new stage gets false.
    const bool keepDosra = stage && stage->isDosra;
    const std::function<void(int)> read = [draft, name, description, won, lost, dosra, keepDosra](int) {
        draft->name = name->text();
        draft->description = description->toPlainText();
        draft->isWon = won->isChecked();
        draft->isLost = lost->isChecked();
        draft->isDosra = dosra ? dosra->isChecked() : keepDosra;
    };
    const int result = co_await runAlertDialog(dialog, read);
    // The screen may have gone during the wait, so this comes before any use of m_controller.
    endIfGone(self);
    if (result != QDialog::Accepted)
        co_return;
    // The task is not awaited; success or failure comes back through the controller's signals. An
    // empty stage tells it to create, a filled one to change that stage.
    m_controller->saveStage(stage, *draft);
}

// Asks before deleting. The stage is held by value for the whole wait, so the one deleted is the
// one named in the question, even if the list was rebuilt meanwhile.
QCoro::Task<void> StagesScreen::confirmDelete(SaleStage stage)
{
    QPointer<StagesScreen> self(this);
    const bool confirmed = co_await confirmAlert(
        this, QStringLiteral("stageDelete"), QStringLiteral("Supprimer « ") + stage.name + QStringLiteral(" » ?"),
        QStringLiteral("Les conversations déjà placées à cette étape la conserveront jusqu'à ce qu'on les déplace. "
                       "Rien n'est perdu."));
    endIfGone(self);
    if (!confirmed)
        co_return;
    m_controller->deleteStage(stage);
}

// Same pattern as edit(): the text is copied out through read, then the screen is checked, then
// the result.
QCoro::Task<void> StagesScreen::askReason()
{
    QPointer<StagesScreen> self(this);
    QDialog* dialog = alertDialog(this, QStringLiteral("reasonDialog"), QStringLiteral("Nouveau motif"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("reasonField"));
    field->setPlaceholderText(QStringLiteral("ex. Délai de livraison trop long"));
    lay->addWidget(field);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("reasonCancel"), QStringLiteral("Annuler"));
    auto* add = addDialogAction(actions, dialog, QStringLiteral("reasonConfirm"), QStringLiteral("Ajouter"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(add, &QPushButton::clicked, dialog, &QDialog::accept);
    // Return in the field confirms just like the "Ajouter" button.
    connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    lay->addLayout(actions);
    field->setFocus();
    auto text = std::make_shared<QString>();
    const std::function<void(int)> read = [text, field](int) { *text = field->text(); };
    const int result = co_await runAlertDialog(dialog, read);
    endIfGone(self);
    if (result != QDialog::Accepted)
        co_return;
    m_controller->addReason(*text);
}

} // namespace zerya::ui
