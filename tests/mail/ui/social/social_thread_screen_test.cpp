/*
 * Runs a real SocialThreadScreen against a local document backend, a fake functions server and a
 * clock held at kFilNow. A test writes messages with poser, opens the thread with open, then reads
 * the model rows, the placement computed by the delegate, the banner and the composer. Messages
 * and screen meet through the thread id f1, and message times and window ends are offsets from the
 * same instant. Function calls are checked through the requests the fake server records, and
 * opened links through the list filled by the replaced browser opener.
 */
#include "mail/ui/social/social_thread_screen.h"

#include "base/clock.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/local/document_server.h"
#include "mail/ui/social/social_thread_rows.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/loopback_site.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/icone_ia.h"
#include "widgets/controls/in_app_browser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::BulleFilDelegate;
using ui::SocialThreadScreen;

namespace {

// Offsets count back from this instant, so 3000 seconds means 14:10 UTC. Tests that expect a
// single day row need their messages to stay within one day.
const QDateTime kFilNow = QDateTime(QDate(2026, 3, 18), QTime(15, 0), Qt::UTC);
// Compared word for word, both for a window already over at opening and for one that ends while
// the screen is shown.
const QString kFerme = QStringLiteral(
    "La fenêtre de 24 h est fermée. Messenger refuse un message libre tant que cette personne n'a pas réécrit.");

// The constructor makes the attachment optional, so a plain text message is written with four
// values.
struct Msg {
    Msg(QString i, bool e, QString t, qint64 avant, QString p = {}, QString type = {})
        : id(std::move(i)), entrant(e), texte(std::move(t)), secondesAvant(avant), piece(std::move(p)),
          pieceType(std::move(type))
    {
    }
    QString id;
    // True for a message from the other person, stored as "incoming"; false for one sent from our
    // side, stored as "outgoing".
    bool entrant = true;
    QString texte;
    qint64 secondesAvant = 0; // before kFilNow
    // Empty means the document gets no such field at all, and the same goes for pieceType.
    QString piece;
    QString pieceType;
};

class SocialThreadScreenTest : public ::testing::Test {
protected:
    // The sign-in uses cloud, which works because cloud is declared before user and is therefore
    // built first.
    SocialThreadScreenTest() : user(cloud.signInAs(QStringLiteral("tenant_admin")))
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        services::ImageCache::instance().setFolder(images.path());
        // Keeps a click from starting a real browser. Returning true reports the address as
        // opened. The lambda holds this, so it must not outlive the fixture.
        ui::InAppBrowser::setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        // Opening a thread with unread messages makes this call, so every test has an answer ready
        // for it.
        server.on(QStringLiteral("marquerFilLu"), [](const FakeFunctionsServer::Request&) {
            return FakeFunctionsServer::Reply::ok(QVariantMap{{QStringLiteral("ok"), true}});
        });
    }

    ~SocialThreadScreenTest() override
    {
        // The screen goes while the server, the backend and the clock are still alive, and the
        // drain then lets events it left behind run before those members are destroyed.
        screen.reset();
        test::drainEvents();
        ui::InAppBrowser::setOpener({});
    }

    // Writes all the messages in one commit. A message with a known id is replaced and the others
    // stay, so a test can call this again while the screen is open to simulate a new arrival.
    void poser(const QList<Msg>& messages)
    {
        QList<cloud::Write> writes;
        for (const Msg& m : messages) {
            QVariantMap data{{QStringLiteral("direction"), m.entrant ? "incoming" : "outgoing"},
                             {QStringLiteral("texte"), m.texte},
                             {QStringLiteral("at"), kFilNow.addSecs(-m.secondesAvant)}};
            // Leaves the key out instead of storing an empty string, so the screen meets a
            // document that really lacks the field.
            if (!m.piece.isEmpty())
                data.insert(QStringLiteral("piece"), m.piece);
            if (!m.pieceType.isEmpty())
                data.insert(QStringLiteral("pieceType"), m.pieceType);
            writes.append(cloud::Write{cloud::WriteKind::Set,
                                       QStringLiteral("tenants/t1/socialThreads/f1/messages/") + m.id, data});
        }
        // The lambda borrows writes, so this relies on runSync not returning before the commit has
        // run.
        cloud.backend->runSync([&](cloud::local::LocalBackend& b) { b.documents().commit(writes); });
    }

