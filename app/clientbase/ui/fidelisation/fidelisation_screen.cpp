#include "clientbase/ui/fidelisation/fidelisation_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "clientbase/models/suivi_produit.h"
#include "clientbase/ui/client_card_colors.h"
#include "clientbase/ui/fidelisation/barre_ville.h"
#include "clientbase/ui/fidelisation/echeancier_couleurs.h"
#include "clientbase/ui/fidelisation/fidelisation_section.h"
#include "clientbase/ui/fidelisation/geste_sheet.h"
#include "common/models/write_target.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "session/auth_controller.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>

namespace zerya::ui {

namespace {

constexpr int kFsSnackNoterMs = 4000;

QString fsNomAffiche(const models::FidelisationRow& row)
{
    return row.entreprise.isEmpty() ? row.name : row.entreprise;
}

// A rounded box tinted with the colour, its text bold in that colour; the
// note on a second line, in italics and the hint colour.
QWidget* fsBadge(const QString& texte, const QColor& couleur, const QString& note, const QString& nom,
                 QWidget* parent)
{
    auto* boite = new QFrame(parent);
    boite->setObjectName(nom);
    theme::ZeryaTheme::styleWith(boite, [nom, couleur](const theme::ThemeData&) {
        return QStringLiteral("QFrame#%1{background:%2;border-radius:%3px;}")
            .arg(nom, theme::css(echeancier::avecOpacite(couleur, 0.12)))
            .arg(theme::radius::m);
    });
    auto* lay = new QVBoxLayout(boite);
    lay->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    lay->setSpacing(theme::space::xxs);
    QLabel* principal = styledLabel(texte, nom + QStringLiteral("Texte"), boite, theme::text::hint, 700, couleur);
    lay->addWidget(principal);
    if (!note.isEmpty())
        lay->addWidget(styledLabel(QStringLiteral("« ") + note + QStringLiteral(" »"), nom + QStringLiteral("Note"),
                                   boite, theme::text::hint, 400, {}, true, true));
    return boite;
}

QLabel* fsIndice(const QString& texte, const QString& nom, QWidget* parent)
{
    QLabel* label = roleLabel(texte, nom, parent, theme::TextRole::muted);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(theme::space::xl);
    return label;
}

int fsGroupe(const models::FidelisationRow& row, const QMap<QString, models::SuiviAbonnement>& suivis,
             const QString& echelon)
{
    const auto it = suivis.constFind(row.id);
    if (it == suivis.cend())
        return 0;
    if (it->clos)
        return 2;
    return it->echelons.contains(echelon) ? 1 : 0;
}

} // namespace

QString FidelisationScreen::echelonLibre()
{
    return QStringLiteral("__libre");
}

QString FidelisationScreen::libelleJours(int n)
{
    return n >= 0 ? QStringLiteral("%1 j avant échéance").arg(n) : QStringLiteral("%1 j après échéance").arg(-n);
}

QString FidelisationScreen::premierEchelonPeuple(const models::FidelisationReport& report)
{
    for (const models::EchelonAbonnement& e : report.echelons)
        if (!report.echeancier.value(e.cle).isEmpty())
            return e.cle;
    return report.echelons.isEmpty() ? QString() : report.echelons.first().cle;
}

int FidelisationScreen::joursSaisis(const QString& texte, bool apres)
{
    bool ok = false;
    const int n = texte.trimmed().toInt(&ok);
    const int absolu = ok ? std::abs(n) : 0;
    return apres ? -absolu : absolu;
}

QList<models::FidelisationRow> FidelisationScreen::trier(QList<models::FidelisationRow> rows,
                                                         const QMap<QString, models::SuiviAbonnement>& suivis,
                                                         const QString& echelon)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const models::FidelisationRow& a, const models::FidelisationRow& b) {
        const int ga = fsGroupe(a, suivis, echelon);
        const int gb = fsGroupe(b, suivis, echelon);
        return ga != gb ? ga < gb : a.days < b.days;
    });
    return rows;
}

int FidelisationScreen::aFaire(const QList<models::FidelisationRow>& rows,
                               const QMap<QString, models::SuiviAbonnement>& suivis, const QString& echelon)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [&](const models::FidelisationRow& r) {
        return fsGroupe(r, suivis, echelon) == 0;
    }));
}

