#include "clientbase/ui/fidelisation/fidelisation_screen.h"

#include "base/clock.h"
#include "clientbase/ui/fidelisation/barre_ville.h"
#include "clientbase/ui/fidelisation/fidelisation_section.h"
#include "clientbase/ui/fidelisation/geste_sheet.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/local/document_server.h"
#include "platform/cloud/local/local_backend.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <future>
#include <mutex>

using namespace zerya;
using models::FidelisationRow;
using models::SuiviAbonnement;
using test::FakeFunctionsServer;
using ui::FidelisationScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

QVariantMap fsRow(const QString& id, const QString& entreprise, int days, const QString& phone = QStringLiteral("243990000001"),
                  const QString& telAppel = QString())
{
    return {{"id", id},        {"name", "Contact " + id}, {"entreprise", entreprise}, {"fin", "2026-01-10"},
            {"days", days},    {"phone", phone},          {"telAppel", telAppel},     {"email", id + "@kin.cd"},
            {"city", "Goma"}};
}

// Two steps; three clients on the first, nobody on the second.
QVariantMap fsReport(const QString& marque = QStringLiteral("rapport"))
{
    const QVariantList echelons{QVariantMap{{"cle", "J-5"}, {"titre", "Cinq jours avant"}, {"action", "Appeler"}},
                                QVariantMap{{"cle", "J+3"}, {"titre", "Trois jours après"}, {"action", "Relancer"}}};
    const QVariantMap echeancier{
        {"J-5", QVariantList{fsRow("c1", marque + " Awa", 5), fsRow("c2", "Kivu Bois", 4), fsRow("c3", "Congo Pain", 3)}},
        {"J+3", QVariantList{}}};
    return {{"fidelisation", QVariantMap{{"tracked", 3}, {"aJour", 1}, {"echelons", echelons}, {"echeancier", echeancier}}},
            {"workersExcluded", 2}};
}

// Sends one chosen call to another host: the slow server of a test.
class FsDetour final : public QNetworkAccessManager {
public:
    std::mutex mutex;
    int detours = 0; // calls still to send there
    QString host;
    int finished = 0;

    FsDetour()
    {
        connect(this, &QNetworkAccessManager::finished, this, [this](QNetworkReply*) { ++finished; });
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        QNetworkRequest copie = request;
        if (detours > 0) {
            --detours;
            QUrl url = copie.url();
            url.setPort(QUrl(host).port());
            copie.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(op, copie, data);
    }
};

class FidelisationScreenTest : public ::testing::Test {
protected:
    FidelisationScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        Clock::setCurrent(&clock);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        server.on("fidelisationReport", [](const FakeFunctionsServer::Request&) { return Reply::ok(fsReport()); });
        server.on("markSubscriptionStep", [](const FakeFunctionsServer::Request&) { return Reply::ok(QVariantMap{}); });
        network.host = slow.url();
    }
    ~FidelisationScreenTest() override
    {
        release();
        screen.reset();
        sheets.closeSheets();
        test::drainEvents();
        Clock::setCurrent(nullptr);
    }

