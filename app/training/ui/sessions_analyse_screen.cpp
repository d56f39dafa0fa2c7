/*
 * Draws the analysis of a tenant's training sessions: sums taken in, spent and left over,
 * sentences that read them, a chart and a table. Live reads of the sessions, registrations and
 * expenses fill the screen's lists, and chip clicks change the chosen currency, session, measure
 * or chart form. Both paths end in the same redraw, which recomputes the whole analysis from that
 * stored state and hands its lines to the summary, the chart card and the table model. The widgets
 * are built once, before the reads begin, because a redraw writes straight into them. Charts come
 * from a library loaded at run time, and the rest of the screen works without it.
 */
#include "training/ui/sessions_analyse_screen.h"

#include "ads/models/ad_chart.h"
#include "base/errors.h"
#include "common/models/montant_texte.h"
#include "common/models/nombre_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "training/data/formation_repository.h"
#include "widgets/basics/charts_library.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/formatters.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The number of sentence labels made up front. A redraw fills and shows as many as it needs, so
// sentences beyond the fifth would not appear.
constexpr int kAnalysePhrases = 5;

// The style selects the frame by its object name, so the border and background stay off the labels
// and layouts inside it. The name must therefore be the one set on the frame, which is why one
// argument serves both.
QFrame* analyseCarte(const QString& nom, QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(nom);
    theme::ZeryaTheme::styleWith(carte, [nom](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
            .arg(nom, theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    return carte;
}

// Plain text is forced because a QLabel otherwise guesses the format: text that holds something
// like "<b>" would be rendered as markup instead of being shown as written.
QLabel* analyseTexte(const QString& nom, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(nom);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// A card's heading: hint colour, extra-bold.
QLabel* analyseEntete(const QString& texte, const QString& nom, QWidget* parent)
{
    QLabel* l = analyseTexte(nom, parent);
    l->setText(texte);
    theme::ZeryaTheme::styleWith(l, [](const theme::ThemeData& t) {
        return QStringLiteral("color: %1; font-size: %2px; font-weight: 800;")
            .arg(theme::css(t.hint))
            .arg(theme::text::hint);
    });
    return l;
}

// Zero counts as a surplus: 0 and 150 come out teal, -0.01 red. The summary and the table's margin
// column both ask here, so the two agree on the colour of a same amount.
QString analyseCouleurMarge(double marge)
{
    return theme::css(marge >= 0 ? theme::surplusTeal() : theme::brandRed());
}

} // namespace

// Chip rows ----------------------------------------------------------------------------------

SessionsAnalysePuces::SessionsAnalysePuces(const QString& titre, std::function<void(const QString&)> choisir,
                                           QWidget* parent)
    : QWidget(parent), m_choisir(std::move(choisir))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::xs);
    auto* entete = new QLabel(titre, this);
    theme::ZeryaTheme::styleWith(entete, [](const theme::ThemeData& t) {
        return QStringLiteral("color: %1; font-size: %2px; font-weight: 700;")
            .arg(theme::css(t.hint))
            .arg(theme::text::caption);
    });
    lay->addWidget(entete);
    auto* bande = m_bande = new QScrollArea(this);
    bande->setFrameShape(QFrame::NoFrame);
    bande->setWidgetResizable(true);
    bande->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bande->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bande->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Transparency is bound to this one object name, so the chips placed inside keep the style
    // they get from the theme.
    m_ligne = new QWidget(bande);
    m_ligne->setObjectName(QStringLiteral("sessionsAnalysePucesLigne"));
    m_ligne->setStyleSheet(QStringLiteral("QWidget#sessionsAnalysePucesLigne { background: transparent; }"));
    auto* ligne = new QHBoxLayout(m_ligne);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(theme::space::s);
    // The stretch stays the last item of the row. Chips are inserted before it, which keeps them
    // packed to the left when the strip is wider than they are.
    ligne->addStretch(1);
    bande->setWidget(m_ligne);
    StripScroller::install(bande);
    lay->addWidget(bande);
}

// Rebuilds the row only when a key or a label differs, so a redraw with the same lists keeps the
// existing buttons. The two lists run in parallel: the label at position i belongs to the key at
// position i, and a missing label reads as empty.
void SessionsAnalysePuces::setChips(const QStringList& cles, const QStringList& libelles)
{
    if (cles == m_cles && libelles == m_libelles)
        return;
    m_cles = cles;
    m_libelles = libelles;
    // Deleting a button also takes it out of the layout, so only the final stretch is left and the
    // new chips can be inserted from position 0.
    qDeleteAll(m_puces);
    m_puces.clear();
    auto* ligne = static_cast<QHBoxLayout*>(m_ligne->layout());
    for (int i = 0; i < cles.size(); ++i) {
        // Qt reads "&" in a button text as a shortcut mark, so the visible text is made safe
        // first. The accessible name below is not parsed that way and takes the label as it is.
        auto* puce = new QPushButton(mnemonicSafe(libelles.value(i)), m_ligne);
        puce->setObjectName(QStringLiteral("sessionsAnalysePuce"));
        puce->setCheckable(true);
        puce->setCursor(Qt::PointingHandCursor);
        puce->setAccessibleName(libelles.value(i));
        // The choice is remembered by key, not by position, so it survives a rebuild in which the
        // chips are reordered, as long as its key is still in the list.
        puce->setChecked(cles[i] == m_courant);
        theme::ZeryaTheme::styleWith(puce, choiceChipStyle);
        const QString cle = cles[i];
        // The key is captured by value: the click then still names the right choice, whatever the
        // chip's position in the row.
        connect(puce, &QPushButton::clicked, this, [this, cle] { choose(cle); });
        ligne->insertWidget(i, puce);
        m_puces << puce;
    }
    m_ligne->adjustSize();
    // The strip's height follows the first chip, since all chips share one style. Without chips,
    // only the small extra margin remains.
    const int hauteur = m_puces.isEmpty() ? 0 : m_puces.first()->sizeHint().height();
    m_bande->setFixedHeight(hauteur + theme::space::xs);
}

// Marks the chip of this key and unmarks the others; a key that is not in the row leaves them all
// unmarked. It does not call the choice callback, so a redraw can use it without setting off
// another redraw.
void SessionsAnalysePuces::setCurrent(const QString& cle)
{
    m_courant = cle;
    for (int i = 0; i < m_puces.size(); ++i)
        m_puces[i]->setChecked(m_cles.value(i) == cle);
}

// A click on the chip already chosen makes Qt uncheck it, as it is a checkable button. Setting the
// current key first checks it again, so a click cannot leave the row without its choice; then the
// owner is told.
void SessionsAnalysePuces::choose(const QString& cle)
{
    setCurrent(cle);
    if (m_choisir)
        m_choisir(cle);
}

// Chart card ---------------------------------------------------------------------------------

SessionsAnalyseGraphique::SessionsAnalyseGraphique(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sessionsAnalyseGraphique"));
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral(
                   "QFrame#sessionsAnalyseGraphique { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    // The margins above and below are added to the chart's height, so the drawing itself gets
    // exactly kHauteur. The card keeps this size with a chart, with a message or with neither, and
    // the table below does not jump.
    setFixedHeight(kHauteur + 2 * theme::space::m);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    m_message = analyseTexte(QStringLiteral("sessionsAnalyseGraphiqueMessage"), this);
    m_message->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_message, theme::TextRole::muted);
    lay->addWidget(m_message);
}

// Asks whether the label was hidden explicitly, not whether it is on screen: the message can thus
// be read while the card's page is not the one displayed.
QString SessionsAnalyseGraphique::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

void SessionsAnalyseGraphique::montrerMessage(const QString& texte)
{
    m_message->setText(texte);
    m_message->show();
}

// Starts from an empty card each time, then shows either a message or a new drawing. The reasons
// for a message are tried in order: no point for the measure, a measure that sectors refuse, no
// sector to draw. The last two concern the sector form only.
void SessionsAnalyseGraphique::setLignes(const QList<models::LigneAnalyse>& lignes, models::MesureAnalyse mesure,
                                         models::FormeAnalyse forme, const QString& devise)
{
    // Points, measure and currency are kept after the drawing is made, because the tooltip looks
    // them up by position when the pointer moves over the chart.
    m_points = models::pointsAnalyse(lignes, mesure);
    m_mesure = mesure;
    m_devise = devise;
    // The old drawing is deleted, which also removes it from the layout, and the pointers that go
    // with it are cleared at once. The early returns below then leave none of them dangling.
    delete m_dessin;
    m_dessin = nullptr;
    m_chart = nullptr;
    m_pie = nullptr;
    m_legende = nullptr;
    m_message->hide();
    if (m_points.isEmpty())
        return montrerMessage(models::texteSansPoint(mesure));
    QList<models::SecteurAnalyse> secteurs;
    if (forme == models::FormeAnalyse::secteurs) {
        if (const std::optional<QString> refus = models::refusSecteursAnalyse(mesure))
            return montrerMessage(*refus);
        // Sectors are worked out before the library is asked for, so the message that nothing is
        // positive appears even where charts cannot be drawn.
        secteurs = models::secteursAnalyse(m_points);
        if (secteurs.isEmpty())
            return montrerMessage(models::texteRienDePositifAnalyse());
    }
    // Without libzerya_charts.so the place stays empty.
    const ChartsFunctions* charts = chartsLibrary();
    // The message was hidden above, so without the library the card stays blank at its fixed
    // height.
    if (!charts)
        return;
    if (forme == models::FormeAnalyse::secteurs)
        m_dessin = charts->analyse->secteurs(*this, secteurs);
    else
        m_dessin = charts->analyse->axes(*this, forme);
    layout()->addWidget(m_dessin);
}

// Called with a position among the stored points. Leaving a point, or a position outside the list,
// hides the tooltip: with 4 points, 0 to 3 show a name and its value on two lines, while -1 and 4
// hide it.
void SessionsAnalyseGraphique::bulle(int position, bool dessus) const
{
    if (!dessus || position < 0 || position >= m_points.size())
        return QToolTip::hideText();
    const models::PointAnalyse& p = m_points[position];
    QToolTip::showText(QCursor::pos(), p.nom + QLatin1Char('\n') + models::texteMesure(m_mesure, p.valeur, m_devise));
}

// Table --------------------------------------------------------------------------------------

void SessionsAnalyseModele::setLignes(QList<models::LigneAnalyse> lignes, const QString& devise)
{
    // The lines are replaced between the two reset calls, so an attached view drops its old
    // indexes and rereads the row count. Changing them outside this pair would leave the view with
    // rows that no longer exist.
    beginResetModel();
    m_lignes = std::move(lignes);
    m_devise = devise;
    endResetModel();
}

int SessionsAnalyseModele::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent means a cell, and cells have no children. The column count
    // follows the same rule.
    return parent.isValid() ? 0 : int(m_lignes.size());
}

