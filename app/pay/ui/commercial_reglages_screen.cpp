/*
 * Draws and drives the form where an administrator sets how sales agents are paid, for the whole
 * house or for one agent. The working copy is the scheme held by the controller: chips, switches,
 * currencies, products and long-period targets are written into it as they change, while the
 * salary and transport amounts stay in their fields until saisie() reads them at save. The
 * controller's signals bring everything back: a load fills the fields and lists, any other change
 * goes through rafraichir(), and a successful save closes the screen. Day, week and month targets
 * are shown here but edited in another sheet.
 */
#include "pay/ui/commercial_reglages_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/message_echec.h"
#include "common/models/montant_saisi.h"
#include "common/theme/zerya_theme.h"
#include "debts/models/debt.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "targets/target_repository.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/product_picker_sheet.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

using models::ConditionVersement;
using models::IndicateurCommercial;
using models::ObjectifsCommercial;
using models::ProduitCommissionne;
using models::SchemaCommercial;

// Pixels: the quarter, half-year and year fields share one width, so they line up in a column at
// the right edge.
constexpr int kReglagesChampObjectif = 86;
constexpr int kReglagesIcone = 18;

// The key ouvrirTraitementCommercial() hands to openSheet(), in the same way modifierObjectifs()
// names "TargetsScreen".
QString reglagesCle()
{
    return QStringLiteral("CommercialReglagesScreen");
}

// The role whose targets are looked up in the bundle; dessinerCibles() passes it to each of its
// three lookups, so they must agree on it.
QString reglagesRole()
{
    return QStringLiteral("commercial");
}

// The currencies both drop-downs offer, in this order. rafraichir() selects by text, so a scheme
// holding a currency absent from this list leaves the drop-down with nothing selected.
const QStringList& reglagesDevises()
{
    static const QStringList devises{QStringLiteral("USD"), QStringLiteral("CDF")};
    return devises;
}

// An amount as its field shows it; empty for 0.
QString reglagesMontant(double montant)
{
    return montant == 0 ? QString() : models::montantSaisie(montant);
}

// The two amounts and the commissions: "12,5" as 12.5, anything unreadable 0.
double reglagesLireMontant(const QString& texte, const models::ReglesMontant& regles = {})
{
    return models::montantOuZero(texte, regles);
}

// Reads a whole number leniently while the user types: " 12 " gives 12, whereas an empty text,
// "12,5", "12a" or a number too large for an int gives 0. The refusal of bad text happens at save,
// in saisie().
int reglagesLireEntier(const QString& texte)
{
    bool ok = false;
    const int valeur = texte.trimmed().toInt(&ok);
    return ok ? valeur : 0;
}

// Builds the wrapping label used throughout the form. Body is taken as the label's normal look, so
// a role is set just for the others.
QLabel* reglagesTexte(const QString& texte, QWidget* parent, theme::TextRole role = theme::TextRole::body)
{
    auto* label = new QLabel(texte, parent);
    label->setWordWrap(true);
    if (role != theme::TextRole::body)
        theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// A titled line with its explanation and its switch.
QWidget* reglagesInterrupteur(const QString& titre, QLabel*& sousTitre, ToggleSwitch*& bouton, const QString& nom,
                              QWidget* parent)
{
    // The subtitle and the switch come back through the reference parameters, and both belong to
    // the returned line. The subtitle starts empty: the caller must give it its text, once for the
    // agents' own days, at each refresh for the overflow switches.
    auto* ligne = new QWidget(parent);
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(reglagesTexte(titre, ligne));
    sousTitre = sheetHint(QString(), ligne);
    sousTitre->setObjectName(nom + QStringLiteral("Texte"));
    textes->addWidget(sousTitre);
    rangee->addLayout(textes, 1);
    bouton = new ToggleSwitch(ligne);
    bouton->setObjectName(nom);
    bouton->setAccessibleName(titre);
    rangee->addWidget(bouton, 0, Qt::AlignVCenter);
    return ligne;
}

} // namespace

