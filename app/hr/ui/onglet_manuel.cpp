/*
 * Shows a tenant's procedures manual as a scrolling page: a sending card, a first-import box while
 * there are no articles, and otherwise a count line, a search field and painted article cards.
 * GestionManuel runs the flows and holds the busy state; the tab gives it callbacks for its
 * questions and listens to its signals. Received articles go into the model first, then montrer()
 * redraws from the model and ajusterListe() fixes the list's height. User actions return tasks
 * that lancer() starts. A modal veil covers the window from the start of a PDF's composition to
 * its end.
 */
#include "hr/ui/onglet_manuel.h"

#include "catalogue/data/catalog_repository.h"
#include "common/models/message_echec.h"
#include "common/theme/zerya_theme.h"
#include "hr/state/gestion_manuel.h"
#include "hr/ui/article_sheet.h"
#include "hr/ui/articles_manuel_model.h"
#include "hr/ui/carte_envoi.h"
#include "hr/ui/file_envoi_sheet.h"
#include "hr/ui/page_garde_sheet.h"
#include "platform/files/open_dialog.h"
#include "session/tenant_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

namespace {

// Side of the chevron in pixels. paint() uses it both to draw the icon and to work out how much
// width is left for the text.
constexpr int kManuelChevron = 20;
constexpr int kManuelIconeVide = 56;
// Counted in text lines, not pixels: the paste box multiplies it by the line spacing of its own
// font.
constexpr int kManuelLignesCollees = 12;
constexpr qreal kManuelPuceOpacite = 0.12;

// The chips of an article card: each colour with its dark shade.
struct ManuelTeinte {
    // The base colour fills the chip at kManuelPuceOpacite; the dark one writes the words at full
    // strength, so they stay readable on the faint ground.
    QColor base;
    QColor fonce;
};
ManuelTeinte manuelBleuGris()
{
    return {theme::neutralBlueGrey(), theme::slateBlueGrey()};
}
ManuelTeinte manuelOrange()
{
    return {theme::orangeFill(), theme::warningOrange()};
}
ManuelTeinte manuelSarcelle()
{
    return {theme::investmentTeal(), theme::deepTeal()};
}

// Measuring and painting both take their chip font from here. If one of them set its own size,
// hauteurCarte() would no longer match what paint() draws.
QFont manuelPolicePuce(QFont base)
{
    base.setPixelSize(theme::text::caption);
    return base;
}

// A chip's size: its text with the room around it.
QSize manuelTaillePuce(const QString& texte, const QFontMetrics& fm)
{
    // The vertical room, twice xxs, is counted again in hauteurCarte(). Change both together, or
    // the chips will not fit the height kept for them.
    return {fm.horizontalAdvance(texte) + 2 * theme::space::s, fm.height() + 2 * theme::space::xxs};
}

// The dark shade of its colour on the same colour, faint, with rounded corners.
void manuelPeindrePuce(QPainter* p, const QRect& cadre, const QString& texte, const ManuelTeinte& teinte)
{
    QColor fond = teinte.base;
    // Only the copy is made faint. The shared tint keeps its full colour, and the text below is
    // drawn with the dark shade.
    fond.setAlphaF(kManuelPuceOpacite);
    p->setPen(Qt::NoPen);
    p->setBrush(fond);
    p->drawRoundedRect(cadre, theme::radius::s, theme::radius::s);
    p->setPen(teinte.fonce);
    p->drawText(cadre, Qt::AlignCenter, texte);
}

// An article card: the title in semi-bold, the part on one grey line (when
// there is one), the chips, a chevron at the end. Every card has the same
// height, so the list lays out 300 of them at no cost; one without a part
// has its lines centred.
class ManuelCarteDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont policeTitre(QFont base)
    {
        base.setWeight(QFont::DemiBold);
        return base;
    }
    static QFont policeSection(QFont base)
    {
        base.setPixelSize(theme::text::hint);
        return base;
    }
    // The card without the gap under it.
    static int hauteurCarte(const QFont& base)
    {
        // From top to bottom: margin, title, gap, part, gap, chip with its inner room, margin. The
        // part's line is counted even for an article that has none, which is what keeps the
        // heights equal.
        return 2 * theme::space::m + QFontMetrics(policeTitre(base)).height() + theme::space::xs
               + QFontMetrics(policeSection(base)).height() + theme::space::xs
               + QFontMetrics(manuelPolicePuce(base)).height() + 2 * theme::space::xxs;
    }
    // The gap under a card belongs to its row. ajusterListe() multiplies this same value by the
    // number of rows, so the rows and the list's fixed height must go on using one formula.
    static int hauteurLigne(const QFont& base) { return hauteurCarte(base) + theme::space::s; }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The index is ignored on purpose: the list is set to uniform item sizes, so a height that
        // varied by article would misplace the rows.
        return {option.rect.width(), hauteurLigne(option.font)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        const QRect carte(option.rect.left(), option.rect.top(), option.rect.width(), hauteurCarte(option.font));
        // The view hands the same painter from row to row. Without this save and the restore at
        // the end, the pen, font and antialiasing of one card would carry over to the next.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(t.divider, 1));
        p->setBrush(option.state & QStyle::State_MouseOver ? t.inputFill : t.surface);
        // Moving the edges in by half a pixel centres the 1-pixel pen on whole pixels, so the
        // border stays crisp and inside the card.
        p->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), theme::radius::l, theme::radius::l);

        // QRect::right() is left + width - 1, hence the + 1. For a card 400 wide at 0 with a
        // 12-pixel margin, 399 - 12 - 20 + 1 gives 368: the icon covers 368 to 387 and leaves 12
        // pixels.
        const int chevronX = carte.right() - theme::space::m - kManuelChevron + 1;
        // center() rounds down, and the + 1 makes up for it. In a card 80 high at 0 the centre is
        // 39, so the icon starts at 30 and ends at 49, with 30 pixels above and below. The device
        // pixel ratio keeps it sharp on dense screens.
        p->drawPixmap(chevronX, carte.center().y() - kManuelChevron / 2 + 1,
                      icons::pixmap(u"chevron_right", t.hint, kManuelChevron, p->device()->devicePixelRatioF()));

        const QFont titre = policeTitre(option.font);
        const QFont section = policeSection(option.font);
        const QFont puce = manuelPolicePuce(option.font);
        const QFontMetrics fmTitre(titre);
        const QFontMetrics fmSection(section);
        const QFontMetrics fmPuce(puce);
        const QString texteSection = index.data(ArticlesManuelModel::SectionRole).toString();
        const int gauche = carte.left() + theme::space::l;
        // The text stops one margin before the chevron. With the chevron at 368, a left edge of 16
        // and a margin of 12, 340 pixels remain. A very narrow card would give a negative width,
        // which the zero floor prevents.
        const int largeur = std::max(0, chevronX - theme::space::m - gauche);
        int y = carte.top() + theme::space::m;
        // Half of the space the missing part would have taken goes above the title and the other
        // half stays below the chips. With a 16-pixel line and a 4-pixel gap, the text moves down
        // by 10.
        if (texteSection.isEmpty())
            y += (fmSection.height() + theme::space::xs) / 2;

        p->setFont(titre);
        p->setPen(t.onSurface);
        p->drawText(QRect(gauche, y, largeur, fmTitre.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    fmTitre.elidedText(index.data(ArticlesManuelModel::TitreRole).toString(), Qt::ElideRight, largeur));
        y += fmTitre.height() + theme::space::xs;
        if (!texteSection.isEmpty()) {
            p->setFont(section);
            p->setPen(t.hint);
            p->drawText(QRect(gauche, y, largeur, fmSection.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        fmSection.elidedText(texteSection, Qt::ElideRight, largeur));
            y += fmSection.height() + theme::space::xs;
        }

        p->setFont(puce);
        int x = gauche;
        // A chip that does not fit is left out whole and x stays put. In 150 pixels, a chip of 60
        // and one of 64 with gaps of 4 bring x to 132 from the left edge; a third of 110 would end
        // at 242, so it is not drawn.
        const auto suivante = [&](const QString& texte, const ManuelTeinte& teinte) {
            const QSize taille = manuelTaillePuce(texte, fmPuce);
            if (x + taille.width() > gauche + largeur)
                return;
            manuelPeindrePuce(p, QRect(QPoint(x, y), taille), texte, teinte);
            x += taille.width() + theme::space::xs;
        };
        // The number of days comes first, so it is the first to get room on a narrow card. The two
        // other chips depend on the article's flags.
        suivante(index.data(ArticlesManuelModel::JoursRole).toString(), manuelBleuGris());
        if (index.data(ArticlesManuelModel::TableauRole).toBool())
            suivante(QStringLiteral("tableau"), manuelOrange());
        if (index.data(ArticlesManuelModel::ReecritRole).toBool())
            suivante(QStringLiteral("réécrit par l'IA"), manuelSarcelle());
        p->restore();
    }
};

