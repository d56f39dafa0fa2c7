/*
 * Drives the currency, payment mode, expense category and sector screens as a user would: a test
 * opens a screen, finds its widgets by object name, clicks or types, then checks the stored
 * documents and the rows. What a click starts ends later in the event loop, so results are polled
 * with waitUntil. The screen opened last is kept in screen, on which the helpers for widgets,
 * titles and the failure bar rely. The currency and payment mode lists are shared by the whole
 * process, so teardown puts the built-in ones back.
 */
#include "catalogue/ui/currencies_screen.h"
#include "catalogue/ui/expense_categories_screen.h"
#include "catalogue/ui/payment_modes_screen.h"
#include "catalogue/ui/sectors_screen.h"

#include "common/models/currency.h"
#include "common/models/payment_mode.h"
#include "contacts/sector_repository.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "tests/fixtures/cloud_fixture.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using models::Currency;
using models::PaymentMode;
using test::await;
using test::waitUntil;

namespace {

// What typing gives: the field reports edits, not programmatic changes.
void typeIn(ui::ZeryaSearchField* field, const QString& text)
{
    field->lineEdit()->setText(text);
    // QLineEdit sends textEdited for a user's input only; setText doesn't send it, hence the
    // signal by hand.
    emit field->lineEdit()->textEdited(text);
}

class ReferenceScreensTest : public ::testing::Test, protected test::SheetHost {
protected:
    void SetUp() override
    {
        // The backend knows this user as an administrator whatever role deps() gives the screen.
        // The tests with other roles thus check the screen's own restraint, not a refusal from the
        // backend.
        signedIn = cloud.signInAs(QStringLiteral("tenant_admin"));
        cloud::installCloudApp(cloud.services(), settings::AppSettings{});
    }
    void TearDown() override
    {
        // Dialogs close while the screen that opened them still exists. Queued events are run
        // before the lists are put back and the cloud app is reset, so that late work doesn't land
        // on the restored state.
        closeSheets();
        // A test that deletes its screen itself must set the pointer to null, or this would delete
        // it twice; deleting null does nothing.
        delete screen;
        test::drainEvents();
        Currency::setAll(Currency::builtIn());
        PaymentMode::setAll(PaymentMode::builtIn());
        cloud::resetCloudApp();
    }

    // The role and the tenant reach the screen only through this user object. An empty tenant
    // stands for a user without a workspace.
    ui::ReferenceListDeps deps(const QString& role = QStringLiteral("tenant_admin"), const QString& tenant = "t1")
    {
        ui::ReferenceListDeps d;
        d.user = models::AppUser(signedIn.uid, QStringLiteral("Awa"), signedIn.email, tenant, role);
        d.documents = cloud.documents();
        return d;
    }
    // Makes a screen as a child of the host, at the host's current size, so a test that needs
    // another size resizes the host first. Only the latest screen is tracked: a test that opens a
    // second one deletes the first beforehand.
    template<class Screen>
    Screen* open(ui::ReferenceListDeps d)
    {
        auto* s = new Screen(std::move(d), &host);
        s->resize(host.size());
        s->show();
        screen = s;
        return s;
    }