// Order matters here: the controller first, since the form's handlers reach the scheme through it,
// then the pages, then the connections, and the load last.
CommercialReglagesScreen::CommercialReglagesScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    // Empty when nobody is signed in. The access test below looks at m_tid first, so m_deps.user
    // is not dereferenced when it holds no user.
    m_tid = m_deps.user ? m_deps.user->tenantId : QString();
    m_controleur = new pay::ReglagesCommerciaux(m_tid, m_deps.documents, m_deps.uid,
                                                m_deps.user && m_deps.user->isAdmin(), this);
    setObjectName(QStringLiteral("commercialReglagesScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    const QString titre = pourUnAgent() ? QStringLiteral("Traitement de ") + m_deps.nomAgent
                                        : QStringLiteral("Traitement des commerciaux");
    auto* barre = new ZeryaAppBar(titre, {}, nullptr, m_deps.avecRetour, this);
    barre->setObjectName(QStringLiteral("reglagesBarre"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] { fermer(); });
    lay->addWidget(barre);

    // Only an administrator sets what the agents are paid; both openers
    // offer it to administrators alone, a name opened otherwise says so.
    if (m_tid.isEmpty() || !m_deps.user->isAdmin()) {
        auto* message = new QLabel(m_tid.isEmpty() ? texts::aucuneEntreprise() : texts::reserveAdministrateur(), this);
        message->setObjectName(QStringLiteral("reglagesMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        lay->addWidget(message, 1);
        // Ends before the form, the connections and the load: a user who may not edit gets the bar
        // and the message, and nothing is read for him.
        return;
    }

    // The pages are chosen by index in rafraichir(): 0 is the loading page, 1 the failure, 2 the
    // form. They must be added in that order, so construireFormulaire(), which appends the form,
    // has to come after the failure page.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(loadingPage(m_pages, QStringLiteral("reglagesChargement")));
    auto* pageEchec = new QWidget(m_pages);
    auto* v = new QVBoxLayout(pageEchec);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    // Built with an empty text because the reason is known only after a read fails; rafraichir()
    // writes it. Its retry runs the same charger() as the first load.
    m_echec = loadFailure(QString(), [this] { charger(); },
                          QStringLiteral("reglagesEchec"), pageEchec);
    // The label is found by the failure block's name followed by "Text". Changing the name given
    // above without this one would leave the reason blank, as rafraichir() skips a null label.
    m_texteEchec = m_echec->findChild<QLabel*>(QStringLiteral("reglagesEchecText"));
    v->addWidget(m_echec);
    v->addStretch(1);
    m_pages->addWidget(readableColumn(pageEchec, m_pages));
    construireFormulaire();
    lay->addWidget(m_pages, 1);

    connect(m_controleur, &pay::ReglagesCommerciaux::changed, this, &CommercialReglagesScreen::rafraichir);
    // The fields are filled on this signal and not on `changed`: rafraichir() also runs at each
    // chip or switch, when a typed salary or transport amount is still in its field alone, and
    // refilling from the scheme would wipe it.
    connect(m_controleur, &pay::ReglagesCommerciaux::charge, this, [this] {
        remplirChamps();
        dessinerProduits();
        dessinerCibles();
    });
    // Redraws the targets card alone, so coming back from the targets sheet leaves the rest of the
    // unsaved form as it was.
    connect(m_controleur, &pay::ReglagesCommerciaux::objectifsLus, this, &CommercialReglagesScreen::dessinerCibles);
    connect(m_controleur, &pay::ReglagesCommerciaux::echecEnregistrement, this,
            [this](const QString& texte) { SnackBar::showMessage(this, texte, SnackKind::Failure); });
    // Closing comes last because onBack belongs to the opener, which may take the screen away.
    connect(m_controleur, &pay::ReglagesCommerciaux::enregistre, this, [this] {
        SnackBar::showMessage(this, QStringLiteral("Enregistré."), SnackKind::Success, 4000);
        fermer();
    });
    // Both calls follow the connections, so a signal sent early in the load finds its handler. The
    // refresh first gives the widgets a coherent state, as the save button has neither text nor
    // icon until then.
    rafraichir();
    charger();
}

CommercialReglagesScreen::~CommercialReglagesScreen() = default;

// ---- the form ----

QWidget* CommercialReglagesScreen::note(const QString& texte, QWidget* parent)
{
    // A tinted box for the form's opening advice. The style is given as a function of the theme
    // data, so the tint is derived from the theme's hint colour at 8 % opacity and not fixed here.
    QLabel* boite = reglagesTexte(texte, parent);
    boite->setObjectName(QStringLiteral("reglagesNote"));
    theme::ZeryaTheme::styleWith(boite, [](const theme::ThemeData& t) {
        QColor teinte = t.hint;
        teinte.setAlphaF(0.08);
        // The two-string arg() fills %1 and %2 together, then each number takes the lowest marker
        // left: the radius goes to %3, the padding to %4. Swapping the last two calls would swap
        // their values.
        return QStringLiteral("background:%1;color:%2;border-radius:%3px;padding:%4px;")
            .arg(theme::css(teinte), theme::css(t.hint))
            .arg(theme::radius::m)
            .arg(theme::space::m);
    });
    return boite;
}

QWidget* CommercialReglagesScreen::titreSection(const QString& texte, QWidget* parent)
{
    return reglagesTexte(texte, parent, theme::TextRole::subtitle);
}

QWidget* CommercialReglagesScreen::etiquette(const QString& texte, QWidget* parent)
{
    QLabel* label = reglagesTexte(texte, parent, theme::TextRole::hint);
    label->setStyleSheet(QStringLiteral("font-weight:bold;letter-spacing:1px;"));
    return label;
}

// Builds an amount field beside its currency and returns both through the references. The two
// halves are saved differently: the currency goes into the scheme as soon as it is picked, the
// amount when saisie() reads the field. `salaire` says which of the scheme's two currencies the
// list edits.
QWidget* CommercialReglagesScreen::ligneMontant(const QString& libelle, const QString& indication, const QString& nom,
                                                QLineEdit*& champ, DropDown*& devise, bool salaire, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::m);

    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(theme::space::xs);
    gauche->addWidget(sheetCaption(libelle, ligne));
    champ = new QLineEdit(ligne);
    champ->setObjectName(nom);
    champ->setAccessibleName(libelle);
    champ->setPlaceholderText(indication);
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    gauche->addWidget(champ);
    h->addLayout(gauche, 3);

    auto* droite = new QVBoxLayout;
    droite->setSpacing(theme::space::xs);
    droite->addWidget(sheetCaption(QStringLiteral("Devise"), ligne));
    devise = new DropDown(ligne);
    devise->setObjectName(nom + QStringLiteral("Devise"));
    devise->setAccessibleName(QStringLiteral("Devise"));
    devise->addItems(reglagesDevises());
    // `activated` is sent for a choice made by the user and not for setCurrentIndex(), so the
    // refresh that selects the stored currency does not come back here. The lambda copies the
    // pointer, so `devise` must already be assigned at this point.
    connect(devise, &QComboBox::activated, this, [this, devise, salaire](int) {
        const QString choisie = devise->currentText().isEmpty() ? QStringLiteral("USD") : devise->currentText();
        (salaire ? m_controleur->schema().salaireDevise : m_controleur->schema().transportDevise) = choisie;
        rafraichir();
    });
    droite->addWidget(devise);
    h->addLayout(droite, 2);
    return ligne;
}

// Builds one payment condition: the question, a chip per condition, the help text and the overflow
// switch. It serves both the salary (`fixe` true) and the transport, and fills `bloc` with the
// widgets rafraichirCondition() updates later. Object names are built from `nom`:
// "reglagesFixeCondition" gives "reglagesFixeConditionAide" and "reglagesFixeConditionDeborde".
QWidget* CommercialReglagesScreen::condition(const QString& question, const QString& noteFin, const QString& nom,
                                             bool fixe, BlocCondition& bloc, QWidget* parent)
{
    auto* boite = new QWidget(parent);
    auto* v = new QVBoxLayout(boite);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::s);
    QLabel* q = reglagesTexte(question, boite);
    q->setStyleSheet(QStringLiteral("font-size:%1px;").arg(theme::text::label));
    v->addWidget(q);

    auto* puces = new QWidget(boite);
    auto* flux = new FlowLayout(puces, theme::space::s);
    flux->setContentsMargins(0, 0, 0, 0);
    for (const ConditionVersement c : models::condition_versement::kTous) {
        auto* puce = new QPushButton(models::condition_versement::libelle(c), puces);
        puce->setObjectName(nom + QStringLiteral("_") + models::condition_versement::code(c));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        // A click on the chip already chosen makes Qt uncheck it; the refresh checks it again from
        // the scheme. That refresh is what makes the chips exclusive, as there is no button group.
        // Using `clicked` keeps its setChecked() calls from returning here.
        connect(puce, &QPushButton::clicked, this, [this, c, fixe] {
            (fixe ? m_controleur->schema().fixeCondition : m_controleur->schema().transportCondition) = c;
            rafraichir();
        });
        flux->addWidget(puce);
        // The chips are kept in the order of kTous, since rafraichirCondition() pairs them with
        // the conditions by position.
        bloc.puces << puce;
    }
    v->addWidget(puces);

    bloc.aide = reglagesTexte(QString(), boite, theme::TextRole::muted);
    bloc.aide->setObjectName(nom + QStringLiteral("Aide"));
    v->addWidget(bloc.aide);

    bloc.ligneDeborde = reglagesInterrupteur(QStringLiteral("Payer au-delà de l'objectif"), bloc.texteDeborde,
                                             bloc.deborde, nom + QStringLiteral("Deborde"), boite);
    // Unlike `clicked`, `toggled` is also sent when code changes the switch, which is why
    // rafraichirCondition() blocks its signals while setting it.
    connect(bloc.deborde, &QCheckBox::toggled, this, [this, fixe](bool on) {
        (fixe ? m_controleur->schema().fixeDeborde : m_controleur->schema().transportDeborde) = on;
        rafraichir();
    });
    v->addWidget(bloc.ligneDeborde);

    QLabel* fin = reglagesTexte(noteFin, boite, theme::TextRole::muted);
    fin->setStyleSheet(QStringLiteral("font-style:italic;"));
    v->addWidget(fin);
    return boite;
}

// Builds the working days part: a switch saying these agents have days of their own, and seven day
// chips shown while it is on.
QWidget* CommercialReglagesScreen::jours(QWidget* parent)
{
    auto* boite = new QWidget(parent);
    auto* v = new QVBoxLayout(boite);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::s);
    v->addWidget(reglagesTexte(
        QStringLiteral("Les jours ouvrés viennent de l'horaire de l'entreprise (Réglages → Horaires et règles de "
                       "présence). LES JOURS FÉRIÉS EN SORTENT TOUJOURS : ce jour-là, l'agent n'est pas sorti, il "
                       "n'a ni objectif ni transport."),
        boite, theme::TextRole::muted));

    QLabel* sousTitre = nullptr;
    v->addWidget(reglagesInterrupteur(QStringLiteral("Ces agents ont des jours à eux"), sousTitre, m_joursPropres,
                                      QStringLiteral("reglagesJoursPropres"), boite));
    // This subtitle does not depend on the switch, so it is set once and its pointer is not kept.
    sousTitre->setText(QStringLiteral("À n'allumer que si leur semaine diffère de celle du bureau — un commercial qui "
                                      "tourne le samedi, par exemple."));
    connect(m_joursPropres, &QCheckBox::toggled, this, [this](bool on) {
        // Turned off, the days stay as they were for a later turn on.
        m_controleur->schema().joursPropres = on;
        rafraichir();
    });

    m_puceJours = new QWidget(boite);
    auto* flux = new FlowLayout(m_puceJours, theme::space::s);
    flux->setContentsMargins(0, 0, 0, 0);
    const QStringList lettres{QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("J"),
                              QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")};
    // Days are numbered from 0 for Monday to 6 for Sunday, and these numbers are what the scheme
    // stores. QDate::dayOfWeek() counts from 1, so Wednesday is 2 here and 3 there: convert before
    // comparing the two.
    for (int jour = 0; jour < lettres.size(); ++jour) {
        auto* puce = new QPushButton(lettres.at(jour), m_puceJours);
        puce->setObjectName(QStringLiteral("reglagesJour_") + QString::number(jour));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        connect(puce, &QPushButton::clicked, this, [this, jour](bool choisi) {
            QList<int>& liste = m_controleur->schema().joursOuvres;
            // Removing the day before adding it keeps it from appearing twice. From 0,1,2,3,4,
            // choosing Saturday gives 0,1,2,3,4,5, and unchecking Tuesday then gives 0,2,3,4,5.
            liste.removeAll(jour);
            if (choisi)
                liste << jour;
            // Keeps the list in week order whatever the order of the clicks: choosing 5 and then 2
            // still stores 2 before 5.
            std::sort(liste.begin(), liste.end());
            rafraichir();
        });
        flux->addWidget(puce);
        m_jours << puce;
    }
    v->addWidget(m_puceJours);
    return boite;
}

// One long-period target: a label and a narrow field, returned through `champ`. The dash
// placeholder is what an unset target shows, as remplirChamps() leaves the field empty for 0.
QWidget* CommercialReglagesScreen::objectif(const QString& libelle, const QString& nom, QLineEdit*& champ,
                                            QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(reglagesTexte(libelle, ligne), 1);
    champ = new QLineEdit(ligne);
    champ->setObjectName(nom);
    champ->setAccessibleName(libelle);
    champ->setPlaceholderText(QStringLiteral("—"));
    champ->setAlignment(Qt::AlignCenter);
    champ->setFixedWidth(kReglagesChampObjectif);
    // Only a hint for on-screen keyboards: letters can still be typed or pasted, so the text is
    // checked again in saisie().
    champ->setInputMethodHints(Qt::ImhDigitsOnly);
    h->addWidget(champ);
    return ligne;
}

// Builds the form once, before any scheme is read. The product lines and the targets card get just
// their empty containers here; dessinerProduits() and dessinerCibles() fill them after a load and
// rebuild them later without touching the rest.
void CommercialReglagesScreen::construireFormulaire()
{
    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("reglagesFormulaire"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::m);

    v->addWidget(note(pourUnAgent()
                          ? QStringLiteral("Ce que vous posez ici ne vaut QUE pour cette personne. Tout ce que vous "
                                           "laissez vide suit le schéma de la maison — et un zéro est un choix : il "
                                           "dit « celui-là n'a pas de fixe ».")
                          : QStringLiteral("Ce schéma s'applique à tous les employés dont le rôle est « commercial ». "
                                           "Chacun peut ensuite recevoir sa dérogation depuis sa fiche."),
                      page));

    // 1 · the fixed salary
    v->addWidget(titreSection(QStringLiteral("1 · Le salaire fixe"), page));
    v->addWidget(ligneMontant(QStringLiteral("Montant mensuel"), QStringLiteral("60"), QStringLiteral("reglagesFixe"),
                              m_fixe, m_deviseFixe, true, page));
    v->addWidget(reglagesTexte(QStringLiteral("Laissez vide si vos commerciaux n'ont pas de fixe."), page,
                               theme::TextRole::muted));
    v->addWidget(condition(QStringLiteral("À quelle condition le fixe tombe-t-il entier ?"),
                           QStringLiteral("Mesuré sur les VENTES DU MOIS, comparées à l'objectif mensuel plus bas."),
                           QStringLiteral("reglagesFixeCondition"), true, m_condFixe, page));
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 2 · the daily transport
    v->addWidget(titreSection(QStringLiteral("2 · Le transport quotidien"), page));
    v->addWidget(ligneMontant(QStringLiteral("Montant par jour"), QStringLiteral("5000"),
                              QStringLiteral("reglagesTransport"), m_transport, m_deviseTransport, false, page));
    v->addWidget(etiquette(QStringLiteral("SUR QUOI PORTE LA CONDITION"), page));
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // Works like the condition chips: the segments follow the order of kTous, and the refresh
    // after a click leaves just the stored base checked. The base also changes the wording under
    // the transport's overflow switch, one more reason for a full refresh.
    for (const IndicateurCommercial i : models::indicateur_commercial::kTous) {
        auto* segment = new QPushButton(models::indicateur_commercial::libelle(i), page);
        segment->setObjectName(QStringLiteral("reglagesBase_") + models::indicateur_commercial::code(i));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeOutlined(segment);
        connect(segment, &QPushButton::clicked, this, [this, i] {
            m_controleur->schema().transportBase = i;
            rafraichir();
        });
        segments->addWidget(segment, 1);
        m_bases << segment;
    }
    v->addLayout(segments);
    v->addWidget(condition(QStringLiteral("À quelle condition la journée est-elle payée ?"),
                           QStringLiteral("Vérifié JOUR PAR JOUR, jamais sur le total de la semaine : un agent qui "
                                          "fait deux journées de visites en une seule n'a pris le taxi qu'une fois."),
                           QStringLiteral("reglagesTransportCondition"), false, m_condTransport, page));
    v->addWidget(etiquette(QStringLiteral("JOURS TRAVAILLÉS"), page));
    v->addWidget(jours(page));
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 3 · the commissioned products
    v->addWidget(titreSection(QStringLiteral("3 · Les produits phares et la commission"), page));
    v->addWidget(reglagesTexte(QStringLiteral("À l'unité vendue, et non en pourcentage : « un Brevlo vendu, 10 "
                                              "dollars » est une phrase qu'un agent retient et vérifie sur ses doigts."),
                               page, theme::TextRole::muted));
    m_produits = new QVBoxLayout;
    m_produits->setSpacing(theme::space::s);
    // Adding the layout to the page's own makes the page its parent widget; dessinerProduits()
    // asks the layout for that parent when it creates the lines.
    v->addLayout(m_produits);
    auto* ajouter = new QPushButton(icons::icon(u"add", theme::brandRed(), kReglagesIcone),
                                    QStringLiteral("Ajouter un produit"), page);
    ajouter->setObjectName(QStringLiteral("reglagesAjouterProduit"));
    theme::ZeryaTheme::makeTextButton(ajouter);
    connect(ajouter, &QPushButton::clicked, this, [this] {
        // Adds a blank line for the user to complete. Redrawing the list does not lose commissions
        // already typed in the other lines, because each keystroke has put them in the scheme.
        m_controleur->schema().produits << ProduitCommissionne{};
        dessinerProduits();
    });
    v->addWidget(ajouter, 0, Qt::AlignLeft);
    v->addWidget(theme::ZeryaTheme::divider(page));

    // 4 · the targets
    v->addWidget(titreSection(QStringLiteral("4 · Les objectifs"), page));
    m_cibles = new QFrame(page);
    m_cibles->setObjectName(QStringLiteral("reglagesCibles"));
    // This layout belongs to the frame and outlives each redraw; dessinerCibles() empties it and
    // refills it.
    m_contenuCibles = new QVBoxLayout(m_cibles);
    m_contenuCibles->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_cibles);
    v->addWidget(etiquette(QStringLiteral("POUR JUGER LA PERFORMANCE"), page));
    v->addWidget(reglagesTexte(QStringLiteral("Ceux-là restent ici : l'écran des objectifs ne connaît que le jour, la "
                                              "semaine et le mois. Un mauvais mois ne condamne personne ; trois "
                                              "mauvais trimestres, si."),
                               page, theme::TextRole::muted));
    v->addWidget(objectif(QStringLiteral("Ventes par trimestre"), QStringLiteral("reglagesTrimestre"), m_trimestre, page));
    v->addWidget(objectif(QStringLiteral("Ventes par semestre"), QStringLiteral("reglagesSemestre"), m_semestre, page));
    v->addWidget(objectif(QStringLiteral("Ventes par an"), QStringLiteral("reglagesAnnee"), m_annee, page));
    // `textEdited` is sent for typing and not for setText(), so filling the fields after a load
    // does not write back into the scheme. Text that cannot be read puts 0 there for the moment;
    // saisie() judges the field's own text, not that 0.
    connect(m_trimestre, &QLineEdit::textEdited, this, [this](const QString& t) {
        majObjectifs(m_controleur->schema().objectifs.copyWith(reglagesLireEntier(t)));
    });
    connect(m_semestre, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The targets are passed by position, quarter, half-year, year, and std::nullopt leaves
        // one as it is. Typing 90 here changes the half-year alone.
        majObjectifs(m_controleur->schema().objectifs.copyWith(std::nullopt, reglagesLireEntier(t)));
    });
    connect(m_annee, &QLineEdit::textEdited, this, [this](const QString& t) {
        majObjectifs(m_controleur->schema().objectifs.copyWith(std::nullopt, std::nullopt, reglagesLireEntier(t)));
    });

    v->addSpacing(theme::space::s);
    // Statements of months already paid or over keep the scheme they were computed with.
    QLabel* periodes = reglagesTexte(QStringLiteral("Une modification s'applique aux mois encore ouverts : un mois "
                                                    "terminé, ou sur lequel un versement a déjà été fait, garde ses "
                                                    "montants."),
                                     page, theme::TextRole::muted);
    periodes->setObjectName(QStringLiteral("reglagesPeriodesPayees"));
    v->addWidget(periodes);
    // Created without text or icon: rafraichir() sets both, as they change while a save is
    // running.
    m_boutonEnregistrer = new QPushButton(page);
    m_boutonEnregistrer->setObjectName(QStringLiteral("reglagesEnregistrer"));
    theme::ZeryaTheme::makeRaised(m_boutonEnregistrer);
    // The click starts the coroutine and does not wait for it. The callback is empty because the
    // result arrives through the controller's `enregistre` and `echecEnregistrement` signals.
    connect(m_boutonEnregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    v->addWidget(m_boutonEnregistrer);
    v->addStretch(1);

    scroll->setWidget(readableColumn(page, scroll));
    // Third page of the stack, index 2 in rafraichir().
    m_pages->addWidget(scroll);
}

