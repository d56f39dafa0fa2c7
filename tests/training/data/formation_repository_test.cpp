/*
 * Checks the training repository in three stages: the money summary of a session, the expansion of
 * weekly slots into dated classes, and storage on the embedded backend. The first two call static
 * functions on values built in memory, and the class dates also need a fixed time zone. The
 * storage tests write through the repository and read the raw documents back, to see what was
 * really stored. Much of their attention goes to the session's "inscrits" counter, which must
 * agree with the enrolments through repeats, removals and two devices acting at once.
 */
#include "training/data/formation_repository.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_error.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/stream_support.h"

#include "tests/support/local_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace zerya;
using data::FormationRepository;
using models::BilanSession;
using models::DepenseFormation;
using models::Horaire;
using models::Inscription;
using models::MontantsBilan;
using models::Seance;
using models::SessionFormation;
using models::StatutInscription;
using test::await;

namespace {

Inscription formationInscrit(StatutInscription statut, double convenu, double paye, QString devise = "USD")
{
    Inscription i;
    i.statut = statut;
    i.montantConvenu = convenu;
    i.montantPaye = paye;
    i.devise = std::move(devise);
    return i;
}

DepenseFormation formationDepense(double montant, QString devise = "USD")
{
    DepenseFormation d;
    d.montant = montant;
    d.devise = std::move(devise);
    return d;
}

// The texts carry no offset, so Qt reads them as local time. Their meaning therefore depends on
// the zone in force when this is called.
QDateTime formationLocal(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Reduces each class to "date start", such as "2026-03-02 08:00", so one comparison covers the
// days, the slots and their order.
QStringList formationJours(const QList<Seance>& seances)
{
    QStringList out;
    for (const Seance& s : seances)
        out.append(s.date + u' ' + s.de);
    return out;
}

} // namespace

// Summary --------------------------------------------------------------------------------

TEST(FormationBilanTest, EachStatusCountsAsItOwes)
{
    // The three amounts are paid, still due and spent. Someone who dropped out keeps the 40 paid
    // but no longer owes the other 60; a graduate still owes the 60, yet neither counts as active.
    const struct {
        StatutInscription statut;
        MontantsBilan attendu;
        int actifs;
    } cases[] = {
        {StatutInscription::preinscrit, {40, 60, 0}, 1},
        {StatutInscription::inscrit, {40, 60, 0}, 1},
        {StatutInscription::abandonne, {40, 0, 0}, 0},
        {StatutInscription::diplome, {40, 60, 0}, 0},
    };
    for (const auto& c : cases) {
        const BilanSession b = FormationRepository::bilan({formationInscrit(c.statut, 100, 40)}, {});
        EXPECT_EQ(b.en("USD"), c.attendu) << models::code(c.statut).toStdString();
        EXPECT_EQ(b.inscritsActifs, c.actifs) << models::code(c.statut).toStdString();
    }
    // Paid beyond the agreed amount owes nothing, never a negative amount.
    EXPECT_EQ(FormationRepository::bilan({formationInscrit(StatutInscription::inscrit, 100, 130)}, {}).en("USD"),
              (MontantsBilan{130, 0, 0}));
    EXPECT_EQ(FormationRepository::bilan({}, {}), BilanSession{});
}

TEST(FormationBilanTest, CurrenciesAreNeverAddedTogether)
{
    // In dollars, paid is 40 + 0.1 = 40.1, due is 60 + 0.2 = 60.2 and spent is 30 + 0.2 = 30.2.
    // The small amounts are there because 0.3 - 0.1 is not exactly 0.2 in binary floating point.
    const BilanSession b = FormationRepository::bilan(
        {formationInscrit(StatutInscription::inscrit, 100, 40), formationInscrit(StatutInscription::inscrit, 0.3, 0.1),
         formationInscrit(StatutInscription::inscrit, 50000, 20000, "CDF")},
        {formationDepense(30), formationDepense(0.2), formationDepense(15000, "CDF"), formationDepense(5, "EUR")});
    // A currency met in an expense alone is listed too, as EUR is here, and the codes come sorted.
    EXPECT_EQ(b.devises(), (QStringList{"CDF", "EUR", "USD"}));
    EXPECT_EQ(b.en("USD"), (MontantsBilan{40.1, 60.2, 30.2}));
    EXPECT_EQ(b.en("CDF"), (MontantsBilan{20000, 30000, 15000}));
    EXPECT_EQ(b.en("EUR"), (MontantsBilan{0, 0, 5}));
    // Nothing was paid in euros, so there is no income to divide by and the rate is absent rather
    // than zero.
    EXPECT_EQ(b.en("EUR").tauxMarge(), std::nullopt);
    // (20000 - 15000) / 20000 gives 25, a percentage and not a fraction.
    EXPECT_EQ(b.en("CDF").tauxMarge(), 25.0);
    // People, unlike amounts, are counted across currencies.
    EXPECT_EQ(b.inscritsActifs, 3);
}

// Classes ----------------------------------------------------------------------------------

namespace {

// Paris, whose clocks go forward on 29 March and back on 25 October 2026.
class FormationSeancesTest : public ::testing::Test {
protected:
    // Empty dates stand for a session without a start or an end, which leaves the requested period
    // as the sole limit.
    static SessionFormation avec(QList<Horaire> horaires, QString debut = {}, QString fin = {})
    {
        SessionFormation s;
        s.horaires = std::move(horaires);
        s.debut = std::move(debut);
        s.fin = std::move(fin);
        return s;
    }

private:
    // Held as a member so that the zone is in place before a test body builds its local times.
    const test::LocalZone m_paris{"Europe/Paris"};
};

} // namespace

TEST_F(FormationSeancesTest, ClassesFollowTheDatesAndSlots)
{
    const QList<Horaire> lundis{{"lundi", "08:00", "10:00"}, {"lundi", "14:00", "16:00"}};
    const QList<Horaire> mercredi{{"mercredi", "09:00", "11:00"}};
    // Both bounds count as whole days. A period ending on 18 March at 08:00 still includes that
    // day's 09:00 class, and one ending on Monday at midnight includes both Monday classes. A
    // start date that cannot be read is ignored, and a weekday that does not match exactly, such
    // as "Lundi ", yields no class instead of an error.
    const struct {
        const char* what;
        SessionFormation session;
        const char* du;
        const char* au;
        QStringList attendu;
    } cases[] = {
        {"within its dates", avec(lundis, "2026-03-02", "2026-03-09"), "2026-02-20T00:00:00", "2026-03-20T00:00:00",
         {"2026-03-02 08:00", "2026-03-02 14:00", "2026-03-09 08:00", "2026-03-09 14:00"}},
        {"without dates", avec(mercredi), "2026-03-01T00:00:00", "2026-03-31T23:59:00",
         {"2026-03-04 09:00", "2026-03-11 09:00", "2026-03-18 09:00", "2026-03-25 09:00"}},
        {"a start as a date-time", avec(mercredi, "2026-03-10T00:00:00"), "2026-03-01T00:00:00",
         "2026-03-31T23:59:00", {"2026-03-11 09:00", "2026-03-18 09:00", "2026-03-25 09:00"}},
        {"an unreadable start", avec(mercredi, "bientôt"), "2026-03-10T12:00:00", "2026-03-18T08:00:00",
         {"2026-03-11 09:00", "2026-03-18 09:00"}},
        {"to before the day of from", avec(lundis), "2026-03-02T10:00:00", "2026-03-01T23:59:00", {}},
        {"to at midnight of a Monday", avec(lundis), "2026-03-01T12:00:00", "2026-03-02T00:00:00",
         {"2026-03-02 08:00", "2026-03-02 14:00"}},
        {"no slot", avec({}), "2026-03-01T00:00:00", "2026-03-31T00:00:00", {}},
        {"an unknown weekday", avec({{"Lundi ", "08:00", "10:00"}}), "2026-03-01T00:00:00",
         "2026-03-31T00:00:00", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formationJours(FormationRepository::seances(c.session, formationLocal(c.du), formationLocal(c.au))),
                  c.attendu)
            << c.what;
}

TEST_F(FormationSeancesTest, DaysAcrossAClockChangeComeOnceEach)
{
    // One slot on each weekday makes a skipped day show as a gap and a repeated one as a
    // duplicate.
    QList<Horaire> chaqueJour;
    for (const char* jour : {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"})
        chaqueJour.append({QString::fromLatin1(jour), "18:00", "20:00"});
    const SessionFormation session = avec(chaqueJour);

    // Back: 25 October lasts 25 hours.
    const QList<Seance> octobre = FormationRepository::seances(session, formationLocal("2026-10-24T00:00:00"),
                                                               formationLocal("2026-10-27T00:00:00"));
    // Adding 24 hours at a time would fail here: from midnight on the 25th it reaches 23:00 on the
    // same day, which would then come twice.
    EXPECT_EQ(formationJours(octobre),
              (QStringList{"2026-10-24 18:00", "2026-10-25 18:00", "2026-10-26 18:00", "2026-10-27 18:00"}));
    EXPECT_EQ(octobre.at(1).jour, "dimanche");
    EXPECT_EQ(octobre.at(2).jour, "lundi");

    // Forward: 29 March lasts 23 hours; the Monday at midnight is still in.
    const QList<Seance> mars = FormationRepository::seances(session, formationLocal("2026-03-28T00:00:00"),
                                                            formationLocal("2026-03-30T00:00:00"));
    // In the other direction, 24 hours after midnight on the 29th is 01:00 on the 30th, past the
    // upper bound, and the Monday would be lost.
    EXPECT_EQ(formationJours(mars), (QStringList{"2026-03-28 18:00", "2026-03-29 18:00", "2026-03-30 18:00"}));
}

// Against the embedded backend ------------------------------------------------------------

namespace {

class FormationRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    // Reads from the server source, so the result is what the backend holds and not a device's
    // local copy.
    QVariantMap stored(const QString& path) const
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server)).data;
    }
    bool exists(const QString& path) const
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server)).exists;
    }
    // A missing counter also reads as 0, so tests that expect 0 do not tell it from a stored zero.
    qint64 inscrits(const QString& sessionId) const
    {
        return stored("sessions/" + sessionId).value("inscrits").toLongLong();
    }
    QString nouvelleSession() const
    {
        SessionFormation s;
        s.titre = "Couture";
        s.debut = "2026-03-02";
        return await(repository.creerSession(s));
    }
    // The phone matters most here: together with the session it forms the enrolment's id, and an
    // empty one changes how the enrolment is identified.
    static Inscription formulaire(const QString& sessionId, const QString& nom, const QString& phone)
    {
        Inscription i;
        i.sessionId = sessionId;
        i.sessionTitre = "Couture";
        i.nom = nom;
        i.phone = phone;
        i.statut = StatutInscription::inscrit;
        i.montantConvenu = 300;
        i.source = "manuel";
        return i;
    }

    // Must stay declared before the repository, whose initialiser already calls cloud.documents().
    test::CloudFixture cloud;
    FormationRepository repository{QStringLiteral("t1"), cloud.documents()};
};

} // namespace

