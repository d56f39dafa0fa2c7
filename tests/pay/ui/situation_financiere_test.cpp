/*
 * Checks the block showing an agent's pay situation and the block showing longer-term performance,
 * by building them from plain models and reading back their widgets. A statement is first turned
 * into a list of pay items, then into rows, bars and totals; tests look at the static results, at
 * the built labels, or at both. Object names and dynamic properties are the link between widgets
 * and assertions, so renaming one breaks the lookups. Another test updates a block in place and
 * demands the same view as a newly built one. The last test also takes pictures of both blocks.
 */
#include "common/models/montant_texte.h"
#include "pay/ui/performance_longue.h"
#include "pay/ui/situation_financiere.h"

#include "common/theme/zerya_theme.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace zerya;
using models::DecompteCommercial;
using ui::PerformanceLongue;
using ui::SituationFinanciere;

namespace {

DecompteCommercial sfComplet()
{
    DecompteCommercial d;
    d.uid = QStringLiteral("u1");
    d.nom = QStringLiteral("Amani Kasongo");
    d.jours = 20;
    d.transportTotal = 45000;
    d.transportPlafond = 60000;
    d.transportMontantJour = 3000;
    d.transportDevise = QStringLiteral("CDF");
    d.transportCondition = QStringLiteral("prorata");
    d.transportIndicateur = QStringLiteral("visites");
    d.fixeMontant = 150;
    d.fixePlafond = 300;
    d.fixeDevise = QStringLiteral("USD");
    d.fixeCondition = QStringLiteral("integrale");
    d.fixeObjectif = 30;
    d.fixeFait = 17;
    d.commissionTotal = 42.5;
    d.commissionDevise = QStringLiteral("USD");
    // Each line gives its total, the product and the quantity. The unit price is not stored; the
    // block shows it as total divided by quantity.
    d.commissionDetail = {{25, QStringLiteral("Tablette A8"), 5}, {17.5, QStringLiteral("Téléphone X2"), 7}};
    d.ventesMois = 30;
    d.du.insert(QStringLiteral("CDF"), 45000);
    d.du.insert(QStringLiteral("USD"), 192.5);
    d.encaisse.insert(QStringLiteral("USD"), 1500.5);
    d.encaisse.insert(QStringLiteral("CDF"), 20000);
    return d;
}

// Searches all descendants and gives null when the label was not built, which several tests expect
// for hidden lines.
QLabel* sfLabel(QWidget* in, const QString& name)
{
    return in->findChild<QLabel*>(name);
}

// Collects the items really displayed, through a property on each row, so the result can be
// compared with the list computed by postes.
QStringList sfLibelles(QWidget* w)
{
    QStringList out;
    for (QWidget* p : w->findChildren<QWidget*>(QStringLiteral("situationPoste")))
        out << p->property("libelle").toString();
    return out;
}

// The block on a page's surface, with room below, for the pictures.
std::unique_ptr<QWidget> sfPage(QWidget* bloc)
{
    auto page = std::make_unique<QWidget>();
    page->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(page.get());
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    // Parenting hands the block to the page, so the returned pointer frees both. Callers may
    // therefore pass a block created with new and not delete it.
    bloc->setParent(page.get());
    v->addWidget(bloc);
    // The stretch takes the spare height, leaving the block at its natural size at the top of the
    // picture.
    v->addStretch(1);
    return page;
}

} // namespace

TEST(SituationFinanciere, AmountsGroupedByThreeWithDecimalsOnlyWhenNotWhole)
{
    // Written as every other screen and paper writes money, so a figure on
    // the card is found as such in the statement's PDF.
    const QList<std::pair<double, QString>> cas{
        {2000, "2 000"}, {2000.5, "2 000,50"}, {999, "999"},      {1234567, "1 234 567"},
        {1500.5, "1 500,50"}, {0, "0"},       {45000, "45 000"}, {0.05, "0,05"},
    };
    for (const auto& [montant, texte] : cas)
        EXPECT_EQ(models::montantTexte(montant), texte) << montant;
}

