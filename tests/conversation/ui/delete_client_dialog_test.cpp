/*
 * Drives the client deletion dialog through its widgets and checks the answer it hands back. A
 * fake server replies to the inventory call; the fixture asks for the deletion and waits until
 * that inventory is in. A test then reads widgets by object name, types the confirmation word,
 * presses a button, and only afterwards awaits the pending task for the choice. The last two tests
 * need neither window nor server: they call the static functions that turn a count into display
 * lines and an ISO date into a French one.
 */
#include "conversation/ui/delete_client_dialog.h"

#include "common/cloud/callable_client.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>

using namespace zerya;
using test::await;
using test::FakeFunctionsServer;
using test::waitUntil;
using ui::DeleteClientChoice;
using ui::DeleteClientDialog;
using Line = DeleteClientDialog::Line;
using Style = Line::Style;
using Reply = FakeFunctionsServer::Reply;

namespace {

class DeleteClientDialogTest : public ::testing::Test {
protected:
    DeleteClientDialogTest()
    {
        // Default inventory, for a client with one table. A test that wants another reply
        // registers it before open(), because opening the dialog is what sends the call.
        server.on("countClientData", [](const FakeFunctionsServer::Request&) {
            return Reply::ok(QVariantMap{{"idm", "77"}, {"messages", 4}, {"total", 5},
                                         {"tables", QVariantList{QVariantMap{{"table", "ventes"}, {"deleted", 5}}}}});
        });
        host.resize(900, 800);
        host.show();
    }
    ~DeleteClientDialogTest() override
    {
        // Some tests end with the dialog still unanswered. It is closed here and the events
        // drained while the server, host and task still exist, since a destructor's body runs
        // before the members are destroyed.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &host && top->isVisible())
                top->close();
        test::drainEvents();
    }

    // Returns void because ASSERT_* leaves the function with a bare return. On success the
    // inventory reply has been handled, so the caller can read its lines at once.
    void open(const QString& idm)
    {
        data::ContactRepository contacts{data::CallableClient(server.url(), nullptr)};
        // A QCoro task starts running as soon as it is created, so the dialog comes up without
        // being awaited. The unfinished task is kept for the test to await once it has answered.
        asked.emplace(DeleteClientDialog::ask(&host, QStringLiteral("Ben"), idm, QStringLiteral("243811111"), contacts));
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (!dialog && top != &host && top->isVisible())
                    dialog = top->findChild<DeleteClientDialog*>();
            return dialog != nullptr;
        });
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !dialog->loading(); }));
    }
    template<class W>
    W* child(const QString& name) const
    {
        // Null when no child has this name and type; one test relies on that to show that the
        // purge box was never built.
        return dialog->findChild<W*>(name);
    }
    QPushButton* confirmButton() const { return child<QPushButton>(QStringLiteral("deleteClientConfirmButton")); }
    void type(const QString& text) { child<QLineEdit>(QStringLiteral("deleteClientConfirm"))->setText(text); }
    // Labels without text are dropped. A table row is two labels, so 5 rows deleted from ventes
    // read back as "ventes" then "5".
    QStringList inventoryTexts() const
    {
        QStringList out;
        for (QLabel* label : child<QWidget>(QStringLiteral("deleteClientInventory"))->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                out << label->text();
        return out;
    }

    FakeFunctionsServer server;
    QWidget host;
    // Members are destroyed last to first, so the task goes before the host it was given and
    // before the server.
    std::optional<QCoro::Task<std::optional<DeleteClientChoice>>> asked;
    DeleteClientDialog* dialog = nullptr;
};

} // namespace

