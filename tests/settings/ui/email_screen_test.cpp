/*
 * Tests the e-mail settings screen against a fake functions server that serves one stored
 * configuration, echoes saves and rejects test mails. The screen reads its configuration after it
 * is opened and emits settled when a server call is over, so the tests wait for that signal before
 * they look at the fields or act again. They cover saving, a failed first read, the list of extra
 * addresses, the channel switches, provider presets and access without admin rights.
 */
#include "settings/ui/email_screen.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <mutex>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::settings::EmailScreen;
using Reply = FakeFunctionsServer::Reply;

namespace {

// Some values are chosen for the checks: the sender has capitals, so lower-casing shows, and no
// password is stored, so a later "already saved" text can only come from the reply to a save. The
// IMAP settings are absent.
QVariantMap storedConfig()
{
    return {
        {QStringLiteral("enabled"), true},
        {QStringLiteral("host"), QStringLiteral("smtp.gmail.com")},
        {QStringLiteral("port"), 587},
        {QStringLiteral("senderEmail"), QStringLiteral("Contact@Kora.com")},
        {QStringLiteral("addresses"), QVariantList{QStringLiteral("ventes@kora.com"), QStringLiteral("rh@kora.com"),
                                                   QStringLiteral("compta@kora.com")}},
        {QStringLiteral("configured"), true},
        {QStringLiteral("hasPassword"), false},
    };
}

class EmailScreenTest : public ::testing::Test {
protected:
    EmailScreenTest()
    {
        // Picks its answer at the time of each call, so a test can make the first read fail and
        // let a retry succeed by changing readFailure.
        server.on(QStringLiteral("getEmailConfig"), [this](const auto&) {
            std::lock_guard lock(mutex);
            if (!readFailure.isEmpty())
                return Reply::error(QStringLiteral("UNAVAILABLE"), readFailure, 503);
            return Reply::ok(QVariantMap{{QStringLiteral("config"), storedConfig()}});
        });
        // Replies with what was sent, minus the password and with hasPassword set, so the screen
        // learns that a password exists but never gets it back. The host "refus" is the way for a
        // test to have a save rejected.
        server.on(QStringLiteral("setEmailConfig"), [](const FakeFunctionsServer::Request& request) {
            QVariantMap saved = request.data.toMap();
            if (saved.value(QStringLiteral("host")).toString() == QLatin1String("refus"))
                return Reply::error(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Serveur SMTP invalide."), 400);
            saved.remove(QStringLiteral("password"));
            saved.insert(QStringLiteral("hasPassword"), true);
            saved.insert(QStringLiteral("configured"), true);
            return Reply::ok(QVariantMap{{QStringLiteral("config"), saved}});
        });
        // Accepts the change but alters no workspace data, so the switches have nothing new to
        // follow.
        server.on(QStringLiteral("setTenantModules"), [](const auto&) { return Reply::ok(QVariantMap()); });
        server.on(QStringLiteral("sendTestEmail"), [](const auto&) {
            return Reply::error(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("Authentification refusée."),
                                400);
        });
    }

    // Returns before the configuration has been read. An admin test calls settle() next, before it
    // uses the fields.
    std::unique_ptr<EmailScreen> open(bool isAdmin = true)
    {
        EmailScreen::Deps deps;
        deps.isAdmin = isAdmin;
        deps.repository = data::EmailRepository(data::CallableClient(server.url(), nullptr));
        auto screen = std::make_unique<EmailScreen>(std::move(deps));
        screen->show();
        return screen;
    }

    // The spy is created here and misses earlier signals, so this has to be called before the
    // event loop can deliver the answer waited for. It returns false if the signals do not come in
    // time.
    static bool settle(EmailScreen& screen, int calls = 1)
    {
        QSignalSpy spy(&screen, &EmailScreen::settled);
        return test::waitUntil([&] { return spy.count() >= calls; });
    }

    // A missing widget is reported as a failure but null is still returned. Where absence is the
    // expected result, the tests call findChild directly.
    template<class T>
    static T* child(EmailScreen& screen, const QString& name)
    {
        T* found = screen.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Later saves replace earlier ones; without any save the map is empty.
    QVariantMap lastSaved() const
    {
        QVariantMap last;
        for (const auto& request : server.requests()) {
            if (request.function == QLatin1String("setEmailConfig"))
                last = request.data.toMap();
        }
        return last;
    }

    FakeFunctionsServer server;
    // Guards readFailure, which the server's handler reads and the tests write.
    std::mutex mutex;
    QString readFailure;
};

TEST_F(EmailScreenTest, SavesWhatWasTypedAndForgetsThePassword)
{
    auto screen = open();
    ASSERT_TRUE(settle(*screen));
    auto* sender = child<QLineEdit>(*screen, QStringLiteral("senderEmail"));
    EXPECT_EQ(sender->text(), QStringLiteral("Contact@Kora.com"));
    // The field keeps the address as stored, while the label beside it shows the lower-cased form
    // that is used for comparing.
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("mainAddress"))->text(), QStringLiteral("contact@kora.com"));
    EXPECT_TRUE(child<QCheckBox>(*screen, QStringLiteral("enabledSwitch"))->isChecked());
    EXPECT_EQ(screen->addresses().size(), 3);

