/*
 * Checks the ad video model, the texts the studio screen derives from it, and the screen itself,
 * driven through its widgets. The plain tests call static functions on hand-built values. The
 * fixture tests register the server's answers first, open a screen, fill its fields by object name
 * and await its actions, then compare the arguments that were sent with the text that is shown.
 * Documents put under the tenant reach an open screen asynchronously, so those tests wait for a
 * condition instead of reading at once. Time moves only when a test advances the clock.
 */
#include "campaigns/ui/video_studio_screen.h"

#include "campaigns/register.h"
#include "session/section_registry.h"

#include "common/models/record_reading.h"
#include "platform/cloud/cloud_value.h"
#include "tests/campaigns/studios_world.h"
#include "widgets/controls/bouton_ia.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

using namespace zerya;
using test::await;
using ui::VideoStudioScreen;

namespace {

// StudiosWorld brings the host, the server, the clock and the helpers that script answers and read
// calls back; this class adds what is specific to the video screen.
class VideoStudioTest : public ::testing::Test, public test::StudiosWorld {
protected:
    // Each call builds an independent screen on the same tenant and server, so a test may open two
    // and their calls add up in one list. The screen keeps a pointer to the fixture's host, so the
    // returned owner must stay a local of the test, which is destroyed before the fixture.
    std::unique_ptr<VideoStudioScreen> open(QString initialText = {}, QString imageUrl = {})
    {
        VideoStudioScreen::Deps deps;
        deps.tenantId = "t1";
        deps.initialText = std::move(initialText);
        deps.imageUrl = std::move(imageUrl);
        // Reports success without opening anything, so no test launches a browser.
        deps.ouvrirUrl = [](const QUrl&) { return true; };
        auto screen = std::make_unique<VideoStudioScreen>(std::move(deps), &host);
        // A fixed size and a shown window give the children real positions; the list test sorts
        // cards by their y.
        screen->resize(480, 1200);
        screen->show();
        return screen;
    }