// A null icon gives a button with words alone. With texteSeul the button is flat and its icon
// takes the primary colour; otherwise it is raised and the icon takes the colour meant to sit on
// primary.
QPushButton* manuelBouton(const QString& nom, const QString& texte, const char16_t* icone, bool texteSeul,
                          QWidget* parent)
{
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(nom);
    if (texteSeul)
        theme::ZeryaTheme::makeTextButton(bouton);
    else
        theme::ZeryaTheme::makeRaised(bouton);
    if (icone)
        theme::ZeryaTheme::follow(bouton, [bouton, icone, texteSeul] {
            // The theme is read inside the callback rather than captured, so each run paints the
            // icon with the colours in force at that moment.
            const theme::ThemeData& t = theme::ZeryaTheme::current();
            bouton->setIcon(icons::icon(icone, texteSeul ? t.primary : t.onPrimary, 18));
        });
    return bouton;
}

// The veil over the window while the manual's PDF is composed: neither
// Escape nor the window's close takes it away, only the export itself.
class ManuelVoile : public QDialog {
public:
    // The parent is the whole window, not the tab, so the modal veil covers everything in it.
    // Deleting the tab therefore does not delete the veil, and the tab's destructor has to close
    // it.
    explicit ManuelVoile(QWidget* ecran) : QDialog(ecran ? ecran->window() : nullptr)
    {
        setObjectName(QStringLiteral("manuelVoile"));
        setModal(true);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* rangee = new QHBoxLayout(this);
        rangee->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        rangee->setSpacing(theme::space::l);
        rangee->addWidget(new ProgressRing(24, 3, this));
        rangee->addWidget(new QLabel(QStringLiteral("Composition du manuel…"), this));
    }
    // The flag must be set before close(): closeEvent() ignores the event without it, and
    // QDialog's own close handling then goes through reject(), which tests it too. Deletion waits
    // for the event loop, so this can be called from a signal handler.
    void fermer()
    {
        m_fermeture = true;
        close();
        deleteLater();
    }
    // QDialog turns the Escape key into reject(), so blocking it here is what keeps the veil up.
    void reject() override
    {
        if (m_fermeture)
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_fermeture)
            QDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    bool m_fermeture = false;
};

