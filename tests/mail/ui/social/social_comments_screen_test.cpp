/*
 * Tests the comments screen with its post sheet and answer sheet, from the documents the cloud
 * holds to the calls the sheets send. Posts and comments are written into a local document
 * backend, reach the screen as streams and are grouped into cards; tapping a card opens the post
 * sheet, and tapping a row or a composer there opens the answer sheet. Calls to cloud functions go
 * to a fake server whose requests are read back. Ages are counted from a virtual clock, and since
 * posts and comments arrive separately, a test that needs a post's title waits for it.
 */
#include "mail/ui/social/social_comments_screen.h"

#include "base/clock.h"
#include "common/models/app_user.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "mail/ui/social/feuille_publication.h"
#include "mail/ui/social/feuille_reponse.h"
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/document_server.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/loopback_site.h"
#include "tests/support/sheet_host.h"
#include "tests/support/watched_network.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace zerya;
using test::drainEvents;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::FeuillePublication;
using ui::FeuilleReponse;
using ui::SocialCommentsScreen;

namespace {

using Reply = FakeFunctionsServer::Reply;

// Expected word for word on the access page.
const QString kAcces =
    QStringLiteral("Vous n'avez pas accès aux commentaires.\nUn administrateur peut vous l'accorder dans les utilisateurs.");

// One comment as the cloud writes it.
struct Com {
    // The defaults let a test name only the fields it is about. Designated initialisers must
    // follow the order of declaration here, so moving a field breaks the calls that use it.
    QString id = {};
    QString post = {};
    QString auteur = {};
    int minutes = 0; // how long ago it was written
    QString parent = {};
    // Seen unless a test says otherwise, while repondu starts as false: a plain comment waits for
    // an answer but adds nothing to the unread badge.
    bool lu = true;
    bool repondu = false;
    bool deNous = false;
    bool supprime = false;
    QString reponse = {};
    QString canal = {};
    int reactions = 0;
    QString auteurId = {};
};

class SocialCommentsScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    SocialCommentsScreenTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        admin = cloud.signInAs(QStringLiteral("tenant_admin"));
        // Function calls are sent to the fake server, while documents and sign-in come from the
        // cloud fixture. This is in place before a screen is built.
        settings::AppSettings settings;
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        // Default answers for the two calls that opening or answering a comment makes; a test
        // replaces one by registering the same name again.
        server.on(QStringLiteral("marquerCommentaireLu"), [](const auto&) { return Reply::ok(QVariantMap{}); });
        server.on(QStringLiteral("repondreCommentaire"), [](const auto&) { return Reply::ok(QVariantMap{}); });
    }
    ~SocialCommentsScreenTest() override
    {
        // The screen is deleted here, and pending deletions are run, while the server, the cloud
        // and the clock still exist: members go after this body, and the host widget, which
        // belongs to a base class, goes last. The cloud app is reset at the end because it was
        // installed with the services of the cloud member.
        closeSheets();
        delete screen;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cloud::resetCloudApp();
    }

    // The uid and address are those of the signed-in admin whatever the role, so a case changes
    // just the role, the workspace or the right.
    models::AppUser utilisateur(const QString& role = QStringLiteral("tenant_admin"),
                                const QString& tenantId = QStringLiteral("t1"), bool canComments = false) const
    {
        models::AppUser u(admin.uid, QStringLiteral("Awa"), admin.email, tenantId, role);
        u.canComments = canComments;
        return u;
    }

    // Laid down by the server.
    void poser(const QString& path, const QVariantMap& data)
    {
        // Merge leaves fields that aren't named untouched, so a later call can change one flag of
        // a comment already laid down. The path is relative to workspace t1, the one utilisateur()
        // gives by default.
        const QList<cloud::Write> writes{cloud::Write{cloud::WriteKind::Merge, "tenants/t1/" + path, data}};
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }
    void poser(const Com& c)
    {
        // The age becomes a time in the past: with the clock at 09:00, minutes = 90 is written as
        // 07:30.
        QVariantMap d{{"commentId", c.id},   {"postCle", c.post},     {"auteurNom", c.auteur},
                      {"message", "Prix ?"}, {"lu", c.lu},            {"repondu", c.repondu},
                      {"deNous", c.deNous},  {"supprime", c.supprime}, {"reactions", c.reactions},
                      {"recuA", clock.now().addSecs(-60 * c.minutes)}};
        // These four fields are left out of the document when empty, instead of being written as
        // empty strings. A comment without parentId is the root of a thread.
        if (!c.parent.isEmpty())
            d.insert("parentId", c.parent);
        if (!c.reponse.isEmpty())
            d.insert("reponse", c.reponse);
        if (!c.canal.isEmpty())
            d.insert("reponseCanal", c.canal);
        if (!c.auteurId.isEmpty())
            d.insert("auteurId", c.auteurId);
        poser("socialComments/" + c.id, d);
    }
    void poserPublication(const QString& id, const QString& message, int minutes,
                          const QString& permalink = QStringLiteral("https://facebook.com/p/1"))
    {
        // The time given here belongs to the post document alone; it is not worked out from the
        // comments and may differ from them.
        poser("socialPosts/" + id, {{"message", message},
                                    {"permalink", permalink},
                                    {"mediaType", "photo"},
                                    {"dernierCommentaireA", clock.now().addSecs(-60 * minutes)}});
    }

    void ouvrirEcran()
    {
        screen = new SocialCommentsScreen(ui::ScreenArgs{}, utilisateur(), &host);
        screen->resize(host.size());
        screen->show();
        // The data comes in by stream, so the screen is ready once it has cards or shows its empty
        // state. Waiting for cards alone would time out when nothing waits for an answer.
        ASSERT_TRUE(waitUntil([&] { return !screen->cles().isEmpty() || vide(); }));
    }
    bool vide() const
    {
        auto* box = screen->findChild<QWidget*>(QStringLiteral("commentairesVide"));
        return box && box->isVisible();
    }

    QWidget* carte(const QString& cle) const
    {
        // Looks the card up afresh at each call, so a pointer from before an update isn't reused.
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("commentairesCarte")))
            if (w->property("cle").toString() == cle)
                return w;
        return nullptr;
    }
    static QString texteDe(const QWidget* in, const QString& name)
    {
        // Accepts a null parent and gives a marker for a missing label, so a lookup that failed
        // shows up as a readable mismatch instead of a crash.
        const auto* label = in ? in->findChild<QLabel*>(name) : nullptr;
        return label ? label->text() : QStringLiteral("<aucun>");
    }

    // The post sheet of a card, opened by tapping it, with its threads read.
    FeuillePublication* ouvrirCarte(const QString& cle)
    {
        // ASSERT macros can't be used in a function that returns a value, so the failure is
        // recorded and null returned; the caller stops on the null.
        QWidget* c = carte(cle);
        EXPECT_NE(c, nullptr) << cle.toStdString();
        if (!c)
            return nullptr;
        // A click goes to the middle of the card, so the card must have been laid out first.
        EXPECT_TRUE(waitUntil([&] { return c->height() > 0; }));
        QTest::mouseClick(c, Qt::LeftButton);
        auto* feuille = openedSheet<FeuillePublication>();
        // The threads are read after the sheet is on screen. fils() has no value until then, and
        // rows looked up earlier would be missing.
        EXPECT_TRUE(feuille && waitUntil([&] { return feuille->fils().has_value(); }));
        return feuille;
    }
    static QWidget* ligne(FeuillePublication* feuille, const QString& commentId, const QString& name)
    {
        // Rows, composers and other parts share an object name across comments; the commentId
        // property tells them apart.
        for (QWidget* w : feuille->findChildren<QWidget*>(name))
            if (w->property("commentId").toString() == commentId)
                return w;
        return nullptr;
    }
    // Taps a visitor's row or a composer; the answer sheet it opens.
    FeuilleReponse* taper(QWidget* w)
    {
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        QTest::mouseClick(w, Qt::LeftButton);
        // A closed sheet lingers, hidden, under the post sheet until deleted.
        FeuilleReponse* found = nullptr;
        // Top-level windows are searched because the answer sheet is recognised by being visible,
        // wherever it hangs. If none shows up in time, null is returned and the caller asserts on
        // it.
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (FeuilleReponse* r : top->findChildren<FeuilleReponse*>())
                    if (r->isVisible())
                        found = r;
            return found != nullptr;
        });
        return found;
    }
    static ui::ZeryaSheet* sheetOf(QWidget* content) { return content ? ui::ZeryaSheet::of(content) : nullptr; }

    QList<QVariantMap> envois(const QString& fonction) const
    {
        QList<QVariantMap> out;
        // Keeps the order in which the server got the requests, so an index stands for the nth
        // call of that function.
        for (const FakeFunctionsServer::Request& r : server.requests())
            if (r.function == fonction)
                out << r.data.toMap();
        return out;
    }

    // Starting from a fixed instant, the ages and the order of the comments don't depend on when
    // the test runs. The clock is declared before the scope that installs it and before the cloud,
    // so both are gone by the time it is destroyed.
    VirtualClock clock{QDateTime(QDate(2025, 3, 7), QTime(9, 0)).toUTC()};
    ScopedClock scoped{clock};
    test::CloudFixture cloud;
    test::TestUser admin;
    FakeFunctionsServer server;
    SocialCommentsScreen* screen = nullptr;
};