    void put(const QString& path, const QVariantMap& data)
    {
        await(cloud.documents()->doc("tenants/t1/" + path).set(data));
    }
    cloud::DocumentSnapshot read(const QString& path)
    {
        return await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    QList<cloud::DocumentSnapshot> all(const QString& collection)
    {
        return await(cloud.documents()->collection("tenants/t1/" + collection).get(cloud::Source::Server)).docs;
    }

    // Waits until the widget exists and is visible within the screen, and returns null if that
    // doesn't happen in time. Where a widget is expected to be absent, the tests call findChild
    // directly, which answers at once and doesn't wait out the delay.
    template<class W = QWidget>
    W* shown(const QString& name)
    {
        W* found = nullptr;
        waitUntil([&] {
            found = screen->findChild<W*>(name);
            return found && found->isVisibleTo(screen);
        });
        return found && found->isVisibleTo(screen) ? found : nullptr;
    }
    // Dialogs are windows of their own, so they are looked for among the application's top-level
    // widgets. The visibility test passes over a closed dialog that hasn't been destroyed yet,
    // which lets a test open the same dialog several times.
    QDialog* dialog(const QString& name)
    {
        QDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == name && top->isVisible())
                    found = qobject_cast<QDialog*>(top);
            return found != nullptr;
        });
        return found;
    }
    // The texts of the rows' titles, top to bottom.
    QStringList titles(const QString& titleName)
    {
        // Pending events run first, so that layouts have settled before positions are compared
        // below.
        test::drainEvents();
        QList<QLabel*> labels;
        for (QLabel* l : screen->findChildren<QLabel*>(titleName))
            if (l->isVisibleTo(screen))
                labels << l;
        // findChildren follows the object tree, which needn't match the order on screen. The
        // heights are taken in the screen's coordinates, because a label's own y() is relative to
        // its parent.
        std::sort(labels.begin(), labels.end(),
                  [&](QLabel* a, QLabel* b) { return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y(); });
        QStringList out;
        for (QLabel* l : labels)
            out << l->text();
        return out;
    }
    // Gives the message of a failure bar only. No bar, or one of another kind, gives an empty
    // text, so tests can wait for a text that isn't empty.
    QString snack()
    {
        ui::SnackBar* bar = ui::SnackBar::current(screen);
        return bar && bar->kind() == ui::SnackKind::Failure ? bar->message() : QString();
    }

    test::CloudFixture cloud;
    test::TestUser signedIn;
    QWidget* screen = nullptr;
};

// ---- currencies -------------------------------------------------------------

TEST_F(ReferenceScreensTest, CurrenciesAreForAdministratorsOnlyAndOthersNeverSeed)
{
    for (const char* role : {"agent", "commercial"}) {
        auto* s = open<ui::CurrenciesScreen>(deps(QString::fromLatin1(role)));
        ASSERT_NE(shown<QLabel>("currenciesAdminOnly"), nullptr) << role;
        EXPECT_EQ(shown<QLabel>("currenciesAdminOnly")->text(),
                  QStringLiteral("Seul l'administrateur de l'entreprise tient cette liste."));
        EXPECT_EQ(s->findChild<QPushButton*>("currenciesAdd"), nullptr);
        // Gives a seed started by mistake the chance to reach the store before the collection is
        // checked for emptiness at the end.
        test::drainEvents();
        delete s;
        screen = nullptr;
    }
    EXPECT_TRUE(all("currencies").isEmpty());
}

TEST_F(ReferenceScreensTest, CurrenciesSeedAddToggleAndReloadTheSessionList)
{
    auto* s = open<ui::CurrenciesScreen>(deps());
    // The collection starts empty, and opening the screen as an administrator fills it: the dollar
    // first, then CDF at order 1.
    ASSERT_TRUE(waitUntil([&] { return titles("currencyTitle") == QStringList{QStringLiteral("Dollar américain"), "Franc congolais"}; }));
    EXPECT_TRUE(s->ready());
    EXPECT_EQ(read("currencies/CDF").get("order").toInt(), 1);
    EXPECT_FALSE(screen->findChild<ui::ZeryaSearchField*>("currenciesSearch")->isVisibleTo(screen));

    shown<QPushButton>("currenciesAdd")->click();
    QDialog* d = dialog("currencyDialog");
    ASSERT_NE(d, nullptr);
    auto* code = d->findChild<QLineEdit*>("currencyCode");
    // Typed key by key, so that each character meets the field's filter: the 1 and the hyphen are
    // dropped, e, u, r, x and y fill the five places, and z finds no room.
    QTest::keyClicks(code, QStringLiteral("eu1r-xyz"));
    EXPECT_EQ(code->text(), "EURXY") << "letters only, at most five, in capitals";
    code->setText(QStringLiteral("eur"));
    d->findChild<QLineEdit*>("currencyName")->setText(QStringLiteral(" Euro "));
    d->findChild<QPushButton*>("currencyConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return read("currencies/EUR").exists; }));
    // The whole document is compared. The code is also the document's identifier, in capitals
    // although it was set in small letters, and order 900 places a new currency after the seeded
    // ones.
    EXPECT_EQ(read("currencies/EUR").data,
              (QVariantMap{{"code", "EUR"}, {"name", "Euro"}, {"active", true}, {"order", 900}}));
    ASSERT_TRUE(waitUntil([] { return Currency::choix() == QStringList{"USD", "CDF", "EUR"}; }));

    // Withdrawing CDF: the row says so and the session list loses it.
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget*>("currencyRow_CDF") != nullptr; }));
    screen->findChild<QWidget*>("currencyRow_CDF")->findChild<QCheckBox*>("currencySwitch")->click();
    ASSERT_TRUE(waitUntil([] { return Currency::choix() == QStringList{"USD", "EUR"}; }));
    // Withdrawing keeps the document and sets active to false, so the row can stay on the screen
    // while the session list loses the currency.
    EXPECT_FALSE(read("currencies/CDF").get("active").toBool());
    // The row is looked up again at each poll and tested for null: a pointer kept from before
    // would dangle if the list rebuilt its rows.
    ASSERT_TRUE(waitUntil([&] {
        auto* row = screen->findChild<QWidget*>("currencyRow_CDF");
        return row && row->findChild<QLabel*>("currencySubtitle")->text() == QStringLiteral("Retirée des listes · code CDF");
    }));
}

