/*
 * Drives the WhatsApp admin screen through its widgets, against a loopback functions server and a
 * test document store, and checks both what is shown and what was sent. A test prepares the status
 * reply, calls open(), waits with settle(), then finds widgets by object name. The status handler
 * reads `status` and `statusFails` under the mutex, so tests change them under the same lock.
 * Links the screen opens land in `opened`, and the file picker hands back whatever `picked` holds,
 * so no browser or dialog is involved.
 */
#include "templates/ui/whatsapp_admin_screen.h"

#include "common/services/picture_work.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include "widgets/controls/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::WhatsappAdminScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

// State of a connected number, placed under "etat" in the status reply. Several values are there
// to reach a particular branch: two web addresses where the form takes one, a category the screen
// has no label for, a pending account review, an empty "financement" and one refusal. The
// connected-number test depends on these exact values.
QVariantMap connectedState()
{
    return {
        {QStringLiteral("raccorde"), true},
        {QStringLiteral("relie"), true},
        {QStringLiteral("profil"), QVariantMap{{QStringLiteral("about"), QStringLiteral("Pagnes et wax")},
                                               {QStringLiteral("description"), QStringLiteral("Tissus depuis 1998")},
                                               {QStringLiteral("address"), QStringLiteral("Marché central")},
                                               {QStringLiteral("websites"),
                                                QVariantList{QStringLiteral("https://awa.cd"),
                                                             QStringLiteral("https://old.awa.cd")}},
                                               {QStringLiteral("vertical"), QStringLiteral("SPACE")}}},
        {QStringLiteral("numero"), QVariantMap{{QStringLiteral("verified_name"), QStringLiteral("Awa Tissus")},
                                               {QStringLiteral("display_phone_number"), QStringLiteral("+243 81 000 0000")},
                                               {QStringLiteral("quality_rating"), QStringLiteral("green")},
                                               {QStringLiteral("code_verification_status"), QStringLiteral("VERIFIED")},
                                               {QStringLiteral("messaging_limit_tier"), QStringLiteral("TIER_1K")}}},
        {QStringLiteral("compte"), QVariantMap{{QStringLiteral("account_review_status"), QStringLiteral("PENDING")},
                                               {QStringLiteral("country"), QStringLiteral("CD")}}},
        {QStringLiteral("financement"), QString()},
        {QStringLiteral("refuses"), QVariantList{QVariantMap{{QStringLiteral("quoi"), QStringLiteral("Le logo")},
                                                             {QStringLiteral("pourquoi"), QStringLiteral("trop flou")}}}},
    };
}

