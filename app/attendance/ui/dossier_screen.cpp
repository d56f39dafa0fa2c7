/*
 * Shows one worker's conduct notes as cards and lets the signed-in user add another. The
 * constructor subscribes to the repository's list; each delivery replaces m_notes, rebuilds the
 * page through afficher and then emits recu. The button runs noter, which waits for the sheet
 * built by dossierSheet, drops a blank text and writes the note through the same repository. noter
 * leaves m_notes alone, so the display changes only when the subscription delivers a list. Without
 * a tenant id there is neither repository nor subscription: the loading page stays and noter ends
 * in a message.
 */
#include "attendance/ui/dossier_screen.h"

#include "attendance/data/presence_repository.h"
#include "attendance/models/message_presence.h"
#include "attendance/ui/journee_view.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Dark orange and dark green of blames and congratulations.
constexpr int kDossierIconeVide = 46;
constexpr int kDossierIcone = 18;
// Room left at the end of the list for the floating button.
constexpr int kDossierPiedListe = 88;
// Bounds of the text field's height, in lines of its font; dossierLignesEnPixels turns them into
// pixels.
constexpr int kDossierNoteLignesMin = 4;
constexpr int kDossierNoteLignesMax = 10;

struct DossierLook {
    QColor couleur;
    QString icone;
    QString libelle;
};

// Any type other than "blame" and "felicitation" reads as an observation, so an unknown stored
// value still gets a card. The invalid QColor returned there means no colour of its own; carte
// replaces it with the theme's hint colour.
DossierLook dossierLook(const QString& type)
{
    if (type == u"blame")
        return {theme::overOrange(), QStringLiteral("gavel"), QStringLiteral("Blâme")};
    if (type == u"felicitation")
        return {theme::successGreen(), QStringLiteral("emoji_events"), QStringLiteral("Félicitation")};
    return {QColor(), QStringLiteral("note"), QStringLiteral("Observation")};
}

// Height of the given number of text lines plus the frame and an inner margin, top and bottom.
// With a line spacing of 20, a frame of 1 and a margin of 8, 4 lines take 20 * 4 + 2 * (1 + 8) =
// 98 pixels.
int dossierLignesEnPixels(const QPlainTextEdit* champ, int lignes)
{
    return champ->fontMetrics().lineSpacing() * lignes + 2 * (champ->frameWidth() + theme::space::s);
}

