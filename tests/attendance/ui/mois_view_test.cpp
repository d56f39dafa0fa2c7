/*
 * Checks the month view of attendance: who is listed, what the header and the day rows show, and
 * what the buttons send. Workers come from the document store and the month from the server, so a
 * reading has two steps: the list is read and a worker chosen, then presenceMois is asked for that
 * worker. The fixture counts the view's lu signals, and a test that starts a new reading notes
 * that count first, then waits for it to rise. Days and totals are both written by hand, so a test
 * can set one apart from the other.
 */
#include "attendance/ui/mois_view.h"

#include "hr/data/rh_repository.h"
#include "platform/cloud/cloud_error.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/attendance/ui/presence_ui_fixture.h"
#include "widgets/controls/app_nav_menu.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zerya;
using ui::MoisView;

namespace {

// Times are minutes since midnight. decidees is the overtime already granted, kept apart from the
// time stayed, which follows from sortie and the day's end: 1060 against 1020 gives 40 minutes.
QVariantMap mvPointage(int arrivee, int sortie, int decidees = 0, QVariantList courses = {})
{
    return {{"arriveeMin", arrivee}, {"arriveeReelleMin", arrivee}, {"sortieMin", sortie},
            {"graceMin", 0},         {"heuresSupValideesMin", decidees}, {"deplacements", courses}};
}

QVariantMap mvJour(const QString& cle, bool ouvre, std::optional<QVariantMap> pointage = std::nullopt,
                   bool ferie = false)
{
    // Days run from 480 to 1020, that is 08:00 to 17:00. The compte and absent marks are left out,
    // and one test adds them; without them a working day with no clock-in is shown as absent.
    QVariantMap m{{"cle", cle}, {"ouvre", ouvre}, {"ferie", ferie}, {"debutMin", 480}, {"finMin", 1020}};
    // No clock-in means no pointage key at all, not an empty map.
    if (pointage)
        m.insert("pointage", *pointage);
    return m;
}

// 40 minutes stayed on the 3rd, 30 of them decided on the 4th, absent on
// the 5th, a Saturday with a stray clock-in.
QVariantMap mvMois(int retard = 0, int absents = 1, int sup = 70)
{
    // 700 is 11 × 60 + 40, so 11:40. With no end time the outing is shown as one with no return.
    const QVariantList courses{QVariantMap{{"id", "d1"}, {"motif", "Poste"}, {"debutMin", 700}, {"statut", "attente"}}};
    // The totals are not added up from the days: three working days are listed while joursOuvres
    // says 4. The 4 expected in the header can thus only come from situation.
    return {{"situation", QVariantMap{{"retardMin", retard},
                                      {"joursAbsents", absents},
                                      {"joursOuvres", 4},
                                      {"joursPresents", 3},
                                      {"heuresSupMin", sup}}},
            {"jours", QVariantList{mvJour("2025-03-03", true, mvPointage(480, 1060, 0, courses)),
                                   mvJour("2025-03-04", true, mvPointage(480, 1060, 30)),
                                   mvJour("2025-03-05", true), mvJour("2025-03-08", false, mvPointage(480, 600))}}};
}

// The workers' list refused while `refuse` holds.
class MvRefusGens final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;
    // Public so that a test can lift the refusal on the very store the view reads from, then try
    // again.
    bool refuse = true;
    // Nothing in it awaits, so it is a plain function and not a coroutine: the exception leaves at
    // the call itself. The path is matched by its end, whatever comes before the collection's
    // name, and other collections pass through to the wrapped store.
    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        if (refuse && query.collectionPath.endsWith(QStringLiteral("rhTravailleurs")))
            throw cloud::FirestoreException(QStringLiteral("permission-denied"),
                                            QStringLiteral("Lecture des fiches refusée."));
        return ForwardingStore::runQuery(std::move(query), source);
    }
};

