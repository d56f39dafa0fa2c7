#include "campaigns/ui/ad_copy_screen.h"

#include "campaigns/register.h"
#include "common/cloud/storage_media.h"
#include "session/section_registry.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/watched_network.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/product_picker_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <semaphore>
#include <stdexcept>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::AdCopyScreen;
using ui::AdObjectif;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The reply to a text request unless a test registers another. The rewrite test relies on all four
// texts being filled, and later calls on the id.
const QVariantMap kCopy{{"id", "copie-1"},
                        {"accroche", "Comptable en 3 mois."},
                        {"whatsapp", "Bonjour ! C'est pour vous ?"},
                        {"objet", "Inscriptions ouvertes"},
                        {"courriel", "Madame, Monsieur, …"}};

models::City branchNamed(const QString& name)
{
    models::City city;
    city.id = name.toLower();
    city.name = name;
    return city;
}

// The names the screen asked to open, with their parameters.
struct OpenedPage {
    QString name;
    QVariantMap params;
};

class AdCopyScreenTest : public ::testing::Test, public test::SheetHost {
protected:
    void SetUp() override
    {
        // A later on() for the same function takes this one's place, which is how tests change the
        // reply midway.
        server.on("generateAdCopy", [](const auto&) { return Reply::ok(kCopy); });
        // The other helpers' screens, as the registry would give them.
        for (const QString& name : {QStringLiteral("CampaignComposerScreen"), QStringLiteral("VideoStudioScreen")})
            ui::registerScreen(name, [this, name](const ui::ScreenArgs& args, QWidget* parent) -> QWidget* {
                // Only the request to open is of interest, so an empty widget is enough of a
                // screen.
                opened.push_back({name, args.params});
                return new QWidget(parent);
            });
    }
    void TearDown() override
    {
        // The screen goes first, while the server, network and catalogue it was given are still
        // alive.
        screen.reset();
        closeSheets();
    }

    // Builds and shows a new screen; without an argument the branch list is empty, so no branch
    // choice is offered. The returned reference is valid until the screen is reset or opened
    // again.
    AdCopyScreen& open(std::function<QCoro::Task<QList<models::City>>()> branches = {})
    {
        AdCopyScreen::Deps deps;
        deps.tenantId = QStringLiteral("t1");
        // The calls pass through the watched network, which lets a test wait for a reply to reach
        // the client and not merely leave the server.
        deps.repository = data::AdCopyRepository(data::CallableClient(server.url(), nullptr, &network));
        deps.loadBranches = branches ? std::move(branches) : []() -> QCoro::Task<QList<models::City>> { co_return {}; };
        deps.catalogue = [this] { return catalogue.stream(); };
        // The file is handed out without being used up: a second click on the tile picks the same
        // one again until the test changes it.
        deps.pickFile = [this](QWidget*, const QStringList&) { return nextFile; };
        deps.upload = [this](QByteArray, QString fileName, QString folder, QString, QString tenantId) -> QCoro::Task<QString> {
            // Recorded before the failure is thrown, so the list counts attempts and not
            // successes.
            uploads << QStringList{fileName, folder, tenantId};
            if (uploadFails)
                throw std::runtime_error("stockage indisponible");
            // The address ends in the file name, so a test can tell from mediaUrl which file is
            // attached.
            co_return QStringLiteral("https://stockage.test/") + fileName;
        };
        deps.deleteMedia = [this](std::optional<QString> url) -> QCoro::Task<void> {
            deleted << url.value_or(QString());
            co_return;
        };
        screen = std::make_unique<AdCopyScreen>(std::move(deps), &host);
        screen->resize(900, 780);
        // Visibility checks depend on this: a child widget is not visible while its window is
        // hidden.
        screen->show();
        test::drainEvents();
        return *screen;
    }

