/*
 * Shows, for one chosen product, who bought it on a given day back (today, 3, 7, 15 or a free
 * number of days) and which follow-up marks are still open on it. Choosing a product drops the old
 * lists, listens live to its marks and starts one buyer load per fixed milestone; choosing a
 * branch reloads the lists but keeps the marks. Each step writes its result into the members and
 * then calls redessiner, which builds the chips and the body again from those members alone. Loads
 * overlap freely, so each takes a number, and a result counts only while its number is the latest
 * for that milestone. Until demarrer has run with a signed-in user there is no repository, and the
 * screen stays on its welcome page.
 */
#include "clientbase/ui/parc/product_followup_screen.h"

#include "base/clock.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "clientbase/data/mrr_repository.h"
#include "clientbase/ui/fidelisation/barre_ville.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/icon_button.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui::parc {

namespace {

constexpr int kPfsIconeAccueil = 64;
constexpr int kPfsIcone = 20;
constexpr int kPfsAnneauPuce = 14;
constexpr int kPfsLargeurPuce = 92;
constexpr int kPfsLargeurDialogue = 460;

QLabel* pfsTexte(const QString& texte, const QString& nom, QWidget* parent, int taille = theme::text::body,
                 int graisse = 400, bool retour = false)
{
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    QFont f = l->font();
    f.setPixelSize(taille);
    f.setWeight(QFont::Weight(graisse));
    l->setFont(f);
    l->setWordWrap(retour);
    return l;
}

// The day `jours` × 24 h before now, as "dd/MM".
QString pfsJour(int jours, const QDateTime& maintenant)
{
    // The cast to qint64 comes before the multiplication, so a large day count cannot overflow an
    // int of seconds. With 7 days, 604800 seconds are taken off, and 10 March gives "03/03".
    return models::jourMoisTexte(maintenant.addSecs(-qint64(jours) * 24 * 3600).toLocalTime());
}

} // namespace

// Builds the fixed frame only: app bar, product bar, branch bar and two empty containers, m_haut
// and m_corps, whose contents redessiner makes. The tap handlers start coroutines without waiting
// for them, so these may still be running when the screen goes; that is why they hold a QPointer
// to it.
ProductFollowupScreen::ProductFollowupScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("productFollowupScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_recharger = iconToolButton(QStringLiteral("refresh"), QStringLiteral("Recharger"),
                                 QStringLiteral("productFollowupRecharger"), kPfsIcone, this, true);
    connect(m_recharger, &QToolButton::clicked, this, [this] { recharger(); });
    auto* bar = new ZeryaAppBar(QStringLiteral("Suivi produit"), {m_recharger}, nullptr, m_deps.avecRetour, this);
    bar->followWorkspace(m_deps.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] { fermerPage(); });
    root->addWidget(bar);

    auto* page = new QWidget(this);
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, 0);
    lay->setSpacing(theme::space::s);

    // The product bar.
    auto* barre = new TapFrame(page);
    barre->setObjectName(QStringLiteral("barreProduit"));
    barre->setCursor(Qt::PointingHandCursor);
    barre->onTap = [this] { QCoro::connect(choisirProduit(), this, [] {}); };
    // The rule names the object on purpose: QLabel derives from QFrame, so a bare QFrame selector
    // would also draw a border around the labels inside the bar.
    theme::ZeryaTheme::styleWith(barre, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#barreProduit { border: 1px solid %1; border-radius: %2px; background: %3; }")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l)
            .arg(theme::css(t.surface));
    });
    auto* barreLay = new QHBoxLayout(barre);
    barreLay->setContentsMargins(theme::space::m, theme::space::s, theme::space::s, theme::space::s);
    barreLay->setSpacing(theme::space::s);
    barreLay->addWidget(icons::glyphLabel(u"inventory_2", theme::brandRed(), kPfsIcone, barre));
    m_nomProduit = new ElidedLabel(QString(), barre);
    m_nomProduit->setObjectName(QStringLiteral("barreProduitNom"));
    barreLay->addWidget(m_nomProduit, 1);
    barreLay->addWidget(icons::glyphLabel(u"arrow_drop_down", QColor(), kPfsIcone + 4, barre));
    lay->addWidget(barre);

    // Stays hidden until chargerVilles has brought at least one branch; redessiner decides this
    // again each time.
    m_barreVille = new BarreVille({}, QString(), [this](const QString& v) { changerVille(v); }, page);
    m_barreVille->setVisible(false);
    lay->addWidget(m_barreVille);

    m_haut = new QWidget(page);
    m_haut->setObjectName(QStringLiteral("productFollowupHaut"));
    m_hautLay = new QVBoxLayout(m_haut);
    m_hautLay->setContentsMargins(0, 0, 0, 0);
    m_hautLay->setSpacing(theme::space::s);
    lay->addWidget(m_haut);
    root->addWidget(page);
    root->addWidget(theme::ZeryaTheme::divider(this));

    m_corps = new QWidget(this);
    m_corps->setObjectName(QStringLiteral("productFollowupCorps"));
    m_corpsLay = new QVBoxLayout(m_corps);
    m_corpsLay->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_corps, 1);

    // Must come after the widgets above exist, since it writes to the product name, the branch
    // bar, the reload button and both containers without testing them.
    redessiner();
    // The signed-in user is read once the first frame is up.
    QTimer::singleShot(0, this, [this] { demarrer(); });
}

ProductFollowupScreen::~ProductFollowupScreen() = default;