    // The default window ends one hour after kFilNow. A negative value puts the end in the past,
    // which gives a closed window.
    static models::FilSocial fil(int nonLus = 0, qint64 fenetreSecondes = 3600)
    {
        models::FilSocial f;
        // Must match the thread in the path used by poser, or the screen would find no messages.
        f.id = QStringLiteral("f1");
        f.nom = QStringLiteral("Awa Mbuyi");
        f.compteId = QStringLiteral("1234");
        f.nonLus = nonLus;
        f.fenetreExpireA = kFilNow.addSecs(fenetreSecondes);
        return f;
    }

    // Replaces any screen already open, so a loop can call it once per case. It returns void
    // because ASSERT_TRUE needs that, and a failed wait leaves only this method, not the calling
    // test.
    void open(const models::FilSocial& f)
    {
        SocialThreadScreen::Deps deps;
        deps.fil = f;
        deps.repository = std::make_shared<const data::SocialThreadsRepository>(
            QStringLiteral("t1"), cloud.documents(), data::CallableClient(server.url(), cloud.auth()));
        deps.businessSite = QStringLiteral("https://business.example");
        screen = std::make_unique<SocialThreadScreen>(std::move(deps));
        // A fixed size keeps bubble widths and scroll ranges the same from one test to the next.
        screen->resize(700, 800);
        screen->show();
        // Loading ends in "liste" or "vide", so the wait is for leaving "attente" and not for one
        // particular outcome.
        ASSERT_TRUE(test::waitUntil([&] { return screen->zone() != u"attente"; }));
        test::drainEvents();
    }

    // Without the header, so entry i here is row i + 1 of the model.
    QList<ui::RangeeFil> rangees() const { return screen->modele()->rangees(); }

    // The row index in the model (the header is row 0) of a message.
    QModelIndex index(const QString& id) const
    {
        // Day and unread rows carry no message, hence the null check before the id. If the entries
        // are the day then m1, m1 is found at i = 1 and its model row is 2.
        const QList<ui::RangeeFil>& r = screen->modele()->rangees();
        for (int i = 0; i < r.size(); ++i)
            if (r[i].ligne.message && r[i].ligne.message->id == id)
                return screen->modele()->index(i + 1);
        // An unknown id gives an invalid index.
        return {};
    }

    // Asks the delegate for the geometry at the current viewport width, without painting. The
    // rectangles are relative to the top left of the row, not to the viewport.
    BulleFilDelegate::Place place(const QString& id) const
    {
        return screen->delegue()->placer(index(id), screen->liste()->viewport()->width());
    }

    // Sends key events, which a disabled field ignores. Calling setPlainText instead changes the
    // text even when the field is disabled.
    void taper(const QString& texte)
    {
        screen->champ()->setFocus();
        QTest::keyClicks(screen->champ(), texte);
    }

    // Declared first so that time is already fixed when the backend and the screen are built, and
    // released only after they are gone. The scoped member refers to clock and has to follow it.
    VirtualClock clock{kFilNow};
    ScopedClock scoped{clock};
    test::CloudFixture cloud;
    test::TestUser user;
    FakeFunctionsServer server;
    QTemporaryDir images;
    std::unique_ptr<SocialThreadScreen> screen;
    QList<QUrl> opened;
};

