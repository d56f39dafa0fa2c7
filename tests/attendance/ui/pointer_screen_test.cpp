/*
 * Runs the clock-in screen against a fake functions server, a controllable connectivity source and
 * a virtual clock that starts on Monday 2 March 2026 at 08:07. The fixture writes the worker's
 * record and the attendance rules, then ouvrir() builds the screen and waits for its first lookup.
 * A test starts a screen coroutine (taper, scanner or sortir), acts on the dialog or page it
 * opened, and awaits the coroutine to its end. Online, the checks read the request the server
 * received; offline, they read the shared queue filled by ptRecord and the result panel.
 * Documents, time and connectivity have to be in place before the step that reads them, so the
 * order of the set-up lines matters.
 */
#include "attendance/ui/pointer_screen.h"
#include "attendance/ui/scan_page.h"

#include "attendance/services/qr_image.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "common/models/code_pointage.h"
#include "common/models/reglages_presence.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "store/app_database.h"
#include "store/daos/outbox_dao.h"
#include "store/tables/outbox_table.h"
#include "tests/common/services/services_fixture.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace zerya;
using network::LinkKind;
using test::await;
using test::FakeFunctionsServer;
using ui::PointerScreen;
using ui::ScanPage;
using Reply = FakeFunctionsServer::Reply;

namespace {

struct PtQueued {
    QString kind;
    QVariantMap request;
};

// Stands in for the screen's offline filing. The parameters are taken by value because this is a
// coroutine: its frame keeps its own copies, and the shared pointer keeps the list alive even if
// the screen goes first.
QCoro::Task<bool> ptRecord(std::shared_ptr<QList<PtQueued>> into, QString kind, QVariantMap request)
{
    into->append({kind, request});
    co_return true;
}

// The label/value pairs of the result panel, in order.
QList<QPair<QString, QString>> ptLignes(const QWidget* ecran)
{
    QList<QPair<QString, QString>> out;
    // No panel means no result is shown, and callers get an empty list instead of a crash.
    const QWidget* panneau = ecran->findChild<QWidget*>(QStringLiteral("pointerResultat"));
    if (!panneau)
        return out;
    const QList<QLabel*> libelles = panneau->findChildren<QLabel*>(QStringLiteral("pointerLigneLibelle"));
    const QList<QLabel*> valeurs = panneau->findChildren<QLabel*>(QStringLiteral("pointerLigneValeur"));
    // Labels and values are paired by position, so the panel has to create them in the same order.
    // Stopping at the shorter list avoids reading past the end when a row lacks one of the two.
    for (qsizetype i = 0; i < libelles.size() && i < valeurs.size(); ++i)
        out.append({libelles.at(i)->text(), valeurs.at(i)->text()});
    return out;
}

// The panel's notes and the notes of its rows.
QStringList ptNotes(const QWidget* ecran)
{
    // Notes are grouped by kind, panel first and rows after, whatever their place on screen.
    // Callers should test for membership, not for position.
    QStringList out;
    for (const char* nom : {"pointerResultatNote", "pointerLigneNote"})
        for (const QLabel* l : ecran->findChildren<QLabel*>(QString::fromLatin1(nom)))
            out << l->text();
    return out;
}

// A missing label and a label without text both give an empty string. The card test relies on this
// to state that no card is shown.
QString ptTexteDe(const QWidget* ecran, const QString& nom)
{
    const QLabel* l = ecran->findChild<QLabel*>(nom);
    return l ? l->text() : QString();
}

QCoro::Task<cloud::DocumentSnapshot> ptIllisible()
{
    // The co_return below is not reached, but its presence makes this function a coroutine. The
    // exception is therefore stored in the task and thrown where the screen awaits it, not out of
    // getDocument() itself.
    throw std::runtime_error("illisible");
    co_return cloud::DocumentSnapshot{};
}

// The attendance rules cannot be read, from the server or the cache.
class PtReglagesIllisibles final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    QCoro::Task<cloud::DocumentSnapshot> getDocument(QString path, cloud::Source source) override
    {
        // Matching the end of the path leaves the tenant prefix out of it, and ignoring the source
        // refuses both kinds of read. Other paths go on to the wrapped store, so the worker's
        // record and the day's presence stay readable while the rules do not.
        if (path.endsWith(QStringLiteral("automations/presence")))
            return ptIllisible();
        return ForwardingStore::getDocument(std::move(path), source);
    }
};

