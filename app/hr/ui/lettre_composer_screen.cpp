/*
 * Lets the user write a letter or a team message beside a live preview, then save it, send it or
 * turn it into a PDF. The fields hold the text, while hr::LettreComposition holds the workers, the
 * selection and the work in progress. Actions take a snapshot with vivante and hand it to the
 * controller, whose signals come back through suivreLeControleur and refresh the page. m_ferme
 * marks the page as closed, and code that resumes after a wait tests for that before it touches
 * the widgets. ouvrir shows the screen as a registered page or as its own window and finishes when
 * that page is destroyed.
 */
#include "hr/ui/lettre_composer_screen.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/message_echec.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "hr/models/blancs.h"
#include "hr/ui/apercu_lettre.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/growing_edit.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

using models::FormeLettre;
using models::Lettre;
using models::Travailleur;

constexpr int kComposerIconeBarre = 22;
constexpr int kComposerIconeNote = 16;
// A recipient's chip keeps to this width: a long name is cut with "…".
constexpr int kComposerPuceMax = 240;

// The last opening handed over by LettreComposerScreen::ouvrir to the registered page.
struct LettreComposerOuverture {
    // Carried inside a QVariant through a shared pointer, from ouvrir to
    // creerLettreComposerScreen, which reads it to build the screen.
    RhOnglet onglet;
    FormeLettre forme = FormeLettre::lettre;
    std::optional<Lettre> lettre;
    // Becomes null by itself if the opener is destroyed before the page is built.
    QPointer<QWidget> appelant;
};

// The same key serves the hasScreen test and the openPage call in ouvrir; the two must stay equal,
// or the test would speak of another page.
QString composerCle()
{
    return QStringLiteral("LettreComposerScreen");
}

// A text counts as blank when rogner leaves nothing of it, so callers need no separate test for an
// empty string.
bool composerBlanc(const QString& texte)
{
    return models::rogner(texte).isEmpty();
}

// A phone number or an email holding "@" is enough. The address is not checked further: "paul"
// without a phone is unreachable, "paul@x" is reachable.
bool composerJoignable(const Travailleur& t)
{
    return !t.telephone.isEmpty() || t.email.contains(u'@');
}

// Uses the phone half of the composerJoignable test, and composerAvecAdresse the email half;
// change them together, or the chips and the channel counts would disagree. A worker with both is
// counted in both.
int composerAvecNumero(const QList<Travailleur>& gens)
{
    return int(std::count_if(gens.begin(), gens.end(), [](const Travailleur& t) { return !t.telephone.isEmpty(); }));
}

int composerAvecAdresse(const QList<Travailleur>& gens)
{
    return int(std::count_if(gens.begin(), gens.end(), [](const Travailleur& t) { return t.email.contains(u'@'); }));
}

// Missing, empty or undecodable bytes give a null pixmap, which is passed to the letter preview as
// it is.
QPixmap composerImage(const std::optional<QByteArray>& octets)
{
    QPixmap image;
    if (octets && !octets->isEmpty())
        image.loadFromData(*octets);
    return image;
}

} // namespace

QColor vertWhatsApp()
{
    return theme::chatOutgoingClassic();
}

// ---- LettreComposerScreen ----

