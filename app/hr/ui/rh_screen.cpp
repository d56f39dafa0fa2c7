/*
 * Builds the human resources screen: an app bar with a tab bar and an options menu, over a stack
 * holding one page per tab. The tabs are handed the same RhOnglet, built once from the screen's
 * dependencies. A tab's index is also its page's index in the stack, so both are filled in the
 * same order. Menu entries end in actionMenu, which passes their value to the Manuel tab whichever
 * tab is showing. Without a workspace the stack holds a single message and no tab is built.
 */
#include "hr/ui/rh_screen.h"

#include "common/theme/zerya_theme.h"
#include "hr/data/rh_repository.h"
#include "hr/ui/lettres_screen.h"
#include "hr/ui/onglet_manuel.h"
#include "hr/ui/onglet_personnel.h"
#include "hr/ui/onglet_postes.h"
#include "hr/ui/rh_onglet.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/menu_entry.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// One menu entry as plain pointers, so that the tables can be constexpr. valeur is the key given
// to actionMenu and is read back as Latin-1, so it stays plain ASCII; the two texts hold accents
// and are read as UTF-8.
struct RhEntreeMenu {
    const char* valeur;
    const char* titre;
    const char* sousTitre;
};

// The manual's entries, then (after the divider) the sending queue's.
constexpr RhEntreeMenu kRhMenuManuel[] = {
    {"article", "Ajouter un article", ""},
    {"pdf", "Exporter le manuel en PDF", "Pour lire, imprimer, diffuser"},
    {"garde", "Page de garde", "Trois modèles, avec votre logo"},
    {"word", "Exporter en Word, à jour", "Avec vos corrections et vos ajouts"},
    {"origine", "Le document d'origine", "Tel qu'il a été importé"},
};
constexpr RhEntreeMenu kRhMenuFile[] = {
    {"file", "Voir la file d'envoi", "Et reprendre à un envoi précis"},
    {"oublier", "C'était un essai", "La journée redevient libre"},
    {"reculer", "Annuler le dernier envoi", ""},
    {"debut", "Reprendre au premier article", ""},
};

} // namespace

// deps is moved into m_deps, so the body reads m_deps and never the emptied parameter.
RhScreen::RhScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("rhScreen"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // Nobody signed in and a user without a workspace both give an empty id, and take the same
    // early exit below.
    const QString tid = m_deps.user ? m_deps.user->tenantId : QString();
    // Aggregate initialisation: the values follow the order of RhOnglet's fields.
    RhOnglet onglet{data::RhRepository(tid, m_deps.documents, m_deps.client), m_deps.user, m_deps.context,
                    m_deps.documents, m_deps.client};

    m_onglets = new QTabBar(this);
    m_onglets->setObjectName(QStringLiteral("rhOnglets"));
    m_onglets->setExpanding(false);
    m_onglets->setUsesScrollButtons(true);
    m_onglets->setDrawBase(false);
    // The order here must match the order in which the pages are added to m_vues, since the index
    // is passed from one to the other unchanged.
    for (const QString& titre : {QStringLiteral("Manuel"), QStringLiteral("Lettres"), QStringLiteral("Personnel"),
                                 QStringLiteral("Postes")})
        m_onglets->addTab(titre);

    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("rhOptions"));
    m_options->setAutoRaise(true);
    m_options->setToolTip(QStringLiteral("Options"));
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setIconSize(QSize(22, 22));
    theme::ZeryaTheme::follow(m_options, [b = m_options] {
        b->setIcon(icons::icon(u"more_vert", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    m_menu = new QMenu(m_options);
    m_menu->setObjectName(QStringLiteral("rhOptionsMenu"));
    // valeur is captured by value, because the handler runs long after the loop that built the
    // entry.
    const auto ajouter = [this](const RhEntreeMenu& e) {
        const QString valeur = QString::fromLatin1(e.valeur);
        QWidgetAction* action = nullptr;
        // The one entry drawn with an icon; the others take the two-line form.
        if (valeur == u"oublier")
            action = IconMenuItem::add(m_menu, valeur, u"today", QString::fromUtf8(e.titre),
                                       QString::fromUtf8(e.sousTitre))
                         ->action();
        else
            action = TwoLineMenuItem::add(m_menu, valeur, QString::fromUtf8(e.titre), QString::fromUtf8(e.sousTitre));
        // Kept on the action so that valeursDuMenu can list the entries from the menu itself.
        action->setData(valeur);
        connect(action, &QAction::triggered, this, [this, valeur] { actionMenu(valeur); });
    };
    for (const RhEntreeMenu& e : kRhMenuManuel)
        ajouter(e);
    m_menu->addSeparator();
    for (const RhEntreeMenu& e : kRhMenuFile)
        ajouter(e);
    m_options->setMenu(m_menu);

    auto* barre = new ZeryaAppBar(QStringLiteral("Ressources humaines"), {m_options}, m_onglets, m_deps.avecRetour,
                                  this);
    barre->setObjectName(QStringLiteral("rhAppBar"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        // onBack is optional, and calling an empty std::function would throw.
        if (m_deps.onBack)
            m_deps.onBack();
    });
    racine->addWidget(barre);

    m_vues = new QStackedWidget(this);
    m_vues->setObjectName(QStringLiteral("rhVues"));
    racine->addWidget(m_vues, 1);
    if (tid.isEmpty()) {
        // No workspace: nothing to list, no path to listen to.
        auto* message = new QLabel(ui::texts::aucuneEntreprise(), m_vues);
        message->setObjectName(QStringLiteral("rhSansEntreprise"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setMargin(theme::space::xl);
        theme::ZeryaTheme::setTextRole(message, theme::TextRole::muted);
        m_vues->addWidget(message);
        // The tabs are disabled and left unconnected, as the stack has only the message's page.
        // m_manuel stays null, so the menu entries do nothing.
        m_onglets->setEnabled(false);
        return;
    }
    m_manuel = new OngletManuel(onglet, m_vues);
    m_vues->addWidget(m_manuel);
    m_vues->addWidget(new LettresScreen(onglet, m_vues));
    m_vues->addWidget(new OngletPersonnel(onglet, m_vues));
    m_vues->addWidget(new OngletPostes(onglet, m_vues));
    m_onglets->setCurrentIndex(0);
    m_vues->setCurrentIndex(0);
    // Connected once both sides stand at index 0; from then on only changes of tab need passing
    // on.
    connect(m_onglets, &QTabBar::currentChanged, m_vues, &QStackedWidget::setCurrentIndex);
}

RhScreen::~RhScreen() = default;

QStringList RhScreen::valeursDuMenu() const
{
    QStringList valeurs;
    // The divider gives an empty string, which keeps its place between the two groups visible in
    // the list.
    for (QAction* a : m_menu->actions())
        valeurs << (a->isSeparator() ? QString() : a->data().toString());
    return valeurs;
}

void RhScreen::actionMenu(const QString& valeur)
{
    // Null when the screen was built without a workspace.
    if (m_manuel)
        m_manuel->actionMenu(valeur);
}

} // namespace zerya::ui
