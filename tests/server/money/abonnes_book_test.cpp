/*
 * Feeds one backend a seeded random run of subscribers, plans, payments and alert settings, and
 * compares what the server functions answer with what the ui::abo functions compute from the same
 * stored documents. Writes go straight to the backend; after every ninth step the test reads all
 * records through device(), derives the expected list, sums and table, and asks an embedded server
 * for its own. Both sides get the same day and period, so a difference comes from the working out
 * and not from the input. A second, short test covers which callers and arguments are refused.
 */
#include "tests/server/server_fixture.h"

#include "subscribers/ui/abonnements_calculs.h"

#include <QRandomGenerator>

#include <algorithm>

namespace zerya::test {
namespace {

using ui::abo::FiltreAbonnes;

// Gives each test two workspaces; the subscriber data written and read here all lies under t1.
class AbonnesBookTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        makeTwoWorkspaces();
    }

    // What the device works out from every record, as when it reads them all.
    struct Device {
        // Rows from lignesActives, the common input of the expected list, the figures and the
        // per-plan table.
        QList<ui::abo::LigneAbonne> lignes;
    };
    // Reads subscribers, plans and the setting inside one runSync call and returns the rows by
    // value, so the result stays as it was while later steps write more.
    Device device(const QDate& jour)
    {
        return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
            // Whole collection of t1, with no filter, order or limit; the sort below therefore
            // sets the order of the subscribers.
            const auto all = [&b](const char* collection) {
                cloud::QuerySpec spec;
                spec.collectionPath = QStringLiteral("tenants/t1/") + QLatin1String(collection);
                return b.documents().query(spec);
            };
            QList<models::Abonne> abonnes;
            for (const auto& d : all("abonnes"))
                abonnes << models::Abonne::fromMap(d.id, d.data);
            // Sixteen identifiers share five names, so ties are common and the identifier must
            // settle them for the order to be defined. QString compares by code unit: "Bob" comes
            // before "Béatrice" (o is U+006F, é is U+00E9), and a10 before a2. The server's list
            // is compared in this very order.
            std::sort(abonnes.begin(), abonnes.end(), [](const models::Abonne& x, const models::Abonne& y) {
                return x.nom != y.nom ? x.nom < y.nom : x.id < y.id;
            });
            QList<models::FormuleAbo> formules;
            for (const auto& d : all("aboFormules"))
                formules << models::FormuleAbo::fromMap(d.id, d.data);
            // When the setting document does not exist, fromMap gets an empty map and the
            // threshold is whatever ReglagesAbo gives for it.
            const std::optional<QVariantMap> reglages = b.documents().get(QStringLiteral("tenants/t1/automations/abonnements"));
            Device out;
            // Noon local time stands for the whole day: the server is told just the date, so the
            // device side must not depend on the hour at which the test runs.
            out.lignes = ui::abo::lignesActives(abonnes, formules, QDateTime(jour, QTime(12, 0)),
                                                models::ReglagesAbo::fromMap(reglages.value_or(QVariantMap())).seuilAlerte);
            return out;
        });
    }
};

// Keeps the order of the rows, since order is part of what is compared. A row without an id gives
// an empty string and so shows up as a mismatch.
QStringList abonnesBookIds(const QVariantList& lignes)
{
    QStringList out;
    for (const QVariant& l : lignes)
        out << l.toMap().value("id").toString();
    return out;
}