// "Coller le manuel": the text as typed, or none when the sheet is closed otherwise.
QCoro::Task<std::optional<QString>> manuelCollerSheet(QWidget* context)
{
    // Shared between this coroutine, the sheet's builder and the button's handler: the handler
    // fills it while the coroutine is suspended, and it is read once the sheet has closed.
    auto texte = std::make_shared<std::optional<QString>>();
    SheetBuilder builder = [texte](ZeryaSheet& sheet) -> QWidget* {
        auto* contenu = new QWidget(&sheet);
        contenu->setObjectName(QStringLiteral("collerSheet"));
        auto* layout = new QVBoxLayout(contenu);
        layout->setContentsMargins(0, 0, 0, theme::space::xl);
        layout->setSpacing(theme::space::m);
        layout->addWidget(
            new SheetHeader(QStringLiteral("Coller le manuel"), {}, {}, SheetHeader::standardInsets(), contenu));
        auto* corps = new QVBoxLayout;
        corps->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
        corps->setSpacing(theme::space::m);
        layout->addLayout(corps);
        corps->addWidget(sheetHint(QStringLiteral("Chaque article doit commencer par une ligne « Article 1 — Titre ». "
                                                  "Les lignes « TITRE I — … » ouvrent une partie."),
                                   contenu));
        auto* champ = new QPlainTextEdit(contenu);
        champ->setObjectName(QStringLiteral("collerTexte"));
        champ->setAccessibleName(QStringLiteral("Coller le manuel"));
        champ->setPlaceholderText(
            QStringLiteral("TITRE I — DISPOSITIONS GÉNÉRALES\n\nArticle 1 — Objet\nLe présent manuel…"));
        // Tab moves on to the button instead of typing a tab character, so the keyboard can leave
        // the box.
        champ->setTabChangesFocus(true);
        const QFontMetrics fm(champ->font());
        champ->setFixedHeight(kManuelLignesCollees * fm.lineSpacing() + 2 * theme::space::m);
        corps->addWidget(champ);
        auto* importer = new QPushButton(QStringLiteral("Importer"), contenu);
        importer->setObjectName(QStringLiteral("collerImporter"));
        theme::ZeryaTheme::makeRaised(importer);
        importer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The sheet is the connection's context, so the handler goes away with it. The text is
        // stored before pop(), because closing the sheet is what resumes the coroutine that reads
        // it.
        QObject::connect(importer, &QPushButton::clicked, &sheet, [texte, champ, &sheet] {
            *texte = champ->toPlainText();
            sheet.pop(true);
        });
        corps->addWidget(importer);
        layout->addStretch(1);
        return contenu;
    };
    SheetOptions options;
    options.closeButton = false; // the header carries it
    options.isScrollControlled = true;
    const QVariant fermee = co_await showZeryaSheet(context, builder, options);
    // An invalid value means the sheet closed without "Importer". Pressing it on an empty box is a
    // different result: the caller then gets an empty string, not none.
    if (!fermee.isValid())
        co_return std::nullopt;
    co_return *texte;
}

