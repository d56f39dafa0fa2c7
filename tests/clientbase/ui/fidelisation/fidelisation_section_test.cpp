/*
 * Builds the loyalty section and its foldable client list from small hand-made reports, then
 * compares the labels and buttons found by object name with the exact French texts expected. The
 * fst helpers make the rows, the report and the fields; a section is then constructed from them,
 * or refreshed through setFields, and read back through its widget tree. Events are drained
 * between a change to a live widget and the reading of it, so that work left to the event loop is
 * done first. Date wording, filtering and delay texts go through static functions and need no
 * widget. The last test also checks geometry, in a scroll area at two widths.
 */
#include "clientbase/ui/fidelisation/fidelisation_section.h"

#include "clientbase/ui/fidelisation/liste_brevlo.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/elided_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace zerya;
using models::BrevloRow;
using models::FidelisationReport;
using models::FidelisationRow;
using ui::FidelisationSection;
using ui::ListeBrevlo;

namespace {

// The same administrator serves all sections here. Whether relaunch buttons appear is steered by
// canRelaunch in fstFields, not by this role.
models::AppUser fstUser()
{
    models::AppUser user(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"),
                         QStringLiteral("t1"), QStringLiteral("tenant_admin"));
    return user;
}

// The sign of days carries the meaning: 5 days left is shown as "J-5", 0 as "aujourd'hui" and -12
// as "depuis 12 j". With an empty entreprise the section falls back on name, as for "Jean Mbala".
FidelisationRow fstRow(const QString& entreprise, const QString& name, int days, const QString& reason = {})
{
    FidelisationRow r;
    r.id = name;
    r.entreprise = entreprise;
    r.name = name;
    r.days = days;
    r.reason = reason;
    return r;
}

// Counters and lists are filled independently: expireSoon is 7 with two rows listed, and expired
// is 3 with none. A test may therefore change a list without touching its counter, and the texts
// that show counts must not move.
FidelisationReport fstReport()
{
    FidelisationReport r;
    r.tracked = 42;
    r.aJour = 30;
    r.expireSoon = 7;
    r.expired = 3;
    r.longExpired = 2;
    r.expiringSoon = {fstRow("Boutique Lumière", "Awa", 0), fstRow("", "Jean Mbala", 5)};
    r.recentlyExpired = {};
    r.lost = 2;
    r.lostRows = {fstRow("Pharma Kin", "P", -200, "Trop cher"), fstRow("", "Sans Raison", -100)};
    r.renewals = 5;
    // Amounts are shown rounded to whole units: 1234.6 becomes 1235 here, and below 1000.4 becomes
    // 1000 and 234.2 becomes 234.
    r.renewalRevenue = 1234.6;
    r.byProduit = {{"Dosra Pro", 4, 1000.4}, {"Dosra Lite", 1, 234.2}};
    r.workersExcluded = 4;
    return r;
}

// The report comes in by value and is moved on, so a caller can go on changing its own copy and
// pass it again to a later setFields.
FidelisationSection::Fields fstFields(FidelisationReport report, bool canRelaunch = true)
{
    FidelisationSection::Fields f;
    f.report = std::move(report);
    f.user = fstUser();
    f.canRelaunch = canRelaunch;
    return f;
}

// Searches at any depth, hidden labels included, and returns the texts in the order of the widget
// tree, so the expected lists fix that order too. A misspelt name gives an empty list rather than
// an error, which an isEmpty check would accept.
QStringList fstTexts(const QWidget* w, const char* name)
{
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>(QString::fromLatin1(name)))
        out << l->text();
    return out;
}

// Filters on the two object names because the client list has push buttons of its own, for its
// header and its segments, which must not be counted as relaunch buttons.
QStringList fstButtons(const QWidget* w)
{
    QStringList out;
    for (const QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->objectName() == u"relanceEmail" || b->objectName() == u"relanceWhatsapp")
            out << b->text();
    }
    return out;
}

// The phone is stored without its plus sign, which the list adds: "243777" is shown as "+243777".
// An empty depuis reads "date inconnue".
BrevloRow fstBrevlo(const QString& nom, const QString& phone, const QString& email, bool dosra,
                    const QString& depuis = {})
{
    BrevloRow r;
    r.nom = nom;
    r.phone = phone;
    r.email = email;
    r.dosra = dosra;
    r.depuis = depuis;
    return r;
}

} // namespace

