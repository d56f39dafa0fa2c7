/*
 * Checks how the training records are read from stored maps and written back, and the small values
 * computed from them. Reading through fromMap is lenient about absent keys, which take defaults,
 * and about some conversions, but a value of the wrong kind throws FormatError. Writing through
 * toMap leaves out the id, and for a session the enrolment count as well, so a round trip has to
 * supply them again. The tests share no state and need no store, as they work on maps and plain
 * structs.
 */
#include "training/models/bilan_session.h"
#include "training/models/config_formation.h"
#include "training/models/depense_formation.h"
#include "training/models/inscription.h"
#include "training/models/presence_formation.h"
#include "training/models/session_formation.h"

#include "common/models/record_reading.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::models;

TEST(FormationRecordsTest, SessionReadsTolerantly)
{
    // Mixes values that need converting with keys that are absent. The number 12 becomes the title
    // "12", the plain text "lundi" is skipped because a timetable entry must be a map, and "Mardi"
    // is lowered to "mardi". 12.9 places are cut to 12, not rounded to 13. The missing currency
    // gives "USD", and a stored null leaves enrolment open.
    const SessionFormation s = SessionFormation::fromMap(
        "s1", {{"titre", qint64(12)},
               {"statut", "en_cours"},
               {"mode", "continu"},
               {"horaires", QVariantList{"lundi", QVariantMap{{"jour", "Mardi"}, {"de", "08:30"}, {"a", "10:00"}}}},
               {"capacite", 12.9},
               {"prix", qint64(150)},
               {"inscrits", qint64(3)},
               {"inscriptionOuverte", QVariant::fromValue(nullptr)}});
    EXPECT_EQ(s.id, "s1");
    EXPECT_EQ(s.titre, "12");
    EXPECT_EQ(s.statut, StatutSession::enCours);
    EXPECT_EQ(s.mode, ModeFormation::continu);
    EXPECT_EQ(s.horaires, (QList<Horaire>{{"mardi", "08:30", "10:00"}}));
    EXPECT_EQ(s.capacite, 12);
    EXPECT_EQ(s.prix, 150.0);
    EXPECT_EQ(s.devise, "USD");
    EXPECT_TRUE(s.inscriptionOuverte);

    // An empty map must give the same record as a fresh one with its id set, which keeps the
    // reading defaults and the member defaults in step.
    SessionFormation vierge;
    vierge.id = "x";
    EXPECT_EQ(SessionFormation::fromMap("x", {}), vierge);
}

TEST(FormationRecordsTest, StoredCodesReadAsTheirValues)
{
    // Each text goes through all three readers, so a code known to one of them shows up as unknown
    // to the others. Unknown text falls back to brouillon, session and preinscrit. The match is
    // exact: "enCours" is the name of the enumerator, not the stored code, and "Continu" fails on
    // its capital.
    const struct {
        QString stored;
        StatutSession statut;
        ModeFormation mode;
        StatutInscription inscription;
    } cases[] = {
        {"en_cours", StatutSession::enCours, ModeFormation::session, StatutInscription::preinscrit},
        {"enCours", StatutSession::brouillon, ModeFormation::session, StatutInscription::preinscrit},
        {"continu", StatutSession::brouillon, ModeFormation::continu, StatutInscription::preinscrit},
        {"Continu", StatutSession::brouillon, ModeFormation::session, StatutInscription::preinscrit},
        {"annulee", StatutSession::annulee, ModeFormation::session, StatutInscription::preinscrit},
        {"diplome", StatutSession::brouillon, ModeFormation::session, StatutInscription::diplome},
        {"abandonne", StatutSession::brouillon, ModeFormation::session, StatutInscription::abandonne},
        {"", StatutSession::brouillon, ModeFormation::session, StatutInscription::preinscrit},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statutSessionDepuis(c.stored), c.statut) << c.stored.toStdString();
        EXPECT_EQ(modeFormationDepuis(c.stored), c.mode) << c.stored.toStdString();
        EXPECT_EQ(statutInscriptionDepuis(c.stored), c.inscription) << c.stored.toStdString();
    }
    EXPECT_EQ(code(StatutSession::enCours), "en_cours");
    EXPECT_EQ(libelle(StatutSession::terminee), "Terminée");
    EXPECT_EQ(libelle(ModeFormation::continu), "Inscriptions au fil de l'eau");
    EXPECT_EQ(icone(StatutInscription::diplome) + libelle(StatutInscription::diplome), "🎓Diplômé");
}