// ouvrir deletes the view before it, so a test may open several in a row. lus is not reset between
// them, so waits compare it with an earlier value and not with zero.
class MoisViewTest : public test::PresenceUiFixture {
protected:
    MoisViewTest()
    {
        // The four workers differ in what keeps or drops them: w1 and w4 are active and followed,
        // w2 has no suiviPresence, and w3 is followed but inactive. Two are left, with w1 first.
        poser("rhTravailleurs/w1", {{"nom", "Awa"}, {"actif", true}, {"suiviPresence", true}});
        poser("rhTravailleurs/w2", {{"nom", "Ben"}, {"actif", true}});
        poser("rhTravailleurs/w3", {{"nom", "Chloé"}, {"actif", false}, {"suiviPresence", true}});
        poser("rhTravailleurs/w4", {{"nom", "Dina"}, {"actif", true}, {"suiviPresence", true}});
        // Takes the place of real navigation: it notes what was asked for and returns nullptr, so
        // no page is built. ouvertes keeps every name, while parametres holds only the latest
        // arguments.
        ui::setPageOpener([this](const QString& ecran, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            ouvertes << ecran;
            parametres = args.params;
            return nullptr;
        });
    }
    ~MoisViewTest() override
    {
        // The opener captures this, so it is removed before the fixture goes; a later call would
        // otherwise reach a destroyed object.
        ui::setPageOpener({});
        delete vue;
    }
    void repondre(QVariantMap mois)
    {
        server.on("presenceMois", [mois](const auto&) { return Reply::ok(mois); });
    }
    // Waits for one of three ends: a month read, the workers' list refused, or no worker to show.
    // gens() is also empty before the list arrives, so chargement() has to hold the wait until
    // then.
    MoisView* ouvrir(const models::AppUser& user, std::shared_ptr<cloud::DocumentStore> fiches = nullptr)
    {
        delete vue;
        const int avant = lus;
        auto rh = std::make_shared<const data::RhRepository>("t1", fiches ? fiches : cloud.documents());
        vue = new MoisView(MoisView::Deps{repo(), rh, user, {}}, &host);
        // The connection ends with the view that sends the signal, so a deleted view no longer
        // adds to lus.
        QObject::connect(vue, &MoisView::lu, [this] { ++lus; });
        vue->resize(900, 1400);
        vue->show();
        // A failure may come before the view is watched.
        EXPECT_TRUE(test::waitUntil([this, avant] {
            return !vue->chargement() && (lus > avant || !vue->echecGens().isEmpty() || vue->gens().isEmpty());
        }));
        test::drainEvents();
        return vue;
    }
    // avant must be taken before the click that starts the reading. chargement() is false before a
    // reading starts as well as after it ends, and the rise of lus tells the two apart.
    void attendre(int avant) const
    {
        ASSERT_TRUE(test::waitUntil([this, avant] { return lus > avant && !vue->chargement(); }));
        test::drainEvents();
    }
    // Compact rows and unfolding rows have different object names but share the cle property.
    // isVisibleTo skips a hidden widget that carries the same key.
    QWidget* jour(const QString& cle) const
    {
        for (QWidget* w : vue->findChildren<QWidget*>())
            if (w->property("cle").toString() == cle && w->isVisibleTo(vue))
                return w;
        ADD_FAILURE() << "no day " << cle.toStdString();
        return nullptr;
    }

    MoisView* vue = nullptr;
    int lus = 0;
    QStringList ouvertes;
    QVariantMap parametres;
};

} // namespace

TEST_F(MoisViewTest, OnlyActiveFollowedWorkersAreListedAndNobodyFollowedSaysSo)
{
    repondre(mvMois());
    ouvrir(utilisateur());
    EXPECT_EQ(vue->gens().size(), 2);
    EXPECT_EQ(vue->choisi()->id, "w1");
    // Months are sent counting from 1, so March is 3.
    EXPECT_EQ(envois("presenceMois").last(), (QVariantMap{{"annee", 2025}, {"mois", 3}, {"travailleurId", "w1"}}));
    for (const char* cle : {"2025-03-03", "2025-03-05"})
        dynamic_cast<ui::PresenceDepliable*>(jour(cle))->setDeplie(true);
    test::shootWidget(vue, "presence-mois");

    // The list is read when a view opens, so the change is seen by the next view. w1 is no longer
    // followed and w4 no longer active, which leaves nobody.
    poser("rhTravailleurs/w1", {{"suiviPresence", false}});
    poser("rhTravailleurs/w4", {{"actif", false}});
    ouvrir(utilisateur());
    EXPECT_EQ(enfant<QLabel>(vue, "moisPersonne")->text(), "Personne n'est suivi en présence.");
    EXPECT_EQ(vue->findChild<QWidget*>("moisBarre"), nullptr);
}