// One section goes through two states: first with the right to relaunch, then refreshed without
// it, which must remove the buttons and change the end of the guide.
TEST(FidelisationSection, CountersListsAndButtonsOfASmallReport)
{
    FidelisationSection section(fstFields(fstReport()));
    EXPECT_EQ(fstTexts(&section, "pillValeur"), (QStringList{"30", "7", "3", "2"}));
    EXPECT_EQ(fstTexts(&section, "pillLibelle"), (QStringList{"À jour", "Expire ≤ 15 j", "Expiré < 90 j", "Perdu ≥ 90 j"}));
    // 37 of 42 in order: 88.1 %, shown whole.
    EXPECT_EQ(fstTexts(&section, "fidelisationResume"),
              QStringList{"42 abonné(s) suivis · 88 % en règle · 5 réabonnement(s) sur la période (1235 USD)."});
    EXPECT_EQ(fstTexts(&section, "fidelisationProduit"),
              (QStringList{"Dosra Pro : 1000 USD (4)", "Dosra Lite : 234 USD (1)"}));
    EXPECT_EQ(fstTexts(&section, "fidelisationClientTexte"), (QStringList{"aujourd'hui", "J-5"}));
    // The reason follows the name after a dash, and the dash disappears along with the reason when
    // there is none.
    EXPECT_EQ(fstTexts(&section, "fidelisationPerdu"), (QStringList{"Pharma Kin — Trop cher", "Sans Raison"}));
    // The count decides, not the list: no expired client listed, still its buttons.
    EXPECT_EQ(fstButtons(&section),
              (QStringList{"Relancer par e-mail (7)", "Relancer par WhatsApp (7)", "Relancer par e-mail (3)",
                           "Relancer par WhatsApp (3)", "Relancer par e-mail (2)", "Relancer par WhatsApp (2)",
                           "Relancer par e-mail (2)", "Relancer par WhatsApp (2)"}));
    EXPECT_TRUE(fstTexts(&section, "fidelisationGuide").value(0).endsWith("dans Campagnes → Suivi."));
    // The answer depends on the audience key: 0 for "lost", whose audience is the lost clients
    // themselves, and for "brevloAll", against 2 for the other keys tried.
    EXPECT_EQ(FidelisationSection::perdusPour("lost", section.fields().report), 0);
    EXPECT_EQ(FidelisationSection::perdusPour("brevloAll", section.fields().report), 0);
    EXPECT_EQ(FidelisationSection::perdusPour("brevloDosra", section.fields().report), 2);
    EXPECT_EQ(FidelisationSection::perdusPour("expired", section.fields().report), 2);

    section.setFields(fstFields(fstReport(), false));
    test::drainEvents();
    EXPECT_TRUE(fstButtons(&section).isEmpty());
    EXPECT_TRUE(fstTexts(&section, "fidelisationGuide").value(0).endsWith("plus par une relance."));
}