// The sheet's content.
QWidget* dossierSheet(ZeryaSheet& sheet, const QString& nom)
{
    auto* contenu = new QWidget(&sheet);
    contenu->setObjectName(QStringLiteral("ajouterNote"));
    auto* lay = new QVBoxLayout(contenu);
    lay->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    lay->setSpacing(theme::space::m);
    lay->addWidget(presenceTexte(QStringLiteral("Noter au dossier — ") + nom, QStringLiteral("ajouterNoteTitre"),
                                 contenu, theme::text::subtitle, 700));

    auto* types = new QHBoxLayout;
    types->setSpacing(0);
    auto* groupe = new QButtonGroup(contenu);
    // Exclusive, so that checking one type unchecks the others; the observation checked below
    // gives the group a selection from the start.
    groupe->setExclusive(true);
    for (const QString& type : {QStringLiteral("observation"), QStringLiteral("felicitation"), QStringLiteral("blame")}) {
        const DossierLook look = dossierLook(type);
        auto* b = new QPushButton(look.libelle, contenu);
        b->setObjectName(QStringLiteral("ajouterNoteType_") + type);
        // The click handler of valider reads the type back from this property, so its values must
        // be ones that dossierLook knows.
        b->setProperty("type", type);
        b->setCheckable(true);
        b->setChecked(type == u"observation");
        b->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(b, choiceChipStyle);
        // The icon is painted in a theme colour that no style sheet can change, hence a callback
        // that reads the current theme. look lives for one turn of the loop, so its icon name is
        // copied.
        theme::ZeryaTheme::follow(b, [b, icone = look.icone] {
            b->setIcon(icons::icon(icone, theme::ZeryaTheme::current().onSurface, kDossierIcone));
        });
        groupe->addButton(b);
        types->addWidget(b, 1);
    }
    lay->addLayout(types);

    auto* champ = new QPlainTextEdit(contenu);
    champ->setObjectName(QStringLiteral("ajouterNoteTexte"));
    champ->setPlaceholderText(QStringLiteral("Les faits, avec leurs dates."));
    champ->setInputMethodHints(Qt::ImhPreferUppercase);
    champ->setMinimumHeight(dossierLignesEnPixels(champ, kDossierNoteLignesMin));
    champ->setMaximumHeight(dossierLignesEnPixels(champ, kDossierNoteLignesMax));
    theme::ZeryaTheme::styleWith(champ, [](const theme::ThemeData& t) {
        return QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: %2px; padding: %3px; }"
                              "QPlainTextEdit:focus { border-color: %4; }")
            .arg(theme::css(t.hint))
            .arg(theme::radius::s)
            .arg(theme::space::xs)
            .arg(theme::css(t.primary));
    });
    lay->addWidget(champ);
    // Deferred to the event loop, so that this function has returned its widget before the focus
    // is asked for; a field destroyed before then cancels the call.
    QTimer::singleShot(0, champ, [champ] { champ->setFocus(Qt::OtherFocusReason); });

    auto* info = new QFrame(contenu);
    info->setObjectName(QStringLiteral("ajouterNoteInfo"));
    // QLabel derives from QFrame, so a selector without the object name would tint the label
    // inside as well.
    info->setStyleSheet(QStringLiteral("QFrame#ajouterNoteInfo { background: %1; border-radius: %2px; }")
                            .arg(theme::css(theme::brandRed(0.06)))
                            .arg(theme::radius::l));
    auto* infoLay = new QHBoxLayout(info);
    infoLay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    infoLay->addWidget(icons::glyphLabel(u"info_outline", QColor(), kDossierIcone, info), 0, Qt::AlignTop);
    QLabel* avis = presenceTexte(
        QStringLiteral("Cette note portera votre nom et sa date, et ne s'efface pas. Écrivez des faits vérifiables : "
                       "« trois retards les 3, 7 et 12 » tient devant l'inspection du travail ; « manque de sérieux » "
                       "ne tient nulle part."),
        QStringLiteral("ajouterNoteAvis"), info, theme::text::hint, 400, {}, true);
    infoLay->addWidget(avis, 1);
    lay->addWidget(info);

    auto* valider = new QPushButton(QStringLiteral("Noter au dossier"), contenu);
    valider->setObjectName(QStringLiteral("ajouterNoteValider"));
    theme::ZeryaTheme::makeRaised(valider);
    lay->addWidget(valider);
    // The text leaves untrimmed and may be blank: noter does the filtering. The map's keys must
    // match those ajouterNote reads.
    QObject::connect(valider, &QPushButton::clicked, &sheet, [&sheet, champ, groupe] {
        const QAbstractButton* choisi = groupe->checkedButton();
        sheet.pop(QVariantMap{{QStringLiteral("texte"), champ->toPlainText()},
                              {QStringLiteral("type"), choisi ? choisi->property("type").toString()
                                                              : QStringLiteral("observation")}});
    });
    lay->addStretch(1);
    return contenu;
}

} // namespace

DossierScreen::DossierScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("dossierScreen"));
    m_racine = new QVBoxLayout(this);
    m_racine->setContentsMargins(0, 0, 0, 0);
    m_racine->setSpacing(0);
    auto* barre = new ZeryaAppBar(QStringLiteral("Dossier — ") + m_deps.travailleur.nom, {}, nullptr,
                                  m_deps.avecRetour, this);
    barre->setObjectName(QStringLiteral("dossierAppBar"));
    if (m_deps.context.tenant)
        barre->followWorkspace(m_deps.context.tenant);
    connect(barre, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    m_racine->addWidget(barre);
    const PageBody corps = pageBody(this, QStringLiteral("dossierChargement"));
    m_pile = corps.stack;
    m_racine->addWidget(corps.widget, 1);

    m_noter = new QPushButton(QStringLiteral("Noter"), this);
    m_noter->setObjectName(QStringLiteral("dossierNoter"));
    theme::ZeryaTheme::makeRaised(m_noter);
    theme::ZeryaTheme::follow(m_noter, [b = m_noter] {
        b->setIcon(icons::icon(u"note_add", theme::ZeryaTheme::current().onPrimary, kDossierIcone + 2));
    });
    connect(m_noter, &QPushButton::clicked, this, [this] { QCoro::connect(noter(), this, [] {}); });
    // The button floats over the content; the bottom margin kDossierPiedListe in afficher lets the
    // last card scroll clear of it.
    placeFloatingButton(corps.grid, m_noter);

    // No user and a user without a tenant are treated alike: both give an empty id and leave
    // m_repo null.
    const QString tid = m_deps.user ? m_deps.user->tenantId : QString();
    if (!tid.isEmpty()) {
        m_repo = std::make_shared<const data::PresenceRepository>(tid, m_deps.documents, m_deps.client);
        // The handler captures this, and m_abonnement keeps the subscription as a member of the
        // screen. recu goes out last, so a receiver finds notes() and the page already up to date.
        m_abonnement = m_repo->watchConduite(m_deps.travailleur.id).listen(
            [this](const QList<models::NoteConduite>& notes) {
                m_notes = notes;
                afficher();
                emit recu();
            });
    }
}

