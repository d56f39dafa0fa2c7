/*
 * Runs the controller against a loader that records what a request asks and leaves the answer
 * pending until the test gives it. The test thus decides in which order loads end, which is how
 * overtaken loads and late failures are reproduced. AdsCtrlWorld ties both sides together: the
 * controller calls its lambda, the lambda stores a call and returns a coroutine, and that
 * coroutine resumes once the stored call is finished. The outcome reaches the controller through
 * the event loop, so the tests drain or wait before they look at its state.
 */
#include "ads/state/ads_analysis_controller.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace zerya;
using state::AdsAnalysisController;

namespace {

// One call of the report, answered when the test says.
struct AdsCtrlCall {
    QDateTime du;
    QDateTime au;
    bool inclure = false;
    // Shared with the coroutine that waits on it. The result or the failure must be in place
    // before finish(), since adsCtrlPlay reads them once it resumes.
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    data::AdPerformance result;
    QString failure;

    // Sets no amount on the lines, so a report answered this way offers no currency.
    void answer(std::initializer_list<const char*> noms)
    {
        for (const char* nom : noms) {
            models::AdPerf l;
            l.sourceId = QString::fromUtf8(nom);
            l.nom = l.sourceId;
            l.contacts = 1;
            result.lignes << l;
        }
        done->finish();
    }
    void answerIn(const QStringList& devises)
    {
        for (const QString& d : devises) {
            models::AdPerf l;
            l.sourceId = d;
            l.ca.insert(d, 10);
            result.lignes << l;
        }
        done->finish();
    }
    void fail(const QString& message)
    {
        // An empty message would pass for a success, as adsCtrlPlay tells the two apart by
        // isEmpty().
        failure = message;
        done->finish();
    }
};

// Takes the pointer by value: the coroutine frame then holds its own share of the call through the
// suspension, where a reference could dangle.
QCoro::Task<data::AdPerformance> adsCtrlPlay(std::shared_ptr<AdsCtrlCall> call)
{
    co_await Completion::wait(call->done);
    if (!call->failure.isEmpty())
        throw UserFacingError(call->failure);
    co_return call->result;
}

struct AdsCtrlWorld {
    std::vector<std::shared_ptr<AdsCtrlCall>> calls;
    // Declared after calls, hence destroyed before it: the lambda writes to that vector through
    // this.
    AdsAnalysisController controller{[this](QDateTime du, QDateTime au, bool inclure) {
        auto call = std::make_shared<AdsCtrlCall>();
        call->du = du;
        call->au = au;
        call->inclure = inclure;
        calls.push_back(call);
        return adsCtrlPlay(call);
    }};

    // Loads left unanswered end with the test, so that no coroutine outlives it.
    ~AdsCtrlWorld()
    {
        // A call finished here has neither lines nor failure, so its coroutine returns an empty
        // report. The destructor body runs while the controller still exists to receive it.
        for (const std::shared_ptr<AdsCtrlCall>& call : calls)
            if (!call->done->isDone())
                call->done->finish();
        test::drainEvents();
    }