// Expected time label in the zone of the machine running the test. For 3420 seconds it is 14:03
// UTC converted to local time.
QString heure(qint64 secondesAvant)
{
    return kFilNow.addSecs(-secondesAvant).toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace

TEST_F(SocialThreadScreenTest, MarksReadOnlyWithUnreadAndPlacesTheLineOnce)
{
    poser({{"m1", true, "Bonjour", 3000}, {"m2", false, "Oui ?", 2400}, {"m3", true, "Le prix ?", 1200},
           {"m4", true, "Et la livraison ?", 600}});
    for (const int nonLus : {0, 2}) {
        SCOPED_TRACE(nonLus);
        // Forgets the calls of the previous pass, so the count below belongs to this pass alone.
        server.clear();
        open(fil(nonLus));
        // With nothing unread there is no call to wait for, and waiting would only time out.
        if (nonLus > 0) {
            ASSERT_TRUE(test::waitUntil([&] { return server.callCount(QStringLiteral("marquerFilLu")) > 0; }));
        }
        // Gives an unwanted second call, or a first one when nothing is unread, the chance to show
        // up before the count.
        test::drainEvents();
        EXPECT_EQ(server.callCount(QStringLiteral("marquerFilLu")), nonLus > 0 ? 1 : 0);
        // Flattens the rows to strings: the id for a message, "jour" for a day, and the label for
        // the remaining kind.
        QStringList genres;
        for (const ui::RangeeFil& r : rangees())
            genres << (r.ligne.genre == models::GenreLigne::message ? r.ligne.message->id
                       : r.ligne.genre == models::GenreLigne::jour  ? QStringLiteral("jour")
                                                                    : r.ligne.libelle);
        // Two unread messages counted back from the newest are m4 and m3, so the line stands just
        // above m3.
        EXPECT_EQ(genres, nonLus ? QStringList({"jour", "m1", "m2", "Nouveaux messages", "m3", "m4"})
                                 : QStringList({"jour", "m1", "m2", "m3", "m4"}));
        // A short conversation never pages back.
        EXPECT_EQ(screen->modele()->entete(), ui::EnteteFil::vide);
        EXPECT_EQ(screen->anciens(), 0);
    }
    // The list was cleared before the second pass, so its first request is the one made with two
    // unread messages.
    EXPECT_EQ(server.requests().constFirst().data.toMap().value(QStringLiteral("filId")), QStringLiteral("f1"));

    screen->boutonBoite()->click();
    ASSERT_EQ(opened.size(), 1);
    // The expected link comes from the same model function, so this checks that the screen passes
    // on the business site it was given, not the form of the link.
    EXPECT_EQ(opened[0], fil().lienBoiteFacebook(QStringLiteral("https://business.example")));
}

TEST_F(SocialThreadScreenTest, WindowBannerAndComposerFollowTheWindow)
{
    poser({{"m1", true, "Bonjour", 60}});
    // Remaining time is cut down, not rounded: 23 h 59 min reads as 23 h, and 59 min 30 s as 59
    // min. One second past the end already counts as closed.
    const struct {
        qint64 fenetre;
        QString banniere;
    } cas[] = {
        {23 * 3600 + 59 * 60, QStringLiteral("Vous pouvez répondre librement pendant encore 23 h.")},
        {59 * 60 + 30, QStringLiteral("Vous pouvez répondre librement pendant encore 59 min.")},
        {-1, kFerme},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.fenetre);
        open(fil(0, c.fenetre));
        const bool ouverte = c.fenetre > 0;
        EXPECT_EQ(screen->banniere()->text(), c.banniere);
        EXPECT_EQ(screen->banniereOuverte(), ouverte);
        EXPECT_EQ(screen->champ()->isEnabled(), ouverte);
        EXPECT_EQ(screen->champ()->placeholderText(), ouverte ? QStringLiteral("Votre message…") : "Fenêtre fermée");
        taper(QStringLiteral("Bonjour"));
        EXPECT_EQ(screen->champ()->toPlainText(), ouverte ? QStringLiteral("Bonjour") : QString());
        EXPECT_EQ(screen->boutonEnvoyer()->isEnabled(), ouverte);
        // A proposal left in the field does not reopen anything.
        screen->champ()->setPlainText(QStringLiteral("Texte proposé"));
        // The field now holds text in every case, so only the closed window can keep the button
        // disabled.
        EXPECT_EQ(screen->boutonEnvoyer()->isEnabled(), ouverte);
        EXPECT_EQ(screen->boutonIA()->isActive(), ouverte);
        EXPECT_EQ(screen->champ()->toPlainText(), QStringLiteral("Texte proposé"));
        if (!ouverte)
            test::shootWidget(screen.get(), QStringLiteral("social-thread-closed"));
    }

    // A window that ends while the screen is open closes at the next rebuild.
    open(fil(0, 60));
    // One second past the end of the 60 second window. The key typed next reaches a field that is
    // still enabled, and the change of text is what makes the screen look at the window again.
    clock.setNow(kFilNow.addSecs(61));
    taper(QStringLiteral("x"));
    EXPECT_EQ(screen->banniere()->text(), kFerme);
    EXPECT_FALSE(screen->champ()->isEnabled());
    EXPECT_FALSE(screen->boutonEnvoyer()->isEnabled());
}