TEST_F(SocialCommentsScreenTest, WithoutWorkspaceOrRightTheAccessPageShows)
{
    struct Case {
        const char* name;
        std::optional<models::AppUser> user;
        bool allowed;
    };
    // The right and the workspace are both needed: the first case has only the right, the second
    // only the workspace.
    const Case cases[] = {
        {"commenter without workspace", utilisateur("agent", "", true), false},
        {"agent without the right", utilisateur("agent", "t1", false), false},
        {"nobody signed in", std::nullopt, false},
        {"agent with the right", utilisateur("agent", "t1", true), true},
    };
    for (const Case& c : cases) {
        SocialCommentsScreen page(ui::ScreenArgs{}, c.user);
        EXPECT_EQ(page.autorise(), c.allowed) << c.name;
        auto* text = page.findChild<QLabel*>(QStringLiteral("commentairesAcces"));
        // For an allowed user the label must be missing or empty; the same goes for the title of
        // the bar, which belongs to the access page.
        EXPECT_EQ(text ? text->text() : QString(), c.allowed ? QString() : kAcces) << c.name;
        auto* bar = page.findChild<ui::ZeryaAppBar*>();
        EXPECT_EQ(bar ? bar->title() : QString(), c.allowed ? QString() : QStringLiteral("Commentaires")) << c.name;
    }
}

