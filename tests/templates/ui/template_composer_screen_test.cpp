/*
 * Drives the template composer as a user would, filling its named child widgets and clicking
 * submit, then checks what left the screen. The fixture installs a test cloud and a fake functions
 * server, and open() builds the screen with a stubbed sample picker and uploader. A test reads the
 * outcome from several places: the requests the server recorded, the documents stored in the
 * cloud, the uploads list, and the snack bar. Most steps that save go through submit(), which
 * waits for the settled signal, so these places are read after the work has ended. The last test
 * opens the page by its static open() instead and leaves it without submitting.
 */
#include "templates/ui/template_composer_screen.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/local/local_faults.h"
#include "platform/settings/app_settings.h"
#include "templates/register.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace zerya;
using models::WhatsAppTemplate;
using test::await;
using test::FakeFunctionsServer;
using ui::TemplateComposerScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Shared by the template and the check on the edit request, so the header sent back must match it
// key for key, sample handle included.
const QVariantMap kImageHeader{{"type", "HEADER"},
                               {"format", "IMAGE"},
                               {"example", QVariantMap{{"header_handle", QVariantList{"4::aW1hZ2U="}}}}};

// Three components in the order header, body, buttons, and an id, which the edit request must
// carry.
WhatsAppTemplate imageTemplate()
{
    return WhatsAppTemplate(
        "promo_noel", "APPROVED", "MARKETING", "fr",
        {kImageHeader,
         QVariantMap{{"type", "BODY"},
                     {"text", "Bonjour {{1}}, profitez de nos offres."},
                     {"example", QVariantMap{{"body_text", QVariantList{QVariantList{"Kabongo"}}}}}},
         QVariantMap{{"type", "BUTTONS"},
                     {"buttons", QVariantList{QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Je veux"}}}}}},
        QStringLiteral("1207"));
}

// Each test gets its own cloud, server and upload list. The screens hold references into them, so
// a screen must be gone before the fixture is; the tests keep it in a local pointer.
class TemplateComposerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        // Both functions answer with success by default, so a test that wants a failure has to
        // arrange it itself.
        for (const char* function : {"createTemplate", "editTemplate"})
            server.on(function, [](const auto&) { return Reply::ok(QVariantMap{{"ok", true}}); });
    }
    // Undoes installCloudApp(), whose services belong to this fixture's cloud and end with it.
    void TearDown() override { cloud::resetCloudApp(); }

    // Without an argument the screen creates a template as an ordinary administrator; passing a
    // template makes it an edit, and superAdmin is what the sharing test needs.
    std::unique_ptr<TemplateComposerScreen> open(std::optional<WhatsAppTemplate> existing = std::nullopt,
                                                 bool superAdmin = false)
    {
        TemplateComposerScreen::Deps deps;
        deps.existing = std::move(existing);
        deps.superAdmin = superAdmin;
        deps.library = data::ModelePartageRepository(cloud.documents());
        deps.tenantId = QStringLiteral("t1");
        deps.repository = data::TemplateRepository(data::CallableClient(server.url(), nullptr), cloud.documents());
        // Takes the place of a file dialog, which would wait for a user. The upper-case extension
        // is deliberate input: the creation test expects image/png for it.
        deps.pickSample = [](QWidget*, models::TypeEnTete) -> QCoro::Task<std::optional<TemplateComposerScreen::Echantillon>> {
            co_return TemplateComposerScreen::Echantillon{QByteArray("\x89PNG fake", 9), QStringLiteral("affiche.PNG")};
        };
        // Keeps name, content type and tenant but not the bytes, and returns a fixed address that
        // must turn up again in the create request.
        deps.uploadSample = [this](QByteArray, QString fileName, QString contentType, QString tenantId) -> QCoro::Task<QString> {
            uploads << QStringList{fileName, contentType, tenantId};
            co_return QStringLiteral("https://stockage.test/affiche.png");
        };
        auto screen = std::make_unique<TemplateComposerScreen>(std::move(deps));
        screen->resize(1000, 700);
        screen->show();
        return screen;
    }

    // A missing widget is reported by name and null is returned, since EXPECT does not stop the
    // test. Object names and widget types are thus part of what these tests rely on.
    template<class T>
    static T* child(QWidget& screen, const QString& name)
    {
        T* found = screen.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // The spy is set up before the click, so a settled signal sent during the click itself is
    // counted too. A timeout fails the test, but ASSERT leaves this helper alone and the caller
    // runs on.
    static void submit(TemplateComposerScreen& screen)
    {
        QSignalSpy settled(&screen, &TemplateComposerScreen::settled);
        child<QPushButton>(screen, "submitButton")->click();
        ASSERT_TRUE(test::waitUntil([&] { return settled.count() > 0; }));
    }

    // An empty string means that no snack bar is up.
    static QString snack(QWidget& screen)
    {
        const ui::SnackBar* bar = ui::SnackBar::current(&screen);
        return bar ? bar->message() : QString();
    }

    // Later calls overwrite earlier ones, so a test that submits twice reads its latest request. A
    // function that was never called gives an empty map.
    QVariantMap lastArgs(const QString& function) const
    {
        QVariantMap last;
        for (const auto& request : server.requests()) {
            if (request.function == function)
                last = request.data.toMap();
        }
        return last;
    }

    // Reads from the server source. A missing shortcut field and an empty one both come out as an
    // empty string.
    QString storedShortcut(const QString& name)
    {
        const auto doc =
            await(cloud.documents()->doc("tenants/t1/templateMeta/" + name).get(cloud::Source::Server));
        return doc.data.value("shortcut").toString();
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    QList<QStringList> uploads;
};

} // namespace

TEST_F(TemplateComposerTest, EditingKeepsTheMediaHeaderAndSendsTheEdit)
{
    await(cloud.documents()->doc("tenants/t1/templateMeta/promo_noel").set(QVariantMap{{"shortcut", "noel"}}, true));
    auto screen = open(imageTemplate());
    auto* shortcut = child<QLineEdit>(*screen, "shortcut");
    // The stored shortcut reaches the field after the screen is shown. Clearing the field before
    // then would not show that an existing shortcut can be removed.
    ASSERT_TRUE(test::waitUntil([&] { return shortcut->text() == "noel"; }));

    EXPECT_EQ(child<QLineEdit>(*screen, "name")->text(), "promo_noel");
    // Name and category are locked during an edit, yet the category still shows which one the
    // template has.
    EXPECT_FALSE(child<QLineEdit>(*screen, "name")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*screen, "category_MARKETING")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*screen, "category_MARKETING")->isChecked());
    EXPECT_EQ(child<QComboBox>(*screen, "headerType")->currentText(), "Image");
    EXPECT_EQ(child<QPlainTextEdit>(*screen, "body")->toPlainText(), "Bonjour {{1}}, profitez de nos offres.");
    EXPECT_EQ(child<QLineEdit>(*screen, "bodyExamples")->text(), "Kabongo");
    EXPECT_EQ(child<QPushButton>(*screen, "submitButton")->text(), "Enregistrer");
    // isVisibleTo() asks whether the block would show inside the screen, whatever the state of the
    // window itself.
    EXPECT_FALSE(child<QWidget>(*screen, "sharingBlock")->isVisibleTo(screen.get()));
    EXPECT_FALSE(child<QWidget>(*screen, "categoryCorrection")->isVisibleTo(screen.get()));

    QSignalSpy submitted(screen.get(), &TemplateComposerScreen::submitted);
    child<QLineEdit>(*screen, "footer")->setText("Offre limitée");
    shortcut->setText("");
    submit(*screen);

    // An edit must not also create: the id in the arguments ties the change to the existing
    // template.
    EXPECT_EQ(server.callCount("createTemplate"), 0);
    const QVariantMap args = lastArgs("editTemplate");
    EXPECT_EQ(args.value("id"), "1207");
    EXPECT_EQ(args.value("category"), "MARKETING");
    const QVariantList components = args.value("components").toList();
    // Header, body and buttons were there already; the new footer makes four and takes index 2,
    // ahead of the buttons. The size is asserted first because the indexing below needs it.
    ASSERT_EQ(components.size(), 4);
    EXPECT_EQ(components[0].toMap(), kImageHeader);
    EXPECT_EQ(components[2].toMap(), (QVariantMap{{"type", "FOOTER"}, {"text", "Offre limitée"}}));
    // The header keeps its old sample handle, so nothing has to be uploaded again.
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_EQ(storedShortcut("promo_noel"), "");
    EXPECT_EQ(snack(*screen), "Modèle modifié ✅");
    EXPECT_EQ(submitted.count(), 1);
}

TEST_F(TemplateComposerTest, ABlockingRuleStopsTheSubmission)
{
    auto screen = open();
    child<QLineEdit>(*screen, "name")->setText("relance");
    // The body opens with {{1}}, which breaks a rule; the example is filled in so that a missing
    // one is not the problem reported first.
    child<QPlainTextEdit>(*screen, "body")->setPlainText("{{1}}, votre facture est prête.");
    child<QLineEdit>(*screen, "bodyExamples")->setText("Kabongo");

    const QList<models::ProblemeModele> problems = screen->problemes();
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_EQ(problems.first().texte(), "Corps : Le message ne peut pas COMMENCER par une variable.");
    EXPECT_EQ(child<QLabel>(*screen, "rulesHeading")->text(), "Meta refuserait ce modèle");

    // Clicked without submit(), so the test does not depend on settled being sent for a refused
    // form. Draining the events gives a stray request its chance to start before the server is
    // checked.
    child<QPushButton>(*screen, "submitButton")->click();
    test::drainEvents();
    EXPECT_EQ(snack(*screen), "Corps : Le message ne peut pas COMMENCER par une variable.");
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(server.requests().isEmpty());

    // Putting one word before the variable is enough. The heading is read with no wait, so the
    // rules must be checked again within the text change itself.
    child<QPlainTextEdit>(*screen, "body")->setPlainText("Bonjour {{1}}, votre facture est prête.");
    EXPECT_EQ(child<QLabel>(*screen, "rulesHeading")->text(), "Ce modèle respecte les règles de Meta.");
}

TEST_F(TemplateComposerTest, CreatingUploadsTheSampleThenCreatesStoresTheShortcutAndShares)
{
    auto screen = open(std::nullopt, true);
    EXPECT_EQ(child<QPushButton>(*screen, "submitButton")->text(), "Soumettre");
    child<QPushButton>(*screen, "category_MARKETING")->click();
    child<QLineEdit>(*screen, "name")->setText("promo_ete");
    // The blanks are there to be trimmed: the request must carry "fr".
    child<QLineEdit>(*screen, "language")->setText(" fr ");
    child<QLineEdit>(*screen, "shortcut")->setText("ete");
    auto* header = child<QComboBox>(*screen, "headerType");
    header->setCurrentIndex(header->findText("Image"));
    // Qt sends activated() when a user picks an entry, not on setCurrentIndex(), so the test sends
    // it by hand.
    emit header->activated(header->currentIndex());
    auto* sample = child<QPushButton>(*screen, "sampleButton");
    EXPECT_EQ(sample->text(), "Choisir un échantillon");
    // Runs the stubbed picker to its end, after which the button shows the file name.
    await(screen->pickSample());
    EXPECT_EQ(sample->text(), "affiche.PNG");
    child<QPlainTextEdit>(*screen, "body")->setPlainText("Nos offres d'été sont là, passez nous voir !");
    child<QCheckBox>(*screen, "shareSwitch")->setChecked(true);
    child<QLineEdit>(*screen, "shareTitle")->setText("Offres de saison");
    auto* family = child<QComboBox>(*screen, "shareFamily");
    family->setCurrentIndex(family->findText("Relances et impayés"));
    emit family->activated(family->currentIndex());

    submit(*screen);
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads.first(), (QStringList{"affiche.PNG", "image/png", "t1"}));
    const QVariantMap args = lastArgs("createTemplate");
    EXPECT_EQ(args.value("name"), "promo_ete");
    EXPECT_EQ(args.value("category"), "MARKETING");
    EXPECT_EQ(args.value("language"), "fr");
    EXPECT_EQ(args.value("allowCategoryChange"), true);
    // The image is absent from the components: it travels apart in mediaHeader, with the address
    // the upload stub returned.
    EXPECT_EQ(args.value("components").toList(),
              (QVariantList{QVariantMap{{"type", "BODY"}, {"text", "Nos offres d'été sont là, passez nous voir !"}}}));
    EXPECT_EQ(args.value("mediaHeader").toMap(),
              (QVariantMap{{"format", "IMAGE"}, {"sampleUrl", "https://stockage.test/affiche.png"}, {"mime", "image/png"}}));
    EXPECT_EQ(storedShortcut("promo_ete"), "ete");
    EXPECT_EQ(snack(*screen), "Modèle soumis à Meta ✅");
    // The shared copy is stored under the template's name, and the family by its key "relance",
    // not by the label chosen in the list.
    const QVariantMap shared = await(cloud.documents()->doc("modelesPartages/promo_ete").get(cloud::Source::Server)).data;
    EXPECT_EQ(shared.value("titre"), "Offres de saison");
    EXPECT_EQ(shared.value("famille"), "relance");
    EXPECT_EQ(shared.value("categorie"), "MARKETING");
}

