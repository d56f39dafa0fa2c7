/*
 * Shows the settings of the daily WhatsApp sending on a card and lets the user change them, with
 * one sheet to choose a template, another to read a preview, and a label cut to a number of lines.
 * afficher gives the card its settings and article count, and rafraichir redraws it from them. A
 * change goes the other way: a copy of m_reglages receives the choice, enregistrer writes it
 * without waiting, and m_reglages itself stays as it was until afficher is called again. The
 * preview and send buttons only emit envoiDemande; the sending is left to whoever listens.
 */
#include "hr/ui/carte_envoi.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

// The WhatsApp bubble of an outgoing message, at 55 %.
const QColor& envoiBulle()
{
    static const QColor c = theme::chatOutgoingClassic();
    return c;
}
constexpr qreal kEnvoiBulleOpacite = 0.55;
constexpr int kEnvoiIcone = 20;
// Both ends are offered, so the hour dialog lists 20 - 6 + 1 = 15 choices.
constexpr int kEnvoiHeureMin = 6;
constexpr int kEnvoiHeureMax = 20;
// Only quoted in the text of ligneCaracteres; nothing here cuts or refuses a longer message.
constexpr int kEnvoiLimiteMeta = 1024;

// Saved without waiting on the card: a refused write is only logged.
QCoro::Task<void> envoiEnregistrer(data::RhRepository repo, models::ReglagesRh reglages)
{
    // The repository and the settings are parameters taken by value, so they live in the
    // coroutine's frame and the write does not depend on the card staying alive. Catching
    // everything matters because the caller's continuation is empty and reports nothing.
    try {
        co_await repo.saveReglages(std::move(reglages));
    } catch (...) {
        zlog("[RH]", QStringLiteral("Réglages de l'extrait non enregistrés : ") + errorText(std::current_exception()));
    }
}

QPushButton* envoiBouton(const QString& nom, const QString& texte, const char16_t* icone, QWidget* parent)
{
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(nom);
    theme::ZeryaTheme::makeOutlined(bouton);
    // The icon is drawn inside the callback, not once beside it, because its colour is the current
    // theme's primary.
    theme::ZeryaTheme::follow(bouton, [bouton, icone] {
        bouton->setIcon(icons::icon(icone, theme::ZeryaTheme::current().primary, 18));
    });
    bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return bouton;
}

} // namespace

void messageRh(QWidget* context, const QString& texte)
{
    SnackBar::showMessage(context, texte, SnackKind::Info, SnackBar::kDefaultDurationMs, true);
}

// ---- TexteCoupe ----

TexteCoupe::TexteCoupe(const QString& texte, int lignes, QWidget* parent)
    : QWidget(parent), m_texte(texte), m_lignes(std::max(1, lignes))
{
    // Without this flag the layouts would ignore heightForWidth, and a narrow column would not
    // give the text the height of its extra lines.
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
}

// Breaks the text into at most m_lignes lines for this width. The height and the painting both go
// through here, so the room asked for and the lines drawn agree for the same width. An empty text
// or a width of 0 or less gives no line.
QStringList TexteCoupe::lignesA(int largeur) const
{
    QStringList lignes;
    if (m_texte.isEmpty() || largeur <= 0)
        return lignes;
    QTextLayout mise(m_texte, font());
    mise.beginLayout();
    while (lignes.size() < m_lignes) {
        QTextLine ligne = mise.createLine();
        if (!ligne.isValid())
            break;
        // The width must be set before the line's start and length are read: it decides where the
        // text breaks.
        ligne.setLineWidth(largeur);
        const qsizetype fin = ligne.textStart() + ligne.textLength();
        // On the last line allowed, if text remains, everything from the line's start is elided to
        // the width. With 2 lines and 100 characters, where line one covers 0 to 39 and line two
        // would end at 80, 80 < 100, so the text from 40 on is cut with an ellipsis. A text that
        // ends exactly there is kept whole.
        if (lignes.size() == m_lignes - 1 && fin < m_texte.size())
            lignes << fontMetrics().elidedText(m_texte.mid(ligne.textStart()), Qt::ElideRight, largeur);
        else
            lignes << m_texte.mid(ligne.textStart(), ligne.textLength()).trimmed();
    }
    mise.endLayout();
    return lignes;
}

int TexteCoupe::heightForWidth(int largeur) const
{
    // An empty text still takes one line's height, so the row does not collapse.
    return int(std::max<qsizetype>(1, lignesA(largeur).size())) * fontMetrics().lineSpacing();
}