    void put(const QString& path, const QVariantMap& data)
    {
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Set, path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    models::AppUser user(bool may = true) const
    {
        models::AppUser u(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@kin.cd"), QStringLiteral("t1"),
                          QStringLiteral("agent"));
        u.canFidelisation = may;
        return u;
    }

    void open(bool may = true, bool brevlo = false)
    {
        FidelisationScreen::Deps deps;
        deps.modeBrevlo = brevlo;
        deps.user = user(may);
        deps.documents = cloud.documents();
        deps.client = [this] { return data::CallableClient(server.url(), nullptr, &network); };
        screen.reset(new FidelisationScreen(std::move(deps), &sheets.host));
        screen->resize(sheets.host.size());
        screen->show();
    }

    // Settled: the rebuilt page is shown.
    bool loaded()
    {
        const bool fini = test::waitUntil([&] { return !screen->chargement(); });
        test::drainEvents();
        return fini;
    }

    void openSchedule()
    {
        screen->findChild<QTabBar*>("fidelisationOnglets")->setCurrentIndex(1);
        test::drainEvents();
    }

    QList<QWidget*> cards() const
    {
        QList<QWidget*> out;
        // What a rebuild took away has left the screen already.
        for (QWidget* c : screen->findChildren<QWidget*>("fidelisationCarte"))
            out << c;
        return out;
    }

    QWidget* card(const QString& id) const
    {
        for (QWidget* c : cards())
            if (c->property("conversationId").toString() == id)
                return c;
        return nullptr;
    }

    static QToolButton* button(QWidget* card, const QString& tooltipStart)
    {
        for (auto* b : card->findChildren<QToolButton*>("rondAction"))
            if (b->toolTip().startsWith(tooltipStart))
                return b;
        return nullptr;
    }

    ui::TapFrame* chip(const QString& cle) const
    {
        for (auto* p : screen->findChildren<ui::TapFrame*>("fidelisationPuce"))
            if (p->property("cle").toString() == cle)
                return p;
        return nullptr;
    }

    QStringList chipTexts(const QString& cle) const
    {
        ui::TapFrame* p = chip(cle);
        if (!p)
            return {};
        return {p->findChild<QLabel*>("fidelisationPuceTitre")->text(), p->findChild<QLabel*>("fidelisationPuceCompte")->text()};
    }

    QString visibleText(const QString& name) const
    {
        const QLabel* l = screen->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    }

    QString snack() const
    {
        const ui::SnackBar* bar = ui::SnackBar::current(screen.get());
        return bar ? bar->message() : QString();
    }

    void release()
    {
        std::call_once(released, [this] { gate.set_value(); });
    }

    VirtualClock clock;
    test::CloudFixture cloud;
    FakeFunctionsServer server;
    FakeFunctionsServer slow;
    FsDetour network;
    std::promise<void> gate;
    std::once_flag released;
    test::SheetHost sheets;
    std::unique_ptr<FidelisationScreen> screen;
};

} // namespace