    // Needs an open screen, and gives null when no child has both this name and this type.
    template<class W>
    W* find(const QString& name)
    {
        return screen->findChild<W*>(name);
    }
    // A BoutonIA wraps the real button, so its inner button is clicked instead. A click on a
    // disabled button does nothing in Qt, so a test notices one only by the missing effect.
    void click(const QString& name)
    {
        QAbstractButton* button = find<QAbstractButton>(name);
        if (auto* ai = find<ui::BoutonIA>(name))
            button = ai->button();
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    // Picks the catalogue's first item, or "Tous les produits".
    void pickArticle(bool all)
    {
        click("adArticle");
        auto* body = openedSheet<ui::ProductPickerBody>();
        ASSERT_NE(body, nullptr);
        models::CatalogItem item;
        item.id = QStringLiteral("art-7");
        item.name = QStringLiteral("Formation comptable");
        // The item is added again at each turn of the wait, so it does not matter when the sheet
        // starts to listen to the catalogue.
        ASSERT_TRUE(waitUntil([&] {
            catalogue.add({item});
            return body->loaded();
        }));
        if (all)
            body->chooseAll();
        else
            body->chooseRow(0);
        test::drainEvents();
    }
    // The arguments of the last call of the function, once it was made.
    QVariantMap lastCall(const QString& function, int count)
    {
        // The count covers the whole test: 2 means the second call ever made to this function,
        // failed ones included. These are EXPECT and not ASSERT because an ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return server.callCount(function) >= count; })) << function.toStdString();
        // The request arriving is not enough: the screen must also have taken in the reply before
        // its fields and errors are read.
        EXPECT_TRUE(waitUntil([&] { return !screen->state().generating && !screen->state().composing; }));
        QVariantMap last;
        for (const auto& request : server.requests())
            if (request.function == function)
                last = request.data.toMap();
        return last;
    }
    // A hidden label may still hold old text, so only a visible one counts as an error.
    QString error() { return find<QLabel>("adError")->isVisible() ? find<QLabel>("adError")->text() : QString(); }

    FakeFunctionsServer server;
    test::WatchedNetwork network;
    StreamController<QList<models::CatalogItem>> catalogue;
    std::optional<AdCopyScreen::PickedFile> nextFile;
    bool uploadFails = false;
    QList<QStringList> uploads;
    QStringList deleted;
    std::vector<OpenedPage> opened;
    std::unique_ptr<AdCopyScreen> screen;
};

TEST_F(AdCopyScreenTest, OpensEmptyOnTheCatalogueWithTheFourGoals)
{
    // The co_return after the throw is never reached, but it makes the lambda a coroutine: the
    // exception is then carried by the task instead of leaving the call itself.
    AdCopyScreen& s = open([]() -> QCoro::Task<QList<models::City>> {
        throw std::runtime_error("lecture impossible");
        co_return {};
    });
    const ui::AdCopyWriterState& state = s.state();
    EXPECT_TRUE(state.articleMode);
    EXPECT_FALSE(state.article);
    EXPECT_EQ(state.objectif, AdObjectif::Vendre);
    EXPECT_EQ(state.langue, "français");
    EXPECT_EQ(state.branch, "");
    EXPECT_EQ(state.mediaUrl, "");
    EXPECT_EQ(state.mediaSize, 0);
    EXPECT_FALSE(state.written || state.generating || state.composing || state.visuals);
    EXPECT_FALSE(find<QWidget>("adResults")->isVisible());
    EXPECT_FALSE(find<QWidget>("adBranches")->isVisible()) << "branches that cannot be read are not offered";
    EXPECT_EQ(error(), "") << "and nothing is said about them";
    EXPECT_EQ(find<QPushButton>("adArticle")->text(), "Choisir dans le catalogue");
    EXPECT_EQ(find<ui::BoutonIA>("adGenerate")->text(), "Écrire les annonces");
    EXPECT_TRUE(find<QPushButton>("adObjectif_vendre")->isChecked());

    const QList<std::pair<QString, QString>> goals{{"vendre", "Vendre maintenant"},
                                                   {"promotion", "Annoncer une promotion"},
                                                   {"faire_connaitre", "Faire connaître"},
                                                   {"relancer", "Relancer d'anciens clients"}};
    // An ASSERT, since the loop below indexes both lists by the size of one.
    ASSERT_EQ(AdCopyScreen::objectifs().size(), goals.size());
    for (int i = 0; i < goals.size(); ++i) {
        // The code does double duty: it is sent as the goal and it ends the button's object name,
        // as in "adObjectif_promotion".
        EXPECT_EQ(AdCopyScreen::objectifs().at(i).code, goals[i].first);
        EXPECT_EQ(find<QPushButton>("adObjectif_" + goals[i].first)->text(), goals[i].second);
    }
    test::shootWidget(&s, QStringLiteral("ad_copy_screen"));

    // The goal chosen is the one sent; with no branches, no "ville".
    click("adObjectif_faire_connaitre");
    click("adModeDescribe");
    find<QLineEdit>("adDescription")->setText("  Formation en comptabilité, 200 $  ");
    click("adGenerate");
    const QVariantMap args = lastCall("generateAdCopy", 1);
    EXPECT_EQ(args.value("objectif"), "faire_connaitre");
    EXPECT_EQ(args.value("langue"), "français");
    EXPECT_FALSE(args.contains("ville"));
}

TEST_F(AdCopyScreenTest, SendsTheArticleOrTheDescriptionAfterTheirChecks)
{
    open([]() -> QCoro::Task<QList<models::City>> { co_return {branchNamed("Gombe"), branchNamed("Lubumbashi")}; });
    // The branches arrive through a task, and their buttons are needed further down.
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("adBranches")->isVisible(); }));

    click("adGenerate");
    EXPECT_EQ(error(), "Choisissez un article, ou passez en « Décrire moi-même ».");
    click("adModeDescribe");
    // Blanks alone count as no description.
    find<QLineEdit>("adDescription")->setText("   ");
    click("adGenerate");
    EXPECT_EQ(error(), "Dites ce que vous voulez annoncer.");
    // Gives a request that should not exist the chance to leave before the count is read.
    test::drainEvents();
    EXPECT_EQ(server.callCount("generateAdCopy"), 0) << "nothing is sent before the checks pass";

    click("adModeArticle");
    pickArticle(false);
    EXPECT_EQ(find<QPushButton>("adArticle")->text(), "Formation comptable");
    // The second branch given, Lubumbashi.
    click("adBranche_2");
    // Moves off the starting language, "français", so the value sent must come from this click.
    click("adLangue_1");
    find<QPlainTextEdit>("adMustSay")->setPlainText(" Places limitées ");
    find<QLineEdit>("adDescription")->setText("Formation en comptabilité");
    click("adGenerate");
    EXPECT_EQ(error(), "");
    QVariantMap args = lastCall("generateAdCopy", 1);
    EXPECT_EQ(args.value("articleId"), "art-7");
    EXPECT_FALSE(args.contains("article")) << "the description waits in its own mode";
    // The names cross over: "description" carries what must be said, trimmed, while the
    // description field travels as "article" when its mode is on.
    EXPECT_EQ(args.value("description"), "Places limitées");
    EXPECT_EQ(args.value("ville"), "Lubumbashi");
    EXPECT_EQ(args.value("langue"), "français et lingala");
    EXPECT_EQ(args.value("objectif"), "vendre");

    // The texts arrive in their fields; the main button now starts over.
    EXPECT_TRUE(find<QWidget>("adResults")->isVisible());
    EXPECT_EQ(find<QPlainTextEdit>("adHook")->toPlainText(), "Comptable en 3 mois.");
    EXPECT_EQ(find<QLineEdit>("adSubject")->text(), "Inscriptions ouvertes");
    EXPECT_EQ(find<ui::BoutonIA>("adGenerate")->text(), "Tout réécrire — repartir de zéro");
    EXPECT_EQ(screen->state().copyId, "copie-1");

    // The description typed while the article mode was on is still there and is now the one sent.
    click("adModeDescribe");
    click("adGenerate");
    args = lastCall("generateAdCopy", 2);
    EXPECT_EQ(args.value("article"), "Formation en comptabilité");
    EXPECT_FALSE(args.contains("articleId")) << "the article is kept but not sent";
    click("adModeArticle");
    click("adGenerate");
    // The article is sent again without a new pick: changing the mode loses neither input.
    EXPECT_EQ(lastCall("generateAdCopy", 3).value("articleId"), "art-7");
}