TEST_F(FormationRepositoryTest, EnrollingTheSameNumberAgainKeepsOneEnrolmentAndItsPayments)
{
    const QString s = nouvelleSession();
    EXPECT_EQ(inscrits(s), 0);
    await(repository.inscrire(formulaire(s, "Awa", "243810000001")));
    // The id is the session and the phone joined by two underscores, which is how a second form
    // with the same number lands on the same document.
    const QString id = s + "__243810000001";
    await(repository.encaisser(id, 30));
    await(repository.encaisser(id, 50));
    // Set outside the enrolment form, so the second form arrives with this field empty and must
    // not erase it.
    await(repository.majInscription(id, {{"conversationId", "c1"}}));
    const QVariantMap avant = stored("inscriptions/" + id);

    // The new form replaces the name, the status and the agreed amount. The 30 + 50 = 80 already
    // paid, the conversation, the first source and the enrolment time must survive, and the
    // counter must stay at 1.
    Inscription encore = formulaire(s, "Awa Mbuyi", "243810000001");
    encore.statut = StatutInscription::preinscrit;
    encore.montantConvenu = 250;
    encore.source = "web";
    await(repository.inscrire(encore));

    const Inscription relue = Inscription::fromMap(id, stored("inscriptions/" + id));
    EXPECT_EQ(relue.nom, "Awa Mbuyi");
    EXPECT_EQ(relue.statut, StatutInscription::preinscrit);
    EXPECT_EQ(relue.montantConvenu, 250.0);
    EXPECT_EQ(relue.montantPaye, 80.0);
    EXPECT_EQ(relue.conversationId, "c1");
    EXPECT_EQ(relue.source, "manuel");
    EXPECT_EQ(stored("inscriptions/" + id).value("inscritLe"), avant.value("inscritLe"));
    EXPECT_TRUE(stored("inscriptions/" + id).value("dernierPaiementAt").isValid());
    EXPECT_EQ(inscrits(s), 1);
    EXPECT_EQ(test::firstValue(repository.inscriptions(s)).size(), 1);
}

