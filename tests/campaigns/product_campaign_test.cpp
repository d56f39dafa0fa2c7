/*
 * Checks the screen that finds the buyers of a product and writes to them by WhatsApp or e-mail,
 * together with the repository that queues the WhatsApp messages. Static rules are called
 * directly, repository tests record the size of each commit, and screen tests run in StudiosWorld
 * with a fake server and a document store. The path through the screen is to choose a product,
 * give a number of days, search, edit the message and send. Server answers have to be set before
 * the step that asks for them.
 */
#include "campaigns/ui/product_campaign_screen.h"

#include "campaigns/data/product_campaign_repository.h"
#include "common/models/whatsapp_template.h"
#include "platform/cloud/cloud_value.h"
#include "tests/campaigns/studios_world.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/widget_shots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace zerya;
using test::await;
using ui::ProductCampaignScreen;

namespace {

// One buyer as the productBuyers call returns it. The phone is built from the id, so c1 gives
// 24381c1, which the buyer line then shows. qte is a QVariant so that a test can pass 3 as well as
// 2.5.
QVariantMap buyerMap(const QString& id, const QString& name, const QVariant& qte, const QString& email = {})
{
    return {{"conversationId", id}, {"name", name}, {"phone", "24381" + id}, {"email", email}, {"qte", qte},
            {"boughtAtMs", 1700000000000LL}};
}

// A template with a single BODY component, whose {{1}}, {{2}} placeholders are its variables. An
// empty language is passed on purpose by tests that check the fallback to "fr".
QVariantMap templateMap(const QString& name, const QString& status, const QString& body, const QString& language = "fr")
{
    return {{"name", name},
            {"status", status},
            {"language", language},
            {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", body}}}}};
}

// Joins the googletest fixture with StudiosWorld, from which come the host window, the server, the
// cloud store and helpers such as put, answer, refuse, calls and snack.
class ProductCampaignTest : public ::testing::Test, public test::StudiosWorld {
protected:
    // The catalogue is written before a screen is opened, because the screen reads it on opening.
    // p2 is inactive and must not be offered.
    ProductCampaignTest()
    {
        put("tenants/t1/catalog/p1", {{"name", "Terminal A920"}, {"active", true}});
        put("tenants/t1/catalog/p2", {{"name", "Ancien lecteur"}, {"active", false}});
        put("tenants/t1/catalog/p3", {{"name", "Rouleau papier"}, {"active", true}});
    }

    // Opens the screen for workspace t1 and waits until its catalogue is read. The caller owns the
    // screen, so it is destroyed at the end of the test body, before the host window that belongs
    // to the fixture.
    std::unique_ptr<ProductCampaignScreen> open()
    {
        ProductCampaignScreen::Deps deps;
        deps.tenantId = "t1";
        deps.agentName = QStringLiteral("Awa");
        auto screen = std::make_unique<ProductCampaignScreen>(std::move(deps), &host);
        screen->resize(480, 1400);
        screen->show();
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function that returns
        // the screen can't do.
        EXPECT_TRUE(test::waitUntil([&] { return screen->catalogueLoaded(); }));
        return screen;
    }

    // The screen with Terminal A920 chosen and a search answered.
    std::unique_ptr<ProductCampaignScreen> searched(const QString& days = "7")
    {
        auto screen = open();
        // Index 1 is Terminal A920, p1: the inactive article is left out and the two others are
        // sorted by name, Rouleau papier first.
        screen->choisirProduit(screen->catalogue()[1]);
        find<QLineEdit>(*screen, "daysField")->setText(days);
        // Comes back after a refused search too, so a test of the failure can use this helper and
        // read the message afterwards.
        await(screen->search());
        return screen;
    }

    // Looks a widget up by type and object name. A missing one is reported by its name, but the
    // null pointer is still returned, so the report precedes whatever the caller does with it.
    template<class W>
    static W* find(const QWidget& screen, const QString& name)
    {
        W* w = screen.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // Finds the content of the template sheet, which is a top-level window of its own and so not
    // below the screen. It polls, because the list of templates has to be fetched before the sheet
    // appears, and returns null if none shows up in time.
    QWidget* templateSheet()
    {
        QWidget* found = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host && top->isVisible())
                    found = top->findChild<QWidget*>("templateChoice");
            return found != nullptr;
        });
        return found;
    }

    // Reads the messages stored under a conversation of t1. A conversation without messages gives
    // an empty list. The query asks for no order, so callers look at the number of messages or at
    // a single one.
    QList<QVariantMap> messagesOf(const QString& conversationId)
    {
        QList<QVariantMap> out;
        const auto snap = await(cloud.documents()->collection("tenants/t1/conversations/" + conversationId + "/messages").get());
        for (const auto& doc : snap.docs)
            out << doc.data;
        return out;
    }

    // Two valid buyers with a plain text between them, which the reader has to skip: the tests
    // then count 2 buyers. c1 has an e-mail address and c2 has none, and truncated tells the
    // screen that the list was cut.
    void answerTwoBuyers()
    {
        answer("productBuyers",
               QVariantMap{{"buyers", QVariantList{buyerMap("c1", "Awa", 2.5, "awa@example.com"), "pas une fiche",
                                                   buyerMap("c2", "Bintou", 3)}},
                           {"truncated", true}});
    }
};

} // namespace

