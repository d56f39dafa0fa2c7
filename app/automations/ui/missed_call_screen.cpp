/*
 * Shows and edits the automatic reply to a missed call: an on/off switch, a global or per-agent
 * mode, the messages themselves and their deletion. The controls call the MissedCallController,
 * and its changed signal makes redraw() rebuild the page from the controller's settings, members
 * and agents, so the widgets hold no state worth keeping. Messages are edited in a sheet opened by
 * openForm(), which passes the result to saveMessage(). Without a workspace the constructor stops
 * after a notice: the page is not built and the controller is not started. Changes are offered
 * only when canEdit is set.
 */
#include "automations/ui/missed_call_screen.h"

#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::AgentBranch;
using models::AutoMessageContent;
using models::MissedCallAgent;
using models::MissedCallSettings;

// First entry of countries(), and so the one preselected for an agent with no stored country. The
// save handler also falls back on it when the box has no text.
const QString kMissedDefaultCountry = QStringLiteral("République démocratique du Congo");

// Empty name or style means "leave unset". Calls with three arguments come here, because the role
// in the overload below has no default; that is also how that overload can call this one without
// calling itself.
QLabel* missedText(const QString& text, QWidget* parent, const QString& name = {}, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

QLabel* missedText(const QString& text, QWidget* parent, const QString& name, theme::TextRole role)
{
    auto* label = missedText(text, parent, name);
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

QLabel* missedHeading(const QString& text, QWidget* parent)
{
    auto* label = missedText(text, parent, {}, theme::TextRole::subtitle);
    label->setStyleSheet(QStringLiteral("font-weight: 700; padding-top: %1px;").arg(theme::space::s));
    return label;
}

// Shared by the sheet's handlers and the waiting openForm(), which reads content and branch after
// the sheet has closed. The widgets belong to the form, hence the QPointers: they turn null when
// it is destroyed.
struct MissedFormState {
    // Starts as the stored message and is replaced at each contentChanged.
    AutoMessageContent content;
    // While true, the save handler returns without closing the sheet.
    bool uploading = false;
    QPointer<QPushButton> save;
    // The four branch widgets are set for an agent's message and stay null for the default one.
    // The save handler tests this pointer to tell the two apart.
    QPointer<QComboBox> country;
    QPointer<QLineEdit> ville;
    QPointer<QLineEdit> province;
    QPointer<QLineEdit> idSuc;
    AgentBranch branch; // read from the fields when the sheet closes
};

} // namespace

// The order matters: openForm() selects index 0 when no country is stored, so the default has to
// stay first. The names are also what is stored and searched for, so respelling one makes older
// stored values count as outside the list.
const QStringList& MissedCallScreen::countries()
{
    // Built at the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList list{
        kMissedDefaultCountry, "Afghanistan", "Afrique du Sud", "Albanie", "Algérie", "Allemagne", "Andorre", "Angola",
        "Antigua-et-Barbuda", "Arabie saoudite", "Argentine", "Arménie", "Australie", "Autriche", "Azerbaïdjan",
        "Bahamas", "Bahreïn", "Bangladesh", "Barbade", "Belgique", "Belize", "Bénin", "Bhoutan", "Biélorussie",
        "Birmanie (Myanmar)", "Bolivie", "Bosnie-Herzégovine", "Botswana", "Brésil", "Brunei", "Bulgarie",
        "Burkina Faso", "Burundi", "Cambodge", "Cameroun", "Canada", "Cap-Vert", "Chili", "Chine", "Chypre",
        "Colombie", "Comores", "Congo-Brazzaville", "Corée du Nord", "Corée du Sud", "Costa Rica", "Côte d'Ivoire",
        "Croatie", "Cuba", "Danemark", "Djibouti", "Dominique", "Égypte", "Émirats arabes unis", "Équateur",
        "Érythrée", "Espagne", "Estonie", "Eswatini", "États-Unis", "Éthiopie", "Fidji", "Finlande", "France",
        "Gabon", "Gambie", "Géorgie", "Ghana", "Grèce", "Grenade", "Guatemala", "Guinée", "Guinée équatoriale",
        "Guinée-Bissau", "Guyana", "Haïti", "Honduras", "Hongrie", "Îles Marshall", "Îles Salomon", "Inde",
        "Indonésie", "Irak", "Iran", "Irlande", "Islande", "Israël", "Italie", "Jamaïque", "Japon", "Jordanie",
        "Kazakhstan", "Kenya", "Kirghizistan", "Kiribati", "Koweït", "Laos", "Lesotho", "Lettonie", "Liban",
        "Liberia", "Libye", "Liechtenstein", "Lituanie", "Luxembourg", "Macédoine du Nord", "Madagascar", "Malaisie",
        "Malawi", "Maldives", "Mali", "Malte", "Maroc", "Maurice", "Mauritanie", "Mexique", "Micronésie", "Moldavie",
        "Monaco", "Mongolie", "Monténégro", "Mozambique", "Namibie", "Nauru", "Népal", "Nicaragua", "Niger",
        "Nigeria", "Norvège", "Nouvelle-Zélande", "Oman", "Ouganda", "Ouzbékistan", "Pakistan", "Palaos",
        "Palestine", "Panama", "Papouasie-Nouvelle-Guinée", "Paraguay", "Pays-Bas", "Pérou", "Philippines",
        "Pologne", "Portugal", "Qatar", "Roumanie", "Royaume-Uni", "Russie", "Rwanda", "Saint-Christophe-et-Niévès",
        "Saint-Marin", "Saint-Vincent-et-les-Grenadines", "Sainte-Lucie", "Salvador", "Samoa",
        "São Tomé-et-Principe", "Sénégal", "Serbie", "Seychelles", "Sierra Leone", "Singapour", "Slovaquie",
        "Slovénie", "Somalie", "Soudan", "Soudan du Sud", "Sri Lanka", "Suède", "Suisse", "Suriname", "Syrie",
        "Tadjikistan", "Tanzanie", "Tchad", "Tchéquie", "Thaïlande", "Timor oriental", "Togo", "Tonga",
        "Trinité-et-Tobago", "Tunisie", "Turkménistan", "Turquie", "Tuvalu", "Ukraine", "Uruguay", "Vanuatu",
        "Vatican", "Venezuela", "Viêt Nam", "Yémen", "Zambie", "Zimbabwe"};
    return list;
}

