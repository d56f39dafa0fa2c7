/*
 * Shows the page that switches the automatic evening sending, explains what clients receive and
 * starts a dry run or an immediate sending. The constructor first asks for the repository and the
 * right to use it; failing either, it shows a refusal and leaves the body's widget pointers null.
 * The switch follows a live document: a click writes the wanted value, and the listener later
 * moves the switch through afficherActif. Both runs go through tester, whose busy flag and result
 * text are drawn by afficherOccupe. Writes and runs work on their own copy of the repository,
 * since the screen may close while they wait.
 */
#include "clientbase/ui/parc/digest_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "clientbase/ui/parc/digest_confirmation.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

constexpr char kDigestTag[] = "[DIGEST]";
constexpr int kDigestSnackMs = 6000;
constexpr int kDigestIcone = 18;

// Joins the paragraphs with a blank line, so {"a", "b"} gives "a\n\nb". Single line breaks inside
// a paragraph stay as they are, which keeps the indented lines of the message models together. The
// literals hold accents and symbols, hence the conversion from UTF-8.
QString digestParagraphes(std::initializer_list<const char*> paragraphes)
{
    QStringList out;
    for (const char* p : paragraphes)
        out << QString::fromUtf8(p);
    return out.join(QStringLiteral("\n\n"));
}

// The colour comes as a function, not as a value, so that it is asked for again each time the icon
// is drawn and the icon takes the colour of the theme in force at that moment.
void digestIcone(QPushButton* bouton, QStringView nom, std::function<QColor()> couleur)
{
    // A QStringView does not own its characters, and the callback below outlives this call, so the
    // name is copied into a QString first.
    const QString icone = nom.toString();
    theme::ZeryaTheme::follow(bouton, [bouton, icone, couleur] {
        bouton->setIcon(icons::icon(icone, couleur(), kDigestIcone));
    });
}

// The write is not awaited by the screen: its snack bar shows over the
// window even when the screen has closed meanwhile.
QCoro::Task<void> digestEcrireInterrupteur(data::DigestRepository repo, bool valeur, QPointer<QWidget> fenetre)
{
    // All three parameters are taken by value and therefore live in the coroutine's own frame: the
    // write can finish after the DigestScreen that started it, and its repository, have been
    // destroyed.
    try {
        QCoro::Task<void> ecriture = repo.basculer(valeur);
        co_await std::move(ecriture);
    } catch (...) {
        digestEchec(std::current_exception(), QStringLiteral("interrupteur non enregistré"), fenetre,
                    QStringLiteral("Enregistrement impossible : "));
        // Leaves here so that a failed write is not followed by one of the two success messages.
        // The switch needs no undoing, because the click had already put it back to the last known
        // value.
        co_return;
    }
    // The window may have closed during the write, and the message needs it as a parent. The
    // screen itself is not needed any more from here on.
    endIfGone(fenetre);
    if (valeur)
        SnackBar::showMessage(fenetre,
                              QStringLiteral("Envoi automatique ACTIVÉ. Le premier départ aura lieu ce soir à 20 h."),
                              SnackKind::Success, kDigestSnackMs, true);
    else
        SnackBar::showMessage(fenetre, QStringLiteral("Envoi automatique coupé. Plus aucun message ne partira."),
                              SnackKind::Partial, kDigestSnackMs, true);
}

} // namespace

