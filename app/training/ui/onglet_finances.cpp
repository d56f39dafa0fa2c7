/*
 * Shows what a session has earned and spent, currency by currency, with the list of its expenses,
 * and lets the user add or delete one. The session, the enrolments and the expenses arrive on
 * three live streams; each delivery replaces one member and calls redessiner, which rebuilds the
 * list from all three. ajouter asks for an expense in a dialog, and like the delete button it
 * writes through financesEcrire. Neither edits the list itself: the change comes back through the
 * expense stream.
 */
#include "training/ui/onglet_finances.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "training/ui/formation_saisie.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QButtonGroup>
#include <QDate>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kFinancesIcone = 20;
constexpr int kFinancesPetiteIcone = 18;
constexpr int kFinancesPlaceBouton = 88; // under the last line, for the floating button
constexpr int kFinancesLargeurDialogue = 440;
constexpr char kFinancesTag[] = "[FORMATION]";
// Used both for the dialog's date button and for the text stored with the expense. Year first, so
// that such texts sort in date order.
constexpr char kFinancesFormatDate[] = "yyyy-MM-dd";

// One figure: its label on the left, the amount and its currency on the right.
QWidget* financesLigne(const QString& nom, const QString& label, const QString& montant, const QColor& couleur,
                       bool appuye, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(nom);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* gauche = new QLabel(label, ligne);
    auto* droite = new QLabel(montant, ligne);
    // The same name in each row: a figure is found by its row's name first, then by this one.
    droite->setObjectName(QStringLiteral("montant"));
    droite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label takes its colours from the theme through styleWith, while the amount's colour is
    // handed in by the caller and set once.
    theme::ZeryaTheme::styleWith(gauche, [appuye](const theme::ThemeData& t) {
        return appuye ? QStringLiteral("font-size:%1px;font-weight:700;color:%2;")
                            .arg(theme::text::label)
                            .arg(theme::css(t.onSurface))
                      : QStringLiteral("font-size:%1px;font-weight:500;color:%2;")
                            .arg(theme::text::hint)
                            .arg(theme::css(t.hint));
    });
    droite->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;color:%3;")
                              .arg(appuye ? theme::text::title : theme::text::label)
                              .arg(appuye ? 800 : 600)
                              .arg(theme::css(couleur)));
    h->addWidget(gauche, 1);
    h->addWidget(droite);
    return ligne;
}

QLabel* financesTexte(const QString& texte, const QString& nom, int taille, QWidget* parent, bool gras = false)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    theme::ZeryaTheme::styleWith(label, [taille, gras](const theme::ThemeData& t) {
        // arg(taille) fills %1 and the two-string call fills %2 and %3. Without `gras`, %3 is
        // replaced by an empty text, so no marker is left in the style sheet.
        return QStringLiteral("font-size:%1px;color:%2;%3")
            .arg(taille)
            .arg(theme::css(t.hint), gras ? QStringLiteral("font-weight:bold;") : QString());
    });
    return label;
}

// The category's label; the stored key itself when it is not one of ours.
QString financesCategorie(const QString& cle)
{
    for (const models::CategorieDepenseFormation& c : models::categoriesDepenseFormation())
        if (cle == QLatin1String(c.code))
            return c.libelle;
    return cle;
}

// A failed write shows in the red bar; the list keeps what the cloud holds.
// `depot` lives as long as its write.
QCoro::Task<void> financesEcrire(QPointer<QWidget> hote, std::shared_ptr<const data::FormationRepository> depot,
                                 QCoro::Task<void> ecriture, QString quoi)
{
    // A coroutine's parameters live in its frame, which is how `depot` outlasts the co_await below
    // though nothing else reads it.
    Q_UNUSED(depot);
    QString echec;
    try {
        // `ecriture` arrives as a task already created by the caller. What it throws while awaited
        // ends in the catch below and never reaches that caller.
        co_await std::move(ecriture);
    } catch (...) {
        echec = errorText(std::current_exception());
        zlog(kFinancesTag, quoi + QStringLiteral(" impossible : ") + echec);
    }
    // `hote` turns null if the tab was destroyed while the write ran; the failure is then only
    // logged.
    if (!echec.isEmpty() && hote)
        SnackBar::failure(hote, echec);
}

} // namespace