// Members go in reverse order of declaration, so m_abonnement is destroyed before m_notes, which
// its handler writes, and before m_repo.
DossierScreen::~DossierScreen() = default;

// Builds the whole page for m_notes, then swaps it for whatever the stack holds. An empty list
// gives the explanatory page; otherwise the cards keep the order of the list received, under a
// banner when there are blames.
void DossierScreen::afficher()
{
    if (!m_notes)
        return; // the body's loading page
    QWidget* contenu = nullptr;
    if (m_notes->isEmpty()) {
        contenu = new QWidget(this);
        contenu->setObjectName(QStringLiteral("dossierVide"));
        auto* lay = new QVBoxLayout(contenu);
        lay->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
        lay->setSpacing(theme::space::s);
        // One share of the free height above and two below put the message a third of the way
        // down: 300 spare pixels split into 100 and 200.
        lay->addStretch(1);
        lay->addWidget(icons::glyphLabel(u"folder_open", QColor(), kDossierIconeVide, contenu), 0, Qt::AlignHCenter);
        QLabel* titre = presenceTexte(QStringLiteral("Dossier vide"), QStringLiteral("dossierVideTitre"), contenu,
                                      theme::text::subtitle - 1, 600);
        titre->setAlignment(Qt::AlignCenter);
        lay->addWidget(titre);
        QLabel* texte = presenceTexte(
            QStringLiteral("Blâmes, félicitations, observations. Ce qui est noté ici porte son auteur et sa date, et "
                           "peut être produit plus tard — écrivez donc des faits, pas des appréciations."),
            QStringLiteral("dossierVideTexte"), contenu, theme::text::hint, 400, {}, true);
        texte->setAlignment(Qt::AlignCenter);
        lay->addWidget(texte);
        lay->addStretch(2);
    } else {
        auto* defile = new QScrollArea(this);
        defile->setObjectName(QStringLiteral("dossierListe"));
        defile->setWidgetResizable(true);
        defile->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget(defile);
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, kDossierPiedListe);
        lay->setSpacing(theme::space::s);
        // Counted before any card is laid out because the banner goes above them. 0 blames show no
        // banner, 1 gives "Un blâme au dossier." and 3 give "3 blâmes au dossier."
        int blames = 0;
        for (const models::NoteConduite& n : *m_notes)
            if (n.type == u"blame")
                ++blames;
        if (blames > 0) {
            const QColor orange = theme::overOrange();
            auto* bandeau = new QFrame(page);
            bandeau->setObjectName(QStringLiteral("dossierBandeau"));
            QColor teinte = orange;
            teinte.setAlphaF(0.10f);
            bandeau->setStyleSheet(QStringLiteral("QFrame#dossierBandeau { background: %1; border-radius: %2px; }")
                                       .arg(theme::css(teinte))
                                       .arg(theme::radius::l));
            auto* bl = new QHBoxLayout(bandeau);
            bl->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
            bl->addWidget(icons::glyphLabel(u"gavel", orange, kDossierIcone + 2, bandeau));
            bl->addWidget(presenceTexte(blames == 1 ? QStringLiteral("Un blâme au dossier.")
                                                    : QString::number(blames) + QStringLiteral(" blâmes au dossier."),
                                        QStringLiteral("dossierBandeauTexte"), bandeau, theme::text::label, 600),
                          1);
            lay->addWidget(bandeau);
        }
        for (const models::NoteConduite& n : *m_notes)
            lay->addWidget(carte(n, page));
        lay->addStretch(1);
        defile->setWidget(readableColumn(page, defile));
        contenu = defile;
    }
    // The list before goes, loading page included.
    while (m_pile->count() > 0) {
        // Index 0 at each turn, since removal shifts the other pages down. removeWidget only takes
        // the page out of the stack and leaves it alive, so it is detached here, which hides it,
        // and deleted once control is back in the event loop.
        QWidget* avant = m_pile->widget(0);
        m_pile->removeWidget(avant);
        avant->setParent(nullptr);
        avant->deleteLater();
    }
    // The stack is empty at this point, and QStackedWidget makes the first widget added to an
    // empty stack the current one, so no setCurrentWidget is needed.
    m_pile->addWidget(contenu);
}