DigestScreen::DigestScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("digestScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(digestBarre(QStringLiteral("Résumé du soir"), {}, QStringLiteral("digestBarre"), m_deps, this));

    // Has to come before anything that reads the repository. The two conditions are tested in this
    // order because mayDigest can be asked only of a repository that exists; digestRefus is told
    // which of the two was missing.
    m_repo = digestRepository(m_deps);
    if (!m_repo || !m_repo->mayDigest()) {
        lay->addWidget(digestRefus(m_repo.has_value(), QStringLiteral("digestVide"), this), 1);
        // From here the page is only its bar and the refusal: no subscription is opened and no
        // button exists. The public methods can still be called, which is why each of them tests
        // the repository and the right again.
        return;
    }

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("digestDefilement"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The body is built before the first afficherActif and before the listener starts, as both
    // write into the card and the switch created there.
    scroll->setWidget(readableColumn(construireCorps(), scroll));
    lay->addWidget(scroll, 1);

    // Until the first snapshot the document counts as empty: off.
    afficherActif(false);
    // The callback captures this, so the subscription is held by the screen. Being the last member
    // declared, it is the first destroyed, before the flags and pointers that afficherActif uses.
    m_abonnement = m_repo->automatique().listen([this](const bool& actif) { afficherActif(actif); },
                                                [](std::exception_ptr echec) {
                                                    // A failed read is logged and changes nothing on
                                                    // screen: the switch and the title keep the last
                                                    // value shown, which is off if no snapshot has
                                                    // arrived yet.
                                                    zlog(kDigestTag, QStringLiteral("réglage illisible : ") +
                                                                         errorText(echec));
                                                });
}

DigestScreen::~DigestScreen() = default;

// Creates the page from top to bottom and fills the members that afficherActif and afficherOccupe
// later update. The page has no parent here; the constructor hands it to readableColumn.
QWidget* DigestScreen::construireCorps()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::m);

    // 1 · the state card
    m_carte = new QFrame(page);
    m_carte->setObjectName(QStringLiteral("digestCarte"));
    auto* carte = new QHBoxLayout(m_carte);
    carte->setContentsMargins(theme::space::l, theme::space::m, theme::space::m, theme::space::m);
    carte->setSpacing(theme::space::m);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xs);
    // Both looks sit in one sheet: the plain rule is the off state, and the rule with
    // [actif="true"] wins once afficherActif has set that property. The two-argument arg fills %1
    // and %2, then the integer radius fills %3.
    theme::ZeryaTheme::styleWith(m_carte, [](const theme::ThemeData& t) {
        QColor eteint = t.hint;
        eteint.setAlphaF(0.10F);
        QColor allume = theme::successGreen();
        allume.setAlphaF(0.12F);
        return QStringLiteral("QFrame#digestCarte{background:%1;border-radius:%3px;}"
                              "QFrame#digestCarte[actif=\"true\"]{background:%2;}")
            .arg(theme::css(eteint), theme::css(allume))
            .arg(theme::radius::xl);
    });
    m_titreCarte = new QLabel(m_carte);
    m_titreCarte->setObjectName(QStringLiteral("digestTitreCarte"));
    // Same principle as the card, with the numbers the other way round: the font size takes %1
    // first, then the two colours take %2 (off) and %3 (on).
    theme::ZeryaTheme::styleWith(m_titreCarte, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel{font-size:%1px;font-weight:700;color:%2;}"
                              "QLabel[actif=\"true\"]{color:%3;}")
            .arg(theme::text::body)
            .arg(theme::css(t.onSurface), theme::css(theme::successGreen()));
    });
    textes->addWidget(m_titreCarte);
    textes->addWidget(styledLabel(
        QStringLiteral("Chaque soir à 20 h, heure de Lubumbashi. Seuls les clients qui ont travaillé dans la "
                       "journée reçoivent un message ; les silencieux en reçoivent un autre, une fois par semaine."),
        QStringLiteral("digestSousTitreCarte"), m_carte, theme::text::hint, 400, {}, true));
    carte->addLayout(textes, 1);
    m_interrupteur = new ToggleSwitch(m_carte);
    m_interrupteur->setObjectName(QStringLiteral("digestInterrupteur"));
    m_interrupteur->setAccessibleName(QStringLiteral("Envoi automatique"));
    // Listens to clicked, which only a user action emits, so the setChecked calls made from the
    // live document do not come back here as new writes. Example: the setting is off and the user
    // clicks; on is true, the switch is put back to off, true is written, and the switch moves
    // when the document reports true. After a failed write it simply stays off.
    connect(m_interrupteur, &QCheckBox::clicked, this, [this](bool on) {
        // The position comes back with the live document.
        {
            // Limits the silence to the correction itself: setChecked would otherwise emit toggled
            // for a change that was merely undone.
            const QSignalBlocker bloque(m_interrupteur);
            m_interrupteur->setChecked(m_actif);
        }
        basculer(on);
    });
    carte->addWidget(m_interrupteur, 0, Qt::AlignVCenter);
    v->addWidget(m_carte);

    // 2 · the manual list
    auto* liste = new QPushButton(QStringLiteral("Voir la liste et envoyer"), page);
    liste->setObjectName(QStringLiteral("digestListe"));
    liste->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeOutlined(liste);
    digestIcone(liste, u"list", [] { return theme::ZeryaTheme::current().onSurface; });
    connect(liste, &QPushButton::clicked, this, [this] {
        ScreenArgs args;
        // The sending page receives the same session context as this one. showBack is set because
        // it opens on top of this screen and the user needs a way back.
        args.context = m_deps.context;
        args.showBack = true;
        openPage(QStringLiteral("DigestSendScreen"), args, this);
    });
    auto* ligneListe = new QHBoxLayout;
    ligneListe->addWidget(liste);
    ligneListe->addStretch(1);
    v->addLayout(ligneListe);

    // 3 · what it is about
    v->addWidget(bloc(
        QStringLiteral("Ce que le client reçoit"),
        digestParagraphes(
            {"Des NOMBRES, jamais un montant. « 12 ventes, 3 dépenses, 2 à crédit » — pas un franc, pas un dollar.",
             "WhatsApp affiche le message sur l'écran de verrouillage, et personne ne peut l'en empêcher : « Recettes "
             "du jour : 4 200 $ » qui s'allume sur un téléphone posé sur un comptoir de marché annonce à qui passe "
             "que cette personne a de l'argent sur elle. Le nombre de ventes, lui, n'intéresse que le commerçant.",
             "S'y ajoutent les alertes qui font rouvrir le logiciel : références sous le seuil de stock, clients qui "
             "doivent depuis plus de 60 jours, inventaire trop ancien. Le dimanche, la comparaison de la semaine en "
             "pourcentage, le produit le plus vendu et l'heure de pointe."}),
        page));
    v->addWidget(bloc(
        QStringLiteral("Les modèles WhatsApp à faire approuver"),
        digestParagraphes(
            {"Rien ne partira tant que Meta n'aura pas approuvé ces deux modèles, à créer dans le gestionnaire "
             "WhatsApp — catégorie Utilitaire, langue française, deux variables :",
             "① resume_journee_dosra\n"
             "   Corps : « Bonjour {{1}} 👋 {{2}} Ouvrez Dosra pour le détail. »\n"
             "   Boutons de réponse rapide : Merci pour le résumé · J'ai une question · Me désabonner",
             "② dosra_silence\n"
             "   Corps : « Bonjour {{1}}, {{2}} Si quelque chose bloque, nous sommes là. »\n"
             "   Boutons : Je veux de l'assistance · Tout va bien · Me désabonner"}),
        page));
    v->addWidget(bloc(
        QStringLiteral("Plusieurs numéros pour un même client"),
        digestParagraphes(
            {"Une entreprise, c'est rarement un seul téléphone : le gérant a le sien, le comptable le sien, l'associé "
             "n'est pas toujours au comptoir.",
             "Depuis la fiche d'un client — « 📞 Autres numéros du résumé » — on ajoute jusqu'à dix téléphones qui "
             "recevront le MÊME message, le même soir. Le droit se délègue à un agent dans Utilisateurs.",
             "Chaque numéro ajouté est un modèle facturé par Meta, tous les soirs. L'essai à blanc les compte à part, "
             "pour qu'une liste qui dérape se voie avant la facture."}),
        page));
    v->addWidget(bloc(
        QStringLiteral("Le désabonnement"),
        digestParagraphes(
            {"Le bouton « Me désabonner » est traité à la lettre, sans passer par l'agent IA : le client sort des "
             "envois immédiatement et reçoit une confirmation. S'il le formule avec ses mots, l'agent IA a son propre "
             "outil pour faire la même chose.",
             "On le rallume depuis sa fiche, interrupteur « Résumé du soir ». Par défaut, tout le monde est abonné."}),
        page));

    // 4 · before switching on
    v->addSpacing(theme::space::s);
    v->addWidget(roleLabel(QStringLiteral("Avant d'allumer"), QStringLiteral("digestAvant"), page,
                           theme::TextRole::subtitle));
    v->addWidget(roleLabel(QStringLiteral("L'essai à blanc compose tous les messages sans en écrire un seul. Il dit à "
                                          "combien de personnes on écrirait ce soir."),
                           QStringLiteral("digestAvantTexte"), page, theme::TextRole::muted));

    // 5 · the two runs
    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(theme::space::m);
    m_essai = new QPushButton(QStringLiteral("Essai à blanc"), page);
    m_essai->setObjectName(QStringLiteral("digestEssai"));
    m_essai->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeOutlined(m_essai);
    // The task is started by the call itself; connect merely attaches an end callback, empty here
    // because tester updates the screen on its own.
    connect(m_essai, &QPushButton::clicked, this, [this] { QCoro::connect(tester(false), this, [] {}); });
    m_maintenant = new QPushButton(QStringLiteral("Envoyer maintenant"), page);
    m_maintenant->setObjectName(QStringLiteral("digestMaintenant"));
    m_maintenant->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeOutlined(m_maintenant);
    theme::ZeryaTheme::styleWith(m_maintenant, [](const theme::ThemeData&) {
        return QStringLiteral("QPushButton{color:%1;}").arg(theme::css(theme::brandRed()));
    });
    digestIcone(m_maintenant, u"send", [] { return theme::brandRed(); });
    // Goes through the question and not straight to tester(true), so a click on this button cannot
    // send without a yes.
    connect(m_maintenant, &QPushButton::clicked, this, [this] { QCoro::connect(confirmerEnvoi(), this, [] {}); });
    boutons->addWidget(m_essai, 1);
    boutons->addWidget(m_maintenant, 1);
    v->addLayout(boutons);

    // 6 · the result
    m_boiteResultat = new QLabel(page);
    m_boiteResultat->setObjectName(QStringLiteral("digestResultat"));
    m_boiteResultat->setWordWrap(true);
    m_boiteResultat->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::ZeryaTheme::styleWith(m_boiteResultat, [](const theme::ThemeData& t) {
        QColor fond = t.primary;
        fond.setAlphaF(0.06F);
        return QStringLiteral("QLabel#digestResultat{background:%1;border-radius:%2px;padding:%3px;}")
            .arg(theme::css(fond))
            .arg(theme::radius::l)
            .arg(theme::space::m);
    });
    m_boiteResultat->hide();
    v->addWidget(m_boiteResultat);
    v->addStretch(1);
    // Must stay after the result box is created. afficherOccupe tests m_essai alone before it
    // touches both buttons and the box, so calling it earlier, between the two, would use a null
    // pointer. This call also gives the dry run button its first icon.
    afficherOccupe();
    return page;
}

