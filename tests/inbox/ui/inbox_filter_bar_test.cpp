/*
 * Checks the row of inbox filter chips at two levels: the plain list that filterChips derives from
 * a FilterBarInputs, and the InboxFilterBar widget that shows the chips as buttons. Data flows
 * from the inputs through the chip list to button texts, object names and states, and a click
 * sends the chip back through the callback. Fresh counts enter a living bar through showCounts,
 * which refuses a list whose chips differ in more than their counts. The widget tests need a
 * running QApplication, since they show bars and send them events.
 */
#include "inbox/ui/inbox_filter_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace zerya::ui;
using K = FilterChip::Kind;

namespace {

// Zero and non-zero counts are mixed, so one chip list shows both label forms: a total of 40 gives
// "Toutes (40)", while 0 unread gives a bare "Non lues".
FilterBarInputs inputs()
{
    FilterBarInputs in;
    in.allOn = true;
    in.cities = {QStringLiteral("Goma"), QStringLiteral("Bukavu")};
    // The pair is the total, then the unread part: {12, 3} becomes "Goma  12 · 3", and {0, 0}
    // leaves the name alone.
    in.cityCount = [](const QString& c) {
        return c == "Goma" ? std::pair<qint64, qint64>{12, 3} : std::pair<qint64, qint64>{0, 0};
    };
    in.stageNames = {QStringLiteral("Devis"), QStringLiteral("Gagné")};
    in.stageCount = [](const QString& s) { return s == "Devis" ? qint64(5) : qint64(0); };
    in.countTotal = 40;
    in.countUnread = 0;
    in.countMine = 7;
    in.countPending = 2;
    in.countResolved = 0;
    return in;
}

QStringList labels(const QList<FilterChip>& chips)
{
    QStringList out;
    for (const auto& c : chips)
        out << c.label;
    return out;
}

} // namespace

TEST(InboxFilterBar, ChipOrderLabelsAndCounts)
{
    EXPECT_EQ(labels(filterChips(inputs())),
              QStringList({"Toutes (40)", "Non lues", "Goma  12 · 3", "Bukavu", "À moi (7)", "En attente (2)",
                           "Résolues", "Devis (5)", "Gagné"}));
    // With nothing unread the label ends after the total, without a dangling separator.
    EXPECT_EQ(cityChipText("Goma", 12, 0), "Goma  12");

    auto in = inputs();
    in.mineFirst = true;
    EXPECT_EQ(filterChips(in).first().kind, K::Mine);
    EXPECT_EQ(filterChips(in).count(), 9); // "À moi" moved, not doubled
}

TEST(InboxFilterBar, OnStatesFollowInputs)
{
    auto in = inputs();
    in.allOn = false;
    in.currentCity = QStringLiteral("Goma");
    in.currentStatus = QStringLiteral("resolved");
    // City, status and stage do not exclude one another: one of each can be on, and the result
    // keeps the chip order.
    in.currentStage = QStringLiteral("Devis");
    QStringList on;
    for (const auto& c : filterChips(in))
        if (c.on)
            on << c.label;
    EXPECT_EQ(on, QStringList({"Goma  12 · 3", "Résolues", "Devis (5)"}));
}

TEST(InboxFilterBar, WidgetShowsChipsAndReportsTaps)
{
    QList<FilterChip> tapped;
    // The callback holds tapped by reference, so tapped is declared first and outlives the bar.
    InboxFilterBar bar(inputs(), [&](const FilterChip& c) { tapped << c; });
    bar.resize(400, 46);
    bar.show();
    ASSERT_EQ(bar.buttons().size(), 9);
    // Object names join the kind and the raw key, so a chip can be found whatever its label and
    // counts say.
    auto* goma = bar.findChild<QAbstractButton*>("chip_city:Goma");
    ASSERT_NE(goma, nullptr);
    EXPECT_EQ(goma->accessibleName(), "Goma  12 · 3");
    // The unread part alone is in the accent colour and bold.
    auto* gomaText = goma->findChild<QLabel*>("chipText");
    ASSERT_NE(gomaText, nullptr);
    QTextDocument doc;
    doc.setHtml(gomaText->text());
    EXPECT_EQ(doc.toPlainText(), "Goma  12 · 3");
    // A cursor reports the format of the character before it, hence pos + 1: for position 0 it
    // stands at 1 and reads the first letter.
    const auto formatAt = [&](int pos) {
        QTextCursor cursor(&doc);
        cursor.setPosition(pos + 1);
        return cursor.charFormat();
    };
    // In "Goma  12 · 3" the last '3' is at index 11, the unread part.
    const int unreadAt = int(doc.toPlainText().lastIndexOf('3'));
    EXPECT_EQ(formatAt(unreadAt).foreground().color(), QColor(0xE4, 0x32, 0x2B));
    EXPECT_EQ(formatAt(unreadAt).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(0).foreground().color(), QColor(0xE4, 0x32, 0x2B)) << "the chip is off";
    EXPECT_NE(formatAt(0).fontWeight(), QFont::Bold);
    // A branch name is text, not markup.
    FilterChip odd{K::City, "<b>X</b> %1", cityChipText("<b>X</b> %1", 2, 0), false, 0};
    // The name holds both a tag and an arg() placeholder: building the HTML must neither interpret
    // "<b>" nor replace "%1" with another value.
    doc.setHtml(cityChipHtml(odd, Qt::gray, Qt::red));
    EXPECT_EQ(doc.toPlainText(), "<b>X</b> %1  2");
    EXPECT_TRUE(bar.findChild<QAbstractButton*>("chip_all")->property("chipOn").toBool());
    goma->click();
    bar.findChild<QAbstractButton*>("chip_stage:Devis")->click();
    ASSERT_EQ(tapped.size(), 2);
    EXPECT_EQ(tapped[0].kind, K::City);
    EXPECT_EQ(tapped[0].key, "Goma");
    EXPECT_EQ(tapped[1].kind, K::Stage);
    EXPECT_EQ(tapped[1].key, "Devis");
}