class WhatsappAdminScreenTest : public ::testing::Test, protected test::SheetHost {
protected:
    WhatsappAdminScreenTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        // The reply is built at each request from the current fields, so a test can change the
        // outcome between two loads without registering the handler again.
        server.on(QStringLiteral("whatsappStatus"), [this](const auto&) {
            std::lock_guard lock(mutex);
            if (statusFails)
                return Reply::error(QStringLiteral("UNAVAILABLE"), QStringLiteral("Meta ne répond pas."), 503);
            return Reply::ok(status);
        });
        server.on(QStringLiteral("whatsappSetProfile"), [](const auto&) { return Reply::ok(QVariantMap()); });
        // Logos are refused unless a test registers another handler, which lets a save succeed for
        // the profile and fail for the logo.
        server.on(QStringLiteral("whatsappSetLogo"), [](const auto&) {
            return Reply::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Logo refusé par Meta."), 400);
        });
    }

    // The body runs before the members are destroyed, so sheets, screen and pending events are all
    // dealt with while the server and the document store still exist.
    ~WhatsappAdminScreenTest() override
    {
        closeSheets();
        // Deleting is harmless when no screen is left: the QPointer is null before open() and
        // after a test has deleted the screen itself.
        delete screen;
        test::drainEvents();
    }

    // Builds and shows a screen whose outside services are replaced by the fixture's own. Passing
    // std::nullopt stands for nobody signed in; the repositories stay bound to "t1" even then, so
    // a request sent by mistake would still reach the server and be counted.
    WhatsappAdminScreen* open(std::optional<QString> tenantId = QStringLiteral("t1"))
    {
        WhatsappAdminScreen::Deps deps;
        deps.tenantId = tenantId;
        deps.repository = data::WhatsappAdminRepository(QStringLiteral("t1"), data::CallableClient(server.url(), nullptr));
        deps.accuses = data::AccusesLectureRepository(QStringLiteral("t1"), cloud.documents());
        deps.metaBusinessSite = QStringLiteral("https://meta.test");
        deps.guideUrl = QStringLiteral("https://maker.test/zerya/connexion-whatsapp.html");
        deps.services.ouvrirUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        // Read at the moment of the click, so `picked` has to be set before the logo button is
        // pressed.
        deps.services.choisirFichier = [this](QWidget*) { return picked; };
        screen = new WhatsappAdminScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        return screen;
    }

    // Waits for `calls` emissions of settled counted from this call on, because the spy is created
    // here. Call it straight after the action that starts the work: if events are processed in
    // between, the signal can pass unseen and the wait fails.
    bool settle(int calls = 1)
    {
        QSignalSpy spy(screen, &WhatsappAdminScreen::settled);
        return test::waitUntil([&] { return spy.count() >= calls; });
    }

    // Finds a descendant by type and object name. A missing one is reported by name but null is
    // still returned, since gtest's fatal assertions only work in functions returning void. Use
    // findChild directly where absence is the expected result.
    template<class T>
    T* child(const QString& name)
    {
        T* found = screen->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    int bodyPage() { return child<QStackedWidget>(QStringLiteral("body"))->currentIndex(); }

    // Payloads received for one function, in the order the server lists its requests, so index 1
    // is the second call to that function.
    QList<QVariantMap> calls(const QString& function) const
    {
        QList<QVariantMap> out;
        for (const auto& request : server.requests()) {
            if (request.function == function)
                out << request.data.toMap();
        }
        return out;
    }

    // Labels of the preview's rows. A row whose "libelle" property is unset or empty is left out,
    // as an invalid QVariant converts to an empty string.
    QStringList previewRows()
    {
        QStringList out;
        for (QWidget* row : screen->findChildren<QWidget*>(QStringLiteral("previewRow")))
            if (!row->property("libelle").toString().isEmpty())
                out << row->property("libelle").toString();
        return out;
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    // Guards `status` and `statusFails`. Release it before waiting on the screen, or the status
    // handler cannot answer.
    std::mutex mutex;
    QVariantMap status{{QStringLiteral("etat"), connectedState()}};
    bool statusFails = false;
    std::optional<WhatsappAdminScreen::FichierChoisi> picked;
    QStringList opened;
    QPointer<WhatsappAdminScreen> screen;
};

// Must follow the page order of the "body" stack, because bodyPage() returns the raw index:
// Loading is 0, Error 1, Welcome 2 and Tabs 3.
enum { Loading, Error, Welcome, Tabs };

// No settle() here: no status request is expected, so there may be no signal to wait for. Draining
// the events gives a wrongly queued request its chance to go out before the count is checked.
TEST_F(WhatsappAdminScreenTest, WithoutSignedInUserItStaysOnItsProgressIndicator)
{
    open(std::nullopt);
    test::drainEvents();
    EXPECT_EQ(bodyPage(), Loading);
    EXPECT_FALSE(child<QToolButton>(QStringLiteral("refreshAction"))->isEnabled());
    EXPECT_EQ(server.callCount(QStringLiteral("whatsappStatus")), 0);
}

TEST_F(WhatsappAdminScreenTest, WithoutNumberItWelcomesAndOpensTheGuide)
{
    // A reply with no "etat" at all and one whose "raccorde" is false must both lead to the
    // welcome page.
    for (const QVariantMap& reply : {QVariantMap{}, QVariantMap{{QStringLiteral("etat"), QVariantMap{{QStringLiteral("raccorde"), false}}}}}) {
        {
            std::lock_guard lock(mutex);
            status = reply;
        }
        open();
        ASSERT_TRUE(settle());
        EXPECT_EQ(bodyPage(), Welcome);
        EXPECT_TRUE(child<QToolButton>(QStringLiteral("refreshAction"))->isEnabled());
        child<QPushButton>(QStringLiteral("startButton"))->click();
        EXPECT_EQ(opened.value(0), QStringLiteral("https://maker.test/zerya/connexion-whatsapp.html"));
        // Emptied so that value(0) in the second round is that round's link and not the first
        // one's.
        opened.clear();
        delete screen;
    }
}

TEST_F(WhatsappAdminScreenTest, ConnectedNumberShowsBannerChecklistAndRefusals)
{
    // Written before the screen opens, so that the switch has a stored value to pick up.
    test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/automations/whatsapp"))
                    .set({{QStringLiteral("accusesLecture"), true}}));
    open();
    ASSERT_TRUE(settle());
    ASSERT_EQ(bodyPage(), Tabs);
    EXPECT_EQ(child<QLabel>(QStringLiteral("bannerName"))->text(), QStringLiteral("Awa Tissus"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("qualityChip"))->text(), QStringLiteral("Qualité verte"));
    // Joins the phone number and tier from "numero" with the country from "compte".
    EXPECT_EQ(child<QLabel>(QStringLiteral("bannerDetails"))->text(),
              QStringLiteral("+243 81 000 0000 · palier TIER_1K · CD"));

    QStringList states;
    for (QWidget* row : child<QWidget>(QStringLiteral("requirements"))->findChildren<QWidget*>(QStringLiteral("requirement")))
        states << row->property("etat").toString();
    // Linked, verified, name unknown, review pending, profile without logo, no card, business check.
    EXPECT_EQ(states, (QStringList{"ok", "ok", "inconnu", "attente", "manquant", "manquant", "inconnu"}));
    const QList<QPushButton*> links = child<QWidget>(QStringLiteral("requirements"))->findChildren<QPushButton*>();
    ASSERT_EQ(links.size(), 2);
    // The last link is the injected business site followed by "/settings/security".
    links.last()->click();
    EXPECT_EQ(opened.value(0), QStringLiteral("https://meta.test/settings/security"));

    QStringList refusals;
    for (QLabel* label : child<QWidget>(QStringLiteral("refusals"))->findChildren<QLabel*>())
        refusals << label->text();
    EXPECT_TRUE(refusals.contains(QStringLiteral("• Le logo — trop flou"))) << refusals.join('|').toStdString();

    // The form holds the first web address; an unknown category stays under its own code.
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("site"))->text(), QStringLiteral("https://awa.cd"));
    EXPECT_EQ(child<QComboBox>(QStringLiteral("categorie"))->currentText(), QStringLiteral("SPACE"));
    // The state has no email and its unknown category gives no row, which leaves three labels.
    EXPECT_EQ(previewRows(), (QStringList{"Description", "Adresse", "Site web"}));
    // The switch follows the document store and not the status reply, so settled does not vouch
    // for it and its value is awaited separately.
    EXPECT_TRUE(test::waitUntil([&] { return child<QCheckBox>(QStringLiteral("receiptsSwitch"))->isChecked(); }));
    test::shootWidget(screen, QStringLiteral("whatsapp_admin_screen"));
}