TEST_F(SocialThreadScreenTest, ProposalReplacesTheFieldAndSendClearsIt)
{
    poser({{"m1", true, "Combien ?", 60}});
    QString reponse = QStringLiteral("Bonjour, le sac est à 20 $.");
    // Guided and plain requests are told apart by the presence of the key, so a plain request must
    // leave "consigne" out and not send it empty. The refusal is a successful reply with ok set to
    // false.
    server.on(QStringLiteral("suggererReponseMessage"), [&](const FakeFunctionsServer::Request& r) {
        if (r.data.toMap().contains(QStringLiteral("consigne")))
            return FakeFunctionsServer::Reply::ok(
                QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("raison"), QStringLiteral("quota atteint")}});
        return FakeFunctionsServer::Reply::ok(QVariantMap{{QStringLiteral("ok"), true}, {QStringLiteral("texte"), reponse}});
    });
    // Read by the handler at each call, so flipping it later turns the same send from a failure
    // into a success.
    bool envoiRefuse = true;
    server.on(QStringLiteral("repondreMessage"), [&](const FakeFunctionsServer::Request&) {
        if (envoiRefuse)
            return FakeFunctionsServer::Reply::error(QStringLiteral("UNAVAILABLE"),
                                                     QStringLiteral("Messenger ne répond pas."), 503);
        return FakeFunctionsServer::Reply::ok(QVariantMap{});
    });
    open(fil());

    EXPECT_EQ(screen->boutonIA()->toolTip(), QStringLiteral("Proposer une réponse"));
    // Spaces alone are not enough to send, yet they count as content for the AI button, whose tip
    // moves from proposing to regenerating.
    taper(QStringLiteral("   "));
    EXPECT_FALSE(screen->boutonEnvoyer()->isEnabled());
    EXPECT_EQ(screen->boutonIA()->toolTip(), QStringLiteral("Régénérer"));

    screen->boutonIA()->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->champ()->toPlainText() == reponse; }));
    EXPECT_TRUE(screen->boutonEnvoyer()->isEnabled());
    // The error label sits in a box that is hidden as a whole, so visibility is read from the
    // parent.
    EXPECT_TRUE(screen->erreur()->parentWidget()->isHidden());

    // Guided: the server refuses, the reason shows and the field stays.
    screen->boutonGuider()->click();
    EXPECT_FALSE(screen->consigne()->isHidden());
    screen->consigne()->setText(QStringLiteral("  plus court "));
    screen->boutonIA()->click();
    // A refusal leaves the field as it was, so the end of the request is seen from the button and
    // not from the text.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->boutonIA()->isBusy(); }));
    // A refusal carried in the reply is shown with the "Exception: " prefix, whereas the server
    // error of the send further down appears as the bare message.
    EXPECT_EQ(screen->erreur()->text(), QStringLiteral("Exception: quota atteint"));
    EXPECT_EQ(server.requests().constLast().data.toMap().value(QStringLiteral("consigne")),
              QStringLiteral("plus court"));
    EXPECT_EQ(screen->champ()->toPlainText(), reponse);
    test::shootWidget(screen.get(), QStringLiteral("social-thread-guidance"));

    // A failed send keeps the text; a good one clears it, trimmed on the way.
    screen->champ()->setPlainText(QStringLiteral("  D'accord  "));
    screen->boutonEnvoyer()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->envoiEnCours(); }));
    EXPECT_EQ(screen->erreur()->text(), QStringLiteral("Messenger ne répond pas."));
    // The spaces are still there: trimming applies to what is sent, not to the field, so a failed
    // send gives back exactly what was typed.
    EXPECT_EQ(screen->champ()->toPlainText(), QStringLiteral("  D'accord  "));
    envoiRefuse = false;
    screen->boutonEnvoyer()->click();
    // Checked straight after the click, before any event runs, so the sending state must be set by
    // the click itself.
    EXPECT_TRUE(screen->envoiEnCours());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->envoiEnCours(); }));
    EXPECT_EQ(screen->champ()->toPlainText(), QString());
    EXPECT_TRUE(screen->erreur()->parentWidget()->isHidden());
    EXPECT_EQ(server.requests().constLast().data.toMap().value(QStringLiteral("message")), QStringLiteral("D'accord"));
}

