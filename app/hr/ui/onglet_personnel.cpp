/*
 * Turns a live list of workers into a payroll card followed by tappable rows, or into an
 * empty-state page when there are none. The constructor builds the fixed frame, a two-page stack
 * above a button, draws once without data and then subscribes. Each delivery replaces m_gens and
 * runs dessiner(), which rebuilds the scrolled content and emits redessine(). Row taps and the
 * button both go through ouvrir(), which starts the worker sheet as a coroutine. The sheet hands
 * nothing back here: the list changes through the stream's callbacks.
 */
#include "hr/ui/onglet_personnel.h"

#include "common/models/abonnement.h"
#include "common/theme/zerya_theme.h"
#include "hr/ui/travailleur_sheet.h"
#include "hr/ui/vide_rh.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/pages/page_body.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kPersonnelBadge = 40;
// Opacity of the badge's fill, which is the ink colour of the initials thinned to 14 %.
constexpr qreal kPersonnelTeinte = 0.14;

// Salaries are summed in cents, per currency, in the order first met.
struct PersonnelTotal {
    QString devise;
    // Whole cents, so that adding many salaries gathers no binary rounding error as a sum of
    // doubles would.
    qint64 centimes = 0;
};

// Takes the repository, user and worker by value: they are kept in the coroutine's frame and stay
// valid while the sheet is open, after the caller has returned.
QCoro::Task<void> personnelOuvrir(QWidget* context, data::RhRepository repo, std::optional<models::AppUser> user,
                                  std::optional<models::Travailleur> t)
{
    co_await TravailleurSheet::show(context, std::move(repo), std::move(user), std::move(t));
}

} // namespace

// Example: workers in post at 100.50 USD, 200 USD and no salary, plus an inactive one at 300 USD.
// The title is "3 en poste", the USD total is 10050 + 20000 = 30050 cents, shown as 300.5 through
// montantAbo(), and the line ends with "1 fiche(s) sans montant". The inactive worker counts
// nowhere.
OngletPersonnel::Masse OngletPersonnel::masseSalariale(const QList<models::Travailleur>& gens)
{
    int enPoste = 0;
    int avecMontant = 0;
    QList<PersonnelTotal> totaux;
    for (const models::Travailleur& t : gens) {
        if (!t.actif)
            continue;
        ++enPoste;
        // The negated test turns away a NaN as well as zero and negative amounts. Such a worker
        // has already been counted in enPoste, which is how the missing amounts are found at the
        // end.
        if (!(t.salaire > 0))
            continue;
        ++avecMontant;
        // Rounded, not truncated: 19.99 * 100 is slightly under 1999 in binary, and a plain cast
        // would lose a cent.
        const qint64 centimes = std::llround(t.salaire * 100);
        // Currencies are compared exactly as written, and an empty one forms a total of its own.
        // The linear search over a list keeps the order of first appearance, which a hash would
        // lose.
        auto it = std::find_if(totaux.begin(), totaux.end(),
                               [&](const PersonnelTotal& total) { return total.devise == t.devise; });
        if (it == totaux.end())
            totaux.append({t.devise, centimes});
        else
            it->centimes += centimes;
    }
    Masse masse;
    masse.titre = QString::number(enPoste) + QStringLiteral(" en poste");
    // Returns before the count of missing amounts is added, so when nobody in post has a salary
    // the line says just that. An empty list ends here too, under "0 en poste".
    if (totaux.isEmpty()) {
        masse.ligne = QStringLiteral("Aucun salaire renseigné");
        return masse;
    }
    QStringList parts;
    for (const PersonnelTotal& total : std::as_const(totaux))
        parts << models::montantAbo(total.devise, double(total.centimes) / 100.0);
    masse.ligne = QStringLiteral("Masse salariale : ") + parts.join(QStringLiteral(" + "));
    if (avecMontant < enPoste)
        masse.ligne += QStringLiteral(" · ") + QString::number(enPoste - avecMontant) +
                       QStringLiteral(" fiche(s) sans montant");
    return masse;
}

