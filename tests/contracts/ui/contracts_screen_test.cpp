#include "common/theme/zerya_theme.h"
#include "contracts/ui/contracts_screen.h"
#include "tests/contracts/contracts_world.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"

#include <QDialog>
#include <QFrame>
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
    ~ContractsScreenTest() override { delete screen; }

    void open(const QString& role = "tenant_admin", std::shared_ptr<cloud::DocumentStore> documents = nullptr)
    {
        ui::ContractsScreen::Deps deps;
        deps.user = user(role);
        deps.documents = documents ? documents : cloud.documents();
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
    QDialog* dialog() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "contractDeleteDialog" && top->isVisible())
                return static_cast<QDialog*>(top);
        return nullptr;
    }
    void seed()
    {
        const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-3);
        put("contracts/a", contract("CT100", "Éléphant Bleu", "sent", base));
        QVariantMap signedOne = contract("CT200", "Kin Bois", "signed", base.addSecs(60));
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
    delete screen;
    screen = nullptr;

    auto refusing = std::make_shared<test::ContractsRefusingDeletes>(cloud.documents());
    open("tenant_admin", refusing);
    QToolButton* bin =
        screen->findChild<QWidget*>("contractsPending")->findChildren<QToolButton*>("contractRowDelete").first();
    bin->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->findChild<QLabel*>("contractDeleteText")->text(),
              "Le lien de signature cessera de fonctionner et le client ne pourra plus signer. Cette action est "
              "définitive.");
    dialog()->findChild<QPushButton*>("contractDeleteConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return ui::SnackBar::current(&host) != nullptr; }));
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(read("contracts/c").exists);
}

TEST_F(ContractsScreenTest, DeletingTheOnlySignedContractEmptiesItsTab)
{
    seed();
    open();
    screen->findChild<QTabBar*>("contractsTabs")->setCurrentIndex(1);
    screen->findChild<QWidget*>("contractsSigned")->findChild<QToolButton*>("contractRowDelete")->click();
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    EXPECT_TRUE(dialog()->findChild<QLabel*>("contractDeleteText")->text().startsWith("Ce contrat est SIGNÉ."));
    dialog()->findChild<QPushButton*>("contractDeleteConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return numbers(true).isEmpty(); }));
    EXPECT_FALSE(read("contracts/b").exists);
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

    ui::ContractsScreen::Deps none;
    ui::ContractsScreen bare(std::move(none), &host);
    EXPECT_EQ(bare.findChild<QLabel*>("contractsMessage")->text(), "Aucune entreprise.");
}

// On a wide list each fact of a contract stands in its own column, at the
// same place on every row; on a narrow one they share the grey line.
TEST_F(ContractsScreenTest, FactsStandInColumnsOnAWideList)
{
    seed();
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false);
    open();
    const auto xs = [&](const char* name) {
        QList<int> out;
        for (QLabel* fact : screen->findChildren<QLabel*>(name))
            if (fact->isVisibleTo(screen))
                out << fact->mapTo(screen, QPoint()).x();
        return out;
    };
    for (const auto& [width, wide] : QList<std::pair<int, bool>>{{1400, true}, {700, false}}) {
        SCOPED_TRACE(width);
        screen->resize(width, 800);
        test::drainEvents();
        for (const char* fact : {"contractRowTemplate", "contractRowDate", "contractRowBy", "contractRowState"}) {
            const QList<int> at = xs(fact);
            if (!wide && fact != std::string_view("contractRowState")) {
                EXPECT_TRUE(at.isEmpty()) << fact;
                continue;
            }
            ASSERT_EQ(at.size(), 2) << fact;
            EXPECT_EQ(at[0], at[1]) << fact;
        }
        EXPECT_EQ(xs("contractRowSubtitle").size(), wide ? 0 : 2);
    }
    EXPECT_TRUE(xs("contractRowSigned").isEmpty()) << "no signature yet on the pending tab";
    test::shootWidget(screen, QStringLiteral("contracts_list"));
}

// The rows of an open list take the greys and lines of a new theme.
TEST_F(ContractsScreenTest, AThemeChangeReachesTheOpenList)
{
    seed();
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    ASSERT_NE(light.hint, dark.hint);
    ASSERT_NE(light.divider, dark.divider);
    theme::ZeryaTheme::apply(light, false);
    open();
    test::drainEvents();
    const auto looks = [&](const theme::ThemeData& t) {
        auto* subtitle = screen->findChild<QLabel*>("contractRowSubtitle");
        EXPECT_EQ(subtitle->palette().color(QPalette::WindowText), t.hint);
        EXPECT_EQ(subtitle->font().pixelSize(), theme::text::hint);
        EXPECT_EQ(screen->findChild<QLabel*>("contractRowDate")->palette().color(QPalette::WindowText), t.hint);
        bool line = false;
        for (QFrame* f : screen->findChildren<QFrame*>())
            line = line || (f->frameShape() == QFrame::HLine && f->styleSheet().contains(theme::css(t.divider)));
        EXPECT_TRUE(line);
    };
    looks(light);
    theme::ZeryaTheme::apply(dark, false);
    test::drainEvents();
    looks(dark);
    test::shootWidget(screen, QStringLiteral("contracts_list_dark"));
    theme::ZeryaTheme::apply(light, false);
}

} // namespace
