/*
 * Exercises the attendance-rules form against a cloud fixture, comparing what it shows and saves
 * with the server's own copy. poser() writes stored rules straight to the backend, ouvrirLu()
 * opens the form and waits for its read, the test edits through widgets or the screen's methods,
 * and enregistre() saves and parses what was stored. The date and time pickers are callbacks that
 * answer at once from dateChoisie and heureChoisie and note what they were offered, so a test sets
 * those fields before the step that opens a picker. Pictures of dialogs and of the form are taken
 * when ZERYA_TEST_SHOTS names a folder.
 */
#include "attendance/ui/presence_reglages_screen.h"

#include "base/clock.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/local/document_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace zerya;
using models::JourFerie;
using models::JourHoraire;
using models::ReglagesPresence;
using test::await;
using ui::PresenceReglagesScreen;
using ui::SnackBar;

namespace {

// A dialog at its own size (the screen widths mean nothing to it).
void prDialogShot(QWidget* dialog, const QString& nom)
{
    const QString dossier = qEnvironmentVariable("ZERYA_TEST_SHOTS");
    if (dossier.isEmpty())
        return;
    // Pending layout and paint events have to run before the grab, or the picture could show an
    // unfinished dialog.
    test::drainEvents();
    dialog->grab().save(QStringLiteral("%1/%2.png").arg(dossier, nom));
}

// Workspace "t1" with its administrator signed in; the date and time
// pickers answer what the test set.
class PresenceReglagesTest : public ::testing::Test, protected test::SheetHost {
protected:
    PresenceReglagesTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
    }
    ~PresenceReglagesTest() override
    {
        // The destructor body runs before the members are destroyed, so the screen goes while the
        // cloud it reads from still exists.
        delete screen;
        closeSheets();
    }

    // Opens the form without waiting for its read. Tests of a refused user or a failing read need
    // this, since ouvrirLu() insists on a successful one.
    PresenceReglagesScreen* ouvrir(models::AppUser user, std::shared_ptr<cloud::DocumentStore> documents = nullptr,
                                   data::CallableClient client = data::CallableClient())
    {
        PresenceReglagesScreen::Deps deps;
        deps.client = std::move(client);
        deps.user = std::move(user);
        deps.documents = documents ? std::move(documents) : cloud.documents();
        // The callbacks point back to the fixture, which outlives the screen. An empty answer
        // stands for a cancelled picker, and the range offered is kept so that a test can check
        // it.
        deps.pickDate = [this](QWidget*, const QString&, QDate, QDate premier, QDate dernier) {
            bornes = {premier, dernier};
            return dateChoisie;
        };
        deps.pickTime = [this](QWidget*, QTime initial) {
            heureInitiale = initial;
            return heureChoisie;
        };
        screen = new PresenceReglagesScreen(std::move(deps), &host);
        screen->resize(900, 1600);
        screen->show();
        return screen;
    }
    models::AppUser utilisateur(const QString& role = QStringLiteral("tenant_admin"), bool canHr = false) const
    {
        // The cloud session stays the administrator's whatever role is given here, so a refusal
        // seen in a test comes from the screen's own check.
        models::AppUser user(admin.uid, QStringLiteral("Awa"), admin.email, QStringLiteral("t1"), role);
        user.canHr = canHr;
        return user;
    }
    PresenceReglagesScreen* ouvrirLu(models::AppUser user, data::CallableClient client = data::CallableClient())
    {
        ouvrir(std::move(user), nullptr, std::move(client));
        // A save is refused until the rules have been read, so edits and saves have to wait for
        // this.
        EXPECT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
        EXPECT_TRUE(screen->lu());
        return screen;
    }
    PresenceReglagesScreen* ouvrirLu() { return ouvrirLu(utilisateur()); }

    // Looks a widget up by name and fails the test, quoting the name, when it is missing. To state
    // that a widget is absent, call findChild() directly, as this helper would record a failure.
    template<class W>
    W* enfant(const QString& nom) const
    {
        W* w = screen->findChild<W*>(nom);
        EXPECT_NE(w, nullptr) << nom.toStdString();
        return w;
    }
    QString texte(const QString& nom) const { return enfant<QLabel>(nom)->text(); }
    void saisir(const QString& champ, const QString& valeur) const
    {
        QLineEdit* edit = enfant<QLineEdit>(champ);
        edit->setText(valeur);
        // Qt emits textEdited for a user's typing and not for setText(), so it is raised by hand
        // to make the form react as it would to a keyboard.
        emit edit->textEdited(valeur);
    }