TEST_F(FormationRepositoryTest, WithoutAPhoneEachEnrolmentIsItsOwn)
{
    // Without a number there is nothing to recognise a person by, so two forms with the same name
    // give two documents with different ids and a count of 2.
    const QString s = nouvelleSession();
    await(repository.inscrire(formulaire(s, "Ben", "")));
    await(repository.inscrire(formulaire(s, "Ben", "")));
    EXPECT_EQ(inscrits(s), 2);
    const QList<Inscription> liste = test::firstValue(repository.inscriptions(s));
    ASSERT_EQ(liste.size(), 2);
    EXPECT_NE(liste.at(0).id, liste.at(1).id);
    EXPECT_TRUE(liste.at(0).inscritLe.has_value());
}

TEST_F(FormationRepositoryTest, RemovalAndCollectionKeepTheCountRight)
{
    const QString s = nouvelleSession();
    await(repository.inscrire(formulaire(s, "Awa", "1")));
    await(repository.inscrire(formulaire(s, "Ben", "2")));
    EXPECT_EQ(inscrits(s), 2);

    await(repository.encaisser(s + "__1", 30));
    await(repository.encaisser(s + "__1", 50));
    EXPECT_EQ(stored("inscriptions/" + s + "__1").value("montantPaye").toDouble(), 80.0);
    // Payments rewrite the enrolment but must leave the session's counter alone.
    EXPECT_EQ(inscrits(s), 2);

    await(repository.retirerInscription(s + "__1", s));
    EXPECT_FALSE(exists("inscriptions/" + s + "__1"));
    EXPECT_EQ(inscrits(s), 1);
    // Removed already (by another device): the count falls once only.
    await(repository.retirerInscription(s + "__1", s));
    EXPECT_EQ(inscrits(s), 1);

    // A payment on the removed enrolment fails and leaves no stray enrolment.
    EXPECT_THROW(await(repository.encaisser(s + "__1", 10)), cloud::FirestoreException);
    EXPECT_FALSE(exists("inscriptions/" + s + "__1"));
    EXPECT_EQ(inscrits(s), 1);

    // Enrolled again after the removal: a new enrolment, counted again.
    await(repository.inscrire(formulaire(s, "Awa", "1")));
    EXPECT_EQ(inscrits(s), 2);
    // Nothing of the removed enrolment comes back: its 80 paid are gone and the new one starts
    // from zero.
    EXPECT_EQ(stored("inscriptions/" + s + "__1").value("montantPaye").toDouble(), 0.0);
}