// Each text block is built with the same three object names, so those names serve for styling or
// for listing the blocks, not for finding a particular one.
QWidget* DigestScreen::bloc(const QString& titre, const QString& texte, QWidget* parent)
{
    auto* boite = new QWidget(parent);
    boite->setObjectName(QStringLiteral("digestBloc"));
    auto* v = new QVBoxLayout(boite);
    v->setContentsMargins(0, theme::space::s, 0, 0);
    v->setSpacing(theme::space::xs);
    v->addWidget(styledLabel(titre, QStringLiteral("digestBlocTitre"), boite, theme::text::body, 700));
    v->addWidget(styledLabel(texte, QStringLiteral("digestBlocTexte"), boite, theme::text::label, 400, {}, true));
    return boite;
}

// The one place where m_actif changes. The constructor calls it with false, then the live listener
// with each value received; a click does not set it directly.
void DigestScreen::afficherActif(bool actif)
{
    m_actif = actif;
    if (m_interrupteur) {
        // The switch is moved by the program here, so toggled is kept quiet.
        const QSignalBlocker bloque(m_interrupteur);
        m_interrupteur->setChecked(actif);
    }
    if (m_titreCarte) {
        m_titreCarte->setText(actif ? QStringLiteral("Envoi automatique ACTIF")
                                    : QStringLiteral("Envoi automatique coupé"));
        // The looks follow the property through the style sheets set once.
        for (QWidget* w : {static_cast<QWidget*>(m_carte), static_cast<QWidget*>(m_titreCarte)}) {
            w->setProperty("actif", actif);
            // Qt matches property selectors when a widget is polished, not when the property
            // changes. Without this pair the card and its title would keep the colours of the
            // previous state while the text already gives the new one.
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    }
    emit etatChange();
}

// Redraws all that depends on m_occupe and m_resultat; whoever changes either must call it
// afterwards. It does nothing while the body has not been built, which is also the case on the
// refusal page.
void DigestScreen::afficherOccupe()
{
    if (!m_essai)
        return;
    m_essai->setEnabled(!m_occupe);
    m_maintenant->setEnabled(!m_occupe);
    // While a run is under way a ring of 18 - 4 = 14 takes the place of the flask, whichever of
    // the two buttons started the run.
    if (m_occupe)
        m_essai->setIcon(QIcon(ProgressRing::frame(kDigestIcone - 4, 2, theme::brandRed(), 0, devicePixelRatioF())));
    else
        m_essai->setIcon(icons::icon(u"science", theme::ZeryaTheme::current().onSurface, kDigestIcone));
    m_boiteResultat->setText(m_resultat);
    // An empty result hides the box altogether, so clearing m_resultat is enough to remove the
    // outcome of the run before.
    m_boiteResultat->setVisible(!m_resultat.isEmpty());
    emit etatChange();
}

void DigestScreen::basculer(bool valeur)
{
    if (!m_repo || !m_repo->mayDigest())
        return;
    // The repository is copied and the window is passed as a guarded pointer, so nothing in the
    // write refers back to this screen. m_actif is left alone: it follows once the document has
    // changed.
    QCoro::connect(digestEcrireInterrupteur(*m_repo, valeur, QPointer<QWidget>(window())), this, [] {});
}

QCoro::Task<void> DigestScreen::tester(bool envoyer)
{
    // The flag is set below without any suspension in between, so of two quick clicks on the same
    // thread the second finds m_occupe true and leaves.
    if (m_occupe || !m_repo || !m_repo->mayDigest())
        co_return;
    // A local copy in the coroutine frame, usable for the whole call even if the screen and its
    // m_repo disappear meanwhile.
    const data::DigestRepository repo = *m_repo;
    QPointer<DigestScreen> self(this);
    QPointer<QWidget> fenetre(window());
    m_occupe = true;
    m_resultat.clear();
    afficherOccupe();
    QCoro::Task<models::EssaiDigest> appel = repo.essai(envoyer);
    // Stays empty when the call throws, which is how the code after the catch tells failure from a
    // result, including a result of zero messages.
    std::optional<models::EssaiDigest> essai;
    try {
        essai = co_await std::move(appel);
    } catch (...) {
        // Said over the window even once the screen is gone.
        digestEchec(std::current_exception(), QStringLiteral("essai non abouti"), fenetre);
    }
    // Comes before the check on the screen on purpose: a real sending is reported over the window
    // even if the user has left the page. A dry run has no such message, its result being shown in
    // the box alone.
    if (essai && envoyer && fenetre)
        SnackBar::showMessage(fenetre, QStringLiteral("%1 message(s) déposés dans les conversations.")
                                           .arg(essai->envoyes),
                              SnackKind::Success);
    endIfGone(self);
    // With 12 messages sent the box reads "12 message(s) déposés à l'instant."; a dry run shows
    // its own summary instead. After a failure the text remains empty and the box stays hidden.
    if (essai)
        m_resultat = envoyer ? QStringLiteral("%1 message(s) déposés à l'instant.").arg(essai->envoyes)
                             : essai->resume();
    // Reset on success and on failure alike, since the catch above does not leave the coroutine;
    // otherwise one failed run would keep both buttons disabled.
    m_occupe = false;
    afficherOccupe();
}

// m_occupe is not set while the question is open. That is harmless to the order of things because
// tester checks the flag again itself, and a run started in the meantime makes it return without
// sending.
QCoro::Task<void> DigestScreen::confirmerEnvoi()
{
    if (m_occupe || !m_repo || !m_repo->mayDigest())
        co_return;
    QCoro::Task<bool> question = confirmerEnvoiDigest(
        this, QStringLiteral("digestMaintenant"), QStringLiteral("Envoyer maintenant ?"),
        QStringLiteral("Les messages partiront tout de suite vers de VRAIS clients, sans attendre 20 h. Faites d'abord "
                       "un essai à blanc si ce n'est pas déjà fait."));
    // The wait is tied to this screen, as the lines after it call one of its methods.
    const bool oui = co_await guarded(this, std::move(question));
    if (!oui)
        co_return;
    QCoro::Task<void> envoi = tester(true);
    co_await std::move(envoi);
}

QWidget* creerDigestScreen(const ScreenArgs& args, QWidget* parent)
{
    return new DigestScreen(digestDeps(args), parent);
}

} // namespace zerya::ui