TEST_F(MoisViewTest, FromJanuaryThePreviousMonthIsDecemberOfTheYearBefore)
{
    // In the middle of the month no zone offset can move the date out of January when it is
    // converted to UTC. The clock is declared before the scope that uses it, and so outlives it.
    VirtualClock janvier{QDateTime(QDate(2025, 1, 15), QTime(9, 0)).toUTC()};
    ScopedClock enJanvier{janvier};
    repondre(mvMois());
    ouvrir(utilisateur());
    EXPECT_EQ(enfant<QLabel>(vue, "moisNom")->text(), "janvier 2025");
    EXPECT_FALSE(enfant<QToolButton>(vue, "moisSuivant")->isEnabled());
    const int avant = lus;
    enfant<QToolButton>(vue, "moisPrecedent")->click();
    attendre(avant);
    EXPECT_EQ(enfant<QLabel>(vue, "moisNom")->text(), "décembre 2024");
    EXPECT_TRUE(enfant<QToolButton>(vue, "moisSuivant")->isEnabled());
    // Going back from month 1 has to give month 12 and take one off the year; a bare subtraction
    // would ask for month 0 of 2025.
    EXPECT_EQ(envois("presenceMois").last().value("annee"), 2024);
    EXPECT_EQ(envois("presenceMois").last().value("mois"), 12);
}

TEST_F(MoisViewTest, TheProposalComesFromTwoHoursLateOrThreeAbsences)
{
    struct Cas {
        int retard;
        int absents;
        const char* resume;
    };
    const QString suite = " ce mois-ci. À vous de juger s'il faut en parler, poser une observation, ou rédiger un blâme.";
    // The bounds are 120 minutes and 3 absences, both inclusive, and either is enough. 119 with 2
    // gives nothing; 120 with 2 names the lateness alone, as 2 absences fall short; 150 with 4
    // joins both, and 150 minutes read 2 h 30.
    const Cas cas[] = {
        {119, 2, ""},
        {120, 2, "2 h de retard cumulé"},
        {0, 3, "3 absences"},
        {150, 4, "2 h 30 de retard cumulé et 4 absences"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.retard);
        // Below both bounds the whole text is empty, so the common ending is added only when the
        // case has a beginning.
        const QString attendu = *c.resume ? QString::fromUtf8(c.resume) + suite : QString();
        EXPECT_EQ(MoisView::resume(c.retard, c.absents), attendu);
    }
    // The same bound seen through the view: one minute apart, the block is missing and then
    // present. The reply is set before ouvrir, which already reads the month.
    repondre(mvMois(119, 2));
    ouvrir(utilisateur());
    EXPECT_EQ(vue->findChild<QWidget*>("moisProposition"), nullptr);
    repondre(mvMois(120, 2));
    ouvrir(utilisateur());
    EXPECT_EQ(enfant<QLabel>(vue, "moisResume")->text(), "2 h de retard cumulé" + suite);
}

