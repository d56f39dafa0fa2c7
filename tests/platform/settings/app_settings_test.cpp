/*
 * Checks how AppSettings::load builds the settings from four layers, each overriding the one
 * before: defaults, the [system] group of an INI file, environment variables, the command line.
 * The tests pass all three outside sources as arguments, so the machine's own configuration stays
 * out, except in the test of fromProcess. One table describes the settings and drives every
 * combination of sources; the other tests deal with normalised values, with error messages, which
 * name the setting and its source, and with the secrecy of the API key. Application names and
 * environment variables are shared by the process, so tests that change them put them back.
 */
#include "platform/settings/app_settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zerya::settings;

namespace {

// Writes a config file under a fresh name each time: QSettings caches files
// by path, and a rewrite within the same second may go unnoticed.
class ConfigFiles {
public:
    // The counter gives settings-1.ini, settings-2.ini and so on. The file is closed on return, so
    // its text is on disk before load() opens it.
    QString write(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("settings-%1.ini").arg(++m_count));
        QFile file(path);
        // Records the failure without stopping the test; the path is returned all the same.
        if (!file.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << path.toStdString();
        file.write(text);
        return path;
    }
    // write() never uses this name, so the file stays absent.
    QString missing() const { return m_dir.filePath(QStringLiteral("absent.ini")); }
    // Serves as the base for relative paths, and as a path that exists but is no INI file.
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

// Starts from an empty environment, not from the system's, so a variable set on the machine
// running the tests cannot change a result.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, QString>> values)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : values)
        env.insert(QString::fromLatin1(name), value);
    return env;
}

// Runs load() and gives the French message it throws, or "" when it does not.
QString loadError(const QStringList& arguments, const QProcessEnvironment& env, const QString& file)
{
    // Only SettingsException becomes text; another exception leaves the function and fails the
    // test.
    try {
        AppSettings::load(arguments, env, file);
    } catch (const SettingsException& error) {
        return error.message();
    }
    return QString();
}

// One setting under its three outside names, with a distinct valid value
// for each source and how to read it back.
struct Setting {
    // Name in the [system] group of the file. Error messages use it too, whichever source the bad
    // value came from.
    const char* key;
    const char* env;
    // Written without its leading "--", which the test adds.
    const char* option;
    QString fileValue;
    QString envValue;
    QString argValue;
    // A plain function pointer, so the lambdas in the table capture nothing. Each gives text, so
    // settings of different types are compared the same way.
    QString (*read)(const AppSettings&);
};

const Setting settingsTable[] = {
    {"backend", "ZERYA_BACKEND", "backend", "firebase", "local", "firebase",
     [](const AppSettings& s) { return toText(s.backend); }},
    {"data_folder", "ZERYA_DATA_DIR", "data-dir", "/srv/zerya/fichier", "/srv/zerya/env",
     "/srv/zerya/ligne de commande", [](const AppSettings& s) { return s.dataFolder; }},
    {"functions_host", "ZERYA_FUNCTIONS_HOST", "functions-host", "http://fichier.test:5001",
     "https://env.test", "http://127.0.0.1:5001/demo-zerya/europe-west1",
     [](const AppSettings& s) { return s.functionsHost; }},
    {"project_id", "ZERYA_PROJECT_ID", "project-id", "projet-fichier", "projet-env", "projet-args",
     [](const AppSettings& s) { return s.projectId; }},
    {"api_key", "ZERYA_API_KEY", "api-key", "cle-fichier", "cle-env", "cle-args",
     [](const AppSettings& s) { return s.apiKey; }},
    {"functions_region", "ZERYA_FUNCTIONS_REGION", "functions-region", "us-central1", "asia-east1",
     "europe-west9", [](const AppSettings& s) { return s.functionsRegion; }},
    {"storage_bucket", "ZERYA_STORAGE_BUCKET", "storage-bucket", "seau-fichier.appspot.com",
     "seau-env", "seau-args", [](const AppSettings& s) { return s.storageBucket; }},
    {"operator_tenant_id", "ZERYA_OPERATOR_TENANT", "operator-tenant", "op-fichier", "op-env",
     "op-args", [](const AppSettings& s) { return s.operatorTenantId; }},
    {"firestore_emulator_host", "FIRESTORE_EMULATOR_HOST", "firestore-emulator-host", "127.0.0.1:8080",
     "localhost:8081", "[::1]:8082", [](const AppSettings& s) { return s.firestoreEmulatorHost; }},
    {"auth_emulator_host", "FIREBASE_AUTH_EMULATOR_HOST", "auth-emulator-host", "127.0.0.1:9099",
     "emulateurs.test:9098", "10.0.0.2:9097", [](const AppSettings& s) { return s.authEmulatorHost; }},
    {"storage_emulator_host", "FIREBASE_STORAGE_EMULATOR_HOST", "storage-emulator-host", "127.0.0.1:9199",
     "localhost:9198", "127.0.0.1:9197", [](const AppSettings& s) { return s.storageEmulatorHost; }},
    {"maker_website", "ZERYA_WEBSITE", "website", "https://fichier.test", "https://env.test/",
     "https://args.test/zerya", [](const AppSettings& s) { return s.makerWebsite; }},
    {"meta_business_site", "ZERYA_META_BUSINESS_SITE", "meta-business-site", "https://fichier.test",
     "https://env.test", "https://args.test", [](const AppSettings& s) { return s.metaBusinessSite; }},
    {"meta_developers_site", "ZERYA_META_DEVELOPERS_SITE", "meta-developers-site", "https://fichier.test",
     "https://env.test", "https://args.test", [](const AppSettings& s) { return s.metaDevelopersSite; }},
    {"mobile_gateway_host", "ZERYA_MOBILE_GATEWAY_HOST", "mobile-gateway-host", "https://fichier.test",
     "https://env.test", "https://args.test", [](const AppSettings& s) { return s.mobileGatewayHost; }},
};

} // namespace