TEST_F(ReferenceScreensTest, NewCurrencyWithAnExistingCodeIsRefused)
{
    // With documents already there nothing is seeded: the rows show Dollar alone, without CDF. GBP
    // is in the store but not in the rows, so a check against the rows can't catch it.
    put("currencies/USD", {{"code", "USD"}, {"name", "Dollar"}, {"active", true}, {"order", 0}});
    put("currencies/GBP", {{"code", "GBP"}, {"name", "Livre"}, {"active", true}}); // unordered: not listed
    open<ui::CurrenciesScreen>(deps());
    ASSERT_TRUE(waitUntil([&] { return titles("currencyTitle") == QStringList{"Dollar"}; }));

    // Listed: refused under the field, the dialog stays.
    shown<QPushButton>("currenciesAdd")->click();
    QDialog* d = dialog("currencyDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("currencyCode")->setText(QStringLiteral("usd"));
    d->findChild<QLineEdit*>("currencyName")->setText(QStringLiteral("Autre"));
    d->findChild<QPushButton*>("currencyConfirm")->click();
    // A refusal under the field writes nothing, so there is no result to wait for: events are run,
    // then the dialog must still be open.
    test::drainEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->findChild<QLabel*>("currencyCodeError")->isVisibleTo(d));
    EXPECT_EQ(d->findChild<QLabel*>("currencyCodeError")->text(), QStringLiteral("Cette devise existe déjà."));
    d->findChild<QPushButton*>("currencyCancel")->click();

    // Stored but not listed: refused by the repository, in the red bar.
    shown<QPushButton>("currenciesAdd")->click();
    d = dialog("currencyDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("currencyCode")->setText(QStringLiteral("gbp"));
    d->findChild<QPushButton*>("currencyConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Cette devise existe déjà."));
    // A refused creation must leave both stored names alone; a plain write under the same code
    // would have replaced them.
    EXPECT_EQ(read("currencies/USD").get("name").toString(), "Dollar");
    EXPECT_EQ(read("currencies/GBP").get("name").toString(), "Livre");
}