void ProductFollowupScreen::fermerPage()
{
    if (m_deps.onBack)
        m_deps.onBack();
}

// Without a user, m_tenantId stays empty and m_depot null. The other methods rely on that:
// choisirProduit and chargerParc stop on the empty tenant, charger and ecouterSuivis on the null
// repository.
void ProductFollowupScreen::demarrer()
{
    if (!m_deps.user)
        return;
    m_tenantId = m_deps.user->tenantId;
    m_depot = std::make_shared<data::ProductFollowupRepository>(m_tenantId, m_deps.user, m_deps.documents,
                                                                m_deps.client);
    QCoro::connect(chargerVilles(), this, [] {});
    Q_EMIT changed();
}

// Fills the branch names once, at start. A failure is swallowed and leaves m_villes empty, which
// keeps the branch bar hidden and the lists unfiltered.
QCoro::Task<void> ProductFollowupScreen::chargerVilles()
{
    const QPointer<ProductFollowupScreen> soi(this);
    QList<models::City> villes;
    try {
        if (m_deps.chargerVilles) {
            QCoro::Task<QList<models::City>> tache = m_deps.chargerVilles(m_tenantId);
            villes = co_await std::move(tache);
        } else {
            // Kept as a local of the coroutine, so the repository lives until the awaited fetch
            // has finished.
            const data::CityRepository depot(m_tenantId, m_deps.documents);
            QCoro::Task<QList<models::City>> tache = depot.fetch();
            villes = co_await std::move(tache);
        }
    } catch (...) {
        co_return; // no branch bar
    }
    endIfGone(soi);
    m_villes.clear();
    for (const models::City& c : std::as_const(villes))
        m_villes << c.name;
    redessiner();
}

// The position in this list is the milestone's index everywhere else: chips, m_acheteurs,
// m_erreurs, m_enCharge and m_numeros use it. So charger(2) asks for jalons().at(2).jours, which
// is 7 days. The free milestone must stay last, at kJalonLibre, because chargerJalonsFixes treats
// the indexes below it as the fixed ones. Its day count is 0 until the user gives one, and its
// label goes from "J+N" to "J+25" or "Depuis J+25".
QList<models::JalonSuivi> ProductFollowupScreen::jalons() const
{
    QString libre;
    if (m_joursLibres == 0)
        libre = QStringLiteral("J+N");
    else if (m_depuis)
        libre = QStringLiteral("Depuis J+%1").arg(m_joursLibres);
    else
        libre = QStringLiteral("J+%1").arg(m_joursLibres);
    return {
        {0, QStringLiteral("Aujourd'hui")},
        {3, QStringLiteral("J+3")},
        {7, QStringLiteral("J+7")},
        {15, QStringLiteral("J+15")},
        {m_joursLibres, libre},
    };
}

// An empty optional means the list has not been loaded; an empty list means it was loaded and
// nobody bought.
std::optional<QList<models::AcheteurProduit>> ProductFollowupScreen::acheteurs(int jalon) const
{
    const auto it = m_acheteurs.constFind(jalon);
    if (it == m_acheteurs.cend())
        return std::nullopt;
    return *it;
}

// Ends in one of three ways: the sheet is dismissed and nothing changes, "all" is picked and the
// product is dropped, or a product is picked and becomes the current one. The current product is
// handed to the sheet in the settings.
QCoro::Task<void> ProductFollowupScreen::choisirProduit()
{
    if (m_tenantId.isEmpty())
        co_return;
    const QPointer<ProductFollowupScreen> soi(this);
    ProductPickerSheet::Settings reglages;
    reglages.title = QStringLiteral("Filtrer par produit");
    reglages.subtitle = QStringLiteral("Les encaissements ne montreront que les opérations contenant cette référence");
    reglages.offerAll = true;
    if (m_produit)
        reglages.current = ProductChoice{m_produit->first, m_produit->second};
    std::optional<ProductChoice> choix;
    if (m_deps.choisir) {
        QCoro::Task<std::optional<ProductChoice>> tache = m_deps.choisir(this, std::move(reglages));
        choix = co_await std::move(tache);
    } else {
        const QString tenant = m_tenantId;
        Stream<QList<models::CatalogItem>> catalogue =
            m_deps.catalogue ? m_deps.catalogue(tenant) : data::CatalogRepository(tenant, m_deps.documents).watch();
        QCoro::Task<std::optional<ProductChoice>> tache =
            ProductPickerSheet::show(this, std::move(catalogue), std::move(reglages));
        choix = co_await std::move(tache);
    }
    // The sheet may stay open for a long time, so the screen can be gone by now; no member may be
    // touched before this check.
    endIfGone(soi);
    if (!choix)
        co_return;
    appliquerProduit(*choix);
}

// Takes over the sheet's answer. The order matters: the product is set first because charger and
// the redraw read it, and the old lists are dropped before the new loads start, since dropping
// them afterwards would also cancel the numbers of the new loads.
void ProductFollowupScreen::appliquerProduit(const ProductChoice& choix)
{
    if (choix.isAll()) {
        // With no product the body goes back to the welcome page, and the mark subscription is
        // released so that nothing more arrives for the old product.
        m_produit.reset();
        oublierListes();
        m_abonnementSuivis = {};
        m_suivis.clear();
        redessiner();
        return;
    }
    m_produit = ProduitChoisi{choix.id, choix.name};
    oublierListes();
    // Back to today's chip, so that the list on view is one of those loaded just below.
    m_vue = 0;
    redessiner();
    ecouterSuivis(choix.id);
    // The free milestone is not loaded here even when its day count is known: its list was just
    // forgotten, so toucherPuce loads it when its chip is tapped.
    chargerJalonsFixes(false);
    QCoro::connect(chargerParc(), this, [] {});
}

