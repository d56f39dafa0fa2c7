/*
 * Checks the catalogue's card texts and list model on their own, then drives the real screen
 * inside a host widget. The fixture writes documents under tenants/t1, opens the screen on the
 * same cloud, and tests wait until the model has caught up before they click, type or call the
 * screen's coroutines. Results are read back from the server, from the media store, or from the
 * recorded function calls. A task begun by an edit, a deletion or an import waits for its dialog,
 * so a test finds the dialog, answers it, and only then awaits the task. The photo tests extend
 * the fixture with an item that already has a stored picture.
 */
#include "catalogue/ui/catalog_screen.h"

#include "catalogue/data/category_repository.h"
#include "catalogue/ui/catalog_list.h"
#include "common/cloud/storage_media.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "tests/settings/settings_world.h"
#include "tests/support/widget_shots.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace zerya;
using models::CatalogItem;
using ui::CatalogCardDelegate;
using ui::CatalogListModel;
using ui::CatalogScreen;
using ui::ItemForm;

namespace {

// Leaves the remaining fields at their defaults, the identifier and the name among them. A test
// that tells items apart sets the id afterwards, as the model test does with "a" and "b".
CatalogItem catalogScreenItem(const QString& nature, double pv, qint64 qte, bool inCrm, const QString& barcode)
{
    CatalogItem i;
    i.nature = nature;
    i.pv = pv;
    i.qte = qte;
    i.inCrm = inCrm;
    i.barcode = barcode;
    return i;
}

// Types into a field as a person would, replacing what it holds.
void catalogType(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    // Clicking the keys of an empty text sends no key at all, so the field would keep its old
    // content. Backspace on the selection clears it and makes the field report the change, which
    // the last case of the search test needs to get the full list back.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

TEST(CatalogScreenTexts, CardSummary)
{
    // The rows pin which parts a summary has. A whole price loses its decimals while 12.5 is
    // written 12,50; a product with no stock says nothing of it; a service hides its quantity even
    // when it is 9. The Dosra mark and the barcode appear only where they are set.
    const struct {
        CatalogItem item;
        QString summary;
    } cases[] = {
        {catalogScreenItem("produit", 1500, 0, false, ""), "Produit · 1 500 USD"},
        {catalogScreenItem("produit", 12.5, 3, true, "123"), "Produit · 12,50 USD · stock 3 · Dosra · 123"},
        {catalogScreenItem("service", 40, 9, false, ""), "Service · 40 USD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CatalogListModel::summaryOf(c.item), c.summary);
}

TEST(CatalogScreenTexts, DosraCounts)
{
    // An absent count reads as zero: an empty answer means nothing was created, which has a
    // sentence of its own. The part about items already present is added only when some were
    // skipped.
    EXPECT_EQ(CatalogScreen::exportMessage({}), "Rien à ajouter : tout existe déjà dans Dosra.");
    EXPECT_EQ(CatalogScreen::exportMessage({{"created", 3}}), "3 référence(s) créée(s) dans Dosra.");
    EXPECT_EQ(CatalogScreen::exportMessage({{"created", 3}, {"skipped", 2}}),
              "3 référence(s) créée(s) dans Dosra, 2 déjà présente(s).");
    // Unlike the export, an import states both counts even when they are zero. Only the part about
    // missing barcodes depends on its count.
    EXPECT_EQ(CatalogScreen::importMessage({}), "0 ajoutée(s), 0 mise(s) à jour.");
    EXPECT_EQ(CatalogScreen::importMessage({{"created", 1}, {"updated", 4}, {"skipped", 2}}),
              "1 ajoutée(s), 4 mise(s) à jour, 2 sans code-barres ignorée(s).");
}

TEST(CatalogListModelRules, RowsAndFlagsFollowTheirSources)
{
    CatalogListModel model;
    // Attached while the model is still empty, so that it watches each later change of rows. In
    // fatal mode a broken model rule stops the run at once instead of leaving a wrong row to be
    // found later.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    CatalogItem a = catalogScreenItem("produit", 10, 0, false, "");
    a.id = QStringLiteral("a");
    CatalogItem b = catalogScreenItem("service", 5, 0, false, "");
    b.id = QStringLiteral("b");
    model.setItems({a, b});
    model.setOnlineIds({QStringLiteral("b")});
    // The blanks around the identifier are deliberate: row "a" must still be recognised as the ad
    // product.
    model.setAdProductId(QStringLiteral(" a "));
    EXPECT_TRUE(model.index(0).data(CatalogListModel::AdRole).toBool());
    EXPECT_FALSE(model.index(0).data(CatalogListModel::OnlineRole).toBool());
    EXPECT_TRUE(model.index(1).data(CatalogListModel::OnlineRole).toBool());
    // An item not yet saved has an empty identifier and must not pass for the ad product.
    EXPECT_FALSE(model.isAdProduct(QString()));
    // Only the rows are emptied here: the online list and the ad identifier still name items that
    // are gone, and the model has to accept that.
    model.setItems({});
    EXPECT_EQ(model.rowCount(), 0);
}

// Holds one screen at a time in a plain pointer. The host widget owns the screen as its Qt parent,
// so tests need not delete it; one that does must open another before using a helper, because the
// pointer is not reset.
class CatalogScreenTest : public ::testing::Test, protected test::SettingsWorld {
protected:
    // Passing no user stands for nobody signed in. The form options travel through the screen to
    // the item form, which is how the photo tests supply a picture without a file dialog.
    CatalogScreen* openScreen(std::optional<models::AppUser> who, ItemForm::Options form = {})
    {
        CatalogScreen::Deps deps;
        deps.user = std::move(who);
        deps.documents = cloud.documents();
        deps.formOptions = std::move(form);
        screen = new CatalogScreen(std::move(deps), &host);
        // Layout, visibility and click positions are all measured later, so the screen needs a
        // real size and must be shown before a test goes on.
        screen->resize(host.size());
        screen->show();
        return screen;
    }
    // Writes the raw document and not a full item, so a test can leave fields out and see how the
    // screen reads what is missing. Returns the identifier the store gave it.
    QString addItem(const QString& name, QVariantMap more = {})
    {
        more.insert("name", name);
        // Keeps a price given by the caller and falls back to 10: with {"pv", 1250} the stored
        // price is 1250, without it 10.
        more.insert("pv", more.value("pv", 10));
        auto ref = test::await(cloud.documents()->collection("tenants/t1/catalog").add(more));
        return ref.id();
    }
    void addCategory(const QString& id, const QString& name)
    {
        test::await(data::CategoryRepository("t1", cloud.documents()).save({id, name, true, 0}));
    }
    cloud::DocumentSnapshot read(const QString& path)
    {
        // Asks the server rather than a local copy, so the assertion is about what was really
        // stored. The path is relative to the tenant, as in "catalog/" followed by an id.
        return test::await(cloud.documents()->doc("tenants/t1/" + path).get(cloud::Source::Server));
    }
    QStringList shownNames() const
    {
        // Reads the model's current items in their order, so an active search narrows this list
        // too.
        QStringList names;
        for (const CatalogItem& i : screen->model()->items())
            names << i.name;
        return names;
    }
    QString centreText() const
    {
        // A missing label and a hidden one both give an empty text. Tests can therefore wait for
        // the message to appear by waiting for a text that is not empty.
        auto* l = screen->findChild<QLabel*>("catalogEmpty");
        return l && l->isVisible() ? l->text() : QString();
    }
    QString snack() const
    {
        // Looks on the host, not on the screen, and gives an empty text when no bar is showing. A
        // test can thus also check that nothing was announced.
        const ui::SnackBar* bar = ui::SnackBar::current(&host);
        return bar && bar->isVisible() ? bar->message() : QString();
    }
    QDialog* dialog(const QString& name)
    {
        QDialog* found = nullptr;
        // The dialog may open only after some asynchronous work, hence the wait. If none shows up
        // in time the result is null, so callers assert on it before reaching into it.
        test::waitUntil([&] {
            // A dialog that was closed can still be a child of the host for a while. Only a
            // visible one counts, which matters when the same question is asked twice in a test.
            for (QDialog* d : host.findChildren<QDialog*>(name))
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    // Clicks a card's button as a person would.
    void clickButton(int row, CatalogCardDelegate::Button button)
    {
        // The card's buttons are painted by the delegate and are not widgets, so the point to
        // click is computed with the delegate's own geometry. visualRect gives viewport
        // coordinates, which is why the click goes to the viewport and not to the view. The row
        // has to be scrolled into sight.
        QListView* view = screen->listView();
        const QModelIndex index = screen->model()->index(row);
        const QRect card = CatalogCardDelegate::cardRect(view->visualRect(index), index, view->font());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CatalogCardDelegate::buttonRect(card, button).center());
    }
    // The check answers with an optional: no answer is read as not stored.
    bool stored(const QString& url) { return test::await(services::mediaExiste(url)).value_or(false); }
    QString upload(const QString& name)
    {
        return test::await(services::uploadConfigMedia(QByteArray("img"), name, "catalogue", "image/png", "t1"));
    }
    ItemForm* openForm(QCoro::Task<void>& editing, std::optional<CatalogItem> item)
    {
        // Starts the edit and hands its task to the caller, who must answer the form before
        // awaiting it; awaited first, it would wait for a form that nobody closes. No item means a
        // new one.
        editing = screen->edit(std::move(item));
        return openedSheet<ItemForm>();
    }

    CatalogScreen* screen = nullptr;
};

TEST_F(CatalogScreenTest, OnlyAnAdministratorSeesTheCatalogue)
{
    // With an item in the catalogue, the missing list below comes from the user's role and not
    // from there being nothing to show.
    addItem("Terminal", {{"pa", 80}});
    openScreen(user("agent"));
    auto* message = screen->findChild<QLabel*>("catalogMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Seul l'administrateur de l'entreprise tient cette liste.");
    // The list and the menu must not exist at all, which is stricter than being hidden.
    EXPECT_EQ(screen->findChild<QListView*>("catalogList"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("catalogMenu"), nullptr);
    // Removed before the next one opens, so that the lookups below cannot land on the first
    // screen's widgets.
    delete screen;

    models::AppUser homeless = user();
    homeless.tenantId.clear();
    openScreen(homeless);
    EXPECT_EQ(screen->findChild<QLabel*>("catalogMessage")->text(), "Aucune entreprise.");
}

TEST_F(CatalogScreenTest, SearchFiltersInLowerCaseAndSaysWhatMatchedNothing)
{
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return !centreText().isEmpty(); }));
    EXPECT_EQ(centreText(), "Aucun produit.\nAjoutez ce que vos techniciens vendent : le prix qu'ils verront sur le "
                            "terrain vient d'ici.");

    // Each item can be found by a different field: a barcode, a name, a category code. "Pose
    // murale" is inactive and is still expected in the list.
    addItem("Terminal A920", {{"barcode", "555"}});
    addItem("Pose murale", {{"active", false}});
    addItem("Abonnement", {{"idCategorie", "777"}});
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 3; }));
    // The order is by name and not by time of creation: the item added last comes first.
    EXPECT_EQ(shownNames(), (QStringList{"Abonnement", "Pose murale", "Terminal A920"}));

    auto* search = screen->findChild<ui::ZeryaSearchField*>("catalogSearch")->lineEdit();
    // The first case shows that blanks and capitals are ignored, the next two that a barcode and a
    // category code match as well as a name. Emptying the field brings the three items back.
    const struct {
        QString typed;
        QStringList shown;
    } cases[] = {
        {"  TERM ", {"Terminal A920"}}, {"555", {"Terminal A920"}}, {"777", {"Abonnement"}}, {"", {"Abonnement", "Pose murale", "Terminal A920"}},
    };
    for (const auto& c : cases) {
        catalogType(search, c.typed);
        EXPECT_EQ(shownNames(), c.shown) << c.typed.toStdString();
    }
    catalogType(search, "  XYZ ");
    // The query is kept trimmed and in lower case, and the message quotes that form rather than
    // what was typed.
    EXPECT_EQ(screen->query(), "xyz");
    EXPECT_EQ(centreText(), "Aucune référence ne correspond à « xyz ».");
}

// A change of look made while the catalogue is open reaches its banner and
// its message.
TEST_F(CatalogScreenTest, AThemeChangeReachesTheOpenScreen)
{
    const theme::ThemeData light = theme::ZeryaTheme::light(QColor());
    const theme::ThemeData dark = theme::ZeryaTheme::dark(QColor());
    // If the two looks shared these colours, the checks after the switch would pass even with
    // nothing updated.
    ASSERT_NE(light.hint, dark.hint);
    ASSERT_NE(light.primaryContainer, dark.primaryContainer);
    // The theme belongs to the whole application, so the starting look is set here, before the
    // screen is built, and put back at the end for the tests that follow.
    theme::ZeryaTheme::apply(light, false);
    addItem("Terminal");
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 1; }));
    // No item matches "xyz", which brings up the centre message whose colour is checked.
    catalogType(screen->findChild<ui::ZeryaSearchField*>("catalogSearch")->lineEdit(), "xyz");
    ASSERT_FALSE(centreText().isEmpty());

    // The banner takes its colour from a style sheet and the message from its palette, so each is
    // read in its own way. Widgets are looked up again on each call.
    const auto looks = [&](const theme::ThemeData& t) {
        auto* banner = screen->findChild<QWidget*>("catalogBanner");
        EXPECT_TRUE(banner->styleSheet().contains(theme::css(t.primaryContainer))) << banner->styleSheet().toStdString();
        EXPECT_EQ(screen->findChild<QLabel*>("catalogEmpty")->palette().color(QPalette::WindowText), t.hint);
    };
    looks(light);
    theme::ZeryaTheme::apply(dark, false);
    // Lets the open screen handle the change before its colours are read again.
    test::drainEvents();
    looks(dark);
    theme::ZeryaTheme::apply(light, false);
}