int SessionsAnalyseModele::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : models::kColonnesAnalyse;
}

QVariant SessionsAnalyseModele::data(const QModelIndex& index, int role) const
{
    // The upper bound is checked as well, so an index from a longer, earlier list gives an empty
    // value instead of a read past the end.
    if (!index.isValid() || index.row() >= m_lignes.size())
        return {};
    const models::LigneAnalyse& l = m_lignes[index.row()];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: return models::celluleAnalyse(l, c, m_devise);
    // The name column is semi-bold and the margin column bold; the others return nothing, which
    // leaves them the view's own font.
    case Qt::FontRole: {
        if (c != 0 && c != models::kColonneAnalyseMarge)
            return {};
        QFont f;
        f.setWeight(c == 0 ? QFont::DemiBold : QFont::Bold);
        return f;
    }
    case Qt::ForegroundRole:
        if (c == models::kColonneAnalyseMarge)
            return QColor(analyseCouleurMarge(l.marge()));
        return {};
    case Qt::TextAlignmentRole:
        // Names align left and amounts right, so that figures can be compared down a column.
        return c == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant SessionsAnalyseModele::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return models::titreColonneAnalyse(section);
    return {};
}

// Screen -------------------------------------------------------------------------------------

SessionsAnalyseScreen::SessionsAnalyseScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    // Order matters here: the pages and their widgets are built first, then the reads are opened,
    // since their callbacks end in a redraw that uses those widgets.
    setObjectName(QStringLiteral("sessionsAnalyseScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Analyse des promotions"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, [onBack = m_deps.onBack] { onBack(); });
    root->addWidget(bar);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("sessionsAnalysePages"));
    // A stacked widget shows the first page added to it, so the loading page is what appears until
    // a redraw picks another.
    m_pages->addWidget(loadingPage(m_pages, QStringLiteral("sessionsAnalyseChargement")));
    m_vide = analyseTexte(QStringLiteral("sessionsAnalyseVide"), m_pages);
    static_cast<QLabel*>(m_vide)->setText(QStringLiteral("Aucune promotion à analyser pour l’instant."));
    static_cast<QLabel*>(m_vide)->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(m_vide, theme::TextRole::muted);
    m_pages->addWidget(m_vide);
    auto* defile = new QScrollArea(m_pages);
    defile->setObjectName(QStringLiteral("sessionsAnalyseDefile"));
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* colonne = new QWidget;
    construire(colonne);
    defile->setWidget(readableColumn(colonne));
    m_contenu = defile;
    m_pages->addWidget(m_contenu);
    root->addWidget(m_pages, 1);

    const QString tid = m_deps.user ? m_deps.user->tenantId : QString();
    if (tid.isEmpty()) {
        // Nobody's workspace: nothing to read.
        m_sessions.emplace();
        redessiner();
        return;
    }
    m_repo = std::make_shared<const data::FormationRepository>(tid, m_deps.documents);
    // Shared by the three reads, so a failure in one of them is reported the same way whichever it
    // is.
    const auto erreur = [this](std::exception_ptr e) { echec(std::move(e)); };
    m_abSessions = m_repo->sessions().listen(
        [this, erreur](const QList<models::SessionFormation>& sessions) {
            // Must be taken before the assignment on the next line, which makes the optional hold
            // a value for good.
            const bool premiere = !m_sessions;
            m_sessions = sessions;
            // Registrations and expenses are read only once the sessions have arrived, and a later
            // delivery of sessions does not open them again. Each of the three then redraws on its
            // own, so the figures fill in as the lists come: until the expenses arrive, the
            // analysis runs on an empty expense list.
            if (premiere) {
                m_abInscriptions = m_repo->toutesInscriptions().listen(
                    [this](const QList<models::Inscription>& liste) {
                        m_inscriptions = liste;
                        redessiner();
                    },
                    erreur);
                m_abDepenses = m_repo->toutesDepenses().listen(
                    [this](const QList<models::DepenseFormation>& liste) {
                        m_depensesListe = liste;
                        redessiner();
                    },
                    erreur);
            }
            redessiner();
        },
        erreur);
}

