// zerya-local: administration of the embedded local backend — workspaces,
// users and imported documents, in the data folder the application uses.

#include "base/errors.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/local/local_backend.h"
#include "platform/cloud/local/local_provisioning.h"
#include "platform/settings/app_settings.h"
#include "server/call_context.h"
#include "server/store.h"
#include "server/mail/mailbox_in.h"
#include "server/outbound/whatsapp_out.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace zerya;
using cloud::local::LocalProvisioning;
using cloud::local::ProvisioningError;

namespace {

// The help, with the roles and rights the backend accepts (from its own lists).
QString usage()
{
    QString text = QStringLiteral(
        "Utilisation : zerya-local [--data-dir DOSSIER] COMMANDE [OPTIONS]\n"
        "\n"
        "Commandes :\n"
        "  create-workspace --id ID --name NOM [--color #RRGGBB] [--modules whatsapp,email]\n"
        "  create-user --workspace ID --email E-MAIL --password MOT_DE_PASSE [--name NOM]\n"
        "              [--role RÔLE] [--right DROIT]... [--branch SUCCURSALE]\n"
        "  set-user --email E-MAIL --branch SUCCURSALE\n"
        "            la succursale de rattachement (identifiant ou nom d'une succursale de\n"
        "            l'entreprise ; \"\" pour aucune) : ses ventes décomptent son stock\n"
        "  set-password --email E-MAIL --password MOT_DE_PASSE\n"
        "  list-users [--workspace ID]\n"
        "  import --file FICHIER.json\n"
        "  receive --from NUMÉRO --text TEXTE [--name NOM] [--workspace ID]\n"
        "          [--ad ID [--ad-headline TITRE] [--ad-body TEXTE] [--ad-url LIEN]]\n"
        "            un client écrit sur WhatsApp : sa conversation est créée ou mise à jour\n"
        "            (aperçu, messages non lus, fenêtre de 24 h) ; --ad : il arrive d'une\n"
        "            publicité « Cliquer pour discuter » ; --workspace sert quand le\n"
        "            dossier de données compte plusieurs entreprises\n"
        "  receive-mail --from E-MAIL --subject OBJET --text TEXTE\n"
        "               [--attach FICHIER]... [--workspace ID]\n"
        "            un e-mail arrive dans la boîte partagée (boîte de réception, ou spam pour un\n"
        "            avis de non-remise) ; --from accepte « Nom <adresse> » ; --attach se répète,\n"
        "            10 Mo par fichier et 25 Mo en tout au plus\n"
        "  demo      crée l'entreprise de démonstration et son administrateur s'ils n'existent pas\n"
        "\n");
    text += QStringLiteral("Rôles (--role) : %1\n\n").arg(LocalProvisioning::roles().join(QStringLiteral(", ")));
    text += QStringLiteral("Droits (--right, à répéter pour en donner plusieurs) :\n");
    QString line = QStringLiteral("  ");
    // Lists the rights separated by commas and wrapped to the width of the help. Each line starts
    // with two spaces, which count towards its length.
    for (const QString& right : LocalProvisioning::rights()) {
        // The 2 is for the comma and space that follow each right. On a line of 70 characters, a
        // right of 6 letters gives 78 and still fits; one of 7 gives 79 and goes to the next line.
        if (line.size() + right.size() + 2 > 78) {
            // Drops the space after the last comma, so a wrapped line ends with the comma itself.
            line.chop(1);
            text += line + QLatin1Char('\n');
            line = QStringLiteral("  ");
        }
        line += right + QStringLiteral(", ");
    }
    // Removes the comma and space left after the last right.
    line.chop(2);
    text += line + QStringLiteral("\n\n");
    text += QStringLiteral(
        "Fichier d'import (JSON, UTF-8) : un objet qui associe des chemins de documents à leurs\n"
        "champs, ou une liste d'éléments {\"path\": CHEMIN, \"data\": {CHAMPS}}. Valeurs particulières :\n"
        "  {\"$timestamp\": \"2026-12-17T09:30:00Z\"}   une date (ISO 8601)\n"
        "  {\"$bytes\": \"…base64…\"}                  des octets\n"
        "  {\"$ref\": \"chemin/du/document\"}          une référence à un document\n"
        "Un document existant est remplacé. Une conversation se place sous\n"
        "tenants/ESPACE/conversations/NUMÉRO et ne paraît dans la liste qu'avec un\n"
        "\"lastMessageTime\" ; ses messages sous …/conversations/NUMÉRO/messages/ID. Exemple :\n"
        "  {\"tenants/demo/conversations/221770000001\": {\"contactName\": \"Awa Diop\",\n"
        "     \"phone\": \"221770000001\", \"lastMessagePreview\": \"Bonjour\", \"unreadCount\": 1,\n"
        "     \"lastMessageTime\": {\"$timestamp\": \"2026-12-17T09:30:00Z\"}}}\n"
        "Une application ouverte sur le même dossier de données affiche les documents\n"
        "importés et les messages reçus sans redémarrer.\n");
    return text;
}

// A mistake in the command line, as opposed to a command that failed. Main catches it separately
// to print the help and return 2. The text is stored as UTF-8, which is how main reads it back.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& m) : std::runtime_error(m.toStdString()) {}
};

