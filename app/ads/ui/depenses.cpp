/*
 * Builds the form and list through which the spends of one campaign are entered, shown and
 * deleted. Form state lives in plain members (dates, mode, currency, category), which the input
 * handlers change before rafraichirSaisie copies them to the widgets. The list is drawn from the
 * last result of a live watch, so adding and deleting write to the repository and leave the redraw
 * to the watch. Category natures are read once, at construction, and decide which rows and sums
 * count as investments; both the spends and the natures can arrive first, and each arrival redraws
 * the list.
 */
#include "ads/ui/depenses.h"

#include "ads/models/ad_spend_entry.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/expense_category_repository.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

const QString kDepensesAucune =
    QStringLiteral("Aucune dépense saisie : la rentabilité de cette campagne ne peut pas être calculée.");

// Creates a wrapping label with an object name. The name matters beyond lookup: a style sheet
// below selects its label by it.
QLabel* depensesTexte(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// Creates one checkable segment. It doesn't exclude its neighbour by itself; the QButtonGroup in
// the constructor does that.
QPushButton* depensesSegment(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(b, choiceChipStyle);
    return b;
}

// Today in the local time zone, from the application's clock. The conversion comes before date()
// because the day can differ: 23:30 UTC is already the next day at UTC+1. The bounds of both date
// pickers are counted from this day.
QDate depensesAujourdhui()
{
    return zerya::now().toLocalTime().date();
}

} // namespace

