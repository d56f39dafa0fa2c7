/*
 * Lists the clients who have a digest to receive today and sends it to one of them or to a
 * selection, by WhatsApp, e-mail or both. Loading and sending each raise a flag, and afficher
 * turns the flags, the error text and the data into one of three pages: waiting, error or list.
 * Filters, ticks and results change the members first, then call afficher, which rebuilds the rows
 * from scratch. The selection is kept by client id apart from the rows, so it outlives filtering.
 * A successful sending empties it and reloads the list.
 */
#include "clientbase/ui/parc/digest_send_screen.h"

#include "base/guarded_await.h"
#include "clientbase/ui/parc/digest_confirmation.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::DigestCandidat;

constexpr int kDigestSendSnackMs = 6000;
constexpr int kDigestSendIcone = 16;

// cle is compared as it stands with the genre of a candidate, so it must match that value exactly;
// libelle is display text.
struct DigestSendGenre {
    const char* cle; // "" for every kind
    const char* libelle;
};
// The order matters: chips are created in this order into m_puces, and afficherListe finds the key
// and label of chip i at index i of this table.
constexpr DigestSendGenre kDigestGenres[] = {
    {"", "Tous"}, {"jour", "🟢 Journée"}, {"silence", "🟠 Silencieux"}, {"jalon", "🎉 Jalons"}};

// Used for the two buttons of each row. The glyph name is copied out of its view because the theme
// callback keeps it after this function has returned.
QPushButton* digestSendPetitBouton(const QString& texte, QStringView icone, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeOutlined(b);
    const QString glyphe = icone.toString();
    theme::ZeryaTheme::follow(b, [b, glyphe] {
        b->setIcon(icons::icon(glyphe, theme::ZeryaTheme::current().onSurface, kDigestSendIcone));
    });
    return b;
}

} // namespace

// The bar and its two buttons are created before the right is checked, so the refusal page has
// them too, disabled. Everything else is built only for a user who may send.
DigestSendScreen::DigestSendScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("digestSendScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_recomposer = iconToolButton(QStringLiteral("refresh"), QStringLiteral("Recomposer (instantané en cache)"),
                                  QStringLiteral("digestSendRecomposer"), 22, this, true);
    m_interroger = iconToolButton(QStringLiteral("cloud_download"),
                                  QStringLiteral("Interroger Dosra maintenant (environ 45 s)"),
                                  QStringLiteral("digestSendInterroger"), 22, this, true);
    // The test on both flags is made here because charger has none of its own: envoyer calls it
    // while m_envoi is still true, and a test inside would block that reload.
    connect(m_recomposer, &QToolButton::clicked, this, [this] {
        if (!m_chargement && !m_envoi)
            lancer(charger(false));
    });
    connect(m_interroger, &QToolButton::clicked, this, [this] {
        if (!m_chargement && !m_envoi)
            lancer(charger(true));
    });
    lay->addWidget(digestBarre(QStringLiteral("Envoyer le résumé"), {m_recomposer, m_interroger},
                               QStringLiteral("digestSendBarre"), m_deps, this));

    m_repo = digestRepository(m_deps);
    if (!m_repo || !m_repo->mayDigest()) {
        // No load will follow on this path, so the screen must not count as loading.
        m_chargement = false;
        m_recomposer->setEnabled(false);
        m_interroger->setEnabled(false);
        lay->addWidget(digestRefus(m_repo.has_value(), QStringLiteral("digestSendRefus"), this), 1);
        return;
    }

    // One stack, three pages, of which afficher picks the current one. On the refusal path the
    // stack stays null, and afficher uses that to know there is nothing to draw.
    m_pile = new QStackedWidget(this);
    m_pile->setObjectName(QStringLiteral("digestSendPile"));
    m_pageChargement = loadingPage(m_pile, QStringLiteral("digestSendChargement"));
    m_pile->addWidget(m_pageChargement);

    m_pageErreur = new QWidget(m_pile);
    m_pageErreur->setObjectName(QStringLiteral("digestSendErreur"));
    auto* e = new QVBoxLayout(m_pageErreur);
    e->addStretch(1);
    m_texteErreur = roleLabel(QString(), QStringLiteral("digestSendErreurTexte"), m_pageErreur);
    m_texteErreur->setAlignment(Qt::AlignCenter);
    e->addWidget(m_texteErreur);
    auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), m_pageErreur);
    reessayer->setObjectName(QStringLiteral("digestSendReessayer"));
    theme::ZeryaTheme::makeOutlined(reessayer);
    theme::ZeryaTheme::follow(reessayer, [reessayer] {
        reessayer->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().onSurface, 18));
    });
    connect(reessayer, &QPushButton::clicked, this, [this] {
        if (!m_chargement && !m_envoi)
            lancer(charger(false));
    });
    e->addWidget(reessayer, 0, Qt::AlignHCenter);
    e->addStretch(1);
    m_pile->addWidget(m_pageErreur);

    // Built before the first afficher, which may go on to afficherListe and write into the labels,
    // chips and send bar created there.
    m_pageContenu = construireContenu();
    m_pile->addWidget(m_pageContenu);
    lay->addWidget(m_pile, 1);
    afficher();

    // After the first frame.
    QTimer::singleShot(0, this, [this] { lancer(charger(false)); });
}