TEST_F(ReferenceScreensTest, CurrencySearchShowsFromTheSeventhAndMatchesCodeOrName)
{
    // Except for CDF, these currencies are named after their code. In the searches below, franc
    // can therefore match only through a name, and cdf only through a code.
    const QStringList codes{"USD", "CDF", "EUR", "GBP", "XAF", "ZAR"};
    for (int i = 0; i < codes.size(); ++i)
        put("currencies/" + codes[i], {{"code", codes[i]}, {"name", codes[i] == "CDF" ? "Franc congolais" : codes[i]}, {"order", i}});
    auto* s = open<ui::CurrenciesScreen>(deps());
    ASSERT_TRUE(waitUntil([&] { return titles("currencyTitle").size() == 6; }));
    auto* search = s->findChild<ui::ZeryaSearchField*>("currenciesSearch");
    EXPECT_FALSE(search->isVisibleTo(s));
    // Written straight to the store, past the screen: the seventh row appears without any click,
    // so the screen follows the collection. Six rows kept the search hidden, and seven bring it
    // out.
    put("currencies/RWF", {{"code", "RWF"}, {"name", "Franc rwandais"}, {"order", 7}});
    ASSERT_TRUE(waitUntil([&] { return titles("currencyTitle").size() == 7; }));
    EXPECT_TRUE(search->isVisibleTo(s));
    typeIn(search, QStringLiteral("franc"));
    EXPECT_EQ(titles("currencyTitle"), (QStringList{"Franc congolais", "Franc rwandais"}));
    typeIn(search, QStringLiteral("cdf"));
    EXPECT_EQ(titles("currencyTitle"), QStringList{"Franc congolais"});
    typeIn(search, QStringLiteral("yen"));
    EXPECT_EQ(shown<QLabel>("currenciesEmpty")->text(), QStringLiteral("Aucune devise ne correspond à « yen »."));
}

TEST_F(ReferenceScreensTest, FailedCurrencySwitchShowsTheFailureAndKeepsTheSessionList)
{
    put("currencies/USD", {{"code", "USD"}, {"name", "Dollar"}, {"order", 0}});
    put("currencies/EUR", {{"code", "EUR"}, {"name", "Euro"}, {"order", 1}});
    open<ui::CurrenciesScreen>(deps());
    ASSERT_TRUE(waitUntil([&] { return titles("currencyTitle").size() == 2; }));
    // Set once the rows are shown, so that opening the screen isn't affected. The collection's
    // path is enough to refuse the write to the EUR document under it.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/currencies"));
    screen->findChild<QWidget*>("currencyRow_EUR")->findChild<QCheckBox*>("currencySwitch")->click();
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("permission-denied"))) << snack().toStdString();
    // Lifted before the document is read back, so the check itself doesn't run into the fault.
    cloud.faults()->clear();
    // The session list is still the built-in one although the store holds USD and EUR: showing the
    // screen doesn't reload it, and neither does a failed write.
    EXPECT_EQ(Currency::choix(), (QStringList{"USD", "CDF"}));
    EXPECT_TRUE(read("currencies/EUR").get("active").isNull());
}

// ---- payment modes ----------------------------------------------------------

TEST_F(ReferenceScreensTest, PaymentModesAreForAdministratorsOnly)
{
    auto* s = open<ui::PaymentModesScreen>(deps(QStringLiteral("agent")));
    ASSERT_NE(shown<QLabel>("paymentModesAdminOnly"), nullptr);
    EXPECT_EQ(s->findChild<QPushButton*>("paymentModesAdd"), nullptr);
    test::drainEvents();
    EXPECT_TRUE(all("paymentModes").isEmpty());
}