FidelisationScreen::FidelisationScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("fidelisationScreen"));
    m_user = m_deps.user;
    if (!m_user && m_deps.context.auth)
        m_user = m_deps.context.auth->user();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_rafraichir = iconToolButton(QStringLiteral("refresh"), QStringLiteral("Rafraîchir"),
                                  QStringLiteral("fidelisationRafraichir"), 22, this, true);
    connect(m_rafraichir, &QToolButton::clicked, this, [this] { load(); });
    m_onglets = new QTabBar(this);
    m_onglets->setObjectName(QStringLiteral("fidelisationOnglets"));
    m_onglets->setExpanding(false);
    m_onglets->setDrawBase(false);
    m_onglets->addTab(QStringLiteral("Vue d'ensemble"));
    m_onglets->addTab(QStringLiteral("Échéancier"));
    const QString titre = m_deps.modeBrevlo ? QStringLiteral("Clients Brevlo") : QStringLiteral("Fidélisation des abonnés");
    m_barre = new ZeryaAppBar(titre, {m_rafraichir}, m_onglets, m_deps.showBack, this);
    m_barre->setObjectName(QStringLiteral("fidelisationBarre"));
    if (m_deps.context.tenant)
        m_barre->followWorkspace(m_deps.context.tenant);
    connect(m_barre, &ZeryaAppBar::backRequested, this, [this] { fermerPage(); });
    lay->addWidget(m_barre);

    m_corps = new QStackedWidget(this);
    m_corps->setObjectName(QStringLiteral("fidelisationCorps"));
    m_corps->addWidget(loadingPage(m_corps, QStringLiteral("fidelisationChargement")));

    // The failure: its text centred in red, and "Réessayer".
    m_erreur = new QWidget(m_corps);
    m_erreur->setObjectName(QStringLiteral("fidelisationErreur"));
    auto* erreurLay = new QVBoxLayout(m_erreur);
    erreurLay->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    erreurLay->setSpacing(theme::space::l);
    erreurLay->addStretch(1);
    m_erreurTexte = styledLabel(QString(), QStringLiteral("fidelisationErreurTexte"), m_erreur, theme::text::body, 400,
                                theme::brandRed());
    m_erreurTexte->setAlignment(Qt::AlignCenter);
    erreurLay->addWidget(m_erreurTexte);
    auto* reessayer = new QPushButton(icons::icon(u"refresh", theme::onBrandRed(), 18), QStringLiteral("Réessayer"),
                                      m_erreur);
    reessayer->setObjectName(QStringLiteral("fidelisationReessayer"));
    theme::ZeryaTheme::makeFilled(reessayer);
    connect(reessayer, &QPushButton::clicked, this, [this] { load(); });
    erreurLay->addWidget(reessayer, 0, Qt::AlignHCenter);
    erreurLay->addStretch(1);
    m_corps->addWidget(m_erreur);

    m_vues = new QStackedWidget(m_corps);
    m_vues->setObjectName(QStringLiteral("fidelisationVues"));
    auto* vue = new QScrollArea(m_vues);
    vue->setObjectName(QStringLiteral("fidelisationVueDEnsemble"));
    vue->setFrameShape(QFrame::NoFrame);
    vue->setWidgetResizable(true);
    vue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FidelisationSection::Fields champs;
    champs.modeBrevlo = m_deps.modeBrevlo;
    m_section = new FidelisationSection(std::move(champs));
    auto* page = new QWidget;
    auto* pageLay = new QVBoxLayout(page);
    pageLay->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    pageLay->addWidget(m_section);
    pageLay->addStretch(1);
    vue->setWidget(readableColumn(page));
    m_vues->addWidget(vue);
    m_echeancier = new QWidget(m_vues);
    m_echeancier->setObjectName(QStringLiteral("fidelisationEcheancier"));
    m_echeancierLayout = new QVBoxLayout(m_echeancier);
    m_echeancierLayout->setContentsMargins(0, 0, 0, 0);
    m_echeancierLayout->setSpacing(0);
    m_vues->addWidget(m_echeancier);
    m_corps->addWidget(m_vues);
    lay->addWidget(m_corps, 1);
    connect(m_onglets, &QTabBar::currentChanged, m_vues, &QStackedWidget::setCurrentIndex);

    load();
    // The user's files and branches once the first frame is up.
    QTimer::singleShot(0, this, [this] { demarrer(); });
}