// ---- the product lines ----

QWidget* CommercialReglagesScreen::ligneProduit(int position, QWidget* parent)
{
    // A reference into the scheme's list, good only while this line is being built: `position`
    // must be within the list, and the handlers below capture the position, not the product, since
    // the list can change before they run.
    const ProduitCommissionne& produit = m_controleur->schema().produits.at(position);
    // The position is part of each object name. saisie() finds the field of product 2 as
    // "reglagesCommission_2", so the numbering of the lines must match the order of the scheme's
    // products.
    const QString suffixe = QStringLiteral("_") + QString::number(position);
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("reglagesLigneProduit") + suffixe);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(theme::space::m);

    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(theme::space::xs);
    gauche->addWidget(sheetCaption(QStringLiteral("Produit"), ligne));
    auto* champ = new TapFrame(ligne);
    champ->setObjectName(QStringLiteral("reglagesProduit") + suffixe);
    champ->setCursor(Qt::PointingHandCursor);
    champ->setAccessibleName(QStringLiteral("Produit"));
    // The selector limits the background and the radius to this frame by name; without it the
    // labels inside would take them too. The name is copied into the lambda, which may run again
    // after this method ends.
    theme::ZeryaTheme::styleWith(champ, [nom = champ->objectName()](const theme::ThemeData& t) {
        return QStringLiteral("#%1{background:%2;border-radius:%3px;}").arg(nom, theme::css(t.inputFill)).arg(theme::radius::xl);
    });
    auto* dedans = new QHBoxLayout(champ);
    dedans->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::s);
    const bool vide = produit.nom.isEmpty();
    auto* nom = new ElidedLabel(vide ? QStringLiteral("Choisir au catalogue") : produit.nom, champ);
    nom->setObjectName(QStringLiteral("reglagesProduitNom") + suffixe);
    if (vide)
        theme::ZeryaTheme::setTextRole(nom, theme::TextRole::muted);
    dedans->addWidget(nom, 1);
    dedans->addWidget(icons::glyphLabel(u"arrow_drop_down", QColor(), kReglagesIcone + 4, champ));
    champ->onTap = [this, position] { QCoro::connect(choisirProduit(position), this, [] {}); };
    gauche->addWidget(champ);
    QLabel* erreur = sheetFieldError(QStringLiteral("reglagesProduitErreur") + suffixe, ligne);
    erreur->setText(QStringLiteral("Choisissez-le au catalogue"));
    // Shown for a product that has a name but no catalogue reference. With the name "Brevlo" and
    // no id the error appears; a line just added has neither, and gets the muted prompt alone.
    erreur->setVisible(!produit.nom.isEmpty() && produit.productId.isEmpty());
    gauche->addWidget(erreur);
    h->addLayout(gauche, 3);

    auto* milieu = new QVBoxLayout;
    milieu->setSpacing(theme::space::xs);
    milieu->addWidget(sheetCaption(QStringLiteral("Par unité"), ligne));
    auto* commission = new QLineEdit(reglagesMontant(produit.commission), ligne);
    commission->setObjectName(QStringLiteral("reglagesCommission") + suffixe);
    commission->setAccessibleName(QStringLiteral("Par unité"));
    commission->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(commission, &QLineEdit::textEdited, this, [this, position](const QString& texte) {
        // The line was built for a position the list may no longer have, so it is checked again at
        // the time of the edit.
        if (position >= m_controleur->schema().produits.size())
            return;
        const double valeur = reglagesLireMontant(texte, models::reglesPrixUnitaire());
        // Stores the commission at each keystroke, because adding, choosing or removing a product
        // rebuilds all the fields from the scheme. The two std::nullopt keep the product's id and
        // name.
        majProduit(position, m_controleur->schema().produits.at(position).copyWith(std::nullopt, std::nullopt, valeur));
    });
    milieu->addWidget(commission);
    milieu->addStretch(1);
    h->addLayout(milieu, 2);

    auto* retirer = new QToolButton(ligne);
    retirer->setObjectName(QStringLiteral("reglagesRetirer") + suffixe);
    retirer->setAutoRaise(true);
    retirer->setToolTip(QStringLiteral("Retirer"));
    retirer->setAccessibleName(QStringLiteral("Retirer"));
    theme::ZeryaTheme::follow(retirer, [retirer] {
        retirer->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, kReglagesIcone));
    });
    connect(retirer, &QToolButton::clicked, this, [this, position] {
        if (position >= m_controleur->schema().produits.size())
            return;
        // Removing a product shifts those after it: of 0, 1 and 2, taking out 1 turns 2 into 1.
        // The handlers and names of the old lines would then point at the wrong product, so the
        // whole list is redrawn.
        m_controleur->schema().produits.removeAt(position);
        dessinerProduits();
    });
    h->addWidget(retirer, 0, Qt::AlignVCenter);
    return ligne;
}