SessionsAnalyseScreen::~SessionsAnalyseScreen() = default;

// Only reports the failure; the page on display and the lists already received stay as they are.
void SessionsAnalyseScreen::echec(std::exception_ptr erreur)
{
    SnackBar::failure(this, failureText(erreur));
}

// Builds the scrolling content without any data. The currency and session rows start without chips
// because theirs come from the analysis, while the measure and form rows take fixed lists and are
// filled here.
void SessionsAnalyseScreen::construire(QWidget* colonne)
{
    auto* lay = new QVBoxLayout(colonne);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    lay->setSpacing(theme::space::m);

    // As with the other rows, the callback only stores the choice and asks for a redraw. The
    // redraw then sets the chips from the stored value, so the fields, not the buttons, hold the
    // truth.
    m_devises = new SessionsAnalysePuces(QStringLiteral("Devise"), [this](const QString& d) {
        m_devise = d;
        redessiner();
    }, colonne);
    m_devises->setObjectName(QStringLiteral("sessionsAnalyseDevises"));
    lay->addWidget(m_devises);
    m_promotions = new SessionsAnalysePuces(QStringLiteral("Promotion"), [this](const QString& id) {
        m_sessionId = id;
        redessiner();
    }, colonne);
    m_promotions->setObjectName(QStringLiteral("sessionsAnalysePromotions"));
    lay->addWidget(m_promotions);
    lay->addWidget(theme::ZeryaTheme::divider(colonne));
    lay->addWidget(construireSynthese(colonne));
    lay->addWidget(construireLecture(colonne));

    QStringList cles;
    QStringList libelles;
    for (const models::MesureAnalyse m : models::kMesuresAnalyse) {
        cles << models::cle(m);
        libelles << models::libelle(m);
    }
    m_mesures = new SessionsAnalysePuces(QStringLiteral("Indicateur"), [this](const QString& c) {
        // The row speaks in text keys, so the key is matched back to its value by the same
        // function that produced it. A key without a match would leave the measure unchanged.
        for (const models::MesureAnalyse m : models::kMesuresAnalyse)
            if (models::cle(m) == c)
                m_mesure = m;
        redessiner();
    }, colonne);
    m_mesures->setObjectName(QStringLiteral("sessionsAnalyseMesures"));
    m_mesures->setChips(cles, libelles);
    lay->addWidget(m_mesures);

    // The two lists are reused for the chart forms; without clearing them, the measures would show
    // up as chart forms too.
    cles.clear();
    libelles.clear();
    for (const models::FormeAnalyse f : models::kFormesAnalyse) {
        cles << models::cle(f);
        libelles << models::libelle(f);
    }
    m_formes = new SessionsAnalysePuces(QStringLiteral("Graphique"), [this](const QString& c) {
        for (const models::FormeAnalyse f : models::kFormesAnalyse)
            if (models::cle(f) == c)
                m_forme = f;
        redessiner();
    }, colonne);
    m_formes->setObjectName(QStringLiteral("sessionsAnalyseFormes"));
    m_formes->setChips(cles, libelles);
    lay->addWidget(m_formes);

    m_graphique = new SessionsAnalyseGraphique(colonne);
    lay->addWidget(m_graphique);

    QFrame* carte = analyseCarte(QStringLiteral("sessionsAnalyseTableauCarte"), colonne);
    auto* tl = new QVBoxLayout(carte);
    tl->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    tl->setSpacing(theme::space::s);
    tl->addWidget(analyseEntete(QStringLiteral("Le détail, promotion par promotion"),
                                QStringLiteral("sessionsAnalyseTableauTitre"), carte));
    m_modele = new SessionsAnalyseModele(this);
    m_vue = new QTableView(carte);
    m_vue->setObjectName(QStringLiteral("sessionsAnalyseTableau"));
    m_vue->setModel(m_modele);
    m_vue->setFrameShape(QFrame::NoFrame);
    m_vue->setShowGrid(false);
    m_vue->setStyleSheet(QStringLiteral("QTableView::item { padding: 0 %1px; }").arg(theme::space::s));
    m_vue->setSelectionMode(QAbstractItemView::NoSelection);
    m_vue->setFocusPolicy(Qt::NoFocus);
    m_vue->setWordWrap(false);
    m_vue->verticalHeader()->hide();
    // Fixed rows all keep the default section height, and the table's height is computed from that
    // value. Rows that sized themselves to their content would make the result wrong.
    m_vue->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_vue->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_vue->horizontalHeader()->setStretchLastSection(false);
    m_vue->horizontalHeader()->setHighlightSections(false);
    // The surrounding page does the vertical scrolling, so the table is given its full height and
    // keeps only a horizontal bar for columns that do not fit.
    m_vue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_vue->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_vue->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    tl->addWidget(m_vue);
    lay->addWidget(carte);
    lay->addStretch(1);
}