DigestSendScreen::~DigestSendScreen() = default;

// A QCoro task starts running when it is called, up to its first wait. By the time it arrives here
// charger has already raised its flag and redrawn the screen; connect only keeps an end callback,
// which has nothing to do.
void DigestSendScreen::lancer(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

// Lays out the header, the scrolling list and the send bar, but puts no data in them: counts,
// labels, rows and enabled states are filled in by afficherListe.
QWidget* DigestSendScreen::construireContenu()
{
    auto* page = new QWidget(m_pile);
    page->setObjectName(QStringLiteral("digestSendContenu"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The header.
    auto* entete = new QWidget(page);
    entete->setObjectName(QStringLiteral("digestSendEntete"));
    auto* h = new QVBoxLayout(entete);
    h->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::s);
    h->setSpacing(theme::space::s);
    m_intro = styledLabel(QString(), QStringLiteral("digestSendIntro"), entete, theme::text::hint, 400, {}, true);
    h->addWidget(m_intro);
    m_horloge = new QWidget(entete);
    auto* horloge = new QHBoxLayout(m_horloge);
    horloge->setContentsMargins(0, 0, 0, 0);
    horloge->setSpacing(theme::space::xs);
    horloge->addWidget(icons::glyphLabel(u"schedule", QColor(), 14, m_horloge));
    m_texteHorloge = styledLabel(QString(), QStringLiteral("digestSendHorloge"), m_horloge, theme::text::hint, 400,
                                 {}, true);
    horloge->addWidget(m_texteHorloge, 1);
    h->addWidget(m_horloge);

    auto* defilePuces = new QScrollArea(entete);
    defilePuces->setObjectName(QStringLiteral("digestSendPuces"));
    defilePuces->setFrameShape(QFrame::NoFrame);
    defilePuces->setWidgetResizable(true);
    auto* puces = new QWidget(defilePuces);
    auto* rangPuces = new QHBoxLayout(puces);
    rangPuces->setContentsMargins(0, 0, 0, 0);
    rangPuces->setSpacing(theme::space::s);
    for (const DigestSendGenre& g : kDigestGenres) {
        // The key is captured by value in the click handler below, so each chip filters on its own
        // kind. The object name cannot end in an empty key, hence "tous" for the first one.
        const QString cle = QString::fromLatin1(g.cle);
        auto* puce = new QPushButton(puces);
        puce->setObjectName(QStringLiteral("digestSendPuce_") + (cle.isEmpty() ? QStringLiteral("tous") : cle));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        connect(puce, &QPushButton::clicked, this, [this, cle] { choisirGenre(cle); });
        rangPuces->addWidget(puce);
        m_puces << puce;
    }
    rangPuces->addStretch(1);
    defilePuces->setWidget(puces);
    // A scroll area expands in both directions by default. The fixed height keeps the strip to one
    // row of chips and leaves the remaining space to the list.
    defilePuces->setFixedHeight(puces->sizeHint().height() + theme::space::xs);
    StripScroller::install(defilePuces);
    h->addWidget(defilePuces);

    auto* rangRecherche = new QHBoxLayout;
    rangRecherche->setSpacing(theme::space::s);
    // The field passes its text to chercher, which filters the candidates already loaded; no call
    // to the cloud is made while typing.
    m_recherche = new ZeryaSearchField([this](const QString& texte) { chercher(texte); },
                                       QStringLiteral("Entreprise, numéro, e-mail…"), {}, {}, entete);
    m_recherche->setObjectName(QStringLiteral("digestSendRecherche"));
    rangRecherche->addWidget(m_recherche, 1);
    m_tout = new QPushButton(QStringLiteral("Tout"), entete);
    m_tout->setObjectName(QStringLiteral("digestSendTout"));
    m_tout->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::makeTextButton(m_tout);
    connect(m_tout, &QPushButton::clicked, this, [this] { toutOuAucun(); });
    rangRecherche->addWidget(m_tout);
    h->addLayout(rangRecherche);
    v->addWidget(entete);
    v->addWidget(theme::ZeryaTheme::divider(page));

    // The list, or what stands for it.
    auto* defile = new QScrollArea(page);
    defile->setObjectName(QStringLiteral("digestSendListe"));
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    m_lignes = new QWidget(defile);
    auto* colonne = new QVBoxLayout(m_lignes);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_vide = roleLabel(QString(), QStringLiteral("digestSendVide"), m_lignes, theme::TextRole::muted);
    m_vide->setAlignment(Qt::AlignCenter);
    m_vide->setMargin(theme::space::xl);
    colonne->addWidget(m_vide);
    // The rows have a layout of their own inside the column. afficherListe can then clear them
    // without removing the empty-list label above or the stretch below, which are created once.
    m_layoutLignes = new QVBoxLayout;
    m_layoutLignes->setSpacing(0);
    colonne->addLayout(m_layoutLignes);
    colonne->addStretch(1);
    defile->setWidget(m_lignes);
    v->addWidget(defile, 1);

    // The send bar.
    m_barre = new QFrame(page);
    m_barre->setObjectName(QStringLiteral("digestSendBarreEnvoi"));
    theme::ZeryaTheme::styleWith(m_barre, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#digestSendBarreEnvoi{background:%1;border-top:1px solid %2;}")
            .arg(theme::css(t.surface), theme::css(t.divider));
    });
    auto* b = new QHBoxLayout(m_barre);
    b->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    b->setSpacing(theme::space::s);
    m_compteSelection = styledLabel(QString(), QStringLiteral("digestSendCompte"), m_barre, theme::text::body, 700);
    b->addWidget(m_compteSelection, 1);
    struct Canal {
        const char* code;
        const char* libelle;
    };
    constexpr Canal canaux[] = {{"whatsapp", "WhatsApp"}, {"email", "E-mail"}, {"les_deux", "Les deux"}};
    for (const Canal& c : canaux) {
        const QString code = QString::fromLatin1(c.code);
        auto* bouton = new QPushButton(QString::fromUtf8(c.libelle), m_barre);
        bouton->setObjectName(QStringLiteral("digestSendBarre_") + code);
        bouton->setCursor(Qt::PointingHandCursor);
        if (code == u"whatsapp") {
            theme::ZeryaTheme::styleWith(bouton, [](const theme::ThemeData&) {
                // Mind the numbering: the calls fill %1 (background) and %2 (radius), then the
                // last arg fills %3 (disabled background) and %4 (text colour), although %4 comes
                // earlier in the sheet.
                return QStringLiteral("QPushButton{background:%1;color:%4;border:none;border-radius:%2px;"
                                      "padding:6px 14px;}QPushButton:disabled{background:%3;}")
                    .arg(theme::css(theme::successGreen()))
                    .arg(theme::radius::l)
                    .arg(theme::css(theme::ZeryaTheme::current().divider), theme::css(theme::onBrandRed()));
            });
        } else {
            theme::ZeryaTheme::makeOutlined(bouton);
        }
        // The selection is copied into the task at the moment of the click, so ticks changed while
        // the question is open do not alter who receives this sending.
        connect(bouton, &QPushButton::clicked, this, [this, code] { lancer(envoyer(m_selection, code)); });
        b->addWidget(bouton);
        m_boutonsBarre << bouton;
    }
    v->addWidget(m_barre);
    return page;
}

// Worked out afresh from the candidates, the kind and the search text at each call. Nothing is
// cached, so there is no second list to keep in step when one of the three changes.
QList<DigestCandidat> DigestSendScreen::filtres() const
{
    return models::filtrerCandidats(m_candidats, m_genre, m_requete);
}

// The selection is not touched: clients ticked under one kind remain selected under another, even
// when their rows are no longer shown, and the bar still counts them and sends to them.
void DigestSendScreen::choisirGenre(const QString& genre)
{
    m_genre = genre;
    afficher();
}

void DigestSendScreen::chercher(const QString& texte)
{
    // Stored trimmed and in lower case, so "  Kin " becomes "kin" and a text made of spaces
    // becomes empty.
    m_requete = texte.trimmed().toLower();
    afficher();
}

// Keeps each id at most once in the selection, in the order of ticking. This matters because the
// size of the list is shown as the number of clients, in the bar and in the question.
void DigestSendScreen::basculerCandidat(const QString& id, bool coche)
{
    if (coche && !m_selection.contains(id))
        m_selection.append(id);
    else if (!coche)
        m_selection.removeAll(id);
    afficher();
}

void DigestSendScreen::toutOuAucun()
{
    // Works on the clients that pass the current filters, not on the whole list. The result
    // replaces the selection.
    m_selection = models::basculerTout(filtres(), m_selection);
    afficher();
}

// Draws the whole screen from the members; every change of state ends with a call to it. Loading
// comes before an error, and an error before the list, so a reload hides the message of the
// previous failure at once.
void DigestSendScreen::afficher()
{
    if (!m_pile)
        return;
    // Either activity blocks both refresh buttons, so a list is not replaced by hand in the middle
    // of a sending.
    const bool occupe = m_chargement || m_envoi;
    m_recomposer->setEnabled(!occupe);
    m_interroger->setEnabled(!occupe);
    if (m_chargement) {
        m_pile->setCurrentWidget(m_pageChargement);
    } else if (!m_erreur.isEmpty()) {
        m_texteErreur->setText(m_erreur);
        m_pile->setCurrentWidget(m_pageErreur);
    } else {
        m_pile->setCurrentWidget(m_pageContenu);
        // The list is rebuilt only when it is the page shown. Changes made during a load are
        // therefore drawn by the afficher that ends the load.
        afficherListe();
    }
    emit affiche();
}

void DigestSendScreen::afficherListe()
{
    // The total before any filter. The introduction and the chips count on this full list, so
    // typing a search shortens the rows but leaves those numbers unchanged.
    const qsizetype n = m_candidats.size();
    m_intro->setText(QStringLiteral("%1 client(s) ont quelque chose à recevoir aujourd'hui. Le texte affiché est celui "
                                    "qui partira, mot pour mot — aucun montant n'y figure jamais.")
                         .arg(n));
    // Without a known age the whole clock line disappears. An age of 0 reads as just now; 12 gives
    // "il y a 12 min".
    m_horloge->setVisible(m_age.has_value());
    if (m_age)
        m_texteHorloge->setText(*m_age == 0 ? QStringLiteral("Chiffres Dosra à l'instant.")
                                            : QStringLiteral("Chiffres Dosra d'il y a %1 min — le nuage en haut à "
                                                             "droite les rafraîchit (environ 45 s).")
                                                  .arg(*m_age));
    // With three "jour" and two "silence" candidates the chips read Tous (5), Journée (3),
    // Silencieux (2) and Jalons (0), after their symbols.
    for (int i = 0; i < m_puces.size(); ++i) {
        const QString cle = QString::fromLatin1(kDigestGenres[i].cle);
        qsizetype compte = n;
        if (!cle.isEmpty())
            compte = std::count_if(m_candidats.cbegin(), m_candidats.cend(),
                                   [&cle](const DigestCandidat& c) { return c.genre == cle; });
        m_puces.at(i)->setText(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kDigestGenres[i].libelle)).arg(compte));
        // Needed on each pass: a click on the chip already chosen unticks it in Qt although the
        // kind is unchanged, and this ticks it again. setChecked does not emit clicked, so
        // choisirGenre is not called back.
        m_puces.at(i)->setChecked(cle == m_genre);
    }
    m_recherche->setTrailing(false, !m_requete.isEmpty());

    const QList<DigestCandidat> montres = filtres();
    // The label tells what the next click will do to the rows on show: "Aucun" once they are all
    // selected, "Tout" otherwise. With no row to act on, the button is disabled just after.
    m_tout->setText(models::tousSelectionnes(montres, m_selection) ? QStringLiteral("Aucun") : QStringLiteral("Tout"));
    m_tout->setEnabled(!montres.isEmpty());

    // The old rows go before the new ones are added; otherwise each redraw would append a second
    // copy of the list.
    clearLayout(m_layoutLignes);
    // Two reasons for an empty list, two texts: nobody has anything to receive today, or the
    // filters leave no one. When rows exist the label keeps its old text and is simply hidden.
    if (m_candidats.isEmpty())
        m_vide->setText(QStringLiteral("Personne n'a de résumé à recevoir aujourd'hui. C'est normal en début de "
                                       "journée : le message se compose sur l'activité déjà enregistrée."));
    else if (montres.isEmpty())
        m_vide->setText(QStringLiteral("Aucun client ne correspond."));
    m_vide->setVisible(montres.isEmpty());
    for (qsizetype i = 0; i < montres.size(); ++i) {
        // Dividers go between rows and not before the first, so three rows get two.
        if (i > 0)
            m_layoutLignes->addWidget(theme::ZeryaTheme::divider(m_lignes));
        m_layoutLignes->addWidget(ligne(montres.at(i), m_lignes));
    }

    // The bar exists only while someone is selected, so its buttons cannot start a sending with no
    // recipient; envoyer checks this as well.
    m_barre->setVisible(!m_selection.isEmpty());
    m_compteSelection->setText(QStringLiteral("%1 sélectionné(s)").arg(m_selection.size()));
    for (QPushButton* b : m_boutonsBarre)
        b->setEnabled(!m_envoi);
}

