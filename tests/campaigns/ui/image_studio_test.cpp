/*
 * Drives the image studio from its form to the request it sends and the results it shows, with a
 * fake functions server in place of the real generateAdVisuals. The first group of tests calls the
 * screen's static rules directly, without a window. The others open the screen over a catalogue of
 * two products, fill the form through object names, await composer(), then compare the recorded
 * request or the labels. The server's reply has to be set before composer() is called, and opening
 * the video studio is recorded instead of carried out.
 */
#include "campaigns/ui/image_studio_screen.h"

#include "common/services/image_cache.h"
#include "session/section_registry.h"
#include "tests/campaigns/studios_world.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/app_nav_menu.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using ui::ImageStudioScreen;

namespace {

// The fake server and the host come from StudiosWorld. Base classes are built before the
// constructor body runs, so the catalogue can be written from there.
class ImageStudioTest : public ::testing::Test, public test::StudiosWorld {
protected:
    ImageStudioTest()
    {
        // The cache is one shared instance, so each test points it at its own temporary folder and
        // finds no picture files left by another test.
        services::ImageCache::instance().setFolder(cacheDir.path());
        ui::setPageOpener([this](const QString& screen, const ui::ScreenArgs& args, QWidget*) -> QWidget* {
            opened.append({screen, args.params});
            return nullptr;
        });
        // Two products, so that a test can swap one article for another.
        put("tenants/t1/catalog/p1", {{"name", "Terminal A920"}, {"active", true}});
        put("tenants/t1/catalog/p2", {{"name", "Rouleau papier"}, {"active", true}});
    }
    // The opener captures this and must not outlive the fixture.
    ~ImageStudioTest() override { ui::setPageOpener({}); }

    std::unique_ptr<ImageStudioScreen> open()
    {
        ImageStudioScreen::Deps deps;
        deps.tenantId = "t1";
        // Reports success without opening anything outside the test.
        deps.ouvrirUrl = [](const QUrl&) { return true; };
        // The test body owns the screen, so it is destroyed before the fixture and the host it was
        // given.
        auto screen = std::make_unique<ImageStudioScreen>(std::move(deps), &host);
        screen->resize(480, 900);
        // isVisible() is true only for widgets on a shown screen, and some tests check it.
        screen->show();
        return screen;
    }