// Puts amounts per currency in the form the server's answer takes. Maps are equal only with the
// same keys, so a currency present at 0 on one side and absent on the other counts as a
// difference.
QVariantMap abonnesBookMontants(const ui::abo::ParDevise& m)
{
    QVariantMap out;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// The server keeps every subscriber as written and works out their states
// once per day; whatever is written, its pages, counts and sums are those
// the device works out from every record, and its per-plan table too.
TEST_F(AbonnesBookTest, ThePagesAndFiguresAgreeWithTheDevicesWorkingOutWhateverIsWritten)
{
    signInAs(QStringLiteral("tenant_admin"));
    server::ServerOptions slices = quickServerOptions(mailOutFolder());
    slices.countersSliceSize = 2; // writes come between the slices of its first reading
    // Runs on the same backend the steps write to, so it has to follow writes that do not pass
    // through its functions.
    auto kept = server::EmbeddedServer::start(cloud.backend, slices);
    // Calls this server by its own url, with the account signed in above.
    const auto ask = [&](const QString& name, const QVariantMap& args) {
        return await(data::CallableClient(kept->url(), cloud.auth()).call(name, args));
    };
    // Read once and handed to both sides, so a run that crosses midnight still compares one and
    // the same day.
    const QDate jour = QDate::currentDate();
    // The fixed seed repeats the same sequence of draws at each run; only the dates move, as they
    // count back from today.
    QRandomGenerator rng(7);
    const QStringList noms{"Awa", "Ben", "Béatrice", "Bob", ""};
    const QStringList villes{"Gombe", "Limete", "Kintambo"};
    for (int step = 0; step < 90; ++step) {
        // Out of 20 draws: 0 writes the setting, 1 and 2 a plan, 3 deletes a subscriber, 4 to 8
        // touch a payment, and 9 to 19 write a subscriber.
        const int pick = rng.bounded(20);
        if (pick == 0) {
            put(QStringLiteral("tenants/t1/automations/abonnements"), {{"seuilAlerte", 3 + rng.bounded(10)}});
        } else if (pick <= 2) {
            // Four plan identifiers but three names: f0 and f3 are both "Formule 0", so a name
            // does not identify a plan.
            const int f = rng.bounded(4);
            QVariantMap plan{{"nom", QStringLiteral("Formule %1").arg(f % 3)},
                             {"mode", rng.bounded(3) == 0 ? "prestation" : "fixe"},
                             {"periodicite", QStringList{"jour", "semaine", "mois", "trimestre"}.at(rng.bounded(4))},
                             {"montantFixe", 5.0 * rng.bounded(5)},
                             {"devise", rng.bounded(2) ? "USD" : "CDF"}};
            // About a third of the plans carry a threshold of their own, 1 to 20, beside the
            // workspace's, which is 3 to 12.
            if (rng.bounded(3) == 0)
                plan.insert("seuilAlerte", 1 + rng.bounded(20));
            put(QStringLiteral("tenants/t1/aboFormules/f%1").arg(f), plan);
        } else if (pick == 3) {
            // The identifier drawn may belong to no stored subscriber. Payments that point to a
            // deleted one stay in place.
            cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
                b.documents().commit({cloud::Write{cloud::WriteKind::Delete,
                                                   QStringLiteral("tenants/t1/abonnes/a%1").arg(rng.bounded(16)), {}}});
            });
        } else if (pick <= 8) {
            // Payments of one moment (ordered by identifier), rewritten,
            // deleted, or without a moment.
            const QString path = QStringLiteral("tenants/t1/aboPaiements/p%1").arg(rng.bounded(24));
            // Amounts are multiples of 2.5, which doubles hold exactly, so sums come out equal in
            // whatever order they are added and can be compared without a tolerance.
            QVariantMap p{{"abonneId", QStringLiteral("a%1").arg(rng.bounded(16))},
                          {"montant", 2.5 * (1 + rng.bounded(8))},
                          {"devise", rng.bounded(2) ? "USD" : "CDF"},
                          {"mode", rng.bounded(2) ? "Espèces" : "Mobile money"}};
            // Moments fall at 10:00 on one of 45 days, 0 to 44 days back, so some lie outside the
            // 30-day period used below.
            if (rng.bounded(5) != 0)
                p.insert("at", QDateTime(jour.addDays(-rng.bounded(45)), QTime(10, 0)));
            if (rng.bounded(8) != 0)
                put(path, p);
            else
                cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
                    b.documents().commit({cloud::Write{cloud::WriteKind::Delete, path, {}}});
                });
        } else {
            // Just sixteen identifiers over the whole run, so many of these writes replace an
            // earlier subscriber and may change its name, plan, currency or active flag at once.
            const int i = rng.bounded(16);
            put(QStringLiteral("tenants/t1/abonnes/a%1").arg(i),
                {{"nom", noms.at(rng.bounded(noms.size()))},
                 {"telephone", QStringLiteral("24381000%1").arg(i, 4, 10, QLatin1Char('0'))},
                 {"email", rng.bounded(3) == 0 ? QStringLiteral("client%1@exemple.cd").arg(i) : QString()},
                 {"ville", villes.at(rng.bounded(villes.size()))},
                 {"formuleId", QStringLiteral("f%1").arg(rng.bounded(5))}, // f4 is never a plan
                 {"actif", rng.bounded(6) != 0},
                 {"debut", QDateTime(jour.addDays(-rng.bounded(200)), QTime(8, 0))},
                 {"totalPaye", 2.5 * rng.bounded(30)},
                 {"totalPresta", 2.5 * rng.bounded(10)},
                 {"reportInitial", rng.bounded(4) == 0 ? 5.0 : 0.0},
                 {"devise", rng.bounded(2) ? "USD" : "CDF"}});
        }
        // Compares after steps 8, 17 and so on to 89, ten times in all, with nine writes before
        // each comparison.
        if (step % 9 != 8)
            continue;
        const Device d = device(jour);
        const ui::abo::ListeAbonnes liste = ui::abo::listeAbonnes(d.lignes);
        // An empty urgence means the argument is left out of the call, not sent as zero.
        struct Case {
            FiltreAbonnes filtre;
            std::optional<int> urgence;
            const char* recherche;
        };
        // Covers each filter, one with an urgency, then searches for part of a name without its
        // accent, a city in lower case and part of an email in upper case.
        for (const Case& c : {Case{FiltreAbonnes::tous, {}, ""}, Case{FiltreAbonnes::aJour, {}, ""},
                              Case{FiltreAbonnes::bientot, {}, ""}, Case{FiltreAbonnes::bientot, 2, ""},
                              Case{FiltreAbonnes::expire, {}, ""}, Case{FiltreAbonnes::tous, {}, "bea"},
                              Case{FiltreAbonnes::tous, {}, "limete"}, Case{FiltreAbonnes::expire, {}, "EXEMPLE"}}) {
            const QString label = QStringLiteral("step %1, %2, %3").arg(step).arg(ui::abo::cle(c.filtre), c.recherche);
            // At most 16 subscribers exist, so a limit of 1000 brings the whole list in one
            // answer.
            QVariantMap args{{"jour", jour.toString(Qt::ISODate)}, {"filtre", ui::abo::cle(c.filtre)},
                             {"recherche", QString::fromUtf8(c.recherche)}, {"limite", 1000}};
            if (c.urgence)
                args.insert("urgence", *c.urgence);
            // These are positions in liste.lignes, used both for the expected identifiers and for
            // the sum awaited on the matching rows.
            const QList<int> rangs = ui::abo::rangsVisibles(liste, c.filtre, c.urgence, QString::fromUtf8(c.recherche));
            QStringList expected;
            for (const int r : rangs)
                expected << liste.lignes.at(r).abonne.id;
            const QVariantMap whole = ask("listAbonnes", args);
            // Stops the test at a first difference, since the page walk and later steps would
            // repeat it.
            ASSERT_EQ(abonnesBookIds(whole.value("lignes").toList()), expected) << label.toStdString();
            EXPECT_EQ(whole.value("total").toLongLong(), expected.size()) << label.toStdString();
            EXPECT_EQ(whole.value("attente").toMap(), abonnesBookMontants(ui::abo::enAttente(liste, rangs)))
                << label.toStdString();
            // Its pages walk the same rows, with the whole list's count.
            QStringList walked;
            // With 7 rows the starts are 0, 3 and 6, giving pages of 3, 3 and 1. The second
            // condition makes one request even when no row matches, so the total of an empty list
            // is checked too.
            for (int debut = 0; debut < expected.size() || debut == 0; debut += 3) {
                args.insert("debut", debut);
                args.insert("limite", 3);
                const QVariantMap page = ask("listAbonnes", args);
                EXPECT_EQ(page.value("total"), whole.value("total")) << label.toStdString();
                walked << abonnesBookIds(page.value("lignes").toList());
            }
            // Joined in order, the pages must give each row once: an overlap or a gap between two
            // pages shows here.
            EXPECT_EQ(walked, expected) << label.toStdString();
        }

        // From midnight 30 days ago up to, but not including, midnight after today; a payment made
        // today at 10:00 is inside and one 31 days old is not.
        const QDateTime de(jour.addDays(-30), QTime(0, 0));
        const QDateTime a(jour.addDays(1), QTime(0, 0));
        // A period's payments as the device's query of their documents lists
        // them, newest first; the second period holds any moment the clock
        // may give.
        const auto paiementsDe = [&](const QDateTime& du, const QDateTime& au) {
            return cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
                cloud::QuerySpec spec;
                spec.collectionPath = QStringLiteral("tenants/t1/aboPaiements");
                spec.filters = {{"at", cloud::FilterOp::GreaterOrEqual, du}, {"at", cloud::FilterOp::Less, au}};
                spec.orders = {{"at", true}};
                QList<models::PaiementAbo> out;
                for (const auto& doc : b.documents().query(spec))
                    out << models::PaiementAbo::fromMap(doc.id, doc.data);
                return out;
            });
        };
        // Kept for the figures and the table further down, which cover the first period alone.
        const QList<models::PaiementAbo> periode = paiementsDe(de, a);
        for (const auto& [du, au] : {std::pair(de, a), std::pair(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                                                 QDateTime(QDate(2100, 1, 1), QTime(0, 0)))}) {
            const QVariantMap lus = ask("paiementsAbonnes", {{"periodeDebut", du.toMSecsSinceEpoch()},
                                                             {"periodeFin", au.toMSecsSinceEpoch()}});
            // The answer is five parallel lists, where one index describes one payment across all
            // of them; the expected lists are built in the same shape.
            QVariantMap attendus;
            for (const models::PaiementAbo& p : paiementsDe(du, au)) {
                // value() returns a copy of the list, so it must be put back after the append.
                const auto ajouter = [&attendus](const char* champ, const QVariant& v) {
                    QVariantList l = attendus.value(champ).toList();
                    l.append(v);
                    attendus.insert(champ, l);
                };
                ajouter("moments", p.at.toMSecsSinceEpoch());
                ajouter("montants", p.montant);
                ajouter("devises", p.devise);
                ajouter("modes", p.mode);
                ajouter("abonnes", p.abonneId);
            }
            // A period without payments leaves these keys out of attendus, and toList() then gives
            // an empty list to compare.
            for (const char* champ : {"moments", "montants", "devises", "modes", "abonnes"})
                EXPECT_EQ(lus.value(champ).toList(), attendus.value(champ).toList()) << step << " " << champ;
        }
        const QVariantMap chiffres = ask("chiffresAbonnes", {{"jour", jour.toString(Qt::ISODate)},
                                                             {"periodeDebut", de.toMSecsSinceEpoch()},
                                                             {"periodeFin", a.toMSecsSinceEpoch()}});
        const ui::abo::ChiffresAbo attendus = ui::abo::chiffres(d.lignes, periode);
        EXPECT_EQ(chiffres.value("abonnes").toInt(), attendus.abonnes) << step;
        EXPECT_EQ(chiffres.value("aJour").toInt(), attendus.aJour) << step;
        EXPECT_EQ(chiffres.value("bientot").toInt(), attendus.bientot) << step;
        EXPECT_EQ(chiffres.value("expire").toInt(), attendus.expire) << step;
        EXPECT_EQ(chiffres.value("attente").toMap(), abonnesBookMontants(attendus.attente)) << step;
        // Rows of equal money stand in no defined order: compared by name.
        QList<ui::abo::LigneFormule> tableau = ui::abo::tableauFormules(d.lignes, periode);
        std::sort(tableau.begin(), tableau.end(), [](const auto& x, const auto& y) { return x.nom < y.nom; });
        QVariantList rows = chiffres.value("formules").toList();
        std::sort(rows.begin(), rows.end(),
                  [](const QVariant& x, const QVariant& y) { return x.toMap().value("nom").toString() < y.toMap().value("nom").toString(); });
        // Must hold before the loop, which uses one index for both tables.
        ASSERT_EQ(rows.size(), tableau.size()) << step;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QVariantMap row = rows.at(r).toMap();
            EXPECT_EQ(row.value("nom").toString(), tableau.at(r).nom) << step;
            EXPECT_EQ(row.value("abonnes").toInt(), tableau.at(r).abonnes) << step;
            EXPECT_EQ(row.value("aJour").toInt(), tableau.at(r).aJour) << step;
            EXPECT_EQ(row.value("bientot").toInt(), tableau.at(r).bientot) << step;
            EXPECT_EQ(row.value("expire").toInt(), tableau.at(r).expire) << step;
            EXPECT_EQ(row.value("encaisse").toMap(), abonnesBookMontants(tableau.at(r).encaisse)) << step;
            EXPECT_EQ(row.value("attente").toMap(), abonnesBookMontants(tableau.at(r).attente)) << step;
        }
    }
}