// Rebuilds the lines from the scheme so that line i stands for product i. Call it after any change
// to the number or order of products, or to a product's name or id; a commission typed in place
// does not need it.
void CommercialReglagesScreen::dessinerProduits()
{
    if (!m_produits)
        return;
    clearLayout(m_produits);
    QWidget* parent = m_produits->parentWidget();
    for (int i = 0; i < m_controleur->schema().produits.size(); ++i)
        m_produits->addWidget(ligneProduit(i, parent));
}

// Replaces one product in the scheme and draws nothing: the commission handler must not rebuild
// the field being typed in, so a caller that changes what the line shows redraws it itself. A
// position outside the list is ignored.
void CommercialReglagesScreen::majProduit(int position, const ProduitCommissionne& produit)
{
    if (position < 0 || position >= m_controleur->schema().produits.size())
        return;
    m_controleur->schema().produits[position] = produit;
}

void CommercialReglagesScreen::majObjectifs(const ObjectifsCommercial& objectifs)
{
    m_controleur->schema().objectifs = objectifs;
}

// Lets the user pick the product of one line from the catalogue, then stores its id and name and
// redraws the lines. The position is checked before the sheet opens and again after, as the list
// may have become shorter meanwhile.
QCoro::Task<void> CommercialReglagesScreen::choisirProduit(int position)
{
    if (position < 0 || position >= m_controleur->schema().produits.size())
        co_return;
    const ProduitCommissionne actuel = m_controleur->schema().produits.at(position);
    ProductPickerSheet::Settings reglages;
    reglages.title = QStringLiteral("Le produit commissionné");
    reglages.subtitle = QStringLiteral("C'est sa référence qui sera rapprochée des ventes");
    reglages.offerAll = false;
    // A product without an id is not given as the current choice, even when it has a name, since
    // there is no reference to select in the catalogue.
    if (!actuel.productId.isEmpty())
        reglages.current = ProductChoice{actuel.productId, actuel.nom};
    Stream<QList<models::CatalogItem>> liste = m_controleur->catalogue();
    QCoro::Task<std::optional<ProductChoice>> choosing = ProductPickerSheet::show(this, std::move(liste), reglages);
    const std::optional<ProductChoice> choix = co_await guarded(this, std::move(choosing));
    // No answer, an answer without an id, or a line that is gone: in each case the scheme stays as
    // it is.
    if (!choix || choix->id.isEmpty() || position >= m_controleur->schema().produits.size())
        co_return;
    // The product is read again here and not taken from `actuel`, so a commission changed since
    // the sheet opened is kept; copyWith() replaces the id and the name alone.
    majProduit(position, m_controleur->schema().produits.at(position).copyWith(choix->id, choix->name));
    dessinerProduits();
}