TEST(FidelisationScreenTexts, DayWordsAndTypedDays)
{
    EXPECT_EQ(FidelisationScreen::libelleJours(0), "0 j avant échéance");
    EXPECT_EQ(FidelisationScreen::libelleJours(7), "7 j avant échéance");
    EXPECT_EQ(FidelisationScreen::libelleJours(-12), "12 j après échéance");

    const struct {
        const char* texte;
        bool apres;
        int jours;
    } cases[] = {{"", false, 0}, {"  ", true, 0}, {"abc", false, 0}, {"12", true, -12},
                 {"-12", false, 12}, {" 7 ", false, 7}, {"-3", true, -3}, {"2.5", false, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FidelisationScreen::joursSaisis(QString::fromUtf8(c.texte), c.apres), c.jours) << c.texte << c.apres;
}

TEST(FidelisationScreenTexts, FirstPopulatedStepAndTheOrderOfTheRows)
{
    models::FidelisationReport r;
    EXPECT_EQ(FidelisationScreen::premierEchelonPeuple(r), "");
    r.echelons = {{"J-5", "", ""}, {"J+3", "", ""}, {"J+10", "", ""}};
    EXPECT_EQ(FidelisationScreen::premierEchelonPeuple(r), "J-5"); // all empty: the first
    r.echeancier.insert("J+10", {FidelisationRow{}});
    r.echeancier.insert("J-5", {});
    EXPECT_EQ(FidelisationScreen::premierEchelonPeuple(r), "J+10");

    auto row = [](const QString& id, int days) {
        FidelisationRow x;
        x.id = id;
        x.days = days;
        return x;
    };
    QMap<QString, SuiviAbonnement> suivis;
    SuiviAbonnement geste;
    geste.echelons.insert("J-5", models::GesteEchelon{});
    SuiviAbonnement autreEtape;
    autreEtape.echelons.insert("J+3", models::GesteEchelon{});
    SuiviAbonnement clos;
    clos.clos = true; // closed without a gesture on the step: still last
    suivis.insert("fait", geste);
    suivis.insert("ailleurs", autreEtape);
    suivis.insert("clos", clos);
    const QList<FidelisationRow> rows{row("clos", -9), row("fait", -5), row("b", 3), row("ailleurs", 8), row("a", 1)};
    QStringList ordre;
    for (const FidelisationRow& r2 : FidelisationScreen::trier(rows, suivis, "J-5"))
        ordre << r2.id;
    EXPECT_EQ(ordre, (QStringList{"a", "b", "ailleurs", "fait", "clos"}));
    EXPECT_EQ(FidelisationScreen::aFaire(rows, suivis, "J-5"), 3);
}

TEST(BarreVilleTest, ShowsEveryCityForABranchNoLongerListedAndReportsTheChoice)
{
    EXPECT_EQ(ui::BarreVille::entreeAffichee({"Goma", "Kinshasa"}, ""), 0);
    EXPECT_EQ(ui::BarreVille::entreeAffichee({"Goma", "Kinshasa"}, "Kinshasa"), 2);
    EXPECT_EQ(ui::BarreVille::entreeAffichee({"Goma"}, "Bukavu"), 0);

    QStringList choisies;
    ui::BarreVille barre({"Goma", "Kinshasa"}, "Bukavu", [&](const QString& v) { choisies << v; });
    EXPECT_EQ(barre.texteAffiche(), "Toutes les villes");
    ASSERT_EQ(barre.choix()->count(), 3);
    barre.choix()->activated(2);
    barre.choix()->activated(0);
    EXPECT_EQ(choisies, (QStringList{"Kinshasa", ""}));
    barre.afficher({"Goma"}, "Goma"); // shows without calling back
    EXPECT_EQ(barre.texteAffiche(), "Goma");
    EXPECT_EQ(choisies.size(), 2);
}

TEST_F(FidelisationScreenTest, ShowsTheScheduleWithTheFollowUpFiles)
{
    put("tenants/t1/cities/v1", {{"name", "Goma"}});
    put("tenants/t1/cities/v2", {{"name", "Kinshasa"}});
    put("tenants/t1/subscriptionFollowups/c2",
        {{"echelons", QVariantMap{{"J-5", QVariantMap{{"type", "appel"}, {"issue", "promesse"}, {"note", "Attend le virement"},
                                                      {"by", "Awa"}, {"at", "2026-01-05T07:00:00Z"}}}}},
         {"dernierEchelon", "J-5"}, {"dernierPar", "Awa"}});
    put("tenants/t1/subscriptionFollowups/c3", {{"clos", true}, {"issue", "refus"}, {"promisPour", "2026-02-01"}});
    open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(test::waitUntil([&] { return screen->suivis().size() == 2 && screen->villes().size() == 2; }));
    openSchedule();

    EXPECT_EQ(screen->echelon(), "J-5");
    EXPECT_EQ(screen->exclus(), 2);
    EXPECT_EQ(screen->section()->fields().workersExcluded, 2);
    EXPECT_TRUE(screen->section()->fields().canRelaunch);
    EXPECT_EQ(chipTexts("J-5"), (QStringList{"J-5", "3 · 1 à faire"}));
    EXPECT_EQ(chipTexts("J+3"), (QStringList{"J+3", "0 · 0 à faire"}));
    EXPECT_EQ(chipTexts("__libre"), (QStringList{"J libre", "saisir"}));
    EXPECT_EQ(visibleText("fidelisationBandeauTexte"), "Cinq jours avant · action due : Appeler");

    // To do, then noted on the step, then closed.
    const QList<QWidget*> shown = cards();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0]->property("conversationId"), "c1");
    EXPECT_EQ(shown[1]->property("conversationId"), "c2");
    EXPECT_EQ(shown[2]->property("conversationId"), "c3");
    const QString geste = card("c2")->findChild<QLabel*>("fidelisationGesteTexte")->text();
    EXPECT_TRUE(geste.startsWith("☎️ Appelé par Awa, ")) << geste.toStdString();
    EXPECT_TRUE(geste.endsWith(" — a promis de payer")) << geste.toStdString();
    EXPECT_EQ(card("c2")->findChild<QLabel*>("fidelisationGesteNote")->text(), "« Attend le virement »");
    EXPECT_EQ(card("c3")->findChild<QLabel*>("fidelisationClosTexte")->text(),
              "⛔ Dossier clos — Ne renouvellera pas (convenu pour le 2026-02-01)");
    EXPECT_EQ(card("c1")->findChild<QLabel*>("fidelisationCarteEcheance")->text(), "expire dans 5 jours");
    // Every branch: the city shows on the second line.
    EXPECT_TRUE(card("c1")->findChild<QLabel*>("fidelisationCarteDetails")->text().startsWith("Goma · échéance 2026-01-10"));
    EXPECT_EQ(screen->findChild<ui::BarreVille*>()->texteAffiche(), "Toutes les villes");
    test::shootWidget(screen.get(), QStringLiteral("fidelisation_echeancier"));

    // The other step: nobody today.
    QTest::mouseClick(chip("J+3"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen->echelon() == "J+3"; }));
    test::drainEvents();
    EXPECT_EQ(visibleText("fidelisationListeVide"), "Personne à cet échelon aujourd'hui.");
    EXPECT_EQ(server.callCount("fidelisationReport"), 1); // a step is no reload

    // A branch from the bar: the report for it, the city off the cards.
    screen->findChild<ui::BarreVille*>()->choix()->activated(2);
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("fidelisationReport") == 2 && !screen->chargement(); }));
    EXPECT_EQ(server.requests().last().data.toMap().value("city"), "Kinshasa");
    EXPECT_EQ(screen->echelon(), "J+3"); // the step stays
    QTest::mouseClick(chip("J-5"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen->echelon() == "J-5"; }));
    test::drainEvents();
    ASSERT_NE(card("c1"), nullptr);
    EXPECT_TRUE(card("c1")->findChild<QLabel*>("fidelisationCarteDetails")->text().startsWith("échéance 2026-01-10"));
    EXPECT_EQ(screen->findChild<ui::BarreVille*>()->texteAffiche(), "Kinshasa");

    screen->findChild<QTabBar*>("fidelisationOnglets")->setCurrentIndex(0);
    test::shootWidget(screen.get(), QStringLiteral("fidelisation_vue"));
}

