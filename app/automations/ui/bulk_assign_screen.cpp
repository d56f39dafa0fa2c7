/*
 * Lets an administrator hand a batch of conversations to one agent, with a count required before
 * the assignment can be launched. Once the page is built, load fetches the branches and then the
 * team. The setters store the criteria and drop the current count, and refresh redraws the widgets
 * from the member state. Counting and assigning share run, which sends the same criteria to one
 * cloud function and differs only by the dryRun flag. The apply button stays disabled until a
 * count finds something to change, and confirmApply then asks before calling run(false).
 */
#include "automations/ui/bulk_assign_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "platform/cloud/cloud_app.h"
#include "sync/data/collaboration_repository.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The two subtitles of the switch: refresh shows the first while only unassigned records are
// targeted, the second otherwise.
const QString kBulkOnlyOn = QStringLiteral("Le travail déjà en cours chez vos collègues est préservé.");
const QString kBulkOnlyOff = QStringLiteral("⚠️ Les fiches déjà suivies par un autre agent changeront de main.");

// One row of the scope list. `value` is the key kept in m_scope and sent to the cloud function, so
// it can't be renamed on this side alone; `text` is only shown.
struct BulkScope {
    const char* value;
    QString text;
};

// Built on the first call, then shared. Rows are found by their key and not by position, so their
// order here only decides the order on screen.
const QList<BulkScope>& bulkScopes()
{
    static const QList<BulkScope> scopes{
        {"none", QStringLiteral("Sans succursale")},
        {"is", QStringLiteral("D'une succursale précise")},
        {"not", QStringLiteral("Toutes SAUF une succursale")},
        {"all", QStringLiteral("Toutes les conversations")},
    };
    return scopes;
}

// True for the two scopes that need a branch. refresh uses it to show the city row and run uses it
// to send the city, so what is visible and what is sent follow the same rule.
bool bulkNamesBranch(const QString& scope)
{
    return scope == QLatin1String("is") || scope == QLatin1String("not");
}

// Blue-grey, translucent: reads on both looks.
const QColor kBulkCountTint = theme::translucent(theme::neutralBlueGrey(), 0x26);

// The object name also serves style sheets with an id selector. With an empty `style` no sheet is
// set at all.
QLabel* bulkText(const QString& text, const QString& name, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// Grey text at `pixels`, in the hint colour of the look of the moment.
QLabel* bulkNote(const QString& text, const QString& name, QWidget* parent, int pixels)
{
    auto* label = bulkText(text, name, parent);
    // The colour comes from the text role; the sheet set below for other sizes carries a font size
    // only, so it does not pin a colour.
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    if (pixels != theme::text::hint)
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    return label;
}

// Selects by item data. No value gives index -1, and so does a value absent from the list, since
// findData returns -1 then: the box shows no choice rather than a wrong one.
void bulkSelect(QComboBox* box, const std::optional<QString>& value)
{
    box->setCurrentIndex(value ? box->findData(*value) : -1);
}

} // namespace

// Reads the function's reply, for a dry run and a real one alike. With changed 12, matched 40 and
// skippedAssigned 28, the box announces 40 targeted, 12 really modified and 28 preserved.
BulkAssignScreen::Count BulkAssignScreen::Count::fromResult(const QVariantMap& result)
{
    return Count{int(values::integer(result, QStringLiteral("changed"))),
                 int(values::integer(result, QStringLiteral("matched"))),
                 int(values::integer(result, QStringLiteral("skippedAssigned")))};
}