TEST_F(ReferenceScreensTest, PaymentModesSeedAddEditAndToggle)
{
    auto* s = open<ui::PaymentModesScreen>(deps());
    // The six built-in modes are seeded into the empty collection.
    ASSERT_TRUE(waitUntil([&] { return titles("paymentModeTitle").size() == 6; }));
    EXPECT_TRUE(s->ready());
    // Mode 1 is the default and can't be withdrawn, so its row carries no switch at all.
    auto* cashRow = s->findChild<QWidget*>("paymentModeRow_1");
    EXPECT_EQ(cashRow->findChild<QCheckBox*>("paymentModeSwitch"), nullptr) << "cash has no switch";
    EXPECT_EQ(cashRow->findChild<QLabel*>("paymentModeSubtitle")->text(), QStringLiteral("Moyen par défaut, non retirable"));
    EXPECT_EQ(s->findChild<QWidget*>("paymentModeRow_3")->findChild<QLabel*>("paymentModeSubtitle")->text(),
              QStringLiteral("Dosra : MPESA"));

    // A new mode: code 7, order 907, its label as Dosra's when left empty.
    shown<QPushButton>("paymentModesAdd")->click();
    QDialog* d = dialog("paymentModeDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("paymentModeName")->setText(QStringLiteral("  Chèque "));
    d->findChild<QPushButton*>("paymentModeConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return read("paymentModes/7").exists; }));
    // The seeded modes hold codes 1 to 6, so the next free one is 7. The name is trimmed before it
    // is used for both labels.
    EXPECT_EQ(read("paymentModes/7").data, (QVariantMap{{"code", 7}, {"label", QStringLiteral("Chèque")},
                                                       {"dosraLabel", QStringLiteral("Chèque")}, {"order", 907}, {"active", true}}));
    ASSERT_TRUE(waitUntil([] { return PaymentMode::all().size() == 7; }));

    // Withdrawing M-Pesa.
    ASSERT_TRUE(waitUntil([&] { return s->findChild<QWidget*>("paymentModeRow_7") != nullptr; }));
    s->findChild<QWidget*>("paymentModeRow_3")->findChild<QCheckBox*>("paymentModeSwitch")->click();
    // The session list falls from seven to six, while the mode's document stays, marked inactive.
    ASSERT_TRUE(waitUntil([] { return PaymentMode::all().size() == 6; }));
    EXPECT_EQ(read("paymentModes/3").get("active"), QVariant(false));
    ASSERT_TRUE(waitUntil([&] {
        // The screen still lists a mode that PaymentMode::all() has dropped; without its row there
        // would be no way to edit it and bring it back.
        auto* row = s->findChild<QWidget*>("paymentModeRow_3");
        return row && row->findChild<QLabel*>("paymentModeSubtitle")->text()
                          == QStringLiteral("Dosra : MPESA · Retiré des listes de choix");
    }));

    // Editing it with Dosra's name emptied brings it back under its own label.
    s->findChild<QWidget*>("paymentModeRow_3")->findChild<QToolButton*>("paymentModeEdit")->click();
    d = dialog("paymentModeDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Modifier « M-Pesa »"));
    EXPECT_EQ(d->findChild<QLineEdit*>("paymentModeDosra")->text(), "MPESA");
    d->findChild<QLineEdit*>("paymentModeDosra")->clear();
    d->findChild<QPushButton*>("paymentModeConfirm")->click();
    // The switch isn't touched here: confirming the edit is enough to make the mode active again.
    ASSERT_TRUE(waitUntil([&] { return read("paymentModes/3").get("active") == QVariant(true); }));
    EXPECT_EQ(read("paymentModes/3").get("dosraLabel").toString(), "M-Pesa");
    // The edit keeps the mode's place, order 2, instead of sending it to the end as a new mode.
    EXPECT_EQ(read("paymentModes/3").get("order").toInt(), 2);
}

TEST_F(ReferenceScreensTest, FailedPaymentModeSaveShowsTheFailure)
{
    open<ui::PaymentModesScreen>(deps());
    ASSERT_TRUE(waitUntil([&] { return titles("paymentModeTitle").size() == 6; }));
    // Only document 7 is refused, the one a seventh mode will be written to, so the fault meets
    // the new mode's save and nothing else.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/paymentModes/7"));
    shown<QPushButton>("paymentModesAdd")->click();
    QDialog* d = dialog("paymentModeDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("paymentModeName")->setText(QStringLiteral("Chèque"));
    d->findChild<QPushButton*>("paymentModeConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("permission-denied"))) << snack().toStdString();
    cloud.faults()->clear();
    EXPECT_FALSE(read("paymentModes/7").exists);
    // A failed save leaves the session list at its six modes.
    EXPECT_EQ(PaymentMode::all().size(), 6);
}

// ---- expense categories -------------------------------------------------------

TEST_F(ReferenceScreensTest, ExpenseCategoriesWithoutWorkspaceOrCategories)
{
    // Without a workspace the screen shows a notice and offers no add button, as there is no
    // collection to add to.
    auto* s = open<ui::ExpenseCategoriesScreen>(deps(QStringLiteral("agent"), QString()));
    ASSERT_NE(shown<QLabel>("expenseCategoriesNoWorkspace"), nullptr);
    EXPECT_EQ(s->findChild<QPushButton*>("expenseCategoriesAdd"), nullptr);
    delete s;
    screen = nullptr;

    // An agent gets the working screen here, unlike for currencies and payment modes, which show
    // other roles a notice. Nothing is seeded either: an empty collection stays empty.
    s = open<ui::ExpenseCategoriesScreen>(deps(QStringLiteral("agent")));
    QLabel* empty = shown<QLabel>("expenseCategoriesEmpty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("Aucune catégorie.\nAjoutez vos postes de dépense (carburant, loyer, "
                                            "salaires, transport…)."));
    EXPECT_NE(shown<QLabel>("expenseCategoriesNote"), nullptr);
    EXPECT_FALSE(s->findChild<ui::ZeryaSearchField*>("expenseCategoriesSearch")->isVisibleTo(s));
}

TEST_F(ReferenceScreensTest, ExpenseCategoryAddEditSearchAndDelete)
{
    auto* s = open<ui::ExpenseCategoriesScreen>(deps());
    ASSERT_NE(shown<QLabel>("expenseCategoriesEmpty"), nullptr);

    shown<QPushButton>("expenseCategoriesAdd")->click();
    QDialog* d = dialog("expenseCategoryDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Nouvelle catégorie"));
    // A new category starts as a charge, so investment is a choice the user has to make.
    EXPECT_TRUE(d->findChild<QPushButton*>("expenseNatureCharge")->isChecked());
    d->findChild<QPushButton*>("expenseNatureInvestment")->click();
    EXPECT_EQ(d->findChild<QLabel*>("expenseNatureHelp")->text(),
              QStringLiteral("L'entreprise échange une somme contre un bien : le bénéfice n'en est pas diminué."));
    d->findChild<QLineEdit*>("expenseCategoryName")->setText(QStringLiteral("  Carburant  "));
    d->findChild<QPushButton*>("expenseCategoryConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return all("expenseCategories").size() == 1; }));
    // The identifier is given by the store, so the document is found through its collection; the
    // id then leads to the row, whose name ends with it.
    const cloud::DocumentSnapshot stored = all("expenseCategories").first();
    EXPECT_EQ(stored.get("name").toString(), "Carburant");
    EXPECT_EQ(stored.get("nature").toString(), "investissement");
    EXPECT_TRUE(stored.data.contains("createdAt"));
    ASSERT_TRUE(waitUntil([&] { return titles("expenseCategoryTitle") == QStringList{"Carburant"}; }));
    EXPECT_NE(s->findChild<QLabel*>("expenseInvestmentBadge"), nullptr);

    // Back to a charge from the row's dialog.
    s->findChild<QWidget*>("expenseCategoryRow_" + stored.id)->findChild<QToolButton*>("expenseCategoryEdit")->click();
    d = dialog("expenseCategoryDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Modifier"));
    EXPECT_TRUE(d->findChild<QPushButton*>("expenseNatureInvestment")->isChecked());
    d->findChild<QPushButton*>("expenseNatureCharge")->click();
    d->findChild<QPushButton*>("expenseCategoryConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return read("expenseCategories/" + stored.id).get("nature") == QVariant("charge"); }));
    // Waited for separately, because the row changes its badge some time after the document has
    // changed.
    ASSERT_TRUE(waitUntil([&] { return s->findChild<QLabel*>("expenseChargeBadge") != nullptr; }));

    // The search from the seventh category.
    for (const char* name : {"Loyer", "Loyer dépôt", "Salaires", "Transport", "Internet"})
        put(QStringLiteral("expenseCategories/") + QString::fromUtf8(name), {{"name", QString::fromUtf8(name)}});
    // Carburant and the five just added make six rows, one short of showing the search. Eau is the
    // seventh.
    ASSERT_TRUE(waitUntil([&] { return titles("expenseCategoryTitle").size() == 6; }));
    auto* search = s->findChild<ui::ZeryaSearchField*>("expenseCategoriesSearch");
    EXPECT_FALSE(search->isVisibleTo(s));
    put("expenseCategories/Eau", {{"name", "Eau"}});
    ASSERT_TRUE(waitUntil([&] { return titles("expenseCategoryTitle").size() == 7; }));
    EXPECT_TRUE(search->isVisibleTo(s));
    typeIn(search, QStringLiteral("loyer"));
    EXPECT_EQ(titles("expenseCategoryTitle"), (QStringList{"Loyer", QStringLiteral("Loyer dépôt")}));
    typeIn(search, QStringLiteral("zz"));
    EXPECT_EQ(shown<QLabel>("expenseCategoriesEmpty")->text(),
              QStringLiteral("Aucune catégorie.\nAucun poste ne correspond à « zz »."));
    // Emptied so that all rows come back; the filter zz had left no Eau row to click in the next
    // step.
    typeIn(search, QString());

    // Deleting asks first; only "Supprimer" deletes.
    s->findChild<QWidget*>("expenseCategoryRow_Eau")->findChild<QToolButton*>("expenseCategoryDelete")->click();
    d = dialog("expenseCategoryRemoveDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Supprimer « Eau » ?"));
    d->findChild<QPushButton*>("expenseCategoryRemoveCancel")->click();
    // Cancelling should write nothing, so there is no change to wait for: events are run, then the
    // document must still exist.
    test::drainEvents();
    EXPECT_TRUE(read("expenseCategories/Eau").exists);
    s->findChild<QWidget*>("expenseCategoryRow_Eau")->findChild<QToolButton*>("expenseCategoryDelete")->click();
    d = dialog("expenseCategoryRemoveDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton*>("expenseCategoryRemoveConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !read("expenseCategories/Eau").exists; }));
}