TEST_F(AdCopyScreenTest, AllProductsClearsTheArticle)
{
    open();
    pickArticle(false);
    // Without an article to begin with, the check after the second pick would prove nothing.
    ASSERT_TRUE(screen->state().article);

    pickArticle(true);
    EXPECT_FALSE(screen->state().article) << "\"Tous les produits\" is no article";
    EXPECT_EQ(find<QPushButton>("adArticle")->text(), "Choisir dans le catalogue");
    click("adGenerate");
    EXPECT_EQ(error(), "Choisissez un article, ou passez en « Décrire moi-même ».");
    test::drainEvents();
    EXPECT_EQ(server.callCount("generateAdCopy"), 0);
}

TEST_F(AdCopyScreenTest, RewriteStartsFromTheEditedTexts)
{
    open();
    click("adModeDescribe");
    find<QLineEdit>("adDescription")->setText("Formation");
    click("adGenerate");
    // Called for its waiting alone: the texts must be in their fields before they can be edited.
    lastCall("generateAdCopy", 1);

    click("adRewrite");
    EXPECT_EQ(error(), "Dites ce qu'il faut changer.");

    find<QPlainTextEdit>("adWhatsapp")->setPlainText("  Bonjour, ma version à moi  ");
    find<QLineEdit>("adCorrection")->setText(" Plus court ");
    server.on("generateAdCopy", [](const auto&) {
        return Reply::error("INTERNAL", "Le modèle ne répond pas. Réessayez.", 500);
    });
    click("adRewrite");
    lastCall("generateAdCopy", 2);
    EXPECT_EQ(error(), "Le modèle ne répond pas. Réessayez.") << "the server's own words";
    EXPECT_EQ(find<QLineEdit>("adCorrection")->text(), " Plus court ") << "a failed rewrite keeps the request";
    EXPECT_EQ(find<QPlainTextEdit>("adHook")->toPlainText(), "Comptable en 3 mois.") << "the texts stay";
    EXPECT_TRUE(find<QPushButton>("adRewrite")->isEnabled());

    server.on("generateAdCopy", [](const auto&) {
        return Reply::ok(QVariantMap{{"accroche", "Court."}, {"whatsapp", "Bonjour !"}});
    });
    click("adRewrite");
    // The third call, because the failed rewrite was the second.
    const QVariantMap args = lastCall("generateAdCopy", 3);
    EXPECT_EQ(args.value("consigne"), "Plus court");
    // The earlier texts are taken from the fields as they stand, trimmed: one edited by hand,
    // three from the first reply. The failed call in between changed none of them.
    EXPECT_EQ(args.value("precedent").toMap(),
              (QVariantMap{{"accroche", "Comptable en 3 mois."},
                           {"whatsapp", "Bonjour, ma version à moi"},
                           {"objet", "Inscriptions ouvertes"},
                           {"courriel", "Madame, Monsieur, …"}}));
    EXPECT_EQ(error(), "");
    EXPECT_EQ(find<QLineEdit>("adCorrection")->text(), "");
    EXPECT_EQ(find<QPlainTextEdit>("adWhatsapp")->toPlainText(), "Bonjour !");
    // The second reply has no "objet", so the field is emptied and does not keep the subject of
    // the first.
    EXPECT_EQ(find<QLineEdit>("adSubject")->text(), "") << "the reply replaces every field";
    EXPECT_EQ(screen->state().copyId, "copie-1") << "a copy without id keeps the earlier one";
}