TEST(InboxFilterBar, NewCountsChangeTheTextsInPlaceAndOtherChipsAreRefused)
{
    QList<FilterChip> tapped;
    InboxFilterBar bar(inputs(), [&](const FilterChip& c) { tapped << c; });
    bar.resize(400, 46);
    bar.show();
    // Kept to compare pointers: a refresh that rebuilt the buttons would give the same texts but
    // other addresses.
    const QList<QAbstractButton*> before = bar.buttons();

    auto in = inputs();
    in.countTotal = 41;
    in.countUnread = 1;
    in.cityCount = [](const QString& c) {
        return c == "Goma" ? std::pair<qint64, qint64>{13, 4} : std::pair<qint64, qint64>{0, 0};
    };
    ASSERT_TRUE(bar.showCounts(filterChips(in)));
    EXPECT_EQ(bar.buttons(), before) << "the same buttons";
    EXPECT_EQ(labels(bar.chips()), labels(filterChips(in)));
    EXPECT_EQ(bar.findChild<QAbstractButton*>("chip_all")->text(), "Toutes (41)");
    EXPECT_EQ(bar.findChild<QAbstractButton*>("chip_unread")->text(), "Non lues (1)");
    auto* goma = bar.findChild<QAbstractButton*>("chip_city:Goma");
    EXPECT_EQ(goma->accessibleName(), "Goma  13 · 4");
    QTextDocument doc;
    doc.setHtml(goma->findChild<QLabel*>("chipText")->text());
    EXPECT_EQ(doc.toPlainText(), "Goma  13 · 4");
    // The click has to report the bar's current chip; one stored when the button was made would
    // still say "Goma  12 · 3".
    goma->click();
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped[0].label, "Goma  13 · 4") << "a tap gives the chip as it is now";

    // A chip turned on, a branch more or a stage less is another bar.
    auto on = in;
    on.allOn = false;
    on.currentCity = QStringLiteral("Goma");
    auto moreCities = in;
    moreCities.cities << QStringLiteral("Uvira");
    auto fewerStages = in;
    fewerStages.stageNames.removeLast();
    // The variants start from the counts already shown, so a refusal can come from nothing but the
    // changed on state, cities or stages.
    for (const FilterBarInputs& other : {on, moreCities, fewerStages}) {
        EXPECT_FALSE(bar.showCounts(filterChips(other)));
        EXPECT_EQ(labels(bar.chips()), labels(filterChips(in))) << "nothing changed";
    }
}

TEST(InboxFilterBar, ChipsScrollWithoutABarAndShowAmpersands)
{
    FilterBarInputs in = inputs();
    in.stageNames << QStringLiteral("Devis & relance");
    InboxFilterBar bar(in, {});
    bar.resize(260, 46);
    bar.show();
    // The scroll range follows from the layout, which needs a turn of events first.
    QApplication::processEvents();
    ASSERT_GT(bar.horizontalScrollBar()->maximum(), 0) << "the chips overflow";
    EXPECT_FALSE(bar.horizontalScrollBar()->isVisible());
    EXPECT_EQ(bar.viewport()->height(), bar.contentsRect().height()) << "no bar takes the chips' height";

    const QPoint at(5, 5);
    QWidget* chip = bar.buttons().at(1);
    // The wheel turns over a chip, as it does under a real pointer, not over the bar itself; -120
    // is one notch down.
    QWheelEvent down(at, chip->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(chip, &down);
    EXPECT_GT(bar.horizontalScrollBar()->value(), 0) << "a vertical wheel moves the chips sideways";

    // The object name keeps the raw stage name; the button text doubles the ampersand, which Qt
    // would otherwise take as a shortcut mark.
    auto* stage = bar.findChild<QAbstractButton*>("chip_stage:Devis & relance");
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->text(), "Devis && relance"); // drawn as "Devis & relance"
}