TEST(SituationFinanciere, WhichPayItemsShow)
{
    // Each case starts from a blank statement and sets just the fields in question, so the labels
    // expected follow from those fields alone.
    struct Cas {
        const char* nom;
        std::function<void(DecompteCommercial&)> regler;
        QStringList libelles;
    };
    // The three items do not follow the same rule. Transport appears with a ceiling or a total,
    // but not for a daily amount alone; the fixed salary needs a ceiling, even if an amount was
    // earned; commission appears with a total or with any detail line, be it at 0.
    const QList<Cas> cas{
        {"rien", [](DecompteCommercial&) {}, {}},
        {"transport sans plafond ni total, même avec un montant par jour",
         [](DecompteCommercial& d) { d.transportMontantJour = 3000; }, {}},
        {"transport par son plafond", [](DecompteCommercial& d) { d.transportPlafond = 1; }, {"Transport"}},
        {"transport par son total", [](DecompteCommercial& d) { d.transportTotal = 1; }, {"Transport"}},
        {"fixe sans plafond, même payé", [](DecompteCommercial& d) { d.fixeMontant = 100; }, {}},
        {"fixe", [](DecompteCommercial& d) { d.fixePlafond = 300; }, {"Salaire fixe"}},
        {"commission par son total", [](DecompteCommercial& d) { d.commissionTotal = 1; }, {"Commission"}},
        {"commission par une ligne à 0", [](DecompteCommercial& d) { d.commissionDetail = {{0, "A", 0}}; },
         {"Commission"}},
        {"les trois, dans l'ordre", [](DecompteCommercial& d) { d = sfComplet(); },
         {"Transport", "Salaire fixe", "Commission"}},
    };
    for (const Cas& c : cas) {
        DecompteCommercial d;
        c.regler(d);
        QStringList libelles;
        // The computed list and the built widgets are checked for the same statement, so a row
        // dropped or reordered while building the block is caught too.
        for (const SituationFinanciere::Poste& p : SituationFinanciere::postes(d))
            libelles << p.libelle;
        EXPECT_EQ(libelles, c.libelles) << c.nom;
        SituationFinanciere bloc(d, QStringLiteral("Sa situation"));
        EXPECT_EQ(sfLibelles(&bloc), c.libelles) << c.nom;
    }
}

TEST(SituationFinanciere, ItemsAmountsRulesAndDetails)
{
    const QList<SituationFinanciere::Poste> postes = SituationFinanciere::postes(sfComplet());
    ASSERT_EQ(postes.size(), 3);
    // The fields are label, amount, ceiling, currency, rule and detail. The detail repeats the
    // daily rate and the days worked, not the 45000 earned.
    EXPECT_EQ(postes[0], (SituationFinanciere::Poste{"Transport", 45000, 60000, "CDF",
                                                     "au prorata des visites du jour, plafonné à l'objectif",
                                                     "3 000 CDF par jour ouvré · 20 jour(s)"}));
    // The scheme's all-or-nothing code is worded as the statements' "total".
    EXPECT_EQ(postes[1], (SituationFinanciere::Poste{"Salaire fixe", 150, 300, "USD",
                                                     "entier seulement si l'objectif est atteint",
                                                     "17 vente(s) sur 30 attendues"}));
    // A ceiling of 0 stands for no ceiling on commission. The count 12 is 5 + 7 units from the
    // detail lines, set against the 30 in ventesMois. Unit prices are 25 / 5 = 5 and 17.5 / 7 =
    // 2.50, written with decimals only when needed.
    EXPECT_EQ(postes[2], (SituationFinanciere::Poste{"Commission", 42.5, 0, "USD", "à l'unité vendue",
                                                     "12 appareil(s) sur 30 attendus ce mois\n"
                                                     "Tablette A8 : 5 × 5\nTéléphone X2 : 7 × 2,50"}));
}

TEST(SituationFinanciere, FixedRuleByCondition)
{
    // Two codes, total and integrale, share one wording, and an unknown code reads as having no
    // condition instead of giving an empty text.
    const QList<std::pair<QString, QString>> cas{
        {"moitie", "entier dès la moitié de l'objectif, rien en dessous"},
        {"total", "entier seulement si l'objectif est atteint"},
        {"integrale", "entier seulement si l'objectif est atteint"},
        {"prorata", "au prorata des ventes du jour, plafonné à l'objectif"},
        {"aucune", "sans condition"},
        {"autre", "sans condition"},
    };
    for (const auto& [code, texte] : cas)
        EXPECT_EQ(SituationFinanciere::regleFixe(code), texte) << code.toStdString();
}