    QStringList noms() const
    {
        QStringList out;
        for (const models::AdPerf& l : controller.lignes())
            out << l.nom;
        return out;
    }
};

QDateTime adsCtrlLocal(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

TEST(AdsAnalysisController, PeriodBoundsOnTheClock)
{
    // The wall time is local and the clock is fed its UTC equivalent, so the expected bounds hold
    // in the time zone of the machine running the test.
    VirtualClock clock(adsCtrlLocal(2026, 3, 15, 14, 30).toUTC());
    ScopedClock scoped(clock);
    AdsCtrlWorld w;
    EXPECT_EQ(w.controller.cleperiode(), QStringLiteral("mois"));
    EXPECT_EQ(w.controller.debut(), adsCtrlLocal(2026, 3, 1, 0, 0));
    EXPECT_EQ(w.controller.fin(), adsCtrlLocal(2026, 3, 15, 14, 30));

    clock.advance(90 * 60 * 1000); // 16:00
    const QDateTime now = adsCtrlLocal(2026, 3, 15, 16, 0);
    // The rows run in order on one controller. 2'592'000 s is 30 × 86,400 and leads from 15 March
    // to 13 February; 7'776'000 s is 90 × 86,400. The unknown key has to follow "mois", because
    // the start it is expected to keep is that of the row before.
    const struct {
        const char* cle;
        QDateTime debut;
    } cases[] = {
        {"j30", now.addSecs(-2'592'000)},
        {"j90", now.addSecs(-7'776'000)},
        {"annee", adsCtrlLocal(2026, 1, 1, 0, 0)},
        {"mois", adsCtrlLocal(2026, 3, 1, 0, 0)},
        {"autre", adsCtrlLocal(2026, 3, 1, 0, 0)}, // keeps the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cle);
        const size_t before = w.calls.size();
        w.controller.choisirPeriode(QString::fromLatin1(c.cle));
        EXPECT_EQ(w.controller.debut(), c.debut);
        EXPECT_EQ(w.controller.fin(), now);
        ASSERT_EQ(w.calls.size(), before + 1);
        EXPECT_EQ(w.calls.back()->du, c.debut);
        EXPECT_EQ(w.calls.back()->au, now);
    }

    // A free period of one day runs over the whole of it.
    w.controller.choisirPeriodeLibre(QDate(2026, 2, 3), QDate(2026, 2, 3));
    EXPECT_EQ(w.controller.cleperiode(), QStringLiteral("libre"));
    EXPECT_EQ(w.calls.back()->du, adsCtrlLocal(2026, 2, 3, 0, 0));
    EXPECT_EQ(w.calls.back()->au, adsCtrlLocal(2026, 2, 3, 23, 59, 59));
}

TEST(AdsAnalysisController, AnOvertakenLoadIsDropped)
{
    AdsCtrlWorld w;
    w.controller.charger(); // this month
    w.controller.choisirPeriode(QStringLiteral("j30"));
    ASSERT_EQ(w.calls.size(), 2u);
    int loaded = 0;
    QObject::connect(&w.controller, &AdsAnalysisController::loaded, [&loaded] { ++loaded; });

    // The older period ends first: its figures never show, the screen still waits.
    w.calls[0]->answer({"ancien"});
    // A dropped answer emits nothing to wait for, so the queue is drained before checking that
    // nothing changed.
    test::drainEvents();
    EXPECT_TRUE(w.controller.chargement());
    EXPECT_TRUE(w.controller.lignes().isEmpty());
    EXPECT_EQ(loaded, 0);

    w.calls[1]->answer({"recent"});
    ASSERT_TRUE(test::waitUntil([&] { return loaded == 1; }));
    EXPECT_FALSE(w.controller.chargement());
    EXPECT_EQ(w.noms(), QStringList{QStringLiteral("recent")});

    // Ending after a newer one: dropped too, failures included.
    w.controller.choisirPeriode(QStringLiteral("j90"));
    w.controller.choisirPeriode(QStringLiteral("annee"));
    w.calls[3]->answer({"annee"});
    ASSERT_TRUE(test::waitUntil([&] { return loaded == 2; }));
    // Index 2 is "j90", overtaken by "annee" at index 3, whose lines are already in place.
    w.calls[2]->fail(QStringLiteral("trop tard"));
    test::drainEvents();
    EXPECT_EQ(loaded, 2);
    EXPECT_TRUE(w.controller.erreur().isEmpty());
    EXPECT_EQ(w.noms(), QStringList{QStringLiteral("annee")});
}

TEST(AdsAnalysisController, FailureKeepsTheLinesAndChoicesOnlyRedraw)
{
    AdsCtrlWorld w;
    w.controller.charger();
    w.calls[0]->answer({"a", "b"});
    ASSERT_TRUE(test::waitUntil([&] { return !w.controller.chargement(); }));

    // These five settings work on the lines already held: the call count stays at 1.
    w.controller.setMesure(models::Mesure::contacts);
    w.controller.setForme(models::Forme::secteurs);
    w.controller.setDevise(QStringLiteral("CDF"));
    w.controller.setAnnonce(QStringLiteral("b"));
    w.controller.setFiltre(QStringLiteral(" B "));
    EXPECT_EQ(w.calls.size(), 1u);
    EXPECT_EQ(w.controller.affichees().size(), 1);
    EXPECT_EQ(w.controller.devise(), QStringLiteral("USD")); // no CDF in the report
    EXPECT_EQ(w.controller.filtre(), QStringLiteral("b"));

    // The chosen ad stays when the new lines lack it.
    w.controller.setInclureInvestissement(true);
    ASSERT_EQ(w.calls.size(), 2u);
    EXPECT_TRUE(w.calls[1]->inclure);
    w.calls[1]->answer({"c"});
    ASSERT_TRUE(test::waitUntil([&] { return !w.controller.chargement(); }));
    EXPECT_EQ(w.controller.annonce(), QStringLiteral("b"));
    // The report holds "c", while the chosen ad and the filter both ask for "b". The summary
    // counts the lines displayed, hence its zeros.
    EXPECT_TRUE(w.controller.affichees().isEmpty());
    EXPECT_EQ(w.controller.synthese().ligne, QStringLiteral("0 annonce · 0 contact · 0 vente"));
    EXPECT_TRUE(w.controller.lecture().isEmpty());

    w.controller.charger();
    EXPECT_TRUE(w.controller.chargement());
    w.calls[2]->fail(QStringLiteral("Réseau indisponible"));
    ASSERT_TRUE(test::waitUntil([&] { return !w.controller.chargement(); }));
    EXPECT_EQ(w.controller.erreur(), QStringLiteral("Réseau indisponible"));
    EXPECT_EQ(w.noms(), QStringList{QStringLiteral("c")});
}

TEST(AdsAnalysisController, TheCurrencyFollowsTheReport)
{
    AdsCtrlWorld w;
    EXPECT_EQ(w.controller.devise(), QStringLiteral("USD")); // nothing yet
    w.controller.charger();
    w.calls[0]->answerIn({QStringLiteral("CDF")});
    ASSERT_TRUE(test::waitUntil([&] { return !w.controller.chargement(); }));
    EXPECT_EQ(w.controller.devise(), QStringLiteral("CDF"));

    w.controller.charger();
    // The list comes back sorted, CDF before USD, though the answer gives USD first. The currency
    // in use stays while the report has it: CDF here, then the chosen USD below.
    w.calls[1]->answerIn({QStringLiteral("USD"), QStringLiteral("CDF")});
    ASSERT_TRUE(test::waitUntil([&] { return !w.controller.chargement(); }));
    EXPECT_EQ(w.controller.devises(), (QStringList{QStringLiteral("CDF"), QStringLiteral("USD")}));
    EXPECT_EQ(w.controller.devise(), QStringLiteral("CDF"));
    w.controller.setDevise(QStringLiteral("USD"));
    w.controller.charger();
    w.calls[2]->answerIn({QStringLiteral("CDF"), QStringLiteral("USD")});
    ASSERT_TRUE(test::waitUntil([&] { return !w.controller.chargement(); }));
    EXPECT_EQ(w.controller.devise(), QStringLiteral("USD"));
}
