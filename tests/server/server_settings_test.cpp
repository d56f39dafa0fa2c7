/*
 * Runs the settings loader on hand-built argument lists and environments, then checks the values
 * it gives, the French errors it throws and the help text it prints. Nothing is read from the real
 * process environment, so variables set on the machine cannot change a result. The three tests
 * stand alone: one on precedence, one on refusals, one that compares the help with the options the
 * loader accepts.
 */
#include "server/server_settings.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

namespace zerya::test {
namespace {

using server::ServerSettings;
using server::ServerSettingsError;

// Starts from an empty environment, not the system's, so a variable that is not listed is unset. A
// name listed twice keeps its last value.
QProcessEnvironment environmentOf(const QList<QPair<QString, QString>>& values)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : values)
        env.insert(name, value);
    return env;
}

// The environment sets, the command line overrides; the emulators stand in
// for the service account's key.
TEST(ServerSettingsTest, TheCommandLineOverridesTheEnvironment)
{
    const QProcessEnvironment env = environmentOf({{"ZERYA_PROJECT_ID", "projet-env"},
                                                   {"PORT", "9000"},
                                                   {"FIRESTORE_EMULATOR_HOST", "127.0.0.1:8080"},
                                                   {"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:9099"}});
    // Both spellings are covered, "--name=value" in one argument and "--name value" in two. No
    // --port is given, so the port falls back to PORT and is 9000.
    const ServerSettings s = ServerSettings::load({"--project-id=projet-ligne", "--host", "0.0.0.0"}, env);
    EXPECT_EQ(s.store, ServerSettings::StoreKind::Firestore);
    EXPECT_EQ(s.projectId, "projet-ligne");
    EXPECT_EQ(s.port, 9000);
    EXPECT_EQ(s.host, "0.0.0.0");
    EXPECT_EQ(s.firestoreEmulatorHost, "127.0.0.1:8080");
    // The emulator's address has its own field; giving it leaves the real service's host at its
    // default.
    EXPECT_EQ(s.firestoreHost, "firestore.googleapis.com:443");
}

TEST(ServerSettingsTest, BadOrMissingSettingsAreRefusedInFrench)
{
    struct Case {
        const char* what;
        QStringList args;
        const char* says;
    };
    // Added to the cases that would otherwise be refused for want of credentials, so that each
    // fails for the reason it names.
    const QStringList emulators{"--firestore-emulator-host=127.0.0.1:1", "--auth-emulator-host=127.0.0.1:2"};
    const Case cases[] = {
        {"unknown option", {"--projet=x"}, "option inconnue : --projet"},
        {"value missing", {"--port"}, "valeur manquante pour --port"},
        {"bad port", QStringList{"--port=80000", "--project-id=p"} + emulators, "n'est pas un port"},
        {"bad store", {"--store=cloud"}, "n'est ni firestore ni embedded"},
        {"bad emulator address", {"--firestore-emulator-host=localhost"}, "hôte:port"},
        {"bad keys address", {"--id-token-keys=ftp://x"}, "adresse http(s)"},
        {"no project", emulators, "Le projet Firebase est obligatoire"},
        {"no key outside the emulators", {"--project-id=p"}, "la clé du compte de service est obligatoire"},
        {"certificate without key", QStringList{"--project-id=p", "--tls-certificate=c.pem"} + emulators,
         "à la fois --tls-certificate et --tls-key"},
        {"embedded without folder", {"--store=embedded"}, "--data-dir"},
    };
    // ADD_FAILURE and EXPECT_TRUE do not end the test, so one run reports each case that goes
    // wrong, by its label.
    for (const Case& c : cases) {
        try {
            ServerSettings::load(c.args, QProcessEnvironment());
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ServerSettingsError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.what << ": " << e.message().toStdString();
        }
    }
}

// The help names every option with its variable, from the same table the
// settings are read from.
TEST(ServerSettingsTest, TheHelpSaysEverySetting)
{
    bool help = false;
    // No project and no key are given, yet nothing is thrown: asking for help comes before the
    // mandatory settings.
    ServerSettings::load({"--help"}, QProcessEnvironment(), &help);
    EXPECT_TRUE(help);
    const QString usage = ServerSettings::usage();
    for (const char* named : {"--store", "--project-id", "--host", "--port", "PORT", "--tls-certificate", "--tls-key",
                              "--service-account", "GOOGLE_APPLICATION_CREDENTIALS", "--firestore-host",
                              "--firestore-emulator-host", "FIRESTORE_EMULATOR_HOST", "--auth-emulator-host",
                              "--id-token-keys", "--data-dir", "--operator-tenant", "--website", "--mail-out",
                              "--log-file"})
        EXPECT_TRUE(usage.contains(QString::fromLatin1(named))) << named;
    // Every option the help names is one the settings take.
    const QProcessEnvironment none;
    for (const QString& line : usage.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(u"--") || trimmed == u"--help")
            continue;
        // The first word of the line is the option's name, whatever follows it.
        const QString option = trimmed.section(u' ', 0, 0);
        try {
            // "x" is a poor value for some options, a port for one. Such an error still proves
            // that the option is known, so only "option inconnue" counts as a failure.
            ServerSettings::load({option + QStringLiteral("=x"), "--help"}, none, &help);
        } catch (const ServerSettingsError& e) {
            EXPECT_FALSE(e.message().contains(u"option inconnue")) << option.toStdString();
        }
    }
}

} // namespace
} // namespace zerya::test
