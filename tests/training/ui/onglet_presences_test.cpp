/*
 * Runs the attendance tab first through its static fenetre, which turns a session's weekly slots
 * and a given instant into a dated list, and then as a live widget on the embedded cloud backend.
 * The fixture feeds the tab by hand through two stream controllers, while attendance sheets travel
 * through real cloud documents. A roll call goes from pointer to its dialog, from the dialog's
 * save button to a document, and from there back to the row's subtitle. One key built by
 * Presence::identifiant ties the row, the sheet held by the tab and the document together.
 */
#include "training/ui/onglet_presences.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/tap_frame.h"

#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <cstdlib>
#include <ctime>

using namespace zerya;
using models::Horaire;
using models::Inscription;
using models::Presence;
using models::Seance;
using models::SessionFormation;
using models::StatutInscription;
using test::await;
using ui::OngletPresences;

namespace {

// Paris, whose clocks go forward on 29 March and back on 25 October 2026;
// put back as it was afterwards.
class OpParis : public test::LocalZone {
public:
    OpParis() : LocalZone("Europe/Paris") {}
};

// One slot on each weekday makes the number of entries equal the number of days in the window, so
// a lost or doubled day shows in the size. Left at their defaults, debut and fin put no limit on
// the window.
SessionFormation opChaqueJour(QString debut = {}, QString fin = {})
{
    SessionFormation s;
    s.id = "s1";
    for (const char* jour : {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"})
        s.horaires.append({QString::fromLatin1(jour), "18:00", "20:00"});
    s.debut = std::move(debut);
    s.fin = std::move(fin);
    return s;
}

QDateTime opUtc(const char* texte)
{
    // The appended Z makes Qt::ISODate read the text as UTC. Without it the instant would be taken
    // as local time and the midnight cases would shift with the zone.
    return QDateTime::fromString(QString::fromLatin1(texte) + u'Z', Qt::ISODate);
}

} // namespace

// Four weeks back and one ahead in calendar days, whatever the clock changes.
TEST(OngletPresencesWindowTest, CalendarDaysAcrossSummerTime)
{
    const OpParis paris;
    // 00:30 in Paris on 10 April, after the clocks went forward: 28 × 24 h
    // back is 23:30 on 12 March, a day too early.
    const QList<Seance> printemps = OngletPresences::fenetre(opChaqueJour(), opUtc("2026-04-09T22:30:00"));
    ASSERT_FALSE(printemps.isEmpty());
    EXPECT_EQ(printemps.first().date, "2026-04-17");
    EXPECT_EQ(printemps.last().date, "2026-03-13");
    // 28 days back, today and 7 ahead make 36: from 10 April that is 13 March to 17 April, both
    // ends included.
    EXPECT_EQ(printemps.size(), 36);

    // 00:30 in Paris on 20 October: 7 × 24 h ahead is 23:30 on 26 October,
    // a day too short.
    const QList<Seance> automne = OngletPresences::fenetre(opChaqueJour(), opUtc("2026-10-19T22:30:00"));
    ASSERT_FALSE(automne.isEmpty());
    EXPECT_EQ(automne.first().date, "2026-10-27");
    EXPECT_EQ(automne.first().jour, "mardi");
    // 20 October less 28 calendar days is 22 September; the change of clocks lies in the week
    // ahead, so this end is not affected by it.
    EXPECT_EQ(automne.last().date, "2026-09-22");
}

TEST(OngletPresencesWindowTest, LatestFirstAndTheSessionsOwnDays)
{
    // Two slots on the same weekday check the order within a day as well as between days. Seen
    // from Tuesday 10 March the window also covers the Mondays 16 and 23 February and 16 March;
    // debut and fin cut these off, and both bounds, themselves Mondays, stay in.
    SessionFormation deux;
    deux.horaires = {{"lundi", "08:00", "10:00"}, {"lundi", "14:00", "16:00"}};
    deux.debut = "2026-03-02";
    deux.fin = "2026-03-09";
    QStringList lignes;
    for (const Seance& s : OngletPresences::fenetre(deux, opUtc("2026-03-10T12:00:00")))
        lignes << s.date + ' ' + s.de;
    EXPECT_EQ(lignes, (QStringList{"2026-03-09 14:00", "2026-03-09 08:00", "2026-03-02 14:00", "2026-03-02 08:00"}));
    // Starting after next week, or ended five weeks ago: nothing.
    EXPECT_TRUE(OngletPresences::fenetre(opChaqueJour("2026-03-20"), opUtc("2026-03-10T12:00:00")).isEmpty());
    // On 10 March the window runs from 10 February to 17 March, so a start on the 20th and an end
    // on 1 February both leave it empty.
    EXPECT_TRUE(OngletPresences::fenetre(opChaqueJour({}, "2026-02-01"), opUtc("2026-03-10T12:00:00")).isEmpty());
}

// The tab on the embedded backend -----------------------------------------------------------

namespace {

// Keeps one tab at a time in onglet. The cloud and the stream controllers are members, while the
// host widget belongs to the SheetHost base and so outlives them.
class OngletPresencesTest : public ::testing::Test, protected test::SheetHost {
protected:
    OngletPresencesTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    ~OngletPresencesTest() override
    {
        // The tab is a child of host, which is destroyed after this class's members. Deleting it
        // here ends it while the cloud and the streams it was given still exist.
        delete onglet;
        closeSheets();
        cloud::resetCloudApp();
    }

    static Inscription inscrit(const QString& id, const QString& nom,
                               StatutInscription statut = StatutInscription::inscrit)
    {
        Inscription i;
        i.id = id;
        i.sessionId = "s1";
        i.nom = nom;
        i.statut = statut;
        return i;
    }
    // Builds the tab on empty streams and pushes the session and the list once it is shown, so the
    // content arrives as stream events; draining the event loop lets it settle before the caller
    // looks. A second call overwrites onglet, so the previous tab must be deleted first.
    OngletPresences* ouvrir(const SessionFormation& session, QList<Inscription> liste)
    {
        ui::DetailSession deps;
        deps.repository = std::make_shared<const data::FormationRepository>("t1", cloud.documents());
        deps.sessionId = session.id;
        deps.session = sessions.stream();
        deps.inscriptions = inscriptions.stream();
        deps.user = models::AppUser(admin.uid, QStringLiteral("Awa"), admin.email, QStringLiteral("t1"),
                                    QStringLiteral("tenant_admin"));
        onglet = new OngletPresences(deps, &host);
        onglet->resize(900, 800);
        onglet->show();
        sessions.add(session);
        inscriptions.add(std::move(liste));
        test::drainEvents();
        return onglet;
    }
    // Finds the row by its cle property, since the rows share one object name. A missing row gives
    // a text that matches no expected subtitle, so a wait simply goes on until the row exists.
    QString sousTitre(const QString& cle) const
    {
        for (QWidget* ligne : onglet->findChildren<QWidget*>("presencesSeance"))
            if (ligne->property("cle").toString() == cle)
                return ligne->findChild<QLabel*>("presencesSeanceSousTitre")->text();
        return "(absente)";
    }
    // Reads the document from the server source rather than from what the tab holds, so the checks
    // see what was really stored.
    QVariantMap feuille(const QString& cle) const
    {
        return await(cloud.documents()->doc("tenants/t1/presences/" + cle).get(cloud::Source::Server)).data;
    }
    // Takes the day from zerya::now, converted to local time, in the yyyy-MM-dd form that
    // Seance::date uses.
    static QString aujourdhui() { return zerya::now().toLocalTime().date().toString("yyyy-MM-dd"); }

    test::CloudFixture cloud;
    test::TestUser admin;
    StreamController<std::optional<SessionFormation>> sessions;
    StreamController<QList<Inscription>> inscriptions;
    OngletPresences* onglet = nullptr;
};

} // namespace

TEST_F(OngletPresencesTest, CallingTheRollWritesThePresentOnly)
{
    // Seven trainees, five of them active: inscrit and preinscrit count, abandonne and diplome do
    // not.
    const QList<Inscription> cinq{inscrit("i1", "Awa"), inscrit("i2", "Béa"), inscrit("i3", "Chantal"),
                                  inscrit("i4", "Dieu-Merci", StatutInscription::preinscrit), inscrit("i5", "Espoir"),
                                  inscrit("i6", "Fiston", StatutInscription::abandonne),
                                  inscrit("i7", "Gloire", StatutInscription::diplome)};
    ouvrir(opChaqueJour(), cinq);
    ASSERT_EQ(onglet->seances().size(), 36);
    ASSERT_TRUE(test::waitUntil([&] { return onglet->feuillesRecues(); }));
    // The list runs from the latest date down with one slot a day, so the seven days ahead take
    // indexes 0 to 6, today is 7 and yesterday 8.
    const Seance seance = onglet->seances().at(7); // today
    ASSERT_EQ(seance.date, aujourdhui());
    const QString cle = Presence::identifiant("s1", seance.date, seance.de);
    EXPECT_EQ(sousTitre(cle), "18:00 – 20:00 · appel non fait");
    EXPECT_NE(onglet->findChild<QLabel*>("presencesAujourdhui"), nullptr);

    // A tick kept from a trainee who dropped out since is written back.
    await(cloud.documents()->doc("tenants/t1/presences/" + cle).set({{"sessionId", "s1"}, {"presents", QVariantList{"i6"}}}));
    // The stored sheet must have reached the tab before the roll is opened, because the later
    // check on i6 depends on the tab knowing about that tick.
    ASSERT_TRUE(test::waitUntil([&] { return onglet->feuilles().contains(cle); }));

    // The task stays pending while the dialog is open, so it is kept and awaited after the click.
    // Awaiting it here would block before anything could press the button.
    QCoro::Task<void> appel = onglet->pointer(seance);
    QDialog* dialog = shownDialog("appelDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), seance.jour + ' ' + seance.date);
    QStringList offerts;
    for (QCheckBox* c : dialog->findChildren<QCheckBox*>("appelCase")) {
        offerts << c->text();
        if (c->text() == "Awa" || c->text() == "Chantal")
            c->setChecked(true);
    }
    EXPECT_EQ(offerts, (QStringList{"Awa", "Béa", "Chantal", "Dieu-Merci", "Espoir"}));
    test::drainEvents();
    if (const QString dossier = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !dossier.isEmpty())
        dialog->grab().save(dossier + "/onglet_presences_appel.png");
    dialog->findChild<QPushButton*>("appelEnregistrer")->click();
    await(std::move(appel));

    const QVariantMap stockee = feuille(cle);
    QStringList presents;
    for (const QVariant& v : stockee.value("presents").toList())
        presents << v.toString();
    // The order in which the ids were stored is not part of what is checked.
    presents.sort();
    // i1 and i3 were ticked; i6 had no box in the dialog and comes from the sheet written
    // beforehand.
    EXPECT_EQ(presents, (QStringList{"i1", "i3", "i6"}));
    EXPECT_EQ(stockee.value("par").toString(), "Awa");
    EXPECT_EQ(stockee.value("creneau").toString(), "18:00");
    EXPECT_EQ(stockee.value("date").toString(), seance.date);
    // Three stored, five active.
    EXPECT_TRUE(test::waitUntil([&] { return sousTitre(cle) == "18:00 – 20:00 · 3/5 présents"; })) << sousTitre(cle).toStdString();
    test::shootWidget(onglet, "onglet_presences");

    // One of them drops out: the active count follows.
    QList<Inscription> apres = cinq;
    apres[0].statut = StatutInscription::abandonne;
    inscriptions.add(apres);
    // The stored sheet has not changed, so i1 still counts among the 3 present, while the active
    // total goes from 5 to 4.
    EXPECT_TRUE(test::waitUntil([&] { return sousTitre(cle) == "18:00 – 20:00 · 3/4 présents"; }));

    // Nobody ticked: called, with 0 present; "Annuler" writes nothing.
    const Seance hier = onglet->seances().at(8);
    const QString cleHier = Presence::identifiant("s1", hier.date, hier.de);
    QCoro::Task<void> annule = onglet->pointer(hier);
    shownDialog("appelDialog")->findChild<QPushButton*>("appelAnnuler")->click();
    await(std::move(annule));
    // Cancelling must not leave even an empty document, since that would make the day look called.
    EXPECT_FALSE(await(cloud.documents()->doc("tenants/t1/presences/" + cleHier).get(cloud::Source::Server)).exists);
    QCoro::Task<void> vide = onglet->pointer(hier);
    shownDialog("appelDialog")->findChild<QPushButton*>("appelEnregistrer")->click();
    await(std::move(vide));
    // A sheet with nobody present reads 0/4, which differs from "appel non fait", the text for a
    // day that has no sheet.
    EXPECT_TRUE(test::waitUntil([&] { return sousTitre(cleHier) == "18:00 – 20:00 · 0/4 présents"; }));
}

TEST_F(OngletPresencesTest, NobodyActiveStillCallsTheRoll)
{
    ouvrir(opChaqueJour(), {inscrit("i6", "Fiston", StatutInscription::abandonne)});
    // The first entry is seven days ahead, so this also shows that the roll opens for a date still
    // to come.
    const Seance seance = onglet->seances().first();
    QCoro::Task<void> appel = onglet->pointer(seance);
    QDialog* dialog = shownDialog("appelDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("appelVide")->text(), "Aucun inscrit actif à pointer.");
    EXPECT_TRUE(dialog->findChildren<QCheckBox*>("appelCase").isEmpty());
    dialog->findChild<QPushButton*>("appelEnregistrer")->click();
    await(std::move(appel));
    EXPECT_TRUE(feuille(Presence::identifiant("s1", seance.date, seance.de)).value("presents").toList().isEmpty());
}

TEST_F(OngletPresencesTest, WithoutSlotsOrOutsideTheWindow)
{
    SessionFormation sans;
    sans.id = "s1";
    ouvrir(sans, {});
    auto* pages = onglet->findChild<QStackedWidget*>();
    EXPECT_EQ(pages->currentWidget()->objectName(), "presencesSansHoraire");
    // A session without slots has no dates to follow, so the tab does not report any sheets as
    // received.
    EXPECT_FALSE(onglet->feuillesRecues());
    test::shootWidget(onglet, "onglet_presences_sans_horaire");
    // ouvrir is about to replace the pointer; clearing it as well keeps the destructor from
    // deleting the same tab twice if the second opening does not complete.
    delete onglet;
    onglet = nullptr;

    // Thirty days ahead lies past the seven days the window looks forward. The session does have
    // slots this time, so the tab shows the "aucune séance" text instead of the page for missing
    // slots.
    const QString loin = zerya::now().toLocalTime().date().addDays(30).toString("yyyy-MM-dd");
    ouvrir(opChaqueJour(loin), {});
    EXPECT_TRUE(onglet->seances().isEmpty());
    ASSERT_NE(onglet->findChild<QLabel*>("presencesAucune"), nullptr);
    EXPECT_EQ(onglet->findChild<QLabel*>("presencesAucune")->text(),
              "Aucune séance dans les quatre dernières semaines ni la semaine à venir.");
    EXPECT_NE(onglet->findChild<QLabel*>("presencesExplication"), nullptr);
}