    test::shootWidget(screen.get(), QStringLiteral("email_screen"));
    child<QLineEdit>(*screen, QStringLiteral("host"))->setText(QStringLiteral("  mail.kora.com "));
    // Not a number, so the save sends 587 instead. The IMAP port below is only padded with spaces
    // and is read as 143.
    child<QLineEdit>(*screen, QStringLiteral("port"))->setText(QStringLiteral("abc"));
    child<QLineEdit>(*screen, QStringLiteral("imapPort"))->setText(QStringLiteral(" 143 "));
    screen->removeAddress(QStringLiteral("rh@kora.com"));
    screen->removeAddress(QStringLiteral("compta@kora.com"));

    // One spy serves all three saves of this test, so the counts waited for are running totals: 1,
    // 2, then 3.
    QSignalSpy settled(screen.get(), &EmailScreen::settled);
    child<QPushButton>(*screen, QStringLiteral("saveButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 1; }));
    const QVariantMap sent = lastSaved();
    EXPECT_EQ(sent.value(QStringLiteral("host")), QStringLiteral("mail.kora.com"));
    EXPECT_EQ(sent.value(QStringLiteral("port")).toInt(), 587);
    EXPECT_EQ(sent.value(QStringLiteral("imapPort")).toInt(), 143);
    EXPECT_EQ(sent.value(QStringLiteral("password")), QString());
    // The check above would also pass if the key were missing, since an absent value reads as an
    // empty string. The key must be sent, with empty text.
    EXPECT_TRUE(sent.contains(QStringLiteral("password")));
    EXPECT_EQ(sent.value(QStringLiteral("addresses")).toStringList(), QStringList{QStringLiteral("ventes@kora.com")});
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("success"))->text(), QStringLiteral("Configuration enregistrée."));
    // The stored configuration had no password, so this text follows from the reply to the save.
    EXPECT_TRUE(child<QLabel>(*screen, QStringLiteral("passwordHelp"))->text().startsWith(
        QStringLiteral("Un mot de passe est déjà enregistré.")));