// "--key value" options of one command; "--right" may repeat.
struct Options {
    // A multimap, because an option can be given several times and each value has to be kept.
    QMultiMap<QString, QString> values;

    // Returns the value of an option, or throws when a required one was not given. An option typed
    // with an empty value counts as given and comes back empty, which is what lets --branch ""
    // through in set-user.
    QString value(const QString& key, bool required = true) const
    {
        if (!values.contains(key)) {
            if (required)
                throw UsageError(QStringLiteral("option manquante : --%1").arg(key));
            return {};
        }
        // For a repeated option, QMultiMap returns the value inserted last: --name A --name B
        // gives B.
        return values.value(key);
    }
    // QMultiMap returns the values of one key with the latest first, the reverse of the order
    // typed. A caller for which order matters has to turn the list round.
    QStringList all(const QString& key) const { return values.values(key); }
};

// Reads the words after a command as options that each carry a value, written --key value or
// --key=value. A word that does not start with "--" where an option is expected, a missing value
// or a name outside the allowed list throws UsageError, so a mistyped option is never ignored.
Options parseOptions(const QStringList& args, const QStringList& allowed)
{
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString key = args.at(i);
        if (!key.startsWith(QStringLiteral("--")))
            throw UsageError(QStringLiteral("argument inattendu : %1").arg(key));
        key = key.mid(2);
        QString value;
        // Cuts at the first equals sign only, so the value may hold others: --text=a=b gives the
        // key "text" and the value "a=b".
        if (const qsizetype eq = key.indexOf(QLatin1Char('=')); eq >= 0) {
            value = key.mid(eq + 1);
            key = key.left(eq);
        } else {
            if (i + 1 >= args.size())
                throw UsageError(QStringLiteral("valeur manquante pour --%1").arg(key));
            // The next word is taken as the value whatever it looks like. In --text --name the
            // text is "--name", so a value may start with dashes.
            value = args.at(++i);
        }
        // Checked after the value has been read. An unknown option typed last without a value is
        // therefore reported as missing its value.
        if (!allowed.contains(key))
            throw UsageError(QStringLiteral("option inconnue : --%1").arg(key));
        options.values.insert(key, value);
    }
    return options;
}

// Makes a password of 14 characters from the random generator of the operating system. Each
// character is drawn separately, so repeats can occur.
QString randomPassword()
{
    // Leaves out l, I, O, 0 and 1, which are easily mistaken for one another when a password is
    // copied by hand. That leaves 57 characters.
    static constexpr char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    // The array size includes the closing zero byte, hence the minus 1 below: 58 - 1 = 57. The
    // bound itself is never drawn, so the index runs from 0 to 56.
    for (int i = 0; i < 14; ++i)
        out += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet) - 1))]);
    return out;
}

