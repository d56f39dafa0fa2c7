#include "hr/ui/lettre_composer_screen.h"

#include "base/completion.h"
#include "catalogue/data/catalog_repository.h"
#include "common/documents/logo_cache.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "hr/models/blancs.h"
#include "hr/models/message_echec.h"
#include "hr/services/lettre_pdf.h"
#include "hr/services/route_lettre.h"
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
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

using models::FormeLettre;
using models::Lettre;
using models::Travailleur;

// The shadow under the letter's preview (its paper and inks are those the
// PDF prints with: theme::paperInk() and the like).
const QColor kComposerOmbre = theme::black(40);

constexpr int kComposerLogo = 34;
constexpr int kComposerSignatureHaute = 34;
constexpr int kComposerSansSignature = 30;
constexpr int kComposerFiletSignature = 130;
constexpr int kComposerIconeBarre = 22;
constexpr int kComposerIconeNote = 16;
constexpr int kComposerLimiteModele = 1024;
constexpr int kComposerRayonBulle = 10;
// A recipient's chip keeps to this width: a long name is cut with "…".
constexpr int kComposerPuceMax = 240;

// The last opening handed over by LettreComposerScreen::ouvrir to the registered page.
struct LettreComposerOuverture {
    RhOnglet onglet;
    FormeLettre forme = FormeLettre::lettre;
    std::optional<Lettre> lettre;
    QPointer<QWidget> appelant;
};

QString composerCle()
{
    return QStringLiteral("LettreComposerScreen");
}

bool composerBlanc(const QString& texte)
{
    return models::rogner(texte).isEmpty();
}

bool composerJoignable(const Travailleur& t)
{
    return !t.telephone.isEmpty() || t.email.contains(u'@');
}

int composerAvecNumero(const QList<Travailleur>& gens)
{
    return int(std::count_if(gens.begin(), gens.end(), [](const Travailleur& t) { return !t.telephone.isEmpty(); }));
}

int composerAvecAdresse(const QList<Travailleur>& gens)
{
    return int(std::count_if(gens.begin(), gens.end(), [](const Travailleur& t) { return t.email.contains(u'@'); }));
}

QLabel* composerTexte(const QString& texte, const QColor& couleur, int taille, bool gras, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;background:transparent;")
                             .arg(theme::css(couleur))
                             .arg(taille)
                             .arg(gras ? 700 : 400));
    return label;
}

QFrame* composerFilet(const QColor& couleur, int largeur, QWidget* parent)
{
    auto* filet = new QFrame(parent);
    filet->setFixedHeight(1);
    if (largeur > 0)
        filet->setFixedWidth(largeur);
    filet->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(theme::css(couleur)));
    return filet;
}

QPixmap composerImage(const std::optional<QByteArray>& octets)
{
    QPixmap image;
    if (octets && !octets->isEmpty())
        image.loadFromData(*octets);
    return image;
}

// A titled line with its explanation and its switch.
QWidget* composerInterrupteur(const QString& titre, QLabel*& sousTitre, ToggleSwitch*& bouton, const char* nom,
                              QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(theme::space::xl, theme::space::xs, theme::space::xl, theme::space::xs);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    textes->addWidget(new QLabel(titre, ligne));
    sousTitre = sheetHint(QString(), ligne);
    sousTitre->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Texte"));
    textes->addWidget(sousTitre);
    rangee->addLayout(textes, 1);
    bouton = new ToggleSwitch(ligne);
    bouton->setObjectName(QString::fromLatin1(nom));
    bouton->setAccessibleName(titre);
    rangee->addWidget(bouton, 0, Qt::AlignVCenter);
    return ligne;
}

} // namespace

// ---- CanalSheet ----

