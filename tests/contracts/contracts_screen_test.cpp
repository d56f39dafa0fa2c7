/*
 * Drives the contracts screen as a user would, through its widgets, with the data in the embedded
 * backend and the send sheet replaced by a recorder. A test seeds the store first and then calls
 * open(), which waits until the contracts are loaded. Clicks start asynchronous work, so dialogs,
 * messages and changed lists are awaited with waitUntil() before they are checked. Deletions are
 * followed from the button through the confirmation to the store.
 */
#include "contracts/ui/contracts_screen.h"
#include "tests/contracts/contracts_world.h"
#include "widgets/controls/snack_bar.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zerya;
using test::await;

namespace {

class ContractsScreenTest : public ::testing::Test, protected test::ContractsWorld {
protected:
    // Runs before the base destructor, so the screen goes while the host widget and the cloud it
    // uses still exist. Deleting null does nothing, which covers a test that never opened one.
    ~ContractsScreenTest() override { delete screen; }

    // Without a store of its own a test gets the one of the fixture. The pointer is overwritten,
    // so a screen opened earlier must be deleted first. A failed ASSERT leaves this function only,
    // not the calling test.
    void open(const QString& role = "tenant_admin", std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        ui::ContractsScreen::Deps deps;
        deps.user = user(role);
        deps.documents = documents ? documents : cloud.documents();
        // Records the contract number and the agent's name instead of opening the sheet, as in
        // "CT300 Awa".
        deps.openSend = [this](QWidget*, models::Contract c, auto, QString agent) -> QCoro::Task<void> {
            opened << c.number + " " + agent;
            co_return;
        };
        screen = new ui::ContractsScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        ASSERT_TRUE(test::waitUntil([&] { return screen->isLoaded(); }));
    }
    QStringList numbers(bool signedTab) const
    {
        QStringList out;
        for (const models::Contract& c : screen->shown(signedTab))
            out << c.number;
        return out;
    }
    // Searches the top-level windows, since the dialog is one of its own; null means that none is
    // visible yet, which is what the waiting loops test for.
    QDialog* dialog() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "contractDeleteDialog" && top->isVisible())
                return static_cast<QDialog*>(top);
        return nullptr;
    }
    // Three contracts a minute apart, oldest first. CT300 loses its status again, so it reads as
    // "sent" and belongs with the unsigned ones.
    void seed()
    {
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-3);
        put("contracts/a", contract("CT100", "Éléphant Bleu", "sent", base));
        QVariantMap signedOne = contract("CT200", "Kin Bois", "signed", base.addSecs(60));
        // Nine in the morning local time, converted for storage; shown in local time again it
        // gives 06/03/2025 in whatever zone the test runs.
        signedOne.insert("signedAt", QDateTime(QDate(2025, 3, 6), QTime(9, 0)).toUTC());
        put("contracts/b", signedOne);
        QVariantMap odd = contract("CT300", "Mbuyi", "SIGNED", base.addSecs(120));
        odd.remove("status");
        put("contracts/c", odd);
    }

    ui::ContractsScreen* screen = nullptr;
    QStringList opened;
};

TEST_F(ContractsScreenTest, TabsSplitOnSignedAndSearchIgnoresCaseNotAccents)
{
    seed();
    open();
    EXPECT_EQ(numbers(false), (QStringList{"CT300", "CT100"}));
    EXPECT_EQ(numbers(true), QStringList{"CT200"});
    // The query is trimmed and its case ignored, and it searches numbers as well as client names.
    // Accents count: "elephant" does not find "Éléphant".
    const struct {
        QString query;
        QStringList pending;
    } cases[] = {{"ct1", {"CT100"}}, {"  ÉLÉPHANT ", {"CT100"}}, {"elephant", {}}, {"", {"CT300", "CT100"}}};
    for (const auto& tc : cases) {
        screen->setQuery(tc.query);
        EXPECT_EQ(numbers(false), tc.pending) << tc.query.toStdString();
    }
    screen->setQuery("");
    const QList<QLabel*> subtitles = screen->findChildren<QLabel*>("contractRowSubtitle");
    QStringList texts;
    for (QLabel* l : subtitles)
        texts << l->text();
    EXPECT_TRUE(texts.filter("signé le 06/03/2025").size() == 1) << texts.join(" | ").toStdString();
}

TEST_F(ContractsScreenTest, OnlyAdministratorsDeleteAndFailuresAreShown)
{
    seed();
    open("agent");
    EXPECT_TRUE(screen->findChildren<QToolButton*>("contractRowDelete").isEmpty());
    // Makes room for the second open(); the null keeps the destructor from deleting the same
    // screen twice should the test end in between.
    delete screen;
    screen = nullptr;

    auto refusing = std::make_shared<test::ContractsRefusingDeletes>(cloud.documents());
    open("tenant_admin", refusing);
    // The newest contract comes first, so this button belongs to CT300, stored as contracts/c.
    QToolButton* bin =
        screen->findChild<QWidget*>("contractsPending")->findChildren<QToolButton*>("contractRowDelete").first();
    bin->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->findChild<QLabel*>("contractDeleteText")->text(),
              "Le lien de signature cessera de fonctionner et le client ne pourra plus signer. Cette action est "
              "définitive.");
    dialog()->findChild<QPushButton*>("contractDeleteConfirm")->click();
    // The refusal must reach the user as a failure message, and the document must still be in the
    // store behind the refusing one.
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&host) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(read("contracts/c").exists);
}

TEST_F(ContractsScreenTest, DeletingTheOnlySignedContractEmptiesItsTab)
{
    seed();
    open();
    // Index 1 is the tab of signed contracts, where CT200 is alone.
    screen->findChild<QTabBar*>("contractsTabs")->setCurrentIndex(1);
    screen->findChild<QWidget*>("contractsSigned")->findChild<QToolButton*>("contractRowDelete")->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    EXPECT_TRUE(dialog()->findChild<QLabel*>("contractDeleteText")->text().startsWith("Ce contrat est SIGNÉ."));
    dialog()->findChild<QPushButton*>("contractDeleteConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return numbers(true).isEmpty(); }));
    EXPECT_FALSE(read("contracts/b").exists);
    // The label is looked up anew in each round, because it may not exist until the list has been
    // rebuilt.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* empty = screen->findChild<QWidget*>("contractsSigned")->findChild<QLabel*>("contractsEmpty");
        return empty && empty->text() == "Aucun contrat signé pour le moment.";
    }));
}

TEST_F(ContractsScreenTest, TapOpensTheSendSheetAndNoWorkspaceSaysSo)
{
    seed();
    open();
    auto* row = screen->findChild<QWidget*>("contractsPending")->findChild<QFrame*>("contractRow");
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first(), "CT300 Awa");

    // No user and no store: the screen must say so at once, without loading. Being a local
    // declared after its parent, it is destroyed before the host.
    ui::ContractsScreen::Deps none;
    ui::ContractsScreen bare(std::move(none), &host);
    EXPECT_EQ(bare.findChild<QLabel*>("contractsMessage")->text(), "Aucune entreprise.");
}

} // namespace