TEST(SituationFinanciere, ACommissionOfZeroUnitsStillShowsWithAUnitPriceOfZero)
{
    DecompteCommercial d;
    // With a quantity of 0 the unit price cannot come from a division, 0 / 0 being undefined; the
    // detail must read 0 instead of a not-a-number text.
    d.commissionDetail = {{0, QStringLiteral("Routeur"), 0}};
    const QList<SituationFinanciere::Poste> postes = SituationFinanciere::postes(d);
    ASSERT_EQ(postes.size(), 1);
    EXPECT_EQ(postes[0].montant, 0);
    EXPECT_EQ(postes[0].plafond, 0);
    EXPECT_EQ(postes[0].detail, "Routeur : 0 × 0");
    SituationFinanciere bloc(d);
    EXPECT_EQ(bloc.findChild<QProgressBar*>(QStringLiteral("posteBarre")), nullptr) << "no ceiling, no bar";
    EXPECT_EQ(sfLabel(&bloc, "postePlafond"), nullptr);
}

TEST(SituationFinanciere, BarFilledToTheCeiling)
{
    // The ratio is held between 0 and 1: 250 out of 100 fills the bar without overflowing it, and
    // -5 counts as empty.
    EXPECT_DOUBLE_EQ(SituationFinanciere::remplissage(0, 100), 0);
    EXPECT_DOUBLE_EQ(SituationFinanciere::remplissage(25, 100), 0.25);
    EXPECT_DOUBLE_EQ(SituationFinanciere::remplissage(250, 100), 1);
    EXPECT_DOUBLE_EQ(SituationFinanciere::remplissage(-5, 100), 0);

    DecompteCommercial d;
    d.fixePlafond = 100;
    d.fixeMontant = 250;
    SituationFinanciere plein(d);
    auto* barre = plein.findChild<QProgressBar*>(QStringLiteral("posteBarre"));
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->value(), barre->maximum());
    // The label carries its own leading separator because it sits after the amount, which is a
    // separate label; the amount is not capped as the bar is.
    EXPECT_EQ(sfLabel(&plein, "postePlafond")->text(), " / 100");
    d.fixeMontant = 0;
    // A second block is built because the first one was made from the statement before this
    // change.
    SituationFinanciere vide(d);
    EXPECT_EQ(vide.findChild<QProgressBar*>(QStringLiteral("posteBarre"))->value(), 0);
}

TEST(SituationFinanciere, NoItemShowsOnlyTheNotice)
{
    DecompteCommercial d;
    // Money due and money collected are set on purpose: without any pay item they must not bring
    // their totals back, nor must the title and subtitle given below.
    d.du.insert(QStringLiteral("USD"), 10);
    d.encaisse.insert(QStringLiteral("USD"), 50);
    SituationFinanciere bloc(d, QStringLiteral("Titre"), QStringLiteral("Sous-titre"));
    const QList<QLabel*> labels = bloc.findChildren<QLabel*>();
    // Counting every label in the block, not looking for one by name, proves that nothing else was
    // built beside the notice.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Aucun traitement réglé pour cet agent.");
}

TEST(SituationFinanciere, TitleAndSubtitle)
{
    const DecompteCommercial d = sfComplet();
    SituationFinanciere avec(d, QStringLiteral("Sa situation financière"), QStringLiteral("Mars 2025"));
    EXPECT_EQ(sfLabel(&avec, "situationTitre")->text(), "Sa situation financière");
    EXPECT_EQ(sfLabel(&avec, "situationSousTitre")->text(), "Mars 2025");
    // The subtitle is given here while the title is empty, which shows that it depends on the
    // title and not on its own text.
    SituationFinanciere sans(d, {}, QStringLiteral("Mars 2025"));
    EXPECT_EQ(sfLabel(&sans, "situationTitre"), nullptr);
    EXPECT_EQ(sfLabel(&sans, "situationSousTitre"), nullptr) << "an empty title hides the subtitle";
}

