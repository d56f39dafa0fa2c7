/*
 * Checks the application bar, and the sheets and dialogs that open over a window. A sheet test
 * gives showZeryaSheet() a builder, which runs before the call returns, then finds the sheet among
 * the top-level widgets, acts on it and awaits the task for its value; an invalid value means
 * closed without a choice. The later tests watch the window underneath: a backdrop takes its
 * clicks, keys and focus, while the window system sees no blocked window and can still close it.
 * Something has to end a sheet before its task is awaited: a click, a key, pop() or the deletion
 * of the window.
 */
#include "common/theme/zerya_theme.h"
#include "tests/support/test_support.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zerya;
using namespace zerya::ui;

namespace {

// A workspace controller as the bar sees it: a name and a changed() signal.
class FakeWorkspace : public QObject {
    Q_OBJECT
public:
    // Setting it directly tells nobody; a follower hears of a new name only through rename().
    QString name;
    void rename(const QString& n)
    {
        // Stored before the signal, since a follower reads the name again when it hears changed().
        name = n;
        emit changed();
    }
signals:
    void changed();
};

// Sheets and dialogs are windows of their own, so they are sought among the top-level widgets and
// not inside the window they cover. Hidden ones are passed over, so a sheet that has closed but
// not yet been deleted is not taken for the new one. Null means that none is open under that name.
QWidget* findVisible(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    }
    return nullptr;
}

TEST(AppBarTest, BackAndLogoFollowTheFlagAndTheWindowWidth)
{
    // The breakpoint lies at 820: without a back button the logo shows at 819 and is gone at 820.
    // With one it shows at both widths tried, 1200 included.
    const struct {
        bool showBack;
        int width;
        bool back;
        bool logo;
    } cases[] = {
        {true, 1200, true, true},
        {true, 500, true, true},
        {false, 500, false, true},
        {false, 819, false, true},
        {false, 820, false, false},
    };
    for (const auto& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new ZeryaAppBar(QStringLiteral("Clients"), {}, nullptr, c.showBack);
        layout->addWidget(bar);
        window.resize(c.width, 300);
        window.show();
        test::drainEvents();
        auto* back = bar->findChild<QToolButton*>(QStringLiteral("appBarBack"));
        // The button exists even when the flag is false; it is then hidden, not left out.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->isVisible(), c.back) << c.width;
        EXPECT_EQ(bar->logoShown(), c.logo) << c.width;
        EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("zeryaLogo"))->isVisible(), c.logo) << c.width;
    }

    // Growing the window past the breakpoint hides the logo at once.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new ZeryaAppBar(QStringLiteral("Accueil"));
    layout->addWidget(bar);
    window.resize(600, 300);
    window.show();
    test::drainEvents();
    EXPECT_TRUE(bar->findChild<QWidget*>(QStringLiteral("zeryaLogo"))->isVisible());
    window.resize(1000, 300);
    test::drainEvents();
    EXPECT_FALSE(bar->findChild<QWidget*>(QStringLiteral("zeryaLogo"))->isVisible());
}