TEST(AppSettings, DefaultsFollowTheApplicationNames)
{
    // The names belong to the whole process. They are put back before the first check, so a failed
    // one cannot leave them changed for other tests.
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("zerya"));

    // Built while the test's names are in force, because the default data folder is derived from
    // them at this moment.
    const AppSettings settings;
    const QString configFile = AppSettings::defaultConfigFile();

    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);

    EXPECT_EQ(settings.backend, Backend::Local);
    EXPECT_TRUE(settings.dataFolder.endsWith(QStringLiteral("/morvane/zerya"))) << settings.dataFolder.toStdString();
    EXPECT_TRUE(configFile.endsWith(QStringLiteral("/morvane/zerya/settings.ini"))) << configFile.toStdString();
    EXPECT_TRUE(settings.functionsHost.isEmpty());
    // Without an address for the functions they count as unavailable.
    EXPECT_FALSE(settings.functionsAvailable());
    EXPECT_EQ(settings.functionsRegion, QStringLiteral("europe-west1"));
    for (const QString* text : {&settings.projectId, &settings.apiKey, &settings.storageBucket,
                                &settings.operatorTenantId, &settings.makerWebsite, &settings.mobileGatewayHost})
        EXPECT_TRUE(text->isEmpty());
    // These two sites have a usable default, unlike the addresses that start empty above.
    EXPECT_EQ(settings.metaBusinessSite, QStringLiteral("https://business.facebook.com"));
    EXPECT_EQ(settings.metaDevelopersSite, QStringLiteral("https://developers.facebook.com"));
}