TEST_F(SocialThreadScreenTest, SeenOnlyUnderTheNewestOutgoingReadAfterIt)
{
    // The newest outgoing message, o2, is followed by an incoming one, which must not take the
    // mark away from it.
    poser({{"o1", false, "Bonjour", 3000}, {"o2", false, "Vous êtes là ?", 1800}, {"i1", true, "Oui", 1200}});
    const struct {
        std::optional<qint64> luAvant; // the person's read time, before now
        bool vu;
    } cas[] = {{600, true}, {1800, false}, {std::nullopt, false}};
    // o2 was sent at 14:30. A read at 14:50 marks it as seen, a read at exactly 14:30 does not,
    // and neither does a missing read time.
    for (const auto& c : cas) {
        SCOPED_TRACE(c.luAvant.value_or(-1));
        models::FilSocial f = fil();
        if (c.luAvant)
            f.luParLuiA = kFilNow.addSecs(-*c.luAvant);
        open(f);
        // A read at 14:50 covers o1 as well, but the mark goes only under o2.
        EXPECT_FALSE(place(QStringLiteral("o1")).vu.isValid());
        EXPECT_EQ(place(QStringLiteral("o2")).vu.isValid(), c.vu);
        EXPECT_FALSE(place(QStringLiteral("i1")).vu.isValid());
    }
}