// The file chooser the constructor puts in m_choixDuFichier. importer() calls it through that
// member, so another function can take its place.
QString manuelChoixSysteme(QWidget* context)
{
    return files::askOpenPath(context, QStringLiteral("Importer le manuel"),
                              QStringLiteral("Manuel Word ou PDF (*.docx *.pdf)"));
}

QString manuelTexteCompte(int articles, int jours)
{
    return hr::nombreDArticles(articles) + QStringLiteral(" · ") + hr::nombreDeJoursDEnvoi(jours);
}

} // namespace

// An article counts for as many days as it has sendings: three articles with 1, 3 and 1 sendings
// give 3 articles and 5 days. An empty list gives zero for both.
QString OngletManuel::ligneCompte(const QList<models::ArticleProcedure>& articles)
{
    int jours = 0;
    for (const models::ArticleProcedure& a : articles)
        jours += a.envois();
    return manuelTexteCompte(int(articles.size()), jours);
}

OngletManuel::OngletManuel(RhOnglet onglet, QWidget* parent)
    : QWidget(parent), m_onglet(std::move(onglet)), m_choixDuFichier(manuelChoixSysteme)
{
    setObjectName(QStringLiteral("ongletManuel"));
    // The parameter has been moved into m_onglet by now, so everything from here on reads the
    // member. GestionManuel is a child of the tab and is deleted with it.
    m_gestion = new hr::GestionManuel(m_onglet.repo,
                                      data::CatalogRepository(m_onglet.repo.tenantId(), m_onglet.documents),
                                      m_onglet.context.tenant, this);
    // The flows put their questions to the user through these callbacks. They capture the tab and
    // are handed over before suivre() is called.
    hr::GestionManuel::Demandes demandes;
    demandes.confirmerRemplacement = [this](qsizetype avant, QString fichier) {
        // Both values go in through a single arg() call, so a file name that itself contains "%1"
        // is left as it is. The non-breaking spaces keep the guillemets on the same line as the
        // name.
        const QString texte =
            QStringLiteral("Le manuel actuel (%1) sera effacé, avec les corrections faites ici, et remplacé par "
                           "«\u00A0%2\u00A0». L'envoi quotidien reprendra au premier article.")
                .arg(hr::nombreDArticles(avant), fichier);
        return confirmAlert(this, QStringLiteral("manuelRemplacement"), QStringLiteral("Remplacer le manuel ?"), texte,
                            QStringLiteral("Remplacer"));
    };
    demandes.texteAColler = [this] { return manuelCollerSheet(this); };
    demandes.montrerApercu = [this](models::ResultatEnvoi apercu) {
        return ApercuSheet::ouvrir(this, std::move(apercu));
    };
    demandes.ouvrirAuDehors = [](const QUrl& lien) { return InAppBrowser::openExternally(lien); };
    m_gestion->setDemandes(std::move(demandes));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("manuelListe"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->viewport()->setAutoFillBackground(false);
    auto* colonne = new QWidget(defilement);
    colonne->setAutoFillBackground(false);
    auto* liste = new QVBoxLayout(colonne);
    liste->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    liste->setSpacing(theme::space::s);

    m_carte = new CarteEnvoi(m_onglet.repo, m_onglet.client, colonne);
    connect(m_carte, &CarteEnvoi::envoiDemande, this, [this](bool dry) { lancer(envoyer(dry)); });
    liste->addWidget(m_carte);

    // This also creates m_importer and m_coller, which setOccupe() uses without testing them. It
    // has to run before occupeChange is connected.
    m_vide = premierImport(colonne);
    liste->addWidget(m_vide);

    m_ligneCompte = new QWidget(colonne);
    auto* compte = new QHBoxLayout(m_ligneCompte);
    compte->setContentsMargins(theme::space::xs, theme::space::s, 0, 0);
    m_compte = new QLabel(m_ligneCompte);
    m_compte->setObjectName(QStringLiteral("manuelCompte"));
    theme::ZeryaTheme::styleWith(m_compte, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel#manuelCompte{font-size:%1px;font-weight:700;color:%2;}")
            .arg(theme::text::hint)
            .arg(theme::css(t.hint));
    });
    compte->addWidget(m_compte, 1);
    m_remplacer =
        manuelBouton(QStringLiteral("manuelRemplacer"), QStringLiteral("Remplacer"), u"upload_file", true, m_ligneCompte);
    connect(m_remplacer, &QPushButton::clicked, this, [this] { lancer(importer()); });
    compte->addWidget(m_remplacer);
    liste->addWidget(m_ligneCompte);

    // The handler uses m_modele, which is created a little further down, so it must not run before
    // the constructor gets there. The list's height is adjusted after the model has filtered,
    // since it depends on the rows left.
    m_champ = new ZeryaSearchField(
        [this](const QString& texte) {
            m_recherche = texte;
            m_modele->setRecherche(texte);
            ajusterListe();
        },
        QStringLiteral("Article, mot-clé…"), QMargins(), QString(), colonne);
    m_champ->setObjectName(QStringLiteral("manuelRecherche"));
    liste->addWidget(m_champ);

    // The cards scroll with the page: the list is as tall as its rows and
    // draws only those in sight.
    m_modele = new ArticlesManuelModel(this);
    m_liste = new QListView(colonne);
    m_liste->setObjectName(QStringLiteral("manuelArticles"));
    m_liste->setModel(m_modele);
    m_liste->setItemDelegate(new ManuelCarteDelegate(m_liste));
    // The view can then measure one row and reuse the result for the others. This holds because
    // the delegate gives every card the same height.
    m_liste->setUniformItemSizes(true);
    m_liste->setFrameShape(QFrame::NoFrame);
    // The outer scroll area does the scrolling. A bar here would give the page two nested
    // scrolling zones.
    m_liste->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liste->setSelectionMode(QAbstractItemView::NoSelection);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_liste->setFocusPolicy(Qt::NoFocus);
    // Mouse tracking and the viewport's hover attribute let the delegate receive State_MouseOver,
    // which it needs to tint the card under the pointer.
    m_liste->setMouseTracking(true);
    m_liste->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_liste->viewport()->setAttribute(Qt::WA_Hover);
    m_liste->viewport()->setAutoFillBackground(false);
    m_liste->viewport()->setCursor(Qt::PointingHandCursor);
    m_liste->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    // The cards are painted by hand with the theme's colours, so the viewport has to be repainted
    // when the theme changes.
    theme::ZeryaTheme::follow(m_liste, [liste = m_liste] { liste->viewport()->update(); });
    connect(m_liste, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            ouvrirArticle(m_modele->article(index.row()));
    });
    liste->addWidget(m_liste);
    liste->addStretch(1);

    defilement->setWidget(readableColumn(colonne, defilement));
    layout->addWidget(defilement);

    connect(m_gestion, &hr::GestionManuel::occupeChange, this, &OngletManuel::setOccupe);
    connect(m_gestion, &hr::GestionManuel::message, this, &OngletManuel::message);
    // The model is filled before montrer(), which takes the article count, the total of days and
    // the rows from it. In the other order the page would show the previous list.
    connect(m_gestion, &hr::GestionManuel::articlesRecus, this, [this] {
        m_modele->setArticles(m_gestion->articles());
        montrer();
    });
    connect(m_gestion, &hr::GestionManuel::reglagesRecus, this, &OngletManuel::montrer);
    // A veil still open is closed first. m_voile tracks a single one, and overwriting it would
    // leave the earlier veil with nobody to close it.
    connect(m_gestion, &hr::GestionManuel::compositionCommencee, this, [this] {
        fermerLeVoile();
        auto* voile = new ManuelVoile(this);
        m_voile = voile;
        holdOverWindow(voile);
        voile->show();
    });
    connect(m_gestion, &hr::GestionManuel::compositionFinie, this, &OngletManuel::fermerLeVoile);

    // Draws the empty state before anything is received. It touches the card, the count line, the
    // search field and the list, so it comes after all of them are built.
    montrer();
    // No store to read from (a screen without a session): the tab stays
    // on an empty manual and default settings.
    m_gestion->suivre();
}