TEST_F(SocialCommentsScreenTest, TheSwitchShowsWaitingOrHandledPostsInTheOrderOfTheirNewestComment)
{
    poserPublication("p1", "Tout est répondu", 30);
    poserPublication("p2", "Il reste une question", 1);
    poserPublication("p3", "Une réponse supprimée", 10);
    // p1: the visitor was answered; the page's own answer needs none.
    poser({.id = "a1", .post = "p1", .auteur = "Awa", .minutes = 40, .repondu = true});
    poser({.id = "a2", .post = "p1", .auteur = "Page", .minutes = 30, .parent = "a1", .deNous = true});
    // p2: one visitor reply left unanswered under an answered root.
    poser({.id = "b1", .post = "p2", .auteur = "Binta", .minutes = 5, .repondu = true});
    poser({.id = "b2", .post = "p2", .auteur = "Binta", .minutes = 1, .parent = "b1"});
    // p3: the unanswered reply was deleted on the network.
    poser({.id = "c1", .post = "p3", .auteur = "Chloé", .minutes = 20, .repondu = true});
    poser({.id = "c2", .post = "p3", .auteur = "Chloé", .minutes = 10, .parent = "c1", .supprime = true});
    ouvrirEcran();

    // The button names the view it leads to, not the one on show, so "Traités" means that the
    // waiting posts are listed.
    auto* vue = screen->findChild<QPushButton*>(QStringLiteral("commentairesVue"));
    ASSERT_TRUE(vue);
    EXPECT_EQ(vue->text(), "Traités");
    EXPECT_EQ(screen->cles(), QStringList({"p2"}));

    vue->click();
    EXPECT_TRUE(screen->vueTraites());
    EXPECT_EQ(vue->text(), "Ce qui attend");
    // p1's newest comment is 30 minutes old. p3's is 10 minutes old, or 20 if the deleted reply is
    // passed over, so p3 comes first either way.
    EXPECT_EQ(screen->cles(), QStringList({"p3", "p1"}));

    // A new comment from the cloud: the handled post now waits.
    poser({.id = "a3", .post = "p1", .auteur = "Awa", .minutes = 0, .parent = "a1"});
    ASSERT_TRUE(waitUntil([&] { return screen->cles() == QStringList({"p3"}); }));
    // p1 now has a comment from this very moment and p2's newest is one minute old. The post
    // document of p1 still says 30 minutes, so the order has to come from the comments themselves.
    vue->click();
    ASSERT_TRUE(waitUntil([&] { return screen->cles() == QStringList({"p1", "p2"}); }));
}

TEST_F(SocialCommentsScreenTest, EmptyStatesNameTheView)
{
    // One unanswered visitor comment keeps the post waiting. No post document is laid down: the
    // card comes from the comments alone.
    poser({.id = "a1", .post = "p1", .auteur = "Awa", .minutes = 3});
    poser({.id = "z1", .post = "p1", .auteur = "Zoé", .minutes = 2, .supprime = true});
    poser({.id = "a2", .post = "p1", .auteur = "Page", .minutes = 1, .parent = "a1", .deNous = true});
    ouvrirEcran();
    EXPECT_EQ(screen->cles(), QStringList({"p1"}));
    screen->setVueTraites(true);
    EXPECT_TRUE(vide());
    EXPECT_EQ(texteDe(screen, "commentairesVideTitre"), "Aucun commentaire traité pour le moment.");
    EXPECT_EQ(texteDe(screen, "commentairesVideTexte"), "<aucun>");

    // Only this flag changes, the other fields of a1 remain. What is left unanswered is a deleted
    // comment and the page's own, and neither keeps the post waiting.
    poser("socialComments/a1", {{"repondu", true}});
    screen->setVueTraites(false);
    ASSERT_TRUE(waitUntil([&] { return vide(); }));
    EXPECT_EQ(texteDe(screen, "commentairesVideTitre"), "Aucun commentaire en attente. 🎉");
    EXPECT_EQ(texteDe(screen, "commentairesVideTexte"),
              "Les commentaires de vos publications et de vos publicités arrivent ici dès qu'ils sont écrits.");
}