TEST(ProductCampaignRulesTest, ProductOptionsSearchTheIndexInCatalogueOrderUpToThirty)
{
    // 35 articles, so that the limit of 30 shows when the query is empty.
    QList<models::CatalogItem> catalogue;
    for (int i = 0; i < 35; ++i) {
        models::CatalogItem item;
        item.id = QString::number(i);
        item.name = QStringLiteral("Article %1").arg(i);
        catalogue << item;
    }
    catalogue[7].barcode = "6001234";
    EXPECT_EQ(ProductCampaignScreen::productOptions(catalogue, "").size(), 30);
    // The spaces around the query are trimmed and the barcode is searched too, which leaves
    // article 7 alone.
    const auto byCode = ProductCampaignScreen::productOptions(catalogue, "  6001234 ");
    ASSERT_EQ(byCode.size(), 1);
    EXPECT_EQ(byCode[0].id, QStringLiteral("7"));
    // Upper or lower case makes no difference. "3" also begins 30 to 34, and the results keep the
    // catalogue's order, so article 3 precedes 30. The size is checked as a minimum, because these
    // two are all the test needs.
    const auto byName = ProductCampaignScreen::productOptions(catalogue, "ARTICLE 3");
    ASSERT_GE(byName.size(), 2);
    EXPECT_EQ(byName[0].id, QStringLiteral("3"));
    EXPECT_EQ(byName[1].id, QStringLiteral("30"));
}

TEST(ProductCampaignRulesTest, DefaultMessageAndBuyerLine)
{
    // The first argument is the since mode. When it is off, the message names the number of days,
    // with "jour" or "jours" to match; when it is on, buyers come from a whole period, so no
    // number is given.
    EXPECT_EQ(ProductCampaignScreen::defaultMessage(false, 1, "Terminal"),
              QStringLiteral("Bonjour, il y a 1 jour vous avez acheté Terminal. Comment se passe son utilisation ? Nous "
                             "restons à votre écoute."));
    EXPECT_TRUE(ProductCampaignScreen::defaultMessage(false, 7, "Terminal").startsWith("Bonjour, il y a 7 jours vous"));
    EXPECT_EQ(ProductCampaignScreen::defaultMessage(true, 7, "Terminal"),
              QStringLiteral("Bonjour, merci pour votre achat de Terminal. Comment se passe son utilisation ? Nous "
                             "restons à votre écoute."));

    // A quantity shows decimals just when it has some: 2.5 stays, while 3 isn't written 3.0. A
    // missing address is spelled out, so the user sees who can't be reached by e-mail.
    models::ProductBuyer b = models::ProductBuyer::fromMap(buyerMap("c1", "Awa", 2.5));
    EXPECT_EQ(ProductCampaignScreen::buyerLine(b), QStringLiteral("24381c1 · sans e-mail · 2.5 acheté(s)"));
    b.qte = 3;
    b.email = "awa@example.com";
    EXPECT_EQ(ProductCampaignScreen::buyerLine(b), QStringLiteral("24381c1 · awa@example.com · 3 acheté(s)"));
}