// The veil is the window's child: it must not outlive the export's tab.
OngletManuel::~OngletManuel()
{
    fermerLeVoile();
}

void OngletManuel::fermerLeVoile()
{
    // The cast relies on m_voile being given nothing but a ManuelVoile. When there is no veil the
    // pointer is null and nothing is closed, so calling this twice does no harm.
    if (auto* voile = static_cast<ManuelVoile*>(m_voile.data()))
        voile->fermer();
    // fermer() only schedules the deletion, so the object is still there for a moment. Clearing
    // the pointer keeps a second call from closing it again.
    m_voile.clear();
}

bool OngletManuel::occupe() const
{
    return m_gestion->occupe();
}

const QList<models::ArticleProcedure>& OngletManuel::articles() const
{
    return m_modele->articles();
}

void OngletManuel::lancer(QCoro::Task<void> tache)
{
    // A QCoro task starts as soon as it is called, so it has already run to its first suspension
    // here. The empty callback is tied to the tab and is dropped if the tab goes first.
    QCoro::connect(std::move(tache), this, [] {});
}

void OngletManuel::message(const QString& texte)
{
    messageRh(this, texte);
}

// Locks the sending card and the three buttons that bring in a manual while a flow runs. Searching
// and opening an article stay possible.
void OngletManuel::setOccupe(bool occupe)
{
    m_carte->setOccupe(occupe);
    m_remplacer->setEnabled(!occupe);
    m_importer->setEnabled(!occupe);
    m_coller->setEnabled(!occupe);
}