// On a wide list an item's type, price, stock and barcode stand in columns
// under their titles, at the same places on every card; on a narrow one
// they stay in the summary under the name.
TEST_F(CatalogScreenTest, AWideListShowsTheFactsInColumnsAndANarrowOneStacksThem)
{
    // The two items differ in type, price, stock, barcode and length of name. Columns that
    // depended on a card's content would therefore not line up.
    addItem("Terminal", {{"nature", "produit"}, {"qte", 4}, {"barcode", "555"}});
    addItem("Pose murale d'un terminal de paiement avec câblage", {{"nature", "service"}, {"pv", 1250}});
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 2; }));
    QListView* view = screen->listView();
    auto* header = screen->findChild<QWidget*>("catalogListHeader");
    ASSERT_NE(header, nullptr);
    const struct {
        int width;
        bool columns;
    } cases[] = {{1400, true}, {700, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        screen->resize(c.width, 800);
        ASSERT_TRUE(test::waitUntil([&] { return header->isVisible() == c.columns; }));
        // The list follows the resize a little later. At 1400 the viewport must pass 1320 before
        // the cards are measured; measured earlier, the rectangles would belong to the former
        // width.
        ASSERT_TRUE(test::waitUntil([&] { return view->viewport()->width() > c.width - 80; }));
        const auto layoutOf = [&](int row) {
            const QModelIndex index = screen->model()->index(row);
            return CatalogCardDelegate::rowLayout(CatalogCardDelegate::cardRect(view->visualRect(index), index, view->font()));
        };
        const ui::CatalogRowLayout first = layoutOf(0);
        const ui::CatalogRowLayout second = layoutOf(1);
        EXPECT_EQ(first.columns, c.columns);
        EXPECT_EQ(second.columns, c.columns);
        // Stacked cards have no columns to compare, so the narrow case ends once both cards agree
        // on the layout.
        if (!c.columns)
            continue;
        // Ties each title's object name to the rectangle it heads, through a pointer to member, so
        // one loop checks them all. The order of this list is also the expected order from left to
        // right.
        const std::initializer_list<std::pair<const char*, QRect ui::CatalogRowLayout::*>> columns{
            {"catalogColumnName", &ui::CatalogRowLayout::name},
            {"catalogColumnType", &ui::CatalogRowLayout::nature},
            {"catalogColumnPrice", &ui::CatalogRowLayout::price},
            {"catalogColumnStock", &ui::CatalogRowLayout::stock},
            {"catalogColumnCode", &ui::CatalogRowLayout::code}};
        // Starts below zero so that a first column at 0 is still accepted.
        int previous = -1;
        for (const auto& [title, part] : columns) {
            SCOPED_TRACE(title);
            const QRect column = first.*part;
            EXPECT_EQ(column.left(), (second.*part).left()) << "the same place on every card";
            EXPECT_GT(column.left(), previous) << "left to right";
            previous = column.left();
            auto* label = header->findChild<QLabel*>(title);
            ASSERT_NE(label, nullptr);
            // The title and the card live in different widgets, so both positions are brought into
            // the screen's coordinates before they are compared.
            EXPECT_EQ(label->mapTo(screen, QPoint(0, 0)).x(), view->viewport()->mapTo(screen, column.topLeft()).x());
            EXPECT_EQ(label->width(), column.width());
        }
        // The facts leave room for the card's buttons.
        EXPECT_LT(first.code.right(),
                  CatalogCardDelegate::buttonRect(view->visualRect(screen->model()->index(0)),
                                                  CatalogCardDelegate::AdButton)
                      .left());
    }
    // Taken after the loop, so the picture shows the last case, 700 wide.
    test::shootWidget(screen, QStringLiteral("catalog_screen"));
}