LettreComposerScreen::LettreComposerScreen(RhOnglet onglet, FormeLettre forme, std::optional<Lettre> lettre,
                                           QWidget* parent)
    : QWidget(parent),
      m_onglet(std::move(onglet)),
      m_reprise(std::move(lettre)),
      m_forme(forme),
      m_tid(m_onglet.user ? m_onglet.user->tenantId : QString())
{
    // Reads m_onglet, since the parameter has been moved from. It must exist before formulaire
    // runs, because carteDestinataires connects a button to it. With no user, the uid is empty and
    // the right is false; otherwise the right comes from being an administrator or from canHr.
    m_controleur = new hr::LettreComposition(
        m_onglet.repo,
        data::LettreRepository(m_tid, m_onglet.user ? m_onglet.user->uid : QString(),
                               m_onglet.user && (m_onglet.user->isAdmin() || m_onglet.user->canHr),
                               m_onglet.documents, m_onglet.client),
        data::CatalogRepository(m_tid, m_onglet.documents), m_onglet.user, m_reprise, m_onglet.context.tenant, this);
    setObjectName(QStringLiteral("lettreComposer"));
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("composerMenu"));
    m_menu->setAutoRaise(true);
    m_menu->setToolTip(QStringLiteral("Autres actions"));
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_menu->setIconSize(QSize(kComposerIconeBarre, kComposerIconeBarre));
    auto* menu = new QMenu(m_menu);
    menu->setObjectName(QStringLiteral("composerMenuListe"));
    QAction* seulement = menu->addAction(QStringLiteral("Enregistrer sans envoyer"));
    seulement->setObjectName(QStringLiteral("composerEnregistrer"));
    QAction* pdf = menu->addAction(QStringLiteral("Générer le PDF"));
    pdf->setObjectName(QStringLiteral("composerPdf"));
    m_menu->setMenu(menu);
    connect(seulement, &QAction::triggered, this, &LettreComposerScreen::enregistrerSeulement);
    connect(pdf, &QAction::triggered, this, &LettreComposerScreen::voirLePdf);

    m_envoyer = new QToolButton(this);
    m_envoyer->setObjectName(QStringLiteral("composerEnvoyer"));
    m_envoyer->setAutoRaise(true);
    m_envoyer->setToolTip(QStringLiteral("Envoyer — le canal se choisit ensuite"));
    m_envoyer->setAccessibleName(m_envoyer->toolTip());
    m_envoyer->setIconSize(QSize(kComposerIconeBarre, kComposerIconeBarre));
    connect(m_envoyer, &QToolButton::clicked, this, [this] { QCoro::connect(enregistrerEtEnvoyer(), this, [] {}); });
    // The icons are drawn in theme colours, so they are set inside the follow callback and not
    // just once at construction.
    theme::ZeryaTheme::follow(this, [this, seulement, pdf] {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        m_menu->setIcon(icons::icon(u"more_vert", t.appBarForeground, kComposerIconeBarre));
        m_envoyer->setIcon(icons::icon(u"send", t.appBarForeground, kComposerIconeBarre));
        seulement->setIcon(icons::icon(u"save", t.onSurface, kComposerIconeBarre));
        pdf->setIcon(icons::icon(u"picture_as_pdf", t.onSurface, kComposerIconeBarre));
    });

    m_barre = new ZeryaAppBar(QString(), {m_menu, m_envoyer}, nullptr, true, this);
    m_barre->setObjectName(QStringLiteral("composerBarre"));
    if (m_onglet.context.tenant)
        m_barre->followWorkspace(m_onglet.context.tenant);
    // Back goes through fermer, so leaving by the arrow and leaving after a finished send share
    // the same closing path.
    connect(m_barre, &ZeryaAppBar::backRequested, this, &LettreComposerScreen::fermer);
    racine->addWidget(m_barre);

    // The loading page is added first and m_page second; rafraichir switches between them by
    // index, 0 and 1.
    m_pile = new QStackedWidget(this);
    m_pile->addWidget(loadingPage(m_pile, QStringLiteral("composerChargement")));
    racine->addWidget(m_pile, 1);

    // The two columns, laid side by side or one under the other (disposer).
    m_colonneForm = formulaire();
    // Like the form, this column starts without a parent: disposer moves both from one host to
    // another when the width changes.
    m_colonneApercu = new QWidget;
    m_colonneApercu->setObjectName(QStringLiteral("composerColonneApercu"));
    auto* apercu = new QVBoxLayout(m_colonneApercu);
    apercu->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    apercu->setSpacing(theme::space::s);
    apercu->addWidget(sheetCaption(QStringLiteral("APERÇU"), m_colonneApercu));
    m_apercu = new QVBoxLayout;
    m_apercu->setSpacing(theme::space::xs);
    apercu->addLayout(m_apercu);
    apercu->addStretch(1);

    m_page = new QWidget(m_pile);
    m_page->setObjectName(QStringLiteral("composerPage"));
    auto* page = new QVBoxLayout(m_page);
    page->setContentsMargins(0, 0, 0, 0);
    m_pile->addWidget(m_page);

    // The resumed text is put in before the textChanged connections are made, so that filling the
    // fields does not count as an edit and does not call oublierLEnregistree.
    if (m_reprise) {
        m_objet->setText(m_reprise->objet);
        m_corps->setPlainText(m_reprise->corps);
        m_pied->setText(m_reprise->signaturePied);
    }
    // Shared by the object, the body and the footer. Text set by code counts too, unless the
    // field's signals are blocked.
    const auto edite = [this] {
        oublierLEnregistree();
        redessinerApercu();
    };
    connect(m_objet, &QLineEdit::textChanged, this, edite);
    connect(m_corps, &QPlainTextEdit::textChanged, this, edite);
    connect(m_pied, &QLineEdit::textChanged, this, edite);

    // The order matters: signals are connected before charger can emit them, and disposer gives
    // the columns a host before the first refresh.
    suivreLeControleur();
    disposer();
    rafraichir();
    QCoro::connect(m_controleur->charger(), this, [] {});
}

