#pragma once

// The settings of the workspace's server run as a program of its own
// (zerya-server): where it listens, which store it serves, how it reaches
// the Firebase project. Each comes from the built-in default, then the
// environment, then the command line ("--x=value" or "--x value"); the help
// is written from the same table.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace zerya::server {

// A setting with a bad value, said in French (naming the setting, never a
// secret's value).
class ServerSettingsError : public std::runtime_error {
public:
    explicit ServerSettingsError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct ServerSettings {
    enum class StoreKind { Firestore, Embedded };

    StoreKind store = StoreKind::Firestore;
    QString projectId;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080;
    QString tlsCertificate; // PEM files; both or neither
    QString tlsKey;
    QString serviceAccountFile;
    QString firestoreHost = QStringLiteral("firestore.googleapis.com:443");
    QString firestoreEmulatorHost;
    QString authEmulatorHost;
    QString idTokenKeysUrl =
        QStringLiteral("https://www.googleapis.com/robot/v1/metadata/x509/securetoken@system.gserviceaccount.com");
    QString dataFolder;
    QString operatorTenantId;
    QString makerWebsite;
    QString mailOutFolder;
    QString logFile;

    // Throws ServerSettingsError; `help` is set when --help was asked.
    static ServerSettings load(const QStringList& arguments, const QProcessEnvironment& env, bool* help = nullptr);
    static QString usage();
};

} // namespace zerya::server
