#include "cash/state/cash_report.h"

#include "cash/services/cash_report_pdf.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/support/pdf_read_back.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace zerya;
using cash::CashReport;
using test::await;

namespace {

const QDate kCashReportDay(2026, 1, 10);

models::CashEntry cashReportLine(const QString& id, const QString& city, const QDateTime& at)
{
    models::CashEntry e;
    e.id = id;
    e.city = city;
    e.at = at;
    return e;
}

models::ArgentEnFile cashReportQueued(const QString& key, const QDateTime& at)
{
    models::ArgentEnFile q;
    q.localId = key;
    q.kind = QStringLiteral("register_operation");
    q.uniqueKey = key;
    q.amount = 12;
    q.devise = QStringLiteral("USD");
    q.label = QStringLiteral("Vente ") + key;
    q.status = QStringLiteral("pending");
    q.at = at;
    return q;
}

QStringList cashReportIds(const QList<models::CashEntry>& lines)
{
    QStringList ids;
    for (const auto& e : lines)
        ids << e.id;
    return ids;
}

} // namespace

TEST(CashReportLines, TheDaysWholeAndTheBranchAskedFor)
{
    const QDateTime startAt(kCashReportDay, QTime(0, 0));
    const QDateTime endAt(kCashReportDay, QTime(23, 59, 59));
    const QList<models::CashEntry> entries{
        cashReportLine("before", "Nord", startAt.addSecs(-1)),
        cashReportLine("first", "Nord", startAt),
        cashReportLine("south", "Sud", startAt.addSecs(60)),
        cashReportLine("last", "Nord", endAt),
        cashReportLine("after", "Nord", endAt.addSecs(1)),
    };
    const QList<models::ArgentEnFile> queued{cashReportQueued("q1", startAt.addSecs(120))};
    struct Case {
        const char* city;
        QStringList ids;
    };
    const Case cases[] = {
        {"", {"first", "south", "file:q1", "last"}},
        {"Nord", {"first", "last"}}, // queued sales have no branch yet
    };
    for (const Case& c : cases) {
        const QList<models::CashEntry> lines =
            CashReport::lignesDeLaPeriode(entries, queued, startAt, endAt, QString::fromUtf8(c.city));
        EXPECT_EQ(cashReportIds(lines), c.ids) << c.city;
    }
}

TEST(CashReportMake, ReadsThePeriodAndNamesTheDocument)
{
    test::CloudFixture cloud;
    cloud.signInAs(QStringLiteral("tenant_admin"));
    cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    const auto put = [&](const QString& id, const QString& label, const QDateTime& at) {
        await(cloud.documents()->doc(QStringLiteral("tenants/t1/cashEntries/") + id).set(QVariantMap{
            {"kind", "entree"}, {"city", "Nord"}, {"label", label}, {"amountIn", 25.0}, {"deviseIn", "USD"},
            {"amountOut", 0.0}, {"deviseOut", ""}, {"mode", 1}, {"modeLabel", "Cash"}, {"byUid", "u1"}, {"at", at.toUTC()}}));
    };
    put("old", "Apport ancien", QDateTime(kCashReportDay.addDays(-2), QTime(9, 0)));
    put("in", "Vente du jour", QDateTime(kCashReportDay, QTime(9, 0)));
    await(cloud.documents()->doc(QStringLiteral("tenants/t1/automations/invoice"))
              .set(QVariantMap{{"companyName", "Kivu Négoce"}}));

    cash::CashReportRequest request;
    request.cashOnly = true;
    request.start = kCashReportDay;
    request.end = kCashReportDay;
    request.city = QStringLiteral("Nord");
    request.perimetre = QStringLiteral("Succursale Nord");
    request.userName = QStringLiteral("Awa");
    const data::CashRepository repo(QStringLiteral("t1"), cloud.documents());
    const data::CatalogRepository catalog(QStringLiteral("t1"), cloud.documents());
    const cash::CashReportDocument made = await(CashReport::make(repo, catalog, request));
    EXPECT_EQ(made.name, cash::cashReportFileName("Nord", kCashReportDay, kCashReportDay, true));
    test::PdfReadBack pdf(made.bytes);
    EXPECT_TRUE(pdf.has("Kivu Négoce"));
    EXPECT_TRUE(pdf.has("Vente du jour"));
    EXPECT_FALSE(pdf.has("Apport ancien")) << "before the period: in the opening balance only";
    cloud::resetCloudApp();
}