TEST(FormationRecordsTest, OpenUnlessExactlyFalseRemindersOnlyWhenExactlyTrue)
{
    // The two flags lean opposite ways when the stored value is not a real boolean: enrolment
    // stays open and reminders stay off. The text "false" therefore does not close enrolment, and
    // neither the text "true" nor the number 1 turns reminders on.
    const struct {
        QVariant stored;
        bool ouverte;
        bool rappels;
    } cases[] = {
        {QVariant(), true, false},
        {QVariant(false), false, false},
        {QVariant(true), true, true},
        {QVariant::fromValue(nullptr), true, false},
        {QVariant("false"), true, false},
        {QVariant("true"), true, false},
        {QVariant(qint64(0)), true, false},
        {QVariant(qint64(1)), true, false},
    };
    for (const auto& c : cases) {
        QVariantMap session;
        QVariantMap config;
        // An invalid QVariant stands for an absent key, so nothing is inserted. A stored null is a
        // separate case and does go into the maps.
        if (c.stored.isValid()) {
            session.insert("inscriptionOuverte", c.stored);
            config.insert("rappelsActifs", c.stored);
        }
        const std::string what = c.stored.toString().toStdString();
        EXPECT_EQ(SessionFormation::fromMap("s", session).inscriptionOuverte, c.ouverte) << what;
        EXPECT_EQ(ConfigFormation::fromMap(config).rappelsActifs, c.rappels) << what;
    }
}

TEST(FormationRecordsTest, AValueOfTheWrongKindFailsTheDocument)
{
    const QVariantMap map{{"a", 1}};
    // Leniency does not run both ways: a number can be read as text, as the title shows in
    // SessionReadsTolerantly, but the text "12" is refused as a number. Dates accept neither text
    // nor a plain number, and lists accept neither a map nor a single text. The calls are wrapped
    // in functions so that they run inside EXPECT_THROW.
    const struct {
        const char* what;
        std::function<void()> read;
    } cases[] = {
        {"capacite text", [] { SessionFormation::fromMap("s", {{"capacite", "12"}}); }},
        {"prix text", [] { SessionFormation::fromMap("s", {{"prix", "10"}}); }},
        {"horaires map", [map] { SessionFormation::fromMap("s", {{"horaires", map}}); }},
        {"montantPaye text", [] { Inscription::fromMap("i", {{"montantPaye", "30"}}); }},
        {"inscritLe text", [] { Inscription::fromMap("i", {{"inscritLe", "2026-03-02"}}); }},
        {"inscritLe number", [] { Inscription::fromMap("i", {{"inscritLe", qint64(17)}}); }},
        {"presents text", [] { Presence::fromMap("p", {{"presents", "i1"}}); }},
        {"at text", [] { Presence::fromMap("p", {{"at", "hier"}}); }},
        {"montant bool", [] { DepenseFormation::fromMap("d", {{"montant", true}}); }},
        {"rappelHeures text", [] { ConfigFormation::fromMap(QVariantMap{{"rappelHeures", "24"}}); }},
    };
    for (const auto& c : cases)
        EXPECT_THROW(c.read(), FormatError) << c.what;
}

TEST(FormationRecordsTest, EnrolmentSheetExpenseAndSettingsDefaults)
{
    const Inscription i = Inscription::fromMap("s1__243810", {{"montantConvenu", qint64(300)}, {"statut", "inscrit"}});
    EXPECT_EQ(i.devise, "USD");
    EXPECT_EQ(i.montantConvenu, 300.0);
    EXPECT_EQ(i.statut, StatutInscription::inscrit);
    EXPECT_FALSE(i.inscritLe.has_value());

    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1772438400000, Qt::UTC);
    // Numbers become text and the set merges duplicates: 17 and 17.0 both give "17", so four
    // entries leave two.
    const Presence p = Presence::fromMap("p", {{"presents", QVariantList{qint64(17), "i1", "i1", 17.0}}, {"at", at}});
    EXPECT_EQ(p.presents, (QSet<QString>{"17", "i1"}));
    EXPECT_EQ(p.at, at.toLocalTime());

    const DepenseFormation d = DepenseFormation::fromMap("d", {{"montant", 12.5}});
    EXPECT_EQ(d.categorie, "autre");
    EXPECT_EQ(d.devise, "USD");
    EXPECT_EQ(libelleCategorieDepense("salle"), "Salle / loyer");
    // An unknown category code still gets a label, the same word as the default category.
    EXPECT_EQ(libelleCategorieDepense("inconnue"), "Autre");

    // No document at all gives the full set of defaults, and 48.7 hours are cut to 48 as the
    // capacity is.
    EXPECT_EQ(ConfigFormation::fromMap(std::nullopt), (ConfigFormation{ModeFormation::session, false, "whatsapp", 24}));
    EXPECT_EQ(ConfigFormation::fromMap(QVariantMap{{"mode", "continu"}, {"rappelHeures", 48.7}}).rappelHeures, 48);
}