Depenses::Depenses(data::AdCampaignRepository repo, QString sourceId, Deps deps, QWidget* parent)
    : QWidget(parent), m_repo(std::move(repo)), m_sourceId(std::move(sourceId)), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("adSpends"));
    // Both dates at one moment: a first switch to a period proposes 30 days.
    m_debut = zerya::now().toLocalTime();
    m_fin = m_debut;

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(theme::space::m);

    lay->addWidget(sheetHint(QStringLiteral("Chaque tranche payée, à sa date. Le rapport d'un mois ne compte que "
                                            "l'argent dépensé ce mois-là."),
                             this));
    auto* rappel = depensesTexte(
        QStringLiteral("Le montant est le TOTAL payé, jamais un budget par jour.\n« Un jour » : la somme entière "
                       "tombe sur cette date.\n« Une période » : la somme est répartie à parts égales sur chaque "
                       "jour de la période — 300 $ du 1er au 30 juin font 10 $ par jour, et un rapport du 15 juin "
                       "au 15 juillet en compte la moitié."),
        QStringLiteral("adSpendsReminder"), this);
    // The selector must match the object name given just above; if one is renamed alone, the
    // background, radius and padding no longer apply.
    theme::ZeryaTheme::styleWith(rappel, [](const theme::ThemeData& t) {
        return QStringLiteral("QLabel#adSpendsReminder{background:%1;border-radius:%2px;padding:%3px;}")
            .arg(theme::css(t.inputFill))
            .arg(theme::radius::m)
            .arg(theme::space::m);
    });
    lay->addWidget(rappel);

    // The amount and its currency, three fifths and two.
    auto* montantRow = new QHBoxLayout;
    montantRow->setSpacing(theme::space::s);
    auto* montantCol = new QVBoxLayout;
    montantCol->setSpacing(theme::space::xs);
    montantCol->addWidget(sheetCaption(QStringLiteral("Montant total payé"), this));
    m_montant = new QLineEdit(this);
    m_montant->setObjectName(QStringLiteral("adSpendAmount"));
    m_montant->setPlaceholderText(QStringLiteral("Montant total payé"));
    m_montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    montantCol->addWidget(m_montant);
    montantRow->addLayout(montantCol, 3);
    auto* deviseCol = new QVBoxLayout;
    deviseCol->setSpacing(theme::space::xs);
    deviseCol->addWidget(sheetCaption(QStringLiteral("Devise"), this));
    m_choixDevise = new DropDown(this);
    m_choixDevise->setObjectName(QStringLiteral("adSpendCurrency"));
    m_choixDevise->addItems({QStringLiteral("USD"), QStringLiteral("CDF")});
    // Connected after addItems, so the selection of the first entry while filling isn't heard
    // here. The field's initial value, USD, is that same first entry, which keeps the form and the
    // box in agreement. An empty text falls back to USD.
    connect(m_choixDevise, &QComboBox::currentTextChanged, this, [this](const QString& d) {
        m_devise = d.isEmpty() ? QStringLiteral("USD") : d;
    });
    deviseCol->addWidget(m_choixDevise);
    montantRow->addLayout(deviseCol, 2);
    lay->addLayout(montantRow);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(theme::space::s);
    m_unJour = depensesSegment(QStringLiteral("Un jour"), QStringLiteral("adSpendOneDay"), this);
    m_unePeriode = depensesSegment(QStringLiteral("Une période"), QStringLiteral("adSpendPeriod"), this);
    auto* groupe = new QButtonGroup(this);
    groupe->setExclusive(true);
    groupe->addButton(m_unJour);
    groupe->addButton(m_unePeriode);
    m_unJour->setChecked(true);
    // clicked fires on a user's press but not on setChecked, so rafraichirSaisie can set the
    // segments again without coming back into choisirPeriode.
    connect(m_unJour, &QPushButton::clicked, this, [this] { choisirPeriode(false); });
    connect(m_unePeriode, &QPushButton::clicked, this, [this] { choisirPeriode(true); });
    modes->addWidget(m_unJour);
    modes->addWidget(m_unePeriode);
    modes->addStretch(1);
    lay->addLayout(modes);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(theme::space::s);
    m_boutonDebut = new QPushButton(this);
    m_boutonDebut->setObjectName(QStringLiteral("adSpendStart"));
    theme::ZeryaTheme::makeOutlined(m_boutonDebut);
    m_boutonDebut->setIcon(icons::icon(u"event", theme::brandRed(), 18));
    connect(m_boutonDebut, &QPushButton::clicked, this, &Depenses::choisirDebut);
    m_boutonFin = new QPushButton(this);
    m_boutonFin->setObjectName(QStringLiteral("adSpendEnd"));
    theme::ZeryaTheme::makeOutlined(m_boutonFin);
    m_boutonFin->setIcon(icons::icon(u"event", theme::brandRed(), 18));
    connect(m_boutonFin, &QPushButton::clicked, this, &Depenses::choisirFin);
    m_ajouter = new QPushButton(QStringLiteral("Ajouter"), this);
    m_ajouter->setObjectName(QStringLiteral("adSpendAdd"));
    theme::ZeryaTheme::makeFilled(m_ajouter);
    m_ajouter->setIcon(icons::icon(u"add", theme::onBrandRed(), 18));
    // The click handler can't await, so QCoro::connect takes the task, with this widget as context
    // and nothing to do at the end: ajouter reports its own result.
    connect(m_ajouter, &QPushButton::clicked, this, [this] { QCoro::connect(ajouter(), this, [] {}); });
    dates->addWidget(m_boutonDebut);
    dates->addWidget(m_boutonFin);
    dates->addStretch(1);
    dates->addWidget(m_ajouter);
    lay->addLayout(dates);

    m_blocPostes = new QWidget(this);
    auto* postes = new QVBoxLayout(m_blocPostes);
    postes->setContentsMargins(0, 0, 0, 0);
    postes->setSpacing(theme::space::xs);
    postes->addWidget(sheetCaption(QStringLiteral("Poste de dépense"), m_blocPostes));
    m_choixPoste = new DropDown(m_blocPostes);
    m_choixPoste->setObjectName(QStringLiteral("adSpendCategory"));
    // Runs on a change of selection, except while rafraichirPostes refills the box with its
    // signals blocked. The category is taken from the item's data, since the visible text is a
    // composed label. An index of -1, an empty box, also gives no category.
    connect(m_choixPoste, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The first entry, "—", is no category.
        m_categorie = index > 0 ? m_choixPoste->itemData(index).toString() : QString();
        rafraichirSaisie();
    });
    postes->addWidget(m_choixPoste);
    lay->addWidget(m_blocPostes);
    m_sansPostes = depensesTexte(
        QStringLiteral("Aucun poste de dépense n'est configuré : cette somme comptera comme une charge. Les postes "
                       "se créent dans Réglages → Catégories de dépenses, et c'est là qu'on dit lesquels sont des "
                       "investissements."),
        QStringLiteral("adSpendNoCategories"), this);
    theme::ZeryaTheme::setTextRole(m_sansPostes, theme::TextRole::hint);
    lay->addWidget(m_sansPostes);
    m_avisInvest = depensesTexte(
        QStringLiteral("Ce poste est un investissement : il n'ampute pas le profit de la période. Il restera "
                       "affiché à côté, pour que rien ne disparaisse — et le rapport permet de l'inclure au calcul "
                       "d'un geste."),
        QStringLiteral("adSpendInvestNotice"), this);
    theme::ZeryaTheme::styleWith(m_avisInvest, [](const theme::ThemeData&) {
        return QStringLiteral("color:%1;").arg(theme::css(theme::investmentTeal()));
    });
    lay->addWidget(m_avisInvest);
    m_avisPeriode = depensesTexte(QString(), QStringLiteral("adSpendPeriodNotice"), this);
    theme::ZeryaTheme::setTextRole(m_avisPeriode, theme::TextRole::hint);
    lay->addWidget(m_avisPeriode);

    auto* liste = new QWidget(this);
    m_liste = new QVBoxLayout(liste);
    m_liste->setContentsMargins(0, theme::space::s, 0, 0);
    m_liste->setSpacing(theme::space::xs);
    lay->addWidget(liste);
    lay->addStretch(1);

    // A first draw without any data: no category yet, so the picker is hidden and the notice about
    // missing categories shows, and the list displays its "none" line.
    rafraichirPostes();
    rafraichirSaisie();
    rafraichirListe();

    // Started once the widgets exist, because the handler redraws the list. Each delivery replaces
    // the whole list, and the signal comes last so that a slot calling spends() reads the new
    // content.
    m_flux = m_repo.watchSpends(m_sourceId).listen(
        [this](const QList<models::AdSpend>& list) {
            m_spends = list;
            rafraichirListe();
            emit spendsChanged();
        },
        [](std::exception_ptr) {
            // The live list retries; what last arrived stays.
        });
    // A QCoro task runs at once up to its first suspension, so this comes after everything the
    // refreshes inside it touch.
    QCoro::connect(chargerPostes(), this, [] {});
}

