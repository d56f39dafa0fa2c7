/*
 * Builds the small shared widgets, shows and clicks them, and reads back their sizes, colours,
 * texts and positions. Where a layout has to settle first, the event queue is drained before a
 * position is read. The tests that show a snack bar install a virtual clock beforehand, so its
 * time-out runs without waiting. The image cache and the application's font, palette and style
 * sheet are shared by the whole process, so the tests that change them clear or restore them at
 * their end.
 */
#include "base/clock.h"
#include "common/models/conversation.h"
#include "common/services/file_export.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "tests/fixtures/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/responsive.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/bouton_ia.h"
#include "widgets/controls/contact_avatar.h"
#include "widgets/controls/icone_ia.h"
#include "widgets/controls/mini_tile.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/controls/zerya_logo.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QHBoxLayout>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace zerya;
using namespace zerya::ui;

namespace {

TEST(ResponsiveTest, WideFrom820LogicalPixels)
{
    EXPECT_FALSE(Responsive::isWide(819.9));
    EXPECT_TRUE(Responsive::isWide(820.0));
    // Every ordered comparison with NaN is false, so a width that is not a number has to come out
    // as narrow.
    EXPECT_FALSE(Responsive::isWide(std::nan("")));
    // No widget to measure also reads as narrow instead of failing. The cast selects the overload
    // that takes a widget.
    EXPECT_FALSE(Responsive::isWide(static_cast<const QWidget*>(nullptr)));
    QWidget window;
    auto* child = new QWidget(&window);
    window.resize(820, 400);
    EXPECT_TRUE(Responsive::isWide(child));
    window.resize(819, 400);
    EXPECT_FALSE(Responsive::isWide(child));
    // A small dialog over a wide window is read as the window.
    window.resize(1200, 400);
    QWidget dialog(&window, Qt::Dialog);
    dialog.resize(400, 300);
    EXPECT_TRUE(Responsive::isWide(new QWidget(&dialog)));
}

TEST(FieldErrorTest, AReservedLineNeverMovesTheNextFieldAndGoesOnceValid)
{
    QWidget form;
    auto* column = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    QLabel* error = reservedFieldError(QStringLiteral("nameError"), &form);
    auto* next = new QLineEdit(&form);
    for (QWidget* w : std::initializer_list<QWidget*>{edit, error, next})
        column->addWidget(w);
    // The stretch takes the spare height of the 240-pixel form. The fields stay packed at the top,
    // and a shift of the second field can then only come from the error line.
    column->addStretch(1);
    // The rule passed here accepts a text of at least two characters once trimmed. It is run on
    // the edited text to decide when the message may go.
    clearFieldErrorOnceValid(edit, error, [](const QString& text) { return text.trimmed().size() >= 2; });
    form.resize(320, 240);
    form.show();
    test::drainEvents();
    // Read only after the events are drained, when the layout has placed the fields. The later
    // checks compare against this position.
    const int nextAt = next->y();
    // No message has been set yet, but the gap between the two fields already holds one line of
    // the error's font.
    EXPECT_GE(nextAt - edit->geometry().bottom(), error->fontMetrics().lineSpacing());

    setFieldError(error, QStringLiteral("Indiquez votre nom."));
    test::drainEvents();
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(next->y(), nextAt);
    // Still refused: the message stays.
    edit->setText(QStringLiteral("A "));
    // "A " is two characters long but trims to one, so it is still short of the rule and the
    // message must not change.
    EXPECT_EQ(error->text(), QStringLiteral("Indiquez votre nom."));
    EXPECT_FALSE(error->isHidden());
    // "Aw" reaches the two characters asked for. The label gets hidden, and the check after it
    // shows that a hidden label still keeps its place in the column.
    edit->setText(QStringLiteral("Aw"));
    EXPECT_TRUE(error->isHidden());
    test::drainEvents();
    EXPECT_EQ(next->y(), nextAt);
    // A valid text never shows a message by itself.
    edit->setText(QStringLiteral("Awa"));
    EXPECT_TRUE(error->isHidden());
}

TEST(AssetsTest, LogoAndIconFontAreThere)
{
    EXPECT_TRUE(ZeryaLogo::assetValid());
    // Asked for 64 pixels at a device ratio of 1, so image pixels and logical pixels are the same
    // and the point read below can be given directly.
    const QImage logo = ZeryaLogo::pixmap(64, 1).toImage();
    EXPECT_EQ(logo.size(), QSize(64, 64));
    EXPECT_EQ(QColor(logo.pixel(32, 12)), QColor(0xE4, 0x32, 0x2B)); // the bubble
    ZeryaLogo widget(34);
    EXPECT_EQ(widget.size(), QSize(34, 34));

    ASSERT_TRUE(icons::available()) << "fonts-material-design-icons-iconfont is not installed";
    EXPECT_EQ(icons::family(), QStringLiteral("Material Icons"));
    EXPECT_EQ(icons::glyph(u"search"), QString(QChar(0xE8B6)));
    EXPECT_FALSE(icons::glyph(u"shopping_cart").isEmpty()); // not in our table: by ligature
    EXPECT_TRUE(icons::glyph(u"no_such_symbol_xyz").isEmpty());
    // A drawn symbol has ink; an unknown one is transparent.
    const QImage drawn = icons::pixmap(u"search", Qt::black, 24, 1).toImage();
    const QImage blank = icons::pixmap(u"no_such_symbol_xyz", Qt::black, 24, 1).toImage();
    // Counts the pixels that are not fully transparent, whatever their colour. The 24 by 24 image
    // has 576 of them; a drawn symbol must colour more than 20, an unknown one none.
    auto ink = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    };
    EXPECT_GT(ink(drawn), 20);
    EXPECT_EQ(ink(blank), 0);
}