TEST_F(TemplateComposerTest, AShortcutFailureIsToldBesideTheCreatedTemplate)
{
    // The refusal covers the shortcut documents alone. Creation goes through the functions server,
    // so it still succeeds and the two results differ.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/templateMeta"));
    auto screen = open();
    QSignalSpy submitted(screen.get(), &TemplateComposerScreen::submitted);
    child<QLineEdit>(*screen, "name")->setText("bienvenue");
    child<QLineEdit>(*screen, "shortcut")->setText("salut");
    child<QPlainTextEdit>(*screen, "body")->setPlainText("Bienvenue chez nous, à bientôt !");

    submit(*screen);
    EXPECT_EQ(server.callCount("createTemplate"), 1);
    // The template exists by now, so the outcome is Partial rather than Failure and submitted is
    // still sent once. The cause after the colon is left open.
    EXPECT_TRUE(snack(*screen).startsWith("Modèle créé, mais raccourci non enregistré : ")) << snack(*screen).toStdString();
    EXPECT_EQ(ui::SnackBar::current(screen.get())->kind(), ui::SnackKind::Partial);
    EXPECT_EQ(submitted.count(), 1);
}

TEST_F(TemplateComposerTest, ZeroTapTermsAreOnlySentAcceptedWhenTicked)
{
    // Each round opens a new screen, while the server keeps the requests of both; lastArgs() picks
    // the one just sent.
    for (const bool tick : {false, true}) {
        auto screen = open();
        child<QPushButton>(*screen, "category_AUTHENTICATION")->click();
        child<QLineEdit>(*screen, "name")->setText("code_connexion");
        auto* otp = child<QComboBox>(*screen, "otpType");
        otp->setCurrentIndex(otp->findText("Automatique (Android)"));
        emit otp->activated(otp->currentIndex());
        child<QLineEdit>(*screen, "androidPackage")->setText("org.kora.app");
        child<QLineEdit>(*screen, "signatureHash")->setText("K8a/AINcGX7");
        auto* terms = child<QCheckBox>(*screen, "zeroTapTerms");
        ASSERT_TRUE(terms->isVisibleTo(screen.get()));
        // Acceptance must come from the user, so the box starts unticked even when the automatic
        // code type is chosen.
        EXPECT_FALSE(terms->isChecked());
        terms->setChecked(tick);

        submit(*screen);
        const QVariantList components = lastArgs("createTemplate").value("components").toList();
        ASSERT_FALSE(components.isEmpty());
        // The code button is looked for in the last component. value(0) on an empty list gives an
        // empty map, so a missing button shows up as failed comparisons, not a crash.
        const QVariantMap button = components.constLast().toMap().value("buttons").toList().value(0).toMap();
        EXPECT_EQ(button.value("otp_type"), "ZERO_TAP");
        EXPECT_EQ(button.value("zero_tap_terms_accepted"), tick);
    }
}

TEST_F(TemplateComposerTest, OpenGivesNothingBackWhenThePageIsLeft)
{
    registerTemplates();
    // Two levels: the outer one is empty until the task has finished, the inner one is empty when
    // the page gave no answer.
    std::optional<std::optional<bool>> result;
    QCoro::connect(TemplateComposerScreen::open(nullptr, state::AppContext{}, imageTemplate()), qApp,
                   [&](std::optional<bool> r) { result = r; });
    TemplateComposerScreen* page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // Opened without a parent, the page is a window of its own and is found among the
        // top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* composer = qobject_cast<TemplateComposerScreen*>(w); composer && composer->isVisible())
                page = composer;
        }
        return page != nullptr;
    }));
    EXPECT_TRUE(page->isEdit());
    EXPECT_EQ(page->form().nom, "promo_noel");
    // Destroying the page stands for leaving it. The waiting task must still finish, with an empty
    // answer, instead of hanging.
    delete page;
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
}
