// zerya-rules: the access rules of a Firebase project, written from the
// server's access table (firestore.rules and storage.rules).

#include "server/rules_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

#include <exception>

using namespace zerya;

namespace {

QString usage()
{
    return QStringLiteral(
        "Utilisation : zerya-rules DOSSIER\n"
        "\n"
        "Écrit DOSSIER/firestore.rules et DOSSIER/storage.rules, les règles d'accès d'un\n"
        "projet Firebase, tirées de la table d'accès du serveur. Le dépôt garde les siennes\n"
        "dans firebase/ : zerya-rules firebase, depuis sa racine.\n");
}

// Opening, writing and committing run in that order, each only if the one before succeeded.
// QSaveFile writes to a temporary file and puts it in place of path at commit(), so a failure at
// any step leaves an earlier rules file as it was. Returns false after reporting on err.
bool writeFile(const QString& path, const QString& text, QTextStream& err)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        err << "zerya-rules : impossible d'écrire " << path << " : " << file.errorString() << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out << usage();
        return 0;
    }
    // Exactly one argument that is not an option: "firebase" passes, while no argument, two
    // folders or "-x" print the usage on stderr and exit with 2.
    if (arguments.size() != 1 || arguments.first().startsWith(QLatin1Char('-'))) {
        err << usage();
        return 2;
    }
    const QDir folder(arguments.first());
    // mkpath also creates missing parents.
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        err << "zerya-rules : impossible de créer le dossier " << folder.path() << '\n';
        return 1;
    }
    try {
        // The || stops at the first failure: if firestore.rules can't be written, storage.rules is
        // not attempted and the exit code is 1.
        if (!writeFile(folder.filePath(QStringLiteral("firestore.rules")), server::firestoreRules(), err) ||
            !writeFile(folder.filePath(QStringLiteral("storage.rules")), server::storageRules(), err))
            return 1;
    } catch (const std::exception& e) {
        err << "zerya-rules : " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