    // Records a failure when the widget is missing. It uses EXPECT because ASSERT returns without
    // a value and does not compile in a function that returns a pointer. Where a widget should be
    // absent, the tests call findChild() themselves.
    template<class W>
    static W* find(const QWidget& screen, const QString& name)
    {
        W* w = screen.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Opens the picker from the screen and answers it.
    void pick(ImageStudioScreen& screen, const std::function<void(ui::ProductPickerBody&)>& answer)
    {
        // The task cannot finish until the sheet is answered, so it is kept here and awaited last.
        // Awaiting it at once would block before answer() could run.
        auto task = screen.choisirArticle();
        ui::ProductPickerBody* body = openedSheet<ui::ProductPickerBody>();
        ASSERT_NE(body, nullptr);
        // The rows are loaded after the sheet opens, and a search made too early would find none
        // to choose.
        ASSERT_TRUE(test::waitUntil([&] { return body->loaded(); }));
        answer(*body);
        // Lets the screen take in the choice before the caller looks at the form.
        await(std::move(task));
    }

    QTemporaryDir cacheDir;
    // The page name and parameters of each request, in call order.
    QList<std::pair<QString, QVariantMap>> opened;
};

} // namespace

TEST(ImageStudioRulesTest, ComposeLabelCountsTheFormatsAndTakesThePluralFromTwo)
{
    // Zero takes the singular, as French does, so the plural starts at 2 and not at "anything but
    // 1".
    const struct {
        int count;
        const char* label;
    } cases[] = {{0, "Composer 0 image"}, {1, "Composer 1 image"}, {2, "Composer 2 images"}, {3, "Composer 3 images"}};
    for (const auto& c : cases)
        EXPECT_EQ(ImageStudioScreen::composeLabel(c.count), QString::fromUtf8(c.label)) << c.count;
}

TEST(ImageStudioRulesTest, FormatsGoInTheFixedOrderAndUnknownKeysShowAsTheyAre)
{
    // The order is carre, portrait, paysage however the keys are given, and a format that is
    // missing is simply passed over.
    EXPECT_EQ(ImageStudioScreen::orderedFormats({"paysage", "carre"}), QStringList({"carre", "paysage"}));
    EXPECT_EQ(ImageStudioScreen::orderedFormats({"portrait", "paysage", "carre"}),
              QStringList({"carre", "portrait", "paysage"}));
    EXPECT_EQ(ImageStudioScreen::formatLabel("portrait"), QStringLiteral("Portrait — story et statut"));
    // A key without a label comes back unchanged, so a format unknown to the screen can still be
    // named in a failure line.
    EXPECT_EQ(ImageStudioScreen::formatLabel("carrousel"), QStringLiteral("carrousel"));
}

TEST(ImageStudioRulesTest, TheVideoStartsFromTheFirstPortraitElseTheFirstImage)
{
    models::AdVisuelsResultat r;
    // The square image comes first and there are two portraits, so "p1.png" shows both rules:
    // format wins over position, then position decides between portraits.
    r.images = {{"carre", "c.png"}, {"portrait", "p1.png"}, {"portrait", "p2.png"}};
    EXPECT_EQ(ImageStudioScreen::videoImage(r), QStringLiteral("p1.png"));
    // Without a portrait the first image is taken as it comes, here the landscape one, with no
    // preference for the square.
    r.images = {{"paysage", "l.png"}, {"carre", "c.png"}};
    EXPECT_EQ(ImageStudioScreen::videoImage(r), QStringLiteral("l.png"));
}

TEST(ImageStudioRulesTest, AllProductsCountsAsNoArticle)
{
    const ui::ProductChoice terminal{"p1", "Terminal A920"};
    // Two empty answers are kept apart. An empty ProductChoice means all products and clears the
    // article, while nullopt is no answer at all and leaves the current article in place.
    EXPECT_EQ(ImageStudioScreen::articleAfterPicking(terminal, ui::ProductChoice{}), std::nullopt);
    EXPECT_EQ(ImageStudioScreen::articleAfterPicking(std::nullopt, ui::ProductChoice{}), std::nullopt);
    EXPECT_EQ(ImageStudioScreen::articleAfterPicking(terminal, std::nullopt), terminal);
    EXPECT_EQ(ImageStudioScreen::articleAfterPicking(std::nullopt, terminal), terminal);
}

TEST_F(ImageStudioTest, ComposeButtonFollowsTheTickedFormats)
{
    auto screen = open();
    auto* compose = find<QPushButton>(*screen, "composeButton");
    // Square and portrait are ticked from the start, hence 2 before any click.
    EXPECT_EQ(compose->text(), QStringLiteral("Composer 2 images"));
    find<QCheckBox>(*screen, "format_portrait")->setChecked(false);
    EXPECT_EQ(compose->text(), QStringLiteral("Composer 1 image"));
    find<QCheckBox>(*screen, "format_carre")->setChecked(false);
    EXPECT_EQ(compose->text(), QStringLiteral("Composer 0 image"));
    // Landscape and square now make up the 2, so the label follows the number of ticks and not
    // particular boxes.
    find<QCheckBox>(*screen, "format_paysage")->setChecked(true);
    find<QCheckBox>(*screen, "format_carre")->setChecked(true);
    EXPECT_EQ(compose->text(), QStringLiteral("Composer 2 images"));
}

TEST_F(ImageStudioTest, RefusesToComposeWithoutSubjectOrFormat)
{
    auto screen = open();
    auto* error = find<QLabel>(*screen, "errorText");
    // Spaces alone count as no subject. Both default formats are still ticked, so only the subject
    // can cause this refusal.
    find<QLineEdit>(*screen, "subjectField")->setText("   ");
    await(screen->composer());
    EXPECT_EQ(error->text(), QStringLiteral("Dites ce que l'image doit montrer."));
    EXPECT_TRUE(error->isVisible());

    find<QLineEdit>(*screen, "subjectField")->setText("Un terminal");
    // With a subject in place, unticking the two default formats leaves the missing format as the
    // only reason to refuse.
    find<QCheckBox>(*screen, "format_carre")->setChecked(false);
    find<QCheckBox>(*screen, "format_portrait")->setChecked(false);
    await(screen->composer());
    EXPECT_EQ(error->text(), QStringLiteral("Choisissez au moins un format."));
    // Both refusals happen on the screen, before a request leaves.
    EXPECT_EQ(server.callCount("generateAdVisuals"), 0);
}

TEST_F(ImageStudioTest, SendsTheTrimmedTextsAndTheFormatsInTheirOrder)
{
    // An empty image list is enough here, since only the request is examined.
    answer("generateAdVisuals", QVariantMap{{"images", QVariantList{}}, {"avecReference", true}});
    auto screen = open();
    find<QLineEdit>(*screen, "subjectField")->setText("  Un terminal sur un comptoir ");
    find<QLineEdit>(*screen, "moodField")->setText(" Encaissez vite ");
    find<QLineEdit>(*screen, "stagingField")->setText("  ");
    // Ticked paysage first, then carre again.
    find<QCheckBox>(*screen, "format_carre")->setChecked(false);
    find<QCheckBox>(*screen, "format_portrait")->setChecked(false);
    find<QCheckBox>(*screen, "format_paysage")->setChecked(true);
    find<QCheckBox>(*screen, "format_carre")->setChecked(true);
    await(screen->composer());

    const QList<QVariantMap> sent = calls("generateAdVisuals");
    ASSERT_EQ(sent.size(), 1);
    // The whole map is compared, so keys that should be absent count too: the blank staging field
    // is left out instead of being sent as empty text. Square comes before landscape although it
    // was ticked last.
    EXPECT_EQ(sent[0], (QVariantMap{{"article", "Un terminal sur un comptoir"},
                                    {"accroche", "Encaissez vite"},
                                    {"formes", QVariantList{"carre", "paysage"}}}));
}

TEST_F(ImageStudioTest, ChosenArticleFillsABlankSubjectAndIsSent)
{
    answer("generateAdVisuals", QVariantMap{{"images", QVariantList{}}});
    auto screen = open();
    // Finds the row by id, so the test does not depend on how the picker sorts its products.
    pick(*screen, [](ui::ProductPickerBody& body) {
        for (int row = 0; row < body.model()->rowCount(); ++row)
            if (body.model()->item(row).id == u"p1")
                body.chooseRow(row);
    });
    auto* subject = find<QLineEdit>(*screen, "subjectField");
    EXPECT_EQ(subject->text(), QStringLiteral("Terminal A920"));
    EXPECT_EQ(find<QPushButton>(*screen, "articleButton")->text(), QStringLiteral("Terminal A920"));

    // Another article leaves the subject as it is.
    pick(*screen, [](ui::ProductPickerBody& body) {
        for (int row = 0; row < body.model()->rowCount(); ++row)
            if (body.model()->item(row).id == u"p2")
                body.chooseRow(row);
    });
    EXPECT_EQ(subject->text(), QStringLiteral("Terminal A920"));
    await(screen->composer());
    ASSERT_EQ(calls("generateAdVisuals").size(), 1);
    // The subject and the article are separate once the field is filled: the text still names the
    // first product while the id sent is that of the second.
    EXPECT_EQ(calls("generateAdVisuals")[0].value("articleId"), QVariant("p2"));
}

TEST_F(ImageStudioTest, AllProductsInThePickerLeavesNoArticle)
{
    answer("generateAdVisuals", QVariantMap{{"images", QVariantList{}}});
    auto screen = open();
    pick(*screen, [](ui::ProductPickerBody& body) {
        for (int row = 0; row < body.model()->rowCount(); ++row)
            if (body.model()->item(row).id == u"p1")
                body.chooseRow(row);
    });
    // An article has to be set first, or clearing it below would prove nothing.
    ASSERT_TRUE(screen->article().has_value());

    pick(*screen, [](ui::ProductPickerBody& body) { body.chooseAll(); });
    EXPECT_FALSE(screen->article().has_value());
    EXPECT_EQ(find<QPushButton>(*screen, "articleButton")->text(), QStringLiteral("Prendre un article du catalogue"));
    await(screen->composer());
    ASSERT_EQ(calls("generateAdVisuals").size(), 1);
    // The key is missing altogether, not sent with an empty value.
    EXPECT_FALSE(calls("generateAdVisuals")[0].contains("articleId"));

    // On a blank subject, "Tous les produits" writes no empty name into it.
    find<QLineEdit>(*screen, "subjectField")->clear();
    pick(*screen, [](ui::ProductPickerBody& body) { body.chooseAll(); });
    EXPECT_TRUE(find<QLineEdit>(*screen, "subjectField")->text().isEmpty());
    // The refusal confirms that the field still counts as blank after the pick.
    await(screen->composer());
    EXPECT_EQ(find<QLabel>(*screen, "errorText")->text(), QStringLiteral("Dites ce que l'image doit montrer."));
}

TEST_F(ImageStudioTest, ShowsImagesFailuresAndCarriesThePictureToTheVideoStudio)
{
    // The picture points to a local port where no server is expected, so loading it should fail.
    // The value of avecReference is the text "true" and not a boolean, and the label expected
    // below shows that it does not count as a reference.
    answer("generateAdVisuals",
           QVariantMap{{"images", QVariantList{QVariantMap{{"forme", "paysage"}, {"url", "http://127.0.0.1:1/l.png"}}}},
                       {"echecs", QVariantList{QVariantMap{{"forme", "carre"}, {"raison", "trop de texte"}},
                                               QVariantMap{{"forme", "carrousel"}, {"raison", "inconnu"}}}},
                       {"avecReference", "true"},
                       {"raisonSansReference", "Pas de photo au catalogue."}});
    auto screen = open();
    find<QLineEdit>(*screen, "subjectField")->setText(" Un terminal ");
    await(screen->composer());

    // The server's reason is placed between the two fixed sentences.
    EXPECT_EQ(find<QLabel>(*screen, "referenceText")->text(),
              QStringLiteral("Produit RECRÉÉ, pas photographié. Pas de photo au catalogue. Vérifiez avant de publier."));
    // Result widgets are numbered from 0 within their kind, so image_0 and failure_0 exist side by
    // side.
    auto* image = find<QWidget>(*screen, "image_0");
    EXPECT_EQ(image->findChild<QLabel*>("formatLabel")->text(), QStringLiteral("Paysage — bannière"));
    EXPECT_EQ(find<QLabel>(*screen, "failure_0")->text(), QStringLiteral("Carré — fil Facebook : trop de texte"));
    EXPECT_EQ(find<QLabel>(*screen, "failure_1")->text(), QStringLiteral("carrousel : inconnu"));
    auto* picture = image->findChild<QLabel*>("picture");
    // The picture is fetched after the reply has been shown, so its placeholder text appears later
    // than composer() finishes.
    EXPECT_TRUE(test::waitUntil([&] { return picture->text() == u"Image indisponible"; }));
    test::shootWidget(screen.get(), QStringLiteral("image_studio_results"));

    find<QPushButton>(*screen, "videoButton")->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].first, QStringLiteral("VideoStudioScreen"));
    // The only image is a landscape one, so it is taken for lack of a portrait. The subject
    // travels without the spaces typed around it.
    EXPECT_EQ(opened[0].second, (QVariantMap{{"initialText", "Un terminal"}, {"imageUrl", "http://127.0.0.1:1/l.png"}}));
}

