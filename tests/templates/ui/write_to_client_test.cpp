/*
 * Drives the write and campaign sheets the way a user would: widgets are found by object name,
 * filled in and clicked, and the checks read what reached a local fake functions server, the snack
 * bar, the recorded free texts or the recorded links. The fixture's constructor installs default
 * server answers, which a test may replace before it sends. The fixture builds the dependencies
 * handed to the sheets, and keeps the task of the opened sheet, whose completion tells a test that
 * the sheet has closed. Two plain tests check recipient lists and mailto links without any window.
 */
#include "templates/ui/write_to_client.h"

#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

using namespace zerya;
using models::TenantModules;
using models::WriteTarget;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::CampaignSheet;
using ui::SnackBar;
using ui::SnackKind;
using ui::WriteSheet;

namespace {

// Builds a template in the shape the fake listTemplates call returns, always in "fr" with the same
// footer and one quick reply. The header goes first and only when one is given, so a template
// without a header has no HEADER component at all rather than an empty one.
QVariantMap writeTemplate(const QString& name, const QString& status, const QString& body,
                          const QString& header = {})
{
    QVariantList components{QVariantMap{{"type", "BODY"}, {"text", body}},
                            QVariantMap{{"type", "FOOTER"}, {"text", "Zerya Kolwezi"}},
                            QVariantMap{{"type", "BUTTONS"},
                                        {"buttons", QVariantList{QVariantMap{{"type", "QUICK_REPLY"}, {"text", "OK"}}}}}};
    if (!header.isEmpty())
        components.prepend(QVariantMap{{"type", "HEADER"}, {"format", "TEXT"}, {"text", header}});
    return {{"name", name}, {"status", status}, {"language", "fr"}, {"components", components}};
}

// Stands in for sending a free message: it appends one entry such as "c1|On passe demain ?". The
// parameters are taken by value so that the coroutine owns them whatever happens to the caller's
// copies.
QCoro::Task<void> recordFreeText(std::shared_ptr<QStringList> log, QString conversationId, QString text)
{
    log->append(conversationId + u'|' + text);
    co_return;
}

// An already finished task for callbacks that have nothing to wait for. A lambda can return it
// without being a coroutine itself, so its captures are used during the plain call and not from a
// coroutine frame.
QCoro::Task<void> nothingMore()
{
    co_return;
}

class WriteToClientTest : public ::testing::Test, protected test::SheetHost {
protected:
    WriteToClientTest()
    {
        // The three templates cover the filter: "approved" in lower case must still be offered,
        // "PENDING" must not, and "promo" has no placeholder, which makes it the one a campaign
        // can use.
        server.on("listTemplates", [](const FakeFunctionsServer::Request&) {
            const QVariantList templates{
                writeTemplate("relance", "approved", "Bonjour {{1}}, commande {{2}} prête.", "Commande {{2}}"),
                writeTemplate("brouillon", "PENDING", "Pas encore"),
                writeTemplate("promo", "APPROVED", "Promo de la semaine !")};
            return FakeFunctionsServer::Reply::ok(QVariantMap{{"templates", templates}});
        });
        reply("broadcastTemplate", QVariantMap{{"queued", 1}});
        reply("sendEmailMessage", QVariantMap{});
    }
    // The sheets are closed before the task tied to them is dropped. Both happen in the body,
    // while the server and the recorders used by the services still exist, because members are
    // destroyed only after it.
    ~WriteToClientTest() override
    {
        closeSheets();
        opened.reset();
    }

    // Registers a fixed successful answer. Registering a name again replaces its earlier answer,
    // which is how tests override the constructor's defaults. The result is captured by value
    // because the handler runs long after this call has returned.
    void reply(const QString& name, const QVariant& result)
    {
        server.on(name, [result](const FakeFunctionsServer::Request&) { return FakeFunctionsServer::Reply::ok(result); });
    }

    ui::WriteServices services()
    {
        ui::WriteServices s;
        s.user = [] {
            return std::optional(models::AppUser::fromMap(
                "u1", QVariantMap{{"tenantId", "t1"}, {"role", "agent"}, {"displayName", "Bea Agent"}}));
        };
        // Reads the fixture's field at the time of the call, so a test can change the modules
        // without building the services again.
        s.modules = [this] { return modules; };
        // The lambda shares ownership of the list instead of capturing the fixture.
        const auto log = freeTexts;
        s.sendText = [log](QString c, QString t) { return recordFreeText(log, std::move(c), std::move(t)); };
        s.templates = data::TemplateRepository(data::CallableClient(server.url(), nullptr));
        s.functions = data::CallableClient(server.url(), nullptr);
        // The link is recorded before the answer is given, so a test sees the attempt even when
        // the opening is made to fail through urlOpens.
        s.openUrl = [this](const QUrl& url) {
            opens << url;
            return urlOpens;
        };
        return s;
    }