// A name far longer than its room is cut with "…": it never runs over the
// facts or the buttons, on a wide list or a narrow one.
TEST_F(CatalogScreenTest, AVeryLongNameIsElidedWithinItsRoom)
{
    // One name is a single word of 5000 letters with no place to break; the other has 4800
    // characters and a blank after each word. Cutting and wrapping are thus both put to the test.
    addItem(QString(5000, u'M'), {{"nature", "produit"}, {"qte", 4}, {"barcode", "555"}});
    addItem(QStringLiteral("Savon ").repeated(800), {{"nature", "service"}});
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 2; }));
    QListView* view = screen->listView();
    for (int width : {1400, 700}) {
        SCOPED_TRACE(width);
        screen->resize(width, 800);
        ASSERT_TRUE(test::waitUntil([&] { return view->viewport()->width() > width - 80; }));
        // Lines are measured in bold, the wider weight. Measured in the view's plain font, a line
        // could seem to fit while running over its room.
        QFont bold = view->font();
        bold.setWeight(QFont::Bold);
        const QFontMetrics metrics(bold);
        for (int row = 0; row < 2; ++row) {
            const QModelIndex index = screen->model()->index(row);
            const QRect card = CatalogCardDelegate::cardRect(view->visualRect(index), index, view->font());
            const ui::CatalogRowLayout layout = CatalogCardDelegate::rowLayout(card);
            // In columns the name ends before the type; stacked, before the buttons.
            const int room = layout.columns
                                 ? layout.nature.left() - layout.name.left()
                                 : CatalogCardDelegate::buttonRect(card, CatalogCardDelegate::AdButton).left()
                                       - layout.name.left();
            // This takes the width of the whole card, while the lines it returns must fit the
            // smaller room worked out above.
            const QStringList lines = CatalogCardDelegate::nameLines(index, view->font(), card.width());
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_LE(lines.size(), 3);
            EXPECT_TRUE(lines.back().endsWith(u'…')) << lines.back().toStdString();
            for (const QString& line : lines)
                EXPECT_LE(metrics.horizontalAdvance(line), room);
        }
    }
    test::shootWidget(screen, QStringLiteral("catalog_long_name"));
}

