#include "cash/ui/cash_sheets.h"

#include "cash/data/cash_paths.h"
#include "catalogue/data/catalogue_paths.h"
#include "platform/cloud/document_store.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/forwarding_store.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

using namespace zerya;
using data::CashRepository;
using ui::SnackBar;
using models::CashEntry;
using models::CashKind;

namespace {

// A store whose queries all fail.
class CashSheetsFailingReads final : public test::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    QCoro::Task<cloud::QuerySnapshot> runQuery(cloud::QuerySpec, cloud::Source) override
    {
        throw std::runtime_error("lecture refusée");
    }
};

TEST(CashSheetsRules, TypedAmounts)
{
    const struct {
        QString typed;
        double value;
    } cases[] = {
        {QStringLiteral("1,5"), 1.5},        {QStringLiteral(" 12.25 "), 12.25}, {QStringLiteral("1.000,5"), 0},
        {QStringLiteral(""), 0},             {QStringLiteral("abc"), 0},         {QStringLiteral("2500"), 2500},
        {QStringLiteral("inf"), 0},          {QStringLiteral("nan"), 0},         {QStringLiteral("1e308"), 0},
        {QStringLiteral("-5"), 0},           {QStringLiteral("1 500,5"), 1500.5}, {QStringLiteral("1,000"), 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ui::cashsheets::montantSaisi(c.typed), c.value) << c.typed.toStdString();
}

TEST(CashSheetsRules, ExchangeResultAndSuspicionOnValue)
{
    EXPECT_DOUBLE_EQ(ui::cashsheets::resultatChange(false, 100, 2500), 250000);
    EXPECT_DOUBLE_EQ(ui::cashsheets::resultatChange(true, 250000, 2500), 100);
    EXPECT_DOUBLE_EQ(ui::cashsheets::resultatChange(false, 100, 0), 0);
    EXPECT_DOUBLE_EQ(ui::cashsheets::resultatChange(true, 0, 2500), 0);
    const QString usd = QStringLiteral("USD"), cdf = QStringLiteral("CDF"), eur = QStringLiteral("EUR");
    const struct {
        bool divide;
        double amount;
        double rate;
        QString from;
        QString to;
        bool suspect;
    } cases[] = {
        {false, 10, 2850.5, usd, cdf, false},   // the counter's usual way
        {false, 100, 2500, usd, cdf, false},    // an old rate is still plausible
        {true, 250000, 2500, cdf, usd, false},  // the way back
        {false, 250000, 2500, cdf, usd, true},  // multiplied where it should divide
        {true, 10, 2850, usd, cdf, true},       // divided where it should multiply
        {false, 10, 285, usd, cdf, true},       // a zero missing
        {false, 100, 0.92, usd, eur, false},
        {false, 100, 0.92, usd, QStringLiteral("XYZ"), false}, // no reference: no warning
        {false, 0, 2500, cdf, usd, false},
        {false, 100, 0, cdf, usd, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::changeSuspect(c.divide, c.amount, c.rate, c.from, c.to), c.suspect)
            << c.amount << (c.divide ? " / " : " x ") << c.rate << " " << c.from.toStdString() << "->"
            << c.to.toStdString();
}

TEST(CashSheetsRules, UnusualAmountsPerCurrency)
{
    const struct {
        double amount;
        QString devise;
        bool unusual;
    } cases[] = {
        {10000, QStringLiteral("USD"), false},      {10000.01, QStringLiteral("USD"), true},
        {25000000, QStringLiteral("CDF"), false},   {30000000, QStringLiteral("CDF"), true},
        {5000000, QStringLiteral("XAF"), false},    {7000000, QStringLiteral("XAF"), true},
        {1000000, QStringLiteral("XYZ"), false},    {1000001, QStringLiteral("XYZ"), true},
        {20000, QStringLiteral(" usd "), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::cashsheets::montantInhabituel(c.amount, c.devise), c.unusual)
            << c.amount << " " << c.devise.toStdString();
}

TEST(CashSheetsRules, FailureMessages)
{
    const struct {
        QString error;
        QString shown;
    } cases[] = {
        {QStringLiteral("[cloud_firestore/unavailable] down"),
         QStringLiteral("pas de connexion. Réessayez une fois le réseau revenu.")},
        {QStringLiteral("SocketException: refused"), QStringLiteral("pas de connexion. Réessayez une fois le réseau revenu.")},
        {QStringLiteral("[cloud_firestore/permission-denied] no"),
         QStringLiteral("vous n'avez pas le droit d'écrire dans cette caisse.")},
        {QStringLiteral("[x] Choisissez la succursale"), QStringLiteral("Choisissez la succursale")},
        // The marker must start after the first character.
        {QStringLiteral("] tout"), QStringLiteral("] tout")},
        {QStringLiteral("Texte simple"), QStringLiteral("Texte simple")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::cashsheets::messageEchec(c.error), c.shown) << c.error.toStdString();
}

TEST(CashSheetsRules, Suggestions)
{
    QStringList options;
    for (int i = 0; i < 12; ++i)
        options << QStringLiteral("Option %1").arg(i);
    options << QStringLiteral("Jean Kabeya");
    EXPECT_EQ(ui::cashsheets::suggestionsPour(options, {}), options.mid(0, 8));
    EXPECT_EQ(ui::cashsheets::suggestionsPour(options, QStringLiteral("  KAB ")), QStringList{QStringLiteral("Jean Kabeya")});
    EXPECT_EQ(ui::cashsheets::suggestionsPour(options, QStringLiteral("option 1")),
              (QStringList{QStringLiteral("Option 1"), QStringLiteral("Option 10"), QStringLiteral("Option 11")}));
}

class CashSheetsTest : public ::testing::Test {
protected:
    CashSheetsTest() : user(cloud.signInAs(QStringLiteral("tenant_admin"))), repo(user.tenantId, cloud.documents()) {}
    ~CashSheetsTest() override { host.closeSheets(); }

    void put(const QString& path, const QVariantMap& data)
    {
        test::await(cloud::DocumentReference(cloud.documents(), path).set(data));
    }

    // Money already in the drawer, before today.
    void seedIncome(const QString& city, double amount, const QString& devise, int mode)
    {
        CashEntry e;
        e.kind = CashKind::entree;
        e.city = city;
        e.label = QStringLiteral("Apport");
        e.amountIn = amount;
        e.deviseIn = devise;
        e.mode = mode;
        e.modeLabel = models::PaymentMode::labelOf(mode);
        QVariantMap data = e.toMap();
        data.insert(QStringLiteral("at"), QDateTime::currentDateTime().addDays(-2));
        test::await(cloud::CollectionReference(cloud.documents(), cloudpath::cashEntries(user.tenantId)).add(data));
    }

    void seedCategory(const QString& name)
    {
        test::await(cloud::CollectionReference(cloud.documents(), cloudpath::expenseCategories(user.tenantId))
                        .add({{QStringLiteral("name"), name}, {QStringLiteral("nature"), QStringLiteral("charge")}}));
    }

    void seedSettings(bool approval, bool piece)
    {
        put(cloudpath::cashSettings(user.tenantId),
            {{QStringLiteral("expenseNeedsApproval"), approval}, {QStringLiteral("pieceRequired"), piece}});
    }

    ui::CashSheetArgs args(bool isAdmin = true) const
    {
        return ui::CashSheetArgs{repo, QStringLiteral("Kolwezi"), user.uid, QStringLiteral("Awa"), isAdmin};
    }

    // Starts a form and waits for its sheet.
    QWidget* open(QCoro::Task<bool> (*opener)(QWidget*, ui::CashSheetArgs), ui::CashSheetArgs a, const QString& name)
    {
        result.reset();
        running = std::make_unique<QCoro::Task<void>>(
            [](QCoro::Task<bool> task, std::optional<bool>* out) -> QCoro::Task<void> { *out = co_await std::move(task); }(
                opener(&host.host, std::move(a)), &result));
        QWidget* found = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!found && top != &host.host && top->isVisible())
                    found = top->findChild<QWidget*>(name);
            return found != nullptr || result.has_value();
        });
        return found;
    }

    template<class W>
    W* in(QWidget* sheet, const char* name)
    {
        auto* w = sheet->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void type(QWidget* sheet, const char* name, const QString& text) { in<QLineEdit>(sheet, name)->setText(text); }

    void choose(QWidget* sheet, const char* name, const QString& text)
    {
        auto* list = in<QComboBox>(sheet, name);
        const int at = list->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        list->setCurrentIndex(at);
    }

    // Submits; true when the sheet closed with a write, false when it stayed
    // open with a message.
    bool submit(QWidget* sheet)
    {
        QPointer<QWidget> guard(sheet);
        if (SnackBar* earlier = SnackBar::current(sheet))
            earlier->dismiss();
        test::waitUntil([&] { return SnackBar::current(sheet) == nullptr; });
        in<QPushButton>(sheet, "cashSubmit")->click();
        test::waitUntil([&] {
            return result.has_value() || (guard && SnackBar::current(guard) != nullptr);
        });
        return result.value_or(false);
    }

    QString message(QWidget* over) const
    {
        SnackBar* bar = SnackBar::current(over);
        return bar ? bar->message() : QString();
    }

    int count(const QString& collection)
    {
        return int(test::await(cloud::CollectionReference(cloud.documents(), collection).get()).docs.size());
    }
    int entries() { return count(cloudpath::cashEntries(user.tenantId)); }
    int requests() { return count(cloudpath::pendingExpenses(user.tenantId)); }

    test::CloudFixture cloud;
    test::SheetHost host;
    test::TestUser user;
    CashRepository repo;
    std::optional<bool> result;
    std::unique_ptr<QCoro::Task<void>> running;
};

TEST_F(CashSheetsTest, ExpenseChecksTheDrawerWithItsTolerance)
{
    seedIncome(QStringLiteral("Kolwezi"), 100, QStringLiteral("USD"), 1);
    seedCategory(QStringLiteral("Transport"));
    const int before = entries();

    QWidget* sheet = open(ui::CashSheets::expense, args(), QStringLiteral("cashExpenseSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(in<QLabel>(sheet, "cashDispo")->text(), QStringLiteral("Disponible en cash : 100 USD"));
    EXPECT_EQ(in<QPushButton>(sheet, "cashSubmit")->text(), QStringLiteral("Enregistrer"));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("cashApprovalNotice")), nullptr);

    type(sheet, "cashAmount", QStringLiteral("100,01"));
    EXPECT_FALSE(submit(sheet));
    EXPECT_EQ(message(sheet), QStringLiteral("Solde insuffisant : 100 USD disponible en cash."));
    EXPECT_EQ(SnackBar::current(sheet)->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(entries(), before);

    // A third decimal is refused before the drawer is checked; the tolerance
    // covers what sums of cents leave over.
    type(sheet, "cashAmount", QStringLiteral("100.005"));
    EXPECT_FALSE(submit(sheet));
    type(sheet, "cashAmount", QStringLiteral("100"));
    EXPECT_TRUE(submit(sheet));
    EXPECT_EQ(entries(), before + 1);
}

TEST_F(CashSheetsTest, ExpenseRefusalsWriteNothing)
{
    seedIncome(QStringLiteral("Kolwezi"), 50, QStringLiteral("USD"), 1);
    seedIncome(QStringLiteral("Kolwezi"), 80, QStringLiteral("USD"), 4);
    seedCategory(QStringLiteral("Transport"));
    seedSettings(false, true);
    const int before = entries();

    QWidget* sheet = open(ui::CashSheets::expense, args(), QStringLiteral("cashExpenseSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(in<QLabel>(sheet, "cashPieceLabel")->text(), QStringLiteral("N° de pièce justificative *"));

    EXPECT_FALSE(submit(sheet));
    EXPECT_EQ(message(sheet), QStringLiteral("Saisissez un montant."));

    type(sheet, "cashAmount", QStringLiteral("10"));
    EXPECT_FALSE(submit(sheet));
    EXPECT_EQ(message(sheet), QStringLiteral("Le numéro de pièce justificative est obligatoire dans votre entreprise : "
                                             "reportez celui du reçu ou de la souche."));

    // A currency the drawer does not hold: nothing available.
    type(sheet, "cashPiece", QStringLiteral("REC-1"));
    choose(sheet, "cashDevise", QStringLiteral("CDF"));
    EXPECT_EQ(in<QLabel>(sheet, "cashDispo")->text(), QStringLiteral("Disponible en cash : 0 CDF"));
    EXPECT_TRUE(in<QLabel>(sheet, "cashDispo")->property("empty").toBool());
    EXPECT_FALSE(submit(sheet));
    EXPECT_EQ(message(sheet), QStringLiteral("Solde insuffisant : 0 CDF disponible en cash."));

    // Any non-cash mode draws on the pooled other-modes column.
    choose(sheet, "cashDevise", QStringLiteral("USD"));
    const QString other = models::PaymentMode::labelOf(2);
    choose(sheet, "cashMode", other);
    EXPECT_EQ(in<QLabel>(sheet, "cashDispo")->text(), QStringLiteral("Disponible en %1 : 80 USD").arg(other.toLower()));
    type(sheet, "cashAmount", QStringLiteral("81"));
    EXPECT_FALSE(submit(sheet));
    EXPECT_EQ(entries(), before);

    type(sheet, "cashAmount", QStringLiteral("79"));
    EXPECT_TRUE(submit(sheet));
    EXPECT_EQ(entries(), before + 1);
}

TEST_F(CashSheetsTest, ApprovalTurnsAnAgentsExpenseIntoARequest)
{
    seedIncome(QStringLiteral("Kolwezi"), 100, QStringLiteral("USD"), 1);
    seedCategory(QStringLiteral("Transport"));
    seedSettings(true, false);
    const int before = entries();

    QWidget* sheet = open(ui::CashSheets::expense, args(false), QStringLiteral("cashExpenseSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("cashApprovalNotice")), nullptr);
    EXPECT_EQ(in<QPushButton>(sheet, "cashSubmit")->text(), QStringLiteral("Soumettre à validation"));
    type(sheet, "cashAmount", QStringLiteral("30"));
    EXPECT_TRUE(submit(sheet));
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(message(&host.host), QStringLiteral("⏳ Dépense soumise. Le solde ne bouge qu'après validation."));
    EXPECT_EQ(SnackBar::current(&host.host)->kind(), ui::SnackKind::Partial);

    // An administrator writes the entry itself.
    sheet = open(ui::CashSheets::expense, args(true), QStringLiteral("cashExpenseSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("cashApprovalNotice")), nullptr);
    type(sheet, "cashAmount", QStringLiteral("30"));
    EXPECT_TRUE(submit(sheet));
    EXPECT_EQ(entries(), before + 1);
    EXPECT_EQ(requests(), 1);
}

TEST_F(CashSheetsTest, ExpenseWithoutCategoriesDoesNotOpen)
{
    QWidget* sheet = open(ui::CashSheets::expense, args(), QStringLiteral("cashExpenseSheet"));
    EXPECT_EQ(sheet, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(message(&host.host), QStringLiteral("Aucune catégorie de dépense. Un administrateur doit d'abord en créer "
                                                  "dans Réglages → Catégories de dépenses."));
}

TEST_F(CashSheetsTest, ExchangeShowsItsResultAndRefusesOneCurrency)
{
    seedIncome(QStringLiteral("Kolwezi"), 500, QStringLiteral("USD"), 1);
    seedIncome(QStringLiteral("Kolwezi"), 300000, QStringLiteral("CDF"), 1);
    const int before = entries();

    QWidget* sheet = open(ui::CashSheets::exchange, args(), QStringLiteral("cashExchangeSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(in<QComboBox>(sheet, "cashDevise")->currentText(), QStringLiteral("USD"));
    EXPECT_EQ(in<QComboBox>(sheet, "cashDeviseTo")->currentText(), QStringLiteral("CDF"));
    EXPECT_EQ(in<QLabel>(sheet, "cashResult")->text(), QStringLiteral("—"));

    type(sheet, "cashAmount", QStringLiteral("100"));
    type(sheet, "cashRate", QStringLiteral("2500"));
    EXPECT_EQ(in<QLabel>(sheet, "cashResult")->text(), QStringLiteral("250 000 CDF"));
    EXPECT_EQ(in<QLabel>(sheet, "cashResultGiven")->text(), QStringLiteral("en échange de 100 USD"));
    EXPECT_TRUE(in<QLabel>(sheet, "cashSuspect")->isHidden()) << "a usual rate";

    choose(sheet, "cashDevise", QStringLiteral("CDF"));
    choose(sheet, "cashDeviseTo", QStringLiteral("USD"));
    type(sheet, "cashAmount", QStringLiteral("250000"));
    EXPECT_FALSE(in<QLabel>(sheet, "cashSuspect")->isHidden()) << "multiplied the wrong way";
    test::shootWidget(sheet, QStringLiteral("cash_exchange_suspect"));
    in<QCheckBox>(sheet, "cashDivide")->setChecked(true);
    EXPECT_EQ(in<QLabel>(sheet, "cashResult")->text(), QStringLiteral("100 USD"));
    EXPECT_TRUE(in<QLabel>(sheet, "cashSuspect")->isHidden());

    choose(sheet, "cashDeviseTo", QStringLiteral("CDF"));
    EXPECT_FALSE(submit(sheet));
    EXPECT_EQ(message(sheet), QStringLiteral("Les deux devises sont identiques."));
    EXPECT_EQ(entries(), before);

    choose(sheet, "cashDeviseTo", QStringLiteral("USD"));
    EXPECT_TRUE(submit(sheet));
    EXPECT_EQ(entries(), before + 1);
}

TEST_F(CashSheetsTest, TheExchangeSaysWhatItBooks)
{
    seedIncome(QStringLiteral("Kolwezi"), 500, QStringLiteral("USD"), 1);
    QWidget* sheet = open(ui::CashSheets::exchange, args(), QStringLiteral("cashExchangeSheet"));
    ASSERT_NE(sheet, nullptr);
    type(sheet, "cashAmount", QStringLiteral("10"));
    type(sheet, "cashRate", QStringLiteral("2850,5"));
    EXPECT_EQ(in<QLabel>(sheet, "cashResultTitle")->text() + u' ' + in<QLabel>(sheet, "cashResult")->text() + u' ' +
                  in<QLabel>(sheet, "cashResultGiven")->text(),
              QStringLiteral("La caisse recevra 28 505 CDF en échange de 10 USD"));
    test::shootWidget(sheet, QStringLiteral("cash_exchange_sheet"));
    ASSERT_TRUE(submit(sheet));
    const auto docs =
        test::await(cloud::CollectionReference(cloud.documents(), cloudpath::cashEntries(user.tenantId)).get()).docs;
    std::optional<CashEntry> exchange;
    for (const auto& doc : docs)
        if (doc.data.value(QStringLiteral("kind")).toString() == QLatin1String("change"))
            exchange = CashEntry::fromMap(doc.id, doc.data);
    ASSERT_TRUE(exchange.has_value());
    // What the drawer receives comes in, what it gives in exchange goes out.
    EXPECT_DOUBLE_EQ(exchange->amountIn, 28505);
    EXPECT_EQ(exchange->deviseIn, QStringLiteral("CDF"));
    EXPECT_DOUBLE_EQ(exchange->amountOut, 10);
    EXPECT_EQ(exchange->deviseOut, QStringLiteral("USD"));
}

TEST_F(CashSheetsTest, KeysTypedStayAsTypedForTheParserToRefuse)
{
    QWidget* sheet = open(ui::CashSheets::income, args(), QStringLiteral("cashIncomeSheet"));
    ASSERT_NE(sheet, nullptr);
    const struct {
        QString keys;
        QString shown;
    } cases[] = {
        {QStringLiteral("1e20"), QStringLiteral("Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.")},
        {QStringLiteral("-50"), QStringLiteral("Le montant ne peut pas être négatif.")},
        {QStringLiteral("99 999 999 999 999 999 999"), QStringLiteral("Montant trop grand : 1 000 000 000 000 au plus.")},
    };
    auto* amount = in<QLineEdit>(sheet, "cashAmount");
    for (const auto& c : cases) {
        amount->clear();
        QTest::keyClicks(amount, c.keys);
        EXPECT_EQ(amount->text(), c.keys);
        EXPECT_FALSE(submit(sheet)) << c.keys.toStdString();
        EXPECT_EQ(message(sheet).replace(QChar(0x202F), u' ').replace(QChar(0xA0), u' '), c.shown)
            << c.keys.toStdString();
    }
    EXPECT_EQ(entries(), 0);
}

TEST_F(CashSheetsTest, AnUnusualAmountIsWrittenOnlyOnceConfirmed)
{
    const auto answer = [](bool confirm) {
        QPushButton* button = nullptr;
        test::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!button && top->isVisible() && top->objectName() == QLatin1String("cashUnusualDialog")) {
                    button = top->findChild<QPushButton*>(confirm ? QStringLiteral("cashUnusualConfirm")
                                                                  : QStringLiteral("cashUnusualCancel"));
                    if (confirm)
                        test::shootWidget(top, QStringLiteral("cash_unusual_amount_dialog"));
                }
            return button != nullptr;
        });
        ASSERT_NE(button, nullptr);
        button->click();
    };
    QWidget* sheet = open(ui::CashSheets::income, args(), QStringLiteral("cashIncomeSheet"));
    ASSERT_NE(sheet, nullptr);
    type(sheet, "cashAmount", QStringLiteral("25000"));
    auto* button = in<QPushButton>(sheet, "cashSubmit");
    button->click();
    answer(false);
    ASSERT_TRUE(test::waitUntil([&] { return button->isEnabled(); }));
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(entries(), 0);

    button->click();
    answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(entries(), 1);
}

TEST_F(CashSheetsTest, IncomeNeedsAnAmountThenWrites)
{
    QWidget* sheet = open(ui::CashSheets::income, args(), QStringLiteral("cashIncomeSheet"));
    ASSERT_NE(sheet, nullptr);
    type(sheet, "cashAmount", QStringLiteral("1.000,5"));
    EXPECT_FALSE(submit(sheet));
    EXPECT_EQ(message(sheet), QStringLiteral("Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50."));
    EXPECT_EQ(entries(), 0);
    type(sheet, "cashAmount", QStringLiteral("0"));
    EXPECT_FALSE(submit(sheet));
    EXPECT_EQ(message(sheet), QStringLiteral("Saisissez un montant."));
    type(sheet, "cashAmount", QStringLiteral("12,5"));
    EXPECT_TRUE(submit(sheet));
    const auto docs = test::await(cloud::CollectionReference(cloud.documents(), cloudpath::cashEntries(user.tenantId)).get()).docs;
    ASSERT_EQ(docs.size(), 1);
    const CashEntry written = CashEntry::fromMap(docs.first().id, docs.first().data);
    EXPECT_DOUBLE_EQ(written.amountIn, 12.5);
    EXPECT_EQ(written.label, QStringLiteral("Entrée hors vente"));
}

TEST_F(CashSheetsTest, ARefusedAmountSaysWhyAndWritesNothing)
{
    seedIncome(QStringLiteral("Kolwezi"), 500000, QStringLiteral("USD"), 1);
    seedCategory(QStringLiteral("Transport"));
    const int before = entries();
    const QString invalide = QStringLiteral("Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.");
    const struct {
        QString typed;
        QString shown;
    } refused[] = {
        {QStringLiteral("1e5"), invalide},
        {QStringLiteral("inf"), invalide},
        {QStringLiteral("1,000"), QStringLiteral("Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou "
                                                 "1 000 ; pour des décimales, pas plus de 2 chiffres après la virgule.")},
        {QStringLiteral("-3"), QStringLiteral("Le montant ne peut pas être négatif.")},
    };
    const struct {
        QCoro::Task<bool> (*opener)(QWidget*, ui::CashSheetArgs);
        QString name;
    } forms[] = {
        {ui::CashSheets::income, QStringLiteral("cashIncomeSheet")},
        {ui::CashSheets::expense, QStringLiteral("cashExpenseSheet")},
        {ui::CashSheets::exchange, QStringLiteral("cashExchangeSheet")},
    };
    for (const auto& form : forms) {
        QWidget* sheet = open(form.opener, args(), form.name);
        ASSERT_NE(sheet, nullptr) << form.name.toStdString();
        if (form.name == QLatin1String("cashExchangeSheet"))
            type(sheet, "cashRate", QStringLiteral("2500"));
        for (const auto& c : refused) {
            type(sheet, "cashAmount", c.typed);
            EXPECT_FALSE(submit(sheet)) << form.name.toStdString() << " " << c.typed.toStdString();
            EXPECT_EQ(message(sheet), c.shown) << form.name.toStdString() << " " << c.typed.toStdString();
        }
        if (form.name == QLatin1String("cashExchangeSheet")) {
            type(sheet, "cashAmount", QStringLiteral("10"));
            type(sheet, "cashRate", QStringLiteral("1e5"));
            EXPECT_FALSE(submit(sheet));
            EXPECT_EQ(message(sheet), QStringLiteral("Taux : ") + invalide);
            type(sheet, "cashRate", QStringLiteral("2500"));
        }
        // Read the French way, it is written.
        type(sheet, "cashAmount", QStringLiteral("1 250,5"));
        EXPECT_TRUE(submit(sheet)) << form.name.toStdString();
    }
    EXPECT_EQ(entries(), before + 3);
}

TEST_F(CashSheetsTest, ClosingTheSheetGivesFalse)
{
    QWidget* sheet = open(ui::CashSheets::exchange, args(), QStringLiteral("cashExchangeSheet"));
    ASSERT_NE(sheet, nullptr);
    host.closeSheets();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(entries(), 0);
}

TEST_F(CashSheetsTest, AFailedOpeningReadLiftsTheVeilAndOpensNothing)
{
    ui::CashSheetArgs failing = args();
    failing.repo = CashRepository(user.tenantId, std::make_shared<CashSheetsFailingReads>(cloud.documents()));
    QWidget* sheet = open(ui::CashSheets::exchange, failing, QStringLiteral("cashExchangeSheet"));
    EXPECT_EQ(sheet, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(message(&host.host).startsWith(QLatin1String("Lecture impossible : ")));
    EXPECT_EQ(SnackBar::current(&host.host)->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(host.host.findChild<QWidget*>(QStringLiteral("cashSheetVeil")), nullptr);
}

} // namespace