// The one workspace of the data folder, for commands that name none.
QString onlyWorkspace(server::ServerTransaction& tx)
{
    // Reads through the caller's transaction, so the workspace is picked in the same transaction
    // that then writes to it.
    const auto workspaces = tx.list(QStringLiteral("tenants"));
    if (workspaces.isEmpty())
        throw ProvisioningError(QStringLiteral("Aucune entreprise dans ce dossier de données."));
    // Several workspaces make the command ambiguous. That counts as a usage error, since adding
    // --workspace settles it, and the message lists the identifiers to choose from.
    if (workspaces.size() > 1) {
        QStringList ids;
        for (const auto& w : workspaces)
            ids << w.id;
        throw UsageError(QStringLiteral("plusieurs entreprises (%1) : précisez --workspace").arg(ids.join(QStringLiteral(", "))));
    }
    return workspaces.first().id;
}

// Runs one command and returns 0 when it succeeds. Failures leave as exceptions, which main turns
// into a message and an exit code. Each command parses its options before it changes any data, so
// a wrong option stops it with nothing done.
int run(const QStringList& commandArgs, const settings::AppSettings& settings, QTextStream& out)
{
    // Checked before the backend is opened, so a call without a command does not touch the data
    // folder.
    if (commandArgs.isEmpty())
        throw UsageError(QStringLiteral("aucune commande"));
    const QString command = commandArgs.first();
    const QStringList args = commandArgs.mid(1);

    // One backend serves the whole run: provisioning uses it, and so do the stores that the two
    // receive commands build further down.
    auto backend = cloud::local::LocalBackend::open(cloud::localBackendFolder(settings));
    LocalProvisioning provisioning(backend);

    if (command == u"create-workspace") {
        const Options o = parseOptions(args, {"id", "name", "color", "modules"});
        cloud::local::WorkspaceSpec spec;
        spec.id = o.value("id");
        spec.displayName = o.value("name");
        // An empty --color is treated like an absent one and leaves the colour that the
        // specification starts with.
        if (!o.value("color", false).isEmpty())
            spec.brandColor = o.value("color");
        // Without --modules the specification keeps its own settings. Once the option is given,
        // both modules are set from it: "email" switches email on and WhatsApp off, and an empty
        // value switches both off.
        if (o.values.contains("modules")) {
            const QStringList modules = o.value("modules").split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& m : modules) {
                // Names are compared exactly as typed, spaces included, so "whatsapp, email" is
                // refused because of the space before the second name.
                if (m != u"whatsapp" && m != u"email")
                    throw UsageError(QStringLiteral("module inconnu : %1 (whatsapp, email)").arg(m));
            }
            spec.whatsapp = modules.contains("whatsapp");
            spec.email = modules.contains("email");
        }
        provisioning.createWorkspace(spec);
        out << "Entreprise « " << spec.id << " » créée.\n";
        return 0;
    }
    if (command == u"create-user") {
        const Options o = parseOptions(args, {"workspace", "email", "password", "name", "role", "right", "branch"});
        // Braces evaluate their values from left to right, so a missing workspace is reported
        // before a missing e-mail, and that before a missing password.
        cloud::local::UserSpec spec{o.value("workspace"), o.value("email"), o.value("password"),
                                    o.value("name", false), o.value("role", false), o.all("right")};
        const QString branch = o.value("branch", false).trimmed();
        // Covers both a role left out and one given empty. It is settled before the user is
        // created, so the line printed below names the role that was asked for.
        if (spec.role.isEmpty())
            spec.role = QStringLiteral("agent");
        const QString uid = provisioning.createUser(spec, branch);
        // The address is trimmed and put in lower case for this line; createUser was given it as
        // typed.
        out << "Utilisateur " << spec.email.trimmed().toLower() << " créé (uid " << uid << ", rôle " << spec.role;
        if (!branch.isEmpty())
            out << ", succursale " << branch;
        out << ").\n";
        return 0;
    }
    if (command == u"set-user") {
        const Options o = parseOptions(args, {"email", "branch"});
        // --branch is required here so that an absent option is not taken for a request to clear
        // the branch; clearing needs an explicit --branch "". The line printed uses the value that
        // setBranch returns, not the text typed.
        const QString branch = provisioning.setBranch(o.value("email"), o.value("branch"));
        if (branch.isEmpty())
            out << "Succursale de rattachement retirée.\n";
        else
            out << "Succursale de rattachement : " << branch << ".\n";
        return 0;
    }
    if (command == u"set-password") {
        const Options o = parseOptions(args, {"email", "password"});
        provisioning.setPassword(o.value("email"), o.value("password"));
        out << "Mot de passe changé.\n";
        return 0;
    }
    if (command == u"list-users") {
        const Options o = parseOptions(args, {"workspace"});
        const auto rows = provisioning.listUsers(o.value("workspace", false));
        // One user per line with tabs between the fields, in a fixed order: e-mail, role,
        // workspace, name, uid. A script that reads this output depends on that order.
        for (const auto& row : rows)
            out << row.email << '\t' << row.role << '\t' << row.tenantId << '\t' << row.displayName << '\t' << row.uid
                << '\n';
        if (rows.isEmpty())
            out << "Aucun utilisateur.\n";
        return 0;
    }
    if (command == u"import") {
        const Options o = parseOptions(args, {"file"});
        QFile file(o.value("file"));
        // The file is opened before the import is called, so a path that cannot be read stops the
        // command with no document written.
        if (!file.open(QIODevice::ReadOnly))
            throw ProvisioningError(QStringLiteral("Impossible de lire %1 : %2").arg(file.fileName(), fileErrorText(file)));
        const int count = provisioning.importDocuments(file.readAll());
        out << count << " document(s) importé(s).\n";
        return 0;
    }
    if (command == u"receive") {
        const Options o =
            parseOptions(args, {"from", "text", "name", "workspace", "ad", "ad-headline", "ad-body", "ad-url"});
        server::IncomingMessage message;
        message.from = o.value("from");
        message.text = o.value("text");
        message.contactName = o.value("name", false);
        // May stay empty at this point. The workspace is then looked up inside the transaction
        // further down.
        message.tenantId = o.value("workspace", false);
        const QString ad = o.value("ad", false).trimmed();
        // Details of an advertisement without its identifier are refused instead of being dropped
        // silently. An --ad made of spaces is trimmed to nothing and counts as absent.
        if (ad.isEmpty() && (!o.value("ad-headline", false).isEmpty() || !o.value("ad-body", false).isEmpty() ||
                             !o.value("ad-url", false).isEmpty()))
            throw UsageError(QStringLiteral("--ad-headline, --ad-body et --ad-url vont avec --ad"));
        // Without an advertisement the referral is left as it was created. With one, all five
        // entries are written, and details that were not given are stored as empty texts.
        if (!ad.isEmpty())
            message.referral = {{QStringLiteral("sourceId"), ad},
                                {QStringLiteral("sourceType"), QStringLiteral("ad")},
                                {QStringLiteral("headline"), o.value("ad-headline", false).trimmed()},
                                {QStringLiteral("body"), o.value("ad-body", false).trimmed()},
                                {QStringLiteral("sourceUrl"), o.value("ad-url", false).trimmed()}};
        // The work is handed to the store as a function. It captures the message by reference, so
        // the workspace filled in here is also the one named in the line printed at the end.
        const auto bring = [&message](server::Store& b) -> QString {
            server::ServerTransaction tx(b);
            if (message.tenantId.isEmpty())
                message.tenantId = onlyWorkspace(tx);
            const QString conversationId = server::writeIncomingMessage(tx, message);
            // Reached only when the message has been written. An error thrown earlier leaves the
            // function without a commit.
            tx.commit();
            return conversationId;
        };
        QString conversationId;
        try {
            conversationId = server::LocalStore(backend).runSync(bring);
        } catch (const server::HttpsError& e) {
            // Main has no handler of its own for HttpsError. Converting it keeps its message and
            // gives the same exit code 1 as other failed commands, without the help text.
            throw ProvisioningError(e.message());
        }
        out << "Message reçu de +" << conversationId << " dans l'entreprise « " << message.tenantId << " ».\n";
        return 0;
    }
    if (command == u"receive-mail") {
        const Options o = parseOptions(args, {"from", "subject", "text", "attach", "workspace"});
        server::IncomingMail mail;
        mail.from = o.value("from");
        mail.subject = o.value("subject");
        mail.text = o.value("text");
        mail.tenantId = o.value("workspace", false);
        // The option parser only makes sure that --from is present, so --from "" or spaces alone
        // get that far and are stopped here.
        if (mail.from.trimmed().isEmpty())
            throw ProvisioningError(QStringLiteral("L'adresse de l'expéditeur est obligatoire (--from)."));
        // Options come in reverse order from the map: the files keep the order typed.
        QStringList files = o.all("attach");
        // For --attach a.pdf --attach b.pdf the map returns b.pdf then a.pdf; reversing gives back
        // a.pdf then b.pdf.
        std::reverse(files.begin(), files.end());
        for (const QString& path : std::as_const(files)) {
            QFile file(path);
            const QFileInfo info(path);
            // A path that is not a file is turned down before open is tried. If it does exist, as
            // a folder does, the message says that it is not a file.
            if (!info.isFile() || !file.open(QIODevice::ReadOnly))
                throw ProvisioningError(QStringLiteral("Impossible de lire %1 : %2")
                                            .arg(path, info.exists() && !info.isFile()
                                                           ? QStringLiteral("ce n'est pas un fichier")
                                                           : fileErrorText(file)));
            // Compared before the content is read, so an oversized file is not loaded into memory.
            // A file of exactly the limit passes. This loop looks at each file by itself, not at
            // their total.
            if (file.size() > server::kIncomingMailMaxFileBytes)
                throw ProvisioningError(
                    QStringLiteral("%1 dépasse 10 Mo et ne peut être joint.").arg(info.fileName()));
            // Attached under its file name alone; the folder it came from on this machine is not
            // passed on.
            mail.attachments << server::IncomingMailFile{info.fileName(), file.readAll()};
        }
        const auto bring = [&mail](server::Store& b) -> server::FiledMail {
            server::ServerTransaction tx(b);
            if (mail.tenantId.isEmpty())
                mail.tenantId = onlyWorkspace(tx);
            const server::FiledMail filed = server::writeIncomingMail(tx, mail);
            // The attachments are files on disk that the transaction does not take back. When the
            // commit fails, the ones just stored are deleted here, or they would remain with no
            // e-mail referring to them.
            try {
                tx.commit();
            } catch (...) {
                for (const QString& stored : filed.files)
                    QFile::remove(stored);
                // Passes the same exception on with its type unchanged, so the HttpsError handler
                // further down can still recognise it.
                throw;
            }
            return filed;
        };
        server::FiledMail filed;
        try {
            filed = server::LocalStore(backend).runSync(bring);
        } catch (const server::HttpsError& e) {
            throw ProvisioningError(e.message());
        }
        // The folder is decided while the e-mail is filed, so the wording follows the result and
        // not the options.
        out << "E-mail reçu dans l'entreprise « " << mail.tenantId << " », classé "
            << (filed.folder == u"spam" ? "dans le spam" : "dans la boîte de réception");
        if (!filed.files.isEmpty())
            out << " avec " << filed.files.size() << " pièce(s) jointe(s)";
        out << ".\n";
        return 0;
    }
    if (command == u"demo") {
        // Called for its check alone: the list of allowed options is empty, so any extra word
        // after "demo" is refused.
        parseOptions(args, {});
        const QString id = QStringLiteral("demo");
        // Running the command again is harmless to an existing demo workspace: it prints a notice,
        // returns 0 and changes neither the workspace nor a password.
        if (provisioning.workspaceExists(id)) {
            out << "L'entreprise de démonstration existe déjà (connexion : admin@demo.zerya.local).\n";
            return 0;
        }
        // The workspace comes before its administrator, because the user created next is attached
        // to it by this identifier.
        provisioning.createWorkspace({id, QStringLiteral("Entreprise de démonstration"), QStringLiteral("#E4322B"),
                                      true, true});
        // No built-in password: a new one for each demo workspace, shown once.
        const QString password = randomPassword();
        provisioning.createUser({id, QStringLiteral("admin@demo.zerya.local"), password,
                                 QStringLiteral("Administrateur démo"), QStringLiteral("tenant_admin"), {}});
        out << "Entreprise de démonstration créée.\n"
            << "Connectez-vous avec : admin@demo.zerya.local / " << password << "\n"
            << "(notez ce mot de passe ; « zerya-local set-password » le remplace)\n";
        return 0;
    }
    // Each command above returns, so this line is reached only when the name matched none of them.
    throw UsageError(QStringLiteral("commande inconnue : %1").arg(command));
}

} // namespace