TEST(ProductCampaignRulesTest, TemplateLineSaysWhatTheMessageFills)
{
    // The number of variables in the body decides: none sends the template as it is, one is filled
    // by the user's message, and two can't be filled from a single message.
    const struct {
        const char* body;
        const char* line;
    } cases[] = {{"Bonjour", "fr · sans variable — part tel quel"},
                 {"Bonjour {{1}}", "fr · votre message remplit {{1}}"},
                 {"{{1}} et {{2}}", "fr · 2 variables — non pris en charge ici"}};
    for (const auto& c : cases)
        EXPECT_EQ(ProductCampaignScreen::templateLine(
                      models::WhatsAppTemplate::fromMap(templateMap("t", "APPROVED", QString::fromUtf8(c.body)))),
                  QString::fromUtf8(c.line));
    // The header's type and format are written in lower case here and must still be recognised,
    // like the upper case BODY beside them.
    QVariantMap withDocument = templateMap("t", "APPROVED", "Bonjour");
    withDocument["components"] = QVariantList{QVariantMap{{"type", "header"}, {"format", "document"}},
                                              QVariantMap{{"type", "BODY"}, {"text", "Bonjour"}}};
    EXPECT_EQ(ProductCampaignScreen::templateLine(models::WhatsAppTemplate::fromMap(withDocument)),
              QStringLiteral("fr · sans variable — part tel quel · en-tête document"));
}

TEST(ProductCampaignRepositoryTest, WhatsappMessageFreeTextOrThroughATemplate)
{
    // The spaces at both ends are to go, while the double space and the line break inside let the
    // checks tell stored text from template parameter.
    const QString message = "  Bonjour  Awa,\nmerci  ";
    const QVariantMap free = data::ProductCampaignRepository::whatsappMessage("c1", message, "Awa", nullptr);
    EXPECT_EQ(free.value("type"), QVariant("text"));
    EXPECT_EQ(free.value("text"), QVariant("Bonjour  Awa,\nmerci"));
    EXPECT_EQ(free.value("direction"), QVariant("outgoing"));
    EXPECT_EQ(free.value("status"), QVariant("pending"));
    EXPECT_EQ(free.value("agentName"), QVariant("Awa"));
    EXPECT_EQ(free.value("conversationId"), QVariant("c1"));
    EXPECT_FALSE(free.contains("templateName"));
    // The timestamp is a field value of the cloud layer, not a time read from this machine's
    // clock.
    EXPECT_TRUE(cloud::isFieldValue(free.value("timestamp")));

    // The template has no language of its own, so templateLang must fall back to "fr".
    const auto oneVariable = models::WhatsAppTemplate::fromMap(templateMap("relance", "APPROVED", "Bonjour {{1}}", ""));
    const QVariantMap viaTemplate = data::ProductCampaignRepository::whatsappMessage("c1", message, "Awa", &oneVariable);
    EXPECT_EQ(viaTemplate.value("type"), QVariant("template"));
    EXPECT_EQ(viaTemplate.value("templateName"), QVariant("relance"));
    EXPECT_EQ(viaTemplate.value("templateLang"), QVariant("fr"));
    // The stored text keeps its inner spacing, so the conversation shows what was written. The
    // parameter below has each run of white space reduced to one space, since WhatsApp refuses
    // line breaks in template parameters.
    EXPECT_EQ(viaTemplate.value("text"), QVariant("Bonjour  Awa,\nmerci"));
    const QVariantList parameters =
        viaTemplate.value("templateComponents").toList().value(0).toMap().value("parameters").toList();
    ASSERT_EQ(parameters.size(), 1);
    EXPECT_EQ(parameters[0].toMap().value("text"), QVariant("Bonjour Awa, merci"));

    // Without a variable there is nothing to fill, so the components are left out altogether. The
    // template's own language goes with it.
    const auto fixed = models::WhatsAppTemplate::fromMap(templateMap("merci", "APPROVED", "Merci !", "en"));
    const QVariantMap noVariable = data::ProductCampaignRepository::whatsappMessage("c1", message, "Awa", &fixed);
    EXPECT_EQ(noVariable.value("templateLang"), QVariant("en"));
    EXPECT_FALSE(noVariable.contains("templateComponents"));
}