TEST(ContactAvatarTest, ColourDependsOnTheInitialsAlone)
{
    EXPECT_EQ(ContactAvatar::colorFor(QStringLiteral("A")), QColor(0x2C, 0x3E, 0x50));  // 65 % 6 = 5
    EXPECT_EQ(ContactAvatar::colorFor(QStringLiteral("AB")), QColor(0x2C, 0x3E, 0x50)); // 131 % 6 = 5
    EXPECT_EQ(ContactAvatar::colorFor(QStringLiteral("B")), QColor(0xE4, 0x32, 0x2B));  // 66 % 6 = 0
    EXPECT_EQ(ContactAvatar::colorFor(QStringLiteral("C")), QColor(0x8E, 0x44, 0xAD));  // 67 % 6 = 1
    EXPECT_EQ(ContactAvatar::colorFor(QString()), QColor(0xE4, 0x32, 0x2B));
    EXPECT_EQ(ContactAvatar::colorFor(QStringLiteral("ÉK")), ContactAvatar::colorFor(QStringLiteral("ÉK")));
}

TEST(ContactAvatarTest, PhotoElseLettersElsePerson)
{
    // The kind follows from the arguments, not from a finished load: the last row names a file
    // that does not exist and is still a photo. Without a URL, one letter is enough for initials,
    // while "?", "12" and an empty text hold no letter and fall back to the person.
    const struct {
        const char* initials;
        std::optional<QString> url;
        ContactAvatar::Kind kind;
    } cases[] = {
        {"AK", std::nullopt, ContactAvatar::Kind::Initials},
        {"AK", QString(), ContactAvatar::Kind::Initials}, // empty URL as none
        {"É", std::nullopt, ContactAvatar::Kind::Initials},
        {"?", std::nullopt, ContactAvatar::Kind::Person},
        {"12", std::nullopt, ContactAvatar::Kind::Person},
        {"", std::nullopt, ContactAvatar::Kind::Person},
        {"AK", QStringLiteral("file:///nonexistent/photo.png"), ContactAvatar::Kind::Photo},
    };
    for (const auto& c : cases) {
        ContactAvatar avatar(QString::fromUtf8(c.initials), c.url, 22);
        EXPECT_EQ(avatar.kind(), c.kind) << c.initials;
        // The last constructor argument is a radius: 22 gives a square of 2 × 22 = 44 pixels,
        // whichever kind is drawn.
        EXPECT_EQ(avatar.size(), QSize(44, 44));
    }
}