MissedCallScreen::MissedCallScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("missedCallScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // A present but empty tenant id counts as no workspace.
    const bool hasWorkspace = m_deps.tenantId && !m_deps.tenantId->isEmpty();
    // Filled in before the controller is created, because the controller receives it just below
    // and openForm() later hands it to the editor. A function supplied by the caller is kept.
    if (hasWorkspace && !m_deps.deleteMedia)
        m_deps.deleteMedia = [](std::optional<QString> url) { return services::deleteStorageByUrl(std::move(url)); };
    // Created even without a workspace, with an empty id, so that the other methods can ask
    // hasWorkspace() without testing the pointer first. The screen is its parent and deletes it.
    m_controller = new automations::MissedCallController(hasWorkspace ? *m_deps.tenantId : QString(),
                                                         m_deps.documents, m_deps.canEdit, m_deps.deleteMedia, this);
    auto* bar = new ZeryaAppBar(hasWorkspace ? QStringLiteral("Réponse après appel manqué")
                                             : QStringLiteral("Appel manqué"),
                                {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(bar);
    // Leaves m_column unset, which redraw() checks for, and skips the connections and start().
    if (!hasWorkspace) {
        auto* none = missedText(ui::texts::aucuneEntreprise(), this, QStringLiteral("missedCallNoWorkspace"));
        none->setAlignment(Qt::AlignCenter);
        root->addWidget(none, 1);
        return;
    }

    const PageBody body = pageBody(this, QStringLiteral("missedCallLoading"));
    m_stack = body.stack;
    root->addWidget(body.widget, 1);
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_page = new QWidget(scroll);
    m_page->setObjectName(QStringLiteral("missedCallPage"));
    m_column = new QVBoxLayout(m_page);
    m_column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    m_column->setSpacing(theme::space::s);
    scroll->setWidget(readableColumn(m_page, scroll));
    // The scroll area has to end up at index 1 of the stack, which is what redraw() switches to
    // once there is something to show.
    m_stack->addWidget(scroll);

    // The connections come before start(), so a signal emitted while it runs is not missed.
    connect(m_controller, &automations::MissedCallController::changed, this, &MissedCallScreen::redraw);
    connect(m_controller, &automations::MissedCallController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    connect(m_controller, &automations::MissedCallController::messageSaved, this,
            [this] { SnackBar::success(this, QStringLiteral("Message enregistré ✅")); });
    connect(m_controller, &automations::MissedCallController::writeFinished, this, &MissedCallScreen::writeFinished);
    m_controller->start();
}

MissedCallScreen::~MissedCallScreen() = default;

void MissedCallScreen::redraw()
{
    // Until settings have arrived nothing is touched, and the stack stays on the page it was
    // showing.
    if (!m_controller->settings() || !m_column)
        return;
    // Takes the old page apart. takeAt() hands over the layout item, which must be deleted here,
    // while its widget still belongs to the page. Hiding the widget first keeps it from showing
    // under the new ones until the deferred deletion happens. A stretch has no widget, so just its
    // item goes.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater(); // a click on it may still be running
        }
        delete item;
    }
    // A reference into the controller, used while building the page. The handlers below don't
    // capture it: they run later, when the settings may have been replaced.
    const MissedCallSettings& settings = *m_controller->settings();
    const bool agentMode = settings.mode == MissedCallSettings::kModeAgent;
    const bool editable = m_deps.canEdit;

    m_column->addWidget(missedText(
        QStringLiteral("Quand un contact appelle et que personne ne décroche, Zerya lui envoie automatiquement ce "
                       "message. L'appel manqué devient une conversation : c'est ce qui récupère le plus de prospects "
                       "tant que le décrochage n'est pas en place."),
        m_page));
    if (!editable)
        m_column->addWidget(missedText(QStringLiteral("Seuls les administrateurs peuvent modifier ces réglages."),
                                       m_page, QStringLiteral("missedCallReadOnly"), theme::TextRole::muted));

    auto* switchRow = new QWidget(m_page);
    auto* switchLayout = new QHBoxLayout(switchRow);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    auto* switchTexts = new QVBoxLayout;
    switchTexts->addWidget(missedText(QStringLiteral("Réponse automatique active"), switchRow));
    switchTexts->addWidget(missedText(settings.enabled ? QStringLiteral("Envoyée à chaque appel manqué.")
                                                       : QStringLiteral("Aucun message n'est envoyé."),
                                      switchRow, QStringLiteral("missedCallEnabledHelp"), theme::TextRole::muted));
    switchLayout->addLayout(switchTexts, 1);
    auto* enabled = new ToggleSwitch(switchRow);
    enabled->setObjectName(QStringLiteral("missedCallEnabled"));
    enabled->setChecked(settings.enabled);
    enabled->setEnabled(editable);
    // clicked() comes from the person, whereas toggled() would also fire for a setChecked() and
    // write the stored value back. The returned task is dropped on purpose: a QCoro task starts at
    // once and runs on without being held.
    connect(enabled, &QCheckBox::clicked, this, [this](bool on) { m_controller->setEnabled(on); });
    switchLayout->addWidget(enabled);
    m_column->addWidget(switchRow);

    m_column->addWidget(missedHeading(QStringLiteral("Mode"), m_page));
    auto* modes = new QWidget(m_page);
    auto* modesLayout = new QHBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    modesLayout->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the other. The
    // parent is the row, so it goes away with the next redraw.
    auto* group = new QButtonGroup(modes);
    const QList<std::pair<QString, QString>> modeChoices{{MissedCallSettings::kModeGlobal, QStringLiteral("Global")},
                                                         {MissedCallSettings::kModeAgent, QStringLiteral("Par agent")}};
    for (const auto& [value, label] : modeChoices) {
        auto* segment = new QPushButton(label, modes);
        segment->setObjectName(QStringLiteral("missedCallMode_") + value);
        segment->setCheckable(true);
        segment->setChecked(settings.mode == value);
        segment->setEnabled(editable);
        theme::ZeryaTheme::makeOutlined(segment);
        group->addButton(segment);
        // The handler outlives modeChoices, so it needs its own copy of the value.
        const QString chosen = value;
        connect(segment, &QPushButton::clicked, this, [this, chosen] {
            // A segment that is already on still emits clicked(). Comparing with the mode stored
            // now avoids a useless write: with Global stored, a click on Global does nothing,
            // while one on "Par agent" calls chooseMode(). If there are no settings, the choice is
            // passed on.
            const auto& stored = m_controller->settings();
            if (!stored || stored->mode != chosen)
                m_controller->chooseMode(chosen);
        });
        modesLayout->addWidget(segment, 1);
    }
    m_column->addWidget(modes);

    // In agent mode this message is the fallback for agents without their own; in global mode it
    // is the one sent, hence the two titles.
    auto* defaultTile = new TapFrame(m_page);
    defaultTile->setObjectName(QStringLiteral("missedCallDefaultTile"));
    auto* defaultLayout = new QVBoxLayout(defaultTile);
    defaultLayout->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    defaultLayout->addWidget(missedText(agentMode ? QStringLiteral("Message par défaut") : QStringLiteral("Message envoyé"),
                                        defaultTile, QStringLiteral("missedCallDefaultTitle"),
                                        QStringLiteral("font-weight: 600;")));
    defaultLayout->addWidget(missedText(
        settings.content.isValid() ? settings.content.preview() : QStringLiteral("(vide) — appuyez pour configurer"),
        defaultTile, QStringLiteral("missedCallDefaultPreview"), theme::TextRole::muted));
    if (editable) {
        defaultTile->setCursor(Qt::PointingHandCursor);
        // No uid means the default message. For a reader without edit rights onTap stays empty and
        // the tile is plain text.
        defaultTile->onTap = [this] { openForm(std::nullopt); };
    }
    m_column->addWidget(defaultTile);

    // In global mode the agents' messages are left out of the page, but nothing is deleted:
    // switching back shows them again.
    if (agentMode) {
        m_column->addWidget(missedHeading(QStringLiteral("Message par agent"), m_page));
        m_column->addWidget(missedText(
            QStringLiteral("Chaque agent peut avoir son propre message — par exemple le numéro d'appel local de sa "
                           "succursale. L'agent retenu est celui assigné à la conversation (routage par campagne, "
                           "attribution horaire ou assignation manuelle). Sans message propre, l'agent reçoit le "
                           "message par défaut ci-dessus."),
            m_page, {}, theme::TextRole::muted));
        if (m_controller->members().isEmpty()) {
            m_column->addWidget(
                missedText(QStringLiteral("Aucun agent dans cette entreprise."), m_page, QStringLiteral("missedCallNoAgent")));
        } else {
            // Puts a divider before each tile except the first, so three members get two dividers
            // and none is left hanging at the end.
            bool first = true;
            for (const Member& member : m_controller->members()) {
                if (!first) {
                    auto* divider = new QFrame(m_page);
                    divider->setFrameShape(QFrame::HLine);
                    theme::ZeryaTheme::styleWith(divider, [](const theme::ThemeData& t) {
                        return QStringLiteral("color: %1;").arg(theme::css(t.divider));
                    });
                    m_column->addWidget(divider);
                }
                first = false;
                m_column->addWidget(agentTile(member, m_page));
            }
        }
    }

    // Offered when there is a valid default message; agents' messages alone don't bring it up.
    if (settings.content.isValid() && editable) {
        auto* remove = new QPushButton(QStringLiteral("Supprimer la configuration"), m_page);
        remove->setObjectName(QStringLiteral("missedCallDeleteAll"));
        theme::ZeryaTheme::makeOutlined(remove);
        // Appended to the sheet that makeOutlined() has just set, because setStyleSheet() replaces
        // the whole sheet and the outline would be lost. The order of the two calls therefore
        // matters.
        remove->setStyleSheet(remove->styleSheet() +
                              QStringLiteral("QPushButton { color: %1; }").arg(theme::css(theme::brandRed())));
        connect(remove, &QPushButton::clicked, this, [this] { confirmDeleteAll(); });
        m_column->addWidget(remove);
    }

    m_column->addWidget(missedText(
        QStringLiteral("WhatsApp n'autorise les messages libres que dans la fenêtre de service de 24 h. Si un contact "
                       "appelle sans avoir jamais écrit, l'envoi peut être refusé : le message apparaîtra alors en "
                       "échec dans la conversation."),
        m_page, {}, theme::TextRole::hint));
    m_column->addStretch(1);
    // Leaves the loading page. Repeating it on later redraws changes nothing.
    m_stack->setCurrentIndex(1);
}

// Builds one member's row from the member list and the stored agent entry with the same uid. A
// member without an entry is normal and gets the default-message wording.
QWidget* MissedCallScreen::agentTile(const Member& member, QWidget* parent)
{
    const QMap<QString, MissedCallAgent>& agents = m_controller->agents();
    const auto found = agents.constFind(member.uid);
    const std::optional<MissedCallAgent> agent =
        found != agents.constEnd() ? std::optional<MissedCallAgent>(*found) : std::nullopt;
    // An entry can exist without a valid message, for example with just a branch filled in. Such
    // an agent counts as having no message, yet the branch line below is still shown.
    const bool ownMessage = agent && agent->content.isValid();
    const bool editable = m_deps.canEdit;

    auto* tile = new TapFrame(parent);
    tile->setObjectName(QStringLiteral("missedCallAgent"));
    // The tiles share one object name, so this property tells them apart.
    tile->setProperty("uid", member.uid);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    row->setSpacing(theme::space::m);
    // "luano" gives "L"; an empty name gives "?" so that the circle is not blank.
    auto* avatar = new QLabel(member.name.isEmpty() ? QStringLiteral("?") : member.name.left(1).toUpper(), tile);
    avatar->setObjectName(QStringLiteral("missedCallAgentInitial"));
    // 36 px wide with the 18 px radius below makes a circle. Change both together.
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px; font-weight: 700;")
                              .arg(theme::css(theme::errorBackground()), theme::css(theme::brandRed())));
    row->addWidget(avatar, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    texts->addWidget(missedText(member.name, tile, QStringLiteral("missedCallAgentName"), QStringLiteral("font-weight: 600;")));
    QString line;
    // Three cases: own message switched on shows its preview, own message switched off says so and
    // names the fallback, no own message shows the fallback alone.
    if (ownMessage)
        line = agent->enabled ? agent->content.preview() : QStringLiteral("Désactivé — message par défaut");
    else
        line = QStringLiteral("Message par défaut");
    auto* first = missedText(line, tile, QStringLiteral("missedCallAgentMessage"), theme::TextRole::muted);
    // Caps the text at two lines plus 2 px: a line spacing of 17 gives 17 * 2 + 2 = 36 px. A
    // longer message is cut off there, not shortened with an ellipsis.
    first->setMaximumHeight(first->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(first);
    if (agent && !agent->branch.isEmpty()) {
        auto* branch = new QLabel(QStringLiteral("📍 ") + agent->branch.summary(), tile);
        branch->setObjectName(QStringLiteral("missedCallAgentBranch"));
        theme::ZeryaTheme::setTextRole(branch, theme::TextRole::muted);
        texts->addWidget(branch);
    }
    row->addLayout(texts, 1);

    // Copied because the handlers live on after this call, while member refers to an entry in the
    // controller's list, which may be replaced.
    const QString uid = member.uid;
    // The switch exists only where there is an own message to turn on or off; other tiles get a
    // plus sign. Without edit rights the switch stays visible but disabled, and the remove button
    // is left out.
    if (ownMessage) {
        auto* enabled = new ToggleSwitch(tile);
        enabled->setObjectName(QStringLiteral("missedCallAgentEnabled"));
        enabled->setChecked(agent->enabled);
        enabled->setEnabled(editable);
        connect(enabled, &QCheckBox::clicked, this, [this, uid](bool on) { m_controller->setAgentEnabled(uid, on); });
        row->addWidget(enabled, 0, Qt::AlignVCenter);
        if (editable) {
            auto* remove = new QToolButton(tile);
            remove->setObjectName(QStringLiteral("missedCallAgentRemove"));
            remove->setToolTip(QStringLiteral("Retirer le message de cet agent"));
            remove->setAutoRaise(true);
            remove->setIcon(icons::icon(QStringLiteral("delete_outline"), theme::brandRed(), 20));
            connect(remove, &QToolButton::clicked, this, [this, uid] { m_controller->removeAgent(uid); });
            row->addWidget(remove, 0, Qt::AlignVCenter);
        }
    } else {
        // A plain label with no handler of its own: a click on the plus is meant for the tile,
        // whose onTap opens the form.
        auto* add = new QLabel(tile);
        theme::ZeryaTheme::follow(add, [add] {
            add->setPixmap(icons::icon(QStringLiteral("add"), theme::ZeryaTheme::current().hint, 20).pixmap(20, 20));
        });
        row->addWidget(add, 0, Qt::AlignVCenter);
    }
    if (editable) {
        tile->setCursor(Qt::PointingHandCursor);
        // The same form as the default message; the uid makes it add the branch section and save
        // under this agent.
        tile->onTap = [this, uid] { openForm(uid); };
    }
    return tile;
}

// Hides QWidget::setEnabled(), which is not virtual. Called on a MissedCallScreen, this changes
// the automatic reply setting; enabling or disabling the widget itself takes a QWidget pointer or
// an explicit QWidget:: call.
QCoro::Task<void> MissedCallScreen::setEnabled(bool enabled)
{
    return m_controller->setEnabled(enabled);
}

QCoro::Task<void> MissedCallScreen::chooseMode(QString mode)
{
    // Passes the mode straight on, without the comparison with the stored mode that the segment
    // buttons make.
    return m_controller->chooseMode(std::move(mode));
}

// Edits one message in a sheet and saves it if the person confirms: the default one for nullopt,
// otherwise that agent's. The uid is taken by value because it is used again after the wait, when
// a reference to the caller's string could be dangling.
QCoro::Task<void> MissedCallScreen::openForm(std::optional<QString> uid)
{
    // Checked here as well as on the tiles, since tenantId is dereferenced below and the message
    // start is read from the controller.
    if (!m_controller->hasWorkspace() || !m_controller->settings() || !m_deps.canEdit)
        co_return;
    const automations::MissedCallController::MessageStart start = m_controller->messageStart(uid);
    // The message as it was when the sheet opened. saveMessage() receives it next to the edited
    // one.
    const AutoMessageContent before = start.content;
    const AgentBranch storedBranch = start.branch;
    const bool forAgent = uid.has_value();
    const QString title =
        forAgent ? QStringLiteral("Message pour ") + start.agentName : QStringLiteral("Message après appel manqué");

    // Shared ownership because the sheet and its handlers may be gone before this coroutine reads
    // the result, or the other way round.
    auto state = std::make_shared<MissedFormState>();
    // Saving without touching the editor thus gives back the stored message, not an empty one.
    state->content = before;
    // Starts from the caller's hooks and overwrites what this screen decides. deleteMedia is the
    // exception: the screen's function is used only if the hooks bring none.
    AutoMessageForm::Options editor = m_deps.editorHooks;
    editor.initial = before;
    editor.tenantId = *m_deps.tenantId;
    editor.storageFolder = QStringLiteral("missedcall");
    editor.placeholder = QStringLiteral("Bonjour 👋 Nous n'avons pas pu prendre votre appel. Vous pouvez nous écrire "
                                        "ici, ou nous joindre au +243 000 000 000.");
    editor.fallbackAgent.clear();
    if (!editor.deleteMedia)
        editor.deleteMedia = m_deps.deleteMedia;

    // The copied captures let the builder run without depending on this function's locals. It
    // returns the form without a parent and leaves its placement to the sheet.
    const SheetBuilder builder = [state, editor, title, forAgent, storedBranch](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("missedCallForm"));
        auto* v = new QVBoxLayout(form);
        v->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
        v->setSpacing(theme::space::m);
        auto* heading = new QLabel(title, form);
        heading->setObjectName(QStringLiteral("missedCallFormTitle"));
        theme::ZeryaTheme::setTextRole(heading, theme::TextRole::title);
        v->addWidget(heading);

        auto* editorWidget = new AutoMessageForm(editor, form);
        // The form is the connection's context, so the handler is dropped when the form is
        // destroyed.
        QObject::connect(editorWidget, &AutoMessageForm::contentChanged, form,
                         [state](const AutoMessageContent& content) { state->content = content; });
        QObject::connect(editorWidget, &AutoMessageForm::uploadingChanged, form, [state](bool on) {
            state->uploading = on;
            // The save button is created further down, after the editor, so the pointer is still
            // null if the signal comes early.
            if (state->save)
                state->save->setEnabled(!on);
        });
        v->addWidget(editorWidget);

        if (forAgent) {
            v->addWidget(missedHeading(QStringLiteral("Succursale de l'agent"), form));
            v->addWidget(missedText(QStringLiteral("Ces informations sont envoyées au CRM lorsqu'un prospect assigné à "
                                                   "cet agent est enregistré. Laissées vides, les valeurs par défaut "
                                                   "de l'API s'appliquent."),
                                    form, {}, theme::TextRole::muted));
            v->addWidget(new QLabel(QStringLiteral("Pays"), form));
            auto* country = new DropDown(form);
            country->setObjectName(QStringLiteral("missedCallCountry"));
            country->addItems(MissedCallScreen::countries());
            const QString storedCountry = storedBranch.pays.trimmed();
            // Nothing stored selects index 0. Otherwise findText() looks for the exact text, case
            // included: " France " is trimmed and found, while "france" gives -1 and is added as
            // an extra last entry, so that saving doesn't silently change the country.
            const int at = storedCountry.isEmpty() ? 0 : country->findText(storedCountry);
            if (at >= 0) {
                country->setCurrentIndex(at);
            } else {
                // A country outside the list stays as stored.
                country->addItem(storedBranch.pays);
                country->setCurrentIndex(country->count() - 1);
            }
            v->addWidget(country);
            // Adds a label and its line edit to the column and returns the edit, so the caller can
            // set a placeholder and keep the pointer.
            const auto field = [form, v](const QString& label, const QString& name, const QString& value) {
                v->addWidget(new QLabel(label, form));
                auto* edit = new QLineEdit(value, form);
                edit->setObjectName(name);
                v->addWidget(edit);
                return edit;
            };
            auto* ville = field(QStringLiteral("Succursale"), QStringLiteral("missedCallVille"), storedBranch.ville);
            ville->setPlaceholderText(QStringLiteral("Ex. : Lubumbashi"));
            auto* province =
                field(QStringLiteral("Province"), QStringLiteral("missedCallProvince"), storedBranch.province);
            province->setPlaceholderText(QStringLiteral("Ex. : Haut-Katanga"));
            auto* idSuc =
                field(QStringLiteral("id_suc (succursale CRM)"), QStringLiteral("missedCallIdSuc"), storedBranch.idSuc);
            // This asks an on-screen keyboard for digits; the value itself stays a string
            // throughout.
            idSuc->setInputMethodHints(Qt::ImhDigitsOnly);
            auto* idHelp = missedText(QStringLiteral("Remplace l'identifiant par défaut dans clients_crm."), form, {},
                                      theme::TextRole::hint);
            v->addWidget(idHelp);
            state->country = country;
            state->ville = ville;
            state->province = province;
            state->idSuc = idSuc;
        }

        auto* save = new QPushButton(QStringLiteral("Enregistrer"), form);
        save->setObjectName(QStringLiteral("missedCallFormSave"));
        theme::ZeryaTheme::makeFilled(save);
        save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        state->save = save;
        QObject::connect(save, &QPushButton::clicked, form, [state, &sheet] {
            // Needed besides disabling the button: an upload that began before the button existed
            // could not disable it.
            if (state->uploading)
                return;
            // The fields are read now, while they still exist. For the default message country is
            // null and the branch keeps its initial, empty value.
            if (state->country) {
                state->branch.pays = state->country->currentText().isEmpty() ? kMissedDefaultCountry
                                                                            : state->country->currentText();
                state->branch.ville = state->ville->text();
                state->branch.province = state->province->text();
                state->branch.idSuc = state->idSuc->text();
            }
            // The value given here is what the wait in openForm() returns. The sheet reference is
            // usable because the click comes from a form inside that sheet.
            sheet.pop(true);
        });
        v->addWidget(save);
        return form;
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // The screen can be closed while the sheet is open, and m_controller is used afterwards, so
    // the wait is tied to this object.
    const QVariant answer = co_await guarded(this, showZeryaSheet(this, builder, options));
    // A sheet dismissed without saving doesn't answer true, and an empty QVariant differs from
    // QVariant(true), so the edits are dropped.
    if (answer != QVariant(true))
        co_return;

    co_await m_controller->saveMessage(uid, before, state->content, state->branch);
}

QCoro::Task<void> MissedCallScreen::setAgentEnabled(QString uid, bool enabled)
{
    return m_controller->setAgentEnabled(std::move(uid), enabled);
}

QCoro::Task<void> MissedCallScreen::removeAgent(QString uid)
{
    return m_controller->removeAgent(std::move(uid));
}

// Asks before deleting. The remove button of a single agent has no such step and calls the
// controller directly.
QCoro::Task<void> MissedCallScreen::confirmDeleteAll()
{
    if (!m_controller->hasWorkspace() || !m_controller->settings() || !m_deps.canEdit)
        co_return;
    // Taken before the wait, because afterwards this may no longer exist and could not be asked.
    QPointer<MissedCallScreen> self(this);
    QDialog* dialog = alertDialog(this, QStringLiteral("missedCallDeleteDialog"), QStringLiteral("Supprimer la configuration"));
    dialog->layout()->addWidget(missedText(
        QStringLiteral("Plus aucun message ne sera envoyé après un appel manqué, y compris les messages par agent. Les "
                       "appels resteront visibles dans Zerya."),
        dialog));
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("missedCallDeleteCancel"), QStringLiteral("Annuler"));
    auto* confirm =
        addDialogAction(actions, dialog, QStringLiteral("missedCallDeleteConfirm"), QStringLiteral("Supprimer"));
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(actions);
    // Cancel ends with Rejected, as does the Escape key in a QDialog, so both leave the
    // configuration alone.
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Called with an empty function because the dialog has no input field whose content would be
    // needed; the result code says enough.
    const std::function<void(int)> nothingToRead;
    const int answer = co_await runAlertDialog(dialog, nothingToRead);
    // Has to come directly after the wait: m_controller is a member and must not be touched once
    // the screen is gone.
    endIfGone(self);
    if (answer != QDialog::Accepted)
        co_return;
    co_await m_controller->deleteAll();
}

} // namespace zerya::ui
