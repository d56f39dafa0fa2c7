#include "dashboard/ui/finance_section.h"

#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "dashboard/services/debtors_statement_pdf.h"
#include "dashboard/ui/finance_table.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "platform/cloud/local/document_server.h"
#include "server/embedded_server.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/pdf_read_back.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace zerya;
using dashboard::FinanceSection;

namespace {

int fstYear()
{
    return QDate::currentDate().year();
}

QDateTime fstAt(int month, int day, int hour = 10)
{
    return QDateTime(QDate(fstYear(), month, day), QTime(hour, 0));
}

QVariantMap fstLine(const QString& name, double pv, int qte, const QString& devise = "USD")
{
    return {{"name", name}, {"pv", pv}, {"qte", qte}, {"devise", devise}};
}

QVariantMap fstOperation(const QString& kind, const QDateTime& at, QVariantList lines, QVariantList payments)
{
    return {{"kind", kind},   {"createdAt", at.toUTC()}, {"devise", "USD"}, {"lines", lines},
            {"payments", payments}, {"contactName", "Client"}, {"phone", "+243810000001"}};
}

QVariantMap fstPay(double amount, const QString& devise = "USD")
{
    return {{"amount", amount}, {"devise", devise}};
}

QStringList fstTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

QString fstCell(const QTableView* view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

class FinanceSectionTest : public ::testing::Test {
protected:
    FinanceSectionTest()
    {
        theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
        cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
        services::setPdfViewer([this](QObject*, QString path, QString, QString) -> QCoro::Task<void> {
            opened << path;
            co_return;
        });
    }
    ~FinanceSectionTest() override
    {
        area.reset();
        test::drainEvents();
        services::setPdfViewer({});
        cloud::resetCloudApp();
    }

    void write(const QString& id, const QVariantMap& data)
    {
        test::await(cloud.documents()->doc(QStringLiteral("tenants/t1/operations/") + id).set(data));
    }

    // The section shown over this period (April of this year by default).
    FinanceSection* open(QDateTime start = fstAt(4, 1, 0), QDateTime end = fstAt(4, 30, 23),
                         data::CallableClient client = {})
    {
        // In a scroll area, as on the dashboard.
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        section = new FinanceSection(QStringLiteral("t1"), start, end, nullptr, cloud.documents(), std::move(client));
        area->setWidget(section);
        area->resize(1000, 900);
        area->show();
        EXPECT_TRUE(test::waitUntil([&] { return section->hasSnapshot(); }));
        test::drainEvents();
        return section;
    }

    test::CloudFixture cloud;
    std::unique_ptr<QScrollArea> area;
    FinanceSection* section = nullptr;
    QStringList opened;
};

} // namespace

TEST_F(FinanceSectionTest, AnEmptyYearShowsItsLineOnly)
{
    FinanceSection* s = open();
    const QLabel* empty = s->findChild<QLabel*>("financeEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("Aucun encaissement enregistré en %1.").arg(fstYear()));
    EXPECT_FALSE(s->findChild<QComboBox*>("financeYear"));
}

TEST_F(FinanceSectionTest, FiguresTablesChartAndDebtors)
{
    QVariantMap invoice = fstOperation("invoice", fstAt(4, 3), {fstLine("Pompe", 100, 2)}, {fstPay(50)});
    invoice.insert("idSuc", "Kin");
    invoice.insert("dueDate", fstAt(1, 2).addYears(-1).toUTC()); // long overdue
    invoice.insert("client", QVariantMap{{"entreprise", "Kivu SARL"}, {"telWhatsapp", "+243999"}});
    write("inv", invoice);
    write("sale", fstOperation("sale", fstAt(4, 5), {fstLine("Filtre", 20000.5, 1, "CDF")}, {fstPay(20000.5, "CDF")}));
    write("demo", fstOperation("demo", fstAt(2, 1), {fstLine("Pompe", 10, 1)}, {}));
    FinanceSection* s = open();

    const QStringList texts = fstTexts(s);
    EXPECT_TRUE(texts.contains("50 USD")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("20 000,50 CDF"));
    EXPECT_TRUE(texts.contains("150 USD")) << "the invoice's remainder";
    EXPECT_TRUE(texts.contains(QStringLiteral("Total encaissé — %1, en USD").arg(fstYear())));
    EXPECT_FALSE(s->findChild<QWidget*>("financeCapWarning"));

    const QTableView* products = s->findChild<QTableView*>("financeProducts");
    ASSERT_TRUE(products);
    EXPECT_EQ(fstCell(products, 0, 0), "Pompe");
    EXPECT_EQ(fstCell(products, 0, 2), "200 USD");
    const QTableView* branches = s->findChild<QTableView*>("financeBranches");
    ASSERT_TRUE(branches);
    EXPECT_EQ(fstCell(branches, 0, 0), "Kin");
    EXPECT_EQ(fstCell(branches, 1, 0), "— non renseigné");

    // The February demo is outside the period but in the year's debtors.
    const QTableView* debtors = s->findChild<QTableView*>("financeDebtors");
    ASSERT_TRUE(debtors);
    ASSERT_EQ(debtors->model()->rowCount(), 2);
    EXPECT_EQ(fstCell(debtors, 0, 0), "Kivu SARL");
    EXPECT_EQ(fstCell(debtors, 0, 1), "+243999");
    EXPECT_EQ(fstCell(debtors, 0, 3), "150 USD");
    EXPECT_EQ(debtors->model()->index(0, 5).data(Qt::ForegroundRole).value<QColor>(), QColor(0xE4, 0x32, 0x2B));
    EXPECT_EQ(fstCell(debtors, 1, 5), "—");
    EXPECT_FALSE(debtors->model()->index(1, 5).data(Qt::ForegroundRole).isValid()) << "no due date: never overdue";
    test::shootWidget(area.get(), "finance-section");

    // The series chooser: the product series takes the first name.
    s->setSerie(dashboard::finance::Serie::produit);
    test::drainEvents();
    EXPECT_EQ(s->product(), "Filtre");
    auto* chooser = s->findChild<QComboBox*>("financeProduct");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->currentText(), "Filtre");
    EXPECT_EQ(s->figures().values[3], 1);

    // A new period touches only the period's figures.
    s->setPeriod(fstAt(1, 1, 0).addYears(-1), fstAt(1, 31, 0).addYears(-1));
    test::drainEvents();
    EXPECT_TRUE(s->findChild<QLabel*>("financeProductsEmpty"));
    EXPECT_TRUE(s->findChild<QLabel*>("financeBranchesEmpty"));
    EXPECT_EQ(s->findChild<QTableView*>("financeDebtors")->model()->rowCount(), 2);
    EXPECT_EQ(s->serie(), dashboard::finance::Serie::produit);

    // Another year: a new live read, whose empty answer shows its own line.
    s->setYear(fstYear() - 1);
    EXPECT_FALSE(s->hasSnapshot());
    EXPECT_TRUE(s->findChild<QWidget*>("financeProgress"));
    ASSERT_TRUE(test::waitUntil([&] { return s->hasSnapshot(); }));
    test::drainEvents();
    const QLabel* empty = s->findChild<QLabel*>("financeEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("Aucun encaissement enregistré en %1.").arg(fstYear() - 1));
}

TEST_F(FinanceSectionTest, PrintingOpensTheStatement)
{
    write("inv", fstOperation("invoice", fstAt(3, 3), {fstLine("Pompe", 100, 1)}, {fstPay(40)}));
    FinanceSection* s = open();
    auto* print = s->findChild<QPushButton*>("financePrint");
    ASSERT_TRUE(print);
    print->click();
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty() && !s->printing(); }));
    EXPECT_TRUE(opened.first().endsWith(dashboard::debtorsFileName(fstYear())));
    QFile file(opened.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const test::PdfReadBack pdf(file.readAll());
    EXPECT_TRUE(pdf.has("60 USD"));
    EXPECT_TRUE(pdf.has("1 client(s) debiteur(s)."));
    EXPECT_TRUE(s->findChild<QPushButton*>("financePrint")->isEnabled());
}