// Every setting, every combination of sources: the highest one present wins,
// and the command line is read in both of its forms.
TEST(AppSettings, LaterSourcesOverrideEarlierOnes)
{
    ConfigFiles files;
    const AppSettings defaults;
    for (const Setting& setting : settingsTable) {
        // Each bit of `sources` stands for one source: 1 the file, 2 the environment, 4 the
        // command line. With 5 the file and the command line are present and the command line
        // wins; with 0 the default remains.
        for (int sources = 0; sources < 8; ++sources) {
            const bool inFile = sources & 1, inEnv = sources & 2, inArgs = sources & 4;
            // Tested from the highest source down, so the first one present decides.
            const QString expected = inArgs  ? setting.argValue
                                   : inEnv   ? setting.envValue
                                   : inFile  ? setting.fileValue
                                             : setting.read(defaults);

            // Another [system] key and a key outside the group must not interfere.
            const QString file = files.write(
                QByteArray("[autre]\n") + setting.key + "=ignore\n[system]\n"
                + (inFile ? QByteArray(setting.key) + "=" + setting.fileValue.toUtf8() + "\n" : QByteArray()));
            // An unknown variable, present in every round, has to be ignored.
            QProcessEnvironment env = environment({{"ZERYA_INCONNU", "x"}});
            if (inEnv)
                env.insert(QString::fromLatin1(setting.env), setting.envValue);

            const QString option = QStringLiteral("--") + QLatin1String(setting.option);
            // The "--name=value" form, among arguments that are not settings: Qt's own "-platform
            // offscreen" and an unknown option. load() has to pass over them without an error.
            const QStringList joined{QStringLiteral("/usr/bin/zerya"), QStringLiteral("-platform"),
                                     QStringLiteral("offscreen"), option + '=' + setting.argValue,
                                     QStringLiteral("--inconnue=1")};
            // The form with the value in the next argument. "--reverse" takes no value and must
            // not swallow the option that follows it.
            const QStringList separate{QStringLiteral("/usr/bin/zerya"), QStringLiteral("--reverse"),
                                       option, setting.argValue};
            for (const QStringList& arguments : {joined, separate}) {
                SCOPED_TRACE(QStringLiteral("%1, sources %2, %3")
                                 .arg(QLatin1String(setting.key)).arg(sources).arg(arguments.join(' '))
                                 .toStdString());
                // Without the command line as a source only the program name is passed, so both
                // forms then load the same thing.
                const QStringList used = inArgs ? arguments : QStringList{QStringLiteral("/usr/bin/zerya")};
                EXPECT_EQ(setting.read(AppSettings::load(used, env, file)), expected);
            }
        }
    }
}

TEST(AppSettings, ValuesAreNormalised)
{
    ConfigFiles files;
    // Each line needs its own treatment: mixed case in the backend, a relative folder, a trailing
    // slash after the host, a comma in an unquoted value.
    const QString file = files.write(
        "[system]\n"
        "backend = FireBase\n"
        "data_folder = donnees/zerya\n"
        "functions_host = http://127.0.0.1:5001/\n"
        "maker_website = https://morvane.test/a,b\n");
    // The argument list may be empty; not even a program name is required.
    AppSettings settings = AppSettings::load({}, {}, file);
    EXPECT_EQ(settings.backend, Backend::Firebase);
    // A relative folder in the file is relative to the file.
    EXPECT_EQ(settings.dataFolder, files.dir() + QStringLiteral("/donnees/zerya"));
    // The trailing slash is gone, so a path can be appended without doubling it.
    EXPECT_EQ(settings.functionsHost, QStringLiteral("http://127.0.0.1:5001"));
    EXPECT_TRUE(settings.functionsAvailable());
    // QSettings splits an unquoted value at commas; the text comes back whole.
    EXPECT_EQ(settings.makerWebsite, QStringLiteral("https://morvane.test/a,b"));

    // On the command line, relative to the current folder; "~" is the home folder.
    settings = AppSettings::load({QStringLiteral("--data-dir=ailleurs")}, {}, file);
    // The option beats the file's data_folder, and the base changes with the source: the current
    // folder, no longer the one holding the file.
    EXPECT_EQ(settings.dataFolder, QDir::current().absoluteFilePath(QStringLiteral("ailleurs")));
    settings = AppSettings::load({}, environment({{"ZERYA_DATA_DIR", "~/Zerya"}}), file);
    // load() expands the "~" itself, since a variable set this way has not passed through a shell.
    EXPECT_EQ(settings.dataFolder, QDir::homePath() + QStringLiteral("/Zerya"));

    // An empty value clears an optional setting set by an earlier source;
    // values are trimmed. (The remote backend would fill in its own functions.)
    settings = AppSettings::load({QStringLiteral("--backend=local"), QStringLiteral("--functions-host="), QStringLiteral("--project-id"),
                                  QStringLiteral("  projet  ")},
                                 {}, file);
    // The file gave an address; the empty option replaces it instead of being taken for no option
    // at all.
    EXPECT_TRUE(settings.functionsHost.isEmpty());
    EXPECT_FALSE(settings.functionsAvailable());
    EXPECT_EQ(settings.projectId, QStringLiteral("projet"));
}

TEST(AppSettings, MissingFileAndEndOfOptionsAreNoError)
{
    ConfigFiles files;
    // A path with no file behind it and an empty path both mean that there is no file layer, and
    // the defaults stand.
    EXPECT_EQ(loadError({}, {}, files.missing()), QString());
    EXPECT_EQ(loadError({}, {}, QString()), QString());
    // After "--" nothing is an option, not even a bad one.
    const AppSettings settings = AppSettings::load(
        {QStringLiteral("--backend=firebase"), QStringLiteral("--"), QStringLiteral("--backend=xyz")}, {},
        QString());
    // The first option was read and "--" ended the reading. Had the last argument been read, "xyz"
    // would have thrown.
    EXPECT_EQ(settings.backend, Backend::Firebase);
}