// Splits the command line into settings options and a command, loads the settings, then runs the
// command. Returns 0 on success, 2 for a wrong command line and 1 for other errors.
int main(int argc, char** argv)
{
    // Same names as the application: same data folder and settings file.
    QCoreApplication::setOrganizationName(QStringLiteral("morvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("morvane.org"));
    QCoreApplication::setApplicationName(QStringLiteral("zerya"));
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Settings options come first, each with its value; the command follows.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QStringList settingsArgs;
    try {
        // Stops at the first word without leading dashes, which is the command. From --data-dir
        // /tmp/x list-users, the first two words go to the settings and list-users stays. What
        // follows the command is left for the command's own parser.
        while (!arguments.isEmpty() && arguments.first().startsWith(QStringLiteral("--"))) {
            const QString a = arguments.takeFirst();
            // Recognised in this position only, before the command. It answers before settings are
            // loaded or the data folder is opened.
            if (a == u"--help") {
                out << usage();
                return 0;
            }
            // Keeps the part before an equals sign, so --data-dir=/tmp/x is checked under the name
            // "data-dir".
            const QString name = a.mid(2).section(QLatin1Char('='), 0, 0);
            if (!settings::AppSettings::isOption(name))
                throw UsageError(QStringLiteral("option inconnue : --%1").arg(name));
            settingsArgs << a;
            // With no equals sign the next word is the value and has to move along with the
            // option, or it would be taken for the command. When no word is left, the option is
            // passed on alone and the settings loader deals with it.
            if (!a.contains(QLatin1Char('=')) && !arguments.isEmpty())
                settingsArgs << arguments.takeFirst();
        }
        // Loaded inside the try block, so a bad setting ends in a short message and exit code 1.
        const settings::AppSettings settings =
            settings::AppSettings::load(settingsArgs, QProcessEnvironment::systemEnvironment(),
                                        settings::AppSettings::defaultConfigFile());
        return run(arguments, settings, out);
    } catch (const UsageError& e) {
        // The one error that prints the help after its message. UsageError derives from
        // std::exception, so its handler has to stay ahead of the general one at the end, which
        // would otherwise take it and return 1.
        err << "zerya-local : " << QString::fromUtf8(e.what()) << "\n\n" << usage();
        return 2;
    } catch (const ProvisioningError& e) {
        err << "zerya-local : " << e.message() << '\n';
        return 1;
    } catch (const settings::SettingsException& e) {
        err << "zerya-local : " << e.message() << '\n';
        return 1;
    } catch (const std::exception& e) {
        // Catches the remaining standard exceptions, so they too end in a message and an exit code
        // instead of stopping the program abruptly.
        err << "zerya-local : " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