TEST_F(ImageStudioTest, NoImageMeansNoVideoButtonAndAFailureKeepsThePreviousResult)
{
    // The reply has no images key at all, only failures, and a real boolean for avecReference,
    // which brings up the other reference sentence.
    answer("generateAdVisuals",
           QVariantMap{{"echecs", QVariantList{QVariantMap{{"forme", "carre"}, {"raison", "a"}},
                                               QVariantMap{{"forme", "portrait"}, {"raison", "b"}}}},
                       {"avecReference", true}});
    auto screen = open();
    find<QLineEdit>(*screen, "subjectField")->setText("Un terminal");
    await(screen->composer());
    EXPECT_EQ(find<QLabel>(*screen, "referenceText")->text(),
              QStringLiteral("Composé autour de votre photo : le produit montré est bien le vôtre."));
    EXPECT_NE(screen->findChild<QLabel*>("failure_1"), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton*>("videoButton"), nullptr);

    // From here on the same call fails. The server's message is shown as it is, and the 2 failures
    // of the first run must still be there.
    refuse("generateAdVisuals", "Quota d'images atteint.");
    await(screen->composer());
    EXPECT_EQ(find<QLabel>(*screen, "errorText")->text(), QStringLiteral("Quota d'images atteint."));
    ASSERT_TRUE(screen->result().has_value());
    EXPECT_EQ(screen->result()->echecs.size(), 2);
    // The button has to come back after a failure, or the user could not try again.
    EXPECT_TRUE(find<QPushButton>(*screen, "composeButton")->isEnabled());
}