// Builds one row from a candidate. The row keeps no state of its own: it is thrown away and made
// again at each redraw, and what must last is in m_selection, m_envoi and the candidate.
QWidget* DigestSendScreen::ligne(const DigestCandidat& c, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("digestSendLigne"));
    ligne->setProperty("candidatId", c.id);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(theme::space::s, theme::space::s, theme::space::l, theme::space::s);
    h->setSpacing(theme::space::s);
    auto* coche = new QCheckBox(ligne);
    coche->setObjectName(QStringLiteral("digestSendCoche"));
    coche->setChecked(m_selection.contains(c.id));
    // c refers to an element of the filtered list, which is local to afficherListe and gone once
    // the rows are drawn. The click handlers outlive it and therefore capture this copy of the id.
    const QString id = c.id;
    connect(coche, &QCheckBox::clicked, this, [this, id](bool on) {
        // Drawn again after the current click has ended.
        QTimer::singleShot(0, this, [this, id, on] { basculerCandidat(id, on); });
    });
    h->addWidget(coche, 0, Qt::AlignTop);

    auto* v = new QVBoxLayout;
    v->setSpacing(theme::space::xxs);
    auto* titre = new QHBoxLayout;
    // A client without a name is shown by number: a phone stored as "243" would read "+243".
    auto* nom = new ElidedLabel(c.nom.isEmpty() ? QLatin1Char('+') + c.phone : c.nom, ligne);
    nom->setObjectName(QStringLiteral("digestSendNom"));
    QFont f = nom->font();
    f.setBold(true);
    nom->setFont(f);
    titre->addWidget(nom, 1);
    titre->addWidget(styledLabel(models::libelleGenre(c.genre), QStringLiteral("digestSendGenre"), ligne,
                                 theme::text::hint));
    v->addLayout(titre);
    auto* details = new ElidedLabel(models::detailsCandidat(c), ligne);
    details->setObjectName(QStringLiteral("digestSendDetails"));
    theme::ZeryaTheme::setTextRole(details, theme::TextRole::hint);
    // A candidate with no details gets no blank line between name and message.
    details->setVisible(!details->text().isEmpty());
    v->addWidget(details);
    QLabel* corps = styledLabel(c.corps, QStringLiteral("digestSendCorps"), ligne, theme::text::label);
    // The message can be selected with the mouse and copied.
    corps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(corps);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(theme::space::s);
    // An earlier sending by this channel changes only the text and the icon. The button stays
    // usable, so the same message can be sent again after the question.
    QPushButton* wa = digestSendPetitBouton(c.dejaWa ? QStringLiteral("WhatsApp ✓") : QStringLiteral("WhatsApp"),
                                            c.dejaWa ? u"done_all" : u"chat", QStringLiteral("digestSendWhatsapp"),
                                            ligne);
    // Redrawn when m_envoi changes, so all rows are blocked during a sending and not just the one
    // clicked. A client who cannot be reached by this channel stays blocked afterwards too.
    wa->setEnabled(!m_envoi && c.whatsappPossible);
    connect(wa, &QPushButton::clicked, this, [this, id] { lancer(envoyer({id}, QStringLiteral("whatsapp"))); });
    QPushButton* mail = digestSendPetitBouton(c.dejaMail ? QStringLiteral("E-mail ✓") : QStringLiteral("E-mail"),
                                              c.dejaMail ? u"done_all" : u"alternate_email",
                                              QStringLiteral("digestSendEmail"), ligne);
    mail->setEnabled(!m_envoi && c.emailPossible());
    // A list of one id goes through the same envoyer as the bar, with the same question. It
    // ignores the ticks of other rows, but a successful sending clears them all the same.
    connect(mail, &QPushButton::clicked, this, [this, id] { lancer(envoyer({id}, QStringLiteral("email"))); });
    boutons->addWidget(wa);
    boutons->addWidget(mail);
    boutons->addStretch(1);
    v->addLayout(boutons);
    h->addLayout(v, 1);
    return ligne;
}