TEST_F(DeleteClientDialogTest, WithDosraAccountPurgeIsOfferedAndTicked)
{
    open(QStringLiteral(" 77 "));
    // value(0) gives an empty request if none arrived, so the test fails on the comparison instead
    // of reading out of range.
    EXPECT_EQ(server.requests().value(0).data.toMap().value("conversationId"), "243811111");
    EXPECT_EQ(inventoryTexts(), (QStringList{"Ce qui sera effacé", "• Zerya : la conversation et 4 message(s)",
                                             "5 enregistrement(s) MySQL, dans 1 table(s) :", "ventes", "5"}));
    EXPECT_EQ(child<QLabel>(QStringLiteral("deleteClientQuestion"))->text(),
              QStringLiteral("Supprimer définitivement Ben ? La conversation et tous ses messages seront effacés."));
    auto* purge = child<QCheckBox>(QStringLiteral("deleteClientPurge"));
    ASSERT_NE(purge, nullptr);
    EXPECT_TRUE(purge->isChecked());
    EXPECT_TRUE(child<QCheckBox>(QStringLiteral("deleteClientNotify"))->isChecked());
    EXPECT_FALSE(child<QLabel>(QStringLiteral("deleteClientWarning"))->isHidden());
    EXPECT_EQ(confirmButton()->text(), QStringLiteral("Tout supprimer"));

    // Only the word, in any case and with spaces around, arms the button.
    const struct {
        const char* typed;
        bool armed;
    } words[] = {{"", false}, {"SUPPRIME", false}, {"supprimer ", true}, {"  SuPpRiMeR", true}, {"SUPPRIMERS", false}};
    for (const auto& w : words) {
        type(QString::fromLatin1(w.typed));
        EXPECT_EQ(confirmButton()->isEnabled(), w.armed) << w.typed;
    }

    purge->setChecked(false);
    EXPECT_EQ(confirmButton()->text(), QStringLiteral("Supprimer"));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("deleteClientWarning"))->isHidden());
    child<QCheckBox>(QStringLiteral("deleteClientNotify"))->setChecked(false);
    // The last word tried above left the button disabled, and click() does nothing on a disabled
    // button, so the word is typed again.
    type(QStringLiteral("supprimer"));
    confirmButton()->click();
    // The notification comes first in the choice and the purge second; both boxes were unticked.
    EXPECT_EQ(await(std::move(*asked)), (DeleteClientChoice{false, false}));
}

TEST_F(DeleteClientDialogTest, WithoutDosraAccountOnlyTheConversationGoes)
{
    // An idm made of spaces counts as no account: the purge box is not built at all, while the
    // warning label exists but stays hidden.
    open(QStringLiteral("  "));
    EXPECT_EQ(child<QCheckBox>(QStringLiteral("deleteClientPurge")), nullptr);
    EXPECT_EQ(child<QLabel>(QStringLiteral("deleteClientNoDosra"))->text(),
              QStringLiteral("Aucun compte Dosra rattaché — seule la conversation Zerya sera supprimée."));
    EXPECT_TRUE(child<QLabel>(QStringLiteral("deleteClientWarning"))->isHidden());
    EXPECT_EQ(confirmButton()->text(), QStringLiteral("Supprimer"));
    EXPECT_FALSE(confirmButton()->isEnabled());
    type(QStringLiteral("SUPPRIMER"));
    confirmButton()->click();
    EXPECT_EQ(await(std::move(*asked)), (DeleteClientChoice{true, false}));
}

TEST_F(DeleteClientDialogTest, TheConfirmationFieldShowsWholeOnceTheInventoryIsIn)
{
    open(QStringLiteral("77"));
    auto* confirm = child<QLineEdit>(QStringLiteral("deleteClientConfirm"));
    for (const int width : {1400, 700}) {
        host.resize(width, 900);
        // The dialog's own scroll area asks for its content's whole height,
        // the confirmation field included, once the inventory has come: the
        // sheet then opens showing it.
        const auto asksForAll = [&] {
            // Climbs from the field to the nearest scroll area that is not the sheet's own. With
            // the field's top at 500 and a height of 40, that area has to ask for at least 540.
            // mapTo() needs an ancestor of the field, which the area's content widget is.
            for (QWidget* up = confirm->parentWidget(); up; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() &&
                                                                  area->objectName() != u"zeryaSheetScroll")
                    return area->sizeHint().height() >=
                           confirm->mapTo(area->widget(), QPoint()).y() + confirm->height();
            return false;
        };
        // The resize reaches the layouts through the event loop, so the condition is polled rather
        // than read once.
        EXPECT_TRUE(test::waitUntil(asksForAll)) << width;
    }
    test::shootWidget(dialog->window(), QStringLiteral("delete-client-dialog"));
}

TEST_F(DeleteClientDialogTest, CancelAnswersNothing)
{
    open(QStringLiteral("77"));
    // The armed button shows that typing the word confirms nothing by itself: cancelling still
    // yields no choice.
    type(QStringLiteral("SUPPRIMER"));
    child<QPushButton>(QStringLiteral("deleteClientCancel"))->click();
    EXPECT_EQ(await(std::move(*asked)), std::nullopt);
}

