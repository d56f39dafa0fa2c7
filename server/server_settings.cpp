/*
 * Builds the server's settings from one table that drives the environment variables, the command
 * line and the help text. load() applies the variables first and the options after, so an option
 * overwrites its variable. Each raw value goes through apply(), which checks it by kind and stores
 * it through the row's member pointer. Rules that tie several settings together are checked last,
 * once all values are in. A refused value or a broken rule throws ServerSettingsError.
 */
#include "server/server_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <functional>

namespace zerya::server {

namespace {

// Selects both the check and the stored form in apply(): Store and Port convert to their own
// types, File and Folder become absolute paths, and the others keep the trimmed text.
enum class Kind { Text, Port, Store, File, Folder, Url, HostPort };

// One row is enough for a text, path or address setting to be read, checked and listed in the
// help. A row of another kind than Port or Store needs a field, because apply() writes through it.
struct Setting {
    const char* option;
    const char* environment;
    Kind kind;
    QString ServerSettings::*field; // null for the port and the store
    const char* help;
};

// Options are written without their leading dashes. Rows appear in the help in this order, and a
// line break inside a help text carries its own indentation.
const Setting kSettings[] = {
    {"store", "ZERYA_SERVER_STORE", Kind::Store, nullptr,
     "où sont les documents : « firestore » (le projet Firebase, par défaut) ou « embedded » (la base\n"
     "    embarquée d'un dossier de données de cet ordinateur)"},
    {"project-id", "ZERYA_PROJECT_ID", Kind::Text, &ServerSettings::projectId,
     "l'identifiant du projet Firebase (obligatoire avec firestore)"},
    {"host", "ZERYA_SERVER_HOST", Kind::Text, &ServerSettings::host,
     "l'adresse d'écoute (127.0.0.1 par défaut ; 0.0.0.0 pour toutes)"},
    {"port", "PORT", Kind::Port, nullptr, "le port d'écoute (8080 par défaut ; 0 : un port libre, dit au journal)"},
    {"tls-certificate", "ZERYA_SERVER_TLS_CERTIFICATE", Kind::File, &ServerSettings::tlsCertificate,
     "le certificat (PEM) pour servir en HTTPS ; sans lui, HTTP simple derrière le proxy TLS"},
    {"tls-key", "ZERYA_SERVER_TLS_KEY", Kind::File, &ServerSettings::tlsKey, "la clé privée (PEM) de ce certificat"},
    {"service-account", "GOOGLE_APPLICATION_CREDENTIALS", Kind::File, &ServerSettings::serviceAccountFile,
     "la clé JSON du compte de service qui accède au projet (obligatoire hors émulateurs)"},
    {"firestore-host", "ZERYA_FIRESTORE_HOST", Kind::HostPort, &ServerSettings::firestoreHost,
     "l'adresse de Firestore (firestore.googleapis.com:443 par défaut)"},
    {"firestore-emulator-host", "FIRESTORE_EMULATOR_HOST", Kind::HostPort, &ServerSettings::firestoreEmulatorHost,
     "l'émulateur Firestore (hôte:port) à la place du service"},
    {"auth-emulator-host", "FIREBASE_AUTH_EMULATOR_HOST", Kind::HostPort, &ServerSettings::authEmulatorHost,
     "l'émulateur d'authentification (hôte:port) à la place du service ; ses jetons ne sont pas signés"},
    {"id-token-keys", "ZERYA_ID_TOKEN_KEYS", Kind::Url, &ServerSettings::idTokenKeysUrl,
     "l'adresse des clés publiques des jetons d'identité"},
    {"data-dir", "ZERYA_DATA_DIR", Kind::Folder, &ServerSettings::dataFolder,
     "le dossier de données de la base embarquée (avec embedded)"},
    {"operator-tenant", "ZERYA_OPERATOR_TENANT", Kind::Text, &ServerSettings::operatorTenantId,
     "l'espace de l'opérateur de la plateforme"},
    {"website", "ZERYA_WEBSITE", Kind::Url, &ServerSettings::makerWebsite,
     "le site de l'éditeur, où pointent les liens de renouvellement"},
    {"mail-out", "ZERYA_MAIL_OUT", Kind::Folder, &ServerSettings::mailOutFolder,
     "le dossier où chaque e-mail envoyé est écrit en .eml (aucun par défaut)"},
    {"log-file", "ZERYA_SERVER_LOG", Kind::File, &ServerSettings::logFile,
     "un fichier où le journal est aussi écrit"},
};

// from names the variable or option the value came from, for the error message only.
void apply(ServerSettings& s, const Setting& setting, const QString& raw, const QString& from)
{
    const QString value = raw.trimmed();
    // Always throws, so the code after a call to it runs only for an accepted value.
    const auto refuse = [&](const QString& why) {
        throw ServerSettingsError(QStringLiteral("réglage %1 (%2) : %3").arg(QLatin1String(setting.option), from, why));
    };
    switch (setting.kind) {
    case Kind::Store:
        // The case of the word is ignored. An empty value is refused, here and for the port, while
        // the other kinds accept it as "not given".
        if (value.compare(QLatin1String("firestore"), Qt::CaseInsensitive) == 0)
            s.store = ServerSettings::StoreKind::Firestore;
        else if (value.compare(QLatin1String("embedded"), Qt::CaseInsensitive) == 0)
            s.store = ServerSettings::StoreKind::Embedded;
        else
            refuse(QStringLiteral("« %1 » n'est ni firestore ni embedded").arg(value));
        return;
    case Kind::Port: {
        bool ok = false;
        const int port = value.toInt(&ok);
        // ok is needed because toInt also returns 0 for text that is no number, and 0 is a valid
        // choice here.
        if (!ok || port < 0 || port > 65535)
            refuse(QStringLiteral("« %1 » n'est pas un port (1 à 65535, ou 0 pour un port libre)").arg(value));
        s.port = port;
        return;
    }
    case Kind::HostPort: {
        // The last colon separates the port, so a bracketed IPv6 host keeps its own colons.
        // "localhost:8085" splits at 9 and gives 8085; ":8085" has its colon at 0, leaves ok false
        // and is refused. Unlike the listening port, 0 is refused.
        const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
        if (!value.isEmpty() && (!ok || port < 1 || port > 65535))
            refuse(QStringLiteral("« %1 » n'a pas la forme hôte:port").arg(value));
        break;
    }
    case Kind::Url:
        if (!value.isEmpty()) {
            // The URL is parsed only to check it: the text as given is what gets stored.
            const QUrl url(value, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
                refuse(QStringLiteral("« %1 » n'est pas une adresse http(s)").arg(value));
        }
        break;
    case Kind::Folder:
    case Kind::File:
        if (!value.isEmpty()) {
            // A relative path is fixed against the working directory of this moment: from /srv,
            // "data/../keys/a.pem" becomes "/srv/keys/a.pem". Whether the file exists is not
            // checked here.
            s.*setting.field = QDir::cleanPath(QFileInfo(value).absoluteFilePath());
            return;
        }
        // An empty path stays empty, because load() takes that to mean the setting is absent.
        break;
    case Kind::Text:
        break;
    }
    // Port and Store have returned by now; their null field must not reach this line.
    s.*setting.field = value;
}

} // namespace

// arguments must not include the program's name, since a word without dashes is refused. help may
// be null; when it is not, it tells the caller whether help was asked for.
ServerSettings ServerSettings::load(const QStringList& arguments, const QProcessEnvironment& env, bool* help)
{
    ServerSettings s;
    if (help)
        *help = false;
    // Variables go first so that options can replace them. A malformed variable throws here,
    // before the options are looked at.
    for (const Setting& setting : kSettings) {
        const QString name = QString::fromLatin1(setting.environment);
        if (env.contains(name))
            apply(s, setting, env.value(name), QStringLiteral("variable %1").arg(name));
    }
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        if (a == u"--help" || a == u"-h") {
            if (help)
                *help = true;
            // The remaining arguments are still read, so an unknown option after --help throws all
            // the same.
            continue;
        }
        if (!a.startsWith(QLatin1String("--")))
            throw ServerSettingsError(QStringLiteral("argument inattendu : %1").arg(a));
        QString name = a.mid(2);
        QString value;
        bool hasValue = false;
        // Split at the first equals sign only: "--log-file=a=b.log" gives the name log-file and
        // the value a=b.log. hasValue tells "--mail-out=", an explicit empty value, from
        // "--mail-out", which takes the next argument.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        const Setting* found = nullptr;
        for (const Setting& setting : kSettings)
            if (name == QLatin1String(setting.option))
                found = &setting;
        if (!found)
            throw ServerSettingsError(QStringLiteral("option inconnue : --%1").arg(name));
        if (!hasValue) {
            if (i + 1 >= arguments.size())
                throw ServerSettingsError(QStringLiteral("valeur manquante pour --%1").arg(name));
            // The next argument is taken whatever it looks like, even with leading dashes, and the
            // index moves past it so that it is not read as an option.
            value = arguments.at(++i);
        }
        // An option given twice keeps its last value, as each call overwrites the field.
        apply(s, *found, value, QStringLiteral("option --%1").arg(name));
    }
    // Returns before the rules below, so that help can be shown without a project or a key; the
    // settings may then be incomplete.
    if (help && *help)
        return s;
    // The two tests differ when exactly one of the files is given. Both or neither pass.
    if (s.tlsCertificate.isEmpty() != s.tlsKey.isEmpty())
        throw ServerSettingsError(QStringLiteral("HTTPS demande à la fois --tls-certificate et --tls-key."));
    // Reached when a variable or option sets the host to blank text, which apply() accepts.
    if (s.host.isEmpty())
        throw ServerSettingsError(QStringLiteral("réglage host : une adresse d'écoute est obligatoire."));
    if (s.store == StoreKind::Firestore) {
        if (s.projectId.isEmpty())
            throw ServerSettingsError(QStringLiteral("Le projet Firebase est obligatoire : --project-id ou ZERYA_PROJECT_ID."));
        // The key can be left out only when both emulators are set: with one alone, the other
        // service is still the real one.
        if (s.serviceAccountFile.isEmpty() && (s.firestoreEmulatorHost.isEmpty() || s.authEmulatorHost.isEmpty()))
            throw ServerSettingsError(QStringLiteral(
                "Sans émulateurs, la clé du compte de service est obligatoire : --service-account ou "
                "GOOGLE_APPLICATION_CREDENTIALS."));
    } else if (s.dataFolder.isEmpty()) {
        throw ServerSettingsError(QStringLiteral("La base embarquée demande son dossier de données : --data-dir."));
    }
    return s;
}

QString ServerSettings::usage()
{
    QString text = QStringLiteral(
        "Utilisation : zerya-server [OPTIONS]\n"
        "\n"
        "Le serveur de l'espace pour une équipe sur plusieurs ordinateurs : il répond aux fonctions\n"
        "de l'application (protocole « callable ») pour un projet Firebase. Plusieurs serveurs\n"
        "peuvent tourner ensemble derrière un répartiteur : ils ne partagent que le projet.\n"
        "Chaque réglage se donne en option ou par sa variable d'environnement (l'option l'emporte).\n"
        "\n"
        "Réglages :\n");
    // Reading the same table as load() keeps the help in step with the accepted options. The three
    // texts are substituted in one arg() call, so a percent sign and digit within one would not be
    // replaced in turn.
    for (const Setting& setting : kSettings) {
        text += QStringLiteral("  --%1 (%2)\n    %3\n")
                    .arg(QLatin1String(setting.option), QLatin1String(setting.environment),
                         QString::fromUtf8(setting.help));
    }
    text += QStringLiteral(
        "  --help\n    cette aide\n"
        "\n"
        "Le serveur s'arrête proprement sur SIGINT ou SIGTERM : il finit les appels en cours.\n");
    return text;
}

} // namespace zerya::server