    template<class W>
    static W* find(const QWidget& screen, const QString& name)
    {
        // Searches the whole tree below the screen. The expectation is the non-fatal kind because
        // gtest's fatal ones need a function returning void; it puts the missing name in the
        // report.
        W* w = screen.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Takes the map by value because it may add a field to it.
    void putVideo(const QString& id, QVariantMap data)
    {
        // A date given by the test wins. The list test relies on this: "old" and "mid" carry times
        // 60 and 30 seconds back, while "new" gets the current time and so comes first.
        if (!data.contains("createdAt"))
            data.insert("createdAt", clock.now());
        put("tenants/t1/adVideos/" + id, data);
    }

    // Empty when the last action left no error, which is how the tests recognise a success.
    static QString error(const VideoStudioScreen& screen) { return find<QLabel>(screen, "errorText")->text(); }
};

// Looks only inside the "inProgress" section, so a label elsewhere on the screen cannot answer for
// it. A missing label gives an empty text rather than a failure, which lets waitUntil call this
// repeatedly before the headline exists.
QString videoHeadline(const QWidget& screen)
{
    const auto* label = screen.findChild<QWidget*>("inProgress")->findChild<QLabel*>("progressHeadline");
    return label ? label->text() : QString();
}

} // namespace

TEST(AdVideoTest, ReadsTheServersDocumentWithItsDefaults)
{
    // An empty map must still give a usable video: in progress, one clip, none finished.
    const models::AdVideo bare = models::AdVideo::fromMap({});
    EXPECT_TRUE(bare.enCours());
    EXPECT_EQ(bare.plans, 1);
    EXPECT_EQ(bare.planCourant, 0);
    EXPECT_FALSE(bare.avecImage);

    // Reading is lenient for some types only: the number 42 becomes the text "42" and 16.7 is cut
    // to 16, not rounded to 17, but the text "true" does not count as a true flag.
    const models::AdVideo v = models::AdVideo::fromMap({{"status", "pret"},
                                                        {"script", 42},
                                                        {"duree", 16.7},
                                                        {"plans", 2},
                                                        {"avecImage", "true"},
                                                        {"avecSon", true},
                                                        {"createdAt", QDateTime::currentDateTimeUtc()}});
    EXPECT_TRUE(v.pret());
    EXPECT_FALSE(v.enCours());
    EXPECT_EQ(v.script, QStringLiteral("42"));
    EXPECT_EQ(v.duree, 16);
    EXPECT_FALSE(v.avecImage);
    EXPECT_TRUE(v.avecSon);
    // The status is compared with its case, so "PRET" is not a finished video.
    EXPECT_FALSE(models::AdVideo::fromMap({{"status", "PRET"}}).pret());

    // A duration sent as text and a date sent as a bare number are refused with an exception
    // instead of falling back to a default.
    EXPECT_THROW(models::AdVideo::fromMap({{"duree", "16"}}), models::FormatError);
    EXPECT_THROW(models::AdVideo::fromMap({{"createdAt", 1700000000}}), models::FormatError);
}

TEST(VideoStudioRulesTest, ClipLineNamesTheChainedClipsAndTheirTime)
{
    // Eight seconds fit in one clip, so there is no chaining to announce and the line is empty.
    EXPECT_EQ(VideoStudioScreen::clipLine(8), QString());
    // One clip per 8 seconds and two minutes of waiting per clip: 24 seconds make 3 clips, hence 6
    // minutes.
    const struct {
        int duree;
        const char* start;
        const char* minutes;
    } cases[] = {{16, "2 plans enchaînés", "Comptez 4 minutes"},
                 {24, "3 plans enchaînés", "Comptez 6 minutes"},
                 {64, "8 plans enchaînés", "Comptez 16 minutes"}};
    for (const auto& c : cases) {
        const QString line = VideoStudioScreen::clipLine(c.duree);
        // Only the beginning and the delay are pinned; the rest of the sentence may change without
        // breaking the test.
        EXPECT_TRUE(line.startsWith(QString::fromUtf8(c.start))) << line.toStdString();
        EXPECT_TRUE(line.contains(QString::fromUtf8(c.minutes))) << line.toStdString();
    }
}

TEST(VideoStudioRulesTest, CardLineAndHeadline)
{
    models::AdVideo v;
    v.duree = 16;
    v.format = "9:16";
    // Sound and author are still unset here, and they must leave no empty segment or stray
    // separator behind.
    EXPECT_EQ(VideoStudioScreen::cardLine(v), QStringLiteral("16 s · 9:16"));
    v.avecSon = true;
    v.createdByName = "Awa";
    EXPECT_EQ(VideoStudioScreen::cardLine(v), QStringLiteral("16 s · 9:16 · avec son · Awa"));
    // With the clip count at its default, the headline names no clip number.
    EXPECT_EQ(VideoStudioScreen::progressHeadline(v), QStringLiteral("Tournage en cours…"));
    v.plans = 3;
    // planCourant counts from zero, so 2 is shown as the third clip of three.
    v.planCourant = 2;
    EXPECT_EQ(VideoStudioScreen::progressHeadline(v), QStringLiteral("Plan 3 sur 3 en cours…"));
}

TEST_F(VideoStudioTest, StartsWithTheGivenTextEvenIfOnlySpaces)
{
    // The initial text goes into the field untouched; trimming happens only when it is sent.
    auto spaces = open("   ");
    EXPECT_EQ(find<QPlainTextEdit>(*spaces, "subjectField")->toPlainText(), QStringLiteral("   "));
    auto given = open("Un terminal");
    EXPECT_EQ(find<QPlainTextEdit>(*given, "subjectField")->toPlainText(), QStringLiteral("Un terminal"));
    // Without a picture the row is not created at all, rather than created and hidden.
    EXPECT_EQ(given->findChild<QWidget*>("referenceRow"), nullptr);
}

TEST_F(VideoStudioTest, WritingThenCorrectingTheScriptSendsTheirOwnArguments)
{
    answer("generateVideoScript", QVariantMap{{"script", "Plan serré sur le terminal posé sur le comptoir."}});
    auto screen = open();
    EXPECT_EQ(screen->scriptButtonLabel(), QStringLiteral("Écrire le script"));
    // The flag picks the mode: false writes from the subject, true corrects the existing script.
    // Each mode has its own message for its own missing field, and both refusals happen before any
    // call, hence the count of zero below.
    await(screen->ecrireScript(false));
    EXPECT_EQ(error(*screen), QStringLiteral("Dites ce que la vidéo doit montrer."));
    await(screen->ecrireScript(true));
    EXPECT_EQ(error(*screen), QStringLiteral("Dites ce qu'il faut changer."));
    EXPECT_EQ(server.callCount("generateVideoScript"), 0);

    // The surrounding spaces are there to show that the value is trimmed on its way to the server.
    find<QPlainTextEdit>(*screen, "subjectField")->setPlainText("  Un terminal  ");
    // The chips are named after their value; these two replace the defaults, 9:16 and 8 seconds.
    find<QPushButton>(*screen, "chip_16:9")->click();
    find<QPushButton>(*screen, "chip_24")->click();
    await(screen->ecrireScript(false));
    EXPECT_EQ(find<QPlainTextEdit>(*screen, "scriptField")->toPlainText(),
              QStringLiteral("Plan serré sur le terminal posé sur le comptoir."));
    EXPECT_EQ(screen->scriptButtonLabel(), QStringLiteral("Réécrire le script"));

    find<QLineEdit>(*screen, "moodField")->setText(" Chaleureux ");
    find<QLineEdit>(*screen, "correctionField")->setText(" Plus lent ");
    await(screen->ecrireScript(true));
    // The correction is used up once applied, so the same request is not sent twice by accident.
    EXPECT_TRUE(find<QLineEdit>(*screen, "correctionField")->text().isEmpty());

    const QList<QVariantMap> sent = calls("generateVideoScript");
    ASSERT_EQ(sent.size(), 2);
    // Whole maps are compared, so an extra key fails too: the empty mood is left out rather than
    // sent blank.
    EXPECT_EQ(sent[0], (QVariantMap{{"sujet", "Un terminal"}, {"duree", 24}, {"format", "16:9"}}));
    // A correction sends the script on screen and the instruction, but no subject, although the
    // subject field is still filled.
    EXPECT_EQ(sent[1], (QVariantMap{{"ambiance", "Chaleureux"},
                                    {"duree", 24},
                                    {"format", "16:9"},
                                    {"precedent", "Plan serré sur le terminal posé sur le comptoir."},
                                    {"consigne", "Plus lent"}}));
}

TEST_F(VideoStudioTest, ScriptButtonReadsRewriteAsSoonAsTheScriptHoldsAnything)
{
    auto screen = open();
    // A single space is enough: unlike the checks made on sending, the label does not trim.
    find<QPlainTextEdit>(*screen, "scriptField")->setPlainText(" ");
    EXPECT_EQ(screen->scriptButtonLabel(), QStringLiteral("Réécrire le script"));
}

TEST_F(VideoStudioTest, FailuresShowTheServersMessageAndKeepTheFields)
{
    refuse("generateVideoScript", "Le modèle est saturé.");
    auto screen = open("Un terminal");
    await(screen->ecrireScript(false));
    EXPECT_EQ(error(*screen), QStringLiteral("Le modèle est saturé."));
    // The busy state must end after a failure as well, or the screen would stay blocked.
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(find<QPlainTextEdit>(*screen, "subjectField")->toPlainText(), QStringLiteral("Un terminal"));
}

TEST_F(VideoStudioTest, TheScriptMustHoldTwentyCharactersAndThePictureTravelsWithIt)
{
    answer("startAdVideo", QVariantMap{{"id", "v1"}});
    auto screen = open({}, "https://cdn.example/p.png");
    EXPECT_NE(screen->findChild<QWidget*>("referenceRow"), nullptr);
    auto* script = find<QPlainTextEdit>(*screen, "scriptField");
    // 19 letters and 4 spaces make 23 characters, so the refusal proves that the length is
    // measured after trimming.
    script->setPlainText("  " + QString(19, QLatin1Char('a')) + "  ");
    await(screen->tourner());
    EXPECT_EQ(error(*screen), QStringLiteral("Le script est trop court."));
    EXPECT_EQ(server.callCount("startAdVideo"), 0);

    // Exactly 20 is accepted, so the limit is inclusive.
    script->setPlainText(QString(20, QLatin1Char('a')));
    await(screen->tourner());
    // The earlier message about the length must disappear once the action succeeds.
    EXPECT_TRUE(error(*screen).isEmpty());
    ASSERT_EQ(calls("startAdVideo").size(), 1);
    // No chip was clicked, so this also pins the default duration and format.
    EXPECT_EQ(calls("startAdVideo")[0], (QVariantMap{{"script", QString(20, QLatin1Char('a'))},
                                                     {"duree", 8},
                                                     {"format", "9:16"},
                                                     {"imageUrl", "https://cdn.example/p.png"}}));
    EXPECT_EQ(screen->videoId(), QStringLiteral("v1"));

    // Opened without a picture, none is sent.
    auto plain = open();
    find<QPlainTextEdit>(*plain, "scriptField")->setPlainText(QString(20, QLatin1Char('b')));
    await(plain->tourner());
    // Both screens talk to the same server, so the second screen's call is at index 1.
    ASSERT_EQ(calls("startAdVideo").size(), 2);
    EXPECT_FALSE(calls("startAdVideo")[1].contains("imageUrl"));
}

TEST_F(VideoStudioTest, FollowsTheStartedVideoEveryTenSecondsUntilItEnds)
{
    answer("startAdVideo", QVariantMap{{"id", "v1"}});
    answer("pollAdVideo", QVariantMap{});
    auto screen = open();
    find<QPushButton>(*screen, "chip_24")->click();
    find<QPlainTextEdit>(*screen, "scriptField")->setPlainText("Un terminal sur un comptoir en bois clair.");
    await(screen->tourner());
    // Following starts with the identifier returned by the call, before any document for the video
    // exists.
    ASSERT_TRUE(screen->relanceActive());

    // This update arrives through the document alone; the headline changes while no poll has been
    // made yet.
    putVideo("v1", {{"status", "en_cours"}, {"plans", 3}, {"planCourant", 0}, {"duree", 24}});
    ASSERT_TRUE(test::waitUntil([&] { return videoHeadline(*screen) == u"Plan 1 sur 3 en cours…"; }));
    auto* bar = screen->findChild<QWidget*>("inProgress")->findChild<QProgressBar*>("clipProgress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0);

    // One millisecond short of ten seconds: draining the events gives an early poll the chance to
    // show itself, and the next millisecond must trigger the first one.
    clock.advance(9999);
    test::drainEvents();
    EXPECT_EQ(server.callCount("pollAdVideo"), 0);
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("pollAdVideo") == 1; }));
    EXPECT_EQ(calls("pollAdVideo")[0], (QVariantMap{{"id", "v1"}}));
    clock.advance(10000);
    ASSERT_TRUE(test::waitUntil([&] { return server.callCount("pollAdVideo") == 2; }));

    putVideo("v1", {{"status", "en_cours"}, {"plans", 3}, {"planCourant", 2}, {"duree", 24}});
    ASSERT_TRUE(test::waitUntil([&] { return videoHeadline(*screen) == u"Plan 3 sur 3 en cours…"; }));
    // Looked up again because the update may have rebuilt the section, so the earlier pointer is
    // not reused.
    bar = screen->findChild<QWidget*>("inProgress")->findChild<QProgressBar*>("clipProgress");
    ASSERT_NE(bar, nullptr);
    // Two finished clips out of three, written as a product so that the bar's maximum stays free:
    // a value of 2 out of 3 gives 6 on both sides.
    EXPECT_EQ(bar->value() * 3, bar->maximum() * 2);

    putVideo("v1", {{"status", "pret"}, {"url", "https://cdn.example/v1.mp4"}, {"duree", 24}, {"format", "9:16"}});
    // A finished status has to stop the timer by itself, with no further action on the screen.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->relanceActive(); }));
    auto* card = screen->findChild<QWidget*>("inProgress")->findChild<QWidget*>("videoCard");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->findChild<QPushButton*>("watchButton"), nullptr);
    // A minute would hold six more polls if the timer were still running; the count must stay at
    // 2.
    clock.advance(60000);
    test::drainEvents();
    EXPECT_EQ(server.callCount("pollAdVideo"), 2);
}

