/*
 * Tests SessionFormScreen in two halves: its static helpers on plain values, then the whole form
 * against an embedded cloud backend. The screen tests open the form through the fixture's ouvrir,
 * which replaces the date and time pickers with lambdas handing back dateChoisie and heureChoisie,
 * so a test sets those fields before it calls the action that picks. Outcomes are read from
 * widgets found by object name, from the snack bar, from the screen's getters and from the stored
 * documents. Messages and captions are compared word for word in French, so rewording one on the
 * screen breaks its test.
 */
#include "training/ui/session_form_screen.h"

#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zerya;
using models::Horaire;
using models::ModeFormation;
using models::SessionFormation;
using models::StatutSession;
using test::await;
using ui::SessionFormScreen;
using ui::SnackBar;

// The checks before anything is written --------------------------------------------------

TEST(SessionFormChecksTest, TitleAndStartDate)
{
    // An empty expected text means the values are accepted. The order of the checks matters: the
    // second row has neither title nor start and must report the title, which also shows that a
    // title made of spaces counts as missing. The fourth row leaves out the start in continuous
    // mode and passes, while the same gap in a dated session is refused.
    const struct {
        const char* titre;
        ModeFormation mode;
        const char* debut;
        const char* attendu;
    } cases[] = {
        {"", ModeFormation::session, "2026-03-02", "Donnez un titre à la promotion."},
        {"   ", ModeFormation::continu, "", "Donnez un titre à la promotion."},
        {"Couture", ModeFormation::session, "", "Une promotion à dates fixes a besoin d’une date de début."},
        {"Couture", ModeFormation::continu, "", ""},
        {" Couture ", ModeFormation::session, "2026-03-02", ""},
    };
    // The title and start are added to a failure because every row runs through the same
    // assertion.
    for (const auto& c : cases)
        EXPECT_EQ(SessionFormScreen::verifier(QString::fromUtf8(c.titre), c.mode, QString::fromUtf8(c.debut)),
                  QString::fromUtf8(c.attendu))
            << c.titre << " / " << c.debut;
}