// ---- the targets card ----

void CommercialReglagesScreen::dessinerCibles()
{
    // The card exists only when the form was built.
    if (!m_contenuCibles)
        return;
    clearLayout(m_contenuCibles);
    const std::optional<models::TargetsBundle>& lus = m_controleur->bundle();
    // The targets have not been read yet: a waiting line is shown, and the frame's colours are
    // removed so that it does not look like a filled card. The card is drawn again when
    // `objectifsLus` arrives.
    if (!lus) {
        m_cibles->setStyleSheet(QString());
        QLabel* attente = reglagesTexte(QStringLiteral("Lecture des objectifs…"), m_cibles, theme::TextRole::hint);
        attente->setObjectName(QStringLiteral("reglagesCiblesAttente"));
        m_contenuCibles->addWidget(attente);
        return;
    }
    const models::TargetsBundle& bundle = *lus;
    // For the house scheme the id is left empty, so the targets are looked up by role and not for
    // a person.
    const QString uid = pourUnAgent() ? m_deps.uid : QString();
    const models::SalesTargets effectifs = bundle.forUser(uid, reglagesRole());
    // Where the displayed targets come from, for the card's title. For one agent the bundle
    // answers; for the house there are two cases, targets saved for the role or, failing that,
    // those of the company.
    const QString origine = pourUnAgent()
                                ? bundle.origineFor(uid, reglagesRole())
                                : (bundle.savedForRole(reglagesRole()) ? QStringLiteral("role") : QStringLiteral("entreprise"));
    // A bundle that defines no indicator falls back on the default ones; without them the loop
    // below would have nothing to show even if targets exist.
    const QList<models::TargetIndicator> indicateurs =
        bundle.indicators.isEmpty() ? models::TargetIndicator::defaults() : bundle.indicators;

    m_cibles->setStyleSheet(QStringLiteral("#reglagesCibles{background:%1;border:1px solid %2;border-radius:%3px;}")
                                .arg(theme::css(theme::brandRed(0.05)), theme::css(theme::brandRed(0.18)))
                                .arg(theme::radius::l));
    auto* carte = new QWidget(m_cibles);
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::xs);
    v->setSpacing(theme::space::s);

    auto* tete = new QHBoxLayout;
    tete->setSpacing(theme::space::s);
    tete->addWidget(icons::glyphLabel(u"flag", theme::brandRed(), kReglagesIcone, carte));
    // Anything other than "personne" or "role" is titled as the whole team's targets.
    const QString titre = origine == u"personne" ? QStringLiteral("Les objectifs propres de cet agent")
                          : origine == u"role"   ? QStringLiteral("Les objectifs de tous les commerciaux")
                                                 : QStringLiteral("Les objectifs de toute l'équipe");
    QLabel* enTete = reglagesTexte(titre, carte);
    enTete->setObjectName(QStringLiteral("reglagesCiblesTitre"));
    enTete->setStyleSheet(QStringLiteral("font-weight:bold;"));
    tete->addWidget(enTete, 1);
    v->addLayout(tete);

    // Counts the rows really added, to tell an empty card from a filled one after both loops.
    int lignes = 0;
    for (const models::TargetPeriod periode : models::kTargetPeriods) {
        const models::TargetSet& ensemble = effectifs.period(periode);
        for (const models::TargetIndicator& indicateur : indicateurs) {
            const qint64 cible = ensemble.of(indicateur.id);
            // A target below 1 counts as not set. An indicator with 8 for the day and 0 for the
            // week gives one row, the day's.
            if (cible < 1)
                continue;
            auto* rangee = new QHBoxLayout;
            QLabel* libelle =
                reglagesTexte(indicateur.label + QStringLiteral(" · ") + pay::parPeriode(periode), carte);
            libelle->setObjectName(QStringLiteral("reglagesCibleLigne"));
            rangee->addWidget(libelle, 1);
            auto* valeur = new QLabel(QString::number(cible), carte);
            valeur->setObjectName(QStringLiteral("reglagesCibleValeur"));
            valeur->setStyleSheet(QStringLiteral("font-weight:bold;font-size:%1px;").arg(theme::text::body));
            rangee->addWidget(valeur);
            v->addLayout(rangee);
            ++lignes;
        }
    }
    if (lignes == 0) {
        QLabel* aucun = reglagesTexte(QStringLiteral("Aucun objectif fixé. Le transport conditionné sera versé entier."),
                                      carte, theme::TextRole::muted);
        aucun->setObjectName(QStringLiteral("reglagesCiblesAucun"));
        v->addWidget(aucun);
    }
    auto* modifier = new QPushButton(icons::icon(u"tune", theme::brandRed(), kReglagesIcone),
                                     QStringLiteral("Modifier les objectifs"), carte);
    modifier->setObjectName(QStringLiteral("reglagesModifierObjectifs"));
    theme::ZeryaTheme::makeTextButton(modifier);
    connect(modifier, &QPushButton::clicked, this, [this] { QCoro::connect(modifierObjectifs(), this, [] {}); });
    v->addWidget(modifier, 0, Qt::AlignLeft);
    m_contenuCibles->addWidget(carte);
}

