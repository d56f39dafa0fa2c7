/*
 * Loads the remote cloud backend from its shared library through openCloud and
 * openRemoteCloudFrom, and checks the French message when that fails. Both tests turn
 * CloudUnavailable into its text, where an empty text means the services opened. They need the
 * built libraries side by side on disk, and keep the backend's data in a temporary folder.
 */
#include "platform/cloud/remote_library.h"

#include "platform/settings/app_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zerya;

namespace {

// The message openCloud fails with, empty when it opens.
QString remoteLibraryFailure(const std::function<cloud::CloudServices()>& open)
{
    // The services that open() returns are dropped here; a caller that needs them stores them
    // inside its lambda.
    try {
        open();
    } catch (const cloud::CloudUnavailable& e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(RemoteLibrary, TheChosenRemoteBackendIsLoadedFromItsLibraryBesideTheApplicationsOne)
{
    const QFileInfo library(cloud::remoteCloudLibraryFile());
    EXPECT_TRUE(library.exists()) << library.filePath().toStdString();
    EXPECT_TRUE(QFileInfo::exists(library.dir().filePath(QStringLiteral("libzerya_app.so"))));

    QTemporaryDir dir;
    // projectId is left unset for the first attempt, which is what the expected refusal is about.
    settings::AppSettings appSettings;
    appSettings.backend = settings::Backend::Firebase;
    appSettings.dataFolder = dir.filePath(QStringLiteral("donnees"));
    // The library's own refusal comes back through the same path.
    EXPECT_EQ(remoteLibraryFailure([&] { return cloud::openCloud(appSettings); }),
              QStringLiteral("Le service cloud distant demande le réglage « project_id » (voir le README)."));

    appSettings.projectId = QStringLiteral("demo-zerya");
    // Nothing in this test starts a server at these loopback addresses, so opening must succeed
    // without an answer from one.
    appSettings.firestoreEmulatorHost = QStringLiteral("127.0.0.1:1");
    appSettings.authEmulatorHost = QStringLiteral("127.0.0.1:1");
    appSettings.storageEmulatorHost = QStringLiteral("127.0.0.1:1");
    // Declared after dir, so the services are released before the temporary folder holding their
    // cache is removed.
    cloud::CloudServices services;
    EXPECT_EQ(remoteLibraryFailure([&] { return services = cloud::openCloud(appSettings); }), QString());
    EXPECT_TRUE(services.documents && services.auth && services.storage && services.messaging);
    EXPECT_FALSE(services.localBackend);
    // The path is made of the data folder, "remote-cloud" and the project id. The test never
    // creates "donnees", so opening has to.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("donnees/remote-cloud/demo-zerya/cache.sqlite"))));
}

TEST(RemoteLibrary, ALibraryThatCannotServeIsAFrenchStartupFailureNamingIt)
{
    QTemporaryDir dir;
    settings::AppSettings appSettings;
    appSettings.backend = settings::Backend::Firebase;
    appSettings.dataFolder = dir.path();
    appSettings.projectId = QStringLiteral("demo-zerya");
    const QString beside = QFileInfo(cloud::remoteCloudLibraryFile()).absolutePath();
    const struct {
        // The first file does not exist and has a fixed reason. The second is a real library, and
        // the loader's wording can vary, so the test only requires some text after the lead.
        QString file;
        QString reason; // empty: the loader's own words
    } cases[] = {
        {dir.filePath(QStringLiteral("libzerya_cloud_remote.so")), QStringLiteral("fichier introuvable")},
        {QDir(beside).filePath(QStringLiteral("libzerya_app.so")), QString()}, // without the entry point
    };
    for (const auto& c : cases) {
        const QString message = remoteLibraryFailure([&] { return cloud::openRemoteCloudFrom(c.file, appSettings); });
        const QString lead = QStringLiteral("Le service cloud distant n'a pas pu être chargé (%1) : ").arg(c.file);
        EXPECT_TRUE(message.startsWith(lead)) << message.toStdString();
        if (c.reason.isEmpty())
            EXPECT_GT(message.size(), lead.size()) << message.toStdString();
        else
            EXPECT_EQ(message, lead + c.reason);
    }
}