// Forgets what depends on both product and branch. The marks in m_suivis are left alone, because
// they are read by product only and stay valid when the branch changes.
void ProductFollowupScreen::oublierListes()
{
    m_acheteurs.clear();
    m_erreurs.clear();
    // Has to be emptied here: a load whose number is dropped returns from charger before the line
    // that takes its milestone out of this set, and the chip would keep its ring.
    m_enCharge.clear();
    // Loads under way belong to the old product or branch: their results go.
    m_numeros.clear();
}

// Starts the loads side by side without waiting, so the chips fill in whatever order the answers
// come. With avecLibre and 25 free days, five loads start; with no free day count, only the four
// fixed ones.
void ProductFollowupScreen::chargerJalonsFixes(bool avecLibre)
{
    for (int i = 0; i < kJalonLibre; ++i)
        QCoro::connect(charger(i), this, [] {});
    if (avecLibre && m_joursLibres > 0)
        QCoro::connect(charger(kJalonLibre), this, [] {});
}

// Lets go of the old subscription before clearing the marks, so that a late delivery for the
// previous product cannot fill the map again. Each delivery replaces the whole map and redraws,
// which also sorts the cards anew, since their order depends on the marks. An error in the stream
// is ignored and the last marks received stay.
void ProductFollowupScreen::ecouterSuivis(const QString& productId)
{
    m_abonnementSuivis = {};
    m_suivis.clear();
    if (!m_depot)
        return;
    m_abonnementSuivis = m_depot->suivis(productId).listen(
        [this](const QMap<QString, models::SuiviProduit>& suivis) {
            m_suivis = suivis;
            redessiner();
        },
        [](const std::exception_ptr&) {});
}

// Loads the buyers of one milestone. The list already held is not removed first, so on a reload
// corpsJalon goes on showing it while the chip shows a ring. The product, day count, mode and
// branch are copied before the wait, so a change made meanwhile does not alter the request under
// way.
QCoro::Task<void> ProductFollowupScreen::charger(int jalon)
{
    if (!m_depot || !m_produit)
        co_return;
    // Tells overlapping loads of one milestone apart. Say load 9 asks for 25 days and the user
    // then asks for 30, which starts load 10: when 9 answers, m_numeros holds 10, so its result is
    // dropped. It also leaves m_enCharge alone, because load 10 is still running.
    const quint64 numero = ++m_prochainNumero;
    m_numeros[jalon] = numero;
    m_enCharge.insert(jalon);
    m_erreurs.remove(jalon);
    redessiner();

    // A copy of the shared pointer, so that the repository lives as long as this coroutine, even
    // if the screen lets go of it.
    const std::shared_ptr<data::ProductFollowupRepository> depot = m_depot;
    const QString productId = m_produit->first;
    const int jours = jalons().at(jalon).jours;
    // The "since" mode belongs to the free milestone alone; the fixed ones ask for their exact day
    // whatever m_depuis says.
    const bool depuis = m_depuis && jalon == kJalonLibre;
    const QString ville = m_ville;
    QCoro::Task<QList<models::AcheteurProduit>> tache =
        m_deps.acheteurs ? m_deps.acheteurs(*depot, productId, jours, depuis, ville)
                         : depot->acheteurs(productId, jours, depuis, ville);
    const auto liste = co_await attempt(this, std::move(tache));
    // A newer load of this milestone (another product, branch or day count)
    // was started: this result is stale.
    if (m_numeros.value(jalon) != numero)
        co_return;
    QString erreur;
    if (!liste) {
        try {
            std::rethrow_exception(liste.error());
        } catch (const data::FollowupException& e) {
            erreur = e.message();
        } catch (...) {
        }
    }
    if (liste)
        m_acheteurs[jalon] = *liste;
    else if (!erreur.isEmpty())
        m_erreurs[jalon] = erreur;
    m_enCharge.remove(jalon);
    redessiner();
}

// Reads the installed base, which only adds a line to the cards. One attempt is made per screen,
// at the first product chosen, because the data depends on the tenant and not on the product.
QCoro::Task<void> ProductFollowupScreen::chargerParc()
{
    if (m_parcDemande || m_tenantId.isEmpty())
        co_return;
    // Set before the first wait, so that choosing a second product while the reading is under way
    // does not start another.
    m_parcDemande = true;
    if (!m_deps.user || !m_deps.user->mayParcUsage())
        co_return;
    const QPointer<ProductFollowupScreen> soi(this);
    models::ParcSnapshot instantane;
    try {
        if (m_deps.chargerParc) {
            QCoro::Task<models::ParcSnapshot> tache = m_deps.chargerParc(m_tenantId);
            instantane = co_await std::move(tache);
        } else {
            const data::MrrRepository depot(m_tenantId, m_deps.user, std::nullopt, m_deps.documents);
            QCoro::Task<models::ParcSnapshot> tache = depot.parc();
            instantane = co_await std::move(tache);
        }
    } catch (...) {
        co_return; // the cards simply have no installed-base line
    }
    endIfGone(soi);
    m_fiches.clear();
    // Indexed by id for the cards to look up. Records without an id cannot be matched and are left
    // out; if two share an id, the later one stays.
    for (const models::ParcFiche& f : std::as_const(instantane.fiches)) {
        if (!f.id.isEmpty())
            m_fiches.insert(f.id, f);
    }
    redessiner();
}

