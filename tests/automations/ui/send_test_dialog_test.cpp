/*
 * Types and clicks through the dialog that sends a trial message, while a fake functions server
 * answers the call and a cloud fixture holds the documents. Each test sets the server's reply,
 * opens the dialog, then acts on child widgets found by object name. show() returns a coroutine
 * that ends when the dialog closes; it is kept in `running`, and awaiting it tells a test that
 * sending or cancelling is over. Results are read from the server's recorded requests, the snack
 * bar or the error label.
 */
#include "automations/ui/send_test_dialog.h"

#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <future>

using namespace zerya;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::SendTestDialog;
using ui::SnackBar;
using ui::SnackKind;
using Reply = FakeFunctionsServer::Reply;

namespace {

class SendTestDialogTest : public ::testing::Test, protected test::SheetHost {
protected:
    SendTestDialogTest()
    {
        fixture.signInAs(QStringLiteral("tenant_admin"));
        settings::AppSettings settings;
        // Function calls go to the local server, where they are counted and recorded. The host
        // must be set before the settings reach installCloudApp().
        settings.functionsHost = server.url();
        cloud::installCloudApp(fixture.services(), settings);
        content.text = QStringLiteral("Bonjour {client}");
    }
    ~SendTestDialogTest() override
    {
        // Sheets close first, while the cloud app is still installed. Members are destroyed only
        // after this body, so the fixture and the server outlive both steps.
        closeSheets();
        cloud::resetCloudApp();
    }

    // Opens the dialog and waits for the last number to be read.
    SendTestDialog* open(const QString& tenantId = QStringLiteral("t1"))
    {
        running.emplace(SendTestDialog::show(&host, content, QStringLiteral("Awa"), tenantId));
        SendTestDialog* dialog = nullptr;
        waitUntil([&] {
            // Looked up again on each poll, since the dialog may not exist yet; the null check
            // therefore comes first. An enabled field is the sign that loading is over.
            dialog = host.findChild<SendTestDialog*>();
            return dialog && dialog->isVisible() && field(dialog)->isEnabled();
        });
        return dialog;
    }

    static QLineEdit* field(SendTestDialog* d) { return d->findChild<QLineEdit*>(QStringLiteral("sendTestPhone")); }
    static QPushButton* sendButton(SendTestDialog* d)
    {
        return d->findChild<QPushButton*>(QStringLiteral("sendTestSend"));
    }
    // Returns an empty string while the label is hidden, so leftover text in it does not count as
    // an error.
    static QString errorShown(SendTestDialog* d)
    {
        auto* error = d->findChild<QLabel*>(QStringLiteral("sendTestError"));
        return error->isVisibleTo(d) ? error->text() : QString();
    }

    // Key events pass through the field's input filter one character at a time; setText() would
    // not test that.
    void type(SendTestDialog* d, const QString& number)
    {
        field(d)->clear();
        QTest::keyClicks(field(d), number);
    }

    test::CloudFixture fixture;
    FakeFunctionsServer server;
    models::AutoMessageContent content;
    std::optional<QCoro::Task<void>> running;
};

TEST_F(SendTestDialogTest, SendsRemembersTheNumberAndOffersItNextTime)
{
    server.on("sendTestMessage", [](const auto&) { return Reply::ok({}); });
    SendTestDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(field(dialog)->text(), QString()); // the workspace never tested
    EXPECT_TRUE(sendButton(dialog)->isEnabled());
    EXPECT_EQ(sendButton(dialog)->text(), QStringLiteral("Envoyer"));

    type(dialog, QStringLiteral("+243 812 34 567"));
    QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
    test::await(std::move(*running));

    ASSERT_EQ(server.callCount("sendTestMessage"), 1);
    const QVariantMap args = server.requests().at(0).data.toMap();
    EXPECT_EQ(args.value("phone"), QStringLiteral("+243 812 34 567"));
    EXPECT_EQ(args.value("fallbackAgent"), QStringLiteral("Awa"));
    // Both sides go through QJsonObject so that JSON values are compared, not the QVariant number
    // types that the trip may have changed.
    EXPECT_EQ(QJsonObject::fromVariantMap(args.value("content").toMap()), QJsonObject::fromVariantMap(content.toMap()));
    SnackBar* snack = SnackBar::current(&host);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->kind(), SnackKind::Success);
    EXPECT_EQ(snack->message(), QStringLiteral("Message envoyé à +243 812 34 567 — regardez WhatsApp 📱"));