// frais is handed to the repository: false for the cached snapshot, true to question Dosra anew,
// which the tooltip puts at about 45 s. Callers make sure no other load is running.
QCoro::Task<void> DigestSendScreen::charger(bool frais)
{
    if (!m_repo || !m_repo->mayDigest())
        co_return;
    const data::DigestRepository repo = *m_repo;
    QPointer<DigestSendScreen> self(this);
    // Flag up, old error cleared, then drawn, all before the call, so the waiting page is already
    // there while the answer is pending.
    m_chargement = true;
    m_erreur.clear();
    afficher();
    QCoro::Task<models::ListeDigest> appel = repo.candidats(frais);
    // Remains empty if the call throws. An empty list of candidates is a valid answer and is still
    // told apart from a failure.
    std::optional<models::ListeDigest> liste;
    QString texte;
    try {
        liste = co_await std::move(appel);
    } catch (...) {
        // Logged even once the screen is gone.
        texte = digestEchec(std::current_exception(), QStringLiteral("liste non chargée"), nullptr);
    }
    // Up to here the code used local variables only; from here on it writes members, so the screen
    // must still exist.
    endIfGone(self);
    if (liste) {
        // The candidates and the age of their figures are replaced together, so the clock line
        // describes the list on show. After a failure both keep their former values behind the
        // error page.
        m_candidats = liste->candidats;
        m_age = liste->instantaneAge;
    } else {
        m_erreur = texte;
    }
    m_chargement = false;
    afficher();
}