    // Opens the sheet on the host and keeps its task in the fixture, since sheetClosed() watches
    // that task. Callers check the returned pointer for null before they use it.
    WriteSheet* openWrite(const WriteTarget& target)
    {
        opened.emplace(ui::WriteToClient::open(&host, {}, target, {}, {}, services()));
        return openedSheet<WriteSheet>();
    }

    // Waits for a call to the function, then returns the arguments of the first matching entry in
    // the server's record. A test that sends twice therefore clears the record in between. If the
    // wait runs out, the result is an empty map and the caller's comparison fails.
    QVariantMap lastArgs(const QString& function)
    {
        waitUntil([&] { return server.callCount(function) > 0; });
        for (const auto& r : server.requests())
            if (r.function == function)
                return r.data.toMap();
        return {};
    }

    // Needs a task in opened, so it is valid only after a test has stored one there.
    bool sheetClosed() { return waitUntil([&] { return opened->isReady(); }); }

    template<class W>
    static W* child(QWidget* in, const QString& name)
    {
        return in->findChild<W*>(name);
    }

    static QStringList entries(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand to reach code that listens for it. A failed assertion here leaves this helper only;
    // the calling test goes on.
    static void choose(QComboBox* box, const QString& text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0);
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

    FakeFunctionsServer server;
    // Both channels are on by default; nullopt stands for having no workspace.
    std::optional<TenantModules> modules = TenantModules{true, true};
    std::shared_ptr<QStringList> freeTexts = std::make_shared<QStringList>();
    QList<QUrl> opens;
    bool urlOpens = true;
    std::optional<QCoro::Task<void>> opened;
};

} // namespace

TEST_F(WriteToClientTest, TemplateWaitsForEveryVariableThenGoesToTheNumber)
{
    // The fields are name, number, e-mail address and conversation. The spaces around the number
    // are deliberate: it must reach the server trimmed.
    WriteSheet* sheet = openWrite({"Awa", " 243810000001 ", "", ""});
    ASSERT_NE(sheet, nullptr);
    auto* choice = child<QComboBox>(sheet, "templateChoice");
    auto* send = child<QPushButton>(sheet, "sendButton");
    // The list is filled by an asynchronous server call, so it may still be empty just after
    // opening.
    ASSERT_TRUE(waitUntil([&] { return choice->count() > 0; }));
    // Without a conversation only a template can go: no free entry, no message.
    EXPECT_EQ(entries(choice), (QStringList{"relance", "promo"}));
    EXPECT_EQ(choice->currentIndex(), -1);
    EXPECT_FALSE(child<QPlainTextEdit>(sheet, "message")->isVisible());
    EXPECT_FALSE(send->isEnabled());

    choose(choice, "relance");
    auto* v1 = child<QLineEdit>(sheet, "variable_1");
    auto* v2 = child<QLineEdit>(sheet, "variable_2");
    ASSERT_TRUE(v1 && v2);
    EXPECT_EQ(v2->placeholderText(), "Variable {{2}}");
    EXPECT_EQ(child<QLabel>(sheet, "templateBody")->text(), "Bonjour {{1}}, commande {{2}} prête.");
    EXPECT_FALSE(send->isEnabled());
    v1->setText(" Awa ");
    // Spaces alone do not count as a value, so the button stays off although both fields hold
    // characters.
    v2->setText("   ");
    EXPECT_FALSE(send->isEnabled());
    v2->setText("42");
    ASSERT_TRUE(send->isEnabled());
    send->click();

    const QVariantMap args = lastArgs("broadcastTemplate");
    EXPECT_EQ(args.value("templateName"), "relance");
    EXPECT_EQ(args.value("templateLang"), "fr");
    // Values are sent trimmed and in placeholder order: " Awa " gives "Awa" for {{1}} and "42"
    // fills {{2}}. The same numbering serves the header, so "Commande {{2}}" becomes "Commande 42"
    // although it has no {{1}}.
    EXPECT_EQ(args.value("params").toStringList(), (QStringList{"Awa", "42"}));
    EXPECT_EQ(args.value("phones").toStringList(), QStringList{"243810000001"});
    EXPECT_EQ(args.value("renderedBody"), "Bonjour Awa, commande 42 prête.");
    EXPECT_EQ(args.value("header"), "Commande 42");
    EXPECT_EQ(args.value("footer"), "Zerya Kolwezi");
    EXPECT_EQ(args.value("buttons").toStringList(), QStringList{"OK"});
    EXPECT_EQ(args.value("createdByName"), "Bea Agent");
    ASSERT_TRUE(sheetClosed());
    ASSERT_NE(SnackBar::current(&host), nullptr);
    EXPECT_EQ(SnackBar::current(&host)->message(), "Message envoyé à Awa ✅");
    EXPECT_EQ(SnackBar::current(&host)->kind(), SnackKind::Success);
}

TEST_F(WriteToClientTest, FreeMessageGoesIntoTheConversation)
{
    WriteSheet* sheet = openWrite({"", "243810000001", "", "c1"});
    ASSERT_NE(sheet, nullptr);
    auto* choice = child<QComboBox>(sheet, "templateChoice");
    // More than one entry means that at least one template has joined the free message, which must
    // remain the selected entry after that.
    ASSERT_TRUE(waitUntil([&] { return choice->count() > 1; }));
    EXPECT_EQ(choice->currentText(), "Message libre");
    auto* message = child<QPlainTextEdit>(sheet, "message");
    auto* send = child<QPushButton>(sheet, "sendButton");
    // Whitespace and line breaks alone are not a message.
    message->setPlainText("  \n ");
    EXPECT_FALSE(send->isEnabled());
    message->setPlainText("  On passe demain ?  ");
    ASSERT_TRUE(send->isEnabled());
    send->click();
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(*freeTexts, QStringList{"c1|On passe demain ?"});
    // The target has no name, so the confirmation falls back to the number, shown with a plus sign
    // in front.
    EXPECT_EQ(SnackBar::current(&host)->message(), "Message envoyé à +243810000001 ✅");
}

TEST_F(WriteToClientTest, EmailShowsTheServersRefusalThenSends)
{
    // Replaces the default success with a refusal, whose own text is expected in the sheet.
    server.on("sendEmailMessage", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Boîte d'envoi non configurée.", 400);
    });
    WriteSheet* sheet = openWrite({"Awa", "243810000001", " Awa@X.cd ", "c1"});
    ASSERT_NE(sheet, nullptr);
    child<QPushButton>(sheet, "channel_email")->click();
    EXPECT_EQ(sheet->channel(), "email");
    child<QLineEdit>(sheet, "subject")->setText(" Devis ");
    child<QPlainTextEdit>(sheet, "message")->setPlainText(" Voici le devis. ");
    auto* send = child<QPushButton>(sheet, "sendButton");
    send->click();
    // A refusal leaves the sheet open, so the end of sending is awaited here instead of the
    // closing.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSending(); }));
    EXPECT_EQ(child<QLabel>(sheet, "errorText")->text(), "Boîte d'envoi non configurée.");
    // The field keeps exactly what was typed, spaces included; trimming applies to the sent values
    // only.
    EXPECT_EQ(child<QLineEdit>(sheet, "subject")->text(), " Devis ");