// With nobody tracked the summary leaves out the percentage, which would have no divisor, and with
// no revenue it leaves out the amount in brackets.
TEST(FidelisationSection, EmptyReportShowsZerosAndTheGuide)
{
    FidelisationReport empty;
    empty.expiringSoon = {fstRow("Listé", "x", 3)}; // a list without its count: no button
    FidelisationSection section(fstFields(empty));
    EXPECT_EQ(fstTexts(&section, "pillValeur"), (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(fstTexts(&section, "fidelisationResume"),
              QStringList{"0 abonné(s) suivis · 0 réabonnement(s) sur la période."});
    EXPECT_TRUE(fstButtons(&section).isEmpty());
    EXPECT_TRUE(fstTexts(&section, "fidelisationPerdu").isEmpty());
    EXPECT_EQ(fstTexts(&section, "fidelisationGuide").size(), 1);
    EXPECT_EQ(FidelisationSection::texteExpire(fstRow("", "", -12)), "depuis 12 j");
}

// The age in brackets changes unit as it grows: days at 15, months at 350, one year from 351 and
// two years at 800. The pair 350 and 351 pins the exact day of the switch.
TEST(ListeBrevlo, SinceDateInWords)
{
    // A fixed clock makes the result independent of the day the test runs. Its hour matters too:
    // counted from midnight, the date 15 days back is 15 days and 15 hours old and reads "15 j",
    // while 2027-01-08 is 9 days and 9 hours ahead and reads "-9 j", not "-10 j". The fraction is
    // cut, not rounded.
    const QDateTime now = QDate(2026, 12, 29).startOfDay().addSecs(15 * 3600);
    const auto back = [&](int days) { return now.date().addDays(-days).toString(Qt::ISODate); };
    // Malformed input is rearranged rather than refused. "2026-13-45 pas une date" gives
    // "45/13/2026" from its first ten characters, with no age since it is no real date, and
    // "2026-12" is too short and gives an empty text.
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {back(15), now.date().addDays(-15).toString("dd/MM/yyyy") + " (15 j)"},
        {back(350), now.date().addDays(-350).toString("dd/MM/yyyy") + " (11 mois)"},
        {back(351), now.date().addDays(-351).toString("dd/MM/yyyy") + " (1 an)"},
        {back(800), now.date().addDays(-800).toString("dd/MM/yyyy") + " (2 ans)"},
        {"2026-13-45 pas une date", "45/13/2026"},
        {"2026-12", ""},
        {"2027-01-08", "08/01/2027 (-9 j)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListeBrevlo::depuis(c.stored, now), c.shown) << c.stored.toStdString();
}

TEST(ListeBrevlo, SegmentsSearchAndTheFirstEighty)
{
    QList<BrevloRow> rows;
    // Even numbers get an account, which makes 48 of the 95. With the two rows added below there
    // are 97 clients, 49 with an account and 48 without: the figures expected on the segment
    // buttons.
    for (int i = 0; i < 95; ++i)
        rows << fstBrevlo(QString("boutique %1").arg(i), QString("24381%1").arg(i), {}, i % 2 == 0);
    rows << fstBrevlo("Pharmacie Centrale", "243900", "contact@pharma.cd", true, "2026-12-01");
    rows << fstBrevlo("", "243777", {}, false);

    EXPECT_EQ(ListeBrevlo::filtrer(rows, "", "PHARMA").size(), 0); // the query arrives lower-cased
    // "pharma" occurs in both the name and the e-mail of this client, who still counts once.
    EXPECT_EQ(ListeBrevlo::filtrer(rows, "dosra", "pharma").size(), 1);
    EXPECT_EQ(ListeBrevlo::filtrer(rows, "sans", "pharma").size(), 0);
    EXPECT_EQ(ListeBrevlo::filtrer(rows, "", "contact@").size(), 1);

    QWidget host;
    // The host owns the list and frees it at the end of the test.
    auto* list = new ListeBrevlo(rows, &host);
    host.resize(700, 600);
    host.show();
    // The pointer is kept across the click, so the header button has to survive the unfolding and
    // change only its text.
    auto* header = list->findChild<QPushButton*>("brevloEntete");
    EXPECT_EQ(header->text(), "Voir la liste des 97 clients");
    // Rows do not exist at all while the list is folded; the click creates them.
    EXPECT_TRUE(list->findChildren<QWidget*>("brevloLigne").isEmpty());
    header->click();
    test::drainEvents();
    EXPECT_EQ(header->text(), "Masquer la liste");
    EXPECT_EQ(list->findChild<QPushButton*>("brevloTous")->text(), "Tous (97)");
    EXPECT_EQ(list->findChild<QPushButton*>("brevloAvec")->text(), "Avec Dosra (49)");
    EXPECT_EQ(list->findChild<QPushButton*>("brevloSans")->text(), "Sans Dosra (48)");

    // An upper-case search finds lower-case data.
    list->setRecherche("BOUTIQUE");
    test::drainEvents();
    // All 95 "boutique" names match, but only 80 rows are made, and the label below announces the
    // other 95 - 80 = 15.
    EXPECT_EQ(list->findChildren<QWidget*>("brevloLigne").size(), 80);
    EXPECT_TRUE(list->findChild<QLabel*>("brevloPlus")->text().startsWith("… et 15 autres."));

    // The spaces around the number are dropped before the comparison; kept, they would match
    // nothing.
    list->setRecherche(" 243777 ");
    test::drainEvents();
    EXPECT_EQ(fstTexts(list, "brevloNom"), QStringList{"+243777"});
    EXPECT_EQ(fstTexts(list, "brevloDetail"), QStringList{"+243777 · sans compte Dosra"});
    EXPECT_EQ(fstTexts(list, "brevloDepuis"), QStringList{"date inconnue"});

    // Changing the segment leaves the search in force. The client found by 243777 has no account,
    // so the two filters together leave nobody.
    list->findChild<QPushButton*>("brevloAvec")->click();
    test::drainEvents();
    EXPECT_EQ(list->segment(), "dosra");
    EXPECT_EQ(fstTexts(list, "brevloVide"), QStringList{"Aucun client ne correspond."});
}

// While there are rows, setFields has to update the existing list widget, which keeps the fold and
// the segment the user chose. Once the rows are empty the widget goes, and its state with it.
TEST(FidelisationSection, BrevloBlockKeepsTheListStateAcrossReports)
{
    FidelisationReport r = fstReport();
    r.brevloTotal = 3;
    r.brevloAvecDosra = 2;
    r.brevloSansDosra = 1;
    r.brevloRows = {fstBrevlo("Alimentation Kasa", "243811", "kasa@mail.cd", true, "2026-12-10"),
                    fstBrevlo("Quincaillerie Bon Prix", "243822", {}, false, "2025-06-01"),
                    fstBrevlo("", "243833", {}, true)};
    FidelisationSection::Fields f = fstFields(r);
    f.modeBrevlo = true;
    FidelisationSection section(f);
    EXPECT_EQ(fstTexts(&section, "brevloTotal"), QStringList{"3 client(s) équipés de Brevlo"});
    EXPECT_EQ(fstTexts(&section, "brevloRepartition"), QStringList{"2 avec compte Dosra  ·  1 sans compte Dosra"});
    // Two buttons for each of three audiences come first in the tree; mid leaves out whatever
    // follows them.
    EXPECT_EQ(fstButtons(&section).mid(0, 6),
              (QStringList{"Tout le parc — e-mail (3)", "Tout le parc — WhatsApp (3)", "Avec Dosra — e-mail (2)",
                           "Avec Dosra — WhatsApp (2)", "Sans Dosra — e-mail (1)", "Sans Dosra — WhatsApp (1)"}));

    auto* list = section.findChild<ListeBrevlo*>();
    ASSERT_TRUE(list);
    list->basculer();
    list->setSegment("sans");

    r.brevloTotal = 4;
    r.brevloRows << fstBrevlo("Nouveau", "243844", {}, false);
    f.report = r;
    section.setFields(f);
    test::drainEvents();
    // The same pointer means that the widget was kept and not rebuilt, which also allows the use
    // of list further down.
    EXPECT_EQ(section.findChild<ListeBrevlo*>(), list);
    EXPECT_TRUE(list->ouverte());
    EXPECT_EQ(list->segment(), "sans");
    EXPECT_EQ(fstTexts(&section, "brevloTotal"), QStringList{"4 client(s) équipés de Brevlo"});

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    section.setParent(nullptr);
    list->setSegment("");
    // setWidget hands section, a local variable, over to the scroll area. takeWidget must take it
    // back before the delete below, or the scroll area would destroy an object that lives on the
    // stack.
    scroll->setWidget(&section);
    scroll->show();
    test::shootWidget(scroll, "fidelisation-section-brevlo");
    scroll->takeWidget();
    delete scroll;

    // Gone, then back: closed, on all rows.
    r.brevloRows.clear();
    // brevloTotal is still 4 here, so it is the empty row list that removes the widget. From this
    // refresh on, list must not be used, and the checks look the widget up again.
    f.report = r;
    section.setFields(f);
    test::drainEvents();
    EXPECT_FALSE(section.findChild<ListeBrevlo*>());
    r.brevloRows << fstBrevlo("Retour", "243855", {}, true);
    f.report = r;
    section.setFields(f);
    test::drainEvents();
    ASSERT_TRUE(section.findChild<ListeBrevlo*>());
    EXPECT_FALSE(section.findChild<ListeBrevlo*>()->ouverte());
    EXPECT_EQ(section.findChild<ListeBrevlo*>()->segment(), "");
}

TEST(FidelisationSection, Shots)
{
    FidelisationReport r = fstReport();
    r.recentlyExpired = {fstRow("Atelier Ngoma", "N", -12), fstRow("Cave du Fleuve, une raison sociale très longue qui déborde", "C", -40)};
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    // The scroll area owns this section, which is on the heap, so nothing has to be taken back
    // here.
    scroll.setWidget(new FidelisationSection(fstFields(r)));
    scroll.show();
    test::shootWidget(&scroll, "fidelisation-section");
    // At both widths pictured, each row keeps its delay on screen: the long
    // name gives way, cut with "…", and keeps its whole text.
    QWidget* section = scroll.widget();
    // text() stays the full name even where the label is cut; only shownText, checked below, gives
    // what is drawn.
    EXPECT_EQ(fstTexts(section, "fidelisationClient"),
              (QStringList{"Boutique Lumière", "Jean Mbala", "Atelier Ngoma",
                           "Cave du Fleuve, une raison sociale très longue qui déborde"}));
    EXPECT_EQ(fstTexts(section, "fidelisationClientTexte"),
              (QStringList{"aujourd'hui", "J-5", "depuis 12 j", "depuis 40 j"}));
    for (const int width : {1400, 700}) {
        scroll.resize(width, 900);
        test::drainEvents();
        // The viewport leaves out the vertical scroll bar, so a delay hidden beneath the bar would
        // fail as well.
        const int right = scroll.viewport()->width();
        for (QLabel* delai : section->findChildren<QLabel*>(QStringLiteral("fidelisationClientTexte")))
            EXPECT_LE(delai->mapTo(scroll.viewport(), QPoint(delai->width(), 0)).x(), right)
                << width << " " << delai->text().toStdString();
        for (auto* nom : section->findChildren<ui::ElidedLabel*>(QStringLiteral("fidelisationClient"))) {
            const QString shown = nom->shownText();
            // chopped(1) takes off the final "…", and what remains must begin the full name: "Cave
            // du Fleuve, une…" would pass. The whole name is accepted too, as where the cut falls
            // depends on the font and the width.
            const bool cut = shown.endsWith(QChar(0x2026)) && nom->text().startsWith(shown.chopped(1));
            EXPECT_TRUE(shown == nom->text() || cut) << width << " " << shown.toStdString();
        }
    }
}