TEST_F(ReferenceScreensTest, AVeryLongNameLeavesTheRowsButtonsOnScreen)
{
    // A run of 5000 letters has no space to break at. A label that claimed its full width would
    // push the row's buttons far beyond a screen 700 wide.
    put("expenseCategories/long", {{"name", QString(5000, QLatin1Char('W'))}});
    put("expenseCategories/eau", {{"name", "Eau"}});
    host.resize(700, 900);
    auto* s = open<ui::ExpenseCategoriesScreen>(deps());
    ASSERT_TRUE(waitUntil([&] { return s->findChild<QWidget*>("expenseCategoryRow_long") != nullptr; }));
    test::drainEvents();
    for (const char* id : {"long", "eau"}) {
        auto* row = s->findChild<QWidget*>(QStringLiteral("expenseCategoryRow_") + QString::fromLatin1(id));
        ASSERT_NE(row, nullptr) << id;
        auto* bin = row->findChild<QToolButton*>("expenseCategoryDelete");
        ASSERT_NE(bin, nullptr) << id;
        // The button's place is measured in the screen's coordinates; its own geometry is relative
        // to its parent and wouldn't tell whether it is still in view.
        const QRect inScreen(bin->mapTo(s, QPoint(0, 0)), bin->size());
        EXPECT_LE(inScreen.right(), s->width()) << id << ": the row's buttons stay on screen";
    }
    EXPECT_EQ(titles("expenseCategoryTitle").size(), 2);
    test::shootWidget(s, QStringLiteral("categories-depenses-nom-tres-long"));
}