// Builds every widget before load is started, because load ends in fillLists and refresh, which
// use them.
BulkAssignScreen::BulkAssignScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("bulkAssignScreen"));
    // A store given by the caller wins. Without one and without a cloud app the pointer stays
    // null, and the test at the end of the constructor then skips load.
    if (!m_deps.documents && cloud::hasCloudApp())
        m_deps.documents = cloud::cloudServices().documents;
    // Filled here because run dereferences this optional without testing it.
    if (!m_deps.functions)
        m_deps.functions.emplace();
    if (m_deps.user)
        m_tenantId = m_deps.user->tenantId;

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Assignation en masse"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);
    // A signed-in user of a tenant who isn't an administrator gets the bar and this message only.
    // The return comes before the stack and the form are created, which is why refresh tests
    // m_stack first.
    if (m_deps.user && !m_tenantId.isEmpty() && !m_deps.user->isAdmin()) {
        auto* refusal = bulkText(ui::texts::reserveAdministrateur(), QStringLiteral("bulkAssignMessage"), this);
        refusal->setAlignment(Qt::AlignCenter);
        lay->addWidget(refusal, 1);
        return;
    }

    m_stack = new QStackedWidget(this);
    lay->addWidget(m_stack, 1);
    auto* loadingPage = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    auto* ring = new ProgressRing(32, 3, loadingPage);
    ring->setObjectName(QStringLiteral("bulkAssignLoading"));
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    // Page 0 is the ring and the form added further down is page 1; refresh switches by these
    // indexes, so the order of the two addWidget calls matters.
    m_stack->addWidget(loadingPage);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* form = new QWidget(scroll);
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::s);
    v->addWidget(bulkNote(QStringLiteral("Confier d'un coup un lot de conversations à un agent, selon leur succursale. "
                                         "Comptez d'abord : vous verrez exactement combien de fiches bougeront."),
                          QStringLiteral("bulkAssignIntro"), form, theme::text::label));
    const QString sectionCss = QStringLiteral("font-size: %1px; font-weight: 700; margin-top: %2px;")
                                   .arg(theme::text::subtitle)
                                   .arg(theme::space::s);
    v->addWidget(bulkText(QStringLiteral("Conversations visées"), QStringLiteral("bulkAssignTargets"), form, sectionCss));
    m_scopeBox = new DropDown(form);
    m_scopeBox->setObjectName(QStringLiteral("bulkAssignScope"));
    for (const BulkScope& s : bulkScopes())
        m_scopeBox->addItem(s.text, QString::fromLatin1(s.value));
    v->addWidget(m_scopeBox);

    // The box and its note share one container, so refresh hides both at once when the scope names
    // no branch.
    m_cityRow = new QWidget(form);
    auto* cityLayout = new QVBoxLayout(m_cityRow);
    cityLayout->setContentsMargins(0, 0, 0, 0);
    cityLayout->addWidget(new QLabel(QStringLiteral("Succursale"), m_cityRow));
    m_cityBox = new DropDown(m_cityRow);
    m_cityBox->setObjectName(QStringLiteral("bulkAssignCity"));
    cityLayout->addWidget(m_cityBox);
    m_notNote = bulkNote(QStringLiteral("Les fiches SANS succursale sont incluses : elles ne sont pas de cette "
                                        "succursale non plus."),
                         QStringLiteral("bulkAssignNotNote"), m_cityRow, theme::text::hint);
    cityLayout->addWidget(m_notNote);
    v->addWidget(m_cityRow);

    v->addWidget(bulkText(QStringLiteral("Confier à"), QStringLiteral("bulkAssignTo"), form, sectionCss));
    m_agentBox = new DropDown(form);
    m_agentBox->setObjectName(QStringLiteral("bulkAssignAgent"));
    m_agentBox->setPlaceholderText(QStringLiteral("Choisir un agent"));
    v->addWidget(m_agentBox);

    auto* onlyRow = new QHBoxLayout;
    auto* onlyTexts = new QVBoxLayout;
    onlyTexts->addWidget(new QLabel(QStringLiteral("Ne toucher qu'aux fiches sans agent"), form));
    m_onlySubtitle = bulkNote(kBulkOnlyOn, QStringLiteral("bulkAssignOnlySubtitle"), form, theme::text::hint);
    onlyTexts->addWidget(m_onlySubtitle);
    onlyRow->addLayout(onlyTexts, 1);
    m_onlySwitch = new ToggleSwitch(form);
    m_onlySwitch->setObjectName(QStringLiteral("bulkAssignOnlyUnassigned"));
    m_onlySwitch->setChecked(true);
    onlyRow->addWidget(m_onlySwitch);
    v->addLayout(onlyRow);

    m_errorBox = bulkText(QString(), QStringLiteral("bulkAssignError"), form,
                          QStringLiteral("background: %1; color: %2; border-radius: %3px; padding: %4px;")
                              .arg(theme::css(theme::brandRed(0.12)), theme::css(theme::brandRed()))
                              .arg(theme::radius::m)
                              .arg(theme::space::s));
    v->addWidget(m_errorBox);

    m_countBox = new QWidget(form);
    m_countBox->setObjectName(QStringLiteral("bulkAssignCountBox"));
    m_countBox->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the tint and the rounded corners on the box itself; without it the
    // labels inside would take them too.
    m_countBox->setStyleSheet(QStringLiteral("#bulkAssignCountBox { background: %1; border-radius: %2px; }")
                                  .arg(theme::css(kBulkCountTint))
                                  .arg(theme::radius::m));
    auto* countLayout = new QVBoxLayout(m_countBox);
    m_countTitle = bulkText(QString(), QStringLiteral("bulkAssignCountTitle"), m_countBox,
                            QStringLiteral("font-weight: 700;"));
    m_countDetail = bulkText(QString(), QStringLiteral("bulkAssignCountDetail"), m_countBox);
    countLayout->addWidget(m_countTitle);
    countLayout->addWidget(m_countDetail);
    v->addWidget(m_countBox);

    m_countButton = new QPushButton(QStringLiteral("Compter"), form);
    m_countButton->setObjectName(QStringLiteral("bulkAssignCount"));
    theme::ZeryaTheme::makeOutlined(m_countButton);
    v->addWidget(m_countButton);
    m_applyButton = new QPushButton(icons::icon(u"group", theme::onBrandRed(), 18), QStringLiteral("Assigner"), form);
    m_applyButton->setObjectName(QStringLiteral("bulkAssignApply"));
    theme::ZeryaTheme::makeFilled(m_applyButton);
    v->addWidget(m_applyButton);
    m_note = bulkNote(QString(), QStringLiteral("bulkAssignNote"), form, theme::text::hint);
    m_note->setAlignment(Qt::AlignCenter);
    v->addWidget(m_note);
    v->addStretch(1);
    scroll->setWidget(readableColumn(form, scroll));
    m_stack->addWidget(scroll);

    // activated and, for the switch, clicked are emitted on user action only. refresh can
    // therefore set indexes and the checked state without coming back into the setters, which call
    // refresh themselves.
    connect(m_scopeBox, &QComboBox::activated, this, [this](int index) {
        setScope(index < 0 ? QStringLiteral("none") : m_scopeBox->itemData(index).toString());
    });
    connect(m_cityBox, &QComboBox::activated, this, [this](int index) {
        setCity(index < 0 ? std::nullopt : std::optional<QString>(m_cityBox->itemData(index).toString()));
    });
    connect(m_agentBox, &QComboBox::activated, this, [this](int index) {
        setAgent(index < 0 ? std::nullopt : std::optional<QString>(m_agentBox->itemData(index).toString()));
    });
    connect(m_onlySwitch, &QCheckBox::clicked, this, [this](bool on) { setOnlyUnassigned(on); });
    // The returned task is dropped here: a QCoro task starts at once and carries on without being
    // awaited. The settled signal tells when it is over.
    connect(m_countButton, &QPushButton::clicked, this, [this] { run(true); });
    connect(m_applyButton, &QPushButton::clicked, this, [this] { confirmApply(); });

    // The count button's icon takes the colours of the look of the moment.
    theme::ZeryaTheme::follow(m_countButton, [this] { refresh(); });
    if (!m_tenantId.isEmpty() && m_deps.documents)
        load();
}

