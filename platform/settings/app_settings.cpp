/*
 * Builds the system's settings by laying the config file, the environment and the command line
 * over the defaults. One table, fields, ties each setting's outside names to its kind and member;
 * the three readers look settings up there and pass the raw text to apply(). That function trims,
 * checks and stores the value, so a later source overwrites an earlier one, and a bad value throws
 * even if a later source would have replaced it. load() fixes the order and then derives the
 * functions address; describe() walks the same table to print the result.
 */
#include "platform/settings/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace zerya::settings {

namespace {

// How a value is checked and normalised.
enum class Kind {
    Backend,
    Folder,
    // An http(s) URL without query or fragment, or empty.
    FunctionsHost,
    Website,
    // Lowercase letters and digits in groups joined by single hyphens; never empty.
    Region,
    // Text without blanks or control characters; empty is accepted.
    Identifier,
    HostPort,
};

// One setting under its three outside names. `member` is null for the
// backend, the only setting that is not text.
struct Field {
    const char* key;    // [system] key in the config file; also its name in messages
    const char* env;
    const char* option; // without the leading "--"
    Kind kind;
    // A pointer to member lets apply() and describe() reach the right text without a branch for
    // each setting.
    QString AppSettings::*member;
    // When true, invalid() leaves the value out of its message and describe() masks it.
    bool secret = false;
};

// A row here is enough for a setting to be read from all three sources, known to isOption() and
// printed by describe(), in this order. A row of any kind but Backend needs a non-null member,
// because apply() writes through it unchecked.
const Field fields[] = {
    {"backend", "ZERYA_BACKEND", "backend", Kind::Backend, nullptr},
    {"data_folder", "ZERYA_DATA_DIR", "data-dir", Kind::Folder, &AppSettings::dataFolder},
    {"functions_host", "ZERYA_FUNCTIONS_HOST", "functions-host", Kind::FunctionsHost,
     &AppSettings::functionsHost},
    {"project_id", "ZERYA_PROJECT_ID", "project-id", Kind::Identifier, &AppSettings::projectId},
    {"api_key", "ZERYA_API_KEY", "api-key", Kind::Identifier, &AppSettings::apiKey, true},
    {"functions_region", "ZERYA_FUNCTIONS_REGION", "functions-region", Kind::Region,
     &AppSettings::functionsRegion},
    {"storage_bucket", "ZERYA_STORAGE_BUCKET", "storage-bucket", Kind::Identifier,
     &AppSettings::storageBucket},
    {"operator_tenant_id", "ZERYA_OPERATOR_TENANT", "operator-tenant", Kind::Identifier,
     &AppSettings::operatorTenantId},
    // The emulators' usual variables, so that a shell set up for them works as is.
    {"firestore_emulator_host", "FIRESTORE_EMULATOR_HOST", "firestore-emulator-host", Kind::HostPort,
     &AppSettings::firestoreEmulatorHost},
    {"auth_emulator_host", "FIREBASE_AUTH_EMULATOR_HOST", "auth-emulator-host", Kind::HostPort,
     &AppSettings::authEmulatorHost},
    {"storage_emulator_host", "FIREBASE_STORAGE_EMULATOR_HOST", "storage-emulator-host", Kind::HostPort,
     &AppSettings::storageEmulatorHost},
    {"maker_website", "ZERYA_WEBSITE", "website", Kind::Website, &AppSettings::makerWebsite},
    {"meta_business_site", "ZERYA_META_BUSINESS_SITE", "meta-business-site", Kind::Website,
     &AppSettings::metaBusinessSite},
    {"meta_developers_site", "ZERYA_META_DEVELOPERS_SITE", "meta-developers-site", Kind::Website,
     &AppSettings::metaDevelopersSite},
    {"mobile_gateway_host", "ZERYA_MOBILE_GATEWAY_HOST", "mobile-gateway-host", Kind::Website,
     &AppSettings::mobileGatewayHost},
};

// Where a value came from: named in error messages; relative folders are
// taken from `baseDir` (the config file's folder, or the current one).
struct Source {
    QString name;
    QString baseDir;
};

[[noreturn]] void invalid(const Field& field, const QString& value, const QString& expected,
                          const Source& source)
{
    // The API key is a secret: its value never reaches a message, which may be logged.
    const QString shown = field.secret ? QString() : QStringLiteral(" : « %1 »").arg(value);
    // The four texts go in with a single arg() call, so a "%1" typed inside a value is not
    // replaced by the text that follows.
    throw SettingsException(QStringLiteral("Paramètre « %1 » invalide%2 (attendu : %3) — source : %4")
                                .arg(QLatin1String(field.key), shown, expected, source.name));
}

bool isHttpUrl(const QUrl& url)
{
    // QUrl lowercases the scheme, so "HTTPS" passes too. The host test refuses a URL that has a
    // scheme and a path but names no server.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QString expandedFolder(const QString& value, const QString& baseDir)
{
    QString path = value;
    // Only the user's own home is expanded: "~/zerya" becomes the home folder plus "/zerya", since
    // mid(1) keeps the slash. "~other/x" is left as an ordinary relative path.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // An absolute path ignores baseDir. A relative one is joined to it and then simplified:
    // "../data" from "/srv/zerya" gives "/srv/data".
    return QDir::cleanPath(QDir(baseDir).absoluteFilePath(path));
}

// Cases that store a converted value return at once; cases that only check break out to the shared
// assignment at the end, which stores the trimmed text.
void apply(AppSettings& settings, const Field& field, const QString& rawValue, const Source& source)
{
    const QString value = rawValue.trimmed();
    switch (field.kind) {
    case Kind::Backend:
        if (value.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0)
            settings.backend = Backend::Local;
        else if (value.compare(QLatin1String("firebase"), Qt::CaseInsensitive) == 0)
            settings.backend = Backend::Firebase;
        else
            invalid(field, value, QStringLiteral("local ou firebase"), source);
        // This return is required: the backend's member is null, and the assignment after the
        // switch would dereference it.
        return;
    case Kind::Folder:
        // Refused because an empty path would otherwise resolve to baseDir itself.
        if (value.isEmpty())
            invalid(field, value, QStringLiteral("le chemin d'un dossier"), source);
        settings.*field.member = expandedFolder(value, source.baseDir);
        return;
    case Kind::FunctionsHost: {
        // Empty clears an address given by an earlier source; load() may then derive the usual
        // one.
        if (value.isEmpty())
            break;
        // The callable client appends "/<function>": no query, no fragment,
        // no trailing slash.
        const QUrl url(value, QUrl::StrictMode);
        if (!isHttpUrl(url) || url.hasQuery() || url.hasFragment())
            invalid(field, value, QStringLiteral("une adresse http:// ou https://"), source);
        QString host = value;
        // Removes every trailing slash, so "/app//" at the end becomes "/app". The loop cannot eat
        // the whole text, since the URL is known to have a host.
        while (host.endsWith(QLatin1Char('/')))
            host.chop(1);
        settings.*field.member = host;
        return;
    }
    case Kind::Website:
        if (!value.isEmpty() && !isHttpUrl(QUrl(value, QUrl::StrictMode)))
            invalid(field, value, QStringLiteral("une adresse http:// ou https://"), source);
        break;
    case Kind::Region: {
        // "europe-west1" matches; "Europe-West1", "europe--west1" and an empty value do not.
        // Static, so the pattern is built once.
        static const QRegularExpression region(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
        if (!region.match(value).hasMatch())
            invalid(field, value, QStringLiteral("un nom de région comme europe-west1"), source);
        break;
    }
    case Kind::Identifier: {
        // A space or a control character inside an identifier is a
        // copy-and-paste accident, never a real value.
        static const QRegularExpression blank(QStringLiteral("[\\s\\p{Cc}]"));
        // White space at the ends is already trimmed, so a pasted final newline is harmless while
        // "ab cd" is refused.
        if (value.contains(blank))
            invalid(field, value, QStringLiteral("un identifiant sans espace"), source);
        break;
    }
    case Kind::HostPort: {
        // "host:port" only: the backend adds the scheme and the paths itself.
        static const QRegularExpression hostPort(
            QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?):([0-9]{1,5})$"));
        // Group 1 is the host, a name or a bracketed IPv6 address, and group 3 the port:
        // "[::1]:8080" gives "8080".
        const auto match = hostPort.match(value);
        // The pattern allows up to five digits, so the range is checked apart: "localhost:70000"
        // matches but is refused, as is port 0. Empty skips the test and clears the setting.
        if (!value.isEmpty() && (!match.hasMatch() || match.captured(3).toInt() < 1 || match.captured(3).toInt() > 65535))
            invalid(field, value, QStringLiteral("hôte:port, comme 127.0.0.1:8080"), source);
        break;
    }
    }
    settings.*field.member = value;
}

// QSettings reads an unquoted value with commas as a list; give back the text.
QString iniText(const QVariant& value)
{
    // The text a,b arrives as a list of two and is joined back to "a,b".
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void applyFile(AppSettings& settings, const QString& path)
{
    // No file leaves the settings untouched, whereas a path that exists but is a folder, or that
    // QSettings cannot read, throws below.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QFileInfo info(path);
    // Relative folders in the file start from the file's own folder, so they do not depend on
    // where the program was launched.
    const Source source{QStringLiteral("fichier « %1 »").arg(path), info.absolutePath()};
    QSettings ini(path, QSettings::IniFormat);
    if (!info.isFile() || ini.status() != QSettings::NoError)
        throw SettingsException(
            QStringLiteral("Fichier de réglages illisible : « %1 »").arg(path));
    ini.beginGroup(QStringLiteral("system"));
    for (const Field& field : fields) {
        const QString key = QLatin1String(field.key);
        // An absent key keeps the current value; a key present but empty still goes to apply(),
        // which clears the setting or refuses it by its kind.
        if (ini.contains(key))
            apply(settings, field, iniText(ini.value(key)), source);
    }
}

void applyEnvironment(AppSettings& settings, const QProcessEnvironment& env)
{
    for (const Field& field : fields) {
        const QString name = QLatin1String(field.env);
        // Tests for presence, not content: a variable set to nothing counts as a value and can
        // clear what the file gave.
        if (env.contains(name))
            apply(settings, field, env.value(name),
                  {QStringLiteral("variable d'environnement %1").arg(name), QDir::currentPath()});
    }
}

const Field* fieldForOption(QStringView option)
{
    // The comparison is exact and case-sensitive, so "Backend" is not found.
    for (const Field& field : fields) {
        if (option == QLatin1String(field.option))
            return &field;
    }
    return nullptr;
}

void applyArguments(AppSettings& settings, const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return;
        // Passes over the program's path, plain words and options with a single dash.
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        // Splits at the first "=", so a value may hold more of them: "--api-key=ab=" gives "ab=".
        // In "--backend=local" the sign is at index 9, and mid(2, 7) yields "backend".
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString option = equals < 0 ? argument.mid(2) : argument.mid(2, equals - 2);
        const Field* field = fieldForOption(option);
        if (!field)
            continue; // Qt's options and others pass through
        const Source source{QStringLiteral("ligne de commande (--%1)").arg(option),
                            QDir::currentPath()};
        QString value;
        if (equals >= 0) {
            // "--website=" gives an empty value, which clears the setting; the form with a space
            // needs a following argument.
            value = argument.mid(equals + 1);
        } else {
            // A next argument starting with "--" is read as another option, so "--backend
            // --website x" reports that backend has no value. A value that does start that way can
            // be given after "=".
            if (i + 1 >= arguments.size() || arguments.at(i + 1).startsWith(QLatin1String("--")))
                throw SettingsException(
                    QStringLiteral("Option « --%1 » sans valeur — source : %2").arg(option, source.name));
            // Moves the index past the value, so the loop does not look at it as an argument of
            // its own.
            value = arguments.at(++i);
        }
        // An option given twice is applied twice, so the last one wins.
        apply(settings, *field, value, source);
    }
}

} // namespace

QString toText(Backend backend)
{
    return backend == Backend::Firebase ? QStringLiteral("firebase") : QStringLiteral("local");
}

// Accepts the same spellings as apply() but never throws.
Backend backendFromText(QStringView text, Backend fallback)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0)
        return Backend::Local;
    if (trimmed.compare(QLatin1String("firebase"), Qt::CaseInsensitive) == 0)
        return Backend::Firebase;
    return fallback;
}

