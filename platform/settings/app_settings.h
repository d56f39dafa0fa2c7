#pragma once

// The settings of the system: which backend runs, where data lives, how the
// cloud project is reached. Read once at start-up from, in rising priority,
// the built-in defaults, the config file (group [system]), the environment
// (ZERYA_…) and the command line (--…). The user's own preferences are not
// here; they live in QSettings through the prefs layer.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <stdexcept>

class QProcessEnvironment;

namespace zerya::settings {

enum class Backend { Local, Firebase };

// "local" / "firebase".
QString toText(Backend backend);
// Case-insensitive; anything else gives the fallback.
Backend backendFromText(QStringView text, Backend fallback);

// A setting with a bad value; the French message names the setting, the
// value (never the API key's) and where it came from.
class SettingsException : public std::runtime_error {
public:
    explicit SettingsException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct AppSettings {
    // Built-in defaults. The data folder depends on the application's
    // organisation and name, so build the settings after setting them.
    AppSettings();

    Backend backend = Backend::Local;
    QString dataFolder;        // absolute path
    // http(s) URL without trailing '/'; empty: no cloud functions. With the
    // remote backend it defaults to the project's own functions address.
    QString functionsHost;
    QString projectId;
    QString apiKey;            // secret of the cloud project: never log it
    QString functionsRegion = QStringLiteral("europe-west1");
    QString storageBucket;
    // "host:port" of local emulators of the remote backend; empty: the real
    // services. Only read when the backend is "firebase".
    QString firestoreEmulatorHost;
    QString authEmulatorHost;
    QString storageEmulatorHost;
    QString operatorTenantId;  // the platform operator's own workspace
    QString makerWebsite;      // http(s) URL or empty
    // Meta's pages the WhatsApp account screens link to (http(s) URLs).
    QString metaBusinessSite = QStringLiteral("https://business.facebook.com");
    QString metaDevelopersSite = QStringLiteral("https://developers.facebook.com");
    // Host of the mobile-money gateway (http(s) URL, no trailing '/');
    // empty: mobile-money collection is unavailable.
    QString mobileGatewayHost;

    bool functionsAvailable() const { return !functionsHost.isEmpty(); }

    // Defaults < configFile ([system] group, INI; a missing file is no
    // error) < env < arguments. Arguments: "--x=value" or "--x value";
    // unknown ones (Qt's, the program's path) are skipped, and a bare "--"
    // ends the options. A source that sets a text setting to "" clears it;
    // the backend, data folder and region cannot be empty.
    // Throws SettingsException.
    static AppSettings load(const QStringList& arguments, const QProcessEnvironment& env,
                            const QString& configFile);

    // True for the name of a setting's option, without its "--"
    // ("data-dir"); every one of them takes a value.
    static bool isOption(QStringView name);

    // <AppConfigLocation>/settings.ini
    static QString defaultConfigFile();
    // load() over this process's arguments, environment and defaultConfigFile().
    static AppSettings fromProcess();

    // One line naming every setting, for the start-up log; the API key shows
    // as "••••" when set and "(vide)" when not.
    QString describe() const;
};

} // namespace zerya::settings
