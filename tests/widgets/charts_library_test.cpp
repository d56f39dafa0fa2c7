/*
 * Reads the ELF data of loaded libraries to see which one brings in Qt Charts. neededBy lists what
 * a library depends on, and madeBy traces an object back to the library of its class. The test
 * first requires the application library to name no Charts or OpenGL library, then builds charts
 * and expects their views to come from libzerya_charts.so.
 */
#include "clientbase/ui/parc/mrr_graphique.h"
#include "platform/paths/standard_paths.h"
#include "widgets/basics/charts_library.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

using namespace zerya;
using ui::MrrAnnee;
using ui::MrrForme;
using ui::MrrMesure;

namespace {

// The libraries a loaded library of ours names as needed (its DT_NEEDED).
QStringList neededBy(const QString& fileName)
{
    const QByteArray path = paths::besideApplicationLibrary(fileName).toLocal8Bit();
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking never
    // loads it; otherwise the list is empty.
    void* handle = dlopen(path.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return {};
    link_map* map = nullptr;
    QStringList names;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) {
        const char* strings = nullptr;
        // Names are stored as offsets into the string table, whose entry may come after them, so a
        // first pass finds the table and a second reads the names.
        for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_STRTAB)
                strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
        for (const ElfW(Dyn)* d = map->l_ld; strings && d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_NEEDED)
                names << QString::fromLatin1(strings + d->d_un.d_val);
    }
    // Gives back the reference dlopen added; the names are already copied into QStrings.
    dlclose(handle);
    return names;
}

// The library whose code made the object (the one holding its virtual table).
QString madeBy(const QObject* object)
{
    Dl_info info{};
    // A polymorphic object starts with the pointer to its class's virtual table, and dladdr tells
    // which library holds that address.
    const void* table = *reinterpret_cast<void* const*>(object);
    return dladdr(table, &info) && info.dli_fname ? QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName()
                                                 : QString();
}

} // namespace

TEST(ChartsLibrary, TheApplicationLibraryLeavesQtChartsToTheChartsLibrary)
{
    const QStringList app = neededBy(QStringLiteral("libzerya_app.so"));
    ASSERT_TRUE(app.contains(QStringLiteral("libQt6Widgets.so.6"))) << app.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : app) {
        EXPECT_FALSE(name.contains(QStringLiteral("Charts"))) << name.toStdString();
        EXPECT_FALSE(name.contains(QStringLiteral("OpenGL"))) << name.toStdString();
    }

    // The first chart opens the charts' library, whose code makes its view.
    MrrAnnee annee;
    annee.valeurs.fill(10);
    annee.maximum = 10;
    for (const MrrForme forme : {MrrForme::barres, MrrForme::courbe, MrrForme::secteur}) {
        ui::MrrGraphique graphique(forme, MrrMesure::argent, annee);
        const QList<QWidget*> vues = graphique.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(vues.size(), 1);
        EXPECT_TRUE(vues.first()->inherits("QChartView"));
        EXPECT_EQ(madeBy(vues.first()), QStringLiteral("libzerya_charts.so"));
    }
    ASSERT_NE(ui::chartsLibrary(), nullptr);
    // Must come after a chart was built: neededBy returns nothing for a library not yet loaded.
    EXPECT_TRUE(neededBy(QStringLiteral("libzerya_charts.so")).contains(QStringLiteral("libQt6Charts.so.6")));
}
