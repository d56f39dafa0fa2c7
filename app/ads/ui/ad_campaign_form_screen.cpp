/*
 * Lets an administrator declare an ad campaign, then enter its spends on the same page. The
 * constructor settles the right and the workspace, builds the fields and starts charger(), which
 * brings the branches and the received ads. Picking an ad fills the fields through choisir().
 * Saving goes through valider(), verifierDoublon() and the repository, and a success opens the
 * spends with montrerDepenses(). m_succursale holds the chosen branch, from which its list is
 * rebuilt, and m_savedId ties the form to the campaign it last saved.
 */
#include "ads/ui/ad_campaign_form_screen.h"

#include "ads/models/ad_access.h"
#include "ads/models/ad_campaign_entry.h"
#include "ads/ui/depenses.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/date_texte.h"
#include "common/theme/zerya_theme.h"
#include "contacts/city_repository.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/strip_scroller.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

const QString kAdFormTitreNouveau = QStringLiteral("Déclarer une campagne");
const QString kAdFormTitreEnregistre = QStringLiteral("Campagne");
// Serves both as the list's first entry and as its placeholder, so no choice and an explicit "all"
// read the same.
const QString kAdFormToutes = QStringLiteral("Toutes");

QLabel* adFormSection(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text.toUpper(), parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(theme::text::label);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(f);
    label->setContentsMargins(0, theme::space::m, 0, 0);
    return label;
}

QLabel* adFormTexte(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// Made empty and hidden: valider() gives it its text and shows it, and typing in its field hides
// it again.
QLabel* adFormErreur(const QString& name, QWidget* parent)
{
    auto* label = adFormTexte(QString(), name, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::error);
    label->hide();
    return label;
}

QPushButton* adFormChip(const QString& text, QWidget* parent)
{
    // Qt reads an ampersand in a button's text as a shortcut mark, which an ad's title may hold by
    // chance. The accessible name keeps the plain text.
    auto* chip = new QPushButton(mnemonicSafe(text), parent);
    chip->setObjectName(QStringLiteral("adSourceChip"));
    // A checkable button toggles by itself at each click, so rafraichirSelection() must set the
    // chips again after one.
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(text);
    theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
    return chip;
}

// Only the end can be absent; the start has a value from the constructor on.
QString adFormDate(const std::optional<QDateTime>& at)
{
    return at ? models::dateTexte(*at) : QStringLiteral("—");
}

} // namespace

AdCampaignFormScreen::AdCampaignFormScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("adCampaignFormScreen"));
    // Until a day is picked the start keeps the current time of day; a picked day starts at
    // midnight.
    m_debut = zerya::now().toLocalTime();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The arrow needs a callback as well as the flag, otherwise it would show and lead nowhere.
    const bool back = m_deps.showBack && m_deps.onBack;
    m_bar = new ZeryaAppBar(kAdFormTitreNouveau, {}, nullptr, back, this);
    if (back)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    root->addWidget(m_bar);

    // Whatever opened it: an administrator's, on the own workspace unless a
    // super administrator names another.
    const models::AppUser* user = m_deps.user ? &*m_deps.user : nullptr;
    const std::optional<QString> workspace = models::adsWorkspace(user, m_deps.tenantId);
    if (!models::adsMayManage(user) || !workspace) {
        auto* refus = adFormTexte(QStringLiteral("Accès refusé : réservé à l'administrateur."),
                                  QStringLiteral("adFormRefused"), this);
        refus->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(refus, theme::TextRole::muted);
        root->addWidget(refus, 1);
        // Leaves before the repository and the fields are made. Code that can run on a refused
        // screen must test m_repo first, as enregistrer() does.
        return;
    }
    m_tenantId = *workspace;
    // The context's tenant is the user's own workspace, so the bar follows it only when the form
    // writes there, not when another workspace was named.
    if (m_deps.context.tenant && m_tenantId == user->tenantId)
        m_bar->followWorkspace(m_deps.context.tenant);
    m_repo.emplace(m_tenantId, m_deps.documents, m_deps.client);
    // The fields come before the reads, because charger() fills widgets that construire() makes.
    construire(root);
    QCoro::connect(charger(), this, [] {});
}