TEST(ProductCampaignRepositoryTest, QueuesTwoHundredRecipientsPerCommit)
{
    test::CloudFixture cloud;
    cloud.signInAs("tenant_admin");
    // Each recipient takes two writes, the message and its conversation, so 200 recipients make a
    // commit of 400. With 450 recipients that is 400, 400 and 2 x 50 = 100; with exactly 400 no
    // empty third commit may follow.
    const struct {
        int recipients;
        QList<int> commits;
    } cases[] = {{450, {400, 400, 100}}, {400, {400, 400}}, {1, {2}}};
    for (const auto& c : cases) {
        // The recorder passes the commits on to the fixture's store and notes how many writes each
        // one held. A new one per case starts with an empty list.
        auto recorder = std::make_shared<test::CommitRecorder>(cloud.documents());
        // The callable client points where nobody listens: queueing goes through the store alone
        // and must work without a function call.
        const data::ProductCampaignRepository repository(data::CallableClient("http://127.0.0.1:1", nullptr), recorder);
        QStringList ids;
        for (int i = 0; i < c.recipients; ++i)
            ids << QStringLiteral("c%1").arg(i);
        await(repository.queueWhatsapp("t1", ids, "Bonjour", "Awa", std::nullopt));
        EXPECT_EQ(recorder->commits, c.commits) << c.recipients;
    }
}

TEST(ProductCampaignRepositoryTest, RefusesAConversationIdThatWouldLeaveItsCollection)
{
    test::CloudFixture cloud;
    cloud.signInAs("tenant_admin");
    auto recorder = std::make_shared<test::CommitRecorder>(cloud.documents());
    const data::ProductCampaignRepository repository(data::CallableClient("http://127.0.0.1:1", nullptr), recorder);
    // The identifier becomes part of a document path, so its slashes would lead to another
    // collection. The valid c1 comes first, and still nothing may be committed.
    EXPECT_ANY_THROW(await(repository.queueWhatsapp("t1", {"c1", "../../../autre/x"}, "Bonjour", "Awa", std::nullopt)));
    EXPECT_TRUE(recorder->commits.isEmpty());
}

TEST(ProductCampaignRepositoryTest, ABadIdentifierAnywhereWritesNothing)
{
    test::CloudFixture cloud;
    cloud.signInAs("tenant_admin");
    // With 200 recipients per commit, 201 is the first of the second commit, 450 the last of the
    // third and 1 the very first. A check made commit by commit would let the first two cases
    // write earlier messages before failing.
    const struct {
        int position; // from 1
        const char* bad;
    } cases[] = {{201, "a/b"}, {450, ""}, {1, "../x"}};
    for (const auto& c : cases) {
        // Adds the position to any failure reported below, so the case at fault can be told apart.
        SCOPED_TRACE(c.position);
        auto recorder = std::make_shared<test::CommitRecorder>(cloud.documents());
        const data::ProductCampaignRepository repository(data::CallableClient("http://127.0.0.1:1", nullptr), recorder);
        QStringList ids;
        for (int i = 1; i <= 450; ++i)
            ids << (i == c.position ? QString::fromLatin1(c.bad) : QStringLiteral("c%1").arg(i));
        // Caught by hand, because EXPECT_THROW wouldn't let the test read the message, which must
        // name the position counted from 1.
        try {
            await(repository.queueWhatsapp("t1", ids, "Bonjour", "Awa", std::nullopt));
            ADD_FAILURE() << "accepted";
        } catch (const data::ProductCampaignException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("le destinataire n° %1 a un identifiant de conversation invalide ; "
                                                  "aucun message n'a été mis en file.")
                                       .arg(c.position));
        }
        EXPECT_TRUE(recorder->commits.isEmpty());
        // The read asks the server itself. In the first two cases c1 is a valid recipient of the
        // first commit, so it would exist if anything had been written before the check.
        EXPECT_FALSE(await(cloud.documents()->doc("tenants/t1/conversations/c1").get(cloud::Source::Server)).exists);
    }
}