TEST_F(VideoStudioTest, ListsTheWorkspacesVideosNewestFirst)
{
    auto screen = open();
    auto* list = find<QWidget>(*screen, "videoList");
    // Waiting for the empty state first shows that the list had loaded before the documents were
    // added, so the cards come from live updates.
    ASSERT_TRUE(test::waitUntil([&] { return list->findChild<QLabel*>("emptyList") != nullptr; }));

    // Inserted oldest first, so the order of arrival cannot pass for the expected one.
    putVideo("old", {{"status", "echec"}, {"raison", "Rendu refusé"}, {"duree", 8}, {"format", "9:16"},
                     {"createdAt", clock.now().addSecs(-60)}});
    // No status on purpose: the card must show as in progress, with the hourglass and no watch
    // button.
    putVideo("mid", {{"script", "Un plan fixe"}, {"duree", 16}, {"format", "16:9"}, {"createdAt", clock.now().addSecs(-30)}});
    putVideo("new", {{"status", "pret"}, {"url", "https://cdn.example/n.mp4"}, {"duree", 8}, {"format", "9:16"},
                     {"avecSon", true}, {"createdByName", "Awa"}});
    ASSERT_TRUE(test::waitUntil([&] { return list->findChildren<QWidget*>("videoCard").size() == 3; }));

    QList<QWidget*> cards = list->findChildren<QWidget*>("videoCard");
    // findChildren follows the object tree, not the screen, so the cards are put in their visual
    // order before being compared.
    std::sort(cards.begin(), cards.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    test::drainEvents();
    const auto line = [](QWidget* card) { return card->findChild<QLabel*>("cardLine")->text(); };
    const auto glyph = [](QWidget* card) { return card->findChild<QLabel*>("statusIcon")->property("glyph").toString(); };
    EXPECT_EQ(line(cards[0]), QStringLiteral("8 s · 9:16 · avec son · Awa"));
    EXPECT_EQ(glyph(cards[0]), QStringLiteral("play_circle"));
    EXPECT_NE(cards[0]->findChild<QLabel*>("cardWarning"), nullptr);
    EXPECT_NE(cards[0]->findChild<QPushButton*>("watchButton"), nullptr);

    EXPECT_EQ(glyph(cards[1]), QStringLiteral("hourglass_empty"));
    EXPECT_EQ(cards[1]->findChild<QLabel*>("cardScript")->text(), QStringLiteral("Un plan fixe"));
    EXPECT_EQ(cards[1]->findChild<QPushButton*>("watchButton"), nullptr);

    EXPECT_EQ(glyph(cards[2]), QStringLiteral("error"));
    EXPECT_EQ(cards[2]->findChild<QLabel*>("cardFailure")->text(), QStringLiteral("Échec : Rendu refusé"));
}

TEST_F(VideoStudioTest, OpensByNameWithItsTextAndPictureEvenWithoutWorkspace)
{
    // Registration must come before createScreen, which finds the screen by its name.
    registerCampaigns();
    ui::ScreenArgs args;
    // Only the text and the picture are passed; no tenant is given, and the screen must still
    // open.
    args.params = {{"initialText", "Un terminal"}, {"imageUrl", "https://cdn.example/p.png"}};
    std::unique_ptr<QWidget> page(ui::createScreen("VideoStudioScreen", args, &host));
    // The factory returns a plain QWidget, which page keeps owning; the cast only checks the real
    // type and gives access to it.
    auto* screen = qobject_cast<VideoStudioScreen*>(page.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(find<QPlainTextEdit>(*screen, "subjectField")->toPlainText(), QStringLiteral("Un terminal"));
    EXPECT_NE(screen->findChild<QWidget*>("referenceRow"), nullptr);
    // Lets the work queued by the opening run while the screen is still alive.
    test::drainEvents();
}