TEST_F(AbonnesBookTest, TheStationAndBadArgumentsAreRefused)
{
    // The calls carry no arguments, yet this role gets PERMISSION_DENIED where the agent below
    // gets INVALID_ARGUMENT for the same call: the role is judged first.
    signInAs(QStringLiteral("presence"));
    EXPECT_EQ(refusal("listAbonnes"), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("chiffresAbonnes"), "PERMISSION_DENIED");
    EXPECT_EQ(refusal("paiementsAbonnes"), "PERMISSION_DENIED");
    signInAs(QStringLiteral("agent"));
    EXPECT_EQ(refusal("paiementsAbonnes"), "INVALID_ARGUMENT");
    // A filter name that is nearly right ("tout" for "tous") is refused, not taken as the full
    // list; so is a date that is not in ISO form.
    EXPECT_EQ(refusal("listAbonnes", {{"filtre", "tout"}}), "INVALID_ARGUMENT");
    EXPECT_EQ(refusal("listAbonnes", {{"jour", "31/12/2026"}}), "INVALID_ARGUMENT");
    EXPECT_EQ(refusal("chiffresAbonnes"), "INVALID_ARGUMENT");
    // An empty refusal means the call went through: listAbonnes can do without arguments, while
    // the two functions that work on a period cannot.
    EXPECT_EQ(refusal("listAbonnes"), "");
}

} // namespace
} // namespace zerya::test