TEST(SituationFinanciere, TotalsDuePaidAndLeft)
{
    // The field duAppuye tells whether the due line is the emphasised one. That role passes to the
    // remaining line once something has been paid.
    struct Cas {
        const char* nom;
        QList<std::pair<QString, double>> paye;
        bool duAppuye;
        QString verse;   // empty: no line
        QString reste;   // empty: no line
        bool solde;
    };
    // Payments are added up per currency across items. In the partial case CDF is fully paid and
    // drops out of the remainder, leaving 192.5 - 100 = 92.50 USD. In the last case 150 + 42.499 =
    // 192.499 leaves 0.001 USD, less than a cent, so the remaining line gives way to the settled
    // sentence.
    const QList<Cas> cas{
        {"rien payé", {}, true, {}, {}, false},
        {"une partie", {{"fixe|USD", 100}, {"transport|CDF", 45000}}, false, "100 USD  ·  45 000 CDF",
         "92,50 USD", false},
        {"soldé au centime près", {{"fixe|USD", 150}, {"commission|USD", 42.499}, {"transport|CDF", 45000}}, false,
         "192,50 USD  ·  45 000 CDF", {}, true},
    };
    for (const Cas& c : cas) {
        DecompteCommercial d = sfComplet();
        for (const auto& [cle, montant] : c.paye)
            d.paye.insert(cle, montant);
        SituationFinanciere bloc(d);
        QWidget* du = bloc.findChild<QWidget*>(QStringLiteral("totalDu"));
        ASSERT_NE(du, nullptr) << c.nom;
        EXPECT_EQ(sfLabel(du, "totalDuMontants")->text(), "45 000 CDF  ·  192,50 USD") << c.nom;
        EXPECT_EQ(du->property("appuye").toBool(), c.duAppuye) << c.nom;
        QWidget* verse = bloc.findChild<QWidget*>(QStringLiteral("totalVerse"));
        // Presence is compared in both directions: a line that should be hidden fails the test
        // just as one that should be shown. The text is then read only when the line exists, so a
        // null widget is not dereferenced.
        EXPECT_EQ(verse != nullptr, !c.verse.isEmpty()) << c.nom;
        if (verse) {
            EXPECT_EQ(sfLabel(verse, "totalVerseMontants")->text(), c.verse) << c.nom;
        }
        QWidget* reste = bloc.findChild<QWidget*>(QStringLiteral("totalReste"));
        EXPECT_EQ(reste != nullptr, !c.reste.isEmpty()) << c.nom;
        if (reste) {
            EXPECT_EQ(sfLabel(reste, "totalResteMontants")->text(), c.reste) << c.nom;
            EXPECT_TRUE(reste->property("appuye").toBool());
        }
        QLabel* solde = sfLabel(&bloc, "situationSoldeTexte");
        EXPECT_EQ(solde != nullptr, c.solde) << c.nom;
        if (solde) {
            EXPECT_EQ(solde->text(), "Tout est soldé sur cette période.");
        }
        // The sum collected does not depend on payments and stays the same in each case. Its
        // currencies come in the order sfComplet enters them, USD before CDF.
        EXPECT_EQ(sfLabel(&bloc, "situationEncaisse")->text(), "Encaissé par ses ventes : 1 500,50 USD + 20 000 CDF");
    }
}

TEST(SituationFinanciere, AnEmptyDueShowsNoTotalsEvenWithPayments)
{
    DecompteCommercial d = sfComplet();
    // The amounts collected are cleared as well, so the last name in the list below is expected to
    // be absent too. The 50 USD payment shows that a payment alone does not bring up the paid
    // line.
    d.du = {};
    d.encaisse = {};
    d.paye.insert(QStringLiteral("fixe|USD"), 50);
    SituationFinanciere bloc(d);
    for (const char* nom : {"totalDu", "totalVerse", "totalReste", "situationSolde", "situationEncaisse"})
        EXPECT_EQ(bloc.findChild<QWidget*>(QString::fromLatin1(nom)), nullptr) << nom;
}

namespace {

// What the block shows, in the order its widgets were made.
QStringList sfVue(QWidget* bloc)
{
    // Turns a block into comparable text. Labels give their text and style sheet, bars their
    // value, and other widgets appear only if they carry the emphasis property, so plain
    // containers do not count as differences.
    QStringList out;
    for (QWidget* w : bloc->findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<QLabel*>(w))
            out << w->objectName() + QLatin1Char('=') + l->text() + QLatin1Char('|') + l->styleSheet();
        else if (auto* b = qobject_cast<QProgressBar*>(w))
            out << w->objectName() + QLatin1Char('=') + QString::number(b->value());
        else if (!w->property("appuye").isNull())
            out << w->objectName() + QStringLiteral(" appuye=") + w->property("appuye").toString();
    }
    return out;
}

} // namespace