TEST_F(ProductCampaignTest, ReadsTheActiveCatalogue)
{
    auto screen = open();
    // Two of the three articles: the inactive p2 is left out, and the order is by name, not by
    // identifier.
    ASSERT_EQ(screen->catalogue().size(), 2);
    EXPECT_EQ(screen->catalogue()[0].name, QStringLiteral("Rouleau papier"));
    EXPECT_EQ(screen->catalogue()[1].name, QStringLiteral("Terminal A920"));
}

TEST_F(ProductCampaignTest, SinceSwitchChangesItsSubtitle)
{
    auto screen = open();
    // The label stays the same widget and changes its text in place, so the pointer can be used
    // again after the switch.
    auto* subtitle = find<QLabel>(*screen, "sinceSubtitle");
    EXPECT_EQ(subtitle->text(), QStringLiteral("Ce jour-là précisément (relance J+N)."));
    find<QCheckBox>(*screen, "sinceSwitch")->setChecked(true);
    EXPECT_TRUE(screen->sinceMode());
    EXPECT_EQ(subtitle->text(), QStringLiteral("Tous les achats des N derniers jours."));
}

TEST_F(ProductCampaignTest, SearchChecksProductAndDays)
{
    // This answer is for the one valid search at the end. The four attempts before it must be
    // stopped on the screen, which the call count of 0 confirms.
    answer("productBuyers", QVariantMap{{"buyers", QVariantList{}}});
    auto screen = open();
    await(screen->search());
    EXPECT_EQ(snack(), QStringLiteral("Choisissez le produit ou le service."));
    screen->choisirProduit(screen->catalogue()[1]);
    EXPECT_EQ(find<QLabel>(*screen, "targetLine")->text(), QStringLiteral("Ciblé : Terminal A920"));
    // Not a number, a negative number and nothing at all: the three get the same message.
    for (const char* days : {"abc", "-1", ""}) {
        find<QLineEdit>(*screen, "daysField")->setText(days);
        await(screen->search());
        EXPECT_EQ(snack(), QStringLiteral("Nombre de jours invalide.")) << days;
    }
    EXPECT_EQ(server.callCount("productBuyers"), 0);

    // Zero days is valid and the spaces around it are trimmed. The call must carry the number 0
    // and the state of the switch, not the text of the field.
    find<QLineEdit>(*screen, "daysField")->setText(" 0 ");
    find<QCheckBox>(*screen, "sinceSwitch")->setChecked(true);
    await(screen->search());
    ASSERT_EQ(calls("productBuyers").size(), 1);
    EXPECT_EQ(calls("productBuyers")[0],
              (QVariantMap{{"tenantId", "t1"}, {"productId", "p1"}, {"days", 0}, {"sinceMode", true}}));
}