    dialog = open();
    EXPECT_EQ(field(dialog)->text(), QStringLiteral("+243 812 34 567"));
}

TEST_F(SendTestDialogTest, NumbersNeedEightDigitsAndTheFieldTakesNoLetters)
{
    server.on("sendTestMessage", [](const auto&) { return Reply::ok({}); });
    SendTestDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);

    // The letters and the dash are dropped one by one while the plus sign, digits and spaces stay,
    // hence "+2 43 12".
    type(dialog, QStringLiteral("+2 43a b-12"));
    EXPECT_EQ(field(dialog)->text(), QStringLiteral("+2 43 12"));

    // Digits count, not characters: "+243 12" has seven characters but five digits, "1234567" is
    // one digit short and the blanks have none.
    for (const char* refused : {"+243 12", "1234567", "   "}) {
        SCOPED_TRACE(refused);
        type(dialog, QString::fromLatin1(refused));
        QTest::keyClick(field(dialog), Qt::Key_Return);
        EXPECT_EQ(errorShown(dialog), QStringLiteral("Numéro incomplet."));
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(server.callCount("sendTestMessage"), 0);

    type(dialog, QStringLiteral("12345678"));
    QTest::keyClick(field(dialog), Qt::Key_Return);
    test::await(std::move(*running));
    EXPECT_EQ(server.requests().at(0).data.toMap().value("phone"), QStringLiteral("12345678"));
}

TEST_F(SendTestDialogTest, ARefusalKeepsTheDialogOpenAndOneSendRunsAtATime)
{
    // The reply is held back until the gate opens, so the busy state can be checked without a
    // race. The future is shared because the handler needs a copyable capture.
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    server.on("sendTestMessage", [released](const auto&) {
        released.wait();
        return Reply::error("FAILED_PRECONDITION", "Ce numéro n'a pas écrit depuis 24 h.", 400);
    });
    SendTestDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    type(dialog, QStringLiteral("243812345678"));
    QTest::keyClick(field(dialog), Qt::Key_Return);

    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("sendTestCancel"));
    EXPECT_EQ(sendButton(dialog)->text(), QStringLiteral("Envoi…"));
    EXPECT_FALSE(sendButton(dialog)->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_FALSE(field(dialog)->isEnabled());
    waitUntil([&] { return server.callCount("sendTestMessage") == 1; });
    // The signal is emitted directly because a disabled field takes no key events. The call count
    // of 1 below shows that this second submit was ignored.
    emit field(dialog)->returnPressed(); // Enter while the send runs
    gate.set_value();

    waitUntil([&] { return !errorShown(dialog).isEmpty(); });
    EXPECT_EQ(errorShown(dialog), QStringLiteral("Ce numéro n'a pas écrit depuis 24 h."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(field(dialog)->text(), QStringLiteral("243812345678"));
    EXPECT_TRUE(field(dialog)->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_EQ(sendButton(dialog)->text(), QStringLiteral("Envoyer"));
    EXPECT_EQ(server.callCount("sendTestMessage"), 1);
    EXPECT_FALSE(test::await(fixture.documents()->doc(QStringLiteral("tenants/t1")).get()).data.contains("automation"));

    QTest::mouseClick(cancel, Qt::LeftButton);
    test::await(std::move(*running));
}

} // namespace
