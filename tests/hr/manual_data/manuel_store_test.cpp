/*
 * Runs RhRepository on the manual and the HR settings, with a recording store between it and the
 * cloud fixture. Test data is put and read back through the fixture's own store, past the
 * recorder, so `commits` holds what the repository itself wrote. The tests cover the numbering and
 * ordering of articles, including another user's write slipped in after this device's read, then
 * deletion, reads and watches, and the merge of settings. Counting the commits shows which
 * documents were left alone.
 */
#include "hr/data/rh_repository.h"

#include "base/clock.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/hr/manuel_documents.h"
#include "tests/support/stream_support.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <functional>

using namespace zerya;
using data::RhRepository;
using models::ArticleProcedure;
using test::await;

namespace {

const QString kManuel = test::manuelDocuments();

// Records the plain commits (saves, batches, deletions) and can run
// something else right after its first read of the manual, as another
// user would between this device's read and its write.
class ManuelTemoin final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    QList<QList<cloud::Write>> commits;
    std::function<QCoro::Task<void>()> apresLaLecture;

    QCoro::Task<void> commit(QList<cloud::Write> writes) override
    {
        // The copy must come before the move on the next line, which may leave the list empty.
        commits << writes;
        return ForwardingStore::commit(std::move(writes));
    }

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec query, cloud::Source source) override
    {
        // The path is read now because the query is moved away on the next line.
        const bool manuel = query.collectionPath == kManuel;
        cloud::QuerySnapshot snap = co_await inner().runQuery(std::move(query), source);
        if (manuel && apresLaLecture) {
            // Taking the function out first makes it run once, so a second read by this device
            // finds no hook. The local also keeps the closure alive while its coroutine is
            // suspended, since the coroutine reaches its captures through it.
            const std::function<QCoro::Task<void>()> autre = std::exchange(apresLaLecture, {});
            co_await autre();
        }
        // This snapshot predates the other user's write, so the caller goes on with a stale
        // manual.
        co_return snap;
    }
};

QVariantMap article(int numero, const QString& titre, int ordre, const QString& suffixe = {})
{
    // `reformuleParIA` starts true, which lets the tests see a save by hand turn it off.
    return {{"titre", titre}, {"section", ""},  {"numero", numero},         {"suffixe", suffixe},
            {"corps", "Texte"}, {"texteEnvoi", ""}, {"reformuleParIA", true}, {"ordre", ordre}};
}

class ManuelStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        // The installed app is not owned by the fixture, so TearDown has to remove it before the
        // next test installs its own.
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override { cloud::resetCloudApp(); }

    void put(const QString& id, const QVariantMap& data) { test::manuelPoser(cloud, id, data); }
    // Articles 1 to n, ids a1…an, in order.
    void numerotes(int n)
    {
        // Numbers count from 1 and `ordre` from 0: a3 has number 3 and order 2.
        for (int i = 1; i <= n; ++i)
            put(QStringLiteral("a%1").arg(i), article(i, QStringLiteral("Article %1 — T%1").arg(i), i - 1));
    }
    QMap<QString, QVariantMap> stockes() { return test::manuelStocke(cloud); }
    ArticleProcedure lu(const QString& id) { return test::manuelLu(cloud, id); }

    test::CloudFixture cloud;
    std::shared_ptr<ManuelTemoin> temoin = std::make_shared<ManuelTemoin>(cloud.documents());
    RhRepository repository{QStringLiteral("t1"), temoin};
};

ArticleProcedure nouveau(const QString& titre, const QString& corps = QStringLiteral("Texte"))
{
    ArticleProcedure a;
    a.titre = titre;
    a.corps = corps;
    return a;
}

} // namespace