// The view is kept, and it may be the free milestone, so that one is reloaded too when its day
// count is known. Without a product there is nothing to load, and the branch simply applies to the
// next choice.
void ProductFollowupScreen::changerVille(const QString& ville)
{
    m_ville = ville;
    oublierListes();
    redessiner();
    if (m_produit)
        chargerJalonsFixes(true);
}

// The first tap on the free chip asks for a day count, since there is none to load; later taps
// only select it, and the banner's button is then the way to change the count. Milestones are 0
// and up; the "À revoir" view needs no load because it is drawn from the live marks.
void ProductFollowupScreen::toucherPuce(int vue)
{
    if (vue == kJalonLibre && m_joursLibres == 0) {
        QCoro::connect(demanderJours(), this, [] {});
        return;
    }
    m_vue = vue;
    redessiner();
    if (vue >= 0 && !m_acheteurs.contains(vue))
        QCoro::connect(charger(vue), this, [] {});
}

// Reloads only the milestone on view. The cards call it too, through the callback set in
// etatCartes.
void ProductFollowupScreen::recharger()
{
    if (m_produit && m_vue >= 0)
        QCoro::connect(charger(m_vue), this, [] {});
}

void ProductFollowupScreen::basculerFermes()
{
    m_fermesAffiches = !m_fermesAffiches;
    redessiner();
}

// Turns free text into a count from 0 to kJoursMax, where 0 means "no usable number". " 25 " gives
// 25, while an empty field, "abc" and "-3" give 0. The text is read as 64 bits and clamped before
// the cast, so a number too big for an int becomes kJoursMax instead of wrapping; one too big even
// for 64 bits does not parse and gives 0.
int ProductFollowupScreen::joursSaisis(const QString& texte)
{
    bool ok = false;
    const qint64 n = texte.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    return int(std::clamp<qint64>(n, 0, kJoursMax));
}

// Spells out in words what the typed count will list. On 30 March with 25 days the date is
// "05/03": the list covers that day alone, or that day up to today in "since" mode.
QString ProductFollowupScreen::explicationJours(int jours, bool depuis, const QDateTime& maintenant)
{
    if (jours <= 0)
        return QStringLiteral(
            "Saisissez un nombre de jours : l'encadré dira alors exactement qui la liste contiendra.");
    const QString d = pfsJour(jours, maintenant);
    if (depuis)
        return QStringLiteral("La liste contiendra TOUS les clients qui ont acheté du ") + d
               + QStringLiteral(" à aujourd'hui — ceux d'hier et de ce matin compris. Utile pour un état des lieux "
                                "ou pour rattraper un retard de suivi. À éviter comme routine quotidienne : la "
                                "liste regrossit chaque jour, et l'on rappelle des clients qu'un collègue vient "
                                "d'avoir au téléphone.");
    return QStringLiteral("La liste contiendra SEULEMENT les clients qui ont acheté le ") + d
           + QStringLiteral(", ce jour-là précisément. Ni la veille, ni le lendemain, ni hier. C'est le calendrier "
                            "de rappel : chacun est appelé une fois, à sa date, et la liste du jour se termine.");
}

// Expects at least one day, which bandeau checks before calling; unlike explicationJours it has no
// text for a missing count.
QString ProductFollowupScreen::texteBandeau(int jours, bool depuis, const QDateTime& maintenant)
{
    const QString d = pfsJour(jours, maintenant);
    if (depuis)
        return QStringLiteral("Tous les achats du ") + d + QStringLiteral(" à aujourd'hui — ceux d'hier et de ce matin compris.");
    return QStringLiteral("Les achats du ") + d + QStringLiteral(" seulement, ce jour-là précisément.");
}

