/*
 * Lists the staff letters and messages, opens one as a card in a sheet, and lets the WhatsApp
 * templates for sending be chosen. hr::GestionLettres holds the letters and the sending state, and
 * the screen redraws itself from it in montrer(), on lettresRecues or when the search text
 * changes. The controller puts its questions (which channel, which templates) through two
 * callbacks that must be set before suivre() is called. The card and the templates sheet do no
 * work of their own on a button press: they emit signals, and the code that opened the sheet notes
 * the answer, closes it and then acts.
 */
#include "hr/ui/lettres_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/date_texte.h"
#include "common/models/message_echec.h"
#include "common/theme/zerya_theme.h"
#include "hr/models/blancs.h"
#include "hr/state/gestion_lettres.h"
#include "hr/ui/canal_sheet.h"
#include "hr/ui/lettre_composer_screen.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

using models::FormeLettre;
using models::Lettre;

constexpr int kLettresBadge = 40;
constexpr int kLettresIconeBadge = 20;
constexpr int kLettresRetraitFilet = 60; // the dividers start after the badge
constexpr int kLettresIconeVide = 42;
constexpr int kLettresIconeIA = 13;
constexpr int kLettresIconeRangee = 22;
constexpr int kLettresChevron = 20;
constexpr int kLettresAnneau = 24;
constexpr int kLettresIconeBouton = 18;
constexpr int kLettresIconeReglages = 20;
constexpr int kLettresRayonTexte = 9;
constexpr int kLettresInterligne = 145; // percent
constexpr double kLettresBulleOpacite = 0.5;
constexpr double kLettresSurfaceOpacite = 0.45;
constexpr double kLettresBadgeOpacite = 0.13;

// Both the glyph, at full opacity, and the disc behind it, at 0.13, take their colour here, so a
// form keeps one hue throughout its badge.
QColor lettresTeinte(const Lettre& lettre, qreal opacite = 1.0)
{
    return lettre.forme == FormeLettre::message ? theme::surplusTeal(opacite) : theme::brandRed(opacite);
}

QString lettresIcone(FormeLettre forme)
{
    return forme == FormeLettre::message ? QStringLiteral("campaign") : QStringLiteral("description");
}

QLabel* lettresBadge(const Lettre& lettre, QWidget* parent)
{
    auto* badge = new QLabel(parent);
    badge->setObjectName(QStringLiteral("lettresBadge"));
    badge->setFixedSize(kLettresBadge, kLettresBadge);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icons::pixmap(lettresIcone(lettre.forme), lettresTeinte(lettre), kLettresIconeBadge));
    // The radius is half the side, 40 / 2 = 20, which turns the square label into a disc.
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                             .arg(theme::css(lettresTeinte(lettre, kLettresBadgeOpacite)))
                             .arg(kLettresBadge / 2));
    return badge;
}

// Small secondary text that wraps. The size is captured by value because the style function can
// run again after this call has returned, when the theme changes.
QLabel* lettresHint(const QString& texte, int taille, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setWordWrap(true);
    theme::ZeryaTheme::styleWith(label, [taille](const theme::ThemeData& t) {
        return QStringLiteral("color:%1;font-size:%2px;").arg(theme::css(t.hint)).arg(taille);
    });
    return label;
}

// The text with its lines spaced at `pourcent` of the font's height.
QString lettresInterligne(const QString& texte, int pourcent)
{
    // Escape first, then put in the breaks: in the other order the <br> tags would be escaped too
    // and show as text. "a<b", a new line, then "c" becomes "a&lt;b<br>c".
    QString html = texte.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // The text goes in with the last arg(), so a "%1" typed in a letter is not taken for a place
    // to fill. With 145 the style reads "line-height:145%;".
    return QStringLiteral("<div style=\"line-height:%1%;\">%2</div>").arg(pourcent).arg(html);
}

// `nom` becomes the object name, by which style sheets and lookups find the button; `plein` picks
// both the button style and the icon colour that stays readable on it.
QPushButton* lettresBouton(const QString& texte, QStringView icone, bool plein, const char* nom, QWidget* parent)
{
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(QString::fromLatin1(nom));
    bouton->setCursor(Qt::PointingHandCursor);
    if (plein)
        theme::ZeryaTheme::makeFilled(bouton);
    else
        theme::ZeryaTheme::makeOutlined(bouton);
    // A QStringView does not own its characters, and the function given to follow() outlives this
    // call, so the glyph name is copied into a QString first.
    const QString glyphe = icone.toString();
    theme::ZeryaTheme::follow(bouton, [bouton, glyphe, plein] {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        bouton->setIcon(icons::icon(glyphe, plein ? t.onPrimary : t.primary, kLettresIconeBouton));
    });
    return bouton;
}

} // namespace

// ---- FicheLettre ----

QString FicheLettre::ligneInfos(const Lettre& lettre)
{
    return QStringList{lettre.numero, models::libelleForme(lettre.forme),
                       models::dateTexte(lettre.creeeLe)}
        .join(QStringLiteral(" · "));
}

