/*
 * Opens the delivery sheet for one invoice and checks which ways to deliver it are offered, what
 * each one prints or sends, and what the sheet returns when it closes. Sendings go to a local fake
 * functions server, while print jobs arrive at a handler that keeps their names and bytes. Some
 * tests build the content alone through open(); the others go through the real sheet, because only
 * that yields a closing result. Both then wait on the content's own state, settingsRead() and
 * isBusy(), before reading labels that depend on it. The last test leaves the sheet aside and
 * checks the repository query for a conversation's open operations.
 */
#include "operations/ui/document_delivery_sheet.h"

#include "common/services/print_service.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "operations/register.h"
#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/operations/operations_pdf_read_back.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/app_nav_menu.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

using namespace zerya;
using models::FieldOperation;
using test::FakeFunctionsServer;
using ui::DocumentDeliveryContent;
using Reply = FakeFunctionsServer::Reply;

namespace {

// The conversation "conv-1" ties this invoice to the earlier debt stored by the A4 duplicate test,
// so changing it here breaks that match. The blanks around the e-mail address also matter: the
// failed-sending test clicks the e-mail way with this value, and a click on a disabled button
// would do nothing.
FieldOperation deliveryOperation()
{
    FieldOperation op;
    op.id = QStringLiteral("op-7");
    op.kind = models::OperationKind::invoice;
    op.conversationId = QStringLiteral("conv-1");
    op.contactName = QStringLiteral("Boulangerie Awa");
    op.invoiceNumber = QStringLiteral("F1767000000");
    op.client.email = QStringLiteral("  awa@exemple.cd ");
    models::OperationLine line;
    line.name = QStringLiteral("Pain");
    line.pv = 10;
    op.lines << line;
    return op;
}

// Base classes are built before the members and destroyed after them, so the host widget outlives
// the cloud, the server and the messenger. The sheets shown on it use those members, which is why
// the destructor body has to close them first.
class DocumentDeliveryTest : public ::testing::Test, protected test::SheetHost {
protected:
    DocumentDeliveryTest()
    {
        cloud.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        // Points the functions client at the fake server. It has to be set before
        // installCloudApp() receives the settings.
        settings.functionsHost = server.url();
        cloud::installCloudApp(cloud.services(), settings);
        services::PrintService::instance().setMessenger(&messenger);
        // The channel object is a temporary, but the handler set through it goes on answering on
        // the messenger. It captures the fixture, so print jobs may only arrive while the fixture
        // is alive.
        channel::MethodChannel(&messenger, QString::fromLatin1(channel::kPrintChannel))
            .setMethodCallHandler([this](const channel::MethodCall& call, channel::MethodResponder r) {
                // Name and bytes are appended together, so the same index in printJobs and printed
                // refers to the same job.
                printJobs << call.arguments.toMap().value(QStringLiteral("jobName")).toString();
                printed << call.arguments.toMap().value(QStringLiteral("bytes")).toByteArray();
                r.success(true);
            });
    }
    // Order matters: sheets close while their services still exist, then the shared print service
    // lets go of the messenger, a member about to be destroyed. Without that reset the singleton
    // would carry a dangling pointer into the next test.
    ~DocumentDeliveryTest() override
    {
        closeSheets();
        services::PrintService::instance().setMessenger(nullptr);
        cloud::resetCloudApp();
    }