TEST_F(ImageStudioTest, EverythingWaitsWhileComposing)
{
    // Read by the server's handler while the test thread goes on, hence atomic.
    std::atomic<bool> release{false};
    // Holds the reply back until the test lets it go, so the busy state can be examined without
    // depending on timing.
    server.on("generateAdVisuals", [&release](const FakeFunctionsServer::Request&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"images", QVariantList{}}});
    });
    auto screen = open();
    find<QLineEdit>(*screen, "subjectField")->setText("Un terminal");
    // Kept and not awaited: the screen is already busy when composer() returns, while the request
    // is still pending.
    auto task = screen->composer();
    auto* compose = find<QPushButton>(*screen, "composeButton");
    // The checks up to the release use EXPECT on purpose of order: a failed ASSERT would leave the
    // test with the handler still looping on a local variable.
    EXPECT_TRUE(screen->busy());
    EXPECT_EQ(compose->text(), QStringLiteral("Composition…"));
    EXPECT_FALSE(compose->isEnabled());
    EXPECT_FALSE(find<QPushButton>(*screen, "articleButton")->isEnabled());
    for (const char* key : {"format_carre", "format_portrait", "format_paysage"})
        EXPECT_FALSE(find<QCheckBox>(*screen, key)->isEnabled()) << key;
    EXPECT_TRUE(find<QLabel>(*screen, "busyLine")->isVisible());
    // Has to come before the await, which would otherwise wait for a reply that the handler never
    // sends.
    release = true;
    await(std::move(task));
    EXPECT_EQ(compose->text(), QStringLiteral("Composer 2 images"));
    EXPECT_TRUE(compose->isEnabled());
}