FidelisationScreen::~FidelisationScreen() = default;

bool FidelisationScreen::mayFidelisation() const
{
    return m_user && m_user->mayFidelisation();
}

void FidelisationScreen::fermerPage()
{
    if (m_deps.onBack)
        m_deps.onBack();
}

const data::FidelisationRepository& FidelisationScreen::repo()
{
    if (!m_repo) {
        // Without a user the calls carry no right: the server refuses them.
        models::AppUser user = m_user.value_or(models::AppUser());
        m_repo.emplace(std::move(user), m_deps.modeBrevlo,
                       m_deps.client ? m_deps.client() : data::CallableClient(), m_deps.documents);
    }
    return *m_repo;
}

void FidelisationScreen::demarrer()
{
    if (!m_user)
        return;
    m_tenantId = m_user->tenantId;
    QCoro::connect(chargerVilles(), this, [] {});
    m_abonnementSuivis = repo().suivis(m_tenantId).listen(
        [this](const QMap<QString, models::SuiviAbonnement>& suivis) {
            m_suivis = suivis;
            redessinerEcheancier();
            emit suivisRecus();
        },
        [](std::exception_ptr) {});
}

QCoro::Task<void> FidelisationScreen::chargerVilles()
{
    const data::CityRepository depot(m_tenantId, m_deps.documents);
    auto lecture = depot.fetch();
    auto villes = co_await attempt(this, std::move(lecture));
    // Unread, silent: no branch bar.
    m_villes = villes ? *villes : QList<models::City>();
    redessinerEcheancier();
    emit villesRecues();
}

void FidelisationScreen::load()
{
    // Numbered: a load for an earlier day count or branch that ends after
    // the newer one is dropped.
    const quint64 numero = ++m_numeroChargement;
    m_chargement = true;
    m_messageErreur.reset();
    redessiner();
    QCoro::connect(chargerRapport(numero, m_jours, m_ville), this, [] {});
}

QCoro::Task<void> FidelisationScreen::chargerRapport(quint64 numero, std::optional<int> jours, QString ville)
{
    const data::FidelisationRepository depot = repo();
    auto appel = depot.report(jours, ville);
    const auto lu = co_await attempt(this, std::move(appel));
    if (numero != m_numeroChargement)
        co_return;
    m_chargement = false;
    if (lu) {
        m_rapport = lu->report;
        m_exclus = lu->workersExcluded;
        if (m_echelon.isEmpty())
            m_echelon = premierEchelonPeuple(*m_rapport);
    } else {
        m_messageErreur = errorText(lu.error());
    }
    redessiner();
    emit chargementTermine();
}

void FidelisationScreen::selectionnerEchelon(const QString& cle)
{
    m_echelon = cle;
    redessinerEcheancier();
}

void FidelisationScreen::choisirJours(int jours)
{
    m_jours = jours;
    m_echelon = echelonLibre();
    load();
}

void FidelisationScreen::choisirVille(const QString& ville)
{
    m_ville = ville;
    load();
}

models::SuiviAbonnement FidelisationScreen::suivi(const QString& id) const
{
    return m_suivis.value(id);
}

QList<models::FidelisationRow> FidelisationScreen::liste() const
{
    if (!m_rapport)
        return {};
    const QList<models::FidelisationRow> rows =
        m_echelon == echelonLibre() ? m_rapport->exactRows : m_rapport->echeancier.value(m_echelon);
    return trier(rows, m_suivis, m_echelon);
}

void FidelisationScreen::redessiner()
{
    m_rafraichir->setEnabled(!m_chargement);
    if (m_chargement) {
        m_corps->setCurrentIndex(0);
    } else if (m_messageErreur) {
        m_erreurTexte->setText(*m_messageErreur);
        m_corps->setCurrentWidget(m_erreur);
    } else {
        FidelisationSection::Fields champs;
        champs.report = m_rapport.value_or(models::FidelisationReport());
        champs.repository = repo();
        champs.user = m_user;
        champs.modeBrevlo = m_deps.modeBrevlo;
        champs.workersExcluded = m_exclus;
        champs.canRelaunch = mayFidelisation();
        champs.onRefresh = [self = QPointer<FidelisationScreen>(this)] {
            if (self)
                self->load();
        };
        m_section->setFields(std::move(champs));
        m_corps->setCurrentWidget(m_vues);
        redessinerEcheancier();
    }
    emit redessine();
}