    // The first flag of TenantModules is WhatsApp and the second e-mail. Passing std::nullopt
    // stands for a workspace that has not loaded, which is a different case from both flags being
    // off.
    ui::DocumentDeliveryDeps deps(std::optional<models::TenantModules> modules = models::TenantModules{true, true})
    {
        ui::DocumentDeliveryDeps d;
        d.operation = deliveryOperation();
        d.tenantId = QStringLiteral("t1");
        d.documents = cloud.documents();
        // Captures by value because the callback is called after deps() has returned.
        d.modules = [modules] { return modules; };
        return d;
    }
    // Builds the content directly under the host, without a sheet, so nothing here yields a
    // closing result. The wait uses EXPECT because gtest's ASSERT macros need a function returning
    // void; on a timeout the content is still returned.
    DocumentDeliveryContent* open(ui::DocumentDeliveryDeps d)
    {
        content = new DocumentDeliveryContent(std::move(d), &host);
        content->show();
        EXPECT_TRUE(test::waitUntil([this] { return content->settingsRead(); }));
        return content;
    }
    // The label must exist, since the pointer is used unchecked. way() below may return null
    // instead, and the tests rely on that to see that a button is absent.
    QString text(const char* name) const { return content->findChild<QLabel*>(QLatin1String(name))->text(); }
    QPushButton* way(const char* name) const { return content->findChild<QPushButton*>(QLatin1String(name)); }
    // Returns once the print or sending is over, so the success or error text can be read straight
    // after. A fatal failure in here leaves only this helper, and the calling test goes on.
    void click(const char* name)
    {
        way(name)->click();
        ASSERT_TRUE(test::waitUntil([this] { return !content->isBusy(); }));
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    channel::LocalMessenger messenger;
    QStringList printJobs;
    QList<QByteArray> printed;
    DocumentDeliveryContent* content = nullptr;
};

// The two sending ways treat a missing workspace differently: with std::nullopt WhatsApp is
// offered and e-mail is not. An unusable address does not hide the e-mail way, it only disables
// it, while impressionSeule removes both ways even with both modules on. A contact of blanks
// counts as none, so the subtitle goes from the number straight to DUPLICATA.
TEST_F(DocumentDeliveryTest, HeaderAndWaysFollowTheFlagsAndTheWorkspace)
{
    struct Case {
        const char* label;
        bool duplicata, impressionSeule;
        std::optional<models::TenantModules> modules;
        QString contact, email;
        QString title, subtitle;
        bool whatsapp, mail, mailActive;
    };
    const Case cases[] = {
        {"first delivery", false, false, models::TenantModules{true, true}, "Boulangerie Awa", " awa@exemple.cd ",
         "Remettre le document au client", "F1767000000 · Boulangerie Awa", true, true, true},
        {"duplicate, blank contact", true, false, models::TenantModules{true, true}, "  ", "awa@exemple.cd",
         "Réimprimer ou renvoyer", "F1767000000 · DUPLICATA", true, true, true},
        {"workspace not loaded", false, false, std::nullopt, "Awa", "awa@exemple.cd", "Remettre le document au client",
         "F1767000000 · Awa", true, false, false},
        {"whatsapp off, e-mail without at sign", false, false, models::TenantModules{false, true}, "Awa", "awa.cd",
         "Remettre le document au client", "F1767000000 · Awa", false, true, false},
        {"e-mail blank", false, false, models::TenantModules{true, true}, "Awa", "   ", "Remettre le document au client",
         "F1767000000 · Awa", true, true, false},
        {"printing only", false, true, models::TenantModules{true, true}, "Awa", "awa@exemple.cd",
         "Remettre le document au client", "F1767000000 · Awa", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ui::DocumentDeliveryDeps d = deps(c.modules);
        d.duplicata = c.duplicata;
        d.impressionSeule = c.impressionSeule;
        d.operation.contactName = c.contact;
        d.operation.client.email = c.email;
        open(std::move(d));
        EXPECT_EQ(text("deliveryTitle"), c.title);
        EXPECT_EQ(text("deliverySubtitle"), c.subtitle);
        EXPECT_EQ(way("deliveryWhatsapp") != nullptr, c.whatsapp);
        EXPECT_EQ(way("deliveryEmail") != nullptr, c.mail);
        // The divider depends on impressionSeule alone: it stays in the cases where just one
        // sending way is left.
        EXPECT_EQ(content->findChild<QWidget*>("deliveryDivider") != nullptr, !c.impressionSeule);
        if (c.mail) {
            EXPECT_EQ(way("deliveryEmail")->isEnabled(), c.mailActive);
            // The first case passes the address with a blank on each side and expects it trimmed
            // in the sentence. "awa.cd" lacks the at sign and "   " trims to nothing, so both give
            // the text about a missing address.
            EXPECT_EQ(text("deliveryEmailExplanation"),
                      c.mailActive ? "Facture en pièce jointe à awa@exemple.cd."
                                   : "Aucune adresse sur la fiche — à renseigner d'abord.");
        }
        EXPECT_TRUE(way("deliveryTicket")->isEnabled());
        EXPECT_EQ(text("deliveryA4Explanation"), c.duplicata ? "Avec le filigrane DUPLICATA."
                                                             : "La feuille complète, avec le détail des articles.");
        // Each case builds its own content, so the old one goes before the next open() replaces
        // the pointer.
        delete content;
        content = nullptr;
    }
}

TEST_F(DocumentDeliveryTest, PrintsThenSendsAndClosesWithTrue)
{
    // This reply names no channel, so the success text has to come from the channel that was
    // requested, here WhatsApp.
    server.on("sendOperationReceipt", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"viaTemplate", true}});
    });
    ui::DocumentDeliveryDeps d = deps();
    d.duplicata = true;
    // Two levels of optional: the outer one is filled when the sheet has closed, the inner one is
    // the sheet's own answer, where std::nullopt means dismissed. A single level could not tell a
    // dismissal from a sheet that is still open.
    std::optional<std::optional<bool>> result;
    QCoro::connect(ui::DocumentDeliverySheet::show(&host, std::move(d)), &host,
                   [&result](std::optional<bool> r) { result = r; });
    content = openedSheet<DocumentDeliveryContent>();
    ASSERT_TRUE(content);
    ASSERT_TRUE(test::waitUntil([this] { return content->settingsRead(); }));
    EXPECT_EQ(way("deliveryClose")->text(), "Plus tard");

    click("deliveryTicket");
    EXPECT_EQ(text("deliverySuccess"), "Ticket envoyé à l'imprimante.");
    click("deliveryA4");
    EXPECT_EQ(text("deliverySuccess"), "Facture A4 envoyée à l'imprimante.");
    // The duplicate shows in the file name of the ticket only; the A4 job is named after the bare
    // invoice number although duplicata is set for both.
    EXPECT_EQ(printJobs, (QStringList{"F1767000000-duplicata-ticket.pdf", "F1767000000.pdf"}));

    click("deliveryWhatsapp");
    EXPECT_EQ(text("deliverySuccess"), "Envoyé sur WhatsApp.");
    EXPECT_TRUE(content->errorText().isEmpty());
    const QList<FakeFunctionsServer::Request> calls = server.requests();
    // Two prints and one sending give a single request, so printing does not call the server. The
    // whole map is compared below, so any extra key, such as one for the duplicate, would fail the
    // test.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].function, "sendOperationReceipt");
    EXPECT_EQ(calls[0].data.toMap(),
              (QVariantMap{{"tenantId", "t1"}, {"operationId", "op-7"}, {"channel", "whatsapp"}}));

    // A successful delivery changes the button from "Plus tard" to "Terminé", and its result from
    // false to true.
    EXPECT_EQ(way("deliveryClose")->text(), "Terminé");
    way("deliveryClose")->click();
    ASSERT_TRUE(test::waitUntil([&result] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<bool>(true));
}