TEST_F(MoisViewTest, TheBlocksTheDaysAndTheirOutings)
{
    // The two zeros are shown differently: no lateness gives a dash, while no overtime removes its
    // block.
    repondre(mvMois(0, 1, 0));
    ouvrir(utilisateur());
    EXPECT_EQ(enfant<QLabel>(vue, "moisBlocPresentsValeur")->text(), "3 / 4");
    EXPECT_EQ(enfant<QLabel>(vue, "moisBlocRetardValeur")->text(), "—");
    EXPECT_EQ(vue->findChild<QWidget*>("moisBlocSup"), nullptr);

    QWidget* samedi = jour("2025-03-08");
    ASSERT_NE(samedi, nullptr);
    // The clock-in from 480 to 600 does not turn a closed day into a presence: ouvre is false, so
    // the row stays compact and says the day is not worked.
    EXPECT_EQ(samedi->objectName(), "moisJourFerme");
    EXPECT_EQ(enfant<QLabel>(samedi, "moisJourEtat")->text(), "non travaillé");
    auto* absent = dynamic_cast<ui::PresenceDepliable*>(jour("2025-03-05"));
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(enfant<QLabel>(absent, "moisJourSousTitre")->text(), "absent");
    EXPECT_EQ(enfant<QLabel>(absent, "moisJourIcone")->property("etat").toString(), "absent");
    EXPECT_EQ(enfant<QLabel>(absent, "moisAucun")->text(), "Aucun pointage ce jour-là.");
    auto* lundi = jour("2025-03-03");
    EXPECT_EQ(enfant<QLabel>(lundi, "moisCourseDecision")->text(), "à trancher");
    EXPECT_EQ(enfant<QLabel>(lundi, "moisCourseHoraire")->text(), "parti à 11:40 — jamais rentré");
}