TEST_F(SocialCommentsScreenTest, CardsCountTheirThreadsRepliesAndUnreadComments)
{
    // Runs of blanks and the line break must shrink to one blank each in the card's title.
    poserPublication("p1", "Nouvelle   collection\nde printemps", 1);
    poserPublication("p2", "Promo", 10);
    // p1: two threads, one unread comment in each, three replies in all.
    poser({.id = "a1", .post = "p1", .auteur = "Awa", .minutes = 9});
    // Unread, but written by the page, so it doesn't count in the badge: a3 and b1 make the 2. It
    // does count as a reply, and with a3 and b2 makes the 3.
    poser({.id = "a2", .post = "p1", .auteur = "Page", .minutes = 8, .parent = "a1", .lu = false, .deNous = true});
    poser({.id = "a3", .post = "p1", .auteur = "Awa", .minutes = 7, .parent = "a1", .lu = false});
    poser({.id = "b1", .post = "p1", .auteur = "Binta", .minutes = 2, .lu = false});
    poser({.id = "b2", .post = "p1", .auteur = "Binta", .minutes = 1, .parent = "b1", .repondu = true});
    // p2: one thread without reply, all seen.
    poser({.id = "c1", .post = "p2", .auteur = "Chloé", .minutes = 10});
    ouvrirEcran();
    ASSERT_EQ(screen->cles(), QStringList({"p1", "p2"}));
    ASSERT_TRUE(waitUntil([&] { return texteDe(carte("p1"), "carteTitre") != "Publication inconnue"; }));

    struct Case {
        const char* cle;
        const char* titre;
        const char* comptes;
        const char* pastille;
    };
    // A part that would be zero is left out: p2 has no reply, so its text stops after the thread,
    // and with nothing unread it has no badge at all.
    const Case cases[] = {
        {"p1", "Nouvelle collection de printemps", "2 fils · 3 réponses", "2"},
        {"p2", "Promo", "1 fil", "<aucun>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texteDe(carte(c.cle), "carteTitre"), c.titre) << c.cle;
        EXPECT_EQ(texteDe(carte(c.cle), "carteComptes"), c.comptes) << c.cle;
        EXPECT_EQ(texteDe(carte(c.cle), "cartePastille"), c.pastille) << c.cle;
    }
    test::shootWidget(screen, QStringLiteral("social-comments-waiting"));
}

TEST_F(SocialCommentsScreenTest, CommentsWithoutAPostFormOneUnknownCardWhoseSheetListsThem)
{
    poserPublication("p1", "Promo", 1);
    // An empty post key is a key like another: s1 and the thread of s2 share one card. A key whose
    // post has no document, as p9 below, also reads as unknown but keeps a card of its own.
    poser({.id = "s1", .post = "", .auteur = "Awa", .minutes = 1});
    poser({.id = "k1", .post = "p1", .auteur = "Binta", .minutes = 2});
    poser({.id = "s2", .post = "", .auteur = "Chloé", .minutes = 3});
    poser({.id = "s3", .post = "", .auteur = "Chloé", .minutes = 2, .parent = "s2"});
    poser({.id = "u1", .post = "p9", .auteur = "Dina", .minutes = 4});
    ouvrirEcran();
    ASSERT_EQ(screen->cles(), QStringList({"", "p1", "p9"}));
    ASSERT_TRUE(waitUntil([&] { return texteDe(carte("p1"), "carteTitre") == "Promo"; }));
    EXPECT_EQ(texteDe(carte(""), "carteTitre"), "Publication inconnue");
    EXPECT_EQ(texteDe(carte(""), "carteComptes"), "2 fils · 1 réponse");
    EXPECT_EQ(texteDe(carte("p9"), "carteTitre"), "Publication inconnue");

    FeuillePublication* feuille = ouvrirCarte("");
    ASSERT_TRUE(feuille);
    EXPECT_EQ(texteDe(feuille, "publicationTitre"), "Publication");
    EXPECT_FALSE(feuille->findChild<QPushButton*>(QStringLiteral("publicationFacebook")));
    QStringList racines;
    for (QWidget* f : feuille->findChildren<QWidget*>(QStringLiteral("publicationFil")))
        racines << f->property("racineId").toString();
    // Sorted because only the set of threads matters here, not their order in the sheet.
    racines.sort();
    EXPECT_EQ(racines, QStringList({"s1", "s2"}));
}

TEST_F(SocialCommentsScreenTest, TheComposerAnswersTheNewestVisitorReplyElseTheRoot)
{
    poserPublication("p1", "Promo", 1);
    // Newest reply is the page's: the visitor reply before it is the target.
    poser({.id = "a1", .post = "p1", .auteur = "Awa", .minutes = 50});
    poser({.id = "a2", .post = "p1", .auteur = "Binta", .minutes = 40, .parent = "a1"});
    poser({.id = "a3", .post = "p1", .auteur = "Page", .minutes = 30, .parent = "a1", .deNous = true});
    // Every reply is the page's: the root.
    poser({.id = "b1", .post = "p1", .auteur = "", .minutes = 20, .auteurId = "fb-100-3004"});
    poser({.id = "b2", .post = "p1", .auteur = "Page", .minutes = 10, .parent = "b1", .deNous = true});
    // The page's own root.
    poser({.id = "c1", .post = "p1", .auteur = "Page", .minutes = 5, .lu = false, .deNous = true});
    poser({.id = "c2", .post = "p1", .auteur = "Page", .minutes = 4, .parent = "c1", .deNous = true});
    // Answered in private, with reactions, and not yet seen.
    poser({.id = "d1", .post = "p1", .auteur = "Dina", .minutes = 90, .lu = false, .repondu = true,
           .reponse = "Je vous écris en privé.", .canal = "prive", .reactions = 3});
    ouvrirEcran();
    screen->setVueTraites(true);
    FeuillePublication* feuille = ouvrirCarte("p1");
    ASSERT_TRUE(feuille);
    screen->setVueTraites(false);

    struct Case {
        const char* racine;
        const char* cible;
        QString texte;
    };
    // Thread a passes over the page's a3 and picks a2. Thread b has no visitor reply and falls
    // back to its root, whose missing name is replaced by the end of the author id, 3004. Thread c
    // starts with the page's own comment, so no name is given. Thread d has only its root.
    const Case cases[] = {
        {"a1", "a2", "Répondre à Binta…"},
        {"b1", "b1", "Répondre à Visiteur ·3004…"},
        {"c1", "c1", "Écrire une réponse…"},
        {"d1", "d1", "Répondre à Dina…"},
    };
    for (const Case& c : cases) {
        QWidget* fil = nullptr;
        for (QWidget* f : feuille->findChildren<QWidget*>(QStringLiteral("publicationFil")))
            if (f->property("racineId").toString() == c.racine)
                fil = f;
        ASSERT_TRUE(fil) << c.racine;
        auto* composeur = fil->findChild<QWidget*>(QStringLiteral("filComposeur"));
        ASSERT_TRUE(composeur) << c.racine;
        EXPECT_EQ(composeur->property("commentId").toString(), c.cible) << c.racine;
        EXPECT_EQ(texteDe(composeur, "filComposeurTexte"), c.texte) << c.racine;
    }

    QWidget* dina = ligne(feuille, "d1", "commentaireLigne");
    ASSERT_TRUE(dina);
    EXPECT_EQ(texteDe(dina, "ligneAge"), "2 h");
    EXPECT_EQ(texteDe(dina, "ligneEtatTexte"), "en privé");
    EXPECT_EQ(texteDe(dina, "ligneReactionsNombre"), "3");
    EXPECT_EQ(texteDe(dina, "ligneReponse"), "Vous : Je vous écris en privé.");
    EXPECT_TRUE(dina->findChild<QLabel*>(QStringLiteral("ligneNonLu")));
    // The page's own comment was laid down as unread too, yet it gets no unread mark and no offer
    // to reply.
    QWidget* page = ligne(feuille, "c1", "commentaireLigne");
    ASSERT_TRUE(page);
    EXPECT_EQ(texteDe(page, "ligneAuteur"), "Vous");
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("ligneRepondre")));
    EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("ligneNonLu")));

    // Folding a thread hides its replies and names how many there are.
    QWidget* filA = ligne(feuille, "a2", "commentaireLigne");
    ASSERT_TRUE(filA);
    // The row is removed, not just hidden, so findChildren no longer returns it. The button then
    // counts the two replies of a1, while unfolded threads keep offering to hide theirs.
    feuille->basculer("a1");
    EXPECT_FALSE(ligne(feuille, "a2", "commentaireLigne"));
    QStringList bascules;
    for (QPushButton* b : feuille->findChildren<QPushButton*>(QStringLiteral("filBascule")))
        bascules << b->text();
    EXPECT_TRUE(bascules.contains("2 réponses")) << bascules.join('|').toStdString();
    EXPECT_TRUE(bascules.contains("Masquer les réponses")) << bascules.join('|').toStdString();
    feuille->basculer("a1");
    // Looked up again, since the row found before the folding is gone and filA must not be used
    // any more.
    EXPECT_TRUE(ligne(feuille, "a2", "commentaireLigne"));
    test::shootWidget(sheetOf(feuille), QStringLiteral("social-comments-post-sheet"));
}