void FidelisationScreen::redessinerEcheancier()
{
    // The strip and the list keep where they were scrolled to.
    int defilementPuces = 0;
    int defilementListe = 0;
    if (auto* a = m_echeancier->findChild<QScrollArea*>(QStringLiteral("fidelisationPuces")))
        defilementPuces = a->horizontalScrollBar()->value();
    if (auto* a = m_echeancier->findChild<QScrollArea*>(QStringLiteral("fidelisationListe")))
        defilementListe = a->verticalScrollBar()->value();
    clearLayout(m_echeancierLayout);

    if (!m_rapport || m_rapport->echelons.isEmpty()) {
        m_echeancierLayout->addWidget(fsIndice(QStringLiteral("Aucun abonné suivi."),
                                               QStringLiteral("fidelisationAucunSuivi"), m_echeancier),
                                      1);
        emit redessine();
        return;
    }
    // The bar, the chips and the banner stand over the cards' column.
    auto* haut = new QWidget;
    auto* hautLay = new QVBoxLayout(haut);
    hautLay->setContentsMargins(0, 0, 0, 0);
    hautLay->setSpacing(0);
    if (!m_villes.isEmpty())
        hautLay->addWidget(barreVille(haut));
    hautLay->addWidget(puces(haut));
    if (QWidget* bandeau = bandeauEchelon(haut))
        hautLay->addWidget(bandeau);
    QWidget* colonneHaut = readableColumn(haut, m_echeancier);
    m_echeancierLayout->addWidget(colonneHaut);
    m_echeancierLayout->addWidget(theme::ZeryaTheme::divider(m_echeancier));

    const QList<models::FidelisationRow> rows = liste();
    if (rows.isEmpty()) {
        QString texte;
        if (m_echelon == echelonLibre())
            texte = m_jours ? QStringLiteral("Aucun abonné à exactement %1.").arg(libelleJours(*m_jours))
                            : QStringLiteral("Saisissez un nombre de jours pour voir les abonnés concernés.");
        else
            texte = QStringLiteral("Personne à cet échelon aujourd'hui.");
        m_echeancierLayout->addWidget(fsIndice(texte, QStringLiteral("fidelisationListeVide"), m_echeancier), 1);
        emit redessine();
        return;
    }
    auto* zone = new QScrollArea(m_echeancier);
    zone->setObjectName(QStringLiteral("fidelisationListe"));
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidgetResizable(true);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* colonne = new QWidget;
    auto* colLay = new QVBoxLayout(colonne);
    colLay->setContentsMargins(0, 0, 0, 0);
    colLay->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            colLay->addWidget(theme::ZeryaTheme::divider(colonne));
        colLay->addWidget(carte(rows.at(i), colonne));
    }
    colLay->addStretch(1);
    zone->setWidget(readableColumn(colonne));
    m_echeancierLayout->addWidget(zone, 1);

    if (defilementPuces > 0 || defilementListe > 0) {
        const QPointer<QWidget> page = m_echeancier;
        QTimer::singleShot(0, m_echeancier, [page, defilementPuces, defilementListe] {
            if (!page)
                return;
            if (auto* a = page->findChild<QScrollArea*>(QStringLiteral("fidelisationPuces")))
                a->horizontalScrollBar()->setValue(defilementPuces);
            if (auto* a = page->findChild<QScrollArea*>(QStringLiteral("fidelisationListe")))
                a->verticalScrollBar()->setValue(defilementListe);
        });
    }
    emit redessine();
}

QWidget* FidelisationScreen::barreVille(QWidget* parent)
{
    QStringList noms;
    for (const models::City& c : m_villes)
        noms << c.name;
    const QPointer<FidelisationScreen> self(this);
    auto* barre = new BarreVille(noms, m_ville, [self](const QString& ville) {
        // Later: the bar goes away with the rebuild the load starts.
        QTimer::singleShot(0, self, [self, ville] {
            if (self)
                self->choisirVille(ville);
        });
    }, parent);
    return barre;
}