    // Laid down by the server: no device's cache has seen it.
    void poser(const QVariantMap& data)
    {
        // A merge leaves the fields not named here as they were. A test that calls this twice
        // resets just what it lists.
        const QList<cloud::Write> writes{
            cloud::Write{cloud::WriteKind::Merge, QStringLiteral("tenants/t1/automations/presence"), data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    std::optional<QVariantMap> stocke()
    {
        std::optional<QVariantMap> data;
        // The lambda fills a local through a reference, which works because runSync() returns
        // after the lambda has run.
        cloud.backend->runSync(
            [&](cloud::local::LocalBackend& b) { data = b.documents().get(QStringLiteral("tenants/t1/automations/presence")); });
        return data;
    }
    ReglagesPresence enregistre()
    {
        // The result comes from the stored document and not from the screen's memory, so a field
        // lost on the way to the server shows up in the comparison.
        await(screen->enregistrer());
        const std::optional<QVariantMap> data = stocke();
        EXPECT_TRUE(data.has_value());
        return ReglagesPresence::fromMap(data.value_or(QVariantMap()));
    }

    // Adds a holiday through the date picker and the name dialog.
    void ajouterFerie(QDate date, const QString& nom)
    {
        // The picker answers as soon as the task starts, so the date has to be set first. The task
        // then waits on the name dialog, which is filled in and confirmed before it is awaited.
        dateChoisie = date;
        QCoro::Task<void> tache = screen->ajouterFerie();
        QDialog* dialog = shownDialog(QStringLiteral("nomFerieDialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("nomFerieChamp"))->setText(nom);
        dialog->findChild<QPushButton*>(QStringLiteral("nomFerieAjouter"))->click();
        await(std::move(tache));
    }
    QStringList titresFeries() const
    {
        QStringList out;
        for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("presenceReglagesFerieTitre")))
            out << l->text();
        return out;
    }

    // The form at its top, middle and end, at both widths.
    void photos(const QString& nom) const
    {
        const QString dossier = qEnvironmentVariable("ZERYA_TEST_SHOTS");
        if (dossier.isEmpty())
            return;
        // The original size is put back at the end, so that checks made after the pictures see the
        // form as before.
        const QSize avant = screen->size();
        QScrollBar* barre = enfant<QScrollArea>(QStringLiteral("presenceReglagesFormulaire"))->verticalScrollBar();
        for (const int largeur : {1400, 700}) {
            screen->resize(largeur, 900);
            test::drainEvents();
            for (const int part : {0, 1, 2}) {
                // Parts 0, 1 and 2 give the top, the middle and the end: with a maximum of 600 the
                // positions are 0, 300 and 600. The maximum is read again at each step because it
                // depends on the width.
                barre->setValue(barre->maximum() * part / 2);
                test::drainEvents();
                screen->grab().save(QStringLiteral("%1/%2_%3-%4.png").arg(dossier, nom).arg(part).arg(largeur));
            }
        }
        barre->setValue(0);
        screen->resize(avant);
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    PresenceReglagesScreen* screen = nullptr;
    // While this or heureChoisie is empty, the matching picker behaves as if the user had
    // cancelled it.
    std::optional<QDate> dateChoisie;
    std::optional<QTime> heureChoisie;
    std::pair<QDate, QDate> bornes;
    QTime heureInitiale;
};

} // namespace

// The rules say what is deducted from pay: a user without the HR right is
// told so and can write nothing.
TEST_F(PresenceReglagesTest, OnlyAdministratorsAndTheHrRightGetTheForm)
{
    poser({{"graceMin", 5}});
    // Plain ouvrir() is used because a refused user gets no form whose reading could be waited
    // for.
    ouvrir(utilisateur(QStringLiteral("agent")));
    test::drainEvents();
    EXPECT_FALSE(screen->autorise());
    EXPECT_EQ(texte("presenceReglagesRefus"),
              QStringLiteral("Réservé aux administrateurs et aux responsables des ressources humaines."));
    EXPECT_EQ(screen->findChild<QPushButton*>("presenceReglagesEnregistrer"), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton*>("presenceReglagesRenouveler"), nullptr);
    // The buttons are missing, so the methods are called directly: the right has to be checked
    // inside them too. renouveler() must also return without opening its confirmation, as nobody
    // here would answer it.
    await(screen->enregistrer());
    await(screen->renouveler());
    EXPECT_EQ(stocke()->value("graceMin").toInt(), 5);
    // One field was stored at the start. A save would have added the other rules, so a size of 1
    // shows that nothing was written.
    EXPECT_EQ(stocke()->size(), 1);
    test::shootWidget(screen, QStringLiteral("presence_reglages_refus"));
    delete screen;
    screen = nullptr;

    // The same role passes once canHr is set, which shows that the right counts apart from the
    // role.
    ouvrirLu(utilisateur(QStringLiteral("agent"), true));
    EXPECT_TRUE(screen->autorise());
    EXPECT_EQ(screen->findChild<QLabel*>("presenceReglagesRefus"), nullptr);
    EXPECT_EQ(screen->reglages().graceMin, 5);
}

TEST_F(PresenceReglagesTest, AnEmptyStoredScheduleOpensMondayToFridayFromEightToFive)
{
    // An empty schedule is stored on purpose: it has to be read as the default week, not as seven
    // closed days.
    poser({{"horaire", QVariantMap()}, {"graceMin", 10}});
    ouvrirLu();
    const QStringList cles = models::joursSemaineCles();
    // The keys run from Monday, so indexes 0 to 4 are the working days, and 5 and 6 are Saturday
    // and Sunday. Closed days still show 08:00 and 17:00, ready for when they are opened.
    for (int i = 0; i < cles.size(); ++i) {
        const QString& cle = cles.at(i);
        SCOPED_TRACE(cle.toStdString());
        EXPECT_EQ(enfant<QCheckBox>("presenceReglagesOuvre_" + cle)->isChecked(), i < 5);
        EXPECT_EQ(enfant<QPushButton>("presenceReglagesDebut_" + cle)->text(), QStringLiteral("08:00"));
        EXPECT_EQ(enfant<QPushButton>("presenceReglagesFin_" + cle)->text(), QStringLiteral("17:00"));
        // A closed day's times cannot be tapped.
        EXPECT_EQ(enfant<QPushButton>("presenceReglagesDebut_" + cle)->isEnabled(), i < 5);
    }
    EXPECT_EQ(screen->reglages().horaire, ReglagesPresence::horaireParDefaut());
    EXPECT_EQ(texte("presenceReglagesDepuisValeur"), QStringLiteral("Non défini — rien n'est compté"));
    EXPECT_EQ(texte("presenceReglagesAucunFerie"),
              QStringLiteral("Aucun jour férié déclaré. Un férié payé ne compte ni comme travail ni comme absence."));
    photos(QStringLiteral("presence_reglages"));
}

TEST_F(PresenceReglagesTest, TheDayRowsEditTheScheduleAndClosingKeepsTheTimes)
{
    ouvrirLu();
    heureChoisie = QTime(7, 5);
    // The flag picks the end of the day being edited: true for the start, false for the finish.
    // The picker must open on the time in force, 08:00, which the next line checks.
    screen->choisirHeure(QStringLiteral("mar"), true);
    EXPECT_EQ(heureInitiale, QTime(8, 0));
    heureChoisie = QTime(18, 30);
    enfant<QPushButton>("presenceReglagesFin_mar")->click();
    // Clicks toggle: Tuesday, open by default, closes, and Saturday opens. Tuesday must still be
    // stored with its 07:05 and 18:30, so that reopening it later loses nothing.
    enfant<QCheckBox>("presenceReglagesOuvre_mar")->click();
    enfant<QCheckBox>("presenceReglagesOuvre_sam")->click();

    const ReglagesPresence lu = enregistre();
    EXPECT_EQ(lu.horaire.value("mar"), (JourHoraire{false, QStringLiteral("07:05"), QStringLiteral("18:30")}));
    EXPECT_EQ(lu.horaire.value("sam"), (JourHoraire{true, QStringLiteral("08:00"), QStringLiteral("17:00")}));
    EXPECT_EQ(lu.horaire.value("lun"), (JourHoraire{true, QStringLiteral("08:00"), QStringLiteral("17:00")}));

    // The effective date: the picked day's key, within two years each way.
    dateChoisie = QDate(2025, 3, 7);
    enfant<QWidget>("presenceReglagesDepuis");
    screen->choisirDepuis();
    EXPECT_EQ(texte("presenceReglagesDepuisValeur"), QStringLiteral("2025-03-07"));
    // This fixture does not set a clock, so the expected range is worked out from the current
    // year. It runs between 1 January dates and not from today: in 2026 it would be 1 January 2024
    // to 1 January 2028.
    const int annee = zerya::now().date().year();
    EXPECT_EQ(bornes, std::make_pair(QDate(annee - 2, 1, 1), QDate(annee + 2, 1, 1)));
    // Cancelling the picker must keep the date already chosen; an empty answer does not clear it.
    dateChoisie.reset();
    screen->choisirDepuis();
    EXPECT_EQ(enregistre().depuis, QStringLiteral("2025-03-07"));
}

// A working day ends after it starts: a reversed span is said on its row
// and at "Enregistrer", and nothing is written.
TEST_F(PresenceReglagesTest, AWorkingDayThatEndsAtOrBeforeItStartsIsSaidAndNotSaved)
{
    const struct {
        const char* nom;
        QTime debut;
        QTime fin;
        // The last row closes the day through its checkbox. Its reversed times are then accepted
        // and stored as they are, because the order matters for working days alone.
        bool ouvre;
        QString refus; // empty: saved
    } cas[] = {
        {"23:40 to 17:00", QTime(23, 40), QTime(17, 0), true,
         QStringLiteral("Mardi : la fin (17:00) doit venir après le début (23:40).")},
        {"ends as it starts", QTime(17, 0), QTime(17, 0), true,
         QStringLiteral("Mardi : la fin (17:00) doit venir après le début (17:00).")},
        {"a minute", QTime(16, 59), QTime(17, 0), true, {}},
        {"closed, its times kept", QTime(23, 40), QTime(17, 0), false, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Accepted cases overwrite Tuesday, so the valid 08:00 to 17:00 is laid down again each
        // time. A refused case is then recognised by finding exactly these values still stored.
        poser({{"horaire", QVariantMap{{"mar", QVariantMap{{"ouvre", true}, {"debut", "08:00"}, {"fin", "17:00"}}}}}});
        ouvrirLu();
        QLabel* refus = enfant<QLabel>("presenceReglagesHoraireRefus_mar");
        EXPECT_TRUE(refus->isHidden());
        // The two times are set one after the other, and the refusal is judged on the pair. In the
        // third case 16:59 to 17:00 passes with a single minute, while 17:00 to 17:00 does not.
        heureChoisie = c.debut;
        screen->choisirHeure(QStringLiteral("mar"), true);
        heureChoisie = c.fin;
        screen->choisirHeure(QStringLiteral("mar"), false);
        if (!c.ouvre)
            enfant<QCheckBox>("presenceReglagesOuvre_mar")->click();
        // isHidden() reflects the label's own state. isVisible() would also depend on its parents
        // being shown.
        EXPECT_EQ(refus->isHidden(), c.refus.isEmpty());
        EXPECT_EQ(refus->text(), c.refus);
        if (!c.refus.isEmpty())
            photos(QStringLiteral("presence_reglages_horaire_inverse"));

        await(screen->enregistrer());
        const JourHoraire mardi = ReglagesPresence::fromMap(stocke().value_or(QVariantMap())).horaire.value("mar");
        // A refusal blocks the whole save, so the expected day is then the one laid down at the
        // top of the loop.
        const JourHoraire attendu =
            c.refus.isEmpty() ? JourHoraire{c.ouvre, c.debut.toString("HH:mm"), c.fin.toString("HH:mm")}
                              : JourHoraire{true, QStringLiteral("08:00"), QStringLiteral("17:00")};
        EXPECT_EQ(mardi, attendu);
        ASSERT_NE(SnackBar::current(screen), nullptr);
        EXPECT_EQ(SnackBar::current(screen)->message(),
                  c.refus.isEmpty() ? QStringLiteral("Réglages enregistrés.")
                                    : c.refus + QStringLiteral(" Corrigez l'horaire : rien n'a été enregistré."));
        // A new screen for each case also means that the message checked above cannot be left over
        // from the case before.
        delete screen;
        screen = nullptr;
    }
}

TEST_F(PresenceReglagesTest, TheGraceSentenceAndItsWarning)
{
    struct Cas {
        QString saisi;
        int grace;
        QString phrase;
        QString avertissement;
    };
    const QString debut = QStringLiteral("Un scan à 8 h 59 sera retenu comme ");
    const QString fin = QStringLiteral(
        " : la grâce couvre le temps entre l'arrivée et le scan — la file, la caméra, le collègue qui parle.");
    // The example scan is at 08:59 and the grace is taken off it: 10 gives 08:49, 59 gives 08:00,
    // 60 gives 07:59 and 90 gives 07:29. Text that is no number counts as 0. A grace of -5 is kept
    // in the rules, but the sentence leaves the time at 08:59. The warning starts at 60 minutes,
    // not at 59.
    const QList<Cas> cas{
        {"10", 10, debut + "08:49" + fin, {}},
        {"0", 0, QStringLiteral("Aucune tolérance : l'heure du scan compte telle quelle."), {}},
        {"abc", 0, QStringLiteral("Aucune tolérance : l'heure du scan compte telle quelle."), {}},
        {"-5", -5, debut + "08:59" + fin, {}},
        {"59", 59, debut + "08:00" + fin, {}},
        {"60", 60, debut + "07:59" + fin,
         QStringLiteral("Attention : 60 minutes font 1 h. Un retard de cette durée ne sera plus compté du tout.")},
        {"90", 90, debut + "07:29" + fin,
         QStringLiteral("Attention : 90 minutes font 1 h 30. Un retard de cette durée ne sera plus compté du tout.")},
    };
    ouvrirLu();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.saisi.toStdString());
        saisir("presenceReglagesGrace", c.saisi);
        EXPECT_EQ(screen->reglages().graceMin, c.grace);
        EXPECT_EQ(texte("presenceReglagesGracePhrase"), c.phrase);
        EXPECT_EQ(enfant<QLabel>("presenceReglagesGraceAvertissement")->isVisible(), !c.avertissement.isEmpty());
        if (!c.avertissement.isEmpty()) {
            EXPECT_EQ(texte("presenceReglagesGraceAvertissement"), c.avertissement);
        }
    }
}

TEST_F(PresenceReglagesTest, TheExchangeExampleFollowsRateCurrencyAndFormula)
{
    ouvrirLu();
    const QString rien = QStringLiteral("Rien ne sera converti : chaque montant restera dans sa monnaie de saisie, et "
                                        "les totaux seront donnés monnaie par monnaie.");
    // A rate of 0 means no conversion, and it is shown as an empty field instead of a zero.
    EXPECT_EQ(enfant<QLineEdit>("presenceReglagesTaux")->text(), QString());
    EXPECT_EQ(texte("presenceReglagesChangeTexte"), rien);

    saisir("presenceReglagesTaux", "2500");
    // A rate without a currency converts nothing.
    EXPECT_EQ(texte("presenceReglagesChangeTexte"), rien);
    // The box carries its state in a dynamic property. Rate and currency are both needed before it
    // turns true, so a rate of 2500 on its own leaves it false.
    EXPECT_FALSE(enfant<QWidget>("presenceReglagesChange")->property("conversion").toBool());
    saisir("presenceReglagesMonnaie", "usd");
    EXPECT_EQ(enfant<QLineEdit>("presenceReglagesMonnaie")->text(), QStringLiteral("USD"));
    EXPECT_TRUE(enfant<QPushButton>("presenceReglagesFormule_diviser")->isChecked());
    // Division is the default formula: 5 000 / 2500 gives 2, written without decimals, and with a
    // rate of 3 further down it gives 1666.67, rounded to two.
    EXPECT_EQ(texte("presenceReglagesChangeTexte"),
              QStringLiteral("Exemple : une prime de 5 000 CDF deviendra 2 USD sur le bulletin."));
    EXPECT_TRUE(enfant<QWidget>("presenceReglagesChange")->property("conversion").toBool());
    saisir("presenceReglagesTaux", "3");
    EXPECT_EQ(texte("presenceReglagesChangeTexte"),
              QStringLiteral("Exemple : une prime de 5 000 CDF deviendra 1666.67 USD sur le bulletin."));

    saisir("presenceReglagesTaux", "2800");
    // The blanks are dropped and the letters raised, so CDF is what gets stored. With CDF as the
    // target, the example starts from USD: 5 000 × 2800 gives 14000000.
    saisir("presenceReglagesMonnaie", " cdf ");
    enfant<QPushButton>("presenceReglagesFormule_multiplier")->click();
    EXPECT_EQ(texte("presenceReglagesChangeTexte"),
              QStringLiteral("Exemple : une prime de 5 000 USD deviendra 14000000 CDF sur le bulletin."));
    EXPECT_FALSE(enfant<QPushButton>("presenceReglagesFormule_diviser")->isChecked());
    photos(QStringLiteral("presence_reglages_change"));
    ReglagesPresence lu = enregistre();
    EXPECT_EQ(lu.tauxChange, 2800);
    EXPECT_EQ(lu.deviseRestitution, QStringLiteral("CDF"));
    EXPECT_EQ(lu.formuleChange, QStringLiteral("multiplier"));

    // Clearing the rate brings it back to 0 and ends the conversion, even though the currency is
    // still filled in.
    saisir("presenceReglagesTaux", "");
    EXPECT_EQ(screen->reglages().tauxChange, 0);
    EXPECT_EQ(texte("presenceReglagesChangeTexte"), rien);
    EXPECT_FALSE(enfant<QWidget>("presenceReglagesChange")->property("conversion").toBool());
}

// Added holidays are yearly and paid; one per date, sorted by date text.
TEST_F(PresenceReglagesTest, HolidaysAreAddedByDateAndRemovedWithEveryEntryOfTheirDate)
{
    // A date with a year applies once, and one with just month and day comes back yearly. The
    // second entry has no "paye" field and is read as paid.
    poser({{"feries", QVariantList{QVariantMap{{"date", "2025-05-01"}, {"nom", "Travail"}, {"paye", false}},
                                   QVariantMap{{"date", "05-01"}, {"nom", "Fête du travail"}}}}});
    ouvrirLu();
    EXPECT_EQ(titresFeries(), (QStringList{"Travail — 1 mai 2025", "Fête du travail — 1 mai"}));
    QStringList sousTitres;
    for (const QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("presenceReglagesFerieSousTitre")))
        sousTitres << l->text();
    EXPECT_EQ(sousTitres, (QStringList{"non payé · cette année seulement", "payé · chaque année"}));

    // The picked year is dropped: 25 December 2024 becomes "12-25". The same day picked in 2026
    // gives the same key, which is why it replaces this entry instead of adding another.
    ajouterFerie(QDate(2024, 12, 25), QStringLiteral("  Noël  "));
    ajouterFerie(QDate(2026, 1, 1), QString());
    // A second 25 December replaces the first.
    ajouterFerie(QDate(2026, 12, 25), QStringLiteral("Noël chrétien"));
    // The order is that of the date text, so the month-and-day keys come before "2025-05-01". An
    // empty name is allowed, and that row's title is then the date alone.
    EXPECT_EQ(screen->reglages().feries,
              (QList<JourFerie>{{"01-01", "", true},
                                {"05-01", "Fête du travail", true},
                                {"12-25", "Noël chrétien", true},
                                {"2025-05-01", "Travail", false}}));
    EXPECT_EQ(titresFeries().first(), QStringLiteral("1 janvier"));
    const int annee = zerya::now().date().year();
    // Holidays may be picked from one year back, against two for the effective date; both ranges
    // end on 1 January two years ahead.
    EXPECT_EQ(bornes, std::make_pair(QDate(annee - 1, 1, 1), QDate(annee + 2, 1, 1)));
    photos(QStringLiteral("presence_reglages_feries"));

    // Cancelling the picker or the dialog adds nothing.
    dateChoisie.reset();
    // With the picker cancelled, the task ends before it opens the name dialog, so it can be
    // awaited directly.
    await(screen->ajouterFerie());
    dateChoisie = QDate(2026, 7, 14);
    QCoro::Task<void> tache = screen->ajouterFerie();
    QDialog* dialog = shownDialog(QStringLiteral("nomFerieDialog"));
    ASSERT_NE(dialog, nullptr);
    prDialogShot(dialog, QStringLiteral("presence_reglages_nom_ferie"));
    dialog->findChild<QPushButton*>(QStringLiteral("nomFerieAnnuler"))->click();
    await(std::move(tache));
    EXPECT_EQ(screen->reglages().feries.size(), 4);

    // Removing the yearly 1 May leaves the dated one: only the same date text goes.
    QList<QToolButton*> retirer = screen->findChildren<QToolButton*>(QStringLiteral("presenceReglagesFerieRetirer"));
    ASSERT_EQ(retirer.size(), 4);
    retirer.at(1)->click(); // 05-01
    // The rows may be rebuilt after the click and not during it, so their number is polled before
    // the list is compared. The buttons fetched earlier should not be used again after that.
    ASSERT_TRUE(test::waitUntil([&] { return titresFeries().size() == 3; }));
    EXPECT_EQ(screen->reglages().feries,
              (QList<JourFerie>{{"01-01", "", true}, {"12-25", "Noël chrétien", true}, {"2025-05-01", "Travail", false}}));
    EXPECT_EQ(enregistre().feries, screen->reglages().feries);
}

TEST_F(PresenceReglagesTest, TheRemoveButtonDropsEveryEntryOfThatDate)
{
    // Two entries share one date, a state that adding through the form does not produce but that
    // stored data may hold. The list opens in stored order, so the first button belongs to
    // "12-25".
    poser({{"feries", QVariantList{QVariantMap{{"date", "12-25"}, {"nom", "Noël"}},
                                   QVariantMap{{"date", "12-25"}, {"nom", "Noël (bis)"}, {"paye", false}},
                                   QVariantMap{{"date", "06-30"}, {"nom", "Indépendance"}}}}});
    ouvrirLu();
    screen->findChildren<QToolButton*>(QStringLiteral("presenceReglagesFerieRetirer")).first()->click();
    // One click takes the list from three rows to one, because removal goes by date text and not
    // by row.
    ASSERT_TRUE(test::waitUntil([&] { return titresFeries().size() == 1; }));
    EXPECT_EQ(screen->reglages().feries, (QList<JourFerie>{{"06-30", "Indépendance", true}}));
}

TEST_F(PresenceReglagesTest, PaySwitchesAndTheCoefficientAreSavedWithTheUntouchedAntiBounce)
{
    // The test finds no field to edit for antiRebondMin; it is stored here to check that saving
    // the form carries it through unchanged.
    poser({{"antiRebondMin", 5}, {"coefHeuresSup", 1.5}, {"payerHeuresSup", true}});
    ouvrirLu();
    EXPECT_EQ(enfant<QLineEdit>("presenceReglagesMajoration")->text(), QStringLiteral("1.5"));
    EXPECT_TRUE(enfant<QWidget>("presenceReglagesBlocHeuresSup")->isVisible());
    EXPECT_FALSE(enfant<QWidget>("presenceReglagesDeduireNote")->isVisible());
    enfant<ui::ToggleSwitch>("presenceReglagesDeduire")->click();
    EXPECT_TRUE(enfant<QWidget>("presenceReglagesDeduireNote")->isVisible());
    photos(QStringLiteral("presence_reglages_paie"));

    struct Cas {
        QString saisi;
        double coef;
    };
    // A comma is accepted as the decimal sign, so "2,5" gives 2.5. Text that is no number, or an
    // empty field, falls back to 1.0, which leaves overtime without a surcharge. The last entry,
    // 1.75, is the one that the save below must keep.
    for (const Cas& c : QList<Cas>{{"2,5", 2.5}, {"deux", 1.0}, {"", 1.0}, {"1.75", 1.75}}) {
        SCOPED_TRACE(c.saisi.toStdString());
        saisir("presenceReglagesMajoration", c.saisi);
        EXPECT_DOUBLE_EQ(screen->reglages().coefHeuresSup, c.coef);
    }
    // Unticked, "Majoration" hides and its value stays.
    enfant<ui::ToggleSwitch>("presenceReglagesHeuresSup")->click();
    EXPECT_FALSE(enfant<QWidget>("presenceReglagesBlocHeuresSup")->isVisible());
    const ReglagesPresence lu = enregistre();
    EXPECT_FALSE(lu.payerHeuresSup);
    EXPECT_DOUBLE_EQ(lu.coefHeuresSup, 1.75);
    EXPECT_TRUE(lu.deduireTemps);
    EXPECT_EQ(lu.antiRebondMin, 5);
    // Checked on the raw map as well, so that a default supplied by fromMap() could not stand in
    // for a field missing from the store.
    EXPECT_EQ(stocke()->value("antiRebondMin").toInt(), 5);
    EXPECT_EQ(SnackBar::current(screen)->message(), QStringLiteral("Réglages enregistrés."));
}

// The built-in rules shown after a failed read would be written over the
// stored ones.
TEST_F(PresenceReglagesTest, AFailedReadShowsItsReasonAndBlocksSavingUntilARetrySucceeds)
{
    poser({{"graceMin", 12}, {"horaire", QVariantMap{{"lun", QVariantMap{{"ouvre", true}}}}}});
    // A second computer of the administrator, whose cache cannot stand in.
    auto poste = cloud.addDevice();
    poste->signIn(admin);
    // The refusal is set on this second computer alone, so the fixture can still write and inspect
    // the stored rules.
    poste->faults->refuse("permission-denied", "tenants/t1/automations/presence");

    ouvrir(utilisateur(), poste->documents);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement(); }));
    EXPECT_FALSE(screen->lu());
    EXPECT_TRUE(enfant<QWidget>("presenceReglagesEchec")->isVisible());
    const QString raison = QStringLiteral("Les règles de présence n'ont pas pu être lues : ");
    EXPECT_TRUE(texte("presenceReglagesEchecText").startsWith(raison));
    // The text has to be longer than its fixed opening, which means that some reason follows it;
    // the wording of that reason is left open.
    EXPECT_GT(texte("presenceReglagesEchecText").size(), raison.size());
    EXPECT_FALSE(enfant<QPushButton>("presenceReglagesEnregistrer")->isVisible());
    EXPECT_FALSE(enfant<QPushButton>("presenceReglagesEnregistrer")->isEnabled());
    test::shootWidget(screen, QStringLiteral("presence_reglages_echec"));
    // Saving is called directly because its button is hidden: the block has to be in the method
    // too. The stored grace of 12 and the missing antiRebondMin show that the defaults were not
    // written.
    await(screen->enregistrer());
    EXPECT_EQ(stocke()->value("graceMin").toInt(), 12);
    EXPECT_FALSE(stocke()->contains("antiRebondMin"));

    poste->faults->clear();
    enfant<QPushButton>("presenceReglagesEchecRetry")->click();
    // Both conditions are needed: the read must have succeeded and the loading state must have
    // ended before the form is checked.
    ASSERT_TRUE(test::waitUntil([&] { return screen->lu() && !screen->chargement(); }));
    EXPECT_FALSE(enfant<QWidget>("presenceReglagesEchec")->isVisible());
    EXPECT_EQ(enfant<QLineEdit>("presenceReglagesGrace")->text(), QStringLiteral("12"));
    EXPECT_TRUE(enfant<QPushButton>("presenceReglagesEnregistrer")->isEnabled());
}