TEST_F(AdCopyScreenTest, AttachmentsReplaceEachOtherOnlyOnceStored)
{
    open();
    // Bytes given directly, with no path; the type alone gets this file refused, before any upload
    // is tried.
    nextFile = AdCopyScreen::PickedFile{"photo.webp", QByteArray(10, 'x'), {}};
    click("adMediaTile");
    EXPECT_FALSE(error().isEmpty()) << "WhatsApp refuses WebP";
    EXPECT_TRUE(uploads.isEmpty());

    nextFile = AdCopyScreen::PickedFile{"photo.jpg", QByteArray(2048, 'x'), {}};
    click("adMediaTile");
    // The upload runs as a task, and the medium counts as attached only once its address is in the
    // state.
    ASSERT_TRUE(waitUntil([&] { return screen->state().mediaUrl == "https://stockage.test/photo.jpg"; }));
    EXPECT_EQ(uploads.value(0), (QStringList{"photo.jpg", "annonces", "t1"}));
    EXPECT_EQ(screen->state().mediaType, "image/jpeg");
    EXPECT_EQ(screen->state().mediaSize, 2048);
    EXPECT_EQ(error(), "") << "a new attachment clears the error";

    // A picture goes with the texts and with the visuals.
    click("adModeDescribe");
    find<QLineEdit>("adDescription")->setText("Formation");
    click("adGenerate");
    EXPECT_EQ(lastCall("generateAdCopy", 1).value("mediaType"), "image/jpeg");
    // An empty reply will do, since only the arguments of this call are looked at.
    server.on("generateAdVisuals", [](const auto&) { return Reply::ok(QVariantMap{}); });
    click("adCompose");
    EXPECT_EQ(lastCall("generateAdVisuals", 1).value("photoUrl"), "https://stockage.test/photo.jpg");

    uploadFails = true;
    nextFile = AdCopyScreen::PickedFile{"clip.mp4", QByteArray(4096, 'v'), {}};
    click("adMediaTile");
    // Both conditions are needed: "not uploading" could already hold before the upload has begun,
    // and the error was empty until now.
    ASSERT_TRUE(waitUntil([&] { return !screen->state().uploading && !error().isEmpty(); }));
    EXPECT_EQ(screen->state().mediaUrl, "https://stockage.test/photo.jpg") << "the earlier medium stays";
    EXPECT_TRUE(deleted.isEmpty());

    uploadFails = false;
    // Picks clip.mp4 again, this time with an upload that succeeds.
    click("adMediaTile");
    ASSERT_TRUE(waitUntil([&] { return screen->state().mediaUrl == "https://stockage.test/clip.mp4"; }));
    // The photo is deleted only now that its replacement is stored, so the failed attempt left the
    // ad with a working picture.
    EXPECT_EQ(deleted, QStringList{"https://stockage.test/photo.jpg"});

    // A video goes with the texts, not with the visuals.
    click("adGenerate");
    const QVariantMap args = lastCall("generateAdCopy", 2);
    EXPECT_EQ(args.value("mediaUrl"), "https://stockage.test/clip.mp4");
    EXPECT_EQ(args.value("mediaType"), "video/mp4");
    // Compared as a number because the size has been through the call's encoding and may come back
    // as another numeric type.
    EXPECT_EQ(args.value("mediaSize").toLongLong(), 4096);
    click("adCompose");
    EXPECT_FALSE(lastCall("generateAdVisuals", 2).contains("photoUrl"));

    click("adRemoveMedia");
    // The state is cleared at once, while the deletion is a task of its own and has to be waited
    // for. It is the second one, after the photo's.
    EXPECT_EQ(screen->state().mediaUrl, "");
    EXPECT_TRUE(waitUntil([&] { return deleted.size() == 2; }));
}

