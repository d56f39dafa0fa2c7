/*
 * Shows the job posts delivered by a stream as a column of tappable rows, or an empty-state page
 * while there are none. The constructor builds both pages and the button below them, calls
 * montrer() once without data, then subscribes; each delivery stores the list in m_postes and
 * calls montrer() again. That method empties the row layout and refills it, so no row outlives a
 * delivery. A tapped row passes its own post to ouvrir(), the button passes none, and both lead to
 * the same sheet.
 */
#include "hr/ui/onglet_postes.h"

#include "common/theme/zerya_theme.h"
#include "hr/ui/poste_sheet.h"
#include "hr/ui/vide_rh.h"
#include "widgets/basics/clear_layout.h"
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

namespace zerya::ui {

namespace {

constexpr int kPostesChevron = 20;

// Text made of nothing but spaces or line breaks counts as not filled in.
bool postesRempli(const QString& texte)
{
    return !texte.trimmed().isEmpty();
}

} // namespace

QString titreLignePoste(const models::Poste& poste)
{
    return poste.titre.isEmpty() ? QStringLiteral("Sans titre") : poste.titre;
}

// The most advanced state is tested first: a post with both a written sheet and a description
// reads "Fiche de poste rédigée", one with a description alone reads "Décrit — fiche à générer",
// and one with neither reads "À décrire".
QString sousTitreLignePoste(const models::Poste& poste)
{
    if (postesRempli(poste.fiche))
        return QStringLiteral("Fiche de poste rédigée");
    if (postesRempli(poste.description))
        return QStringLiteral("Décrit — fiche à générer");
    return QStringLiteral("À décrire");
}

OngletPostes::OngletPostes(RhOnglet onglet, QWidget* parent) : QWidget(parent), m_onglet(std::move(onglet))
{
    setObjectName(QStringLiteral("ongletPostes"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pile = new QStackedWidget(this);
    m_vide = videRh(u"work", QStringLiteral("Aucun poste"),
                    QStringLiteral("Un poste dit ce qu'on attend de quelqu'un. Décrivez-le en quelques lignes : "
                                   "l'agent IA en tire une fiche de poste complète, que vous relisez avant de la "
                                   "remettre."),
                    m_pile);
    m_pile->addWidget(m_vide);

    auto* defilement = new QScrollArea(m_pile);
    defilement->setObjectName(QStringLiteral("postesListe"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This widget becomes the parent of the rows: montrer() finds it again through
    // m_lignes->parentWidget(), so the layout must stay installed on it.
    auto* colonne = new QWidget(defilement);
    colonne->setAutoFillBackground(false);
    m_lignes = new QVBoxLayout(colonne);
    m_lignes->setContentsMargins(0, 0, 0, 0);
    m_lignes->setSpacing(0);
    defilement->setWidget(readableColumn(colonne, defilement));
    defilement->viewport()->setAutoFillBackground(false);
    m_liste = defilement;
    m_pile->addWidget(m_liste);
    layout->addWidget(m_pile, 1);

    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    auto* nouveau = new QPushButton(QStringLiteral("Nouveau poste"), this);
    nouveau->setObjectName(QStringLiteral("postesNouveau"));
    theme::ZeryaTheme::follow(nouveau, [nouveau] {
        nouveau->setIcon(icons::icon(u"add", theme::ZeryaTheme::current().onPrimary, 18));
    });
    theme::ZeryaTheme::makeRaised(nouveau);
    nouveau->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(nouveau, &QPushButton::clicked, this, [this] { ouvrir(std::nullopt); });
    // Under the list, as wide as it.
    bas->addWidget(readableColumn(nouveau, this));
    layout->addLayout(bas);

    // m_postes is still unset here, so this puts the stack on the empty page before anything is
    // delivered.
    montrer();
    try {
        // The try block covers what is thrown while the stream is being obtained and subscribed
        // to. The handler captures this, hence the subscription kept in m_flux.
        m_flux = m_onglet.repo.watchPostes().listen([this](const QList<models::Poste>& postes) {
            m_postes = postes;
            montrer();
        });
    } catch (...) {
        // No store to read from: the tab stays on its empty state.
    }
}

OngletPostes::~OngletPostes() = default;

void OngletPostes::montrer()
{
    // Emptied before the test below, so that an empty delivery also drops the old rows. The
    // stretch added at the end of the last pass has to go as well, or new rows would land beneath
    // it.
    clearLayout(m_lignes);
    // A list not yet received and a received list without posts look the same on screen; postes()
    // still tells them apart.
    if (!m_postes || m_postes->isEmpty()) {
        m_pile->setCurrentWidget(m_vide);
        return;
    }
    QWidget* colonne = m_lignes->parentWidget();
    bool premiere = true;
    for (const models::Poste& poste : *m_postes) {
        if (!premiere)
            m_lignes->addWidget(theme::ZeryaTheme::divider(colonne));
        premiere = false;

        auto* ligne = new TapFrame(colonne);
        ligne->setObjectName(QStringLiteral("postesLigne"));
        ligne->setCursor(Qt::PointingHandCursor);
        // The hover rule is tied to the row's object name. Its labels are QFrames too and would
        // each react to a general QFrame rule.
        theme::ZeryaTheme::styleWith(ligne, [](const theme::ThemeData& t) {
            return QStringLiteral("QFrame#postesLigne:hover{background:%1;}").arg(theme::css(t.inputFill));
        });
        auto* rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(theme::space::l, theme::space::m, theme::space::m, theme::space::m);
        rangee->setSpacing(theme::space::m);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(theme::space::xxs);
        auto* titre = new QLabel(titreLignePoste(poste), ligne);
        titre->setObjectName(QStringLiteral("postesLigneTitre"));
        titre->setWordWrap(true);
        textes->addWidget(titre);
        auto* sousTitre = new QLabel(sousTitreLignePoste(poste), ligne);
        sousTitre->setObjectName(QStringLiteral("postesLigneSousTitre"));
        theme::ZeryaTheme::setTextRole(sousTitre, theme::TextRole::hint);
        textes->addWidget(sousTitre);
        rangee->addLayout(textes, 1);
        rangee->addWidget(icons::glyphLabel(u"chevron_right", QColor(), kPostesChevron, ligne), 0, Qt::AlignVCenter);
        // The post is captured by value, because the loop's reference points into m_postes, which
        // the next delivery replaces.
        ligne->onTap = [this, poste] { ouvrir(poste); };
        m_lignes->addWidget(ligne);
    }
    // Takes up the height left over, so a short list stays at the top instead of spreading out.
    m_lignes->addStretch(1);
    m_pile->setCurrentWidget(m_liste);
}

// The sheet's outcome is not used here: a saved change comes into view when the stream delivers a
// new list.
void OngletPostes::ouvrir(std::optional<models::Poste> poste)
{
    QCoro::connect(PosteSheet::show(this, m_onglet, std::move(poste)), this, [] {});
}

} // namespace zerya::ui