TEST_F(CatalogScreenTest, CardButtonsSetTheAdProductAndTheOnlineList)
{
    const QString id = addItem("Terminal", {{"idCategorie", "c1"}, {"categoryName", "Terminaux"}});
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 1; }));
    // Each pass leaves the item neither online nor advertised, which is the state the next width
    // starts from.
    for (const int width : {900, 400}) {
        SCOPED_TRACE(width);
        screen->resize(width, 700);
        // Click positions come from the laid out rows, so the resize has to be handled first.
        test::drainEvents();

        // The same button puts the item online and takes it off again. Each click is followed by a
        // wait, since the model changes only after the asynchronous write; a second click sent too
        // soon would start from the old state.
        clickButton(0, CatalogCardDelegate::OnlineButton);
        ASSERT_TRUE(test::waitUntil([&] { return screen->model()->isOnline(id); }));
        clickButton(0, CatalogCardDelegate::OnlineButton);
        ASSERT_TRUE(test::waitUntil([&] { return !screen->model()->isOnline(id); }));

        clickButton(0, CatalogCardDelegate::AdButton);
        ASSERT_TRUE(test::waitUntil([&] { return screen->model()->isAdProduct(id); }));
        auto* bannerName = screen->findChild<QLabel*>("catalogBannerName");
        EXPECT_TRUE(bannerName->isVisible());
        EXPECT_EQ(bannerName->text(), "Terminal");
        // The ad is withdrawn from the banner and not from the card, so that both ways of changing
        // it are covered.
        screen->findChild<QPushButton*>("catalogBannerRemove")->click();
        ASSERT_TRUE(test::waitUntil([&] { return !screen->model()->isAdProduct(id); }));
        EXPECT_FALSE(bannerName->isVisible());
    }

    // Anywhere else on the card opens the item.
    {
        // A point 20 pixels in from the card's top left corner lies away from the buttons.
        QListView* view = screen->listView();
        const QRect card = view->visualRect(screen->model()->index(0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(card.left() + 20, card.top() + 20));
    }
    ItemForm* form = openedSheet<ItemForm>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLineEdit*>("itemFormName")->text(), "Terminal");
    // Closes the sheet so that the checks on the banner run with no form open.
    ui::ZeryaSheet::of(form)->reject();
    test::drainEvents();

    // An ad product stored without a name shows its identifier.
    test::await(cloud.documents()->doc("tenants/t1/automations/adProduct").set({{"productId", "p-42"}}));
    auto* bannerName = screen->findChild<QLabel*>("catalogBannerName");
    ASSERT_TRUE(test::waitUntil([&] { return bannerName->isVisible(); }));
    EXPECT_EQ(bannerName->text(), "p-42");
}