QWidget* OngletManuel::premierImport(QWidget* parent)
{
    auto* boite = new QWidget(parent);
    boite->setObjectName(QStringLiteral("manuelPremierImport"));
    auto* col = new QVBoxLayout(boite);
    col->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    col->setSpacing(theme::space::m);
    col->addWidget(icons::glyphLabel(u"menu_book", QColor(), kManuelIconeVide, boite), 0, Qt::AlignHCenter);
    auto* titre = new QLabel(QStringLiteral("Le manuel des procédures"), boite);
    titre->setObjectName(QStringLiteral("manuelVideTitre"));
    titre->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(titre, theme::TextRole::title);
    col->addWidget(titre);
    auto* texte = new QLabel(
        QStringLiteral("Importez votre manuel. Il sera découpé en articles — un par jour sur WhatsApp, dans l'ordre.\n\n"
                       "UN DOCUMENT WORD donne le meilleur résultat : ses styles « Titre 1 » et « Titre 2 » portent la "
                       "structure, et le découpage la suit exactement.\n\n"
                       "UN PDF marche aussi, mais il n'a pas de styles : les frontières se devinent sur la forme des "
                       "titres — « Article 1 — Objet » — et l'on devine parfois mal. Un PDF scanné, lui, ne contient "
                       "aucun texte et ne peut pas être lu."),
        boite);
    texte->setObjectName(QStringLiteral("manuelVideTexte"));
    texte->setAlignment(Qt::AlignCenter);
    texte->setWordWrap(true);
    // Without this, QLabel guesses the format and could read the text as markup.
    texte->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(texte, theme::TextRole::muted);
    col->addWidget(texte);
    m_importer = manuelBouton(QStringLiteral("manuelImporter"), QStringLiteral("Importer le manuel"), u"upload_file",
                              false, boite);
    connect(m_importer, &QPushButton::clicked, this, [this] { lancer(importer()); });
    col->addWidget(m_importer, 0, Qt::AlignHCenter);
    m_coller = manuelBouton(QStringLiteral("manuelColler"), QStringLiteral("Ou coller le texte"), nullptr, true, boite);
    connect(m_coller, &QPushButton::clicked, this, [this] { lancer(collerTexte()); });
    col->addWidget(m_coller, 0, Qt::AlignHCenter);
    return boite;
}