BulkAssignScreen::~BulkAssignScreen() = default;

// Reads the branches, then the team, and stores them only when both reads succeed, so the two
// lists are never filled by halves. On a failure the form still opens, with the error shown and
// nothing new in the lists.
QCoro::Task<void> BulkAssignScreen::load()
{
    // Copies held in the coroutine's own frame, so the reads don't go back to the members after a
    // suspension.
    const QString tenantId = m_tenantId;
    const std::shared_ptr<cloud::DocumentStore> documents = m_deps.documents;
    const data::CityRepository cities(tenantId, documents);
    const Attempt<QList<models::City>> branches = co_await attempt(this, cities.fetch());
    if (branches) {
        const data::CollaborationRepository team(tenantId, documents);
        const Attempt<QList<data::TeamMember>> found = co_await attempt(this, team.teamMembers());
        if (found) {
            m_branches = *branches;
            m_members.clear();
            for (const data::TeamMember& m : *found)
                m_members << Member{m.name, m.uid};
            // The first branch is preselected, so a scope that names a branch starts with one;
            // with no branches the city stays unset. The agent gets no such default and has to be
            // chosen.
            m_city = m_branches.isEmpty() ? std::nullopt : std::optional<QString>(m_branches.first().name);
        } else {
            m_error = failureText(found.error());
        }
    } else {
        m_error = failureText(branches.error());
    }
    // Set on success and failure alike, otherwise the ring would never give way to the form. The
    // lists are filled before refresh because its selections search them by data.
    m_loading = false;
    fillLists();
    refresh();
    emit loaded();
}