// Empty fields add no part, so no stray separator appears. The result can be an empty string, for
// an active worker who receives extracts and has neither post nor number; ligneGens() then hides
// the label.
QString OngletPersonnel::sousTitre(const models::Travailleur& t)
{
    QStringList parts;
    if (!t.posteNom.isEmpty())
        parts << t.posteNom;
    if (!t.telephone.isEmpty())
        parts << QStringLiteral("+") + t.telephone;
    // At most one of the two states is shown: for an inactive worker, "inactif" hides whether
    // extracts are turned off.
    if (!t.actif)
        parts << QStringLiteral("inactif");
    else if (!t.recevoirExtraits)
        parts << QStringLiteral("sans extraits");
    return parts.join(QStringLiteral(" · "));
}

OngletPersonnel::OngletPersonnel(RhOnglet onglet, QWidget* parent) : QWidget(parent), m_onglet(std::move(onglet))
{
    setObjectName(QStringLiteral("ongletPersonnel"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // The order of the pages matters: dessiner() selects the empty state as index 0 and casts the
    // widget at index 1 to a QScrollArea.
    m_pile = new QStackedWidget(this);
    m_pile->addWidget(videRh(u"group", QStringLiteral("Aucun travailleur"),
                             QStringLiteral("Le numéro WhatsApp de chacun est la clé du module : c'est par lui que "
                                            "l'agent IA sait qu'il parle à un collègue, et non à un client à qui "
                                            "vendre."),
                             m_pile));
    auto* defile = new QScrollArea(m_pile);
    defile->setObjectName(QStringLiteral("personnelDefile"));
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pile->addWidget(defile);
    racine->addWidget(m_pile, 1);

    auto* pied = new QWidget(this);
    auto* pl = new QVBoxLayout(pied);
    pl->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    auto* nouveau = new QPushButton(QStringLiteral("Nouveau travailleur"), pied);
    nouveau->setObjectName(QStringLiteral("personnelNouveau"));
    theme::ZeryaTheme::makeRaised(nouveau);
    nouveau->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    theme::ZeryaTheme::follow(nouveau, [nouveau] { nouveau->setIcon(icons::icon(u"person_add", theme::onBrandRed(), 18)); });
    connect(nouveau, &QPushButton::clicked, this, [this] { ouvrir(std::nullopt); });
    pl->addWidget(readableColumn(nouveau, pied));
    racine->addWidget(pied);

    // Drawn before subscribing, so the empty state shows until a list arrives and the first
    // delivery finds its widgets in place.
    dessiner();
    // The callbacks capture this, so the subscription is held in a member and must not outlive the
    // tab.
    m_flux = m_onglet.repo.watchTravailleurs().listen(
        [this](const QList<models::Travailleur>& gens) {
            m_gens = gens;
            dessiner();
        },
        [this](std::exception_ptr) {
            // The stream has retried already: the list counts as empty until the next one.
            m_gens.clear();
            dessiner();
        });
}

OngletPersonnel::~OngletPersonnel() = default;

// Rows are rebuilt at each call, so a pointer to a row must not be kept past redessine(). When the
// list becomes empty, the former rows stay on the hidden page until the next draw that has
// workers.
void OngletPersonnel::dessiner()
{
    if (m_gens.isEmpty()) {
        m_pile->setCurrentIndex(0);
        emit redessine();
        return;
    }
    auto* liste = new QWidget;
    liste->setObjectName(QStringLiteral("personnelListe"));
    auto* col = new QVBoxLayout(liste);
    col->setContentsMargins(0, theme::space::m, 0, theme::space::m);
    col->setSpacing(0);
    col->addWidget(carteMasse(liste));
    col->addSpacing(theme::space::s);
    for (qsizetype i = 0; i < m_gens.size(); ++i) {
        if (i > 0)
            col->addWidget(theme::ZeryaTheme::divider(liste));
        col->addWidget(ligneGens(m_gens.at(i), liste));
    }
    col->addStretch(1);
    auto* defile = static_cast<QScrollArea*>(m_pile->widget(1));
    // The old list goes with the holder it is replaced by.
    defile->setWidget(readableColumn(liste, defile));
    m_pile->setCurrentIndex(1);
    emit redessine();
}

// Returns a wrapper around the card rather than the card itself. The list's column has no side
// margins, so that rows and dividers span it, and the wrapper gives the card its own.
QWidget* OngletPersonnel::carteMasse(QWidget* parent) const
{
    const Masse masse = masseSalariale(m_gens);
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("personnelMasse"));
    // The selector names the object because QLabel is a QFrame too: a bare QFrame rule would also
    // draw the border around the labels inside.
    theme::ZeryaTheme::styleWith(carte, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#personnelMasse{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* h = new QHBoxLayout(carte);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    h->setSpacing(theme::space::m);
    h->addWidget(icons::glyphLabel(u"payments", QColor(), 28, carte), 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    auto* titre = new QLabel(masse.titre, carte);
    titre->setObjectName(QStringLiteral("personnelMasseTitre"));
    QFont f = titre->font();
    f.setBold(true);
    titre->setFont(f);
    textes->addWidget(titre);
    auto* ligne = new QLabel(masse.ligne, carte);
    ligne->setObjectName(QStringLiteral("personnelMasseLigne"));
    ligne->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(ligne, theme::TextRole::hint);
    textes->addWidget(ligne);
    h->addLayout(textes, 1);

    auto* marge = new QWidget(parent);
    auto* mv = new QVBoxLayout(marge);
    mv->setContentsMargins(theme::space::l, 0, theme::space::l, 0);
    mv->addWidget(carte);
    return marge;
}

QWidget* OngletPersonnel::ligneGens(const models::Travailleur& t, QWidget* parent)
{
    auto* ligne = new TapFrame(parent);
    ligne->setObjectName(QStringLiteral("personnelLigne"));
    ligne->setProperty("travailleurId", t.id);
    ligne->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    h->setSpacing(theme::space::l);

    auto* pastille = new QLabel(t.initiales(), ligne);
    pastille->setObjectName(QStringLiteral("personnelInitiales"));
    pastille->setAlignment(Qt::AlignCenter);
    pastille->setFixedSize(kPersonnelBadge, kPersonnelBadge);
    // Copied out so that the style callback holds a plain value and not a reference to a worker
    // that the next delivery replaces.
    const bool actif = t.actif;
    // A radius of half the side, 20 for a badge of 40, makes the square a disc.
    theme::ZeryaTheme::styleWith(pastille, [actif](const theme::ThemeData& th) {
        const QColor encre = actif ? theme::brandRed() : th.hint;
        QColor fond = encre;
        fond.setAlphaF(kPersonnelTeinte);
        return QStringLiteral("QLabel{background:%1;color:%2;border-radius:%3px;font-weight:bold;}")
            .arg(theme::css(fond), theme::css(encre))
            .arg(kPersonnelBadge / 2);
    });
    h->addWidget(pastille);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    auto* titre = new ElidedLabel(t.titre(), ligne);
    titre->setObjectName(QStringLiteral("personnelLigneTitre"));
    textes->addWidget(titre);
    const QString sous = sousTitre(t);
    auto* sousLabel = new ElidedLabel(sous, ligne);
    sousLabel->setObjectName(QStringLiteral("personnelLigneSousTitre"));
    theme::ZeryaTheme::setTextRole(sousLabel, theme::TextRole::hint);
    sousLabel->setVisible(!sous.isEmpty());
    textes->addWidget(sousLabel);
    h->addLayout(textes, 1);
    h->addWidget(icons::glyphLabel(u"chevron_right", QColor(), 22, ligne));

    // The row keeps its own copy of the worker, since t refers into m_gens. The sheet therefore
    // opens with the values the row was drawn from.
    ligne->onTap = [this, t] { ouvrir(t); };
    return ligne;
}

// An empty worker opens the sheet for a new one. The tab is the context of the connection, so the
// continuation is dropped if the tab is destroyed first.
void OngletPersonnel::ouvrir(std::optional<models::Travailleur> t)
{
    QCoro::connect(personnelOuvrir(this, m_onglet.repo, m_onglet.user, std::move(t)), this, [] {});
}

} // namespace zerya::ui