TEST_F(CatalogScreenTest, FailedWritesShowTheirOwnTextInRed)
{
    const QString id = addItem("Terminal");
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 1; }));
    // The online list and the ad product are both stored under automations, so this one refusal
    // makes both toggles fail.
    cloud.faults()->refuse("permission-denied", "tenants/t1/automations");
    // Called directly and awaited instead of clicked, so the message is already up on the next
    // line.
    test::await(screen->toggleOnline(screen->model()->itemAt(0)));
    EXPECT_TRUE(snack().contains("permission-denied")) << snack().toStdString();
    EXPECT_EQ(ui::SnackBar::current(&host)->kind(), ui::SnackKind::Failure);
    // Without this the next check could read the first failure's text and pass by mistake.
    ui::SnackBar::current(&host)->dismiss();
    test::await(screen->toggleAdProduct(screen->model()->itemAt(0)));
    EXPECT_TRUE(snack().contains("permission-denied")) << snack().toStdString();

    cloud.faults()->refuse("permission-denied", "tenants/t1/catalog");
    QCoro::Task<void> deleting = screen->confirmDelete(screen->model()->itemAt(0));
    QDialog* ask = dialog("catalogDeleteDialog");
    ASSERT_NE(ask, nullptr);
    ask->findChild<QPushButton*>("catalogDeleteConfirm")->click();
    test::await(std::move(deleting));
    EXPECT_TRUE(snack().contains("permission-denied")) << snack().toStdString();
    // Lifted before reading back, so the refusal cannot affect the read that proves the item is
    // still there.
    cloud.faults()->clear();
    EXPECT_TRUE(read("catalog/" + id).exists);
}