TEST_F(SocialCommentsScreenTest, OnlyAnUnseenCommentIsMarkedReadWhenOpened)
{
    poserPublication("p1", "Promo", 1);
    poser({.id = "vu", .post = "p1", .auteur = "Awa", .minutes = 5});
    poser({.id = "neuf", .post = "p1", .auteur = "Binta", .minutes = 2, .lu = false});
    ouvrirEcran();
    FeuillePublication* feuille = ouvrirCarte("p1");
    ASSERT_TRUE(feuille);

    // The seen comment is opened first, so a call wrongly made for it would be among the requests
    // by the time they are counted.
    FeuilleReponse* reponse = taper(ligne(feuille, "vu", "commentaireLigne"));
    ASSERT_TRUE(reponse);
    EXPECT_EQ(reponse->cible().commentId, "vu");
    QPointer<ui::ZeryaSheet> premiere(sheetOf(reponse));
    premiere->pop();
    // Waits for the first answer sheet to be out of sight, as taper() takes a visible one and
    // could otherwise return the old sheet for the second comment.
    ASSERT_TRUE(waitUntil([&] { return !premiere || !premiere->isVisible(); }));

    reponse = taper(ligne(feuille, "neuf", "commentaireLigne"));
    ASSERT_TRUE(reponse);
    EXPECT_EQ(reponse->cible().commentId, "neuf");
    ASSERT_TRUE(waitUntil([&] { return server.callCount("marquerCommentaireLu") >= 1; }));
    // Gives a surplus call the time to arrive: the wait above ends at the first one, and the size
    // check below wants exactly one.
    drainEvents();
    const QList<QVariantMap> lus = envois("marquerCommentaireLu");
    ASSERT_EQ(lus.size(), 1);
    EXPECT_EQ(lus[0].value("commentId").toString(), "neuf");
    EXPECT_EQ(lus[0].value("reseau").toString(), "facebook");
}