QWidget* FidelisationScreen::puce(const QString& ligne1, const QString& ligne2, bool choisie,
                                  std::function<void()> onTap, QWidget* parent)
{
    auto* puce = new TapFrame(parent);
    puce->setObjectName(QStringLiteral("fidelisationPuce"));
    puce->setProperty("choisie", choisie);
    puce->setCursor(Qt::PointingHandCursor);
    puce->setAccessibleName(ligne1);
    theme::ZeryaTheme::styleWith(puce, [choisie](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#fidelisationPuce{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(choisie ? theme::brandRed(0.14) : t.surface),
                 theme::css(choisie ? theme::brandRed(0.14) : t.divider))
            .arg(theme::radius::xl);
    });
    auto* lay = new QVBoxLayout(puce);
    lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    lay->setSpacing(0);
    QLabel* haut = styledLabel(ligne1, QStringLiteral("fidelisationPuceTitre"), puce, theme::text::body, 700,
                               choisie ? theme::brandRed() : QColor());
    haut->setWordWrap(false);
    lay->addWidget(haut);
    QLabel* bas = styledLabel(ligne2, QStringLiteral("fidelisationPuceCompte"), puce, theme::text::caption, 400, {}, true);
    bas->setWordWrap(false);
    lay->addWidget(bas);
    puce->onTap = std::move(onTap);
    return puce;
}

QWidget* FidelisationScreen::puces(QWidget* parent)
{
    auto* zone = new QScrollArea(parent);
    zone->setObjectName(QStringLiteral("fidelisationPuces"));
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidgetResizable(true);
    auto* rang = new QWidget;
    auto* lay = new QHBoxLayout(rang);
    lay->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    lay->setSpacing(theme::space::s);
    const QPointer<FidelisationScreen> self(this);
    for (const models::EchelonAbonnement& e : m_rapport->echelons) {
        const QList<models::FidelisationRow> rows = m_rapport->echeancier.value(e.cle);
        const QString compte =
            QStringLiteral("%1 · %2 à faire").arg(rows.size()).arg(aFaire(rows, m_suivis, e.cle));
        const QString cle = e.cle;
        QWidget* p = puce(e.cle, compte, m_echelon == e.cle, [self, cle] {
            // Later: the chip goes away with the rebuild.
            QTimer::singleShot(0, self, [self, cle] {
                if (self)
                    self->selectionnerEchelon(cle);
            });
        }, rang);
        p->setProperty("cle", cle);
        lay->addWidget(p);
    }
    const QString libre1 = m_jours ? libelleJours(*m_jours) : QStringLiteral("J libre");
    const QString libre2 =
        m_jours ? QStringLiteral("%1 client(s)").arg(m_rapport->exactRows.size()) : QStringLiteral("saisir");
    QWidget* libre = puce(libre1, libre2, m_echelon == echelonLibre(), [this] { lancer(demanderJours()); }, rang);
    libre->setProperty("cle", echelonLibre());
    lay->addWidget(libre);
    lay->addStretch(1);
    zone->setWidget(rang);
    zone->setFixedHeight(rang->sizeHint().height());
    StripScroller::install(zone);
    return zone;
}

QWidget* FidelisationScreen::bandeauEchelon(QWidget* parent)
{
    QString icone;
    QColor couleur;
    QString texte;
    if (m_echelon == echelonLibre()) {
        icone = QStringLiteral("tune");
        couleur = theme::ZeryaTheme::current().hint;
        texte = m_jours ? QStringLiteral("Abonnés à qui il reste EXACTEMENT %1 — ce jour-là, pas la période.")
                              .arg(libelleJours(*m_jours))
                        : QStringLiteral("Filtre libre : touchez la puce pour saisir un nombre de jours.");
    } else {
        const auto it = std::find_if(m_rapport->echelons.cbegin(), m_rapport->echelons.cend(),
                                     [this](const models::EchelonAbonnement& e) { return e.cle == m_echelon; });
        if (it == m_rapport->echelons.cend())
            return nullptr;
        icone = QStringLiteral("flag");
        couleur = theme::brandRed();
        texte = QStringLiteral("%1 · action due : %2").arg(it->titre, it->action);
    }
    auto* bandeau = new QWidget(parent);
    bandeau->setObjectName(QStringLiteral("fidelisationBandeau"));
    auto* lay = new QHBoxLayout(bandeau);
    lay->setContentsMargins(theme::space::l, theme::space::xs, theme::space::l, theme::space::s);
    lay->setSpacing(theme::space::s);
    lay->addWidget(icons::glyphLabel(icone, couleur, 18, bandeau), 0, Qt::AlignTop);
    lay->addWidget(styledLabel(texte, QStringLiteral("fidelisationBandeauTexte"), bandeau, theme::text::label, 500), 1);
    return bandeau;
}

