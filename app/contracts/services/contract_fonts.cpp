/*
 * Registers font files from fixed system paths with Qt's font database and records which families
 * can be drawn, then resolves a requested name to itself or to the base family. Loading has to
 * come before the lookups: until it has run, the recorded set is empty and every name resolves to
 * the base family. The set is a function-local static reached only under a mutex, so lookups may
 * come from other threads than the one that loads.
 */
#include "contracts/services/contract_fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QMutex>
#include <QSet>

namespace zerya::services {

namespace {

QMutex& contractFontsMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString>& contractLoadedFamilies()
{
    static QSet<QString> families;
    return families;
}

} // namespace

const QStringList& contractFontNames()
{
    static const QStringList names{QStringLiteral("Roboto"),   QStringLiteral("Open Sans"),
                                   QStringLiteral("Lato"),     QStringLiteral("Montserrat"),
                                   QStringLiteral("Poppins"),  QStringLiteral("Merriweather"),
                                   QStringLiteral("Playfair Display"), QStringLiteral("Nunito"),
                                   QStringLiteral("Raleway")};
    return names;
}

void loadContractFonts()
{
    // The flag has no lock of its own, so calls must stay on one thread. It is set before the work
    // starts, and a file that was missing on the first call is not looked for again.
    static bool done = false;
    if (done)
        return;
    done = true;
    static const char* const files[] = {
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf",
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Italic.ttf",
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-BoldItalic.ttf",
        "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
        "/usr/share/fonts/truetype/open-sans/OpenSans-Bold.ttf",
        "/usr/share/fonts/truetype/open-sans/OpenSans-Italic.ttf",
        "/usr/share/fonts/truetype/open-sans/OpenSans-BoldItalic.ttf",
        "/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
        "/usr/share/fonts/truetype/lato/Lato-Bold.ttf",
        "/usr/share/fonts/truetype/lato/Lato-Italic.ttf",
        "/usr/share/fonts/truetype/lato/Lato-BoldItalic.ttf",
    };
    // Gathered in a local set so that the mutex is held only for the final assignment; a lookup
    // sees either the empty set or the complete one.
    QSet<QString> loaded;
    for (const char* path : files) {
        const QString file = QString::fromLatin1(path);
        if (!QFile::exists(file))
            continue;
        // Qt answers -1 for a file it cannot load, and such a face simply adds no family.
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0) {
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                loaded.insert(family);
        }
    }
    // Families the system already provides count as well.
    for (const QString& name : contractFontNames()) {
        if (QFontDatabase::hasFamily(name))
            loaded.insert(name);
    }
    const QMutexLocker lock(&contractFontsMutex());
    contractLoadedFamilies() = loaded;
}

bool contractFontAvailable(const QString& family)
{
    const QMutexLocker lock(&contractFontsMutex());
    return contractLoadedFamilies().contains(family);
}

QString contractFontFamily(const QString& name)
{
    // Both tests are needed: a family installed on the system but not among the offered names
    // still gives the base family. The base family is returned without checking that it is loaded
    // itself.
    if (contractFontNames().contains(name) && contractFontAvailable(name))
        return name;
    return kContractBaseFamily;
}

} // namespace zerya::services