// Opens the targets sheet over this screen and reads the targets again when it closes, whether or
// not something was changed there.
QCoro::Task<void> CommercialReglagesScreen::modifierObjectifs()
{
    if (m_objectifsOuverts)
        co_return;
    // Set before the wait, so a second click while the sheet is open does not open another one.
    m_objectifsOuverts = true;
    // The screen can be destroyed while the sheet is open; the guarded pointer turns null in that
    // case.
    QPointer<CommercialReglagesScreen> self(this);
    ScreenArgs args;
    args.showBack = true;
    args.context = m_deps.context;
    const QPointer<QWidget> depuis(this);
    co_await openSheet(QStringLiteral("TargetsScreen"), std::move(args), depuis);
    // Must stay between the wait and the next use of a member: past this point the coroutine
    // touches the screen again.
    endIfGone(self);
    // Cleared before the targets are read, so the sheet can be opened again without waiting for
    // that read.
    m_objectifsOuverts = false;
    // The targets alone: what is being edited here is not saved yet.
    co_await m_controleur->lireObjectifs();
}

// ---- loading and saving ----

void CommercialReglagesScreen::charger()
{
    // Starts the read and returns at once. What follows comes through the controller's signals,
    // for the first load and for the retry of the failure page alike.
    QCoro::connect(m_controleur->charger(), this, [] {});
}