TEST(AppSettings, InvalidValuesNameTheValueAndTheSource)
{
    ConfigFiles files;
    // Each case puts its bad value in a single source and leaves the others empty, so the source
    // named in the message can only be that one.
    struct Case {
        QStringList arguments;
        QProcessEnvironment env;
        QByteArray fileText; // empty: no file
        QStringList expected; // fragments of the message
    };
    const Case cases[] = {
        {{QStringLiteral("--backend=xyz")}, {}, {},
         {QStringLiteral("Paramètre « backend » invalide : « xyz » (attendu : local ou firebase)"),
          QStringLiteral("ligne de commande (--backend)")}},
        {{}, environment({{"ZERYA_BACKEND", "sqlite"}}), {},
         {QStringLiteral("« sqlite »"), QStringLiteral("variable d'environnement ZERYA_BACKEND")}},
        {{}, {}, "[system]\nbackend=nuage\n", {QStringLiteral("« nuage »"), QStringLiteral("fichier « ")}},
        {{QStringLiteral("--functions-host"), QStringLiteral("ftp://hote.test")}, {}, {},
         {QStringLiteral("Paramètre « functions_host » invalide : « ftp://hote.test »"),
          QStringLiteral("http:// ou https://")}},
        {{QStringLiteral("--functions-host=localhost:5001")}, {}, {}, {QStringLiteral("« localhost:5001 »")}},
        {{QStringLiteral("--functions-host=http://")}, {}, {}, {QStringLiteral("« http:// »")}},
        {{}, environment({{"ZERYA_FUNCTIONS_HOST", "http://h.test/f?x=1"}}), {},
         {QStringLiteral("« http://h.test/f?x=1 »"), QStringLiteral("ZERYA_FUNCTIONS_HOST")}},
        {{QStringLiteral("--website=morvane")}, {}, {}, {QStringLiteral("« maker_website »"), QStringLiteral("« morvane »")}},
        {{QStringLiteral("--functions-region=Europe West")}, {}, {},
         {QStringLiteral("« functions_region »"), QStringLiteral("« Europe West »")}},
        {{}, {}, "[system]\nfunctions_region=\n", {QStringLiteral("« functions_region »")}},
        {{QStringLiteral("--operator-tenant=a b")}, {}, {}, {QStringLiteral("« operator_tenant_id »"), QStringLiteral("« a b »")}},
        {{QStringLiteral("--data-dir=")}, {}, {}, {QStringLiteral("« data_folder »")}},
        {{QStringLiteral("--firestore-emulator-host=http://127.0.0.1:8080")}, {}, {},
         {QStringLiteral("« firestore_emulator_host »"), QStringLiteral("hôte:port")}},
        {{}, environment({{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1"}}), {},
         {QStringLiteral("« 127.0.0.1 »"), QStringLiteral("FIREBASE_AUTH_EMULATOR_HOST")}},
        {{QStringLiteral("--storage-emulator-host=localhost:70000")}, {}, {}, {QStringLiteral("« localhost:70000 »")}},
        {{}, environment({{"ZERYA_DATA_DIR", ""}}), {}, {QStringLiteral("ZERYA_DATA_DIR")}},
        {{QStringLiteral("--data-dir")}, {}, {}, {QStringLiteral("Option « --data-dir » sans valeur")}},
        {{QStringLiteral("--data-dir"), QStringLiteral("--backend=local")}, {}, {},
         {QStringLiteral("Option « --data-dir » sans valeur")}},
    };
    for (const Case& c : cases) {
        // An empty text stands for no file at all, so load() gets an empty path and not an empty
        // file.
        const QString file = c.fileText.isEmpty() ? QString() : files.write(c.fileText);
        const QString message = loadError(c.arguments, c.env, file);
        // Set once the message is known, so a failed check below prints the whole of it.
        SCOPED_TRACE(message.toStdString());
        // No message means that load() accepted the value; there is then nothing to search for the
        // fragments.
        ASSERT_FALSE(message.isEmpty()) << c.arguments.join(' ').toStdString();
        for (const QString& fragment : c.expected)
            EXPECT_TRUE(message.contains(fragment)) << fragment.toStdString();
    }

    // A config path that is no readable INI file.
    EXPECT_TRUE(loadError({}, {}, files.dir()).contains(QStringLiteral("Fichier de réglages illisible")));
}

TEST(AppSettings, TheApiKeyNeverAppearsInText)
{
    AppSettings settings;
    settings.projectId = QStringLiteral("demo-zerya");
    // An empty key is shown as such: the line tells whether a key is set without giving it away.
    EXPECT_TRUE(settings.describe().contains(QStringLiteral("api_key=(vide)")));

    settings.apiKey = QStringLiteral("AIzaSecretKey123");
    const QString line = settings.describe();
    // Searches for the whole key in the line; the check after it makes sure that the key is still
    // reported as set.
    EXPECT_FALSE(line.contains(settings.apiKey));
    EXPECT_TRUE(line.contains(QStringLiteral("api_key=••••")));
    // Every setting is in the line, under its config file key.
    for (const char* key : {"backend=local", "data_folder=", "functions_host=(vide)", "project_id=demo-zerya",
                            "functions_region=europe-west1", "storage_bucket=(vide)",
                            "operator_tenant_id=(vide)", "maker_website=(vide)"})
        EXPECT_TRUE(line.contains(QLatin1String(key))) << key << " in " << line.toStdString();

    // Nor in the message about a malformed key.
    const QString message = loadError({QStringLiteral("--api-key=AIza Secret")}, {}, QString());
    // The space makes the key malformed. The messages for other settings quote the refused value;
    // this one gives only the setting's name.
    EXPECT_TRUE(message.contains(QStringLiteral("« api_key »"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("AIza")));
}

TEST(AppSettings, FromProcessReadsTheEnvironment)
{
    // fromProcess() takes no arguments and looks at the real environment, so the variable has to
    // be set for the process itself.
    qputenv("ZERYA_FUNCTIONS_REGION", "asia-east1");
    const AppSettings settings = AppSettings::fromProcess();
    // Removed before the check, so that a failure does not leave it behind for later tests.
    qunsetenv("ZERYA_FUNCTIONS_REGION");
    EXPECT_EQ(settings.functionsRegion, QStringLiteral("asia-east1"));
}

TEST(AppSettings, BackendText)
{
    EXPECT_EQ(toText(Backend::Local), QStringLiteral("local"));
    EXPECT_EQ(toText(Backend::Firebase), QStringLiteral("firebase"));
    // Blanks around the text and its case are ignored. The second argument is the answer for an
    // unknown text, and it differs from the expected result here and in the next check, so neither
    // can pass by falling back.
    EXPECT_EQ(backendFromText(u" Firebase ", Backend::Local), Backend::Firebase);
    EXPECT_EQ(backendFromText(u"local", Backend::Firebase), Backend::Local);
    // No such backend, so the fallback comes back and nothing is thrown; load() refuses the same
    // text with an exception.
    EXPECT_EQ(backendFromText(u"xyz", Backend::Firebase), Backend::Firebase);
}

TEST(AppSettings, TheRemoteProjectsFunctionsAnswerAtTheirUsualAddressUnlessAnotherHostIsNamed)
{
    // No functions host among these options: the address is put together from the region and the
    // project, "europe-west9" and "boutique-awa" giving "europe-west9-boutique-awa" before the
    // domain.
    const QStringList remote{QStringLiteral("--backend=firebase"), QStringLiteral("--project-id=boutique-awa"),
                             QStringLiteral("--functions-region=europe-west9")};
    EXPECT_EQ(AppSettings::load(remote, {}, QString()).functionsHost,
              QStringLiteral("https://europe-west9-boutique-awa.cloudfunctions.net"));
    // A host that is named is kept as it is, path included, and nothing is put together.
    EXPECT_EQ(AppSettings::load(remote + QStringList{QStringLiteral("--functions-host=http://127.0.0.1:5001/p/r")}, {},
                                QString())
                  .functionsHost,
              QStringLiteral("http://127.0.0.1:5001/p/r"));
    // The backend is local by default, so a project name alone gives no address.
    EXPECT_TRUE(AppSettings::load({QStringLiteral("--project-id=boutique-awa")}, {}, QString()).functionsHost.isEmpty());
}