TEST_F(FormationRepositoryTest, SavingASessionNeverTouchesItsCount)
{
    const QString s = nouvelleSession();
    await(repository.inscrire(formulaire(s, "Awa", "1")));
    std::optional<SessionFormation> session = test::firstValue(repository.session(s));
    ASSERT_TRUE(session.has_value());
    SessionFormation modifiee = *session;
    modifiee.titre = "Couture avancée";
    // Imitates an editor holding an old copy of the session. The save must write the title and
    // leave the stored counter at 1, or enrolments made meanwhile would vanish from the count.
    modifiee.inscrits = 0;
    await(repository.majSession(modifiee));
    EXPECT_EQ(inscrits(s), 1);
    EXPECT_EQ(stored("sessions/" + s).value("titre"), "Couture avancée");
    EXPECT_TRUE(stored("sessions/" + s).value("majAt").isValid());
    // An unknown id delivers an empty optional as its first value, not an error.
    EXPECT_FALSE(test::firstValue(repository.session("absente")).has_value());
}

TEST_F(FormationRepositoryTest, ListsComeInTheirOrder)
{
    // Writes past the repository, so that documents can lack fields which it might fill in.
    const auto put = [this](const QString& path, const QVariantMap& data) {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data));
    };
    put("sessions/a", {{"titre", "A"}, {"debut", "2026-01-05"}});
    put("sessions/b", {{"titre", "B"}, {"debut", "2026-03-02"}});
    put("sessions/c", {{"titre", "C"}, {"debut", ""}});
    put("sessions/d", {{"titre", "D sans début"}});
    QStringList titres;
    for (const SessionFormation& s : test::firstValue(repository.sessions()))
        titres.append(s.titre);
    // Latest start first. An empty start still sorts, after the real dates, while "d" has no such
    // field and is left out, because a query ordered by a field skips documents without it.
    EXPECT_EQ(titres, (QStringList{"B", "A", "C"}));

    put("inscriptions/x1", {{"sessionId", "b"}, {"nom", "zoé"}});
    put("inscriptions/x2", {{"sessionId", "b"}, {"nom", "Awa"}});
    put("inscriptions/x3", {{"sessionId", "b"}, {"nom", "Émile"}});
    put("inscriptions/x4", {{"sessionId", "a"}, {"nom", "Ben"}});
    QStringList noms;
    for (const Inscription& i : test::firstValue(repository.inscriptions("b")))
        noms.append(i.nom);
    EXPECT_EQ(noms, (QStringList{"Awa", "zoé", "Émile"})); // character codes: accents after "z"
    EXPECT_EQ(test::firstValue(repository.toutesInscriptions()).size(), 4);

    DepenseFormation d;
    d.sessionId = "b";
    d.libelle = "Salle";
    d.montant = 40;
    d.date = "2026-03-01";
    await(repository.ajouterDepense(d));
    // The same object is saved twice with another date, which must add a second expense and not
    // replace the first.
    d.date = "2026-03-05";
    await(repository.ajouterDepense(d));
    const QList<DepenseFormation> depenses = test::firstValue(repository.depenses("b"));
    ASSERT_EQ(depenses.size(), 2);
    EXPECT_EQ(depenses.at(0).date, "2026-03-05");
    EXPECT_TRUE(depenses.at(0).at.has_value());
    await(repository.supprimerDepense(depenses.at(0).id));
    EXPECT_EQ(test::firstValue(repository.toutesDepenses()).size(), 1);
}

