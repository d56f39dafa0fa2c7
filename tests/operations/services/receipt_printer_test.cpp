#include "base/log.h"
#include "common/services/print_service.h"
#include "operations/services/receipt_printer.h"
#include "operations/services/thermal_receipt_pdf.h"
#include "platform/channel/host_services.h"
#include "platform/channel/method_channel.h"
#include "tests/operations/operations_pdf_read_back.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <stdexcept>

using namespace zerya;
using namespace zerya::models;
using namespace zerya::operations;

namespace {

// `day` counts from 1 January 2025, so 41 gives 11 February and a larger value means a more recent
// operation. `due` keeps its default, which leaves the single line's price as the amount to
// compare with `paid`: 100 against 10 is open, 100 against 100 is settled.
FieldOperation printerTestOperation(const QString& id, OperationKind kind, double total, double paid, int day)
{
    FieldOperation op;
    op.id = id;
    op.kind = kind;
    op.conversationId = QStringLiteral("conv-1");
    op.invoiceNumber = QStringLiteral("N-") + id;
    op.createdAt = QDateTime(QDate(2025, 1, 1).addDays(day), QTime(10, 0));
    OperationLine line;
    line.name = QStringLiteral("Article");
    line.pv = total;
    op.lines << line;
    op.paid = paid;
    return op;
}

struct PrinterTestRead {
    QList<FieldOperation> answer;
    bool fails = false;
    int calls = 0;
    QString tenant, conversation;
    int limit = 0;

    OperationsNonSoldees source()
    {
        // The closure holds `this`, so the PrinterTestRead must outlive its use. The body has no
        // co_await and QCoro tasks start at once, so it runs to its end inside the call, before
        // the closure itself can go away.
        return [this](QString tenantId, QString conversationId, int max) -> QCoro::Task<QList<FieldOperation>> {
            ++calls;
            tenant = tenantId;
            conversation = conversationId;
            limit = max;
            // Thrown after the call is noted, so a failed read still counts. Being inside a
            // coroutine, the exception is kept in the task and reaches whoever awaits it, not the
            // code that merely calls the function.
            if (fails)
                throw std::runtime_error("lecture refusée");
            const auto copy = answer;
            co_return copy;
        };
    }
};

TEST(ReceiptPrinter, EarlierDebtsAreTheOldestOpenInvoicesOfTheFirstSixty)
{
    PrinterTestRead read;
    // 70 answers, newest first: only the first 60 count.
    for (int i = 0; i < 70; ++i)
        read.answer << printerTestOperation(QStringLiteral("f%1").arg(i), OperationKind::invoice, 100, 10, 100 - i);
    // Three places within the first sixty go to entries that must drop out: the operation itself,
    // a sale, and an invoice with nothing left to pay. Day 1 is older than any f entry (f69 is day
    // 31), so one that slipped through would head the result.
    read.answer[3] = printerTestOperation(QStringLiteral("self"), OperationKind::invoice, 100, 0, 1);
    read.answer[4] = printerTestOperation(QStringLiteral("sale"), OperationKind::sale, 100, 0, 1);
    read.answer[5] = printerTestOperation(QStringLiteral("paid"), OperationKind::invoice, 100, 100, 1);
    FieldOperation self = read.answer[3];
    // The spaces must be trimmed before the read, which is expected to be asked for plain
    // "conv-1".
    self.conversationId = QStringLiteral("  conv-1 ");

    auto task = ReceiptPrinter::dettesAnterieures(self, QStringLiteral("t1"), read.source());
    const QList<FieldOperation> dettes = test::await(std::move(task));
    EXPECT_EQ(read.calls, 1);
    EXPECT_EQ(read.tenant, QStringLiteral("t1"));
    EXPECT_EQ(read.conversation, QStringLiteral("conv-1"));
    EXPECT_EQ(read.limit, 60);
    // Sixty less the three planted entries leaves 57 candidates, of which the 20 oldest are kept.
    // The source ignores its limit and returns all 70, so the cut has to be made on the answer
    // too; without it f69 would come first.
    ASSERT_EQ(dettes.size(), 20);
    // Oldest of the first 60: f59 (day 41) up to f40 (day 60).
    EXPECT_EQ(dettes.first().id, QStringLiteral("f59"));
    EXPECT_EQ(dettes.last().id, QStringLiteral("f40"));
    for (const auto& dette : dettes)
        EXPECT_TRUE(dette.id.startsWith(QLatin1Char('f'))) << dette.id.toStdString();
}

TEST(ReceiptPrinter, EarlierDebtsNeverFail)
{
    PrinterTestRead read;
    read.answer << printerTestOperation(QStringLiteral("f1"), OperationKind::invoice, 100, 10, 1);
    FieldOperation op = printerTestOperation(QStringLiteral("op"), OperationKind::sale, 10, 10, 2);
    // Blank once trimmed, so there is no conversation to look up: the result is empty and the read
    // is not called at all.
    op.conversationId = QStringLiteral("   ");
    auto none = ReceiptPrinter::dettesAnterieures(op, QStringLiteral("t1"), read.source());
    EXPECT_TRUE(test::await(std::move(none)).isEmpty());
    EXPECT_EQ(read.calls, 0);

    QStringList lines;
    // The sink writes to a local list by reference and must be removed before that list dies. That
    // is why no ASSERT, which would return early, stands between here and the reset.
    logging::setSink([&](const QString& line) { lines << line; });
    read.fails = true;
    op.conversationId = QStringLiteral("conv-1");
    auto failing = ReceiptPrinter::dettesAnterieures(op, QStringLiteral("t1"), read.source());
    const QList<FieldOperation> dettes = test::await(std::move(failing));
    logging::setSink(nullptr);
    // The failure ends as an empty list and one log line carrying the exception's text; nothing is
    // thrown at the caller.
    EXPECT_TRUE(dettes.isEmpty());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), QStringLiteral("Dettes antérieures illisibles : lecture refusée"));
}