// A block given another statement, in place or built again, shows what a
// block made for it shows, whatever the lines gained or lost.
TEST(SituationFinanciere, AnotherStatementShowsAsAFreshBlock)
{
    // Each case changes the starting statement into the one handed to the existing block; together
    // they make lines change, appear and disappear.
    struct Cas {
        const char* nom;
        std::function<void(DecompteCommercial&)> changer;
    };
    const QList<Cas> cas{
        {"les mêmes", [](DecompteCommercial&) {}},
        {"d'autres chiffres",
         [](DecompteCommercial& d) {
             d.transportTotal = 12000;
             d.transportPlafond = 15000;
             d.jours = 5;
             d.fixeMontant = 300;
             d.fixeFait = 31;
             d.fixeCondition = QStringLiteral("prorata");
             d.commissionTotal = 5;
             d.commissionDetail = {{5, QStringLiteral("Tablette A8"), 1}};
             // Emptying the map first removes the CDF entry, so a currency vanishes from the
             // totals while another changes to 305, that is 300 fixed plus 5 commission.
             d.du = {};
             d.du.insert(QStringLiteral("USD"), 305);
             // Adds a third currency beside the two already there, so the line for money collected
             // must grow.
             d.encaisse.insert(QStringLiteral("EUR"), 3);
         }},
        {"payé en partie", [](DecompteCommercial& d) { d.paye.insert(QStringLiteral("fixe|USD"), 100); }},
        {"soldé",
         [](DecompteCommercial& d) {
             d.paye.insert(QStringLiteral("transport|CDF"), 45000);
             // The whole USD due, 150 + 42.5 = 192.5, is entered under the fixed salary although
             // that item is only worth 150; no commission payment is entered.
             d.paye.insert(QStringLiteral("fixe|USD"), 192.5);
         }},
        {"sans commission ni détail du fixe",
         [](DecompteCommercial& d) {
             d.commissionTotal = 0;
             d.commissionDetail = {};
             // With commission gone and no target for the fixed salary, one row disappears and
             // another loses its detail, two different ways for the layout to shrink.
             d.fixeObjectif = 0;
         }},
        {"rien à verser ni encaissé",
         [](DecompteCommercial& d) {
             // The pay items stay while the totals and the collected line go, unlike the next case
             // where the statement becomes entirely blank.
             d.du = {};
             d.encaisse = {};
         }},
        {"aucun poste", [](DecompteCommercial& d) { d = DecompteCommercial(); }},
    };
    // Every change is tried from two starting points, because a block that already shows a payment
    // has lines and emphasis that an unpaid one lacks. A leftover from either state would show in
    // the comparison.
    for (const bool paye : {false, true}) {
        DecompteCommercial depart = sfComplet();
        if (paye)
            depart.paye.insert(QStringLiteral("transport|CDF"), 5000);
        for (const Cas& c : cas) {
            DecompteCommercial d = depart;
            c.changer(d);
            // Built from the starting statement and then updated, while the second block is built
            // straight from the final one. Title, subtitle and compact flag are identical, so a
            // difference can only come from the update.
            SituationFinanciere bloc(depart, QStringLiteral("Sa situation"), {}, true);
            bloc.setDecompte(d);
            SituationFinanciere frais(d, QStringLiteral("Sa situation"), {}, true);
            EXPECT_EQ(sfVue(&bloc), sfVue(&frais)) << c.nom << (paye ? " après un paiement" : "");
            // The block must also report the new statement, not the one it was built with.
            EXPECT_EQ(bloc.decompte(), d) << c.nom;
        }
    }
}

TEST(PerformanceLongue, LevelColours)
{
    // An arbitrary colour that matches none of the level colours, so getting it back proves the
    // fallback was used, both for the level without a target and for an unknown code.
    const QColor discret(0x11, 0x22, 0x33);
    EXPECT_EQ(PerformanceLongue::couleur("excellent", discret), QColor(0x38, 0x8E, 0x3C));
    EXPECT_EQ(PerformanceLongue::couleur("atteint", discret), QColor(0x43, 0xA0, 0x47));
    EXPECT_EQ(PerformanceLongue::couleur("limite", discret), QColor(0xB7, 0x74, 0x00));
    EXPECT_EQ(PerformanceLongue::couleur("insuffisant", discret), QColor(0xE4, 0x32, 0x2B));
    EXPECT_EQ(PerformanceLongue::couleur("sans_objectif", discret), discret);
    EXPECT_EQ(PerformanceLongue::couleur("autre", discret), discret);
}