TEST_F(FidelisationScreenTest, AnEarlierLoadThatEndsLaterIsDropped)
{
    slow.on("fidelisationReport", [this](const FakeFunctionsServer::Request&) {
        gate.get_future().wait();
        return Reply::ok(fsReport(QStringLiteral("ancien")));
    });
    server.on("fidelisationReport", [](const FakeFunctionsServer::Request&) { return Reply::ok(fsReport("Goma")); });
    // The first load goes to the slow server, held until five seconds pass.
    network.detours = 1;
    const Subscription held = clock.singleShot(5000, [this] { release(); });
    open();
    ASSERT_TRUE(test::waitUntil([&] { return slow.callCount("fidelisationReport") == 1; }));

    screen->choisirVille("Goma");
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(screen->rapport().has_value());
    EXPECT_EQ(screen->rapport()->echeancier.value("J-5").first().entreprise, "Goma Awa");
    EXPECT_EQ(server.requests().last().data.toMap().value("city"), "Goma");

    clock.advance(5000);
    ASSERT_TRUE(test::waitUntil([&] { return network.finished == 2; }));
    test::drainEvents();
    EXPECT_FALSE(screen->chargement());
    EXPECT_EQ(screen->rapport()->echeancier.value("J-5").first().entreprise, "Goma Awa");
    EXPECT_EQ(screen->ville(), "Goma");
}