TEST_F(SocialCommentsScreenTest, ThumbnailsAndThePostLinkAreFetchedOnlyFromWebAddresses)
{
    QTemporaryDir images;
    // Pictures go into a folder of this test's own, so one cached elsewhere can't stand in for a
    // fetch.
    services::ImageCache::instance().setFolder(images.path());
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    test::LoopbackSite site;
    // Each picture on a connection of its own: stopping the site waits for none.
    site.server().set_keep_alive_max_count(1);
    site.server().Get("/photo.png", [png](const httplib::Request&, httplib::Response& res) {
        res.set_content(png.toStdString(), "image/png");
    });
    site.server().Get("/absente.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    site.start();
    QList<QUrl> ouverts;
    // Records the address instead of opening it, and returns true as an opener that took care of
    // it.
    ui::InAppBrowser::setOpener([&](const QUrl& url) {
        ouverts << url;
        return true;
    });

    struct Case {
        const char* cle;
        QString vignette;
        QString permalink;
        const char* etat;
        bool lien;
    };
    // Four ways a picture can go: no address gives the "article" icon, a served file the image, a
    // 404 the broken state, and an ftp address the broken state as well. Only p1 has a web
    // permalink; an empty or a javascript one must give no button.
    const Case cases[] = {
        {"p1", "", "https://facebook.com/p1", "article", true},
        {"p2", site.origin() + "/photo.png", "", "image", false},
        {"p3", site.origin() + "/absente.png", "", "brisee", false},
        {"p4", "ftp://exemple.test/x.png", "javascript:alert(1)", "brisee", false},
    };
    int minutes = 0;
    for (const Case& c : cases) {
        poser(QStringLiteral("socialPosts/") + c.cle, {{"message", c.cle},
                                                       {"vignette", c.vignette},
                                                       {"permalink", c.permalink},
                                                       {"mediaType", "video"},
                                                       {"dernierCommentaireA", clock.now()}});
        // One comment for each post makes its card exist, and all are unanswered, so the four
        // cards stand in the waiting view.
        poser({.id = QStringLiteral("c-") + c.cle, .post = c.cle, .auteur = "Awa", .minutes = ++minutes});
    }
    ouvrirEcran();
    ASSERT_TRUE(waitUntil([&] { return texteDe(carte("p1"), "carteTitre") == "p1"; }));
    for (const Case& c : cases) {
        auto* vignette = carte(c.cle)->findChild<QWidget*>(QStringLiteral("carteVignette"));
        ASSERT_TRUE(vignette) << c.cle;
        // Each picture is fetched on its own time, so its final state is waited for card by card;
        // the message shows the state it was stuck in.
        EXPECT_TRUE(waitUntil([&] { return vignette->property("etat").toString() == c.etat; }))
            << c.cle << " " << vignette->property("etat").toString().toStdString();
    }
    for (const Case& c : cases) {
        FeuillePublication* feuille = ouvrirCarte(c.cle);
        ASSERT_TRUE(feuille);
        auto* facebook = feuille->findChild<QPushButton*>(QStringLiteral("publicationFacebook"));
        EXPECT_EQ(facebook != nullptr, c.lien) << c.cle;
        if (facebook)
            facebook->click();
        // The sheet is closed before the next turn, which has to reach the card behind it with a
        // real mouse click.
        closeSheets();
    }
    EXPECT_EQ(ouverts, QList<QUrl>({QUrl("https://facebook.com/p1")}));
    // The opener holds a reference to the local list and the cache points to a temporary folder;
    // both are put back before those locals go.
    ui::InAppBrowser::setOpener({});
    services::ImageCache::instance().setFolder({});
}

class SocialReplySheetTest : public SocialCommentsScreenTest {
protected:
    // The path to the answer sheet is walked here and not in a constructor, because ASSERT macros
    // return from the function and a constructor doesn't allow that. A fatal failure here also
    // keeps googletest from running the test body.
    void SetUp() override
    {
        poserPublication("p1", "Promo du week-end", 1);
        poser({.id = "a1", .post = "p1", .auteur = "Awa", .minutes = 5});
        ouvrirEcran();
        // The posts come on their own stream: the card is tapped once it
        // knows its post, which the answer sheet then names.
        ASSERT_TRUE(waitUntil([&] { return texteDe(carte("p1"), "carteTitre") == "Promo du week-end"; }));
        feuille = ouvrirCarte("p1");
        ASSERT_TRUE(feuille);
        // Opened by the composer. a1 is the only comment of its thread, so it is also the one that
        // gets the answer.
        reponse = taper(ligne(feuille, "a1", "filComposeur"));
        ASSERT_TRUE(reponse);
        texte = reponse->findChild<QPlainTextEdit*>(QStringLiteral("reponseTexte"));
        envoyer = reponse->findChild<QPushButton*>(QStringLiteral("reponseEnvoyer"));
        ASSERT_TRUE(texte && envoyer);
    }

    QString erreur() const { return texteDe(reponse, "reponseErreur"); }
    QString snack() const
    {
        // Asked of the post sheet, which stays open when the answer sheet closes, so the
        // confirmation can still be found.
        const ui::SnackBar* s = ui::SnackBar::current(feuille);
        return s ? s->message() : QString();
    }

    FeuillePublication* feuille = nullptr;
    // These three point into the answer sheet of SetUp and are not owned here. Once that sheet has
    // closed they must not be used; a test that opens another looks its widgets up anew.
    FeuilleReponse* reponse = nullptr;
    QPlainTextEdit* texte = nullptr;
    QPushButton* envoyer = nullptr;
};

TEST_F(SocialReplySheetTest, ABlankAnswerIsRefusedAndCallsNothing)
{
    EXPECT_EQ(texteDe(reponse, "reponseSous"), "Sous : Promo du week-end");
    texte->setPlainText(QStringLiteral("  \n\t "));
    envoyer->click();
    // Read without waiting: the text is refused within the click, before a call could be made.
    EXPECT_EQ(erreur(), "Le message est vide.");
    EXPECT_TRUE(reponse->findChild<QLabel*>(QStringLiteral("reponseErreur"))->isVisible());
    // Lets a call that was started all the same reach the server before the count is taken as
    // zero.
    drainEvents();
    EXPECT_EQ(server.callCount("repondreCommentaire"), 0);
    EXPECT_TRUE(reponse->isVisible());
    test::shootWidget(sheetOf(reponse), QStringLiteral("social-comments-reply-sheet"));
}

TEST_F(SocialReplySheetTest, AnAnswerIsSentTrimmedThenTheSheetClosesWithItsConfirmation)
{
    struct Case {
        bool prive;
        const char* bouton;
        const char* snack;
    };
    const Case cases[] = {
        {true, "Envoyer en privé", "Message privé envoyé ✅"},
        {false, "Publier la réponse", "Réponse publiée sous le commentaire ✅"},
    };
    for (const Case& c : cases) {
        // The first turn uses the sheet from SetUp. The end of each turn sets the pointer to null,
        // so the next one opens a new sheet.
        if (!reponse)
            reponse = taper(ligne(feuille, "a1", "filComposeur"));
        ASSERT_TRUE(reponse);
        // Each turn counts its own sends; without this the second would find two.
        server.clear();
        reponse->findChild<QPushButton*>(c.prive ? QStringLiteral("reponsePrive") : QStringLiteral("reponsePublic"))
            ->click();
        // Looked up in the current sheet, as the member envoyer still points to the button of the
        // first one.
        auto* envoi = reponse->findChild<QPushButton*>(QStringLiteral("reponseEnvoyer"));
        EXPECT_EQ(envoi->text(), c.bouton);
        reponse->findChild<QPlainTextEdit*>(QStringLiteral("reponseTexte"))->setPlainText("  Bonjour Awa \n");
        QPointer<ui::ZeryaSheet> sheet(sheetOf(reponse));
        envoi->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); })) << c.bouton;
        // The two confirmations differ, so one left over from the first turn can't satisfy the
        // second.
        ASSERT_TRUE(waitUntil([&] { return snack() == c.snack; })) << c.bouton;
        const QList<QVariantMap> sent = envois("repondreCommentaire");
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].value("message").toString(), "Bonjour Awa");
        EXPECT_EQ(sent[0].value("prive"), QVariant(c.prive));
        EXPECT_EQ(sent[0].value("commentId").toString(), "a1");
        reponse = nullptr;
        drainEvents();
    }
}