// Counting starts on Thursday the 6th and today is the 7th: the days before,
// even one clocked in, and the days to come are neither presences nor
// absences; without a start nobody is absent. The marks agree with the header.
TEST_F(MoisViewTest, OnlyTheDaysTheServerCountsAreMarkedAbsent)
{
    // compte says whether the day counts, absent whether it counts as an absence. They are
    // separate because a day can count without anyone being absent.
    const auto marque = [](QVariantMap jour, bool compte, bool absent) {
        jour.insert("compte", compte);
        jour.insert("absent", absent);
        return jour;
    };
    const QStringList cles{"2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07", "2025-03-08",
                           "2025-03-10"};
    // Each etats list follows the order of cles, one entry per day. A day that counts but has
    // neither a clock-in nor an absent mark also reads "non compté", like the 3rd when no start is
    // set.
    const struct {
        const char* nom;
        bool depuis;
        int absents;
        QStringList etats; // a compact row's text, else its mark
    } cas[] = {
        {"counting from the 6th", true, 1,
         {"non compté", "non compté", "non compté", "present", "absent", "non travaillé", "à venir"}},
        {"no start set", false, 0,
         {"non compté", "present", "non compté", "present", "non compté", "non travaillé", "à venir"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const bool avant = !c.depuis; // the days before the 6th count without a start
        // The totals agree with the marks. From the 6th, two working days count and one is
        // present; with no start, the five days from the 3rd to the 7th count, with the 4th and
        // 6th present. In the first case the 3rd and the 10th carry the same marks, so it is the
        // date that makes one "non compté" and the other "à venir".
        repondre({{"situation", QVariantMap{{"retardMin", 0},
                                            {"joursAbsents", c.absents},
                                            {"joursOuvres", c.depuis ? 2 : 5},
                                            {"joursPresents", c.depuis ? 1 : 2},
                                            {"heuresSupMin", 0}}},
                  {"jours", QVariantList{marque(mvJour(cles[0], true), avant, false),
                                         marque(mvJour(cles[1], true, mvPointage(480, 1020)), avant, false),
                                         marque(mvJour(cles[2], true), avant, false),
                                         marque(mvJour(cles[3], true, mvPointage(480, 1020)), true, false),
                                         marque(mvJour(cles[4], true), true, c.depuis),
                                         mvJour(cles[5], false),
                                         marque(mvJour(cles[6], true), false, false)}}});
        ouvrir(utilisateur());
        EXPECT_EQ(enfant<QLabel>(vue, "moisBlocAbsencesValeur")->text(), QString::number(c.absents));
        // 0 and 1 both take the singular, as French does.
        EXPECT_EQ(enfant<QLabel>(vue, "moisBlocAbsencesLibelle")->text(), "absence");
        QStringList etats;
        for (const QString& cle : cles) {
            QWidget* rang = jour(cle);
            ASSERT_NE(rang, nullptr);
            etats << (rang->objectName() == "moisJourFerme"
                          ? enfant<QLabel>(rang, "moisJourEtat")->text()
                          : enfant<QLabel>(rang, "moisJourIcone")->property("etat").toString());
        }
        EXPECT_EQ(etats, c.etats);
        // The header's figure is sent apart from the marks, so the rows are counted to show that
        // the two agree.
        EXPECT_EQ(etats.count("absent"), c.absents);
        if (c.depuis)
            test::shootWidget(vue, "presence-mois-debut");
    }

    // Two absences take the plural, one working day the singular.
    repondre({{"situation", QVariantMap{{"joursAbsents", 2}, {"joursOuvres", 1}, {"joursPresents", 0}}},
              {"jours", QVariantList{}}});
    ouvrir(utilisateur());
    EXPECT_EQ(enfant<QLabel>(vue, "moisBlocAbsencesLibelle")->text(), "absences");
    EXPECT_EQ(enfant<QLabel>(vue, "moisBlocPresentsLibelle")->text(), "jour présent");
}

TEST_F(MoisViewTest, OvertimeOffersItsMinutesOrShowsWhatWasDecided)
{
    repondre(mvMois());
    server.on("presenceValiderHeuresSup", [](const auto&) { return Reply::ok(QVariantMap{}); });
    ouvrir(utilisateur());
    struct Cas {
        const char* cle;
        const char* bouton;
        bool decide;
        const char* prerempli;
    };
    // On both days the worker left at 1060 for an end at 1020, so the dialog speaks of 40 minutes
    // each time. The prefilled value differs: the 40 stayed when nothing is decided, the 30
    // granted when something is.
    const Cas cas[] = {{"2025-03-03", "valider 40 min ?", false, "40"}, {"2025-03-04", "+30 min", true, "30"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cle);
        auto* b = enfant<QPushButton>(jour(c.cle), "moisSup");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.bouton);
        EXPECT_EQ(b->property("decide").toBool(), c.decide);
        EXPECT_TRUE(b->isEnabled());
        b->click();
        QDialog* d = shownDialog("validerSupDialog");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(enfant<QLineEdit>(d, "validerSupMinutes")->text(), c.prerempli);
        EXPECT_EQ(enfant<QLabel>(d, "validerSupTexte")->text(),
                  "Cette personne est restée 40 min après la fin de service.");
        // Each dialog is dismissed before the next pass, which looks for one of the same name.
        // Cancelling must send nothing, as the count after the loop checks.
        enfant<QPushButton>(d, "validerSupAnnuler")->click();
        test::drainEvents();
    }
    EXPECT_EQ(server.callCount("presenceValiderHeuresSup"), 0);

    // Not a whole number: 0 is sent, then the month is read again.
    enfant<QPushButton>(jour("2025-03-03"), "moisSup")->click();
    QDialog* d = shownDialog("validerSupDialog");
    ASSERT_NE(d, nullptr);
    enfant<QLineEdit>(d, "validerSupMinutes")->setText("quarante");
    const int avant = lus;
    enfant<QPushButton>(d, "validerSupValider")->click();
    attendre(avant);
    EXPECT_EQ(envois("presenceValiderHeuresSup").value(0),
              (QVariantMap{{"jour", "2025-03-03"}, {"minutes", 0}, {"travailleurId", "w1"}}));
    // One call for the opening and one after the decision; the cancelled dialogs added none.
    EXPECT_EQ(server.callCount("presenceMois"), 2);
}

TEST_F(MoisViewTest, WithoutTheHrRightTheOvertimeCannotBeDecided)
{
    repondre(mvMois());
    ouvrir(utilisateur("agent", false));
    for (const char* cle : {"2025-03-03", "2025-03-04"}) {
        // The button is still there on both days, whether its minutes are proposed or already
        // granted, so the figures can be read without the right to change them.
        auto* b = enfant<QPushButton>(jour(cle), "moisSup");
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isEnabled());
    }
}

