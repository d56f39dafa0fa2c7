#pragma once

// The application's version and build number, read once per process.

#include <QString>

#include <functional>
#include <utility>

namespace zerya::services {

class AppInfo {
public:
    // Where the version and build come from; may throw. The default reads
    // the application's version (else the one built in) and the build
    // number built in (empty when none).
    using Source = std::function<std::pair<QString, QString>()>;

    // Reads once: nothing when the version is already known. A version
    // "2.4.1+37" is split into version 2.4.1 and, when the build is empty,
    // build 37. A failure keeps what was stored and is not reported.
    static void load();
    static QString version();
    static QString build();
    // "" while no version is known, else "Version 2.4.1" with " (build 37)"
    // when the build is known.
    static QString label();

    // Tests: another source (null: the default) and forgetting what was read.
    static void setSource(Source source);
    static void reset();
};

} // namespace zerya::services