    // A typed password goes as typed and is emptied after a successful save.
    auto* password = child<QLineEdit>(*screen, QStringLiteral("password"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText(QStringLiteral(" abcd efgh "));
    child<QPushButton>(*screen, QStringLiteral("saveButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 2; }));
    // Unlike the host, the password is not trimmed, because spaces can be part of it.
    EXPECT_EQ(lastSaved().value(QStringLiteral("password")), QStringLiteral(" abcd efgh "));
    EXPECT_TRUE(password->text().isEmpty());

    // A refused save keeps every typed value, the password too.
    child<QLineEdit>(*screen, QStringLiteral("host"))->setText(QStringLiteral("refus"));
    password->setText(QStringLiteral("secret"));
    child<QPushButton>(*screen, QStringLiteral("saveButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 3; }));
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("error"))->text(), QStringLiteral("Serveur SMTP invalide."));
    EXPECT_EQ(password->text(), QStringLiteral("secret"));
    // The button has to come back after a refusal so that the user can correct the host and save
    // again.
    EXPECT_TRUE(child<QPushButton>(*screen, QStringLiteral("saveButton"))->isEnabled());
}

TEST_F(EmailScreenTest, AFailedReadOffersARetryAndNeverSavesTheDefaults)
{
    {
        // Set before open(), which starts the read. The block ends the lock at once, so the
        // handler can take it.
        std::lock_guard lock(mutex);
        readFailure = QStringLiteral("Service momentanément indisponible.");
    }
    auto screen = open();
    ASSERT_TRUE(settle(*screen));
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("loadError"))->text(),
              QStringLiteral("Service momentanément indisponible."));
    auto* pages = screen->findChild<QStackedWidget*>();
    // Asked relative to the page stack: the button exists but sits on a page that is not the
    // current one.
    EXPECT_FALSE(child<QPushButton>(*screen, QStringLiteral("saveButton"))->isVisibleTo(pages));
    EXPECT_FALSE(child<QPushButton>(*screen, QStringLiteral("saveButton"))->isEnabled());
    // Calls save() directly, past the disabled button. It has to refuse by itself, or the empty
    // form would overwrite a configuration that was never read.
    test::await(screen->save());
    EXPECT_EQ(server.callCount(QStringLiteral("setEmailConfig")), 0);

    {
        std::lock_guard lock(mutex);
        readFailure.clear();
    }
    // A new spy, so the settled signal of the failed read is not counted.
    QSignalSpy settled(screen.get(), &EmailScreen::settled);
    child<QPushButton>(*screen, QStringLiteral("retryButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 1; }));
    // The retry fills the form with the stored values, and only then may it be saved.
    EXPECT_EQ(child<QLineEdit>(*screen, QStringLiteral("host"))->text(), QStringLiteral("smtp.gmail.com"));
    EXPECT_TRUE(child<QPushButton>(*screen, QStringLiteral("saveButton"))->isEnabled());
}

TEST_F(EmailScreenTest, ExtraAddressesAreCheckedLowerCasedAndCapped)
{
    auto screen = open();
    ASSERT_TRUE(settle(*screen));
    auto* field = child<QLineEdit>(*screen, QStringLiteral("newAddress"));
    auto* error = child<QLabel>(*screen, QStringLiteral("error"));

    // The cases run in order on one screen, so the list carries over: three stored addresses plus
    // the first case make four, and none of the others adds one.
    const struct {
        QString typed;
        QString error;     // empty: no message
        QString fieldKeeps; // what the field holds afterwards
        int count;
    } cases[] = {
        {QStringLiteral("  Achats@Kora.COM "), {}, {}, 4},
        {QStringLiteral("achats@kora.com"), {}, {}, 4},           // already listed
        {QStringLiteral("CONTACT@kora.com"), {}, {}, 4},          // the main sender
        {QStringLiteral("x@kora"), QStringLiteral("Adresse invalide : x@kora"), QStringLiteral("x@kora"), 4},
        {QStringLiteral("X@kora.c"), QStringLiteral("Adresse invalide : x@kora.c"), QStringLiteral("X@kora.c"), 4},
        {QStringLiteral("a b@kora.com"), QStringLiteral("Adresse invalide : a b@kora.com"),
         QStringLiteral("a b@kora.com"), 4},
    };
    for (const auto& c : cases) {
        field->setText(c.typed);
        screen->addAddress();
        // The label may keep an old text while hidden, so a hidden label counts as no message.
        EXPECT_EQ(error->isVisibleTo(screen.get()) ? error->text() : QString(), c.error) << c.typed.toStdString();
        // An accepted or already known address empties the field; a refused one stays as typed,
        // capitals included, although the message quotes it in lower case.
        EXPECT_EQ(field->text(), c.fieldKeeps) << c.typed.toStdString();
        EXPECT_EQ(screen->addresses().size(), c.count) << c.typed.toStdString();
    }
    // New addresses go to the end of the list, trimmed and in lower case.
    EXPECT_EQ(screen->addresses().at(3), QStringLiteral("achats@kora.com"));

    // Four addresses are there already, so alias4 to alias9 fill the list to exactly ten.
    for (int i = 4; i < 10; ++i) {
        field->setText(QStringLiteral("alias%1@kora.com").arg(i));
        screen->addAddress();
    }
    ASSERT_EQ(screen->addresses().size(), 10);
    field->setText(QStringLiteral("onzieme@kora.com"));
    screen->addAddress();
    EXPECT_EQ(error->text(), QStringLiteral("Au plus 10 adresses d'expédition."));
    // The eleventh address stays in the field and is not lost.
    EXPECT_EQ(field->text(), QStringLiteral("onzieme@kora.com"));
    EXPECT_EQ(screen->addresses().size(), 10);
}

TEST_F(EmailScreenTest, ChannelSwitchesGoThroughTheServerOneModuleAtATime)
{
    auto screen = open();
    ASSERT_TRUE(settle(*screen));
    // No workspace loaded: WhatsApp shows on, e-mail off, no notice.
    auto* whatsapp = child<QCheckBox>(*screen, QStringLiteral("whatsappSwitch"));
    auto* email = child<QCheckBox>(*screen, QStringLiteral("emailSwitch"));
    EXPECT_TRUE(whatsapp->isChecked());
    EXPECT_FALSE(email->isChecked());
    EXPECT_TRUE(email->isEnabled()); // the stored record is configured
    EXPECT_FALSE(child<QWidget>(*screen, QStringLiteral("noChannelNotice"))->isVisibleTo(screen.get()));

    // Counts on across both switches and the test mail, so each wait below expects one more than
    // the last.
    QSignalSpy settled(screen.get(), &EmailScreen::settled);
    whatsapp->click();
    EXPECT_FALSE(email->isEnabled()); // busy
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 1; }));
    EXPECT_TRUE(whatsapp->isChecked()); // moves only when the workspace document does
    email->click();
    // Waiting for the first call to settle before this click matters, because the switch is
    // disabled while a call is pending.
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 2; }));

    QList<QVariantMap> sent;
    for (const auto& request : server.requests()) {
        if (request.function == QLatin1String("setTenantModules"))
            sent.append(request.data.toMap());
    }
    // Each request names only the module that was clicked, with the opposite of what its switch
    // showed: WhatsApp was on and goes out as false, e-mail was off and goes out as true. The
    // other module is not mentioned.
    EXPECT_EQ(sent, (QList<QVariantMap>{{{QStringLiteral("whatsapp"), false}}, {{QStringLiteral("email"), true}}}));

    // A failed test shows the server's message.
    child<QPushButton>(*screen, QStringLiteral("testButton"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return settled.count() == 3; }));
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("error"))->text(), QStringLiteral("Authentification refusée."));
}