QWidget* FidelisationScreen::carte(const models::FidelisationRow& row, QWidget* parent)
{
    const QDateTime instant = zerya::now().toLocalTime();
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    const QString nom = fsNomAffiche(row);
    const models::ClientCible cible{row.id, nom, row.phone, row.email};
    const models::SuiviAbonnement dossier = suivi(row.id);
    const bool peut = mayFidelisation();

    auto* carte = new TapFrame(parent);
    carte->setObjectName(QStringLiteral("fidelisationCarte"));
    carte->setProperty("conversationId", row.id);
    carte->setCursor(Qt::PointingHandCursor);
    carte->onTap = [this, cible] { ouvrirDiscussion(cible); };
    auto* lay = new QVBoxLayout(carte);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    lay->setSpacing(theme::space::xs);

    auto* haut = new QHBoxLayout;
    haut->setSpacing(theme::space::s);
    QLabel* titre = styledLabel(nom, QStringLiteral("fidelisationCarteNom"), carte, theme::text::body, 700);
    titre->setMaximumHeight(2 * titre->fontMetrics().lineSpacing() + 2);
    haut->addWidget(titre, 1);
    const bool echu = row.days < 1;
    const QColor texteEcheance = echu ? theme::brandRed() : echeancier::orangeTexte();
    const QColor fondEcheance = echu ? theme::brandRed(0.13) : echeancier::orangeFond();
    auto* echeance = new QLabel(models::echeanceLisible(row.days), carte);
    echeance->setObjectName(QStringLiteral("fidelisationCarteEcheance"));
    theme::ZeryaTheme::styleWith(echeance, [texteEcheance, fondEcheance](const theme::ThemeData&) {
        return QStringLiteral("QLabel{color:%1;background:%2;border-radius:%3px;padding:2px 8px;font-size:%4px;"
                              "font-weight:700;}")
            .arg(theme::css(texteEcheance), theme::css(fondEcheance))
            .arg(theme::radius::s)
            .arg(theme::text::caption);
    });
    haut->addWidget(echeance, 0, Qt::AlignTop);
    lay->addLayout(haut);

    QStringList parts;
    if (m_ville.isEmpty() && !row.city.isEmpty())
        parts << row.city;
    if (!row.fin.isEmpty())
        parts << QStringLiteral("échéance ") + row.fin;
    if (!row.phone.isEmpty())
        parts << QLatin1Char('+') + row.phone;
    if (!row.email.isEmpty())
        parts << row.email;
    if (!parts.isEmpty()) {
        auto* ligne = new ElidedLabel(parts.join(QStringLiteral(" · ")), carte);
        ligne->setObjectName(QStringLiteral("fidelisationCarteDetails"));
        theme::ZeryaTheme::setTextRole(ligne, theme::TextRole::hint);
        lay->addWidget(ligne);
    }

    const auto geste = dossier.echelons.constFind(m_echelon);
    if (m_echelon != echelonLibre() && geste != dossier.echelons.cend()) {
        const QColor couleur = geste->issue ? echeancier::couleurIssue(*geste->issue, t.hint) : echeancier::tealGeste();
        lay->addWidget(fsBadge(geste->libelle(instant), couleur, geste->note, QStringLiteral("fidelisationGeste"), carte));
    } else if (!dossier.dernierEchelon.isEmpty()) {
        const QString texte = QStringLiteral("Dernier geste : %1 par %2, %3")
                                  .arg(dossier.dernierEchelon, dossier.dernierPar,
                                       models::SuiviProduit::depuis(dossier.dernierAt, instant));
        lay->addWidget(fsBadge(texte, t.hint, QString(), QStringLiteral("fidelisationDernierGeste"), carte));
    }
    if (dossier.clos) {
        const QString emoji = dossier.issue ? models::infoIssue(*dossier.issue).emoji : QStringLiteral("\u2705");
        const QString libelle = dossier.issue ? models::infoIssue(*dossier.issue).libelle : QStringLiteral("réglé");
        QString texte = QStringLiteral("%1 Dossier clos — %2").arg(emoji, libelle);
        if (!dossier.promisPour.isEmpty())
            texte += QStringLiteral(" (convenu pour le %1)").arg(dossier.promisPour);
        lay->addWidget(fsBadge(texte, echeancier::vertClos(), QString(), QStringLiteral("fidelisationClos"), carte));
    }

    auto* actions = new QHBoxLayout;
    actions->setSpacing(theme::space::s);
    std::function<void()> whatsapp;
    if (!row.phone.isEmpty())
        whatsapp = [this, cible] { whatsappExterne(cible); };
    actions->addWidget(rondAction(QStringLiteral("chat"), QStringLiteral("Écrire sur WhatsApp"),
                                  clientcard::whatsappGreen(), whatsapp, carte));
    std::function<void()> appel;
    const QString numero = row.telAppel.isEmpty() ? row.phone : row.telAppel;
    if (!numero.isEmpty())
        appel = [this, numero] { appelerNumero(numero); };
    actions->addWidget(rondAction(QStringLiteral("call"), QStringLiteral("Appeler"), echeancier::bleuGris(), appel, carte));
    std::function<void()> email;
    if (!row.email.isEmpty())
        email = [this, cible] { lancer(ecrireAuClient(cible)); };
    actions->addWidget(rondAction(QStringLiteral("mail"), QStringLiteral("Envoyer un e-mail"), echeancier::indigo(), email,
                                  carte));
    actions->addWidget(rondAction(QStringLiteral("history"), QStringLiteral("Les 4 derniers échanges"),
                                  echeancier::bleuGris(), [this, cible] { lancer(derniersEchanges(cible)); }, carte));
    std::function<void()> relancer;
    std::function<void()> noterGeste;
    if (peut) {
        relancer = [this, nom, row] {
            ScreenArgs args;
            args.context = m_deps.context;
            args.params = models::WriteTarget{nom, row.phone, row.email, row.id}.toMap();
            lancer(openSheet(QStringLiteral("WriteToClient"), std::move(args), QPointer<QWidget>(this)));
        };
        noterGeste = [this, row] { lancer(noter(row)); };
    }
    actions->addWidget(rondAction(QStringLiteral("campaign"), QStringLiteral("Relancer (modèle ou e-mail)"),
                                  echeancier::violetProfond(), relancer, carte));
    actions->addWidget(rondAction(QStringLiteral("edit_note"), QStringLiteral("Noter ce que j'ai fait"),
                                  echeancier::teal(), noterGeste, carte));
    actions->addStretch(1);
    QToolButton* numeros = iconToolButton(QStringLiteral("more_vert"), QStringLiteral("Tous les numéros de cette entreprise"),
                                          QStringLiteral("fidelisationNumeros"), 18, carte);
    connect(numeros, &QToolButton::clicked, this, [this, cible] { lancer(tousLesNumeros(cible)); });
    actions->addWidget(numeros);
    lay->addLayout(actions);
    return carte;
}