LettreComposerScreen::~LettreComposerScreen()
{
    // Whatever still runs sees the page gone.
    m_ferme = true;
    // A column that has a parent is deleted with it by Qt. One left without a parent would leak,
    // so it is deleted here, and the test avoids deleting twice.
    if (m_colonneForm && !m_colonneForm->parent())
        delete m_colonneForm;
    if (m_colonneApercu && !m_colonneApercu->parent())
        delete m_colonneApercu;
}

// Returns the column without a parent; disposer gives it one. It also fills the member pointers
// that rafraichir, vivante and the other methods use, so it must run once before any of them.
QWidget* LettreComposerScreen::formulaire()
{
    auto* colonne = new QWidget;
    colonne->setObjectName(QStringLiteral("composerColonneForm"));
    auto* v = new QVBoxLayout(colonne);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::s);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    // m_segments is filled in the order of kFormesLettre, and rafraichir relies on this to match
    // button i with form i.
    for (const FormeLettre f : models::kFormesLettre) {
        auto* segment = new QPushButton(models::libelleForme(f), colonne);
        segment->setObjectName(f == FormeLettre::lettre ? QStringLiteral("composerFormeLettre")
                                                        : QStringLiteral("composerFormeMessage"));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeOutlined(segment);
        // A checkable button flips its own state on a click, so clicking the active form would
        // uncheck it. rafraichir sets the checks again from m_forme, even when the form did not
        // change; oublierLEnregistree runs for a real change of form.
        connect(segment, &QPushButton::clicked, this, [this, f] {
            if (m_forme != f)
                oublierLEnregistree();
            m_forme = f;
            rafraichir();
        });
        segments->addWidget(segment, 1);
        m_segments << segment;
    }
    v->addLayout(segments);
    m_explication = sheetHint(QString(), colonne);
    m_explication->setObjectName(QStringLiteral("composerExplication"));
    v->addWidget(m_explication);

    v->addSpacing(theme::space::xs);
    v->addWidget(sheetCaption(QStringLiteral("Objet"), colonne));
    m_objet = new QLineEdit(colonne);
    m_objet->setObjectName(QStringLiteral("composerObjet"));
    m_objet->setAccessibleName(QStringLiteral("Objet"));
    m_objet->setPlaceholderText(QStringLiteral("Rappel des horaires de service"));
    v->addWidget(m_objet);

    v->addSpacing(theme::space::xs);
    v->addWidget(carteDestinataires(colonne));

    v->addSpacing(theme::space::xs);
    auto* rangee = new QHBoxLayout;
    QLabel* texte = sheetCaption(QStringLiteral("TEXTE"), colonne);
    rangee->addWidget(texte);
    rangee->addStretch(1);
    m_boutonIA = new BoutonIA([this] { QCoro::connect(demanderALIA(), this, [] {}); }, false,
                              QStringLiteral("Demander à l'IA"), QStringLiteral("Rédaction…"), false, false, 18,
                              colonne);
    m_boutonIA->setObjectName(QStringLiteral("composerIA"));
    rangee->addWidget(m_boutonIA);
    v->addLayout(rangee);

    m_corps = new QPlainTextEdit(colonne);
    m_corps->setObjectName(QStringLiteral("composerCorps"));
    m_corps->setAccessibleName(QStringLiteral("Texte"));
    // Tab moves to the next field instead of putting a tab character into the letter.
    m_corps->setTabChangesFocus(true);
    v->addWidget(m_corps);
    growWithLines(m_corps, 8, 16);

    m_noteIA = new QWidget(colonne);
    m_noteIA->setObjectName(QStringLiteral("composerNoteIA"));
    auto* note = new QHBoxLayout(m_noteIA);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(theme::space::xs);
    note->addWidget(icons::glyphLabel(u"info_outline", theme::brandRed(), kComposerIconeNote, m_noteIA), 0,
                    Qt::AlignTop);
    const QString noteIA = QStringLiteral("Texte écrit par l'IA. Relisez-le : une lettre engage l'entreprise.");
    QLabel* noteTexte = apercuTexte(noteIA, theme::brandRed(), theme::text::hint, false, m_noteIA);
    note->addWidget(noteTexte, 1);
    v->addWidget(m_noteIA);

    m_blocPied = new QWidget(colonne);
    m_blocPied->setObjectName(QStringLiteral("composerBlocPied"));
    auto* pied = new QVBoxLayout(m_blocPied);
    pied->setContentsMargins(0, theme::space::xs, 0, 0);
    pied->setSpacing(theme::space::xs);
    pied->addWidget(sheetCaption(QStringLiteral("Signature en pied"), m_blocPied));
    m_pied = new QLineEdit(m_blocPied);
    m_pied->setObjectName(QStringLiteral("composerPied"));
    m_pied->setAccessibleName(QStringLiteral("Signature en pied"));
    pied->addWidget(m_pied);
    QLabel* piedAide = sheetHint(QStringLiteral("Sur WhatsApp il n'y a ni en-tête ni paraphe : cette ligne est la "
                                                "seule qui dise d'où vient le message."),
                                 m_blocPied);
    // Caps the hint at three lines of its font: with a line spacing of 16 pixels, that is 48.
    piedAide->setMaximumHeight(3 * piedAide->fontMetrics().lineSpacing());
    pied->addWidget(piedAide);
    v->addWidget(m_blocPied);
    v->addStretch(1);
    return colonne;
}