TEST_F(SocialReplySheetTest, AFailedSendKeepsTheSheetAndTheText)
{
    server.on(QStringLiteral("repondreCommentaire"), [](const auto&) {
        return Reply::error("FAILED_PRECONDITION", "Meta refuse un second message privé.", 400);
    });
    texte->setPlainText(QStringLiteral("Bonjour"));
    envoyer->click();
    // Both "no label" and "empty label" mean that the error isn't there yet.
    ASSERT_TRUE(waitUntil([&] { return !erreur().isEmpty() && erreur() != "<aucun>"; }));
    EXPECT_EQ(erreur(), "Meta refuse un second message privé.");
    EXPECT_TRUE(reponse->isVisible());
    // Sending must be possible again with the same text, so the user can retry without typing it a
    // second time.
    EXPECT_TRUE(envoyer->isEnabled());
    EXPECT_EQ(texte->toPlainText(), "Bonjour");
}

TEST_F(SocialReplySheetTest, AProposalReplacesTheTextAndSendsOnlyAGuidanceThatSaysSomething)
{
    server.on(QStringLiteral("suggererReponseCommentaire"), [](const auto&) {
        return Reply::ok(QVariantMap{{"ok", true}, {"texte", "Bonjour, le prix est de 20 $."}});
    });
    auto* proposer = reponse->findChild<QPushButton*>(QStringLiteral("reponseProposer"));
    auto* guider = reponse->findChild<QToolButton*>(QStringLiteral("reponseGuider"));
    auto* consigne = reponse->findChild<QLineEdit*>(QStringLiteral("reponseConsigne"));
    ASSERT_TRUE(proposer && guider && consigne);
    EXPECT_EQ(proposer->text(), "Proposer une réponse");

    // Shown but blank: no guidance goes.
    guider->click();
    EXPECT_TRUE(consigne->isVisible());
    consigne->setText(QStringLiteral("   "));
    texte->setPlainText(QStringLiteral("mon brouillon"));
    // The label depends on the text: with a draft in the box, a proposal would replace it, and the
    // button says so.
    EXPECT_EQ(proposer->text(), "Régénérer");
    proposer->click();
    ASSERT_TRUE(waitUntil([&] { return texte->toPlainText() == "Bonjour, le prix est de 20 $."; }));
    ASSERT_EQ(envois("suggererReponseCommentaire").size(), 1);
    // The key itself must be missing; an empty or blank guidance in the request would fail here.
    EXPECT_FALSE(envois("suggererReponseCommentaire")[0].contains("consigne"));
    EXPECT_EQ(server.callCount("repondreCommentaire"), 0);

    // Typed, then hidden: it still goes.
    consigne->setText(QStringLiteral("plus court"));
    guider->click();
    EXPECT_FALSE(consigne->isVisible());
    // The text may be in before the button is enabled again, and click() on a disabled button does
    // nothing, so the second request would be lost.
    ASSERT_TRUE(waitUntil([&] { return proposer->isEnabled(); }));
    proposer->click();
    ASSERT_TRUE(waitUntil([&] { return envois("suggererReponseCommentaire").size() == 2; }));
    EXPECT_EQ(envois("suggererReponseCommentaire")[1].value("consigne").toString(), "plus court");

    // A refused proposal names its reason.
    server.on(QStringLiteral("suggererReponseCommentaire"),
              [](const auto&) { return Reply::ok(QVariantMap{{"ok", false}, {"raison", "quota atteint"}}); });
    ASSERT_TRUE(waitUntil([&] { return proposer->isEnabled(); }));
    proposer->click();
    ASSERT_TRUE(waitUntil([&] { return erreur() == "Exception: quota atteint"; })) << erreur().toStdString();
    EXPECT_EQ(texte->toPlainText(), "Bonjour, le prix est de 20 $.");
}