TEST_F(DocumentDeliveryTest, AFailedSendingShowsInRedAndADismissalGivesNothing)
{
    // E-mail requests fail, and a WhatsApp request is answered as if it had gone by e-mail. The
    // mismatch shows which side the sheet believes: asking for "whatsapp" and getting {"channel":
    // "email"} must read "Envoyé par e-mail.".
    server.on("sendOperationReceipt", [](const FakeFunctionsServer::Request& request) {
        if (request.data.toMap().value("channel") == "email")
            return Reply::error("FAILED_PRECONDITION", "Compte e-mail non configuré.", 400);
        return Reply::ok(QVariantMap{{"channel", "email"}});
    });
    std::optional<std::optional<bool>> result;
    QCoro::connect(ui::DocumentDeliverySheet::show(&host, deps()), &host,
                   [&result](std::optional<bool> r) { result = r; });
    content = openedSheet<DocumentDeliveryContent>();
    ASSERT_TRUE(content);
    ASSERT_TRUE(test::waitUntil([this] { return content->settingsRead(); }));

    click("deliveryEmail");
    EXPECT_EQ(content->errorText(), "Compte e-mail non configuré.");
    auto* error = content->findChild<QLabel*>("deliveryError");
    // isVisibleTo() asks whether the label would show if the content did, so the check does not
    // depend on the state of the windows above it.
    EXPECT_TRUE(error->isVisibleTo(content));
    EXPECT_TRUE(error->styleSheet().contains(theme::css(theme::brandRed()))) << error->styleSheet().toStdString();
    EXPECT_TRUE(way("deliveryEmail")->isEnabled()) << "the ways are active again";
    // A failed attempt does not count as a delivery, so the button keeps its first text.
    EXPECT_EQ(way("deliveryClose")->text(), "Plus tard");

    // The reply's channel decides the text; a new attempt clears the error.
    click("deliveryWhatsapp");
    EXPECT_EQ(text("deliverySuccess"), "Envoyé par e-mail.");
    EXPECT_TRUE(content->errorText().isEmpty());

    // After this second failure the old success text and the new error are both present: an
    // attempt clears the previous error but leaves the previous success.
    click("deliveryEmail");
    EXPECT_EQ(text("deliverySuccess"), "Envoyé par e-mail.") << "a success stays until another replaces it";
    EXPECT_FALSE(content->errorText().isEmpty());
    // Dismissing gives std::nullopt even though one sending has succeeded; true comes from the
    // close button alone.
    closeSheets();
    ASSERT_TRUE(test::waitUntil([&result] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
}

// Clicks without waiting for settingsRead(), so the button has to work from the moment the sheet
// opens. The answer is false, distinct from the empty one of a dismissal.
TEST_F(DocumentDeliveryTest, PlusTardClosesWithFalse)
{
    std::optional<std::optional<bool>> result;
    QCoro::connect(ui::DocumentDeliverySheet::show(&host, deps()), &host,
                   [&result](std::optional<bool> r) { result = r; });
    content = openedSheet<DocumentDeliveryContent>();
    ASSERT_TRUE(content);
    way("deliveryClose")->click();
    ASSERT_TRUE(test::waitUntil([&result] { return result.has_value(); }));
    EXPECT_EQ(*result, std::optional<bool>(false));
}

TEST_F(DocumentDeliveryTest, TheA4DuplicateCarriesTheClientsEarlierDebts)
{
    const QVariantMap line{{"name", "Farine"}, {"pv", 50.0}, {"qte", 1.0}, {"devise", "USD"}};
    // The older invoice shares tenant t1 and conversation conv-1 with the delivered one, and its
    // null settledAt marks it as still open. Its number can only reach the PDF if the sheet looks
    // up the conversation's debts before printing.
    test::await(cloud.documents()->doc("tenants/t1/operations/old").set(
        {{"conversationId", "conv-1"}, {"kind", "invoice"}, {"invoiceNumber", "F1700000001"},
         {"lines", QVariantList{line}}, {"devise", "USD"}, {"paid", 0.0}, {"due", 50.0},
         {"createdAt", QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC)}, {"settledAt", QVariant()}}));
    ui::DocumentDeliveryDeps d = deps();
    d.duplicata = true;
    open(std::move(d));
    click("deliveryA4");
    // Must be fatal: first() on an empty list is invalid.
    ASSERT_EQ(printed.size(), 1);
    const test::OperationsPdfReadBack pdf(printed.first());
    EXPECT_TRUE(pdf.has("F1700000001")) << pdf.flat().toStdString();
    EXPECT_TRUE(pdf.has("DUPLICATA"));
}

TEST_F(DocumentDeliveryTest, OpensByNameWithTheOperationInItsParams)
{
    // The sheet's name has to be registered before openSheet() can find it.
    registerOperations();
    ui::ScreenArgs args;
    args.params = {{"operation", QVariant::fromValue(deliveryOperation())},
                   {"tenantId", "t1"},
                   {"duplicata", true},
                   {"impressionSeule", true},
                   {"titre", "Facture éditée — envoi impossible sans réseau"}};
    bool closed = false;
    QCoro::connect(ui::openSheet(QStringLiteral("DocumentDeliverySheet"), args, &host), &host,
                   [&closed] { closed = true; });
    content = openedSheet<DocumentDeliveryContent>();
    ASSERT_TRUE(content);
    // The given "titre" wins over the title a duplicate gets by default, "Réimprimer ou renvoyer".
    EXPECT_EQ(text("deliveryTitle"), "Facture éditée — envoi impossible sans réseau");
    EXPECT_EQ(text("deliverySubtitle"), "F1767000000 · Boulangerie Awa · DUPLICATA");
    EXPECT_EQ(way("deliveryWhatsapp"), nullptr);
    ASSERT_TRUE(test::waitUntil([this] { return content->settingsRead(); }));
    way("deliveryClose")->click();
    EXPECT_TRUE(test::waitUntil([&closed] { return closed; }));
}

// One document matches both conditions, and each of the others breaks exactly one: "settled" has a
// settlement date, "other" belongs to conv-2. The null settledAt is written explicitly in the
// documents that count as open.
TEST_F(DocumentDeliveryTest, UnsettledAreTheConversationsOpenOperations)
{
    const auto put = [this](const QString& id, const QVariantMap& data) {
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/operations/") + id).set(data));
    };
    put("open", {{"conversationId", "conv-1"}, {"kind", "invoice"}, {"settledAt", QVariant()}});
    put("settled", {{"conversationId", "conv-1"}, {"kind", "invoice"}, {"settledAt", QDateTime::currentDateTimeUtc()}});
    put("other", {{"conversationId", "conv-2"}, {"kind", "invoice"}, {"settledAt", QVariant()}});
    const data::OperationRepository repository(QStringLiteral("t1"), cloud.documents());
    const QList<FieldOperation> found = test::await(repository.fetchUnsettled(QStringLiteral("conv-1"), 60));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().id, "open");
}

} // namespace