OngletFinances::OngletFinances(DetailSession deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("ongletFinances"));
    auto* grille = new QGridLayout(this);
    grille->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("financesListe"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lignes = new QWidget(scroll);
    m_lignes = new QVBoxLayout(lignes);
    m_lignes->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, kFinancesPlaceBouton);
    m_lignes->setSpacing(theme::space::s);
    scroll->setWidget(readableColumn(lignes, scroll));
    grille->addWidget(scroll, 0, 0);

    auto* bouton = new QPushButton(icons::icon(u"add", theme::onBrandRed(), kFinancesIcone), QStringLiteral("Dépense"),
                                   this);
    bouton->setObjectName(QStringLiteral("financesAjouter"));
    theme::ZeryaTheme::makeRaised(bouton);
    placeFloatingButton(grille, bouton);
    // The click handler does not wait: ajouter goes on by itself through the dialog and the write,
    // and there is nothing to do when it ends.
    connect(bouton, &QPushButton::clicked, this, [this] { QCoro::connect(ajouter(), this, [] {}); });

    // Becomes null when the tab is destroyed, so a late delivery returns before touching `this`.
    const QPointer<OngletFinances> soi(this);
    // The three streams may deliver in any order. Each callback replaces its own member only, and
    // redessiner copes with those that have not arrived yet.
    m_abonnementSession = m_deps.session.listen([this, soi](const std::optional<models::SessionFormation>& s) {
        if (!soi)
            return;
        m_session = s;
        redessiner();
    });
    m_abonnementInscrits = m_deps.inscriptions.listen([this, soi](const QList<models::Inscription>& liste) {
        if (!soi)
            return;
        m_inscriptions = liste;
        redessiner();
    });
    // Without a repository no expense is followed: the figures come from the enrolments alone, and
    // adding or deleting does nothing.
    if (m_deps.repository)
        m_abonnementDepenses = m_deps.repository->depenses(m_deps.sessionId)
                                   .listen(
                                       [this, soi](const QList<models::DepenseFormation>& depenses) {
                                           if (!soi)
                                               return;
                                           m_depenses = depenses;
                                           redessiner();
                                       },
                                       [](std::exception_ptr echec) {
                                           // m_depenses is left as it was, so a failed read does
                                           // not empty the expenses already listed.
                                           zlog(kFinancesTag,
                                                QStringLiteral("dépenses illisibles : ") + errorText(echec));
                                       });
    // Draws the first state even if no stream has delivered yet.
    redessiner();
}

OngletFinances::~OngletFinances() = default;

// Everything in the list is built anew at each call, so no pointer to one of its widgets may be
// kept from one delivery to the next.
void OngletFinances::redessiner()
{
    clearLayout(m_lignes);
    QWidget* parent = m_lignes->parentWidget();
    // Without a session there is no currency to begin with, so the list stays empty even if
    // enrolments or expenses are known. The same happens if the stream later delivers no session.
    // The signal is sent in this case too.
    if (!m_session) {
        m_lignes->addStretch(1);
        emit redessine();
        return;
    }
    // Computed again from the full lists each time, so no running total has to be kept in step
    // with additions and deletions.
    const models::BilanSession bilan = data::FormationRepository::bilan(m_inscriptions, m_depenses);
    // The session's currency first, even when nothing is held in it yet,
    // then each other one: amounts of two currencies are never added.
    QStringList devises{m_session->devise};
    // With a session in XOF and amounts held in XOF and EUR, the list goes from XOF to XOF, EUR.
    // Skipping the session's own currency keeps it from getting a second card.
    for (const QString& d : bilan.devises())
        if (d != m_session->devise)
            devises << d;
    for (const QString& devise : devises)
        m_lignes->addWidget(chiffres(devise, bilan.en(devise), parent));

    m_lignes->addSpacing(theme::space::s);
    m_lignes->addWidget(financesTexte(QStringLiteral("Dépenses de cette promotion"), QStringLiteral("financesTitreDepenses"),
                                      theme::text::hint, parent, true));
    if (m_depenses.isEmpty())
        m_lignes->addWidget(financesTexte(QStringLiteral("Aucune dépense saisie. Le cachet du formateur, la salle et les "
                                                         "supports imprimés se notent ici : sans eux, la marge affichée "
                                                         "est la recette, pas le bénéfice."),
                                          QStringLiteral("financesAucuneDepense"), theme::text::label, parent));
    for (const models::DepenseFormation& d : m_depenses)
        m_lignes->addWidget(ligne(d, parent));
    m_lignes->addStretch(1);
    emit redessine();
}