Depenses::~Depenses() = default;

// Reads the expense categories, then redraws all three parts: the picker for the names, the entry
// area for the investment notice, and the list because the natures change how spends are split.
// The redraws and the signal also happen after a failed read, so categoriesLoaded means the
// attempt is over, not that there are categories.
QCoro::Task<void> Depenses::chargerPostes()
{
    const data::ExpenseCategoryRepository postes(m_deps.tenantId, m_deps.documents);
    const Attempt<QMap<QString, QString>> lu = co_await attempt(this, postes.fetchNatures());
    // Unreadable categories leave every spend a charge.
    if (lu) {
        // Two views of one result: the natures are looked up by name, while the second keeps the
        // names in the order the picker shows them.
        m_natures = models::naturesParNom(*lu);
        m_categories = models::postesTries(*lu);
    }
    rafraichirPostes();
    // Needed as well as the line above: the picker is refilled with its signals blocked, so its
    // own handler won't update the investment notice.
    rafraichirSaisie();
    rafraichirListe();
    emit categoriesLoaded();
}

// Uses the picker given in Deps when there is one, otherwise the library function of the same
// name. No value means that no date was chosen, and callers then leave their state alone.
std::optional<QDate> Depenses::demanderDate(const QString& title, QDate initial, QDate first, QDate last)
{
    if (m_deps.pickDate)
        return m_deps.pickDate(this, title, initial, first, last);
    return pickDate(this, title, initial, first, last);
}