TEST(AppBarTest, BackButtonAsksToPop)
{
    ZeryaAppBar bar(QStringLiteral("Détail"), {}, nullptr, true);
    bar.resize(400, 56);
    bar.show();
    // The bar only announces the wish to go back; leaving the page is up to whoever listens to
    // this signal.
    QSignalSpy spy(&bar, &ZeryaAppBar::backRequested);
    auto* back = bar.findChild<QToolButton*>(QStringLiteral("appBarBack"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("Retour"));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

TEST(AppBarTest, HeightTitleActionsAndWorkspaceName)
{
    ZeryaAppBar plain(QStringLiteral("Caisse"));
    EXPECT_EQ(plain.sizeHint().height(), 56);
    // The name shown as long as no workspace is followed.
    EXPECT_EQ(plain.headerName(), QStringLiteral("Zerya Business"));

    auto* strip = new QWidget;
    strip->setFixedHeight(48);
    auto* action = new QToolButton;
    action->setObjectName(QStringLiteral("refreshAction"));
    ZeryaAppBar tabbed(QStringLiteral("Stock"), {action}, strip);
    // 56 for the bar itself plus 48 for the strip under it.
    EXPECT_EQ(tabbed.sizeHint().height(), 104);
    EXPECT_EQ(tabbed.height(), 104);
    // Found below the bar, so the action is part of its widget tree and is deleted with it; the
    // test does not free it.
    EXPECT_EQ(tabbed.findChild<QToolButton*>(QStringLiteral("refreshAction")), action);
    EXPECT_EQ(tabbed.bottom(), strip);
    EXPECT_EQ(tabbed.title(), QStringLiteral("Stock"));

    FakeWorkspace workspace;
    workspace.name = QStringLiteral("Boutique Awa");
    // The getter is read at once, then again on changed(). It captures the workspace by reference,
    // so it must not be called after the workspace is gone.
    tabbed.followHeaderName(&workspace, [&] { return workspace.name; });
    EXPECT_EQ(tabbed.headerName(), QStringLiteral("Boutique Awa"));
    workspace.rename(QStringLiteral("Awa & Fils"));
    EXPECT_EQ(tabbed.headerName(), QStringLiteral("Awa & Fils"));
    EXPECT_EQ(tabbed.findChild<QLabel*>(QStringLiteral("appBarHeaderName"))->text(), QStringLiteral("Awa & Fils"));
}

// Filled in by the builder. The widgets belong to the sheet's widget tree, so the pointers are
// good only as long as the sheet exists.
struct SheetRun {
    QWidget* content = nullptr;
    QLineEdit* field = nullptr;
};

TEST(SheetTest, CrossDropsTheFocusThenClosesWithNoValue)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    SheetRun run;
    bool focusDroppedFirst = false;
    SheetBuilder builder = [&](ZeryaSheet& sheet) -> QWidget* {
        run.content = new QWidget;
        auto* layout = new QVBoxLayout(run.content);
        run.field = new QLineEdit;
        layout->addWidget(run.field);
        // Looks at the focus at the very moment of popping; afterwards the field may be deleted
        // and could not be asked.
        QObject::connect(&sheet, &ZeryaSheet::popped, &sheet, [&] { focusDroppedFirst = !run.field->hasFocus(); });
        return run.content;
    };
    auto task = showZeryaSheet(&window, builder);
    auto* sheet = qobject_cast<ZeryaSheet*>(findVisible("zeryaSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), &window);
    // A widget has the focus only in the active window. The wait below matters as well: if the
    // field had not yet received the focus, the check that it was dropped would pass with nothing
    // dropped.
    QApplication::setActiveWindow(sheet);
    run.field->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return run.field->hasFocus(); }));

    // The content sits 23 pixels under the cross.
    EXPECT_EQ(run.content->mapTo(sheet, QPoint(0, 0)).y(), 23);
    auto* cross = sheet->findChild<QToolButton*>(QStringLiteral("zeryaSheetClose"));
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->toolTip(), QStringLiteral("Fermer"));
    EXPECT_EQ(cross->size(), QSize(22, 22));
    QTest::mouseClick(cross, Qt::LeftButton);
    const QVariant value = test::await(std::move(task));
    EXPECT_FALSE(value.isValid());
    EXPECT_TRUE(focusDroppedFirst);
}

TEST(SheetTest, CompletesWithTheValueTheContentPops)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    SheetBuilder builder = [](ZeryaSheet& sheet) -> QWidget* {
        auto* ok = new QToolButton;
        ok->setObjectName(QStringLiteral("choose"));
        // The sheet is the context object, so the connection ends with it and the lambda's
        // reference is not used after it is gone.
        QObject::connect(ok, &QToolButton::clicked, &sheet, [&sheet] { sheet.pop(QStringLiteral("CDF")); });
        return ok;
    };
    auto task = showZeryaSheet(&window, builder);
    auto* sheet = findVisible("zeryaSheet");
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("choose")), Qt::LeftButton);
    EXPECT_EQ(test::await(std::move(task)).toString(), QStringLiteral("CDF"));
}