TEST_F(CatalogScreenTest, DeletingAsksFirst)
{
    const QString id = addItem("Terminal");
    openScreen(user());
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 1; }));
    clickButton(0, CatalogCardDelegate::DeleteButton);
    QDialog* ask = dialog("catalogDeleteDialog");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>("catalogDeleteText")->text(),
              "Supprimer « Terminal » ? Les opérations déjà enregistrées gardent leur prix : elles ne sont pas "
              "modifiées.");
    ask->findChild<QPushButton*>("catalogDeleteCancel")->click();
    // Gives the cancelled question time to finish; a deletion started by mistake would show in the
    // read that follows.
    test::drainEvents();
    EXPECT_TRUE(read("catalog/" + id).exists);

    clickButton(0, CatalogCardDelegate::DeleteButton);
    dialog("catalogDeleteDialog")->findChild<QPushButton*>("catalogDeleteConfirm")->click();
    ASSERT_TRUE(test::waitUntil([&] { return screen->model()->rowCount() == 0; }));
    EXPECT_FALSE(read("catalog/" + id).exists);
}

// Without the company's Dosra identifier the workspace has no account
// there: a new item is only saved.
TEST_F(CatalogScreenTest, ANewItemIsSavedAndOfferedToDosraOnlyWithAnAccount)
{
    addCategory("c1", "Terminaux");
    // An identifier made only of blanks counts as none, so the form must not propose sending the
    // item.
    test::await(cloud.documents()->doc("tenants/t1/automations/invoice").set({{"crmIdm", "  "}}));
    openScreen(user());
    QCoro::Task<void> editing;
    ItemForm* form = openForm(editing, std::nullopt);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->findChild<QCheckBox*>("itemFormPush")->isChecked());
    form->findChild<QLineEdit*>("itemFormName")->setText("Terminal");
    form->findChild<QLineEdit*>("itemFormPv")->setText("10");
    // Picks the category saved at the start of the test, which has to exist before the form opens.
    form->findChild<QComboBox*>("itemFormCategory")->setCurrentIndex(0);
    form->findChild<QPushButton*>("itemFormSave")->click();
    test::await(std::move(editing));
    const auto docs = test::await(cloud.documents()->collection("tenants/t1/catalog").get(cloud::Source::Server)).docs;
    EXPECT_EQ(docs.size(), 1);
    // No function was called and, just below, no message is shown: a plain save is silent.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(snack(), "");
}