TEST_F(FinanceSectionTest, PaidInFullLeavesNoDebtor)
{
    write("sale", fstOperation("sale", fstAt(4, 3), {fstLine("Pompe", 100, 1)}, {fstPay(99.995)}));
    FinanceSection* s = open();
    EXPECT_FALSE(s->findChild<QPushButton*>("financePrint"));
    const QLabel* none = s->findChild<QLabel*>("financeNoDebtor");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "Personne ne nous doit rien. ");
}

// Beyond the live read's cap the year is read whole: the figures are every operation's.
TEST_F(FinanceSectionTest, ACappedYearIsReadWhole)
{
    const int count = data::OperationRepository::kBetweenLimit + 1;
    for (int first = 0; first < count; first += cloud::kMaxBatchWrites) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = first; i < std::min(first + cloud::kMaxBatchWrites, count); ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/operations/o%1").arg(i)),
                      fstOperation("sale", fstAt(1, 1).addSecs(i * 60), {fstLine("Pompe", 10, 1)}, {fstPay(5)}));
        test::await(batch.commit());
    }
    FinanceSection* s = open(fstAt(1, 1, 0), fstAt(12, 31, 23));
    ASSERT_TRUE(test::waitUntil([&] {
        return !s->capped() && s->findChild<QTableView*>("financeDebtors")->model()->rowCount() == count;
    }));
    for (QWidget* warning : s->findChildren<QWidget*>("financeCapWarning"))
        EXPECT_FALSE(warning->isVisibleTo(s));
    area->verticalScrollBar()->setValue(0);
    test::shootWidget(area.get(), "finance-section-whole");
}