TEST_F(FidelisationScreenTest, NotesAGestureOnTheStepAndRemovesIt)
{
    QList<QVariantMap> sent;
    std::mutex lock;
    std::atomic<bool> refuse{false};
    server.on("markSubscriptionStep", [&](const FakeFunctionsServer::Request& r) {
        std::lock_guard g(lock);
        sent << r.data.toMap();
        return refuse ? Reply::error("FAILED_PRECONDITION", "Étape inconnue.", 400) : Reply::ok(QVariantMap{});
    });
    put("tenants/t1/subscriptionFollowups/c2",
        {{"echelons", QVariantMap{{"J-5", QVariantMap{{"type", "whatsapp"}, {"issue", "injoignable"}, {"note", "Rappeler"},
                                                      {"promisPour", "2026-01-20"}}}}}});
    open();
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(test::waitUntil([&] { return screen->suivis().size() == 1; }));
    openSchedule();

    // A new gesture: the kind, the words, the date, then the answer.
    button(card("c1"), "Noter ce que j'ai fait")->click();
    ui::GesteSheet* sheet = sheets.openedSheet<ui::GesteSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("gesteEtape")->text(), "Échéancier · J-5 — expire dans 5 jours");
    EXPECT_TRUE(sheet->findChild<QPushButton*>("gesteType_appel")->isChecked());
    EXPECT_EQ(sheet->findChild<QPushButton*>("gesteRetirer"), nullptr);
    sheet->findChild<QPushButton*>("gesteType_visite")->click();
    sheet->findChild<QLineEdit*>("gesteNote")->setText("  Passe vendredi ");
    sheet->findChild<QLineEdit*>("gesteDate")->setText(" 2026-01-09 ");
    QTest::mouseClick(sheet->findChild<ui::TapFrame*>("gesteIssue_promesse"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return snack() == "C'est noté — et écrit dans les notes internes du client."; }));
    {
        std::lock_guard g(lock);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0], (QVariantMap{{"conversationId", "c1"}, {"echelon", "J-5"}, {"type", "visite"},
                                        {"issue", "promesse"}, {"note", "Passe vendredi"}, {"promisPour", "2026-01-09"},
                                        {"clientName", "rapport Awa"}, {"finAbonnement", "2026-01-10"}}));
    }
    EXPECT_EQ(server.callCount("fidelisationReport"), 1); // the card follows the files, no reload

    // The recorded gesture: its kind and answer chosen, and its removal.
    button(card("c2"), "Noter ce que j'ai fait")->click();
    sheet = sheets.openedSheet<ui::GesteSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->findChild<QPushButton*>("gesteType_whatsapp")->isChecked());
    EXPECT_EQ(sheet->findChild<QLineEdit*>("gesteNote")->text(), "Rappeler");
    EXPECT_NE(sheet->findChild<ui::TapFrame*>("gesteIssue_injoignable")->findChild<QLabel*>("gesteIssueCoche"), nullptr);
    test::shootWidget(sheet->window(), QStringLiteral("fidelisation_geste"));
    sheet->findChild<QPushButton*>("gesteRetirer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return snack() == "Trace retirée."; }));
    {
        std::lock_guard g(lock);
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[1], (QVariantMap{{"conversationId", "c2"}, {"echelon", "J-5"}, {"type", ""}, {"issue", ""},
                                        {"note", ""}, {"promisPour", ""}, {"clientName", "Kivu Bois"},
                                        {"finAbonnement", "2026-01-10"}}));
    }

    // A refusal: its sentence in red.
    refuse = true;
    button(card("c3"), "Noter ce que j'ai fait")->click();
    sheet = sheets.openedSheet<ui::GesteSheet>();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->findChild<ui::TapFrame*>("gesteIssue_paye"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return snack() == "Étape inconnue."; }));
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Failure);
}