TEST(PerformanceLongue, EmptyListShowsNothing)
{
    // A title and subtitle are given, yet an empty list must leave no child widget at all, not
    // even the headings.
    PerformanceLongue bloc({}, QStringLiteral("Performance et évolution"), QStringLiteral("Sous-titre"));
    EXPECT_TRUE(bloc.findChildren<QWidget*>().isEmpty());
}

TEST(PerformanceLongue, RowsInOrderWithRateBarAndPhrase)
{
    // Only the sales count and the phrase are set here: a period without a rate still gets its
    // row, but no bar and no percentage.
    models::PerformanceCommercial trimestre;
    trimestre.ventes = 0;
    trimestre.phrase = QStringLiteral("Pas d'objectif fixé.");
    models::PerformanceCommercial semestre;
    semestre.ventes = 1;
    semestre.taux = 150;
    semestre.niveau = QStringLiteral("excellent");
    models::PerformanceCommercial annee;
    annee.ventes = 2;
    annee.taux = 40;
    annee.niveau = QStringLiteral("insuffisant");
    PerformanceLongue bloc({{"Trimestre", trimestre}, {"Semestre", semestre}, {"Année", annee}},
                           QStringLiteral("Performance et évolution"), QStringLiteral("Ventes cumulées"));
    EXPECT_EQ(sfLabel(&bloc, "performanceTitre")->text(), "Performance et évolution");
    EXPECT_EQ(sfLabel(&bloc, "performanceSousTitre")->text(), "Ventes cumulées");
    const QList<QWidget*> lignes = bloc.findChildren<QWidget*>(QStringLiteral("performanceLigne"));
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(lignes[0]->property("libelle").toString(), "Trimestre");
    EXPECT_EQ(lignes[2]->property("libelle").toString(), "Année");

    // French takes the singular for 0 as well as 1, so the plural starts with the 2 sales of the
    // last row.
    EXPECT_EQ(sfLabel(lignes[0], "performanceSuffixe")->text(), " vente");
    EXPECT_EQ(sfLabel(lignes[1], "performanceSuffixe")->text(), " vente");
    EXPECT_EQ(sfLabel(lignes[2], "performanceSuffixe")->text(), " ventes");

    EXPECT_EQ(lignes[0]->findChild<QProgressBar*>(), nullptr) << "no rate: neither bar nor percentage";
    EXPECT_EQ(sfLabel(lignes[0], "performanceTaux"), nullptr);
    EXPECT_EQ(sfLabel(lignes[0], "performancePhrase")->text(), "Pas d'objectif fixé.");

    auto* barre = lignes[1]->findChild<QProgressBar*>(QStringLiteral("performanceBarre"));
    ASSERT_NE(barre, nullptr);
    // A rate of 150 fills the bar to its end but is still written in full beside it: the limit
    // applies to the drawing, not to the text.
    EXPECT_EQ(barre->value(), barre->maximum());
    EXPECT_EQ(sfLabel(lignes[1], "performanceTaux")->text(), "150 % de l'objectif");
    EXPECT_EQ(sfLabel(lignes[1], "performancePhrase"), nullptr);
    // The bar counts in tenths of a percent, so a rate of 40 gives 400.
    EXPECT_EQ(lignes[2]->findChild<QProgressBar*>()->value(), 400);
}