// Switches between one day and a period. The end date is adjusted on entering period mode; on
// leaving it m_fin keeps its value, which does no harm because ajouter sends an end only in period
// mode.
void Depenses::choisirPeriode(bool periode)
{
    m_periode = periode;
    if (periode)
        m_fin = models::finEnPeriode(m_debut, m_fin);
    rafraichirSaisie();
}

void Depenses::choisirDebut()
{
    // The date picker returns its answer synchronously, so events may be processed while it is
    // open and this widget may be destroyed meanwhile. The guard is tested before any member is
    // touched again.
    const QPointer<Depenses> self(this);
    // Accepts 1 January 2020 up to tomorrow, both counted as calendar days.
    const std::optional<QDate> jour = demanderDate(QStringLiteral("Date de la dépense"), m_debut.date(),
                                                   QDate(2020, 1, 1), depensesAujourdhui().addDays(1));
    if (!self || !jour)
        return;
    // A picked day starts at 00:00 local time, whereas an untouched start keeps the time at which
    // the form was built.
    m_debut = QDateTime(*jour, QTime(0, 0));
    // A new start may overtake the end, so the end is recomputed. In one-day mode this can wait:
    // choisirPeriode does it on the switch.
    if (m_periode)
        m_fin = models::finApresDebut(m_debut, m_fin);
    rafraichirSaisie();
}

void Depenses::choisirFin()
{
    const QPointer<Depenses> self(this);
    // The picker has to open within its own range, which begins at the start date. With a start on
    // 10 June and an end left on 5 June, it opens on 10 June.
    const QDate depart = m_fin < m_debut ? m_debut.date() : m_fin.date();
    const std::optional<QDate> jour = demanderDate(QStringLiteral("Fin de la période"), depart, m_debut.date(),
                                                   depensesAujourdhui().addDays(365));
    if (!self || !jour)
        return;
    m_fin = QDateTime(*jour, QTime(0, 0));
    rafraichirSaisie();
}

// Copies the form's state to its widgets and changes none of that state. Code that alters the
// dates, the mode, the category or m_adding calls it afterwards; otherwise the labels, notices and
// button stay stale.
void Depenses::rafraichirSaisie()
{
    // Both calls are needed. In an exclusive group Qt refuses to uncheck the checked button
    // directly, so going from day to period, it is checking the second that releases the first.
    m_unJour->setChecked(!m_periode);
    m_unePeriode->setChecked(m_periode);
    const QString debut = models::dateTexte(m_debut);
    m_boutonDebut->setText(m_periode ? QStringLiteral("Du ") + debut : QStringLiteral("Le ") + debut);
    m_boutonFin->setText(QStringLiteral("Au ") + models::dateTexte(m_fin));
    m_boutonFin->setVisible(m_periode);
    m_ajouter->setEnabled(!m_adding);
    m_avisInvest->setVisible(models::estInvestissement(m_categorie, m_natures));
    m_avisPeriode->setVisible(m_periode);
    m_avisPeriode->setText(QStringLiteral("Réparti à parts égales sur %1 jour(s). Un rapport qui ne couvre qu'une "
                                          "partie de ces jours n'en comptera que la part correspondante.")
                               .arg(models::joursDePeriode(m_debut, m_fin)));
}