// Finds a dialog that a pending coroutine has opened. It polls while events run, and gives null if
// no visible top-level widget with this name and type appears in time, so callers assert the
// pointer before using it.
template<class W>
W* ptOuvert(const QString& nom)
{
    W* trouve = nullptr;
    test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == nom)
                trouve = qobject_cast<W*>(top);
        return trouve != nullptr;
    });
    return trouve;
}

class PointerScreenTest : public ::testing::Test {
protected:
    PointerScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        const test::TestUser u = cloud.signInAs(QStringLiteral("tenant_admin"));
        user = models::AppUser(u.uid, QStringLiteral("Awa"), u.email, u.tenantId, u.role);
        settings::AppSettings settings;
        // The host has to be set before the cloud app is installed with these settings, so that
        // the screen's calls reach the fake server.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        network.start();
    }

    ~PointerScreenTest() override
    {
        // Open sheets go first, then the screen, and the events left by its deletion run while the
        // cloud app is still installed. Resetting the app earlier would let that late work meet an
        // app that is gone. Deleting the screen here also takes it out of its parent, so the host
        // does not delete it a second time.
        host.closeSheets();
        delete ecran;
        test::drainEvents();
        cloud::resetCloudApp();
    }

    void put(const QString& path, const QVariantMap& data)
    {
        // The path is relative to tenant t1. Awaiting the write lets the next line count on the
        // document being there.
        await(cloud.documents()->doc("tenants/t1/" + path).set(data));
    }
    // The signed-in worker's record.
    void fiche(bool suivi = true)
    {
        // The record's id, w1, differs from the account's uid, which is held in a field. Presence
        // documents are keyed by the record's id, as in "rhPresence/2026-03-02_w1".
        put("rhTravailleurs/w1", {{"uid", user->uid}, {"nom", "Awa"}, {"suiviPresence", suivi}});
    }
    // Monday 08:00 to 17:00 (the clock's day), with this grace.
    void regles(int grace)
    {
        // Starting from an empty map takes the default schedule, so the grace is the one rule a
        // test varies.
        models::ReglagesPresence r = models::ReglagesPresence::fromMap({});
        r.graceMin = grace;
        put("automations/presence", r.toMap());
    }
    void goOffline()
    {
        // The report goes to the fake source, and the network service takes it in later. Without
        // the wait, a clock-in started right after could still see the old state.
        connectivity->report({LinkKind::None});
        ASSERT_TRUE(test::waitUntil([this] { return !network.online(); }));
    }
    void goOnline()
    {
        connectivity->report({LinkKind::Wifi});
        ASSERT_TRUE(test::waitUntil([this] { return network.online(); }));
    }
    // Moves the time within 2 March 2026. A test that crosses midnight sets the clock itself.
    void a(const QTime& heure) { clock.setNow(QDateTime(QDate(2026, 3, 2), heure, Qt::LocalTime)); }

    // Opens the screen with the fixture's own store unless another is given, and without a local
    // database unless one is passed. The new screen overwrites the pointer, so a test that reopens
    // has to delete the previous one first.
    PointerScreen* ouvrir(std::shared_ptr<db::AppDatabase> database = nullptr,
                          std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        PointerScreen::Deps deps;
        deps.user = user;
        deps.documents = documents ? std::move(documents) : cloud.documents();
        // The callback holds its own share of the queue and does not refer to the fixture.
        deps.file = [q = queue](QString kind, QVariantMap request) { return ptRecord(q, kind, request); };
        deps.database = std::move(database);
        deps.pushed = true;
        ecran = new PointerScreen(std::move(deps), &host.host);
        ecran->resize(host.host.size());
        ecran->show();
        // Returning before the lookup ends would let a test check a half-loaded screen. This is an
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(test::waitUntil([this] { return !ecran->rechercheEnCours(); }));
        test::drainEvents();
        return ecran;
    }

    // Needs at least one recorded request, since last() on an empty list is invalid. Tests check
    // the call count first.
    QVariantMap dernierEnvoi() const { return server.requests().last().data.toMap(); }

    // Declaration order matters from here on: the network service is built from the connectivity
    // and the cloud, its scope from the service, and the scoped clock from the clock. Destruction
    // runs the other way, so each scope ends before what it refers to.
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::shared_ptr<test::FakeConnectivity> connectivity = std::make_shared<test::FakeConnectivity>();
    services::NetworkService network{connectivity, cloud.documents()};
    test::ScopedNetworkService networkScope{network};
    VirtualClock clock{QDateTime(QDate(2026, 3, 2), QTime(8, 7), Qt::LocalTime)}; // a Monday
    ScopedClock scoped{clock};
    std::optional<models::AppUser> user;
    std::shared_ptr<QList<PtQueued>> queue = std::make_shared<QList<PtQueued>>();
    test::SheetHost host;
    PointerScreen* ecran = nullptr;
};

} // namespace