// The system's picker gives a path: measured before it is read, read off the UI thread once it passes.
TEST_F(AdCopyScreenTest, AnAttachmentOnDiskIsMeasuredBeforeItIsRead)
{
    open();
    QTemporaryDir dir;
    // Only the path is filled and the bytes stay empty, so the size has to be measured on the
    // file.
    const auto onDisk = [&](const QString& name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size)); // sparse
        return AdCopyScreen::PickedFile{name, {}, path};
    };
    // 17 × 1024 × 1024 = 17,825,792 bytes, more than the check accepts for an MP4. The expected
    // message is asked of that same check, so the test repeats neither its limit nor its wording.
    const qint64 tooBig = 17 * 1024 * 1024;
    nextFile = onDisk("clip.mp4", tooBig);
    click("adMediaTile");
    // Read straight after the click: the refusal comes without any waiting.
    EXPECT_EQ(error(), services::verifierMedia(tooBig, "video/mp4").message);
    EXPECT_FALSE(error().isEmpty());
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_FALSE(screen->state().uploading);

    nextFile = onDisk("photo.jpg", 3 * 1024 * 1024);
    click("adMediaTile");
    // This file passes the check, so it is read in the background and then uploaded, which takes a
    // wait.
    ASSERT_TRUE(waitUntil([&] { return screen->state().mediaUrl == "https://stockage.test/photo.jpg"; }));
    // One entry in all, so the refused video never reached the upload.
    EXPECT_EQ(uploads, (QList<QStringList>{{"photo.jpg", "annonces", "t1"}}));
    EXPECT_EQ(screen->state().mediaSize, 3 * 1024 * 1024);
    EXPECT_EQ(error(), "");
}