TEST_F(SocialThreadScreenTest, BreathsOfThreeMinutes)
{
    // Sent at 14:00 and 14:03, then received at 14:30 and 14:33. A gap of exactly three minutes
    // still keeps two messages together.
    poser({{"o1", false, "Premier", 3600}, {"o2", false, "Second", 3600 - 180}, {"i1", true, "Réponse", 1800},
           {"i2", true, "Suite", 1800 - 180}});
    open(fil());
    const BulleFilDelegate::Place o1 = place(QStringLiteral("o1"));
    const BulleFilDelegate::Place o2 = place(QStringLiteral("o2"));
    // The time is shown once per group, under its last message.
    EXPECT_EQ(o1.heureTexte, QString());
    EXPECT_EQ(o2.heureTexte, heure(3600 - 180));
    EXPECT_EQ(o1.coins, (ui::CoinsBulle{14, 14, 14, 14}));
    // The second bubble tightens two corners on its own side. The incoming pair below mirrors
    // this, with 6 and 4 moved to the first and fourth values.
    EXPECT_EQ(o2.coins, (ui::CoinsBulle{14, 6, 4, 14}));
    EXPECT_GT(o1.bulle.left(), screen->width() / 4); // at the right

    const BulleFilDelegate::Place i1 = place(QStringLiteral("i1"));
    const BulleFilDelegate::Place i2 = place(QStringLiteral("i2"));
    // The avatar also waits for the last message of the group.
    EXPECT_FALSE(i1.avatar.isValid());
    EXPECT_TRUE(i2.avatar.isValid());
    EXPECT_EQ(i2.coins, (ui::CoinsBulle{6, 14, 14, 4}));
    EXPECT_GT(o2.hauteur - o2.bulle.height(), o1.hauteur - o1.bulle.height()); // more room after a breath
    // A bubble takes at most 72 % of the viewport width, with one pixel allowed for rounding.
    for (const auto* p : {&o1, &o2, &i1, &i2})
        EXPECT_LE(p->bulle.width(), int(screen->liste()->viewport()->width() * 0.72) + 1);
}