TEST_F(PointerScreenTest, AScannedPayloadIsSentAndAForeignCodeKeepsThePageOpen)
{
    fiche();
    server.on("pointerPresence", [](const auto&) { return Reply::ok(QVariantMap{{"sens", "arrivee"}}); });
    ouvrir();
    // Computed for the same secret and the same minute as the "code form" payload below, so that
    // the two must agree.
    const QString code = models::codePointage(QStringLiteral("s3cr3t"), zerya::now());
    const struct {
        const char* cas;
        QString charge;
        bool envoye;
        QString code;
        // Empty means the request must not contain the key at all. The minute form sends an empty
        // code and its own minute, 08:06, although the clock says 08:07; the code form sends the
        // code and no minute.
        std::optional<QString> quand;
    } cas[] = {
        {"minute form", "zerya-presence:t1:2026-03-02 08:06", true, "", QString("2026-03-02 08:06")},
        {"code form", models::chargeQr("t1", "s3cr3t", zerya::now()), true, code, std::nullopt},
        {"foreign", "https://exemple.cd/menu", false, "", std::nullopt},
        {"a minute that is no date", "zerya-presence:t1:2026-02-30 08:06", false, "", std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Resets the calls between cases, so that the counts below belong to this case alone.
        server.clear();
        // The coroutine runs up to its first wait when it is called, which is why the page can be
        // fetched on the next line without polling.
        QCoro::Task<void> scan = ecran->scanner();
        ScanPage* page = ecran->scanPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->consigne(), ScanPage::texteConsigne());
        // Reads a drawn QR picture, so that no camera is needed. 30 February has the right form
        // but is no date, and must be turned down here, on the device, like the foreign address.
        await(page->lireImage(services::imageQr(c.charge, 300)));
        if (!c.envoye) {
            EXPECT_FALSE(page->termine()) << "the page stays";
            EXPECT_EQ(page->consigne(), ScanPage::texteMauvaisCode());
            // After a refused code the scan is still pending. Leaving the page is what lets it
            // finish; awaiting it before that would not return.
            page->revenir();
            await(std::move(scan));
            EXPECT_EQ(server.callCount("pointerPresence"), 0);
            continue;
        }
        await(std::move(scan));
        EXPECT_FALSE(ecran->scanPage());
        ASSERT_EQ(server.callCount("pointerPresence"), 1);
        const QVariantMap sent = dernierEnvoi();
        EXPECT_EQ(sent.value("code").toString(), c.code);
        EXPECT_EQ(sent.contains("quand"), c.quand.has_value());
        if (c.quand) {
            EXPECT_EQ(sent.value("quand").toString(), *c.quand);
        }
        EXPECT_EQ(sent.value("source"), "qr");
        EXPECT_TRUE(ecran->findChild<QWidget*>("pointerResultat"));
    }
}