// The two kinds of range have different limits. A session may start and end on the same day, but a
// slot must end strictly after it begins, so 18:00 to 18:00 is refused. A missing end passes in
// both cases.
TEST(SessionFormChecksTest, TheCalendarRunsForward)
{
    const QList<Horaire> matin{{"lundi", "09:00", "12:00"}};
    // A refused slot is named in the message by its own label, with the day capitalised. In the
    // row with two slots the first is valid, so the check has to go on past it to find the second.
    const struct {
        ModeFormation mode;
        const char* debut;
        const char* fin;
        QList<Horaire> horaires;
        const char* attendu;
    } cases[] = {
        {ModeFormation::session, "2026-03-02", "2026-03-30", matin, ""},
        {ModeFormation::session, "2026-03-02", "2026-03-02", {}, ""},
        {ModeFormation::session, "2026-03-02", "", {}, ""},
        {ModeFormation::session, "2026-03-30", "2026-03-02", {},
         "La fin de la promotion (2026-03-02) ne peut pas précéder son début (2026-03-30)."},
        // A continuous session has no end: one left in the form is dropped, not judged.
        {ModeFormation::continu, "2026-03-30", "2026-03-02", {}, ""},
        {ModeFormation::session, "2026-03-02", "", {{"mardi", "12:00", "09:00"}},
         "Le créneau « Mardi 12:00 – 09:00 » finit avant de commencer."},
        {ModeFormation::continu, "", "", {{"lundi", "09:00", "12:00"}, {"jeudi", "18:00", "18:00"}},
         "Le créneau « Jeudi 18:00 – 18:00 » finit avant de commencer."},
        {ModeFormation::session, "2026-03-02", "", {{"lundi", "09:00", ""}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionFormScreen::verifier(QStringLiteral("Couture"), c.mode, QString::fromUtf8(c.debut),
                                              QString::fromUtf8(c.fin), c.horaires),
                  QString::fromUtf8(c.attendu))
            << c.debut << " / " << c.fin;
}

// Each text goes through both readers, and the rows show where they part: "12,5" is no whole
// number and gives 0 places, but as a price the comma is a decimal mark and gives 12.5. Spaces
// around a number are dropped. Neither reader reports an error: text that is not a number gives 0,
// and so does 1e400, which is beyond the range of a double.
TEST(SessionFormChecksTest, PlacesAndPriceAsTyped)
{
    const struct {
        const char* texte;
        qint64 places;
        double prix;
    } cases[] = {
        {"", 0, 0}, {"abc", 0, 0}, {" 12 ", 12, 12}, {"12,5", 0, 12.5}, {"40", 40, 40}, {"1e400", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionFormScreen::lirePlaces(QString::fromUtf8(c.texte)), c.places) << c.texte;
        EXPECT_DOUBLE_EQ(SessionFormScreen::lirePrix(QString::fromUtf8(c.texte)), c.prix) << c.texte;
    }
}

// avecCreneau returns the new list, so each result is assigned back to h. A slot is identified by
// its day and start together; its end is only a value that can be replaced.
TEST(SessionFormChecksTest, ASlotOfTheSameDayAndStartReplacesTheOld)
{
    QList<Horaire> h;
    // The slots go in out of order, so the expected list also proves the sorting: by day of the
    // week, then by start. Alphabetical order would put dimanche first, but it has to come last.
    h = SessionFormScreen::avecCreneau(h, {"mercredi", "14:00", "16:00"});
    h = SessionFormScreen::avecCreneau(h, {"lundi", "18:00", "20:00"});
    h = SessionFormScreen::avecCreneau(h, {"lundi", "09:00", "12:00"});
    h = SessionFormScreen::avecCreneau(h, {"dimanche", "08:00", "10:00"});
    // Same day, same start: the new end wins, one slot only.
    h = SessionFormScreen::avecCreneau(h, {"lundi", "09:00", "11:00"});
    // Same day, another start: both stay.
    h = SessionFormScreen::avecCreneau(h, {"mercredi", "08:00", "09:00"});
    // Six calls leave five slots, because the second lundi 09:00 takes the place of the first and
    // its end moves from 12:00 to 11:00.
    const QList<Horaire> attendu{{"lundi", "09:00", "11:00"},  {"lundi", "18:00", "20:00"},
                                 {"mercredi", "08:00", "09:00"}, {"mercredi", "14:00", "16:00"},
                                 {"dimanche", "08:00", "10:00"}};
    EXPECT_EQ(h, attendu);
    EXPECT_EQ(SessionFormScreen::libelleCreneau(h.first()), QStringLiteral("Lundi 09:00 – 11:00"));
}

// The screen on the embedded backend ----------------------------------------------------------

namespace {

// A dialog at its own size.
void sfDialogShot(QWidget* dialog, const QString& nom)
{
    // Pictures are written only when this variable names a folder; an ordinary run leaves here and
    // touches no file.
    const QString dossier = qEnvironmentVariable("ZERYA_TEST_SHOTS");
    if (dossier.isEmpty())
        return;
    // Pending layout and paint events have to run first, or the picture could show the dialog half
    // laid out.
    test::drainEvents();
    dialog->grab().save(QStringLiteral("%1/%2.png").arg(dossier, nom));
}

// Holds a signed-in administrator, the backend and at most one open form. The host window comes
// from the SheetHost base, so it outlives the members declared here, including the cloud.
class SessionFormScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    SessionFormScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    // The form is a child of host, which is destroyed after the cloud member. Left to its parent,
    // the form would outlive the backend whose documents it was given, so it is deleted here,
    // before the cloud app is reset. Deleting a null pointer does nothing, so a test may delete
    // the form itself if it then clears the field.
    ~SessionFormScreenTest() override
    {
        delete screen;
        closeSheets();
        cloud::resetCloudApp();
    }

    // Opens the form in one of three ways: with neither session nor identifier for a new one, with
    // a session already in hand, or with an identifier that the form reads from the backend. In
    // the last case the test must wait for pret() before it looks at the fields.
    SessionFormScreen* ouvrir(std::optional<SessionFormation> session, ModeFormation mode = ModeFormation::session,
                              QString sessionId = {})
    {
        SessionFormScreen::Deps deps;
        deps.user = models::AppUser(admin.uid, QStringLiteral("Awa"), admin.email, QStringLiteral("t1"),
                                    QStringLiteral("tenant_admin"));
        deps.documents = cloud.documents();
        deps.session = std::move(session);
        deps.sessionId = std::move(sessionId);
        deps.mode = mode;
        // Counts how often the form asks to be closed. Tests expect 1 after a successful save and
        // 0 after a refused one.
        deps.onBack = [this] { ++fermetures; };
        // Answers at once in place of a calendar. The proposed date and the limits are ignored, so
        // a test can hand back a day the real picker might not offer and see how the form itself
        // judges it. An empty dateChoisie stands for a picker closed without a choice.
        deps.pickDate = [this](QWidget*, const QString& titre, QDate, QDate, QDate) {
            titreDate = titre;
            return dateChoisie;
        };
        deps.pickTime = [this](QWidget*, QTime) { return heureChoisie; };
        screen = new SessionFormScreen(std::move(deps), &host);
        // The screen is also the context object, so the connection ends with it. It is made after
        // the constructor has run, so a signal sent during construction is missed; the
        // villesChargees helper below allows for that.
        QObject::connect(screen, &SessionFormScreen::villesChargees, screen, [this] { villesLues = true; });
        screen->resize(900, 1400);
        screen->show();
        return screen;
    }
    // Finds a widget by type and object name. It uses EXPECT because the ASSERT macros can only be
    // used in functions that return void, so a missing widget is recorded and null is returned. To
    // check that a widget is absent, call findChild directly, since this helper would record a
    // failure.
    template<class W>
    W* enfant(const QString& nom) const
    {
        W* w = screen->findChild<W*>(nom);
        EXPECT_NE(w, nullptr) << nom.toStdString();
        return w;
    }
    // Asks for the server's copy, so the assertions look at what a save really stored and not at
    // what the form or a cache still holds.
    QVariantMap stocke(const QString& id) const
    {
        return await(cloud.documents()->doc("tenants/t1/sessions/" + id).get(cloud::Source::Server)).data;
    }
    // For a session the form has just created, whose identifier the test cannot know in advance.
    // The size check also catches a save that wrote two documents.
    QString seuleSession() const
    {
        const cloud::QuerySnapshot snap =
            await(cloud.documents()->collection("tenants/t1/sessions").get(cloud::Source::Server));
        EXPECT_EQ(snap.docs.size(), 1);
        return snap.docs.isEmpty() ? QString() : snap.docs.first().id;
    }
    // The cache may answer before the test listens.
    void villesChargees() const
    {
        // Either sign is enough: the signal was seen, or the towns are already there. A workspace
        // without towns can only satisfy the first. The ASSERT leaves this helper, not the calling
        // test, so after a timeout the test still runs on.
        ASSERT_TRUE(test::waitUntil([this] { return villesLues || !screen->villes().isEmpty(); }));
    }

    test::CloudFixture cloud;
    test::TestUser admin;
    SessionFormScreen* screen = nullptr;
    int fermetures = 0;
    bool villesLues = false;
    // Both answers start empty, so a picker opened before the test has chosen a value acts as if
    // it had been dismissed.
    std::optional<QDate> dateChoisie;
    std::optional<QTime> heureChoisie;
    QString titreDate;
};

} // namespace

// Follows one new form through two refusals and then a save. The title is checked before the start
// date, so each refusal must name the next thing missing.
TEST_F(SessionFormScreenTest, ANewSessionOpensOpenInDollarsAndSavesWhatWasTyped)
{
    ouvrir(std::nullopt);
    // With no identifier there is nothing to read, so the form must be ready at once, without a
    // wait.
    ASSERT_TRUE(screen->pret());
    EXPECT_EQ(enfant<QComboBox>("sessionFormDevise")->currentText(), "USD");
    EXPECT_TRUE(enfant<ui::ToggleSwitch>("sessionFormOuverte")->isChecked());
    EXPECT_TRUE(enfant<QPushButton>("sessionFormStatut_ouverte")->isChecked());
    EXPECT_TRUE(enfant<QLineEdit>("sessionFormPlaces")->text().isEmpty());
    EXPECT_TRUE(enfant<QLineEdit>("sessionFormPrix")->text().isEmpty());
    EXPECT_NE(enfant<QLabel>("sessionFormSansHoraire"), nullptr);
    EXPECT_EQ(enfant<QPushButton>("sessionFormDebut")->text(), "Début…");
    EXPECT_EQ(enfant<QPushButton>("sessionFormFin")->text(), "Fin…");

    // Neither check passed: nothing written.
    await(screen->enregistrer());
    // A null snack bar would crash the lines below, hence ASSERT here and EXPECT afterwards.
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->message(), "Donnez un titre à la promotion.");
    EXPECT_EQ(SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    // The spaces around the title must be gone from the stored document, which is checked at the
    // end.
    enfant<QLineEdit>("sessionFormTitre")->setText("  Couture  ");
    await(screen->enregistrer());
    EXPECT_EQ(SnackBar::current(screen)->message(), "Une promotion à dates fixes a besoin d’une date de début.");
    // Read from the server after both refusals: an empty collection shows that a refused save
    // leaves nothing behind, not even a partial document.
    EXPECT_TRUE(
        await(cloud.documents()->collection("tenants/t1/sessions").get(cloud::Source::Server)).docs.isEmpty());

    // The date has to be set before choisirDebut, which gets it from the pickDate lambda during
    // the call.
    dateChoisie = QDate(2026, 3, 2);
    screen->choisirDebut();
    EXPECT_EQ(titreDate, "Début de la promotion");
    enfant<QLineEdit>("sessionFormPrix")->setText("12,5");
    enfant<QLineEdit>("sessionFormPlaces")->setText("");
    test::shootWidget(screen, "session_form_nouvelle");
    await(screen->enregistrer());
    // The count covers all three saves, so 1 also means that the two refusals left the form open.
    EXPECT_EQ(fermetures, 1);
    const QVariantMap data = stocke(seuleSession());
    EXPECT_EQ(data.value("titre").toString(), "Couture");
    EXPECT_EQ(data.value("statut").toString(), "ouverte");
    EXPECT_EQ(data.value("debut").toString(), "2026-03-02");
    // An empty places field is stored as 0 and not left out or refused.
    EXPECT_EQ(data.value("capacite").toLongLong(), 0);
    EXPECT_DOUBLE_EQ(data.value("prix").toDouble(), 12.5);
    EXPECT_EQ(data.value("devise").toString(), "USD");
    EXPECT_EQ(data.value("inscrits").toLongLong(), 0);
}

// Covers a stored continuous session that still carries an end date. Saving must clear that end
// but leave the enrolment count, which the form does not edit, as it was.
TEST_F(SessionFormScreenTest, AContinuousSessionLosesItsEndAndKeepsItsCount)
{
    SessionFormation s;
    s.titre = "Anglais";
    s.mode = ModeFormation::continu;
    s.statut = StatutSession::enCours;
    s.debut = "2026-01-05";
    s.fin = "2026-06-30";
    s.prix = 40;
    s.capacite = 12;
    const QString id = await(data::FormationRepository("t1", cloud.documents()).creerSession(s));
    // The last argument merges: only inscrits changes, and the mode, price and places written just
    // before are still there for the form to load.
    await(cloud.documents()->doc("tenants/t1/sessions/" + id).set({{"inscrits", 7}}, true));

    // Read by its identifier, as the detail screen opens it; the mode given is ignored.
    ouvrir(std::nullopt, ModeFormation::session, id);
    // The document is read after the form opens, so the fields can only be checked once pret()
    // turns true.
    ASSERT_TRUE(test::waitUntil([&] { return screen->pret(); }));
    EXPECT_EQ(screen->mode(), ModeFormation::continu);
    // Looked up directly, because here the absence of the button is what is expected.
    EXPECT_EQ(screen->findChild<QPushButton*>("sessionFormFin"), nullptr);
    EXPECT_NE(screen->findChild<QLabel*>("sessionFormNoteContinu"), nullptr);
    // A whole price is shown with two decimals, 40 as "40.00", whereas places stay a plain
    // integer.
    EXPECT_EQ(enfant<QLineEdit>("sessionFormPrix")->text(), "40.00");
    EXPECT_EQ(enfant<QLineEdit>("sessionFormPlaces")->text(), "12");
    EXPECT_TRUE(enfant<QPushButton>("sessionFormStatut_en_cours")->isChecked());
    enfant<QPushButton>("sessionFormStatut_terminee")->click();

    await(screen->enregistrer());
    EXPECT_EQ(fermetures, 1);
    const QVariantMap data = stocke(id);
    EXPECT_EQ(data.value("fin").toString(), "");
    EXPECT_EQ(data.value("statut").toString(), "terminee");
    EXPECT_EQ(data.value("mode").toString(), "continu");
    // Still the 7 merged in above. A save that wrote the count from the session it was first
    // created with would lose it.
    EXPECT_EQ(data.value("inscrits").toLongLong(), 7);
}

// The two dates are handled differently. A bad end is refused and the old end kept, but a start
// moved past the end is accepted and the end is cleared. No document is stored under "s1", because
// the test never saves.
TEST_F(SessionFormScreenTest, AStartAfterTheEndClearsTheEnd)
{
    SessionFormation s;
    s.id = "s1";
    s.debut = "2026-03-02";
    s.fin = "2026-03-30";
    ouvrir(s);
    // An end before the start is refused, with the end kept.
    dateChoisie = QDate(2026, 3, 1);
    screen->choisirFin();
    EXPECT_EQ(screen->fin(), "2026-03-30");
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->message(),
              "La fin de la promotion (2026-03-01) ne peut pas précéder son début (2026-03-02).");
    EXPECT_EQ(SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    dateChoisie = QDate(2026, 3, 2);
    screen->choisirFin();
    EXPECT_EQ(screen->fin(), "2026-03-02"); // a one-day session
    // The end is 2026-03-02 by now, so a start of 2026-04-06 passes it and empties it, and the
    // button goes back to its placeholder caption.
    dateChoisie = QDate(2026, 4, 6);
    screen->choisirDebut();
    EXPECT_EQ(screen->debut(), "2026-04-06");
    EXPECT_EQ(screen->fin(), "");
    EXPECT_EQ(enfant<QPushButton>("sessionFormFin")->text(), "Fin…");
}

TEST_F(SessionFormScreenTest, TheSlotDialogAddsAndReplaces)
{
    ouvrir(std::nullopt);
    // ajouterHoraire returns a task that stays pending while the dialog is open. The helper
    // therefore works the dialog first and awaits the task last; awaiting it earlier would block,
    // as nothing would be left to press a button.
    const auto ajouter = [&](const QString& jour, std::optional<QTime> fin, bool valider) {
        QCoro::Task<void> tache = screen->ajouterHoraire();
        QDialog* dialog = shownDialog("creneauDialog");
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>("creneauJour_" + jour)->click();
        // An empty value makes the time picker return nothing, and the dialog then keeps the end
        // it opened with. That is how the lundi slot comes out as 09:00 to 12:00 without any time
        // being chosen.
        heureChoisie = fin;
        dialog->findChild<QPushButton*>("creneauA")->click();
        if (fin) {
            EXPECT_EQ(dialog->findChild<QPushButton*>("creneauA")->text(), "À " + fin->toString("HH:mm"));
        }
        // Two calls use mardi and share this file name, so the picture that remains is the one
        // with 12:30.
        if (jour == "mardi")
            sfDialogShot(dialog, "session_form_creneau");
        dialog->findChild<QPushButton*>(valider ? "creneauAjouter" : "creneauAnnuler")->click();
        await(std::move(tache));
    };
    ajouter("mardi", QTime(11, 0), true);
    ajouter("lundi", std::nullopt, true);
    ajouter("mardi", QTime(12, 30), true); // same day and start: replaces
    ajouter("jeudi", QTime(10, 0), false); // cancelled
    // Four calls give two slots: mardi 12:30 replaced mardi 11:00, and the cancelled jeudi left no
    // trace. Lundi comes first although it was added second.
    const QList<Horaire> attendu{{"lundi", "09:00", "12:00"}, {"mardi", "09:00", "12:30"}};
    EXPECT_EQ(screen->horaires(), attendu);
    // The labels are collected in the order findChildren returns them and compared as a list, so
    // both their texts and their order must match horaires().
    QStringList puces;
    for (QLabel* l : screen->findChildren<QLabel*>("sessionFormCreneauTexte"))
        puces << l->text();
    EXPECT_EQ(puces, (QStringList{"Lundi 09:00 – 12:00", "Mardi 09:00 – 12:30"}));

    // The index refers to the sorted list, so 0 is the lundi slot even though mardi was added
    // first.
    screen->retirerHoraire(0);
    EXPECT_EQ(screen->horaires(), (QList<Horaire>{{"mardi", "09:00", "12:30"}}));

    // A slot ending before it begins stays in the dialog with its reason.
    QCoro::Task<void> tache = screen->ajouterHoraire();
    QDialog* dialog = shownDialog("creneauDialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog opens with a start of 09:00, so an end of 08:00 is out of order by one hour.
    heureChoisie = QTime(8, 0);
    dialog->findChild<QPushButton*>("creneauA")->click();
    dialog->findChild<QPushButton*>("creneauAjouter")->click();
    EXPECT_TRUE(dialog->isVisible());
    auto* erreur = dialog->findChild<QLabel*>("creneauErreur");
    ASSERT_NE(erreur, nullptr);
    EXPECT_TRUE(erreur->isVisible());
    EXPECT_EQ(erreur->text(), "L’heure de fin doit venir après l’heure de début.");
    sfDialogShot(dialog, "session_form_creneau_refus");
    // The refusal left the dialog open and the task pending; cancelling closes it so that the
    // await below can finish.
    dialog->findChild<QPushButton*>("creneauAnnuler")->click();
    await(std::move(tache));
    EXPECT_EQ(screen->horaires(), (QList<Horaire>{{"mardi", "09:00", "12:30"}}));
}

// creerSession accepts the reversed dates, so the form is the place where they are stopped. Each
// case opens a fresh form on the same document and must leave that document as it was.
TEST_F(SessionFormScreenTest, AReversedCalendarOrANegativePriceIsNotSaved)
{
    // Stored reversed before the check: saving says why and writes nothing.
    SessionFormation s;
    s.titre = "Couture";
    s.debut = "2026-03-30";
    s.fin = "2026-03-02";
    s.prix = 40;
    const QString id = await(data::FormationRepository("t1", cloud.documents()).creerSession(s));
    s.id = id;
    // The last two rows empty the end so that the calendar check passes and the price is reached.
    // "12.500" is refused because the point could separate thousands or decimals. Unlike lirePrix,
    // which turns unreadable text into 0, saving explains what is wrong with the amount.
    const struct {
        const char* prix;
        const char* fin;
        const char* attendu;
    } cases[] = {
        {"40", "2026-03-02", "La fin de la promotion (2026-03-02) ne peut pas précéder son début (2026-03-30)."},
        {"-50", "", "Prix : Le montant ne peut pas être négatif."},
        {"12.500", "", "Prix : Montant ambigu : « 12.500 ». Pour un nombre entier, écrivez 12500 ou 12 500 ; pour "
                       "des décimales, pas plus de 2 chiffres après la virgule."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prix);
        // Only the copy given to the form changes; the stored end stays 2026-03-02. A wrongly
        // accepted save in the last two cases would therefore show up as an empty end below.
        s.fin = QString::fromUtf8(c.fin);
        ouvrir(s);
        enfant<QLineEdit>("sessionFormPrix")->setText(QString::fromUtf8(c.prix));
        await(screen->enregistrer());
        ASSERT_NE(SnackBar::current(screen), nullptr);
        EXPECT_EQ(SnackBar::current(screen)->message(), QString::fromUtf8(c.attendu));
        // Wrapped in QByteArray to compare the characters; two plain const char pointers would be
        // compared by address.
        if (QByteArray(c.prix) == "-50") {
            // The window, so that the snack bar over it shows.
            auto* cadre = new QVBoxLayout(&host);
            cadre->setContentsMargins(0, 0, 0, 0);
            cadre->addWidget(screen);
            test::shootWidget(&host, "session_form_prix_refuse");
            // Deleting the layout does not delete the widget it managed, so the screen stays a
            // child of host and can still be used.
            delete cadre;
        }
        EXPECT_EQ(fermetures, 0);
        EXPECT_EQ(stocke(id).value("fin").toString(), "2026-03-02");
        EXPECT_DOUBLE_EQ(stocke(id).value("prix").toDouble(), 40);
        delete screen;
        // Cleared so that the fixture's destructor does not delete the same form again after the
        // last case.
        screen = nullptr;
    }
}

// A town stored on the session must stay selectable even when it is not among the branches;
// otherwise opening and saving an old session would change its town without a word.
TEST_F(SessionFormScreenTest, BranchesShowTheTownChoiceAndKeepAStoredOne)
{
    for (const char* nom : {"Goma", "Bukavu"})
        await(cloud.documents()->collection("tenants/t1/cities").add({{"name", QString::fromLatin1(nom)}}));
    SessionFormation s;
    s.id = "s1";
    s.ville = "Uvira"; // no longer a branch
    ouvrir(s);
    // The towns arrive after the form opens, so counting the entries any earlier could see an
    // incomplete list.
    villesChargees();
    auto* ville = enfant<QComboBox>("sessionFormVille");
    ASSERT_TRUE(ville->isVisibleTo(screen));
    QStringList entrees;
    for (int i = 0; i < ville->count(); ++i)
        entrees << ville->itemText(i);
    // Goma was written before Bukavu, so the branches are shown sorted and not in order of
    // arrival. The dash comes first and means no town.
    EXPECT_EQ(entrees, (QStringList{"—", "Bukavu", "Goma", "Uvira"}));
    EXPECT_EQ(ville->currentText(), "Uvira");
    EXPECT_EQ(screen->saisie().ville, "Uvira");
    ville->setCurrentIndex(0);
    // QComboBox emits activated only for a choice made by the user, and setCurrentIndex does not
    // count as one, so the signal is sent by hand.
    emit ville->activated(0);
    EXPECT_EQ(screen->saisie().ville, "");
    test::shootWidget(screen, "session_form_existante");
}

TEST_F(SessionFormScreenTest, WithoutBranchesNoTownChoiceAndTheStoredOneStays)
{
    SessionFormation s;
    s.id = "s1";
    s.ville = "Goma";
    ouvrir(s);
    villesChargees();
    // The combo box exists but is hidden. saisie() must then still give the stored town, although
    // the user has no means of seeing or changing it.
    EXPECT_FALSE(enfant<QComboBox>("sessionFormVille")->isVisibleTo(screen));
    EXPECT_EQ(screen->saisie().ville, "Goma");
}