// Asks for the free day count and the mode, then hands them to appliquerJours. Cancelling leaves
// the optional empty, and the earlier count, mode and view stay as they were.
QCoro::Task<void> ProductFollowupScreen::demanderJours()
{
    const QPointer<ProductFollowupScreen> soi(this);
    std::optional<ChoixJours> choix;
    if (m_deps.demanderJours) {
        QCoro::Task<std::optional<ChoixJours>> tache = m_deps.demanderJours(this, m_joursLibres, m_depuis);
        choix = co_await std::move(tache);
    } else {
        QDialog* dialog = alertDialog(this, QStringLiteral("demanderJoursDialog"),
                                      QStringLiteral("Acheté il y a combien de jours ?"));
        // Relies on alertDialog giving the dialog a QVBoxLayout. The cast is not checked, so
        // another kind of layout there would be undefined behaviour here.
        auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
        auto* champ = new QLineEdit(m_joursLibres >= 1 ? QString::number(m_joursLibres) : QString(), dialog);
        champ->setObjectName(QStringLiteral("demanderJoursChamp"));
        champ->setPlaceholderText(QStringLiteral("25"));
        champ->setToolTip(QStringLiteral("Nombre de jours"));
        champ->setInputMethodHints(Qt::ImhDigitsOnly);
        lay->addWidget(pfsTexte(QStringLiteral("Nombre de jours"), QStringLiteral("demanderJoursLibelle"), dialog,
                                theme::text::hint));
        lay->addWidget(champ);
        auto* tous = new QCheckBox(QStringLiteral("Inclure aussi tous les achats plus récents"), dialog);
        tous->setObjectName(QStringLiteral("demanderJoursDepuis"));
        tous->setChecked(m_depuis);
        lay->addWidget(tous);
        auto* cadre = new QFrame(dialog);
        cadre->setObjectName(QStringLiteral("demanderJoursCadre"));
        auto* cadreLay = new QVBoxLayout(cadre);
        cadreLay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        QLabel* explication =
            pfsTexte(QString(), QStringLiteral("demanderJoursExplication"), cadre, theme::text::label, 400, true);
        cadreLay->addWidget(explication);
        lay->addWidget(cadre);
        dialog->setMinimumWidth(kPfsLargeurDialogue);
        // Read once, so the dates in the explanation do not shift while the dialog is open.
        const QDateTime maintenant = zerya::now();
        // Captures by value, because the connections below keep copies of it. Those use the dialog
        // as context and end with it, so the captured widget pointers are not used after the
        // dialog is gone.
        auto majExplication = [champ, tous, cadre, explication, maintenant] {
            const QColor teinte = tous->isChecked() ? theme::warningOrange() : theme::surplusTeal();
            QColor fond = teinte;
            fond.setAlphaF(0.10);
            cadre->setStyleSheet(QStringLiteral("QFrame#demanderJoursCadre { background: %1; border-radius: %2px; }")
                                     .arg(theme::css(fond))
                                     .arg(theme::radius::m));
            explication->setText(explicationJours(joursSaisis(champ->text()), tous->isChecked(), maintenant));
            // The wrapped text takes the height it needs.
            explication->setMinimumHeight(explication->heightForWidth(explication->width()));
            cadre->window()->adjustSize();
        };
        // Run once by hand, since neither signal has fired yet and the frame would start without
        // text or colour.
        majExplication();
        connect(champ, &QLineEdit::textChanged, dialog, majExplication);
        connect(tous, &QCheckBox::toggled, dialog, majExplication);
        auto* actions = new QHBoxLayout();
        actions->addStretch(1);
        QPushButton* annuler =
            addDialogAction(actions, dialog, QStringLiteral("demanderJoursAnnuler"), QStringLiteral("Annuler"));
        QPushButton* voir = addDialogAction(actions, dialog, QStringLiteral("demanderJoursVoir"), QStringLiteral("Voir"));
        connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
        connect(voir, &QPushButton::clicked, dialog, &QDialog::accept);
        connect(champ, &QLineEdit::returnPressed, dialog, &QDialog::accept);
        lay->addLayout(actions);
        // Waits for the event loop, so that the field takes the focus once the dialog is up.
        QTimer::singleShot(0, champ, [champ] { champ->setFocus(Qt::OtherFocusReason); });

        // The answer is copied out of the widgets by the callback given to runAlertDialog. The
        // code after the wait reads only this shared value, never the field or the check box,
        // which may be gone by then.
        auto lu = std::make_shared<ChoixJours>();
        std::function<void(int)> lire = [champ, tous, lu](int) {
            lu->jours = joursSaisis(champ->text());
            lu->depuis = tous->isChecked();
        };
        const int fin = co_await runAlertDialog(dialog, std::move(lire));
        if (fin == QDialog::Accepted)
            choix = *lu;
    }
    endIfGone(soi);
    if (!choix)
        co_return;
    appliquerJours(*choix);
}

// Clamps again because the answer can also come from m_deps.demanderJours, which has not been
// through joursSaisis. A count of 0 or less changes nothing.
void ProductFollowupScreen::appliquerJours(const ChoixJours& choix)
{
    const int jours = std::clamp(choix.jours, 0, kJoursMax);
    if (jours <= 0)
        return;
    m_joursLibres = jours;
    m_depuis = choix.depuis;
    m_vue = kJalonLibre;
    // Going from 25 to 30 days, the list for 25 must not stay under the new label. With it
    // removed, corpsJalon shows the ring until the new one arrives.
    m_acheteurs.remove(kJalonLibre);
    m_erreurs.remove(kJalonLibre);
    redessiner();
    QCoro::connect(charger(kJalonLibre), this, [] {});
}

// Ranks a buyer by the mark held for this product: 0 with no mark, 1 with an open one, 2 with a
// closed one. A buyer whose key is empty cannot be tied to a mark and counts as 0. liste sorts by
// this rank, and sousTitrePuce counts ranks below 2 as still to do.
int ProductFollowupScreen::priorite(const models::AcheteurProduit& acheteur) const
{
    if (!m_produit)
        return 0;
    const QString cle = acheteur.cleSuivi(m_produit->first);
    if (cle.isEmpty())
        return 0;
    const auto it = m_suivis.constFind(cle);
    if (it == m_suivis.cend())
        return 0;
    return it->etat.ouvert() ? 1 : 2;
}