TEST(ContactAvatarTest, LoadsThePhotoOnceScaledDown)
{
    QTemporaryDir dir;
    // The cache is one instance for the whole process. Pointing it at a folder of this test's own
    // keeps photos from elsewhere out of the result.
    services::ImageCache::instance().setFolder(dir.filePath(QStringLiteral("cache")));
    QImage big(600, 300, QImage::Format_RGB32);
    big.fill(Qt::blue);
    const QString file = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(big.save(file));
    const std::optional<QString> url = QUrl::fromLocalFile(file).toString();

    ContactAvatar avatar(QStringLiteral("AK"), url, 24);
    // The photo is loaded in the background, so the test waits for it; reading the cache straight
    // away could find nothing.
    ASSERT_TRUE(test::waitUntil([&] { return avatar.photoLoaded(); }));
    const auto cached = services::ImageCache::instance().cached(QUrl(*url), ContactAvatar::kPhotoMaxWidth);
    ASSERT_TRUE(cached);
    // The source is 600 pixels wide and the cached copy 256, so what is kept is the reduced
    // picture and not the file as it was.
    EXPECT_EQ(cached->width(), 256);

    // A second avatar of the same photo gets it at once, even once the file is gone.
    QFile::remove(file);
    // This avatar has a radius of 13 where the first had 24. It still finds the photo, since the
    // cached width does not depend on the avatar's size.
    ContactAvatar again(QStringLiteral("AK"), url, 13);
    EXPECT_TRUE(again.photoLoaded());
    // The temporary folder disappears with this test but the cache lives on, so it must not keep
    // pointing there.
    services::ImageCache::instance().setFolder(QString());
}

// Starting point of the tile tests: an identifier and an empty status, which on its own gives the
// "Ouverte" tile. Each test then sets the fields it needs on its own copy.
models::Conversation conversation()
{
    models::Conversation c;
    c.conversationId = QStringLiteral("243810000000");
    c.status = QString();
    return c;
}

QStringList labels(const QList<MiniTileSpec>& tiles)
{
    QStringList out;
    for (const auto& t : tiles)
        out << t.label;
    return out;
}

TEST(MiniTilesTest, ConversationTilesInOrder)
{
    // Nothing set: the single status tile.
    const auto bare = conversationMiniTiles(conversation(), {});
    ASSERT_EQ(bare.size(), 1);
    EXPECT_EQ(bare[0], (MiniTileSpec{QStringLiteral("Ouverte"), QColor(0x54, 0x6E, 0x7A),
                                     QStringLiteral("mark_chat_unread")}));

    // Several values carry stray spaces to show how each is cleaned. The company and the city are
    // trimmed, the assignee is cut to the first word ("  Awa   Diallo " gives "Awa"), and the
    // stage keeps its spaces as stored.
    models::Conversation full = conversation();
    full.invalidPhone = true;
    full.status = QStringLiteral("pending");
    full.stage = QStringLiteral(" Gagné ");
    full.business.entreprise = QStringLiteral("  Kin Bâtiment ");
    full.assignedToName = QStringLiteral("  Awa   Diallo ");
    full.city = QStringLiteral(" Gombe ");
    full.isWorker = true;
    full.business.hasBrevlo = true;
    full.business.idmClient = QStringLiteral("C-9");
    // The second argument is a list of stage names compared character by character. " Gagné " is
    // found with its spaces and its tile is green; further down the list holds "Gagné" without
    // them, the search misses and the tile turns red.
    const auto tiles = conversationMiniTiles(full, {QStringLiteral(" Gagné ")});
    EXPECT_EQ(labels(tiles), (QStringList{QStringLiteral("☎ Numéro invalide"), QStringLiteral("En attente"),
                                          QStringLiteral(" Gagné "), QStringLiteral("Kin Bâtiment"),
                                          QStringLiteral("Awa"), QStringLiteral("Gombe"), QStringLiteral("Équipe"),
                                          QStringLiteral("Brevlo"), QStringLiteral("Dosra")}));
    const QList<QColor> colors{QColor(0xE4, 0x32, 0x2B), QColor(0xF5, 0x7C, 0x00), QColor(0x38, 0x8E, 0x3C),
                               QColor(0x5C, 0x6B, 0xC0), QColor(0x60, 0x7D, 0x8B), QColor(0x00, 0x79, 0x6B),
                               QColor(0x60, 0x7D, 0x8B), QColor(0x7E, 0x57, 0xC2), QColor(0x6D, 0x4C, 0x41)};
    // Labels and colours are two parallel lists in tile order, so a tile added or moved has to be
    // changed in both. The index is printed to tell which tile is off.
    for (int i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i].color, colors[i]) << i;
    EXPECT_TRUE(tiles[2].icon.isEmpty()); // the stage has no symbol

    // The stage is looked up as stored; a blank one gives no tile.
    EXPECT_EQ(conversationMiniTiles(full, {QStringLiteral("Gagné")})[2].color, QColor(0xE4, 0x32, 0x2B));
    // Spaces alone in the stage and the assignee, and a null city, count as nothing set. Only the
    // status tile is left.
    models::Conversation resolved = conversation();
    resolved.status = QStringLiteral("resolved");
    resolved.stage = QStringLiteral("   ");
    resolved.assignedToName = QStringLiteral(" ");
    resolved.city = QString();
    EXPECT_EQ(labels(conversationMiniTiles(resolved, {})), QStringList{QStringLiteral("Résolue")});
}

