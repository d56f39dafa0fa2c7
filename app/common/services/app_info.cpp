/*
 * Holds one version and build for the process, filled by load and handed out by the getters. The
 * getters never trigger a read, so they return empty text until a load has succeeded.
 */
#include "common/services/app_info.h"

#include <QCoreApplication>

namespace zerya::services {

namespace {

#ifndef ZERYA_APP_VERSION
#define ZERYA_APP_VERSION ""
#endif
#ifndef ZERYA_BUILD_NUMBER
#define ZERYA_BUILD_NUMBER ""
#endif

struct Info {
    QString version;
    QString build;
    AppInfo::Source source;
};

Info& info()
{
    static Info i;
    return i;
}

std::pair<QString, QString> platformVersion()
{
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(ZERYA_APP_VERSION);
    return {version, QStringLiteral(ZERYA_BUILD_NUMBER)};
}

} // namespace

void AppInfo::load()
{
    Info& i = info();
    // An empty version is the sign of "not read yet": a source that gave an empty one is asked
    // again.
    if (!i.version.isEmpty())
        return;
    try {
        // The source runs before anything is assigned, so a throw here leaves both fields
        // untouched.
        auto [version, build] = i.source ? i.source() : platformVersion();
        i.version = version;
        i.build = build;
        const qsizetype plus = version.indexOf(QLatin1Char('+'));
        if (plus >= 0) {
            i.version = version.left(plus);
            // Only the part up to a second plus counts: "2.4.1+37+x" gives build 37.
            const QString after = version.mid(plus + 1).section(QLatin1Char('+'), 0, 0);
            if (i.build.isEmpty() && !after.isEmpty())
                i.build = after;
        }
    } catch (...) {
        // Left as it was; the next load tries again.
    }
}

QString AppInfo::version()
{
    return info().version;
}

QString AppInfo::build()
{
    return info().build;
}

QString AppInfo::label()
{
    const Info& i = info();
    if (i.version.isEmpty())
        return {};
    QString text = QStringLiteral("Version ") + i.version;
    if (!i.build.isEmpty())
        text += QStringLiteral(" (build ") + i.build + QLatin1Char(')');
    return text;
}

void AppInfo::setSource(Source source)
{
    info().source = std::move(source);
}

void AppInfo::reset()
{
    // The installed source stays; clearing the version is what lets the next load read again.
    info().version.clear();
    info().build.clear();
}

} // namespace zerya::services