AdCampaignFormScreen::~AdCampaignFormScreen() = default;

void AdCampaignFormScreen::construire(QVBoxLayout* root)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("adFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* lay = new QVBoxLayout(content);
    lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    lay->setSpacing(theme::space::s);

    lay->addWidget(adFormSection(QStringLiteral("L'annonce"), content));
    lay->addWidget(sheetHint(QStringLiteral("Choisissez celle d'où vos contacts arrivent réellement. Zerya les "
                                            "reconnaît au premier message : vous n'avez rien à recopier depuis le "
                                            "gestionnaire de publicités."),
                             content));
    m_annonces = new QWidget(content);
    m_annoncesLay = new QVBoxLayout(m_annonces);
    m_annoncesLay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_annonces);

    lay->addWidget(sheetCaption(QStringLiteral("Identifiant de l'annonce"), content));
    m_identifiant = new QLineEdit(content);
    m_identifiant->setObjectName(QStringLiteral("adFormSourceId"));
    m_identifiant->setPlaceholderText(QStringLiteral("120210000000000000"));
    // The error label is created a few lines below. The handler cannot run before that, as setting
    // a placeholder emits no text change. At each edit the chips are compared again, so typing the
    // identifier of a received ad lights its chip.
    connect(m_identifiant, &QLineEdit::textChanged, this, [this] {
        m_identifiantErreur->hide();
        rafraichirSelection();
    });
    lay->addWidget(m_identifiant);
    m_identifiantErreur = adFormErreur(QStringLiteral("adFormSourceIdError"), content);
    lay->addWidget(m_identifiantErreur);

    lay->addWidget(adFormSection(QStringLiteral("La campagne"), content));
    lay->addWidget(sheetCaption(QStringLiteral("Nom de la campagne"), content));
    m_nom = new QLineEdit(content);
    m_nom->setObjectName(QStringLiteral("adFormName"));
    m_nom->setPlaceholderText(QStringLiteral("Promo rentrée Lubumbashi"));
    connect(m_nom, &QLineEdit::textChanged, this, [this] { m_nomErreur->hide(); });
    lay->addWidget(m_nom);
    m_nomErreur = adFormErreur(QStringLiteral("adFormNameError"), content);
    lay->addWidget(m_nomErreur);

    auto* choix = new QHBoxLayout;
    choix->setSpacing(theme::space::m);
    auto* colPlateforme = new QVBoxLayout;
    colPlateforme->setSpacing(theme::space::xs);
    colPlateforme->addWidget(sheetCaption(QStringLiteral("Plateforme"), content));
    m_choixPlateforme = new DropDown(content);
    m_choixPlateforme->setObjectName(QStringLiteral("adFormPlatform"));
    // Each entry shows the label and carries the platform's name as data, which the handler
    // converts back. The order of the platforms can therefore change without touching the handler.
    for (const models::PlateformePub p : models::kPlateformesPub)
        m_choixPlateforme->addItem(models::libelle(p), models::nom(p));
    // Connected once the list is full: Qt selects the first item of an empty box as it is added,
    // and that change is not a user's choice.
    connect(m_choixPlateforme, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_platform = models::plateformeDepuis(m_choixPlateforme->itemData(index));
    });
    colPlateforme->addWidget(m_choixPlateforme);
    choix->addLayout(colPlateforme, 1);
    auto* colSuccursale = new QVBoxLayout;
    colSuccursale->setSpacing(theme::space::xs);
    colSuccursale->addWidget(sheetCaption(QStringLiteral("Succursale visée"), content));
    m_choixSuccursale = new DropDown(content);
    m_choixSuccursale->setObjectName(QStringLiteral("adFormBranch"));
    m_choixSuccursale->setPlaceholderText(kAdFormToutes);
    connect(m_choixSuccursale, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is "Toutes" and -1 means nothing is selected; both give an empty branch. From 1
        // on, the entry's data is the branch's name, which is what the campaign stores.
        m_succursale = index > 0 ? m_choixSuccursale->itemData(index).toString() : QString();
    });
    colSuccursale->addWidget(m_choixSuccursale);
    choix->addLayout(colSuccursale, 1);
    lay->addLayout(choix);

    lay->addWidget(sheetCaption(QStringLiteral("Objectif"), content));
    m_objectif = new QLineEdit(content);
    m_objectif->setObjectName(QStringLiteral("adFormObjective"));
    m_objectif->setPlaceholderText(QStringLiteral("Vendre le stock de rentrée"));
    lay->addWidget(m_objectif);
    lay->addWidget(sheetHint(QStringLiteral("Sert à ne pas juger une campagne de notoriété sur son seul retour sur "
                                            "dépense."),
                             content));

    auto* dates = new QHBoxLayout;
    dates->setSpacing(theme::space::m);
    m_boutonDebut = new QPushButton(content);
    m_boutonDebut->setObjectName(QStringLiteral("adFormStart"));
    m_boutonFin = new QPushButton(content);
    m_boutonFin->setObjectName(QStringLiteral("adFormEnd"));
    for (QPushButton* b : {m_boutonDebut, m_boutonFin}) {
        theme::ZeryaTheme::makeOutlined(b);
        b->setIcon(icons::icon(u"event", theme::brandRed(), 18));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        dates->addWidget(b, 1);
    }
    connect(m_boutonDebut, &QPushButton::clicked, this, [this] {
        // The user may take long to answer and the screen may be destroyed meanwhile. The pointer
        // is tested before any member is touched, also when no day was picked.
        const QPointer<AdCampaignFormScreen> self(this);
        const std::optional<QDate> jour = demanderDate(QStringLiteral("Début"), m_debut.date());
        if (!self || !jour)
            return;
        m_debut = QDateTime(*jour, QTime(0, 0));
        rafraichirDates();
    });
    connect(m_boutonFin, &QPushButton::clicked, this, [this] {
        const QPointer<AdCampaignFormScreen> self(this);
        // Without an end yet, the picker opens on today.
        const QDate depart = m_fin ? m_fin->date() : zerya::now().toLocalTime().date();
        const std::optional<QDate> jour = demanderDate(QStringLiteral("Fin"), depart);
        if (!self || !jour)
            return;
        m_fin = QDateTime(*jour, QTime(0, 0));
        rafraichirDates();
    });
    lay->addSpacing(theme::space::xs);
    lay->addLayout(dates);

    auto* enCours = new QHBoxLayout;
    enCours->setSpacing(theme::space::m);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(new QLabel(QStringLiteral("Campagne en cours"), content));
    textes->addWidget(sheetHint(QStringLiteral("Une campagne arrêtée reste dans l'historique et dans l'analyse : on "
                                               "ne supprime pas ce qu'on a payé."),
                                content));
    enCours->addLayout(textes, 1);
    m_actif = new ToggleSwitch(content);
    m_actif->setObjectName(QStringLiteral("adFormActive"));
    m_actif->setAccessibleName(QStringLiteral("Campagne en cours"));
    m_actif->setChecked(true);
    enCours->addWidget(m_actif, 0, Qt::AlignVCenter);
    lay->addSpacing(theme::space::xs);
    lay->addLayout(enCours);

    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer la campagne"), content);
    m_enregistrer->setObjectName(QStringLiteral("adFormSave"));
    theme::ZeryaTheme::makeRaised(m_enregistrer);
    m_enregistrer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    lay->addSpacing(theme::space::s);
    lay->addWidget(m_enregistrer);

    lay->addWidget(adFormSection(QStringLiteral("Le budget dépensé"), content));
    // Kept as a layout of its own, so that montrerDepenses() can put the spends at this place long
    // after the page was built.
    m_budget = new QVBoxLayout;
    m_budget->setSpacing(theme::space::s);
    m_avantBudget = adFormTexte(QStringLiteral("Enregistrez d'abord la campagne : la dépense se rattache à elle."),
                                QStringLiteral("adFormSaveFirst"), content);
    theme::ZeryaTheme::setTextRole(m_avantBudget, theme::TextRole::hint);
    m_budget->addWidget(m_avantBudget);
    lay->addLayout(m_budget);
    lay->addStretch(1);

    scroll->setWidget(readableColumn(content, scroll));
    root->addWidget(scroll, 1);

    // These come last because they write into widgets made above. charger() calls the first two
    // again once it has data.
    rafraichirAnnonces();
    rafraichirSuccursales();
    rafraichirDates();
    rafraichirBouton();
}