TEST_F(FidelisationScreenTest, TheFreeFilterAsksForAnExactDayCount)
{
    server.on("fidelisationReport", [](const FakeFunctionsServer::Request& r) {
        QVariantMap reply = fsReport();
        if (r.data.toMap().contains("exactDays")) {
            QVariantMap f = reply.value("fidelisation").toMap();
            f.insert("exactRows", QVariantList{fsRow("c9", "", -12, QString(), "243810000009")});
            f.insert("exactDays", r.data.toMap().value("exactDays"));
            reply.insert("fidelisation", f);
        }
        return Reply::ok(reply);
    });
    open();
    ASSERT_TRUE(loaded());
    openSchedule();

    QTest::mouseClick(chip("__libre"), Qt::LeftButton);
    QDialog* dialog = test::SheetHost::shownDialog("fidelisationJoursDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChild<QPushButton*>("fidelisationJoursAvant")->isChecked());
    dialog->findChild<QLineEdit*>("fidelisationJoursChamp")->setText("12");
    dialog->findChild<QPushButton*>("fidelisationJoursApres")->click();
    dialog->findChild<QPushButton*>("fidelisationJoursVoir")->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("fidelisationReport") == 2; }));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(server.requests().last().data.toMap().value("exactDays"), -12);
    EXPECT_EQ(screen->messageErreur(), std::nullopt);
    EXPECT_EQ(screen->echelon(), "__libre");
    EXPECT_EQ(chipTexts("__libre"), (QStringList{"12 j après échéance", "1 client(s)"}));
    EXPECT_EQ(visibleText("fidelisationBandeauTexte"),
              "Abonnés à qui il reste EXACTEMENT 12 j après échéance — ce jour-là, pas la période.");

    // Only a number to call: calling, but no WhatsApp.
    QWidget* c9 = card("c9");
    ASSERT_NE(c9, nullptr);
    EXPECT_EQ(c9->findChild<QLabel*>("fidelisationCarteNom")->text(), "Contact c9");
    EXPECT_TRUE(button(c9, "Appeler")->property("actif").toBool());
    EXPECT_FALSE(button(c9, "Écrire sur WhatsApp")->property("actif").toBool());

    // No gesture on the free filter: the sheet does not open.
    button(c9, "Noter ce que j'ai fait")->click();
    EXPECT_EQ(snack(), "Choisissez d'abord un échelon (J-5, J+3…) : une trace se pose toujours sur une étape de "
                       "l'échéancier.");
    test::drainEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ui::ZeryaSheet*>(top) && top->isVisible());

    // The dialog again: the count shown, "Voir" with an empty field gives 0.
    QTest::mouseClick(chip("__libre"), Qt::LeftButton);
    dialog = test::SheetHost::shownDialog("fidelisationJoursDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("fidelisationJoursChamp")->text(), "12");
    EXPECT_TRUE(dialog->findChild<QPushButton*>("fidelisationJoursApres")->isChecked());
    dialog->findChild<QLineEdit*>("fidelisationJoursChamp")->clear();
    dialog->findChild<QPushButton*>("fidelisationJoursVoir")->click();
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("fidelisationReport") == 3; }));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(server.requests().last().data.toMap().value("exactDays"), 0);
    EXPECT_EQ(chipTexts("__libre").value(0), "0 j avant échéance");
}

TEST_F(FidelisationScreenTest, WithoutTheRightNothingCanBeRelaunchedOrNoted)
{
    open(false, true);
    ASSERT_TRUE(loaded());
    openSchedule();
    EXPECT_EQ(screen->findChild<ui::ZeryaAppBar*>()->title(), "Clients Brevlo");
    EXPECT_FALSE(screen->mayFidelisation());
    EXPECT_FALSE(screen->section()->fields().canRelaunch);
    EXPECT_TRUE(screen->section()->fields().modeBrevlo);
    EXPECT_EQ(server.requests().first().data.toMap().value("brevlo"), true);
    QWidget* c1 = card("c1");
    ASSERT_NE(c1, nullptr);
    EXPECT_FALSE(button(c1, "Relancer (modèle ou e-mail)")->property("actif").toBool());
    EXPECT_FALSE(button(c1, "Noter ce que j'ai fait")->property("actif").toBool());
    EXPECT_TRUE(button(c1, "Les 4 derniers échanges")->property("actif").toBool());
    // The gesture path refuses on its own too.
    test::await(screen->noter(screen->liste().first()));
    EXPECT_EQ(server.callCount("markSubscriptionStep"), 0);
}

TEST_F(FidelisationScreenTest, AFailedLoadShowsItsSentenceAndTriesAgain)
{
    std::atomic<int> calls{0};
    server.on("fidelisationReport", [&](const FakeFunctionsServer::Request&) {
        if (calls++ == 0)
            return Reply::error("UNAVAILABLE", "Rapport indisponible pour le moment.", 503);
        return Reply::ok(QVariantMap{{"fidelisation", QVariantMap{{"tracked", 0}}}});
    });
    open();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(screen->messageErreur(), std::optional<QString>("Rapport indisponible pour le moment."));
    EXPECT_EQ(visibleText("fidelisationErreurTexte"), "Rapport indisponible pour le moment.");
    test::shootWidget(screen.get(), QStringLiteral("fidelisation_erreur"));

    screen->findChild<QPushButton*>("fidelisationReessayer")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->chargement() && !screen->messageErreur(); }));
    // A report without steps: the hint on the schedule, the block on the overview.
    EXPECT_EQ(screen->echelon(), "");
    openSchedule();
    EXPECT_EQ(visibleText("fidelisationAucunSuivi"), "Aucun abonné suivi.");
    screen->findChild<QTabBar*>("fidelisationOnglets")->setCurrentIndex(0);
    test::drainEvents();
    EXPECT_TRUE(screen->section()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->section()->fields().report.tracked, 0);
}