TEST_F(AdCopyScreenTest, HandsTheTextsAndPicturesOnByName)
{
    open();
    click("adModeDescribe");
    find<QLineEdit>("adDescription")->setText(" Formation comptable ");
    click("adGenerate");
    lastCall("generateAdCopy", 1);
    // A long hook with blanks at both ends: it must be handed on trimmed but whole.
    find<QPlainTextEdit>("adHook")->setPlainText(" Comptable en 3 mois, inscriptions ouvertes jusqu'au 15 du mois "
                                                 "prochain, places limitées, ne tardez pas trop ! ");
    const QString hook = find<QPlainTextEdit>("adHook")->toPlainText().trimmed();

    // Three formats are asked for and two come back. The square one is reported as failed with its
    // reason, which leaves the screen without the picture that the message and e-mail launches
    // use.
    server.on("generateAdVisuals", [](const auto&) {
        return Reply::ok(QVariantMap{
            {"images", QVariantList{QVariantMap{{"forme", "portrait"}, {"url", "https://img.test/p.png"}},
                                    QVariantMap{{"forme", "paysage"}, {"url", "https://img.test/l.png"}}}},
            {"echecs", QVariantList{QVariantMap{{"forme", "carre"}, {"raison", "Délai dépassé"}}}},
            {"raisonSansReference", "Aucune photo sur la fiche."}});
    });
    find<QLineEdit>("adScene")->setText(" fond clair ");
    click("adCompose");
    const QVariantMap visuals = lastCall("generateAdVisuals", 1);
    // The id from the text reply goes along, linking the visuals to their copy.
    EXPECT_EQ(visuals.value("copyId"), "copie-1");
    EXPECT_EQ(visuals.value("article"), "Formation comptable");
    EXPECT_EQ(visuals.value("accroche"), hook);
    EXPECT_EQ(visuals.value("consigne"), "fond clair");
    EXPECT_EQ(visuals.value("formes").toStringList(), (QStringList{"carre", "portrait", "paysage"}));
    EXPECT_TRUE(find<QLabel>("adNoSquare")->isVisible());
    // Failures are numbered from 0, and each joins the format's label to the reason the server
    // gave.
    EXPECT_EQ(find<QLabel>("adVisualFailure_0")->text(), "Carré — fil Facebook : Délai dépassé");
    // The reply does not say that a reference was used, so the screen warns that the product was
    // recreated and adds the server's reason.
    EXPECT_TRUE(find<QLabel>("adReferenceText")->text().startsWith("Produit RECRÉÉ, pas photographié. Aucune photo"));
    EXPECT_EQ(find<QPushButton>("adCompose")->text(), "Composer d'autres visuels");

    click("adSubjectCardCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Inscriptions ouvertes");
    ASSERT_NE(ui::SnackBar::current(screen.get()), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen.get())->message(), "Texte copié ✅");

    click("adLaunchWhatsapp");
    click("adLaunchVideo");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].name, "CampaignComposerScreen");
    EXPECT_EQ(opened[0].params, (QVariantMap{{"channel", "whatsapp"},
                                             {"subject", "Inscriptions ouvertes"},
                                             {"body", "Bonjour ! C'est pour vous ?"}}))
        << "no square picture, no image; the hook is not cut";
    EXPECT_EQ(opened[1].name, "VideoStudioScreen");
    // The video takes the portrait picture when there is one, here the first of the two images.
    EXPECT_EQ(opened[1].params, (QVariantMap{{"initialText", hook}, {"imageUrl", "https://img.test/p.png"}}));

    // The new set holds a square and no portrait, the reverse of the first, so both choices of
    // picture are tried the other way round.
    server.on("generateAdVisuals", [](const auto&) {
        return Reply::ok(QVariantMap{
            {"images", QVariantList{QVariantMap{{"forme", "carre"}, {"url", "https://img.test/c.png"}}}},
            {"avecReference", true}});
    });
    click("adCompose");
    lastCall("generateAdVisuals", 2);
    EXPECT_FALSE(find<QLabel>("adNoSquare")->isVisible());
    click("adLaunchEmail");
    click("adLaunchVideo");
    // The list keeps growing through the test: entries 0 and 1 are from the first two launches, 2
    // and 3 from these.
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[2].params, (QVariantMap{{"channel", "email"},
                                             {"subject", "Inscriptions ouvertes"},
                                             {"body", "Madame, Monsieur, …"},
                                             {"imageUrl", "https://img.test/c.png"}}));
    EXPECT_EQ(opened[3].params.value("imageUrl"), "https://img.test/c.png") << "the square when no portrait";

    server.on("generateAdVisuals", [](const auto&) { return Reply::error("INTERNAL", "Images indisponibles.", 500); });
    click("adCompose");
    lastCall("generateAdVisuals", 3);
    EXPECT_EQ(error(), "Images indisponibles.");
    // The notice would be back if the failed call had cleared the square picture.
    EXPECT_FALSE(find<QLabel>("adNoSquare")->isVisible()) << "the earlier visuals stay";
}