// Brings the whole page in line with the model and the settings; it runs at the start and whenever
// either arrives. It can be repeated freely, since it sets each widget's state outright.
void OngletManuel::montrer()
{
    const QList<models::ArticleProcedure>& articles = m_modele->articles();
    m_carte->afficher(m_gestion->reglages(), int(articles.size()));
    const bool vide = articles.isEmpty();
    m_vide->setVisible(vide);
    // "Remplacer" sits inside this line and hides with it, so an empty manual offers just the
    // import box's two buttons.
    m_ligneCompte->setVisible(!vide);
    m_compte->setText(manuelTexteCompte(int(articles.size()), m_modele->joursTotal()));
    const bool recherche = articles.size() >= kRechercheDes;
    m_champ->setVisible(recherche);
    // A search nobody can see any more would hide articles for good.
    if (!recherche && !m_recherche.isEmpty()) {
        // The member, the field and the model each hold the search, so all three are reset. The
        // model is told directly rather than counting on the field to report its clearing.
        m_recherche.clear();
        m_champ->clearQuietly();
        m_modele->setRecherche(QString());
    }
    // Comes last because the number of rows depends on the search that may just have been cleared.
    ajusterListe();
}

void OngletManuel::ajusterListe()
{
    const int lignes = m_modele->rowCount();
    m_liste->setVisible(lignes > 0);
    // The list takes the full height of its rows, so the page scrolls instead of the list: 12 rows
    // of 90 pixels make it 1080 high. Call this after any change to the rows, or cards will be cut
    // off or leave a blank.
    m_liste->setFixedHeight(lignes * ManuelCarteDelegate::hauteurLigne(m_liste->font()));
}