QWidget* OngletFinances::chiffres(const QString& devise, const models::MontantsBilan& m, QWidget* parent) const
{
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("financesCarte"));
    // The cards share one object name, which the style below selects on; this property tells them
    // apart.
    carte->setProperty("devise", devise);
    // The selector names the card because a Qt style sheet also applies to child widgets: without
    // it, each label inside could get the border and background.
    theme::ZeryaTheme::styleWith(carte, [](const theme::ThemeData& t) {
        return QStringLiteral("#financesCarte{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* v = new QVBoxLayout(carte);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    v->setSpacing(theme::space::xxs);
    // Holds `devise` by reference, which is fine as long as it is only called within this method.
    const auto texte = [&devise](double montant) { return models::montantTexte(montant) + u' ' + devise; };
    const double marge = m.marge();
    v->addWidget(financesLigne(QStringLiteral("financesEncaisse"), QStringLiteral("Encaissé"), texte(m.encaisse),
                               theme::surplusTeal(), true, carte));
    v->addWidget(financesLigne(QStringLiteral("financesReste"), QStringLiteral("Reste à encaisser"),
                               texte(m.resteAEncaisser), theme::warningOrange(), false, carte));
    v->addWidget(theme::ZeryaTheme::divider(carte));
    v->addWidget(financesLigne(QStringLiteral("financesDepense"), QStringLiteral("Dépenses"), texte(m.depense),
                               theme::brandRed(), false, carte));
    v->addWidget(theme::ZeryaTheme::divider(carte));
    // A margin of exactly 0 counts as positive and gets the teal.
    v->addWidget(financesLigne(QStringLiteral("financesMarge"), QStringLiteral("Marge"), texte(marge),
                               marge >= 0 ? theme::surplusTeal() : theme::brandRed(), true, carte));
    // There may be no rate to give, and the sentence is then left out. The rate is already a
    // percentage; rounding before formatting settles the halves, so 12.5 shows as 13.
    if (const std::optional<double> taux = m.tauxMarge())
        v->addWidget(financesTexte(QString::number(std::round(*taux), 'f', 0) +
                                       QStringLiteral(" % de ce qui est entré reste après les dépenses."),
                                   QStringLiteral("financesTaux"), theme::text::hint, carte));
    // With 300 received, 200 still due and 120 spent, the sentence announces 300 + 200 - 120 =
    // 380. It is left out when nothing remains to be collected.
    if (m.resteAEncaisser > 0)
        v->addWidget(financesTexte(QStringLiteral("Si tout le monde solde, la marge monterait à ") +
                                       texte(m.encaisse + m.resteAEncaisser - m.depense) +
                                       QStringLiteral(". Tant que l’argent n’est pas entré, elle ne compte pas."),
                                   QStringLiteral("financesSiSolde"), theme::text::hint, carte));
    return carte;
}

QWidget* OngletFinances::ligne(const models::DepenseFormation& d, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("depenseLigne"));
    // The rows share their object names; the expense's id is what identifies one.
    ligne->setProperty("depenseId", d.id);
    auto* h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    h->setSpacing(theme::space::m);
    h->addWidget(icons::glyphLabel(u"south_west", theme::brandRed(), kFinancesPetiteIcone, ligne));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto* titre = new QLabel(d.libelle, ligne);
    titre->setObjectName(QStringLiteral("depenseLibelle"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:600;").arg(theme::text::label));
    textes->addWidget(titre);
    QString sous = financesCategorie(d.categorie);
    // The separator is added together with its part, so an expense without a date reads "category
    // · author", with no empty gap between two dots.
    if (!d.date.isEmpty())
        sous += QStringLiteral(" · ") + d.date;
    if (!d.par.isEmpty())
        sous += QStringLiteral(" · ") + d.par;
    textes->addWidget(financesTexte(sous, QStringLiteral("depenseDetail"), theme::text::caption, ligne));
    h->addLayout(textes, 1);
    // The expense's own currency, which can differ from the session's.
    auto* montant = new QLabel(models::montantTexte(d.montant) + u' ' + d.devise, ligne);
    montant->setObjectName(QStringLiteral("depenseMontant"));
    montant->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:bold;color:%2;")
                               .arg(theme::text::label)
                               .arg(theme::css(theme::brandRed())));
    h->addWidget(montant);
    auto* poubelle = new QToolButton(ligne);
    poubelle->setObjectName(QStringLiteral("depenseSupprimer"));
    poubelle->setToolTip(QStringLiteral("Supprimer"));
    poubelle->setAutoRaise(true);
    poubelle->setIcon(icons::icon(u"delete_outline", theme::ZeryaTheme::current().hint, kFinancesPetiteIcone));
    poubelle->setIconSize(QSize(kFinancesPetiteIcone, kFinancesPetiteIcone));
    // At once, without confirmation: the line goes when the live list says so.
    connect(poubelle, &QToolButton::clicked, this, [this, depot = m_deps.repository, id = d.id] {
        // The handler has its own copies of the repository pointer and the id, because `d` belongs
        // to a list that the next delivery replaces. financesEcrire takes the pointer over for the
        // length of the write.
        if (depot)
            QCoro::connect(financesEcrire(QPointer<QWidget>(this), depot, depot->supprimerDepense(id),
                                          QStringLiteral("suppression")),
                           this, [] {});
    });
    h->addWidget(poubelle);
    return ligne;
}

// One coroutine from the opening of the dialog to the end of the write. What it needs after the
// dialog is held in its own locals, since the widgets serve only while the dialog is open.
QCoro::Task<void> OngletFinances::ajouter()
{
    if (!m_session || !m_deps.repository)
        co_return;
    // A copy, because the stream may replace m_session while the dialog is open. The currency
    // written in the amount's label is thus the one stored with the expense.
    const models::SessionFormation session = *m_session;

    QDialog* dialog = alertDialog(this, QStringLiteral("depenseDialog"), QStringLiteral("Dépense de la promotion"));
    // Set before the call to defilementFormation, which measures the fields from this width.
    dialog->setMinimumWidth(kFinancesLargeurDialogue);
    // The cast is unchecked: it counts on alertDialog giving the dialog a QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* corps = new QWidget(scroll);
    auto* champs = new QVBoxLayout(corps);
    champs->setContentsMargins(0, 0, 0, 0);
    champs->setSpacing(theme::space::m);
    OptionsChampFormation optionsLibelle;
    optionsLibelle.autofocus = true;
    const ChampFormation libelle =
        champFormation(QStringLiteral("Libellé"), QString(), QStringLiteral("depenseLibelleChamp"), corps, optionsLibelle);
    OptionsChampFormation optionsMontant;
    // Brings up a numeric keyboard where there is one; the amount itself is checked when the
    // dialog is validated.
    optionsMontant.clavier = ClavierFormation::decimal;
    const ChampFormation montant = champFormation(QStringLiteral("Montant (") + session.devise + u')', QString(),
                                                  QStringLiteral("depenseMontantChamp"), corps, optionsMontant);
    champs->addWidget(libelle.widget);
    champs->addWidget(montant.widget);

    auto* puces = new QWidget(corps);
    auto* flux = new FlowLayout(puces, theme::space::s);
    flux->setContentsMargins(0, 0, 0, 0);
    auto* groupe = new QButtonGroup(dialog);
    groupe->setExclusive(true);
    const QList<models::CategorieDepenseFormation>& categories = models::categoriesDepenseFormation();
    for (int n = 0; n < categories.size(); ++n) {
        auto* puce = new QPushButton(categories[n].libelle, puces);
        puce->setObjectName(QStringLiteral("depenseCategorie_") + QLatin1String(categories[n].code));
        puce->setCheckable(true);
        // One category is chosen from the start, and the exclusive group then lets the user change
        // it but not clear it.
        puce->setChecked(QLatin1String(categories[n].code) == QLatin1String("formateur"));
        theme::ZeryaTheme::styleWith(puce, [](const theme::ThemeData& t) {
            return choiceChipStyle(t) + QStringLiteral("QPushButton{font-size:%1px;}").arg(theme::text::hint);
        });
        // The id is the category's index in the list, which is how the choice is found again after
        // the dialog.
        groupe->addButton(puce, n);
        flux->addWidget(puce);
    }
    champs->addWidget(puces);

    // Shared between the date button's handler and the code after the dialog, which reads it when
    // that button may no longer exist.
    auto date = std::make_shared<QDate>(QDate::currentDate());
    auto* jour = new QPushButton(icons::icon(u"calendar_today", theme::brandRed(), kFinancesPetiteIcone),
                                 date->toString(QLatin1String(kFinancesFormatDate)), corps);
    jour->setObjectName(QStringLiteral("depenseDate"));
    theme::ZeryaTheme::makeOutlined(jour);
    connect(jour, &QPushButton::clicked, jour, [jour, date] {
        // The bounds follow the date currently chosen, not today: from a date in 2025 the picker
        // runs from 1 January 2023 to 1 January 2027, and once a day in 2023 is chosen it reopens
        // on 2021 to 2025.
        const QDate premier(date->year() - 2, 1, 1);
        const QDate dernier(date->year() + 2, 1, 1);
        // A picker closed without a choice leaves the date and the button's text as they were.
        if (const std::optional<QDate> choisi =
                pickDate(jour, QStringLiteral("Date de la dépense"), *date, premier, dernier)) {
            *date = *choisi;
            jour->setText(date->toString(QLatin1String(kFinancesFormatDate)));
        }
    });
    champs->addWidget(jour, 0, Qt::AlignLeft);
    champs->addStretch(1);
    // Comes after the last field is added, because it measures the height of `corps` as it stands.
    defilementFormation(scroll, corps);
    lay->addWidget(scroll, 1);

    QLabel* erreur = erreurFormation(QStringLiteral("depenseErreur"), dialog);
    lay->addWidget(erreur);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("depenseAnnuler"), QStringLiteral("Annuler"));
    auto* valider = boutonRougeFormation(QStringLiteral("Ajouter"), QStringLiteral("depenseValider"), dialog);
    actions->addWidget(valider);
    connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    // The handler keeps a copy of `montant`, whose pointers are valid as long as the dialog.
    // `true` asks for an amount above 0, so an entry of 0 keeps the dialog open with the reason
    // shown.
    validerFormation(dialog, valider, erreur, [montant] { return refusMontantFormation(montant.texte(), true); });
    lay->addLayout(actions);

    QString texte;
    double somme = 0;
    int categorie = 0;
    // Copies the fields into the coroutine's locals, so that the code after the wait uses these
    // and no widget. It holds the three locals by reference, which works because they stay in the
    // coroutine's frame while it is suspended.
    std::function<void(int)> lire = [&texte, &somme, &categorie, libelle, montant, groupe](int) {
        texte = libelle.texte().trimmed();
        somme = lireMontantFormation(montant.texte());
        // checkedId() is -1 when no chip is checked; the first category is taken then.
        categorie = std::max(0, groupe->checkedId());
    };
    const int resultat = co_await guarded(this, runAlertDialog(dialog, lire));
    if (resultat != QDialog::Accepted || texte.isEmpty() || !(somme > 0))
        co_return;
    models::DepenseFormation depense;
    // Falls back on the id the tab was opened with when the delivered session carries none.
    depense.sessionId = session.id.isEmpty() ? m_deps.sessionId : session.id;
    depense.libelle = texte;
    depense.montant = somme;
    depense.devise = session.devise;
    // value() gives a default-built category if the index is outside the list, where [] would read
    // out of bounds.
    depense.categorie = QString::fromLatin1(categories.value(categorie).code);
    depense.date = date->toString(QLatin1String(kFinancesFormatDate));
    // With an authentication controller, the user signed in at this moment counts, even if that is
    // nobody, and the author is then left empty. m_deps.user serves only when there is no
    // controller.
    std::optional<models::AppUser> user = m_deps.context.auth ? m_deps.context.auth->user() : m_deps.user;
    depense.par = user ? user->displayName : QString();
    // A separate owner of the repository, so that the write can finish even if the tab and its
    // m_deps go away first.
    const std::shared_ptr<const data::FormationRepository> depot = m_deps.repository;
    co_await financesEcrire(QPointer<QWidget>(this), depot, depot->ajouterDepense(std::move(depense)),
                            QStringLiteral("ajout de dépense"));
}

} // namespace zerya::ui