// Works on a copy, so m_acheteurs keeps the order received. Buyers without a mark come first, then
// open marks, then closed ones, and within a rank by name regardless of case. A milestone that has
// no list gives an empty one.
QList<models::AcheteurProduit> ProductFollowupScreen::liste(int jalon) const
{
    QList<models::AcheteurProduit> out = m_acheteurs.value(jalon);
    std::stable_sort(out.begin(), out.end(), [this](const models::AcheteurProduit& a, const models::AcheteurProduit& b) {
        const int pa = priorite(a), pb = priorite(b);
        if (pa != pb)
            return pa < pb;
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

// Also returns the closed marks, after the open ones, while m_fermesAffiches is on. The two groups
// are sorted apart, so an old closed mark never climbs above a recent open one.
QList<models::SuiviProduit> ProductFollowupScreen::ouverts() const
{
    QList<models::SuiviProduit> ouverts, fermes;
    for (const models::SuiviProduit& s : m_suivis) {
        if (s.etat.ouvert())
            ouverts << s;
        else if (m_fermesAffiches)
            fermes << s;
    }
    // Oldest first; marks without a date keep their place after the dated ones.
    const auto parDate = [](const models::SuiviProduit& a, const models::SuiviProduit& b) {
        if (a.at && b.at)
            return *a.at < *b.at;
        return a.at.has_value() && !b.at.has_value();
    };
    std::stable_sort(ouverts.begin(), ouverts.end(), parDate);
    std::stable_sort(fermes.begin(), fermes.end(), parDate);
    return ouverts + fermes;
}

// Counts on the whole map, so unlike the size of ouverts() the result does not depend on whether
// closed marks are displayed.
int ProductFollowupScreen::nbOuverts() const
{
    return int(std::count_if(m_suivis.cbegin(), m_suivis.cend(),
                             [](const models::SuiviProduit& s) { return s.etat.ouvert(); }));
}

// With 12 buyers of whom 7 have a closed mark, the chip reads "12 · 5 à faire"; open marks are
// part of the 5. The text is empty while a milestone loads, since puces draws a ring in its place.
QString ProductFollowupScreen::sousTitrePuce(int vue) const
{
    if (vue == kVueARevoir)
        return QString::number(nbOuverts()) + QStringLiteral(" client(s)");
    if (m_enCharge.contains(vue))
        return {};
    if (m_acheteurs.contains(vue)) {
        const QList<models::AcheteurProduit>& l = m_acheteurs[vue];
        const auto aFaire = std::count_if(l.cbegin(), l.cend(),
                                          [this](const models::AcheteurProduit& a) { return priorite(a) < 2; });
        return QStringLiteral("%1 · %2 à faire").arg(l.size()).arg(aFaire);
    }
    return m_erreurs.contains(vue) ? QStringLiteral("erreur") : QStringLiteral("—");
}

// Gathers what the cards need at the moment they are drawn, with one current time for the whole
// list. The marks are as of this call; a change reaches the cards because ecouterSuivis redraws
// and a new state is made. In the "À revoir" view there is no milestone, so its code is empty.
CartesSuivi ProductFollowupScreen::etatCartes()
{
    CartesSuivi etat;
    etat.actions = this;
    etat.ecran = this;
    etat.depot = m_depot;
    etat.produit = m_produit;
    etat.ville = m_ville;
    etat.codeJalon = m_vue >= 0 ? jalons().at(m_vue).code() : QString();
    etat.suivis = m_suivis;
    etat.fiches = m_fiches;
    etat.maintenant = zerya::now().toLocalTime();
    // The callback may be kept by a card's action that outlasts the screen, so it tests a QPointer
    // instead of capturing the bare pointer.
    const QPointer<ProductFollowupScreen> soi(this);
    etat.recharger = [soi] {
        if (soi)
            soi->recharger();
    };
    return etat;
}

// The single place where state becomes widgets: call it after changing a member that is shown.
// What puces, bandeau and corps build lasts only until the next call, so anything that must
// survive, such as the chosen view or the closed-marks switch, has to be kept in a member.
void ProductFollowupScreen::redessiner()
{
    if (m_produit) {
        m_nomProduit->setText(m_produit->second);
        QFont f = m_nomProduit->font();
        f.setBold(true);
        m_nomProduit->setFont(f);
        m_nomProduit->setStyleSheet(QString());
    } else {
        m_nomProduit->setText(QStringLiteral("Choisir le produit à suivre"));
        QFont f = m_nomProduit->font();
        f.setBold(false);
        m_nomProduit->setFont(f);
        m_nomProduit->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::ZeryaTheme::current().hint)));
    }
    m_barreVille->afficher(m_villes, m_ville);
    m_barreVille->setVisible(!m_villes.isEmpty());
    // Reloading applies to a milestone's buyers; the marks are live, so "À revoir" has no use for
    // the button.
    m_recharger->setVisible(m_produit && m_vue >= 0);

    clearLayout(m_hautLay);
    m_haut->setVisible(m_produit.has_value());
    if (m_produit) {
        m_hautLay->addWidget(puces(m_haut));
        if (QWidget* b = bandeau(m_haut))
            m_hautLay->addWidget(b);
    }

    clearLayout(m_corpsLay);
    m_corpsLay->addWidget(corps(m_corps));
    Q_EMIT changed();
}