CanalSheet::CanalSheet(FormeLettre forme, int avecNumero, int avecAdresse, const QString& libelle, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("canalSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::s);
    layout->addWidget(new SheetHeader(QStringLiteral("Par quel canal ?"), {}, {}, SheetHeader::standardInsets(), this));

    QLabel* texteWa = nullptr;
    layout->addWidget(composerInterrupteur(QStringLiteral("WhatsApp"), texteWa, m_wa, "canalWhatsApp", this));
    texteWa->setText(avecNumero > 0
                         ? QStringLiteral("%1 destinataire(s) avec un numéro%2.")
                               .arg(avecNumero)
                               .arg(forme == FormeLettre::lettre ? QStringLiteral(" — le PDF est joint") : QString())
                         : QStringLiteral("Aucun destinataire n'a de numéro."));
    m_wa->setChecked(avecNumero > 0);
    m_wa->setEnabled(avecNumero > 0);

    QLabel* texteMail = nullptr;
    layout->addWidget(composerInterrupteur(QStringLiteral("E-mail"), texteMail, m_mail, "canalEmail", this));
    texteMail->setText(avecAdresse > 0 ? QStringLiteral("%1 destinataire(s) avec une adresse.").arg(avecAdresse)
                                       : QStringLiteral("Aucun destinataire n'a d'adresse."));
    m_mail->setChecked(avecAdresse > 0);
    m_mail->setEnabled(avecAdresse > 0);

    m_bouton = new QPushButton(libelle, this);
    m_bouton->setObjectName(QStringLiteral("canalValider"));
    theme::ZeryaTheme::makeRaised(m_bouton);
    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, 0);
    bas->addWidget(m_bouton);
    layout->addLayout(bas);

    connect(m_wa, &QCheckBox::toggled, this, &CanalSheet::rafraichir);
    connect(m_mail, &QCheckBox::toggled, this, &CanalSheet::rafraichir);
    connect(m_bouton, &QPushButton::clicked, this, &CanalSheet::choisi);
    layout->addStretch(1);
    rafraichir();
}

CanalSheet::Choix CanalSheet::choix() const
{
    return {m_mail->isChecked(), m_wa->isChecked()};
}

void CanalSheet::rafraichir()
{
    m_bouton->setEnabled(m_wa->isChecked() || m_mail->isChecked());
}