TEST(SheetTest, DragHandleKeepsContentUpAndNoCrossWithoutCloseButton)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QWidget* content = nullptr;
    // The builder runs once for each sheet, so content points to the label of the latest one
    // opened.
    SheetBuilder builder = [&](ZeryaSheet&) -> QWidget* { return content = new QLabel(QStringLiteral("Contenu")); };

    SheetOptions handle;
    handle.showDragHandle = true;
    auto withHandle = showZeryaSheet(&window, builder, handle);
    auto* sheet = qobject_cast<ZeryaSheet*>(findVisible("zeryaSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->findChild<QWidget*>(QStringLiteral("zeryaSheetDragHandle")), nullptr);
    auto* body = sheet->findChild<QWidget*>(QStringLiteral("zeryaSheetBody"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(content->mapTo(body, QPoint(0, 0)).y(), 0); // no shift under the handle
    EXPECT_NE(sheet->findChild<QToolButton*>(QStringLiteral("zeryaSheetClose")), nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape); // dismissible
    EXPECT_FALSE(test::await(std::move(withHandle)).isValid());

    SheetOptions bare;
    bare.closeButton = false;
    bare.isDismissible = false;
    auto noCross = showZeryaSheet(&window, builder, bare);
    sheet = qobject_cast<ZeryaSheet*>(findVisible("zeryaSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QToolButton*>(QStringLiteral("zeryaSheetClose")), nullptr);
    // Without handle or cross the content sits directly in the sheet, with no widget between them.
    EXPECT_EQ(content->parentWidget(), sheet);
    QTest::keyClick(sheet, Qt::Key_Escape); // not dismissible: stays
    test::drainEvents();
    EXPECT_TRUE(sheet->isVisible());
    // isDismissible stops the user's Escape, not a pop() from the code, which still closes the
    // sheet with its value.
    sheet->pop(7);
    EXPECT_EQ(test::await(std::move(noCross)).toInt(), 7);
}

TEST(SheetTest, HeightRangeBoundsTheResizableSheet)
{
    QWidget window;
    window.resize(800, 1000);
    window.show();
    SheetOptions options;
    options.isScrollControlled = true;
    // Shares of the window's height: 1000 × 0.40 = 400 and 1000 × 0.90 = 900 become the sheet's
    // limits. The 620 asked for in the builder lies between them and is kept.
    options.heightRange = std::pair{0.40, 0.90};
    SheetBuilder builder = [](ZeryaSheet& sheet) -> QWidget* {
        sheet.setInitialHeight(620);
        return new QLabel(QStringLiteral("Étapes"));
    };
    auto task = showZeryaSheet(&window, builder, options);
    auto* sheet = qobject_cast<ZeryaSheet*>(findVisible("zeryaSheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->height(), 620);
    EXPECT_EQ(sheet->minimumHeight(), 400);
    EXPECT_EQ(sheet->maximumHeight(), 900);
    sheet->pop();
    EXPECT_FALSE(test::await(std::move(task)).isValid());
}

TEST(SheetTest, SheetHeaderShowsItsTextsAndClosesTheSheet)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    SheetOptions options;
    // The sheet's own cross is off, so closing is left to the button in the header, which ends the
    // sheet without any connection made by the test.
    options.closeButton = false;
    SheetBuilder builder = [](ZeryaSheet&) -> QWidget* {
        return new SheetHeader(QStringLiteral("Nouvelle dépense"), QStringLiteral("Caisse principale"), {},
                               SheetHeader::standardInsets());
    };
    auto task = showZeryaSheet(&window, builder, options);
    auto* sheet = findVisible("zeryaSheet");
    ASSERT_NE(sheet, nullptr);
    auto* header = sheet->findChild<SheetHeader*>();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title(), QStringLiteral("Nouvelle dépense"));
    EXPECT_EQ(header->subtitle(), QStringLiteral("Caisse principale"));
    auto* close = header->findChild<QToolButton*>(QStringLiteral("sheetHeaderClose"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Fermer"));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(test::await(std::move(task)).isValid());

    // Empty texts show nothing.
    SheetHeader empty{QString()};
    // An empty text gets no label at all, not an empty label that could still take up room.
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("sheetHeaderTitle")), nullptr);
    EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("sheetHeaderSubtitle")), nullptr);
}

TEST(SheetTest, EverySheetIsACardOverADimmedWindow)
{
    // The fill expected of a sheet that sets no colour of its own; the last case sets one and must
    // show that instead.
    const QColor surface = theme::ZeryaTheme::current().surface;
    SheetOptions plain;
    SheetOptions handleAndScroll;
    handleAndScroll.showDragHandle = true;
    handleAndScroll.isScrollControlled = true;
    SheetOptions ownHeader;
    ownHeader.closeButton = false;
    ownHeader.isDismissible = false;
    SheetOptions coloured;
    coloured.backgroundColor = QColor(0x20, 0x40, 0x60);
    coloured.heightRange = std::pair{0.3, 0.8};
    const struct {
        const char* name;
        SheetOptions options;
        QColor fill;
    } cases[] = {
        {"defaults", plain, surface},
        {"drag handle and scrolling", handleAndScroll, surface},
        {"no cross, not dismissible", ownHeader, surface},
        {"own colour and height range", coloured, QColor(0x20, 0x40, 0x60)},
    };
    for (const auto& c : cases) {
        // Adds the name of the case to failures inside this turn of the loop, as most checks below
        // do not print it.
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Écran")));
        window.resize(900, 700);
        window.show();
        QWidget* content = nullptr;
        SheetBuilder builder = [&](ZeryaSheet&) -> QWidget* { return content = new QLabel(QStringLiteral("Contenu")); };
        auto task = showZeryaSheet(&window, builder, c.options);
        auto* sheet = qobject_cast<ZeryaSheet*>(findVisible("zeryaSheet"));
        ASSERT_NE(sheet, nullptr);
        test::drainEvents();

        // The backdrop covers the whole window, above the window's own widgets, and follows its size.
        QWidget* backdrop = sheet->backdrop();
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(backdrop->parentWidget(), &window);
        EXPECT_TRUE(backdrop->isVisible());
        EXPECT_EQ(backdrop->geometry(), window.rect());
        // childAt() gives the topmost child at a point. The window's label fills the layout, so it
        // would be found here if the backdrop lay beneath it.
        EXPECT_EQ(window.childAt(window.rect().center()), backdrop);
        // grab() paints the window with its children, the backdrop included, but not the card,
        // which is a window of its own. The window counts as dimmed when this pixel is less than
        // half as light as the theme's surface.
        const QColor dim = window.grab().toImage().pixelColor(5, 5);
        EXPECT_LT(dim.lightness(), surface.lightness() / 2) << "the window is dimmed";
        window.resize(1000, 750);
        test::drainEvents();
        EXPECT_EQ(backdrop->geometry(), window.rect());
        // The card, a window of its own, stays centred over a window resized or moved, and within it.
        window.setGeometry(QRect(QPoint(30, 20), QSize(600, 500)));
        test::drainEvents();
        const QPoint middle = window.mapToGlobal(window.rect().center());
        // Two pixels of leeway in all, since centres of whole-pixel rectangles are rounded.
        EXPECT_LE((sheet->frameGeometry().center() - middle).manhattanLength(), 2);
        // The window has just shrunk to 600 by 500, and a larger card would hang over its edges.
        EXPECT_LE(sheet->width(), 600);
        EXPECT_LE(sheet->height(), 500);

        // The card: no frame of the window system, rounded corners left clear, the sheet's colour, the content.
        EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(sheet->isAncestorOf(content));
        const QImage card = sheet->grab().toImage();
        // The corner pixel has to be fully transparent for the card to look rounded. The next
        // point, at half the width and 3 pixels down, is clear of the corners and shows the plain
        // fill.
        EXPECT_EQ(qAlpha(card.pixel(0, 0)), 0) << "rounded corner";
        EXPECT_EQ(card.pixelColor(card.width() / 2, 3).rgb(), c.fill.rgb());

        // Turns null when the backdrop is deleted, so the check below asks for more than a hidden
        // backdrop and does so without using a dead pointer.
        QPointer<QWidget> gone(backdrop);
        sheet->pop();
        EXPECT_FALSE(test::await(std::move(task)).isValid());
        EXPECT_TRUE(gone.isNull()) << "the window is no longer dimmed";
    }
}

// Counts the window system's "blocked by a modal window" notices.
class BlockedNotices : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt sends this event to a window when a modal one opens over it, so a count of zero means
        // that the window was not blocked that way.
        if (event->type() == QEvent::WindowBlocked)
            ++count;
        // False lets the event go on to the window: the filter counts without changing anything.
        return false;
    }
};

TEST(SheetTest, TheWindowUnderASheetTakesNoInputYetStaysClosable)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Dessous"));
    auto* field = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(field);
    window.resize(800, 600);
    window.show();
    // Given the focus before the sheet opens, so that the end of the test can see it come back
    // here.
    field->setFocus();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    BlockedNotices blocked;
    // In place before the sheet opens, because that is when a notice would come.
    window.installEventFilter(&blocked);

    SheetBuilder builder = [](ZeryaSheet&) -> QWidget* { return new QLabel(QStringLiteral("Contenu")); };
    auto task = showZeryaSheet(&window, builder);
    auto* sheet = qobject_cast<ZeryaSheet*>(findVisible("zeryaSheet"));
    ASSERT_NE(sheet, nullptr);
    test::drainEvents();

    // Not blocked in the window system's eyes: a close asked by it reaches the window.
    EXPECT_EQ(blocked.count, 0);
    // Yet clicks, keys and focus stop at the backdrop.
    const QPoint onButton = button->mapTo(&window, button->rect().center());
    // QTest sends a click straight to the widget it is given, so clicking the button itself would
    // bypass the backdrop. childAt() finds the widget that a real click at this place would reach.
    QWidget* hit = window.childAt(onButton);
    ASSERT_EQ(hit, sheet->backdrop());
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&window, onButton));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(window.focusWidget(), sheet->backdrop());
    // The keys go to whatever holds the window's focus, here the backdrop; the field staying empty
    // shows that they are not handed on.
    QTest::keyClicks(window.focusWidget(), QStringLiteral("abc"));
    EXPECT_TRUE(field->text().isEmpty());

    sheet->pop();
    test::await(std::move(task));
    EXPECT_EQ(window.focusWidget(), field) << "the focus comes back where it was";
    QTest::mouseClick(button, Qt::LeftButton);
    // One in all: the earlier click was stopped by the backdrop, this one got through.
    EXPECT_EQ(clicks, 1);
}