TEST(MiniTilesTest, TileStaysWithin160Pixels)
{
    MiniTile tile({QString(200, QLatin1Char('x')), QColor(0x60, 0x7D, 0x8B), QStringLiteral("person")});
    // Two hundred letters would need far more room, so the hint stops exactly at the limit. The
    // short label below shows that the limit is a ceiling and not a fixed width.
    EXPECT_EQ(tile.sizeHint().width(), MiniTile::kMaxWidth);
    MiniTile small({QStringLiteral("Awa"), QColor(0x60, 0x7D, 0x8B), QString()});
    EXPECT_LT(small.sizeHint().width(), MiniTile::kMaxWidth);
}

TEST(BoutonIATest, BusyShowsItsLabelAndCannotBePressed)
{
    int presses = 0;
    BoutonIA button([&] { ++presses; }, false, QStringLiteral("Rédiger"), QStringLiteral("Rédaction…"));
    button.show();
    // The visible push button is a child of the widget and is found by its object name. Renaming
    // it in the widget makes this test stop here.
    auto* push = button.findChild<QPushButton*>(QStringLiteral("boutonIAButton"));
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->property("kind").toString(), QStringLiteral("raised"));
    QTest::mouseClick(push, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    button.setBusy(true);
    EXPECT_EQ(button.text(), QStringLiteral("Rédaction…"));
    EXPECT_FALSE(push->isEnabled());
    // Qt does not pass mouse clicks to a disabled button, so the count stays at 1.
    QTest::mouseClick(push, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    // This one is built already busy, with no busy label of its own. It has to show its normal
    // label and refuse presses from the start, without any call to setBusy.
    BoutonIA plain([&] { ++presses; }, true, QStringLiteral("Reformuler"), QString(), false, true, 16);
    EXPECT_EQ(plain.text(), QStringLiteral("Reformuler")); // empty busy label keeps the label
    EXPECT_FALSE(plain.button()->isEnabled());
    EXPECT_EQ(plain.button()->property("kind").toString(), QStringLiteral("text"));
    plain.setBusy(false);
    EXPECT_TRUE(plain.button()->isEnabled());
    // Being enabled takes two things, an action and not being busy. The button has just left the
    // busy state, so it is the missing action that disables it here.
    plain.setOnPressed(nullptr);
    EXPECT_FALSE(plain.button()->isEnabled());
}

TEST(IconeIATest, RunsOnlyWhenGivenAnActionAndNotBusy)
{
    int presses = 0;
    IconeIA icon([&] { ++presses; }, false, QStringLiteral("Proposer une réponse"), QStringLiteral("auto_awesome"));
    icon.show();
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The action is still set, so only the busy state can hold back the click that follows.
    icon.setBusy(true);
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Proposer une réponse"));
    icon.setBusy(false);
    icon.setSymbol(QStringLiteral("refresh"), QStringLiteral("Régénérer"));
    // Busy was switched off above, which leaves the missing action as the one reason for the next
    // click to do nothing.
    icon.setOnPressed(nullptr);
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Régénérer")); // the tip shows even when inactive
}

TEST(ToggleSwitchTest, AClickAnywhereOnTheTrackFlipsItOnceAndCodeSetsItSilently)
{
    ToggleSwitch toggle;
    toggle.show();
    // QCheckBox emits clicked for a press by the user but not for setChecked. The count therefore
    // tells a user's change from one made by code: two clicks give 2, and the setChecked at the
    // end leaves it at 2.
    QSignalSpy clicked(&toggle, &QCheckBox::clicked);
    // The far right end of the track: a check box would only answer on its box.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 3, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked());
    // Three pixels from the left end, the opposite side from the first click. The switch flips on
    // a click and does not take its state from the side that was hit.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(3, toggle.height() / 2));
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(clicked.count(), 2);

    toggle.setChecked(true);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(clicked.count(), 2);
}

TEST(SnackBarTest, ColoursReplacementAndTimeOut)
{
    EXPECT_EQ(SnackBar::colorFor(SnackKind::Failure), QColor(0xE4, 0x32, 0x2B));
    // Compares the green and red parts instead of one exact value, so the shade of success can be
    // adjusted without touching this test.
    EXPECT_EQ(SnackBar::colorFor(SnackKind::Success).green() > SnackBar::colorFor(SnackKind::Success).red(), true);
    EXPECT_EQ(SnackBar::colorFor(SnackKind::Partial), QColor(0xEF, 0x6C, 0x00));

    VirtualClock clock;
    // From here on the bars take their time from the virtual clock. It has to be in place before
    // the first bar starts its time-out.
    ScopedClock scoped(clock);
    QWidget window;
    window.resize(600, 400);
    auto* inner = new QWidget(&window);
    window.show();
    // Without a context there is no window to show the message in: the call returns null and
    // creates no bar.
    EXPECT_EQ(SnackBar::showMessage(nullptr, QStringLiteral("x")), nullptr);

    SnackBar* first = SnackBar::failure(inner, QStringLiteral("Échec"));
    ASSERT_NE(first, nullptr);
    // The context was a child widget, but the bar belongs to the window around it. Asking for the
    // current bar from that child finds the same one.
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_EQ(SnackBar::current(inner), first);
    EXPECT_LE(first->geometry().bottom(), window.height());

    // A window has one current bar. Showing this one takes the place of the first, whose pointer
    // is not used again from here on.
    SnackBar* second = SnackBar::success(&window, QStringLiteral("Enregistré"));
    EXPECT_EQ(SnackBar::current(&window), second);
    EXPECT_EQ(second->message(), QStringLiteral("Enregistré"));
    EXPECT_EQ(second->kind(), SnackKind::Success);

    // Advancing by exactly the default duration is enough; the bar is no longer current at that
    // very moment.
    clock.advance(SnackBar::kDefaultDurationMs);
    EXPECT_EQ(SnackBar::current(&window), nullptr);

    // Given 6000 ms, and the clock is not moved afterwards, so it can only be the click on the
    // cross that removes this bar.
    SnackBar* closable = SnackBar::showMessage(&window, QStringLiteral("Lien"), SnackKind::Info, 6000, true);
    auto* cross = closable->findChild<QToolButton*>(QStringLiteral("zeryaSnackBarClose"));
    ASSERT_NE(cross, nullptr);
    QTest::mouseClick(cross, Qt::LeftButton);
    EXPECT_EQ(SnackBar::current(&window), nullptr);
    test::drainEvents();
}

// A save into a folder offers "Ouvrir" and waits for the user; without a
// folder the short confirmation has no button and goes by itself.
TEST(SnackBarTest, ActionButtonRunsItsActionAndCloses)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    QWidget window;
    window.resize(700, 400);
    window.show();

    int revealed = 0;
    // Fills in what a save into a folder announces: a text, a duration, a button with its action,
    // and the flag that keeps the bar until the user acts. The flag outweighs the 5000 ms, as the
    // loop checks.
    services::AnnonceRangement withFolder;
    withFolder.texte = QStringLiteral("Document enregistré dans /tmp");
    withFolder.dureeMs = 5000;
    withFolder.action = QStringLiteral("Ouvrir");
    withFolder.surAction = [&revealed] { ++revealed; };
    withFolder.gardeeJusquAuGeste = true;
    services::AnnonceRangement bare;
    bare.texte = QStringLiteral("Document enregistré ✅");

    struct Case {
        const char* what;
        // Held by reference: both announcements are locals declared before the loop and outlive
        // it.
        const services::AnnonceRangement& annonce;
        bool button;
        bool staysPastItsTime;
    };
    for (const Case& c : {Case{"with a folder", withFolder, true, true}, Case{"bare name", bare, false, false}}) {
        SnackBar* bar = showAnnonce(&window, c.annonce);
        ASSERT_NE(bar, nullptr) << c.what;
        EXPECT_EQ(bar->kind(), SnackKind::Success) << c.what;
        EXPECT_NE(bar->findChild<QToolButton*>(QStringLiteral("zeryaSnackBarClose")), nullptr) << c.what;
        auto* action = bar->findChild<QPushButton*>(QStringLiteral("zeryaSnackBarAction"));
        ASSERT_EQ(action != nullptr, c.button) << c.what;
        if (action) {
            EXPECT_TRUE(action->isVisible());
            EXPECT_EQ(action->text(), QStringLiteral("Ouvrir"));
            EXPECT_TRUE(bar->rect().contains(action->geometry())) << "inside the bar, not cut";
        }
        // One second past the announcement's own time, so 6000 ms for the one with a folder. The
        // bare one uses whatever duration the structure starts with.
        clock.advance(c.annonce.dureeMs + 1000);
        // Compares the pointer without reading through it, because the bare announcement's bar may
        // be gone by now.
        EXPECT_EQ(SnackBar::current(&window) == bar, c.staysPastItsTime) << c.what;
        if (action) {
            test::shootWidget(&window, "snack_bar_action");
            QTest::mouseClick(action, Qt::LeftButton);
            // The counter is shared by both cases, but only the first has a button, so 1 is the
            // final total.
            EXPECT_EQ(revealed, 1);
            EXPECT_EQ(SnackBar::current(&window), nullptr) << "acting closes the bar";
        }
        test::drainEvents();
    }
}