// Builds the card with no chips and no count. redessinerDestinataires fills them in, at the first
// refresh and at later ones.
QWidget* LettreComposerScreen::carteDestinataires(QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("composerDestinataires"));
    // The selector names this frame, because QLabel is a QFrame too and a bare QFrame rule would
    // draw the border around the labels inside.
    theme::ZeryaTheme::styleWith(carte, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#composerDestinataires{border:1px solid %1;border-radius:%2px;}")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::m);
    v->setSpacing(theme::space::s);
    auto* entete = new QHBoxLayout;
    m_compteDestinataires = new QLabel(carte);
    m_compteDestinataires->setObjectName(QStringLiteral("composerCompte"));
    QFont gras = m_compteDestinataires->font();
    gras.setBold(true);
    m_compteDestinataires->setFont(gras);
    entete->addWidget(m_compteDestinataires, 1);
    m_tous = new QPushButton(carte);
    m_tous->setObjectName(QStringLiteral("composerTous"));
    theme::ZeryaTheme::makeTextButton(m_tous);
    connect(m_tous, &QPushButton::clicked, m_controleur, &hr::LettreComposition::toutOuRien);
    entete->addWidget(m_tous);
    v->addLayout(entete);

    m_aucunTravailleur = sheetHint(
        QStringLiteral("Aucun travailleur enregistré. Ajoutez-les dans Ressources humaines → Personnel."), carte);
    m_aucunTravailleur->setObjectName(QStringLiteral("composerAucunTravailleur"));
    v->addWidget(m_aucunTravailleur);
    m_puces = new QWidget(carte);
    m_puces->setObjectName(QStringLiteral("composerPuces"));
    m_flux = new FlowLayout(m_puces, theme::space::s);
    m_flux->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_puces);
    return carte;
}

// Throws the chips away and builds them again from the controller's lists. A chip holds no state
// of its own to keep; whether it is checked comes from choisi.
void LettreComposerScreen::redessinerDestinataires()
{
    const QList<Travailleur>& selection = m_controleur->selection();
    const QList<Travailleur>& actifs = m_controleur->actifs();
    m_compteDestinataires->setText(selection.isEmpty() ? QStringLiteral("Aucun destinataire")
                                                       : QStringLiteral("%1 destinataire(s)").arg(selection.size()));
    // Compares sizes, not names: 5 chosen out of 5 reads "Aucun", 4 out of 5 reads "Toute
    // l'équipe". With no worker both sizes are 0 and it reads "Aucun" as well.
    m_tous->setText(selection.size() == actifs.size() ? QStringLiteral("Aucun") : QStringLiteral("Toute l'équipe"));
    m_aucunTravailleur->setVisible(actifs.isEmpty());
    m_puces->setVisible(!actifs.isEmpty());
    clearLayout(m_flux);
    for (const Travailleur& t : actifs) {
        auto* puce = new QPushButton(m_puces);
        puce->setObjectName(QStringLiteral("composerPuce"));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        puce->setChecked(m_controleur->choisi(t.id));
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        // Measured in the chip's own font, once its style is applied.
        puce->ensurePolished();
        const QString nom = t.titre();
        // The 240 pixels bound the text alone; the chip's padding and the warning icon come on
        // top.
        const QString coupe = puce->fontMetrics().elidedText(nom, Qt::ElideRight, kComposerPuceMax);
        puce->setText(coupe);
        // The full name goes into a tooltip when it was cut, so a name that fits gets none.
        if (coupe != nom)
            puce->setToolTip(nom);
        if (!composerJoignable(t)) {
            // It can be chosen, but no channel reaches it.
            puce->setIcon(icons::icon(u"link_off", theme::warningOrange(), kComposerIconeNote));
            puce->setProperty("injoignable", true);
        }
        // The worker is copied into the handler, which may run long after this loop and its
        // reference are gone.
        connect(puce, &QPushButton::clicked, this, [this, t] { m_controleur->basculer(t); });
        m_flux->addWidget(puce);
    }
}