QString FicheLettre::ligneAuteur(const Lettre& lettre)
{
    return QStringLiteral("De ") + lettre.auteurNom + QStringLiteral(" · à ") + lettre.aQui();
}

// The text as the reader gets it. A letter shows its body alone; a message has its footer added
// after a blank line, so "Bonjour" with the footer "Paul" gives "Bonjour", an empty line, "Paul".
// Without a footer nothing is added, not even the blank line.
QString FicheLettre::texte(const Lettre& lettre)
{
    if (lettre.forme == FormeLettre::lettre)
        return lettre.corps;
    const QString pied = lettre.piedEffectif();
    return pied.isEmpty() ? lettre.corps : lettre.corps + QStringLiteral("\n\n") + pied;
}

// Built once from the letter passed in and not updated afterwards. `desactivee` is likewise fixed
// at construction: it greys out the buttons for the whole life of the card. Their clicks are only
// passed on as signals, which LettresScreen::ouvrir() turns into actions.
FicheLettre::FicheLettre(const Lettre& lettre, bool desactivee, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ficheLettre"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::s);
    // Without a subject the title is the word "Lettre", for a message as well.
    layout->addWidget(new SheetHeader(lettre.objet.isEmpty() ? QStringLiteral("Lettre") : lettre.objet, {}, {},
                                      SheetHeader::standardInsets(), this));

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::s);
    layout->addLayout(corps);

    auto* infos = new QVBoxLayout;
    infos->setSpacing(theme::space::xxs);
    QLabel* ligne = lettresHint(ligneInfos(lettre), theme::text::hint, this);
    ligne->setObjectName(QStringLiteral("ficheInfos"));
    infos->addWidget(ligne);
    QLabel* auteur = lettresHint(ligneAuteur(lettre), theme::text::hint, this);
    auteur->setObjectName(QStringLiteral("ficheAuteur"));
    infos->addWidget(auteur);
    corps->addLayout(infos);

    if (lettre.redigeeParIA) {
        auto* ia = new QWidget(this);
        ia->setObjectName(QStringLiteral("ficheIA"));
        auto* rangee = new QHBoxLayout(ia);
        rangee->setContentsMargins(0, 0, 0, 0);
        rangee->setSpacing(theme::space::xs);
        rangee->addWidget(icons::glyphLabel(u"auto_awesome", theme::brandRed(), kLettresIconeIA, ia));
        auto* texteIA = new QLabel(QStringLiteral("Rédigée avec l'IA"), ia);
        texteIA->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;")
                                   .arg(theme::css(theme::brandRed()))
                                   .arg(theme::text::caption));
        rangee->addWidget(texteIA);
        rangee->addStretch(1);
        corps->addWidget(ia);
    }

    auto* boite = new QLabel(lettresInterligne(texte(lettre), kLettresInterligne), this);
    boite->setObjectName(QStringLiteral("ficheTexte"));
    // Escaped above: the text is the letter's, shown as typed.
    boite->setTextFormat(Qt::RichText);
    boite->setWordWrap(true);
    boite->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boite->setMargin(theme::space::m);
    // Copied out as a bool so that the style function, which outlives the constructor, holds no
    // reference to `lettre`.
    const bool message = lettre.forme == FormeLettre::message;
    theme::ZeryaTheme::styleWith(boite, [message](const theme::ThemeData& t) {
        // A message sits on WhatsApp's green whatever the theme, like a chat bubble; a letter
        // takes the theme's surface colour. Either is made translucent, at 0.5 and 0.45, so the
        // sheet shows through.
        QColor fond = message ? vertWhatsApp() : t.surfaceHighest;
        fond.setAlphaF(message ? kLettresBulleOpacite : kLettresSurfaceOpacite);
        // The selector names the object name given to the label above; changing one without the
        // other loses the style.
        return QStringLiteral("QLabel#ficheTexte{background:%1;border-radius:%2px;font-size:%3px;color:%4;}")
            .arg(theme::css(fond))
            .arg(kLettresRayonTexte)
            .arg(theme::text::label)
            .arg(theme::css(t.onSurface));
    });
    corps->addWidget(boite);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(theme::space::s);
    // Only a letter has a PDF to open; for a message the row starts with "Reprendre".
    if (!message) {
        QPushButton* ouvrir = lettresBouton(QStringLiteral("Ouvrir"), u"picture_as_pdf", false, "ficheOuvrir", this);
        ouvrir->setEnabled(!desactivee);
        connect(ouvrir, &QPushButton::clicked, this, &FicheLettre::ouvrirPdf);
        boutons->addWidget(ouvrir);
    }
    QPushButton* reprendre = lettresBouton(QStringLiteral("Reprendre"), u"edit", false, "ficheReprendre", this);
    reprendre->setEnabled(!desactivee);
    connect(reprendre, &QPushButton::clicked, this, &FicheLettre::reprendre);
    boutons->addWidget(reprendre);
    // Sending for the first time and sending again emit the same signal; only the wording depends
    // on whether the letter has already gone out.
    QPushButton* envoyer = lettresBouton(lettre.estEnvoyee() ? QStringLiteral("Renvoyer") : QStringLiteral("Envoyer"),
                                         u"send", true, "ficheEnvoyer", this);
    envoyer->setEnabled(!desactivee);
    connect(envoyer, &QPushButton::clicked, this, &FicheLettre::renvoyer);
    boutons->addWidget(envoyer);
    boutons->addStretch(1);
    corps->addLayout(boutons);

    // The counters appear only once something was sent: two WhatsApp sends and one e-mail read "2
    // envoi(s) WhatsApp · 1 par e-mail".
    if (lettre.estEnvoyee()) {
        const QString envois =
            QStringLiteral("%1 envoi(s) WhatsApp · %2 par e-mail").arg(lettre.envoisWhatsApp).arg(lettre.envoisEmail);
        QLabel* compteurs = lettresHint(envois, theme::text::caption, this);
        compteurs->setObjectName(QStringLiteral("ficheCompteurs"));
        corps->addWidget(compteurs);
    }
    layout->addStretch(1);
}