// Side by side, a pane's message stands over that pane, not across both.
TEST(SnackBarTest, CentresOverTheMarkedPaneOfItsContext)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    QWidget window;
    window.resize(1400, 800);
    auto* rail = new QWidget(&window);
    rail->setGeometry(0, 0, 80, 800);
    auto* list = new QWidget(&window);
    list->setGeometry(80, 0, 380, 800);
    // The three areas fill the 1400 pixels side by side: the rail up to 80, the list up to 460 (80
    // + 380), the conversation up to 1400 (460 + 940).
    auto* conversation = new QWidget(&window);
    conversation->setGeometry(460, 0, 940, 800);
    auto* inList = new QWidget(list);
    // Placed two levels below the marked pane, so the search has to climb through the parents and
    // not look at the nearest one alone.
    auto* inConversation = new QWidget(new QWidget(conversation));
    SnackBar::markPane(list);
    SnackBar::markPane(conversation);
    window.show();

    struct Case {
        const char* what;
        QWidget* context;
        QWidget* pane;
    };
    for (const Case& c : {Case{"the list", inList, list}, Case{"the conversation", inConversation, conversation},
                          Case{"no pane", rail, nullptr}}) {
        SnackBar* bar = SnackBar::success(c.context, QStringLiteral("Enregistré"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->pane(), c.pane) << c.what;
        // The panes are direct children of the window, so their geometry uses the same coordinates
        // as the bar's. The unmarked rail has no pane, and the whole window counts instead.
        const QRect area = c.pane ? c.pane->geometry() : window.rect();
        EXPECT_TRUE(area.contains(bar->geometry())) << c.what;
        // One pixel of slack, because centring in whole pixels rounds when the two widths are not
        // both odd or both even.
        EXPECT_LE(std::abs(bar->geometry().center().x() - area.center().x()), 1) << c.what;
        // The bar ends 16 pixels above the bottom of its area. For 800 pixels of height QRect
        // gives a bottom of 799, so the bar's bottom is at 783.
        EXPECT_EQ(bar->geometry().bottom(), area.bottom() - 16) << c.what;
    }

    // The pane moving along with the window takes the bar with it.
    SnackBar* bar = SnackBar::success(inConversation, QStringLiteral("Enregistré"));
    // Moves the centre of the pane from 929 to 949. No new message is shown, so the bar has to
    // follow the pane by itself.
    conversation->setGeometry(500, 0, 900, 800);
    EXPECT_LE(std::abs(bar->geometry().center().x() - conversation->geometry().center().x()), 1);
    // Pictures are saved only when the variable names a folder; none of the checks depend on this
    // block.
    if (const QString folder = qEnvironmentVariable("ZERYA_TEST_SHOTS"); !folder.isEmpty()) {
        for (QWidget* pane : {rail, list, conversation}) {
            // A child widget paints no background by default, so without this the tints set below
            // would not appear in the picture.
            pane->setAutoFillBackground(true);
            QPalette tinted = pane->palette();
            tinted.setColor(QPalette::Window, pane == list ? QColor(0xEE, 0xEE, 0xEE) : QColor(0xFA, 0xFA, 0xFA));
            pane->setPalette(tinted);
        }
        window.grab().save(folder + QStringLiteral("/snack_bar_pane-1400.png"));
    }
    test::drainEvents();
}

