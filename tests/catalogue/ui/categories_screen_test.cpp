/*
 * Drives the categories screen inside a host widget: who may see it, how it fills itself from the
 * catalogue, its search, its editor and its switch. Tests write through the cloud, open the
 * screen, wait until it is ready with the expected number of categories, then compare both the
 * rows shown and the stored list. The editor runs as a coroutine that waits for its dialog, so a
 * test answers the dialog before awaiting the task.
 */
#include "catalogue/ui/categories_screen.h"

#include "catalogue/data/category_repository.h"
#include "tests/settings/settings_world.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zerya;
using models::ProductCategory;
using ui::CategoriesScreen;

namespace {

void categoriesType(QLineEdit* edit, const QString& text)
{
    // Needs some text: with an empty one no key is sent and the field keeps what it had.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Keeps the screen in a plain pointer, owned by the host widget. A test that deletes it has to
// open another before using the helpers.
class CategoriesScreenTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    CategoriesScreen* openScreen(std::optional<models::AppUser> who)
    {
        CategoriesScreen::Deps deps;
        deps.user = std::move(who);
        deps.documents = cloud.documents();
        screen = new CategoriesScreen(std::move(deps), &host);
        screen->resize(host.size());
        screen->show();
        return screen;
    }
    // The catalogue is read by name: items are named in the order added.
    void addItem(const QString& idCategorie, const QString& categoryName)
    {
        // Reading by name follows the order of adding up to nine items; "article 10" would sort
        // before "article 2".
        const QString name = QStringLiteral("article %1").arg(++m_items);
        test::await(cloud.documents()->collection("tenants/t1/catalog").add(
            {{"name", name}, {"idCategorie", idCategorie}, {"categoryName", categoryName}}));
    }
    QList<ProductCategory> stored()
    {
        return test::await(data::CategoryRepository("t1", cloud.documents()).fetch(true));
    }
    bool readyWith(int count)
    {
        // Waits for both conditions, since a screen can be ready while a category just saved has
        // not reached it yet.
        return test::waitUntil([&] { return screen->ready() && screen->categories().size() == count; });
    }
    QStringList rowNames() const
    {
        // In the order the rows are laid out.
        QStringList names;
        // Goes through the layout because the order in which child widgets were created need not
        // be the order shown. Layout entries without a widget, such as stretches, are skipped.
        QLayout* rows = screen->findChild<QWidget*>("categoriesRows")->layout();
        for (int i = 0; i < rows->count(); ++i)
            if (QWidget* row = rows->itemAt(i)->widget())
                names << row->findChild<QLabel*>("categoryName")->text();
        return names;
    }
    QString emptyText() const
    {
        // Expects the label to exist, so it is meant for a screen that shows the list and not the
        // notice.
        auto* l = screen->findChild<QLabel*>("categoriesEmpty");
        return l->isVisibleTo(screen) ? l->text() : QString();
    }
    QDialog* editor()
    {
        QDialog* found = nullptr;
        test::waitUntil([&] {
            // An editor closed earlier in the test may still be a child of the host, so only a
            // visible one is taken. Null means none opened in time.
            for (QDialog* d : host.findChildren<QDialog*>("categoryEditorDialog"))
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    CategoriesScreen* screen = nullptr;

private:
    int m_items = 0;
};

TEST_F(CategoriesScreenTest, AnotherUserSeesOnlyTheNoticeAndSeedsNothing)
{
    // An administrator opening the screen would turn this item into a category. The empty store at
    // the end therefore shows that another user's visit writes nothing.
    addItem("A", "Terminaux");
    openScreen(user("agent"));
    test::drainEvents();
    EXPECT_EQ(screen->findChild<QLabel*>("categoriesMessage")->text(),
              "Seul l'administrateur de l'entreprise tient cette liste.");
    EXPECT_EQ(screen->findChild<QWidget*>("categoriesAdd"), nullptr);
    test::drainEvents();
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(CategoriesScreenTest, OpeningCreatesTheCategoriesTheCatalogueUsesOnce)
{
    // Four items give two categories. Code A appears twice and keeps the name read last,
    // "Terminaux de paiement"; code B has no name and becomes "Catégorie B"; the item without a
    // code gives nothing.
    addItem("A", "Terminaux");
    addItem("B", "");
    addItem("A", "Terminaux de paiement");
    addItem("", "Sans code");
    openScreen(user());
    ASSERT_TRUE(readyWith(2));
    EXPECT_EQ(screen->notice(), "2 catégorie(s) reprises du catalogue existant.");
    auto* notice = screen->findChild<QLabel*>("categoriesNotice");
    EXPECT_TRUE(notice->isVisibleTo(screen));
    ASSERT_TRUE(test::waitUntil([&] { return rowNames().size() == 2; }));
    EXPECT_EQ(rowNames(), (QStringList{"Terminaux de paiement", "Catégorie B"}));
    delete screen;

    // On the second opening the categories already exist, so none is created and the notice stays
    // empty and hidden.
    openScreen(user());
    ASSERT_TRUE(readyWith(2));
    EXPECT_EQ(screen->notice(), "");
    EXPECT_FALSE(screen->findChild<QLabel*>("categoriesNotice")->isVisibleTo(screen));
}

TEST_F(CategoriesScreenTest, SearchShowsFromTheSeventhCategoryAndFindsCodesToo)
{
    // Codes run from 1000 to 1005, so the search for "1003" further down can only mean "Famille
    // 3".
    data::CategoryRepository repository("t1", cloud.documents());
    for (int i = 0; i < 6; ++i)
        test::await(repository.save({QString::number(1000 + i), QStringLiteral("Famille %1").arg(i), true, i}));
    openScreen(user());
    ASSERT_TRUE(readyWith(6));
    auto* search = screen->findChild<ui::ZeryaSearchField*>("categoriesSearch");
    EXPECT_FALSE(search->isVisibleTo(screen));
    // Saved behind the open screen's back: the seventh category has to arrive by itself and bring
    // the search field with it.
    test::await(repository.save({"555", "Élevage", true, 9}));
    ASSERT_TRUE(readyWith(7));
    EXPECT_TRUE(search->isVisibleTo(screen));

    // Neither capitals nor accents count: "ELEVAGE" finds "Élevage".
    categoriesType(search->lineEdit(), "ELEVAGE");
    EXPECT_EQ(rowNames(), QStringList{"Élevage"});
    categoriesType(search->lineEdit(), "1003");
    EXPECT_EQ(rowNames(), QStringList{"Famille 3"});
    categoriesType(search->lineEdit(), "rien");
    EXPECT_TRUE(rowNames().isEmpty());
    EXPECT_EQ(emptyText(), "Aucune catégorie ne correspond à « rien ».");
}

TEST_F(CategoriesScreenTest, TheEditorAddsAfterTheOthersAndRenamesInPlace)
{
    openScreen(user());
    // An empty list looks like no list yet: wait for the empty text itself.
    const QString empty = QStringLiteral("Aucune catégorie pour le moment.\nAjoutez-en une : elle sera proposée dès "
                                         "la prochaine référence enregistrée.");
    EXPECT_TRUE(test::waitUntil([&] { return screen->ready() && emptyText() == empty; })) << emptyText().toStdString();

    // A blank name writes nothing.
    QCoro::Task<void> adding = screen->editCategory(std::nullopt);
    QDialog* dialog = editor();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("categoryEditorName")->setText("   ");
    dialog->findChild<QPushButton*>("categoryEditorConfirm")->click();
    // The task ends normally on a blank name, and the store is still empty afterwards.
    test::await(std::move(adding));
    EXPECT_TRUE(stored().isEmpty());

    adding = screen->editCategory(std::nullopt);
    dialog = editor();
    EXPECT_EQ(dialog->findChild<QPushButton*>("categoryEditorConfirm")->text(), "Ajouter");
    dialog->findChild<QLineEdit*>("categoryEditorName")->setText("  Pose ");
    dialog->findChild<QPushButton*>("categoryEditorConfirm")->click();
    test::await(std::move(adding));
    QList<ProductCategory> all = stored();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].name, "Pose");
    // The first category added by hand gets 900. The same figure is expected after the rename
    // below, which must change neither the place nor the identifier.
    EXPECT_EQ(all[0].order, 900);
    EXPECT_EQ(all[0].id.size(), 12);
    ASSERT_TRUE(readyWith(1));

    QCoro::Task<void> renaming = screen->editCategory(all[0]);
    dialog = editor();
    EXPECT_NE(dialog->findChild<QLabel*>("categoryEditorNote"), nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("categoryEditorName")->text(), "Pose");
    dialog->findChild<QLineEdit*>("categoryEditorName")->setText("Pose murale");
    dialog->findChild<QPushButton*>("categoryEditorConfirm")->click();
    test::await(std::move(renaming));
    const QList<ProductCategory> renamed = stored();
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(renamed[0].id, all[0].id);
    EXPECT_EQ(renamed[0].name, "Pose murale");
    EXPECT_EQ(renamed[0].order, 900);
}

TEST_F(CategoriesScreenTest, EnterAddsAndAnotherSpellingOfANameIsThatCategory)
{
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return screen->ready(); }));
    // Runs one whole addition with the keyboard: opens the editor, types, presses Enter and awaits
    // the task. An assertion that fails in here leaves only the lambda, not the test.
    const auto typeAndEnter = [&](const QString& name) {
        QCoro::Task<void> adding = screen->editCategory(std::nullopt);
        QDialog* dialog = editor();
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>("categoryEditorName");
        field->setText(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // The dialog may delete itself on closing, so it is followed through a guarded pointer
        // that then turns null.
        const QPointer<QDialog> shown(dialog);
        const bool closed = test::waitUntil([&] { return !shown || !shown->isVisible(); });
        // If Enter did nothing the dialog is closed by hand; otherwise the await below would have
        // no end.
        if (!closed)
            shown->reject();
        EXPECT_TRUE(closed) << "Enter confirms";
        test::await(std::move(adding));
    };
    typeAndEnter("Hygiène");
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].name, "Hygiène");

    // Each variant differs from "Hygiène" by case, blanks or accent. None adds a category, and the
    // first spelling is kept.
    for (const QString& other : {QStringLiteral("hygiène"), QStringLiteral(" HYGIENE "), QStringLiteral("hygiene")}) {
        SCOPED_TRACE(other.toStdString());
        typeAndEnter(other);
        ASSERT_EQ(stored().size(), 1);
        EXPECT_EQ(stored()[0].name, "Hygiène");
        ASSERT_NE(ui::SnackBar::current(screen), nullptr);
        EXPECT_EQ(ui::SnackBar::current(screen)->message(), "La catégorie « Hygiène » existe déjà : elle est reprise.");
    }
    // Sharing the first word is not enough: a longer name is a category of its own.
    typeAndEnter("Hygiène bébé");
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(CategoriesScreenTest, TheSwitchWithdrawsAndAFailureShowsInRed)
{
    test::await(data::CategoryRepository("t1", cloud.documents()).save({"A", "Terminaux", true, 0}));
    openScreen(user());
    ASSERT_TRUE(readyWith(1));
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChild<QCheckBox*>("categorySwitch") != nullptr; }));
    screen->findChild<QCheckBox*>("categorySwitch")->click();
    // value(0) gives a default category when the list is empty, so the wait cannot read past its
    // end.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->categories().value(0).active; }));
    ASSERT_TRUE(test::waitUntil([&] {
        // Looked up on each try, because the row may be rebuilt when its category changes.
        auto* subtitle = screen->findChild<QLabel*>("categorySubtitle");
        return subtitle && subtitle->text() == "Retirée des listes · code A";
    }));

    cloud.faults()->refuse("permission-denied", "tenants/t1/categories");
    // Awaited directly, so the failure message is in place when the bar is read.
    test::await(screen->setActive(screen->categories().value(0), true));
    const ui::SnackBar* bar = ui::SnackBar::current(&host);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), ui::SnackKind::Failure);
    EXPECT_TRUE(bar->message().contains("permission-denied")) << bar->message().toStdString();
}

} // namespace