TEST_F(ProductCampaignTest, SearchShowsTheBuyersAllTickedWithADefaultMessage)
{
    answerTwoBuyers();
    auto screen = open();
    screen->choisirProduit(screen->catalogue()[1]);
    // One day brings out the singular in the message that the search fills in.
    find<QLineEdit>(*screen, "daysField")->setText("1");
    await(screen->search());

    ASSERT_EQ(screen->buyers().size(), 2);
    EXPECT_EQ(find<QLabel>(*screen, "countLine")->text(), QStringLiteral("2 client(s) trouvé(s) · 2 sélectionné(s)"));
    EXPECT_TRUE(find<QLabel>(*screen, "truncatedLine")->isVisible());
    EXPECT_FALSE(find<QLabel>(*screen, "noBuyer")->isVisible());
    EXPECT_EQ(find<QLineEdit>(*screen, "subjectField")->text(), QStringLiteral("Votre Terminal A920"));
    EXPECT_TRUE(find<QPlainTextEdit>(*screen, "messageField")->toPlainText().startsWith("Bonjour, il y a 1 jour vous"));

    auto* toggle = find<QPushButton>(*screen, "toggleAll");
    EXPECT_EQ(toggle->text(), QStringLiteral("Tout décocher"));
    // Unticks everyone. With an empty selection the send button has to be disabled as well, and
    // one ticked buyer is enough to enable it again.
    toggle->click();
    EXPECT_EQ(find<QLabel>(*screen, "countLine")->text(), QStringLiteral("2 client(s) trouvé(s) · 0 sélectionné(s)"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Tout cocher"));
    EXPECT_FALSE(find<QPushButton>(*screen, "sendEmail")->isEnabled());
    // The boxes are named after the conversation id. With one of two ticked the button still
    // offers to tick all; it offers to untick just when everyone is selected.
    find<QCheckBox>(*screen, "buyer_c2")->setChecked(true);
    EXPECT_TRUE(find<QPushButton>(*screen, "sendEmail")->isEnabled());
    EXPECT_EQ(toggle->text(), QStringLiteral("Tout cocher"));

    // What the user wrote stays; the selection is everyone again.
    find<QPlainTextEdit>(*screen, "messageField")->setPlainText("Mon message");
    // A second search on the same screen: it may fill in the default text again or keep the
    // user's, and the user's has to win.
    await(screen->search());
    EXPECT_EQ(find<QPlainTextEdit>(*screen, "messageField")->toPlainText(), QStringLiteral("Mon message"));
    EXPECT_EQ(screen->selection().size(), 2);
}

TEST_F(ProductCampaignTest, NoBuyerLeavesNothingToSend)
{
    // truncated holds the number 1 instead of a boolean and must not bring up the line about a cut
    // list.
    answer("productBuyers", QVariantMap{{"buyers", QVariantList{}}, {"truncated", 1}});
    auto screen = searched();
    EXPECT_EQ(find<QLabel>(*screen, "countLine")->text(), QStringLiteral("0 client(s) trouvé(s) · 0 sélectionné(s)"));
    auto* toggle = find<QPushButton>(*screen, "toggleAll");
    // With no buyer nobody is left unticked, so the label reads as if all were selected. The
    // button is disabled, so the label has no effect.
    EXPECT_EQ(toggle->text(), QStringLiteral("Tout décocher"));
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(find<QLabel>(*screen, "noBuyer")->isVisible());
    EXPECT_FALSE(find<QLabel>(*screen, "truncatedLine")->isVisible());
    for (const char* name : {"sendFreeWhatsapp", "sendTemplateWhatsapp", "sendEmail"})
        EXPECT_FALSE(find<QPushButton>(*screen, name)->isEnabled()) << name;
}

TEST_F(ProductCampaignTest, SearchFailureShowsTheServersMessage)
{
    refuse("productBuyers", "Produit inconnu.");
    auto screen = searched();
    EXPECT_EQ(snack(), QStringLiteral("Produit inconnu."));
    // The screen must be usable again after the refusal, and the results stay hidden since there
    // is nothing to show.
    EXPECT_FALSE(screen->busy());
    EXPECT_FALSE(find<QWidget>(*screen, "results")->isVisible());
}

TEST_F(ProductCampaignTest, EmailsTheTickedBuyers)
{
    answerTwoBuyers();
    answer("sendProductCampaignEmail", QVariantMap{{"sent", 1}, {"skipped", 1}});
    auto screen = searched();
    // Spaces around the subject and the message are there to be trimmed before the call.
    find<QLineEdit>(*screen, "subjectField")->setText("  Votre terminal  ");
    find<QPlainTextEdit>(*screen, "messageField")->setPlainText("  Bonjour !  ");
    await(screen->sendEmail());
    ASSERT_EQ(calls("sendProductCampaignEmail").size(), 1);
    // Both ids go out although c2 has no address: the screen doesn't filter, and the server's
    // reply counts the buyer it skipped.
    EXPECT_EQ(calls("sendProductCampaignEmail")[0], (QVariantMap{{"tenantId", "t1"},
                                                                 {"subject", "Votre terminal"},
                                                                 {"text", "Bonjour !"},
                                                                 {"conversationIds", QVariantList{"c1", "c2"}}}));
    EXPECT_EQ(snack(), QStringLiteral("E-mails : 1 envoyé(s), 1 sans adresse ou en échec."));

    // A message made of spaces is empty once trimmed and stops on the screen. The final count of 2
    // calls is thus the first sending and the refused one.
    find<QPlainTextEdit>(*screen, "messageField")->setPlainText("   ");
    await(screen->sendEmail());
    EXPECT_EQ(snack(), QStringLiteral("Sélection et message requis."));

    refuse("sendProductCampaignEmail", "Module e-mail inactif.");
    find<QPlainTextEdit>(*screen, "messageField")->setPlainText("Bonjour");
    await(screen->sendEmail());
    EXPECT_EQ(snack(), QStringLiteral("Module e-mail inactif."));
    EXPECT_EQ(calls("sendProductCampaignEmail").size(), 2);
}

TEST_F(ProductCampaignTest, FreeWhatsappQueuesAPendingMessagePerTickedBuyer)
{
    answerTwoBuyers();
    auto screen = searched();
    // All buyers are ticked after a search, so unticking c1 leaves c2 as the one recipient.
    find<QCheckBox>(*screen, "buyer_c1")->setChecked(false);
    find<QPlainTextEdit>(*screen, "messageField")->setPlainText(" Bonjour Bintou ");
    await(screen->sendWhatsapp(false));
    EXPECT_EQ(snack(), QStringLiteral("WhatsApp : 1 message(s) mis en file. Chaque conversation montre son statut "
                                      "d'envoi."));
    EXPECT_TRUE(messagesOf("c1").isEmpty());
    const QList<QVariantMap> sent = messagesOf("c2");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("text"), QVariant("Bonjour Bintou"));
    EXPECT_EQ(sent[0].value("agentName"), QVariant("Awa"));
    EXPECT_EQ(sent[0].value("status"), QVariant("pending"));
    // The second write for a recipient is the conversation itself, whose preview and direction
    // must match the new message so that a list of conversations shows it.
    const auto conversation = await(cloud.documents()->doc("tenants/t1/conversations/c2").get());
    EXPECT_EQ(conversation.data.value("lastMessagePreview"), QVariant("Vous : Bonjour Bintou"));
    EXPECT_EQ(conversation.data.value("lastFromMe"), QVariant(true));
}

TEST_F(ProductCampaignTest, ABuyerWithABadIdentifierStopsTheSendBeforeAnyMessage)
{
    // The faulty buyer comes second, after a valid one, so a message for c1 would reveal that
    // writing began before all identifiers were checked.
    answer("productBuyers", QVariantMap{{"buyers", QVariantList{buyerMap("c1", "Awa", 2.5), buyerMap("a/b", "Bintou", 3)}}});
    auto screen = searched();
    find<QPlainTextEdit>(*screen, "messageField")->setPlainText("Bonjour");
    await(screen->sendWhatsapp(false));
    // The screen puts "Échec : " before the repository's own message, which names the buyer's
    // place counted from 1.
    EXPECT_EQ(snack(), QStringLiteral("Échec : le destinataire n° 2 a un identifiant de conversation invalide ; aucun "
                                      "message n'a été mis en file."));
    EXPECT_TRUE(messagesOf("c1").isEmpty());
    // The bar stands over the window: the screen fills it for the pictures.
    auto* fill = new QVBoxLayout(&host);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(screen.get());
    test::shootWidget(&host, QStringLiteral("product_campaign_bad_identifier"));
}

TEST_F(ProductCampaignTest, TemplateWhatsappGoesThroughTheChosenApprovedTemplate)
{
    answerTwoBuyers();
    // Three cases in one list: zeta isn't approved and must not appear, relance is approved in
    // lower case and without a language, and alpha is approved but has two variables, so it
    // appears without being selectable.
    answer("listTemplates",
           QVariantMap{{"templates", QVariantList{templateMap("zeta", "PENDING", "Bonjour {{1}}"),
                                                  templateMap("relance", "approved", "Bonjour {{1}}", ""),
                                                  templateMap("alpha", "APPROVED", "{{1}} et {{2}}")}}});
    auto screen = searched();
    find<QPlainTextEdit>(*screen, "messageField")->setPlainText("Merci  pour\nvotre achat");

    // Closed without a choice: nothing is sent, nothing is said.
    auto dismissed = screen->sendWhatsapp(true);
    // The sending is under way but not awaited yet: it pauses until the sheet is answered.
    // Awaiting it first would wait for a choice that nobody makes.
    QWidget* sheet = templateSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QPushButton*>("template_zeta"), nullptr);
    EXPECT_FALSE(sheet->findChild<QPushButton*>("template_alpha")->isEnabled());
    closeSheets();
    await(std::move(dismissed));
    EXPECT_TRUE(snack().isEmpty());
    EXPECT_TRUE(messagesOf("c1").isEmpty());

    // The same screen sends again, which also shows that closing the sheet left it ready for use.
    auto chosen = screen->sendWhatsapp(true);
    sheet = templateSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton*>("template_relance")->click();
    await(std::move(chosen));
    const QList<QVariantMap> sent = messagesOf("c1");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("type"), QVariant("template"));
    EXPECT_EQ(sent[0].value("templateName"), QVariant("relance"));
    // relance came without a language, so the message is queued with the fallback.
    EXPECT_EQ(sent[0].value("templateLang"), QVariant("fr"));
    // The text is stored as typed, double space and line break included; just the template
    // parameter is reduced to one line.
    EXPECT_EQ(sent[0].value("text"), QVariant("Merci  pour\nvotre achat"));
    EXPECT_EQ(messagesOf("c2").size(), 1);
}