QSize TexteCoupe::sizeHint() const
{
    // The extra pixel keeps a short text from wrapping at its own measured width. A text 250 wide
    // asks for 251 and one line; one 1000 wide asks for 400 and the height of its wrapped lines.
    const int largeur = std::min(fontMetrics().horizontalAdvance(m_texte) + 1, 400);
    return {largeur, heightForWidth(largeur)};
}

QSize TexteCoupe::minimumSizeHint() const
{
    // Far below the size hint, so that a layout can squeeze the label to a few letters on one line
    // and the text is elided instead of widening the sheet.
    return {fontMetrics().horizontalAdvance(QStringLiteral("Mmm…")), fontMetrics().lineSpacing()};
}

void TexteCoupe::paintEvent(QPaintEvent*)
{
    QPainter peintre(this);
    peintre.setPen(palette().color(foregroundRole()));
    peintre.setFont(font());
    int y = 0;
    for (const QString& ligne : lignesA(width())) {
        peintre.drawText(QRect(0, y, width(), fontMetrics().lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, ligne);
        y += fontMetrics().lineSpacing();
    }
}

// ---- ModeleSheet ----

ModeleSheet::ModeleSheet(QList<models::WhatsAppTemplate> modeles, bool lectureEchouee, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("modeleSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::l);
    layout->setSpacing(theme::space::s);
    layout->addWidget(new SheetHeader(QStringLiteral("Modèle de l'extrait"), {}, {}, SheetHeader::standardInsets(), this));

    // After a failed reading the note gives the likely causes; otherwise it recalls the three
    // variables a template needs, even when the list is empty.
    QLabel* note = sheetHint(lectureEchouee
                                 ? QStringLiteral("Les modèles n'ont pas pu être lus (compte WhatsApp non raccordé, ou "
                                                  "réseau).")
                                 : QStringLiteral("Il lui faut TROIS variables : le prénom, le titre de l'article, puis "
                                                  "son texte."),
                             this);
    note->setObjectName(QStringLiteral("modeleNote"));
    note->setContentsMargins(theme::space::xl, 0, theme::space::xl, theme::space::xs);
    layout->addWidget(note);

    for (int i = 0; i < modeles.size(); ++i) {
        const models::WhatsAppTemplate& modele = modeles.at(i);
        auto* ligne = new TapFrame(this);
        ligne->setObjectName(QStringLiteral("modeleLigne"));
        ligne->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(ligne, [](const theme::ThemeData& t) {
            return QStringLiteral("QFrame#modeleLigne:hover{background:%1;}").arg(theme::css(t.inputFill));
        });
        auto* textes = new QVBoxLayout(ligne);
        textes->setContentsMargins(theme::space::xl, theme::space::s, theme::space::xl, theme::space::s);
        textes->setSpacing(theme::space::xxs);
        auto* nom = new QLabel(modele.name(), ligne);
        nom->setObjectName(QStringLiteral("modeleNom"));
        textes->addWidget(nom);
        QString corps = modele.bodyText();
        // Line feeds become spaces so that the two lines of the excerpt are filled with running
        // text. Only this local copy changes; the template keeps its own body.
        corps.replace(QLatin1Char('\n'), QLatin1Char(' '));
        auto* texte = new TexteCoupe(corps, 2, ligne);
        texte->setObjectName(QStringLiteral("modeleCorps"));
        theme::ZeryaTheme::setTextRole(texte, theme::TextRole::hint);
        textes->addWidget(texte);
        // The row reports its position in modeles, captured by value since i moves on with the
        // loop; ouvrir turns it back into a template.
        ligne->onTap = [this, i] { emit choisi(i); };
        layout->addWidget(ligne);
    }
    layout->addStretch(1);
}

QCoro::Task<std::optional<models::WhatsAppTemplate>> ModeleSheet::ouvrir(QWidget* context,
                                                                        QList<models::WhatsAppTemplate> modeles,
                                                                        bool lectureEchouee)
{
    // The sheet receives a copy of the same list that ouvrir keeps, in the same order, which is
    // what makes the index it returns meaningful here.
    SheetBuilder builder = [modeles, lectureEchouee](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new ModeleSheet(modeles, lectureEchouee, &sheet);
        QObject::connect(contenu, &ModeleSheet::choisi, &sheet, [&sheet](int index) { sheet.pop(index); });
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    const QVariant fermee = co_await showZeryaSheet(context, builder, options);
    bool ok = false;
    const int index = fermee.toInt(&ok);
    // A dismissed sheet gives an invalid value, whose toInt is 0 with ok false; without these
    // tests it would pass for a choice of the first template. The range test protects modeles.at
    // below.
    if (!fermee.isValid() || !ok || index < 0 || index >= modeles.size())
        co_return std::nullopt;
    co_return modeles.at(index);
}

// ---- ApercuSheet ----

QString ApercuSheet::ligneDestinataires(const models::ResultatEnvoi& resultat)
{
    return QString::number(resultat.destinataires) + QStringLiteral(" destinataire(s) · position ") + resultat.position;
}

QString ApercuSheet::ligneCaracteres(const models::ResultatEnvoi& resultat)
{
    // size() counts UTF-16 units, so an accented letter in its composed form counts as 1 and most
    // emoji as 2.
    return QString::number(resultat.apercu.size()) + QStringLiteral(" caractères — un modèle Meta en accepte ")
           + QString::number(kEnvoiLimiteMeta) + QLatin1Char('.');
}

ApercuSheet::ApercuSheet(const models::ResultatEnvoi& resultat, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("apercuSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, theme::space::xl);
    layout->setSpacing(theme::space::m);
    layout->addWidget(new SheetHeader(QStringLiteral("Ce qui partirait"), {}, {}, SheetHeader::standardInsets(), this));

    auto* corps = new QVBoxLayout;
    corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
    corps->setSpacing(theme::space::m);
    layout->addLayout(corps);

    QLabel* destinataires = sheetHint(ligneDestinataires(resultat), this);
    destinataires->setObjectName(QStringLiteral("apercuDestinataires"));
    corps->addWidget(destinataires);

    auto* bulle = new QLabel(resultat.apercu, this);
    bulle->setObjectName(QStringLiteral("apercuBulle"));
    // The preview is shown letter for letter: with automatic detection, a text holding something
    // like <b> could be rendered as rich text.
    bulle->setTextFormat(Qt::PlainText);
    bulle->setWordWrap(true);
    bulle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bulle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    theme::ZeryaTheme::styleWith(bulle, [](const theme::ThemeData& t) {
        // A copy, since envoiBulle returns a shared constant; the opacity is applied to the
        // background alone and the text stays opaque.
        QColor fond = envoiBulle();
        fond.setAlphaF(kEnvoiBulleOpacite);
        return QStringLiteral("QLabel#apercuBulle{background:%1;color:%2;border-radius:%3px;padding:%4px;}")
            .arg(theme::css(fond), theme::css(t.onSurface))
            .arg(theme::radius::xl)
            .arg(theme::space::m);
    });
    corps->addWidget(bulle);

    QLabel* caracteres = sheetHint(ligneCaracteres(resultat), this);
    caracteres->setObjectName(QStringLiteral("apercuCaracteres"));
    corps->addWidget(caracteres);
    layout->addStretch(1);
}

QCoro::Task<void> ApercuSheet::ouvrir(QWidget* context, models::ResultatEnvoi resultat)
{
    // The result is copied into the builder, and nothing is read back: closing this sheet carries
    // no answer.
    SheetBuilder builder = [resultat](ZeryaSheet& sheet) -> QWidget* { return new ApercuSheet(resultat, &sheet); };
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    co_await showZeryaSheet(context, builder, options);
}

// ---- CarteEnvoi ----

QString CarteEnvoi::heureCourte(int heure)
{
    // Two digits padded with a zero: 7 gives "07 h" and 18 gives "18 h".
    return QStringLiteral("%1 h").arg(heure, 2, 10, QLatin1Char('0'));
}

QString CarteEnvoi::heureLongue(int heure)
{
    return QStringLiteral("%1 h 00").arg(heure, 2, 10, QLatin1Char('0'));
}

QString CarteEnvoi::ligneDernierEnvoi(const models::ReglagesRh& reglages)
{
    // The title decides whether there is a line at all: without one, the day and the rounds are
    // not shown either. The other two parts are added independently, so a title with no day and 2
    // rounds ends in " · 2 tour(s) complet(s)".
    if (reglages.dernierTitre.isEmpty())
        return {};
    QString ligne = QStringLiteral("Dernier envoi : ") + reglages.dernierTitre;
    if (!reglages.dernierJour.isEmpty())
        ligne += QStringLiteral(" · ") + reglages.dernierJour;
    if (reglages.tours >= 1)
        ligne += QStringLiteral(" · ") + QString::number(reglages.tours) + QStringLiteral(" tour(s) complet(s)");
    return ligne;
}

CarteEnvoi::CarteEnvoi(data::RhRepository repo, data::CallableClient client, QWidget* parent)
    : QFrame(parent), m_repo(std::move(repo)), m_client(std::move(client))
{
    setObjectName(QStringLiteral("carteEnvoi"));
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#carteEnvoi{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    layout->setSpacing(theme::space::s);

    // The switch and its line.
    auto* tete = new QHBoxLayout;
    tete->setSpacing(theme::space::m);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(theme::space::xxs);
    auto* titre = new QLabel(QStringLiteral("Un article par jour sur WhatsApp"), this);
    titre->setObjectName(QStringLiteral("carteEnvoiTitre"));
    titre->setWordWrap(true);
    QFont gras = titre->font();
    gras.setWeight(QFont::DemiBold);
    titre->setFont(gras);
    textes->addWidget(titre);
    m_explication = new QLabel(this);
    m_explication->setObjectName(QStringLiteral("carteEnvoiExplication"));
    m_explication->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_explication, theme::TextRole::hint);
    textes->addWidget(m_explication);
    tete->addLayout(textes, 1);
    m_actif = new ToggleSwitch(this);
    m_actif->setObjectName(QStringLiteral("carteEnvoiActif"));
    m_actif->setAccessibleName(QStringLiteral("Un article par jour sur WhatsApp"));
    // clicked comes from the user's action and not from setChecked, so redrawing the card in
    // rafraichir cannot trigger a save. The settings are written whole, from the card's last copy
    // with this one field changed.
    connect(m_actif, &QCheckBox::clicked, this, [this](bool actif) {
        models::ReglagesRh r = m_reglages;
        r.extraitActif = actif;
        enregistrer(r);
    });
    tete->addWidget(m_actif, 0, Qt::AlignVCenter);
    layout->addLayout(tete);

    // No template: nothing will leave.
    m_alerte = new QFrame(this);
    m_alerte->setObjectName(QStringLiteral("carteEnvoiAlerte"));
    // The selectors carry the frame's object name so that the border stays on the frame; the
    // second rule takes it off the labels inside, which are QFrames too.
    m_alerte->setStyleSheet(QStringLiteral("QFrame#carteEnvoiAlerte{background:%1;border:1px solid %2;border-radius:%3px;}"
                                           "QFrame#carteEnvoiAlerte QLabel{background:transparent;border:none;color:%4;}")
                                .arg(theme::css(theme::brandRed(0.08)), theme::css(theme::brandRed(0.30)))
                                .arg(theme::radius::m)
                                .arg(theme::css(theme::brandRed())));
    auto* alerte = new QHBoxLayout(m_alerte);
    alerte->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    alerte->setSpacing(theme::space::s);
    alerte->addWidget(icons::glyphLabel(u"error_outline", theme::brandRed(), kEnvoiIcone, m_alerte), 0, Qt::AlignTop);
    auto* alerteTexte = new QLabel(QStringLiteral("Aucun modèle approuvé n'est choisi : rien ne partira. Un travailleur "
                                                  "n'écrit pas à l'entreprise tous les jours, et hors de la fenêtre de "
                                                  "24 h Meta refuse tout le reste."),
                                   m_alerte);
    alerteTexte->setObjectName(QStringLiteral("carteEnvoiAlerteTexte"));
    alerteTexte->setWordWrap(true);
    alerte->addWidget(alerteTexte, 1);
    layout->addWidget(m_alerte);

    // Hour, template, last send and the two buttons: only with a manual.
    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("carteEnvoiDetails"));
    // m_details has to exist before the calls to reglage below, which use it as the parent of
    // their tiles.
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(theme::space::s);
    details->addWidget(theme::ZeryaTheme::divider(m_details));
    auto* tuiles = new QHBoxLayout;
    tuiles->setSpacing(theme::space::s);
    TapFrame* heure = reglage(QStringLiteral("carteEnvoiHeure"), QStringLiteral("Heure"), m_iconeHeure, m_valeurHeure);
    // The coroutine's result is not needed, hence the empty continuation; the choice is saved
    // inside choisirHeure itself.
    heure->onTap = [this] { QCoro::connect(choisirHeure(), this, [] {}); };
    tuiles->addWidget(heure, 1);
    TapFrame* modele =
        reglage(QStringLiteral("carteEnvoiModele"), QStringLiteral("Modèle Meta"), m_iconeModele, m_valeurModele);
    modele->onTap = [this] { QCoro::connect(choisirModele(), this, [] {}); };
    tuiles->addWidget(modele, 1);
    details->addLayout(tuiles);
    m_dernier = new QLabel(m_details);
    m_dernier->setObjectName(QStringLiteral("carteEnvoiDernier"));
    m_dernier->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_dernier, theme::TextRole::hint);
    details->addWidget(m_dernier);
    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(theme::space::s);
    m_apercu = envoiBouton(QStringLiteral("carteEnvoiApercu"), QStringLiteral("Aperçu"), u"visibility", m_details);
    // The flag tells the listener which button was pressed: true for the preview, false for the
    // sending.
    connect(m_apercu, &QPushButton::clicked, this, [this] { emit envoiDemande(true); });
    boutons->addWidget(m_apercu);
    m_envoyer =
        envoiBouton(QStringLiteral("carteEnvoiEnvoyer"), QStringLiteral("Envoyer maintenant"), u"send", m_details);
    connect(m_envoyer, &QPushButton::clicked, this, [this] { emit envoiDemande(false); });
    boutons->addWidget(m_envoyer);
    details->addLayout(boutons);
    layout->addWidget(m_details);

    // Kept last: rafraichir dereferences the widgets created above, the two tiles' icons and
    // values included. Following the theme redraws the glyphs, whose colours are passed as plain
    // values.
    theme::ZeryaTheme::follow(this, [this] { rafraichir(); });
}

// Builds one tappable tile and hands its icon and value labels back through the references. Both
// are left blank here and filled by rafraichir; the caller sets onTap. The value's object name is
// the tile's followed by "Valeur".
TapFrame* CarteEnvoi::reglage(const QString& nom, const QString& libelle, QLabel*& icone, ElidedLabel*& valeur)
{
    auto* tuile = new TapFrame(m_details);
    tuile->setObjectName(nom);
    tuile->setCursor(Qt::PointingHandCursor);
    // nom is captured by value because the style function can be called again after reglage has
    // returned, when the theme changes.
    theme::ZeryaTheme::styleWith(tuile, [nom](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1{background:%2;border-radius:%3px;}")
            .arg(nom, theme::css(t.inputFill))
            .arg(theme::radius::l);
    });
    auto* rangee = new QHBoxLayout(tuile);
    rangee->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    rangee->setSpacing(theme::space::s);
    icone = new QLabel(tuile);
    rangee->addWidget(icone, 0, Qt::AlignVCenter);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto* etiquette = new QLabel(libelle, tuile);
    theme::ZeryaTheme::setTextRole(etiquette, theme::TextRole::hint);
    textes->addWidget(etiquette);
    valeur = new ElidedLabel(QString(), tuile);
    valeur->setObjectName(nom + QStringLiteral("Valeur"));
    QFont f = valeur->font();
    f.setWeight(QFont::DemiBold);
    valeur->setFont(f);
    textes->addWidget(valeur);
    rangee->addLayout(textes, 1);
    return tuile;
}

// Entry point for fresh data: the settings and the count are stored together before the redraw, so
// the card does not mix new settings with an old count.
void CarteEnvoi::afficher(const models::ReglagesRh& reglages, int articles)
{
    m_reglages = reglages;
    m_articles = articles;
    rafraichir();
}

void CarteEnvoi::setOccupe(bool occupe)
{
    m_occupe = occupe;
    rafraichir();
}

void CarteEnvoi::rafraichir()
{
    const bool manuel = m_articles > 0;
    // A name made only of spaces counts as no template, which turns the tile red and can bring up
    // the alert.
    const bool sansModele = m_reglages.extraitTemplate.trimmed().isEmpty();
    {
        // setChecked emits toggled when the state changes; the blocker keeps a redraw from looking
        // like a user's change to whoever listens. Its scope ends before the other widgets are
        // updated.
        const QSignalBlocker silence(m_actif);
        m_actif->setChecked(m_reglages.extraitActif);
    }
    m_actif->setEnabled(manuel);
    m_explication->setText(manuel ? QStringLiteral("Toute l'équipe reçoit un extrait du manuel, dans l'ordre, sans jamais "
                                                   "deux fois le même.")
                                  : QStringLiteral("Importez d'abord le manuel."));
    // The alert needs both conditions: a sending switched off with no template shows only the red
    // tile, and choosing a template hides the alert at the next redraw.
    m_alerte->setVisible(m_reglages.extraitActif && sansModele);
    m_details->setVisible(manuel);

    const theme::ThemeData& t = theme::ZeryaTheme::current();
    icons::setGlyph(m_iconeHeure, u"schedule", t.hint, kEnvoiIcone);
    m_valeurHeure->setText(heureCourte(m_reglages.extraitHeure));
    const QColor couleurModele = sansModele ? theme::brandRed() : t.hint;
    icons::setGlyph(m_iconeModele, u"description", couleurModele, kEnvoiIcone);
    m_valeurModele->setText(m_reglages.extraitTemplate.isEmpty() ? QStringLiteral("Non choisi")
                                                                 : m_reglages.extraitTemplate);
    // An empty sheet, not a missing call, so that the red goes away once a template is chosen.
    m_valeurModele->setStyleSheet(sansModele ? QStringLiteral("color:%1;").arg(theme::css(theme::brandRed())) : QString());

    const QString dernier = ligneDernierEnvoi(m_reglages);
    m_dernier->setText(dernier);
    // Hidden when empty, otherwise the layout would keep a blank row and its spacing above the
    // buttons.
    m_dernier->setVisible(!dernier.isEmpty());
    // Being busy freezes only the preview and the sending; the switch, the hour and the template
    // stay usable.
    m_apercu->setEnabled(!m_occupe);
    m_envoyer->setEnabled(!m_occupe);
}

void CarteEnvoi::enregistrer(models::ReglagesRh reglages)
{
    QCoro::connect(envoiEnregistrer(m_repo, std::move(reglages)), this, [] {});
}

QCoro::Task<void> CarteEnvoi::choisirHeure()
{
    QDialog* dialogue = alertDialog(this, QStringLiteral("heureDialog"), QStringLiteral("Heure de l'envoi"));
    // Relies on alertDialog building its dialog on a QVBoxLayout: the static_cast checks nothing
    // at run time.
    auto* colonne = static_cast<QVBoxLayout*>(dialogue->layout());
    colonne->setSpacing(0);
    // Shared between the buttons' lambdas and this coroutine; -1 means that no hour was pressed.
    auto choix = std::make_shared<int>(-1);
    for (int h = kEnvoiHeureMin; h <= kEnvoiHeureMax; ++h) {
        auto* option = new QPushButton(heureLongue(h), dialogue);
        option->setObjectName(QStringLiteral("heureOption"));
        // A push button in a QDialog is an auto-default by default, so pressing Enter could
        // otherwise choose an hour.
        option->setAutoDefault(false);
        theme::ZeryaTheme::makeTextButton(option);
        connect(option, &QPushButton::clicked, dialogue, [dialogue, choix, h] {
            *choix = h;
            dialogue->accept();
        });
        colonne->addWidget(option);
    }
    const int fin = co_await guarded(this, runAlertDialog(dialogue));
    // Any other way of closing the dialog leaves the settings unwritten; the test on -1 also
    // covers an acceptance that came from no hour button.
    if (fin != QDialog::Accepted || *choix < 0)
        co_return;
    // Copied after the wait, not before: afficher may have brought newer settings while the dialog
    // was open, and an earlier copy would write the old values over them.
    models::ReglagesRh r = m_reglages;
    r.extraitHeure = *choix;
    enregistrer(r);
}

QCoro::Task<void> CarteEnvoi::choisirModele()
{
    const data::TemplateRepository depot(m_client);
    QList<models::WhatsAppTemplate> approuves;
    QCoro::Task<QList<models::WhatsAppTemplate>> lecture = depot.list();
    const auto tous = co_await attempt(this, std::move(lecture));
    // A failed reading does not end the flow: the sheet still opens, with an empty list and the
    // note that explains it, and the error goes to the log.
    const bool echec = !tous;
    if (tous) {
        // Only approved templates are offered, so an index returned by the sheet refers to
        // approuves and not to the full list.
        for (const models::WhatsAppTemplate& modele : *tous)
            if (modele.isApproved())
                approuves << modele;
    } else {
        zlog("[RH]", QStringLiteral("Modèles non lus : ") + errorText(tous.error()));
    }
    const std::optional<models::WhatsAppTemplate> choix =
        co_await guarded(this, ModeleSheet::ouvrir(this, approuves, echec));
    if (!choix)
        co_return;
    models::ReglagesRh r = m_reglages;
    // Name and language are saved together from the same template, so that the language of an
    // earlier choice does not stay beside the new name.
    r.extraitTemplate = choix->name();
    r.extraitTemplateLang = choix->language();
    enregistrer(r);
}

} // namespace zerya::ui