TEST_F(WhatsappAdminScreenTest, SavesWhatWasTypedAndKeepsARefusedLogo)
{
    {
        std::lock_guard lock(mutex);
        QVariantMap etat = connectedState();
        // With an empty profile the form starts blank, so the payload checked later comes from
        // what this test types alone.
        etat.insert(QStringLiteral("profil"), QVariantMap{});
        status = {{QStringLiteral("etat"), etat}};
    }
    open();
    ASSERT_TRUE(settle());
    auto* categories = child<QComboBox>(QStringLiteral("categorie"));
    EXPECT_EQ(categories->currentText(), QStringLiteral("Non définie"));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("emptyProfile")) != nullptr);

    // The surrounding blanks and the newline are deliberate: the payload must arrive trimmed, and
    // a site made only of spaces must count as no site.
    child<QLineEdit>(QStringLiteral("slogan"))->setText(QStringLiteral("  Le wax d'Awa "));
    child<QPlainTextEdit>(QStringLiteral("description"))->setPlainText(QStringLiteral(" Tissus, pagnes \n"));
    child<QLineEdit>(QStringLiteral("email"))->setText(QStringLiteral(" awa@awa.cd "));
    child<QLineEdit>(QStringLiteral("site"))->setText(QStringLiteral("   "));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("emptyProfile")), nullptr);

    // A logo one byte over the limit is refused; one at the limit is taken.
    picked = WhatsappAdminScreen::FichierChoisi{QStringLiteral("logo.PNG"),
                                                QByteArray(WhatsappAdminScreen::kLogoMaxBytes + 1, 'x'), {}};
    // The refusal for size is expected at once, without waiting. The accepted logo below is waited
    // for, because its picture work is done off the UI thread.
    child<QPushButton>(QStringLiteral("logoButton"))->click();
    ASSERT_NE(ui::SnackBar::current(screen), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), QStringLiteral("Ce logo dépasse 5 Mo — Meta le refusera."));
    EXPECT_FALSE(screen->logo().has_value());
    // Goes from kLogoMaxBytes + 1 to exactly kLogoMaxBytes. The content is plain 'x' bytes, so
    // acceptance rests on the size and the type on the file name, whose extension is in capitals.
    picked->bytes.chop(1);
    child<QPushButton>(QStringLiteral("logoButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->logo().has_value(); }));
    EXPECT_EQ(screen->logoType(), QStringLiteral("image/png"));
    EXPECT_EQ(child<QTabBar>(QStringLiteral("tabs"))->currentIndex(), 1);

    child<QPushButton>(QStringLiteral("saveButton"))->click();
    // Checked before any event is processed, while the save is certainly still under way.
    EXPECT_FALSE(child<QPushButton>(QStringLiteral("saveButton"))->isEnabled());
    EXPECT_EQ(child<QPushButton>(QStringLiteral("saveButton"))->text(), QStringLiteral("Envoi à Meta…"));
    ASSERT_TRUE(settle());

    const QList<QVariantMap> profiles = calls(QStringLiteral("whatsappSetProfile"));
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].value(QStringLiteral("about")), QStringLiteral("Le wax d'Awa"));
    EXPECT_EQ(profiles[0].value(QStringLiteral("description")), QStringLiteral("Tissus, pagnes"));
    EXPECT_EQ(profiles[0].value(QStringLiteral("email")), QStringLiteral("awa@awa.cd"));
    // Fields left untouched are sent as empty strings, not left out.
    EXPECT_EQ(profiles[0].value(QStringLiteral("address")), QString());
    EXPECT_EQ(profiles[0].value(QStringLiteral("vertical")), QString()); // nothing picked: empty, not UNDEFINED
    EXPECT_EQ(profiles[0].value(QStringLiteral("websites")), QVariantList());
    const QList<QVariantMap> logos = calls(QStringLiteral("whatsappSetLogo"));
    ASSERT_EQ(logos.size(), 1);
    EXPECT_EQ(logos[0].value(QStringLiteral("mimeType")), QStringLiteral("image/png"));
    // Decoding the base64 text and measuring it shows that a logo at the limit arrives whole.
    EXPECT_EQ(QByteArray::fromBase64(logos[0].value(QStringLiteral("base64")).toString().toLatin1()).size(),
              WhatsappAdminScreen::kLogoMaxBytes);

    // The logo's refusal shows; the logo stays picked for the next save.
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), QStringLiteral("Logo refusé par Meta."));
    EXPECT_EQ(ui::SnackBar::current(screen)->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(screen->logo().has_value());
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("saveButton"))->isEnabled());

    // Once everything is accepted: success, the logo is forgotten and the state read again.
    server.on(QStringLiteral("whatsappSetLogo"), [](const auto&) { return Reply::ok(QVariantMap()); });
    // The signal is emitted by hand because QComboBox sends activated only for a user's choice,
    // not when the index is set from code.
    categories->activated(categories->findData(QStringLiteral("RETAIL")));
    child<QPushButton>(QStringLiteral("previewSaveButton"))->click();
    // A successful save settles twice, once for the save and once for the reload after it. The
    // refused save above settled once.
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(calls(QStringLiteral("whatsappSetProfile")).value(1).value(QStringLiteral("vertical")),
              QStringLiteral("RETAIL"));
    EXPECT_FALSE(screen->logo().has_value());
    // One read at opening and one after the accepted save; the refused save caused none.
    EXPECT_EQ(server.callCount(QStringLiteral("whatsappStatus")), 2);
}