SettingsException::SettingsException(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

bool AppSettings::isOption(QStringView name)
{
    return fieldForOption(name) != nullptr;
}

AppSettings::AppSettings()
    : dataFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
{
}

// The functions address is derived after all three sources, when region and project are final:
// "europe-west1" and "demo" give the host label "europe-west1-demo". Clearing the address with the
// Firebase backend therefore brings back the derived one as long as a project is set.
AppSettings AppSettings::load(const QStringList& arguments, const QProcessEnvironment& env,
                              const QString& configFile)
{
    AppSettings settings;
    applyFile(settings, configFile);
    applyEnvironment(settings, env);
    applyArguments(settings, arguments);
    // The remote project's functions answer at their usual address unless
    // another host (an emulator, a proxy) is named.
    if (settings.backend == Backend::Firebase && settings.functionsHost.isEmpty() && !settings.projectId.isEmpty())
        settings.functionsHost = QStringLiteral("https://%1-%2.cloudfunctions.net")
                                     .arg(settings.functionsRegion, settings.projectId);
    return settings;
}

QString AppSettings::defaultConfigFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/settings.ini");
}

AppSettings AppSettings::fromProcess()
{
    // Needs the QCoreApplication to exist, since arguments() is empty without one, and its names
    // to be set, since the config path is built from them.
    return load(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment(),
                defaultConfigFile());
}

QString AppSettings::describe() const
{
    static const QString empty = QStringLiteral("(vide)");
    QStringList parts;
    for (const Field& field : fields) {
        QString value;
        // Tested first because the backend has no member to read through; the branches below
        // dereference it.
        if (!field.member)
            value = toText(backend);
        else if (field.secret)
            value = (this->*field.member).isEmpty() ? empty : QStringLiteral("••••");
        else
            value = (this->*field.member).isEmpty() ? empty : this->*field.member;
        parts << QStringLiteral("%1=%2").arg(QLatin1String(field.key), value);
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace zerya::settings