QWidget* ProductFollowupScreen::puces(QWidget* parent)
{
    auto* zone = new QScrollArea(parent);
    zone->setObjectName(QStringLiteral("productFollowupPuces"));
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidgetResizable(true);
    auto* bande = new QWidget(zone);
    auto* lay = new QHBoxLayout(bande);
    lay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    lay->setSpacing(theme::space::s);
    const QList<models::JalonSuivi> js = jalons();
    const auto puce = [&](int vue, const QString& titre) {
        auto* p = new TapFrame(bande);
        p->setObjectName(vue == kVueARevoir ? QStringLiteral("puceARevoir") : QStringLiteral("puceJalon_%1").arg(vue));
        p->setCursor(Qt::PointingHandCursor);
        p->setMinimumWidth(kPfsLargeurPuce);
        const bool choisie = m_vue == vue;
        // The object name serves as the style selector, so it must be set before this line. It
        // keeps the border on the chip itself and off its labels, which are QFrames too.
        p->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(p->objectName(),
                                  choisie ? theme::css(theme::brandRed(0.14)) : QStringLiteral("transparent"),
                                  theme::css(choisie ? theme::brandRed(0.3) : theme::ZeryaTheme::current().divider))
                             .arg(theme::radius::l));
        auto* pl = new QVBoxLayout(p);
        pl->setContentsMargins(theme::space::m, theme::space::xs + 2, theme::space::m, theme::space::xs + 2);
        pl->setSpacing(theme::space::xxs);
        QLabel* t = pfsTexte(titre, QStringLiteral("puceTitre"), p, theme::text::label, 700);
        t->setAlignment(Qt::AlignCenter);
        if (choisie)
            t->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        pl->addWidget(t);
        if (vue != kVueARevoir && m_enCharge.contains(vue)) {
            auto* anneau = new ProgressRing(kPfsAnneauPuce, 2, p);
            anneau->setObjectName(QStringLiteral("puceAnneau"));
            pl->addWidget(anneau, 0, Qt::AlignCenter);
        } else {
            QLabel* s = pfsTexte(sousTitrePuce(vue), QStringLiteral("puceSousTitre"), p, theme::text::caption);
            s->setAlignment(Qt::AlignCenter);
            theme::ZeryaTheme::setTextRole(s, theme::TextRole::hint);
            pl->addWidget(s);
        }
        p->onTap = [this, vue] { toucherPuce(vue); };
        lay->addWidget(p);
    };
    for (int i = 0; i < js.size(); ++i)
        puce(i, js[i].libelle);
    puce(kVueARevoir, QStringLiteral("À revoir"));
    lay->addStretch(1);
    zone->setWidget(bande);
    // Measured once the chips are all in the row, so the strip is exactly as tall as they need and
    // leaves the rest to the list.
    zone->setFixedHeight(bande->sizeHint().height() + 2);
    StripScroller::install(zone);
    return zone;
}

// Returns null unless the free milestone is on view with a day count; redessiner then adds no
// banner.
QWidget* ProductFollowupScreen::bandeau(QWidget* parent)
{
    if (m_vue != kJalonLibre || m_joursLibres < 1)
        return nullptr;
    auto* b = new QFrame(parent);
    b->setObjectName(QStringLiteral("bandeauJalon"));
    auto* lay = new QHBoxLayout(b);
    lay->setContentsMargins(0, 0, 0, theme::space::xs);
    lay->setSpacing(theme::space::s);
    lay->addWidget(m_depuis ? icons::glyphLabel(u"all_inclusive", theme::warningOrange(), 18, b)
                            : icons::glyphLabel(u"calendar_today", QColor(), 18, b));
    QLabel* t = pfsTexte(texteBandeau(m_joursLibres, m_depuis, zerya::now()), QStringLiteral("bandeauJalonTexte"), b,
                         theme::text::hint, 400, true);
    lay->addWidget(t, 1);
    auto* changer = new QPushButton(QStringLiteral("Changer"), b);
    changer->setObjectName(QStringLiteral("bandeauJalonChanger"));
    theme::ZeryaTheme::makeTextButton(changer);
    connect(changer, &QPushButton::clicked, this, [this] { QCoro::connect(demanderJours(), this, [] {}); });
    lay->addWidget(changer);
    return b;
}

// The missing product must be tested first: corpsJalon and corpsARevoir read m_produit without
// checking it.
QWidget* ProductFollowupScreen::corps(QWidget* parent)
{
    if (!m_produit)
        return accueil(parent);
    if (m_vue == kVueARevoir)
        return corpsARevoir(parent);
    return corpsJalon(parent);
}

QWidget* ProductFollowupScreen::accueil(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("productFollowupAccueil"));
    auto* rangee = new QHBoxLayout(w);
    rangee->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    // A narrow centred column, so that the wrapped text keeps its height.
    auto* colonne = new QWidget(w);
    colonne->setMaximumWidth(theme::kReadableWidth / 2);
    auto* lay = new QVBoxLayout(colonne);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::s);
    const QString couleur = QStringLiteral("color: %1;").arg(theme::css(theme::ZeryaTheme::current().hint));
    // One share of stretch above and two below, so the text sits a third of the way down the free
    // height.
    lay->addStretch(1);
    lay->addWidget(icons::glyphLabel(u"inventory_2", QColor(), kPfsIconeAccueil, colonne), 0, Qt::AlignHCenter);
    QLabel* titre = pfsTexte(QStringLiteral("Choisissez un produit."), QStringLiteral("accueilTitre"), colonne,
                             theme::text::subtitle, 700);
    titre->setAlignment(Qt::AlignCenter);
    titre->setStyleSheet(couleur);
    lay->addWidget(titre);
    QLabel* texte = pfsTexte(QStringLiteral("Vous verrez qui l'a acheté il y a 3, 7 ou 15 jours — le jour exact, pas la "
                                            "période — pour les rappeler une fois à chaque étape et noter s'ils ont "
                                            "démarré."),
                             QStringLiteral("accueilTexte"), colonne, theme::text::label, 400, true);
    texte->setAlignment(Qt::AlignCenter);
    texte->setStyleSheet(couleur);
    lay->addWidget(texte);
    lay->addStretch(2);
    rangee->addStretch(1);
    rangee->addWidget(colonne, 4);
    rangee->addStretch(1);
    return w;
}

