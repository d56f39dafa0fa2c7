/*
 * Shows one month's payroll statement, reads it asynchronously and turns it into a PDF on request.
 * The constructor builds the fixed frame, then either starts the first read or leaves a refusal on
 * screen. A read goes through lire, which clears the previous month, then lireNumero, which awaits
 * the repository and has remplir build the page from the returned map. Both ends of a read finish
 * in montrer, which derives the visible page and the button's state from the members, so those
 * members must be set before it is called. The PDF path works on copies of the statement and its
 * month, taken before its first wait.
 */
#include "attendance/ui/etat_paie_screen.h"

#include "attendance/data/presence_repository.h"
#include "attendance/models/message_presence.h"
#include "attendance/services/entete_paie.h"
#include "attendance/services/etat_paie_pdf.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/date_texte.h"
#include "common/models/minutes_du_jour.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/icon_button.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "session/tenant_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

// The business as its documents name it when the invoice settings give no
// name: the workspace's; empty when it has none either.
QString etatNomEntreprise(const state::AppContext& context)
{
    // Both the controller and the tenant it holds may be absent. The empty name then goes on to
    // etatPaiePdfOctets, where it is used only if the invoice settings have no name either.
    if (!context.tenant || !context.tenant->tenant())
        return {};
    return context.tenant->tenant()->businessName();
}

// Sizes in pixels: the month arrows, the icon in the PDF button, and the ring that takes that
// icon's place. The last value is the opacity of a totals card's background.
constexpr int kEtatEcranIcone = 22;
constexpr int kEtatEcranIconeBouton = 18;
constexpr int kEtatEcranAnneauBouton = 16;
constexpr double kEtatEcranTeinte = 0.5;
// Texts and empty states keep this far from the edges.
constexpr int kEtatEcranMargeMessage = theme::space::xl + theme::space::xs;
constexpr int kEtatEcranMargeBas = theme::space::l + theme::space::xs;
constexpr int kEtatEcranInterieurCarte = theme::space::m + theme::space::xxs;

const QString kEtatEcranRefus =
    QStringLiteral("L'état de paie est réservé aux administrateurs et aux responsables du personnel.");
const QString kEtatEcranSansEntreprise = QStringLiteral("Entreprise inconnue : ce compte n'est lié à aucun espace.");
const QString kEtatEcranBouton = QStringLiteral("L'état en PDF (paysage)");

// A totals card drawn by hand: a style sheet on the frame would restyle
// every label inside it.
class EtatEcranCarte : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // Reads the theme at each paint, so a repaint is enough to pick up new colours. A theme
    // without a valid surfaceHighest gets its plain surface at full opacity; otherwise
    // surfaceHighest is laid at 0.5, letting half of what lies behind show through.
    void paintEvent(QPaintEvent*) override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        QColor fond = t.surfaceHighest.isValid() ? t.surfaceHighest : t.surface;
        if (t.surfaceHighest.isValid())
            fond.setAlphaF(static_cast<float>(kEtatEcranTeinte));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawRoundedRect(QRectF(rect()), theme::radius::xl, theme::radius::xl);
    }
};

// Builds a label with its size in pixels and its weight as an integer, which Qt 6 accepts only as
// a QFont::Weight, hence the cast. A secondary text takes its colour from the theme handed to the
// style function rather than from a value fixed here.
QLabel* etatEcranTexte(const QString& texte, int taille, int graisse, QWidget* parent, bool secondaire = false)
{
    auto* label = new QLabel(texte, parent);
    QFont police = label->font();
    police.setPixelSize(taille);
    police.setWeight(static_cast<QFont::Weight>(graisse));
    label->setFont(police);
    if (secondaire)
        theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
            return QStringLiteral("color:%1;").arg(theme::css(t.hint));
        });
    return label;
}

QToolButton* etatEcranChevron(QStringView icone, const QString& infobulle, const char* nom, QWidget* parent)
{
    return iconToolButton(icone.toString(), infobulle, QString::fromLatin1(nom), kEtatEcranIcone, parent);
}