// A refusal shown from inside a sheet leaves the sheet's buttons (the
// "Enregistrer" that tries again) to their click, its own ones too.
TEST(SnackBarTest, InASheetStandsAboveItsButtons)
{
    VirtualClock clock;
    ScopedClock scoped(clock);
    QWidget host;
    host.resize(1000, 800);
    host.show();

    // The three layouts a bar can meet: one button below the fields, two stacked buttons below the
    // fields, and twelve buttons with no field at all to stand over.
    enum class Buttons { saveAlone, saveOverCancel, nothingButButtons };
    struct Case {
        const char* what;
        Buttons buttons;
    };
    for (const Case& c : {Case{"Enregistrer alone", Buttons::saveAlone},
                          Case{"Enregistrer over Annuler", Buttons::saveOverCancel},
                          Case{"a sheet of buttons only", Buttons::nothingButButtons}}) {
        SCOPED_TRACE(c.what);
        auto* sheet = new ZeryaSheet(&host);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        QList<QPushButton*> actions;
        // The four fields give the bar something to cover that is not a button. The sheet made of
        // buttons only gets none.
        const int fields = c.buttons == Buttons::nothingButButtons ? 0 : 4;
        for (int i = 0; i < fields; ++i)
            column->addWidget(new QLineEdit(content));
        const QStringList labels = c.buttons == Buttons::saveAlone        ? QStringList{QStringLiteral("Enregistrer")}
                                   : c.buttons == Buttons::saveOverCancel ? QStringList{QStringLiteral("Enregistrer"),
                                                                                       QStringLiteral("Annuler")}
                                                                          : QStringList(12, QStringLiteral("Choisir"));
        for (const QString& label : labels)
            column->addWidget(actions.emplace_back(new QPushButton(label, content)));
        sheet->setContent(content);
        sheet->show();
        test::drainEvents();

        // The context is a button inside the sheet, so the bar must become a child of the sheet
        // and not of the window behind it.
        SnackBar* bar = SnackBar::showMessage(actions.front(), QStringLiteral("Les réglages n'ont pas été enregistrés : refusé"),
                                              SnackKind::Failure, SnackBar::kDefaultDurationMs, true);
        // The action is added once the bar is already shown. It makes the bar's contents larger,
        // and the checks below look at its place after that change.
        bar->setAction(QStringLiteral("Détails"), [] {});
        ASSERT_EQ(bar->parentWidget(), sheet);
        EXPECT_TRUE(sheet->rect().contains(bar->geometry()));
        // childAt returns the topmost widget at a point. Getting the button itself back means that
        // nothing covers its centre.
        for (QAbstractButton* own : bar->findChildren<QAbstractButton*>())
            EXPECT_EQ(sheet->childAt(own->mapTo(sheet, own->rect().center())), own) << "the bar's own buttons";
        // With no field to stand over, the third layout is held to less: the bar stays inside the
        // sheet and its own buttons can be reached.
        if (c.buttons != Buttons::nothingButButtons) {
            for (QPushButton* action : std::as_const(actions)) {
                const QPoint centre = action->mapTo(sheet, action->rect().center());
                // The click must go to the widget found at this point. QTest delivers a click
                // straight to the widget it is given, so aiming at the button directly would
                // succeed even with the bar on top of it.
                QWidget* hit = sheet->childAt(centre);
                ASSERT_EQ(hit, action) << qPrintable(action->text());
                QSignalSpy clicked(action, &QPushButton::clicked);
                QTest::mouseClick(hit, Qt::LeftButton);
                EXPECT_EQ(clicked.count(), 1) << qPrintable(action->text());
            }
        }
        if (c.buttons == Buttons::saveOverCancel)
            test::shootWidget(sheet, QStringLiteral("snack_bar_over_sheet"));
        // The bar goes first, then the sheet that is its parent, then the events still waiting, so
        // the next layout starts on a cleared host.
        bar->dismiss();
        sheet->pop();
        test::drainEvents();
    }
}