TEST_F(PointerScreenTest, TheSixthDigitSendsAtOnceAndEnterSendsWhatWasTyped)
{
    fiche();
    server.on("pointerPresence", [](const auto&) { return Reply::ok(QVariantMap{{"sens", "arrivee"}}); });
    ouvrir();
    const struct {
        const char* cas;
        QString frappe;
        bool entree;
    } cas[] = {{"six digits", "123456", false}, {"three then Enter", "042", true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        server.clear();
        QCoro::Task<void> saisie = ecran->taper();
        QDialog* dialog = ptOuvert<QDialog>("saisirCodeDialog");
        ASSERT_TRUE(dialog);
        auto* champ = dialog->findChild<QLineEdit*>("saisirCodeChamp");
        ASSERT_TRUE(champ);
        // In the first case the sixth key sends, so the "9" comes too late to change the request.
        // In the second it is only the fourth digit: the field holds "0429" and is brought back to
        // "042" before Enter.
        QTest::keyClicks(champ, c.frappe + "9"); // a seventh digit never gets in
        if (c.entree) {
            EXPECT_EQ(champ->text(), "0429");
            champ->backspace();
            QTest::keyClick(champ, Qt::Key_Return);
        }
        await(std::move(saisie));
        ASSERT_EQ(server.callCount("pointerPresence"), 1);
        // The leading zero of "042" shows that the code travels as text; sent as a number it would
        // come back as "42".
        EXPECT_EQ(dernierEnvoi().value("code").toString(), c.frappe);
        EXPECT_FALSE(dernierEnvoi().contains("quand"));
        EXPECT_EQ(dernierEnvoi().value("source"), "code");
    }
}

// With the network down, the screen has to work out the panel from the rules and the arrival it
// read while online, and file the clock-in in the queue instead of calling the server.
TEST_F(PointerScreenTest, OfflineTheResultIsWorkedOutOnTheDevice)
{
    fiche();
    const struct {
        const char* cas;
        bool reglesLues;
        // Minutes since midnight of an arrival already stored for the day: 478 is 7 × 60 + 58,
        // hence 07:58. Empty means none is stored.
        std::optional<int> arriveeDuJour;
        QTime heure;
        QString titre;
        QList<QPair<QString, QString>> lignes;
        // Case one: 08:07 less 5 minutes of grace gives 08:02, which is 2 minutes after the 08:00
        // start. Case two shows the stored 07:58, not the 09:30 of the second scan; the retained
        // time is 07:53, while the advance of 2 minutes runs from 07:58 to 08:00. Case three has
        // no rules to compare with, so the scan time stands alone.
        QString note;
    } cas[] = {
        {"late after the grace",
         true,
         std::nullopt,
         QTime(8, 7),
         "Arrivée enregistrée",
         {{"Heure réelle du scan", "08:07"},
          {"Minutes de grâce", "\u2212 5 min"},
          {"Heure retenue", "08:02"},
          {"Début de service", "08:00"},
          {"Retard retenu", "2 min"}},
         "C'est cette heure-là qui compte. La grâce couvre le temps entre votre arrivée et le scan — la file, la "
         "caméra."},
        {"a second arrival keeps the morning's",
         true,
         478,
         QTime(9, 30),
         "Vous aviez déjà pointé",
         {{"Heure réelle du scan", "07:58"},
          {"Minutes de grâce", "\u2212 5 min"},
          {"Heure retenue", "07:53"},
          {"Début de service", "08:00"},
          {"En avance de", "2 min"}},
         "Votre arrivée du matin reste celle qui compte : elle ne se réécrit pas. Voici ce qui est enregistré."},
        {"rules unread: no working day",
         false,
         std::nullopt,
         QTime(8, 40),
         "Arrivée enregistrée",
         {{"Heure réelle du scan", "08:40"}},
         "Ce jour n'est pas travaillé selon l'horaire de l'entreprise. Votre passage est noté, sans retard ni "
         "absence."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // The case before ended offline, and this one has documents to write and a screen to load.
        goOnline();
        regles(5);
        const QString jour = QStringLiteral("rhPresence/2026-03-02_w1");
        // The day's document outlives a case, so it is either overwritten or removed. Otherwise
        // the 478 of the second case would turn the third into a repeated arrival.
        if (c.arriveeDuJour)
            put(jour, {{"arriveeMin", *c.arriveeDuJour}});
        else
            await(cloud.documents()->doc("tenants/t1/" + jour).remove());
        a(c.heure);
        delete ecran;
        ouvrir(nullptr, c.reglesLues ? nullptr : std::make_shared<PtReglagesIllisibles>(cloud.documents()));
        // Both values have to match the case before the network is cut, because nothing can be
        // fetched afterwards. In the failure message, -1 stands for no known arrival.
        ASSERT_TRUE(test::waitUntil([this, &c] {
            return ecran->reglages().has_value() == c.reglesLues && ecran->arriveeConnue() == c.arriveeDuJour;
        }, 3000)) << ecran->reglages().has_value() << " " << ecran->arriveeConnue().value_or(-1);
        test::drainEvents();
        goOffline();

        QCoro::Task<void> saisie = ecran->taper();
        QDialog* dialog = ptOuvert<QDialog>("saisirCodeDialog");
        ASSERT_TRUE(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("saisirCodeChamp"), "123456");
        await(std::move(saisie));
        ASSERT_TRUE(ecran->resultat());
        // The server is not cleared in this loop, so zero covers the earlier cases too. The queue
        // also keeps growing, which is why its last entry is the one examined.
        EXPECT_EQ(server.callCount("pointerPresence"), 0);
        EXPECT_EQ(queue->last().kind, "pointer_presence");
        EXPECT_EQ(ptTexteDe(ecran, "pointerResultatTitre"), c.titre);
        EXPECT_EQ(ptLignes(ecran), c.lignes);
        EXPECT_TRUE(ptNotes(ecran).contains(c.note)) << ptNotes(ecran).join(" | ").toStdString();
        if (QString(c.cas) == "late after the grace") {
            ecran->resize(1400, 900);
            test::shootWidget(ecran, "pointer-resultat");
        }
    }
}

TEST_F(PointerScreenTest, TheCardsFollowTheRecordAndTheRefusedClockIns)
{
    QTemporaryDir dir;
    auto database = db::AppDatabase::open(dir.filePath(QStringLiteral("zerya.sqlite")));
    await(database->ready());
    db::OutboxDao dao(*database);
    const qint64 t = zerya::now().toMSecsSinceEpoch();
    // Two clock-ins are queued one millisecond apart and both marked as failed below. The card is
    // expected to show the first one's reason, without its "Exception: [failed-precondition]"
    // prefix.
    await(dao.enqueue(db::OutboxCompanion::insert("l1", "t1", db::outbox_kind::pointerPresence,
                                                  R"({"code":"123456","sens":"arrivee","atMs":1772438400000})", t,
                                                  t)));
    await(dao.enqueue(db::OutboxCompanion::insert("l2", "t1", db::outbox_kind::pointerPresence,
                                                  R"({"code":"654321","sens":"arrivee","atMs":1772438460000})",
                                                  t + 1, t + 1)));
    await(dao.recordFailure("t1", "l1", 1, QString("Exception: [failed-precondition] Code périmé."),
                            db::outbox_status::failed));
    await(dao.recordFailure("t1", "l2", 1, QString("Deuxième refus."), db::outbox_status::failed));
    const struct {
        const char* cas;
        std::optional<bool> suivi; // none: no record
        bool fileLocale;
        QString titre;
        QString texte;
    } cas[] = {
        {"no record", std::nullopt, false, "Fiche non rattachée",
         "Votre compte n'est relié à aucune fiche de personnel. Un administrateur doit faire le lien dans les "
         "ressources humaines — sans quoi le pointage ne saura pas qui vous êtes."},
        {"not followed", false, false, "Vous n'êtes pas suivi en présence",
         "Votre fiche n'est pas concernée par le pointage. Rien ne vous est décompté. Adressez-vous aux ressources "
         "humaines si cela vous surprend."},
        {"followed, nothing refused", true, false, "", ""},
        {"a refused queued clock-in", true, true, "Un pointage n'a pas été accepté",
         "Code périmé.\n\nScannez à nouveau, ou demandez à un responsable de vous enregistrer à la main."},
    };
    server.on("pointerPresence", [](const auto&) { return Reply::ok(QVariantMap{{"sens", "arrivee"}}); });
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        // Nothing here removes a record, so the case without one has to come first; the later
        // cases overwrite it.
        if (c.suivi)
            fiche(*c.suivi);
        delete ecran;
        // The refusals are in the database from the start, but the screen is given it in the last
        // case alone. That is why the third case can expect no card.
        ouvrir(c.fileLocale ? database : nullptr);
        if (c.fileLocale) {
            // The refused entry can reach the screen after the lookup that ouvrir() waits for, so
            // the card is polled for.
            ASSERT_TRUE(test::waitUntil([this] { return !ptTexteDe(ecran, "pointerCarteTitre").isEmpty(); }));
        }
        EXPECT_EQ(ptTexteDe(ecran, "pointerCarteTitre"), c.titre);
        EXPECT_EQ(ptTexteDe(ecran, "pointerCarteTexte"), c.texte);
        // The cards never block a clock-in.
        server.clear();
        QCoro::Task<void> saisie = ecran->taper();
        QDialog* dialog = ptOuvert<QDialog>("saisirCodeDialog");
        ASSERT_TRUE(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("saisirCodeChamp"), "123456");
        await(std::move(saisie));
        EXPECT_EQ(server.callCount("pointerPresence"), 1);
        if (c.fileLocale)
            test::shootWidget(ecran, "pointer-refus-en-file");
    }
}

TEST_F(PointerScreenTest, PastMidnightTheFirstClockInForgetsYesterdaysArrival)
{
    fiche();
    regles(0);
    put("rhPresence/2026-03-02_w1", {{"arriveeMin", 478}});
    a(QTime(23, 50));
    ouvrir();
    // Both the arrival of 2 March (478, or 07:58) and the rules have to be in memory before going
    // offline; otherwise there would be nothing to forget and the test would prove nothing.
    ASSERT_TRUE(test::waitUntil([this] { return ecran->arriveeConnue() == 478 && ecran->reglages(); }));
    goOffline();
    // The same screen stays open while the date changes. Reopening it would reload the day and
    // miss the case under test.
    clock.setNow(QDateTime(QDate(2026, 3, 3), QTime(8, 10), Qt::LocalTime));

    QCoro::Task<void> saisie = ecran->taper();
    QDialog* dialog = ptOuvert<QDialog>("saisirCodeDialog");
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("saisirCodeChamp"), "123456");
    await(std::move(saisie));
    ASSERT_TRUE(ecran->resultat());
    EXPECT_EQ(ptTexteDe(ecran, "pointerResultatTitre"), "Arrivée enregistrée");
    ASSERT_FALSE(ptLignes(ecran).isEmpty());
    EXPECT_EQ(ptLignes(ecran).first(), (QPair<QString, QString>{"Heure réelle du scan", "08:10"}));
    // Yesterday's 478 must be gone, as the title above already implies: kept, it would have given
    // "Vous aviez déjà pointé".
    EXPECT_FALSE(ecran->arriveeConnue());
}