// The branches are awaited before the ads are asked for, so their list can already be used while
// the ads load. A failed read shows no message, and loaded() is emitted whatever the outcomes.
QCoro::Task<void> AdCampaignFormScreen::charger()
{
    const data::CityRepository cities(m_tenantId, m_deps.documents);
    const Attempt<QList<models::City>> branches = co_await attempt(this, cities.fetch());
    // Without them the choice offers "Toutes" alone.
    if (branches) {
        m_branches = *branches;
        rafraichirSuccursales();
    }
    const Attempt<data::AdSources> sources = co_await attempt(this, m_repo->sources());
    // Without them the identifier is typed by hand.
    if (sources)
        m_sources = sources->sources;
    // Cleared before the redraw, which would otherwise show the waiting bar again, and cleared
    // after a failure too.
    m_loadingSources = false;
    rafraichirAnnonces();
    emit loaded();
}

void AdCampaignFormScreen::rafraichirAnnonces()
{
    clearLayout(m_annoncesLay);
    // The strip is made anew, so the list of chips is emptied with it: rafraichirSelection() must
    // not reach buttons of the previous strip.
    m_chips.clear();
    if (m_loadingSources) {
        auto* bar = new QProgressBar(m_annonces);
        bar->setObjectName(QStringLiteral("adFormSourcesLoading"));
        // An empty range makes Qt draw a bar without a known end.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(theme::space::xs);
        m_annoncesLay->addWidget(bar);
        return;
    }
    if (m_sources.isEmpty()) {
        auto* aucune = adFormTexte(
            QStringLiteral("Aucune publicité n'a encore amené de contact. Vous pouvez saisir son identifiant à la "
                           "main : il est visible dans le gestionnaire de publicités Meta, sous l'annonce."),
            QStringLiteral("adFormNoSources"), m_annonces);
        theme::ZeryaTheme::setTextRole(aucune, theme::TextRole::error);
        m_annoncesLay->addWidget(aucune);
        return;
    }
    auto* area = new QScrollArea(m_annonces);
    area->setObjectName(QStringLiteral("adFormSources"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* strip = new QWidget(area);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    row->setSpacing(theme::space::s);
    int hauteur = 0;
    for (const QVariantMap& source : std::as_const(m_sources)) {
        QPushButton* chip = adFormChip(models::texteChoixAnnonce(source), strip);
        chip->setProperty("sourceId", models::identifiantAnnonce(source));
        // The ad is captured by value, so the chip keeps its own copy whatever becomes of
        // m_sources.
        connect(chip, &QPushButton::clicked, this, [this, source] { choisir(source); });
        row->addWidget(chip);
        m_chips << chip;
        hauteur = std::max(hauteur, chip->sizeHint().height());
    }
    row->addStretch(1);
    area->setWidget(strip);
    // The strip takes the height of its tallest chip plus the row's margins. For chips of 30 and
    // 34 pixels and a margin of 4, that is 34 + 2 × 4 = 42.
    area->setFixedHeight(hauteur + 2 * theme::space::xs);
    StripScroller::install(area)->showEdgeArrows();
    m_annoncesLay->addWidget(area);
    rafraichirSelection();
}

// The field decides which chip is lit, not the click: an identifier that matches no ad leaves them
// all unlit.
void AdCampaignFormScreen::rafraichirSelection()
{
    const QString id = m_identifiant->text();
    for (QPushButton* chip : std::as_const(m_chips))
        chip->setChecked(chip->property("sourceId").toString() == id);
}

void AdCampaignFormScreen::choisir(const QVariantMap& source)
{
    // The fields are gathered first, so that choisirAnnonce() can weigh what was already entered
    // against what the ad brings.
    const models::SaisieAnnonce avant{m_identifiant->text(), m_nom->text(), m_succursale};
    const models::SaisieAnnonce apres = models::choisirAnnonce(avant, source);
    m_identifiant->setText(apres.identifiant);
    // Setting a text again would move the cursor and drop the undo history even if it were the
    // same, so an unchanged name is left alone.
    if (apres.nom != avant.nom)
        m_nom->setText(apres.nom);
    m_succursale = apres.succursale;
    rafraichirSuccursales();
    // Needed although setText() above can lead here too. Clicking the chip already lit unchecks
    // it, and since the identifier stays the same no text change is emitted; this call lights it
    // again.
    rafraichirSelection();
}

void AdCampaignFormScreen::rafraichirSuccursales()
{
    // Emptying and filling the list changes its index, and the handler would then overwrite
    // m_succursale, the very value to be restored below.
    const QSignalBlocker block(m_choixSuccursale);
    m_choixSuccursale->clear();
    m_choixSuccursale->addItem(kAdFormToutes, QString());
    int courant = -1;
    for (const models::City& c : std::as_const(m_branches)) {
        m_choixSuccursale->addItem(c.name, c.name);
        // The position is that of the entry just added. With the branches Goma and Lubumbashi and
        // the target Lubumbashi, the list holds three entries and the index is 3 - 1 = 2.
        if (!m_succursale.isEmpty() && c.name == m_succursale)
            courant = m_choixSuccursale->count() - 1;
    }
    // An ad's branch the list does not hold (its fetch failed) still shows.
    if (!m_succursale.isEmpty() && courant < 0) {
        m_choixSuccursale->addItem(m_succursale, m_succursale);
        courant = m_choixSuccursale->count() - 1;
    }
    // No target: the hint "Toutes" rather than a chosen entry.
    m_choixSuccursale->setCurrentIndex(courant);
}

std::optional<QDate> AdCampaignFormScreen::demanderDate(const QString& title, QDate initial)
{
    const QDate first(2023, 1, 1);
    const QDate last(2032, 1, 1);
    // A picker given by the opener replaces the usual one and gets the same title, initial day and
    // bounds. An empty answer means no day was chosen, and the callers then keep theirs.
    if (m_deps.pickDate)
        return m_deps.pickDate(this, title, initial, first, last);
    return pickDate(this, title, initial, first, last);
}

void AdCampaignFormScreen::rafraichirDates()
{
    m_boutonDebut->setText(QStringLiteral("Début : ") + adFormDate(m_debut));
    m_boutonFin->setText(QStringLiteral("Fin : ") + adFormDate(m_fin));
}

void AdCampaignFormScreen::rafraichirBouton()
{
    // Switched off during the write, so that a second click cannot start another one. The ring is
    // a single frame, not an animation.
    m_enregistrer->setEnabled(!m_saving);
    if (m_saving)
        m_enregistrer->setIcon(QIcon(ProgressRing::frame(16, 2, theme::onBrandRed(), 0)));
    else
        m_enregistrer->setIcon(icons::icon(u"check", theme::onBrandRed(), 18));
}

bool AdCampaignFormScreen::valider()
{
    // Both fields are checked before answering, so that two errors show at once. Blanks alone
    // count as empty, since the texts are saved trimmed.
    bool ok = true;
    if (m_identifiant->text().trimmed().isEmpty()) {
        m_identifiantErreur->setText(
            QStringLiteral("Sans identifiant, aucune vente ne peut être rattachée à cette campagne."));
        m_identifiantErreur->show();
        ok = false;
    }
    if (m_nom->text().trimmed().isEmpty()) {
        m_nomErreur->setText(QStringLiteral("Donnez-lui un nom."));
        m_nomErreur->show();
        ok = false;
    }
    return ok;
}

// Answers whether the save may go on. It is true for this form's own campaign, an identifier
// nobody declared, a mere name, or a user who agrees to modify the existing campaign. A failed
// read answers false after showing its error, so nothing is written over a campaign that could not
// be looked up.
QCoro::Task<bool> AdCampaignFormScreen::verifierDoublon(QString sourceId)
{
    // This form's own campaign is modified without asking; any other
    // identifier may hold a campaign declared elsewhere.
    if (!models::doublonAVerifier(m_savedId, sourceId))
        co_return true;
    const Attempt<std::optional<models::AdCampaign>> existante = co_await attempt(this, m_repo->bySourceId(sourceId));
    if (!existante) {
        SnackBar::failure(this, failureText(existante.error()));
        co_return false;
    }
    // Two levels are told apart: the outer one says whether the read succeeded, the inner one
    // whether a campaign exists. Hence the double dereference further down.
    if (!*existante)
        co_return true;
    const Attempt<bool> nomSeul = co_await attempt(this, m_repo->estNomSeul(sourceId));
    if (!nomSeul) {
        SnackBar::failure(this, failureText(nomSeul.error()));
        co_return false;
    }
    // A name given to a received ad becomes its campaign.
    if (*nomSeul)
        co_return true;

    QDialog* dialog = alertDialog(this, QStringLiteral("adFormDuplicateDialog"),
                                  QStringLiteral("Cette annonce est déjà déclarée"));
    // The cast holds as long as alertDialog() gives its dialog a vertical box layout; another kind
    // would make it undefined behaviour.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* texte = adFormTexte(models::texteDoublon(sourceId, **existante), QStringLiteral("adFormDuplicateText"),
                              dialog);
    texte->setMaximumWidth(520);
    lay->addWidget(texte);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("adFormDuplicateCancel"), QStringLiteral("Annuler"));
    auto* modifier = addDialogAction(actions, dialog, QStringLiteral("adFormDuplicateConfirm"),
                                     QStringLiteral("Modifier cette campagne"));
    connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(modifier, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    const int reponse = co_await guarded(this, runAlertDialog(dialog));
    // Only the confirm button accepts. Escape rejects a QDialog, so it counts as a cancel.
    co_return reponse == QDialog::Accepted;
}

QCoro::Task<void> AdCampaignFormScreen::enregistrer()
{
    if (!m_repo || !valider())
        co_return;
    // Read once, before the question: the identifier checked is the one saved, even if the field
    // changes while the answer is awaited.
    const QString id = m_identifiant->text().trimmed();
    const bool poursuivre = co_await verifierDoublon(id);
    if (!poursuivre)
        co_return;
    m_saving = true;
    rafraichirBouton();
    // The values are copied before the write starts, so typing during it does not alter what is
    // saved.
    models::AdCampaign campagne;
    campagne.sourceId = id;
    campagne.name = m_nom->text().trimmed();
    campagne.city = m_succursale;
    campagne.platform = m_platform;
    campagne.objective = m_objectif->text().trimmed();
    campagne.startAt = m_debut;
    campagne.endAt = m_fin;
    campagne.active = m_actif->isChecked();
    const Attempt<QString> fait = co_await attempt(this, m_repo->save(campagne));
    // Reset before the outcome is looked at, so that a failure also gives the button back for
    // another try.
    m_saving = false;
    rafraichirBouton();
    if (!fait) {
        SnackBar::failure(this, failureText(fait.error()));
        co_return;
    }
    // The repository's answer is kept, not the typed text: the next save compares with it to know
    // whether to ask about a duplicate, and the spends are attached to it.
    m_savedId = *fait;
    m_bar->setTitle(kAdFormTitreEnregistre);
    montrerDepenses();
    SnackBar::showMessage(this, QStringLiteral("Campagne enregistrée. Saisissez maintenant sa dépense."),
                          SnackKind::Success, 4000);
    // Emitted last, when the title and the spends already show the saved campaign.
    emit saved(m_savedId);
}

void AdCampaignFormScreen::montrerDepenses()
{
    // Saving the same campaign again keeps the panel and what it shows. Going from identifier A to
    // B gets past this test and builds a new one.
    if (m_depenses && m_depenses->sourceId() == m_savedId)
        return;
    // A campaign saved under another identifier takes the spends of that one.
    delete m_depenses;
    // Hidden rather than deleted, because its parent is used below as the parent of the panel,
    // also when a later save builds another.
    m_avantBudget->hide();
    Depenses::Deps deps;
    // The spends go to the workspace the form writes to, which may not be the user's own, and use
    // the same day picker if one was given.
    deps.tenantId = m_tenantId;
    deps.documents = m_deps.documents;
    deps.pickDate = m_deps.pickDate;
    m_depenses = new Depenses(*m_repo, m_savedId, std::move(deps), m_avantBudget->parentWidget());
    m_budget->addWidget(m_depenses);
}

} // namespace zerya::ui