// Under the theme the application font is sized in pixels; showing a snack
// bar (with its close cross, emoji and a word-wrapped selectable text) must
// not ask the toolkit for a font of no size.
TEST(SnackBarTest, ShowsUnderTheThemeFontWithoutFontWarnings)
{
    // Applying a theme changes the font, palette and style sheet of the whole application. The
    // three are saved here and put back at the end for the tests that follow.
    const QFont appFont = QApplication::font();
    const QPalette appPalette = QApplication::palette();
    const QString appSheet = qApp->styleSheet();
    theme::ZeryaTheme::apply(theme::ZeryaTheme::light(theme::brandRed()), false);
    // Qt reports a point size of -1 for a font sized in pixels. Unless that holds here, the rest
    // of the test would not exercise the case it is meant for.
    ASSERT_LT(QApplication::font().pointSizeF(), 0);

    VirtualClock clock;
    ScopedClock scoped(clock);
    // Created after the theme has been applied, so what it gathers comes from the window and its
    // bars.
    test::ToolkitMessages messages;
    {
        // The window lives in a block of its own. It is destroyed before the messages are read, so
        // warnings raised while it is torn down count as well.
        QWidget window;
        window.resize(600, 400);
        window.show();
        SnackBar::failure(&window, QStringLiteral("Échec : le serveur de l'espace n'a pas répondu."));
        SnackBar* bar = SnackBar::showMessage(&window, QStringLiteral("2 ajouté(s), 1 mis à jour ✅"),
                                              SnackKind::Success, 4000, true);
        test::drainEvents();
        // The narrower window makes the bar lay its text out again, and grab makes it paint at
        // once without waiting for a paint event.
        window.resize(400, 300);
        bar->grab();
        // Exactly the 4000 ms given to the second bar, so its time-out is covered too.
        clock.advance(4000);
        test::drainEvents();
    }
    EXPECT_TRUE(messages.linesWith(QStringLiteral("QFont")).isEmpty())
        << messages.lines().join('\n').toStdString();

    QApplication::setFont(appFont);
    QApplication::setPalette(appPalette);
    qApp->setStyleSheet(appSheet);
}

} // namespace