TEST_F(PointerScreenTest, ARefusalShowsCleanedAndTheButtonsWaitWhileSending)
{
    fiche();
    // The handler holds its reply until the test sets the flag, which keeps the screen in its
    // sending state long enough to look at it. The mutex guards the flag because the handler has
    // to run on another thread than the test that releases it.
    std::mutex garde;
    std::condition_variable reveil;
    bool lacher = false;
    server.on("pointerPresence", [&](const auto&) {
        std::unique_lock<std::mutex> verrou(garde);
        reveil.wait(verrou, [&] { return lacher; });
        return Reply::error("FAILED_PRECONDITION", "Exception: [code-perime] Code expiré, rescannez.", 400);
    });
    ouvrir();
    QCoro::Task<void> saisie = ecran->taper();
    QDialog* dialog = ptOuvert<QDialog>("saisirCodeDialog");
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->findChild<QLineEdit*>("saisirCodeChamp"), "123456");
    // The call is counted while its reply is still held back, so from here on the request is known
    // to be on its way.
    ASSERT_TRUE(test::waitUntil([this] { return server.callCount("pointerPresence") == 1; }));
    EXPECT_TRUE(ecran->envoiEnCours());
    EXPECT_FALSE(ecran->boutonScanner()->isEnabled());
    EXPECT_FALSE(ecran->boutonTaper()->isEnabled());
    EXPECT_EQ(ecran->boutonScanner()->text(), "Enregistrement…");
    {
        // Changing the flag under the mutex closes the gap between the handler's check and its
        // sleep; a notification falling in that gap would be lost.
        std::lock_guard<std::mutex> verrou(garde);
        lacher = true;
    }
    reveil.notify_all();
    await(std::move(saisie));
    EXPECT_TRUE(ecran->boutonScanner()->isEnabled());
    EXPECT_EQ(ecran->boutonScanner()->text(), "Scanner");
    EXPECT_EQ(ptTexteDe(ecran, "pointerRefusTitre"), "Pointage refusé");
    // The "Exception: [code-perime]" prefix sent by the server must not reach the worker; the
    // sentence after it is kept as it is.
    EXPECT_EQ(ptTexteDe(ecran, "pointerRefusTexte"), "Code expiré, rescannez.");
    EXPECT_FALSE(ecran->resultat());

    // Another direction starts clean.
    ecran->choisirSens("sortie");
    test::drainEvents();
    EXPECT_FALSE(ecran->findChild<QWidget*>("pointerRefus"));
    EXPECT_EQ(ecran->sens(), "sortie");
}