// ---- ModelesSheet ----

QList<models::WhatsAppTemplate> ModelesSheet::approuvesParNom(QList<models::WhatsAppTemplate> modeles)
{
    QList<models::WhatsAppTemplate> approuves;
    // The list was taken by value, so its elements can be moved out instead of copied; `modeles`
    // is not read again after this loop.
    for (models::WhatsAppTemplate& m : modeles)
        if (m.isApproved())
            approuves << std::move(m);
    // The sort is stable, so templates sharing a name, such as one per language, keep the order in
    // which they came. Names compare by character code, which puts "Zone" before "avis".
    std::stable_sort(approuves.begin(), approuves.end(),
                     [](const models::WhatsAppTemplate& a, const models::WhatsAppTemplate& b) {
                         return a.name() < b.name();
                     });
    return approuves;
}

// Works on its own copy of the choice, m_choix: picking a template changes that copy alone, and it
// reaches the caller only through "Enregistrer" in ouvrir(). Closing the sheet any other way drops
// it.
ModelesSheet::ModelesSheet(models::ModelesLettre choix, data::CallableClient client, QWidget* parent)
    : QWidget(parent), m_choix(std::move(choix))
{
    setObjectName(QStringLiteral("modelesSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::s);
    layout->addWidget(new SheetHeader(QStringLiteral("Modèles WhatsApp"), {}, {}, SheetHeader::standardInsets(), this));
    QLabel* note = lettresHint(QStringLiteral("Hors de la fenêtre de 24 h, Meta n'accepte qu'un modèle approuvé. Sans "
                                              "ces deux réglages, un envoi WhatsApp repart avec « aucun modèle "
                                              "approuvé n'est déclaré »."),
                               theme::text::hint, this);
    note->setObjectName(QStringLiteral("modelesNote"));
    note->setContentsMargins(theme::space::xl, 0, theme::space::xl, theme::space::xs);
    layout->addWidget(note);
    m_corps = new QVBoxLayout;
    m_corps->setSpacing(0);
    layout->addLayout(m_corps);

    auto* enregistrer = new QPushButton(QStringLiteral("Enregistrer"), this);
    enregistrer->setObjectName(QStringLiteral("modelesEnregistrer"));
    theme::ZeryaTheme::makeRaised(enregistrer);
    connect(enregistrer, &QPushButton::clicked, this, &ModelesSheet::enregistre);
    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, 0);
    bas->addWidget(enregistrer);
    layout->addLayout(bas);
    layout->addStretch(1);

    // m_corps must exist by now, as montrer() fills it. This first call finds m_approuves unset
    // and draws the ring; the reading started next calls montrer() again when it ends.
    montrer();
    QCoro::connect(lireLesModeles(std::move(client)), this, [] {});
}

// `client` is taken by value so that the coroutine owns it while it is suspended; a reference
// could dangle once the constructor has returned.
QCoro::Task<void> ModelesSheet::lireLesModeles(data::CallableClient client)
{
    // The repository lives in the coroutine's frame and so outlasts the read awaited below.
    const data::TemplateRepository depot(std::move(client));
    QList<models::WhatsAppTemplate> approuves;
    QCoro::Task<QList<models::WhatsAppTemplate>> lecture = depot.list();
    auto tous = co_await attempt(this, std::move(lecture));
    // A failed read is logged and leaves the list empty. The sheet then shows the same text as
    // when no template is approved, rather than turning its ring for ever.
    if (tous)
        approuves = approuvesParNom(std::move(*tous));
    else
        zlog("[RH]", QStringLiteral("Modèles des lettres non lus : ") + errorText(tous.error()));
    // Assigning even an empty list ends the loading state: for m_approuves, unset means still
    // reading and empty means nothing to offer.
    m_approuves = std::move(approuves);
    montrer();
}

// Redraws the part between the note and the button from m_approuves and m_choix: a ring while
// reading, a sentence if nothing is approved, otherwise the two rows. Called at the start, after
// the read and after each choice.
void ModelesSheet::montrer()
{
    clearLayout(m_corps);
    if (!m_approuves) {
        auto* anneau = new ProgressRing(kLettresAnneau, 2, this);
        anneau->setObjectName(QStringLiteral("modelesChargement"));
        m_corps->addWidget(anneau, 0, Qt::AlignHCenter);
        return;
    }
    if (m_approuves->isEmpty()) {
        QLabel* aucun = lettresHint(QStringLiteral("Aucun modèle approuvé n'est disponible. Faites-en approuver un "
                                                   "dans les modèles WhatsApp, puis revenez ici."),
                                    theme::text::label, this);
        aucun->setObjectName(QStringLiteral("modelesAucun"));
        aucun->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, theme::space::s);
        m_corps->addWidget(aucun);
        return;
    }
    // Builds one tappable row. `nom` serves three times: as the row's object name, in its hover
    // selector, and with "Choix" added as the name of the line showing the choice, for example
    // "modelesLettresChoix".
    const auto rangee = [this](const char* nom, QStringView icone, const QString& titre, const QString& sousTitre,
                               bool pourLesLettres) {
        auto* ligne = new TapFrame(this);
        ligne->setObjectName(QString::fromLatin1(nom));
        ligne->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(ligne, [nom = QString::fromLatin1(nom)](const theme::ThemeData& t) {
            return QStringLiteral("QFrame#%1:hover{background:%2;}").arg(nom, theme::css(t.inputFill));
        });
        auto* h = new QHBoxLayout(ligne);
        h->setContentsMargins(theme::space::xl, theme::space::s, theme::space::l, theme::space::s);
        h->setSpacing(theme::space::m);
        h->addWidget(icons::glyphLabel(icone, QColor(), kLettresIconeRangee, ligne), 0, Qt::AlignVCenter);
        auto* textes = new QVBoxLayout;
        textes->setSpacing(theme::space::xxs);
        textes->addWidget(new QLabel(titre, ligne));
        QLabel* sous = lettresHint(sousTitre, theme::text::hint, ligne);
        sous->setObjectName(QString::fromLatin1(nom) + QStringLiteral("Choix"));
        textes->addWidget(sous);
        h->addLayout(textes, 1);
        h->addWidget(icons::glyphLabel(u"chevron_right", QColor(), kLettresChevron, ligne), 0,
                     Qt::AlignVCenter);
        // choisir() ends in montrer(), which clears the very row that was tapped. The coroutine
        // therefore takes just a bool by value and depends on nothing belonging to the row.
        ligne->onTap = [this, pourLesLettres] { QCoro::connect(choisir(pourLesLettres), this, [] {}); };
        m_corps->addWidget(ligne);
    };
    const auto nomEtLangue = [](const QString& nom, const QString& langue) {
        return nom + QStringLiteral(" · ") + langue;
    };
    // An empty template name means nothing has been chosen yet, and the line then says which kind
    // of template is expected. Otherwise it shows name and language, as in "avis · fr".
    rangee("modelesLettres", u"description", QStringLiteral("Modèle des LETTRES"),
           m_choix.lettre.isEmpty() ? QStringLiteral("À choisir — en-tête DOCUMENT : il porte le PDF.")
                                    : nomEtLangue(m_choix.lettre, m_choix.lettreLangue),
           true);
    rangee("modelesMessages", u"campaign", QStringLiteral("Modèle des MESSAGES à l'équipe"),
           m_choix.message.isEmpty() ? QStringLiteral("À choisir — SANS en-tête : le texte seul.")
                                     : nomEtLangue(m_choix.message, m_choix.messageLangue),
           false);
}