// Refills the category picker while keeping the current choice, matched by name. If that name is
// no longer offered, the choice falls back to "—" and m_categorie is emptied, so a spend isn't
// filed under a category the user can't see.
void Depenses::rafraichirPostes()
{
    // clear() and the first addItem change the current index. Without the blocker, the handler
    // would empty m_categorie before the loop could compare it, and each refill would lose the
    // choice.
    const QSignalBlocker block(m_choixPoste);
    m_choixPoste->clear();
    m_choixPoste->addItem(QStringLiteral("—"), QString());
    int courant = 0;
    for (const QString& nom : std::as_const(m_categories)) {
        m_choixPoste->addItem(models::texteEntreePoste(nom, m_natures), nom);
        // The index is that of the entry just added. With categories A and B and B chosen, the box
        // holds "—", A, B: count is 3, so courant becomes 2. Zero stays reserved for "no match".
        if (nom == m_categorie)
            courant = m_choixPoste->count() - 1;
    }
    m_choixPoste->setCurrentIndex(courant);
    if (courant == 0)
        m_categorie.clear();
    m_blocPostes->setVisible(!m_categories.isEmpty());
    m_sansPostes->setVisible(m_categories.isEmpty());
}

// Rebuilds the list from m_spends and m_natures, so it must run after a change to either one.
void Depenses::rafraichirListe()
{
    clearLayout(m_liste);
    QWidget* host = m_liste->parentWidget();
    // Not yet received and received empty are shown alike, with the same line in the error colour.
    if (!m_spends || m_spends->isEmpty()) {
        auto* aucune = depensesTexte(kDepensesAucune, QStringLiteral("adSpendsNone"), host);
        theme::ZeryaTheme::setTextRole(aucune, theme::TextRole::error);
        m_liste->addWidget(aucune);
        return;
    }
    QList<models::AdSpend> charges;
    QList<models::AdSpend> invest;
    // Sorts each spend into one of two lists by the nature of its category. With m_natures still
    // empty, this is redone when the categories arrive.
    for (const models::AdSpend& s : std::as_const(*m_spends))
        (models::estInvestissement(s.categorie, m_natures) ? invest : charges) << s;
    // The total covers charges alone, and sums are kept per currency, so USD and CDF are never
    // added together. A charge of 100 USD and an investment of 50 USD give 100 here and 50 on the
    // next line, not 150.
    auto* total = depensesTexte(QStringLiteral("Total dépensé : ") +
                                    (charges.isEmpty() ? QStringLiteral("Aucune charge saisie")
                                                       : models::texteSommes(models::sommesParDevise(charges))),
                                QStringLiteral("adSpendsTotal"), host);
    QFont bold = total->font();
    bold.setBold(true);
    total->setFont(bold);
    m_liste->addWidget(total);
    if (!invest.isEmpty()) {
        auto* dont = depensesTexte(QStringLiteral("Dont investissements, hors profit : ") +
                                       models::texteSommes(models::sommesParDevise(invest)),
                                   QStringLiteral("adSpendsInvestments"), host);
        theme::ZeryaTheme::styleWith(dont, [](const theme::ThemeData&) {
            return QStringLiteral("color:%1;").arg(theme::css(theme::investmentTeal()));
        });
        m_liste->addWidget(dont);
    }
    for (const models::AdSpend& s : std::as_const(*m_spends))
        m_liste->addWidget(ligne(s, host));
}