TEST_F(ManuelStoreTest, TheFirstArticleOfAnEmptyManualIsNumberOneAndFirst)
{
    // A fixed clock lets `createdAt` be compared exactly below.
    VirtualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 15), Qt::UTC));
    ScopedClock scoped(clock);

    // Runs of blanks in the title become one, blanks at a line's end go, and several blank lines
    // shrink to one.
    const QString id = await(repository.ajouterArticle(nouveau("  Congés   payés ", "Texte  \n\n\n• x")));

    const QVariantMap doc = stockes().value(id);
    EXPECT_EQ(doc.value("titre").toString(), "Article 1 — Congés payés");
    EXPECT_EQ(doc.value("numero").toInt(), 1);
    EXPECT_EQ(doc.value("corps").toString(), "Texte\n\n• x");
    EXPECT_EQ(doc.value("ordre").toInt(), 0);
    EXPECT_EQ(doc.value("source").toString(), "saisie manuelle");
    EXPECT_EQ(doc.value("createdAt").toDateTime(), clock.now());
    EXPECT_FALSE(doc.contains("reformuleParIA"));
}

TEST_F(ManuelStoreTest, TwoUsersAddingAtOnceTakeTwoNumbers)
{
    numerotes(1);
    // This repository goes straight to the cloud's store, so its own reads do not set off the
    // hook.
    RhRepository autreUtilisateur(QStringLiteral("t1"), cloud.documents());
    QString idAutre;
    // The other user adds an article between this device's read of the
    // manual and its write.
    temoin->apresLaLecture = [&]() -> QCoro::Task<void> {
        idAutre = co_await autreUtilisateur.ajouterArticle(nouveau("Retards"));
    };

    // The first read shows a1 alone, which would give number 2. Retards takes number 2 and order 1
    // meanwhile, so this article has to be worked out again and ends with number 3 and order 2.
    const QString id = await(repository.ajouterArticle(nouveau("Absences")));

    ASSERT_FALSE(idAutre.isEmpty());
    EXPECT_EQ(lu(idAutre).titre, "Article 2 — Retards");
    EXPECT_EQ(lu(id).titre, "Article 3 — Absences");
    EXPECT_EQ(lu("a1").ordre, 0);
    EXPECT_EQ(lu(idAutre).ordre, 1);
    EXPECT_EQ(lu(id).ordre, 2);
}

TEST_F(ManuelStoreTest, ANewNumberRewritesOnlyTheOrdersThatMove)
{
    numerotes(8);
    ArticleProcedure edite = lu("a3");
    edite.titre = "Article 9 — T3";

    await(repository.saveArticle(edite));

    ASSERT_EQ(temoin->commits.size(), 2);
    // The save comes first and carries no `ordre`; the second commit moves the articles. The
    // number 9 is read from the new title, and an edit by hand clears `reformuleParIA`.
    const QList<cloud::Write> save = temoin->commits.at(0);
    ASSERT_EQ(save.size(), 1);
    EXPECT_EQ(save[0].kind, cloud::WriteKind::Merge);
    EXPECT_EQ(save[0].path, kManuel + "/a3");
    EXPECT_EQ(save[0].data, (QVariantMap{{"titre", "Article 9 — T3"}, {"section", ""}, {"numero", 9}, {"suffixe", ""},
                                         {"corps", "Texte"}, {"texteEnvoi", ""}, {"reformuleParIA", false}}));
    QMap<QString, QVariantMap> reordre;
    for (const cloud::Write& w : temoin->commits.at(1)) {
        EXPECT_EQ(w.kind, cloud::WriteKind::Merge);
        reordre.insert(w.path.section('/', -1), w.data);
    }
    // a3 leaves place 2 and goes behind a8: a4 to a8 each move up by one, from 3 to 2 for a4 and
    // from 7 to 6 for a8, and a3 takes 7. a1 and a2 keep 0 and 1 and are not written.
    const QMap<QString, QVariantMap> attendu{{"a4", {{"ordre", 2}}}, {"a5", {{"ordre", 3}}}, {"a6", {{"ordre", 4}}},
                                             {"a7", {{"ordre", 5}}}, {"a8", {{"ordre", 6}}}, {"a3", {{"ordre", 7}}}};
    EXPECT_EQ(reordre, attendu);
    EXPECT_EQ(stockes().value("a1"), article(1, "Article 1 — T1", 0));
}