TEST_F(FormationRepositoryTest, ARollCallReplacesTheFormerList)
{
    await(repository.pointer("s1", "2026-03-02", "08:30", {"i1", "i2", "i3"}, "Awa"));
    // Same session, date and time, hence the same sheet: the list becomes {i2} and is not merged
    // with the three names before it. The colon is dropped from the time in the id, "08:30" giving
    // "0830".
    await(repository.pointer("s1", "2026-03-02", "08:30", {"i2"}, "Ben"));
    // A roll call with nobody present is still stored, so it can be told from one that was never
    // made.
    await(repository.pointer("s1", "2026-03-09", "08:30", {}, "Ben"));
    const QList<models::Presence> feuilles = test::firstValue(repository.presences("s1"));
    ASSERT_EQ(feuilles.size(), 2);
    EXPECT_EQ(feuilles.at(0).date, "2026-03-09");
    EXPECT_TRUE(feuilles.at(0).presents.isEmpty());
    EXPECT_EQ(feuilles.at(1).id, "s1__2026-03-02__0830");
    EXPECT_EQ(feuilles.at(1).presents, (QSet<QString>{"i2"}));
    EXPECT_EQ(feuilles.at(1).par, "Ben");
}

TEST_F(FormationRepositoryTest, SettingsReadAsDefaultsUntilSaved)
{
    // No settings document exists yet, and reading it gives the default values rather than an
    // error.
    EXPECT_EQ(test::firstValue(repository.config()), models::ConfigFormation{});
    models::ConfigFormation config;
    config.rappelsActifs = true;
    config.rappelCanal = "les_deux";
    config.rappelHeures = 48;
    await(repository.enregistrerConfig(config));
    EXPECT_EQ(test::firstValue(repository.config()), config);
    EXPECT_EQ(stored("automations/formation").size(), 4);
}