    reply("sendEmailMessage", QVariantMap{});
    // Forgets the refused call, otherwise lastArgs() would return its arguments instead of those
    // of the second attempt.
    server.clear();
    send->click();
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(lastArgs("sendEmailMessage"), (QVariantMap{{"to", "Awa@X.cd"},
                                                         {"subject", "Devis"},
                                                         {"body", "Voici le devis."},
                                                         {"conversationId", "c1"},
                                                         {"contactName", "Awa"}}));
}

TEST_F(WriteToClientTest, OpenChannelsFollowTheWorkspaceAndTheTarget)
{
    const QString noChannel =
        "Aucun canal ouvert pour ce client. Activez WhatsApp ou l'e-mail dans les Réglages.";
    const QString nowhere =
        "Ce client n'a ni numéro WhatsApp ni adresse e-mail sur sa fiche : il n'y a nulle part où écrire.";
    // One combination of workspace modules and target, with the channel expected at opening. The
    // segments flag says whether the channel buttons are shown, and the message is checked only
    // when no channel is open.
    struct Case {
        const char* what;
        std::optional<TenantModules> modules;
        WriteTarget target;
        QString channel; // empty: none open
        bool segments;
        QString message;
    };
    // The switch appears only when both channels can be used. Without a workspace the number
    // channel remains, even though the target has an address. The last two rows separate the two
    // explanations: a number whose channel is off asks for a settings change, while a blank number
    // with no address means there is nowhere to write, and a conversation id does not alter that.
    const Case cases[] = {
        {"no workspace", std::nullopt, {"A", "2438", "a@x.cd", ""}, "wa", false, {}},
        {"both", TenantModules{true, true}, {"A", "2438", "a@x.cd", ""}, "wa", true, {}},
        {"e-mail off", TenantModules{true, false}, {"A", "2438", "a@x.cd", ""}, "wa", false, {}},
        {"WhatsApp off", TenantModules{false, true}, {"A", "2438", "a@x.cd", ""}, "email", false, {}},
        {"address without at sign", TenantModules{false, true}, {"A", "2438", "a.x.cd", ""}, "", false, noChannel},
        {"nothing on the card", TenantModules{true, true}, {"A", " ", "", "c1"}, "", false, nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modules = c.modules;
        WriteSheet sheet({}, c.target, {}, {}, services(), nullptr);
        // isVisible() is true only for a child of a shown window, so the checks below depend on
        // this.
        sheet.show();
        auto* none = child<QLabel>(&sheet, "noChannel");
        EXPECT_EQ(none->isVisible(), c.channel.isEmpty());
        if (c.channel.isEmpty()) {
            EXPECT_EQ(none->text(), c.message);
            continue;
        }
        EXPECT_EQ(sheet.channel(), c.channel);
        EXPECT_EQ(child<QPushButton>(&sheet, "channel_email")->isVisible(), c.segments);
        EXPECT_EQ(child<QLabel>(&sheet, "title")->text(), "Écrire à A");
    }
}

TEST(WriteCampaign, RecipientSets)
{
    const QList<WriteTarget> targets{
        {"Awa", " 243810000001 ", " Awa@X.cd ", ""}, {"Ben", "+243810000001", "ben@x.cd", ""},
        {"Awa bis", "243810000001", "awa@x.cd", ""}, {"Chloé", "", "chloe-sans-arobase", ""},
        {"", "243990000000", "", ""},
    };
    EXPECT_EQ(CampaignSheet::numeros(targets), (QStringList{"243810000001", "+243810000001", "243990000000"}));
    using Pair = std::pair<QString, QString>;
    EXPECT_EQ(CampaignSheet::adresses(targets), (QList<Pair>{{"awa@x.cd", "Awa bis"}, {"ben@x.cd", "Ben"}}));
}

TEST_F(WriteToClientTest, CampaignOffersOnlyTemplatesItCanFillAndCountsRecipients)
{
    // Both targets share the number "2438", so two clients make one recipient.
    CampaignSheet sheet({}, "Abonnés échus", {{"Awa", "2438", "", ""}, {"Ben", "2438", "", ""}}, services(), nullptr);
    sheet.show();
    auto* choice = child<QComboBox>(&sheet, "templateChoice");
    ASSERT_TRUE(waitUntil([&] { return choice->count() > 0; }));
    // "relance" has placeholders a campaign never fills.
    EXPECT_EQ(entries(choice), QStringList{"promo"});
    EXPECT_EQ(child<QLabel>(&sheet, "recipients")->text(), "1 destinataire(s) — doublons retirés.");
    auto* send = child<QPushButton>(&sheet, "sendButton");
    EXPECT_FALSE(send->isEnabled());
    choose(choice, "promo");
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(send->text(), "Envoyer à 1 destinataire(s)");

    // Neither target has an address, so this channel has no recipient and a filled subject and
    // message must not enable the button.
    child<QPushButton>(&sheet, "channel_email")->click();
    EXPECT_EQ(child<QLabel>(&sheet, "recipients")->text(),
              "Aucun client de cette liste n'a d'adresse e-mail sur sa fiche.");
    child<QLineEdit>(&sheet, "subject")->setText("Rappel");
    child<QPlainTextEdit>(&sheet, "message")->setPlainText("Bonjour {nom}");
    EXPECT_FALSE(send->isEnabled());
}

TEST_F(WriteToClientTest, EmailCampaignReportsSentAndFailed)
{
    // The counts differ on purpose from the two recipients below, which proves that the final
    // message uses the server's answer and not the length of the list.
    server.on("sendEmailCampaign", [](const FakeFunctionsServer::Request&) {
        return FakeFunctionsServer::Reply::ok(QVariantMap{{"sent", 7}, {"failed", 3}});
    });
    // With only e-mail on, the sheet opens on that channel and no channel button has to be
    // clicked.
    modules = TenantModules{false, true};
    opened.emplace(ui::WriteToClient::openCampaign(
        &host, {}, "Clients de Likasi", {{"Awa", "", "awa@x.cd", ""}, {"", "", "ben@x.cd", ""}}, services()));
    CampaignSheet* sheet = openedSheet<CampaignSheet>();
    ASSERT_NE(sheet, nullptr);
    child<QLineEdit>(sheet, "subject")->setText(" Rappel ");
    child<QPlainTextEdit>(sheet, "message")->setPlainText(" Bonjour {nom} ");
    child<QPushButton>(sheet, "sendButton")->click();
    ASSERT_TRUE(sheetClosed());
    // A missing name is sent as an empty string, and {nom} leaves the sheet unreplaced in the
    // body.
    const QVariantList recipients{QVariantMap{{"email", "awa@x.cd"}, {"name", "Awa"}},
                                  QVariantMap{{"email", "ben@x.cd"}, {"name", ""}}};
    EXPECT_EQ(lastArgs("sendEmailCampaign"), (QVariantMap{{"subject", "Rappel"},
                                                          {"body", "Bonjour {nom}"},
                                                          {"audienceLabel", "Clients de Likasi"},
                                                          {"recipients", recipients}}));
    ASSERT_NE(SnackBar::current(&host), nullptr);
    EXPECT_EQ(SnackBar::current(&host)->message(), "Campagne envoyée à 7 destinataire(s). 3 échec(s).");
    EXPECT_EQ(SnackBar::current(&host)->kind(), SnackKind::Partial);
}

TEST(WriteMailto, AddressAndSubjectAreEncoded)
{
    struct Case {
        QString address;
        QString subject;
        const char* link;
    };
    // In a mailto link "?" starts the header fields, "&" separates them and "#" starts a fragment,
    // so each is percent-encoded inside a value. In the last row the encoded "?" keeps "cc" and
    // "bcc" as part of the address instead of turning them into fields. An empty subject adds no
    // field at all.
    const Case cases[] = {
        {" awa@x.cd ", "", "mailto:awa@x.cd"},
        {"awa@x.cd", "Devis & suite = 2 #1 é?", "mailto:awa@x.cd?subject=Devis%20%26%20suite%20%3D%202%20%231%20%C3%A9%3F"},
        {"awa@x.cd?cc=chef@y.cd&bcc=z@y.cd", "", "mailto:awa@x.cd%3Fcc=chef@y.cd&bcc=z@y.cd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::mailtoLink(c.address, c.subject).toString(QUrl::FullyEncoded), QString::fromUtf8(c.link));
}

TEST_F(WriteToClientTest, EmailWithoutTheWorkspaceChannelOpensTheMailApplication)
{
    modules = TenantModules{true, false};
    // A blank address must end the call without trying any link; the count of one further down
    // relies on it too.
    test::await(ui::ecrireEmail(&host, "   ", "Awa", "c1", "Devis", services()));
    EXPECT_TRUE(opens.isEmpty());

    // Makes the opening fail, which must produce a failure message although the link was correct.
    urlOpens = false;
    test::await(ui::ecrireEmail(&host, " awa@x.cd ", "Awa", "c1", "Devis", services()));
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.first().toString(QUrl::FullyEncoded), "mailto:awa@x.cd?subject=Devis");
    ASSERT_NE(SnackBar::current(&host), nullptr);
    EXPECT_EQ(SnackBar::current(&host)->message(), "aucune application de messagerie sur cet appareil");
    EXPECT_EQ(SnackBar::current(&host)->kind(), SnackKind::Failure);
}

TEST_F(WriteToClientTest, EmailFromTheWorkspaceOpensTheComposerFilledIn)
{
    QVariantMap composed;
    ui::WriteServices s = services();
    // Takes the place of the composer and keeps the parameters it was given. They are stored by
    // reference in the test's local map, which is why the test waits for the task to finish before
    // reading it.
    s.openComposer = [&composed](QWidget*, QVariantMap params) -> QCoro::Task<void> {
        composed = params;
        return nothingMore();
    };
    opened.emplace(ui::ecrireEmail(&host, " awa@x.cd ", "Awa", "c1", "Devis", s));
    QPushButton* fromWorkspace = nullptr;
    // The choice appears in a window of its own, so the visible top-level windows other than the
    // host are searched until one holds the button.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!fromWorkspace && top != &host && top->isVisible())
                fromWorkspace = top->findChild<QPushButton*>("fromWorkspace");
        return fromWorkspace != nullptr;
    }));
    fromWorkspace->click();
    ASSERT_TRUE(sheetClosed());
    // The tenant id is not an argument of the call: it comes from the user supplied by services().
    // The address arrives trimmed.
    EXPECT_EQ(composed, (QVariantMap{{"to", "awa@x.cd"},
                                     {"subject", "Devis"},
                                     {"conversationId", "c1"},
                                     {"contactName", "Awa"},
                                     {"tenantId", "t1"}}));
    EXPECT_TRUE(opens.isEmpty());
}