TEST_F(ReferenceScreensTest, FailedExpenseCategoryWritesShowTheFailure)
{
    put("expenseCategories/loyer", {{"name", "Loyer"}});
    auto* s = open<ui::ExpenseCategoriesScreen>(deps());
    ASSERT_TRUE(waitUntil([&] { return titles("expenseCategoryTitle") == QStringList{"Loyer"}; }));
    // The dialog has been confirmed by the time the refusal comes back, so the failure is looked
    // for in the screen's bar.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/expenseCategories"));
    s->findChild<QWidget*>("expenseCategoryRow_loyer")->findChild<QToolButton*>("expenseCategoryDelete")->click();
    QDialog* d = dialog("expenseCategoryRemoveDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton*>("expenseCategoryRemoveConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("permission-denied"))) << snack().toStdString();
    cloud.faults()->clear();
    // The refused deletion leaves the document where it was.
    EXPECT_TRUE(read("expenseCategories/loyer").exists);
}

// ---- sectors ----------------------------------------------------------------

TEST_F(ReferenceScreensTest, SectorDefaultsOnlyForAnAdministrator)
{
    auto* s = open<ui::SectorsScreen>(deps(QStringLiteral("agent")));
    ASSERT_NE(shown<QLabel>("sectorsNote"), nullptr);
    test::drainEvents();
    // An agent sees the screen and its note, but an empty list stays empty: only an
    // administrator's visit writes the default sectors.
    EXPECT_TRUE(all("sectors").isEmpty());
    EXPECT_TRUE(titles("sectorTitle").isEmpty());
    delete s;
    screen = nullptr;

    open<ui::SectorsScreen>(deps());
    ASSERT_TRUE(waitUntil([&] { return titles("sectorTitle").size() == 15; }));
    // titles() sorts by height on screen, so this compares the order of the fifteen defaults as
    // well as their names.
    EXPECT_EQ(titles("sectorTitle"), data::defaultSectorNames());
}