TEST_F(EmailScreenTest, AProviderFillsOnlyWhatItKnows)
{
    auto screen = open();
    ASSERT_TRUE(settle(*screen));
    const auto providers = EmailScreen::providers();
    screen->applyProvider(providers.at(0));
    // Applied over the first preset, and it must leave the two hosts already filled in standing.
    // The test relies on the order of the presets, so moving them means changing these indexes.
    screen->applyProvider(providers.at(3));
    EXPECT_EQ(child<QLineEdit>(*screen, QStringLiteral("host"))->text(), providers.at(0).smtpHost);
    EXPECT_EQ(child<QLineEdit>(*screen, QStringLiteral("imapHost"))->text(), providers.at(0).imapHost);
    // The stored configuration had 587 here, so the preset has replaced it.
    EXPECT_EQ(child<QLineEdit>(*screen, QStringLiteral("port"))->text(), QStringLiteral("465"));
    EXPECT_EQ(child<QLineEdit>(*screen, QStringLiteral("imapPort"))->text(), QStringLiteral("993"));
}

TEST_F(EmailScreenTest, AnAgentIsRefusedWithoutAnyCall)
{
    auto screen = open(false);
    // Nothing is read for this user, so there is no settled signal to wait for. Draining gives an
    // unwanted call the chance to go out before the request list is checked.
    test::drainEvents();
    EXPECT_EQ(child<QLabel>(*screen, QStringLiteral("refusal"))->text(), QStringLiteral("Réservé à l'administrateur."));
    // Looked up directly, because child() would report the missing button as a failure.
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("saveButton")), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