// Rebuilds both boxes from the members. Clearing and adding items can move the current index, so
// the caller runs refresh afterwards to restore the selection from m_city and m_agent.
void BulkAssignScreen::fillLists()
{
    m_cityBox->clear();
    for (const models::City& c : m_branches)
        m_cityBox->addItem(c.name, c.name);
    m_agentBox->clear();
    for (const Member& m : m_members)
        m_agentBox->addItem(m.name, m.uid);
}

// A count only holds for the criteria it was made with, so each setter ends here: dropping it
// disables the apply button until the next count. An error on display is left alone; the next run
// clears it.
void BulkAssignScreen::invalidate()
{
    m_count.reset();
    refresh();
}

// An empty scope falls back to "none", so the function is never sent a blank one.
void BulkAssignScreen::setScope(const QString& scope)
{
    m_scope = scope.isEmpty() ? QStringLiteral("none") : scope;
    invalidate();
}

void BulkAssignScreen::setCity(const std::optional<QString>& city)
{
    m_city = city;
    invalidate();
}

// No value means no agent chosen; run then refuses with a message instead of calling the function.
void BulkAssignScreen::setAgent(const std::optional<QString>& uid)
{
    m_agent = uid;
    invalidate();
}

void BulkAssignScreen::setOnlyUnassigned(bool only)
{
    m_onlyUnassigned = only;
    invalidate();
}

// Sets the widgets from the member state and changes none of it, so it can be called at any time,
// including when the look changes.
void BulkAssignScreen::refresh()
{
    if (!m_stack)
        return;
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    bulkSelect(m_scopeBox, m_scope);
    bulkSelect(m_cityBox, m_city);
    bulkSelect(m_agentBox, m_agent);
    m_cityRow->setVisible(bulkNamesBranch(m_scope));
    m_notNote->setVisible(m_scope == QLatin1String("not"));
    m_onlySwitch->setChecked(m_onlyUnassigned);
    m_onlySubtitle->setText(m_onlyUnassigned ? kBulkOnlyOn : kBulkOnlyOff);
    m_errorBox->setVisible(m_error.has_value());
    m_errorBox->setText(m_error.value_or(QString()));
    m_countBox->setVisible(m_count.has_value());
    if (m_count) {
        m_countTitle->setText(QString::number(m_count->matched) + QStringLiteral(" conversation(s) ciblée(s)"));
        QString detail = QString::number(m_count->changed) + QStringLiteral(" seront réellement modifiée(s)");
        // The skipped part appears from 1 upwards: with 12 changed and 0 skipped the line stops
        // after the 12.
        if (m_count->skippedAssigned >= 1)
            detail += QStringLiteral(" · ") + QString::number(m_count->skippedAssigned)
                      + QStringLiteral(" déjà assignée(s), préservée(s)");
        m_countDetail->setText(detail);
    }
    const QColor accent = theme::ZeryaTheme::current().primary;
    m_countButton->setIcon(m_busy ? QIcon(ProgressRing::frame(18, 2, accent, 0)) : icons::icon(u"calculate", accent, 18));
    m_countButton->setEnabled(!m_busy);
    // Needs a count that changes something: 40 matched but 0 changed leaves the button disabled,
    // as there would be nothing to assign.
    m_applyButton->setEnabled(!m_busy && m_count && m_count->changed != 0);
    m_note->setText(m_count ? QStringLiteral("Le décompte se remet à zéro dès qu'un critère change.")
                            : QStringLiteral("Comptez d'abord pour débloquer l'assignation."));
}

