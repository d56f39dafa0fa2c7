/*
 * Lists a workspace's contract templates and starts their editing, their deletion and the contract
 * settings. The constructor builds the page and subscribes to the repository, but only for a user
 * with a workspace id. Each list that arrives replaces m_templates, and redraw() builds the rows
 * from it again. A click hands a copy of its template to edit() or confirmDelete(). Neither of
 * these changes m_templates: the rows follow the subscription alone.
 */
#include "contracts/ui/contract_templates_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "contracts/services/contract_fonts.h"
#include "contracts/ui/contract_settings_sheet.h"
#include "contracts/ui/contract_ui_parts.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

// A new template gives a map with tenantId alone. An edited one adds four more entries with its
// current values, so the page that receives the map doesn't need this screen's list.
QVariantMap contractEditorParams(const QString& tenantId, const std::optional<models::ContractTemplate>& edited)
{
    QVariantMap params{{QStringLiteral("tenantId"), tenantId}};
    if (edited) {
        params.insert(QStringLiteral("templateId"), edited->id);
        params.insert(QStringLiteral("templateName"), edited->name);
        params.insert(QStringLiteral("deltaJson"), edited->deltaJson);
        params.insert(QStringLiteral("withHeader"), edited->withHeader);
    }
    return params;
}

ContractTemplatesScreen::ContractTemplatesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("contractTemplatesScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // Both an absent user and a user with an empty workspace id count as not ready: the bar then
    // has no options menu and the page shows a message in place of the list.
    const bool ready = m_deps.user && !m_deps.user->tenantId.isEmpty();
    QList<QWidget*> actions;
    if (ready) {
        auto* options = new QToolButton(this);
        options->setObjectName(QStringLiteral("contractTemplatesOptions"));
        options->setToolTip(QStringLiteral("Options"));
        options->setAutoRaise(true);
        setContractIcon(options, u"more_vert", 22, &theme::ThemeData::appBarForeground);
        options->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(options);
        QAction* stamp = menu->addAction(QStringLiteral("Cachet et signature de l'entreprise"));
        setContractIcon(stamp, u"approval", 20);
        stamp->setObjectName(QStringLiteral("contractTemplatesSettings"));
        stamp->setToolTip(QStringLiteral("Posés d'avance sur chaque contrat émis"));
        stamp->setStatusTip(QStringLiteral("Posés d'avance sur chaque contrat émis"));
        connect(stamp, &QAction::triggered, this, [this] { openSettings(); });
        options->setMenu(menu);
        actions << options;
    }
    auto* bar = new ZeryaAppBar(QStringLiteral("Modèles de contrat"), actions, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        // The callback is optional, and calling an empty std::function would throw.
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);
    if (!ready) {
        auto* none = new QLabel(ui::texts::aucuneEntreprise(), this);
        none->setObjectName(QStringLiteral("contractTemplatesMessage"));
        none->setAlignment(Qt::AlignCenter);
        lay->addWidget(none, 1);
        // Leaving here keeps m_repository, m_stack and m_list null. redraw(), confirmDelete() and
        // openSettings() test for that before they do anything.
        return;
    }
    m_repository = std::make_shared<const data::ContractRepository>(m_deps.user->tenantId, m_deps.documents);
    services::loadContractFonts();

    const PageBody page = pageBody(this, QStringLiteral("contractTemplatesLoading"));
    m_stack = page.stack;
    lay->addWidget(page.widget, 1);
    auto* scroll = new QScrollArea(page.stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_listBox = new QWidget(scroll);
    m_listBox->setObjectName(QStringLiteral("contractTemplatesList"));
    m_list = new QVBoxLayout(m_listBox);
    m_list->setContentsMargins(0, 0, 0, theme::space::fabRoom); // room for the floating button
    m_list->setSpacing(0);
    scroll->setWidget(readableColumn(m_listBox, scroll));
    // The list has to be page 1 of this stack, since redraw() shows index 0 until the first
    // delivery and index 1 from then on.
    page.stack->addWidget(scroll);

    auto* add = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouveau modèle"),
                                page.widget);
    add->setObjectName(QStringLiteral("contractTemplatesNew"));
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(page.grid, add);
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });

    // The callbacks capture this, so the subscription is held as a member and ends with the
    // screen. The first delivery sets m_loaded even when the list is empty, which lets the "Aucun
    // modèle" text replace the loading page. An error changes nothing: the list and the page in
    // view stay as they were.
    m_watch = m_repository->watchTemplates().listen(
        [this](const QList<models::ContractTemplate>& list) {
            m_templates = list;
            m_loaded = true;
            redraw();
        },
        [](std::exception_ptr) {});
}

ContractTemplatesScreen::~ContractTemplatesScreen() = default;

