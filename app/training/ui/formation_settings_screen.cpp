/*
 * Shows and edits the training settings: the mode of new sessions, and whether, how and when
 * reminders go out. The constructor builds the controls, shows the defaults, then follows the live
 * settings; each delivery is kept in m_config and drawn by afficher. A click goes through one of
 * the four methods that copy m_montree, replace one value and call changer. changer shows the
 * copy, starts the write and goes back to m_config if it fails, so m_montree can run ahead of
 * m_config while a write is pending.
 */
#include "training/ui/formation_settings_screen.h"

#include "base/errors.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::ConfigFormation;
using models::ModeFormation;

constexpr char kFormationReglagesTag[] = "[FORMATION]";

// `code` is the value kept in rappelCanal, `libelle` what the chip shows.
struct FormationReglagesCanal {
    const char* code;
    const char* libelle;
};
// The order matters: the constructor makes one chip per entry and afficher compares chip i with
// entry i. Codes are read as Latin-1 and labels as UTF-8, so only labels may hold accented
// letters.
constexpr FormationReglagesCanal kFormationReglagesCanaux[] = {
    {"whatsapp", "WhatsApp"}, {"email", "E-mail"}, {"les_deux", "Les deux"}};

QLabel* formationReglagesTexte(const QString& texte, const QString& nom, QWidget* parent,
                               theme::TextRole role = theme::TextRole::body)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    // Without this, a QLabel guesses the format and could render a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (role != theme::TextRole::body)
        theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

QLabel* formationReglagesSection(const QString& titre, QWidget* parent)
{
    QLabel* label = formationReglagesTexte(titre, QString(), parent, theme::TextRole::subtitle);
    label->setContentsMargins(0, theme::space::m, 0, 0);
    return label;
}

QPushButton* formationReglagesPuce(const QString& libelle, const QString& nom, QWidget* parent)
{
    auto* puce = new QPushButton(libelle, parent);
    puce->setObjectName(nom);
    // Checkable but in no button group, so a click toggles this chip alone and leaves its
    // neighbours as they are. Each click handler must therefore end in afficher, which sets the
    // whole row again, even when the value picked is the current one.
    puce->setCheckable(true);
    puce->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
    return puce;
}

// The write is not awaited by the screen; false when it failed.
QCoro::Task<bool> formationReglagesEcrire(data::FormationRepository repo, ConfigFormation config)
{
    // `repo` and `config` are taken by value and so live in the coroutine until the write ends,
    // even if the screen closes meanwhile. Any exception becomes false, which leaves the caller
    // one result to test.
    try {
        co_await repo.enregistrerConfig(config);
        co_return true;
    } catch (...) {
        zlog(kFormationReglagesTag, QStringLiteral("réglages non enregistrés : ") + errorText(std::current_exception()));
        co_return false;
    }
}

} // namespace

// ---- texts ----

QString FormationSettingsScreen::sousTitreRappels(const ConfigFormation& config)
{
    if (!config.rappelsActifs)
        return QStringLiteral("Aucun rappel n’est envoyé");
    QString canal;
    // An unknown or empty code reads as WhatsApp, as it does in noteCanal.
    if (config.rappelCanal == QLatin1String("email"))
        canal = QStringLiteral("par e-mail");
    else if (config.rappelCanal == QLatin1String("les_deux"))
        canal = QStringLiteral("par WhatsApp et e-mail");
    else
        canal = QStringLiteral("par WhatsApp");
    // The delay stays in hours here: 48 with "les_deux" gives "Actif — 48 h avant, par WhatsApp et
    // e-mail", while the chip for the same value reads "2 j avant".
    return QStringLiteral("Actif — %1 h avant, ").arg(config.rappelHeures) + canal;
}

QString FormationSettingsScreen::libelleHeures(int heures)
{
    if (heures < 24)
        return QStringLiteral("%1 h avant").arg(heures);
    // The division drops the hours left over: 24 gives 1 and 48 gives 2, but 36 would give 1 as
    // well. A value added to kHeures from a day on should be a multiple of 24.
    return QStringLiteral("%1 j avant").arg(heures / 24);
}