TEST_F(SocialReplySheetTest, ClosingTheSheetDuringASendShowsNoConfirmation)
{
    // The server holds the answer until the sheet is closed.
    auto garde = std::make_shared<std::mutex>();
    auto signal = std::make_shared<std::condition_variable>();
    auto libere = std::make_shared<bool>(false);
    auto repondu = std::make_shared<std::atomic<bool>>(false);
    server.on(QStringLiteral("repondreCommentaire"), [=](const auto&) {
        std::unique_lock lock(*garde);
        signal->wait(lock, [&] { return *libere; });
        repondu->store(true);
        return Reply::ok(QVariantMap{});
    });
    texte->setPlainText(QStringLiteral("Bonjour"));
    envoyer->click();
    // From here the request is on the server and its answer held back, so the sheet is closed in
    // the middle of the send.
    ASSERT_TRUE(waitUntil([&] { return server.callCount("repondreCommentaire") == 1; }));
    EXPECT_FALSE(envoyer->isEnabled());
    QPointer<ui::ZeryaSheet> sheet(sheetOf(reponse));
    sheet->close();
    // Waits until the sheet is destroyed, not just hidden, so the answer finds nothing left of it.
    ASSERT_TRUE(waitUntil([&] { return !sheet; }));
    // Set up after the sheet is gone and before the answer is released, so the one answer it
    // counts is the held one.
    test::AnswersToTheProcess answers;
    ASSERT_TRUE(answers.watching());
    {
        // The flag changes under the handler's lock; otherwise the handler could check it, miss
        // the change and then sleep through the signal.
        std::lock_guard lock(*garde);
        *libere = true;
    }
    signal->notify_all();
    // This says only that the handler is about to answer. The wait after it makes sure that the
    // answer has reached this process, without which finding no confirmation would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return repondu->load(); }));
    // A confirmation would show once the answer is in.
    ASSERT_TRUE(waitUntil([&] { return answers.count() == 1; }));
    drainEvents();
    EXPECT_EQ(ui::SnackBar::current(feuille), nullptr);
    EXPECT_TRUE(feuille->isVisible());
}

} // namespace