QCoro::Task<void> FidelisationScreen::noter(models::FidelisationRow row)
{
    if (!mayFidelisation())
        co_return;
    if (m_echelon == echelonLibre()) {
        SnackBar::showMessage(this,
                              QStringLiteral("Choisissez d'abord un échelon (J-5, J+3…) : une trace se pose toujours "
                                             "sur une étape de l'échéancier."),
                              SnackKind::Info, kFsSnackNoterMs);
        co_return;
    }
    const QString cle = m_echelon;
    const QString nom = fsNomAffiche(row);
    const models::SuiviAbonnement dossier = suivi(row.id);
    std::optional<models::GesteEchelon> enregistre;
    if (dossier.echelons.contains(cle))
        enregistre = dossier.echelons.value(cle);
    const int days = row.days;
    SheetBuilder builder = [nom, cle, days, enregistre](ZeryaSheet& sheet) -> QWidget* {
        return new GesteSheet(nom, cle, days, enregistre, &sheet, &sheet);
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.cornerRadius = 18;
    const QVariant valeur = co_await guarded(this, showZeryaSheet(this, std::move(builder), options));
    const std::optional<GesteSheet::Choix> choix = GesteSheet::depuisValeur(valeur);
    if (!choix)
        co_return;
    data::MarqueEchelon marque;
    marque.clientName = nom;
    marque.conversationId = row.id;
    marque.echelon = cle;
    marque.finAbonnement = row.fin;
    if (!choix->retrait) {
        marque.type = choix->type;
        marque.issue = choix->issue;
        marque.note = choix->note;
        marque.promisPour = choix->promisPour;
    }
    auto ecriture = marquer(std::move(marque), choix->retrait);
    co_await std::move(ecriture);
}

QCoro::Task<void> FidelisationScreen::marquer(data::MarqueEchelon marque, bool retrait)
{
    const data::FidelisationRepository depot = repo();
    auto appel = depot.marquerEchelon(std::move(marque));
    const auto fait = co_await attempt(this, std::move(appel));
    // No reload: the card follows the follow-up files.
    if (!fait)
        SnackBar::failure(this, errorText(fait.error()));
    else
        SnackBar::success(this, retrait ? QStringLiteral("Trace retirée.")
                                        : QStringLiteral("C'est noté — et écrit dans les notes internes du client."));
}

QCoro::Task<void> FidelisationScreen::demanderJours()
{
    QDialog* dialog = alertDialog(this, QStringLiteral("fidelisationJoursDialog"), QStringLiteral("Combien de jours ?"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    QLabel* aide = styledLabel(QStringLiteral("La liste montrera les abonnés dont l'échéance tombe EXACTEMENT à cette "
                                              "distance d'aujourd'hui — pas ceux de la période."),
                               QStringLiteral("fidelisationJoursAide"), dialog, theme::text::label);
    lay->addWidget(aide);
    lay->addWidget(styledLabel(QStringLiteral("Nombre de jours"), QStringLiteral("fidelisationJoursLibelle"), dialog,
                               theme::text::hint, 500));
    auto* champ = new QLineEdit(m_jours ? QString::number(std::abs(*m_jours)) : QString(), dialog);
    champ->setObjectName(QStringLiteral("fidelisationJoursChamp"));
    champ->setPlaceholderText(QStringLiteral("7"));
    champ->setAccessibleName(QStringLiteral("Nombre de jours"));
    lay->addWidget(champ);

    auto* sens = new QWidget(dialog);
    auto* sensLay = new QHBoxLayout(sens);
    sensLay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    sensLay->setSpacing(theme::space::s);
    auto* groupe = new QButtonGroup(sens);
    auto* avant = new QPushButton(QStringLiteral("Avant échéance"), sens);
    avant->setObjectName(QStringLiteral("fidelisationJoursAvant"));
    auto* apres = new QPushButton(QStringLiteral("Après échéance"), sens);
    apres->setObjectName(QStringLiteral("fidelisationJoursApres"));
    for (QPushButton* b : {avant, apres}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(b, choiceChipStyle);
        groupe->addButton(b);
        sensLay->addWidget(b);
    }
    (m_jours && *m_jours < 0 ? apres : avant)->setChecked(true);
    sensLay->addStretch(1);
    lay->addWidget(sens);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* annuler = addDialogAction(actions, dialog, QStringLiteral("fidelisationJoursAnnuler"),
                                           QStringLiteral("Annuler"));
    QPushButton* voir = addDialogAction(actions, dialog, QStringLiteral("fidelisationJoursVoir"), QStringLiteral("Voir"));
    connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(voir, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(champ, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    lay->addLayout(actions);
    QTimer::singleShot(0, champ, [champ] { champ->setFocus(); });

    auto lu = std::make_shared<std::optional<int>>();
    auto lecture = runAlertDialog(dialog, [lu, champ, apres](int resultat) {
        if (resultat == QDialog::Accepted)
            *lu = joursSaisis(champ->text(), apres->isChecked());
    });
    co_await guarded(this, std::move(lecture));
    if (!*lu)
        co_return;
    choisirJours(**lu);
}

QWidget* creerFidelisationScreen(const ScreenArgs& args, QWidget* parent)
{
    FidelisationScreen::Deps deps;
    deps.modeBrevlo = args.params.value(QStringLiteral("brevlo")).toBool();
    deps.context = args.context;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    return new FidelisationScreen(std::move(deps), parent);
}

} // namespace zerya::ui