TEST_F(CatalogScreenTest, ANewItemIsSavedThenSentAloneToDosra)
{
    addCategory("c1", "Terminaux");
    test::await(cloud.documents()->doc("tenants/t1/automations/invoice").set({{"crmIdm", "M-77"}}));
    // The reply is set before the screen opens, so it is ready when saving the form triggers the
    // call.
    server.on("exportCatalogToCrm",
              [](const auto&) { return test::FakeFunctionsServer::Reply::ok(QVariantMap{{"created", 1}}); });
    openScreen(user());
    QCoro::Task<void> editing;
    ItemForm* form = openForm(editing, std::nullopt);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->findChild<QCheckBox*>("itemFormPush")->isChecked());
    // The blanks are trimmed on saving, and the price typed with a comma as "12,5" is stored as
    // the number 12.5.
    form->findChild<QLineEdit*>("itemFormName")->setText("  Terminal A920 ");
    form->findChild<QLineEdit*>("itemFormPv")->setText("12,5");
    form->findChild<QComboBox*>("itemFormCategory")->setCurrentIndex(0);
    form->findChild<QPushButton*>("itemFormSave")->click();
    test::await(std::move(editing));

    const auto docs = test::await(cloud.documents()->collection("tenants/t1/catalog").get(cloud::Source::Server)).docs;
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].get("name").toString(), "Terminal A920");
    EXPECT_DOUBLE_EQ(docs[0].get("pv").toDouble(), 12.5);
    EXPECT_EQ(docs[0].get("categoryName").toString(), "Terminaux");
    // The form was given no such value, and the document must then lack the field instead of
    // holding a zero.
    EXPECT_FALSE(docs[0].data.contains("tvaPercent"));
    const auto calls = server.requests();
    ASSERT_EQ(calls.size(), 1);
    // The call names only the new item's identifier. Compare the menu's export, which sends no
    // list and so covers the whole catalogue.
    EXPECT_EQ(calls[0].data.toMap().value("itemIds").toList(), QVariantList{docs[0].id});
    EXPECT_EQ(snack(), "1 référence(s) créée(s) dans Dosra.");
    EXPECT_FALSE(screen->busy());
}

TEST_F(CatalogScreenTest, DosraFailuresShowTheServersMessage)
{
    server.on("importCatalogFromCrm", [](const auto&) {
        return test::FakeFunctionsServer::Reply::error("FAILED_PRECONDITION", "Dosra n'est pas relié.", 400);
    });
    openScreen(user());
    QCoro::Task<void> importing = screen->importFromDosra();
    QDialog* ask = dialog("catalogImportDialog");
    ASSERT_NE(ask, nullptr);
    ask->findChild<QPushButton*>("catalogImportConfirm")->click();
    test::await(std::move(importing));
    // The server's own sentence is shown unchanged, and the lines below check that a failure also
    // ends the busy state and gives the menu back.
    EXPECT_EQ(snack(), "Dosra n'est pas relié.");
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(screen->findChild<QWidget*>("catalogMenu")->isEnabled());
}

TEST_F(CatalogScreenTest, TheMenuOpensTheSpreadsheetImportByNameAndSendsTheWholeCatalogue)
{
    // The registry outlives the test: the stand-in holds its own record.
    auto opened = std::make_shared<QVariantMap>();
    // The menu finds the sheet by this name, so registering a recorder under it shows what the
    // screen passes without opening a real import.
    ui::registerSheet(QStringLiteral("CatalogImportSheet"),
                      [opened](QWidget*, const ui::ScreenArgs& args) -> QCoro::Task<void> {
                          *opened = args.params;
                          co_return;
                      });
    server.on("exportCatalogToCrm",
              [](const auto&) { return test::FakeFunctionsServer::Reply::ok(QVariantMap{{"skipped", 4}}); });
    openScreen(user());
    screen->findChild<QAction*>("excel")->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return !opened->isEmpty(); }));
    EXPECT_EQ(*opened, (QVariantMap{{"tenantId", "t1"}}));

    screen->findChild<QAction*>("export")->trigger();
    // Checked straight after the trigger, before events run again: any wait here could let the
    // reply in and miss the busy state.
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(screen->findChild<QWidget*>("catalogMenu")->isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget*>("catalogNew")->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->busy(); }));
    // Four items skipped and none created gives the same sentence as an empty answer.
    EXPECT_EQ(snack(), "Rien à ajouter : tout existe déjà dans Dosra.");
    const auto calls = server.requests();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].data.toMap(), (QVariantMap{{"tenantId", "t1"}}));
}