TEST_F(SocialThreadScreenTest, AttachmentsAsPicturesOrLinks)
{
    // Encoded in memory and served by the local site, so the test needs no image file.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer tampon(&png);
    photo.save(&tampon, "PNG");
    test::LoopbackSite site;
    site.server().Get("/photo.png", [&](const httplib::Request&, httplib::Response& res) {
        // Closing after the reply leaves no kept-alive connection behind for the server to wait
        // on.
        res.set_header("Connection", "close");
        res.set_content(png.toStdString(), "image/png");
    });
    site.server().Get("/perdue.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Connection", "close");
        res.status = 404;
    });
    // Both routes are in place before the start, and the origin is read once the site is running.
    site.start();
    const QString photoUrl = site.origin() + QStringLiteral("/photo.png");
    const QString perdueUrl = site.origin() + QStringLiteral("/perdue.png");

    // Types come both in full form, "video/mp4", and as a bare word, "audio". The two messages
    // without a type, p and x, are taken as pictures; x points to the address that answers 404.
    poser({{"v", true, "", 3000, "https://cdn.example/v.mp4", "video/mp4"},
           {"a", true, "Écoutez", 2900, "https://cdn.example/a", "audio"},
           {"d", true, "", 2800, "https://cdn.example/devis.pdf", "application/pdf"},
           {"p", false, "Voici la photo", 600, photoUrl, ""},
           {"x", true, "", 500, perdueUrl, ""},
           {"j", true, "Lien piégé", 400, "javascript:alert(1)", "file"},
           {"i", true, "Merci !", 60}});
    open(fil(2));
    EXPECT_EQ(place("v").lien, QStringLiteral("Vidéo"));
    EXPECT_EQ(place("a").lien, QStringLiteral("Message vocal"));
    EXPECT_EQ(place("d").lien, QStringLiteral("Pièce jointe"));
    EXPECT_TRUE(place("p").image);
    EXPECT_EQ(place("p").piece.width(), BulleFilDelegate::kImageLargeur);
    // A picture that cannot be had gives way to the link form.
    screen->liste()->scrollTo(index("x"));
    // Rows out of view are not painted, so x is brought into view and painted at once before
    // waiting for its picture to fail.
    screen->liste()->viewport()->repaint();
    ASSERT_TRUE(test::waitUntil([&] { return !place("x").image; }));
    EXPECT_EQ(place("x").lien, QStringLiteral("Pièce jointe"));
    // Once the photo is in the cache, p must still be in picture form, so the fall back to a link
    // belongs to failed loads only.
    ASSERT_TRUE(test::waitUntil([&] { return services::ImageCache::instance().cached(QUrl(photoUrl), 400).has_value(); }));
    test::drainEvents();
    EXPECT_TRUE(place("p").image);

    // The link opens outside, only for an address that may be opened.
    auto cliquer = [&](const QString& id) {
        // Turns a rectangle relative to the row into a viewport point. With the row at y = 300 and
        // the attachment centred at y = 40, the click lands at 340. Scrolling and draining come
        // first because visualRect depends on the scroll position.
        const QModelIndex i = index(id);
        screen->liste()->scrollTo(i);
        test::drainEvents();
        const QRect r = screen->liste()->visualRect(i);
        QTest::mouseClick(screen->liste()->viewport(), Qt::LeftButton, {}, place(id).piece.center() + r.topLeft());
    };
    cliquer(QStringLiteral("d"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://cdn.example/devis.pdf")));
    cliquer(QStringLiteral("j"));
    // The click falls on the attachment of j, and the count still at 1 shows that a javascript:
    // address never reaches the opener.
    EXPECT_EQ(opened.size(), 1);

    screen->liste()->scrollToBottom();
    test::drainEvents();
    test::shootWidget(screen.get(), QStringLiteral("social-thread-open"));
}

TEST_F(SocialThreadScreenTest, ScrollingBackLoadsSixtyAtATimeThenTheStart)
{
    // One message a minute, from m000 at 10:50 UTC to m249 at 14:59. The padded ids sort like the
    // numbers, and every third message is outgoing.
    QList<Msg> messages;
    for (int i = 0; i < 250; ++i)
        messages.append({QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')), i % 3 != 0,
                         QStringLiteral("Message %1").arg(i), qint64(250 - i) * 60});
    poser(messages);
    open(fil());
    ASSERT_EQ(rangees().constLast().ligne.message->id, QStringLiteral("m249"));
    EXPECT_EQ(screen->anciens(), 0);
    QScrollBar* barre = screen->liste()->verticalScrollBar();
    EXPECT_EQ(barre->value(), barre->maximum()); // newest at the bottom

    // Of the 250 messages, 130 are fetched by scrolling back, so the opening read holds the newest
    // 120. The third page brings only the last 10 and does not end the paging; it takes a fourth,
    // empty read to know that the start is reached.
    const struct {
        int anciens;
        bool fini;
    } pages[] = {{60, false}, {120, false}, {130, false}, {130, true}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.anciens);
        // A scroll bar signals only when its value changes, so a bar already at 0 is moved to 1
        // and any other goes to 0. Setting 0 twice would load nothing.
        barre->setValue(barre->value() == 0 ? 1 : 0);
        EXPECT_TRUE(screen->chargeAnciens());
        ASSERT_TRUE(test::waitUntil([&] { return !screen->chargeAnciens(); }));
        EXPECT_EQ(screen->anciens(), page.anciens);
        EXPECT_EQ(screen->plusRienAvant(), page.fini);
        // The header row exists from the start but stays empty until no older message is left.
        EXPECT_EQ(screen->modele()->entete(), page.fini ? ui::EnteteFil::debut : ui::EnteteFil::vide);
    }
    EXPECT_EQ(screen->modele()->data(screen->modele()->index(0)).toString(), QStringLiteral("Début de la conversation"));
    // Entry 0 is the day row, so the oldest message is entry 1.
    EXPECT_EQ(rangees()[1].ligne.message->id, QStringLiteral("m000"));
}

TEST_F(SocialThreadScreenTest, AThreadWithoutMessagesSaysSo)
{
    // The thread announces three unread messages while none is stored, and must still open on the
    // empty state.
    open(fil(3));
    EXPECT_EQ(screen->zone(), QStringLiteral("vide"));
    // Written after opening, so the screen has to pick the message up by itself and switch from
    // the empty state to the list.
    poser({{"m1", true, "Bonjour", 60}});
    ASSERT_TRUE(test::waitUntil([&] { return screen->zone() == u"liste"; }));
    EXPECT_EQ(rangees().size(), 3); // the day, the line of the one unread message, the message
}
