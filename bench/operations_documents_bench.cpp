// The documents of a field operation, composed and built on the calling
// thread: a 20-line A4 invoice with a partial payment, and a 10-line
// thermal ticket. Goal: under 20 ms each.

#include "operations/services/invoice_pdf.h"
#include "operations/services/thermal_receipt_pdf.h"

#include <benchmark/benchmark.h>

using namespace zerya;
using namespace zerya::models;
using namespace zerya::operations;

namespace {

// Times composing and building two documents from one deterministic operation, whose line count is
// the only thing that differs between them. Each benchmark prepares its operation and settings
// before the loop, so only compose and build are measured. Dates are fixed instead of read from
// the clock, which keeps the input identical from run to run.
FieldOperation opsBenchOperation(int lines)
{
    FieldOperation op;
    op.id = QStringLiteral("op-bench");
    op.kind = OperationKind::invoice;
    op.invoiceNumber = QStringLiteral("FAC-2026-00420");
    op.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 30));
    op.contactName = QStringLiteral("Jean Kabila");
    op.phone = QStringLiteral("+243810000000");
    op.userName = QStringLiteral("Agent Mbala");
    op.iu = QStringLiteral("0f5c2a9e-bench");
    op.paymentModeLabel = QStringLiteral("Espèces");
    double total = 0;
    for (int i = 0; i < lines; ++i) {
        OperationLine line;
        line.name = QStringLiteral("Article de démonstration n°%1").arg(i + 1);
        line.pv = 12.5 * (i + 1);
        // Quantities cycle through 1, 2, 3, so line totals start 12.5, 50, 112.5, then 50 again
        // for the fourth line.
        line.qte = i % 3 + 1;
        total += line.pv * static_cast<double>(line.qte);
        op.lines << line;
    }
    OperationPayment payment;
    // Half is paid, so the operation stays partly settled: ten lines total 1325 and give a payment
    // of 662.5.
    payment.amount = total / 2;
    payment.at = op.createdAt;
    payment.byName = QStringLiteral("Marie");
    op.payments << payment;
    op.paid = payment.amount;
    // Holds the full total, not the balance left after the payment; paid carries the other side.
    op.due = total;
    return op;
}

InvoiceSettings opsBenchSettings()
{
    InvoiceSettings settings;
    settings.companyName = QStringLiteral("Kin Énergie");
    settings.address = QStringLiteral("12, avenue du Commerce, Gombe");
    settings.phone = QStringLiteral("+243 99 000 00 00");
    settings.footer = QStringLiteral("Merci pour votre fidélité");
    return settings;
}

void BM_InvoiceA4TwentyLines(benchmark::State& state)
{
    const FieldOperation op = opsBenchOperation(20);
    const InvoiceSettings settings = opsBenchSettings();
    // Composition is repeated in each pass along with the build, so the time covers the whole path
    // from operation to finished document.
    for (auto _ : state)
        benchmark::DoNotOptimize(InvoicePdf::compose(op, settings, {}, QImage(), std::nullopt).build());
}
BENCHMARK(BM_InvoiceA4TwentyLines)->Unit(benchmark::kMillisecond);

void BM_ThermalTicketTenLines(benchmark::State& state)
{
    const FieldOperation op = opsBenchOperation(10);
    const InvoiceSettings settings = opsBenchSettings();
    // The print time reuses the operation's fixed date, so the ticket's input does not vary with
    // the day it runs.
    const QDateTime printedAt = op.createdAt;
    for (auto _ : state)
        benchmark::DoNotOptimize(ThermalReceiptPdf::compose(op, settings, {}, false, QImage(), printedAt).build());
}
BENCHMARK(BM_ThermalTicketTenLines)->Unit(benchmark::kMillisecond);

} // namespace