QWidget* SessionsAnalyseScreen::construireSynthese(QWidget* parent)
{
    QFrame* carte = analyseCarte(QStringLiteral("sessionsAnalyseSynthese"), parent);
    auto* lay = new QVBoxLayout(carte);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    lay->setSpacing(theme::space::s);
    auto* blocs = new QHBoxLayout;
    blocs->setSpacing(theme::space::l);
    // Adds one caption with its amount below and returns the amount's label, so the caller can
    // keep it and fill it on each redraw. Equal stretch gives the blocks the same share of the
    // width.
    const auto bloc = [&](const QString& legende, const QString& nom) {
        auto* boite = new QVBoxLayout;
        boite->setSpacing(theme::space::xxs);
        auto* titre = new QLabel(legende, carte);
        theme::ZeryaTheme::styleWith(titre, [](const theme::ThemeData& t) {
            return QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(t.hint)).arg(theme::text::caption);
        });
        boite->addWidget(titre);
        QLabel* valeur = analyseTexte(nom, carte);
        // An amount stays on one line, unlike the other texts made by this helper.
        valeur->setWordWrap(false);
        boite->addWidget(valeur);
        blocs->addLayout(boite, 1);
        return valeur;
    };
    m_encaisse = bloc(QStringLiteral("Encaissé"), QStringLiteral("sessionsAnalyseEncaisse"));
    m_depense = bloc(QStringLiteral("Dépensé"), QStringLiteral("sessionsAnalyseDepense"));
    m_marge = bloc(QStringLiteral("Marge"), QStringLiteral("sessionsAnalyseMarge"));
    // These two colours do not depend on the amount, so they are set once. The margin's colour
    // follows its sign and is set on each redraw instead.
    m_encaisse->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                                  .arg(theme::text::body)
                                  .arg(theme::css(theme::investmentTeal())));
    m_depense->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600; color: %2;")
                                 .arg(theme::text::body)
                                 .arg(theme::css(theme::brandRed())));
    lay->addLayout(blocs);
    m_syntheseLigne = analyseTexte(QStringLiteral("sessionsAnalyseSyntheseLigne"), carte);
    theme::ZeryaTheme::setTextRole(m_syntheseLigne, theme::TextRole::hint);
    lay->addWidget(m_syntheseLigne);
    return carte;
}