TEST_F(FormationRepositoryTest, ADocumentOfTheWrongKindFailsOnlyItsSnapshot)
{
    await(cloud.documents()->doc("tenants/t1/sessions/s1").set({{"titre", "A"}, {"debut", "2026-03-02"},
                                                                 {"capacite", "douze"}}));
    // Optional, so that "no list was delivered" can be told from "an empty list was delivered".
    std::optional<QList<SessionFormation>> vu;
    bool echec = false;
    // One subscription serves the whole test: the second half relies on it still delivering after
    // the error.
    Subscription sub = repository.sessions().listen([&](const QList<SessionFormation>& v) { vu = v; },
                                                    [&](std::exception_ptr) { echec = true; });
    test::waitUntil([&] { return echec; });
    EXPECT_TRUE(echec);
    EXPECT_FALSE(vu.has_value());

    // With the capacity stored as a number the document reads again, and the list arrives without
    // a new call to listen().
    await(cloud.documents()->doc("tenants/t1/sessions/s1").set({{"titre", "A"}, {"debut", "2026-03-02"},
                                                                 {"capacite", qint64(12)}}));
    test::waitUntil([&] { return vu.has_value(); });
    ASSERT_TRUE(vu.has_value());
    EXPECT_EQ(vu->value(0).capacite, 12);
}

TEST_F(FormationRepositoryTest, TwoDevicesEnrollingTheSameNumberAtOnceCountOne)
{
    const QString s = nouvelleSession();
    const std::unique_ptr<test::CloudDevice> autre = cloud.addDevice();
    autre->signIn(cloud.createUser(QStringLiteral("agent")));
    // A second repository on the same workspace but with the other device's documents, so both
    // calls below aim at one enrolment.
    const FormationRepository ailleurs(QStringLiteral("t1"), autre->documents);

    // Both started before either ends: each reads "no enrolment yet".
    QCoro::Task<void> ici = repository.inscrire(formulaire(s, "Awa", "7"));
    QCoro::Task<void> la = ailleurs.inscrire(formulaire(s, "Awa", "7"));
    await(std::move(ici));
    await(std::move(la));
    EXPECT_EQ(inscrits(s), 1);

    // Removal meets the same race: both devices may see the enrolment present, yet the counter
    // must go from 1 to 0 and not to -1.
    QCoro::Task<void> retrait = repository.retirerInscription(s + "__7", s);
    QCoro::Task<void> retraitLa = ailleurs.retirerInscription(s + "__7", s);
    await(std::move(retrait));
    await(std::move(retraitLa));
    EXPECT_EQ(inscrits(s), 0);
}