TEST_F(WhatsappAdminScreenTest, APickedLogoFileIsMeasuredThenReadAndDecodedOnceOffTheUiThread)
{
    open();
    ASSERT_TRUE(settle());
    // Atomic because the probe is expected to run on a worker thread while the test reads the
    // values from the UI thread.
    std::atomic<int> decodes{0};
    std::atomic<bool> decodedOnUiThread{false};
    QThread* const uiThread = QThread::currentThread();
    services::setPictureWorkProbe([&] {
        ++decodes;
        if (QThread::currentThread() == uiThread)
            decodedOnUiThread = true;
    });
    // The probe captures locals by reference, so it must be removed before they go out of scope.
    // Being declared after them, the guard runs first, even when an ASSERT leaves the test early.
    const auto unprobe = qScopeGuard([] { services::setPictureWorkProbe({}); });
    QTemporaryDir dir;

    // Too heavy on disk: refused with the limit's words, never read.
    const QString heavy = dir.filePath(QStringLiteral("lourd.png"));
    {
        QFile file(heavy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(WhatsappAdminScreen::kLogoMaxBytes + 1)); // sparse: no bytes written
    }
    // The bytes are empty and the third field carries the path, so the size has to come from the
    // file on disk.
    picked = WhatsappAdminScreen::FichierChoisi{QStringLiteral("lourd.png"), {}, heavy};
    child<QPushButton>(QStringLiteral("logoButton"))->click();
    ASSERT_NE(ui::SnackBar::current(screen), nullptr);
    EXPECT_EQ(ui::SnackBar::current(screen)->message(), QStringLiteral("Ce logo dépasse 5 Mo — Meta le refusera."));
    EXPECT_FALSE(screen->logo().has_value());

    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QImage blue(640, 480, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The logo must equal the file's own bytes, which would not hold if the decoded picture were
    // encoded again.
    const QByteArray bytes = saved.readAll();
    picked = WhatsappAdminScreen::FichierChoisi{QStringLiteral("logo.png"), {}, path};
    child<QPushButton>(QStringLiteral("logoButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->logo().has_value(); }));
    EXPECT_EQ(*screen->logo(), bytes);
    EXPECT_EQ(screen->logoType(), QStringLiteral("image/png"));

    // Each keystroke draws the preview's disc again, from the picture kept.
    for (const QString& typed : {QStringLiteral("P"), QStringLiteral("Pa"), QStringLiteral("Pag")})
        child<QLineEdit>(QStringLiteral("slogan"))->setText(typed);
    // The single decode is that of logo.png: the heavy file adds none, and neither do the three
    // keystrokes.
    EXPECT_EQ(decodes.load(), 1);
    EXPECT_FALSE(decodedOnUiThread.load());
    const QList<QLabel*> avatars = screen->findChildren<QLabel*>(QStringLiteral("avatar"));
    ASSERT_EQ(avatars.size(), 2); // the edition's and the preview's
    for (const QLabel* avatar : avatars) {
        const QImage drawn = avatar->pixmap().toImage();
        // Only the centre is compared, since the picture is drawn as a disc and the corners lie
        // outside it. PNG is lossless, so the blue is exact.
        EXPECT_EQ(drawn.pixelColor(drawn.rect().center()), QColor(Qt::blue)) << avatar->width();
    }
}

TEST_F(WhatsappAdminScreenTest, LoadFailureOffersRetry)
{
    {
        std::lock_guard lock(mutex);
        statusFails = true;
    }
    open();
    ASSERT_TRUE(settle());
    ASSERT_EQ(bodyPage(), Error);
    EXPECT_EQ(child<QLabel>(QStringLiteral("errorText"))->text(), QStringLiteral("Meta ne répond pas."));
    {
        std::lock_guard lock(mutex);
        statusFails = false;
    }
    // The flag is cleared first, so the retry calls the same function and now gets the connected
    // state.
    child<QPushButton>(QStringLiteral("retryButton"))->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(bodyPage(), Tabs);
}

TEST_F(WhatsappAdminScreenTest, ReadReceiptsSwitchWritesTheSetting)
{
    open();
    ASSERT_TRUE(settle());
    auto* receipts = child<QCheckBox>(QStringLiteral("receiptsSwitch"));
    EXPECT_FALSE(receipts->isChecked());
    // isVisibleTo() answers relative to the screen, so the result does not depend on whether the
    // host window is itself visible.
    EXPECT_FALSE(child<QLabel>(QStringLiteral("receiptsNote"))->isVisibleTo(screen));
    receipts->click();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(receipts->isChecked());
    EXPECT_TRUE(child<QLabel>(QStringLiteral("receiptsNote"))->isVisibleTo(screen));
    // Reads the document back, since a checked box alone would not prove that the setting was
    // stored.
    const auto stored = test::await(
        cloud.documents()->doc(QStringLiteral("tenants/t1/automations/whatsapp")).get(cloud::Source::Server));
    EXPECT_EQ(stored.data.value(QStringLiteral("accusesLecture")), QVariant(true));
}

} // namespace
