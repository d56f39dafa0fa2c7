/*
 * Checks the help sheet two ways: built directly from a hand-made subject, to compare its texts
 * and their order, and opened by clicking BoutonAide, to check its height and its closing as well.
 * Both tests read the sheet through feuilleAideTestLines, which walks the layouts and not the
 * child list, so the result follows the order in which blocks are laid out. The fixture applies
 * the light theme before each test and closes open sheets after it.
 */
#include "agent/ui/bouton_aide.h"

#include "common/theme/zerya_theme.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QToolButton>

using namespace zerya;

namespace {

// The texts of the sheet top to bottom, a bullet marked "• ".
QStringList feuilleAideTestLines(QWidget* sheet)
{
    QStringList out;
    // A std::function and not auto, because the lambda calls itself for nested layouts. Apart from
    // bullets it does not look inside widgets, so text held by a composite widget is left out.
    std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->layout()) {
                walk(item->layout());
                continue;
            }
            QWidget* w = item->widget();
            // Spacers are items with neither layout nor widget.
            if (!w)
                continue;
            if (w->objectName() == QLatin1String("aideBullet"))
                out << QStringLiteral("• ") + w->findChild<QLabel*>("aideBulletText")->text();
            else if (auto* label = qobject_cast<QLabel*>(w))
                out << label->text();
        }
    };
    walk(sheet->layout());
    return out;
}

class FeuilleAideTest : public ::testing::Test, protected test::SheetHost {
protected:
    FeuilleAideTest() { theme::ZeryaTheme::apply(theme::ZeryaTheme::light(QColor()), false); }
    ~FeuilleAideTest() override { closeSheets(); }
};

} // namespace

TEST_F(FeuilleAideTest, LaysOutTheBlocksInOrder)
{
    models::SujetAide sujet;
    sujet.titre = QStringLiteral("Sujet");
    sujet.intro = QStringLiteral("Intro");
    // Points alone, paragraph with point, paragraph alone: an absent part must leave no line
    // behind.
    sujet.blocs = {{QStringLiteral("Ce que ça apporte"), {}, {QStringLiteral("p1"), QStringLiteral("p2")}},
                   {QStringLiteral("Mixte"), {QStringLiteral("§1")}, {QStringLiteral("p3")}},
                   {QStringLiteral("Sans puces"), {QStringLiteral("§2")}, {}}};
    std::unique_ptr<QWidget> sheet(ui::feuilleAide(sujet));
    EXPECT_EQ(sheet->findChild<ui::SheetHeader*>()->title(), QStringLiteral("Sujet"));
    // Block titles come out in capitals, paragraphs precede points, and a closing sentence that is
    // not in the subject ends the sheet.
    EXPECT_EQ(feuilleAideTestLines(sheet.get()),
              (QStringList{"Intro", "CE QUE ÇA APPORTE", "• p1", "• p2", "MIXTE", "§1", "• p3", "SANS PUCES", "§2",
                           "Rien de ce qui est proposé ici ne s'applique tant que vous ne l'avez pas retenu."}));
}

TEST_F(FeuilleAideTest, TheButtonOpensTheLearningSubjectUntilClosed)
{
    const models::SujetAide& sujet = models::sujetApprentissage();
    ASSERT_EQ(sujet.blocs.size(), 5);
    EXPECT_EQ(sujet.blocs[1].puces.size(), 4);
    EXPECT_TRUE(sujet.blocs[1].paragraphes.isEmpty());

    ui::BoutonAide button(sujet, &host);
    EXPECT_EQ(button.toolTip(), QStringLiteral("À quoi ça sert ?"));
    button.click();
    QWidget* sheet = openedSheet<ui::SheetHeader>();
    ASSERT_NE(sheet, nullptr);
    ui::ZeryaSheet* holder = ui::ZeryaSheet::of(sheet);
    ASSERT_NE(holder, nullptr);
    // Never taller than the window it stands over.
    EXPECT_LE(holder->height(), host.window()->height());
    const QStringList lines = feuilleAideTestLines(holder->findChild<QWidget*>("aideSheet"));
    EXPECT_TRUE(lines.contains(QStringLiteral("CE QUE ÇA APPORTE")));
    EXPECT_TRUE(lines.contains(QStringLiteral("LE MÊME MÉCANISME AILLEURS")));
    test::shootWidget(holder, QStringLiteral("ai-learning-help"));

    holder->findChild<QToolButton*>("sheetHeaderClose")->click();
    // Hiding may take further turns of the event loop, so it is waited for.
    EXPECT_TRUE(test::waitUntil([&] { return !holder->isVisible(); }));
}