TEST_F(PresenceReglagesTest, TheStationHelpNoLongerSaysToWriteThePasswordDown)
{
    ouvrirLu();
    EXPECT_EQ(texte("presenceReglagesInstaller"),
              QStringLiteral("Pour en installer un : créez un compte de rôle « Poste de pointage » dans Gérer les "
                             "utilisateurs, connectez-le sur l'appareil, et laissez l'écran ouvert. Ce compte n'ouvre "
                             "rien d'autre."));
    // Goes through all labels of the screen, so the words would also be found if they were moved
    // out of the help text.
    for (const QLabel* l : screen->findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains(QStringLiteral("mot de passe"))) << l->text().toStdString();
}

// Cancelling asks nothing of the server; confirmed, the answer shows, a
// refusal in its own words.
TEST_F(PresenceReglagesTest, RenewingTheSecretAsksFirst)
{
    // Declared before the screen is opened, because the client handed to the form is built from
    // this server's address.
    test::FakeFunctionsServer serveur;
    serveur.on("presenceRenouvelerSecret", [](const auto&) {
        return test::FakeFunctionsServer::Reply::error("PERMISSION_DENIED", "Réservé aux responsables.", 403);
    });
    ouvrirLu(utilisateur(), data::CallableClient(serveur.url(), nullptr));
    // Plays one full round: start the renewal, read the question, press the given button, then
    // await. The await has to come after the click, since the task is waiting for that answer.
    const auto repondre = [&](const QString& bouton) {
        QCoro::Task<void> tache = screen->renouveler();
        QDialog* dialog = shownDialog(QStringLiteral("presenceReglagesSecretDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>("presenceReglagesSecretText")->text(),
                  QStringLiteral("Tous les postes cesseront d'afficher un code valable jusqu'à ce qu'ils se "
                                 "rebranchent une fois à internet. Ne le faites qu'en cas de perte ou de vol d'un "
                                 "appareil."));
        prDialogShot(dialog, QStringLiteral("presence_reglages_secret"));
        dialog->findChild<QPushButton*>(bouton)->click();
        await(std::move(tache));
    };
    repondre(QStringLiteral("presenceReglagesSecretCancel"));
    EXPECT_EQ(serveur.callCount("presenceRenouvelerSecret"), 0);
    // Cancelling leaves no message either; a first message can therefore come only from the
    // confirmed round below.
    EXPECT_EQ(SnackBar::current(screen), nullptr);

    repondre(QStringLiteral("presenceReglagesSecretConfirm"));
    EXPECT_EQ(serveur.callCount("presenceRenouvelerSecret"), 1);
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->message(), QStringLiteral("Réservé aux responsables."));
    // A refusal has to release the busy state and the button, otherwise the second attempt below
    // could not be made.
    EXPECT_FALSE(screen->occupe());
    EXPECT_TRUE(enfant<QPushButton>("presenceReglagesRenouveler")->isEnabled());

    // Replaces the refusing reply under the same name, so that the next confirmation succeeds on
    // the same open screen.
    serveur.on("presenceRenouvelerSecret",
               [](const auto&) { return test::FakeFunctionsServer::Reply::ok(QVariantMap{{"ok", true}}); });
    repondre(QStringLiteral("presenceReglagesSecretConfirm"));
    EXPECT_EQ(SnackBar::current(screen)->message(), QStringLiteral("Secret renouvelé. Rebranchez chaque poste une fois."));
}