QCoro::Task<std::optional<CanalSheet::Choix>> CanalSheet::ouvrir(QWidget* context, FormeLettre forme, int avecNumero,
                                                                 int avecAdresse, QString libelle)
{
    auto reponse = std::make_shared<std::optional<Choix>>();
    SheetBuilder builder = [forme, avecNumero, avecAdresse, libelle, reponse](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new CanalSheet(forme, avecNumero, avecAdresse, libelle, &sheet);
        QObject::connect(contenu, &CanalSheet::choisi, &sheet, [&sheet, contenu, reponse] {
            *reponse = contenu->choix();
            sheet.pop(true);
        });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.useSafeArea = true;
    const QVariant fermee = co_await showZeryaSheet(context, builder, options);
    if (!fermee.isValid())
        co_return std::nullopt;
    co_return *reponse;
}

// ---- ConsigneSheet ----

ConsigneSheet::ConsigneSheet(FormeLettre forme, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("consigneSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::s);
    layout->addWidget(
        new SheetHeader(QStringLiteral("Que doit dire ce texte ?"), {}, {}, SheetHeader::standardInsets(), this));

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::m);
    layout->addLayout(corps);
    QLabel* aide = sheetHint(QStringLiteral("Dites-le comme vous le diriez à quelqu'un. L'agent écrit la forme ; le "
                                            "fond vient de vous, et il n'invente ni date, ni montant, ni article de "
                                            "règlement."),
                             this);
    aide->setObjectName(QStringLiteral("consigneAide"));
    corps->addWidget(aide);

    m_champ = new QPlainTextEdit(this);
    m_champ->setObjectName(QStringLiteral("consigneChamp"));
    m_champ->setAccessibleName(QStringLiteral("Consigne"));
    m_champ->setTabChangesFocus(true);
    m_champ->setPlaceholderText(
        forme == FormeLettre::lettre
            ? QStringLiteral("Rappeler à Sorivel qu'il doit remettre son rapport de caisse chaque lundi avant midi.")
            : QStringLiteral("Prévenir l'équipe que la réunion de lundi passe à 8 h au lieu de 9 h."));
    corps->addWidget(m_champ);
    growWithLines(m_champ, 2, 5);

    auto* rediger = new QPushButton(QStringLiteral("Rédiger"), this);
    rediger->setObjectName(QStringLiteral("consigneRediger"));
    theme::ZeryaTheme::makeRaised(rediger);
    connect(rediger, &QPushButton::clicked, this, &ConsigneSheet::redige);
    corps->addWidget(rediger);
    layout->addStretch(1);

    // The field takes the focus once the sheet shows.
    QTimer::singleShot(0, m_champ, [champ = m_champ] { champ->setFocus(Qt::OtherFocusReason); });
}

QString ConsigneSheet::texte() const
{
    return m_champ->toPlainText();
}

QCoro::Task<std::optional<QString>> ConsigneSheet::ouvrir(QWidget* context, FormeLettre forme)
{
    SheetBuilder builder = [forme](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new ConsigneSheet(forme, &sheet);
        QObject::connect(contenu, &ConsigneSheet::redige, &sheet,
                         [&sheet, contenu] { sheet.pop(QVariant(contenu->texte())); });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant fermee = co_await showZeryaSheet(context, builder, options);
    if (!fermee.isValid())
        co_return std::nullopt;
    co_return fermee.toString();
}

QColor vertWhatsApp()
{
    return theme::chatOutgoingClassic();
}

// ---- ouvrirLaLettre ----

QCoro::Task<bool> ouvrirLaLettre(QWidget* ecran, Lettre lettre, models::InvoiceSettings settings)
{
    const QPointer<QWidget> garde(ecran);
    const QString nom = hr::LettrePdf::fileName(lettre);
    QByteArray pdf = co_await hr::LettrePdf::build(std::move(lettre), std::move(settings));
    if (!garde)
        co_return false;
    co_return co_await services::ouvrirPdf(garde.data(), std::move(pdf), nom);
}

// ---- LettreComposerScreen ----

LettreComposerScreen::LettreComposerScreen(RhOnglet onglet, FormeLettre forme, std::optional<Lettre> lettre,
                                           QWidget* parent)
    : QWidget(parent),
      m_onglet(std::move(onglet)),
      m_reprise(std::move(lettre)),
      m_forme(forme),
      m_tid(m_onglet.user ? m_onglet.user->tenantId : QString()),
      m_repo(m_tid, m_onglet.user ? m_onglet.user->uid : QString(),
             m_onglet.user && (m_onglet.user->isAdmin() || m_onglet.user->canHr), m_onglet.documents,
             m_onglet.client)
{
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
    connect(seulement, &QAction::triggered, this, [this] { QCoro::connect(enregistrerSeulement(), this, [] {}); });
    connect(pdf, &QAction::triggered, this, [this] { QCoro::connect(voirLePdf(), this, [] {}); });

    m_envoyer = new QToolButton(this);
    m_envoyer->setObjectName(QStringLiteral("composerEnvoyer"));
    m_envoyer->setAutoRaise(true);
    m_envoyer->setToolTip(QStringLiteral("Envoyer — le canal se choisit ensuite"));
    m_envoyer->setAccessibleName(m_envoyer->toolTip());
    m_envoyer->setIconSize(QSize(kComposerIconeBarre, kComposerIconeBarre));
    connect(m_envoyer, &QToolButton::clicked, this, [this] { QCoro::connect(enregistrerEtEnvoyer(), this, [] {}); });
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
    connect(m_barre, &ZeryaAppBar::backRequested, this, &LettreComposerScreen::fermer);
    racine->addWidget(m_barre);

    m_pile = new QStackedWidget(this);
    m_pile->addWidget(loadingPage(m_pile, QStringLiteral("composerChargement")));
    racine->addWidget(m_pile, 1);

    // The two columns, laid side by side or one under the other (disposer).
    m_colonneForm = formulaire();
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

    if (m_reprise) {
        m_objet->setText(m_reprise->objet);
        m_corps->setPlainText(m_reprise->corps);
        m_pied->setText(m_reprise->signaturePied);
        m_ia = m_reprise->redigeeParIA;
    }
    const auto edite = [this] {
        oublierLEnregistree();
        redessinerApercu();
    };
    connect(m_objet, &QLineEdit::textChanged, this, edite);
    connect(m_corps, &QPlainTextEdit::textChanged, this, edite);
    connect(m_pied, &QLineEdit::textChanged, this, edite);

    disposer();
    rafraichir();
    QCoro::connect(charger(), this, [] {});
}

LettreComposerScreen::~LettreComposerScreen()
{
    // Whatever still runs sees the page gone.
    m_ferme = true;
    if (m_colonneForm && !m_colonneForm->parent())
        delete m_colonneForm;
    if (m_colonneApercu && !m_colonneApercu->parent())
        delete m_colonneApercu;
}

QWidget* LettreComposerScreen::formulaire()
{
    auto* colonne = new QWidget;
    colonne->setObjectName(QStringLiteral("composerColonneForm"));
    auto* v = new QVBoxLayout(colonne);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::s);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    for (const FormeLettre f : models::kFormesLettre) {
        auto* segment = new QPushButton(models::libelleForme(f), colonne);
        segment->setObjectName(f == FormeLettre::lettre ? QStringLiteral("composerFormeLettre")
                                                        : QStringLiteral("composerFormeMessage"));
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::makeOutlined(segment);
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
    QLabel* noteTexte = composerTexte(noteIA, theme::brandRed(), theme::text::hint, false, m_noteIA);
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
    piedAide->setMaximumHeight(3 * piedAide->fontMetrics().lineSpacing());
    pied->addWidget(piedAide);
    v->addWidget(m_blocPied);
    v->addStretch(1);
    return colonne;
}

QWidget* LettreComposerScreen::carteDestinataires(QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("composerDestinataires"));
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
    connect(m_tous, &QPushButton::clicked, this, &LettreComposerScreen::toutOuRien);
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

void LettreComposerScreen::redessinerDestinataires()
{
    m_compteDestinataires->setText(m_selection.isEmpty()
                                       ? QStringLiteral("Aucun destinataire")
                                       : QStringLiteral("%1 destinataire(s)").arg(m_selection.size()));
    m_tous->setText(m_selection.size() == m_actifs.size() ? QStringLiteral("Aucun") : QStringLiteral("Toute l'équipe"));
    m_aucunTravailleur->setVisible(m_actifs.isEmpty());
    m_puces->setVisible(!m_actifs.isEmpty());
    clearLayout(m_flux);
    for (const Travailleur& t : m_actifs) {
        auto* puce = new QPushButton(m_puces);
        puce->setObjectName(QStringLiteral("composerPuce"));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        puce->setChecked(std::any_of(m_selection.begin(), m_selection.end(),
                                     [&](const Travailleur& s) { return s.id == t.id; }));
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        // Measured in the chip's own font, once its style is applied.
        puce->ensurePolished();
        const QString nom = t.titre();
        const QString coupe = puce->fontMetrics().elidedText(nom, Qt::ElideRight, kComposerPuceMax);
        puce->setText(coupe);
        if (coupe != nom)
            puce->setToolTip(nom);
        if (!composerJoignable(t)) {
            // It can be chosen, but no channel reaches it.
            puce->setIcon(icons::icon(u"link_off", theme::warningOrange(), kComposerIconeNote));
            puce->setProperty("injoignable", true);
        }
        connect(puce, &QPushButton::clicked, this, [this, t] { basculer(t); });
        m_flux->addWidget(puce);
    }
}

void LettreComposerScreen::basculer(const Travailleur& travailleur)
{
    const auto place = std::find_if(m_selection.begin(), m_selection.end(),
                                    [&](const Travailleur& s) { return s.id == travailleur.id; });
    if (place != m_selection.end())
        m_selection.erase(place);
    else
        m_selection << travailleur;
    oublierLEnregistree();
    redessinerDestinataires();
    redessinerApercu();
}

void LettreComposerScreen::toutOuRien()
{
    if (m_selection.size() == m_actifs.size()) {
        m_selection.clear();
    } else {
        for (const Travailleur& t : m_actifs) {
            if (std::none_of(m_selection.begin(), m_selection.end(),
                             [&](const Travailleur& s) { return s.id == t.id; }))
                m_selection << t;
        }
    }
    oublierLEnregistree();
    redessinerDestinataires();
    redessinerApercu();
}

Lettre LettreComposerScreen::vivante() const
{
    Lettre l;
    l.numero = QStringLiteral("LT-%1-").arg(QDate::currentDate().year()) + QString(4, QChar(0x2022));
    l.objet = m_objet->text();
    l.corps = m_corps->toPlainText();
    if (m_onglet.user) {
        l.auteurUid = m_onglet.user->uid;
        l.auteurNom = m_onglet.user->displayName;
    }
    if (m_expediteur) {
        l.auteurPoste = m_expediteur->posteNom;
        l.signatureUrl = m_expediteur->signatureUrl;
    }
    l.forme = m_forme;
    l.signaturePied = m_pied->text();
    for (const Travailleur& t : m_selection)
        // The worker's account lets the letter show in that person's own list.
        l.destinataires << models::DestinataireLettre{t.id, t.titre(), t.telephone, t.email, t.uid};
    l.creeeLe = QDateTime::currentDateTime();
    return l;
}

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

void LettreComposerScreen::redessinerApercu()
{
    clearLayout(m_apercu);
    if (m_forme == FormeLettre::lettre)
        m_apercu->addWidget(apercuLettre(vivante(), m_colonneApercu));
    else
        m_apercu->addWidget(apercuMessage(m_colonneApercu));
}

QWidget* LettreComposerScreen::apercuLettre(const Lettre& lettre, QWidget* parent)
{
    auto* feuille = new QFrame(parent);
    feuille->setObjectName(QStringLiteral("composerFeuille"));
    feuille->setStyleSheet(QStringLiteral("QFrame#composerFeuille{background:%1;border-radius:%2px;}")
                               .arg(theme::css(QColor(Qt::white)))
                               .arg(theme::radius::s));
    auto* ombre = new QGraphicsDropShadowEffect(feuille);
    ombre->setBlurRadius(theme::space::l);
    ombre->setOffset(0, theme::space::xxs);
    ombre->setColor(kComposerOmbre);
    feuille->setGraphicsEffect(ombre);
    auto* v = new QVBoxLayout(feuille);
    v->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::s);

    auto* entete = new QHBoxLayout;
    entete->setSpacing(theme::space::s);
    if (!m_settings.logoUrl.trimmed().isEmpty() && !m_logo.isNull()) {
        auto* logo = new QLabel(feuille);
        logo->setObjectName(QStringLiteral("composerLogo"));
        logo->setFixedSize(kComposerLogo, kComposerLogo);
        logo->setAlignment(Qt::AlignCenter);
        logo->setPixmap(m_logo.scaled(kComposerLogo, kComposerLogo, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        entete->addWidget(logo, 0, Qt::AlignTop);
    }
    auto* societe = new QVBoxLayout;
    societe->setSpacing(0);
    const QString nom = models::rogner(reglages().companyName);
    QLabel* nomLabel = composerTexte(nom.isEmpty() ? QStringLiteral("Votre entreprise") : nom, theme::paperInk(),
                                     theme::text::body, true, feuille);
    nomLabel->setObjectName(QStringLiteral("composerSociete"));
    societe->addWidget(nomLabel);
    if (!composerBlanc(m_settings.address))
        societe->addWidget(composerTexte(m_settings.address, theme::paperGrey(), theme::text::caption, false, feuille));
    entete->addLayout(societe, 1);
    v->addLayout(entete);
    v->addWidget(composerFilet(theme::paperInk(), 0, feuille));

    QLabel* date = composerTexte(hr::LettrePdf::dateEnLettres(QDateTime::currentDateTime()), theme::paperInk(),
                                 theme::text::label, false, feuille);
    date->setAlignment(Qt::AlignRight);
    v->addWidget(date);
    const QString aQui = lettre.ligneDestinataire();
    QLabel* destinataire =
        composerTexte(aQui.isEmpty() ? QStringLiteral("—") : aQui, theme::paperInk(), theme::text::label, true,
                      feuille);
    destinataire->setObjectName(QStringLiteral("composerApercuDestinataire"));
    v->addWidget(destinataire);
    QLabel* objet = composerTexte(QStringLiteral("Objet : ") +
                                      (lettre.objet.isEmpty() ? QStringLiteral("…") : lettre.objet),
                                  theme::paperInk(), theme::text::label, true, feuille);
    objet->setObjectName(QStringLiteral("composerApercuObjet"));
    v->addWidget(objet);
    const bool vide = lettre.corps.isEmpty();
    QLabel* corps = composerTexte(vide ? QStringLiteral("Le texte de la lettre…") : lettre.corps,
                                  vide ? theme::paperGrey() : theme::paperInk(), theme::text::label, false, feuille);
    corps->setObjectName(QStringLiteral("composerApercuCorps"));
    corps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(corps);

    v->addSpacing(theme::space::l);
    auto* signature = new QVBoxLayout;
    signature->setSpacing(theme::space::xxs);
    auto* image = new QLabel(feuille);
    image->setObjectName(QStringLiteral("composerSignature"));
    image->setAlignment(Qt::AlignCenter);
    if (!lettre.signatureUrl.isEmpty() && !m_signature.isNull()) {
        image->setPixmap(m_signature.scaledToHeight(kComposerSignatureHaute, Qt::SmoothTransformation));
        image->setFixedHeight(kComposerSignatureHaute);
    } else {
        image->setFixedHeight(kComposerSansSignature);
    }
    signature->addWidget(image, 0, Qt::AlignHCenter);
    signature->addWidget(composerFilet(theme::paperRule(), kComposerFiletSignature, feuille), 0, Qt::AlignHCenter);
    QLabel* auteur = composerTexte(lettre.auteurNom, theme::paperInk(), theme::text::label, true, feuille);
    auteur->setAlignment(Qt::AlignHCenter);
    signature->addWidget(auteur, 0, Qt::AlignHCenter);
    if (!composerBlanc(lettre.auteurPoste)) {
        QLabel* poste = composerTexte(lettre.auteurPoste, theme::paperGrey(), theme::text::caption, false, feuille);
        poste->setAlignment(Qt::AlignHCenter);
        signature->addWidget(poste, 0, Qt::AlignHCenter);
    }
    auto* aDroite = new QHBoxLayout;
    aDroite->addStretch(1);
    aDroite->addLayout(signature);
    v->addLayout(aDroite);
    return feuille;
}

QWidget* LettreComposerScreen::apercuMessage(QWidget* parent)
{
    auto* bloc = new QWidget(parent);
    auto* v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xs);
    const QString texte = texteDuMessage();
    auto* bulle = new QFrame(bloc);
    bulle->setObjectName(QStringLiteral("composerBulle"));
    bulle->setStyleSheet(QStringLiteral("QFrame#composerBulle{background:%1;border-radius:%2px;}")
                             .arg(theme::css(vertWhatsApp()))
                             .arg(kComposerRayonBulle));
    auto* dedans = new QVBoxLayout(bulle);
    dedans->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    QLabel* message = composerTexte(texte, theme::paperInk(), theme::text::body, false, bulle);
    message->setObjectName(QStringLiteral("composerBulleTexte"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dedans->addWidget(message);
    v->addWidget(bulle);

    const int longueur = int(texte.size());
    auto* compte =
        new QLabel(QStringLiteral("%1 caractères — un modèle WhatsApp en accepte 1024.").arg(longueur), bloc);
    compte->setObjectName(QStringLiteral("composerCompteCaracteres"));
    compte->setWordWrap(true);
    const bool tropLong = longueur > kComposerLimiteModele;
    compte->setProperty("tropLong", tropLong);
    if (tropLong)
        compte->setStyleSheet(QStringLiteral("color:%1;font-weight:700;font-size:%2px;")
                                  .arg(theme::css(theme::brandRed()))
                                  .arg(theme::text::hint));
    else
        theme::ZeryaTheme::setTextRole(compte, theme::TextRole::hint);
    v->addWidget(compte);
    return bloc;
}

void LettreComposerScreen::rafraichir()
{
    m_barre->setTitle(m_reprise ? QStringLiteral("Reprise de ") + m_reprise->numero
                                : (m_forme == FormeLettre::lettre ? QStringLiteral("Nouvelle lettre")
                                                                  : QStringLiteral("Message à l'équipe")));
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setChecked(models::kFormesLettre[i] == m_forme);
    m_explication->setText(models::explicationForme(m_forme));
    m_corps->setPlaceholderText(m_forme == FormeLettre::lettre ? QStringLiteral("Madame, Monsieur,\n\n…")
                                                               : QStringLiteral("Chers collègues,\n\n…"));
    m_noteIA->setVisible(m_ia);
    m_blocPied->setVisible(m_forme == FormeLettre::message);
    m_menu->setVisible(!m_chargement);
    m_envoyer->setVisible(!m_chargement);
    m_menu->setEnabled(!m_occupe);
    m_envoyer->setEnabled(!m_occupe);
    m_boutonIA->setBusy(m_occupe);
    m_pile->setCurrentIndex(m_chargement ? 0 : 1);
    redessinerDestinataires();
    redessinerApercu();
}

void LettreComposerScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    disposer();
}

void LettreComposerScreen::disposer()
{
    const bool deux = width() > kDeuxColonnesAuDela;
    QLayout* page = m_page->layout();
    if (page->count() > 0 && deux == m_deuxColonnes)
        return;
    m_deuxColonnes = deux;
    // Free both columns from the hosts they stand in, then build the new hosts.
    m_colonneForm->setParent(nullptr);
    m_colonneApercu->setParent(nullptr);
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
        contenu->show();
        return defilement;
    };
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

QCoro::Task<void> LettreComposerScreen::charger()
{
    const QPointer<LettreComposerScreen> garde(this);
    const data::RhRepository rh = m_onglet.repo;
    const data::CatalogRepository catalogue(m_tid, m_onglet.documents);
    QList<Travailleur> tous;
    models::InvoiceSettings settings;
    try {
        tous = co_await rh.fetchTravailleurs();
        if (!garde || !garde->ouvert())
            co_return;
        settings = co_await catalogue.fetchInvoice();
    } catch (...) {
        if (!garde || !garde->ouvert())
            co_return;
        // Silent: no recipient, the default letterhead, no sender.
        m_chargement = false;
        rafraichir();
        co_return;
    }
    if (!garde || !garde->ouvert())
        co_return;

    // The sender's record is the one linked to the signed-in account; a name
    // shared by two people must not lend one's title and signature to the other.
    const QString uid = m_onglet.user ? m_onglet.user->uid : QString();
    m_expediteur.reset();
    if (!uid.isEmpty()) {
        for (const Travailleur& t : tous) {
            if (t.uid == uid) {
                m_expediteur = t;
                break;
            }
        }
    }
    m_actifs.clear();
    for (const Travailleur& t : tous)
        if (t.actif)
            m_actifs << t;
    m_settings = settings;
    if (m_reprise) {
        for (const models::DestinataireLettre& d : m_reprise->destinataires) {
            const auto actif = std::find_if(m_actifs.begin(), m_actifs.end(),
                                            [&](const Travailleur& t) { return t.id == d.travailleurId; });
            const bool deja = std::any_of(m_selection.begin(), m_selection.end(),
                                          [&](const Travailleur& t) { return t.id == d.travailleurId; });
            if (actif != m_actifs.end() && !deja)
                m_selection << *actif;
        }
    }
    if (composerBlanc(m_pied->text())) {
        const QSignalBlocker bloque(m_pied);
        m_pied->setText(models::piedDepuisLePoste(m_expediteur ? m_expediteur->posteNom : QString(),
                                                  m_onglet.user ? m_onglet.user->displayName : QString()));
    }
    m_chargement = false;
    rafraichir();
    QCoro::connect(chargerLesImages(m_settings.logoUrl, m_expediteur ? m_expediteur->signatureUrl : QString()), this,
                   [] {});
}

QCoro::Task<void> LettreComposerScreen::chargerLesImages(QString logoUrl, QString signatureUrl)
{
    const QPointer<LettreComposerScreen> garde(this);
    const std::optional<QByteArray> logo = co_await documents::fetchLogo(logoUrl);
    std::optional<QByteArray> signature;
    if (!signatureUrl.trimmed().isEmpty())
        signature = co_await documents::fetchLogo(signatureUrl);
    if (!garde || !garde->ouvert())
        co_return;
    m_logo = composerImage(logo);
    m_signature = composerImage(signature);
    redessinerApercu();
}

QCoro::Task<void> LettreComposerScreen::demanderALIA()
{
    if (m_occupe || m_chargement)
        co_return;
    const QPointer<LettreComposerScreen> garde(this);
    const std::optional<QString> consigne = co_await ConsigneSheet::ouvrir(this, m_forme);
    if (!garde || !garde->ouvert() || !consigne || composerBlanc(*consigne) || m_occupe)
        co_return;
    m_occupe = true;
    rafraichir();
    QString destinataire;
    if (m_selection.size() == 1)
        destinataire = m_selection.first().titre();
    else if (m_selection.size() > 1)
        destinataire = QStringLiteral("l'équipe");
    const data::LettreRepository repo = m_repo;
    const QString objet = m_objet->text();
    try {
        const QString corps = co_await repo.rediger(*consigne, destinataire, objet);
        if (!garde || !garde->ouvert())
            co_return;
        m_ia = true;
        m_occupe = false;
        m_corps->setPlainText(corps);
        rafraichir();
    } catch (...) {
        const QString texte = models::messageEchec(std::current_exception());
        if (!garde || !garde->ouvert())
            co_return;
        m_occupe = false;
        rafraichir();
        dire(texte);
    }
}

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

QCoro::Task<void> LettreComposerScreen::enregistrerSeulement()
{
    if (m_occupe || m_chargement || !verifier())
        co_return;
    const QPointer<LettreComposerScreen> garde(this);
    m_occupe = true;
    rafraichir();
    const data::LettreRepository repo = m_repo;
    Lettre brouillon = vivante();
    brouillon.redigeeParIA = m_ia;
    const models::InvoiceSettings settings = reglages();
    const std::optional<Lettre> dejaEnregistree = m_enregistree;
    try {
        // A letter stored by a send that failed is not stored a second time.
        Lettre stockee;
        if (dejaEnregistree)
            stockee = *dejaEnregistree;
        else
            stockee = co_await hr::enregistrerLettre(repo, brouillon, settings);
        if (!garde || !garde->ouvert())
            co_return;
        m_pdfDerniereFois = stockee.pdfUrl;
        m_enregistree.reset();
        m_occupe = false;
        direEnPartant(QStringLiteral("Lettre enregistrée. Vous pourrez la remettre depuis la liste."));
        fermer();
    } catch (...) {
        const QString texte = models::messageEchec(std::current_exception());
        if (!garde || !garde->ouvert())
            co_return;
        m_occupe = false;
        rafraichir();
        dire(texte);
    }
}

QCoro::Task<void> LettreComposerScreen::enregistrerEtEnvoyer()
{
    if (m_occupe || m_chargement || !verifier())
        co_return;
    if (m_selection.isEmpty()) {
        dire(QStringLiteral("Choisissez au moins un destinataire."));
        co_return;
    }
    const QPointer<LettreComposerScreen> garde(this);
    const int avecNumero = composerAvecNumero(m_selection);
    const int avecAdresse = composerAvecAdresse(m_selection);
    const QString libelle = QStringLiteral("Enregistrer et envoyer");
    const std::optional<CanalSheet::Choix> choix =
        co_await CanalSheet::ouvrir(this, m_forme, avecNumero, avecAdresse, libelle);
    if (!garde || !garde->ouvert() || !choix || m_occupe)
        co_return;
    m_occupe = true;
    rafraichir();
    const data::LettreRepository repo = m_repo;
    Lettre brouillon = vivante();
    brouillon.redigeeParIA = m_ia;
    const models::InvoiceSettings settings = reglages();
    // After a failed sending the stored letter goes again: no second number.
    const std::optional<Lettre> dejaEnregistree = m_enregistree;
    try {
        const hr::LettreEnvoyee envoi =
            co_await hr::enregistrerEtEnvoyer(repo, brouillon, settings, choix->mail, choix->wa, dejaEnregistree);
        if (!garde || !garde->ouvert())
            co_return;
        m_pdfDerniereFois = envoi.lettre.pdfUrl;
        m_enregistree.reset();
        m_occupe = false;
        direEnPartant(envoi.rapport.resume());
        fermer();
    } catch (...) {
        const std::exception_ptr echec = std::current_exception();
        std::optional<Lettre> stockee;
        try {
            std::rethrow_exception(echec);
        } catch (const hr::EnvoiLettreEchoue& e) {
            stockee = e.lettre();
        } catch (...) {
        }
        const QString texte = models::messageEchec(echec);
        if (!garde || !garde->ouvert())
            co_return;
        if (stockee) {
            m_enregistree = stockee;
            m_pdfDerniereFois = stockee->pdfUrl;
        }
        m_occupe = false;
        rafraichir();
        dire(texte);
    }
}

QCoro::Task<void> LettreComposerScreen::voirLePdf()
{
    if (m_occupe || m_chargement)
        co_return;
    if (composerBlanc(m_corps->toPlainText())) {
        dire(QStringLiteral("Le texte est vide : il n'y a rien à relire."));
        co_return;
    }
    const QPointer<LettreComposerScreen> garde(this);
    m_occupe = true;
    rafraichir();
    const Lettre lettre = vivante();
    const models::InvoiceSettings settings = reglages();
    try {
        QByteArray pdf = co_await hr::LettrePdf::build(lettre, settings);
        if (!garde || !garde->ouvert())
            co_return;
        m_occupe = false;
        rafraichir();
        co_await services::ouvrirPdf(garde.data(), std::move(pdf), hr::LettrePdf::fileName(lettre));
    } catch (...) {
        const QString texte = models::messageEchec(std::current_exception());
        if (!garde || !garde->ouvert())
            co_return;
        m_occupe = false;
        rafraichir();
        dire(texte);
    }
}

void LettreComposerScreen::dire(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

void LettreComposerScreen::direEnPartant(const QString& texte)
{
    QWidget* ou = m_appelant ? m_appelant.data() : window();
    SnackBar::showMessage(ou, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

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

QCoro::Task<void> LettreComposerScreen::ouvrir(QWidget* from, RhOnglet onglet, FormeLettre forme,
                                               std::optional<Lettre> lettre)
{
    QPointer<QWidget> page;
    if (hasScreen(composerCle())) {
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
        const QPointer<QWidget> soi(ecran);
        ecran->setOnBack([soi] {
            if (soi)
                soi->close();
        });
        ecran->setParent(from ? from->window() : nullptr, Qt::Window);
        ecran->setAttribute(Qt::WA_DeleteOnClose);
        if (from)
            ecran->resize(from->window()->size());
        ecran->show();
        page = ecran;
    }
    if (!page)
        co_return;
    auto fermee = std::make_shared<Completion>();
    QObject::connect(page.data(), &QObject::destroyed, [fermee] { fermee->finish(); });
    co_await Completion::wait(fermee);
}

QWidget* creerLettreComposerScreen(const ScreenArgs& args, QWidget* parent)
{
    const auto ouverture =
        args.params.value(QStringLiteral("ouverture")).value<std::shared_ptr<LettreComposerOuverture>>();
    LettreComposerScreen* ecran = nullptr;
    if (ouverture) {
        ecran = new LettreComposerScreen(ouverture->onglet, ouverture->forme, ouverture->lettre, parent);
        ecran->setAppelant(ouverture->appelant);
    } else {
        // Opened by name: a new item for the signed-in user.
        std::optional<models::AppUser> user = args.context.auth ? args.context.auth->user() : std::nullopt;
        const QString tid = user ? user->tenantId : QString();
        RhOnglet onglet{data::RhRepository(tid), user, args.context, nullptr, data::CallableClient()};
        const FormeLettre forme = models::formeDepuis(args.params.value(QStringLiteral("forme")).toString());
        ecran = new LettreComposerScreen(std::move(onglet), forme, std::nullopt, parent);
    }
    ecran->setOnBack(args.onBack);
    return ecran;
}

} // namespace zerya::ui