TEST(SituationFinanciere, Pictures)
{
    DecompteCommercial d = sfComplet();
    // A single payment on one item makes the due, paid and remaining lines all appear together in
    // the picture.
    d.paye.insert(QStringLiteral("fixe|USD"), 100);
    auto situation = sfPage(new SituationFinanciere(d, QStringLiteral("Sa situation financière"),
                                                    QStringLiteral("Du 03/03/2025 au 07/03/2025")));
    test::shootWidget(situation.get(), QStringLiteral("pay-situation-financiere"));
    // The three items, what is due, what was paid and what is left.
    auto* pleine = situation->findChild<QWidget*>(QStringLiteral("situationFinanciere"));
    ASSERT_NE(pleine, nullptr);
    EXPECT_EQ(sfLabel(pleine, "situationTitre")->text(), "Sa situation financière");
    EXPECT_EQ(sfLabel(pleine, "situationSousTitre")->text(), "Du 03/03/2025 au 07/03/2025");
    EXPECT_EQ(sfLibelles(pleine), (QStringList{"Transport", "Salaire fixe", "Commission"}));
    QStringList montants;
    // Amounts are read without their currency, in the same order as the item labels checked above.
    for (QLabel* l : pleine->findChildren<QLabel*>(QStringLiteral("posteMontant")))
        montants << l->text();
    EXPECT_EQ(montants, (QStringList{"45 000", "150", "42,50"}));
    // The label of each total is named after its line with a Montants suffix, which lets one loop
    // check all three. The 100 USD paid leaves 192.5 - 100 = 92.50 USD, and the CDF part is
    // untouched.
    for (const auto& [total, texte] : {std::pair{"totalDu", "45 000 CDF  ·  192,50 USD"},
                                       std::pair{"totalVerse", "100 USD"},
                                       std::pair{"totalReste", "45 000 CDF  ·  92,50 USD"}}) {
        QWidget* ligne = pleine->findChild<QWidget*>(QString::fromLatin1(total));
        ASSERT_NE(ligne, nullptr) << total;
        EXPECT_EQ(sfLabel(ligne, QString::fromLatin1(total) + QStringLiteral("Montants"))->text(), texte) << total;
    }
    EXPECT_EQ(sfLabel(pleine, "situationSoldeTexte"), nullptr);

    // The last argument asks for the compact form; the empty subtitle also makes its label absent,
    // as checked below.
    auto compact = sfPage(new SituationFinanciere(d, QStringLiteral("Traitement"), {}, true));
    test::shootWidget(compact.get(), QStringLiteral("pay-situation-financiere-compacte"));
    // Inside a card: the same items under a smaller title.
    auto* carte = compact->findChild<QWidget*>(QStringLiteral("situationFinanciere"));
    ASSERT_NE(carte, nullptr);
    EXPECT_EQ(sfLabel(carte, "situationTitre")->text(), "Traitement");
    EXPECT_EQ(sfLabel(carte, "situationSousTitre"), nullptr);
    EXPECT_EQ(sfLibelles(carte), sfLibelles(pleine));
    // Qt applies style sheet fonts when a widget is polished, so reading the sizes before this
    // could compare default fonts and find no difference.
    situation->ensurePolished(); // the sizes are the style sheets'
    compact->ensurePolished();
    EXPECT_LT(QFontInfo(sfLabel(carte, "situationTitre")->font()).pixelSize(),
              QFontInfo(sfLabel(pleine, "situationTitre")->font()).pixelSize());

    models::PerformanceCommercial t;
    t.ventes = 12;
    t.taux = 80;
    t.niveau = QStringLiteral("limite");
    t.phrase = QStringLiteral("Encore un effort pour atteindre l'objectif du trimestre.");
    // Copied from the first period, then given a rate above 100 and an empty phrase, so the two
    // rows differ in the bar, the percentage and the presence of a phrase.
    models::PerformanceCommercial s = t;
    s.taux = 104;
    s.niveau = QStringLiteral("atteint");
    s.phrase = {};
    // Has no rate, level or phrase, so the picture also includes a row reduced to its count.
    models::PerformanceCommercial a;
    a.ventes = 1;
    auto perf = sfPage(new PerformanceLongue({{"Trimestre", t}, {"Semestre", s}, {"Année", a}},
                                             QStringLiteral("Performance et évolution"),
                                             QStringLiteral("Amani Kasongo")));
    test::shootWidget(perf.get(), QStringLiteral("pay-performance-longue"));
    const QList<QWidget*> lignes = perf->findChildren<QWidget*>(QStringLiteral("performanceLigne"));
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_EQ(sfLabel(perf.get(), "performanceTitre")->text(), "Performance et évolution");
    EXPECT_EQ(sfLabel(perf.get(), "performanceSousTitre")->text(), "Amani Kasongo");
    EXPECT_EQ(sfLabel(lignes[0], "performanceTaux")->text(), "80 % de l'objectif");
    EXPECT_EQ(sfLabel(lignes[0], "performancePhrase")->text(), t.phrase);
    EXPECT_EQ(sfLabel(lignes[1], "performanceTaux")->text(), "104 % de l'objectif");
    EXPECT_EQ(sfLabel(lignes[1], "performancePhrase"), nullptr);
    EXPECT_EQ(lignes[2]->findChild<QProgressBar*>(), nullptr) << "no rate, no bar";
    EXPECT_EQ(sfLabel(lignes[2], "performanceSuffixe")->text(), " vente");
}
