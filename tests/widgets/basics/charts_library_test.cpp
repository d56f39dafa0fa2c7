/*
 * Checks that the application library depends on neither Qt Charts nor Qt's OpenGL modules, and
 * that building a chart brings in libzerya_charts.so, which does depend on Qt Charts.
 */
#include "clientbase/ui/parc/mrr_graphique.h"
#include "widgets/basics/charts_library.h"

#include "tests/support/loaded_libraries.h"

#include <gtest/gtest.h>

using namespace zerya;
using ui::MrrAnnee;
using ui::MrrForme;
using ui::MrrMesure;

TEST(ChartsLibrary, TheApplicationLibraryLeavesQtChartsToTheChartsLibrary)
{
    const QStringList app = test::neededBy(QStringLiteral("libzerya_app.so"));
    // An empty list would pass the loop below with nothing checked, so an entry that must be there
    // is required first.
    ASSERT_TRUE(app.contains(QStringLiteral("libQt6Widgets.so.6"))) << app.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : app) {
        EXPECT_FALSE(name.contains(QStringLiteral("Charts"))) << name.toStdString();
        // Qt's OpenGL modules come with Qt Charts; libOpenGL itself is Qt Gui's.
        EXPECT_FALSE(name.contains(QStringLiteral("Qt6OpenGL"))) << name.toStdString();
    }

    // The first chart opens the charts' library, whose code makes its view.
    MrrAnnee annee;
    annee.valeurs.fill(10);
    annee.maximum = 10;
    for (const MrrForme forme : {MrrForme::barres, MrrForme::courbe, MrrForme::secteur}) {
        ui::MrrGraphique graphique(forme, MrrMesure::argent, annee);
        const QList<QWidget*> vues = graphique.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(vues.size(), 1);
        // The class is named by a string and looked up through the meta-object, so this check
        // needs no Qt Charts type.
        EXPECT_TRUE(vues.first()->inherits("QChartView"));
        EXPECT_EQ(test::libraryThatMade(vues.first()), QStringLiteral("libzerya_charts.so"));
    }
    ASSERT_NE(ui::chartsLibrary(), nullptr);
    EXPECT_TRUE(test::neededBy(QStringLiteral("libzerya_charts.so")).contains(QStringLiteral("libQt6Charts.so.6")));
}