// A year too large to sum at once is summed on the thread pool: a section
// closed before its sums are in has nothing run on it afterwards, while the
// one still open shows them.
TEST_F(FinanceSectionTest, ASectionClosedWhileItsYearIsSummedHasNothingRunAfterwards)
{
    FinanceSection* kept = open();
    // Never shown: it reads nothing of its own, the year is handed to it.
    auto closed = std::make_unique<FinanceSection>(QStringLiteral("t1"), fstAt(4, 1, 0), fstAt(4, 30, 23), nullptr,
                                                   cloud.documents());
    data::OperationsLues year;
    for (int i = 0; i < 1500; ++i)
        year.operations << models::FieldOperation::fromMap(
            QStringLiteral("o%1").arg(i),
            fstOperation("sale", fstAt(4, 2).addSecs(i * 60), {fstLine("Pompe", 10, 1)}, {fstPay(10)}));
    bool keptChanged = false;
    QObject::connect(kept, &FinanceSection::figuresChanged, kept, [&] { keptChanged = true; });
    test::PoolHeld held;
    closed->apply(year);
    kept->apply(year);
    closed.reset();
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return keptChanged; }));
    EXPECT_TRUE(fstTexts(kept).contains("15 000 USD")) << fstTexts(kept).join('|').toStdString();
}