TEST_F(ReferenceScreensTest, SectorAddRenameDeleteAndTheirFailures)
{
    // One sector is enough to keep the defaults away, so the list holds Pharmacie alone.
    put("sectors/s1", {{"name", "Pharmacie"}, {"order", 0}});
    auto* s = open<ui::SectorsScreen>(deps());
    ASSERT_TRUE(waitUntil([&] { return titles("sectorTitle") == QStringList{"Pharmacie"}; }));

    shown<QPushButton>("sectorsAdd")->click();
    QDialog* d = dialog("sectorDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Nouveau secteur"));
    d->findChild<QLineEdit*>("sectorName")->setText(QStringLiteral("  Grossiste "));
    // Return in the name field confirms the dialog just as its button does.
    QTest::keyClick(d->findChild<QLineEdit*>("sectorName"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return titles("sectorTitle") == QStringList{"Pharmacie", "Grossiste"}; }));

    s->findChild<QWidget*>("sectorRow_s1")->findChild<QToolButton*>("sectorEdit")->click();
    d = dialog("sectorDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), QStringLiteral("Renommer le secteur"));
    d->findChild<QLineEdit*>("sectorName")->setText(QStringLiteral("   "));
    d->findChild<QPushButton*>("sectorConfirm")->click();
    // A blank name is expected to write nothing, so the test runs the pending events and then
    // looks for the old name.
    test::drainEvents();
    EXPECT_EQ(read("sectors/s1").get("name").toString(), "Pharmacie") << "blanks write nothing";

    // The refusal covers the first rename only. The same edit is made again once the fault is
    // lifted, which shows that a failure leaves the row usable.
    cloud.faults()->refuse(QStringLiteral("permission-denied"), QStringLiteral("tenants/t1/sectors"));
    s->findChild<QWidget*>("sectorRow_s1")->findChild<QToolButton*>("sectorEdit")->click();
    d = dialog("sectorDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("sectorName")->setText(QStringLiteral(" Pharmacie & santé "));
    d->findChild<QPushButton*>("sectorConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
    EXPECT_TRUE(snack().contains(QStringLiteral("permission-denied"))) << snack().toStdString();
    cloud.faults()->clear();

    s->findChild<QWidget*>("sectorRow_s1")->findChild<QToolButton*>("sectorEdit")->click();
    d = dialog("sectorDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("sectorName")->setText(QStringLiteral(" Pharmacie & santé "));
    d->findChild<QPushButton*>("sectorConfirm")->click();
    ASSERT_TRUE(waitUntil([&] { return read("sectors/s1").get("name") == QVariant(QStringLiteral("Pharmacie & santé")); }));
    // value(0) gives an empty text when the list has no rows, so polling during a rebuild doesn't
    // read past its end.
    ASSERT_TRUE(waitUntil([&] { return titles("sectorTitle").value(0) == QStringLiteral("Pharmacie & santé"); }));

    s->findChild<QWidget*>("sectorRow_s1")->findChild<QToolButton*>("sectorDelete")->click();
    d = dialog("sectorRemoveDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("sectorRemoveText")->text(),
              QStringLiteral("Supprimer « Pharmacie & santé » ? Les contacts déjà classés dedans gardent leur secteur : "
                             "seule la liste proposée à la saisie change."));
    d->findChild<QPushButton*>("sectorRemoveConfirm")->click();
    // Only the deleted sector leaves the list; the one added earlier stays.
    ASSERT_TRUE(waitUntil([&] { return titles("sectorTitle") == QStringList{"Grossiste"}; }));
}

} // namespace