TEST_F(PointerScreenTest, AnOutingNeedsAReasonOfMoreThanBlanks)
{
    fiche();
    server.on("presenceDeplacement", [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    ouvrir();
    // Three blanks trim to nothing and end the outing without a call; "  Banque " is sent as
    // "Banque".
    for (const QString& motif : {QStringLiteral("   "), QStringLiteral("  Banque ")}) {
        SCOPED_TRACE(motif.toStdString());
        server.clear();
        QCoro::Task<void> sortie = ecran->sortir();
        QDialog* dialog = ptOuvert<QDialog>("demanderMotifDialog");
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>("demanderMotifChamp")->setText(motif);
        dialog->findChild<QPushButton*>("demanderMotifOk")->click();
        // Blank or not, confirming the dialog has to finish the coroutine, or this await would not
        // return.
        await(std::move(sortie));
        if (motif.trimmed().isEmpty()) {
            EXPECT_EQ(server.callCount("presenceDeplacement"), 0) << "blanks record nothing";
            continue;
        }
        ASSERT_EQ(server.callCount("presenceDeplacement"), 1);
        EXPECT_EQ(dernierEnvoi().value("motif"), "Banque");
        const ui::SnackBar* dit = ui::SnackBar::current(ecran);
        ASSERT_TRUE(dit);
        EXPECT_EQ(dit->message(), "Sortie notée. Dites « je suis rentré » à votre retour — sans quoi la journée "
                                  "entière compterait comme une absence.");
    }
}

TEST_F(PointerScreenTest, TheScanPageLooks)
{
    fiche();
    ouvrir();
    QCoro::Task<void> scan = ecran->scanner();
    ScanPage* page = ecran->scanPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->lampe()->toolTip(), "Lampe");
    page->lampe()->click(); // no camera: nothing happens
    // The foreign code leaves the page open with its refusal text, which is the state the picture
    // below captures.
    await(page->lireImage(services::imageQr(QStringLiteral("https://exemple.cd/menu"), 300)));
    ecran->resize(1400, 900);
    test::shootWidget(ecran, "pointer-scan");
    page->revenir();
    await(std::move(scan));
    EXPECT_FALSE(ecran->scanPage());

    // Closing the screen over an open scan page ends the wait.
    QCoro::Task<void> abandon = ecran->scanner();
    ASSERT_TRUE(ecran->scanPage());
    delete ecran;
    // The fixture's destructor deletes this pointer too, so it has to be cleared after the manual
    // delete.
    ecran = nullptr;
    // The pending task must end with OwnerGone; it may neither wait for ever nor carry on inside
    // the deleted screen.
    EXPECT_THROW(await(std::move(abandon)), OwnerGone);
}