// Opens a second sheet over this one with the approved templates and puts the one tapped into
// m_choix, for letters or for messages according to the flag. Closing it without a tap changes
// nothing.
QCoro::Task<void> ModelesSheet::choisir(bool pourLesLettres)
{
    if (!m_approuves)
        co_return;
    // One copy serves both the rows and the lookup after the wait, so the index that comes back
    // points to the template that was shown, even if m_approuves has been replaced meanwhile.
    const QList<models::WhatsAppTemplate> modeles = *m_approuves;
    SheetBuilder builder = [modeles](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new QWidget(&sheet);
        contenu->setObjectName(QStringLiteral("modelesApprouves"));
        auto* v = new QVBoxLayout(contenu);
        v->setContentsMargins(0, 0, 0, theme::space::l);
        v->setSpacing(0);
        v->addWidget(new SheetHeader(QStringLiteral("Modèles approuvés"), {}, {}, SheetHeader::standardInsets(),
                                     contenu));
        for (int i = 0; i < modeles.size(); ++i) {
            const models::WhatsAppTemplate& m = modeles.at(i);
            auto* ligne = new TapFrame(contenu);
            ligne->setObjectName(QStringLiteral("modelesApprouve"));
            ligne->setCursor(Qt::PointingHandCursor);
            theme::ZeryaTheme::styleWith(ligne, [](const theme::ThemeData& t) {
                return QStringLiteral("QFrame#modelesApprouve:hover{background:%1;}").arg(theme::css(t.inputFill));
            });
            auto* textes = new QVBoxLayout(ligne);
            textes->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, theme::space::s);
            textes->setSpacing(theme::space::xxs);
            textes->addWidget(new QLabel(m.name(), ligne));
            const QString sousTitre = m.category() + QStringLiteral(" · ") + m.language();
            textes->addWidget(lettresHint(sousTitre, theme::text::hint, ligne));
            // The sheet closes with the row's index as its result. Only `i` is captured, since `m`
            // is a reference used while the rows are being built.
            ligne->onTap = [&sheet, i] { sheet.pop(i); };
            v->addWidget(ligne);
        }
        v->addStretch(1);
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    const QVariant fermee = co_await guarded(this, showZeryaSheet(this, builder, options));
    bool ok = false;
    // An invalid QVariant, the result of closing without a choice, converts to 0, which is also
    // the first row; `ok` and isValid() tell the two apart. The bounds are then checked: with
    // three templates, 0 to 2 pass and 3 is refused.
    const int index = fermee.toInt(&ok);
    if (!fermee.isValid() || !ok || index < 0 || index >= modeles.size())
        co_return;
    const models::WhatsAppTemplate& m = modeles.at(index);
    // Name and language change together, because a WhatsApp template is designated by both. For
    // messages the two std::nullopt fill the places of the letter's name and language, which this
    // choice does not concern.
    m_choix = pourLesLettres ? m_choix.copyWith(m.name(), m.language())
                             : m_choix.copyWith(std::nullopt, std::nullopt, m.name(), m.language());
    montrer();
}