TEST(SheetTest, ClosingTheWindowUnderTheSheetCompletesIt)
{
    // On the heap, so that the test can destroy it while the sheet is still open.
    auto* window = new QWidget;
    window->resize(800, 600);
    window->show();
    SheetBuilder builder = [](ZeryaSheet&) -> QWidget* { return new QLabel(QStringLiteral("x")); };
    auto task = showZeryaSheet(window, builder);
    // The sheet is a child of the window and goes with it. Its task must complete all the same, or
    // the code awaiting it would not go on.
    delete window;
    EXPECT_FALSE(test::await(std::move(task)).isValid());
}

// A question in a dialog, asked while its window stays open to the window
// system: the window is not blocked, the backdrop takes its input, and
// closing the window ends the question as a refusal.
TEST(SheetTest, AnAlertOrAMessageBoxLeavesItsWindowClosable)
{
    {
        auto* window = new QWidget;
        window->resize(800, 600);
        window->show();
        BlockedNotices blocked;
        window->installEventFilter(&blocked);
        auto task = confirmAlert(window, QStringLiteral("askClose"), QStringLiteral("Supprimer ?"), QString());
        // The dialog's object name is the key given above followed by "Dialog".
        QWidget* dialog = findVisible("askCloseDialog");
        ASSERT_NE(dialog, nullptr);
        test::drainEvents();
        EXPECT_EQ(blocked.count, 0);
        // Qt knows of no modal window here; it is the backdrop found below that keeps input from
        // the window.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QWidget* hit = window->childAt(window->rect().center());
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->objectName(), QStringLiteral("zeryaSheetBackdrop"));
        window->removeEventFilter(&blocked);
        delete window;
        EXPECT_FALSE(test::await(std::move(task)));
    }
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        BlockedNotices blocked;
        window.installEventFilter(&blocked);
        QMessageBox box(&window);
        box.setText(QStringLiteral("Compris ?"));
        box.addButton(QStringLiteral("Compris"), QMessageBox::AcceptRole);
        bool unblocked = false;
        // Queued beforehand because runOverWindow() returns once the box is closed. The lambda
        // runs during that wait, and the click at its end is what closes the box.
        QTimer::singleShot(0, &box, [&] {
            test::drainEvents();
            // Collected while the box is open and checked after the call. The flag stays false if
            // the timer did not run, so the test cannot pass by skipping this step.
            unblocked = box.isVisible() && blocked.count == 0 && !QApplication::activeModalWidget();
            box.buttons().first()->click();
        });
        runOverWindow(box);
        EXPECT_TRUE(unblocked);
        EXPECT_FALSE(box.isVisible());
        // The window has no widgets of its own, and childAt() does not report the box, which is a
        // window itself. Null therefore means that no backdrop is left.
        EXPECT_EQ(window.childAt(window.rect().center()), nullptr) << "the backdrop goes with the box";
    }
}

} // namespace

#include "app_bar_and_sheet_test.moc"