// Reads the fields and the controller afresh at each call, so the preview, the save, the send and
// the PDF get the text as it stands at that moment. Nothing is checked here: blank fields and an
// empty selection pass through, and callers that mind must test first.
Lettre LettreComposerScreen::vivante() const
{
    Lettre l;
    // The number is a placeholder with four bullets, as in "LT-2031-••••" during 2031.
    l.numero = QStringLiteral("LT-%1-").arg(QDate::currentDate().year()) + QString(4, QChar(0x2022));
    l.objet = m_objet->text();
    l.corps = m_corps->toPlainText();
    if (m_onglet.user) {
        l.auteurUid = m_onglet.user->uid;
        l.auteurNom = m_onglet.user->displayName;
    }
    // Without a known sender the position and the signature image stay at their defaults, while
    // the name still comes from the signed-in user.
    if (const std::optional<Travailleur>& expediteur = m_controleur->expediteur()) {
        l.auteurPoste = expediteur->posteNom;
        l.signatureUrl = expediteur->signatureUrl;
    }
    l.forme = m_forme;
    l.signaturePied = m_pied->text();
    for (const Travailleur& t : m_controleur->selection())
        // The worker's account lets the letter show in that person's own list.
        l.destinataires << models::DestinataireLettre{t.id, t.titre(), t.telephone, t.email, t.uid};
    l.creeeLe = QDateTime::currentDateTime();
    return l;
}

// Puts the object between asterisks and the footer between underscores, which WhatsApp shows as
// bold and italic. Object "Horaires", body "Bonjour" and footer "Direction" give "*Horaires*",
// "Bonjour" and "_Direction_" with a blank line between them. A blank object or an empty footer is
// left out with its marks.
QString LettreComposerScreen::texteDuMessage() const
{
    const Lettre l = vivante();
    QStringList parts;
    const QString objet = models::rogner(l.objet);
    if (!objet.isEmpty())
        parts << u'*' + objet + u'*';
    parts << (composerBlanc(l.corps) ? QStringLiteral("Le texte du message…") : l.corps);
    const QString pied = l.piedEffectif();
    if (!pied.isEmpty())
        parts << u'_' + pied + u'_';
    return parts.join(QStringLiteral("\n\n"));
}

// Runs at each change of text as well as from rafraichir, so it should stay cheap. It replaces the
// preview widget and leaves the form alone, which keeps the cursor where the user is typing.
void LettreComposerScreen::redessinerApercu()
{
    clearLayout(m_apercu);
    if (m_forme == FormeLettre::lettre)
        m_apercu->addWidget(apercuLettre(vivante(), m_controleur->settings(), m_controleur->reglages().companyName,
                                         m_logo, m_signature, m_colonneApercu));
    else
        m_apercu->addWidget(apercuMessage(texteDuMessage(), m_colonneApercu));
}

// Brings the page in line with m_forme and the controller, and can be called again at will. It
// leaves the text of the object, body and footer fields untouched, so a refresh cannot pass for an
// edit or lose what was typed.
void LettreComposerScreen::rafraichir()
{
    m_barre->setTitle(m_reprise ? QStringLiteral("Reprise de ") + m_reprise->numero
                                : (m_forme == FormeLettre::lettre ? QStringLiteral("Nouvelle lettre")
                                                                  : QStringLiteral("Message à l'équipe")));
    // setChecked does not emit clicked, so this does not run the segment handlers again.
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setChecked(models::kFormesLettre[i] == m_forme);
    m_explication->setText(models::explicationForme(m_forme));
    m_corps->setPlaceholderText(m_forme == FormeLettre::lettre ? QStringLiteral("Madame, Monsieur,\n\n…")
                                                               : QStringLiteral("Chers collègues,\n\n…"));
    const bool chargement = m_controleur->chargement();
    const bool occupe = m_controleur->occupe();
    m_noteIA->setVisible(m_controleur->redigeeParIA());
    m_blocPied->setVisible(m_forme == FormeLettre::message);
    // While loading, the two actions are hidden; while the controller is busy, they stay visible
    // but disabled, so the bar does not jump.
    m_menu->setVisible(!chargement);
    m_envoyer->setVisible(!chargement);
    m_menu->setEnabled(!occupe);
    m_envoyer->setEnabled(!occupe);
    m_boutonIA->setBusy(occupe);
    m_pile->setCurrentIndex(chargement ? 0 : 1);
    redessinerDestinataires();
    redessinerApercu();
}

void LettreComposerScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    disposer();
}

// Places the form and the preview side by side when the page is wider than kDeuxColonnesAuDela,
// and one above the other at that width or below. The columns themselves are moved and not
// rebuilt, so the typed text survives a resize.
void LettreComposerScreen::disposer()
{
    const bool deux = width() > kDeuxColonnesAuDela;
    QLayout* page = m_page->layout();
    // Most resizes stop here, as the arrangement does not change. The count test lets the first
    // call through, when nothing is placed yet and m_deuxColonnes says nothing useful.
    if (page->count() > 0 && deux == m_deuxColonnes)
        return;
    m_deuxColonnes = deux;
    // Free both columns from the hosts they stand in, then build the new hosts.
    m_colonneForm->setParent(nullptr);
    m_colonneApercu->setParent(nullptr);
    // takeWidget can still hand back one of the two columns, which must be kept. Another widget
    // found there is the wrapper of the single-column layout; once taken it has no parent, so it
    // is deleted here. The columns were detached first, or they would go with it.
    for (QScrollArea* defilement : m_page->findChildren<QScrollArea*>()) {
        QWidget* hote = defilement->takeWidget();
        if (hote && hote != m_colonneForm && hote != m_colonneApercu)
            hote->deleteLater();
    }
    clearLayout(page);

    const auto defilant = [this](QWidget* contenu, const char* nom) {
        auto* defilement = new QScrollArea(m_page);
        defilement->setObjectName(QString::fromLatin1(nom));
        defilement->setFrameShape(QFrame::NoFrame);
        defilement->setWidgetResizable(true);
        defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        defilement->setWidget(contenu);
        // A widget is hidden when its parent changes, so it has to be shown again after each move.
        contenu->show();
        return defilement;
    };
    // Side by side, each column gets its own scroll area and half of the width, so the preview
    // stays in view while the form scrolls.
    if (deux) {
        auto* rangee = new QWidget(m_page);
        rangee->setObjectName(QStringLiteral("composerDeuxColonnes"));
        auto* h = new QHBoxLayout(rangee);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        QScrollArea* gauche = defilant(m_colonneForm, "composerDefilementForm");
        QScrollArea* droite = defilant(m_colonneApercu, "composerDefilementApercu");
        gauche->setParent(rangee);
        droite->setParent(rangee);
        h->addWidget(gauche, 1);
        auto* separateur = new QFrame(rangee);
        separateur->setObjectName(QStringLiteral("composerSeparateur"));
        separateur->setFrameShape(QFrame::VLine);
        separateur->setFixedWidth(1);
        theme::ZeryaTheme::styleWith(separateur, [](const theme::ThemeData& t) {
            return QStringLiteral("background:%1;border:none;").arg(theme::css(t.divider));
        });
        h->addWidget(separateur);
        h->addWidget(droite, 1);
        page->addWidget(rangee);
    } else {
        // One above the other, the two columns share a single scroll area and move together.
        auto* colonne = new QWidget;
        colonne->setObjectName(QStringLiteral("composerUneColonne"));
        auto* v = new QVBoxLayout(colonne);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(m_colonneForm);
        v->addWidget(theme::ZeryaTheme::divider(colonne));
        v->addWidget(m_colonneApercu);
        m_colonneForm->show();
        m_colonneApercu->show();
        page->addWidget(defilant(readableColumn(colonne), "composerDefilement"));
    }
}