// Copies the scheme into the text fields, replacing whatever was typed, which is why it belongs to
// a completed load and not to a refresh. setText() does not send `textEdited`, so the targets are
// not written back.
void CommercialReglagesScreen::remplirChamps()
{
    m_fixe->setText(reglagesMontant(m_controleur->schema().salaireFixe));
    m_transport->setText(reglagesMontant(m_controleur->schema().transportJour));
    // A target of 0 leaves the field empty and lets the dash placeholder show; 90 gives "90".
    const auto cible = [](int valeur) { return valeur == 0 ? QString() : QString::number(valeur); };
    m_trimestre->setText(cible(m_controleur->schema().objectifs.ventesTrimestre));
    m_semestre->setText(cible(m_controleur->schema().objectifs.ventesSemestre));
    m_annee->setText(cible(m_controleur->schema().objectifs.ventesAnnee));
}

// Not a coroutine itself: the form is checked at once, then the controller's task is handed back.
// The controller receives an empty optional in two cases, when no scheme can be saved and when
// saisie() refused a field.
QCoro::Task<void> CommercialReglagesScreen::enregistrer()
{
    std::optional<SchemaCommercial> aEcrire;
    // Only over a scheme that was read: the defaults of a failed read would
    // replace what is stored.
    if (m_controleur->enregistrable())
        aEcrire = saisie();
    return m_controleur->enregistrer(std::move(aEcrire));
}

std::optional<SchemaCommercial> CommercialReglagesScreen::saisie()
{
    // Works on a copy, which already has the chips, switches, currencies and products. A refusal
    // halfway through then leaves the controller's scheme without a mix of new and old amounts.
    SchemaCommercial aEcrire = m_controleur->schema();
    // Each field read as amounts are everywhere: a refusal names the field
    // and why, and nothing is written.
    const auto refuser = [this](QLineEdit* champ, const QString& libelle, const QString& raison) {
        SnackBar::failure(this, libelle + QStringLiteral(" : ") + raison);
        if (!champ)
            return;
        // The form is longer than most windows, so the refused field is scrolled into view before
        // it takes the focus.
        if (auto* formulaire = findChild<QScrollArea*>(QStringLiteral("reglagesFormulaire")))
            formulaire->ensureWidgetVisible(champ);
        champ->setFocus();
    };
    const auto lire = [&](QLineEdit* champ, const QString& libelle, double& valeur,
                          const models::ReglesMontant& regles = {}) {
        // Reads one amount into `valeur`, which is left untouched when the text is refused. A
        // missing field is read as an empty text.
        const models::MontantSaisi lu = models::lireMontantSaisi(champ ? champ->text() : QString(), regles);
        if (!lu.ok()) {
            refuser(champ, libelle, lu.erreur);
            return false;
        }
        valeur = lu.valeur;
        return true;
    };
    // The || stops at the first refusal, so the user gets one message and one field to correct, in
    // the order of the form.
    if (!lire(m_fixe, QStringLiteral("Salaire fixe"), aEcrire.salaireFixe) ||
        !lire(m_transport, QStringLiteral("Transport par jour"), aEcrire.transportJour))
        return std::nullopt;
    for (int i = 0; i < aEcrire.produits.size(); ++i) {
        // Pairs the field with the product by position through its object name. If no field is
        // found, the commission already in the copy stands.
        auto* champ = findChild<QLineEdit*>(QStringLiteral("reglagesCommission_") + QString::number(i));
        // A named product gives "Commission de Brevlo" in the message, so the user knows which
        // line is meant; a blank one gives just "Commission".
        const QString nom = aEcrire.produits.at(i).nom.trimmed();
        const QString libelle = nom.isEmpty() ? QStringLiteral("Commission") : QStringLiteral("Commission de ") + nom;
        if (champ && !lire(champ, libelle, aEcrire.produits[i].commission, models::reglesPrixUnitaire()))
            return std::nullopt;
    }
    // These three are checked but not read into the copy: their values entered the scheme as they
    // were typed. The check is still needed, because text that cannot be read was stored there as
    // 0.
    const std::pair<QLineEdit*, QString> cibles[] = {{m_trimestre, QStringLiteral("Ventes par trimestre")},
                                                     {m_semestre, QStringLiteral("Ventes par semestre")},
                                                     {m_annee, QStringLiteral("Ventes par an")}};
    for (const auto& [champ, libelle] : cibles) {
        const QString raison = pay::refusEntier(champ->text());
        if (!raison.isEmpty()) {
            refuser(champ, libelle, raison);
            return std::nullopt;
        }
    }
    return aEcrire;
}