TEST_F(ManuelStoreTest, TheSameNumberWritesNoOrder)
{
    const struct {
        const char* titre;
        const char* stocke;
    } cas[] = {
        {"Article 3 — Autre titre", "Article 3 — Autre titre"},
        {"3 BIS : T3", "Article 3 bis — T3"}, // a suffix alone keeps the place
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.titre);
        // Puts a3 back to its first title, since the row before has saved another.
        numerotes(4);
        temoin->commits.clear();
        ArticleProcedure edite = lu("a3");
        edite.titre = c.titre;

        await(repository.saveArticle(edite));

        // A single commit means that no batch of orders followed the save.
        ASSERT_EQ(temoin->commits.size(), 1);
        EXPECT_FALSE(temoin->commits[0][0].data.contains("ordre"));
        const ArticleProcedure apres = lu("a3");
        EXPECT_EQ(apres.titre, c.stocke);
        EXPECT_EQ(apres.ordre, 2);
        EXPECT_FALSE(apres.reformuleParIA);
    }
}

TEST_F(ManuelStoreTest, DeletingTouchesNothingElse)
{
    numerotes(3);

    await(repository.supprimerArticle("a2"));

    ASSERT_EQ(temoin->commits.size(), 1);
    ASSERT_EQ(temoin->commits[0].size(), 1);
    EXPECT_EQ(temoin->commits[0][0].kind, cloud::WriteKind::Delete);
    EXPECT_EQ(stockes().keys(), (QList<QString>{"a1", "a3"}));
    // The gap stays: orders 0 and 2 still sort rightly, so no other article needs a write.
    EXPECT_EQ(lu("a3").ordre, 2);
}

TEST_F(ManuelStoreTest, ReadsFollowTheStoredOrder)
{
    // The ids sort opposite to the orders, so a list by id would fail here.
    put("x", article(2, "Article 2 — B", 1));
    put("y", article(1, "Article 1 — A", 0));
    const auto titres = [](const QList<ArticleProcedure>& articles) {
        QStringList out;
        for (const auto& a : articles)
            out << a.titre;
        return out;
    };

    EXPECT_EQ(titres(await(repository.fetchManuel())), (QStringList{"Article 1 — A", "Article 2 — B"}));

    // Declared before the subscription, which is thus destroyed first; its callback writes into
    // this list by reference.
    QList<ArticleProcedure> dernier;
    Subscription sub = repository.watchManuel().listen([&](const QList<ArticleProcedure>& l) { dernier = l; });
    ASSERT_TRUE(test::waitUntil([&] { return dernier.size() == 2; }));
    await(repository.ajouterArticle(nouveau("C")));
    ASSERT_TRUE(test::waitUntil([&] { return dernier.size() == 3 && dernier.last().ordre == 2; }));
    EXPECT_EQ(titres(dernier).last(), "Article 3 — C");
}

TEST_F(ManuelStoreTest, SettingsAreMergedAndTheCloudFieldsStay)
{
    const QString chemin = QStringLiteral("tenants/t1/automations/rh");
    EXPECT_EQ(test::firstValue(repository.watchReglages()), models::ReglagesRh{});

    // The hour 10 is there to be overwritten by the save, the other three fields to survive it.
    await(cloud.documents()->doc(chemin).set(
        {{"dernierTitre", "Article 4 — Repos"}, {"tours", 2}, {"manuelSource", "word"}, {"extraitHeure", 10}}));
    models::ReglagesRh r;
    r.extraitActif = true;
    r.extraitHeure = 7;
    r.extraitTemplate = "extrait_manuel";
    await(repository.saveReglages(r));

    const QVariantMap stocke = await(cloud.documents()->doc(chemin).get(cloud::Source::Server)).data;
    EXPECT_EQ(stocke.value("dernierTitre").toString(), "Article 4 — Repos");
    EXPECT_EQ(stocke.value("extraitHeure").toInt(), 7);
    models::ReglagesRh attendu = r;
    attendu.dernierTitre = "Article 4 — Repos";
    attendu.tours = 2;
    attendu.manuelSource = "word";
    models::ReglagesRh vu;
    Subscription sub = repository.watchReglages().listen([&](const models::ReglagesRh& v) { vu = v; });
    EXPECT_TRUE(test::waitUntil([&] { return vu == attendu; }));
}