// Called once, from the constructor; a second call would connect the handlers twice and repeat the
// messages.
void LettreComposerScreen::suivreLeControleur()
{
    // Nothing reaches the page once it closed itself.
    connect(m_controleur, &hr::LettreComposition::changed, this, [this] {
        if (ouvert())
            rafraichir();
    });
    connect(m_controleur, &hr::LettreComposition::charge, this, [this] {
        // A footer that is already filled, by a resumed letter or by the user, is left as it is.
        if (ouvert() && composerBlanc(m_pied->text())) {
            // With signals blocked, the default footer does not run the edit handler and so does
            // not count as a change by the user.
            const QSignalBlocker bloque(m_pied);
            m_pied->setText(m_controleur->piedParDefaut());
        }
    });
    connect(m_controleur, &hr::LettreComposition::imagesArrivees, this, [this] {
        if (!ouvert())
            return;
        m_logo = composerImage(m_controleur->logo());
        m_signature = composerImage(m_controleur->signature());
        redessinerApercu();
    });
    // Replaces the whole body. The field's signals are not blocked here, so the text passes
    // through the edit handler, which calls oublierLEnregistree and redraws the preview.
    connect(m_controleur, &hr::LettreComposition::redige, this, [this](const QString& corps) {
        if (ouvert())
            m_corps->setPlainText(corps);
    });
    connect(m_controleur, &hr::LettreComposition::echec, this, [this](const QString& texte) {
        if (ouvert())
            dire(texte);
    });
    connect(m_controleur, &hr::LettreComposition::termine, this, [this](const QString& message) {
        if (!ouvert())
            return;
        // Comes before fermer, which may take the page down; the message is therefore shown on the
        // opener.
        direEnPartant(message);
        fermer();
    });
    connect(m_controleur, &hr::LettreComposition::pdfPret, this, [this](const QByteArray& pdf, const QString& nom) {
        if (!ouvert())
            return;
        // Success needs no word, as the result is used for its error alone. The page is tested
        // again because the user may have left while the PDF was being opened.
        QCoro::connect(attempt(this, services::ouvrirPdf(this, pdf, nom)), this, [this](const Attempt<bool>& vu) {
            if (!vu && ouvert())
                dire(models::messageEchec(vu.error()));
        });
    });
}

// Asks for an instruction and passes it on with the current object. The draft does not come back
// here but through the redige signal.
QCoro::Task<void> LettreComposerScreen::demanderALIA()
{
    if (occupe() || chargement())
        co_return;
    const QPointer<LettreComposerScreen> garde(this);
    const std::optional<QString> consigne = co_await ConsigneSheet::ouvrir(this, m_forme);
    // Must be the first step after the wait: the page can be destroyed while the sheet is open,
    // and reading a member before this test would touch freed memory.
    endIfGone(garde);
    // The state is tested again because it may have changed during the wait. Dismissing the sheet
    // and typing nothing but blanks both end here without a message.
    if (!ouvert() || !consigne || composerBlanc(*consigne) || occupe())
        co_return;
    QCoro::connect(m_controleur->rediger(*consigne, m_objet->text()), this, [] {});
}

// Stops at the first missing field, the object before the body, so the user gets one message at a
// time. Saving and sending both go through it.
bool LettreComposerScreen::verifier()
{
    if (composerBlanc(m_objet->text())) {
        dire(QStringLiteral("Donnez un objet : c'est ce que le destinataire lit en premier."));
        return false;
    }
    if (composerBlanc(m_corps->toPlainText())) {
        dire(QStringLiteral("Le texte est vide."));
        return false;
    }
    return true;
}

// Needs no recipient, unlike sending: an object and a body are enough.
void LettreComposerScreen::enregistrerSeulement()
{
    if (occupe() || chargement() || !verifier())
        return;
    QCoro::connect(m_controleur->enregistrer(vivante()), this, [] {});
}

QCoro::Task<void> LettreComposerScreen::enregistrerEtEnvoyer()
{
    if (occupe() || chargement() || !verifier())
        co_return;
    // This reference into the controller is used before the wait and not after it, as the
    // selection may change meanwhile.
    const QList<Travailleur>& selection = m_controleur->selection();
    if (selection.isEmpty()) {
        dire(QStringLiteral("Choisissez au moins un destinataire."));
        co_return;
    }
    const QPointer<LettreComposerScreen> garde(this);
    // For three recipients, two with a phone and one with an email, the sheet receives 2 and 1.
    const int avecNumero = composerAvecNumero(selection);
    const int avecAdresse = composerAvecAdresse(selection);
    const QString libelle = QStringLiteral("Enregistrer et envoyer");
    const std::optional<CanalSheet::Choix> choix =
        co_await CanalSheet::ouvrir(this, m_forme, avecNumero, avecAdresse, libelle);
    endIfGone(garde);
    if (!ouvert() || !choix || occupe())
        co_return;
    // vivante is called after the channel is chosen, so the letter holds the fields and recipients
    // of that moment, not those from before the sheet opened.
    QCoro::connect(m_controleur->envoyer(vivante(), choix->mail, choix->wa), this, [] {});
}

// Requires just a body: a letter can be reread as a PDF before it has an object or a recipient.
void LettreComposerScreen::voirLePdf()
{
    if (occupe() || chargement())
        return;
    if (composerBlanc(m_corps->toPlainText())) {
        dire(QStringLiteral("Le texte est vide : il n'y a rien à relire."));
        return;
    }
    QCoro::connect(m_controleur->construireLePdf(vivante()), this, [] {});
}