TEST_F(ProductCampaignTest, TemplateChoiceReportsAnUnreadableOrEmptyList)
{
    answerTwoBuyers();
    auto screen = searched();
    // A list with nothing but a rejected template counts as empty. No sheet opens, so the sending
    // can be awaited directly, unlike in the test before.
    answer("listTemplates", QVariantMap{{"templates", QVariantList{templateMap("zeta", "REJECTED", "Bonjour")}}});
    await(screen->sendWhatsapp(true));
    EXPECT_EQ(snack(), QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."));
    // A list that can't be read gets a message of its own, with the server's reason after it, so
    // it isn't mistaken for an account without templates.
    refuse("listTemplates", "Compte WhatsApp non relié.");
    await(screen->sendWhatsapp(true));
    EXPECT_EQ(snack(), QStringLiteral("Liste des modèles indisponible : Compte WhatsApp non relié."));
    EXPECT_TRUE(messagesOf("c1").isEmpty());
}

TEST_F(ProductCampaignTest, WithoutWorkspaceTheCatalogueStaysEmptyWithoutAWord)
{
    // The dependencies are left at their defaults, without a workspace; that is why open(), which
    // sets t1, isn't used here.
    ProductCampaignScreen::Deps deps;
    auto screen = std::make_unique<ProductCampaignScreen>(std::move(deps), &host);
    screen->show();
    // The catalogue must count as loaded even though there was nothing to read it from, otherwise
    // the screen would wait without end.
    ASSERT_TRUE(test::waitUntil([&] { return screen->catalogueLoaded(); }));
    EXPECT_TRUE(screen->catalogue().isEmpty());
    EXPECT_TRUE(snack().isEmpty());
}