QWidget* DossierScreen::carte(const models::NoteConduite& note, QWidget* parent) const
{
    const DossierLook look = dossierLook(note.type);
    const QColor couleur = look.couleur.isValid() ? look.couleur : theme::ZeryaTheme::current().hint;
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("dossierCarte"));
    carte->setProperty("type", note.type);
    QColor fond = couleur;
    fond.setAlphaF(0.07f);
    QColor trait = couleur;
    trait.setAlphaF(0.35f);
    carte->setStyleSheet(QStringLiteral("QFrame#dossierCarte { background: %1; border: 1px solid %2;"
                                        " border-radius: %3px; }")
                             .arg(theme::css(fond), theme::css(trait))
                             .arg(theme::radius::l));
    auto* lay = new QVBoxLayout(carte);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::xs);
    auto* tete = new QHBoxLayout;
    tete->setSpacing(theme::space::xs);
    tete->addWidget(icons::glyphLabel(look.icone, couleur, kDossierIcone, carte));
    QLabel* libelle = presenceTexte(look.libelle, QStringLiteral("dossierCarteType"), carte, theme::text::hint, 700,
                                    couleur);
    tete->addWidget(libelle, 1);
    // A note without a time gets an empty date label, since at is optional and must be tested
    // before it is read.
    tete->addWidget(presenceTexte(note.at ? models::jourEnLettres(note.at->date()) : QString(),
                                  QStringLiteral("dossierCarteDate"), carte, theme::text::caption, 400, {}, true));
    lay->addLayout(tete);
    QLabel* texte = presenceTexte(note.texte, QStringLiteral("dossierCarteTexte"), carte, theme::text::label);
    lay->addWidget(texte);
    if (!note.parNom.isEmpty())
        lay->addWidget(presenceTexte(QStringLiteral("Noté par ") + note.parNom, QStringLiteral("dossierCarteAuteur"),
                                     carte, theme::text::caption, 400, {}, true, true));
    return carte;
}

// nom is taken by value so that it lives in the coroutine's frame while the sheet is open; the
// builder holds its own copy.
QCoro::Task<std::optional<DossierScreen::NoteSaisie>> DossierScreen::ajouterNote(QWidget* from, QString nom)
{
    SheetBuilder builder = [nom](ZeryaSheet& sheet) { return dossierSheet(sheet, nom); };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    const QVariant valeur = co_await showZeryaSheet(from, builder, options);
    // An invalid QVariant means the sheet closed without valider, which pops a map.
    if (!valeur.isValid())
        co_return std::nullopt;
    const QVariantMap m = valeur.toMap();
    co_return NoteSaisie{m.value(QStringLiteral("texte")).toString(), m.value(QStringLiteral("type")).toString()};
}

QCoro::Task<void> DossierScreen::noter()
{
    const std::optional<NoteSaisie> saisie = co_await guarded(this, ajouterNote(this, m_deps.travailleur.nom));
    // A dismissed sheet and a text made only of spaces or line breaks both end here, without a
    // message.
    if (!saisie || saisie->texte.trimmed().isEmpty())
        co_return;
    if (!m_repo) {
        SnackBar::showMessage(this, QStringLiteral("Entreprise inconnue."));
        co_return;
    }
    const QString parNom = m_deps.user ? m_deps.user->displayName : QString();
    const QString parUid = m_deps.user ? m_deps.user->uid : QString();
    const QString texte = saisie->texte.trimmed();
    QCoro::Task<void> note =
        m_repo->noterConduite(m_deps.travailleur.nom, parNom, texte, m_deps.travailleur.id, saisie->type, parUid);
    const auto fait = co_await attempt(this, std::move(note));
    // Success shows nothing here: the new card comes with a list delivered by the subscription.
    if (!fait)
        SnackBar::showMessage(this, models::echecPresence(fait.error()));
}

// deps.documents and deps.client keep their defaults. A missing parameter reads as an empty
// string, and without an auth controller the user is none, so the screen stays on its loading
// page.
QWidget* creerDossierScreen(const ScreenArgs& args, QWidget* parent)
{
    DossierScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.travailleur.id = args.params.value(QStringLiteral("travailleurId")).toString();
    deps.travailleur.nom = args.params.value(QStringLiteral("nom")).toString();
    deps.avecRetour = args.showBack;
    deps.onBack = args.onBack;
    return new DossierScreen(std::move(deps), parent);
}

} // namespace zerya::ui