TEST_F(AdCopyScreenTest, AReplyAfterTheScreenClosedChangesNothing)
{
    // The server answers once the screen is gone, or the test has ended.
    auto closed = std::make_shared<std::counting_semaphore<>>(0);
    // Frees the handler if an ASSERT ends the test early; otherwise it would block for ever on a
    // reply nobody lets go.
    const auto answerAtLast = qScopeGuard([closed] { closed->release(); });
    server.on("generateAdCopy", [closed](const auto&) {
        closed->acquire();
        return Reply::ok(kCopy);
    });
    open();
    click("adModeDescribe");
    find<QLineEdit>("adDescription")->setText("Formation");
    click("adGenerate");
    // Set by the click itself, before any reply, which confirms that the screen closes with a
    // request under way.
    ASSERT_TRUE(screen->state().generating);
    screen.reset();
    // Closing the screen does not take back the request: it still reaches the server.
    ASSERT_TRUE(waitUntil([&] { return server.callCount("generateAdCopy") == 1; }));
    test::drainEvents();
    // Taken once pending events are handled, so that what the closing itself removes is not
    // mistaken for an effect of the reply.
    const QList<QWidget*> before = host.findChildren<QWidget*>();
    closed->release();
    // Waits for the reply on the client's side, then lets events run. Checked any earlier, the
    // expectations could pass simply because nothing had arrived yet.
    ASSERT_TRUE(waitUntil([&] { return network.answered() == 1; }));
    test::drainEvents();
    EXPECT_EQ(host.findChildren<QWidget*>(), before) << "nothing shows over the window";
    EXPECT_EQ(ui::SnackBar::current(&host), nullptr);
    EXPECT_TRUE(opened.empty());
    // Counted on the network and not per function, so a request to any other function would show
    // as well.
    EXPECT_EQ(network.sent(), 1) << "nor is anything asked again";
}

TEST(AdCopyRegistration, TheScreenOpensByName)
{
    // The registry knows the screen only after this call, so it has to come before the lookup.
    registerCampaigns();
    ASSERT_TRUE(ui::hasScreen("AdCopyScreen"));
    // No parent is passed, so the pointer owns the page. The arguments are empty too: the screen
    // must be creatable without any.
    std::unique_ptr<QWidget> page(ui::createScreen("AdCopyScreen", {}));
    // Checks the real type, since a name bound to another screen would also give a widget.
    EXPECT_NE(qobject_cast<AdCopyScreen*>(page.get()), nullptr);
}

} // namespace