// A year past the live read's cap, with the workspace's server: its figures
// are the year's as the device works them out once it has read it whole,
// after a choice of series or period and a new operation too; the debtors
// past the first page come as the table's end is scrolled to, and a
// statement asked before they are read holds them all.
TEST_F(FinanceSectionTest, TheServersFiguresAreTheWholeYearsAsTheDeviceWorksThemOut)
{
    const int count = 1100;
    const QStringList devises{"USD", "CDF", "EUR"};
    for (int first = 0; first < count; first += cloud::kMaxBatchWrites) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = first; i < std::min(first + cloud::kMaxBatchWrites, count); ++i) {
            const QString d = devises.at(i % 3 == 0 ? 1 : i % 5 == 0 ? 2 : 0);
            QVariantMap op = fstOperation(QStringList{"sale", "demo", "invoice"}.at(i % 3),
                                          fstAt(1, 1).addSecs(qint64(i) * 28000),
                                          {fstLine(QStringLiteral("Produit %1").arg(i % 7), 1.5 + i % 9, 1 + i % 4, d)},
                                          {fstPay(i % 2 == 0 ? 1 : 100, d)});
            op.insert("idSuc", QStringList{"Kin", "Goma", ""}.at(i % 3));
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/operations/o%1").arg(i)), op);
        }
        test::await(batch.commit());
    }
    auto server = server::EmbeddedServer::start(cloud.backend);
    FinanceSection* s = open(fstAt(3, 1, 0), fstAt(6, 30, 23), data::CallableClient(server->url(), cloud.auth()));
    ASSERT_TRUE(test::waitUntil([&] { return !s->capped(); }));
    const auto* debtors = s->findChild<QTableView*>("financeDebtors");
    EXPECT_EQ(debtors->model()->rowCount(), 500);
    // A sale paid in full while the debtors are read in part (among the
    // live read's newest): the figures take it, the pages read stay and the
    // next ones follow them.
    cloud.backend->runSync([](cloud::local::LocalBackend& b) {
        b.documents().commit({cloud::Write{
            cloud::WriteKind::Set, QStringLiteral("tenants/t1/operations/paid"),
            fstOperation("sale", fstAt(9, 9), {fstLine("Produit 3", 20, 2)}, {fstPay(40)})}});
    });
    ASSERT_TRUE(test::waitUntil([&] { return s->figures().yearCount == count + 1; }));
    EXPECT_EQ(debtors->model()->rowCount(), 500);
    // To the end, again as long as the block is still being laid out: the
    // end scrolled to before the first 500 rows took their height is not
    // the table's.
    ASSERT_TRUE(test::waitUntil([&] {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        return debtors->model()->rowCount() == count / 2;
    }));

    const auto expectDevice = [&](const QString& label) {
        SCOPED_TRACE(label.toStdString());
        const QList<models::FieldOperation> year =
            test::await(data::OperationRepository(QStringLiteral("t1"), cloud.documents())
                            .fetchPeriod(fstAt(1, 1, 0), QDateTime(QDate(fstYear(), 12, 31), QTime(23, 59, 59))))
                .operations;
        const dashboard::finance::FinanceFigures device = dashboard::finance::computeFigures(
            year, fstAt(3, 1, 0), label == "period" ? fstAt(9, 30, 23) : fstAt(6, 30, 23), s->serie(), s->product());
        const dashboard::finance::FinanceFigures& shown = s->figures();
        EXPECT_EQ(shown.yearCount, device.yearCount);
        EXPECT_EQ(shown.dominant, device.dominant);
        EXPECT_EQ(shown.values, device.values);
        EXPECT_EQ(shown.productNames, device.productNames);
        EXPECT_TRUE(shown.totals.collected == device.totals.collected);
        EXPECT_TRUE(shown.totals.outstanding == device.totals.outstanding);
        EXPECT_EQ(shown.productTable, device.productTable);
        EXPECT_EQ(shown.branchTable, device.branchTable);
        EXPECT_EQ(shown.debtorTable, device.debtorTable);
        // The table shows those rows, its pages added to the view's rows.
        const auto* model = qobject_cast<const dashboard::FinanceTableModel*>(debtors->model());
        ASSERT_TRUE(model);
        EXPECT_EQ(model->rows(), shown.debtorTable);
        EXPECT_EQ(debtors->verticalHeader()->count(), model->rowCount());
    };
    expectDevice("year");
    const auto changed = [&](auto change) {
        bool done = false;
        const QMetaObject::Connection c = QObject::connect(s, &FinanceSection::figuresChanged, [&done] { done = true; });
        change();
        EXPECT_TRUE(test::waitUntil([&] { return done; }));
        QObject::disconnect(c);
    };
    changed([&] { s->setSerie(dashboard::finance::Serie::produit); });
    EXPECT_EQ(s->product(), "Produit 0");
    expectDevice("product");
    changed([&] { s->setProduct("Produit 4"); });
    expectDevice("another product");
    changed([&] { s->setSerie(dashboard::finance::Serie::ventes); });
    expectDevice("sales");
    changed([&] { s->setPeriod(fstAt(3, 1, 0), fstAt(9, 30, 23)); });
    expectDevice("period");
    // The top of the block in sight: nothing more is read but what is asked.
    area->verticalScrollBar()->setValue(0);
    test::drainEvents();
    // As a sale records it: the server's rules keep the device from writing it.
    cloud.backend->runSync([](cloud::local::LocalBackend& b) {
        b.documents().commit({cloud::Write{
            cloud::WriteKind::Set, QStringLiteral("tenants/t1/operations/late"),
            fstOperation("invoice", fstAt(8, 8), {fstLine("Produit 9", 40, 1, "EUR")}, {fstPay(1, "EUR")})}});
    });
    // A new debtor: the list is read again from its first page.
    ASSERT_TRUE(test::waitUntil([&] { return s->figures().yearCount == count + 2 && debtors->model()->rowCount() == 500; }));
    auto* print = s->findChild<QPushButton*>("financePrint");
    ASSERT_TRUE(print);
    print->click();
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty() && !s->printing(); }));
    QFile file(opened.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(test::PdfReadBack(file.readAll()).has(QStringLiteral("%1 client(s) debiteur(s).").arg(count / 2 + 1)));
    EXPECT_EQ(debtors->model()->rowCount(), count / 2 + 1);
    expectDevice("period");
}