TEST(ElidedLabel, AVeryLongNameLeavesTheRowsActionOnScreen)
{
    // Two shapes of long text: 5000 letters with nowhere to break, and 4800 characters (12 × 400)
    // with spaces. Neither may widen the row.
    for (const QString& name : {QString(5000, QLatin1Char('A')), QStringLiteral("Kin Énergie ").repeated(400)}) {
        QWidget row;
        auto* h = new QHBoxLayout(&row);
        auto* label = new ui::ElidedLabel(name, &row);
        auto* action = new QToolButton(&row);
        action->setText(QStringLiteral("Modifier"));
        // The stretch of 1 gives the label the width that the button leaves over, so it is the
        // label that gives way when room is short.
        h->addWidget(label, 1);
        h->addWidget(action);
        row.resize(400, 48);
        row.show();
        QApplication::processEvents();
        // A label that asked for the width of its whole name would push this minimum far beyond
        // 400, and the row could no longer be that narrow.
        EXPECT_LE(row.minimumSizeHint().width(), 400);
        EXPECT_LE(action->geometry().right(), row.width()) << "the action stays inside the row";
        EXPECT_GT(action->width(), 0);
        EXPECT_EQ(label->text(), name) << "the whole name is kept";
        // U+2026 is the ellipsis character. The shown text is cut and ends with it, while text()
        // still returns the full name.
        EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().left(20).toStdString();
        EXPECT_LT(label->shownText().size(), 200);
    }
    ui::ElidedLabel shortName(QStringLiteral("Savon"));
    shortName.resize(300, 30);
    // A name that fits in the 300 pixels is shown as it is, without an ellipsis.
    EXPECT_EQ(shortName.shownText(), QStringLiteral("Savon"));
}