// Builds one row: icon, amount, subtitle and delete button. The nature is settled when the row is
// built, and the icon's lambda holds a copy of it, so a change of natures shows only after
// rafraichirListe builds new rows.
QWidget* Depenses::ligne(const models::AdSpend& spend, QWidget* parent)
{
    const bool invest = models::estInvestissement(spend.categorie, m_natures);
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("adSpendRow"));
    row->setProperty("spendId", spend.id);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    lay->setSpacing(theme::space::m);
    auto* icone = new QLabel(row);
    theme::ZeryaTheme::follow(icone, [icone, invest] {
        icone->setPixmap(icons::pixmap(invest ? u"savings" : u"payments",
                                       invest ? theme::investmentTeal() : theme::ZeryaTheme::current().hint, 22));
    });
    lay->addWidget(icone);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto* titre = depensesTexte(models::montantTexte(spend.montant, spend.devise), QStringLiteral("adSpendTitle"), row);
    textes->addWidget(titre);
    auto* sous = depensesTexte(models::sousTitreDepense(spend), QStringLiteral("adSpendSubtitle"), row);
    if (invest) {
        theme::ZeryaTheme::styleWith(sous, [](const theme::ThemeData&) {
            return QStringLiteral("color:%1;").arg(theme::css(theme::investmentTeal()));
        });
    } else {
        theme::ZeryaTheme::setTextRole(sous, theme::TextRole::hint);
    }
    textes->addWidget(sous);
    lay->addLayout(textes, 1);
    auto* suppr = new QToolButton(row);
    suppr->setObjectName(QStringLiteral("adSpendDelete"));
    suppr->setToolTip(QStringLiteral("Supprimer"));
    suppr->setAccessibleName(QStringLiteral("Supprimer"));
    suppr->setAutoRaise(true);
    suppr->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::follow(suppr, [suppr] {
        suppr->setIcon(icons::icon(u"delete_outline", theme::ZeryaTheme::current().hint, 20));
    });
    // The spend is captured by value because m_spends may be replaced by a new delivery while the
    // row is still on screen.
    connect(suppr, &QToolButton::clicked, this, [this, spend] { QCoro::connect(supprimer(spend), this, [] {}); });
    lay->addWidget(suppr);
    return row;
}

// Checks the amount, writes the spend, then resets the form. The new row isn't inserted here; it
// shows when the live watch delivers it.
QCoro::Task<void> Depenses::ajouter()
{
    // The button is disabled during a write, but this method is public, so the flag also stops a
    // second call made directly.
    if (m_adding)
        co_return;
    const std::optional<double> montant = models::montantDepenseSaisi(m_montant->text());
    if (!montant) {
        SnackBar::showMessage(this, QStringLiteral("Saisissez un montant."), SnackKind::Info, 4000);
        co_return;
    }
    // Set before the first suspension, so no other call can slip in between the test and the
    // write.
    m_adding = true;
    rafraichirSaisie();
    // The form is copied into a local before the await; edits made while the write is pending
    // don't reach this spend.
    models::AdSpend spend;
    spend.at = m_debut;
    spend.montant = *montant;
    spend.devise = m_devise;
    // In one-day mode endAt stays unset, which is what distinguishes the two kinds. Only the date
    // of m_fin is passed, so its time of day has no effect.
    if (m_periode)
        spend.endAt = models::finDePeriode(m_fin.date());
    spend.categorie = m_categorie;
    const Attempt<QString> fait = co_await attempt(this, m_repo.addSpend(m_sourceId, spend));
    // Cleared before the result is examined, so the button comes back after a failure too. The
    // amount then stays in its field for another try.
    m_adding = false;
    rafraichirSaisie();
    if (!fait) {
        SnackBar::failure(this, failureText(fait.error()));
        co_return;
    }
    // Only the amount is emptied. Currency, dates, mode and category remain, ready for entering
    // the next instalment.
    m_montant->clear();
    emit added();
}

// Takes the spend by value: the coroutine keeps its own copy through two suspensions, during which
// the list and the row that started it may be rebuilt.
QCoro::Task<void> Depenses::supprimer(models::AdSpend spend)
{
    // Money already paid leaves the profitability figures: ask first.
    const QString titre = QStringLiteral("Supprimer cette dépense ?");
    const QString texte = QStringLiteral("La dépense de %1 (%2) ne comptera plus dans la rentabilité de cette "
                                         "campagne.")
                              .arg(models::montantTexte(spend.montant, spend.devise), models::sousTitreDepense(spend));
    const bool oui = co_await guarded(this, confirmAlert(this, QStringLiteral("adSpendDelete"), titre, texte));
    if (!oui)
        co_return;
    // Success needs no action here, as the row leaves the list with the next delivery of the
    // watch. A failure leaves the list as it was and shows the reason.
    const Attempt<void> fait = co_await attempt(this, m_repo.deleteSpend(m_sourceId, spend.id));
    if (!fait)
        SnackBar::failure(this, failureText(fait.error()));
}

} // namespace zerya::ui