// Leaves the closing to the opener: without onBack nothing happens, and the widget does not
// destroy itself.
void CommercialReglagesScreen::fermer()
{
    if (m_deps.onBack)
        m_deps.onBack();
}

// ---- drawing the state ----

void CommercialReglagesScreen::rafraichirCondition(const BlocCondition& bloc, ConditionVersement courante,
                                                   bool deborde, const QString& nom)
{
    // Checks the chip whose position in kTous is that of the current condition and unchecks the
    // others.
    for (int i = 0; i < bloc.puces.size(); ++i)
        bloc.puces.at(i)->setChecked(models::condition_versement::kTous.at(i) == courante);
    bloc.aide->setText(models::condition_versement::aide(courante));
    // Paying beyond the target is offered under the pro rata condition alone. Under the others the
    // switch is hidden, but its value stays in the scheme and comes back if pro rata is chosen
    // again.
    bloc.ligneDeborde->setVisible(courante == ConditionVersement::prorata);
    {
        // Without the blocker, a switch changed here would send `toggled`, whose handler writes
        // the scheme and calls rafraichir() again in the middle of this one.
        const QSignalBlocker bloque(bloc.deborde);
        bloc.deborde->setChecked(deborde);
    }
    bloc.texteDeborde->setText(pay::sousTitreDeborde(deborde, nom));
}

// Brings the widgets in line with the controller and its scheme; handlers call it after changing
// the scheme. It can run at any time and as often as needed, since it leaves the text fields
// alone.
void CommercialReglagesScreen::rafraichir()
{
    if (!m_pages)
        return;
    const bool lu = m_controleur->lu();
    const bool enregistrement = m_controleur->enregistrementEnCours();
    // Loading takes precedence over the rest: during a reload page 0 shows even if a scheme was
    // read before. Otherwise a scheme that was read gives the form, 2, and none gives the failure,
    // 1.
    m_pages->setCurrentIndex(m_controleur->chargement() ? 0 : (lu ? 2 : 1));
    if (m_texteEchec)
        m_texteEchec->setText(m_controleur->echecLecture());

    const auto choisirDevise = [](DropDown* liste, const QString& devise) {
        // Silences the list while the stored currency is selected; findText() gives -1 for a
        // currency the list lacks, which clears the selection.
        const QSignalBlocker bloque(liste);
        liste->setCurrentIndex(liste->findText(devise));
    };
    choisirDevise(m_deviseFixe, m_controleur->schema().salaireDevise);
    choisirDevise(m_deviseTransport, m_controleur->schema().transportDevise);

    // The salary is measured on sales, so its wording is fixed, while the transport's follows the
    // base chosen in the segments.
    rafraichirCondition(m_condFixe, m_controleur->schema().fixeCondition, m_controleur->schema().fixeDeborde, QStringLiteral("ventes"));
    rafraichirCondition(m_condTransport, m_controleur->schema().transportCondition, m_controleur->schema().transportDeborde,
                        models::indicateur_commercial::libelle(m_controleur->schema().transportBase).toLower());
    for (int i = 0; i < m_bases.size(); ++i)
        m_bases.at(i)->setChecked(models::indicateur_commercial::kTous.at(i) == m_controleur->schema().transportBase);

    {
        // Same need as for the overflow switches: the handler of `toggled` calls rafraichir().
        const QSignalBlocker bloque(m_joursPropres);
        m_joursPropres->setChecked(m_controleur->schema().joursPropres);
    }
    // Hiding the chips does not empty the list of days, so they reappear as they were.
    m_puceJours->setVisible(m_controleur->schema().joursPropres);
    for (int jour = 0; jour < m_jours.size(); ++jour)
        m_jours.at(jour)->setChecked(m_controleur->schema().joursOuvres.contains(jour));

    // Saving needs a scheme that was read, and waits for the save in progress to end, so a second
    // click cannot start another one.
    m_boutonEnregistrer->setEnabled(lu && !enregistrement);
    m_boutonEnregistrer->setText(enregistrement ? QString() : QStringLiteral("Enregistrer"));
    // During a save the label gives way to a single still frame of the ring; the next refresh
    // after it restores the text and the icon.
    m_boutonEnregistrer->setIcon(enregistrement
                                     ? QIcon(ProgressRing::frame(kReglagesIcone, 2, theme::onBrandRed(), 0))
                                     : icons::icon(u"save", theme::onBrandRed(), kReglagesIcone));
}

// ---- openers ----

QCoro::Task<void> ouvrirTraitementCommercial(QWidget* from, state::AppContext context, QString uid, QString nomAgent)
{
    // The two parameter names are the contract with creerCommercialReglagesScreen(), which reads
    // them back: renaming one here alone would open the screen without its agent.
    ScreenArgs args;
    args.showBack = true;
    args.context = context;
    args.params.insert(QStringLiteral("agentUid"), uid);
    args.params.insert(QStringLiteral("agentName"), nomAgent);
    // Taken before the wait, so openSheet() gets a pointer that turns null if the calling widget
    // is destroyed.
    const QPointer<QWidget> depuis(from);
    co_await openSheet(reglagesCle(), std::move(args), depuis);
}

// Turns the generic opening arguments into the screen's own. When the agent's id or name was not
// passed, the corresponding text is empty.
QWidget* creerCommercialReglagesScreen(const ScreenArgs& args, QWidget* parent)
{
    CommercialReglagesScreen::Deps deps;
    // Without a session there is no user; the constructor then shows its message in place of the
    // form.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.uid = args.params.value(QStringLiteral("agentUid")).toString();
    deps.nomAgent = args.params.value(QStringLiteral("agentName")).toString();
    deps.avecRetour = args.showBack;
    deps.onBack = args.onBack;
    return new CommercialReglagesScreen(std::move(deps), parent);
}

} // namespace zerya::ui