TEST_F(DeleteClientDialogTest, AFailedInventoryIsShownAndDoesNotBlockTheDeletion)
{
    server.on("countClientData", [](const FakeFunctionsServer::Request&) {
        return Reply::error("UNAVAILABLE", "Base Dosra injoignable.", 503);
    });
    open(QStringLiteral("77"));
    EXPECT_EQ(inventoryTexts(), QStringList{"Inventaire indisponible : Base Dosra injoignable."});
    type(QStringLiteral("SUPPRIMER"));
    EXPECT_TRUE(confirmButton()->isEnabled());
    confirmButton()->click();
    // The purge stays offered and ticked because it depends on the idm, not on the inventory
    // having been read.
    EXPECT_EQ(await(std::move(*asked)), (DeleteClientChoice{true, true}));
}

TEST_F(DeleteClientDialogTest, AMalformedInventoryIsShownWithItsError)
{
    server.on("countClientData", [](const FakeFunctionsServer::Request&) {
        // A list where a number belongs. Only the prefix and the presence of some detail after it
        // are checked, not the detail's wording.
        return Reply::ok(QVariantMap{{"messages", QVariantList{1, 2}}});
    });
    open(QStringLiteral("77"));
    const QStringList texts = inventoryTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Inventaire indisponible : "))) << texts[0].toStdString();
    EXPECT_GT(texts[0].size(), QStringLiteral("Inventaire indisponible : ").size());
}

TEST(DeleteClientInventory, Lines)
{
    // Without an idm, the 40 rows and their table are left out even though the count carries them.
    data::ClientDataCount none;
    none.messages = 2;
    none.total = 40;
    none.tables = {{"ventes", 40}};
    EXPECT_EQ(DeleteClientDialog::inventoryLines(none),
              (QList<Line>{{"Ce qui sera effacé", Style::Title}, {"• Zerya : la conversation et 2 message(s)"}}));

    data::ClientDataCount full;
    full.idm = "77";
    full.messages = 12;
    full.total = 210;
    full.finAbonnement = "2026-09-30";
    full.tindarRows = 1;
    for (int i = 1; i <= 20; ++i)
        full.tables.append({QStringLiteral("table_%1").arg(i), i});
    const QList<Line> lines = DeleteClientDialog::inventoryLines(full);
    // Title and Zerya line, subscription and tindar lines, the MySQL heading, 12 tables, then the
    // remainder: 18 lines. Tables therefore fill indexes 5 to 16, and 20 - 12 leaves 8 for the
    // last line.
    ASSERT_EQ(lines.size(), 2 + 2 + 1 + 12 + 1);
    EXPECT_EQ(lines[2], Line{"• Abonnement en cours jusqu'au 30/09/2026"});
    EXPECT_EQ(lines[3], Line{"• tindar.abonnement : 1 ligne(s)"});
    EXPECT_EQ(lines[4], Line{"210 enregistrement(s) MySQL, dans 20 table(s) :"});
    EXPECT_EQ(lines[5], (Line{"table_1", Style::Table, 1}));
    EXPECT_EQ(lines[16], (Line{"table_12", Style::Table, 12}));
    EXPECT_EQ(lines.last(), Line{"… et 8 autre(s) table(s)."});

    // An unreadable end date is shown as it came, and a tindar error takes the place of the row
    // count, so the 3 never appears. The MySQL heading stays even with no table.
    data::ClientDataCount unreachable;
    unreachable.idm = "77";
    unreachable.finAbonnement = "bientôt";
    unreachable.tindarRows = 3;
    unreachable.tindarError = "timeout";
    EXPECT_EQ(DeleteClientDialog::inventoryLines(unreachable).mid(2),
              (QList<Line>{{"• Abonnement en cours jusqu'au bientôt"},
                           {"• Base tindar injoignable : timeout", Style::Error},
                           {"0 enregistrement(s) MySQL, dans 0 table(s) :"}}));

    // With nothing but an idm, one sentence replaces the heading of zeros seen just above. mid(2)
    // skips the title and the Zerya line.
    data::ClientDataCount nothing;
    nothing.idm = "77";
    EXPECT_EQ(DeleteClientDialog::inventoryLines(nothing).mid(2),
              QList<Line>{{"Aucune donnée MySQL rattachée à l'idm 77."}});
}

TEST(DeleteClientInventory, FrenchDates)
{
    EXPECT_EQ(DeleteClientDialog::frDate("2026-03-05"), "05/03/2026");
    // The time part is dropped; text that is not a full date comes back unchanged.
    EXPECT_EQ(DeleteClientDialog::frDate("2026-03-05T10:00:00Z"), "05/03/2026");
    EXPECT_EQ(DeleteClientDialog::frDate("31/12"), "31/12");
    EXPECT_EQ(DeleteClientDialog::frDate(""), "");
}