// A clicked card passes its article; the menu passes none, for a new one.
void OngletManuel::ouvrirArticle(std::optional<models::ArticleProcedure> article)
{
    lancer(ArticleSheet::show(this, m_onglet.repo, std::move(article)));
}

// The strings must match the values of the menu's entries; one that is not listed here does
// nothing. Each branch starts its flow and returns without waiting for it to end.
void OngletManuel::actionMenu(const QString& valeur)
{
    if (valeur == u"article")
        ouvrirArticle(std::nullopt);
    else if (valeur == u"pdf")
        lancer(exporterPdf());
    else if (valeur == u"garde")
        lancer(pageDeGarde());
    else if (valeur == u"word")
        lancer(exporterWord());
    else if (valeur == u"origine")
        lancer(ouvrirLOriginal());
    else if (valeur == u"file")
        lancer(FileEnvoiSheet::show(this, m_onglet.repo));
    else if (valeur == u"oublier")
        lancer(replacer(models::ActionEnvoi::Oublier));
    else if (valeur == u"reculer")
        lancer(replacer(models::ActionEnvoi::Reculer));
    else if (valeur == u"debut")
        lancer(replacer(models::ActionEnvoi::Debut));
}

QCoro::Task<void> OngletManuel::importer()
{
    QString chemin;
    // The chooser is not opened while another flow runs, nor when none is set. The path then stays
    // empty and is still passed on, so GestionManuel::importer() has to deal with an empty path,
    // as it does when the user cancels.
    if (!m_gestion->occupe() && m_choixDuFichier)
        chemin = m_choixDuFichier(this);
    return m_gestion->importer(chemin);
}

// Like the forwarders below, this is not a coroutine itself: it hands back GestionManuel's own
// task, for the caller to await or give to lancer().
QCoro::Task<void> OngletManuel::collerTexte()
{
    return m_gestion->collerTexte();
}

QCoro::Task<void> OngletManuel::exporterWord()
{
    return m_gestion->exporterWord();
}

QCoro::Task<void> OngletManuel::ouvrirLOriginal()
{
    return m_gestion->ouvrirLOriginal();
}

QCoro::Task<void> OngletManuel::envoyer(bool dry)
{
    return m_gestion->envoyer(dry);
}

QCoro::Task<void> OngletManuel::replacer(models::ActionEnvoi action)
{
    return m_gestion->replacer(action);
}

QCoro::Task<void> OngletManuel::exporterPdf()
{
    return m_gestion->exporterPdf();
}

QCoro::Task<void> OngletManuel::pageDeGarde()
{
    rh::FluxPageDeGarde flux;
    flux.tenantId = m_onglet.repo.tenantId();
    // Both the controller and its current tenant may be null. The brand colour then keeps the
    // flow's default.
    if (m_onglet.context.tenant && m_onglet.context.tenant->tenant())
        flux.couleurMarque = m_onglet.context.tenant->tenant()->brandColor;
    // The flow can still be running when the tab is closed, so its callbacks hold guarded pointers
    // instead of a bare this.
    QPointer<hr::GestionManuel> gestion(m_gestion);
    QPointer<OngletManuel> garde(this);
    // Once GestionManuel is gone this answers false, and the two callbacks below do nothing.
    flux.occupe = [gestion] { return gestion && gestion->occupe(); };
    flux.marquerOccupe = [gestion](bool oui) {
        if (gestion)
            gestion->marquerOccupe(oui);
    };
    // The text goes through messageEchec() before it is shown with the tab's own message().
    flux.echec = [garde](const QString& texte) {
        if (garde)
            garde->message(models::messageEchec(texte));
    };
    return rh::pageDeGarde(this, std::move(flux));
}

} // namespace zerya::ui