// Empties the layout and builds each row anew from m_templates, so a pointer to a row must not be
// kept from one delivery to the next.
void ContractTemplatesScreen::redraw()
{
    if (!m_list)
        return;
    clearLayout(m_list);
    m_stack->setCurrentIndex(m_loaded ? 1 : 0);
    if (m_templates.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Aucun modèle.\nRédigez votre premier contrat : les variables "
                                                "{entreprise}, {nom}, {adresse}… seront remplies automatiquement pour "
                                                "chaque client."),
                                 m_listBox);
        empty->setObjectName(QStringLiteral("contractTemplatesEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setMargin(theme::space::xl);
        setContractHint(empty, theme::text::label);
        m_list->addWidget(empty);
        m_list->addStretch(1);
        return;
    }
    for (qsizetype i = 0; i < m_templates.size(); ++i) {
        // A copy, because the click handlers below capture it by value: they must still hold a
        // whole template after m_templates has been replaced.
        const models::ContractTemplate t = m_templates.at(i);
        // A line goes before each row except the first, so three templates get two lines and none
        // stands at the top or the bottom.
        if (i > 0) {
            auto* line = new QFrame(m_listBox);
            line->setFrameShape(QFrame::HLine);
            theme::ZeryaTheme::styleWith(line, [](const theme::ThemeData& look) {
                return QStringLiteral("color:%1;").arg(theme::css(look.divider));
            });
            m_list->addWidget(line);
        }
        auto* row = new ContractRow(QStringLiteral("contractTemplateRow"), u"draw", theme::brandRed(), t.name,
                                    QString(), m_listBox);
        connect(row, &QPushButton::clicked, this, [this, t] { edit(t); });
        // ContractRow lays itself out horizontally, with texts that stretch. Buttons appended to
        // that same layout therefore end up at the right edge of the row.
        auto* h = qobject_cast<QHBoxLayout*>(row->layout());
        auto* pencil = new QToolButton(row);
        pencil->setObjectName(QStringLiteral("contractTemplateEdit"));
        pencil->setToolTip(QStringLiteral("Modifier"));
        pencil->setAutoRaise(true);
        setContractIcon(pencil, u"edit", 20);
        // Does the same as a click on the row. The tool button takes its own mouse events, so one
        // click doesn't open the editor twice.
        connect(pencil, &QToolButton::clicked, this, [this, t] { edit(t); });
        auto* bin = new QToolButton(row);
        bin->setObjectName(QStringLiteral("contractTemplateDelete"));
        bin->setToolTip(QStringLiteral("Supprimer"));
        bin->setAutoRaise(true);
        bin->setIcon(icons::icon(u"delete", theme::brandRed(), 20));
        // Removing a template is an administrator's decision.
        bin->setVisible(m_deps.user->isAdmin());
        connect(bin, &QToolButton::clicked, this, [this, t] { confirmDelete(t); });
        if (h) {
            h->addWidget(pencil);
            h->addWidget(bin);
        }
        m_list->addWidget(row);
    }
    // The stretch takes the height left over, which keeps a short list at the top.
    m_list->addStretch(1);
}

// An opener given in the deps replaces the registered page entirely. No template means that a new
// one is to be written, on both paths.
void ContractTemplatesScreen::edit(std::optional<models::ContractTemplate> edited)
{
    if (m_deps.openEditor) {
        m_deps.openEditor(this, std::move(edited));
        return;
    }
    // The registered page is opened by its name, so the template travels as plain parameters and
    // not as an object.
    ScreenArgs args;
    args.showBack = true;
    args.params = contractEditorParams(m_deps.user->tenantId, edited);
    openPage(QStringLiteral("ContractTemplateEditorScreen"), args, this);
}

// Takes the template by value: the coroutine suspends while the question is open, and a reference
// to the caller's object could dangle by then.
QCoro::Task<void> ContractTemplatesScreen::confirmDelete(models::ContractTemplate doomed)
{
    if (!m_repository)
        co_return;
    auto asking = confirmAlert(
        this, QStringLiteral("contractTemplateDelete"), QStringLiteral("Supprimer le modèle"),
        QStringLiteral("Supprimer « ") + doomed.name +
            QStringLiteral(" » ? Les contrats déjà émis restent intacts — un modèle n'est qu'un point de départ."));
    const bool yes = co_await guarded(this, std::move(asking));
    if (!yes)
        co_return;
    // The repository and the user are copied into the coroutine's frame, so they last through the
    // deletion whatever becomes of the screen's members meanwhile.
    const std::shared_ptr<const data::ContractRepository> repository = m_repository;
    const models::AppUser by = *m_deps.user;
    auto deleting = repository->deleteTemplate(doomed.id, by);
    const Attempt<void> deleted = co_await attempt(this, std::move(deleting));
    // Success shows no message and removes no row here; the list changes with the next delivery of
    // the subscription.
    if (!deleted)
        SnackBar::showMessage(this, failureText(deleted.error()), SnackKind::Failure);
}

// Awaits whichever settings view is used, so the returned task ends when that view's own task
// does. An opener from the deps takes the place of the sheet.
QCoro::Task<void> ContractTemplatesScreen::openSettings()
{
    if (!m_repository)
        co_return;
    if (m_deps.openSettings) {
        co_await m_deps.openSettings(this, m_repository);
        co_return;
    }
    ContractSettingsDeps deps;
    deps.repository = m_repository;
    co_await ContractSettingsSheet::show(this, std::move(deps));
}

} // namespace zerya::ui