void LettreComposerScreen::dire(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// Falls back to the page's own window when there is no opener or it has been destroyed.
void LettreComposerScreen::direEnPartant(const QString& texte)
{
    QWidget* ou = m_appelant ? m_appelant.data() : window();
    SnackBar::showMessage(ou, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// Can be called several times: the first call closes, the later ones return at once. m_ferme is
// set before the signal and the callback, so a handler that calls fermer again does not loop.
void LettreComposerScreen::fermer()
{
    if (m_ferme)
        return;
    m_ferme = true;
    emit fermee();
    // Last: the page may be gone once its opener took it down.
    if (m_onBack)
        m_onBack();
}

// Ends when the page object is destroyed, whichever way it was closed, and not when fermee is
// emitted. A caller that refreshes its list after the wait thus runs once the composer is gone.
QCoro::Task<void> LettreComposerScreen::ouvrir(QWidget* from, RhOnglet onglet, FormeLettre forme,
                                               std::optional<Lettre> lettre)
{
    QPointer<QWidget> page;
    if (hasScreen(composerCle())) {
        // The letter and the opener do not fit in plain parameters, so they travel as one shared
        // object under "ouverture", the name creerLettreComposerScreen looks up.
        const auto ouverture = std::make_shared<LettreComposerOuverture>(
            LettreComposerOuverture{onglet, forme, std::move(lettre), QPointer<QWidget>(from)});
        ScreenArgs args;
        args.showBack = true;
        args.context = onglet.context;
        args.params.insert(QStringLiteral("ouverture"), QVariant::fromValue(ouverture));
        page = openPage(composerCle(), args, from);
    } else {
        // Not registered as a page: a window of its own, which its back arrow closes.
        auto* ecran = new LettreComposerScreen(std::move(onglet), forme, std::move(lettre));
        ecran->setAppelant(from);
        // The callback is stored in the screen itself, so it holds a guarded pointer and does
        // nothing if the screen is already gone.
        const QPointer<QWidget> soi(ecran);
        ecran->setOnBack([soi] {
            if (soi)
                soi->close();
        });
        // Qt::Window keeps it a separate window although it has a parent; the parent's destruction
        // still takes it along.
        ecran->setParent(from ? from->window() : nullptr, Qt::Window);
        // Closing must destroy the window, since the wait below is ended by its destroyed signal.
        ecran->setAttribute(Qt::WA_DeleteOnClose);
        if (from)
            ecran->resize(from->window()->size());
        ecran->show();
        page = ecran;
    }
    // When no page was opened there is nothing to wait for, and waiting on it would have no end.
    if (!page)
        co_return;
    // Shared between this coroutine and the destroyed handler, so it lives as long as either needs
    // it.
    auto fermee = std::make_shared<Completion>();
    QObject::connect(page.data(), &QObject::destroyed, [fermee] { fermee->finish(); });
    co_await Completion::wait(fermee);
}

// Builds the screen for the registered page. It takes what ouvrir handed over when there is
// something, and otherwise starts a new item from the arguments alone.
QWidget* creerLettreComposerScreen(const ScreenArgs& args, QWidget* parent)
{
    const auto ouverture =
        args.params.value(QStringLiteral("ouverture")).value<std::shared_ptr<LettreComposerOuverture>>();
    LettreComposerScreen* ecran = nullptr;
    // value gives a null pointer when the parameter is absent or of another type, which leads to
    // the second branch.
    if (ouverture) {
        ecran = new LettreComposerScreen(ouverture->onglet, ouverture->forme, ouverture->lettre, parent);
        ecran->setAppelant(ouverture->appelant);
    } else {
        // Opened by name: a new item for the signed-in user.
        std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
        const QString tid = user ? user->tenantId : QString();
        RhOnglet onglet{data::RhRepository(tid), user, args.context, nullptr, data::CallableClient()};
        // The form comes from the "forme" text parameter, which formeDepuis turns into the enum.
        const FormeLettre forme = models::formeDepuis(args.params.value(QStringLiteral("forme")).toString());
        ecran = new LettreComposerScreen(std::move(onglet), forme, std::nullopt, parent);
    }
    // Set for both branches: fermer calls it last, and without it the page would emit fermee but
    // stay on screen unless someone else took it down.
    ecran->setOnBack(args.onBack);
    return ecran;
}

} // namespace zerya::ui