// Tests the states in order: first load, error, empty list, then the cards. An error wins over a
// list from an earlier load.
QWidget* ProductFollowupScreen::corpsJalon(QWidget* parent)
{
    const int i = m_vue;
    const QColor hint = theme::ZeryaTheme::current().hint;
    const QColor texte = theme::ZeryaTheme::current().onSurface;
    // The ring replaces the body only when there is nothing to show yet; during a reload the
    // previous cards stay.
    if (m_enCharge.contains(i) && !m_acheteurs.contains(i)) {
        auto* w = new QWidget(parent);
        w->setObjectName(QStringLiteral("productFollowupChargement"));
        auto* lay = new QVBoxLayout(w);
        lay->addWidget(new ProgressRing(32, 3, w), 0, Qt::AlignCenter);
        return w;
    }
    if (m_erreurs.contains(i))
        return messageCentre(texte, m_erreurs.value(i), QStringLiteral("error_outline"), theme::brandRed(), parent);
    const QList<models::AcheteurProduit> l = liste(i);
    if (l.isEmpty())
        return messageCentre(hint,
                             QStringLiteral("Personne n'a acheté ") + m_produit->second + QStringLiteral(" ce jour-là."),
                             QStringLiteral("event_available"), hint, parent);
    auto* zone = new QScrollArea(parent);
    zone->setObjectName(QStringLiteral("productFollowupListe"));
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidgetResizable(true);
    auto* contenu = new QWidget(zone);
    auto* lay = new QVBoxLayout(contenu);
    lay->setContentsMargins(0, 0, 0, theme::space::l);
    lay->setSpacing(0);
    const CartesSuivi etat = etatCartes();
    for (int k = 0; k < l.size(); ++k) {
        if (k > 0)
            lay->addWidget(theme::ZeryaTheme::divider(contenu));
        lay->addWidget(carteAcheteur(etat, l[k], contenu));
    }
    lay->addStretch(1);
    zone->setWidget(contenu);
    return zone;
}

QWidget* ProductFollowupScreen::corpsARevoir(QWidget* parent)
{
    // With 9 marks of which 7 are open, this is 2 whether or not the closed ones are displayed.
    // The row below therefore stays in both cases, and the user can always switch back.
    const int fermes = int(m_suivis.size()) - nbOuverts();
    const QList<models::SuiviProduit> marks = ouverts();
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("productFollowupARevoir"));
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    if (fermes > 0) {
        auto* ligne = new QWidget(w);
        auto* ll = new QHBoxLayout(ligne);
        ll->setContentsMargins(theme::space::l, theme::space::xs, theme::space::s, theme::space::xs);
        QLabel* t = pfsTexte(m_fermesAffiches ? QStringLiteral("Les dossiers refermés sont affichés, en bas de liste.")
                                              : QString::number(fermes)
                                                    + QStringLiteral(" dossier(s) refermé(s) — masqué(s)."),
                             QStringLiteral("aRevoirFermes"), ligne, theme::text::hint, 400, true);
        theme::ZeryaTheme::setTextRole(t, theme::TextRole::hint);
        ll->addWidget(t, 1);
        auto* b = new QPushButton(m_fermesAffiches ? QStringLiteral("Les masquer") : QStringLiteral("Les afficher"),
                                  ligne);
        b->setObjectName(QStringLiteral("aRevoirBasculer"));
        theme::ZeryaTheme::makeTextButton(b);
        connect(b, &QPushButton::clicked, this, [this] { basculerFermes(); });
        ll->addWidget(b);
        lay->addWidget(ligne);
    }
    // Reached with no marks at all, or with only closed ones that are hidden; the count of closed
    // marks picks the wording.
    if (marks.isEmpty()) {
        const QString nom = m_produit->second;
        const QString texte = fermes == 0
                                  ? QStringLiteral("Rien à revoir : tous les suivis posés sur ") + nom
                                        + QStringLiteral(" sont réglés.")
                                  : QStringLiteral("Rien à revoir : les suivis posés sur ") + nom
                                        + QStringLiteral(" sont réglés ou refermés.");
        lay->addWidget(messageCentre(theme::ZeryaTheme::current().hint, texte, QStringLiteral("task_alt"),
                                     theme::reachedGreen(), w),
                       1);
        return w;
    }
    auto* zone = new QScrollArea(w);
    zone->setObjectName(QStringLiteral("productFollowupListeSuivis"));
    zone->setFrameShape(QFrame::NoFrame);
    zone->setWidgetResizable(true);
    auto* contenu = new QWidget(zone);
    auto* cl = new QVBoxLayout(contenu);
    cl->setContentsMargins(0, 0, 0, theme::space::l);
    cl->setSpacing(0);
    const CartesSuivi etat = etatCartes();
    for (int k = 0; k < marks.size(); ++k) {
        if (k > 0)
            cl->addWidget(theme::ZeryaTheme::divider(contenu));
        cl->addWidget(carteSuivi(etat, marks[k], contenu));
    }
    cl->addStretch(1);
    zone->setWidget(contenu);
    lay->addWidget(zone, 1);
    return w;
}

// Sets only the user, the context and the way back. The other hooks stay empty, so the screen uses
// its own repositories, picker and dialog. Without an auth controller there is no user, and the
// welcome page is all that shows.
QWidget* creerProductFollowupScreen(const ScreenArgs& args, QWidget* parent)
{
    ProductFollowupScreen::Deps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.context = args.context;
    deps.avecRetour = args.showBack;
    deps.onBack = args.onBack;
    return new ProductFollowupScreen(std::move(deps), parent);
}

} // namespace zerya::ui::parc