QString FormationSettingsScreen::noteCanal(const QString& canal)
{
    // "les_deux" gets the WhatsApp text below; only "email" alone has its own.
    if (canal == QLatin1String("email"))
        return QStringLiteral("L’e-mail part à ceux dont l’adresse est renseignée. Les autres ne reçoivent rien : "
                              "mieux vaut un rappel manquant qu’un envoi dans le vide.");
    return QStringLiteral("Le rappel WhatsApp part par le modèle « rappel_cours », approuvé par Meta et posé sur votre "
                          "numéro dès que vous avez choisi ce métier. C’est indispensable : sans modèle, un élève qui "
                          "ne vous a pas écrit depuis 24 heures ne recevrait rien du tout.");
}

// ---- the screen ----

FormationSettingsScreen::FormationSettingsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("formationReglagesScreen"));
    // Read once, when the screen is built; without a signed-in user it is false.
    m_admin = m_deps.user && m_deps.user->isAdmin();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* barre = new ZeryaAppBar(QStringLiteral("Centre de formation"), {}, nullptr, m_deps.showBack, this);
    barre->setObjectName(QStringLiteral("formationReglagesBarre"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(barre);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formationReglagesListe"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::s);

    // 1 · the mode of new sessions
    v->addWidget(formationReglagesSection(QStringLiteral("Mode de fonctionnement"), page));
    v->addWidget(formationReglagesTexte(
        QStringLiteral("Il s’applique aux NOUVELLES promotions. Celles qui existent gardent le mode qu’elles avaient : "
                       "ce qui s’est passé en janvier ne doit pas changer parce qu’on change d’avis en mars."),
        QStringLiteral("formationReglagesModeTexte"), page, theme::TextRole::muted));
    auto* groupe = new QButtonGroup(this);
    groupe->setExclusive(true);
    // m_modes receives one button per entry of kModesFormation in the same order, which afficher
    // needs to pair them by index.
    for (const ModeFormation mode : models::kModesFormation) {
        auto* choix = new QRadioButton(models::libelle(mode), page);
        choix->setObjectName(QStringLiteral("formationReglagesMode_") + models::code(mode));
        choix->setCursor(Qt::PointingHandCursor);
        groupe->addButton(choix);
        // `clicked` comes from the user and not from setChecked, so the redraw in afficher cannot
        // start a write. The chips below rely on this too.
        connect(choix, &QRadioButton::clicked, this, [this, mode] { choisirMode(mode); });
        v->addWidget(choix);
        QLabel* explication = formationReglagesTexte(
            models::explication(mode), QStringLiteral("formationReglagesModeExplication_") + models::code(mode), page,
            theme::TextRole::hint);
        // Under the choice's title, past its round.
        explication->setContentsMargins(theme::space::xl + theme::space::xs, 0, 0, theme::space::xs);
        v->addWidget(explication);
        m_modes << choix;
    }

    // 2 · the reminder
    v->addWidget(theme::ZeryaTheme::divider(page));
    v->addWidget(formationReglagesSection(QStringLiteral("Rappel avant le cours"), page));
    v->addWidget(formationReglagesTexte(
        QStringLiteral("Zerya déduit les séances des dates et de l’horaire de chaque promotion — personne n’a de "
                       "calendrier à saisir. Le rappel part une seule fois par séance, même si l’application tourne "
                       "sur dix postes."),
        QStringLiteral("formationReglagesRappelTexte"), page, theme::TextRole::muted));
    auto* ligne = new QWidget(page);
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(formationReglagesTexte(QStringLiteral("Prévenir les élèves avant chaque séance"),
                                             QStringLiteral("formationReglagesRappelsTitre"), ligne));
    m_sousTitre = sheetHint(QString(), ligne);
    m_sousTitre->setObjectName(QStringLiteral("formationReglagesRappelsSousTitre"));
    textes->addWidget(m_sousTitre);
    rangee->addLayout(textes, 1);
    m_rappels = new ToggleSwitch(ligne);
    m_rappels->setObjectName(QStringLiteral("formationReglagesRappels"));
    m_rappels->setAccessibleName(QStringLiteral("Prévenir les élèves avant chaque séance"));
    m_rappels->setEnabled(m_admin);
    // The signal carries the state after the click, so `on` is the wanted value and must not be
    // inverted.
    connect(m_rappels, &QCheckBox::clicked, this, [this](bool on) { activerRappels(on); });
    rangee->addWidget(m_rappels, 0, Qt::AlignVCenter);
    v->addWidget(ligne);

    // Holds the channel, the delay and the note, which afficher hides together when reminders are
    // off. Hiding them clears nothing: the stored channel and delay come back when reminders are
    // turned on again.
    m_details = new QWidget(page);
    m_details->setObjectName(QStringLiteral("formationReglagesDetails"));
    auto* d = new QVBoxLayout(m_details);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(theme::space::s);
    d->addWidget(sheetCaption(QStringLiteral("Par quel canal"), m_details));
    auto* canaux = new QWidget(m_details);
    auto* fluxCanaux = new FlowLayout(canaux, theme::space::s);
    fluxCanaux->setContentsMargins(0, 0, 0, 0);
    for (const FormationReglagesCanal& c : kFormationReglagesCanaux) {
        const QString code = QString::fromLatin1(c.code);
        QPushButton* puce = formationReglagesPuce(QString::fromUtf8(c.libelle),
                                                  QStringLiteral("formationReglagesCanal_") + code, canaux);
        puce->setEnabled(m_admin);
        // `code` is captured by copy because the local one ends with each turn of the loop.
        connect(puce, &QPushButton::clicked, this, [this, code] { choisirCanal(code); });
        fluxCanaux->addWidget(puce);
        m_canaux << puce;
    }
    d->addWidget(canaux);
    d->addWidget(sheetCaption(QStringLiteral("Combien de temps avant"), m_details));
    auto* heures = new QWidget(m_details);
    auto* fluxHeures = new FlowLayout(heures, theme::space::s);
    fluxHeures->setContentsMargins(0, 0, 0, 0);
    // A stored delay that is not in this list, such as 6, leaves every chip unchecked, while the
    // subtitle still says "6 h avant".
    for (const int h : kHeures) {
        QPushButton* puce =
            formationReglagesPuce(libelleHeures(h), QStringLiteral("formationReglagesHeures_%1").arg(h), heures);
        puce->setEnabled(m_admin);
        connect(puce, &QPushButton::clicked, this, [this, h] { choisirHeures(h); });
        fluxHeures->addWidget(puce);
        m_heures << puce;
    }
    d->addWidget(heures);
    m_note = formationReglagesTexte(QString(), QStringLiteral("formationReglagesNote"), m_details, theme::TextRole::hint);
    d->addWidget(m_note);
    v->addWidget(m_details);

    if (!m_admin) {
        v->addSpacing(theme::space::m);
        v->addWidget(formationReglagesTexte(QStringLiteral("Seul un administrateur modifie ces réglages : ils changent "
                                                           "ce que reçoivent tous les élèves du centre."),
                                            QStringLiteral("formationReglagesReserve"), page, theme::TextRole::error));
    }
    v->addStretch(1);
    scroll->setWidget(readableColumn(page, scroll));
    lay->addWidget(scroll, 1);

    // The defaults until the document store delivers, with no progress shown.
    afficher(m_config);
    // Without a user or a tenant id there is no repository and no live read: the screen stays on
    // the defaults and changer writes nothing.
    if (m_deps.user && !m_deps.user->tenantId.isEmpty()) {
        m_repo.emplace(m_deps.user->tenantId, m_deps.documents);
        // The callback uses `this`. m_abonnement is the last member declared, so it is destroyed
        // before the settings and lists the callback works on.
        m_abonnement = m_repo->config().listen(
            [this](const ConfigFormation& config) {
                m_config = config;
                // This resets m_montree as well, so the next change starts from what was just
                // delivered.
                afficher(m_config);
            },
            [](std::exception_ptr echec) {
                // The last settings stay; the live read keeps trying.
                zlog(kFormationReglagesTag, QStringLiteral("réglages illisibles : ") + errorText(echec));
            });
    }
}

FormationSettingsScreen::~FormationSettingsScreen() = default;

// The one place where the controls take their state from settings. It writes nothing and leaves
// m_config alone, so it serves for stored settings as well as for a change still being written.
void FormationSettingsScreen::afficher(const ConfigFormation& config)
{
    // choisirMode passes m_montree itself, which makes this a harmless self-assignment.
    m_montree = config;
    for (int i = 0; i < m_modes.size(); ++i) {
        const QSignalBlocker bloque(m_modes.at(i));
        // In an exclusive group, setChecked(false) on the checked button has no effect; checking
        // the matching one is what releases it. With B checked and A wanted, A's turn unchecks B,
        // and the later call on B changes nothing.
        m_modes.at(i)->setChecked(models::kModesFormation[i] == config.mode);
    }
    {
        const QSignalBlocker bloque(m_rappels);
        m_rappels->setChecked(config.rappelsActifs);
    }
    m_sousTitre->setText(sousTitreRappels(config));
    m_details->setVisible(config.rappelsActifs);
    for (int i = 0; i < m_canaux.size(); ++i)
        m_canaux.at(i)->setChecked(config.rappelCanal == QLatin1String(kFormationReglagesCanaux[i].code));
    for (int i = 0; i < m_heures.size(); ++i)
        m_heures.at(i)->setChecked(config.rappelHeures == kHeures[i]);
    m_note->setText(noteCanal(config.rappelCanal));
    // Sent at each redraw, including one that shows a change not yet confirmed. The constructor's
    // own redraw comes before anybody can be connected.
    emit configAffichee();
}

// Example: 24 h is stored and 48 h is clicked. m_montree becomes 48 while m_config stays at 24; if
// the write fails, the chips return to 24, and if it succeeds the live read brings 48 into
// m_config.
void FormationSettingsScreen::changer(const ConfigFormation& nouvelle)
{
    // Non-administrators get here through the mode choices, which stay enabled for them. The click
    // has already moved the selection, hence the redraw before leaving.
    if (!m_admin || !m_repo) {
        // The selection stays on what is stored.
        afficher(m_config);
        return;
    }
    // Shown at once, so that a second change made before the live read
    // confirms the first keeps it; a failed write puts back the settings
    // last received.
    afficher(nouvelle);
    // The repository and the settings are copied into the task. With `this` as context, the result
    // is ignored if the screen is gone by then. Nothing is done on success, since the live read
    // delivers the new settings.
    QCoro::connect(formationReglagesEcrire(*m_repo, nouvelle), this, [this](bool ecrit) {
        if (!ecrit)
            afficher(m_config);
    });
}

void FormationSettingsScreen::choisirMode(ModeFormation mode)
{
    // Clicking the mode already shown starts no write.
    if (mode == m_montree.mode) {
        afficher(m_montree);
        return;
    }
    ConfigFormation nouvelle = m_montree;
    nouvelle.mode = mode;
    changer(nouvelle);
}

void FormationSettingsScreen::activerRappels(bool actifs)
{
    ConfigFormation nouvelle = m_montree;
    nouvelle.rappelsActifs = actifs;
    changer(nouvelle);
}

void FormationSettingsScreen::choisirCanal(const QString& canal)
{
    // If "email" is picked and then 48 h before the first write is confirmed, the second write
    // carries both, because each copy starts from m_montree.
    ConfigFormation nouvelle = m_montree;
    nouvelle.rappelCanal = canal;
    changer(nouvelle);
}

void FormationSettingsScreen::choisirHeures(int heures)
{
    ConfigFormation nouvelle = m_montree;
    nouvelle.rappelHeures = heures;
    changer(nouvelle);
}

QWidget* creerFormationSettingsScreen(const ScreenArgs& args, QWidget* parent)
{
    FormationSettingsScreen::Deps deps;
    // No authentication controller is treated like nobody signed in. `documents` is left null, so
    // the repository is given no store of its own.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new FormationSettingsScreen(std::move(deps), parent);
}

} // namespace zerya::ui