// Both arguments are taken by value, as the coroutine uses them after the question and after the
// click handler has returned. m_selection itself can change or be cleared without affecting ids.
QCoro::Task<void> DigestSendScreen::envoyer(QStringList ids, QString canal)
{
    if (ids.isEmpty() || m_envoi || !m_repo || !m_repo->mayDigest())
        co_return;
    QCoro::Task<bool> question = confirmerEnvoiDigest(
        this, QStringLiteral("digestSendConfirmation"), QStringLiteral("Envoyer à %1 client(s) ?").arg(ids.size()),
        QStringLiteral("Le message partira %1, tout de suite, vers de VRAIS clients. Les clients désabonnés sont exclus "
                       "d'office — ce bouton ne peut pas les forcer.")
            .arg(models::phraseCanal(canal)));
    const bool oui = co_await guarded(this, std::move(question));
    // m_envoi is tested a second time because it is raised only after the answer: another sending
    // may have begun while the question was open, and this one then gives way.
    if (!oui || m_envoi)
        co_return;
    const data::DigestRepository repo = *m_repo;
    QPointer<DigestSendScreen> self(this);
    QPointer<QWidget> fenetre(window());
    // Raised and drawn before the call, which disables the send buttons of the rows and the bar
    // for as long as the sending lasts.
    m_envoi = true;
    afficher();
    QCoro::Task<models::EnvoiDigest> appel = repo.envoyer(ids, canal);
    // Set only when the call has returned. It may still report failures for some clients: one
    // failure among several is enough for the message to appear as partial instead of successful.
    std::optional<models::EnvoiDigest> envoi;
    try {
        envoi = co_await std::move(appel);
    } catch (...) {
        digestEchec(std::current_exception(), QStringLiteral("envoi non abouti"), fenetre);
    }
    // Said over the window even once the screen is gone.
    if (envoi && fenetre)
        SnackBar::showMessage(fenetre, models::texteEnvoiDigest(envoi->whatsapp, envoi->email, envoi->echecs),
                              envoi->echecs > 0 ? SnackKind::Partial : SnackKind::Success, kDigestSendSnackMs, true);
    endIfGone(self);
    if (envoi) {
        // Done only after an answer. If the call itself failed, the ticks stay in place and the
        // user can try again without selecting everyone anew.
        m_selection.clear();
        // The reload runs with m_envoi still true, so the refresh buttons stay blocked from the
        // sending to the end of the new list.
        QCoro::Task<void> rechargement = charger(false);
        co_await std::move(rechargement);
    }
    // The last redraw inside charger still saw m_envoi true and built the rows with their buttons
    // disabled. Lowering the flag and drawing once more is what makes them usable again.
    m_envoi = false;
    afficher();
}

QWidget* creerDigestSendScreen(const ScreenArgs& args, QWidget* parent)
{
    return new DigestSendScreen(digestDeps(args), parent);
}

} // namespace zerya::ui