TEST(ReceiptPrinter, PrintingCollectsDebtsOnlyWithAWorkspace)
{
    PrinterTestRead read;
    const FieldOperation op = printerTestOperation(QStringLiteral("op"), OperationKind::invoice, 10, 0, 2);
    ReceiptPrintOptions options;
    options.logo = QByteArray();
    auto ticket = ReceiptPrinter::thermique(op, InvoiceSettings{}, QStringLiteral("t1"), read.source(), options);
    test::await(std::move(ticket));
    EXPECT_EQ(read.calls, 1);
    options.duplicata = true;
    auto a4 = ReceiptPrinter::a4(op, InvoiceSettings{}, QString(), read.source(), options);
    test::await(std::move(a4));
    // Still 1, as the count runs across both prints: with an empty workspace id the A4 print never
    // touched the read.
    EXPECT_EQ(read.calls, 1);
}

// What the print channel is handed is the ticket itself: one page of the
// roll's width cut to the ticket's length (not a sheet with a picture of
// it), its footer once, whatever the ticket holds.
TEST(ReceiptPrinter, TheTicketReachesThePrinterOnTheRollWithItsFooterOnce)
{
    channel::LocalMessenger messenger;
    QList<QVariantMap> jobs;
    // The channel object is a temporary, so the handler lives on in the messenger. It keeps the
    // arguments of each job and answers with success.
    channel::MethodChannel(&messenger, QString::fromLatin1(channel::kPrintChannel))
        .setMethodCallHandler([&jobs](const channel::MethodCall& call, channel::MethodResponder r) {
            jobs << call.arguments.toMap();
            r.success(true);
        });
    // Ties the singleton's messenger to this scope, even when an ASSERT returns early. It is
    // declared after `messenger`, so it is destroyed first and the service never keeps a pointer
    // to a dead one.
    struct PrinterTestChannel {
        explicit PrinterTestChannel(channel::BinaryMessenger* m) { services::PrintService::instance().setMessenger(m); }
        ~PrinterTestChannel() { services::PrintService::instance().setMessenger(nullptr); }
    } installed(&messenger);

    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QByteArray logo;
    // Encodes the picture in memory: the buffer writes the PNG straight into `logo`.
    QBuffer png(&logo);
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");

    InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kin Énergie");
    settings.footer = QStringLiteral("Garantie 6 mois\nÉchange sous 7 jours");
    struct Case {
        const char* what;
        int earlierDebts;
        bool duplicata;
        QByteArray logo;
    };
    // The second case adds all that can lengthen a ticket, and must still give one page with a
    // single footer.
    for (const Case& c : {Case{"a sale", 0, false, QByteArray()},
                          Case{"a duplicate with its logo and earlier debts", 8, true, logo}}) {
        SCOPED_TRACE(c.what);
        jobs.clear();
        PrinterTestRead read;
        // Invoices of days 0 to 7, all before the operation's day 20, each with 90 left to pay.
        for (int i = 0; i < c.earlierDebts; ++i)
            read.answer << printerTestOperation(QStringLiteral("f%1").arg(i), OperationKind::invoice, 100, 10, i);
        const FieldOperation op = printerTestOperation(QStringLiteral("op"), OperationKind::sale, 10, 10, 20);
        ReceiptPrintOptions options;
        options.duplicata = c.duplicata;
        options.logo = c.logo;
        auto ticket = ReceiptPrinter::thermique(op, settings, QStringLiteral("t1"), read.source(), options);
        test::await(std::move(ticket));

        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].value(QStringLiteral("jobName")).toString(), ThermalReceiptPdf::fileName(op, c.duplicata));
        const test::OperationsPdfReadBack pdf(jobs[0].value(QStringLiteral("bytes")).toByteArray());
        ASSERT_EQ(pdf.pages(), 1);
        // PDF sizes are in points: 81 mm / 25.4 x 72 = 229.606.
        EXPECT_NEAR(pdf.size(0).width(), 229.606, 0.5) << "81 mm, not a Letter or A4 sheet";
        EXPECT_EQ(pdf.count(QStringLiteral("Garantie 6 mois")), 1);
        EXPECT_EQ(pdf.count(QStringLiteral("Échange sous 7 jours")), 1);
        EXPECT_EQ(pdf.count(QStringLiteral("Merci de votre confiance")), 1);
        EXPECT_EQ(pdf.count(QStringLiteral("SITUATION DE VOTRE COMPTE")), c.earlierDebts > 0 ? 1 : 0);
    }

    // A footer that already thanks the client is printed once, not twice.
    jobs.clear();
    settings.footer = QStringLiteral("Merci de votre confiance !");
    PrinterTestRead none;
    const FieldOperation op = printerTestOperation(QStringLiteral("op"), OperationKind::sale, 10, 10, 20);
    auto ticket = ReceiptPrinter::thermique(op, settings, QStringLiteral("t1"), none.source(), {});
    test::await(std::move(ticket));
    ASSERT_EQ(jobs.size(), 1);
    const test::OperationsPdfReadBack pdf(jobs[0].value(QStringLiteral("bytes")).toByteArray());
    // The search text leaves out the exclamation mark, so it would match both the settings' footer
    // and the ticket's own closing line if both were printed.
    EXPECT_EQ(pdf.count(QStringLiteral("Merci de votre confiance")), 1);
}

} // namespace