// One line of a totals card: the label, and the amount with its currency.
void etatEcranTotal(QVBoxLayout* carte, const QString& libelle, const QVariant& valeur, const QString& devise,
                    bool fort, const char* nom, QWidget* parent)
{
    // The zero side margins let the card's own padding align every line; only the small top and
    // bottom margins separate one total from the next.
    auto* rangee = new QHBoxLayout;
    rangee->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    QLabel* gauche = etatEcranTexte(libelle, fort ? theme::text::body : theme::text::hint,
                                    fort ? QFont::Bold : QFont::Normal, parent);
    QLabel* droite = etatEcranTexte(EtatPaieScreen::n(valeur) + u' ' + devise,
                                    fort ? theme::text::title : theme::text::label,
                                    fort ? QFont::Bold : QFont::DemiBold, parent);
    droite->setObjectName(QString::fromLatin1(nom));
    droite->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    gauche->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // The label takes the spare width and the amount only what it needs, so amounts line up on the
    // right. Bottom alignment matters for the strong line, whose two texts have different sizes.
    rangee->addWidget(gauche, 1, Qt::AlignBottom);
    rangee->addWidget(droite, 0, Qt::AlignBottom);
    carte->addLayout(rangee);
}

} // namespace

// Only the year and month are used; the day of `mois` has no effect on the title.
QString EtatPaieScreen::titreDuMois(const QDate& mois)
{
    return models::initialeMajuscule(services::periodePaie(mois.year(), mois.month()));
}

// Two steps: EtatPaiePdf::montant reads the raw value as a number, throwing on a malformed one,
// and montantTexte writes it. Totals and rows both come through here, so a given value reads the
// same in either place.
QString EtatPaieScreen::n(const QVariant& valeur)
{
    return models::montantTexte(services::EtatPaiePdf::montant(valeur));
}