// Follows a photo through its life: who keeps it and when it is removed from storage, depending on
// whether the edit is saved, dismissed or refused. The setup leaves one saved item with a stored
// photo and an open screen.
class CatalogPhotoTest : public CatalogScreenTest {
protected:
    void SetUp() override
    {
        addCategory("c1", "Terminaux");
        oldPhoto = upload("ancienne.png");
        CatalogItem item;
        item.name = QStringLiteral("Terminal");
        item.pv = 10;
        item.idCategorie = QStringLiteral("c1");
        item.photoUrl = oldPhoto;
        item.inCrm = true; // no sending to Dosra
        // The id is filled in before the copy below, so editing that copy updates the stored item
        // instead of creating another.
        item.id = test::await(data::CatalogRepository("t1", cloud.documents()).save(item));
        existing = item;
        ItemForm::Options form;
        // Replaces the file dialog with a fixed picture. Choosing twice in one form gives the same
        // name and bytes but makes two uploads.
        form.pickImage = [](QWidget*) { return ItemForm::PickedImage{"nouvelle.png", QByteArray("png")}; };
        openScreen(user(), form);
    }
    // Opens the item's form and uploads a new photo in it.
    ItemForm* formWithNewPhoto(QCoro::Task<void>& editing)
    {
        ItemForm* form = openForm(editing, existing);
        if (!form)
            return nullptr;
        // The upload is awaited here, so the address read next is that of the stored file.
        test::await(form->choosePhoto());
        newPhoto = form->photo();
        return form;
    }
    QString savedPhoto() { return read("catalog/" + existing.id).get("photoUrl").toString(); }

    QString oldPhoto;
    QString newPhoto;
    CatalogItem existing;
};

TEST_F(CatalogPhotoTest, TheOldPhotoGoesOnlyOnceTheItemIsSaved)
{
    QCoro::Task<void> editing;
    ItemForm* form = formWithNewPhoto(editing);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(newPhoto, oldPhoto);
    EXPECT_TRUE(stored(oldPhoto)); // still the item's until it is saved
    form->findChild<QPushButton*>("itemFormSave")->click();
    // The task covers the cleaning up too, which is why the old photo can be checked right
    // afterwards.
    test::await(std::move(editing));
    EXPECT_EQ(savedPhoto(), newPhoto);
    EXPECT_FALSE(stored(oldPhoto));
    EXPECT_TRUE(stored(newPhoto));
}

TEST_F(CatalogPhotoTest, ADismissedFormLeavesTheItemsPhotoAndDropsItsUpload)
{
    QCoro::Task<void> editing;
    ItemForm* form = formWithNewPhoto(editing);
    ASSERT_NE(form, nullptr);
    form->removePhoto(); // the new upload: gone at once
    EXPECT_FALSE(stored(newPhoto));
    test::await(form->choosePhoto());
    // The address is taken before the sheet closes, while the form is certain to exist.
    const QString second = form->photo();
    ui::ZeryaSheet::of(form)->reject();
    test::await(std::move(editing));
    // Dismissing drops what was uploaded in this form, while the photo the item still refers to
    // stays.
    EXPECT_FALSE(stored(second));
    EXPECT_TRUE(stored(oldPhoto));
    EXPECT_EQ(savedPhoto(), oldPhoto);
}

TEST_F(CatalogPhotoTest, AFailedSaveKeepsTheOldPhotoAndDropsTheNewOne)
{
    QCoro::Task<void> editing;
    ItemForm* form = formWithNewPhoto(editing);
    ASSERT_NE(form, nullptr);
    // Set once the upload is done and limited to the catalogue, so the save is what fails and the
    // new photo is left with no item to belong to.
    cloud.faults()->refuse("permission-denied", "tenants/t1/catalog");
    form->findChild<QPushButton*>("itemFormSave")->click();
    test::await(std::move(editing));
    // The refusal must be gone before the saved photo is read back from the same collection.
    cloud.faults()->clear();
    EXPECT_TRUE(snack().contains("permission-denied")) << snack().toStdString();
    EXPECT_TRUE(stored(oldPhoto));
    EXPECT_FALSE(stored(newPhoto));
    EXPECT_EQ(savedPhoto(), oldPhoto);
}

} // namespace