TEST(FormationRecordsTest, MapsHoldTheirKeysAndNeverTheCount)
{
    SessionFormation s;
    s.id = "s1";
    s.titre = "Couture";
    s.statut = StatutSession::enCours;
    s.horaires = {{"lundi", "08:00", "10:00"}};
    s.capacite = 20;
    s.prix = 150;
    s.inscrits = 7;
    const QVariantMap stored = s.toMap();
    // A QVariantMap returns its keys sorted, so the expected lists here and below must be
    // alphabetical. Neither "id" nor "inscrits" is among them.
    EXPECT_EQ(stored.keys(),
              (QStringList{"capacite", "debut", "description", "devise", "fin", "formateur", "horaires",
                           "inscriptionOuverte", "lieu", "mode", "pageTexte", "pageTitre", "prix", "rappelTexte",
                           "statut", "titre", "ville"}));
    EXPECT_EQ(stored.value("statut"), "en_cours");
    EXPECT_EQ(stored.value("horaires"),
              (QVariantList{QVariantMap{{"jour", "lundi"}, {"de", "08:00"}, {"a", "10:00"}}}));
    // The count is put back by hand because the map does not carry it; without this line the
    // records would differ, 0 against 7.
    SessionFormation relue = SessionFormation::fromMap("s1", stored);
    relue.inscrits = 7;
    EXPECT_EQ(relue, s);

    SessionFormation modifiee = s;
    modifiee.id = "autre";
    modifiee.inscrits = 0;
    modifiee.titre = "Broderie";
    // Editable values come from the argument, while the id and the count stay those of s. An
    // edited copy therefore cannot move to another document or reset the count to 0.
    const SessionFormation copie = s.copyWith(modifiee);
    EXPECT_EQ(copie.titre, "Broderie");
    EXPECT_EQ(copie.id, "s1");
    EXPECT_EQ(copie.inscrits, 7);

    Inscription i;
    i.sessionId = "s1";
    i.nom = "Awa";
    i.statut = StatutInscription::diplome;
    i.montantPaye = 30;
    const QVariantMap ins = i.toMap();
    EXPECT_EQ(ins.size(), 14);
    // The enrolment date was not set, and the map holds no key for it instead of a null.
    EXPECT_FALSE(ins.contains("inscritLe"));
    EXPECT_EQ(ins.value("statut"), "diplome");
    EXPECT_EQ(Inscription::fromMap("", ins), i);

    DepenseFormation d;
    d.libelle = "Salle";
    d.montant = 40;
    EXPECT_EQ(d.toMap().keys(), (QStringList{"categorie", "date", "devise", "libelle", "montant", "par", "sessionId"}));
    EXPECT_EQ(ConfigFormation{}.toMap(), (QVariantMap{{"mode", "session"},
                                                      {"rappelsActifs", false},
                                                      {"rappelCanal", "whatsapp"},
                                                      {"rappelHeures", qint64(24)}}));
}

TEST(FormationRecordsTest, PlacesLeftStayWithinTheCapacity)
{
    // -1 means that no capacity is set, which differs from 0, a full session. With a capacity, the
    // result is held between 0 and that capacity: 12 enrolled for 10 gives 0, not -2, and a count
    // of -2 gives 10, not 12.
    const struct {
        qint64 capacite;
        qint64 inscrits;
        qint64 places;
    } cases[] = {{0, 5, -1}, {-3, 0, -1}, {10, 4, 6}, {10, 12, 0}, {10, -2, 10}, {1, 0, 1}};
    for (const auto& c : cases) {
        SessionFormation s;
        s.capacite = c.capacite;
        s.inscrits = c.inscrits;
        EXPECT_EQ(s.placesRestantes(), c.places) << c.capacite << "/" << c.inscrits;
    }
}

TEST(FormationRecordsTest, MarginRate)
{
    // The rate is the margin over what came in: (200 - 250) / 200 = -25 %. Without receipts there
    // is no rate, even when money was spent.
    const struct {
        double encaisse;
        double depense;
        std::optional<double> taux;
    } cases[] = {{200, 250, -25.0}, {200, 50, 75.0}, {0, 100, std::nullopt}, {0, 0, std::nullopt}, {80, 0, 100.0}};
    for (const auto& c : cases) {
        MontantsBilan m;
        m.encaisse = c.encaisse;
        m.depense = c.depense;
        EXPECT_EQ(m.tauxMarge(), c.taux) << c.encaisse << "/" << c.depense;
    }
}

TEST(FormationRecordsTest, DocumentIdentifiers)
{
    // The identifier is built from its parts, so the same session and second part lead to the same
    // document. An empty second part gives an empty identifier instead of "s1__". In the
    // attendance identifier the time loses its colon.
    EXPECT_EQ(Inscription::identifiant("s1", "243810000000"), "s1__243810000000");
    EXPECT_EQ(Inscription::identifiant("s1", ""), "");
    EXPECT_EQ(Presence::identifiant("s1", "2026-03-02", "08:30"), "s1__2026-03-02__0830");
}