// Builds the whole frame first, whatever the user's right, and decides at the end whether a read
// may start. montrer touches the pages, the button, its icon and its ring, so all of them must
// exist before the first call to it or to lire.
EtatPaieScreen::EtatPaieScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("etatPaieScreen"));
    m_tenant = m_deps.user ? m_deps.user->tenantId : QString();
    // The month follows the local calendar, not UTC: at 23:30 UTC on 31 March, a machine one hour
    // ahead already opens on April.
    const QDate aujourdhui = zerya::now().toLocalTime().date();
    // Always the first of the month, because addMonths shortens a day the target month lacks: 31
    // March less one month is 28 February, and one month more gives 28 March, not the 31st. From
    // day 1, going back and forth returns to the same date.
    m_mois = QDate(aujourdhui.year(), aujourdhui.month(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_barre = new ZeryaAppBar(QStringLiteral("État de paie"), {}, nullptr, m_deps.avecRetour, this);
    m_barre->setObjectName(QStringLiteral("etatPaieAppBar"));
    m_barre->followWorkspace(m_deps.context.tenant);
    // onBack is optional, and calling an empty std::function throws.
    connect(m_barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    layout->addWidget(m_barre);

    // Four pages share this stack: ring, failure, refusal and statement. They are created once,
    // and montrer picks the one to show.
    m_corps = new QStackedWidget(this);
    m_corps->setObjectName(QStringLiteral("etatPaieCorps"));
    m_anneau = loadingPage(m_corps, QStringLiteral("etatPaieChargement"));
    m_corps->addWidget(m_anneau);
    // The failure and refusal labels start empty. montrer fills the first from m_erreur; the
    // constructor fills the second when it blocks the screen.
    m_echec = message({}, "etatPaieErreur", m_corps);
    m_corps->addWidget(m_echec);
    m_refus = message({}, "etatPaieRefus", m_corps);
    m_corps->addWidget(m_refus);
    auto* defilement = new QScrollArea(m_corps);
    defilement->setObjectName(QStringLiteral("etatPaieListe"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    // Kept as a plain QWidget pointer, but lireNumero casts it back to QScrollArea without a
    // check, so it must stay a scroll area.
    m_defilement = defilement;
    m_corps->addWidget(m_defilement);
    layout->addWidget(m_corps, 1);

    // The button's strip stands below the stack, outside the scroll area, so it stays in place
    // while the list scrolls and can be hidden on its own.
    m_bas = new QWidget(this);
    m_bas->setObjectName(QStringLiteral("etatPaieBas"));
    auto* bas = new QVBoxLayout(m_bas);
    bas->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::m);
    m_bouton = new QPushButton(m_bas);
    m_bouton->setObjectName(QStringLiteral("etatPaiePdf"));
    // The button has no text of its own, since its words are in a child label. The accessible name
    // is what tells a screen reader its purpose.
    m_bouton->setAccessibleName(kEtatEcranBouton);
    m_bouton->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeRaised(m_bouton);
    // Icon (or ring) and words laid inside the button: the ring takes the
    // icon's place while the document is made.
    auto* dedans = new QHBoxLayout(m_bouton);
    dedans->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    dedans->setSpacing(theme::space::s);
    dedans->addStretch(1);
    m_boutonIcone = new QLabel(m_bouton);
    m_boutonIcone->setObjectName(QStringLiteral("etatPaiePdfIcone"));
    // The glyph is redrawn in the theme's onPrimary colour; the label is captured by pointer so
    // the function needs nothing from the screen itself.
    theme::ZeryaTheme::follow(m_boutonIcone, [l = m_boutonIcone] {
        icons::setGlyph(l, u"table_chart", theme::ZeryaTheme::current().onPrimary, kEtatEcranIconeBouton);
    });
    dedans->addWidget(m_boutonIcone);
    m_boutonAnneau = new ProgressRing(kEtatEcranAnneauBouton, 2, m_bouton);
    m_boutonAnneau->setObjectName(QStringLiteral("etatPaiePdfAnneau"));
    theme::ZeryaTheme::follow(m_boutonAnneau, [r = m_boutonAnneau] {
        r->setColor(theme::ZeryaTheme::current().onPrimary);
    });
    m_boutonAnneau->hide();
    dedans->addWidget(m_boutonAnneau);
    auto* mots = new QLabel(kEtatEcranBouton, m_bouton);
    mots->setObjectName(QStringLiteral("etatPaiePdfTexte"));
    theme::ZeryaTheme::styleWith(mots, [](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;background:transparent;").arg(theme::css(t.onPrimary));
    });
    dedans->addWidget(mots);
    dedans->addStretch(1);
    // The three children let mouse events through to the button beneath, so hovering or pressing
    // on the icon, the ring or the words acts on the button itself.
    for (QWidget* w : {static_cast<QWidget*>(m_boutonIcone), static_cast<QWidget*>(m_boutonAnneau),
                       static_cast<QWidget*>(mots)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A QPushButton computes its size from its own text and icon, both empty here, and ignores the
    // layout placed inside it. The height therefore comes from that layout, or the words could be
    // cut.
    m_bouton->setMinimumHeight(dedans->sizeHint().height());
    // The task is started and its end needs no handling here: pdf shows its own errors and ignores
    // a click made while a document is in progress.
    connect(m_bouton, &QPushButton::clicked, this, [this] { QCoro::connect(pdf(), this, [] {}); });
    bas->addWidget(m_bouton);
    layout->addWidget(m_bas);

    // Pay is confidential: the screen does not rely on the hub hiding its
    // entry, and asks nothing of the cloud for a user without the right.
    if (!m_deps.user || !m_deps.user->mayHr()) {
        m_refus->setText(kEtatEcranRefus);
        // m_chargement starts out true and no read will run in this case, so it is cleared by
        // hand; otherwise chargement() would report a load that never ends.
        m_chargement = false;
    } else if (m_tenant.isEmpty()) {
        m_refus->setText(kEtatEcranSansEntreprise);
        m_chargement = false;
    } else {
        // Created only for a user holding the right and a known workspace. A null repository is
        // the mark of a blocked screen: the month changes and montrer both test it.
        m_repository = std::make_shared<data::PresenceRepository>(m_tenant);
        lire();
        // lire has already called montrer, so the call below serves the two blocked cases only.
        return;
    }
    montrer();
}

EtatPaieScreen::~EtatPaieScreen()
{
    m_ferme = true;
}

// Shared by the failure, the refusal and the empty list. Wrapping keeps long sentences within the
// width, and the parent owns the label.
QLabel* EtatPaieScreen::message(const QString& texte, const char* nom, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(QString::fromLatin1(nom));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(kEtatEcranMargeMessage, kEtatEcranMargeMessage, kEtatEcranMargeMessage,
                              kEtatEcranMargeMessage);
    return label;
}

// Ignored during a read, so that one month is asked for at a time, and on a blocked screen, where
// there is no repository to ask. There is no lower limit.
void EtatPaieScreen::moisPrecedent()
{
    if (m_chargement || !m_repository)
        return;
    m_mois = m_mois.addMonths(-1);
    lire();
}

void EtatPaieScreen::moisSuivant()
{
    // The clock is read again on each call rather than kept from the opening: a screen opened on
    // 31 March accepts April once 1 April has come.
    const QDate aujourdhui = zerya::now().toLocalTime().date();
    if (m_chargement || !m_repository
        || (m_mois.year() == aujourdhui.year() && m_mois.month() == aujourdhui.month()))
        return;
    m_mois = m_mois.addMonths(1);
    lire();
}

// Starts a read of m_mois, so the month must be changed before the call. The members are reset
// before montrer, which would otherwise leave the old statement or the old error in view.
void EtatPaieScreen::lire()
{
    // The button returns only with the new month's statement.
    m_resultat.reset();
    m_chargement = true;
    m_erreur.clear();
    montrer();
    // Each read gets its own number, and the year and month go by value: the task keeps asking for
    // the month it was started with.
    QCoro::connect(lireNumero(++m_lectures, m_mois.year(), m_mois.month()), this, [] {});
}

QCoro::Task<void> EtatPaieScreen::lireNumero(quint64 numero, int annee, int mois)
{
    // The coroutine's own shared pointer keeps the repository alive while the call is pending,
    // whatever becomes of the member.
    const std::shared_ptr<data::PresenceRepository> repository = m_repository;
    QCoro::Task<QVariantMap> lecture = repository->etatDePaie(annee, mois);
    auto lu = co_await attempt(this, std::move(lecture));
    // Only the latest read may change the screen. If read 2 began while read 1 was waiting,
    // m_lectures is 2, and read 1 ends here without touching the state.
    if (m_ferme || numero != m_lectures)
        co_return;
    // Carries a failure of the read or, further down, one of the drawing, so both end in the same
    // message.
    std::exception_ptr echec = lu.error();
    QVariantMap resultat = lu ? std::move(*lu) : QVariantMap();
    m_chargement = false;
    if (!echec) {
        // A statement that cannot be read is shown as a failure, not half-drawn.
        try {
            auto* contenu = new QWidget;
            // The page has no parent yet, so this pointer owns it. If remplir throws, the
            // half-built page is deleted with its children; once it is complete, release hands it
            // over to the column.
            std::unique_ptr<QWidget> garde(contenu);
            remplir(contenu, resultat);
            // QScrollArea takes ownership of the new widget and deletes the one it held, so the
            // previous month's page goes only when its successor is ready.
            static_cast<QScrollArea*>(m_defilement)->setWidget(readableColumn(garde.release()));
            // Stored last, after the drawing has succeeded: montrer offers the PDF only when
            // m_resultat is set, hence never for a statement that could not be drawn. The move
            // also has to follow remplir, which reads the map.
            m_resultat = std::move(resultat);
        } catch (...) {
            echec = std::current_exception();
        }
    }
    // The text decides the page: a non-empty m_erreur makes montrer choose the failure label.
    if (echec)
        m_erreur = models::echecPresence(echec);
    montrer();
}

// Stacks the month bar, one card per currency, then the rows. Each widget is a child of `contenu`,
// so the caller can discard a partial page by deleting that one widget. Malformed data is left to
// throw, for lireNumero to catch.
void EtatPaieScreen::remplir(QWidget* contenu, const QVariantMap& resultat)
{
    const QList<QVariantMap> lignes = services::EtatPaiePdf::lignes(resultat);
    const QVariantMap totaux = services::EtatPaiePdf::totaux(resultat);

    auto* liste = new QVBoxLayout(contenu);
    liste->setContentsMargins(0, 0, 0, kEtatEcranMargeBas);
    liste->setSpacing(0);
    liste->addWidget(barre(contenu));
    // A QVariantMap is ordered by key, so the cards come in the order of their currency codes, CDF
    // before USD, and keep that order from one month to the next.
    for (auto it = totaux.cbegin(); it != totaux.cend(); ++it)
        liste->addWidget(totalDevise(it.key(), it.value().toMap(), contenu));
    // With no row, the bar and any totals above remain, so the user can still change month.
    if (lignes.isEmpty()) {
        QLabel* aucun = message(QStringLiteral("Aucun travailleur actif."), "etatPaieAucun", contenu);
        theme::ZeryaTheme::setTextRole(aucun, theme::TextRole::muted);
        liste->addWidget(aucun);
    } else {
        auto* separation = new QWidget(contenu);
        // A fixed-height band with the line centred in it, which gives equal space above and
        // below.
        separation->setFixedHeight(theme::space::xl - theme::space::xxs);
        auto* trait = new QVBoxLayout(separation);
        trait->setContentsMargins(0, 0, 0, 0);
        trait->addWidget(theme::ZeryaTheme::divider(separation), 0, Qt::AlignVCenter);
        liste->addWidget(separation);
        for (const QVariantMap& l : lignes)
            liste->addWidget(ligne(l, contenu));
    }
    liste->addStretch(1);
}

// Rebuilt with each statement, so the title and the state of the next arrow always match the month
// being drawn.
QWidget* EtatPaieScreen::barre(QWidget* parent)
{
    auto* barre = new QWidget(parent);
    barre->setObjectName(QStringLiteral("etatPaieBarre"));
    auto* rangee = new QHBoxLayout(barre);
    rangee->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    QToolButton* avant = etatEcranChevron(u"chevron_left", QStringLiteral("Mois précédent"), "etatPaiePrecedent", barre);
    connect(avant, &QToolButton::clicked, this, &EtatPaieScreen::moisPrecedent);
    rangee->addWidget(avant);
    QLabel* titre = etatEcranTexte(titreDuMois(m_mois), theme::text::subtitle, QFont::Bold, barre);
    titre->setObjectName(QStringLiteral("etatPaieMois"));
    titre->setAlignment(Qt::AlignCenter);
    rangee->addWidget(titre, 1);
    QToolButton* apres = etatEcranChevron(u"chevron_right", QStringLiteral("Mois suivant"), "etatPaieSuivant", barre);
    const QDate aujourdhui = zerya::now().toLocalTime().date();
    // Disabled on the current month. This is settled when the bar is built; moisSuivant makes its
    // own check at the click.
    apres->setEnabled(m_mois.year() != aujourdhui.year() || m_mois.month() != aujourdhui.month());
    connect(apres, &QToolButton::clicked, this, &EtatPaieScreen::moisSuivant);
    rangee->addWidget(apres);
    return barre;
}

// The outer widget exists for its margins: the card paints its full rectangle, so the space around
// it has to belong to something else.
QWidget* EtatPaieScreen::totalDevise(const QString& devise, const QVariantMap& totaux, QWidget* parent)
{
    auto* place = new QWidget(parent);
    auto* marges = new QVBoxLayout(place);
    marges->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::s);
    auto* carte = new EtatEcranCarte(place);
    // The currency is part of the name, which tells the cards apart: etatPaieTotal_USD, for
    // instance.
    carte->setObjectName(QStringLiteral("etatPaieTotal_") + devise);
    auto* dedans = new QVBoxLayout(carte);
    dedans->setContentsMargins(kEtatEcranInterieurCarte, kEtatEcranInterieurCarte, kEtatEcranInterieurCarte,
                               kEtatEcranInterieurCarte);
    dedans->setSpacing(0);
    QLabel* tete = etatEcranTexte(devise + QStringLiteral(" · ")
                                      + totaux.value(QStringLiteral("effectif")).toString()
                                      + QStringLiteral(" travailleur(s)"),
                                  theme::text::hint, QFont::Normal, carte, true);
    tete->setObjectName(QStringLiteral("etatPaieTotalTete"));
    dedans->addWidget(tete);
    dedans->addSpacing(theme::space::s);
    etatEcranTotal(dedans, QStringLiteral("Total brut"), totaux.value(QStringLiteral("brut")), devise, false,
                   "etatPaieTotalBrut", carte);
    etatEcranTotal(dedans, QStringLiteral("Total net"), totaux.value(QStringLiteral("net")), devise, false,
                   "etatPaieTotalNet", carte);
    // An absent value counts as 0 and a zero gives no line, so the card mentions advances only
    // when some were paid.
    const QVariant avances = totaux.value(QStringLiteral("avances"));
    if (services::EtatPaiePdf::montant(avances) > 0)
        etatEcranTotal(dedans, QStringLiteral("Avances déjà servies"), avances, devise, false,
                       "etatPaieTotalAvances", carte);
    dedans->addSpacing(theme::space::s);
    dedans->addWidget(theme::ZeryaTheme::divider(carte));
    dedans->addSpacing(theme::space::s);
    etatEcranTotal(dedans, QStringLiteral("RESTE À PAYER"), totaux.value(QStringLiteral("resteAPayer")), devise, true,
                   "etatPaieTotalReste", carte);
    marges->addWidget(carte);
    return place;
}

QWidget* EtatPaieScreen::ligne(const QVariantMap& l, QWidget* parent)
{
    auto* rangee = new QWidget(parent);
    rangee->setObjectName(QStringLiteral("etatPaieLigne"));
    auto* h = new QHBoxLayout(rangee);
    h->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::xs);
    h->setSpacing(theme::space::m);

    // Each layout is handed to the row at once: a malformed amount below
    // throws, and the row then takes everything with it.
    auto* gauche = new QVBoxLayout;
    h->addLayout(gauche, 1);
    gauche->setSpacing(0);
    QLabel* nom = etatEcranTexte(l.value(QStringLiteral("nom")).toString(), theme::text::label, QFont::DemiBold,
                                 rangee);
    nom->setObjectName(QStringLiteral("etatPaieLigneNom"));
    gauche->addWidget(nom);
    // The post and the lateness are each optional. With both, a dot separates them; with neither,
    // the joined text is empty but the label is still added.
    QStringList parts;
    const QString poste = l.value(QStringLiteral("posteNom")).toString();
    if (!poste.isEmpty())
        parts << poste;
    const double retard = services::EtatPaiePdf::montant(l.value(QStringLiteral("retardMin")));
    if (retard > 0)
        parts << QStringLiteral("retard ") + models::dureeEnMots(retard);
    QLabel* sous = etatEcranTexte(parts.join(QStringLiteral(" · ")), theme::text::caption, QFont::Normal, rangee, true);
    sous->setObjectName(QStringLiteral("etatPaieLigneSous"));
    sous->setWordWrap(true);
    gauche->addWidget(sous);

    auto* droite = new QVBoxLayout;
    h->addLayout(droite);
    droite->setSpacing(0);
    // This stretch and the one at the end centre the amount vertically, whether or not an advance
    // line follows it.
    droite->addStretch(1);
    QLabel* reste = etatEcranTexte(n(l.value(QStringLiteral("resteAPayer"))) + u' '
                                       + l.value(QStringLiteral("devise")).toString(),
                                   theme::text::body, QFont::Bold, rangee);
    reste->setObjectName(QStringLiteral("etatPaieLigneReste"));
    reste->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    droite->addWidget(reste);
    // Shown only above zero, and without a currency, since the amount just above carries it.
    const QVariant avances = l.value(QStringLiteral("avances"));
    if (services::EtatPaiePdf::montant(avances) > 0) {
        QLabel* avance = etatEcranTexte(QStringLiteral("avance ") + n(avances), theme::text::caption, QFont::Normal,
                                        rangee, true);
        avance->setObjectName(QStringLiteral("etatPaieLigneAvance"));
        avance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        droite->addWidget(avance);
    }
    droite->addStretch(1);
    return rangee;
}

// The one place that turns state into visibility; call it after any change to the members it
// reads. The order of the tests is a priority: a blocked screen shows its refusal whatever else is
// set, a running read hides an error, and an error hides the statement.
void EtatPaieScreen::montrer()
{
    const bool bloque = !m_repository;
    if (bloque)
        m_corps->setCurrentWidget(m_refus);
    else if (m_chargement)
        m_corps->setCurrentWidget(m_anneau);
    else if (!m_erreur.isEmpty()) {
        m_echec->setText(m_erreur);
        m_corps->setCurrentWidget(m_echec);
    } else
        m_corps->setCurrentWidget(m_defilement);
    // Hidden rather than disabled when there is no statement to print: blocked, loading or failed.
    // While a PDF is being made the strip stays, with the button disabled and the ring in place of
    // the icon.
    m_bas->setVisible(!bloque && !m_chargement && m_resultat.has_value());
    m_bouton->setEnabled(!m_pdfEnCours);
    m_boutonIcone->setVisible(!m_pdfEnCours);
    m_boutonAnneau->setVisible(m_pdfEnCours);
}

namespace {

// The statement's PDF, with the company's invoice settings.
QCoro::Task<QByteArray> etatPaiePdfOctets(int annee, QVariantMap etat, int mois, QString tenant, QString entreprise)
{
    // Lives in the coroutine's frame, so it lasts through the wait below. The parameters are taken
    // by value for the same reason: references could outlive what they point to.
    const data::CatalogRepository catalogue(tenant);
    models::InvoiceSettings reglages = co_await catalogue.fetchInvoice();
    // A name made only of spaces counts as missing. Otherwise the settings win over the
    // workspace's name.
    if (reglages.companyName.trimmed().isEmpty())
        reglages.companyName = entreprise;
    QByteArray octets = co_await services::EtatPaiePdf::build(annee, etat, mois, std::move(reglages));
    co_return octets;
}

} // namespace

// Makes the document, then opens it. Each step goes through attempt, which brings back an
// exception as a value, so both failures reach the same message and the same reset at the end.
QCoro::Task<void> EtatPaieScreen::pdf()
{
    if (!m_resultat || m_pdfEnCours)
        co_return;
    // Copied before the first wait, because the month can be changed meanwhile: lire then empties
    // m_resultat. A PDF begun on March keeps March's figures and file name even if April is on
    // screen when it is ready.
    const QVariantMap etat = *m_resultat;
    const int annee = m_mois.year();
    const int mois = m_mois.month();
    const QString tenant = m_tenant;
    const QString entreprise = etatNomEntreprise(m_deps.context);
    // Set before anything is awaited, so a second click meets the test above and ends there.
    m_pdfEnCours = true;
    montrer();
    QCoro::Task<QByteArray> fabrication = etatPaiePdfOctets(annee, etat, mois, tenant, entreprise);
    auto octets = co_await attempt(this, std::move(fabrication));
    if (m_ferme)
        co_return;
    std::exception_ptr echec = octets.error();
    if (octets) {
        const QString fichier = services::EtatPaiePdf::nomFichier(annee, mois);
        QCoro::Task<bool> ouverture = services::ouvrirPdf(this, std::move(*octets), fichier);
        auto ouvert = co_await attempt(this, std::move(ouverture));
        if (m_ferme)
            co_return;
        echec = ouvert.error();
    }
    if (echec)
        SnackBar::showMessage(this, errorText(echec));
    // Success and failure both come through here; without this reset the button would stay
    // disabled with its ring turning.
    m_pdfEnCours = false;
    montrer();
}

QWidget* creerEtatPaieScreen(const ScreenArgs& args, QWidget* parent)
{
    EtatPaieScreen::Deps deps;
    // With no authentication controller the user is none, just as when nobody is signed in, and
    // the constructor then shows the refusal.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.avecRetour = args.showBack;
    deps.onBack = args.onBack;
    return new EtatPaieScreen(std::move(deps), parent);
}

} // namespace zerya::ui