// Sends the criteria as a count (`dryRun` true) or as the real assignment. A call made while
// another is running returns without emitting settled; every other path that runs to its end emits
// it after refresh, so listeners find the widgets up to date.
QCoro::Task<void> BulkAssignScreen::run(bool dryRun)
{
    if (m_busy)
        co_return;
    if (!m_agent) {
        m_error = QStringLiteral("Choisissez l'agent à qui confier ces fiches.");
        refresh();
        emit settled();
        co_return;
    }
    // Raised before the first suspension, so a second click during the call is turned away by the
    // test at the top.
    m_busy = true;
    m_error.reset();
    refresh();

    QVariantMap args;
    args.insert(QStringLiteral("scope"), m_scope);
    // The key is left out for "none" and "all". For "is" and "not" it is always present, as an
    // explicit null when no city is selected.
    if (bulkNamesBranch(m_scope))
        args.insert(QStringLiteral("city"), m_city ? QVariant(*m_city) : QVariant::fromValue(nullptr));
    args.insert(QStringLiteral("agentUid"), *m_agent);
    args.insert(QStringLiteral("onlyUnassigned"), m_onlyUnassigned);
    args.insert(QStringLiteral("dryRun"), dryRun);
    // A copy in the coroutine's frame, which lives as long as the call does.
    const data::CallableClient functions = *m_deps.functions;
    const Attempt<QVariantMap> result =
        co_await attempt(this, functions.call(QStringLiteral("bulkAssignConversations"), args));
    if (result) {
        // A failed call skips this, so an earlier count that is still held stays on screen next to
        // the error.
        m_count = Count::fromResult(*result);
        m_busy = false;
        if (!dryRun) {
            // Read before the reset, which would lose it. The message gives the number returned by
            // the real run, not the one counted beforehand, and dropping the count means a new one
            // is needed before assigning again.
            const int changed = m_count->changed;
            m_count.reset();
            SnackBar::success(this, QString::number(changed) + QStringLiteral(" conversation(s) assignée(s) ✅"));
        }
    } else {
        m_error = failureText(result.error());
        m_busy = false;
    }
    refresh();
    emit settled();
}

// Asks for confirmation with the figures of the last count, then starts the real run. Without a
// count, or during a call, it does nothing.
QCoro::Task<void> BulkAssignScreen::confirmApply()
{
    if (!m_count || m_busy)
        co_return;
    const Count count = *m_count;
    // Stays as the wording when the chosen uid matches no loaded member.
    QString name = QStringLiteral("cet agent");
    for (const Member& m : m_members)
        if (m_agent && m.uid == *m_agent) {
            name = m.name;
            break;
        }
    // Follows the switch: when only unassigned records are targeted it states how many are left
    // alone, 28 for instance; otherwise it warns that ongoing work changes hands.
    const QString warning =
        m_onlyUnassigned
            ? QStringLiteral("Les ") + QString::number(count.skippedAssigned)
                  + QStringLiteral(" fiche(s) déjà assignées à quelqu'un ne seront pas touchées.")
            : QStringLiteral("⚠️ Les fiches déjà assignées à un autre agent seront RÉASSIGNÉES : le travail en cours "
                             "change de main.");
    QDialog* dialog = alertDialog(this, QStringLiteral("bulkAssignConfirm"),
                                  QStringLiteral("Assigner ") + QString::number(count.changed)
                                      + QStringLiteral(" conversation(s) ?"));
    auto* text = new QLabel(QStringLiteral("Elles seront confiées à ") + name + QStringLiteral(".\n\n") + warning
                                + QStringLiteral("\n\nCette opération ne se défait pas d'un bouton."),
                            dialog);
    text->setObjectName(QStringLiteral("bulkAssignConfirmText"));
    text->setWordWrap(true);
    dialog->layout()->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("bulkAssignConfirmCancel"), QStringLiteral("Annuler"));
    auto* confirm = addDialogAction(actions, dialog, QStringLiteral("bulkAssignConfirmYes"), QStringLiteral("Assigner"));
    // The cast relies on alertDialog giving the dialog a vertical box layout: addLayout belongs to
    // QBoxLayout, not to the QLayout that layout() returns.
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // An empty callback, since the answer is taken from the returned number alone. As a named
    // local it lasts across the suspension.
    const std::function<void(int)> nothingToRead;
    const int answer = co_await guarded(this, runAlertDialog(dialog, nothingToRead));
    // Only the confirm button is wired to accept, so cancelling or dismissing the dialog leaves
    // everything as it was, count included.
    if (answer != QDialog::Accepted)
        co_return;
    // run tests m_busy and the agent again and builds its arguments from the members at this
    // moment.
    co_await run(false);
}

} // namespace zerya::ui