QWidget* SessionsAnalyseScreen::construireLecture(QWidget* parent)
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("sessionsAnalyseLecture"));
    carte->setStyleSheet(QStringLiteral("QFrame#sessionsAnalyseLecture { background: %1; border: none;"
                                        " border-radius: %2px; }")
                             .arg(theme::css(theme::brandRed(0.06)))
                             .arg(theme::radius::l));
    auto* lay = new QVBoxLayout(carte);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    lay->setSpacing(theme::space::s);
    lay->addWidget(analyseEntete(QStringLiteral("Ce que ces chiffres disent"),
                                 QStringLiteral("sessionsAnalyseLectureTitre"), carte));
    // The labels are created once and then shown or hidden, which spares a redraw from adding and
    // removing widgets in the layout.
    for (int i = 0; i < kAnalysePhrases; ++i) {
        QLabel* phrase = analyseTexte(QStringLiteral("sessionsAnalysePhrase%1").arg(i), carte);
        phrase->setStyleSheet(QStringLiteral("font-size: %1px;").arg(theme::text::hint + 1));
        lay->addWidget(phrase);
        m_phrases << phrase;
    }
    m_lecture = carte;
    return carte;
}

// The single place where stored state becomes display; whatever changes a list or a choice must
// call it afterwards. It can run at any time after construction and, unless it returns for lack of
// sessions, ends by emitting its signal, on the empty page too.
void SessionsAnalyseScreen::redessiner()
{
    if (!m_sessions)
        return; // the loading page
    if (m_sessions->isEmpty()) {
        // The former analysis is dropped, so its lines do not outlive the sessions they came from.
        m_analyse = {};
        m_pages->setCurrentWidget(m_vide);
        emit redessine();
        return;
    }
    m_analyse = models::analyserSessions(*m_sessions, m_inscriptions, m_depensesListe, m_devise, m_sessionId, m_mesure);
    // The currency goes in as the wanted one and comes back as the one the analysis used. Storing
    // it keeps the marked chip, the amounts and the next redraw on the same currency.
    m_devise = m_analyse.devise;
    const QString& devise = m_analyse.devise;

    if (m_devises->keys() != m_analyse.devises)
        m_devises->setChips(m_analyse.devises, m_analyse.devises);
    m_devises->setCurrent(devise);
    // With a single currency there is nothing to choose, so the row appears from two on.
    m_devises->setVisible(m_analyse.devises.size() >= 2);

    // The first chip stands for all sessions and carries an empty id; the sessions follow in the
    // analysis's order. With two sessions the row thus has three keys and three labels.
    QStringList ids{QString()};
    QStringList titres{QStringLiteral("Toutes")};
    for (const models::SessionFormation& s : m_analyse.promos) {
        ids << s.id;
        titres << (s.titre.isEmpty() ? QStringLiteral("Sans titre") : s.titre);
    }
    // Labels are compared as well as ids, because a session can be renamed while keeping its id.
    if (m_promotions->keys() != ids || m_promotions->labels() != titres)
        m_promotions->setChips(ids, titres);
    m_promotions->setCurrent(m_sessionId);
    m_mesures->setCurrent(models::cle(m_mesure));
    m_formes->setCurrent(models::cle(m_forme));

    const models::SyntheseAnalyse synthese = models::syntheseAnalyse(m_analyse.lignes, devise);
    m_encaisse->setText(models::montantTexte(synthese.encaisse, devise));
    m_depense->setText(models::montantTexte(synthese.depense, devise));
    m_marge->setText(models::montantTexte(synthese.marge, devise));
    m_marge->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 800; color: %2;")
                               .arg(theme::text::subtitle)
                               .arg(analyseCouleurMarge(synthese.marge)));
    m_syntheseLigne->setText(synthese.ligne);

    m_phrasesMontrees = models::lectureAnalyse(m_analyse.lignes, devise);
    // With three sentences, labels 0 to 2 are filled and shown, and 3 and 4 are hidden. A hidden
    // label takes no room in the layout, and the whole card goes when there is no sentence.
    for (int i = 0; i < m_phrases.size(); ++i) {
        m_phrases[i]->setVisible(i < m_phrasesMontrees.size());
        if (i < m_phrasesMontrees.size())
            m_phrases[i]->setText(QStringLiteral("• ") + m_phrasesMontrees[i]);
    }
    m_lecture->setVisible(!m_phrasesMontrees.isEmpty());

    m_graphique->setLignes(m_analyse.lignes, m_mesure, m_forme, devise);
    m_modele->setLignes(m_analyse.lignes, devise);
    // Has to come after the model received its lines, since the height is computed from its row
    // count.
    ajusterTableau();
    // Set on each redraw, not only the first, so the content comes back when sessions appear after
    // the list had been empty.
    m_pages->setCurrentWidget(m_contenu);
    emit redessine();
}

// The page scrolls, not the table: it is as high as its lines.
void SessionsAnalyseScreen::ajusterTableau()
{
    // For example, 3 rows of 30 pixels with a header of 28, a scroll bar of 14 and no frame give
    // 28 + 90 + 14 = 132. Room for the horizontal bar is counted even while it is not shown, so it
    // does not cover the last row when it appears.
    const int lignes = m_modele->rowCount();
    const int hauteurLigne = m_vue->verticalHeader()->defaultSectionSize();
    const int barre = m_vue->horizontalScrollBar()->sizeHint().height();
    m_vue->setFixedHeight(m_vue->horizontalHeader()->sizeHint().height() + lignes * hauteurLigne + barre +
                          2 * m_vue->frameWidth());
}

QWidget* creerSessionsAnalyseScreen(const ScreenArgs& args, QWidget* parent)
{
    SessionsAnalyseScreen::Deps deps;
    // Without an authentication controller, or with nobody signed in, the user stays empty and the
    // screen goes straight to its empty page without reading anything.
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new SessionsAnalyseScreen(std::move(deps), parent);
}

} // namespace zerya::ui