TEST_F(MoisViewTest, WorkersThatCannotBeReadShowTheFailureAndATryAgain)
{
    auto fiches = std::make_shared<MvRefusGens>(cloud.documents());
    repondre(mvMois());
    ouvrir(utilisateur(), fiches);
    // Only the end is compared, which leaves room for what the view may put before the store's
    // message.
    EXPECT_TRUE(vue->echecGens().endsWith("Lecture des fiches refusée.")) << vue->echecGens().toStdString();
    EXPECT_EQ(enfant<QLabel>(vue, "moisEchecGensText")->text(), vue->echecGens());
    EXPECT_EQ(vue->findChild<QWidget*>("moisChargement"), nullptr);
    // Without a list there is no worker to ask about, so no month is requested.
    EXPECT_EQ(server.callCount("presenceMois"), 0);

    fiches->refuse = false;
    const int avant = lus;
    // Trying again reads the list and then goes on to the month by itself, so this one click is
    // enough to make lus rise.
    enfant<QPushButton>(vue, "moisEchecGensRetry")->click();
    attendre(avant);
    EXPECT_TRUE(vue->echecGens().isEmpty());
    EXPECT_EQ(vue->gens().size(), 2);
    EXPECT_EQ(server.callCount("presenceMois"), 1);
}

TEST_F(MoisViewTest, PaySlipAndConductFileOpenByNameForTheWorkerAndMonth)
{
    repondre(mvMois());
    ouvrir(utilisateur());
    enfant<QPushButton>(vue, "moisBulletin")->click();
    EXPECT_EQ(ouvertes, QStringList{"BulletinScreen"});
    EXPECT_EQ(parametres.value("travailleurId"), "w1");
    EXPECT_EQ(parametres.value("annee"), 2025);
    EXPECT_EQ(parametres.value("mois"), 3);
    // This second opening overwrites parametres, so the pay slip's arguments are checked before
    // the click.
    enfant<QPushButton>(vue, "moisDossier")->click();
    EXPECT_EQ(ouvertes.last(), "DossierScreen");
    EXPECT_EQ(parametres.value("travailleurId"), "w1");
    EXPECT_EQ(parametres.value("nom"), "Awa");
}

TEST_F(MoisViewTest, ABlameIsNotedWithItsAuthorAndBlanksNoteNothing)
{
    // 130 minutes passes the two-hour bound even with a single absence, so the proposal is on
    // screen.
    repondre(mvMois(130, 1));
    ouvrir(utilisateur());
    enfant<QPushButton>(vue, "moisBlame")->click();
    QDialog* d = shownDialog("noterConduiteDialog");
    ASSERT_NE(d, nullptr);
    enfant<QPlainTextEdit>(d, "noterConduiteTexte")->setPlainText("   ");
    enfant<QPushButton>(d, "noterConduiteNoter")->click();
    // Events are run so that a note written in spite of the blanks would have its chance to reach
    // the store before the check.
    test::drainEvents();
    EXPECT_TRUE(stockes("rhConduite").isEmpty());

    enfant<QPushButton>(vue, "moisBlame")->click();
    // d still points at the first dialog, so the one just opened has to be fetched again.
    d = shownDialog("noterConduiteDialog");
    ASSERT_NE(d, nullptr);
    enfant<QPlainTextEdit>(d, "noterConduiteTexte")->setPlainText("  Retards les 3, 7 et 12.  ");
    enfant<QPushButton>(d, "noterConduiteNoter")->click();
    // The store is read once the message has appeared, as the write may end after the click
    // returns.
    ASSERT_TRUE(test::waitUntil([this] { return messageSnack(vue) == "Noté au dossier."; }));
    const QList<QVariantMap> notes = stockes("rhConduite");
    // A single note also shows that the blank attempt left nothing behind. Its text has lost the
    // spaces at both ends.
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].value("type"), "blame");
    EXPECT_EQ(notes[0].value("texte"), "Retards les 3, 7 et 12.");
    EXPECT_EQ(notes[0].value("travailleurId"), "w1");
    // The author fields hold the user who notes, not the worker the note is about, who is in
    // travailleurId.
    EXPECT_EQ(notes[0].value("parNom"), "Awa Admin");
    EXPECT_EQ(notes[0].value("parUid"), admin.uid);
}