// Shows the sheet and completes when it closes: with the choice if "Enregistrer" was pressed, with
// std::nullopt otherwise. Nothing is stored here; that is left to the caller.
QCoro::Task<std::optional<models::ModelesLettre>> ModelesSheet::ouvrir(QWidget* context, models::ModelesLettre choix,
                                                                       data::CallableClient client)
{
    // The answer outlives the sheet in shared memory: the click handler writes it while the
    // content widget exists, and the coroutine reads it after the sheet has closed, when that
    // widget may be gone.
    auto reponse = std::make_shared<std::optional<models::ModelesLettre>>();
    SheetBuilder builder = [choix, client, reponse](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new ModelesSheet(choix, client, &sheet);
        // The choice is copied before pop(), while `contenu` can still be read. The value true
        // makes the sheet's result valid, which is how a save is told from a plain dismissal
        // below.
        QObject::connect(contenu, &ModelesSheet::enregistre, &sheet, [&sheet, contenu, reponse] {
            *reponse = contenu->choix();
            sheet.pop(true);
        });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    const QVariant fermee = co_await showZeryaSheet(context, builder, options);
    if (!fermee.isValid())
        co_return std::nullopt;
    co_return *reponse;
}

// ---- LettresScreen ----

namespace {

// Bridges the channel sheet and the controller, turning the sheet's choice into the controller's
// own type. std::nullopt passes on that the sheet was closed without a choice. `libelle` is a
// value because it must survive the wait.
QCoro::Task<std::optional<hr::GestionLettres::Canaux>> lettresCanaux(QWidget* ecran, FormeLettre forme, int avecNumero,
                                                                     int avecAdresse, QString libelle)
{
    const std::optional<CanalSheet::Choix> choix =
        co_await guarded(ecran, CanalSheet::ouvrir(ecran, forme, avecNumero, avecAdresse, libelle));
    if (!choix)
        co_return std::nullopt;
    // Filled by position: mail first, then wa. Swapping them would still compile and would send
    // through the wrong channel.
    co_return hr::GestionLettres::Canaux{choix->mail, choix->wa};
}

} // namespace

// The order of the steps matters: the controller comes first because the header asks it what the
// user may see, its callbacks and signals are then connected, and suivre() comes last, when the
// widgets montrer() fills all exist.
LettresScreen::LettresScreen(RhOnglet onglet, QWidget* parent) : QWidget(parent), m_onglet(std::move(onglet))
{
    setObjectName(QStringLiteral("lettresScreen"));
    // The screen is the controller's parent, so the two are destroyed together and no explicit
    // delete is needed.
    m_gestion =
        new hr::GestionLettres(m_onglet.user, m_onglet.documents, m_onglet.client, m_onglet.context.tenant, this);
    hr::GestionLettres::Demandes demandes;
    demandes.choisirLeCanal = [this](FormeLettre forme, int avecNumero, int avecAdresse, QString libelle) {
        return lettresCanaux(this, forme, avecNumero, avecAdresse, std::move(libelle));
    };
    demandes.choisirLesModeles = [this](models::ModelesLettre actuels) {
        return ModelesSheet::ouvrir(this, std::move(actuels), m_onglet.client);
    };
    m_gestion->setDemandes(std::move(demandes));
    // Read once, for the sentence in the header; that sentence is not rewritten later.
    const bool voitTout = m_gestion->voitTout();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* enTete = new QWidget(this);
    auto* portee = new QHBoxLayout(enTete);
    portee->setContentsMargins(theme::space::l, theme::space::s, theme::space::s, theme::space::xs);
    QLabel* ligne = lettresHint(voitTout ? QStringLiteral("Vous voyez toutes les lettres de l'entreprise.")
                                         : QStringLiteral("Vous voyez les lettres que vous avez écrites et celles "
                                                          "qui vous sont adressées."),
                                theme::text::hint, enTete);
    ligne->setObjectName(QStringLiteral("lettresPortee"));
    portee->addWidget(ligne, 1);
    // The user pointer may be null and is tested first. Only an administrator gets the button for
    // the templates; for others it is not created at all.
    if (m_onglet.user && m_onglet.user->isAdmin()) {
        auto* reglages = new QToolButton(enTete);
        reglages->setObjectName(QStringLiteral("lettresModeles"));
        reglages->setAutoRaise(true);
        reglages->setCursor(Qt::PointingHandCursor);
        reglages->setToolTip(QStringLiteral("Modèles WhatsApp des lettres"));
        reglages->setAccessibleName(reglages->toolTip());
        reglages->setIconSize(QSize(kLettresIconeReglages, kLettresIconeReglages));
        theme::ZeryaTheme::follow(reglages, [reglages] {
            reglages->setIcon(icons::icon(u"settings", theme::ZeryaTheme::current().hint, kLettresIconeReglages));
        });
        connect(reglages, &QToolButton::clicked, this, [this] { QCoro::connect(reglerLesModeles(), this, [] {}); });
        portee->addWidget(reglages, 0, Qt::AlignVCenter);
    }
    // Aligned with the rows of the list under it.
    layout->addWidget(readableColumn(enTete, this));

    // Two stacks, one inside the other: m_pile switches between loading and the list page, and
    // m_contenu, inside that page, between the empty text and the rows. The search field sits
    // between the two levels, so it stays in view when a search finds nothing.
    m_pile = new QStackedWidget(this);
    m_chargement = loadingPage(m_pile, QStringLiteral("lettresChargement"));
    m_pile->addWidget(m_chargement);

    m_liste = new QWidget(m_pile);
    auto* liste = new QVBoxLayout(m_liste);
    liste->setContentsMargins(0, 0, 0, 0);
    liste->setSpacing(0);
    // Runs on a change of the search text. The field lies outside m_lignes, so the redraw does not
    // destroy the widget being typed in.
    m_champ = new ZeryaSearchField(
        [this](const QString& texte) {
            m_recherche = texte;
            montrer();
        },
        QStringLiteral("Objet, numéro, destinataire…"), ZeryaSearchField::standardInsets(), {}, m_liste);
    m_champ->setObjectName(QStringLiteral("lettresRecherche"));
    liste->addWidget(m_champ);
    // montrer() selects these pages by index: the empty text must be added first, as 0, and the
    // scrolling list second, as 1.
    m_contenu = new QStackedWidget(m_liste);

    auto* vide = new QWidget(m_contenu);
    vide->setObjectName(QStringLiteral("lettresVide"));
    auto* videLayout = new QVBoxLayout(vide);
    videLayout->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    videLayout->addStretch(1);
    videLayout->addWidget(icons::glyphLabel(u"mail_outline", QColor(), kLettresIconeVide, vide), 0, Qt::AlignHCenter);
    // Left blank here; montrer() writes the text, which differs between an empty list and a search
    // without result.
    m_vide = lettresHint(QString(), theme::text::label, vide);
    m_vide->setObjectName(QStringLiteral("lettresVideTexte"));
    m_vide->setAlignment(Qt::AlignHCenter);
    videLayout->addWidget(m_vide);
    videLayout->addStretch(1);
    m_contenu->addWidget(vide);

    auto* defilement = new QScrollArea(m_contenu);
    defilement->setObjectName(QStringLiteral("lettresListe"));
    defilement->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport. With the horizontal bar switched off, long
    // titles are shortened by their ElidedLabel instead of pushing the rows out of sight.
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* colonne = new QWidget(defilement);
    m_lignes = new QVBoxLayout(colonne);
    m_lignes->setContentsMargins(0, 0, 0, 0);
    m_lignes->setSpacing(0);
    defilement->setWidget(readableColumn(colonne, defilement));
    defilement->viewport()->setAutoFillBackground(false);
    m_defilement = defilement;
    m_contenu->addWidget(m_defilement);
    liste->addWidget(m_contenu, 1);
    m_pile->addWidget(m_liste);
    layout->addWidget(m_pile, 1);

    // These buttons are outside both stacks, so a letter can be started while the list is still
    // loading or is empty.
    auto* bas = new QHBoxLayout;
    bas->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    bas->setSpacing(theme::space::m);
    QPushButton* message = lettresBouton(QStringLiteral("Message"), u"campaign", false, "lettresNouveauMessage", this);
    QPushButton* lettre = lettresBouton(QStringLiteral("Lettre"), u"description", true, "lettresNouvelleLettre", this);
    for (QPushButton* b : {message, lettre}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        bas->addWidget(b, 1);
    }
    connect(message, &QPushButton::clicked, this, [this] { ecrire(FormeLettre::message); });
    connect(lettre, &QPushButton::clicked, this, [this] { ecrire(FormeLettre::lettre); });
    layout->addLayout(bas);

    // Connected before suivre(), so that a list or a message arriving as soon as it starts is not
    // missed.
    connect(m_gestion, &hr::GestionLettres::lettresRecues, this, &LettresScreen::montrer);
    connect(m_gestion, &hr::GestionLettres::message, this, &LettresScreen::dire);
    // Without this first draw the stacks would stay on their default pages until the first signal.
    montrer();
    m_gestion->suivre();
}

LettresScreen::~LettresScreen() = default;

bool LettresScreen::voitTout() const
{
    return m_gestion->voitTout();
}

// Unset until a first list has arrived, which differs from an empty list. The reference is to the
// controller's own list: copy it if it must be kept across a wait.
const std::optional<QList<models::Lettre>>& LettresScreen::lettres() const
{
    return m_gestion->lettres();
}

bool LettresScreen::envoiEnCours() const
{
    return m_gestion->envoiEnCours();
}

models::InvoiceSettings LettresScreen::reglages() const
{
    return m_gestion->reglages();
}

// WhatsApp and e-mail sends are added up here, while the card shows them apart: two and one give
// "3 envoi(s)". A letter stored but not sent says so instead.
QString LettresScreen::sousTitre(const Lettre& lettre)
{
    const QString envois = lettre.estEnvoyee()
                               ? QStringLiteral("%1 envoi(s)").arg(lettre.envoisWhatsApp + lettre.envoisEmail)
                               : QStringLiteral("jamais envoyée");
    return QStringList{lettre.numero, lettre.aQui(), envois}.join(QStringLiteral(" · "));
}

// A letter is searched by subject, number, body, recipients and author; a field added to this list
// becomes searchable at once.
bool LettresScreen::correspond(const Lettre& lettre, const QString& recherche)
{
    return ZeryaSearchField::correspond(recherche,
                                        {lettre.objet, lettre.numero, lettre.corps, lettre.aQui(), lettre.auteurNom});
}

// The letters that pass the search, in the controller's order. The result is empty both before the
// first list and when nothing matches, so montrer() checks the first case itself.
QList<Lettre> LettresScreen::affichees() const
{
    const std::optional<QList<Lettre>>& lettres = m_gestion->lettres();
    if (!lettres)
        return {};
    // A search that rogner() reduces to nothing counts as no search, and the whole list is
    // returned.
    if (models::rogner(m_recherche).isEmpty())
        return *lettres;
    QList<Lettre> restent;
    for (const Lettre& l : *lettres)
        if (correspond(l, m_recherche))
            restent << l;
    return restent;
}

// Rebuilds every row from scratch rather than comparing with what is shown, so it can be called at
// any time and in any state. It ends on one of three views: loading, empty text or rows.
void LettresScreen::montrer()
{
    clearLayout(m_lignes);
    const std::optional<QList<Lettre>>& lettres = m_gestion->lettres();
    if (!lettres) {
        m_pile->setCurrentWidget(m_chargement);
        return;
    }
    m_pile->setCurrentWidget(m_liste);
    // Decided on the full list, not on the filtered one: otherwise the field would vanish as soon
    // as a search narrowed the list to a few rows.
    m_champ->setVisible(lettres->size() > kRechercheAuDela);
    const QList<Lettre> restent = affichees();
    if (restent.isEmpty()) {
        // An unfiltered list with nothing in it explains the two forms; a search without result
        // only says so. lettresInterligne() returns HTML, hence the rich text format set just
        // after.
        m_vide->setText(lettresInterligne(
            models::rogner(m_recherche).isEmpty()
                ? QStringLiteral("Aucune lettre pour l'instant.\n\nUne LETTRE sort en PDF avec l'en-tête, la date et "
                                 "votre signature — c'est la pièce qu'on classe.\nUn MESSAGE part en texte sur "
                                 "WhatsApp ou par e-mail, signé « Message du… » — c'est la note qu'on lit.")
                : QStringLiteral("Aucune lettre ne correspond."),
            kLettresInterligne));
        m_vide->setTextFormat(Qt::RichText);
        m_contenu->setCurrentIndex(0);
        return;
    }
    QWidget* colonne = m_lignes->parentWidget();
    bool premiere = true;
    for (const Lettre& l : restent) {
        // A divider goes before each row except the first: three rows get two dividers, with none
        // at the ends.
        if (!premiere) {
            auto* filet = new QWidget(colonne);
            // The divider sits in a wrapper whose left margin provides the inset; the row layout
            // itself has no margins, so the rows still use the full width.
            auto* retrait = new QHBoxLayout(filet);
            retrait->setContentsMargins(kLettresRetraitFilet, 0, 0, 0);
            retrait->addWidget(theme::ZeryaTheme::divider(filet));
            m_lignes->addWidget(filet);
        }
        premiere = false;
        m_lignes->addWidget(ligne(l, colonne));
    }
    // Takes up the remaining height, so that a few rows stay at the top instead of spreading out.
    // clearLayout() removes it before the next draw.
    m_lignes->addStretch(1);
    m_contenu->setCurrentIndex(1);
}

QWidget* LettresScreen::ligne(const Lettre& lettre, QWidget* parent)
{
    auto* ligne = new TapFrame(parent);
    ligne->setObjectName(QStringLiteral("lettresLigne"));
    // The rows all share one object name, so the letter's id is kept as a dynamic property by
    // which a given row can be told from the others.
    ligne->setProperty("lettreId", lettre.id);
    ligne->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(ligne, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#lettresLigne:hover{background:%1;}").arg(theme::css(t.inputFill));
    });
    auto* rangee = new QHBoxLayout(ligne);
    rangee->setContentsMargins(theme::space::m, theme::space::s, theme::space::l, theme::space::s);
    rangee->setSpacing(theme::space::s);
    rangee->addWidget(lettresBadge(lettre, ligne), 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    // Without a subject the number stands in as title, so that the row is never headed by a blank
    // as long as the letter has a number.
    auto* titre = new ElidedLabel(lettre.objet.isEmpty() ? lettre.numero : lettre.objet, ligne);
    titre->setObjectName(QStringLiteral("lettresLigneTitre"));
    textes->addWidget(titre);
    auto* sous = new ElidedLabel(sousTitre(lettre), ligne);
    sous->setObjectName(QStringLiteral("lettresLigneSousTitre"));
    theme::ZeryaTheme::setTextRole(sous, theme::TextRole::hint);
    textes->addWidget(sous);
    rangee->addLayout(textes, 1);
    QLabel* date = lettresHint(models::jourMoisTexte(lettre.creeeLe), theme::text::caption, ligne);
    date->setObjectName(QStringLiteral("lettresLigneDate"));
    // lettresHint() turns wrapping on; here the date must stay on one line beside a long title.
    date->setWordWrap(false);
    rangee->addWidget(date, 0, Qt::AlignVCenter);
    // The row holds its own copy of the letter: a new list may replace the controller's while the
    // row is still on screen, and the tap then opens the letter as it was drawn.
    ligne->onTap = [this, lettre] { QCoro::connect(ouvrir(lettre), this, [] {}); };
    return ligne;
}

// Shows the card, waits for it to close, then carries out what was asked. The letter is a value
// because it is used again after the wait.
QCoro::Task<void> LettresScreen::ouvrir(Lettre lettre)
{
    // Taken when the card opens, and it greys the buttons out if a send is already running; the
    // card does not follow later changes.
    const bool desactivee = m_gestion->envoiEnCours();
    // What the card asked for once closed: take up again, send, or read the
    // PDF (the viewer would open under a sheet still open).
    auto suite = std::make_shared<int>(0);
    // The codes in `suite`: 0 nothing, 1 take up again, 2 send, 3 read the PDF. Each handler
    // writes its code before pop(), so that it is in place when the coroutine resumes.
    SheetBuilder builder = [lettre, desactivee, suite](ZeryaSheet& sheet) -> QWidget* {
        auto* fiche = new FicheLettre(lettre, desactivee, &sheet);
        QObject::connect(fiche, &FicheLettre::ouvrirPdf, &sheet, [&sheet, suite] {
            *suite = 3;
            sheet.pop();
        });
        QObject::connect(fiche, &FicheLettre::reprendre, &sheet, [&sheet, suite] {
            *suite = 1;
            sheet.pop();
        });
        QObject::connect(fiche, &FicheLettre::renvoyer, &sheet, [&sheet, suite] {
            *suite = 2;
            sheet.pop();
        });
        return fiche;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    // The sheet's own result is ignored: `suite` carries the request and stays 0 when the card is
    // simply dismissed, in which case nothing follows.
    co_await guarded(this, showZeryaSheet(this, builder, options));
    // ecrire() starts the page and returns at once, whereas sending and opening the PDF are
    // awaited, so this task lasts as long as they do.
    if (*suite == 1)
        ecrire(lettre.forme, lettre);
    else if (*suite == 2)
        co_await renvoyer(lettre);
    else if (*suite == 3)
        co_await ouvrirLePdf(lettre);
}

// Not a coroutine itself: it hands on the controller's task, as the next two methods do, and the
// caller waits directly on that.
QCoro::Task<void> LettresScreen::ouvrirLePdf(Lettre lettre)
{
    return m_gestion->ouvrirLePdf(std::move(lettre));
}

QCoro::Task<void> LettresScreen::renvoyer(Lettre lettre)
{
    return m_gestion->renvoyer(std::move(lettre));
}

QCoro::Task<void> LettresScreen::reglerLesModeles()
{
    return m_gestion->reglerLesModeles();
}

// Without a letter the page opens blank in the given form; with one, it takes that letter up
// again. The call does not wait for the page to close, and the empty handler shows that nothing is
// done here at that point.
void LettresScreen::ecrire(FormeLettre forme, std::optional<Lettre> lettre)
{
    QCoro::connect(LettreComposerScreen::ouvrir(this, m_onglet, forme, std::move(lettre)), this, [] {});
}

// The controller's signal brings text only, so its messages are all shown as information, whatever
// they report.
void LettresScreen::dire(const QString& texte)
{
    SnackBar::showMessage(this, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

} // namespace zerya::ui