// Past the cap, an operation older than the live read's newest paid at
// last changes no snapshot: the server tells of it and the block shows it,
// its debtor gone.
TEST_F(FinanceSectionTest, AnOperationOlderThanTheLiveReadsNewestPaidAtLastIsShown)
{
    const int count = data::OperationRepository::kBetweenLimit + 20;
    const auto operation = [](int i, double paid) {
        return fstOperation("invoice", fstAt(1, 1).addSecs(qint64(i) * 3600), {fstLine("Pompe", 10, 1)}, {fstPay(paid)});
    };
    for (int first = 0; first < count; first += cloud::kMaxBatchWrites) {
        cloud::WriteBatch batch = cloud.documents()->batch();
        for (int i = first; i < std::min(first + cloud::kMaxBatchWrites, count); ++i)
            batch.set(cloud.documents()->doc(QStringLiteral("tenants/t1/operations/o%1").arg(i, 3, 10, QLatin1Char('0'))),
                      operation(i, i < 3 ? 4 : 10));
        test::await(batch.commit());
    }
    auto server = server::EmbeddedServer::start(cloud.backend);
    FinanceSection* s = open(fstAt(1, 1, 0), fstAt(12, 31, 23), data::CallableClient(server->url(), cloud.auth()));
    ASSERT_TRUE(test::waitUntil([&] { return !s->capped() && s->figures().debtors.size() == 3; }));
    EXPECT_DOUBLE_EQ(s->figures().totals.collected.value("USD"), (count - 3) * 10 + 3 * 4);
    // The oldest, as the payment function records it.
    cloud.backend->runSync([&](cloud::local::LocalBackend& b) {
        b.documents().commit({cloud::Write{cloud::WriteKind::Set, QStringLiteral("tenants/t1/operations/o000"), operation(0, 10)}});
    });
    ASSERT_TRUE(test::waitUntil([&] { return s->figures().debtors.size() == 2; }));
    EXPECT_DOUBLE_EQ(s->figures().totals.collected.value("USD"), (count - 2) * 10 + 2 * 4);
    EXPECT_EQ(s->findChild<QTableView*>("financeDebtors")->model()->rowCount(), 2);
}
